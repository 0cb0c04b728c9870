// trigger, pack, unpack and select: the cases their users rely on, as
// tables of messages in and lines out.
#include "tests/objects/objects_test_support.h"

using objtest::Box;
using objtest::Lines;

namespace
{

using objtest::Case;

using objtest::BoxCases;

// Outlets fire from right to left, so "b i" sends int 5 from outlet 1 before the bang. An argument
// that is no type letter is a constant: "l 0" sends 0 and "foo i" sends foo whatever comes in, and
// "a" counts as such a constant too. A bang reaches i and f as 0. The unreplaced "#1" acts as an
// int and takes the first list element. No argument means two int outlets, and an empty list sends
// nothing, not even a bang.
INSTANTIATE_TEST_SUITE_P(
    Trigger, BoxCases,
    testing::Values(
        Case{"trigger", "b i", {{0, "int 5"}}, {"1: int 5", "0: bang"}},
        Case{"trigger", "f i", {{0, "float 2.7"}}, {"1: int 2", "0: float 2.7"}},
        Case{"trigger", "l 0", {{0, "list 1 2"}}, {"1: int 0", "0: list 1 2"}},
        Case{"trigger", "foo i", {{0, "int 3"}}, {"1: int 3", "0: foo"}},
        Case{"trigger", "i f", {{0, "bang"}}, {"1: float 0", "0: int 0"}},
        Case{"t", "#1", {{0, "list 4 5"}}, {"0: int 4"}}, Case{"trigger", "a", {{0, "int 9"}}, {"0: a"}},
        Case{"trigger", "", {{0, "int 6"}}, {"1: int 6", "0: int 6"}},
        Case{"trigger", "s l", {{0, "foo 1"}, {0, "int 2"}}, {"1: foo 1", "0: foo 1", "1: int 2", "0: "}},
        Case{"trigger", "b", {{0, "list"}}, {}}));

// The left inlet stores and sends, the others store silently. Values take the type of their slot:
// 2.7 becomes 2 in an int slot, and a symbol there becomes 0. A list fills slots from its inlet
// rightwards and the excess is dropped, so 1 2 3 4 into inlet 1 of three leaves 0 1 2. A symbol in
// the first slot becomes the selector, hence "foo 1" without "list". nth counts from 1, so 0 and 4
// are out of range for three slots. The log prints a float 5 as 5, so these lines don't show an
// element's type.
INSTANTIATE_TEST_SUITE_P(
    Pack, BoxCases,
    testing::Values(Case{"pack", "", {{1, "int 3"}, {0, "int 1"}}, {"0: list 1 3"}},
                    Case{"pack", "0 0.", {{1, "int 5"}, {0, "float 2.7"}}, {"0: list 2 5"}},
                    Case{"pack", "foo 1", {{0, "bang"}}, {"0: foo 1"}},
                    Case{"pack", "i f s", {{0, "bang"}}, {"0: list 0 0 s"}},
                    Case{"pack", "0 0 0", {{0, "list 1 2 3 4"}}, {"0: list 1 2 3"}},
                    Case{"pack", "0 0 0", {{1, "list 1 2 3 4"}, {0, "bang"}}, {"0: list 0 1 2"}},
                    Case{"pack", "s 0", {{0, "foo 7"}}, {"0: foo 7"}},
                    Case{"pack", "0 0", {{0, "foo 7"}}, {"0: list 0 7"}},
                    Case{"pack",
                         "1 2.5 x",
                         {{0, "nth 0"}, {0, "nth 4"}, {0, "nth 2"}, {0, "nth 3"}},
                         {"0: float 2.5", "0: x"}},
                    Case{"pack", "0 0", {{0, "set 4 5"}, {1, "bang"}}, {}}));

// Elements leave from right to left, each converted to its outlet's type: 1.5 leaves an int outlet
// as 1 and 2 leaves a float outlet as float 2. Surplus elements are dropped. A bang sends the
// stored values, which start as the arguments.
INSTANTIATE_TEST_SUITE_P(
    Unpack, BoxCases,
    testing::Values(Case{"unpack", "", {{0, "list 1 2 3"}}, {"1: int 2", "0: int 1"}},
                    Case{"unpack", "0 0.", {{0, "list 1.5 2"}}, {"1: float 2", "0: int 1"}},
                    Case{"unpack", "s s", {{0, "foo bar"}}, {"1: bar", "0: foo"}},
                    Case{"unpack", "s s", {{0, "foo bar baz"}}, {"1: bar", "0: foo"}},
                    Case{"unpack", "0", {{0, "symbol x"}, {0, "bang"}}, {"0: int 0", "0: int 0"}},
                    Case{"unpack", "1 2.5 x", {{0, "bang"}}, {"2: x", "1: float 2.5", "0: int 1"}}));

// Input that matches nothing leaves the last outlet. An int argument cuts a float before
// comparing, so 1.9 matches 1 unless @exact is on. With a single argument, inlet 1 replaces the
// value, and a list does so with its second element before comparing the first: 3 3 matches, 3 4
// does not. With the duplicate arguments 1 1 just the first outlet fires, unlike route below.
INSTANTIATE_TEST_SUITE_P(
    Select, BoxCases,
    testing::Values(
        Case{"select", "1 2", {{0, "float 1.9"}}, {"0: bang"}},
        Case{"select", "1 2 @exact 1", {{0, "float 1.9"}}, {"2: float 1.9"}},
        Case{"select", "1.5", {{0, "int 1"}}, {"1: int 1"}},
        Case{"select", "1.5", {{1, "int 7"}, {0, "int 7"}, {0, "float 7.3"}}, {"0: bang", "0: bang"}},
        Case{"select", "", {{0, "list 3 3"}, {0, "list 3 4"}}, {"0: bang", "1: int 3"}},
        Case{"select",
             "foo bar",
             {{0, "bar"}, {0, "symbol baz"}, {0, "bang"}},
             {"1: bang", "2: symbol baz", "2: symbol bang"}},
        Case{"select", "bang 1", {{0, "bang"}}, {"0: bang"}},
        Case{"select", "1 1", {{0, "int 1"}}, {"0: bang"}},
        Case{"select", "@exact 1", {{0, "int 0"}, {0, "list 5 5"}}, {"0: bang", "1: int 5"}}));

// Duplicate arguments all fire here, so 1 leaves outlets 0 and 2 of "1 2 1". A lone float 1. does
// not match the int 1, but it does at the head of a list. 16777217 matches 16777216. because
// single precision can't hold 2^24 + 1 and rounds it down. route strips the matched word, and what
// follows becomes the message: "foo bar 3" leaves as "bar 3". routepass keeps it. messfilt sends
// its duplicates from right to left.
INSTANTIATE_TEST_SUITE_P(
    Route, BoxCases,
    testing::Values(Case{"route", "1 2 1", {{0, "int 1"}, {0, "int 3"}}, {"0: bang", "2: bang", "3: int 3"}},
                    Case{"route", "1", {{0, "float 1."}, {0, "list 1. 5"}}, {"1: float 1", "0: int 5"}},
                    Case{"route", "16777217", {{0, "list 16777216. 9"}}, {"0: int 9"}},
                    Case{"route",
                         "foo",
                         {{0, "foo 1 2"}, {0, "foo bar 3"}, {0, "foo"}},
                         {"0: list 1 2", "0: bar 3", "0: bang"}},
                    Case{"routepass", "foo", {{0, "foo 1 2"}}, {"0: foo 1 2"}},
                    Case{"route", "list", {{0, "list 3 4"}, {0, "list a b"}}, {"0: list 3 4", "1: list a b"}},
                    Case{"route", "int", {{0, "int 5"}, {0, "list 5 6"}}, {"0: int 5", "1: list 5 6"}},
                    Case{"route", "foo", {{1, "int 7"}, {0, "int 7"}}, {"0: bang"}},
                    Case{"route", "", {{0, "int 0"}}, {"0: bang"}},
                    Case{"route", "bang", {{0, "bang"}}, {"0: bang"}}, Case{"route", "0", {{0, "list"}}, {}},
                    Case{"messfilt", "int float", {{0, "int 3"}, {0, "bang"}}, {"0: int 3", "2: bang"}},
                    Case{"messfilt", "foo foo", {{0, "foo 1"}}, {"1: int 1", "0: int 1"}},
                    Case{"messfilt", "3 foo", {{0, "foo"}, {0, "int 3"}}, {"1: bang", "2: int 3"}}));

TEST(Routing, AssistTexts)
{
    Box t("trigger", "b i 3");
    // The order number counts from the right: of three outlets, outlet 0 fires last and is number
    // 3.
    EXPECT_EQ(t.assist(objects::ASSIST_OUTLET, 0), "Output Order 3 (bang)");
    EXPECT_EQ(t.assist(objects::ASSIST_OUTLET, 2), "Output Order 1 (3)");
    Box p("pack", "0 0. x");
    EXPECT_EQ(p.assist(objects::ASSIST_INLET, 0), "int to be Element 1 In List, Causes Output");
    EXPECT_EQ(p.assist(objects::ASSIST_INLET, 2), "symbol to be Element 3 In List");
    Box s("select", "foo 2");
    EXPECT_EQ(s.assist(objects::ASSIST_INLET, 1), "Set Value (foo) to Match");
    EXPECT_EQ(s.assist(objects::ASSIST_OUTLET, 1), "bang if Input Matches 2");
    EXPECT_EQ(s.assist(objects::ASSIST_OUTLET, 2), "Input if Input Doesn't Match");
    Box r("routepass", "foo 3");
    EXPECT_EQ(r.assist(objects::ASSIST_INLET, 2), "Change Selector for Match 3");
    char help[32] = {};
    object_method(r.get(), gensym("helpname"), help);
    EXPECT_STREQ(help, "routepass");
}

TEST(Routing, PackSendReachesANamedObjectAndReportsAMissingName)
{
    Box p("pack", "foo 1");
    console_rows();
    p.send(0, "send");
    EXPECT_TRUE(posted(console_rows(), "missing or incorrect arguments to send", POST_LEVEL_ERROR));
    p.send(0, "send nobody_has_this_name");
    // A name that belongs to no object must not make the stored list leave the outlet instead.
    EXPECT_TRUE(p.take().empty());
}

} // namespace
