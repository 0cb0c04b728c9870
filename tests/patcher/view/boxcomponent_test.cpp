// Box components without a display: placement from the box's rectangle,
// painting through a drawing context lent to the box (frame, inlets and
// outlets where the model places them, checked by pixels), hit tests, and
// boxes that paint nothing, post errors while painting, or have no size, an
// enormous one or far-away coordinates.
#include "support/view_fixtures.h"

#include "kiv_eventcontext.h"
#include "kiv_jbox.h"
#include "kiv_jgraphics.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// ---------------------------------------------------------------- box classes

struct TestBox {
    // First member, so that the object pointer handed to the methods can be read as a TestBox.
    t_jbox b;
    t_object *proxy; // the second inlet, when asked for
};

// The painted class fills its whole rectangle red; the erroring one posts
// an error and tries to fill far beyond itself; the blank one has no
// "paint" method at all.
const t_jrgba k_red{1, 0, 0, 1};

// Drawing coordinates start at the box's own corner, so only the size of the rectangle is used and
// its position is ignored.
void painted_paint(TestBox *x, t_object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r{};
    // Asked for this view, so the size is the one of the rectangle the view is showing, patching
    // or presentation.
    jbox_get_rect_for_view(&x->b.ob, view, &r);
    jgraphics_set_source_jrgba(g, &k_red);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
}

void erroring_paint(TestBox *x, t_object *view)
{
    object_error(&x->b.ob, "nothing to paint with");
    t_jgraphics *g = patcherview_get_jgraphics(view);
    jgraphics_set_source_jrgba(g, &k_red);
    // Runs from -100000 to 100000 on both axes. It covers the box and everything around it, so any
    // red outside the box means the component did not clip.
    jgraphics_rectangle(g, -1e5, -1e5, 2e5, 2e5);
    jgraphics_fill(g);
}

// Index 0 is painted, 1 blank, 2 erroring. The constructors below and the table in make_classes
// rely on this same order.
t_kivclass *s_classes[3];

// Shared by the three constructors. The class has to be in s_classes already, since the object is
// allocated from it.
void *testbox_make(t_kivclass *c, long argc, t_atom *argv)
{
    auto *x = static_cast<TestBox *>(object_alloc(c));
    if (!x)
        return nullptr;
    jbox_new(&x->b, JBOX_FLAG_DRAWFIRSTIN, argc, argv);
    x->b.heldobject = &x->b.ob;
    // The second argument carries the box's dictionary, from which the tests choose the number of
    // ports. Without it the box gets two inlets and one outlet.
    t_dictionary *d = argc > 1 ? reinterpret_cast<t_dictionary *>(atom_getobj(argv + 1)) : nullptr;
    t_atom_long ins = 2, outs = 1;
    if (d) {
        dictionary_getlong(d, sym("test_ins"), &ins);
        dictionary_getlong(d, sym("test_outs"), &outs);
    }
    // The box has one inlet of its own and the proxy adds the second. At most one proxy is made,
    // so a test_ins above 2 still gives two inlets.
    x->proxy = ins > 1 ? reinterpret_cast<t_object *>(proxy_new(x, 1, nullptr)) : nullptr;
    for (t_atom_long i = 0; i < outs; i++)
        outlet_new(x, nullptr);
    // Last, after the inlets and outlets exist.
    jbox_ready(&x->b);
    return x;
}

// A constructor is passed only a symbol and the arguments, not its class, so each class needs a
// function of its own to pick the right entry.
void *painted_new(t_symbol *, long argc, t_atom *argv)
{
    return testbox_make(s_classes[0], argc, argv);
}
void *blank_new(t_symbol *, long argc, t_atom *argv)
{
    return testbox_make(s_classes[1], argc, argv);
}
void *erroring_new(t_symbol *, long argc, t_atom *argv)
{
    return testbox_make(s_classes[2], argc, argv);
}

void testbox_free(TestBox *x)
{
    jbox_free(&x->b);
    // The proxy is a separate object that this struct owns; it is null for a box with fewer than
    // two inlets.
    if (x->proxy)
        object_free(x->proxy);
}

// The signature is lost in the cast, so nothing checks a function against the arguments it will be
// called with.
template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

