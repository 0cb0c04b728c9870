// Fill attributes: a colour attribute whose value is a fill dictionary (a
// solid colour or a two-colour gradient), its dictionary and component
// attributes, reading, setting and saving fills, and the fill
// specification drawing code works from.

#include "kernel/object/attributes_internal.h"
#include "kernel/prefs/prefs_seams.h"
#include "kernel/prefs/style_internal.h"
#include "kernel/seams/patcher_services.h"
#include "kiv.h"
#include "kiv_fill.h"
#include "kiv_style.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace
{

// Keeps an attribute's fill as a dictionary in the object's inheritance record, and lets it be
// read or set whole, as a plain colour, or one component at a time. class_attr_setfill gives a
// class the extra attributes, such as bgfillcolor_dictionary and bgfillcolor_color1, whose setters
// check the atoms and end in store_fill. Readers go through yielded or object_attr_getfillspec,
// which take the value after inheritance; the second turns it into a t_fillspec for drawing.
// Dictionaries got from an object belong to their holder, so they are used under the object's
// attribute lock, and changes are stored as fresh clones.
t_symbol *ps(const char *s)
{
    return gensym(s);
}

// Unchecked cast: the caller must know that the object is an attribute.
t_attr *as_attr(t_object *a)
{
    return static_cast<t_attr *>(static_cast<void *>(a));
}

t_inheritab *record_of(t_object *x)
{
    t_object *r = nullptr;
    if (!x || object_obex_lookup(x, ps("inheritab"), &r) != 0 || !r)
        return nullptr;
    return reinterpret_cast<t_inheritab *>(r);
}

// Fill values are read and changed under the object's attribute lock
// (which is recursive, so the helpers below may nest).
struct AttrLock {
    t_object *x;
    explicit AttrLock(t_object *o) : x(o) { object_attr_lock(x); }
    ~AttrLock() { object_attr_unlock(x); }
    // A copy would unlock the object a second time.
    AttrLock(const AttrLock &) = delete;
    AttrLock &operator=(const AttrLock &) = delete;
};

// "bgfillcolor" and "color1" give "bgfillcolor_color1", which is both the name of the component
// attribute and the key in a saved dictionary.
t_symbol *flattened(t_symbol *name, t_symbol *key)
{
    std::string s = std::string(name->name) + "_" + key->name;
    return gensym(s.c_str());
}

bool is_dictionary(t_object *o)
{
    return o && object_classname(o) == ps("dictionary");
}

// Looks at the first atom only, so callers check the count themselves. The result is borrowed from
// the atom, not a new reference.
t_dictionary *as_dictionary(const t_atom *a)
{
    if (!a || atom_gettype(a) != A_OBJ || !is_dictionary(static_cast<t_object *>(atom_getobj(a))))
        return nullptr;
    return reinterpret_cast<t_dictionary *>(atom_getobj(a));
}

bool is_number(const t_atom *a)
{
    return atom_gettype(a) == A_LONG || atom_gettype(a) == A_FLOAT;
}

bool is_colour_key(t_symbol *key)
{
    return key == ps("color") || key == ps("color1") || key == ps("color2");
}

// Checks one entry of a fill dictionary. A colour must be three or four
// numbers (alpha 1 when missing), components kept within 0..1; a number
// entry one number; a point two numbers. Refused entries are posted and
// change nothing; the accepted atoms go to `out`.
bool check_entry(t_symbol *name, t_symbol *key, long argc, const t_atom *argv, std::vector<t_atom> &out)
{
    // Filled before any check, so `out` means something only when the result is true. Being a
    // copy, it also stays valid when the caller replaces the entry that argv points into.
    out.assign(argv, argv + argc);
    // The count is compared first so that argv is not read past its end.
    auto all_numbers = [&](long n) {
        if (argc < n)
            return false;
        for (long i = 0; i < n; i++)
            if (!is_number(argv + i))
                return false;
        return true;
    };
    if (is_colour_key(key)) {
        if ((argc != 3 && argc != 4) || !all_numbers(argc)) {
            object_error(nullptr, "%s: fill entry %s needs a colour of 3 or 4 numbers", name->name,
                         key->name);
            return false;
        }
        // Three numbers 0.2 0.4 0.6 become 0.2 0.4 0.6 1, so an accepted colour has four atoms.
        out.resize(4);
        if (argc == 3)
            atom_setfloat(&out[3], 1);
        bool clamped = false;
        for (t_atom &a : out) {
            const double v = atom_getfloat(&a);
            // The finite test comes first because clamping NaN would give NaN back. 1.5 becomes 1
            // and -0.2 becomes 0, but an infinity becomes 0 rather than 1. NaN differs from any
            // value, so it sets the warning as well.
            const double c = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
            clamped |= c != v;
            // Whole numbers become floats here too, so a checked colour holds floats only.
            atom_setfloat(&a, c);
        }
        if (clamped)
            object_warn(nullptr, "%s: fill entry %s has components outside 0 to 1 (kept within)", name->name,
                        key->name);
        return true;
    }
    // The number must be finite, but its range is not limited here.
    if (key == ps("angle") || key == ps("proportion") || key == ps("autogradient")) {
        if (argc != 1 || !is_number(argv) || !std::isfinite(atom_getfloat(argv))) {
            object_error(nullptr, "%s: fill entry %s needs one number", name->name, key->name);
            return false;
        }
        return true;
    }
    if (key == ps("pt1") || key == ps("pt2")) {
        if (argc != 2 || !all_numbers(2) || !std::isfinite(atom_getfloat(argv)) ||
            !std::isfinite(atom_getfloat(argv + 1))) {
            object_error(nullptr, "%s: fill entry %s needs two numbers", name->name, key->name);
            return false;
        }
        return true;
    }
    // Other keys, "type" among them, pass with whatever atoms they have.
    return true;
}

// A clone of d without the entries check_entry refuses, colours made whole.
t_dictionary *checked_clone(t_symbol *name, t_dictionary *d)
{
    t_dictionary *c = dictionary_clone(d);
    long n = 0;
    t_symbol **keys = nullptr;
    if (!c || dictionary_getkeys_ordered(c, &n, &keys) != 0)
        return c;
    std::vector<t_atom> out;
    for (long i = 0; i < n; i++) {
        long ac = 0;
        t_atom *av = nullptr;
        // The type is kept as it stands, even when it is not a symbol; fillspec_fromdictionary
        // decides what it means.
        if (dictionary_getatoms(c, keys[i], &ac, &av) != 0 || keys[i] == ps("type"))
            continue;
        // Works through the key array taken before the loop, so entries can be deleted or replaced
        // on the way. Only colours are written back, as they are the only entries check_entry
        // rewrites.
        if (!check_entry(name, keys[i], ac, av, out))
            dictionary_deleteentry(c, keys[i]);
        else if (is_colour_key(keys[i]))
            dictionary_appendatoms(c, keys[i], (long)out.size(), out.data());
    }
    dictionary_freekeys(c, n, keys);
    return c;
}

// Makes d (owned from here on) x's own fill for the name.
t_kiv_err store_fill(t_object *x, t_symbol *name, t_dictionary *d)
{
    // Takes d over on failure too and frees it then, so a caller must not use or free d after the
    // call.
    t_inheritab *r = record_of(x);
    if (!r) {
        object_free(d);
        object_error(x, "%s: this object cannot hold a fill", name->name);
        return -1;
    }
    // The table is made with the first fill an object gets for itself.
    if (!r->fills)
        r->fills = hashtab_new(0);
    hashtab_store(r->fills, name, reinterpret_cast<t_object *>(d));
    inheritab_setflag(x, name, 1, 1, 0);
    return 0;
}

// The fill dictionary the attribute yields now (through inheritance), owned
// by its holder; null when it yields none.
t_dictionary *yielded(t_object *x, t_symbol *name)
{
    // The attribute must yield exactly one atom holding a dictionary. Only the atom array is freed
    // here: the dictionary stays with its holder, so callers keep the attribute lock for as long
    // as they use it.
    long ac = 0;
    t_atom *av = nullptr;
    t_dictionary *d = nullptr;
    if (object_attr_getvalueof(x, name, &ac, &av) == 0 && ac == 1)
        d = as_dictionary(av);
    if (av)
        sysmem_freeptr(av);
    return d;
}

// The caller's array when it gave one (at most its size), else new atoms.
t_kiv_err answer_atoms(long n, const t_atom *from, long *argc, t_atom **argv)
{
    if (!argc || !argv)
        return -2;
    // A caller's array is filled up to the size given in *argc: with room for 3, an answer of 4
    // atoms is cut to 3 and *argc stays 3. Otherwise the caller gets a new array that it must free
    // with sysmem_freeptr. An empty answer still allocates one atom, so that *argv is not null.
    if (*argc && *argv) {
        n = std::min(*argc, n);
    } else {
        *argv = static_cast<t_atom *>(sysmem_newptr(std::max(n, 1L) * (long)sizeof(t_atom)));
        if (!*argv) {
            *argc = 0;
            return -4;
        }
    }
    std::copy(from, from + n, *argv);
    *argc = n;
    return 0;
}

// The atom points at d itself; no copy is made and ownership does not pass to the caller.
t_kiv_err answer_obj(long *argc, t_atom **argv, t_dictionary *d)
{
    t_atom a;
    atom_setobj(&a, d);
    return answer_atoms(1, &a, argc, argv);
}

// A box made from a saved dictionary ("#D") that holds the key.
bool loading_with_key(t_symbol *key)
{
    t_object *doc = ps("#D")->thing;
    return is_dictionary(doc) && dictionary_hasentry(reinterpret_cast<t_dictionary *>(doc), key);
}

// The fill attribute and the key that a component attribute stands for.
bool component_of(t_object *attr, t_symbol *&name, t_symbol *&key)
{
    // Reads back the two names class_attr_setfill put on the component attribute. An attribute
    // without them, or with an empty one, is refused.
    name = object_attr_getsym(attr, ps("fill_dictattrname"));
    key = object_attr_getsym(attr, ps("fill_dictentryname"));
    return name && key && *name->name && *key->name;
}

t_symbol *dictattr_name(t_symbol *name)
{
    return gensym((std::string(name->name) + "_dictionary").c_str());
}

// Opaque black when the entry is missing, has the wrong count or holds anything but numbers.
// Values gather in v, so a bad third atom gives black and not a half-read colour.
t_jrgba colour_of(t_dictionary *d, const char *key)
{
    t_jrgba c = {0, 0, 0, 1};
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_getatoms(d, ps(key), &ac, &av) != 0 || (ac != 3 && ac != 4))
        return c;
    double v[4] = {0, 0, 0, 1};
    for (long i = 0; i < ac; i++) {
        if (!is_number(av + i))
            return c;
        v[i] = atom_getfloat(av + i);
        v[i] = std::isfinite(v[i]) ? std::clamp(v[i], 0.0, 1.0) : 0.0;
    }
    return {v[0], v[1], v[2], v[3]};
}

