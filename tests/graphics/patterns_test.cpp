// Sources, patterns and groups, by their pixels.
#include "support/graphics_fixtures.h"

#include <cmath>

namespace
{
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::JuceGraphicsEnvironment);

using kivtest::near;
using kivtest::pixel;

// solid() holds only while the current source is a solid colour. With a gradient or a surface set,
// the cast gives null and may not be dereferenced. Call it again after setting a source, as the
// pattern may be another one.
struct Patterns : kivtest::DrawingTest<100, 40> {
    const t_jpattern_solid &solid() const { return *dynamic_cast<t_jpattern_solid *>(g->state->source); }
};

TEST_F(Patterns, SolidSourceKeepsValuesAndRoundsTheColour)
{
    // The pattern keeps 2 and -1 as given, while the drawing colour is limited to the range of a
    // byte: 2 becomes 255, 0.5 * 255 = 127.5 rounds to 128, and -1 becomes 0.
    jgraphics_set_source_rgba(g, 2, 0.5, -1, 1);
    EXPECT_EQ(solid().red, 2);
    EXPECT_EQ(solid().blue, -1);
    EXPECT_EQ(g->state->currentcolour, juce::Colour(255, 128, 0));
    jgraphics_paint(g);
    EXPECT_EQ(pixel(surface, 50, 20), juce::Colour(255, 128, 0));

    t_jrgba c{0, 0, 1, 1};
    jgraphics_set_source_jrgba(g, &c);
    EXPECT_EQ(g->state->currentcolour, juce::Colours::blue);
    jgraphics_set_source_jrgba(g, nullptr); // nothing
    EXPECT_EQ(g->state->currentcolour, juce::Colours::blue);
    jgraphics_set_source_rgb(g, 0, 1, 0);
    EXPECT_EQ(solid().alpha, 1);
}

TEST_F(Patterns, ColourTransformOfTheState)
{
    jgraphics_save(g);
    // Scaling comes first and the offset is added to the result: 1 * 0.5 + 0.1 = 0.6. The other
    // order would give 0.55. Both calls must precede the source, since the values are worked out
    // when it is set.
    jgraphics_scale_source_rgba(g, 0.5, 0.5, 0.5, 1);
    jgraphics_translate_source_rgba(g, 0.1, 0, 0, 0);
    jgraphics_set_source_rgba(g, 1, 1, 1, 1);
    EXPECT_DOUBLE_EQ(solid().red, 0.6);
    EXPECT_DOUBLE_EQ(solid().green, 0.5);
    EXPECT_DOUBLE_EQ(solid().blue, 0.5);
    jgraphics_paint(g);
    EXPECT_EQ(pixel(surface, 1, 1), juce::Colour(153, 128, 128));
    jgraphics_restore(g);
    // The source is set again after the restore to show that the colour is now taken unchanged.
    jgraphics_set_source_rgba(g, 1, 1, 1, 1);
    EXPECT_EQ(solid().red, 1); // the transform went with the state
}

TEST_F(Patterns, OpacityOfOneOperationDoesNotCarryOver)
{
    jgraphics_set_source_rgba(g, 1, 0, 0, 1);
    jgraphics_rectangle(g, 0, 0, 10, 10);
    // The fill also uses up the path. If the first rectangle stayed in it, the full fill below
    // would cover it again and its alpha would be 255 and not about 128.
    jgraphics_fill_with_alpha(g, 0.5);
    jgraphics_rectangle(g, 20, 0, 10, 10);
    jgraphics_fill(g);
    EXPECT_NEAR(pixel(surface, 5, 5).getAlpha(), 128, 1);
    EXPECT_EQ(pixel(surface, 25, 5).getAlpha(), 255);

    t_jsurface *red = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 4, 4);
    t_jgraphics *rg = jgraphics_create(red);
    jgraphics_set_source_rgb(rg, 1, 0, 0);
    jgraphics_paint(rg);
    jgraphics_destroy(rg);
    jgraphics_set_source_surface(g, red, 0, 0);
    // Painting twice shows that the opacity is not kept with the source: if it were, the second
    // pass would give about 64.
    for (int i = 0; i < 2; i++) {
        // Without clearing, the second layer would lie over the first and the alpha would rise to
        // about 191.
        clear();
        jgraphics_paint_with_alpha(g, 0.5);
        EXPECT_NEAR(pixel(surface, 50, 20).getAlpha(), 128, 1) << i;
    }
    jgraphics_surface_destroy(red);
}

