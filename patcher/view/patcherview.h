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

// patcherview_get_jgraphics, patcherview_set_jgraphics and
// patcherview_findpatcherview are exported (kiv_jpatchline.h).

// Views that exist.
long patcherview_instances();
// Closes the view's drawer: a patcher view it showed steps back, the
// current tab's view is activated and the view's clients hear
// "patcherdraweropen" change. Nothing without a frame.
void patcherview_closepatcherdrawer(t_object *view);
// Brings the view's window forward on the view's tab: 0, or -1 when no tab
// of the window holds the view (or there is no window).
long patcherview_showtab(t_object *view);
// The audio mixer's patcher owner kept by the view's top patcher, or null.
t_object *patcherview_getmixerpatcherowner(t_object *view);
// The frame's search bar ("sidebarsearchbar") shows the text: 1, or 0 when
// the frame has no such bar.
long patcherview_setsearchbartext(t_object *view, t_symbol *text);
// Whether the view was made and not yet freed.
bool patcherview_islive(const t_object *view);

// The rectangle a saved window rectangle opens at: a usable size on a
// display; the saved rectangle itself stays in the patcher.
t_rect patcherview_usablerect(const t_rect &saved, const juce::Rectangle<int> &display);

// A text as UTF-8 that can be shown: invalid sequences become U+FFFD.
std::string patcherview_validutf8(const char *text);

// The alerts of saving (a message, an explanation, one or two buttons),
// answered as `cocoa_utils_advise` answers: 1 for the first button. A null
// hook puts the window layer's alert back; the previous hook is returned.
typedef short (*t_patcherview_advise)(t_object *window, const char *message, const char *informative,
                                      const char *button1, const char *button2);
t_patcherview_advise patcherview_setadvise(t_patcherview_advise advise);

// ---------------------------------------------------------------- commands

// Registers a command of the class: a message of that name dispatched by
// the view (the owner first, nothing while the controller is inside a
// transaction) to `fn`, enabled by `enabler`. Flags: bit 1 runs it on the
// view that owns the window's frame, bit 2 on the current tab's view.
t_kiv_err patcherview_addcommand(t_kivclass *c, method fn, method enabler, const char *name, long flags);
// A ready-made enabler (always 1) and command and enabler that do nothing.
long patcherview_always_enable(t_object *x, t_symbol *command);
long patcherview_donothing_enabler(t_object *x, t_symbol *command);
long patcherview_donothing(t_object *x, t_symbol *command, long argc, t_atom *argv, t_atom *rv);
// The view's "updatecommand" answer: non-zero enabled.
long patcherview_updatecommand_of(t_object *view, t_symbol *command);

// A new object box at the canvas point (the middle of the visible canvas
// for (0, 0)), its text being edited; the box or null.
t_object *patcherview_newobjectbox(t_object *view, double x, double y);
// The image of the view's canvas for export at a resolution (0: the
// "export_dpi" preference; the zoom is the whole number of times 72 goes
// into it) over the rectangle, else the span of the boxes given, else of
// the selected boxes, else the whole content; the caller's to destroy.
struct _jsurface *patcherview_getexportimagesurface_ex(t_object *view, long resolution, long count,
                                                       t_object **boxes, long selectedOnly, long noFade,
                                                       t_rect *rect);
// Lends the export picture to the patcher model's snippets.
void patcherview_exportimage_fill_seams();
// Writes the view's canvas as a PNG file carrying the resolution: to the
// file named (at most 512 characters), else where a save dialog says. An
// empty patcher is posted about and writes nothing; a folder that cannot
// be written is said so and keeps no partial file. 0, or -1.
long patcherview_doexportimage(t_object *view, const char *filename, long resolution, t_rect *rect);
t_object *patcherview_inserttextobj_autocomplete(t_object *view, long flag, t_atom *atoms, long autocomplete,
                                                 double x, double y);
// Makes the box a dictionary describes, as the user's edit.
void patcherview_doinsert(t_object *view, struct _dictionary *box);
// A box of the class in the middle of what shows (the view's
// "insertincenter"); the long is the caller's flag. 0, or -1.
long patcherview_insertincenter(t_object *view, long flag, t_symbol *name);
// The view's "insertobj": the box the atoms describe ("newobj @text ...")
// at the point, one undoable insertion. 0, or -1.
long patcherview_insertobj(t_object *view, long argc, t_atom *argv, long x, long y);

// The boxes of the last search through the find bar (the view's own).
long patcherview_findresults(t_object *view, long *count, t_atom **results);

// ---------------------------------------------------------------- geometry and components

long patcherview_isboxselected(t_object *view, t_object *box);
void patcherview_addboxestoselection(t_object *view, long count, t_atom *atoms);
void patcherview_addlinestoselection(t_object *view, long count, t_atom *atoms);
void patcherview_deselectall(t_object *view);
void patcherview_setenablescrollbars(t_object *view, long horizontal, long vertical);
// Bits 1, 2, 4, 8: the left, top, right and bottom toolbar of the frame.
juce::Component *patcherview_getpatchertoolbarcomponent(t_object *view, long index);
void patcherview_update_jpatcher_toolbars_unpinned_last_save_attr(t_object *view);
