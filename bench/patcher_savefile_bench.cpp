// Saving the generated patcher of N "+ 1" object boxes and N cords (the
// one the opening benchmark opens) to its file: the document written and
// the file replaced through its temporary file. Items are boxes.
#include "patcher_bench_support.h"

#include "model/document/jpatcher_files.h"

#include <benchmark/benchmark.h>

#include <string>

// The document writer, when it is linked.
extern "C" void jpatcher_write_init(void) __attribute__((weak));

namespace
{

using namespace kivbench;

void BM_SavePatcherFile(benchmark::State &state)
{
    const long n = long(state.range(0));
    start_model();
    if (jpatcher_write_init)
        jpatcher_write_init();
    jpatcher_files_init();
    ScratchFolder folder("kiv_save_bench_");
    const std::string name = chain_file_name(n);
    folder.write(name, chain_document(n, Layout::Indented));
    const short id = folder.id;
    t_object *x = jpatcher_load(name.c_str(), id, 0, nullptr);
    if (!x) {
        state.SkipWithError("the patcher did not load");
        return;
    }
    for (auto _ : state) {
        if (jpatcher_saveto(x, nullptr, name.c_str(), id, 0) != 0) {
            state.SkipWithError("the patcher was not saved");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["bytes"] = double(fs::file_size(folder.dir / name));
    object_free(x);
}
BENCHMARK(BM_SavePatcherFile)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
