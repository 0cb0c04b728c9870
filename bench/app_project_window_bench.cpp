// The project window's tree over a project of 2,000 items (patchers, texts
// and sounds in their category folders): the tree built from the project's
// answers, as the window does when it opens, and its first page painted.
#include "kiv.h"
#include "toolkit_bench_support.h"

#include "app/startup.h"
#include "projects/project.h"
#include "projects/project_internal.h"
#include "ui/dataview/ProjectViewComponent.h"
#include "ui/dataview/projectview.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

int16_t folder_of(const fs::path &dir)
{
    char name[MAX_PATH_CHARS];
    short id = 0;
    path_frompathname((dir.string() + "/").c_str(), &id, name);
    return id;
}

void BM_ProjectWindowOpens(benchmark::State &state)
{
    const fs::path root = fs::temp_directory_path() / ("kiv_projbench_" + std::to_string(getpid()));
    static bool started = false;
    if (!started) {
        started = true;
        fs::create_directories(root / "home");
        setenv("HOME", (root / "home").c_str(), 1);
        kivbench::keep_toolkit();
        kiv_early_startup();
        kiv_startup();
    }
    const fs::path dir = root / "big";
    const char *const kinds[][2] = {{"patchers", ".kivpat"}, {"data", ".txt"}, {"other", ".bin"}};
    for (const auto &k : kinds)
        fs::create_directories(dir / k[0]);
    t_project *x = project_new(gensym("big"), folder_of(dir), PROJECT_FLAG_DONTOPEN);
    if (!x) {
        state.SkipWithError("no project");
        return;
    }
    project_setsetting(x, gensym("autoorganize"), 0);
    for (long i = 0; i < state.range(0); i++) {
        const auto &k = kinds[i % 3];
        const std::string name = "item" + std::to_string(i) + k[1];
        std::ofstream(dir / k[0] / name) << "{}";
        project_add_file(x, name.c_str(), folder_of(dir / k[0]), nullptr, nullptr);
    }
    projectview_initclass();
    t_dictionary *d = dictionary_sprintf("@defrect 0 0 300 500");
    t_atom a;
    atom_setobj(&a, d);
    auto *patcher = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
    object_free(d);
    d = dictionary_sprintf("@kivclass projectview @patching_rect 0 0 300 500");
    auto *box = reinterpret_cast<t_projectview *>(newobject_fromdictionary(patcher, d));
    object_free(d);
    object_attr_setobj(&box->b.ob, gensym("model"), &x->ob);
    juce::Image image(juce::Image::ARGB, 300, 500, true);
    for (auto _ : state) {
        ProjectViewComponent c(box, nullptr);
        box->component = &c;
        c.setSize(300, 500);
        juce::Graphics g(image);
        c.paintEntireComponent(g, false);
        if (c.tree().getNumRowsInTree() != state.range(0) + 3)
            state.SkipWithError("the tree does not list every item");
        box->component = nullptr;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    object_free(patcher);
    object_free(x);
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_ProjectWindowOpens)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
