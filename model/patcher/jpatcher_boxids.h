// A patcher's table of its boxes by id.
//
// The table answers every lookup of an id without a walk of the boxes, as
// long as it holds an entry for every id a box of the patcher has. Two boxes
// can come to share an id (a document that names one twice); then the entry
// is one of them, and once that one goes the other is not in the table.
// Only then is the table marked partial, and a lookup that misses walks the
// boxes once and enters them all again.
#pragma once

#include "model/patcher/jpatcher.h"

// Enters the box under its id; grows the table with the patcher's boxes, so
// that its slots stay short.
void jpatcher_boxids_enter(t_jpatcher *x, t_object *box, t_symbol *id);
// Takes the entry under `id` out when it names the box.
void jpatcher_boxids_leave(t_jpatcher *x, t_object *box, t_symbol *id);
// Makes the table ready for `boxes` boxes at once (a large paste).
void jpatcher_boxids_reserve(t_jpatcher *x, t_atom_long boxes);
