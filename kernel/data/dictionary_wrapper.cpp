// The wrapper class "dictwrap": the dict box's access to a named dictionary
// for code that creates objects by class name and calls methods that hand a
// value back, outside the patcher graph. It shares the box's instance,
// constructor, free function and handlers; its outlets are null, so that
// where the box would send, the wrapper returns.
#include "kiv_atomarray.h"
#include "kiv_atoms.h"
#include "kiv_attrdecl.h"
#include "kiv_attributes.h"
#include "kiv_class.h"
#include "kiv_dictionary.h"
#include "kiv_dictobj.h"
#include "kiv_dispatch.h"
#include "kiv_json.h"
#include "kiv_memory.h"
#include "kiv_obex.h"
#include "kiv_object.h"
#include "kiv_registry.h"
#include "kiv_sched.h"
#include "kiv_string.h"
#include "kiv_symbols.h"

#include "kernel/data/data_classes.h"
#include "kernel/data/dict_object_internal.h"

#include <cstddef>
#include <initializer_list>

namespace
{

// Registers a class whose instances are t_dictobj and gives it handlers of one shape. A handler
// checks what it needs, calls the dictobj_ function that does the work, returns an error code and,
// where it has an answer, writes it to rv. Values read from a dictionary go through
// dictwrap_atoms_rval, which picks the form a caller can hold: a plain atom, an atom array or a
// new wrapper. dictwrap_initclass must have run before wrappers are made; the pointer below stays
// null until it has finished, and also stops a second registration.
t_kivclass *s_dictwrap_class;

// The class flag that marks a class whose methods return their results.
constexpr t_atom_long k_flag_returning = 0x2;

t_object *ob(t_dictobj *x)
{
    return &x->ob;
}

// Answers null for a missing argument, which the callers turn into KIV_ERR_GENERIC. The count is
// tested first, so av is not read when there are no atoms.
t_symbol *key_of(long ac, t_atom *av)
{
    return ac > 0 && av ? atom_getsym(av) : nullptr;
}

t_kiv_err wrap_clear(t_dictobj *x, t_symbol *, long, t_atom *, t_atom *)
{
    if (!x->dictionary)
        return KIV_ERR_GENERIC;
    dictobj_do_clear(x);
    return KIV_ERR_NONE;
}

t_kiv_err wrap_remove(t_dictobj *x, t_symbol *, long ac, t_atom *av, t_atom *)
{
    t_symbol *key = key_of(ac, av);
    if (!x->dictionary || !key)
        return KIV_ERR_GENERIC;
    return dictobj_do_remove(x, key);
}

t_kiv_err wrap_clone(t_dictobj *x, t_symbol *, long ac, t_atom *av, t_atom *)
{
    t_symbol *name = key_of(ac, av);
    if (!x->dictionary || !name)
        return KIV_ERR_GENERIC;
    dictobj_do_clone(x, name);
    return KIV_ERR_NONE;
}

// Looks up the value in two steps: the parser turns the first atom into the dictionary that holds
// the value, the key in it and perhaps an index, then the atoms are fetched from that dictionary,
// which need not be x->dictionary itself. The parser is given no count, so the ac test here is
// what guarantees an atom to read.
t_kiv_err wrap_get(t_dictobj *x, t_symbol *, long ac, t_atom *av, t_atom *rv)
{
    if (ac < 1 || !av || !x->dictionary)
        return KIV_ERR_GENERIC;
    t_dictionary *d = nullptr;
    t_symbol *key = nullptr;
    int32_t index = -1;
    const char old = dictobj_silent_exchange(x->quiet);
    const t_kiv_err err = dictobj_key_parse(ob(x), x->dictionary, av, 0, &d, &key, &index);
    // Restored before err is looked at, so that a failed parse does not leave this instance's
    // quiet setting in force for others.
    dictobj_silent_exchange(old);
    if (err)
        return KIV_ERR_GENERIC;
    long n = 0;
    t_atom *values = nullptr;
    if (dictionary_getatoms(d, key, &n, &values) != 0 || n < 1 || !values)
        return KIV_ERR_GENERIC;
    // The index stays at -1 when the key names none, and then the whole value is answered. With n
    // = 3, index 2 answers the last atom and index 3 is an error.
    if (index >= 0) {
        if (index >= n)
            return KIV_ERR_GENERIC;
        return dictwrap_atoms_rval(rv, 1, &values[index]);
    }
    return dictwrap_atoms_rval(rv, n, values);
}

t_kiv_err wrap_set(t_dictobj *x, t_symbol *, long ac, t_atom *av, t_atom *)
{
    return dictobj_do_set(x, ac, av, false);
}

// Differs from wrap_set only in the final true. Neither tests the dictionary or the arguments
// here; the code from dictobj_do_set is passed on unchanged.
t_kiv_err wrap_replace(t_dictobj *x, t_symbol *, long ac, t_atom *av, t_atom *)
{
    return dictobj_do_set(x, ac, av, true);
}

t_kiv_err wrap_append(t_dictobj *x, t_symbol *, long ac, t_atom *av, t_atom *)
{
    return dictobj_do_append(x, ac, av);
}

t_kiv_err wrap_parse(t_dictobj *x, t_symbol *s, long ac, t_atom *av, t_atom *)
{
    return dictobj_do_parse(x, s, ac, av);
}

t_kiv_err wrap_setparse(t_dictobj *x, t_symbol *s, long ac, t_atom *av, t_atom *)
{
    return dictobj_do_setparse(x, s, ac, av);
}

t_kiv_err wrap_getkeys(t_dictobj *x, t_symbol *, long ac, t_atom *av, t_atom *rv)
{
    if (!x->dictionary || !rv)
        return KIV_ERR_GENERIC;
    // Without an argument the mode is 0. A null array is an error here, while wrap_getnames
    // answers an empty array instead.
    t_atomarray *a = dictobj_keys_array(x, ac > 0 && av ? long(atom_getlong(av)) : 0);
    if (!a)
        return KIV_ERR_GENERIC;
    atom_setobj(rv, a);
    return KIV_ERR_NONE;
}

t_kiv_err wrap_contains(t_dictobj *x, t_symbol *, long ac, t_atom *av, t_atom *rv)
{
    t_symbol *key = key_of(ac, av);
    if (!x->dictionary || !key || !rv)
        return KIV_ERR_GENERIC;
    atom_setlong(rv, dictobj_do_contains(x, key));
    return KIV_ERR_NONE;
}

// The instance is not used, so this works even when the wrapper has no dictionary.
t_kiv_err wrap_getnames(t_dictobj *, t_symbol *, long ac, t_atom *av, t_atom *rv)
{
    if (!rv)
        return KIV_ERR_GENERIC;
    t_atomarray *a = dictobj_names_array(ac > 0 && av ? long(atom_getlong(av)) : 0);
    if (!a)
        a = atomarray_new(0, nullptr);
    if (!a)
        return KIV_ERR_GENERIC;
    atom_setobj(rv, a);
    return KIV_ERR_NONE;
}

t_kiv_err wrap_getsize(t_dictobj *x, t_symbol *, long ac, t_atom *av, t_atom *rv)
{
    t_symbol *key = key_of(ac, av);
    if (!x->dictionary || !key || !rv)
        return KIV_ERR_GENERIC;
    const t_atom_long size = dictobj_getsize(ob(x), key);
    // A negative size is reported as 0 with success: -1 becomes 0, 4 stays 4.
    atom_setlong(rv, size < 0 ? 0 : size);
    return KIV_ERR_NONE;
}

t_kiv_err wrap_gettype(t_dictobj *x, t_symbol *, long ac, t_atom *av, t_atom *rv)
{
    t_symbol *key = key_of(ac, av);
    if (!x->dictionary || !key || !rv)
        return KIV_ERR_GENERIC;
    t_atom type = dictobj_gettype(ob(x), key);
    // Callers must look at the atom's type: a symbol names the type, and the number 0 means that
    // none was found.
    if (type.type == A_SYM)
        *rv = type;
    else
        atom_setlong(rv, 0);
    return KIV_ERR_NONE;
}

t_kiv_err wrap_stringify(t_dictobj *x, t_symbol *, long, t_atom *, t_atom *rv)
{
    if (!x->dictionary || !rv)
        return KIV_ERR_GENERIC;
    t_jsonwriter *writer = jsonwriter_new();
    if (!writer)
        return KIV_ERR_GENERIC;
    t_handle text = nullptr;
    // Errors are kept in err instead of returned at once, so that every path from here reaches the
    // object_free of the writer.
    t_kiv_err err = jsonwriter_writedictionary(writer, x->dictionary);
    if (!err)
        err = jsonwriter_getoutput(writer, &text);
    if (!err && text && *text) {
        // A later call reuses the same string object, so a reference answered earlier shows the
        // new text too.
        if (x->text)
            string_replace(x->text, *text);
        else
            x->text = string_new(*text);
    }
    object_free(writer);
    // The caller frees what it is answered; the wrapper keeps its string,
    // so the caller gets a reference to it.
    if (err || !x->text || object_retain(reinterpret_cast<t_object *>(x->text)) != 0)
        return KIV_ERR_GENERIC;
    atom_setobj(rv, x->text);
    return KIV_ERR_NONE;
}

// Serves three method names, so the selector s is passed on to dictobj_read_msg. KIV_ERR_NONE says
// only that there was a dictionary and the call was made; its outcome is not reported.
t_kiv_err wrap_import(t_dictobj *x, t_symbol *s, long ac, t_atom *av, t_atom *)
{
    if (!x->dictionary)
        return KIV_ERR_GENERIC;
    dictobj_read_msg(x, s, ac, av);
    return KIV_ERR_NONE;
}

t_kiv_err wrap_export(t_dictobj *x, t_symbol *, long ac, t_atom *av, t_atom *)
{
    t_symbol *name = key_of(ac, av);
    if (!x->dictionary || !name)
        return KIV_ERR_GENERIC;
    dictobj_write_msg(x, name);
    return KIV_ERR_NONE;
}

t_kiv_err wrap_writeagain(t_dictobj *x, t_symbol *, long, t_atom *, t_atom *)
{
    if (!x->dictionary)
        return KIV_ERR_GENERIC;
    dictobj_writeagain_msg(x);
    return KIV_ERR_NONE;
}

t_kiv_err wrap_pull(t_dictobj *x, t_symbol *, long ac, t_atom *av, t_atom *)
{
    t_symbol *name = key_of(ac, av);
    if (!x->dictionary || !name)
        return KIV_ERR_GENERIC;
    dictobj_pull_from_coll(x, name);
    return KIV_ERR_NONE;
}

t_kiv_err wrap_push(t_dictobj *x, t_symbol *, long ac, t_atom *av, t_atom *)
{
    t_symbol *name = key_of(ac, av);
    if (!x->dictionary || !name)
        return KIV_ERR_GENERIC;
    dictobj_push_to_coll(x, name);
    return KIV_ERR_NONE;
}

// Accepts a function of any type, so the compiler will not catch a wrong signature: fn must take
// the instance, selector, count, atoms and result atom, as the wrap_ functions do.
template <class F> void add(t_kivclass *c, F fn, const char *name)
{
    class_addmethod(c, data_method(fn), name, A_GIMMEBACK, 0);
}

void method_atomex(t_kivclass *c, const char *name)
{
    t_object *m = class_getmethod_object(c, gensym(name));
    t_object *attr = m ? attribute_new_parse("atomex", gensym("long"), 0, "1") : nullptr;
    // The attribute is freed here only if the method object did not take it.
    if (attr && object_addattr(m, attr) != 0)
        object_free(attr);
}

} // namespace

