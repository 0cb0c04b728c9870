// Patch cords drawn by the drawing layer: their bounds and hit tests on the
// built path, and each kind of cord painted into an image, checked by its
// pixels: plain, signal, multichannel, matrix and texture cords, the dot at
// a loose end and the selection band.
#include "graphics/jpatchline_draw.h"
#include "tests/model/jpatchline_fixture.h"
#include "model/cords/jpatchline_internal.h"
#include "support/graphics_fixtures.h"

#include <cmath>
#include <cstring>
#include <set>

using namespace cordtest;

namespace
{
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::JuceGraphicsEnvironment);

t_jgraphics *s_g = nullptr;
t_jgraphics *view_graphics(t_object *)
{
    return s_g;
}

int s_custom_a = 0, s_custom_b = 0;
void custom_a(t_jpatchline *, t_object *, long, void *)
{
    s_custom_a++;
}
void custom_b(t_jpatchline *, t_object *, long, void *)
{
    s_custom_b++;
}

class CordPainting : public CordFixture
{
  protected:
    static void SetUpTestSuite()
    {
        CordFixture::SetUpTestSuite();
        jpatchline_draw_install();
        eventcontext_begin(EVENTCONTEXT_CLASS_STARTUP, EVENTCONTEXT_VARIANT_NONE, nullptr, nullptr);
        jpatchline_setcurved(0);
        eventcontext_end();
    }

    void SetUp() override
    {
        CordFixture::SetUp();
        services().view_getjgraphics = view_graphics;
        surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 200, 200);
        s_g = jgraphics_create(surface);
        src = box("obj-1", 40, 20, 1, 1, 30);
        dst = box("obj-2", 40, 150, 1, 0, 30);
    }

    void TearDown() override
    {
        CordFixture::TearDown();
        jgraphics_destroy(s_g);
        s_g = nullptr;
        jgraphics_surface_destroy(surface);
    }

    // A vertical cord from src to dst.
    t_jpatchline *vertical()
    {
        t_jpatchline *x = cord(src, 0, dst, 0);
        EXPECT_NE(x, nullptr);
        jpatchline_getstartpoint(x, &sx, &sy);
        jpatchline_getendpoint(x, &ex, &ey);
        EXPECT_EQ(std::trunc(sx), std::trunc(ex));
        return x;
    }

    void paint(t_jpatchline *x, long selected = 0) { jpatchline_paint(x, view, selected, nullptr); }

    juce::Colour at(int px, int py) { return kivtest::pixel(surface, px, py); }
    int cx() const { return static_cast<int>(std::trunc(sx)); }

    t_jsurface *surface = nullptr;
    TestBox *src = nullptr, *dst = nullptr;
    double sx = 0, sy = 0, ex = 0, ey = 0;
};

TEST_F(CordPainting, BoundsCoverThePathWithAMargin)
{
    t_jpatchline *x = vertical();
    t_rect r;
    jpatchline_getbounds(x, &r);
    EXPECT_LE(r.x, std::trunc(sx) + 0.5 - 2);
    EXPECT_GE(r.x, std::trunc(sx) - 2.5);
    EXPECT_NEAR(r.y, std::trunc(sy) + 0.5 - 2, 0.01);
    EXPECT_NEAR(r.y + r.height, std::trunc(ey) + 0.5 + 2, 0.01);

    // A loose cord has the wider margin.
    t_jpatchline *loose = cord(src, 0, nullptr, 0);
    jpatchline_insertsegment(loose, -1, 100, 100);
    jpatchline_getbounds(loose, &r);
    EXPECT_NEAR(r.x + r.width, 100.5 + 2 + 3, 0.01); // the circle around the loose end, then 3
}

