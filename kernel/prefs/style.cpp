// Named styles: the style object, the tables styles are found in by name,
// the global style with the factory defaults, and what reads, compares and
// copies the values of styles.

#include "kernel/object/attributes_internal.h"
#include "kernel/prefs/prefs_seams.h"
#include "kernel/prefs/style_generation.h"
#include "kernel/prefs/style_internal.h"
#include "kernel/seams/patcher_services.h"
#include "kiv.h"
#include "kiv_style.h"
#include "kiv_stylelib.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace
{

t_kivclass *s_style_class;
t_hashtab *s_library;
t_hashtab *s_factory;
t_hashtab *s_factory_bf;
t_style *s_global;
std::once_flag s_once;
// Starts at 1, so a cache that remembers 0 as its generation counts as stale at first use. Relaxed
// order is enough for the number itself, but it does not publish the style data changed beside it.
std::atomic<unsigned long> s_generation{1};

// Names the style lookups use on every styled attribute read, looked up once.
struct Syms {
    t_symbol *def, *jpatcher, *styletab, *color, *global;
};

const Syms &syms()
{
    static const Syms s = {gensym("default"), gensym("jpatcher"), gensym("__styletab__"), gensym("color"),
                           gensym("global")};
    return s;
}

t_symbol *ps_default()
{
    return syms().def;
}

// Also false while s_style_class is null, before make_style_class ends. A cast from t_object to
// t_style in this code relies on this test or on a pointer taken from a style table.
bool is_style(t_object *x)
{
    return x && s_style_class && object_class(x) == s_style_class;
}

// ---------------------------------------------------------------- the style class

long style_parent_get(t_style *x, t_object *, long *argc, t_atom **argv)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc))
        return -4;
    atom_setsym(*argv, x->parent ? x->parent : gensym(""));
    return 0;
}

long style_parent_set(t_style *x, t_object *, long argc, t_atom *argv)
{
    // A parent is kept as a name and not checked here, so it may name a style that does not exist
    // yet; style_getparent looks it up at each request. Anything but a symbol as the first atom
    // clears the parent.
    x->parent = argc > 0 && argv && atom_gettype(argv) == A_SYM ? atom_getsym(argv) : gensym("");
    style_generation_bump();
    return 0;
}

void *style_new_method(t_symbol *name)
{
    return style_new(name);
}

void style_free(t_style *x)
{
    // Bumped before the values go, so that an answer cached under the old generation no longer
    // counts as current.
    style_generation_bump();
    if (x->values)
        object_free(x->values);
}

// make_global attaches the global style to the global receiver; what that sends is dropped here.
void style_notify(t_style *, t_symbol *, t_symbol *, void *, void *) {}

void *style_attrlookup_method(t_style *x, t_symbol *name)
{
    return style_attrlookup(x, name);
}

long style_getparent_method(t_style *x, t_object *asker, t_object **out)
{
    return style_getparent(x, asker, out);
}

void style_appendtodictionary_method(t_style *x, t_dictionary *d)
{
    style_appendtodictionary(x, d);
}

void *style_setvalueof_method(t_style *x, t_symbol *attr, t_symbol *classname, long argc, t_atom *argv)
{
    style_setvalueof(x, attr, classname, argc, argv);
    return nullptr;
}

// The colours in this list get the rgba mark on their attribute, those in the next list do not.
// Both lists also feed style_names_of, so a colour added here shows up in style_dump as well.
const char *const k_rgba_styled[] = {"color",         "bgcolor",           "bgfillcolor", "accentcolor",
                                     "gradientcolor", "textcolor_inverse", "textcolor",   "bordercolor",
                                     "elementcolor",  "selectioncolor",    "stripecolor", "patchlinecolor"};
const char *const k_rgba_plain[] = {"lightcolor", "darkcolor", "clearcolor", "locked_bgcolor",
                                    "editing_bgcolor"};

void add_colour(t_kivclass *c, const char *name, bool rgba)
{
    class_addattr(c, attribute_new(name, gensym("float64"), 0, nullptr, nullptr));
    class_attr_addattr_parse(c, name, "paint", gensym("long"), 0, "1");
    if (rgba)
        class_attr_addattr_parse(c, name, "style", gensym("symbol"), 0, "rgba");
}

