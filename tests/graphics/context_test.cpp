// Drawing contexts and their state stack, matrices and the user transform.
#include "support/graphics_fixtures.h"
#include "support/kernel_fixtures.h"

#include <cmath>

namespace
{
// Exercises a drawing context from creation to release: its defaults, the saved states, dashes,
// the user transform and the matrix functions beneath it. Most tests draw nothing and read the
// state directly; those that draw check pixels, to show that the toolkit's graphics followed the
// context. The DrawingTest fixture supplies the context g and its 40 by 40 surface. Contexts and
// surfaces are counted references, so each context a test creates needs its own jgraphics_destroy.
// Transforms compose with the newest applied first to a point, while the matrix functions append.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::JuceGraphicsEnvironment);

using Context = kivtest::DrawingTest<40, 40>;

TEST_F(Context, DefaultsAndOwnSurface)
{
    EXPECT_EQ(jgraphics_get_target(g), surface);
    EXPECT_EQ(surface->refcount, 3); // ours, the context's and its state's
    EXPECT_EQ(jgraphics_get_line_width(g), 1.0);
    EXPECT_EQ(jgraphics_get_line_cap(g), JGRAPHICS_LINE_CAP_BUTT);
    EXPECT_EQ(jgraphics_get_line_join(g), JGRAPHICS_LINE_JOIN_MITER);
    EXPECT_EQ(jgraphics_get_fill_rule(g), JGRAPHICS_FILL_RULE_WINDING);
    ASSERT_NE(g->state->source, nullptr);
    EXPECT_EQ(jgraphics_pattern_get_type(g->state->source), JGRAPHICS_PATTERN_TYPE_SOLID);

    // Without a surface the context makes one of 1 by 1 pixel, held by the context and its state,
    // so the test has no reference of its own to release.
    t_jgraphics *own = jgraphics_create(nullptr);
    t_jsurface *s = jgraphics_get_target(own);
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 1);
    EXPECT_EQ(jgraphics_image_surface_get_height(s), 1);
    EXPECT_EQ(s->refcount, 2); // the context alone holds it
    jgraphics_rectangle(own, 0, 0, 1, 1);
    jgraphics_fill(own);
    EXPECT_TRUE(kivtest::near(kivtest::pixel(s, 0, 0), juce::Colours::black, 3));
    EXPECT_EQ(jgraphics_reference(own), own);
    jgraphics_destroy(own);
    // The extra reference from jgraphics_reference keeps the context alive through the first
    // destroy, which is why its count may still be read here. The second destroy releases it.
    EXPECT_EQ(own->refcount, 1);
    jgraphics_destroy(own);
    jgraphics_destroy(nullptr);
}

TEST_F(Context, SaveAndRestoreTheState)
{
    jgraphics_set_line_width(g, 3);
    jgraphics_set_source_rgba(g, 1, 0, 0, 1);
    jgraphics_save(g);
    jgraphics_set_line_width(g, 7);
    jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_ROUND);
    double dashes[] = {4, 2};
    jgraphics_set_dash(g, dashes, 2, 1);
    jgraphics_translate(g, 10, 10);
    jgraphics_set_source_rgba(g, 0, 0, 1, 1);
    // Line width, cap, dashes, transform and source were all changed since the save and come back
    // together.
    jgraphics_restore(g);
    EXPECT_EQ(jgraphics_get_line_width(g), 3);
    EXPECT_EQ(jgraphics_get_line_cap(g), JGRAPHICS_LINE_CAP_BUTT);
    EXPECT_EQ(g->state->dashcount, 0);
    EXPECT_TRUE(g->state->usertransform.isIdentity());
    EXPECT_EQ(g->state->currentcolour, juce::Colours::red);

    // Drawing after the restore paints with the saved source.
    jgraphics_rectangle(g, 0, 0, 10, 10);
    jgraphics_fill(g);
    // Reads a pixel as well as the stored colour, because the toolkit's own graphics must also
    // have gone back from blue to red.
    EXPECT_EQ(kivtest::pixel(surface, 5, 5), juce::Colour(0xffff0000));

    jgraphics_restore(g); // nothing saved: nothing changes
    EXPECT_EQ(jgraphics_get_line_width(g), 3);

    jgraphics_save(g);
    jgraphics_save(g);
    jgraphics_save(g);
    jgraphics_restore(g);
    jgraphics_restore(g);
    // Three saves less two restores leave one state open, and the fixture ends with it still
    // saved.
    EXPECT_EQ(g->saved.size(), 1u); // freed with the context
}

