// Paths and shapes, path objects, hit tests and the geometry helpers.
#include "support/graphics_fixtures.h"

#include <array>
#include <cmath>
#include <limits>

namespace
{
// The initializer runs before main, so the environment is registered by the time the tests start.
// GoogleTest takes ownership of the object, which is why nothing here deletes it.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::JuceGraphicsEnvironment);

const double k_pi = M_PI;

// The context has no surface: the tests read the geometry straight from g->path or ask the hit
// tests. GoogleTest builds a new fixture for each test, so path and user transform start afresh
// every time.
struct Paths : ::testing::Test {
    t_jgraphics *g = jgraphics_create(nullptr);
    ~Paths() override { jgraphics_destroy(g); }

    // Answers in user units, since the call maps the point back through the user transform.
    // bounds() reads the stored path instead and answers in path coordinates, so the two differ as
    // soon as a transform is set.
    juce::Point<float> current()
    {
        double x, y;
        jgraphics_get_current_point(g, &x, &y);
        return {(float)x, (float)y};
    }
    juce::Rectangle<float> bounds() const { return g->path.getBounds(); }
    // Counts the start markers held in the path, so a move from which nothing is drawn counts as
    // well.
    int subpaths() const
    {
        int n = 0;
        for (juce::Path::Iterator it(g->path); it.next();)
            n += it.elementType == juce::Path::Iterator::startNewSubPath;
        return n;
    }
};

TEST_F(Paths, ArcsTurnClockwiseFromThreeOClock)
{
    // With y pointing down, the angle pi / 2 lies at (0, 10), so growing angles turn clockwise on
    // screen.
    jgraphics_arc(g, 0, 0, 10, 0, k_pi / 2);
    EXPECT_NEAR(current().x, 0, 1e-4);
    EXPECT_NEAR(current().y, 10, 1e-4);
    // Through three o'clock to six o'clock: the lower right quarter.
    EXPECT_NEAR(bounds().getX(), 0, 1e-3);
    EXPECT_NEAR(bounds().getBottom(), 10, 1e-3);

    struct Case {
        bool negative;
        double a1, a2;
        float top, bottom; // of the arc's bounds
    } cases[] = {
        {false, k_pi, 0, -10, 0}, // end raised by a turn: the upper half
        {true, k_pi, 0, 0, 10},   // counter-clockwise: the lower half
    };
    for (const Case &c : cases) {
        // Without a new path the second arc would be joined to the first and the bounds would
        // cover both halves.
        jgraphics_new_path(g);
        (c.negative ? jgraphics_arc_negative : jgraphics_arc)(g, 0, 0, 10, c.a1, c.a2);
        EXPECT_NEAR(bounds().getY(), c.top, 0.05) << c.negative;
        EXPECT_NEAR(bounds().getBottom(), c.bottom, 0.05) << c.negative;
        // Both directions end at angle 0, the point (10, 0), so only the vertical bounds above
        // tell them apart.
        EXPECT_NEAR(current().x, 10, 1e-3);
    }

    // 0 to 10 radians is one full circle, not more.
    jgraphics_new_path(g);
    // Ten radians are about 1.59 turns. Unlimited, the length would be 10 * 10 = 100; one circle
    // gives about 62.8, and the tolerance of 0.5 leaves room for curves measured as short lines.
    jgraphics_arc(g, 0, 0, 10, 0, 10);
    t_jpath *p = jgraphics_copy_path(g);
    EXPECT_NEAR(jgraphics_path_getlength(p), 2 * k_pi * 10, 0.5);
    jgraphics_path_destroy(p);
}

TEST_F(Paths, ArcStartsASubPathUnlessSomethingWasDrawn)
{
    jgraphics_move_to(g, 50, 50);
    jgraphics_arc(g, 0, 0, 10, 0, k_pi);
    EXPECT_EQ(subpaths(), 2); // the lone move and the arc's own

    jgraphics_new_path(g);
    jgraphics_move_to(g, 50, 50);
    jgraphics_line_to(g, 40, 50);
    jgraphics_arc(g, 0, 0, 10, 0, k_pi);
    // After the line to (40, 50) the arc's start at (10, 0) is reached by another line, so no
    // second start marker is stored.
    EXPECT_EQ(subpaths(), 1); // joined by a line

    // Under a user transform the arc is placed in user units.
    jgraphics_new_path(g);
    // The later call acts first on a point: x becomes 100 + 2 * x, so the circle from -10 to 10
    // spans 80 to 120. In the other order the offset would be doubled too.
    jgraphics_translate(g, 100, 0);
    jgraphics_scale(g, 2, 2);
    jgraphics_arc(g, 0, 0, 10, 0, 2 * k_pi);
    EXPECT_NEAR(bounds().getX(), 80, 0.05);
    EXPECT_NEAR(bounds().getRight(), 120, 0.05);
}

TEST_F(Paths, RectanglesAndRoundedRectangles)
{
    // Negative sizes reach back from (10, 10) to (5, 5). The first stored point must be the upper
    // left corner, as it would be for a rectangle given with positive sizes.
    jgraphics_rectangle(g, 10, 10, -5, -5);
    juce::Path::Iterator it(g->path);
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.x1, 5);
    EXPECT_EQ(it.y1, 5);
    EXPECT_EQ(bounds(), juce::Rectangle<float>(5, 5, 5, 5));

