// HTTP requests described by a dictionary ("jurl") and message connections to
// a local port ("ipcwrapper"): two classes in nobox that other parts of the
// program make by name. Main thread, except the request worker.
#pragma once

#include "kiv.h"

// Register "jurl" and "ipcwrapper" in nobox; later calls do nothing.
void jurl_initclass(void);
void jipcwrapper_initclass(void);
