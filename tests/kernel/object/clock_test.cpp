// Clocks and schedulers, driven by explicit polls and runs on the test's
// own thread (the timer thread is not started here).
#include "kiv.h"

#include "kernel/console/postqueue.h"
#include "kernel/object/console_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{

template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

struct Fired {
    int id;
    double logical;
};

struct Rig;
struct Owner {
    Rig *rig;
    int id;
    t_clock *clock;
    int refire = 0;          // times to set itself again for 0 ms later
    t_clock *also = nullptr; // a clock to set from inside the callback
    double also_at = 0;
};

struct Rig {
    std::vector<Fired> fired;
    std::vector<Owner *> owners;
    ~Rig()
    {
        for (Owner *o : owners) {
            object_free(o->clock);
            delete o;
        }
    }
    Owner *make(int id, t_scheduler *s = nullptr);
};

void tick(Owner *o)
{
    double t = 0;
    clock_getftime(&t);
    o->rig->fired.push_back({o->id, t});
    if (o->refire > 0) {
        --o->refire;
        clock_fdelay(o->clock, 0);
    }
    if (o->also) {
        clock_fset(o->also, o->also_at);
        o->also = nullptr;
    }
}

Owner *Rig::make(int id, t_scheduler *s)
{
    auto *o = new Owner{this, id, nullptr};
    o->clock = s ? clock_new_withscheduler(o, M(tick), s) : clock_new(o, M(tick));
    owners.push_back(o);
    return o;
}

std::vector<int> ids(const Rig &r)
{
    std::vector<int> v;
    for (const Fired &f : r.fired)
        v.push_back(f.id);
    return v;
}

// The owners' ids in the order of the scheduler's list, as callers walk it.
std::vector<int> listed_ids(t_scheduler *s)
{
    std::vector<int> v;
    for (t_clock *c = s->s_clocks; c; c = c->c_next)
        v.push_back(static_cast<Owner *>(c->c_owner)->id);
    return v;
}

// One run that fires every clock due by t.
void run_all_due(t_scheduler *s, double t)
{
    t_atom_long throttle = 0;
    sched_setpollthrottle(-2, &throttle);
    scheduler_run(s, t);
    sched_setpollthrottle(throttle, nullptr);
}

// Sets the owners' clocks and remembers each one's due time and when it was
// last set, to say the order a list must hold: by due time, ties in the
// order they were set.
struct Settings {
    std::vector<Owner *> &o;
    std::vector<double> due;
    std::vector<int> order;
    int setting = 0;

    explicit Settings(std::vector<Owner *> &owners)
        : o(owners), due(owners.size(), 0.0), order(owners.size(), -1)
    {
    }
    void set(int i, double t)
    {
        clock_fset(o[size_t(i)]->clock, t);
        due[size_t(i)] = t;
        order[size_t(i)] = setting++;
    }
    void unset(int i)
    {
        clock_unset(o[size_t(i)]->clock);
        forget(i);
    }
    void forget(int i) { order[size_t(i)] = -1; }
    std::vector<int> expected() const
    {
        std::vector<int> want;
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i] >= 0)
                want.push_back(int(i));
        std::sort(want.begin(), want.end(), [&](int a, int b) {
            return due[size_t(a)] < due[size_t(b)] ||
                   (due[size_t(a)] == due[size_t(b)] && order[size_t(a)] < order[size_t(b)]);
        });
        return want;
    }
};
// A logical time well past anything set before, so that tests do not see
// each other's clocks.
double sched_load_for_test(double &v)
{
    return std::atomic_ref<double>(v).load();
}

double fresh_time()
{
    static double s_base = 1.0e6;
    s_base += 1.0e5;
    return s_base;
}

void poll_at(double t)
{
    sched_takepoll(1, &t);
}

} // namespace

TEST(Clock, EqualTimesFireInSetOrderAndSeeTheirRequestedTime)
{
    Rig rig;
    const double t = fresh_time();
    Owner *a = rig.make(1), *b = rig.make(2), *c = rig.make(3), *d = rig.make(4);
    clock_fset(a->clock, t);
    clock_fset(b->clock, t);
    clock_fset(c->clock, t);
    // Set while the first one runs, for the same time: behind the other two.
    a->also = d->clock;
    a->also_at = t;
    poll_at(t + 5);
    EXPECT_EQ(ids(rig), (std::vector<int>{1, 2, 3, 4}));
    for (const Fired &f : rig.fired)
        EXPECT_DOUBLE_EQ(f.logical, t);
}

