// The started program with Event Probing on: resting the pointer on a cord
// shows the last message it carried in a bubble beside the pointer, the
// bubble goes when the pointer leaves, and with Alt (Option) held the value
// also goes to the console under the object that sent it.
#include "support/kivapp_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace
{

namespace fs = std::filesystem;
using kivtest::Kivapp;
using kivtest::run;

void settle(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A scratch home whose preferences switch Event Probing on.
struct ProbingHome {
    ProbingHome()
    {
        folder = fs::temp_directory_path() / ("kivapp_probe_home_" + std::to_string(getpid()));
        fs::remove_all(folder);
        const fs::path settings = folder / ".config" / "Verdalune" / "kivapp" / "Settings";
        fs::create_directories(settings);
        std::ofstream(settings / "kivpreferences.kivpref")
            << "{ \"preferences\" : { \"eventprobing\" : 1 } }\n";
        doc = folder / "probed.kivpat";
        fs::copy_file(kivtest::examples_folder() / "arithmetic.kivpat", doc);
    }
    ~ProbingHome()
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder, doc;
};

// The cord from "+" down to "print sum", in the window's coordinates: the
// boxes sit at x 40 of the canvas, "+" at y 140 and "print" at y 190.
const char *k_oncord = "83 234";
const char *k_offcord = "250 300";

void point(const std::string &window, const char *at)
{
    run("xdotool mousemove --window " + window + " " + at);
}

} // namespace

TEST(CordProbe, RestingOnACordShowsItsLastMessageAndAltAlsoPostsIt)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    ProbingHome home;
    Kivapp app({home.doc.string()}, false, home.folder);
    ASSERT_TRUE(app.waitFor("sum: 7")) << app.log;
    const std::string window = app.waitForWindow("probed");
    ASSERT_FALSE(window.empty()) << app.log;
    const long before = app.shownWindows();
    point(window, k_offcord);
    settle(300);
    // The pointer comes to the cord in two steps, as a hand moves.
    point(window, "83 230");
    settle(100);
    point(window, k_oncord);
    bool shown = false;
    for (int i = 0; i < 40 && !shown; ++i) {
        app.drain(50);
        shown = app.shownWindows() == before + 1;
    }
    EXPECT_TRUE(shown) << "a bubble beside the pointer";
    run("import -window root " + kivtest::screenshot_path("CordProbe.Bubble.png").string() + " 2>/dev/null");
    point(window, k_offcord);
    bool gone = false;
    for (int i = 0; i < 40 && !gone; ++i) {
        app.drain(50);
        gone = app.shownWindows() == before;
    }
    EXPECT_TRUE(gone) << "the bubble fades out when the pointer leaves";

    // With Alt held the value is posted as well, under the sender.
    run("xdotool keydown alt");
    point(window, "83 230");
    settle(100);
    point(window, k_oncord);
    const bool posted = app.waitFor("+: 7", 5000);
    run("xdotool keyup alt");
    EXPECT_TRUE(posted) << app.log;
    EXPECT_TRUE(app.alive()) << app.log;
}