void append_point(t_dictionary *d, const char *key, double x, double y)
{
    t_atom av[2];
    atom_setfloat(av, x);
    atom_setfloat(av + 1, y);
    dictionary_appendatoms(d, ps(key), 2, av);
}

// x and y may have been overwritten even when the result is false, as the finite test comes last.
// Atoms after the second are ignored.
bool read_point(t_dictionary *d, const char *key, double &x, double &y)
{
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_getatoms(d, ps(key), &ac, &av) != 0 || ac < 2 || !is_number(av) || !is_number(av + 1))
        return false;
    x = atom_getfloat(av);
    y = atom_getfloat(av + 1);
    return std::isfinite(x) && std::isfinite(y);
}

// The seam hands over the attribute object, while the fill functions want its name; this and
// seam_set convert between the two.
long seam_get(t_object *x, t_object *attr, long *argc, t_atom **argv)
{
    return object_style_fill_getvalueof(x, as_attr(attr)->name, argc, argv);
}

long seam_set(t_object *x, t_object *attr, long argc, t_atom *argv)
{
    return object_style_fill_setvalueof(x, as_attr(attr)->name, argc, argv);
}

void install_seam()
{
    // Static because the seam is given its address, which must stay valid after this function
    // returns.
    static const t_prefseam_fill s_seam = {seam_get, seam_set};
    static std::once_flag s_once;
    std::call_once(s_once, [] { prefseam_set_fill(&s_seam); });
}

