// The pop-up that external objects and the print object show next to a
// box: a message bubble that lingers while hovered, driven from any thread
// through a pop-up handle.
#pragma once

#include "ui/windows/MyBubbleComponent.h"

#include "kiv.h"
#include "kiv_popup.h"

class BoxComponent;

class PopupComponent : public MyBubbleMessageComponent
{
  public:
    static constexpr int k_fadeoutms = 250;
    static constexpr int k_durationms = 1500;

    explicit PopupComponent(BoxComponent *box);

    // Onto the desktop when not there yet, then beside the box.
    void show(const juce::String &text);
    BoxComponent *getBox() const { return box; }

  private:
    BoxComponent *box;
};

// A pop-up handle: the text and object handed in from any thread, shown on
// the main thread by at most one living bubble.
class Popper : public juce::AsyncUpdater
{
  public:
    ~Popper() override;

    void show(t_object *obj, const char *text);
    void handleAsyncUpdate() override;
    PopupComponent *getBubble() const;

  private:
    juce::CriticalSection lock;
    t_object *object = nullptr;
    juce::String text;
    juce::Component::SafePointer<juce::Component> bubble;
};
