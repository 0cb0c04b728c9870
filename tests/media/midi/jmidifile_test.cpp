// Standard MIDI files through the jmidifile object: a format 1 file with a
// tempo track read as one merged sequence and written back track for
// track; recorded bytes written at 960 ticks per quarter note; the initial
// delay, a refused delay, and malformed byte streams and files.
#include "media/midi/jmidifile.h"

#include "kernel/files/files_test_support.h"
#include "kiv.h"
#include "support/kernel_fixtures.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// Drives one jmidifile object, made afresh for each test, through messages sent by name. The suite
// runs jmidifile_initclass before the first object is made by its class name. Tests fill the
// object from a file or byte by byte, then look at it in two ways: events() copies out the merged
// sequence, and load() parses a written file with JUCE, so that the object's writer is not judged
// by its own reader. Files go to a folder that each test asks for anew.
class MidiFiles : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        kivtest::scratch();
        jmidifile_initclass();
    }
    void SetUp() override
    {
        dir = kivtest::fresh_folder("midi");
        x = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jmidifile")));
        ASSERT_TRUE(x);
    }
    void TearDown() override { object_free(x); }
    // All three argument slots are passed each time, the unused ones null. Integers travel cast to
    // pointers and doubles by address; the returned pointer is really a number, 0 or -1 for most
    // messages, a count or a length for others.
    long send(const char *message, void *a = nullptr, void *b = nullptr, void *c = nullptr)
    {
        return long(reinterpret_cast<t_atom_long>(object_method(x, gensym(message), a, b, c)));
    }
    long read(const std::string &path) { return send("read", const_cast<char *>(path.c_str()), nullptr); }
    // With multi at 1 the tracks of the file last read are written separately; with 0 the sequence
    // goes out as a single track.
    long write(const std::string &path, long multi)
    {
        return send("write", const_cast<char *>(path.c_str()), nullptr, reinterpret_cast<void *>(multi));
    }
    std::vector<t_midifile_event> events()
    {
        std::vector<t_midifile_event> out;
        const long n = send("getnumevents");
        for (long i = 0; i < n; i++) {
            t_midifile_event e{};
            // The index itself is the first argument, not its address.
            EXPECT_EQ(send("getevent", reinterpret_cast<void *>(i), &e), 0);
            out.push_back(e);
        }
        return out;
    }
    static juce::MidiFile load(const std::string &path)
    {
        juce::MidiFile mf;
        juce::FileInputStream in(juce::File(juce::String::fromUTF8(path.c_str())));
        // A failed load is reported but does not stop the test, which goes on with whatever was
        // parsed.
        EXPECT_TRUE(in.openedOk() && mf.readFrom(in)) << path;
        return mf;
    }
    std::string dir;
    t_object *x = nullptr;
};

TEST_F(MidiFiles, FormatOneReadMergedAndWrittenBackTrackForTrack)
{
    juce::MidiFile mf;
    mf.setTicksPerQuarterNote(480);
    juce::MidiMessageSequence tempo, a, b;
    // A quarter note lasts 1000 ms here, so 480 ticks are one second and the four notes events
    // fall at 0, 500, 1000 and 1500 ms.
    tempo.addEvent(juce::MidiMessage::tempoMetaEvent(1000000), 0); // 60 bpm
    a.addEvent(juce::MidiMessage::noteOn(1, 60, uint8_t(100)), 0);
    a.addEvent(juce::MidiMessage::noteOff(1, 60), 480);
    b.addEvent(juce::MidiMessage::noteOn(2, 64, uint8_t(90)), 240);
    b.addEvent(juce::MidiMessage::noteOff(2, 64), 720);
    // The order fixes the track numbers checked below: tempo is 0, a is 1 and b is 2.
    for (auto *t : {&tempo, &a, &b})
        mf.addTrack(*t);
    const std::string src = dir + "/three.mid";
    {
        // The inner block closes the stream, so the file is complete on disk before the object
        // reads it.
        juce::FileOutputStream out(juce::File(juce::String::fromUTF8(src.c_str())));
        ASSERT_TRUE(out.openedOk() && mf.writeTo(out, 1));
    }
    ASSERT_EQ(read(src), 0);
    const auto ev = events();
    ASSERT_EQ(ev.size(), 4u);        // no meta events
    EXPECT_NEAR(ev[1].time, 500, 1); // tick 240 at 60 bpm
    EXPECT_NEAR(ev[3].time, 1500, 1);

    const std::string back = dir + "/back.mid";
    ASSERT_EQ(write(back, 1), 0);
    const juce::MidiFile again = load(back);
    ASSERT_EQ(again.getNumTracks(), 3);
    // The resolution doubles from 480 to 960, so the first note of b moves from tick 240 to 480
    // while its time stays at 500 ms.
    EXPECT_EQ(again.getTimeFormat(), 960);
    bool tempofirst = false;
    for (int i = 0; i < again.getTrack(0)->getNumEvents(); i++)
        tempofirst = tempofirst || again.getTrack(0)->getEventPointer(i)->message.isTempoMetaEvent();
    EXPECT_TRUE(tempofirst);
    EXPECT_TRUE(again.getTrack(2)->getEventPointer(0)->message.isNoteOn());
    EXPECT_EQ(again.getTrack(2)->getEventPointer(0)->message.getNoteNumber(), 64);
    EXPECT_NEAR(again.getTrack(2)->getEventPointer(0)->message.getTimeStamp(), 480, 1); // 500 ms at 60 bpm
}

