// kivapp under a display: it starts with the console window only (the
// preference "kivatstartup" is on at first) and quits through the
// global receiver's "quit" (and through SIGINT) with exit code 0, after the
// whole shutdown.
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

fs::path build_folder()
{
    return fs::read_symlink("/proc/self/exe").parent_path();
}

fs::path data_file(const char *name)
{
    const char *data = std::getenv("KIV_TEST_DATA");
    return (data ? fs::path(data) : fs::path("tests/data")) / "app" / name;
}

// kivapp under this display, in a scratch home; standard error is kept.
struct Kivapp {
    explicit Kivapp(const std::vector<std::string> &args)
    {
        home = fs::temp_directory_path() / ("kivapp_gui_home_" + std::to_string(getpid()));
        fs::create_directories(home);
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], STDERR_FILENO);
            close(fds[0]);
            close(fds[1]);
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
            const std::string exe = (build_folder() / "kivapp").string();
            std::vector<char *> argv{const_cast<char *>(exe.c_str())};
            for (const std::string &a : args)
                argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
        close(fds[1]);
        out = fds[0];
    }
    ~Kivapp()
    {
        if (pid > 0 && !reaped) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0)
            close(out);
        std::error_code ec;
        fs::remove_all(home, ec);
    }
    void drain(int ms)
    {
        pollfd p{out, POLLIN, 0};
        char buf[4096];
        while (poll(&p, 1, ms) > 0) {
            const ssize_t n = read(out, buf, sizeof buf);
            if (n <= 0)
                break;
            log.append(buf, static_cast<size_t>(n));
        }
    }
    bool waitFor(const std::string &text, int ms = 20000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (log.find(text) == std::string::npos && std::chrono::steady_clock::now() < end)
            drain(50);
        return log.find(text) != std::string::npos;
    }
    // The exit status, or -1 when it has not ended in time.
    int exitCode(int ms = 20000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                reaped = true;
                drain(0);
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            drain(20);
        }
        return -1;
    }
    fs::path home;
    pid_t pid = -1;
    int out = -1;
    bool reaped = false;
    std::string log;
};

std::string run(const std::string &cmd)
{
    std::string s;
    if (FILE *p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p))
            s += buf;
        pclose(p);
    }
    return s;
}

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