    // Oval sizes beyond the rectangle give its ellipse; 0 gives no arcs.
    struct Case {
        // in_corner tells whether (1, 1) is filled. With ovals of 20 by 20 the corner's curve is
        // centred on (10, 10) with radius 10, and (1, 1) is about 12.7 away, so it is cut off. An
        // element count of -1 means the count is not checked.
        double ow, oh;
        bool in_corner;
        int elements;
    } cases[] = {{200, 200, false, -1}, {0, 10, true, 5}, {20, 20, false, -1}};
    for (const Case &c : cases) {
        jgraphics_new_path(g);
        jgraphics_rectangle_rounded(g, 0, 0, 100, 50, c.ow, c.oh);
        EXPECT_EQ(jgraphics_in_fill(g, 1, 1), c.in_corner ? 1 : 0) << c.ow;
        EXPECT_EQ(jgraphics_in_fill(g, 50, 25), 1);
        EXPECT_EQ(bounds().getWidth(), 100);
        if (c.elements > 0) {
            t_jpath *p = jgraphics_copy_path(g);
            t_jgraphics_path_elem *elems = nullptr;
            EXPECT_EQ(jgraphics_path_getpathelems(p, &elems), c.elements);
            sysmem_freeptr(elems);
            jgraphics_path_destroy(p);
        }
    }
    // The ellipse has its centre at (50, 25) and half axes of 50 and 25. For (5, 5) the sum 0.9² +
    // 0.8² = 1.45 exceeds 1, so it is outside; (50, 1) gives about 0.92 and (99, 25) about 0.96,
    // both just inside.
    jgraphics_new_path(g);
    jgraphics_rectangle_rounded(g, 0, 0, 100, 50, 200, 200);
    EXPECT_EQ(jgraphics_in_fill(g, 50, 1), 1);  // top of the ellipse
    EXPECT_EQ(jgraphics_in_fill(g, 5, 5), 0);   // outside it
    EXPECT_EQ(jgraphics_in_fill(g, 99, 25), 1); // right of the ellipse
}

