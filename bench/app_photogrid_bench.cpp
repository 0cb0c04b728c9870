// The photo grid over 1,000 pictures of a controller's results: from the
// refresh to the first screen (20 cells of 80 pixels in a 400 by 320 view)
// painted with every picture in it, the cell cache emptied first so that
// every picture is read again; the pictures are decoded off the main
// thread.
#include "kiv.h"
#include "toolkit_bench_support.h"

#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher.h"
#include "patcher/frame/browserviews/PhotoGrid2Component.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <memory>
#include <string>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Turns a typed function pointer into the generic method type, passing through void (*)() because
// compilers accept that step without a function-cast warning. The callers put + before their
// lambdas to make them plain pointers, as a closure object could not be cast this way.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// The controller's methods are lambdas without captures, so they read the folder and the row count
// from these two variables. The Grid constructor sets both before it makes the box that names the
// controller.
std::string s_folder;
long s_rows = 0;

struct Controller {
    t_object ob;
};

struct Grid {
    explicit Grid(long rows)
    {
        kivbench::keep_toolkit();
        // A static initialiser runs once per process, so the classes are registered and the
        // controller made a single time, however many Grids are built.
        static bool up = [] {
            jpatcher_initclass();
            photogrid2_initclass();
            t_kivclass *c =
                class_new("benchgridcontroller", nullptr, nullptr, sizeof(Controller), nullptr, 0);
            class_addmethod(c, fm(+[](Controller *, long *n) { *n = s_rows; }), "results_count", A_CANT, 0);
            class_addmethod(c, fm(+[](Controller *, long i, t_dictionary **out) {
                                // The result handed out belongs to this method and lasts until the
                                // next call, which frees it. A caller must neither keep nor free
                                // it. Row 7 yields the shared folder and the filename "p7.png",
                                // matching the files written below.
                                static t_dictionary *d = nullptr;
                                if (d)
                                    object_free(d);
                                d = dictionary_new();
                                t_dictionary *meta = dictionary_new();
                                dictionary_appendstring(meta, sym("path"), s_folder.c_str());
                                dictionary_appenddictionary(d, sym("metadata"), &meta->ob);
                                dictionary_appendsym(d, sym("filename"),
                                                     sym(("p" + std::to_string(i) + ".png").c_str()));
                                *out = d;
                            }),
                            "getnthresult", A_CANT, 0);
            class_register(sym("nobox"), c);
            // The one controller instance is bound to its name's symbol, the same name the box is
            // given in @controllername.
            sym("benchgridcontroller")->thing = static_cast<t_object *>(object_alloc(c));
            return true;
        }();
        (void)up;
        s_rows = rows;
        s_folder = (std::filesystem::temp_directory_path() / "kiv_photogrid_bench").string();
        std::filesystem::create_directories(s_folder);
        juce::Image img(juce::Image::RGB, 256, 192, true);
        juce::Graphics(img).fillAll(juce::Colours::teal);
        for (long i = 0; i < rows; i++) {
            const juce::File f(juce::String(s_folder) + "/p" + juce::String(i) + ".png");
            // Pictures from an earlier run are kept, so only missing ones are encoded. A change to
            // the picture's size or colour therefore has no effect until the old files are
            // deleted.
            if (f.existsAsFile())
                continue;
            juce::FileOutputStream out(f);
            juce::PNGImageFormat().writeImageToStream(img, out);
        }
        patcher = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("jpatcher"), 0, nullptr));
        t_object *b =
            newobject_sprintf(patcher, "@kivclass photogrid @patching_rect 0 0 400 320 @kind imagefile "
                                       "@controllername benchgridcontroller");
        box = b ? reinterpret_cast<t_photogrid *>(jbox_get_object(b)) : nullptr;
        // Leaves the view null. The benchmark tests the box before using the view, and the
        // destructor copes with both being null.
        if (!box)
            return;
        view = std::make_unique<PhotoGrid2Component>(box, nullptr);
        box->component = view.get();
        view->setSize(400, 320);
    }
    ~Grid()
    {
        // The box holds a plain pointer to the view, so it is cleared before the view is
        // destroyed, and the patcher goes last.
        if (box)
            box->component = nullptr;
        view.reset();
        object_free(patcher);
    }
    t_object *patcher = nullptr;
    t_photogrid *box = nullptr;
    std::unique_ptr<PhotoGrid2Component> view;
};

void BM_PhotoGridFirstScreen(benchmark::State &state)
{
    Grid g(long(state.range(0)));
    if (!g.box) {
        state.SkipWithError("no photo grid box");
        return;
    }
    // A 400 by 320 view holds 5 columns and 4 rows of 80 pixel cells. The waits below end only
    // when that many cells exist, so the benchmark needs at least 20 rows.
    const int screen = 20;
    for (auto _ : state) {
        state.PauseTiming();
        g.view->content().clear();
        photogrid_cache_clear();
        state.ResumeTiming();
        object_method(&g.box->b.ob, sym("refresh"));
        // Cells arrive through the scheduler's queue, which is run by hand here.
        while (g.view->content().count() < screen)
            sched_dequeue();
        g.view->createComponentSnapshot(g.view->getLocalBounds());
        auto shown = [&] {
            for (int i = 0; i < screen; i++)
                if (!g.view->content().cell(i)->thumbnail.isValid())
                    return false;
            return true;
        };
        // Running the message loop in slices of 1 ms lets the main thread take in finished
        // pictures while the wait keeps checking. The snapshot after it is the one painted with
        // all 20 thumbnails valid.
        while (!shown())
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        g.view->createComponentSnapshot(g.view->getLocalBounds());
    }
    // The rest of the results load after the first screen.
    while (g.view->content().count() < s_rows)
        sched_dequeue();
    state.counters["cells"] = double(g.view->content().count());
}
BENCHMARK(BM_PhotoGridFirstScreen)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
