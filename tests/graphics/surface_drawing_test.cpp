// Drawing surfaces into contexts; scrolling and clearing their pixels.
#include "support/graphics_fixtures.h"

namespace
{
// Draws small one-coloured surfaces into a larger one and checks which pixels they reach, then
// moves and clears areas of a surface in place. Edges matter most here: each area includes its
// first row and column and stops before x + width and y + height, so checks are made in pairs just
// inside and just outside. Surfaces, contexts and returned paths are all released by the test that
// obtained them.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::JuceGraphicsEnvironment);

using kivtest::near;
using kivtest::pixel;

// The caller owns the surface and has to destroy it.
t_jsurface *filled(int w, int h, juce::Colour c)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, w, h);
    s->image.clear(s->image.getBounds(), c);
    return s;
}

TEST(SurfaceDrawing, ScaledIntoTheDestination)
{
    t_jsurface *target = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 50, 50);
    t_jsurface *red = filled(10, 10, juce::Colours::red);
    t_jgraphics *g = jgraphics_create_zoomed(target, 1.5);
    // The 20 units of the destination times the zoom of 1.5 make 30 pixels, columns and rows 0 to
    // 29.
    jgraphics_image_surface_draw(g, red, {0, 0, 10, 10}, {0, 0, 20, 20});
    EXPECT_EQ(kivtest::covered_span_x(target, 15), std::make_pair(0, 29));
    EXPECT_EQ(kivtest::covered_span_y(target, 15), std::make_pair(0, 29));
    EXPECT_EQ(pixel(target, 29, 29), juce::Colours::red);

    // The last solid colour's alpha is the image's opacity, even after a
    // pattern became the source.
    target->image.clear(target->image.getBounds());
    jgraphics_set_source_rgba(g, 0, 0, 0, 0.5);
    t_jpattern *p = jgraphics_pattern_create_rgba(0, 1, 0, 1);
    jgraphics_set_source(g, p);
    jgraphics_pattern_destroy(p);
    // The red comes out at half strength: neither the pattern's green nor its alpha of 1 plays a
    // part.
    jgraphics_image_surface_draw(g, red, {0, 0, 10, 10}, {0, 0, 10, 10});
    EXPECT_TRUE(near(pixel(target, 5, 5), juce::Colour(0x80ff0000u), 2));

    jgraphics_image_surface_draw(g, nullptr, {0, 0, 1, 1}, {0, 0, 1, 1}); // ignored
    jgraphics_destroy(g);

    g = jgraphics_create(target);
    target->image.clear(target->image.getBounds());
    jgraphics_translate(g, 10.4, 20.6);
    // The fast form does not blend across pixels: the origin (10.4, 20.6) is rounded to (10, 21),
    // and the 10 x 10 image fills columns 10 to 19 and rows 21 to 30.
    jgraphics_image_surface_draw_fast(g, red);
    EXPECT_EQ(pixel(target, 10, 21), juce::Colours::red);
    EXPECT_EQ(pixel(target, 9, 21).getAlpha(), 0);
    EXPECT_EQ(pixel(target, 19, 30), juce::Colours::red);
    EXPECT_EQ(pixel(target, 20, 31).getAlpha(), 0);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(red);
    jgraphics_surface_destroy(target);
}

TEST(SurfaceDrawing, ScrollHandsBackTheUncoveredArea)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 100, 100);
    s->image.setPixelAt(5, 5, juce::Colours::blue);
    t_jpath *uncovered = nullptr;
    // Moving down by 10 takes the blue pixel from row 5 to row 15 and uncovers the top 10 rows,
    // handed back as a path that the caller destroys.
    jgraphics_image_surface_scroll(s, 0, 0, 100, 100, 0, 10, &uncovered);
    EXPECT_EQ(pixel(s, 5, 15), juce::Colours::blue);
    ASSERT_NE(uncovered, nullptr);
    EXPECT_EQ(uncovered->path.getBounds(), juce::Rectangle<float>(0, 0, 100, 10));
    jgraphics_path_destroy(uncovered);

    // A shift of 200 exceeds the width of 100, so the whole area is reported as uncovered.
    jgraphics_image_surface_scroll(s, 0, 0, 100, 100, 200, 0, &uncovered);
    EXPECT_EQ(uncovered->path.getBounds(), juce::Rectangle<float>(0, 0, 100, 100));
    EXPECT_EQ(pixel(s, 5, 15), juce::Colours::blue); // moved off the image: nothing changes
    jgraphics_path_destroy(uncovered);
    // The path may be left out by a caller that has no use for it, and a null surface is ignored.
    jgraphics_image_surface_scroll(s, 0, 0, 10, 10, 1, 1, nullptr);
    jgraphics_image_surface_scroll(nullptr, 0, 0, 10, 10, 1, 1, &uncovered);

    // The cleared area is rows 10 to 19 and columns 0 to 9, which takes in the blue pixel at (5,
    // 15).
    jgraphics_image_surface_clear(s, 0, 10, 10, 10);
    EXPECT_EQ(pixel(s, 5, 15).getAlpha(), 0);
    s->image.setPixelAt(50, 50, juce::Colours::blue);
    jgraphics_image_surface_clear(s, 40, 40, 10, 10); // the area ends before (50, 50)
    EXPECT_EQ(pixel(s, 50, 50), juce::Colours::blue);
    jgraphics_image_surface_clear(nullptr, 0, 0, 1, 1);
    jgraphics_surface_destroy(s);
}

} // namespace
