// The started program's console and its search rows: a document's print box
// posts at load; the row's menu "Filter By This Object" puts a search row
// above the list that leaves only that box's rows; choosing Class from the
// row's criterion menu resets it to "Any" and every row shows again; the
// row's minus takes it away.
#include "support/x_story.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

    // The first search row's band ends in a grey line across the window, 29
    // below the list's top, where the list's rows are white or a pale stripe.
    bool bandShown(const Geometry &c)
    {
        const juce::Image screen = kivtest::screen_image();
        if (!screen.isValid())
            return false;
        for (int x = c.x + 250; x < c.x + 450; x += 10) {
            const float b = screen.getPixelAt(x, c.y + k_menubar + 29).getBrightness();
            if (b < 0.35f || b > 0.65f)
                return false;
        }
        return true;
    }

    fs::path folder;
    std::unique_ptr<Kivapp> app;
};

TEST_F(ConsoleSearchStory, FilterByThisObjectAddsASearchRowThatItsMinusTakesAway)
{
    const fs::path doc = folder / "posting.kivpat";
    std::ofstream(doc) << R"({ "patcher" : { "fileversion" : 1, "rect" : [ 60, 420, 300, 200 ],
        "boxes" : [ { "box" : { "kivclass" : "newobj", "text" : "loadbang", "id" : "obj-1", "numinlets" : 1,
        "numoutlets" : 1, "patching_rect" : [ 20, 20, 60, 22 ] } },
        { "box" : { "kivclass" : "newobj", "text" : "print hello", "id" : "obj-2", "numinlets" : 1,
        "numoutlets" : 0, "patching_rect" : [ 20, 70, 80, 22 ] } } ],
        "lines" : [ { "patchline" : { "source" : [ "obj-1", 0 ], "destination" : [ "obj-2", 0 ] } } ] } })";
    app = std::make_unique<Kivapp>(std::vector<std::string>{doc.string()}, false, folder / "home");
    ASSERT_TRUE(app->waitFor("hello: bang")) << app->log;
    const std::string console = app->waitForWindow("Kiv Console");
    ASSERT_FALSE(console.empty()) << app->log;
    settle(500);
    const Geometry c = geometry(console);
    kivtest::shoot_screen(".posted");
    // The list's rows under the menu bar, 18 high: the start-up's line about
    // MIDI, then the print box's. The far part of the first row is ink only
    // while the long MIDI line is first.
    const auto farInk = [&](int top) { return dark_pixels(c.x + 220, top, 200, 14); };
    const int listTop = c.y + k_menubar;
    ASSERT_GT(farInk(listTop + 2), 0) << "the long line first";

    bool filtered = false;
    for (int attempt = 0; attempt < 3 && !filtered; attempt++) {
        click_at(c.x + 60, listTop + 18 + 9, 3);
        settle(400);
        kivtest::shoot_screen(".menu");
        // The menu opens at the click: its third line.
        click_at(c.x + 100, listTop + 18 + 9 - 10 + 4 + 22 * 2 + 11);
        filtered = wait_until([&] { return bandShown(c); }, 3000);
        if (!filtered)
            xdotool("key Escape");
    }
    ASSERT_TRUE(filtered) << "a search row above the list: " << app->log;
    kivtest::shoot_screen(".filtered");
    EXPECT_TRUE(wait_until([&] { return farInk(listTop + 30 + 2) == 0; }, 3000))
        << "only the print box's short line shows";

    // The criterion's menu below its label: Class, Patcher, Object. From
    // Object back to Class the value is Any again: every row shows.
    click_at(c.x + 40, listTop + 14);
    settle(400);
    kivtest::shoot_screen(".criteria");
    click_at(c.x + 40, listTop + 4 + 20 + 4 + 11);
    EXPECT_TRUE(wait_until([&] { return farInk(listTop + 30 + 2) > 0; }, 3000)) << "every row again";
    kivtest::shoot_screen(".any");

    // The minus near the right end of the band.
    click_at(c.x + c.width - 5 - 14 - 8 - 7, listTop + 15);
    EXPECT_TRUE(wait_until([&] { return !bandShown(c); }, 3000)) << "the row is gone";
    EXPECT_GT(farInk(listTop + 2), 0) << "the list at the top again";
    EXPECT_TRUE(app->alive()) << app->log;
}

} // namespace
