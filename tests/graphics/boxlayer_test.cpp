// Cached box layers through a test view that keeps one layer per box and
// name, as the patcher view does: redrawn only when invalid or resized, at
// the view's zoom (at most 4) and the display's density.
#include "graphics/graphics_seams.h"
#include "kiv_jbox.h"
#include "support/graphics_fixtures.h"

#include <cstddef>
#include <map>
#include <utility>

namespace
{
// Drives the jbox layer calls against a hand-made box and view, and looks at the layer's surface,
// its flags and the pixels painted. The jbox calls reach the view through its named methods and
// its zoomfactor attribute, and the box through patching_rect, so both classes must register
// exactly those names. The context being painted comes by another way, the callback set with
// gfxseam_set_views. A drawing is opened by jbox_start_layer, closed by jbox_end_layer and then
// painted; a null context from the start means there is nothing to draw or to close.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::JuceGraphicsEnvironment);

using kivtest::pixel;

// The t_object has to stay first, because b() casts the whole struct to one.
struct TestBox {
    t_object ob;
    double rect[4];
};

struct TestView {
    t_object ob;
    double zoomfactor;
    double scale;
    t_jgraphics *painting;
    // A pointer, since the view is allocated through the C object functions: SetUp creates the map
    // and TearDown deletes it.
    std::map<std::pair<t_object *, t_symbol *>, t_boxlayer *> *layers;
    long invalidations;
};

// The slot is a reference into the map, so a new layer is stored by the assignment and the next
// call with the same box and name returns it.
void *view_getboxlayer(TestView *v, t_object *box, t_symbol *name)
{
    auto &slot = (*v->layers)[{box, name}];
    if (!slot)
        slot = boxlayer_new(box);
    return slot;
}

// A null name matches each layer of the box; layers of other boxes are left alone.
void *view_invalidate(TestView *v, t_object *box, t_symbol *name)
{
    v->invalidations++;
    for (auto &[key, layer] : *v->layers)
        if (key.first == box && (!name || key.second == name))
            object_method(layer, gensym("invalidate"));
    return nullptr;
}

void *view_invalidateall(TestView *v, t_object *box, t_symbol *)
{
    return view_invalidate(v, box, nullptr);
}

// Looks up with find, so an unknown name adds no entry. The layer is freed before the erase, which
// ends the iterator's validity.
void *view_remove(TestView *v, t_object *box, t_symbol *name)
{
    auto it = v->layers->find({box, name});
    if (it != v->layers->end()) {
        object_free(it->second);
        v->layers->erase(it);
    }
    return nullptr;
}

void *view_scale(TestView *v, double *out)
{
    *out = v->scale;
    return nullptr;
}

t_kivclass *box_class()
{
    // The static makes the class once, on the first call; later tests get the same pointer.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("boxlayertest_box", nullptr, nullptr, sizeof(TestBox), nullptr, 0);
        class_addattr(k, attr_offset_array_new("patching_rect", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                               offsetof(TestBox, rect)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

t_kivclass *view_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("boxlayertest_view", nullptr, nullptr, sizeof(TestView), nullptr, 0);
        class_addattr(k, attr_offset_new("zoomfactor", gensym("float64"), 0, nullptr, nullptr,
                                         offsetof(TestView, zoomfactor)));
        // A_CANT marks a method that takes plain C arguments instead of atoms, so each signature
        // must agree with what the caller passes.
        class_addmethod(k, (method)view_getboxlayer, "getboxlayer", A_CANT, 0);
        class_addmethod(k, (method)view_invalidate, "invalidateboxlayer", A_CANT, 0);
        class_addmethod(k, (method)view_invalidateall, "invalidateallboxlayers", A_CANT, 0);
        class_addmethod(k, (method)view_remove, "removeboxlayer", A_CANT, 0);
        class_addmethod(k, (method)view_scale, "getdevicescalefactor", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class BoxLayers : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        boxlayer_initclass();
        box = (TestBox *)object_alloc(box_class());
        box->rect[0] = box->rect[1] = 0;
        box->rect[2] = 120, box->rect[3] = 30;
        view = (TestView *)object_alloc(view_class());
        view->zoomfactor = 1;
        view->scale = 1;
        view->painting = nullptr;
        view->layers = new std::map<std::pair<t_object *, t_symbol *>, t_boxlayer *>;
        view->invalidations = 0;
        // Static, so the table whose address is handed over outlives SetUp. A null painting
        // context stands for a view that is not painting.
        static const t_gfxseam_views views = {[](t_object *v) { return ((TestView *)v)->painting; }};
        gfxseam_set_views(&views);
    }
    void TearDown() override
    {
        // The map holds bare pointers, so the layers are freed one by one before it goes. Layers
        // removed during a test have left the map and are not freed twice.
        for (auto &[key, layer] : *view->layers)
            object_free(layer);
        delete view->layers;
        object_free(view);
        object_free(box);
        gfxseam_set_views(nullptr);
    }
    t_boxlayer *layer(t_symbol *name) { return (*view->layers)[{b(), name}]; }
    t_object *b() { return (t_object *)box; }
    t_object *v() { return (t_object *)view; }
    TestBox *box = nullptr;
    TestView *view = nullptr;
    t_symbol *bg = gensym("background");
};

TEST_F(BoxLayers, RedrawnOnlyWhenInvalidOrResized)
{
    t_jgraphics *g = jbox_start_layer(b(), v(), bg, 100, 50);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(jbox_end_layer(b(), v(), bg), 0);
    EXPECT_EQ(jbox_end_layer(b(), v(), bg), -1); // no drawing open
    // Same size and still valid: null tells the caller to keep the cached picture, and no
    // jbox_end_layer is due.
    EXPECT_EQ(jbox_start_layer(b(), v(), bg, 100, 50), nullptr);

    jbox_invalidate_layer(b(), v(), bg);
    EXPECT_EQ(layer(bg)->invalid, 1);
    ASSERT_NE(jbox_start_layer(b(), v(), bg, 100, 50), nullptr);
    jbox_end_layer(b(), v(), bg);
    // A new size redraws; so does invalidating every layer of the box.
    ASSERT_NE(jbox_start_layer(b(), v(), bg, 100, 60), nullptr);
    jbox_end_layer(b(), v(), bg);
    jbox_invalidate_layer(b(), v(), nullptr);
    ASSERT_NE(jbox_start_layer(b(), v(), bg, 100, 60), nullptr);
    jbox_end_layer(b(), v(), bg);

    // A zero dimension comes from the box's rectangle; both 0 and an empty
    // rectangle give no surface.
    ASSERT_NE(jbox_start_layer(b(), v(), bg, 0, 10), nullptr);
    // The width 0 was replaced by the box's 120, and at zoom 1 and density 1 that is also the
    // pixel width.
    EXPECT_EQ(jgraphics_image_surface_get_width(layer(bg)->surface), 120);
    jbox_end_layer(b(), v(), bg);
    box->rect[2] = box->rect[3] = 0;
    EXPECT_EQ(jbox_start_layer(b(), v(), bg, 0, 0), nullptr);
    // The 120 pixel surface of the previous drawing is not kept when the size comes out empty.
    EXPECT_EQ(layer(bg)->surface, nullptr);

    EXPECT_EQ(jbox_start_layer(nullptr, v(), bg, 10, 10), nullptr);
    EXPECT_EQ(jbox_start_layer(b(), nullptr, bg, 10, 10), nullptr);
    EXPECT_EQ(jbox_end_layer(b(), v(), nullptr), -1);
    jbox_remove_layer(b(), v(), bg);
    // Asks with count, because layer() would itself insert an entry for the missing name.
    EXPECT_EQ(view->layers->count({b(), bg}), 0u);
}

TEST_F(BoxLayers, ZoomAndDensitySizeThePixels)
{
    view->zoomfactor = 2;
    view->scale = 2;
    ASSERT_NE(jbox_start_layer(b(), v(), bg, 100, 50), nullptr);
    // 100 units * zoom 2 * density 2 = 400 pixels, and 50 units give 200.
    EXPECT_EQ(jgraphics_image_surface_get_width(layer(bg)->surface), 400);
    EXPECT_EQ(jgraphics_image_surface_get_height(layer(bg)->surface), 200);
    jbox_end_layer(b(), v(), bg);
    // A change of zoom or density that keeps the pixel size keeps the picture.
    view->zoomfactor = 4;
    view->scale = 1;
    // 4 * 1 equals the earlier 2 * 2, so the surface would again be 400 by 200 and nothing is
    // redrawn.
    EXPECT_EQ(jbox_start_layer(b(), v(), bg, 100, 50), nullptr);
    // Above 4 the layer is drawn at 4 (and scaled when painted).
    view->zoomfactor = 8;
    view->scale = 2;
    ASSERT_NE(jbox_start_layer(b(), v(), bg, 100, 50), nullptr);
    // Zoom 8 is held at 4, so 100 * 4 * 2 = 800. The layer keeps both numbers: drawingzoom for the
    // pixels, zoom for the view.
    EXPECT_EQ(jgraphics_image_surface_get_width(layer(bg)->surface), 800);
    EXPECT_EQ(jgraphics_image_surface_get_height(layer(bg)->surface), 400);
    EXPECT_EQ(layer(bg)->drawingzoom, 4);
    EXPECT_EQ(layer(bg)->zoom, 8);
    jbox_end_layer(b(), v(), bg);
}

TEST_F(BoxLayers, PaintedIntoTheViewsContext)
{
    view->zoomfactor = 2;
    t_jgraphics *lg = jbox_start_layer(b(), v(), bg, 10, 10);
    ASSERT_NE(lg, nullptr);
    jgraphics_set_source_rgba(lg, 1, 0, 0, 1);
    jgraphics_rectangle(lg, 0, 0, 5, 10); // left half, in patcher units
    jgraphics_fill(lg);
    jbox_end_layer(b(), v(), bg);

    EXPECT_EQ(jbox_paint_layer(b(), v(), bg, 0, 0), -1); // not painting
    t_jsurface *screen = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 40, 40);
    view->painting = jgraphics_create_zoomed(screen, 2);
    EXPECT_EQ(jbox_paint_layer(b(), v(), bg, 5, 5), 0);
    // Position 5, 5 at zoom 2 starts at pixel 10, 10. The 5 unit wide red half covers columns 10
    // to 19; column 22 is in the half left transparent.
    EXPECT_EQ(pixel(screen, 12, 15), juce::Colours::red);
    EXPECT_EQ(pixel(screen, 22, 15).getAlpha(), 0);
    EXPECT_EQ(kivtest::covered_span_x(screen, 15), std::make_pair(10, 19));
    EXPECT_EQ(jbox_paint_layer(b(), v(), gensym("other"), 0, 0), -1); // no surface
    jgraphics_destroy(view->painting);
    // Cleared so that the callback cannot hand out the destroyed context.
    view->painting = nullptr;
    jgraphics_surface_destroy(screen);
}
} // namespace
