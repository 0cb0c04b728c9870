// Stored messages and the undoable commands made of them. A command keeps
// what performs an edit (the do list) and what reverses it (the undo list);
// repeated recordings of one thing inside a command merge into one entry, so
// that a drag of hundreds of steps undoes with one message per box.

#include "model/undo/undo_internal.h"

#include "kiv_undo.h"

#include "kiv.h"

#include <cstring>

namespace
{

// Both classes are made on first use by the matching "new" function, so no start-up order has to
// be kept; null means not yet registered.
t_kivclass *s_invocation_class = nullptr;
t_kivclass *s_command_class = nullptr;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

template <typename F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void *>(f));
}

// Releases an atom array together with the objects in it, so it may be used only on atoms whose
// objects belong to the caller. Where the objects have passed to someone else, the array alone
// goes through sysmem_freeptr.
void free_atoms(t_atom_long argc, t_atom *argv)
{
    if (!argv)
        return;
    for (t_atom_long i = 0; i < argc; i++)
        if (argv[i].type == A_OBJ && argv[i].value.w_obj)
            object_free(argv[i].value.w_obj);
    sysmem_freeptr(argv);
}

// Null is stored as an empty name, so a null result can only mean that memory ran out; the callers
// rely on that.
char *copy_name(const char *name)
{
    if (!name)
        name = "";
    const size_t n = std::strlen(name);
    char *c = static_cast<char *>(sysmem_newptr(static_cast<t_atom_long>(n + 1)));
    if (c)
        std::memcpy(c, name, n + 1);
    return c;
}

t_linklist *new_list()
{
    return linklist_new();
}

// A merge table has a fixed number of slots, few for a fresh command; once
// its list holds twice as many entries the table is remade four times
// larger, so that an edit of thousands of boxes merges each in constant
// time. The table only points into the list: its entries move over as they
// are.
void grow_merge_table(t_hashtab **slot, t_linklist *list)
{
    // With 10 slots, a list of 20 entries leaves the table alone and the 21st brings one of 40
    // slots.
    t_hashtab *old = *slot;
    if (!old || linklist_getsize(list) <= old->slotcount * 2)
        return;
    // If this fails the old table stays in use: lookups get slower, but merging still works.
    t_hashtab *bigger = hashtab_new(old->slotcount * 4);
    if (!bigger)
        return;
    hashtab_flags(bigger, hashtab_getflags(old));
    hashtab_funall(
        old,
        [](t_hashtab_entry *e, void *arg) -> t_atom_long {
            // Each entry keeps its own flags, so the new table does not come to own the
            // invocations either.
            hashtab_storeflags(static_cast<t_hashtab *>(arg), e->key, e->value, e->flags);
            return 0;
        },
        bigger);
    *slot = bigger;
    // Drops the old table without its entries, which the new table and the list still point to.
    hashtab_chuck(old);
}

// Picks the table by comparing the list with the command's do list, and makes it on first use. The
// result can be null when no table could be made; add_invocation then searches the list.
t_hashtab *merge_table(t_undoable_command *x, t_linklist *list)
{
    t_hashtab **slot = list == x->dolist ? &x->domergetable : &x->undomergetable;
    if (!*slot) {
        *slot = hashtab_new(0);
        // The table only points into the list, which owns the invocations.
        if (*slot)
            hashtab_flags(*slot, CONTAINER_FLAG_REF | CONTAINER_FLAG_SILENT);
    }
    return *slot;
}

// Linear search for the first entry that matches. Without a match function nothing is ever found,
// which is how a caller asks for an entry that never merges.
t_invocation *search(t_linklist *list, t_invocation *inv, t_invocation_matchfn match)
{
    if (!match)
        return nullptr;
    const t_atom_long n = linklist_getsize(list);
    for (t_atom_long i = 0; i < n; i++) {
        auto *e = static_cast<t_invocation *>(linklist_getindex(list, i));
        if (e && match(e, inv))
            return e;
    }
    return nullptr;
}

