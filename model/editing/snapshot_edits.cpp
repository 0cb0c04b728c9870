// Snapshot, parameter-bank and mapping edits. Outside undo and redo each
// opens its transaction, records the do and the undo invocation, performs
// the change and closes; while an undo or redo replays them they only
// perform the change.
#include "model/editing/snapshot_edits.h"

#include "model/patcher/jpatcher_internal.h"
#include "model/patcher/jpatcher_local.h"
#include "model/patcher/patcher_seams.h"

#include "kernel/seams/seam_table.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "model/undo/controller_local.h"

#include <vector>

using jplocal::as_dict;
using jplocal::patcher_of;
using jplocal::replaying;
using jplocal::sym;

namespace
{

// May be empty, and single services in it may be null, so the edits test both before they call
// one.
t_seam_table<t_paramedit_services> s_params;

constexpr long k_bankslots = 8;

const t_paramedit_services *params()
{
    return s_params.get();
}

// ---------------------------------------------------------------- shared steps

t_object *box_of(t_jpatchercontroller *x, const t_atom *a)
{
    // A missing patcher, a null atom, an atom that names no box and a box that is no longer good
    // all give null, so callers need one test only.
    t_object *patcher = patcher_of(x);
    t_object *b = patcher && a ? jpatcher_boxfromatom(patcher, a) : nullptr;
    return b && !object_isnogood(b) ? b : nullptr;
}

// The atoms of an invocation: the box's moniker, then the rest, each
// dictionary among them cloned so that the invocation owns what it holds.
// False when the box has no moniker or a clone cannot be made.
bool pack(t_jpatchercontroller *x, t_object *box, std::vector<t_atom> rest, std::vector<t_atom> &out)
{
    out.clear();
    // The box is recorded by its moniker and not by its pointer; on replay box_of looks it up
    // again from that atom.
    t_dictionary *m = jpatcher_monikerforobject(patcher_of(x), box);
    if (!m)
        return false;
    t_atom a;
    atom_setobj(&a, m);
    out.push_back(a);
    for (t_atom &r : rest) {
        // rest is this function's own copy, so putting the clone into the atom leaves the caller's
        // atoms and dictionaries alone.
        if (t_dictionary *d = as_dict(&r)) {
            t_dictionary *c = dictionary_clone(d);
            if (!c) {
                // out holds only the moniker and clones made so far, all owned here, so they are
                // freed. The caller's dictionaries are not among them.
                for (t_atom &o : out)
                    if (atom_gettype(&o) == A_OBJ)
                        object_free(atom_getobj(&o));
                return false;
            }
            atom_setobj(&r, c);
        }
        out.push_back(r);
    }
    return true;
}

// Gives null when any part cannot be made. Callers hand that null on to as_edit, which copes with
// a missing half of the pair.
t_invocation *boxinvocation(t_jpatchercontroller *x, t_object *box, const char *message, std::vector<t_atom> rest)
{
    std::vector<t_atom> args;
    if (!x || !box || !pack(x, box, std::move(rest), args))
        return nullptr;
    t_invocation *inv = invocation_new(&x->ob, sym(message), long(args.size()), args.data());
    // Without an invocation nobody has taken over the moniker and the clones, so they are freed
    // here.
    if (!inv)
        for (t_atom &a : args)
            if (atom_gettype(&a) == A_OBJ)
                object_free(atom_getobj(&a));
    return inv;
}

// An invocation of dictionaries only, each cloned.
t_invocation *dictinvocation(t_jpatchercontroller *x, const char *message, std::vector<t_dictionary *> dicts)
{
    std::vector<t_atom> args;
    for (t_dictionary *d : dicts) {
        t_dictionary *c = d ? dictionary_clone(d) : nullptr;
        // One null dictionary, or one failed clone, gives up the whole invocation, and the clones
        // made before it are freed.
        if (!c) {
            for (t_atom &a : args)
                object_free(atom_getobj(&a));
            return nullptr;
        }
        t_atom a;
        atom_setobj(&a, c);
        args.push_back(a);
    }
    t_invocation *inv = invocation_new(&x->ob, sym(message), long(args.size()), args.data());
    if (!inv)
        for (t_atom &a : args)
            object_free(atom_getobj(&a));
    return inv;
}

// A null symbol becomes the empty symbol, so that the atom always holds a valid one.
t_atom atom_sym(t_symbol *s)
{
    t_atom a;
    atom_setsym(&a, s ? s : sym(""));
    return a;
}

t_atom atom_long(t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    return a;
}

// Only wraps the pointer. The clone that an invocation owns is made later, in pack.
t_atom atom_dict(t_dictionary *d)
{
    t_atom a;
    atom_setobj(&a, d);
    return a;
}

// Snapshot edits add through the do and undo adders; the bank and mapping
// edits add to the lists with the flag 1. None merges.
enum class Adder { snapshot, flagged };

// Accepts null, since making an invocation may have failed.
void drop(t_invocation *inv)
{
    if (inv)
        object_free(inv);
}

// Takes over both invocations: they go to the open command or, when there is none, are freed.
// Either may be null, and then the other is still recorded.
void record(t_jpatchercontroller *x, Adder how, t_invocation *does, t_invocation *undoes)
{
    t_undoable_command *c = x->command;
    if (!c) {
        drop(does);
        drop(undoes);
        return;
    }
    if (how == Adder::snapshot) {
        if (does)
            undoable_command_add_do_invocation(c, does, nullptr, nullptr);
        if (undoes)
            undoable_command_add_undo_invocation(c, undoes, nullptr, nullptr);
    } else {
        if (does)
            undoable_command_add_invocation(c, c->dolist, 1, does, nullptr, nullptr);
        if (undoes)
            undoable_command_add_invocation(c, c->undolist, 1, undoes, nullptr, nullptr);
    }
}

// One edit outside undo and redo: its transaction (with a category when
// given), the change, and the pair of invocations, made beforehand from the
// state before the change. A change that fails records nothing, so that
// undo never reverses what was not done; the empty step is then dropped.
template <class F>
t_atom_long as_edit(t_jpatchercontroller *x, const char *key, const char *category, Adder how,
                    t_invocation *does, t_invocation *undoes, F change)
{
    // does and undoes are arguments, so they were built before this line and before the change
    // runs. Building the undo half after the change would record the new state instead of the old
    // one.
    jpatchercontroller_begintransaction_localized(x, sym(key));
    // The bank edits pass no category; the snapshot and mapping edits pass one.
    if (category)
        undoable_command_set_category(x->command, sym(category));
    // Zero means success. For any other result the invocations have no owner, so the branch below
    // frees them.
    const t_atom_long r = change();
    if (r == 0) {
        record(x, how, does, undoes);
    } else {
        drop(does);
        drop(undoes);
    }
    // Reached on success and on failure alike, so that each transaction opened above is closed
    // once. The result of the change goes back to the caller.
    jpatchercontroller_endtransaction(x);
    return r;
}

// ---------------------------------------------------------------- snapshot lists

t_object *snapshotlist(t_object *box)
{
    // A null box gives a null list, which lets snapshot_of chain the two lookups without a test
    // between them.
    return box ? static_cast<t_object *>(object_method(box, sym("snapshotlist"))) : nullptr;
}

// Asks the list which id it gives to dictionary d. The edits use this to address a snapshot by its
// contents before it is in the list.
t_symbol *list_id(t_object *list, t_dictionary *d)
{
    auto *s = static_cast<t_symbol *>(object_method(list, sym("getcontainerid"), d));
    return s ? s : sym("");
}

// The dictionary is not freed by the callers here; they pass it to an invocation, which takes its
// own clone. Null means that no snapshot has this id.
t_dictionary *list_dict(t_object *list, t_symbol *id)
{
    return static_cast<t_dictionary *>(object_method(list, sym("getcontainerbyid"), id));
}

// object_method returns a pointer-sized word, so the position comes back as a pointer and is
// turned into a number here.
long list_position(t_object *list, t_symbol *id)
{
    return long(reinterpret_cast<intptr_t>(object_method(list, sym("getcontainerposition"), id)));
}

// The reverse conversion: a number handed to object_method has to be a full pointer-sized word.
void *as_word(long v)
{
    return reinterpret_cast<void *>(intptr_t(v));
}

// The box and its snapshot list from the message's first atom, and whether
// the rest holds `need` more atoms.
struct Snapshot {
    // Both stay null when the message is too short. Handlers test list alone, since a list implies
    // a box.
    t_object *box = nullptr;
    t_object *list = nullptr;
};

// need does not count the box atom: with need 2 the message must have at least 3 atoms, and the
// handler may read argv + 2 without a further check.
Snapshot snapshot_of(t_jpatchercontroller *x, long argc, t_atom *argv, long need)
{
    Snapshot s;
    if (!patcher_of(x) || argc < 1 + need || !argv)
        return s;
    s.box = box_of(x, argv);
    s.list = snapshotlist(s.box);
    return s;
}

// An atom of another type gives the empty symbol, not an error.
t_symbol *sym_at(const t_atom *a)
{
    return atom_gettype(a) == A_SYM ? atom_getsym(a) : sym("");
}

// ---------------------------------------------------------------- banks

t_object *hub_of(t_jpatchercontroller *x)
{
    // The hub is looked up on the top patcher, so edits made from a nested patcher reach the same
    // hub.
    t_object *patcher = patcher_of(x);
    t_object *top = patcher ? jpatcher_get_toppatcher(patcher) : nullptr;
    t_object *hub = nullptr;
    if (!top || object_obex_lookup(top, sym("_parameter_hub"), &hub) != 0)
        return nullptr;
    return hub;
}

// The bank's name and its 8 parameter names, as recorded for undo.
std::vector<t_atom> bank_contents(t_object *hub, long index)
{
    // The order of the atoms is that of the newbank and editbank messages after the box: index,
    // name, then the parameter names, 10 atoms in all. The service table must be present, which
    // bank_of has checked.
    const t_paramedit_services *t = params();
    std::vector<t_atom> out;
    out.push_back(atom_long(index));
    out.push_back(atom_sym(t->bank_name ? t->bank_name(hub, index) : nullptr));
    // The slots start as null, so those the service leaves unfilled are recorded as empty symbols.
    t_symbol *names[k_bankslots] = {};
    if (t->bank_paramnames)
        t->bank_paramnames(hub, index, k_bankslots, names);
    for (t_symbol *n : names)
        out.push_back(atom_sym(n));
    return out;
}

// names points into the atoms of the message and is not a copy, so a Bank must not outlive them.
struct Bank {
    t_object *hub = nullptr;
    t_object *box = nullptr;
    long index = 0;
    t_symbol *name = nullptr;
    long count = 0;
    t_atom *names = nullptr;
};

// -1 when the patcher has no hub, the atoms are too few or the box does
// not resolve: nothing is done.
bool bank_of(t_jpatchercontroller *x, long argc, t_atom *argv, bool withnames, Bank &b)
{
    // With names the message needs box, index and bank name; parameter names are optional. Five
    // atoms give a count of 2, with names starting at argv + 3. Deleting needs only box and index.
    if (!patcher_of(x) || !argv || argc < (withnames ? 3 : 2) || !params())
        return false;
    b.hub = hub_of(x);
    b.box = box_of(x, argv);
    if (!b.hub || !b.box)
        return false;
    b.index = long(atom_getlong(argv + 1));
    if (withnames) {
        b.name = sym_at(argv + 2);
        b.count = argc - 3;
        b.names = argc > 3 ? argv + 3 : nullptr;
    }
    return true;
}

// Leaves out the box atom, because boxinvocation puts the box's moniker in that place.
std::vector<t_atom> rest_of(long argc, t_atom *argv)
{
    return argc > 1 ? std::vector<t_atom>(argv + 1, argv + argc) : std::vector<t_atom>{};
}

// ---------------------------------------------------------------- mappings

bool mappings_ready(bool state)
{
    // Setting the whole state needs other services than editing one mapping. For the latter all
    // three must be there, even if the edit calls one, since undo calls the opposite one.
    const t_paramedit_services *t = params();
    if (!t)
        return false;
    if (state)
        return t->map_appendtodictionary &&
               !seam_standin(&t_patcher_params_services::map_fromdictionary_direct);
    return t->map_update && t->map_create && t->map_delete;
}

// Creating and deleting are mirror images: each records its own message to redo and the other's to
// undo, both with the same mapping.
t_atom_long mapping_doimp(t_jpatchercontroller *x, t_dictionary *mapping, long apply, bool create)
{
    t_object *patcher = patcher_of(x);
    if (!patcher || !mapping || !mappings_ready(false))
        return -1;
    const t_paramedit_services *t = params();
    auto change = [&]() -> t_atom_long {
        // With apply 0 nothing is changed here but success is returned, so as_edit still records
        // the pair. This serves a caller that has the change made elsewhere.
        if (!apply)
            return 0;
        return create ? t->map_create(patcher, mapping) : t->map_delete(patcher, mapping);
    };
    if (replaying(x))
        return change();
    const char *mine = create ? "mapping_create" : "mapping_delete";
    const char *inverse = create ? "mapping_delete" : "mapping_create";
    return as_edit(x, mine, "parameter_map", Adder::flagged, dictinvocation(x, mine, {mapping}),
                   dictinvocation(x, inverse, {mapping}), change);
}

} // namespace

