// One atom of each kind, for building argument lists in tests, and an
// attribute's numbers read and written as a list of doubles.
#pragma once

#include "kiv.h"

#include <vector>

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

// The attribute's value as numbers; empty when the object has no such attribute.
inline std::vector<double> attr_doubles(t_object *o, const char *attr)
{
    long ac = 0;
    t_atom *av = nullptr;
    std::vector<double> v;
    if (object_attr_getvalueof(o, gensym(attr), &ac, &av) == 0)
        for (long i = 0; i < ac; i++)
            v.push_back(atom_getfloat(av + i));
    sysmem_freeptr(av);
    return v;
}

inline std::vector<t_atom> float_atoms(const std::vector<double> &v)
{
    std::vector<t_atom> out;
    for (double d : v)
        out.push_back(F(d));
    return out;
}
