// The empty canvas's mouse without a display, driven by toolkit mouse
// events on the content component as the toolkit delivers them: the rubber
// band in the ordered selections, the double click that makes an object
// box, hand and automatic scrolling, the pinch, drops of drags and files,
// and the red button that deletes a cord.
#include "support/drag_source.h"
#include "support/view_fixtures.h"

#include "kiv_errorsub.h"
#include "kiv_jdrag.h"
#include "kiv_undo.h"
#include "objects/objects.h"
#include "model/patcher/jpatcher.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/PatchlineComponent.h"
#include "patcher/view/PatchlineDeleterComponent.h"
#include "patcher/view/patcherview.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Symbols are interned, so equal text gives the same pointer. The tests rely on this when they
// compare object_classname(b) with sym("newobj") by pointer.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Builds the document text of one box, 40 wide and 22 high, with one inlet and one outlet. The id
// is "obj-" plus the name, which cord() relies on. Name and text go in unescaped, so a quote or
// backslash in them would break the document.
std::string box(const char *name, double x, double y, const char *text = "t b")
{
    std::ostringstream s;
    s << "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"" << text << "\", \"varname\" : \"" << name
      << "\", \"id\" : \"obj-" << name << "\", \"patching_rect\" : [ " << x << ", " << y
      << ", 40, 22 ], \"numinlets\" : 1, \"numoutlets\" : 1 } }";
    return s.str();
}

// Joins outlet 0 of one box to inlet 0 of another. The arguments are the names given to box(),
// since the ids are rebuilt here with the same "obj-" prefix.
std::string cord(const char *from, const char *to)
{
    return std::string("{ \"patchline\" : { \"source\" : [ \"obj-") + from +
           "\", 0 ], \"destination\" : [ \"obj-" + to + "\", 0 ] } }";
}

std::string document(const std::vector<std::string> &boxes, const std::vector<std::string> &cords = {})
{
    std::string text =
        "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 100, 100, 400, 300 ], \"boxes\" : [ ";
    // The comma goes before each entry but the first, so an empty list leaves empty brackets and
    // no stray comma.
    for (size_t i = 0; i < boxes.size(); i++)
        text += (i ? ", " : "") + boxes[i];
    text += " ], \"lines\" : [ ";
    for (size_t i = 0; i < cords.size(); i++)
        text += (i ? ", " : "") + cords[i];
    return text + " ] } }";
}

// The error lines posted while it listens.
struct t_catcher {
    // The object header has to come first: object_alloc returns a pointer to it that is cast to
    // t_catcher, and &catcher->ob is handed out as the plain object.
    t_object ob;
    // Borrowed from the test, which must keep the vector alive for as long as the catcher is
    // subscribed.
    std::vector<std::string> *lines;
};

// Receives an error post as a list of atoms and appends it to the vector as one string.
void catcher_error(t_catcher *x, t_symbol *, long argc, t_atom *argv)
{
    long size = 0;
    char *text = nullptr;
    // With size 0 and a null pointer passed in, atom_gettext allocates the text itself, so it has
    // to be given back with sysmem_freeptr once the vector holds its copy.
    if (atom_gettext(argc, argv, &size, &text, 0) == 0 && text) {
        x->lines->push_back(text);
        sysmem_freeptr(text);
    }
}

t_catcher *new_catcher(std::vector<std::string> *lines)
{
    // The initialiser of a static runs once, so the class is registered at the first call and
    // later catchers reuse it.
    static t_kivclass *c = [] {
        t_kivclass *k =
            class_new("canvasmouse_catcher", nullptr, nullptr, long(sizeof(t_catcher)), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)()>(catcher_error)), "error",
                        A_GIMME, 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<t_catcher *>(object_alloc(c));
    // Has to be set before the object is passed to error_subscribe, because catcher_error follows
    // this pointer without testing it.
    x->lines = lines;
    return x;
}

// A drag item with a name and a drag role.
using t_source = kivtest::t_drag_source;
constexpr auto new_source = &kivtest::new_drag_source;

// Runs a patcher and its view without a real pointer: open() loads a document and shows it, and
// gesture() or at() hand made-up events straight to the content component. A test may call open()
// again for another case, but must first free the patcher and set the pointer to null, because
// TearDown knows just the latest one.
class CanvasMouse : public ::testing::Test
{
  protected:
    // Frees the patcher if the test has not done so, then expects that no patcher view is left.
    // This also covers tests that stop early at a failed ASSERT, since the pointer is still set
    // then.
    void TearDown() override
    {
        if (patcher)
            object_free(patcher);
        sched_dequeue();
        EXPECT_EQ(patcherview_instances(), 0);
    }

