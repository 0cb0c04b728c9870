// The controller's dependency entry points keep nothing: dependency edits
// are the patcher's own and leave no undo step.
#include "model/editing/dependency_hooks.h"

#include "model/patcher/jpatcher_internal.h"
#include "model/patcher/jpatcher_script.h"

#include "model/undo/controller_local.h"

using jplocal::patcher_of;

extern "C" {

// The four message handlers share the A_GIMME signature that their registration below needs. Their
// parameters are unnamed because the answer does not depend on them.
t_atom_long jpatchercontroller_adddependency_imp(t_jpatchercontroller *, t_symbol *, long, t_atom *)
{
    return -1;
}

t_atom_long jpatchercontroller_setdependency_imp(t_jpatchercontroller *, t_symbol *, long, t_atom *)
{
    return -1;
}

t_atom_long jpatchercontroller_removedependency_imp(t_jpatchercontroller *, t_symbol *, long, t_atom *)
{
    return -1;
}

t_atom_long jpatchercontroller_restoredependencies_imp(t_jpatchercontroller *, t_symbol *, long, t_atom *)
{
    return -1;
}

t_kiv_err jpatchercontroller_adddependency(t_jpatchercontroller *, t_symbol *, t_fourcc)
{
    return -1;
}

// Looks the entry up so that a bad index returns the lookup's own error. A missing controller or
// patcher and an existing entry both return -1, and the list is left as it was.
t_kiv_err jpatchercontroller_removedependencyat(t_jpatchercontroller *x, long index)
{
    t_object *patcher = x ? patcher_of(x) : nullptr;
    if (!patcher)
        return -1;
    // The lookup writes to both; they are not used afterwards.
    t_symbol *name = nullptr;
    t_fourcc type = 0;
    if (const t_kiv_err err = jpatcher_getdependencyat(patcher, index, &name, &type))
        return err;
    return -1;
}

t_kiv_err jpatchercontroller_cleardependencies(t_jpatchercontroller *)
{
    return -1;
}

// Puts the four handlers in place under their message names. The add, remove and clear functions
// with typed parameters are plain C calls and are not registered.
void jpatchercontroller_dependencies_init(t_kivclass *c)
{
    class_replacemethod(c, jp_method(jpatchercontroller_adddependency_imp), "adddependency", A_GIMME, 0);
    class_replacemethod(c, jp_method(jpatchercontroller_setdependency_imp), "setdependency", A_GIMME, 0);
    class_replacemethod(c, jp_method(jpatchercontroller_removedependency_imp), "removedependency", A_GIMME, 0);
    class_replacemethod(c, jp_method(jpatchercontroller_restoredependencies_imp), "restoredependencies", A_GIMME,
                        0);
}

} // extern "C"
