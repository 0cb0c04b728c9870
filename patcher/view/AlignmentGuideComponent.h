// A one-unit line on the canvas where an alignment holds.
#pragma once

#include "patcher/view/ZoomController.h"

#include "kiv.h"

class PatcherComponent;

class AlignmentGuideComponent : public ZoomableComponent
{
  public:
    // Added to the canvas's tools layer and placed at once.
    AlignmentGuideComponent(PatcherComponent &canvas, t_pt start, t_pt end);

    using ZoomableComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    // The smaller coordinates of the two points; at least one unit wide and
    // high.
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;

    t_pt start, end;
};
