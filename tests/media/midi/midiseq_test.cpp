// The sequencer box: playback twice as fast, external ticks at the recorded
// pace, an incomplete system-exclusive message closed with 247, the text
// format read and written, a MIDI file name completed with ".mid", and the
// printout of a long sequence.
#include "media/midi/jmidifile.h"
#include "media/midi/midiseq.h"

#include "kernel/files/files_test_support.h"
#include "tests/objects/objects_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

using objtest::Box;
using objtest::Lines;

class Sequencer : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        kivtest::scratch();
        midiseq_initclass();
    }
    void SetUp() override
    {
        clock_getftime(&t0);
        t = t0;
        scheduler_settime(nullptr, t);
    }
    void at(double ms)
    {
        t = t0 + ms;
        scheduler_settime(nullptr, t);
        scheduler_run(scheduler_getglobal(), t);
        sched_dequeue();
    }
    // A note on at 0 ms and its note off at 500 ms, recorded.
    void record_note(Box &box)
    {
        box.send("record");
        for (const char *b : {"int 144", "int 60", "int 100"})
            box.send(b);
        at(500);
        for (const char *b : {"int 128", "int 60", "int 0"})
            box.send(b);
        box.send("stop");
        box.take();
    }
    double t0 = 0, t = 0;
};

TEST_F(Sequencer, FasterAndTickedPlayback)
{
    Box box("seq");
    ASSERT_TRUE(box);
    record_note(box);
    at(1000);
    box.send("start 2048");
    at(1001);
    EXPECT_EQ(box.take(), (Lines{"0: int 144", "0: int 60", "0: int 100"}));
    at(1240);
    EXPECT_TRUE(box.take().empty());
    at(1251); // 500 ms of the sequence in 250
    EXPECT_EQ(box.take(), (Lines{"0: int 128", "0: int 60", "0: int 0", "1: bang"}));

    // External ticks: nothing plays by itself.
    at(2000);
    box.send("start -1");
    at(3000);
    EXPECT_TRUE(box.take().empty());
    double when = 3000;
    for (int i = 0; i < 30; i++) { // 24 ticks of 20.83 ms reach 500 ms
        at(when);
        box.send("tick");
        when += 20.83333333;
    }
    at(when + 50);
    const Lines out = box.take();
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[0], "0: int 144");
    EXPECT_EQ(out.back(), "1: bang");
}

TEST_F(Sequencer, IncompleteSysexIsClosed)
{
    Box box("seq");
    box.send("record");
    for (const char *b : {"int 240", "int 1", "int 2"})
        box.send(b);
    console_rows();
    box.send("stop");
    EXPECT_TRUE(posted(console_rows(), "incomplete sysex", 0));
    box.send("print");
    bool closed = false;
    for (const ConsoleRow &r : console_rows())
        closed = closed || r.text.find("240 1 2 247") != std::string::npos;
    EXPECT_TRUE(closed);
}

TEST_F(Sequencer, TextFormatAndFileNames)
{
    const std::string dir = kivtest::fresh_folder("seq");
    kivtest::write_file(dir + "/notes.txt", "100 144 60 100;\n");
    Box box("seq");
    int16_t path = 0;
    char leaf[MAX_PATH_CHARS];
    ASSERT_EQ(path_frompathname((dir + "/notes.txt").c_str(), &path, leaf), 0);
    path_setdefault(path, 0);
    EXPECT_EQ(midiseq_locate(reinterpret_cast<t_midiseq *>(box.get()), gensym((dir + "/notes.txt").c_str())),
              0);
    console_rows();
    box.send("print");
    EXPECT_TRUE(posted(console_rows(), "(100) 144 60 100", 0));

    box.send("write out.txt");
    box.send("write again");
    sched_dequeue();
    EXPECT_NE(kivtest::read_file(dir + "/out.txt").find("100 144 60 100"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir + "/again.mid"));

    // One message per event, and no empty ones between.
    EXPECT_EQ(kivtest::read_file(dir + "/out.txt"), "100 144 60 100;\n");

    // A full path names the folder for both formats, the file need not exist.
    const std::string other = kivtest::fresh_folder("seqother");
    box.send(("write " + other + "/full.mid").c_str());
    box.send(("write " + other + "/full.txt").c_str());
    sched_dequeue();
    EXPECT_TRUE(std::filesystem::exists(other + "/full.mid"));
    EXPECT_TRUE(std::filesystem::exists(other + "/full.txt"));
    // A MIDI file is found by its bare name and by its full path.
    for (const std::string &name : {std::string("again.mid"), other + "/full.mid"}) {
        console_rows();
        EXPECT_EQ(midiseq_locate(reinterpret_cast<t_midiseq *>(box.get()), gensym(name.c_str())), 0) << name;
        box.send("print");
        EXPECT_TRUE(posted(console_rows(), "(100) 144 60 100", 0)) << name;
    }

    // A last message without its semicolon is refused, and what came before
    // it is kept.
    kivtest::write_file(dir + "/cut.txt", "300 144 61 100;\n200 128 60");
    console_rows();
    EXPECT_EQ(midiseq_locate(reinterpret_cast<t_midiseq *>(box.get()), gensym((dir + "/cut.txt").c_str())),
              0);
    EXPECT_TRUE(posted(console_rows(), "bad MIDI file (truncated)", 1));
    box.send("print");
    const auto rows = console_rows();
    EXPECT_TRUE(posted(rows, "(300) 144 61 100", 0));
    EXPECT_FALSE(posted(rows, "(100) 144 60 100", 0));
}

TEST_F(Sequencer, PrintShowsSixteenEvents)
{
    Box box("seq");
    box.send("record");
    for (int i = 0; i < 20; i++) {
        at(i * 10);
        box.send("int 144");
        box.send("int 60");
        box.send(("int " + std::to_string(i + 1)).c_str());
    }
    box.send("stop");
    console_rows();
    box.send("print");
    const auto rows = console_rows();
    ASSERT_EQ(rows.size(), 18u); // the heading, 16 events and "..."
    EXPECT_EQ(rows.back().text, "...");
}

} // namespace
