// The started program with the loopback driver's ports: Options > MIDI
// Setup... lists the inputs and outputs; a letter chosen from a port's Abbrev
// menu shows in its cell and cannot be chosen for the other input; the
// window closed after a move opens again where it was.
// A double click on a locked midiin box offers its ports in a pop-up; the
// Name header sorts the ports.
#include "support/x_story.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{

namespace fs = std::filesystem;
using kivtest::k_menubar;
using kivtest::Kivapp;
using kivtest::run;
using kivtest::settle;
using kivtest::wait_until;
using kivtest::xdotool;
using kivtest::Geometry;
using kivtest::geometry;
using kivtest::dark_pixels;

void clickAt(int x, int y)
{
    kivtest::click_at(x, y);
}

class MidiSetupStory : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
        folder = fs::temp_directory_path() / ("kiv_midisetup_story_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "home");
        setenv("KIV_MIDIDRIVER_PATH", (kivtest::build_folder() / "testdrivers").c_str(), 1);
    }
    void TearDown() override
    {
        shoot("");
        app.reset();
        unsetenv("KIV_MIDIDRIVER_PATH");
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    void start(const std::vector<std::string> &args = {})
    {
        app = std::make_unique<Kivapp>(args, false, folder / "home");
        ASSERT_TRUE(app->waitFor("code: ")) << app->log;
    }
    void shoot(const std::string &suffix) { kivtest::shoot_screen(suffix); }
    // Options > MIDI Setup... from the console's bar: Options is its sixth
    // menu; the line is below two groups of five (lines of 22 pixels,
    // separators of 10). Chosen again when a loaded machine opened the menu
    // after the click on the line.
    std::string openSetup()
    {
        const std::string console = app->waitForWindow("Kiv Console");
        EXPECT_FALSE(console.empty()) << "the console";
        if (console.empty())
            return {};
        for (int attempt = 0; attempt < 3; attempt++) {
            const Geometry c = geometry(console);
            clickAt(c.x + 340, c.y + k_menubar / 2);
            settle(300);
            clickAt(c.x + 370, c.y + k_menubar + 4 + 12 * 22 + 2 * 10 + 11);
            if (std::string shown = app->waitForWindow("MIDI Setup", 4000); !shown.empty()) {
                settle(500);
                return shown;
            }
            xdotool("key Escape");
        }
        return {};
    }
    // A table row's middle: under the menu bar and the 28-pixel header, rows
    // of 21, the Inputs header first.
    static int rowY(const Geometry &g, int row) { return g.y + k_menubar + 28 + 21 * row + 10; }
    fs::path folder;
    std::unique_ptr<Kivapp> app;
};

TEST_F(MidiSetupStory, AnAbbrevChosenInMidiSetupIsThePortsLetter)
{
    start();
    const std::string w = openSetup();
    ASSERT_FALSE(w.empty()) << app->log;
    const Geometry g = geometry(w);
    shoot(".listed");
    // Loopback In 1 is the row under the Inputs header; its Abbrev cell is
    // past On, Map and Name (40, 40 and 180 wide) and shows "-". The menu
    // opens below the cell: "_", then a, b, c.
    const int cellX = g.x + 40 + 40 + 180;
    const auto letterInk = [&] { return dark_pixels(cellX + 2, rowY(g, 1) - 7, 14, 14); };
    const int dash = letterInk();
    bool chosen = false;
    for (int attempt = 0; attempt < 3 && !chosen; attempt++) {
        clickAt(cellX + 30, rowY(g, 1));
        settle(400);
        shoot(".menu");
        clickAt(cellX + 30, rowY(g, 1) + 11 + 4 + 22 * 3 + 11);
        chosen = wait_until([&] { return letterInk() > dash + 5; }, 3000);
    }
    shoot(".chosen");
    EXPECT_TRUE(chosen) << "the cell shows a letter where it showed a dash (" << dash << " dark pixels)";
    // The same letter is disabled in the other input's menu: a click on it
    // changes nothing there.
    clickAt(cellX + 30, rowY(g, 2));
    settle(400);
    shoot(".taken");
    const int before = dark_pixels(cellX + 2, rowY(g, 2) - 7, 14, 14);
    clickAt(cellX + 30, rowY(g, 2) + 11 + 4 + 22 * 3 + 11);
    settle(600);
    xdotool("key Escape");
    settle(300);
    EXPECT_LE(std::abs(dark_pixels(cellX + 2, rowY(g, 2) - 7, 14, 14) - before), 4) << "In 2 still shows its dash";
    EXPECT_TRUE(app->alive()) << app->log;
}

