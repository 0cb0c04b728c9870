// The attribute functions the inspector, the editing controller, object
// transforms and the probe viewers share: frozen and default tests, the
// editor type and text of a value, the dirty test against the transform
// defaults, the application of a pasted attribute dictionary, and the
// inspector's predicates over an object list.
#include "ui/dataview/attribute_tools.h"

#include "kiv_atoms.h"
#include "kiv_atomtext.h"
#include "kiv_attrdecl.h"
#include "kiv_attributes.h"
#include "kiv_dictfiles.h"
#include "kiv_dictionary.h"
#include "kiv_jpatcher_api.h"
#include "kiv_locate.h"
#include "kiv_objdefaults.h"
#include "kiv_registry.h"
#include "kiv_style.h"
#include "kiv_undo.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Reads a numeric property of an attribute, such as "frozen" or "basic". A null object or name and
// an attribute the object lacks all read as 0, so callers can test without checking first.
long attrattr(t_object *obj, t_symbol *name, const char *which)
{
    return obj && name && object_attr_get(obj, name) ? long(object_attr_attr_getlong(obj, name, sym(which))) : 0;
}

// Reads a symbol property of an attribute, or null when the attribute has no such property. The
// property's own value is tried first; if that is empty or not a symbol, object_attr_attr_getsym
// is asked instead.
t_symbol *attrattr_sym(t_object *obj, t_symbol *name, const char *which)
{
    t_object *a = obj && name ? object_attr_attr_get(obj, name, sym(which)) : nullptr;
    if (!a)
        return nullptr;
    long n = 0;
    t_atom *av = nullptr;
    t_symbol *s = nullptr;
    if (object_attr_getvalueof(a, sym("value"), &n, &av) == 0 && n > 0 && atom_gettype(av) == A_SYM)
        s = atom_getsym(av);
    sysmem_freeptr(av);
    if (!s)
        s = object_attr_attr_getsym(obj, name, sym(which));
    return s;
}

// The attribute object's own count of values ("getsize").
long value_count(t_object *attr)
{
    return attr ? long(reinterpret_cast<intptr_t>(object_method(attr, sym("getsize")))) : 0;
}

// Owns the atoms a value query allocates and frees them on every return path. Pass it by
// reference: a copy would free the same array a second time.
struct Value {
    long n = 0;
    t_atom *av = nullptr;
    ~Value() { sysmem_freeptr(av); }
};

bool same_atoms(const Value &a, const Value &b)
{
    if (a.n != b.n)
        return false;
    for (long i = 0; i < a.n; i++)
        if (!atom_equal(a.av + i, b.av + i))
            return false;
    return true;
}

// "transform-defaults.json", once found; looked for again while it is not.
t_dictionary *s_transformdefaults = nullptr;

// Loads the defaults on first need and keeps them for later calls. The result is null while the
// file can't be found or read, which object_attr_getdirty takes as having no default to compare
// with.
t_dictionary *transform_defaults()
{
    if (s_transformdefaults)
        return s_transformdefaults;
    sym("##uniqueid##");
    char name[MAX_PATH_CHARS] = "transform-defaults.json";
    char found[MAX_PATH_CHARS] = "";
    int16_t path = 0;
    if (locateanyfile(name, found, &path) == 0)
        dictionary_read(found, path, &s_transformdefaults);
    return s_transformdefaults;
}

} // namespace

// Returns 1 when the current value equals the frozen one. A 0 means either that they differ or
// that one of them is missing, so check object_attr_frozen first where the difference matters.
long frozen_comparevalue(t_object *obj, t_symbol *name)
{
    Value frozen, now;
    if (object_attr_getvalueof_frozen(obj, name, 1, &frozen.n, &frozen.av) != 0 || !frozen.n)
        return 0;
    if (object_attr_getvalueof(obj, name, &now.n, &now.av) != 0 || !now.n)
        return 0;
    return same_atoms(frozen, now);
}

long object_attr_frozen(t_object *obj, t_symbol *name)
{
    return attrattr(obj, name, "frozen") != 0;
}

long object_attr_jboxattr(t_object *obj, t_symbol *name)
{
    return attrattr(obj, name, "jboxattr") != 0;
}

// Either a literal "default" or a "defaultname" is enough.
long object_attr_hasdefault(t_object *obj, t_symbol *name)
{
    return obj && name && object_attr_get(obj, name) &&
           (object_attr_attr_get(obj, name, sym("default")) || object_attr_attr_get(obj, name, sym("defaultname")));
}

long object_attr_appearancedefault(t_object *obj, t_symbol *name)
{
    return obj && name && object_attr_get(obj, name) && object_attr_attr_get(obj, name, sym("appearance_default"));
}

