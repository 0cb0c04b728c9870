// Patcher style colours and the global style's default colours: which of a
// patcher's colours its document holds and how they are read back, what a
// change of a patcher's style attribute tells its boxes, and the default
// colours as the "styledefaults" dictionary of colour themes.

#include "kernel/object/attributes_internal.h"
#include "kernel/prefs/style_generation.h"
#include "kernel/seams/patcher_services.h"
#include "kiv.h"
#include "kiv_style.h"

#include <cstring>
#include <string>

namespace
{

// Pairs a patcher attribute with its key in the document. The names differ in two places: the
// document's "bgcolor" holds locked_bgcolor, so the attribute bgcolor has to go under
// "default_bgcolor".
struct DocKey {
    const char *attr;
    const char *key;
};

// Document keys of the patcher's colours, in the order they are written.
const DocKey k_patcher_keys[] = {
    {"bgcolor", "default_bgcolor"},
    {"color", "color"},
    {"elementcolor", "elementcolor"},
    {"accentcolor", "accentcolor"},
    {"selectioncolor", "selectioncolor"},
    {"textcolor", "textcolor"},
    {"textcolor_inverse", "textcolor_inverse"},
    {"patchlinecolor", "patchlinecolor"},
    {"clearcolor", "clearcolor"},
    {"locked_bgcolor", "bgcolor"},
    {"editing_bgcolor", "editing_bgcolor"},
    {"stripecolor", "stripecolor"},
    {"darkcolor", "darkcolor"},
    {"lightcolor", "lightcolor"},
};

// These names serve both as style colours and as dictionary keys, so no renaming pairs are needed
// as for patchers.
const char *const k_default_keys[] = {
    "bgcolor",           "color",          "elementcolor", "accentcolor",    "selectioncolor",  "textcolor",
    "textcolor_inverse", "patchlinecolor", "clearcolor",   "locked_bgcolor", "editing_bgcolor", "stripecolor",
    "darkcolor",         "lightcolor"};

// Read into the global style; darkcolor and lightcolor are not.
const char *const k_default_reads[] = {"bgcolor",           "color",          "elementcolor",
                                       "accentcolor",       "selectioncolor", "textcolor",
                                       "textcolor_inverse", "patchlinecolor", "clearcolor",
                                       "locked_bgcolor",    "stripecolor",    "editing_bgcolor"};

// Every entry of a fill dictionary under "<attr>_<entry>".
void append_flattened(t_dictionary *d, const char *attr, t_dictionary *fill)
{
    long n = 0;
    t_symbol **keys = nullptr;
    if (!fill || dictionary_getkeys_ordered(fill, &n, &keys) != 0)
        return;
    for (long i = 0; i < n; i++) {
        long ac = 0;
        t_atom *av = nullptr;
        // For attribute "bgfillcolor" and entry "angle" this gives "bgfillcolor_angle", the form
        // style_defaultcolors_fromdictionary reads back. Changing the separator would break that
        // reading.
        t_symbol *flat = gensym((std::string(attr) + "_" + keys[i]->name).c_str());
        if (dictionary_getatoms(fill, keys[i], &ac, &av) != 0 || ac <= 0)
            continue;
        // A single value is stored as a plain atom, not as an array of one.
        if (ac == 1)
            dictionary_appendatom(d, flat, av);
        else
            dictionary_appendatoms(d, flat, ac, av);
    }
    if (keys)
        dictionary_freekeys(fill, n, keys);
}

// The dictionary is borrowed: callers must not free it, and should hold the global style's lock
// while reading it. Null means no fill was found, which append_flattened accepts and writes
// nothing for.
t_dictionary *global_fill()
{
    t_atom a;
    t_atom *ap = &a;
    long n = 1;
    if (style_getvalueof(style_getglobal(), gensym("bgfillcolor"), gensym("bgfillcolor"), gensym("default"),
                         &n, &ap, nullptr) != 0 ||
        n != 1 || atom_gettype(&a) != A_OBJ)
        return nullptr;
    return reinterpret_cast<t_dictionary *>(atom_getobj(&a));
}

// A missing or empty source is still passed on as an append of zero atoms, rather than skipped.
void copy_atoms(t_dictionary *from, const char *fromkey, t_dictionary *to, const char *tokey)
{
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_getatoms(from, gensym(fromkey), &ac, &av) == 0 && ac > 0)
        dictionary_appendatoms(to, gensym(tokey), ac, av);
    else
        dictionary_appendatoms(to, gensym(tokey), 0, nullptr);
}

} // namespace

void jpatcher_initstyle(t_object *patcher)
{
    if (!patcher)
        return;
    object_obex_storesym(patcher, gensym("style"), gensym(""));
    object_style_init(patcher);
    style_generation_bump();
}

// An inherited colour is left out, so after reloading it goes on following the style instead of
// being pinned to the value it had when saved. Skipping returns 0, the same as a successful write.
t_kiv_err object_style_noniherited_jrgba_appendtodictionary(t_object *x, t_symbol *attr, t_symbol *key,
                                                            t_dictionary *d)
{
    if (!x || !attr || !key || !d)
        return -2;
    if (object_attr_getinherited(x, attr))
        return 0;
    return dictionary_appendattribute(d, key, attr, x);
}