// The invocations of a list as an array of dictionaries.
t_kiv_err list_todictionary(t_linklist *list, t_dictionary *d, t_symbol *key)
{
    const t_atom_long n = linklist_getsize(list);
    t_atom *atoms =
        n ? static_cast<t_atom *>(sysmem_newptrclear(n * static_cast<t_atom_long>(sizeof(t_atom)))) : nullptr;
    if (n && !atoms)
        return -1;
    // Counts the dictionaries really made, so that a skipped entry leaves no gap in the array.
    long count = 0;
    for (t_atom_long i = 0; i < n; i++) {
        auto *inv = static_cast<t_invocation *>(linklist_getindex(list, i));
        t_dictionary *e = inv ? dictionary_new() : nullptr;
        if (!e)
            continue;
        dictionary_appendsym(e, sym("message"), inv->message ? inv->message : gensym(""));
        long ac = 0;
        t_atom *av = nullptr;
        // The arguments are cloned because the dictionary takes over the objects it is given,
        // while the invocation must keep its own.
        if (inv->argc > 0 && undo_clone_atoms(inv->argc, inv->argv, &ac, &av) == 0) {
            dictionary_appendatoms(e, sym("arguments"), ac, av);
            sysmem_freeptr(av); // the dictionary owns the cloned objects now
        } else if (inv->argc > 0) {
            object_error(nullptr, "undo: the arguments of \"%s\" cannot be copied; written without them",
                         inv->message ? inv->message->name : "");
        }
        atom_setobj(atoms + count++, e);
    }
    const t_kiv_err err = dictionary_appendatoms(d, key, count, atoms);
    sysmem_freeptr(atoms);
    return err;
}

// Entries that are not dictionaries or have no message are skipped. The invocations are appended
// in stored order, so an undo list comes back in the order it was written. The target is not part
// of the data and is supplied by the caller.
void list_fromdictionary(t_dictionary *d, t_symbol *key, t_linklist *list, t_object *target)
{
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_getatoms(d, key, &ac, &av) != 0)
        return;
    for (long i = 0; i < ac; i++) {
        if (av[i].type != A_OBJ || !av[i].value.w_obj ||
            object_classname(av[i].value.w_obj) != sym("dictionary"))
            continue;
        auto *e = reinterpret_cast<t_dictionary *>(av[i].value.w_obj);
        t_symbol *message = nullptr;
        if (dictionary_getsym(e, sym("message"), &message) != 0 || !message)
            continue;
        long n = 0;
        t_atom *args = nullptr;
        long cn = 0;
        t_atom *clones = nullptr;
        if (dictionary_getatoms(e, sym("arguments"), &n, &args) == 0 && n > 0 &&
            undo_clone_atoms(n, args, &cn, &clones) != 0)
            continue; // never share an object the dictionary owns
        t_invocation *inv = invocation_new(target, message, cn, clones);
        if (!inv)
            free_atoms(cn, clones);
        else {
            // The invocation has copied the atoms and now owns the objects in them, so only the
            // array is released.
            sysmem_freeptr(clones);
            linklist_append(list, inv);
        }
    }
}

} // namespace

