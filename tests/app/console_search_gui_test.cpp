// The started program's console and its search rows: a document's print box
// posts at load; the row's menu "Filter By This Object" puts a search row
// above the list that leaves only that box's rows; choosing Class from the
// row's criterion menu resets it to "Any" and every row shows again; the
// row's minus takes it away. A row's plus puts a new row below it, whose
// criterion and value menus filter the list by the document's patcher.
#include "support/x_story.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace
{

namespace fs = std::filesystem;
using kivtest::click_at;
using kivtest::dark_pixels;
using kivtest::Geometry;
using kivtest::geometry;
using kivtest::k_menubar;
using kivtest::Kivapp;
using kivtest::settle;
using kivtest::wait_until;
using kivtest::xdotool;

class ConsoleSearchStory : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
        folder = fs::temp_directory_path() / ("kiv_console_search_" + std::to_string(getpid()));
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

    // A search row's band ends in a grey line across the window, 29 below
    // its top (30 × its place under the menu bar), where the list's rows are
    // white or a pale stripe.
    bool bandShown(const Geometry &c, int row = 0)
    {
        const juce::Image screen = kivtest::screen_image();
        if (!screen.isValid())
            return false;
        for (int x = c.x + 250; x < c.x + 450; x += 10) {
            const float b = screen.getPixelAt(x, c.y + k_menubar + 30 * row + 29).getBrightness();
            if (b < 0.35f || b > 0.65f)
                return false;
        }
        return true;
    }

    // The document whose print box posts "hello: bang" at load, opened with
    // the console beside it; the console's window, or empty.
    std::string startWithPosting()
    {
        const fs::path doc = folder / "posting.kivpat";
        std::ofstream(doc) << R"({ "patcher" : { "fileversion" : 1, "rect" : [ 60, 420, 300, 200 ],
        "boxes" : [ { "box" : { "kivclass" : "newobj", "text" : "loadbang", "id" : "obj-1", "numinlets" : 1,
        "numoutlets" : 1, "patching_rect" : [ 20, 20, 60, 22 ] } },
        { "box" : { "kivclass" : "newobj", "text" : "print hello", "id" : "obj-2", "numinlets" : 1,
        "numoutlets" : 0, "patching_rect" : [ 20, 70, 80, 22 ] } } ],
        "lines" : [ { "patchline" : { "source" : [ "obj-1", 0 ], "destination" : [ "obj-2", 0 ] } } ] } })";
        app = std::make_unique<Kivapp>(std::vector<std::string>{doc.string()}, false, folder / "home");
        if (!app->waitFor("hello: bang"))
            return {};
        const std::string console = app->waitForWindow("Kiv Console");
        settle(500);
        return console;
    }

    // As startWithPosting, the console then moved fully onto the screen: its
    // saved place runs past the screen's right edge, where the rows' plus
    // and the toolbar's search field are.
    void startOnScreen(std::string &console)
    {
        console = startWithPosting();
        ASSERT_FALSE(console.empty()) << app->log;
        xdotool("windowmove " + console + " 600 " + std::to_string(geometry(console).y));
        ASSERT_TRUE(wait_until([&] { return geometry(console).x == 600; }, 5000));
        settle(300);
        const Geometry c = geometry(console);
        ASSERT_LE(c.x + c.width, 1280);
    }

    // How much ink the far part of the list's row shows, the list standing
    // below `rows` search rows: only the start-up's long line about MIDI
    // reaches there.
    int farInk(const Geometry &c, int rows, int row = 0)
    {
        return dark_pixels(c.x + 220, c.y + k_menubar + 30 * rows + 18 * row + 2, 200, 14);
    }

    // The list's menu on the print box's row (the second), and its third
    // line, "Filter By This Object", until a search row shows.
    bool filterByThisObject(const Geometry &c)
    {
        const int listTop = c.y + k_menubar;
        for (int attempt = 0; attempt < 3; attempt++) {
            click_at(c.x + 60, listTop + 18 + 9, 3);
            settle(400);
            kivtest::shoot_screen(".menu");
            // The menu opens at the click: its third line.
            click_at(c.x + 100, listTop + 18 + 9 - 10 + 4 + 22 * 2 + 11);
            if (wait_until([&] { return bandShown(c); }, 3000))
                return true;
            xdotool("key Escape");
        }
        return false;
    }

    // A click that the loaded server may drop is made again until what it
    // does shows.
    bool clickUntil(int x, int y, const std::function<bool()> &shown)
    {
        for (int attempt = 0; attempt < 3; attempt++) {
            click_at(x, y);
            if (wait_until(shown, 3000))
                return true;
        }
        return false;
    }

    // The parts of a row along its band, from the window's left: the
    // criterion label from 5, the value label after "is", the minus and the
    // plus at the right end; the menus' lines, 14 high, from 18 below the
    // band's top.
    static int minusX(const Geometry &c) { return c.x + c.width - 5 - 14 - 8 - 7; }
    static int plusX(const Geometry &c) { return c.x + c.width - 5 - 7; }
    static int menuLine(const Geometry &c, int row, int line)
    {
        return c.y + k_menubar + 30 * row + 18 + 9 + 14 * (line - 1);
    }

    fs::path folder;
    std::unique_ptr<Kivapp> app;
};

