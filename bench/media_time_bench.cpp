// Time texts read per second: a note value, a location in bars, beats and
// units, a time of day and milliseconds with their unit, in turn.
#include "kiv.h"
#include "kiv_itm.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

std::vector<std::vector<t_atom>> inputs()
{
    std::vector<std::vector<t_atom>> out;
    for (const char *text : {"4n", "1.2.0", "00:01:30.250", "250 ms"}) {
        long argc = 0;
        t_atom *argv = nullptr;
        atom_setparse(&argc, &argv, text);
        out.emplace_back(argv, argv + argc);
        sysmem_freeptr(argv);
    }
    return out;
}

void BM_TimeTextParse(benchmark::State &state)
{
    itm_initclass();
    t_itm *x = itm_getglobal();
    const std::vector<std::vector<t_atom>> in = inputs();
    size_t i = 0;
    double ticks = 0, ms = 0;
    t_symbol *unit = nullptr;
    t_itm_bbu bbu;
    long flag = 0;
    for (auto _ : state) {
        const std::vector<t_atom> &a = in[i++ & 3];
        benchmark::DoNotOptimize(
            itm_parse(x, long(a.size()), const_cast<t_atom *>(a.data()), 0, &ticks, &ms, &unit, &bbu, &flag));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["parses/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TimeTextParse);

} // namespace