extern "C" {

void paramedit_services_set(const t_paramedit_services *s)
{
    s_params.set(s);
}

// ---------------------------------------------------------------- snapshot invocations

t_invocation *jpatchercontroller_replacesnapshotinvocation(t_jpatchercontroller *x, t_object *box, t_symbol *id,
                                                           t_dictionary *d)
{
    // The order of atoms must match what the handler of that message reads: box, id, dictionary.
    // The dictionary is cloned, so the caller keeps its own.
    return d ? boxinvocation(x, box, "replacesnapshot", {atom_sym(id), atom_dict(d)}) : nullptr;
}

t_invocation *jpatchercontroller_addsnapshotinvocation(t_jpatchercontroller *x, t_object *box, t_dictionary *d,
                                                       long position)
{
    // Here the dictionary comes before the position, and the handler reads them at argv + 1 and
    // argv + 2.
    return d ? boxinvocation(x, box, "addsnapshot", {atom_dict(d), atom_long(position)}) : nullptr;
}

t_invocation *jpatchercontroller_deletesnapshotinvocation(t_jpatchercontroller *x, t_object *box, t_symbol *id,
                                                          long position)
{
    // The position plays no part in the deletion itself. It is carried so that the handler can
    // build the undo message that puts the snapshot back there.
    return boxinvocation(x, box, "deletesnapshot", {atom_sym(id), atom_long(position)});
}

t_invocation *jpatchercontroller_movesnapshotinvocation(t_jpatchercontroller *x, t_object *box, t_symbol *id,
                                                        long position)
{
    return boxinvocation(x, box, "movesnapshot", {atom_sym(id), atom_long(position)});
}

t_invocation *jpatchercontroller_namesnapshotinvocation(t_jpatchercontroller *x, t_object *box, t_symbol *id,
                                                        t_symbol *oldname, t_symbol *newname)
{
    // Carries both names, so that swapping them gives the inverse message.
    return boxinvocation(x, box, "namesnapshot", {atom_sym(id), atom_sym(oldname), atom_sym(newname)});
}

// ---------------------------------------------------------------- snapshot edits

t_atom_long jpatchercontroller_replacesnapshot_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    Snapshot s = snapshot_of(x, argc, argv, 2);
    t_dictionary *d = s.list ? as_dict(argv + 2) : nullptr;
    // Covers an unresolved box, a missing list and an atom that is no dictionary: the message is
    // ignored and 0 returned.
    if (!d)
        return 0;
    t_symbol *id = sym_at(argv + 1);
    auto change = [&]() -> t_atom_long {
        object_method(s.list, sym("replacecontainer"), id, d);
        return 0;
    };
    // Replay must leave here, before a transaction is opened; otherwise undoing would itself be
    // recorded as a new edit.
    if (replaying(x))
        return change();
    // Without the present contents there would be nothing to go back to, so an unknown id changes
    // nothing.
    t_dictionary *old = list_dict(s.list, id);
    if (!old)
        return 0;
    // The undo message addresses the snapshot by the id the list gives to d, not by the incoming
    // id, because after the change it is d that the list holds.
    return as_edit(x, "snapshot", "snapshotlist", Adder::snapshot,
                   jpatchercontroller_replacesnapshotinvocation(x, s.box, id, d),
                   jpatchercontroller_replacesnapshotinvocation(x, s.box, list_id(s.list, d), old), change);
}

