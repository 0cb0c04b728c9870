// Patch-cord components without a display: a cord component paints what the
// model's cord paints and nothing outside itself, its hit test widens with
// the zoom, a selected cord has its two handles at its ends, a disabled or
// watched cord has its badge, and the debugger's dot runs along the cord.
#include "support/view_fixtures.h"

#include "graphics/jgraphics_juce.h"
#include "graphics/jpatchline_draw.h"
#include "kernel/seams/seam_table.h"
#include "kiv_eventcontext.h"
#include "kiv_jpatchline.h"
#include "model/patcher/jpatcher_window.h"
#include "model/patcher/patcher_seams.h"
#include "model/periphery/jpatchline_probes.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/PatchlineBadgeComponent.h"
#include "patcher/view/PatchlineComponent.h"
#include "patcher/view/PatchlineHandleComponent.h"
#include "patcher/view/PatchlineMessageAnimation.h"
#include "patcher/view/WatchpointDisplayComponent.h"

#include <cstdlib>
#include <map>
#include <memory>

namespace
{

// Builds one box as JSON text for open(). The id goes in unescaped, so it must be plain text, and
// cord() has to use the same id. Each box is 60 by 22 units, which with the position fixes where
// its cords start and end.
std::string box(const char *id, double x, double y, int ins = 1, int outs = 1)
{
    return std::string(R"({"box":{"kivclass":"newobj","text":"cordtestbox","id":")") + id +
           R"(","numinlets":)" + std::to_string(ins) + R"(,"numoutlets":)" + std::to_string(outs) +
           R"(,"patching_rect":[)" + std::to_string(x) + "," + std::to_string(y) + ",60,22]}}";
}

// Outlet and inlet count from zero: cord("C", 0, "C", 1) joins C's first outlet to its own second
// inlet, so that box needs ins = 2.
std::string cord(const char *from, int outlet, const char *to, int inlet)
{
    return std::string(R"({"patchline":{"source":[")") + from + "\"," + std::to_string(outlet) +
           R"(],"destination":[")" + to + "\"," + std::to_string(inlet) + "]}}";
}

// A probe object of the message debugger, with the attributes the badge
// and the bubble read.
struct Probe {
    // Must stay the first member: wiretap_new hands out &w->ob as the object, and the watchpoint
    // test casts that pointer back to Probe.
    t_object ob;
    // The attributes reach these fields by offset, so each field's type must fit the type named at
    // registration: t_atom_long for "long", a t_symbol pointer for "symbol".
    t_atom_long id;
    t_atom_long flags;
    t_symbol *lastmessage;
};

// Registers the class on the first call, in the initialiser of a static, and returns the same
// pointer after that, so however many probes are made the class is registered once.
t_kivclass *probe_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("cordtestprobe", nullptr, nullptr, sizeof(Probe), nullptr, 0);
        class_addattr(k, attr_offset_new("id", gensym("long"), 0, nullptr, nullptr, offsetof(Probe, id)));
        class_addattr(k,
                      attr_offset_new("flags", gensym("long"), 0, nullptr, nullptr, offsetof(Probe, flags)));
        class_addattr(k, attr_offset_new("lastmessage", gensym("symbol"), 0, nullptr, nullptr,
                                         offsetof(Probe, lastmessage)));
        // Registered as "nobox" because a probe is a plain object that is never placed in a
        // patcher as a box.
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The table has static lifetime because probe_services_set is given its address, which has to
// remain valid while the services are installed. The lambdas capture nothing, which is what lets
// them convert to plain function pointers.
const t_probe_services k_debugger = {
    .wiretap_new = [](t_outlet *, t_object *, t_object *, void *, t_object *, t_object *, t_atom_long id,
                      t_atom_long flags) -> t_object * {
        // Only the id and flags are kept; the cord and its ends are ignored, since the badge test
        // asks only for the number, the colour and the message text.
        auto *w = static_cast<Probe *>(object_alloc(probe_class()));
        w->id = id;
        w->flags = flags;
        return &w->ob;
    },
    .wiretap_remove = [](t_object *) {},
};

