// Channel sends per second: one int sent on a named channel and delivered at
// once to 1 and to 10 receivers on the sender's scheduler, and a send that
// queues a copy for a peer of another scheduler.
#include "kiv.h"

#include <benchmark/benchmark.h>

#include <string>
#include <thread>
#include <vector>

namespace
{

struct Sink {
    t_object ob;
    t_atom_long sum;
};

void sink_int(Sink *x, t_atom_long n)
{
    x->sum += n;
}

t_kivclass *sink_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("through_bench_sink", nullptr, nullptr, sizeof(Sink), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)()>(sink_int)), "int", A_LONG,
                        0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

void BM_ThroughSendImmediate(benchmark::State &state)
{
    const int receivers = static_cast<int>(state.range(0));
    t_through *ch = through_new(gensym(("through_bench." + std::to_string(receivers)).c_str()));
    std::vector<Sink *> sinks;
    for (int i = 0; i < receivers; i++) {
        sinks.push_back(static_cast<Sink *>(object_alloc(sink_class())));
        through_add(ch, nullptr, sinks.back());
    }
    // Sent from a thread other than the main one, on the global scheduler,
    // as a timer-thread clock would.
    std::thread([&] {
        t_scheduler *g = scheduler_getglobal();
        t_atom_long n = 0;
        for (auto _ : state)
            through_scheduler_int(ch, g, nullptr, 0, ++n);
    }).join();
    state.SetItemsProcessed(state.iterations());
    state.counters["deliveries/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * receivers), benchmark::Counter::kIsRate);
    for (Sink *s : sinks) {
        through_rm(ch, nullptr, s);
        object_free(s);
    }
    through_detach(ch);
}
BENCHMARK(BM_ThroughSendImmediate)->Arg(1)->Arg(10)->UseRealTime();

void BM_ThroughSendQueuedForAnotherScheduler(benchmark::State &state)
{
    t_scheduler *other = scheduler_new();
    t_through *ch = through_new(gensym("through_bench.queued"));
    Sink *sink = static_cast<Sink *>(object_alloc(sink_class()));
    through_add(ch, other, sink);
    std::thread([&] {
        t_scheduler *g = scheduler_getglobal();
        t_atom_long n = 0;
        for (auto _ : state) {
            through_scheduler_int(ch, g, nullptr, 0, ++n);
            // Deliver the queue now and then, as the other scheduler's
            // thread would, so that it does not grow without bound.
            if ((n & 255) == 0) {
                state.PauseTiming();
                double t = 0;
                scheduler_gettime(g, &t);
                scheduler_run(other, t + 1);
                state.ResumeTiming();
            }
        }
    }).join();
    state.SetItemsProcessed(state.iterations());
    through_rm(ch, other, sink);
    object_free(sink);
    through_detach(ch);
    object_free(other);
}
BENCHMARK(BM_ThroughSendQueuedForAnotherScheduler)->UseRealTime();

} // namespace
