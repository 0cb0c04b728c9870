// What the patcher class's files share inside the patcher model.
#pragma once

#include "model/patcher/jpatcher.h"

// Methods are stored under one generic type and called through the type they
// were declared with; going through void(*)() says so.
template <class F> method jp_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// The attributes up to and including globalpatchername, then the rest after
// the style colours. Each name is recorded in declaration order.
void jpatcher_addattrs_first(t_kivclass *c);
void jpatcher_addattrs_rest(t_kivclass *c);
// The patcher's style colours, textjustification and
// enabletransparentbgwithtitlebar, made style attributes (bgfillcolor also a
// fill), and the default font attributes made style attributes.
void jpatcher_class_style_init(t_kivclass *c);
// Records a name declared on the class, once, at the end of the order.
void jpatcher_attrorder_push(t_symbol *name);
// Removes the key from the table when it maps to the patcher; an entry that
// names another patcher stays.
void jpatcher_table_release(t_hashtab *table, t_symbol *key, t_jpatcher *x);

// Three or four numbers as a colour (alpha 1 when left out). 0, or -1 when
// the atoms are not such numbers and the colour is left as it was.
inline t_kiv_err jpatcher_atoms_to_colour(long argc, const t_atom *argv, t_jrgba *c)
{
    if (argc < 3 || !argv || !c)
        return -1;
    double v[4] = {0, 0, 0, 1};
    for (long i = 0; i < argc && i < 4; i++) {
        if (atom_gettype(argv + i) != A_FLOAT && atom_gettype(argv + i) != A_LONG)
            return -1;
        v[i] = atom_getfloat(argv + i);
    }
    *c = {v[0], v[1], v[2], v[3]};
    return 0;
}

// Tinges the boxes in the view for a moment, animated; a persistent tinge is
// handed back for "fadetinge". Null for a view without tinges.
extern "C" void *jpatcher_tingeview(t_object *view, long count, t_atom *boxes, long persistent);