TEST_F(CordPainting, HitTestsCountEdgeCrossingsAndSegments)
{
    t_jpatchline *x = vertical();
    auto hit = [&](t_jpatchline *c, double rx, double ry, double rw, double rh) {
        t_atom av[4], rv;
        atom_setfloat(av, rx);
        atom_setfloat(av + 1, ry);
        atom_setfloat(av + 2, rw);
        atom_setfloat(av + 3, rh);
        object_method_typed(c, gensym("hittest"), 4, av, &rv);
        return atom_getlong(&rv);
    };
    const double my = (sy + ey) / 2;
    EXPECT_EQ(hit(x, sx - 2.5, my - 2.5, 5, 5), 0);
    EXPECT_EQ(hit(x, sx + 20, my, 5, 5), -1);
    // Lying wholly inside the rectangle crosses no edge.
    EXPECT_EQ(hit(x, 0, 0, 200, 200), -1);

    jpatchline_insertsegment(x, -1, 120, 60);
    jpatchline_insertsegment(x, -1, 120, 120);
    EXPECT_EQ(hit(x, (sx + 120) / 2 - 2.5, (sy + 60) / 2 - 2.5, 5, 5), 0); // start to first midpoint
    EXPECT_EQ(hit(x, 117.5, 90, 5, 5), 1);                                 // between the midpoints
    const double lx = (120 + ex) / 2, ly = (120 + ey) / 2;
    EXPECT_EQ(hit(x, lx - 2.5, ly - 2.5, 5, 5), 2); // last midpoint to the end
    EXPECT_EQ(hit(x, 180, 10, 5, 5), -1);

    t_atom few[3];
    t_atom rv;
    object_method_typed(x, gensym("hittest"), 3, few, &rv);
    EXPECT_EQ(atom_getlong(&rv), -1);
}

TEST_F(CordPainting, SegmentsMeetRectanglesOnlyWhenTheyCrossAnEdge)
{
    t_rect r = {10, 10, 10, 10};
    struct Case {
        t_pt a, b;
        long want;
    } cases[] = {
        {{0, 15}, {30, 15}, 1},  // through
        {{0, 0}, {5, 30}, 0},    // left of it
        {{12, 12}, {18, 18}, 0}, // inside
        {{15, 0}, {15, 12}, 1},  // into it from above
        {{0, 0}, {0, 0}, 0},     // a point
        {{30, 0}, {0, 30}, 1},   // across a corner region
    };
    for (const Case &c : cases)
        EXPECT_EQ(jpatchline_lineintersectsrect(c.a, c.b, &r), c.want) << c.a.x << "," << c.a.y;
}

TEST_F(CordPainting, APlainCordIsFilledInItsColourAndOutlined)
{
    t_jpatchline *x = vertical();
    t_jrgba red = {1, 0, 0, 1};
    jpatchline_setcolor(x, &red);
    paint(x);
    const int my = static_cast<int>((sy + ey) / 2);
    const juce::Colour c = at(cx(), my);
    EXPECT_GT(c.getRed(), 200);
    EXPECT_LT(c.getGreen(), 60);
    // The outline lies just beside the fill; well away nothing is drawn.
    EXPECT_EQ(at(cx() + 6, my).getAlpha(), 0);
    const auto span = kivtest::covered_span_x(surface, my);
    EXPECT_GE(span.second - span.first, 1);
    EXPECT_LE(span.second - span.first, 4);
    // Nothing beyond the ends.
    EXPECT_EQ(at(cx(), static_cast<int>(ey) + 4).getAlpha(), 0);
}

// A cord's paths go when it changes and come back for the next paths made;
// what painting kept of them must not come back with them.
TEST_F(CordPainting, ACordChangedAfterPaintingPaintsOnlyWhereItIsNow)
{
    t_jpatchline *x = vertical();
    const int my = static_cast<int>((sy + ey) / 2);
    paint(x, 1);
    ASSERT_GT(at(cx(), my).getAlpha(), 128);
    jpatchline_insertsegment(x, -1, 150, my);
    for (int again = 0; again < 2; again++) {
        jgraphics_image_surface_clear(surface, 0, 0, 200, 200);
        paint(x, 1);
        EXPECT_EQ(at(cx(), my).getAlpha(), 0) << again;
        const int qx = static_cast<int>((sx + 150) / 2), qy = static_cast<int>((sy + my) / 2);
        EXPECT_GT(std::max(at(qx, qy).getAlpha(), at(qx + 1, qy).getAlpha()), 128) << again;
    }
}

TEST_F(CordPainting, SignalMatrixAndTextureCordsAreDashed)
{
    struct Case {
        const char *type;
        bool colour_first; // the solid stroke underneath is the colour (signal) or its contrast
    } cases[] = {{"signal", true}, {"vzt_matrix", false}, {"vzt_gl_texture", false}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.type);
        free_cords();
        jgraphics_image_surface_clear(surface, 0, 0, 200, 200);
        t_jpatchline *x = vertical();
        object_attr_setsym(reinterpret_cast<t_object *>(x), gensym("defpaintmethod"), gensym(k.type));
        ASSERT_NE(x->paintmethod, nullptr);
        EXPECT_EQ(jpatchline_issignaltype(x), std::strcmp(k.type, "signal") == 0);
        paint(x);
        // Along the middle of the cord two different colours alternate.
        std::set<uint32_t> seen;
        for (int yy = static_cast<int>(sy) + 4; yy < static_cast<int>(ey) - 4; yy++) {
            const juce::Colour c = at(cx(), yy);
            if (c.getAlpha() > 200)
                seen.insert(c.getARGB() & 0xF0F0F0F0u);
        }
        EXPECT_GE(seen.size(), 2u);
    }
    // The texture cord's own colour when it has none.
    t_jpatchline *t = static_cast<t_jpatchline *>(linklist_getindex(p->lines, 0));
    t_jrgba pc;
    jpatchline_getpaintcolor(t, &pc);
    EXPECT_NEAR(pc.red, 142 / 255.0, 1e-9);
}

