// Saving the generated 20,000-box document (N "+ 1" boxes and N cords)
// from its window: the view's "save" command, from the message to the
// file closed, against the model's own save of the same document to the
// same file. Without a display. Items are boxes.
#include "view_bench_support.h"

#include "model/document/jpatcher_files.h"
#include "model/patcher/jpatcher_window.h"

#include <benchmark/benchmark.h>

#include <string>

// A weak symbol has a null address when nothing linked in defines it, hence the test before the
// call in open.
extern "C" void jpatcher_write_init(void) __attribute__((weak));

namespace
{

using namespace kivbench;

// The patcher and view are plain pointers that this struct does not free; each benchmark frees the
// patcher itself.
struct Opened {
    ScratchFolder folder{"kiv_view_save_bench_"};
    std::string name;
    t_object *patcher = nullptr;
    t_object *view = nullptr;
};

// Writes a document of n boxes to the scratch folder, loads it back by name and gives it a view. A
// failed load leaves the view null, so the one result covers both failures.
bool open(Opened &o, long n)
{
    start_view_layer_headless();
    if (jpatcher_write_init)
        jpatcher_write_init();
    jpatcher_files_init();
    o.name = chain_file_name(n);
    o.folder.write(o.name, chain_document(n, Layout::Indented));
    o.patcher = jpatcher_load(o.name.c_str(), o.folder.id, 0, nullptr);
    o.view = o.patcher ? jpatcher_window_makeview(o.patcher, nullptr, 0) : nullptr;
    return o.view != nullptr;
}

void BM_SaveFromWindow(benchmark::State &state)
{
    const long n = long(state.range(0));
    Opened o;
    if (!open(o, n)) {
        state.SkipWithError("the patcher did not open in a view");
        return;
    }
    t_atom rv;
    for (auto _ : state) {
        // The typed call is used because the command's result is needed: it arrives in rv, and
        // anything but 0 counts as a failed save.
        object_method_typed(o.view, gensym("save"), 0, nullptr, &rv);
        if (atom_getlong(&rv) != 0) {
            state.SkipWithError("the view did not save");
            // SkipWithError does not end a range-for loop already running, so the break is needed.
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
    // Each pass saves to the same file, so this is the size of one save, not a sum. It is read
    // while the folder still exists.
    state.counters["bytes"] = double(fs::file_size(o.folder.dir / o.name));
    object_free(o.patcher);
}
BENCHMARK(BM_SaveFromWindow)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Uses the same set-up, folder and file name as the window benchmark but calls the save function
// directly, so the difference in time is the cost of going through the view's command.
void BM_SaveByModel(benchmark::State &state)
{
    const long n = long(state.range(0));
    Opened o;
    if (!open(o, n)) {
        state.SkipWithError("the patcher did not open in a view");
        return;
    }
    for (auto _ : state) {
        if (jpatcher_saveto(o.patcher, o.view, o.name.c_str(), o.folder.id, 0) != 0) {
            state.SkipWithError("the patcher was not saved");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["bytes"] = double(fs::file_size(o.folder.dir / o.name));
    object_free(o.patcher);
}
BENCHMARK(BM_SaveByModel)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
