// The application's start-up: from the start of a process to the first pass
// of the main-thread pump, with the whole early and main start-up (every
// built-in class registered) in between; and the cost of one idle pump pass.
#include "app/app_seams.h"
#include "app/kivapplication.h"
#include "app/startup.h"
#include "app_process_support.h"
#include "kiv.h"
#include "ui/windows/x11_atoms.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace
{
int s_readyfd = -1;
void first_pass()
{
    // The pump's first pass: its own work (the menus), then tell the parent
    // and end at once.
    jmenu_startup();
    if (!kivbench::child_tell_ready(s_readyfd))
        _exit(3);
    _exit(0);
}
} // namespace

// The child: the start-up as kivapp runs it, until the first pass.
extern "C" int kivbench_before_kernel(int, char **)
{
    s_readyfd = kivbench::child_ready_fd();
    if (s_readyfd < 0)
        return -1;
    windows_seed_atoms();
    juce::ScopedJuceInitialiser_GUI toolkit;
    kiv_early_startup();
    kiv_startup();
    kivapplication_init();
    // In place of the start-up's own entry, which the shell fills.
    app_setentry("jmenu_startup", first_pass);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(10000);
    return 2; // no first pass within 10 s
}

static void BM_ProcessStartToFirstPumpPass(benchmark::State &state)
{
    const kivbench::ChildHome home("kiv_startbench_");
    double total = 0;
    for (auto _ : state) {
        const kivbench::ChildTimes t = kivbench::run_child(home.dir, {}, false);
        if (!t.ready) {
            state.SkipWithError("the child never reached its first pass");
            break;
        }
        state.SetIterationTime(t.ms_ready / 1000.0);
        total += t.ms_ready;
    }
    state.counters["ms_to_first_pass"] = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ProcessStartToFirstPumpPass)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// One pass with nothing queued: the system-queue request that every redraw
// makes, met with an empty queue.
static void BM_IdlePumpPass(benchmark::State &state)
{
    windows_seed_atoms();
    juce::ScopedJuceInitialiser_GUI toolkit;
    sched_init();
    MainThreadEventHandler handler;
    MainThreadEventHandler::setCurrent(&handler);
    long n = 0;
    for (auto _ : state) {
        handler.triggerSysqelemDequeue();
        handler.invoke();
        if (++n % 4096 == 0) {
            // The posted passes that the direct calls made unnecessary.
            state.PauseTiming();
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
            state.ResumeTiming();
        }
    }
    MainThreadEventHandler::setCurrent(nullptr);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IdlePumpPass);