void make_style_class()
{
    t_kivclass *c = class_new("style", as_method(style_new_method), as_method(style_free),
                              (long)sizeof(t_style), nullptr, A_DEFSYM, 0);
    class_addmethod(c, as_method(style_notify), "notify", A_CANT, 0);
    class_addmethod(c, as_method(style_attrlookup_method), "style_attrlookup", A_CANT, 0);
    class_addmethod(c, as_method(style_getparent_method), "style_getparent", A_CANT, 0);
    class_addmethod(c, as_method(style_setvalueof_method), "style_setvalueof", A_CANT, 0);
    class_addmethod(c, as_method(style_appendtodictionary_method), "appendtodictionary", A_CANT, 0);
    class_addattr(c, attribute_new("fontname", gensym("symbol"), 0, nullptr, nullptr));
    class_addattr(c, attribute_new("fontsize", gensym("float64"), 0, nullptr, nullptr));
    for (const char *n : {"fontface", "textjustification", "centerjust"})
        class_addattr(c, attribute_new(n, gensym("char"), 0, nullptr, nullptr));
    for (const char *n : k_rgba_styled)
        add_colour(c, n, true);
    for (const char *n : k_rgba_plain)
        add_colour(c, n, false);
    // Both name the parent; users may choose a style but not set a parent.
    class_addattr(c, attribute_new("parentstyle", gensym("symbol"), attrflag_nouserset,
                                   as_method(style_parent_get), as_method(style_parent_set)));
    class_addattr(c, attribute_new("style", gensym("symbol"), 0, as_method(style_parent_get),
                                   as_method(style_parent_set)));
    class_attr_addattr_parse(c, "bgfillcolor", "fill", gensym("long"), 0, "1");
    style_class_setaccessors(c);
    class_register(gensym("nobox"), c);
    s_style_class = c;
}

// ---------------------------------------------------------------- inheritance records

t_kivclass *s_inheritab_class;

void *inheritab_new_method()
{
    return object_alloc(s_inheritab_class);
}

void inheritab_free(t_inheritab *x)
{
    if (x->fills)
        object_free(x->fills);
    if (x->flags)
        object_free(x->flags);
}

void make_inheritab_class()
{
    t_kivclass *c = class_new("inheritab", as_method(inheritab_new_method), as_method(inheritab_free),
                              (long)sizeof(t_inheritab), nullptr, 0, 0);
    class_register(gensym("nobox"), c);
    s_inheritab_class = c;
}

// ---------------------------------------------------------------- factory values

void set_colour(const char *attr, double r, double g, double b, double a)
{
    t_atom av[4];
    atom_setfloat(av, r);
    atom_setfloat(av + 1, g);
    atom_setfloat(av + 2, b);
    atom_setfloat(av + 3, a);
    style_setvalueof(s_global, gensym(attr), ps_default(), 4, av);
    // The flag matters as much as the value: style_getvalueof answers -1 for an attribute whose
    // local bit is not set, even when its dictionary holds a value.
    inheritab_setflag(&s_global->ob, gensym(attr), 1, 1, 0);
}

void set_colour255(const char *attr, double r, double g, double b)
{
    // 205 becomes 205 / 255 = 0.804; alpha is fixed at 1, so a translucent colour has to go
    // through set_colour.
    set_colour(attr, r / 255., g / 255., b / 255., 1);
}

void append_colour(t_dictionary *d, const char *key, const double *c)
{
    t_atom av[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(av + i, c[i]);
    dictionary_appendatoms(d, gensym(key), 4, av);
}

// A two-colour gradient fill dictionary.
t_dictionary *gradient(const double *c1, const double *c2, double angle, double proportion)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("type"), gensym("gradient"));
    append_colour(d, "color1", c1);
    append_colour(d, "color2", c2);
    // A fill keeps a plain colour too, here the second one: style_getvalueof returns it when a
    // caller cannot take a gradient.
    append_colour(d, "color", c2);
    dictionary_appendfloat(d, gensym("angle"), angle);
    dictionary_appendfloat(d, gensym("proportion"), proportion);
    return d;
}

void set_value(const char *attr, t_atom a)
{
    style_setvalueof(s_global, gensym(attr), ps_default(), 1, &a);
    inheritab_setflag(&s_global->ob, gensym(attr), 1, 1, 0);
}

// The same shades as elementcolor and bgcolor in style_resetdefault, scaled by hand; change them
// in both places if the gradient is to keep matching.
const double k_elementcolor[4] = {96 / 255., 98 / 255., 102 / 255., 1};
const double k_bgcolor[4] = {74 / 255., 79 / 255., 77 / 255., 1};

