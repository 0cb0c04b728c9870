// Canonical ordering of a patcher document of N boxes (and N cords between
// neighbours, written in reverse): sorting every box's and cord's keys and
// the cords by their ends. The document is rebuilt outside the timing.
#include "kiv.h"
#include "kiv_dictfiles.h"
#include "model/periphery/jpatcher_canonical.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

std::string document(long n)
{
    std::string s = R"({"patcher":{"boxes":[)";
    for (long i = 0; i < n; i++)
        s += std::string(i ? "," : "") + R"({"box":{"patching_rect":[0,0,40,20],"numoutlets":1,"text":"t","kivclass":"newobj","id":"obj-)" +
             std::to_string(i) + "\"}}";
    s += R"(],"lines":[)";
    for (long i = n - 1; i > 0; i--)
        s += std::string(i != n - 1 ? "," : "") + R"({"patchline":{"source":["obj-)" + std::to_string(i) +
             R"(",0],"destination":["obj-)" + std::to_string(i - 1) + R"(",0]}})";
    return s + "]}}";
}

void BM_CanonicalOrder(benchmark::State &state)
{
    const std::string text = document(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        t_dictionary *d = dictionary_fromjson(text.c_str());
        state.ResumeTiming();
        jpatcher_sortdictionary(d);
        state.PauseTiming();
        object_free(d);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CanonicalOrder)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
