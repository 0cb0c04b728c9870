// The sound-file object and the header reader on files that other programs
// write here at test time (sox, and the sound-file library's converter for
// the codes sox does not write), against those programs' own reading: the
// channels and rate soxi gives, and the frames sox (or the converter)
// decodes to 32-bit floats; and a recognised file that nothing here reads
// is refused with a console line instead of being opened as noise.
#include "kernel/files/files_test_support.h"
#include "media/audio/audio_test_support.h"
#include "media/audio/jsoundfile.h"
#include "support/kernel_fixtures.h"

#include "kiv.h"
#include "kiv_sndfile.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using kivtest::call;
using kivtest::fc;

namespace
{

// A program's standard output, or nothing with *ok false when it could not
// be started or failed.
std::string run(const juce::StringArray &argv, bool *ok)
{
    juce::ChildProcess p;
    *ok = p.start(argv, juce::ChildProcess::wantStdOut);
    if (!*ok)
        return {};
    const juce::String out = p.readAllProcessOutput();
    *ok = p.waitForProcessToFinish(60000) && p.getExitCode() == 0;
    return out.toStdString();
}

bool installed(const char *program)
{
    bool ok = false;
    run({"sh", "-c", juce::String("command -v ") + program}, &ok);
    return ok;
}

struct Made {
    const char *name;   // the file written
    const char *maker;  // "sox", "convert" (the sound-file library's), or "patch"
    const char *args;   // the maker's encoding options, or for "patch" the code written
    const char *family; // the header reader's type, or "" for none
    const char *format; // what the object reports
    double tolerance;   // on a sample against the reference decoding
    bool bysox = true;  // decoded by sox, else by the converter
};

// Two channels of tones, 0.25 s at 22,050, written in each form.
const Made k_files[] = {
    {"s16.wav", "sox", "-e signed -b 16", "WAVE", "WAVE", 1e-6},
    {"s24x.wav", "sox", "-e signed -b 24", "WAVE", "WAVE", 1e-6}, // as WAVE_FORMAT_EXTENSIBLE
    {"s32.wav", "sox", "-e signed -b 32", "WAVE", "WAVE", 1e-6},
    {"f32.wav", "sox", "-e floating-point -b 32", "WAVE", "WAVE", 1e-6},
    {"f64.wav", "sox", "-e floating-point -b 64", "WAVE", "WAVE", 1e-6},
    {"alaw.wav", "sox", "-e a-law", "WAVE", "WAVE", 1e-4},
    {"ulaw.wav", "sox", "-e u-law", "WAVE", "WAVE", 1e-4},
    {"alawx.wavex", "convert", "-alaw", "WAVE", "WAVE", 1e-4},
    {"ulawx.wavex", "convert", "-ulaw", "WAVE", "WAVE", 1e-4},
    {"f64x.wavex", "convert", "-float64", "WAVE", "WAVE", 1e-6},
    {"s16.aiff", "sox", "-e signed -b 16", "AIFF", "AIFF", 1e-6},
    {"s24.aiff", "sox", "-e signed -b 24", "AIFF", "AIFF", 1e-6},
    {"s24.aifc", "sox", "-e signed -b 24", "AIFC", "AIFF", 1e-6}, // "NONE" at 24 bits
    {"s32.aifc", "sox", "-e signed -b 32", "AIFC", "AIFF", 1e-6}, // "NONE" at 32 bits
    // sox reads neither these nor the companded AIFF-C codes.
    {"in24.aifc", "patch", "in24", "AIFC", "AIFF", 1e-6, false},
    {"in32.aifc", "patch", "in32", "AIFC", "AIFF", 1e-6, false},
    {"f32.aifc", "sox", "-e floating-point -b 32", "AIFC", "AIFF", 1e-6},
    {"f64.aifc", "sox", "-e floating-point -b 64", "AIFC", "AIFF", 1e-6},
    {"ulaw.aifc", "convert", "-ulaw", "AIFC", "AIFF", 1e-4, false},
    {"alaw.aifc", "convert", "-alaw", "AIFC", "AIFF", 1e-4, false},
    {"s16.au", "sox", "-e signed -b 16", "NxTS", "????", 1e-6},
    {"s24.au", "sox", "-e signed -b 24", "NxTS", "????", 1e-6},
    {"ulaw.au", "sox", "-e u-law", "NxTS", "????", 1e-4},
    {"alaw.au", "sox", "-e a-law", "", "????", 1e-4}, // no code of the header reader
    {"f32.au", "sox", "-e floating-point -b 32", "NxTS", "????", 1e-6},
    {"s16.w64", "sox", "-e signed -b 16", "", "????", 1e-6},
    // sox scales the floats of these to the file's peak.
    {"f32.w64", "convert", "-float32", "", "????", 1e-6, false},
    {"s16.caf", "sox", "-e signed -b 16", "", "????", 1e-6},
    {"f32.caf", "sox", "-e floating-point -b 32", "", "????", 1e-6, false},
    // sox's own reading of these drops the last frames and rounds the rate
    // that the file's time constant gives.
    {"s16.voc", "sox", "-e signed -b 16", "", "????", 1e-6, false},
    {"u8.voc", "sox", "-e unsigned -b 8", "", "????", 1e-6, false},
    {"s16.flac", "sox", "-e signed -b 16", "", "FLAC", 1e-6},
};

class RealSoundFiles : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        jsoundfile_initclass();
        s_dir = kivtest::fresh_folder("real-sounds");
    }
    void SetUp() override
    {
        for (const char *p : {"sox", "soxi", "sndfile-convert"})
            ASSERT_TRUE(installed(p)) << p << " is not installed; scripts/install-deps.sh installs it";
        path = kivtest::folder_id(s_dir);
        ASSERT_NE(path, 0);
        x = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jsoundfile")));
        ASSERT_NE(x, nullptr);
    }
    void TearDown() override { object_free(x); }

    static std::string at(const std::string &name) { return s_dir + "/" + name; }

    // The source every file is converted from, written once.
    static void source(bool *ok)
    {
        *ok = true;
        if (juce::File(at("source.wav")).existsAsFile())
            return;
        run({"sox", "-n", "-r", "22050", "-c", "2", "-e", "signed", "-b", "16", at("source.wav"), "synth",
             "0.25", "sine", "440", "sine", "660", "gain", "-3"},
            ok);
    }

    static bool make(const Made &m)
    {
        bool ok = false;
        source(&ok);
        if (!ok)
            return false;
        const std::string name = m.name;
        if (std::string(m.maker) == "sox") {
            juce::StringArray argv{"sox", at("source.wav").c_str()};
            argv.addTokens(m.args, " ", "");
            argv.add(at(name));
            run(argv, &ok);
        } else if (std::string(m.maker) == "convert") {
            run({"sndfile-convert", m.args, at("source.wav"), at(name)}, &ok);
        } else {
            // An AIFF-C file of 24- or 32-bit samples that names its width in
            // its compression code: sox's "NONE" file with the code put in.
            const std::string from = std::string(m.args) == "in24" ? "s24.aifc" : "s32.aifc";
            std::string bytes = kivtest::read_file(at(from));
            const size_t comm = bytes.find("COMM");
            ok = comm != std::string::npos && bytes.substr(comm + 26, 4) == "NONE";
            if (ok) {
                bytes.replace(comm + 26, 4, m.args);
                kivtest::write_file(at(name), bytes);
            }
        }
        return ok;
    }

    // The reference: channels and rate from soxi, the frames as sox
    // decodes them, or as the converter does where sox reads no such file
    // or reads it otherwise.
    struct Reference {
        int channels = 0, rate = 0;
        std::vector<float> samples;
    };
    static bool reference(const Made &m, Reference *r)
    {
        const std::string f = at(m.name);
        bool ok = false;
        const std::string raw = at(std::string(m.name) + ".f32");
        std::string decoded = f;
        if (!m.bysox) {
            // The converter decodes into a 32-bit WAVE file (into integers
            // when the source has them: to floats it scales to the peak).
            decoded = at(std::string(m.name) + ".decoded.wav");
            const bool floats = std::string(m.name).rfind("f", 0) == 0;
            run({"sndfile-convert", floats ? "-float32" : "-pcm32", f, decoded}, &ok);
            if (!ok)
                return false;
        }
        run({"sox", decoded, "-t", "raw", "-e", "floating-point", "-b", "32", "-L", raw}, &ok);
        if (!ok)
            return false;
        r->channels = std::atoi(run({"soxi", "-c", decoded}, &ok).c_str());
        r->rate = std::atoi(run({"soxi", "-r", decoded}, &ok).c_str());
        const std::string bytes = kivtest::read_file(raw);
        r->samples.resize(bytes.size() / 4);
        std::memcpy(r->samples.data(), bytes.data(), r->samples.size() * 4);
        return ok && r->channels > 0;
    }

    short open(const char *name) { return call<short>(x, "open", path, name, -1, 0); }

    static std::string s_dir;
    short path = 0;
    t_object *x = nullptr;
};