class Cords : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Straight cords, whose pixels are easy to find.
        eventcontext_begin(EVENTCONTEXT_CLASS_STARTUP, EVENTCONTEXT_VARIANT_NONE, nullptr, nullptr);
        // Has to run before open() builds any cord. The tests look for pixels halfway between the
        // two end points and compare path lengths with coordinate differences, which holds only
        // for a straight cord.
        jpatchline_setcurved(0);
        eventcontext_end();
    }

    // Runs after a failed ASSERT too. Components go first, because they were built on a canvas and
    // a cord that belong to the patcher freed next.
    void TearDown() override
    {
        components.clear();
        // Null when a test never called open(), as in the drawing context test.
        if (patcher)
            object_free(patcher);
    }

    // A document of those boxes and cords in a view; its canvas.
    PatcherComponent &open(const std::vector<std::string> &boxes, const std::vector<std::string> &lines)
    {
        std::string text = R"({"patcher":{"fileversion":1,"rect":[100,100,600,500],"boxes":[)";
        // The comma goes before every element but the first, so an empty list still gives valid
        // JSON.
        for (size_t i = 0; i < boxes.size(); i++)
            text += (i ? "," : "") + boxes[i];
        text += R"(],"lines":[)";
        for (size_t i = 0; i < lines.size(); i++)
            text += (i ? "," : "") + lines[i];
        text += "]}}";
        patcher = jpatcher_load_frombuffer("cords.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
        // EXPECT and not ASSERT, because a fatal assertion returns void and cannot be used in a
        // function that returns a reference.
        EXPECT_TRUE(patcher);
        view = jpatcher_window_makeview(patcher, nullptr, 0);
        EXPECT_TRUE(view);
        return *patcherview_get_canvas(view);
    }

    // Walks the model's list n steps from its first cord: line(1) takes one step. Gives null when
    // there are fewer cords than that.
    t_object *line(int n = 0)
    {
        t_object *l = jpatcher_get_firstline(patcher);
        while (l && n-- > 0)
            l = jpatchline_get_nextline(l);
        return l;
    }

    // The canvas's component of the cord.
    PatchlineComponent &component(PatcherComponent &canvas, t_object *l)
    {
        // Matched by the model pointer, so the order of the canvas's list does not matter.
        for (PatchlineComponent *c : canvas.getLineComponents())
            if (c->line == l)
                return *c;
        ADD_FAILURE() << "the canvas made no component for the cord";
        // The test is already marked as failed here, but the caller still needs a reference. The
        // component is kept in the fixture so that the reference outlives this call.
        components.push_back(std::make_unique<PatchlineComponent>(canvas, l));
        return *components.back();
    }

    // The component's bounds in its layer (the canvas stacks components in
    // groups inside each layer).
    static juce::Rectangle<int> in_layer(PatcherComponent &canvas, juce::Component &c)
    {
        // getBounds() is relative to the direct parent, which is a group and not the layer, so the
        // conversion has to start from the parent.
        return canvas.getPatchCordLayer()->getLocalArea(c.getParentComponent(), c.getBounds());
    }

    // What the layer paints over the world rectangle r, in an image of r.
    static juce::Image paint_region(juce::Component &layer, juce::Rectangle<int> r)
    {
        // The image starts fully transparent, so any pixel with alpha above zero was painted by
        // the layer.
        juce::Image image(juce::Image::ARGB, r.getWidth(), r.getHeight(), true);
        juce::Graphics g(image);
        // Shifts the drawing so that the top left corner of r falls on pixel (0, 0). Results are
        // in image coordinates, and callers subtract r's position from component bounds before
        // comparing.
        g.setOrigin(-r.getPosition());
        layer.paintEntireComponent(g, false);
        return image;
    }

    // The cord as the model paints it into a surface covering the world
    // rectangle r at zoom 1.
    juce::Image model_painting(t_object *l, juce::Rectangle<int> r, int originX, int originY)
    {
        // The cord takes its drawing context from the view, so the order matters: set the context,
        // send "paint", clear the context, then destroy it.
        t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, r.getWidth(), r.getHeight());
        t_jgraphics *g = jgraphics_create(s);
        // Canvas coordinates plus the origin give world coordinates, and subtracting r's corner
        // gives image pixels. When r starts at the origin itself, the shift is zero.
        jgraphics_translate(g, originX - r.getX(), originY - r.getY());
        patcherview_set_jgraphics(view, g);
        object_method(l, gensym("paint"), view, nullptr, nullptr);
        // Cleared before the context is destroyed, so the view is not left with a dangling
        // pointer.
        patcherview_set_jgraphics(view, nullptr);
        jgraphics_destroy(g);
        // The copy owns its pixels, so it remains valid once the surface is destroyed on the next
        // line.
        juce::Image image = jgraphics_image_from_surface(s).createCopy();
        jgraphics_surface_destroy(s);
        return image;
    }

    // Counts every pixel that is not fully transparent. The rectangle is in image coordinates, and
    // *outside is added to and not reset, so the caller must set it to zero first.
    static int painted(const juce::Image &image, juce::Rectangle<int> inside = {}, int *outside = nullptr)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); y++)
            for (int x = 0; x < image.getWidth(); x++)
                if (image.getPixelAt(x, y).getAlpha() > 0) {
                    n++;
                    if (outside && !inside.contains(x, y))
                        ++*outside;
                }
        return n;
    }

    // The ends of the cord's path, which the handles measure from.
    static std::pair<juce::Point<float>, juce::Point<float>> path_ends(t_object *l)
    {
        // A cord without a path gives two points at (0, 0) instead of a failure. Otherwise the
        // ends are the points at distance zero and at the full length of the path.
        const juce::Path *p =
            jgraphics_juce_path_from_path(jpatchline_getpath(reinterpret_cast<t_jpatchline *>(l)));
        if (!p)
            return {};
        return {p->getPointAlongPath(0), p->getPointAlongPath(p->getLength())};
    }

    t_object *patcher = nullptr;
    t_object *view = nullptr;
    // Filled only by the fallback in component(); otherwise the components under test are the
    // canvas's own.
    std::vector<std::unique_ptr<PatchlineComponent>> components;
};