    // Loads the document, shows it, gives the canvas a fixed 400 by 300 size and unlocks the view,
    // so that editing gestures work from the start. Tests of the locked state lock it again
    // afterwards.
    PatcherComponent *open(const std::vector<std::string> &boxes, const std::vector<std::string> &cords = {})
    {
        const std::string text = document(boxes, cords);
        patcher = jpatcher_load_frombuffer("mouse.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed load is
        // recorded here and the code runs on.
        EXPECT_TRUE(patcher);
        jpatcher_flushnotifications(patcher);
        view = jpatcher_vis_imp(patcher, 1);
        EXPECT_TRUE(view);
        PatcherComponent *c = canvas();
        c->setSize(400, 300);
        object_attr_setlong(view, sym("locked"), 0);
        return c;
    }

    // Looked up from the view at each call and not kept, so it follows the view when a test opens
    // another document.
    PatcherComponent *canvas() { return patcherview_get_canvas(view); }
    juce::Component &content() { return *canvas()->getContentComponent(); }
    t_object *named(const char *name) { return jpatcher_getnamedbox_ex(patcher, sym(name), nullptr); }

    // A mouse event on the content component at a canvas point.
    juce::MouseEvent at(double x, double y, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        // Tests speak in canvas coordinates, while the content component receives its own pixels,
        // so the point goes through the canvas's conversion.
        const juce::Point<float> p = canvas()->canvasToContent(x, y).toFloat();
        const juce::Time now = juce::Time::getCurrentTime();
        // The event takes its mouse-down position from press, so press must hold the start of the
        // gesture before a drag or release event is built. Event time and press time are the same.
        return juce::MouseEvent(
            juce::Desktop::getInstance().getMainMouseSource(), p, mods,
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY, &content(), &content(), now, press, now, clicks, false);
    }

    // Press, drag through the points, release, as the toolkit sends them to
    // the content component.
    void gesture(std::vector<juce::Point<double>> points, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        // The left button is also set for the release, because the toolkit's mouseUp events still
        // carry the button that was let go.
        const juce::ModifierKeys down = mods.withFlags(juce::ModifierKeys::leftButtonModifier);
        press = canvas()->canvasToContent(points[0].x, points[0].y).toFloat();
        content().mouseDown(at(points[0].x, points[0].y, down, clicks));
        // With a single point this loop does nothing, and the gesture is a plain click.
        for (size_t i = 1; i < points.size(); i++)
            content().mouseDrag(at(points[i].x, points[i].y, down, clicks));
        content().mouseUp(at(points.back().x, points.back().y, down, clicks));
    }

    // Names in the order in which the selection holds them, so comparing the result checks the
    // order as well as the contents.
    std::vector<std::string> selected()
    {
        std::vector<std::string> out;
        for (SelectableComponent *s : canvas()->selectedBoxes.getItemArray())
            out.push_back(jbox_get_varname(s->getObject())->name);
        return out;
    }

    long boxCount() { return long(boxes().size()); }

    std::vector<t_object *> boxes()
    {
        std::vector<t_object *> out;
        for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            out.push_back(b);
        return out;
    }

    // The box that was not there before.
    t_object *newBox(const std::vector<t_object *> &before)
    {
        // Compares pointers, so the earlier list must come from the same patcher. Returns null if
        // nothing was added, which is why callers first assert that the count has grown.
        for (t_object *b : boxes())
            if (std::find(before.begin(), before.end(), b) == before.end())
                return b;
        return nullptr;
    }

    t_jpatchercontroller *controller()
    {
        return reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher));
    }

    // Owned by the fixture. A test that frees it has to set it to null, or TearDown would free it
    // a second time.
    t_object *patcher = nullptr;
    // Not freed by the fixture: TearDown expects it to be gone once its patcher is freed.
    t_object *view = nullptr;
    // Where the current press began, in pixels of the content component and not in canvas units.
    juce::Point<float> press;
};

using Names = std::vector<std::string>;
const juce::ModifierKeys k_shift(juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys k_option(juce::ModifierKeys::altModifier);
// Command is the Control key flag here, which is also what JUCE's own command modifier stands for
// outside macOS.
const juce::ModifierKeys k_command(juce::ModifierKeys::ctrlModifier);

// Boxes a and b span 10 to 50 and 100 to 140 across and 10 to 32 down, so a band between (2, 2)
// and (160, 45) covers both, while z at (300, 200) stays outside.
TEST_F(CanvasMouse, TheRubberBandSelectsBoxesAndWithOptionCordsInComponentOrder)
{
    PatcherComponent *c = open({box("b", 100, 10), box("a", 10, 10), box("z", 300, 200)}, {cord("a", "b")});
    // Dragged from bottom right to top left: the band is the same.
    gesture({{160, 45}, {80, 30}, {2, 2}});
    EXPECT_EQ(selected(), (Names{"b", "a"}));
    // The same band does reach the cord, as the Option gesture further down shows. Without Option,
    // cords are left alone.
    EXPECT_EQ(c->selectedLines.getNumSelected(), 0);
    EXPECT_FALSE(c->rubberBandActive);
    EXPECT_FALSE(c->pressInProgress);

    // While the band is drawn it covers the press and the pointer.
    content().mouseDown(at(2, 2, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)));
    press = c->canvasToContent(2, 2).toFloat();
    content().mouseDrag(at(160, 45, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)));
    EXPECT_TRUE(c->rubberBandActive);
    // The canvas keeps its band in the world component's coordinates, so the two corners are
    // converted from the content component before they are compared.
    const juce::Rectangle<int> band = c->getWorldComponent()->getLocalArea(
        &content(), juce::Rectangle<int>(press.toInt(), c->canvasToContent(160, 45)));
    // A rectangle made from two corners leaves out its right and bottom edge: corners at 0 and 10
    // give a width of 10. The band also takes in the last pixel, hence one more each way.
    EXPECT_EQ(c->rubberBand, band.withSize(band.getWidth() + 1, band.getHeight() + 1));
    content().mouseUp(at(160, 45, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)));

    // With Option the cord between them joins the cord selection.
    gesture({{2, 2}, {160, 45}}, k_option);
    EXPECT_EQ(c->selectedLines.getNumSelected(), 1);

    // Shift flips what the band touches from what was selected when it
    // began; a plain click on empty canvas clears both selections.
    t_atom a;
    atom_setobj(&a, named("a"));
    c->setSelectedBoxes(1, &a);
    // The selection starts as {a} and the band touches a and b: a is flipped off and b is flipped
    // on, which leaves {b}.
    gesture({{2, 2}, {160, 45}}, k_shift);
    EXPECT_EQ(selected(), (Names{"b"}));
    // The point (250, 150) lies on no box, since z starts at (300, 200).
    gesture({{250, 150}});
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(c->selectedLines.getNumSelected(), 0);

    // Locked, a drag selects nothing.
    object_attr_setlong(view, sym("locked"), 1);
    gesture({{2, 2}, {160, 45}});
    EXPECT_TRUE(selected().empty());
    EXPECT_FALSE(c->rubberBandActive);
}