t_kivclass *dictwrap_class()
{
    return s_dictwrap_class;
}

// Answers by count and type: a single dictionary becomes a new wrapper, any other single atom is
// copied as it is, and several atoms become an atom array. So 5 gives 5, and 1 2 3 gives an array
// of three.
t_kiv_err dictwrap_atoms_rval(t_atom *rv, long ac, t_atom *av)
{
    if (!rv || ac < 1 || !av)
        return KIV_ERR_GENERIC;
    if (ac == 1 && av[0].type == A_OBJ && dictobj_isdictionary(av[0].value.w_obj)) {
        auto *w = static_cast<t_dictobj *>(dictobj_new(ps_dictwrap, 0, nullptr));
        if (!w)
            return KIV_ERR_GENERIC;
        // The contents are cloned into the wrapper's own dictionary, so the caller is not handed
        // the stored one.
        if (w->dictionary)
            dictionary_clone_to_existing(reinterpret_cast<t_dictionary *>(av[0].value.w_obj), w->dictionary);
        atom_setobj(rv, w);
        return KIV_ERR_NONE;
    }
    if (ac == 1) {
        *rv = av[0];
        return KIV_ERR_NONE;
    }
    auto *a = static_cast<t_atomarray *>(object_new(dictobj_syms().nobox, dictobj_syms().atomarray, ac, av));
    if (!a)
        return KIV_ERR_GENERIC;
    atom_setobj(rv, a);
    return KIV_ERR_NONE;
}

