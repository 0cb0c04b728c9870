/*
 * Creates, frees, identifies and clones objects, and carries the get and set value messages. An
 * object is a block of memory whose header points into its class's message list and holds a magic
 * number while it lives. Creation goes from a class lookup through the class's constructor, which
 * calls object_alloc. Freeing goes through freeobject, which sends simple data objects down a
 * short path and the rest through free_whole, where the order of steps matters. The bootstrap
 * state set by obex_init decides whether a new object gets more than its header and zeroed fields.
 */
#include "kiv_object.h"

#include "kernel/object/object_internal.h"
#include "kernel/object/registry_internal.h"
#include "kernel/object/seams.h"
#include "kiv_attributes.h"
#include "kiv_class.h"
#include "kiv_dictionary.h"
#include "kiv_dispatch.h"
#include "kiv_hashtab.h"
#include "kiv_memory.h"
#include "kiv_obex.h"
#include "kiv_outlets.h"
#include "kiv_post.h"
#include "kiv_registry.h"
#include "kiv_symbols.h"
#include "kiv_threads.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

void *g_kiv_newest = nullptr;

namespace
{

// Counts objects inside free_whole, not just whether there is one, because a free function may
// free further objects and other threads may be freeing as well. Each exit after the increment has
// to take it back.
std::atomic<int32_t> s_infree{0};

using word = void *;
using ctor8 = word (*)(word, word, word, word, word, word, word, word);

// The walk starts at the superclass, so a class is not its own ancestor, and a null class has
// none.
bool is_ancestor(t_kivclass *ancestor, t_kivclass *of)
{
    for (t_kivclass *k = of ? of->superclass : nullptr; k; k = k->superclass)
        if (k == ancestor)
            return true;
    return false;
}

// The scheduler that serves x: its own, its patcher's, else the global one.
void *scheduler_of(t_object *x, void *global)
{
    if (t_obex_side *side = object_obex_side(x)) {
        if (side->scheduler)
            return side->scheduler;
        if (side->patcher)
            if (void *s = objseam_scheduler_of_patcher(side->patcher))
                return s;
    }
    return global;
}

// Calls the free function of the class and then of each ancestor. A
// subclass without a free function of its own inherits its superclass's, so
// the same function must not run twice on one object.
void run_free_functions(t_kivclass *c, t_object *x)
{
    method done[32];
    int ndone = 0;
    // Goes from the subclass upwards, so a subclass cleans up while its superclass's fields are
    // still valid. If a class and its parent share F and a further ancestor has G, then F runs
    // once, followed by G.
    for (t_kivclass *k = c; k; k = k->superclass) {
        if (!k->free)
            continue;
        bool seen = false;
        for (int i = 0; i < ndone; ++i)
            seen |= done[i] == k->free;
        if (seen)
            continue;
        if (ndone < 32)
            done[ndone++] = k->free;
        kiv_fn<void (*)(t_object *)>(k->free)(x);
    }
}

// Frees every record of a singly linked list kept in the header, each free
// unlinking itself; a record that fails to unlink is stepped over so that
// the walk always ends.
template <class T, class NextFn> void free_chain(void *&head, NextFn next_of)
{
    while (head) {
        auto *rec = static_cast<T *>(head);
        // Read before the free, since rec's memory may be gone afterwards. If rec is still at the
        // head, for example because it is still referenced, the walk moves on to next.
        void *next = next_of(rec);
        object_free(rec);
        if (head == rec)
            head = next;
    }
}

[[gnu::noinline]] void free_whole(t_object *x);

// Whether x is freed by its free function alone (see
// k_class_flag_plaindata). A subclass copies its superclass's flags but may
// free differently, and an object with an inlet list may hold an extension
// table, so either takes the whole path.
[[gnu::always_inline]] inline bool is_plain_data(const t_kivclass *c, const t_object *x)
{
    return (c->flags & k_class_flag_plaindata) && !c->superclass && !c->tiny && c->obexoffset == 0 &&
           !x->inlets && !x->outlets;
}

// The whole path less what such an object cannot need: the reference count,
// the "willfree" notice, the registry, the clock and queue purges and the
// mark that keeps a free function from registering its object.
void free_plain_data(t_kivclass *c, t_object *x)
{
    if (c->free)
        kiv_fn<void (*)(t_object *)>(c->free)(x);
    object_plain_forget(x);
    sysmem_freeptr(x);
}

// Returns the pointer kept directly behind the header, in the slot that object_reference_new fills
// and that the class size reserves.
t_object *reference_decorator(t_object *x, t_symbol *)
{
    return reinterpret_cast<t_object **>(x + 1)[0];
}

// Stored with release after the class has been registered and read with acquire, so a thread that
// sees the pointer also sees the finished class.
std::atomic<t_kivclass *> s_reference_class{nullptr};

} // namespace

