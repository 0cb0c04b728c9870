// A way of painting the canvas's containers: the component, then each
// child in order, then what goes over the children.
//
// The toolkit paints a component by first walking all its descendants for
// opaque ones that would hide it, and does that walk again at every level
// down. Under a canvas of thousands of boxes each walk visits every box and
// its text, and the walks cost more than the painting. The containers of the
// canvas hold nothing opaque worth clipping away, so they paint in plain
// order instead, which gives the same picture.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class InOrderPainting : public juce::CachedComponentImage
{
  public:
    explicit InOrderPainting(juce::Component &owner) : owner(owner) {}

    // Puts the way of painting on a component that has no cached image.
    static void install(juce::Component &c);

    void paint(juce::Graphics &g) override;
    // Nothing is kept, so nothing goes stale.
    bool invalidateAll() override { return true; }
    bool invalidate(const juce::Rectangle<int> &) override { return true; }
    void releaseResources() override {}

  private:
    juce::Component &owner;
};