t_atom_long jpatchercontroller_addsnapshot_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    Snapshot s = snapshot_of(x, argc, argv, 2);
    t_dictionary *d = s.list ? as_dict(argv + 1) : nullptr;
    if (!d)
        return 0;
    const long position = long(atom_getlong(argv + 2));
    const bool replay = replaying(x);
    auto change = [&]() -> t_atom_long {
        // The last word tells the list whether the insertion is a replay (1) or a new edit (0).
        object_method(s.list, sym("insertcontainer"), d, as_word(position), as_word(replay ? 1 : 0));
        return 0;
    };
    if (replay)
        return change();
    // The undo message needs the id before the insertion has happened, so it is taken from the
    // dictionary and not looked up by position.
    return as_edit(x, "snapshot", "snapshotlist", Adder::snapshot,
                   jpatchercontroller_addsnapshotinvocation(x, s.box, d, position),
                   jpatchercontroller_deletesnapshotinvocation(x, s.box, list_id(s.list, d), position), change);
}

t_atom_long jpatchercontroller_deletesnapshot_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    Snapshot s = snapshot_of(x, argc, argv, 2);
    if (!s.list)
        return 0;
    t_symbol *id = sym_at(argv + 1);
    const long position = long(atom_getlong(argv + 2));
    auto change = [&]() -> t_atom_long {
        object_method(s.list, sym("deletecontainerandfile"), id);
        return 0;
    };
    if (replaying(x))
        return change();
    // Fetched before the deletion; the undo message clones it, and that clone is what undo inserts
    // again.
    t_dictionary *old = list_dict(s.list, id);
    if (!old)
        return 0;
    return as_edit(x, "deletesnapshot", "snapshotlist", Adder::snapshot,
                   jpatchercontroller_deletesnapshotinvocation(x, s.box, id, position),
                   jpatchercontroller_addsnapshotinvocation(x, s.box, old, position), change);
}

