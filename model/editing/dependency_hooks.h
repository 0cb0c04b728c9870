// The editing controller's entry points for a patcher's dependency entries.
// Dependency edits are not undoable: the patcher's "dependency" message asks
// the controller, which keeps no step (every entry answers -1 and changes
// nothing), and then changes its list itself. Main thread.
#pragma once

#include "kiv.h"
#include "kiv_undo.h"

KIV_EXTERN_C_BEGIN

// The messages "adddependency", "setdependency", "removedependency" and
// "restoredependencies": -1.
KIV_API t_atom_long jpatchercontroller_adddependency_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                         t_atom *argv);
KIV_API t_atom_long jpatchercontroller_setdependency_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                         t_atom *argv);
KIV_API t_atom_long jpatchercontroller_removedependency_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                            t_atom *argv);
KIV_API t_atom_long jpatchercontroller_restoredependencies_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                               t_atom *argv);
// -1.
KIV_API t_kiv_err jpatchercontroller_adddependency(t_jpatchercontroller *x, t_symbol *name, t_fourcc type);
// The error of jpatcher_getdependencyat when the index names no entry, else -1.
KIV_API t_kiv_err jpatchercontroller_removedependencyat(t_jpatchercontroller *x, long index);
// -1.
KIV_API t_kiv_err jpatchercontroller_cleardependencies(t_jpatchercontroller *x);

void jpatchercontroller_dependencies_init(t_kivclass *c);

KIV_EXTERN_C_END