TEST_F(Patterns, SurfaceSourcePlacedAndRepeated)
{
    t_jsurface *tile = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 4, 4);
    // Only this pixel is coloured. Placed at (10, 20) and repeated every 4 pixels, it shows up at
    // (14, 24) and, backwards, at (6, 16).
    jgraphics_image_surface_set_pixel(tile, 0, 0, {0, 0, 1, 1});
    jgraphics_set_source_surface(g, tile, 10, 20);
    EXPECT_EQ(jgraphics_pattern_get_surface(g->state->source), tile);
    EXPECT_EQ(jgraphics_pattern_get_type(g->state->source), JGRAPHICS_PATTERN_TYPE_SURFACE);
    // The reported extend is NONE, yet painting repeats the surface in all directions, as the
    // pixels below show.
    EXPECT_EQ(jgraphics_pattern_get_extend(g->state->source), JGRAPHICS_EXTEND_NONE);
    jgraphics_paint(g);
    EXPECT_EQ(pixel(surface, 10, 20), juce::Colours::blue);
    EXPECT_EQ(pixel(surface, 11, 20).getAlpha(), 0);
    EXPECT_EQ(pixel(surface, 14, 24), juce::Colours::blue); // tiled
    EXPECT_EQ(pixel(surface, 6, 16), juce::Colours::blue);
    jgraphics_surface_destroy(tile);
    EXPECT_EQ(jgraphics_pattern_get_surface(nullptr), nullptr);
}

TEST_F(Patterns, SourceTransformIsCapturedWhenSet)
{
    t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 10, 0);
    jgraphics_pattern_add_color_stop_rgba(p, 0, 1, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(p, 1, 0, 0, 1, 1);
    jgraphics_set_source(g, p);
    // Moves the user space between the two calls, so that a second capture would no longer be the
    // identity.
    jgraphics_translate(g, 50, 0);
    jgraphics_set_source(g, p); // the same pattern: the first capture stays
    EXPECT_TRUE(g->state->sourcetransform.isIdentity());
    jgraphics_identity_matrix(g);
    jgraphics_paint(g);
    EXPECT_TRUE(near(pixel(surface, 0, 5), juce::Colours::red, 20));
    // The gradient ends at x = 10, and 60 lies beyond it, where the last colour goes on.
    EXPECT_TRUE(near(pixel(surface, 60, 5), juce::Colours::blue, 20));
    jgraphics_pattern_destroy(p);
}