// A missing or empty label falls back to the attribute's name.
t_symbol *object_attr_getlabel(t_object *obj, t_symbol *name)
{
    t_symbol *label = attrattr_sym(obj, name, "label");
    return label && *label->name ? label : name;
}

// The object must have a "parameter_enable" attribute, but its value is not looked at here;
// object_attr_params_purgeable is the test that needs it to be 0.
long object_attr_isparam(t_object *obj, t_symbol *name)
{
    return obj && object_attr_get(obj, name) && object_attr_get(obj, sym("parameter_enable")) &&
           attrattr_sym(obj, name, "category") == sym("Parameter");
}

long object_attr_params_purgeable(t_object *obj, t_symbol *name)
{
    // The two switches themselves are excluded, so they do not count as purgeable while parameters
    // are off.
    if (!obj || !object_attr_get(obj, name) || name == sym("parameter_enable") || name == sym("parameter_mappable"))
        return 0;
    return object_attr_get(obj, sym("parameter_enable")) && object_attr_getlong(obj, sym("parameter_enable")) == 0 &&
           attrattr_sym(obj, name, "category") == sym("Parameter");
}

// Returns 2 for a floating-point type, 1 for an integer type and 0 for anything else. An attribute
// with several values gives 0 whatever its type: four float32 values are not one number.
long object_attr_numeric(t_object *obj, t_symbol *name)
{
    auto *a = reinterpret_cast<t_attr *>(obj && name ? object_attr_get(obj, name) : nullptr);
    if (!a)
        return 0;
    if (value_count(reinterpret_cast<t_object *>(a)) > 1)
        return 0;
    const std::string t = a->type ? a->type->name : "";
    if (t == "float64" || t == "float32" || t == "atom_float")
        return 2;
    if (t == "char" || t == "long" || t == "atom_long")
        return 1;
    return 0;
}

t_symbol *object_attr_geteditortype(t_object *obj, t_symbol *name)
{
    auto *a = reinterpret_cast<t_attr *>(obj && name ? object_attr_get(obj, name) : nullptr);
    t_symbol *style = attrattr_sym(obj, name, "style");
    // The declared style wins; the type decides only without one. A single float32 then gives
    // "flonum", while two or more of them give "text", because the value count is tested before
    // the number types.
    if (!style || !*style->name) {
        const std::string t = a && a->type ? a->type->name : "";
        if ((a && value_count(reinterpret_cast<t_object *>(a)) > 1) || t == "atom" || t == "symbol")
            return sym("text");
        if (t == "float32" || t == "float64")
            return sym("flonum");
        if (t == "char" || t == "long")
            return sym("number");
        if (t == "text_onesymbol")
            return sym("text_onesymbol");
        return sym("text");
    }
    // An "enum" style on these two names is replaced, so that font sizes get their own editor
    // type.
    if (style == sym("enum") && (name == sym("fontsize") || name == sym("default_fontsize")))
        return sym("fontsize");
    return style;
}

long object_attr_gettext(t_object *obj, t_symbol *name, long *size, char **text)
{
    return object_attr_gettext_frozen(obj, name, 0, size, text);
}

// Returns 0 on every path, so a caller tells a missing value by the size of 0 and the empty text.
// The text lasts until the next call, which may overwrite the shared buffer; copy it to keep two
// at once.
long object_attr_gettext_frozen(t_object *obj, t_symbol *name, long frozen, long *size, char **text)
{
    // The text is the caller's to read, not to free: one buffer serves.
    static std::string s_text;
    static char s_empty[1] = "";
    *text = s_empty;
    *size = 0;
    Value v;
    if (frozen ? object_attr_getvalueof_frozen(obj, name, 1, &v.n, &v.av) != 0
               : object_attr_getvalueof(obj, name, &v.n, &v.av) != 0)
        return 0;
    if (!v.n)
        return 0;
    long flags = frozen ? 65 : 1;
    // A current value that is an object may write its own text through "getattrtext". Without that
    // method, or when it gives no text, the general conversion below is used with flags starting
    // from 0.
    if (!frozen && atom_gettype(v.av) == A_OBJ) {
        t_object *o = static_cast<t_object *>(atom_getobj(v.av));
        flags = 0;
        if (o && zgetfn(o, sym("getattrtext"))) {
            char *t = nullptr;
            long n = 0;
            object_method(o, sym("getattrtext"), &n, &t);
            if (t) {
                s_text = t;
                sysmem_freeptr(t);
                *text = s_text.data();
                *size = long(s_text.size());
                return 0;
            }
        }
    }
    t_symbol *editor = object_attr_geteditortype(obj, name);
    if (editor == sym("text_onesymbol") || editor == sym("text_large_onesymbol"))
        flags |= 2;
    char *t = nullptr;
    long n = 0;
    if (atom_gettext(v.n, v.av, &n, &t, flags) == 0 && t) {
        // The characters are copied before t is freed, as the caller is given a pointer into
        // s_text.
        s_text = t;
        sysmem_freeptr(t);
        *text = s_text.data();
        *size = long(s_text.size());
    }
    return 0;
}

