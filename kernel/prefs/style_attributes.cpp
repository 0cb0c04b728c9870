// Style attributes of classes: declaring them, the `style` and
// `parentstyle` attributes, attributes that follow a style colour of
// another name, alias attributes, and which attributes of an object are
// style attributes.

#include "kernel/object/attributes_internal.h"
#include "kernel/prefs/style_generation.h"
#include "kernel/prefs/style_internal.h"
#include "kernel/seams/patcher_services.h"
#include "kiv.h"
#include "kiv_fill.h"
#include "kiv_style.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

t_symbol *ps(const char *s)
{
    return gensym(s);
}

t_attr *as_attr(t_object *a)
{
    return static_cast<t_attr *>(static_cast<void *>(a));
}

void addattr_long(t_kivclass *c, const char *attr, const char *name, t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    class_attr_addattr_atoms(c, attr, name, ps("long"), 0, 1, &a);
}

void addattr_sym(t_kivclass *c, const char *attr, const char *name, const char *v)
{
    t_atom a;
    atom_setsym(&a, ps(v));
    class_attr_addattr_atoms(c, attr, name, ps("symbol"), 0, 1, &a);
}

void *dumpstyle_method(t_object *x)
{
    box_dumpstyle(x);
    return nullptr;
}

void *dumpcolors_method(t_object *x, t_symbol *file)
{
    style_dumpcolors(x, file);
    return nullptr;
}

// An alias stores no value of its own. The getter finds the target's name in the "stylealias"
// entry that class_attr_style_alias put on the attribute, then reads that target on the same
// object. Without a target it still returns 0 and leaves argc and argv as they came.
long alias_get(t_object *x, t_object *attr, long *argc, t_atom **argv)
{
    t_symbol *target = object_attr_getsym(attr, ps("stylealias"));
    if (target)
        object_attr_getvalueof(x, target, argc, argv);
    return 0;
}

// Forwards the value to the target attribute, so the target's own setter handles it. The result is
// 0 even when the value is dropped, so a caller can't tell a refused set from a completed one.
// With "aliaslegacy" 1 but "setlegacyonly" 0, the value passes whatever the document's generation.
long alias_set(t_object *x, t_object *attr, long argc, t_atom *argv)
{
    t_symbol *target = object_attr_getsym(attr, ps("stylealias"));
    if (!target)
        return 0;
    // A legacy-only alias takes values only from documents of the earlier
    // interface generation.
    if (object_attr_getlong(attr, ps("aliaslegacy")) && object_attr_getlong(attr, ps("setlegacyonly")) &&
        patcherseam_dictionary_modernui() > 0)
        return 0;
    object_attr_setvalueof(x, target, argc, argv);
    return 0;
}

} // namespace

// The test is which getter is installed, not a flag. Attributes converted by class_attr_setstyle
// or style_class_setaccessors therefore count at once, and putting another getter on one ends its
// being a style attribute.
long attribute_isstyleattr(t_object *attr)
{
    if (!attr)
        return 0;
    // A fill's "%s_dictionary" attribute reads through the fill dictionary getter.
    method get = as_attr(attr)->get;
    return get == as_method(object_style_getter) || get == as_method(object_attr_getfilldictionary);
}

// Keeps a class's own accessor as an entry named "get" or "set" on the attribute. It must run
// before class_attr_setstyle installs the style accessors, since afterwards the original pointer
// is gone from the attribute. Nothing is recorded for a null or default accessor, or for an
// attribute whose get_filterset answers non-null.
void style_override_custom_accessor(t_kivclass *c, const char *name, const char *which)
{
    t_object *attr = c ? class_attr_get(c, ps(name)) : nullptr;
    // An entry that already exists wins and is never overwritten.
    if (!attr || class_attr_attr_get(c, ps(name), ps(which)))
        return;
    if (object_method(attr, ps("get_filterset")))
        return;
    const bool get = !strcmp(which, "get");
    method current = get ? as_attr(attr)->get : as_attr(attr)->set;
    method standard = reinterpret_cast<method>(object_method(attr, ps(get ? "get_default" : "set_default")));
    if (!current || current == standard)
        return;
    t_atom a;
    // The atom carries a function address in an object slot. Whoever reads it back must cast it to
    // a method and must not send it messages or free it.
    atom_setobj(&a, reinterpret_cast<void *>(current));
    class_attr_addattr_atoms(c, name, which, ps("pointer"), 0, 1, &a);
}