TEST_F(Context, ToolkitStackMovesWithTheContext)
{
    // A clip inside a save ends with its restore.
    jgraphics_save(g);
    jgraphics_clip(g, 0, 0, 10, 10);
    jgraphics_restore(g);
    jgraphics_set_source_rgb(g, 0, 1, 0);
    jgraphics_paint(g);
    // Pixel 30, 30 lies outside the 10 by 10 clip, so it turns green only if the restore removed
    // the clip.
    EXPECT_EQ(kivtest::pixel(surface, 30, 30), juce::Colour(0xff00ff00));

    // Two contexts over one surface share its toolkit graphics.
    t_jgraphics *other = jgraphics_create(surface);
    EXPECT_EQ(jgraphics_toolkit(other), jgraphics_toolkit(g));
    jgraphics_destroy(other);
}

TEST_F(Context, DashesAreStoredOrRefused)
{
    double dashes[] = {4, 2};
    jgraphics_set_dash(g, dashes, 2, 0.5);
    ASSERT_EQ(g->state->dashcount, 2);
    EXPECT_EQ(g->state->dashes[0], 4.0f);
    // A count of 0 is valid even with a null array: it clears the dashes and still stores the
    // offset.
    jgraphics_set_dash(g, nullptr, 0, 5);
    EXPECT_EQ(g->state->dashcount, 0);
    EXPECT_EQ(g->state->dashoffset, 5);

    // Sets a known state, two dashes at offset 0, so that a refused call storing its offset 9
    // would be noticed.
    jgraphics_set_dash(g, dashes, 2, 0);
    // Refused are dashes that are all zero, one below zero, one that is no number, a null array
    // with a count, and a negative count.
    double zeros[] = {0, 0}, negative[] = {3, -1}, nan[] = {NAN};
    struct Case {
        double *d;
        int32_t n;
    } bad[] = {{zeros, 2}, {negative, 2}, {nan, 1}, {nullptr, 2}, {dashes, -1}};
    for (const Case &c : bad) {
        // Takes out rows posted earlier, so the one row counted below belongs to this refusal.
        console_rows();
        jgraphics_set_dash(g, c.d, c.n, 9);
        EXPECT_EQ(g->state->dashcount, 2); // the previous dashes stay
        EXPECT_EQ(g->state->dashoffset, 0);
        EXPECT_EQ(console_texts(1).size(), 1u) << c.n;
    }
}

TEST(Matrices, OperationsAndSinglePrecision)
{
    t_jmatrix m;
    jgraphics_matrix_init_translate(&m, 5, 7);
    // The scale comes after the translation already there, so the offsets are scaled too: 5 * 2 =
    // 10 and 7 * 3 = 21.
    jgraphics_matrix_scale(&m, 2, 3);
    EXPECT_EQ(m.xx, 2);
    EXPECT_EQ(m.yy, 3);
    EXPECT_EQ(m.x0, 10);
    EXPECT_EQ(m.y0, 21);

    jgraphics_matrix_init(&m, 0.1, 0, 0, 1, 0, 0);
    EXPECT_EQ(m.xx, 0.1);
    // Moving by 0 still passes the matrix through single precision, so 0.1 becomes the nearest
    // float; init above kept the double.
    jgraphics_matrix_translate(&m, 0, 0);
    EXPECT_EQ(m.xx, (double)0.1f);

    t_jmatrix zero = {0, 0, 0, 0, 0, 0};
    jgraphics_matrix_invert(&zero); // singular: unchanged
    EXPECT_EQ(zero.xx, 0);
    EXPECT_EQ(zero.x0, 0);

    t_jmatrix a, b, r;
    jgraphics_matrix_init_scale(&a, 2, 2);
    jgraphics_matrix_init_translate(&b, 10, 0);
    jgraphics_matrix_multiply(&r, &a, &b); // scale, then translate
    double x = 1, y = 1;
    // 1, 1 is scaled to 2, 2 and then moved to 12, 2. In the other order below, 1 + 10 is doubled
    // to 22.
    jgraphics_matrix_transform_point(&r, &x, &y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 2);
    jgraphics_matrix_multiply(&r, &b, &a); // translate, then scale
    x = 1, y = 1;
    jgraphics_matrix_transform_point(&r, &x, &y);
    EXPECT_EQ(x, 22);

    // x and y still hold the mapped point 22, 2, which the inverse takes back to 1, 1.
    jgraphics_matrix_invert(&r);
    jgraphics_matrix_transform_point(&r, &x, &y);
    EXPECT_NEAR(x, 1, 1e-6);
    EXPECT_NEAR(y, 1, 1e-6);

    jgraphics_matrix_init_rotate(&m, M_PI / 2); // clockwise on screen
    x = 1, y = 0;
    jgraphics_matrix_transform_point(&m, &x, &y);
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, 1, 1e-6);
}

