// What the whole-process benches share: the bench program starts itself
// again as the child that runs the application, the child tells the parent
// through a pipe when it reached the point measured, and the parent times
// that and the child's end.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kivbench
{

// In the child: the pipe's end to tell the parent on, or -1 when this
// process is not a child of the bench.
inline int child_ready_fd()
{
    const char *fd = std::getenv("KIV_BENCH_READY_FD");
    return fd ? std::atoi(fd) : -1;
}

// In the child: tells the parent that the measured point is reached.
inline bool child_tell_ready(int fd)
{
    const char ready = 'r';
    return write(fd, &ready, 1) == 1;
}

// The times of one child: to its telling the parent, and to its end.
struct ChildTimes {
    bool ready = false;
    int status = 0;
    double ms_ready = 0;
    double ms_end = 0;
};

// A home of its own for the children, removed with the bench's state.
struct ChildHome {
    std::filesystem::path dir;
    explicit ChildHome(const char *prefix)
    {
        dir = std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    ~ChildHome() { std::filesystem::remove_all(dir); }
    ChildHome(const ChildHome &) = delete;
    ChildHome &operator=(const ChildHome &) = delete;
};

// Starts this program again with `env` set and the given home, and waits for
// it to tell it is ready and then to end. `display` false runs it without a
// display.
inline ChildTimes run_child(const std::filesystem::path &home,
                            const std::vector<std::pair<std::string, std::string>> &env, bool display)
{
    ChildTimes t;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    int fds[2];
    if (pipe(fds) != 0)
        return t;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        setenv("KIV_BENCH_READY_FD", std::to_string(fds[1]).c_str(), 1);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        for (const auto &[k, v] : env)
            setenv(k.c_str(), v.c_str(), 1);
        if (!display)
            unsetenv("DISPLAY");
        execl(self.c_str(), self.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char c = 0;
    t.ready = read(fds[0], &c, 1) == 1;
    const auto t1 = std::chrono::steady_clock::now();
    close(fds[0]);
    waitpid(pid, &t.status, 0);
    const auto t2 = std::chrono::steady_clock::now();
    t.ms_ready = std::chrono::duration<double, std::milli>(t1 - t0).count();
    t.ms_end = std::chrono::duration<double, std::milli>(t2 - t0).count();
    return t;
}

} // namespace kivbench
