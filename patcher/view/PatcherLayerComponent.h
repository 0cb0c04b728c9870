// One layer of a canvas's world, and the image a layer may keep of its
// painting. The image covers only where the layer has children and its
// ancestors let it be seen, never the whole 65536-pixel layer, and is
// redrawn only where it went stale.
#pragma once

#include "patcher/view/DirectImageDrawing.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherLayerComponent : public juce::Component
{
  public:
    PatcherLayerComponent() { setInterceptsMouseClicks(false, true); }

    // Keeps the layer's painting in a PatcherLayerComponentImage, or stops.
    void setBufferLayerToImage(bool buffered);

    class PatcherLayerComponentImage : public juce::CachedComponentImage
    {
      public:
        explicit PatcherLayerComponentImage(juce::Component &owner) : owner(owner) {}

        void paint(juce::Graphics &g) override;
        bool invalidateAll() override;
        bool invalidate(const juce::Rectangle<int> &area) override;
        void releaseResources() override
        {
            image = juce::Image();
            runs.clear();
        }

        // In the owner's coordinates: what the image covers.
        juce::Rectangle<int> getBounds() const;
        juce::Rectangle<int> getBoundsOfChildComponents() const;
        juce::Rectangle<int> getVisibleBoundsOfOwner() const;

        juce::Image image;
        // Where the image's rows have drawing.
        ImageRuns runs;
        // In the owner's coordinates: what the image holds up to date.
        juce::RectangleList<int> validArea;
        juce::Component &owner;
        float scale = 1.0f;
        // Paints so far that drew into the image (not only copied it).
        int redraws = 0;

      private:
        // Where the image's pixels lie in the owner, at the scale drawn.
        juce::Rectangle<int> imageBounds;
        float imageScale = 0.0f;
    };

    PatcherLayerComponentImage *getLayerImage() const
    {
        return dynamic_cast<PatcherLayerComponentImage *>(getCachedComponentImage());
    }
};
