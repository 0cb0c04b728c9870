// The two maps of rows and keys: filling, finding and removing with many
// entries. Items per second should stay about the same as the count grows.
#include "kiv.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

void *word(intptr_t n)
{
    return reinterpret_cast<void *>(n);
}

// Each iteration appends n rows, finds each by datum and by position, and
// removes every other row in one pass.
void indexmap_fill_find_sweep(benchmark::State &state)
{
    const intptr_t n = intptr_t(state.range(0));
    std::vector<void *> odd;
    for (intptr_t i = 1; i <= n; i += 2)
        odd.push_back(word(i));
    for (auto _ : state) {
        t_indexmap *m = indexmap_new();
        for (intptr_t i = 1; i <= n; i++)
            indexmap_append(m, word(i));
        for (intptr_t i = 1; i <= n; i++) {
            t_atom_long at = 0;
            indexmap_indexfromdata(m, word(i), &at);
            benchmark::DoNotOptimize(indexmap_datafromindex(m, at));
        }
        indexmap_delete_multi(m, t_atom_long(odd.size()), odd.data());
        object_free(m);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(indexmap_fill_find_sweep)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000);

// Each iteration adds n pairs, looks each up from both sides and
// approximately, and drops them all.
void quickmap_fill_find_drop(benchmark::State &state)
{
    const intptr_t n = intptr_t(state.range(0));
    for (auto _ : state) {
        t_quickmap *q = quickmap_new();
        for (intptr_t i = 1; i <= n; i++)
            quickmap_add(q, word(i), word(i * 10));
        for (intptr_t i = 1; i <= n; i++) {
            void *v = nullptr, *found = nullptr;
            quickmap_lookup_key1(q, word(i), &v);
            quickmap_lookup_key2(q, v, &v);
            quickmap_lookup_key2_approximate(q, word(i * 10 - 5), &v, &found);
            benchmark::DoNotOptimize(found);
        }
        for (intptr_t i = 1; i <= n; i++)
            quickmap_drop(q, word(i), word(i * 10));
        object_free(q);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(quickmap_fill_find_drop)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000);

// The reference: the same finds in a hash table of a fixed 1021 slots, the
// structure whose chains grow with the count.
void fixed_slot_table_reference(benchmark::State &state)
{
    const intptr_t n = intptr_t(state.range(0));
    t_hashtab *x = hashtab_new(1021);
    for (intptr_t i = 1; i <= n; i++)
        hashtab_storelong(x, static_cast<t_symbol *>(word(i)), i);
    for (auto _ : state) {
        for (intptr_t i = 1; i <= n; i++) {
            t_atom_long v = 0;
            hashtab_lookuplong(x, static_cast<t_symbol *>(word(i)), &v);
            benchmark::DoNotOptimize(v);
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
    object_free(x);
}
BENCHMARK(fixed_slot_table_reference)->Arg(1000)->Arg(10000)->Arg(100000);

} // namespace
