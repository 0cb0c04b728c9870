// Writing the generated patcher of the opening benchmark (N "+ 1" object
// boxes and N cords) into its document dictionary, and on to JSON text as
// the file writer makes it, beside opening the same file. Items are boxes:
// a patcher twice the size should be written in about twice the time.
#include "patcher_bench_support.h"

#include "kiv_json.h"

#include "model/document/jpatcher_write.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace
{

using namespace kivbench;

// The document of the opening benchmark, one box or cord to a line.
struct Patchers {
    ScratchFolder folder{"kiv_save_bench_"};
    t_object *opened[2] = {nullptr, nullptr};
    Patchers()
    {
        start_model();
        const long sizes[2] = {10000, 20000};
        for (long n : sizes)
            folder.write(chain_file_name(n), chain_document(n, Layout::Compact));
        for (int i = 0; i < 2; i++)
            opened[i] = jpatcher_load(chain_file_name(sizes[i]).c_str(), folder.id, 0, nullptr);
    }
    ~Patchers()
    {
        for (t_object *x : opened)
            if (x)
                object_free(x);
    }
    t_object *patcher(long n) { return opened[n == 10000 ? 0 : 1]; }
};

Patchers &patchers()
{
    static Patchers p;
    return p;
}

void BM_WritePatcherDictionary(benchmark::State &state)
{
    const long n = long(state.range(0));
    t_object *x = patchers().patcher(n);
    if (!x) {
        state.SkipWithError("the patcher did not load");
        return;
    }
    for (auto _ : state) {
        t_dictionary *d = dictionary_new();
        jpatcher_appendtodictionary(x, d);
        state.PauseTiming();
        object_free(d);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_WritePatcherDictionary)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The dictionary and its JSON text, as the file writer makes them.
void BM_WritePatcherText(benchmark::State &state)
{
    const long n = long(state.range(0));
    t_object *x = patchers().patcher(n);
    if (!x) {
        state.SkipWithError("the patcher did not load");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        t_dictionary *d = dictionary_new();
        jpatcher_appendtodictionary(x, d);
        t_jsonwriter *w = jsonwriter_new();
        jsonwriter_writedictionary(w, d);
        t_handle h = nullptr;
        jsonwriter_getoutput(w, &h);
        state.PauseTiming();
        if (h && *h)
            bytes = std::strlen(*h);
        object_free(w);
        object_free(d);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["text_bytes"] = double(bytes);
}
BENCHMARK(BM_WritePatcherText)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Opening the same file, for comparison.
void BM_OpenSamePatcherFile(benchmark::State &state)
{
    measure_opening(state, patchers().folder.id, long(state.range(0)));
}
BENCHMARK(BM_OpenSamePatcherFile)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
