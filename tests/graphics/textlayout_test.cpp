// Text drawn at the current point and text layouts: glyph positions, line
// breaks, the cut and the ellipsis, justification, the glyph queries, paths,
// and the pixels drawn.
#include "graphics/font_internal.h"
#include "support/graphics_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{

// Registered during static initialisation, so the environment is known before main runs the tests.
// GoogleTest owns the object and deletes it.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::JuceGraphicsEnvironment);

// GoogleTest builds a new fixture for every test, so each one starts with its own fonts, an empty
// layout and a 200 × 100 surface. The destructor gives back what the member initialisers created;
// fonts and layouts that a test makes itself are its own to destroy.
struct LayoutTest : kivtest::DrawingTest<200, 100> {
    t_jfont *font = jfont_create("DejaVu Sans", 0, 0, 12);
    t_jfont *mono = jfont_create("DejaVu Sans Mono", 0, 0, 12);
    t_jtextlayout *layout = jtextlayout_create();
    ~LayoutTest() override
    {
        jtextlayout_destroy(layout);
        jfont_destroy(font);
        jfont_destroy(mono);
    }
    t_rect box(long i)
    {
        // Starts at -1 so that a call which fails to write leaves values no test expects. A
        // failure is recorded but does not stop the test.
        t_rect r{-1, -1, -1, -1};
        EXPECT_EQ(jtextlayout_getcharbox(layout, i, &r), 0);
        return r;
    }
    // Reads the layout back one glyph at a time as code points, so the result shows what was
    // really laid out, after wrapping, cutting, the ellipsis and replacement characters. UTF-32
    // keeps one element to a glyph, which lets the tests index it like the layout.
    std::u32string chars()
    {
        std::u32string s;
        for (long i = 0; i < jtextlayout_getnumchars(layout); i++) {
            int64_t c = 0;
            jtextlayout_getchar(layout, i, &c);
            s.push_back((char32_t)c);
        }
        return s;
    }
    long lines()
    {
        long n = -1;
        // A count of -1 takes in all glyphs to the end, and outputs that are not wanted may be
        // null. n starts at -1 so that a result left unwritten shows.
        jtextlayout_measuretext(layout, 0, -1, 1, nullptr, nullptr, &n);
        return n;
    }
    // The covered pixels' bounds (alpha at least half): x1, y1, x2, y2.
    juce::Rectangle<int> ink()
    {
        // The bounds start inside out, so the first covered pixel sets all four. If x2 is still
        // negative at the end there was no such pixel, and the result is an empty rectangle.
        int x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1;
        for (int y = 0; y < 100; y++)
            for (int x = 0; x < 200; x++)
                if (kivtest::pixel(surface, x, y).getAlpha() >= 128) {
                    x1 = std::min(x1, x), y1 = std::min(y1, y);
                    x2 = std::max(x2, x), y2 = std::max(y2, y);
                }
        // The bounds include their last pixel, hence the + 1: columns 10 to 19 give a width of 10,
        // and getRight() returns 20, one past the ink.
        return x2 < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>(x1, y1, x2 - x1 + 1, y2 - y1 + 1);
    }
    double ascent(t_jfont *f)
    {
        t_jgraphics_font_extents e;
        jfont_extents(f, &e);
        return e.ascent;
    }
};

