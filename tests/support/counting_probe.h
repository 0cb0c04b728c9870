// A small object that counts how often it is freed and messaged, for the
// suites of the containers that hold objects.
#pragma once

#include "tests/support/kernel_fixtures.h"

#include <cstdint>

struct Probe {
    t_object ob;
    long id;
    int *frees;
    int pokes;
};

inline void *probe_new()
{
    return nullptr;
}

inline void probe_free(Probe *p)
{
    if (p->frees)
        ++*p->frees;
}

// "poke" adds its argument to the count.
inline void *probe_poke(Probe *p, void *amount)
{
    p->pokes += static_cast<int>(reinterpret_cast<intptr_t>(amount));
    return nullptr;
}

inline t_kivclass *probe_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("counting_probe", as_method(probe_new), as_method(probe_free), sizeof(Probe),
                                  nullptr, 0);
        class_addmethod(k, as_method(probe_poke), "poke", A_CANT, 0);
        return k;
    }();
    return c;
}

inline Probe *probe_make(long id, int *frees)
{
    auto *p = static_cast<Probe *>(object_alloc(probe_class()));
    p->id = id;
    p->frees = frees;
    p->pokes = 0;
    return p;
}
