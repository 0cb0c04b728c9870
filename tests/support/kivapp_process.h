// The started program as a process: kivapp from the build folder, in a
// scratch home so that the user's preferences are not touched, with its
// standard error (where the console's rows are echoed) kept; and the X
// requests that drive it as a user does, through the display's server only.
#pragma once

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kivtest
{

inline std::filesystem::path build_folder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

inline std::filesystem::path examples_folder()
{
    const char *data = std::getenv("KIV_TEST_DATA");
    return (data ? std::filesystem::path(data) : std::filesystem::path("tests/data")) / ".." / ".." /
           "examples";
}

// A file of the suites' data folder.
inline std::filesystem::path test_data(const char *name)
{
    const char *data = std::getenv("KIV_TEST_DATA");
    return (data ? std::filesystem::path(data) : std::filesystem::path("tests/data")) / name;
}

// Where a suite's picture of the screen goes.
inline std::filesystem::path screenshot_path(const char *name)
{
#ifdef KIV_SCREENSHOT_DIR
    std::filesystem::path dir(KIV_SCREENSHOT_DIR);
#else
    std::filesystem::path dir("screenshots");
#endif
    std::filesystem::create_directories(dir);
    return dir / name;
}

// The output of a shell command.
inline std::string run(const std::string &cmd)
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

// Children of `parent` that have ended and not been reaped.
inline int zombies_of(pid_t parent)
{
    int n = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string id = it->path().filename().string();
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string line;
        if (FILE *f = std::fopen(("/proc/" + id + "/stat").c_str(), "r")) {
            char buf[1024];
            if (std::fgets(buf, sizeof buf, f))
                line = buf;
            std::fclose(f);
        }
        const size_t close = line.rfind(')');
        char state = 0;
        int ppid = 0;
        if (close != std::string::npos &&
            std::sscanf(line.c_str() + close + 2, "%c %d", &state, &ppid) == 2 && ppid == parent &&
            state == 'Z')
            n++;
    }
    return n;
}

class Kivapp
{
  public:
    // Under this display, or without any when headless; the build folder's
    // kivapp unless another program file is given.
    explicit Kivapp(const std::vector<std::string> &args, bool headless = false,
                    const std::filesystem::path &inHome = {}, const std::filesystem::path &program = {})
    {
        home = inHome.empty()
                   ? std::filesystem::temp_directory_path() / ("kivapp_home_" + std::to_string(getpid()))
                   : inHome;
        ownsHome = inHome.empty();
        std::filesystem::create_directories(home);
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
            setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
            if (headless)
                unsetenv("DISPLAY");
            // The soak runs stories against the program built with the
            // sanitizers, which has no tests of its own.
            const char *other = std::getenv("KIV_STORY_KIVAPP");
            const std::string exe = !program.empty()          ? program.string()
                                    : other && *other ? std::string(other)
                                                      : (build_folder() / "kivapp").string();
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
        if (ownsHome)
            std::filesystem::remove_all(home, ec);
    }
    Kivapp(const Kivapp &) = delete;
    Kivapp &operator=(const Kivapp &) = delete;

    // Reads standard error for a while.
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
    // Reads standard error until it holds the text or the time is up.
    bool waitFor(const std::string &text, int ms = 20000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (log.find(text) == std::string::npos && std::chrono::steady_clock::now() < end)
            drain(50);
        return log.find(text) != std::string::npos;
    }
    // The exit status (128 + the signal of a crash), or -1 when it has not
    // ended in time.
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
    bool alive()
    {
        int status = 0;
        if (reaped)
            return false;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            reaped = true;
            exited = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return !reaped;
    }

    // Ends it as a crash would: nothing of its shutdown runs.
    void kill9()
    {
        if (pid > 0 && !reaped) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            reaped = true;
        }
    }
    // The id of its visible window named `name`, or empty.
    std::string window(const std::string &name) const
    {
        const std::string shown = run("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null");
        for (size_t at = 0; at < shown.size();) {
            const size_t end = shown.find('\n', at);
            const std::string id = shown.substr(at, end - at);
            if (run("xdotool getwindowname " + id + " 2>/dev/null") == name + "\n")
                return id;
            at = end + 1;
        }
        return {};
    }
    // Waits until a window of that name shows.
    std::string waitForWindow(const std::string &name, int ms = 10000)
    {
        for (int waited = 0; waited < ms; waited += 100) {
            if (std::string id = window(name); !id.empty())
                return id;
            drain(100);
        }
        return {};
    }

    // The program's visible windows.
    long shownWindows() const
    {
        const std::string shown = run("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null");
        return std::count(shown.begin(), shown.end(), '\n');
    }
    std::filesystem::path home;
    pid_t pid = -1;
    int out = -1;
    bool reaped = false, ownsHome = true;
    int exited = -1;
    std::string log;
};

// The menu bar's height at the top of every window, above the canvas, and
// the patcher toolbars around the canvas, one on each side.
constexpr int k_menubar = 24;
constexpr int k_toolbar = 34;

// Edits the document in a window of the program as a user would: a click on
// the canvas, Ctrl+E to unlock, and a drag of the box whose top left is at
// (60, 50) of the canvas (under the 24-pixel menu bar, inside the 34-pixel
// patcher toolbars) with the real pointer, until the window's title shows the
// unsaved edit. The unlocking may reach the canvas after a drag sent at once,
// so the drag is made again until the document is dirty.
inline bool drag_a_box_in_window(Kivapp &app, const std::string &window, const std::string &name)
{
    int x = 0, y = 0;
    const std::string geometry = run("xdotool getwindowgeometry --shell " + window);
    std::sscanf(geometry.c_str() + geometry.find("X="), "X=%d", &x);
    std::sscanf(geometry.c_str() + geometry.find("Y="), "Y=%d", &y);
    x += k_toolbar;
    const int top = y + k_menubar + k_toolbar;
    const auto at = [](int px, int py) { return std::to_string(px) + " " + std::to_string(py); };
    run("xdotool mousemove " + at(x + 300, top + 260) + " click 1");
    run("xdotool key --clearmodifiers ctrl+e");
    for (int attempt = 0; attempt < 5; ++attempt) {
        app.drain(300);
        run("xdotool mousemove " + at(x + 60, top + 50) + " mousedown 1");
        for (int d = 10; d <= 60; d += 10)
            run("xdotool mousemove " + at(x + 60 + d, top + 50 + d));
        run("xdotool mouseup 1");
        for (int i = 0; i < 40; ++i) {
            if (run("xdotool getwindowname " + window + " 2>/dev/null") == "*" + name + "\n")
                return true;
            app.drain(50);
        }
    }
    return false;
}

} // namespace kivtest