// ---------------------------------------------------------------- text at the current point
TEST_F(LayoutTest, ShowTextTwiceContinuesOnTheSameBaseline)
{
    jgraphics_select_jfont(g, mono);
    jgraphics_move_to(g, 10, 40);
    jgraphics_show_text(g, "HH");
    double x = 0, y = 0;
    jgraphics_get_current_point(g, &x, &y);
    double w = 0;
    jfont_text_measure(mono, "HH", &w, nullptr);
    EXPECT_NEAR(x, 10 + w, 1e-3);
    EXPECT_NEAR(y, 40, 1e-6);
    jgraphics_show_text(g, "HH");
    // A juce::Image is a handle to shared pixels, so a plain copy would be wiped by the clear()
    // that follows. createCopy() duplicates the pixels.
    const juce::Image twice = surface->image.createCopy();
    clear();
    jgraphics_move_to(g, 10, 40);
    jgraphics_show_text(g, "HHHH");
    int differing = 0;
    for (int py = 0; py < 100; py++)
        for (int px = 0; px < 200; px++)
            differing += twice.getPixelAt(px, py) != kivtest::pixel(surface, px, py);
    // Not one pixel may differ, so the second call has to start exactly where the first one ended,
    // with no rounding of the current point in between.
    EXPECT_EQ(differing, 0);
    // The ink sits on the baseline: capitals rise from it and do not go below.
    const auto r = ink();
    // getBottom() is one past the last inked row, so ink that ends on row 39 gives 40, the
    // baseline itself.
    EXPECT_NEAR(r.getBottom(), 40, 1);
    EXPECT_NEAR(r.getX(), 10 + 1, 2);
}

TEST_F(LayoutTest, ShowTextDrawsInTheSourceThroughTheUserTransform)
{
    jgraphics_select_jfont(g, font);
    jgraphics_set_source_rgba(g, 0, 0, 1, 1);
    jgraphics_translate(g, 50, 0);
    jgraphics_scale(g, 2, 2);
    // Scaling applies before the translation here: (0, 20) becomes (2 × 0 + 50, 2 × 20) = (50, 40)
    // on the surface, which the checks below expect for the left edge and the baseline.
    jgraphics_move_to(g, 0, 20);
    jgraphics_show_text(g, "H");
    const auto r = ink();
    EXPECT_NEAR(r.getBottom(), 40, 1.5);
    EXPECT_GE(r.getX(), 50);
    EXPECT_GT(r.getHeight(), 12); // twice the cap height of 12 points
    juce::Colour c;
    // Edge pixels are blended, so this looks for the first fully opaque one, which carries the
    // pure source colour. The row lies 3 below the centre to get away from the crossbar and meet
    // the stems. A default Colour is transparent, so the loop starts.
    for (int x = r.getX(); x < r.getRight() && c.getAlpha() < 255; x++)
        c = kivtest::pixel(surface, x, r.getCentreY() + 3);
    EXPECT_TRUE(kivtest::near(c, juce::Colours::blue, 2)) << c.toString();
}

TEST_F(LayoutTest, TextPathAppendsOutlinesAndDrawsNothing)
{
    jgraphics_select_jfont(g, mono);
    jgraphics_move_to(g, 5, 30);
    jgraphics_text_path(g, "HI");
    // Appending outlines must not paint anything by itself; the fill further down is what makes
    // them visible.
    EXPECT_EQ(ink().getWidth(), 0);
    double x = 0, y = 0;
    jgraphics_get_current_point(g, &x, &y);
    double w = 0;
    jfont_text_measure(mono, "HI", &w, nullptr);
    // The current point moves on by the text's width, the same as when text is shown.
    EXPECT_NEAR(x, 5 + w, 1e-3);
    jgraphics_fill(g);
    const auto r = ink();
    EXPECT_GT(r.getWidth(), 0);
    EXPECT_NEAR(r.getBottom(), 30, 1);
    EXPECT_GE(r.getX(), 5);
}

TEST_F(LayoutTest, TextThatIsNotUtf8IsDrawnAsReplacementCharacters)
{
    jgraphics_select_jfont(g, font);
    jgraphics_move_to(g, 5, 30);
    jgraphics_show_text(g, "a\xC3");
    // The lead byte C3 has no continuation byte after it and FF is never valid in UTF-8, so each
    // becomes a replacement character of its own. The literal is split because a hex escape takes
    // in every hex digit that follows, and b is one.
    jtextlayout_settext(layout,
                        "a\xC3\xFF"
                        "b",
                        font);
    EXPECT_EQ(chars(), U"a\uFFFD\uFFFDb");
}

