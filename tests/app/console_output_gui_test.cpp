// The console as a patcher window shows it, in the started program: a row
// posted while the window is up puts a badge on the window's console button
// (red for an error); a print box's "Show Output" from its box menu opens
// the window's console sidebar filtered to that box's rows alone; a print
// box with `popup` shows what it prints in a bubble beside it.
#include "support/x_story.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

namespace fs = std::filesystem;
using kivtest::Geometry;
using kivtest::geometry;
using kivtest::Kivapp;
using kivtest::settle;
using kivtest::wait_until;
using kivtest::xdotool;

// [bang( into [print hello], and [foo( into [+ 1], which says it does not
// understand it: one plain row and one error row, each at a click.
const char *const k_document = R"({ "patcher" : { "fileversion" : 1, "rect" : [ 60, 100, 500, 300 ],
 "boxes" : [ { "box" : { "kivclass" : "message", "text" : "bang", "id" : "obj-1", "numinlets" : 2,
   "numoutlets" : 1, "patching_rect" : [ 20, 20, 50, 22 ] } },
 { "box" : { "kivclass" : "newobj", "text" : "print hello", "id" : "obj-2", "numinlets" : 1,
   "numoutlets" : 0, "patching_rect" : [ 20, 70, 80, 22 ] } },
 { "box" : { "kivclass" : "message", "text" : "foo", "id" : "obj-3", "numinlets" : 2,
   "numoutlets" : 1, "patching_rect" : [ 200, 20, 40, 22 ] } },
 { "box" : { "kivclass" : "newobj", "text" : "+ 1", "id" : "obj-4", "numinlets" : 2,
   "numoutlets" : 1, "patching_rect" : [ 200, 70, 40, 22 ] } } ],
 "lines" : [ { "patchline" : { "source" : [ "obj-1", 0 ], "destination" : [ "obj-2", 0 ] } },
 { "patchline" : { "source" : [ "obj-3", 0 ], "destination" : [ "obj-4", 0 ] } } ] } })";

