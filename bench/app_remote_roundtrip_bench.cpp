// One remote-object call round trip over the local socket: connect, request,
// the main thread serving it, response, disconnect. With 8 more clients
// connected and idle (half the server's cap), the figure should stay within
// twice the plain one.
#include "app/kivremoteclient.h"
#include "app/kivserver.h"
#include "kiv.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

t_kivclass *s_target = nullptr;
void *target_new(void)
{
    return object_alloc(s_target);
}
t_atom_long target_echo(t_object *, t_symbol *, long argc, t_atom *argv, t_atom *rv)
{
    if (argc)
        *rv = *argv;
    return 0;
}

void setup()
{
    if (s_target)
        return;
    remotekivpathsync_initclass();
    s_target = class_new("kvbenchtarget", M(target_new), nullptr, sizeof(t_object), nullptr, 0);
    class_addmethod(s_target, M(target_echo), "echo", A_GIMMEBACK, 0);
    class_register(gensym("nobox"), s_target);
    kivserver_openclass(s_target);
    kivserver_startinstance(0, nullptr);
    for (int i = 0; i < 5; ++i)
        sched_dequeue();
}

void BM_RemoteCallRoundTrip(benchmark::State &state)
{
    setup();
    std::vector<t_object *> idle;
    for (long i = 0; i < state.range(0); ++i) {
        auto *c = static_cast<t_object *>(object_new(gensym("nobox"), gensym("tcpconnection")));
        object_method(c, gensym("connect"), gensym("kft64_8110_LS"));
        idle.push_back(c);
    }
    t_object *p = remote_object_new_typed("kft64_8110_LS", gensym("nobox"), gensym("kvbenchtarget"), 0,
                                          nullptr, 0, nullptr);
    t_atom a, rv;
    atom_setlong(&a, 7);
    for (auto _ : state) {
        if (remote_object_method_typed(p, gensym("echo"), 1, &a, &rv, 0, nullptr) != 0) {
            state.SkipWithError("call failed");
            break;
        }
        sched_dequeue();
    }
    state.SetItemsProcessed(state.iterations());
    object_free(p);
    for (t_object *c : idle)
        object_free(c);
    for (int i = 0; i < 20; ++i)
        sched_dequeue();
}
BENCHMARK(BM_RemoteCallRoundTrip)->Arg(0)->Arg(8)->Unit(benchmark::kMicrosecond);

} // namespace
