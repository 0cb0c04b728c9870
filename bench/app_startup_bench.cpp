// The application's start-up: from the start of a process to the first pass
// of the main-thread pump, with the whole early and main start-up (every
// built-in class registered) in between; and the cost of one idle pump pass.
#include "app/app_seams.h"
#include "ui/windows/x11_atoms.h"
#include "app/kivapplication.h"
#include "app/startup.h"
#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
int s_readyfd = -1;
void first_pass()
{
    // The pump's first pass: its own work (the menus), then tell the parent
    // and end at once.
    jmenu_startup();
    const char ready = 'r';
    if (write(s_readyfd, &ready, 1) != 1)
        _exit(3);
    _exit(0);
}
} // namespace

// The child: the start-up as kivapp runs it, until the first pass.
extern "C" int kivbench_before_kernel(int, char **)
{
    const char *fd = std::getenv("KIV_BENCH_READY_FD");
    if (!fd)
        return -1;
    s_readyfd = std::atoi(fd);
    windows_seed_atoms();
    juce::ScopedJuceInitialiser_GUI toolkit;
    kiv_early_startup();
    kiv_startup();
    kivapplication_init();
    // In place of the start-up's own entry, which the shell fills.
    app_setentry("jmenu_startup", first_pass);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(10000);
    return 2; // no first pass within 10 s
}

static void BM_ProcessStartToFirstPumpPass(benchmark::State &state)
{
    namespace fs = std::filesystem;
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const fs::path home = fs::temp_directory_path() / ("kiv_startbench_" + std::to_string(getpid()));
    fs::create_directories(home);
    double total = 0;
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("pipe");
            break;
        }
        const auto t0 = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            setenv("KIV_BENCH_READY_FD", std::to_string(fds[1]).c_str(), 1);
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
            unsetenv("DISPLAY");
            execl(self.c_str(), self.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char c = 0;
        const bool ready = read(fds[0], &c, 1) == 1;
        const auto t1 = std::chrono::steady_clock::now();
        close(fds[0]);
        waitpid(pid, nullptr, 0);
        if (!ready) {
            state.SkipWithError("the child never reached its first pass");
            break;
        }
        const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
        state.SetIterationTime(ms / 1000.0);
        total += ms;
    }
    state.counters["ms_to_first_pass"] = total / static_cast<double>(state.iterations());
    fs::remove_all(home);
}
BENCHMARK(BM_ProcessStartToFirstPumpPass)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// One pass with nothing queued: the system-queue request that every redraw
// makes, met with an empty queue.
static void BM_IdlePumpPass(benchmark::State &state)
{
    windows_seed_atoms();
    juce::ScopedJuceInitialiser_GUI toolkit;
    sched_init();
    MainThreadEventHandler handler;
    MainThreadEventHandler::setCurrent(&handler);
    long n = 0;
    for (auto _ : state) {
        handler.triggerSysqelemDequeue();
        handler.invoke();
        if (++n % 4096 == 0) {
            // The posted passes that the direct calls made unnecessary.
            state.PauseTiming();
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
            state.ResumeTiming();
        }
    }
    MainThreadEventHandler::setCurrent(nullptr);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IdlePumpPass);