TEST_F(Cords, TheViewsDrawingContextReachesTheModelsCords)
{
    EXPECT_FALSE(seam_standin(&t_patchline_services::view_getjgraphics));
}

TEST_F(Cords, AComponentPaintsTheModelsCordAndNothingOutsideItself)
{
    PatcherComponent &canvas = open({box("A", 40, 40), box("B", 200, 220), box("C", 300, 40, 2, 1)},
                                    {cord("A", 0, "B", 0), cord("C", 0, "C", 1)});
    ZoomController &zc = *canvas.getZoomController();
    // Large enough for all three boxes at zoom 1: the farthest right edge is 300 + 60 = 360 and
    // the lowest bottom edge is 220 + 22 = 242.
    const juce::Rectangle<int> region(zc.originX, zc.originY, 420, 320);
    for (int n : {0, 1}) {
        SCOPED_TRACE(n == 0 ? "between two boxes" : "from a box to itself");
        PatchlineComponent &c = component(canvas, line(n));
        ASSERT_GT(c.getWidth(), 0);
        ASSERT_GT(c.getHeight(), 0);
        c.setVisible(true);
        // The layer paints all its visible cords, so the other one is hidden; its pixels would
        // otherwise count as painted outside this component.
        for (int other = 0; other < 2; other++)
            if (other != n)
                component(canvas, line(other)).setVisible(false);
        const juce::Image shown = paint_region(*canvas.getPatchCordLayer(), region);
        const juce::Image model = model_painting(line(n), region, zc.originX, zc.originY);
        int outside = 0;
        // Moved from layer coordinates to image coordinates, to match what painted() and the pixel
        // loops expect.
        const juce::Rectangle<int> bounds = in_layer(canvas, c) - region.getPosition();
        // The lower limit matters as much as the check on outside: a component that painted
        // nothing would otherwise pass.
        EXPECT_GT(painted(shown, bounds, &outside), 20);
        EXPECT_EQ(outside, 0);
        // Within the component, the pixels of the model's own painting.
        int differ = 0, inside = 0;
        for (int y = bounds.getY(); y < bounds.getBottom(); y++)
            for (int x = bounds.getX(); x < bounds.getRight(); x++) {
                const int a = shown.getPixelAt(x, y).getAlpha(), b = model.getPixelAt(x, y).getAlpha();
                inside += b > 0;
                // Only alpha is compared, with a tolerance of 8 in 255 for small differences in
                // edge smoothing.
                differ += std::abs(a - b) > 8;
            }
        // Guards the comparison below, since two blank images would also show no differences.
        EXPECT_GT(inside, 20);
        EXPECT_EQ(differ, 0);
    }
    components.clear();
}

