// Standard MIDI files that abc2midi writes here at test time from the
// example tunes its package ships, read through the jmidifile object and
// compared with a walk of the file's own bytes: every channel event at its
// tick (through the tempo map), every note ended after it starts and
// before its key sounds again, the tracks written back as they were; and
// the opening notes of one tune against what its ABC text implies.
#include "media/midi/jmidifile.h"

#include "kernel/files/files_test_support.h"
#include "kiv.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{

const char *k_examples = "/usr/share/doc/abcmidi/examples";

struct Event {
    uint64_t tick;
    std::vector<uint8_t> bytes;
};

struct Walked {
    int division = 0;
    std::vector<std::vector<Event>> tracks;         // channel events only
    std::vector<std::pair<uint64_t, double>> tempi; // tick, microseconds per quarter
};

// The file's bytes walked chunk by chunk, event by event, running status
// included; false where they are not a sound file of that kind.
bool walk(const std::string &bytes, Walked *w)
{
    const auto *b = reinterpret_cast<const uint8_t *>(bytes.data());
    const size_t n = bytes.size();
    auto be = [&](size_t at, int width) {
        uint32_t v = 0;
        for (int i = 0; i < width; i++)
            v = v << 8 | b[at + size_t(i)];
        return v;
    };
    if (n < 14 || bytes.compare(0, 4, "MThd") != 0)
        return false;
    const uint32_t count = be(10, 2);
    w->division = int(be(12, 2));
    size_t at = 8 + be(4, 4);
    for (uint32_t t = 0; t < count; t++) {
        if (at + 8 > n || bytes.compare(at, 4, "MTrk") != 0)
            return false;
        const size_t end = at + 8 + be(at + 4, 4);
        if (end > n)
            return false;
        at += 8;
        std::vector<Event> track;
        uint64_t tick = 0;
        uint8_t running = 0;
        auto vlq = [&]() {
            uint64_t v = 0;
            while (at < end) {
                const uint8_t c = b[at++];
                v = v << 7 | (c & 0x7f);
                if (c < 0x80)
                    break;
            }
            return v;
        };
        while (at < end) {
            tick += vlq();
            const uint8_t s = b[at];
            if (s == 0xff) {
                const uint8_t type = b[at + 1];
                at += 2;
                const uint64_t len = vlq();
                if (type == 0x51 && len == 3)
                    w->tempi.push_back({tick, double(be(at, 3))});
                at += len;
                continue;
            }
            if (s == 0xf0 || s == 0xf7) {
                at++;
                at += vlq();
                continue;
            }
            if (s & 0x80)
                running = b[at++];
            const size_t data = (running & 0xf0) == 0xc0 || (running & 0xf0) == 0xd0 ? 1 : 2;
            Event e{tick, {running}};
            e.bytes.insert(e.bytes.end(), b + at, b + at + data);
            at += data;
            track.push_back(e);
        }
        w->tracks.push_back(track);
        at = end;
    }
    return true;
}

// Milliseconds at a tick through the tempo map (120 a minute before any).
double ms_at(const Walked &w, uint64_t tick)
{
    std::multimap<uint64_t, double> map(w.tempi.begin(), w.tempi.end());
    double ms = 0, us = 500000;
    uint64_t from = 0;
    for (const auto &[t, tempo] : map) {
        if (t >= tick)
            break;
        ms += double(t - from) * us / 1000.0 / w.division;
        from = t;
        us = tempo;
    }
    return ms + double(tick - from) * us / 1000.0 / w.division;
}

bool is_note_off(const std::vector<uint8_t> &b)
{
    return b.size() == 3 && ((b[0] & 0xf0) == 0x80 || ((b[0] & 0xf0) == 0x90 && b[2] == 0));
}
bool is_note_on(const std::vector<uint8_t> &b)
{
    return b.size() == 3 && (b[0] & 0xf0) == 0x90 && b[2] > 0;
}

class RealMidiFiles : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        kivtest::scratch();
        jmidifile_initclass();
    }
    void SetUp() override
    {
        juce::ChildProcess which;
        ASSERT_TRUE(which.start(juce::StringArray{"sh", "-c", "command -v abc2midi"}) &&
                    which.waitForProcessToFinish(10000) && which.getExitCode() == 0)
            << "abc2midi is not installed; scripts/install-deps.sh installs it (package abcmidi)";
        ASSERT_TRUE(juce::File(k_examples).isDirectory())
            << "the abcmidi package's example tunes are missing";
        dir = kivtest::fresh_folder("abc");
        x = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jmidifile")));
        ASSERT_TRUE(x);
    }
    void TearDown() override { object_free(x); }

    long send(const char *message, void *a = nullptr, void *b = nullptr, void *c = nullptr)
    {
        return long(reinterpret_cast<t_atom_long>(object_method(x, gensym(message), a, b, c)));
    }
    // The tune abc2midi makes of an example, as a path.
    std::string midi_of(const juce::File &abc)
    {
        const std::string out = dir + "/" + abc.getFileNameWithoutExtension().toStdString() + ".mid";
        juce::ChildProcess p;
        const bool ran = p.start(juce::StringArray{"abc2midi", abc.getFullPathName(), "-o", out.c_str()}) &&
                         p.waitForProcessToFinish(60000);
        EXPECT_TRUE(ran && juce::File(out.c_str()).existsAsFile())
            << "abc2midi made nothing of " << abc.getFileName();
        return out;
    }
    struct Got {
        double ms;
        std::vector<uint8_t> bytes;
    };
    std::vector<Got> events()
    {
        std::vector<Got> out;
        const long n = send("getnumevents");
        for (long i = 0; i < n; i++) {
            t_midifile_event e{};
            EXPECT_EQ(send("getevent", reinterpret_cast<void *>(i), &e), 0);
            out.push_back({e.time, std::vector<uint8_t>(e.bytes, e.bytes + e.length)});
        }
        return out;
    }

    std::string dir;
    t_object *x = nullptr;
};

