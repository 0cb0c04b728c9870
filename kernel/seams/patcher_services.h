// Services of the patcher model that the kernel's file and loading layers
// call: what a box holds and shows, and patcher documents read from files.
// The patcher model installs its table once (patcher_services_set); until
// then each call does what the system does when there is no patcher model,
// as said beside it, and never reports work it did not do.
//
// The object a box holds is asked of the kernel's own patcher seam
// (objseam_patcher_box_getobject in kernel/object/seams.h), not here.
#pragma once

#include "kiv_types.h"

struct t_patcher_services {
    // ---------------------------------------------------------------- boxes and patchers
    // isnewex: 1 when x is an object box (class "newobj"), else 0.
    long (*isnewex)(t_object *x);
    // ispatcher: 1 when x is a patcher, else 0.
    long (*ispatcher)(t_object *x);
    // jbox_get_textfield: the box's text field (its "gettextptr" method gives
    // the box text), or null.
    t_object *(*box_get_textfield)(t_object *box);

    // ---------------------------------------------------------------- patcher documents
    // jpatcher_dictionaryfile_isjpatcher: 1 when the file holds a patcher
    // document in JSON ("patcher" in double quotes within its first 256
    // bytes), else 0.
    long (*dictionaryfile_isjpatcher)(const char *name, short path);
    // jpatcher_load_namespace: reads the JSON patcher file into a new
    // patcher made with the arguments (box: the box that will hold it, or
    // null); the patcher, or null after posting why.
    t_object *(*load_namespace)(const char *name, short path, long argc, t_atom *argv, t_object *box);
    // The load of a host-application device file ("okvd"); the loaded
    // object, or null after posting why.
    t_object *(*load_device)(const char *name, short path, long argc, t_atom *argv);
};

// Installs the patcher model's table (null: back to the stand-ins).
void patcher_services_set(const t_patcher_services *s);

// Without the patcher model nothing is an object box or a patcher.
long patcherseam_isnewex(t_object *x);
long patcherseam_ispatcher(t_object *x);
// Null without the patcher model: no box has a text field.
t_object *patcherseam_box_get_textfield(t_object *box);

// 0 without the patcher model: no file is read as a patcher document.
long patcherseam_dictionaryfile_isjpatcher(const char *name, short path);
// Null without the patcher model: no patcher can be made. Nothing is
// posted here; the caller reports the load that failed.
t_object *patcherseam_load_namespace(const char *name, short path, long argc, t_atom *argv, t_object *box);
t_object *patcherseam_load_device(const char *name, short path, long argc, t_atom *argv);
