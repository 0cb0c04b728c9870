// The dict box: how a patcher holds, queries and edits a named dictionary.
// Every box of one name shares one dictionary; the box keeps one reference
// to it and announces each change to every holder of the name. Its handlers
// also serve the wrapper class, whose outlets are null, so that sending
// through them does nothing there.
#include "kiv_atomarray.h"
#include "kiv_atoms.h"
#include "kiv_attrdecl.h"
#include "kiv_attributes.h"
#include "kiv_class.h"
#include "kiv_dictionary.h"
#include "kiv_dictobj.h"
#include "kiv_dispatch.h"
#include "kiv_linklist.h"
#include "kiv_memory.h"
#include "kiv_obex.h"
#include "kiv_object.h"
#include "kiv_outlets.h"
#include "kiv_post.h"
#include "kiv_registry.h"
#include "kiv_sched.h"
#include "kiv_string.h"
#include "kiv_symbols.h"

#include "kernel/data/data_classes.h"
#include "kernel/data/dict_object_internal.h"

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{

// Stays null until dictobj_initclass has registered the class; until then dictobj_new returns null
// for a dict box.
t_kivclass *s_dictobj_class;

enum { ASSIST_INLET = 1, ASSIST_OUTLET = 2 };

t_object *ob(t_dictobj *x)
{
    return &x->ob;
}

// Resolves a key path with errors silenced as asked, putting the process-wide
// flag back afterwards.
bool resolve(t_dictobj *x, t_atom *key, bool create, char silent, t_dictionary **d, t_symbol **k,
             int32_t *index)
{
    // d receives the dictionary that holds the key, k the key in it and index the array position,
    // if the path has one. Callers preset index to -1, so a negative value means that the whole
    // entry is meant.
    if (!x->dictionary)
        return false;
    const char old = dictobj_silent_exchange(silent);
    const t_kiv_err err = dictobj_key_parse(ob(x), x->dictionary, key, char(create), d, k, index);
    dictobj_silent_exchange(old);
    return err == 0;
}

bool resolve_sym(t_dictobj *x, t_symbol *key, bool create, char silent, t_dictionary **d, t_symbol **k,
                 int32_t *index)
{
    if (!key)
        return false;
    t_atom a;
    atom_setsym(&a, key);
    return resolve(x, &a, create, silent, d, k, index);
}

// The key as the message gave it, for error texts and selectors.
std::string key_text(const t_atom &a)
{
    if (a.type == A_LONG) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(a.value.w_long));
        return buf;
    }
    if (a.type == A_OBJ && data_isstring(a.value.w_obj)) {
        const char *s = string_getptr(reinterpret_cast<t_string *>(a.value.w_obj));
        return s ? s : "";
    }
    // Types other than an integer and a string object go by their symbol. A missing symbol gives
    // an empty text, so callers need no null test.
    t_symbol *s = atom_getsym(&a);
    return s ? s->name : "";
}

// Atoms converted for storing. A converted object that is the caller's own
// (not a copy made here) is foreign: the dictionary must not take it over.
struct Converted {
    // Has to be declared before foreign: members are initialised in this order, and foreign takes
    // its size from atoms.
    std::vector<t_atom> atoms;
    std::vector<bool> foreign;
    bool anyforeign = false;

    // Ownership is found by comparing each atom before and after the conversion. An object pointer
    // that comes out unchanged is the caller's, and so is an object that came from an atom of
    // another type. A pointer that changed is a copy, which has to be stored or freed.
    Converted(long ac, const t_atom *av) : atoms(size_t(ac > 0 ? ac : 0)), foreign(atoms.size(), false)
    {
        if (atoms.empty())
            return;
        dictobj_convertatoms(ac, av, nullptr, atoms.data());
        for (size_t i = 0; i < atoms.size(); i++) {
            if (atoms[i].type != A_OBJ)
                continue;
            if (av[i].type != A_OBJ || atoms[i].value.w_obj == av[i].value.w_obj) {
                foreign[i] = true;
                anyforeign = true;
            }
        }
    }
    // Frees the copies made here (after a store that cloned them or failed).
    void free_copies()
    {
        // A Converted that goes out of scope does not free its copies, so this has to be called
        // for those that were not handed over. Clearing the vectors makes a second call harmless:
        // dictobj_do_set calls it after store_at, which may already have freed them through
        // store_one.
        for (size_t i = 0; i < atoms.size(); i++)
            if (atoms[i].type == A_OBJ && !foreign[i] && atoms[i].value.w_obj)
                object_free(atoms[i].value.w_obj);
        atoms.clear();
        foreign.clear();
    }
};

// Stores one converted value under key. false for a value type a key cannot
// hold (nothing stored, the copy freed).
bool store_one(t_dictionary *d, t_symbol *key, Converted &c)
{
    t_atom &a = c.atoms[0];
    switch (a.type) {
    case A_LONG:
    case A_FLOAT:
    case A_SYM:
        return dictionary_appendatom(d, key, &a) == 0;
    case A_OBJ:
        // The entry just points to the caller's object, which somebody else frees.
        if (c.foreign[0])
            return dictionary_appendatom_flags(d, key, &a, DICTIONARY_ENTRY_FLAG_REF) == 0;
        // On success the dictionary owns the copy and c must not free it; on failure the copy is
        // still ours.
        if (dictionary_appendatom(d, key, &a) == 0)
            return true;
        c.free_copies();
        return false;
    default:
        return false;
    }
}