// While a press is going on, the canvas remembers which pointer began it. Changing the remembered
// index makes the main mouse look like a different pointer, so its drag and release must have no
// effect.
TEST_F(CanvasMouse, EventsOfAnotherSourceDuringAPressAreIgnored)
{
    PatcherComponent *c = open({box("a", 10, 10)});
    const juce::ModifierKeys down(juce::ModifierKeys::leftButtonModifier);
    content().mouseDown(at(2, 2, down));
    ASSERT_TRUE(c->pressInProgress);
    c->pressSourceIndex += 1;
    content().mouseDrag(at(100, 60, down));
    content().mouseUp(at(100, 60, down));
    EXPECT_FALSE(c->rubberBandActive);
    // The foreign release must not end the press that another pointer still holds.
    EXPECT_TRUE(c->pressInProgress);
    EXPECT_TRUE(selected().empty());
    // With the old index back, the main mouse is the owner again and its release ends the press.
    c->pressSourceIndex -= 1;
    content().mouseUp(at(2, 2, down));
    EXPECT_FALSE(c->pressInProgress);
}

// Each case clicks once and then sends a second press with a click count of 2, as a real double
// click arrives. If that second press is dragged, it draws a band and makes no box.
TEST_F(CanvasMouse, ADoubleClickOnEmptyCanvasMakesAnObjectBoxAtThePoint)
{
    struct Case {
        const char *what;
        bool gridsnap;
        juce::ModifierKeys mods;
        bool afterBand;
        bool made;
        double x, y;             // where it is made
        double px = 47, py = 33; // where the clicks are
    };
    // Snapping goes to the nearest grid line and not down to the lower one. With a grid of 20, 47
    // / 20 = 2.35 gives 40 and 33 / 20 = 1.65 also gives 40, while (6, 4) goes to (0, 0).
    for (const Case &k : {Case{"plain", false, {}, false, true, 47, 33},
                          Case{"snapped to the grid", true, {}, false, true, 40, 40},
                          // The canvas's origin is a place like any other.
                          Case{"snapped onto the origin", true, {}, false, true, 0, 0, 6, 4},
                          Case{"with Shift", false, k_shift, false, false, 0, 0},
                          Case{"with Command", false, k_command, false, false, 0, 0},
                          Case{"right after a band", false, {}, true, false, 0, 0}}) {
        SCOPED_TRACE(k.what);
        PatcherComponent *c = open({box("a", 200, 200)});
        const double grid[2] = {20, 20};
        // The grid's size belongs to the patcher, but whether to snap belongs to the view. Both
        // are set for each case, so no default decides the outcome.
        object_attr_setdouble_array(patcher, sym("gridsize"), 2, grid);
        object_attr_setlong(view, sym("gridsnap"), k.gridsnap);
        const long before = boxCount();
        const std::vector<t_object *> existing = boxes();
        gesture({{k.px, k.py}}, k.mods);
        if (k.afterBand)
            gesture({{k.px, k.py}, {90, 80}}, k.mods, 2);
        else
            gesture({{k.px, k.py}}, k.mods, 2);
        jpatcher_flushnotifications(patcher);
        // Asserted, not just expected, because newBox would return null below if nothing had been
        // made.
        ASSERT_EQ(boxCount(), before + (k.made ? 1 : 0));
        if (k.made) {
            t_object *b = newBox(existing);
            EXPECT_EQ(object_classname(b), sym("newobj"));
            t_rect r{};
            jbox_get_patching_rect(b, &r);
            EXPECT_DOUBLE_EQ(r.x, k.x);
            EXPECT_DOUBLE_EQ(r.y, k.y);
            EXPECT_TRUE(c->boxComponentFromBox(b));
            // One undo step takes it away again.
            ASSERT_EQ(jpatchercontroller_undo(controller()), 0);
            jpatcher_flushnotifications(patcher);
            EXPECT_EQ(boxCount(), before);
        }
        // The next case opens a fresh patcher, so this one goes first. The null keeps TearDown
        // from freeing it again after the last case.
        object_free(patcher);
        patcher = nullptr;
        sched_dequeue();
    }
}

