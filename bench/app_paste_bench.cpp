// What a user waits for in an open window: the paste of 1,000 and 20,000
// boxes through the system clipboard (the Edit menu's Paste: the clipboard's
// text read, the boxes and cords made, their components added, laid out and
// drawn once the notifications are flushed), and a double click on empty
// canvas up to the new box's editor holding the caret. Under a display the
// document shows in a real window and the clipboard is the display's;
// without one the view is made alone and the process keeps the text.
#include "view_bench_support.h"

#include "model/document/jpatcher_paste.h"
#include "model/editing/clipboard_edits.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/TextfieldComponent.h"
#include "patcher/view/systemclip.h"

#include "kiv_undo.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace
{

struct Shown {
    t_object *patcher = nullptr, *view = nullptr;
    PatcherComponent *canvas = nullptr;

    explicit Shown(long boxes)
    {
        kivbench::start_view_layer();
        const std::string text = kivbench::grid_document(boxes);
        patcher = jpatcher_load_frombuffer("paste.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
        if (!patcher)
            return;
        view = std::getenv("DISPLAY") ? jpatcher_vis_imp(patcher, 1) : nullptr;
        if (!view)
            view = jpatcher_window_makeview(patcher, nullptr, 0);
        canvas = view ? patcherview_get_canvas(view) : nullptr;
        if (canvas) {
            if (!canvas->isShowing())
                canvas->setSize(1280, 800);
            object_attr_setlong(view, gensym("locked"), 0);
        }
        jpatcher_flushnotifications(patcher);
        pump();
    }
    ~Shown()
    {
        if (patcher)
            object_free(patcher);
        pump();
    }
    // What the message loop would run before the user sees the result: the
    // notifications, then the pending layout and repaints.
    void pump() const
    {
        if (patcher)
            jpatcher_flushnotifications(patcher);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }
    t_jpatchercontroller *controller() const
    {
        return reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher));
    }
};

// Copies every box of a grid document and pastes them back into the same
// window, undoing each paste untimed.
void BM_PasteIntoOpenWindow(benchmark::State &state)
{
    Shown shown(state.range(0));
    if (!shown.canvas) {
        state.SkipWithError("no view of the document");
        return;
    }
    systemclip_install();
    long count = 0;
    t_atom *boxes = nullptr;
    jpatcher_getboxes(shown.patcher, &count, &boxes);
    jpatchercontroller_copyboxes(shown.controller(), count, boxes, 0);
    sysmem_freeptr(boxes);
    t_undomanager *undo = jpatchercontroller_getundomanager(shown.controller());
    // A paste that grows faster than its boxes ends the row with a report,
    // rather than holding up the run.
    constexpr double k_cap_seconds = 60;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        shown.canvas->menu_paste(false);
        shown.pump();
        state.PauseTiming();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
        // Once the row has an error the library refuses to resume the timer,
        // and would end the process: the timer stays paused.
        if (jpatcher_get_count(shown.patcher) != 2 * count) {
            state.SkipWithError("the paste lost boxes");
            break;
        }
        if (took.count() > k_cap_seconds) {
            // The message outlives the row: the library may keep the pointer.
            static std::string message;
            message = "a paste of " + std::to_string(count) + " boxes took " +
                      std::to_string(long(took.count())) + " s, over the cap";
            state.SkipWithError(message.c_str());
            break;
        }
        undomanager_undo(undo);
        shown.pump();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

juce::MouseEvent click_at(PatcherComponent *c, double x, double y, int clicks, juce::ModifierKeys mods)
{
    juce::Component *content = c->getContentComponent();
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::Point<float> at = c->canvasToContent(x, y).toFloat();
    return juce::MouseEvent(
        juce::Desktop::getInstance().getMainMouseSource(), at, mods, juce::MouseInputSource::defaultPressure,
        juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
        juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, content, content, now, at,
        now, clicks, false);
}

// A double click on empty canvas beside 1,000 boxes, as the toolkit hands
// it over (the first click's press and release, then the second's), until
// the new box is edited with its caret; the box is removed untimed.
void BM_DoubleClickToNewBoxEditor(benchmark::State &state)
{
    Shown shown(1000);
    if (!shown.canvas) {
        state.SkipWithError("no view of the document");
        return;
    }
    juce::Component *content = shown.canvas->getContentComponent();
    const juce::ModifierKeys down(juce::ModifierKeys::leftButtonModifier);
    // Below the grid's 25 rows.
    const double x = 400, y = 25 * kivbench::k_grid_cell + 40;
    const long before = jpatcher_get_count(shown.patcher);
    for (auto _ : state) {
        content->mouseDown(click_at(shown.canvas, x, y, 1, down));
        content->mouseUp(click_at(shown.canvas, x, y, 1, {}));
        content->mouseDown(click_at(shown.canvas, x, y, 2, down));
        content->mouseUp(click_at(shown.canvas, x, y, 2, {}));
        shown.pump();
        BoxComponent *edited = shown.canvas->getCurrentEditBox();
        TextfieldTextEditor *editor = edited && edited->getTextfieldComponent()
                                          ? edited->getTextfieldComponent()->getEditor()
                                          : nullptr;
        state.PauseTiming();
        if (!editor || !editor->isCaretVisible()) {
            state.SkipWithError("the double click made no box with an editor and its caret");
            break;
        }
        shown.canvas->endEditBox();
        shown.pump();
        // An empty new box goes away when its edit ends; remove it otherwise.
        while (jpatcher_get_count(shown.patcher) > before) {
            t_object *last = jpatcher_get_lastobject(shown.patcher);
            object_free(last);
            shown.pump();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_PasteIntoOpenWindow)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DoubleClickToNewBoxEditor)->Unit(benchmark::kMillisecond);
