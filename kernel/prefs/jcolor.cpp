// Interface colours: the table of named colours of the application's own
// interface, the listeners that keep bound attributes following them, and
// colour themes read from and written to ".kivtheme" files.

#include "kernel/object/attributes_internal.h"
#include "kernel/prefs/style_internal.h"
#include "kiv.h"
#include "kiv_folder.h"
#include "kiv_jcolor.h"
#include "kiv_style.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// Holds the interface colours in one hash table keyed by symbol and pushes changes to the objects
// that use them. Linking an attribute gives its object a hidden listener attached to the table; a
// change is written to the table first and then announced, and the listeners read the new value
// back and set the linked attributes. Theme files are dictionaries whose colour entries take the
// same store and announce path, and saving a theme walks the table. jcolor_initclass makes the
// classes and the table, so it has to run before anything is stored or linked.
void themecolor_initclass(void);

namespace
{

t_kivclass *s_color_class;
t_kivclass *s_listener_class;
t_hashtab *s_table;
std::once_flag s_once;

struct ThemeEntry {
    t_symbol *name;
    short folder;
    t_symbol *filename;
};
std::vector<ThemeEntry> s_themes;
t_symbol *s_current_theme;

t_symbol *ps(const char *s)
{
    return gensym(s);
}

// The copy includes the terminator, so "Red" takes 4 bytes. The result is null for a null text and
// also when memory runs out, so readers of a label or category must allow for null.
char *copy_text(const char *s)
{
    if (!s)
        return nullptr;
    size_t n = strlen(s) + 1;
    char *p = static_cast<char *>(sysmem_newptr((long)n));
    if (p)
        memcpy(p, s, n);
    return p;
}

void jcolor_free(t_jcolor *x)
{
    sysmem_freeptr(x->label);
    sysmem_freeptr(x->category);
}

// ---------------------------------------------------------------- listeners

struct t_jcolorlistener {
    t_object ob;
    t_object *owner;
    // The inner table is used as a set: its keys are attribute names, and the value 1 stored with
    // each has no meaning.
    t_hashtab *bindings; // colour id -> table of attribute names
};

// Finds the listener stored in the object's extension table, or makes one when create is true. One
// listener serves all the colours linked to an object.
t_jcolorlistener *listener_of(t_object *x, bool create)
{
    t_object *l = nullptr;
    // The class check guards the cast below, since the extension table returns a plain object
    // pointer.
    if (object_obex_lookup(x, ps("##jcolorlistener##"), &l) == 0 && l && object_class(l) == s_listener_class)
        return reinterpret_cast<t_jcolorlistener *>(l);
    if (!create)
        return nullptr;
    auto *made = static_cast<t_jcolorlistener *>(object_alloc(s_listener_class));
    if (!made)
        return nullptr;
    made->owner = x;
    made->bindings = hashtab_new(3);
    object_obex_store(x, ps("##jcolorlistener##"), &made->ob);
    // Attaching to the colour table is what makes announce reach this listener; without it the
    // bindings would be stored but never followed.
    object_attach_byptr_register(&made->ob, reinterpret_cast<t_object *>(s_table), ps("nobox"));
    return made;
}

void listener_free(t_jcolorlistener *x)
{
    if (s_table)
        object_detach_byptr(&x->ob, reinterpret_cast<t_object *>(s_table));
    if (x->bindings)
        object_free(x->bindings);
}

// Goes through the attribute's setter rather than writing the owner's memory, so the owner reacts
// as it does to any other change of the attribute.
void set_attr_colour(t_object *owner, t_symbol *attr, const t_jrgba &c)
{
    t_atom av[4];
    atom_setfloat(av, c.red);
    atom_setfloat(av + 1, c.green);
    atom_setfloat(av + 2, c.blue);
    atom_setfloat(av + 3, c.alpha);
    object_attr_setvalueof(owner, attr, 4, av);
}

// The message carries the colour's id, not its value. A colour this object isn't linked to ends at
// the bindings lookup, so one announcement costs an unconcerned listener a single lookup.
void listener_notify(t_jcolorlistener *x, t_symbol *, t_symbol *msg, void *, void *data)
{
    if (msg != ps("color_modified") || !data)
        return;
    t_symbol *id = static_cast<t_symbol *>(data);
    t_object *names = nullptr;
    if (hashtab_lookup(x->bindings, id, &names) != 0 || !names)
        return;
    t_jrgba on;
    // The colour is read from the table at this point, so the table must hold the new value before
    // announce is called.
    if (jcolor_getcolor(id, &on, nullptr) != 0)
        return;
    t_atom_long n = 0;
    t_symbol **keys = nullptr;
    // Works on a copied key list, which this method has to free.
    hashtab_getkeys(reinterpret_cast<t_hashtab *>(names), &n, &keys);
    for (t_atom_long i = 0; i < n; i++)
        set_attr_colour(x->owner, keys[i], on);
    if (keys)
        sysmem_freeptr(keys);
}

// A counter to compare with an earlier reading, not a tally of edits: loading one colour from a
// dictionary raises it by 2, once in jcolor_new and once in announce.
std::atomic<long> s_changes{0};

void announce(t_symbol *id)
{
    s_changes++;
    object_notify(reinterpret_cast<t_object *>(s_table), ps("color_modified"), id);
}

// ---------------------------------------------------------------- themes

void list_themes(short folder)
{
    t_folderstate *st = path_openfolder(folder);
    if (!st)
        return;
    t_fourcc type = 0;
    char name[MAX_PATH_CHARS];
    while (path_foldernextfile(st, &type, name, 0)) {
        const char *dot = strstr(name, ".kivtheme");
        if (!dot)
            continue;
        // The shown name is the part before the extension: "dark.kivtheme" is listed as "dark",
        // with the full file name kept beside it.
        s_themes.push_back({gensym(std::string(name, (size_t)(dot - name)).c_str()), folder, gensym(name)});
    }
    path_closefolder(st);
}

long colortheme_get(void *, void *, long *argc, t_atom **argv)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc))
        return -4;
    atom_setsym(*argv, s_current_theme ? s_current_theme : ps("default"));
    return 0;
}