void dictwrap_initclass(void)
{
    if (s_dictwrap_class)
        return;
    t_kivclass *c = class_new("dictwrap", data_method(dictobj_new), data_method(dictobj_free),
                              long(sizeof(t_dictobj)), nullptr, A_GIMME, 0);
    if (!c)
        return;
    add(c, wrap_clear, "clear");
    add(c, wrap_remove, "remove");
    add(c, wrap_clone, "clone");
    add(c, wrap_get, "get");
    add(c, wrap_set, "set");
    add(c, wrap_replace, "replace");
    add(c, wrap_append, "append");
    add(c, wrap_parse, "parse");
    add(c, wrap_setparse, "setparse");
    add(c, wrap_getkeys, "getkeys");
    add(c, wrap_contains, "contains");
    add(c, wrap_getnames, "getnames");
    add(c, wrap_getsize, "getsize");
    add(c, wrap_gettype, "gettype");
    add(c, wrap_stringify, "stringify");
    add(c, wrap_import, "import_json");
    add(c, wrap_import, "import_yaml");
    add(c, wrap_import, "readany");
    add(c, wrap_export, "export_json");
    add(c, wrap_export, "export_yaml");
    add(c, wrap_writeagain, "writeagain");
    add(c, wrap_pull, "pull_from_coll");
    add(c, wrap_push, "push_to_coll");
    t_symbol *ssym = gensym("symbol");
    // Setting the name runs dictobj_setname instead of just writing the field.
    class_addattr(c, attr_offset_new("name", ssym, 0, nullptr, data_method(dictobj_setname),
                                     long(offsetof(t_dictobj, name))));
    // Has no accessors, so it is written straight into the field; wrap_get reads it afresh on each
    // call.
    class_addattr(
        c, attr_offset_new("quiet", gensym("char"), 0, nullptr, nullptr, long(offsetof(t_dictobj, quiet))));
    c->flags |= k_flag_returning;
    class_register(dictobj_syms().nobox, c);
    // Method objects exist once the class is registered.
    for (const char *m : {"set", "replace", "append", "parse", "setparse"})
        method_atomex(c, m);
    // Set last, so a failed class_new leaves it null and a later call can try again.
    s_dictwrap_class = c;
}
