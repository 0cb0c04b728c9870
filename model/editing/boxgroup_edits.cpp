// Box-group edits. The inverse is recorded only once the group operation
// has succeeded, so a refused grouping leaves nothing on the undo stack.
#include "model/editing/boxgroup_edits.h"

#include "model/editing/boxgroups.h"
#include "model/patcher/jpatcher_internal.h"
#include "model/patcher/jpatcher_local.h"

#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "model/document/jpatcher_paste.h"
#include "model/undo/controller_local.h"

#include <algorithm>
#include <vector>

using jplocal::sym;
using jplocal::patcher_of;
using jplocal::replaying;

namespace
{

// The boxes the atoms name (objects, ids or monikers), as object atoms.
std::vector<t_atom> resolved(t_object *patcher, long argc, t_atom *argv)
{
    // Atoms that name no live box are dropped, so the result can be shorter than argc, or empty
    // for a null argv. Callers therefore test its size, not argc.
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
    // With no open command there is nothing to record into, and the call does nothing.
    if (!c)
        return;
    // The invocation carries monikers made from these boxes. If one box has none, no invocation is
    // made and this side of the edit stays unrecorded.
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
    // The edit being replayed already holds its do and undo sides; opening a transaction here
    // would record the operation a second time.
    if (replaying(x))
        return operation();
    jpatchercontroller_begintransaction_localized(x, sym(message));
    const t_atom_long r = operation();
    if (r != 0) {
        jpatchercontroller_canceltransaction(x, 0);
        return r;
    }
    // Both sides name the same boxes, which fits operations that take the whole list: creating a
    // group of A, B and C is undone by deleting the group of A, B and C.
    add(x, true, message, boxes);
    add(x, false, inverse, boxes);
    jpatchercontroller_endtransaction(x);
    return 0;
}

// Appending and removing report the boxes the operation touched: the undo
// side takes exactly those.
template <class F>
t_atom_long reported_edit(t_jpatchercontroller *x, const char *message, const char *inverse,
                          std::vector<t_atom> &boxes, F operation)
{
    long n = 0;
    t_atom *reported = nullptr;
    if (replaying(x)) {
        const t_atom_long r = operation(&n, &reported);
        // The reported array belongs to this function even when nothing is recorded from it, so
        // each path frees it.
        if (reported)
            sysmem_freeptr(reported);
        return r;
    }
    jpatchercontroller_begintransaction_localized(x, sym(message));
    const t_atom_long r = operation(&n, &reported);
    if (r != 0) {
        if (reported)
            sysmem_freeptr(reported);
        jpatchercontroller_canceltransaction(x, 0);
        return r;
    }
    // The do side repeats the full request, while the undo side names only what changed. Appending
    // A, B and C to a group that already holds A and B reports C, so undo removes C alone and
    // leaves A and B grouped. An empty report records neither side, yet the transaction is still
    // closed.
    if (n > 0 && reported) {
        std::vector<t_atom> undone(reported, reported + n);
        add(x, true, message, boxes);
        add(x, false, inverse, undone);
    }
    if (reported)
        sysmem_freeptr(reported);
    jpatchercontroller_endtransaction(x);
    return 0;
}

// The view's patcher, else the first box's.
t_object *patcher_for(t_object *view, long count, t_atom *boxes)
{
    if (t_object *p = view ? object_attr_getobj(view, sym("patcher")) : nullptr)
        return p;
    // Atoms that hold no object are passed over, and the first box found decides for the whole
    // list.
    for (long i = 0; i < count && boxes; i++)
        if (atom_gettype(boxes + i) == A_OBJ && atom_getobj(boxes + i))
            return jbox_get_patcher(static_cast<t_object *>(atom_getobj(boxes + i)));
    return nullptr;
}

t_jpatchercontroller *controller_for(t_object *patcher)
{
    return patcher ? reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher)) : nullptr;
}

std::vector<t_jboxgroup *> groups_in(t_linklist *l)
{
    // A copy of the pointers, so that the list can be freed, or the groups changed, while the
    // caller walks them. A null list gives an empty vector.
    std::vector<t_jboxgroup *> out;
    for (t_atom_long i = 0; l && i < linklist_getsize(l); i++)
        out.push_back(static_cast<t_jboxgroup *>(linklist_getindex(l, i)));
    return out;
}

// A group deleted with all its boxes, so that its undo makes it whole again.
t_atom_long delete_whole(t_jpatchercontroller *c, t_jboxgroup *g)
{
    std::vector<t_atom> boxes = jboxgroup_boxatoms(g);
    // An empty group gives -1 without reaching the controller.
    return boxes.empty() ? -1 : jpatchercontroller_jboxgroup_delete(c, long(boxes.size()), boxes.data());
}

} // namespace

