// Class prototypes: the default of every attribute that declares one, kept
// in one read-only dictionary per class, and box dictionaries completed from
// it so that a document need only store what differs from the defaults.

#include "kernel/object/seams.h"
#include "kernel/seams/patcher_services.h"
#include "kiv.h"
#include "kiv_jnewobj.h"
#include "kiv_objdefaults.h"
#include "model/patcher/patcher_seams.h"

#include <cstring>
#include <string>
#include <unordered_set>

namespace
{

struct t_protosyms {
    t_symbol *def, *defaultname, *legacydefault, *getoverriddenprototype, *P, *newobject, *newobj;
};

const t_protosyms &syms()
{
    static const t_protosyms s = {
        gensym("default"), gensym("defaultname"), gensym("legacydefault"), gensym("getoverriddenprototype"),
        gensym("#P"),      gensym("newobject"),   gensym("newobj")};
    return s;
}

// Classes whose prototype has been built. Classes registered before the
// patcher model installed itself get theirs on first use instead.
std::unordered_set<t_kivclass *> &built()
{
    static std::unordered_set<t_kivclass *> s;
    return s;
}

long attr_visit(void *attr, void *c)
{
    class_attr_prototype_cb(static_cast<t_object *>(attr), static_cast<t_kivclass *>(c));
    return 0;
}

void ensure_built(t_kivclass *c)
{
    if (c && !built().count(c))
        class_buildprototype(c);
}

// Stores one value under key in d: object values as clones.
void store_value(t_dictionary *d, t_symbol *key, const t_atom *value, t_kivclass *c)
{
    if (value->type != A_OBJ) {
        dictionary_appendatom(d, key, value);
        return;
    }
    t_object *copy = value->value.w_obj ? object_clone(value->value.w_obj) : nullptr;
    if (!copy) {
        cpost("dictionary_copyunique_defaults_cb: non-clonable entity for key %s; class is %s\n", key->name,
              c && c->name ? c->name->name : "<NULL>");
        t_atom none;
        atom_setobj(&none, nullptr);
        dictionary_appendatom(d, key, &none);
        return;
    }
    t_atom a;
    atom_setobj(&a, copy);
    dictionary_appendatom(d, key, &a);
}

struct t_copystate {
    t_dictionary *dest;
    t_kivclass *c;
    bool legacy;
};

void copyunique_cb(t_dictionary_entry *entry, void *arg)
{
    auto *st = static_cast<t_copystate *>(arg);
    t_symbol *key = dictionary_entry_getkey(entry);
    if (!key || dictionary_hasentry(st->dest, key))
        return;
    t_atom value;
    dictionary_entry_getvalue(entry, &value);
    t_atomarray *wrapped = nullptr;
    long ac = 0;
    t_atom *av = nullptr;
    // Most attributes have no earlier default: looked up, not copied.
    t_object *attr = st->legacy ? class_attr_get(st->c, key) : nullptr;
    if (attr && object_attr_get(attr, syms().legacydefault) &&
        object_attr_getvalueof(attr, syms().legacydefault, &ac, &av) == 0 && ac > 0 && av) {
        if (ac == 1) {
            value = av[0];
        } else {
            wrapped = atomarray_new(ac, av);
            atom_setobj(&value, wrapped);
        }
    }
    store_value(st->dest, key, &value, st->c);
    if (wrapped)
        object_free(wrapped);
    if (av)
        sysmem_freeptr(av);
}

// ---------------------------------------------------------------- kernel seam

void seam_buildprototype(t_kivclass *c)
{
    class_buildprototype(c);
}

t_dictionary *seam_cloneprototype(t_kivclass *c)
{
    return class_cloneprototype(c);
}

void seam_copyunique(t_dictionary *d, t_kivclass *c)
{
    dictionary_copyunique_defaults(d, c);
}

t_object *seam_box_getobject(t_object *x)
{
    // Read from the box header, so that prototypes need nothing else of the
    // object box.
    if (!x || object_isnogood(x) || object_classname(x) != syms().newobj)
        return nullptr;
    return reinterpret_cast<t_jbox *>(x)->heldobject;
}

const t_objseam_patcher s_seam = {seam_buildprototype, seam_cloneprototype, seam_copyunique,
                                  seam_box_getobject};

} // namespace

