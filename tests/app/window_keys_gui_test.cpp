// The started program as a new user meets it, through the X server: a
// field that a window opens for typing takes the keys without a click
// first (the Objects browser's search, the name asked by Options ▸ Save
// Colors...); the clue window closes by its own File ▸ Close and hides by
// the menu line that shows it, the document window staying; the sidebar's
// Lessons tab shows in the sidebar; and the windows the program opens lie
// wholly on the screen.
#include "support/x_story.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace
{

namespace fs = std::filesystem;
using kivtest::Geometry;
using kivtest::geometry;
using kivtest::k_menubar;
using kivtest::Kivapp;
using kivtest::run;
using kivtest::settle;

// The bar's menus of a patcher window, by the x of their titles.
constexpr int k_options = 340, k_window = 416;
// The top toolbar's height.
constexpr int k_toolbar_height = 34;
// The menus' lines are 22 pixels high, below the bar.
int line_y(int line, int separators)
{
    return k_menubar + 2 + 22 * line + 10 * separators + 11;
}

class NewUser : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
        folder = fs::temp_directory_path() / ("kiv_window_keys_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "home");
    }
    void TearDown() override
    {
        app.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // An empty document, in a window wide enough for the whole menu bar.
    std::string open(const char *name)
    {
        const fs::path file = folder / (std::string(name) + ".kivpat");
        std::ofstream(file) << "{ \"patcher\" : { \"fileversion\" : 1, \"classnamespace\" : \"box\", "
                               "\"rect\" : [ 60, 60, 760, 420 ], \"boxes\" : [ ], \"lines\" : [ ] } }";
        app = std::make_unique<Kivapp>(std::vector<std::string>{file.string()}, false, folder / "home");
        const std::string w = app->waitForWindow(name, 20000);
        settle(500);
        return w;
    }

    void at(const std::string &window, int x, int y, bool press = true)
    {
        const Geometry g = geometry(window);
        run("xdotool mousemove " + std::to_string(g.x + x) + " " + std::to_string(g.y + y) +
            (press ? " click 1" : ""));
        settle(press ? 500 : 250);
    }

    // A new document made with Ctrl+N in the console, as a new user does:
    // its window opens with the sidebar.
    std::string newDocument()
    {
        app = std::make_unique<Kivapp>(std::vector<std::string>{}, false, folder / "home");
        const std::string console = app->waitForWindow("Kiv Console", 20000);
        if (console.empty())
            return {};
        settle(500);
        at(console, 200, 200);
        run("xdotool key ctrl+n");
        const std::string w = app->waitForWindow("Untitled1", 10000);
        settle(800);
        return w;
    }

    // Window ▸ Clue Window, below Magnifier.
    void chooseClueWindow(const std::string &w)
    {
        at(w, k_window, k_menubar / 2);
        at(w, 436, line_y(8, 1));
    }

    bool shown(const std::string &name, int ms = 3000) { return !app->waitForWindow(name, ms).empty(); }

    void type(const std::string &text)
    {
        run("xdotool type --delay 60 '" + text + "'");
        settle(300);
    }

    bool dirty(const std::string &window)
    {
        return run("xdotool getwindowname " + window + " 2>/dev/null").rfind('*', 0) == 0;
    }

    void shoot(const std::string &suffix) { kivtest::shoot_screen(suffix); }

    // The program's window of that name (none for most pop-ups) that
    // `fits` takes, once it shows; empty when none comes.
    Geometry popup(const std::string &named, const std::function<bool(const Geometry &)> &fits)
    {
        Geometry found;
        kivtest::wait_until([&] {
            for (const auto &[name, g] : kivtest::shown_windows(app->pid))
                if (name == named && fits(g))
                    found = g;
            return found.width > 0;
        });
        return found;
    }

    fs::path folder;
    std::unique_ptr<Kivapp> app;
};

TEST_F(NewUser, TheObjectsBrowserOpenedFromTheMenuTakesTheTypedSearch)
{
    const std::string w = open("browsing");
    ASSERT_FALSE(w.empty()) << app->log;
    // Window ▸ Browse (below Clue Window) ▸ Objects, its first line.
    at(w, k_window, k_menubar / 2);
    at(w, 436, line_y(9, 1), false);
    at(w, 456, line_y(9, 1), false);
    at(w, 650, line_y(9, 1));
    settle(800);
    type("metro");
    shoot(".typed");
    // The field of the panel, right of its title, shows the text.
    const Geometry g = geometry(w);
    EXPECT_GT(kivtest::dark_pixels(g.x + 150, g.y + 62, 280, 20, 0.3f), 40) << "the search shows the text";
    EXPECT_FALSE(dirty(w)) << "the keys made nothing in the patcher";
    EXPECT_TRUE(app->alive()) << app->log;
}

TEST_F(NewUser, SaveColorsKeepsTheColoursUnderTheNameTypedStraightAway)
{
    const std::string w = open("colours");
    ASSERT_FALSE(w.empty()) << app->log;
    // Options ▸ Save Colors..., the tenth line below two groups.
    at(w, k_options, k_menubar / 2);
    at(w, 370, line_y(9, 1));
    ASSERT_FALSE(app->waitForWindow("Color Filename").empty()) << app->log;
    settle(500);
    type("evening");
    shoot(".named");
    run("xdotool key Return");
    fs::path saved;
    EXPECT_TRUE(kivtest::wait_until([&] {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder / "home", ec), end; !ec && it != end;
             it.increment(ec))
            if (it->path().filename() == "evening.kivcolors")
                saved = it->path();
        return !saved.empty();
    })) << "no evening.kivcolors\n"
        << app->log;
    EXPECT_FALSE(fs::exists(saved.parent_path() / "untitled.kivcolors"));
    EXPECT_FALSE(dirty(w)) << "the keys made nothing in the patcher";
    EXPECT_TRUE(app->alive()) << app->log;
}

