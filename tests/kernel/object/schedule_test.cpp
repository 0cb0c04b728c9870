/*
 * Tests delayed and deferred calls, value queues, named time bases and stepwise tasks by moving
 * logical time by hand. A test schedules work, polls at a chosen time, and then reads what the
 * callbacks wrote down: a shared list of calls behind a mutex, a list of firings, or a scripted
 * stepper. Work deferred to the main thread appears only after sched_dequeue, so its order with
 * the polls matters. The fixture clears the call list before a test and drains the console after
 * it.
 */
#include "kernel/object/object_internal.h"
#include "kiv.h"

#include "kernel/console/postqueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace
{

// A logical time well past anything used before, so that tests do not see
// each other's clocks on the global scheduler.
double fresh_time()
{
    // The first call returns 50,100,000 and each later one 100,000 more, while no test polls
    // further than 5000 past its own start.
    static double s_base = 5.0e7;
    s_base += 1.0e5;
    return s_base;
}

// Calls due on the global scheduler by t have run when this returns, so a test can look at the
// results straight away.
void poll_at(double t)
{
    sched_takepoll(1, &t);
}

// The object header comes first, so the pointer from object_alloc serves both as an object and as
// a Receiver.
struct Receiver {
    t_object ob;
    // Found through the offset given to class_obexoffset_set; object_obex_store needs it when a
    // test attaches a scheduler.
    t_object *obex;
};

t_kivclass *receiver_class()
{
    // A function static is initialised once, so the class is registered a single time however many
    // receivers are made.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("schedule_test_receiver", nullptr, nullptr, sizeof(Receiver), nullptr, 0);
        class_obexoffset_set(k, offsetof(Receiver, obex));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

Receiver *make_receiver()
{
    return static_cast<Receiver *>(object_alloc(receiver_class()));
}

// One run of a callback, as seen from inside it. The fields onmain and when are real only in
// records from record_call; record_value fills in false and 0.
struct Call {
    void *receiver;
    std::string sel;
    std::vector<t_atom_long> args;
    bool onmain;
    double when;
};
// Tests read this without the lock, after joining the threads they started.
std::vector<Call> g_calls;
std::mutex g_calls_lock;

// Arguments are copied as integers, so a record does not depend on the message once the call has
// returned. A null symbol is recorded as an empty text.
void record_call(void *receiver, t_symbol *s, short argc, t_atom *argv)
{
    // Thread and time have to be taken during the call; the test looks at them later, from its own
    // thread.
    Call c{receiver, s ? s->name : "", {}, systhread_ismainthread() != 0, clock_returntime()};
    for (short i = 0; i < argc; i++)
        c.args.push_back(atom_getlong(argv + i));
    std::lock_guard<std::mutex> g(g_calls_lock);
    g_calls.push_back(c);
}

class Schedule : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::lock_guard<std::mutex> g(g_calls_lock);
        g_calls.clear();
        sched_dequeue();
    }
    void TearDown() override
    {
        // Whoever drains the console owns the rows and frees each one. Emptying it here keeps
        // these messages out of the next test's expected lines.
        for (Postrow *r : postqueue_console().drain())
            postrow_free(r);
    }
};