bool store_many(t_dictionary *d, t_symbol *key, Converted &c)
{
    // If every object is a copy made here, the dictionary can take over the whole list as it is.
    if (!c.anyforeign) {
        if (dictionary_appendatoms(d, key, long(c.atoms.size()), c.atoms.data()) == 0)
            return true;
        c.free_copies();
        return false;
    }
    // One list cannot own some of its objects and not others: it gets
    // copies of all of them, and the copies made here go.
    const bool ok = dictionary_appendatoms_flags(d, key, long(c.atoms.size()), c.atoms.data(),
                                                 DICTIONARY_ENTRY_FLAG_CLONE) == 0;
    c.free_copies();
    return ok;
}

// Replaces the value at index of key's values with one converted value.
bool store_at(t_dictionary *d, t_symbol *key, long index, Converted &c)
{
    t_object *array = nullptr;
    // A key with a single value has no array to write into. dictobj_do_set has checked index
    // against the number of values, so it is 0 here, and storing the one value replaces the entry.
    if (dictionary_getatomarray(d, key, &array) != 0 || !data_isatomarray(array))
        return store_one(d, key, c);
    auto *aa = reinterpret_cast<t_atomarray *>(array);
    const bool owns = (atomarray_getflags(aa) & ATOMARRAY_FLAG_FREECHILDREN) != 0;
    t_atom value = c.atoms[0];
    if (value.type == A_OBJ && c.foreign[0] && owns) {
        // The array frees what it holds: it keeps a copy of the caller's object.
        t_object *copy = object_clone(value.value.w_obj);
        if (!copy)
            return false;
        atom_setobj(&value, copy);
    }
    t_atom old;
    // The old value has to be read before it is overwritten, or an object the array owned would be
    // lost. It is freed after the new one is in place, unless both are the same pointer: the array
    // would then hold a freed object.
    atomarray_getindex(aa, index, &old);
    if (atomarray_setindex(aa, index, &value) != 0)
        return false;
    if (owns && old.type == A_OBJ && old.value.w_obj &&
        !(value.type == A_OBJ && value.value.w_obj == old.value.w_obj))
        object_free(old.value.w_obj);
    return true;
}

// ---------------------------------------------------------------- messages

void dictobj_bang(t_dictobj *x)
{
    dictobj_send_name(x);
}

void dictobj_clear_msg(t_dictobj *x)
{
    dictobj_do_clear(x);
}

void dictobj_clone_msg(t_dictobj *x, t_symbol *name)
{
    dictobj_do_clone(x, name);
}

// Replaces the content by that of the dictionary registered under name; a
// name nobody holds, or the box's own, changes nothing.
bool copy_in(t_dictobj *x, t_symbol *name)
{
    if (!x->dictionary || !name || name == x->name)
        return false;
    // The reference keeps the source alive during the copy, even if its last holder lets go of the
    // name. Cloning into the existing dictionary keeps x->dictionary the same object, so the other
    // boxes of this name see the new content.
    t_dictionary *src = dictobj_findregistered_retain(name);
    if (!src)
        return false;
    dictionary_clone_to_existing(src, x->dictionary);
    dictobj_release(src);
    return true;
}

// Both inlets copy the content in, but just inlet 0 sends the name on.
void dictobj_dictionary_msg(t_dictobj *x, t_symbol *name)
{
    copy_in(x, name);
    if (proxy_getinlet(x) == 0)
        dictobj_send_name(x);
    dictobj_modify(ob(x), nullptr);
}

void dictobj_getsize_msg(t_dictobj *x, t_symbol *key)
{
    const t_atom_long size = dictobj_getsize(ob(x), key);
    // -1 means that the key did not resolve, and nothing is sent. A size of 0 is a proper answer
    // and goes out.
    if (size < 0 || !x->outlet_value)
        return;
    t_atom a;
    atom_setlong(&a, size);
    outlet_anything(x->outlet_value, key, 1, &a);
}

void dictobj_gettype_msg(t_dictobj *x, t_symbol *key)
{
    t_atom type = dictobj_gettype(ob(x), key);
    if (type.type == A_SYM && x->outlet_value)
        outlet_anything(x->outlet_value, key, 1, &type);
}

void dictobj_get(t_dictobj *x, t_symbol *, long ac, t_atom *av)
{
    if (ac < 1 || !x->dictionary)
        return;
    const std::string text = key_text(av[0]);
    t_symbol *path = gensym(text.c_str());
    long n = 0;
    t_atom *values = nullptr;
    char why[2048];
    // Starts out empty, so that a lookup that fails without giving a reason is reported with the
    // general text.
    why[0] = 0;
    const t_kiv_err err = dictionary_get_ex(x->dictionary, path, &n, &values, why);
    if (err) {
        // One line for one problem: the lookup's own reason says it all.
        if (!x->quiet)
            object_error(ob(x), "%s", why[0] ? why : "cannot access the key");
        return;
    }
    if (n > 0 && values) {
        // A_NOTHING is turned into 0 on a copy, so the atoms handed back by the lookup stay as
        // they are.
        std::vector<t_atom> out(values, values + n);
        for (t_atom &a : out)
            if (a.type == A_NOTHING)
                atom_setlong(&a, 0);
        dictobj_outlet_atoms_prefix(x->outlet_value, path, n, out.data());
    } else if (!x->quiet) {
        object_error(ob(x), "index out of range for key %s", text.c_str());
    }
}

