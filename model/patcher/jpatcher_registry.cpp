// The boxes, cords and views of a patcher: linking and unlinking them, box
// ids and patcher ids, and the lookups the rest of the model uses.
//
// Boxes and cords are read through their attributes ("id", "background",
// "patcher", "box1", "outletnum", "box2", "inletnum"), so this layer works
// on any box or cord class without knowing its record.

#include "kernel/seams/patcher_services.h"
#include "kiv_jpatcher_api.h"
#include "model/boxes/jbox_cords.h"
#include "model/patcher/jpatcher_boxids.h"
#include "model/patcher/jpatcher_internal.h"
#include "model/patcher/jpatcher_lifecycle.h"
#include "model/patcher/jpatcher_syms.h"

#include <cstdio>

namespace
{

t_jpatcher *jp(t_object *p)
{
    return reinterpret_cast<t_jpatcher *>(p);
}

// The object a box holds: the box itself for user-interface objects.
t_object *held_object(t_object *box)
{
    return box ? jbox_getobject(box) : nullptr;
}

// Every member of a box list begins with the box header, so the id is read
// from it: lookups walk the list, and a walk must cost no attribute call per
// box.
t_symbol *box_id(t_object *box)
{
    return box ? reinterpret_cast<t_jbox *>(box)->id : nullptr;
}

t_object *box_patcher(t_object *box)
{
    if (!box)
        return nullptr;
    if (t_object *p = patcherseam_box_get_patcher(box))
        return p;
    jpatcher_syms_ensure();
    return object_attr_getobj(box, ps_patcher);
}

struct t_purge {
    t_object *box;
    t_symbol *key;
};

long find_value(t_hashtab_entry *e, void *arg)
{
    auto *p = static_cast<t_purge *>(arg);
    if (!p->key && e->value == p->box)
        p->key = e->key;
    return 0;
}

// Drops every entry of the id table that names the box, so that no lookup
// can answer a box that has left the patcher (its id may have changed since
// it was cached).
void forget_box(t_hashtab *ids, t_object *box)
{
    if (!ids || !box)
        return;
    t_symbol *id = box_id(box);
    t_object *o = nullptr;
    if (id && hashtab_lookup(ids, id, &o) == 0 && o == box) {
        hashtab_chuckkey(ids, id);
        return;
    }
    for (;;) {
        t_purge p = {box, nullptr};
        hashtab_funall(ids, find_value, &p);
        if (!p.key)
            return;
        hashtab_chuckkey(ids, p.key);
    }
}

struct t_cachewalk {
    t_jpatcher *patcher;
    t_symbol *wanted;
    t_object *found;
};

t_atom_long cache_box(t_object *box, t_cachewalk *walk)
{
    t_symbol *id = box_id(box);
    if (!id || !*id->name)
        return 0;
    jpatcher_boxids_enter(walk->patcher, box, id);
    if (id == walk->wanted && !walk->found)
        walk->found = box;
    return 0;
}

} // namespace

// ---------------------------------------------------------------- links

void jpatcher_linkbox(t_object *patcher, t_object *box)
{
    t_jpatcher *x = jp(patcher);
    if (!x || !box || !x->boxes)
        return;
    linklist_insertindex(x->boxes, box, 0);
    // A box made before it had a patcher enters the id table here.
    jpatcher_boxids_enter(x, box, box_id(box));
}

void jpatcher_unlinkbox(t_object *patcher, t_object *box)
{
    t_jpatcher *x = jp(patcher);
    if (!x || !box || x->freeing)
        return;
    if (x->boxes)
        linklist_chuckobject(x->boxes, box);
    forget_box(x->boxids, box);
}

void jpatcher_linkline(t_object *patcher, t_object *line)
{
    if (patcher && line && jp(patcher)->lines)
    {
        linklist_insertindex(jp(patcher)->lines, line, 0);
        jbox_io_cordschanged();
    }
}

void jpatcher_unlinkline(t_object *patcher, t_object *line)
{
    t_jpatcher *x = jp(patcher);
    if (x && line && !x->freeing && x->lines)
    {
        linklist_chuckobject(x->lines, line);
        jbox_io_cordschanged();
    }
}