// The calls are due at t - 1000, t + 500 and t + 200, and the polls at t + 100, t + 300 and t +
// 600 each let exactly one more through.
TEST_F(Schedule, CallsRunWithACopyOfTheMessageAtTheirTime)
{
    const double t = fresh_time();
    poll_at(t);
    Receiver *r = make_receiver();
    t_atom av[2];
    atom_setlong(av, 1);
    atom_setlong(av + 1, 2);
    // This form takes an absolute time, the delay forms one counted from now. A time already past
    // is neither dropped nor run on the spot.
    schedule(r, kiv_fn<method>(record_call), static_cast<t_atom_long>(t - 1000), gensym("past"), 2, av);
    // Gaps well above the few milliseconds the scheduler's time runs on
    // between polls.
    schedule_fdelay(r, kiv_fn<method>(record_call), gensym("later"), 1, av, 500);
    schedule_delay(nullptr, kiv_fn<method>(record_call), 200, gensym("noreceiver"), 0, nullptr);
    atom_setlong(av, 99); // the calls keep copies of their own
    EXPECT_TRUE(g_calls.empty());
    poll_at(t + 100);
    ASSERT_EQ(g_calls.size(), 1u) << "a time already past runs at the next poll";
    EXPECT_EQ(g_calls[0].sel, "past");
    EXPECT_EQ(g_calls[0].receiver, r);
    EXPECT_EQ(g_calls[0].args, (std::vector<t_atom_long>{1, 2}));
    poll_at(t + 300);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[1].sel, "noreceiver");
    EXPECT_EQ(g_calls[1].receiver, nullptr);
    poll_at(t + 600);
    ASSERT_EQ(g_calls.size(), 3u);
    EXPECT_EQ(g_calls[2].args, std::vector<t_atom_long>{1});
    // Only a lower bound can be checked, because the delay is counted from a time that may already
    // be slightly past t.
    EXPECT_GE(g_calls[2].when, t + 500) << "not before its time";
    poll_at(t + 5000);
    EXPECT_EQ(g_calls.size(), 3u) << "each call runs once";
    object_free(r);
}

TEST_F(Schedule, FreeingTheReceiverCancelsItsCalls)
{
    const double t = fresh_time();
    poll_at(t);
    Receiver *r = make_receiver();
    Receiver *other = make_receiver();
    schedule_delay(r, kiv_fn<method>(record_call), 10, gensym("gone"), 0, nullptr);
    schedule_defer(r, kiv_fn<method>(record_call), 10, gensym("gonetoo"), 0, nullptr);
    schedule_delay(other, kiv_fn<method>(record_call), 10, gensym("stays"), 0, nullptr);
    // Both calls are still pending here. If one survived, record_call would be handed a pointer to
    // a freed object.
    object_free(r);
    poll_at(t + 1000);
    // A deferred call that survived would wait in the main-thread queue and go unnoticed without
    // this pass.
    sched_dequeue();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].sel, "stays");
    object_free(other);
}

TEST_F(Schedule, RunsOnTheReceiversSchedulerAndDefersToTheMainThread)
{
    t_scheduler *s = scheduler_new();
    ASSERT_TRUE(s);
    Receiver *r = make_receiver();
    // The entry under "#S" is what steers the receiver's calls to s instead of the global
    // scheduler.
    object_obex_store(r, gensym("#S"), &s->s_ob);
    std::thread([&] {
        schedule_fdelay(r, kiv_fn<method>(record_call), gensym("there"), 0, nullptr, 5);
        schedule_fdefer(r, kiv_fn<method>(record_call), gensym("deferred"), 0, nullptr, 5);
    }).join();
    poll_at(fresh_time());
    EXPECT_TRUE(g_calls.empty()) << "not on the global scheduler";
    // s has a time of its own, so the end of the run is measured from there; 1000 more covers both
    // delays of 5.
    double now = 0;
    scheduler_gettime(s, &now);
    // Off the main thread, the plain call runs at once, while the deferred one is only put on the
    // main-thread queue. That leaves one record until sched_dequeue.
    std::thread([&] { scheduler_run(s, now + 1000); }).join();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].sel, "there");
    EXPECT_FALSE(g_calls[0].onmain);
    sched_dequeue();
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[1].sel, "deferred");
    EXPECT_TRUE(g_calls[1].onmain);
    object_free(r);
    object_free(s);
}

// The value is a small integer cast to a pointer; it is turned back into a number and never
// dereferenced.
void record_value(void *owner, void *value)
{
    std::lock_guard<std::mutex> g(g_calls_lock);
    g_calls.push_back({owner, "", {reinterpret_cast<t_atom_long>(value)}, false, 0});
}

