// The patcher animator on the kernel's clock, moved by the test one
// millisecond at a time: tasks get their progress on every tick until their
// duration is over, several run side by side, cancelled or freed targets are
// called no more, and a patcher takes its animator with it.
#include "kiv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

struct Call {
    int id;
    long done;
    double progress;
    double at; // ms since the test's start
};

std::vector<Call> g_calls;
double g_t0 = 0;

// An animated object: records its calls; on its call number `free_at` it
// frees `victim` (itself or another).
struct Target {
    t_object ob;
    int id;
    t_object *patcher;
    int calls;
    int free_at;
    t_object *victim;
};

t_kivclass *s_target_class = nullptr;

void target_animate(Target *x, void *data, long done, double progress)
{
    double now = 0;
    clock_getftime(&now);
    g_calls.push_back({x->id, done, progress, now - g_t0});
    EXPECT_EQ(data, static_cast<void *>(&x->calls));
    if (++x->calls == x->free_at)
        object_free(x->victim);
}

// As every animated object must: its tasks go before it does.
void target_free(Target *x)
{
    jpatcheranimator_canceltasks(jpatcheranimator_get(x->patcher), &x->ob);
}

Target *target(int id, t_object *patcher)
{
    if (!s_target_class) {
        s_target_class = class_new("animtesttarget", nullptr, M(target_free), sizeof(Target), nullptr, 0);
        class_addmethod(s_target_class, M(target_animate), "animate", A_CANT, 0);
        class_register(gensym("nobox"), s_target_class);
    }
    auto *x = static_cast<Target *>(object_alloc(s_target_class));
    x->id = id;
    x->patcher = patcher;
    return x;
}

t_object *ob(Target *x)
{
    return &x->ob;
}

std::vector<Call> calls_of(int id)
{
    std::vector<Call> out;
    for (const Call &c : g_calls)
        if (c.id == id)
            out.push_back(c);
    return out;
}

class Animator : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_calls.clear();
        // The scheduler's time as the test sets it, never extrapolated from
        // the system timer between steps.
        saved_plugin = g->s_pluginterface;
        g->s_pluginterface = 1;
        sched_setqueuethrottle(1000, nullptr);
        sched_dequeue();
        clock_getftime(&g_t0);
        g_t0 = std::floor(g_t0) + 1000;
        now = g_t0;
        scheduler_settime(nullptr, now);
        patcher = ob(target(0, nullptr));
        animator = jpatcheranimator_get(patcher);
        ASSERT_NE(animator, nullptr);
    }
    void TearDown() override
    {
        if (patcher)
            object_free(patcher);
        sched_setqueuethrottle(100, nullptr);
        g->s_pluginterface = saved_plugin;
    }
    // Runs what falls due at now, then at each millisecond up to ms after the start.
    void run_until(double ms)
    {
        for (;;) {
            scheduler_settime(nullptr, now);
            scheduler_run(g, now);
            sched_dequeue();
            if (now >= g_t0 + ms)
                break;
            now += 1;
        }
    }
    Target *task(int id, double duration)
    {
        Target *x = target(id, patcher);
        EXPECT_EQ(jpatcheranimator_addtask(animator, ob(x), &x->calls, duration), 0);
        return x;
    }

    t_scheduler *g = scheduler_getglobal();
    char saved_plugin = 0;
    double now = 0;
    t_object *patcher = nullptr;
    t_jpatcheranimator *animator = nullptr;
};

TEST_F(Animator, EachTaskGetsItsProgressOnEveryTickUntilItsDurationIsOver)
{
    EXPECT_EQ(jpatcheranimator_get(patcher), animator) << "one animator per patcher";
    const double durations[] = {0, 100, 500};
    std::vector<Target *> targets;
    for (int i = 0; i < 3; ++i)
        targets.push_back(task(i + 1, durations[i]));
    run_until(1000);
    for (int i = 0; i < 3; ++i) {
        std::vector<Call> want;
        double t = 0;
        for (; t < durations[i]; t += 33)
            want.push_back({i + 1, 0, t / durations[i], t});
        want.push_back({i + 1, 1, 1.0, t});
        const std::vector<Call> got = calls_of(i + 1);
        ASSERT_EQ(got.size(), want.size()) << "duration " << durations[i];
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].done, want[k].done) << durations[i] << " call " << k;
            EXPECT_DOUBLE_EQ(got[k].progress, want[k].progress) << durations[i] << " call " << k;
            EXPECT_DOUBLE_EQ(got[k].at, want[k].at) << durations[i] << " call " << k;
        }
    }
    // With the last task the clock stopped; a new task starts it at once.
    g_calls.clear();
    jpatcheranimator_addtask(animator, ob(targets[0]), &targets[0]->calls, 0);
    run_until(1000);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].at, 1000);
    for (Target *x : targets)
        object_free(ob(x));
}

TEST_F(Animator, AStartInTheFutureEndsTheTaskAtOnce)
{
    Target *x = task(1, 500);
    scheduler_run(g, now);                // the first tick is due...
    scheduler_settime(nullptr, now - 10); // ...and runs when the clock went back
    sched_dequeue();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].done, 1);
    EXPECT_EQ(g_calls[0].progress, 1.0);
    run_until(600);
    EXPECT_EQ(g_calls.size(), 1u);
    object_free(ob(x));
}

TEST_F(Animator, CancelledAndFreedTargetsAreCalledNoMore)
{
    Target *cancelled = task(1, 300);
    Target *freer = task(2, 300); // frees the next one on its first call
    Target *freed = task(3, 300);
    Target *self = task(4, 300); // frees itself on its second call
    Target *other = task(5, 300);
    freer->free_at = 1;
    freer->victim = ob(freed);
    self->free_at = 2;
    self->victim = ob(self);
    run_until(50);
    jpatcheranimator_canceltasks(animator, ob(cancelled));
    run_until(400);

    EXPECT_EQ(calls_of(1).size(), 2u) << "called at 0 and 33, then cancelled";
    EXPECT_EQ(calls_of(3).size(), 0u) << "freed before its turn in the first tick";
    EXPECT_EQ(calls_of(4).size(), 2u);
    const std::vector<Call> rest = calls_of(5);
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.back().done, 1) << "the others run to their end";
    EXPECT_EQ(calls_of(2).back().done, 1);
    for (Target *x : {cancelled, freer, other})
        object_free(ob(x));
}

TEST_F(Animator, APatcherTakesItsAnimatorAndItsTasksWithIt)
{
    Target *x = task(1, 300);
    run_until(40);
    ASSERT_EQ(g_calls.size(), 2u);
    object_free(patcher);
    patcher = nullptr;
    x->patcher = nullptr;
    run_until(400);
    EXPECT_EQ(g_calls.size(), 2u);
    object_free(ob(x));
}

} // namespace
