// The view layer without a display: toolkit contexts as kernel contexts,
// the zoom table and conversions, the view's attributes, lock and
// presentation, owner overrides, showing that keeps the document's
// rectangle and zoom, titles, and the rectangle and title safety rules.
#include "support/view_fixtures.h"

#include "ui/windows/toolkit_eventcontext.h"
#include "kiv_eventcontext.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_names.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/frame/zoom_levels.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/ZoomController.h"

#include <cstdlib>

namespace
{

// Types outside the table must still open a context: 5 and 99 are not among the five with a
// variant, yet each is expected to give a UI context, with variant NONE. So a caller passing an
// unlisted number still gets a context rather than none.
TEST(ToolkitContexts, EachTypeOpensAUiContextWithItsVariant)
{
    struct Case {
        int type;
        t_atom_long variant;
    } cases[] = {{0, EVENTCONTEXT_VARIANT_MOUSE},   {1, EVENTCONTEXT_VARIANT_KEYBOARD},
                 {2, EVENTCONTEXT_VARIANT_COMMAND}, {3, EVENTCONTEXT_VARIANT_PAINT},
                 {4, EVENTCONTEXT_VARIANT_WINDOW},  {5, EVENTCONTEXT_VARIANT_NONE},
                 {99, EVENTCONTEXT_VARIANT_NONE}};
    for (const Case &c : cases) {
        // The context lasts for one pass of the loop, so each type is checked with its own context
        // current and not the one before it.
        kiv::ScopedEventContext ctx(c.type);
        ASSERT_TRUE(eventcontext_get());
        EXPECT_EQ(eventcontext_get()->kind, EVENTCONTEXT_CLASS_UI) << c.type;
        EXPECT_EQ(eventcontext_get()->variant, c.variant) << c.type;
    }
}

TEST(ToolkitContexts, ReceiverSettings)
{
    // The receiver is the object bound to the symbol "kiv"; the settings reach the C++ side as
    // messages to it. If nothing is bound, the test stops here instead of sending to null.
    t_object *kiv = gensym("kiv")->thing;
    ASSERT_TRUE(kiv);
    object_method_long(kiv, gensym("setmaxdeferredpaintrects"), 0, nullptr);
    // The limit is read back through a static of RepaintGate, not through the receiver, so this
    // shows that the message changed the value the painting code shares. Zero is accepted as a
    // limit of its own and is not replaced by a default.
    EXPECT_EQ(kiv::RepaintGate::maxDeferredPaintRects(), 0);
    object_method_long(kiv, gensym("setmaxdeferredpaintrects"), 32, nullptr);
    EXPECT_EQ(kiv::RepaintGate::maxDeferredPaintRects(), 32);
    object_method_long(kiv, gensym("enablefontfallback"), 0, nullptr);
    EXPECT_FALSE(patcherview_fontfallback());
    // The switch is sent as 2 and not 1: whatever the setting stores, it has to read as on for a
    // nonzero value.
    object_method_long(kiv, gensym("enablefontfallback"), 2, nullptr);
    EXPECT_TRUE(patcherview_fontfallback());
}

// A component with a fixed canvas rectangle, from which the controller works out its pixel bounds.
// Its edges are left 10, top 20, right 40 and bottom 60; the expected bounds below are built from
// these edges.
struct Box : ZoomableComponent {
    using ZoomableComponent::ZoomableComponent;
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override
    {
        x = 10, y = 20, w = 30, h = 40;
    }
};

TEST(Zoom, TableAndConversions)
{
    int32_t n = 0;
    const int32_t *table = nullptr;
    // The table is asked for with a null first argument, so no view has to exist. The count is
    // asserted, not just expected, because the code below indexes up to entry 8.
    patcherview_get_zoomtable(nullptr, &n, &table);
    ASSERT_EQ(n, 9);
    EXPECT_EQ(table[3], 100);
    EXPECT_EQ(table[0], 25);
    EXPECT_EQ(table[8], 400);

    // The order of declaration matters. Destruction runs backwards, box, then controller, then
    // world, then root, so the box goes while the controller and the parent it was given still
    // exist.
    juce::Component root, world;
    root.addChildComponent(world);
    // The world is 65536 pixels square and placed so that its middle falls on the root's (0, 0).
    // Canvas (0, 0) is therefore world pixel 32768 on both axes, which leaves room for negative
    // canvas positions.
    world.setBounds(-32768, -32768, 65536, 65536);
    ZoomController zc(&root, &world);
    Box box(&zc);
    world.addChildComponent(box);
    for (int i = 0; i < n; i++) {
        // Table entries are percentages. For the last one, 400, the factor is 4: canvas (10, 20)
        // lands on world (32808, 32848). The box's size is the difference of its rounded edges,
        // here 160 - 40 = 120 wide and 240 - 80 = 160 high. Rounding edges and not sizes lets
        // boxes that share an edge on the canvas still meet at every zoom.
        const double z = table[i] / 100.0;
        zc.ZoomTo(z);
        int wx = 0, wy = 0;
        zc.canvasToWorld(10, 20, wx, wy);
        EXPECT_EQ(wx, 32768 + juce::roundToInt(10 * z)) << z;
        EXPECT_EQ(wy, 32768 + juce::roundToInt(20 * z)) << z;
        // The way back: the world's middle pixel has to give exactly canvas zero whatever the
        // zoom. The outputs start at -1 so that a call that left them unwritten would fail.
        double cx = -1, cy = -1;
        zc.componentPositionToCanvas(&world, 32768, 32768, cx, cy);
        EXPECT_EQ(cx, 0.0);
        EXPECT_EQ(cy, 0.0);
        // The box is placed by the zoom, in its parent's coordinates.
        EXPECT_EQ(box.getBounds(),
                  juce::Rectangle<int>(32768 + juce::roundToInt(10 * z), 32768 + juce::roundToInt(20 * z),
                                       juce::roundToInt(40 * z) - juce::roundToInt(10 * z),
                                       juce::roundToInt(60 * z) - juce::roundToInt(20 * z)));
    }
    zc.ZoomTo(2.0);
    int wx = 0, wy = 0;
    zc.canvasToWorld(10, 20, wx, wy);
    // At zoom 2, 32768 + 20 and 32768 + 40.
    EXPECT_EQ(wx, 32788);
    EXPECT_EQ(wy, 32808);
    // Not showing: it jumps even with an animation time.
    zc.animationTime = 200;
    zc.ZoomTo(1.0);
    // The bounds are read straight after the call, with no timer or message loop run in between,
    // so an animated zoom would still show the old place here. At zoom 1 the box is at 32768 + 10
    // and 32768 + 20 in its canvas size.
    EXPECT_EQ(box.getBounds(), juce::Rectangle<int>(32778, 32788, 30, 40));
    EXPECT_FALSE(box.painted);
    juce::Image img(juce::Image::ARGB, 10, 10, true);
    juce::Graphics g(img);
    // Painting into an image needs no display. The flag was false just before, so it is this call
    // that sets it.
    box.paintEntireComponent(g, false);
    EXPECT_TRUE(box.painted);
    // JUCE gives a void value for a property that was never set, and that converts to false, so
    // this fails if the component does not carry the mark.
    EXPECT_TRUE(bool(box.getProperties()["ZoomableComponent"]));
}

// Tests leave their document in the patcher member and need not free its views: freeing the
// patcher has to take them along, which the count of zero afterwards proves. The member stays null
// if a test ends before loading, and googletest runs TearDown even when an ASSERT has ended the
// test early.
class View : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        if (patcher)
            object_free(patcher);
        EXPECT_EQ(patcherview_instances(), 0);
    }
    t_object *patcher = nullptr;
};

