// The web view's helper process starting and showing a local page: from
// the start of the process to the end of the page's load (goal: under one
// second). Needs a display; without one the benchmark says so and skips.
#include "kernel/platform/kivweb.h"
#include "kernel/platform/web_helper.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <unistd.h>

namespace
{

// The engine's posts, run by the benchmark's own loop in place of a
// message thread.
struct Loop {
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::function<void()>> q;
    void post(std::function<void()> f)
    {
        {
            std::lock_guard<std::mutex> l(m);
            q.push_back(std::move(f));
        }
        cv.notify_one();
    }
    bool runUntil(bool &flag, int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!flag) {
            std::unique_lock<std::mutex> l(m);
            if (!cv.wait_until(l, end, [this] { return !q.empty(); }))
                return false;
            auto f = std::move(q.front());
            q.pop_front();
            l.unlock();
            f();
        }
        return true;
    }
};

void BM_WebHelperShowsALocalPage(benchmark::State &state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs a display (run under scripts/with-display.sh)");
        return;
    }
    const std::filesystem::path page =
        std::filesystem::temp_directory_path() / ("kiv_web_bench_" + std::to_string(getpid()) + ".html");
    std::ofstream(page)
        << "<html><head><title>Bench</title></head><body><h1>A local page</h1></body></html>\n";
    const std::string url = "file://" + page.string();
    for (auto _ : state) {
        Loop loop;
        bool finished = false;
        KivWebHelperEngine engine([&loop](std::function<void()> f) { loop.post(std::move(f)); });
        void *wrapper = NewKivWebInstance(&engine, &finished);
        SetFinishLoadCallback(wrapper, [](void *c) { *static_cast<bool *>(c) = true; });
        if (!engine.start()) {
            state.SkipWithError(engine.lastError().c_str());
            FreeKivWebInstance(wrapper);
            break;
        }
        engine.load(url);
        if (!loop.runUntil(finished, 10000))
            state.SkipWithError("the page did not finish loading");
        FreeKivWebInstance(wrapper);
    }
    std::filesystem::remove(page);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WebHelperShowsALocalPage)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
