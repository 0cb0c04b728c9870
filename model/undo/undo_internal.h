// What the files of undoable editing share among themselves.
#pragma once

#include "kiv_undo.h"

KIV_EXTERN_C_BEGIN

// cloneatoms that never leaves an object shared with the source: when one
// cannot be cloned the copy is refused whole (-1, nothing allocated). 0 with
// nothing for no atoms; -4 when memory runs out.
t_kiv_err undo_clone_atoms(long n, const t_atom *src, long *ac, t_atom **av);

// The saved serial number of the controller's patcher (the state of its file).
t_atom_long jpatchercontroller_patchersavedserial(t_jpatchercontroller *x);

KIV_EXTERN_C_END