// Sets an attribute of the attribute itself, such as "save" or "invisible", not a value of the
// class's objects.
void addattr_long(t_kivclass *c, t_symbol *attr, const char *name, t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    class_attr_addattr_atoms(c, attr->name, name, ps("long"), 0, 1, &a);
}

void addattr_sym(t_kivclass *c, t_symbol *attr, const char *name, t_symbol *v)
{
    t_atom a;
    atom_setsym(&a, v);
    class_attr_addattr_atoms(c, attr->name, name, ps("symbol"), 0, 1, &a);
}

// Does the work of object_attr_setfilldictionary when the deferred call runs, so refusals can only
// be posted. While a saved box is loading, a patcherseam_dictionary_modernui result of 0 skips the
// dictionary here, and one above 0 skips the plain colour in object_style_fill_setvalueof; a
// negative result skips neither.
void setfilldictionary_defer(t_object *x, t_symbol *attrname, short argc, t_atom *argv)
{
    // In an older document the plain colour saved beside the dictionary wins.
    if (loading_with_key(attrname) && patcherseam_dictionary_modernui() == 0)
        return;
    t_dictionary *d = argc >= 1 ? as_dictionary(argv) : nullptr;
    if (!d) {
        object_error(x, "%s: needs a fill dictionary", attrname->name);
        return;
    }
    // attrname is the dictionary attribute, for example "bgfillcolor_dictionary"; the fill is
    // stored under "bgfillcolor".
    t_symbol *name = style_filldictionary_colorattrname(attrname);
    {
        AttrLock lock(x);
        if (store_fill(x, name, checked_clone(name, d)) != 0)
            return;
    }
    // Sent after the lock's block has ended, so listeners are not called under the lock taken
    // here, and only when the store succeeded.
    object_notify(x, ps("attr_modified"), object_attr_get(x, name));
}

// The tolerance applies only between two floats; other pairs go to atom_equal.
bool nearly(const t_atom *a, const t_atom *b, double tolerance)
{
    if (atom_gettype(a) == A_FLOAT && atom_gettype(b) == A_FLOAT)
        return std::fabs(atom_getfloat(a) - atom_getfloat(b)) <= tolerance;
    return atom_equal(const_cast<t_atom *>(a), const_cast<t_atom *>(b));
}

bool entry_near(t_dictionary *d, const char *key, const double *want, long n, double tolerance)
{
    long ac = 0;
    t_atom *av = nullptr;
    // The count must match exactly: a colour saved with three numbers does not match a wanted
    // four.
    if (dictionary_getatoms(d, ps(key), &ac, &av) != 0 || ac != n)
        return false;
    for (long i = 0; i < n; i++) {
        t_atom w;
        atom_setfloat(&w, want[i]);
        if (!nearly(av + i, &w, tolerance))
            return false;
    }
    return true;
}