// Only the sides named by the two flags follow the pointer. In the first case the pointer also
// moves 50 down, yet the height stays 100. In the last, 100 - 500 would give -400 and the height
// stops at 5.
TEST_F(CanvasMouse, TheOpenRectangleEdgeFollowsThePointerAsOneUndoStep)
{
    struct Case {
        const char *what;
        bool width, height;
        double dx, dy;
        double w, h; // afterwards
    };
    for (const Case &k :
         {Case{"right edge", true, false, 30, 50, 230, 100}, Case{"corner", true, true, 30, -20, 230, 80},
          Case{"never below 5", false, true, 0, -500, 200, 5}}) {
        SCOPED_TRACE(k.what);
        PatcherComponent *c = open({box("a", 10, 10)});
        const double rect[4] = {0, 0, 200, 100};
        object_attr_setdouble_array(patcher, sym("openrect"), 4, rect);
        const juce::ModifierKeys down(juce::ModifierKeys::leftButtonModifier);
        press = c->canvasToContent(200, 100).toFloat();
        // The press comes first, as in real use: the sizing is begun within a press, and the drag
        // and release that follow then belong to it.
        content().mouseDown(at(200, 100, down));
        // The press landed on the edge (the edge test is the box sizing's).
        c->beginSizeOpenRect(k.width, k.height, false);
        content().mouseDrag(at(200 + k.dx, 100 + k.dy, down));
        content().mouseUp(at(200 + k.dx, 100 + k.dy, down));
        double got[4] = {0, 0, 0, 0};
        object_attr_getdouble_array(patcher, sym("openrect"), 4, got);
        EXPECT_DOUBLE_EQ(got[2], k.w);
        EXPECT_DOUBLE_EQ(got[3], k.h);
        // The release must clear both drag flags and close the transaction. The single undo that
        // follows then has to bring back width and height together, also in the corner case.
        EXPECT_FALSE(c->openRectWidthDrag || c->openRectHeightDrag || c->transactionOpen);
        ASSERT_EQ(jpatchercontroller_undo(controller()), 0);
        object_attr_getdouble_array(patcher, sym("openrect"), 4, got);
        EXPECT_DOUBLE_EQ(got[2], 200);
        EXPECT_DOUBLE_EQ(got[3], 100);
        object_free(patcher);
        patcher = nullptr;
        sched_dequeue();
    }
}

// A step is a fifth of the overshoot, cut to a whole number: 50 gives 10, 504 gives 100 and 3
// gives 0. Positive steps stop at 100, so 505 and 600 give 100 too, while -600 gives -120.
TEST_F(CanvasMouse, AutomaticScrollingStepsGrowWithTheOvershoot)
{
    struct Case {
        int overshoot, step;
    };
    for (const Case &k : {Case{600, 100}, Case{505, 100}, Case{504, 100}, Case{50, 10}, Case{3, 0},
                          Case{-50, -10}, Case{-600, -120}})
        EXPECT_EQ(PatcherComponent::autoScrollStep(k.overshoot), k.step) << k.overshoot;

    // A drag 50 pixels beyond the right edge moves the view 10 pixels right.
    PatcherComponent *c = open({box("a", 10, 10), box("far", 3000, 2000)});
    PatcherViewport *vp = c->getViewport();
    vp->setViewPosition(vp->getViewPositionX(), vp->getViewPositionY());
    const int x0 = vp->getViewPositionX(), y0 = vp->getViewPositionY();
    const juce::ModifierKeys down(juce::ModifierKeys::leftButtonModifier);
    press = c->canvasToContent(20, 100).toFloat();
    content().mouseDown(at(20, 100, down));
    // The point is 50 pixels past the right edge of the viewport but at height 100, inside it, so
    // the view may move sideways and must not move up or down.
    const juce::Point<int> beyond =
        content().getLocalPoint(vp, juce::Point<int>(vp->getViewWidth() + 50, 100));
    // at() expects canvas coordinates and converts them back to pixels, so the point takes this
    // detour.
    double bx = 0, by = 0;
    c->contentToCanvas(beyond, bx, by);
    content().mouseDrag(at(bx, by, down));
    EXPECT_EQ(vp->getViewPositionX(), x0 + 10);
    EXPECT_EQ(vp->getViewPositionY(), y0);
    content().mouseUp(at(bx, by, down));
}

TEST_F(CanvasMouse, ShiftCommandDragScrollsByHandLockedOrNot)
{
    for (bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "locked" : "unlocked");
        PatcherComponent *c = open({box("a", 10, 10), box("far", 3000, 2000)});
        object_attr_setlong(view, sym("locked"), locked);
        PatcherViewport *vp = c->getViewport();
        // Moves the view away from its starting corner first, because the drag below brings it
        // back by 30 and 20 and needs that room.
        vp->setViewPosition(vp->getViewPositionX() + 200, vp->getViewPositionY() + 200);
        const int x0 = vp->getViewPositionX(), y0 = vp->getViewPositionY();
        // The pointer moves 30 right and 20 down in the content's pixels;
        // the content follows it.
        const juce::ModifierKeys mods = (k_shift.withFlags(juce::ModifierKeys::ctrlModifier))
                                            .withFlags(juce::ModifierKeys::leftButtonModifier);
        press = c->canvasToContent(100, 100).toFloat();
        content().mouseDown(at(100, 100, mods));
        // The press alone starts the hand scrolling, before any movement.
        EXPECT_TRUE(c->dragScrolling);
        // Shifted in pixels with withNewPosition instead of a second canvas point, so the expected
        // 30 and 20 do not depend on the zoom. The offset is right and down, so the view's
        // position must shrink by those amounts.
        const juce::MouseEvent moved = at(100, 100, mods).withNewPosition(press + juce::Point<float>(30, 20));
        content().mouseDrag(moved);
        EXPECT_EQ(vp->getViewPositionX(), x0 - 30);
        EXPECT_EQ(vp->getViewPositionY(), y0 - 20);
        content().mouseUp(moved);
        EXPECT_FALSE(c->dragScrolling);
        EXPECT_TRUE(selected().empty());
        object_free(patcher);
        patcher = nullptr;
        sched_dequeue();
    }
}

