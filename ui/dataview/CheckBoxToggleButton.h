// A toggle button drawn as a check box and its label; the label takes the
// interface colour named by textColourName when one is set.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CheckBoxToggleButton : public juce::ToggleButton
{
  public:
    explicit CheckBoxToggleButton(const juce::String &label);
    juce::String textColourName;

    void paintButton(juce::Graphics &g, bool highlighted, bool down) override;
};
