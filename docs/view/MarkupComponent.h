// One hypertext for an owning object: background, border, optional
// scrolling, and every link click sent to the owner as "action".
#ifndef KIV_DOCS_MARKUPCOMPONENT_H
#define KIV_DOCS_MARKUPCOMPONENT_H

#include "docs/view/HypertextComponent.h"
#include "kiv_object.h"

#include <memory>

class MarkupComponent : public juce::Component, public HypertextComponent::Listener
{
  public:
    MarkupComponent(t_object *owner, bool withViewport);
    ~MarkupComponent() override;

    void setBorderSize(int border);
    void setBackgroundColor(juce::Colour c) { background = c; }
    HypertextComponent *getLayout() { return hypertext.get(); }
    juce::Viewport *getViewport() { return viewport.get(); }

    void paint(juce::Graphics &) override;
    void resized() override;
    void linkClicked(HypertextComponent *, juce::String &url) override;

  private:
    t_object *owner;
    std::unique_ptr<HypertextComponent> hypertext;
    int border = 2;
    std::unique_ptr<juce::Viewport> viewport;
    juce::Colour background{juce::Colours::transparentBlack};
};

#endif