std::string RealSoundFiles::s_dir;

TEST_F(RealSoundFiles, ReadAsTheirWritersReadThem)
{
    for (const Made &m : k_files) {
        SCOPED_TRACE(m.name);
        ASSERT_TRUE(make(m)) << "could not write " << m.name;
        Reference ref;
        ASSERT_TRUE(reference(m, &ref));
        const long frames = long(ref.samples.size()) / ref.channels;
        ASSERT_GT(frames, 1000);

        ASSERT_EQ(open(m.name), 0);
        EXPECT_EQ(call<long>(x, "getformat"), long(fc(m.format)));
        EXPECT_EQ(call<long>(x, "getchannelcount"), ref.channels);
        EXPECT_EQ(call<long>(x, "getsr"), ref.rate);
        EXPECT_EQ(call<long>(x, "getlength"), frames);
        // The start, and a stretch in the middle that a wrong width or
        // offset would shift.
        for (const unsigned from : {0u, unsigned(frames / 2)}) {
            const unsigned n = 256;
            std::vector<float> got(size_t(n) * size_t(ref.channels), 99.0f);
            call<void>(x, "readfloats", got.data(), from, n, ref.channels);
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_NEAR(got[i], ref.samples[size_t(from) * size_t(ref.channels) + i], m.tolerance)
                    << "sample " << i << " from frame " << from;
        }

        if (*m.family) {
            t_sndfileinfo info{};
            ASSERT_EQ(soundfile_info(m.name, path, fc(m.family), &info), 0);
            EXPECT_EQ(info.nchans, ref.channels);
            EXPECT_EQ(info.sr, ref.rate);
            EXPECT_EQ(info.frames, frames) << "a sample width of " << info.samplewidth;
            sysmem_freeptr(info.inst);
            sysmem_freeptr(info.mark);
        }
    }
}

