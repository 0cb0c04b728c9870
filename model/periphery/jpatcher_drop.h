// Drop-to-create: which drop actions a patcher offers for a drag, and the
// handlers that make a box (or a message box, or change the patcher) at the
// drop point. All are messages of the patcher class.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

// One row of a drop-action table.
typedef struct _drop_row {
    const char *handler;
    const char *label; // may hold one "%s": the item text
    const char *extra; // null for none
} t_drop_row;

// The rows of the table a drag role names ("audiofile", "attribute", ...,
// and the tables "documentedattribute", "dictionary", "module",
// "patchermodule"); count 0 for a name with no table.
KIV_API const t_drop_row *jpatcher_droptable(const char *name, long *count);
// The name of the table the patcher would offer for the drag in the view,
// or null when it refuses it.
KIV_API const char *jpatcher_droptable_for(t_object *patcher, t_object *drag, t_object *view);

// A patcher shown inside a box of its parent (its holding box, or the box
// being built that it was made for, shows its view) takes no drags of its
// own: they go to the box and the patcher around it.
KIV_API long jpatcher_is_displayedinbox(t_object *patcher);
// Whether the patcher file, located on the search path, holds an embedded
// bpatcher: its first bpatcher box has "embed" set. 0 for a file that cannot
// be found or read.
KIV_API long jpatcher_file_contains_bpatcher(const char *name);

KIV_API long jpatcher_acceptsdrag(t_object *patcher, t_object *drag, t_object *view);
KIV_API long jpatcher_couldacceptdrag(t_object *patcher, t_object *drag);
KIV_API long jpatcher_isindrop(t_object *patcher, t_object **drag);
KIV_API void jpatcher_dragdrop(t_object *patcher, t_object *drag, t_object *view, t_pt *where);
KIV_API void jpatcher_insertdrag(t_object *patcher, t_object *drag, t_object *view);

// The drop actions a box offers for attributes and messages dragged onto
// it ("drag_attr_connectmessage", "drag_connectmessage": the patcher's
// attrui or message box for the item, above the box and connected to its
// inlet 0, as one undoable step "insertobject"), by name; else null. The
// box messages take (drag, item index, view).
method jpatcher_drop_boxmethod(t_symbol *name);

// Gives the patcher class its drag protocol and handlers in place of their
// stand-ins.
void jpatcher_drop_addmethods(t_kivclass *c);

KIV_EXTERN_C_END
