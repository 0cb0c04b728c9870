// Painting a patcher of 1,000 "+ 1" boxes (a cord from each to the next)
// shown inside a bpatcher of 1280 x 800, against the same patcher in a view
// of its own of that size. Without a display: the canvases paint into an
// image. The ratio of the two is what a bpatcher costs over a window.
#include "view_bench_support.h"

#include "kiv_jbox.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace
{

constexpr int k_width = 1280, k_height = 800;

// The grid document's patcher dictionary, as the text of its value.
std::string grid_patcher(long n)
{
    const std::string doc = kivbench::grid_document(n);
    const size_t open = doc.find('{', 1);
    const size_t close = doc.rfind('}');
    return doc.substr(open, close - open);
}

PatcherComponent *canvas_of(const std::string &text)
{
    t_object *patcher =
        jpatcher_load_frombuffer("bench.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
    jpatcher_flushnotifications(patcher);
    t_object *view = jpatcher_window_makeview(patcher, nullptr, 0);
    object_attr_setlong(view, gensym("locked"), 1);
    jpatcher_flushnotifications(patcher);
    PatcherComponent *c = patcherview_get_canvas(view);
    c->setBounds(0, 0, k_width + 40, k_height + 40);
    c->setVisible(true);
    c->doUpdateBounds();
    return c;
}

PatcherComponent *own_window()
{
    static PatcherComponent *c = canvas_of(kivbench::grid_document(1000));
    return c;
}

PatcherComponent *in_bpatcher()
{
    static PatcherComponent *c = canvas_of(
        "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 0, 0, 1320, 840 ], \"boxes\" : [ { \"box\" : { "
        "\"kivclass\" : \"bpatcher\", \"embed\" : 1, \"id\" : \"obj-b\", \"patching_rect\" : [ 0, 0, 1280, "
        "800 ], "
        "\"patcher\" : " +
        grid_patcher(1000) + " } } ], \"lines\" : [ ] } }");
    return c;
}

void paint(benchmark::State &state, PatcherComponent *c)
{
    kivbench::start_view_layer_headless();
    if (!c) {
        state.SkipWithError("no canvas");
        return;
    }
    juce::Image image(juce::Image::ARGB, c->getWidth(), c->getHeight(), true);
    for (auto _ : state) {
        juce::Graphics g(image);
        c->paintEntireComponent(g, false);
    }
}

void BM_PaintInOwnView(benchmark::State &state)
{
    kivbench::start_view_layer_headless();
    paint(state, own_window());
}

void BM_PaintInBpatcher(benchmark::State &state)
{
    kivbench::start_view_layer_headless();
    paint(state, in_bpatcher());
}

BENCHMARK(BM_PaintInOwnView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintInBpatcher)->Unit(benchmark::kMillisecond);

} // namespace
