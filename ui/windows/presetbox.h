// The preset box: numbered slots, each holding the state of a set of
// objects, stored by a Shift-click or "store" and recalled by a click or a
// number; saved with the box as "preset_data" and in preset files.
#pragma once

#include "kiv.h"

// Registers "preset" (and the old-form "vpreset") in the box namespace.
void jpreset_initclass(void);

// A slot's state: 0 pressed, 1 current, 2 stored, 3 empty.
long jpreset_getstate(t_object *x, t_atom_long n);

// The slot under a box-relative point of a box of width w and height h.
t_atom_long jpreset_pt2index(t_object *x, double px, double py, double w, double h);

// The atoms of slot n in memory (null and 0 when it does not exist).
t_atom *jpreset_slotatoms(t_object *x, t_atom_long n, long *count);
