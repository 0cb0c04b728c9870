// What the box files share inside the patcher model.
#pragma once

#include "kiv_jpatchline.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/patcher_seams.h"

#include <cmath>

// Methods are stored under one generic type and called through the type they
// were declared with; going through void(*)() says so.
template <class F> method jbox_m(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// A stored method called through the type it was declared with.
template <class F> F jbox_fn(method m)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(m));
}

// The symbols the box code compares against, made once.
struct t_jbox_syms {
    t_symbol *empty, *patching_rect, *presentation_rect, *rect, *patching_position, *presentation_position,
        *patching_size, *presentation_size, *presentation, *text, *textfield, *kivclass, *newobj, *message,
        *comment, *id, *hidden, *newobject, *free, *textchanged, *inletoutlet, *color, *annotation, *opaque,
        *useimagebuffer, *attr_modified, *frozen, *autofrozen, *freezevalue, *frozen_text, *invisible,
        *replaced_args, *boxtextinfo, *frozen_pendingattrs, *saved_attribute_attributes, *boxtextmeasurements,
        *instance_attributes, *instanceattr, *frozen_box_attributes, *valueof, *ready, *nextfocus, *prevfocus,
        *textjustification, *textcolor, *fontname, *fontface, *fontsize, *fixwidth, *linecount,
        *presentation_linecount, *orderbefore, *orderfront, *prototypename, *jspainterfile, *legacydefault,
        *legacyexception, *legacydefaults, *arguments, *imbed, *oksize, *min, *max, *measuretext,
        *fontfixwidth, *understands, *pupdate, *subpatcher, *connectionaccept, *inlet, *outlet, *jinlet,
        *joutlet, *bold, *italic, *bold_italic, *droprole_locked, *droprole_unlocked, *box, *useellipsis,
        *fileversion, *hinttrack, *hint, *varname, *background, *ignoreclick, *nobox, *sharp_p, *sharp_b,
        *g_newest, *g_newest_box, *autocompletion, *dragtarget, *jbox_instances, *jbox_bytecount,
        *sym_float64, *sym_long, *sym_char, *sym_symbol, *sym_object, *sym_atom, *jboxattr, *style,
        *stylealias;
};
const t_jbox_syms &jbox_syms();

inline t_jbox *jbox_cast(t_object *x)
{
    return reinterpret_cast<t_jbox *>(x);
}
inline t_jpatcher *jbox_patcher(t_object *x)
{
    return x ? reinterpret_cast<t_jpatcher *>(jbox_cast(x)->patcher) : nullptr;
}

// Calls fn(box) for each box of the patcher, back-most first. The list is
// copied first: fn may reorder it.
template <class F> void jbox_eachbox(t_jpatcher *p, F fn)
{
    if (!p || !p->boxes)
        return;
    const t_atom_long n = linklist_getsize(p->boxes);
    if (n <= 0)
        return;
    void **items = static_cast<void **>(sysmem_newptr(n * static_cast<long>(sizeof(void *))));
    if (!items)
        return;
    const t_atom_long got = linklist_makearray(p->boxes, items, n);
    for (t_atom_long i = 0; i < got; i++)
        fn(static_cast<t_jbox *>(items[i]));
    sysmem_freeptr(items);
}

// Whether the rectangle name is one of the two a box has; its storage.
t_rect *jbox_rectfor(t_jbox *b, t_symbol *name);

// 1 when the patcher shows in at least one view.
long jbox_patcher_visibleviews(t_jpatcher *p);

// A number that is finite, else the fallback.
inline double jbox_finite(double v, double fallback = 0)
{
    return std::isfinite(v) ? v : fallback;
}

// Whether the box's class (or its held object's) has a method of that name.
long jbox_classhasmethod(t_object *x, t_symbol *sel);

// The x offset of an inlet record within its box (0 for the first inlet).
long jbox_inletxoffset(t_object *box, void *inlet);

// Gives the box's own copy of the attribute the attribute attribute with
// these atoms (other boxes of the class keep theirs).
inline t_kiv_err jbox_attrattr_set(t_object *box, t_symbol *attrname, t_symbol *name, long ac, t_atom *av)
{
    if (!box || !attrname || !name || ac < 1 || !av)
        return -1;
    const bool one_long = ac == 1 && atom_gettype(av) == A_LONG;
    return object_attr_addattr_atoms(box, attrname->name, name->name, gensym(one_long ? "long" : "atom"), 0,
                                     ac, av);
}

// The palette of box colours (16 entries).
void jbox_palette(long index, t_jrgba *c);

// The attribute table and messages of the class (jbox_class.cpp).
void jbox_class_addattrs(t_kivclass *c, long features);
void jbox_class_addmethods(t_kivclass *c, long features);

// The geometry side that the life cycle uses (jbox_geometry.cpp).
void jbox_applylinecounts(t_jbox *b, t_atom_long fixwidth, t_atom_long linecount, t_atom_long plinecount);
