// Painting patch-cord components: every cord of a generated document of
// 1,000 boxes and 1,000 cords, each through a drawing context bound to the
// view, into one image covering them all (software renderer, no display).
#include "view_bench_support.h"

#include "graphics/jpatchline_draw.h"
#include "kiv_eventcontext.h"
#include "kiv_jpatchline.h"
#include "kiv_jwind.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/PatchlineComponent.h"
#include "patcher/view/patcherview.h"
#include "patcher/view/patcherview_juce.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace
{

// The library may call a benchmark function several times while it settles on an iteration count,
// so the flag keeps the view layer from being started again.
void start()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    kivbench::start_view_layer();
}

void BM_PaintCords(benchmark::State &state)
{
    start();
    const std::string text = kivbench::chain_document(state.range(0), kivbench::Layout::Compact);
    t_object *patcher =
        jpatcher_load_frombuffer("cords.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
    // A failed load passes null down through the view to the canvas, so the one test below covers
    // all three steps. The patcher is then freed only if it was loaded.
    t_object *view = patcher ? jpatcher_window_makeview(patcher, nullptr, 0) : nullptr;
    PatcherComponent *canvas = view ? patcherview_get_canvas(view) : nullptr;
    if (!canvas) {
        state.SkipWithError("the document did not open in a view");
        if (patcher)
            object_free(patcher);
        return;
    }
    std::vector<std::unique_ptr<PatchlineComponent>> cords;
    juce::Rectangle<int> all;
    for (t_object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l)) {
        cords.push_back(std::make_unique<PatchlineComponent>(*canvas, l));
        // Adding a child does not give the layer ownership in JUCE; the vector owns the
        // components.
        canvas->getPatchCordLayer()->addAndMakeVisible(*cords.back());
        cords.back()->updateComponentBounds();
        // The first cord's bounds replace the empty rectangle and later ones widen it. Bounds of
        // (10, 20, 30, 40) and (50, 10, 20, 20) join to (10, 10, 60, 50).
        all = all.isEmpty() ? cords.back()->getBounds() : all.getUnion(cords.back()->getBounds());
    }
    juce::Image image(juce::Image::ARGB, all.getWidth(), all.getHeight(), true);
    for (auto _ : state) {
        juce::Graphics g(image);
        // The image is only as large as the joined bounds, so the origin moves back by their top
        // left corner: if that is (10, 10), the layer's point (10, 10) lands on pixel (0, 0).
        g.setOrigin(-all.getPosition());
        canvas->getPatchCordLayer()->paintEntireComponent(g, false);
    }
    state.SetItemsProcessed(state.iterations() * long(cords.size()));
    state.counters["cords"] = double(cords.size());
    // The components were built from the patcher's lines and its canvas, so they go before the
    // patcher does.
    cords.clear();
    object_free(patcher);
}
BENCHMARK(BM_PaintCords)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
