// Text drawn at the current point of a context, and text layouts: text laid
// out once in a rectangle, then measured, queried glyph by glyph, turned into
// a path or drawn in its colour.

#include "graphics/font_internal.h"

#include <cmath>

namespace
{

// Coordinates the rasteriser can scan (it works in 24.8 fixed point).
constexpr float k_devicelimit = 4194304.0f;

bool finite_all(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// False for an arrangement without glyphs, else true only if the bounding box, whitespace included
// and mapped to device space, stays inside k_devicelimit. In 24.8 fixed point 4194304 becomes
// 4194304 * 256 = 2^30, which still fits a signed 32-bit integer with room to spare.
bool drawable(const juce::GlyphArrangement &a, const juce::AffineTransform &t)
{
    if (a.getNumGlyphs() == 0)
        return false;
    const auto box = a.getBoundingBox(0, -1, true).transformedBy(t);
    // The finite test has to stand beside the magnitude test: a NaN edge compares false with >=
    // and would otherwise pass.
    for (float v : {box.getX(), box.getY(), box.getRight(), box.getBottom()})
        if (!std::isfinite(v) || std::fabs(v) >= k_devicelimit)
            return false;
    return true;
}

// The line of text at the context's current point, in its font; the
// current point in user units.
void line_at_current_point(t_jgraphics *g, const char *utf8, juce::GlyphArrangement &line, double &x,
                           double &y)
{
    jgraphics_get_current_point(g, &x, &y);
    line.addLineOfText(g->state->font.font, jfont_text(utf8), (float)x, (float)y);
}

// Moves the current point past the line, whitespace included.
void advance_current_point(t_jgraphics *g, const juce::GlyphArrangement &line, double x, double y)
{
    // A count of -1 takes in the whole line. Trailing spaces count towards the width, so text
    // shown in several calls keeps its gaps.
    const double w = line.getNumGlyphs() ? line.getBoundingBox(0, -1, true).getWidth() : 0;
    jgraphics_move_to(g, x + w, y);
}

// Order matters: a point goes through the user transform first, then the device transform.
juce::AffineTransform user_to_device(t_jgraphics *g)
{
    return g->state->usertransform.followedBy(g->state->devicetransform);
}

} // namespace

// ---------------------------------------------------------------- text at the current point
void jgraphics_show_text(t_jgraphics *g, const char *utf8)
{
    if (!g || !utf8)
        return;
    juce::GlyphArrangement line;
    double x = 0, y = 0;
    line_at_current_point(g, utf8, line, x, y);
    // Without a toolkit context, or with a line that is not drawable, only the painting is
    // skipped; the current point still moves at the end.
    juce::Graphics *tk = jgraphics_toolkit(g);
    const auto T = user_to_device(g);
    if (tk && drawable(line, T)) {
        t_jgraphics_state *s = g->state;
        tk->saveState();
        // The source pattern is placed by its own transform and the device transform; the user
        // transform that places the glyphs plays no part in it.
        if (s->source)
            tk->setFillType(s->source->getFillType(s->sourcetransform.followedBy(s->devicetransform), 1.0));
        else
            tk->setColour(s->currentcolour);
        line.draw(*tk, T);
        tk->restoreState();
    }
    advance_current_point(g, line, x, y);
}

void jgraphics_text_path(t_jgraphics *g, const char *utf8)
{
    if (!g || !utf8)
        return;
    juce::GlyphArrangement line;
    double x = 0, y = 0;
    line_at_current_point(g, utf8, line, x, y);
    juce::Path outlines;
    line.createPath(outlines);
    // The outlines are in user units and get only the user transform here, not the device
    // transform. If they fail the check nothing is added, but the current point advances all the
    // same.
    if (jgraphics_path_isfinite(outlines))
        g->path.addPath(outlines, g->state->usertransform);
    advance_current_point(g, line, x, y);
}

// ---------------------------------------------------------------- text layouts
t_jtextlayout *jtextlayout_create(void)
{
    // The layout owns its arrangement, which jtextlayout_destroy deletes with it.
    auto *layout = new t_jtextlayout;
    layout->arrangement = new juce::GlyphArrangement;
    return layout;
}

t_jtextlayout *jtextlayout_withbgcolor(t_jgraphics *, const t_jrgba *)
{
    return jtextlayout_create();
}

void jtextlayout_destroy(t_jtextlayout *layout)
{
    if (!layout)
        return;
    delete layout->arrangement;
    delete layout;
}

// Replaces the layout's text. The old glyphs go first, so a zero-sized or unusable rectangle, or a
// null font or text, leaves an empty layout that keeps its earlier font height.
void jtextlayout_set(t_jtextlayout *layout, const char *utf8, t_jfont *font, double x, double y, double width,
                     double height, long justification, long flags)
{
    if (!layout)
        return;
    juce::GlyphArrangement &a = *layout->arrangement;
    a.clear();
    if (width == 0 || height == 0)
        return;
    // A rectangle that is not one (negative or not finite) holds no text.
    if (!font || !utf8 || !finite_all({x, y, width, height}) || width < 0 || height < 0)
        return;
    const juce::Font &f = font->font;
    layout->fontheight = f.getHeight();
    const juce::String text = jfont_text(utf8);
    const int j = (int)(justification & 127);
    // Bits 16, 32 and 64 (bottom, vertically centred, horizontally justified) need a second pass
    // over the placed glyphs. Justification 36 = 32 + 4, for instance, first centres the lines
    // across the width from baseline 0, then the pass moves them to the middle of the height.
    bool pass = (justification & (16 | 32 | 64)) != 0;
    const float left = (float)jgraphics_roundint(x);
    // Without the pass this is the final baseline: y 10 and an ascent of 12 give 22. With it the
    // starting height is arbitrary, since justifyGlyphs places the text vertically.
    const float baseline = pass ? 0.0f : (float)jgraphics_roundint(y + f.getAscent());
    if (flags & JGRAPHICS_TEXTLAYOUT_NOWRAP) {
        a.addCurtailedLineOfText(f, text, left, baseline, (float)width,
                                 (flags & JGRAPHICS_TEXTLAYOUT_USEELLIPSIS) != 0);
        // The curtailed line is laid from the left edge whatever the justification, so anything
        // but plain left (1) or none (0) needs the pass. Right (2) sets none of the bits tested
        // above and would stay at the left without this.
        if (j > 1)
            pass = true;
    } else {
        a.addJustifiedText(f, text, left, baseline, (float)width, juce::Justification(j), 0.0f);
    }
    if (pass)
        a.justifyGlyphs(0, a.getNumGlyphs(), left, (float)jgraphics_roundint(y), (float)width, (float)height,
                        juce::Justification(j));
}

// One unwrapped line with its baseline at y 0, so glyph tops lie at negative y. No rectangle or
// justification applies.
void jtextlayout_settext(t_jtextlayout *layout, const char *utf8, t_jfont *font)
{
    if (!layout)
        return;
    layout->arrangement->clear();
    if (font && utf8) {
        layout->fontheight = font->font.getHeight();
        layout->arrangement->addLineOfText(font->font, jfont_text(utf8), 0.0f, 0.0f);
    }
}

void jtextlayout_settextcolor(t_jtextlayout *layout, const t_jrgba *color)
{
    if (layout && color)
        layout->textcolor = *color;
}

void jtextlayout_draw(t_jtextlayout *layout, t_jgraphics *g)
{
    if (!layout || !g)
        return;
    // The save and restore pair keeps the text colour from replacing the caller's source.
    jgraphics_save(g);
    const t_jrgba &c = layout->textcolor;
    jgraphics_set_source_rgba(g, c.red, c.green, c.blue, c.alpha);
    juce::Graphics *tk = jgraphics_toolkit(g);
    const auto T = user_to_device(g);
    if (tk && drawable(*layout->arrangement, T)) {
        tk->setColour(g->state->currentcolour);
        if (T.isIdentity())
            layout->arrangement->draw(*tk);
        else
            layout->arrangement->draw(*tk, T);
    }
    jgraphics_restore(g);
}

// Width and height cover the requested range, while numlines counts the lines of the whole layout.
// Any of the three outputs may be null; a null layout leaves them untouched.
void jtextlayout_measuretext(t_jtextlayout *layout, long startindex, long numchars, long includewhitespace,
                             double *width, double *height, long *numlines)
{
    if (!layout)
        return;
    juce::GlyphArrangement &a = *layout->arrangement;
    const long n = a.getNumGlyphs();
    // A range reaching outside the glyphs is cut to them.
    const long start = startindex < 0 ? 0 : (startindex > n ? n : startindex);
    // A negative count means up to the end. With 10 glyphs, start 7 and numchars 5, the count
    // becomes 3. Comparing with n - start avoids a sum that could overflow.
    const long count = numchars < 0 || numchars > n - start ? n - start : numchars;
    const auto box = count > 0 ? a.getBoundingBox((int)start, (int)count, includewhitespace != 0)
                               : juce::Rectangle<float>();
    if (width)
        *width = box.getWidth();
    if (height)
        *height = box.getHeight();
    if (numlines) {
        long lines = 0;
        float previous = -100000000.0f;
        for (long i = 0; i < n; i++) {
            const float baseline = a.getGlyph((int)i).getBaselineY();
            // A line is counted at each change of baseline between neighbouring glyphs: 12, 12, 28
            // gives 2. The starting value lies far outside usual coordinates so that the first
            // glyph counts too.
            if (baseline != previous)
                lines++;
            previous = baseline;
        }
        *numlines = lines;
    }
}

// Counts glyphs, not bytes of the UTF-8 text; this is the upper bound for the index in
// jtextlayout_getcharbox and jtextlayout_getchar.
long jtextlayout_getnumchars(t_jtextlayout *layout)
{
    return layout ? layout->arrangement->getNumGlyphs() : 0;
}

t_kiv_err jtextlayout_getcharbox(t_jtextlayout *layout, long index, t_rect *rect)
{
    // On failure the caller's rectangle is left as it was.
    if (!layout || !rect || index < 0 || index >= layout->arrangement->getNumGlyphs())
        return -1;
    const juce::PositionedGlyph &glyph = layout->arrangement->getGlyph((int)index);
    // The glyph's top is its baseline less its font's ascent. Its height is
    // the font's own: bottom minus top in single precision misses it.
    rect->x = glyph.getLeft();
    rect->y = glyph.getTop();
    rect->width = glyph.getRight() - glyph.getLeft();
    // This is the height stored by the last jtextlayout_set or jtextlayout_settext that got as far
    // as its font.
    rect->height = layout->fontheight;
    return 0;
}

t_kiv_err jtextlayout_getchar(t_jtextlayout *layout, long index, int64_t *pch)
{
    if (!layout || !pch || index < 0 || index >= layout->arrangement->getNumGlyphs())
        return -1;
    *pch = (int64_t)layout->arrangement->getGlyph((int)index).getCharacter();
    return 0;
}

// Returns a new path that the layout keeps no pointer to, so releasing it falls to the caller. A
// null layout gives an empty path, not null.
t_jpath *jtextlayout_createpath(t_jtextlayout *layout)
{
    auto *p = new t_jpath;
    if (layout)
        layout->arrangement->createPath(p->path);
    return p;
}