void make_global()
{
    s_global = style_new(gensym("global"));
    if (!s_global)
        return;
    if (t_object *r = kiv_globalreceiver())
        object_attach_byptr_register(&s_global->ob, r, gensym("nobox"));
    style_resetdefault();
}

// ---------------------------------------------------------------- reading values

// The caller's array when it gave one (at most its size), else new atoms.
long fill_result(long have, const t_atom *from, long *argc, t_atom **argv)
{
    long n = have;
    // A caller's array bounds the copy: with *argc 4 and 6 atoms held, 4 are copied and *argc
    // stays 4; with 1 held, *argc becomes 1. A new array must be freed by the caller with
    // sysmem_freeptr, and is null when there is nothing to hold.
    if (*argc && *argv) {
        n = std::min(*argc, have);
    } else {
        *argv = have ? static_cast<t_atom *>(sysmem_newptr(have * (long)sizeof(t_atom))) : nullptr;
        if (have && !*argv) {
            *argc = 0;
            return -4;
        }
    }
    for (long i = 0; i < n; i++)
        (*argv)[i] = from[i];
    *argc = n;
    return 0;
}

bool local_on(t_object *x, t_symbol *name)
{
    // Bit 0 says that the object holds its own value; without it the value is inherited, as
    // style_dump prints.
    return inheritab_getflags(x, name) & 1;
}

// Values are nested two deep: attribute name to a dictionary, then class name (or default) to the
// atoms or to a fill dictionary. This returns the inner level, still owned by the style, so it
// must not be freed.
t_dictionary *values_of(t_style *s, t_symbol *attr)
{
    t_object *sub = nullptr;
    // Answers an error unless the entry holds a dictionary.
    if (!s->values || dictionary_getdictionary(s->values, attr, &sub) != 0)
        return nullptr;
    return reinterpret_cast<t_dictionary *>(sub);
}

bool colour_equal(const t_atom *a, const t_atom *b)
{
    // Compares in steps of 1/255, which hides small rounding differences: 0.65 and 0.651 both
    // round to 166 and count as equal. Both arrays need four atoms.
    for (int i = 0; i < 4; i++)
        if (std::lround(atom_getfloat(a + i) * 255) != std::lround(atom_getfloat(b + i) * 255))
            return false;
    return true;
}

std::vector<t_symbol *> sorted_keys(t_dictionary *d)
{
    long n = 0;
    t_symbol **keys = nullptr;
    std::vector<t_symbol *> out;
    if (d && dictionary_getkeys(d, &n, &keys) == 0) {
        out.assign(keys, keys + n);
        dictionary_freekeys(d, n, keys);
    }
    // Sorting by name makes the order independent of when a key was added, which style_equal needs
    // to compare two lists position by position.
    std::sort(out.begin(), out.end(), [](t_symbol *a, t_symbol *b) { return strcmp(a->name, b->name) < 0; });
    return out;
}

void flag_all_local(t_style *target)
{
    for (t_symbol *k : sorted_keys(target->values))
        inheritab_setflag(&target->ob, k, 1, 1, 0);
}

} // namespace

// ---------------------------------------------------------------- internal

t_kivclass *style_class(void)
{
    return s_style_class;
}

t_kivclass *inheritab_class(void)
{
    return s_inheritab_class;
}

// ---------------------------------------------------------------- set-up

void style_initclass(void)
{
    // The order counts: style_new needs the registered class, so make_global comes last. Other
    // threads wait here until the first is done, and nothing called inside may come back to
    // style_initclass, or it waits on itself.
    std::call_once(s_once, [] {
        make_inheritab_class();
        make_style_class();
        s_library = hashtab_new(0);
        s_factory = hashtab_new(0);
        s_factory_bf = hashtab_new(0);
        make_global();
    });
}

t_style *style_new(t_symbol *name)
{
    if (!s_style_class)
        return nullptr;
    t_style *x = static_cast<t_style *>(object_alloc(s_style_class));
    if (!x)
        return nullptr;
    // A new style holds one value per attribute and belongs to no patcher. It is in no table yet,
    // so style_lookup finds it only after style_store.
    x->multi = 0;
    x->name = name ? name : gensym("");
    x->parent = gensym("");
    x->classname = ps_default();
    x->context = nullptr;
    x->values = dictionary_new();
    object_style_init(&x->ob);
    style_generation_bump();
    return x;
}