// Gives a copy whose objects belong to the caller, or none at all: on failure the outputs are 0
// and null. No atoms is a success with an empty result; -4 means the cloning failed, -1 that an
// object could not be duplicated.
t_kiv_err undo_clone_atoms(long n, const t_atom *src, long *ac, t_atom **av)
{
    *ac = 0;
    *av = nullptr;
    if (n <= 0 || !src)
        return 0;
    if (cloneatoms(n, src, ac, av) != 0)
        return -4;
    // An object that cannot be cloned stays shared in the copy; owning it
    // twice would free it twice, so such a copy is refused whole.
    bool shared = false;
    for (long i = 0; i < *ac; i++)
        if ((*av)[i].type == A_OBJ && (*av)[i].value.w_obj && (*av)[i].value.w_obj == src[i].value.w_obj) {
            // The shared object still belongs to the source. Its slot is emptied so that
            // free_atoms below releases only the real clones.
            shared = true;
            (*av)[i].value.w_obj = nullptr;
        }
    if (shared) {
        free_atoms(*ac, *av);
        *ac = 0;
        *av = nullptr;
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------- invocations

void invocation_initclass(void)
{
    if (s_invocation_class)
        return;
    // With invocation_free as the class's free method, object_free on an invocation also releases
    // its arguments. The "invoke" method is what undoable_command_do and undoable_command_undo
    // send to their lists.
    t_kivclass *c = class_new("invocation", nullptr, meth(invocation_free), sizeof(t_invocation), nullptr, 0);
    class_addmethod(c, meth(invocation_invoke), "invoke", A_CANT, 0);
    class_addmethod(c, meth(invocation_clone), "object_clone", A_CANT, 0);
    class_register(sym("nobox"), c);
    s_invocation_class = c;
}

// Copies the atoms but not the objects in them: on success the invocation owns those objects and
// the caller still has its array to release. On failure the result is null and the objects remain
// the caller's.
t_invocation *invocation_new(t_object *target, t_symbol *message, t_atom_long argc, const t_atom *argv)
{
    if (!s_invocation_class)
        invocation_initclass();
    auto *x = static_cast<t_invocation *>(object_alloc(s_invocation_class));
    if (!x)
        return nullptr;
    x->target = target;
    x->message = message;
    // The count stays 0 until the copy exists, so freeing a half-made invocation touches no atoms.
    x->argc = 0;
    x->argv = nullptr;
    if (argc > 0 && argv) {
        x->argv = static_cast<t_atom *>(sysmem_newptr(argc * static_cast<t_atom_long>(sizeof(t_atom))));
        if (!x->argv) {
            // Never an invocation that would send a count without atoms.
            object_free(x);
            return nullptr;
        }
        std::memcpy(x->argv, argv, static_cast<size_t>(argc) * sizeof(t_atom));
        x->argc = argc;
    }
    return x;
}

void invocation_free(t_invocation *x)
{
    if (!x)
        return;
    free_atoms(x->argc, x->argv);
    x->argc = 0;
    x->argv = nullptr;
}

// Does nothing without a target or a message. The message's return value is dropped.
void invocation_invoke(t_invocation *x)
{
    if (!x || !x->target || !x->message)
        return;
    t_atom rv;
    atom_setlong(&rv, 0);
    object_method_typed(x->target, x->message, static_cast<long>(x->argc), x->argv, &rv);
}

// The copy has the same target and message but its own arguments. Null when an argument cannot be
// duplicated, so callers must expect a clone to fail.
t_invocation *invocation_clone(t_invocation *x)
{
    if (!x)
        return nullptr;
    long ac = 0;
    t_atom *av = nullptr;
    if (x->argc > 0 && undo_clone_atoms(static_cast<long>(x->argc), x->argv, &ac, &av) != 0)
        return nullptr;
    t_invocation *c = invocation_new(x->target, x->message, ac, av);
    // Whoever owns the cloned objects decides the release: without an invocation they go along
    // with the array, otherwise the array goes alone.
    if (!c)
        free_atoms(ac, av);
    else
        sysmem_freeptr(av);
    return c;
}

// ---------------------------------------------------------------- commands

void undoable_command_initclass(void)
{
    if (s_command_class)
        return;
    t_kivclass *c = class_new("undoable_command", nullptr, meth(undoable_command_free),
                              sizeof(t_undoable_command), nullptr, 0);
    class_register(sym("nobox"), c);
    s_command_class = c;
}

t_undoable_command *undoable_command_new(const char *name)
{
    if (!s_command_class)
        undoable_command_initclass();
    auto *x = static_cast<t_undoable_command *>(object_alloc(s_command_class));
    if (!x)
        return nullptr;
    x->name = copy_name(name);
    x->serialnumber = 0;
    x->dolist = new_list();
    x->undolist = new_list();
    x->domergetable = nullptr;
    x->undomergetable = nullptr;
    x->category = gensym("");
    // All fields are set before this test, so undoable_command_free finds either a valid pointer
    // or null in each when it cleans up a partly built command.
    if (!x->name || !x->dolist || !x->undolist) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void undoable_command_free(t_undoable_command *x)
{
    if (!x)
        return;
    // The tables go first because they point at invocations that the lists are about to free.
    undoable_command_clearmergetables(x);
    if (x->dolist)
        object_free(x->dolist);
    if (x->undolist)
        object_free(x->undolist);
    if (x->name)
        sysmem_freeptr(x->name);
    x->dolist = x->undolist = nullptr;
    x->name = nullptr;
}

// The copy is made before the old name is released, so passing the command's own name also works.
void undoable_command_setname(t_undoable_command *x, const char *name)
{
    if (!x)
        return;
    char *c = copy_name(name);
    if (!c)
        return; // keep the old name rather than none
    sysmem_freeptr(x->name);
    x->name = c;
}

void undoable_command_set_category(t_undoable_command *x, t_symbol *category)
{
    if (x)
        x->category = category ? category : gensym("");
}

// Frees the tables but not the invocations, which they hold by reference. Merging by key starts
// afresh afterwards: a keyed invocation misses in the new table and becomes a new entry even if
// the list holds a matching one.
void undoable_command_clearmergetables(t_undoable_command *x)
{
    if (!x)
        return;
    if (x->domergetable)
        object_free(x->domergetable);
    if (x->undomergetable)
        object_free(x->undomergetable);
    x->domergetable = x->undomergetable = nullptr;
}

// Runs the list from its front, which for the do list is the order of recording.
void undoable_command_do(t_undoable_command *x)
{
    if (x)
        linklist_methodall(x->dolist, sym("invoke"));
}

// Also runs from the front: undo entries are inserted there, so the latest edit is reversed first.
void undoable_command_undo(t_undoable_command *x)
{
    if (x)
        linklist_methodall(x->undolist, sym("invoke"));
}

// Takes ownership of the invocation in every case: it ends up in the list, or is freed after a
// merge or a refusal. A list that is not one of this command's two is refused.
void undoable_command_add_invocation(t_undoable_command *x, t_linklist *list, long flags, t_invocation *inv,
                                     t_invocation_matchfn match, t_invocation_hashfn hash)
{
    if (!inv)
        return;
    if (!x || !list || (list != x->dolist && list != x->undolist)) {
        object_free(inv);
        return;
    }
    const bool isdo = list == x->dolist;
    // Decides which recording survives a merge. For a box dragged from 10 over 20 to 30, the undo
    // list keeps the first entry (10) and the do list takes the last (30), so one message each way
    // is enough.
    const bool replaces = (flags & UNDOABLE_ADD_REPLACE) || ((flags & UNDOABLE_ADD_REPLACE_IN_DO) && isdo);
    t_hashtab *table = hash ? merge_table(x, list) : nullptr;
    t_invocation *found = nullptr;
    t_atom_ulong key = 0;
    if (hash) {
        key = hash(inv);
        // A key of 0 means that the invocation has no key; it is then looked for by linear search
        // and not entered in the table.
        if (match && table && key) {
            t_object *entry = nullptr;
            // A miss here counts as "no such entry" without a search of the list, so the hash
            // function must give matching invocations the same key.
            if (hashtab_lookup(table, reinterpret_cast<t_symbol *>(key), &entry) == 0 && entry) {
                auto *e = reinterpret_cast<t_invocation *>(entry);
                // Two different invocations can share a key, and the table remembers only the
                // later one. If A and B both have key 7 and A comes again, the lookup yields B,
                // which does not match, and the search finds A.
                found = match(e, inv) ? e : search(list, inv, match);
            }
        } else {
            found = search(list, inv, match);
        }
    } else {
        found = search(list, inv, match);
    }
    if (found) {
        if (replaces) {
            // The earlier entry takes the new contents in place, so it keeps
            // its position in the list.
            free_atoms(found->argc, found->argv);
            found->target = inv->target;
            found->message = inv->message;
            found->argc = inv->argc;
            found->argv = inv->argv;
            // The arguments now belong to the earlier entry; emptying these fields keeps the
            // object_free below from releasing them.
            inv->argc = 0;
            inv->argv = nullptr;
        }
        object_free(inv);
        return;
    }
    // Do entries go to the end and undo entries to the front, so that both lists can be run front
    // to back.
    if (isdo)
        linklist_append(list, inv);
    else
        linklist_insertindex(list, inv, 0);
    if (table && key) {
        hashtab_storeflags(table, reinterpret_cast<t_symbol *>(key), reinterpret_cast<t_object *>(inv),
                           CONTAINER_FLAG_REF | CONTAINER_FLAG_SILENT);
        grow_merge_table(isdo ? &x->domergetable : &x->undomergetable, list);
    }
}

// The latest recording wins: a redo needs only the final state.
void undoable_command_add_do_invocation(t_undoable_command *x, t_invocation *inv, t_invocation_matchfn match,
                                        t_invocation_hashfn hash)
{
    undoable_command_add_invocation(x, x ? x->dolist : nullptr, UNDOABLE_ADD_REPLACE, inv, match, hash);
}

// The first recording wins: an undo has to return to the state before the command began.
void undoable_command_add_undo_invocation(t_undoable_command *x, t_invocation *inv,
                                          t_invocation_matchfn match, t_invocation_hashfn hash)
{
    undoable_command_add_invocation(x, x ? x->undolist : nullptr, UNDOABLE_ADD_KEEP, inv, match, hash);
}

void undoable_command_append_command_undo_invocations(t_undoable_command *x, t_undoable_command *other)
{
    if (!x || !other)
        return;
    // Walks backwards because each clone goes in at the front. Adding c, b, a to a list holding z
    // inserts a, then b, then c, and gives c, b, a, z: the other command's order is kept and its
    // entries are undone first.
    for (t_atom_long i = linklist_getsize(other->undolist) - 1; i >= 0; i--) {
        t_invocation *c =
            invocation_clone(static_cast<t_invocation *>(linklist_getindex(other->undolist, i)));
        // No match function, so nothing merges. An invocation that could not be cloned is left
        // out.
        if (c)
            undoable_command_add_invocation(x, x->undolist, UNDOABLE_ADD_KEEP, c, nullptr, nullptr);
    }
}

// Returns -2 for a null argument and -1 when one of the lists fails; the undo list is still
// written after the do list has failed.
t_kiv_err undoable_command_appendtodictionary(t_undoable_command *x, t_dictionary *d)
{
    if (!x || !d)
        return -2;
    dictionary_appendstring(d, sym("name"), x->name ? x->name : "");
    dictionary_appendlong(d, sym("serialnumber"), x->serialnumber);
    t_kiv_err err = 0;
    if (list_todictionary(x->dolist, d, sym("do_invocations")) != 0)
        err = -1;
    if (list_todictionary(x->undolist, d, sym("undo_invocations")) != 0)
        err = -1;
    return err;
}

t_undoable_command *undoable_command_new_fromdictionary(t_dictionary *d, t_object *target)
{
    if (!d)
        return nullptr;
    const char *name = nullptr;
    if (dictionary_getstring(d, sym("name"), &name) != 0)
        name = nullptr;
    // The name may be stored as a symbol instead of a string, so both are tried; with neither, the
    // command gets an empty name.
    t_symbol *namesym = nullptr;
    if (!name && dictionary_getsym(d, sym("name"), &namesym) == 0 && namesym)
        name = namesym->name;
    t_undoable_command *x = undoable_command_new(name);
    if (!x)
        return nullptr;
    // Stays 0 when the dictionary has no serial number.
    t_atom_long serial = 0;
    dictionary_getlong(d, sym("serialnumber"), &serial);
    x->serialnumber = serial;
    list_fromdictionary(d, sym("do_invocations"), x->dolist, target);
    list_fromdictionary(d, sym("undo_invocations"), x->undolist, target);
    return x;
}
