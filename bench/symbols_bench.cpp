// Symbol interning and atom access: the hit path (no lock), the miss path
// (a new record under the table lock) and atom set/get.
#include "kiv.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <vector>

namespace
{

void BM_gensym_hit_static(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(gensym("anything"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_gensym_hit_static)->ThreadRange(1, 8);

void BM_gensym_hit_runtime(benchmark::State &state)
{
    static const char *const text = "bench.runtime.symbol.hit";
    gensym(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(gensym(text));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_gensym_hit_runtime)->ThreadRange(1, 8);

// A mixed working set, as while parsing a document: selectors, attribute names
// and user names of differing lengths.
void BM_gensym_hit_mixed(benchmark::State &state)
{
    std::vector<std::string> texts;
    for (int i = 0; i < 512; ++i)
        texts.push_back("bench.mixed." + std::to_string(i) + std::string(std::size_t(i % 24), 'm'));
    for (const auto &t : texts)
        gensym(t.c_str());
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gensym(texts[i].c_str()));
        i = (i + 1) & 511;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_gensym_hit_mixed);

// Each iteration interns a text never seen before; the texts are made before
// the timed loop, and a run counter keeps them fresh across repetitions. The
// hash reads only the first 16 characters, so the texts differ early, as
// user names do.
void BM_gensym_miss(benchmark::State &state)
{
    static std::atomic<int> run{0};
    const std::string suffix = ".miss." + std::to_string(run++);
    std::vector<std::string> texts;
    texts.reserve(std::size_t(state.max_iterations));
    for (benchmark::IterationCount i = 0; i < state.max_iterations; ++i)
        texts.push_back("n" + std::to_string(i) + suffix);
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(gensym(texts[i++].c_str()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_gensym_miss)->Iterations(100000)->Repetitions(3);

void BM_atom_setget(benchmark::State &state)
{
    t_atom a[3];
    t_atom_long l = 0;
    double f = 0.0;
    t_symbol *s = ps_bang;
    for (auto _ : state) {
        atom_setlong(&a[0], l + 1);
        atom_setfloat(&a[1], f + 0.5);
        atom_setsym(&a[2], s);
        benchmark::DoNotOptimize(a);
        l = atom_getlong(&a[0]);
        f = atom_getfloat(&a[1]);
        s = atom_getsym(&a[2]);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(f);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_atom_setget);

} // namespace
