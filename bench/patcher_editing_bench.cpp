// Editing operations over many boxes: aligning N selected boxes to the left
// in one undoable step, and undoing it. Items are boxes; twenty times the
// boxes should take about twenty times as long.
#include "patcher_bench_support.h"

#include "patcher/model/editing/geometry.h"
#include "patcher/model/jpatcher_editops.h"
#include "patcher/model/jpatcher_paste.h"

#include "kiv_undo.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

using namespace kivbench;

void setup_once()
{
    start_paste_bench("kveditbenchbox", [] {
        undomanager_initclass();
        jpatchercontroller_initclass();
        jpatchercontroller_editops_init();
    });
}

struct Edited {
    t_dictionary *doc;
    t_jpatcher *x;
    t_jpatchercontroller *c;

    explicit Edited(long n)
    {
        setup_once();
        doc = make_ring_dictionary(n, "kveditbenchbox");
        x = new_empty_patcher();
        jpatcher_pastefromdictionary(&x->ob, doc);
        c = jpatchercontroller_new(&x->ob);
        x->controller = reinterpret_cast<t_object *>(c);
    }
    ~Edited()
    {
        x->controller = nullptr;
        jpatchercontroller_free(c);
        free_patcher(x);
        object_free(doc);
    }
};

void BM_AlignBoxes(benchmark::State &state)
{
    const long n = static_cast<long>(state.range(0));
    Edited e(n);
    long count = 0;
    t_atom *all = nullptr;
    jpatcher_getboxes(&e.x->ob, &count, &all);
    std::vector<t_atom> av(size_t(count + 2));
    atom_setsym(&av[0], sym("patching_rect"));
    atom_setsym(&av[1], sym("align_left"));
    for (long i = 0; i < count; i++)
        av[size_t(i + 2)] = all[i];
    sysmem_freeptr(all);
    for (auto _ : state) {
        jpatchercontroller_alignboxes_specific_imp(e.c, sym("alignboxes_specific"), long(av.size()), av.data());
        state.PauseTiming();
        jpatchercontroller_undo(e.c);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(BM_AlignBoxes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
