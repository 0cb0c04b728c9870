// Clock scheduling: setting and firing clocks on one scheduler, moving a
// pending clock, and the lateness of clocks fired by the real timer thread
// with overdrive on (polls on the timer thread).
#include "kiv.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace
{

template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

long s_sink = 0;
void count_fire(long *n)
{
    ++*n;
}

// n clocks due at times spread over `spread` ms on an unchained scheduler,
// all set and then all fired by one run that goes as fast as the machine
// does.
void set_and_fire(benchmark::State &state, double spread_ms, unsigned seed)
{
    const long n = state.range(0);
    t_scheduler *s = scheduler_new();
    std::vector<t_clock *> clocks;
    for (long i = 0; i < n; ++i)
        clocks.push_back(clock_new_withscheduler(&s_sink, M(count_fire), s));
    t_atom_long old = 0;
    sched_setpollthrottle(-2, &old); // a run fires every due clock
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> spread(0.0, spread_ms);
    std::vector<double> offsets(static_cast<size_t>(n));
    for (double &o : offsets)
        o = spread(rng);
    double base = 0;
    for (auto _ : state) {
        base += 2.0 * spread_ms + 1000.0;
        for (long i = 0; i < n; ++i)
            clock_fset(clocks[static_cast<size_t>(i)], base + offsets[static_cast<size_t>(i)]);
        scheduler_run_flags(s, 1, base + spread_ms);
    }
    sched_setpollthrottle(old, nullptr);
    state.SetItemsProcessed(state.iterations() * n);
    for (t_clock *c : clocks)
        object_free(c);
    object_free(s);
}

void BM_ClockSetAndFire(benchmark::State &state)
{
    set_and_fire(state, 100.0, 1);
}
BENCHMARK(BM_ClockSetAndFire)->Arg(16)->Arg(256)->Arg(1000);

// Many pending clocks, due over one second: the per-clock cost should hardly
// grow with their number.
void BM_ClockSetAndFireSpread(benchmark::State &state)
{
    set_and_fire(state, 1000.0, 2);
}
BENCHMARK(BM_ClockSetAndFireSpread)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClockSetAndFireSpread)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

// One clock that sets itself again from its callback, one millisecond on,
// driven one tick of logical time at a time by its scheduler: the path of a
// fast metronome.
struct Rearmed {
    t_clock *clock = nullptr;
    long fires = 0;
};

void rearm_fire(Rearmed *r)
{
    ++r->fires;
    clock_fdelay(r->clock, 1.0);
}

void BM_ClockRearmedTick(benchmark::State &state)
{
    t_scheduler *s = scheduler_new();
    Rearmed r;
    r.clock = clock_new_withscheduler(&r, M(rearm_fire), s);
    // Driven as a plug-in host drives it: its logical time is the time.
    scheduler_is_run_by_pluginterface(s);
    double now = 0.0;
    clock_fset(r.clock, now + 1.0);
    for (auto _ : state) {
        now += 1.0;
        scheduler_run(s, now);
    }
    if (r.fires != static_cast<long>(state.iterations()))
        state.SkipWithError("the clock did not fire once per tick");
    state.SetItemsProcessed(state.iterations());
    object_free(r.clock);
    object_free(s);
}
BENCHMARK(BM_ClockRearmedTick);

// Re-setting a pending clock among others: the move of a metronome.
void BM_ClockMovePending(benchmark::State &state)
{
    t_scheduler *s = scheduler_new();
    std::vector<t_clock *> others;
    for (int i = 0; i < 64; ++i) {
        others.push_back(clock_new_withscheduler(&s_sink, M(count_fire), s));
        clock_fset(others.back(), 10.0 * i);
    }
    t_clock *c = clock_new_withscheduler(&s_sink, M(count_fire), s);
    double t = 0;
    for (auto _ : state) {
        t = t >= 640.0 ? 0.0 : t + 7.0;
        clock_fset(c, t);
    }
    state.SetItemsProcessed(state.iterations());
    object_free(c);
    for (t_clock *o : others)
        object_free(o);
    object_free(s);
}
BENCHMARK(BM_ClockMovePending);

// ---------------------------------------------------------------- lateness under the timer thread

struct Due {
    t_clock *clock;
    double due;
    double late;
};

std::mutex s_lock;
std::condition_variable s_cv;
std::atomic<int> s_left{0};

void note_fire(Due *d)
{
    d->late = systimer_gettime() - d->due;
    if (s_left.fetch_sub(1) == 1) {
        std::lock_guard<std::mutex> g(s_lock);
        s_cv.notify_all();
    }
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    return v[i];
}

// 1,000 clocks due 1 to 50 ms ahead; the counters give the median and the
// 99th percentile of (fire time - due time) in milliseconds.
void BM_TimerLatenessOverdrive(benchmark::State &state)
{
    sched_init();
    std::atomic_ref<char>(g_kiv_preempt).store(1);
    systimer_start();
    constexpr int n = 1000;
    std::vector<Due> dues(n);
    for (Due &d : dues)
        d.clock = clock_new(&d, M(note_fire));
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> ahead(1.0, 50.0);
    std::vector<double> late;
    for (auto _ : state) {
        s_left = n;
        for (Due &d : dues) {
            d.due = systimer_gettime() + ahead(rng);
            clock_fset(d.clock, d.due);
        }
        std::unique_lock<std::mutex> g(s_lock);
        s_cv.wait_for(g, std::chrono::seconds(10), [] { return s_left.load() == 0; });
        for (const Due &d : dues)
            late.push_back(d.late);
    }
    systimer_stop();
    std::atomic_ref<char>(g_kiv_preempt).store(0);
    for (Due &d : dues)
        object_free(d.clock);
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["late_median_ms"] = percentile(late, 0.5);
    state.counters["late_p99_ms"] = percentile(late, 0.99);
    state.counters["late_max_ms"] = percentile(late, 1.0);
}
BENCHMARK(BM_TimerLatenessOverdrive)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
