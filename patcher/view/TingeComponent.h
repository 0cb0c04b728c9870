// A tinted rounded rectangle that marks a box or an area of the canvas for a
// moment and fades out; a persistent one stays until the canvas lets it go.
#pragma once

#include "patcher/view/ZoomController.h"

#include "kiv.h"

class PatcherComponent;

class TingeComponent : public ZoomableComponent, private juce::Timer
{
  public:
    // The area is the rectangle grown by 4 units on every side.
    TingeComponent(const t_rect &rect, PatcherComponent &canvas);
    ~TingeComponent() override;

    // Into the canvas's tools layer at half opacity; unless persistent it
    // starts fading after 2.5 s (a highlight) or 1 s, and deletes itself.
    void show(bool hilite, bool persistent);
    // Fades from now on, in steps of 0.05 every 100 ms, then deletes itself.
    void startFading();

    using ZoomableComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    void timerCallback() override;

    t_rect area;
    juce::Colour colour{juce::Colours::transparentBlack};
    bool fading = false;
    double opacity = 0.5;
    PatcherComponent &canvas;
};
