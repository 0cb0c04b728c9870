// Class inheritance: deriving a class, constructing a derived object through
// its ancestors' constructors, and calling an ancestor's (or the running
// class's own) version of a method.
#include "kiv_inherit.h"

#include "kernel/object/object_internal.h"
#include "kernel/object/seams.h"
#include "kiv_atoms.h"
#include "kiv_attributes.h"
#include "kiv_class.h"
#include "kiv_dispatch.h"
#include "kiv_hashtab.h"
#include "kiv_obex.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_symbols.h"
#include "kiv_threads.h"

#include <cstdarg>
#include <cstdint>
#include <mutex>

namespace
{

using word = void *;
using call8 = word (*)(word, word, word, word, word, word, word, word);
using mcall8 = word (*)(word, word, word, word, word, word, word, word, word);

std::once_flag s_seam_once;
// Every object made reads the slot, so it is a plain per-thread word.
constinit thread_local t_kivclass *t_slot = nullptr;

struct Syms {
    t_symbol *class_stack, *derived, *originalfreefun, *lng, *sym, *methods;
};
const Syms &syms()
{
    static const Syms s{gensym("class_stack"), gensym("derived"), gensym("originalfreefun"),
                        gensym("long"),        gensym("symbol"),  gensym("methods")};
    return s;
}

t_kivclass *slot_get()
{
    return class_inheritance_stack_get();
}

void slot_set(t_kivclass *c)
{
    class_inheritance_stack_set(c);
}

const t_objseam_inheritance s_seam = {slot_get, slot_set};

void install_seam()
{
    std::call_once(s_seam_once, [] {
        // The allocation path reads the slot through this seam; a slot can
        // only be set after this point, so installing it here is in time.
        objseam_set_inheritance(&s_seam);
    });
}

bool is_descendant(t_kivclass *c, t_kivclass *ancestor)
{
    for (t_kivclass *k = c ? c->superclass : nullptr; k; k = k->superclass)
        if (k == ancestor)
            return true;
    return false;
}

t_atom_long add_attr_clone(t_hashtab_entry *e, void *arg)
{
    if (e && e->value)
        if (t_object *copy = object_clone(e->value))
            if (class_addattr(static_cast<t_kivclass *>(arg), copy) != KIV_ERR_NONE)
                object_free(copy);
    return 0;
}

// The class whose method is running on x on this thread: its "class_stack"
// when set, else its own class. `was` receives the stored value (0 unset).
t_kivclass *current_class(t_object *x, t_atom_long *was)
{
    *was = 0;
    if (auto *attr = reinterpret_cast<t_attr *>(object_attr_get(x, syms().class_stack)); attr && attr->get) {
        t_atom a{};
        long count = 1;
        t_atom *av = &a;
        if (kiv_fn<t_attr_getter>(attr->get)(x, attr, &count, &av) == 0 && count > 0)
            *was = atom_getlong(&a);
    }
    if (*was)
        return reinterpret_cast<t_kivclass *>(static_cast<intptr_t>(*was));
    return object_class(x);
}

void class_stack_store(t_object *x, t_atom_long value)
{
    auto *attr = reinterpret_cast<t_attr *>(object_attr_get(x, syms().class_stack));
    if (!attr) {
        // Set through the attribute's own setter: a super call is no change
        // of the object's state, so nobody is told about it.
        t_object *made =
            attribute_threadspecific_new("class_stack", syms().lng, attrflag_nouserset, nullptr, nullptr);
        if (!made)
            return;
        if (object_addattr(x, made) != KIV_ERR_NONE) {
            object_free(made);
            return;
        }
        attr = reinterpret_cast<t_attr *>(object_attr_get(x, syms().class_stack));
        if (!attr)
            return;
    }
    if (!attr->set)
        return;
    t_atom a{};
    atom_setlong(&a, value);
    kiv_fn<t_attr_setter>(attr->set)(x, attr, 1, &a);
}

// The method object of sel: in the registered methods table, or in the
// extra table while the class is still being set up.
t_object *method_object_of(t_kivclass *c, t_symbol *sel)
{
    if (!c || !sel)
        return nullptr;
    if (c->methods)
        return class_getmethod_object(c, sel);
    t_object *v = nullptr;
    auto *table = static_cast<t_hashtab *>(class_extra_lookup(c, syms().methods));
    return (table && hashtab_lookup(table, sel, &v) == 0) ? v : nullptr;
}

method method_of(t_kivclass *c, t_symbol *sel)
{
    auto *mo = reinterpret_cast<t_method_object *>(method_object_of(c, sel));
    return mo ? method_object_getmethod(mo) : nullptr;
}

} // namespace

