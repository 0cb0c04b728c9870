// The sound-file object over files this suite writes: reading frames as
// floats (channels averaged when one is asked of more), unknown files as raw
// data, writing through each format code, the AIFF instrument and marker
// data, and playing blocks to the end with and without looping.
#include "kernel/files/files_test_support.h"
#include "media/audio/audio_test_support.h"
#include "media/audio/jsoundfile.h"

#include "kiv.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using kivtest::call;
using kivtest::fc;

namespace
{

// Gives each test a new folder and a new object. The class initialiser runs before every test, so
// it has to bear being called repeatedly.
class Jsoundfile : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        jsoundfile_initclass();
        dir = kivtest::fresh_folder("sounds");
        path = kivtest::folder_id(dir);
        ASSERT_NE(path, 0);
        x = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jsoundfile")));
        ASSERT_NE(x, nullptr);
    }
    void TearDown() override { object_free(x); }

    // The defaults leave the channel count at -1 and the block size at 0, which the reading tests
    // use; the playing test passes 2 and 256.
    short open(const char *name, int chans = -1, int block = 0)
    {
        return call<short>(x, "open", path, name, chans, block);
    }
    // A 16-bit WAV file of interleaved frames.
    void write_wav(const std::string &name, int chans, const std::vector<float> &frames, int bits = 16)
    {
        juce::File f(dir + "/" + name);
        auto out = f.createOutputStream();
        ASSERT_NE(out, nullptr);
        // The writer takes over the output stream. The file is complete only once the writer is
        // destroyed at the end of this function, so it must not be opened earlier.
        std::unique_ptr<juce::AudioFormatWriter> w(
            juce::WavAudioFormat().createWriterFor(out.release(), 44100, unsigned(chans), bits, {}, 0));
        ASSERT_NE(w, nullptr);
        const int n = int(frames.size()) / chans;
        juce::AudioBuffer<float> buf(chans, n);
        // Splits the interleaved input into channels: with 2 channels, frame 1 of channel 0 comes
        // from index 1 * 2 + 0 = 2.
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < chans; ++c)
                buf.setSample(c, i, frames[size_t(i * chans + c)]);
        ASSERT_TRUE(w->writeFromAudioSampleBuffer(buf, 0, n));
    }

    std::string dir;
    short path = 0;
    t_object *x = nullptr;
};

TEST_F(Jsoundfile, OneChannelOfAStereoFileIsTheAverage)
{
    write_wav("stereo.wav", 2, {0.5f, 0.25f, -0.5f, 0.0f, 0.125f, 0.125f});
    ASSERT_EQ(open("stereo.wav"), 0);
    EXPECT_EQ(call<long>(x, "getformat"), long(fc("WAVE")));
    EXPECT_EQ(call<long>(x, "getchannelcount"), 2);
    EXPECT_EQ(call<long>(x, "getlength"), 3);
    EXPECT_EQ(call<long>(x, "getsr"), 44100);
    float mono[3] = {};
    // Start frame, frame count, then channels wanted. Asking for 1 of 2 averages each frame: (0.5
    // + 0.25) / 2 = 0.375 and (-0.5 + 0) / 2 = -0.25. The tolerance of 1e-4 leaves room for the
    // 16-bit step of about 3e-5.
    call<void>(x, "readfloats", mono, 0u, 3u, 1);
    EXPECT_NEAR(mono[0], 0.375f, 1e-4);
    EXPECT_NEAR(mono[1], -0.25f, 1e-4);
    EXPECT_NEAR(mono[2], 0.125f, 1e-4);
    float both[4] = {};
    call<void>(x, "readfloats", both, 1u, 2u, 2);
    EXPECT_NEAR(both[0], -0.5f, 1e-4) << "interleaved from the start frame";
    EXPECT_NEAR(both[1], 0.0f, 1e-4);
    EXPECT_NEAR(both[3], 0.125f, 1e-4);
}

TEST_F(Jsoundfile, AFileNoFormatReadsIsRawData)
{
    kivtest::write_file(dir + "/notes.txt", "forty-one bytes of text that is no sound.");
    ASSERT_EQ(open("notes.txt"), 0);
    EXPECT_EQ(call<long>(x, "getformat"), long(fc("DATA")));
    EXPECT_EQ(call<long>(x, "getchannelcount"), 1);
    EXPECT_EQ(call<long>(x, "getsr"), 44100);
    // Raw frames are 4 bytes each, so 41 bytes make 10 frames and the last byte is left out.
    EXPECT_EQ(call<long>(x, "getlength"), 41 / 4);
    // The raw fallback applies to files that exist; a missing one is still an error.
    EXPECT_NE(open("missing.wav"), 0) << "a missing file";
}

