#include "ui/dataview/CheckBoxToggleButton.h"

#include "ui/windows/jcolor_juce.h"

#include "kiv.h"

CheckBoxToggleButton::CheckBoxToggleButton(const juce::String &label) : juce::ToggleButton(label) {}

void CheckBoxToggleButton::paintButton(juce::Graphics &g, bool highlighted, bool down)
{
    if (textColourName.isNotEmpty()) {
        juce::Colour c = findColour(juce::ToggleButton::textColourId);
        jcolor_getjucecolor(gensym(textColourName.toRawUTF8()), &c);
        setColour(juce::ToggleButton::textColourId, c);
    }
    juce::ToggleButton::paintButton(g, highlighted, down);
}
