// Painting and hit-testing the visible canvas of a view of 1280 x 800: a
// generated document of "+ 1" boxes in a grid of 40 columns (1,000 boxes
// fill the visible area) with a cord from each box to the next, and
// documents of 2,000 and 20,000 such boxes scrolled to 1,000 boxes in
// their middle. Without a display: the canvas paints into an image.
#include "view_bench_support.h"

#include "graphics/jpatchline_draw.h"
#include "kiv_eventcontext.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/PatchlineComponent.h"
#include "patcher/view/patcherview.h"
#include "patcher/view/patcherview_juce.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <malloc.h>
#include <map>
#include <sstream>

namespace
{

constexpr int k_columns = kivbench::k_grid_columns, k_cell = kivbench::k_grid_cell, k_width = 1280,
              k_height = 800;
using kivbench::grid_document;

void start()
{
    kivbench::start_view_layer_headless();
}

// One view of the document of n boxes, its canvas scrolled to the rows of
// the 1,000 boxes in the document's middle.
struct Shown {
    t_object *patcher = nullptr;
    t_object *view = nullptr;
    PatcherComponent *canvas = nullptr;
};

// Negative n: the same document with the boxes painting straight into the
// canvas instead of through the toolkit's image of each.
Shown &shown(long n)
{
    static std::map<long, Shown> views;
    Shown &s = views[n];
    const bool unbuffered = n < 0;
    n = std::abs(n);
    if (s.canvas)
        return s;
    const std::string text = grid_document(n);
    s.patcher = jpatcher_load_frombuffer("grid.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
    jpatcher_flushnotifications(s.patcher);
    s.view = jpatcher_window_makeview(s.patcher, nullptr, 0);
    s.canvas = patcherview_get_canvas(s.view);
    s.canvas->setBounds(0, 0, k_width, k_height);
    s.canvas->setVisible(true);
    s.canvas->doUpdateBounds();
    if (unbuffered) {
        for (t_object *b = jpatcher_get_firstobject(s.patcher); b; b = jbox_get_nextobject(b))
            object_attr_setlong(b, kivbench::sym("useimagebuffer"), 0);
        jpatcher_flushnotifications(s.patcher);
    }
    const long rows = (n + k_columns - 1) / k_columns, visible = k_height / k_cell;
    const juce::Point<double> top(0, double(std::max(0L, (rows - visible) / 2) * k_cell));
    s.canvas->scrollViewportTo(&top, false);
    return s;
}

void BM_CanvasPaint(benchmark::State &state)
{
    start();
    Shown &s = shown(state.range(0));
    if (!s.canvas) {
        state.SkipWithError("no canvas");
        return;
    }
    juce::Image image(juce::Image::ARGB, k_width, k_height, true);
    for (auto _ : state) {
        juce::Graphics g(image);
        s.canvas->paintEntireComponent(g, false);
    }
    state.counters["components"] = double(s.canvas->numBoxComponents() + s.canvas->numLineComponents());
}

// The toolkit's search for the component under the mouse, at points all
// over the visible area.
void BM_CanvasHitTest(benchmark::State &state)
{
    start();
    Shown &s = shown(state.range(0));
    if (!s.canvas) {
        state.SkipWithError("no canvas");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        const juce::Point<int> p((i * 37) % k_width, (i * 53) % k_height);
        benchmark::DoNotOptimize(s.canvas->getComponentAt(p));
        i++;
    }
}

// Making the view of a loaded document: a component for every box and cord.
void BM_MakeView(benchmark::State &state)
{
    start();
    const std::string text = grid_document(state.range(0));
    t_object *p = jpatcher_load_frombuffer("grid.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
    jpatcher_flushnotifications(p);
    // The first view of a document also grows the kernel's memory pools,
    // which keep what they took: that is not the view's.
    object_free(jpatcher_window_makeview(p, nullptr, 0));
    double bytes = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        t_object *v = jpatcher_window_makeview(p, nullptr, 0);
        state.PauseTiming();
        bytes = double(mallinfo2().uordblks) - double(before);
        object_free(v);
        state.ResumeTiming();
    }
    // Heap the view takes per box, with its cord.
    state.counters["bytes_per_box"] = bytes / double(state.range(0));
    object_free(p);
}

// 0: an empty document (the background alone); 1,000 boxes all visible;
// 2,000 and 20,000 boxes scrolled to 1,000 of them; negative: unbuffered.
BENCHMARK(BM_CanvasPaint)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(-1000)
    ->Arg(-2000)
    ->Arg(-20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeView)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasHitTest)->Arg(0)->Arg(1000)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

} // namespace
