// The benches of the view layer start it as the program does: the toolkit,
// the event contexts, the view and window classes in the model's start-up,
// the box text fields, and cords drawn through the view.
#pragma once

#include "patcher_bench_support.h"

#include "graphics/jpatchline_draw.h"
#include "kiv_eventcontext.h"
#include "kiv_jwind.h"
#include "patcher/view/PatchlineComponent.h"
#include "patcher/view/patcherview.h"
#include "patcher/view/patcherview_juce.h"
#include "ui/windows/helpers_startup.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kivbench
{

inline void start_view_layer()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    static auto *juce = new juce::ScopedJuceInitialiser_GUI();
    (void)juce;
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

} // namespace kivbench
