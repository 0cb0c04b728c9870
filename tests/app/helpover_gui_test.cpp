// The started program: the operators' hover help as the code-generation
// editor asks for it (the "operatorhelp" module beside the document stands
// in for that editor): hovering an operator's box shows the dark bubble
// under it with the operator's name and description; a click on the
// canvas dismisses it, a click on its link or its button opens the
// documentation and closes it; an operator with a help patcher beside the document opens that
// patcher instead.
#include "support/x_story.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace
{

namespace fs = std::filesystem;
using kivtest::Geometry;
using kivtest::geometry;
using kivtest::k_menubar;
using kivtest::k_toolbar;
using kivtest::Kivapp;
using kivtest::run;

// The operator's box at (300, 60, 40, 22) of the canvas; the bubble hangs
// under it, 200 wide, centred: canvas x 220 to 420 from y 86.
constexpr int k_boxx = 300, k_boxy = 60, k_boxw = 40, k_boxh = 22;

class HoverHelpStory : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
        folder = fs::temp_directory_path() / ("kiv_helpover_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "home");
        fs::copy_file(fs::path(KIV_TEST_BUNDLE_DIR) / "operatorhelp.kvo", folder / "operatorhelp.kvo");
    }
    void TearDown() override
    {
        app.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // A patcher with the asking box and one operator box with its hint.
    fs::path document(const char *name)
    {
        char text[2048];
        std::snprintf(text, sizeof text,
                      "{ \"patcher\" : { \"fileversion\" : 1, \"classnamespace\" : \"box\", \"rect\" : [ 60, "
                      "60, 760, 420 ], "
                      "\"boxes\" : [ { \"box\" : { \"id\" : \"obj-1\", \"kivclass\" : \"newobj\", \"text\" : "
                      "\"operatorhelp vek\", \"numinlets\" : 0, \"numoutlets\" : 0, \"patching_rect\" : [ "
                      "20, 300, 120, 22 ] "
                      "} }, { \"box\" : { \"id\" : \"obj-2\", \"kivclass\" : \"newobj\", \"text\" : \"+ 5\", "
                      "\"numinlets\" "
                      ": 2, \"numoutlets\" : 1, \"hint\" : \"Adds the right inlet to the left one.\", "
                      "\"patching_rect\" : [ "
                      "%d, %d, %d, %d ] } } ], \"lines\" : [ ] } }",
                      k_boxx, k_boxy, k_boxw, k_boxh);
        std::ofstream(folder / name) << text;
        return folder / name;
    }

    void start(const fs::path &file)
    {
        app = std::make_unique<Kivapp>(std::vector<std::string>{file.string()}, false, folder / "home");
        ASSERT_TRUE(app->waitFor("MIDI is off") || app->waitFor("code: ")) << app->log;
    }

    // The screen point of a canvas point of the window.
    std::string screenPoint(const std::string &window, int x, int y)
    {
        const Geometry g = geometry(window);
        return std::to_string(g.x + k_toolbar + x) + " " + std::to_string(g.y + k_menubar + k_toolbar + y);
    }

    // Moves onto the operator's box in two steps (the first move may only
    // enter the window) until the help is asked for.
    bool hoverOperator(const std::string &window)
    {
        for (int attempt = 0; attempt < 4; attempt++) {
            run("xdotool mousemove " + screenPoint(window, 200, 200));
            app->drain(150);
            run("xdotool mousemove " + screenPoint(window, k_boxx + 10, k_boxy + 8));
            app->drain(100);
            run("xdotool mousemove " + screenPoint(window, k_boxx + 12, k_boxy + 10));
            if (app->waitFor("helpover made for +", 3000))
                return true;
        }
        return false;
    }

    fs::path screenshot(const std::string &suffix)
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        return kivtest::screenshot_path(
            (std::string(info->test_suite_name()) + "." + info->name() + suffix + ".png").c_str());
    }

    // Of the bubble's body (canvas x 230 to 410, y 110 to 130, under the
    // link line), how many pixels are of its dark greys; and how many of its
    // text's near-white.
    std::pair<int, int> bubblePixels(const std::string &window, const std::string &shot)
    {
        const fs::path file = screenshot(shot);
        run("import -window root '" + file.string() + "' 2>/dev/null");
        const juce::Image image = juce::ImageFileFormat::loadFrom(juce::File(file.string()));
        const Geometry g = geometry(window);
        int dark = 0, light = 0;
        for (int y = 92; y < 150; y++)
            for (int x = 230; x < 410; x++) {
                const juce::Colour c = image.getPixelAt(g.x + k_toolbar + x, g.y + k_menubar + k_toolbar + y);
                const float b = c.getBrightness();
                dark += b > 0.1f && b < 0.45f && std::abs(c.getRed() - c.getBlue()) < 8;
                light += b > 0.8f;
            }
        return {dark, light};
    }

    // Waits for the bubble to go from the screen.
    bool bubbleGone(const std::string &window, const std::string &shot)
    {
        for (int i = 0; i < 20; i++) {
            if (bubblePixels(window, shot).first < 200)
                return true;
            app->drain(200);
        }
        return false;
    }

    fs::path folder;
    std::unique_ptr<Kivapp> app;
};

} // namespace

