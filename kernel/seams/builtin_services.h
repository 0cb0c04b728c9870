// Services of the built-in objects that the loader and the legacy
// constructors call: the loadbang queue and pass, the "opened" objects, and
// the constructors of old patcher lines. The built-in objects install their
// table once (builtin_services_set); until then each call does what the
// system does when no such object exists, as said beside it, and never
// reports work it did not do.
#pragma once

#include "kiv_types.h"

struct t_builtin_services {
    void (*loadbang_clearqueue)(void);     // empties the queue of pending loadbangs
    void (*loadbang_dequeue)(void);        // runs the queued loadbangs
    void (*loadbang_patcher)(t_object *x); // loadbang over the patcher tree of x
    // opened_load: hands a file to the "opened" objects of its type; 1 when
    // one took it.
    long (*opened_load)(const char *name, short path, t_atom_long type);
    // The constructor behind a legacy creation message of "#N" (such as
    // "vpatcher", "unpack", "select"); the new object, or null.
    t_object *(*legacy_new)(t_symbol *selector, long argc, t_atom *argv);
    // thispatcher_getoutlet2: the right outlet of the thispatcher object
    // passing a message to its patcher on the calling thread, or null.
    void *(*thispatcher_outlet2)(void);
    // loadbang_queueobject: queues a top-level patcher for the next
    // loadbang pass; loadbang_deleteobject: takes a freed one out of it.
    void (*loadbang_queueobject)(t_object *patcher);
    void (*loadbang_deleteobject)(t_object *patcher);
};

void builtin_services_set(const t_builtin_services *s);

// Without built-in objects nothing is queued and nothing runs loadbang.
void builtin_loadbang_clearqueue(void);
void builtin_loadbang_queueobject(t_object *patcher);
void builtin_loadbang_deleteobject(t_object *patcher);
void builtin_loadbang_dequeue(void);
void builtin_loadbang_patcher(t_object *x);
// 0 without built-in objects: no "opened" object takes the file.
long builtin_opened_load(const char *name, short path, t_atom_long type);
// Null without built-in objects: the old line makes no object.
t_object *builtin_legacy_new(t_symbol *selector, long argc, t_atom *argv);
// Null without built-in objects: no thispatcher is asking.
void *builtin_thispatcher_outlet2(void);
