// MIDI input through the layer: three-byte messages queued by the loopback
// driver's thread and taken by the scheduler's poll to a notein box, per
// second and without loss; and the lateness of one packet from its queueing
// to its output at the poll of the timer thread, against the poll interval.
#include "tests/media/miditime/midi_test_support.h"

#include "kiv.h"
#include "kiv_midi.h"
#include "objects/objects.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{

struct Counter {
    t_object ob;
    std::atomic<long> *count;
    std::vector<double> *arrivals; // steady-clock ms of each delivery
};

double steady_ms()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void counter_int(Counter *x, t_atom_long)
{
    if (x->arrivals)
        x->arrivals->push_back(steady_ms());
    x->count->fetch_add(1, std::memory_order_release);
}

t_kivclass *counter_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("media_bench_counter", nullptr, nullptr, sizeof(Counter), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)()>(counter_int)), "int", A_LONG, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The layer with the loopback driver and a notein box on its first input,
// whose pitch outlet feeds a counter.
struct Rig {
    std::atomic<long> count{0};
    std::vector<double> arrivals;
    t_object *notein = nullptr;
    Counter *counter = nullptr;
    t_midiportinfo *in = nullptr;

    explicit Rig(bool timestamps)
    {
        internals_initclass();
        sysmidi_createinstance();
        sysmidi_loaddrivers(miditest::driver_folder());
        in = sysmidi_nametoport(gensym("Loopback In 1"), 1);
        t_atom a[2];
        atom_setsym(a, gensym("Loopback In 1"));
        atom_setlong(a + 1, 1);
        notein = static_cast<t_object *>(object_new_typed(gensym("box"), gensym("notein"), 2, a));
        counter = static_cast<Counter *>(object_alloc(counter_class()));
        counter->count = &count;
        counter->arrivals = timestamps ? &arrivals : nullptr;
        outlet_add(outlet_nth(notein, 0), counter);
    }
    ~Rig()
    {
        object_free(notein);
        object_free(counter);
        sysmidi_stop();
        sysmidi_freeinstance();
    }
};

void BM_LoopbackThreadToNotein(benchmark::State &state)
{
    const long burst = long(state.range(0));
    Rig rig(false);
    t_object *driver = rig.in->driver;
    t_atom a[5];
    atom_setlong(a, 1);
    atom_setlong(a + 1, burst);
    atom_setlong(a + 2, 0x90);
    atom_setlong(a + 3, 60);
    atom_setlong(a + 4, 100);
    long lost = 0;
    for (auto _ : state) {
        rig.count.store(0);
        typedmess(driver, gensym("flood"), 5, a);
        // The main thread polls while the driver's thread queues.
        const double deadline = steady_ms() + 2000;
        while (rig.count.load(std::memory_order_acquire) < burst && steady_ms() < deadline)
            miditest::poll();
        lost += burst - rig.count.load();
    }
    state.SetItemsProcessed(state.iterations() * burst);
    state.counters["msgs/s"] = benchmark::Counter(double(state.iterations() * burst), benchmark::Counter::kIsRate);
    state.counters["bytes/s"] =
        benchmark::Counter(double(state.iterations() * burst * 3), benchmark::Counter::kIsRate);
    state.counters["lost"] = double(lost);
    state.counters["ring_bytes"] = double(sysmidi_ringcapacity());
}
BENCHMARK(BM_LoopbackThreadToNotein)->Arg(100)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

// One packet at a time, queued from a thread of the bench's own as a
// driver would, taken by the timer thread's poll in overdrive.
void BM_PacketLatenessAtThePoll(benchmark::State &state)
{
    Rig rig(true);
    sched_init();
    std::atomic_ref<char>(g_kiv_preempt).store(1);
    systimer_start();
    std::vector<double> queued;
    const unsigned char note[3] = {0x90, 60, 100};
    for (auto _ : state) {
        const long before = rig.count.load(std::memory_order_acquire);
        std::thread([&] {
            queued.push_back(steady_ms());
            sysmidi_enqbigpacket(rig.in, note, 3, 1, 0);
        }).join();
        while (rig.count.load(std::memory_order_acquire) == before)
            std::this_thread::yield();
    }
    systimer_stop();
    std::atomic_ref<char>(g_kiv_preempt).store(0);
    std::vector<double> late;
    for (size_t i = 0; i < queued.size() && i < rig.arrivals.size(); ++i)
        late.push_back(rig.arrivals[i] - queued[i]);
    std::sort(late.begin(), late.end());
    if (!late.empty()) {
        state.counters["p50_ms"] = late[late.size() / 2];
        state.counters["p99_ms"] = late[std::min(late.size() - 1, late.size() * 99 / 100)];
        state.counters["max_ms"] = late.back();
    }
    state.counters["poll_interval_ms"] = systimer_getinterval();
}
BENCHMARK(BM_PacketLatenessAtThePoll)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
