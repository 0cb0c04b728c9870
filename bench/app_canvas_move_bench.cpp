// One step of moving 1,000 selected boxes (25 rows of the grid) in
// documents of 2,000 and 20,000 "+ 1" boxes (40 columns, a cord from each
// box to the next): every step moves the model's rectangles, the cords
// between the moved boxes and the box components, with no snapping, with
// grid snapping and with snapping to other boxes. The step should not grow with the boxes outside the
// selection. Without a display.
#include "view_bench_support.h"

#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/PatchlineComponent.h"

namespace
{

constexpr int k_columns = kivbench::k_grid_columns, k_cell = kivbench::k_grid_cell;

void BM_MoveSelectedBoxesStep(benchmark::State &state)
{
    kivbench::start_view_layer_headless();
    PatcherComponent *c = kivbench::grid_canvas(state.range(0));
    t_object *patcher = c->patcher;
    object_attr_setlong(c->view, kivbench::sym("gridsnap"), state.range(1));
    object_attr_setlong(c->view, kivbench::sym("snaptoobjects"), state.range(2));
    // 25 rows in the middle of the document.
    const long rows = state.range(0) / k_columns, first = (rows / 2 - 12) * k_columns;
    std::vector<BoxComponent *> all = c->getBoxComponents();
    std::vector<SelectableComponent *> chosen(all.begin() + first, all.begin() + first + 25 * k_columns);
    c->selectedBoxes.setSelectedComponents(chosen);
    // The pointer is over one of the moved boxes, as when it drags them.
    c->nearComponent = chosen.front();
    c->beginMoveSelectedBoxes(true);
    int step = 0;
    for (auto _ : state) {
        ++step;
        c->moveBoxes(step % 7 * 3.3, step % 5 * 2.1);
        // The model's notifications reach the view as they do once per
        // event in the program.
        jpatcher_flushnotifications(patcher);
    }
    c->endMoveBoxes();
    jpatcher_flushnotifications(patcher);
    // The figures mean something only if every step did its work: each box
    // and cord component stands where the model now puts it.
    for (BoxComponent *b : all)
        if (b->getBounds() != b->getComponentBounds())
            state.SkipWithError("a box component is not where its box is");
    for (PatchlineComponent *l : c->getLineComponents())
        if (l->getBounds() != l->getComponentBounds())
            state.SkipWithError("a cord component is not where its cord is");
    state.counters["moved"] = double(chosen.size());
    c->deselectAll(1);
}

// Arguments: boxes in the document, grid snap, object snap.
BENCHMARK(BM_MoveSelectedBoxesStep)
    ->Args({2000, 0, 0})
    ->Args({20000, 0, 0})
    ->Args({2000, 1, 0})
    ->Args({20000, 1, 0})
    ->Args({2000, 0, 1})
    ->Args({20000, 0, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