TEST(Clock, ResetFromItsOwnCallback)
{
    Rig rig;
    const double t = fresh_time();
    Owner *a = rig.make(1);
    a->refire = 3;
    clock_fset(a->clock, t);
    poll_at(t);
    EXPECT_EQ(ids(rig), (std::vector<int>{1, 1, 1, 1})) << "0 ms later fires within the same poll";
    EXPECT_FALSE(clock_isset_nolock(a->clock));

    // Set for later from the callback: it waits for a later poll.
    rig.fired.clear();
    a->also = a->clock;
    a->also_at = t + 50;
    clock_fset(a->clock, t + 10);
    poll_at(t + 10);
    EXPECT_EQ(ids(rig), (std::vector<int>{1}));
    EXPECT_TRUE(clock_isset_nolock(a->clock));
    poll_at(t + 50);
    EXPECT_EQ(ids(rig), (std::vector<int>{1, 1}));
}

TEST(Clock, MovingUnsettingAndNegativeDelays)
{
    Rig rig;
    const double t = fresh_time();
    Owner *a = rig.make(1), *b = rig.make(2);
    clock_fset(a->clock, t);
    clock_fset(a->clock, t + 20); // moves: one entry
    clock_unset(b->clock);        // not set: nothing happens
    poll_at(t);
    EXPECT_TRUE(rig.fired.empty());
    poll_at(t + 20);
    EXPECT_EQ(ids(rig), (std::vector<int>{1}));
    poll_at(t + 40);
    EXPECT_EQ(ids(rig), (std::vector<int>{1}));

    clock_fset(b->clock, t + 60);
    clock_unset(b->clock);
    poll_at(t + 60);
    EXPECT_EQ(ids(rig), (std::vector<int>{1}));

    // A negative delay counts as 0: due at the current logical time.
    poll_at(t + 100);
    rig.fired.clear();
    double now = 0;
    clock_getftime(&now);
    clock_delay(b->clock, -10);
    poll_at(now);
    ASSERT_EQ(ids(rig), (std::vector<int>{2}));
    EXPECT_DOUBLE_EQ(rig.fired[0].logical, now);
}

TEST(Clock, OffsetAndSlopDecideTheLogicalTime)
{
    Rig rig;
    const double t = fresh_time();
    Owner *a = rig.make(1);
    clock_fset2(a->clock, t + 100, -10);
    poll_at(t + 89);
    EXPECT_TRUE(rig.fired.empty());
    poll_at(t + 90);
    ASSERT_EQ(rig.fired.size(), 1u);
    EXPECT_DOUBLE_EQ(rig.fired[0].logical, t + 100);

    const struct {
        double late;
        bool own_time;
    } cases[] = {{0, true}, {10, true}, {24.9, true}, {30, false}};
    double base = t + 1000;
    for (const auto &c : cases) {
        rig.fired.clear();
        base += 1000;
        clock_fset(a->clock, base);
        poll_at(base + c.late);
        ASSERT_EQ(rig.fired.size(), 1u);
        EXPECT_DOUBLE_EQ(rig.fired[0].logical, c.own_time ? base : base + c.late) << c.late;
    }
    double prev = 0;
    sched_setslop(-1.0, &prev);
    EXPECT_DOUBLE_EQ(prev, 25.0);
    EXPECT_DOUBLE_EQ(sched_getslop(), 25.0);
}

TEST(Clock, PollThrottleBoundsOnePoll)
{
    Rig rig;
    const double t = fresh_time();
    Owner *a = rig.make(1), *b = rig.make(2);
    clock_fset(a->clock, t);
    clock_fset(b->clock, t);
    t_atom_long prev = 0;
    sched_setpollthrottle(1, &prev);
    EXPECT_EQ(prev, 40);
    poll_at(t);
    EXPECT_EQ(ids(rig), (std::vector<int>{1}));
    poll_at(t);
    EXPECT_EQ(ids(rig), (std::vector<int>{1, 2}));
    sched_setpollthrottle(0, nullptr);
    clock_fset(a->clock, t);
    poll_at(t);
    EXPECT_EQ(rig.fired.size(), 2u) << "a throttle of 0 runs none";
    sched_setpollthrottle(prev, nullptr);
    poll_at(t);
    EXPECT_EQ(rig.fired.size(), 3u);
}

