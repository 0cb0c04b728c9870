// The timer: its time base, takeover alignment, and the real timer thread
// driving the global scheduler, with overdrive on (polls on the timer thread)
// and off (the main thread is asked to poll). Waits are generous; what is
// checked is where and how often things ran, never how long they took.
#include "kiv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace
{

// The detour through void (*)(void) is the form that GCC's -Wcast-function-type accepts without a
// warning.
template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

void set_overdrive(bool on)
{
    std::atomic_ref<char>(g_kiv_preempt).store(on ? 1 : 0);
}

constexpr auto k_patience = std::chrono::seconds(10);

// The count only grows, so a raise that comes before wait_for is not lost: the wait returns at
// once if n has been reached.
struct Signal {
    std::mutex m;
    std::condition_variable cv;
    int count = 0;
    void raise()
    {
        std::lock_guard<std::mutex> g(m);
        ++count;
        cv.notify_all();
    }
    // True once count reaches n within the patience.
    bool wait_for(int n)
    {
        std::unique_lock<std::mutex> g(m);
        return cv.wait_for(g, k_patience, [&] { return count >= n; });
    }
    int get()
    {
        std::lock_guard<std::mutex> g(m);
        return count;
    }
};

class TimerThread : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        sched_init();
        systimer_start();
    }
    void TearDown() override
    {
        // Stops the thread first, so that the flag and the poll hook are not changed under a
        // running timer.
        systimer_stop();
        set_overdrive(false);
        sched_set_triggerschedpollmethod(nullptr);
    }
};

struct Probe {
    Signal fired;
    std::atomic<bool> on_main{false};
    std::atomic<long> timer_mark{0};
};

// Marks where the clock fired: isr() gives 1 on the timer thread and 0 in a poll on the main
// thread. The marks are stored before the raise, so a woken waiter reads finished values.
void probe_tick(Probe *p)
{
    p->on_main = systhread_ismainthread() != 0;
    p->timer_mark = isr();
    p->fired.raise();
}

} // namespace

TEST(Timer, TimeBaseAndInterval)
{
    systimer_settime(1000);
    const double t = systimer_gettime();
    EXPECT_GE(t, 1000.0);
    // A full second of slack for a slow machine; the time runs on from the value just set.
    EXPECT_LT(t, 2000.0);
    // Below the minimum: 0.2 is raised to 1, while 3 is kept as given.
    systimer_setinterval(0.2);
    EXPECT_DOUBLE_EQ(systimer_getinterval(), 1.0);
    systimer_setinterval(3);
    EXPECT_DOUBLE_EQ(systimer_getinterval(), 3.0);
}

TEST(Timer, TakeActionAlignsWithTheTakeoverTimeBeyondItsThreshold)
{
    sched_init();
    set_overdrive(true);
    const double now = systimer_gettime();
    std::atomic_ref<double>(g_sched_over.time).store(now - 150);
    systimer_takeaction();
    // Left alone, the difference would be at least 150, so a value under 100 proves that the time
    // was moved.
    EXPECT_LT(systimer_gettime() - (now - 150), 100.0) << "150 ms apart: pulled back";

    const double now2 = systimer_gettime();
    std::atomic_ref<double>(g_sched_over.time).store(now2 - 50);
    systimer_takeaction();
    // Here a pull towards the takeover time would bring the difference below 50.
    EXPECT_GE(systimer_gettime() - (now2 - 50), 50.0) << "50 ms apart: left alone";

    set_overdrive(false);
    const double now3 = systimer_gettime();
    // 500 ms is well past the threshold, so only the switched-off overdrive can explain that the
    // time does not go back.
    std::atomic_ref<double>(g_sched_over.time).store(now3 - 500);
    systimer_takeaction();
    EXPECT_GE(systimer_gettime() - now3, 0.0) << "without overdrive the action does nothing";
}

TEST_F(TimerThread, OverdriveOnFiresOnTheTimerThread)
{
    set_overdrive(true);
    Probe p;
    t_clock *c = clock_new(&p, M(probe_tick));
    clock_fset(c, systimer_gettime() + 10);
    ASSERT_TRUE(p.fired.wait_for(1));
    EXPECT_FALSE(p.on_main.load());
    EXPECT_EQ(p.timer_mark.load(), 1);
    // The clock was set once, so it fires once.
    EXPECT_EQ(p.fired.get(), 1);
    object_free(c);
}

namespace
{
Signal s_poll_requests;
// Called instead of a real poll trigger; it only counts, and the test body does the polling on the
// main thread.
void poll_requested()
{
    s_poll_requests.raise();
}
} // namespace

TEST_F(TimerThread, OverdriveOffPollsOnTheMainThread)
{
    set_overdrive(false);
    sched_set_triggerschedpollmethod(poll_requested);
    Probe p;
    t_clock *c = clock_new(&p, M(probe_tick));
    clock_fset(c, systimer_gettime() + 5);
    // Answer poll requests as the pump would, until the clock has fired.
    const auto give_up = std::chrono::steady_clock::now() + k_patience;
    int answered = 0;
    while (p.fired.get() == 0 && std::chrono::steady_clock::now() < give_up) {
        if (s_poll_requests.wait_for(answered + 1)) {
            // Takes the whole count, so several requests are answered by one poll: after three,
            // the next wait is for a fourth. Reading it before polling keeps a request made during
            // the poll as a new one.
            answered = s_poll_requests.get();
            sched_poll(1);
        }
    }
    ASSERT_EQ(p.fired.get(), 1);
    EXPECT_TRUE(p.on_main.load());
    EXPECT_EQ(p.timer_mark.load(), 0);
    object_free(c);
}