// Tells whether one value atom differs from its default. The default is converted in a local copy,
// so the atom held by the dictionary is left as it was.
long atom_isdirty(t_atom *value, t_atom *dflt)
{
    t_atom d = *dflt;
    string_toatom(&d);
    // Floats are compared with a tolerance: against a default of 0.5, a value of 0.50000001 is
    // clean and 0.5001 is dirty.
    if (atom_gettype(&d) == A_FLOAT)
        return std::fabs(atom_getfloat(value) - atom_getfloat(&d)) > 1e-7;
    // This default stands for any unique symbol rather than for its own text, so a value is clean
    // when symbol_is_unique accepts it.
    if (atom_gettype(&d) == A_SYM && atom_getsym(&d) == sym("##uniqueid##"))
        return !(atom_gettype(value) == A_SYM && symbol_is_unique(atom_getsym(value)));
    return !atom_equal(value, &d);
}

// The tests run from the cheapest exclusion to the atom comparison. An attribute without the dirty
// flag or without a value is clean, and a frozen one is dirty even when it equals its default.
// Whatever has no usable default counts as dirty: no defaults file, no entry for the class, or
// none for the attribute.
long object_attr_getdirty(t_object *obj, t_symbol *name)
{
    t_dictionary *defaults = transform_defaults();
    auto *a = reinterpret_cast<t_attr *>(obj && name ? object_attr_get(obj, name) : nullptr);
    if (!a || !(a->flags & attrflag_dirty))
        return 0;
    Value v;
    if (object_attr_getvalueof(obj, name, &v.n, &v.av) != 0 || !v.n)
        return 0;
    if (object_attr_frozen(obj, name))
        return 1;
    t_object *cls = nullptr;
    if (!defaults || dictionary_getdictionary(defaults, object_classname(obj), &cls) != 0 || !cls)
        return 1;
    long n = 0;
    t_atom *av = nullptr;
    // A different count is dirty without comparing atoms: a default of three atoms can't match a
    // value of four.
    if (dictionary_getatoms(reinterpret_cast<t_dictionary *>(cls), name, &n, &av) != 0 || n == 0 || n != v.n)
        return 1;
    for (long i = 0; i < n; i++)
        if (atom_isdirty(v.av + i, av + i))
            return 1;
    return 0;
}

// Pastes a copied dictionary onto one attribute in two passes: first by the attribute's own name,
// then by the first entry whose value has a fitting shape. Returns the setter's result for the
// named attribute, or -1 when nothing was applied to it.
long dictionary_applyattributes(t_dictionary *d, t_object *obj, t_symbol *name)
{
    long count = 0;
    t_symbol **keys = nullptr;
    if (!d || !obj || dictionary_getkeys(d, &count, &keys) != 0)
        return -1;
    long result = -1;
    bool done = false;
    const bool fill = object_attr_getfill(obj, name) != 0;
    for (long i = 0; i < count && !done; i++) {
        long n = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(d, keys[i], &n, &av) != 0)
            continue;
        if (keys[i] == name) {
            result = object_attr_setvalueof(obj, name, n, av);
            done = true;
        } else if (fill && n > 0 && std::strncmp(keys[i]->name, name->name, std::strlen(name->name)) == 0) {
            // A fill attribute spreads over several keys that begin with its name, and each is set
            // under its own key. This does not set done, because the named attribute itself has
            // still not been given a value.
            object_attr_setvalueof(obj, keys[i], n, av);
        }
    }
    if (!done) {
        t_symbol *style = attrattr_sym(obj, name, "style");
        Value now;
        // The current value serves as the pattern for the second pass: its count and atom types
        // decide which entries fit.
        object_attr_getvalueof(obj, name, &now.n, &now.av);
        const long c = now.n;
        for (long i = 0; i < count && !done; i++) {
            long n = 0;
            t_atom *av = nullptr;
            // Equal counts are also what keeps the index k below within both arrays.
            if (dictionary_getatoms(d, keys[i], &n, &av) != 0 || n != c)
                continue;
            bool fits = true;
            // A switch takes one integer no greater than 1, so 1 fits but 5 or 1.0 does not.
            if (style == sym("onoff") && c == 1) {
                fits = atom_gettype(av) == A_LONG && atom_getlong(av) <= 1;
            } else if (style == sym("rgba") && c == 4) {
                // A colour must start with a float and have no component above 1.0: 0.2 0.4 0.6
                // 1.0 fits, while 255.0 128.0 0.0 1.0 does not.
                fits = atom_gettype(av) == A_FLOAT;
                for (long k = 0; fits && k < 4; k++)
                    fits = atom_getfloat(av + k) <= 1.0;
            } else {
                // Integers and floats may stand in for each other: a current value of 12 accepts
                // 12.5 but not a symbol.
                auto numeric = [](t_atom *a) { return atom_gettype(a) == A_LONG || atom_gettype(a) == A_FLOAT; };
                for (long k = 0; fits && k < c; k++)
                    fits = atom_gettype(av + k) == atom_gettype(now.av + k) || (numeric(av + k) && numeric(now.av + k));
            }
            if (fits) {
                result = object_attr_setvalueof(obj, name, n, av);
                done = true;
            }
        }
    }
    dictionary_freekeys(d, count, keys);
    return done ? result : -1;
}