TEST_F(Cords, APaintedCordFollowsTheZoom)
{
    PatcherComponent &canvas = open({box("A", 40, 40), box("B", 40, 220)}, {cord("A", 0, "B", 0)});
    PatchlineComponent &c = component(canvas, line());
    const std::vector<double> p = patchline_allpoints(line());
    // Four numbers are two points, x1 y1 x2 y2: a cord with no midpoints. The indexing below
    // relies on it.
    ASSERT_EQ(p.size(), 4u);
    for (double z : {0.5, 2.0}) {
        canvas.ZoomTo(z);
        ZoomController &zc = *canvas.getZoomController();
        // Scaled with the zoom so that the image always covers 500 by 400 canvas units. It starts
        // at the origin, so a canvas coordinate times the zoom is an image pixel: 50 at 200% is
        // pixel 100.
        const juce::Rectangle<int> region(zc.originX, zc.originY, int(500 * z), int(400 * z));
        const juce::Image shown = paint_region(*canvas.getPatchCordLayer(), region);
        // The middle of the cord, where the zoom puts it.
        const int mx = juce::roundToInt((p[0] + p[2]) / 2 * z), my = juce::roundToInt((p[1] + p[3]) / 2 * z);
        // The cord runs straight down, so looking one pixel to either side makes up for rounding
        // of the middle.
        int near = 0;
        for (int dx = -1; dx <= 1; dx++)
            near += shown.getPixelAt(mx + dx, my).getAlpha() > 0;
        EXPECT_GT(near, 0) << z;
        int outside = 0;
        painted(shown, in_layer(canvas, c) - region.getPosition(), &outside);
        EXPECT_EQ(outside, 0) << z;
    }
}

TEST_F(Cords, HitTestsWidenWithTheZoomAndARectangleHoldingTheCordNeedsNoQuestion)
{
    // The boxes are set diagonally so that the cord slants across its bounds and leaves the top
    // right corner empty for the miss below.
    PatcherComponent &canvas = open({box("A", 40, 40), box("B", 240, 240)}, {cord("A", 0, "B", 0)});
    PatchlineComponent &c = component(canvas, line());
    const std::vector<double> p = patchline_allpoints(line());
    ASSERT_EQ(p.size(), 4u);
    struct Case {
        double zoom;
        // The expected side does not simply scale with the zoom: 4 at 100% halves to 2 at 50%, but
        // 200% gives 7, not 8.
        int side;
    } cases[] = {{1.0, 4}, {0.25, 1}, {0.5, 2}, {2.0, 7}};
    for (const Case &k : cases) {
        canvas.ZoomTo(k.zoom);
        EXPECT_EQ(c.hitSide(), k.side) << k.zoom;
        ZoomController &zc = *canvas.getZoomController();
        // On the cord's middle, and far from it in a corner of its bounds.
        int px = 0, py = 0;
        // Converted into the component's own coordinates, as hitTest expects, and done again for
        // each zoom because the bounds change.
        zc.canvasToComponentPosition(&c, (p[0] + p[2]) / 2, (p[1] + p[3]) / 2, px, py);
        EXPECT_TRUE(c.hitTest(px, py)) << k.zoom;
        EXPECT_FALSE(c.hitTest(c.getWidth() - 2, 1)) << k.zoom;
        // Beside the cord by 2 pixels: within the square at 200%, not at 25%.
        const double slope = (p[3] - p[1]) / (p[2] - p[0]);
        // A sideways step on a slanted cord brings less distance from it than the step itself. For
        // a slope of 1, 2.5 * sqrt(2) = 3.54 rounds to 4 pixels across, about 2.8 pixels from the
        // line.
        const int off = juce::roundToInt(2.5 * std::sqrt(1 + slope * slope));
        EXPECT_EQ(c.hitTest(px + off, py), k.zoom >= 2.0) << k.zoom;
    }
    canvas.ZoomTo(1.0);
    // A marker value: when the rectangle holds the whole cord, intersects() answers true without
    // writing the index, and the marker must survive.
    long index = -99;
    EXPECT_TRUE(c.intersects(c.getBounds().expanded(3), &index));
    EXPECT_EQ(index, -99);
    int px = 0, py = 0;
    // Converted into the parent's coordinates this time, because intersects() takes a rectangle in
    // the same space as getBounds().
    canvas.getZoomController()->canvasToComponentPosition(c.getParentComponent(), (p[0] + p[2]) / 2,
                                                          (p[1] + p[3]) / 2, px, py);
    EXPECT_TRUE(c.intersects({px - 2, py - 2, 4, 4}, &index));
    // A rectangle that only touches the cord does get an index, here that of the cord's single
    // segment.
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(c.intersects(c.getBounds().translated(c.getWidth() + 5, 0), &index));
}