void make_classes()
{
    // Called before each test, but the classes last for the whole process; a filled first entry
    // means all three were registered.
    if (s_classes[0])
        return;
    struct Def {
        const char *name;
        void *(*fn)(t_symbol *, long, t_atom *);
        void (*paint)(TestBox *, t_object *);
    } defs[] = {{"bctest_painted", painted_new, painted_paint},
                {"bctest_blank", blank_new, nullptr},
                {"bctest_erroring", erroring_new, erroring_paint}};
    for (int i = 0; i < 3; i++) {
        t_kivclass *c = class_new(defs[i].name, as_method(defs[i].fn), as_method(testbox_free),
                                  sizeof(TestBox), nullptr, A_GIMME, 0);
        jbox_initclass(c, 0);
        // The blank class is left without the method altogether, which is a different case from a
        // method that draws nothing.
        if (defs[i].paint)
            class_addmethod(c, as_method(defs[i].paint), "paint", A_CANT, 0);
        class_register(sym("box"), c);
        s_classes[i] = c;
    }
}

// ---------------------------------------------------------------- fixture

class BoxComponentTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        make_classes();
        patcher = kivtest::load_document("boxes.kivpat", 100, 100, 640, 480);
        ASSERT_TRUE(patcher);
        view = jpatcher_window_makeview(patcher, nullptr, 0);
        ASSERT_TRUE(view);
        // Tests start unlocked, where ports are drawn and can be hit; those about the locked view
        // switch it themselves.
        patcherview_set_locked(view, 0);
        canvas = patcherview_get_canvas(view);
        ASSERT_TRUE(canvas);
    }
    void TearDown() override
    {
        // The components were built on the canvas and the boxes, so they are destroyed while the
        // patcher still exists.
        owned.clear();
        if (patcher)
            object_free(patcher);
    }

    // Creates a box from its JSON by sending newobject to the patcher, the result coming back in
    // rv. The dictionary remains this function's and is freed here.
    t_object *newbox(const std::string &json)
    {
        t_dictionary *d = dictionary_fromjson(json.c_str());
        t_atom a = {}, rv = {};
        atom_setobj(&a, d);
        object_method_typed(patcher, sym("newobject"), 1, &a, &rv);
        object_free(d);
        return static_cast<t_object *>(atom_getobj(&rv));
    }

    // The canvas's component of the box, or one of the test's own.
    BoxComponent *component(t_object *box)
    {
        // Boxes can live in either of two layers, so both are searched before a component is made.
        for (juce::Component *layer : {canvas->getBoxLayer(), canvas->getBackgroundBoxLayer()})
            for (juce::Component *child : layer->getChildren())
                if (auto *b = dynamic_cast<BoxComponent *>(child); b && b->box == box)
                    return b;
        // Held by unique_ptr, so pointers returned earlier stay valid when the vector grows. A
        // test that frees a box itself must clear this vector first.
        owned.push_back(std::make_unique<BoxComponent>(*canvas, box));
        canvas->getBoxLayer()->addAndMakeVisible(*owned.back());
        owned.back()->updateComponentBounds();
        return owned.back().get();
    }

    // Paints directly, without going through any image the component keeps. Compare
    // paint_as_shown, which does go through it.
    static juce::Image paint(BoxComponent *c, int maxside = 600)
    {
        // Each side is held between 1 and maxside: a component without size still gets an image to
        // draw into, and an enormous one does not need memory for its full area. Only the top left
        // part is then seen.
        juce::Image img(juce::Image::ARGB, std::min(maxside, std::max(1, c->getWidth())),
                        std::min(maxside, std::max(1, c->getHeight())), true, juce::SoftwareImageType());
        juce::Graphics g(img);
        c->paintEntireComponent(g, false);
        return img;
    }

    t_object *patcher = nullptr, *view = nullptr;
    PatcherComponent *canvas = nullptr;
    std::vector<std::unique_ptr<BoxComponent>> owned;
};

// The two places take the class name and the four numbers of the rectangle. The id is fixed, so a
// second box in the same test needs its own JSON.
const char *k_box =
    R"({"box":{"kivclass":"%s","id":"obj-1","patching_rect":[%s],"test_ins":2,"test_outs":1}})";

