// The file browser's slide-out panel of a patcher window: a controller
// (`patcherbrowser`) over a small patcher of boxes laid over the left of
// the window's canvas (the category's label, the search field, the filter
// tabs, the results as a list or a grid, the details, the view switch).
// Everything that depends on the kind of content is asked of the
// category's owner; the rows come from a browser model. A double click on
// a result drops it into the window's patcher; a click on the window
// outside the panel closes it.
#pragma once

#include "kiv.h"

struct t_patcherbrowser;

void patcherbrowser_initclass(void);
// Opens the panel of that category on the view's window; the open panel
// of the same category closes instead. The controller, or null.
t_object *patcherbrowser_toggle(t_object *view, t_symbol *category);
// The controller whose panel shows on that view, or null.
t_object *patcherbrowser_visiblefortarget(t_object *view);

// A search typed elsewhere (the window toolbar's search field) for the
// panel: its field shows the text and the rows follow.
void patcherbrowser_search(t_object *controller, const char *text);

// What the view tells the panel of its window: deactivated while the
// program is in front, the panel goes (unless its tab's submenu is open); a
// drag over the canvas shrinks it out of the way, and the drag's end then
// closes it.
void patcherbrowser_viewactivated(t_object *view, long active);
void patcherbrowser_dragactive(t_object *view, long active);

// What the suites look at.
struct t_patcherbrowser_parts {
    t_object *patcher, *view, *results, *filtertabs, *search, *details, *label;
    t_object *gridarea, *listarea;
};
t_patcherbrowser_parts patcherbrowser_parts(t_object *controller);