// Pinch factors are multiplied together in magnifyZoom, while magnifyRequestedZoom is the zoom
// asked for. The two are checked apart because they need not be equal.
TEST_F(CanvasMouse, PinchingNeverGoesBelowOneAndCompoundsWithinASecondAndAHalf)
{
    PatcherComponent *c = open({box("a", 10, 10)});
    const double start = object_attr_getfloat(view, sym("zoomfactor"));
    c->mouseMagnify(at(50, 50), 1.02f);
    EXPECT_DOUBLE_EQ(c->magnifyRequestedZoom, 1.0);
    // A new pinch starts from the view's zoom again.
    c->magnifyTime -= 2000;
    c->mouseMagnify(at(50, 50), 1.1f);
    c->mouseMagnify(at(50, 50), 1.1f);
    // Two pinches of 1.1 compound to 1.21. The factor is a float, so 1.1 is slightly off and an
    // exact comparison would fail.
    EXPECT_NEAR(c->magnifyZoom, 1.21 * start, 1e-6);
    EXPECT_NEAR(c->magnifyRequestedZoom, 1.21 * start, 1e-6);
    c->magnifyTime -= 2000;
    c->mouseMagnify(at(50, 50), 1.1f);
    // Starting afresh gives 1.1 times the start. Had the new pinch joined the earlier two, it
    // would be 1.331.
    EXPECT_NEAR(c->magnifyZoom, 1.1 * start, 1e-6);
    // Locked, a pinch does nothing.
    object_attr_setlong(view, sym("locked"), 1);
    c->mouseMagnify(at(50, 50), 2.0f);
    // Had the pinch counted, the value would now be 2.2 times the start.
    EXPECT_NEAR(c->magnifyZoom, 1.1 * start, 1e-6);
}

TEST_F(CanvasMouse, DragPositionsSnapAsTheEffectiveSettingsSayButColoursNever)
{
    PatcherComponent *c = open({box("a", 100, 100)});
    const double grid[2] = {20, 20};
    object_attr_setdouble_array(patcher, sym("gridsize"), 2, grid);
    object_attr_setlong(view, sym("gridsnap"), 1);
    object_attr_setlong(view, sym("snaptoobjects"), 1);
    bool snapGrid = false, snapObjects = false;
    // What is in force may differ from what was just set on the view, so the test reads it back
    // and checks the branch that applies. Object snapping takes precedence over the grid.
    c->getEffectiveSnapSettings(snapGrid, snapObjects);

    // Near the box's left edge and far from any top edge.
    auto position_of = [&](double x, double y) {
        int px = 0, py = 0;
        c->getZoomController()->canvasToComponentPosition(c, x, y, px, py);
        return juce::Point<int>(px, py);
    };
    auto canvas_point = [&](juce::Point<int> p) {
        double x = 0, y = 0;
        c->getZoomController()->componentPositionToCanvas(c, p.x, p.y, x, y);
        return juce::Point<double>(x, y);
    };
    t_jdrag *drag = jdrag_new();
    t_source *item = new_source("print", "object");
    jdrag_addsource(drag, &item->ob, 0);
    juce::DragAndDropTarget::SourceDetails details(juce::String(jdrag_tostring(drag)), nullptr, {});
    // The point is 2 to the right of the box's left edge at 100. Grid lines lie at x 100 and y
    // 160, so either kind of snapping moves x to 100, and the grid moves y from 163 to 160.
    juce::Point<int> p = position_of(102, 163);
    c->itemSnapDragPosition(details, p);
    const juce::Point<double> got = canvas_point(p);
    if (snapObjects) {
        // Positions pass through whole component pixels on the way, so a tolerance of 1 absorbs
        // the rounding.
        EXPECT_NEAR(got.x, 100, 1);
        EXPECT_TRUE(c->verticalGuide);
    } else if (snapGrid) {
        EXPECT_NEAR(got.x, 100, 1);
        EXPECT_NEAR(got.y, 160, 1);
    } else {
        EXPECT_EQ(p, position_of(102, 163));
    }
    // Leaving the canvas has to take away the guide lines that snapping put up.
    c->itemDragExit(details);
    EXPECT_FALSE(c->verticalGuide);
    EXPECT_FALSE(c->horizontalGuide);

    // A colour is never snapped, and locked nothing is.
    item->dragrole = sym("color");
    p = position_of(102, 163);
    c->itemSnapDragPosition(details, p);
    EXPECT_EQ(p, position_of(102, 163));
    item->dragrole = sym("object");
    object_attr_setlong(view, sym("locked"), 1);
    c->itemSnapDragPosition(details, p);
    EXPECT_EQ(p, position_of(102, 163));
    object_free(item);
}