// (ux, uy) maps to (px, py) in path coordinates and back.
void expect_maps(t_jgraphics *g, double ux, double uy, double px, double py)
{
    // The calls convert in place, so copies are used. The way back starts from the point just
    // mapped, not from px and py.
    double x = ux, y = uy;
    jgraphics_user_to_device(g, &x, &y);
    EXPECT_NEAR(x, px, 1e-5);
    EXPECT_NEAR(y, py, 1e-5);
    jgraphics_device_to_user(g, &x, &y);
    EXPECT_NEAR(x, ux, 1e-5);
    EXPECT_NEAR(y, uy, 1e-5);
}

TEST_F(Context, UserTransformAndItsInverse)
{
    jgraphics_translate(g, 10, 20);
    jgraphics_scale(g, 2, 2);
    // The scale, added last, acts first: 1, 1 becomes 2, 2 and then moves by 10, 20.
    expect_maps(g, 1, 1, 12, 22);
    jgraphics_rotate(g, M_PI / 2);
    // Rotation turns 1, 0 into 0, 1, the scale makes it 0, 2, and the move gives 10, 22.
    expect_maps(g, 1, 0, 10, 22);

    t_jmatrix m;
    // Filled with other values first, so the identity read below must have been written by
    // jgraphics_get_matrix.
    jgraphics_matrix_init_translate(&m, 3, 4);
    jgraphics_identity_matrix(g);
    jgraphics_get_matrix(g, &m);
    EXPECT_EQ(m.xx, 1);
    EXPECT_EQ(m.yx, 0);
    EXPECT_EQ(m.x0, 0);

    jgraphics_matrix_init_translate(&m, 3, 4);
    jgraphics_set_matrix(g, &m);
    jgraphics_matrix_init_scale(&m, 2, 2);
    jgraphics_transform(g, &m); // the scale applies first
    // 1, 1 doubles to 2, 2 and moves by 3, 4 to 5, 6. The earlier translation, scale and rotation
    // are gone.
    expect_maps(g, 1, 1, 5, 6);

    // The device transform is not part of either mapping.
    t_jgraphics *z = jgraphics_create_zoomed(surface, 2);
    double x = 3, y = 3;
    jgraphics_user_to_device(z, &x, &y);
    // The zoom of 2 is kept in the device transform, so the point stays at 3, 3.
    EXPECT_EQ(x, 3);
    EXPECT_NEAR(jgraphics_scale_factor_from_transform(z->state->devicetransform), 2.0, 1e-6);
    EXPECT_EQ(jgraphics_scale_factor_from_transform({}), 1.0);
    jgraphics_destroy(z);
}

TEST(ContextModule, RetiredSettingsSaySo)
{
    console_rows();
    jgraphics_setdebugrepaints(1);
    jgraphics_setcoalescerepaintrectangles(1);
    jgraphics_settriggerrepaintsfrommainthread(1);
    const auto rows = console_rows();
    EXPECT_TRUE(posted(rows, "debugrepaints message is no longer supported!", 1));
    EXPECT_TRUE(posted(rows, "coalescerepaintrectangles message is no longer supported!", 1));
    EXPECT_TRUE(posted(rows, "triggerrepaintsfrommainthread message is no longer supported!", 1));
    EXPECT_EQ(jgraphics_system_canantialiastexttotransparentbg(), 1);
}

TEST(ContextModule, ComponentGraphicsContext)
{
    juce::Image image(juce::Image::ARGB, 20, 20, true);
    juce::Graphics paintgraphics(image);
    t_jgraphics *g = jgraphics_create_internal(paintgraphics, juce::AffineTransform::scale(2), 10, 10);
    // The size recorded is the one passed in, in the component's units, not the image's 20 pixels.
    EXPECT_EQ(g->target->recordedwidth, 10);
    jgraphics_rectangle(g, 0, 0, 5, 5);
    jgraphics_fill(g);
    jgraphics_destroy(g);
    // The 5 by 5 square doubles to pixels 0 to 9 each way, so 9, 9 is its last corner and 11, 11
    // stays clear.
    EXPECT_EQ(image.getPixelAt(9, 9), juce::Colours::black); // zoomed by the component's transform
    EXPECT_EQ(image.getPixelAt(11, 11).getAlpha(), 0);
}

} // namespace
