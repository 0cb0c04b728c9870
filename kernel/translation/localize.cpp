// Interface strings: the grouped words of "kivelements.json" (undo
// transaction names, the things being moved, date names), translated as
// they are read.
#include "kernel/translation/localize.h"

#include <cstdio>

namespace
{

// Maps a context symbol to its string table. It is null until localize_init or the first context
// dictionary makes it.
t_hashtab *s_localize_classtab = nullptr;

// The dictionaries an entry holds: one array of them, or a single one.
template <class F> void each_dictionary(t_dictionary *d, t_symbol *key, F f)
{
    t_object *o = nullptr;
    // The array form is tried first, and items in it that are not dictionaries are skipped. A
    // missing key calls f for nothing.
    if (dictionary_getatomarray(d, key, &o) == 0 && o) {
        long ac = 0;
        t_atom *av = nullptr;
        atomarray_getatoms(reinterpret_cast<t_atomarray *>(o), &ac, &av);
        for (long i = 0; i < ac; ++i)
            if (atomisdictionary(av + i))
                f(reinterpret_cast<t_dictionary *>(atom_getobj(av + i)));
    } else if (dictionary_getdictionary(d, key, &o) == 0 && o) {
        f(reinterpret_cast<t_dictionary *>(o));
    }
}

} // namespace

t_kiv_err localize_class_fromdictionary(t_dictionary *d)
{
    if (!d)
        return -2;
    t_symbol *context = nullptr;
    dictionary_getsym(d, gensym("class"), &context);
    t_hashtab *strings = hashtab_new(0);
    if (!strings)
        return -4;
    // The values are label symbols, not objects that this table owns, so they are marked as plain
    // data.
    hashtab_flags(strings, CONTAINER_FLAG_DATA);
    if (!s_localize_classtab)
        s_localize_classtab = hashtab_new(0);
    // A context without a name could never be asked for.
    if (!context || !s_localize_classtab) {
        object_free(strings);
        return 0;
    }
    // Stored before it is filled: the walk below adds to the same table through its pointer. A
    // context without elements still gets a table, an empty one.
    hashtab_store(s_localize_classtab, context, reinterpret_cast<t_object *>(strings));
    each_dictionary(d, gensym("elements"), [strings](t_dictionary *e) {
        t_symbol *id = nullptr;
        if (dictionary_getsym(e, gensym("id"), &id) != 0 || !id)
            return;
        t_symbol *label = nullptr;
        if (dictionary_getsym(e, gensym("label"), &label) == 0 && label)
            label = symbol_tr(label);
        else
            label = nullptr;
        // An id without a label is stored with null, which localize_lookupstring treats as not
        // found.
        hashtab_storeflags(strings, id, reinterpret_cast<t_object *>(label), CONTAINER_FLAG_DATA);
    });
    return 0;
}

t_kiv_err localize_interface_fromjsonfile(const char *name, int16_t folder)
{
    t_dictionary *d = nullptr;
    const t_kiv_err err = dictionary_read(name, folder, &d);
    if (err != 0 || !d)
        return err ? err : -1;
    each_dictionary(d, gensym("kivelements"), [](t_dictionary *c) { localize_class_fromdictionary(c); });
    // The dictionary can go now, because the string tables hold symbols, which outlive it.
    object_free(d);
    return 0;
}

t_kiv_err localize_interface_fromfile(const char *name, int16_t folder)
{
    char file[512];
    std::snprintf(file, sizeof file, "%s", name ? name : "");
    t_fileinformation info;
    if (path_fileinfo(file, folder, &info) != 0)
        return -1;
    return localize_interface_fromjsonfile(file, folder);
}

void localize_init(void)
{
    int16_t interfaces = 0;
    // A missing folder returns before the table is made, so a later call tries again. Once the
    // table exists, even an empty one, calls do nothing until localize_reset.
    if (s_localize_classtab || path_sysnameinpath("interfaces", &interfaces) != 0)
        return;
    s_localize_classtab = hashtab_new(0);
    localize_interface_fromfile("kivelements.json", interfaces);
}

// Finds the context's table, then the key in it. The text is set even when the result is -1: an
// unknown key "Cut" gives "Cut", and a null key gives "". The characters belong to a symbol, so
// the caller must not free them.
t_kiv_err localize_lookupstring(t_symbol *context, t_symbol *key, const char **text)
{
    if (!text)
        return -2;
    t_object *strings = nullptr;
    t_object *label = nullptr;
    if (context && key && hashtab_lookup(s_localize_classtab, context, &strings) == 0 && strings &&
        hashtab_lookup(reinterpret_cast<t_hashtab *>(strings), key, &label) == 0 && label) {
        *text = reinterpret_cast<t_symbol *>(label)->name;
        return 0;
    }
    *text = key ? key->name : "";
    return -1;
}

void localize_reset(void)
{
    if (s_localize_classtab)
        object_free(s_localize_classtab);
    s_localize_classtab = nullptr;
}