TEST_F(Patterns, GradientsByPixels)
{
    t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 100, 0);
    EXPECT_EQ(jgraphics_pattern_get_type(p), JGRAPHICS_PATTERN_TYPE_LINEAR);
    EXPECT_EQ(jgraphics_pattern_get_extend(p), JGRAPHICS_EXTEND_PAD);
    jgraphics_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 1);
    // Puts the colour halfway between the stops at 0.2 of the length. From there to the end at 100
    // the rest is spread evenly, so x = 60 has 0.75 of white, about 191.
    jgraphics_pattern_add_color_for_proportion(p, 0.2);
    jgraphics_set_source(g, p);
    jgraphics_paint(g);
    EXPECT_NEAR(pixel(surface, 20, 5).getRed(), 128, 6); // the midpoint moved to 20
    EXPECT_NEAR(pixel(surface, 60, 5).getRed(), 191, 8);
    jgraphics_pattern_destroy(p);

    t_jpattern *r = jgraphics_pattern_create_radial(50, 20, 0, 70, 20, 20);
    EXPECT_EQ(jgraphics_pattern_get_type(r), JGRAPHICS_PATTERN_TYPE_RADIAL);
    jgraphics_pattern_add_color_stop_rgba(r, 0, 1, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(r, 1, 0, 0, 1, 1);
    jgraphics_set_source(g, r);
    jgraphics_paint(g);
    EXPECT_TRUE(near(pixel(surface, 50, 20), juce::Colours::red, 16));
    // This point is 45 from the centre, well past the end of the gradient.
    EXPECT_TRUE(near(pixel(surface, 95, 20), juce::Colours::blue, 4)); // padded beyond the end
    jgraphics_pattern_destroy(r);

    // A gradient with no stop paints nothing; with one, its colour.
    clear();
    t_jpattern *none = jgraphics_pattern_create_linear(0, 0, 100, 0);
    jgraphics_set_source(g, none);
    jgraphics_paint(g);
    EXPECT_EQ(kivtest::count_covered(surface), 0);
    // The pattern is already the source, and the stop added now shows in the next paint. The state
    // thus refers to the pattern and does not hold a copy of its stops.
    jgraphics_pattern_add_color_stop_rgba(none, 0.5, 0, 1, 0, 1);
    jgraphics_paint(g);
    EXPECT_EQ(pixel(surface, 90, 5), juce::Colours::lime);
    jgraphics_pattern_destroy(none);
    // A gradient of no length, or one whose stops start late, still paints.
    t_jpattern *flat = jgraphics_pattern_create_linear(5, 5, 5, 5);
    jgraphics_pattern_add_color_stop_rgba(flat, 0.3, 1, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(flat, 0.6, 0, 0, 1, 1);
    jgraphics_set_source(g, flat);
    jgraphics_paint(g);
    EXPECT_EQ(pixel(surface, 0, 0), juce::Colours::blue);
    jgraphics_pattern_destroy(flat);
}

TEST_F(Patterns, PatternMatrixAndStopsOfOtherTypes)
{
    t_jpattern *p = jgraphics_pattern_create_rgba(1, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(p, 0.5, 0, 0, 1, 1); // ignored
    // On a pattern the later call acts last: the offset 5 is doubled to 10 by the scale. The
    // context's own translate and scale combine the other way round, leaving the offset unscaled.
    jgraphics_pattern_translate(p, 5, 7);
    jgraphics_pattern_scale(p, 2, 2);
    t_jmatrix m;
    jgraphics_pattern_get_matrix(p, &m);
    EXPECT_EQ(m.x0, 10);
    EXPECT_EQ(m.yy, 2);
    jgraphics_pattern_identity_matrix(p);
    jgraphics_pattern_get_matrix(p, &m);
    EXPECT_EQ(m.x0, 0);
    jgraphics_pattern_set_extend(p, JGRAPHICS_EXTEND_REFLECT);
    EXPECT_EQ(jgraphics_pattern_get_extend(p), JGRAPHICS_EXTEND_REFLECT);
    jgraphics_pattern_translate(nullptr, 1, 1); // ignored
    // Returns the same pattern with one more reference, so each of the two holders has to call
    // destroy once.
    EXPECT_EQ(jgraphics_pattern_reference(p), p);
    EXPECT_EQ(p->refcount, 2);
    jgraphics_pattern_destroy(p);
    jgraphics_pattern_destroy(p);
    jgraphics_pattern_destroy(nullptr);
}

TEST_F(Patterns, SharedCheckerboard)
{
    jgraphics_init();
    jgraphics_set_source_shared(g);
    jgraphics_paint(g);
    EXPECT_EQ(pixel(surface, 0, 0), juce::Colours::black);
    EXPECT_EQ(pixel(surface, 1, 0), juce::Colours::white);
    // 9 leaves 1 when divided by 8, so (9, 8) repeats (1, 0) and (9, 9) repeats (1, 1).
    EXPECT_EQ(pixel(surface, 9, 8), juce::Colours::white); // repeated every 8 pixels
    EXPECT_EQ(pixel(surface, 9, 9), juce::Colours::black);
}

TEST(Groups, DrawnIntoATemporarySurface)
{
    juce::Image image(juce::Image::ARGB, 40, 40, true);
    juce::Graphics paintgraphics(image);
    // The view is 20 by 20 in user units and is drawn at twice the size, so it fills the image of
    // 40 by 40.
    t_jgraphics *g = jgraphics_create_internal(paintgraphics, juce::AffineTransform::scale(2), 20, 20);
    jgraphics_push_group(g);
    t_jsurface *group = jgraphics_get_group_target(g);
    EXPECT_EQ(jgraphics_image_surface_get_width(group), 40); // the view's size in device pixels
    jgraphics_set_source_rgba(g, 0, 0, 1, 1);
    // Five units become ten device pixels, so (2, 2) is covered and (30, 30) is not.
    jgraphics_rectangle(g, 0, 0, 5, 5);
    jgraphics_fill(g);
    EXPECT_EQ(image.getPixelAt(2, 2).getAlpha(), 0); // not yet in the view
    jgraphics_pop_group_to_source(g);
    EXPECT_EQ(jgraphics_get_group_target(g), jgraphics_get_target(g));
    jgraphics_paint_with_alpha(g, 0.5);
    // Half the opacity of full blue: alpha 0x80 with the colour unchanged.
    EXPECT_TRUE(near(image.getPixelAt(2, 2), juce::Colour(0x800000ffu), 2));
    EXPECT_EQ(image.getPixelAt(30, 30).getAlpha(), 0);

    jgraphics_push_group(g);
    jgraphics_set_source_rgb(g, 0, 1, 0);
    jgraphics_paint(g);
    t_jsurface *kept = jgraphics_pop_group_surface(g);
    // The context goes first on purpose: the popped surface must not depend on it.
    jgraphics_destroy(g);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->refcount, 1); // the caller's alone, valid after the context
    EXPECT_EQ(pixel(kept, 3, 3), juce::Colours::lime);
    jgraphics_surface_destroy(kept);

    // Over an image surface the group has the surface's size, under any
    // user transform.
    t_jsurface *target = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 30, 20);
    t_jgraphics *onimage = jgraphics_create(target);
    // A group sized in user units would be 3 by 2 here, and one enlarged by the scale 300 by 200.
    jgraphics_scale(onimage, 10, 10);
    jgraphics_push_group(onimage);
    EXPECT_EQ(jgraphics_image_surface_get_width(jgraphics_get_group_target(onimage)), 30);
    EXPECT_EQ(jgraphics_image_surface_get_height(jgraphics_get_group_target(onimage)), 20);
    jgraphics_set_source_rgb(onimage, 0, 1, 0);
    jgraphics_rectangle(onimage, 1, 1, 1, 1);
    jgraphics_fill(onimage);
    jgraphics_pop_group_to_source(onimage);
    // The square covers pixels 10 to 20 in the group. It must come back without being scaled
    // again, which would move it to 100 and out of the surface.
    jgraphics_paint(onimage);
    EXPECT_EQ(pixel(target, 15, 15), juce::Colours::lime);
    EXPECT_EQ(pixel(target, 5, 5).getAlpha(), 0);
    jgraphics_destroy(onimage);
    jgraphics_surface_destroy(target);

    // Without a group there is nothing to pop.
    t_jgraphics *plain = jgraphics_create(nullptr);
    EXPECT_EQ(jgraphics_pop_group(plain), nullptr);
    EXPECT_EQ(jgraphics_pop_group_surface(plain), nullptr);
    jgraphics_push_group(plain);
    EXPECT_EQ(jgraphics_image_surface_get_width(jgraphics_get_group_target(plain)), 1);
    // Popping hands the pattern to the caller, who destroys it.
    t_jpattern *p = jgraphics_pop_group(plain);
    ASSERT_NE(p, nullptr);
    jgraphics_pattern_destroy(p);
    jgraphics_destroy(plain);
}

} // namespace
