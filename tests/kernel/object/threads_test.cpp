/*
 * Exercises the thread layer: critical regions, mutexes, conditions, threads with their marks and
 * keys, and read/write locks. Whatever depends on the calling thread is tried from a second one,
 * started either with std::thread or through on_systhread, which uses the layer's own create and
 * join. Helper threads are joined before their results are read, so plain locals can carry those
 * results back. Where the outcome depends on the rights of the process, as with raised priority or
 * real-time scheduling, both the granted and the refused result are accepted, each with its own
 * checks. The read/write lock tests run once for each kind of lock.
 */
#include "kiv.h"

#include "kernel/console/postqueue.h"
#include "kernel/object/threads_internal.h"
#include "kernel/platform/thread_policy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// The steady clock is not moved by changes to the system time, so the differences can be trusted
// as durations.
double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs `fn` on a thread started by the thread layer and waits for it.
template <class Fn> void on_systhread(Fn fn)
{
    // A thread function takes one pointer, so the callable is passed by address. Both it and the
    // box sit on this stack frame, which is sound because the join below comes before the return.
    struct Box {
        Fn *fn;
    } box{&fn};
    t_systhread t = nullptr;
    // The lambda captures nothing, as it must to become a function pointer. A failed ASSERT leaves
    // this helper but not the test that called it.
    ASSERT_EQ(systhread_create(reinterpret_cast<method>(+[](void *arg) -> void * {
                                   (*static_cast<Box *>(arg)->fn)();
                                   return nullptr;
                               }),
                               &box, 0, 0, 0, &t),
              0);
    ASSERT_EQ(systhread_join(t, nullptr), 0);
}

TEST(CriticalRegions, NullAndMinusOneAreTheSameGlobalRegion)
{
    ASSERT_EQ(critical_enter(nullptr), 0);
    ASSERT_EQ(critical_enter(reinterpret_cast<t_critical>(-1)), 0); // nesting is fine
    long other = 0;
    // The try has to come from another thread: the holder may enter again, so its own try would
    // prove nothing.
    std::thread([&] { other = critical_tryenter(reinterpret_cast<t_critical>(-1)); }).join();
    EXPECT_NE(other, 0) << "another thread must not enter while this one holds it";
    // Two enters need two exits before another thread can get in. They are given in the other
    // notation on purpose, to show that both name one region.
    critical_exit(reinterpret_cast<t_critical>(-1));
    critical_exit(nullptr);
    // The thread that got in must also leave, or the global region would stay held after the
    // thread has ended.
    std::thread([&] {
        other = critical_tryenter(nullptr);
        if (other == 0)
            critical_exit(nullptr);
    }).join();
    EXPECT_EQ(other, 0);
}

TEST(CriticalRegions, OwnRegionsExcludeOtherThreads)
{
    // A null address counts as success here, unlike systhread_mutex_newlock further down, which
    // reports an error.
    EXPECT_EQ(critical_new(nullptr), 0);
    t_critical region = nullptr;
    ASSERT_EQ(critical_new(&region), 0);
    ASSERT_NE(region, nullptr);
    // A plain int, so increments that overlap would be lost and the total would fall short of 4 ×
    // 10000.
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                critical_enter(region);
                ++counter;
                critical_exit(region);
            }
        });
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(counter, 40000);
    critical_free(region);
    critical_free(nullptr);
}