t_atom_long jpatchercontroller_movesnapshot_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    Snapshot s = snapshot_of(x, argc, argv, 2);
    if (!s.list)
        return 0;
    t_symbol *id = sym_at(argv + 1);
    const long position = long(atom_getlong(argv + 2));
    auto change = [&]() -> t_atom_long {
        // The undo message gets the position read from the list beforehand. Moving a snapshot from
        // position 3 to 0 records 0 to redo and 3 to undo.
        object_method(s.list, sym("movecontainer"), id, as_word(position));
        return 0;
    };
    if (replaying(x))
        return change();
    // Moving is named like deleting: both change the list's order.
    return as_edit(x, "deletesnapshot", "snapshotlist", Adder::snapshot,
                   jpatchercontroller_movesnapshotinvocation(x, s.box, id, position),
                   jpatchercontroller_movesnapshotinvocation(x, s.box, id, list_position(s.list, id)), change);
}

t_atom_long jpatchercontroller_namesnapshot_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    Snapshot s = snapshot_of(x, argc, argv, 3);
    if (!s.list)
        return 0;
    t_symbol *id = sym_at(argv + 1), *oldname = sym_at(argv + 2), *newname = sym_at(argv + 3);
    // Only the new name is applied. The old one is taken from the message and not checked against
    // the list, so the caller must pass the present name for undo to bring it back.
    auto change = [&]() -> t_atom_long {
        object_method(s.list, sym("namecontainer"), id, newname);
        return 0;
    };
    if (replaying(x))
        return change();
    return as_edit(x, "deletesnapshot", "snapshotlist", Adder::snapshot,
                   jpatchercontroller_namesnapshotinvocation(x, s.box, id, oldname, newname),
                   jpatchercontroller_namesnapshotinvocation(x, s.box, id, newname, oldname), change);
}