// Removes pointers to x held elsewhere, in the event context and in the symbol X, and clears the
// magic number so x no longer counts as live. It has to run before the memory is released.
void object_plain_forget(t_object *x)
{
    objseam_eventcontext_purge(x);
    static t_symbol *const s_X = objsyms().X;
    if (s_X->thing == x)
        s_X->thing = nullptr;
    x->magic = 0;
}

// ---------------------------------------------------------------- allocation and creation

void *object_alloc(t_kivclass *c)
{
    if (!c)
        return nullptr;
    bool subclassed = false;
    // A superclass constructor asks for its own class even when a subclass is being built. If the
    // slot holds a descendant of c, that class is allocated instead. The slot is emptied at once
    // so that a further object of class c made in the same constructor is an ordinary one. A slot
    // holding an unrelated class is left as it is.
    if (t_kivclass *s = objseam_inheritance_slot_get(); s && is_ancestor(c, s)) {
        objseam_inheritance_slot_set(nullptr);
        c = s;
        subclassed = true;
    }
    // The header is always there, whatever size the class claims.
    t_kivclass *rec = c->messlist ? reinterpret_cast<t_kivclass *>(c->messlist[0].sym) : c;
    const bool tiny = rec->tiny != 0;
    const size_t header = tiny ? sizeof(t_tinyobject) : sizeof(t_object);
    // With a 32-byte header and a class size of 24, the block is 32 bytes; with a class size of
    // 80, it is 80.
    const size_t size =
        rec->size > static_cast<t_atom_long>(header) ? static_cast<size_t>(rec->size) : header;
    auto *x = static_cast<t_object *>(sysmem_newptr(static_cast<long>(size)));
    if (!x)
        return nullptr;
    // Entry 0 of the list holds the class record in its sym field and is not a message, so objects
    // point at entry 1.
    x->messlist = c->messlist + 1;
    x->magic = KIV_OBJECT_MAGIC;
    if (!tiny) {
        x->inlets = nullptr;
        x->outlets = nullptr;
    }
    // Clears what follows the header. CLASS_FLAG_NOZERO leaves that memory unset, except in a
    // subclassed object, which is cleared regardless of the flag.
    if (subclassed || !(c->flags & CLASS_FLAG_NOZERO))
        std::memset(reinterpret_cast<char *>(x) + header, 0, size - header);

    // Before obex_init has begun, the object is returned with just its header and fields: no
    // extension table, box data or parameter set-up.
    if (obex_bootstrap_state() == 0) {
        cpost("trying to do this too early");
        return x;
    }
    // A tiny class may have an extension table if it declares an offset; without one, a tiny
    // object is finished here.
    if (c->obexoffset > 0)
        object_obex_create(x);
    else if (tiny)
        return x;

    // Box objects remember the patcher bound to P. They also remember the box bound to B, but only
    // while the fresh marker is set and the class isn't a UI class. The marker is cleared either
    // way, so a UI object uses it up too.
    if (c->flags & CLASS_FLAG_BOX) {
        const t_objsyms &ss = objsyms();
        if (ss.P->thing)
            object_obex_store(x, ss.P, ss.P->thing);
        if (ss.fresh_B->thing && !(c->flags & CLASS_FLAG_UI) && ss.B->thing)
            object_obex_store(x, ss.B, ss.B->thing);
        // Only the first box object made after the marker records the box.
        ss.fresh_B->thing = nullptr;
    }
    if (c->flags & CLASS_FLAG_PARAMETER)
        objseam_parameters_object_alloc(x);
    return x;
}

