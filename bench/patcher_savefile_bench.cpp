// Saving the generated patcher of N "+ 1" object boxes and N cords (the
// one the opening benchmark opens) to its file: the document written and
// the file replaced through its temporary file. Items are boxes.
#include "kiv.h"

#include "objects/objects.h"
#include "patcher/model/jpatcher_files.h"
#include "patcher/model/patcher_load.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

// The document writer, when it is linked.
extern "C" void jpatcher_write_init(void) __attribute__((weak));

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

void BM_SavePatcherFile(benchmark::State &state)
{
    const long n = long(state.range(0));
    jpatcher_api_init();
    internals_initclass();
    patcher_load_init();
    if (jpatcher_write_init)
        jpatcher_write_init();
    jpatcher_files_init();
    const fs::path dir = fs::temp_directory_path() / ("kiv_save_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string name = "chain" + std::to_string(n) + ".kivpat";
    std::ofstream(dir / name, std::ios::binary) << document(n);
    char leaf[MAX_FILENAME_CHARS];
    int16_t id = 0;
    path_frompathname((dir / name).c_str(), &id, leaf);
    t_object *x = jpatcher_load(name.c_str(), id, 0, nullptr);
    if (!x) {
        state.SkipWithError("the patcher did not load");
        fs::remove_all(dir);
        return;
    }
    for (auto _ : state) {
        if (jpatcher_saveto(x, nullptr, name.c_str(), id, 0) != 0) {
            state.SkipWithError("the patcher was not saved");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["bytes"] = double(fs::file_size(dir / name));
    object_free(x);
    fs::remove_all(dir);
}
BENCHMARK(BM_SavePatcherFile)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