unsigned long style_generation(void)
{
    return s_generation.load(std::memory_order_relaxed);
}

void style_generation_bump(void)
{
    s_generation.fetch_add(1, std::memory_order_relaxed);
}

t_style *style_getglobal(void)
{
    return s_global;
}

t_hashtab *style_factorytable(long brackenfold)
{
    return brackenfold ? s_factory_bf : s_factory;
}

// ---------------------------------------------------------------- names and tables

t_object *style_context(t_object *x)
{
    if (!x)
        return nullptr;
    if (object_classname(x) == syms().jpatcher)
        return x;
    // A style answers with the context it carries, which starts as null; null stands for the
    // library in style_hash and style_gethashtab. Whatever is neither patcher nor style is treated
    // as a box.
    if (is_style(x))
        return reinterpret_cast<t_style *>(x)->context;
    return patcherseam_box_get_patcher(x);
}

t_symbol *style_hash(t_object *x, t_symbol *name)
{
    t_object *context = style_context(x);
    if (!context || !name)
        return name;
    char key[256];
    // The patcher's address goes into the key, so equal names in two patchers give different
    // symbols; blue becomes something like 0x7f10|||blue. Without a context the name is used as it
    // is, which is how library styles are keyed.
    snprintf(key, sizeof key, "%p|||%s", static_cast<void *>(context), name->name);
    return gensym(key);
}

t_symbol *style_unhash(t_symbol *key, void **context)
{
    if (context)
        *context = nullptr;
    if (!key)
        return key;
    const char *mark = strstr(key->name, "|||");
    if (!mark)
        return key;
    std::string ptr(key->name, (size_t)(mark - key->name));
    void *p = nullptr;
    // Reads back with %p what style_hash printed with %p. The result is just an address to compare
    // and may belong to a patcher that is gone.
    if (context && sscanf(ptr.c_str(), "%p", &p) == 1)
        *context = p;
    return gensym(mark + 3);
}

t_hashtab *style_gethashtab(t_object *x, long create)
{
    if (!x)
        return s_library;
    t_object *table = nullptr;
    if (object_obex_lookup(x, syms().styletab, &table) == 0 && table)
        return reinterpret_cast<t_hashtab *>(table);
    // Without create, an object with no table of its own gets the library's rather than null, so
    // callers can search the result directly. A patcher's keys carry its address and do not match
    // the plain library names.
    if (!create)
        return s_library;
    t_hashtab *made = hashtab_new(0);
    object_obex_store(x, syms().styletab, reinterpret_cast<t_object *>(made));
    return made;
}

t_style *style_lookup(t_object *x, t_symbol *name)
{
    if (!name || !*name->name)
        return nullptr;
    t_object *found = nullptr;
    // The first match wins: the table of the patcher (or the library when there is no context),
    // then the two factory tables, which are searched by the plain name. A patcher's style thus
    // hides a factory style of the same name.
    if (hashtab_lookup(style_gethashtab(style_context(x), 0), style_hash(x, name), &found) == 0 && found)
        return reinterpret_cast<t_style *>(found);
    if (hashtab_lookup(s_factory, name, &found) == 0 && found)
        return reinterpret_cast<t_style *>(found);
    if (hashtab_lookup(s_factory_bf, name, &found) == 0 && found)
        return reinterpret_cast<t_style *>(found);
    return nullptr;
}

t_kiv_err style_store(t_object *x, t_symbol *name, t_style *style)
{
    if (!name || !style)
        return -2;
    style_generation_bump();
    // The table is taken from x itself while style_lookup searches that of style_context(x), so x
    // must be the patcher, or null for the library, if the style is to be found again.
    return hashtab_store(style_gethashtab(x, 1), style_hash(x, name), &style->ob);
}

t_kiv_err style_remove(t_object *x, t_symbol *name, long deletefile)
{
    if (!name)
        return -2;
    t_kiv_err err = hashtab_delete(style_gethashtab(x, 0), style_hash(x, name));
    style_generation_bump();
    // Only the library's styles have files.
    if (deletefile && !x)
        style_removelibraryfile(name);
    return err;
}

