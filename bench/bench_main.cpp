// Benchmark entry point: the kernel is started before any benchmark runs.
#include "kernel/object/startup.h"

#include <benchmark/benchmark.h>

// A benchmark that must run something in a fresh process before the kernel
// is up (the application's own start-up) defines this: it answers an exit
// code to end the process with, or -1 to run the benchmarks as usual.
extern "C" int kivbench_before_kernel(int argc, char **argv) __attribute__((weak));

int main(int argc, char **argv)
{
    if (kivbench_before_kernel) {
        const int rc = kivbench_before_kernel(argc, argv);
        if (rc >= 0)
            return rc;
    }
    kernel_startup();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
