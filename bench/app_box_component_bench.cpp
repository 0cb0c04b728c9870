// Box components without a window: 1,000 object boxes in a 1280 x 800 view
// painted by the software renderer, each box painting itself again (as after
// a zoom or a change of every box) and from the toolkit's cached pictures of
// them (as when the canvas is exposed unchanged); and the memory one box
// component takes beyond the model's box, with and without its cached
// picture.
#include "view_bench_support.h"

#include "model/patcher/jpatcher_window.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"
#include "patcher/view/patcherview_juce.h"
#include "ui/windows/helpers_startup.h"
#include "kiv_eventcontext.h"
#include "kiv_jwind.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <malloc.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

void start()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    // Painting into images needs no display; without one nothing waits for it.
    unsetenv("DISPLAY");
    kivbench::start_view_layer();
}

constexpr int k_width = 1280, k_height = 800, k_columns = 40, k_rows = 25;

// k_columns x k_rows "+ 1" boxes filling the view, each connected to the next.
std::string grid_document()
{
    std::string s = "{ \"patcher\" : { \"fileversion\" : 1, \"classnamespace\" : \"box\", "
                    "\"rect\" : [ 0.0, 0.0, 1280.0, 800.0 ], \"boxes\" : [ ";
    char buf[512];
    const int n = k_columns * k_rows;
    for (int i = 0; i < n; i++) {
        std::snprintf(buf, sizeof buf,
                      "%s{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"+ 1\", \"patching_rect\" : [ %d.0, "
                      "%d.0, 29.0, 22.0 ], \"id\" : \"obj-%d\", \"numinlets\" : 2, \"numoutlets\" : 1 } }",
                      i ? ", " : "", 1 + (i % k_columns) * 32, 4 + (i / k_columns) * 32, i + 1);
        s += buf;
    }
    s += " ], \"lines\" : [ ";
    for (int i = 1; i < n; i++) {
        std::snprintf(buf, sizeof buf,
                      "%s{ \"patchline\" : { \"destination\" : [ \"obj-%d\", 0 ], \"source\" : [ \"obj-%d\", 0 ] } }",
                      i > 1 ? ", " : "", i + 1, i);
        s += buf;
    }
    return s + " ] } }";
}

// A view of the document in a canvas of the window's size.
struct Shown {
    t_object *patcher = nullptr, *view = nullptr;
    PatcherComponent *canvas = nullptr;
    std::vector<std::unique_ptr<BoxComponent>> own;
    std::vector<BoxComponent *> components;

    Shown()
    {
        const std::string text = grid_document();
        patcher = jpatcher_load_frombuffer("boxes.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
        view = patcher ? jpatcher_window_makeview(patcher, nullptr, 0) : nullptr;
        canvas = view ? patcherview_get_canvas(view) : nullptr;
        if (canvas)
            canvas->setSize(k_width, k_height);
    }
    ~Shown()
    {
        own.clear();
        if (patcher)
            object_free(patcher);
    }
    // The canvas's components of the boxes, or the bench's own where it
    // makes none.
    void collect()
    {
        for (juce::Component *layer : {canvas->getBoxLayer(), canvas->getBackgroundBoxLayer()})
            for (juce::Component *child : layer->getChildren())
                if (auto *b = dynamic_cast<BoxComponent *>(child))
                    components.push_back(b);
        if (!components.empty())
            return;
        for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            make(b);
    }
    void make(t_object *b)
    {
        own.push_back(std::make_unique<BoxComponent>(*canvas, b));
        canvas->getBoxLayer()->addAndMakeVisible(*own.back());
        own.back()->updateComponentBounds();
        components.push_back(own.back().get());
    }
};

void paint_canvas(Shown &shown, benchmark::State &state, bool again)
{
    juce::Image image(juce::Image::ARGB, k_width, k_height, true, juce::SoftwareImageType());
    // The first paint fills the toolkit's caches either way.
    {
        juce::Graphics g(image);
        shown.canvas->paintEntireComponent(g, false);
    }
    for (auto _ : state) {
        if (again)
            for (BoxComponent *c : shown.components)
                c->repaint();
        juce::Graphics g(image);
        shown.canvas->paintEntireComponent(g, false);
    }
    state.counters["boxes"] = double(shown.components.size());
    state.SetItemsProcessed(state.iterations() * int64_t(shown.components.size()));
}

// Every box paints itself again: into the toolkit's cached picture of it
// (argument 1, the boxes' default "useimagebuffer") or straight onto the
// canvas (0).
void BM_RepaintVisibleBoxes(benchmark::State &state)
{
    start();
    Shown shown;
    if (!shown.canvas) {
        state.SkipWithError("no view of the document");
        return;
    }
    shown.collect();
    for (BoxComponent *c : shown.components) {
        reinterpret_cast<t_jbox *>(c->box)->useimagebuffer = char(state.range(0));
        c->resized();
    }
    paint_canvas(shown, state, true);
}
BENCHMARK(BM_RepaintVisibleBoxes)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The same canvas painted from the boxes' cached pictures.
void BM_PaintVisibleBoxesCached(benchmark::State &state)
{
    start();
    Shown shown;
    if (!shown.canvas) {
        state.SkipWithError("no view of the document");
        return;
    }
    shown.collect();
    paint_canvas(shown, state, false);
}
BENCHMARK(BM_PaintVisibleBoxesCached)->Unit(benchmark::kMillisecond);

size_t heap_in_use()
{
    return mallinfo2().uordblks;
}

// Bytes per component: made (its own size and what it allocates), and
// after its first paint (with the toolkit's cached picture of it).
void BM_BoxComponentMemory(benchmark::State &state)
{
    start();
    for (auto _ : state) {
        Shown shown;
        if (!shown.canvas) {
            state.SkipWithError("no view of the document");
            return;
        }
        std::vector<t_object *> boxes;
        for (t_object *b = jpatcher_get_firstobject(shown.patcher); b; b = jbox_get_nextobject(b))
            boxes.push_back(b);
        const size_t before = heap_in_use();
        for (t_object *b : boxes)
            shown.make(b);
        const size_t made = heap_in_use();
        juce::Image image(juce::Image::ARGB, k_width, k_height, true, juce::SoftwareImageType());
        const size_t withimage = heap_in_use();
        {
            juce::Graphics g(image);
            shown.canvas->paintEntireComponent(g, false);
        }
        const size_t painted = heap_in_use();
        const double n = double(boxes.size());
        state.counters["sizeof"] = double(sizeof(BoxComponent));
        state.counters["bytes_made"] = double(made - before) / n;
        state.counters["bytes_painted"] = (double(painted) - double(withimage) + double(made - before)) / n;
    }
}
BENCHMARK(BM_BoxComponentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
