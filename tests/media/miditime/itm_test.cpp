// Time sources: the position at a tempo, tasks due at ticks, the bar grid,
// seeking, and clock sources that nobody provides.
#include "media/miditime/itm_internal.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Drives time sources by hand: a test sets the scheduler's time, polls once, and looks at the
// source's position and at which tasks ran. The Source fixture gives each test a newly named
// source on the global scheduler, and advance is the step that moves time and fires tasks. Task
// functions leave their traces in s_ran or in a Counter. A source has to be resumed before time
// moves it, and whatever is changed on the shared scheduler has to be put back. The bar grid test
// needs no source at all, since it converts ticks by time signature alone.
std::vector<std::string> s_ran;

void task_fn(t_object *owner, void *, t_object *)
{
    // The tasks here are made with a null owner, so each run adds "task"; the tests count the
    // entries and cannot tell the tasks apart.
    s_ran.push_back(owner ? object_classname(owner)->name : "task");
}

struct Counter {
    int n = 0;
};

void count_fn(t_object *owner, void *, t_object *)
{
    // The owner is a Counter handed to itmclock_new as a t_object pointer, so it is cast back
    // before counting.
    ++reinterpret_cast<Counter *>(owner)->n;
}

// A source of its own on the global scheduler, whose time the test moves.
class Source : public testing::Test
{
  protected:
    void SetUp() override
    {
        itm_initclass();
        // The global time then moves only when the test polls, never with the
        // real clock between two steps.
        scheduler_is_run_by_pluginterface(scheduler_getglobal());
        // The static number gives every test another source name (itm_test_1, itm_test_2 and so
        // on), so tempo, origin and tasks do not carry over from one test to the next.
        static int n = 0;
        x = itm_getnamed(gensym(("itm_test_" + std::to_string(++n)).c_str()), nullptr, nullptr, 1);
        // This reference is the one TearDown gives back; the source must outlive the test's use of
        // x.
        itm_reference(x);
        // The test's clock starts from the scheduler's present time, because advance adds to it
        // and the time must not jump backwards.
        scheduler_gettime(scheduler_getglobal(), &now);
        s_ran.clear();
    }
    void TearDown() override { itm_dereference(x); }
    // Moves the scheduler's time on and fires what is due.
    void advance(double ms)
    {
        now += ms;
        // With a step of 0 this still polls, which fires what is already due without moving the
        // time.
        sched_takepoll(1, &now);
    }
    t_itm *x = nullptr;
    double now = 0;
};

TEST_F(Source, AQuarterNoteLastsHalfASecondAtTempo120)
{
    EXPECT_EQ(itm_getstate(x), 0);
    itm_resume(x);
    EXPECT_EQ(itm_getstate(x), 1);
    // At tempo 120 a quarter lasts 500 ms and has 480 ticks.
    advance(500);
    EXPECT_NEAR(itm_getticks(x), 480, 1e-2);
    // The position reached so far must survive the change: at 60 the next 500 ms are half a
    // quarter, so 480 + 240 = 720.
    object_attr_setfloat(&x->ob, gensym("tempo"), 60);
    EXPECT_EQ(itm_gettempo(x), 60);
    advance(500);
    EXPECT_NEAR(itm_getticks(x), 720, 1e-2);
    // Zero or less is refused with the message; nothing changes.
    console_rows();
    object_attr_setfloat(&x->ob, gensym("tempo"), 0);
    EXPECT_EQ(console_texts(POST_LEVEL_ERROR),
              std::vector<std::string>{"cannot set master clock tempo negative or zero"});
    EXPECT_EQ(itm_gettempo(x), 60);
    // A paused source keeps its position however far the time moves on
    // (read at the pause: a slow run may already have moved a little).
    itm_pause(x);
    const double paused = itm_getticks(x);
    advance(1000);
    EXPECT_NEAR(itm_getticks(x), paused, 1e-2);
}

