// The helper-process engine against helpers that misbehave, without a
// display: this program stands in for the helper (KIV_WEBHELPER names it,
// KIV_FAKE_WEBHELPER says how it misbehaves). A page that never finishes,
// a helper that never says anything, a helper that dies and a frame above
// the limit each end as an error on
// the wrapper, in bounded time; addresses of other schemes never load.
#include "kernel/platform/kivweb.h"
#include "kernel/platform/web_frames.h"
#include "kernel/platform/web_helper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// Runs before the suites when this program is started as the helper.
struct FakeHelper {
    FakeHelper()
    {
        const char *mode = std::getenv("KIV_FAKE_WEBHELPER");
        if (!mode)
            return;
        const int fd = 3;
        char buf[4096];
        if (std::strcmp(mode, "silent") == 0) {
            // Hangs before its first report.
            while (::read(fd, buf, sizeof buf) > 0) {
            }
            _exit(0);
        }
        kivweb_frames::send_frame(fd, {"window", "1"});
        if (::read(fd, buf, sizeof buf) <= 0) // the load
            _exit(0);
        if (std::strcmp(mode, "exit") == 0)
            _exit(1);
        if (std::strcmp(mode, "big") == 0) {
            const char header[4] = {0, 0, 0x20, 0}; // 2 MB
            kivweb_frames::write_all(fd, header, 4);
        } else {
            kivweb_frames::send_frame(fd, {"start"});
        }
        // Hangs until the program lets it go.
        while (::read(fd, buf, sizeof buf) > 0) {
        }
        _exit(0);
    }
} s_fake;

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
    // Runs posts until `done` or the time is up.
    void runUntil(const std::function<bool()> &done, int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            std::unique_lock<std::mutex> l(m);
            if (!cv.wait_until(l, end, [this] { return !q.empty(); }))
                return;
            auto f = std::move(q.front());
            q.pop_front();
            l.unlock();
            f();
        }
    }
};

std::vector<std::string> s_errors;

void on_error(void *, const char *m)
{
    s_errors.push_back(m);
}

