// Hub automation as a host's device thread drives it: values by index,
// ramps with their rate, ticks that apply and reschedule, modulation, and
// values that are not numbers refused.

#include "params_test_support.h"

#include "params/param_hub.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace paramtest;

namespace
{

using t_setfn = long (*)(t_object *, t_atom_long, double, double, double, double);

// Drives the hub the way a device would: regather() gives the parameters their indexes, entry()
// fetches a setter, and "tick" moves pending values along. Results are read from the parameter and
// from the knob that owns it.
class Automation : public ParamFixture
{
  protected:
    t_param_object *named(const char *name, const char *range = "0. 1.") { return numeric(name, range); }

    // The setters take doubles, which the untyped arguments of object_method() don't carry, so the
    // method is fetched and called through a typed pointer. t_setfn has to match the hub's
    // signature exactly, since the cast switches off type checking.
    t_setfn entry(const char *name)
    {
        return reinterpret_cast<t_setfn>(reinterpret_cast<void (*)()>(zgetfn(hub(), gensym(name))));
    }

    static double now_of(t_param_object *p)
    {
        double now = 0;
        object_getftime(p, &now);
        return now;
    }
};

TEST_F(Automation, AJumpFromTheDeviceThreadIsAppliedAtOnce)
{
    t_param_object *p = named("cutoff");
    regather();
    t_setfn set_value = entry("setautomationvalue");
    ASSERT_NE(set_value, nullptr);
    std::thread device([&] {
        // The fourth argument is the ramp length; zero makes this a jump.
        set_value(hub(), p->index, 0.75, now_of(p) + 1e6, 0, 0);
        object_method(hub(), gensym("tick"));
    });
    // Joining first means the device thread has finished writing before the checks read the value.
    device.join();
    EXPECT_DOUBLE_EQ(p->autoval, 0.75);
    EXPECT_DOUBLE_EQ(knobvalue(p->owner), 0.75);
    float got = 0;
    EXPECT_EQ(object_method(hub(), gensym("getparamvalue"), 0L, &got), nullptr);
    EXPECT_FLOAT_EQ(got, 0.75f);
}

TEST_F(Automation, ARampHasItsRateAndStaysScheduled)
{
    t_param_object *p = named("level");
    regather();
    entry("setautomationvalue")(hub(), p->index, 0.5, now_of(p), 200, 0);
    // The rate is distance over length: from 0 to 0.5 in 200 gives 0.5 / 200 = 0.0025.
    EXPECT_DOUBLE_EQ(p->autorate, 0.0025);
    EXPECT_DOUBLE_EQ(p->autoremain, 200);
    // Ticks move the value toward the target, never past it.
    for (int i = 0; i < 5; ++i)
        object_method(hub(), gensym("tick"));
    EXPECT_GE(p->autoval, 0.0);
    EXPECT_LE(p->autoval, 0.5);
}

TEST_F(Automation, OutOfRangeClipsAndNotANumberIsRefused)
{
    t_param_object *p = named("gain", "0. 10.");
    regather();
    t_setfn set_value = entry("setautomationvalue");
    // 99 is above the range 0 to 10, so the knob ends at 10. The four calls that follow (not a
    // number, infinity, and the indexes 7 and -1, which no parameter has) must leave that 10
    // untouched.
    set_value(hub(), p->index, 99, now_of(p) + 1e6, 0, 0);
    EXPECT_DOUBLE_EQ(knobvalue(p->owner), 10);
    set_value(hub(), p->index, std::nan(""), now_of(p) + 1e6, 0, 0);
    set_value(hub(), p->index, INFINITY, now_of(p) + 1e6, 0, 0);
    set_value(hub(), 7, 1, now_of(p) + 1e6, 0, 0);
    set_value(hub(), -1, 1, now_of(p) + 1e6, 0, 0);
    EXPECT_DOUBLE_EQ(knobvalue(p->owner), 10);
    float got = 0;
    // The error comes back in the pointer result, so it is turned into an integer to compare with
    // -1.
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(hub(), gensym("getparamvalue"), 3L, &got)), -1);
}

TEST_F(Automation, InsideARestoreValuesWaitForItsEnd)
{
    t_param_object *p = named("mix");
    regather();
    object_method(hub(), gensym("beginrestore"));
    entry("setautomationvalue")(hub(), p->index, 0.25, now_of(p) + 1e6, 0, 0);
    // The knob still shows its starting 0 because the restore is open; endrestore then delivers
    // the 0.25.
    EXPECT_DOUBLE_EQ(knobvalue(p->owner), 0);
    object_method(hub(), gensym("endrestore"));
    EXPECT_DOUBLE_EQ(knobvalue(p->owner), 0.25);
}

TEST_F(Automation, ModulationShapesTheOutput)
{
    t_param_object *p = named("depth", "0. 100.");
    set(p, "parameter_modmode", "4");
    regather();
    double d = 0, real = 40;
    object_parameter_value_set(p->owner, 1, &d, &real, 0);
    entry("setmodulationvalue")(hub(), p->index, 10, now_of(p) + 1e6, 0, 0);
    object_method(hub(), gensym("tick"));
    // The base value 40 plus the modulation 10 makes 50, well inside 0 to 100, so no clipping
    // hides the sum.
    EXPECT_DOUBLE_EQ(knobvalue(p->owner), 50);
}

TEST_F(Automation, DeletingABoxWhileTheDeviceTicksIsSafe)
{
    t_param_object *p = named("swept");
    named("other");
    regather();
    t_setfn set_value = entry("setautomationvalue");
    t_object *h = hub();
    // Copied before the thread starts, so the device loop never reads p while the main thread
    // deletes its box. The fixed time 1e12 serves the same end, as now_of() would need p.
    const t_atom_long index = p->index;
    std::atomic<bool> stop{false};
    std::thread device([&] {
        double v = 0;
        while (!stop.load()) {
            v = v > 0.9 ? 0 : v + 0.01;
            set_value(h, index, v, 1e12, 0, 0);
            object_method(h, gensym("tick"));
        }
    });
    // Gives the device time to run against the live box; the second sleep does the same after the
    // deletion.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    t_object *box = nullptr;
    object_obex_lookup(p->owner, gensym("#B"), &box);
    forget(box);
    object_free(box);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    device.join();
    // The parameter outlives its box as a placeholder: it can still be read, but it has no owner
    // and bogus is 2.
    EXPECT_EQ(p->owner, nullptr);
    EXPECT_EQ(p->bogus, 2);
}

} // namespace
