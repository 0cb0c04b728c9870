// The started program shows a guided tour: a patcher sends `showtour`, the
// tour window opens with its first stop over it and the rest of the window
// dimmed except the hole around the lock button; the stop's buttons move on
// and back and end the tour; a click in the hole reaches the lock button;
// closing the window ends the tour without taking the program with it.
#include "support/x_story.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

namespace fs = std::filesystem;
using kivtest::Geometry;
using kivtest::geometry;
using kivtest::Kivapp;
using kivtest::run;

// A stop patcher of 300 by 200 that says which it is when it loads, with
// the buttons "prev", "end" and "next" along its bottom and a mask over the
// lock button.
std::string stop(const char *name, const char *bg)
{
    const auto box = [](const std::string &body) { return "   {\n    \"box\": {\n" + body + "    }\n   }"; };
    const auto button = [&](const char *id, const char *ident, int x) {
        return box(std::string("     \"kivclass\": \"tourbutton\",\n     \"id\": \"") + id +
                   "\",\n     \"identifier\": \"" + ident + "\",\n     \"patching_rect\": [\n      " +
                   std::to_string(x) + ".0,\n      150.0,\n      60.0,\n      30.0\n     ]\n");
    };
    return std::string(
               "{\n \"patcher\": {\n  \"fileversion\": 1,\n  \"classnamespace\": \"box\",\n"
               "  \"rect\": [\n   0.0,\n   0.0,\n   300.0,\n   200.0\n  ],\n  \"locked_bgcolor\": [ ") +
           bg + " ],\n  \"boxes\": [\n" +
           box("     \"kivclass\": \"newobj\",\n     \"id\": \"obj-1\",\n     \"text\": \"loadbang\",\n"
               "     \"numinlets\": 1,\n     \"numoutlets\": 1,\n"
               "     \"patching_rect\": [\n      100.0,\n      20.0,\n      60.0,\n      22.0\n     ]\n") +
           ",\n" +
           box(std::string("     \"kivclass\": \"message\",\n     \"id\": \"obj-2\",\n     \"text\": \"") +
               name +
               "\",\n     \"numinlets\": 2,\n     \"numoutlets\": 1,\n"
               "     \"patching_rect\": [\n      100.0,\n      60.0,\n      60.0,\n      22.0\n     ]\n") +
           ",\n" +
           box("     \"kivclass\": \"newobj\",\n     \"id\": \"obj-3\",\n     \"text\": \"print tourstop\",\n"
               "     \"numinlets\": 1,\n     \"numoutlets\": 0,\n"
               "     \"patching_rect\": [\n      100.0,\n      100.0,\n      90.0,\n      22.0\n     ]\n") +
           ",\n" + button("obj-4", "prev", 10) + ",\n" + button("obj-5", "end", 120) + ",\n" +
           button("obj-6", "next", 230) + ",\n" +
           box("     \"kivclass\": \"tourmask\",\n     \"id\": \"obj-7\",\n     \"command\": \"edit\",\n"
               "     \"patching_rect\": [\n      10.0,\n      10.0,\n      50.0,\n      50.0\n     ]\n") +
           "\n  ],\n  \"lines\": [\n   {\n    \"patchline\": {\n     \"source\": [\n      \"obj-1\",\n      "
           "0\n"
           "     ],\n     \"destination\": [\n      \"obj-2\",\n      0\n     ]\n    }\n   },\n"
           "   {\n    \"patchline\": {\n     \"source\": [\n      \"obj-2\",\n      0\n"
           "     ],\n     \"destination\": [\n      \"obj-3\",\n      0\n     ]\n    }\n   }\n  ]\n }\n}\n";
}

