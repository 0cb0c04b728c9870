// Writing the generated patcher of the opening benchmark (N "+ 1" object
// boxes and N cords) into its document dictionary, and on to JSON text as
// the file writer makes it, beside opening the same file. Items are boxes:
// a patcher twice the size should be written in about twice the time.
#include "kiv.h"
#include "kiv_json.h"

#include "objects/objects.h"
#include "patcher/model/jpatcher_write.h"
#include "patcher/model/patcher_load.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// The document of the opening benchmark.
std::string document(long n)
{
    std::string s = "{\n\t\"patcher\" : \t{\n\t\t\"fileversion\" : 1,\n\t\t\"classnamespace\" : \"box\",\n"
                    "\t\t\"rect\" : [ 0.0, 0.0, 640.0, 480.0 ],\n\t\t\"boxes\" : [ ";
    char buf[512];
    for (long i = n; i >= 1; i--) {
        std::snprintf(
            buf, sizeof buf,
            "%s{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"+ 1\", \"patching_rect\" : [ %ld.0, "
            "%ld.0, 29.5, 22.0 ], \"id\" : \"obj-%ld\", \"numinlets\" : 2, \"numoutlets\" : 1, "
            "\"outlettype\" : [ \"int\" ] } }\n",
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
        std::snprintf(
            buf, sizeof buf,
            "%s{ \"patchline\" : { \"destination\" : [ \"obj-%ld\", %ld ], \"source\" : [ \"obj-%ld\", 0 "
            "] } }\n",
            c ? ", " : "", to, inlet, from);
        s += buf;
    }
    s += " ]\n\t}\n\n}\n";
    return s;
}

struct Patchers {
    fs::path dir;
    short id = 0;
    t_object *opened[2] = {nullptr, nullptr};
    Patchers()
    {
        jpatcher_api_init();
        internals_initclass();
        patcher_load_init();
        dir = fs::temp_directory_path() / ("kiv_save_bench_" + std::to_string(getpid()));
        fs::create_directories(dir);
        const long sizes[2] = {10000, 20000};
        for (int i = 0; i < 2; i++)
            std::ofstream(dir / ("chain" + std::to_string(sizes[i]) + ".kivpat"), std::ios::binary)
                << document(sizes[i]);
        char name[MAX_FILENAME_CHARS];
        int16_t path = 0;
        path_frompathname((dir / "chain10000.kivpat").c_str(), &path, name);
        id = path;
        for (int i = 0; i < 2; i++)
            opened[i] =
                jpatcher_load(("chain" + std::to_string(sizes[i]) + ".kivpat").c_str(), id, 0, nullptr);
    }
    ~Patchers()
    {
        for (t_object *x : opened)
            if (x)
                object_free(x);
        fs::remove_all(dir);
    }
    t_object *patcher(long n) { return opened[n == 10000 ? 0 : 1]; }
};

Patchers &patchers()
{
    static Patchers p;
    return p;
}

void BM_WritePatcherDictionary(benchmark::State &state)
{
    const long n = long(state.range(0));
    t_object *x = patchers().patcher(n);
    if (!x) {
        state.SkipWithError("the patcher did not load");
        return;
    }
    for (auto _ : state) {
        t_dictionary *d = dictionary_new();
        jpatcher_appendtodictionary(x, d);
        state.PauseTiming();
        object_free(d);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_WritePatcherDictionary)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The dictionary and its JSON text, as the file writer makes them.
void BM_WritePatcherText(benchmark::State &state)
{
    const long n = long(state.range(0));
    t_object *x = patchers().patcher(n);
    if (!x) {
        state.SkipWithError("the patcher did not load");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        t_dictionary *d = dictionary_new();
        jpatcher_appendtodictionary(x, d);
        t_jsonwriter *w = jsonwriter_new();
        jsonwriter_writedictionary(w, d);
        t_handle h = nullptr;
        jsonwriter_getoutput(w, &h);
        state.PauseTiming();
        if (h && *h)
            bytes = std::strlen(*h);
        object_free(w);
        object_free(d);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["text_bytes"] = double(bytes);
}
BENCHMARK(BM_WritePatcherText)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Opening the same file, for comparison.
void BM_OpenSamePatcherFile(benchmark::State &state)
{
    const long n = long(state.range(0));
    const std::string name = "chain" + std::to_string(n) + ".kivpat";
    const short id = patchers().id;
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
BENCHMARK(BM_OpenSamePatcherFile)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