// The attribute must already be declared on the class, otherwise the result is -1 and nothing
// changes.
t_kiv_err class_attr_setstyle(t_kivclass *c, const char *name)
{
    t_object *attr = c && name ? class_attr_get(c, ps(name)) : nullptr;
    if (!attr)
        return -1;
    style_override_custom_accessor(c, name, "get");
    style_override_custom_accessor(c, name, "set");
    as_attr(attr)->get = as_method(object_style_getter);
    as_attr(attr)->set = as_method(object_style_setter);
    addattr_long(c, name, "paint", 1);
    // A class that declared its own "save" entry, even one that turns saving off, keeps it.
    if (!class_attr_attr_get(c, ps(name), ps("save")))
        addattr_long(c, name, "save", 1);
    // The first style attribute of a class also brings in `style`, `parentstyle` and the lookup
    // methods.
    if (!class_attr_get(c, ps("style")))
        return class_addstyleattr(c);
    return 0;
}

// The presence of `style` marks a class as already set up, so repeated calls return 0 without
// adding attributes or methods twice.
t_kiv_err class_addstyleattr(t_kivclass *c)
{
    if (!c)
        return -2;
    if (class_attr_get(c, ps("style")))
        return 0;
    class_addattr(c, attribute_new("style", ps("symbol"), 0, as_method(object_style_attr_getnamedstyle),
                                   as_method(object_style_attr_setnamedstyle)));
    addattr_sym(c, "style", "style", "style");
    addattr_long(c, "style", "paint", 1);
    addattr_sym(c, "style", "label", "Style");
    addattr_sym(c, "style", "category", "Appearance");
    addattr_long(c, "style", "save", 1);
    class_attr_addattr_parse(c, "style", "default", ps("symbol"), 0, "\"\"");
    // There is no setter to call, which is why the flags refuse both internal and user sets.
    class_addattr(c, attribute_new("parentstyle", ps("symbol"),
                                   attrflag_noset | attrflag_nouserget | attrflag_nouserset,
                                   as_method(object_style_attr_getparentstyle), nullptr));
    addattr_sym(c, "parentstyle", "category", "Appearance");
    addattr_long(c, "parentstyle", "paint", 1);
    addattr_sym(c, "parentstyle", "label", "Parent Style");
    // Developer aids stay out of the documented messages.
    class_sticky(c, ps("sticky_method"), ps("undocumented"),
                 attribute_new_parse("undocumented", ps("long"), 0, "1"));
    class_addmethod(c, as_method(dumpcolors_method), "dumpcolors", A_DEFSYM, 0);
    class_addmethod(c, as_method(dumpstyle_method), "dumpstyle", 0);
    // Without this clear, the methods added below would be tagged undocumented too.
    class_sticky_clear(c, ps("sticky_method"), ps("undocumented"));
    // Patchers answer the same two messages through functions of their own, so a sender needs no
    // case for the receiver's class. A_CANT keeps both out of reach of messages typed by users.
    if (class_nameget(c) == ps("jpatcher")) {
        class_addmethod(c, as_method(jpatcher_style_attrlookup), "style_attrlookup", A_CANT, 0);
        class_addmethod(c, as_method(jpatcher_style_getparent), "style_getparent", A_CANT, 0);
    } else {
        class_addmethod(c, as_method(object_style_attrlookup), "style_attrlookup", A_CANT, 0);
        class_addmethod(c, as_method(object_style_getparent), "style_getparent", A_CANT, 0);
    }
    return 0;
}

// Records the mapping in both directions. Mapping attribute "bordercolor" to "color" puts stylemap
// "color" on the attribute, which object_attr_stylemapname reads, and stores "color" to
// "bordercolor" in the class table, which object_attr_attrname_forstylemap reads. The table has
// room for one attribute per style colour.
t_kiv_err class_attr_stylemap(t_kivclass *c, const char *name, const char *stylename)
{
    if (!c || !name || !stylename || !class_attr_get(c, ps(name)))
        return -1;
    addattr_sym(c, name, "stylemap", stylename);
    style_generation_bump();
    t_hashtab *tab = static_cast<t_hashtab *>(class_extra_lookup(c, ps("stylemaptab")));
    if (!tab) {
        tab = hashtab_new(0);
        // The flag gives up the table's locking but does not stop the store below, so mappings
        // belong in class setup, before other threads look names up.
        hashtab_readonly(tab, 1);
        class_extra_store(c, ps("stylemaptab"), reinterpret_cast<t_object *>(tab));
    }
    return hashtab_storesym(tab, ps(stylename), ps(name));
}

