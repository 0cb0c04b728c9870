// The parameters window's table over a hub of 10,000 parameters: one frame
// of the table scrolled a page and painted, every visible cell's text and
// menu asked of its parameter as the row comes into view.
#include "kiv.h"
#include "toolkit_bench_support.h"

#include "param_bench_support.h"
#include "params/param_hub_internal.h"
#include "ui/dataview/parameters_window.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{

void BM_ParametersWindowScrollFrame(benchmark::State &state)
{
    kivbench::keep_toolkit();
    parambench::start();
    parameters_window_init();
    t_object *patcher = parambench::new_patcher();
    parambench::numbers(patcher, long(state.range(0)), true);
    t_object *hub = parameter_get_hub_for_patcher(patcher, 1);
    object_method(hub, gensym("gather"), nullptr);
    object_method(hub, gensym("swap"));
    object_method(hub, gensym("show_window"));
    t_object *window = reinterpret_cast<params::t_param_hub *>(hub)->window;
    auto *table = window ? static_cast<juce::TableListBox *>(param_hub_window_table(window)) : nullptr;
    if (!table || table->getNumRows() != state.range(0)) {
        state.SkipWithError("the window does not list the hub's parameters");
        return;
    }
    table->setBounds(0, 0, 1050, 300);
    juce::Image image(juce::Image::ARGB, 1050, 300, true);
    juce::Viewport &vp = *table->getViewport();
    int y = 0;
    for (auto _ : state) {
        y = (y + 280) % std::max(1, vp.getViewedComponent()->getHeight() - 300);
        vp.setViewPosition(0, y);
        juce::Graphics g(image);
        table->paintEntireComponent(g, false);
    }
}
BENCHMARK(BM_ParametersWindowScrollFrame)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