TEST(Mutexes, FlagsChooseTheType)
{
    t_systhread_mutex recursive = nullptr, checking = nullptr, normal = nullptr;
    // With both flags given, recursive wins: the second lock below succeeds instead of returning
    // EDEADLK.
    ASSERT_EQ(systhread_mutex_new(&recursive, SYSTHREAD_MUTEX_RECURSIVE | SYSTHREAD_MUTEX_ERRORCHECK), 0);
    ASSERT_EQ(systhread_mutex_new(&checking, SYSTHREAD_MUTEX_ERRORCHECK), 0);
    ASSERT_EQ(systhread_mutex_new(&normal, 0), 0);

    EXPECT_EQ(systhread_mutex_lock(recursive), 0);
    EXPECT_EQ(systhread_mutex_lock(recursive), 0);
    systhread_mutex_unlock(recursive);
    systhread_mutex_unlock(recursive);

    EXPECT_EQ(systhread_mutex_lock(checking), 0);
    // The failed second lock adds no hold, so a single unlock is enough.
    EXPECT_EQ(systhread_mutex_lock(checking), EDEADLK);
    systhread_mutex_unlock(checking);

    EXPECT_EQ(systhread_mutex_trylock(normal), 0);
    long other = 0;
    // Tried from another thread, since the point is that a normal mutex keeps others out.
    std::thread([&] { other = systhread_mutex_trylock(normal); }).join();
    EXPECT_NE(other, 0);
    systhread_mutex_unlock(normal);

    for (t_systhread_mutex m : {recursive, checking, normal})
        systhread_mutex_free(m);
}

TEST(Mutexes, NewlockRacingOnFirstUseMakesOneMutex)
{
    // Each round starts with an empty slot, giving the first-use race twenty chances to go wrong.
    for (int round = 0; round < 20; ++round) {
        t_systhread_mutex slot = nullptr;
        std::atomic<int> go{0};
        std::vector<void *> seen(8, nullptr);
        int counter = 0;
        std::vector<std::thread> threads;
        for (size_t t = 0; t < seen.size(); ++t)
            threads.emplace_back([&, t] {
                // All threads spin until released together; started one by one, the first could
                // finish before the next arrives.
                while (!go.load()) {
                }
                // Creates the mutex if the slot is empty and returns with it locked, so no
                // separate lock call follows.
                ASSERT_EQ(systhread_mutex_newlock(&slot, 0), 0);
                // Read atomically because other threads may be going through the same slot at this
                // moment. Each thread writes its own element of `seen`, which needs no lock.
                seen[t] = __atomic_load_n(&slot, __ATOMIC_ACQUIRE);
                // Protected by the new mutex; two mutexes made in one round could let increments
                // get lost.
                ++counter;
                systhread_mutex_unlock(seen[t]);
            });
        go.store(1);
        for (auto &th : threads)
            th.join();
        for (void *m : seen)
            ASSERT_EQ(m, slot);
        EXPECT_EQ(counter, 8);
        systhread_mutex_free(slot);
    }
    EXPECT_NE(systhread_mutex_newlock(nullptr, 0), 0);
}

TEST(Conditions, TimedWaitTimesOutAndSignalWakes)
{
    t_systhread_mutex m = nullptr;
    t_systhread_cond c = nullptr;
    ASSERT_EQ(systhread_mutex_new(&m, 0), 0);
    ASSERT_EQ(systhread_cond_new(&c, 0), 0);

    systhread_mutex_lock(m);
    auto start = Clock::now();
    // The timeout is in seconds. The check below asks for 245 ms rather than 250 to leave a little
    // room between the clocks.
    EXPECT_EQ(systhread_cond_timedwait(c, m, 0.25), ETIMEDOUT);
    EXPECT_GE(ms_since(start), 245.0);
    EXPECT_EQ(systhread_cond_timedwait(c, m, -1.0), ETIMEDOUT); // already past

    bool ready = false;
    // This thread still holds the mutex, so the signaller cannot set `ready` until the wait lets
    // the mutex go. The signal therefore cannot be lost, and the loop on `ready` covers wakeups
    // without one.
    std::thread signaller([&] {
        systhread_mutex_lock(m);
        ready = true;
        systhread_cond_signal(c);
        systhread_mutex_unlock(m);
    });
    // A huge wait (more seconds than 32 bits hold) still wakes on a signal.
    while (!ready)
        ASSERT_EQ(systhread_cond_timedwait(c, m, 1e12), 0);
    systhread_mutex_unlock(m);
    signaller.join();

    systhread_cond_free(c);
    systhread_mutex_free(m);
}