std::string boxjson(const char *cls, const char *rect)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, k_box, cls, rect);
    return buf;
}

// Compares in steps of 0 to 255 and allows 3 per channel for rounding and blending. Alpha counts
// too, so a clear pixel never passes for opaque black.
bool near(juce::Colour c, const t_jrgba &want, int tol = 3)
{
    auto ch = [&](double v) { return int(std::lround(v * 255)); };
    return std::abs(c.getRed() - ch(want.red)) <= tol && std::abs(c.getGreen() - ch(want.green)) <= tol &&
           std::abs(c.getBlue() - ch(want.blue)) <= tol && std::abs(c.getAlpha() - ch(want.alpha)) <= tol;
}

::testing::AssertionResult pixel_is(const juce::Image &img, double x, double y, const t_jrgba &want)
{
    // Floor and not a plain cast: -0.5 becomes -1, outside the image, where a cast would give 0
    // and test the first pixel instead.
    const int px = int(std::floor(x)), py = int(std::floor(y));
    const juce::Colour c = img.getPixelAt(px, py);
    if (near(c, want))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << px << ", " << py << ") is " << c.toString() << ", expected rgba " << want.red
           << " " << want.green << " " << want.blue << " " << want.alpha;
}

const t_jrgba k_border{146 / 255.0, 146 / 255.0, 146 / 255.0, 1};
const t_jrgba k_clear{0, 0, 0, 0};

// ---------------------------------------------------------------- tests

TEST_F(BoxComponentTest, PlacedByTheBoxRectangleWithAMarginAtEveryZoom)
{
    t_object *box = newbox(boxjson("bctest_painted", "100, 50, 60, 30"));
    ASSERT_TRUE(box);
    BoxComponent *c = component(box);
    EXPECT_EQ(c->getObject(), box);
    EXPECT_EQ(c->getType(), sym("box"));
    EXPECT_EQ(BoxComponent::getMargin(), 7.0);
    EXPECT_FALSE(bool(c->getProperties()["selected"]));
    EXPECT_TRUE(bool(c->getProperties()["BoxComponent"]));
    double x, y, w, h;
    c->getBoundsCanvasRelative(x, y, w, h);
    // The margin of 7 is added on every side: 100 - 7 = 93, 50 - 7 = 43, 60 + 14 = 74 and 30 + 14
    // = 44.
    EXPECT_EQ(std::vector<double>({x, y, w, h}), std::vector<double>({93, 43, 74, 44}));
    for (double z : {1.0, 1.5, 2.0}) {
        patcherview_set_zoomfactor(view, z);
        c->updateComponentBounds();
        // Zoom 1.5 is the case where rounding matters, 7 * 1.5 being 10.5; the margin on screen is
        // a whole number of pixels.
        EXPECT_EQ(c->getMarginForScreen(), juce::roundToInt(7 * z)) << z;
        int px = 0, py = 0;
        // The expected position comes from the zoom controller, asked in the coordinates of the
        // component's parent, because that is what getPosition is relative to.
        canvas->getZoomController()->canvasToComponentPosition(c->getParentComponent(), 93, 43, px, py);
        EXPECT_EQ(c->getPosition(), juce::Point<int>(px, py)) << z;
        // The width may differ by one pixel, as edges are rounded to whole pixels: about 111 at
        // zoom 1.5.
        EXPECT_NEAR(c->getWidth(), 74 * z, 1) << z;
    }
    // A box in the presentation is placed by its presentation rectangle
    // while the view shows the presentation.
    patcherview_set_zoomfactor(view, 1.0);
    object_attr_setlong(box, sym("presentation"), 1);
    const t_rect pr{300, 200, 40, 20};
    jbox_set_presentation_rect(box, &pr);
    patcherview_set_presentation(view, 1);
    c->getBoundsCanvasRelative(x, y, w, h);
    // The same margin around the presentation rectangle: 300 - 7, 200 - 7, 40 + 14, 20 + 14.
    EXPECT_EQ(std::vector<double>({x, y, w, h}), std::vector<double>({293, 193, 54, 34}));
    patcherview_set_presentation(view, 0);
    c->getBoundsCanvasRelative(x, y, w, h);
    EXPECT_EQ(x, 93);
}

