// The stacking order of boxes (their place in the patcher's box list, back-
// most first, background boxes before all others), the drag-and-drop
// protocol of a box and its context menu. Main thread.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

// Each of the four answers 0; while the box list is being walked the same
// message is deferred to the box at low priority (and 0 answered). The
// patcher hears "zorder" after every call that was carried out.
//   bringtofront: the front of its layer; sendtoback: the back of its layer;
//   bringforward / sendbackward: one place within its layer (sendbackward of
//   the back-most box answers -1).
KIV_API long jbox_bringtofront(t_object *box);
KIV_API long jbox_bringforward(t_object *box);
KIV_API long jbox_sendtoback(t_object *box);
KIV_API long jbox_sendbackward(t_object *box);
// Just in front of (after) / just behind (before) other; a null other means
// sendtoback / bringtofront. -1 when other is in another patcher, either box
// is not in the list, or the box list is being walked.
KIV_API long jbox_orderafter(t_object *box, t_object *other);
KIV_API long jbox_orderbefore(t_object *box, t_object *other);
// orderafter the next box / orderbefore the previous one; -1 at the end.
KIV_API long jbox_orderincrement(t_object *box);
KIV_API long jbox_orderdecrement(t_object *box);
// 1 when the box can move one place forward (backward) within its layer.
KIV_API long jbox_canmoveforward(t_object *box);
KIV_API long jbox_canmovebackward(t_object *box);
// Setter of "background": on a change, stores it, sends the box to the back
// of its new layer and notifies the patcher with "background". 0.
KIV_API t_kiv_err jbox_setbackground(t_object *box, long flag);

// The patcher message "bringtofront" with boxes (monikers, boxes or ids):
// brings each to the front of its layer, the moved boxes keeping their
// order among themselves and the others theirs. 0, -1 for no box.
KIV_API long jpatcher_bringtofront(t_object *patcher, t_symbol *s, long argc, t_atom *argv);

// ---------------------------------------------------------------- drag and drop, context menu

// Nonzero when the box accepts the drag in the view; offers its drop actions.
KIV_API long jbox_acceptsdrag(t_object *box, t_object *drag, t_object *view);
KIV_API void jbox_dragenter(t_object *box, t_object *drag, t_object *view);
KIV_API void jbox_dragexit(t_object *box, t_object *drag, t_object *view);
KIV_API void jbox_dragmove(t_object *box, t_object *drag, t_object *view);
// Runs the drag's chosen drop action; the box's drag state is cleared after
// unless the action freed the box. 0.
KIV_API long jbox_dragdrop(t_object *box, t_object *drag, t_object *view);
// The number of context-menu items the box offers in the view (0: none).
KIV_API long jbox_boxcontextmenu(t_object *box, t_object *view);

// The items of a box's context menu in a locked view: the parameter's,
// then its class's. "---" is a separator.
#define JBOX_CONTEXTITEMS_MAX 256
typedef struct _jbox_contextitems {
    long count;
    t_symbol *text[JBOX_CONTEXTITEMS_MAX];
    t_symbol *shortcut[JBOX_CONTEXTITEMS_MAX]; // null: none
    char checked[JBOX_CONTEXTITEMS_MAX];
} t_jbox_contextitems;
// Appends an item; -1 when the menu is full.
KIV_API long jbox_contextitems_add(t_jbox_contextitems *items, const char *text, const char *shortcut,
                                   long checked);
// A class's "locked_contextmenu" (box, view, chosen, items) is asked with
// chosen 0 to add its items to the list; when the user took one of them, it
// is called again with the item's number among its own, counted from 1, and
// a list of only its own items.

// What the drag-and-drop and context-menu halves need of the windows layer:
// the drag object (its roles, names, actions, drop processing) and pop-up
// menus. Installed once by the windows layer.
struct t_patcher_drag_services {
    // Steps 2 to 4 of accepting a drag in an unlocked view (attribute or
    // message, prototype and colour drags): 1 or 0 when the drag has one of
    // those roles, -1 when it has none of them.
    long (*acceptsdrag_roles)(t_object *box, t_object *target, t_object *drag, t_object *view);
    // The drag's drop processing: runs its chosen drop action on the box
    // with the selector "dropaction"; nonzero when the action freed the box.
    long (*drop_process)(t_object *drag, t_object *box, t_symbol *selector);
    // The box's context menu in the view: builds, shows and performs it;
    // the number of items offered.
    long (*contextmenu)(t_object *box, t_object *view);
};
void patcher_drag_services_set(const struct t_patcher_drag_services *s);
// Without them: no drag of those roles is known (locked views and the
// target's own "acceptsdrag_unlocked" still answer), a drop runs no action
// and a box offers no context menu (0 items).

// The box messages of this file by name, or null; for the box seam.
method jbox_order_boxmethod(t_symbol *name);
// Gives the patcher class its "bringtofront", the cords "route" and
// "movementcost" and the editing controller its edit messages; later calls
// do nothing.
void jpatcher_edits_init(void);

KIV_EXTERN_C_END
