// The started program: Window > Clue Window opens the clue window, which
// then explains the box under the pointer and opens again at the next start
// when the program quits with it open; a patcher with a hover box reports,
// through print boxes into the console, the boxes the pointer enters and
// leaves, at once and in tracking mode.
#include "support/x_story.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <chrono>
#include <csignal>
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
using kivtest::settle;

std::string box(const char *id, const char *kivclass, const char *text, const char *varname, double x,
                double y, double w, double h, int outlets = 0)
{
    char b[512];
    std::snprintf(
        b, sizeof b,
        "{ \"box\" : { \"id\" : \"%s\", \"kivclass\" : \"%s\", \"text\" : \"%s\", \"numinlets\" : 1, "
        "\"numoutlets\" : %d, \"patching_rect\" : [ %g, %g, %g, %g ]%s%s%s } }",
        id, kivclass, text, outlets, x, y, w, h, varname ? ", \"varname\" : \"" : "", varname ? varname : "",
        varname ? "\"" : "");
    return b;
}

std::string cord(const char *from, int outlet, const char *to)
{
    return std::string("{ \"patchline\" : { \"source\" : [ \"") + from + "\", " + std::to_string(outlet) +
           " ], \"destination\" : [ \"" + to + "\", 0 ] } }";
}

class ClueAndHover : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
        folder = fs::temp_directory_path() / ("kiv_cluehover_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "home");
    }
    void TearDown() override
    {
        app.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // A document of the boxes and cords, in a window wide enough for the
    // whole menu bar.
    fs::path document(const char *name, const std::vector<std::string> &boxes,
                      const std::vector<std::string> &cords, const char *more = "")
    {
        std::string text = "{ \"patcher\" : { \"fileversion\" : 1, \"classnamespace\" : \"box\", "
                           "\"rect\" : [ 60, 60, 760, 420 ], " +
                           std::string(more) + "\"boxes\" : [ ";
        for (size_t i = 0; i < boxes.size(); i++)
            text += (i ? ", " : "") + boxes[i];
        text += " ], \"lines\" : [ ";
        for (size_t i = 0; i < cords.size(); i++)
            text += (i ? ", " : "") + cords[i];
        text += " ] } }";
        std::ofstream(folder / name) << text;
        return folder / name;
    }

    void start(const std::vector<std::string> &args)
    {
        app = std::make_unique<Kivapp>(args, false, folder / "home");
        ASSERT_TRUE(app->waitFor("MIDI is off") || app->waitFor("code: ")) << app->log;
    }

    // The pointer to a point of the canvas of the window.
    void pointTo(const std::string &window, double x, double y)
    {
        const Geometry g = geometry(window);
        run("xdotool mousemove " + std::to_string(g.x + k_toolbar + int(x)) + " " +
            std::to_string(g.y + k_menubar + k_toolbar + int(y)));
        settle(250);
    }

    // How many dark (text) pixels the window shows below its menu bar.
    int textPixels(const std::string &window, const std::string &shot)
    {
        const Geometry g = geometry(window);
        const fs::path file = screenshot(shot);
        run("import -window root '" + file.string() + "' 2>/dev/null");
        const juce::Image image = juce::ImageFileFormat::loadFrom(juce::File(file.string()));
        int n = 0;
        for (int y = g.y + k_menubar; y < g.y + g.height && y < image.getHeight(); y++)
            for (int x = g.x; x < g.x + g.width && x < image.getWidth(); x++)
                n += image.getPixelAt(x, y).getBrightness() < 0.35f;
        return n;
    }

    fs::path screenshot(const std::string &suffix)
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        fs::path dir = kivtest::build_folder() / "screenshots";
        fs::create_directories(dir);
        return dir / (std::string(info->test_suite_name()) + "." + info->name() + suffix + ".png");
    }

    // Window > Clue Window from the patcher window's bar: Window is the
    // bar's seventh menu; Clue Window its line below Magnifier (eight lines
    // and a separator above it, lines of 22 pixels, separators of 10).
    void chooseClueWindow(const std::string &window)
    {
        const Geometry g = geometry(window);
        run("xdotool mousemove " + std::to_string(g.x + 416) + " " + std::to_string(g.y + k_menubar / 2) +
            " click 1");
        settle(600);
        run("xdotool mousemove " + std::to_string(g.x + 436) + " " +
            std::to_string(g.y + k_menubar + 2 + 22 * 8 + 10 + 11) + " click 1");
        settle(400);
    }

    fs::path folder;
    std::unique_ptr<Kivapp> app;
};

} // namespace