extern "C" {

t_atom_long patcherview_freegroup_withboxes(t_object *view, long count, t_atom *boxes)
{
    t_object *patcher = patcher_for(view, count, boxes);
    t_jpatchercontroller *c = controller_for(patcher);
    if (!patcher || !c || count <= 0 || !boxes)
        return -1;
    // Undo and redo replay the group edits recorded with the deletion (and a
    // retyped box rejoins its groups by itself): nothing more to do here.
    if (replaying(c))
        return 0;
    t_linklist *dissolved = nullptr;
    const long n = patcherview_removalwoulddeletegroup(patcher, count, boxes, &dissolved);
    // The groups are copied out before the list is freed, as they are still used below.
    const std::vector<t_jboxgroup *> gone = groups_in(dissolved);
    if (dissolved)
        object_free(dissolved);
    t_atom_long r = 0;
    if (n == 1) {
        r = delete_whole(c, gone.front());
    } else if (n > 1) {
        jpatchercontroller_wrapper_begin(c, sym("boxgroup_delete_wrapper"));
        // The first failure ends the loop, but the wrapper is closed all the same, since leaving
        // it open would draw later edits into it.
        for (t_jboxgroup *g : gone)
            if ((r = delete_whole(c, g)) != 0)
                break;
        jpatchercontroller_wrapper_end(c, 0);
    }
    // The groups that keep enough boxes let the deleted ones go, one
    // recorded step per group, so that undo puts them back.
    t_linklist *touched = r == 0 ? patcherview_getgroupsforboxes(view, count, boxes) : nullptr;
    // After a failed deletion touched is null and this loop has nothing to walk.
    for (t_jboxgroup *g : groups_in(touched)) {
        const std::vector<t_atom> members = jboxgroup_boxatoms(g);
        // Each group is given only its own share of the boxes: when C and X are deleted and the
        // group holds A, B and C, only C is removed from it.
        std::vector<t_atom> mine;
        for (long i = 0; i < count; i++)
            if (atom_gettype(boxes + i) == A_OBJ &&
                std::any_of(members.begin(), members.end(),
                            [&](const t_atom &m) { return atom_getobj(&m) == atom_getobj(boxes + i); }))
                mine.push_back(boxes[i]);
        // A failure is remembered in r, but the remaining groups are still handled.
        if (!mine.empty() && jpatchercontroller_jboxgroup_remove(c, long(mine.size()), mine.data()) != 0)
            r = -1;
    }
    if (touched)
        object_free(touched);
    // Runs after a failure too, since some groups may already have changed.
    jboxgroup_showall(patcher);
    return r;
}

t_atom_long patcherview_appendtogroup(t_object *view)
{
    t_object *patcher = patcher_for(view, 0, nullptr);
    t_jpatchercontroller *c = controller_for(patcher);
    long n = 0;
    t_atom *selected = nullptr;
    // A null view yields no patcher and so no controller, and the test stops before the view is
    // asked for its selection. The array is freed on both the failing and the succeeding path.
    if (!c || object_attr_getvalueof(view, sym("selectedboxes"), &n, &selected) != 0 || n <= 0 || !selected) {
        if (selected)
            sysmem_freeptr(selected);
        return -1;
    }
    const t_atom_long r = jpatchercontroller_jboxgroup_append(c, n, selected);
    sysmem_freeptr(selected);
    return r;
}

t_atom_long patcherview_newgroup_fromnewobjects(t_object *view)
{
    // Appending comes first, so that new boxes selected along with an existing group join it; a
    // new group is made only when that fails.
    if (patcherview_appendtogroup(view) == 0)
        return 0;
    t_object *patcher = patcher_for(view, 0, nullptr);
    t_jpatchercontroller *c = controller_for(patcher);
    long n = 0;
    t_atom *made = nullptr;
    t_atom_long r = -1;
    // A group needs two boxes, so a single new box leaves r at -1.
    if (c && jpatcher_getnewobjects(patcher, &n, &made) == 0 && n > 1 && made)
        r = jpatchercontroller_jboxgroup_create(c, n, made);
    if (made)
        sysmem_freeptr(made);
    return r;
}

t_invocation *jpatchercontroller_jboxgroup_newinvocation(t_jpatchercontroller *x, t_symbol *message, long count,
                                                          t_atom *boxes)
{
    t_object *patcher = patcher_of(x);
    if (!patcher || !message || count <= 0 || !boxes)
        return nullptr;
    // The monikers collected here are owned by this function until an invocation takes them.
    std::vector<t_atom> args;
    for (long i = 0; i < count; i++) {
        t_object *b = jpatcher_boxfromatom(patcher, boxes + i);
        t_dictionary *m = b ? jpatcher_monikerforobject(patcher, b) : nullptr;
        // All or nothing: an invocation that lacked one box would replay on the wrong set, so the
        // monikers gathered so far are released and null is returned.
        if (!m) {
            for (t_atom &a : args)
                object_free(atom_getobj(&a));
            return nullptr;
        }
        t_atom a;
        atom_setobj(&a, m);
        args.push_back(a);
    }
    // Once made, the invocation holds the monikers, and they are released here only when making it
    // failed.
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
    // This records the pair without making a group, for a caller whose command is already open.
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
    // Counted after resolving, so three atoms of which two no longer name a box are refused,
    // before any transaction is opened.
    if (boxes.size() < 2)
        return -1;
    return as_edit(x, "boxgroup_create", "boxgroup_delete", boxes, [&]() -> t_atom_long {
        return patcherview_creategroup_withboxes(jpatcher_get_firstview(patcher), patcher, long(boxes.size()),
                                                 boxes.data());
    });
}

t_atom_long jpatchercontroller_jboxgroup_create(t_jpatchercontroller *x, long count, t_atom *boxes)
{
    // The direct call and the message share one implementation, which ignores the symbol; both get
    // the same resolving and recording.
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
    // No report is asked for, as the inverse creates the group again from the full list given
    // here.
    return as_edit(x, "boxgroup_delete", "boxgroup_create", boxes, [&]() -> t_atom_long {
        return patcherview_removefromgroup_withboxes(jpatcher_get_firstview(patcher), patcher,
                                                     long(boxes.size()), boxes.data(), nullptr, nullptr);
    });
}

t_atom_long jpatchercontroller_jboxgroup_delete(t_jpatchercontroller *x, long count, t_atom *boxes)
{
    return jpatchercontroller_jboxgroup_delete_imp(x, sym("boxgroup_delete"), count, boxes);
}

t_atom_long jpatchercontroller_jboxgroup_append_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    t_object *patcher = patcher_of(x);
    if (!patcher)
        return -1;
    std::vector<t_atom> boxes = resolved(patcher, argc, argv);
    // At least one box has to be in the group already to point to it, so a single box could add
    // nothing.
    if (boxes.size() < 2)
        return -1;
    return reported_edit(x, "boxgroup_append", "boxgroup_remove", boxes,
                         [&](long *n, t_atom **out) -> t_atom_long {
                             return patcherview_appendtogroup_withboxes(jpatcher_get_firstview(patcher), patcher,
                                                                        long(boxes.size()), boxes.data(), n, out);
                         });
}