TEST(Clock, StopDropsPendingClocksAndShowsOneAlert)
{
    Rig rig;
    const double t = fresh_time();
    Owner *a = rig.make(1), *b = rig.make(2);
    clock_fset(a->clock, t);
    drain_lines();
    sched_stop();
    sched_stop();
    // The line says what to do next: a post, not an error.
    long told = 0;
    for (Postrow *r : postqueue_console().drain()) {
        if (std::string(r->text) == "Choose Resume to restart the scheduler.") {
            told++;
            EXPECT_EQ(r->kind, 0);
        }
        postrow_free(r);
    }
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(clock_isset_nolock(a->clock));
    clock_fset(b->clock, t);
    poll_at(t); // a stopped scheduler drops clocks at every poll
    EXPECT_FALSE(clock_isset_nolock(b->clock));
    sched_restart();
    clock_fset(b->clock, t + 1);
    poll_at(t + 1);
    EXPECT_EQ(ids(rig), (std::vector<int>{2}));
}

TEST(Clock, MainThreadClockCoalescesUntilTheQueueRuns)
{
    Rig rig;
    const double t = fresh_time();
    Owner *a = rig.make(1);
    clock_set_mainthread(a->clock, 1);
    // Drain whatever the queue holds from earlier posts.
    sched_setqueuethrottle(1000, nullptr);
    sched_dequeue();
    clock_fset(a->clock, t);
    poll_at(t);
    clock_fset(a->clock, t + 1);
    poll_at(t + 1);
    EXPECT_TRUE(rig.fired.empty()) << "the callback waits for the main-thread queue";
    sched_dequeue();
    EXPECT_EQ(ids(rig), (std::vector<int>{1}));
    sched_setqueuethrottle(100, nullptr);
    clock_set_mainthread(a->clock, 0);
}

// ---------------------------------------------------------------- schedulers

TEST(Scheduler, CurrentSchedulerPerThread)
{
    t_scheduler *g = scheduler_getglobal();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(scheduler_get(), g);
    t_scheduler *s = scheduler_new();
    EXPECT_EQ(scheduler_set(s), g);
    EXPECT_EQ(scheduler_get(), s);
    t_scheduler *elsewhere = nullptr;
    std::thread([&] { elsewhere = scheduler_get(); }).join();
    EXPECT_EQ(elsewhere, g);
    EXPECT_EQ(scheduler_set(nullptr), s);
    EXPECT_EQ(scheduler_get(), g);
    EXPECT_EQ(scheduler_any_threads_possible(), 1) << "an unchained scheduler exists";
    object_free(s);
    EXPECT_EQ(scheduler_any_threads_possible(), 0);
}

TEST(Scheduler, RunTakesClocksUpToUntil)
{
    Rig rig;
    t_scheduler *s = scheduler_new();
    Owner *a = rig.make(50, s), *b = rig.make(100, s), *c = rig.make(150, s);
    clock_fset(c->clock, 150);
    clock_fset(a->clock, 50);
    clock_fset(b->clock, 100);
    // Owners run their schedulers on threads of their own (audio threads),
    // which the run marks as timer threads.
    std::thread([&] { scheduler_run(s, 100); }).join();
    ASSERT_EQ(ids(rig), (std::vector<int>{50, 100}));
    EXPECT_DOUBLE_EQ(rig.fired[0].logical, 50);
    EXPECT_DOUBLE_EQ(rig.fired[1].logical, 100);
    double st = 0;
    s->s_pluginterface = 1; // read the logical time without extrapolation
    scheduler_gettime(s, &st);
    EXPECT_DOUBLE_EQ(st, 100);
    EXPECT_TRUE(clock_isset_nolock(c->clock));
    object_free(s); // unsets its clocks
    EXPECT_FALSE(clock_isset_nolock(c->clock));
}

