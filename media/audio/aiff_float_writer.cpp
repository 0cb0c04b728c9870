#include "media/audio/aiff_float_writer.h"

#include "media/audio/raw_audio_format.h"
#include "media/miditime/media.h"

namespace kiv
{

namespace
{
// "FORM" with its size and form type, "FVER" with its version, "COMM" with
// its size, the channel count and the frame count come first.
constexpr int s_samplesizeat = 12 + 12 + 8 + 2 + 4;
} // namespace

AiffFloatWriter::AiffFloatWriter(juce::OutputStream *stream, double rate, unsigned int channels)
    : juce::AudioFormatWriter(stream, "AIFF file", rate, channels, 32)
{
    usesFloatingPointData = true;
    m_start = stream->getPosition();
}

AiffFloatWriter *AiffFloatWriter::create(juce::OutputStream *stream, double rate, unsigned int channels)
{
    if (!stream || channels == 0)
        return nullptr;
    auto *w = new AiffFloatWriter(stream, rate, channels);
    if (!w->writeHeader()) {
        // The stream stays the caller's when no writer is made.
        w->output = nullptr;
        delete w;
        return nullptr;
    }
    return w;
}

AiffFloatWriter::~AiffFloatWriter()
{
    if (output && output->setPosition(m_start))
        writeHeader();
}

bool AiffFloatWriter::writeHeader()
{
    unsigned char bytes[SNDFILE_HEADER_MAX];
    const long n = sndfile_headerbytes(media::fourcc("AIFF"), m_databytes, long(numChannels), 4,
                                       long(sampleRate), media::fourcc("FL32"), bytes);
    if (n < 40)
        return false;
    // The header writer gives every AIFF-C file a sample size of 16, the
    // decoded size of the companded codes; readers of "fl32" take the
    // field as the stored size, so here it must say 32.
    bytes[s_samplesizeat] = 0;
    bytes[s_samplesizeat + 1] = 32;
    return output->write(bytes, size_t(n));
}

bool AiffFloatWriter::write(const int **samples, int numSamples)
{
    if (numSamples <= 0)
        return true;
    const size_t bytes = size_t(numSamples) * numChannels * 4;
    if (m_scratch.getSize() < bytes)
        m_scratch.setSize(bytes);
    auto *out = static_cast<uint8_t *>(m_scratch.getData());
    interleave_bigendian(samples, numChannels, numSamples, 4, out);
    if (!output->write(out, bytes))
        return false;
    m_databytes += juce::int64(bytes);
    return true;
}

} // namespace kiv
