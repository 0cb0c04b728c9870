// Fonts: made, changed and measured; families that are not installed and
// absurd sizes; shortening with an ellipsis; the installed font list and
// names; fonts of a context and of boxes. The families named here are the
// ones the dependency installer puts on every machine (DejaVu and
// Liberation).
#include "graphics/font_internal.h"
#include "kernel/seams/patcher_services.h"
#include "support/graphics_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <set>
#include <string>

namespace
{

// Checks the font layer mostly by comparing one measurement with another, such as a string's width
// with that of a second font made the same way, so that few results depend on exact glyph sizes.
// Fonts are held in FontPtr, which gives up its reference through jfont_destroy, and are read
// through family_of and width_of. The context tests need no surface, since they only measure. The
// box tests register a small class of their own, and making a font from a box also needs a table
// of accessors installed for the length of the test.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::JuceGraphicsEnvironment);

struct FontDeleter {
    // Drops one reference, so a font that was also passed to jfont_reference lives on until that
    // reference is destroyed too. unique_ptr does not call this for a null pointer.
    void operator()(t_jfont *f) const { jfont_destroy(f); }
};
using FontPtr = std::unique_ptr<t_jfont, FontDeleter>;

// The result owns the font. In calls such as family_of(make("Arial").get()) the temporary lives
// until the end of the full expression, which is long enough because family_of returns a copy of
// the name.
FontPtr make(const char *family, long slant = 0, long weight = 0, double size = 12)
{
    return FontPtr(jfont_create(family, slant, weight, size));
}

std::string family_of(t_jfont *f)
{
    return jfont_get_family(f)->name;
}

// Returns -1 when the measuring call writes no width, so a missing result cannot be taken for an
// empty text of width 0. The height is not asked for.
double width_of(t_jfont *f, const char *text)
{
    double w = -1;
    jfont_text_measure(f, text, &w, nullptr);
    return w;
}

std::set<std::string> installed_families()
{
    std::set<std::string> s;
    for (const auto &f : juce::Font::findAllTypefaceNames())
        s.insert(f.toStdString());
    return s;
}

TEST(Fonts, CreatedWithSlantWeightAndSize)
{
    // At creation a slant or weight other than 0 turns the style on: 2 and 5 give italic 1 and
    // bold 1. The setters in the next test are stricter and accept only 1.
    struct {
        long slant, weight;
        double size;
        long italic, bold;
    } cases[] = {{1, 0, 12, 1, 0}, {0, 1, 9, 0, 1}, {2, 5, 10.5, 1, 1}, {0, 0, 64, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        FontPtr f = make("DejaVu Sans", c.slant, c.weight, c.size);
        EXPECT_EQ(family_of(f.get()), "DejaVu Sans");
        EXPECT_EQ(jfont_get_slant(f.get()), c.italic);
        EXPECT_EQ(jfont_get_weight(f.get()), c.bold);
        EXPECT_NEAR(jfont_get_font_size(f.get()), c.size, 1e-4);
    }
}

TEST(Fonts, SettersChangeExactlyWhatTheyName)
{
    FontPtr f = make("Liberation Sans", 1, 0, 12);
    // The font starts out italic, so a slant of 2 has to turn the style off and not merely leave
    // it alone.
    jfont_set_slant(f.get(), 2); // only 1 is italic
    EXPECT_EQ(jfont_get_slant(f.get()), 0);
    jfont_set_weight(f.get(), 1);
    EXPECT_EQ(jfont_get_weight(f.get()), 1);
    jfont_set_weight(f.get(), 2);
    EXPECT_EQ(jfont_get_weight(f.get()), 0);
    jfont_set_underline(f.get(), 0x100); // low byte 0
    EXPECT_EQ(jfont_get_underline(f.get()), 0);
    // Only the low byte counts: 0x101 cut to eight bits is 1, while 0x100 above is 0 although the
    // whole number is not.
    jfont_set_underline(f.get(), 0x101);
    EXPECT_EQ(jfont_get_underline(f.get()), 1);
    jfont_set_font_size(f.get(), 20);
    jfont_set_family(f.get(), gensym("DejaVu Serif"));
    EXPECT_EQ(family_of(f.get()), "DejaVu Serif");
    EXPECT_NEAR(jfont_get_font_size(f.get()), 20, 1e-4); // kept across the family change
}

TEST(Fonts, NullFontsAnswerEmpty)
{
    EXPECT_EQ(jfont_get_family(nullptr), gensym(""));
    EXPECT_EQ(jfont_get_slant(nullptr), 0);
    EXPECT_EQ(jfont_get_font_size(nullptr), 0);
    // A ratio of 1 leaves a size unchanged when multiplied by it, unlike the 0 that the size
    // itself gives for a null font.
    EXPECT_EQ(jfont_get_heighttocharheightratio(nullptr), 1);
    // Two null fonts do not count as equal, though the pointers are the same.
    EXPECT_EQ(jfont_isequalto(nullptr, nullptr), 0);
    jfont_set_font_size(nullptr, 3);
    jfont_destroy(nullptr);
    double w = -1, h = -1;
    jfont_get_em_dimensions(nullptr, &w, &h);
    // The outputs are not written for a null font, so a caller must set them beforehand or check
    // the font.
    EXPECT_EQ(w, -1);
}

TEST(Fonts, AbsurdSizesAreClamped)
{
    // NaN compares false with everything, so a plain pair of range checks would let it through;
    // here it has to end at the minimum. The infinities go to the limit on their own side.
    struct {
        double asked, got;
    } cases[] = {{0, JFONT_SIZE_MIN},    {-12, JFONT_SIZE_MIN},      {NAN, JFONT_SIZE_MIN},
                 {1e12, JFONT_SIZE_MAX}, {INFINITY, JFONT_SIZE_MAX}, {-INFINITY, JFONT_SIZE_MIN}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.asked);
        FontPtr f = make("DejaVu Sans", 0, 0, c.asked);
        EXPECT_NEAR(jfont_get_font_size(f.get()), c.got, 1e-3);
        EXPECT_TRUE(std::isfinite(width_of(f.get(), "abc")));
    }
    // Creation and the setter treat NaN differently: creating with it gives the minimum size,
    // while setting it keeps the 12 the font already had.
    FontPtr f = make("DejaVu Sans", 0, 0, 12);
    jfont_set_font_size(f.get(), NAN); // refused
    EXPECT_NEAR(jfont_get_font_size(f.get()), 12, 1e-4);
}

TEST(Fonts, FamiliesThatAreNotInstalledDrawWithAnInstalledOne)
{
    const auto installed = installed_families();
    // fontconfig's metric-compatible substitutes, and any case of a name.
    EXPECT_EQ(family_of(make("Arial").get()), "Liberation Sans");
    EXPECT_EQ(family_of(make("Times New Roman").get()), "Liberation Serif");
    EXPECT_EQ(family_of(make("Courier New").get()), "Liberation Mono");
    EXPECT_EQ(family_of(make("dejavu sans mono").get()), "DejaVu Sans Mono");
    for (const char *name : {"No Such Family Qzx", "", "Geneva", "\xFF\xFE broken"}) {
        SCOPED_TRACE(name);
        FontPtr f = make(name);
        // Which family steps in is left open; it only has to be one the toolkit lists as
        // installed, and the width check then shows that it has glyphs to measure.
        EXPECT_EQ(installed.count(family_of(f.get())), 1u);
        EXPECT_GT(width_of(f.get(), "Text"), 0);
    }
    EXPECT_EQ(installed.count(family_of(FontPtr(jfont_create(nullptr, 0, 0, 12)).get())), 1u);
}

TEST(Fonts, ReferencesAndEquality)
{
    FontPtr a = make("DejaVu Sans", 0, 1, 12);
    FontPtr b = make("DejaVu Sans", 0, 1, 12);
    EXPECT_EQ(jfont_isequalto(a.get(), b.get()), 1);
    jfont_set_font_size(b.get(), 13);
    EXPECT_EQ(jfont_isequalto(a.get(), b.get()), 0);
    // No second font is made: the same pointer comes back with one more reference, which needs a
    // jfont_destroy of its own besides the one in FontPtr.
    t_jfont *again = jfont_reference(a.get());
    EXPECT_EQ(again, a.get());
    jfont_destroy(again); // one reference left, still usable
    EXPECT_EQ(family_of(a.get()), "DejaVu Sans");
}

TEST(Fonts, LegacyNumbersGiveTheirFamilies)
{
    // Two steps lie behind the result: the number gives a family name, and that name then goes
    // through the same substitution as in make("Courier New"). An unknown number takes the same
    // path from Arial.
    FontPtr courier(jfont_create_from_kivfont(4, 12)); // Courier New
    EXPECT_EQ(family_of(courier.get()), "Liberation Mono");
    EXPECT_NEAR(jfont_get_font_size(courier.get()), 12, 1e-4);
    EXPECT_EQ(jfont_get_weight(courier.get()), 0);
    FontPtr unknown(jfont_create_from_kivfont(9999, 10)); // Arial
    EXPECT_EQ(family_of(unknown.get()), "Liberation Sans");
}

TEST(FontMetrics, ExtentsEmAndMeasure)
{
    FontPtr f = make("DejaVu Sans Mono", 0, 0, 20);
    // Every field starts at -1, so the two advances expected to be 0 must really have been
    // written.
    t_jgraphics_font_extents e{-1, -1, -1, -1, -1};
    jfont_extents(f.get(), &e);
    EXPECT_GT(e.ascent, 0);
    EXPECT_GT(e.descent, 0);
    EXPECT_NEAR(e.ascent + e.descent, e.height, 1e-3);
    EXPECT_EQ(e.max_x_advance, 0);
    EXPECT_EQ(e.max_y_advance, 0);
    // 20 points is more than 20 units of height for this face.
    EXPECT_NEAR(jfont_get_heighttocharheightratio(f.get()) * 20, e.height, 1e-3);
    double emw = 0, emh = 0;
    jfont_get_em_dimensions(f.get(), &emw, &emh);
    // The em height is the full height of the font, ascent plus descent, and not its point size.
    // The em width is the width of a capital M.
    EXPECT_NEAR(emh, e.height, 1e-4);
    EXPECT_NEAR(emw, width_of(f.get(), "M"), 1e-3);
    // One advance per character in a fixed-width face.
    EXPECT_NEAR(width_of(f.get(), "MMMM"), 4 * width_of(f.get(), "i"), 1e-3);
    // With no text the width is left as it was, here -7, but the height is still filled in because
    // it depends on the font alone.
    double w = -7, h = -7;
    jfont_text_measure(f.get(), nullptr, &w, &h);
    EXPECT_EQ(w, -7);
    EXPECT_NEAR(h, e.height, 1e-4);
}

TEST(FontMetrics, BytesThatAreNotUtf8MeasureAsReplacementCharacters)
{
    FontPtr f = make("DejaVu Sans", 0, 0, 12);
    const double one = width_of(f.get(), "\xEF\xBF\xBD");
    // Each bad byte counts as one replacement character, not each broken sequence. "\xE2\x82" is a
    // three-byte character cut after two bytes and measures as 2; "\xED\xA0\x80", an encoded
    // surrogate, measures as 3. "\xC0\xAF" is an overlong form, which is refused as well.
    struct {
        const char *text;
        int replaced;
    } cases[] = {{"\xC3", 1}, {"\xE2\x82", 2}, {"\xF0\x9F\x98", 3}, {"\xC0\xAF", 2}, {"\xED\xA0\x80", 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.replaced);
        EXPECT_NEAR(width_of(f.get(), c.text), c.replaced * one, 1e-3);
    }
}

TEST(FontMetrics, WrappedTextCountsItsLines)
{
    FontPtr f = make("DejaVu Sans", 0, 0, 12);
    const double word = width_of(f.get(), "word ");
    double w = 0, h = 0;
    long lines = 0;
    // Two words fit in 2.5 word widths and a third does not, so six words make 6 / 2 = 3 lines.
    // The width reported is that of the wrapped text and stays within the limit.
    jfont_text_measuretext_wrapped(f.get(), "word word word word word word", word * 2.5, 0, &w, &h, &lines);
    EXPECT_EQ(lines, 3);
    EXPECT_LE(w, word * 2.5);
    t_jgraphics_font_extents e;
    jfont_extents(f.get(), &e);
    EXPECT_NEAR(h, 3 * e.height, 1.0);
    jfont_text_measuretext_wrapped(f.get(), "word", 1000, 0, &w, &h, &lines);
    EXPECT_EQ(lines, 1);
}

// ---------------------------------------------------------------- ellipsis
struct Ellipsis : ::testing::Test {
    FontPtr f = make("DejaVu Sans", 0, 0, 12);
    // Works on a copy in a zero-filled buffer of size bytes, as the call edits the text in place
    // and is told the buffer's whole length. The result ends at the first zero. size should exceed
    // the text's length, since resize would otherwise cut the text before the call sees it.
    std::string shorten(const char *text, double width, long size = 256)
    {
        std::string buf(text);
        buf.resize((size_t)size, '\0');
        jfont_ellipsifytext(f.get(), buf.data(), size, width);
        return std::string(buf.c_str());
    }
    double w(const char *text) { return width_of(f.get(), text); }
};

TEST_F(Ellipsis, TextAsWideAsTheWidthIsShortened)
{
    const char *text = "Oscillator bank";
    EXPECT_EQ(shorten(text, w(text) + 1), text);
    // Text exactly as wide as the limit is shortened; it stays whole only when it is narrower, as
    // with one unit to spare above.
    const std::string exact = shorten(text, w(text));
    EXPECT_NE(exact, text);
    // The ellipsis is one character but three bytes in UTF-8, hence the last three bytes of the
    // string.
    EXPECT_EQ(exact.substr(exact.size() - 3), "\xE2\x80\xA6");
    EXPECT_LE(w(exact.c_str()), w(text));
}

TEST_F(Ellipsis, KeepsTheLongestPrefixThatFits)
{
    const char *text = "abcdefghij";
    const double e = w("\xE2\x80\xA6");
    const double width = w("abcde") + e; // "abcde…" just fits
    EXPECT_EQ(shorten(text, width), "abcde\xE2\x80\xA6");
    // A prefix plus ellipsis may equal the width exactly, unlike the whole text. Taking away 0.01
    // is enough to lose the e.
    EXPECT_EQ(shorten(text, width - 0.01), "abcd\xE2\x80\xA6");
}

TEST_F(Ellipsis, TooNarrowForTheEllipsisLeavesTheText)
{
    // When not even the ellipsis fits, the text comes back whole although it is wider than asked,
    // so the result is not certain to fit the width.
    EXPECT_EQ(shorten("abcdef", w("\xE2\x80\xA6") - 0.5), "abcdef");
    EXPECT_EQ(shorten("abcdef", -5), "abcdef");
}

TEST_F(Ellipsis, NeverWritesPastTheBufferNorSplitsACharacter)
{
    // A full buffer without a terminator, ending in a character cut short.
    char buf[8] = {'a', 'b', 'c', 'd', 'e', (char)0xC3, (char)0xA9, (char)0xE2};
    char guard = 0x5A;
    jfont_ellipsifytext(f.get(), buf, 8, w("abc"));
    EXPECT_EQ(guard, 0x5A);
    // The lines below read buf as a C string, so the call must have put a zero inside the eight
    // bytes, which held none before.
    EXPECT_TRUE(std::memchr(buf, 0, 8) != nullptr);
    EXPECT_EQ(charset_isvalidutf8(buf, -1, nullptr), 1);
    EXPECT_EQ(std::string(buf).substr(std::strlen(buf) - 3), "\xE2\x80\xA6");
    // The ellipsis alone needs four bytes with its terminator.
    char tiny[3] = {'x', 'y', 0};
    jfont_ellipsifytext(f.get(), tiny, 3, w("x"));
    EXPECT_STREQ(tiny, "xy");
}

// ---------------------------------------------------------------- lists and names
TEST(FontNames, ListHasEveryStyleOfEveryFamily)
{
    long count = 0;
    t_symbol **list = nullptr;
    ASSERT_EQ(jfont_getfontlist(&count, &list), 0);
    std::set<std::string> names;
    for (long i = 0; i < count; i++)
        names.insert(list[i]->name);
    // The array belongs to the caller, but the symbols in it do not and are not freed. The names
    // were copied into the set before this.
    sysmem_freeptr(list);
    for (const char *n : {"Liberation Sans", "Liberation Sans Bold", "Liberation Sans Italic",
                          "Liberation Sans Bold Italic", "DejaVu Sans Book", "DejaVu Sans Mono Bold"})
        EXPECT_EQ(names.count(n), 1u) << n;
    // The regular style is listed under the bare family name, while a style called something else,
    // such as Book, keeps its name in the list.
    EXPECT_EQ(names.count("Liberation Sans Regular"), 0u);
    EXPECT_EQ(jfont_getfontlist(nullptr, &list), -1);
    EXPECT_EQ(jfont_getfontlist(&count, nullptr), -1);
}

TEST(FontNames, StoredNamesSplitIntoFamilyAndStyle)
{
    // Matching ignores case and returns the installed spelling. The longest family wins: "DejaVu
    // Sans Mono Bold" gives DejaVu Sans Mono, not DejaVu Sans. An ending that is no known style,
    // as in "Liberation Sans Wide", is dropped and the style becomes Regular.
    struct {
        const char *name, *family, *style;
    } cases[] = {{"Liberation Sans Bold", "Liberation Sans", "Bold"},
                 {"liberation sans bold italic", "Liberation Sans", "Bold Italic"},
                 {"Liberation Sans", "Liberation Sans", "Regular"},
                 {"DejaVu Sans Mono Bold", "DejaVu Sans Mono", "Bold"},
                 {"Liberation Mono Bold Italic", "Liberation Mono", "Bold Italic"},
                 {"Liberation Sans Wide", "Liberation Sans", "Regular"},
                 {"Arial", "Liberation Sans", "Regular"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        t_symbol *family = nullptr, *style = nullptr;
        jfont_normalizefontname(gensym(c.name), &family, &style);
        EXPECT_STREQ(family->name, c.family);
        EXPECT_STREQ(style->name, c.style);
    }
    t_symbol *family = nullptr;
    jfont_normalizefontname(gensym("Liberation Serif"), &family, nullptr);
    // Comparing pointers is enough, since gensym gives the same symbol for the same name. The
    // style output may be null.
    EXPECT_EQ(family, gensym("Liberation Serif"));
}

TEST(FontNames, FixedWidthFamilies)
{
    EXPECT_EQ(jfont_isfixedwidth("DejaVu Sans Mono"), 1);
    EXPECT_EQ(jfont_isfixedwidth("Liberation Mono"), 1);
    EXPECT_EQ(jfont_isfixedwidth("DejaVu Sans"), 0);
    EXPECT_EQ(jfont_isfixedwidth("Liberation Serif"), 0);
    const char *mono = jfont_get_default_fixedwidth_name();
    EXPECT_EQ(jfont_isfixedwidth(mono), 1);
    EXPECT_EQ(jfont_get_default_fixedwidth_name(), mono); // found once
}

TEST(FontNames, DefaultAndPlatformNamesAreCopiedWhole)
{
    char full[256];
    jfont_copy_juce_default_fontname(full, sizeof full);
    EXPECT_EQ(installed_families().count(full), 1u);
    // Named without the toolkit's scan, it is still the family the toolkit
    // draws its default sans-serif with.
    juce::Font sans(juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::plain);
    ASSERT_NE(sans.getTypefacePtr(), nullptr);
    EXPECT_EQ(juce::String(full), sans.getTypefacePtr()->getName());
    // Filled with ones so that the terminator has to be written: four bytes hold the first three
    // characters of the name and a zero.
    char cut[4] = {1, 1, 1, 1};
    jfont_copy_juce_default_fontname(cut, sizeof cut);
    EXPECT_EQ(std::string(cut), std::string(full).substr(0, 3));
    jfont_copy_juce_platform_fontname(nullptr, 0);
    char platform[256];
    jfont_copy_juce_platform_fontname(platform, sizeof platform);
    EXPECT_STREQ(platform, full);
}

// ---------------------------------------------------------------- fonts of a context
TEST(ContextFonts, FaceSizeAndMeasure)
{
    t_jgraphics *g = jgraphics_create(nullptr);
    jgraphics_set_font_size(g, 18);
    // Choosing a face keeps the size set before it, so the context should match a font made at 18.
    jgraphics_select_font_face(g, "DejaVu Serif", 1, 1);
    FontPtr same = make("DejaVu Serif", 1, 1, 18);
    t_jgraphics_font_extents mine, theirs;
    jgraphics_font_extents(g, &mine);
    jfont_extents(same.get(), &theirs);
    EXPECT_NEAR(mine.height, theirs.height, 1e-4);
    double w = 0;
    jgraphics_text_measure(g, "Serif", &w, nullptr);
    EXPECT_NEAR(w, width_of(same.get(), "Serif"), 1e-4);
    // A font selected into the context is copied: changing it later does not
    // reach the context.
    FontPtr mono = make("DejaVu Sans Mono", 0, 0, 10);
    jgraphics_select_jfont(g, mono.get());
    jfont_set_font_size(mono.get(), 40);
    jgraphics_text_measure(g, "ii", &w, nullptr);
    FontPtr ten = make("DejaVu Sans Mono", 0, 0, 10);
    EXPECT_NEAR(w, width_of(ten.get(), "ii"), 1e-4);
    long lines = 0;
    // No two words fit in a width of 1, so each stands on its own line: three for "a b c". The
    // width and height outputs may be null.
    jgraphics_text_measuretext_wrapped(g, "a b c", 1, 0, nullptr, nullptr, &lines);
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(jgraphics_getfontscale(), 1.0);
    // The font belongs to the saved state.
    jgraphics_save(g);
    jgraphics_set_font_size(g, 30);
    // Brings back the 10-point font, so "ii" measures as before the save and not at 30.
    jgraphics_restore(g);
    jgraphics_text_measure(g, "ii", &w, nullptr);
    EXPECT_NEAR(w, width_of(ten.get(), "ii"), 1e-4);
    jgraphics_destroy(g);
}

// ---------------------------------------------------------------- fonts of boxes
struct FontBox {
    // Comes first so that a t_object pointer can be cast to FontBox, as new_fontbox and
    // ModelAccessors do. The other fields are reached by the attributes through their offsets.
    t_object ob;
    t_symbol *fontname;
    double fontsize;
    char fontface;
};

// The class is registered on the first call and reused after that. It has no constructor, so the
// fields are filled in here, and the caller frees the box with object_free.
t_object *new_fontbox(const char *name, double size, char face)
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("fonts_test_box", nullptr, nullptr, sizeof(FontBox), nullptr, 0);
        class_addattr(k, attr_offset_new("fontname", gensym("symbol"), 0, nullptr, nullptr,
                                         (long)offsetof(FontBox, fontname)));
        class_addattr(k, attr_offset_new("fontsize", gensym("float64"), 0, nullptr, nullptr,
                                         (long)offsetof(FontBox, fontsize)));
        class_addattr(k, attr_offset_new("fontface", gensym("char"), 0, nullptr, nullptr,
                                         (long)offsetof(FontBox, fontface)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *b = static_cast<FontBox *>(object_alloc(c));
    b->fontname = gensym(name);
    b->fontsize = size;
    b->fontface = face;
    return &b->ob;
}

TEST(BoxFonts, FaceGivesWeightAndSlant)
{
    // Bit 0 is bold and bit 1 italic, so 3 gives both. Values outside 0 to 3 give a plain face: -1
    // has both bits set, so testing the bits alone would wrongly give 1 and 1.
    struct {
        char face;
        long weight, slant;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}, {4, 0, 0}, {-1, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE((int)c.face);
        t_object *box = new_fontbox("DejaVu Sans", 12, c.face);
        long weight = -1, slant = -1;
        jbox_fontface_to_weight_slant(box, &weight, &slant);
        EXPECT_EQ(weight, c.weight);
        EXPECT_EQ(slant, c.slant);
        EXPECT_EQ(jbox_get_font_weight(box), c.weight);
        EXPECT_EQ(jbox_get_font_slant(box), c.slant);
        object_free(box);
    }
}

// Stands in for the patcher model's box accessors behind the kernel's seam.
struct ModelAccessors {
    t_patcher_drawing_services table{};
    ModelAccessors()
    {
        table.box_get_fontname = [](t_object *b) { return reinterpret_cast<FontBox *>(b)->fontname; };
        table.box_get_fontsize = [](t_object *b) { return reinterpret_cast<FontBox *>(b)->fontsize; };
        // The address of a member is handed over, so this object must stay alive while the table
        // is installed; the destructor takes it out again before the memory goes.
        patcher_drawing_services_set(&table);
    }
    ~ModelAccessors() { patcher_drawing_services_set(nullptr); }
};

TEST(BoxFonts, CreatedFromTheBoxFontNameSizeAndFace)
{
    // Must exist before jbox_createfont is called, which gets the box's font name and size through
    // these accessors.
    ModelAccessors model;
    t_object *box = new_fontbox("Liberation Serif", 10.5, 3);
    FontPtr f(jbox_createfont(box));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(family_of(f.get()), "Liberation Serif");
    EXPECT_EQ(jfont_get_weight(f.get()), 1);
    EXPECT_EQ(jfont_get_slant(f.get()), 1);
    EXPECT_NEAR(jfont_get_font_size(f.get()), 10.5, 1e-4);
    // The font does not need the box any more: f is destroyed only at the end of the test, after
    // the box has gone.
    object_free(box);
    EXPECT_EQ(jbox_createfont(nullptr), nullptr);
}

} // namespace