TEST_F(Paths, ShapesFollowTheUserTransform)
{
    // Set once for both shapes and the triangle: jgraphics_new_path empties the path but leaves
    // the user transform alone.
    jgraphics_translate(g, 100, 0);
    for (auto shape : {jgraphics_oval, jgraphics_ellipse}) {
        jgraphics_new_path(g);
        shape(g, 0, 0, 10, 10);
        EXPECT_NEAR(bounds().getX(), 100, 2e-3);
        EXPECT_NEAR(bounds().getRight(), 110, 2e-3);
        // Hit tests take user units, so the centre is (5, 5) although the path itself lies at 100
        // to 110. The point (0.5, 0.5) is within the bounding square but about 6.4 from the
        // centre, beyond the radius of 5.
        EXPECT_EQ(jgraphics_in_fill(g, 5, 5), 1);
        EXPECT_EQ(jgraphics_in_fill(g, 0.5, 0.5), 0);
    }
    jgraphics_new_path(g);
    // The long side is the line x + y = 10: (2, 2) sums to 4 and is inside, (8, 8) sums to 16 and
    // is not.
    jgraphics_triangle(g, 0, 0, 10, 0, 0, 10);
    EXPECT_EQ(jgraphics_in_fill(g, 2, 2), 1);
    EXPECT_EQ(jgraphics_in_fill(g, 8, 8), 0);
    EXPECT_EQ(jgraphics_path_intersects_line(g, 5, -5, 5, 20), 1);
    EXPECT_EQ(jgraphics_path_intersects_line(g, 20, -5, 20, 20), 0);

    // Drops the translation by 100, which would otherwise show up in the stored position checked
    // at the end.
    jgraphics_identity_matrix(g);
    jgraphics_new_path(g);
    jgraphics_scale(g, 2, 2);
    jgraphics_move_to(g, 3, 4);
    EXPECT_EQ(current(), juce::Point<float>(3, 4));
    // The offset is added in user units: (3, 4) becomes (4, 5), which the scale of 2 stores as (8,
    // 10).
    jgraphics_rel_line_to(g, 1, 1);
    EXPECT_EQ(current(), juce::Point<float>(4, 5));
    EXPECT_EQ(g->path.getCurrentPosition(), juce::Point<float>(8, 10)); // held in path coordinates
}

TEST_F(Paths, BubbleAndPie)
{
    jgraphics_bubble(g, 0, 0, 1, 50, 5, 0, -10, JGRAPHICS_BUBBLE_SIDE_TOP, 0.5, 10);
    EXPECT_TRUE(g->path.isEmpty()); // too narrow

    // No new path is needed before this call, because the bubble that was too narrow left the path
    // empty.
    jgraphics_bubble(g, 0, 0, 100, 50, 5, 50, -20, JGRAPHICS_BUBBLE_SIDE_TOP, 0.5, 10);
    EXPECT_NEAR(bounds().getY(), -20, 1e-3); // the arrow reaches the tip
    // The body starts at y = 0, so a filled point at y = -5 can only belong to the arrow.
    EXPECT_EQ(jgraphics_in_fill(g, 50, -5), 1);
    jgraphics_new_path(g);
    // The tip is still given at y = -20, but with 7 as the side the top stays at the body's edge.
    jgraphics_bubble(g, 0, 0, 100, 50, 5, 50, -20, 7, 0.5, 10);
    EXPECT_NEAR(bounds().getY(), 0, 1e-3); // no arrow

    jgraphics_new_path(g);
    // Angles run as for arcs, so 0 to pi / 2 is the lower right quarter. The point (5, 5) is about
    // 7.1 from the centre and (1, 1) about 1.4, so a hole of half the radius 10 parts them.
    jgraphics_piesegment(g, 0, 0, 10, 0, k_pi / 2, 0.5);
    EXPECT_EQ(jgraphics_in_fill(g, 5, 5), 1);  // in the ring, lower right
    EXPECT_EQ(jgraphics_in_fill(g, 1, 1), 0);  // cut out centre
    EXPECT_EQ(jgraphics_in_fill(g, -5, 5), 0); // another quarter
}