TEST_F(ConsoleSearchStory, FilterByThisObjectAddsASearchRowThatItsMinusTakesAway)
{
    const std::string console = startWithPosting();
    ASSERT_FALSE(console.empty()) << app->log;
    const Geometry c = geometry(console);
    kivtest::shoot_screen(".posted");
    // The list's rows under the menu bar, 18 high: the start-up's line about
    // MIDI, then the print box's. The far part of the first row is ink only
    // while the long MIDI line is first.
    const int listTop = c.y + k_menubar;
    ASSERT_GT(farInk(c, 0), 0) << "the long line first";

    ASSERT_TRUE(filterByThisObject(c)) << "a search row above the list: " << app->log;
    kivtest::shoot_screen(".filtered");
    EXPECT_TRUE(wait_until([&] { return farInk(c, 1) == 0; }, 3000))
        << "only the print box's short line shows";

    // The criterion's menu below its label: Class, Patcher, Object. From
    // Object back to Class the value is Any again: every row shows.
    click_at(c.x + 40, listTop + 14);
    settle(400);
    kivtest::shoot_screen(".criteria");
    click_at(c.x + 40, menuLine(c, 0, 1));
    EXPECT_TRUE(wait_until([&] { return farInk(c, 1) > 0; }, 3000)) << "every row again";
    kivtest::shoot_screen(".any");

    // The minus near the right end of the band.
    click_at(minusX(c), listTop + 15);
    EXPECT_TRUE(wait_until([&] { return !bandShown(c); }, 3000)) << "the row is gone";
    EXPECT_GT(farInk(c, 0), 0) << "the list at the top again";
    EXPECT_TRUE(app->alive()) << app->log;
}

// The user moves the console fully onto the screen, makes a row below the
// one Filter By This Object made with its plus and takes the first away with
// its minus; on the row left, Patcher and then the document's patcher from
// its menus leave only the print box's line; its minus shows every line
// again, and Ctrl+W closes the console while the program runs on.
TEST_F(ConsoleSearchStory, APlusRowFiltersByThePatcherChosenFromItsMenusUntilItsMinus)
{
    std::string console;
    ASSERT_NO_FATAL_FAILURE(startOnScreen(console));
    const Geometry c = geometry(console);
    const int listTop = c.y + k_menubar;
    ASSERT_TRUE(filterByThisObject(c)) << app->log;

    ASSERT_TRUE(clickUntil(plusX(c), listTop + 15, [&] { return bandShown(c, 1); })) << "a second row below";
    kivtest::shoot_screen(".two");
    EXPECT_TRUE(wait_until([&] { return farInk(c, 2) == 0; }, 3000)) << "the first row still filters";

    // The first row's minus: the new row moves up; it reads "Class is Any"
    // and filters nothing.
    ASSERT_TRUE(clickUntil(minusX(c), listTop + 15, [&] { return !bandShown(c, 1); })) << "one row left";
    EXPECT_TRUE(bandShown(c, 0));
    EXPECT_TRUE(wait_until([&] { return farInk(c, 1) > 0; }, 3000)) << "every line with a row of Any";

    // Patcher from the criterion's menu, the document's patcher (the value
    // menu's second line, after Any) from the value's.
    bool filtered = false;
    for (int attempt = 0; attempt < 3 && !filtered; attempt++) {
        click_at(c.x + 40, listTop + 14);
        settle(400);
        click_at(c.x + 40, menuLine(c, 0, 2));
        settle(300);
        click_at(c.x + 5 + 100 + 5 + 12 + 5 + 20, listTop + 14);
        settle(400);
        kivtest::shoot_screen(".values");
        click_at(c.x + 5 + 100 + 5 + 12 + 5 + 20, menuLine(c, 0, 2));
        filtered = wait_until([&] { return farInk(c, 1) == 0; }, 3000);
        if (!filtered)
            xdotool("key Escape");
    }
    kivtest::shoot_screen(".patcher");
    ASSERT_TRUE(filtered) << "only the print box's line, which its patcher posted";
    EXPECT_GT(dark_pixels(c.x + 5, c.y + k_menubar + 30 + 2, 150, 14), 0) << "the print box's line shows";

    ASSERT_TRUE(clickUntil(minusX(c), listTop + 15, [&] { return !bandShown(c, 0); })) << "no row left";
    EXPECT_TRUE(wait_until([&] { return farInk(c, 0) > 0; }, 3000)) << "every line, at the top again";

    click_at(c.x + 200, listTop + 100);
    xdotool("key ctrl+w");
    EXPECT_TRUE(wait_until([&] { return app->window("Kiv Console").empty(); }, 5000)) << "the console closed";
    EXPECT_TRUE(app->alive()) << app->log;
}

