// Gathering and indexing the parameters of one hub holder: N registered
// parameters, half of them sharing one order, gathered and swapped each
// iteration.

#include "param_bench_support.h"

#include <string>
#include <vector>

namespace
{

// N registered parameters gathered and swapped each iteration, after
// `before` ran with the parameter halfway down the list.
template <class Before> void gather_run(benchmark::State &state, Before before)
{
    parambench::start();
    const long n = long(state.range(0));
    t_object *patcher = parambench::new_patcher();
    const std::vector<t_object *> knobs = parambench::numbers(patcher, n, true);
    t_object *hub = parameter_get_hub_for_patcher(patcher, 1);
    t_object *middle = reinterpret_cast<t_object *>(object_parameter_lookup(knobs[size_t(n / 2)], 0));
    for (auto _ : state) {
        before(middle);
        object_method(hub, gensym("gather"), 0);
        object_method(hub, gensym("swap"));
        long count = 0;
        object_method(hub, gensym("getparamcount"), &count);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * n);
    for (t_object *k : knobs)
        object_free(k);
    object_free(patcher);
}

void BM_GatherAndIndex(benchmark::State &state)
{
    gather_run(state, [](t_object *) {});
}
BENCHMARK(BM_GatherAndIndex)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same after one parameter's order changed each iteration: every
// record is read again, as the change could be any of them.
void BM_GatherAfterAChange(benchmark::State &state)
{
    long order = 0;
    gather_run(state, [&order](t_object *middle) {
        order = 1 - order;
        object_attr_setlong(middle, gensym("parameter_order"), order);
    });
}
BENCHMARK(BM_GatherAfterAChange)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One host tick over N parameters that all ramp: each iteration gives every
// parameter a new long ramp, then ticks once.
void BM_TickRamping(benchmark::State &state)
{
    parambench::start();
    const long n = long(state.range(0));
    t_object *patcher = parambench::new_patcher();
    const std::vector<t_object *> knobs = parambench::numbers(patcher, n, false);
    t_object *hub = parameter_get_hub_for_patcher(patcher, 1);
    object_method(hub, gensym("gather"), 0);
    object_method(hub, gensym("swap"));
    using t_setfn = long (*)(t_object *, t_atom_long, double, double, double, double);
    auto set_value =
        reinterpret_cast<t_setfn>(reinterpret_cast<void (*)()>(zgetfn(hub, gensym("setautomationvalue"))));
    double target = 1;
    for (auto _ : state) {
        state.PauseTiming();
        double now = 0;
        clock_getftime(&now);
        target = target > 100 ? 1 : target + 1;
        for (long i = 0; i < n; ++i)
            set_value(hub, i, target, now, 10000, 0);
        state.ResumeTiming();
        object_method(hub, gensym("tick"));
    }
    state.SetItemsProcessed(state.iterations() * n);
    for (t_object *k : knobs)
        object_free(k);
    object_free(patcher);
}
BENCHMARK(BM_TickRamping)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