class ConsoleOutputStory : public ::testing::Test
{
  protected:
    void SetUp() override { start(k_document); }
    void start(const std::string &document)
    {
        ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
        folder = fs::temp_directory_path() / ("kiv_console_output_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "home");
        std::ofstream(folder / "output.kivpat") << document;
        app = std::make_unique<Kivapp>(std::vector<std::string>{(folder / "output.kivpat").string()}, false,
                                       folder / "home");
        ASSERT_TRUE(app->waitFor("MIDI is off") || app->waitFor("code: ")) << app->log;
        window = app->waitForWindow("output");
        ASSERT_FALSE(window.empty()) << app->log;
        // The toolkit places a new window after showing it.
        settle(1500);
        w = geometry(window);
        xdotool("windowfocus --sync " + window);
        settle(300);
    }
    void TearDown() override
    {
        kivtest::shoot_screen("");
        app.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // A point of the canvas: below the menu bar and the top toolbar, right
    // of the left toolbar.
    void clickCanvas(double x, double y, int button = 1)
    {
        xdotool("mousemove " + std::to_string(w.x + kivtest::k_toolbar + int(x)) + " " +
                std::to_string(w.y + kivtest::k_menubar + kivtest::k_toolbar + int(y)) + " click " +
                std::to_string(button));
        settle(600);
    }

    // The badge is drawn over the top right of the console button, the last
    // of the right toolbar's four: pixels of the given kind there.
    int badgePixels(bool red)
    {
        const juce::Image screen = kivtest::screen_image();
        int n = 0;
        const int cx = w.x + w.width - 17, cy = w.y + kivtest::k_menubar + kivtest::k_toolbar + 163;
        for (int y = cy - 12; y < cy - 4; y++)
            for (int x = cx + 1; x < cx + 11; x++) {
                const juce::Colour c = screen.getPixelAt(x, y);
                if (red ? (c.getFloatRed() > 0.8f && c.getFloatGreen() < 0.45f)
                        : (c.getBrightness() < 0.3f && c.getFloatRed() < 0.4f))
                    n++;
            }
        return n;
    }

    // The program's visible windows.
    int shownWindows()
    {
        const std::string ids =
            kivtest::run("xdotool search --onlyvisible --pid " + std::to_string(app->pid) + " 2>/dev/null");
        return int(std::count(ids.begin(), ids.end(), '\n'));
    }

    fs::path folder;
    std::unique_ptr<Kivapp> app;
    std::string window;
    Geometry w;
};

// The same document, its print box with `popup` on.
class PopupStory : public ConsoleOutputStory
{
  protected:
    void SetUp() override
    {
        std::string document = k_document;
        const std::string print = R"("text" : "print hello")";
        document.replace(document.find(print), print.size(), R"("text" : "print hello @popup 1")");
        start(document);
    }
};

TEST_F(ConsoleOutputStory, TheConsoleButtonShowsANewRowAndAnErrorByItsBadge)
{
    const int darkBefore = badgePixels(false);
    ASSERT_EQ(badgePixels(true), 0) << "no badge before anything is posted";
    // The document opens locked: a click sends the message box's message.
    clickCanvas(40, 30);
    ASSERT_TRUE(app->waitFor("hello: bang")) << app->log;
    EXPECT_TRUE(wait_until([&] { return badgePixels(false) > darkBefore + 10; }, 5000))
        << "the new-row badge";
    kivtest::shoot_screen(".newrow");
    EXPECT_EQ(badgePixels(true), 0) << "not red for a plain row";
    clickCanvas(215, 30);
    ASSERT_TRUE(app->waitFor("doesn't understand")) << app->log;
    EXPECT_TRUE(wait_until([&] { return badgePixels(true) > 10; }, 5000)) << "the error badge";
    EXPECT_TRUE(app->alive()) << app->log;
}

TEST_F(ConsoleOutputStory, ShowOutputOfAPrintBoxShowsOnlyItsRowsInTheWindowsConsole)
{
    clickCanvas(40, 30);
    clickCanvas(215, 30);
    ASSERT_TRUE(app->waitFor("doesn't understand")) << app->log;
    // Unlocked, the box menu of the print box (a pop-up click on it) begins
    // with its class's own item under its header.
    xdotool("key --clearmodifiers ctrl+e");
    settle(600);
    std::string menu;
    for (int attempt = 0; attempt < 2 && menu.empty(); attempt++) {
        clickCanvas(50, 80, 3);
        menu = app->waitForWindow("menu", 5000);
    }
    ASSERT_FALSE(menu.empty()) << "no box menu: " << app->log;
    settle(300);
    kivtest::shoot_screen(".menu");
    const Geometry m = geometry(menu);
    xdotool("mousemove " + std::to_string(m.x + 40) + " " + std::to_string(m.y + 30));
    settle(300);
    xdotool("click 1");
    settle(1500);
    kivtest::shoot_screen(".shown");
    // The sidebar's console, right of the canvas where the window grew for
    // it (the drawer begins where the right toolbar was): one search row
    // (Object is print) above its list, whose first row is the print box's
    // short line and whose second, where the error would follow, is empty.
    const int listTop = w.y + kivtest::k_menubar + kivtest::k_toolbar + 54;
    const int drawerLeft = w.x + w.width - kivtest::k_toolbar;
    const auto ink = [&](int row, int from, int width) {
        return kivtest::dark_pixels(drawerLeft + from, listTop + 18 * row + 2, width, 13, 0.45f);
    };
    EXPECT_TRUE(wait_until([&] { return ink(0, 8, 80) > 0; }, 5000)) << "the print box's row";
    EXPECT_EQ(ink(0, 103, 200), 0) << "not the long line about MIDI";
    EXPECT_EQ(ink(1, 8, 250), 0) << "the error row is filtered out";
    EXPECT_TRUE(app->alive()) << app->log;
}

TEST_F(PopupStory, APrintBoxWithPopupShowsWhatItPrintsInABubbleBesideIt)
{
    const int before = shownWindows();
    clickCanvas(40, 30);
    ASSERT_TRUE(app->waitFor("hello: bang")) << app->log;
    EXPECT_TRUE(wait_until([&] { return shownWindows() > before; }, 1200)) << "a bubble beside the box";
    kivtest::shoot_screen(".bubble");
    // It fades after a while.
    EXPECT_TRUE(wait_until([&] { return shownWindows() == before; }, 5000));
    EXPECT_TRUE(app->alive()) << app->log;
}

} // namespace
