// Stories of the started program where something a user still points at
// goes away under the pointer: a box retyped while its menu opens, a list
// closed with a row holding the focus, a box cut after its menu named it,
// and the program itself, which must end when the user quits it or closes
// its last window.
#include "support/x_story.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using kivtest::Geometry;
using kivtest::k_menubar;
using kivtest::k_toolbar;
using kivtest::Kivapp;
using kivtest::run;
using kivtest::settle;

// A scratch home with a copy of the two-box document ("loadbang" at 40, 40,
// 80 wide; "print loaded" at 40, 120, 100 wide; a cord between them).
struct Scratch {
    Scratch()
    {
        home = fs::temp_directory_path() / ("kiv_lifetimes_" + std::to_string(getpid()));
        fs::remove_all(home);
        fs::create_directories(home / "docs");
        doc = home / "docs" / "edit_me.kivpat";
        fs::copy_file(kivtest::test_data("app/edit_me.kivpat"), doc);
    }
    ~Scratch()
    {
        std::error_code ec;
        fs::remove_all(home, ec);
    }
    fs::path home, doc;
};

// A document whose "loadbang" sends the message box's text as it opens.
void write_sender(const fs::path &file, const std::string &message)
{
    std::ofstream(file) << R"({"patcher": {"fileversion": 1, "classnamespace": "box",
 "appversion": {"major": 8, "minor": 0, "revision": 0, "architecture": "x64", "modernui": 1},
 "rect": [100.0, 100.0, 360.0, 300.0],
 "boxes": [
  {"box": {"kivclass": "newobj", "text": "loadbang", "id": "obj-1", "numinlets": 1, "numoutlets": 1,
           "patching_rect": [40, 40, 80, 22.0]}},
  {"box": {"kivclass": "message", "text": ")"
                        << message << R"(", "id": "obj-2", "numinlets": 2, "numoutlets": 1,
           "patching_rect": [40, 120, 160, 22.0]}}],
 "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}}]}})";
}

// The screen point of a canvas point of a patcher window.
std::string canvas(const std::string &window, int x, int y)
{
    const Geometry g = kivtest::geometry(window);
    return std::to_string(g.x + k_toolbar + x) + " " + std::to_string(g.y + k_menubar + k_toolbar + y);
}

void keys(const std::string &combo)
{
    kivtest::xdotool("key --clearmodifiers " + combo);
    settle(250);
}

// Opens a patcher window of the document, unlocked, with the keys.
std::string unlocked(Kivapp &app)
{
    const std::string w = app.waitForWindow("edit_me");
    if (w.empty())
        return w;
    app.drain(500);
    kivtest::xdotool("windowfocus --sync " + w);
    kivtest::xdotool("mousemove " + canvas(w, 250, 220) + " click 1");
    settle(200);
    keys("ctrl+e");
    app.drain(300);
    return w;
}

// The program answered the story's events and still runs: a crash ends it
// (with a signal's code) before the check.
void stillRuns(Kivapp &app)
{
    app.drain(800);
    EXPECT_TRUE(app.alive()) << "the program ended (" << app.exited << "): " << app.log;
    // A sanitizer build reports what a release build may survive.
    for (const char *report : {"ERROR: AddressSanitizer", "runtime error:"})
        EXPECT_EQ(app.log.find(report), std::string::npos) << app.log;
}

} // namespace

// A new box, its text still being typed, right-clicked at its left edge
// (where the round menu button shows) at once: ending the edit retypes the
// box, which takes the old box's component away; the menu opens for the
// box that took its place.
TEST(WindowLifetimes, ARightClickOnABoxBeingTypedIntoOpensTheMenuOfTheRetypedBox)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Scratch s;
    Kivapp app({s.doc.string()}, false, s.home);
    const std::string w = unlocked(app);
    ASSERT_FALSE(w.empty()) << app.log;
    for (int round = 0; round < 3 && app.alive(); ++round) {
        const int y = 180 + 40 * round;
        kivtest::xdotool("mousemove " + canvas(w, 160, y) + " click --repeat 2 --delay 80 1");
        settle(300);
        kivtest::xdotool("type --delay 20 'pack'");
        // Resting on the edge shows the button; the click comes on it.
        kivtest::xdotool("mousemove " + canvas(w, 164, y + 8));
        settle(300);
        kivtest::xdotool("mousemove " + canvas(w, 162, y + 8));
        settle(300);
        kivtest::xdotool("click 3");
        settle(600);
        kivtest::shoot_screen(".menu" + std::to_string(round));
        keys("Escape");
        app.drain(300);
    }
    stillRuns(app);
}