void jpatcher_linkview(t_object *patcher, t_object *view)
{
    if (patcher && view && jp(patcher)->views)
        linklist_append(jp(patcher)->views, view);
}

void jpatcher_unlinkview(t_object *patcher, t_object *view)
{
    t_jpatcher *x = jp(patcher);
    if (x && view && !x->freeing && x->views)
        linklist_chuckobject(x->views, view);
}

// ---------------------------------------------------------------- ids

t_symbol *jpatcher_newobjid(t_object *patcher)
{
    t_jpatcher *x = jp(patcher);
    if (!x)
        return nullptr;
    char text[256];
    for (;;) {
        const long long n = static_cast<long long>(x->nextboxid++);
        if (!x->boxidprefix || !*x->boxidprefix->name)
            snprintf(text, sizeof text, "obj-%lld", n);
        else
            snprintf(text, sizeof text, "obj-%s-%lld", x->boxidprefix->name, n);
        t_symbol *id = gensym(text);
        if (!jpatcher_getboxfromid(patcher, id))
            return id;
    }
}

long jpatcher_findboxfromid(t_object *box, t_symbol *id)
{
    return box && id && box_id(box) == id;
}

t_object *jpatcher_getboxfromid(t_object *patcher, t_symbol *id)
{
    t_jpatcher *x = jp(patcher);
    if (!x || !id)
        return nullptr;
    t_object *box = nullptr;
    if (x->boxids && hashtab_lookup(x->boxids, id, &box) == 0 && box) {
        if (box_id(box) == id)
            return box;
        // The box has been renamed since it was cached.
        hashtab_chuckkey(x->boxids, id);
    }
    // Every box enters the table as it is made, linked or renamed, so a miss
    // is the answer: asking for a new id misses every time, and a walk here
    // made filling a patcher quadratic. Only a table that two boxes sharing
    // an id have left partial is no answer (a paste would then give the id
    // of the box it lacks to a second one); the walk enters every box again.
    if (!x->boxes || !x->boxids_partial)
        return nullptr;
    x->boxids_partial = 0;
    t_cachewalk walk = {x, id, nullptr};
    linklist_funall(x->boxes, reinterpret_cast<t_linklist_fn>(cache_box), &walk);
    return walk.found;
}

t_symbol *jpatcher_newpatcherid(void)
{
    return jpatcher_nextpatcherid();
}

// ---------------------------------------------------------------- cords

long jpatcher_findpatchline(t_object *line, void **ends)
{
    if (!line || !ends)
        return 0;
    jpatcher_syms_ensure();
    return object_attr_getobj(line, ps_box1) == static_cast<t_object *>(ends[0]) &&
           object_attr_getlong(line, ps_outletnum) == reinterpret_cast<t_atom_long>(ends[1]) &&
           object_attr_getobj(line, ps_box2) == static_cast<t_object *>(ends[2]) &&
           object_attr_getlong(line, ps_inletnum) == reinterpret_cast<t_atom_long>(ends[3]);
}

t_object *jpatcher_getpatchline(t_object *patcher, t_object *src, long outlet, t_object *dst, long inlet)
{
    t_jpatcher *x = jp(patcher);
    if (!x || !x->lines)
        return nullptr;
    void *ends[4] = {src, reinterpret_cast<void *>(static_cast<t_atom_long>(outlet)), dst,
                     reinterpret_cast<void *>(static_cast<t_atom_long>(inlet))};
    t_object *line = nullptr;
    linklist_findfirst(x->lines, reinterpret_cast<void **>(&line),
                       reinterpret_cast<t_linklist_fn>(jpatcher_findpatchline), ends);
    return line;
}

long jpatcher_findline(t_object *line, t_atom *atoms)
{
    if (!line || !atoms)
        return 0;
    if (atom_gettype(atoms) != A_OBJ || atom_gettype(atoms + 1) != A_LONG ||
        atom_gettype(atoms + 2) != A_OBJ || atom_gettype(atoms + 3) != A_LONG)
        return 0;
    void *ends[4] = {atom_getobj(atoms), reinterpret_cast<void *>(atom_getlong(atoms + 1)),
                     atom_getobj(atoms + 2), reinterpret_cast<void *>(atom_getlong(atoms + 3))};
    return jpatcher_findpatchline(line, ends);
}