TEST_F(MidiFiles, RecordedBytesAtNineHundredSixtyTicks)
{
    const struct {
        double time;
        uint8_t byte;
    } k_bytes[] = {{0, 144}, {0, 60}, {0, 100}, {500, 128}, {500, 60}, {500, 0}};
    std::vector<long> used;
    for (const auto &k : k_bytes) {
        t_midifile_byte b{k.time, k.byte};
        used.push_back(send("addbyte", &b));
    }
    // addbyte gives 0 while a message is incomplete and, on the byte that completes it, the
    // message's length: 3 for a note-on or note-off.
    EXPECT_EQ(used, (std::vector<long>{0, 0, 3, 0, 0, 3}));
    const std::string path = dir + "/rec.mid";
    ASSERT_EQ(write(path, 0), 0);
    const juce::MidiFile mf = load(path);
    ASSERT_EQ(mf.getNumTracks(), 1);
    EXPECT_EQ(mf.getTimeFormat(), 960);
    const juce::MidiMessageSequence *t = mf.getTrack(0);
    // Two or more, as the parsed track may also hold meta events such as the end of track. The
    // note-off must still be second.
    ASSERT_GE(t->getNumEvents(), 2);
    EXPECT_TRUE(t->getEventPointer(1)->message.isNoteOff());
    EXPECT_EQ(t->getEventPointer(1)->message.getTimeStamp(), 960); // 500 ms at 120 bpm
    EXPECT_EQ(write(dir + "/none.mid", 1), -1);                    // no file was read
}

TEST_F(MidiFiles, DelaysAndRefusals)
{
    for (auto [time, byte] : std::vector<std::pair<double, uint8_t>>{
             {50, 144}, {50, 60}, {50, 100}, {400, 128}, {400, 60}, {400, 0}}) {
        t_midifile_byte b{time, byte};
        send("addbyte", &b);
    }
    double minus = -100;
    // The first event is at 50 ms and would land at -50. The whole shift is refused, and the next
    // check shows that the event did not move.
    EXPECT_EQ(send("delayevents", &minus), -1); // would start before 0
    EXPECT_NEAR(events()[0].time, 50, 1e-6);
    double zero = 0;
    EXPECT_EQ(send("delayevents", &zero), -1);
    double later = 250;
    EXPECT_EQ(send("setinitialdelay", &later), 0);
    EXPECT_NEAR(events()[0].time, 250, 1e-6);
    EXPECT_NEAR(events()[1].time, 400, 1e-6); // the others stay
    double negative = -1;
    EXPECT_EQ(send("setinitialdelay", &negative), -1);
    double twice = 2;
    send("scaleevents", &twice);
    // 400 ms doubled. The refused setinitialdelay before it left no trace on this event either.
    EXPECT_NEAR(events()[1].time, 800, 1e-6);
}

