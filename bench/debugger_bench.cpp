// Message delivery along a chain of ten objects, each adding one to what it
// receives and sending it on, with the message debugger recording every
// delivery on the message stack against the same chain with it off. Items
// are deliveries, so the ratio of the two figures is the debugger's cost.
#include "kernel/console/msg_stack.h"
#include "kernel/object/delivery_seams.h"
#include "kiv.h"

#include <benchmark/benchmark.h>

#include <array>

namespace
{

constexpr int k_chain = 10;

struct t_hop {
    t_object ob;
    t_outlet *out;
    t_atom_long acc;
};

void hop_int(t_hop *x, t_atom_long n)
{
    x->acc += n;
    outlet_int(x->out, n + 1);
}

template <class F> method M(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_kivclass *hop_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("bench_debugged_hop", nullptr, nullptr, sizeof(t_hop), nullptr, 0);
        class_addmethod(k, M(hop_int), "int", A_LONG, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

struct Chain {
    t_hop *source = nullptr;
    std::array<t_hop *, k_chain> hops{};
    Chain()
    {
        source = static_cast<t_hop *>(object_alloc(hop_class()));
        source->out = outlet_new(source, "int");
        for (t_hop *&h : hops) {
            h = static_cast<t_hop *>(object_alloc(hop_class()));
            h->out = outlet_new(h, "int");
        }
        outlet_add(source->out, hops[0]);
        for (int i = 0; i + 1 < k_chain; ++i)
            outlet_add(hops[i]->out, hops[i + 1]);
    }
    ~Chain()
    {
        for (t_hop *h : hops)
            object_free(h);
        object_free(source);
    }
    Chain(const Chain &) = delete;
    Chain &operator=(const Chain &) = delete;
};

enum class t_tracing { off, switchonly, recording };

void run(benchmark::State &state, t_tracing tracing)
{
    msg_stack_init();
    Chain chain;
    if (tracing == t_tracing::recording)
        trace_enable(1);
    else if (tracing == t_tracing::switchonly)
        delivery_seams_settracing(1);
    t_atom_long n = 0;
    for (auto _ : state)
        outlet_int(chain.source->out, n++);
    trace_enable(0);
    delivery_seams_settracing(0);
    benchmark::DoNotOptimize(chain.hops[k_chain - 1]->acc);
    state.SetItemsProcessed(state.iterations() * k_chain);
}

// The tracing switch on with nothing traced: every send asks the debugger
// and walks outside the lean path, the floor under any recording.
void BM_ChainGeneral(benchmark::State &state)
{
    run(state, t_tracing::switchonly);
}
BENCHMARK(BM_ChainGeneral);

void BM_ChainDebuggerOff(benchmark::State &state)
{
    run(state, t_tracing::off);
}
BENCHMARK(BM_ChainDebuggerOff);

void BM_ChainDebuggerRecording(benchmark::State &state)
{
    run(state, t_tracing::recording);
}
BENCHMARK(BM_ChainDebuggerRecording);

} // namespace