TEST_F(CanvasMouse, AnObjectDraggedOntoTheCanvasIsMadeWhereItIsDropped)
{
    PatcherComponent *c = open({box("a", 10, 10)});
    t_jdrag *drag = jdrag_new();
    t_source *item = new_source("print", "object");
    jdrag_addsource(drag, &item->ob, 0);
    // The drag travels as text in the description of the toolkit's source details, and there is no
    // source component.
    juce::DragAndDropTarget::SourceDetails details(juce::String(jdrag_tostring(drag)), nullptr, {});
    ASSERT_TRUE(c->isInterestedInDragSource(details));
    int px = 0, py = 0;
    c->getZoomController()->canvasToComponentPosition(c, 150, 120, px, py);
    // The drop point is in the canvas component's own pixels, so the canvas point is converted
    // first.
    details.localPosition = {px, py};
    c->itemDragEnter(details);
    // Taken after the drag has entered, so the count shows that the drop itself makes the box.
    const long before = boxCount();
    const std::vector<t_object *> existing = boxes();
    c->itemDropped(details);
    jpatcher_flushnotifications(patcher);
    ASSERT_EQ(boxCount(), before + 1);
    t_rect r{};
    jbox_get_patching_rect(newBox(existing), &r);
    EXPECT_NEAR(r.x, 150, 1);
    EXPECT_NEAR(r.y, 120, 1);
    EXPECT_FALSE(c->verticalGuide);
    object_free(item);
}

// A message dragged over a box that answers it is that box's drag: the box
// lights up and offers a connected message box, also after the toolkit's
// own test of the canvas between two moves; off the box the patcher's offer
// is back and the light goes out; dropped on the box, the message box stands
// 40 above it with a cord to its inlet.
TEST_F(CanvasMouse, AMessageDroppedOnABoxMakesItsMessageBoxAboveItConnected)
{
    PatcherComponent *c = open({box("a", 100, 100)});
    // Viewed as a t_jbox so that the test can read the draghilite field directly.
    auto *a = reinterpret_cast<t_jbox *>(named("a"));
    t_jdrag *drag = jdrag_new();
    t_source *item = new_source("bang", "message");
    jdrag_addsource(drag, &item->ob, 0);
    juce::DragAndDropTarget::SourceDetails details(juce::String(jdrag_tostring(drag)), nullptr, {});
    auto moveTo = [&](double x, double y) {
        int px = 0, py = 0;
        c->getZoomController()->canvasToComponentPosition(c, x, y, px, py);
        details.localPosition = {px, py};
        ASSERT_TRUE(c->isInterestedInDragSource(details));
        c->itemDragMove(details);
    };
    const std::string onBox = "Connect a message box to this object";
    const std::string onPatcher = "Create a message box with this message name";
    ASSERT_TRUE(c->isInterestedInDragSource(details));
    c->itemDragEnter(details);
    // The pointer goes off the box, onto it, along it, off and on again, which covers each change
    // of target. The box spans 100 to 140 and 100 to 122. The last step ends on it, so the drop
    // goes to the box.
    struct Step {
        double x, y;
        char hilite;
        const std::string &label;
    } const steps[] = {{300, 250, 0, onPatcher}, {110, 110, 1, onBox}, {112, 111, 1, onBox}, {300, 250, 0, onPatcher},
                       {110, 110, 1, onBox}};
    for (const Step &k : steps) {
        moveTo(k.x, k.y);
        SCOPED_TRACE(std::to_string(k.x) + "," + std::to_string(k.y));
        EXPECT_EQ(a->draghilite, k.hilite);
        // Exactly one action at each step: changing the target must replace the earlier offer, not
        // add to it.
        ASSERT_EQ(jdrag_actioncount(drag), 1);
        EXPECT_EQ(jdrag_getactionlabel(drag, 0), k.label);
    }

    const std::vector<t_object *> existing = boxes();
    c->itemDropped(details);
    jpatcher_flushnotifications(patcher);
    // The drop must also put out the light, since no further move comes to do it.
    EXPECT_EQ(a->draghilite, 0);
    ASSERT_EQ(boxCount(), 2);
    t_object *made = newBox(existing);
    t_rect r{};
    jbox_get_patching_rect(made, &r);
    EXPECT_NEAR(r.x, 100, 1);
    EXPECT_NEAR(r.y, 60, 1);
    // Exactly one cord is expected, from outlet 0 of the new message box to inlet 0 of the box
    // below it.
    t_object *line = jpatcher_get_firstline(patcher);
    ASSERT_TRUE(line);
    EXPECT_EQ(jpatchline_get_box1(line), made);
    EXPECT_EQ(jpatchline_get_outletnum(line), 0);
    EXPECT_EQ(jpatchline_get_box2(line), named("a"));
    EXPECT_EQ(jpatchline_get_inletnum(line), 0);
    EXPECT_FALSE(jpatchline_get_nextline(line));
    object_free(item);
}

// A colour swatch dragged from the colour panel: its colour, and the
// attribute it was taken from as its label.
struct t_swatch {
    // The attributes are read by their byte offset in this struct, so the fields must keep the
    // types given to them in new_swatch: two symbols and four doubles.
    t_object ob;
    t_symbol *dragrole;
    t_symbol *label;
    double color[4];
};

