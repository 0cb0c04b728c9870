// What the frame's bars and tabs take from their neighbours: the system
// font, translated texts, interface colours, messages to a patcher view and
// a patcher's tab items. Each stands in for the neighbour where it is not
// yet there (see README.md).
#pragma once

#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace kivframe
{

// The system font at that height, plain.
juce::Font systemFont(float height);
// The translated text.
juce::String tr(const char *text);
// The interface colour of that name, or the fallback when there is none.
juce::Colour interfaceColour(const char *name, juce::Colour fallback);

// Whether the object has a method of that name (its own or its class's).
bool understands(t_object *x, t_symbol *message);

// The canvas component a patcher view shows: its answer to
// "patchercomponent" (a pointer out-argument); null for no view or no
// answer.
juce::Component *viewComponent(t_object *view);
// The window object that holds the view ("getholder"); null without one.
t_object *viewHolder(t_object *view);
// The patcher a view shows: its "patcher" attribute; null without.
t_object *viewPatcher(t_object *view);

// A box made in the patcher from its attribute text ("@kivclass ...
// @patching_rect ..."), or null.
t_object *makeBox(t_object *patcher, const std::string &text);
// The box's patching rectangle set; nothing without a box.
void placeBox(t_object *box, double x, double y, double width, double height);
// The text between double quotes, its quotes and backslashes escaped: one
// atom of an attribute text whatever it holds.
std::string quoted(const std::string &text);

// A patcher's tab items in list order: each answers "tabname" and
// "tabpatcher". Empty without a tab list.
std::vector<t_object *> tabItems(t_object *patcher);

} // namespace kivframe