TEST_F(View, ShowingWithoutDisplayKeepsRectangleAndZoom)
{
    patcher = kivtest::load_document("shown.kivpat", 120, 130, 500, 400);
    ASSERT_TRUE(patcher);
    // Kept by the patcher while it has no view, and read back as set.
    object_attr_setfloat(patcher, gensym("zoomfactor"), 1.5);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(patcher, gensym("zoomfactor")), 1.5);
    t_object *view = jpatcher_vis_imp(patcher, 1);
    ASSERT_TRUE(view);
    EXPECT_EQ(object_classname(view), gensym("patcherview"));
    EXPECT_TRUE(patcherview_get_visible(view));
    // The zoom set while there was no view is handed to the first view made.
    EXPECT_DOUBLE_EQ(patcherview_get_zoomfactor(view), 1.5);
    EXPECT_EQ(object_attr_getlong(view, gensym("viewownswindow")), 1);
    // A second vis reuses the view.
    EXPECT_EQ(jpatcher_vis_imp(patcher, 1), view);
    EXPECT_EQ(patcherview_instances(), 1);
    // Hiding the view must not write some other rectangle over the document's, so it is read after
    // this and compared with the loaded one.
    object_method(view, gensym("invis"));
    t_rect r{};
    jpatcher_get_defrect(patcher, &r);
    EXPECT_EQ(r.x, 120);
    EXPECT_EQ(r.width, 500);
}