// set and replace differ just in the create argument, which dictobj_do_set passes on to the lookup
// of the key path.
void dictobj_set_msg(t_dictobj *x, t_symbol *, long ac, t_atom *av)
{
    dictobj_do_set(x, ac, av, false);
}

void dictobj_replace_msg(t_dictobj *x, t_symbol *, long ac, t_atom *av)
{
    dictobj_do_set(x, ac, av, true);
}

void dictobj_append_msg(t_dictobj *x, t_symbol *, long ac, t_atom *av)
{
    dictobj_do_append(x, ac, av);
}

void dictobj_parse_msg(t_dictobj *x, t_symbol *s, long ac, t_atom *av)
{
    dictobj_do_parse(x, s, ac, av);
}

void dictobj_setparse_msg(t_dictobj *x, t_symbol *s, long ac, t_atom *av)
{
    dictobj_do_setparse(x, s, ac, av);
}

void dictobj_remove_msg(t_dictobj *x, t_symbol *key)
{
    dictobj_do_remove(x, key);
}

void dictobj_contains_msg(t_dictobj *x, t_symbol *key)
{
    const long yes = dictobj_do_contains(x, key);
    if (x->outlet_keys)
        outlet_int(x->outlet_keys, yes);
}

void dictobj_getkeys_msg(t_dictobj *x, t_atom_long sorted)
{
    // Without keys there is no array and nothing is sent. The array is made for this one message,
    // so it is freed as soon as it has gone out.
    if (t_atomarray *a = dictobj_keys_array(x, long(sorted))) {
        outlet_atomarray(x->outlet_keys, a);
        object_free(a);
    }
}

void dictobj_getnames_msg(t_dictobj *x, t_atom_long withunique)
{
    if (t_atomarray *a = dictobj_names_array(long(withunique))) {
        outlet_atomarray(x->outlet_names, a);
        object_free(a);
    }
}

// Saves the content with the box when embed is on, under the entry that
// dictobj_frompatcherdictionary reads back. A copy goes in, because boxd takes over what is
// appended; if the append fails, the copy is still ours to free.
void dictobj_appendtodictionary(t_dictobj *x, t_dictionary *boxd)
{
    if (!x->embed || !boxd || !x->dictionary)
        return;
    if (t_dictionary *copy = dictionary_clone(x->dictionary))
        if (dictionary_appenddictionary(boxd, dictobj_syms().data, reinterpret_cast<t_object *>(copy)) != 0)
            object_free(copy);
}

void dictobj_assist(t_dictobj *, void *, long m, long a, char *s)
{
    if (!s)
        return;
    const char *text = "";
    if (m == ASSIST_INLET) {
        text = a == 0 ? "dictionary input clones and sends, bang sends"
                      : "dictionary input clones but does not send";
    } else if (m == ASSIST_OUTLET) {
        switch (a) {
        case 0:
            text = "dictionary";
            break;
        case 1:
            text = "value for an invidual key in response to the 'get' message";
            break;
        case 2:
            text = "list of keys in response to 'getkeys' message";
            break;
        default:
            text = "list of dictionaries in response to 'getnames' message";
            break;
        }
    }
    // The buffer behind s must have room for 512 characters, the closing zero included.
    std::snprintf(s, 512, "%s", text);
}

// Hands out the box's own dictionary, not a copy. It is shared by all boxes of the name, so the
// caller must not free it.
t_kiv_err dictobj_getvalueof(t_dictobj *x, long *ac, t_atom **av)
{
    char alloc = 0;
    if (!x->dictionary || atom_alloc(ac, av, &alloc) != 0)
        return KIV_ERR_GENERIC;
    atom_setobj(*av, x->dictionary);
    return KIV_ERR_NONE;
}

t_kiv_err dictobj_setvalueof(t_dictobj *x, long ac, t_atom *av)
{
    if (ac < 1 || !av || av[0].type != A_OBJ || !dictobj_isdictionary(av[0].value.w_obj) || !x->dictionary)
        return KIV_ERR_GENERIC;
    // Copies the content instead of taking over the pointer: the dictionary passed in stays the
    // caller's, and the one behind the name stays the same object.
    dictionary_clone_to_existing(reinterpret_cast<t_dictionary *>(av[0].value.w_obj), x->dictionary);
    dictobj_send_name(x);
    return KIV_ERR_NONE;
}

// A type of 0 stands for a message without arguments. Otherwise the one argument type is passed
// on, followed by the 0 that ends the list.
template <class F> void add(t_kivclass *c, F fn, const char *name, int type = 0)
{
    if (type)
        class_addmethod(c, data_method(fn), name, type, 0);
    else
        class_addmethod(c, data_method(fn), name, 0);
}

// Attaches the introduced attribute to the method's object. A name without a method object is
// skipped, and an attribute that cannot be attached is freed here.
void method_introduced(t_kivclass *c, const char *name)
{
    t_object *m = class_getmethod_object(c, gensym(name));
    t_object *attr = m ? attribute_new_parse("introduced", gensym("symbol"), 0, "7.0.0") : nullptr;
    if (attr && object_addattr(m, attr) != 0)
        object_free(attr);
}

} // namespace

