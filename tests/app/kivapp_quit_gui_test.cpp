// kivapp under a display: it starts with the console window only (the
// preference "kivatstartup" is on at first) and quits through the
// global receiver's "quit" (and through SIGINT) with exit code 0, after the
// whole shutdown. SIGTERM ends it at once even with unsaved edits, which it
// keeps in the workspace: the next start offers them back as after a crash.
// SIGINT asks first.
#include "support/kivapp_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

namespace fs = std::filesystem;

fs::path data_file(const char *name)
{
    const char *data = std::getenv("KIV_TEST_DATA");
    return (data ? fs::path(data) : fs::path("tests/data")) / "app" / name;
}

using kivtest::Kivapp;
using kivtest::run;

fs::path screenshot(const char *name)
{
#ifdef KIV_SCREENSHOT_DIR
    fs::path dir(KIV_SCREENSHOT_DIR);
#else
    fs::path dir("screenshots");
#endif
    fs::create_directories(dir);
    return dir / name;
}

} // namespace

TEST(KivappQuit, StartsWithTheConsoleOnlyAndQuitsOnSigintThroughTheShutdown)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Kivapp app({});
    ASSERT_TRUE(app.waitFor("code: ")) << app.log;
    app.drain(500);
    const std::string shown = run("xdotool search --onlyvisible --pid " + std::to_string(app.pid) + " 2>/dev/null");
    ASSERT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << "one window is shown: " << shown;
    EXPECT_EQ(run("xdotool getwindowname " + shown.substr(0, shown.find('\n')) + " 2>/dev/null"), "Kiv Console\n");
    run("import -window root " + screenshot("KivappQuit.StartsWithTheConsoleOnly.png").string() + " 2>/dev/null");
    // Interrupts keep coming while the shutdown runs: they do not cut it
    // short, and the preferences file is still written.
    int code = -1;
    for (int i = 0; i < 400 && code < 0; ++i) {
        kill(app.pid, SIGINT);
        code = app.exitCode(5);
    }
    EXPECT_EQ(code, 0) << app.log;
    EXPECT_NE(app.log.find("Kiv is quitting"), std::string::npos) << app.log;
    bool prefs = false;
    for (const auto &e : fs::recursive_directory_iterator(app.home))
        prefs = prefs || e.path().filename() == "kivpreferences.kivpref";
    EXPECT_TRUE(prefs) << "the preferences file was saved";
}

TEST(KivappQuit, QuitsWithExitCodeZeroOnQuitSentToKiv)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    // The document sends "quit" to kiv as it loads.
    Kivapp app({data_file("quit_on_load.kivpat").string()});
    EXPECT_EQ(app.exitCode(), 0) << app.log;
    EXPECT_NE(app.log.find("Kiv is starting: "), std::string::npos) << app.log;
    EXPECT_NE(app.log.find("Kiv is quitting"), std::string::npos) << app.log;
}

TEST(KivappQuit, OpensTheDocumentBesideTheConsoleThatListsWhatItPrinted)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    const char *data = std::getenv("KIV_TEST_DATA");
    const fs::path examples = data ? fs::path(data).parent_path().parent_path() / "examples" : fs::path("examples");
    Kivapp app({(examples / "arithmetic.kivpat").string()});
    ASSERT_TRUE(app.waitFor("sum: 7\n")) << app.log;
    app.drain(800);
    const std::string shown = run("xdotool search --onlyvisible --pid " + std::to_string(app.pid) + " 2>/dev/null");
    ASSERT_EQ(std::count(shown.begin(), shown.end(), '\n'), 2) << "the patcher and the console: " << shown;
    std::string names;
    for (size_t at = 0; at < shown.size();) {
        const size_t end = shown.find('\n', at);
        names += run("xdotool getwindowname " + shown.substr(at, end - at) + " 2>/dev/null");
        at = end + 1;
    }
    EXPECT_NE(names.find("Kiv Console\n"), std::string::npos) << names;
    EXPECT_NE(names.find("arithmetic\n"), std::string::npos) << names;
    // The console lists "sum: 7" (look at the picture).
    run("import -window root " + screenshot("KivappQuit.ArithmeticBesideTheConsole.png").string() + " 2>/dev/null");
    kill(app.pid, SIGTERM);
    EXPECT_EQ(app.exitCode(), 0) << app.log;
}