TEST_F(TimerThread, MainThreadClockFiresOnTheMainThreadUnderOverdrive)
{
    set_overdrive(true);
    Probe p;
    t_clock *c = clock_new(&p, M(probe_tick));
    clock_set_mainthread(c, 1);
    clock_fset(c, systimer_gettime() + 2);
    const auto give_up = std::chrono::steady_clock::now() + k_patience;
    while (p.fired.get() == 0 && std::chrono::steady_clock::now() < give_up) {
        // The timer thread does not run this clock itself; it fires only when the main thread
        // empties its queue.
        sched_dequeue();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(p.fired.get(), 1);
    EXPECT_TRUE(p.on_main.load());
    object_free(c);
}

// ---------------------------------------------------------------- freeing under a running timer

namespace
{

std::mutex s_live_lock;
// Addresses of objects not yet freed. A callback looks its argument up here by address, without
// reading the object's memory.
std::set<const void *> s_live;
std::atomic<int> s_after_free{0};
std::atomic<int> s_fires{0};

struct t_tbox {
    t_object ob;
    t_clock *own;    // freed by the class's free function
    t_clock *orphan; // left to the purge of object_free
    t_qelem *work;   // left to the queue purge of object_free
};
std::vector<t_clock *> s_orphans;
std::vector<t_qelem *> s_works;

bool live(const void *x)
{
    std::lock_guard<std::mutex> g(s_live_lock);
    return s_live.count(x) != 0;
}

// Sets its own clock again 1 ms ahead, so a living object nearly always has a clock pending or
// firing when it is freed.
void tbox_tick(t_tbox *x)
{
    if (!live(x)) {
        s_after_free.fetch_add(1);
        return;
    }
    s_fires.fetch_add(1);
    clock_fdelay(x->own, 1);
}

// Never sets itself again; it only counts a call that comes after the object has gone.
void tbox_orphan_tick(t_tbox *x)
{
    if (!live(x))
        s_after_free.fetch_add(1);
}

void tbox_work(t_tbox *x)
{
    if (!live(x))
        s_after_free.fetch_add(1);
}

void tbox_free(t_tbox *x)
{
    {
        // The address is removed first, so a tick from here on counts as late. The inner scope
        // releases the lock before the clock is freed, since tbox_tick takes the same lock.
        std::lock_guard<std::mutex> g(s_live_lock);
        s_live.erase(x);
    }
    object_free(x->own);
}

t_kivclass *tbox_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("timertest_box", nullptr, M(tbox_free), sizeof(t_tbox), nullptr, 0, 0);
        // Registered as a box, which the test asserts before it relies on the purge.
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

t_tbox *tbox_new()
{
    auto *x = static_cast<t_tbox *>(object_alloc(tbox_class()));
    x->own = clock_new(x, M(tbox_tick));
    x->orphan = clock_new(x, M(tbox_orphan_tick));
    x->work = qelem_new(x, M(tbox_work));
    qelem_setowner(x->work, &x->ob);
    // Kept outside the object, because its free function does not free these two and the test has
    // to do so at the end.
    s_orphans.push_back(x->orphan);
    s_works.push_back(x->work);
    std::lock_guard<std::mutex> g(s_live_lock);
    s_live.insert(x);
    return x;
}

} // namespace

TEST_F(TimerThread, FreeingObjectsWithPendingClocksWhileTheTimerRuns)
{
    set_overdrive(true);
    ASSERT_TRUE(class_is_box(tbox_class()));
    // A fixed seed repeats the same delays and freeing order, though thread timing still varies.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> ahead(0.0, 2.0);
    for (int round = 0; round < 5; ++round) {
        std::vector<t_tbox *> boxes;
        for (int i = 0; i < 60; ++i) {
            t_tbox *x = tbox_new();
            const double now = systimer_gettime();
            clock_fset(x->own, now + ahead(rng));
            // Due 3 to 5 ms ahead, later than the object's own clock at 0 to 2 ms, so many orphans
            // are still pending when their object is freed.
            clock_fset(x->orphan, now + 3 + ahead(rng));
            qelem_set(x->work);
            boxes.push_back(x);
        }
        std::shuffle(boxes.begin(), boxes.end(), rng);
        // Free while the timer thread keeps firing (and re-setting) clocks.
        for (t_tbox *x : boxes) {
            // 60 pauses of 100 microseconds spread the freeing over at least 6 ms, across the
            // times when the clocks fall due.
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            object_free(x);
        }
    }
    // Longer than the farthest clock time, so a clock that escaped the purge would have fired by
    // now.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The queue is first emptied here, with all objects freed, so any work left in it would be
    // counted.
    sched_dequeue();
    EXPECT_EQ(s_after_free.load(), 0);
    EXPECT_GT(s_fires.load(), 0) << "the clocks did run while their objects lived";
    // No thread may be using the clocks while they are freed; TearDown then stops the timer a
    // second time.
    systimer_stop();
    for (t_clock *c : s_orphans)
        object_free(c);
    for (t_qelem *q : s_works)
        qelem_free(q);
    s_orphans.clear();
    s_works.clear();
}

// Passes by getting to the end: a second start or stop and a signal without a thread must neither
// hang nor crash.
TEST(Timer, StartingAndStoppingTwiceIsHarmless)
{
    sched_init();
    systimer_start();
    systimer_start();
    systimer_stop();
    systimer_stop();
    systimer_signal(); // no thread: ignored
    SUCCEED();
}
