/*
 * Moves a dot along a copy of the cord's path by a timer, which turns elapsed time into a distance
 * from the cord's start. A breakpoint run repeats travel and rest until another run is begun; a
 * continue run ends by telling the cord, which deletes the animation. Both triggers copy the path
 * first, since the stop distances are measured on it, and a change of the cord copies it again in
 * mid-run.
 */
#include "patcher/view/PatchlineMessageAnimation.h"

#include "graphics/jgraphics_juce.h"
#include "patcher/view/PatchlineComponent.h"

#include "kiv_jpatchline.h"

namespace
{
constexpr float k_tolerance = 0.6f;
}

PatchlineMessageAnimation::PatchlineMessageAnimation(PatchlineComponent &l, PatchlineBadgeComponent *b)
    : ZoomableComponent(l.controller), lineComponent(l), badge(b)
{
    // The dot lies over the cord and must not take its clicks.
    setInterceptsMouseClicks(false, false);
    lineComponent.addChangeListener(this);
}

PatchlineMessageAnimation::~PatchlineMessageAnimation()
{
    stopTimer();
    lineComponent.removeChangeListener(this);
}

void PatchlineMessageAnimation::copyPath()
{
    // Cleared first, so a cord without a path leaves an empty one of length 0.
    path.clear();
    if (t_jpath *jp = jpatchline_getpath(reinterpret_cast<t_jpatchline *>(lineComponent.line)))
        if (juce::Path *p = jgraphics_juce_path_from_path(jp))
            path = *p;
}

float PatchlineMessageAnimation::pathLength() const
{
    return path.getLength(juce::AffineTransform(), k_tolerance);
}

float PatchlineMessageAnimation::breakpointStop()
{
    return badge ? badge->getPosition() : pathLength() / 2;
}

void PatchlineMessageAnimation::begin(float from, float to, bool breakpoint)
{
    start = from;
    stop = to;
    runStart = juce::Time::getMillisecondCounter();
    current = start;
    isBreakpoint = breakpoint;
    isPausing = false;
    startTimer(frameInterval);
    updateComponentBounds();
}

void PatchlineMessageAnimation::triggerBreakpointAnimation()
{
    copyPath();
    begin(0, breakpointStop(), true);
}

void PatchlineMessageAnimation::triggerContinueAnimation()
{
    copyPath();
    begin(breakpointStop(), pathLength(), false);
}

void PatchlineMessageAnimation::timerCallback()
{
    const juce::uint32 now = juce::Time::getMillisecondCounter();
    juce::uint32 elapsed = 0;
    // The rest is over: the dot goes back to the start and the clock begins anew, with elapsed
    // left at 0.
    if (isPausing) {
        current = start;
        runStart = now;
        isPausing = false;
        startTimer(frameInterval);
    } else {
        // Unsigned subtraction stays right when the millisecond counter wraps round.
        elapsed = now - runStart;
    }
    if (elapsed < juce::uint32(travelTime)) {
        // With a run from 0 to 100, 100 ms of the 250 put the dot at 40.
        current = start + (stop - start) * float(elapsed) / float(travelTime);
    } else if (!isBreakpoint) {
        stopTimer();
        // Deletes this animation: nothing of it may be touched afterwards.
        lineComponent.messageAnimationFinished();
        return;
    } else {
        isPausing = true;
        current = stop;
        // The longer interval is the rest itself: the next callback comes after 500 ms.
        startTimer(pause);
    }
    updateComponentBounds();
}

void PatchlineMessageAnimation::changeListenerCallback(juce::ChangeBroadcaster *)
{
    copyPath();
    if (isBreakpoint) {
        stop = breakpointStop();
        // A resting dot has no frame due that would move it to the new stop.
        if (isPausing)
            current = stop;
    } else {
        stop = pathLength();
    }
    updateComponentBounds();
}

void PatchlineMessageAnimation::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    const juce::Point<float> p = path.getPointAlongPath(current, juce::AffineTransform(), k_tolerance);
    x = p.x - dotSize / 2;
    y = p.y - dotSize / 2;
    // The dot is 12 across and drawn from 1 to 13, so its centre falls on the path point, 7 in
    // from the corner.
    width = height = dotSize + 2;
}

void PatchlineMessageAnimation::paint(juce::Graphics &g, const juce::AffineTransform &transform)
{
    g.addTransform(transform);
    g.setColour(juce::Colour(59, 182, 153).withAlpha(0.77f));
    g.fillEllipse(1, 1, dotSize - 2, dotSize - 2);
}
