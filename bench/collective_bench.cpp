// Collectives: opening one of n entries (reading and checking its
// directory, making its instance folder) and looking up every name in it.
// Both must grow linearly with the entries, so that the time per entry and
// per lookup stays flat.
#include "kiv.h"
#include "projects/projects_startup.h"
#include "projects/xpcoll.h"
#include "projects/xpcoll_write.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Writes a collective of n small text entries once for each size and times work on the finished
// file. The benchmarks share these records through fixture(), which builds one on the first
// request for a size and afterwards returns the stored one. Folder and name are what xpcoll_open
// needs to find the file, and lookups holds the names to search for. A benchmark fetches its
// fixture before its timed loop, so the writing is never measured.
struct Fixture {
    std::string dir;
    int16_t folder = 0;
    std::string name;
    std::vector<std::string> lookups; // every name, in other letter case
};

int16_t folder_id(const std::string &syspath)
{
    t_pathobject po;
    if (pathobject_fromstring(&po, syspath.c_str()) != 0)
        return 0;
    return pathobject_genpath(&po);
}

// The reference returned stays good when other sizes are added later, because a std::map does not
// move its elements.
const Fixture &fixture(long n)
{
    static std::map<long, Fixture> s_made;
    auto it = s_made.find(n);
    if (it != s_made.end())
        return it->second;
    projects_startup();
    Fixture f;
    const char *tmp = getenv("TMPDIR");
    // The process id keeps two runs at the same time apart. All sizes share this folder and differ
    // by file name, such as bench100.kvf.
    f.dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/kivcollbench-" + std::to_string(getpid());
    fs::create_directories(f.dir);
    f.folder = folder_id(f.dir);
    f.name = "bench" + std::to_string(n) + ".kvf";
    t_xpcoll *c = nullptr;
    if (xpcoll_beginwrite(f.name.c_str(), f.folder, &c) != 0)
        abort();
    // One 64-byte handle is the data of every entry, so entries differ in name alone.
    char **h = sysmem_newhandle(64);
    for (long i = 0; i < n; i++) {
        std::string entry = "Entry_" + std::to_string(i) + ".txt";
        xpcoll_addhandle(c, h, entry.c_str(), KIV_FOURCC('T', 'E', 'X', 'T'), 0, 0, 0, 0);
        // "Entry_7.txt" is looked up as "ENTRY_7.TXT", so a search succeeds only if it ignores
        // case.
        std::string upper = entry;
        for (char &ch : upper)
            ch = char_toupper(ch);
        f.lookups.push_back(upper);
    }
    sysmem_freehandle(h);
    xpcoll_endwrite(c);
    xpcoll_free(c);
    // The static makes the registration happen once. It comes after s_made is constructed, so the
    // handler runs before the map is destroyed.
    static bool s_cleanup = (atexit([] {
                                 std::error_code ec;
                                 for (auto &kv : s_made)
                                     fs::remove_all(kv.second.dir, ec);
                             }),
                             true);
    (void)s_cleanup;
    return s_made.emplace(n, std::move(f)).first->second;
}

void BM_CollectiveOpen(benchmark::State &state)
{
    const Fixture &f = fixture(state.range(0));
    for (auto _ : state) {
        t_xpcoll *x = xpcoll_open(f.name.c_str(), f.folder, KIV_FOURCC('k', 'v', '@', 'c'), 0, 0, nullptr);
        if (!x)
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(x);
        // Freed inside the loop, so the time covers closing as well as opening.
        xpcoll_free(x);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CollectiveOpen)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_CollectiveLookupEveryName(benchmark::State &state)
{
    const Fixture &f = fixture(state.range(0));
    // Kept open until the loop ends, since the searches name it by its volume.
    t_xpcoll *x = xpcoll_open(f.name.c_str(), f.folder, KIV_FOURCC('k', 'v', '@', 'c'), 0, 0, nullptr);
    int16_t vol = xpcoll_getvol(x);
    for (auto _ : state) {
        for (const std::string &name : f.lookups) {
            int16_t path = 0;
            t_fourcc type = 0;
            long low = 0;
            if (xpcoll_filesearch(name.c_str(), vol, &path, &type, nullptr, 0, &low) != 0)
                state.SkipWithError("lookup failed");
        }
    }
    xpcoll_free(x);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CollectiveLookupEveryName)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
