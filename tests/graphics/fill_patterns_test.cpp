// Fill specifications as drawing sources and toolkit fills, by their pixels.
#include "support/graphics_fixtures.h"

#include <cmath>
#include <utility>

namespace
{
// Turns fill specifications into drawing sources and toolkit fills, then checks the pixels they
// leave on the test surface or the end points and stops of the gradient. gradient() builds a
// specification; the fixture's paint() sets it as the source of g, fills the surface and only then
// destroys the pattern. Tests that paint over earlier output call clear() first. The attribute
// test goes another way: it registers a small box class and lets jgraphics_attr_fillrect work out
// the fill from the box's attributes.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::JuceGraphicsEnvironment);

using kivtest::near;
using kivtest::pixel;

// The fields not set here are left to the dictionary parser. Colours and proportion are written
// after the parse, so they win over its values. The dictionary is freed before the return, and the
// caller has nothing to release.
t_fillspec gradient(double angle, t_jrgba c1, t_jrgba c2, double proportion = 0.5)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("type"), gensym("gradient"));
    dictionary_appendfloat(d, gensym("angle"), angle);
    t_fillspec s;
    fillspec_fromdictionary(d, &s);
    object_free(d);
    s.color1 = c1;
    s.color2 = c2;
    s.proportion = proportion;
    return s;
}

const t_jrgba k_black = {0, 0, 0, 1}, k_white = {1, 1, 1, 1};

struct FillPatterns : kivtest::DrawingTest<100, 100> {
    // Fills the whole surface with the specification's source.
    void paint(const t_fillspec &s)
    {
        const t_rect r = {0, 0, 100, 100};
        t_jpattern *p = jgraphics_setfill_fromfillspec(g, &s, &r);
        jgraphics_rectangle(g, 0, 0, 100, 100);
        jgraphics_fill(g);
        jgraphics_pattern_destroy(p);
    }
    // p must be a gradient pattern, since the result of the cast is used unchecked. The reference
    // points into the pattern and ends with jgraphics_pattern_destroy.
    const juce::ColourGradient &gradient_of(t_jpattern *p)
    {
        return dynamic_cast<t_jpattern_gradient *>(p)->gradient;
    }
};

TEST_F(FillPatterns, SolidSetsTheColourAndReturnsNoPattern)
{
    t_fillspec s = gradient(0, k_black, k_white);
    s.gradient = 0;
    s.color = {1, 0, 0, 1};
    const t_rect r = {0, 0, 100, 100};
    EXPECT_EQ(jgraphics_setfill_fromfillspec(g, &s, &r), nullptr);
    EXPECT_EQ(jgraphics_setfill_fromfillspec(nullptr, &s, &r), nullptr);
    jgraphics_paint(g);
    EXPECT_EQ(pixel(surface, 50, 50), juce::Colours::red);
}

TEST_F(FillPatterns, GradientRunsEdgeToEdgeAtItsAngle)
{
    struct Case {
        double angle;
        int x0, y0, x1, y1; // where colour 1 and colour 2 are reached
    };
    // 270 runs downwards, 90 upwards, 0 to the right and 180 to the left. The tolerance covers
    // pixel centres: the first lies at 0.5 of 100, where black to white has already reached about
    // 1 of 255.
    for (const Case &c : {Case{270, 50, 0, 50, 99}, Case{90, 50, 99, 50, 0}, Case{0, 0, 50, 99, 50},
                          Case{180, 99, 50, 0, 50}}) {
        clear();
        paint(gradient(c.angle, k_black, k_white));
        EXPECT_TRUE(near(pixel(surface, c.x0, c.y0), juce::Colours::black, 4)) << c.angle;
        EXPECT_TRUE(near(pixel(surface, c.x1, c.y1), juce::Colours::white, 4)) << c.angle;
        EXPECT_TRUE(near(pixel(surface, 50, 50), juce::Colour(128, 128, 128), 4)) << c.angle;
    }
}

