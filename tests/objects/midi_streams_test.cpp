// midiparse and midiformat: byte streams in, channel messages out, and back.
#include "tests/objects/objects_test_support.h"

using objtest::Box;
using objtest::Case;
using objtest::Lines;

namespace
{

using objtest::BoxCases;

// The channel leaves first, then the value, then the raw midievent. The channel is the low half of
// the status byte plus 1, so 225 (224 + 1) gives 2. A status byte holds for later data: after 144
// 60 100, the bytes 62 0 form a second note. A note off (128) lists velocity 0 while its midievent
// keeps 64. Bend bytes 0 64 give 64 * 128 - 8192 = 0, an int with @hires 2 and a float with @hires
// 1; without it the high byte 64 leaves alone. An unfinished message gives nothing, and a bang
// drops the bytes gathered so far.
INSTANTIATE_TEST_SUITE_P(
    Parse, BoxCases,
    testing::Values(
        Case{"midiparse",
             "",
             {{0, "int 144"}, {0, "int 60"}, {0, "int 100"}, {0, "int 62"}, {0, "int 0"}},
             {"6: int 1", "0: list 60 100", "7: midievent 144 60 100", "6: int 1", "0: list 62 0",
              "7: midievent 144 62 0"}},
        Case{"midiparse",
             "",
             {{0, "int 128"}, {0, "int 60"}, {0, "int 64"}},
             {"6: int 1", "0: list 60 0", "7: midievent 128 60 64"}},
        Case{"midiparse",
             "@hires 2",
             {{0, "int 224"}, {0, "int 0"}, {0, "int 64"}},
             {"6: int 1", "5: int 0", "7: midievent 224 0 64"}},
        Case{"midiparse",
             "@hires 1",
             {{0, "int 225"}, {0, "int 0"}, {0, "int 64"}},
             {"6: int 2", "5: float 0", "7: midievent 225 0 64"}},
        Case{"midiparse",
             "",
             {{0, "int 224"}, {0, "int 0"}, {0, "int 64"}},
             {"6: int 1", "5: int 64", "7: midievent 224 0 64"}},
        Case{"midiparse", "", {{0, "int 192"}, {0, "int 5"}}, {"6: int 1", "3: int 5", "7: midievent 192 5"}},
        Case{"midiparse",
             "",
             {{0, "int 60"}, {0, "int 240"}, {0, "int 1"}, {0, "int 144"}, {0, "int 248"}, {0, "int 60"}},
             {}},
        Case{"midiparse", "", {{0, "int 176"}, {0, "int 7"}, {0, "bang"}, {0, "int 100"}}, {}},
        Case{"midiparse",
             "",
             {{0, "int 177"}, {0, "int 7"}, {0, "int 100"}},
             {"6: int 2", "2: list 7 100", "7: midievent 177 7 100"}}));

// The midievent leaves outlet 1 before its single bytes leave outlet 0. Argument 2 is the channel,
// so a note starts with 144 + 1 = 145. The list 60 0 64 becomes a note off with release velocity
// 64, while 60 0 stays a note on. With @hires 2 a bend is offset by 8192 and clipped: 8191 gives
// 16383, sent as 127 127, and -9000 gives 0 0. With @hires 1 the float 0. lands on the centre, 0
// 64. Pitch 200 becomes 200 - 128 = 72, and channel 17 wraps to 1 for the messages after it.
INSTANTIATE_TEST_SUITE_P(
    Format, BoxCases,
    testing::Values(Case{"midiformat",
                         "2",
                         {{0, "list 60 100"}},
                         {"1: midievent 145 60 100", "0: int 145", "0: int 60", "0: int 100"}},
                    Case{"midiformat",
                         "2",
                         {{0, "list 60 0 64"}, {0, "list 60 0"}},
                         {"1: midievent 129 60 64", "0: int 129", "0: int 60", "0: int 64",
                          "1: midievent 145 60 0", "0: int 145", "0: int 60", "0: int 0"}},
                    Case{"midiformat", "2", {{3, "int 5"}}, {"1: midievent 193 5", "0: int 193", "0: int 5"}},
                    Case{"midiformat",
                         "@hires 2",
                         {{5, "int 8191"}, {5, "int -9000"}},
                         {"1: midievent 224 127 127", "0: int 224", "0: int 127", "0: int 127",
                          "1: midievent 224 0 0", "0: int 224", "0: int 0", "0: int 0"}},
                    Case{"midiformat",
                         "@hires 1",
                         {{5, "float -1."}, {5, "float 0."}},
                         {"1: midievent 224 0 0", "0: int 224", "0: int 0", "0: int 0",
                          "1: midievent 224 0 64", "0: int 224", "0: int 0", "0: int 64"}},
                    Case{"midiformat",
                         "",
                         {{5, "int 127"}},
                         {"1: midievent 224 126 127", "0: int 224", "0: int 126", "0: int 127"}},
                    Case{"midiformat",
                         "",
                         {{0, "list 200 1"}},
                         {"1: midievent 144 72 1", "0: int 144", "0: int 72", "0: int 1"}},
                    Case{"midiformat",
                         "3",
                         {{6, "int 17"}, {4, "int 9"}, {2, "list 7 100"}},
                         {"1: midievent 208 9", "0: int 208", "0: int 9", "1: midievent 176 7 100",
                          "0: int 176", "0: int 7", "0: int 100"}}));

TEST(MidiStreams, FormatHasSevenInletsOfItsOwn)
{
    Box f("midiformat", "");
    // An assertion and not an expectation, because the calls below would otherwise go on with a
    // null object.
    ASSERT_TRUE(f);
    EXPECT_EQ(inlet_count(f.get()), 7);
    EXPECT_EQ(f.assist(objects::ASSIST_INLET, 5), "Pitch Bend (0-127)");
    // The leading space is part of the expected text, since the comparison is exact.
    EXPECT_EQ(f.assist(objects::ASSIST_INLET, 6), " Set MIDI Channel");
}

} // namespace
