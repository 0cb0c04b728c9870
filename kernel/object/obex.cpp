/*
 * Gives objects an extension table, a hash table of values keyed by symbol that is made when
 * something first has to be kept for the object. A side record hangs on the table and holds flags,
 * attachments, the cached notify function and direct copies of a few values. object_obex_get and
 * object_obex_set hide where the table lives, and the other functions reach it through them.
 * Attributes, sticky settings and per-object methods are tables nested inside it.
 * object_obex_release ends it all: it detaches the object, takes out values that belong to others,
 * unhooks the table and frees it.
 */
#include "kiv_obex.h"

#include "kernel/object/object_internal.h"
#include "kiv_attributes.h"
#include "kiv_class.h"
#include "kiv_dispatch.h"
#include "kiv_hashtab.h"
#include "kiv_linklist.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_outlets.h"
#include "kiv_post.h"
#include "kiv_registry.h"
#include "kiv_symbols.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <mutex>

namespace
{

// k_owned is for objects that go away with the table, k_plain for numbers and symbols cast to
// object pointers, which must not be freed as objects.
constexpr t_atom_long k_owned = 0x0;
constexpr t_atom_long k_plain = 0x2;

t_kivclass *s_container_class = nullptr;
std::once_flag s_container_once;

// Where objects of c keep their table: 1 in the instance, 2 in the inlet
// list, 0 nowhere.
int table_home(t_kivclass *c)
{
    // The offset is tested first, so a tiny class with a positive offset still keeps its table in
    // the instance. An offset of 24 gives 1 and a negative one 0; with an offset of 0, tiny
    // decides between 0 and 2.
    if (c->obexoffset > 0)
        return 1;
    if (c->obexoffset < 0 || c->tiny)
        return 0;
    return 2;
}

t_hashtab **instance_slot(t_object *x, t_kivclass *c)
{
    return reinterpret_cast<t_hashtab **>(reinterpret_cast<char *>(x) + c->obexoffset);
}

t_obex_side *side_of(t_hashtab *t)
{
    return t ? static_cast<t_obex_side *>(t->extension) : nullptr;
}

t_atom_ulong side_flags(t_obex_side *s)
{
    return __atomic_load_n(&s->flags, __ATOMIC_ACQUIRE);
}

// Atomic because the bits share one word: with a plain read and write, two threads setting
// different flags could lose one of them. side_flags does the matching acquire load.
void side_flag(t_obex_side *s, t_atom_ulong bit, long on)
{
    if (on)
        __atomic_fetch_or(&s->flags, bit, __ATOMIC_ACQ_REL);
    else
        __atomic_fetch_and(&s->flags, ~bit, __ATOMIC_ACQ_REL);
}

// Sets or clears one flag of x, making its extension table if it has none.
t_kiv_err object_side_flag(void *x, t_atom_ulong bit, long on)
{
    t_obex_side *s = side_of(object_obex_create(x));
    if (!s)
        return KIV_ERR_GENERIC;
    side_flag(s, bit, on);
    return KIV_ERR_NONE;
}

// A per-object table of the extension table (made on first use).
t_hashtab *subtable(t_object *x, t_symbol *key, bool make)
{
    // Without make, a missing table is simply null. A new one is stored as owned and so is freed
    // with the extension table; if the store fails, nothing else holds it and it is freed here.
    t_object *v = nullptr;
    if (object_obex_lookup(x, key, &v) == 0 && v)
        return reinterpret_cast<t_hashtab *>(v);
    if (!make)
        return nullptr;
    t_hashtab *t = hashtab_new(OBEX_TABLE_SLOTS);
    if (!t)
        return nullptr;
    if (object_obex_storeflags(x, key, reinterpret_cast<t_object *>(t), k_owned) != 0) {
        object_free(t);
        return nullptr;
    }
    return t;
}

t_atom_long apply_cb(t_hashtab_entry *e, void *arg)
{
    // Each value is cloned, so the source table keeps its own. A clone that object_addattr refuses
    // has no owner and must be freed here.
    if (e->value && !object_isnogood(e->value))
        if (t_object *copy = object_clone(e->value); copy && object_addattr(arg, copy) != KIV_ERR_NONE)
            object_free(copy);
    return 0;
}

t_object *container_new(t_object *owner)
{
    std::call_once(s_container_once, obex_container_initclass);
    if (!s_container_class)
        return nullptr;
    auto *c = static_cast<t_inlet *>(object_alloc(s_container_class));
    if (!c)
        return nullptr;
    c->i_owner = owner;
    return reinterpret_cast<t_object *>(c);
}

} // namespace

