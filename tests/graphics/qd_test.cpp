// The older drawing layer: lines and their caps, arcs from twelve o'clock,
// recording polygons and regions, erasing, rectangles and colours.
#include "kiv_qd.h"
#include "support/graphics_fixtures.h"

namespace
{
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::JuceGraphicsEnvironment);

using kivtest::pixel;

// The base class is built first, so g exists when qd_new takes it. The destructor's body runs
// before the base is torn down, so qd is freed first.
struct Qd : kivtest::DrawingTest<40, 40> {
    t_qd *qd = qd_new(g);
    ~Qd() override { object_free(qd); }
};

TEST_F(Qd, LinesHaveSquareCapsWhenStraightAndRoundOtherwise)
{
    qd_LineTo(qd, 10, 0);
    EXPECT_EQ(jgraphics_get_line_cap(g), JGRAPHICS_LINE_CAP_SQUARE);
    // From (0.5, 0.5) to (10.5, 0.5), width 1, square caps: pixels 0 to 10.
    EXPECT_EQ(kivtest::covered_span_x(surface, 0), std::make_pair(0, 10));
    double x, y;
    qd_GetPenLoc(qd, &x, &y);
    EXPECT_EQ(x, 10);
    // From (10, 0) to (20, 10) is a slant, which switches the cap to round.
    qd_LineTo(qd, 20, 10);
    EXPECT_EQ(jgraphics_get_line_cap(g), JGRAPHICS_LINE_CAP_ROUND);
    // Relative to the pen: y goes from 10 to 15.
    qd_Line(qd, 0, 5);
    qd_GetPenLoc(qd, &x, &y);
    EXPECT_EQ(y, 15);
}

TEST_F(Qd, ArcsStartAtTwelveOClock)
{
    Rect r;
    qd_SetRect(&r, 0, 0, 40, 40);
    // The angles are in degrees and run clockwise. The point (30, 10) is about 14 from the centre
    // at (20, 20), well within the radius of 20.
    qd_PaintArc(qd, &r, 0, 90); // twelve to three o'clock: the top right quarter
    EXPECT_EQ(pixel(surface, 30, 10).getAlpha(), 255);
    EXPECT_EQ(pixel(surface, 10, 10).getAlpha(), 0);
    EXPECT_EQ(pixel(surface, 30, 30).getAlpha(), 0);
    EXPECT_EQ(pixel(surface, 10, 30).getAlpha(), 0);
}

TEST_F(Qd, PolygonsAndRegionsAreRecorded)
{
    qd_OpenRgn(qd);
    qd_OpenPoly(qd); // already recording a region: nothing
    qd_MoveTo(qd, 0, 0);
    qd_LineTo(qd, 20, 0);
    qd_LineTo(qd, 20, 20);
    EXPECT_EQ(kivtest::count_covered(surface), 0); // recorded, not drawn
    // No polygon was opened, so this gives null, and the region goes on recording until it is
    // closed below.
    EXPECT_EQ(qd_ClosePoly(qd), nullptr);
    t_jpath *rgn = qd_CloseRgn(qd);
    ASSERT_NE(rgn, nullptr);
    // Filling joins the last point to the first, which makes a triangle above the diagonal: (15,
    // 5) is inside, (5, 15) is not.
    qd_PaintRgn(qd, rgn);
    EXPECT_EQ(pixel(surface, 15, 5).getAlpha(), 255);
    EXPECT_EQ(pixel(surface, 5, 15).getAlpha(), 0);
    qd_DisposeRgn(qd, rgn);
}

TEST_F(Qd, EraseKeepsTheForegroundAndColoursConvert)
{
    const t_jrgba red = {1, 0, 0, 1}, white = {1, 1, 1, 1};
    qd_SetForeJColor(qd, &red);
    qd_SetBackJColor(qd, &white);
    Rect r;
    qd_SetRect(&r, 0, 0, 10, 10);
    qd_EraseRect(qd, &r);
    EXPECT_EQ(pixel(surface, 5, 5), juce::Colours::white);
    qd_OffsetRect(&r, 20, 0);
    // Red without being set again: erasing used the background colour only for itself.
    qd_PaintRect(qd, &r);
    EXPECT_EQ(pixel(surface, 25, 5), juce::Colours::red);

    RGBColor c;
    t_jrgba half = {0.5, 1.0, 0, 1};
    // 0.5 * 65535 = 32767.5 rounds up to 32768, and this value survives being set and read back.
    qd_JRGBAToRGBColor(&half, &c);
    EXPECT_EQ(c.red, 32768);
    EXPECT_EQ(c.green, 65535);
    qd_RGBForeColor(qd, &c);
    qd_GetForeColor(qd, &c);
    EXPECT_EQ(c.red, 32768);

    t_rect t = {10, 10, 5, 5};
    // Here the right and bottom edges at 15 belong to the rectangle, unlike in jgraphics_ptinrect.
    EXPECT_EQ(qd_TPtInTRect(&t, 15, 15), 1);
    EXPECT_EQ(qd_TPtInTRect(&t, 15.5, 15), 0);
    // Each side moves in by 1: the left edge goes to 11 and the width to 3, so the right edge is
    // 14.
    qd_InsetTRect(&t, 1, 1);
    EXPECT_EQ(t.width, 3);
    Rect back;
    qd_TRectToRect(&t, &back);
    EXPECT_EQ(back.right, 14);
    qd_InsetRect(&back, 1, 1);
    EXPECT_EQ(back.left, 12);
}
} // namespace