TEST_F(Cords, ASelectedCordHasAHandleAtEachEnd)
{
    PatcherComponent &canvas = open({box("A", 40, 40), box("B", 40, 240)}, {cord("A", 0, "B", 0)});
    PatchlineComponent &c = component(canvas, line());
    juce::Component *layer = canvas.getHideWhenDraggingLayer();
    const std::vector<double> p = patchline_allpoints(line());
    ASSERT_EQ(p.size(), 4u);
    // Called directly on the component, so the handles are tested without going through the view's
    // selection.
    c.selectionStatusChanged(true);
    ASSERT_EQ(c.getHandles().size(), 2u);
    EXPECT_EQ(layer->getNumChildComponents(), 2);
    // The outlet handle comes first and the inlet handle second. These references end with the
    // deselection further down, which destroys both handles.
    PatchlineHandleComponent &out = *c.getHandles()[0], &in = *c.getHandles()[1];
    EXPECT_TRUE(out.getIsOnOutletSide());
    EXPECT_FALSE(in.getIsOnOutletSide());
    EXPECT_EQ(out.getBox(), jpatchline_get_box1(line()));
    EXPECT_EQ(in.getBox(), jpatchline_get_box2(line()));
    EXPECT_EQ(out.getIndex(), 0);
    EXPECT_EQ(in.getIndex(), 0);
    // 3.6 units in, and the centre 3 units further along.
    const auto [start, end] = path_ends(line());
    // 3.6 + 3 = 6.6 units from the end of the path. The cord is straight, so distance along it and
    // direct distance are the same.
    EXPECT_NEAR(out.getCentre().getDistanceFrom(start), 6.6, 0.05);
    EXPECT_NEAR(in.getCentre().getDistanceFrom(end), 6.6, 0.05);
    EXPECT_EQ(out.getBounds().getWidth(), 12);
    // Hit within 3 units of the centre only.
    ZoomController &zc = *canvas.getZoomController();
    int hx = 0, hy = 0;
    // The centre in the handle's own coordinates. It serves twice, for the hit test and as the
    // pixel to sample, because the image below has the size of the handle.
    zc.canvasToComponentPosition(&out, out.getCentre().x, out.getCentre().y, hx, hy);
    EXPECT_TRUE(out.hitTest(hx, hy));
    EXPECT_FALSE(out.hitTest(0, 0));
    // Painted: the outlet handle green, the inlet handle red.
    juce::Image image(juce::Image::ARGB, 12, 12, true);
    {
        juce::Graphics g(image);
        out.paintEntireComponent(g, false);
    }
    const juce::Colour mid = image.getPixelAt(hx, hy);
    EXPECT_GT(mid.getAlpha(), 0);
    EXPECT_GT(mid.getGreen(), mid.getRed());
    // Deselected, they go.
    c.selectionStatusChanged(false);
    EXPECT_TRUE(c.getHandles().empty());
    EXPECT_EQ(layer->getNumChildComponents(), 0);
    // The handle under the mouse outlives the deselection.
    c.selectionStatusChanged(true);
    // The raw pointer stays usable only because the handle is made active before the deselection.
    PatchlineHandleComponent *held = c.getHandles()[1].get();
    patchlinehandle_setactive(canvas, held);
    c.selectionStatusChanged(false);
    ASSERT_EQ(c.getHandles().size(), 1u);
    EXPECT_EQ(c.getHandles()[0].get(), held);
    // Once no handle is active, the next deselection releases this one as well.
    patchlinehandle_setactive(canvas, nullptr);
    c.selectionStatusChanged(false);
    EXPECT_TRUE(c.getHandles().empty());
}

