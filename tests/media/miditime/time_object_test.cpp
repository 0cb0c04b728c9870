// Time objects behind the time-valued attributes of an owner: values at two
// tempos, locations and durations, the positive minimum, quantizing, limited
// calls, scheduling and the owner's attributes.
#include "media/miditime/itm_internal.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The object header comes first, so &owner->ob stands for the whole owner. The class is told the
// offsets of obex and listened, and fired is counted by the callbacks below.
struct t_owner {
    t_object ob;
    t_object *obex;
    double listened;
    long fired;
};

t_kivclass *s_class = nullptr;

void owner_fire(t_owner *x)
{
    ++x->fired;
}

// The callback for limited calls, which takes the call's arguments and the time object as well; it
// counts into the same field as owner_fire.
void owner_limited(t_owner *x, long, t_timeobject *)
{
    ++x->fired;
}

// Builds the class on first use and keeps it for the process, so it is registered once.
// itm_initclass comes before the time attributes are added.
t_kivclass *owner_class()
{
    if (s_class)
        return s_class;
    itm_initclass();
    t_kivclass *c = class_new("time_test_owner", nullptr, nullptr, sizeof(t_owner), nullptr, 0, 0);
    class_obexoffset_set(c, offsetof(t_owner, obex));
    // Bound straight to the field, so a time object that sets this attribute by name can be
    // checked by reading owner->listened.
    class_addattr(c, attr_offset_new("listened", gensym("float64"), 0, nullptr, nullptr, offsetof(t_owner, listened)));
    class_time_addattr(c, "interval", "Interval", 0x100 | 0x200);
    class_time_addattr(c, "quantize", "Quantize", 0x2);
    class_register(gensym("nobox"), c);
    s_class = c;
    return c;
}

// Returns an attribute's value as text, units included. Both the atoms and the text are allocated
// for the caller and freed here; no text at all gives an empty string.
std::string value_text(t_object *o, const char *attr)
{
    long argc = 0;
    t_atom *argv = nullptr;
    object_attr_getvalueof(o, gensym(attr), &argc, &argv);
    char *t = nullptr;
    long size = 0;
    atom_gettext(argc, argv, &size, &t, 0);
    std::string out = t ? t : "";
    sysmem_freeptr(t);
    sysmem_freeptr(argv);
    return out;
}

// Holds one owner, the global time source paused at 120 beats per minute, and the scheduler's
// logical time. At that tempo a quarter note of 480 ticks lasts 500 ms.
class TimeObjects : public testing::Test
{
  protected:
    void SetUp() override
    {
        owner = static_cast<t_owner *>(object_alloc(owner_class()));
        // The global time then moves only when the test polls, never with the
        // real clock between two steps.
        scheduler_is_run_by_pluginterface(scheduler_getglobal());
        g = itm_getglobal();
        itm_pause(g);
        itm_seek(g, itm_getticks(g), 0);
        object_attr_setfloat(&g->ob, gensym("tempo"), 120);
        scheduler_gettime(scheduler_getglobal(), &now);
    }
    void TearDown() override
    {
        // An owner frees its time objects before itself.
        for (t_timeobject *t : made)
            object_free(reinterpret_cast<t_object *>(t));
        object_free(&owner->ob);
        // The source is global and outlives the test, so a changed tempo or a running transport
        // would carry over into the next one.
        itm_pause(g);
        object_attr_setfloat(&g->ob, gensym("tempo"), 120);
    }
    // The name ties the time object to the owner's attribute of that name. Each one is remembered
    // so that TearDown can free it.
    t_timeobject *make(const char *name, long flags, method fn = nullptr)
    {
        t_timeobject *t = time_new(&owner->ob, gensym(name), fn, flags);
        made.push_back(t);
        return t;
    }
    // Passes on the result of time_setvalue: 0 when the value is taken, -1 when it is refused and
    // the old one stays.
    long set(t_timeobject *t, const std::string &text)
    {
        long argc = 0;
        t_atom *argv = nullptr;
        atom_setparse(&argc, &argv, text.c_str());
        const long rc = time_setvalue(t, nullptr, argc, argv);
        sysmem_freeptr(argv);
        return rc;
    }
    void advance(double ms)
    {
        // The sum is kept because the poll takes an absolute time, not a step.
        now += ms;
        sched_takepoll(1, &now);
    }
    t_owner *owner = nullptr;
    t_itm *g = nullptr;
    double now = 0;
    std::vector<t_timeobject *> made;
};

