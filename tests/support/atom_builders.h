// One atom of each kind, for building argument lists in tests.
#pragma once

#include "kiv.h"

inline t_atom L(t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    return a;
}

inline t_atom F(double v)
{
    t_atom a;
    atom_setfloat(&a, v);
    return a;
}

inline t_atom S(const char *s)
{
    t_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}
