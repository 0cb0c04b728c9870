/*
 * Scrolls the canvas either at once or by a timer-driven glide. glideEnd, the counter value at
 * which the glide ends, is the switch: 0 means that none runs. While one runs, the position
 * getters and the two-argument setter work on the target, so callers see where the view is going,
 * and glideStep brings the real position there through the base class.
 */
#include "patcher/view/PatcherViewport.h"

#include "patcher/view/PatcherComponent.h"

#include "kiv_preferences.h"

#include <algorithm>

PatcherViewport::PatcherViewport(PatcherComponent &c) : juce::Viewport(juce::String()), canvas(c)
{
    setWantsKeyboardFocus(false);
}

PatcherViewport::~PatcherViewport()
{
    stopTimer();
    setViewedComponent(nullptr, false);
}

int PatcherViewport::getViewPositionX() const
{
    return glideEnd ? glideTargetX : juce::Viewport::getViewPositionX();
}

int PatcherViewport::getViewPositionY() const
{
    return glideEnd ? glideTargetY : juce::Viewport::getViewPositionY();
}

void PatcherViewport::setViewPosition(int x, int y)
{
    if (glideEnd) {
        glideTargetX = x;
        glideTargetY = y;
        return;
    }
    juce::Viewport::setViewPosition(x, y);
}

void PatcherViewport::setViewPosition(int x, int y, int durationMs)
{
    // The old glide ends first, so a duration of 0 or less moves the view itself and not just a
    // target.
    stopTimer();
    glideEnd = 0;
    if (durationMs <= 0) {
        juce::Viewport::setViewPosition(x, y);
        return;
    }
    // 0 stands for no glide; a counter that reads 0 at the end is one later.
    glideEnd = std::max<uint32_t>(1, juce::Time::getMillisecondCounter() + uint32_t(durationMs));
    glideTargetX = x;
    glideTargetY = y;
    startTimer(k_glideperiod);
}

void PatcherViewport::glideStep(uint32_t now)
{
    if (!glideEnd)
        return;
    // The counter may wrap: the distance to the end is taken signed.
    const int32_t left = int32_t(glideEnd - now);
    // Whole frames left: 330 ms give 10, so 100 pixels to go make a step of 10. The real position
    // is read anew at every step, which keeps rounding errors from adding up.
    const int32_t remaining = left / k_glideperiod;
    auto finish = [this] {
        stopTimer();
        glideEnd = 0;
        juce::Viewport::setViewPosition(glideTargetX, glideTargetY);
    };
    if (remaining < 1) {
        finish();
        return;
    }
    const auto here = juce::Viewport::getViewPosition();
    // Halves go up.
    const int dx = juce::roundToInt(double(glideTargetX - here.x) / remaining + 1.5e-8);
    const int dy = juce::roundToInt(double(glideTargetY - here.y) / remaining + 1.5e-8);
    // Too little distance per frame to move: 4 pixels over 10 frames is 0.4, which rounds to 0,
    // and the view goes straight to the target.
    if (dx == 0 && dy == 0) {
        finish();
        return;
    }
    juce::Viewport::setViewPosition(here.x + dx, here.y + dy);
}

void PatcherViewport::timerCallback()
{
    glideStep(juce::Time::getMillisecondCounter());
}

void PatcherViewport::constrainVisibleArea()
{
    if (!constrainViewPosition)
        return;
    const int x0 = getViewPositionX(), y0 = getViewPositionY();
    const juce::Component *content = getViewedComponent();
    const int w = content ? content->getWidth() : 0, h = content ? content->getHeight() : 0;
    // Content 1000 wide with 400 visible allows 0 to 600; content smaller than the view is held at
    // 0. During a glide x0 and y0 are the target, so it is the target that gets clamped.
    const int x = juce::jlimit(0, std::max(0, w - getMaximumVisibleWidth()), x0);
    const int y = juce::jlimit(0, std::max(0, h - getMaximumVisibleHeight()), y0);
    if (x != x0 || y != y0)
        setViewPosition(x, y);
}

bool PatcherViewport::keyPressed(const juce::KeyPress &key)
{
    // Otherwise arrow keys belong to the canvas (moving the selection).
    if (!preferences_getlong("arrowkeysscrollpatcher"))
        return false;
    return juce::Viewport::keyPressed(key);
}

void PatcherViewport::mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel)
{
    juce::Viewport::mouseWheelMove(e, wheel);
}

void PatcherViewport::paint(juce::Graphics &g)
{
    // The strips under the scroll bars.
    const int vw = getMaximumVisibleWidth(), vh = getMaximumVisibleHeight();
    g.setColour(canvas.getCurrentBackgroundColour());
    if (vw < getWidth())
        g.fillRect(vw, 0, getWidth() - vw, getHeight());
    if (getHeight() - vh >= 1)
        g.fillRect(0, vh, getWidth(), getHeight() - vh);
}

void PatcherViewport::visibleAreaChanged(const juce::Rectangle<int> &)
{
    if (canvas.view)
        object_method(canvas.view, gensym("visiblecanvasrectnotify"));
    if (auto *content = getViewedComponent())
        content->repaint();
}