t_atom_long jpatchercontroller_autosavesnapshot_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    t_object *box = argc >= 2 && argv ? box_of(x, argv) : nullptr;
    t_symbol *attr = sym("autosavesnapshot");
    // A box without the attribute has nothing to set.
    if (!box || !object_attr_get(box, attr))
        return 0;
    const t_atom_long flag = atom_getlong(argv + 1);
    // On replay the flag is set directly and nothing is saved.
    if (replaying(x)) {
        object_attr_setlong(box, attr, flag);
        return 0;
    }
    t_atom target;
    atom_setobj(&target, box);
    jpatchercontroller_begintransaction_localized(x, attr);
    undoable_command_set_category(x->command, sym("snapshotlist"));
    // This edit has no pair of messages: the attribute is saved on both sides of the change. The
    // first call must come before the set and the second after it, or both would save the same
    // value.
    jpatchercontroller_saveattr(x, 0, 1, &target, attr);
    object_attr_setlong(box, attr, flag);
    jpatchercontroller_saveattr(x, 1, 1, &target, attr);
    jpatchercontroller_endtransaction(x);
    return 0;
}

// The direct calls pack their arguments as atoms and run the message handler, so that a call and a
// message share one path. The box goes in as itself here, not as a moniker.
t_atom_long jpatchercontroller_replacesnapshot(t_jpatchercontroller *x, t_object *box, t_symbol *id,
                                               t_dictionary *d)
{
    t_atom av[3];
    atom_setobj(av, box);
    av[1] = atom_sym(id);
    atom_setobj(av + 2, d);
    return jpatchercontroller_replacesnapshot_imp(x, sym("replacesnapshot"), 3, av);
}

