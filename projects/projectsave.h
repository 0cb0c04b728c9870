// The owner that names a project's duplicate in the save-by-name overlay.
#pragma once

#include "kiv_types.h"

// Registers "projectsave" in nobox (once). It is made by class name with
// the patcher view, the window frame (or none: then nothing is shown), the
// command and the project; a request within a second of the last overlay's
// dismissal makes nothing.
void projectsave_initclass(void);

// The first free name "<project> Copy", "<project> Copy 1", ... among the
// folders of the project's default folder, in a buffer shared by all calls.
const char *projectsave_proposename(t_object *project);
