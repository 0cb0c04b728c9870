#include "ui/dataview/ClippedToPathComponent.h"

#include "kiv.h"
#include "kiv_jcolor.h"

namespace
{

// The peer of the invisible holder: it shows nothing by itself and stands
// for the visible component in every question of place and focus.
class ClippedToPathPeer : public juce::ComponentPeer
{
  public:
    ClippedToPathPeer(juce::Component &holder, ClippedToPathComponent &o)
        : juce::ComponentPeer(holder, 0), owner(o)
    {
    }

    void *getNativeHandle() const override { return nullptr; }
    void setVisible(bool) override {}
    void setTitle(const juce::String &) override {}
    void setBounds(const juce::Rectangle<int> &, bool) override {}
    juce::Rectangle<int> getBounds() const override { return owner.getScreenBounds(); }
    juce::Point<float> localToGlobal(juce::Point<float> p) override { return owner.localPointToGlobal(p); }
    juce::Point<float> globalToLocal(juce::Point<float> p) override
    {
        return owner.getLocalPoint(nullptr, p);
    }
    void setMinimised(bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen(bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon(const juce::Image &) override {}
    bool contains(juce::Point<int> p, bool) const override { return owner.hitTest(p.x, p.y); }
    juce::ComponentPeer::OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop(bool) override { return true; }
    void toFront(bool) override {}
    void toBehind(juce::ComponentPeer *) override {}
    bool isFocused() const override { return owner.hasKeyboardFocus(true); }
    void grabFocus() override
    {
        if (juce::ComponentPeer *real = owner.getPeer())
            real->grabFocus();
    }
    // The real window's peer is asked to look for the focused text target
    // again (the toolkit lets a peer do no more): it finds it through the
    // owner, which holds the focus.
    void textInputRequired(juce::Point<int>, juce::TextInputTarget &) override
    {
        if (juce::ComponentPeer *real = owner.getPeer())
            real->refreshTextInputTarget();
    }
    void repaint(const juce::Rectangle<int> &area) override { owner.repaint(area); }
    void performAnyPendingRepaintsNow() override {}
    void setAlpha(float) override {}
    juce::StringArray getAvailableRenderingEngines() override
    {
        juce::ComponentPeer *real = owner.getPeer();
        return real ? real->getAvailableRenderingEngines() : juce::StringArray();
    }

  private:
    ClippedToPathComponent &owner;
};

} // namespace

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
    juce::ComponentPeer *createNewPeer(int, void *) override { return new ClippedToPathPeer(*this, owner); }

  private:
    ClippedToPathComponent &owner;
};

ClippedToPathComponent::ClippedToPathComponent() : holder(std::make_unique<PeerHolderComp>(*this))
{
    holder->setVisible(true);
    holder->addToDesktop(0);
    holderPeer = holder->getPeer();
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

void ClippedToPathComponent::paint(juce::Graphics &g)
{
    if (!holder || holder->getWidth() == 0 || holder->getHeight() == 0)
        return;
    const juce::Rectangle<int> c = g.getClipBounds();
    // The image reaches only as far as the clip: a small repaint costs little.
    const int w = std::max(holder->getWidth(), c.getRight()),
              h = std::max(holder->getHeight(), c.getBottom());
    if (w <= 0 || h <= 0)
        return;
    juce::Image image(juce::Image::ARGB, w, h, false);
    image.clear(c, juce::Colours::transparentBlack);
    {
        juce::Graphics ig(image);
        ig.reduceClipRegion(c);
        holder->paintEntireComponent(ig, true);
    }
    g.setFillType(juce::FillType(image, juce::AffineTransform()));
    g.fillPath(clip);
    t_jrgba on{0.5, 0.5, 0.5, 1}, off{0, 0, 0, -1};
    jcolor_getcolor(gensym("formatpalette_background"), &on, &off);
    g.setColour(juce::Colour::fromFloatRGBA(float(on.red), float(on.green), float(on.blue), float(on.alpha)));
    g.strokePath(clip, juce::PathStrokeType(5.0f));
}

void ClippedToPathComponent::forward(const juce::MouseEvent &e)
{
    if (!holderPeer)
        return;
    holderPeer->handleMouseEvent(e.source.getType(), e.position, e.mods, e.pressure, e.orientation,
                                 e.eventTime.toMilliseconds(), {}, 0);
}

void ClippedToPathComponent::mouseDown(const juce::MouseEvent &e)
{
    forward(e);
}

void ClippedToPathComponent::mouseUp(const juce::MouseEvent &e)
{
    forward(e);
}

void ClippedToPathComponent::mouseDrag(const juce::MouseEvent &e)
{
    forward(e);
}

void ClippedToPathComponent::mouseMove(const juce::MouseEvent &e)
{
    forward(e);
}

void ClippedToPathComponent::mouseEnter(const juce::MouseEvent &e)
{
    forward(e);
}

void ClippedToPathComponent::mouseExit(const juce::MouseEvent &e)
{
    forward(e);
}

void ClippedToPathComponent::mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel)
{
    if (holderPeer)
        holderPeer->handleMouseWheel(e.source.getType(), e.position, e.eventTime.toMilliseconds(), wheel);
    else
        juce::Component::mouseWheelMove(e, wheel);
}