TEST_F(RealSoundFiles, ARecognisedFileNothingReadsIsRefusedWithAMessage)
{
    // sox's WAVE of 16-bit samples with its format tag made one no reader
    // knows: still a sound file, so not raw data.
    ASSERT_TRUE(make(k_files[0]));
    std::string bytes = kivtest::read_file(at("s16.wav"));
    const size_t fmt = bytes.find("fmt ");
    ASSERT_NE(fmt, std::string::npos);
    bytes[fmt + 8] = '\x34';
    bytes[fmt + 9] = '\x12';
    kivtest::write_file(at("unknown-code.wav"), bytes);
    console_rows();
    EXPECT_EQ(open("unknown-code.wav"), -1);
    bool said = false;
    for (const ConsoleRow &r : console_rows())
        said = said || r.text.find("can't read unknown-code.wav") != std::string::npos;
    EXPECT_TRUE(said) << "no console line says why the file was not opened";

    // Bytes that no reader recognises still open as raw data: text, and
    // samples whose first is a small negative number, which look like the
    // sync bits that begin an MPEG frame.
    kivtest::write_file(at("notes.txt"), std::string(4000, 'k'));
    std::string raw(4000, '\0');
    raw.replace(0, 4, "\xff\xfb\x90\x64");
    kivtest::write_file(at("samples.raw"), raw);
    for (const char *name : {"notes.txt", "samples.raw"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(open(name), 0);
        EXPECT_EQ(call<long>(x, "getformat"), long(fc("DATA")));
        EXPECT_EQ(call<long>(x, "getlength"), 1000);
    }
}

} // namespace
