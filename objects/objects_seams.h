// Services of later subsystems that the built-in objects call. Each table is
// installed once by its subsystem; until then every call does what the
// system does when that service has nothing to offer.
#pragma once

#include "kiv_types.h"

struct t_objects_patcher_services {
    // Calls fn on every patcher of the tree below x, every subpatcher before
    // the patcher that holds it, x last.
    void (*walk_postorder)(t_object *x, void (*fn)(t_object *patcher, void *data), void *data);
    // Prepares the parameters of the tree and the top patcher's hub.
    void (*parameter_loadbang)(t_object *x);
};

struct t_objects_input_services {
    // The modifier keys held right now, in the layout 256 command, 512 shift,
    // 1024 caps lock, 2048 option, 4096 control.
    long (*modifiers)(void);
};

void objects_patcher_services_set(const t_objects_patcher_services *s);
void objects_input_services_set(const t_objects_input_services *s);

// Without the patcher model a patcher has no subpatchers to walk: fn on x alone.
void objects_walk_postorder(t_object *x, void (*fn)(t_object *patcher, void *data), void *data);
// Without parameters there is nothing to prepare.
void objects_parameter_loadbang(t_object *x);
// Without windows no modifier key is held.
long objects_modifiers(void);
