/*
 * Shows a round red button with a white cross on the canvas and tells the canvas how its use
 * ended. Leaving the button passes no cord; releasing the mouse on it passes the cord's component.
 * The button adds itself to the canvas when it is made.
 */
#include "patcher/view/PatchlineDeleterComponent.h"

#include "patcher/view/PatcherComponent.h"
#include "patcher/view/PatchlineComponent.h"

PatchlineDeleterComponent::PatchlineDeleterComponent(PatcherComponent &c, PatchlineComponent *l, int px,
                                                     int py)
    : ZoomableComponent(c.getZoomController()), canvas(c), line(l), x(px), y(py)
{
    shadow.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 2, {0, 0}));
    setComponentEffect(&shadow);
    canvas.addAndMakeVisible(this);
    setBounds(px - 8, py - 8, 16, 16);
}

void PatchlineDeleterComponent::getBoundsCanvasRelative(double &bx, double &by, double &width, double &height)
{
    bx = x;
    by = y;
    width = height = size;
}

void PatchlineDeleterComponent::paint(juce::Graphics &g, const juce::AffineTransform &)
{
    // Drawn in pixels: the button keeps its size at every zoom.
    const float s = float(size);
    juce::Colour red = juce::Colours::red.withAlpha(0.85f);
    g.setColour(pressed ? red.darker(0.25f) : red);
    g.fillEllipse(0, 0, s, s);
    g.setColour(juce::Colours::white);
    g.drawLine(4, 4, s - 4, s - 4);
    g.drawLine(4, s - 4, s - 4, 4);
}

void PatchlineDeleterComponent::mouseExit(const juce::MouseEvent &)
{
    canvas.makeDeleterDisappear(this, nullptr);
}

void PatchlineDeleterComponent::mouseDown(const juce::MouseEvent &)
{
    // Pressing just darkens the button; the canvas hears of it at mouseUp.
    pressed = true;
    repaint();
}

void PatchlineDeleterComponent::mouseUp(const juce::MouseEvent &)
{
    // If the cord's component has gone in the meantime this passes null, which makes it the same
    // call as in mouseExit.
    canvas.makeDeleterDisappear(this, line.getComponent());
}