TEST_F(RealMidiFiles, ExampleTunesReadAsTheirBytesSay)
{
    const juce::Array<juce::File> tunes =
        juce::File(k_examples).findChildFiles(juce::File::findFiles, false, "*.abc");
    ASSERT_GE(tunes.size(), 5);
    for (const juce::File &abc : tunes) {
        SCOPED_TRACE(abc.getFileName().toStdString());
        const std::string mid = midi_of(abc);
        Walked w;
        ASSERT_TRUE(walk(kivtest::read_file(mid), &w));
        ASSERT_GT(w.division, 0);
        ASSERT_EQ(send("read", const_cast<char *>(mid.c_str()), nullptr), 0);
        const std::vector<Got> got = events();

        // Every event but the note-offs, which pairing may add, in tick
        // order, the earlier track first at one tick.
        std::vector<Event> want;
        for (const std::vector<Event> &t : w.tracks)
            for (const Event &e : t)
                if (!is_note_off(e.bytes))
                    want.push_back(e);
        std::stable_sort(want.begin(), want.end(),
                         [](const Event &a, const Event &b) { return a.tick < b.tick; });
        std::vector<const Got *> mine;
        for (const Got &g : got)
            if (!is_note_off(g.bytes))
                mine.push_back(&g);
        ASSERT_EQ(mine.size(), want.size());
        for (size_t i = 0; i < want.size(); i++) {
            ASSERT_EQ(mine[i]->bytes, want[i].bytes) << "event " << i << " at tick " << want[i].tick;
            ASSERT_NEAR(mine[i]->ms, ms_at(w, want[i].tick), 1e-6) << "event " << i;
        }

        // Each note ends, not before it starts, and before its key sounds
        // again.
        std::map<int, double> sounding;
        for (const Got &g : got) {
            if (g.bytes.size() != 3)
                continue;
            const int key = (g.bytes[0] & 0x0f) * 128 + g.bytes[1];
            if (is_note_on(g.bytes)) {
                EXPECT_FALSE(sounding.count(key)) << "key " << key << " struck again at " << g.ms << " ms";
                sounding[key] = g.ms;
            } else if (is_note_off(g.bytes) && sounding.count(key)) {
                EXPECT_GE(g.ms, sounding[key]);
                sounding.erase(key);
            }
        }
        EXPECT_TRUE(sounding.empty()) << sounding.size() << " notes left sounding";

        // Written back track for track: the same tracks with the same notes
        // (a file of one track is held as the merged sequence alone).
        if (w.tracks.size() < 2)
            continue;
        const std::string back = dir + "/back.mid";
        ASSERT_EQ(send("write", const_cast<char *>(back.c_str()), nullptr, reinterpret_cast<void *>(1)), 0);
        Walked w2;
        ASSERT_TRUE(walk(kivtest::read_file(back), &w2));
        ASSERT_EQ(w2.tracks.size(), w.tracks.size());
        for (size_t t = 0; t < w.tracks.size(); t++) {
            auto ons = [](const std::vector<Event> &track) {
                return std::count_if(track.begin(), track.end(),
                                     [](const Event &e) { return is_note_on(e.bytes); });
            };
            EXPECT_EQ(ons(w2.tracks[t]), ons(w.tracks[t])) << "track " << t;
        }
    }
}

TEST_F(RealMidiFiles, ColeraineOpensAsItsTuneIsWritten)
{
    // "Q:1/4 = 142", "L: 1/8", "%%MIDI ratio 2 1", the melody on channel 1:
    // |: E | E>A A ABc |, eighths of 480 / 2 ticks, the first a tick late
    // as abc2midi writes every tune.
    const struct {
        int key;
        int ticks;
    } k_opening[] = {{64, 1}, {64, 241}, {69, 561}, {69, 721}, {69, 961}, {71, 1201}, {72, 1441}};
    const std::string mid = midi_of(juce::File(k_examples).getChildFile("coleraine.abc"));
    ASSERT_EQ(send("read", const_cast<char *>(mid.c_str()), nullptr), 0);
    std::vector<Got> melody;
    for (const Got &g : events())
        if (is_note_on(g.bytes) && (g.bytes[0] & 0x0f) == 0)
            melody.push_back(g);
    ASSERT_GE(melody.size(), std::size(k_opening));
    const double ms_per_tick = 60000.0 / 142 / 480;
    for (size_t i = 0; i < std::size(k_opening); i++) {
        EXPECT_EQ(melody[i].bytes[1], k_opening[i].key) << "note " << i;
        EXPECT_NEAR(melody[i].ms, k_opening[i].ticks * ms_per_tick, 0.01) << "note " << i;
    }
}

} // namespace