TEST_F(Cords, HandlesOfShortCordsStayOnTheCord)
{
    PatcherComponent &canvas = open({box("A", 40, 40), box("B", 40, 240)}, {cord("A", 0, "B", 0)});
    t_object *l = line();
    std::vector<double> p = patchline_allpoints(l);
    ASSERT_EQ(p.size(), 4u);
    t_object *b = jpatchline_get_box2(l);
    t_rect r{};
    jbox_get_patching_rect(b, &r);
    // Where the inlet sits relative to B's top left corner. It allows B to be placed by its inlet.
    const double inletDy = p[3] - r.y, inletDx = p[2] - r.x;
    struct Case {
        double length;
        // The full inset of 6.6 at both ends would take 13.2 units, more than a cord of 12 has, so
        // there the centres sit 3 units in. At length 4 they sit on the ends themselves.
        double outFromStart, inFromEnd;
    } cases[] = {{12, 3, 3}, {4, 0, 0}};
    for (const Case &k : cases) {
        // B moved so that the cord runs straight down for that length.
        r.x = p[0] - inletDx;
        // For length 12 the inlet lands at p[1] + 12 - inletDy + inletDy, exactly 12 below the
        // outlet.
        r.y = p[1] + k.length - inletDy;
        jbox_set_patching_rect(b, &r);
        const std::vector<double> q = patchline_allpoints(l);
        ASSERT_NEAR(q[3] - q[1], k.length, 1e-6);
        // The path is read only after this notice, and the assertion that follows confirms that it
        // has the new length before any handle is measured.
        jpatchline_notifychanged(reinterpret_cast<t_jpatchline *>(l));
        const auto [start, end] = path_ends(l);
        ASSERT_NEAR(start.getDistanceFrom(end), k.length, 1e-4);
        PatchlineComponent &c = component(canvas, l);
        c.selectionStatusChanged(true);
        ASSERT_EQ(c.getHandles().size(), 2u);
        EXPECT_NEAR(c.getHandles()[0]->getCentre().getDistanceFrom(start), k.outFromStart, 0.05) << k.length;
        EXPECT_NEAR(c.getHandles()[1]->getCentre().getDistanceFrom(end), k.inFromEnd, 0.05) << k.length;
        // Clears the handles so that the next length starts with none.
        c.selectionStatusChanged(false);
    }
}

TEST_F(Cords, ADisabledCordHasItsCrossedBadgeUntilEnabled)
{
    PatcherComponent &canvas = open({box("A", 40, 40), box("B", 40, 240)}, {cord("A", 0, "B", 0)});
    PatchlineComponent &c = component(canvas, line());
    EXPECT_EQ(c.getBadge(), nullptr);
    // The attribute changes the model only; the test then tells the component itself through
    // notify_linechanged().
    object_attr_setlong(line(), gensym("disabled"), 1);
    c.notify_linechanged();
    PatchlineBadgeComponent *badge = c.getBadge();
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->getParentComponent(), canvas.getPatchingToolsLayer());
    EXPECT_EQ(badge->getText(), "x");
    // At the middle of the cord, 18 units square.
    const std::vector<double> p = patchline_allpoints(line());
    double x = 0, y = 0, w = 0, h = 0;
    badge->getBoundsCanvasRelative(x, y, w, h);
    // The middle of the cord lies 8 units in from the badge's left and top, not 9: with the middle
    // at x = 50 the badge runs from 42 to 60.
    EXPECT_NEAR(x + 8, (p[0] + p[2]) / 2, 1e-6);
    EXPECT_NEAR(y + 8, (p[1] + p[3]) / 2, 1e-6);
    EXPECT_EQ(w, 18);
    EXPECT_EQ(badge->getBounds().getWidth(), 18);
    juce::Image image(juce::Image::ARGB, 18, 18, true);
    {
        juce::Graphics g(image);
        badge->paintEntireComponent(g, false);
    }
    // The break colour at 40% while tracing is off.
    const juce::Colour rim = image.getPixelAt(3, 8);
    EXPECT_GT(rim.getAlpha(), 60);
    EXPECT_GT(rim.getRed(), rim.getBlue());
    object_attr_setlong(line(), gensym("disabled"), 0);
    c.notify_linechanged();
    EXPECT_EQ(c.getBadge(), nullptr);
}

