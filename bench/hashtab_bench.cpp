// Lookups by symbol key, the hot path of dictionaries, registries and every
// object's extension table.
#include "kiv.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{

std::vector<t_symbol *> make_keys(long n)
{
    std::vector<t_symbol *> keys;
    keys.reserve(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i)
        keys.push_back(gensym(("hashtab_bench.key." + std::to_string(i)).c_str()));
    return keys;
}

// Arguments: key count, slot count. Each iteration looks up every key once.
void lookup_symbols(benchmark::State &state, bool readonly)
{
    const long n = static_cast<long>(state.range(0));
    std::vector<t_symbol *> keys = make_keys(n);
    t_hashtab *x = hashtab_new(state.range(1));
    for (long i = 0; i < n; ++i)
        hashtab_storelong(x, keys[static_cast<size_t>(i)], i);
    if (readonly)
        hashtab_readonly(x, 1);
    for (auto _ : state) {
        for (t_symbol *k : keys) {
            t_object *value = nullptr;
            hashtab_lookup(x, k, &value);
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
    object_free(x);
}

void BM_HashtabLookupSymbol(benchmark::State &state)
{
    lookup_symbols(state, false);
}
BENCHMARK(BM_HashtabLookupSymbol)->Args({7, 7})->Args({59, 0})->Args({1000, 0})->Args({1000, 1021});

// The same table read-only: the slot lists take no lock.
void BM_HashtabLookupSymbolReadonly(benchmark::State &state)
{
    lookup_symbols(state, true);
}
BENCHMARK(BM_HashtabLookupSymbolReadonly)->Args({59, 0})->Args({1000, 1021});

} // namespace