void obex_container_initclass(void)
{
    if (s_container_class)
        return;
    t_kivclass *c = class_new("obex_container", kiv_fn<method>(container_new), kiv_fn<method>(inlet_free),
                              sizeof(t_inlet), nullptr, A_CANT, 0);
    if (!c)
        return;
    // Makes table_home answer 0 where an offset of 0 would otherwise send the container's own
    // table to its inlet list, and so to yet another container.
    c->tiny = 1;
    class_register(objsyms().nobox, c);
    s_container_class = c;
}

// ---------------------------------------------------------------- the table

t_hashtab *object_obex_get(void *xv)
{
    auto *x = static_cast<t_object *>(xv);
    if (!obj_islive(x))
        return nullptr;
    t_kivclass *c = obj_classof(x);
    switch (table_home(c)) {
    case 1:
        return *instance_slot(x, c);
    case 2:
        return x->inlets ? static_cast<t_hashtab *>(static_cast<t_inlet *>(x->inlets)->i_obex) : nullptr;
    default:
        return nullptr;
    }
}

t_kiv_err object_obex_set(void *xv, t_hashtab *table)
{
    // An old table is never freed here; that is up to the caller. An instance slot is simply
    // overwritten, while an inlet list refuses a second table until the first has been cleared
    // with null. Null on an object without inlets succeeds without making a container.
    auto *x = static_cast<t_object *>(xv);
    if (!obj_islive(x))
        return KIV_ERR_GENERIC;
    t_kivclass *c = obj_classof(x);
    switch (table_home(c)) {
    case 1:
        *instance_slot(x, c) = table;
        return KIV_ERR_NONE;
    case 2:
        break;
    default:
        return KIV_ERR_GENERIC;
    }
    if (!x->inlets) {
        if (!table)
            return KIV_ERR_NONE;
        t_object *holder = container_new(x);
        if (!holder)
            return KIV_ERR_GENERIC;
        x->inlets = holder;
    }
    auto *head = static_cast<t_inlet *>(x->inlets);
    if (table && head->i_obex) {
        error("object_obex_set_sneaky: already existing outlet object %s for %s",
              object_classname(head->i_obex)->name, object_classname(x)->name);
        return KIV_ERR_GENERIC;
    }
    head->i_obex = table;
    return KIV_ERR_NONE;
}

t_hashtab *object_obex_create(void *x)
{
    if (t_hashtab *t = object_obex_get(x))
        return t;
    if (!obj_islive(x) || !table_home(obj_classof(x)))
        return nullptr;
    t_hashtab *t = hashtab_new(OBEX_TABLE_SLOTS);
    if (!t)
        return nullptr;
    auto *side = static_cast<t_obex_side *>(sysmem_newptrclear(sizeof(t_obex_side)));
    if (!side) {
        object_free(t);
        return nullptr;
    }
    side->notifyfn = OBEX_NOTIFYFN_UNSET;
    side->refcount = 1;
    // Hooked up before object_obex_set publishes the table, so that nobody who finds the table
    // through the object sees it without its side record.
    t->extension = side;
    if (object_obex_set(x, t) != KIV_ERR_NONE) {
        t->extension = nullptr;
        sysmem_freeptr(side);
        object_free(t);
        return nullptr;
    }
    return t;
}

t_obex_side *object_obex_side(void *x)
{
    return side_of(object_obex_get(x));
}