// ---------------------------------------------------------------- layouts
TEST_F(LayoutTest, ZeroOrBrokenRectanglesHoldNoGlyphs)
{
    struct {
        double w, h;
    } cases[] = {{0, 50}, {50, 0}, {-10, 50}, {NAN, 50}, {50, INFINITY}};
    for (const auto &c : cases) {
        // A good rectangle comes first, so that zero glyphs afterwards shows the bad one emptied
        // the layout and did not just leave it as it was. NAN needs its own case because
        // comparisons such as w <= 0 are false for it.
        jtextlayout_set(layout, "text", font, 0, 0, 100, 50, 1, 0);
        ASSERT_EQ(jtextlayout_getnumchars(layout), 4);
        jtextlayout_set(layout, "text", font, 0, 0, c.w, c.h, 1, 0);
        EXPECT_EQ(jtextlayout_getnumchars(layout), 0) << c.w << " " << c.h;
    }
    // Null text empties the layout, and a null layout counts as having no glyphs.
    jtextlayout_set(layout, nullptr, font, 0, 0, 100, 50, 1, 0);
    EXPECT_EQ(jtextlayout_getnumchars(layout), 0);
    EXPECT_EQ(jtextlayout_getnumchars(nullptr), 0);
}

TEST_F(LayoutTest, LeftJustifiedGlyphsFollowOneAnother)
{
    jtextlayout_set(layout, "Kiv", font, 10.4, 20.6, 150, 50, 1, 0);
    ASSERT_EQ(chars(), U"Kiv");
    // Left edge and first baseline are rounded to whole units.
    const double top = std::round(20.6 + ascent(font)) - ascent(font);
    // 10.4 is rounded to 10. Vertically it is the baseline that is rounded and not the top: with
    // an ascent of 11.1, 20.6 + 11.1 = 31.7 becomes 32, and the boxes start at 20.9.
    double x = 10;
    for (long i = 0; i < 3; i++) {
        const t_rect r = box(i);
        EXPECT_NEAR(r.x, x, 1e-3) << i;
        EXPECT_NEAR(r.y, top, 1e-3) << i;
        EXPECT_GT(r.width, 0);
        // The next glyph must start where this one's box ends. After the loop x is the end of the
        // text, which the measured width is checked against.
        x = r.x + r.width;
    }
    double w = 0, h = 0;
    jtextlayout_measuretext(layout, 0, -1, 0, &w, &h, nullptr);
    EXPECT_NEAR(w, x - 10, 1e-3);
    EXPECT_EQ(lines(), 1);
}

TEST_F(LayoutTest, NarrowRectanglesWrapAtWords)
{
    const char *text = "one two three four five";
    double word = 0;
    jfont_text_measure(font, "three ", &word, nullptr);
    // Wide enough for the longest word and its space with 2 units to spare, so five words cannot
    // fit on two lines.
    jtextlayout_set(layout, text, font, 0, 0, word + 2, 200, 1, 0);
    EXPECT_GE(lines(), 3);
    // Every glyph is inside the width, and lines are one font height apart.
    t_jgraphics_font_extents e;
    jfont_extents(font, &e);
    double lastTop = box(0).y;
    for (long i = 0; i < jtextlayout_getnumchars(layout); i++) {
        const t_rect r = box(i);
        int64_t c = 0;
        jtextlayout_getchar(layout, i, &c);
        // A space at the end of a line may hang over the right edge, so only visible glyphs are
        // held to the width.
        if (c != ' ') {
            EXPECT_LE(r.x + r.width, word + 2 + 1e-3) << i;
        }
        // Glyphs on one line share a baseline and a font, so their tops are equal and a different
        // top marks the start of the next line.
        if (r.y != lastTop) {
            EXPECT_NEAR(r.y - lastTop, e.height, 1e-3);
            lastTop = r.y;
        }
    }
    // Measuring a range counts the lines of the whole layout.
    long n = 0;
    double w = 0;
    // The range is a start and a count: glyphs 0 to 2 are "one". The width covers just those,
    // while the number of lines does not depend on the range.
    jtextlayout_measuretext(layout, 0, 3, 0, &w, nullptr, &n);
    double one = 0;
    jfont_text_measure(font, "one", &one, nullptr);
    EXPECT_NEAR(w, one, 1e-3);
    EXPECT_EQ(n, lines());
}

