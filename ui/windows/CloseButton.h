// A small round close button with a title (shown as its tooltip and read by
// accessibility); its listeners hear buttonClicked.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CloseButton : public juce::Button
{
  public:
    explicit CloseButton(const juce::String &title = "Close");
    void paintButton(juce::Graphics &g, bool highlighted, bool down) override;
};
