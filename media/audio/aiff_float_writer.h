// AIFF-C files of 32-bit floats ("fl32"), which the toolkit's AIFF writer
// does not make. The header is the one sndfile_writeheader writes; its sizes
// are put right when the writer is deleted, as only then is the length known.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace kiv
{

class AiffFloatWriter : public juce::AudioFormatWriter
{
  public:
    // Null when the stream cannot take the header.
    static AiffFloatWriter *create(juce::OutputStream *stream, double rate, unsigned int channels);
    ~AiffFloatWriter() override;
    // The inputs hold float bit patterns.
    bool write(const int **samples, int numSamples) override;

  private:
    AiffFloatWriter(juce::OutputStream *stream, double rate, unsigned int channels);
    bool writeHeader();

    juce::int64 m_start = 0;
    juce::int64 m_databytes = 0;
    juce::MemoryBlock m_scratch;
};

} // namespace kiv
