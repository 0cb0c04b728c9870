// A working component shown cut to a path (the magnifier's round lens over
// a zoomed patcher view), with a thick outline along the path. The toolkit
// cannot clip a child to a path, so the content lives in an invisible holder
// on the desktop with a peer of its own that draws nothing: this component
// paints the holder into an image, fills the path with it, and hands its
// mouse events to that peer, which reports this component's place on
// screen as its own so that the content reacts as if it were under the path.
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

    void paint(juce::Graphics &g) override;
    void resized() override;
    bool hitTest(int x, int y) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) override;

    class PeerHolderComp;

  private:
    void forward(const juce::MouseEvent &e);
    std::unique_ptr<PeerHolderComp> holder;
    juce::Component *content = nullptr;
    juce::Path clip;
    juce::ComponentPeer *holderPeer = nullptr;
};
