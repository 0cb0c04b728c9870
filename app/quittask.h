// Quit tasks, the quit request and the alerts (API in kiv_quit.h).
#pragma once

#include "kiv.h"

// Set once an accepted quit has told the application object to quit.
extern char g_kiv_quitaccepted;
// The patcher a window shows: its own "patcher", else its owner's (a
// patcher view's); null for windows of other kinds.
t_object *wind_patcherof(t_object *window);
// Whether the save question shows its "Save" button disabled.
long wind_savedisabled(void);
// Every window, the frontmost first, until the function answers nonzero.
void wind_iterate(long (*fn)(t_object *window, void *data), void *data);