void jpatcher_stylecolors_appendtodictionary(t_object *patcher, t_dictionary *d)
{
    if (!patcher || !d)
        return;
    // Keys whose attribute the patcher lacks are passed over.
    for (const DocKey &k : k_patcher_keys)
        if (object_attr_get(patcher, gensym(k.attr)))
            object_style_noniherited_jrgba_appendtodictionary(patcher, gensym(k.attr), gensym(k.key), d);
    if (!object_attr_getinherited(patcher, gensym("bgfillcolor"))) {
        // The fill's entries are read in place, so the lock has to cover both fetching the
        // dictionary and walking through it.
        object_attr_lock(patcher);
        append_flattened(d, "bgfillcolor", inheritab_getfill(patcher, gensym("bgfillcolor")));
        object_attr_unlock(patcher);
    }
}

// Colours absent from the document are not reset; the patcher keeps what it has. The key table is
// shared with the writer, but one pair is read differently: locked_bgcolor is written under
// "bgcolor" and looked up here under "locked_bgcolor", while bgcolor uses "default_bgcolor" both
// ways.
void jpatcher_stylecolors_fromdictionary(t_object *patcher, t_dictionary *d)
{
    if (!patcher || !d)
        return;
    for (const DocKey &k : k_patcher_keys) {
        // The document's reader has already moved its "bgcolor" to "locked_bgcolor".
        const char *key = !strcmp(k.attr, "locked_bgcolor") ? k.attr : k.key;
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(d, gensym(key), &ac, &av) == 0 && ac > 0)
            object_attr_setvalueof(patcher, gensym(k.attr), ac, av);
    }
    // The flattened fill keys are the fill layer's to read.
}

// Any style attribute may affect how a box looks, so every box is redrawn whichever name changed.
// The four font attributes also send "fontchanged", and that goes first so a box can adjust before
// its redraw is requested.
void jpatcher_style_attrchanged(t_object *patcher, t_symbol *name)
{
    long n = 0;
    t_object **boxes = nullptr;
    if (!patcher || !name || patcherseam_patcher_getboxes(patcher, &n, &boxes) != 0)
        return;
    const bool font = name == gensym("textjustification") || name == gensym("fontface") ||
                      name == gensym("fontsize") || name == gensym("fontname");
    for (long i = 0; i < n; i++) {
        // Only boxes whose class has the method are sent the message.
        if (font && class_method(object_class(boxes[i]), gensym("fontchanged")))
            object_method(boxes[i], gensym("fontchanged"), name);
        patcherseam_box_redraw(boxes[i]);
    }
    // The array belongs to this function, the boxes in it do not.
    if (boxes)
        sysmem_freeptr(boxes);
}

void style_defaultcolors_appendtodictionary(t_dictionary *d)
{
    t_style *g = style_getglobal();
    if (!g || !d)
        return;
    for (const char *k : k_default_keys) {
        // Four atoms leave room for red, green, blue and alpha.
        t_atom av[4];
        t_atom *ap = av;
        long n = 4;
        if (style_getvalueof(g, gensym(k), gensym(k), gensym("default"), &n, &ap, nullptr) == 0 && n > 0)
            dictionary_appendatoms(d, gensym(k), n, ap);
    }
    // Held until the flattening is done, because global_fill returns the dictionary itself and not
    // a copy made here.
    object_attr_lock(&g->ob);
    append_flattened(d, "bgfillcolor", global_fill());
    object_attr_unlock(&g->ob);
}

// Colours missing from the dictionary keep their present value in the global style. The fill is
// different: it is rebuilt and set on each call, so a dictionary with no bgfillcolor keys gives a
// gradient at angle 270 and proportion 0.39 whose colour entries have no values.
void style_defaultcolors_fromdictionary(t_dictionary *d)
{
    t_style *g = style_getglobal();
    if (!g || !d)
        return;
    for (const char *k : k_default_reads) {
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(d, gensym(k), &ac, &av) == 0 && ac > 0)
            style_setvalueof(g, gensym(k), gensym("default"), ac, av);
    }
    t_dictionary *fill = dictionary_new();
    t_symbol *type = nullptr;
    dictionary_getdefsym(d, gensym("bgfillcolor_type"), &type, gensym("gradient"));
    dictionary_appendsym(fill, gensym("type"), type);
    copy_atoms(d, "bgfillcolor_color1", fill, "color1");
    copy_atoms(d, "bgfillcolor_color2", fill, "color2");
    // The second colour also serves as the fill's "color" entry.
    copy_atoms(d, "bgfillcolor_color2", fill, "color");
    double angle = 270, proportion = 0.39;
    dictionary_getdeffloat(d, gensym("bgfillcolor_angle"), &angle, 270);
    dictionary_getdeffloat(d, gensym("bgfillcolor_proportion"), &proportion, 0.39);
    dictionary_appendfloat(fill, gensym("angle"), angle);
    dictionary_appendfloat(fill, gensym("proportion"), proportion);
    t_atom a;
    // The fill travels as one object atom, the same shape global_fill checks for when reading it.
    atom_setobj(&a, fill);
    style_setvalueof(g, gensym("bgfillcolor"), gensym("default"), 1, &a);
    // The dictionary was made here and is freed here, so this relies on style_setvalueof not
    // holding on to the pointer it was given.
    object_free(fill);
}
