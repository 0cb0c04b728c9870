/*
 * Draws a rounded tint over a canvas rectangle and fades it out with its own timer. show() puts it
 * in the tools layer and, unless persistent, starts the timer for the hold time; the first tick
 * after that switches it to the 100 ms fade. The object must live on the heap, because the last
 * tick deletes it.
 */
#include "patcher/view/TingeComponent.h"

#include "patcher/view/PatcherComponent.h"

#include "graphics/jgraphics_juce.h"

TingeComponent::TingeComponent(const t_rect &rect, PatcherComponent &c)
    : ZoomableComponent(c.getZoomController()), area{rect.x - 4, rect.y - 4, rect.width + 8, rect.height + 8},
      canvas(c)
{
    setInterceptsMouseClicks(false, false);
}

TingeComponent::~TingeComponent()
{
    stopTimer();
}

void TingeComponent::show(bool hilite, bool persistent)
{
    canvas.getToolsLayer()->addAndMakeVisible(this);
    // The bounds are relative to the parent, so the component must be in the layer first.
    updateComponentBounds();
    opacity = 0.5;
    fading = false;
    colour = hilite ? juce::Colour(0xffffd700) : juce::Colour(0xff5c8cde);
    jcolor_getjucecolors(gensym(hilite ? "patcher_tinge_hilite" : "patcher_tinge_object"), &colour, nullptr);
    if (!persistent)
        startTimer(hilite ? 2500 : 1000);
}

void TingeComponent::startFading()
{
    fading = true;
    startTimer(100);
}

void TingeComponent::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    x = area.x;
    y = area.y;
    width = area.width;
    height = area.height;
}

void TingeComponent::paint(juce::Graphics &g, const juce::AffineTransform &)
{
    g.setColour(colour.withAlpha(float(opacity)));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), float(9 * canvas.getZoomFactor()));
}

void TingeComponent::timerCallback()
{
    if (!fading) {
        fading = true;
        startTimer(100);
    }
    repaint();
    if (opacity <= 0.05) {
        delete this;
        // The return keeps the step below away from the deleted object.
        return;
    }
    opacity -= 0.05;
}
