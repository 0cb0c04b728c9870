// What the parameters, banks and mappings windows' tables share: the data
// view they are made on, the text colour of the cells that cannot be
// edited, an interface colour.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv.h"

// The named interface colour, else the fallback.
juce::Colour tooltable_colour(const char *name, juce::Colour fallback);
// The text colour of a cell that cannot be edited.
juce::Colour tooltable_disabledtext();
// A data view for a tool window's table with `client` answering its cells:
// rows of 18 in 12-point type, no row dragging, header clues asked with
// "columnclue", the tool colours linked. Null when none could be made.
t_object *tooltable_newdataview(t_object *client, bool canselectmultiple);
