// Making and freeing an empty patcher: the record, its lists and tables, its
// scheduler, the patcher id and the registrations it joins and leaves.
#include "kiv.h"

#include <benchmark/benchmark.h>

namespace
{

void BM_PatcherNewFree(benchmark::State &state)
{
    jpatcher_api_init();
    t_symbol *nobox = gensym("nobox");
    t_symbol *cls = gensym("jpatcher");
    for (auto _ : state) {
        void *p = object_new_typed(nobox, cls, 0, nullptr);
        benchmark::DoNotOptimize(p);
        object_free(p);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PatcherNewFree);

// The same from a document dictionary with the usual settings of a saved
// patcher (no boxes).
void BM_PatcherFromDictionaryFree(benchmark::State &state)
{
    jpatcher_api_init();
    t_dictionary *d = dictionary_new();
    t_atom r[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, i * 100.0);
    dictionary_appendatoms(d, gensym("rect"), 4, r);
    dictionary_appendlong(d, gensym("fileversion"), 1);
    dictionary_appendfloat(d, gensym("default_fontsize"), 12.0);
    dictionary_appendsym(d, gensym("default_fontname"), gensym("Arial"));
    dictionary_appendlong(d, gensym("gridonopen"), 1);
    t_atom a;
    atom_setobj(&a, d);
    t_symbol *nobox = gensym("nobox");
    t_symbol *cls = gensym("jpatcher");
    for (auto _ : state) {
        void *p = object_new_typed(nobox, cls, 1, &a);
        benchmark::DoNotOptimize(p);
        object_free(p);
    }
    state.SetItemsProcessed(state.iterations());
    object_free(d);
}
BENCHMARK(BM_PatcherFromDictionaryFree);

} // namespace