// True once process `pid` has ended (reaped or not), within two seconds.
bool ended(pid_t pid)
{
    for (int i = 0; i < 200; i++) {
        char state = 0;
        if (FILE *f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r")) {
            char line[512] = "";
            std::fgets(line, sizeof line, f);
            std::fclose(f);
            const char *close = std::strrchr(line, ')');
            state = close && close[1] ? close[2] : 0;
        }
        if (state == 0 || state == 'Z' || state == 'X')
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class HelperEngine : public testing::TestWithParam<std::pair<const char *, const char *>>
{
};

TEST_P(HelperEngine, AMisbehavingHelperEndsAsAnErrorInBoundedTime)
{
    const auto [mode, error] = GetParam();
    setenv("KIV_WEBHELPER", "/proc/self/exe", 1);
    setenv("KIV_FAKE_WEBHELPER", mode, 1);
    s_errors.clear();
    Loop loop;
    {
        KivWebHelperEngine engine([&loop](std::function<void()> f) { loop.post(std::move(f)); });
        engine.setLoadTimeout(300);
        void *wrapper = NewKivWebInstance(&engine, nullptr);
        SetErrorCallback(wrapper, on_error);
        ASSERT_TRUE(engine.start()) << engine.lastError();
        unsetenv("KIV_FAKE_WEBHELPER");
        const auto began = std::chrono::steady_clock::now();
        engine.load("file:///tmp/never.html");
        loop.runUntil([] { return !s_errors.empty(); }, 5000);
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(3));
        ASSERT_FALSE(s_errors.empty()) << mode;
        EXPECT_EQ(s_errors[0], error);
        // Questions to a helper that does not answer come back empty.
        EXPECT_FALSE(engine.search("x", true, false, true));
        FreeKivWebInstance(wrapper);
    }
    unsetenv("KIV_WEBHELPER");
}

INSTANTIATE_TEST_SUITE_P(Modes, HelperEngine,
                         testing::Values(std::pair{"hang", "the page did not finish loading"},
                                         std::pair{"silent", "the page did not finish loading"},
                                         std::pair{"exit", "the web view's process ended"},
                                         std::pair{"big", "the web view sent a message that is too large"}));

TEST(HelperEngineStopped, SendsNeverWaitForAHelperThatStoppedReadingWhichIsGivenUp)
{
    const struct {
        int pages;
        int stallms;
    } cases[] = {
        {8, 60000}, // more than may wait unsent: given up at once
        {1, 300},   // within the bound but never read
    };
    for (const auto &c : cases) {
        setenv("KIV_WEBHELPER", "/proc/self/exe", 1);
        setenv("KIV_FAKE_WEBHELPER", "hang", 1);
        s_errors.clear();
        Loop loop;
        KivWebHelperEngine engine([&loop](std::function<void()> f) { loop.post(std::move(f)); });
        engine.setStallTimeout(c.stallms);
        void *wrapper = NewKivWebInstance(&engine, nullptr);
        SetErrorCallback(wrapper, on_error);
        ASSERT_TRUE(engine.start()) << engine.lastError();
        const pid_t helper = engine.helperPid();
        ASSERT_EQ(::kill(helper, SIGSTOP), 0);
        // Should a send block, the helper is ended after a while so that the
        // suite fails instead of hanging.
        std::atomic<bool> done{false};
        std::thread watchdog([&] {
            for (int i = 0; i < 100 && !done; i++)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!done)
                ::kill(helper, SIGKILL);
        });
        const auto began = std::chrono::steady_clock::now();
        for (int i = 0; i < c.pages; i++)
            engine.loadHTML(std::string(900 * 1024, 'x'));
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1)) << c.pages;
        loop.runUntil([] { return !s_errors.empty(); }, 5000);
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(3)) << c.pages;
        ASSERT_FALSE(s_errors.empty()) << c.pages;
        EXPECT_EQ(s_errors[0], "the web view stopped reading what the program sends");
        EXPECT_TRUE(ended(helper)) << c.pages;
        done = true;
        watchdog.join();
        FreeKivWebInstance(wrapper);
        unsetenv("KIV_FAKE_WEBHELPER");
        unsetenv("KIV_WEBHELPER");
    }
}

TEST(HelperEngineAddresses, OnlyFileHttpAndTheBlankPageLoad)
{
    const std::pair<const char *, bool> cases[] = {
        {"file:///tmp/a.html", true}, {"http://example.org/", true},  {"https://example.org/", true},
        {"about:blank", true},        {"javascript:alert(1)", false}, {"ftp://example.org/", false},
        {"data:text/html,x", false},  {"about:config", false},
    };
    for (auto [url, loads] : cases)
        EXPECT_EQ(KivWebHelperEngine::loadable(url), loads) << url;
}

TEST(HelperEngineAddresses, AMissingHelperIsAnErrorOnLoad)
{
    setenv("KIV_WEBHELPER", "/nonexistent/kivwebhelper", 1);
    s_errors.clear();
    Loop loop;
    KivWebHelperEngine engine([&loop](std::function<void()> f) { loop.post(std::move(f)); });
    void *wrapper = NewKivWebInstance(&engine, nullptr);
    SetErrorCallback(wrapper, on_error);
    engine.load("file:///tmp/a.html");
    ASSERT_EQ(s_errors.size(), 1u);
    EXPECT_NE(s_errors[0].find("is missing"), std::string::npos) << s_errors[0];
    engine.load("ftp://example.org/");
    EXPECT_EQ(s_errors.back(), "only file and http(s) addresses load: ftp://example.org/");
    FreeKivWebInstance(wrapper);
    unsetenv("KIV_WEBHELPER");
}

} // namespace