TEST_F(BoxComponentTest, PaintsTheBoxThenItsFrameInletsAndOutletsWhereTheModelPlacesThem)
{
    t_object *box = newbox(boxjson("bctest_painted", "100, 50, 60, 30"));
    ASSERT_TRUE(box);
    BoxComponent *c = component(box);
    const t_jrgba white{1, 1, 1, 1};
    // The colour expected of an unconnected port, computed with the library's own contrast
    // function against white.
    const t_jrgba contrast = jgraphics_jrgba_contrasting(&white, 0.21);
    for (double z : {1.0, 2.0}) {
        patcherview_set_zoomfactor(view, z);
        c->updateComponentBounds();
        const double m = c->getMarginForScreen();
        const juce::Image img = paint(c);
        // Turns box units into image pixels. At zoom 2 the margin is 14, so the middle (30, 15)
        // lands on (74, 44).
        auto at = [&](double u, double v) { return std::pair<double, double>(m + z * u, m + z * v); };
        // The box's own painting fills its inside; the frame lies over its
        // edge; the margin stays clear.
        auto [cx, cy] = at(30, 15);
        EXPECT_TRUE(pixel_is(img, cx, cy, k_red)) << z;
        // Half a unit inside the left edge, within the frame, which has to cover the red painted
        // before it.
        auto [bx, by] = at(0.5, 15);
        EXPECT_TRUE(pixel_is(img, bx, by, k_border)) << z;
        auto [ox, oy] = at(-4, 15);
        EXPECT_TRUE(pixel_is(img, ox, oy, k_clear)) << z;
        // Unconnected inlets hang from the top edge and outlets stand on
        // the bottom edge as half discs, at the model's positions.
        for (long isoutlet : {0L, 1L}) {
            const long n = isoutlet ? jbox_numoutlets(box) : jbox_numinlets(box);
            // The counts come from test_ins and test_outs in the box's JSON. Asserted so that the
            // loop cannot pass by having no ports to look at.
            ASSERT_EQ(n, isoutlet ? 1 : 2);
            for (long i = 0; i < n; i++) {
                t_rect r{};
                ASSERT_EQ(jbox_ioplacement(box, view, i, &r, nullptr, isoutlet), 0);
                // Near the middle of the port and 2 units inside the box: y is 2 for an inlet and
                // 28 for an outlet. The mirrored point below, -2 or 32, is in the margin.
                auto [px, py] = at(r.x + 3.5, isoutlet ? 30 - 2 : 2);
                EXPECT_TRUE(pixel_is(img, px, py, contrast)) << z << " port " << i << " outlet " << isoutlet;
                // The other half of the disc is not drawn.
                auto [qx, qy] = at(r.x + 3.5, isoutlet ? 30 + 2 : -2);
                EXPECT_TRUE(pixel_is(img, qx, qy, k_clear)) << z << " port " << i << " outlet " << isoutlet;
            }
        }
    }
    patcherview_set_zoomfactor(view, 1.0);
    c->updateComponentBounds();
    // Kept in canvas units for the parts that follow, which scale them by their own zoom.
    t_rect in0{}, out0{};
    jbox_ioplacement(box, view, 0, &in0, nullptr, 0);
    jbox_ioplacement(box, view, 0, &out0, nullptr, 1);

    // A highlighted inlet is a ring of 11 reaching above the box up to zoom
    // 1.5, a ring of 7 on the edge above it.
    c->setHilitedInletOutlet(0, false);
    // 1.5 is the last zoom with the large ring, 1.6 the first tried with the small one.
    for (double z : {1.0, 1.5, 1.6}) {
        patcherview_set_zoomfactor(view, z);
        c->updateComponentBounds();
        const double m = c->getMarginForScreen();
        const juce::Image lit = paint(c);
        // Half of 11 is 5.5 and half of 7 is 3.5, so a point 4.6 above the edge is reached by the
        // large ring only. The point at 2.5 is reached by both.
        const juce::Colour above = lit.getPixelAt(int(m + z * (in0.x + 3.5)), int(m + z * -4.6));
        EXPECT_EQ(near(above, k_clear), z > 1.5) << z;
        EXPECT_FALSE(near(lit.getPixelAt(int(m + z * (in0.x + 3.5)), int(m + z * -2.5)), k_clear)) << z;
    }
    patcherview_set_zoomfactor(view, 1.0);
    c->updateComponentBounds();
    // An index of -1 takes the highlight away; left on, it would disturb the pixels checked next.
    c->setHilitedInletOutlet(-1, false);
    juce::Image img;

    // Locked: no inlets or outlets, the box's painting shows there.
    patcherview_set_locked(view, 1);
    c->notify_locked(true);
    img = paint(c);
    // The literal 7 in these checks is the margin at zoom 1, which was restored above.
    EXPECT_TRUE(pixel_is(img, 7 + in0.x + 3.5, 7 + 2, k_red));
    EXPECT_TRUE(pixel_is(img, 7 + out0.x + 3.5, 7 + 30 - 2, k_red));

    // Selected: the outline lies wholly outside the box, the ports stay
    // hidden in the locked view.
    c->getProperties().set("selected", true);
    img = paint(c);
    // One pixel outside the left edge is drawn on, while four pixels outside is still clear, which
    // bounds how far the outline reaches.
    EXPECT_FALSE(near(img.getPixelAt(7 - 1, 7 + 15), k_clear));
    EXPECT_TRUE(pixel_is(img, 7 - 4, 7 + 15, k_clear));
    EXPECT_TRUE(pixel_is(img, 7 + in0.x + 3.5, 7 + 2, k_red));
}

