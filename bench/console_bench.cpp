// The console's post path: posts per second into a console object from one
// and from four threads (the ring sized so that nothing is lost), and the
// time from a post to its row in the store on the main thread.
#include "kiv.h"

#include "kernel/console/kivwindow.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{

// Ring large enough for one batch: every post counted below arrives.
constexpr int BATCH = 100000;

void drain_into_store(t_kivwindow *c)
{
    while (kivwindow_qfn(c) > 0) {
    }
}

void BM_ConsolePosts(benchmark::State &state)
{
    const int threads = static_cast<int>(state.range(0));
    postqueue_setqueuesize(BATCH + 1);
    t_kivwindow *c = kivwindow_new();
    long posted = 0;
    for (auto _ : state) {
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([c, threads] {
                char text[64];
                for (int i = 0; i < BATCH / threads; ++i) {
                    std::snprintf(text, sizeof(text), "value %d", i);
                    kivwindow_poststring(c, nullptr, 0, 7, text);
                }
            });
        for (auto &th : pool)
            th.join();
        state.PauseTiming();
        drain_into_store(c);
        posted += kivwindow_getsize(c);
        if (kivwindow_overflowed(c))
            state.SkipWithError("rows were lost below the ring's size");
        kivwindow_clear(c);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(posted);
    object_free(c);
    postqueue_setqueuesize(POSTQUEUE_DEFAULT_SIZE);
}
BENCHMARK(BM_ConsolePosts)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// One post and the main thread's pass that stores it.
void BM_ConsolePostToRow(benchmark::State &state)
{
    t_kivwindow *c = kivwindow_new();
    char text[] = "one row";
    long n = 0;
    for (auto _ : state) {
        kivwindow_poststring(c, nullptr, 0, 7, text);
        kivwindow_qfn(c);
        if (++n == 10000) {
            state.PauseTiming();
            kivwindow_clear(c);
            n = 0;
            state.ResumeTiming();
        }
    }
    object_free(c);
}
BENCHMARK(BM_ConsolePostToRow);

} // namespace
