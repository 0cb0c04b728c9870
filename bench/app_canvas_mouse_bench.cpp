// One step of a rubber-band drag as the toolkit delivers it: a drag event on
// the canvas's content component, in documents of 2,000 and 20,000 "+ 1"
// boxes (40 columns, a cord from each box to the next). The band covers the
// rows of about 1,000 boxes in the middle and grows or shrinks by one row
// from step to step, so every step changes the selection and repaints the
// band. Boxes only, and with Option the cords too. Without a display.
#include "view_bench_support.h"

#include "model/patcher/jpatcher_window.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"

#include <juce_gui_basics/juce_gui_basics.h>


namespace
{

constexpr int k_columns = kivbench::k_grid_columns, k_cell = kivbench::k_grid_cell;

juce::MouseEvent event_at(PatcherComponent *c, double x, double y, juce::ModifierKeys mods,
                          juce::Point<float> press)
{
    juce::Component *content = c->getContentComponent();
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(),
                            c->canvasToContent(x, y).toFloat(), mods, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, content, content, now, press, now, 1, true);
}

void BM_RubberBandDragEvent(benchmark::State &state)
{
    kivbench::start_view_layer_headless();
    PatcherComponent *c = kivbench::grid_canvas(state.range(0));
    juce::ModifierKeys mods(juce::ModifierKeys::leftButtonModifier);
    if (state.range(1))
        mods = mods.withFlags(juce::ModifierKeys::altModifier);
    const long rows = state.range(0) / k_columns;
    const double top = double((rows / 2 - 12) * k_cell);
    // The press just left of the grid, so the band starts on empty canvas.
    const juce::Point<float> press = c->canvasToContent(-1, top).toFloat();
    juce::Component *content = c->getContentComponent();
    content->mouseDown(event_at(c, -1, top, mods, press));
    int step = 0;
    for (auto _ : state) {
        const double bottom = top + (25 + (step++ % 2)) * k_cell;
        content->mouseDrag(event_at(c, k_columns * k_cell, bottom, mods, press));
    }
    state.counters["selected"] = double(c->selectedBoxes.getNumSelected());
    state.counters["selected_cords"] = double(c->selectedLines.getNumSelected());
    content->mouseUp(event_at(c, k_columns * k_cell, top, mods, press));
    c->deselectAll(1);
    c->deselectAll(2);
}

BENCHMARK(BM_RubberBandDragEvent)
    ->Args({2000, 0})
    ->Args({20000, 0})
    ->Args({2000, 1})
    ->Args({20000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
