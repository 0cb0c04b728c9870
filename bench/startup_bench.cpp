/*
 * Times a loop that holds nothing but a compiler memory barrier.
 */
#include <benchmark/benchmark.h>
static void BM_Nothing(benchmark::State &state) { for (auto _ : state) benchmark::ClobberMemory(); }
BENCHMARK(BM_Nothing);
