// Fill, stroke, clip and paint, the fast operations and the path's extents,
// by their pixels.
#include "support/graphics_fixtures.h"

#include <cmath>
#include <limits>

namespace
{
// Draws with the jgraphics calls into small image surfaces, then reads back single pixels, covered
// spans and counts of covered pixels. The fixture tests share the context g and its 100 by 100
// surface; state set on g, such as width, source, transform and clip, carries from step to step
// until renew replaces the context. Coordinates passed in are user units, while the pixels checked
// are device pixels, so expected positions are multiplied by zoom and user scale. The environment
// is registered here during static initialisation, because googletest needs it before the tests
// are run.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::JuceGraphicsEnvironment);

using kivtest::covered_span_x;
using kivtest::covered_span_y;
using kivtest::near;
using kivtest::pixel;

struct Painting : kivtest::DrawingTest<100, 100> {
    // Starts over in the middle of a test: the old context goes first, then the surface is
    // emptied, then a new context is made with default state. A pointer to the old g must not be
    // kept across this call.
    void renew(double zoom)
    {
        jgraphics_destroy(g);
        clear();
        g = zoom == 1 ? jgraphics_create(surface) : jgraphics_create_zoomed(surface, zoom);
    }
    // Only adds the line to the current path; nothing is drawn until the caller strokes it.
    void hline(double x1, double x2, double y)
    {
        jgraphics_move_to(g, x1, y);
        jgraphics_line_to(g, x2, y);
    }
};

TEST_F(Painting, StrokeWidthFollowsZoomAndUserScale)
{
    // The expected rows are zoom times scale times line width, with the width being 2 at zoom 1
    // and 1 otherwise: 1 x 1 x 2 = 2, 2 x 1 x 1 = 2 and 2 x 3 x 1 = 6.
    struct Case {
        double zoom, scale;
        int rows;
    } cases[] = {{1, 1, 2}, {2, 1, 2}, {2, 3, 6}};
    for (const Case &c : cases) {
        renew(c.zoom);
        jgraphics_scale(g, c.scale, c.scale);
        const double y = 10.0 / c.scale; // device row 10 * zoom
        jgraphics_set_line_width(g, c.zoom == 1 ? 2 : 1);
        // Dividing by the scale cancels it, so the line runs over device columns 5 to 40 at zoom 1
        // and 10 to 80 at zoom 2. Column 30, measured below, lies inside both.
        hline(5 / c.scale, 40 / c.scale, y);
        jgraphics_stroke(g);
        const auto span = covered_span_y(surface, 30);
        EXPECT_EQ(span.second - span.first + 1, c.rows) << c.zoom << " " << c.scale;
        // Stroking uses up the path, unlike the preserving calls.
        EXPECT_TRUE(g->path.isEmpty());
    }
}

TEST_F(Painting, CapsAndJoins)
{
    // The line runs from 20 to 60 with width 10. A butt cap ends there, covering 20 to 59; the
    // others add half the width, 5, at each end, giving 15 to 64. The value 7, which is none of
    // the named caps here, must still reach as far as those.
    struct Case {
        int32_t cap;
        int first, last; // covered columns of the middle row
    } caps[] = {{JGRAPHICS_LINE_CAP_BUTT, 20, 59},
                {JGRAPHICS_LINE_CAP_ROUND, 15, 64},
                {JGRAPHICS_LINE_CAP_SQUARE, 15, 64},
                {7, 15, 64}};
    for (const Case &c : caps) {
        renew(1);
        jgraphics_set_line_width(g, 10);
        jgraphics_set_line_cap(g, c.cap);
        hline(20, 60, 50);
        jgraphics_stroke(g);
        const auto span = covered_span_x(surface, 50);
        EXPECT_EQ(span.first, c.first) << c.cap;
        EXPECT_EQ(span.second, c.last) << c.cap;
        // A round cap leaves the corners of the square cap empty.
        if (c.cap == JGRAPHICS_LINE_CAP_ROUND) {
            // The centre of this pixel is 4.5 left of and 4.5 above the line's end at (20, 50),
            // about 6.4 away, which is outside the cap's radius of 5 but inside the square.
            EXPECT_LT(pixel(surface, 15, 45).getAlpha(), 128);
        } else if (c.cap == JGRAPHICS_LINE_CAP_SQUARE) {
            EXPECT_EQ(pixel(surface, 15, 45).getAlpha(), 255);
        }
    }

    // The outer corner of a right angle: filled by a miter, cut by a bevel.
    struct Join {
        int32_t join;
        bool corner;
    } joins[] = {{JGRAPHICS_LINE_JOIN_MITER, true},
                 {JGRAPHICS_LINE_JOIN_BEVEL, false},
                 {JGRAPHICS_LINE_JOIN_ROUND, false}};
    for (const Join &j : joins) {
        renew(1);
        jgraphics_set_line_width(g, 10);
        jgraphics_set_line_join(g, j.join);
        jgraphics_move_to(g, 20, 80);
        jgraphics_line_to(g, 20, 20);
        jgraphics_line_to(g, 80, 20);
        jgraphics_stroke(g);
        // The legs meet at (20, 20), so a miter reaches out to (15, 15). The round join has radius
        // 5 and this pixel's centre is about 6.4 away, so it stays empty as with the bevel.
        EXPECT_EQ(pixel(surface, 15, 15).getAlpha() >= 128, j.corner) << j.join;
        // A pixel on the vertical leg proves that the stroke was drawn, so that an empty corner
        // means something.
        EXPECT_EQ(pixel(surface, 20, 50).getAlpha(), 255);
    }
}

TEST_F(Painting, DashesScaleWithTheUserTransform)
{
    double dashes[] = {4, 2};
    jgraphics_set_dash(g, dashes, 2, 0);
    jgraphics_scale(g, 2, 2);
    // Width 2 at scale 2 is 4 device pixels, rows 18 to 21, so row 20 is well inside the line.
    jgraphics_set_line_width(g, 2);
    hline(0, 48, 10); // device y 20, 96 pixels long
    jgraphics_stroke(g);
    // Runs of 8 covered and 4 empty pixels, from the start of the line.
    for (int x = 0; x < 96; x++) {
        // The pattern 4, 2 doubles to 8 on and 4 off, a period of 12: columns 0 to 7 are covered,
        // 8 to 11 empty, 12 starts again.
        const bool on = (x % 12) < 8;
        if (x % 12 == 0 || x % 12 == 7 || x % 12 == 8 || x % 12 == 11)
            continue; // anti-aliased ends
        EXPECT_EQ(pixel(surface, x, 20).getAlpha() >= 128, on) << x;
    }
}

TEST_F(Painting, FillPreserveThenStrokeAndTheFillRule)
{
    jgraphics_rectangle(g, 20, 20, 60, 60);
    jgraphics_set_source_rgb(g, 1, 0, 0);
    jgraphics_fill_preserve(g);
    EXPECT_FALSE(g->path.isEmpty());
    jgraphics_set_source_rgb(g, 0, 0, 1);
    jgraphics_set_line_width(g, 4);
    jgraphics_stroke(g);
    EXPECT_EQ(pixel(surface, 50, 50), juce::Colours::red);
    // The 4 wide stroke is centred on the edge at 20 and covers rows 18 to 21, so it lies over the
    // red fill there. It needs the path that the fill preserved.
    EXPECT_EQ(pixel(surface, 50, 20), juce::Colours::blue);

    renew(1);
    // The centre lies inside both rectangles. Even-odd counts two crossings and leaves it empty;
    // winding adds two turns in the same direction and fills it.
    jgraphics_set_fill_rule(g, JGRAPHICS_FILL_RULE_EVEN_ODD);
    jgraphics_rectangle(g, 10, 10, 80, 80);
    jgraphics_rectangle(g, 30, 30, 40, 40);
    jgraphics_fill(g);
    EXPECT_EQ(pixel(surface, 50, 50).getAlpha(), 0);
    EXPECT_EQ(pixel(surface, 20, 20).getAlpha(), 255);
    // The surface is not cleared in between: the centre was just shown to be empty, so its
    // coverage below can only come from this second fill.
    jgraphics_set_fill_rule(g, JGRAPHICS_FILL_RULE_WINDING);
    jgraphics_rectangle(g, 10, 10, 80, 80);
    jgraphics_rectangle(g, 30, 30, 40, 40);
    jgraphics_fill(g);
    EXPECT_EQ(pixel(surface, 50, 50).getAlpha(), 255);
}

TEST_F(Painting, ClipAndPaint)
{
    jgraphics_save(g);
    jgraphics_clip(g, 10, 10, 20, 20);
    jgraphics_set_source_rgba(g, 1, 0, 0, 1);
    jgraphics_paint(g);
    EXPECT_EQ(pixel(surface, 10, 10), juce::Colours::red);
    EXPECT_EQ(pixel(surface, 29, 29), juce::Colours::red);
    EXPECT_EQ(pixel(surface, 30, 30).getAlpha(), 0);
    EXPECT_EQ(pixel(surface, 9, 15).getAlpha(), 0);
    // The clip is 20 by 20 from (10, 10), so columns and rows 10 to 29 are painted, 400 pixels in
    // all.
    EXPECT_EQ(kivtest::count_covered(surface), 400);
    jgraphics_restore(g);

    jgraphics_set_source_rgba(g, 1, 0, 0, 1);
    jgraphics_paint_with_alpha(g, 0.5);
    // This pixel was outside the earlier clip and so still empty; half of opaque red over nothing
    // gives an alpha near 0x80. The tolerance allows for rounding.
    EXPECT_TRUE(near(pixel(surface, 80, 80), juce::Colour(0x80ff0000u), 3));

    // A clip with no number in it clips everything away until the restore.
    renew(1);
    jgraphics_save(g);
    jgraphics_clip(g, NAN, 0, 10, 10);
    jgraphics_paint(g);
    EXPECT_EQ(kivtest::count_covered(surface), 0);
    jgraphics_restore(g);
    jgraphics_paint(g);
    EXPECT_EQ(kivtest::count_covered(surface), 100 * 100);
}

TEST_F(Painting, ExtentsOfThePath)
{
    jgraphics_arc(g, 50, 50, 10, 0, 2 * M_PI);
    double x1, y1, x2, y2;
    jgraphics_fill_extents(g, &x1, &y1, &x2, &y2);
    EXPECT_NEAR(x1, 40, 0.1);
    EXPECT_NEAR(y1, 40, 0.1);
    EXPECT_NEAR(x2, 60, 0.1);
    EXPECT_NEAR(y2, 60, 0.1);
    jgraphics_new_path(g);
    jgraphics_scale(g, 2, 2);
    jgraphics_rectangle(g, 5, 5, 10, 10);
    // The rectangle covers 10 to 30 in device pixels at this scale, but the extents come back as 5
    // to 15.
    jgraphics_fill_extents(g, &x1, &y1, &x2, &y2);
    EXPECT_NEAR(x1, 5, 1e-4); // in user units
    EXPECT_NEAR(x2, 15, 1e-4);
    jgraphics_new_path(g);
    jgraphics_identity_matrix(g);
    jgraphics_fill_extents(g, &x1, &y1, &x2, &y2);
    // An empty path gives an inverted box, its minimum far above its maximum, rather than zeros. A
    // caller has to tell this apart from a real extent.
    EXPECT_EQ(x1, 1e9f);
    EXPECT_EQ(y2, -1e9f);
}

TEST_F(Painting, FastOperationsSnapToPixels)
{
    jgraphics_set_source_rgb(g, 0, 0, 1);
    jgraphics_rectangle_fill_fast(g, 0, 0, 0, 10);
    EXPECT_EQ(kivtest::count_covered(surface), 0);
    // The edges at 0.5 and 10.5 snap to 1 and 11, so exactly columns and rows 1 to 10 are filled.
    // Unsnapped, the shape would touch 11 by 11 pixels with partly covered edges.
    jgraphics_translate(g, 0.5, 0.5);
    jgraphics_rectangle_fill_fast(g, 0, 0, 10, 10);
    EXPECT_EQ(pixel(surface, 0, 0).getAlpha(), 0);
    EXPECT_EQ(pixel(surface, 1, 1), juce::Colours::blue);
    EXPECT_EQ(pixel(surface, 10, 10), juce::Colours::blue);
    EXPECT_EQ(pixel(surface, 11, 11).getAlpha(), 0);
    EXPECT_EQ(kivtest::count_covered(surface), 100);

    renew(2);
    jgraphics_set_source_rgb(g, 0, 1, 0);
    jgraphics_rectangle_draw_fast(g, 10, 10, 20, 20, 1);
    EXPECT_EQ(pixel(surface, 20, 20), juce::Colours::lime); // 2 pixels thick at zoom 2
    EXPECT_EQ(pixel(surface, 21, 21), juce::Colours::lime);
    EXPECT_EQ(pixel(surface, 22, 22).getAlpha(), 0);
    jgraphics_line_draw_fast(g, 5, 40, 45, 40, 1);
    // The line starts at device column 10 and the frame drawn above at column 20, so column 12
    // meets the line alone.
    EXPECT_EQ(covered_span_y(surface, 12).second - covered_span_y(surface, 12).first + 1, 2);
    // The fast operations use the colour, not the pattern.
    t_jpattern *p = jgraphics_pattern_create_rgba(1, 0, 0, 1);
    jgraphics_set_source(g, p);
    jgraphics_pattern_destroy(p);
    jgraphics_rectangle_fill_fast(g, 40, 40, 5, 5);
    // The user square from 40 to 45 becomes 80 to 90 at zoom 2. It is still the lime set by the
    // earlier rgb call, although the current source is now a red pattern.
    EXPECT_EQ(pixel(surface, 85, 85), juce::Colours::lime);
}

TEST_F(Painting, RefusedStrokesAndPathsDrawNothing)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double width;
    } widths[] = {{0}, {-3}, {NAN}, {inf}};
    for (const Case &c : widths) {
        jgraphics_set_line_width(g, c.width);
        hline(10, 90, 50);
        jgraphics_stroke(g);
        EXPECT_EQ(kivtest::count_covered(surface), 0) << c.width;
    }
    // A user scale of 0 makes dashes of no length: nothing, and no endless loop.
    jgraphics_set_line_width(g, 1);
    double dashes[] = {1};
    jgraphics_set_dash(g, dashes, 1, 0);
    jgraphics_save(g);
    jgraphics_scale(g, 0, 0);
    hline(10, 90, 50);
    jgraphics_stroke(g);
    // Without this the scale of 0 would also collapse the rectangle below to a point, and its huge
    // width would not be tested.
    jgraphics_restore(g);
    EXPECT_EQ(kivtest::count_covered(surface), 0);
    // Coordinates the rasteriser cannot scan are not drawn.
    jgraphics_rectangle(g, 0, 0, 1e30, 10);
    jgraphics_fill(g);
    EXPECT_EQ(kivtest::count_covered(surface), 0);
    jgraphics_rectangle_fill_fast(g, 0, 0, inf, 10);
    EXPECT_EQ(kivtest::count_covered(surface), 0);
}