long colortheme_set(void *, void *, long argc, t_atom *argv)
{
    // Choosing a theme takes effect when it is loaded, not here.
    if (argc > 0 && argv && atom_gettype(argv) == A_SYM)
        s_current_theme = atom_getsym(argv);
    return 0;
}

} // namespace

void style_appendcolour(t_dictionary *d, const char *key, const t_jrgba &c)
{
    t_atom av[4];
    atom_setfloat(av, c.red);
    atom_setfloat(av + 1, c.green);
    atom_setfloat(av + 2, c.blue);
    atom_setfloat(av + 3, c.alpha);
    dictionary_appendatoms(d, gensym(key), 4, av);
}

// ---------------------------------------------------------------- the table

void jcolor_initclass(void)
{
    // Runs once per process, so the public entry points can call jcolor_initclass freely. The
    // listener class must exist before listener_of compares against it or allocates from it.
    std::call_once(s_once, [] {
        s_color_class =
            class_new("jcolor", nullptr, as_method(jcolor_free), (long)sizeof(t_jcolor), nullptr, 0, 0);
        class_register(ps("nobox"), s_color_class);
        s_listener_class = class_new("jcolorlistener", nullptr, as_method(listener_free),
                                     (long)sizeof(t_jcolorlistener), nullptr, 0, 0);
        class_addmethod(s_listener_class, as_method(listener_notify), "notify", A_CANT, 0);
        class_register(ps("nobox"), s_listener_class);
        s_table = hashtab_new(0);
        // Publishes the table through a symbol, so code elsewhere can find it by name without
        // calling jcolor_table.
        ps("jcolor_id2color")->thing = reinterpret_cast<t_object *>(s_table);
        s_current_theme = ps("default");
    });
}

t_object *jcolor_table(void)
{
    return reinterpret_cast<t_object *>(s_table);
}

// Makes a colour and stores it under its id without announcing it. A caller that wants linked
// attributes to follow must announce afterwards, as jcolor_fromdictionary does. Label and category
// are copied, so the caller's strings may go away after the call.
t_jcolor *jcolor_new(t_symbol *id, const t_jrgba *oncolor, const t_jrgba *offcolor, long flags,
                     const char *label, const char *category)
{
    jcolor_initclass();
    if (!id)
        return nullptr;
    auto *x = static_cast<t_jcolor *>(object_alloc(s_color_class));
    if (!x)
        return nullptr;
    x->id = id;
    s_changes++;
    x->oncolor = oncolor ? *oncolor : t_jrgba{0, 0, 0, 1};
    x->flags = (char)flags;
    // Without an off colour the flag is set, and from then on jcolor_getcolor and jcolor_setcolor
    // leave the off colour alone.
    if (offcolor)
        x->offcolor = *offcolor;
    else
        x->flags |= JCOLOR_FLAG_NOOFF;
    x->label = copy_text(label);
    x->category = copy_text(category);
    hashtab_store(s_table, id, &x->ob);
    return x;
}

