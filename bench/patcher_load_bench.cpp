// Opening a generated patcher file of N "+ 1" object boxes and N cords: a
// chain from each box to the next, and the remaining cords from random
// boxes to the right inlets of others; no loadbang. Items are boxes: a file
// twice the size should open in about twice the time.
#include "patcher_bench_support.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

using namespace kivbench;

struct Files {
    ScratchFolder folder{"kiv_load_bench_"};
    Files()
    {
        start_model();
        for (long n : {2000L, 10000L, 20000L})
            folder.write(chain_file_name(n), chain_document(n, Layout::Indented));
    }
};

Files &files()
{
    static Files f;
    return f;
}

void BM_OpenPatcherFile(benchmark::State &state)
{
    measure_opening(state, files().folder.id, long(state.range(0)));
}
BENCHMARK(BM_OpenPatcherFile)->Arg(2000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