t_kiv_err style_getnames(t_object *x, long *count, t_symbol ***names)
{
    if (!count || !names)
        return -2;
    *count = 0;
    *names = nullptr;
    t_object *context = style_context(x);
    t_hashtab *table = style_gethashtab(context, 0);
    t_atom_long n = 0;
    t_symbol **keys = nullptr;
    hashtab_getkeys(table, &n, &keys);
    std::vector<t_symbol *> out;
    for (t_atom_long i = 0; i < n; i++) {
        void *owner = nullptr;
        style_unhash(keys[i], &owner);
        t_object *s = nullptr;
        // For a patcher without its own table this is the library's, whose keys give a null owner,
        // so the test drops them and the patcher reports no names instead of the library's.
        if (owner == context && hashtab_lookup(table, keys[i], &s) == 0 && s)
            out.push_back(reinterpret_cast<t_style *>(s)->name);
    }
    if (keys)
        sysmem_freeptr(keys);
    // Having no styles is a success with a count of 0 and a null array. Otherwise the caller frees
    // the array with sysmem_freeptr; the names in it are symbols and are not freed.
    if (out.empty())
        return 0;
    std::sort(out.begin(), out.end(), [](t_symbol *a, t_symbol *b) { return strcmp(a->name, b->name) < 0; });
    *names = static_cast<t_symbol **>(sysmem_newptr((long)(out.size() * sizeof(t_symbol *))));
    if (!*names)
        return -4;
    std::copy(out.begin(), out.end(), *names);
    *count = (long)out.size();
    return 0;
}

// ---------------------------------------------------------------- values

t_kiv_err style_setvalueof(t_style *s, t_symbol *attr, t_symbol *classname, long argc, t_atom *argv)
{
    // This stores the value but leaves the local flag alone; a caller that wants style_getvalueof
    // to see it also calls inheritab_setflag, as set_value does.
    if (!s || !attr || !s->values)
        return -2;
    style_generation_bump();
    // A style with multi set keeps one value per class name; without it the value goes under
    // default, so a new value for another class replaces the last.
    t_symbol *key = s->multi ? (classname ? classname : ps_default()) : ps_default();
    t_dictionary *sub = values_of(s, attr);
    if (!sub) {
        sub = dictionary_new();
        dictionary_appenddictionary(s->values, attr, reinterpret_cast<t_object *>(sub));
    }
    if (argc == 1 && argv && atom_gettype(argv) == A_OBJ &&
        object_classname(atom_getobj(argv)) == gensym("dictionary")) {
        // The clone belongs to the style, so the caller may change or free its own dictionary
        // afterwards, as style_resetdefault does.
        t_dictionary *copy = dictionary_clone(reinterpret_cast<t_dictionary *>(atom_getobj(argv)));
        dictionary_appenddictionary(sub, key, reinterpret_cast<t_object *>(copy));
    } else {
        dictionary_appendatoms(sub, key, argc, argv);
    }
    if (!s->multi && classname)
        s->classname = classname;
    return 0;
}

t_kiv_err style_getvalueof(t_style *s, t_symbol *lookupname, t_symbol *attrname, t_symbol *classname,
                           long *argc, t_atom **argv, t_object *x)
{
    // On entry *argc and *argv say what the caller can take: 4 with an array asks for a plain
    // colour, 0 or a null array asks for new atoms. A result of -1 can mean that this style has no
    // value of its own.
    if (!s || !lookupname || !argc || !argv)
        return -1;
    t_dictionary *sub = values_of(s, lookupname);
    if (!local_on(&s->ob, lookupname) || !sub)
        return -1;
    long n = 0;
    t_atom *av = nullptr;
    t_symbol *key = classname ? classname : ps_default();
    // A single-value style answers for any class, falling back to the first entry whatever its
    // key. With multi set there is no such fallback: a missing class name gives -1.
    if (dictionary_getatoms(sub, key, &n, &av) != 0 && !s->multi) {
        t_symbol *first = dictionary_getorderedkey(sub, 0);
        if (!first || dictionary_getatoms(sub, first, &n, &av) != 0)
            n = 0;
    }
    if (n <= 0 || !av)
        return -1;
    if (n == 1 && atom_gettype(av) == A_OBJ) {
        t_dictionary *fill = reinterpret_cast<t_dictionary *>(atom_getobj(av));
        const bool wants_fill =
            !x || object_attr_getfill(x, lookupname) || (attrname && object_attr_getfill(x, attrname));
        // The atom is copied but the dictionary it points to stays the style's, so the caller must
        // not free or change it.
        if (*argc != 4 && wants_fill)
            return fill_result(1, av, argc, argv);
        long cn = 0;
        t_atom *cv = nullptr;
        // Here a plain colour is wanted from a fill, and the fill's color entry stands in for it;
        // for the gradients made above that is color2.
        if (dictionary_getatoms(fill, syms().color, &cn, &cv) != 0 || cn <= 0)
            return -1;
        // Any count but 4 is cleared, so fill_result allocates an array that fits: with *argc 1 on
        // entry the caller gets a new one of 4 atoms, not a colour cut to its first channel.
        if (*argc != 4) {
            *argc = 0;
            *argv = nullptr;
        }
        return fill_result(cn, cv, argc, argv);
    }
    return fill_result(n, av, argc, argv);
}

