// Font objects over the toolkit's fonts: making and changing them, their
// metrics, measuring and shortening text, the font of a drawing context and
// the fonts of boxes.

#include "graphics/font_internal.h"
#include "kernel/seams/patcher_services.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{

// Sizes in points are stored in the toolkit unchanged.
constexpr double k_fontscale = 1.0;

bool valid_font(const t_jfont *f)
{
    return f != nullptr;
}

// One code point of well-formed UTF-8 at p (n bytes left), or -1.
int32_t decode(const unsigned char *p, size_t n, size_t *len)
{
    // The first byte is read unconditionally, so n must be at least 1; the loop in jfont_text
    // ensures that.
    const unsigned char c = p[0];
    if (c < 0x80) {
        *len = 1;
        return c;
    }
    // The lead byte gives the sequence length, its own payload bits and the smallest code point
    // that needs that length.
    size_t need;
    int32_t cp, min;
    if ((c & 0xE0) == 0xC0) {
        need = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        need = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        need = 4, cp = c & 0x07, min = 0x10000;
    } else {
        // A continuation byte, or one from 0xF8 up, can't start a character.
        return -1;
    }
    if (n < need)
        return -1;
    // Each further byte adds six bits: C3 A9 starts with 3 and becomes (3 << 6) | 0x29, which is
    // 0xE9.
    for (size_t i = 1; i < need; i++) {
        if ((p[i] & 0xC0) != 0x80)
            return -1;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Rejects overlong forms, such as C0 AF for 0x2F, as well as surrogates and values beyond
    // Unicode's range.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    *len = need;
    return cp;
}

// Returns a reference into the context's state, so assigning to it changes the context's font. The
// context must not be null.
juce::Font &state_font(t_jgraphics *g)
{
    return g->state->font.font;
}

t_jfont *font_new(const juce::Font &f)
{
    auto *font = new t_jfont;
    font->font = f;
    return font;
}

} // namespace

// ---------------------------------------------------------------- shared helpers
double jfont_clampsize(double size)
{
    // The comparison is negated on purpose: NaN fails every ordering test and so lands here, where
    // a plain "less than" would let it through.
    if (!(size > JFONT_SIZE_MIN)) // not a number, or too small
        return JFONT_SIZE_MIN;
    return size > JFONT_SIZE_MAX ? JFONT_SIZE_MAX : size;
}

juce::String jfont_text(const char *utf8, long bytes)
{
    if (!utf8)
        return {};
    // The bounded form never looks beyond the given byte count, so a full buffer without a
    // terminator can be read.
    const size_t n = bytes < 0 ? std::strlen(utf8) : strnlen(utf8, (size_t)bytes);
    const auto *p = (const unsigned char *)utf8;
    std::u32string out;
    // Each code point uses up at least one byte, so n entries are enough.
    out.reserve(n);
    for (size_t i = 0; i < n;) {
        size_t len = 1;
        const int32_t cp = decode(p + i, n - i, &len);
        // A failed decode advances by one byte, so reading resumes at the very next one. A cut-off
        // E2 82 gives two replacement characters, while "A", FF, "B" keeps both letters.
        out.push_back(cp < 0 ? U'\uFFFD' : (char32_t)cp);
        i += cp < 0 ? 1 : len;
    }
    return juce::String(juce::CharPointer_UTF32((const juce::juce_wchar *)out.c_str()));
}

// The toolkit's point height per point of size: the face's ascent per em,
// so that a size is the em size as where documents are made.
double point_height_per_size(const juce::Font &f)
{
    // An unknown ascent counts as 1, which also keeps jfont_points from dividing by zero.
    const double a = jfont_ascentperem(f.getTypefaceName());
    return a > 0 ? a : 1.0;
}

// The inverse of jfont_setpoints. With an ascent of 0.9 per em, size 12 is stored as a point
// height of 10.8 and read back as 10.8 / 0.9 = 12.
double jfont_points(const juce::Font &f)
{
    return f.getHeightInPoints() / point_height_per_size(f) / k_fontscale;
}