// The console window's bottom toolbar: its plus makes the first search row,
// one of Class is Any that filters nothing; text typed in its search field
// leaves only the lines holding it; Show Only Errors hides every line of a
// console without errors until it is clicked again.
TEST_F(ConsoleSearchStory, TheToolbarsPlusMakesTheFirstRowAndItsSearchFieldFiltersTheLines)
{
    std::string console;
    ASSERT_NO_FATAL_FAILURE(startOnScreen(console));
    const Geometry c = geometry(console);
    const int listTop = c.y + k_menubar, barY = c.y + c.height - kivtest::k_toolbar / 2;
    kivtest::shoot_screen(".toolbar");
    ASSERT_FALSE(bandShown(c)) << "no row before the plus";

    // The toolbar's buttons work in the window in front: a click on the
    // list's empty part brings it there (no window manager runs here). The
    // plus is the toolbar's first button.
    click_at(c.x + 200, listTop + 300);
    settle(300);
    ASSERT_TRUE(clickUntil(c.x + 17, barY, [&] { return bandShown(c); }))
        << "a row from the toolbar: " << app->log;
    kivtest::shoot_screen(".row");
    EXPECT_GT(farInk(c, 1), 0) << "a row of Any filters nothing";
    EXPECT_GT(dark_pixels(c.x + 5, listTop + 4, 60, 20), 0) << "the row's criterion label";

    // The search field at the toolbar's right end: the print box's line is
    // the only one that holds "hello".
    click_at(c.x + c.width - 100, barY);
    settle(300);
    xdotool("type --delay 40 hello");
    EXPECT_TRUE(wait_until([&] { return farInk(c, 1) == 0; }, 3000)) << "only the line with hello";
    EXPECT_GT(dark_pixels(c.x + 5, listTop + 30 + 2, 150, 14), 0) << "the print box's line shows";
    kivtest::shoot_screen(".searched");
    for (int i = 0; i < 5; i++)
        xdotool("key BackSpace");
    EXPECT_TRUE(wait_until([&] { return farInk(c, 1) > 0; }, 3000)) << "every line with the field empty";

    // Show Only Errors, after the plus and a separator: nothing here is an
    // error, so no line shows until it is clicked again.
    const int onlyErrorsX = c.x + 34 + 3 + 14;
    ASSERT_TRUE(clickUntil(onlyErrorsX, barY, [&] {
        return dark_pixels(c.x + 5, listTop + 30 + 2, 400, 40) == 0;
    })) << "no line while only errors show";
    kivtest::shoot_screen(".onlyerrors");
    ASSERT_TRUE(clickUntil(onlyErrorsX, barY, [&] { return farInk(c, 1) > 0; })) << "every line again";
    EXPECT_TRUE(app->alive()) << app->log;
}

