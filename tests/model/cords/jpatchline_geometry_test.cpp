// Patch cord geometry: where the ends are, editing and snapping midpoints,
// straight ends that follow their box, moving segments, lining up, the
// curve height, and the layout of the path a cord is drawn along.
#include "tests/model/jpatchline_fixture.h"
#include "model/cords/jpatchline_internal.h"

#include <cmath>

using namespace cordtest;

namespace
{

t_object *ob(void *x)
{
    return static_cast<t_object *>(x);
}

class CordGeometry : public CordFixture
{
  protected:
    void SetUp() override
    {
        CordFixture::SetUp();
        set_curved(0);
        a = box("obj-1", 100, 100, 1, 2, 80);
        b = box("obj-2", 300, 300, 2, 0, 80);
    }
    void TearDown() override
    {
        set_curved(1);
        CordFixture::TearDown();
    }
    static void set_curved(long on)
    {
        eventcontext_begin(EVENTCONTEXT_CLASS_STARTUP, EVENTCONTEXT_VARIANT_NONE, nullptr, nullptr);
        jpatchline_setcurved(on);
        eventcontext_end();
    }
    t_pt centre(TestBox *bx, long n, long isoutlet)
    {
        t_rect r;
        EXPECT_EQ(jbox_ioplacement(ob(bx), nullptr, n, &r, nullptr, isoutlet), 0);
        return {bx->b.patching_rect.x + r.x + r.width / 2, bx->b.patching_rect.y + r.y + r.height / 2};
    }
    t_pt mid(t_jpatchline *x, long i) { return {jpl_pt(x, i)[0], jpl_pt(x, i)[1]}; }
    t_atom_long gimme(t_atom_long (*fn)(t_jpatchline *, t_symbol *, long, t_atom *, t_atom *),
                      t_jpatchline *x, std::initializer_list<double> args)
    {
        t_atom av[8];
        long n = 0;
        for (double v : args)
            atom_setfloat(av + n++, v);
        t_atom rv;
        return fn(x, nullptr, n, av, &rv);
    }
    TestBox *a = nullptr, *b = nullptr;
};

TEST_F(CordGeometry, EndsAreTheCentresOfTheOutletAndInlet)
{
    t_jpatchline *x = cord(a, 1, b, 1);
    ASSERT_NE(x, nullptr);
    double sx, sy, ex, ey;
    ASSERT_EQ(jpatchline_getstartpoint(x, &sx, &sy), 0);
    ASSERT_EQ(jpatchline_getendpoint(x, &ex, &ey), 0);
    const t_pt o = centre(a, 1, 1), i = centre(b, 1, 0);
    EXPECT_DOUBLE_EQ(sx, o.x);
    EXPECT_DOUBLE_EQ(sy, o.y);
    EXPECT_DOUBLE_EQ(ex, i.x);
    EXPECT_DOUBLE_EQ(ey, i.y - 1); // one unit above the inlet's centre
    EXPECT_GT(sx, 140);            // the right-hand outlet of the box

    // A loose end is the nearest midpoint, else the other end.
    t_jpatchline *loose = cord(a, 0, nullptr, 0);
    ASSERT_EQ(jpatchline_getendpoint(loose, &ex, &ey), 0);
    ASSERT_EQ(jpatchline_getstartpoint(loose, &sx, &sy), 0);
    EXPECT_EQ(ex, sx);
    jpatchline_insertsegment(loose, -1, 50, 60);
    ASSERT_EQ(jpatchline_getendpoint(loose, &ex, &ey), 0);
    EXPECT_EQ(ex, 50);
    EXPECT_EQ(ey, 60);
}

TEST_F(CordGeometry, MidpointsAreInsertedRemovedAndGrowTheirBlock)
{
    t_jpatchline *x = cord(a, 0, b, 0);
    ASSERT_NE(x, nullptr);
    x->straightthresh = 0; // no snapping here
    EXPECT_EQ(x->midpoints->capacity, 10);
    EXPECT_EQ(jpatchline_removesegment(x, 0), 0); // nothing to remove
    EXPECT_EQ(jpatchline_setmidpoint(x, 0, 1, 1), -1);
    for (int i = 0; i < 25; i++)
        ASSERT_EQ(jpatchline_insertsegment(x, 99, i, 10 * i), 0);
    EXPECT_EQ(jpl_count(x), 25);
    EXPECT_EQ(x->midpoints->capacity, 30);
    EXPECT_EQ(mid(x, 24).x, 24);
    jpatchline_insertsegment(x, 1, -5, -5);
    EXPECT_EQ(mid(x, 1).x, -5);
    EXPECT_EQ(mid(x, 2).x, 1);
    jpatchline_removesegment(x, 1);
    EXPECT_EQ(mid(x, 1).x, 1);
    jpatchline_removesegment(x, 500); // out of range: the last
    EXPECT_EQ(jpl_count(x), 24);
    EXPECT_EQ(mid(x, 23).x, 23);
    jpatchline_setmidpoint(x, -1, 7, 8); // out of range: the last
    EXPECT_EQ(mid(x, 23).y, 8);
}

TEST_F(CordGeometry, AMovedMidpointSnapsToTheOneBeforeIt)
{
    t_jpatchline *x = cord(a, 0, b, 0);
    ASSERT_NE(x, nullptr);
    jpatchline_insertsegment(x, -1, 200, 200);
    jpatchline_insertsegment(x, -1, 260, 260);
    struct Case {
        double x, y, wantx, wanty;
    } cases[] = {
        {204, 250, 200, 250}, // 4 beside, further below: made vertical
        {207, 250, 207, 250}, // 7 beside: left as it is
        {250, 204, 250, 200}, // nearly level: made horizontal
        {250, 207, 250, 207}, {194, 240, 200, 240},
    };
    for (const Case &c : cases) {
        jpatchline_setmidpoint(x, 1, c.x, c.y);
        EXPECT_EQ(mid(x, 1).x, c.wantx) << c.x << "," << c.y;
        EXPECT_EQ(mid(x, 1).y, c.wanty) << c.x << "," << c.y;
    }
    // The first midpoint of a cord from an outlet is never levelled with it.
    const t_pt o = centre(a, 0, 1);
    jpatchline_setmidpoint(x, 0, o.x + 50, o.y + 3);
    EXPECT_EQ(mid(x, 0).y, o.y + 3);
    // No snapping at all with a threshold of 0.
    jpatchline_set_straightthresh(ob(x), 0);
    jpatchline_setmidpoint(x, 1, mid(x, 0).x + 1, 400);
    EXPECT_EQ(mid(x, 1).x, mid(x, 0).x + 1);
}

TEST_F(CordGeometry, AStraightStartFollowsItsBox)
{
    t_jpatchline *x = cord(a, 0, b, 0);
    ASSERT_NE(x, nullptr);
    const t_pt o = centre(a, 0, 1);
    t_atom av[4];
    atom_setfloat(av, o.x + 4);
    atom_setfloat(av + 1, 200);
    atom_setfloat(av + 2, 330);
    atom_setfloat(av + 3, 250);
    object_attr_setvalueof(ob(x), gensym("midpoints"), 4, av);
    EXPECT_TRUE(x->straightstart);
    EXPECT_EQ(mid(x, 0).x, o.x);
    EXPECT_FALSE(x->straightend);

    a->b.patching_rect.x += 30;
    t_atom rv;
    jpatchline_straighten(x, nullptr, 0, nullptr, &rv);
    EXPECT_EQ(mid(x, 0).x, o.x + 30);
    // Offsetting all midpoints keeps the straight start on the outlet.
    jpatchline_offsetmidpoints(x, 10, 10);
    EXPECT_EQ(mid(x, 0).x, o.x + 30);
    EXPECT_EQ(mid(x, 1).x, 340);
}

TEST_F(CordGeometry, SegmentsMoveAlongTheirOwnAxisUnlessFree)
{
    t_jpatchline *x = cord(a, 0, b, 0);
    ASSERT_NE(x, nullptr);
    x->straightthresh = 0;
    jpatchline_insertsegment(x, -1, 150, 200);
    jpatchline_insertsegment(x, -1, 150, 250); // vertical segment 1
    jpatchline_insertsegment(x, -1, 250, 250); // horizontal segment 2
    EXPECT_EQ(gimme(jpatchline_movesegment, x, {0, 5, 5}), -1);
    EXPECT_EQ(gimme(jpatchline_movesegment, x, {3, 5, 5}), -1);
    EXPECT_EQ(gimme(jpatchline_movesegment, x, {1, 5}), -1);
    EXPECT_EQ(gimme(jpatchline_movesegment, x, {1, 5, 7}), 0);
    EXPECT_EQ(mid(x, 0).x, 155);
    EXPECT_EQ(mid(x, 0).y, 200);
    EXPECT_EQ(mid(x, 1).y, 250);
    EXPECT_EQ(gimme(jpatchline_movesegment, x, {2, 5, 7}), 0);
    EXPECT_EQ(mid(x, 2).x, 250);
    EXPECT_EQ(mid(x, 2).y, 257);
    EXPECT_EQ(gimme(jpatchline_movesegment, x, {1, 3, 3, 1}), 0);
    EXPECT_EQ(mid(x, 0).y, 203);
}

TEST_F(CordGeometry, LiningUpMakesRightAngles)
{
    t_jpatchline *down = cord(a, 0, b, 0);
    ASSERT_NE(down, nullptr);
    jpatchline_lineup(down);
    ASSERT_EQ(jpl_count(down), 2);
    double sx, sy, ex, ey;
    jpatchline_getstartpoint(down, &sx, &sy);
    jpatchline_getendpoint(down, &ex, &ey);
    EXPECT_EQ(mid(down, 0).x, sx);
    EXPECT_EQ(mid(down, 0).y, (sy + ey) / 2);
    EXPECT_EQ(mid(down, 1).x, ex);

    TestBox *up = box("obj-3", 20, 20, 1, 0, 80);
    t_jpatchline *x = cord(a, 1, up, 0);
    ASSERT_NE(x, nullptr);
    jpatchline_lineup(x);
    ASSERT_EQ(jpl_count(x), 4);
    jpatchline_getstartpoint(x, &sx, &sy);
    jpatchline_getendpoint(x, &ex, &ey);
    EXPECT_EQ(mid(x, 0).y, sy + 10);
    EXPECT_EQ(mid(x, 1).x, (sx + ex) / 2);
    EXPECT_EQ(mid(x, 3).y, ey - 10);
}

TEST_F(CordGeometry, NearlyLevelCordsCurveLess)
{
    TestBox *c = box("obj-3", 100, 100, 1, 1, 30);
    TestBox *d = box("obj-4", 200, 100, 1, 1, 30);
    t_jpatchline *x = cord(c, 0, d, 0);
    ASSERT_NE(x, nullptr);
    double sx, sy, ex, ey;
    jpatchline_getstartpoint(x, &sx, &sy);
    jpatchline_getendpoint(x, &ex, &ey);
    // Move the end so that the ends are 100 apart across and 5 down.
    d->b.patching_rect.x += (sx + 100) - ex;
    d->b.patching_rect.y += (sy + 5) - ey;
    jpatchline_getendpoint(x, &ex, &ey);
    ASSERT_NEAR(ex - sx, 100, 1e-9);
    ASSERT_NEAR(ey - sy, 5, 1e-9);
    EXPECT_NEAR(jpatchline_curveheight(x), 0.3 * (1 - 15.0 / 40), 1e-12);
    jpatchline_insertsegment(x, -1, 150, 150);
    EXPECT_DOUBLE_EQ(jpatchline_curveheight(x), 0.3);
}

TEST_F(CordGeometry, PathLayoutOfStraightAndCurvedCords)
{
    t_jpatchline *x = cord(a, 0, b, 0);
    ASSERT_NE(x, nullptr);
    double sx, sy, ex, ey;
    jpatchline_getstartpoint(x, &sx, &sy);
    jpatchline_getendpoint(x, &ex, &ey);
    t_patchline_pathelem *e = nullptr;
    double radius = 0;
    ASSERT_EQ(jpatchline_pathelems(x, &e, &radius), 2);
    EXPECT_EQ(radius, 3);
    // Width 3 is odd: coordinates sit on pixel centres.
    EXPECT_EQ(e[0].kind, PATCHLINE_PATH_MOVE);
    EXPECT_EQ(e[0].p[0], std::trunc(sx) + 0.5);
    EXPECT_EQ(e[1].kind, PATCHLINE_PATH_LINE);
    EXPECT_EQ(e[1].p[1], std::trunc(ey) + 0.5);

    set_curved(1);
    ASSERT_EQ(jpatchline_pathelems(x, &e, &radius), 2);
    EXPECT_DOUBLE_EQ(radius, 0.3 * 50);
    ASSERT_EQ(e[1].kind, PATCHLINE_PATH_CURVE);
    // Leaves the outlet downward and enters the inlet from above, the height
    // raised for a drop of more than 50.
    const double dy = ey - sy;
    const double h = 0.3 * (1 + 0.8 * std::fmin(140, dy - 50) / 140);
    EXPECT_EQ(e[1].p[0], std::trunc(sx) + 0.5);
    EXPECT_EQ(e[1].p[1], std::trunc(sy + 100 * h) + 0.5);
    EXPECT_EQ(e[1].p[3], std::trunc(ey - 100 * h) + 0.5);
    EXPECT_EQ(e[1].p[4], std::trunc(ex) + 0.5);

    // A loose end with midpoints ends in a small circle.
    set_curved(0);
    t_jpatchline *loose = cord(a, 0, nullptr, 0);
    jpatchline_insertsegment(loose, -1, 40, 200);
    const long n = jpatchline_pathelems(loose, &e, &radius);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(e[2].kind, PATCHLINE_PATH_CIRCLE);
    EXPECT_EQ(e[2].p[2], 2);
}

} // namespace