TEST_F(LayoutTest, OneLineIsCutOrEndsInAnEllipsis)
{
    const char *text = "abcdefghijklmnopqrstuvwxyz";
    double full = 0;
    jfont_text_measure(font, text, &full, nullptr);
    const double width = full / 2;
    // Bit 1 of the flags keeps the text on one line and bit 2 asks for an ellipsis. So 1 cuts the
    // text, 3 ends it in dots, and 2 alone lets it wrap with all 26 letters kept.
    jtextlayout_set(layout, text, font, 0, 0, width, 50, 1, 1);
    const std::u32string cut = chars();
    ASSERT_GT(cut.size(), 3u);
    EXPECT_LT(cut.size(), 26u);
    // What is left must be the beginning of the text, with no letter dropped from the middle.
    EXPECT_EQ(std::u32string(U"abcdefghijklmnopqrstuvwxyz").substr(0, cut.size()), cut);
    const t_rect last = box((long)cut.size() - 1);
    EXPECT_LE(last.x + last.width, width + 1 + 1e-3);
    jtextlayout_set(layout, text, font, 0, 0, width, 50, 1, 3);
    const std::u32string dotted = chars();
    ASSERT_GT(dotted.size(), 3u);
    EXPECT_EQ(dotted.substr(dotted.size() - 3), U"...");
    EXPECT_EQ(lines(), 1);
    // Without the one-line flag the ellipsis flag changes nothing.
    jtextlayout_set(layout, text, font, 0, 0, width, 50, 1, 2);
    EXPECT_EQ(jtextlayout_getnumchars(layout), 26);
}

TEST_F(LayoutTest, JustificationPlacesTheTextInTheRectangle)
{
    const double x = 20, y = 10, w = 160, h = 80;
    // In j, 1, 2 and 4 stand for left, right and centred horizontally, 16 for the bottom and 32
    // for the vertical centre; they are combined with |. An expected value of -1 means not
    // checked, which works because the real expectations are all positive.
    struct {
        long j, flags;
        double cx, cy; // expected centre of the ink box, -1 when not checked
        double left, right;
    } cases[] = {
        {4 | 32, 0, x + w / 2, y + h / 2, -1, -1},
        {4 | 32, 1, x + w / 2, y + h / 2, -1, -1},
        {2 | 16, 0, -1, -1, -1, x + w},
        {2, 1, -1, -1, -1, x + w},
        {1 | 16, 0, -1, -1, x, -1},
    };
    for (const auto &c : cases) {
        // Labels a failure with both numbers at once: j = 36 with flags 1 shows as 361.
        SCOPED_TRACE(c.j * 10 + c.flags);
        jtextlayout_set(layout, "Centre", font, x, y, w, h, c.j, c.flags);
        const t_rect first = box(0), last = box(jtextlayout_getnumchars(layout) - 1);
        // The edges come from the first and last glyph boxes, so from advance widths and the
        // font's height and not from inked pixels. This needs the text to stay on one line.
        const double left = first.x, right = last.x + last.width, top = first.y,
                     bottom = first.y + first.height;
        if (c.cx >= 0) {
            EXPECT_NEAR((left + right) / 2, c.cx, 1);
            EXPECT_NEAR((top + bottom) / 2, c.cy, 1);
        }
        if (c.left >= 0) {
            EXPECT_NEAR(left, c.left, 1e-3);
        }
        if (c.right >= 0) {
            EXPECT_NEAR(right, c.right, 1);
        }
        if (c.j & 16) {
            EXPECT_NEAR(bottom, y + h, 1);
        }
    }
}