// A template's saved background that is the gradient every patcher had by
// default in earlier versions.
bool legacy_default_background(t_dictionary *d)
{
    t_symbol *type = nullptr;
    if (dictionary_getsym(d, ps("bgfillcolor_type"), &type) != 0 || type != ps("gradient"))
        return false;
    // These are 96, 98, 102 and 74, 79, 77 divided by 255, the colours style_setfilldefaults uses.
    // A saved 0.3765 differs from 0.376471 by about 0.00003 and still matches within 0.001.
    static const double c1[4] = {0.376471, 0.384314, 0.4, 1};
    static const double c2[4] = {0.290196, 0.309804, 0.301961, 1};
    long ac = 0;
    t_atom *av = nullptr;
    // Unlike the colours and the proportion, the angle has no tolerance, but a whole number 270 is
    // accepted as well as a float.
    if (dictionary_getatoms(d, ps("bgfillcolor_angle"), &ac, &av) != 0 || ac != 1 || !is_number(av) ||
        atom_getfloat(av) != 270)
        return false;
    static const double proportion = 0.39;
    return entry_near(d, "bgfillcolor_color1", c1, 4, 0.001) &&
           entry_near(d, "bgfillcolor_color2", c2, 4, 0.001) &&
           entry_near(d, "bgfillcolor_proportion", &proportion, 1, 0.01);
}

} // namespace

// ---------------------------------------------------------------- attributes of classes

t_kiv_err class_attr_setfill(t_kivclass *c, const char *name, long flags)
{
    if (!c || !name || !*name)
        return -2;
    install_seam();
    t_symbol *n = ps(name);
    // The named attribute may not exist on the class; the dictionary and component attributes are
    // added all the same.
    if (class_attr_get(c, n)) {
        long ac = 0;
        t_atom *av = nullptr;
        if (class_attr_attr_getvalueof(c, n, ps("save"), &ac, &av) == 0 && ac > 0 && atom_getlong(av))
            addattr_long(c, n, "save", 0);
        if (av)
            sysmem_freeptr(av);
        addattr_long(c, n, "selfsave", 1);
        addattr_long(c, n, "fill", 1);
    }
    t_symbol *dn = dictattr_name(n);
    // An existing dictionary attribute stays in place and has its accessors replaced, rather than
    // being added twice.
    if (t_object *attr = class_attr_get(c, dn)) {
        style_override_custom_accessor(c, dn->name, "set");
        as_attr(attr)->get = as_method(object_attr_getfilldictionary);
        as_attr(attr)->set = as_method(object_attr_setfilldictionary);
    } else {
        class_addattr(c, attribute_new(dn->name, ps("object"), 0, as_method(object_attr_getfilldictionary),
                                       as_method(object_attr_setfilldictionary)));
    }
    addattr_long(c, dn, "invisible", 1);
    addattr_long(c, dn, "paint", 1);
    static const struct {
        const char *key, *type;
    } k_components[] = {{"type", "symbol"},          {"color", "float64"}, {"color1", "float64"},
                        {"color2", "float64"},       {"angle", "float32"}, {"proportion", "float32"},
                        {"autogradient", "float32"}, {"pt1", "float64"},   {"pt2", "float64"}};
    // The components share one getter and one setter. The two names added at the end of the loop
    // tell those functions which fill and which entry the attribute stands for; without them
    // component_of fails and the attribute can be neither read nor set.
    for (const auto &k : k_components) {
        t_symbol *flat = flattened(n, ps(k.key));
        class_addattr(c, attribute_new(flat->name, ps(k.type), 0, as_method(fill_dictattr_getter),
                                       as_method(fill_dictattr_setter)));
        addattr_long(c, flat, "invisible", 1);
        addattr_long(c, flat, "paint", 1);
        addattr_sym(c, flat, "fill_dictattrname", n);
        addattr_sym(c, flat, "fill_dictentryname", ps(k.key));
    }
    if (flags & FILL_ATTR_SAVE) {
        method own = class_method(c, ps("jsave"));
        // A class's own jsave is kept as jsave_internal, which fill_jsave calls first. The
        // comparison matters when a class has several fill attributes: on the second call jsave is
        // already fill_jsave, and keeping that as jsave_internal would make it call itself without
        // end.
        if (own && own != as_method(fill_jsave))
            class_addmethod(c, own, "jsave_internal", A_CANT, 0);
        class_addmethod(c, as_method(fill_jsave), "jsave", A_CANT, 0);
    }
    // Gives the class a plain bgcolor that works on the fill, unless it has one of its own.
    if (n == ps("bgfillcolor") && !class_attr_get(c, ps("bgcolor"))) {
        class_addattr(c, attribute_new("bgcolor", ps("atom"), 0, as_method(fill_attr_getbgcolor),
                                       as_method(fill_attr_setbgcolor)));
        addattr_long(c, ps("bgcolor"), "invisible", 1);
    }
    return 0;
}

// ---------------------------------------------------------------- values of objects

t_kiv_err object_style_fill_getvalueof(t_object *holder, t_symbol *name, long *argc, t_atom **argv)
{
    if (!holder || !name || !argc || !argv)
        return -2;
    t_dictionary *d = inheritab_getfill(holder, name);
    if (!d) {
        cpost("no fill dictionary\n");
        return -1;
    }
    // A caller that brings an array of exactly four atoms gets the "color" entry, even for a
    // gradient; others get the dictionary as one object atom.
    if (*argc == 4 && *argv) {
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(d, ps("color"), &ac, &av) == 0)
            std::copy(av, av + std::min(ac, 4L), *argv);
        return 0;
    }
    return answer_obj(argc, argv, d);
}