t_atom_long jpatchercontroller_jboxgroup_append(t_jpatchercontroller *x, long count, t_atom *boxes)
{
    return jpatchercontroller_jboxgroup_append_imp(x, sym("boxgroup_append"), count, boxes);
}

t_atom_long jpatchercontroller_jboxgroup_remove_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    t_object *patcher = patcher_of(x);
    if (!patcher)
        return -1;
    std::vector<t_atom> boxes = resolved(patcher, argc, argv);
    // One box is enough here, unlike appending, because a box can leave its group alone.
    if (boxes.empty())
        return -1;
    return reported_edit(x, "boxgroup_remove", "boxgroup_append", boxes,
                         [&](long *n, t_atom **out) -> t_atom_long {
                             // The same group call as for deletion, but with the report requested,
                             // since the undo side is built from it.
                             return patcherview_removefromgroup_withboxes(jpatcher_get_firstview(patcher),
                                                                          patcher, long(boxes.size()),
                                                                          boxes.data(), n, out);
                         });
}

t_atom_long jpatchercontroller_jboxgroup_remove(t_jpatchercontroller *x, long count, t_atom *boxes)
{
    return jpatchercontroller_jboxgroup_remove_imp(x, sym("boxgroup_remove"), count, boxes);
}

t_invocation *jpatchercontroller_jboxgroup_newrejoininvocation(t_jpatchercontroller *x, t_object *box)
{
    t_object *patcher = patcher_of(x);
    if (!patcher || !box)
        return nullptr;
    // The array comes in pairs whose first atom is the group; the second is not needed here. A box
    // in no group gives 0, which makes ok false and the result null.
    t_atom *places = nullptr;
    const long n = jboxgroup_places_forbox(box, &places);
    std::vector<t_atom> args;
    bool ok = n > 0;
    // Adds the moniker to args, which then owns it, or returns false so that the loops below stop
    // building.
    auto push_moniker = [&](t_object *b) {
        t_dictionary *m = jpatcher_monikerforobject(patcher, b);
        t_atom a;
        atom_setobj(&a, m);
        if (m)
            args.push_back(a);
        return m != nullptr;
    };
    ok = ok && push_moniker(box);
    for (long i = 0; ok && i + 1 < n; i += 2) {
        long count = 0;
        t_atom *members = nullptr;
        jboxgroup_boxes_forgroup(static_cast<t_jboxgroup *>(atom_getobj(places + i)), &count, &members);
        t_atom c;
        // The count leaves out the box itself. For A in the groups {A, B, C} and {A, D} the
        // arguments become A, 2, B, C, 1, D, the layout that the rejoin method reads back.
        atom_setlong(&c, count - 1);
        args.push_back(c);
        for (long k = 0; ok && k < count; k++)
            if (atom_getobj(members + k) != box)
                ok = push_moniker(static_cast<t_object *>(atom_getobj(members + k)));
        if (members)
            sysmem_freeptr(members);
    }
    if (places)
        sysmem_freeptr(places);
    // A failure at any point above ends here with null. The cleanup must test the atom type,
    // because the counts among the monikers are plain numbers and not objects.
    t_invocation *inv = ok ? invocation_new(&x->ob, sym("boxgroup_rejoin"), long(args.size()), args.data()) : nullptr;
    if (!inv)
        for (t_atom &a : args)
            if (atom_gettype(&a) == A_OBJ)
                object_free(atom_getobj(&a));
    return inv;
}