TEST(Threads, SleepCountsMillisecondsOrMicroseconds)
{
    auto start = Clock::now();
    systhread_sleep(0);
    // A negative argument counts microseconds: -500 is half a millisecond, which is the least time
    // expected below.
    systhread_sleep(-500);
    EXPECT_GE(ms_since(start), 0.5);
    start = Clock::now();
    systhread_sleep(20);
    EXPECT_GE(ms_since(start), 20.0);
}

TEST(Threads, CreateRunsTheFunctionAndJoinGivesItsResult)
{
    EXPECT_EQ(systhread_join(nullptr, nullptr), -1);
    t_systhread t = nullptr;
    int arg = 41;
    ASSERT_EQ(systhread_create(reinterpret_cast<method>(+[](void *a) -> void * {
                                   // The thread returns 41 + 1 as a pointer value, and join hands
                                   // it back as an unsigned int. `arg` may live on this stack
                                   // because the join comes before the end of the test.
                                   return reinterpret_cast<void *>(
                                       static_cast<intptr_t>(*static_cast<int *>(a) + 1));
                               }),
                               &arg, 0, 0, 0, &t),
              0);
    unsigned int status = 0;
    ASSERT_EQ(systhread_join(t, &status), 0);
    EXPECT_EQ(status, 42u);
}

TEST(Threads, MarksAreKeptPerThread)
{
    EXPECT_TRUE(systhread_ismainthread());
    EXPECT_FALSE(systhread_istimerthread());
    systhread_timerstacksetup(); // nothing on the main thread
    EXPECT_FALSE(systhread_istimerthread());

    // Each flag starts as the opposite of what is expected, so a body that did not run would fail
    // every check.
    bool main_there = true, timer_before = true, timer_after = false, audio_nested = false,
         audio_after = true;
    on_systhread([&] {
        main_there = systhread_ismainthread();
        timer_before = systhread_istimerthread();
        systhread_timerstacksetup();
        timer_after = systhread_istimerthread();
        systhread_markasaudiothread_begin();
        systhread_markasaudiothread_begin();
        // Two begins and one end leave the thread marked, so the marks are counted rather than
        // switched.
        systhread_markasaudiothread_end();
        audio_nested = systhread_isaudiothread();
        systhread_markasaudiothread_end();
        systhread_markasaudiothread_end(); // unbalanced: stays off
        audio_after = systhread_isaudiothread();
    });
    EXPECT_FALSE(main_there);
    EXPECT_FALSE(timer_before);
    EXPECT_TRUE(timer_after);
    EXPECT_TRUE(audio_nested);
    EXPECT_FALSE(audio_after);
    // The marks made on the other thread must not show on this one.
    EXPECT_FALSE(systhread_isaudiothread());
}

std::atomic<int> s_end_hook_calls{0};

TEST(Threads, EndHookRunsOnlyForThreadsThatRanSchedulerWork)
{
    systhread_setthreadendhook([] { s_end_hook_calls++; });
    on_systhread([] {});
    // on_systhread has joined the thread by now, so a hook call would already have been counted.
    EXPECT_EQ(s_end_hook_calls.load(), 0);
    // Setting up the timer stack is what makes this thread count as one that ran scheduler work.
    on_systhread([] { systhread_timerstacksetup(); });
    EXPECT_EQ(s_end_hook_calls.load(), 1);
    // Removed again so that threads of later tests do not call it.
    systhread_setthreadendhook(nullptr);
}

