// The Watchpoints window's column headers in the started program: with the
// clue window open, the pointer over a header shows that column's clue.
#include "support/x_story.h"

#include <gtest/gtest.h>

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
using kivtest::settle;
using kivtest::wait_until;
using kivtest::xdotool;

class WatchpointsStory : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
        folder = fs::temp_directory_path() / ("kiv_watch_clues_" + std::to_string(getpid()));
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

    // A right click at the point opens a pop-up menu; its line (22 high,
    // from the pointer down) is chosen.
    bool chooseFromMenu(int x, int y, int line)
    {
        for (int attempt = 0; attempt < 2; attempt++) {
            xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 3");
            if (!app->waitForWindow("menu", 8000).empty())
                break;
        }
        if (app->window("menu").empty())
            return false;
        settle(200);
        xdotool("mousemove " + std::to_string(x + 30) + " " + std::to_string(y + 11 + 22 * line));
        settle(150);
        xdotool("click 1");
        wait_until([&] { return app->window("menu").empty(); }, 5000);
        settle(250);
        return true;
    }
    // Dark pixels of the window below its menu bar: how much text it shows.
    int textPixels(const Geometry &g)
    {
        return kivtest::dark_pixels(g.x, g.y + k_menubar, g.width, g.height - k_menubar);
    }

    fs::path folder;
    std::unique_ptr<Kivapp> app;
};

TEST_F(WatchpointsStory, TheColumnHeadersShowTheirCluesInTheClueWindow)
{
    // The clue window opens from the document itself; "+" feeds "print".
    const fs::path doc = folder / "watched.kivpat";
    std::ofstream(doc) << R"({ "patcher" : { "fileversion" : 1, "rect" : [ 40, 60, 400, 300 ], "locked" : 0,
        "boxes" : [
        { "box" : { "kivclass" : "newobj", "text" : "loadbang", "id" : "obj-1", "numinlets" : 1, "numoutlets" : 1,
          "patching_rect" : [ 200, 20, 60, 22 ] } },
        { "box" : { "kivclass" : "message", "text" : ";kiv showclue", "id" : "obj-2", "numinlets" : 1,
          "numoutlets" : 1, "patching_rect" : [ 200, 60, 100, 22 ] } },
        { "box" : { "kivclass" : "newobj", "text" : "+ 5", "id" : "obj-3", "numinlets" : 2, "numoutlets" : 1,
          "patching_rect" : [ 40, 40, 40, 22 ] } },
        { "box" : { "kivclass" : "newobj", "text" : "print sum", "id" : "obj-4", "numinlets" : 1, "numoutlets" : 0,
          "patching_rect" : [ 40, 160, 70, 22 ] } } ],
        "lines" : [ { "patchline" : { "source" : [ "obj-1", 0 ], "destination" : [ "obj-2", 0 ] } },
                    { "patchline" : { "source" : [ "obj-3", 0 ], "destination" : [ "obj-4", 0 ] } } ] } })";
    app = std::make_unique<Kivapp>(std::vector<std::string>{doc.string()}, false, folder / "home");
    ASSERT_TRUE(app->waitFor("MIDI is off") || app->waitFor("code: ")) << app->log;
    const std::string w = app->waitForWindow("watched");
    const std::string clue = app->waitForWindow("Clue");
    ASSERT_FALSE(w.empty() || clue.empty()) << app->log;
    settle(500);
    const Geometry g = geometry(w);
    // The cord runs down from "+"'s outlet, 9 in from the box's left.
    const int cx = g.x + k_toolbar + 49, cy = g.y + k_menubar + k_toolbar + 110;
    ASSERT_TRUE(chooseFromMenu(cx, cy, 0)) << "Add Watchpoint\n" << app->log;
    ASSERT_TRUE(chooseFromMenu(cx, cy, 1)) << "Show Watchpoints\n" << app->log;
    const std::string list = app->waitForWindow("Watchpoints");
    ASSERT_FALSE(list.empty()) << app->log;
    // Apart, so that neither covers the other.
    xdotool("windowmove --sync " + list + " 520 60");
    xdotool("windowmove --sync " + clue + " 20 420");
    settle(600);
    const Geometry t = geometry(list), c = geometry(clue);
    ASSERT_LT(c.x + c.width, t.x) << "the clue window beside the Watchpoints window";

    // Over the table's rows first, where no header clue is written.
    xdotool("mousemove " + std::to_string(t.x + 200) + " " + std::to_string(t.y + t.height - 20));
    settle(400);
    const int before = textPixels(c);
    kivtest::shoot_screen(".before");
    // The Count column's header: after number 22, Action 50, Sender,
    // Patcher and Value 75 each.
    const int hx = t.x + 22 + 50 + 75 + 75 + 75 + 30, hy = t.y + k_menubar + 10;
    xdotool("mousemove " + std::to_string(hx) + " " + std::to_string(hy));
    settle(150);
    xdotool("mousemove " + std::to_string(hx + 2) + " " + std::to_string(hy));
    EXPECT_TRUE(wait_until([&] { return textPixels(c) > before + 40; }, 5000))
        << "the Count column's clue shows";
    kivtest::shoot_screen(".count");
    const int count = textPixels(c);
    // The Sender column: another text.
    const int sx = t.x + 22 + 50 + 30;
    xdotool("mousemove " + std::to_string(sx) + " " + std::to_string(hy));
    settle(150);
    xdotool("mousemove " + std::to_string(sx + 2) + " " + std::to_string(hy));
    EXPECT_TRUE(wait_until([&] { return textPixels(c) != count; }, 5000)) << "another column, another text";
    kivtest::shoot_screen(".sender");
    EXPECT_TRUE(app->alive()) << app->log;
}

} // namespace