TEST_F(NewUser, TheClueWindowClosesByItsOwnMenuAndItsMenuLineHidesItAgain)
{
    const std::string w = open("explained");
    ASSERT_FALSE(w.empty()) << app->log;
    chooseClueWindow(w);
    const std::string clue = app->waitForWindow("Clue", 5000);
    ASSERT_FALSE(clue.empty()) << "Window ▸ Clue Window opened no window\n" << app->log;
    // The clue window's own bar: File ▸ Close, below the group of opening lines.
    at(clue, 24, k_menubar / 2);
    shoot(".file");
    at(clue, 40, line_y(6, 1));
    EXPECT_TRUE(kivtest::wait_until([&] { return app->window("Clue").empty(); }, 3000))
        << "File ▸ Close left the clue window";
    EXPECT_TRUE(shown("explained")) << "File ▸ Close of the clue window closed the document";

    chooseClueWindow(w);
    ASSERT_TRUE(shown("Clue")) << app->log;
    chooseClueWindow(w);
    EXPECT_TRUE(kivtest::wait_until([&] { return app->window("Clue").empty(); }, 3000))
        << "the menu line did not hide the clue window";
    EXPECT_TRUE(shown("explained"));
    EXPECT_TRUE(app->alive()) << app->log;
}

TEST_F(NewUser, TheLessonsTabShowsInTheSidebarAndOpensNoWindow)
{
    const std::string w = newDocument();
    ASSERT_FALSE(w.empty()) << app->log;
    const Geometry g = geometry(w);
    // The sidebar's tabs along its top, at the window's right: Lessons is the
    // fourth of seven.
    at(w, g.width - 414, k_menubar + k_toolbar_height + 12);
    settle(1000);
    shoot(".lessons");
    EXPECT_FALSE(shown("Lessons", 1500)) << "the tab opened a window of its own";
    EXPECT_TRUE(shown("Untitled1"));
    EXPECT_TRUE(app->alive()) << app->log;
}

