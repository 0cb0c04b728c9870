// The results list box over a controller of 100,000 rows: one frame of the
// list scrolled a page and painted, each visible row's text and colours
// asked of the controller as it paints them.
#include "kiv.h"
#include "toolkit_bench_support.h"

#include "kiv_jgraphics.h"
#include "patcher/frame/filebrowser/results.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <string>

namespace
{

template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

struct Rows {
    t_object ob;
    long count;
};

t_kivclass *rows_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("benchresultsrows", nullptr, nullptr, sizeof(Rows), nullptr, 0);
        class_addmethod(k, fm(+[](Rows *x, long *n) { *n = x->count; }), "results_count", A_CANT, 0);
        class_addmethod(k, fm(+[](Rows *, void *row, void *, char **text, void *, void *, long *mustfree) {
                            static std::string s;
                            s = "result " + std::to_string(intptr_t(row)) + ".kivpat";
                            *text = const_cast<char *>(s.c_str());
                            *mustfree = 0;
                        }),
                        "results_getitem", A_CANT, 0);
        class_addmethod(k, fm(+[](Rows *, void *row, void *, t_jrgba *bg, t_jrgba *sel, t_jrgba *text) {
                            const double v = intptr_t(row) % 2 ? 0.7 : 0.75;
                            *bg = t_jrgba{v, v, v, 1};
                            *sel = t_jrgba{0, 0, 0, 0};
                            *text = t_jrgba{0.1, 0.1, 0.1, 1};
                        }),
                        "results_itemcolors", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

void BM_ResultsListScrollFrame(benchmark::State &state)
{
    kivbench::keep_toolkit();
    auto *rows = static_cast<Rows *>(object_alloc(rows_class()));
    rows->count = long(state.range(0));
    auto list = std::make_unique<ResultsComponent>(&rows->ob, nullptr);
    list->setSize(400, 600);
    list->getList().updateContent();
    if (list->getList().getModel()->getNumRows() != state.range(0))
        state.SkipWithError("the list does not show the controller's rows");
    juce::Image image(juce::Image::ARGB, 400, 600, true);
    juce::Viewport &vp = *list->getList().getViewport();
    int y = 0;
    for (auto _ : state) {
        y = (y + 600) % std::max(1, vp.getViewedComponent()->getHeight() - 600);
        vp.setViewPosition(0, y);
        juce::Graphics g(image);
        list->paintEntireComponent(g, false);
    }
    state.SetItemsProcessed(state.iterations());
    list.reset();
    object_free(&rows->ob);
}
BENCHMARK(BM_ResultsListScrollFrame)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
