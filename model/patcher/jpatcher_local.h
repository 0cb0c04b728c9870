// The casts and argument readers the editing, pasting, connecting and
// notifying files of the patcher model share.
#pragma once

#include "model/fixed_symbol.h"
#include "model/patcher/jpatcher.h"

#include "kiv_jpatchline.h"

namespace jplocal
{

inline t_object *obj_of(const t_atom *a)
{
    return static_cast<t_object *>(atom_getobj(a));
}

inline t_symbol *sym(const char *s)
{
    return gensym(s);
}

inline t_jpatcher *jp(t_object *p)
{
    return reinterpret_cast<t_jpatcher *>(p);
}

inline t_jbox *jb(t_object *b)
{
    return reinterpret_cast<t_jbox *>(b);
}

inline t_jpatchline *jl(t_object *l)
{
    return reinterpret_cast<t_jpatchline *>(l);
}

inline bool nonempty(const t_symbol *s)
{
    return s && s->name && s->name[0];
}

inline bool is_dictionary(t_object *o)
{
    return o && object_classname(o) == JP_SYM("dictionary");
}

// The dictionary an atom holds, or null.
inline t_dictionary *as_dict(const t_atom *a)
{
    if (!a || atom_gettype(a) != A_OBJ)
        return nullptr;
    t_object *o = obj_of(a);
    return is_dictionary(o) ? reinterpret_cast<t_dictionary *>(o) : nullptr;
}

} // namespace jplocal
