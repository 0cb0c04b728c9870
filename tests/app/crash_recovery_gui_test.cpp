// The started program killed with unsaved edits, as a crash ends it: the
// next start asks whether to restore them, and restores, keeps or discards
// them as answered. A restored document opens dirty, its file untouched
// until the user saves.
#include "support/kivapp_process.h"
#include "support/x_story.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace
{

using kivtest::Kivapp;
using kivtest::run;
namespace fs = std::filesystem;

std::string read_file(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A scratch home holding a copy of a small document.
struct Home {
    explicit Home(const std::string &doc = "recover_me.kivpat")
    {
        folder = fs::temp_directory_path() / ("kivapp_recover_home_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "docs");
        file = folder / "docs" / doc;
        fs::copy_file(kivtest::test_data(("app/" + doc).c_str()), file);
    }
    ~Home()
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // The workspace file the program keeps, or empty.
    fs::path workspace() const
    {
        std::error_code ec;
        for (const auto &e : fs::recursive_directory_iterator(folder, ec))
            if (e.path().filename() == "kivworkspace.json")
                return e.path();
        return {};
    }
    long editLogs() const
    {
        long n = 0;
        std::error_code ec;
        for (const auto &e : fs::recursive_directory_iterator(folder, ec))
            n += e.path().parent_path().filename() == "EditorLogs" && e.path().extension() == ".log";
        return n;
    }
    fs::path folder, file;
};

std::string at(int x, int y)
{
    return std::to_string(x) + " " + std::to_string(y);
}

bool edit_in_window(Kivapp &app, const std::string &window)
{
    return kivtest::drag_a_box_in_window(app, window, "recover_me");
}

// Starts the program on the document, edits it and kills it once the
// workspace file names the edit's log.
void edit_and_kill(Home &home)
{
    Kivapp app({home.file.string()}, false, home.folder);
    ASSERT_TRUE(app.waitFor("recovered: bang")) << app.log;
    const std::string window = app.waitForWindow("recover_me");
    ASSERT_FALSE(window.empty()) << app.log;
    ASSERT_TRUE(edit_in_window(app, window)) << "the window shows an unsaved edit";
    bool logged = false;
    for (int i = 0; i < 100 && !logged; ++i) {
        app.drain(50);
        logged = !home.workspace().empty() &&
                 read_file(home.workspace()).find("logfilename") != std::string::npos && home.editLogs() == 1;
    }
    ASSERT_TRUE(logged) << "the workspace names the edit log: " << read_file(home.workspace()) << app.log;
    app.kill9();
}

const char *k_question = "Kiv did not quit normally";

// The user saves the document shown in the window with Ctrl+S: true once
// the file differs from what it held.
bool saves(Kivapp &app, const std::string &window, const fs::path &file, const std::string &original)
{
    run("xdotool mousemove --window " + window + " 300 200 click 1");
    run("xdotool key --clearmodifiers ctrl+s");
    for (int i = 0; i < 100; ++i) {
        app.drain(50);
        if (read_file(file) != original)
            return true;
    }
    return false;
}

} // namespace

TEST(CrashRecovery, AKilledProgramsUnsavedEditIsOfferedBackRestoredAndSavedByTheUser)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Home home;
    const std::string original = read_file(home.file);
    edit_and_kill(home);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(read_file(home.file), original) << "nothing was saved";

    Kivapp again({}, false, home.folder);
    const std::string question = again.waitForWindow(k_question);
    ASSERT_FALSE(question.empty()) << again.log;
    run("import -window root " + kivtest::screenshot_path("CrashRecovery.TheQuestion.png").string() +
        " 2>/dev/null");
    run("xdotool key --window " + question + " Return");
    // The document is back in its window with the edit, not yet saved.
    const std::string window = again.waitForWindow("*recover_me");
    ASSERT_FALSE(window.empty()) << again.log;
    EXPECT_TRUE(again.waitFor("recovered: bang")) << again.log;
    EXPECT_TRUE(again.window(k_question).empty()) << "the question has closed";
    {
        // The bar that says so shows its words whole: in that narrow window
        // on two lines, a bar of more than one line's height. It slides in,
        // later on a busy machine: the picture is taken again until it shows.
        const auto yellow = [](juce::Colour c) { return c.getRed() > 240 && c.getBlue() < 200 && c.getGreen() > 220; };
        int rows = 0;
        for (int attempt = 0; attempt < 40 && rows <= 34; attempt++) {
            kivtest::settle(attempt == 0 ? 600 : 250);
            run("import -window root " + kivtest::screenshot_path("CrashRecovery.Restored.png").string() +
                " 2>/dev/null");
            const juce::Image shot = juce::ImageFileFormat::loadFrom(
                juce::File(kivtest::screenshot_path("CrashRecovery.Restored.png").string()));
            const kivtest::Geometry g = kivtest::geometry(window);
            ASSERT_TRUE(shot.isValid() && g.width > 0);
            rows = 0;
            for (int y = g.y; y < g.y + g.height; y++)
                rows += yellow(shot.getPixelAt(g.x + g.width / 2 + 60, y));
        }
        EXPECT_GT(rows, 34) << "the restore bar is " << rows << " rows high";
    }
    EXPECT_EQ(read_file(home.file), original);
    // The user saves: the file now holds the moved box.
    ASSERT_TRUE(saves(again, window, home.file, original)) << again.log;
    EXPECT_EQ(read_file(home.file).find("40.0,\n       40.0"), std::string::npos);
    EXPECT_FALSE(again.waitForWindow("recover_me").empty()) << "the title is clean after the save";
    again.kill9();

    // Nothing is left to offer: the next start asks nothing.
    Kivapp third({}, false, home.folder);
    ASSERT_TRUE(third.waitFor("Kiv is starting")) << third.log;
    third.drain(1500);
    EXPECT_TRUE(third.window(k_question).empty()) << third.log;
}

TEST(CrashRecovery, NotNowKeepsTheEditsForTheNextStartAndDiscardDeletesThem)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Home home;
    edit_and_kill(home);
    if (HasFatalFailure())
        return;
    {
        Kivapp app({}, false, home.folder);
        const std::string question = app.waitForWindow(k_question);
        ASSERT_FALSE(question.empty()) << app.log;
        run("xdotool key --window " + question + " Escape");
        EXPECT_TRUE(app.waitFor("are kept for a later start")) << app.log;
        EXPECT_TRUE(app.window("*recover_me").empty());
        EXPECT_EQ(home.editLogs(), 1);
    }
    Kivapp app({}, false, home.folder);
    const std::string question = app.waitForWindow(k_question);
    ASSERT_FALSE(question.empty()) << "asked again: " << app.log;
    // Discard is the third button, at the right of the row along the
    // bottom of the question.
    int w = 0, h = 0;
    const std::string geometry = run("xdotool getwindowgeometry --shell " + question);
    std::sscanf(geometry.c_str() + geometry.find("WIDTH="), "WIDTH=%d", &w);
    std::sscanf(geometry.c_str() + geometry.find("HEIGHT="), "HEIGHT=%d", &h);
    run("xdotool mousemove --window " + question + " " + at(w * 79 / 100, h - 28) + " click 1");
    for (int i = 0; i < 60 && home.editLogs() > 0; ++i)
        app.drain(50);
    EXPECT_EQ(home.editLogs(), 0) << app.log;
    EXPECT_TRUE(app.window("*recover_me").empty());
}