// A document window's own console, in its side drawer: the right
// toolbar's console button opens it under the drawer's tabs, with the
// console's toolbar below its list; that toolbar's plus makes the drawer
// console's first search row, and its search field leaves only the lines
// holding the text typed.
TEST_F(ConsoleSearchStory, TheDrawerConsolesToolbarMakesItsFirstSearchRow)
{
    const fs::path doc = folder / "wide.kivpat";
    std::ofstream(doc) << R"({ "patcher" : { "fileversion" : 1, "rect" : [ 20, 100, 660, 300 ],
    "boxes" : [ { "box" : { "kivclass" : "newobj", "text" : "loadbang", "id" : "obj-1", "numinlets" : 1,
    "numoutlets" : 1, "patching_rect" : [ 20, 20, 60, 22 ] } },
    { "box" : { "kivclass" : "newobj", "text" : "print hello", "id" : "obj-2", "numinlets" : 1,
    "numoutlets" : 0, "patching_rect" : [ 20, 70, 80, 22 ] } } ],
    "lines" : [ { "patchline" : { "source" : [ "obj-1", 0 ], "destination" : [ "obj-2", 0 ] } } ] } })";
    app = std::make_unique<Kivapp>(std::vector<std::string>{doc.string()}, false, folder / "home");
    ASSERT_TRUE(app->waitFor("hello: bang")) << app->log;
    const std::string window = app->waitForWindow("wide");
    ASSERT_FALSE(window.empty()) << app->log;
    settle(1500);
    const Geometry w = geometry(window);
    xdotool("windowfocus --sync " + window);
    settle(300);

    const int k = kivtest::k_toolbar, drawerTop = w.y + k_menubar + k + 24;
    // The drawer opens right of the canvas, where the window grows for it:
    // its console's list begins at the grey line of its left edge.
    const auto drawerLeft = [&] {
        const juce::Image screen = kivtest::screen_image();
        const Geometry grown = geometry(window);
        for (int x = w.x + k + 60; screen.isValid() && x < grown.x + grown.width - k; x++)
            if (screen.getPixelAt(x, drawerTop + 150).getBrightness() < 0.7f)
                return x;
        return -1;
    };
    int drawerX = -1;
    // A search row's band ends in a grey line 29 below its top.
    const auto band = [&] {
        const juce::Image screen = kivtest::screen_image();
        if (!screen.isValid())
            return false;
        for (int x = drawerX + 100; x < drawerX + 250; x += 10) {
            const float b = screen.getPixelAt(x, drawerTop + 29).getBrightness();
            if (b < 0.35f || b > 0.65f)
                return false;
        }
        return true;
    };
    // The console button is the last of the right toolbar's four.
    click_at(w.x + w.width - k / 2, w.y + k_menubar + k + 163);
    ASSERT_TRUE(wait_until([&] { return (drawerX = drawerLeft()) > 0; }, 5000)) << "the drawer's console";
    kivtest::shoot_screen(".drawer");
    ASSERT_FALSE(band()) << "no row before the plus";

    // The drawer console's toolbar runs under its list, above the window's
    // bottom toolbar; the plus is its first button.
    const int barY = w.y + w.height - k - k / 2;
    ASSERT_TRUE(clickUntil(drawerX + 17, barY, band)) << "a row from the drawer's toolbar: " << app->log;
    kivtest::shoot_screen(".row");
    EXPECT_GT(dark_pixels(drawerX + 5, drawerTop + 4, 60, 20), 0) << "the row's criterion label";

    // The search field ends the toolbar: of the list's first two lines
    // (the long one about MIDI, the print box's) only the print box's
    // holds "hello".
    const auto farInk = [&] { return dark_pixels(drawerX + 160, drawerTop + 30 + 2, 150, 14); };
    ASSERT_GT(farInk(), 0) << "the long line first";
    const Geometry grown = geometry(window);
    click_at(grown.x + grown.width - k - 80, barY);
    xdotool("type --delay 40 hello");
    EXPECT_TRUE(wait_until([&] { return farInk() == 0; }, 3000)) << "only the line with hello";
    EXPECT_GT(dark_pixels(drawerX + 5, drawerTop + 30 + 2, 100, 14), 0) << "the print box's line shows";
    kivtest::shoot_screen(".searched");
    EXPECT_TRUE(app->alive()) << app->log;
}

} // namespace
