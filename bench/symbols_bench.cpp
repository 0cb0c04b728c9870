// Symbol interning and atom access: the hit path (no lock), the miss path
// (a new record under the table lock) and atom set/get.
#include "kiv.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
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
// the timed loop, and a run counter keeps them fresh across repetitions.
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

// A million distinct new names in one go, as a very large patch or a data
// set loads them; the counters compare the rate of the first 100,000 with
// that of the last 100,000, which stays close when the table grows as it
// fills.
void BM_gensym_intern_million(benchmark::State &state)
{
    static std::atomic<int> run{0};
    constexpr std::size_t n = 1000000, slice = 100000;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string suffix = ".m" + std::to_string(run++);
        std::vector<std::string> texts;
        texts.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            texts.push_back("user." + std::to_string(i * 7919 % n) + suffix);
        state.ResumeTiming();
        using clock = std::chrono::steady_clock;
        auto t0 = clock::now();
        for (std::size_t i = 0; i < slice; ++i)
            benchmark::DoNotOptimize(gensym(texts[i].c_str()));
        auto t1 = clock::now();
        for (std::size_t i = slice; i < n - slice; ++i)
            benchmark::DoNotOptimize(gensym(texts[i].c_str()));
        auto t2 = clock::now();
        for (std::size_t i = n - slice; i < n; ++i)
            benchmark::DoNotOptimize(gensym(texts[i].c_str()));
        auto t3 = clock::now();
        const double first = std::chrono::duration<double>(t1 - t0).count();
        const double last = std::chrono::duration<double>(t3 - t2).count();
        state.counters["first100k_per_s"] = double(slice) / first;
        state.counters["last100k_per_s"] = double(slice) / last;
        state.counters["last_over_first"] = last / first;
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}
BENCHMARK(BM_gensym_intern_million)->Iterations(1)->Unit(benchmark::kMillisecond);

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
