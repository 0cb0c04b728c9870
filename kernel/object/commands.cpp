// Commands, disabled, invisible and frozen attributes, enabled enumeration
// entries, argument replacement and the do-nothing members of obsolete
// attributes: what user-interface code asks of objects, on the main thread.
#include "kernel/data/binbuf_internal.h"
#include "kernel/object/seams.h"

#include "kiv_atoms.h"
#include "kiv_attrdecl.h"
#include "kiv_attributes.h"
#include "kiv_class.h"
#include "kiv_dictionary.h"
#include "kiv_hashtab.h"
#include "kiv_memory.h"
#include "kiv_obex.h"
#include "kiv_object.h"
#include "kiv_registry.h"
#include "kiv_symbols.h"

namespace
{

struct Syms {
    t_symbol *commandtab = gensym("commandtab");
    t_symbol *enablertab = gensym("enablertab");
    t_symbol *disabledattrs = gensym("disabledattrs");
    t_symbol *enumenabled = gensym("enumenabled");
    t_symbol *invisible = gensym("invisible");
    t_symbol *disabled = gensym("disabled");
    t_symbol *frozen = gensym("frozen");
    t_symbol *freezevalue = gensym("freezevalue");
    t_symbol *attr_setdisabled = gensym("attr_setdisabled");
    t_symbol *attr_setinvisible = gensym("attr_setinvisible");
    t_symbol *attr_freeze = gensym("attr_freeze");
    t_symbol *patcher = gensym("#P");
    t_symbol *arguments = gensym("arguments");
    t_symbol *type_char = gensym("char");
    t_symbol *type_atom = gensym("atom");
};

const Syms &syms()
{
    static const Syms s;
    return s;
}

// A class's command or enabler table, made read-only on first use.
t_hashtab *class_table(t_kivclass *c, t_symbol *key, bool make)
{
    auto *tab = static_cast<t_hashtab *>(class_extra_lookup(c, key));
    if (tab || !make)
        return tab;
    tab = hashtab_new(0);
    if (!tab)
        return nullptr;
    hashtab_readonly(tab, 1);
    if (class_extra_store(c, key, reinterpret_cast<t_object *>(tab)) != KIV_ERR_NONE) {
        object_free(tab);
        return nullptr;
    }
    return tab;
}

t_kiv_err table_function(t_object *obj, t_symbol *key, t_symbol *name, method *fn)
{
    if (fn)
        *fn = nullptr;
    t_kivclass *c = obj ? object_class(obj) : nullptr;
    t_hashtab *tab = c ? class_table(c, key, false) : nullptr;
    t_object *value = nullptr;
    if (!tab || !name || hashtab_lookup(tab, name, &value) != 0 || !value)
        return KIV_ERR_GENERIC;
    if (fn)
        *fn = reinterpret_cast<method>(reinterpret_cast<void (*)()>(value));
    return KIV_ERR_NONE;
}

t_object *as_object(method fn)
{
    return reinterpret_cast<t_object *>(reinterpret_cast<void *>(reinterpret_cast<void (*)()>(fn)));
}

template <class T> T *obex_value(t_object *obj, t_symbol *key)
{
    t_object *value = nullptr;
    if (!obj || object_obex_lookup(obj, key, &value) != 0)
        return nullptr;
    return reinterpret_cast<T *>(value);
}

} // namespace

// ---------------------------------------------------------------- commands

t_kiv_err class_addcommand(t_kivclass *c, method cmdfn, method enablerfn, method handlerfn, t_symbol *name)
{
    if (!c || !cmdfn || !name || !name->name)
        return KIV_ERR_INVALID_PTR;
    t_hashtab *commands = class_table(c, syms().commandtab, true);
    t_hashtab *enablers = class_table(c, syms().enablertab, true);
    if (!commands || !enablers)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(c, handlerfn ? handlerfn : cmdfn, name->name, A_GIMMEBACK, 0);
    // Functions are plain data to the tables: never freed, never sent messages.
    hashtab_storeflags(commands, name, as_object(cmdfn), 2);
    if (enablerfn)
        hashtab_storeflags(enablers, name, as_object(enablerfn), 2);
    return KIV_ERR_NONE;
}

