/*
 * Shows one hypertext, directly or inside a viewport that scrolls it. A resize or a new border
 * passes through resized(), which sets the bounds and then lays the text out again. A link click
 * comes back through the listener and goes on to the owner object.
 */
#include "docs/view/MarkupComponent.h"

#include "kiv_dispatch.h"
#include "kiv_symbols.h"

MarkupComponent::MarkupComponent(t_object *o, bool withViewport) : owner(o)
{
    if (withViewport) {
        viewport = std::make_unique<juce::Viewport>(juce::String());
        addAndMakeVisible(*viewport);
        hypertext = std::make_unique<HypertextComponent>(viewport.get());
        viewport->setViewedComponent(hypertext.get(), false);
        viewport->setWantsKeyboardFocus(false);
    } else {
        hypertext = std::make_unique<HypertextComponent>(nullptr);
        addAndMakeVisible(*hypertext);
    }
    hypertext->addLinkListener(this);
}

MarkupComponent::~MarkupComponent()
{
    hypertext->removeLinkListener(this);
    // The viewport was told not to own the hypertext, so it lets go of it here before both are
    // deleted.
    if (viewport)
        viewport->setViewedComponent(nullptr, false);
    viewport.reset();
    hypertext.reset();
}

void MarkupComponent::setBorderSize(int b)
{
    border = b;
    hypertext->setBorder(b, b);
    resized();
    repaint();
}

void MarkupComponent::resized()
{
    if (viewport)
        viewport->setBounds(getLocalBounds());
    hypertext->setBounds(getLocalBounds());
    hypertext->relayout();
}

void MarkupComponent::paint(juce::Graphics &g)
{
    g.fillAll(background);
}

void MarkupComponent::linkClicked(HypertextComponent *, juce::String &url)
{
    if (owner)
        object_method(owner, gensym("action"), const_cast<char *>(url.toRawUTF8()));
}