// A patch that asks the program to show a page ("; kiv openweb <file>" at
// its load): a window of its own shows it, whatever the file's name holds.
TEST_F(NewUser, APageAPatchAsksForOpensInAWebWindow)
{
    const fs::path page = folder / "a page @title Other.html";
    std::ofstream(page) << "<html><body style='background:#fff'><h1 style='font-size:60px'>"
                           "HELLO PAGE</h1></body></html>";
    const fs::path file = folder / "asking.kivpat";
    std::ofstream(file) << R"({ "patcher" : { "fileversion" : 1, "rect" : [ 700, 60, 300, 200 ], "boxes" : [
 { "box" : { "kivclass" : "newobj", "text" : "loadbang", "id" : "obj-1", "numinlets" : 1, "numoutlets" : 1,
   "patching_rect" : [ 20, 20, 60, 22 ] } },
 { "box" : { "kivclass" : "message", "text" : "; kiv openweb \")"
                        << page.string() << R"(\"", "id" : "obj-2", "numinlets" : 2, "numoutlets" : 1,
   "patching_rect" : [ 20, 70, 200, 22 ] } } ],
 "lines" : [ { "patchline" : { "source" : [ "obj-1", 0 ], "destination" : [ "obj-2", 0 ] } } ] } })";
    app = std::make_unique<Kivapp>(std::vector<std::string>{file.string()}, false, folder / "home");
    const std::string web = app->waitForWindow("Web Page", 20000);
    ASSERT_FALSE(web.empty()) << "no web window\n" << app->log;
    EXPECT_TRUE(app->window("Other").empty()) << "the file's name made another title";
    const Geometry g = geometry(web);
    EXPECT_TRUE(kivtest::wait_until(
        [&] { return kivtest::dark_pixels(g.x, g.y + k_menubar, g.width, 160, 0.3f) > 400; }, 15000))
        << "the page's text does not show";
    shoot(".shown");
    EXPECT_EQ(app->log.find("showweb needs"), std::string::npos) << app->log;
    EXPECT_TRUE(app->alive()) << app->log;
}

// Window ▸ Magnifier over the document: outside its round lens the window
// shows the canvas under it, not black, on a display without compositing.
TEST_F(NewUser, TheMagnifiersCornersShowWhatIsUnderThem)
{
    const std::string w = open("magnified");
    ASSERT_FALSE(w.empty()) << app->log;
    const Geometry doc = geometry(w);
    at(w, k_window, k_menubar / 2);
    at(w, 436, line_y(7, 1));
    // The lens: the program's square window without a name.
    const Geometry lens = popup("", [](const Geometry &g) { return g.width > 50 && g.width == g.height; });
    ASSERT_GT(lens.width, 0);
    settle(500);
    shoot(".lens");
    const juce::Image screen = kivtest::screen_image();
    ASSERT_TRUE(screen.isValid());
    // Its top left corner, outside the lens, over the document's window.
    const int x = lens.x + 3, y = lens.y + 3;
    ASSERT_TRUE(juce::Rectangle<int>(doc.x, doc.y, doc.width, doc.height).contains(x, y))
        << "the lens opened away from the document";
    EXPECT_GT(screen.getPixelAt(x, y).getBrightness(), 0.3f) << "the corner is filled black";
    EXPECT_TRUE(app->alive()) << app->log;
}

// The left toolbar's palette button: beside the button the palette's arrow
// points from, and round its corners, the canvas shows, not black, on a
// display without compositing.
TEST_F(NewUser, ThePalettesArrowAndCornersShowWhatIsUnderThem)
{
    const std::string w = open("paletted");
    ASSERT_FALSE(w.empty()) << app->log;
    const Geometry doc = geometry(w);
    // The fourth button of the left toolbar.
    at(w, 17, 221);
    const Geometry palette = popup("", [](const Geometry &g) { return g.width > 100; });
    ASSERT_GT(palette.width, 0) << app->log;
    settle(500);
    shoot(".open");
    const juce::Image screen = kivtest::screen_image();
    ASSERT_TRUE(screen.isValid());
    // Above the arrow, at the left edge, and the far corners of the panel.
    for (const auto &[x, y] : {std::pair{palette.x + 3, palette.y + 3},
                               {palette.x + 3, palette.y + palette.height - 4},
                               {palette.x + palette.width - 2, palette.y + 1},
                               {palette.x + palette.width - 2, palette.y + palette.height - 2}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        ASSERT_TRUE(juce::Rectangle<int>(doc.x, doc.y, doc.width, doc.height).contains(x, y))
            << "the palette opened away from the document";
        EXPECT_GT(screen.getPixelAt(x, y).getBrightness(), 0.3f) << "filled black";
    }
    EXPECT_TRUE(app->alive()) << app->log;
}

// Resting on a box with a hint in a locked document: the tip's rounded
// corners show the canvas under them, not black.
TEST_F(NewUser, ATipsCornersShowWhatIsUnderThem)
{
    const fs::path file = folder / "hinted.kivpat";
    std::ofstream(file) << R"({ "patcher" : { "fileversion" : 1, "rect" : [ 60, 60, 500, 400 ], "locked" : 1,
 "boxes" : [ { "box" : { "kivclass" : "message", "text" : "rest here", "id" : "obj-1", "numinlets" : 2,
   "numoutlets" : 1, "hint" : "A tip over the canvas", "patching_rect" : [ 100, 100, 100, 22 ] } } ],
 "lines" : [ ] } })";
    app = std::make_unique<Kivapp>(std::vector<std::string>{file.string()}, false, folder / "home");
    const std::string w = app->waitForWindow("hinted", 20000);
    ASSERT_FALSE(w.empty()) << app->log;
    settle(500);
    // The box, past the left toolbar and below the bar and the top toolbar.
    at(w, 34 + 120, k_menubar + k_toolbar_height + 110, false);
    at(w, 34 + 125, k_menubar + k_toolbar_height + 111, false);
    const Geometry tip = popup("tooltip", [](const Geometry &g) { return g.width > 40 && g.height < 40; });
    ASSERT_GT(tip.width, 0) << "no tip shows\n" << app->log;
    settle(300);
    shoot(".tip");
    const juce::Image screen = kivtest::screen_image();
    ASSERT_TRUE(screen.isValid());
    for (const auto &[x, y] : {std::pair{tip.x, tip.y},
                               {tip.x + tip.width - 1, tip.y},
                               {tip.x, tip.y + tip.height - 1},
                               {tip.x + tip.width - 1, tip.y + tip.height - 1}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_GT(screen.getPixelAt(x, y).getBrightness(), 0.3f) << "filled black";
    }
    EXPECT_TRUE(app->alive()) << app->log;
}