// ---------------------------------------------------------------- shared handlers

t_kivclass *dictobj_class()
{
    return s_dictobj_class;
}

void dictobj_send_name(t_dictobj *x)
{
    if (!x->outlet_dictionary || !x->name)
        return;
    t_atom a;
    atom_setsym(&a, x->name);
    outlet_anything(x->outlet_dictionary, dictobj_syms().dictionary, 1, &a);
}

void dictobj_do_clear(t_dictobj *x)
{
    if (!x->dictionary)
        return;
    dictionary_clear(x->dictionary);
    // Null goes with a change to the whole dictionary. When a key was set, extended or removed,
    // the dictionary that holds this key is passed instead.
    dictobj_modify(ob(x), nullptr);
}

void dictobj_do_clone(t_dictobj *x, t_symbol *name)
{
    if (!name)
        return;
    // The box's own name is caught here so that the user gets a warning; copy_in would return
    // false for it without a word, as it does for a name nobody holds.
    if (name == x->name) {
        object_warn(ob(x), "cannot clone dictionary '%s' to itself.", name->name);
        return;
    }
    if (copy_in(x, name))
        dictobj_modify(ob(x), nullptr);
}

// Takes the key from av[0] and the values after it. No value stores ps_. One value becomes the
// entry, or goes into one array slot if the path has an index. Several values become a list or,
// behind the dictionary symbol, a copy of a named dictionary.
t_kiv_err dictobj_do_set(t_dictobj *x, long ac, t_atom *av, bool create)
{
    if (ac < 1 || !av || !x->dictionary)
        return KIV_ERR_GENERIC;
    t_dictionary *d = nullptr;
    t_symbol *key = nullptr;
    int32_t index = -1;
    if (!resolve(x, av, create, x->quiet, &d, &key, &index))
        return KIV_ERR_GENERIC;
    const long nv = ac - 1;
    t_atom *values = av + 1;
    // An index names one slot, so exactly one value has to come with it. This error is shown even
    // when quiet is on.
    if (index >= 0 && nv != 1) {
        object_error(ob(x), "wrong number of values for setting array member %s", key_text(av[0]).c_str());
        return KIV_ERR_GENERIC;
    }
    bool stored = false;
    if (nv == 0) {
        stored = dictionary_appendsym(d, key, ps_) == 0;
    } else if (nv == 1 && index < 0) {
        Converted c(1, values);
        stored = store_one(d, key, c);
        if (!stored)
            object_error(ob(x), "can't set key with this data type");
    } else if (nv == 1) {
        long n = 0;
        t_atom *current = nullptr;
        if (dictionary_getatoms(d, key, &n, &current) != 0)
            n = 0;
        // Keeps store_at from going past the end: with 3 values, index 2 passes and index 3 is
        // refused. A key whose values cannot be read counts as having none.
        if (index >= n) {
            if (!x->quiet)
                object_error(ob(x), "index out of range for key %s", key_text(av[0]).c_str());
            return KIV_ERR_GENERIC;
        }
        Converted c(1, values);
        stored = store_at(d, key, index, c);
        if (!stored) {
            c.free_copies();
            object_error(ob(x), "can't set key with this data type");
        }
    } else {
        const t_dictobj_syms &ss = dictobj_syms();
        t_dictionary *copy = nullptr;
        // The key gets a copy of the named dictionary, so later changes to that one do not reach
        // it. If no dictionary is found under the name, copy stays null and the atoms are stored
        // as an ordinary list.
        if (values[0].type == A_SYM && values[0].value.w_sym == ss.dictionary && values[1].type == A_SYM)
            copy = dictobj_findregistered_clone(values[1].value.w_sym);
        if (copy) {
            stored = dictionary_appenddictionary(d, key, reinterpret_cast<t_object *>(copy)) == 0;
            if (!stored)
                object_free(copy);
        } else {
            Converted c(nv, values);
            stored = store_many(d, key, c);
        }
    }
    if (!stored)
        return KIV_ERR_GENERIC;
    dictobj_modify(ob(x), d);
    return KIV_ERR_NONE;
}