t_atom_long jpatchercontroller_jboxgroup_rejoin_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    t_object *patcher = patcher_of(x);
    t_object *box = patcher && argc > 0 && argv ? jpatcher_boxfromatom(patcher, argv) : nullptr;
    if (!box)
        return -1;
    // Walks the blocks of count and members that follow the box. With A, 2, B, C, 1, D the first
    // count is at 1, the next at 4, and i then reaches argc at 6.
    for (long i = 1; i < argc && atom_gettype(argv + i) == A_LONG;) {
        const long n = long(atom_getlong(argv + i));
        // A count that is negative or reaches past the arguments ends the call before any member
        // is read. Groups rejoined from earlier blocks stay rejoined.
        if (n < 0 || i + 1 + n > argc)
            return -1;
        std::vector<t_object *> others;
        // Members that no longer resolve are left out, so the comparison uses only the boxes that
        // exist now.
        for (long k = 0; k < n; k++)
            if (t_object *b = jpatcher_boxfromatom(patcher, argv + i + 1 + k))
                others.push_back(b);
        i += 1 + n;
        // Both sides are sorted by pointer, so that the comparison ignores the order in which the
        // group lists its boxes.
        std::sort(others.begin(), others.end());
        // The group whose boxes, the rejoining one aside, are exactly these.
        t_linklist *groups = jpatcher_getgrouplist(patcher);
        for (t_atom_long g = 0; groups && g < linklist_getsize(groups); g++) {
            auto *group = static_cast<t_jboxgroup *>(linklist_getindex(groups, g));
            long count = 0;
            t_atom *members = nullptr;
            jboxgroup_boxes_forgroup(group, &count, &members);
            std::vector<t_object *> have;
            for (long k = 0; k < count; k++)
                if (atom_getobj(members + k) != box)
                    have.push_back(static_cast<t_object *>(atom_getobj(members + k)));
            // The box was skipped above if the group already holds it, leaving have shorter: 2 of
            // 3 means it is a member and must not be appended twice.
            const bool in = long(have.size()) < count;
            if (members)
                sysmem_freeptr(members);
            std::sort(have.begin(), have.end());
            if (have == others) {
                if (!in)
                    jboxgroup_appendbox(group, box);
                // Only the first matching group is used for each block; a block that matches no
                // group is passed over.
                break;
            }
        }
    }
    // Success means the arguments were well formed, not that a group was found.
    return 0;
}

void jpatchercontroller_boxgroups_init(t_kivclass *c)
{
    // Recorded invocations carry these names, so each must equal the message string used when the
    // edit was recorded, or undo and redo would not reach the method. A_GIMME passes symbol, count
    // and atoms, which is why the implementations take a symbol they do not use.
    class_replacemethod(c, jp_method(jpatchercontroller_jboxgroup_rejoin_imp), "boxgroup_rejoin", A_GIMME, 0);
    class_replacemethod(c, jp_method(jpatchercontroller_jboxgroup_append_imp), "boxgroup_append", A_GIMME, 0);
    class_replacemethod(c, jp_method(jpatchercontroller_jboxgroup_remove_imp), "boxgroup_remove", A_GIMME, 0);
    class_replacemethod(c, jp_method(jpatchercontroller_jboxgroup_create_imp), "boxgroup_create", A_GIMME, 0);
    class_replacemethod(c, jp_method(jpatchercontroller_jboxgroup_delete_imp), "boxgroup_delete", A_GIMME, 0);
}

} // extern "C"
