// The channel-message boxes against the MIDI layer and its loopback driver: what arrives at the
// input boxes from each port, and the bytes the output boxes send.
#include "tests/objects/midi_loopback_ports.h"

#include <atomic>
#include <chrono>
#include <thread>

using objtest::Box;
using objtest::LoopbackPorts;
using objtest::Lines;

namespace
{

using Packet = std::pair<int, std::vector<unsigned char>>; // input port 0 "a" or 1 "b"

// An expected line reads "<outlet>: <message>". Lines stand in the order sent, outlet 0 last in
// each group.
struct InCase {
    const char *cls;
    const char *args;
    std::vector<const char *> messages; // into the left inlet first
    std::vector<Packet> packets;
    Lines expected;
};

// GoogleTest prints a failing row through this operator and would show raw bytes without it.
std::ostream &operator<<(std::ostream &os, const InCase &c)
{
    return os << c.cls << " " << c.args;
}

class InputBoxes : public testing::TestWithParam<InCase>
{
};

// The ports are made first so that the box can bind to them, and as locals die in reverse order
// the box is gone before the MIDI layer is torn down.
TEST_P(InputBoxes, ReceiveFromThePorts)
{
    const InCase &c = GetParam();
    LoopbackPorts ports;
    t_midiportinfo **in = ports.in;
    Box box(c.cls, c.args);
    ASSERT_TRUE(box) << c;
    for (const char *m : c.messages)
        box.send(m);
    // deliver flushes the driver's thread and polls before it returns, so packets arrive in row
    // order and take needs no wait.
    for (const auto &[port, bytes] : c.packets)
        ports.deliver(in[port], bytes);
    EXPECT_EQ(box.take(), c.expected) << c;
}

// The low four bits of the status byte hold the channel less one, and the port's offset is added:
// 0x91 on port b gives 1 + 1 + 16 = 18. A channel argument takes the channel outlet away, and "1"
// hears channel 1 of both ports. Once a port is named, channels count within it, so "a" reports
// 0x93 as 4. In the truncated row the system-exclusive data has ended running status, so the later
// 60 100 makes no note.
INSTANTIATE_TEST_SUITE_P(
    Notes, InputBoxes,
    testing::Values(
        // Channel, velocity, pitch from the right; a note-off has velocity 0;
        // port b's channels follow port a's.
        InCase{"notein",
               "",
               {},
               {{0, {0x90, 60, 100}}, {0, {0x80, 60, 64}}, {1, {0x91, 62, 90}}},
               {"2: int 1", "1: int 100", "0: int 60", "2: int 1", "1: int 0", "0: int 60", "2: int 18",
                "1: int 90", "0: int 62"}},
        // Running status: a packet of data bytes continues the last message.
        InCase{"notein",
               "",
               {},
               {{0, {0x92, 60, 100}}, {0, {61, 0}}},
               {"2: int 3", "1: int 100", "0: int 60", "2: int 3", "1: int 0", "0: int 61"}},
        // Truncated messages and stray bytes inside system-exclusive data are dropped.
        InCase{"notein",
               "",
               {},
               {{0, {0x90, 60}}, {0, {0xF0, 1, 2}}, {0, {3, 4, 0xF7}}, {0, {60, 100}}, {0, {0x90, 0x90, 1}}},
               {}},
        InCase{"notein",
               "1",
               {},
               {{0, {0x90, 60, 100}}, {0, {0x91, 61, 100}}, {1, {0x90, 62, 100}}},
               {"1: int 100", "0: int 60", "1: int 100", "0: int 62"}},
        // A channel above 16 without a port is that channel of the port with its offset.
        InCase{"notein", "17", {}, {{0, {0x90, 60, 100}}, {1, {0x90, 62, 100}}}, {"1: int 100", "0: int 62"}},
        InCase{"notein",
               "a",
               {},
               {{1, {0x90, 60, 100}}, {0, {0x93, 61, 1}}},
               {"2: int 4", "1: int 1", "0: int 61"}},
        // On port b, channel 1 within the port.
        InCase{"notein",
               "b 1",
               {},
               {{0, {0x90, 60, 100}}, {1, {0x90, 62, 100}}, {1, {0x91, 63, 100}}},
               {"1: int 100", "0: int 62"}},
        InCase{"notein", "", {"enable 0"}, {{0, {0x90, 60, 100}}}, {}},
        InCase{"notein", "", {"port none"}, {{0, {0x90, 60, 100}}}, {}},
        InCase{"notein",
               "a",
               {"port nosuchport"},
               {{0, {0x90, 60, 100}}, {1, {0x90, 60, 100}}},
               {"2: int 1", "1: int 100", "0: int 60"}},
        InCase{"notein",
               "a",
               {"b"},
               {{0, {0x90, 60, 100}}, {1, {0x90, 61, 100}}},
               {"2: int 1", "1: int 100", "0: int 61"}}));

// Arguments are the controller (or key), then the channel, and a number that is fixed loses its
// outlet. With 128 the box hears controller 0 and not 7. "b 3" takes 0xA2 from port b but neither
// 0xA1, which is channel 2, nor the same status from port a.
INSTANTIATE_TEST_SUITE_P(
    Controllers, InputBoxes,
    testing::Values(
        InCase{
            "ctlin", "7 1", {}, {{0, {0xB0, 7, 99}}, {0, {0xB0, 8, 98}}, {0, {0xB1, 7, 97}}}, {"0: int 99"}},
        InCase{"ctlin", "7 2", {}, {{0, {0xB0, 7, 99}}, {0, {0xB1, 7, 97}}}, {"0: int 97"}},
        InCase{"ctlin", "", {}, {{0, {0xB2, 7, 99}}}, {"2: int 3", "1: int 7", "0: int 99"}},
        InCase{"ctlin", "128 1", {}, {{0, {0xB0, 7, 99}}, {0, {0xB0, 0, 5}}}, {"0: int 5"}},
        // Listening to controller 7 on any channel: the channel leaves outlet 1.
        InCase{"ctlin", "7", {}, {{0, {0xB3, 7, 1}}}, {"1: int 4", "0: int 1"}},
        InCase{"ctlin", "7 1", {"set 8"}, {{0, {0xB0, 7, 99}}, {0, {0xB0, 8, 98}}}, {"0: int 98"}},
        InCase{"polyin", "60 1", {}, {{0, {0xA0, 60, 30}}, {0, {0xA0, 61, 31}}}, {"0: int 30"}},
        InCase{"polyin",
               "b 3",
               {},
               {{1, {0xA2, 61, 31}}, {1, {0xA1, 61, 32}}, {0, {0xA2, 61, 33}}},
               {"1: int 61", "0: int 31"}}));

// Programs count from 1 at the outlet, so data byte 4 would leave as 5 and 5 leaves as 6. A bend
// is reported by its second data byte, 0x40 = 64, and one that lacks this byte sends nothing.
INSTANTIATE_TEST_SUITE_P(
    OneByte, InputBoxes,
    testing::Values(InCase{"pgmin", "", {}, {{0, {0xC0, 0}}}, {"1: int 1", "0: int 1"}},
                    InCase{"pgmin", "2", {}, {{0, {0xC0, 4}}, {0, {0xC1, 5}}}, {"0: int 6"}},
                    InCase{"touchin", "", {}, {{1, {0xD0, 40}}}, {"1: int 17", "0: int 40"}},
                    InCase{"bendin", "1", {}, {{0, {0xE0, 0x00, 0x40}}}, {"0: int 64"}},
                    InCase{"bendin", "1", {}, {{0, {0xE0, 0x00}}}, {}},
                    InCase{"pgmin", "a 1", {}, {{1, {0xC0, 4}}}, {}},
                    InCase{"pgmin", "", {"port none"}, {{0, {0xC0, 4}}}, {}},
                    InCase{"touchin", "1", {"enable 0"}, {{0, {0xD0, 40}}}, {}}));

// Steps are (inlet, message) pairs in the order they are sent; sent holds one line per MIDI
// message.
struct OutCase {
    const char *cls;
    const char *args;
    std::vector<std::pair<long, const char *>> steps;
    Lines sent;
};

std::ostream &operator<<(std::ostream &os, const OutCase &c)
{
    return os << c.cls << " " << c.args;
}

class OutputBoxes : public testing::TestWithParam<OutCase>
{
};

// Nothing polls here, so what the driver loops back stays queued until take_sent reads it.
TEST_P(OutputBoxes, SendStatusAndDataBytes)
{
    const OutCase &c = GetParam();
    LoopbackPorts ports;
    Box box(c.cls, c.args);
    ASSERT_TRUE(box) << c;
    for (const auto &[inlet, msg] : c.steps)
        box.send(inlet, msg);
    EXPECT_EQ(ports.take_sent(), c.sent) << c;
}

// Inlet 0 sends, the other inlets only store. The status is the message's base plus the channel
// less one: pgmout on channel 16 gives 192 + 15 = 207. Channel 17 becomes channel 1 of the second
// port. Data is held to 0..127, so 200 goes out as 127 and -5 as 0, while programs lose one first,
// 128 becoming 127. A stored channel of 0 sends on channel 1.
INSTANTIATE_TEST_SUITE_P(
    Channels, OutputBoxes,
    testing::Values(
        OutCase{"noteout", "", {{1, "int 100"}, {0, "int 60"}}, {"Loopback Out 1: 144 60 100"}},
        OutCase{"noteout", "17", {{0, "int 60"}}, {"Loopback Out 2: 144 60 0"}},
        OutCase{"noteout", "b 1", {{0, "int 60"}}, {"Loopback Out 2: 144 60 0"}},
        OutCase{"noteout", "2", {{0, "int 200"}, {0, "int -5"}}, {"Loopback Out 1: 145 127 0", "Loopback Out 1: 145 0 0"}},
        OutCase{"noteout", "5", {{2, "int 0"}, {0, "int 60"}}, {"Loopback Out 1: 144 60 0"}},
        // The channel follows the port offsets while no port was named.
        OutCase{"noteout", "", {{2, "int 18"}, {0, "int 61"}}, {"Loopback Out 2: 145 61 0"}},
        OutCase{"noteout", "", {{0, "enable 0"}, {0, "int 60"}}, {}},
        OutCase{"noteout", "", {{0, "port b"}, {0, "float 60.7"}}, {"Loopback Out 2: 144 60 0"}},
        OutCase{"ctlout", "", {{0, "int 64"}}, {"Loopback Out 1: 176 1 64"}},
        OutCase{"ctlout",
                "7 3",
                {{0, "int 64"}, {1, "int 300"}, {0, "int 1"}},
                {"Loopback Out 1: 178 7 64", "Loopback Out 1: 178 127 1"}},
        OutCase{"polyout", "60 2", {{0, "int 30"}}, {"Loopback Out 1: 161 60 30"}},
        OutCase{"pgmout", "", {{0, "int 1"}}, {"Loopback Out 1: 192 0"}},
        OutCase{"pgmout", "", {{1, "int 16"}, {0, "int 128"}}, {"Loopback Out 1: 207 127"}},
        OutCase{"touchout", "3", {{0, "int 50"}}, {"Loopback Out 1: 210 50"}},
        OutCase{"bendout", "", {{0, "int 64"}}, {"Loopback Out 1: 224 0 64"}}));

// A box must still be made when there is no port to bind, and must take an int in that state.
TEST(OutputBoxes, WithoutPortsNothingIsSent)
{
    LoopbackPorts ports(false);
    Box box("noteout", "");
    ASSERT_TRUE(box);
    box.send("int 60");
    EXPECT_TRUE(ports.take_sent().empty());
}

TEST(MidiAssist, TextsFollowTheOutletsABoxHas)
{
    LoopbackPorts ports(false);
    struct Row {
        const char *cls, *args;
        long kind, index;
        const char *text;
    };
    // An argument that removes an outlet shifts the texts: outlet 1 of ctlin is the controller
    // number, but the channel once "7" is given. Index 2 lies past the inlets of pgmout, so its
    // row expects no text to be written.
    const Row rows[] = {
        {"notein", "", objects::ASSIST_OUTLET, 2, " MIDI Channel"},
        {"notein", "", objects::ASSIST_INLET, 0, " port Message Sets MIDI Input Port/Device"},
        {"ctlin", "7", objects::ASSIST_OUTLET, 1, " MIDI Channel"},
        {"ctlin", "", objects::ASSIST_OUTLET, 1, " Controller Number"},
        {"bendin", "", objects::ASSIST_OUTLET, 0, " Pitch Bend Amount"},
        {"noteout", "", objects::ASSIST_INLET, 1, " Velocity (0 for Note-off)"},
        {"pgmout", "", objects::ASSIST_INLET, 1, " MIDI Channel"},
        {"pgmout", "", objects::ASSIST_INLET, 2, "<untouched>"},
    };
    for (const Row &r : rows) {
        Box box(r.cls, r.args);
        ASSERT_TRUE(box) << r.cls;
        EXPECT_EQ(box.assist(r.kind, r.index), r.text) << r.cls << " " << r.args << " " << r.index;
    }
}

// The whole way with the timer thread polling in overdrive: a noteout box
// on the main thread, the driver's thread looping the bytes back, the timer
// thread handing them to the notein box.
TEST(MidiThroughTheLoopback, NoteoutReachesNoteinAcrossThreeThreads)
{
    LoopbackPorts ports;
    // Both boxes name port b, so the channel comes back as 3 and not as 3 + 16 = 19.
    Box out("noteout", "b 3");
    Box in("notein", "b");
    ASSERT_TRUE(out && in);
    sched_init();
    // Set before the timer starts and cleared after it has stopped, so the timer thread sees one
    // value for its whole run.
    std::atomic_ref<char>(g_kiv_preempt).store(1);
    systimer_start();
    for (int pitch = 60; pitch < 70; ++pitch) {
        out.send(1, "int 100");
        out.send(0, ("int " + std::to_string(pitch)).c_str());
    }
    // Without the flush an empty queue could just mean that the driver's thread had not yet
    // returned the bytes.
    object_method(ports.in[1]->driver, gensym("flush"));
    // The wait is bounded to 2000 sleeps of a millisecond, so a stalled timer thread ends in a
    // failed comparison and not in a hang.
    for (int i = 0; i < 2000 && sysmidi_haspacket(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Stopping the timer thread ends its last poll before the log is read.
    systimer_stop();
    std::atomic_ref<char>(g_kiv_preempt).store(0);
    // Ten notes of three lines each; comparing the whole list catches lost, doubled and reordered
    // notes.
    Lines want;
    for (int pitch = 60; pitch < 70; ++pitch)
        want.insert(want.end(), {"2: int 3", "1: int 100", "0: int " + std::to_string(pitch)});
    EXPECT_EQ(in.take(), want);
}

} // namespace