TEST_F(FillPatterns, ToolkitFillUsesTheInsetPointsAndTheOrigin)
{
    const t_fillspec s = gradient(270, k_black, k_white);
    juce::FillType fill;
    // The ends lie 5% in from the edges and the origin is added: 20 + 5 = 25 and 20 + 95 = 115
    // down, with x in the middle at 10 + 50 = 60.
    jgraphics_filltype_from_fillspec(&s, 10, 20, 100, 100, &fill);
    ASSERT_TRUE(fill.isGradient());
    EXPECT_NEAR(fill.gradient->point1.y, 25, 1e-4);
    EXPECT_NEAR(fill.gradient->point2.y, 115, 1e-4);
    EXPECT_NEAR(fill.gradient->point1.x, 60, 1e-4);

    // Painted over a 100-high rectangle at the origin: colour 1 down to
    // y = 5 and colour 2 from y = 95.
    juce::Graphics gr(surface->image);
    jgraphics_filltype_from_fillspec(&s, 0, 0, 100, 100, &fill);
    gr.setFillType(fill);
    gr.fillRect(0, 0, 100, 100);
    EXPECT_TRUE(near(pixel(surface, 50, 2), juce::Colours::black, 2));
    EXPECT_TRUE(near(pixel(surface, 50, 97), juce::Colours::white, 2));

    // From a dictionary, whose size replaces the given one.
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("type"), gensym("gradient"));
    // The second end moves to 0.95 * 200 = 190, where the given height of 100 would put it at 95.
    // The inset is thus a share of the size, not a fixed 5.
    dictionary_appendfloat(d, gensym("height"), 200);
    jgraphics_filltype_from_dictionary(d, 0, 0, 100, 100, &fill);
    EXPECT_NEAR(fill.gradient->point2.y, 190, 1e-4);
    object_free(d);
}

TEST_F(FillPatterns, AutoGradientAndProportion)
{
    t_fillspec s = gradient(270, {1, 0.8, 0.6, 1}, k_black);
    // The second colour now comes from the first and color2 is ignored: 0.5 times (1, 0.8, 0.6)
    // gives (0.5, 0.4, 0.3) at the bottom, not black.
    s.autogradient = 0.5;
    paint(s);
    EXPECT_TRUE(near(pixel(surface, 50, 99), juce_color_from_doubles(0.5, 0.4, 0.3, 1), 3));

    struct Case {
        double proportion;
        int stops;
        double last_stop;
    };
    const t_rect r = {0, 0, 100, 100};
    // A proportion of 0.5 needs only the two end stops; 0.25 and 1.5 add a third for the midpoint.
    // The null context still yields a gradient pattern, which must be destroyed as usual.
    for (const Case &c : {Case{0.5, 2, 1}, Case{0.25, 3, 1}, Case{1.5, 3, 1}}) {
        const t_fillspec f = gradient(270, k_black, k_white, c.proportion);
        t_jpattern *p = jgraphics_setfill_fromfillspec(nullptr, &f, &r);
        ASSERT_NE(p, nullptr);
        const juce::ColourGradient &cg = gradient_of(p);
        EXPECT_EQ(cg.getNumColours(), c.stops) << c.proportion;
        jgraphics_pattern_destroy(p);
    }
    // Clamped to 1: the midpoint stop sits at the second end and draws as
    // a proportion of 1 does.
    const t_fillspec over = gradient(270, k_black, k_white, 1.5);
    t_jpattern *p = jgraphics_setfill_fromfillspec(nullptr, &over, &r);
    EXPECT_EQ(gradient_of(p).getColourPosition(2), 1.0);
    jgraphics_pattern_destroy(p);
    clear();
    paint(gradient(270, k_black, k_white, 1));
    // Copies of a juce::Image share their pixels, so a real copy is taken before the surface is
    // cleared and painted again.
    juce::Image at_one = surface->image.createCopy();
    clear();
    paint(over);
    for (int y = 0; y < 100; y += 7)
        EXPECT_EQ(pixel(surface, 50, y), at_one.getPixelAt(50, y)) << y;
}

TEST_F(FillPatterns, GradientWithPointsUsesOnlyTheSize)
{
    const t_rect r = {30, 40, 50, 20};
    t_jpattern *p = nullptr;
    // The points are fractions of the size, so (1, 1) becomes (50, 20). With the rectangle's
    // origin added it would be (80, 60).
    jgraphics_gradient_with_points(nullptr, &k_black, &k_white, &r, &p, 0, 0, 1, 1, 0.5);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(gradient_of(p).point1, juce::Point<float>(0, 0));
    EXPECT_EQ(gradient_of(p).point2, juce::Point<float>(50, 20));
    jgraphics_pattern_destroy(p);
}

// A box class whose background is a fill attribute, drawn with
// jgraphics_attr_fillrect.
struct FillBox {
    // Has to come first, because the box is handled through a t_object pointer. The attribute
    // finds its four doubles by their offset in FillBox.
    t_object ob;
    double bgfillcolor[4];
};

void *box_new()
{
    return nullptr;
}