void jfont_setpoints(juce::Font &f, double size)
{
    // The factor depends on the font's current family, so the family has to be in place before the
    // size is set.
    f = f.withPointHeight((float)(jfont_clampsize(size) * k_fontscale * point_height_per_size(f)));
}

juce::Font jfont_makefont(const juce::String &family, bool italic, bool bold, double size)
{
    int flags = juce::Font::plain;
    if (italic)
        flags |= juce::Font::italic;
    if (bold)
        flags |= juce::Font::bold;
    // The 12 is a provisional height that the next call replaces. The family is resolved first,
    // since the ascent is looked up under the name the font ends up with.
    juce::Font f(jfont_resolvefamily(family), 12.0f, flags);
    jfont_setpoints(f, size);
    return f;
}

// ---------------------------------------------------------------- font objects
t_jfont *jfont_create(const char *family, long slant, long weight, double size)
{
    // Any nonzero slant or weight counts here, whereas jfont_set_slant and jfont_set_weight
    // compare with one constant.
    return font_new(jfont_makefont(jfont_text(family), slant != 0, weight != 0, size));
}

t_jfont *jfont_create_from_kivfont(short number, short size)
{
    t_symbol *name = fontinfo_getname(number);
    // Courier stands in for a number without a name; like any family, it still goes through
    // jfont_resolvefamily.
    const char *family = name && name->name && name->name[0] ? name->name : "Courier";
    return jfont_create(family, 0, 0, size);
}

t_jfont *jfont_reference(t_jfont *font)
{
    if (font)
        font->refcount++;
    return font;
}

void jfont_destroy(t_jfont *font)
{
    // Every jfont_reference needs its own call here; the record is deleted when the count reaches
    // zero.
    if (font && --font->refcount <= 0)
        delete font;
}

long jfont_isequalto(t_jfont *a, t_jfont *b)
{
    // Compares the toolkit fonts by value, so separate records with the same settings are equal. A
    // null is equal to nothing, not even another null.
    return a && b && a->font == b->font;
}

void jfont_set_family(t_jfont *font, t_symbol *family)
{
    if (!valid_font(font) || !family)
        return;
    // The size is read while the old family's ascent still applies. Going from an ascent of 0.9 to
    // 0.8, size 12 must change from a point height of 10.8 to 9.6 to remain 12.
    const double points = jfont_points(font->font);
    font->font.setTypefaceName(jfont_resolvefamily(jfont_text(family->name)));
    jfont_setpoints(font->font, points);
}

t_symbol *jfont_get_family(t_jfont *font)
{
    if (!valid_font(font))
        return gensym("");
    // This is the resolved family, which can differ from the name that was asked for.
    return gensym(font->font.getTypefaceName().toRawUTF8());
}

void jfont_set_slant(t_jfont *font, long slant)
{
    if (valid_font(font))
        font->font.setItalic(slant == JGRAPHICS_FONT_SLANT_ITALIC);
}

long jfont_get_slant(t_jfont *font)
{
    return valid_font(font) && font->font.isItalic() ? 1 : 0;
}

void jfont_set_weight(t_jfont *font, long weight)
{
    if (valid_font(font))
        font->font.setBold(weight == JGRAPHICS_FONT_WEIGHT_BOLD);
}

long jfont_get_weight(t_jfont *font)
{
    return valid_font(font) && font->font.isBold() ? 1 : 0;
}

void jfont_set_font_size(t_jfont *font, double size)
{
    // NaN leaves the size alone; passed on, it would be clamped to the smallest size. Infinite
    // sizes are clamped to the limits.
    if (valid_font(font) && !std::isnan(size))
        jfont_setpoints(font->font, size);
}

double jfont_get_font_size(t_jfont *font)
{
    return valid_font(font) ? jfont_points(font->font) : 0;
}

