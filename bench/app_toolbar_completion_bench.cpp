// The window's typing help and toolbars, without a display: the
// completion list recomputed for a keystroke in a new object box with
// every registered class to choose from (the goal is well under 20 ms a
// key), and a full repaint of a patcher frame of 1,000 boxes with its four
// toolbars against the same frame without toolbars (the goal is within
// 1.2 times).
#include "view_bench_support.h"

#include "kiv_jbox.h"
#include "kiv_jmenu.h"
#include "kiv_nametab.h"
#include "patcher/frame/AutoCompletionComponent.h"
#include "patcher/frame/PatcherFrameComponent.h"
#include "patcher/view/PatcherComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

void start()
{
    static bool started = [] {
        kivbench::start_view_layer_headless();
        jmenu_init();
        int16_t interfaces = 0;
        if (path_getpath(path_getsupportpath(), "interfaces", &interfaces) == 0)
            jmenu_interface_fromfile("kivinterface.json", interfaces);
        return true;
    }();
    (void)started;
}

void BM_CompletionPerKeystroke(benchmark::State &state)
{
    start();
    static const char *const texts[] = {"p", "pa", "me", "met", "t"};
    const char *text = texts[state.range(0)];
    PatcherComponent *canvas = kivbench::grid_canvas(10);
    t_object *box = jpatcher_get_firstobject(canvas->patcher);
    t_object *completion = box ? jbox_get_autocompletion(box) : nullptr;
    if (!completion) {
        state.SkipWithError("the box has no completion object");
        return;
    }
    juce::TextEditor editor;
    editor.setSize(200, 20);
    AutoCompletionComponent popup(nullptr, editor, completion, 0);
    long shown = 0;
    for (auto _ : state) {
        editor.setText(text, false);
        editor.moveCaretToEnd();
        popup.tryToComplete(true);
        shown += popup.getQuery(0).count();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["names"] = double(shown) / double(std::max<int64_t>(1, state.iterations()));
    state.SetLabel(text);
}
BENCHMARK(BM_CompletionPerKeystroke)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_FrameRepaint(benchmark::State &state)
{
    start();
    const bool toolbars = state.range(0) != 0;
    PatcherComponent *canvas = kivbench::grid_canvas(1000);
    t_object *view = canvas->view;
    object_attr_setlong(view, gensym("toolbarvisible"), 1);
    object_attr_setsym(view, gensym("toolbarid"), gensym(toolbars ? "patchereditor" : ""));
    auto frame = std::make_unique<PatcherFrameComponent>(view, canvas);
    frame->setBounds(0, 0, 1280 + (toolbars ? 68 : 0), 800 + (toolbars ? 68 : 0));
    frame->setVisible(true);
    for (auto _ : state) {
        juce::Image img = frame->createComponentSnapshot(frame->getLocalBounds(), true);
        benchmark::DoNotOptimize(img);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(toolbars ? "four toolbars" : "no toolbars");
    frame->getFocusContainer().removeChildComponent(canvas);
    frame.reset();
}
BENCHMARK(BM_FrameRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
