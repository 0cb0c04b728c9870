// The started program: a dictionary viewer box shows the named dictionary a
// message names, as rows of text, and a value set in that dictionary from
// elsewhere afterwards shows there too.
#include "support/x_story.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

// Makes the JSON of one message box, 150 wide and 22 high, with its corner at x, y. The text goes
// in unescaped, so it must hold no double quote or backslash.
std::string message(const char *id, const char *text, int x, int y)
{
    std::ostringstream s;
    s << "{ \"box\" : { \"id\" : \"" << id << "\", \"kivclass\" : \"message\", \"text\" : \"" << text
      << "\", \"numinlets\" : 1, \"numoutlets\" : 1, \"patching_rect\" : [ " << x << ", " << y
      << ", 150, 22 ] } }";
    return s.str();
}

// Joins outlet 0 of one box to inlet 0 of another. Both names must be ids of boxes in the same
// document.
std::string cord(const char *from, const char *to)
{
    return std::string("{ \"patchline\" : { \"source\" : [ \"") + from + "\", 0 ], \"destination\" : [ \"" +
           to + "\", 0 ] } }";
}

class DictionaryViewerStory : public ::testing::Test
{
  protected:
    // Writes a document of its own, then starts the program on it. A failed assertion here skips
    // the test's body but not TearDown, which therefore has to cope with a null app.
    void SetUp() override
    {
        ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
        // The process id keeps two runs at the same time out of each other's folder; remove_all
        // clears what an earlier process with that id may have left.
        folder = fs::temp_directory_path() / ("kiv_dictview_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "home");
        const fs::path file = folder / "dictview.kivpat";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the program is started to read it.
        std::ofstream(file)
            << "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 60, 60, 560, 400 ], "
               "\"boxes\" : [ "
            << message("obj-1", "set orphan billy", 20, 20) << ", "
            << message("obj-2", "set height 45", 20, 50) << ", "
            << message("obj-3", "dictionary storydict", 20, 80)
            << ", { \"box\" : { \"id\" : \"obj-4\", \"kivclass\" : \"newobj\", \"text\" : \"dict "
               "storydict\", \"numinlets\" : 2, \"numoutlets\" : 4, \"patching_rect\" : [ 220, "
               "20, 120, 22 ] } }, "
               "{ \"box\" : { \"id\" : \"obj-5\", \"kivclass\" : \"dict.view\", \"varname\" : "
               "\"viewer\", \"patching_rect\" : [ 20, 120, 300, 160 ] } } ], "
               "\"lines\" : [ "
            << cord("obj-1", "obj-4") << ", " << cord("obj-2", "obj-4") << ", " << cord("obj-3", "obj-5")
            << " ] } }";
        app = std::make_unique<Kivapp>(std::vector<std::string>{file.string()}, false, folder / "home");
        // Either line of output will do as the sign that the program is up; the second is waited
        // for only after the first has failed to come.
        ASSERT_TRUE(app->waitFor("MIDI is off") || app->waitFor("code: ")) << app->log;
        window = app->waitForWindow("dictview", 20000);
        ASSERT_FALSE(window.empty()) << app->log;
        kivtest::wait_at_rest(window);
        run("xdotool windowfocus --sync " + window + " 2>/dev/null");
    }
    void TearDown() override
    {
        // The process goes first, so that nothing uses the folder while it is removed. The error
        // code overload keeps a failed removal from throwing.
        app.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // The viewer's text: dark pixels inside its rectangle on the screen.
    int shownText()
    {
        const Geometry g = geometry(window);
        // The viewer box lies at 20, 120 and is 300 by 160. Starting at 24, 124 and taking 290 by
        // 150 ends at 314, 274, inside its edges at 320 and 280, so the frame is not counted as
        // text.
        return kivtest::dark_pixels(g.x + k_toolbar + 24, g.y + k_menubar + k_toolbar + 124, 290, 150);
    }
    // Clicks the message at that canvas point until the viewer's text
    // grows past what it showed.
    bool clickUntilMoreText(int y, int than)
    {
        const Geometry g = geometry(window);
        // Clicking again is harmless: the message sends the same name or the same key and value,
        // which changes nothing that was already set.
        for (int attempt = 0; attempt < 4; ++attempt) {
            run("xdotool mousemove " + std::to_string(g.x + k_toolbar + 60) + " " +
                std::to_string(g.y + k_menubar + k_toolbar + y) + " click 1");
            // The margin of 20 pixels keeps small differences in drawing from passing for a new
            // row.
            if (wait_until([&] { return shownText() > than + 20; }, 3000))
                return true;
        }
        return false;
    }

    fs::path folder;
    std::unique_ptr<Kivapp> app;
    std::string window;
};

TEST_F(DictionaryViewerStory, TheViewerShowsTheNamedDictionaryAndFollowsItsChanges)
{
    app->drain(500);
    EXPECT_EQ(app->log.find("dict.view: no such object"), std::string::npos) << app->log;
    const int empty = shownText();
    EXPECT_LT(empty, 20) << "nothing is shown before a dictionary is named";

    // The dictionary gets a key, then the viewer is told its name.
    const Geometry g = geometry(window);
    // The first message box spans 20 to 42 down the canvas, so 31 is its middle. This click cannot
    // be checked by the viewer's text, as the viewer has no dictionary to show yet.
    run("xdotool mousemove " + std::to_string(g.x + k_toolbar + 60) + " " +
        std::to_string(g.y + k_menubar + k_toolbar + 31) + " click 1");
    app->drain(300);
    // 91 is the middle of the third message box, 80 plus half of 22, which sends the viewer the
    // dictionary's name.
    ASSERT_TRUE(clickUntilMoreText(91, empty)) << "the viewer shows the dictionary's row\n" << app->log;
    kivtest::shoot_screen(".one");
    // Counted anew, so that the next click, on the box at 50 to 72, has to add text beyond the
    // first row.
    const int one = shownText();

    // A value set in the dictionary from elsewhere shows without asking.
    ASSERT_TRUE(clickUntilMoreText(61, one)) << "the viewer follows the dictionary's change\n" << app->log;
    kivtest::shoot_screen(".two");
    EXPECT_EQ(app->log.find("no dictionary named"), std::string::npos) << app->log;
    EXPECT_TRUE(app->alive()) << app->log;
}

} // namespace
