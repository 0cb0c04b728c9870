/*
 * Lets libsndfile decode a JUCE input stream and presents the result as a JUCE reader. The opening
 * function screens the first bytes, opens the stream through a table of callbacks, checks the
 * header and passes stream and handle to the reader, which owns both from then on. Each read
 * seeks, decodes interleaved frames in chunks into a scratch buffer and spreads them over the
 * destination channels. Position and scratch belong to the reader, so calls on one reader must not
 * overlap.
 */
#include "media/audio/sndfile_reader.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace kiv
{

namespace
{

juce::InputStream *stream_of(void *user)
{
    return static_cast<juce::InputStream *>(user);
}

sf_count_t vio_length(void *user)
{
    return stream_of(user)->getTotalLength();
}

// Returns the position actually reached, which the stream may have limited. With 1000 bytes,
// offset -10 from SEEK_END asks for 990.
sf_count_t vio_seek(sf_count_t offset, int whence, void *user)
{
    juce::InputStream *in = stream_of(user);
    const sf_count_t base = whence == SEEK_CUR   ? in->getPosition()
                            : whence == SEEK_END ? in->getTotalLength()
                                                 : 0;
    in->setPosition(base + offset);
    return in->getPosition();
}

sf_count_t vio_read(void *to, sf_count_t count, void *user)
{
    sf_count_t done = 0;
    auto *bytes = static_cast<char *>(to);
    // A stream may deliver less than asked before its end, so reading goes on until it gives
    // nothing. The cap keeps each request within an int.
    while (done < count) {
        const int n = stream_of(user)->read(bytes + done, int(std::min<sf_count_t>(count - done, 1 << 30)));
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

sf_count_t vio_write(const void *, sf_count_t, void *)
{
    return 0;
}

sf_count_t vio_tell(void *user)
{
    return stream_of(user)->getPosition();
}

// The order is fixed by the library's struct: length, seek, read, write, tell.
SF_VIRTUAL_IO s_io = {vio_length, vio_seek, vio_read, vio_write, vio_tell};

// The stored width of a sample; the companded and compressed codes decode
// to 16 bits but keep their own.
unsigned int bits_of(int subtype)
{
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return 8;
    case SF_FORMAT_PCM_24:
        return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 32;
    case SF_FORMAT_DOUBLE:
        return 64;
    default:
        return 16;
    }
}

// Read as floats where the data are floats or decode to them, so that
// values above full scale survive; the rest as left-aligned integers.
bool is_float(int subtype)
{
    switch (subtype) {
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS:
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III:
        return true;
    default:
        return false;
    }
}

juce::String name_of(int major)
{
    if (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX)
        return "WAV file";
    if (major == SF_FORMAT_AIFF)
        return "AIFF file";
    // The library looks the name up by container type and needs no open file for it, hence the
    // null handle.
    SF_FORMAT_INFO info{};
    info.format = major;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name)
        return juce::String::fromUTF8(info.name);
    return "Sound file";
}

class SndfileReader : public juce::AudioFormatReader
{
  public:
    SndfileReader(juce::InputStream *in, SNDFILE *file, const SF_INFO &info)
        : juce::AudioFormatReader(in, name_of(info.format & SF_FORMAT_TYPEMASK)), m_file(file)
    {
        sampleRate = info.samplerate;
        numChannels = unsigned(info.channels);
        lengthInSamples = info.frames;
        bitsPerSample = bits_of(info.format & SF_FORMAT_SUBMASK);
        usesFloatingPointData = is_float(info.format & SF_FORMAT_SUBMASK);
    }
    // This body runs before the base class deletes the stream. The order matters because the
    // handle's callbacks still point at that stream.
    ~SndfileReader() override { sf_close(m_file); }

    bool readSamples(int *const *dest, int destchans, int destoffset, juce::int64 start, int count) override
    {
        // Zeroes the destination when the request passes the end and lowers count to what is left,
        // which is negative for a start beyond the end.
        clearSamplesBeyondAvailableLength(dest, destchans, destoffset, start, count, lengthInSamples);
        if (count <= 0)
            return true;
        if (sf_seek(m_file, start, SEEK_SET) < 0)
            return false;
        const int chans = int(numChannels);
        const int k_chunk = 4096;
        m_scratch.resize(size_t(k_chunk) * size_t(chans));
        for (int done = 0; done < count;) {
            const int want = std::min(k_chunk, count - done);
            // Floats go into the int scratch as bit patterns, and usesFloatingPointData tells the
            // caller how to take them. Both calls count frames, not single samples.
            const sf_count_t got =
                usesFloatingPointData
                    ? sf_readf_float(m_file, reinterpret_cast<float *>(m_scratch.data()), want)
                    : sf_readf_int(m_file, m_scratch.data(), want);
            if (got <= 0)
                break;
            // Frame i of channel c lies at i * chans + c: in stereo, frame 3 of the second channel
            // is item 7. Null destinations are skipped.
            for (int c = 0; c < std::min(destchans, chans); ++c)
                if (int *d = dest[c])
                    for (sf_count_t i = 0; i < got; ++i)
                        d[destoffset + done + int(i)] = m_scratch[size_t(i) * size_t(chans) + size_t(c)];
            done += int(got);
            if (got < want) {
                // A file shorter than its header says ends in silence.
                for (int c = 0; c < destchans; ++c)
                    if (int *d = dest[c])
                        std::fill(d + destoffset + done, d + destoffset + count, 0);
                break;
            }
        }
        return true;
    }

  private:
    SNDFILE *m_file;
    std::vector<int> m_scratch;
};

} // namespace

// The stream is taken by value, so every null return destroys it; a caller that tries another
// format afterwards needs a new one.
juce::AudioFormatReader *sndfile_reader(std::unique_ptr<juce::InputStream> stream, juce::String *refusal)
{
    if (refusal)
        refusal->clear();
    if (!stream)
        return nullptr;
    // An MPEG stream has no header, only the sync bits of its first frame,
    // which headerless data (a small negative first sample of a raw file)
    // has as often: such bytes stay the raw format's.
    uint8_t head[2] = {};
    stream->setPosition(0);
    // Eleven set bits make the sync: 0xff 0xfb matches, 0xff 0x7f does not.
    if (stream->read(head, 2) == 2 && head[0] == 0xff && (head[1] & 0xe0) == 0xe0)
        return nullptr;
    stream->setPosition(0);
    SF_INFO info{};
    SNDFILE *file = sf_open_virtual(&s_io, SFM_READ, &info, stream.get());
    if (!file) {
        // With no handle to ask, the error comes from the library's shared state, so it is read
        // before anything else is opened.
        const int err = sf_error(nullptr);
        if (refusal && err != SF_ERR_UNRECOGNISED_FORMAT)
            *refusal = juce::String::fromUTF8(sf_error_number(err));
        return nullptr;
    }
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0) {
        if (refusal)
            *refusal = "the header gives no channels or no sample rate";
        // Closed while `stream` is still alive, since closing may use the callbacks.
        sf_close(file);
        return nullptr;
    }
    return new SndfileReader(stream.release(), file, info);
}

} // namespace kiv