// A file of one track of notes: its reader holds some forty times its size,
// so one past what any user's MIDI file needs is refused unread.
TEST_F(MidiFiles, AFileLargerThanAUsersMidiFilesIsRefused)
{
    auto file_of = [&](const std::string &name, size_t notes) {
        std::string track;
        // The first note brings its status byte and takes four bytes; the others rely on running
        // status and take three. A million notes thus make a track of 4 + 999999 * 3 + 4 = 3000005
        // bytes. The explicit lengths keep the zero bytes, at which a plain literal would be cut.
        for (size_t i = 0; i < notes; i++)
            track += i == 0 ? std::string("\x00\x90\x3c\x40", 4) : std::string("\x00\x3c\x40", 3);
        track += std::string("\x00\xff\x2f\x00", 4);
        const uint32_t n = uint32_t(track.size());
        std::string bytes = std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk", 18);
        // The track length is written high byte first, as the format requires.
        for (int shift : {24, 16, 8, 0})
            bytes += char((n >> shift) & 0xff);
        const std::string path = dir + "/" + name;
        // The temporary stream is closed at the end of this statement, before the path is handed
        // to the reader.
        std::ofstream(path, std::ios::binary) << bytes << track;
        return path;
    };
    EXPECT_EQ(read(file_of("large.mid", 1000000)), 0) << "a file of a million notes is read";
    // At least, not exactly: the same key is struck over and over without a note-off, and pairing
    // may add some.
    EXPECT_GE(events().size(), 1000000u);
    EXPECT_EQ(read(file_of("huge.mid", 6000000)), -1) << "a file of 18 MB is refused";
}

// The reader's own pass gives what the toolkit's file reader gave, merged:
// tempo changes in two tracks, a note struck again before its note-off (a
// note-off added), a note-off and a note-on at one tick, meta events and
// controllers between them.
TEST_F(MidiFiles, ReadAsTheToolkitsReaderMergesIt)
{
    juce::MidiFile mf;
    mf.setTicksPerQuarterNote(96);
    juce::MidiMessageSequence tempo, a, b;
    tempo.addEvent(juce::MidiMessage::tempoMetaEvent(400000), 0);
    tempo.addEvent(juce::MidiMessage::tempoMetaEvent(900000), 200);
    tempo.addEvent(juce::MidiMessage::textMetaEvent(1, "x"), 50);
    b.addEvent(juce::MidiMessage::tempoMetaEvent(250000), 500);
    for (int i = 0; i < 60; i++) {
        const int note = 60 + i % 5;
        a.addEvent(juce::MidiMessage::noteOn(1, note, uint8_t(90)), i * 24.0);
        // Every third note gets no note-off of its own, and the keys come round every five notes.
        // Track b strikes the same keys on the same channel, so notes also overlap across the
        // tracks.
        if (i % 3)
            a.addEvent(juce::MidiMessage::noteOff(1, note), i * 24.0 + 24); // at the next note-on's tick
        b.addEvent(juce::MidiMessage::controllerEvent(2, 7, i), i * 17.0);
        b.addEvent(juce::MidiMessage::noteOn(1, note, uint8_t(50)), i * 31.0);
    }
    for (auto *t : {&tempo, &a, &b})
        mf.addTrack(*t);
    const std::string src = dir + "/mixed.mid";
    {
        juce::FileOutputStream out(juce::File(juce::String::fromUTF8(src.c_str())));
        ASSERT_TRUE(mf.writeTo(out));
    }
    juce::MidiFile reference = load(src);
    // Must come before the meta events are deleted, because the conversion needs the tempo
    // changes, and those of every track count for all tracks.
    reference.convertTimestampTicksToSeconds();
    juce::MidiMessageSequence merged;
    for (int t = 0; t < reference.getNumTracks(); t++)
        merged.addSequence(*reference.getTrack(t), 0);
    // Runs backwards so that a deletion does not shift the events still to be visited.
    for (int i = merged.getNumEvents(); --i >= 0;)
        if (merged.getEventPointer(i)->message.isMetaEvent())
            merged.deleteEvent(i, false);
    // Pairs again after the merge, since pairing within one track cannot see a key that the other
    // track strikes again.
    merged.updateMatchedPairs();

    ASSERT_EQ(read(src), 0);
    const std::vector<t_midifile_event> got = events();
    ASSERT_EQ(long(got.size()), long(merged.getNumEvents()));
    for (size_t i = 0; i < got.size(); i++) {
        const juce::MidiMessage &m = merged.getEventPointer(int(i))->message;
        EXPECT_NEAR(got[i].time, m.getTimeStamp() * 1000.0, 1e-6) << i;
        // Stops the test on a different length, so that the comparison below covers ranges of
        // equal size.
        ASSERT_EQ(got[i].length, m.getRawDataSize()) << i;
        EXPECT_EQ(std::vector<uint8_t>(got[i].bytes, got[i].bytes + got[i].length),
                  std::vector<uint8_t>(m.getRawData(), m.getRawData() + m.getRawDataSize()))
            << i;
    }
}

