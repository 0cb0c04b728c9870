/*
 * Loads a sound file into a JUCE reader and serves it as interleaved floats, as properties such as
 * length and loop points, and as blocks pulled through a chain of reader source, transport and
 * resampler. jsoundfile_open tears down what was loaded, finds a reader and, given a block size,
 * builds the chain; the playback methods act on that chain and leave it alone while it is absent.
 * Writing needs the target that an open with a negative path leaves behind, plus the format and
 * sample rate held in the object. A successful open sets the format again, so a format meant for
 * writing must be given after it.
 */
#include "media/audio/jsoundfile.h"

#include "media/audio/aiff_float_writer.h"
#include "media/audio/raw_audio_format.h"
#include "media/audio/sndfile_reader.h"
#include "media/miditime/media.h"

#include "kiv.h"
#include "kiv_sndfile.h"
#include "kiv_sysfile.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using media::as_method;
using media::fourcc;

namespace
{

typedef void (*t_endfn)(t_object *owner);

// Made by object_alloc and not by a constructor, so it holds plain values and raw pointers.
// player_free and jsoundfile_close null what they release, which lets them run again on an object
// already closed.
struct t_jsoundfile {
    t_object ob;
    t_object *cbowner;
    t_endfn callback;
    // Set by an open with a negative path and kept through jsoundfile_close, so that
    // jsoundfile_writefloats can use it even when that open found no readable file.
    juce::File *target;
    juce::MemoryInputStream *memstream; // owned by the reader
    // Backs memstream, which reads it without a copy, so it must outlive the reader. Null when the
    // file is read straight from disk.
    char *filedata;
    juce::AudioFormatReader *reader;
    juce::AudioFormatReaderSource *readersource;
    juce::ResamplingAudioSource *resampler;
    juce::AudioTransportSource *transport;
    juce::AudioBuffer<float> *block;
    juce::AudioSourceChannelInfo *info;
    // Used for writing and for preparing the resampler, cut to whole hertz. jsoundfile_getsr
    // reports the file's own rate instead.
    int32_t sr;
    // The size from jsoundfile_preparetoplay, not the one given to open. It survives a close so
    // that the next open can prepare its new resampler.
    int32_t blocksize;
    t_fourcc format;
    int32_t sustainmode, sustainstart, sustainend, releasemode, releasestart, releaseend;
    int32_t basepitch, detune, lowpitch, highpitch, lowvelocity, highvelocity, gain;
    // 1 from a start until the end of the stream has been noticed; stop and resume leave it alone.
    char started;
    unsigned char *markers; // the "MARK" chunk with its head, native order
    long markerbytes;
    char forcefloat;
    char open;
};

t_kivclass *s_class = nullptr;

// The transport lets go of its source first, and the resampler goes before the transport it points
// to. The reader source was made without ownership of the reader, so jsoundfile_close still has to
// delete that, after this has run.
void player_free(t_jsoundfile *x)
{
    if (x->transport)
        x->transport->setSource(nullptr);
    delete x->resampler;
    delete x->transport;
    delete x->readersource;
    delete x->block;
    delete x->info;
    x->resampler = nullptr;
    x->transport = nullptr;
    x->readersource = nullptr;
    x->block = nullptr;
    x->info = nullptr;
}

void jsoundfile_close(t_jsoundfile *x)
{
    player_free(x);
    delete x->reader; // deletes the memory stream with it
    x->reader = nullptr;
    x->memstream = nullptr;
    // These bytes may go only after the reader, whose stream points into them.
    sysmem_freeptr(x->filedata);
    x->filedata = nullptr;
    sysmem_freeptr(x->markers);
    x->markers = nullptr;
    x->markerbytes = 0;
    x->open = 0;
}

void *jsoundfile_new(void)
{
    // Just the format is set here, so the null tests in the other methods rely on object_alloc
    // handing back cleared memory.
    auto *x = static_cast<t_jsoundfile *>(object_alloc(s_class));
    if (x)
        x->format = fourcc("FLAC");
    return x;
}

void jsoundfile_free(t_jsoundfile *x)
{
    jsoundfile_close(x);
    delete x->target;
    x->target = nullptr;
}

t_fourcc format_of(const juce::String &name)
{
    if (name == "FLAC file")
        return fourcc("FLAC");
    if (name == "WAV file")
        return fourcc("WAVE");
    if (name == "AIFF file")
        return fourcc("AIFF");
    if (name == "VLU Raw file")
        return fourcc("DATA");
    return fourcc("????");
}

// Copies the bytes because a chunk field need not sit at an address aligned for its type.
int16_t i16(const unsigned char *p)
{
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

int32_t i32(const unsigned char *p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The instrument and marker chunks come from the header reader, which keeps
// them in native order with their 8-byte heads.
void read_aiff_chunks(t_jsoundfile *x, const char *name, short path)
{
    t_sndfileinfo info{};
    // Chunks that were filled in are used even when the call itself reports an error.
    if (soundfile_info(name, path, fourcc("AIFF"), &info) == 0 || info.inst || info.mark) {
        if (auto *c = static_cast<const unsigned char *>(info.inst)) {
            x->basepitch = c[8];
            x->detune = c[9];
            x->lowpitch = c[10];
            x->highpitch = c[11];
            x->lowvelocity = c[12];
            x->highvelocity = c[13];
            x->gain = i16(c + 14);
            x->sustainmode = i16(c + 16);
            // Loop starts and ends in an AIFF instrument chunk are marker ids, not sample
            // positions; jsoundfile_searchmarkers turns an id into a position.
            x->sustainstart = i16(c + 18);
            x->sustainend = i16(c + 20);
            x->releasemode = i16(c + 22);
            x->releasestart = i16(c + 24);
            x->releaseend = i16(c + 26);
        }
        if (info.mark) {
            x->markers = static_cast<unsigned char *>(info.mark);
            // The size stored in the head leaves out the head itself, so 26 gives 34 bytes in all.
            // A negative size counts as 0, which leaves 8 and makes the marker search give up at
            // once.
            x->markerbytes = 8 + std::max<int32_t>(0, i32(x->markers + 4));
            // The object owns the chunk from here on, so the release below must not see the
            // pointer.
            info.mark = nullptr;
        }
    }
    sysmem_freeptr(info.inst);
    sysmem_freeptr(info.mark);
}

// Returns 0, the error of path_opensysfile, or -1. A negative path is read from disk by its native
// name and becomes the write target; any other file is loaded whole into memory. With a blocksize
// of 0 only the reader is made, enough for the properties and jsoundfile_readfloats.
short jsoundfile_open(t_jsoundfile *x, short path, const char *name, int bufchans, int blocksize)
{
    x->open = 0;
    if (x->transport && x->transport->isPlaying())
        x->transport->stop();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Runs before the name is checked, so an open without a name amounts to a close.
    jsoundfile_close(x);
    if (!name)
        return -1;

    juce::int64 filesize = 0;
    if (path < 0) {
        char native[MAX_PATH_CHARS];
        if (path_toabsolutesystempath(path, name, native) != 0)
            return -1;
        delete x->target;
        x->target = new juce::File(juce::String::fromUTF8(native));
        filesize = x->target->getSize();
    } else {
        t_filehandle fh = nullptr;
        if (const short err = path_opensysfile(name, path, &fh, PATH_READ_PERM))
            return err;
        t_atom_long size = 0;
        sysfile_geteof(fh, &size);
        // At least one byte is asked for, so that an empty file is not mistaken for a failed
        // allocation.
        x->filedata = static_cast<char *>(sysmem_newptr(std::max<t_atom_long>(size, 1)));
        t_atom_long count = size;
        // A short read counts as a failure, because the stream made below is told that all of
        // filesize is there.
        const bool ok = x->filedata && sysfile_read(fh, &count, x->filedata) == 0 && count == size;
        sysfile_close(fh);
        if (!ok) {
            jsoundfile_close(x);
            return -1;
        }
        filesize = size;
    }
    // Each reader tried gets a stream of its own, from the start: by stream
    // rather than by file name, so that a format is tried whatever the
    // file's suffix and an unknown file reaches the raw format.
    juce::MemoryInputStream *memstream = nullptr;
    auto stream = [&]() -> std::unique_ptr<juce::InputStream> {
        if (path < 0)
            return x->target->createInputStream();
        memstream = new juce::MemoryInputStream(x->filedata, size_t(filesize), false);
        return std::unique_ptr<juce::InputStream>(memstream);
    };
    x->reader = formats.createReaderFor(stream());
    juce::String refusal;
    if (!x->reader)
        x->reader = kiv::sndfile_reader(stream(), &refusal);
    if (!x->reader && refusal.isNotEmpty()) {
        // A sound file that no reader here takes would be heard as noise
        // through the raw format.
        object_error(&x->ob, "jsoundfile: can't read %s: %s", name, refusal.toRawUTF8());
        jsoundfile_close(x);
        return -1;
    }
    // Last, so that it takes any file the others do not recognise.
    if (!x->reader)
        if (std::unique_ptr<juce::InputStream> in = stream())
            x->reader = kiv::VLURawAudioFormat().createReaderFor(in.release(), true);
    if (!x->reader) {
        jsoundfile_close(x);
        return -1;
    }
    // The variable holds the last stream made, which is the one the successful reader owns; those
    // given to readers that refused are already gone.
    x->memstream = path < 0 ? nullptr : memstream;

    x->format = format_of(x->reader->getFormatName());
    // The length of raw data comes from the file size at four bytes a sample: 4000 bytes give
    // 1000, and one to three bytes left over are dropped.
    if (x->format == fourcc("DATA"))
        x->reader->lengthInSamples = filesize / 4;
    if (blocksize != 0) {
        // A negative bufchans asks for as many channels as the file has; the block gets at least
        // one in any case.
        const int chans = bufchans < 0 ? int(x->reader->numChannels) : bufchans;
        x->readersource = new juce::AudioFormatReaderSource(x->reader, false);
        // The transport is told a source rate of 0 below, so it converts nothing itself and the
        // rate change is left to jsoundfile_speed. A 44100 Hz file played at 48000 Hz keeps its
        // pitch with a ratio of 44100 / 48000 = 0.91875.
        x->transport = new juce::AudioTransportSource;
        // No read-ahead: the toolkit's read-ahead buffer is filled by a
        // background thread, and without one it is not safe to make.
        x->transport->setSource(x->readersource, 0, nullptr, 0, 2);
        x->resampler = new juce::ResamplingAudioSource(x->transport, false, 2);
        x->block = new juce::AudioBuffer<float>(std::max(chans, 1), blocksize);
        x->block->clear();
        x->info = new juce::AudioSourceChannelInfo(x->block, 0, 0);
        x->transport->setPosition(0);
        // This resampler did not exist at an earlier jsoundfile_preparetoplay, so the remembered
        // size and rate are applied now.
        if (x->blocksize > 0)
            x->resampler->prepareToPlay(x->blocksize, x->sr);
    }
    if (x->format == fourcc("AIFF"))
        read_aiff_chunks(x, name, path);
    x->open = 1;
    return 0;
}

// Writes count interleaved frames, beginning at frame start, so dest needs room for count *
// channels floats. Asking for one channel of a file with several gives their mean; channels beyond
// the file's own are filled with copies, as the last argument of read requests.
void jsoundfile_readfloats(t_jsoundfile *x, float *dest, unsigned int start, unsigned int count, int channels)
{
    if (!x->reader || !dest || channels < 1 || count == 0)
        return;
    const int filechans = int(x->reader->numChannels);
    const bool average = channels == 1 && filechans > 1;
    const int readchans = average ? filechans : channels;
    // One allocation holds the channels one after another, each count long, because the reader
    // wants a separate pointer per channel.
    std::vector<int> data(size_t(readchans) * count);
    std::vector<int *> ptrs(static_cast<size_t>(readchans));
    for (int c = 0; c < readchans; ++c)
        ptrs[c] = data.data() + size_t(c) * count;
    if (!x->reader->read(ptrs.data(), readchans, juce::int64(start), int(count), true)) {
        cpost("jsoundfile fail\n");
        return;
    }
    const bool isfloat = x->reader->usesFloatingPointData || x->forcefloat;
    // The reader delivers 32-bit words. For float data the word is a float's bit pattern and is
    // copied, not converted. Otherwise it is an integer shifted up to full 32-bit scale whatever
    // the file's depth: a 16-bit 16384 arrives as 1073741824 and becomes 0.5.
    auto value = [isfloat](int v) {
        if (isfloat) {
            float f;
            std::memcpy(&f, &v, 4);
            return double(f);
        }
        return double(v) * (1.0 / 2147483648.0);
    };
    for (unsigned int i = 0; i < count; ++i) {
        if (average) {
            double sum = 0;
            for (int c = 0; c < readchans; ++c)
                sum += value(ptrs[c][i]);
            dest[i] = float(sum / readchans);
        } else {
            for (int c = 0; c < readchans; ++c)
                dest[size_t(i) * size_t(channels) + size_t(c)] = float(value(ptrs[c][i]));
        }
    }
}

// Returns null when the chosen format refuses the rate, channels or depth, and the stream then
// still belongs to the caller. Float AIFF has a writer of its own because the toolkit's AIFF
// writer takes integers only. The flag is not passed on for FLAC and WAVE, where the bit depth
// decides.
juce::AudioFormatWriter *writer_for(t_fourcc format, juce::OutputStream *out, double sr, int chans, int bits,
                                    bool isfloat)
{
    const juce::StringPairArray none;
    if (format == fourcc("AIFF")) {
        if (isfloat)
            return kiv::AiffFloatWriter::create(out, sr, unsigned(chans));
        return juce::AiffAudioFormat().createWriterFor(out, sr, unsigned(chans), bits, none, 0);
    }
    if (format == fourcc("FLAC"))
        return juce::FlacAudioFormat().createWriterFor(out, sr, unsigned(chans), bits, none, 0);
    if (format == fourcc("WAVE"))
        return juce::WavAudioFormat().createWriterFor(out, sr, unsigned(chans), bits, none, 0);
    return kiv::VLURawAudioFormat().createWriterForFloat(out, sr, unsigned(chans), bits, none, 0, isfloat);
}

// Takes interleaved floats, replaces the target file and returns 0, or -1 on failure. The form
// comes from the object's format and sr, so both must be set beforehand; a depth of 0 means 24
// bits.
long jsoundfile_writefloats(t_jsoundfile *x, const float *samples, unsigned int frames, int channels,
                            int bits, unsigned char isfloat)
{
    const size_t bytes = size_t(frames) * 4 * size_t(std::max(channels, 0));
    if (bytes == 0 || !samples)
        return -1;
    if (!x->target)
        return -1;
    // A FileOutputStream on an existing file continues at its end, so the old file has to go
    // first.
    x->target->deleteFile();
    auto out = std::make_unique<juce::FileOutputStream>(*x->target, std::min<size_t>(bytes, 1 << 20));
    if (out->failedToOpen()) {
        object_error(&x->ob, "jsoundfile_writefloats: could not create output stream. check permissions of "
                             "output directory.");
        return -1;
    }
    if (bits == 0)
        bits = 24;
    // The stream stays with the unique_ptr until a writer exists. If none is made, it must be
    // closed before the file can be deleted.
    std::unique_ptr<juce::AudioFormatWriter> writer(
        writer_for(x->format, out.get(), x->sr, channels, bits, isfloat != 0));
    if (!writer) {
        object_error(&x->ob, "jsoundfile_writefloats: bogus format specified");
        out.reset();
        x->target->deleteFile();
        return -1;
    }
    out.release(); // the writer's now
    // The samples take the form the writer reads: float bit patterns for a
    // writer of floats, full-scale integers for the others, whatever the
    // caller's flag says, since the other form would be written as noise.
    const bool asfloat = writer->isFloatingPoint();
    std::vector<int> data(size_t(frames) * size_t(channels));
    std::vector<const int *> ptrs(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c) {
        int *d = data.data() + size_t(c) * frames;
        ptrs[c] = d;
        for (unsigned int i = 0; i < frames; ++i) {
            const float f = samples[size_t(i) * size_t(channels) + size_t(c)];
            // The clamp keeps samples beyond full scale from overflowing the integer, and the
            // factor 2147483647 keeps 1.0 itself in range: 0.5 becomes 1073741823.
            if (asfloat)
                std::memcpy(d + i, &f, 4);
            else
                d[i] = int(double(std::clamp(f, -1.0f, 1.0f)) * 2147483647.0);
        }
    }
    const bool ok = writer->write(ptrs.data(), int(frames));
    // Destroying the writer completes the header and closes the file, so it is done before
    // returning, after a failed write too.
    writer.reset();
    if (!ok) {
        object_error(&x->ob, "jsoundfile_writefloats: not enough memory for file, try running in 64-bits");
        return -1;
    }
    return 0;
}

void jsoundfile_sr(t_jsoundfile *x, double sr)
{
    x->sr = int32_t(sr);
}
long jsoundfile_getsr(t_jsoundfile *x)
{
    return x->reader ? long(x->reader->sampleRate) : 0;
}
void jsoundfile_format(t_jsoundfile *x, t_fourcc f)
{
    x->format = f;
}
long jsoundfile_getformat(t_jsoundfile *x)
{
    return long(x->format);
}
long jsoundfile_getchannelcount(t_jsoundfile *x)
{
    return x->reader ? long(x->reader->numChannels) : 0;
}
long jsoundfile_getlength(t_jsoundfile *x)
{
    return x->reader ? long(x->reader->lengthInSamples) : 0;
}
long jsoundfile_getbitspersample(t_jsoundfile *x)
{
    return x->reader ? long(x->reader->bitsPerSample) : 0;
}
long jsoundfile_getisfloatdata(t_jsoundfile *x)
{
    return x->reader ? long(x->reader->usesFloatingPointData) : 0;
}

// Pastes the field name into the function name, so each use below defines one plain getter. The
// message names in jsoundfile_initclass differ for the loop fields: "getsustainloopmode" reads
// sustainmode.
#define KIV_JSF_GETTER(field)                                                                                \
    long jsoundfile_get##field(t_jsoundfile *x)                                                              \
    {                                                                                                        \
        return x->field;                                                                                     \
    }
KIV_JSF_GETTER(sustainmode)
KIV_JSF_GETTER(sustainstart)
KIV_JSF_GETTER(sustainend)
KIV_JSF_GETTER(releasemode)
KIV_JSF_GETTER(releasestart)
KIV_JSF_GETTER(releaseend)
KIV_JSF_GETTER(basepitch)
KIV_JSF_GETTER(detune)
KIV_JSF_GETTER(lowpitch)
KIV_JSF_GETTER(highpitch)
KIV_JSF_GETTER(lowvelocity)
KIV_JSF_GETTER(highvelocity)
KIV_JSF_GETTER(gain)
#undef KIV_JSF_GETTER

long jsoundfile_searchmarkers(t_jsoundfile *x, long id)
{
    // Walks the marker chunk and returns the position of the first marker with this id. 0 means
    // not found, but it is also a valid position. Fewer than 10 bytes cannot hold the 8-byte head
    // and the 16-bit count.
    const unsigned char *m = x->markers;
    if (!m || x->markerbytes < 10)
        return 0;
    const long end = x->markerbytes;
    const int count = uint16_t(i16(m + 8));
    long at = 10;
    // A record needs 7 bytes for its id, position and name length; the test stops the walk when
    // the count promises more than the chunk holds.
    for (int i = 0; i < count && at + 7 <= end; ++i) {
        const int mid = i16(m + at);
        const long pos = i32(m + at + 2);
        if (mid == id)
            return pos;
        const int len = m[at + 6];
        // The name is a length byte and its text, padded to an even size. Lengths 4 and 5 both
        // take 6 bytes, which makes the record 12 with the id and position.
        at += 6 + ((1 + len + 1) & ~1);
    }
    return 0;
}

// Rewinds and arms the end callback, whereas jsoundfile_resume goes on from where the transport
// stands.
void jsoundfile_start(t_jsoundfile *x)
{
    if (!x->transport)
        return;
    x->transport->setPosition(0);
    x->transport->start();
    x->started = 1;
}

// Keeps the position and the started flag, which is why "pause" can share it: after a resume the
// end callback still comes.
void jsoundfile_stop(t_jsoundfile *x)
{
    if (x->transport)
        x->transport->stop();
}

void jsoundfile_resume(t_jsoundfile *x)
{
    if (x->transport)
        x->transport->start();
}

// The reader source does the actual wrapping, and while it loops the stream does not finish, so no
// end callback is sent. A new open builds a chain that does not loop, so this must be called again
// after it.
void jsoundfile_loop(t_jsoundfile *x, int flag)
{
    if (x->transport)
        x->transport->setLooping(flag != 0);
    if (x->readersource)
        x->readersource->setLooping(flag != 0);
}

void jsoundfile_speed(t_jsoundfile *x, const double *ratio)
{
    // A ratio of 0 would divide by zero inside the resampler.
    if (x->resampler && ratio && *ratio > 0)
        x->resampler->setResamplingRatio(*ratio);
}

// Gives the position as a fraction of the length: 2.5 s into 10 s is 0.25. The length is 0 while
// the transport is unprepared or the file is empty, and the answer then stays 0.
void jsoundfile_getposition(t_jsoundfile *x, double *pos)
{
    if (!pos)
        return;
    *pos = 0;
    if (x->transport) {
        const double len = x->transport->getLengthInSeconds();
        if (len > 0)
            *pos = x->transport->getCurrentPosition() / len;
    }
}

// Size and rate are stored even without a chain, for the next open. A null rate leaves the stored
// one in force, and a size of 0 prepares nothing.
void jsoundfile_preparetoplay(t_jsoundfile *x, unsigned int blocksize, const double *rate)
{
    x->blocksize = int32_t(blocksize);
    if (rate)
        x->sr = int32_t(*rate);
    if (x->resampler && blocksize > 0)
        x->resampler->prepareToPlay(int(blocksize), rate ? *rate : x->sr);
}

// Pulls one block through the resampler and widens it to doubles. Without a chain the outputs are
// filled with silence, so the caller can mix them regardless.
void jsoundfile_playsamples(t_jsoundfile *x, unsigned int channels, unsigned int frames, double **outputs)
{
    if (!outputs)
        return;
    if (!x->resampler || !x->block || !x->info) {
        for (unsigned int c = 0; c < channels; ++c)
            if (outputs[c])
                std::fill(outputs[c], outputs[c] + frames, 0.0);
        return;
    }
    const int length = x->block->getNumSamples();
    frames = std::min<unsigned int>(frames, unsigned(length));
    // The block is used in successive slices, going back to 0 when the next would not fit. With
    // 512 samples and 200 frames the slices start at 0, 200 and 0 again, as 400 + 200 exceeds 512.
    if (x->info->startSample + int(frames) > length)
        x->info->startSample = 0;
    x->info->numSamples = int(frames);
    x->resampler->getNextAudioBlock(*x->info);
    const unsigned int n = std::min<unsigned int>(channels, unsigned(x->block->getNumChannels()));
    for (unsigned int c = 0; c < n; ++c) {
        if (!outputs[c])
            continue;
        const float *in = x->block->getReadPointer(int(c), x->info->startSample);
        for (unsigned int i = 0; i < frames; ++i)
            outputs[c][i] = in[i];
    }
    x->info->startSample += int(frames);
    if (x->info->startSample >= length)
        x->info->startSample -= length;
    if (x->started && x->open && x->transport->hasStreamFinished()) {
        // Cleared before the call so that the callback comes once per start and may itself start
        // playback again. Nothing touches the object after the callback.
        x->started = 0;
        if (x->callback)
            x->callback(x->cbowner);
    }
}

void jsoundfile_setcallback(t_jsoundfile *x, t_object *owner, t_endfn fn)
{
    x->cbowner = owner;
    x->callback = fn;
}

} // namespace

void jsoundfile_initclass(void)
{
    if (s_class)
        return;
    t_kivclass *c = class_new("jsoundfile", as_method(jsoundfile_new), as_method(jsoundfile_free),
                              long(sizeof(t_jsoundfile)), nullptr, 0, 0);
    struct {
        const char *name;
        method fn;
    } const methods[] = {
        {"open", as_method(jsoundfile_open)},
        {"close", as_method(jsoundfile_close)},
        {"readfloats", as_method(jsoundfile_readfloats)},
        {"writefloats", as_method(jsoundfile_writefloats)},
        {"sr", as_method(jsoundfile_sr)},
        {"getsr", as_method(jsoundfile_getsr)},
        {"format", as_method(jsoundfile_format)},
        {"getformat", as_method(jsoundfile_getformat)},
        {"getchannelcount", as_method(jsoundfile_getchannelcount)},
        {"getlength", as_method(jsoundfile_getlength)},
        {"getbitspersample", as_method(jsoundfile_getbitspersample)},
        {"getisfloatdata", as_method(jsoundfile_getisfloatdata)},
        {"getsustainloopmode", as_method(jsoundfile_getsustainmode)},
        {"getsustainloopstart", as_method(jsoundfile_getsustainstart)},
        {"getsustainloopend", as_method(jsoundfile_getsustainend)},
        {"getreleaseloopmode", as_method(jsoundfile_getreleasemode)},
        {"getreleaseloopstart", as_method(jsoundfile_getreleasestart)},
        {"getreleaseloopend", as_method(jsoundfile_getreleaseend)},
        {"getbasepitch", as_method(jsoundfile_getbasepitch)},
        {"getdetune", as_method(jsoundfile_getdetune)},
        {"getlowpitch", as_method(jsoundfile_getlowpitch)},
        {"gethighpitch", as_method(jsoundfile_gethighpitch)},
        {"getlowvelocity", as_method(jsoundfile_getlowvelocity)},
        {"gethighvelocity", as_method(jsoundfile_gethighvelocity)},
        {"getgain", as_method(jsoundfile_getgain)},
        {"searchmarkers", as_method(jsoundfile_searchmarkers)},
        {"start", as_method(jsoundfile_start)},
        {"stop", as_method(jsoundfile_stop)},
        {"pause", as_method(jsoundfile_stop)},
        {"resume", as_method(jsoundfile_resume)},
        {"loop", as_method(jsoundfile_loop)},
        {"speed", as_method(jsoundfile_speed)},
        {"getposition", as_method(jsoundfile_getposition)},
        {"preparetoplay", as_method(jsoundfile_preparetoplay)},
        {"playsamples", as_method(jsoundfile_playsamples)},
        {"setcallback", as_method(jsoundfile_setcallback)},
    };
    for (const auto &m : methods)
        class_addmethod(c, m.fn, m.name, A_CANT, 0);
    // The attribute writes straight into the field. Once set, jsoundfile_readfloats takes the
    // reader's words as float bit patterns whatever the file says.
    class_addattr(c, attr_offset_new("forcefloat", gensym("char"), 0, nullptr, nullptr,
                                     offsetof(t_jsoundfile, forcefloat)));
    class_register(gensym("nobox"), c);
    s_class = c;
}