t_kivclass *box_class()
{
    static t_kivclass *c = [] {
        style_initclass();
        t_kivclass *k =
            class_new("fillpatternbox", reinterpret_cast<method>(reinterpret_cast<void (*)()>(box_new)),
                      nullptr, (long)sizeof(FillBox), nullptr, 0, 0);
        class_addattr(k, attr_offset_array_new("bgfillcolor", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                               offsetof(FillBox, bgfillcolor)));
        class_attr_addattr_parse(k, "bgfillcolor", "style", gensym("symbol"), 0, "rgba");
        class_attr_setstyle(k, "bgfillcolor");
        class_attr_setfill(k, "bgfillcolor", 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

TEST_F(FillPatterns, AttributeFillsOnlyItsRectangle)
{
    t_object *box = static_cast<t_object *>(object_alloc(box_class()));
    object_style_init(box);
    // Covers x 20 to 59 and y 30 to 79, so columns 19 and 60 are the first ones outside.
    const t_rect r = {20, 30, 40, 50};
    // No patcher to inherit from: nothing is drawn.
    jgraphics_attr_fillrect(box, g, gensym("bgfillcolor"), &r);
    EXPECT_EQ(pixel(surface, 40, 50).getAlpha(), 0);

    t_atom c[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(c + i, i == 2 || i == 3 ? 1 : 0);
    // Opaque blue is set under the name bgcolor and shows in the fill drawn for bgfillcolor.
    object_attr_setvalueof(box, gensym("bgcolor"), 4, c);
    jgraphics_attr_fillrect(box, g, gensym("bgfillcolor"), &r);
    EXPECT_EQ(pixel(surface, 40, 50), juce::Colours::blue);
    EXPECT_EQ(pixel(surface, 19, 50).getAlpha(), 0);
    EXPECT_EQ(pixel(surface, 60, 50).getAlpha(), 0);

    // A gradient is set over the rectangle from its own origin.
    object_attr_setsym(box, gensym("bgfillcolor_type"), gensym("gradient"));
    for (int i = 0; i < 4; i++)
        atom_setfloat(c + i, i == 3 ? 1 : 0);
    object_attr_setvalueof(box, gensym("bgfillcolor_color1"), 4, c);
    for (int i = 0; i < 4; i++)
        atom_setfloat(c + i, 1);
    object_attr_setvalueof(box, gensym("bgfillcolor_color2"), 4, c);
    clear();
    jgraphics_attr_fillrect(box, g, gensym("bgfillcolor"), &r);
    // Rows 30 and 79 are the first and last of the rectangle. A gradient laid out from the
    // surface's origin would be well past black at row 30.
    EXPECT_TRUE(near(pixel(surface, 40, 30), juce::Colours::black, 8));
    EXPECT_TRUE(near(pixel(surface, 40, 79), juce::Colours::white, 8));
    object_free(box);
}

} // namespace

TEST_F(FillPatterns, TransformsUseTheDrawingLayersColoursInOrder)
{
    jgraphics_init();
    const t_jrgba c1 = {0.8, 0.4, 0.2, 1}, c2 = {0.2, 0.6, 1, 1};
    t_fillspec s = gradient(270, c1, c2);
    t_dictionary *t = dictionary_new();
    // withalpha is entered first but takes effect last: the expected colour below is darkened,
    // then overlaid, and only then given alpha 0.5.
    dictionary_appendfloat(t, gensym("withalpha"), 0.5);
    dictionary_appendfloat(t, gensym("darker"), 0.3);
    t_atom over[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(over + i, i == 3 ? 0.5 : 1);
    dictionary_appendatoms(t, gensym("overlay"), 4, over);
    fillspec_transform(&s, t);
    const t_jrgba white_half = {1, 1, 1, 0.5};
    for (auto [got, from] : {std::pair{s.color1, c1}, std::pair{s.color2, c2}}) {
        const t_jrgba dark = jgraphics_jrgba_darker(&from, 0.3);
        t_jrgba want = jgraphics_jrgba_overlay(&dark, &white_half);
        want.alpha = 0.5;
        EXPECT_NEAR(got.red, want.red, 1e-9);
        EXPECT_NEAR(got.blue, want.blue, 1e-9);
        EXPECT_DOUBLE_EQ(got.alpha, 0.5);
    }
    // A solid fill transforms its one colour.
    t_fillspec solid = gradient(0, c1, c2);
    solid.gradient = 0;
    solid.color = c1;
    fillspec_transform(&solid, t);
    EXPECT_DOUBLE_EQ(solid.color.alpha, 0.5);
    EXPECT_DOUBLE_EQ(solid.color1.red, c1.red);
    object_free(t);
}
