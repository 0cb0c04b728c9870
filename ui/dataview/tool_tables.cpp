// The interface colours of the tool windows' tables.
#include "ui/dataview/tool_tables.h"

#include "kiv.h"
#include "ui/windows/jcolor_juce.h"

juce::Colour tooltable_colour(const char *name, juce::Colour fallback)
{
    juce::Colour c = fallback;
    jcolor_getjucecolor(gensym(name), &c);
    return c;
}

void tooltable_paintrow(juce::Graphics &g, int row, bool selected)
{
    if (selected)
        g.fillAll(
            tooltable_colour("inspector_selectedrow", juce::Colour::fromFloatRGBA(0.57f, 0.54f, 0.31f, 1.f)));
    else if (row & 1)
        g.fillAll(tooltable_colour("refbar_stripe2", juce::Colour(0xfff2f2f2)));
    else
        g.fillAll(tooltable_colour("inspector_background", juce::Colours::white));
}

void tooltable_colourheader(juce::TableHeaderComponent &header)
{
    header.setColour(juce::TableHeaderComponent::textColourId,
                     tooltable_colour("kivwindow_posttext", juce::Colours::black));
    header.setColour(juce::TableHeaderComponent::backgroundColourId,
                     tooltable_colour("inspector_header_background", juce::Colour(0xffe8e8e8)));
    header.setColour(juce::TableHeaderComponent::outlineColourId,
                     tooltable_colour("inspector_headerline", juce::Colour(0xffb0b0b0)));
}

juce::Colour tooltable_disabledtext()
{
    return tooltable_colour("inspector_disabled_text", juce::Colour(0xff9a9a9a));
}