TEST_F(CordPainting, MultichannelCordsAreWiderThanSignalCords)
{
    t_jpatchline *x = vertical();
    const int my = static_cast<int>((sy + ey) / 2);
    object_attr_setsym(reinterpret_cast<t_object *>(x), gensym("defpaintmethod"), gensym("signal"));
    auto coverage = [&] {
        int sum = 0;
        for (int i = 0; i < 200; i++)
            sum += at(i, my).getAlpha();
        return sum;
    };
    paint(x);
    const int sig = coverage();
    jgraphics_image_surface_clear(surface, 0, 0, 200, 200);
    object_attr_setsym(reinterpret_cast<t_object *>(x), gensym("defpaintmethod"),
                       gensym("multichannelsignal"));
    EXPECT_TRUE(jpatchline_ismultichannelsignal(x));
    paint(x);
    // 3.5 units against 2 (the outlines add about the same to both).
    EXPECT_GT(coverage(), sig + 255);
}

TEST_F(CordPainting, ALooseEndShowsAGreyDot)
{
    t_jpatchline *x = cord(src, 0, nullptr, 0);
    ASSERT_NE(x, nullptr);
    jpatchline_insertsegment(x, -1, 150, 100);
    paint(x);
    const juce::Colour c = at(150, 100);
    EXPECT_TRUE(kivtest::near(c, juce::Colour::fromFloatRGBA(0.7f, 0.7f, 0.7f, 1.f), 10)) << c.toString();
    // A completed cord has none.
    jgraphics_image_surface_clear(surface, 0, 0, 200, 200);
    t_jpatchline *y = vertical();
    paint(y);
    EXPECT_EQ(at(static_cast<int>(ex) + 3, static_cast<int>(ey)).getAlpha(), 0);
}

TEST_F(CordPainting, SelectedCordsGetABlueBandUnlessBeingEdited)
{
    t_jpatchline *x = vertical();
    const int my = static_cast<int>((sy + ey) / 2);
    paint(x, 1);
    const juce::Colour band = at(cx() + 2, my);
    EXPECT_GT(band.getBlue(), band.getRed());
    EXPECT_GT(band.getAlpha(), 40);
    const auto wide = kivtest::covered_span_x(surface, my);

    jgraphics_image_surface_clear(surface, 0, 0, 200, 200);
    object_attr_setlong(reinterpret_cast<t_object *>(x), gensym("editactive"), 1);
    paint(x, 1);
    EXPECT_EQ(at(cx() + 3, my).getAlpha(), 0);
    const auto narrow = kivtest::covered_span_x(surface, my);
    EXPECT_LE(narrow.second - narrow.first, wide.second - wide.first);
}

TEST_F(CordPainting, AViewWithoutAContextPaintsNothing)
{
    t_jpatchline *x = vertical();
    services().view_getjgraphics = nullptr;
    paint(x, 1);
    EXPECT_EQ(kivtest::covered_span_x(surface, static_cast<int>((sy + ey) / 2)).first, -1);
}

TEST_F(CordPainting, ARegisteredPaintMethodServesCordsThatChooseAfterwards)
{
    jpatchline_addpaintmethod(gensym("cordtest_kind"), custom_a, 1, 2);
    t_jpatchline *x = vertical();
    object_attr_setsym(reinterpret_cast<t_object *>(x), gensym("defpaintmethod"), gensym("cordtest_kind"));
    jpatchline_addpaintmethod(gensym("cordtest_kind"), custom_b, 1, 2);
    paint(x);
    EXPECT_EQ(s_custom_a, 1);
    EXPECT_EQ(s_custom_b, 0);
    jpatchline_initpaintmethod(x);
    paint(x);
    EXPECT_EQ(s_custom_b, 1);
}

} // namespace
