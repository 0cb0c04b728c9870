// The patcher's messages that open and arrange its window and views, those
// handed on to its views, and loadbang and closebang, which run its objects
// at the start and end of its life. Main thread; front, frontnocheck,
// select and dispose are deferred, so they may be sent from anywhere.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

// What the view layer offers the patcher: making a view.
typedef struct _jpatcher_window_services {
    // A new patcherview of the patcher (owner: null, an owner object, or
    // the empty symbol for a view shown inside a box), or null.
    t_object *(*makeview)(t_object *patcher, t_object *owner, long inbox);
} t_jpatcher_window_services;

KIV_API void jpatcher_window_services_set(const t_jpatcher_window_services *s);
// Without the view layer no view is made (null): the window messages are
// kept in the vis-message buffer, and opening the window opens nothing.
KIV_API t_object *jpatcher_window_makeview(t_object *patcher, t_object *owner, long inbox);

// Runs loadbang in the patcher once per main-thread pass: its preset
// boxes, then every other object, then loadbang, loadmess and patcherargs.
KIV_API void jpatcher_loadbang(t_object *patcher);
// Announces "aftersnapshotrestore" on the patcher and to each box (or its
// object) that answers it.
KIV_API void jpatcher_aftersnapshotrestore(t_object *patcher);
// Sends closebang to every object of the patcher's boxes.
KIV_API void jpatcher_closebang(t_object *patcher);
// Opens the window: a view when none owns a window, the recorded window
// messages replayed, "vis" notified.
KIV_API void jpatcher_vis(t_object *patcher);
// The same; with front, the views are brought to the front and onto a
// display. The first view, or null without one.
KIV_API t_object *jpatcher_vis_imp(t_object *patcher, long front);
KIV_API t_object *jpatcher_dofront(t_object *patcher);
KIV_API t_object *jpatcher_dofrontnocheck(t_object *patcher);
// A box whose text measuring waited for a view gets its kept line counts
// and valid rectangles; the view calls it for every box, in list order,
// before it shows the patcher.
KIV_API void jpatcher_update_box_before_vis(t_object *box);
KIV_API void jpatcher_update_boxes_before_vis(t_object *patcher);
// Records a message for the next opening of the window.
KIV_API void jpatcher_appendvismessage(t_object *patcher, t_symbol *s, long argc, t_atom *argv);
// Adds 1 for a view that owns its window.
KIV_API void jpatcher_checkviewclass_cb(t_object *view, long *counter);
// A view of the patcher: flags 1 visible only, 2 with a frame only, 4 ask
// the parent patchers when none qualifies. Null when none.
KIV_API t_object *jpatcher_getview(t_object *patcher, long flags);
KIV_API long jpatcher_canbevisible(t_object *patcher);
// Through the views when there are views, else the patcher's own.
KIV_API double jpatcher_getzoomfactor(t_object *patcher);
KIV_API void jpatcher_setzoomfactor(t_object *patcher, double zoom);
KIV_API void jpatcher_dosetviewzoomfactor(t_object *view, double zoom);
KIV_API long jpatcher_getpresentation(t_object *patcher);
KIV_API void jpatcher_setpresentation(t_object *patcher, long on);
// Frees the holding box when there is one, else the patcher.
KIV_API void jpatcher_dodispose(t_object *patcher);
// Sends "select" to the frontmost window's view when it shows the patcher.
KIV_API void jpatcher_doselect(t_object *patcher);
// The messages recorded while the patcher had no view, oldest first.
KIV_API long jpatcher_pendingvis_count(t_object *patcher);

// The patcher class's window, view and loadbang messages.
KIV_API void jpatcher_window_addmethods(t_kivclass *c);

KIV_EXTERN_C_END
