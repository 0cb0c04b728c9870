// Undoing and redoing the deletion of N boxes joined by N cords (each box to
// the next, the last back to the first) in one transaction. Items are boxes;
// twice the boxes should take about twice as long.
#include "patcher_bench_support.h"

#include "patcher/model/attr_edits.h"
#include "patcher/model/jpatcher_editops.h"
#include "patcher/model/jpatcher_paste.h"

#include "kiv_undo.h"

#include <benchmark/benchmark.h>

namespace
{

using namespace kivbench;

void setup_once()
{
    start_paste_bench("kvundobenchbox", [] {
        undomanager_initclass();
        jpatchercontroller_initclass();
        jpatchercontroller_editops_init();
    });
}

void BM_UndoRedoDeletion(benchmark::State &state)
{
    setup_once();
    const long n = static_cast<long>(state.range(0));
    t_dictionary *doc = make_ring_dictionary(n, "kvundobenchbox");
    t_jpatcher *x = new_empty_patcher();
    jpatcher_pastefromdictionary(&x->ob, doc);
    t_jpatchercontroller *c = jpatchercontroller_new(&x->ob);
    x->controller = reinterpret_cast<t_object *>(c);
    long count = 0;
    t_atom *all = nullptr;
    jpatcher_getboxes(&x->ob, &count, &all);
    jpatchercontroller_removeobjects(c, count, all);
    sysmem_freeptr(all);
    if (linklist_getsize(x->boxes) != 0)
        state.SkipWithError("the deletion left boxes");
    for (auto _ : state) {
        jpatchercontroller_undo(c);
        if (linklist_getsize(x->boxes) != n || linklist_getsize(x->lines) != n) {
            state.SkipWithError("undo lost boxes or cords");
            break;
        }
        jpatchercontroller_redo(c);
        if (linklist_getsize(x->boxes) != 0) {
            state.SkipWithError("redo left boxes");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
    x->controller = nullptr;
    jpatchercontroller_free(c);
    free_patcher(x);
    object_free(doc);
}

} // namespace

BENCHMARK(BM_UndoRedoDeletion)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
