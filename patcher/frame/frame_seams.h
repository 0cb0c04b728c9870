// What the frame's bars and tabs take from their neighbours: the system
// font, translated texts, interface colours, messages to a patcher view and
// a patcher's tab items, and the patcher views' own services (a table the
// views install at their start-up). Each stands in for the neighbour where
// it is not yet there (see README.md).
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

// ---------------------------------------------------------------- patcher views
struct t_frameseam_views {
    // patcherview_islive: whether the object is a patcher view not yet freed.
    bool (*islive)(const t_object *view);
    // patcherview_get_window: the window object that shows the view, or null.
    t_object *(*get_window)(t_object *view);
    // patcherview_addcommand: a command of the view class, with its enabler
    // and its flags.
    t_kiv_err (*addcommand)(t_kivclass *c, method fn, method enabler, const char *name, long flags);
    // The view whose canvas the component is, or null for any other component.
    t_object *(*canvas_view)(juce::Component *c);
    // Lets the view's canvas scroll past its content's edges.
    void (*canvas_unconstrain)(t_object *view);
};
void frameseam_set_views(const t_frameseam_views *s);
// Without the views no view lives: false.
bool frameseam_views_islive(const t_object *view);
// Without the views no view is in a window: null.
t_object *frameseam_views_get_window(t_object *view);
// Without the views there is no view class to add to: -2.
t_kiv_err frameseam_views_addcommand(t_kivclass *c, method fn, method enabler, const char *name, long flags);
// Without the views no component is a canvas: null.
t_object *frameseam_views_canvas_view(juce::Component *c);
// Without the views there is no canvas to free: nothing.
void frameseam_views_canvas_unconstrain(t_object *view);
