// Opening a document into a window, from the call to the first painted
// frame of its canvas, against loading it without a window: the examples
// and generated documents of 1,000 and 20,000 boxes (whose boxes are not
// drawn yet). Runs under a display (scripts/with-display.sh); without one
// the window cases report an error.
#include "view_bench_support.h"

#include "model/patcher/jpatcher_window.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"
#include "patcher/view/patcherview_juce.h"
#include "kiv_eventcontext.h"
#include "kiv_jwind.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>

namespace
{

bool start()
{
    static bool started = false, display = false;
    if (!started) {
        started = true;
        kivbench::start_view_layer();
        display = windows_havedisplay() != 0;
    }
    return display;
}

const std::string &document(long which)
{
    static std::map<long, std::string> texts;
    auto it = texts.find(which);
    if (it != texts.end())
        return it->second;
    std::string text;
    if (which > 0) {
        text = kivbench::chain_document(which, kivbench::Layout::Indented);
    } else {
        static const char *examples[] = {"arithmetic.kivpat", "lists.kivpat", "nested.kivpat", "nested_scale.kivpat"};
        const char *dir = std::getenv("KIV_EXAMPLES");
        std::ifstream in(std::string(dir ? dir : KIV_SOURCE_DIR "/examples") + "/" + examples[-which]);
        std::stringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    return texts[which] = text;
}

t_object *load(const std::string &text)
{
    // No text would load as a new empty document: an example that could not
    // be read must fail, not be measured as one.
    if (text.empty())
        return nullptr;
    return jpatcher_load_frombuffer("bench.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
}

void BM_OpenHeadless(benchmark::State &state)
{
    start();
    const std::string &text = document(state.range(0));
    for (auto _ : state) {
        t_object *p = load(text);
        if (!p) {
            state.SkipWithError("the document did not load");
            break;
        }
        state.PauseTiming();
        object_free(p);
        state.ResumeTiming();
    }
}

// Opens the loaded document into a window and waits for the first paint;
// false when that failed (the state says why).
bool show_and_paint(benchmark::State &state, t_object *p)
{
    t_object *view = p ? jpatcher_vis_imp(p, 1) : nullptr;
    PatcherComponent *canvas = view ? patcherview_get_canvas(view) : nullptr;
    if (!canvas) {
        state.SkipWithError("no window opened");
        return false;
    }
    const double until = juce::Time::getMillisecondCounterHiRes() + 5000;
    while (canvas->paintCount() == 0 && juce::Time::getMillisecondCounterHiRes() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    if (canvas->paintCount() == 0) {
        state.SkipWithError("the canvas was never painted");
        return false;
    }
    return true;
}

// The window alone: the document is loaded outside the timing.
void BM_WindowOnly(benchmark::State &state)
{
    if (!start()) {
        state.SkipWithError("no display: run under scripts/with-display.sh");
        return;
    }
    const std::string &text = document(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        t_object *p = load(text);
        state.ResumeTiming();
        if (!show_and_paint(state, p))
            break;
        state.PauseTiming();
        object_free(p);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        state.ResumeTiming();
    }
}

void BM_OpenIntoWindow(benchmark::State &state)
{
    if (!start()) {
        state.SkipWithError("no display: run under scripts/with-display.sh");
        return;
    }
    const std::string &text = document(state.range(0));
    for (auto _ : state) {
        t_object *p = load(text);
        if (!show_and_paint(state, p))
            break;
        state.PauseTiming();
        object_free(p);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        state.ResumeTiming();
    }
}

// Arguments: 0 to -3 the examples, otherwise the number of boxes.
#define DOCUMENTS Arg(0)->Arg(-1)->Arg(-2)->Arg(-3)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_OpenHeadless)->DOCUMENTS;
BENCHMARK(BM_OpenIntoWindow)->DOCUMENTS;
BENCHMARK(BM_WindowOnly)->DOCUMENTS;

} // namespace
