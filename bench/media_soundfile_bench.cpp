// Sound files: parsing a WAVE header from a handle over memory (items are
// headers), and reading a 10 MB WAV file whole into float frames through the
// sound-file object against a plain read of the same file's bytes (items
// are bytes, so the two compare as a ratio).
#include "media/audio/jsoundfile.h"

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
        std::unique_ptr<juce::AudioFormatWriter> w(
            juce::WavAudioFormat().createWriterFor(out.release(), 44100, 2, 16, {}, 0));
        juce::AudioBuffer<float> buf(2, 4096);
        for (int i = 0; i < 4096; ++i)
            buf.setSample(0, i, float(i % 200) / 200.0f), buf.setSample(1, i, -0.25f);
        for (int b = 0; b < 640; ++b)
            w->writeFromAudioSampleBuffer(buf, 0, 4096);
        return f.getFullPathName().toStdString();
    }();
    return s_path;
}

void BM_WaveHeader(benchmark::State &state)
{
    unsigned char bytes[256] = {};
    t_filehandle out = nullptr;
    sysfile_openptrsize(reinterpret_cast<char *>(bytes), sizeof bytes, FILEHANDLE_WRITABLE | FILEHANDLE_KEEP,
                        &out);
    sndfile_writeheader(out, KIV_FOURCC('W', 'A', 'V', 'E'), 64, 6, 2, 48000, KIV_FOURCC('N', 'O', 'N', 'E'));
    sysfile_close(out);
    for (auto _ : state) {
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

void BM_ReadWavWhole(benchmark::State &state)
{
    jsoundfile_initclass();
    const juce::File f(big_wav());
    t_pathobject po;
    pathobject_fromstring(&po, f.getParentDirectory().getFullPathName().toRawUTF8());
    const short path = pathobject_genpath(&po);
    t_object *x = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jsoundfile")));
    std::vector<float> frames;
    for (auto _ : state) {
        call<short>(x, "open", path, f.getFileName().toRawUTF8(), -1, 0);
        const auto n = unsigned(call<long>(x, "getlength"));
        frames.resize(size_t(n) * 2);
        call<void>(x, "readfloats", frames.data(), 0u, n, 2);
        benchmark::DoNotOptimize(frames.data());
    }
    object_free(x);
    state.SetBytesProcessed(int64_t(state.iterations()) * f.getSize());
}
BENCHMARK(BM_ReadWavWhole)->Unit(benchmark::kMillisecond);

void BM_PlainRead(benchmark::State &state)
{
    const std::string &p = big_wav();
    std::vector<char> bytes;
    for (auto _ : state) {
        std::ifstream in(p, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

} // namespace