// Has three ways to add: an existing array grows in place, a single value and the new ones become
// a list, and a key without values is set as if by replace.
t_kiv_err dictobj_do_append(t_dictobj *x, long ac, t_atom *av)
{
    if (ac < 1 || !av || !x->dictionary)
        return KIV_ERR_GENERIC;
    // The key has to be a symbol or a string object; an integer, which dictobj_get would accept,
    // is refused here.
    if (av[0].type != A_SYM && !(av[0].type == A_OBJ && data_isstring(av[0].value.w_obj)))
        return KIV_ERR_GENERIC;
    t_dictionary *d = nullptr;
    t_symbol *key = nullptr;
    if (!resolve(x, av, true, x->quiet, &d, &key, nullptr))
        return KIV_ERR_GENERIC;
    t_object *array = nullptr;
    long n = 0;
    t_atom *current = nullptr;
    if (dictionary_getatoms(d, key, &n, &current) != 0)
        n = 0;
    if (dictionary_getatomarray(d, key, &array) == 0 && data_isatomarray(array)) {
        auto *aa = reinterpret_cast<t_atomarray *>(array);
        Converted c(ac - 1, av + 1);
        if (c.anyforeign && (atomarray_getflags(aa) & ATOMARRAY_FLAG_FREECHILDREN)) {
            // The array frees what it holds: it keeps copies of the caller's objects.
            for (size_t i = 0; i < c.atoms.size(); i++)
                if (c.foreign[i]) {
                    // If the clone fails, a placeholder symbol takes the slot, because an owning
                    // array would later free the caller's object. ps_other_object is set by
                    // dictobj_initclass, and gensym covers a call before that.
                    t_object *copy = object_clone(c.atoms[i].value.w_obj);
                    if (copy)
                        atom_setobj(&c.atoms[i], copy);
                    else
                        atom_setsym(&c.atoms[i],
                                    ps_other_object ? ps_other_object : gensym("<other-object>"));
                }
        }
        atomarray_appendatoms(aa, long(c.atoms.size()), c.atoms.data());
    } else if (n >= 1) {
        // The old values and the new atoms are put into a vector of their own before the key is
        // stored again. An old object that the conversion leaves as it is counts as foreign, so
        // store_many stores clones of the list.
        std::vector<t_atom> all(current, current + n);
        all.insert(all.end(), av + 1, av + ac);
        Converted c(long(all.size()), all.data());
        if (!store_many(d, key, c))
            return KIV_ERR_GENERIC;
    } else {
        // Returns directly because dictobj_do_set announces the change itself; going on would
        // announce it twice.
        return dictobj_do_set(x, ac, av, true);
    }
    dictobj_modify(ob(x), d);
    return KIV_ERR_NONE;
}