TEST_F(LayoutTest, HorizontallyJustifiedLinesReachBothEdges)
{
    double word = 0;
    jfont_text_measure(font, "aaaa bbbb ", &word, nullptr);
    // Each line has room for two words and 5 units over, which is the slack that justification
    // (64) has to spread out.
    jtextlayout_set(layout, "aaaa bbbb cccc dddd eeee ffff", font, 0, 0, word + 5, 100, 1 | 64, 0);
    ASSERT_GE(lines(), 2);
    // The first line's last glyph ends at the right edge.
    const float baseline0 = layout->arrangement->getGlyph(0).getBaselineY();
    long lastOfFirst = 0;
    // Walks forward while the next glyph has the first one's baseline, testing the count first so
    // that getGlyph() stays within the glyphs.
    while (lastOfFirst + 1 < jtextlayout_getnumchars(layout) &&
           layout->arrangement->getGlyph((int)lastOfFirst + 1).getBaselineY() == baseline0)
        lastOfFirst++;
    // The space at which the line broke still belongs to it, so step back to the last visible
    // glyph; that is the one that must touch the edge. The line starts with a letter, so the loop
    // ends.
    while (layout->arrangement->getGlyph((int)lastOfFirst).isWhitespace())
        lastOfFirst--;
    const t_rect r = box(lastOfFirst);
    EXPECT_NEAR(r.x + r.width, word + 5, 1);
    EXPECT_NEAR(box(0).x, 0, 1e-3);
}

TEST_F(LayoutTest, ACharacterBoxIsAsTallAsItsFont)
{
    for (double size : {12.0, 11.0, 17.5}) {
        t_jfont *f = jfont_create("DejaVu Sans", 0, 0, size);
        t_jgraphics_font_extents e{};
        jfont_extents(f, &e);
        // A capital, a letter with a descender and a space all get the same box height, because it
        // comes from the font and not from the glyph's shape.
        jtextlayout_set(layout, "Ag q", f, 3, 4, 150, 80, 1, 0);
        ASSERT_EQ(jtextlayout_getnumchars(layout), 4);
        for (long i = 0; i < 4; i++) {
            const t_rect r = box(i);
            EXPECT_EQ(r.height, e.height) << size << " " << i;
            // The top of a box is its baseline less the font's ascent, the same relation the tests
            // above use to work out a line's top.
            EXPECT_NEAR(r.y, layout->arrangement->getGlyph((int)i).getBaselineY() - e.ascent, 1e-4);
        }
        jfont_destroy(f);
    }
}

TEST_F(LayoutTest, GlyphQueriesRefuseBadArguments)
{
    jtextlayout_set(layout, "ab", font, 0, 0, 100, 50, 1, 0);
    t_rect r;
    int64_t c = 0;
    EXPECT_EQ(jtextlayout_getcharbox(layout, 0, nullptr), -1);
    EXPECT_EQ(jtextlayout_getcharbox(nullptr, 0, &r), -1);
    // Two glyphs make 0 and 1 the valid indices, so 2 is the first one past the end.
    EXPECT_EQ(jtextlayout_getcharbox(layout, 2, &r), -1);
    EXPECT_EQ(jtextlayout_getcharbox(layout, -1, &r), -1);
    EXPECT_EQ(jtextlayout_getchar(layout, 0, nullptr), -1);
    EXPECT_EQ(jtextlayout_getchar(layout, 5, &c), -1);
    EXPECT_EQ(jtextlayout_getchar(layout, 1, &c), 0);
    EXPECT_EQ(c, 'b');
    // Ranges reaching outside the glyphs are cut to them.
    double all = 0, w = -1;
    jtextlayout_measuretext(layout, 0, -1, 1, &all, nullptr, nullptr);
    // From -5 for 100 glyphs is cut to the two that exist. w starts at -1, so a call that wrote
    // nothing would not match.
    jtextlayout_measuretext(layout, -5, 100, 1, &w, nullptr, nullptr);
    EXPECT_NEAR(w, all, 1e-6);
    // A range that starts past the end is empty, and its width is written as 0 and not left at the
    // previous value.
    jtextlayout_measuretext(layout, 7, 1, 1, &w, nullptr, nullptr);
    EXPECT_EQ(w, 0);
}