extern "C" {

t_kiv_err class_buildprototype(t_kivclass *c)
{
    if (!c)
        return -2;
    built().insert(c);
    if (c->attributes)
        hashtab_objfunall(c->attributes, attr_visit, c);
    return 0;
}

void class_attr_prototype_cb(t_object *attr, t_kivclass *c)
{
    if (!attr || !c || object_isnogood(attr))
        return;
    t_symbol *name = reinterpret_cast<t_attr *>(attr)->name;
    if (!name)
        return;
    const t_protosyms &s = syms();
    t_symbol *chosen = nullptr;
    if (class_attr_attr_get(c, name, s.def))
        chosen = s.def;
    else if (class_attr_attr_get(c, name, s.defaultname))
        chosen = s.defaultname;
    if (!chosen)
        return;
    long ac = 0;
    t_atom *av = nullptr;
    if (class_attr_attr_getvalueof(c, name, chosen, &ac, &av) != 0 || ac <= 0 || !av) {
        if (av)
            sysmem_freeptr(av);
        return;
    }
    // Defaults are often declared as one symbol of text ("0. 0. 100. 0."):
    // the prototype holds the values that text reads as; a symbol attribute
    // keeps its text whole.
    if (ac == 1 && av[0].type == A_SYM && av[0].value.w_sym &&
        reinterpret_cast<t_attr *>(attr)->type != gensym("symbol")) {
        long pac = 0;
        t_atom *pav = nullptr;
        if (atom_setparse(&pac, &pav, av[0].value.w_sym->name) == 0 && pac > 0 && pav) {
            sysmem_freeptr(av);
            ac = pac;
            av = pav;
        } else if (pav) {
            sysmem_freeptr(pav);
        }
    }
    t_dictionary *proto = dictionary_prototypefromclass(c);
    if (proto) {
        if (ac == 1)
            dictionary_appendatom(proto, name, av);
        else
            dictionary_appendatoms_flags(proto, name, ac, av, DICTIONARY_ENTRY_FLAG_CLONE);
    }
    sysmem_freeptr(av);
    if (chosen == s.defaultname)
        defaults_register(c, attr);
}

t_dictionary *class_cloneprototype(t_kivclass *c)
{
    if (!c)
        return nullptr;
    ensure_built(c);
    t_dictionary *proto = dictionary_prototypefromclass(c);
    t_dictionary *copy = proto ? dictionary_clone(proto) : dictionary_new();
    if (copy)
        dictionary_readonly(copy, 1);
    return copy;
}

t_kiv_err dictionary_copyunique_defaults(t_dictionary *d, t_kivclass *c)
{
    if (!d || !c)
        return -2;
    ensure_built(c);
    const t_protosyms &s = syms();
    t_dictionary *proto = nullptr;
    if (t_object *patcher = s.P->thing;
        patcher && !object_isnogood(patcher) && zgetfn(patcher, s.getoverriddenprototype))
        proto = static_cast<t_dictionary *>(object_method(patcher, s.getoverriddenprototype, c));
    if (!proto)
        proto = dictionary_prototypefromclass(c);
    if (!proto || proto == d)
        return 0;
    t_copystate st{d, c, patcherseam_dictionary_modernui() == 0};
    dictionary_funall(proto, reinterpret_cast<method>(reinterpret_cast<void (*)()>(copyunique_cb)), &st);
    return 0;
}

t_dictionary *dictionary_fromboxtext(const char *text)
{
    if (!text)
        text = "";
    // The dictionary text's own limit; the escaped text is cut to fit.
    constexpr size_t k_limit = 4094;
    std::string out;
    if (std::strncmp(text, "newobj", 6) == 0) {
        out = "@kivclass ";
        out += text;
        if (out.size() > k_limit)
            out.resize(k_limit);
    } else {
        out = "@kivclass newobj @text \"";
        for (const char *p = text; *p; ++p) {
            const size_t need = (*p == '"' || *p == '\\') ? 2 : 1;
            if (out.size() + need > k_limit - 1)
                break;
            if (*p == '"' || *p == '\\')
                out += '\\';
            out += *p;
        }
        out += '"';
    }
    return dictionary_fromtext(out.c_str());
}

t_object *newobject_fromdictionary(t_object *patcher, t_dictionary *d)
{
    if (!patcher || !d || object_isnogood(patcher) || !zgetfn(patcher, syms().newobject))
        return nullptr;
    t_atom a, rv;
    atom_setobj(&a, d);
    atom_setobj(&rv, nullptr);
    if (object_method_typed(patcher, syms().newobject, 1, &a, &rv) != 0 || atom_gettype(&rv) != A_OBJ)
        return nullptr;
    return static_cast<t_object *>(atom_getobj(&rv));
}

namespace
{
// The kernel reaches the prototypes from the start, before the patcher
// model's own start-up: classes registered early get theirs too.
struct t_seam_installer {
    t_seam_installer() { prototypes_init(); }
} s_installer;
} // namespace

void prototypes_init(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    objseam_set_patcher(&s_seam);
}

} // extern "C"