TEST_F(BoxComponentTest, APresentationBoxIsFramedWhileEditingAndShowsNoPortsInThePresentation)
{
    t_object *box = newbox(boxjson("bctest_painted", "100, 50, 60, 30"));
    ASSERT_TRUE(box);
    object_attr_setlong(box, sym("presentation"), 1);
    // The same rectangle as the patching one, so the same pixels can be compared in both kinds of
    // view.
    const t_rect pr{100, 50, 60, 30};
    jbox_set_presentation_rect(box, &pr);
    BoxComponent *c = component(box);
    t_rect in0{};
    jbox_ioplacement(box, view, 0, &in0, nullptr, 0);
    const t_jrgba white{1, 1, 1, 1};
    const t_jrgba contrast = jgraphics_jrgba_contrasting(&white, 0.21);
    // Editing the patching view: the presentation frame (5 wide) lies over
    // the box's edge and reaches into the margin.
    juce::Image img = paint(c);
    EXPECT_FALSE(near(img.getPixelAt(7 - 2, 7 + 15), k_clear));
    EXPECT_TRUE(pixel_is(img, 7 + in0.x + 3.5, 7 + 2 + 2, k_red)); // below the frame band
    // Showing the presentation: neither ports nor the frame.
    patcherview_set_presentation(view, 1);
    // The view's state changes first and the component is told afterwards, as with locking.
    c->notify_presentation();
    img = paint(c);
    EXPECT_TRUE(pixel_is(img, 7 - 2, 7 + 15, k_clear));
    EXPECT_TRUE(pixel_is(img, 7 + in0.x + 3.5, 7 + 2, k_red));
    EXPECT_FALSE(near(img.getPixelAt(int(7 + in0.x + 3.5), 7 + 2), contrast));
    patcherview_set_presentation(view, 0);
}

