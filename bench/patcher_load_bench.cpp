// Opening a generated patcher file of N "+ 1" object boxes and N cords: a
// chain from each box to the next, and the remaining cords from random
// boxes to the right inlets of others; no loadbang. Items are boxes: a file
// twice the size should open in about twice the time.
#include "kiv.h"

#include "objects/objects.h"
#include "patcher/model/patcher_load.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

std::string document(long n)
{
    std::string s = "{\n\t\"patcher\" : \t{\n\t\t\"fileversion\" : 1,\n\t\t\"classnamespace\" : \"box\",\n"
                    "\t\t\"rect\" : [ 0.0, 0.0, 640.0, 480.0 ],\n\t\t\"boxes\" : [ ";
    char buf[512];
    for (long i = n; i >= 1; i--) {
        std::snprintf(
            buf, sizeof buf,
            "%s\t\t\t{\n\t\t\t\t\"box\" : \t\t\t\t{\n\t\t\t\t\t\"kivclass\" : \"newobj\",\n"
            "\t\t\t\t\t\"text\" : \"+ 1\",\n\t\t\t\t\t\"patching_rect\" : [ %ld.0, %ld.0, 29.5, 22.0 ],\n"
            "\t\t\t\t\t\"id\" : \"obj-%ld\",\n\t\t\t\t\t\"numinlets\" : 2,\n\t\t\t\t\t\"numoutlets\" : 1,\n"
            "\t\t\t\t\t\"outlettype\" : [ \"int\" ]\n\t\t\t\t}\n\n\t\t\t}\n",
            i == n ? "" : ", ", (i % 100) * 40, (i / 100) * 30, i);
        s += buf;
    }
    s += " ],\n\t\t\"lines\" : [ ";
    std::mt19937 rng(12345);
    std::uniform_int_distribution<long> pick(1, n);
    for (long c = 0; c < n; c++) {
        long from = c + 1, to = c + 2, inlet = 0;
        if (c >= n - 1) {
            from = pick(rng);
            do
                to = pick(rng);
            while (to == from && n > 1);
            inlet = 1;
        }
        std::snprintf(buf, sizeof buf,
                      "%s\t\t\t{\n\t\t\t\t\"patchline\" : \t\t\t\t{\n\t\t\t\t\t\"destination\" : [ "
                      "\"obj-%ld\", %ld ],\n"
                      "\t\t\t\t\t\"source\" : [ \"obj-%ld\", 0 ]\n\t\t\t\t}\n\n\t\t\t}\n",
                      c ? ", " : "", to, inlet, from);
        s += buf;
    }
    s += " ]\n\t}\n\n}\n";
    return s;
}

struct Files {
    fs::path dir;
    short id = 0;
    Files()
    {
        jpatcher_api_init();
        internals_initclass();
        patcher_load_init();
        dir = fs::temp_directory_path() / ("kiv_load_bench_" + std::to_string(getpid()));
        fs::create_directories(dir);
        for (long n : {10000L, 20000L})
            std::ofstream(dir / ("chain" + std::to_string(n) + ".kivpat"), std::ios::binary) << document(n);
        char name[MAX_FILENAME_CHARS];
        int16_t path = 0;
        path_frompathname((dir / "chain10000.kivpat").c_str(), &path, name);
        id = path;
    }
    ~Files() { fs::remove_all(dir); }
};

Files &files()
{
    static Files f;
    return f;
}

void BM_OpenPatcherFile(benchmark::State &state)
{
    const long n = long(state.range(0));
    const std::string name = "chain" + std::to_string(n) + ".kivpat";
    const short id = files().id;
    for (auto _ : state) {
        t_object *x = jpatcher_load(name.c_str(), id, 0, nullptr);
        if (!x) {
            state.SkipWithError("the patcher did not load");
            break;
        }
        state.PauseTiming();
        object_free(x);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_OpenPatcherFile)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
