/*
 * Runs sysparallel tasks whose workers write down their index, thread and scheduling policy, and
 * checks those records once execute has returned. The record lives in the test body and reaches
 * the workers through the task's data pointer, so it has to outlive the task. A second worker
 * function blocks on a gate, which keeps the shared pool busy for as long as a test needs. The
 * remaining tests cover worker counts, a real-time caller and the benchmark report.
 */
#include "kernel/object/object_internal.h"
#include "kiv.h"

#include "kernel/console/postqueue.h"
#include "kernel/object/console_lines.h"
#include "kernel/platform/thread_policy.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

// What each worker saw on its run.
struct Seen {
    // Guards both vectors while workers run side by side. The tests read them without it, after
    // execute has returned and the workers are done.
    std::mutex lock;
    std::vector<std::pair<t_atom_long, pthread_t>> runs; // index, thread
    std::vector<int> policies;
};

long record_worker(t_sysparallel_worker *w)
{
    auto *seen = static_cast<Seen *>(w->data);
    int policy = 0;
    sched_param param{};
    pthread_getschedparam(pthread_self(), &policy, &param);
    std::lock_guard<std::mutex> g(seen->lock);
    seen->runs.push_back({w->id, pthread_self()});
    seen->policies.push_back(policy);
    return 0;
}

// Tasks are kernel objects and must go through object_free rather than delete.
struct TaskDeleter {
    void operator()(t_sysparallel_task *t) const { object_free(t); }
};
using Task = std::unique_ptr<t_sysparallel_task, TaskDeleter>;

TEST(Taskpool, WorkerCounts)
{
    // Declared ahead of the tasks, so it is destroyed after them; their workers hold its address.
    Seen seen;
    struct Case {
        long asked, want;
    } cases[] = {
        {1, 1}, {3, 3}, {100, 64}, {0, sysparallel_processorcount()}, {-2, sysparallel_processorcount()}};
    // Requests above 64 are cut to 64, while zero and negative ones mean one worker per processor.
    for (const Case &c : cases) {
        Task t(sysparallel_task_new(&seen, kiv_fn<method>(record_worker), c.asked));
        ASSERT_TRUE(t);
        // The cap is applied here as well, because the processor count itself may exceed 64.
        EXPECT_EQ(t->allocatedcount, std::min<long>(c.want, 64)) << c.asked;
        EXPECT_EQ(t->workercount, t->allocatedcount);
        for (t_atom_long i = 0; i < t->allocatedcount; i++)
            EXPECT_EQ(t->workers[i]->id, i);
        EXPECT_EQ(object_classname(t.get()), gensym("sysparallel_task"));
    }
    // A task without a function is refused, and so is a worker whose last argument is null.
    EXPECT_EQ(sysparallel_task_new(&seen, nullptr, 4), nullptr);
    EXPECT_EQ(sysparallel_worker_new(&seen, kiv_fn<method>(record_worker), nullptr), nullptr);

    Task t(sysparallel_task_new(&seen, kiv_fn<method>(record_worker), 8));
    struct Set {
        long n, want;
    } sets[] = {{3, 3}, {-5, 5}, {20, 8}, {0, std::min<long>(8, sysparallel_processorcount())}};
    // Eight workers stay allocated and only the number in use changes. The sign is ignored (-5
    // gives 5), 20 is cut to 8, and 0 means the processor count, again at most 8.
    for (const Set &s : sets) {
        EXPECT_EQ(sysparallel_task_workercount(t.get(), s.n), 0);
        EXPECT_EQ(t->workercount, s.want) << s.n;
    }
}

TEST(Taskpool, SingleWorkerRunsOnTheCaller)
{
    Seen seen;
    Task t(sysparallel_task_new(&seen, kiv_fn<method>(record_worker), 1));
    ASSERT_EQ(sysparallel_task_execute(t.get()), 0);
    ASSERT_EQ(seen.runs.size(), 1u);
    EXPECT_TRUE(pthread_equal(seen.runs[0].second, pthread_self()));
}

TEST(Taskpool, EveryWorkerRunsOnceAndThreadsAreReused)
{
    Seen seen;
    Task t(sysparallel_task_new(&seen, kiv_fn<method>(record_worker), 4));
    ASSERT_EQ(sysparallel_task_execute(t.get()), 0);
    ASSERT_EQ(seen.runs.size(), 4u);
    // Indexed by worker, since the order in which workers add their records differs from run to
    // run.
    std::vector<pthread_t> first(4);
    std::set<t_atom_long> indexes;
    for (auto &[id, thread] : seen.runs) {
        indexes.insert(id);
        first[id] = thread;
    }
    // Four records with four different indexes mean that no worker ran twice.
    EXPECT_EQ(indexes.size(), 4u);
    EXPECT_TRUE(pthread_equal(first[3], pthread_self())) << "the last worker is the caller's share";
    for (int i = 0; i < 3; i++)
        EXPECT_FALSE(pthread_equal(first[i], pthread_self()));

    // Safe to clear without the lock, because no worker is running between two executes.
    seen.runs.clear();
    ASSERT_EQ(sysparallel_task_execute(t.get()), 0);
    ASSERT_EQ(seen.runs.size(), 4u);
    for (auto &[id, thread] : seen.runs)
        EXPECT_TRUE(pthread_equal(first[id], thread)) << "worker " << id << " moved to another thread";

    // Data and function reach every worker.
    Seen other;
    sysparallel_task_data(t.get(), &other);
    ASSERT_EQ(sysparallel_task_execute(t.get()), 0);
    EXPECT_EQ(other.runs.size(), 4u);
    // The old record still has its four runs, so no worker kept the former data pointer.
    EXPECT_EQ(seen.runs.size(), 4u);
}

