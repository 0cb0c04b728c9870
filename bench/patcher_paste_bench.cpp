// Pasting a generated patcher dictionary: N boxes, each with a cord to the
// next (the last one back to the first), so boxes and cords grow together.
// Items are boxes; a paste twice the size should take about twice as long.
#include "patcher_bench_support.h"

#include "model/document/jpatcher_paste.h"

#include <benchmark/benchmark.h>

namespace
{

using namespace kivbench;

void setup_once()
{
    start_paste_bench("kvbenchbox");
}

void BM_PastePatcherDictionary(benchmark::State &state)
{
    setup_once();
    const long n = static_cast<long>(state.range(0));
    t_dictionary *doc = make_ring_dictionary(n, "kvbenchbox");
    for (auto _ : state) {
        state.PauseTiming();
        t_jpatcher *x = new_empty_patcher();
        state.ResumeTiming();
        jpatcher_pastefromdictionary(&x->ob, doc);
        state.PauseTiming();
        if (linklist_getsize(x->boxes) != n || linklist_getsize(x->lines) != n)
            state.SkipWithError("the paste lost boxes or cords");
        free_patcher(x);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    object_free(doc);
}

// The same document pasted into a patcher that already holds it: every id
// collides, every box is renamed and every cord follows the renames.
void BM_PasteCollidingIds(benchmark::State &state)
{
    setup_once();
    const long n = static_cast<long>(state.range(0));
    t_dictionary *doc = make_ring_dictionary(n, "kvbenchbox");
    for (auto _ : state) {
        state.PauseTiming();
        t_jpatcher *x = new_empty_patcher();
        jpatcher_pastefromdictionary(&x->ob, doc);
        state.ResumeTiming();
        jpatcher_pastefromdictionary(&x->ob, doc);
        state.PauseTiming();
        if (linklist_getsize(x->boxes) != 2 * n || linklist_getsize(x->lines) != 2 * n)
            state.SkipWithError("the paste lost boxes or cords");
        free_patcher(x);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    object_free(doc);
}

} // namespace

BENCHMARK(BM_PasteCollidingIds)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PastePatcherDictionary)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
