// What the parameter benchmarks share: the model, the parameter system and
// the suites' value-capable knob class up, and knobs made in object boxes of
// a patcher, their parameter switched on.
#pragma once

#include "kiv.h"
#include "kiv_jnewobj.h"
#include "kiv_parameter.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_traverse.h"
#include "objects/objects.h"
#include "params/param_knob.h"
#include "params/param_object.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace parambench
{

inline void start()
{
    static bool done = [] {
        jpatcher_initclass();
        jpatchline_initclass();
        jnewobj_initclass();
        jpatcher_editing_init();
        internals_initclass();
        qnew_init();
        parameter_init();
        paramtest::knob_class();
        return true;
    }();
    (void)done;
}

inline t_object *new_patcher()
{
    return static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
}

// A knob of the patcher, parameter mode on. It sits in no box: making
// thousands of boxes one by one is the model's cost, not the parameters'.
inline t_object *knob(t_object *patcher)
{
    auto *k = static_cast<t_object *>(object_new_typed(gensym("box"), gensym("paramknob"), 0, nullptr));
    if (!k)
        return nullptr;
    object_obex_storeflags(k, gensym("#P"), patcher, 2);
    object_attr_setlong(k, gensym("parameter_enable"), 1);
    return k;
}

// N registered automated Float parameters named p0, p1, ...; with orders,
// every other one shares order 0.
inline std::vector<t_object *> numbers(t_object *patcher, long n, bool orders)
{
    std::vector<t_object *> knobs;
    for (long i = 0; i < n; ++i) {
        knobs.push_back(knob(patcher));
        auto *p = reinterpret_cast<t_object *>(object_parameter_getparameter(knobs.back()));
        t_atom a;
        atom_setlong(&a, 0);
        object_attr_setvalueof(p, gensym("parameter_type"), 1, &a);
        object_attr_setvalueof(p, gensym("parameter_invisible"), 1, &a);
        if (orders) {
            atom_setlong(&a, i % 2 ? 0 : i);
            object_attr_setvalueof(p, gensym("parameter_order"), 1, &a);
        }
        atom_setsym(&a, gensym(("p" + std::to_string(i)).c_str()));
        object_attr_setvalueof(p, gensym("parameter_longname"), 1, &a);
    }
    return knobs;
}

} // namespace parambench