TEST_F(Schedule, QueueTakes32ValuesAndDeliversThemInOrder)
{
    const double t = fresh_time();
    poll_at(t);
    Receiver *r = make_receiver();
    t_schedulequeue *q = schedule_queue_new(r, kiv_fn<method>(record_value));
    ASSERT_TRUE(q);
    std::thread([&] {
        for (intptr_t i = 1; i <= 32; i++)
            EXPECT_EQ(schedule_queue(q, reinterpret_cast<void *>(i)), 0);
        // Nothing has been polled since the first value went in, so all 32 places are taken. The
        // refused value is not delivered later either, as the count below shows.
        EXPECT_EQ(schedule_queue(q, reinterpret_cast<void *>(33)), -1) << "full";
    }).join();
    poll_at(t + 1000);
    ASSERT_EQ(g_calls.size(), 32u);
    for (size_t i = 0; i < 32; i++)
        EXPECT_EQ(g_calls[i].args[0], static_cast<t_atom_long>(i + 1));
    EXPECT_EQ(g_calls[0].receiver, r);

    g_calls.clear();
    schedule_queue(q, reinterpret_cast<void *>(7));
    schedule_queue_free(q); // delivers what is left
    EXPECT_EQ(g_calls.size(), 1u);
    // A delivery still scheduled after the queue was freed would add a second record here.
    poll_at(t + 2000);
    EXPECT_EQ(g_calls.size(), 1u);
    object_free(r);
}

// ---------------------------------------------------------------- setclock

void send_float(void *x, const char *sel, double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    object_method_typed(x, gensym(sel), 1, &a, nullptr);
}

// Passes the symbols in order, then the factor as a float unless it is 0: {"sched.tb3", "mul"}
// with 2 gives three atoms. The result is null when the object refuses its arguments, as it does
// for an empty list.
t_setclock *make_setclock(std::initializer_list<const char *> args, double factor = 0)
{
    std::vector<t_atom> av;
    for (const char *a : args) {
        t_atom at;
        atom_setsym(&at, gensym(a));
        av.push_back(at);
    }
    if (factor != 0) {
        t_atom at;
        atom_setfloat(&at, factor);
        av.push_back(at);
    }
    return static_cast<t_setclock *>(
        object_new_typed(gensym("box"), gensym("setclock"), static_cast<long>(av.size()), av.data()));
}

// fired and base are borrowed from the test, which has to keep both alive while the clock can
// fire.
struct Timed {
    t_clock *clock;
    int id;
    std::vector<std::pair<int, double>> *fired;
    t_setclock *base;
};

// Reads the time during the firing, which is the clock's own due time and not the value the time
// base is moving to.
void timed_fire(Timed *x)
{
    x->fired->push_back({x->id, setclock_fgettime(x->base)});
}

TEST_F(Schedule, SetclockRunsItsClocksInRequestedOrder)
{
    t_setclock *x = make_setclock({"sched.tb1", "pass"});
    ASSERT_TRUE(x);
    EXPECT_EQ(x->mode, SETCLOCK_MODE_PASS);
    EXPECT_EQ(gensym("sched.tb1")->thing, &x->ob);
    std::vector<std::pair<int, double>> fired;
    Timed a{nullptr, 1, &fired, x}, b{nullptr, 2, &fired, x}, c{nullptr, 3, &fired, x};
    for (Timed *t : {&a, &b, &c})
        t->clock = clock_new(t, kiv_fn<method>(timed_fire));
    // The new time base stands at 0, so the clocks are due at 10, 5 and 10.
    setclock_fdelay(x, a.clock, 10);
    setclock_fdelay(x, b.clock, 5);
    setclock_fdelay(x, c.clock, 10); // equal to a: behind it
    EXPECT_TRUE(clock_isset_nolock(a.clock));
    // In pass mode the number sent becomes the time; 7 is enough for b at 5 but not for the two at
    // 10.
    send_float(x, "float", 7.0);
    ASSERT_EQ(fired.size(), 1u);
    object_method(x, gensym("int"), 20);
    const std::vector<std::pair<int, double>> want = {{2, 5}, {1, 10}, {3, 10}};
    EXPECT_EQ(fired, want) << "each clock sees its own requested time";
    EXPECT_DOUBLE_EQ(setclock_fgettime(x), 20);

    // Unsetting takes a clock off the time base; freeing the time base
    // leaves the clocks on it unset.
    setclock_fdelay(x, a.clock, 5);
    setclock_fdelay(x, b.clock, 6);
    setclock_unset(x, a.clock);
    EXPECT_FALSE(clock_isset_nolock(a.clock));
    object_free(x);
    EXPECT_FALSE(clock_isset_nolock(b.clock));
    EXPECT_EQ(gensym("sched.tb1")->thing, nullptr);
    for (Timed *t : {&a, &b, &c})
        object_free(t->clock);
}