void jfont_set_underline(t_jfont *font, long underline)
{
    // Only the low byte counts, so 0x100 switches underlining off.
    if (valid_font(font))
        font->font.setUnderline((underline & 0xFF) != 0);
}

long jfont_get_underline(t_jfont *font)
{
    return valid_font(font) && font->font.isUnderlined() ? 1 : 0;
}

double jfont_get_heighttocharheightratio(t_jfont *font)
{
    if (!valid_font(font))
        return 1;
    auto tf = font->font.getTypefacePtr();
    if (!tf || !(tf->getHeightToPointsFactor() > 0))
        return 1;
    // The height of one point of size, as sizes are made.
    return point_height_per_size(font->font) / tf->getHeightToPointsFactor();
}

void jfont_extents(t_jfont *font, t_jgraphics_font_extents *extents)
{
    if (!valid_font(font) || !extents)
        return;
    extents->ascent = font->font.getAscent();
    extents->descent = font->font.getDescent();
    extents->height = font->font.getHeight();
    // The maximum advances are reported as 0, not measured.
    extents->max_x_advance = 0;
    extents->max_y_advance = 0;
}

void jfont_get_em_dimensions(t_jfont *font, double *width, double *height)
{
    if (!valid_font(font))
        return;
    auto tf = font->font.getTypefacePtr();
    if (!tf)
        return;
    const double h = font->font.getHeight();
    if (height)
        *height = h;
    // The typeface measures at a height of 1, so its width is scaled by the font's height.
    if (width)
        *width = tf->getStringWidth("M") * h;
}

void jfont_text_measure(t_jfont *font, const char *utf8, double *width, double *height)
{
    if (!valid_font(font))
        return;
    if (height)
        *height = font->font.getHeight();
    // Without text the width is left as the caller had it, though the height above is still
    // written.
    if (utf8 && width)
        *width = font->font.getStringWidthFloat(jfont_text(utf8));
}

void jfont_text_measuretext_wrapped(t_jfont *font, const char *utf8, double wrapwidth, long includewhitespace,
                                    double *width, double *height, long *numlines)
{
    if (!valid_font(font))
        return;
    // Wrapping is left to a temporary layout, which lives only for this call.
    t_jtextlayout *layout = jtextlayout_create();
    jtextlayout_set(layout, utf8, font, 0, 0, wrapwidth, 100, JGRAPHICS_TEXT_JUSTIFICATION_LEFT, 0);
    jtextlayout_measuretext(layout, 0, -1, includewhitespace, width, height, numlines);
    jtextlayout_destroy(layout);
}