TEST(Scheduler, ChainingMovesPendingClocksBothWays)
{
    Rig rig;
    t_scheduler *s = scheduler_new();
    const double t = fresh_time();
    Owner *a = rig.make(1, s), *b = rig.make(2, s), *c = rig.make(3, s);
    clock_fset2(b->clock, t + 20, -5);
    clock_fset(a->clock, t + 10);
    clock_fset(c->clock, t + 30);
    scheduler_chaintoglobal(s, 1);
    EXPECT_EQ(s->s_clocks, nullptr);
    EXPECT_EQ(*scheduler_getclkset(s), *scheduler_getclkset(nullptr));
    EXPECT_EQ(object_attr_getlong(&s->s_ob, gensym("chaintoglobal")), 1);
    poll_at(t + 30); // the global poll now fires them, in due order
    EXPECT_EQ(ids(rig), (std::vector<int>{1, 2, 3}));

    rig.fired.clear();
    clock_fset2(b->clock, t + 120, -5);
    clock_fset(a->clock, t + 110);
    object_attr_setlong(&s->s_ob, gensym("chaintoglobal"), 0);
    EXPECT_EQ(scheduler_any_threads_possible(), 1);
    ASSERT_NE(s->s_clocks, nullptr);
    EXPECT_DOUBLE_EQ(s->s_clocks->c_time, t + 110);
    EXPECT_DOUBLE_EQ(s->s_clocks->c_next->c_time, t + 120) << "unchaining drops the due-time offset";
    poll_at(t + 200);
    EXPECT_TRUE(rig.fired.empty()) << "unchained clocks wait for their scheduler's run";
    scheduler_run(s, t + 200);
    EXPECT_EQ(ids(rig), (std::vector<int>{1, 2}));
    object_free(s);
}

// Thousands of pending clocks, many due at the same times, some moved, some
// unset and some freed while pending: the list stays sorted with ties in
// setting order, and a run fires exactly the clocks still set, in that order.
TEST(Scheduler, ManyPendingClocksKeepTheirOrder)
{
    Rig rig;
    t_scheduler *s = scheduler_new();
    scheduler_is_run_by_pluginterface(s);
    constexpr int n = 3000;
    std::vector<Owner *> o;
    for (int i = 0; i < n; ++i)
        o.push_back(rig.make(i, s));
    Settings set(o);
    for (int i = 0; i < n; ++i)
        set.set(i, double((i * 7919) % 97)); // 97 distinct times, about 31 clocks each
    for (int i = 0; i < n; i += 5)
        set.set(i, double((i * 31) % 97) + 0.5); // moved while pending
    for (int i = 3; i < n; i += 11)
        set.unset(i);
    // Freed while pending: taken out of the list with the clock.
    for (int i = 1; i < n; i += 101) {
        object_free(o[size_t(i)]->clock);
        o[size_t(i)]->clock = clock_new_withscheduler(o[size_t(i)], M(tick), s);
        set.forget(i);
    }
    std::vector<int> want = set.expected();

    EXPECT_EQ(listed_ids(s), want) << "the list callers walk";

    // Shifted, then fired: the order holds under the new times.
    scheduler_shift(s, 1000.0);
    clock_unset(o[0]->clock);
    want.erase(std::find(want.begin(), want.end(), 0));
    run_all_due(s, 1100.0);
    EXPECT_EQ(ids(rig), want);
    EXPECT_EQ(s->s_clocks, nullptr);
    object_free(s);
}

// Lists short enough to be walked, at the length where they begin to be
// indexed, and long ones: whichever way, setting, moving and unsetting
// (first, last and middle clocks) keep the list in due order with ties in
// setting order, and a run fires exactly that order.
TEST(Scheduler, ListsOfEveryLengthKeepTheirOrder)
{
    for (int n : {1, 3, 16, 17, 18, 40, 300}) {
        SCOPED_TRACE(n);
        Rig rig;
        t_scheduler *s = scheduler_new();
        std::vector<Owner *> o;
        for (int i = 0; i < n; ++i)
            o.push_back(rig.make(i, s));
        Settings set(o);
        for (int i = 0; i < n; ++i)
            set.set(i, double((i * 37) % 7)); // ties
        set.set(n - 1, 3.0);
        set.set(0, -1.0);
        for (int i = 2; i < n; i += 3)
            set.set(i, double((i * 5) % 11) + 0.5);
        for (int i : {n / 2, n - 1, 0})
            set.unset(i);
        std::vector<int> want = set.expected();
        EXPECT_EQ(listed_ids(s), want);
        run_all_due(s, 100.0);
        EXPECT_EQ(ids(rig), want);
        EXPECT_EQ(s->s_clocks, nullptr);
        object_free(s);
    }
}