struct TourHome {
    TourHome()
    {
        folder = fs::temp_directory_path() / ("kivapp_tour_home_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(folder / "stop_one.kivpat") << stop("one", "1.0, 1.0, 0.8, 1.0");
        std::ofstream(folder / "stop_two.kivpat") << stop("two", "0.8, 0.9, 1.0, 1.0");
        std::ofstream(folder / "tour.kivtour")
            << "{\n \"title\": \"Test Tour\",\n \"size\": [ 640, 480 ],\n"
               " \"overlaycolor\": [ 0.0, 0.0, 0.0, 0.6 ],\n \"stops\": [\n"
               "  { \"id\": \"first\", \"patcher\": \""
            << (folder / "stop_one.kivpat").string()
            << "\", \"opaque\": 1 },\n  { \"id\": \"second\", \"patcher\": \""
            << (folder / "stop_two.kivpat").string() << "\", \"opaque\": 1 }\n ]\n}\n";
        // One unlocked stop (editable), for the lock button.
        std::ofstream(folder / "unlocked.kivtour")
            << "{\n \"title\": \"Test Tour\",\n \"stops\": [\n  { \"id\": \"only\", \"patcher\": \""
            << (folder / "stop_one.kivpat").string() << "\", \"opaque\": 1, \"locked\": 0 }\n ]\n}\n";
        // A stop whose only hole is the zoom control.
        std::ofstream(folder / "zoom.kivpat")
            << "{\n \"patcher\": {\n  \"fileversion\": 1,\n  \"classnamespace\": \"box\",\n"
               "  \"rect\": [\n   0.0,\n   0.0,\n   300.0,\n   200.0\n  ],\n  \"boxes\": [\n   {\n    "
               "\"box\": {\n"
               "     \"kivclass\": \"tourmask\",\n     \"id\": \"obj-1\",\n     \"command\": "
               "\"zoomcontrol\",\n"
               "     \"patching_rect\": [\n      10.0,\n      10.0,\n      50.0,\n      50.0\n     ]\n    "
               "}\n   }\n"
               "  ],\n  \"lines\": []\n }\n}\n";
        std::ofstream(folder / "zoom.kivtour")
            << "{\n \"title\": \"Test Tour\",\n \"size\": [ 640, 480 ],\n \"stops\": [\n"
               "  { \"id\": \"zoom\", \"patcher\": \""
            << (folder / "zoom.kivpat").string() << "\", \"opaque\": 1 }\n ]\n}\n";
        launcher("launch_zoom.kivpat", "zoom.kivtour");
        launcher("launch.kivpat", "tour.kivtour");
        launcher("launch_unlocked.kivpat", "unlocked.kivtour");
    }
    void launcher(const char *file, const char *tour)
    {
        std::ofstream(folder / file)
            << "{\n \"patcher\": {\n  \"fileversion\": 1,\n  \"classnamespace\": \"box\",\n"
               "  \"rect\": [\n   700.0,\n   400.0,\n   300.0,\n   150.0\n  ],\n  \"boxes\": [\n"
               "   {\n    \"box\": {\n     \"kivclass\": \"newobj\",\n     \"id\": \"obj-1\",\n"
               "     \"text\": \"loadbang\",\n     \"numinlets\": 1,\n     \"numoutlets\": 1,\n"
               "     \"patching_rect\": [\n      20.0,\n      20.0,\n      60.0,\n      22.0\n     ]\n    "
               "}\n   },\n"
               "   {\n    \"box\": {\n     \"kivclass\": \"message\",\n     \"id\": \"obj-2\",\n"
               "     \"text\": \"; kiv showtour "
            << (folder / tour).string()
            << "\",\n     \"numinlets\": 2,\n     \"numoutlets\": 1,\n"
               "     \"patching_rect\": [\n      20.0,\n      60.0,\n      200.0,\n      22.0\n     ]\n    "
               "}\n   }\n"
               "  ],\n  \"lines\": [\n   {\n    \"patchline\": {\n     \"source\": [\n      \"obj-1\",\n     "
               " 0\n"
               "     ],\n     \"destination\": [\n      \"obj-2\",\n      0\n     ]\n    }\n   }\n  ]\n "
               "}\n}\n";
    }
    ~TourHome()
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;
};

// The stop's canvas, 300 by 200, is centred in the window below its menu bar.
int canvas_x(const Geometry &g)
{
    return g.width / 2 - 150;
}

int canvas_y(const Geometry &g)
{
    return kivtest::k_menubar + (g.height - kivtest::k_menubar) / 2 - 100;
}

// The brightness (sum of red, green and blue) of the screen at a point of
// the window.
int brightness(const std::string &window, int x, int y)
{
    const Geometry g = geometry(window);
    const std::string out = run("import -window root -crop 1x1+" + std::to_string(g.x + x) + "+" +
                                std::to_string(g.y + y) + " -depth 8 txt:- 2>/dev/null | tail -1");
    int r = 0, gr = 0, b = 0;
    const size_t open = out.find('(');
    if (open == std::string::npos || std::sscanf(out.c_str() + open + 1, "%d,%d,%d", &r, &gr, &b) != 3)
        return -1;
    return r + gr + b;
}

// The darkest grey (0 to 255) of the screen in an area of the window.
int darkest(const std::string &window, int x, int y, int w, int h)
{
    const Geometry g = geometry(window);
    const std::string out = run("import -window root -crop " + std::to_string(w) + "x" + std::to_string(h) +
                                "+" + std::to_string(g.x + x) + "+" + std::to_string(g.y + y) +
                                " -colorspace Gray -format '%[fx:int(255*minima)]' info:- 2>/dev/null");
    return out.empty() ? -1 : std::atoi(out.c_str());
}

void click_canvas(Kivapp &app, const std::string &window, int x, int y)
{
    const Geometry g = geometry(window);
    run("xdotool mousemove --window " + window + " " + std::to_string(canvas_x(g) + x) + " " +
        std::to_string(canvas_y(g) + y) + " click 1");
    app.drain(100);
}

size_t count(const std::string &log, const std::string &text)
{
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        n++;
    return n;
}

bool waitForCount(Kivapp &app, const std::string &text, size_t n, int ms = 10000)
{
    for (int waited = 0; waited < ms && count(app.log, text) < n; waited += 100)
        app.drain(100);
    return count(app.log, text) >= n;
}

bool waitForNoWindow(Kivapp &app, const std::string &name, int ms = 10000)
{
    for (int waited = 0; waited < ms; waited += 100) {
        if (app.window(name).empty())
            return true;
        app.drain(100);
    }
    return false;
}

void shoot(const char *name)
{
    run("import -window root " + kivtest::screenshot_path(name).string() + " 2>/dev/null");
}

} // namespace

