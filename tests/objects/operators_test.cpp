/*
 * Checks the arithmetic, comparison, logic and shift boxes, mainly through a table. A table row
 * makes one box, sends its steps in order and compares the whole output log once at the end, so a
 * step that should stay silent is proved by the absence of its line. Separate tests cover what
 * lines out of an outlet can't show: refused arguments, assist texts, direct method calls and the
 * help name.
 */
#include "tests/objects/objects_test_support.h"

#include <cmath>

using objtest::Box;
using objtest::Lines;

namespace
{

struct OpCase {
    const char *op;
    const char *args;
    // Each step: inlet, message; the expected lines after all steps.
    std::vector<std::pair<long, const char *>> steps;
    Lines expected;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OpCase; without it a failing row is not named in readable form.
std::ostream &operator<<(std::ostream &os, const OpCase &c)
{
    return os << c.op << " " << c.args;
}

class Operators : public testing::TestWithParam<OpCase>
{
};

TEST_P(Operators, ComputeAsTheirTableSays)
{
    const OpCase &c = GetParam();
    Box box(c.op, c.args);
    ASSERT_TRUE(box) << c.op << " " << c.args;
    for (const auto &[inlet, msg] : c.steps)
        box.send(inlet, msg);
    EXPECT_EQ(box.take(), c.expected) << c.op << " " << c.args;
}

// The argument's type picks the arithmetic: with 5, the float 2.9 is cut to 2 and gives 7, while
// 1.5 turns 2 into 3.5. A list sets the right operand first, so 3 4 gives 3 - 4 = -1. An int
// division by 0 leaves the 7 as it is, but 0. gives inf or nan. Shift counts wrap at 64: 64 acts
// as 0 and -1 as 63. The smallest int divided by -1 has no int result, and plain C++ leaves that
// undefined, so those rows pin down the wrapped value and the remainder 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, Operators,
    testing::Values(
        OpCase{"+", "5", {{0, "int 3"}, {0, "float 2.9"}, {0, "bang"}}, {"0: int 8", "0: int 7", "0: int 7"}},
        OpCase{"+", "1.5", {{0, "int 2"}}, {"0: float 3.5"}},
        OpCase{">", "1.5", {{0, "int 2"}}, {"0: int 1"}}, OpCase{"-", "10", {{0, "list 3 4"}}, {"0: int -1"}},
        OpCase{"/", "0", {{0, "int 7"}}, {"0: int 7"}}, OpCase{"/", "", {{0, "int 7"}}, {"0: int 7"}},
        OpCase{"/", "2", {{0, "int 7"}, {0, "int -7"}}, {"0: int 3", "0: int -3"}},
        OpCase{"%", "3", {{0, "int -7"}}, {"0: int -1"}},
        OpCase{"/", "4.", {{0, "int 1"}}, {"0: float 0.25"}},
        OpCase{"/", "0.", {{0, "int 1"}, {0, "int 0"}}, {"0: float inf", "0: float nan"}},
        OpCase{
            "%", "0.", {{0, "float 5.5"}, {1, "int 0"}, {0, "float 5.5"}}, {"0: float 0.5", "0: float nan"}},
        OpCase{">>", "1", {{0, "int -8"}}, {"0: int -4"}}, OpCase{"<<", "64", {{0, "int 5"}}, {"0: int 5"}},
        OpCase{"<<", "-1", {{0, "int 1"}}, {"0: int -9223372036854775808"}},
        OpCase{"==", "3", {{0, "float 3.7"}}, {"0: int 1"}},
        OpCase{"==", "3.", {{0, "float 3.7"}}, {"0: int 0"}},
        OpCase{"*", "2", {{0, "set 4"}, {0, "bang"}}, {"0: int 8"}}, OpCase{"*", "2", {{0, "set 4"}}, {}},
        OpCase{"/", "0", {{1, "int 0"}, {0, "int 9"}}, {"0: int 9"}},
        OpCase{"+", "0", {{1, "float 2.9"}, {0, "int 1"}}, {"0: int 3"}},
        OpCase{"&&", "1", {{0, "int 2"}, {0, "int 0"}}, {"0: int 1", "0: int 0"}},
        OpCase{"|", "5", {{0, "int 2"}}, {"0: int 7"}},
        OpCase{"+", "9223372036854775807", {{0, "int 1"}}, {"0: int -9223372036854775808"}},
        OpCase{"/", "-1", {{0, "int -9223372036854775808"}}, {"0: int -9223372036854775808"}},
        OpCase{"%", "-1", {{0, "int -9223372036854775808"}}, {"0: int 0"}}));

TEST(OperatorBoxes, IntOnlyOperatorsRefuseAFloatArgument)
{
    for (const char *op : {"&&", "<<", "&", "||", "|", ">>"}) {
        // The result is dropped on purpose: rows from an earlier operator must not satisfy the
        // check below.
        console_rows();
        Box box(op, "2.5");
        EXPECT_FALSE(box) << op;
        EXPECT_TRUE(posted(console_rows(), "int only", POST_LEVEL_ERROR)) << op;
    }
}

TEST(OperatorBoxes, AssistTextsAndOperatorName)
{
    Box box("<=", "1");
    ASSERT_TRUE(box);
    EXPECT_EQ(box.assist(objects::ASSIST_INLET, 0), "Set Left Operand, Trigger the Calculation");
    EXPECT_EQ(box.assist(objects::ASSIST_INLET, 1), "Set Right Operand");
    EXPECT_EQ(box.assist(objects::ASSIST_OUTLET, 0), "Result = Left <= Right");
    char name[16] = {};
    object_method(box.get(), gensym("opname"), name);
    EXPECT_STREQ(name, "<=");
    // Starts at 0 so that the 1 has to come from the method, which is asked about inlet 1, the
    // right operand.
    char cold = 0;
    object_method(box.get(), gensym("inletinfo"), nullptr, reinterpret_cast<void *>(1), &cold);
    EXPECT_EQ(cold, 1);
}

TEST(OperatorBoxes, HelpGoesToTheLongName)
{
    // No Box is made in this test, so nothing else does the set-up that the Box constructor does
    // elsewhere.
    kiv_internals_init();
    char file[512] = {};
    EXPECT_EQ(nametab_filename(file, gensym("+")), 1);
    EXPECT_STREQ(file, "plus");
}

} // namespace
