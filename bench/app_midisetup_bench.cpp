// Opening the MIDI Setup window over a layer of 100 ports (50 inputs, 50
// outputs): its patcher, the viewer box and one row per port, and the table
// made and painted at the window's size; then closed. Headless: painting
// into an image needs no display.
#include "view_bench_support.h"

#include "kiv_midi.h"
#include "ui/dataview/midisetup.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <memory>

namespace
{

void make_ports(long count)
{
    static bool made = false;
    if (made)
        return;
    made = true;
    sysmidi_initclass();
    sysmidi_ui_initclass();
    sysmidi_createinstance();
    char name[64];
    for (long i = 0; i < count; i++) {
        std::snprintf(name, sizeof name, "Port %ld", i / 2 + 1);
        sysmidi_createport(sysmidi_uniqueid(), i, gensym(name), nullptr, i % 2, 1);
    }
}

void BM_MidiSetupOpen(benchmark::State &state)
{
    kivbench::start_view_layer_headless();
    make_ports(state.range(0));
    if (sysmidi_numinports() + sysmidi_numoutports() != state.range(0)) {
        state.SkipWithError("the layer does not hold the ports");
        return;
    }
    juce::Image image(juce::Image::ARGB, 386, 400, true);
    for (auto _ : state) {
        midisetup_show();
        t_object *viewer = deviceviewer_current();
        std::unique_ptr<juce::Component> table(deviceviewer_makecomponent(viewer));
        if (!table || deviceviewer_rowcount(viewer, 1) + deviceviewer_rowcount(viewer, 0) != state.range(0)) {
            state.SkipWithError("the window does not list the ports");
            return;
        }
        table->setBounds(0, 0, 386, 400);
        juce::Graphics g(image);
        table->paintEntireComponent(g, false);
        state.PauseTiming();
        table.reset();
        object_free(midisetup_patcher());
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MidiSetupOpen)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace
