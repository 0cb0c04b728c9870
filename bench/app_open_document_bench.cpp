// Opening a document with the program: from the start of a process given a
// generated file of N "+ 1" boxes and N cords to open, through the start-up,
// the document's loading and its window, to the first pass of the
// main-thread pump, and on to the program's end (the document closed, the
// kernel shut down). Items are boxes.
#include "app/app_seams.h"
#include "app/commandline.h"
#include "app/kivapplication.h"
#include "app/kivworkspace.h"
#include "app/recent_items.h"
#include "app/startup.h"
#include "app_process_support.h"
#include "console/kivwindowcontroller.h"
#include "kiv.h"
#include "patcher_bench_support.h"
#include "ui/windows/x11_atoms.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
int s_readyfd = -1;
bool s_reached = false;

void first_pass()
{
    jmenu_startup();
    s_reached = true;
    if (!kivbench::child_tell_ready(s_readyfd))
        _exit(3);
    juce::MessageManager::getInstance()->stopDispatchLoop();
}
} // namespace

// The child: the start-up as kivapp runs it with the document on its
// command line, until the first pass; then the program's shutdown.
extern "C" int kivbench_before_kernel(int, char **)
{
    s_readyfd = kivbench::child_ready_fd();
    const char *file = std::getenv("KIV_BENCH_OPEN");
    if (s_readyfd < 0 || !file)
        return -1;
    windows_seed_atoms();
    juce::ScopedJuceInitialiser_GUI toolkit;
    kiv_early_startup();
    if (kiv_startup() != 0)
        return 4;
    kivapplication_init();
    kivwindow_mayshow();
    kivworkspace_recover(0);
    recent_init();
    // In place of the start-up's own entry, which the shell fills.
    app_setentry("jmenu_startup", first_pass);
    if (kiv::processCommandLine({file}) != 1)
        return 5;
    juce::MessageManager::getInstance()->runDispatchLoopUntil(60000);
    if (!s_reached)
        return 2; // no first pass within 60 s
    kivapplication_free();
    kiv_shutdown();
    return 0;
}

static void BM_ProcessOpenDocumentToEnd(benchmark::State &state)
{
    const long n = long(state.range(0));
    const kivbench::ChildHome home("kiv_openbench_");
    const std::string file = (home.dir / kivbench::chain_file_name(n)).string();
    std::ofstream(file, std::ios::binary) << kivbench::chain_document(n, kivbench::Layout::Indented);
    double ready = 0;
    for (auto _ : state) {
        const kivbench::ChildTimes t = kivbench::run_child(home.dir, {{"KIV_BENCH_OPEN", file}}, true);
        if (!t.ready || !WIFEXITED(t.status) || WEXITSTATUS(t.status) != 0) {
            state.SkipWithError("the child did not open the document and end");
            break;
        }
        state.SetIterationTime(t.ms_end / 1000.0);
        ready += t.ms_ready;
    }
    state.counters["ms_to_first_pass"] = ready / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ProcessOpenDocumentToEnd)
    ->Arg(2000)
    ->Arg(20000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