TEST_F(Jsoundfile, WritesEachFormatCode)
{
    std::vector<float> frames(2000);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = float(std::sin(double(i) * 0.01)) * 0.5f;
    // The first frame lies beyond full scale on both channels, to tell integer output, which
    // clamps, from float output, which does not.
    frames[0] = 1.5f;
    frames[1] = -3.0f;
    // A bit depth of 0 leaves the choice to the object, which the WAVE case expects to be 24.
    struct Case {
        const char *format;
        int bits;
        unsigned char isfloat;
        const char *reader;
        int readbits;
    } const cases[] = {
        {"WAVE", 0, 0, "WAV file", 24},      {"AIFF", 16, 0, "AIFF file", 16},
        {"FLAC", 16, 0, "FLAC file", 16},    {"AIFF", 32, 1, "AIFF file", 32},
        {"DATA", 32, 0, "VLU Raw file", 32},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.bits));
        // The target file is kept even when the open fails: open, then write.
        const std::string name = std::string("out-") + c.format + std::to_string(c.bits) + ".snd";
        EXPECT_NE(open(name.c_str()), 0);
        call<void>(x, "format", fc(c.format));
        method sr = object_getmethod(x, gensym("sr"));
        // The fraction is there on purpose: the files read back must carry 48000. The cast gives
        // the method its real signature so that the double arrives intact.
        reinterpret_cast<void (*)(void *, double)>(reinterpret_cast<void (*)()>(sr))(x, 48000.5);
        // The 2000 interleaved values are 1000 frames of 2 channels.
        ASSERT_EQ(call<long>(x, "writefloats", frames.data(), 1000u, 2, c.bits, c.isfloat), 0);
        std::unique_ptr<juce::AudioFormatReader> r;
        juce::AudioFormatManager m;
        m.registerBasicFormats();
        if (std::string(c.format) != "DATA") {
            // Creating a reader from a stream tests the content against each registered format, so
            // the .snd extension plays no part.
            r.reset(m.createReaderFor(juce::File(dir + "/" + name).createInputStream()));
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->getFormatName(), c.reader);
            EXPECT_EQ(int(r->bitsPerSample), c.readbits);
            EXPECT_EQ(r->lengthInSamples, 1000);
            EXPECT_EQ(r->sampleRate, 48000.0);
            juce::AudioBuffer<float> back(2, 4);
            ASSERT_TRUE(r->read(&back, 0, 4, 0, true, true));
            if (c.isfloat) {
                EXPECT_FLOAT_EQ(back.getSample(0, 0), 1.5f) << "floats unclamped";
            } else {
                EXPECT_NEAR(back.getSample(0, 0), 1.0f, 1e-3) << "clamped to full scale";
                EXPECT_NEAR(back.getSample(1, 0), -1.0f, 1e-3);
            }
            // Frame 3 of channel 0 is at index 3 * 2 = 6, an ordinary value that neither clamping
            // nor a channel swap may alter.
            EXPECT_NEAR(back.getSample(0, 3), frames[6], 1e-3);
        } else {
            // Raw output has no header, so the size is exactly frames * channels * 4 bytes = 8000.
            EXPECT_EQ(juce::File(dir + "/" + name).getSize(), 1000 * 2 * 4);
        }
    }
    EXPECT_EQ(call<long>(x, "writefloats", frames.data(), 0u, 2, 16, 0), -1) << "no frames";
}

