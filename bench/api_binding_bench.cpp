// Binding the whole table into a forwarding library that has a setter for
// none of it (the common case: one failed lookup per entry) and into one
// with a few: the cost start-up pays.
#include "api/machoglue_internal.h"

#include "kiv_machoglue.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{

void bind(benchmark::State &state, const char *module)
{
    const fs::path dir = fs::temp_directory_path() / ("kiv_binding_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::copy_file(fs::path(KIV_TESTAPI_DIR) / module, dir / "KivAPI.so",
                  fs::copy_options::overwrite_existing);
    machoglue_setfolders(dir.c_str(), "");
    for (auto _ : state) {
        machoglue_init();
        machoglue_close();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1926);
    fs::remove_all(dir);
}

void BM_BindTableNoSetters(benchmark::State &state)
{
    bind(state, "testapi_abi.so");
}
BENCHMARK(BM_BindTableNoSetters)->Unit(benchmark::kMillisecond);

void BM_BindTableSomeSetters(benchmark::State &state)
{
    bind(state, "testapi_full.so");
}
BENCHMARK(BM_BindTableSomeSetters)->Unit(benchmark::kMillisecond);

} // namespace