// A path painted again and again keeps what painting it made; whatever
// changes between paints (zoom, user scale, width, cap, dashes, fill rule), the
// pixels are those of the same path made current and filled or stroked.
TEST_F(Painting, AKeptPathPaintsAsTheCurrentPathDoes)
{
    jgraphics_move_to(g, 10, 12);
    jgraphics_curve_to(g, 30, 40, 12, 30, 40, 45);
    jgraphics_line_to(g, 20, 44);
    // The copy belongs to the test, not to the context, so it outlives each renew below and is
    // destroyed at the end.
    t_jpath *kept = jgraphics_copy_path(g);
    jgraphics_new_path(g);
    struct Case {
        double zoom, scale, width;
        int32_t cap, fillrule;
        bool dashed;
    } cases[] = {{1, 1, 2, JGRAPHICS_LINE_CAP_ROUND, JGRAPHICS_FILL_RULE_WINDING, false},
                 {1, 1, 2, JGRAPHICS_LINE_CAP_ROUND, JGRAPHICS_FILL_RULE_WINDING, false},
                 {2, 1, 2, JGRAPHICS_LINE_CAP_ROUND, JGRAPHICS_FILL_RULE_WINDING, false},
                 {2, 1.5, 2, JGRAPHICS_LINE_CAP_ROUND, JGRAPHICS_FILL_RULE_EVEN_ODD, false},
                 {2, 1.5, 0.5, JGRAPHICS_LINE_CAP_ROUND, JGRAPHICS_FILL_RULE_EVEN_ODD, false},
                 {2, 1.5, 0.5, JGRAPHICS_LINE_CAP_BUTT, JGRAPHICS_FILL_RULE_EVEN_ODD, false},
                 {1, 1, 3, JGRAPHICS_LINE_CAP_SQUARE, JGRAPHICS_FILL_RULE_WINDING, true},
                 {1, 1, 3, JGRAPHICS_LINE_CAP_SQUARE, JGRAPHICS_FILL_RULE_WINDING, false}};
    t_jsurface *reference = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 100, 100);
    const t_jrgba fill = {0.9, 0.2, 0.1, 0.8}, line = {0.1, 0.3, 0.9, 0.9};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << " " << c.scale << " " << c.width << " " << c.cap);
        jgraphics_image_surface_clear(reference, 0, 0, 100, 100);
        renew(c.zoom);
        t_jgraphics *r = c.zoom == 1 ? jgraphics_create(reference) : jgraphics_create_zoomed(reference, c.zoom);
        double dashes[] = {3, 2};
        for (t_jgraphics *x : {g, r}) {
            jgraphics_scale(x, c.scale, c.scale);
            jgraphics_set_line_width(x, c.width);
            jgraphics_set_line_cap(x, c.cap);
            jgraphics_set_fill_rule(x, c.fillrule);
            // A null array with a count of 0 gives a solid line.
            jgraphics_set_dash(x, c.dashed ? dashes : nullptr, c.dashed ? 2 : 0, 0);
        }
        jgraphics_set_source_jrgba(g, &fill);
        jgraphics_fill_jpath(g, kept);
        jgraphics_set_source_jrgba(g, &line);
        jgraphics_stroke_jpath(g, kept);
        // Painting a kept path must not leave it behind as the current path.
        EXPECT_TRUE(g->path.isEmpty());
        jgraphics_append_path(r, kept);
        jgraphics_set_source_jrgba(r, &fill);
        jgraphics_fill(r);
        // Appended a second time because the fill has emptied the path.
        jgraphics_append_path(r, kept);
        jgraphics_set_source_jrgba(r, &line);
        jgraphics_stroke(r);
        jgraphics_destroy(r);
        int differ = 0;
        for (int y = 0; y < 100; y++)
            for (int x = 0; x < 100; x++)
                differ += pixel(surface, x, y) != pixel(reference, x, y);
        // Equality is exact, without the tolerance used for colours elsewhere.
        EXPECT_EQ(differ, 0);
        // Guards against two blank surfaces passing as equal.
        EXPECT_GT(kivtest::count_covered(surface), 20);
    }
    jgraphics_surface_destroy(reference);
    jgraphics_path_destroy(kept);
}

