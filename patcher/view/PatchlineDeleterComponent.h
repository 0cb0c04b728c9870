// The small red button with a cross that the canvas shows over a patch cord
// under the pointer: leaving it removes the button and leaves the cord;
// releasing the mouse on it deletes the cord.
#pragma once

#include "patcher/view/ZoomController.h"

#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherComponent;
class PatchlineComponent;

class PatchlineDeleterComponent : public ZoomableComponent
{
  public:
    // A child of the canvas itself, 16 by 16 pixels centred on (x, y) in
    // the canvas's coordinates. It deletes itself, or the canvas deletes it.
    PatchlineDeleterComponent(PatcherComponent &canvas, PatchlineComponent *line, int x, int y);

    using ZoomableComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;

    void mouseEnter(const juce::MouseEvent &) override {}
    void mouseExit(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;

    PatcherComponent &canvas;
    juce::Component::SafePointer<PatchlineComponent> line;
    int size = 13;
    int x, y;
    juce::DropShadowEffect shadow;
    bool pressed = false;
};