TEST_F(LayoutTest, TrailingWhitespaceCountsOnlyWhenAsked)
{
    jtextlayout_set(layout, "ab   ", font, 0, 0, 150, 50, 1, 0);
    double with = 0, without = 0;
    // The fourth argument says whether trailing spaces count. The difference between the two
    // widths must be that of the three spaces.
    jtextlayout_measuretext(layout, 0, -1, 1, &with, nullptr, nullptr);
    jtextlayout_measuretext(layout, 0, -1, 0, &without, nullptr, nullptr);
    double spaces = 0;
    jfont_text_measure(font, "   ", &spaces, nullptr);
    EXPECT_NEAR(with - without, spaces, 1e-3);
}

TEST_F(LayoutTest, SetTextIsOneLineAtTheOrigin)
{
    jtextlayout_set(layout, "old text", font, 30, 30, 100, 50, 1, 0);
    // Replaces the text along with the rectangle: nothing of the offset of 30 may remain. The
    // baseline is at y = 0, so the boxes start one ascent above it.
    jtextlayout_settext(layout, "new", font);
    EXPECT_EQ(chars(), U"new");
    EXPECT_NEAR(box(0).x, 0, 1e-6);
    EXPECT_NEAR(box(0).y, -ascent(font), 1e-3);
}

TEST_F(LayoutTest, DrawnInTheTextColourThroughTheColourTransform)
{
    // Stems wide enough to have fully covered pixels.
    t_jfont *big = jfont_create("DejaVu Sans", 0, 0, 24);
    jtextlayout_set(layout, "HHHH", big, 10, 10, 180, 80, 1, 0);
    // The caller may destroy the font as soon as the layout is set; everything below still draws
    // and measures with it.
    jfont_destroy(big);
    t_jrgba red = {1, 0, 0, 1};
    jtextlayout_settextcolor(layout, &red);
    jtextlayout_draw(layout, g);
    auto r = ink();
    ASSERT_GT(r.getWidth(), 0);
    // Ink lies inside the measured box.
    double w = 0, h = 0;
    jtextlayout_measuretext(layout, 0, -1, 1, &w, &h, nullptr);
    EXPECT_GE(r.getX(), 10);
    EXPECT_LE(r.getRight(), 10 + w + 1);
    EXPECT_GE(r.getY(), 10);
    EXPECT_LE(r.getBottom(), 10 + h + 1);
    // A point in the stem of the first H.
    auto stem = [&] {
        // Takes the first fully covered pixel in the middle row of the ink. r is still right after
        // the second drawing, since only the colour changes. If none is found, the transparent
        // default makes the comparison fail.
        for (int x = r.getX(); x < r.getRight(); x++)
            if (kivtest::pixel(surface, x, r.getCentreY()).getAlpha() == 255)
                return kivtest::pixel(surface, x, r.getCentreY());
        return juce::Colour();
    };
    EXPECT_TRUE(kivtest::near(stem(), juce::Colours::red, 1)) << stem().toString();
    clear();
    // Scaling red, green and blue by 0 and alpha by 1 turns the red text an opaque black. So the
    // transform applies to the layout's own text colour and not just to the context's source.
    jgraphics_scale_source_rgba(g, 0, 0, 0, 1);
    jtextlayout_draw(layout, g);
    EXPECT_TRUE(kivtest::near(stem(), juce::Colours::black, 1)) << stem().toString();
    // The context's source is given back.
    EXPECT_EQ(jgraphics_pattern_get_type(g->state->source), JGRAPHICS_PATTERN_TYPE_SOLID);
}