namespace
{

// A scratch home holding a copy of a small document, which the program
// opens in its window.
struct EditedDocument {
    EditedDocument()
    {
        home = fs::temp_directory_path() / ("kivapp_term_home_" + std::to_string(getpid()));
        fs::create_directories(home / "docs");
        file = home / "docs" / "edit_me.kivpat";
        fs::copy_file(data_file("edit_me.kivpat"), file, fs::copy_options::overwrite_existing);
    }
    ~EditedDocument()
    {
        std::error_code ec;
        fs::remove_all(home, ec);
    }
    // The edit logs the workspace keeps for the next start.
    long editLogs() const
    {
        long n = 0;
        std::error_code ec;
        for (const auto &e : fs::recursive_directory_iterator(home, ec))
            n += e.path().parent_path().filename() == "EditorLogs" && e.path().extension() == ".log";
        return n;
    }
    fs::path home, file;
};

// Makes the document dirty as a user does: unlocks its window and drags
// its "loadbang" box (at 40, 40 on the canvas, below the 24-pixel menu
// bar) with the real pointer, until the title shows the unsaved edit ("*").
bool edit_in_window(Kivapp &app)
{
    const std::string window = app.window("edit_me");
    return !window.empty() && kivtest::drag_a_box_in_window(app, window, "edit_me");
}

std::string read_file(const fs::path &p)
{
    std::string text;
    if (FILE *f = std::fopen(p.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

// The exit code and the seconds from the signal to the end.
std::pair<int, double> end_on(Kivapp &app, int sig)
{
    const auto sent = std::chrono::steady_clock::now();
    kill(app.pid, sig);
    const int code = app.exitCode(8000);
    return {code, std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count()};
}

} // namespace

const char *k_question = "Kiv did not quit normally";

TEST(KivappQuit, SigtermKeepsUnsavedEditsWithoutAskingAndTheNextStartOffersThemBack)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    EditedDocument doc;
    const std::string original = read_file(doc.file);
    {
        Kivapp app({doc.file.string()}, false, doc.home);
        ASSERT_TRUE(app.waitFor("loaded: bang")) << app.log;
        app.drain(500);
        ASSERT_TRUE(edit_in_window(app)) << "the document's window shows an unsaved edit";
        app.drain(300);
        const auto [code, took] = end_on(app, SIGTERM);
        EXPECT_EQ(code, 0) << app.log;
        EXPECT_LT(took, 5.0) << app.log;
        EXPECT_NE(app.log.find("Kiv is quitting"), std::string::npos) << "the whole shutdown ran: " << app.log;
        EXPECT_EQ(doc.editLogs(), 1) << "the edit is kept: " << app.log;
        EXPECT_EQ(read_file(doc.file), original) << "the document itself was not written";
    }
    Kivapp again({}, false, doc.home);
    const std::string question = again.waitForWindow(k_question);
    ASSERT_FALSE(question.empty()) << again.log;
    run("xdotool key --window " + question + " Return");
    // The document is back in its window, dirty, its file untouched.
    EXPECT_FALSE(again.waitForWindow("*edit_me").empty()) << again.log;
    run("import -window root " + screenshot("KivappQuit.SigtermEditsRestored.png").string() + " 2>/dev/null");
    EXPECT_EQ(read_file(doc.file), original);
    EXPECT_EQ(end_on(again, SIGTERM).first, 0) << again.log;
}

// A text window has no edit log: SIGTERM writes its unsaved text whole into
// the workspace and says where, and the program ends in time.
TEST(KivappQuit, SigtermKeepsTheUnsavedTextOfATextWindow)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    EditedDocument doc;
    const fs::path notes = doc.home / "docs" / "notes.txt";
    std::FILE *f = std::fopen(notes.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("first line\n", f);
    std::fclose(f);
    Kivapp app({notes.string()}, false, doc.home);
    const std::string window = app.waitForWindow("notes.txt");
    ASSERT_FALSE(window.empty()) << app.log;
    app.drain(1000);
    run("xdotool windowfocus --sync " + window + " 2>/dev/null");
    run("xdotool mousemove --window " + window + " 200 200 click 1 2>/dev/null");
    app.drain(300);
    run("xdotool key --clearmodifiers ctrl+End 2>/dev/null");
    run("xdotool type --delay 40 'typed words' 2>/dev/null");
    app.drain(500);
    const auto [code, took] = end_on(app, SIGTERM);
    EXPECT_EQ(code, 0) << app.log;
    EXPECT_LT(took, 5.0) << app.log;
    const size_t said = app.log.find("Kiv: the unsaved text of \"notes.txt\" was kept in ");
    ASSERT_NE(said, std::string::npos) << app.log;
    const size_t from = said + std::strlen("Kiv: the unsaved text of \"notes.txt\" was kept in ");
    const std::string kept = app.log.substr(from, app.log.find('\n', from) - from);
    EXPECT_EQ(read_file(kept), "first line\ntyped words") << kept;
    EXPECT_EQ(read_file(notes), "first line\n") << "the file itself was not written";
}

TEST(KivappQuit, SigintAsksAboutUnsavedEditsAndSigtermThenEndsWithoutAnAnswer)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    EditedDocument doc;
    {
        Kivapp app({doc.file.string()}, false, doc.home);
        ASSERT_TRUE(app.waitFor("loaded: bang")) << app.log;
        app.drain(500);
        ASSERT_TRUE(edit_in_window(app)) << "the document's window shows an unsaved edit";
        app.drain(300);
        const long before = app.shownWindows();
        kill(app.pid, SIGINT);
        // The save question shows and waits for its answer.
        for (int i = 0; i < 100 && app.shownWindows() <= before; ++i)
            app.drain(50);
        EXPECT_EQ(app.shownWindows(), before + 1) << "the save question is shown";
        run("import -window root " + screenshot("KivappQuit.SigintAsksAboutUnsavedEdits.png").string() +
            " 2>/dev/null");
        EXPECT_EQ(app.exitCode(1000), -1) << "the program waits for the answer: " << app.log;
        const auto [code, took] = end_on(app, SIGTERM);
        EXPECT_EQ(code, 0) << app.log;
        EXPECT_LT(took, 5.0) << app.log;
        EXPECT_EQ(doc.editLogs(), 1) << app.log;
    }
    Kivapp again({}, false, doc.home);
    EXPECT_FALSE(again.waitForWindow(k_question).empty()) << "the edit is offered back: " << again.log;
    EXPECT_EQ(end_on(again, SIGTERM).first, 0) << again.log;
}