TEST_F(Painting, HatchingOfAMissingObject)
{
    jgraphics_save(g);
    jgraphics_clip(g, 0, 0, 60, 30);
    t_rect area{0, 0, 60, 30};
    jgraphics_diagonal_line_fill(g, 2, &area);
    jgraphics_restore(g);
    const int covered = kivtest::count_covered(surface);
    // The hatch must cover more than 180 and fewer than 1350 of the area's 1800 pixels: lines with
    // gaps, neither blank nor solid.
    EXPECT_GT(covered, 60 * 30 / 10);
    EXPECT_LT(covered, 60 * 30 * 3 / 4);
    EXPECT_EQ(pixel(surface, 70, 10).getAlpha(), 0);
    EXPECT_EQ(jgraphics_get_line_width(g), 1.0); // restored
    t_rect none{0, 0, 0, 30};
    // An area of no width and a second argument of 0 both draw nothing. The clip is gone by now,
    // so stray lines anywhere on the surface would raise the count.
    jgraphics_diagonal_line_fill(g, 2, &none);
    jgraphics_diagonal_line_fill(g, 0, &area);
    EXPECT_EQ(kivtest::count_covered(surface), covered);
}

// A rectangle over the whole surface covers every pixel fully, its last
// column and row too, whatever the width; a fill that stops short of the
// edge ends on a whole pixel as well.
TEST(PaintingSurfaces, AFillOfTheWholeSurfaceIsOpaqueToItsEdges)
{
    const struct {
        long width;
        double right; // where the filled rectangle ends
    } cases[] = {{4, 4}, {7, 7}, {100, 100}, {100, 88}, {129, 129}, {255, 255}, {256, 256}};
    for (const auto &c : cases) {
        t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, c.width, 3);
        t_jgraphics *g = jgraphics_create(s);
        jgraphics_set_source_rgba(g, 0, 0, 1, 1);
        jgraphics_rectangle(g, 0, 0, c.right, 3);
        jgraphics_fill(g);
        jgraphics_destroy(g);
        // A fill ending at 88 has 87 as its last column; column 88 must then be fully empty, not
        // partly covered.
        const int last = int(c.right) - 1;
        for (int y = 0; y < 3; y++) {
            EXPECT_EQ(pixel(s, 0, y).getAlpha(), 255) << c.width << " row " << y;
            EXPECT_EQ(pixel(s, last, y).getAlpha(), 255) << c.width << " to " << c.right << " row " << y;
        }
        if (c.right < c.width) {
            EXPECT_EQ(pixel(s, last + 1, 0).getAlpha(), 0) << c.width;
        }
        jgraphics_surface_destroy(s);
    }
    // A box layer's context: zoom 6 at density 2 over a box of 10 x 2.
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 120, 24);
    // 6 times 2 gives the zoom of 12, so the 10 by 2 box fills the 120 by 24 surface exactly and
    // its last column is 119, its last row 23.
    t_jgraphics *g = jgraphics_create_zoomed(s, 12);
    jgraphics_set_source_rgba(g, 0, 0, 1, 1);
    jgraphics_rectangle(g, 0, 0, 10, 2);
    jgraphics_fill(g);
    jgraphics_destroy(g);
    for (int y : {0, 23}) {
        EXPECT_EQ(pixel(s, 119, y).getAlpha(), 255) << y;
    }
    jgraphics_surface_destroy(s);
}

} // namespace
