// The background-task pool: four requests run at once and the fifth waits;
// cancel, join and purge of waiting, running, finished and unknown requests;
// method calls with their completion.
#include "app/backgroundtask.h"
#include "kiv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace
{

// Fills the pool's workers with tasks that block on a gate, so that what is running and what is
// waiting is known while the tests cancel, join and purge. The gates live on each test's stack and
// are counted up from other threads, so a test must see its tasks finished before it returns.
// Method calls are checked through a small class that records what it receives. The last test
// shuts the pool down for the whole process, so it has to stay last.
template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

// Set by the method-call test before it makes an object; the constructor takes no arguments and
// reads the class from here.
t_kivclass *s_target = nullptr;
void *target_new(void)
{
    return object_alloc(s_target);
}

// Work that holds its worker until released.
struct Gate {
    // Atomic because the pool's threads and the test's thread touch these at the same time.
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::atomic<bool> open{false};
};

void gated(void *object, void *, void *)
{
    auto *g = static_cast<Gate *>(object);
    ++g->started;
    while (!g->open)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
void done(void *object, void *, void *)
{
    ++static_cast<Gate *>(object)->finished;
}

// Tries for up to 400 pauses of 5 ms, about 2 seconds, and then lets one last call decide. The
// condition is called repeatedly, so it must not change anything.
template <class F> bool eventually(F f)
{
    for (int i = 0; i < 400 && !f(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return f();
}

TEST(BackgroundTask, FourRunAtOnceAndTheFifthWaits)
{
    Gate g;
    t_backgroundtask *r[5] = {};
    for (auto &req : r)
        ASSERT_EQ(backgroundtask_execute(&g, nullptr, gated, done, &req, nullptr), 0);
    EXPECT_TRUE(eventually([&] { return g.started == 4; }));
    // Gives a fifth task time to start wrongly; without the pause the count of 4 could pass too
    // soon.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(g.started, 4);
    // State 1 is a request still waiting for a worker.
    EXPECT_EQ(r[4]->state, 1);
    g.open = true;
    EXPECT_TRUE(eventually([&] { return g.finished == 5; }));
    EXPECT_EQ(backgroundtask_join(r[4]), -1) << "a finished request is no longer known";
}

TEST(BackgroundTask, CancelJoinAndPurge)
{
    Gate busy;
    t_backgroundtask *blockers[4] = {};
    for (auto &b : blockers)
        backgroundtask_execute(&busy, nullptr, gated, done, &b, nullptr);
    // All four workers must be held first, or the requests below could start instead of waiting.
    ASSERT_TRUE(eventually([&] { return busy.started == 4; }));

    Gate other;
    t_backgroundtask *waiting = nullptr, *purged = nullptr;
    backgroundtask_execute(&other, nullptr, gated, done, &waiting, nullptr);
    backgroundtask_execute(&other, nullptr, gated, done, &purged, nullptr);
    // 0 means the request was taken out before it ran; running and unknown requests give 1 below.
    EXPECT_EQ(backgroundtask_cancel(waiting), 0);
    backgroundtask_purge_object(&other);

    t_backgroundtask never{};
    EXPECT_EQ(backgroundtask_join(&never), -1);
    EXPECT_EQ(backgroundtask_cancel(&never), 1);

    // Cancelling a running request blocks until it is done, so another thread has to open the
    // gate, or this test would hang.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        busy.open = true;
    });
    EXPECT_EQ(backgroundtask_cancel(blockers[0]), 1) << "a running request is waited for";
    backgroundtask_join_object(&busy);
    opener.join();
    // The count of 4 includes the request that was cancelled while running: its completion is
    // called too.
    EXPECT_EQ(busy.finished, 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(other.started, 0) << "cancelled and purged tasks never ran";
}

std::mutex s_m;
// A multiset keeps repeated calls but no order, so the check does not depend on which entry
// arrives first.
std::multiset<std::string> s_calls;
void target_anything(t_object *, t_symbol *s, long argc, t_atom *argv)
{
    std::lock_guard<std::mutex> lock(s_m);
    s_calls.insert(std::string(s->name) + " " + std::to_string(argc ? atom_getlong(argv) : -1));
}

TEST(BackgroundTask, MethodCallsRunWithTheirCompletion)
{
    s_target = class_new("kvbgtarget", M(target_new), nullptr, sizeof(t_object), nullptr, 0);
    class_addmethod(s_target, M(target_anything), "anything", A_GIMME, 0);
    class_register(gensym("nobox"), s_target);
    auto *target = static_cast<t_object *>(object_new(gensym("nobox"), gensym("kvbgtarget")));
    t_atom a, b;
    atom_setlong(&a, 3);
    atom_setlong(&b, 4);
    t_backgroundtask *r = nullptr;
    ASSERT_EQ(backgroundtask_execute_method(target, gensym("work"), 1, &a, target, gensym("finished"), 1, &b,
                                            &r, nullptr),
              0);
    atom_setlong(&a, 99); // the atoms were copied
    backgroundtask_join_object(target);
    // The list is read under the lock because another thread may be adding to it.
    EXPECT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> lock(s_m);
        return s_calls.size() == 2;
    }));
    EXPECT_EQ(s_calls, (std::multiset<std::string>{"work 3", "finished 4"}));
    // Freed only once both calls have arrived, since both are sent to this object.
    object_free(target);
}

TEST(BackgroundTask, RefusedAfterTerminate)
{
    backgroundtask_terminate();
    Gate g;
    // The gate is never opened, so a task accepted here would hold its worker for good; the
    // request must be turned down with -1.
    EXPECT_EQ(backgroundtask_execute(&g, nullptr, gated, done, nullptr, nullptr), -1);
}

} // namespace
