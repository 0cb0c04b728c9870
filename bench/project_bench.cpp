// Projects: loading a project file of n items, locating a file by name in
// it, and organising a folder of n files into category folders. Loading and
// organising must grow linearly with n; a lookup must not grow at all.
#include "kiv.h"
#include "projects/project.h"
#include "projects/projects_startup.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// Answers 0 when the path cannot be turned into a path object.
int16_t folder_id(const std::string &syspath)
{
    t_pathobject po;
    if (pathobject_fromstring(&po, syspath.c_str()) != 0)
        return 0;
    return pathobject_genpath(&po);
}

std::string scratch()
{
    // The initialiser runs on the first call only, so start-up and the file type registration
    // happen once, before a project is made. The ".txt" extension is tied to the kind "textfile",
    // the kind project_folder writes for its items.
    static std::string s_dir = [] {
        projects_startup();
        fileformat_add(gensym(".txt"), gensym("TEXT"), 0, gensym(""), gensym("textfile"));
        const char *tmp = getenv("TMPDIR");
        // The process id keeps the folders of benches running at the same time apart.
        std::string d = std::string(tmp && *tmp ? tmp : "/tmp") + "/kivprojbench-" + std::to_string(getpid());
        fs::create_directories(d);
        atexit([] {
            std::error_code ec;
            fs::remove_all(scratch(), ec);
        });
        return d;
    }();
    return s_dir;
}

std::string item(long i)
{
    return "Item_" + std::to_string(i) + ".txt";
}

// A project folder "p<n>" with n files in "data" and a project file naming them.
int16_t project_folder(long n)
{
    // Kept by n because the benchmark library may call a bench function several times while it
    // settles the iteration count; the n files are written only once.
    static std::map<long, int16_t> s_made;
    if (auto it = s_made.find(n); it != s_made.end())
        return it->second;
    std::string dir = scratch() + "/p" + std::to_string(n);
    fs::create_directories(dir + "/data");
    std::ofstream proj(dir + "/p" + std::to_string(n) + ".kivproj");
    // For n = 1 the text is
    // {"name":"p1","version":1,"autoorganize":0,"contents":{"data":{"Item_0.txt":{"kind":"textfile","local":1}}}}.
    proj << R"({"name":"p)" << n << R"(","version":1,"autoorganize":0,"contents":{"data":{)";
    for (long i = 0; i < n; i++) {
        std::ofstream(dir + "/data/" + item(i)) << "x";
        proj << (i ? "," : "") << '"' << item(i) << R"(":{"kind":"textfile","local":1})";
    }
    proj << "}}}";
    // Closed before the folder's id is handed out, so that a load finds the whole text and not a
    // part still in the stream's buffer.
    proj.close();
    return s_made[n] = folder_id(dir);
}

void BM_ProjectLoad(benchmark::State &state)
{
    const long n = state.range(0);
    int16_t folder = project_folder(n);
    t_symbol *name = gensym(("p" + std::to_string(n)).c_str());
    for (auto _ : state) {
        t_project *x = project_new(name, folder, PROJECT_FLAG_DONTOPEN);
        // The count shows that all n items arrived, so a partial load is not timed as a full one.
        if (!x || project_getcategorycount(x, gensym("data")) != n)
            state.SkipWithError("load failed");
        project_free(x);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ProjectLoad)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_ProjectLocateByName(benchmark::State &state)
{
    const long n = state.range(0);
    // Loaded once outside the loop, so the time per iteration holds the lookup and the formatting
    // of the name.
    t_project *x = project_new(gensym(("p" + std::to_string(n)).c_str()), project_folder(n), PROJECT_FLAG_DONTOPEN);
    long i = 0;
    char name[MAX_PATH_CHARS];
    for (auto _ : state) {
        // The files are named like "Item_0.txt", so the lookup succeeds only if it ignores case.
        std::snprintf(name, sizeof name, "ITEM_%ld.TXT", i);
        // 7919 shares no factor with 200 or 2000, so every item is asked for before one repeats;
        // with n = 200 the order starts 0, 119, 38.
        i = (i + 7919) % n;
        int16_t path = 0;
        if (project_object_locatefile(x, name, &path, nullptr, nullptr, 0, 0) != 0)
            state.SkipWithError("lookup failed");
    }
    project_free(x);
}
BENCHMARK(BM_ProjectLocateByName)->Arg(200)->Arg(2000)->Unit(benchmark::kNanosecond);

void BM_ProjectOrganise(benchmark::State &state)
{
    const long n = state.range(0);
    std::string dir = scratch() + "/org" + std::to_string(n);
    fs::create_directories(dir);
    t_project *x = project_new(gensym(("org" + std::to_string(n)).c_str()), folder_id(dir), PROJECT_FLAG_DONTOPEN);
    for (auto _ : state) {
        // Organising moves the files away, so each round clears "data" and writes n new ones with
        // the clock stopped.
        state.PauseTiming();
        std::error_code ec;
        fs::remove_all(dir + "/data", ec);
        for (long i = 0; i < n; i++)
            std::ofstream(dir + "/" + item(i)) << "x";
        state.ResumeTiming();
        if (project_organize(x, 1) != 1)
            state.SkipWithError("nothing moved");
    }
    project_free(x);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ProjectOrganise)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
