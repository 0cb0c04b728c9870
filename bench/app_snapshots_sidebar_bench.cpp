// The snapshots sidebar over a patcher of 1,000 snapshots: one frame of the
// list scrolled a page and painted, every row's name and icons asked of the
// patcher as it paints them.
#include "kiv.h"
#include "toolkit_bench_support.h"

#include "model/patcher/jpatcher.h"
#include "patcher/view/SnapshotsSidebar.h"
#include "params/snapshotlist.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

namespace
{

struct Sidebar {
    explicit Sidebar(int rows)
    {
        kivbench::keep_toolkit();
        static bool up = [] {
            jpatcher_initclass();
            parameter_init();
            return true;
        }();
        (void)up;
        patcher = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
        t_symbol *types[] = {gensym("patcher"), gensym("list")};
        t_snapshotlist *list = snapshotlist_setup(patcher, nullptr, nullptr, 2, types, nullptr, 0);
        for (int i = 0; i < rows; ++i) {
            t_dictionary *snap = dictionary_new();
            dictionary_appendsym(snap, gensym("name"), gensym(("Snapshot " + std::to_string(i)).c_str()));
            dictionary_appendlong(snap, gensym("embed"), 1);
            t_dictionary *c = dictionary_new();
            dictionary_appendsym(c, gensym("ID"), symbol_unique());
            dictionary_appenddictionary(c, gensym("snapshot"), reinterpret_cast<t_object *>(snap));
            object_method(reinterpret_cast<t_object *>(list), gensym("appendcontainer"), c, nullptr);
            object_free(c);
        }
        view = std::make_unique<SnapshotListComponent>();
        view->setSize(250, 600);
        view->setClient(patcher);
    }
    ~Sidebar()
    {
        view.reset();
        object_free(patcher);
    }
    t_object *patcher = nullptr;
    std::unique_ptr<SnapshotListComponent> view;
};

void BM_SnapshotsSidebarScrollFrame(benchmark::State &state)
{
    Sidebar s(int(state.range(0)));
    if (s.view->getNumRows() != state.range(0) + 1)
        state.SkipWithError("the sidebar does not show the patcher's snapshots");
    juce::Image image(juce::Image::ARGB, 250, 600, true);
    juce::Viewport &vp = *s.view->getListBox().getViewport();
    int y = 0;
    for (auto _ : state) {
        y = (y + 600) % std::max(1, vp.getViewedComponent()->getHeight() - 600);
        vp.setViewPosition(0, y);
        juce::Graphics g(image);
        s.view->paintEntireComponent(g, false);
    }
}
BENCHMARK(BM_SnapshotsSidebarScrollFrame)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