TEST_F(Paths, PathObjectsMeasureAndList)
{
    jgraphics_move_to(g, 0, 0);
    jgraphics_line_to(g, 100, 0);
    jgraphics_curve_to(g, 100, 10, 90, 20, 80, 20);
    jgraphics_close_path(g);
    t_jpath *p = jgraphics_copy_path(g);
    t_jgraphics_path_elem *elems = nullptr;
    // Asserted rather than expected, since the lines below index the array. The closing counts as
    // an element of its own, and the caller frees the array with sysmem_freeptr.
    ASSERT_EQ(jgraphics_path_getpathelems(p, &elems), 4);
    EXPECT_EQ(elems[0].type, JGRAPHICS_PATH_MOVETO);
    EXPECT_EQ(elems[1].type, JGRAPHICS_PATH_LINETO);
    EXPECT_EQ(elems[1].x1, 100);
    EXPECT_EQ(elems[1].x2, 0); // unused values are 0
    EXPECT_EQ(elems[2].type, JGRAPHICS_PATH_CUBICTO);
    EXPECT_EQ(elems[2].x3, 80);
    EXPECT_EQ(elems[3].type, JGRAPHICS_PATH_CLOSE);
    sysmem_freeptr(elems);

    double x, y;
    // The first line is 100 long, so the point 50 along the path is still on it.
    jgraphics_path_getpointalongpath(p, 50, &x, &y);
    EXPECT_NEAR(x, 50, 1e-3);
    EXPECT_NEAR(y, 0, 1e-3);
    // The nearest point is (30, 0), straight below the given one, and the result is its distance
    // along the path. Either coordinate may be left out by passing null, as y is here.
    const double along = jgraphics_path_getnearestpoint(p, 30, -5, &x, nullptr);
    EXPECT_NEAR(along, 30, 0.1);
    EXPECT_NEAR(x, 30, 0.1);
    EXPECT_EQ(jgraphics_path_intersectsline(p, 50, -10, 50, 10), 1);
    // This short line lies inside the closed shape and touches none of its edges. The test is for
    // crossing the outline, not for overlapping the area.
    EXPECT_EQ(jgraphics_path_intersectsline(p, 50, 5, 60, 5), 0);

    // The stroke's outline is a new path object that the caller destroys. Half the width of 4 is
    // added on each side, so the height grows beyond the 20 of the path itself.
    t_jpath *outline = jgraphics_path_createstroked(p, 4, 0, 0);
    EXPECT_GT(outline->path.getBounds().getHeight(), 20);
    jgraphics_path_destroy(outline);
    // A width that is no number still yields an object, only an empty one, so the caller can read
    // and destroy it without a check for null.
    outline = jgraphics_path_createstroked(p, NAN, 0, 0);
    EXPECT_TRUE(outline->path.isEmpty());
    jgraphics_path_destroy(outline);

    // Appending maps by the user transform.
    jgraphics_new_path(g);
    // The copy in p is not affected by the new path above. Its top at y = 0 lands at 100 when it
    // is appended under this translation.
    jgraphics_translate(g, 0, 100);
    jgraphics_append_path(g, p);
    EXPECT_NEAR(bounds().getY(), 100, 1e-3);
    jgraphics_path_destroy(p);
    jgraphics_path_destroy(nullptr);

    jgraphics_new_path(g);
    t_jpath *empty = jgraphics_copy_path(g);
    // elems still holds the address freed above. Reset, it can be passed to sysmem_freeptr again
    // even if the call for an empty path stores nothing in it.
    elems = nullptr;
    EXPECT_EQ(jgraphics_path_getpathelems(empty, &elems), 0);
    sysmem_freeptr(elems);
    jgraphics_path_destroy(empty);
}

