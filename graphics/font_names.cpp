// Installed families and their names: the list the font menus show, the
// family a name draws with when it is not installed, splitting a stored
// name into family and style, fixed-width families and the toolkit's
// default names.

#include "graphics/font_internal.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace
{

std::mutex s_lock;
// Lower-cased family → the installed spelling; read once, as the toolkit
// scans the font folders once.
std::map<juce::String, juce::String> *s_installed;
std::map<juce::String, juce::String> *s_resolved;
juce::String *s_defaultsans;

const std::map<juce::String, juce::String> &installed_locked()
{
    if (!s_installed) {
        s_installed = new std::map<juce::String, juce::String>;
        for (const auto &f : juce::Font::findAllTypefaceNames())
            s_installed->emplace(f.toLowerCase(), f);
    }
    return *s_installed;
}

juce::String typeface_name(const juce::String &placeholder)
{
    juce::Font f(placeholder, 12.0f, juce::Font::plain);
    auto tf = f.getTypefacePtr();
    return tf ? tf->getName() : juce::String();
}

// The toolkit's default sans-serif family, picked as the toolkit picks it
// (the families whose names say sans, its own preferences first, then a
// family that starts with or contains one of them, then the first in
// order), but from fontconfig's cached list of fonts: the toolkit learns the
// families by opening every font file, which on a machine with many fonts
// is a good part of a start. Empty when the toolkit is told to look
// elsewhere than fontconfig's folders, or when fontconfig lists nothing.
juce::String toolkit_default_sans_from_fontconfig()
{
    const char *ownpath = getenv("JUCE_FONT_PATH");
    if ((ownpath && *ownpath) || !FcInit())
        return {};
    FcPattern *pattern = FcPatternCreate();
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, nullptr);
    FcFontSet *set = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    std::vector<juce::String> families;
    if (set) {
        for (int i = 0; i < set->nfont; i++) {
            FcChar8 *file = nullptr, *family = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
                FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch)
                continue;
            // The kinds of file the toolkit reads.
            if (!juce::File(juce::String::fromUTF8((const char *)file)).hasFileExtension("ttf;pfb;pcf;otf"))
                continue;
            const juce::String name = juce::String::fromUTF8((const char *)family);
            for (const char *sans : {"Sans", "Verdana", "Arial", "Ubuntu"})
                if (name.containsIgnoreCase(sans)) {
                    families.push_back(name);
                    break;
                }
        }
        FcFontSetDestroy(set);
    }
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    std::sort(families.begin(), families.end());
    families.erase(std::unique(families.begin(), families.end()), families.end());
    if (families.empty())
        return {};
    static constexpr const char *preferred[] = {"Verdana",         "Bitstream Vera Sans", "Luxi Sans",
                                                "Liberation Sans", "DejaVu Sans",         "Sans"};
    for (const char *choice : preferred)
        for (const auto &name : families)
            if (name.equalsIgnoreCase(choice))
                return choice;
    for (const char *choice : preferred)
        for (const auto &name : families)
            if (name.startsWithIgnoreCase(choice))
                return name;
    for (const char *choice : preferred)
        for (const auto &name : families)
            if (name.containsIgnoreCase(choice))
                return name;
    return families.front();
}

const juce::String &default_sans_locked()
{
    if (!s_defaultsans) {
        s_defaultsans = new juce::String(toolkit_default_sans_from_fontconfig());
        if (s_defaultsans->isEmpty())
            *s_defaultsans = typeface_name(juce::Font::getDefaultSansSerifFontName());
        if (s_defaultsans->isEmpty())
            *s_defaultsans = juce::Font::getDefaultSansSerifFontName();
    }
    return *s_defaultsans;
}

// fontconfig's candidates for the family, best first (its aliases name the
// metric-compatible families, its generic rules the kind of face); the
// first that the toolkit has installed.
juce::String fontconfig_substitute_locked(const juce::String &family)
{
    if (!FcInit())
        return {};
    FcPattern *pattern = FcPatternCreate();
    if (!pattern)
        return {};
    FcPatternAddString(pattern, FC_FAMILY, (const FcChar8 *)family.toRawUTF8());
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet *set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    juce::String found;
    const auto &installed = installed_locked();
    if (set) {
        for (int i = 0; i < set->nfont && found.isEmpty(); i++) {
            FcChar8 *name = nullptr;
            for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &name) == FcResultMatch; k++) {
                auto it = installed.find(juce::String::fromUTF8((const char *)name).toLowerCase());
                if (it != installed.end()) {
                    found = it->second;
                    break;
                }
            }
        }
        FcFontSetDestroy(set);
    }
    FcPatternDestroy(pattern);
    return found;
}

juce::String copy_truncated(const juce::String &s, char *buffer, long size)
{
    if (!buffer || size <= 0)
        return s;
    const char *utf8 = s.toRawUTF8();
    size_t n = std::strlen(utf8);
    if (n > (size_t)size - 1) {
        n = (size_t)size - 1;
        // Never end inside a character.
        while (n > 0 && ((unsigned char)utf8[n] & 0xC0) == 0x80)
            n--;
    }
    std::memcpy(buffer, utf8, n);
    buffer[n] = 0;
    return s;
}

// Set once the start-up recorded the platform name. The name is the default
// family, which stays the same for the process: it is looked up when first
// read, so that the start-up does not wait for the font configuration.
std::atomic<bool> s_platformrecorded{false};

} // namespace

