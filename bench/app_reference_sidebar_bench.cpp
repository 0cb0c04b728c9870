// The reference sidebar after a selection change in the window it follows:
// in a code-generation patcher, one box chosen (its page looked up and
// recorded) and then none (the operator list of 400 operators in 20
// categories rebuilt and shown in the sidebar's view); in an ordinary
// patcher, one box and then none (nothing to show).
#include "kiv.h"
#include "toolkit_bench_support.h"

#include "docs/markup/markup.h"
#include "docs/reference/refbar.h"
#include "docs/reference/refbarwindow.h"
#include "graphics/jpatchline_draw.h"
#include "kernel/object/startup.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/patcher_load.h"
#include "objects/objects.h"
#include "patcher/frame/obc.h"
#include "patcher/view/PatchlineComponent.h"
#include "patcher/view/patcherview.h"
#include "patcher/view/patcherview_juce.h"
#include "ui/windows/helpers_startup.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace
{

void startup()
{
    static bool up = [] {
        kivbench::keep_toolkit();
        kiv::windowsHelpersStartup();
        jpatcher_api_setinitfn("jgraphics_init", jgraphics_init);
        jpatcher_api_setinitfn("patcherview_initjuce", patcherview_initjuce);
        jpatcher_api_setinitfn("patcherview_initclass", patcherview_initclass);
        jpatcher_api_setinitfn("jwind_initclass", jwind_initclass);
        jpatcher_api_init();
        jpatchline_draw_install();
        patchlinecomponent_fill_seams();
        windows_init();
        patcher_load_init();
        internals_initclass();
        markup_initclass();
        refbar_initclass();
        refbarwindow_initclass();
        // The list's row objects, as the program registers them.
        obc_initclass();
        return true;
    }();
    benchmark::DoNotOptimize(up);
}

t_dictionary *operators(int categories, int each)
{
    t_dictionary *d = dictionary_new();
    for (int c = 0; c < categories; ++c) {
        t_dictionary *cat = dictionary_new();
        for (int i = 0; i < each; ++i) {
            t_dictionary *e = dictionary_new();
            dictionary_appendsym(e, gensym("digest"), gensym(("operator " + std::to_string(i)).c_str()));
            dictionary_appenddictionary(cat,
                                        gensym(("op" + std::to_string(c) + "_" + std::to_string(i)).c_str()),
                                        reinterpret_cast<t_object *>(e));
        }
        dictionary_appenddictionary(d, gensym(("category" + std::to_string(c)).c_str()),
                                    reinterpret_cast<t_object *>(cat));
    }
    return d;
}

struct Followed {
    t_object *patcher = nullptr, *view = nullptr, *box = nullptr, *bar = nullptr;
    t_dictionary *ops = nullptr;
    t_symbol *ns;
    explicit Followed(const char *name_space) : ns(gensym(name_space))
    {
        startup();
        const std::string text = "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 50, 50, 400, 300 ], "
                                 "\"boxes\" : [ ], \"lines\" : [ ] } }";
        patcher = jpatcher_load_frombuffer("followed.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
        object_attr_setsym(patcher, gensym("classnamespace"), ns);
        box = newobject_sprintf(patcher, "@kivclass newobj @text \"print a\" @patching_rect 10 10 60 22");
        t_atom a[2];
        atom_setobj(a, patcher);
        atom_setsym(a + 1, gensym(""));
        view = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 2, a));
        if (ns != gensym("box")) {
            ops = operators(20, 20);
            ns->thing = reinterpret_cast<t_object *>(ops);
        }
        bar = refbarwindow_drawerview(view);
        void *component = nullptr;
        object_method(bar, gensym("getdrawercomponent"), &component);
    }
    ~Followed()
    {
        object_method(bar, gensym("close"));
        object_free(view);
        object_free(patcher);
        ns->thing = nullptr;
        if (ops)
            object_free(reinterpret_cast<t_object *>(ops));
    }
    void select(bool one)
    {
        t_atom a;
        atom_setobj(&a, box);
        object_attr_setvalueof(view, gensym("selectedboxes"), one ? 1 : 0, &a);
    }
};

void run(benchmark::State &state, const char *ns)
{
    Followed f(ns);
    bool one = false;
    for (auto _ : state) {
        one = !one;
        f.select(one);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_SidebarSelectionChangeOperators(benchmark::State &state)
{
    run(state, "dsp.vek");
}
BENCHMARK(BM_SidebarSelectionChangeOperators)->Unit(benchmark::kMillisecond);

void BM_SidebarSelectionChangeBoxPatcher(benchmark::State &state)
{
    run(state, "box");
}
BENCHMARK(BM_SidebarSelectionChangeBoxPatcher)->Unit(benchmark::kMicrosecond);

} // namespace
