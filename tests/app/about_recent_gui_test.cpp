// The started program through the menu bar: Help ▸ About shows the About
// window centred on the display with its boxes, a second choice brings the
// same window forward, and after it closes the next choice makes it again;
// File ▸ Open Recent lists a document a run before opened and reopens it.
#include "support/x_story.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>
#include <tuple>

namespace
{

namespace fs = std::filesystem;
using kivtest::Geometry;
using kivtest::geometry;
using kivtest::Kivapp;
using kivtest::run;
using kivtest::settle;

// The menu of the bar at `menux` of the window, opened by a click.
void open_menu(const std::string &window, int menux)
{
    const Geometry g = geometry(window);
    run("xdotool mousemove " + std::to_string(g.x + menux) + " " +
        std::to_string(g.y + kivtest::k_menubar / 2) + " click 1");
    settle(600);
}

// Help is the last menu of the console window's bar, About its last line:
// the Up key from the bar's pop-up picks the last line.
void choose_about(const std::string &console)
{
    open_menu(console, 483);
    run("xdotool key Up");
    settle(200);
    run("xdotool key Return");
}

long untitled_windows(Kivapp &app)
{
    const std::string shown =
        run("xdotool search --onlyvisible --pid " + std::to_string(app.pid) + " 2>/dev/null");
    long n = 0;
    for (size_t at = 0; at < shown.size();) {
        const size_t end = shown.find('\n', at);
        n += run("xdotool getwindowname " + shown.substr(at, end - at) + " 2>/dev/null") == "\n";
        at = end + 1;
    }
    return n;
}

// How much the colours of a part of the screen vary: 0 for an even
// background, more where text is drawn.
double variation(const std::string &picture, int x, int y, int w, int h)
{
    const std::string out = run("convert '" + picture + "' -crop " + std::to_string(w) + "x" +
                                std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y) +
                                " +repage -format '%[fx:standard_deviation]' info: 2>/dev/null");
    return std::atof(out.c_str());
}

} // namespace

TEST(AboutWindow, HelpAboutShowsItCentredBringsTheSameOneForwardAndMakesItAgainAfterItCloses)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Kivapp app({});
    const std::string console = app.waitForWindow("Kiv Console");
    ASSERT_FALSE(console.empty()) << app.log;
    choose_about(console);
    const std::string about = app.waitForWindow("");
    ASSERT_FALSE(about.empty()) << app.log;
    settle(500);
    const std::string picture = kivtest::screenshot_path("AboutWindow.Shown.png").string();
    run("import -window root " + picture + " 2>/dev/null");
    // The frame's width is the window's; the screen is 1280 wide.
    const Geometry g = geometry(about);
    EXPECT_EQ(g.width, 492);
    EXPECT_EQ(g.x, 640 - 246);
    // Its boxes: the version line and the button's text where the window
    // puts them, nothing between them; the button wired to its hidden
    // message (which copies the support information) takes a click.
    const int top = g.y + kivtest::k_menubar;
    EXPECT_GT(variation(picture, g.x + 20, top + 1, 150, 10), 0.01) << "the version line";
    EXPECT_GT(variation(picture, g.x + 250, top + 3, 200, 14), 0.01) << "the button's text";
    EXPECT_LT(variation(picture, g.x + 100, top + 150, 200, 100), 0.005) << "nothing between them";
    // The texts stand out from the ground under them.
    const juce::Image shown = juce::ImageFileFormat::loadFrom(juce::File(picture));
    ASSERT_TRUE(shown.isValid());
    const float ground = shown.getPixelAt(g.x + 200, top + 200).getBrightness();
    for (const auto &[x, y, w, h, what] : {std::tuple{g.x + 17, top, 200, 14, "the version line"},
                                           {g.x + 24, top + 364, 440, 40, "the notice"}}) {
        int legible = 0;
        for (int py = y; py < y + h; py++)
            for (int px = x; px < x + w; px++)
                legible += std::abs(shown.getPixelAt(px, py).getBrightness() - ground) > 0.4f;
        EXPECT_GT(legible, 30) << what << " is hard to read";
    }
    EXPECT_EQ(app.log.find("can't make connection"), std::string::npos) << app.log;
    // No picture ships behind the texts, and opening the window says nothing of it.
    EXPECT_EQ(app.log.find("jsvg_create_from_file"), std::string::npos) << app.log;
    run("xdotool mousemove " + std::to_string(g.x + 350) + " " + std::to_string(top + 10) + " click 1");
    settle(300);
    choose_about(console);
    settle(800);
    EXPECT_EQ(untitled_windows(app), 1) << "the same window came forward";
    EXPECT_EQ(app.window(""), about);
    // Closed with Ctrl+W, the next choice makes a new one.
    run("xdotool windowfocus --sync " + about + " key --clearmodifiers ctrl+w");
    for (int i = 0; i < 50 && untitled_windows(app) > 0; ++i)
        app.drain(100);
    ASSERT_EQ(untitled_windows(app), 0) << app.log;
    choose_about(console);
    EXPECT_FALSE(app.waitForWindow("").empty()) << app.log;
    EXPECT_TRUE(app.alive()) << app.log;
}

TEST(RecentFiles, OpenRecentListsTheDocumentOpenedInTheRunBeforeAndReopensIt)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    const fs::path home = fs::temp_directory_path() / ("kivapp_recent_home_" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home / "docs");
    const fs::path doc = home / "docs" / "again.kivpat";
    fs::copy_file(kivtest::examples_folder() / "arithmetic.kivpat", doc);
    {
        Kivapp first({doc.string()}, false, home);
        ASSERT_TRUE(first.waitFor("sum: 7")) << first.log;
        ASSERT_FALSE(first.waitForWindow("again").empty()) << first.log;
        // Ended as a crash would: the list was kept when the file opened.
        first.kill9();
    }
    Kivapp app({}, false, home);
    const std::string console = app.waitForWindow("Kiv Console");
    ASSERT_FALSE(console.empty()) << app.log;
    EXPECT_TRUE(app.window("again").empty());
    // File ▸ Open Recent is the fifth line of File; the newest entry is the
    // first of its pop-up.
    open_menu(console, 24);
    const Geometry g = geometry(console);
    run("xdotool mousemove " + std::to_string(g.x + 60) + " " +
        std::to_string(g.y + kivtest::k_menubar + 4 + 22 * 4 + 11));
    settle(900);
    run("import -window root " + kivtest::screenshot_path("RecentFiles.TheMenu.png").string() +
        " 2>/dev/null");
    // The entries pop up beside the line, to its left at the screen's edge.
    const std::string line = std::to_string(g.y + kivtest::k_menubar + 4 + 22 * 4 + 11);
    run("xdotool mousemove " + std::to_string(g.x - 40) + " " + line);
    settle(300);
    run("xdotool click 1");
    EXPECT_FALSE(app.waitForWindow("again").empty()) << app.log;
    EXPECT_TRUE(app.waitFor("sum: 7")) << app.log;
    run("import -window root " + kivtest::screenshot_path("RecentFiles.Reopened.png").string() +
        " 2>/dev/null");
    EXPECT_TRUE(app.alive()) << app.log;
    app.kill9();
    std::error_code ec;
    fs::remove_all(home, ec);
}
