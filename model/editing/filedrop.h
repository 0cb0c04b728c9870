// Files dropped on a patcher's view from other programs.
#pragma once

#include "kiv.h"

// "dropfiles" (view, drop point in canvas units, count, path symbols): the
// contents of each patcher document are inserted at the point (each next
// one 15 units further right and down), all in one undoable step, and selected in the view. A path
// that cannot be opened or read as a patcher is reported in the console and
// changes nothing. 1 when anything was inserted.
t_atom_long jpatcher_dropfiles(t_object *patcher, t_object *view, t_pt *point, t_atom_long count,
                               t_atom *paths);
// The patcher document at an absolute path, or null with the reason said
// in the console ("can't open %s: no such file" or "...: not a patcher").
struct _dictionary *jpatcher_read_dropped_document(t_object *patcher, const char *pathname);
void jpatcher_filedrop_addmethods(t_kivclass *c);