void *object_new_imp(t_symbol *name_space, t_symbol *classname, void *p1, void *p2, void *p3, void *p4,
                     void *p5, void *p6, void *p7, void *p8)
{
    t_kivclass *c = class_findbyname(name_space, classname);
    // An unknown class, or one without a constructor, gives null and no message.
    if (!c || !c->newmess || !c->newmess->fun)
        return nullptr;
    // The words are passed on without conversion or type checks, so they must come in the order
    // the constructor declares. object_new_typed is the route for atoms.
    return kiv_fn<ctor8>(c->newmess->fun)(p1, p2, p3, p4, p5, p6, p7, p8);
}

// The parentheses around the name keep a function-like macro called object_new from expanding
// here. Eight words are collected whatever number the caller passed.
void *(object_new)(t_symbol *name_space, t_symbol *classname, ...)
{
    va_list ap;
    va_start(ap, classname);
    void *p[8];
    va_take_words(ap, p);
    va_end(ap);
    return object_new_imp(name_space, classname, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
}

void *object_new_typed(t_symbol *name_space, t_symbol *classname, long argc, t_atom *argv)
{
    t_kivclass *c = class_findbyname(name_space, classname);
    if (!c || !c->newmess)
        return nullptr;
    t_messlist *entry = c->newmess;
    // An A_CANT constructor can't be called with atoms, so the class's typed wrapper for "new" is
    // used if there is one; otherwise the entry stays as it was.
    if (entry->type[0] == A_CANT)
        if (t_messlist *w = class_typedwrapper_get(c, objsyms().new_))
            entry = w;
    t_object *receiver = objseam_app_creation_receiver();

    // Classes without the flag get the caller's atoms directly. The others get exactly one atom,
    // the dictionary built below.
    if (!(c->flags & CLASS_FLAG_NEWDICTIONARY))
        return dispatch_typedmess_fun(receiver, entry, classname, argc, argv, true);

    const t_objsyms &ss = objsyms();
    long created = 0;
    struct _dictionary *d = object_dictionary_fromnewargs(ss.P->thing, c, argc, argv, 0, &created);
    if (!d)
        return nullptr;
    t_atom a;
    a.type = A_OBJ;
    a.value.w_obj = reinterpret_cast<t_object *>(d);
    // A UI constructor can also find its dictionary through the symbol D. The previous binding is
    // restored afterwards, so creating one UI object inside another's constructor doesn't lose the
    // outer dictionary.
    t_object *saved = ss.D->thing;
    const bool ui = (c->flags & CLASS_FLAG_UI) != 0;
    if (ui)
        ss.D->thing = reinterpret_cast<t_object *>(d);
    void *x = dispatch_typedmess_fun(receiver, entry, classname, 1, &a, true);
    if (ui)
        ss.D->thing = saved;
    // Only a dictionary made for this call is freed; one passed in by the caller remains the
    // caller's.
    if (created && !object_isnogood(d))
        object_free(d);
    return x;
}

// Looks at the first atom alone and returns the dictionary without taking ownership. A different
// type, a dead object or another class gives null, so callers can pass arbitrary arguments.
struct _dictionary *object_dictionaryarg(long argc, t_atom *argv)
{
    static t_symbol *const s_dictionary = gensym("dictionary");
    if (argc > 0 && argv && argv[0].type == A_OBJ && obj_islive(argv[0].value.w_obj) &&
        object_classname(argv[0].value.w_obj) == s_dictionary)
        return reinterpret_cast<struct _dictionary *>(argv[0].value.w_obj);
    return nullptr;
}

// Picks the dictionary from the first of these that applies: the caller's own, a clone of the
// patcher's overriding prototype for the class, or a clone of the class prototype. The arguments
// are then written into it. When *created is 1, the caller of this function has to free the
// result.
struct _dictionary *object_dictionary_fromnewargs(t_object *patcher, t_kivclass *c, long argc, t_atom *argv,
                                                  long flags, long *created)
{
    // Reset before any return, so a failed call never asks the caller to free something.
    if (created)
        *created = 0;
    if (!c)
        return nullptr;
    const t_objsyms &ss = objsyms();
    struct _dictionary *d = object_dictionaryarg(argc, argv);
    const bool given = d != nullptr;
    if (given) {
        objseam_patcher_copyunique_defaults(d, c);
    } else if (patcher) {
        auto *over = static_cast<t_object *>(object_method(patcher, ss.getoverriddenprototype, c));
        if (over) {
            d = reinterpret_cast<struct _dictionary *>(object_clone(over));
        } else {
            d = objseam_patcher_cloneprototype(c);
            // Only referenced: freeing the made dictionary must leave the
            // patcher, and every box in it, alone.
            if (d)
                dictionary_appendobject_flags(d, ss.P, patcher, DICTIONARY_ENTRY_FLAG_REF);
        }
    } else {
        d = objseam_patcher_cloneprototype(c);
    }
    if (!d)
        return nullptr;
    if (!given && created)
        *created = 1;

    long ac = argc;
    t_atom *av = argv;
    // The dictionary atom has been used, so a dictionary followed by two values leaves ac at 2.
    if (given) {
        --ac;
        ++av;
    }
    if (ac > 0 && av) {
        if (class_method(c, ss.stdargs) != kiv_fn<method>(method_false)) {
            // Limits stdargs to the atoms ahead of the attribute arguments. With four atoms and an
            // offset of 2 it sees the first two; if bit 0 of flags or the class flag is set it
            // sees all four. attr_args_dictionary gets the full list in both cases.
            long lead = ac;
            if (!((flags & 1) || (c->flags & CLASS_FLAG_NOATTRIBUTES_ARGS)))
                lead = attr_args_offset(static_cast<short>(ac), av);
            kiv_fn<void (*)(struct _dictionary *, t_symbol *, long, t_atom *)>(class_method(c, ss.stdargs))(
                d, c->name, lead, av);
        }
        attr_args_dictionary(d, static_cast<short>(ac), av);
    }
    return d;
}

// ---------------------------------------------------------------- freeing

t_kiv_err object_free(void *xv)
{
    auto *x = static_cast<t_object *>(xv);
    // KIV_ERR_NONE says that the request was passed on, not that the memory is gone: free_whole
    // keeps an object that is still referenced or can't be unregistered.
    if (!x || !x->messlist)
        return KIV_ERR_INVALID_PTR;
    freeobject(x);
    return KIV_ERR_NONE;
}

void freeobject(void *xv)
{
    auto *x = static_cast<t_object *>(xv);
    // obj_classof is used only after the live check. Dead pointers fall through to free_whole,
    // which posts the complaint.
    if (obj_islive(x)) [[likely]] {
        t_kivclass *c = obj_classof(x);
        if (is_plain_data(c, x)) {
            free_plain_data(c, x);
            return;
        }
    }
    free_whole(x);
}

namespace
{

// Every step of freeing, for any object.
[[gnu::noinline]] void free_whole(t_object *x)
{
    if (!obj_islive(x)) {
        post("freeobject: %lx: bad object", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(x)));
        return;
    }
    t_kivclass *c = obj_classof(x);
    void *global = objseam_scheduler_global();
    const bool tiny = c->tiny != 0;
    const t_objsyms &ss = objsyms();
    t_critical region = nullptr;
    bool entered = false;
    void *sched = nullptr;

    // Without an extension table an object holds no references, has no
    // listeners and no registration, so those steps have nothing to do.
    const bool plain = !tiny && !object_obex_get(x);
    if (plain) {
        sched = global;
        if (c->flags & CLASS_FLAG_BOX) {
            region = objseam_scheduler_timer_critical(sched);
            critical_enter(region);
            entered = true;
        }
        s_infree.fetch_add(1, std::memory_order_acq_rel);
    } else if (!tiny) {
        // Asked first, while nothing has been changed, so an object that is kept remains fully
        // usable.
        if (!object_release_canfree(x))
            return; // still referenced: the object stays in use
        if (object_obex_needsconsolepurge_get(x))
            object_consolepurge(x);
        // Listeners hear of the end while the object is still complete and registered.
        object_notify(x, ss.willfree, nullptr);
        // Looked up now because the answer comes from the extension table, which is released
        // further down.
        sched = scheduler_of(x, global);
        // For boxes the scheduler's timer region is held from here until the free functions, the
        // purges and the table release are done.
        if (c->flags & CLASS_FLAG_BOX) {
            region = objseam_scheduler_timer_critical(sched);
            critical_enter(region);
            entered = true;
        }
        s_infree.fetch_add(1, std::memory_order_acq_rel);
        if (object_unregister(x) != 0) {
            // Unregistering was refused, so the count and the region are given back and the object
            // stays.
            s_infree.fetch_sub(1, std::memory_order_acq_rel);
            if (entered)
                critical_exit(region);
            return;
        }
    }

    registry_freeing_mark(x, true);
    run_free_functions(c, x);

    if (!tiny) {
        // Most freed objects (a document's entries, lists and strings) never
        // had an extension table; the free functions may still have made one.
        const bool has_table = object_obex_get(x) != nullptr;
        const t_atom_ulong flags = has_table ? object_obex_flags_get(x) : 0;
        // Clocks may sit on the object's own scheduler or on the global one, so both are purged,
        // but just once if they are the same.
        if (flags & OBEX_FLAG_SCHEDPURGE) {
            objseam_scheduler_purge_clocks(sched, x);
            if (global != sched)
                objseam_scheduler_purge_clocks(global, x);
        }
        if (flags & OBEX_FLAG_QUEUEPURGE)
            objseam_queue_purge(x);
        if (has_table)
            object_obex_release(x);
        s_infree.fetch_sub(1, std::memory_order_acq_rel);
        if (entered)
            critical_exit(region);
        // Must follow critical_exit, because the region was obtained from this very scheduler.
        if (sched && objseam_scheduler_owned_by(sched, x))
            objseam_scheduler_free(sched);
        free_chain<t_outlet>(x->outlets, [](t_outlet *o) -> void * { return o->o_next; });
        free_chain<t_inlet>(x->inlets, [](t_inlet *i) -> void * { return i->i_next; });
        objseam_eventcontext_purge(x);
    } else if (object_obex_get(x)) {
        // A tiny class with an extension-table offset has a table too; it
        // must not outlive its object.
        object_obex_release(x);
    }

    // Applies to tiny objects as well, which skip the counting, notification and purge steps
    // above.
    if (ss.X->thing == x)
        ss.X->thing = nullptr;
    registry_freeing_mark(x, false);
    x->magic = 0;
    sysmem_freeptr(x);
}

} // namespace