// Reads three or four atoms as a colour; alpha is 1 when only three are given. Fewer than three
// give opaque black rather than a partly filled colour.
void jcolor_atoms2color(long argc, t_atom *argv, t_jrgba *c)
{
    if (!c)
        return;
    if (argc < 3 || !argv) {
        *c = {0, 0, 0, 1};
        return;
    }
    // Floats are taken as they are, while integers are read on a 0 to 255 scale: 255 gives 1.0 and
    // 128 gives about 0.502. The type is tested per atom, so an integer alpha of 1 becomes about
    // 0.004, not opaque.
    double v[4] = {0, 0, 0, 1};
    for (long i = 0; i < 4 && i < argc; i++)
        v[i] = atom_gettype(argv + i) == A_FLOAT ? atom_getfloat(argv + i)
                                                 : (double)atom_getlong(argv + i) * 0.00392156862745098;
    *c = {v[0], v[1], v[2], v[3]};
}

t_jcolor *jcolor_fromdictionary(t_dictionary *d)
{
    t_symbol *id = nullptr;
    // The id is the only required entry; a missing or empty one rejects the dictionary. A missing
    // on colour becomes black.
    if (!d || dictionary_getsym(d, ps("id"), &id) != 0 || !id || !*id->name)
        return nullptr;
    long ac = 0;
    t_atom *av = nullptr;
    t_jrgba on, off;
    if (dictionary_getatoms(d, ps("oncolor"), &ac, &av) != 0)
        ac = 0;
    jcolor_atoms2color(ac, av, &on);
    // Whether the entry exists decides if the colour has an off state. An entry that can't be read
    // still counts as present and gives black.
    const bool has_off = dictionary_hasentry(d, ps("offcolor"));
    if (has_off) {
        if (dictionary_getatoms(d, ps("offcolor"), &ac, &av) != 0)
            ac = 0;
        jcolor_atoms2color(ac, av, &off);
    }
    t_atom_long flags = 0;
    dictionary_getlong(d, ps("flags"), &flags);
    const char *label = nullptr, *category = nullptr;
    // Label and category may be stored as a string or as a symbol, so both forms are tried. The
    // string pointers still belong to the dictionary, and jcolor_new copies them before it can be
    // freed.
    if (dictionary_entryisstring(d, ps("label")))
        dictionary_getstring(d, ps("label"), &label);
    else if (t_symbol *s = nullptr; dictionary_getsym(d, ps("label"), &s) == 0 && s)
        label = s->name;
    if (dictionary_entryisstring(d, ps("category")))
        dictionary_getstring(d, ps("category"), &category);
    else if (t_symbol *s = nullptr; dictionary_getsym(d, ps("category"), &s) == 0 && s)
        category = s->name;
    t_jcolor *c = jcolor_new(id, &on, has_off ? &off : nullptr, (long)flags, label, category);
    // Announced after the store, so attributes that were linked before this colour existed receive
    // it now.
    if (c)
        announce(id);
    return c;
}

t_jcolor *jcolor_lookup(t_symbol *id)
{
    t_object *x = nullptr;
    if (!s_table || !id || hashtab_lookup(s_table, id, &x) != 0)
        return nullptr;
    return reinterpret_cast<t_jcolor *>(x);
}

long jcolor_changecount(void)
{
    return s_changes.load();
}

t_kiv_err jcolor_getcolor(t_symbol *id, t_jrgba *oncolor, t_jrgba *offcolor)
{
    t_jcolor *c = jcolor_lookup(id);
    if (!c)
        return -1;
    if (oncolor)
        *oncolor = c->oncolor;
    // When the colour has no off state, the caller's offcolor is left untouched and the call still
    // succeeds. Set a starting value before the call if the result is used regardless.
    if (offcolor && !(c->flags & JCOLOR_FLAG_NOOFF))
        *offcolor = c->offcolor;
    return 0;
}