TEST_F(View, SettingsGoThroughTheViewsWhenThereAreViews)
{
    patcher = kivtest::load_document("settings.kivpat", 100, 100, 300, 200);
    // With no view yet, the zoom and presentation set below have to be held by the patcher itself
    // until one is made.
    EXPECT_EQ(jpatcher_getview(patcher, 0), nullptr);
    jpatcher_setzoomfactor(patcher, 2.0);
    EXPECT_DOUBLE_EQ(jpatcher_getzoomfactor(patcher), 2.0);
    jpatcher_setpresentation(patcher, 5);
    // Presentation is a flag: the 5 is stored as 1.
    EXPECT_EQ(jpatcher_getpresentation(patcher), 1);
    t_object *view = jpatcher_dofrontnocheck(patcher);
    ASSERT_TRUE(view);
    EXPECT_EQ(jpatcher_getview(patcher, 0), view);
    EXPECT_EQ(jpatcher_getview(patcher, 1), view);    // shown
    EXPECT_EQ(jpatcher_getview(patcher, 2), nullptr); // no frame yet
    EXPECT_DOUBLE_EQ(patcherview_get_zoomfactor(view), 2.0);
    EXPECT_TRUE(patcherview_get_presentation(view));
    // Now that a view exists, setting through the patcher changes the view, and reading through
    // the patcher gives what the view has.
    jpatcher_setzoomfactor(patcher, 0.5);
    EXPECT_DOUBLE_EQ(patcherview_get_zoomfactor(view), 0.5);
    EXPECT_DOUBLE_EQ(jpatcher_getzoomfactor(patcher), 0.5);
    long windows = 0;
    // The callback adds to the counter it is given a pointer to, so the count starts at zero and
    // one view of the right class makes it 1.
    jpatcher_checkviewclass_cb(view, &windows);
    EXPECT_EQ(windows, 1);
    // Window messages recorded before the view are handed to its window.
    t_atom a;
    atom_setsym(&a, gensym("nosuchsetting"));
    // The setting's name is made up, since only the length of the queue is looked at. The message
    // waits even though a view already exists; bringing the patcher to the front is what empties
    // the queue.
    jpatcher_appendvismessage(patcher, gensym("window"), 1, &a);
    EXPECT_EQ(jpatcher_pendingvis_count(patcher), 1);
    jpatcher_dofront(patcher);
    EXPECT_EQ(jpatcher_pendingvis_count(patcher), 0);
}