// A document naming a class the program lacks: its placeholder box shows
// the text it was given, legible on the box.
TEST_F(NewUser, APlaceholderBoxsTextStandsOutFromTheBox)
{
    const fs::path file = folder / "lacking.kivpat";
    std::ofstream(file) << R"({ "patcher" : { "fileversion" : 1, "rect" : [ 60, 60, 500, 400 ], "boxes" : [
 { "box" : { "kivclass" : "newobj", "text" : "nosuchthing 1 2", "id" : "obj-1", "numinlets" : 2,
   "numoutlets" : 2, "patching_rect" : [ 100, 100, 120, 22 ] } } ], "lines" : [ ] } })";
    app = std::make_unique<Kivapp>(std::vector<std::string>{file.string()}, false, folder / "home");
    const std::string w = app->waitForWindow("lacking", 20000);
    ASSERT_FALSE(w.empty()) << app->log;
    settle(800);
    shoot(".shown");
    const juce::Image screen = kivtest::screen_image();
    ASSERT_TRUE(screen.isValid());
    // The box, past the left toolbar and below the bar and the top toolbar:
    // its ground at the right end of its text line, its text at the left.
    const Geometry g = geometry(w);
    const int x = g.x + 34 + 100, y = g.y + k_menubar + k_toolbar_height + 100;
    const float ground = screen.getPixelAt(x + 115, y + 11).getBrightness();
    int legible = 0;
    for (int py = y + 4; py < y + 18; py++)
        for (int px = x + 2; px < x + 100; px++)
            legible += std::abs(screen.getPixelAt(px, py).getBrightness() - ground) > 0.4f;
    EXPECT_GT(legible, 40) << "the text is hard to read on the box";
    EXPECT_TRUE(app->alive()) << app->log;
}

// The virtual display's screen.
constexpr int k_screen_width = 1280, k_screen_height = 800;

TEST_F(NewUser, TheConsoleANewPatcherAndItsInspectorOpenWhollyOnTheScreen)
{
    const std::string patcher = newDocument();
    ASSERT_FALSE(patcher.empty()) << app->log;
    run("xdotool key ctrl+i");
    ASSERT_TRUE(shown("Untitled1 inspector", 5000)) << app->log;
    run("xdotool key ctrl+comma");
    ASSERT_TRUE(shown("Preferences", 5000)) << app->log;
    settle(500);
    shoot(".opened");
    for (const char *name : {"Kiv Console", "Untitled1", "Untitled1 inspector", "Preferences"}) {
        SCOPED_TRACE(name);
        const Geometry g = geometry(app->window(name));
        EXPECT_GT(g.width, 0);
        EXPECT_GE(g.x, 0);
        EXPECT_GE(g.y, 0);
        EXPECT_LE(g.x + g.width, k_screen_width);
        EXPECT_LE(g.y + g.height, k_screen_height);
    }
    EXPECT_TRUE(app->alive()) << app->log;
}

} // namespace