TEST_F(Cords, AHoveredCordCastsAShadowAndOnlyAMultichannelCordShowsItsChannels)
{
    PatcherComponent &canvas = open({box("A", 40, 40), box("B", 40, 240)}, {cord("A", 0, "B", 0)});
    PatchlineComponent &c = component(canvas, line());
    ZoomController &zc = *canvas.getZoomController();
    const juce::Rectangle<int> region(zc.originX, zc.originY, 200, 300);
    // The baseline without hover. The shadow is detected simply as more painted pixels than this.
    const int plain = painted(paint_region(*canvas.getPatchCordLayer(), region));
    c.setMouseIsOver(true);
    EXPECT_GT(painted(paint_region(*canvas.getPatchCordLayer(), region)), plain);
    EXPECT_EQ(c.getTemporaryBadge(), nullptr);
    // The shadow shrinks with the zoom, to none.
    canvas.ZoomTo(0.25);
    EXPECT_GT(painted(paint_region(*canvas.getPatchCordLayer(), region)), 0);
    canvas.ZoomTo(1.0);
    c.setMouseIsOver(false);
    object_attr_setsym(line(), gensym("defpaintmethod"), gensym("multichannelsignal"));
    // Confirms that the model now counts the cord as multichannel; without that, the badge checks
    // below would mean nothing.
    ASSERT_TRUE(jpatchline_ismultichannelsignal(reinterpret_cast<t_jpatchline *>(line())));
    // Being multichannel is not enough: the temporary badge needs the hover too, and goes when the
    // hover ends.
    EXPECT_EQ(c.getTemporaryBadge(), nullptr);
    c.setMouseIsOver(true);
    ASSERT_NE(c.getTemporaryBadge(), nullptr);
    EXPECT_EQ(c.getTemporaryBadge()->getParentComponent(), canvas.getPatchingToolsLayer());
    c.setMouseIsOver(false);
    EXPECT_EQ(c.getTemporaryBadge(), nullptr);
}

TEST_F(Cords, AWatchpointsBadgeShowsItsIdInTheColourOfItsFlags)
{
    // Installed before the wiretap is added, so that the probe comes from k_debugger and can be
    // cast to Probe below.
    probe_services_set(&k_debugger);
    PatcherComponent &canvas = open({box("A", 40, 40), box("B", 40, 240)}, {cord("A", 0, "B", 0)});
    PatchlineComponent &c = component(canvas, line());
    auto *l = reinterpret_cast<t_jpatchline *>(line());
    jpatchline_addwiretap(l, 7, 1);
    ASSERT_NE(l->wiretap, nullptr);
    c.updateBadge();
    PatchlineBadgeComponent *badge = c.getBadge();
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->getText(), "7");
    // Which colour each set of flags gives (1 monitor, 2 break, 4 print).
    const juce::Colour monitor = badge->getFillColour();
    struct Case {
        long flags;
        // Each row names the flags whose colour it must share, and that row has to be the same one
        // or an earlier one, since seen.at() throws on a missing key. So 6 (break and print) looks
        // like break, 5 (monitor and print) has its own colour, and 0 looks like print.
        long sameAs;
    } cases[] = {{2, 2}, {6, 2}, {4, 4}, {5, 5}, {0, 4}};
    std::map<long, juce::Colour> seen;
    for (const Case &k : cases) {
        wiretap_set_flags(l->wiretap, k.flags);
        // Stored before the comparison, so that a row which names itself finds its own entry.
        seen.emplace(k.flags, badge->getFillColour());
        EXPECT_EQ(badge->getFillColour(), seen.at(k.sameAs)) << k.flags;
        EXPECT_NE(badge->getFillColour(), monitor) << k.flags;
    }
    EXPECT_NE(seen.at(2), seen.at(4));
    EXPECT_NE(seen.at(5), seen.at(4));
    // A message passed: the bubble reads it; the canvas is not on screen, so
    // it stays off the desktop.
    reinterpret_cast<Probe *>(l->wiretap)->lastmessage = gensym("bang");
    // The message is stored in the probe before this call, because the bubble takes its text from
    // there.
    c.watchpointGotMessage();
    ASSERT_NE(c.getWatchpointDisplay(), nullptr);
    EXPECT_EQ(c.getWatchpointDisplay()->getText(), "bang");
    EXPECT_FALSE(c.getWatchpointDisplay()->isOnDesktop());
    // Removed while the debugger's services are still installed; they are reset only at the end of
    // the test, so that later tests do not inherit them.
    jpatchline_removewiretap(l);
    c.updateBadge();
    EXPECT_EQ(c.getBadge(), nullptr);
    components.clear();
    probe_services_set(nullptr);
}

