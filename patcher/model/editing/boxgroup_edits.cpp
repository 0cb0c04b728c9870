// Box-group edits. The inverse is recorded only once the group operation
// has succeeded, so a refused grouping leaves nothing on the undo stack.
#include "patcher/model/editing/boxgroup_edits.h"

#include "patcher/model/editing/boxgroups.h"
#include "patcher/model/jpatcher_internal.h"
#include "patcher/model/jpatcher_local.h"

#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"

#include <vector>

using jplocal::sym;

namespace
{

t_object *patcher_of(t_jpatchercontroller *x)
{
    return x ? reinterpret_cast<t_object *>(x->patcher) : nullptr;
}

bool replaying(t_jpatchercontroller *x)
{
    return x->undomanager && undomanager_inside_undo_or_redo(x->undomanager) != 0;
}

// The boxes the atoms name (objects, ids or monikers), as object atoms.
std::vector<t_atom> resolved(t_object *patcher, long argc, t_atom *argv)
{
    std::vector<t_atom> out;
    for (long i = 0; i < argc && argv; i++)
        if (t_object *b = jpatcher_boxfromatom(patcher, argv + i); b && !object_isnogood(b)) {
            t_atom a;
            atom_setobj(&a, b);
            out.push_back(a);
        }
    return out;
}

void add(t_jpatchercontroller *x, bool isdo, const char *message, std::vector<t_atom> &boxes)
{
    t_undoable_command *c = x->command;
    if (!c)
        return;
    t_invocation *inv =
        jpatchercontroller_jboxgroup_newinvocation(x, sym(message), long(boxes.size()), boxes.data());
    if (inv)
        undoable_command_add_invocation(c, isdo ? c->dolist : c->undolist, 0, inv, nullptr, nullptr);
}

// One group operation as one edit: alone during undo or redo, else inside
// its own transaction, recording do and undo when it succeeded.
template <class F>
t_atom_long as_edit(t_jpatchercontroller *x, const char *message, const char *inverse, std::vector<t_atom> &boxes,
                    F operation)
{
    if (replaying(x))
        return operation();
    jpatchercontroller_begintransaction_localized(x, sym(message));
    const t_atom_long r = operation();
    if (r != 0) {
        jpatchercontroller_canceltransaction(x, 0);
        return r;
    }
    add(x, true, message, boxes);
    add(x, false, inverse, boxes);
    jpatchercontroller_endtransaction(x);
    return 0;
}

} // namespace

extern "C" {

t_invocation *jpatchercontroller_jboxgroup_newinvocation(t_jpatchercontroller *x, t_symbol *message, long count,
                                                          t_atom *boxes)
{
    t_object *patcher = patcher_of(x);
    if (!patcher || !message || count <= 0 || !boxes)
        return nullptr;
    std::vector<t_atom> args;
    for (long i = 0; i < count; i++) {
        t_object *b = jpatcher_boxfromatom(patcher, boxes + i);
        t_dictionary *m = b ? jpatcher_monikerforobject(patcher, b) : nullptr;
        if (!m) {
            for (t_atom &a : args)
                object_free(atom_getobj(&a));
            return nullptr;
        }
        t_atom a;
        atom_setobj(&a, m);
        args.push_back(a);
    }
    t_invocation *inv = invocation_new(&x->ob, message, long(args.size()), args.data());
    if (!inv)
        for (t_atom &a : args)
            object_free(atom_getobj(&a));
    return inv;
}

void jpatchercontroller_jboxgroup_newcreateinvocations(t_jpatchercontroller *x, long count, t_atom *boxes)
{
    if (!x || !x->command || count <= 0 || !boxes)
        return;
    std::vector<t_atom> v(boxes, boxes + count);
    add(x, true, "boxgroup_create", v);
    add(x, false, "boxgroup_delete", v);
}

t_atom_long jpatchercontroller_jboxgroup_create_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    t_object *patcher = patcher_of(x);
    if (!patcher)
        return -1;
    std::vector<t_atom> boxes = resolved(patcher, argc, argv);
    if (boxes.size() < 2)
        return -1;
    return as_edit(x, "boxgroup_create", "boxgroup_delete", boxes, [&]() -> t_atom_long {
        return patcherview_creategroup_withboxes(jpatcher_get_firstview(patcher), patcher, long(boxes.size()),
                                                 boxes.data());
    });
}

t_atom_long jpatchercontroller_jboxgroup_create(t_jpatchercontroller *x, long count, t_atom *boxes)
{
    return jpatchercontroller_jboxgroup_create_imp(x, sym("boxgroup_create"), count, boxes);
}

t_atom_long jpatchercontroller_jboxgroup_delete_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    t_object *patcher = patcher_of(x);
    if (!patcher)
        return -1;
    std::vector<t_atom> boxes = resolved(patcher, argc, argv);
    if (boxes.empty())
        return -1;
    return as_edit(x, "boxgroup_delete", "boxgroup_create", boxes, [&]() -> t_atom_long {
        return patcherview_removefromgroup_withboxes(jpatcher_get_firstview(patcher), patcher,
                                                     long(boxes.size()), boxes.data(), nullptr, nullptr);
    });
}

t_atom_long jpatchercontroller_jboxgroup_delete(t_jpatchercontroller *x, long count, t_atom *boxes)
{
    return jpatchercontroller_jboxgroup_delete_imp(x, sym("boxgroup_delete"), count, boxes);
}

void jpatchercontroller_boxgroups_init(t_kivclass *c)
{
    class_replacemethod(c, jp_method(jpatchercontroller_jboxgroup_create_imp), "boxgroup_create", A_GIMME, 0);
    class_replacemethod(c, jp_method(jpatchercontroller_jboxgroup_delete_imp), "boxgroup_delete", A_GIMME, 0);
}

} // extern "C"
