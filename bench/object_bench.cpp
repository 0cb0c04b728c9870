// Object creation and freeing by class name, and a typed send through the
// typed lookup and conversion.
#include "kiv.h"

#include <benchmark/benchmark.h>

namespace
{

// The benchmarks share one small class, which bench_class registers on the first call and keeps in
// s_class; each calls it before its loop, since bench_new allocates from that pointer. ob comes
// first so that a t_benchobj pointer can also be used as a t_object pointer. A typed send reaches
// bench_set through the argument types declared for "set".
struct t_benchobj {
    t_object ob;
    t_atom_long n;
    double f;
};

t_kivclass *s_class;

template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

void *bench_new(void)
{
    return object_alloc(s_class);
}

void bench_set(t_benchobj *x, t_atom_long n, double f)
{
    // n accumulates and f is overwritten, so each send has a visible effect.
    x->n += n;
    x->f = f;
}

t_kivclass *bench_class()
{
    if (!s_class) {
        s_class = class_new("object_bench", M(bench_new), nullptr, sizeof(t_benchobj), nullptr, 0);
        // This list must match bench_set's C parameters after x, and the 0 ends it.
        class_addmethod(s_class, M(bench_set), "set", A_LONG, A_DEFFLOAT, 0);
        class_register(gensym("nobox"), s_class);
    }
    return s_class;
}

void BM_ObjectNewFree(benchmark::State &state)
{
    bench_class();
    t_symbol *ns = gensym("nobox");
    // Symbols are looked up before the loop, so gensym is not timed.
    t_symbol *name = gensym("object_bench");
    for (auto _ : state) {
        void *x = object_new(ns, name);
        benchmark::DoNotOptimize(x);
        object_free(x);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ObjectNewFree);

void BM_TypedSend(benchmark::State &state)
{
    bench_class();
    auto *x = static_cast<t_object *>(object_new(gensym("nobox"), gensym("object_bench")));
    t_symbol *sel = gensym("set");
    t_atom av[2];
    av[0].type = A_LONG;
    av[0].value.w_long = 1;
    av[1].type = A_FLOAT;
    av[1].value.w_float = 0.5;
    for (auto _ : state)
        benchmark::DoNotOptimize(object_method_typed(x, sel, 2, av, nullptr));
    state.SetItemsProcessed(state.iterations());
    object_free(x);
}
BENCHMARK(BM_TypedSend);

void BM_UntypedCall(benchmark::State &state)
{
    bench_class();
    auto *x = static_cast<t_object *>(object_new(gensym("nobox"), gensym("object_bench")));
    t_symbol *sel = gensym("classname");
    for (auto _ : state)
        benchmark::DoNotOptimize(object_method(x, sel));
    state.SetItemsProcessed(state.iterations());
    object_free(x);
}
BENCHMARK(BM_UntypedCall);

} // namespace