long style_object_attr_containsvalue(t_object *holder, t_object *x, t_symbol *name)
{
    if (!holder || !name)
        return 0;
    if (!is_style(holder))
        return local_on(holder, name);
    t_style *s = reinterpret_cast<t_style *>(holder);
    if (s == s_global)
        return 1;
    t_dictionary *sub = values_of(s, name);
    if (!local_on(holder, name) || !sub)
        return 0;
    // With multi set a value counts only for the class of x, so without an x the answer is 0.
    return !s->multi || (x && dictionary_hasentry(sub, object_classname(x)));
}

t_object *style_attrlookup(t_style *s, t_symbol *name)
{
    // Null means that the value is not held here; style_getparent then gives the next style to
    // ask.
    return s && local_on(&s->ob, name) ? &s->ob : nullptr;
}

t_kiv_err style_getparent(t_style *s, t_object *x, t_object **out)
{
    if (!out)
        return -2;
    *out = nullptr;
    if (!s || !s->parent || !*s->parent->name)
        return -1;
    *out =
        s->parent == syms().global ? &s_global->ob : reinterpret_cast<t_object *>(style_lookup(x, s->parent));
    // The result is 0 even when the named parent was not found, with *out null, so callers test
    // both, as style_copy_internal does. The global style is reached by its name because
    // make_global puts it in no table.
    return 0;
}

// ---------------------------------------------------------------- comparing and copying

long style_equal(t_style *a, t_style *b)
{
    if (!a || !b)
        return a == b;
    if ((a->multi != 0) != (b->multi != 0))
        return 0;
    std::vector<t_symbol *> ak = sorted_keys(a->values), bk = sorted_keys(b->values);
    if (ak != bk)
        return 0;
    for (t_symbol *attr : ak) {
        // Class entries are paired by sorted position; their number must agree, their names are
        // not compared.
        std::vector<t_symbol *> ac = sorted_keys(values_of(a, attr)), bc = sorted_keys(values_of(b, attr));
        if (ac.size() != bc.size())
            return 0;
        for (size_t j = 0; j < ac.size(); j++) {
            t_atom av[4], bv[4];
            // Arrays of four on the stack make style_getvalueof copy into them, so nothing is
            // allocated or freed here. They also make it return a fill's color entry, so fills are
            // compared by that colour.
            t_atom *ap = av, *bp = bv;
            long an = 4, bn = 4;
            long ea = style_getvalueof(a, attr, attr, ac[j], &an, &ap, nullptr);
            long eb = style_getvalueof(b, attr, attr, bc[j], &bn, &bp, nullptr);
            if (ea != eb)
                return 0;
            if (ea)
                continue;
            if (an != bn)
                return 0;
            if (an == 1 && atom_gettype(ap) == A_OBJ && atom_gettype(bp) == A_OBJ)
                continue;
            if (an == 4 ? !colour_equal(ap, bp) : !atom_equal(ap, bp))
                return 0;
        }
    }
    return 1;
}

void style_copy_internal(t_object *x, t_style *source, t_style *target, long replace)
{
    style_generation_bump();
    // A chain of parents that comes back to itself is copied once.
    for (int depth = 0; source && target && source != target && depth < k_style_max_chain; depth++) {
        // Only the first style may overwrite. For its parents replace is 0 and just missing
        // attributes are added: if the source has color and its parent color and bgcolor, the
        // target ends with the source's color and the parent's bgcolor.
        if (replace)
            dictionary_clone_to_existing(source->values, target->values);
        else
            dictionary_copyunique(target->values, source->values);
        flag_all_local(target);
        // A null x asks for the source alone, without its parents.
        if (!x)
            return;
        t_object *parent = nullptr;
        if (style_getparent(source, x, &parent) != 0 || !parent)
            return;
        source = reinterpret_cast<t_style *>(parent);
        replace = 0;
    }
}