t_atom_long jpatchercontroller_addsnapshot(t_jpatchercontroller *x, t_object *box, t_dictionary *d, long position)
{
    t_atom av[3];
    atom_setobj(av, box);
    atom_setobj(av + 1, d);
    av[2] = atom_long(position);
    return jpatchercontroller_addsnapshot_imp(x, sym("addsnapshot"), 3, av);
}

t_atom_long jpatchercontroller_deletesnapshot(t_jpatchercontroller *x, t_object *box, t_symbol *id, long position)
{
    t_atom av[3];
    atom_setobj(av, box);
    av[1] = atom_sym(id);
    av[2] = atom_long(position);
    return jpatchercontroller_deletesnapshot_imp(x, sym("deletesnapshot"), 3, av);
}

t_atom_long jpatchercontroller_movesnapshot(t_jpatchercontroller *x, t_object *box, t_symbol *id, long position)
{
    t_atom av[3];
    atom_setobj(av, box);
    av[1] = atom_sym(id);
    av[2] = atom_long(position);
    return jpatchercontroller_movesnapshot_imp(x, sym("movesnapshot"), 3, av);
}

// Needs four atoms, because the handler asks for three after the box.
t_atom_long jpatchercontroller_namesnapshot(t_jpatchercontroller *x, t_object *box, t_symbol *id,
                                            t_symbol *oldname, t_symbol *newname)
{
    t_atom av[4];
    atom_setobj(av, box);
    av[1] = atom_sym(id);
    av[2] = atom_sym(oldname);
    av[3] = atom_sym(newname);
    return jpatchercontroller_namesnapshot_imp(x, sym("namesnapshot"), 4, av);
}

t_atom_long jpatchercontroller_autosavesnapshot(t_jpatchercontroller *x, t_object *box, long flag)
{
    t_atom av[2];
    atom_setobj(av, box);
    av[1] = atom_long(flag);
    return jpatchercontroller_autosavesnapshot_imp(x, sym("autosavesnapshot"), 2, av);
}

// ---------------------------------------------------------------- banks

