// The started program: a hover box reports a bpatcher as the box under the
// pointer while the pointer is over the patcher it shows, and as left once
// the pointer goes; a patcher whose background is half transparent shows
// it solid in its window; the frozen cover takes the parameter layer's
// freeze colour.
#include "support/x_story.h"

#include "params/param_colors.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/PatcherDisableScreen.h"

#include "kiv_dictionary.h"
#include "kiv_parameter.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{

namespace fs = std::filesystem;
using kivtest::Geometry;
using kivtest::geometry;
using kivtest::k_menubar;
using kivtest::k_toolbar;
using kivtest::Kivapp;
using kivtest::run;
using kivtest::settle;

class ViewRelays : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
        folder = fs::temp_directory_path() / ("kiv_viewrelays_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "home");
    }
    void TearDown() override
    {
        kivtest::shoot_screen("");
        app.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // Opens the document written under that name; its window.
    std::string open(const char *name, const std::string &text)
    {
        std::ofstream(folder / name) << text;
        app = std::make_unique<Kivapp>(std::vector<std::string>{(folder / name).string()}, false,
                                       folder / "home");
        if (!app->waitFor("MIDI is off") && !app->waitFor("code: "))
            return {};
        const std::string w = app->waitForWindow(fs::path(name).stem().string());
        settle(600);
        return w;
    }
    // The pointer to a point of the window's canvas.
    void pointTo(const std::string &window, int x, int y)
    {
        const Geometry g = geometry(window);
        run("xdotool mousemove " + std::to_string(g.x + k_toolbar + x) + " " +
            std::to_string(g.y + k_menubar + k_toolbar + y));
        settle(300);
    }
    fs::path folder;
    std::unique_ptr<Kivapp> app;
};

TEST_F(ViewRelays, AHoverBoxTakesTheBpatcherUnderThePointerForTheBoxItIs)
{
    // The bpatcher "held" at (200, 60), 200 x 140, shows a patcher with a
    // box at (20, 20); the hover box's entering and leaving go to prints.
    const std::string doc = R"({ "patcher" : { "fileversion" : 1, "rect" : [ 60, 60, 640, 420 ], "boxes" : [
        { "box" : { "id" : "obj-1", "kivclass" : "newobj", "text" : "hover", "numinlets" : 1, "numoutlets" : 4,
          "patching_rect" : [ 20, 20, 60, 22 ] } },
        { "box" : { "id" : "obj-2", "kivclass" : "newobj", "text" : "print entered", "numinlets" : 1,
          "numoutlets" : 0, "patching_rect" : [ 20, 300, 90, 22 ] } },
        { "box" : { "id" : "obj-3", "kivclass" : "newobj", "text" : "print left", "numinlets" : 1,
          "numoutlets" : 0, "patching_rect" : [ 130, 300, 90, 22 ] } },
        { "box" : { "id" : "obj-4", "kivclass" : "bpatcher", "embed" : 1, "varname" : "held",
          "patching_rect" : [ 200, 60, 200, 140 ], "patcher" : { "fileversion" : 1, "rect" : [ 0, 0, 200, 140 ],
          "boxes" : [ { "box" : { "id" : "obj-5", "kivclass" : "newobj", "text" : "t b", "numinlets" : 1,
          "numoutlets" : 1, "patching_rect" : [ 20, 20, 40, 22 ] } } ], "lines" : [ ] } } } ],
        "lines" : [
        { "patchline" : { "source" : [ "obj-1", 0 ], "destination" : [ "obj-2", 0 ] } },
        { "patchline" : { "source" : [ "obj-1", 2 ], "destination" : [ "obj-3", 0 ] } } ] } })";
    const std::string w = open("hovered.kivpat", doc);
    ASSERT_FALSE(w.empty()) << app->log;
    pointTo(w, 500, 250);
    // Straight onto the empty part of the held patcher, over its box, back
    // onto the empty part: the bpatcher was entered once.
    pointTo(w, 330, 150);
    EXPECT_TRUE(app->waitFor("entered: held", 5000)) << app->log;
    pointTo(w, 235, 90);
    pointTo(w, 330, 160);
    app->drain(300);
    EXPECT_EQ(app->log.find("left: held"), std::string::npos) << "still over the bpatcher\n" << app->log;
    // Off it: left.
    pointTo(w, 500, 250);
    EXPECT_TRUE(app->waitFor("left: held", 5000)) << app->log;
    EXPECT_TRUE(app->alive()) << app->log;
}

TEST_F(ViewRelays, AHalfTransparentBackgroundShowsSolidInItsWindow)
{
    const std::string doc = R"({ "patcher" : { "fileversion" : 1, "rect" : [ 80, 80, 420, 300 ], "locked" : 1,
        "bgcolor" : [ 0.0, 0.0, 1.0, 0.5 ], "locked_bgcolor" : [ 0.0, 0.0, 1.0, 0.5 ],
        "boxes" : [ ], "lines" : [ ] } })";
    const std::string w = open("seethrough.kivpat", doc);
    ASSERT_FALSE(w.empty()) << app->log;
    const Geometry g = geometry(w);
    const juce::Image screen = kivtest::screen_image();
    ASSERT_TRUE(screen.isValid());
    const juce::Colour c = screen.getPixelAt(g.x + k_toolbar + 200, g.y + k_menubar + k_toolbar + 120);
    EXPECT_EQ(c.getBlue(), 255) << c.toDisplayString(false);
    EXPECT_LT(c.getRed(), 10) << "the colour itself, not blended with what lies under it: "
                              << c.toDisplayString(false);
    EXPECT_LT(c.getGreen(), 10) << c.toDisplayString(false);
    EXPECT_TRUE(app->alive()) << app->log;
}

// The colour the frozen cover shows is the freeze colour among the
// parameter layer's defaults, and the host's own once it hands it over.
TEST(FrozenCover, TakesTheParameterLayersFreezeColour)
{
    parameter_init();
    t_jrgba freeze{};
    tarn_default_color_rgba(&freeze, 42);
    ASSERT_EQ(std::string(tarn_default_color_symbol(42)->name), "freeze_color");
    const juce::Colour expected =
        juce::Colour::fromFloatRGBA(float(freeze.red), float(freeze.green), float(freeze.blue), 1.0f);
    EXPECT_EQ(PatcherComponent::frozenSourceColour(), expected);
    EXPECT_EQ(PatcherComponentDisableScreen::frozenColour(PatcherComponent::frozenSourceColour()).getAlpha(),
              100);

    t_dictionary *d = dictionary_new();
    t_atom rgba[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(rgba + i, i == 1 || i == 3 ? 1.0 : 0.0);
    dictionary_appendatoms(d, gensym("freeze_color"), 4, rgba);
    param_global_colors_changed(param_global_new(), d);
    EXPECT_EQ(PatcherComponent::frozenSourceColour(), juce::Colour(0, 255, 0)) << "the host's colour";
    object_free(d);
}

} // namespace