TEST_F(LayoutTest, DrawnThroughTheUserTransform)
{
    jtextlayout_set(layout, "H", font, 0, 0, 100, 50, 1, 0);
    jtextlayout_draw(layout, g);
    const auto plain = ink();
    clear();
    // The offsets are whole pixels, so the glyph's edges are blended as before and the ink must
    // move by exactly 100 and 20 with no change in width.
    jgraphics_translate(g, 100, 20);
    jtextlayout_draw(layout, g);
    const auto moved = ink();
    EXPECT_EQ(moved.getX(), plain.getX() + 100);
    EXPECT_EQ(moved.getY(), plain.getY() + 20);
    EXPECT_EQ(moved.getWidth(), plain.getWidth());
}

TEST_F(LayoutTest, FamiliesThatAreNotInstalledStillDraw)
{
    t_jfont *arial = jfont_create("Arial", 0, 0, 14);
    jtextlayout_set(layout, "Arial", arial, 10, 10, 180, 80, 1, 0);
    jtextlayout_draw(layout, g);
    // Holds whether or not the family is installed, because it asks for some ink and not for
    // particular shapes.
    EXPECT_GT(kivtest::count_covered(surface), 20);
    jfont_destroy(arial);
}

TEST_F(LayoutTest, ExtremeSizesDrawWithoutFault)
{
    for (double size : {0.0, -4.0, (double)NAN, 1e9}) {
        SCOPED_TRACE(size);
        t_jfont *f = jfont_create("DejaVu Sans", 0, 0, size);
        jtextlayout_set(layout, "\xE2\x96\x88", f, 0, 0, 5000, 5000, 1, 0); // a full block
        // The block is three bytes of UTF-8 but one character, and it must keep its glyph even at
        // a size that is zero, negative or not a number.
        EXPECT_EQ(jtextlayout_getnumchars(layout), 1);
        jtextlayout_draw(layout, g);
        jgraphics_select_jfont(g, f);
        jgraphics_move_to(g, 0, 50);
        jgraphics_show_text(g, "\xE2\x96\x88");
        jfont_destroy(f);
    }
    // The largest size covers much of the surface; the smallest next to nothing.
    EXPECT_GT(kivtest::count_covered(surface), 2000);
}

TEST_F(LayoutTest, PathsOfTheGlyphs)
{
    jtextlayout_set(layout, "path", font, 5, 5, 150, 50, 1, 0);
    t_jpath *p = jtextlayout_createpath(layout);
    const auto bounds = jgraphics_juce_path_from_path(p)->getBounds();
    double w = 0;
    jtextlayout_measuretext(layout, 0, -1, 1, &w, nullptr, nullptr);
    EXPECT_GE(bounds.getX(), 5);
    EXPECT_LE(bounds.getRight(), 5 + w + 1e-3);
    EXPECT_GT(bounds.getHeight(), 5);
    jgraphics_path_destroy(p);
    // A null layout still gives a path, an empty one, and the caller has to destroy it like any
    // other.
    t_jpath *empty = jtextlayout_createpath(nullptr);
    EXPECT_TRUE(jgraphics_juce_path_from_path(empty)->isEmpty());
    jgraphics_path_destroy(empty);
    jtextlayout_destroy(nullptr);
    // A null colour is accepted too: the new layout has no glyphs and an opaque text colour.
    t_jtextlayout *other = jtextlayout_withbgcolor(g, nullptr);
    EXPECT_EQ(jtextlayout_getnumchars(other), 0);
    EXPECT_EQ(other->textcolor.alpha, 1);
    jtextlayout_destroy(other);
}

} // namespace