TEST_F(BoxComponentTest, HitTestsAnswerByTheModelsKinds)
{
    t_object *box = newbox(boxjson("bctest_painted", "100, 50, 60, 30"));
    ASSERT_TRUE(box);
    BoxComponent *c = component(box);
    // Taken while the view is unlocked; the locked cases below use the same places to show that
    // the ports no longer answer there.
    t_rect in1{}, out0{};
    jbox_ioplacement(box, view, 1, &in1, nullptr, 0);
    jbox_ioplacement(box, view, 0, &out0, nullptr, 1);
    struct Case {
        const char *what;
        bool locked;
        double u, v; // box-relative canvas units
        long kind, index;
    } cases[] = {
        {"inside, unlocked", false, 30, 15, JBOX_HIT_EDIT, 0},
        {"inlet 1", false, in1.x + 2, 1, JBOX_HIT_INLET, 1},
        {"outlet 0", false, out0.x + 2, 29, JBOX_HIT_OUTLET, 0},
        {"margin, unselected", false, -2, 15, JBOX_HIT_NONE, 0},
        {"inside, locked", true, 30, 15, JBOX_HIT_BOX, 0},
        {"inlet place, locked", true, in1.x + 2, 1, JBOX_HIT_BOX, 0},
        {"margin, locked", true, -2, 15, JBOX_HIT_NONE, 0},
    };
    for (const Case &k : cases) {
        patcherview_set_locked(view, k.locked);
        // The cases are in box units and the hit test takes component pixels, 7 further in at zoom
        // 1.
        const int px = int(7 + k.u), py = int(7 + k.v);
        // Starts at -1, so an index that was never written cannot pass for port 0 or 1.
        long index = -1;
        EXPECT_EQ(c->hitTestKind(px, py, &index), k.kind) << k.what;
        if (k.kind == JBOX_HIT_INLET || k.kind == JBOX_HIT_OUTLET) {
            EXPECT_EQ(index, k.index) << k.what;
        }
        // The toolkit's yes or no has to agree with the kind: a point of kind none lets the mouse
        // through to whatever lies behind.
        EXPECT_EQ(c->hitTest(px, py), k.kind != JBOX_HIT_NONE) << k.what;
    }
}

TEST_F(BoxComponentTest, BoxesThatPaintNothingOrPostErrorsStillGetFrameAndPorts)
{
    const t_jrgba white{1, 1, 1, 1};
    const t_jrgba contrast = jgraphics_jrgba_contrasting(&white, 0.21);
    for (const char *cls : {"bctest_blank", "bctest_erroring"}) {
        t_object *box = newbox(boxjson(cls, "100, 50, 60, 30"));
        ASSERT_TRUE(box) << cls;
        BoxComponent *c = component(box);
        const juce::Image img = paint(c);
        // Half a pixel inside the left edge. The frame is the component's work, so it is there
        // whatever the box's own painting did.
        EXPECT_TRUE(pixel_is(img, 7.5, 7 + 15, k_border)) << cls;
        t_rect r{};
        jbox_ioplacement(box, view, 0, &r, nullptr, 0);
        EXPECT_TRUE(pixel_is(img, 7 + r.x + 3.5, 7 + 2, contrast)) << cls;
        jbox_ioplacement(box, view, 0, &r, nullptr, 1);
        EXPECT_TRUE(pixel_is(img, 7 + r.x + 3.5, 7 + 28, contrast)) << cls;
        // The box paints only inside itself, however far it reaches.
        EXPECT_TRUE(pixel_is(img, 2, 2, k_clear)) << cls;
        // The middle tells the two classes apart: nothing painted leaves it clear, and an error
        // posted first does not stop the red fill.
        EXPECT_TRUE(pixel_is(img, 7 + 30, 7 + 15, std::string(cls) == "bctest_blank" ? k_clear : k_red))
            << cls;
        // The component goes before its box. Freeing the box also lets the next round use the same
        // id.
        owned.clear();
        object_free(box);
    }
}

TEST_F(BoxComponentTest, NoSizeEnormousSizesAndFarCoordinatesPaintWithinTheComponent)
{
    // In turn: no size, an enormous size, a position far away on both axes, one enormous side, and
    // a negative size.
    const char *rects[] = {"100, 50, 0, 0", "100, 50, 1e9, 1e9", "1e12, -1e12, 60, 30", "-50, -50, 1e30, 20",
                           "100, 50, -40, -40"};
    for (const char *rect : rects) {
        for (const char *cls : {"bctest_painted", "bctest_erroring"}) {
            t_object *box = newbox(boxjson(cls, rect));
            ASSERT_TRUE(box) << rect;
            BoxComponent *c = component(box);
            const juce::Rectangle<int> b = c->getBounds();
            // A negative width or height in the rectangle must not come through to the component.
            EXPECT_GE(b.getWidth(), 0) << rect;
            EXPECT_GE(b.getHeight(), 0) << rect;
            // Within what a toolkit coordinate can hold at the largest zoom.
            EXPECT_LT(std::abs(double(b.getX())) + b.getWidth(), 2e9) << rect;
            for (double z : {1.0, 4.0}) {
                patcherview_set_zoomfactor(view, z);
                c->updateComponentBounds();
                // Painting into a picture far smaller than the component.
                const juce::Image img = paint(c, 64);
                // The corner belongs to the margin, so it must stay clear even for the class that
                // fills far beyond itself.
                EXPECT_TRUE(pixel_is(img, 0, 0, k_clear)) << rect << " at " << z;
                // The answer is not compared; the call only has to return for these extreme
                // bounds.
                c->hitTest(10, 10);
            }
            // Back to 1 so that the bounds checked for the next box are taken at the same zoom.
            patcherview_set_zoomfactor(view, 1.0);
            owned.clear();
            object_free(box);
        }
    }
}

