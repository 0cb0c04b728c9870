// Lateness of clocks driven by the real timer thread, with the main-thread
// pump running on the toolkit's message loop: overdrive off (the timer thread
// asks the pump to poll) and on (the timer thread polls itself). 1,000
// clocks due 1 to 50 ms ahead; the counters give the median, the 99th
// percentile and the largest (fire time - due time) in milliseconds.
#include "app/kivapplication.h"
#include "ui/windows/x11_atoms.h"
#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <vector>

namespace
{

template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

struct Due {
    t_clock *clock;
    double due;
    double late;
};
std::atomic<int> s_left{0};

void note_fire(Due *d)
{
    d->late = systimer_gettime() - d->due;
    s_left.fetch_sub(1);
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    return v[i];
}

void BM_TimerLatencyThroughPump(benchmark::State &state)
{
    const bool overdrive = state.range(0) != 0;
    windows_seed_atoms();
    juce::ScopedJuceInitialiser_GUI juce;
    sched_init();
    MainThreadEventHandler handler;
    MainThreadEventHandler::setCurrent(&handler);
    kivapplication_installtriggers();
    std::atomic_ref<char>(g_kiv_preempt).store(overdrive ? 1 : 0);
    systimer_start();
    constexpr int n = 1000;
    std::vector<Due> dues(n);
    for (Due &d : dues)
        d.clock = clock_new(&d, M(note_fire));
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> ahead(1.0, 50.0);
    std::vector<double> late;
    for (auto _ : state) {
        s_left = n;
        for (Due &d : dues) {
            d.due = systimer_gettime() + ahead(rng);
            clock_fset(d.clock, d.due);
        }
        for (int i = 0; i < 2000 && s_left.load() > 0; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        for (const Due &d : dues)
            late.push_back(d.late);
    }
    systimer_stop();
    std::atomic_ref<char>(g_kiv_preempt).store(0);
    for (Due &d : dues)
        object_free(d.clock);
    MainThreadEventHandler::setCurrent(nullptr);
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["late_median_ms"] = percentile(late, 0.5);
    state.counters["late_p99_ms"] = percentile(late, 0.99);
    state.counters["late_max_ms"] = percentile(late, 1.0);
}
BENCHMARK(BM_TimerLatencyThroughPump)
    ->ArgName("overdrive")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