TEST_F(Source, TasksWithinThreeTicksRunAtOnceLaterOnesArePokedAgain)
{
    itm_resume(x);
    const double pos = itm_getticks(x);
    t_itmclock *now_task = itmclock_new(nullptr, nullptr, task_fn, nullptr, 0);
    t_itmclock *near = itmclock_new(nullptr, nullptr, task_fn, nullptr, 0);
    t_itmclock *far = itmclock_new(nullptr, nullptr, task_fn, nullptr, 0);
    // Of the three due ticks, pos and pos + 2 lie within the three-tick window and pos + 4 lies
    // beyond it.
    itmclock_set(far, x, nullptr, pos + 4);
    itmclock_set(near, x, nullptr, pos + 2);
    itmclock_set(now_task, x, nullptr, pos);
    advance(0);
    EXPECT_EQ(s_ran.size(), 2u);
    // The task not yet run must still be waiting in the source's list.
    EXPECT_EQ(x->regular->size(), 1u);
    // At tempo 120, 5 ms are 4.8 ticks, which takes the source past pos + 4.
    advance(5);
    EXPECT_EQ(s_ran.size(), 3u);
    // Inside a task the position is the task's due tick.
    static double seen = -1;
    // The callback is a lambda without captures, since it must convert to a plain function
    // pointer; that is why it writes to a static variable and gets the source as its owner.
    t_itmclock *probe = itmclock_new(reinterpret_cast<t_object *>(x), nullptr,
                                     [](t_object *o, void *, t_object *) {
                                         seen = itm_getticks(reinterpret_cast<t_itm *>(o));
                                     },
                                     nullptr, 0);
    itmclock_set(probe, x, nullptr, itm_getticks(x) + 1.5);
    advance(2);
    // The poll moved 2 ms, or 1.92 ticks, past the start, yet the callback must have seen the due
    // tick at 1.5.
    EXPECT_NEAR(seen, itmclock_gettick(probe), 1e-9);
    for (t_itmclock *t : {now_task, near, far, probe})
        object_free(&t->ob);
}

TEST_F(Source, AtMostThreeHundredTasksRunInOneFiring)
{
    itm_resume(x);
    Counter c;
    std::vector<t_itmclock *> tasks;
    for (int i = 0; i < 301; ++i) {
        tasks.push_back(itmclock_new(reinterpret_cast<t_object *>(&c), nullptr, count_fn, nullptr, 0));
        // All 301 tasks are due at once, one more than a single firing may run.
        itmclock_set(tasks.back(), x, nullptr, itm_getticks(x));
    }
    // One clock per poll: one firing, then the next.
    t_atom_long previous = 0;
    // The throttle belongs to the scheduler and outlasts the test, so the old value is kept here
    // and set again below. The checks in between are EXPECTs, which let the test go on to that
    // line even when they fail.
    sched_setpollthrottle(1, &previous);
    double t = now;
    sched_takepoll(1, &t);
    EXPECT_EQ(c.n, 300);
    // The time is the same as in the poll before, so the last task runs because it was left over,
    // not because time went on.
    sched_takepoll(1, &t);
    EXPECT_EQ(c.n, 301);
    sched_setpollthrottle(previous, nullptr);
    for (t_itmclock *task : tasks)
        object_free(&task->ob);
}

TEST_F(Source, SeekingMovesTasksAndSeekingBeforeTheOriginResetsIt)
{
    itm_resume(x);
    t_itmclock *plain = itmclock_new(nullptr, nullptr, task_fn, nullptr, 0);
    t_itmclock *grid = itmclock_new(nullptr, nullptr, task_fn, nullptr, 0);
    itmclock_set(plain, x, nullptr, itm_getticks(x) + 100);
    // Here 480 acts as the quantum: after the seek to 2000 the due tick becomes 5 * 480 = 2400.
    itmclock_delay(grid, x, nullptr, 480, 1000);
    const double before = itm_getticks(x);
    itm_seek(x, before, 2000);
    // A task without a quantum keeps its distance: it was 100 ticks ahead of the old position and
    // is 100 ahead of 2000.
    EXPECT_NEAR(itmclock_gettick(plain), 2100, 1e-9);
    EXPECT_NEAR(itmclock_gettick(grid), 2400, 1e-9); // the next multiple of its quantum
    itmclock_unset(plain);
    itmclock_unset(grid);

    // From here on tick 1440 is the start of bar 5, and a 3/4 bar has 3 * 480 = 1440 ticks.
    itm_settimesignature_base(x, 3, 4, 5, 1440);
    EXPECT_EQ(x->origin_bar, 5);
    double bars, beats, units;
    // Tick 3360 lies 1920 past the origin, which is one whole bar and one beat: bar 6, beat 2.
    itm_tickstobarbeatunits(x, &bars, &beats, &units, 1, 1440 + 1440 + 480);
    EXPECT_EQ(bars, 6);
    EXPECT_EQ(beats, 2);
    // Tick 100 lies before the origin at 1440, so the origin falls back to tick 0, bar 1, beat 1.
    itm_seek(x, 2000, 100);
    EXPECT_EQ(x->origin_ticks, 0);
    EXPECT_EQ(x->origin_bar, 1);
    EXPECT_EQ(x->origin_beat, 1);
    object_free(&plain->ob);
    object_free(&grid->ob);
}