t_kiv_err object_style_fill_setvalueof(t_object *x, t_symbol *name, long argc, t_atom *argv)
{
    if (!x || !name || (argc && !argv))
        return -2;
    AttrLock lock(x);
    // Two atoms with a symbol second name a registered dictionary; the first atom is not looked
    // at. The fill is a clone, so later changes to the named dictionary do not reach it.
    if (argc == 2 && atom_gettype(argv + 1) == A_SYM) {
        t_object *o = object_findregistered(ps("dictionary"), atom_getsym(argv + 1));
        if (!is_dictionary(o)) {
            object_error(x, "%s: no dictionary named %s", name->name, atom_getsym(argv + 1)->name);
            return -1;
        }
        return store_fill(x, name, checked_clone(name, reinterpret_cast<t_dictionary *>(o)));
    }
    if (argc == 1 && atom_gettype(argv) == A_OBJ) {
        t_dictionary *d = as_dictionary(argv);
        if (!d) {
            object_error(x, "%s: needs a fill dictionary", name->name);
            return -1;
        }
        return store_fill(x, name, checked_clone(name, d));
    }
    // In a modern document the saved dictionary wins over a plain colour.
    if (loading_with_key(dictattr_name(name)) && patcherseam_dictionary_modernui() > 0)
        return 0;
    std::vector<t_atom> colour;
    // What is left is a plain colour, checked before a dictionary is made, so a refusal leaves
    // nothing to free.
    if (!check_entry(name, ps("color"), argc, argv, colour))
        return -1;
    t_dictionary *own = inheritab_getfill(x, name);
    // Starting from the existing fill keeps its gradient colours and angle, though the type
    // becomes "color". With no fill yet, the defaults go in first because they write "type" and
    // "color" themselves and would overwrite the new values.
    t_dictionary *d = own ? dictionary_clone(own) : dictionary_new();
    if (!own)
        style_setfilldefaults(d);
    dictionary_appendsym(d, ps("type"), ps("color"));
    dictionary_appendatoms(d, ps("color"), (long)colour.size(), colour.data());
    return store_fill(x, name, d);
}

t_kiv_err object_style_setfillattribute(t_object *x, t_symbol *name, t_symbol *key, long argc, t_atom *argv)
{
    if (!x || !name || !key || (argc && !argv))
        return -2;
    // No atoms means no change and is not an error.
    if (argc == 0)
        return 0;
    std::vector<t_atom> atoms;
    if (!check_entry(name, key, argc, argv, atoms))
        return -1;
    AttrLock lock(x);
    t_dictionary *current = yielded(x, name);
    t_dictionary *own = inheritab_getfill(x, name);
    // True only when the yielded dictionary is x's own fill and is flagged so. In other cases an
    // entry is changed in a clone, as writing to an inherited dictionary would change it for its
    // holder too.
    const bool in_place = current && current == own && (inheritab_getflags(x, name) & 1);
    t_dictionary *d = in_place ? own : current ? dictionary_clone(current) : dictionary_new();
    // Gives a new dictionary a full set of entries, so that setting "angle" alone still leaves a
    // fill with colours and a type.
    if (!current)
        style_setfilldefaults(d);
    if (atoms.size() > 1)
        dictionary_appendatoms(d, key, (long)atoms.size(), atoms.data());
    else if (atom_gettype(atoms.data()) == A_SYM)
        dictionary_appendsym(d, key, atom_getsym(atoms.data()));
    else if (atom_gettype(atoms.data()) == A_LONG)
        dictionary_appendlong(d, key, atom_getlong(atoms.data()));
    else if (atom_gettype(atoms.data()) == A_FLOAT)
        dictionary_appendfloat(d, key, atom_getfloat(atoms.data()));
    t_atom a;
    atom_setobj(&a, d);
    // Stores a clone: when d is x's own fill it is released by the store.
    t_kiv_err err = object_style_fill_setvalueof(x, name, 1, &a);
    // A dictionary made here is still ours, since the store kept a clone of it. In the in-place
    // case d has been released by now and must not be touched.
    if (!in_place)
        object_free(d);
    return err;
}

t_kiv_err object_attr_getfilldictionary(t_object *x, t_object *attr, long *argc, t_atom **argv)
{
    if (!x || !attr)
        return -2;
    AttrLock lock(x);
    t_dictionary *d = yielded(x, style_filldictionary_colorattrname(as_attr(attr)->name));
    if (!d) {
        cpost("couldn't get a fill dictionary\n");
        return -1;
    }
    // The answer points at the holder's own dictionary, so the caller must not free or change it.
    return answer_obj(argc, argv, d);
}

t_kiv_err object_attr_setfilldictionary(t_object *x, t_object *attr, long argc, t_atom *argv)
{
    if (!x || !attr)
        return -2;
    // Returns before the fill has changed: 0 means only that the change was queued, and a read
    // straight afterwards may still give the old fill.
    defer(x, as_method(setfilldictionary_defer), as_attr(attr)->name, (short)argc, argv);
    return 0;
}

t_kiv_err fill_dictattr_getter(t_object *x, t_object *attr, long *argc, t_atom **argv)
{
    if (!x || !attr)
        return -2;
    t_symbol *name = nullptr, *key = nullptr;
    if (!component_of(attr, name, key))
        return -1;
    AttrLock lock(x);
    long ac = 0;
    t_atom *av = nullptr;
    t_dictionary *d = yielded(x, name);
    if (!d || dictionary_getatoms(d, key, &ac, &av) != 0)
        return -1;
    // av points into the fill dictionary, so the atoms are copied out while the lock is still
    // held.
    return answer_atoms(ac, av, argc, argv);
}