// The colour is fixed at four values, and rgba must hold at least that many because the copy loop
// does not check.
t_swatch *new_swatch(const char *label, std::vector<double> rgba)
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("canvasmouse_swatch", nullptr, nullptr, long(sizeof(t_swatch)), nullptr, 0);
        class_addattr(k, attr_offset_new("dragrole", sym("symbol"), 0, nullptr, nullptr,
                                         long(offsetof(t_swatch, dragrole))));
        class_addattr(
            k, attr_offset_new("label", sym("symbol"), 0, nullptr, nullptr, long(offsetof(t_swatch, label))));
        class_addattr(k, attr_offset_array_new("color", sym("float64"), 4, 0, nullptr, nullptr, 0,
                                               long(offsetof(t_swatch, color))));
        class_register(sym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<t_swatch *>(object_alloc(c));
    x->dragrole = sym("color");
    x->label = sym(label);
    for (size_t i = 0; i < 4; i++)
        x->color[i] = rgba[i];
    return x;
}

// A colour dropped on a box: the attribute the colour came from is offered
// first and set, undoably; a colour from elsewhere lets the user pick among
// every colour of the box.
TEST_F(CanvasMouse, AColourDroppedOnABoxSetsTheAttributeItCameFrom)
{
    PatcherComponent *c = open({box("a", 100, 100)});
    t_object *a = named("a");
    t_jdrag *drag = jdrag_new();
    t_swatch *swatch = new_swatch("bgcolor", {0.1, 0.2, 0.3, 1});
    jdrag_addsource(drag, &swatch->ob, 0);
    juce::DragAndDropTarget::SourceDetails details(juce::String(jdrag_tostring(drag)), nullptr, {});
    int px = 0, py = 0;
    c->getZoomController()->canvasToComponentPosition(c, 110, 110, px, py);
    details.localPosition = {px, py};
    ASSERT_TRUE(c->isInterestedInDragSource(details));
    c->itemDragEnter(details);
    c->itemDragMove(details);
    ASSERT_GE(jdrag_actioncount(drag), 2) << "each colour attribute of the box is offered";
    const std::string first = jdrag_getactionlabel(drag, 0);
    // Finding the text at position 0 is a test for how the label begins.
    EXPECT_EQ(first.rfind("Set ", 0), 0u) << first;
    // Zero means that the drop applies the first action without asking, which the drop below
    // relies on.
    EXPECT_EQ(object_attr_getlong(reinterpret_cast<t_object *>(drag), sym("forcemenu")), 0);
    c->itemDropped(details);
    jpatcher_flushnotifications(patcher);
    double got[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(a, sym("bgcolor"), 4, got);
    // Compared exactly on purpose: a pass through 32-bit floats on the way would change 0.1 and
    // fail here.
    EXPECT_EQ(std::vector<double>(got, got + 4), (std::vector<double>{0.1, 0.2, 0.3, 1}));
    auto *ctl = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher));
    ASSERT_TRUE(ctl);
    jpatchercontroller_undo(ctl);
    object_attr_getdouble_array(a, sym("bgcolor"), 4, got);
    EXPECT_NE(std::vector<double>(got, got + 4), (std::vector<double>{0.1, 0.2, 0.3, 1})) << "undone";
    object_free(swatch);

    // No attribute of that name: the drop asks which to set.
    drag = jdrag_new();
    swatch = new_swatch("nosuchcolour", {1, 0, 0, 1});
    jdrag_addsource(drag, &swatch->ob, 0);
    juce::DragAndDropTarget::SourceDetails other(juce::String(jdrag_tostring(drag)), nullptr, {});
    other.localPosition = {px, py};
    ASSERT_TRUE(c->isInterestedInDragSource(other));
    c->itemDragEnter(other);
    c->itemDragMove(other);
    EXPECT_GE(jdrag_actioncount(drag), 2);
    EXPECT_EQ(object_attr_getlong(reinterpret_cast<t_object *>(drag), sym("forcemenu")), 1);
    // The drag leaves without a drop, as a drop would now have to ask which attribute to set.
    c->itemDragExit(other);
    object_free(swatch);
}

