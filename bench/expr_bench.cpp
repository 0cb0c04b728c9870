// One evaluation of $i1 * 2 + $i2 % 7 by an expr box (compiled once, at
// creation) against the same arithmetic done by a chain of operator boxes
// (% 7 into the right inlet of +, * 2 into its left). Items are
// evaluations, so the two items-per-second figures compare directly.
#include "kiv.h"
#include "objects/objects.h"

#include <benchmark/benchmark.h>

namespace
{

struct t_sink {
    t_object ob;
    t_atom_long last;
};

void sink_int(t_sink *x, t_atom_long n)
{
    x->last = n;
}

t_kivclass *sink_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("bench_expr_sink", nullptr, nullptr, long(sizeof(t_sink)), nullptr, 0);
        class_addmethod(k, objects::fn(sink_int), "int", A_LONG, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

t_object *make(const char *name, const char *args)
{
    long ac = 0;
    t_atom *av = nullptr;
    atom_setparse(&ac, &av, args);
    auto *x = static_cast<t_object *>(object_new_typed(gensym("box"), gensym(name), ac, av));
    sysmem_freeptr(av);
    return x;
}

void BM_ExprBox(benchmark::State &state)
{
    internals_initclass();
    t_object *e = make("expr", "$i1 * 2 + $i2 % 7");
    auto *sink = static_cast<t_sink *>(object_alloc(sink_class()));
    outlet_add(outlet_nth(e, 0), sink);
    // Through an outlet, as a patch cord delivers.
    t_outlet *in = outlet_new(sink, nullptr);
    t_outlet *right = outlet_new(sink, nullptr);
    outlet_add(in, e);
    outlet_add(right, inlet_nth(e, 1));
    outlet_int(right, 23);
    t_atom_long i = 0;
    for (auto _ : state) {
        outlet_int(in, i++);
        benchmark::DoNotOptimize(sink->last);
    }
    state.SetItemsProcessed(state.iterations());
    object_free(e);
    object_free(sink);
}
BENCHMARK(BM_ExprBox);

void BM_OperatorChain(benchmark::State &state)
{
    internals_initclass();
    // The trigger sends the input to % 7 (right first), then to * 2, whose
    // result reaches + with the remainder already in its right inlet.
    t_object *t = make("trigger", "i i");
    t_object *times = make("*", "2");
    t_object *mod = make("%", "7");
    t_object *plus = make("+", "0");
    auto *sink = static_cast<t_sink *>(object_alloc(sink_class()));
    outlet_add(outlet_nth(t, 1), mod);
    outlet_add(outlet_nth(t, 0), times);
    outlet_add(outlet_nth(mod, 0), inlet_nth(plus, 1));
    outlet_add(outlet_nth(times, 0), plus);
    outlet_add(outlet_nth(plus, 0), sink);
    t_outlet *in = outlet_new(sink, nullptr);
    outlet_add(in, t);
    t_atom_long i = 0;
    for (auto _ : state) {
        outlet_int(in, i++);
        benchmark::DoNotOptimize(sink->last);
    }
    state.SetItemsProcessed(state.iterations());
    for (t_object *o : {t, times, mod, plus})
        object_free(o);
    object_free(sink);
}
BENCHMARK(BM_OperatorChain);

} // namespace