t_kiv_err jcolor_setcolor(t_symbol *id, const t_jrgba *oncolor, const t_jrgba *offcolor)
{
    t_jcolor *c = jcolor_lookup(id);
    if (!c)
        return -1;
    if (oncolor)
        c->oncolor = *oncolor;
    if (offcolor && !(c->flags & JCOLOR_FLAG_NOOFF))
        c->offcolor = *offcolor;
    // Comes last, because listeners read the table again while it runs.
    announce(id);
    return 0;
}

t_kiv_err jcolor_linkcolor(t_object *x, t_symbol *id, t_symbol *attrname)
{
    jcolor_initclass();
    if (!x || !id || !attrname)
        return -2;
    t_jcolorlistener *l = listener_of(x, true);
    if (!l)
        return -4;
    t_object *names = nullptr;
    // The first attribute linked to a colour makes the set of names; later ones join it, and
    // linking the same attribute twice changes nothing.
    if (hashtab_lookup(l->bindings, id, &names) != 0 || !names) {
        names = reinterpret_cast<t_object *>(hashtab_new(1));
        hashtab_store(l->bindings, id, names);
    }
    hashtab_storelong(reinterpret_cast<t_hashtab *>(names), attrname, 1);
    t_jrgba on;
    // An unknown colour is no error: the link stays, and the attribute is set when the colour is
    // announced.
    if (jcolor_getcolor(id, &on, nullptr) == 0)
        set_attr_colour(x, attrname, on);
    return 0;
}

t_kiv_err jcolor_getnames(long *count, t_symbol ***ids)
{
    if (!count || !ids)
        return -2;
    // The key array is handed to the caller, who must free it with sysmem_freeptr.
    t_atom_long n = 0;
    *ids = nullptr;
    t_kiv_err err = hashtab_getkeys(s_table, &n, ids);
    *count = (long)n;
    return err;
}

// ---------------------------------------------------------------- theme files

t_kiv_err jcolor_loadtheme(const char *filename, short path, long flags)
{
    jcolor_initclass();
    t_dictionary *d = nullptr;
    t_kiv_err err = dictionary_read(filename, path, &d);
    if (err || !d) {
        if (d)
            object_free(d);
        // A read that reports no error but yields no dictionary is turned into -1, so 0 can't be
        // mistaken for a loaded theme.
        return err ? err : -1;
    }
    bool had_colors = false, had_defaults = false;
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_entryisatomarray(d, ps("colors")) && dictionary_getatoms(d, ps("colors"), &ac, &av) == 0) {
        had_colors = true;
        for (long i = 0; i < ac; i++)
            if (atom_gettype(av + i) == A_OBJ && object_classname(atom_getobj(av + i)) == ps("dictionary"))
                jcolor_fromdictionary(reinterpret_cast<t_dictionary *>(atom_getobj(av + i)));
    } else if (dictionary_entryisdictionary(d, ps("colors"))) {
        // A theme of one colour holds its dictionary without an array.
        t_object *one = nullptr;
        had_colors = dictionary_getdictionary(d, ps("colors"), &one) == 0 && one;
        if (had_colors)
            jcolor_fromdictionary(reinterpret_cast<t_dictionary *>(one));
    }
    // Colours are loaded whatever the flags say; bit 2 adds the style defaults and also changes
    // what the result reports. A file with colours but no style defaults returns 0 with flags 0
    // and 1 with flags 2.
    if ((flags & 2) && dictionary_entryisdictionary(d, ps("styledefaults"))) {
        t_object *defaults = nullptr;
        if (dictionary_getdictionary(d, ps("styledefaults"), &defaults) == 0 && defaults) {
            style_defaultcolors_fromdictionary(reinterpret_cast<t_dictionary *>(defaults));
            had_defaults = true;
        }
    }
    object_free(d);
    if (flags & 2)
        return had_defaults ? 0 : 1;
    return had_colors ? 0 : 1;
}

