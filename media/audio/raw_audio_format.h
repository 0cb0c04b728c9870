// The headerless sound format: a plain run of big-endian samples. Registered
// last with the sound-file object's format manager, so it takes any file that
// no other format reads, and used to write files of any format code that is
// not AIFF, FLAC or WAVE.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace kiv
{

// Interleaves frames of 32-bit samples into big-endian samples of `width`
// bytes (1 to 4), each the top bytes of its input; the bytes written.
size_t interleave_bigendian(const int **samples, unsigned channels, int frames, int width, uint8_t *out);

class VLURawAudioFormat : public juce::AudioFormat
{
  public:
    VLURawAudioFormat();

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override { return false; }
    bool canDoMono() override { return true; }

    // Every stream is accepted: one channel of 32-bit integers at 44,100,
    // length 0 until the opener sets it from the stream's size.
    juce::AudioFormatReader *createReaderFor(juce::InputStream *stream,
                                             bool deleteStreamIfOpeningFails) override;
    juce::AudioFormatWriter *createWriterFor(juce::OutputStream *stream, double rate, unsigned int channels,
                                             int bits, const juce::StringPairArray &metadata,
                                             int quality) override;
    // Null when bits is 0. With the float flag 32-bit samples are written as
    // floats (the input then holds their bit patterns).
    juce::AudioFormatWriter *createWriterForFloat(juce::OutputStream *stream, double rate,
                                                  unsigned int channels, int bits,
                                                  const juce::StringPairArray &metadata, int quality,
                                                  bool isFloat);
};

class VLURawAudioFormatReader : public juce::AudioFormatReader
{
  public:
    explicit VLURawAudioFormatReader(juce::InputStream *stream);
    bool readSamples(int *const *destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;
};

class VLURawAudioFormatWriter : public juce::AudioFormatWriter
{
  public:
    VLURawAudioFormatWriter(juce::OutputStream *stream, double rate, unsigned int channels, unsigned int bits,
                            bool isFloat);
    bool write(const int **samples, int numSamples) override;

  private:
    juce::MemoryBlock m_scratch;
};

} // namespace kiv
