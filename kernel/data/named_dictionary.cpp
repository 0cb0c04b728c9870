// Named dictionaries: dictionaries registered in the namespace "dictionary"
// so that boxes, wrappers and external objects share one by name, with the
// key-path syntax of the dict box, the copying of atoms into dictionaries,
// validation against a template, and the conversion that keeps object
// pointers from leaving through outlets.
#include "kiv_atomarray.h"
#include "kiv_atoms.h"
#include "kiv_attributes.h"
#include "kiv_dictionary.h"
#include "kiv_dictobj.h"
#include "kiv_linklist.h"
#include "kiv_memory.h"
#include "kiv_obex.h"
#include "kiv_object.h"
#include "kiv_outlets.h"
#include "kiv_post.h"
#include "kiv_registry.h"
#include "kiv_string.h"
#include "kiv_symbols.h"

#include "kernel/data/data_classes.h"
#include "kernel/data/dict_object_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// The first four of these symbols replace object atoms in dictobj_atom_safety_flags. They start
// out null, so that function tests each one before use and otherwise makes the text itself, such
// as <string-object>.
t_symbol *ps_dictionary_object;
t_symbol *ps_atomarray_object;
t_symbol *ps_string_object;
t_symbol *ps_other_object;
t_symbol *ps_dictwrap;

