// The small boxes that hold numbers or steer messages: int, bangbang,
// change, gate, grab, float, swap, switch, abs, accum, active, bag, random
// and stripnote.
#include "tests/objects/objects_test_support.h"

using objtest::Box;
using objtest::Case;
using objtest::Lines;

namespace
{

using objtest::BoxCases;

// Storing is silent, so "send nobody_int 9" must leave the 5 as it was. change reports a step from
// zero on outlet 1 and a step to zero on outlet 2, ahead of the value itself; "set 5" moves its
// memory, so the int 5 after it is no change. With "+" it sends 1 for each rise (1, 5 and 7, but
// not 2), and with "-" it sends -1 for a fall. gate clips 7 to its second outlet, reports that 2
// on a bang, and drops input once set to 0.
INSTANTIATE_TEST_SUITE_P(
    Flow, BoxCases,
    testing::Values(Case{"int",
                         "4",
                         {{0, "bang"}, {1, "int 7"}, {0, "float 2.9"}, {0, "bang"}},
                         {"0: int 4", "0: int 2", "0: int 2"}},
                    Case{"i", "", {{0, "set 5"}, {0, "send nobody_int 9"}, {0, "bang"}}, {"0: int 5"}},
                    Case{"bangbang", "3", {{0, "foo"}}, {"2: bang", "1: bang", "0: bang"}},
                    Case{"change",
                         "",
                         {{0, "int 3"}, {0, "int 3"}, {0, "int 4"}, {0, "set 5"}, {0, "int 5"}},
                         {"1: int 1", "0: int 3", "0: int 4"}},
                    Case{"change",
                         "+",
                         {{0, "int 1"}, {0, "int 5"}, {0, "int 2"}, {0, "int 7"}},
                         {"1: int 1", "0: int 1", "0: int 1", "0: int 1"}},
                    Case{"change", "-", {{0, "int 5"}, {0, "int 2"}}, {"1: int 1", "0: int -1"}},
                    Case{"change", "1.5", {{0, "float 2.7"}}, {"0: float 2.7"}},
                    Case{"change",
                         "",
                         {{0, "float 2.7"}, {0, "int 0"}},
                         {"1: int 1", "0: int 2", "2: int 1", "0: int 0"}},
                    Case{"gate",
                         "2",
                         {{0, "int -3"},
                          {1, "foo 1"},
                          {0, "int 7"},
                          {1, "int 2"},
                          {0, "bang"},
                          {0, "int 0"},
                          {1, "int 3"}},
                         {"0: foo 1", "1: int 2", "0: int 2"}}));

// swap sends the new input from its right outlet first, then the stored number from the left; the
// argument types just the stored one, so with 1.5 the int 3 still passes as an int. In switch, -2
// opens inlet 2, which blocks the int 2 in inlet 1 and passes the int 3. 7 is clipped to the last
// input, 3, which the bang then reports, and 0 closes them all.
INSTANTIATE_TEST_SUITE_P(
    Holders, BoxCases,
    testing::Values(Case{"float",
                         "2.5",
                         {{0, "bang"}, {0, "int 3"}, {0, "set 1.25"}, {0, "bang"}},
                         {"0: float 2.5", "0: float 3", "0: float 1.25"}},
                    // The right inlet stores without output; an int there
                    // is converted.
                    Case{"float",
                         "-1.5",
                         {{0, "int 7"}, {1, "int 4"}, {0, "bang"}, {1, "float 0.125"}, {0, "bang"}},
                         {"0: float 7", "0: float 4", "0: float 0.125"}},
                    Case{"swap", "5", {{0, "float 2.7"}}, {"1: int 2", "0: int 5"}},
                    Case{"fswap", "", {{0, "float 2.7"}}, {"1: float 2.7", "0: int 0"}},
                    Case{"swap", "1.5", {{0, "int 3"}}, {"1: int 3", "0: float 1.5"}},
                    Case{"switch",
                         "3 1",
                         {{1, "int 1"},
                          {0, "int -2"},
                          {1, "int 2"},
                          {2, "int 3"},
                          {0, "int 7"},
                          {3, "foo"},
                          {0, "bang"},
                          {0, "int 0"},
                          {3, "int 4"}},
                         {"0: int 1", "0: int 3", "0: foo", "0: int 3"}}));

// accum without a float argument outputs ints: "set -2.5" gives -2, yet adding -2.5 gives -3, and
// 3 * 0.5 = 1.5 gives 2. bag adds a number while its right inlet is nonzero and removes it while
// that is 0. It holds 5 once unless made with "dups", sends the newest first, and keeps its
// contents on a bang but not on "cut". The five draws of "6 1" are fixed by the seed 1, so they
// change if the generator does.
INSTANTIATE_TEST_SUITE_P(
    Utilities, BoxCases,
    testing::Values(
        Case{"abs", "", {{0, "int -3"}, {0, "float -2.5"}}, {"0: int 3", "0: int 2"}},
        Case{"abs", "0.5", {{0, "int -3"}, {0, "float -2.5"}}, {"0: float 3", "0: float 2.5"}},
        Case{"accum",
             "1",
             {{1, "int 2"}, {0, "bang"}, {2, "float 0.5"}, {0, "bang"}},
             {"0: int 3", "0: int 2"}},
        Case{"accum", "1.", {{2, "float 1.5"}, {0, "bang"}}, {"0: float 1.5"}},
        Case{"accum", "", {{0, "set -2.5"}, {0, "bang"}}, {"0: int -2"}},
        Case{"accum", "", {{0, "float -2.5"}}, {"0: int -3"}},
        Case{"active", "", {{0, "int 5"}, {0, "int 0"}}, {"0: int 1", "0: int 0"}},
        Case{"bag",
             "",
             {{1, "int 1"}, {0, "int 5"}, {0, "int 5"}, {0, "int 6"}, {0, "bang"}, {0, "length"}},
             {"0: int 6", "0: int 5", "0: int 2"}},
        Case{
            "bag",
            "",
            {{1, "int 1"}, {0, "int 5"}, {0, "int 6"}, {1, "int 0"}, {0, "int 5"}, {0, "cut"}, {0, "length"}},
            {"0: int 6", "0: int 0"}},
        Case{"bag", "dups", {{0, "list 5 1"}, {0, "list 5 1"}, {0, "bang"}}, {"0: int 5", "0: int 5"}},
        Case{"random", "1", {{0, "bang"}, {0, "bang"}}, {"0: int 0", "0: int 0"}},
        // Every draw goes on from the generator's own table and last value.
        Case{"random",
             "6 1",
             {{0, "bang"}, {0, "bang"}, {0, "bang"}, {0, "bang"}, {0, "bang"}},
             {"0: int 4", "0: int 2", "0: int 2", "0: int 4", "0: int 2"}},
        Case{"stripnote",
             "",
             {{1, "int 0"}, {0, "int 60"}, {1, "int 100"}, {0, "int 60"}},
             {"1: int 100", "0: int 60"}}));

TEST(SmallBoxes, RandomSeedsMakeSequences)
{
    auto draw = [](Box &b) {
        for (int i = 0; i < 8; ++i)
            b.send(0, "bang");
        return b.take();
    };
    Box a("random", "1000 7"), b("random", "1000 7");
    const Lines first = draw(a);
    EXPECT_EQ(first, draw(b));
    for (const std::string &line : first) {
        // Skips the seven characters of "0: int " to reach the number.
        const long v = std::stol(line.substr(7));
        EXPECT_TRUE(v >= 0 && v < 1000) << line;
    }
    // The wide range makes it very unlikely that eight draws from differently seeded boxes agree
    // by chance.
    Box c("random", "100000 0"), d("random", "100000 0");
    EXPECT_NE(draw(c), draw(d)); // made in the same tick, seeded apart
}

TEST(SmallBoxes, RandomDrawsFollowTheShuffledGenerator)
{
    // The box's seed 7 enters the generator negated. State, table and last value live outside the
    // loop because each draw continues from what the one before left in them.
    int32_t state = -7, table[32] = {}, last = 0;
    Box b("random", "100000 7");
    Lines expected;
    for (int i = 0; i < 50; ++i) {
        b.send(0, "bang");
        ran1s(&state, table, &last);
        // The box is expected to reduce the raw value with a remainder, which maps it to 0 through
        // 99999 for this argument.
        expected.push_back("0: int " + std::to_string(last % 100000));
    }
    EXPECT_EQ(b.take(), expected);
}

TEST(SmallBoxes, BangbangClampsItsOutletsAndAccumRefusesASymbol)
{
    // The temporary Box lives until the end of the full expression, so its object is still there
    // while the outlets are counted. The count is held between 2 and 40.
    EXPECT_EQ(outlet_count(Box("bangbang", "0").get()), 2);
    EXPECT_EQ(outlet_count(Box("bangbang", "100").get()), 40);
    console_rows();
    EXPECT_FALSE(Box("accum", "x"));
    EXPECT_TRUE(posted(console_rows(), "accum: bad input arg", POST_LEVEL_ERROR));
}

TEST(SmallBoxes, GrabSubstitutesTheOutletsOfItsTarget)
{
    Box target("trigger", "i i i");
    Box g("grab", "1 grab_target");
    ASSERT_TRUE(target && g);
    // The name is bound after grab was made with it, so grab has to find its target when the
    // message comes, not when it is created.
    gensym("grab_target")->thing = target.get();
    g.send(0, "int 4");
    // Unbound before the boxes are destroyed, so that the symbol, which outlives this test, keeps
    // no pointer to a freed object.
    gensym("grab_target")->thing = nullptr;
    // The first outlet of the trigger leaves through grab; the others go
    // where the trigger's own cords go.
    EXPECT_EQ(g.take(), (Lines{"0: int 4"}));
    EXPECT_EQ(target.take(), (Lines{"2: int 4", "1: int 4"}));
}

TEST(SmallBoxes, GrabSendsOnlyThroughCordsToTheLeftmostInlet)
{
    Box left("+", "1"), right("+", "2");
    Box g("grab", ""); // its cords end at the others: it goes first
    ASSERT_TRUE(g && left && right);
    // grab's right outlet: one cord to a leftmost inlet, one to another.
    void *connection = outlet_nth(g.get(), 1);
    // This cord ends at the right operand of its "+", which is the case that has to be refused
    // with the error below.
    outlet_add(connection, inlet_nth(right.get(), 1));
    outlet_add(connection, inlet_nth(left.get(), 0));
    console_rows();
    g.send(0, "int 4");
    EXPECT_TRUE(posted(console_rows(), "grab: can only connect to leftmost inlet", POST_LEVEL_ERROR));
    // Only the left "+" answered, through grab; the other kept its addend.
    EXPECT_EQ(g.take(), (Lines{"0: int 5", "1: int 4"}));
    EXPECT_TRUE(right.take().empty());
    EXPECT_TRUE(left.take().empty());
    // 1 + 2 = 3 proves the addend untouched; had the 4 reached that inlet, the sum would be 5.
    right.send(0, "int 1");
    EXPECT_EQ(right.take(), (Lines{"0: int 3"}));
}

} // namespace
