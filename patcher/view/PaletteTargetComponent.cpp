/*
 * Draws a rounded outline with a dot in its middle, whose opacity a timer swings up and down, and
 * takes no mouse clicks, so that they reach whatever lies beneath it.
 */
#include "patcher/view/PaletteTargetComponent.h"

#include "patcher/view/PatcherComponent.h"

PaletteTargetComponent::PaletteTargetComponent(PatcherComponent &c, int px, int py)
    : ZoomableComponent(c.getZoomController()), canvas(c), x(px), y(py)
{
    setInterceptsMouseClicks(false, false);
    startTimer(200);
}

PaletteTargetComponent::~PaletteTargetComponent()
{
    stopTimer();
}

void PaletteTargetComponent::getBoundsCanvasRelative(double &bx, double &by, double &width, double &height)
{
    bx = x;
    by = y;
    width = height = size;
}

void PaletteTargetComponent::paint(juce::Graphics &g, const juce::AffineTransform &)
{
    const float w = float(getWidth()), h = float(getHeight());
    g.setColour(juce::Colours::red.withAlpha(float(opacity)));
    g.drawRoundedRectangle(2, 2, w - 4, h - 4, 6, 4);
    g.fillRoundedRectangle(w / 2 - 3, h / 2 - 3, 6, 6, 2);
}

void PaletteTargetComponent::timerCallback()
{
    // From 0.2 the opacity climbs by 0.1 a tick until it passes 0.7, then falls by 0.1 until it is
    // below 0.3.
    opacity += step;
    if (opacity > 0.7)
        step = -0.1;
    else if (opacity < 0.3)
        step = 0.1;
    repaint();
}