long within_freeobject(void)
{
    // Above zero while an object on some thread is in the counted part of free_whole. Tiny objects
    // and those freed as plain data don't show up here.
    return s_infree.load(std::memory_order_acquire);
}

// ---------------------------------------------------------------- identity

long object_isnogood(void *x)
{
    // Returns 1 for null or a wrong magic number. The magic is read through t_tinyobject, the
    // smaller header, so the test suits both kinds of object. It reads the memory at x, which
    // therefore has to be readable.
    return (!x || static_cast<t_tinyobject *>(x)->magic != KIV_OBJECT_MAGIC) ? 1 : 0;
}

t_kivclass *object_class(void *x)
{
    // Tests the message list but not the magic number, so a caller that may hold a dead object has
    // to check that first.
    if (!x || !static_cast<t_object *>(x)->messlist)
        return nullptr;
    return obj_classof(x);
}

t_symbol *object_classname(void *x)
{
    t_kivclass *c = object_class(x);
    // Falls back to ps_ and so doesn't return null; callers such as object_getvalueof_default read
    // ->name without a test.
    return (c && c->name) ? c->name : ps_;
}

long object_classname_compare(void *x, t_symbol *name)
{
    if (!name)
        return 0;
    // A null object matches only ps_. Names are compared as symbol pointers, which works because
    // gensym returns the same symbol for equal text.
    if (!x)
        return name == ps_ ? 1 : 0;
    return object_classname(x) == name ? 1 : 0;
}

