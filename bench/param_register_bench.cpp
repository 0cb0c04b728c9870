// Registering N parameters at loadbang in one patcher: half under one
// shared long name (each finds its free index by bisection), half under
// names of their own. Items per second should hold as N grows.

#include "param_bench_support.h"

#include <string>
#include <vector>

namespace
{

void BM_RegisterAtLoadbang(benchmark::State &state)
{
    parambench::start();
    const long n = long(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        t_object *patcher = parambench::new_patcher();
        std::vector<t_object *> knobs;
        // Names are given while the patcher loads, so that registration
        // waits for the loadbang as it does for a document.
        eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, 0, nullptr, patcher);
        for (long i = 0; i < n; ++i) {
            knobs.push_back(parambench::knob(patcher));
            auto *p = reinterpret_cast<t_object *>(object_parameter_getparameter(knobs.back()));
            const std::string name = i % 2 ? "gain" : "p" + std::to_string(i);
            t_atom a;
            atom_setsym(&a, gensym(name.c_str()));
            object_attr_setvalueof(p, gensym("parameter_longname"), 1, &a);
        }
        eventcontext_end();
        state.ResumeTiming();
        jpatcher_loadbang_parameter(patcher);
        state.PauseTiming();
        for (t_object *k : knobs)
            object_free(k);
        object_free(patcher);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RegisterAtLoadbang)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

} // namespace
