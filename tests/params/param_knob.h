// A value-capable box class for the parameter suites and benchmarks:
// "paramknob", one number it reports through getvalueof and takes through
// setvalueof, counting how often its own value is set.
#pragma once

#include "kiv.h"

namespace paramtest
{

struct Knob {
    t_object ob;
    void *obex;
    double value;
    long sets; // how many times the knob's own value was set
};

template <typename F> method fn(F *f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

inline t_kivclass *knob_class()
{
    static t_kivclass *c = [] {
        auto mnew = [](t_symbol *, long, t_atom *) -> void * {
            static t_kivclass *self = class_findbyname(gensym("box"), gensym("paramknob"));
            auto *x = static_cast<Knob *>(object_alloc(self));
            return x;
        };
        t_kivclass *k = class_new("paramknob", fn(+mnew), nullptr, sizeof(Knob), nullptr, A_GIMME, 0);
        class_obexoffset_set(k, offsetof(Knob, obex));
        auto get = [](Knob *x, long *ac, t_atom **av) -> t_kiv_err {
            char alloc = 0;
            if (atom_alloc(ac, av, &alloc))
                return -4;
            atom_setfloat(*av, x->value);
            *ac = 1;
            return 0;
        };
        auto set = [](Knob *x, long ac, t_atom *av) -> t_kiv_err {
            if (ac > 0 && av) {
                x->value = atom_getfloat(av);
                x->sets++;
            }
            return 0;
        };
        class_addmethod(k, fn(+get), "getvalueof", A_CANT, 0);
        class_addmethod(k, fn(+set), "setvalueof", A_CANT, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

} // namespace paramtest
