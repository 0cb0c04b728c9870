// Sound files: parsing a WAVE header from a handle over memory (items are
// headers), and reading a 10 MB WAV file, and the same frames as an AU file,
// whole into float frames through the sound-file object against a plain read
// of the same file's bytes (items are bytes, so they compare as ratios).
#include "media/audio/jsoundfile.h"
#include "media/miditime/media.h"

#include "kiv.h"
#include "kiv_sndfile.h"
#include "kiv_sysfile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{

// Sound-file methods are reached by selector: call looks the method up and casts it to a signature
// deduced from the arguments, so their C types must match the method's own, as with the short path
// and the unsigned 0u. big_wav and big_au build their files on first use, before the timed loops
// that need them. read_whole opens, measures and reads through one object kept for all iterations,
// while BM_PlainRead streams the WAV's bytes as the baseline. BM_WaveHeader stands apart and
// touches no disk.
template <class R, class... A> R call(void *x, const char *sel, A... args)
{
    method m = object_getmethod(x, gensym(sel));
    return reinterpret_cast<R (*)(void *, A...)>(reinterpret_cast<void (*)()>(m))(x, args...);
}

// A stereo 16-bit WAV file of about 10 MB in the temporary folder, once.
const std::string &big_wav()
{
    static std::string s_path = [] {
        const juce::File f =
            juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("kivbench.wav");
        auto out = f.createOutputStream();
        // The writer owns the released stream, and its destruction on leaving the lambda completes
        // the header, so no caller gets the path before that.
        std::unique_ptr<juce::AudioFormatWriter> w(
            juce::WavAudioFormat().createWriterFor(out.release(), 44100, 2, 16, {}, 0));
        juce::AudioBuffer<float> buf(2, 4096);
        for (int i = 0; i < 4096; ++i)
            buf.setSample(0, i, float(i % 200) / 200.0f), buf.setSample(1, i, -0.25f);
        // 640 blocks of 4096 frames at 4 bytes a frame make 10,485,760 bytes of samples.
        for (int b = 0; b < 640; ++b)
            w->writeFromAudioSampleBuffer(buf, 0, 4096);
        return f.getFullPathName().toStdString();
    }();
    return s_path;
}

void BM_WaveHeader(benchmark::State &state)
{
    // The array is on the stack and is read again after the writing handle closes, so closing a
    // handle must leave this memory alone.
    unsigned char bytes[256] = {};
    t_filehandle out = nullptr;
    sysfile_openptrsize(reinterpret_cast<char *>(bytes), sizeof bytes, FILEHANDLE_WRITABLE | FILEHANDLE_KEEP,
                        &out);
    sndfile_writeheader(out, KIV_FOURCC('W', 'A', 'V', 'E'), 64, 6, 2, 48000, KIV_FOURCC('N', 'O', 'N', 'E'));
    sysfile_close(out);
    for (auto _ : state) {
        // Opening and closing the handle are inside the timed work, along with the parse.
        t_filehandle fh = nullptr;
        sysfile_openptrsize(reinterpret_cast<char *>(bytes), sizeof bytes, FILEHANDLE_KEEP, &fh);
        t_sndfileinfo info{};
        benchmark::DoNotOptimize(
            soundfile_info_fromhandle(fh, "x.wav", KIV_FOURCC('W', 'A', 'V', 'E'), &info));
        sysfile_close(fh);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WaveHeader);

// The same frames as an AU file of 16-bit samples, which the toolkit's own
// formats do not read: the sound-file library's route.
const std::string &big_au()
{
    static std::string s_path = [] {
        const juce::File f =
            juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("kivbench.au");
        const int frames = 4096 * 640;
        std::vector<unsigned char> data(size_t(frames) * 4);
        for (int i = 0; i < frames; ++i) {
            // Multiplying before dividing keeps the ramp in integers: i % 200 = 199 gives 6520633
            // / 200 = 32603, which fits 16 bits. -8192 is the WAV's -0.25.
            const int16_t l = int16_t((i % 200) * 32767 / 200), r = -8192;
            // AU samples are big-endian, so the high byte goes first: -8192 is stored as E0 00.
            data[size_t(i) * 4] = uint8_t(l >> 8), data[size_t(i) * 4 + 1] = uint8_t(l);
            data[size_t(i) * 4 + 2] = uint8_t(r >> 8), data[size_t(i) * 4 + 3] = uint8_t(r);
        }
        unsigned char header[SNDFILE_HEADER_MAX];
        const long n = sndfile_headerbytes(KIV_FOURCC('U', 'L', 'A', 'W'), t_atom_long(data.size()), 2, 2, 44100,
                                           KIV_FOURCC('N', 'O', 'N', 'E'), header);
        auto out = f.createOutputStream();
        // A JUCE file stream opens at the end of an existing file, so it is rewound and cut to
        // drop what an earlier run left.
        out->setPosition(0);
        out->truncate();
        out->write(header, size_t(n));
        out->write(data.data(), data.size());
        return f.getFullPathName().toStdString();
    }();
    return s_path;
}

void read_whole(benchmark::State &state, const std::string &file)
{
    jsoundfile_initclass();
    const juce::File f(file);
    t_pathobject po;
    pathobject_fromstring(&po, f.getParentDirectory().getFullPathName().toRawUTF8());
    const short path = pathobject_genpath(&po);
    t_object *x = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jsoundfile")));
    std::vector<float> frames;
    for (auto _ : state) {
        // The temporary behind the file name lives until the end of this statement, so its pointer
        // holds only for the call.
        call<short>(x, "open", path, f.getFileName().toRawUTF8(), -1, 0);
        const auto n = unsigned(call<long>(x, "getlength"));
        // Two floats a frame; the length repeats, so only the first iteration allocates.
        frames.resize(size_t(n) * 2);
        call<void>(x, "readfloats", frames.data(), 0u, n, 2);
        benchmark::DoNotOptimize(frames.data());
    }
    object_free(x);
    // This counts the file's bytes, not the floats, which take twice the space of the 16-bit
    // samples.
    state.SetBytesProcessed(int64_t(state.iterations()) * f.getSize());
}

void BM_ReadWavWhole(benchmark::State &state)
{
    read_whole(state, big_wav());
}
BENCHMARK(BM_ReadWavWhole)->Unit(benchmark::kMillisecond);

void BM_ReadAuWhole(benchmark::State &state)
{
    read_whole(state, big_au());
}
BENCHMARK(BM_ReadAuWhole)->Unit(benchmark::kMillisecond);

void BM_PlainRead(benchmark::State &state)
{
    const std::string &p = big_wav();
    std::vector<char> bytes;
    for (auto _ : state) {
        std::ifstream in(p, std::ios::binary);
        // assign keeps the vector's capacity, so growth is paid for in the first iteration only.
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

} // namespace