long jpatcher_linefromobjects_cb(t_object *line, void **args)
{
    if (!line || !args)
        return 0;
    jpatcher_syms_ensure();
    return held_object(object_attr_getobj(line, ps_box1)) == static_cast<t_object *>(args[0]) &&
           held_object(object_attr_getobj(line, ps_box2)) == static_cast<t_object *>(args[1]) &&
           object_attr_getlong(line, ps_outletnum) == reinterpret_cast<t_atom_long>(args[2]);
}

// ---------------------------------------------------------------- boxes

t_object *jpatcher_getnthobject(t_object *patcher, long n)
{
    t_jpatcher *x = jp(patcher);
    if (!x || !x->boxes || n < 0 || n >= linklist_getsize(x->boxes))
        return nullptr;
    return static_cast<t_object *>(linklist_getindex(x->boxes, n));
}

t_kiv_err jpatcher_getboxes(t_object *patcher, long *count, t_atom **atoms)
{
    if (!count || !atoms)
        return -1;
    *count = 0;
    *atoms = nullptr;
    t_jpatcher *x = jp(patcher);
    const t_atom_long n = (x && x->boxes) ? linklist_getsize(x->boxes) : 0;
    if (n <= 0)
        return 0;
    auto *av =
        static_cast<t_atom *>(sysmem_newptr(static_cast<long>(n * static_cast<t_atom_long>(sizeof(t_atom)))));
    if (!av)
        return -4;
    // One copy of the list: a walk by index costs the square of its size.
    const t_atom_long got = linklist_makeatomarray(x->boxes, n, av);
    *count = static_cast<long>(got > 0 ? got : 0);
    *atoms = av;
    return 0;
}

void jpatcher_countfgboxes(t_object *box, long *counter)
{
    jpatcher_syms_ensure();
    if (box && counter && !object_attr_getchar(box, ps_background))
        ++*counter;
}

void jpatcher_countbgboxes(t_object *box, long *counter)
{
    jpatcher_syms_ensure();
    if (box && counter && object_attr_getchar(box, ps_background))
        ++*counter;
}

// ---------------------------------------------------------------- containment

t_object *jpatcher_getparentpatcher(t_object *patcher)
{
    t_jpatcher *x = jp(patcher);
    if (!x)
        return nullptr;
    // A box not yet placed in a patcher leaves the other rules to answer.
    if (x->box)
        if (t_object *p = box_patcher(x->box))
            return p;
    if (x->assoc && class_method(object_class(x->assoc), gensym("parentpatcher"))) {
        t_object *p = nullptr;
        object_method(x->assoc, gensym("parentpatcher"), &p);
        return p;
    }
    // The patcher it was built in, found by its id: an id names no other
    // patcher once its own has been freed, so a dead parent gives null
    // without its memory being read.
    if (t_jpatcher *parent = jpatcher_creationparent(x))
        return &parent->ob;
    // While it is being built (or, from an old format, until its "pop") the
    // enclosing patcher is the one under construction, alive by then.
    if (x->saved_P && !object_isnogood(x->saved_P) &&
        object_classname_compare(x->saved_P, gensym("jpatcher")))
        return x->saved_P;
    return nullptr;
}

long jpatcher_containedwithin(t_object *patcher, t_symbol *classname, long only_direct)
{
    t_jpatcher *x = jp(patcher);
    // The depth bound keeps a malformed chain from looping.
    for (int depth = 0; x && x->box && depth < 4096; depth++) {
        t_object *held = held_object(x->box);
        if (held && object_classname(held) == classname)
            return 1;
        if (only_direct)
            return 0;
        x = jp(box_patcher(x->box));
    }
    return 0;
}

t_object *jpatcher_getjboxfromobj(t_object *, t_object *obj)
{
    if (!obj)
        return nullptr;
    t_object *box = nullptr;
    if (object_obex_lookup(obj, gensym("#B"), &box) != 0)
        return nullptr;
    return box;
}
