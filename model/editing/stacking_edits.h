// The undoable edits of the Arrange and Object menus: stacking order (to the
// front or back, one step, into or out of the background layer), hiding and
// showing, ignoring clicks, and the presentation layout. Main thread.
#pragma once

#include "kiv.h"
#include "kiv_undo.h"

KIV_EXTERN_C_BEGIN

KIV_API t_atom_long jpatchercontroller_modifyzorder_imp(t_jpatchercontroller *x, t_symbol *command,
                                                        t_symbol *message, t_symbol *attr, long count,
                                                        t_atom *boxes);
// "setzorder": pairs of a box and the box directly in front of it (the
// empty symbol: the front-most). -1 for an odd number of atoms.
KIV_API t_atom_long jpatchercontroller_setzorder_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                     t_atom *argv);

void jpatchercontroller_stacking_init(t_kivclass *c);

KIV_EXTERN_C_END
