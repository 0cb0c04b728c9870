// A MIDI controller message through the mapping sources to a mapped
// parameter's new value, with 10,000 mappings defined (each of its own
// controller and channel), and a mapping learnt or deleted among them.

#include "param_bench_support.h"

#include "params/param_map.h"

#include <string>
#include <vector>

namespace
{

struct Setup {
    t_object *patcher = nullptr;
    std::vector<t_object *> knobs;
};

// n parameters p0, p1, ... each mapped from a controller of its own: the
// controller number and channel run through 128 × 16 and then the ports.
Setup mapped(long n)
{
    parambench::start();
    parameter_map_init();
    Setup s;
    s.patcher = parambench::new_patcher();
    for (long i = 0; i < n; ++i) {
        t_object *k = parambench::knob(s.patcher);
        s.knobs.push_back(k);
        auto *p = reinterpret_cast<t_object *>(object_parameter_getparameter(k));
        t_atom a;
        atom_setlong(&a, 0);
        object_attr_setvalueof(p, gensym("parameter_type"), 1, &a);
        object_attr_setvalueof(p, gensym("parameter_invisible"), 1, &a);
        atom_setsym(&a, gensym(("p" + std::to_string(i)).c_str()));
        object_attr_setvalueof(p, gensym("parameter_longname"), 1, &a);
    }
    parameter_map_initpatcher(s.patcher);
    for (long i = 0; i < n; ++i) {
        char source[64];
        const long port = i / 2048;
        std::snprintf(source, sizeof source,
                      port ? "%ld.ctrl.%ld.chan.%ld.port.midi" : "%ld.ctrl.%ld.chan.midi", i % 128,
                      (i / 128) % 16, port);
        t_dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("srctype"), gensym("midi"));
        dictionary_appendsym(d, gensym("srcname"), gensym(source));
        dictionary_appendsym(d, gensym("dstname"), gensym(("p" + std::to_string(i)).c_str()));
        dictionary_appendfloat(d, gensym("min"), 0);
        dictionary_appendfloat(d, gensym("max"), 1);
        parameter_map_docreate_direct(s.patcher, d);
        object_free(d);
    }
    return s;
}

void BM_ControllerToParameter(benchmark::State &state)
{
    // One patcher per size, kept for the whole run.
    static std::vector<std::pair<long, Setup>> made;
    Setup *found = nullptr;
    for (auto &m : made)
        if (m.first == state.range(0))
            found = &m.second;
    if (!found) {
        made.emplace_back(long(state.range(0)), mapped(long(state.range(0))));
        found = &made.back().second;
    }
    t_midi_eventnotification n{};
    n.type = 3;
    unsigned char value = 0;
    long i = 0;
    for (auto _ : state) {
        // Alternating controllers, so that the one-entry cache is missed as
        // often as it is hit.
        n.data1 = static_cast<unsigned char>((i & 1) ? 7 : 70);
        n.channel = 0;
        n.data2 = value = static_cast<unsigned char>((value + 1) & 127);
        benchmark::DoNotOptimize(parameter_map_global_midievent(&n));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ControllerToParameter)->Arg(100)->Arg(10000);

void BM_StoreAndRemoveAmong(benchmark::State &state)
{
    static Setup s = mapped(10000);
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("srctype"), gensym("key"));
    dictionary_appendsym(d, gensym("srcname"), gensym("97"));
    dictionary_appendsym(d, gensym("dstname"), gensym("p5000"));
    dictionary_appendfloat(d, gensym("min"), 0);
    dictionary_appendfloat(d, gensym("max"), 1);
    for (auto _ : state) {
        parameter_map_docreate_direct(s.patcher, d);
        parameter_map_dodelete_direct(s.patcher, d);
    }
    object_free(d);
}
BENCHMARK(BM_StoreAndRemoveAmong);

} // namespace