// An AIFF file with an instrument chunk (a sustain loop between markers 1
// and 2) and a marker chunk, whose second marker name is padded.
std::string aiff_with_instrument()
{
    std::string b;
    auto id = [&b](const char *s) { b.append(s, 4); };
    // Appends the low w bytes of v, highest first: be(18, 4) adds 00 00 00 12 in hex.
    auto be = [&b](uint64_t v, int w) {
        for (int i = w - 1; i >= 0; --i)
            b += char(uint8_t(v >> (8 * i)));
    };
    // The FORM size is written as 0 here and filled in at the end, once the total is known.
    id("FORM"), be(0, 4), id("AIFF");
    id("COMM"), be(18, 4), be(1, 2), be(4, 4), be(16, 2);
    // The rate is an 80-bit extended float: exponent 0x400E is 16383 + 15, and the mantissa begins
    // with 0xAC44 = 44100. The explicit length is needed because the string contains zero bytes.
    b.append("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10); // 44,100
    id("INST"), be(20, 4);
    b.append("\x3C\xFE\x0A\x64\x01\x7F", 6); // pitch 60, detune -2, 10 to 100, velocities 1 to 127
    be(uint64_t(int64_t(-6) & 0xFFFF), 2);   // gain
    be(1, 2), be(1, 2), be(2, 2);            // sustain loop: forward, markers 1 and 2
    be(0, 2), be(0, 2), be(0, 2);
    // The size is 2 for the marker count, 10 for the first marker (2 id, 4 position, 1 count, 3
    // characters) and 8 for the second. A marker added here must change both the size and the
    // count.
    id("MARK"), be(2 + 10 + 8, 4), be(2, 2);
    be(1, 2), be(100, 4), be(3, 1), b.append("one"); // count byte + 3 characters: even, no pad
    be(2, 2), be(3000, 4), be(1, 1), be('x', 1);
    // 8 bytes of offset and block size, then 8 bytes of silence: the 4 mono 16-bit frames COMM
    // declares.
    id("SSND"), be(8 + 8, 4), be(0, 4), be(0, 4), be(0, 8);
    // The FORM size excludes its own id and size field: 118 bytes in all give 110.
    const uint32_t form = uint32_t(b.size() - 8);
    for (int i = 0; i < 4; ++i)
        b[size_t(4 + i)] = char(uint8_t(form >> (24 - 8 * i)));
    return b;
}

TEST_F(Jsoundfile, AiffInstrumentAndMarkers)
{
    kivtest::write_file(dir + "/inst.aiff", aiff_with_instrument());
    ASSERT_EQ(open("inst.aiff"), 0);
    EXPECT_EQ(call<long>(x, "getformat"), long(fc("AIFF")));
    EXPECT_EQ(call<long>(x, "getbasepitch"), 60);
    // The stored byte is 0xFE. It comes back unsigned, unlike the gain below, which keeps its
    // sign.
    EXPECT_EQ(call<long>(x, "getdetune"), 254) << "a negative detune reads as 256 plus it";
    EXPECT_EQ(call<long>(x, "getlowpitch"), 10);
    EXPECT_EQ(call<long>(x, "gethighvelocity"), 127);
    EXPECT_EQ(call<long>(x, "getgain"), -6);
    EXPECT_EQ(call<long>(x, "getsustainloopmode"), 1);
    // Loop ends are marker ids, not frames; searchmarkers turns id 2 into position 3000.
    EXPECT_EQ(call<long>(x, "getsustainloopend"), 2);
    EXPECT_EQ(call<long>(x, "searchmarkers", 1L), 100);
    EXPECT_EQ(call<long>(x, "searchmarkers", 2L), 3000);
    EXPECT_EQ(call<long>(x, "searchmarkers", 9L), 0) << "an unknown id";
}

// The callback receives only an object pointer, so the count is kept at file scope and reset
// before each round.
int s_ends = 0;
void on_end(t_object *)
{
    ++s_ends;
}

TEST_F(Jsoundfile, PlayingToTheEndCallsBackOnceAndNeverWhenLooping)
{
    std::vector<float> frames(1000, 0.25f);
    write_wav("short.wav", 1, frames);
    for (const int looping : {0, 1}) {
        SCOPED_TRACE(looping);
        s_ends = 0;
        ASSERT_EQ(open("short.wav", 2, 256), 0);
        const double rate = 44100;
        call<void>(x, "preparetoplay", 256u, &rate);
        call<void>(x, "setcallback", x, &on_end);
        call<void>(x, "loop", looping);
        call<void>(x, "start");
        double left[256], right[256];
        double *out[] = {left, right};
        double peak = 0;
        // 20 blocks of 256 are 5120 frames, well past the file's 1000, so the end is reached early
        // and the remaining blocks would expose a repeated callback.
        for (int block = 0; block < 20; ++block) {
            call<void>(x, "playsamples", 2u, 256u, out);
            // Taking the peak over all blocks avoids depending on which block first carries the
            // file's sound.
            peak = std::max(peak, left[100]);
        }
        EXPECT_NEAR(peak, 0.25, 1e-3) << "the file's samples come out";
        EXPECT_EQ(s_ends, looping ? 0 : 1);
        double pos = -1;
        call<void>(x, "getposition", &pos);
        EXPECT_GE(pos, 0.0);
    }
    call<void>(x, "close");
    // Filled with ones so that the silence must have been written by the call.
    double left[4] = {1, 1, 1, 1};
    double *out[] = {left};
    call<void>(x, "playsamples", 1u, 4u, out);
    EXPECT_EQ(left[3], 0.0) << "without a player the outputs are silent";
}

} // namespace
