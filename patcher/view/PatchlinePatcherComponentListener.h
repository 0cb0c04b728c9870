// Marks the patch cord under the pointer and gives the pointer the resize
// cursor that fits the segment under it: sideways for a vertical middle
// segment, up and down for a horizontal one, both for a slanted one.
#pragma once

#include "patcher/view/PatcherComponent.h"

class PatchlinePatcherComponentListener : public PatcherComponentListener, public juce::Timer
{
  public:
    explicit PatchlinePatcherComponentListener(PatcherComponent *canvas) : canvas(canvas) {}
    ~PatchlinePatcherComponentListener() override { stopTimer(); }

    void mouseEnterOutletArea(PatcherComponent *) override { handleMouseExitLine(); }
    void mouseEnterInletArea(PatcherComponent *) override { handleMouseExitLine(); }
    void mouseEnterBox(PatcherComponent *) override { handleMouseExitLine(); }
    void mouseEnterLine(PatcherComponent *canvas) override;
    void mouseExitLine(PatcherComponent *canvas) override;
    void freeingLine(PatcherComponent *canvas, juce::Component *component) override;
    void timerCallback() override { handleMouseExitLine(); }

    void handleMouseExitLine();
    PatchlineComponent *getHoveredLine() const;

  private:
    PatcherComponent *canvas;
    juce::Component::SafePointer<juce::Component> hoveredLine;
};
