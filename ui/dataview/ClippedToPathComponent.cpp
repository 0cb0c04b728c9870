#include "ui/dataview/ClippedToPathComponent.h"

#include "kiv.h"
#include "kiv_jcolor.h"

// Paints the holder and its content only inside the path: the toolkit
// renders a component with an effect into an image first, which this fills
// the path with.
class ClippedToPathComponent::PathEffect : public juce::ImageEffectFilter
{
  public:
    explicit PathEffect(ClippedToPathComponent &o) : owner(o) {}
    void applyEffect(juce::Image &image, juce::Graphics &g, float scale, float alpha) override
    {
        g.setOpacity(alpha);
        g.setFillType(juce::FillType(image, juce::AffineTransform::scale(1.0f / scale)));
        g.fillPath(owner.clip);
    }

  private:
    ClippedToPathComponent &owner;
};

// The holder is an ordinary child of the lens in the lens's own window: a
// peer of another class beside the toolkit's window peers would be taken
// for one of them by the toolkit's window code.
class ClippedToPathComponent::PeerHolderComp : public juce::Component
{
  public:
    explicit PeerHolderComp(ClippedToPathComponent &o) : owner(o) {}
    // The wheel scrolls what holds the lens, not what the lens shows.
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) override
    {
        if (juce::Component *parent = owner.getParentComponent())
            parent->mouseWheelMove(e.getEventRelativeTo(parent), wheel);
    }

  private:
    ClippedToPathComponent &owner;
};

ClippedToPathComponent::ClippedToPathComponent()
    : effect(std::make_unique<PathEffect>(*this)), holder(std::make_unique<PeerHolderComp>(*this))
{
    holder->setComponentEffect(effect.get());
    addAndMakeVisible(*holder);
    resized();
}

ClippedToPathComponent::~ClippedToPathComponent()
{
    setContentComponent(nullptr);
    holder.reset();
}

juce::Component *ClippedToPathComponent::getHolderComponent() const
{
    return holder.get();
}

void ClippedToPathComponent::setContentComponent(juce::Component *c)
{
    if (content && holder)
        holder->removeChildComponent(content);
    content = c;
    if (content) {
        holder->addAndMakeVisible(content);
        resized();
    }
    repaint();
}

void ClippedToPathComponent::setClippingPath(const juce::Path &path)
{
    clip = path;
    repaint();
}

bool ClippedToPathComponent::isComponentContentComponentOrHolderComponent(juce::Component *c) const
{
    return c && (c == content || c == holder.get());
}

void ClippedToPathComponent::resized()
{
    if (!holder)
        return;
    holder->setSize(getWidth(), getHeight());
    if (content)
        content->setBounds(0, 0, getWidth(), getHeight());
}

bool ClippedToPathComponent::hitTest(int x, int y)
{
    return juce::Component::hitTest(x, y) && clip.contains(float(x), float(y), 1.0f);
}

void ClippedToPathComponent::paintOverChildren(juce::Graphics &g)
{
    // A holder of no size has nothing to show through the lens.
    if (!holder || holder->getWidth() == 0 || holder->getHeight() == 0)
        return;
    t_jrgba on{0.5, 0.5, 0.5, 1}, off{0, 0, 0, -1};
    jcolor_getcolor(gensym("formatpalette_background"), &on, &off);
    g.setColour(juce::Colour::fromFloatRGBA(float(on.red), float(on.green), float(on.blue), float(on.alpha)));
    g.strokePath(clip, juce::PathStrokeType(5.0f));
}