// A due time that is not a number counts as due at once: it fires at the
// next poll, first, and does not keep the clocks behind it from firing.
TEST(Clock, DueTimeThatIsNotANumberFiresAtOnce)
{
    Rig rig;
    const double t = fresh_time();
    Owner *a = rig.make(1), *b = rig.make(2), *c = rig.make(3);
    clock_fset(a->clock, t + 10);
    clock_fset(b->clock, __builtin_nan(""));
    clock_fset(c->clock, t + 5);
    poll_at(t);
    EXPECT_EQ(ids(rig), (std::vector<int>{2}));
    poll_at(t + 10);
    EXPECT_EQ(ids(rig), (std::vector<int>{2, 3, 1}));

    // The same on an indexed list of a scheduler of its own.
    Rig many;
    t_scheduler *s = scheduler_new();
    std::vector<Owner *> o;
    for (int i = 0; i < 40; ++i) {
        o.push_back(many.make(i, s));
        clock_fset(o.back()->clock, 10.0 + i);
    }
    clock_fset(o[20]->clock, __builtin_nan(""));
    ASSERT_NE(s->s_clocks, nullptr);
    EXPECT_EQ(s->s_clocks, o[20]->clock);
    scheduler_run(s, 0.0);
    EXPECT_EQ(ids(many), (std::vector<int>{20}));
    object_free(s);
}

// An unchained scheduler run tick by tick on one thread, with a clock that
// sets itself again each tick, while another thread sets, moves, unsets and
// frees clocks of the same scheduler: every clock left set fires once, and
// the re-armed one fires on every tick.
TEST(Scheduler, ClocksSetFromAnotherThreadDuringRunsAreSeen)
{
    t_scheduler *s = scheduler_new();
    scheduler_is_run_by_pluginterface(s);
    struct Metro {
        t_clock *clock = nullptr;
        std::atomic<int> fires{0};
    } metro;
    metro.clock = clock_new_withscheduler(&metro, M(+[](Metro *m) {
        m->fires.fetch_add(1, std::memory_order_relaxed);
        clock_fdelay(m->clock, 1.0);
    }),
                                          s);
    clock_fset(metro.clock, 1.0);
    constexpr int n = 200;
    std::vector<std::atomic<int>> fired(n);
    struct Other {
        t_object *header = nullptr; // room for the object test the clock makes of its owner
        std::atomic<int> *count = nullptr;
    };
    std::vector<Other> others(n);
    std::vector<t_clock *> clocks(n);
    for (int i = 0; i < n; ++i) {
        others[size_t(i)].count = &fired[size_t(i)];
        clocks[size_t(i)] = clock_new_withscheduler(
            &others[size_t(i)], M(+[](Other *x) { x->count->fetch_add(1, std::memory_order_relaxed); }), s);
    }
    constexpr int ticks = 3000;
    std::atomic<bool> setter_done{false};
    double metro_next = 0;
    t_atom_long throttle = 0;
    sched_setpollthrottle(-2, &throttle); // a run fires every due clock
    std::thread runner([&] {
        for (int tick = 1; tick <= ticks; ++tick)
            scheduler_run(s, double(tick));
        while (!setter_done.load())
            std::this_thread::yield();
        // A run that finds the region taken (a clock being freed) returns at
        // once; a later one catches up (or, later than the slop, goes on
        // from its own time).
        scheduler_run(s, double(ticks));
        metro_next = sched_load_for_test(metro.clock->c_reqtime);
        clock_unset(metro.clock);
        scheduler_run(s, double(ticks) + 100.0); // whatever was set late
    });
    std::vector<bool> kept(n, false);
    for (int i = 0; i < n; ++i) {
        // Set for after the ticks (so that none can have fired yet), then
        // moved into them, or unset, or freed, while the runs go on.
        clock_fset(clocks[size_t(i)], double(ticks) + 10.0 + i % 17);
        if (i % 7 == 3) {
            clock_unset(clocks[size_t(i)]);
        } else if (i % 11 == 5) {
            object_free(clocks[size_t(i)]);
            clocks[size_t(i)] = nullptr;
        } else {
            clock_fset(clocks[size_t(i)], double(i % 2900) + 0.5);
            kept[size_t(i)] = true;
        }
    }
    setter_done.store(true);
    runner.join();
    sched_setpollthrottle(throttle, nullptr);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(fired[size_t(i)].load(), kept[size_t(i)] ? 1 : 0) << i;
    EXPECT_GT(metro.fires.load(), 0);
    EXPECT_LE(metro.fires.load(), ticks);
    EXPECT_DOUBLE_EQ(metro_next, double(ticks) + 1.0) << "the re-armed clock kept going";
    for (t_clock *c : clocks)
        if (c)
            object_free(c);
    object_free(metro.clock);
    object_free(s);
}

