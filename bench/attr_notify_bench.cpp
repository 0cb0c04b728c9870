// Attribute access by name and notification delivery: the paths every
// inspector edit, preset recall and patcher change goes through.
#include "kernel/object/attributes_internal.h"

#include "kiv.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

namespace
{

// The header comes first so that a Subject can be passed as a t_object. The class finds obex and
// value by their byte offsets.
struct Subject {
    t_object ob;
    t_object *obex;
    int64_t value;
    int64_t heard;
};

// Only counts, so the time measured is that of the delivery and not of the receiver's work.
void *subject_notify(Subject *x, t_symbol *, t_symbol *, t_object *, void *)
{
    x->heard++;
    return nullptr;
}

t_kivclass *subject_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("attr_notify_bench_subject", nullptr, nullptr, sizeof(Subject), nullptr, 0);
        // Tells the class where in each instance its obex pointer lies.
        class_obexoffset_set(k, offsetof(Subject, obex));
        class_addmethod(k, as_method(subject_notify), "notify", A_CANT, 0);
        class_addattr(
            k, attr_offset_new("value", gensym("long"), 0, nullptr, nullptr, offsetof(Subject, value)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

Subject *make()
{
    return static_cast<Subject *>(object_alloc(subject_class()));
}

void BM_AttrSetLongByName(benchmark::State &state)
{
    Subject *x = make();
    // The symbol is looked up once here, which keeps the string look-up out of the timed calls.
    t_symbol *name = gensym("value");
    // Incremented before each set, so no set repeats the value before it.
    long v = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(object_attr_setlong(&x->ob, name, ++v));
    state.SetItemsProcessed(state.iterations());
    object_free(x);
}
BENCHMARK(BM_AttrSetLongByName);

void BM_AttrGetLongByName(benchmark::State &state)
{
    Subject *x = make();
    // Written straight into the field that the attribute reads by offset.
    x->value = 42;
    t_symbol *name = gensym("value");
    for (auto _ : state)
        benchmark::DoNotOptimize(object_attr_getlong(&x->ob, name));
    state.SetItemsProcessed(state.iterations());
    object_free(x);
}
BENCHMARK(BM_AttrGetLongByName);

void BM_NotifyClients(benchmark::State &state)
{
    const long clients = state.range(0);
    // The library may call this function several times while choosing an iteration count. The
    // static counter gives each call its own name, "server.0", then "server.1", so registrations
    // do not collide.
    static int round = 0;
    t_symbol *space = gensym("attr_notify_bench");
    t_symbol *name = gensym(("server." + std::to_string(round++)).c_str());
    Subject *server = make();
    object_register(space, name, &server->ob);
    std::vector<Subject *> attached;
    for (long i = 0; i < clients; i++) {
        attached.push_back(make());
        // Attaching goes by space and name, so the server is registered first. The vector holds
        // pointers, so its growth does not move the subjects.
        object_attach(space, name, &attached.back()->ob);
    }
    t_symbol *message = gensym("changed");
    for (auto _ : state)
        object_notify(&server->ob, message, nullptr);
    state.SetItemsProcessed(state.iterations());
    // Items count notifications, while this counts receivers reached: 1,000 passes with 10 clients
    // make 10,000 deliveries, which kIsRate divides by the elapsed time.
    state.counters["deliveries"] =
        benchmark::Counter(static_cast<double>(state.iterations() * clients), benchmark::Counter::kIsRate);
    // The clients are freed while the server they are attached to still exists.
    for (Subject *c : attached)
        object_free(c);
    object_free(server);
}
BENCHMARK(BM_NotifyClients)->Arg(1)->Arg(10);

} // namespace