TEST_F(Paths, CoordinatesThatAreNoNumbersAddNothing)
{
    const double inf = std::numeric_limits<double>::infinity();
    jgraphics_move_to(g, 1, 1);
    jgraphics_line_to(g, 5, 5);
    // Taken before the bad calls. Each of those must be dropped as a whole: the curve, for
    // instance, has a good end point at (1, 1) and still may not add anything.
    const juce::Rectangle<float> before = bounds();
    jgraphics_line_to(g, NAN, 2);
    jgraphics_move_to(g, inf, 0);
    jgraphics_curve_to(g, 0, 0, NAN, 0, 1, 1);
    jgraphics_arc(g, 0, 0, 10, 0, inf);
    // Both angles are finite, so a check for NaN and infinity alone would let this through. Adding
    // a turn to 1e300 does not change it, so the end cannot be raised past the start step by step.
    jgraphics_arc(g, 0, 0, 10, 1e300, 0); // far too many turns
    jgraphics_rectangle(g, 0, 0, inf, 5);
    jgraphics_rectangle_rounded(g, NAN, 0, 5, 5, 1, 1);
    jgraphics_ellipse(g, 0, 0, NAN, 5);
    EXPECT_EQ(bounds(), before);
    EXPECT_TRUE(jgraphics_path_isfinite(g->path));

    // A singular user transform maps no arc.
    jgraphics_scale(g, 0, 0);
    jgraphics_arc(g, 0, 0, 10, 0, 1);
    EXPECT_TRUE(jgraphics_path_isfinite(g->path));
}

// The extents as the toolkit's flattening of the whole path gives them, and
// the path as the toolkit rounds its corners: what the drawing layer must
// give however it finds them.
std::array<double, 4> flattened_extents(t_jgraphics *g)
{
    // With no segment these values stay as they are, and the extents of an empty path come out
    // inverted: minimum 1e9, maximum -1e9. The drawing layer has to return the very same values.
    float minx = 1e9f, miny = 1e9f, maxx = -1e9f, maxy = -1e9f;
    // The extents are compared exactly later, so the tolerance of 0.6 is part of the expected
    // result: another one would put the points on a curve elsewhere.
    for (juce::PathFlatteningIterator it(g->path, {}, 0.6f); it.next();) {
        minx = std::min({minx, it.x1, it.x2});
        maxx = std::max({maxx, it.x1, it.x2});
        miny = std::min({miny, it.y1, it.y2});
        maxy = std::max({maxy, it.y1, it.y2});
    }
    // transformPoint changes its arguments in place. Only two opposite corners are mapped back to
    // user units, so under a rotation the result is those two points and not a new bounding box.
    g->state->inverseusertransform.transformPoint(minx, miny);
    g->state->inverseusertransform.transformPoint(maxx, maxy);
    return {minx, miny, maxx, maxy};
}

std::array<double, 4> fill_extents(t_jgraphics *g)
{
    // Left uninitialised: jgraphics_fill_extents must write all four values, even for an empty
    // path.
    std::array<double, 4> e;
    jgraphics_fill_extents(g, &e[0], &e[1], &e[2], &e[3]);
    return e;
}

