// Sound files that the toolkit's own formats do not read (AU, AIFF-C with
// companded, 64-bit float or 24- and 32-bit codes, WAVE with companded or
// 64-bit float data, W64, CAF, VOC and the rest of the sound-file library's
// list), read through that library behind the toolkit's reader interface.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace kiv
{

// A reader over the stream, which it then owns; "WAV file" and "AIFF file"
// name the WAVE and AIFF families, as the toolkit's readers do. Null when
// the library does not read the stream: then *refusal is empty when it
// recognised no sound file there, and otherwise says why the file it
// recognised cannot be read.
juce::AudioFormatReader *sndfile_reader(std::unique_ptr<juce::InputStream> stream, juce::String *refusal);

} // namespace kiv