TEST_F(BoxComponentTest, PortsShowTheirCordsAsTheyComeAndGo)
{
    t_object *a = newbox(boxjson("bctest_blank", "100, 50, 60, 30"));
    t_object *b =
        newbox(R"({"box":{"kivclass":"bctest_blank","id":"obj-2","patching_rect":[100,150,60,30]}})");
    ASSERT_TRUE(a && b);
    BoxComponent *ca = component(a);
    t_rect out0{};
    jbox_ioplacement(a, view, 0, &out0, nullptr, 1);
    const t_jrgba white{1, 1, 1, 1};
    const t_jrgba contrast = jgraphics_jrgba_contrasting(&white, 0.21);
    // Paints anew at each call, so the pixel reflects the cords of that moment. It looks at outlet
    // 0, 2 units above the bottom edge.
    auto outlet_pixel = [&] { return paint(ca).getPixelAt(int(7 + out0.x + 3.5), int(7 + 30 - 2)); };
    EXPECT_TRUE(near(outlet_pixel(), contrast));
    // Filled with 9 so that a 0 read afterwards proves the call wrote it. A side that is not
    // wanted is passed as null with a count of 0.
    char ins[2] = {9, 9}, outs[1] = {9};
    jbox_io_connections(b, ins, 2, nullptr, 0);
    EXPECT_EQ(std::vector<int>({ins[0], ins[1]}), std::vector<int>({0, 0}));

    // From outlet 0 of the first box to inlet 1 of the second. The other inlet stays free, to show
    // that ports are counted one by one.
    t_dictionary *d =
        dictionary_fromjson(R"({"patchline":{"source":["obj-1",0],"destination":["obj-2",1]}})");
    t_atom at = {}, rv = {};
    atom_setobj(&at, d);
    object_method_typed(patcher, sym("newpatchline"), 1, &at, &rv);
    object_free(d);
    auto *cord = static_cast<t_object *>(atom_getobj(&rv));
    ASSERT_TRUE(cord);
    jbox_io_connections(b, ins, 2, nullptr, 0);
    jbox_io_connections(a, nullptr, 0, outs, 1);
    EXPECT_EQ(std::vector<int>({ins[0], ins[1], outs[0]}), std::vector<int>({0, 1, 1}));
    // The last argument chooses the side: 0 asks about an inlet, 1 about an outlet.
    EXPECT_EQ(jbox_io_isconnected(b, 1, 0), 1);
    EXPECT_EQ(jbox_io_isconnected(b, 0, 0), 0);
    // A connected outlet is drawn in the outlet colour, not the contrast.
    EXPECT_FALSE(near(outlet_pixel(), contrast));

    // Freeing the cord is enough to disconnect both ends: the flags, the answer for the outlet and
    // its colour all go back.
    object_free(cord);
    jbox_io_connections(b, ins, 2, nullptr, 0);
    EXPECT_EQ(std::vector<int>({ins[0], ins[1]}), std::vector<int>({0, 0}));
    EXPECT_EQ(jbox_io_isconnected(a, 0, 1), 0);
    EXPECT_TRUE(near(outlet_pixel(), contrast));
}

