// kivapp under a display: it starts with the console window only (the
// preference "kivatstartup" is on at first) and quits through the
// global receiver's "quit" (and through SIGINT) with exit code 0, after the
// whole shutdown.
#include "support/kivapp_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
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