t_kiv_err fill_dictattr_setter(t_object *x, t_object *attr, long argc, t_atom *argv)
{
    if (!x || !attr)
        return -2;
    t_symbol *name = nullptr, *key = nullptr;
    if (!component_of(attr, name, key))
        return -1;
    // No lock is taken here because object_style_setfillattribute takes it.
    return object_style_setfillattribute(x, name, key, argc, argv);
}

t_kiv_err fill_attr_getbgcolor(t_object *x, t_object *, long *argc, t_atom **argv)
{
    if (!x)
        return -2;
    t_jrgba c;
    {
        AttrLock lock(x);
        // A gradient has no single colour, so its midpoint stands for it: the default reds 96/255
        // and 74/255 give 85/255. A solid fill gives its colour.
        if (object_attr_getfillcolor_atposition(x, ps("bgfillcolor"), &c, 0.5) != 0)
            return -1;
    }
    t_atom av[4];
    atom_setfloat(av, c.red);
    atom_setfloat(av + 1, c.green);
    atom_setfloat(av + 2, c.blue);
    atom_setfloat(av + 3, c.alpha);
    return answer_atoms(4, av, argc, argv);
}

t_kiv_err fill_attr_setbgcolor(t_object *x, t_object *, long argc, t_atom *argv)
{
    if (!x || (argc && !argv))
        return -2;
    // The colour is checked before the type changes, so a refused colour
    // leaves the fill as it was.
    std::vector<t_atom> colour;
    if (!check_entry(ps("bgcolor"), ps("color"), argc, argv, colour))
        return -1;
    AttrLock lock(x);
    t_atom zero;
    // A type that is not a symbol is read as solid by fillspec_fromdictionary, so the number 0
    // turns a gradient off. The outer lock covers both changes, so that code taking the lock does
    // not see the new type with the old colour.
    atom_setlong(&zero, 0);
    t_kiv_err err = object_style_setfillattribute(x, ps("bgfillcolor"), ps("type"), 1, &zero);
    if (err == 0)
        err = object_style_setfillattribute(x, ps("bgfillcolor"), ps("color"), (long)colour.size(),
                                            colour.data());
    return err;
}

// ---------------------------------------------------------------- saving and reading

void fill_jsave(t_object *x, t_dictionary *d)
{
    if (!x || !d)
        return;
    // The class's own save runs first, so the fill entries are added to what it wrote and replace
    // entries with the same key.
    if (method own = object_getmethod(x, ps("jsave_internal")))
        method_as<void (*)(t_object *, t_dictionary *)>(own)(x, d);
    t_kivclass *c = object_class(x);
    t_atom_long n = 0;
    t_symbol **keys = nullptr;
    if (!c || hashtab_getkeys(c->attributes, &n, &keys) != 0)
        return;
    // Sorted by name so that the order in which fills are written does not hang on the hash
    // table's order.
    std::sort(keys, keys + n, [](t_symbol *a, t_symbol *b) { return strcmp(a->name, b->name) < 0; });
    AttrLock lock(x);
    for (t_atom_long i = 0; i < n; i++) {
        // An inherited fill is the default value and need not be written.
        if (!object_attr_getfill(x, keys[i]) || object_attr_getinherited(x, keys[i]))
            continue;
        // An attribute that yields no dictionary gives null here, which fill_appendtodictionary
        // ignores.
        fill_appendtodictionary(yielded(x, keys[i]), keys[i], d);
    }
    if (keys)
        sysmem_freeptr(keys);
}

// Writes the entries flat into the target: "angle" of bgfillcolor becomes "bgfillcolor_angle".
// Empty entries are left out, and lists and objects are added with the clone flag.
void fill_appendtodictionary(t_dictionary *filldict, t_symbol *name, t_dictionary *target)
{
    long n = 0;
    t_symbol **keys = nullptr;
    if (!filldict || !name || !target || dictionary_getkeys_ordered(filldict, &n, &keys) != 0)
        return;
    for (long i = 0; i < n; i++) {
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(filldict, keys[i], &ac, &av) != 0 || ac <= 0)
            continue;
        if (ac == 1 && atom_gettype(av) != A_OBJ)
            dictionary_appendatom(target, flattened(name, keys[i]), av);
        else
            dictionary_appendatoms_flags(target, flattened(name, keys[i]), ac, av,
                                         DICTIONARY_ENTRY_FLAG_CLONE);
    }
    if (keys)
        dictionary_freekeys(filldict, n, keys);
}