namespace
{

// Set around single key resolutions on the main thread only.
char s_silent;

// Null until dictobj_instances has run, so the list has to be reached through that function and
// not through this pointer.
t_linklist *s_all_dictobj_instances;
std::once_flag s_instances_once;

// Callers cast the object to t_dictionary on the strength of this test, so it has to hold before
// such a cast. object_isnogood takes a non-const pointer, hence the const_cast.
bool is_dict(const t_object *o)
{
    return data_isdictionary(o) && !object_isnogood(const_cast<t_object *>(o));
}

// The text a key atom stands for; false for atoms that cannot be keys.
bool key_text(const t_atom *a, std::string &out)
{
    if (!a)
        return false;
    // The integer 12 and the symbol 12 give the same text and so reach the same entry. A float
    // falls to the default case and is refused as a key.
    switch (a->type) {
    case A_SYM:
        if (!a->value.w_sym)
            return false;
        out = a->value.w_sym->name;
        return true;
    case A_LONG: {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(a->value.w_long));
        out = buf;
        return true;
    }
    case A_OBJ:
        if (data_isstring(a->value.w_obj)) {
            // The text is copied into out, so the key does not depend on how long the string
            // object lives. A null text becomes an empty key, not a failure.
            const char *s = string_getptr(reinterpret_cast<t_string *>(a->value.w_obj));
            out = s ? s : "";
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Null covers both a missing key and a key that holds something else, so the path walk treats the
// two alike and goes on to its bracket or create handling.
t_dictionary *dictionary_value(t_dictionary *d, t_symbol *key)
{
    t_object *o = nullptr;
    if (dictionary_getdictionary(d, key, &o) == 0 && is_dict(o))
        return reinterpret_cast<t_dictionary *>(o);
    return nullptr;
}

// Carries the name to look for through the list's untyped argument. It lives on the stack of
// dictobj_modify, so modify_instance must not keep the pointer.
struct ModifyWalk {
    t_symbol *name;
};

t_atom_long modify_instance(void *element, void *arg)
{
    auto *inst = static_cast<t_dictobj *>(element);
    auto *walk = static_cast<ModifyWalk *>(arg);
    // Names are interned symbols, so comparing the pointers is enough.
    if (!inst || inst->name != walk->name)
        return 0;
    const t_dictobj_syms &ss = dictobj_syms();
    object_notify(&inst->ob, ss.modified, nullptr);
    // Only an embedding instance marks its patcher dirty. If no patcher is found under ss.P, the
    // instance has still been notified and nothing else happens.
    if (inst->embed) {
        t_object *patcher = nullptr;
        if (object_obex_lookup(inst, ss.P, &patcher) == 0 && patcher)
            object_attr_setlong(patcher, ss.dirty, 1);
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------- shared state

t_linklist *dictobj_instances()
{
    // The list is made and flagged inside one call_once, so a second thread cannot see it before
    // its flags are set or create another one.
    std::call_once(s_instances_once, [] {
        s_all_dictobj_instances = linklist_new();
        // The list only points at its instances; they free themselves.
        linklist_flags(s_all_dictobj_instances, CONTAINER_FLAG_DATA);
    });
    return s_all_dictobj_instances;
}

char dictobj_silent_exchange(char value)
{
    // Handing back the previous value lets the caller restore it after its lookup. That also makes
    // nesting work: an inner caller that found 1 puts back 1, not 0.
    char old = s_silent;
    s_silent = value;
    return old;
}

const t_dictobj_syms &dictobj_syms()
{
    // The values fill the struct in the order its members are declared, so a symbol added here
    // needs its member at the same position, or the later ones shift. The static is built on the
    // first call.
    static const t_dictobj_syms s_syms{gensym("dictionary"), gensym("modified"), gensym("data"),
                                       gensym("dirty"),      gensym("#P"),       gensym("#D"),
                                       gensym("nobox"),      gensym("box"),      gensym("dictwrap"),
                                       gensym("atomarray"),  gensym("string")};
    return s_syms;
}

bool dictobj_isdictionary(const t_object *o)
{
    return is_dict(o);
}

bool dictobj_iswrapper(const t_object *o)
{
    // Null and invalid objects are ruled out before the class name is asked for. A true result is
    // what allows dictobj_convertatoms to cast the object to t_dictobj.
    return o && !object_isnogood(const_cast<t_object *>(o)) && data_classname(o) == dictobj_syms().dictclass;
}

void outlet_atoms_prefix(void *outlet, t_symbol *prefix, long ac, t_atom *av)
{
    if (!outlet)
        return;
    // The outlet calls take the count as a short. Without the limit, 40000 atoms would turn into a
    // count of -25536; with it, the atoms past 32767 are dropped.
    if (ac > 32767)
        ac = 32767;
    // A null or empty prefix counts as no prefix, and the atoms then go out on their own.
    if (prefix && prefix != ps_)
        outlet_anything(outlet, prefix, short(ac), av);
    else
        outlet_atoms(outlet, short(ac), av);
}

void outlet_atomarray(void *outlet, t_atomarray *a)
{
    if (!outlet || !a)
        return;
    // The atoms sent are a copy that is freed at the end, so the array may change while receivers
    // run, but no receiver may keep the pointer.
    long ac = 0;
    t_atom *av = nullptr;
    if (atomarray_copyatoms(a, &ac, &av) != 0)
        return;
    if (ac > 32767)
        ac = 32767;
    // A leading symbol becomes the message name and is not counted as an argument: the three atoms
    // "set 1 2" go out as set with two. An empty array, or one that starts with a number, goes out
    // as a list.
    if (ac <= 0 || !av || av[0].type != A_SYM)
        outlet_list(outlet, ps_list, short(ac), av);
    else
        outlet_anything(outlet, av[0].value.w_sym, short(ac - 1), av + 1);
    if (av)
        sysmem_freeptr(av);
}

// ---------------------------------------------------------------- registration

t_dictionary *dictobj_register(t_dictionary *d, t_symbol **name)
{
    if (!d || !name)
        return nullptr;
    // A missing name is replaced by a unique one and written back through name, so the caller
    // reads the final name there. The result is the registry's and can be null, which callers have
    // to check.
    if (!*name || *name == ps_)
        *name = symbol_unique();
    return reinterpret_cast<t_dictionary *>(
        object_register(dictobj_syms().dictionary, *name, reinterpret_cast<t_object *>(d)));
}

t_kiv_err dictobj_unregister(t_dictionary *d)
{
    if (!d)
        return KIV_ERR_INVALID_PTR;
    return object_unregister(reinterpret_cast<t_object *>(d));
}

t_dictionary *dictobj_findregistered_retain(t_symbol *name)
{
    if (!name)
        return nullptr;
    t_object *o = object_findregistered(dictobj_syms().dictionary, name);
    if (!is_dict(o))
        return nullptr;
    // The reference is taken only after the object has proved to be a dictionary, so a null result
    // owes nothing, while any other result has to be paired with dictobj_release.
    object_retain(o);
    return reinterpret_cast<t_dictionary *>(o);
}

t_kiv_err dictobj_release(t_dictionary *d)
{
    if (!d)
        return KIV_ERR_INVALID_PTR;
    return object_release(reinterpret_cast<t_object *>(d));
}

t_dictionary *dictobj_findregistered_clone(t_symbol *name)
{
    t_dictionary *d = dictobj_findregistered_retain(name);
    if (!d)
        return nullptr;
    // The reference held here keeps the source alive during the copying and is dropped even when
    // the clone fails. The copy is not registered and belongs to the caller.
    auto *copy = reinterpret_cast<t_dictionary *>(object_clone(reinterpret_cast<t_object *>(d)));
    dictobj_release(d);
    return copy;
}

t_symbol *dictobj_namefromptr(t_dictionary *d)
{
    if (!d)
        return nullptr;
    t_symbol *ns = nullptr;
    t_symbol *name = nullptr;
    // An object registered under another namespace counts as unnamed here, because its name would
    // not find it among the dictionaries.
    if (object_findregisteredbyptr(&ns, &name, reinterpret_cast<t_object *>(d)) != 0 ||
        ns != dictobj_syms().dictionary)
        return nullptr;
    return name;
}

void dictobj_modify(t_object *xo, t_dictionary *d)
{
    auto *x = reinterpret_cast<t_dictobj *>(xo);
    if (!x)
        return;
    const t_dictobj_syms &ss = dictobj_syms();
    // A null d stands for the instance's own dictionary. If d is a different one, as when a nested
    // dictionary was changed, both d and the instance's dictionary are notified.
    if (!d)
        d = x->dictionary;
    if (d)
        object_notify(reinterpret_cast<t_object *>(d), ss.modified, nullptr);
    if (x->dictionary && d != x->dictionary)
        object_notify(reinterpret_cast<t_object *>(x->dictionary), ss.modified, nullptr);
    // The last step reaches the instances that share the name, x included if it is in the list, so
    // one change is announced to them all.
    ModifyWalk walk{x->name};
    linklist_funall(dictobj_instances(), modify_instance, &walk);
}

// ---------------------------------------------------------------- key paths

t_kiv_err dictobj_key_parse(t_object *x, t_dictionary *d, t_atom *akey, char create, t_dictionary **dout,
                            t_symbol **kout, int32_t *index)
{
    // On failure neither dout nor kout is written. Dictionaries made for earlier segments of the
    // path stay in d even if a later segment fails.
    std::string text;
    if (!d || !key_text(akey, text))
        return KIV_ERR_GENERIC;
    t_dictionary *current = d;
    std::string key = text;
    // For "a::b::c" the walk goes through a and b and returns b's dictionary with the key c. The
    // last segment is not looked up, so it may name a missing entry. A path ending in "::" gives
    // an empty key.
    if (text.find("::") != std::string::npos) {
        if (text.size() > 2047)
            text.resize(2047);
        std::vector<std::string> segments;
        size_t start = 0;
        for (;;) {
            size_t cut = text.find("::", start);
            if (cut == std::string::npos) {
                segments.push_back(text.substr(start));
                break;
            }
            segments.push_back(text.substr(start, cut - start));
            start = cut + 2;
        }
        key = segments.back();
        segments.pop_back();
        for (const std::string &seg : segments) {
            t_symbol *segsym = gensym(seg.c_str());
            // The whole segment is tried as a plain key first, so an entry literally named "x[1]"
            // is preferred to reading the brackets as an index.
            if (t_dictionary *next = dictionary_value(current, segsym)) {
                current = next;
                continue;
            }
            const size_t open = seg.find('[');
            if (!seg.empty() && seg.back() == ']' && open != std::string::npos) {
                // One value of a key: it has to be a dictionary to walk into.
                // Going on in the current dictionary instead would write to
                // the wrong place, and making one here would destroy the
                // key's other values, so anything else ends the walk.
                const long n = std::strtol(seg.c_str() + open + 1, nullptr, 10);
                long ac = 0;
                t_atom *av = nullptr;
                if (n >= 0 && dictionary_get_ex(current, segsym, &ac, &av, nullptr) == 0 && ac == 1 && av &&
                    av[0].type == A_OBJ && is_dict(av[0].value.w_obj)) {
                    current = reinterpret_cast<t_dictionary *>(av[0].value.w_obj);
                    continue;
                }
            } else if (create) {
                // Only a segment that does not have the bracket form is created. Once appended,
                // the new dictionary belongs to its parent, so it is freed here only when
                // appending failed.
                t_dictionary *made = dictionary_new();
                if (!made ||
                    dictionary_appenddictionary(current, segsym, reinterpret_cast<t_object *>(made)) != 0) {
                    if (made)
                        object_free(made);
                    return KIV_ERR_GENERIC;
                }
                current = made;
                continue;
            }
            // Silence suppresses the message only; the caller gets the same error code.
            if (!s_silent)
                object_error(x, "no dictionary named %s, cannot access values", seg.c_str());
            return KIV_ERR_GENERIC;
        }
    }
    // With index given, "pitch[2]" yields the key pitch and the index 2. Without brackets *index
    // is left alone, so the caller has to preset it. With a null index the brackets stay part of
    // the key.
    const size_t open = key.find('[');
    if (index && !key.empty() && key.back() == ']' && open != std::string::npos) {
        *index = int32_t(std::strtol(key.c_str() + open + 1, nullptr, 0));
        key.resize(open);
    }
    *dout = current;
    *kout = gensym(key.c_str());
    return KIV_ERR_NONE;
}

t_symbol *dictobj_atomtotype(const t_atom *a)
{
    if (!a)
        return ps_;
    switch (a->type) {
    case A_NOTHING:
        return gensym("null");
    case A_LONG:
        return gensym("int");
    case A_FLOAT:
        return gensym("float");
    case A_SYM:
        return gensym("symbol");
    case A_OBJ: {
        t_object *o = a->value.w_obj;
        if (!o || object_isnogood(o))
            return ps_;
        // Tested before the class name is used, so that an atom array is reported as "array". An
        // empty symbol means that no type could be told.
        if (data_isatomarray(o))
            return gensym("array");
        t_symbol *name = object_classname(o);
        return name ? name : ps_;
    }
    default:
        return ps_;
    }
}

// ---------------------------------------------------------------- values

t_kiv_err dictobj_convertatoms(long ac, const t_atom *src, t_object *, t_atom *dst)
{
    // Empty input counts as success and leaves dst untouched. Otherwise dst needs room for ac
    // atoms.
    if (!src || !dst || ac <= 0)
        return KIV_ERR_NONE;
    const t_dictobj_syms &ss = dictobj_syms();
    for (long i = 0; i < ac; i++) {
        dst[i] = src[i];
        t_object *o = nullptr;
        if (src[i].type == A_OBJ) {
            o = src[i].value.w_obj;
        } else if (src[i].type == A_SYM && src[i].value.w_sym) {
            // A symbol is resolved only if it splits into the dictionary namespace and a
            // registered name. Otherwise it stays the symbol that was copied above.
            t_symbol *ns = nullptr;
            t_symbol *name = nullptr;
            if (reg_object_singlesym_split(src[i].value.w_sym, &ns, &name) == 0 && ns == ss.dictionary)
                o = object_findregistered(ns, name);
        }
        if (!o || object_isnogood(o))
            continue;
        // Wrappers, dictionaries and strings are replaced by clones, which the receiver of dst
        // then has to free. Other objects keep the shared pointer, and a failed clone leaves the
        // source atom in place.
        t_object *made = nullptr;
        if (dictobj_iswrapper(o)) {
            t_dictionary *wrapped = reinterpret_cast<t_dictobj *>(o)->dictionary;
            made = wrapped ? reinterpret_cast<t_object *>(dictionary_clone(wrapped)) : nullptr;
        } else if (data_isdictionary(o) || data_isstring(o)) {
            made = object_clone(o);
        } else {
            atom_setobj(&dst[i], o);
            continue;
        }
        if (made)
            atom_setobj(&dst[i], made);
    }
    return KIV_ERR_NONE;
}

long dictobj_validate(t_dictionary *templ, t_dictionary *candidate)
{
    if (!templ || !candidate)
        return 0;
    long count = 0;
    t_symbol **keys = nullptr;
    dictionary_getkeys_ordered(templ, &count, &keys);
    long ok = 1;
    for (long i = 0; i < count && ok; i++) {
        long tc = 0, cc = 0;
        t_atom *tv = nullptr, *cv = nullptr;
        // Every template key has to exist in the candidate with at least one value. Keys found
        // only in the candidate are not looked at.
        if (dictionary_getatoms(candidate, keys[i], &cc, &cv) != 0 || cc < 1) {
            ok = 0;
            break;
        }
        dictionary_getatoms(templ, keys[i], &tc, &tv);
        // A first value of * accepts whatever the candidate holds, but the key must still be
        // there, since that was tested before.
        if (tc > 0 && tv[0].type == A_SYM && tv[0].value.w_sym == gensym("*"))
            continue;
        // A candidate with fewer values than the template cannot satisfy it.
        if (cc < tc) {
            ok = 0;
            break;
        }
        // Types and raw values have to match, so the integer 1 does not match the float 1.0, and
        // symbols match by identity. Extra values pass: the template "1 2" accepts "1 2 3" but
        // refuses "1".
        for (long j = 0; j < tc; j++)
            if (tv[j].type != cv[j].type || tv[j].value.w_long != cv[j].value.w_long) {
                ok = 0;
                break;
            }
    }
    if (keys)
        dictionary_freekeys(templ, count, keys);
    return ok;
}

long dictobj_atom_safety(t_atom *a)
{
    return dictobj_atom_safety_flags(a, 0);
}

long dictobj_atom_safety_flags(t_atom *a, long flags)
{
    // The result is 1 when the atom was rewritten as a symbol and 0 when it held no object and was
    // left alone.
    if (!a || a->type != A_OBJ)
        return 0;
    t_object *o = a->value.w_obj;
    const t_dictobj_syms &ss = dictobj_syms();
    if (is_dict(o)) {
        auto *d = reinterpret_cast<t_dictionary *>(o);
        t_symbol *name = dictobj_namefromptr(d);
        if (!name) {
            // Without flag 1 an unnamed dictionary is not registered just to be shown; the atom
            // gets the generic text.
            if (!(flags & 1)) {
                atom_setsym(a, ps_dictionary_object ? ps_dictionary_object : gensym("<dictionary-object>"));
                return 1;
            }
            if (!dictobj_register(d, &name)) {
                // The registry freed d: nothing of it may be named.
                atom_setsym(a, ps_dictionary_object ? ps_dictionary_object : gensym("<dictionary-object>"));
                return 1;
            }
        } else if (flags & 1) {
            // Only a dictionary that already had a name gets this extra reference, and the caller
            // has to release it. One registered just above gets none.
            object_retain(o);
        }
        // The symbol carries both namespace and name, as in obj:dictionary:foo, so
        // dictobj_convertatoms can find the dictionary again. The fallback builds the same form by
        // hand.
        t_symbol *single = reg_object_singlesym(ss.dictionary, name);
        if (!single) {
            object_error(nullptr, "could not create registered object single symbol for %s", name->name);
            std::string text = std::string("obj:dictionary:") + name->name;
            single = gensym(text.c_str());
        }
        atom_setsym(a, single);
        return 1;
    }
    // These objects have no registered name to pass on, so the text tells only their kind and
    // cannot be resolved back to the object.
    if (data_isatomarray(o))
        atom_setsym(a, ps_atomarray_object ? ps_atomarray_object : gensym("<atomarray-object>"));
    else if (data_isstring(o))
        atom_setsym(a, ps_string_object ? ps_string_object : gensym("<string-object>"));
    else
        atom_setsym(a, ps_other_object ? ps_other_object : gensym("<other-object>"));
    return 1;
}

void dictobj_atom_release(t_atom *a)
{
    if (a && a->type == A_OBJ && is_dict(a->value.w_obj))
        object_release(a->value.w_obj);
}

t_kiv_err dictobj_outlet_atoms(void *outlet, long ac, t_atom *av)
{
    return dictobj_outlet_atoms_prefix(outlet, nullptr, ac, av);
}

t_kiv_err dictobj_outlet_atoms_prefix(void *outlet, t_symbol *prefix, long ac, t_atom *av)
{
    if (ac <= 0 || !av || av[0].type != A_OBJ) {
        outlet_atoms_prefix(outlet, prefix, ac, av);
        return KIV_ERR_NONE;
    }
    const t_dictobj_syms &ss = dictobj_syms();
    // A lone dictionary leaves as the two atoms "dictionary foo". If it has no name it is
    // registered first, and when that fails nothing is sent, because d may no longer be used.
    if (ac == 1 && is_dict(av[0].value.w_obj)) {
        auto *d = reinterpret_cast<t_dictionary *>(av[0].value.w_obj);
        t_symbol *name = dictobj_namefromptr(d);
        if (!name && !dictobj_register(d, &name))
            return KIV_ERR_GENERIC;
        // Receivers run inside the outlet call and may drop their own references. This one keeps d
        // alive until they return.
        object_retain(reinterpret_cast<t_object *>(d));
        t_atom out[2];
        atom_setsym(&out[0], ss.dictionary);
        atom_setsym(&out[1], name);
        outlet_atoms_prefix(outlet, prefix, 2, out);
        dictobj_release(d);
        return KIV_ERR_NONE;
    }
    if (ac == 1) {
        // The rewriting is done on a copy, so the caller's atom still holds its object afterwards.
        t_atom copy = av[0];
        dictobj_atom_safety(&copy);
        outlet_atoms_prefix(outlet, prefix, 1, &copy);
        return KIV_ERR_NONE;
    }
    std::vector<t_atom> copy(av, av + ac);
    // The references taken for registered dictionaries keep them alive
    // while the receivers look their names up; they are dropped afterwards
    // so that sending a list does not leak them.
    std::vector<t_object *> held;
    for (t_atom &a : copy) {
        t_object *o = a.type == A_OBJ ? a.value.w_obj : nullptr;
        // The name has to be checked before the safety call, which registers unnamed dictionaries
        // and would make them all look named. Only those named beforehand received a reference
        // that must be released.
        const bool named = is_dict(o) && dictobj_namefromptr(reinterpret_cast<t_dictionary *>(o));
        if (dictobj_atom_safety_flags(&a, 1) && named)
            held.push_back(o);
    }
    outlet_atoms_prefix(outlet, prefix, ac, copy.data());
    for (t_atom &a : copy)
        dictobj_atom_release(&a);
    for (t_object *o : held)
        object_release(o);
    return KIV_ERR_NONE;
}
