// The path cache: listing a generated tree of folders into the cache, and
// lookups by base name, whose cost must not grow with the number of files
// indexed.
#include "kiv.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr long k_folders = 500;

struct Tree {
    std::string root;
    std::vector<int16_t> folders;
    long files = 0;
};

// files spread evenly over k_folders folders, named f<n>.txt; made once per
// size and removed at exit.
const Tree &tree(long files)
{
    static std::map<long, Tree> s_trees;
    static struct Cleanup {
        ~Cleanup()
        {
            std::error_code ec;
            for (auto &[n, t] : s_trees)
                fs::remove_all(t.root, ec);
        }
    } s_cleanup;
    auto it = s_trees.find(files);
    if (it != s_trees.end())
        return it->second;
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kivpathcache-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    Tree t;
    t.root = mkdtemp(buf.data()) ? buf.data() : "";
    t.files = files;
    for (long f = 0; f < k_folders; f++) {
        std::string dir = t.root + "/folder" + std::to_string(f);
        fs::create_directories(dir);
        for (long i = f; i < files; i += k_folders)
            std::ofstream(dir + "/f" + std::to_string(i) + ".txt") << "x";
        t_pathobject po;
        if (pathobject_fromstring(&po, dir.c_str()) == 0)
            t.folders.push_back(pathobject_genpath(&po));
    }
    return s_trees.emplace(files, std::move(t)).first->second;
}

t_pathcache_fast *filled(const Tree &t)
{
    t_pathcache_fast *c = pathcache_fast_new(997);
    for (int16_t id : t.folders)
        pathcache_fast_addfolder(c, id);
    return c;
}

// Argument: file count. One iteration lists every folder of the tree into a
// new cache (a watcher started for each) and frees it again.
void BM_PathCacheRescan(benchmark::State &state)
{
    const Tree &t = tree(state.range(0));
    for (auto _ : state) {
        t_pathcache_fast *c = filled(t);
        benchmark::DoNotOptimize(c);
        pathcache_fast_free(c);
    }
    state.SetItemsProcessed(state.iterations() * t.files);
}
BENCHMARK(BM_PathCacheRescan)->Arg(20000)->Unit(benchmark::kMillisecond);

// Argument: file count. Each iteration looks up 1,000 names spread over the
// tree by base name with a type list, as the loader asks for a box name.
void BM_PathCacheLookupByBaseName(benchmark::State &state)
{
    const Tree &t = tree(state.range(0));
    t_pathcache_fast *c = filled(t);
    const t_fourcc types[] = {KIV_FOURCC('T', 'E', 'X', 'T')};
    std::vector<std::string> names;
    for (long i = 0; i < 1000; i++)
        names.push_back("f" + std::to_string((i * 7919) % t.files));
    long found = 0;
    for (auto _ : state) {
        for (const std::string &n : names) {
            char name[MAX_PATH_CHARS];
            strcpy(name, n.c_str());
            int16_t id = 0;
            t_fourcc type = 0;
            found += pathcache_fast_locatefile(c, name, &id, &type, types, 1) == 0;
        }
    }
    if (found != (long)state.iterations() * 1000)
        state.SkipWithError("a generated file was not found");
    state.SetItemsProcessed(state.iterations() * 1000);
    pathcache_fast_free(c);
}
BENCHMARK(BM_PathCacheLookupByBaseName)->Arg(2000)->Arg(20000);

} // namespace