// ---------------------------------------------------------------- over object lists

long objectlist_attr_anyfrozen(t_objectlist *x, t_symbol *name)
{
    // A null list ends the loop at once and gives 0, here and in the other loops written this way.
    for (long i = 0; x && i < x->count; i++)
        if (object_attr_frozen(x->objects[i], name))
            return 1;
    return 0;
}

long objectlist_attr_anyfrozen_deviating(t_objectlist *x, t_symbol *name)
{
    // Since the comparison also gives 0 when a value can't be read, a frozen attribute without a
    // readable value counts as deviating.
    for (long i = 0; x && i < x->count; i++)
        if (object_attr_frozen(x->objects[i], name) && !frozen_comparevalue(x->objects[i], name))
            return 1;
    return 0;
}

long objectlist_attr_hasnameddefault_deviating(t_objectlist *x, t_symbol *name)
{
    for (long i = 0; x && i < x->count; i++)
        if (object_attr_hasdefault(x->objects[i], name) && !defaults_comparevalue(x->objects[i], name))
            return 1;
    return 0;
}

namespace
{
// Unlike std::all_of, a null or empty list gives 0, so an inspector predicate does not hold when
// there are no objects.
template <class Test> long all_of(t_objectlist *x, Test test)
{
    if (!x || x->count == 0)
        return 0;
    for (long i = 0; i < x->count; i++)
        if (!test(x->objects[i]))
            return 0;
    return 1;
}
} // namespace

long objectlist_attr_allbasic(t_objectlist *x, t_symbol *name)
{
    return all_of(x, [name](t_object *o) { return attrattr(o, name, "basic") != 0; });
}

long objectlist_attr_alljboxattr(t_objectlist *x, t_symbol *name)
{
    return all_of(x, [name](t_object *o) { return object_attr_jboxattr(o, name) != 0; });
}

long objectlist_attr_allsaveable(t_objectlist *x, t_symbol *name)
{
    return all_of(x, [name](t_object *o) { return object_attr_saveable(o, name) != 0; });
}

void objectlist_attr_setunits(t_objectlist *x, t_symbol *units, t_symbol *detail)
{
    // Objects that lack the "setunitsym" method are passed over, so a mixed list can be given.
    for (long i = 0; x && i < x->count; i++)
        if (zgetfn(x->objects[i], sym("setunitsym")))
            object_method(x->objects[i], sym("setunitsym"), units, detail);
}

// Pastes the dictionary onto each object of the list as one undoable transaction. The controller
// comes from the first object's patcher, so the list is expected to lie within one patcher.
// Without a controller the values are still applied, but nothing is recorded.
void objectlist_apply(t_objectlist *x, t_symbol *name, t_dictionary *d)
{
    if (!x || x->count == 0)
        return;
    t_object *patcher = jbox_get_patcher(x->objects[0]);
    auto *c = patcher ? reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher)) : nullptr;
    // Both saveattr calls use this array, so it has to live until the transaction ends.
    std::vector<t_atom> targets(size_t(x->count));
    for (long i = 0; i < x->count; i++)
        atom_setobj(&targets[size_t(i)], x->objects[i]);
    if (c) {
        jpatchercontroller_begintransaction_localized(c, sym("pasteattr"));
        // The call with 0 has to come before the values change and the one with 1 after, so that
        // the transaction holds both the old and the new state.
        jpatchercontroller_saveattr(c, 0, x->count, targets.data(), name);
    }
    for (long i = 0; i < x->count; i++)
        dictionary_applyattributes(d, x->objects[i], name);
    if (c) {
        jpatchercontroller_saveattr(c, 1, x->count, targets.data(), name);
        jpatchercontroller_endtransaction(c);
    }
}