TEST_F(BoxComponentTest, LayersAreMadeOnFirstUseAndKeptByName)
{
    t_object *box = newbox(boxjson("bctest_painted", "100, 50, 60, 30"));
    ASSERT_TRUE(box);
    BoxComponent *c = component(box);
    t_symbol *name = sym("#framelayer");
    // Before the layer exists, removing and invalidating answer -1, and a lookup that may not
    // create gives null. Once it exists they answer 0.
    EXPECT_EQ(c->removeLayer(name), -1);
    EXPECT_EQ(c->invalidateLayer(name), -1);
    EXPECT_EQ(c->getLayer(name, false), nullptr);
    t_object *layer = c->getLayer(name, true);
    ASSERT_TRUE(layer);
    EXPECT_EQ(object_classname(layer), sym("boxlayer"));
    // Asking again with creation allowed returns the layer already there and does not replace it.
    EXPECT_EQ(c->getLayer(name, true), layer);
    // Cleared by hand, so that the flag found set below can only come from invalidateLayer.
    reinterpret_cast<t_boxlayer *>(layer)->invalid = 0;
    EXPECT_EQ(c->invalidateLayer(name), 0);
    EXPECT_EQ(reinterpret_cast<t_boxlayer *>(layer)->invalid, 1);
    EXPECT_EQ(c->removeLayer(name), 0);
    EXPECT_EQ(c->getLayer(name, false), nullptr);
}

} // namespace

// The tests written after main run as well: the test macros register them during static
// initialisation, before main is entered.
int main(int argc, char **argv)
{
    return kivtest::view_headless_main(argc, argv);
}

namespace
{
// The box as its canvas shows it: through the image it keeps, when it
// keeps one.
juce::Image paint_as_shown(BoxComponent *c)
{
    // Not limited in size as paint is. The two pictures can only be compared while the component
    // stays within 600 pixels; at zoom 2 these boxes are about 148 by 88.
    juce::Image img(juce::Image::ARGB, c->getWidth(), c->getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g(img);
    if (juce::CachedComponentImage *cached = c->getCachedComponentImage())
        cached->paint(g);
    else
        c->paintEntireComponent(g, false);
    return img;
}
} // namespace

// A box keeps an image of only the part of it that was drawn on, without an
// alpha channel when that part is solid: whatever it shows, solid or not,
// with its outline or a highlighted inlet reaching outside it, at any zoom,
// the image gives the very pixels the box paints.
TEST_F(BoxComponentTest, ABoxShownThroughItsImageShowsWhatItPaints)
{
    // One box fills its inside and the other leaves it clear, which covers an image kept with and
    // without an alpha channel.
    t_object *solid = newbox(boxjson("bctest_painted", "100, 50, 60, 30"));
    t_object *clear = newbox(boxjson("bctest_blank", "200, 50, 60, 30"));
    ASSERT_TRUE(solid && clear);
    for (t_object *box : {solid, clear}) {
        BoxComponent *c = component(box);
        // Asserted first, because without a kept image both pictures would be painted the same way
        // and the comparison would show nothing.
        ASSERT_TRUE(c->isBufferedToBoxImage());
        for (double z : {1.0, 2.0}) {
            patcherview_set_zoomfactor(view, z);
            c->updateComponentBounds();
            // State 0 is the plain box, 1 is selected with its outline, 2 has its first inlet
            // highlighted. The last two draw into the margin.
            for (int state = 0; state < 3; state++) {
                c->getProperties().set("selected", state == 1);
                c->setHilitedInletOutlet(state == 2 ? 0 : -1, false);
                // Marks the kept image as out of date, so that the comparison is with the new
                // state and not the one before.
                c->repaint();
                EXPECT_EQ(kivtest::differing_pixels(paint(c), paint_as_shown(c)), 0)
                    << (box == solid ? "solid" : "clear") << " zoom " << z << " state " << state;
            }
        }
        patcherview_set_zoomfactor(view, 1.0);
        c->updateComponentBounds();
    }
    // A box that asks for no image paints directly.
    jpatcher_flushnotifications(patcher);
    // Looked up through the canvas after pending notifications were delivered, since component()
    // may have returned one of the test's own.
    BoxComponent *shown = canvas->boxComponentFromBox(solid);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isBufferedToBoxImage());
    object_attr_setlong(solid, sym("useimagebuffer"), 0);
    // The attribute change reaches the component through the patcher's notifications, so they are
    // delivered before the result is checked.
    jpatcher_flushnotifications(patcher);
    EXPECT_FALSE(shown->isBufferedToBoxImage());
}
