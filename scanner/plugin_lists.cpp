/*
 * Drops entries from a format's plug-in list when their plug-in can no longer be found or their
 * text would spoil the XML file. Both purges walk copies of the list's arrays, so removing an
 * entry does not disturb the walk. Component identifiers are first split into three numeric codes,
 * which are then either looked up in the system's registry or turned back into text and checked.
 */
#include "scanner/plugin_lists.h"

#include "kernel/platform/audio_components.h"

namespace kivscanner
{

juce::String osTypeToString(uint32_t code)
{
    juce::String s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = juce::juce_wchar((code >> shift) & 0xFF);
        // For example 0x61620063 gives "ab": the zero byte hides the "c" after it. Code 0 gives an
        // empty text.
        if (c == 0)
            break;
        s += juce::String::charToString(c);
    }
    return s;
}

uint32_t stringToOSType(const juce::String &text)
{
    juce::String s = text;
    // " abc" trims to three characters, so it is kept as it is, leading space included; " abcd"
    // becomes "abcd".
    if (s.trim().length() >= 4)
        s = s.trim();
    // Four spaces make indices 0 to 3 exist even for an empty text, which gives 0x20202020 and not
    // 0. "ab" gives 0x61622020.
    s += "    ";
    uint32_t code = 0;
    for (int i = 0; i < 4; ++i)
        code = (code << 8) | (uint32_t(s[i]) & 0xFF);
    return code;
}

// "X/aaaa,bb,cccc" gives the codes of "aaaa", "bb  " and "cccc"; codes after the third are
// ignored.
ComponentDescription audioComponentDescriptionFromJuceDescriptor(const juce::String &identifier)
{
    ComponentDescription d;
    const int slash = identifier.indexOfChar('/');
    if (slash < 0)
        return d;
    juce::StringArray codes;
    codes.addTokens(identifier.substring(slash + 1), ",", "");
    // Fewer than two commas, or a code longer than the 15 characters the
    // registry's texts hold, describes no component: it is purged.
    if (codes.size() < 3)
        return d;
    for (int i = 0; i < 3; ++i)
        if (codes[i].length() > 15)
            return d;
    d.type = stringToOSType(codes[0]);
    d.subtype = stringToOSType(codes[1]);
    d.manufacturer = stringToOSType(codes[2]);
    return d;
}

bool stringIsValidXml(const juce::String &text)
{
    // Walks whole characters, not bytes, so those above 0xFFFF are tested as one value.
    for (auto p = text.getCharPointer(); !p.isEmpty();) {
        const juce::juce_wchar c = p.getAndAdvance();
        const bool ok = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                        (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
        if (!ok)
            return false;
    }
    return true;
}

bool containsInvalidXml(const juce::String &identifier)
{
    // An identifier that describes no component gives three zero codes, hence empty texts, and is
    // not reported as invalid here.
    const ComponentDescription d = audioComponentDescriptionFromJuceDescriptor(identifier);
    return !stringIsValidXml(osTypeToString(d.type)) || !stringIsValidXml(osTypeToString(d.subtype)) ||
           !stringIsValidXml(osTypeToString(d.manufacturer));
}

bool plugInFileShouldBePurged(juce::AudioPluginFormat &format, const juce::String &fileOrIdentifier)
{
    const juce::String name = format.getName();
    // These formats identify a plug-in by its path, so the disk decides. The path is taken
    // unchecked because a stored text need not be an absolute path.
    if (name == "VST" || name == "VST3")
        return !juce::File::createFileWithoutCheckingPath(fileOrIdentifier).exists();
    const ComponentDescription d = audioComponentDescriptionFromJuceDescriptor(fileOrIdentifier);
    // Type 0 is what an identifier that could not be split leaves behind.
    if (d.type == 0)
        return true;
    const platform_componentdescription query{d.type, d.subtype, d.manufacturer, 0, 0};
    // The search starts from the beginning (null); finding no match means that the component is
    // gone.
    return platform_audiocomponent_findnext(nullptr, &query) == nullptr;
}

void purgeMissingFiles(juce::AudioPluginFormat &format, juce::KnownPluginList &list)
{
    const juce::Array<juce::PluginDescription> types = list.getTypes();
    for (int i = types.size(); --i >= 0;)
        if (plugInFileShouldBePurged(format, types[i].fileOrIdentifier))
            list.removeType(types[i]);
}

void purgeInvalidXml(juce::AudioPluginFormat &format, juce::KnownPluginList &list)
{
    if (format.getName() != "AudioUnit")
        return;
    const juce::Array<juce::PluginDescription> types = list.getTypes();
    for (int i = types.size(); --i >= 0;) {
        // Refers into the copy, so it stays valid while the list itself changes.
        const juce::PluginDescription &t = types[i];
        if (!stringIsValidXml(t.name) || !stringIsValidXml(t.descriptiveName) ||
            containsInvalidXml(t.fileOrIdentifier))
            list.removeType(t);
    }
    // Copied by value, since each removal below changes the list's own array.
    const juce::StringArray blacklisted = list.getBlacklistedFiles();
    for (int i = blacklisted.size(); --i >= 0;)
        if (containsInvalidXml(blacklisted[i]))
            list.removeFromBlacklist(blacklisted[i]);
}

} // namespace kivscanner
