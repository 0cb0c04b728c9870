// The parameter interface of objects: value-capable classes, parameter mode
// on and off, values set as real values and distances through the
// parameter-setting states, and the object's own changes reaching its
// parameter.

#include "params_test_support.h"

#include <cmath>

using namespace paramtest;

namespace
{

// Follows values between a knob and its parameter in both directions. Sets by real value, sets by
// distance and ticks go from the parameter to the knob, while object_setvalueof and
// object_parameter_value_changed carry the knob's own value to the parameter. Most tests start
// from registered(), which configures the record and then registers it by loadbang; fields such as
// autoval or speedlim are written only after that. tarnval shows the value the parameter has
// arrived at, and the knob's sets counter shows whether anything was output on the way.
class Objects : public ParamFixture
{
  protected:
    _param_object *pub(t_param_object *p) { return reinterpret_cast<_param_object *>(p); }
    // The type is set before the range because the range is limited by the type, and loadbang
    // comes last so that registration works with the finished settings. Settings made by a test
    // afterwards act on a parameter that is already registered.
    t_param_object *registered(t_object *k, const char *type, const char *range)
    {
        t_param_object *p = param(k);
        set(p, "parameter_type", type);
        set(p, "parameter_range", range);
        // Made as a blob, the knob starts stored only.
        set(p, "parameter_invisible", "0");
        loadbang();
        return p;
    }
};

TEST_F(Objects, ValueCapableClassesGetTheFlagAndTwoAttributes)
{
    t_kivclass *c = knob_class();
    EXPECT_TRUE(c->flags & CLASS_FLAG_PARAMETER);
    EXPECT_NE(class_attr_get(c, gensym("parameter_enable")), nullptr);
    EXPECT_NE(class_attr_get(c, gensym("parameter_mappable")), nullptr);
    // A new object carries the initial information until its parameter is made.
    t_object *box = newobj("paramknob");
    // newobj returns the box; the attributes and the initial information belong to the object held
    // inside it.
    t_object *k = objbox::held(box);
    t_object *info = nullptr;
    EXPECT_EQ(object_obex_lookup(k, gensym("_parameter_initinfo"), &info), 0);
    EXPECT_EQ(object_parameter_getparameter(k), nullptr);
    EXPECT_EQ(object_attr_getlong(k, gensym("parameter_enable")), 0);
    EXPECT_EQ(object_attr_getlong(k, gensym("parameter_mappable")), 1);
}

TEST_F(Objects, ParameterModeOffAndOnKeepsTheRecord)
{
    t_object *k = knob();
    t_param_object *p = registered(k, "0", "0. 100.");
    set(p, "parameter_longname", "cutoff");
    object_parameter_value_set(k, 1, nullptr, nullptr, 0);
    // With 1 as the second argument, real is the input and d receives the distance.
    double d = 0, real = 40;
    ASSERT_EQ(object_parameter_value_set(k, 1, &d, &real, 0), 0);
    EXPECT_NE(object_attr_get(k, gensym("valueof")), nullptr);
    object_attr_setlong(k, gensym("parameter_enable"), 0);
    EXPECT_EQ(object_attr_get(k, gensym("valueof")), nullptr);
    // 1 marks a record kept while parameter mode is off, and enabling the mode again returns it to
    // 0. The same pointer coming back from param() shows that the record was reused, which is why
    // the name and the value 40 survive.
    EXPECT_EQ(p->bogus, 1);
    object_attr_setlong(k, gensym("parameter_enable"), 1);
    EXPECT_EQ(param(k), p);
    EXPECT_EQ(p->bogus, 0);
    EXPECT_EQ(name(p), "cutoff");
    EXPECT_DOUBLE_EQ(p->tarnval, 40);
}

TEST_F(Objects, DistanceSetsTheCurvedRealValue)
{
    t_object *k = knob();
    t_param_object *p = registered(k, "0", "0. 100.");
    set(p, "parameter_exponent", "2.");
    // With 0 as the second argument the distance is the input and real is written back. The
    // exponent bends it: 0.5 squared is 0.25, which is 25 in a range of 0 to 100, while d itself
    // stays 0.5.
    double d = 0.5, real = 0;
    ASSERT_EQ(object_parameter_value_set(k, 0, &d, &real, 0), 0);
    EXPECT_DOUBLE_EQ(real, 25);
    EXPECT_DOUBLE_EQ(d, 0.5);
    EXPECT_DOUBLE_EQ(knobvalue(k), 25);
    double out = 0;
    object_parameter_value_get(k, 0, 2, &out);
    EXPECT_DOUBLE_EQ(out, 25);
}

TEST_F(Objects, RealValuesClipAndRefuseWhatIsNotANumber)
{
    t_object *k = knob();
    t_param_object *p = registered(k, "1", "0 10");
    // 12.6 lies above the range and ends at its upper bound, 10, in both the knob and the record.
    double d = 0, real = 12.6;
    ASSERT_EQ(object_parameter_value_set(k, 1, &d, &real, 0), 0);
    EXPECT_DOUBLE_EQ(knobvalue(k), 10);
    EXPECT_DOUBLE_EQ(p->tarnval, 10);
    // Clipping would turn an infinity into a bound, so these values must be refused before it: the
    // call returns -1 and the 10 set above stays.
    for (double bad : {std::nan(""), double(INFINITY), double(-INFINITY)}) {
        double dd = 0, rr = bad;
        EXPECT_EQ(object_parameter_value_set(k, 1, &dd, &rr, 0), -1);
        EXPECT_DOUBLE_EQ(knobvalue(k), 10);
    }
    double dd = std::nan("");
    EXPECT_EQ(object_parameter_value_set(k, 0, &dd, &real, 0), -1);
    EXPECT_DOUBLE_EQ(p->tarnval, 10);
}

TEST_F(Objects, QueryContextChangesNothing)
{
    t_object *k = knob();
    t_param_object *p = registered(k, "0", "0. 100.");
    // Counted after registration, which can itself output a value to the knob.
    const long sets = reinterpret_cast<Knob *>(k)->sets;
    param_begin_setting_state(pub(p), 4, 1);
    // d starts at -1 to show that state 4 still converts: 50 in 0 to 100 is written back as 0.5,
    // although the call returns -1 and neither the knob nor tarnval changes.
    double d = -1, real = 50;
    EXPECT_EQ(object_parameter_value_set(k, 1, &d, &real, 0), -1);
    param_end_setting_state();
    EXPECT_DOUBLE_EQ(d, 0.5);
    EXPECT_EQ(reinterpret_cast<Knob *>(k)->sets, sets);
    EXPECT_DOUBLE_EQ(p->tarnval, 0);
    // Inside the linear value's own output a set is refused.
    param_begin_setting_state(pub(p), 3, 1);
    EXPECT_EQ(object_parameter_value_set(k, 1, &d, &real, 0), -1);
    param_end_setting_state();
}

TEST_F(Objects, OwnChangeBecomesTheParameterValue)
{
    t_object *k = knob();
    t_param_object *p = registered(k, "0", "0. 100.");
    t_atom a;
    atom_setfloat(&a, 33);
    object_setvalueof(k, 1, &a);
    EXPECT_DOUBLE_EQ(p->tarnval, 33);
    EXPECT_DOUBLE_EQ(p->autoval, 33);
    // The parameter's own output does not come back as a new change.
    EXPECT_DOUBLE_EQ(knobvalue(k), 33);
    // Writing the field bypasses the parameter, so the call below has to fetch the value. 200 is
    // clipped to 100, and the clipped value also goes back to the knob.
    reinterpret_cast<Knob *>(k)->value = 200;
    object_parameter_value_changed(k, 0);
    EXPECT_DOUBLE_EQ(p->tarnval, 100);
    EXPECT_DOUBLE_EQ(knobvalue(k), 100);
}

TEST_F(Objects, CurrentValueBecomesTheInitialValue)
{
    t_object *k = knob();
    t_param_object *p = registered(k, "0", "0. 100.");
    double d = 0, real = 60;
    object_parameter_value_set(k, 1, &d, &real, 0);
    set(p, "parameter_initial_enable", "1");
    // No initial value was given, so enabling it captures the current one, 60, as a single atom.
    // The pointer is asserted because atomarray_getatoms uses it next.
    ASSERT_NE(p->initial, nullptr);
    long ac = 0;
    t_atom *av = nullptr;
    atomarray_getatoms(p->initial, &ac, &av);
    ASSERT_EQ(ac, 1);
    EXPECT_DOUBLE_EQ(atom_getfloat(av), 60);
}

TEST_F(Objects, InitialValueIsOutputAtRegistration)
{
    // registered() is not used here: it runs loadbang itself, and the initial value has to be in
    // place before that for registration to output it.
    t_object *k = knob();
    t_param_object *p = param(k);
    set(p, "parameter_type", "0");
    set(p, "parameter_range", "0. 10.");
    set(p, "parameter_initial", "7.5");
    set(p, "parameter_initial_enable", "1");
    loadbang();
    EXPECT_DOUBLE_EQ(knobvalue(k), 7.5);
    EXPECT_DOUBLE_EQ(p->tarnval, 7.5);
}

TEST_F(Objects, SpeedLimitedTickWaitsForTheClock)
{
    t_object *k = knob();
    t_param_object *p = registered(k, "0", "0. 100.");
    p->speedlim = 50;
    p->lastoutput = 100;
    p->autoval = 20;
    p->changed = 1;
    const long sets = reinterpret_cast<Knob *>(k)->sets;
    // Only 10 ms have passed since the last output at 100, and the limit is 50, so 40 ms remain
    // and the tick must leave both the knob and tarnval alone.
    param_object_tick(pub(p), 1, 110);
    // Not yet: the clock fires 40 ms later with the values current then.
    EXPECT_EQ(reinterpret_cast<Knob *>(k)->sets, sets);
    EXPECT_DOUBLE_EQ(p->tarnval, 0);
    p->autoval = 30;
    // What the clock does when it fires.
    t_param_outflags flags{1, 0};
    // Calling the clock function directly avoids a real wait. It reads autoval at this moment, so
    // 30 is output and the earlier 20 never reaches the knob.
    params::speedlim_cfn(p, &flags);
    EXPECT_DOUBLE_EQ(p->tarnval, 30);
    EXPECT_DOUBLE_EQ(knobvalue(k), 30);
}

TEST_F(Objects, SpeedLimitStillHoldsOutputBackAfterARegistrationAgain)
{
    t_object *k = knob();
    t_param_object *p = registered(k, "0", "0. 100.");
    p->speedlim = 50;
    // Taken once before the loop, so an output in any round also fails the rounds after it.
    const long sets = reinterpret_cast<Knob *>(k)->sets;
    // Before the first output held back, after it, and after a rename
    // outside a load registered the parameter again (dropping what its clock
    // held back): each tick inside the limit waits.
    for (const char *rename : {"", "", "renamed"}) {
        if (*rename)
            set(p, "parameter_longname", rename);
        // Set again in each round so that the tick at 110 always falls 10 ms after the last
        // output, whatever the previous round or the rename did to these fields.
        p->lastoutput = 100;
        p->autoval = 20;
        p->changed = 1;
        param_object_tick(pub(p), 1, 110);
        EXPECT_EQ(reinterpret_cast<Knob *>(k)->sets, sets) << rename;
        EXPECT_DOUBLE_EQ(p->tarnval, 0) << rename;
    }
    EXPECT_EQ(name(p), "renamed");
}

TEST_F(Objects, ModulationModesShapeTheOutput)
{
    // The same value 40 with modulation 0.5 gives 40, 60 and 65 in modes 0, 2 and 3, and mode 0
    // ignores the modulation. Mode 1 takes 40 down to 20 at modulation 0. Results stay within the
    // range, as the rows ending at its maximum of 100 show.
    struct {
        long mode;
        double value, mod, expected;
    } cases[] = {{0, 40, 0.5, 40},  {1, 40, 0.0, 20}, {2, 40, 0.5, 60},
                 {2, 80, 1.0, 100}, {3, 40, 0.5, 65}, {4, 40, 100, 100}};
    for (auto c : cases) {
        t_object *k = knob();
        t_param_object *p = registered(k, "0", "0. 100.");
        t_atom m;
        atom_setlong(&m, c.mode);
        // The mode goes in before the modulation amount, because choosing a mode can change that
        // amount: for type 0, mode 1 makes parameter_modulation_value read 1, which would replace
        // the 0.0 of the second row.
        object_attr_setvalueof(&p->ob, gensym("parameter_modmode"), 1, &m);
        p->autoval = c.value;
        p->modval = c.mod;
        param_object_tick_finish(pub(p), 0);
        EXPECT_DOUBLE_EQ(p->tarnval, c.expected) << "mode " << c.mode;
    }
}

} // namespace