TEST_F(CanvasMouse, AFileDroppedOnTheCanvasIsInsertedAndOneThatCannotBeOpenedIsReported)
{
    PatcherComponent *c = open({box("a", 10, 10)});
    // createTempFile only picks an unused name, so the directory has to be made separately.
    const juce::File dir = juce::File::createTempFile("canvasmouse");
    dir.createDirectory();
    const juce::File good = dir.getChildFile("dropped.kivpat");
    good.replaceWithText(document({box("dropped", 0, 0, "+ 1")}));
    const juce::File notPatcher = dir.getChildFile("notes.txt");
    notPatcher.replaceWithText("not a patcher at all {");
    const juce::File missing = dir.getChildFile("missing.kivpat");
    ASSERT_TRUE(c->isInterestedInFileDrag(juce::StringArray(good.getFullPathName())));

    std::vector<std::string> errors;
    t_catcher *catcher = new_catcher(&errors);
    error_subscribe(&catcher->ob);
    struct Case {
        const char *what;
        juce::File file;
        bool inserted;
        const char *error;
    };
    // The two failing files come first, while the patcher still holds just its one box, and each
    // must leave the box count and the undo name as they were.
    for (const Case &k : {Case{"missing", missing, false, "no such file"},
                          Case{"not a patcher", notPatcher, false, "not a patcher"},
                          Case{"a patcher", good, true, nullptr}}) {
        SCOPED_TRACE(k.what);
        errors.clear();
        const long before = boxCount();
        // The name of the top undo step, or empty text if there is none. Comparing it before and
        // after shows whether a failed drop left a step behind.
        const std::string undoBefore =
            jpatchercontroller_canundo(controller()) ? jpatchercontroller_topundoname(controller()) : "";
        int px = 0, py = 0;
        c->getZoomController()->canvasToComponentPosition(c, 200, 150, px, py);
        c->filesDropped(juce::StringArray(k.file.getFullPathName()), px, py);
        jpatcher_flushnotifications(patcher);
        ASSERT_EQ(boxCount(), before + (k.inserted ? 1 : 0));
        if (k.inserted) {
            t_rect r{};
            // The box stands at (0, 0) in its own file, so finding it at (200, 150) shows that the
            // contents were moved to the drop point.
            jbox_get_patching_rect(named("dropped"), &r);
            EXPECT_NEAR(r.x, 200, 1);
            EXPECT_NEAR(r.y, 150, 1);
            EXPECT_TRUE(errors.empty());
            ASSERT_EQ(jpatchercontroller_undo(controller()), 0);
            jpatcher_flushnotifications(patcher);
            EXPECT_EQ(boxCount(), before);
        } else {
            // Asserted because back() on an empty vector is undefined.
            ASSERT_FALSE(errors.empty());
            EXPECT_NE(errors.back().find(k.error), std::string::npos) << errors.back();
            EXPECT_NE(errors.back().find(k.file.getFileName().toStdString()), std::string::npos);
            const std::string undoAfter =
                jpatchercontroller_canundo(controller()) ? jpatchercontroller_topundoname(controller()) : "";
            EXPECT_EQ(undoAfter, undoBefore);
        }
    }
    // Unsubscribe before freeing, or a later error post would reach a dead object.
    error_unsubscribe(&catcher->ob);
    object_free(catcher);
    dir.deleteRecursively();
}

TEST_F(CanvasMouse, TheRedButtonOverACordGoesWhenLeftAndDeletesTheCordWhenReleasedOn)
{
    PatcherComponent *c = open({box("a", 10, 10), box("b", 10, 100)}, {cord("a", "b")});
    ASSERT_EQ(c->numLineComponents(), 1u);
    PatchlineComponent *line = c->getLineComponents()[0];
    const juce::ModifierKeys down(juce::ModifierKeys::leftButtonModifier);
    // Builds an event in the given component's own pixels. The point (6, 6) lies within the 16 by
    // 16 button, and press and pointer are at the same place.
    auto event_on = [&](juce::Component &on) {
        const juce::Time now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {6, 6}, down,
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation,
                                juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                juce::MouseInputSource::defaultTiltY, &on, &on, now, {6, 6}, now, 1, false);
    };

    // The button deletes itself, so the test holds it by a SafePointer, which turns null when that
    // happens, and never deletes it by hand.
    juce::Component::SafePointer<PatchlineDeleterComponent> left =
        new PatchlineDeleterComponent(*c, line, 30, 60);
    EXPECT_EQ(left->getParentComponent(), c);
    // The button is 16 by 16 and centred on the given point: 30 - 8 = 22 and 60 - 8 = 52.
    EXPECT_EQ(left->getBounds(), juce::Rectangle<int>(22, 52, 16, 16));
    left->mouseExit(event_on(*left));
    EXPECT_FALSE(left);
    jpatcher_flushnotifications(patcher);
    // Leaving the button removes the button alone; the cord must still be in the patcher.
    EXPECT_TRUE(jpatcher_get_firstline(patcher));

    // Moving over the cord shows one deleter beside the pointer, however
    // often the pointer moves over it.
    auto deleters = [&] {
        int n = 0;
        for (juce::Component *child : c->getChildren())
            n += dynamic_cast<PatchlineDeleterComponent *>(child) != nullptr;
        return n;
    };
    const juce::Point<int> middle = c->getLocalPoint(line, line->getLocalBounds().getCentre());
    for (int i = 0; i < 2; i++) {
        const juce::Time now = juce::Time::getCurrentTime();
        // No buttons and a click count of 0 make this a hover, not a press.
        const juce::MouseEvent over(
            juce::Desktop::getInstance().getMainMouseSource(), middle.toFloat(), {},
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY, c, c, now, middle.toFloat(), now, 0, false);
        c->lockedLineEditMouseMove(over);
    }
    EXPECT_EQ(deleters(), 1);
    // Removes the hover's button so that the next part starts without one. Deleting a child
    // changes the list being walked, so the loop has to stop right after it.
    for (juce::Component *child : c->getChildren())
        if (auto *d = dynamic_cast<PatchlineDeleterComponent *>(child)) {
            EXPECT_EQ(d->line.getComponent(), line);
            delete d;
            break;
        }

    juce::Component::SafePointer<PatchlineDeleterComponent> pressed =
        new PatchlineDeleterComponent(*c, line, 30, 60);
    pressed->mouseDown(event_on(*pressed));
    EXPECT_TRUE(pressed->pressed);
    pressed->mouseUp(event_on(*pressed));
    EXPECT_FALSE(pressed);
    jpatcher_flushnotifications(patcher);
    // The cord must be gone from the patcher and, after the flush, from the canvas as well. From
    // here on the line pointer must not be used.
    EXPECT_FALSE(jpatcher_get_firstline(patcher));
    EXPECT_EQ(c->numLineComponents(), 0u);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_headless_main(argc, argv);
}