TEST(Threads, StackFiguresBracketTheCurrentPosition)
{
    // The address of a local stands for the current stack position. The base is the lowest address
    // of the stack, so the position must lie between base and base + size, and the size must
    // exceed 64 KB.
    auto check = [] {
        char here = 0;
        auto pos = reinterpret_cast<uintptr_t>(&here);
        auto base = reinterpret_cast<uintptr_t>(systhread_getstackbase());
        unsigned long size = systhread_getstacksize();
        EXPECT_GT(size, 0x10000u);
        EXPECT_LT(base, pos);
        EXPECT_GT(base + size, pos);
    };
    check();
    on_systhread(check);
}

TEST(Threads, KeysHoldOneValuePerThreadAndRefuseDestructors)
{
    // Rows left by earlier tests would upset the count below.
    postqueue_console().drain();
    t_systhread_key key = 0;
    EXPECT_EQ(systhread_key_create(nullptr, nullptr), -1);
    EXPECT_EQ(systhread_key_create(&key, [](void *) {}), -1);
    std::vector<Postrow *> rows = postqueue_console().drain();
    // One row for two refused calls: the null key is turned down without a message, the destructor
    // with one.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_STREQ(rows[0]->text, "systhread_key_create: destructor must be NULL!");
    EXPECT_EQ(rows[0]->kind, 1);
    // Drained rows belong to the caller, who has to free them.
    for (Postrow *r : rows)
        postrow_free(r);

    ASSERT_EQ(systhread_key_create(&key, nullptr), 0);
    int mine = 1, theirs = 2;
    systhread_setspecific(key, &mine);
    // Starts as a non-null pointer, so the null expected below can only come from the new thread's
    // own empty slot.
    void *seen_there = &mine;
    on_systhread([&] {
        seen_there = systhread_getspecific(key);
        systhread_setspecific(key, &theirs);
    });
    EXPECT_EQ(seen_there, nullptr);
    EXPECT_EQ(systhread_getspecific(key), &mine);
    systhread_key_delete(key);
}

TEST(Threads, PriorityRoundTrips)
{
    // Lowering is always permitted; raising only with the right to do so.
    long low = 99, high = 99, high_err = 0;
    // Each change is made on a short-lived thread, which leaves the priority of the test's own
    // thread as it was.
    on_systhread([&] {
        ASSERT_EQ(systhread_setpriority(systhread_self(), -15), 0);
        low = systhread_getpriority(systhread_self());
    });
    EXPECT_EQ(low, -15);
    on_systhread([&] {
        high_err = systhread_setpriority(systhread_self(), 15);
        high = systhread_getpriority(systhread_self());
    });
    if (high_err == 0)
        EXPECT_EQ(high, 15);
    else
        EXPECT_EQ(high, 0) << "a refused change leaves the priority alone";

    // The start record's priority is applied by the new thread itself.
    t_systhread t = nullptr;
    // Static because the thread function cannot capture. The start value 99 would show that the
    // thread had not stored its priority.
    static std::atomic<long> s_seen{99};
    ASSERT_EQ(systhread_create(reinterpret_cast<method>(+[](void *) -> void * {
                                   s_seen = systhread_getpriority(systhread_self());
                                   return nullptr;
                               }),
                               nullptr, 0, -9, 0, &t),
              0);
    systhread_join(t, nullptr);
    EXPECT_EQ(s_seen.load(), -9);
}

TEST(Threads, NewThreadsFlushDenormalsToZero)
{
    float result = 1.0f;
    on_systhread([&] {
        // The smallest normal float is about 1.18e-38, so 1e-39 is denormal and its product with 1
        // stays non-zero unless it is flushed. `volatile` keeps the compiler from working the
        // product out in advance.
        volatile float tiny = 1e-39f; // a denormal
        volatile float one = 1.0f;
        result = tiny * one;
    });
#if defined(__x86_64__)
    EXPECT_EQ(result, 0.0f);
#endif
}