void jfont_ellipsifytext(t_jfont *font, char *buffer, long size, double width)
{
    if (!valid_font(font) || !buffer || size <= 0)
        return;
    const juce::Font &f = font->font;
    // The text ends at its terminator or at the end of the buffer.
    const juce::String text = jfont_text(buffer, size);
    if (width > f.getStringWidthFloat(text))
        return;
    const juce::String ellipsis = juce::String::charToString((juce::juce_wchar)0x2026);
    const double e = f.getStringWidthFloat(ellipsis);
    // Prefix widths grow with the prefix, so the longest prefix that fits
    // is found by halving rather than by measuring every shorter one.
    int lo = 0, hi = text.length() - 1; // the prefix lengths still possible
    // Stays -1 when not even the ellipsis alone fits the width; the buffer is then left unchanged.
    int best = -1;
    while (lo <= hi) {
        // For ten characters of which at most six fit beside the ellipsis, the lengths tried are
        // 4, 7, 5 and 6.
        const int mid = lo + (hi - lo) / 2;
        if (f.getStringWidthFloat(text.substring(0, mid)) + e <= width) {
            best = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    // The shortened text must also fit the buffer, terminator included.
    for (; best >= 0; best--) {
        const juce::String shortened = text.substring(0, best) + ellipsis;
        // Counted in bytes, because the ellipsis takes three in UTF-8 and can outgrow the
        // characters it replaces. In a 5-byte buffer "abcd" can keep only "a": 1 + 3 + 1 = 5. If
        // no prefix fits, the buffer keeps its text.
        const size_t n = std::strlen(shortened.toRawUTF8());
        if (n + 1 <= (size_t)size) {
            std::memcpy(buffer, shortened.toRawUTF8(), n + 1);
            return;
        }
    }
}

// ---------------------------------------------------------------- fonts of a drawing context
void jgraphics_select_font_face(t_jgraphics *g, const char *family, long slant, long weight)
{
    if (!g)
        return;
    // The current size is read before the font is replaced, so choosing a face keeps the size.
    state_font(g) = jfont_makefont(jfont_text(family), slant != 0, weight != 0, jfont_points(state_font(g)));
}

void jgraphics_select_jfont(t_jgraphics *g, t_jfont *font)
{
    // Copies the font, size included; the context takes no reference, and later changes to the
    // caller's font don't reach it.
    if (g && font)
        state_font(g) = font->font;
}

void jgraphics_set_font_size(t_jgraphics *g, double size)
{
    // The context's font record is part of its state, so the jfont functions can work on it
    // directly, but it must never go to jfont_destroy.
    if (g)
        jfont_set_font_size(&g->state->font, size);
}

void jgraphics_set_underline(t_jgraphics *g, long underline)
{
    if (g)
        jfont_set_underline(&g->state->font, underline);
}

void jgraphics_font_extents(t_jgraphics *g, t_jgraphics_font_extents *extents)
{
    if (g)
        jfont_extents(&g->state->font, extents);
}

void jgraphics_text_measure(t_jgraphics *g, const char *utf8, double *width, double *height)
{
    if (g)
        jfont_text_measure(&g->state->font, utf8, width, height);
}

void jgraphics_text_measuretext_wrapped(t_jgraphics *g, const char *utf8, double wrapwidth,
                                        long includewhitespace, double *width, double *height, long *numlines)
{
    if (g)
        jfont_text_measuretext_wrapped(&g->state->font, utf8, wrapwidth, includewhitespace, width, height,
                                       numlines);
}

double jgraphics_getfontscale(void)
{
    return k_fontscale;
}

// ---------------------------------------------------------------- fonts of boxes
// The box's font name and size come from the patcher model's accessors
// (jbox_get_fontname, jbox_get_fontsize) through the kernel's seam, as the
// drawing layer does not link the model; its face is the attribute.
void jbox_fontface_to_weight_slant(t_object *box, long *weight, long *slant)
{
    // The face is 0 for plain, 1 for bold, 2 for italic and 3 for both. Only the low byte is kept,
    // so 257 reads as 1; other values, or no box, give plain.
    const char face = box ? (char)object_attr_getlong(box, gensym("fontface")) : 0;
    if (weight)
        *weight = face == 1 || face == 3;
    if (slant)
        *slant = face == 2 || face == 3;
}

long jbox_get_font_weight(t_object *box)
{
    long weight = 0;
    // Either output may be null, which lets this function and the next share one reading of the
    // attribute.
    jbox_fontface_to_weight_slant(box, &weight, nullptr);
    return weight;
}

long jbox_get_font_slant(t_object *box)
{
    long slant = 0;
    jbox_fontface_to_weight_slant(box, nullptr, &slant);
    return slant;
}

t_jfont *jbox_createfont(t_object *box)
{
    if (!box)
        return nullptr;
    t_symbol *name = patcherseam_box_get_fontname(box);
    long weight = 0, slant = 0;
    jbox_fontface_to_weight_slant(box, &weight, &slant);
    // Slant goes before weight here, the reverse of the call above. A missing name becomes an
    // empty one, which resolves to the default sans-serif family. The caller owns the new font.
    return jfont_create(name && name->name ? name->name : "", slant, weight,
                        patcherseam_box_get_fontsize(box));
}