t_kiv_err object_getcommand(t_object *obj, t_symbol *name, method *fn)
{
    return table_function(obj, syms().commandtab, name, fn);
}

t_kiv_err object_getenabler(t_object *obj, t_symbol *name, method *fn)
{
    return table_function(obj, syms().enablertab, name, fn);
}

long object_commandenabled(t_object *obj, t_symbol *name)
{
    method fn = nullptr;
    if (object_getenabler(obj, name, &fn) != KIV_ERR_NONE || !fn)
        return 0;
    return msgtext_fn<t_enablermethod>(fn)(obj, name);
}

long object_handlecommand(t_object *obj, t_symbol *name, long count, t_atom *atoms, t_atom *result)
{
    method fn = nullptr;
    if (object_getcommand(obj, name, &fn) != KIV_ERR_NONE || !fn)
        return 0;
    return msgtext_fn<t_commandmethod>(fn)(obj, name, count, atoms, result);
}

// ---------------------------------------------------------------- disabled and invisible

long object_attr_getdisabled(t_object *obj, t_symbol *name)
{
    if (!obj || !name)
        return 0;
    auto *tab = obex_value<t_hashtab>(obj, syms().disabledattrs);
    if (!tab && class_is_ui(object_class(obj)))
        if (t_object *inner = objseam_patcher_box_getobject(obj))
            tab = obex_value<t_hashtab>(inner, syms().disabledattrs);
    if (tab) {
        t_atom_long v = 0;
        return hashtab_lookuplong(tab, name, &v) == 0 && v ? 1 : 0;
    }
    t_object *attr = object_attr_get(obj, name);
    return attr && object_attr_getlong(attr, syms().disabled) ? 1 : 0;
}

t_kiv_err object_attr_setdisabled(t_object *obj, t_symbol *name, long flag)
{
    t_object *attr = obj && name ? object_attr_get(obj, name) : nullptr;
    if (!attr)
        return KIV_ERR_GENERIC;
    auto *tab = obex_value<t_hashtab>(obj, syms().disabledattrs);
    if (!tab) {
        tab = hashtab_new(3);
        if (!tab)
            return KIV_ERR_OUT_OF_MEM;
        hashtab_flags(tab, 2);
        if (object_obex_store(obj, syms().disabledattrs, reinterpret_cast<t_object *>(tab)) != KIV_ERR_NONE) {
            object_free(tab);
            return KIV_ERR_GENERIC;
        }
    }
    hashtab_storelong(tab, name, flag ? 1 : 0);
    object_notify(obj, syms().attr_setdisabled, attr);
    return KIV_ERR_NONE;
}

t_kiv_err object_attr_setinvisible(t_object *obj, t_symbol *name, long value)
{
    t_object *attr = obj && name ? object_attr_get(obj, name) : nullptr;
    if (!attr)
        return KIV_ERR_GENERIC;
    if (object_attr_get(attr, syms().invisible)) {
        // Changed in place: on a shared class attribute every instance sees it.
        object_attr_setlong(attr, syms().invisible, value);
    } else {
        t_atom a;
        atom_setlong(&a, value);
        if (object_attr_addattr_atoms(obj, name->name, "invisible", syms().type_char, 0, 1, &a) !=
            KIV_ERR_NONE)
            return KIV_ERR_GENERIC;
        attr = object_attr_get(obj, name);
    }
    object_notify(obj, syms().attr_setinvisible, attr);
    return KIV_ERR_NONE;
}

// ---------------------------------------------------------------- frozen