t_symbol *object_namespace(t_object *x)
{
    t_kivclass *c = object_class(x);
    return c ? class_namespace(c) : ps_;
}

void object_zero(void *) {}

// ---------------------------------------------------------------- cloning

t_object *object_clone(t_object *x)
{
    if (!x)
        return nullptr;
    // Leaves the copying to the class's own "object_clone" method; object_clone_generic is one
    // such method.
    return static_cast<t_object *>(object_method(x, objsyms().object_clone));
}

t_object *object_clone_generic(t_object *x)
{
    t_kivclass *c = object_class(x);
    if (!c)
        return nullptr;
    auto *y = static_cast<t_object *>(object_alloc(c));
    if (!y)
        return nullptr;
    // The copy keeps its own extension table and its own (empty) inlet and
    // outlet lists: it never shares those of x.
    t_kivclass *rec = obj_classof(y);
    const bool tiny = rec->tiny != 0;
    void *own_table = nullptr;
    if (rec->obexoffset > 0)
        std::memcpy(&own_table, reinterpret_cast<char *>(y) + rec->obexoffset, sizeof own_table);
    void *own_inlets = tiny ? nullptr : y->inlets;
    void *own_outlets = tiny ? nullptr : y->outlets;
    // A shallow copy: pointers in the object's fields end up shared with x. It also overwrites the
    // header and the table pointer, which is why those were saved above and are put back below.
    std::memcpy(y, x, static_cast<size_t>(rec->size));
    if (rec->obexoffset > 0)
        std::memcpy(reinterpret_cast<char *>(y) + rec->obexoffset, &own_table, sizeof own_table);
    if (!tiny) {
        y->inlets = own_inlets;
        y->outlets = own_outlets;
    }
    // The table itself isn't shared, so attributes held in x's table are applied to y separately,
    // and only if there are some and y can get a table.
    if (t_obex_side *side = object_obex_side(x);
        side && side->attributes && hashtab_getsize(side->attributes) > 0)
        if (object_obex_create(y))
            object_attrhash_apply(y, side->attributes);
    return y;
}