TEST_F(MidiSetupStory, TheWindowOpensAgainWhereItWasClosed)
{
    start();
    std::string w = openSetup();
    ASSERT_FALSE(w.empty()) << app->log;
    xdotool("windowmove " + w + " 420 260");
    ASSERT_TRUE(wait_until([&] {
        const Geometry g = geometry(w);
        return g.x != 0 && std::abs(g.x - 420) < 40 && std::abs(g.y - 260) < 60;
    })) << "moved";
    const Geometry moved = geometry(w);
    xdotool("windowfocus --sync " + w);
    settle(300);
    xdotool("key --clearmodifiers ctrl+w");
    ASSERT_TRUE(wait_until([&] { return app->window("MIDI Setup").empty(); })) << "closed: " << app->log;
    w = openSetup();
    ASSERT_FALSE(w.empty()) << app->log;
    const Geometry again = geometry(w);
    shoot(".reopened");
    EXPECT_NEAR(again.x, moved.x, 4);
    EXPECT_NEAR(again.y, moved.y, 4);
    EXPECT_TRUE(app->alive()) << app->log;
}

TEST_F(MidiSetupStory, TheTableFollowsTheWindowsSize)
{
    start();
    const std::string w = openSetup();
    ASSERT_FALSE(w.empty()) << app->log;
    // The header row under the menu bar: its colour at the far right of a
    // wider window is the colour at its left once the table fills it.
    const auto headerAt = [&](int dx) {
        const Geometry g = geometry(w);
        const juce::Image screen = kivtest::screen_image();
        return screen.isValid() ? screen.getPixelAt(g.x + dx, g.y + k_menubar + 5) : juce::Colour();
    };
    const juce::Colour left = headerAt(20);
    xdotool("windowsize " + w + " 620 420");
    EXPECT_TRUE(wait_until([&] { return geometry(w).width >= 600; })) << "resized";
    EXPECT_TRUE(wait_until([&] { return headerAt(590) == left; }, 5000)) << "the header reaches the right edge";
    shoot(".wide");
    EXPECT_TRUE(app->alive()) << app->log;
}

TEST_F(MidiSetupStory, ADoubleClickOnAMidiinBoxOffersItsPorts)
{
    const fs::path doc = folder / "ports.kivpat";
    std::ofstream(doc) << R"({ "patcher" : { "fileversion" : 1, "rect" : [ 100, 100, 400, 300 ],
        "boxes" : [ { "box" : { "kivclass" : "newobj", "text" : "midiin", "id" : "obj-1", "numinlets" : 1,
        "numoutlets" : 1, "patching_rect" : [ 60, 50, 60, 22 ] } } ], "lines" : [ ] } })";
    start({doc.string()});
    const std::string w = app->waitForWindow("ports");
    ASSERT_FALSE(w.empty()) << app->log;
    settle(500);
    const Geometry g = geometry(w);
    const long before = app->shownWindows();
    // The box's middle inside the patcher's toolbars.
    const int bx = g.x + kivtest::k_toolbar + 80, by = g.y + k_menubar + kivtest::k_toolbar + 61;
    bool shown = false;
    for (int attempt = 0; attempt < 3 && !shown; attempt++) {
        xdotool("mousemove " + std::to_string(bx) + " " + std::to_string(by));
        settle(200);
        xdotool("click --repeat 2 --delay 80 1");
        shown = wait_until([&] { return app->shownWindows() > before; }, 3000);
    }
    EXPECT_TRUE(shown) << "a pop-up window: " << app->log;
    shoot(".menu");
    xdotool("key Escape");
    settle(400);
    EXPECT_TRUE(app->alive()) << app->log;
}

// A click on the Name header sorts each section by name, a second click
// the other way: Loopback In 2 comes up under the Inputs header.
TEST_F(MidiSetupStory, TheNameHeaderSortsThePorts)
{
    start();
    const std::string w = openSetup();
    ASSERT_FALSE(w.empty()) << app->log;
    const Geometry g = geometry(w);
    // The ink of each input's last digit: a 2 has more than a 1.
    const int nameX = g.x + 40 + 40 + 10;
    const auto ink = [&](int row) { return dark_pixels(nameX + 58, rowY(g, row) - 7, 20, 14); };
    const int first = ink(1), second = ink(2);
    ASSERT_LT(first + 1, second) << "the two names show";
    const int headerY = g.y + k_menubar + 14;
    clickAt(nameX + 60, headerY);
    settle(400);
    clickAt(nameX + 60, headerY);
    const bool swapped = wait_until([&] { return ink(1) > ink(2) + 1; }, 4000);
    shoot(".sorted");
    EXPECT_TRUE(swapped) << "In 2 above In 1 (" << ink(1) << ", " << ink(2) << " for " << first << ", "
                         << second << ")";
    EXPECT_TRUE(app->alive()) << app->log;
}

} // namespace