TEST_F(HoverHelpStory, HoveringAnOperatorShowsItsBubbleAndAClickElsewhereDismissesIt)
{
    const std::string w = (start(document("operators.kivpat")), app->waitForWindow("operators"));
    ASSERT_FALSE(w.empty()) << app->log;
    app->drain(500);
    const auto before = bubblePixels(w, ".before");
    EXPECT_LT(before.first, 200) << "no bubble before the hover";
    ASSERT_TRUE(hoverOperator(w)) << app->log;
    EXPECT_TRUE(app->waitFor("helpover height")) << app->log;
    std::pair<int, int> shown{0, 0};
    for (int i = 0; i < 20 && shown.first < 3000; i++) {
        app->drain(200);
        shown = bubblePixels(w, ".shown");
    }
    EXPECT_GT(shown.first, 3000) << "the dark bubble hangs under the box";
    EXPECT_GT(shown.second, 30) << "its white text shows";

    // A click on the canvas away from the bubble closes it, and the help goes.
    run("xdotool mousemove " + screenPoint(w, 600, 320) + " click 1");
    EXPECT_TRUE(app->waitFor("helpover freed", 5000)) << app->log;
    EXPECT_TRUE(bubbleGone(w, ".dismissed"));
    EXPECT_TRUE(app->alive()) << app->log;
}

TEST_F(HoverHelpStory, ItsLinkAndItsButtonOpenTheDocumentationAndCloseTheBubble)
{
    const std::string w = (start(document("linked.kivpat")), app->waitForWindow("linked"));
    ASSERT_FALSE(w.empty()) << app->log;
    app->drain(500);
    // The pop-up's top left on the canvas; the link is the operator's name
    // on the first line of text (the markup's border of 8 inside the body
    // that starts 16 below the top), the button sits at (182, 20).
    const int ox = k_boxx + k_boxw / 2 - 100, oy = k_boxy + k_boxh + 4;
    const struct {
        const char *name;
        int x, y;
    } targets[] = {{"link", ox + 8 + 3, oy + 16 + 8 + 6}, {"button", ox + 182 + 6, oy + 20 + 6}};
    for (const auto &t : targets) {
        app->log.clear();
        ASSERT_TRUE(hoverOperator(w)) << t.name << "\n" << app->log;
        for (int i = 0; i < 20 && bubblePixels(w, std::string(".shown-") + t.name).first < 3000; i++)
            app->drain(200);
        // A click on its text elsewhere keeps it.
        run("xdotool mousemove " + screenPoint(w, ox + 100, oy + 52) + " click 1");
        app->drain(800);
        EXPECT_EQ(app->log.find("helpover freed"), std::string::npos) << t.name << "\n" << app->log;
        run("xdotool mousemove " + screenPoint(w, t.x, t.y));
        app->drain(200);
        run("xdotool click 1");
        EXPECT_TRUE(app->waitFor("helpover freed", 5000)) << t.name << "\n" << app->log;
        EXPECT_TRUE(bubbleGone(w, std::string(".closed-") + t.name)) << t.name << "\n" << app->log;
    }
    EXPECT_TRUE(app->alive()) << app->log;
}

TEST_F(HoverHelpStory, AnOperatorWithAHelpPatcherOpensThatPatcher)
{
    std::ofstream(folder / "vek-plus.kivhelp")
        << "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 100, 100, 400, 300 ], \"boxes\" : [ { "
           "\"box\" : "
           "{ \"id\" : \"obj-1\", \"kivclass\" : \"newobj\", \"text\" : \"print #1\", \"patching_rect\" : [ "
           "10, "
           "10, 80, 20 ], \"numinlets\" : 1, \"numoutlets\" : 0 } } ], \"lines\" : [ ] } }";
    const std::string w = (start(document("helped.kivpat")), app->waitForWindow("helped"));
    ASSERT_FALSE(w.empty()) << app->log;
    app->drain(500);
    bool opened = false;
    for (int attempt = 0; attempt < 4 && !opened; attempt++) {
        run("xdotool mousemove " + screenPoint(w, 200, 200));
        app->drain(150);
        run("xdotool mousemove " + screenPoint(w, k_boxx + 10, k_boxy + 8));
        app->drain(100);
        run("xdotool mousemove " + screenPoint(w, k_boxx + 12, k_boxy + 10));
        opened = app->waitFor("help patcher opened", 3000);
    }
    ASSERT_TRUE(opened) << app->log;
    EXPECT_FALSE(app->waitForWindow("vek-plus").empty()) << "the help patcher's window shows\n" << app->log;
    run("import -window root '" + screenshot("").string() + "' 2>/dev/null");
    EXPECT_EQ(app->log.find("helpover made"), std::string::npos) << "no bubble beside it";
    EXPECT_TRUE(app->alive()) << app->log;
}
