// What the event reporter needs from the patcher model and projects: the
// top-level patcher of an object, its file name and its project's name.
#pragma once

#include "kiv_types.h"

struct t_evseam_patcher {
    // The top-level patcher of x, or null.
    t_object *(*toppatcher)(t_object *x);
    // The file name of a top-level patcher (the empty symbol when unsaved).
    t_symbol *(*filename)(t_object *patcher);
    // The name of the project that a top-level patcher belongs to, or of a
    // project object itself (the empty symbol when it has none).
    t_symbol *(*projectname)(t_object *x);
};
// Installed once by the patcher model. Until then no object has a top-level
// patcher, so the reporter names no file and no project.
void eventcontext_setpatcherseam(const t_evseam_patcher *s);
