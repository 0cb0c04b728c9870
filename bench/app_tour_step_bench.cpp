// A guided tour's move from one stop to the next in the started program: the
// old stop patcher and its view freed, the next one loaded from its file,
// shown through its holder over the tour window, its masks and buttons
// collected. Run it under scripts/with-display.sh.
#include "app/kivapplication.h"
#include "ui/windows/x11_atoms.h"
#include "app/startup.h"
#include "docs/tours/tourguide.h"
#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// A stop of 300 by 200 with the usual buttons, a mask on the lock button
// and a few comments.
std::string stop_patcher()
{
    std::string boxes;
    const auto box = [&](const std::string &body, int n) {
        if (!boxes.empty())
            boxes += ",";
        boxes += "{\"box\":{\"id\":\"obj-" + std::to_string(n) + "\"," + body + "}}";
    };
    int n = 0;
    for (const char *ident : {"prev", "next", "end"})
        box(std::string("\"kivclass\":\"tourbutton\",\"identifier\":\"") + ident + "\",\"patching_rect\":[" +
                std::to_string(10 + 90 * n) + ".0,150.0,60.0,30.0]",
            n),
            n++;
    box("\"kivclass\":\"tourmask\",\"command\":\"edit\",\"patching_rect\":[10.0,10.0,40.0,40.0]", n++);
    for (int i = 0; i < 10; i++, n++)
        box("\"kivclass\":\"comment\",\"text\":\"Step text " + std::to_string(i) +
                "\",\"patching_rect\":[60.0," + std::to_string(10 + 12 * i) + ".0,200.0,12.0]",
            n);
    return "{\"patcher\":{\"fileversion\":1,\"classnamespace\":\"box\",\"rect\":[0.0,0.0,300.0,200.0],"
           "\"boxes\":[" +
           boxes + "],\"lines\":[]}}\n";
}

struct Tour {
    Tour()
    {
        home = fs::temp_directory_path() / ("kiv_tourbench_" + std::to_string(getpid()));
        fs::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        windows_seed_atoms();
        toolkit = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        kiv_early_startup();
        kiv_startup();
        kivapplication_init();
        std::ofstream(home / "a.kivpat") << stop_patcher();
        std::ofstream(home / "b.kivpat") << stop_patcher();
        std::ofstream(home / "bench.kivtour")
            << "{\"stops\":[{\"id\":\"a\",\"patcher\":\"" << (home / "a.kivpat").string()
            << "\"},{\"id\":\"b\",\"patcher\":\"" << (home / "b.kivpat").string() << "\"}]}\n";
        t_atom a;
        atom_setsym(&a, gensym((home / "bench.kivtour").c_str()));
        guide = reinterpret_cast<t_tourguide *>(object_new_typed(gensym("box"), gensym("tourguide"), 1, &a));
        if (guide)
            object_method(&guide->ob, gensym("bang"));
    }
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> toolkit;
    fs::path home;
    t_tourguide *guide = nullptr;
};

void BM_TourStepSwitch(benchmark::State &state)
{
    static Tour tour;
    t_tourguide *g = tour.guide;
    if (!g || !g->stopview) {
        state.SkipWithError("the tour shows no stop (is there a display?)");
        return;
    }
    bool forward = true;
    for (auto _ : state) {
        tourguide_doselector(g, gensym(forward ? "next" : "prev"));
        forward = !forward;
        // The slide runs on the toolkit's animator: one pass of the loop
        // starts it, as the program's would.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }
    if (!g->stopview)
        state.SkipWithError("a move showed no stop");
}
BENCHMARK(BM_TourStepSwitch)->Unit(benchmark::kMillisecond);

} // namespace
