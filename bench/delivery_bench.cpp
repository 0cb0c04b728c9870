// Message delivery along a chain of ten objects, each adding one to what it
// receives and sending it on, against a loop of ten indirect calls doing the
// same arithmetic. Items are deliveries (or calls), so the ratio of two
// items-per-second figures is the cost ratio per delivery.
#include "kiv.h"
#include "objects/objects.h"

#include <benchmark/benchmark.h>

#include <array>
#include <initializer_list>
#include <vector>

namespace
{

// Sends messages from a source outlet through small graphs of objects: chains, a fan, a list taken
// apart and rebuilt, and a proxy inlet. A t_hop serves as the source throughout, and in the chains
// as the receivers too; its class is made on first use and shared. Graphs are wired before the
// timed loop and freed after it. Receivers add up or store what arrives, and that state is read
// after the loop, either to check delivery or to keep the work from being optimized away. The last
// benchmark does the chain's arithmetic with plain function pointers for comparison.
constexpr int k_chain = 10;

struct t_hop {
    // Comes first, so the address of a hop is also the address of its t_object.
    t_object ob;
    t_outlet *out;
    t_atom_long acc;
};

// With 5 from the source, hop 0 adds 5 and sends 6, and hop 9 adds 14 and sends 15 to an outlet
// with no connections.
void hop_int(t_hop *x, t_atom_long n)
{
    x->acc += n;
    outlet_int(x->out, n + 1);
}

// Ends the message here and leaves out alone, which lets fan_out give its receivers a null outlet.
void hop_bang(t_hop *x)
{
    x->acc += 1;
}

void hop_list(t_hop *x, t_symbol *s, long argc, t_atom *argv)
{
    // Reads three atoms whatever argc says, so senders must pass at least three, the first holding
    // a long. Working on a copy leaves the sender's atoms unchanged; BM_List3 sends the same array
    // every turn and counts on that.
    t_atom a[3] = {argv[0], argv[1], argv[2]};
    (void)argc;
    x->acc += a[0].value.w_long;
    a[0].value.w_long += 1;
    outlet_list(x->out, s, 3, a);
}

// Passing s on unchanged makes the next hop run this same method. The first atom must be present
// and hold a long.
void hop_foo(t_hop *x, t_symbol *s, long argc, t_atom *argv)
{
    t_atom a = argv[0];
    (void)argc;
    x->acc += a.value.w_long;
    a.value.w_long += 1;
    outlet_anything(x->out, s, 1, &a);
}

// Going through void (*)() avoids GCC's warning about casts between unlike function types. The
// real signature is lost, so the argument types given to class_addmethod must agree with the
// function.
template <class F> method M(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_kivclass *hop_class()
{
    // The static runs the lambda once, so the class is registered once however often the
    // benchmarks are entered.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("bench_hop", nullptr, nullptr, sizeof(t_hop), nullptr, 0);
        class_addmethod(k, M(hop_int), "int", A_LONG, 0);
        class_addmethod(k, M(hop_bang), "bang", 0);
        class_addmethod(k, M(hop_list), "list", A_GIMME, 0);
        class_addmethod(k, M(hop_foo), "foo", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A source outlet feeding hop 0, hop i feeding hop i+1; the last hop's
// outlet has no connections.
struct Chain {
    t_hop *source = nullptr;
    std::array<t_hop *, k_chain> hops{};

    // The type goes to every outlet in the chain: "int" makes them typed, and a null pointer
    // leaves them untyped.
    explicit Chain(const char *type)
    {
        source = static_cast<t_hop *>(object_alloc(hop_class()));
        source->out = outlet_new(source, type);
        for (t_hop *&h : hops) {
            h = static_cast<t_hop *>(object_alloc(hop_class()));
            h->out = outlet_new(h, type);
        }
        outlet_add(source->out, hops[0]);
        // Nine connections, which with the one from the source make ten deliveries per send, the
        // k_chain that the item counts multiply by.
        for (int i = 0; i + 1 < k_chain; ++i)
            outlet_add(hops[i]->out, hops[i + 1]);
    }
    ~Chain()
    {
        for (t_hop *h : hops)
            object_free(h);
        object_free(source);
    }
    // A copy would hold the same pointers and free the objects a second time.
    Chain(const Chain &) = delete;
    Chain &operator=(const Chain &) = delete;
};

void BM_TypedInt(benchmark::State &state)
{
    Chain chain("int");
    t_atom_long n = 0;
    for (auto _ : state)
        outlet_int(chain.source->out, n++);
    benchmark::DoNotOptimize(chain.hops[k_chain - 1]->acc);
    state.SetItemsProcessed(state.iterations() * k_chain);
}
BENCHMARK(BM_TypedInt);

// Differs from BM_TypedInt only in the null outlet type, so the gap between the two is the cost of
// leaving outlets untyped.
void BM_UntypedInt(benchmark::State &state)
{
    Chain chain(nullptr);
    t_atom_long n = 0;
    for (auto _ : state)
        outlet_int(chain.source->out, n++);
    benchmark::DoNotOptimize(chain.hops[k_chain - 1]->acc);
    state.SetItemsProcessed(state.iterations() * k_chain);
}
BENCHMARK(BM_UntypedInt);

void BM_List3(benchmark::State &state)
{
    Chain chain(nullptr);
    t_atom a[3];
    atom_setlong(&a[0], 0);
    atom_setfloat(&a[1], 0.5);
    atom_setsym(&a[2], gensym("x"));
    for (auto _ : state) {
        outlet_list(chain.source->out, ps_list, 3, a);
        a[0].value.w_long++;
    }
    benchmark::DoNotOptimize(chain.hops[k_chain - 1]->acc);
    state.SetItemsProcessed(state.iterations() * k_chain);
}
BENCHMARK(BM_List3);

void BM_Anything(benchmark::State &state)
{
    Chain chain(nullptr);
    // Looked up once out here, so that the loop times delivery and not the symbol table.
    t_symbol *foo = gensym("foo");
    t_atom a;
    atom_setlong(&a, 0);
    for (auto _ : state) {
        outlet_anything(chain.source->out, foo, 1, &a);
        a.value.w_long++;
    }
    benchmark::DoNotOptimize(chain.hops[k_chain - 1]->acc);
    state.SetItemsProcessed(state.iterations() * k_chain);
}
BENCHMARK(BM_Anything);

// The same chain of ten through the built-in "+ 1" boxes, as a patch has it.
void BM_PlusOneChain(benchmark::State &state)
{
    kiv_internals_init();
    auto *source = static_cast<t_hop *>(object_alloc(hop_class()));
    source->out = outlet_new(source, "int");
    t_atom one;
    atom_setlong(&one, 1);
    std::array<t_object *, k_chain> plus{};
    for (t_object *&p : plus) {
        p = static_cast<t_object *>(object_new_typed(gensym("box"), gensym("+"), 1, &one));
        if (!p) {
            state.SkipWithError("no \"+\" box");
            return;
        }
    }
    // A hop at the end gives the chain a sum that can be read, which the boxes do not offer here.
    auto *sink = static_cast<t_hop *>(object_alloc(hop_class()));
    sink->acc = 0;
    sink->out = outlet_new(sink, "int");
    outlet_add(source->out, plus[0]);
    for (int i = 0; i + 1 < k_chain; ++i)
        outlet_add(outlet_nth(plus[i], 0), plus[i + 1]);
    outlet_add(outlet_nth(plus[k_chain - 1], 0), sink);
    t_atom_long n = 0;
    for (auto _ : state)
        outlet_int(source->out, n++);
    // The first number, 0, arrives as 10 after ten boxes, so even one turn leaves a sum above
    // zero.
    if (state.iterations() > 0 && sink->acc == 0)
        state.SkipWithError("the chain did not reach its end");
    state.SetItemsProcessed(state.iterations() * k_chain);
    object_free(source);
    for (t_object *p : plus)
        object_free(p);
    object_free(sink);
}
BENCHMARK(BM_PlusOneChain);

// One bang outlet feeding many receivers, as a button or a trigger wired to
// every box of a patch: items are deliveries, so the figure shows what the
// walk costs per receiver as the fan grows.
void fan_out(benchmark::State &state, const char *type)
{
    const auto receivers = static_cast<int>(state.range(0));
    auto *source = static_cast<t_hop *>(object_alloc(hop_class()));
    source->out = outlet_new(source, type);
    std::vector<t_hop *> sinks(static_cast<size_t>(receivers));
    for (t_hop *&h : sinks) {
        h = static_cast<t_hop *>(object_alloc(hop_class()));
        h->out = nullptr;
        // Must start at zero, because the check after the loop compares it with the exact number
        // of turns.
        h->acc = 0;
        outlet_add(source->out, h);
    }
    for (auto _ : state)
        outlet_bang(source->out);
    if (state.iterations() > 0 && sinks.front()->acc != static_cast<t_atom_long>(state.iterations()))
        state.SkipWithError("a receiver missed a bang");
    // One bang counts once per receiver: with 1000 receivers a single turn is 1000 items.
    state.SetItemsProcessed(state.iterations() * receivers);
    for (t_hop *h : sinks)
        object_free(h);
    object_free(source);
}

void BM_FanOutBangTyped(benchmark::State &state)
{
    fan_out(state, "bang");
}
BENCHMARK(BM_FanOutBangTyped)->Arg(10)->Arg(100)->Arg(1000);

void BM_FanOutBangUntyped(benchmark::State &state)
{
    fan_out(state, nullptr);
}
BENCHMARK(BM_FanOutBangUntyped)->Arg(10)->Arg(100)->Arg(1000);

// A three-element list split by an unpacking object into its three
// inlets-worth of atoms, and joined again by a packing object, whose list
// ends in a sink: items are lists.
struct t_unpack3 {
    t_object ob;
    t_outlet *out[3];
};

// Keeps the latest value for each of its three places. Only an int sends the list; the two floats
// are just stored.
struct t_pack3 {
    t_object ob;
    t_outlet *out;
    t_atom_long a;
    double b, c;
};

struct t_sink {
    t_object ob;
    t_atom_long acc;
};

void unpack3_list(t_unpack3 *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 3)
        return;
    // Right to left, so that b and c are stored in the packing object before the int from out[0]
    // makes it send. In the other order each list would carry the floats of the turn before.
    outlet_float(x->out[2], atom_getfloat(argv + 2));
    outlet_float(x->out[1], atom_getfloat(argv + 1));
    outlet_int(x->out[0], atom_getlong(argv));
}

void pack3_int(t_pack3 *x, t_atom_long n)
{
    x->a = n;
    t_atom av[3];
    atom_setlong(av, x->a);
    atom_setfloat(av + 1, x->b);
    atom_setfloat(av + 2, x->c);
    outlet_list(x->out, nullptr, 3, av);
}

void pack3_ft1(t_pack3 *x, double f)
{
    x->b = f;
}

void pack3_ft2(t_pack3 *x, double f)
{
    x->c = f;
}

void sink_list(t_sink *x, t_symbol *, long argc, t_atom *argv)
{
    // An empty list adds nothing, and argv is then not read.
    x->acc += argc ? atom_getlong(argv) : 0;
}

// The timed loop of the list rows: one list a turn from the source, its
// first element changed each time, which must reach the sink.
void send_lists(benchmark::State &state, t_hop *source, t_atom *a, const t_sink *sink)
{
    for (auto _ : state) {
        outlet_list(source->out, ps_list, 3, a);
        a[0].value.w_long++;
    }
    // The first list may begin with 0, which leaves the sum at zero after one turn. The second
    // begins with 1, so the check waits for more than one.
    if (sink->acc == 0 && state.iterations() > 1)
        state.SkipWithError("the list did not reach the sink");
    state.SetItemsProcessed(state.iterations());
}

void BM_PackUnpackList3(benchmark::State &state)
{
    struct Method {
        method fn;
        const char *name;
        short type;
    };
    auto make_class = [](const char *name, long size, std::initializer_list<Method> methods) {
        t_kivclass *k = class_new(name, nullptr, nullptr, size, nullptr, 0);
        // Each method is given exactly one argument type, so a method taking more cannot be added
        // through this helper.
        for (const Method &m : methods)
            class_addmethod(k, m.fn, m.name, m.type, 0);
        class_register(gensym("nobox"), k);
        return k;
    };
    // The three classes are static because the benchmark function may be entered several times in
    // a run, and each class should be registered once.
    static t_kivclass *unpack_class =
        make_class("bench_unpack3", sizeof(t_unpack3), {{M(unpack3_list), "list", A_GIMME}});
    static t_kivclass *pack_class = make_class(
        "bench_pack3", sizeof(t_pack3),
        {{M(pack3_int), "int", A_LONG}, {M(pack3_ft1), "ft1", A_FLOAT}, {M(pack3_ft2), "ft2", A_FLOAT}});
    static t_kivclass *sink_class =
        make_class("bench_sink", sizeof(t_sink), {{M(sink_list), "list", A_GIMME}});
    auto *source = static_cast<t_hop *>(object_alloc(hop_class()));
    source->out = outlet_new(source, nullptr);
    auto *unpack = static_cast<t_unpack3 *>(object_alloc(unpack_class));
    for (int i = 2; i >= 0; --i)
        unpack->out[i] = outlet_new(unpack, nullptr);
    auto *pack = static_cast<t_pack3 *>(object_alloc(pack_class));
    // Floats into inlets 2 and 1 arrive as ft2 and ft1, which fill c and b. Inlet 0 is the object
    // itself and takes the int.
    floatin(pack, 2);
    floatin(pack, 1);
    pack->out = outlet_new(pack, nullptr);
    auto *sink = static_cast<t_sink *>(object_alloc(sink_class));
    sink->acc = 0;
    outlet_add(source->out, unpack);
    outlet_add(unpack->out[0], pack);
    outlet_add(unpack->out[1], inlet_nth(pack, 1));
    outlet_add(unpack->out[2], inlet_nth(pack, 2));
    outlet_add(pack->out, sink);
    t_atom a[3];
    atom_setlong(&a[0], 0);
    atom_setfloat(&a[1], 0.5);
    atom_setfloat(&a[2], 0.25);
    send_lists(state, source, a, sink);
    object_free(sink);
    object_free(pack);
    object_free(unpack);
    object_free(source);
}
BENCHMARK(BM_PackUnpackList3);

// The same list through the built-in boxes: "unpack 0 0 0" into the three
// inlets of "pack 0 0 0", whose list ends in the sink.
void BM_PackUnpackList3Boxes(benchmark::State &state)
{
    // Has to run before the boxes are asked for by name below.
    kiv_internals_init();
    static t_kivclass *sink_class = [] {
        t_kivclass *k = class_new("bench_box_sink", nullptr, nullptr, sizeof(t_sink), nullptr, 0);
        class_addmethod(k, M(sink_list), "list", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    t_atom zeros[3];
    for (t_atom &z : zeros)
        atom_setlong(&z, 0);
    auto *unpack = static_cast<t_object *>(object_new_typed(gensym("box"), gensym("unpack"), 3, zeros));
    auto *pack = static_cast<t_object *>(object_new_typed(gensym("box"), gensym("pack"), 3, zeros));
    if (!unpack || !pack) {
        state.SkipWithError("no \"unpack\" or \"pack\" box");
        return;
    }
    auto *source = static_cast<t_hop *>(object_alloc(hop_class()));
    source->out = outlet_new(source, nullptr);
    auto *sink = static_cast<t_sink *>(object_alloc(sink_class));
    sink->acc = 0;
    outlet_add(source->out, unpack);
    // The leftmost inlet is the pack object itself, and the others are fetched by number. The cast
    // lets both arms of the conditional have one type.
    for (int i = 0; i < 3; ++i)
        outlet_add(outlet_nth(unpack, i), i == 0 ? static_cast<void *>(pack) : inlet_nth(pack, i));
    outlet_add(outlet_nth(pack, 0), sink);
    t_atom a[3];
    // Starts at 1, so the sink's sum is above zero from the first list on.
    for (t_atom &e : a)
        atom_setlong(&e, 1);
    send_lists(state, source, a, sink);
    object_free(source);
    object_free(unpack);
    object_free(pack);
    object_free(sink);
}
BENCHMARK(BM_PackUnpackList3Boxes);

// A counter whose cold inlet is a proxy, fed by a bare loop of ints: each
// one reaches the owner's int method, which asks which inlet it came
// through and keeps the number without sending anything. Items are sends.
struct t_counter {
    t_object ob;
    t_outlet *out;
    t_proxy *cold;
    // The proxy is given the address of this field; counter_int asks proxy_getinlet instead of
    // reading it.
    t_atom_long inletnum;
    t_atom_long max, count;
};

// A number through inlet 1 sets the limit and sends nothing. Any other steps the count and sends
// it, wrapping below the limit: with max 3 it goes 1, 2, 0. The benchmark feeds inlet 1 alone, so
// its timed path is the short one.
void counter_int(t_counter *x, t_atom_long n)
{
    if (proxy_getinlet(x) == 1) {
        x->max = n;
        return;
    }
    x->count = x->count + 1 < x->max ? x->count + 1 : 0;
    outlet_int(x->out, x->count);
}

void BM_ProxyColdInletLoop(benchmark::State &state)
{
    static t_kivclass *counter_class = [] {
        t_kivclass *k = class_new("bench_counter", nullptr, nullptr, sizeof(t_counter), nullptr, 0);
        class_addmethod(k, M(counter_int), "int", A_LONG, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *source = static_cast<t_hop *>(object_alloc(hop_class()));
    source->out = outlet_new(source, "int");
    auto *counter = static_cast<t_counter *>(object_alloc(counter_class));
    counter->cold = proxy_new(counter, 1, &counter->inletnum);
    counter->out = outlet_new(counter, "int");
    counter->max = counter->count = 0;
    outlet_add(source->out, inlet_nth(counter, 1));
    t_atom_long n = 1;
    for (auto _ : state)
        outlet_int(source->out, n++);
    // n has already moved past the last number sent: after five turns it is 6 and max must be 5.
    // Starting from 1 keeps the first number distinct from the initial max of 0.
    if (state.iterations() > 0 && counter->max != n - 1)
        state.SkipWithError("the cold inlet missed a number");
    state.SetItemsProcessed(state.iterations());
    object_free(source);
    // The proxy is an object of its own, freed here before its owner.
    object_free(counter->cold);
    object_free(counter);
}
BENCHMARK(BM_ProxyColdInletLoop);

// The baseline: the hops' arithmetic through ten indirect calls, the
// function pointers read from memory as a connection record would be.
struct t_plain {
    t_atom_long acc;
};

using t_plainfn = t_atom_long (*)(t_plain *, t_atom_long);

// Kept out of line so that every step stays a real call.
[[gnu::noinline]] t_atom_long plain_hop(t_plain *x, t_atom_long n)
{
    x->acc += n;
    return n + 1;
}

void BM_BaselineIndirect(benchmark::State &state)
{
    std::array<t_plain, k_chain> objs{};
    std::array<t_plainfn, k_chain> fns;
    fns.fill(plain_hop);
    benchmark::DoNotOptimize(fns.data());
    t_atom_long n = 0;
    for (auto _ : state) {
        t_atom_long v = n++;
        for (int i = 0; i < k_chain; ++i) {
            // Makes the compiler assume the pointer may have changed, so it is loaded again each
            // time and the call cannot become a direct one.
            benchmark::DoNotOptimize(fns[i]);
            // Each result feeds the next call, so the ten calls depend on one another as the hops
            // do: 5 goes in and 15 comes out.
            v = fns[i](&objs[i], v);
        }
        benchmark::DoNotOptimize(v);
    }
    benchmark::DoNotOptimize(objs[k_chain - 1].acc);
    state.SetItemsProcessed(state.iterations() * k_chain);
}
BENCHMARK(BM_BaselineIndirect);

} // namespace
