// The benches of the view layer start it as the program does: the toolkit,
// the event contexts, the view and window classes in the model's start-up,
// the box text fields, and cords drawn through the view.
#pragma once

#include "patcher_bench_support.h"
#include "toolkit_bench_support.h"

#include "graphics/jpatchline_draw.h"
#include "kiv_eventcontext.h"
#include "kiv_jwind.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/PatchlineComponent.h"
#include "patcher/view/patcherview.h"
#include "patcher/view/patcherview_juce.h"
#include "ui/windows/helpers_startup.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace kivbench
{

inline void start_view_layer()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    keep_toolkit();
    eventcontext_startup();
    jpatcher_api_setinitfn("jgraphics_init", jgraphics_init);
    jpatcher_api_setinitfn("patcherview_initjuce", patcherview_initjuce);
    jpatcher_api_setinitfn("patcherview_initclass", patcherview_initclass);
    jpatcher_api_setinitfn("jwind_initclass", jwind_initclass);
    jpatcher_api_setinitfn("jed_initclass", jed_initclass);
    jpatcher_api_setinitfn("tarnwind_initclass", tarnwind_initclass);
    kiv::windowsHelpersStartup();
    start_model();
    windows_init();
    jpatchline_draw_install();
    patchlinecomponent_fill_seams();
}

// The same without a display: painting into images needs none, and with
// none nothing waits for it.
inline void start_view_layer_headless()
{
    unsetenv("DISPLAY");
    start_view_layer();
}

// The canvas benches' document: n "+ 1" boxes in a grid of 40 columns of
// 32 units (1,000 boxes fill a 1280 x 800 view), a cord from each box to
// the next.
constexpr int k_grid_columns = 40, k_grid_cell = 32;

inline std::string grid_document(long n)
{
    std::ostringstream s;
    s << "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 0, 0, 1280, 800 ], \"boxes\" : [ ";
    for (long i = 0; i < n; i++)
        s << (i ? ", " : "") << "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"+ 1\", \"id\" : \"obj-"
          << i << "\", \"patching_rect\" : [ " << (i % k_grid_columns) * k_grid_cell + 2 << ", "
          << (i / k_grid_columns) * k_grid_cell + 2
          << ", 28, 18 ], \"numinlets\" : 2, \"numoutlets\" : 1, \"outlettype\" : [ \"int\" ] } }";
    s << " ], \"lines\" : [ ";
    for (long i = 0; i + 1 < n; i++)
        s << (i ? ", " : "") << "{ \"patchline\" : { \"source\" : [ \"obj-" << i
          << "\", 0 ], \"destination\" : [ \"obj-" << i + 1 << "\", 0 ] } }";
    s << " ] } }";
    return s.str();
}

// The canvas of a grid document of n boxes, unlocked, 1280 x 800, made
// once per size; its patcher is the canvas's.
inline PatcherComponent *grid_canvas(long n)
{
    static std::map<long, PatcherComponent *> canvases;
    PatcherComponent *&c = canvases[n];
    if (c)
        return c;
    const std::string text = grid_document(n);
    t_object *patcher =
        jpatcher_load_frombuffer("grid.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
    jpatcher_flushnotifications(patcher);
    t_object *view = jpatcher_window_makeview(patcher, nullptr, 0);
    object_attr_setlong(view, sym("locked"), 0);
    c = patcherview_get_canvas(view);
    c->setBounds(0, 0, 1280, 800);
    c->setVisible(true);
    return c;
}

} // namespace kivbench
