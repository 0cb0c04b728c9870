// The started program: the two holders it offers outside objects, asked
// for by the "holderdemo" module beside the document (which stands in for
// such an object). A click on the message "holder" shows the module's
// patcher in the rounded holder window over everything, with its click
// screen: the box under the pointer is the module's to name, a click on it
// chooses it and closes the window, and a click outside closes it too. A
// click on "popup" shows the patcher in a pop-up under the Save button of
// the document's toolbar, its arrow at the button, which a click outside
// dismisses. A handler that answers only some of the holder's questions
// is not told it does not understand the others.
#include "support/x_story.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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
using kivtest::wait_until;

class HolderStory : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
        folder = fs::temp_directory_path() / ("kiv_holders_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "home");
        fs::copy_file(fs::path(KIV_TEST_BUNDLE_DIR) / "holderdemo.kvo", folder / "holderdemo.kvo");
        // Two messages into the module.
        const fs::path file = folder / "holders.kivpat";
        std::ofstream(file)
            << "{ \"patcher\" : { \"fileversion\" : 1, \"classnamespace\" : \"box\", \"rect\" : [ 60, 60, "
               "560, 360 ], "
               "\"boxes\" : [ "
               "{ \"box\" : { \"id\" : \"obj-1\", \"kivclass\" : \"message\", \"text\" : \"holder\", "
               "\"numinlets\" "
               ": 1, \"numoutlets\" : 1, \"patching_rect\" : [ 20, 20, 60, 22 ] } }, "
               "{ \"box\" : { \"id\" : \"obj-2\", \"kivclass\" : \"message\", \"text\" : \"popup\", "
               "\"numinlets\" "
               ": 1, \"numoutlets\" : 1, \"patching_rect\" : [ 120, 20, 60, 22 ] } }, "
               "{ \"box\" : { \"id\" : \"obj-3\", \"kivclass\" : \"newobj\", \"text\" : \"holderdemo\", "
               "\"numinlets\" : 1, \"numoutlets\" : 0, \"patching_rect\" : [ 20, 90, 90, 22 ] } } ], "
               "\"lines\" : [ "
               "{ \"patchline\" : { \"source\" : [ \"obj-1\", 0 ], \"destination\" : [ \"obj-3\", 0 ] } }, "
               "{ \"patchline\" : { \"source\" : [ \"obj-2\", 0 ], \"destination\" : [ \"obj-3\", 0 ] } } ] "
               "} }";
        app = std::make_unique<Kivapp>(std::vector<std::string>{file.string()}, false, folder / "home");
        ASSERT_TRUE(app->waitFor("MIDI is off") || app->waitFor("code: ")) << app->log;
        window = app->waitForWindow("holders", 20000);
        ASSERT_FALSE(window.empty()) << app->log;
        ASSERT_EQ(app->log.find("holderdemo: no such object"), std::string::npos) << app->log;
        kivtest::wait_at_rest(window);
        run("xdotool windowfocus --sync " + window + " 2>/dev/null");
    }
    void TearDown() override
    {
        app.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // A canvas point of the document's window on the screen.
    std::string point(int x, int y)
    {
        const Geometry g = geometry(window);
        return std::to_string(g.x + k_toolbar + x) + " " + std::to_string(g.y + k_menubar + k_toolbar + y);
    }
    void click(const std::string &where) { run("xdotool mousemove " + where + " click 1"); }
    // The program's visible windows other than the document's and the
    // console.
    std::string other()
    {
        const std::string shown =
            run("xdotool search --onlyvisible --pid " + std::to_string(app->pid) + " 2>/dev/null");
        for (size_t at = 0; at < shown.size();) {
            const size_t end = shown.find('\n', at);
            const std::string id = shown.substr(at, end - at);
            const std::string name = run("xdotool getwindowname " + id + " 2>/dev/null");
            if (id != window && name != "Kiv Console\n" && name != "menu\n")
                return id;
            at = end + 1;
        }
        return {};
    }
    // Clicks the message until the module says it showed its window, and
    // waits for the window.
    std::string show(int messagex, const std::string &said)
    {
        const size_t before = app->log.size();
        for (int attempt = 0; attempt < 3; attempt++) {
            click(point(messagex, 31));
            for (int waited = 0; waited < 4000 && app->log.find(said, before) == std::string::npos;
                 waited += 100)
                app->drain(100);
            if (app->log.find(said, before) != std::string::npos)
                break;
        }
        std::string id;
        wait_until([&] { return !(id = other()).empty(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return id;
    }
    void shoot(const std::string &suffix)
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        run("import -window root '" +
            kivtest::screenshot_path(
                (std::string(info->test_suite_name()) + "." + info->name() + suffix + ".png").c_str())
                .string() +
            "' 2>/dev/null");
    }

    fs::path folder;
    std::unique_ptr<Kivapp> app;
    std::string window;
};

TEST_F(HolderStory, TheHolderWindowNamesTheBoxUnderThePointerAndAClickOnItChoosesIt)
{
    const std::string holder = show(50, "holderdemo: holder shown");
    ASSERT_FALSE(holder.empty()) << app->log;
    const Geometry g = geometry(holder);
    // Where the module's patcher says, with the window's border around it.
    EXPECT_NEAR(g.x, 600, 3);
    EXPECT_NEAR(g.y, 420, 3);
    EXPECT_GE(g.width, 200);
    // The box "plus" is at (20, 30) of the held patcher.
    const std::string plus = std::to_string(g.x + 40) + " " + std::to_string(g.y + 40);
    for (int attempt = 0; attempt < 4 && app->log.find("holderdemo: over plus") == std::string::npos;
         attempt++) {
        run("xdotool mousemove " + std::to_string(g.x + 100) + " " + std::to_string(g.y + 80));
        app->drain(150);
        run("xdotool mousemove " + plus);
        app->waitFor("holderdemo: over plus", 2000);
    }
    EXPECT_TRUE(app->waitFor("holderdemo: over plus", 1000)) << app->log;
    app->drain(300);
    shoot(".shown");
    // The window is drawn in the held patcher's blue, its corners rounded.
    const fs::path picture = folder / "holder.png";
    run("import -window root '" + picture.string() + "' 2>/dev/null");
    const juce::Image image = juce::ImageFileFormat::loadFrom(juce::File(picture.string()));
    const juce::Colour inside = image.getPixelAt(g.x + g.width / 2, g.y + g.height - 8);
    EXPECT_GT(inside.getBlue(), inside.getRed() + 40) << inside.toString();
    EXPECT_NE(image.getPixelAt(g.x, g.y), inside) << "a rounded corner";

    click(plus);
    EXPECT_TRUE(app->waitFor("holderdemo: chose plus")) << app->log;
    EXPECT_EQ(app->log.find("doesn't understand"), std::string::npos) << app->log;
    EXPECT_TRUE(wait_until([&] { return other().empty(); })) << "the choice closes the window";
    EXPECT_TRUE(app->alive()) << app->log;
}

TEST_F(HolderStory, AClickOutsideClosesTheHolderWindowItShowsAgainAndGoesWithItsDocument)
{
    ASSERT_FALSE(show(50, "holderdemo: holder shown").empty()) << app->log;
    click(point(300, 200));
    EXPECT_TRUE(app->waitFor("holderdemo: the holder closed")) << app->log;
    EXPECT_TRUE(wait_until([&] { return other().empty(); })) << app->log;
    // Shown again from the same message, it takes a choice as before.
    const std::string again = show(50, "holderdemo: holder shown");
    ASSERT_FALSE(again.empty()) << app->log;
    const Geometry g = geometry(again);
    click(std::to_string(g.x + 140) + " " + std::to_string(g.y + 40));
    EXPECT_TRUE(app->waitFor("holderdemo: chose times")) << app->log;
    // Closing the document frees the module with its holder's view and
    // patcher; the program goes on.
    run("xdotool windowfocus --sync " + window + " key --clearmodifiers ctrl+w 2>/dev/null");
    for (int i = 0; i < 100 && !app->window("holders").empty(); ++i)
        app->drain(100);
    EXPECT_TRUE(app->window("holders").empty()) << app->log;
    app->drain(500);
    EXPECT_TRUE(app->alive()) << app->log;
}

TEST_F(HolderStory, ThePopupShowsUnderTheSaveButtonAndAClickOutsideDismissesIt)
{
    const std::string popup = show(150, "holderdemo: pop-up shown");
    ASSERT_FALSE(popup.empty()) << app->log;
    shoot(".shown");
    const Geometry p = geometry(popup), w = geometry(window);
    // The Save button is the third of the top toolbar, under the menu bar.
    const int savex = w.x + 92, savey = w.y + k_menubar + k_toolbar / 2;
    EXPECT_FALSE(savex >= p.x && savex < p.x + p.width && savey >= p.y && savey < p.y + p.height)
        << "the pop-up does not cover its button: " << p.x << "," << p.y << " " << p.width << "x" << p.height;
    EXPECT_LT(std::abs(p.x + p.width / 2 - savex), p.width) << "beside the button";
    EXPECT_GE(p.y, w.y + k_menubar + k_toolbar - 4) << "under the button, over the canvas";
    EXPECT_LT(p.y, w.y + k_menubar + k_toolbar + 30);
    EXPECT_GE(p.width, 200) << "the patcher's width and the border";

    click(point(400, 250));
    EXPECT_TRUE(wait_until([&] { return other().empty(); })) << "dismissed by a click outside";
    // Shown again and dismissed, then its document closes: the pop-up goes
    // with the module. (While the pop-up is modal, the document's window
    // takes no keys.)
    ASSERT_FALSE(show(150, "holderdemo: pop-up shown").empty()) << app->log;
    click(point(400, 250));
    EXPECT_TRUE(wait_until([&] { return other().empty(); }));
    run("xdotool windowfocus --sync " + window + " key --clearmodifiers ctrl+w 2>/dev/null");
    for (int i = 0; i < 100 && !app->window("holders").empty(); ++i)
        app->drain(100);
    EXPECT_TRUE(app->window("holders").empty()) << app->log;
    app->drain(500);
    EXPECT_TRUE(app->alive()) << app->log;
}

} // namespace
