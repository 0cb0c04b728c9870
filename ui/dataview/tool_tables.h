// What the parameters and banks windows' tables share: the text colour of
// the cells that cannot be edited, an interface colour.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The named interface colour, else the fallback.
juce::Colour tooltable_colour(const char *name, juce::Colour fallback);
// The text colour of a cell that cannot be edited.
juce::Colour tooltable_disabledtext();