// A worker that holds the shared pool until told to go on.
struct Gate {
    // Counts the workers that have arrived, so a test can wait until all of them hold their
    // threads.
    std::atomic<int> entered{0};
    std::atomic<bool> open{false};
};
long gate_worker(t_sysparallel_worker *w)
{
    auto *g = static_cast<Gate *>(w->data);
    ++g->entered;
    while (!g->open.load())
        std::this_thread::yield();
    return 0;
}

TEST(Taskpool, BusySharedPoolRefusesASecondTask)
{
    Gate gate;
    Task first(sysparallel_task_new(&gate, kiv_fn<method>(gate_worker), 3));
    Seen seen;
    Task second(sysparallel_task_new(&seen, kiv_fn<method>(record_worker), 2));
    long firstresult = -5;
    // Execute does not return before the gate opens, so it needs a thread of its own. Its result
    // may be read only after the join.
    std::thread runner([&] { firstresult = sysparallel_task_execute(first.get()); });
    // Waiting for all three workers makes sure the pool is taken; otherwise the second task could
    // get there first.
    while (gate.entered.load() < 3)
        std::this_thread::yield();
    // A busy pool answers -1 at once instead of waiting, which here would hang because the gate is
    // still shut.
    EXPECT_EQ(sysparallel_task_execute(second.get()), -1);
    EXPECT_TRUE(seen.runs.empty()) << "a refused execute runs nothing";
    gate.open = true;
    runner.join();
    EXPECT_EQ(firstresult, 0);
    EXPECT_EQ(sysparallel_task_execute(second.get()), 0);
    EXPECT_EQ(seen.runs.size(), 2u);

    // A task of its own pool is not held up by the shared one.
    gate.open = false;
    // A count left at 3 would let the wait below pass before the first task holds the pool again.
    gate.entered = 0;
    std::thread again([&] { sysparallel_task_execute(first.get()); });
    while (gate.entered.load() < 3)
        std::this_thread::yield();
    Seen own;
    Task medium(sysparallel_task_new(&own, kiv_fn<method>(record_worker), 2));
    // Has to be set before execute, which goes by the priority to choose the pool.
    medium->priority = SYSPARALLEL_PRIORITY_MEDIUM;
    EXPECT_EQ(sysparallel_task_execute(medium.get()), 0);
    EXPECT_EQ(own.runs.size(), 2u);
    gate.open = true;
    again.join();
}

TEST(Taskpool, HighPriorityWorkersTakeTheCallersConstraint)
{
    Seen seen;
    Task t(sysparallel_task_new(&seen, kiv_fn<method>(record_worker), 3));
    t->priority = SYSPARALLEL_PRIORITY_HIGH;
    int constrained = -1;
    long result = -5;
    // The constraint is set on a separate thread so that the test's own thread keeps its normal
    // scheduling.
    std::thread rt([&] {
        const t_thread_timeconstraint tc{1000000, 900000, 990000, 1};
        constrained = thread_policy_settimeconstraint(&tc);
        // Without the grant there is no constraint to hand on, so the task is not run and the test
        // is skipped after the join.
        if (constrained == 0)
            result = sysparallel_task_execute(t.get());
    });
    rt.join();
    if (constrained != 0)
        GTEST_SKIP() << "this machine grants no real-time class (" << constrained << ")";
    EXPECT_EQ(result, 0);
    // Three records include the calling thread, which runs the last worker itself.
    ASSERT_EQ(seen.policies.size(), 3u);
    for (int policy : seen.policies)
        EXPECT_TRUE(policy == SCHED_RR || policy == SCHED_FIFO) << policy;
    t.reset(); // joins the task's own threads
    // Discards any console lines left by this test so that they do not turn up in the next one.
    drain_lines();
}

TEST(Taskpool, BenchmarkPrintsOneLinePerWorkerAndTheirMean)
{
    Seen seen;
    Task t(sysparallel_task_new(&seen, kiv_fn<method>(record_worker), 3));
    t->benchmark = 1;
    ASSERT_EQ(sysparallel_task_execute(t.get()), 0);
    EXPECT_GE(t->endtime, t->begintime);
    // Fixed times make the mean exact.
    const double times[3] = {1.0, 2.0, 6.0};
    // Worker times of 1, 2 and 6 add up to 9, so the mean over three workers is 3.
    for (int i = 0; i < 3; i++) {
        t->workers[i]->begintime = 10.0;
        t->workers[i]->endtime = 10.0 + times[i];
    }
    // Empties the console first, so that the eight lines counted below come from benchprint alone.
    drain_lines();
    sysparallel_task_benchprint(t.get());
    std::vector<std::string> lines = drain_lines();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "SYSPARALLEL BENCH");
    EXPECT_EQ(lines[2], "WORKER COUNT: 3");
    EXPECT_EQ(lines[4], "WORKER[0] TIME:  1.000000");
    EXPECT_EQ(lines[6], "WORKER[2] TIME:  6.000000");
    EXPECT_EQ(lines[7], "AVERAGE WORKER TIME: 3.000000");

    t_atom a{};
    long count = 1;
    t_atom *av = &a;
    ASSERT_EQ(object_attr_getvalueof(&t->workers[2]->ob, gensym("endtime"), &count, &av), 0);
    // Worker 2 was given 10 + 6 as its end time.
    EXPECT_EQ(atom_getfloat(&a), 16.0) << "the time attributes read as milliseconds";
}

} // namespace
