/*
 * Reads and writes headerless runs of big-endian samples behind the JUCE format classes. The
 * format object only builds readers and writers. A stream carries no description of itself, so the
 * reader states fixed properties and starts with length 0, and gives only silence until its opener
 * sets a length. The writer packs each block into a scratch buffer kept between calls and hands it
 * to the stream in one write.
 */
#include "media/audio/raw_audio_format.h"

namespace kiv
{

namespace
{
const char *const s_name = "VLU Raw file";
}

// A null channel pointer gives zeros, so the other channels keep their places in the frame. `out`
// must have room for frames * channels * width bytes.
size_t interleave_bigendian(const int **samples, unsigned channels, int frames, int width, uint8_t *out)
{
    size_t n = 0;
    for (int i = 0; i < frames; ++i)
        for (unsigned c = 0; c < channels; ++c) {
            // A float's bit pattern is already its big-endian 32-bit value.
            const uint32_t v = samples[c] ? uint32_t(samples[c][i]) : 0;
            // Highest byte first: with width 2, 0x12345678 gives 0x12 then 0x34, and the low bytes
            // are dropped without rounding.
            for (int b = 0; b < width; ++b)
                out[n++] = uint8_t(v >> (24 - 8 * b));
        }
    return n;
}

VLURawAudioFormat::VLURawAudioFormat() : juce::AudioFormat(s_name, juce::StringArray(".data", ".raw")) {}

juce::Array<int> VLURawAudioFormat::getPossibleSampleRates()
{
    return {22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 0};
}

juce::Array<int> VLURawAudioFormat::getPossibleBitDepths()
{
    return {32, 0};
}

juce::AudioFormatReader *VLURawAudioFormat::createReaderFor(juce::InputStream *stream, bool)
{
    return new VLURawAudioFormatReader(stream);
}

juce::AudioFormatWriter *VLURawAudioFormat::createWriterFor(juce::OutputStream *stream, double rate,
                                                            unsigned int channels, int bits,
                                                            const juce::StringPairArray &metadata,
                                                            int quality)
{
    return createWriterForFloat(stream, rate, channels, bits, metadata, quality, false);
}

juce::AudioFormatWriter *VLURawAudioFormat::createWriterForFloat(juce::OutputStream *stream, double rate,
                                                                 unsigned int channels, int bits,
                                                                 const juce::StringPairArray &, int,
                                                                 bool isFloat)
{
    // On null the stream has not been taken, so it is still the caller's to delete.
    if (bits == 0 || !stream)
        return nullptr;
    return new VLURawAudioFormatWriter(stream, rate, channels, unsigned(bits), isFloat);
}

VLURawAudioFormatReader::VLURawAudioFormatReader(juce::InputStream *stream)
    : juce::AudioFormatReader(stream, s_name)
{
    sampleRate = 44100;
    bitsPerSample = 32;
    numChannels = 1;
    usesFloatingPointData = false;
    lengthInSamples = 0;
}

bool VLURawAudioFormatReader::readSamples(int *const *dest, int numDest, int offset, juce::int64 start,
                                          int count)
{
    if (start < 0 || count <= 0)
        return true;
    const juce::int64 left = juce::jmax<juce::int64>(0, lengthInSamples - start);
    // With length 100, start 90 and count 20, all 20 samples are zeroed, then count falls to 10
    // and the file's last ten overwrite the front.
    if (left < count) {
        for (int c = 0; c < numDest; ++c)
            if (dest[c])
                juce::zeromem(dest[c] + offset, sizeof(int) * size_t(count));
        count = int(left);
    }
    if (count == 0 || numDest < 1 || !dest[0])
        return true;
    // One channel of four-byte samples, so sample 1000 begins at byte 4000. Seeking on each call
    // lets reads come in any order.
    input->setPosition(start * 4);
    int *out = dest[0] + offset;
    for (int i = 0; i < count; ++i)
        out[i] = input->readIntBigEndian();
    return true;
}

VLURawAudioFormatWriter::VLURawAudioFormatWriter(juce::OutputStream *stream, double rate,
                                                 unsigned int channels, unsigned int bits, bool isFloat)
    : juce::AudioFormatWriter(stream, s_name, rate, channels, bits)
{
    // With this set, the base class passes float blocks on as bit patterns instead of converting
    // them to integers.
    usesFloatingPointData = isFloat;
}

bool VLURawAudioFormatWriter::write(const int **samples, int numSamples)
{
    if (numSamples <= 0)
        return true;
    const int width = int(bitsPerSample / 8);
    // 512 frames of 2 channels at 24 bits are 24576 bits, so 3072 bytes.
    const size_t bytes = size_t(numSamples) * numChannels * bitsPerSample / 8;
    if (m_scratch.getSize() < bytes)
        m_scratch.setSize(bytes);
    auto *out = static_cast<uint8_t *>(m_scratch.getData());
    // Other depths convert nothing; the bytes written are then the scratch
    // block's old content, which is zeros for a fresh writer.
    if (width >= 1 && width <= 4 && width * 8 == int(bitsPerSample))
        interleave_bigendian(samples, numChannels, numSamples, width, out);
    return output->write(out, bytes);
}

} // namespace kiv