TEST_F(Cords, ASegmentedCordsBadgeSitsOnItsLongestSegment)
{
    PatcherComponent &canvas = open({box("A", 40, 40), box("B", 40, 240)}, {cord("A", 0, "B", 0)});
    PatchlineComponent &c = component(canvas, line());
    const std::vector<double> p = patchline_allpoints(line());
    // Down 40, across 100, down to the end; then two equal segments.
    struct Case {
        // With the cord's ends at the box edges, 62 and 240, the four segments measure 40, 100,
        // 108 and about 104.4 (100 back across and 30 down). Index 2 wins narrowly, so moving a
        // box can change the answer.
        std::vector<double> midpoints;
        // Counted from zero. In the second case both halves are equally long, and the first of
        // them is expected.
        int segment;
    } cases[] = {{{p[0], p[1] + 40, p[0] + 100, p[1] + 40, p[0] + 100, p[3] - 30}, 2},
                 {{p[0], (p[1] + p[3]) / 2}, 0}};
    for (const Case &k : cases) {
        std::vector<t_atom> av(k.midpoints.size());
        for (size_t i = 0; i < av.size(); i++)
            atom_setfloat(&av[i], k.midpoints[i]);
        object_attr_setvalueof(line(), gensym("midpoints"), long(av.size()), av.data());
        // Read again after the change, because the list now holds the midpoints between the two
        // ends.
        const std::vector<double> q = patchline_allpoints(line());
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        c.getLongestSegmentCanvasRelative(x1, y1, x2, y2);
        // Points are stored as x, y pairs and segment n joins points n and n + 1, so segment 2
        // runs from q[4], q[5] to q[6], q[7].
        EXPECT_EQ(x1, q[2 * k.segment]);
        EXPECT_EQ(y1, q[2 * k.segment + 1]);
        EXPECT_EQ(x2, q[2 * k.segment + 2]);
        EXPECT_EQ(y2, q[2 * k.segment + 3]);
    }
}

TEST_F(Cords, TheDebuggersDotRunsToTheMiddleRestsAndRunsOnToTheEnd)
{
    PatcherComponent &canvas = open({box("A", 40, 40), box("B", 40, 240)}, {cord("A", 0, "B", 0)});
    PatchlineComponent &c = component(canvas, line());
    const std::vector<double> p = patchline_allpoints(line());
    // B stands directly below A, so the difference in y is the whole length.
    const double length = p[3] - p[1];
    // The state is set on the model first; updatePulsation() then makes the component act on it.
    object_method_long(line(), gensym("pulsate"), 1, nullptr);
    c.updatePulsation();
    PatchlineMessageAnimation *a = c.getMessageAnimation();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getParentComponent(), canvas.getPatchingToolsLayer());
    EXPECT_TRUE(a->getIsBreakpoint());
    EXPECT_EQ(a->getCurrentDistance(), 0);
    EXPECT_NEAR(a->getStopDistance(), length / 2, 0.5);
    // It reaches the middle and rests there.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(450);
    EXPECT_TRUE(a->getIsPausing());
    EXPECT_EQ(a->getCurrentDistance(), a->getStopDistance());
    double x = 0, y = 0, w = 0, h = 0;
    a->getBoundsCanvasRelative(x, y, w, h);
    // The dot's centre lies 7 units into its 16 unit square, so y + 7 is compared with the middle
    // of the cord.
    EXPECT_NEAR(y + 7, (p[1] + p[3]) / 2, 0.5);
    EXPECT_EQ(w, 16);
    // A second stop starts again from the source end.
    c.updatePulsation();
    // The component keeps the same animation object and rewinds it, which is why the pointer can
    // still be used below.
    EXPECT_EQ(c.getMessageAnimation(), a);
    EXPECT_EQ(a->getCurrentDistance(), 0);
    EXPECT_FALSE(a->getIsPausing());
    // Going on: from the middle to the end, then gone.
    object_method_long(line(), gensym("pulsate"), 0, nullptr);
    c.updatePulsation();
    EXPECT_FALSE(a->getIsBreakpoint());
    // The second run begins where the first one rested, so the dot does not jump back to the
    // source.
    EXPECT_NEAR(a->getStartDistance(), length / 2, 0.5);
    EXPECT_NEAR(a->getStopDistance(), length, 0.5);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(600);
    // The component has let the animation go by now, so the pointer a must not be used after the
    // wait.
    EXPECT_EQ(c.getMessageAnimation(), nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    // The helper's result becomes the exit code of the program, which is how a failed test reaches
    // whoever ran it.
    return kivtest::view_headless_main(argc, argv);
}