// Falls back to the style name itself, so a colour without a mapping is taken to have an attribute
// of the same name.
t_symbol *object_attr_attrname_forstylemap(t_object *x, t_symbol *stylename)
{
    t_hashtab *tab =
        x ? static_cast<t_hashtab *>(class_extra_lookup(object_class(x), ps("stylemaptab"))) : nullptr;
    t_symbol *name = nullptr;
    if (tab && hashtab_lookupsym(tab, stylename, &name) == 0 && name)
        return name;
    return stylename;
}

// The reverse lookup has no such fallback: an attribute without a mapping gives null.
t_symbol *object_attr_stylemapname(t_object *x, t_symbol *name)
{
    t_symbol *s = object_attr_attr_getsym(x, name, ps("stylemap"));
    return s && *s->name ? s : nullptr;
}

// The target is kept by name and not checked here, so it may be declared after the alias. It is
// looked up at each get or set.
t_kiv_err class_attr_style_alias(t_kivclass *c, const char *target, const char *aliasname, long legacy)
{
    if (!c || !target || !aliasname)
        return -2;
    t_object *attr = attribute_new(aliasname, ps("atom"), 0, as_method(alias_get), as_method(alias_set));
    if (!attr || class_addattr(c, attr) != 0)
        return -1;
    addattr_sym(c, aliasname, "stylealias", target);
    if (legacy)
        addattr_long(c, aliasname, "aliaslegacy", 1);
    return 0;
}

// Converts the attributes declared so far; later ones are untouched. Unlike class_attr_setstyle,
// it neither records custom accessors nor adds "paint" and "save" entries.
void style_class_setaccessors(t_kivclass *c)
{
    t_atom_long n = 0;
    t_symbol **keys = nullptr;
    if (!c || hashtab_getkeys(c->attributes, &n, &keys) != 0)
        return;
    for (t_atom_long i = 0; i < n; i++) {
        // These two keep the accessors that class_addstyleattr gave them.
        if (keys[i] == ps("style") || keys[i] == ps("parentstyle"))
            continue;
        if (t_object *attr = class_attr_get(c, keys[i])) {
            as_attr(attr)->get = as_method(object_style_getter);
            as_attr(attr)->set = as_method(object_style_setter);
        }
    }
    if (keys)
        sysmem_freeptr(keys);
}

long object_attr_isstyleattr(t_object *x, t_symbol *name)
{
    if (!x || !name || name == ps("style") || name == ps("parentstyle"))
        return 0;
    return attribute_isstyleattr(object_attr_get(x, name));
}

// On success the caller owns the array and frees it with sysmem_freeptr, but not the symbols in
// it. An object without style names gives 0 with a null array, so callers must check the count
// rather than the result.
t_kiv_err object_attr_getstylenames(t_object *x, long *count, t_symbol ***names)
{
    if (!count || !names)
        return -2;
    *count = 0;
    *names = nullptr;
    t_hashtab *tab =
        x ? static_cast<t_hashtab *>(class_extra_lookup(object_class(x), ps("stylenames"))) : nullptr;
    t_atom_long n = 0;
    t_symbol **keys = nullptr;
    if (!tab || hashtab_getkeys(tab, &n, &keys) != 0 || n == 0) {
        if (keys)
            sysmem_freeptr(keys);
        return 0;
    }
    // Hash tables give keys in no useful order. The comparison is by bytes, so "Zebra" comes
    // before "apple".
    std::sort(keys, keys + n, [](t_symbol *a, t_symbol *b) { return strcmp(a->name, b->name) < 0; });
    *names = keys;
    *count = (long)n;
    return 0;
}

// A dictionary without a "style" entry leaves the object's current style alone.
void object_attr_style_process(t_object *x, t_dictionary *d)
{
    t_symbol *style = nullptr;
    if (!x || !d || !object_attr_get(x, ps("style")) || !dictionary_hasentry(d, ps("style")))
        return;
    if (dictionary_getsym(d, ps("style"), &style) == 0 && style)
        object_attr_setsym(x, ps("style"), style);
}

long object_attr_getfill(t_object *x, t_symbol *name)
{
    return x && name ? (long)object_attr_attr_getlong(x, name, ps("fill")) : 0;
}