TEST(BarGrid, ThreeFourAndSixEight)
{
    struct Row {
        long n, d;
        double ticks;
        long location;
        double bars, beats, units;
    };
    // With location 1 bars and beats count from 1, with 0 from 0, so 1500 ticks in 3/4 are bar 2,
    // beat 1 or bar 1, beat 0, both with 60 units over. In 6/8 a beat has 240 ticks: 1680 is one
    // bar of 1440 plus one beat. Counting from 1 there is no bar 0, so tick -480 falls in bar -1,
    // beat 4.
    const Row rows[] = {
        {3, 4, 1440, 1, 2, 1, 0},  {3, 4, 1500, 1, 2, 1, 60}, {3, 4, 1500, 0, 1, 0, 60},
        {6, 8, 1440, 1, 2, 1, 0},  {6, 8, 1680, 1, 2, 2, 0},  {4, 4, 480, 1, 1, 2, 0},
        {4, 4, 2880, 0, 1, 2, 0},  {4, 4, -480, 1, -1, 4, 0}, {4, 4, -100, 0, 0, 3, 380},
    };
    for (const Row &r : rows) {
        double bars, beats, units;
        itm_tickstobarbeatunits_timesig(r.ticks, r.n, r.d, &bars, &beats, &units, r.location);
        EXPECT_EQ(bars, r.bars) << r.n << "/" << r.d << " " << r.ticks;
        EXPECT_EQ(beats, r.beats) << r.n << "/" << r.d << " " << r.ticks;
        EXPECT_EQ(units, r.units) << r.n << "/" << r.d << " " << r.ticks;
        // Negative ticks are not converted back, as their bar number is ambiguous: -100 comes out
        // as bar 0, beat 3, 380 units, which also describes tick 3 * 480 + 380 = 1820.
        if (r.ticks >= 0) {
            double back = 0;
            itm_barbeatunitstoticks_timesig(bars, beats, units, r.n, r.d, &back, r.location);
            EXPECT_EQ(back, r.ticks) << r.n << "/" << r.d << " " << r.ticks;
        }
    }
}

TEST_F(Source, TheNextBeatFollowsTheDenominator)
{
    itm_seek(x, 0, 500);
    // The result is a distance, not a position: 960 - 500 = 460.
    EXPECT_EQ(itm_nextbeat(x), 460);
    itm_seek(x, 500, 480);
    // Exactly on a beat the distance is 0, not a whole beat.
    EXPECT_EQ(itm_nextbeat(x), 0);
    itm_settimesignature(x, 6, 8);
    itm_seek(x, 480, 500);
    EXPECT_EQ(itm_nextbeat(x), 460); // multiples of 960 ticks
    // The next multiple of 120 after 500 is 600.
    EXPECT_EQ(itm_nextunit(x, 120), 100);
}

TEST_F(Source, ANamedClockSourceNobodyProvides)
{
    object_attr_setsym(&x->ob, gensym("clocksource"), gensym("itm_test_host"));
    EXPECT_EQ(object_attr_getlong(&x->ob, gensym("externalsync")), 1);
    // While the named source has no provider, the tempo is 127, the signature 4/4 and the state
    // stopped.
    EXPECT_EQ(itm_gettempo(x), 127);
    long n = 0, d = 0;
    itm_gettimesignature(x, &n, &d);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(d, 4);
    EXPECT_EQ(itm_getstate(x), 0);
    // A provider whose tempo is 0: used as 120.
    t_itm_clocksource *c = itm_clocksource_getnamed(gensym("itm_test_host"), 0);
    ASSERT_NE(c, nullptr);
    // The function is put on the clock source that x already names, so the next itm_gettempo goes
    // through it.
    c->gettempo = [](t_itm_clocksource *, t_itm *, double *t) { *t = 0; };
    EXPECT_EQ(itm_gettempo(x), 120);
    object_attr_setsym(&x->ob, gensym("clocksource"), gensym("<default>"));
    EXPECT_EQ(object_attr_getlong(&x->ob, gensym("externalsync")), 0);
    // The name kept is that of the internal source, not the "<default>" that was set.
    EXPECT_EQ(x->clocksourcename, gensym("internal"));
}

TEST(GlobalSource, IsTheInternalSourceOfTheGlobalScheduler)
{
    t_itm *g = itm_getglobal();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(itm_getname(g), gensym("internal"));
    EXPECT_EQ(itm_getnamed(gensym(""), nullptr, nullptr, 0), g);
    EXPECT_EQ(static_cast<void *>(gensym("##plugsync_host##")->thing), itm_getsyncrecord(g));
    // The record is brought up to date before the tempo is read out of it.
    itm_syncproc(itm_getsyncrecord(g));
    double tempo = 0;
    // The 120 in the address is a byte offset into the record; the 120 compared next is the tempo.
    // Copying the bytes avoids reading a double through a pointer of another type.
    std::memcpy(&tempo, static_cast<char *>(itm_getsyncrecord(g)) + 120, sizeof tempo);
    EXPECT_EQ(tempo, 120);
}

} // namespace
