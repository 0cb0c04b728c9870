// A working component shown cut to a path (the magnifier's round lens over
// a zoomed patcher view), with a thick outline along the path. The content
// lives in a holder, a child as large as this component, whose painting
// (the content's with it) fills the path; presses outside the path miss
// this component and so the content, and those inside reach the content
// at the same place, through the window's own peer.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ClippedToPathComponent : public juce::Component
{
  public:
    ClippedToPathComponent();
    ~ClippedToPathComponent() override;

    // Replaces the content (null empties the lens); the content is not owned.
    void setContentComponent(juce::Component *content);
    juce::Component *getContentComponent() const { return content; }
    // In this component's coordinates.
    void setClippingPath(const juce::Path &path);
    // The content or the holder: what a search under the mouse must skip.
    bool isComponentContentComponentOrHolderComponent(juce::Component *c) const;
    juce::Component *getHolderComponent() const;

    void paintOverChildren(juce::Graphics &g) override;
    void resized() override;
    bool hitTest(int x, int y) override;

    class PeerHolderComp;

  private:
    class PathEffect;
    juce::Path clip;
    std::unique_ptr<PathEffect> effect;
    std::unique_ptr<PeerHolderComp> holder;
    juce::Component *content = nullptr;
};