TEST_F(TimeObjects, AQuarterNoteKeepsItsTicksWhenTheTempoChanges)
{
    t_timeobject *t = make("interval", 0);
    ASSERT_EQ(set(t, "4n"), 0);
    EXPECT_EQ(time_getticks(t), 480);
    EXPECT_EQ(time_getms(t), 500);
    time_listen(t, gensym("listened"));
    EXPECT_EQ(owner->listened, 500);
    // Halving the tempo doubles the milliseconds, 480 ticks at 60 beats per minute being 1,000 ms,
    // while the ticks and the stored text stay.
    object_attr_setfloat(&g->ob, gensym("tempo"), 60);
    EXPECT_EQ(time_getticks(t), 480);
    EXPECT_EQ(time_getms(t), 1000);
    EXPECT_EQ(owner->listened, 1000); // kept in step with the source's tempo
    EXPECT_EQ(value_text(&owner->ob, "interval"), "4n notevalues");
}

TEST_F(TimeObjects, LocationsCountFromTheBarGridDurationsFromZero)
{
    t_timeobject *location = make("interval", TIME_FLAGS_LOCATION);
    t_timeobject *duration = make("quantize", 0);
    // With 1,920 ticks to a bar, bar 1 beat 2 as a location is 0 bars and 1 beat from the start,
    // 480. As a duration it is 1 bar and 2 beats: 1,920 + 960 = 2,880.
    ASSERT_EQ(set(location, "1.2.0"), 0);
    ASSERT_EQ(set(duration, "1.2.0"), 0);
    EXPECT_EQ(time_getticks(location), 480);
    EXPECT_EQ(time_getticks(duration), 2880);
    // A value that is no time leaves the one before.
    EXPECT_EQ(set(duration, "4x"), -1);
    EXPECT_EQ(set(duration, "99 foo 1"), -1);
    EXPECT_EQ(time_getticks(duration), 2880);
    EXPECT_EQ(value_text(&owner->ob, "quantize"), "1 2 0 bbu");
}

TEST_F(TimeObjects, NegativeValuesBecomeZeroAndTheMinimumRefusesSmallerOnes)
{
    t_timeobject *t = make("interval", TIME_FLAGS_POSITIVE);
    // No minimum is set yet, so -5 is accepted and raised to 0. With the minimum of 10 ms, 5 is
    // refused instead of raised.
    ASSERT_EQ(set(t, "-5"), 0);
    EXPECT_EQ(time_getms(t), 0);
    ASSERT_EQ(object_attr_setparse(reinterpret_cast<t_object *>(t), gensym("positiveminimum"), "10 ms"), 0);
    EXPECT_EQ(set(t, "5"), -1);
    EXPECT_EQ(set(t, "20"), 0);
    EXPECT_EQ(time_getms(t), 20);
    EXPECT_EQ(set(t, "8n"), 0); // 250 ms, above the minimum whatever its unit
    EXPECT_EQ(value_text(reinterpret_cast<t_object *>(t), "positiveminimum"), "10 ms");
}

TEST_F(TimeObjects, QuantizingToTheNextGridPoint)
{
    t_timeobject *v = make("interval", TIME_FLAGS_TICKSONLY);
    t_timeobject *q = make("quantize", TIME_FLAGS_TICKSONLY);
    ASSERT_EQ(set(v, "0"), 0);
    ASSERT_EQ(set(q, "480"), 0);
    // The source stands at tick 1,000, and results are distances from there: 1,440 - 1,000 = 440.
    itm_seek(g, 0, 1000);
    // The next grid point is 1,440: the fraction 0.083 rounds up because 480 > 0.
    EXPECT_EQ(time_calcquantize(v, g, q), 440);
    ASSERT_EQ(set(v, "480"), 0);
    // 1,480 rounds down to 1,440 (fraction 0.083, and 480 is not above 480): 480 - 40.
    EXPECT_EQ(time_calcquantize(v, g, q), 440);
    // A grid of 0 means no quantizing, so the value itself comes back.
    ASSERT_EQ(set(q, "0"), 0);
    EXPECT_EQ(time_calcquantize(v, g, q), 480);
}