t_kiv_err object_attr_freeze(t_object *obj, t_symbol *name, long freeze)
{
    t_object *attr = obj && name ? object_attr_get(obj, name) : nullptr;
    if (!attr)
        return KIV_ERR_GENERIC;
    long count = 0;
    t_atom *value = nullptr;
    if (object_attr_getvalueof(obj, name, &count, &value) != 0 || count < 0 || !value)
        count = 0;
    t_kiv_err result = KIV_ERR_NONE;
    t_atom flag;
    atom_setlong(&flag, freeze);
    if (object_attr_get(attr, syms().frozen)) {
        object_attr_setvalueof(attr, syms().frozen, 1, &flag);
        if (freeze)
            object_attr_setvalueof(attr, syms().freezevalue, count, value);
    } else if (!freeze) {
        result = KIV_ERR_GENERIC; // nothing was ever frozen
    } else if (object_attr_addattr_atoms(obj, name->name, "freezevalue", syms().type_atom, 0, count, value) !=
                   KIV_ERR_NONE ||
               object_attr_addattr_atoms(obj, name->name, "frozen", syms().type_char, 0, 1, &flag) !=
                   KIV_ERR_NONE) {
        result = KIV_ERR_GENERIC;
    } else {
        attr = object_attr_get(obj, name);
    }
    if (count > 0)
        sysmem_freeptr(value);
    if (result == KIV_ERR_NONE)
        object_notify(obj, syms().attr_freeze, attr);
    return result;
}

t_kiv_err object_attr_getvalueof_frozen(t_object *obj, t_symbol *name, long frozenonly, long *count,
                                        t_atom **atoms)
{
    t_object *attr = obj && name ? object_attr_get(obj, name) : nullptr;
    if (attr && object_attr_getlong(attr, syms().frozen))
        return object_attr_getvalueof(attr, syms().freezevalue, count, atoms);
    if (frozenonly)
        return KIV_ERR_GENERIC;
    return object_attr_getvalueof(obj, name, count, atoms);
}

// ---------------------------------------------------------------- enumeration entries

t_kiv_err object_attr_getenumenabled(t_object *obj, t_symbol *name, long *count, t_atom **atoms)
{
    auto *d = obex_value<t_dictionary>(obj, syms().enumenabled);
    if (!d)
        return KIV_ERR_GENERIC;
    return dictionary_copyatoms(d, name, count, atoms);
}

t_kiv_err object_attr_setenumenabled(t_object *obj, t_symbol *name, long count, t_atom *atoms)
{
    if (!obj || !name)
        return KIV_ERR_INVALID_PTR;
    auto *d = obex_value<t_dictionary>(obj, syms().enumenabled);
    if (!d) {
        d = dictionary_new();
        if (!d)
            return KIV_ERR_OUT_OF_MEM;
        if (object_obex_store(obj, syms().enumenabled, reinterpret_cast<t_object *>(d)) != KIV_ERR_NONE) {
            object_free(d);
            return KIV_ERR_GENERIC;
        }
    }
    return dictionary_appendatoms(d, name, count, atoms);
}

// ---------------------------------------------------------------- arguments

t_kiv_err object_replaceargs(t_object *obj, long count, t_atom *atoms, char mark, char keepmissing)
{
    auto *patcher = obex_value<t_object>(obj, syms().patcher);
    if (!patcher)
        return KIV_ERR_GENERIC;
    long ac = 0;
    t_atom *av = nullptr;
    if (object_attr_getvalueof(patcher, syms().arguments, &ac, &av) != 0 || ac < 0 || !av)
        ac = 0;
    for (long i = 0; atoms && i < count; i++)
        atom_replacearg(&atoms[i], ac, av, mark, keepmissing, 0);
    if (ac > 0)
        sysmem_freeptr(av);
    return KIV_ERR_NONE;
}

// ---------------------------------------------------------------- obsolete members

t_kiv_err object_attr_obsolete_getter(t_object *, t_object *, long *count, t_atom **atoms)
{
    if (count)
        *count = 0;
    if (atoms)
        *atoms = nullptr;
    return KIV_ERR_NONE;
}

t_kiv_err object_attr_obsolete_setter(t_object *, t_object *, long, t_atom *)
{
    return KIV_ERR_NONE;
}

void object_method_obsolete(t_object *, t_symbol *, long, t_atom *) {}
