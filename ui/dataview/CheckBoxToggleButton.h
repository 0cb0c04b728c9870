// A toggle button drawn as a check box and its label, in its own font; box
// and label take the interface colour named by textColourName when one is
// set (at half alpha while disabled).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CheckBoxToggleButton : public juce::ToggleButton
{
  public:
    explicit CheckBoxToggleButton(const juce::String &label);
    juce::String textColourName;
    juce::Font font;

    void paintButton(juce::Graphics &g, bool highlighted, bool down) override;
};