t_kiv_err object_obex_lookup(void *x, t_symbol *key, t_object **value)
{
    // The names tested below are answered from the side record with KIV_ERR_NONE even when nothing
    // was stored for them. Callers must therefore test the value as well as the result, as
    // subtable does. On failure the value is null.
    if (!value)
        return KIV_ERR_INVALID_PTR;
    *value = nullptr;
    t_hashtab *t = object_obex_get(x);
    if (!t)
        return KIV_ERR_GENERIC;
    const t_objsyms &ss = objsyms();
    if (t_obex_side *s = side_of(t)) {
        if (key == ss.attributes) {
            *value = reinterpret_cast<t_object *>(s->attributes);
            return KIV_ERR_NONE;
        }
        if (key == ss.P) {
            *value = s->patcher;
            return KIV_ERR_NONE;
        }
        if (key == ss.B) {
            *value = s->box;
            return KIV_ERR_NONE;
        }
        if (key == ss.time) {
            *value = static_cast<t_object *>(s->time);
            return KIV_ERR_NONE;
        }
        if (key == ss.S) {
            *value = static_cast<t_object *>(s->scheduler);
            return KIV_ERR_NONE;
        }
    }
    return hashtab_lookup(t, key, value);
}

t_kiv_err object_obex_lookuplong(void *x, t_symbol *key, t_atom_long *value)
{
    if (!value)
        return KIV_ERR_INVALID_PTR;
    // Starts as null, so a missing key yields 0. Only the result tells a stored 0 from a missing
    // one.
    t_object *v = nullptr;
    const t_kiv_err r = object_obex_lookup(x, key, &v);
    *value = static_cast<t_atom_long>(reinterpret_cast<intptr_t>(v));
    return r;
}

t_kiv_err object_obex_lookupsym(void *x, t_symbol *key, t_symbol **value)
{
    if (!value)
        return KIV_ERR_INVALID_PTR;
    t_object *v = nullptr;
    const t_kiv_err r = object_obex_lookup(x, key, &v);
    *value = reinterpret_cast<t_symbol *>(v);
    return r;
}

t_kiv_err object_obex_store(void *x, t_symbol *key, t_object *value)
{
    return object_obex_storeflags(x, key, value, k_owned);
}

t_kiv_err object_obex_storeflags(void *x, t_symbol *key, t_object *value, t_atom_long flags)
{
    // On failure the value still belongs to the caller, which has to free it if nobody else will.
    // The three names handled first go to the side record alone: their flags are ignored and the
    // table never owns them.
    if (!key)
        return KIV_ERR_INVALID_PTR;
    t_hashtab *t = object_obex_create(x);
    if (!t)
        return KIV_ERR_GENERIC; // an object that cannot hold a table keeps nothing
    t_obex_side *s = side_of(t);
    const t_objsyms &ss = objsyms();
    if (s) {
        if (key == ss.P) {
            s->patcher = value;
            return KIV_ERR_NONE;
        }
        if (key == ss.B) {
            s->box = value;
            return KIV_ERR_NONE;
        }
        if (key == ss.S) {
            s->scheduler = value;
            return KIV_ERR_NONE;
        }
    }
    // A table that comes with attributes may hold any name.
    if (s && key == ss.attributes && value && hashtab_getsize(reinterpret_cast<t_hashtab *>(value)) > 0)
        side_flag(s, k_obex_attrnames_all, 1);
    const t_kiv_err r = hashtab_storeflags(t, key, value, flags);
    // The copies in the side record change only after the table has accepted the value, so they
    // cannot point to one it refused.
    if (r == KIV_ERR_NONE && s) {
        if (key == ss.attributes)
            s->attributes = reinterpret_cast<t_hashtab *>(value);
        else if (key == ss.time)
            s->time = value;
    }
    return r;
}

t_kiv_err object_obex_storelong(void *x, t_symbol *key, t_atom_long value)
{
    // The number itself travels as the pointer: 5 is stored as address 5, and
    // object_obex_lookuplong casts it back. Nothing may follow such a pointer.
    return object_obex_storeflags(x, key, reinterpret_cast<t_object *>(static_cast<intptr_t>(value)),
                                  k_plain);
}

t_kiv_err object_obex_storesym(void *x, t_symbol *key, t_symbol *value)
{
    return object_obex_storeflags(x, key, reinterpret_cast<t_object *>(value), k_plain);
}

t_kiv_err object_obex_chuck(void *x, t_symbol *key)
{
    t_hashtab *t = object_obex_get(x);
    if (!t)
        return KIV_ERR_GENERIC;
    const t_kiv_err r = hashtab_chuckkey(t, key);
    // The mirrors must not keep what the table no longer holds.
    if (r == KIV_ERR_NONE)
        if (t_obex_side *s = side_of(t)) {
            if (key == objsyms().attributes)
                s->attributes = nullptr;
            else if (key == objsyms().time)
                s->time = nullptr;
        }
    return r;
}

