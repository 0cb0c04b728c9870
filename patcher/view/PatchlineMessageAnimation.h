// The dot that travels along a patch cord while the message debugger stops
// on it: from the source end to the cord's badge (or its middle), a rest,
// and again, until the debugger goes on; then on to the destination end.
#pragma once

#include "patcher/view/PatchlineBadgeComponent.h"
#include "patcher/view/ZoomController.h"

class PatchlineComponent;

class PatchlineMessageAnimation : public ZoomableComponent, public juce::ChangeListener, public juce::Timer
{
  public:
    PatchlineMessageAnimation(PatchlineComponent &lineComponent, PatchlineBadgeComponent *badge);
    ~PatchlineMessageAnimation() override;

    void triggerBreakpointAnimation();
    void triggerContinueAnimation();

    using ZoomableComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    void changeListenerCallback(juce::ChangeBroadcaster *) override;
    void timerCallback() override;

    float getCurrentDistance() const { return current; }
    float getStartDistance() const { return start; }
    float getStopDistance() const { return stop; }
    bool getIsBreakpoint() const { return isBreakpoint; }
    bool getIsPausing() const { return isPausing; }

    static constexpr int pause = 500;
    static constexpr int frameInterval = 20;
    static constexpr int travelTime = 250;
    static constexpr float dotSize = 14.0f;

  private:
    void copyPath();
    float pathLength() const;
    // Where the dot stops on a breakpoint run.
    float breakpointStop();
    void begin(float from, float to, bool breakpoint);

    PatchlineComponent &lineComponent;
    // The badge may go before the animation does.
    juce::Component::SafePointer<PatchlineBadgeComponent> badge;
    juce::Path path;
    float start = 0, stop = 0;
    juce::uint32 runStart = 0;
    bool isBreakpoint = false;
    bool isPausing = false;
    float current = 0;
};