TEST_F(Schedule, SetclocksOfOneNameShareTheFirst)
{
    t_setclock *first = make_setclock({"sched.tb2", "add"});
    t_setclock *second = make_setclock({"sched.tb2", "pass"});
    ASSERT_TRUE(first && second);
    // While a setclock follows the holder of its name it has no mode in force, although "pass" was
    // asked for.
    EXPECT_EQ(second->master, first);
    EXPECT_EQ(second->mode, SETCLOCK_MODE_NONE);
    send_float(second, "float", 3.0); // acts on the first: add mode
    send_float(second, "float", 4.0);
    // Add mode sums 3 and 4; pass mode would have left 4.
    EXPECT_DOUBLE_EQ(first->time, 7);
    EXPECT_DOUBLE_EQ(setclock_fgettime(second), 7);

    object_free(first);
    EXPECT_EQ(gensym("sched.tb2")->thing, &second->ob) << "the follower inherits the name";
    EXPECT_EQ(second->master, nullptr);
    EXPECT_EQ(second->mode, SETCLOCK_MODE_PASS) << "with its own mode";
    send_float(second, "float", 3.0);
    EXPECT_DOUBLE_EQ(second->time, 3);
    object_free(second);
    EXPECT_EQ(gensym("sched.tb2")->thing, nullptr);
}

TEST_F(Schedule, SetclockMulModeAdvancesByIntervalOverFactor)
{
    t_setclock *x = make_setclock({"sched.tb3", "mul"}, 2);
    ASSERT_TRUE(x);
    EXPECT_EQ(x->mode, SETCLOCK_MODE_MUL);
    ASSERT_TRUE(x->tick);
    EXPECT_TRUE(clock_isset_nolock(x->tick)) << "mul starts ticking at once";
    // Calls the clock's function directly, so that a tick needs no poll and the number of ticks is
    // exact.
    auto tick = [&] { kiv_fn<void (*)(void *)>(x->tick->c_fun)(x->tick->c_owner); };
    const double t0 = x->time;
    tick();
    // A tick adds interval / factor. With factor 2, a step of 2.5 means the interval starts at 5.
    EXPECT_DOUBLE_EQ(x->time, t0 + 2.5);
    tick();
    EXPECT_DOUBLE_EQ(x->time, t0 + 5);
    // ft1 sets the interval: 10 / 2 = 5, which takes the time from t0 + 5 to t0 + 10.
    send_float(x, "ft1", 10.0);
    tick();
    EXPECT_DOUBLE_EQ(x->time, t0 + 10);
    send_float(x, "ft1", 1.0e9);
    // An interval that is too large is cut to 50,000, not refused.
    EXPECT_DOUBLE_EQ(x->interval, 50000);
    object_free(x);
}

TEST_F(Schedule, SetclockCreationErrors)
{
    postqueue_console().drain();
    EXPECT_EQ(make_setclock({}), nullptr);
    // An unknown mode is reported, but the object is still made, without a mode.
    t_setclock *odd = make_setclock({"sched.tb4", "sideways"});
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->mode, SETCLOCK_MODE_NONE);
    Receiver *r = make_receiver();
    // The name is held by an object that is not a setclock, so the new one can neither follow it
    // nor take the name.
    gensym("sched.taken")->thing = &r->ob;
    t_setclock *taken = make_setclock({"sched.taken"});
    ASSERT_TRUE(taken);
    EXPECT_EQ(gensym("sched.taken")->thing, &r->ob);
    std::vector<std::string> lines;
    for (Postrow *row : postqueue_console().drain()) {
        lines.push_back(row->text);
        postrow_free(row);
    }
    const std::vector<std::string> want = {"setclock: bad arguments", "setclock: no mode sideways",
                                           "sched.taken in use"};
    EXPECT_EQ(lines, want);
    object_free(taken);
    EXPECT_EQ(gensym("sched.taken")->thing, &r->ob) << "the name stays with its holder";
    // r was bound by plain assignment, so the binding is taken away by hand before r is freed.
    gensym("sched.taken")->thing = nullptr;
    object_free(odd);
    object_free(r);
}