TEST(Tour, TheFirstStopIsShownDimmedAroundItsHoleAndTheButtonsMoveOnBackAndEnd)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    TourHome home;
    Kivapp app({(home.folder / "launch.kivpat").string()}, false, home.folder);
    ASSERT_TRUE(waitForCount(app, "tourstop: one", 1, 20000)) << app.log;
    const std::string window = app.waitForWindow("Test Tour");
    ASSERT_FALSE(window.empty()) << app.log;
    // The first stop does not slide: it is there at once; the wait is for a
    // loaded machine's drawing only.
    app.drain(800);
    shoot("Tour.FirstStop.png");
    const Geometry g = geometry(window);
    // The left toolbar is dimmed; the lock button at the bottom left is in
    // the hole and keeps its own light colour.
    const int dimmed = brightness(window, 5, g.height / 2);
    const int hole = brightness(window, 3, g.height - 3);
    EXPECT_GE(dimmed, 0);
    EXPECT_GT(hole, dimmed + 100) << "hole " << hole << ", dimmed " << dimmed;
    // The stop's own background (1, 1, 0.8) shows undimmed.
    EXPECT_GT(brightness(window, canvas_x(g) + 280, canvas_y(g) + 20), 650);

    click_canvas(app, window, 260, 165);
    ASSERT_TRUE(waitForCount(app, "tourstop: two", 1)) << app.log;
    app.drain(1000);
    shoot("Tour.SecondStop.png");
    click_canvas(app, window, 40, 165);
    ASSERT_TRUE(waitForCount(app, "tourstop: one", 2)) << app.log;
    app.drain(1000);
    click_canvas(app, window, 150, 165);
    EXPECT_TRUE(waitForNoWindow(app, "Test Tour")) << app.log;
    EXPECT_TRUE(app.alive());
    EXPECT_FALSE(app.window("launch").empty());
}

TEST(Tour, AClickInTheHoleReachesTheLockButtonAndClosingTheWindowEndsTheTour)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    TourHome home;
    Kivapp app({(home.folder / "launch_unlocked.kivpat").string()}, false, home.folder);
    ASSERT_TRUE(waitForCount(app, "tourstop: one", 1, 20000)) << app.log;
    const std::string window = app.waitForWindow("Test Tour");
    ASSERT_FALSE(window.empty()) << app.log;
    const Geometry g = geometry(window);
    // The stop is unlocked: its buttons show their dashed outlines and
    // identifiers (the "prev" button's area has black in it).
    const auto outlined = [&] { return darkest(window, canvas_x(g) + 10, canvas_y(g) + 150, 60, 30) < 100; };
    bool shown = false;
    for (int waited = 0; waited < 5000 && !shown; waited += 200) {
        app.drain(200);
        shown = outlined();
    }
    shoot("Tour.Unlocked.png");
    EXPECT_TRUE(shown) << app.log;
    // The press in the hole reaches the lock button: the tour window locks,
    // and the stop with it, whose buttons then draw nothing.
    run("xdotool mousemove --window " + window + " 16 " + std::to_string(g.height - 16) + " click 1");
    bool locked = false;
    for (int waited = 0; waited < 5000 && !locked; waited += 200) {
        app.drain(200);
        locked = !outlined();
    }
    shoot("Tour.LockedByTheHole.png");
    EXPECT_TRUE(locked) << app.log;
    run("xdotool windowactivate --sync " + window + " 2>/dev/null; xdotool windowfocus --sync " + window +
        " key ctrl+w");
    EXPECT_TRUE(waitForNoWindow(app, "Test Tour")) << app.log;
    app.drain(500);
    EXPECT_TRUE(app.alive());
    EXPECT_FALSE(app.window("launch_unlocked").empty());
}

TEST(Tour, APressOnTheZoomControlInAHoleOpensItsMenu)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    TourHome home;
    Kivapp app({(home.folder / "launch_zoom.kivpat").string()}, false, home.folder);
    const std::string window = app.waitForWindow("Test Tour", 20000);
    ASSERT_FALSE(window.empty()) << app.log;
    app.drain(500);
    const Geometry g = geometry(window);
    const long before = app.shownWindows();
    // The zoom control ("100%") sits at the right of the bottom toolbar,
    // left of the sidebar button.
    run("xdotool mousemove --window " + window + " " + std::to_string(g.width - 70) + " " +
        std::to_string(g.height - 17) + " click 1");
    bool opened = false;
    for (int waited = 0; waited < 5000 && !opened; waited += 200) {
        app.drain(200);
        opened = app.shownWindows() > before;
    }
    shoot("Tour.ZoomMenu.png");
    EXPECT_TRUE(opened) << app.log;
    run("xdotool key Escape");
    app.drain(300);
    EXPECT_TRUE(app.alive());
}
