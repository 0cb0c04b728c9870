// A documentation lookup as the object box's description, the palette and
// the reference list make one per class they show: the page name a class
// is filed under and its class documentation.
#include "kiv.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{

std::vector<t_symbol *> names()
{
    object_refpage_init();
    std::vector<t_symbol *> out;
    for (int i = 0; i < 1000; ++i) {
        t_symbol *n = gensym(("lookup" + std::to_string(i)).c_str());
        // Half of them have a help name of their own, as aliases do.
        if (i % 2)
            nametab_add(n, n, gensym(("help" + std::to_string(i)).c_str()), 0);
        out.push_back(n);
    }
    for (const char *special : {"jpatcher", "vzt.qt.movie", "mc.lookup1", "mcs.lookup3"})
        out.push_back(gensym(special));
    return out;
}

void BM_RefpageLookup(benchmark::State &state)
{
    static const std::vector<t_symbol *> all = names();
    t_symbol *box = gensym("box");
    size_t i = 0;
    for (auto _ : state) {
        t_symbol *n = all[i++ % all.size()];
        t_symbol *page = object_refpage_objname2objname(n);
        benchmark::DoNotOptimize(page);
        benchmark::DoNotOptimize(object_refpage_get_class_info_fromclassname_ex(box, page));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_RefpageLookup)->Unit(benchmark::kNanosecond);

} // namespace