long class_clonable(t_kivclass *c)
{
    // method_false is the function obex_init puts in the shared "nonmethod" entry, so finding it
    // here means that the class can't be cloned.
    return (c && class_method(c, objsyms().object_clone) != kiv_fn<method>(method_false)) ? 1 : 0;
}

long object_clonable(t_object *x)
{
    return class_clonable(object_class(x));
}

// ---------------------------------------------------------------- value protocol

t_kiv_err object_getvalueof(void *x, long *argc, t_atom **argv)
{
    if (!argc || !argv)
        return KIV_ERR_INVALID_PTR;
    // Methods return a pointer-sized word, so the error code is taken out of it by way of
    // intptr_t.
    return static_cast<t_kiv_err>(
        reinterpret_cast<intptr_t>(object_method(x, objsyms().getvalueof, argc, argv)));
}

t_kiv_err object_setvalueof(void *x, long argc, t_atom *argv)
{
    if (argc == 0 || !argv)
        return KIV_ERR_INVALID_PTR;
    const auto r = static_cast<t_kiv_err>(
        reinterpret_cast<intptr_t>(object_method(x, objsyms().setvalueof, argc, argv)));
    // Sent after the method has run, so listeners that read the value back see its effect. It goes
    // out whatever r is.
    object_notify(static_cast<t_object *>(x), objsyms().setvalueof, nullptr);
    return r;
}