void fill_fromdictionary(t_object *x, t_symbol *name, t_dictionary *source, long check)
{
    if (!x || !name || !source)
        return;
    // With `check` set, a template that carries the old default gradient leaves the object's fill
    // as it is, so that background is not taken for a chosen one.
    if (check && name == ps("bgfillcolor")) {
        const char *tmpl = nullptr;
        if (dictionary_getstring(source, ps("subpatcher_template"), &tmpl) == 0 && tmpl && *tmpl &&
            legacy_default_background(source))
            return;
    }
    AttrLock lock(x);
    // The fill in force supplies the keys to look for: "color1" is read from "bgfillcolor_color1"
    // in the source. Flat keys the source lacks keep their current value.
    t_dictionary *current = yielded(x, name);
    long n = 0;
    t_symbol **keys = nullptr;
    if (!current || dictionary_getkeys_ordered(current, &n, &keys) != 0)
        return;
    // The keys are copied first: setting a key may replace `current`.
    std::vector<t_symbol *> names(keys, keys + n);
    dictionary_freekeys(current, n, keys);
    for (t_symbol *key : names) {
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(source, flattened(name, key), &ac, &av) != 0 || ac <= 0)
            continue;
        std::vector<t_atom> atoms(av, av + ac);
        // Each accepted key is stored on its own, so a refused entry does not undo the ones before
        // it.
        if (object_style_setfillattribute(x, name, key, ac, atoms.data()) == 0)
            inheritab_setflag(x, name, 1, 1, 0);
    }
}

// Overwrites the type, the three colours, the angle and the proportion, so it must run before a
// caller puts in its own values. Points and autogradient are not touched.
void style_setfilldefaults(t_dictionary *d)
{
    if (!d)
        return;
    const t_jrgba element = {96 / 255., 98 / 255., 102 / 255., 1};
    const t_jrgba bg = {74 / 255., 79 / 255., 77 / 255., 1};
    dictionary_appendsym(d, ps("type"), ps("gradient"));
    style_appendcolour(d, "color1", element);
    style_appendcolour(d, "color2", bg);
    style_appendcolour(d, "color", bg);
    dictionary_appendfloat(d, ps("angle"), 270);
    dictionary_appendfloat(d, ps("proportion"), 0.39);
}

t_symbol *style_filldictionary_colorattrname(t_symbol *name)
{
    if (!name)
        return name;
    // The reverse of dictattr_name: "bgfillcolor_dictionary" gives "bgfillcolor". A name without
    // the suffix is returned as it is, so either form may be passed in.
    const char *at = strstr(name->name, "_dictionary");
    return at ? gensym(std::string(name->name, (size_t)(at - name->name)).c_str()) : name;
}

// ---------------------------------------------------------------- specifications

void fillspec_fromdictionary(t_dictionary *d, t_fillspec *spec)
{
    if (!spec)
        return;
    *spec = t_fillspec{};
    // What a null dictionary gives: solid black, angle 270, proportion 0.5.
    const t_jrgba black = {0, 0, 0, 1};
    spec->color = spec->color1 = spec->color2 = black;
    spec->proportion = 0.5;
    spec->angle = 270;
    if (!d)
        return;
    t_atom type;
    // Only a symbol other than "color" makes a gradient; a missing type or a number, such as the 0
    // from fill_attr_setbgcolor, means solid.
    spec->gradient = !(dictionary_getatom(d, ps("type"), &type) == 0 && atom_gettype(&type) == A_SYM &&
                       atom_getsym(&type) != ps("color"))
                         ? 0
                         : 1;
    spec->color = colour_of(d, "color");
    spec->color1 = colour_of(d, "color1");
    spec->color2 = colour_of(d, "color2");
    double angle = 270;
    dictionary_getdeffloat(d, ps("angle"), &angle, 270);
    spec->angle = std::isfinite(angle) ? angle : 270;
    bool points =
        read_point(d, "pt1", spec->pt1_x, spec->pt1_y) && read_point(d, "pt2", spec->pt2_x, spec->pt2_y);
    if (points) {
        // Two points override the stored angle. From (0.5, 0.05) to (0.5, 0.95) atan2 gives 90
        // degrees, and -90 + 360 is 270. Adding 360 keeps the value between 180 and 540, so fmod
        // gives 0 up to but not including 360.
        const double a = std::atan2(spec->pt2_y - spec->pt1_y, spec->pt2_x - spec->pt1_x) * -180 / M_PI + 360;
        spec->angle = std::fmod(a, 360);
        spec->haspoints = 1;
    } else {
        // A first point without a second one is drawn as the angle says.
        const double t = -spec->angle * M_PI / 180;
        // End points 0.45 either side of the centre, along the angle: 270 gives (0.5, 0.05) and
        // (0.5, 0.95), the same line the branch above turns back into 270. haspoints stays 0 to
        // mark them as derived.
        spec->pt1_x = 0.5 - 0.45 * std::cos(t);
        spec->pt1_y = 0.5 - 0.45 * std::sin(t);
        spec->pt2_x = 0.5 + 0.45 * std::cos(t);
        spec->pt2_y = 0.5 + 0.45 * std::sin(t);
    }
    dictionary_getdeffloat(d, ps("autogradient"), &spec->autogradient, 0);
    dictionary_getdeffloat(d, ps("proportion"), &spec->proportion, 0.5);
    if (!std::isfinite(spec->autogradient))
        spec->autogradient = 0;
    if (!std::isfinite(spec->proportion))
        spec->proportion = 0.5;
}

void fillspec_setdictionary(const t_fillspec *spec, t_dictionary *d)
{
    if (!spec || !d)
        return;
    dictionary_appendsym(d, ps("type"), ps(spec->gradient ? "gradient" : "color"));
    style_appendcolour(d, "color", spec->color);
    style_appendcolour(d, "color1", spec->color1);
    style_appendcolour(d, "color2", spec->color2);
    dictionary_appendfloat(d, ps("angle"), spec->angle);
    dictionary_appendfloat(d, ps("proportion"), spec->proportion);
    dictionary_appendfloat(d, ps("autogradient"), spec->autogradient);
    // Derived end points are not written: read back, they would count as given points and override
    // the angle.
    if (spec->haspoints) {
        append_point(d, "pt1", spec->pt1_x, spec->pt1_y);
        append_point(d, "pt2", spec->pt2_x, spec->pt2_y);
    }
}

