// An object box typed into a patcher by the suites that run in the started
// program, made from its dictionary as a document's box is.
#pragma once

#include "kiv.h"
#include "kiv_jnewobj.h"

namespace kivtest
{

inline t_object *make_object_box(t_object *patcher, const char *text, double x, double y, double width = 80)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("kivclass"), gensym("newobj"));
    dictionary_appendstring(d, gensym("text"), text);
    t_atom r[4];
    atom_setfloat(r, x);
    atom_setfloat(r + 1, y);
    atom_setfloat(r + 2, width);
    atom_setfloat(r + 3, 22);
    dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
    t_object *box = newobject_fromdictionary(patcher, d);
    object_free(d);
    return box;
}

} // namespace kivtest
