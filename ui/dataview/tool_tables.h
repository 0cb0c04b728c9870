// What the parameters and banks windows' tables share: their rows, header
// and disabled text in the interface colours the data views link.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The named interface colour, else the fallback.
juce::Colour tooltable_colour(const char *name, juce::Colour fallback);
// A row's background: the selection colour, else the two stripes.
void tooltable_paintrow(juce::Graphics &g, int row, bool selected);
// The header's text, background and line colours.
void tooltable_colourheader(juce::TableHeaderComponent &header);
// The text colour of a cell that cannot be edited.
juce::Colour tooltable_disabledtext();