t_atom_long jpatchercontroller_parameterbanks_newbank_imp(t_jpatchercontroller *x, t_symbol *, long argc,
                                                          t_atom *argv)
{
    Bank b;
    if (!bank_of(x, argc, argv, true, b) || !params()->bank_new)
        return -1;
    // The change reads b.names, which lies in argv; this holds because as_edit runs it before the
    // handler returns.
    auto change = [&]() -> t_atom_long { return params()->bank_new(b.hub, b.box, b.index, b.name, b.count, b.names); };
    if (replaying(x))
        return change();
    // Undone by deleting the bank where it lands: an appended bank lands
    // after the banks there are now.
    const long landed = b.index == -1 && params()->bank_count ? params()->bank_count(b.hub) : b.index;
    // With index -1 and three banks present, landed is 3, so the undo message deletes bank 3. The
    // count has to be taken before the bank is added.
    return as_edit(x, "parameterbanks_newbank", nullptr, Adder::flagged,
                   boxinvocation(x, b.box, "parameterbanks_newbank", rest_of(argc, argv)),
                   boxinvocation(x, b.box, "parameterbanks_deletebank", {atom_long(landed)}), change);
}

t_atom_long jpatchercontroller_parameterbanks_deletebank_imp(t_jpatchercontroller *x, t_symbol *, long argc,
                                                             t_atom *argv)
{
    Bank b;
    if (!bank_of(x, argc, argv, false, b) || !params()->bank_delete)
        return -1;
    // The bank's name and parameter names are read for the undo message while the bank still
    // exists, as the arguments of as_edit are made before it runs this change.
    auto change = [&]() -> t_atom_long { return params()->bank_delete(b.hub, b.box, b.index); };
    if (replaying(x))
        return change();
    // Named like the creation it reverses.
    return as_edit(x, "parameterbanks_newbank", nullptr, Adder::flagged,
                   boxinvocation(x, b.box, "parameterbanks_deletebank", {atom_long(b.index)}),
                   boxinvocation(x, b.box, "parameterbanks_newbank", bank_contents(b.hub, b.index)), change);
}

t_atom_long jpatchercontroller_parameterbanks_editbank_imp(t_jpatchercontroller *x, t_symbol *, long argc,
                                                           t_atom *argv)
{
    Bank b;
    if (!bank_of(x, argc, argv, true, b) || !params()->bank_edit)
        return -1;
    // Redo repeats the atoms as they were given, while undo writes back the former name and all 8
    // slots.
    auto change = [&]() -> t_atom_long {
        return params()->bank_edit(b.hub, b.box, b.index, b.name, b.count, b.names);
    };
    if (replaying(x))
        return change();
    return as_edit(x, "parameterbanks_editbank", nullptr, Adder::flagged,
                   boxinvocation(x, b.box, "parameterbanks_editbank", rest_of(argc, argv)),
                   boxinvocation(x, b.box, "parameterbanks_editbank", bank_contents(b.hub, b.index)), change);
}

// ---------------------------------------------------------------- mappings

t_atom_long jpatchercontroller_mapping_state(t_jpatchercontroller *x, t_dictionary *state)
{
    t_object *patcher = patcher_of(x);
    if (!patcher || !state || !mappings_ready(true))
        return -1;
    auto change = [&]() -> t_atom_long {
        patcherseam_map_fromdictionary_direct(patcher, state, 1);
        return 0;
    };
    if (replaying(x))
        return change();
    // Collects the mappings as they are before the change; this is what undo restores.
    t_dictionary *now = dictionary_new();
    if (!now)
        return -1;
    params()->map_appendtodictionary(patcher, now);
    t_atom_long r = as_edit(x, "mapping_state", "parameter_map", Adder::flagged,
                            dictinvocation(x, "mapping_state", {state}), dictinvocation(x, "mapping_state", {now}),
                            change);
    // Both invocations hold clones, so this dictionary still belongs to this function and is freed
    // whether or not the change succeeded.
    object_free(now);
    return r;
}

