// The bubble that shows the last message a watched patch cord passed,
// pointing at the cord's badge for a moment.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PatchlineComponent;

// Seam: the application's message bubble is not built; until it is, this
// plain bubble shows the text, without the activity indicator.
class WatchpointDisplayComponent : public juce::BubbleComponent, private juce::Timer
{
  public:
    explicit WatchpointDisplayComponent(PatchlineComponent &lineComponent);
    ~WatchpointDisplayComponent() override;

    // Shows the watchpoint's "lastmessage"; nothing without a watchpoint or
    // a message, and nothing on screen while the canvas is not showing.
    void show();
    const juce::String &getText() const { return text; }

    void getContentSize(int &width, int &height) override;
    void paintContent(juce::Graphics &g, int width, int height) override;

    static constexpr int displayDuration = 1500;
    static constexpr int fadeOutTime = 250;

  private:
    void timerCallback() override;

    PatchlineComponent &lineComponent;
    juce::String text;
};
