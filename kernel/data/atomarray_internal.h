// Internals of the atom array for the kernel's own makers of nested arrays.
#pragma once

#include "kiv_atomarray.h"

// An owning array (ATOMARRAY_FLAG_FREECHILDREN) of the ac atoms of av in
// which each A_OBJ atom with a null object becomes an owning array of its
// own: the first of them of the first counts[0] atoms of child_av, the next
// of the counts[1] after those, and so on (each count at least 1). All of
// it is one memory group, every array and atom block still freed on its own
// and the group going with the last, so that an answer of a few small arrays
// costs one system block. Null when the arrays must be made apart (more
// than a few hundred atoms in all, a subclass being made) or there is no
// memory; nothing is kept then.
t_atomarray *atomarray_new_nested(long ac, const t_atom *av, long nchildren, const long *counts,
                                  const t_atom *child_av);

// The same arrays laid out with their atoms left for the caller to write:
// the outer array of ac atoms whose atom child_at[k] (rising) is already
// the child of counts[k] atoms. The caller writes every other atom of the
// outer array and every atom of the children before anything reads them.
// Null as above.
t_atomarray *atomarray_lay_out_nested(long ac, long nchildren, const long *child_at, const long *counts);
