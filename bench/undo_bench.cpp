// Undoing and redoing the deletion of N boxes joined by N cords (each box to
// the next, the last back to the first) in one transaction, and undoing and
// redoing a "Move" of N boxes as the canvas records a drag (each box's
// rectangle before and after). Items are boxes; twice the boxes should take
// about twice as long.
#include "patcher_bench_support.h"

#include "model/undo/attr_edits.h"
#include "model/undo/jpatcher_editops.h"
#include "model/document/jpatcher_paste.h"

#include "kiv_jbox.h"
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

// A ring of n boxes and cords in a patcher with its editing controller.
struct Ring : RingPatcher {
    explicit Ring(long boxes) : RingPatcher(boxes, "kvundobenchbox", setup_once) {}
};

void BM_UndoRedoDeletion(benchmark::State &state)
{
    Ring ring(state.range(0));
    const long n = ring.n;
    t_jpatcher *x = ring.x;
    t_jpatchercontroller *c = ring.c;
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
}

// One "Move" of every box by 30 pixels, then undo or redo timed alone (the
// other half of each round runs with the clock paused).
void undoredo_move(benchmark::State &state, bool timeundo)
{
    Ring ring(state.range(0));
    const long n = ring.n;
    t_jpatcher *x = ring.x;
    t_jpatchercontroller *c = ring.c;
    long count = 0;
    t_atom *all = nullptr;
    jpatcher_getboxes(&x->ob, &count, &all);
    jpatchercontroller_begintransaction(c, "Move");
    jpatchercontroller_dosaveboxrects(c, nullptr, gensym("patching_rect"), count, all);
    for (long i = 0; i < count; i++) {
        t_object *b = static_cast<t_object *>(atom_getobj(all + i));
        t_rect r;
        jbox_get_patching_rect(b, &r);
        r.x += 30;
        jbox_set_patching_rect(b, &r);
    }
    jpatchercontroller_dosaveboxrects(c, c->command->dolist, gensym("patching_rect"), count, all);
    jpatchercontroller_endtransaction(c);
    t_object *first = count > 0 ? static_cast<t_object *>(atom_getobj(all)) : nullptr;
    sysmem_freeptr(all);
    auto x_of_first = [&] {
        t_rect r{};
        if (first)
            jbox_get_patching_rect(first, &r);
        return r.x;
    };
    const double moved = x_of_first();
    for (auto _ : state) {
        if (!timeundo)
            state.PauseTiming();
        jpatchercontroller_undo(c);
        if (!timeundo)
            state.ResumeTiming();
        if (x_of_first() != moved - 30) {
            state.SkipWithError("undo left the boxes where they were moved");
            break;
        }
        if (timeundo)
            state.PauseTiming();
        jpatchercontroller_redo(c);
        if (timeundo)
            state.ResumeTiming();
        if (x_of_first() != moved) {
            state.SkipWithError("redo did not move the boxes again");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_UndoMove(benchmark::State &state)
{
    undoredo_move(state, true);
}

void BM_RedoMove(benchmark::State &state)
{
    undoredo_move(state, false);
}

} // namespace

BENCHMARK(BM_UndoMove)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedoMove)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoDeletion)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);
