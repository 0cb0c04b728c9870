// Making boxes in one patcher from their dictionaries: the box part, its
// attributes, the id check and the link into the patcher. Items per second
// stay level as the patcher grows when no step walks the boxes already there.
#include "kiv.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace
{

struct BenchUI {
    t_jbox box;
};

void *benchui_new(t_symbol *s, long argc, t_atom *argv)
{
    t_kivclass *c = class_findbyname(gensym("box"), s);
    auto *x = static_cast<BenchUI *>(object_alloc(c));
    jbox_new(&x->box, JBOX_FLAG_DRAWFIRSTIN, argc, argv);
    x->box.heldobject = &x->box.ob;
    outlet_new(x, nullptr);
    jbox_ready(&x->box);
    return x;
}

void benchui_free(BenchUI *x)
{
    jbox_free(&x->box);
}

template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

void start()
{
    static bool s_done = [] {
        sysqelem_initclass();
        jpatcher_api_init();
        t_kivclass *c = class_new("benchui", as_method(benchui_new), as_method(benchui_free), sizeof(BenchUI),
                                  nullptr, A_GIMME, 0);
        jbox_initclass(c, JBOX_FEATURE_COLOR);
        class_register(gensym("box"), c);
        return true;
    }();
    (void)s_done;
}

// Every box asks for the same id, as pasted copies do: each after the first
// takes a new one.
void BM_BoxesInOnePatcher(benchmark::State &state)
{
    start();
    const long n = static_cast<long>(state.range(0));
    t_dictionary *d = dictionary_new();
    t_atom r[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, 10.0 * (i + 1));
    dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
    dictionary_appendsym(d, gensym("id"), gensym("obj-1"));
    dictionary_appendsym(d, gensym("kivclass"), gensym("benchui"));
    t_symbol *box = gensym("box"), *cls = gensym("benchui");
    for (auto _ : state) {
        auto *p = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
        t_atom av[2];
        atom_setobj(av, p);
        atom_setobj(av + 1, d);
        for (long i = 0; i < n; i++)
            benchmark::DoNotOptimize(object_new_typed(box, cls, 2, av));
        object_free(p);
    }
    state.SetItemsProcessed(state.iterations() * n);
    object_free(d);
}
BENCHMARK(BM_BoxesInOnePatcher)->Arg(1024)->Arg(8192)->Arg(32768);

} // namespace