TEST_F(Paths, FillExtentsAreThoseOfTheWholePathFlattened)
{
    struct Case {
        const char *name;
        // A plain function pointer, so the lambdas below may not capture anything. A builder may
        // change the user transform, as the loop resets it before each case.
        void (*build)(t_jgraphics *g);
    } cases[] = {
        {"straight cord",
         [](t_jgraphics *g) {
             // The line climbs as it goes right, so each end gives one minimum and one maximum:
             // 40.5 and 1.5 to 72.5 and 38.5.
             jgraphics_move_to(g, 40.5, 38.5);
             jgraphics_line_to(g, 72.5, 1.5);
         }},
        {"bent cord with rounded corners",
         [](t_jgraphics *g) {
             jgraphics_move_to(g, 10.5, 10.5);
             jgraphics_line_to(g, 10.5, 60.5);
             jgraphics_line_to(g, 90.5, 60.5);
             jgraphics_line_to(g, 90.5, 120.5);
             jgraphics_path_roundcorners(g, 3);
         }},
        {"zigzag whose corners stick out",
         [](t_jgraphics *g) {
             jgraphics_move_to(g, 0, 0);
             jgraphics_line_to(g, 5, 40);
             jgraphics_line_to(g, 10, 0);
             jgraphics_line_to(g, 15, 40);
             jgraphics_path_roundcorners(g, 15);
         }},
        {"curved cord to a box above",
         [](t_jgraphics *g) {
             jgraphics_move_to(g, 40.5, 38.5);
             // The control points at y = 48.5 and -8.5 pull the curve past both ends, yet it never
             // gets as far as they are. Neither the ends nor the control points alone give the
             // extents.
             jgraphics_curve_to(g, 46.5, 48.5, 66.5, -8.5, 72.5, 1.5);
         }},
        {"curved cord within its ends",
         [](t_jgraphics *g) {
             jgraphics_move_to(g, 10.5, 10.5);
             // Both control points lie within the box of the two ends. A Bezier curve stays in the
             // hull of its points, so here the ends alone decide the extents.
             jgraphics_curve_to(g, 10.5, 40.5, 50.5, 60.5, 50.5, 90.5);
         }},
        {"wiggling cord",
         [](t_jgraphics *g) {
             jgraphics_move_to(g, 10.5, 10.5);
             jgraphics_curve_to(g, 30.5, 70.5, -20.5, 30.5, 12.5, 110.5);
             jgraphics_path_roundcorners(g, 15);
         }},
        {"loose end",
         [](t_jgraphics *g) {
             jgraphics_move_to(g, 20.5, 20.5);
             jgraphics_line_to(g, 100.5, 100.5);
             // The circle is centred on the line's end at (100.5, 100.5) and reaches 2 beyond it,
             // to about 102.5.
             jgraphics_ellipse(g, 98.5, 98.5, 4, 4);
             jgraphics_path_roundcorners(g, 3);
         }},
        {"arc", [](t_jgraphics *g) { jgraphics_arc(g, 50, 50, 10, 0.3, 2); }},
        {"rounded rectangle", [](t_jgraphics *g) { jgraphics_rectangle_rounded(g, 10, 10, 50, 30, 8, 8); }},
        {"closed triangle",
         [](t_jgraphics *g) {
             jgraphics_move_to(g, 5, 5);
             jgraphics_line_to(g, 50, 5);
             jgraphics_line_to(g, 20, 40);
             jgraphics_close_path(g);
         }},
        {"nothing", [](t_jgraphics *) {}},
        {"a point only moved to", [](t_jgraphics *g) { jgraphics_move_to(g, 5, 5); }},
        {"a move closed",
         [](t_jgraphics *g) {
             jgraphics_move_to(g, 5, 5);
             jgraphics_close_path(g);
         }},
        {"a move after the line",
         [](t_jgraphics *g) {
             jgraphics_move_to(g, 5, 5);
             jgraphics_line_to(g, 8, 9);
             // A trailing move makes no segment when flattened, so (500, -500) must not widen the
             // extents.
             jgraphics_move_to(g, 500, -500);
         }},
        {"under a rotation",
         [](t_jgraphics *g) {
             jgraphics_translate(g, 30, 20);
             jgraphics_rotate(g, 0.7);
             jgraphics_scale(g, 2, 0.5);
             jgraphics_move_to(g, 40.5, 38.5);
             jgraphics_curve_to(g, 46.5, 48.5, 66.5, -8.5, 72.5, 1.5);
         }},
        {"beyond the starting extents",
         [](t_jgraphics *g) {
             // All points of the curve lie above 1e9, so both minima keep the starting value 1e9
             // while the maxima follow the path, with 3.5e9 for x.
             jgraphics_move_to(g, 2e9, 3e9);
             jgraphics_curve_to(g, 2.5e9, 1e9, 3e9, 4e9, 3.5e9, 3e9);
         }},
        {"near the largest floats",
         [](t_jgraphics *g) {
             // Single coordinates still fit a float, whose largest value is about 3.4e38, but the
             // difference between -3e38 and 3e38 does not and becomes infinite.
             jgraphics_move_to(g, -3e38, 0);
             jgraphics_curve_to(g, 3e38, 3e38, -3e38, 3e38, 3e38, 0);
         }},
        {"tiny",
         [](t_jgraphics *g) {
             // These values are below the smallest normal float, about 1.2e-38, so they are held
             // with reduced precision.
             jgraphics_move_to(g, 1e-39, 0);
             jgraphics_curve_to(g, 3e-39, 1e-39, -2e-39, 4e-39, 1e-39, 0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Needed before each build, as the rotated case leaves its transform behind in the state.
        jgraphics_identity_matrix(g);
        jgraphics_new_path(g);
        c.build(g);
        const std::array<double, 4> want = flattened_extents(g), got = fill_extents(g);
        for (int i = 0; i < 4; i++) // out there the flattening overflows into no number
            EXPECT_TRUE(got[i] == want[i] || (std::isnan(got[i]) && std::isnan(want[i])))
                << i << ": " << got[i] << " against " << want[i];
    }
}

// Many paths of lines, curves, closings and ellipses: their extents, and
// their corners rounded, are the toolkit's to the last bit.
TEST_F(Paths, ExtentsAndRoundedCornersOfManyPathsAreTheToolkits)
{
    // The fixed seed gives the same paths on every run of a build, so the round named by the trace
    // can be looked at again.
    juce::Random random(20261228);
    auto coord = [&] {
        // Few distinct values, so that points repeat and lines meet end to end.
        return random.nextInt(4) == 0 ? (float)random.nextInt(5) * 10 : random.nextFloat() * 400 - 200;
    };
    for (int round = 0; round < 3000; round++) {
        SCOPED_TRACE(round);
        jgraphics_new_path(g);
        // A reference to the context's own path: what is added here is what the extents and the
        // rounding work on. The user transform is never set, so path and user coordinates agree.
        juce::Path &p = g->path;
        // JUCE compares the winding rule along with the elements, so the rounding must carry it
        // over for the paths to be equal.
        p.setUsingNonZeroWinding(random.nextBool());
        // Zero to six steps, so empty paths occur too. JUCE starts a path at (0, 0) when its first
        // step is a line or a curve.
        const int n = random.nextInt(7);
        for (int i = 0; i < n; i++) {
            switch (random.nextInt(7)) {
            case 0:
                p.startNewSubPath(coord(), coord());
                break;
            // Lines get two of the seven draws, as corners to round arise where lines meet.
            case 1:
            case 2:
                p.lineTo(coord(), coord());
                break;
            case 3:
                p.quadraticTo(coord(), coord(), coord(), coord());
                break;
            case 4:
                p.cubicTo(coord(), coord(), coord(), coord(), coord(), coord());
                break;
            case 5:
                p.closeSubPath();
                break;
            default:
                p.addEllipse(coord(), coord(), std::abs(coord()), std::abs(coord()));
                break;
            }
        }
        const std::array<double, 4> want = flattened_extents(g), got = fill_extents(g);
        for (int i = 0; i < 4; i++)
            ASSERT_EQ(got[i], want[i]) << i;
        // About a third of the rounds use 0.005, a radius so small that JUCE returns the path as
        // it is; the others lie between 0 and 20.
        const double radius = random.nextInt(3) == 0 ? 0.005 : random.nextFloat() * 20;
        // Made before the next call, which rounds p in place.
        const juce::Path rounded = p.createPathWithRoundedCorners((float)radius);
        jgraphics_path_roundcorners(g, radius);
        ASSERT_TRUE(p == rounded);
        // JUCE keeps a path's bounds apart from its elements, so equal elements alone do not prove
        // equal bounds.
        ASSERT_EQ(p.getBounds(), rounded.getBounds());
    }
}

TEST(Geometry, RoundingOfHalves)
{
    // Halves go up, towards positive infinity, and not away from zero: the results fit floor(x +
    // 0.5), so -2.5 gives floor(-2) = -2. NaN gives 0.
    struct Case {
        double in;
        t_atom_long out;
    } cases[] = {{2.5, 3}, {-2.5, -2}, {0.4999999, 0}, {-0.5, 0}, {1.5, 2}, {-1.6, -2}, {NAN, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(jgraphics_round(c.in), c.out) << c.in;
}

TEST(Geometry, PointsAndRectangles)
{
    // Covers 10 up to 110 both ways, with the left edge belonging to it and the right and bottom
    // edges not.
    const t_rect r{10, 10, 100, 100};
    struct PtCase {
        double x, y;
        long in, inrounded;
    } pts[] = {
        {10, 50, 1, 1},                  // left edge inside
        {110, 50, 0, 0},                 // right edge outside
        {50, 110, 0, 0},                 // bottom edge outside
        {12, 12, 1, 0},                  // rounded corner cut off
        {60, 12, 1, 1},                  // between the corners
        {12, 60, 1, 1},  {25, 25, 1, 1}, // inside the corner's curve
    };
    for (const PtCase &c : pts) {
        EXPECT_EQ(jgraphics_ptinrect({c.x, c.y}, r), c.in) << c.x << "," << c.y;
        EXPECT_EQ(jgraphics_ptinroundedrect({c.x, c.y}, r, 20, 20), c.inrounded) << c.x << "," << c.y;
    }

    // edge only shares the border x = 10 with a, and flat has no width. Neither covers any common
    // area, so neither intersects a.
    const t_rect a{0, 0, 10, 10}, edge{10, 0, 10, 10}, over{5, 5, 10, 10}, flat{2, 2, 0, 5},
        inner{2, 2, 3, 3};
    // Truth is -1 in the two rectangle tests but 1 in the point and line tests, so a caller should
    // compare with 0 and not with 1.
    EXPECT_EQ(jgraphics_rectintersectsrect(&a, &over), -1);
    EXPECT_EQ(jgraphics_rectintersectsrect(&a, &edge), 0);
    EXPECT_EQ(jgraphics_rectintersectsrect(&flat, &a), 0);
    // Shared borders do not prevent containment: a rectangle contains itself.
    EXPECT_EQ(jgraphics_rectcontainsrect(&a, &a), -1);
    EXPECT_EQ(jgraphics_rectcontainsrect(&a, &inner), -1);
    EXPECT_EQ(jgraphics_rectcontainsrect(&a, &over), 0);

    double ix = 0, iy = 0;
    // The line ends inside the rectangle, so it crosses just one edge and the point returned is
    // not in doubt.
    EXPECT_EQ(jgraphics_line_intersects_rect(5, -5, 5, 5, a, &ix, &iy), 1);
    EXPECT_EQ(ix, 5);
    EXPECT_EQ(iy, 0);                                                      // the top edge
    EXPECT_EQ(jgraphics_line_intersects_rect(2, 2, 8, 8, a, &ix, &iy), 0); // inside, crossing no edge
    EXPECT_EQ(jgraphics_line_intersects_rect(-5, 5, 5, 5, a, &ix, &iy), 1);
    EXPECT_EQ(ix, 0); // the left edge

    // The two points come first, then the line, here the x axis. Both points have y above 0; with
    // -2 the second changes sides.
    EXPECT_EQ(jgraphics_points_on_same_side_of_line(0, 1, 5, 2, 0, 0, 10, 0), 1);
    EXPECT_EQ(jgraphics_points_on_same_side_of_line(0, 1, 5, -2, 0, 0, 10, 0), 0);
    EXPECT_EQ(jgraphics_points_on_same_side_of_line(0, 0, 5, 2, 0, 0, 10, 0), 0); // on the line
}

TEST(Geometry, EditingCommandIdentifiers)
{
    // Names are matched by exact case, so "Cut" is unknown. 0 is the answer for a name without a
    // command and for a null symbol.
    struct Case {
        const char *name;
        long id;
    } cases[] = {{"cut", 4099},  {"copy", 4100}, {"paste", 4101}, {"selectall", 4102},
                 {"undo", 4104}, {"redo", 4105}, {"delete", 0},   {"Cut", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(jmenu_jucecommandid(gensym(c.name)), c.id) << c.name;
    EXPECT_EQ(jmenu_jucecommandid(nullptr), 0);
}

} // namespace
