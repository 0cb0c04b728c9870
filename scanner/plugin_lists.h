// The plug-in lists of the scanner: purging entries whose plug-ins are gone
// or whose texts cannot be written as XML, and the four-character codes of
// the identifiers of component plug-ins ("AudioUnit").
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

namespace kivscanner
{

// The registry's description of a component plug-in (flags are 0 here).
struct ComponentDescription {
    uint32_t type = 0;
    uint32_t subtype = 0;
    uint32_t manufacturer = 0;
    uint32_t flags = 0;
    uint32_t flagsMask = 0;
};

// The four characters whose values are the code's bytes, the most
// significant first; a zero byte ends the text.
juce::String osTypeToString(uint32_t code);
// The low 8 bits of the first four characters, the first most significant;
// the text is trimmed first when it keeps at least four characters, and
// padded with spaces.
uint32_t stringToOSType(const juce::String &text);
// The codes after the first "/" of an identifier, separated by commas; all
// zero without a "/" or without both commas, or when a code text is longer
// than 15 characters.
ComponentDescription audioComponentDescriptionFromJuceDescriptor(const juce::String &identifier);

// Every character a tab, a line feed, a carriage return or in the ranges of
// XML 1.0.
bool stringIsValidXml(const juce::String &text);
// Whether any of the identifier's three codes is not valid XML text.
bool containsInvalidXml(const juce::String &identifier);

bool plugInFileShouldBePurged(juce::AudioPluginFormat &format, const juce::String &fileOrIdentifier);
// Removes the descriptions whose plug-ins are gone, from the last to the first.
void purgeMissingFiles(juce::AudioPluginFormat &format, juce::KnownPluginList &list);
// For "AudioUnit" only: removes descriptions and blacklisted entries whose
// texts are not valid XML.
void purgeInvalidXml(juce::AudioPluginFormat &format, juce::KnownPluginList &list);

} // namespace kivscanner
