// One step of a rubber-band drag on the canvas: the band covers the rows of
// about 1,000 boxes in the middle of documents of 2,000 and 20,000 "+ 1"
// boxes (40 columns, a cord from each box to the next) and grows or
// shrinks by one row from step to step, so every step changes the
// selection. Boxes only, and boxes with cords. Without a display.
#include "view_bench_support.h"

#include "model/patcher/jpatcher_window.h"
#include "graphics/jpatchline_draw.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatchlineComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"
#include "patcher/view/patcherview_juce.h"
#include "kiv_eventcontext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <sstream>

namespace
{

constexpr int k_columns = kivbench::k_grid_columns, k_cell = kivbench::k_grid_cell;

void start()
{
    kivbench::start_view_layer_headless();
}

void BM_RubberBandStep(benchmark::State &state)
{
    start();
    PatcherComponent *c = kivbench::grid_canvas(state.range(0));
    const bool lines = state.range(1) != 0;
    const long rows = state.range(0) / k_columns;
    // The band's top-left in world positions: canvas point (0, 0) is the
    // world's middle.
    const int top = int((rows / 2 - 12) * k_cell) + 32768;
    c->markSelectedAtDragStart();
    int step = 0;
    for (auto _ : state) {
        const int height = (25 + (step++ % 2)) * k_cell;
        const juce::Rectangle<int> band(32768, top, k_columns * k_cell, height);
        c->selectWithin(true, lines, &band, false);
    }
    state.counters["selected"] = double(c->selectedBoxes.getNumSelected());
    state.counters["selected_cords"] = double(c->selectedLines.getNumSelected());
    c->deselectAll(1);
    c->deselectAll(2);
}

BENCHMARK(BM_RubberBandStep)
    ->Args({2000, 0})
    ->Args({20000, 0})
    ->Args({2000, 1})
    ->Args({20000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
