// The translation lookup every shown text passes through (with a full
// table: a hit and a miss), and reading a table of 20,000 lines.
#include "kiv.h"

#include "kernel/translation/translation_tables.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{

constexpr int k_lines = 20000;

std::string table_text()
{
    std::string text;
    for (int i = 0; i < k_lines; ++i)
        text += "Interface text number " + std::to_string(i) + " with %d items,Oberflächentext Nummer " +
                std::to_string(i) + " mit %d Dingen\n";
    return text;
}

struct FullMap {
    t_hashtab *map = hashtab_new(0);
    FullMap()
    {
        translation_core_map(map);
        translation_processcsvfile(table_text().c_str(), map);
    }
    ~FullMap()
    {
        translation_core_map(nullptr);
        object_free(map);
    }
};

void BM_str_tr(benchmark::State &state, const char *text)
{
    FullMap full;
    for (auto _ : state)
        benchmark::DoNotOptimize(str_tr(text));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_str_tr, hit, "Interface text number 12345 with %d items");
BENCHMARK_CAPTURE(BM_str_tr, miss, "A text the table does not hold");

// Into the installed map, as a translation's tables are read at start-up.
void BM_table_read(benchmark::State &state)
{
    const std::string text = table_text();
    for (auto _ : state) {
        t_hashtab *t = hashtab_new(0);
        translation_core_map(t);
        translation_processcsvfile(text.c_str(), t);
        benchmark::DoNotOptimize(t);
        translation_core_map(nullptr);
        object_free(t);
    }
    state.SetItemsProcessed(state.iterations() * k_lines);
}
BENCHMARK(BM_table_read)->Unit(benchmark::kMillisecond);

} // namespace