t_atom_long jpatchercontroller_mapping_update(t_jpatchercontroller *x, t_dictionary *oldmapping,
                                              t_dictionary *newmapping)
{
    t_object *patcher = patcher_of(x);
    if (!patcher || !oldmapping || !newmapping || !mappings_ready(false))
        return -1;
    auto change = [&]() -> t_atom_long { return params()->map_update(patcher, oldmapping, newmapping); };
    if (replaying(x))
        return change();
    // The same message undoes itself with its two dictionaries exchanged: the new mapping is then
    // the one looked for and the old one the one put in its place.
    return as_edit(x, "mapping_update", "parameter_map", Adder::flagged,
                   dictinvocation(x, "mapping_update", {oldmapping, newmapping}),
                   dictinvocation(x, "mapping_update", {newmapping, oldmapping}), change);
}

t_atom_long jpatchercontroller_mapping_create_doimp(t_jpatchercontroller *x, t_dictionary *mapping, long apply)
{
    return mapping_doimp(x, mapping, apply, true);
}

t_atom_long jpatchercontroller_mapping_delete_doimp(t_jpatchercontroller *x, t_dictionary *mapping, long apply)
{
    return mapping_doimp(x, mapping, apply, false);
}

t_atom_long jpatchercontroller_mapping_create(t_jpatchercontroller *x, t_dictionary *mapping, long apply)
{
    return jpatchercontroller_mapping_create_doimp(x, mapping, apply);
}

t_atom_long jpatchercontroller_mapping_delete(t_jpatchercontroller *x, t_dictionary *mapping, long apply)
{
    return jpatchercontroller_mapping_delete_doimp(x, mapping, apply);
}

// A first atom that is no dictionary arrives as null and is refused with -1 by the called
// function, just like an empty message.
t_atom_long jpatchercontroller_mapping_state_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    return argc >= 1 && argv ? jpatchercontroller_mapping_state(x, as_dict(argv)) : -1;
}

t_atom_long jpatchercontroller_mapping_update_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    return argc >= 2 && argv ? jpatchercontroller_mapping_update(x, as_dict(argv), as_dict(argv + 1)) : -1;
}

// Messages always apply the change. Recorded invocations arrive here too, so an edit first made
// with apply 0 is still carried out when it is redone.
t_atom_long jpatchercontroller_mapping_create_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    return argc >= 1 && argv ? jpatchercontroller_mapping_create_doimp(x, as_dict(argv), 1) : -1;
}

t_atom_long jpatchercontroller_mapping_delete_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    return argc >= 1 && argv ? jpatchercontroller_mapping_delete_doimp(x, as_dict(argv), 1) : -1;
}

// These names must equal those given to the invocations above, since undo and redo reach the
// handlers by message name. A name changed in one place only would break replay of that edit.
void jpatchercontroller_snapshots_init(t_kivclass *c)
{
    struct Entry {
        method fn;
        const char *name;
    };
    const Entry entries[] = {
        {jp_method(jpatchercontroller_replacesnapshot_imp), "replacesnapshot"},
        {jp_method(jpatchercontroller_addsnapshot_imp), "addsnapshot"},
        {jp_method(jpatchercontroller_deletesnapshot_imp), "deletesnapshot"},
        {jp_method(jpatchercontroller_movesnapshot_imp), "movesnapshot"},
        {jp_method(jpatchercontroller_namesnapshot_imp), "namesnapshot"},
        {jp_method(jpatchercontroller_autosavesnapshot_imp), "autosavesnapshot"},
        {jp_method(jpatchercontroller_parameterbanks_newbank_imp), "parameterbanks_newbank"},
        {jp_method(jpatchercontroller_parameterbanks_deletebank_imp), "parameterbanks_deletebank"},
        {jp_method(jpatchercontroller_parameterbanks_editbank_imp), "parameterbanks_editbank"},
        {jp_method(jpatchercontroller_mapping_state_imp), "mapping_state"},
        {jp_method(jpatchercontroller_mapping_update_imp), "mapping_update"},
        {jp_method(jpatchercontroller_mapping_delete_imp), "mapping_delete"},
        {jp_method(jpatchercontroller_mapping_create_imp), "mapping_create"},
    };
    // With A_GIMME each handler receives the message symbol, a count and the atoms, which is why
    // all of them share one signature and check the count and types themselves.
    for (const Entry &e : entries)
        class_replacemethod(c, e.fn, e.name, A_GIMME, 0);
}

} // extern "C"