// A run takes its list without the mutex once it has seen that no other
// thread is changing it: a set from another thread that lands as runs
// begin, one after another, is carried out once, never lost or doubled,
// and a set that finds the run going on still fires in that run or the next.
TEST(Scheduler, SetsFromAnotherThreadAsRunsBeginAreNeitherLostNorDoubled)
{
    t_scheduler *s = scheduler_new();
    scheduler_is_run_by_pluginterface(s);
    struct Counted {
        t_object *header = nullptr; // room for the object test the clock makes of its owner
        std::atomic<int> fires{0};
    };
    constexpr int k_clocks = 4, k_sets = 4000;
    std::vector<Counted> owners(k_clocks);
    std::vector<t_clock *> clocks;
    for (Counted &o : owners)
        clocks.push_back(clock_new_withscheduler(
            &o, M(+[](Counted *x) { x->fires.fetch_add(1, std::memory_order_relaxed); }), s));
    std::atomic<bool> done{false};
    std::thread runner([&] {
        double t = 0;
        while (!done.load(std::memory_order_acquire))
            scheduler_run(s, t += 1.0);
    });
    bool stuck = false;
    for (int k = 0; k < k_sets && !stuck; ++k) {
        Counted &o = owners[size_t(k % k_clocks)];
        const int before = o.fires.load();
        clock_fset(clocks[size_t(k % k_clocks)], 0.0); // due at once
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (o.fires.load() == before && !stuck)
            stuck = std::chrono::steady_clock::now() > deadline;
    }
    done.store(true, std::memory_order_release);
    runner.join();
    EXPECT_FALSE(stuck) << "a set from the other thread was lost";
    int total = 0;
    for (Counted &o : owners)
        total += o.fires.load();
    EXPECT_EQ(total, k_sets);
    for (t_clock *c : clocks)
        object_free(c);
    object_free(s);
}