// ---------------------------------------------------------------- spawned tasks

struct Stepper {
    // Answers returned one per step: 0 asks for the next pass, 300 for a wait of that many
    // milliseconds, -1 ends the task. It needs an entry for every step that will run.
    std::vector<t_atom_long> script;
    size_t step = 0;
    std::vector<double> times;
    int finished = 0;
    std::vector<t_atom_long> finishargs;
};

// Both callbacks reach their state through this pointer and ignore the receiver, so it has to be
// set before a task is spawned.
Stepper *g_stepper = nullptr;

t_atom_long script_step(void *, t_symbol *, short, t_atom *)
{
    g_stepper->times.push_back(clock_returntime());
    return g_stepper->script[g_stepper->step++];
}

void script_finish(void *, t_symbol *s, short argc, t_atom *argv)
{
    g_stepper->finished++;
    EXPECT_EQ(s, gensym("go"));
    for (short i = 0; i < argc; i++)
        g_stepper->finishargs.push_back(atom_getlong(argv + i));
}

TEST_F(Schedule, SpawnedTaskStepsUntilItsStepSaysStop)
{
    Stepper st;
    st.script = {0, 0, 300, -1};
    g_stepper = &st;
    const double t = fresh_time();
    poll_at(t);
    t_atom a;
    atom_setlong(&a, 5);
    t_spawnrecord *x = spawn_new(nullptr, kiv_fn<method>(script_step), kiv_fn<method>(script_finish),
                                 gensym("go"), 1, &a, 0);
    ASSERT_TRUE(x);
    EXPECT_EQ(st.step, 0u) << "queued, not run";
    sched_dequeue();
    EXPECT_EQ(st.step, 1u) << "a step that answers 0 waits for the next pass";
    sched_dequeue();
    EXPECT_EQ(st.step, 2u);
    sched_dequeue();
    EXPECT_EQ(st.step, 3u);
    // The third step answered 300, so neither this pass nor the one after the poll at t + 100 may
    // run a step.
    sched_dequeue();
    poll_at(t + 100);
    sched_dequeue();
    EXPECT_EQ(st.step, 3u) << "300 ms have not passed";
    poll_at(t + 1000);
    sched_dequeue();
    // The fourth step answers -1, which ends the task; the finish function runs once and gets the
    // argument 5 given to spawn_new.
    EXPECT_EQ(st.step, 4u);
    EXPECT_EQ(st.finished, 1);
    EXPECT_EQ(st.finishargs, std::vector<t_atom_long>{5});
    ASSERT_EQ(st.times.size(), 4u);
    EXPECT_GE(st.times[3] - st.times[2], 300.0);
    sched_dequeue();
    EXPECT_EQ(st.step, 4u);

    // Killed: its next step frees it without running.
    Stepper killed;
    killed.script = {0, 0, 0};
    g_stepper = &killed;
    t_spawnrecord *y = spawn_new(nullptr, kiv_fn<method>(script_step), kiv_fn<method>(script_finish),
                                 gensym("go"), 0, nullptr, 1);
    // One step runs and answers 0, so the task is waiting for its next pass when it is killed.
    sched_dequeue();
    spawn_kill(y);
    sched_dequeue();
    EXPECT_EQ(killed.step, 1u);
    // The finish function still runs for a killed task, although no further step does.
    EXPECT_EQ(killed.finished, 1);
    g_stepper = nullptr;
}

} // namespace
