// The records of the shared file watchers, for the watchers' own file and
// their suite.
#pragma once

#include "kiv.h"

struct _linklist;

typedef struct _filewatchermanager {
    t_object ob;
    t_object *watcher;         // the kernel's file watcher, owned
    char started;              // the watcher runs
    struct _linklist *clients; // not owned
    struct _linklist *pending; // exists only while the manager notifies
    t_symbol *key;             // "%ld-%s": path id, file name
} t_filewatchermanager;

typedef struct _filewatcherclient {
    t_object ob;
    t_filewatchermanager *manager; // null when none could be made
    t_object *owner;               // told "filechanged"; not owned
    char muted;                    // its owner causes the notification
} t_filewatcherclient;
