// follow on a stand-in sequence file layer: scores read by name, matching
// with misses, octaves and late notes, stepping with "next", and the
// sequencer's recording, dumping and playing.
#include "objects/objects_seams.h"
#include "tests/objects/objects_test_support.h"

#include <cstring>
#include <map>

using objtest::Box;
using objtest::Lines;

namespace
{

// Note-ons at 0, 100, 200, 300 and 400 ms, with a note-off and a
// controller between that the follower must step over.
const std::vector<t_objects_seqevent> kScore = {
    {0, {0x90, 60, 80}, 3},   {50, {0x80, 60, 0}, 3},  {100, {0x90, 62, 80}, 3}, {150, {0xB0, 7, 1}, 3},
    {200, {0x90, 64, 80}, 3}, {250, {0x90, 64, 0}, 3}, {300, {0x90, 65, 80}, 3}, {400, {0x90, 67, 80}, 3},
};

// Files held in memory by name. write_file fills it and read_file copies from it, so a test can
// look at what a box wrote. It is static and keeps its entries between tests.
std::map<std::string, std::vector<t_objects_seqevent>> s_files;

// An unknown name returns -1 and leaves both outputs untouched; the box then posts "couldn't
// read".
long read_file(t_symbol *name, t_objects_seqevent **events, long *count)
{
    auto it = s_files.find(name->name);
    if (it == s_files.end())
        return -1;
    const size_t bytes = it->second.size() * sizeof(t_objects_seqevent);
    *events = static_cast<t_objects_seqevent *>(sysmem_newptr(long(bytes)));
    // The caller gets a copy, so nothing it does to the events changes the stored file.
    std::memcpy(*events, it->second.data(), bytes);
    *count = long(it->second.size());
    return 0;
}

long write_file(t_symbol *name, const t_objects_seqevent *events, long count)
{
    // Replaces the whole content, creating the entry if the name is new.
    s_files[name->name].assign(events, events + count);
    return 0;
}

const t_objects_sequence_services kFiles = {read_file, write_file};

class Follow : public testing::Test
{
  protected:
    void SetUp() override
    {
        s_files["score.mid"] = kScore;
        // Pitch 60 comes twice, at 0 and 200 ms, so a played 60 may be the first one late or the
        // second one early.
        s_files["repeat.mid"] = {{0, {0x90, 60, 80}, 3},
                                 {100, {0x90, 62, 80}, 3},
                                 {200, {0x90, 60, 80}, 3},
                                 {300, {0x90, 64, 80}, 3}};
        objects_sequence_services_set(&kFiles);
        console_rows();
    }
    void TearDown() override { objects_sequence_services_set(nullptr); }
};

struct FollowCase {
    const char *args;
    std::vector<const char *> messages;
    Lines expected;
};

// Joins the fixture's set-up with gtest's parameters, so each case runs with the files in place.
class Following : public Follow, public testing::WithParamInterface<FollowCase>
{
};

TEST_P(Following, ReportsTheNotesPassed)
{
    const FollowCase &c = GetParam();
    Box box("follow", c.args);
    ASSERT_TRUE(box) << c.args;
    for (const char *m : c.messages)
        box.send(m);
    EXPECT_EQ(box.take(), c.expected) << c.args;
}

// Outlet 0 gives the number of the next note expected, counting note-ons from 0: after "follow"
// reports 0, a matched 60 reports 1. In repeat.mid the first 60 lies 100 ms before the 62, outside
// a window of 50, so the late 60 is matched with the note at 200 ms and reports 3. With -o, 72
// matches 60 and 50 matches 62. "next" sends the pitch from outlet 1 first, then the new number;
// at the end only the number 5 repeats.
INSTANTIATE_TEST_SUITE_P(
    Score, Following,
    testing::Values(
        // A wrong note is absorbed; the right one still advances.
        FollowCase{"score.mid", {"follow 0", "int 61", "int 60"}, {"0: int 0", "0: int 1"}},
        // Two notes skipped at once report both numbers.
        FollowCase{"score.mid", {"follow", "int 64"}, {"0: int 0", "0: int 1", "0: int 2", "0: int 3"}},
        // The skipped note played late, within the window, is ignored.
        FollowCase{"repeat.mid", {"follow", "int 62", "int 60"}, {"0: int 0", "0: int 1", "0: int 2"}},
        // A late note outside the window is matched against the score ahead.
        FollowCase{"repeat.mid 2 50",
                   {"follow", "int 62", "int 60"},
                   {"0: int 0", "0: int 1", "0: int 2", "0: int 3"}},
        // No look-ahead: the first miss limits the search to the window.
        FollowCase{"score.mid 0 50", {"follow", "int 62", "int 60"}, {"0: int 0", "0: int 1"}},
        FollowCase{"score.mid", {"follow", "int 72"}, {"0: int 0"}},
        FollowCase{"-o score.mid", {"follow", "int 72", "int 50"}, {"0: int 0", "0: int 1", "0: int 2"}},
        FollowCase{"score.mid", {"follow 2", "float 65.9"}, {"0: int 2", "0: int 3", "0: int 4"}},
        FollowCase{"score.mid", {"int 60"}, {}},
        FollowCase{"score.mid",
                   {"follow 3", "next", "next", "next"},
                   {"0: int 3", "1: int 65", "0: int 4", "1: int 67", "0: int 5", "0: int 5"}},
        FollowCase{"score.mid", {"follow 4", "int 67", "int 67"}, {"0: int 4", "0: int 5"}}));

TEST_F(Follow, ArgumentsAndStepsReportTheirErrors)
{
    struct Row {
        const char *args;
        const char *message;
        const char *text;
    };
    // A null message means that creating the box must already post the error.
    const Row rows[] = {
        {"3", nullptr, "bad filename"},
        {"missing.mid", nullptr, "couldn't read missing.mid"},
        {"score.mid x", nullptr, "third arg needs an integer"},
        {"score.mid 2 x", nullptr, "fourth arg needs an integer"},
        {"score.mid", "next", "next: need to turn on follow"},
        {"score.mid", "read other.mid", "couldn't read other.mid"},
    };
    for (const Row &r : rows) {
        Box box("follow", r.args);
        // Bad arguments post an error but still make a box.
        ASSERT_TRUE(box) << r.args;
        if (r.message)
            box.send(r.message);
        bool seen = false;
        for (const ConsoleRow &row : console_rows())
            seen = seen || row.text == r.text;
        EXPECT_TRUE(seen) << r.args << ": " << r.text;
    }
    Box box("follow", "score.mid");
    box.send("follow 4");
    box.send("next");
    box.take();
    // Clears the console, so "end of score" can only come from the step past the last note.
    console_rows();
    box.send("next");
    EXPECT_EQ(box.take(), (Lines{"0: int 5"}));
    bool seen = false;
    for (const ConsoleRow &row : console_rows())
        seen = seen || row.text == "end of score";
    EXPECT_TRUE(seen);
}

TEST_F(Follow, RecordsDumpsPlaysAndWritesItsScore)
{
    // The test sets the scheduler clock by hand and only moves it forward, so recorded times do
    // not depend on real time.
    double t = 5.0e6;
    scheduler_settime(nullptr, t);
    Box box("follow", "");
    ASSERT_TRUE(box);
    box.send("record");
    scheduler_settime(nullptr, t + 10);
    box.send("int 60");
    scheduler_settime(nullptr, t + 110);
    box.send("int 190"); // masked to seven bits
    box.send("stop");
    box.send("dump");
    // 190 less 128 is 62.
    EXPECT_EQ(box.take(), (Lines{"1: int 60", "1: int 62"}));
    box.send("write taken.mid");
    ASSERT_EQ(s_files["taken.mid"].size(), 2u);
    // Times count from "record": the second note came 110 ms after it.
    EXPECT_NEAR(s_files["taken.mid"][1].time, 110, 1);
    EXPECT_EQ(s_files["taken.mid"][1].bytes[2], 60);

    t += 1000;
    scheduler_settime(nullptr, t);
    // Playing keeps the recorded offsets of about 10 and 110 ms. Polling up to 50 ms therefore
    // brings only the first note, and polling up to 200 ms brings the second.
    box.send("bang");
    double until = t + 50;
    sched_takepoll(1, &until);
    EXPECT_EQ(box.take(), (Lines{"1: int 60"}));
    until = t + 200;
    sched_takepoll(1, &until);
    EXPECT_EQ(box.take(), (Lines{"1: int 62"}));

    // The recording also serves as a score: 62 is its second note, so the skipped 60 is reported
    // as passed too.
    box.send("follow");
    box.send("int 62");
    EXPECT_EQ(box.take(), (Lines{"0: int 0", "0: int 1", "0: int 2"}));
}

} // namespace