// ---------------------------------------------------------------- the global style's values

t_kiv_err style_setdefaultvalue(t_symbol *attr, long argc, t_atom *argv)
{
    if (!s_global || !attr)
        return -1;
    // The list form is gradient, four atoms for each colour, then an optional angle and
    // proportion: 9 atoms is the least, and the tenth and eleventh replace the defaults 270 and
    // 0.39. A shorter list falls through and is stored as plain atoms.
    if (argc > 8 && argv && atom_gettype(argv) == A_SYM && atom_getsym(argv) == gensym("gradient")) {
        double c1[4], c2[4];
        for (int i = 0; i < 4; i++) {
            c1[i] = atom_getfloat(argv + 1 + i);
            c2[i] = atom_getfloat(argv + 5 + i);
        }
        double angle = argc > 9 ? atom_getfloat(argv + 9) : 270;
        double proportion = argc > 10 ? atom_getfloat(argv + 10) : 0.39;
        t_dictionary *fill = gradient(c1, c2, angle, proportion);
        t_atom a;
        atom_setobj(&a, fill);
        t_kiv_err err = style_setvalueof(s_global, attr, ps_default(), 1, &a);
        object_free(fill);
        return err;
    }
    return style_setvalueof(s_global, attr, ps_default(), argc, argv);
}

void style_resetdefault(void)
{
    if (!s_global)
        return;
    t_atom a;
    // The font comes from the preferences, so they must be able to answer when style_initclass
    // first runs this. Attributes not named below keep what they hold.
    atom_setsym(&a, preferences_getdefaultfontname());
    set_value("fontname", a);
    atom_setfloat(&a, preferences_getdefaultfontsize());
    set_value("fontsize", a);
    atom_setlong(&a, 0);
    set_value("fontface", a);
    set_value("textjustification", a);
    atom_setlong(&a, 1);
    set_value("centerjust", a);
    set_colour255("color", 205, 229, 232);
    set_colour255("bgcolor", 74, 79, 77);
    t_dictionary *fill = gradient(k_elementcolor, k_bgcolor, 270, 0.39);
    atom_setobj(&a, fill);
    set_value("bgfillcolor", a);
    object_free(fill);
    set_colour("textcolor", 0, 0, 0, 1);
    set_colour255("textcolor_inverse", 235, 234, 238);
    set_colour255("elementcolor", 96, 98, 102);
    set_colour255("selectioncolor", 208, 219, 89);
    set_colour255("accentcolor", 125, 127, 132);
    set_colour("patchlinecolor", 0.65, 0.65, 0.65, 0.9);
    set_colour("clearcolor", 1, 1, 1, 0);
    set_colour("locked_bgcolor", 0.88, 0.88, 0.86, 1);
    set_colour("editing_bgcolor", 0.88, 0.88, 0.86, 1);
    set_colour("darkcolor", 0, 0, 0, 1);
    set_colour255("lightcolor", 235, 234, 238);
    set_colour255("stripecolor", 79, 81, 79);
}

// ---------------------------------------------------------------- dumps

namespace
{

std::string value_text(long n, t_atom *av)
{
    std::string out;
    for (long i = 0; i < n; i++) {
        char buf[64];
        switch (atom_gettype(av + i)) {
        case A_LONG:
            snprintf(buf, sizeof buf, "%lld", (long long)atom_getlong(av + i));
            break;
        case A_FLOAT:
            snprintf(buf, sizeof buf, "%g", (double)atom_getfloat(av + i));
            break;
        case A_SYM:
            snprintf(buf, sizeof buf, "%s", atom_getsym(av + i)->name);
            break;
        default:
            snprintf(buf, sizeof buf, "<object>");
        }
        out += (i ? " " : "") + std::string(buf);
    }
    return out;
}

std::vector<t_symbol *> style_names_of(t_object *x)
{
    long n = 0;
    t_symbol **names = nullptr;
    std::vector<t_symbol *> out;
    // A style has a fixed set of attributes, the ones make_style_class adds. The two parent names
    // are left out, since style_dump prints the parent in its heading.
    if (is_style(x)) {
        for (const char *c : {"fontname", "fontsize", "fontface", "textjustification", "centerjust"})
            out.push_back(gensym(c));
        for (const char *c : k_rgba_styled)
            out.push_back(gensym(c));
        for (const char *c : k_rgba_plain)
            out.push_back(gensym(c));
        std::sort(out.begin(), out.end(),
                  [](t_symbol *a, t_symbol *b) { return strcmp(a->name, b->name) < 0; });
        return out;
    }
    if (object_attr_getstylenames(x, &n, &names) == 0 && names) {
        out.assign(names, names + n);
        sysmem_freeptr(names);
    }
    return out;
}

} // namespace

