// The parameter record: parameter-setting contexts, info codes, the
// attribute rules of type, range, modulation, visibility and unit style, and
// the overrides a read-only parameter records.

#include "params_test_support.h"

#include "kiv_eventcontext.h"

#include <thread>

using namespace paramtest;

namespace
{

// Checks a single parameter object through its attributes, its info codes and the
// parameter-setting contexts. Most tests make a knob with the fixture, take its record with
// param(), change it by attribute text, by code or by writing a field, and read the result back.
// Rules runs the same path from a table, applying attribute texts in order before one comparison.
// Each context begun in a test must also be ended there, because contexts stack on the thread and
// one left open would still answer later queries.
class Record : public ParamFixture
{
  protected:
    _param_object *pub(t_param_object *p) { return reinterpret_cast<_param_object *>(p); }
};

TEST_F(Record, SettingContextsCarryKindVariantAndNotify)
{
    t_param_object *p = param(knob());
    ASSERT_NE(p, nullptr);
    // Without a context the state is -1 and notify is 1. A context begun with -1 answers 0
    // instead, so -1 read back means that no context is open for this parameter.
    EXPECT_EQ(param_get_setting_state(pub(p)), -1);
    EXPECT_EQ(param_get_notify_state(pub(p)), 1);
    // The stored variant is 0x900 plus the state, but not every state is kept as given: -1 joins
    // 0, and 7 is stored as 0x902 and reads back as 2.
    struct {
        long state, variant, answered;
    } cases[] = {{-1, 0x900, 0}, {0, 0x900, 0}, {1, 0x901, 1}, {2, 0x902, 2},
                 {3, 0x903, 3},  {4, 0x904, 4}, {7, 0x902, 2}};
    for (auto c : cases) {
        for (long notify : {0L, 1L}) {
            param_begin_setting_state(pub(p), c.state, notify);
            t_eventcontext *ec = eventcontext_get();
            ASSERT_NE(ec, nullptr);
            EXPECT_EQ(ec->kind, 9);
            // Notify travels as a flag bit above the variant, so state 3 with notify gives
            // 0x10000903.
            EXPECT_EQ(ec->variant, c.variant | (notify ? 0x10000000 : 0));
            EXPECT_EQ(ec->object, &p->ob);
            EXPECT_EQ(param_get_setting_state(pub(p)), c.answered);
            EXPECT_EQ(param_get_notify_state(pub(p)), notify);
            param_end_setting_state();
        }
    }
    // Contexts are per parameter and per thread.
    t_param_object *other = param(knob());
    param_begin_setting_state(pub(p), 4, 0);
    EXPECT_EQ(param_get_setting_state(pub(other)), -1);
    // 99 is an answer the query does not give here, so the -1 below must have been written by the
    // other thread, which is joined before the value is read.
    long seen = 99;
    std::thread([&] { seen = param_get_setting_state(pub(p)); }).join();
    EXPECT_EQ(seen, -1);
    // The inner context belongs to the other parameter, so the query for p has to look past it to
    // the outer one and still find 4.
    param_begin_setting_state(pub(other), 1, 1);
    EXPECT_EQ(param_get_setting_state(pub(p)), 4);
    param_end_setting_state();
    param_end_setting_state();
    EXPECT_EQ(param_get_setting_state(pub(p)), -1);
}

TEST_F(Record, InfoCodesNameTheirAttributes)
{
    EXPECT_EQ(object_parameter_type2symbol(-1), gensym(""));
    EXPECT_EQ(object_parameter_type2symbol(0), gensym("parameter_kivval"));
    EXPECT_EQ(object_parameter_type2symbol(18), gensym("parameter_speedlim"));
    // 19 is a gap between named codes and 40 follows the named 39; both get the same answer as -1
    // and 1000, so a caller cannot tell a gap from a code out of range.
    EXPECT_EQ(object_parameter_type2symbol(19), gensym(""));
    EXPECT_EQ(object_parameter_type2symbol(35), gensym("devicestatechanged"));
    EXPECT_EQ(object_parameter_type2symbol(39), gensym("parameter_range"));
    EXPECT_EQ(object_parameter_type2symbol(40), gensym(""));
    EXPECT_EQ(object_parameter_type2symbol(1000), gensym(""));
    EXPECT_EQ(object_parameter_symbol2type(gensym("parameter_units")), 20);
    EXPECT_EQ(object_parameter_symbol2type(gensym("nothing")), -1);
}

struct RuleCase {
    // Slots a row leaves out are null, and the loop in the test stops at the first null, so a row
    // can hold up to three steps and no gaps.
    const char *setup[3]; // attribute=value texts applied in order
    const char *attr;
    double expected;
};

class Rules : public Record, public ::testing::WithParamInterface<RuleCase>
{
};

TEST_P(Rules, AttributeSettersApplyTheirRules)
{
    t_param_object *p = param(knob());
    ASSERT_NE(p, nullptr);
    for (const char *s : GetParam().setup) {
        if (!s)
            break;
        std::string t = s;
        // Every text needs its '='. Without one, eq is npos, eq + 1 wraps to 0, and the whole text
        // would serve as both name and value.
        const size_t eq = t.find('=');
        set(p, t.substr(0, eq).c_str(), t.substr(eq + 1).c_str());
    }
    EXPECT_DOUBLE_EQ(getfloat(p, GetParam().attr), GetParam().expected) << GetParam().attr;
}

// The type comes first in rows that depend on it, since later values are judged against it. Type 1
// caps a maximum of 1000 at 255, and a reversed range is put in order: "10. 2." leaves a minimum
// of 2. A range with a part that is no number is refused whole, so the maximum reads 127 and not
// 2. For type 1, modulation mode 2 falls back to 0 while 9 is clipped to 4.
INSTANTIATE_TEST_SUITE_P(
    Table, Rules,
    ::testing::Values(RuleCase{{"parameter_type=7"}, "parameter_type", 4},
                      RuleCase{{"parameter_type=-1"}, "parameter_type", 0},
                      RuleCase{{"parameter_type=1", "parameter_mmax=1000"}, "parameter_mmax", 255},
                      RuleCase{{"parameter_type=1", "parameter_range=0 1000"}, "parameter_mmax", 255},
                      RuleCase{{"parameter_type=1", "parameter_range=1000 0"}, "parameter_mmin", 0},
                      RuleCase{{"parameter_type=0", "parameter_range=10. 2."}, "parameter_mmin", 2},
                      RuleCase{{"parameter_type=0", "parameter_range=x 2."}, "parameter_mmax", 127},
                      RuleCase{{"parameter_type=1", "parameter_modmode=2"}, "parameter_modmode", 0},
                      RuleCase{{"parameter_type=1", "parameter_modmode=9"}, "parameter_modmode", 4},
                      RuleCase{{"parameter_type=0", "parameter_modmode=1"}, "parameter_modulation_value", 1},
                      RuleCase{{"parameter_type=3", "parameter_invisible=0"}, "parameter_invisible", 1},
                      RuleCase{{"parameter_type=0", "parameter_invisible=5"}, "parameter_invisible", 2},
                      RuleCase{{"parameter_type=2", "parameter_unitstyle=3"}, "parameter_unitstyle", 9},
                      RuleCase{{"parameter_type=0", "parameter_unitstyle=40"}, "parameter_unitstyle", 10},
                      RuleCase{{"parameter_steps=-4"}, "parameter_steps", 0},
                      RuleCase{{"parameter_order=3", "parameter_order=x"}, "parameter_order", 3}));

TEST_F(Record, EnumTypeWithoutItemsGetsTwo)
{
    t_param_object *p = param(knob());
    set(p, "parameter_type", "2");
    // Asserted rather than expected, because the next lines read two items from enumvals. The
    // maximum is the last item's index: 1 for the two default items, 2 once "a b c" is set.
    ASSERT_EQ(p->enumcount, 2);
    EXPECT_EQ(atom_getsym(p->enumvals), gensym("0"));
    EXPECT_EQ(atom_getsym(p->enumvals + 1), gensym("1"));
    EXPECT_DOUBLE_EQ(getfloat(p, "parameter_mmax"), 1);
    set(p, "parameter_enum", "a b c");
    EXPECT_DOUBLE_EQ(p->lmax, 2);
}

TEST_F(Record, SettingInfoByCode)
{
    t_object *k = knob();
    t_param_object *p = param(k);
    set(p, "parameter_type", "1");
    set(p, "parameter_range", "0 10");
    // Written straight into the field, so nothing is output. Code 41 then answers the position
    // within the range: 5 in 0 to 10 gives 0.5.
    p->tarnval = 5;
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(object_parameter_getinfo(k, 41, &ac, &av), 0);
    EXPECT_DOUBLE_EQ(atom_getfloat(av), 0.5);
    sysmem_freeptr(av);
    av = nullptr;
    t_atom one;
    atom_setlong(&one, 3);
    // Code 35 has a name but cannot be set, and 19 has no name; both fail with -1. Compare code 22
    // below, where 0 is returned although nothing changes, so a result of 0 does not prove that a
    // value was written.
    EXPECT_EQ(object_parameter_setinfo(k, 35, 1, &one), -1);
    EXPECT_EQ(object_parameter_setinfo(k, 19, 1, &one), -1);
    // A read-only attribute is left alone, and the call still succeeds.
    p->focus = 0;
    atom_setlong(&one, 1);
    EXPECT_EQ(object_parameter_setinfo(k, 22, 1, &one), 0);
    EXPECT_EQ(p->focus, 0);
    atom_setlong(&one, 7);
    EXPECT_EQ(object_parameter_setinfo(k, 17, 1, &one), 0);
    EXPECT_EQ(p->steps, 7);
}

TEST_F(Record, HostDeviceAbsentKeepsTheCallsDormant)
{
    t_object *k = knob();
    t_param_object *p = param(k);
    // A marker address that must never be dereferenced; it makes sure the null found afterwards
    // was written by the call.
    t_object *dev = reinterpret_cast<t_object *>(1);
    EXPECT_EQ(object_parameter_getplugdevice(k, &dev), 0);
    EXPECT_EQ(dev, nullptr);
    EXPECT_EQ(object_parameter_is_in_Tarn(k), 0);
    EXPECT_EQ(object_parameter_is_in_kivtilde(k), 0);
    p->index = 3;
    EXPECT_EQ(param_object_get_automation_state(reinterpret_cast<_param_object *>(p)), 0);
    EXPECT_EQ(getlong(p, "parameter_learning_mode"), 0);
    long count = 5;
    EXPECT_EQ(object_parameter_getcontextmenuitems(k, &count, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(object_parameter_contextaction(k, 1), 0);
    // Nothing is compared here: the test passes if the gesture call returns normally with no
    // device present.
    param_object_tarn_gesture_begin(reinterpret_cast<_param_object *>(p));
}

} // namespace