t_kiv_err object_obex_dumpout(void *x, t_symbol *sel, long argc, t_atom *argv)
{
    t_object *outlet = nullptr;
    const t_kiv_err r = object_obex_lookup(x, objsyms().dumpout, &outlet);
    if (r != KIV_ERR_NONE)
        return r;
    if (!outlet)
        return KIV_ERR_GENERIC;
    outlet_anything(outlet, sel, static_cast<short>(argc), argv);
    return KIV_ERR_NONE;
}

t_atom_ulong object_obex_flags_get(void *x)
{
    // Reading does not make a table; an object without one has no flags. The attribute name marks
    // are masked out, so callers never see them.
    t_obex_side *s = object_obex_side(x);
    return s ? side_flags(s) & ~k_obex_attrnames_all : 0;
}

t_kiv_err object_obex_needsschedpurge_set(void *x, long on)
{
    return object_side_flag(x, OBEX_FLAG_SCHEDPURGE, on);
}

t_kiv_err object_obex_needsqueuepurge_set(void *x, long on)
{
    return object_side_flag(x, OBEX_FLAG_QUEUEPURGE, on);
}

long object_obex_needsconsolepurge_get(void *x)
{
    return (object_obex_flags_get(x) & OBEX_FLAG_CONSOLEPURGE) ? 1 : 0;
}

method object_obex_notify_get(void *x)
{
    auto lookup = [x]() -> method {
        method m = object_getmethod(x, objsyms().notify);
        return m == kiv_fn<method>(method_false) ? nullptr : m;
    };
    t_obex_side *s = object_obex_side(x);
    if (!s)
        return lookup();
    // Unset differs from null, which means that there is no notify method. Null is cached too, so
    // such an object costs one look-up rather than one for each message.
    if (s->notifyfn == OBEX_NOTIFYFN_UNSET)
        s->notifyfn = lookup();
    return s->notifyfn;
}

void object_obex_free(void *) {}

void object_obex_quickref(void *, long *, void **)
{
    warn("object_obex_quickref obsolete");
}

// ---------------------------------------------------------------- attributes, sticky settings, methods

t_kiv_err object_addattr(void *x, t_object *attr)
{
    // The attribute is asked for its own name and stored under it. It passes to the object only on
    // KIV_ERR_NONE; after an error the caller still has to free it, as apply_cb does.
    if (!x || !attr)
        return KIV_ERR_INVALID_PTR;
    auto *name = static_cast<t_symbol *>(object_method(attr, objsyms().getname));
    if (!name)
        return KIV_ERR_INVALID_PTR;
    t_hashtab *attrs = subtable(static_cast<t_object *>(x), objsyms().attributes, true);
    if (!attrs)
        return KIV_ERR_GENERIC;
    // Marked before it goes in: a reader that finds the mark clear has not
    // missed it.
    if (t_obex_side *s = object_obex_side(x))
        side_flag(s, obex_attrname_bit(name), 1);
    const t_kiv_err r = hashtab_store(attrs, name, attr);
    if (r == KIV_ERR_NONE)
        object_notify(static_cast<t_object *>(x), objsyms().attr_added, attr);
    return r;
}

t_kiv_err object_attrhash_apply(t_object *x, t_hashtab *attrs)
{
    if (x && attrs)
        hashtab_funall(attrs, apply_cb, x);
    return KIV_ERR_NONE;
}

t_kiv_err object_sticky(t_object *x, t_symbol *kind, t_symbol *name, t_object *value)
{
    if (!x || !kind || !name || !value)
        return KIV_ERR_INVALID_PTR;
    t_hashtab *t = subtable(x, kind, true);
    if (!t)
        return KIV_ERR_GENERIC;
    return hashtab_store(t, name, value);
}

t_kiv_err object_sticky_clear(t_object *x, t_symbol *kind, t_symbol *name)
{
    // A null name, or the symbol for all, drops every setting of the kind by deleting its nested
    // table. Otherwise one name goes, and a missing table is not created for it.
    t_hashtab *table = object_obex_get(x);
    if (!table || !kind)
        return KIV_ERR_GENERIC;
    if (!name || name == objsyms().all)
        return hashtab_delete(table, kind);
    t_hashtab *t = subtable(x, kind, false);
    return t ? hashtab_delete(t, name) : t_kiv_err{KIV_ERR_GENERIC};
}

