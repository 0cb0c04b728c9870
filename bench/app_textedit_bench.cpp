// Typing and pasting on the canvas: one keystroke in a box being edited
// among 1,000 boxes (the key, the box hearing the text, the model's
// notifications and the repaint of the box's area), and the paste of 1,000
// boxes through the system clipboard against the model's own paste of the
// same boxes through its in-memory clipboard. Under a display the system
// clipboard is the display's; without one the process keeps the text.
#include "view_bench_support.h"

#include "model/editing/clipboard.h"
#include "model/editing/clipboard_edits.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/TextfieldComponent.h"
#include "patcher/view/systemclip.h"

#include "kiv_undo.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

struct Shown {
    t_object *patcher = nullptr, *view = nullptr;
    PatcherComponent *canvas = nullptr;

    explicit Shown(long boxes)
    {
        kivbench::start_view_layer();
        const std::string text = kivbench::grid_document(boxes);
        patcher = jpatcher_load_frombuffer("typing.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
        view = patcher ? jpatcher_window_makeview(patcher, nullptr, 0) : nullptr;
        canvas = view ? patcherview_get_canvas(view) : nullptr;
        if (canvas) {
            canvas->setSize(1280, 800);
            object_attr_setlong(view, gensym("locked"), 0);
        }
        if (patcher)
            jpatcher_flushnotifications(patcher);
    }
    ~Shown()
    {
        if (patcher)
            object_free(patcher);
    }
    t_jpatchercontroller *controller() const
    {
        return reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher));
    }
};

void BM_KeystrokeInEditedBox(benchmark::State &state)
{
    Shown shown(1000);
    if (!shown.canvas) {
        state.SkipWithError("no view of the document");
        return;
    }
    t_object *box = jpatcher_get_firstobject(shown.patcher);
    shown.canvas->beginEditBox(box, nullptr);
    BoxComponent *c = shown.canvas->boxComponentFromBox(box);
    TextfieldTextEditor *editor =
        c && c->getTextfieldComponent() ? c->getTextfieldComponent()->getEditor() : nullptr;
    if (!editor) {
        state.SkipWithError("the box is not edited");
        return;
    }
    editor->moveCaretToEnd();
    juce::Image image(juce::Image::ARGB, 1280, 800, true, juce::SoftwareImageType());
    const juce::Rectangle<int> area = shown.canvas->getLocalArea(c, c->getLocalBounds());
    bool typeIt = true;
    for (auto _ : state) {
        // A character, then its deletion: the text stays the same length.
        editor->keyPressed(typeIt ? juce::KeyPress('2', {}, '2')
                                  : juce::KeyPress(juce::KeyPress::backspaceKey));
        typeIt = !typeIt;
        jpatcher_flushnotifications(shown.patcher);
        juce::Graphics g(image);
        g.reduceClipRegion(area);
        shown.canvas->paintEntireComponent(g, false);
    }
    shown.canvas->endEditBox();
    state.SetItemsProcessed(state.iterations());
}

// Copies every box and pastes them back, undoing each paste untimed.
void paste_all(benchmark::State &state, bool system)
{
    Shown shown(state.range(0));
    if (!shown.canvas) {
        state.SkipWithError("no view of the document");
        return;
    }
    if (system)
        systemclip_install();
    else
        systemclip_services_set(nullptr);
    long count = 0;
    t_atom *boxes = nullptr;
    jpatcher_getboxes(shown.patcher, &count, &boxes);
    jpatchercontroller_copyboxes(shown.controller(), count, boxes, 0);
    sysmem_freeptr(boxes);
    t_undomanager *undo = jpatchercontroller_getundomanager(shown.controller());
    for (auto _ : state) {
        if (system) {
            shown.canvas->menu_paste(false);
        } else {
            jpatchercontroller_setpatcherview(shown.controller(), shown.view);
            jpatchercontroller_paste(shown.controller());
            jpatchercontroller_setpatcherview(shown.controller(), nullptr);
        }
        jpatcher_flushnotifications(shown.patcher);
        state.PauseTiming();
        if (jpatcher_get_count(shown.patcher) != 2 * count)
            state.SkipWithError("the paste lost boxes");
        undomanager_undo(undo);
        jpatcher_flushnotifications(shown.patcher);
        state.ResumeTiming();
    }
    systemclip_install();
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_PasteThroughSystemClipboard(benchmark::State &state)
{
    paste_all(state, true);
}

void BM_PasteThroughModelClipboard(benchmark::State &state)
{
    paste_all(state, false);
}

} // namespace

BENCHMARK(BM_KeystrokeInEditedBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteThroughSystemClipboard)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteThroughModelClipboard)->Arg(1000)->Unit(benchmark::kMillisecond);
