// Find in the started program: Ctrl+F opens the find bar, the typed text
// finds its boxes, and Return tinges each match for a moment on the canvas.
#include "support/x_story.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{

namespace fs = std::filesystem;
using kivtest::k_menubar;
using kivtest::k_toolbar;
using kivtest::Kivapp;
using kivtest::settle;
using kivtest::xdotool;

class FindStory : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
        folder = fs::temp_directory_path() / ("kiv_find_story_" + std::to_string(getpid()));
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
    fs::path folder;
    std::unique_ptr<Kivapp> app;
};

// How much bluer than the canvas a point beside a box is: the tinge covers
// the box and a margin around it.
int blueness(const juce::Image &screen, int x, int y)
{
    const juce::Colour c = screen.getPixelAt(x, y);
    return int(c.getBlue()) - int(c.getRed());
}

TEST_F(FindStory, ReturnInTheFindBarTingesEachMatch)
{
    const fs::path file = folder / "found.kivpat";
    std::ofstream(file) << R"({ "patcher" : { "fileversion" : 1, "rect" : [ 100, 100, 640, 420 ],
        "locked" : 0, "boxes" : [
        { "box" : { "kivclass" : "newobj", "text" : "+ 1", "id" : "obj-1", "numinlets" : 2,
          "numoutlets" : 1, "patching_rect" : [ 60, 50, 40, 22 ] } },
        { "box" : { "kivclass" : "newobj", "text" : "print", "id" : "obj-2", "numinlets" : 1,
          "numoutlets" : 0, "patching_rect" : [ 60, 150, 40, 22 ] } },
        { "box" : { "kivclass" : "newobj", "text" : "+ 2", "id" : "obj-3", "numinlets" : 2,
          "numoutlets" : 1, "patching_rect" : [ 300, 150, 40, 22 ] } } ], "lines" : [ ] } })";
    app = std::make_unique<Kivapp>(std::vector<std::string>{file.string()}, false, folder / "home");
    ASSERT_TRUE(app->waitFor("code: ")) << app->log;
    const std::string w = app->waitForWindow("found");
    ASSERT_FALSE(w.empty()) << app->log;
    settle(500);
    const kivtest::Geometry g = kivtest::geometry(w);
    xdotool("windowfocus --sync " + w);
    settle(200);
    xdotool("key --clearmodifiers ctrl+f");
    settle(700);
    xdotool("type --delay 40 '+'");
    settle(1500);
    // The find bar sits above the canvas, which it moves down by its height.
    const int bar = 24;
    const int left = g.x + k_toolbar, top = g.y + k_menubar + k_toolbar + bar;
    // A box's left edge, two units out: inside the tinge's margin.
    auto beside = [&](const juce::Image &s, int bx, int by) {
        return blueness(s, left + bx - 2, top + by + 11);
    };
    const juce::Image before = kivtest::screen_image();
    xdotool("key Return");
    settle(250);
    const juce::Image tinged = kivtest::screen_image();
    kivtest::shoot_screen(".tinged");
    for (auto [bx, by] : {std::pair{60, 50}, {300, 150}})
        EXPECT_GT(beside(tinged, bx, by), beside(before, bx, by) + 25)
            << "the match at " << bx << "," << by << " is tinged";
    EXPECT_LT(beside(tinged, 60, 150), beside(before, 60, 150) + 10) << "the box that does not match is not";
    EXPECT_TRUE(app->alive()) << app->log;
}

} // namespace
