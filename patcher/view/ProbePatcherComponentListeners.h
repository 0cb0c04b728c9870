// The two probes on patch cords: resting the pointer on a signal cord shows
// its channels in a signal bubble, on a message cord the last message that
// passed along it (updated while the pointer stays; with Option held also
// posted to the console). Both act alike in locked and unlocked views.
#pragma once

#include "patcher/view/PatcherComponent.h"
#include "patcher/view/SignalBubbleComponent.h"

#include "kiv.h"

class PatchlineComponent;

class SignalProbePatcherComponentListener : public PatcherComponentListener, public juce::Timer
{
  public:
    explicit SignalProbePatcherComponentListener(PatcherComponent *canvas) : canvas(canvas) {}
    ~SignalProbePatcherComponentListener() override;

    void mouseEnterLine(PatcherComponent *canvas) override;
    void mouseEnterLineLocked(PatcherComponent *c) override { mouseEnterLine(c); }
    void mouseExitLine(PatcherComponent *canvas) override;
    void mouseExitLineLocked(PatcherComponent *c) override { mouseExitLine(c); }
    void freeingLine(PatcherComponent *canvas, juce::Component *component) override;
    void timerCallback() override;

    SignalBubbleComponent *getBubble() const { return bubble; }

  private:
    SignalBubbleComponent *bubble = nullptr;
    PatchlineComponent *probedLine = nullptr;
    bool eventProbeStarted = false;
    PatcherComponent *canvas;
    juce::Component::SafePointer<juce::Component> keyTarget;
};

class EventProbePatcherComponentListener : public PatcherComponentListener, public juce::Timer
{
  public:
    static constexpr int k_delayms = 100;
    static constexpr long k_most = 10;

    explicit EventProbePatcherComponentListener(PatcherComponent *canvas);
    ~EventProbePatcherComponentListener() override;

    void mouseEnterLine(PatcherComponent *canvas) override;
    void mouseEnterLineLocked(PatcherComponent *c) override { mouseEnterLine(c); }
    void mouseExitLine(PatcherComponent *canvas) override;
    void mouseExitLineLocked(PatcherComponent *c) override { mouseExitLine(c); }
    void freeingLine(PatcherComponent *canvas, juce::Component *component) override;
    void lineWatchpointGotMessage(PatcherComponent *canvas, juce::Component *component) override;
    void timerCallback() override;

    // The text of the last message the cord carried: "no data" when none,
    // the selector unless it is int, float or list, at most ten atoms and
    // " ..." when there were more.
    static juce::String getProbeValues(t_object *cord);
    // Posts the text as coming from the object of the cord's source box.
    static void print(t_object *cord, const juce::String &text);

    MyBubbleMessageComponent *getBubble() const;
    PatchlineComponent *getProbedLine() const { return probedLine; }

  private:
    static bool optionHeld();

    juce::Component::SafePointer<juce::Component> bubble;
    PatchlineComponent *probedLine = nullptr;
    PatcherComponent *canvas;
    juce::Rectangle<int> bubbleArea;
    t_symbol *classNamespace = nullptr;
};
