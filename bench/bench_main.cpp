// Benchmark entry point: the kernel is started before any benchmark runs.
#include "kernel/object/startup.h"

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    kernel_startup();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
