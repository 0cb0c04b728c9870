// Monikers: small read-only dictionaries that name a box, a patch cord or a
// patcher by ids instead of by address, so that undo records, the clipboard
// and scripts can refer to objects that are freed and made again.

#include "kiv.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "model/patcher/jpatcher.h"

namespace
{

// Builds a read-only dictionary that identifies a box, a cord or a patcher, finds the live object
// from such a dictionary, and compares two of them. The type entry decides which other entries are
// read, so jpatcher_monikerforobject, jpatcher_objectformoniker and jpatcher_comparemonikers must
// agree on the keys of each type. Finding goes by the ids known at that moment, so a box made
// again under its old id is found in place of the freed one. Keys and type names come from one
// table of symbols shared by the whole file.
struct t_msyms {
    t_symbol *type, *id, *isfirstin, *box1, *box2, *outletnum, *inletnum, *jbox, *jpatchline, *jpatcher,
        *dictionary, *B;
};

const t_msyms &ms()
{
    // Filled on the first call and then kept. The initialisers are matched to the fields by
    // position, so a new symbol must take the same place in both lists.
    static const t_msyms s = {gensym("type"),       gensym("id"),        gensym("isfirstin"),  gensym("box1"),
                              gensym("box2"),       gensym("outletnum"), gensym("inletnum"),   gensym("jbox"),
                              gensym("jpatchline"), gensym("jpatcher"),  gensym("dictionary"), gensym("#B")};
    return s;
}

bool is_dictionary(t_object *o)
{
    return o && !object_isnogood(o) && object_classname(o) == ms().dictionary;
}

t_dictionary *as_dict(t_object *o)
{
    return reinterpret_cast<t_dictionary *>(o);
}

bool has_box_id(t_object *o)
{
    // Every box class begins with the box header and is a user-interface
    // class; its id is then a symbol of the patcher.
    return class_is_ui(object_class(o)) && reinterpret_cast<t_jbox *>(o)->id;
}

t_symbol *box_id(t_object *box)
{
    // The order matters: the class and the box header may be read only once the pointer is known
    // to be a live object.
    if (!box || object_isnogood(box) || !has_box_id(box))
        return nullptr;
    t_symbol *id = reinterpret_cast<t_jbox *>(box)->id;
    return id && id->name[0] ? id : nullptr;
}

// Both have the key with equal values (a symbol or a long).
bool same_entry(t_dictionary *a, t_dictionary *b, t_symbol *key)
{
    t_atom x, y;
    if (dictionary_getatom(a, key, &x) != 0 || dictionary_getatom(b, key, &y) != 0)
        return false;
    // gensym gives one symbol per spelling, so equal names are equal pointers and no text is
    // compared.
    if (x.type == A_SYM && y.type == A_SYM)
        return x.value.w_sym == y.value.w_sym;
    if (x.type == A_LONG && y.type == A_LONG)
        return x.value.w_long == y.value.w_long;
    return false;
}

} // namespace

