// Placement aids of new boxes: autoconnection to the box or cord selected
// just before the box was made, and sliding new boxes right until they
// overlap no other box. Run inside the creation's transaction. Main thread.
#pragma once

#include "kiv.h"
#include "kiv_undo.h"

KIV_EXTERN_C_BEGIN

// count and boxes: the new boxes (the first is the one connected).
KIV_API void jpatchercontroller_autoconnectnewobjects(t_jpatchercontroller *x, long count, t_atom *boxes);
KIV_API t_kiv_err jpatchercontroller_movetoavoidcollision(t_jpatchercontroller *x, long count, t_atom *boxes,
                                                          t_object *view);

// What placement by the mouse needs of the windows layer: the mouse position
// in a view's canvas coordinates. Installed once; without it autoconnection
// connects the upper box to the lower without moving the new one.
struct t_autoconnect_services {
    // 0 when the position was found.
    t_kiv_err (*mouse_canvasposition)(t_object *view, t_pt *out);
};
void autoconnect_services_set(const struct t_autoconnect_services *s);

// Installs the model's placement aids into the processing of new boxes.
void jpatchercontroller_autoconnect_init(void);

KIV_EXTERN_C_END