// A box's menu names its box in the view; cutting that box afterwards and
// opening the next box's menu must not reach the box that was freed, nor
// free the box the first menu named.
TEST(WindowLifetimes, TheMenuOfABoxCutAfterItsMenuClosedIsNotReachedAgain)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Scratch s;
    Kivapp app({s.doc.string()}, false, s.home);
    const std::string w = unlocked(app);
    ASSERT_FALSE(w.empty()) << app.log;
    // The menus of both boxes, one after the other: the first stays.
    kivtest::xdotool("mousemove " + canvas(w, 60, 50) + " click 3");
    settle(600);
    keys("Escape");
    kivtest::xdotool("mousemove " + canvas(w, 60, 130) + " click 3");
    settle(600);
    keys("Escape");
    const auto saved = [&](const char *gone) {
        keys("ctrl+s");
        std::string text;
        kivtest::wait_until([&] {
            std::ifstream in(s.doc);
            text.assign(std::istreambuf_iterator<char>(in), {});
            return text.find("appversion") != std::string::npos &&
                   (!gone || text.find(gone) == std::string::npos);
        });
        return text;
    };
    // A box nudged marks the document dirty, so that Ctrl+S writes it.
    kivtest::xdotool("mousemove " + canvas(w, 250, 220) + " click 1");
    settle(300);
    kivtest::xdotool("mousemove " + canvas(w, 60, 130) + " click 1");
    settle(300);
    keys("Right");
    const std::string both = saved(nullptr);
    EXPECT_NE(both.find("loadbang"), std::string::npos) << both;
    EXPECT_NE(both.find("print loaded"), std::string::npos) << both;
    // Then "loadbang" cut, and the other box's menu opened again.
    kivtest::xdotool("mousemove " + canvas(w, 60, 50) + " click 3");
    settle(600);
    keys("Escape");
    kivtest::xdotool("mousemove " + canvas(w, 250, 220) + " click 1");
    settle(300);
    kivtest::xdotool("mousemove " + canvas(w, 60, 50) + " click 1");
    settle(300);
    keys("ctrl+x");
    kivtest::xdotool("mousemove " + canvas(w, 60, 130) + " click 3");
    settle(600);
    kivtest::shoot_screen(".menu");
    keys("Escape");
    stillRuns(app);
    // Saved, the document holds the box that stayed, and only it.
    const std::string one = saved("loadbang");
    EXPECT_EQ(one.find("loadbang"), std::string::npos) << one;
    EXPECT_NE(one.find("print loaded"), std::string::npos) << one;
}

// Preferences and Interface Colors are list windows: a click on a row gives
// the row the focus, and Ctrl+W closes the window while it has it.
TEST(WindowLifetimes, CtrlWClosesAListWindowWhoseRowWasClicked)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    for (const auto &[title, message] : {std::pair{"Preferences", "; kiv preferences"},
                                         std::pair{"Interface Colors", "; kiv interfacecolors"}}) {
        SCOPED_TRACE(title);
        Scratch s;
        write_sender(s.doc, message);
        Kivapp app({s.doc.string()}, false, s.home);
        const std::string w = app.waitForWindow(title);
        ASSERT_FALSE(w.empty()) << app.log;
        app.drain(800);
        const Geometry g = kivtest::geometry(w);
        // No window manager raises it: the user's click would.
        kivtest::xdotool("windowraise " + w);
        kivtest::xdotool("windowfocus --sync " + w);
        kivtest::click_at(g.x + 120, g.y + k_menubar + 70);
        kivtest::click_at(g.x + 120, g.y + k_menubar + 92);
        kivtest::shoot_screen(std::string(".") + (title[0] == 'P' ? "prefs" : "colours"));
        keys("ctrl+w");
        EXPECT_TRUE(kivtest::wait_until([&] { return app.window(title).empty() || !app.alive(); }, 5000));
        stillRuns(app);
    }
}

// Ctrl+Q with a text window open beside a dirty patcher: the save question
// answered "Don't Save" ends the program through the whole shutdown.
TEST(WindowLifetimes, QuitWithATextWindowAndADirtyPatcherEndsTheProgram)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Scratch s;
    const fs::path notes = s.home / "docs" / "notes.txt";
    std::ofstream(notes) << "first line\n";
    const std::string original = [&] {
        std::ifstream in(s.doc);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    Kivapp app({notes.string(), s.doc.string()}, false, s.home);
    ASSERT_FALSE(app.waitForWindow("notes.txt").empty()) << app.log;
    const std::string w = app.waitForWindow("edit_me");
    ASSERT_FALSE(w.empty()) << app.log;
    app.drain(500);
    kivtest::xdotool("windowraise " + w);
    ASSERT_TRUE(kivtest::drag_a_box_in_window(app, w, "edit_me")) << app.log;
    keys("ctrl+q");
    // The save question: Save, Don't Save (in the middle), Cancel.
    std::string alert;
    ASSERT_TRUE(kivtest::wait_until([&] {
        app.drain(50);
        const std::string shown =
            run("xdotool search --onlyvisible --pid " + std::to_string(app.pid) + " 2>/dev/null");
        for (size_t at = 0; at < shown.size();) {
            const size_t end = shown.find('\n', at);
            const std::string id = shown.substr(at, end - at);
            const std::string name = run("xdotool getwindowname " + id + " 2>/dev/null");
            if (name != "Kiv Console\n" && name != "notes.txt\n" && name != "*edit_me\n")
                return (alert = id), true;
            at = end + 1;
        }
        return false;
    })) << "no save question: "
        << app.log;
    kivtest::shoot_screen(".question");
    const Geometry a = kivtest::geometry(alert);
    kivtest::click_at(a.x + a.width / 2, a.y + a.height - 25);
    EXPECT_EQ(app.exitCode(15000), 0) << app.log;
    EXPECT_NE(app.log.find("Kiv is quitting"), std::string::npos) << app.log;
    std::ifstream in(s.doc);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), original) << "Don't Save wrote nothing";
}

// The console closed when it is the last window shown: the program has no
// way back to a window, and ends as a quit does.
TEST(WindowLifetimes, ClosingTheLastWindowEndsTheProgram)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Scratch s;
    Kivapp app({}, false, s.home);
    const std::string console = app.waitForWindow("Kiv Console");
    ASSERT_FALSE(console.empty()) << app.log;
    app.drain(800);
    kivtest::xdotool("windowfocus --sync " + console);
    keys("ctrl+w");
    EXPECT_EQ(app.exitCode(15000), 0) << app.log;
    EXPECT_NE(app.log.find("Kiv is quitting"), std::string::npos) << app.log;
}
