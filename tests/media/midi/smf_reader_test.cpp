// The standard MIDI file reader on its own: what a sound file gives, what
// ends a track or the file early, what is refused; and the tempo map's
// seconds.
#include "media/midi/smf_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

// Standard MIDI files are built in memory from byte strings, handed to smf_read, and the outcome
// is compared as text. The helpers put chunks together, and events_of turns the events that were
// read into one line per file. A damaged track still gives a result of 0 with its cut flag set,
// while an unsound header gives -1 and a reason. The last test passes the filled t_smf on to
// SmfClock, so it needs a successful read first.
std::string be32(uint32_t n)
{
    // The braced list makes a string of exactly four chars, most significant byte first, so zero
    // bytes stay in it: 6 becomes 00 00 00 06.
    return {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
}

std::string header(int format, int tracks, int division)
{
    // The length 6 covers the three 16-bit fields that follow. The leading std::string makes each
    // + append a char instead of moving a pointer; a division of 480 is stored as 01 e0.
    return std::string("MThd") + be32(6) + char(format >> 8) + char(format) + char(tracks >> 8) + char(tracks) +
           char(division >> 8) + char(division);
}

std::string track(const std::string &events)
{
    // The length is taken from the events themselves, so it is true by construction; a chunk with
    // a false length has to be spelled out by hand.
    return "MTrk" + be32(uint32_t(events.size())) + events;
}

// The explicit length is needed because the string starts with a zero byte, where a plain literal
// would end. The bytes are a delta of 0 and the end-of-track meta event ff 2f 00.
const std::string k_end("\0\xff\x2f\0", 4);
// The delta 83 60 is a variable-length number: 3 * 128 + 0x60 = 384 + 96 = 480.
const std::string k_note("\0\x90\x3c\x64\x83\x60\x80\x3c\0", 9); // on, then off 480 ticks later

// Each event as "tick:hex bytes", tracks apart by "|".
std::string events_of(const t_smf &smf)
{
    std::string out;
    uint32_t track = 0;
    for (const t_smf_event &e : smf.events) {
        // The first event gets no separator, and a track without events leaves no mark of its own.
        if (!out.empty())
            out += e.track != track ? "|" : " ";
        track = e.track;
        out += std::to_string(e.tick) + ":";
        for (uint32_t i = 0; i < e.length; i++) {
            char hex[3];
            // An event holds no bytes itself, just an offset and a length into the array shared by
            // the whole file.
            std::snprintf(hex, sizeof hex, "%02x", smf.bytes[e.offset + i]);
            out += hex;
        }
    }
    return out;
}

TEST(SmfReader, WhatIsReadAndWhereATrackOrTheFileEnds)
{
    // Each row pairs a file with the events that must survive and the cut flag. In the running
    // status row the second delta 10 (16 ticks) is followed directly by 3e 50, so the status 90
    // has to be filled in from the event before.
    const struct {
        const char *what;
        std::string bytes;
        std::string events;
        // True where reading stopped before a proper end or a promised track is absent; what was
        // read up to that point is kept. Bytes behind an end of track do not count as a cut.
        bool cut;
    } k_cases[] = {
        {"a note", header(0, 1, 480) + track(k_note + k_end), "0:903c64 480:803c00", false},
        {"running status written out", header(1, 1, 480) + track(std::string("\0\x90\x3c\x64\x10\x3e\x50", 7) + k_end),
         "0:903c64 16:903e50", false},
        {"a system-exclusive message without its length; an escaped packet left out",
         header(1, 1, 480) + track(std::string("\0\xf0\x03\x7e\x01\xf7\0\xf7\x01\x02", 10) + k_end), "0:f07e01f7",
         false},
        {"a meta event with its type and length; a zero tempo left out",
         header(1, 1, 480) + track(std::string("\0\xff\x03\x02hi\0\xff\x51\x03\0\0\0", 13) + k_end),
         "0:ff03026869", false},
        {"events after the end of track are not read",
         header(1, 1, 480) + track(k_end + std::string("\0\x90\x3c\x64", 4)), "", false},
        {"running status first ends the track", header(1, 1, 480) + track(std::string("\0\x3c\x40", 3) + k_end), "",
         true},
        {"a status byte where a data byte belongs",
         header(1, 1, 480) + track(std::string("\0\x90\x3c\x64\0\x90\x90\x40", 8) + k_end), "0:903c64", true},
        {"a system common message", header(1, 1, 480) + track(std::string("\0\x90\x3c\x64\0\xf2\0\0", 8) + k_end),
         "0:903c64", true},
        {"a meta event longer than its track",
         header(1, 1, 480) + track(std::string("\0\x90\x3c\x64\0\xff\x01\x7f", 8)), "0:903c64", true},
        {"a chunk past the file's end is read up to it",
         header(1, 2, 480) + track(k_note + k_end) + "MTrk" + be32(64) + std::string("\0\x90\x40\x64\0\x80", 6),
         "0:903c64 480:803c00|0:904064", true},
        {"tracks promised and not there", header(1, 3, 480) + track(k_note + k_end), "0:903c64 480:803c00", true},
        {"a chunk of another kind is skipped, not counted",
         header(1, 1, 480) + "XFIH" + be32(2) + "ab" + track(k_note + k_end), "0:903c64 480:803c00", false},
    };
    for (const auto &c : k_cases) {
        t_smf smf;
        const char *why = nullptr;
        // A failed ASSERT leaves the whole test, so later rows are not tried. The size comes from
        // the string, not from a terminator, because the files contain zero bytes.
        ASSERT_EQ(smf_read(reinterpret_cast<const uint8_t *>(c.bytes.data()), c.bytes.size(), &smf, &why), 0)
            << c.what << ": " << (why ? why : "");
        EXPECT_EQ(events_of(smf), c.events) << c.what;
        EXPECT_EQ(smf.cut, c.cut) << c.what;
    }
}

TEST(SmfReader, UnsoundHeadersAreRefusedWithTheReason)
{
    // The rows with a full header are sound but for one field. The 14-byte literal, for example,
    // has format 1, one track and division 01 e0 = 480, so its length field alone can be the
    // reason for the refusal.
    const struct {
        std::string bytes;
        const char *why;
    } k_cases[] = {
        {"", "not a MIDI file"},
        {"MThd", "not a MIDI file"},
        {std::string("MThd\xff\xff\xff\xff\0\1\0\1\1\xe0", 14), "bad header length"},
        {header(3, 1, 480), "unknown format"},
        {header(1, 1, 0), "bad time division"},
        {header(1, 1, 0xe700), "bad time division"}, // 25 frames of no ticks
        {header(1, 1, 0xe928), "bad time division"}, // 23 frames a second
    };
    for (const auto &c : k_cases) {
        t_smf smf;
        const char *why = nullptr;
        EXPECT_EQ(smf_read(reinterpret_cast<const uint8_t *>(c.bytes.data()), c.bytes.size(), &smf, &why), -1);
        EXPECT_STREQ(why, c.why);
        // A refusal must leave no events behind, not even an incomplete list.
        EXPECT_TRUE(smf.events.empty());
    }
}

// The delta 87 40 is 7 * 128 + 64 = 960 ticks, and 0f 42 40 is 1,000,000 microseconds a quarter.
// Ticks up to 960 thus take 1/960 second each and later ones 1/480, which puts tick 1440 at 1.0 +
// 1.0 = 2.0 seconds.
TEST(SmfReader, SecondsFollowTheTempoMapOfEveryTrack)
{
    // 120 bpm until a change to 60 bpm at tick 960 in the second track.
    const std::string bytes =
        header(1, 2, 480) + track(k_note + k_end) + track(std::string("\x87\x40\xff\x51\x03\x0f\x42\x40", 8) + k_end);
    t_smf smf;
    ASSERT_EQ(smf_read(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), &smf, nullptr), 0);
    const SmfClock clock(smf);
    // One cursor is carried through the rising ticks, and each answer must equal the one given
    // without it, also across the tempo change.
    size_t cursor = 0;
    for (const auto &[tick, seconds] : std::vector<std::pair<uint64_t, double>>{
             {0, 0}, {480, 0.5}, {960, 1.0}, {1440, 2.0}, {1920, 3.0}}) {
        EXPECT_DOUBLE_EQ(clock.seconds(tick), seconds) << tick;
        EXPECT_DOUBLE_EQ(clock.seconds(tick, &cursor), seconds) << tick;
    }

    // SMPTE: 25 frames of 40 ticks a second.
    const std::string smpte = header(0, 1, 0xe728) + track(k_note + k_end);
    // The same t_smf is filled a second time. In the division e728 the high byte is -25 as a
    // signed number and the low byte 40, so a second has 25 * 40 = 1000 ticks whatever the tempo.
    ASSERT_EQ(smf_read(reinterpret_cast<const uint8_t *>(smpte.data()), smpte.size(), &smf, nullptr), 0);
    EXPECT_DOUBLE_EQ(SmfClock(smf).seconds(1000), 1.0);
}

} // namespace