TEST(Threads, TimeConstraintIsGrantedOrRefusedCleanly)
{
    int err = -1, readback = -1;
    t_thread_timeconstraint got{};
    int policy_before = 0, policy_after = 0;
    on_systhread([&] {
        sched_param p{};
        pthread_getschedparam(pthread_self(), &policy_before, &p);
        t_thread_timeconstraint tc{1000000, 900000, 990000, 0};
        err = thread_policy_settimeconstraint(&tc);
        readback = thread_policy_gettimeconstraint(&got);
        pthread_getschedparam(pthread_self(), &policy_after, &p);
    });
    // A grant must show in the policy and read back with the same computation time. A refusal must
    // leave the policy as it was and give nothing to read back.
    if (err == 0) {
        EXPECT_EQ(policy_after, SCHED_FIFO);
        EXPECT_EQ(readback, 0);
        EXPECT_EQ(got.computation, 900000u);
    } else {
        EXPECT_EQ(policy_after, policy_before);
        EXPECT_NE(readback, 0);
    }
    t_thread_timeconstraint bad{0, 1, 1, 0};
    // A zero in the first field is an argument error, reported as EINVAL whatever rights the
    // process has.
    EXPECT_EQ(thread_policy_settimeconstraint(&bad), EINVAL);
}

// ------------------------------------------------------------ read/write locks

class RwLocks : public ::testing::TestWithParam<long>
{
};

TEST_P(RwLocks, ReadersNeverOverlapAWriter)
{
    t_systhread_rwlock lock = nullptr;
    ASSERT_EQ(systhread_rwlock_new(&lock, GetParam()), 0);
    // Writers raise both numbers under one write lock, so they are equal whenever no writer is
    // inside. A reader that finds them different has overlapped a writer.
    long a = 0, b = 0;
    std::atomic<int> torn{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int r = 0; r < 3; ++r)
        threads.emplace_back([&] {
            while (!stop.load()) {
                ASSERT_EQ(systhread_rwlock_rdlock(lock), 0);
                if (a != b)
                    torn++;
                systhread_rwlock_rdunlock(lock);
            }
        });
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                ASSERT_EQ(systhread_rwlock_wrlock(lock), 0);
                ++a;
                ++b;
                systhread_rwlock_wrunlock(lock);
            }
        });
    for (auto &w : writers)
        w.join();
    // Readers loop until this is set, so it must come after the writers are done and before the
    // readers are joined; joining the readers first would hang.
    stop.store(true);
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(torn.load(), 0);
    // Two writers with 2000 rounds each; a smaller total would mean that two writers had been
    // inside together.
    EXPECT_EQ(a, 4000);
    EXPECT_EQ(systhread_rwlock_free(lock), 0);
}

TEST_P(RwLocks, TryLocksRespectTheOtherSide)
{
    t_systhread_rwlock lock = nullptr;
    ASSERT_EQ(systhread_rwlock_new(&lock, GetParam()), 0);
    ASSERT_EQ(systhread_rwlock_tryrdlock(lock), 0);
    long w = 0;
    // One reader is enough to keep a writer out, and the try reports -1 without waiting.
    std::thread([&] { w = systhread_rwlock_trywrlock(lock); }).join();
    EXPECT_EQ(w, -1);
    systhread_rwlock_rdunlock(lock);

    ASSERT_EQ(systhread_rwlock_trywrlock(lock), 0);
    long r = 0;
    std::thread([&] {
        // While the write lock is held, readers and other writers are both turned away.
        r = systhread_rwlock_tryrdlock(lock);
        w = systhread_rwlock_trywrlock(lock);
    }).join();
    EXPECT_EQ(r, -1);
    EXPECT_EQ(w, -1);
    systhread_rwlock_wrunlock(lock);
    systhread_rwlock_free(lock);
}

// Each TEST_P above runs twice, once per kind, so both kinds must meet the same rules.
INSTANTIATE_TEST_SUITE_P(BothKinds, RwLocks,
                         ::testing::Values(SYSTHREAD_RWLOCK_NORMAL, SYSTHREAD_RWLOCK_LITE));

