// Fonts and text layouts inside the drawing layer: the layout record, the
// font maker that every font goes through, and text taken from UTF-8.
#pragma once

#include "graphics/jgraphics_internal.h"
#include "kiv_jfont.h"

struct _jtextlayout {
    juce::GlyphArrangement *arrangement = nullptr;
    t_jrgba textcolor = {0, 0, 0, 1};
    double fontheight = 0; // of the font the text was laid out in
};

// A size in points kept within JFONT_SIZE_MIN..JFONT_SIZE_MAX (a size that
// is not a number is the smallest).
double jfont_clampsize(double size);

// The installed family that a name draws with: the family itself (any
// case), else fontconfig's substitute among the installed families, else
// the toolkit's default sans-serif family. The toolkit's placeholder names
// ("<Sans-Serif>" and the like) pass unchanged. Remembered per name.
juce::String jfont_resolvefamily(const juce::String &family);

// The ascent of the family's regular face per em (its file found through
// fontconfig), or 0 when it cannot be read. The toolkit's point height here
// is the ascent, where documents take a size in points as the em size.
// Remembered per family.
double jfont_ascentperem(const juce::String &family);

// A toolkit font of the family (resolved), style and size in points (clamped,
// times the font scale).
juce::Font jfont_makefont(const juce::String &family, bool italic, bool bold, double size);

// Text from UTF-8 read up to its terminator (or `bytes` bytes when that is
// not negative); sequences that are not UTF-8 become U+FFFD one byte at a
// time, so nothing past the text is read.
juce::String jfont_text(const char *utf8, long bytes = -1);

// Point size of a toolkit font (its point height over the font scale).
double jfont_points(const juce::Font &f);
void jfont_setpoints(juce::Font &f, double size);
