// midiin, rtin, sysexin and midiout against the MIDI layer and its loopback driver.
#include "tests/objects/midi_loopback_ports.h"

using objtest::Box;
using objtest::LoopbackPorts;
using objtest::Lines;

namespace
{

using RawMidi = objtest::TwoPortsEach;

// Builds the lines of a box with one outlet: 0x90 becomes "0: int 144".
Lines ints(std::initializer_list<int> values)
{
    Lines out;
    for (int v : values)
        out.push_back("0: int " + std::to_string(v));
    return out;
}

// take empties a box's log, so each check sees just the bytes since the one before. Channel
// messages reach midiin but not sysexin, while system-exclusive data reaches both.
TEST_F(RawMidi, InputBoxesPassTheBytesOfTheirPort)
{
    Box midiin("midiin", "a");
    Box rtin("rtin", "a");
    Box sysexin("sysexin", "a");
    Box anyrt("rtin", "");
    ASSERT_TRUE(midiin && rtin && sysexin && anyrt);
    ports.deliver(ina, {0x90, 60, 100});
    ports.deliver(inb, {0x90, 61, 100});
    EXPECT_EQ(midiin.take(), ints({0x90, 60, 100}));
    EXPECT_TRUE(sysexin.take().empty());
    ports.deliver(ina, {0xF8});
    ports.deliver(ina, {0xF8});
    ports.deliver(inb, {0xFA});
    EXPECT_EQ(rtin.take(), ints({248, 248}));
    // An rtin made without a port hears every port.
    EXPECT_EQ(anyrt.take(), ints({248, 248, 250}));
    EXPECT_TRUE(midiin.take().empty()); // real-time bytes go to rtin alone
    ports.deliver(ina, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
    EXPECT_EQ(sysexin.take(), ints({0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
    EXPECT_EQ(midiin.take(), ints({0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
}

// The message has 3 + 1000 * 4 + 2 = 4005 bytes, 0xF0 and 0xF7 included. The 8 and 9 after its end
// belong to nothing: sysexin must not pass them, and notein must not take them for a note.
TEST_F(RawMidi, SystemExclusiveDataSpansPacketsUntilItsEnd)
{
    Box sysexin("sysexin", "a");
    Box notein("notein", "a 1");
    ASSERT_TRUE(sysexin && notein);
    ports.deliver(ina, {0xF0, 1, 2});
    // A long message arrives packet by packet; nothing is gathered meanwhile.
    for (int i = 0; i < 1000; ++i)
        ports.deliver(ina, {3, 4, 5, 6});
    ports.deliver(ina, {7, 0xF7});
    ports.deliver(ina, {8, 9});
    const Lines got = sysexin.take();
    // Ends the test on a wrong count, because front and back need a list that is not empty.
    ASSERT_EQ(got.size(), 3u + 4000u + 2u);
    EXPECT_EQ(got.front(), "0: int 240");
    EXPECT_EQ(got.back(), "0: int 247");
    ports.deliver(ina, {0x90, 60, 1});
    EXPECT_TRUE(sysexin.take().empty());
    EXPECT_EQ(notein.take(), (Lines{"1: int 1", "0: int 60"}));
}

TEST_F(RawMidi, DisabledBoxesPassNothing)
{
    Box midiin("midiin", "");
    ASSERT_TRUE(midiin);
    // Shows that the box is bound, so the silence below comes from "enable 0" and not from a
    // missing port.
    EXPECT_EQ(objtest::midicommon(midiin)->port, ina);
    midiin.send("enable 0");
    ports.deliver(ina, {0x90, 60, 100});
    EXPECT_TRUE(midiin.take().empty());
}

// Numbers outside a byte, here 300 and -1, are dropped, not limited as noteout does with its data.
// The word in the list is skipped and 248.9 loses its fraction, which leaves six sends of one
// byte.
TEST_F(RawMidi, MidioutSendsEachNumberAsOneByte)
{
    Box out("midiout", "");
    ASSERT_TRUE(out);
    out.send("list 144 60 100");
    out.send("list 176 foo 7");
    out.send("int 300");
    out.send("int -1");
    out.send("float 248.9");
    EXPECT_EQ(ports.take_sent(), (Lines{"Loopback Out 1: 144", "Loopback Out 1: 60", "Loopback Out 1: 100", "Loopback Out 1: 176",
                                        "Loopback Out 1: 7", "Loopback Out 1: 248"}));
    out.send("port none");
    out.send("int 144");
    EXPECT_TRUE(ports.take_sent().empty());
}

} // namespace