TEST(RwLockKinds, UnknownKindsAndSpinTimeOfTheSystemKind)
{
    t_systhread_rwlock lock = reinterpret_cast<t_systhread_rwlock>(1);
    EXPECT_EQ(systhread_rwlock_new(&lock, 2), -1);
    EXPECT_EQ(systhread_rwlock_new(nullptr, 0), -1);

    ASSERT_EQ(systhread_rwlock_new(&lock, SYSTHREAD_RWLOCK_NORMAL), 0);
    double ms = 0;
    // The normal kind has no spin time, so reading and setting it both fail.
    EXPECT_EQ(systhread_rwlock_getspintime(lock, &ms), -1);
    EXPECT_EQ(systhread_rwlock_setspintime(lock, 5), -1);
    systhread_rwlock_free(lock);

    ASSERT_EQ(systhread_rwlock_new(&lock, SYSTHREAD_RWLOCK_LITE), 0);
    EXPECT_EQ(systhread_rwlock_getspintime(lock, &ms), 0);
    // A new lite lock starts with a spin time of zero, and the value set below reads back
    // unchanged.
    EXPECT_EQ(ms, 0.0);
    EXPECT_EQ(systhread_rwlock_setspintime(lock, 5), 0);
    EXPECT_EQ(systhread_rwlock_getspintime(lock, &ms), 0);
    EXPECT_EQ(ms, 5.0);
    EXPECT_EQ(systhread_rwlock_getspintime(lock, nullptr), -1);
    systhread_rwlock_free(lock);
    EXPECT_EQ(systhread_rwlock_rdlock(nullptr), -1);
}

TEST(RwLockKinds, LiteLockTimesOutAndLeavesItsCountsAsFound)
{
    t_systhread_rwlock lock = nullptr;
    ASSERT_EQ(systhread_rwlock_new(&lock, SYSTHREAD_RWLOCK_LITE), 0);
    // Five milliseconds is how long the lite lock keeps trying before it gives up with -1.
    systhread_rwlock_setspintime(lock, 5);

    // A reader meeting a writer that holds the lock for 20 ms gives up.
    ASSERT_EQ(systhread_rwlock_wrlock(lock), 0);
    long r = 0;
    double waited = 0;
    // The write lock is held until this thread has been joined, so the read can end only by giving
    // up, after at least 5 ms.
    std::thread reader([&] {
        auto start = Clock::now();
        r = systhread_rwlock_rdlock(lock);
        waited = ms_since(start);
    });
    reader.join();
    EXPECT_EQ(r, -1);
    EXPECT_GE(waited, 5.0);
    systhread_rwlock_wrunlock(lock);
    // No reader left counted: a writer gets in at once.
    ASSERT_EQ(systhread_rwlock_trywrlock(lock), 0);
    systhread_rwlock_wrunlock(lock);

    // A writer meeting a reader gives up the same way, and the next writer
    // can lock once the reader is gone.
    ASSERT_EQ(systhread_rwlock_rdlock(lock), 0);
    long w = 0;
    // The read lock of the test's thread is still held, so this writer also runs out its 5 ms.
    std::thread([&] { w = systhread_rwlock_wrlock(lock); }).join();
    EXPECT_EQ(w, -1);
    ASSERT_EQ(systhread_rwlock_tryrdlock(lock), 0) << "no writer left counted";
    // Two unlocks, for the read lock taken before the writer came and for the try just above.
    systhread_rwlock_rdunlock(lock);
    systhread_rwlock_rdunlock(lock);
    // Checks that the failed writer and both readers left nothing behind that would keep a new
    // writer out. It unlocks on the same thread that locked.
    std::thread([&] {
        w = systhread_rwlock_wrlock(lock);
        if (w == 0)
            systhread_rwlock_wrunlock(lock);
    }).join();
    EXPECT_EQ(w, 0);
    systhread_rwlock_free(lock);
}

} // namespace
