// Objects for the container tests that count how often they are freed and
// cloned, so that a test sees ownership rules at work without reading freed
// memory. "data_test_probe" can be cloned, "data_test_plain" cannot.
#pragma once

#include "kiv.h"

struct data_test_probe {
    t_object ob;
    long id;
};

struct data_test_counts {
    long frees = 0;
    long clones = 0;
};

inline data_test_counts &probe_counts()
{
    static data_test_counts s_counts;
    return s_counts;
}

inline void probe_free(data_test_probe *)
{
    probe_counts().frees++;
}

inline data_test_probe *probe_clone(data_test_probe *x)
{
    auto *copy = reinterpret_cast<data_test_probe *>(object_clone_generic(reinterpret_cast<t_object *>(x)));
    if (copy)
        probe_counts().clones++;
    return copy;
}

template <class F> inline method probe_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

inline t_kivclass *probe_class(bool clonable)
{
    static t_kivclass *s_clonable = nullptr;
    static t_kivclass *s_plain = nullptr;
    t_kivclass *&c = clonable ? s_clonable : s_plain;
    if (!c) {
        c = class_new(clonable ? "data_test_probe" : "data_test_plain", nullptr, probe_method(probe_free),
                      long(sizeof(data_test_probe)), nullptr, A_CANT, 0);
        if (clonable)
            class_addmethod(c, probe_method(probe_clone), "object_clone", A_CANT, 0);
    }
    return c;
}

inline t_object *probe_new(long id, bool clonable = true)
{
    auto *x = static_cast<data_test_probe *>(object_alloc(probe_class(clonable)));
    x->id = id;
    return reinterpret_cast<t_object *>(x);
}

inline long probe_id(t_object *x)
{
    return reinterpret_cast<data_test_probe *>(x)->id;
}