void style_dump(t_object *x)
{
    if (!x)
        return;
    if (is_style(x)) {
        t_style *s = reinterpret_cast<t_style *>(x);
        cpost("style object %s:\n", s->name->name);
        if (s->parent && *s->parent->name)
            cpost(" parent style %s\n", s->parent->name);
    } else {
        t_symbol *style = object_attr_getsym(x, gensym("style"));
        if (style && *style->name) {
            cpost("%s (style %s):\n", object_classname(x)->name, style->name);
            t_symbol *parent = object_attr_getsym(x, gensym("parentstyle"));
            if (parent && *parent->name)
                cpost(" parent style %s\n", parent->name);
        } else {
            cpost("%s (no style in use):\n", object_classname(x)->name);
        }
    }
    for (t_symbol *name : style_names_of(x)) {
        if (!local_on(x, name)) {
            cpost(" %s: <inherited>\n", name->name);
            continue;
        }
        if (is_style(x)) {
            cpost("%s: style value:\n", name->name);
            char *text = nullptr;
            if (t_dictionary *sub = values_of(reinterpret_cast<t_style *>(x), name))
                dictionary_stringify(sub, &text);
            if (text) {
                cpost("%s\n", text);
                sysmem_freeptr(text);
            }
            continue;
        }
        long n = 0;
        t_atom *av = nullptr;
        if (object_attr_getvalueof(x, name, &n, &av) == 0 && n > 0)
            cpost(" %s: %s\n", name->name, value_text(n, av).c_str());
        else
            cpost(" %s: <undefined>\n", name->name);
        if (av)
            sysmem_freeptr(av);
    }
}

void box_dumpstyle(t_object *box)
{
    t_symbol *name = box ? object_attr_getsym(box, gensym("style")) : nullptr;
    if (t_style *s = name ? style_lookup(box, name) : nullptr)
        style_dump(&s->ob);
}

void style_dumpcolors(t_object *box, t_symbol *filename)
{
    t_object *patcher = patcherseam_box_get_patcher(box);
    long n = 0;
    t_object **boxes = nullptr;
    if (!patcher || patcherseam_patcher_getboxes(patcher, &n, &boxes) != 0)
        return;
    std::string text;
    for (long i = 0; i < n; i++) {
        t_object *b = boxes[i];
        long count = 0;
        t_symbol **names = nullptr;
        object_attr_getnames(b, &count, &names);
        std::vector<t_symbol *> colours;
        for (long k = 0; k < count; k++) {
            // A colour is told by the attribute's style mark being rgba, the same mark add_colour
            // sets on the style class.
            t_symbol *style = object_attr_attr_getsym(b, names[k], gensym("style"));
            if (style == gensym("rgba"))
                colours.push_back(names[k]);
        }
        if (names)
            sysmem_freeptr(names);
        std::sort(colours.begin(), colours.end(),
                  [](t_symbol *p, t_symbol *q) { return strcmp(p->name, q->name) < 0; });
        // Two lines for each box, class name first, then names on one and labels on the other in
        // the same order, so the columns match. A missing label leaves an empty column, not a
        // shift.
        std::string line1 = object_classname(b)->name, line2 = object_classname(b)->name;
        for (t_symbol *c : colours) {
            t_symbol *label = object_attr_attr_getsym(b, c, gensym("label"));
            line1 += std::string(",") + c->name;
            line2 += std::string(",") + (label ? label->name : "");
        }
        text += line1 + "\n" + line2 + "\n";
    }
    if (boxes)
        sysmem_freeptr(boxes);
    if (!filename || !*filename->name) {
        post("%s", text.c_str());
        return;
    }
    t_filehandle fh = nullptr;
    if (path_createsysfile(filename->name, path_getdefault(), KIV_FOURCC('T', 'E', 'X', 'T'), &fh) != 0)
        return;
    t_atom_long size = (t_atom_long)text.size();
    sysfile_write(fh, &size, text.data());
    // sysfile_write puts the count really written in size, and the end of the file is set there,
    // so nothing of a longer earlier file remains.
    sysfile_seteof(fh, size);
    sysfile_close(fh);
}