TEST_F(MidiFiles, ANoteEndingOnItsOwnTickStaysInTheFilesOrder)
{
    // Key 60 struck and ended at tick 0 (a drum hit); key 62 ended and
    // struck again at tick 96 (legato), then ended at 192.
    juce::MidiFile mf;
    mf.setTicksPerQuarterNote(96);
    juce::MidiMessageSequence t;
    t.addEvent(juce::MidiMessage::noteOn(1, 62, uint8_t(80)), 0);
    t.addEvent(juce::MidiMessage::noteOn(1, 60, uint8_t(100)), 0);
    // Order within a tick matters both ways: with note-offs moved first, key 60 would end before
    // it starts and go on sounding; with note-ons first, the note-off at tick 96 would end the new
    // note on key 62.
    t.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
    t.addEvent(juce::MidiMessage::noteOff(1, 62), 96);
    t.addEvent(juce::MidiMessage::noteOn(1, 62, uint8_t(81)), 96);
    t.addEvent(juce::MidiMessage::noteOff(1, 62), 192);
    mf.addTrack(t);
    const std::string src = dir + "/drum.mid";
    {
        juce::FileOutputStream out(juce::File(juce::String::fromUTF8(src.c_str())));
        ASSERT_TRUE(mf.writeTo(out));
    }
    ASSERT_EQ(read(src), 0);
    std::vector<std::vector<int>> got;
    // The mask drops the channel, leaving the kind of message to compare with the key and the
    // rounded time.
    for (const t_midifile_event &e : events())
        got.push_back({int(std::lround(e.time)), e.bytes[0] & 0xf0, e.bytes[1]});
    // No tempo is set, so 120 bpm holds: 96 ticks are one quarter note, 500 ms, and tick 192 is
    // 1000 ms.
    const std::vector<std::vector<int>> want = {{0, 0x90, 62},   {0, 0x90, 60},   {0, 0x80, 60},
                                                {500, 0x80, 62}, {500, 0x90, 62}, {1000, 0x80, 62}};
    EXPECT_EQ(got, want);
}

TEST_F(MidiFiles, MalformedInputIsToleratedOrRefused)
{
    // Logged on the system log, and taken as a message of what was buffered.
    t_midifile_byte end{0, 247};
    // The returned length is 1: the lone 247 is a whole message by itself.
    EXPECT_EQ(send("addbyte", &end), 1);

    // Strings with zero bytes inside need their length given, or they would end at the first one.
    const std::vector<std::string> k_broken = {
        "",
        "MThd",
        std::string("MThd\0\0\0\6\0\1\0\2\1\xe0", 14),                         // tracks promised, none there
        std::string("MThd\0\0\0\6\0\1\0\1\1\xe0MTrk\0\0\0\x40\0\x90\x3c", 25), // a track past the end
        std::string("MThd\0\0\0\6\0\1\0\1\1\xe0MTrk\0\0\0\4\0\x3c\x40\0", 22), // running status first
        std::string("MThd\xff\xff\xff\xff\0\1\0\1\1\xe0", 14),                 // absurd header length
    };
    int n = 0;
    for (const std::string &bytes : k_broken) {
        const std::string path = dir + "/broken" + std::to_string(++n) + ".mid";
        kivtest::write_file(path, bytes);
        // Taken anew in each round, as a broken file that was accepted may have changed the count.
        const long before = send("getnumevents");
        // Either answer will do for these files. What is checked is that a refusal leaves the
        // number of events alone.
        if (read(path) != 0) {
            EXPECT_EQ(send("getnumevents"), before) << path; // left as it was
        }
    }
    EXPECT_EQ(read(dir + "/missing.mid"), -1);
}

} // namespace