TEST_F(TimeObjects, LimitedCallsWaitForTheirInterval)
{
    t_timeobject *t = make("interval", TIME_FLAGS_TICKSONLY | TIME_FLAGS_USECLOCK, as_method(owner_limited));
    ASSERT_EQ(set(t, "480"), 0);
    // Nothing has run yet, so the first call goes through at once and leaves nothing waiting.
    time_schedule_limit(t, nullptr);
    EXPECT_EQ(owner->fired, 1);
    EXPECT_FALSE(time_iswaiting(t));
    // Only 100 of the 480 ticks have passed, so the next call is held back. The third finds one
    // already waiting and does not fire either.
    itm_seek(g, 0, 100);
    time_schedule_limit(t, nullptr);
    EXPECT_EQ(owner->fired, 1);
    EXPECT_TRUE(time_iswaiting(t));
    time_schedule_limit(t, nullptr);
    EXPECT_EQ(owner->fired, 1);
    // The resumed scheduler clears the wait.
    object_notify(&g->ob, gensym("schedresumed"), nullptr);
    EXPECT_FALSE(time_iswaiting(t));
}

TEST_F(TimeObjects, FixedValuesRunOnTheSchedulerMusicalOnesOnTheSource)
{
    t_timeobject *fixed = make("interval", TIME_FLAGS_USECLOCK, as_method(owner_fire));
    // A bare number is milliseconds, a fixed unit, so this runs while the source is still paused.
    // The steps of 249 and 2 ms fall on either side of 250.
    ASSERT_EQ(set(fixed, "250"), 0);
    EXPECT_TRUE(time_isfixedunit(fixed));
    time_schedule(fixed, nullptr);
    advance(249);
    EXPECT_EQ(owner->fired, 0);
    advance(2);
    EXPECT_EQ(owner->fired, 1);

    static long s_tasks = 0;
    t_timeobject *musical = make("quantize", TIME_FLAGS_USECLOCK,
                                 as_method(+[](t_owner *, void *, t_timeobject *) { ++s_tasks; }));
    // An eighth note is 240 ticks, 250 ms at this tempo. It is counted by the source, which must
    // be resumed first; 240 ms is too early and 260 ms is enough.
    ASSERT_EQ(set(musical, "8n"), 0);
    EXPECT_FALSE(time_isfixedunit(musical));
    itm_resume(g);
    time_schedule(musical, nullptr);
    advance(240);
    EXPECT_EQ(s_tasks, 0);
    advance(20);
    EXPECT_EQ(s_tasks, 1);
    // Stopping unsets what is pending.
    time_schedule(fixed, nullptr);
    time_stop(fixed);
    // Longer than the 250 ms interval, so a task that was still pending would have raised the
    // count to 2.
    advance(300);
    EXPECT_EQ(owner->fired, 1);
}

TEST_F(TimeObjects, QuantizeAndTransportAreEnabledOnlyForMusicalUnits)
{
    t_timeobject *t = make("interval", 0);
    ASSERT_EQ(set(t, "250"), 0);
    time_enable_attributes(t);
    EXPECT_TRUE(object_attr_getdisabled(&owner->ob, gensym("quantize")));
    EXPECT_TRUE(object_attr_getdisabled(&owner->ob, gensym("transport")));
    ASSERT_EQ(set(t, "8n"), 0);
    // Called again after the unit changes, since this call is what updates the disabled state of
    // both attributes.
    time_enable_attributes(t);
    EXPECT_FALSE(object_attr_getdisabled(&owner->ob, gensym("quantize")));
    EXPECT_FALSE(object_attr_getdisabled(&owner->ob, gensym("transport")));
}

TEST_F(TimeObjects, TheOwnersAttributesReadAndWriteItsTimeObjects)
{
    // The attribute has no storage of its own in t_owner; it reads and writes this time object, so
    // it must exist first.
    make("interval", 0);
    ASSERT_EQ(object_attr_setparse(&owner->ob, gensym("interval"), "00:00:01.500"), 0);
    EXPECT_EQ(time_getms(time_getnamed(&owner->ob, gensym("interval"))), 1500);
    EXPECT_EQ(value_text(&owner->ob, "interval"), "0 0 1 500 hh:mm:ss");
    EXPECT_EQ(value_text(&owner->ob, "transport"), "internal");
    object_attr_setsym(&owner->ob, gensym("eventlist"), gensym("verse"));
    EXPECT_EQ(value_text(&owner->ob, "eventlist"), "verse");
    EXPECT_EQ(time_getnamed(&owner->ob, gensym("nothing")), nullptr);
}

} // namespace