TEST_F(ClueAndHover, TheClueWindowExplainsTheBoxUnderThePointerAndOpensAgainAtTheNextStart)
{
    const fs::path file = document("explained.kivpat",
                                   {box("obj-1", "newobj", "print sum", nullptr, 40, 190, 62, 22),
                                    box("obj-2", "newobj", "+ 5", nullptr, 300, 60, 40, 22, 1)},
                                   {});
    start({file.string()});
    const std::string w = app->waitForWindow("explained");
    ASSERT_FALSE(w.empty()) << app->log;
    settle(500);
    chooseClueWindow(w);
    std::string clue = app->waitForWindow("Clue", 5000);
    if (clue.empty()) {
        // A loaded server may drop the first click on the bar.
        chooseClueWindow(w);
        clue = app->waitForWindow("Clue");
    }
    ASSERT_FALSE(clue.empty()) << "Window > Clue Window opened no window\n" << app->log;
    const Geometry g = geometry(clue);
    EXPECT_GE(g.width, 50);
    pointTo(w, 600, 300); // empty canvas
    const int empty = textPixels(clue, ".empty");
    pointTo(w, 60, 200);
    pointTo(w, 62, 201);
    const int print = textPixels(clue, ".print");
    EXPECT_GT(print, empty + 40) << "the clue of the print box shows";
    pointTo(w, 310, 70);
    pointTo(w, 312, 71);
    const int plus = textPixels(clue, ".plus");
    EXPECT_GT(plus, empty + 40) << "the clue of the + box shows";
    EXPECT_NE(plus, print) << "another box, another text";
    EXPECT_TRUE(app->alive()) << app->log;

    // Quitting with the window open leaves it to open at the next start.
    kill(app->pid, SIGINT);
    EXPECT_EQ(app->exitCode(), 0) << "the program did not quit\n" << app->log;
    app.reset();
    start({});
    EXPECT_FALSE(app->waitForWindow("Clue").empty()) << "the clue window opens at start\n" << app->log;
    EXPECT_TRUE(app->alive()) << app->log;
}

// With the clue window open, the pointer over a column of the File
// Preferences window (its header or its cells) explains that column.
TEST_F(ClueAndHover, TheClueWindowExplainsTheColumnOfFilePreferencesUnderThePointer)
{
    const fs::path file =
        document("columns.kivpat", {box("obj-1", "newobj", "print sum", nullptr, 40, 190, 62, 22)}, {});
    start({file.string()});
    const std::string w = app->waitForWindow("columns");
    ASSERT_FALSE(w.empty()) << app->log;
    settle(500);
    std::string clue;
    for (int attempt = 0; attempt < 2 && clue.empty(); attempt++) {
        chooseClueWindow(w);
        clue = app->waitForWindow("Clue", 5000);
    }
    ASSERT_FALSE(clue.empty()) << "Window > Clue Window opened no window\n" << app->log;
    const std::string console = app->waitForWindow("Kiv Console");
    ASSERT_FALSE(console.empty()) << app->log;
    // Options is the console bar's sixth menu, File Preferences... below two
    // groups of lines.
    std::string prefs;
    for (int attempt = 0; attempt < 3 && prefs.empty(); attempt++) {
        const Geometry c = geometry(console);
        run("xdotool mousemove " + std::to_string(c.x + 340) + " " + std::to_string(c.y + k_menubar / 2) +
            " click 1");
        settle(500);
        run("xdotool mousemove " + std::to_string(c.x + 370) + " " + std::to_string(c.y + 277) + " click 1");
        prefs = app->waitForWindow("File Preferences", 4000);
        if (prefs.empty())
            run("xdotool key Escape");
    }
    ASSERT_FALSE(prefs.empty()) << "no File Preferences window\n" << app->log;
    // Clear of the clue window (which floats over the others): right of it.
    const Geometry cg = geometry(clue);
    run("xdotool windowmove " + prefs + " " + std::to_string(cg.x + cg.width + 20) + " 420");
    settle(500);
    const Geometry p = geometry(prefs);
    const auto over = [&](int x, int y) {
        run("xdotool mousemove " + std::to_string(p.x + x) + " " + std::to_string(p.y + k_menubar + y));
        settle(400);
    };
    const int before = textPixels(clue, ".before");
    over(200, 12); // the Path column's header
    over(202, 13);
    const int path = textPixels(clue, ".path");
    EXPECT_GT(path, before + 40) << "the Path column's clue shows";
    over(17, 38); // the # cell of the first row, under the 28-pixel header
    over(18, 39);
    const int slot = textPixels(clue, ".slot");
    EXPECT_GT(slot, before + 40) << "the # column's clue shows";
    EXPECT_NE(slot, path) << "another column, another text";
    EXPECT_TRUE(app->alive()) << app->log;
}