void fillspec_getfillcolor_atposition(const t_fillspec *spec, double position, t_jrgba *colour)
{
    if (!spec || !colour)
        return;
    if (!spec->gradient) {
        *colour = spec->color;
        return;
    }
    // Positions outside 0 to 1 take the nearer end colour, and one that is not finite takes
    // color1. Between them the mix is linear, without regard to spec->proportion: reds 0.2 and 0.6
    // at 0.25 give 0.3.
    const double p = std::isfinite(position) ? std::clamp(position, 0.0, 1.0) : 0.0;
    const t_jrgba &a = spec->color1, &b = spec->color2;
    *colour = {a.red + (b.red - a.red) * p, a.green + (b.green - a.green) * p, a.blue + (b.blue - a.blue) * p,
               a.alpha + (b.alpha - a.alpha) * p};
}

void fillspec_transform(t_fillspec *spec, t_dictionary *transforms)
{
    if (!spec || !transforms)
        return;
    const t_prefseam_colours *f = prefseam_colours();
    // Only the colours the fill is drawn with are changed: both ends of a gradient, or the single
    // solid colour.
    std::vector<t_jrgba *> colours;
    if (spec->gradient)
        colours = {&spec->color1, &spec->color2};
    else
        colours = {&spec->color};
    auto each = [&](auto fn) {
        for (t_jrgba *c : colours)
            *c = fn(c);
    };
    // The steps run in this fixed order, whatever the order of the dictionary's entries, and each
    // works on the result of the one before. A colour function the seam does not supply skips its
    // step.
    double amount = 0;
    if (f && f->darker && dictionary_getfloat(transforms, ps("darker"), &amount) == 0)
        each([&](t_jrgba *c) { return f->darker(c, amount); });
    if (f && f->brighter && dictionary_getfloat(transforms, ps("brighter"), &amount) == 0)
        each([&](t_jrgba *c) { return f->brighter(c, amount); });
    if (f && f->contrasting && dictionary_getfloat(transforms, ps("contrasting"), &amount) == 0)
        each([&](t_jrgba *c) { return f->contrasting(c, amount); });
    // Sets `out` and gives true only when the key is there; the comma expression makes the result
    // true after the assignment. `with` is therefore read only after this has succeeded.
    auto other = [&](const char *key, t_jrgba &out) {
        return dictionary_hasentry(transforms, ps(key)) && (out = colour_of(transforms, key), true);
    };
    t_jrgba with;
    if (f && f->contrastwith && other("contrastwith", with))
        each([&](t_jrgba *c) { return f->contrastwith(c, &with); });
    if (f && f->interpolate && other("interpolated", with)) {
        double p = 0.5;
        // This proportion comes from the transforms and says how far to mix; it is not the fill's
        // own.
        dictionary_getdeffloat(transforms, ps("proportion"), &p, 0.5);
        each([&](t_jrgba *c) { return f->interpolate(c, &with, p); });
    }
    if (f && f->overlay && other("overlay", with))
        each([&](t_jrgba *c) { return f->overlay(c, &with); });
    // Last, so that its alpha replaces whatever the earlier steps left. It needs no function from
    // the seam.
    if (dictionary_getfloat(transforms, ps("withalpha"), &amount) == 0)
        each([&](t_jrgba *c) { return t_jrgba{c->red, c->green, c->blue, amount}; });
}

t_kiv_err object_attr_getfillspec(t_object *x, t_symbol *name, t_fillspec *spec)
{
    if (!x || !name || !spec)
        return -2;
    AttrLock lock(x);
    long ac = 0;
    t_atom *av = nullptr;
    t_kiv_err err = -1;
    if (object_attr_getvalueof(x, name, &ac, &av) == 0 && ac >= 1) {
        if (t_dictionary *d = ac == 1 ? as_dictionary(av) : nullptr) {
            fillspec_fromdictionary(d, spec);
            err = 0;
        } else if (t_dictionary *solid = ac == 3 || ac == 4 ? dictionary_new() : nullptr) {
            // An attribute that yields a plain colour fills solid with it.
            dictionary_appendatoms(solid, ps("color"), ac, av);
            // The temporary dictionary has no "type", so it reads as solid. The spec holds plain
            // values and no pointers into the dictionary, which can be freed at once.
            fillspec_fromdictionary(solid, spec);
            object_free(solid);
            err = 0;
        }
    }
    if (av)
        sysmem_freeptr(av);
    return err;
}

t_kiv_err object_attr_getfillcolor_atposition(t_object *x, t_symbol *name, t_jrgba *colour, double position)
{
    if (!colour)
        return -2;
    t_fillspec spec;
    t_kiv_err err = object_attr_getfillspec(x, name, &spec);
    // On failure *colour keeps its earlier value, so the caller must look at the result. A null
    // object or name is caught in object_attr_getfillspec.
    if (err == 0)
        fillspec_getfillcolor_atposition(&spec, position, colour);
    return err;
}