t_dictionary *jcolor_create_current_theme_dictionary(long flags)
{
    jcolor_initclass();
    t_dictionary *d = dictionary_new();
    long n = 0;
    t_symbol **ids = nullptr;
    jcolor_getnames(&n, &ids);
    std::vector<t_symbol *> sorted(ids, ids + n);
    if (ids)
        sysmem_freeptr(ids);
    // Sorting by name makes the written theme independent of hash order, so the same colours give
    // the same sequence in the file.
    std::sort(sorted.begin(), sorted.end(),
              [](t_symbol *a, t_symbol *b) { return strcmp(a->name, b->name) < 0; });
    std::vector<t_atom> colours;
    for (t_symbol *id : sorted) {
        t_jcolor *c = jcolor_lookup(id);
        if (!c)
            continue;
        t_dictionary *e = dictionary_new();
        dictionary_appendsym(e, ps("id"), id);
        style_appendcolour(e, "oncolor", c->oncolor);
        // The entry is left out for colours with no off state, which is how jcolor_fromdictionary
        // recognises them when reading back.
        if (!(c->flags & JCOLOR_FLAG_NOOFF))
            style_appendcolour(e, "offcolor", c->offcolor);
        if (c->category)
            dictionary_appendstring(e, ps("category"), c->category);
        if (c->label)
            dictionary_appendstring(e, ps("label"), c->label);
        t_atom a;
        atom_setobj(&a, e);
        colours.push_back(a);
    }
    t_atomarray *list = atomarray_new((long)colours.size(), colours.data());
    atomarray_flags(list, 1); // the list owns the colour dictionaries
    t_object *array = reinterpret_cast<t_object *>(list);
    dictionary_appendatomarray(d, ps("colors"), array);
    if (flags & 2) {
        t_dictionary *defaults = dictionary_new();
        style_defaultcolors_appendtodictionary(defaults);
        dictionary_appenddictionary(d, ps("styledefaults"), reinterpret_cast<t_object *>(defaults));
    }
    return d;
}

t_kiv_err jcolor_savetheme(const char *filename, short path, long flags)
{
    if (!filename)
        return -2;
    // An empty table is refused, so a save before any colour is loaded doesn't replace a theme
    // with an empty one.
    if (!s_table || hashtab_getsize(s_table) == 0)
        return -1;
    t_dictionary *d = jcolor_create_current_theme_dictionary(flags);
    t_kiv_err err = dictionary_write(d, filename, path);
    object_free(d);
    return err;
}

void jcolor_initthemes(short interfacesfolder)
{
    jcolor_initclass();
    themecolor_initclass();
    // Clearing first keeps a second call from listing the themes twice.
    s_themes.clear();
    int16_t themes = 0;
    if (preferences_subpath("themes", interfacesfolder, 0, &themes) == 0)
        list_themes(themes);
    // Themes of packages are listed once the package layer enumerates
    // enabled packages.
    s_current_theme = ps("default");
    if (themes)
        jcolor_loadtheme("default.kivtheme", themes, 2);
    t_object *attr = preferences_define("colortheme", "symbol", "Color Theme", "enum", "Interface", 0,
                                        as_method(colortheme_get), as_method(colortheme_set), 0);
    if (attr && preferences_class()) {
        t_atom one;
        atom_setlong(&one, 1);
        class_attr_addattr_atoms(preferences_class(), "colortheme", "basic", ps("long"), 0, 1, &one);
        // The choices come from the list filled above, so they must be set after list_themes has
        // run.
        if (!s_themes.empty()) {
            std::vector<t_atom> names(s_themes.size());
            for (size_t i = 0; i < s_themes.size(); i++)
                atom_setsym(&names[i], s_themes[i].name);
            class_attr_addattr_atoms(preferences_class(), "colortheme", "enumvals", ps("atom"), 0,
                                     (long)names.size(), names.data());
        }
    }
}

// Gives the caller an array to free with sysmem_freeptr; the symbols in it are shared. With no
// themes it succeeds with count 0 and a null array.
t_kiv_err jcolor_getthemes(long *count, t_symbol ***names)
{
    if (!count || !names)
        return -2;
    *count = 0;
    *names = nullptr;
    if (s_themes.empty())
        return 0;
    *names = static_cast<t_symbol **>(sysmem_newptr((long)(s_themes.size() * sizeof(t_symbol *))));
    if (!*names)
        return -4;
    for (size_t i = 0; i < s_themes.size(); i++)
        (*names)[i] = s_themes[i].name;
    *count = (long)s_themes.size();
    return 0;
}