// The edit made inside a subpatcher's window: its log is the subpatcher's
// own, and the restore hands it back to the subpatcher as the file loads.
TEST(CrashRecovery, AnEditInsideASubpatcherIsRestoredWithTheDocument)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Home home("recover_sub.kivpat");
    const std::string original = read_file(home.file);
    {
        Kivapp app({home.file.string()}, false, home.folder);
        ASSERT_TRUE(app.waitFor("recovered: bang")) << app.log;
        const std::string inner = app.waitForWindow("[inner]");
        ASSERT_FALSE(inner.empty()) << app.log;
        ASSERT_TRUE(kivtest::drag_a_box_in_window(app, inner, "[inner]")) << "the subpatcher shows the edit";
        bool logged = false;
        for (int i = 0; i < 100 && !logged; ++i) {
            app.drain(50);
            const std::string ws = home.workspace().empty() ? "" : read_file(home.workspace());
            logged = ws.find("subpatchers") != std::string::npos &&
                     ws.find("logfilename") != std::string::npos && home.editLogs() >= 1;
        }
        ASSERT_TRUE(logged) << "the workspace names the subpatcher's log: "
                            << (home.workspace().empty() ? "" : read_file(home.workspace())) << app.log;
        app.kill9();
    }
    Kivapp again({}, false, home.folder);
    const std::string question = again.waitForWindow(k_question);
    ASSERT_FALSE(question.empty()) << again.log;
    run("xdotool key --window " + question + " Return");
    const std::string inner = again.waitForWindow("*[inner]");
    run("import -window root " + kivtest::screenshot_path("CrashRecovery.SubpatcherRestored.png").string() +
        " 2>/dev/null");
    ASSERT_FALSE(inner.empty()) << "the subpatcher's window is back with its edit: " << again.log;
    // Saved, the document holds the moved box of the subpatcher.
    ASSERT_TRUE(saves(again, inner, home.file, original)) << again.log;
    const auto squeezed = [](std::string t) {
        t.erase(std::remove_if(t.begin(), t.end(),
                               [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
                t.end());
        return t;
    };
    const std::string where = "\"patching_rect\":[60.0,50.0,";
    EXPECT_NE(squeezed(original).find(where), std::string::npos);
    EXPECT_EQ(squeezed(read_file(home.file)).find(where), std::string::npos) << read_file(home.file);
    again.kill9();
}