t_kiv_err object_addmethod(t_object *x, method m, const char *name, ...)
{
    if (!obj_islive(x))
        return KIV_ERR_INVALID_PTR;
    if (!name)
        return KIV_ERR_INVALID_PTR;
    // The mark is set on the class and so holds for all its objects, although the method itself
    // goes into the table of x alone.
    obj_classof(x)->flags |= CLASS_FLAG_OBJECTMETHODS;
    t_messlist entry{};
    entry.sym = gensym(name);
    entry.fun = m;
    va_list ap;
    va_start(ap, name);
    method_object_readtypes(&entry, ap);
    va_end(ap);
    t_method_object *mo = method_object_new_messlist(&entry);
    if (!mo)
        return KIV_ERR_NONE;
    if (t_hashtab *sticky = subtable(x, objsyms().sticky_method, false))
        object_attrhash_apply(&mo->ob, sticky);
    t_hashtab *methods = subtable(x, objsyms().methods, true);
    if (!methods || hashtab_store(methods, entry.sym, &mo->ob) != KIV_ERR_NONE)
        object_free(mo);
    return KIV_ERR_NONE;
}

t_kiv_err object_deletemethod(t_object *x, t_symbol *sel)
{
    if (!x || !sel)
        return KIV_ERR_INVALID_PTR;
    t_hashtab *methods = subtable(x, objsyms().methods, false);
    return methods ? hashtab_delete(methods, sel) : t_kiv_err{KIV_ERR_GENERIC};
}

t_kiv_err object_chuckmethod(t_object *x, t_symbol *sel)
{
    // Unlike object_deletemethod, this takes the method out without freeing it, so a caller that
    // wants to free it later must already hold a pointer to it.
    if (!x || !sel)
        return KIV_ERR_INVALID_PTR;
    t_hashtab *methods = subtable(x, objsyms().methods, false);
    return methods ? hashtab_chuckkey(methods, sel) : t_kiv_err{KIV_ERR_GENERIC};
}

// ---------------------------------------------------------------- freeing with the object

void object_obex_release(void *xv)
{
    // Has to run while x still counts as live, or object_obex_get finds no table. Detaching comes
    // first because it needs the side record, and because servers would otherwise keep the address
    // of a freed client and go on notifying it.
    auto *x = static_cast<t_object *>(xv);
    t_hashtab *t = object_obex_get(x);
    if (!t)
        return;
    if (object_isnogood(t)) {
        cpost("object_obex_free: %lx: bad obex object",
              static_cast<unsigned long>(reinterpret_cast<uintptr_t>(t)));
        return;
    }
    t_obex_side *s = side_of(t);
    if (s && s->attachcount > 0) {
        if (g_kiv_debug)
            post("warning: object %p was freed but was still attached to %d registered object(s)",
                 static_cast<void *>(x), static_cast<int>(s->attachcount));
        // Each detach shortens the list; stop should one fail to.
        while (s->attachcount > 1 && s->attachedto) {
            const t_atom_long before = s->attachcount;
            auto *server =
                static_cast<t_object *>(linklist_getindex(static_cast<t_linklist *>(s->attachedto), 0));
            // The result of the detach is no guide, since it can be 0 with nothing removed, so the
            // count is compared instead. With three servers, two rounds bring it to 1; attachedto
            // is then a server and no longer a list, which is why the last one is handled after
            // the loop.
            if (!server || (object_detach_byptr(x, server), s->attachcount >= before))
                break;
        }
        if (s->attachcount == 1 && s->attachedto)
            object_detach_byptr(x, static_cast<t_object *>(s->attachedto));
    }
    const t_objsyms &ss = objsyms();
    // Outlets are freed with the object, and patcher and box belong to others.
    hashtab_chuckkey(t, ss.dumpout);
    hashtab_chuckkey(t, ss.P);
    hashtab_chuckkey(t, ss.B);
    // Clear the pointer first: values freed with the table may still look at
    // their owner.
    object_obex_set(x, nullptr);
    t->extension = nullptr;
    if (s)
        sysmem_freeptr(s);
    // Frees the owned values too, among them the tables made by subtable and the mutex stored by
    // object_attr_lock.
    object_free(t);
}