// Builds a separate dictionary first and copies it in on success, so text that cannot be parsed
// leaves the content as it was.
t_kiv_err dictobj_do_parse(t_dictobj *x, t_symbol *s, long ac, t_atom *av)
{
    if (!x->dictionary)
        return KIV_ERR_GENERIC;
    t_dictionary *parsed = nullptr;
    if (dictobj_dictionaryfromatoms_extended(&parsed, s, ac, av) != 0)
        return KIV_ERR_GENERIC;
    if (parsed) {
        dictionary_clone_to_existing(parsed, x->dictionary);
        object_free(parsed);
    } else {
        object_error(ob(x), "parse: the text does not make a dictionary");
    }
    dictobj_modify(ob(x), nullptr);
    return parsed ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

t_kiv_err dictobj_do_setparse(t_dictobj *x, t_symbol *s, long ac, t_atom *av)
{
    // Needs the key in av[0] and at least one atom of text after it.
    if (ac < 2 || !av || !x->dictionary)
        return KIV_ERR_GENERIC;
    t_dictionary *parsed = nullptr;
    if (dictobj_dictionaryfromatoms_extended(&parsed, s, ac - 1, av + 1) != 0)
        return KIV_ERR_GENERIC;
    if (!parsed) {
        object_error(ob(x), "setparse: the text does not make a dictionary");
        dictobj_modify(ob(x), nullptr);
        return KIV_ERR_GENERIC;
    }
    t_atom args[2];
    args[0] = av[0];
    atom_setobj(&args[1], parsed);
    // "set" stores a copy and announces the change.
    const t_kiv_err err = dictobj_do_set(x, 2, args, false);
    object_free(parsed);
    return err;
}

t_kiv_err dictobj_do_remove(t_dictobj *x, t_symbol *key)
{
    if (!x->dictionary || !key)
        return KIV_ERR_GENERIC;
    t_dictionary *d = nullptr;
    t_symbol *k = nullptr;
    const bool ok =
        resolve_sym(x, key, false, x->quiet, &d, &k, nullptr) && dictionary_deleteentry(d, k) == 0;
    if (ok || x->quiet)
        dictobj_modify(ob(x), ok ? d : nullptr);
    else
        object_error(ob(x), "failed to remove key named '%s'", key->name);
    return ok ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

// Errors are silenced whatever quiet says, since a key that is not there is a proper answer here,
// namely 0.
long dictobj_do_contains(t_dictobj *x, t_symbol *key)
{
    t_dictionary *d = nullptr;
    t_symbol *k = nullptr;
    return resolve_sym(x, key, false, 1, &d, &k, nullptr) && dictionary_hasentry(d, k) ? 1 : 0;
}

// Null stands both for a box without a dictionary and for a dictionary without keys, so the caller
// has to test the result. A returned array belongs to the caller.
t_atomarray *dictobj_keys_array(t_dictobj *x, long sorted)
{
    if (!x->dictionary)
        return nullptr;
    long count = 0;
    t_symbol **keys = nullptr;
    dictionary_getkeys_ordered(x->dictionary, &count, &keys);
    if (count <= 0 || !keys) {
        if (keys)
            dictionary_freekeys(x->dictionary, count, keys);
        return nullptr;
    }
    if (sorted)
        symbolarray_sort(count, keys);
    std::vector<t_atom> atoms(static_cast<size_t>(count));
    for (long i = 0; i < count; i++)
        atom_setsym(&atoms[size_t(i)], keys[i]);
    // The atoms already hold the symbols, so the table of keys can go before the array is built.
    dictionary_freekeys(x->dictionary, count, keys);
    return atomarray_new(count, atoms.data());
}

// Leaves out the generated unique names unless withunique is set. The result is sorted in either
// case, unlike the keys, and it is null when no name remains.
t_atomarray *dictobj_names_array(long withunique)
{
    long count = 0;
    t_symbol **names = nullptr;
    if (object_register_getnames(dictobj_syms().dictionary, &count, &names) != 0)
        return nullptr;
    std::vector<t_symbol *> kept;
    for (long i = 0; i < count; i++)
        if (names[i] && (withunique || !symbol_is_unique(names[i])))
            kept.push_back(names[i]);
    // kept has its own copies of the symbol pointers, so the table can be freed before the
    // sorting.
    if (names)
        sysmem_freeptr(names);
    if (kept.empty())
        return nullptr;
    symbolarray_sort(long(kept.size()), kept.data());
    std::vector<t_atom> atoms(kept.size());
    for (size_t i = 0; i < kept.size(); i++)
        atom_setsym(&atoms[i], kept[i]);
    return atomarray_new(long(atoms.size()), atoms.data());
}

// ---------------------------------------------------------------- exported

t_kiv_err dictobj_setname(t_object *xo, t_object *, long ac, t_atom *av)
{
    // Moves the box to another name. The new dictionary is obtained first and the old one released
    // last, so a failure on the way leaves the box with its old name and dictionary. Without a
    // usable name in av, the box gets a fresh unique one.
    auto *x = reinterpret_cast<t_dictobj *>(xo);
    if (!x)
        return KIV_ERR_INVALID_PTR;
    t_symbol *name = (ac > 0 && av && av[0].type == A_SYM && av[0].value.w_sym && av[0].value.w_sym != ps_)
                         ? av[0].value.w_sym
                         : symbol_unique();
    if (name == x->name)
        return KIV_ERR_NONE;
    t_dictionary *d = dictobj_findregistered_retain(name);
    if (!d) {
        // No dictionary has this name, but an object of another kind may. It must keep the name,
        // so the box stays where it was.
        if (object_findregistered(dictobj_syms().dictionary, name)) {
            object_error(xo, "the name %s is taken by something that is not a dictionary", name->name);
            return KIV_ERR_GENERIC;
        }
        d = dictionary_new();
        if (!d)
            return KIV_ERR_OUT_OF_MEM;
        // The name is passed by address, so x->name below takes it as it stands after the
        // registration.
        d = dictobj_register(d, &name);
        if (!d)
            return KIV_ERR_GENERIC;
    }
    t_dictionary *old = x->dictionary;
    x->dictionary = d;
    x->name = name;
    if (old)
        dictobj_release(old);
    return KIV_ERR_NONE;
}

void dictobj_frompatcherdictionary(t_object *xo, t_dictionary *boxd)
{
    auto *x = reinterpret_cast<t_dictobj *>(xo);
    if (!x || !boxd || !x->dictionary)
        return;
    t_object *data = nullptr;
    // Cloning into the existing dictionary keeps the object that other boxes of this name share.
    // If the entry is missing or is not a dictionary, the content stays as it was.
    if (dictionary_getdictionary(boxd, dictobj_syms().data, &data) == 0 && dictobj_isdictionary(data))
        dictionary_clone_to_existing(reinterpret_cast<t_dictionary *>(data), x->dictionary);
}

// Gives -1 if the key does not resolve. A key with 3 values gives 3. With an index, a slot that
// holds a dictionary of 4 entries gives 4, while any other slot, or one past the end, gives 0.
t_atom_long dictobj_getsize(t_object *xo, t_symbol *key)
{
    auto *x = reinterpret_cast<t_dictobj *>(xo);
    t_dictionary *d = nullptr;
    t_symbol *k = nullptr;
    int32_t index = -1;
    if (!x || !resolve_sym(x, key, false, x->quiet, &d, &k, &index))
        return -1;
    long n = 0;
    t_atom *values = nullptr;
    if (dictionary_getatoms_ext(d, k, 0, &n, &values) != 0)
        n = 0;
    if (index < 0)
        return n;
    if (index >= n || values[index].type != A_OBJ || !dictobj_isdictionary(values[index].value.w_obj))
        return 0;
    return dictionary_getentrycount(reinterpret_cast<t_dictionary *>(values[index].value.w_obj));
}

// A result of type A_NOTHING means that there is no answer, and dictobj_gettype_msg then sends
// nothing. Without an index, one value gives its own type and several give array; with an index,
// the type is that of the slot.
t_atom dictobj_gettype(t_object *xo, t_symbol *key)
{
    t_atom result;
    result.type = A_NOTHING;
    result.value.w_long = 0;
    auto *x = reinterpret_cast<t_dictobj *>(xo);
    t_dictionary *d = nullptr;
    t_symbol *k = nullptr;
    int32_t index = -1;
    if (!x || !resolve_sym(x, key, false, x->quiet, &d, &k, &index))
        return result;
    long n = 0;
    t_atom *values = nullptr;
    if (dictionary_getatoms_ext(d, k, 0, &n, &values) != 0 || n < 1 || !values)
        return result;
    if (index >= 0) {
        if (index >= n)
            return result;
        atom_setsym(&result, dictobj_atomtotype(&values[index]));
    } else {
        atom_setsym(&result, n == 1 ? dictobj_atomtotype(&values[0]) : gensym("array"));
    }
    return result;
}

// Makes both the dict box and the wrapper object, told apart by the symbol s. The order of the
// steps counts: attributes come before the name, which they may set, and the name before the saved
// content, which needs a dictionary to go into.
void *dictobj_new(t_symbol *s, long ac, t_atom *av)
{
    const t_dictobj_syms &ss = dictobj_syms();
    const bool wrapper = s == ss.dictclass;
    t_kivclass *c = wrapper ? dictwrap_class() : s_dictobj_class;
    if (!c)
        return nullptr;
    auto *x = static_cast<t_dictobj *>(object_alloc(c));
    if (!x)
        return nullptr;
    // name and dictionary have to be null before the attributes are processed, because
    // dictobj_setname compares with the one and releases the other.
    x->outlet_dictionary = x->outlet_value = x->outlet_keys = x->outlet_names = nullptr;
    x->proxy = nullptr;
    x->name = nullptr;
    x->dictionary = nullptr;
    x->editor = nullptr;
    x->embed = 0;
    x->quiet = 0;
    x->text = nullptr;
    x->filepath = nullptr;
    x->filepathid = 0;
    x->filename = nullptr;
    x->watcher = nullptr;
    x->inletnum = 0;
    if (ac < 0 || (ac > 0 && !av))
        ac = 0;
    // plain is the number of arguments in front of the attributes. The limit keeps the cast to
    // short from wrapping: 40000 would become a negative count.
    const long plain = attr_args_offset(short(ac > 32767 ? 32767 : ac), av);
    if (!wrapper) {
        // The outlets are made from last to first: dictobj_assist counts the dictionary outlet as
        // 0 and the names outlet as the last. A wrapper skips this and keeps its null outlets.
        x->outlet_names = outlet_new(x, nullptr);
        x->outlet_keys = outlet_new(x, nullptr);
        x->outlet_value = outlet_new(x, nullptr);
        x->outlet_dictionary = outlet_new(x, "dictionary");
        x->proxy = proxy_new(x, 1, &x->inletnum);
    }
    // The name comes from the first argument, else it is a fresh unique one.
    t_symbol *name = nullptr;
    t_symbol *file = nullptr;
    bool fromdict = false;
    if (plain > 0) {
        const t_atom &first = av[0];
        if (first.type == A_SYM || (first.type == A_OBJ && data_isstring(first.value.w_obj))) {
            const std::string text = key_text(first);
            name = text.empty() ? nullptr : gensym(text.c_str());
            if (plain > 1) {
                const t_atom &second = av[1];
                if (second.type == A_SYM || (second.type == A_OBJ && data_isstring(second.value.w_obj))) {
                    const std::string f = key_text(second);
                    if (!f.empty())
                        file = gensym(f.c_str());
                }
            }
        } else if (first.type == A_OBJ && dictobj_isdictionary(first.value.w_obj)) {
            // A dictionary passed as an object is joined through its name, so the box shares it.
            // fromdict then keeps the content loaded below from overwriting what is in it.
            name = dictobj_namefromptr(reinterpret_cast<t_dictionary *>(first.value.w_obj));
            fromdict = true;
        }
    }
    attr_args_process(ob(x), short(ac > 32767 ? 32767 : ac), av);
    // A name attribute has already gone through dictobj_setname and wins over the first argument.
    // With neither, ps_ is passed, for which dictobj_setname makes up a unique name.
    if (!x->name) {
        t_atom a;
        atom_setsym(&a, name ? name : ps_);
        dictobj_setname(ob(x), nullptr, 1, &a);
    }
    if (!fromdict) {
        t_object *loading = ss.D->thing;
        if (loading && dictobj_isdictionary(loading))
            dictobj_frompatcherdictionary(ob(x), reinterpret_cast<t_dictionary *>(loading));
    }
    if (file) {
        t_atom a;
        atom_setsym(&a, file);
        // The import is handed to defer_medium with this box as its target, not called from inside
        // the constructor.
        defer_medium(x, data_method(dictobj_doimport), gensym("read"), 1, &a);
    }
    linklist_append(dictobj_instances(), x);
    return x;
}

void dictobj_free(t_object *xo)
{
    auto *x = reinterpret_cast<t_dictobj *>(xo);
    // Let go of the editor first: its end tells this box, which then no
    // longer answers for it.
    if (t_object *editor = x->editor) {
        x->editor = nullptr;
        object_free(editor);
    }
    dictobj_files_free(x);
    // Pairs with the append at the end of dictobj_new, so that the list does not keep a freed box.
    linklist_chuckobject(dictobj_instances(), x);
    if (x->text) {
        object_free(x->text);
        x->text = nullptr;
    }
    if (x->dictionary) {
        // Gives back the box's one reference instead of freeing, as other boxes of the same name
        // may still use the dictionary.
        dictobj_release(x->dictionary);
        x->dictionary = nullptr;
    }
    if (x->proxy) {
        object_free(x->proxy);
        x->proxy = nullptr;
    }
}

// Later calls return at the top, because s_dictobj_class is set once the class is complete. If
// class_new fails it stays null, and another call can try again.
void dictobj_initclass(void)
{
    if (s_dictobj_class)
        return;
    ps_dictionary_object = gensym("<dictionary-object>");
    ps_atomarray_object = gensym("<atomarray-object>");
    ps_string_object = gensym("<string-object>");
    ps_other_object = gensym("<other-object>");
    ps_dictwrap = gensym("dictwrap");
    dictobj_instances();

    t_kivclass *c = class_new("dict", data_method(dictobj_new), data_method(dictobj_free),
                              long(sizeof(t_dictobj)), nullptr, A_GIMME, 0);
    if (!c)
        return;
    add(c, dictobj_bang, "bang");
    add(c, dictobj_clear_msg, "clear");
    add(c, dictobj_clone_msg, "clone", A_SYM);
    add(c, dictobj_dictionary_msg, "dictionary", A_SYM);
    add(c, dictobj_getsize_msg, "getsize", A_SYM);
    add(c, dictobj_gettype_msg, "gettype", A_SYM);
    add(c, dictobj_get, "get", A_GIMME);
    add(c, dictobj_set_msg, "set", A_GIMME);
    add(c, dictobj_replace_msg, "replace", A_GIMME);
    add(c, dictobj_append_msg, "append", A_GIMME);
    add(c, dictobj_parse_msg, "parse", A_GIMME);
    add(c, dictobj_setparse_msg, "setparse", A_GIMME);
    add(c, dictobj_remove_msg, "remove", A_SYM);
    add(c, dictobj_contains_msg, "contains", A_SYM);
    add(c, dictobj_getkeys_msg, "getkeys", A_DEFLONG);
    add(c, dictobj_getnames_msg, "getnames", A_DEFLONG);
    add(c, dictobj_read_msg, "read", A_GIMME);
    add(c, dictobj_read_msg, "readany", A_GIMME);
    add(c, dictobj_read_msg, "import", A_GIMME);
    add(c, dictobj_write_msg, "write", A_DEFSYM);
    add(c, dictobj_write_msg, "export", A_DEFSYM);
    add(c, dictobj_writeagain_msg, "writeagain");
    add(c, dictobj_readagain_msg, "readagain");
    add(c, dictobj_filechanged, "filechanged", A_CANT);
    add(c, dictobj_pull_from_coll, "pull_from_coll", A_SYM);
    add(c, dictobj_push_to_coll, "push_to_coll", A_SYM);
    add(c, dictobj_edit, "edit");
    add(c, dictobj_edit, "dblclick", A_CANT);
    add(c, dictobj_wclose, "wclose");
    add(c, dictobj_getsyntax, "getsyntax", A_CANT);
    add(c, dictobj_okclose, "okclose", A_CANT);
    add(c, dictobj_edclose, "edclose", A_CANT);
    add(c, dictobj_eddidsave, "eddidsave", A_CANT);
    add(c, dictobj_appendtodictionary, "appendtodictionary", A_CANT);
    add(c, dictobj_assist, "assist", A_CANT);
    add(c, stdinletinfo, "inletinfo", A_CANT);
    add(c, dictobj_getvalueof, "getvalueof", A_CANT);
    add(c, dictobj_setvalueof, "setvalueof", A_CANT);

    t_symbol *ssym = gensym("symbol");
    t_symbol *schar = gensym("char");
    t_symbol *slong = gensym("long");
    // A new name also means another dictionary, so this attribute goes through dictobj_setname;
    // writing the field alone would leave the box with the dictionary of its old name. embed and
    // quiet are plain char flags and need no setter.
    class_addattr(c, attr_offset_new("name", ssym, 0, nullptr, data_method(dictobj_setname),
                                     long(offsetof(t_dictobj, name))));
    class_addattr(c, attr_offset_new("embed", schar, 0, nullptr, nullptr, long(offsetof(t_dictobj, embed))));
    class_addattr(c, attr_offset_new("quiet", schar, 0, nullptr, nullptr, long(offsetof(t_dictobj, quiet))));
    class_attr_addattr_parse(c, "name", "category", ssym, 0, "Dictionary");
    class_attr_addattr_parse(c, "name", "label", ssym, 0, "Name");
    class_attr_addattr_parse(c, "name", "basic", slong, 0, "1");
    class_attr_addattr_parse(c, "embed", "category", ssym, 0, "Storage");
    class_attr_addattr_parse(c, "embed", "label", ssym, 0, "Embed");
    class_attr_addattr_parse(c, "embed", "style", ssym, 0, "onoff");
    class_attr_addattr_parse(c, "embed", "basic", slong, 0, "1");
    class_attr_addattr_parse(c, "embed", "save", slong, 0, "1");
    class_attr_addattr_parse(c, "quiet", "label", ssym, 0, "Quiet");
    class_attr_addattr_parse(c, "quiet", "style", ssym, 0, "onoff");
    class_attr_addattr_parse(c, "quiet", "basic", slong, 0, "1");
    class_attr_addattr_parse(c, "quiet", "introduced", ssym, 0, "7.0.0");
    class_register(dictobj_syms().box, c);
    // Method objects exist once the class is registered.
    for (const char *m : {"gettype", "parse", "readany", "setparse"})
        method_introduced(c, m);
    s_dictobj_class = c;
    dictwrap_initclass();
}
