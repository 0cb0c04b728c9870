// The patcher view suites: the kernel, the patcher model with its view
// layer and the windows layer brought up in the program's order, and
// documents loaded from text.
#pragma once

#include "graphics/jpatchline_draw.h"
#include "kernel/object/startup.h"
#include "kiv.h"
#include "kiv_eventcontext.h"
#include "kiv_jpatcher_api.h"
#include "objects/objects.h"
#include "model/document/patcher_load.h"
#include "patcher/view/PatchlineComponent.h"
#include "patcher/view/patcherview.h"
#include "patcher/view/patcherview_juce.h"
#include "patcher/view/systemclip.h"
#include "ui/windows/helpers_startup.h"

#include "support/gui_fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace kivtest
{

inline void view_layer_startup()
{
    // As the program does: object boxes get their text fields, cords paint
    // into the view's drawing context.
    kiv::windowsHelpersStartup();
    jpatcher_api_setinitfn("jgraphics_init", jgraphics_init);
    jpatcher_api_setinitfn("patcherview_initjuce", patcherview_initjuce);
    jpatcher_api_setinitfn("patcherview_initclass", patcherview_initclass);
    jpatcher_api_setinitfn("jwind_initclass", jwind_initclass);
    jpatcher_api_setinitfn("jed_initclass", jed_initclass);
    jpatcher_api_setinitfn("tarnwind_initclass", tarnwind_initclass);
    jpatcher_api_init();
    jpatchline_draw_install();
    // After the model, which installs its own entries of the cords' table
    // at its class set-up: the view's drawing context joins them.
    patchlinecomponent_fill_seams();
    systemclip_install();
    windows_init();
    patcher_load_init();
}

// A document with that rectangle and optional extra top-level entries.
inline t_object *load_document(const char *name, double x, double y, double w, double h,
                               const std::string &extra = "")
{
    std::string text = "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ " + std::to_string(x) + ", " +
                       std::to_string(y) + ", " + std::to_string(w) + ", " + std::to_string(h) + " ]" +
                       extra + ", \"boxes\" : [ ], \"lines\" : [ ] } }";
    return jpatcher_load_frombuffer(name, 0, text.c_str(), long(text.size()), 0, nullptr);
}

// In a window's picture of a patcher's canvas (its top-left at `origin`),
// each cord tall enough to leave a stretch between its boxes shows there,
// over the background; the number of cords checked.
inline int expect_cords_shown(const juce::Image &img, t_object *patcher, juce::Point<int> origin, double zoom,
                              juce::Colour background, const std::string &label)
{
    int cords = 0;
    for (t_object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l)) {
        t_rect r{};
        object_method(l, gensym("getbounds"), &r);
        const juce::Rectangle<int> at =
            juce::Rectangle<double>(r.x * zoom, r.y * zoom, r.width * zoom, r.height * zoom).toNearestInt() +
            origin;
        if (!img.getBounds().contains(at) || at.getHeight() < 12)
            continue;
        // The middle third of the cord's height lies between its boxes.
        const juce::Rectangle<int> middle =
            at.withTrimmedTop(at.getHeight() / 3).withTrimmedBottom(at.getHeight() / 3).expanded(1, 0);
        EXPECT_GT(drawn_pixels(img, middle, background), 2) << label << ": a cord at " << at.toString();
        ++cords;
    }
    return cords;
}

// How many pixels of two pictures of one size differ.
inline int differing_pixels(const juce::Image &a, const juce::Image &b)
{
    int n = 0;
    for (int y = 0; y < a.getHeight(); y++)
        for (int x = 0; x < a.getWidth(); x++)
            n += a.getPixelAt(x, y) != b.getPixelAt(x, y);
    return n;
}

// The entry point of a view suite without a display: the canvas runs as
// the program does without one, over the kernel, the view layer and the
// built-in objects; `more` starts what the suite adds of its own.
inline int view_headless_main(int argc, char **argv, void (*more)() = nullptr)
{
    unsetenv("DISPLAY");
    ::testing::InitGoogleTest(&argc, argv);
    kernel_startup();
    eventcontext_startup();
    view_layer_startup();
    internals_initclass();
    if (more)
        more();
    return RUN_ALL_TESTS();
}

// The entry point of a view suite that opens windows: the kernel, then (in
// the run, once the display is there) the view layer with the built-in
// objects.
inline int view_gui_main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new JuceDisplayEnvironment);
    kernel_startup();
    eventcontext_startup();
    struct Layer : ::testing::Environment {
        void SetUp() override
        {
            view_layer_startup();
            internals_initclass();
        }
        void TearDown() override
        {
            windows_shutdown();
            patcherview_uninitjuce();
        }
    };
    ::testing::AddGlobalTestEnvironment(new Layer);
    return RUN_ALL_TESTS();
}

} // namespace kivtest