t_kiv_err object_getvalueof_ext(void *x, long *argc, t_atom **argv, void *ext)
{
    if (!argc || !argv)
        return KIV_ERR_INVALID_PTR;
    const t_objsyms &ss = objsyms();
    // The extended method is used if the class has one. A dead object or the shared "nonmethod"
    // entry leads to the plain call, which drops ext.
    if (t_messlist *m = obj_islive(x) ? object_mess(static_cast<t_object *>(x), ss.getvalueof_ext) : nullptr;
        m && m->fun && m != &g_mess_nonmethod)
        return static_cast<t_kiv_err>(
            reinterpret_cast<intptr_t>(object_method(x, ss.getvalueof_ext, argc, argv, ext)));
    return object_getvalueof(x, argc, argv);
}

t_kiv_err object_setvalueof_ext(void *x, long argc, t_atom *argv, void *ext)
{
    if (argc == 0 || !argv)
        return KIV_ERR_INVALID_PTR;
    const t_objsyms &ss = objsyms();
    if (t_messlist *m = obj_islive(x) ? object_mess(static_cast<t_object *>(x), ss.setvalueof_ext) : nullptr;
        m && m->fun && m != &g_mess_nonmethod) {
        const auto r = static_cast<t_kiv_err>(
            reinterpret_cast<intptr_t>(object_method(x, ss.setvalueof_ext, argc, argv, ext)));
        // Announces setvalueof and not the extended name, so listeners need to watch for one
        // message only. The fallback below sends its own notice, so each route sends one.
        object_notify(static_cast<t_object *>(x), ss.setvalueof, nullptr);
        return r;
    }
    return object_setvalueof(x, argc, argv);
}

t_kiv_err object_getvalueof_default(void *x, long *argc, t_atom **argv)
{
    if (!argc || !argv)
        return KIV_ERR_INVALID_PTR;
    // Memory is allocated only if the caller brought none, and then belongs to the caller. An
    // existing buffer is reused and needs room for one atom.
    if (*argc == 0 || !*argv) {
        *argv = static_cast<t_atom *>(sysmem_newptrclear(sizeof(t_atom)));
        if (!*argv) {
            *argc = 0;
            return KIV_ERR_OUT_OF_MEM;
        }
    }
    *argc = 1;
    char text[256];
    // A dictionary gives the symbol "object (dictionary)". Text beyond 255 characters is cut.
    std::snprintf(text, sizeof text, "object (%s)", object_classname(x)->name);
    (*argv)[0].type = A_SYM;
    (*argv)[0].value.w_sym = gensym(text);
    return KIV_ERR_NONE;
}

// ---------------------------------------------------------------- references

void object_reference_initclass(void)
{
    // A repeated call finds the class and leaves. The class goes into the nobox namespace, so the
    // namespaces have to exist first, as the order in obex_init provides.
    if (s_reference_class.load(std::memory_order_acquire))
        return;
    // The size is the header plus one pointer, the slot for the referenced object.
    t_kivclass *c = class_new("object_reference", kiv_fn<method>(object_reference_new), nullptr,
                              sizeof(t_object) + sizeof(t_object *), nullptr, A_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, kiv_fn<method>(reference_decorator), "decorator", A_CANT, 0);
    // The generic clone copies that slot, so a cloned reference points at the same object.
    class_addmethod(c, kiv_fn<method>(object_clone_generic), "object_clone", A_CANT, 0);
    class_register(objsyms().nobox, c);
    s_reference_class.store(c, std::memory_order_release);
}

t_object *object_reference_new(t_object *x)
{
    t_kivclass *c = s_reference_class.load(std::memory_order_acquire);
    if (!c)
        return nullptr;
    auto *r = static_cast<t_object *>(object_alloc(c));
    // The bare pointer is stored without retaining x, so a reference doesn't keep its target
    // alive.
    if (r)
        reinterpret_cast<t_object **>(r + 1)[0] = x;
    return r;
}