TEST_F(View, AttributesLockPresentationAndZoomRange)
{
    patcher = kivtest::load_document("attrs.kivpat", 100, 100, 300, 200);
    t_object *view = jpatcher_window_makeview(patcher, nullptr, 0);
    ASSERT_TRUE(view);
    EXPECT_EQ(patcherview_get_patcher(view), patcher);
    EXPECT_EQ(patcherview_get_nextview(view), nullptr);
    EXPECT_EQ(object_attr_getlong(view, gensym("operateselected")), 1);
    EXPECT_EQ(object_attr_getlong(view, gensym("listwindow")), 1);
    // The view's lock is its own.
    const char was = jpatcher_get_locked(patcher);
    // A new view starts with the patcher's lock state. After the change below the two differ,
    // which shows that the start value was copied and not shared.
    EXPECT_EQ(patcherview_get_locked(view), was);
    patcherview_set_locked(view, !was);
    EXPECT_EQ(patcherview_get_locked(view), !was);
    EXPECT_EQ(jpatcher_get_locked(patcher), was);
    patcherview_set_presentation(view, 1);
    EXPECT_TRUE(patcherview_get_presentation(view));
    // Out of range, brought into it; near 1 snaps.
    patcherview_set_zoomfactor(view, 40.0);
    // The limits are the ends of the zoom table, 25 and 400 percent: 40.0 becomes 4.0 and -3
    // becomes 0.25. Negative input is clamped, not refused.
    EXPECT_DOUBLE_EQ(patcherview_get_zoomfactor(view), 4.0);
    patcherview_set_zoomfactor(view, -3);
    EXPECT_DOUBLE_EQ(patcherview_get_zoomfactor(view), 0.25);
    patcherview_set_zoomfactor(view, 1.004);
    EXPECT_DOUBLE_EQ(patcherview_get_zoomfactor(view), 1.0);
    // Scroll flags take longs only; the aliases read the same storage.
    t_atom f;
    atom_setfloat(&f, 0);
    object_attr_setvalueof(view, gensym("enablehscroll"), 1, &f);
    object_attr_setlong(view, gensym("hashorizscroll"), 0);
    EXPECT_EQ(object_attr_getlong(view, gensym("enablehscroll")), 0);
    // Read-only.
    object_attr_setobj(view, gensym("patcher"), nullptr);
    EXPECT_EQ(patcherview_get_patcher(view), patcher);
    // The canvas: canvas (0, 0) in the middle of the world at every zoom,
    // the world's layers over all of it.
    PatcherComponent *canvas = patcherview_get_canvas(view);
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->getWorldComponent()->getWidth(), 65536);
    EXPECT_EQ(canvas->getBoxLayer()->getBounds(), juce::Rectangle<int>(0, 0, 65536, 65536));
    // JUCE orders children from back to front, so index 5 puts the tools layer over five others.
    // Adding or reordering layers beneath it changes this number.
    EXPECT_EQ(canvas->getWorldComponent()->getIndexOfChildComponent(canvas->getPatchingToolsLayer()), 5);
    for (double z : {0.25, 1.0, 3.0}) {
        patcherview_set_zoomfactor(view, z);
        // The zoom keeps the middle of the visible area in the middle; from
        // the top left the conversions are the zoom's alone.
        canvas->getViewport()->setViewPosition(0, 0, 0);
        int px = 0, py = 0;
        canvas->getZoomController()->canvasToComponentPosition(canvas, 0, 0, px, py);
        EXPECT_EQ(juce::Point<int>(px, py), juce::Point<int>(0, 0)) << z;
        double cx = -1, cy = -1;
        // With the view at the top left, component pixels are canvas units times the zoom: (30,
        // 60) is canvas (120, 240) at 0.25 and (10, 20) at 3. The division need not come out
        // exact, hence the small tolerance.
        canvas->getZoomController()->componentPositionToCanvas(canvas, 30, 60, cx, cy);
        EXPECT_NEAR(cx, 30 / z, 1e-4);
        EXPECT_NEAR(cy, 60 / z, 1e-4);
    }
    // A second view follows the first.
    t_object *second = jpatcher_window_makeview(patcher, nullptr, 0);
    EXPECT_EQ(patcherview_get_nextview(view), second);
    EXPECT_EQ(patcherview_instances(), 2);
    // Closing one of two views must leave the patcher alive, as TearDown still frees it through
    // the member.
    object_method(second, gensym("close")); // two views: only this one goes
    EXPECT_EQ(patcherview_instances(), 1);
}

// An owner with a title and a dirty flag of its own.
struct t_owner {
    // The object header has to come first, since the kernel handles the structure through a
    // pointer to it.
    t_object ob;
    t_symbol *title;
    char dirty;
};

