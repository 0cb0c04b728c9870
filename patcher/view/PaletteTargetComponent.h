// The pulsing red square that marks where an item chosen from the palette
// will be placed.
#pragma once

#include "patcher/view/ZoomController.h"

#include "kiv.h"

class PatcherComponent;

class PaletteTargetComponent : public ZoomableComponent, private juce::Timer
{
  public:
    // Pulses every 200 ms from the start.
    PaletteTargetComponent(PatcherComponent &canvas, int x, int y);
    ~PaletteTargetComponent() override;

    using ZoomableComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    void timerCallback() override;

    PatcherComponent &canvas;
    int size = 20;
    int x, y;
    double opacity = 0.2;
    double step = 0.1;
};