// In an unlocked window, with layout bubbles on, the round button at a
// box's left edge and a selected box's sizing handle each explain
// themselves in the clue window, apart from the box's own clue.
TEST_F(ClueAndHover, TheBoxMenuButtonAndTheSizingHandleExplainThemselves)
{
    const fs::path settings = folder / "home" / ".config" / "Verdalune" / "kivapp" / "Settings";
    fs::create_directories(settings);
    std::ofstream(settings / "kivpreferences.kivpref") << "{ \"preferences\" : { \"layoutbubbles\" : 1 } }\n";
    const fs::path file =
        document("handles.kivpat", {box("obj-1", "newobj", "print sum", nullptr, 300, 190, 62, 22)}, {},
                 "\"locked\" : 0, ");
    start({file.string()});
    const std::string w = app->waitForWindow("handles");
    ASSERT_FALSE(w.empty()) << app->log;
    settle(500);
    std::string clue;
    for (int attempt = 0; attempt < 2 && clue.empty(); attempt++) {
        chooseClueWindow(w);
        clue = app->waitForWindow("Clue", 5000);
    }
    ASSERT_FALSE(clue.empty()) << "Window > Clue Window opened no window\n" << app->log;
    // Clear of the patcher window's canvas: below it.
    const Geometry g = geometry(w);
    run("xdotool windowmove " + clue + " 20 " + std::to_string(g.y + g.height + 20));
    settle(500);
    pointTo(w, 600, 300);
    const int empty = textPixels(clue, ".empty");
    pointTo(w, 330, 200);
    pointTo(w, 331, 201);
    const int boxclue = textPixels(clue, ".box");
    EXPECT_GT(boxclue, empty + 40) << "the box's clue shows";
    // Resting on the box's left edge shows the button; then onto it.
    pointTo(w, 304, 201);
    pointTo(w, 302, 201);
    pointTo(w, 297, 201);
    const int button = textPixels(clue, ".button");
    EXPECT_GT(button, empty + 40) << "the button's clue shows";
    EXPECT_NE(button, boxclue) << "the button's clue is not the box's";
    // Selected, the box shows its handles; the bottom-right one explains itself.
    run("xdotool click 1");
    pointTo(w, 600, 300);
    run("xdotool click 1");
    pointTo(w, 330, 200);
    run("xdotool click 1");
    settle(300);
    pointTo(w, 600, 300);
    const int cleared = textPixels(clue, ".cleared");
    pointTo(w, 361, 211);
    pointTo(w, 360, 210);
    const int handle = textPixels(clue, ".handle");
    EXPECT_GT(handle, cleared + 40) << "the sizing handle's clue shows";
    EXPECT_NE(handle, boxclue) << "the handle's clue is not the box's";
    EXPECT_NE(handle, button);
    EXPECT_TRUE(app->alive()) << app->log;
}

TEST_F(ClueAndHover, AHoverBoxReportsTheBoxesThePointerEntersAndLeaves)
{
    const fs::path file =
        document("hovering.kivpat",
                 {box("obj-1", "newobj", "hover", nullptr, 20, 20, 60, 22, 4),
                  box("obj-2", "newobj", "print entered", nullptr, 20, 300, 90, 22),
                  box("obj-3", "newobj", "print left", nullptr, 130, 300, 90, 22),
                  box("obj-4", "newobj", "hover @mode 1", nullptr, 300, 20, 100, 22, 4),
                  box("obj-5", "newobj", "print tracked", nullptr, 300, 300, 90, 22),
                  box("obj-6", "newobj", "print untracked", nullptr, 420, 300, 100, 22),
                  box("obj-7", "newobj", "t b", "alpha", 200, 80, 60, 22, 1),
                  box("obj-8", "newobj", "t i", nullptr, 200, 140, 60, 22, 1),
                  box("obj-10", "newobj", "t l", "small", 520, 120, 60, 22, 1),
                  box("obj-9", "newobj", "t b b", "panel", 450, 120, 240, 22, 2)},
                 {cord("obj-1", 0, "obj-2"), cord("obj-1", 1, "obj-2"), cord("obj-1", 2, "obj-3"),
                  cord("obj-1", 3, "obj-3"), cord("obj-4", 0, "obj-5"), cord("obj-4", 2, "obj-6")});
    start({file.string()});
    const std::string w = app->waitForWindow("hovering");
    ASSERT_FALSE(w.empty()) << app->log;
    settle(500);
    // Mode 0: a named box, then an unnamed one.
    pointTo(w, 150, 60);
    pointTo(w, 220, 90);
    pointTo(w, 150, 110);
    pointTo(w, 220, 150);
    pointTo(w, 150, 190);
    EXPECT_TRUE(app->waitFor("entered: alpha", 5000)) << app->log;
    EXPECT_TRUE(app->waitFor("left: alpha", 5000)) << app->log;
    EXPECT_TRUE(app->waitFor("entered: none", 5000)) << app->log;
    EXPECT_TRUE(app->waitFor("left: none", 5000)) << app->log;

    // Tracking: onto a wide box, onto the small box lying on it, off the
    // small box but still on the wide one, then off that one.
    pointTo(w, 440, 130);
    pointTo(w, 460, 130);
    pointTo(w, 540, 130);
    pointTo(w, 640, 130);
    EXPECT_TRUE(app->waitFor("untracked: small", 5000)) << app->log;
    app->drain(300);
    EXPECT_EQ(app->log.find("untracked: panel"), std::string::npos) << "the wide box still holds the pointer";
    pointTo(w, 700, 130);
    pointTo(w, 710, 180);
    EXPECT_TRUE(app->waitFor("untracked: panel", 5000)) << app->log;
    EXPECT_NE(app->log.find("tracked: small"), std::string::npos) << app->log;
    run("import -window root '" + screenshot("").string() + "' 2>/dev/null");
    EXPECT_TRUE(app->alive()) << app->log;
}