// While a run is in a callback, another thread's sets and unsets wait as
// requests, carried out in their order before the run looks at its list
// again; a free from another thread waits for the run. A set while the
// region is held by something other than a run does not wait for it.
TEST(Scheduler, RequestsFromAnotherThreadDuringARunKeepTheirOrder)
{
    t_scheduler *s = scheduler_new();
    scheduler_is_run_by_pluginterface(s);
    Rig rig;
    Owner *unsetlater = rig.make(1, s);
    Owner *moved = rig.make(2, s);
    Owner *reset = rig.make(3, s);
    Owner *late = rig.make(4, s);
    auto *freed = new Owner{&rig, 5, nullptr};
    freed->clock = clock_new_withscheduler(freed, M(tick), s);
    struct Gate {
        t_clock *clock = nullptr;
        std::atomic<bool> inside{false}, open{false};
    } gate;
    gate.clock = clock_new_withscheduler(&gate, M(+[](Gate *g) {
        g->inside.store(true);
        while (!g->open.load())
            std::this_thread::yield();
    }),
                                         s);
    clock_fset(gate.clock, 1.0);
    clock_fset(freed->clock, 6.0);
    clock_fset(moved->clock, 9.0);
    std::thread runner([&] { scheduler_run(s, 1.0); });
    while (!gate.inside.load())
        std::this_thread::yield();
    std::atomic<bool> free_returned{false};
    std::thread other([&] {
        clock_fset(unsetlater->clock, 5.0);
        clock_unset(unsetlater->clock);
        clock_fset(reset->clock, 8.0);
        clock_fset(reset->clock, 7.0);
        clock_unset(moved->clock);
        clock_fset(moved->clock, 3.0);
        object_free(freed->clock);
        free_returned.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(free_returned.load()) << "a free waits for the run that may hold its clock";
    gate.open.store(true);
    runner.join();
    other.join();
    delete freed;

    // The region held by another (a box being freed, which may itself be
    // waiting for the setting thread).
    t_critical region = scheduler_get_timer_critical(s);
    critical_enter(region);
    std::thread([&] { clock_fset(late->clock, 4.0); }).join();
    critical_exit(region);

    run_all_due(s, 20.0);
    EXPECT_EQ(ids(rig), (std::vector<int>{2, 4, 3}));
    std::vector<double> when;
    for (const Fired &f : rig.fired)
        when.push_back(f.logical);
    EXPECT_EQ(when, (std::vector<double>{3.0, 4.0, 7.0}));
    EXPECT_FALSE(clock_isset_nolock(unsetlater->clock));
    object_free(gate.clock);
    object_free(s);
}

TEST(Scheduler, TimeBetweenPollsStepsAndInsidePollsIsExact)
{
    t_scheduler *g = scheduler_getglobal();
    double a = 0, b = 0;
    scheduler_gettime(g, &a);
    scheduler_gettime(g, &b);
    EXPECT_DOUBLE_EQ(a, b) << "two readings within 1 ms outside a poll";

    // A scheduler whose time is 0 takes the global time when read inside a
    // poll; with an unchained scheduler around, the poll thread counts as
    // inside the poll only when it is a timer thread.
    t_scheduler *s = scheduler_new();
    const double t = fresh_time();
    struct Probe {
        t_scheduler *s;
        double seen = -1;
    } probe{s};
    t_clock *c = clock_new(&probe, M(+[](Probe *p) { scheduler_gettime_nocache(p->s, &p->seen); }));
    clock_fset(c, t);
    std::thread([&] {
        double now = t;
        sched_takepoll(0, &now);
    }).join();
    EXPECT_DOUBLE_EQ(probe.seen, t);
    object_free(c);
    object_free(s);
}

TEST(Scheduler, PurgeOnFreeRemovesTheOwnersClocks)
{
    // An owner that is a kernel object: freeing it purges its pending clocks
    // even when its free function leaves them alone.
    t_kivclass *k = class_new("clocktest_owner", nullptr, nullptr, sizeof(t_object), nullptr, 0, 0);
    class_register(gensym("nobox"), k);
    auto *x = static_cast<t_object *>(object_alloc(k));
    static int s_calls = 0;
    t_clock *c = clock_new(x, M(+[](void *) { ++s_calls; }));
    EXPECT_TRUE(object_obex_flags_get(x) & OBEX_FLAG_SCHEDPURGE);
    const double t = fresh_time();
    clock_fset(c, t);
    object_free(x);
    poll_at(t);
    EXPECT_EQ(s_calls, 0);
    object_free(c);
}

TEST(Scheduler, DumpPostsTimeAndPendingClocks)
{
    Rig rig;
    const double t = fresh_time();
    Owner *a = rig.make(1);
    clock_fset2(a->clock, t + 10, -2);
    poll_at(t);
    drain_lines();
    sched_takedump();
    std::vector<std::string> lines = drain_lines();
    ASSERT_GE(lines.size(), 2u);
    char want[64];
    std::snprintf(want, sizeof want, "time %.4f", t);
    EXPECT_EQ(lines[0], want);
    std::snprintf(want, sizeof want, "%3ld: t %8.2f %8.2f", 1L, t + 8, t + 10);
    EXPECT_EQ(lines[1], want);
}