t_kivclass *owner_class()
{
    // A function static, so the class is made and registered once, however often the function is
    // called.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("viewtest_owner", nullptr, nullptr, long(sizeof(t_owner)), nullptr, 0);
        // Both attributes have null accessors and an offset, so reading and writing them goes
        // straight to the field. That is why the test can set the owner's fields directly and
        // later find the view's change in them.
        class_addattr(k, attr_offset_new("title", gensym("symbol"), 0, nullptr, nullptr,
                                         long(offsetof(t_owner, title))));
        class_addattr(
            k, attr_offset_new("dirty", gensym("char"), 0, nullptr, nullptr, long(offsetof(t_owner, dirty))));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(View, OwnerOverridesTitleAndDirty)
{
    patcher = kivtest::load_document("owned.kivpat", 100, 100, 300, 200);
    auto *owner = static_cast<t_owner *>(object_alloc(owner_class()));
    owner->title = gensym("Owner's title");
    owner->dirty = 1;
    // The owner goes in as the second argument; its title then wins over the document's and counts
    // as an override.
    t_object *view = jpatcher_window_makeview(patcher, &owner->ob, 0);
    ASSERT_TRUE(view);
    EXPECT_EQ(object_attr_getsym(view, gensym("title")), gensym("Owner's title"));
    EXPECT_EQ(object_attr_getlong(view, gensym("titleoverride")), 1);
    EXPECT_EQ(object_attr_getlong(view, gensym("dirty")), 1);
    // Writing works through the view as well: the new value has to arrive in the owner's own
    // field.
    object_attr_setlong(view, gensym("dirty"), 0);
    EXPECT_EQ(owner->dirty, 0);
    // The view goes before the owner it was made with. Leaving it to TearDown would free it with
    // the patcher, after the owner is gone.
    object_free(view);
    object_free(&owner->ob);
}

TEST_F(View, Titles)
{
    patcher = kivtest::load_document("titled.kivpat", 100, 100, 300, 200);
    reinterpret_cast<t_jpatcher *>(patcher)->name = gensym("titled.kivpat");
    t_object *view = jpatcher_window_makeview(patcher, nullptr, 0);
    patcherview_set_locked(view, 0);
    EXPECT_STREQ(object_attr_getsym(view, gensym("title"))->name, jpatcher_get_name(patcher)->name);
    EXPECT_EQ(object_attr_getlong(view, gensym("titleoverride")), 0);
    // Without an owner the patcher's dirty state (edits since the last save).
    auto *jp = reinterpret_cast<t_jpatcher *>(patcher);
    t_object *clean = jp->cleanserial;
    jp->cansave = 1;
    // No object lies at this address; it only serves as a saved state that differs from the
    // present one, which makes the document dirty. The real value is kept in a local and put back,
    // after which the document reads as unchanged again.
    jp->cleanserial = reinterpret_cast<t_object *>(intptr_t(-77));
    EXPECT_EQ(object_attr_getlong(view, gensym("dirty")), 1);
    jp->cleanserial = clean;
    EXPECT_EQ(object_attr_getlong(view, gensym("dirty")), 0);
    jpatcher_set_title(patcher, gensym("My Patch"));
    EXPECT_EQ(object_attr_getsym(view, gensym("title")), gensym("My Patch"));
    EXPECT_EQ(object_attr_getlong(view, gensym("titleoverride")), 1);
    // A title set on the view wins over the patcher's title, which in turn wins over the file
    // name. The steps below remove all three to reach the fallback.
    object_attr_setsym(view, gensym("title"), gensym("This view"));
    EXPECT_EQ(object_attr_getsym(view, gensym("title")), gensym("This view"));
    // A subpatcher without a title of its own, and an untitled top-level
    // patcher locked and out of presentation.
    object_attr_setsym(view, gensym("title"), nullptr);
    jpatcher_set_title(patcher, gensym(""));
    reinterpret_cast<t_jpatcher *>(patcher)->name = gensym("");
    // With no title and no name left, the lock decides: a locked view has an empty title, an
    // unlocked one "sub patch".
    patcherview_set_locked(view, 1);
    EXPECT_STREQ(object_attr_getsym(view, gensym("title"))->name, "");
    patcherview_set_locked(view, 0);
    EXPECT_STREQ(object_attr_getsym(view, gensym("title"))->name, "sub patch");
}

TEST(Names, TitlesShortNamesUniqueNamesAndOpenWindows)
{
    t_object *a = kivtest::load_document("a.kivpat", 100, 100, 300, 200);
    t_object *b = kivtest::load_document("b.kivpat", 100, 100, 300, 200);
    t_object *c = kivtest::load_document("c.kivpat", 100, 100, 300, 200);
    auto *ja = reinterpret_cast<t_jpatcher *>(a);
    ja->name = gensym("foo.kivpat");
    ja->title = gensym("");
    // Starts at -1 so that the 0 expected next must have been written by the call. It tells
    // whether the title is the patcher's own (1) or its name standing in (0).
    long had = -1;
    EXPECT_EQ(jpatcher_get_windowtitle(a, &had), gensym("foo.kivpat"));
    EXPECT_EQ(had, 0);
    ja->title = gensym("Shown");
    EXPECT_EQ(jpatcher_get_windowtitle(a, &had), gensym("Shown"));
    EXPECT_EQ(had, 1);

    char text[512];
    // The short name tries the name without its extension, then the title, and ends at "patcher";
    // each step below empties one source to reach the next.
    jpatcher_namestring(a, text);
    EXPECT_STREQ(text, "foo");
    ja->name = gensym("");
    jpatcher_namestring(a, text);
    EXPECT_STREQ(text, "Shown");
    ja->title = gensym("");
    jpatcher_namestring(a, text);
    EXPECT_STREQ(text, "patcher");

    object_attr_setsym(a, gensym("globalpatchername"), gensym("foo"));
    // A patcher's own name does not count as a clash, so asking again for the name it already has
    // returns it unchanged. Another patcher gets the first free number, and once b has been given
    // the name as well, c gets the next.
    EXPECT_EQ(jpatcher_uniqueglobalpatchername(a, gensym("foo")), gensym("foo"));
    EXPECT_EQ(jpatcher_uniqueglobalpatchername(b, gensym("foo")), gensym("foo[1]"));
    object_attr_setsym(b, gensym("globalpatchername"), gensym("foo"));
    EXPECT_EQ(jpatcher_uniqueglobalpatchername(c, gensym("foo")), gensym("foo[2]"));

    // The document shown in a window is found by its file name.
    reinterpret_cast<t_jpatcher *>(b)->filename = gensym("b.kivpat");
    // A matching file name is not enough: the document is loaded but has no window yet, so nothing
    // is found until it is shown.
    EXPECT_EQ(jpatcher_windowalreadyopen(gensym("b.kivpat"), 0), nullptr);
    jpatcher_vis_imp(b, 1);
    EXPECT_EQ(jpatcher_windowalreadyopen(gensym("b.kivpat"), 0), b);
    EXPECT_EQ(jpatcher_windowalreadyopen(gensym("other.kivpat"), 0), nullptr);
    // These tests have no fixture to clean up, so the documents are freed here, and b's view goes
    // with b.
    for (t_object *p : {a, b, c})
        object_free(p);
}

TEST(ViewSafety, UsableRectangles)
{
    // The display area is passed in, which lets the rule be tested with no display. A rectangle
    // off the display is pulled back until it just fits: x becomes 1280 - 320 = 960 and y 1024 -
    // 280 = 744. One that is too large is cut to the display. A NaN in one field discards the
    // whole rectangle for the default, even though its width and height of 300 were usable.
    const juce::Rectangle<int> d(0, 0, 1280, 1024);
    struct Case {
        t_rect saved;
        t_rect shown;
    } cases[] = {
        {{100, 100, 320, 280}, {100, 100, 320, 280}},   // on the display: as saved
        {{5000, 4000, 320, 280}, {960, 744, 320, 280}}, // off every display
        {{100, 100, 0, -5}, {100, 100, 640, 480}},      // no size
        {{0, 0, 1e9, 1e9}, {0, 0, 1280, 1024}},         // enormous
        {{NAN, 10, 300, 300}, {100, 100, 640, 480}},    // not a number
    };
    for (const Case &c : cases) {
        const t_rect r = patcherview_usablerect(c.saved, d);
        EXPECT_EQ(r.x, c.shown.x);
        EXPECT_EQ(r.y, c.shown.y);
        EXPECT_EQ(r.width, c.shown.width);
        EXPECT_EQ(r.height, c.shown.height);
    }
}

TEST(ViewSafety, TitlesAreValidText)
{
    // Valid text comes back byte for byte. Each byte that cannot be decoded becomes one
    // replacement character (EF BF BD), so a three-byte sequence cut after two bytes gives two of
    // them, and the text after a bad byte is kept.
    EXPECT_EQ(patcherview_validutf8("plain"), "plain");
    EXPECT_EQ(patcherview_validutf8("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(patcherview_validutf8("bad\xFF!"), "bad\xEF\xBF\xBD!");
    EXPECT_EQ(patcherview_validutf8("cut\xE2\x82"), "cut\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(patcherview_validutf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD"); // overlong
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_headless_main(argc, argv);
}
