// The patcher view ("patcherview", nobox): one view of one patcher, owning
// its canvas and, for a window view, its window object. The patcher makes,
// shows and frees its views; this layer fills the patcher's view seam.
#pragma once

#include "kiv.h"
#include "kiv_jpatchline.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherComponent;

// Registers the class, fills the patcher model's view seam and sets up the
// toolkit for the application. Main thread.
void patcherview_initclass();

// The one-line accessors of its attributes are the model's (kiv_jpatchline.h).
t_object *patcherview_get_window(t_object *view);
PatcherComponent *patcherview_get_canvas(t_object *view);
// The view's minimum view span, when it has one.
bool patcherview_get_minimumviewspan(t_object *view, t_rect *out);
// Requests of a toolbar and menu refresh so far, and the console badge
// state (bit 0: new rows, bit 1: an error among them).
long patcherview_commandupdates(t_object *view);
char patcherview_consolestate(t_object *view);

// The drawing context of the paint in progress.
t_jgraphics *patcherview_get_jgraphics(t_object *view);
t_kiv_err patcherview_set_jgraphics(t_object *view, t_jgraphics *g);

// Views that exist.
long patcherview_instances();

// The rectangle a saved window rectangle opens at: a usable size on a
// display; the saved rectangle itself stays in the patcher.
t_rect patcherview_usablerect(const t_rect &saved, const juce::Rectangle<int> &display);

// A text as UTF-8 that can be shown: invalid sequences become U+FFFD.
std::string patcherview_validutf8(const char *text);

// Seam: the saved-edit path. Until it exists, Save on closing says it is
// not available yet and the window stays open.
void patcherview_save_unavailable(t_object *window);
