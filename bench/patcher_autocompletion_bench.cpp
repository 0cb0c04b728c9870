// Autocompletion answers, asked on every keystroke of an object box: a
// one-letter and a three-letter prefix over every registered class, in the
// box namespace (the object-name table) and in a domain holding as many
// classes (its own class list, sorted per answer).
#include "kiv.h"
#include "kiv_nametab.h"
#include "model/periphery/autocompletion.h"

#include <benchmark/benchmark.h>

#include <string>

extern "C" void kiv_internals_init(void);

namespace
{

void *dummy_new(t_symbol *, long, t_atom *)
{
    return nullptr;
}

// Every class of the box namespace enters the object-name table, and a class
// of the same name is registered in the domain "benchdomain".
long setup()
{
    static long s_count = [] {
        jpatcher_api_init();
        kiv_internals_init();
        long n = 0;
        t_symbol **names = nullptr;
        class_namespace_getclassnames(gensym("box"), &n, &names);
        for (long i = 0; i < n; i++) {
            nametab_add(names[i], names[i], names[i], 0);
            t_kivclass *c = class_new(names[i]->name, reinterpret_cast<method>(dummy_new), nullptr,
                                      sizeof(t_object), nullptr, A_GIMME, 0);
            class_register(gensym("benchdomain"), c);
        }
        sysmem_freeptr(names);
        return n;
    }();
    return s_count;
}

void run(benchmark::State &state, const char *ns, const char *prefix)
{
    const long classes = setup();
    t_symbol *space = gensym(ns);
    long found = 0;
    for (auto _ : state) {
        long n = 0;
        t_symbol **names = nullptr, **kinds = nullptr;
        t_hashtab *history = nullptr;
        autocomplete_query(space, prefix, 0, &n, &names, &kinds, &history);
        found = n;
        sysmem_freeptr(names);
        sysmem_freeptr(kinds);
        if (history)
            object_free(history);
    }
    state.counters["classes"] = static_cast<double>(classes);
    state.counters["answers"] = static_cast<double>(found);
}

void BM_AutocompleteBox1(benchmark::State &state)
{
    run(state, "box", "m");
}
void BM_AutocompleteBox3(benchmark::State &state)
{
    run(state, "box", "mid");
}
void BM_AutocompleteDomain1(benchmark::State &state)
{
    run(state, "benchdomain", "m");
}
void BM_AutocompleteDomain3(benchmark::State &state)
{
    run(state, "benchdomain", "mid");
}
BENCHMARK(BM_AutocompleteBox1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AutocompleteBox3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AutocompleteDomain1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AutocompleteDomain3)->Unit(benchmark::kMicrosecond);

} // namespace