double jfont_ascentperem(const juce::String &family)
{
    static std::mutex lock;
    static auto *cache = new std::map<juce::String, double>;
    std::lock_guard<std::mutex> g(lock);
    auto it = cache->find(family);
    if (it != cache->end())
        return it->second;
    double ratio = 0;
    if (!family.startsWithChar('<') && family.isNotEmpty() && FcInit()) {
        FcPattern *pattern = FcPatternCreate();
        if (pattern) {
            FcPatternAddString(pattern, FC_FAMILY, (const FcChar8 *)family.toRawUTF8());
            FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            FcPattern *match = FcFontMatch(nullptr, pattern, &result);
            FcChar8 *file = nullptr;
            int index = 0;
            FT_Library library = nullptr;
            if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file &&
                FT_Init_FreeType(&library) == 0) {
                FcPatternGetInteger(match, FC_INDEX, 0, &index);
                FT_Face face = nullptr;
                if (FT_New_Face(library, (const char *)file, index, &face) == 0) {
                    if (face->units_per_EM > 0 && face->ascender > 0)
                        ratio = double(face->ascender) / double(face->units_per_EM);
                    FT_Done_Face(face);
                }
                FT_Done_FreeType(library);
            }
            if (match)
                FcPatternDestroy(match);
            FcPatternDestroy(pattern);
        }
    }
    // A face whose ascent is far from the usual is not trusted.
    if (!(ratio > 0.5 && ratio < 2.0))
        ratio = 0;
    cache->emplace(family, ratio);
    return ratio;
}

juce::String jfont_resolvefamily(const juce::String &family)
{
    if (family.startsWithChar('<'))
        return family;
    std::lock_guard<std::mutex> g(s_lock);
    if (family.isEmpty())
        return default_sans_locked();
    const auto &installed = installed_locked();
    const juce::String key = family.toLowerCase();
    auto it = installed.find(key);
    if (it != installed.end())
        return it->second;
    if (!s_resolved)
        s_resolved = new std::map<juce::String, juce::String>;
    auto r = s_resolved->find(key);
    if (r != s_resolved->end())
        return r->second;
    juce::String sub = fontconfig_substitute_locked(family);
    if (sub.isEmpty())
        sub = default_sans_locked();
    s_resolved->emplace(key, sub);
    return sub;
}

t_kiv_err jfont_getfontlist(long *count, t_symbol ***list)
{
    if (!count || !list)
        return -1;
    std::vector<t_symbol *> entries;
    for (const auto &family : juce::Font::findAllTypefaceNames())
        for (const auto &style : juce::Font::findAllTypefaceStyles(family))
            entries.push_back(gensym(style.equalsIgnoreCase("Regular") ? family.toRawUTF8()
                                                                       : (family + " " + style).toRawUTF8()));
    auto **array = (t_symbol **)sysmem_newptr((long)(sizeof(t_symbol *) * (entries.size() + 1)));
    if (!array)
        return -1;
    for (size_t i = 0; i < entries.size(); i++)
        array[i] = entries[i];
    *count = (long)entries.size();
    *list = array;
    return 0;
}

void jfont_normalizefontname(t_symbol *name, t_symbol **family, t_symbol **style)
{
    const juce::String n = jfont_text(name && name->name ? name->name : "").trim();
    juce::String fam, sty = "Regular";
    {
        std::lock_guard<std::mutex> g(s_lock);
        // The longest installed family that the name starts with as a word.
        for (const auto &[key, spelling] : installed_locked()) {
            if (spelling.length() <= fam.length())
                continue;
            if (n.equalsIgnoreCase(spelling) ||
                (n.startsWithIgnoreCase(spelling) && n[spelling.length()] == ' '))
                fam = spelling;
        }
    }
    if (fam.isNotEmpty()) {
        const juce::String rest = n.substring(fam.length()).trim();
        if (rest.isNotEmpty())
            for (const auto &s : juce::Font::findAllTypefaceStyles(fam))
                if (s.equalsIgnoreCase(rest))
                    sty = s;
    } else {
        fam = jfont_resolvefamily(n);
    }
    if (family)
        *family = gensym(fam.toRawUTF8());
    if (style)
        *style = gensym(sty.toRawUTF8());
}

long jfont_isfixedwidth(const char *family)
{
    juce::Font f(jfont_resolvefamily(jfont_text(family ? family : "")), 12.0f, juce::Font::plain);
    auto tf = f.getTypefacePtr();
    if (!tf)
        return 0;
    // Narrow, wide and punctuation characters share one advance only in a
    // fixed-width face.
    const float w = tf->getStringWidth("W");
    if (!(w > 0))
        return 0;
    for (const char *probe : {"i", "m", ".", "l"})
        if (std::abs(tf->getStringWidth(probe) - w) > w * 1e-3f)
            return 0;
    return 1;
}

const char *jfont_get_default_fixedwidth_name(void)
{
    static const juce::String *s_name = [] {
        auto *n = new juce::String(typeface_name(juce::Font::getDefaultMonospacedFontName()));
        if (n->isEmpty())
            *n = juce::Font::getDefaultMonospacedFontName();
        return n;
    }();
    return s_name->toRawUTF8();
}

void jfont_copy_juce_default_fontname(char *buffer, long size)
{
    juce::String name;
    {
        std::lock_guard<std::mutex> g(s_lock);
        name = default_sans_locked();
    }
    copy_truncated(name, buffer, size);
}

void jfont_copy_juce_platform_fontname(char *buffer, long size)
{
    if (!buffer) {
        s_platformrecorded.store(true, std::memory_order_release);
        return;
    }
    char name[128] = "";
    if (s_platformrecorded.load(std::memory_order_acquire))
        jfont_copy_juce_default_fontname(name, (long)sizeof(name));
    copy_truncated(juce::String::fromUTF8(name), buffer, size);
}