extern "C" {

t_kivclass *class_inheritance_stack_get(void)
{
    return t_slot;
}

void class_inheritance_stack_set(t_kivclass *cls)
{
    install_seam();
    t_slot = cls;
}

t_kiv_err class_subclass(t_kivclass *superclass, t_kivclass *subclass)
{
    if (!superclass || !subclass)
        return KIV_ERR_INVALID_PTR;
    install_seam();
    const Syms &ss = syms();
    subclass->superclass = superclass;
    subclass->tiny = superclass->tiny;
    subclass->noinlet = superclass->noinlet;
    subclass->flags = superclass->flags;
    subclass->obexoffset = superclass->obexoffset;
    if (subclass->newmess && !subclass->newmess->fun && superclass->newmess)
        subclass->newmess->fun = superclass->newmess->fun;
    if (!subclass->free)
        subclass->free = superclass->free;

    t_object *value = nullptr;
    t_atom_long flags = 0;
    if (superclass->extra && hashtab_lookupflags(superclass->extra, ss.originalfreefun, &value, &flags) == 0)
        class_extra_storeflags(subclass, ss.originalfreefun, value, flags | CONTAINER_FLAG_REF);

    // Entry 0 is the class record, entry 1 "classname"; methods follow up to
    // the terminator.
    for (t_atom_long i = 2; superclass->messlist && i < superclass->count && superclass->messlist[i].sym;
         i++) {
        const t_messlist &m = superclass->messlist[i];
        const char *t = m.type;
        class_addmethod(subclass, m.fun, m.sym->name, int(t[0]), int(t[1]), int(t[2]), int(t[3]), int(t[4]),
                        int(t[5]), int(t[6]), 0);
        t_object *mo = method_object_of(subclass, m.sym);
        if (!mo)
            continue;
        if (t_object *supermo = method_object_of(superclass, m.sym))
            if (t_obex_side *side = object_obex_side(supermo); side && side->attributes)
                object_attrhash_apply(mo, side->attributes);
        if (!object_attr_get(mo, ss.derived))
            object_addattr(mo, attribute_new("derived", ss.sym, 0, nullptr, nullptr));
        object_attr_setsym(mo, ss.derived, superclass->name);
    }

    if (superclass->attributes)
        hashtab_funall(superclass->attributes, add_attr_clone, subclass);
    return KIV_ERR_NONE;
}

void *class_super_construct_imp(t_kivclass *cls, void *a1, void *a2, void *a3, void *a4, void *a5, void *a6,
                                void *a7, void *a8)
{
    if (!cls || !cls->superclass)
        return nullptr;
    t_kivclass *remembered = class_inheritance_stack_get();
    // An outer construction of a class further down the line keeps its class
    // in the slot, however many levels lie between.
    if (!remembered || !is_descendant(remembered, cls))
        class_inheritance_stack_set(cls);
    t_kivclass *super = cls->superclass;
    t_symbol *ns = class_namespace(super);
    t_kivclass *found = class_findbyname(ns && ns->name[0] ? ns : nullptr, super->name);
    void *result = nullptr;
    if (found && found->newmess && found->newmess->fun)
        result = kiv_fn<call8>(found->newmess->fun)(a1, a2, a3, a4, a5, a6, a7, a8);
    class_inheritance_stack_set(remembered);
    return result;
}

void *(class_super_construct)(t_kivclass *cls, ...)
{
    va_list ap;
    va_start(ap, cls);
    void *p[8];
    va_take_words(ap, p);
    va_end(ap);
    return class_super_construct_imp(cls, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
}

void object_class_stack_set(t_object *x, t_kivclass *cls)
{
    if (!x)
        return;
    class_stack_store(x, static_cast<t_atom_long>(reinterpret_cast<intptr_t>(cls)));
}

void *object_super_method_imp(t_object *x, t_symbol *sel, void *a1, void *a2, void *a3, void *a4, void *a5,
                              void *a6, void *a7, void *a8)
{
    const char *name = sel ? sel->name : "(null)";
    t_atom_long was = 0;
    t_kivclass *current = (x && !object_isnogood(x)) ? current_class(x, &was) : nullptr;
    method fn = current ? method_of(current->superclass, sel) : nullptr;
    if (!fn) {
        object_error(x, "object_super_method: no super class or method for %s", name);
        return nullptr;
    }
    class_stack_store(x, static_cast<t_atom_long>(reinterpret_cast<intptr_t>(current->superclass)));
    void *result = kiv_fn<mcall8>(fn)(x, a1, a2, a3, a4, a5, a6, a7, a8);
    class_stack_store(x, was);
    return result;
}

void *(object_super_method)(t_object *x, t_symbol *sel, ...)
{
    va_list ap;
    va_start(ap, sel);
    void *p[8];
    va_take_words(ap, p);
    va_end(ap);
    return object_super_method_imp(x, sel, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
}

void *object_this_method_imp(t_object *x, t_symbol *sel, void *a1, void *a2, void *a3, void *a4, void *a5,
                             void *a6, void *a7, void *a8)
{
    const char *name = sel ? sel->name : "(null)";
    t_atom_long was = 0;
    t_kivclass *current = (x && !object_isnogood(x)) ? current_class(x, &was) : nullptr;
    method fn = method_of(current, sel);
    if (!fn) {
        object_error(x, "object_this_method: no method for %s", name);
        return nullptr;
    }
    return kiv_fn<mcall8>(fn)(x, a1, a2, a3, a4, a5, a6, a7, a8);
}

void *(object_this_method)(t_object *x, t_symbol *sel, ...)
{
    va_list ap;
    va_start(ap, sel);
    void *p[8];
    va_take_words(ap, p);
    va_end(ap);
    return object_this_method_imp(x, sel, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
}

} // extern "C"