extern "C" {

t_dictionary *jpatcher_monikerforobject(t_object *patcher, t_object *obj)
{
    if (!patcher || !obj || object_isnogood(obj))
        return nullptr;
    const t_msyms &s = ms();
    t_symbol *cn = object_classname(obj);
    t_dictionary *m = nullptr;
    if (cn == s.jpatchline) {
        auto *l = reinterpret_cast<t_jpatchline *>(obj);
        t_symbol *id1 = box_id(l->box1), *id2 = box_id(l->box2);
        // A cord has no id here and is named by its two ends, so it gets no moniker unless both
        // boxes have one.
        if (!id1 || !id2)
            return nullptr;
        m = dictionary_new();
        if (!m)
            return nullptr;
        dictionary_appendsym(m, s.type, s.jpatchline);
        dictionary_appendsym(m, s.box1, id1);
        dictionary_appendlong(m, s.outletnum, l->outletnum);
        dictionary_appendsym(m, s.box2, id2);
        dictionary_appendlong(m, s.inletnum, l->inletnum);
    } else if (cn == s.jpatcher) {
        t_symbol *pid = reinterpret_cast<t_jpatcher *>(obj)->patcherid;
        if (!pid || !pid->name[0])
            return nullptr;
        m = dictionary_new();
        if (!m)
            return nullptr;
        dictionary_appendsym(m, s.type, s.jpatcher);
        dictionary_appendsym(m, s.id, pid);
    } else {
        t_symbol *id = box_id(obj);
        bool firstin = false;
        // An object without a box id of its own is named through the box stored under #B. The
        // isfirstin entry then records that the object inside was meant and not the box.
        if (!id) {
            t_object *box = nullptr;
            object_obex_lookup(obj, s.B, &box);
            id = box_id(box);
            if (!id)
                return nullptr;
            firstin = true;
        }
        m = dictionary_new();
        if (!m)
            return nullptr;
        dictionary_appendsym(m, s.type, s.jbox);
        dictionary_appendsym(m, s.id, id);
        if (firstin)
            dictionary_appendlong(m, s.isfirstin, 1);
    }
    // Locked only after the last entry is in, as the appends above need a writable dictionary.
    dictionary_readonly(m, 1);
    return m;
}

t_object *jpatcher_objectformoniker(t_object *patcher, t_object *moniker)
{
    if (!moniker || object_isnogood(moniker))
        return nullptr;
    // Anything that isn't a dictionary is taken to be the object itself, so callers can pass
    // either form.
    if (!is_dictionary(moniker))
        return moniker;
    const t_msyms &s = ms();
    t_dictionary *m = as_dict(moniker);
    t_symbol *type = nullptr;
    if (dictionary_getsym(m, s.type, &type) != 0 || !type)
        return nullptr;
    if (type == s.jbox) {
        t_symbol *id = nullptr;
        if (!patcher || dictionary_getsym(m, s.id, &id) != 0 || !id || !id->name[0])
            return nullptr;
        t_object *box = jpatcher_getboxfromid(patcher, id);
        if (!box)
            return nullptr;
        t_atom_long firstin = 0;
        // A missing isfirstin entry is normal and means the box itself; it's written only when the
        // moniker stands for the held object.
        if (dictionary_getlong(m, s.isfirstin, &firstin) == 0 && firstin)
            return reinterpret_cast<t_jbox *>(box)->heldobject;
        return box;
    }
    if (type == s.jpatchline) {
        t_symbol *id1 = nullptr, *id2 = nullptr;
        t_atom_long outlet = 0, inlet = 0;
        if (!patcher || dictionary_getsym(m, s.box1, &id1) != 0 || dictionary_getsym(m, s.box2, &id2) != 0 ||
            dictionary_getlong(m, s.outletnum, &outlet) != 0 ||
            dictionary_getlong(m, s.inletnum, &inlet) != 0)
            return nullptr;
        t_object *b1 = jpatcher_getboxfromid(patcher, id1);
        t_object *b2 = jpatcher_getboxfromid(patcher, id2);
        // Either end may have been deleted since the moniker was made, and then there is no cord
        // to look for.
        if (!b1 || !b2)
            return nullptr;
        return jpatcher_getpatchline(patcher, b1, long(outlet), b2, long(inlet));
    }
    if (type == s.jpatcher) {
        t_symbol *id = nullptr;
        if (dictionary_getsym(m, s.id, &id) != 0 || !id)
            return nullptr;
        // A patcher id is looked up without the patcher argument, so this type also resolves when
        // that argument is null.
        return reinterpret_cast<t_object *>(jpatcher_frompatcherid(id));
    }
    return nullptr;
}

t_object *jpatcher_boxfromatom(t_object *patcher, const t_atom *a)
{
    if (!a)
        return nullptr;
    if (a->type == A_OBJ)
        return jpatcher_objectformoniker(patcher, a->value.w_obj);
    // A bare symbol is read as a box id, so it can't name a cord or a patcher.
    if (a->type == A_SYM && patcher && a->value.w_sym)
        return jpatcher_getboxfromid(patcher, a->value.w_sym);
    return nullptr;
}

long jpatcher_comparemonikers(t_object *, t_object *a, t_object *b)
{
    if (!a || !b)
        return 0;
    if (a == b)
        return 1;
    if (!is_dictionary(a) || !is_dictionary(b))
        return 0;
    const t_msyms &s = ms();
    t_dictionary *da = as_dict(a), *db = as_dict(b);
    t_symbol *ta = nullptr, *tb = nullptr;
    // Both types must be present and equal before any other key is compared, because the keys
    // differ from type to type.
    if (dictionary_getsym(da, s.type, &ta) != 0 || dictionary_getsym(db, s.type, &tb) != 0 || ta != tb)
        return 0;
    if (ta == s.jbox)
        return same_entry(da, db, s.id) ? 1 : 0;
    // All four entries count: two cords between the same boxes are still different when they use
    // different outlets or inlets.
    if (ta == s.jpatchline)
        return same_entry(da, db, s.box1) && same_entry(da, db, s.box2) && same_entry(da, db, s.outletnum) &&
                       same_entry(da, db, s.inletnum)
                   ? 1
                   : 0;
    return 0;
}

long jpatcher_compareboxatoms(t_object *, const t_atom *a, const t_atom *b)
{
    if (!a || !b)
        return 0;
    if (a->type == A_SYM && b->type == A_SYM)
        return a->value.w_sym == b->value.w_sym ? 1 : 0;
    if (a->type == A_OBJ && b->type == A_OBJ) {
        t_object *x = a->value.w_obj, *y = b->value.w_obj;
        // Unless both are dictionaries, only the very same object matches; a moniker isn't
        // resolved to compare it with a live box.
        if (!is_dictionary(x) || !is_dictionary(y))
            return x == y ? 1 : 0;
        return same_entry(as_dict(x), as_dict(y), ms().id) ? 1 : 0;
    }
    return 0;
}

} // extern "C"
