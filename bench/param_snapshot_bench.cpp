// Taking and restoring a patcher's snapshot of N parameters: each iteration
// replaces the current snapshot with the values as they are (payload from
// the hub's value dictionary), or restores it into every parameter.

#include "param_bench_support.h"

#include "params/snapshotlist.h"

#include <string>
#include <vector>

namespace
{

struct Patch {
    t_object *patcher = nullptr;
    std::vector<t_object *> knobs;
    t_snapshotlist *list = nullptr;

    explicit Patch(long n)
    {
        parambench::start();
        patcher = parambench::new_patcher();
        knobs = parambench::numbers(patcher, n, false);
        list = snapshotlist_get(patcher);
        snapshotlist_take(list, 1, nullptr, -1, gensym("bench"));
    }
    ~Patch()
    {
        for (t_object *k : knobs)
            object_free(k);
        object_free(patcher);
    }
};

void BM_TakeSnapshot(benchmark::State &state)
{
    Patch patch(long(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(snapshotlist_take(patch.list, 0, nullptr, 0, nullptr));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TakeSnapshot)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_RestoreSnapshot(benchmark::State &state)
{
    Patch patch(long(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(snapshotlist_restore(patch.list, 0, nullptr));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RestoreSnapshot)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
