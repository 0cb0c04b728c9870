// Moving and resizing boxes on the canvas without a display: grid snap, one
// undoable transaction per gesture, the Shift axis lock, cords between
// moved boxes, presentation rectangles, boxes pushed very far, resizing by
// the handles' modes with and without Shift, the snapping settings the
// modifier keys give, the sizing handles' places and the scaling tool.
#include "support/view_fixtures.h"

#include "graphics/jpatchline_draw.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "objects/objects.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/BoxScalingComponent.h"
#include "patcher/view/BoxSizingComponent.h"
#include "patcher/view/DragoverFeedbackBadgeComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/PatchlineComponent.h"
#include "ui/dataview/canvas_clue.h"

#include "kiv_jpatchline.h"
#include "kiv_preferences.h"
#include "kiv_undo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The presentation rectangle lies 300 units to the right of the patching one, so a test can tell
// which of the two a gesture changed.
std::string box(const char *name, double x, double y, double w = 40, double h = 22)
{
    std::ostringstream s;
    s << "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"t b\", \"varname\" : \"" << name
      << "\", \"id\" : \"obj-" << name << "\", \"patching_rect\" : [ " << x << ", " << y << ", " << w << ", "
      << h << " ], \"presentation_rect\" : [ " << x + 300 << ", " << y << ", " << w << ", " << h
      << " ], \"presentation\" : 1, \"numinlets\" : 1, \"numoutlets\" : 1 } }";
    return s.str();
}

// Joins outlet 0 to inlet 0 through the ids that box() and ui() write. The midpoints are pasted in
// as text, "x, y, x, y"; with null the key is left out and the cord has no bends.
std::string cord(const char *from, const char *to, const char *midpoints = nullptr)
{
    std::string s = std::string("{ \"patchline\" : { \"source\" : [ \"obj-") + from +
                    "\", 0 ], \"destination\" : [ \"obj-" + to + "\", 0 ]";
    if (midpoints)
        s += std::string(", \"midpoints\" : [ ") + midpoints + " ]";
    return s + " } }";
}

// A plain user-interface box: no text fixes its height. One that
// "accepts" takes any box dragged over it and shows a picture for it.
struct TestBox {
    // Has to stay the first member: the same pointer is used as a t_object, a t_jbox and a
    // TestBox.
    t_jbox box;
    // Handed back as the answer to "testdragoverfeedback"; non-zero means a dragged box is taken.
    long accepts;
};

// The class is looked up in the "box" namespace, where testbox_initclass registers it. The box is
// its own held object, since there is no separate object inside it. The inlet and outlet are made
// before jbox_ready, which comes last, once the box is complete. With accepts at 0 a box shows no
// badge unless a test asks for one.
void *testbox_new(t_symbol *s, long argc, t_atom *argv)
{
    t_kivclass *c = class_findbyname(gensym("box"), s);
    auto *x = static_cast<TestBox *>(object_alloc(c));
    jbox_new(&x->box, 0, argc, argv);
    x->box.heldobject = &x->box.ob;
    x->accepts = 0;
    inlet_new(x, nullptr);
    outlet_new(x, nullptr);
    jbox_ready(&x->box);
    return x;
}

void testbox_free(TestBox *x)
{
    // Only the box part holds anything to release; the flag is a plain number.
    jbox_free(&x->box);
}

// The dragged object is ignored, so the answer is the same whatever box is over this one.
long testbox_testdragover(TestBox *x, t_object *)
{
    return x->accepts;
}

// The picture is returned as a symbol. Symbols are interned, so the caller receives nothing it
// would have to free.
void testbox_drawdragover(TestBox *, t_symbol **svg)
{
    *svg = gensym("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><rect width=\"10\" "
                  "height=\"10\"/></svg>");
}

// The cast goes through void (*)() because GCC's warning about casts between function types treats
// that type as matching any other.
template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

void testbox_initclass()
{
    // Keeps a second call from registering the class again.
    static bool done = false;
    if (done)
        return;
    done = true;
    // The size must be that of TestBox, not of t_jbox, or accepts would lie beyond the allocated
    // object. A_GIMME gives the constructor its symbol, count and atoms signature.
    t_kivclass *k = class_new("movetestbox", as_method(testbox_new), as_method(testbox_free), sizeof(TestBox),
                              nullptr, A_GIMME, 0);
    jbox_initclass(k, JBOX_FEATURE_COLOR);
    // A_CANT marks methods with C arguments that cannot be sent as typed messages from a patcher.
    class_addmethod(k, as_method(testbox_testdragover), "testdragoverfeedback", A_CANT, 0);
    class_addmethod(k, as_method(testbox_drawdragover), "drawdragoverfeedback", A_CANT, 0);
    class_register(gensym("box"), k);
}

// Unlike box(), this writes neither text nor a presentation rectangle, so the height given is free
// to change in sizing tests.
std::string ui(const char *name, double x, double y, double w, double h)
{
    std::ostringstream s;
    s << "{ \"box\" : { \"kivclass\" : \"movetestbox\", \"varname\" : \"" << name << "\", \"id\" : \"obj-"
      << name << "\", \"patching_rect\" : [ " << x << ", " << y << ", " << w << ", " << h
      << " ], \"numinlets\" : 1, \"numoutlets\" : 1 } }";
    return s.str();
}

// Modifier keys held for the lifetime of the guard.
struct Held {
    // Sets JUCE's global modifier state, which canvas code can read outside any mouse event. The
    // destructor clears the state and does not restore an earlier one, so guards must not be
    // nested.
    explicit Held(int flags) { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(flags); }
    ~Held() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
};

// Builds an event as if the main mouse had pressed at down and were now at at, both in c's own
// coordinates. The left button is added to the given modifiers, so callers pass only the keys.
// Pass dragged as false for a press or a hover, where the pointer has not moved yet.
juce::MouseEvent drag_event(juce::Component &c, juce::Point<float> down, juce::Point<float> at, int mods = 0,
                            bool dragged = true)
{
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                            juce::ModifierKeys(mods | juce::ModifierKeys::leftButtonModifier),
                            juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &c, &c, now, down, now, 1, dragged);
}

// Holds one patcher, its view and its canvas. A test calls open() first, then uses the helpers,
// which look boxes up by varname. The helpers read and write the model, while comp() and select()
// work on the canvas components.
class Moving : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        // Null when a test never opened a patcher, or when it freed the patcher itself and reset
        // the pointer, as the looping scaling tests do.
        if (patcher)
            object_free(patcher);
        sched_dequeue();
    }

    // Loads, shows and unlocks a patcher. Both kinds of snapping are switched off so that offsets
    // land exactly; a test about snapping turns its own kind on afterwards. The previous patcher
    // is not freed here, so a test that opens more than one must free each before the next call.
    PatcherComponent *open(const std::vector<std::string> &boxes, const std::vector<std::string> &cords = {})
    {
        std::string text =
            "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 100, 100, 400, 300 ], \"boxes\" : [ ";
        // The separator goes before each entry but the first, which avoids a trailing comma that
        // JSON does not allow.
        for (size_t i = 0; i < boxes.size(); i++)
            text += (i ? ", " : "") + boxes[i];
        text += " ], \"lines\" : [ ";
        for (size_t i = 0; i < cords.size(); i++)
            text += (i ? ", " : "") + cords[i];
        text += " ] } }";
        patcher = jpatcher_load_frombuffer("moving.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
        EXPECT_TRUE(patcher);
        jpatcher_flushnotifications(patcher);
        view = jpatcher_vis_imp(patcher, 1);
        EXPECT_TRUE(view);
        object_attr_setlong(view, sym("locked"), 0);
        object_attr_setlong(view, sym("snaptoobjects"), 0);
        object_attr_setlong(view, sym("gridsnap"), 0);
        canvas = patcherview_get_canvas(view);
        // The canvas gets its size by hand, so the tests do not depend on a window to lay it out.
        canvas->setSize(400, 300);
        return canvas;
    }

    t_object *named(const char *name) { return jpatcher_getnamedbox_ex(patcher, sym(name), nullptr); }
    BoxComponent *comp(const char *name) { return canvas->boxComponentFromBox(named(name)); }
    // Reads the rectangle from the model, so a value seen in the middle of a gesture shows what
    // that step wrote. Pass "presentation_rect" for the other rectangle.
    t_rect rect(const char *name, const char *kind = "patching_rect")
    {
        t_rect r{};
        jbox_get_rect_for_sym(named(name), sym(kind), &r);
        return r;
    }
    // Writes straight to the model, outside any gesture. Tests use it to reset a box between cases
    // or to move one behind the canvas's back.
    void set_rect(const char *name, t_rect r)
    {
        jbox_set_rect_for_sym(named(name), sym("patching_rect"), &r);
    }
    // Replaces the whole selection in one call, so the boxes selected before do not stay selected.
    void select(std::vector<const char *> names)
    {
        std::vector<SelectableComponent *> list;
        for (const char *n : names)
            list.push_back(comp(n));
        canvas->selectedBoxes.setSelectedComponents(list);
    }
    t_jpatchercontroller *controller()
    {
        return reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher));
    }
    t_jbox *jb(const char *name) { return reinterpret_cast<t_jbox *>(named(name)); }
    // Returns the bends as a flat list of x, y pairs, so two bends give four values. The attribute
    // call allocates the atoms, and they are freed here once copied.
    std::vector<double> midpoints(t_object *line)
    {
        std::vector<double> out;
        long ac = 0;
        t_atom *av = nullptr;
        object_attr_getvalueof(line, sym("midpoints"), &ac, &av);
        for (long i = 0; i < ac; i++)
            out.push_back(atom_getfloat(av + i));
        if (av)
            sysmem_freeptr(av);
        return out;
    }
    // One whole pointer move of the selection.
    void move_selection(double dx, double dy)
    {
        // The offsets given to moveBoxes count from where the gesture began, not from the previous
        // step, so a single step is enough to reach any place.
        canvas->beginMoveSelectedBoxes(true);
        canvas->moveBoxes(dx, dy);
        canvas->endMoveBoxes();
    }

    t_object *patcher = nullptr;
    t_object *view = nullptr;
    PatcherComponent *canvas = nullptr;
};

TEST_F(Moving, ABoxDraggedSevenAndAHalfUnitsWithGridSnapLandsOnTheGrid)
{
    open({box("a", 30, 30)});
    object_attr_setlong(view, sym("gridsnap"), 1);
    double grid[2] = {0, 0};
    // The grid is read from the patcher, so the test holds for whatever size is the default.
    ASSERT_EQ(object_attr_getdouble_array(patcher, sym("gridsize"), 2, grid), 2);
    // With a grid of 1 any whole coordinate would count as snapped and the checks below would
    // prove nothing.
    ASSERT_GT(grid[0], 1);
    select({"a"});
    canvas->nearComponent = comp("a");
    canvas->beginMoveSelectedBoxes(true);
    canvas->moveBoxes(7.4, 7.4);
    // Read while the gesture is still open: the step itself must snap. The last check then shows
    // that ending the move leaves the box at that same place.
    const t_rect r = rect("a");
    EXPECT_DOUBLE_EQ(std::fmod(r.x, grid[0]), 0) << r.x;
    EXPECT_DOUBLE_EQ(std::fmod(r.y, grid[1]), 0) << r.y;
    canvas->endMoveBoxes();
    EXPECT_DOUBLE_EQ(rect("a").x, r.x);
}

TEST_F(Moving, MovingTwoBoxesIsOneMoveThatUndoPutsBack)
{
    // Box c is not selected; it is there to show that the move leaves it alone.
    open({box("a", 30, 30), box("b", 120, 60), box("c", 200, 200)});
    select({"a", "b"});
    canvas->beginMoveSelectedBoxes(true);
    // While a move is open the canvas holds back bounds updates, keeps the moved boxes in
    // currentBoxes and notes each start position on the component as a property. The checks after
    // endMoveBoxes make sure that none of this is left behind.
    EXPECT_TRUE(canvas->boundsUpdateSuspended);
    EXPECT_EQ(canvas->currentBoxes.size(), 2u);
    EXPECT_TRUE(comp("a")->getProperties().contains("start_x"));
    // Each step gives the total so far. The last one is (50, 20), so a goes from x 30 to 80 and b
    // from y 60 to 80; if the steps were added up, a would end at x 180.
    for (int step = 1; step <= 5; step++)
        canvas->moveBoxes(10.0 * step, 4.0 * step);
    // Every step reached the model at once.
    EXPECT_DOUBLE_EQ(rect("a").x, 80);
    EXPECT_DOUBLE_EQ(rect("b").y, 80);
    canvas->endMoveBoxes();

    EXPECT_FALSE(canvas->transactionOpen || canvas->movingBoxes || canvas->boundsUpdateSuspended);
    EXPECT_TRUE(canvas->currentBoxes.empty());
    EXPECT_FALSE(comp("a")->getProperties().contains("start_x"));
    const char *name = jpatchercontroller_topundoname(controller());
    ASSERT_TRUE(name);
    // Only the first four letters are compared, so the name may go on after "Move".
    EXPECT_EQ(std::strncmp(name, "Move", 4), 0) << name;
    EXPECT_DOUBLE_EQ(rect("c").x, 200);

    ASSERT_EQ(jpatchercontroller_undo(controller()), 0);
    EXPECT_DOUBLE_EQ(rect("a").x, 30);
    EXPECT_DOUBLE_EQ(rect("a").y, 30);
    EXPECT_DOUBLE_EQ(rect("b").x, 120);
    EXPECT_DOUBLE_EQ(rect("b").y, 60);
    // One undo empties the stack: five steps made one transaction, and neither loading nor
    // changing the view's settings left an entry.
    EXPECT_FALSE(jpatchercontroller_canundo(controller()));
    ASSERT_EQ(jpatchercontroller_redo(controller()), 0);
    EXPECT_DOUBLE_EQ(rect("a").x, 80);
    EXPECT_DOUBLE_EQ(rect("b").x, 170);
}

TEST_F(Moving, ShiftLocksTheAxisOfSmallCrossMovements)
{
    open({box("a", 100, 100)});
    // The smaller movement is dropped when it is small beside the larger one: 6 or 9 against 30 is
    // locked to 0, while 12 against 30 is kept. The lock works for either axis and for negative
    // offsets.
    struct Case {
        double dx, dy, ex, ey;
    } cases[] = {{30, 6, 30, 0}, {30, 12, 30, 12}, {6, 30, 0, 30}, {-30, 9, -30, 0}};
    for (const Case &k : cases) {
        // Each case starts again from (100, 100), because the expected values are offsets from
        // there.
        set_rect("a", {100, 100, 40, 22});
        select({"a"});
        // Declared inside the loop, so Shift is released before the next case resets the box.
        Held shift(juce::ModifierKeys::shiftModifier);
        move_selection(k.dx, k.dy);
        EXPECT_DOUBLE_EQ(rect("a").x, 100 + k.ex) << k.dx << "," << k.dy;
        EXPECT_DOUBLE_EQ(rect("a").y, 100 + k.ey) << k.dx << "," << k.dy;
    }
}

TEST_F(Moving, CordsBetweenMovedBoxesBendAlongAndOthersKeepTheirPoints)
{
    // The cord from a to b has both ends in the selection; the one from b to c has only its start
    // there.
    open({box("a", 20, 20), box("b", 20, 120), box("c", 200, 200)},
         {cord("a", "b", "50, 60, 50, 100"), cord("b", "c", "100, 180")});
    t_object *inside = jpatcher_getpatchline(patcher, named("a"), 0, named("b"), 0);
    t_object *outside = jpatcher_getpatchline(patcher, named("b"), 0, named("c"), 0);
    ASSERT_TRUE(inside && outside);
    // Makes sure that both bends survived loading before their movement is judged.
    ASSERT_EQ(midpoints(inside).size(), 4u);
    select({"a", "b"});
    canvas->beginMoveSelectedBoxes(true);
    canvas->moveBoxes(5, 5);
    // Bends also follow the total offset: (50, 60) becomes (65, 70) and (50, 100) becomes (65,
    // 110). Adding the earlier (5, 5) step would give (70, 75) for the first.
    canvas->moveBoxes(15, 10);
    canvas->endMoveBoxes();
    EXPECT_EQ(midpoints(inside), (std::vector<double>{65, 70, 65, 110}));
    EXPECT_EQ(midpoints(outside), (std::vector<double>{100, 180}));
    ASSERT_EQ(jpatchercontroller_undo(controller()), 0);
    // The bends belong to the same transaction as the boxes, so one undo restores them too.
    EXPECT_EQ(midpoints(inside), (std::vector<double>{50, 60, 50, 100}));
}

TEST_F(Moving, InPresentationOnlyThePresentationRectanglesMove)
{
    open({box("a", 20, 20)});
    object_attr_setlong(view, sym("presentation"), 1);
    // The switch has to reach the canvas before the gesture begins, as the view's mode decides
    // which rectangle moves.
    jpatcher_flushnotifications(patcher);
    select({"a"});
    move_selection(10, 20);
    // The presentation rectangle starts at 20 + 300 = 320 and moves by 10; the patching rectangle
    // stays at (20, 20).
    EXPECT_DOUBLE_EQ(rect("a", "presentation_rect").x, 330);
    EXPECT_DOUBLE_EQ(rect("a", "presentation_rect").y, 40);
    EXPECT_DOUBLE_EQ(rect("a").x, 20);
    EXPECT_DOUBLE_EQ(rect("a").y, 20);
}

TEST_F(Moving, BoxesPushedVeryFarStayWhereTheCanvasCanShowThemAndComeBack)
{
    open({box("a", 20, 20), box("b", 80, 20)});
    select({"a", "b"});
    // Infinity is included because an offset that is only clamped after arithmetic could turn into
    // NaN.
    for (double far : {1e12, -1e12, double(INFINITY)}) {
        move_selection(far, far);
        const t_rect a = rect("a"), b = rect("b");
        // Stops here on a value that is not finite, since the way back below is computed from it.
        ASSERT_TRUE(std::isfinite(a.x) && std::isfinite(a.y)) << far;
        // The pair keeps its shape and lies on the world component.
        EXPECT_DOUBLE_EQ(b.x - a.x, 60);
        // The limit applies to the pair as a whole: both boxes shift by the same amount, so b
        // stays 60 to the right of a even at the edge of the world.
        const auto bounds = canvas->getWorldComponent()->getLocalArea(comp("b"), comp("b")->getLocalBounds());
        EXPECT_TRUE(canvas->getWorldComponent()->getLocalBounds().contains(bounds)) << far;
        // The canvas grew so that the boxes can be scrolled to.
        juce::Component *content = canvas->getContentComponent();
        // The component is larger than the box by a margin on each side. That margin may stick out
        // of the content area; the box itself may not.
        const int m = comp("b")->getMarginForScreen();
        EXPECT_TRUE(content->getLocalBounds().contains(
            content->getLocalArea(comp("b"), comp("b")->getLocalBounds().reduced(m))))
            << far;
        // And they come back as far as they went.
        move_selection(20 - a.x, 20 - a.y);
        // The return also puts the pair back at its starting place for the next distance in the
        // loop.
        EXPECT_DOUBLE_EQ(rect("a").x, 20);
        EXPECT_DOUBLE_EQ(rect("b").y, 20);
    }
}

TEST_F(Moving, ASecondBeginEndsTheMoveAndStepsOutsideAGestureDoNothing)
{
    open({box("a", 20, 20)});
    select({"a"});
    // No gesture has begun, so there are no start positions to count from, and both calls must
    // leave the box as it is.
    canvas->moveBoxes(50, 50);
    canvas->sizeBoxes(50, 50);
    EXPECT_DOUBLE_EQ(rect("a").x, 20);
    EXPECT_DOUBLE_EQ(rect("a").width, 40);
    canvas->beginMoveSelectedBoxes(true);
    canvas->moveBoxes(10, 0);
    // A begin during an open move closes that move and does not start another. The (10, 0) step
    // stays in force, and the later (40, 0) is ignored because nothing is being moved any more.
    canvas->beginMoveSelectedBoxes(true);
    EXPECT_FALSE(canvas->movingBoxes);
    EXPECT_FALSE(canvas->transactionOpen);
    canvas->moveBoxes(40, 0);
    EXPECT_DOUBLE_EQ(rect("a").x, 30);
}

TEST_F(Moving, SwitchingToPresentationEndsAMove)
{
    open({box("a", 20, 20)});
    select({"a"});
    canvas->beginMoveSelectedBoxes(true);
    canvas->moveBoxes(10, 0);
    // The open move works on patching rectangles, which are no longer the ones shown after the
    // switch. The canvas therefore ends the gesture, closes its transaction and lets go of the
    // boxes.
    object_attr_setlong(view, sym("presentation"), 1);
    jpatcher_flushnotifications(patcher);
    EXPECT_FALSE(canvas->movingBoxes);
    EXPECT_FALSE(canvas->transactionOpen);
    EXPECT_TRUE(canvas->currentBoxes.empty());
}

// ---------------------------------------------------------------- sizing

TEST(AspectRatio, ProposedEdgesKeepTheStartProportions)
{
    // Width to height is 2 to 1 here, and the expected edges below all follow from that. The
    // function is static and works on plain numbers, so no patcher is opened.
    const t_rect start{0, 0, 100, 50};
    struct Case {
        int mode;
        double l, t, r, b;     // proposed
        double el, et, er, eb; // expected
    } cases[] = {
        // Bottom-right: the relatively larger change leads.
        {4, 0, 0, 200, 60, 0, 0, 200, 100},
        {4, 0, 0, 110, 150, 0, 0, 300, 150},
        // Top-left: the bottom-right corner stays.
        {0, -100, -10, 100, 50, -100, -50, 100, 50},
        // Right and bottom edges: the other dimension follows, centred.
        {3, 0, 0, 200, 50, 0, -25, 200, 75},
        {5, 0, 0, 100, 100, -50, 0, 150, 100},
        // The whole frame: nothing changes.
        {8, 5, 5, 50, 50, 5, 5, 50, 50},
    };
    // Mode 4 with 200 by 60: the width grew 2 times and the height 1.2 times, so the width leads
    // and the height becomes 100. With 110 by 150 the height leads with 3 times, giving a width of
    // 300. In mode 3 a width of 200 asks for a height of 100, centred on the old middle at 25,
    // hence -25 to 75.
    for (const Case &k : cases) {
        // The edges are passed by reference and changed in place, so each case works on copies and
        // keeps its table entry as it was.
        double l = k.l, t = k.t, r = k.r, b = k.b;
        PatcherComponent::constrainAspectRatio(k.mode, l, t, r, b, start);
        EXPECT_DOUBLE_EQ(l, k.el) << k.mode;
        EXPECT_DOUBLE_EQ(t, k.et) << k.mode;
        EXPECT_DOUBLE_EQ(r, k.er) << k.mode;
        EXPECT_DOUBLE_EQ(b, k.eb) << k.mode;
    }
}

TEST_F(Moving, ResizingByAHandleFollowsItsModeAndShiftKeepsTheProportions)
{
    open({box("a", 100, 100, 100, 50)});
    // Lets width and height change independently; without it the text would decide the height of
    // this box.
    jb("a")->growboth = 1;
    // Set again after the flag, so that the starting height is really 50 and not one fitted to the
    // text at loading.
    set_rect("a", {100, 100, 100, 50});
    struct Case {
        int mode;
        double dx, dy;
        bool shift;
        t_rect expected;
    } cases[] = {
        {4, 100, 10, true, {100, 100, 200, 100}}, {4, 10, 100, true, {100, 100, 300, 150}},
        {4, 30, 20, false, {100, 100, 130, 70}},  {0, -20, -10, false, {80, 90, 120, 60}},
        {5, 40, 40, false, {100, 100, 100, 90}},
    };
    // With Shift, (100, 10) in mode 4 proposes 200 by 60 and becomes 200 by 100. Without it, mode
    // 4 simply adds both offsets, mode 0 moves the left and top edges and keeps the opposite
    // corner at (200, 150), and mode 5 uses only dy, so the width stays 100.
    for (const Case &k : cases) {
        set_rect("a", {100, 100, 100, 50});
        select({"a"});
        // A value of 0 holds no keys, so one line serves the cases with and without Shift.
        Held held(k.shift ? juce::ModifierKeys::shiftModifier : 0);
        canvas->beginSizeSelectedBoxes(true, k.mode);
        EXPECT_EQ(canvas->sizingMode, k.mode);
        canvas->sizeBoxes(k.dx, k.dy);
        canvas->endSizeBoxes();
        // Mode 9 stands for no handle, and ending the gesture goes back to it.
        EXPECT_EQ(canvas->sizingMode, 9);
        const t_rect r = rect("a");
        EXPECT_DOUBLE_EQ(r.x, k.expected.x) << k.mode << " " << k.dx << "," << k.dy;
        EXPECT_DOUBLE_EQ(r.y, k.expected.y) << k.mode << " " << k.dx << "," << k.dy;
        EXPECT_DOUBLE_EQ(r.width, k.expected.width) << k.mode << " " << k.dx << "," << k.dy;
        EXPECT_DOUBLE_EQ(r.height, k.expected.height) << k.mode << " " << k.dx << "," << k.dy;
    }
    // The last resize is one undoable step.
    ASSERT_EQ(jpatchercontroller_undo(controller()), 0);
    EXPECT_DOUBLE_EQ(rect("a").height, 50);
}

TEST_F(Moving, BoxesThatKeepTheirProportionsOrCannotGrowNeedNoShift)
{
    open({ui("k", 20, 20, 40, 40), ui("n", 120, 20, 40, 40)});
    // k keeps its proportions by itself: widening by 20 makes it 60 by 60 although dy is 0. n
    // takes part in the same gesture but must keep its size.
    jb("k")->growy = 1;
    jb("n")->nogrow = 1;
    select({"k", "n"});
    canvas->beginSizeSelectedBoxes(true, 4);
    canvas->sizeBoxes(20, 0);
    canvas->endSizeBoxes();
    EXPECT_DOUBLE_EQ(rect("k").width, 60);
    EXPECT_DOUBLE_EQ(rect("k").height, 60);
    EXPECT_DOUBLE_EQ(rect("n").width, 40);
    EXPECT_DOUBLE_EQ(rect("n").height, 40);
}

TEST_F(Moving, ATextBoxScalesItsFontWithShiftAndGetsItBackWithout)
{
    open({box("a", 20, 20, 60, 22)});
    const double font = jbox_get_fontsize(named("a"));
    ASSERT_GT(font, 0);
    const double height = rect("a").height;
    select({"a"});
    // One gesture covers both halves of the test, with Shift pressed for the first step and
    // released for the second.
    canvas->beginSizeSelectedBoxes(true, 4);
    {
        Held shift(juce::ModifierKeys::shiftModifier);
        canvas->sizeBoxes(60, 0);
        // The width doubles from 60 to 120, so the font should come close to doubling; 1.5 leaves
        // room for rounding.
        EXPECT_GT(jbox_get_fontsize(named("a")), font * 1.5);
        EXPECT_GT(rect("a").height, height * 1.5);
    }
    // The same offset without Shift restores the exact font size, which shows that it is taken
    // from the start of the gesture and not scaled back from the current one.
    canvas->sizeBoxes(60, 0);
    EXPECT_DOUBLE_EQ(jbox_get_fontsize(named("a")), font);
    canvas->endSizeBoxes();
    EXPECT_DOUBLE_EQ(rect("a").width, 120);
}

TEST_F(Moving, ABoxAtItsSmallestWidthDraggedByTheLeftEdgeKeepsItsRightEdge)
{
    open({box("a", 100, 20, 60, 22)});
    const t_rect before = rect("a");
    select({"a"});
    canvas->beginSizeSelectedBoxes(true, 7);
    // The right edge is at 160, so 500 drags the left edge far past it. The width stops at the
    // box's minimum, and x has to be derived from the fixed right edge; adding the offset to x
    // would push the whole box along.
    canvas->sizeBoxes(500, 0);
    canvas->endSizeBoxes();
    const t_rect r = rect("a");
    EXPECT_LT(r.width, before.width);
    EXPECT_GT(r.width, 0);
    EXPECT_DOUBLE_EQ(r.x + r.width, before.x + before.width);
}

// ---------------------------------------------------------------- dragover badges

TEST_F(Moving, ABoxDraggedOverOneThatTakesItGetsABadgeUntilTheDropOrItLeaves)
{
    // t covers 100 to 180 on both axes. Moved by (100, 100), m lies at (110, 110), wholly inside
    // it.
    open({ui("t", 100, 100, 80, 80), ui("m", 10, 10, 20, 20)});
    // Set after loading, because the constructor resets it to 0.
    reinterpret_cast<TestBox *>(named("t"))->accepts = 1;
    // The id is derived from the dragged box, so its badge can be found among the layer's children
    // without a pointer to it.
    const juce::String id = DragoverFeedbackBadgeComponent::idFor(named("m"));
    select({"m"});
    canvas->beginMoveSelectedBoxes(true);
    canvas->moveBoxes(100, 100);
    auto *badge =
        dynamic_cast<DragoverFeedbackBadgeComponent *>(canvas->getPatchingToolsLayer()->findChildWithID(id));
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->getBoxComponent(), comp("m"));
    EXPECT_TRUE(badge->isVisible());
    double x = 0, y = 0, w = 0, h = 0;
    badge->getBoundsCanvasRelative(x, y, w, h);
    // m's right edge is at 130 and the badge is set 16 units back from it, at x 114, level with
    // the top of the box.
    EXPECT_DOUBLE_EQ(x, 110 + 20 - 16);
    EXPECT_DOUBLE_EQ(y, 110);
    // It paints the picture the target supplies.
    juce::Image image(juce::Image::ARGB, std::max(1, badge->getWidth()), std::max(1, badge->getHeight()),
                      true);
    // The image starts out fully transparent, so any alpha in the middle was put there by paint.
    juce::Graphics g(image);
    badge->paint(g);
    EXPECT_NE(image.getPixelAt(badge->getWidth() / 2, badge->getHeight() / 2).getAlpha(), 0);
    // One badge per box however many steps.
    canvas->moveBoxes(101, 101);
    // Counts the children that carry this id; a second step over the same target has to reuse the
    // badge it finds.
    int badges = 0;
    for (int i = 0; i < canvas->getPatchingToolsLayer()->getNumChildComponents(); i++)
        badges += canvas->getPatchingToolsLayer()->getChildComponent(i)->getComponentID() == id;
    EXPECT_EQ(badges, 1);
    // The offset is back to zero, so m is at (10, 10) again and off the target, and the badge goes
    // although the drag is still open.
    canvas->moveBoxes(0, 0);
    EXPECT_FALSE(canvas->getPatchingToolsLayer()->findChildWithID(id));
    canvas->moveBoxes(100, 100);
    EXPECT_TRUE(canvas->getPatchingToolsLayer()->findChildWithID(id));
    // This time the box is still over the target when the move ends, so it is the drop that
    // removes the badge.
    canvas->endMoveBoxes();
    EXPECT_FALSE(canvas->getPatchingToolsLayer()->findChildWithID(id));
}

// ---------------------------------------------------------------- snapping settings

// A drag snaps by what the other boxes are at each step: one moved or
// gone during the drag is snapped to where it is now, or not at all.
TEST_F(Moving, SnappingToBoxesFollowsBoxesMovedOrGoneDuringTheDrag)
{
    // a begins far out of view, among others far below.
    std::vector<std::string> boxes{box("a", 2000, 20), box("m", 200, 200), box("g", 300, 20)};
    std::vector<std::string> names;
    for (int i = 0; i < 30; i++)
        names.push_back("f" + std::to_string(i));
    for (int i = 0; i < 30; i++)
        boxes.push_back(box(names[size_t(i)].c_str(), i * 200, 3000));
    open(boxes);
    object_attr_setlong(view, sym("snaptoobjects"), 1);
    select({"m"});
    canvas->nearComponent = comp("m");
    canvas->beginMoveSelectedBoxes(true);
    // 200 - 98 puts m at x 102. No box is close enough yet, since a is still at x 2000, so the
    // offset is taken as it is.
    canvas->moveBoxes(-98, -80);
    EXPECT_DOUBLE_EQ(rect("m").x, 102);
    set_rect("a", t_rect{100, 20, 40, 22});
    jpatcher_flushnotifications(patcher);
    // The same offset as before, but a now stands at x 100, so m is pulled from 102 to 100. A list
    // of positions gathered only at the start of the drag would miss this.
    canvas->moveBoxes(-98, -80);
    EXPECT_DOUBLE_EQ(rect("m").x, 100);
    EXPECT_DOUBLE_EQ(rect("m").y, 120);
    set_rect("a", t_rect{150, 20, 40, 22});
    jpatcher_flushnotifications(patcher);
    // m is placed at 152 and pulled to a's new place at 150, no longer to 100.
    canvas->moveBoxes(-48, -80);
    EXPECT_DOUBLE_EQ(rect("m").x, 150);
    jpatcher_deleteobj(patcher, named("a"));
    jpatcher_flushnotifications(patcher);
    // 200 - 46 is 154, which is left alone: a is gone, and its last position must not attract
    // anything.
    canvas->moveBoxes(-46, -80);
    EXPECT_DOUBLE_EQ(rect("m").x, 154);
    // g is still there to snap to.
    canvas->moveBoxes(102, -80);
    EXPECT_DOUBLE_EQ(rect("m").x, 300);
    canvas->endMoveBoxes();
    EXPECT_DOUBLE_EQ(rect("m").x, 300);
}

// The straight cord a moved box snaps to is judged where the step puts the
// box, not where the last step left it.
TEST_F(Moving, ADraggedBoxSnapsItsCordStraightWhereTheStepPutsIt)
{
    // Written out by hand because the cord must leave from the second outlet, which box() does not
    // provide.
    const std::string a =
        "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"t b b\", \"varname\" : \"a\", "
        "\"id\" : \"obj-a\", \"patching_rect\" : [ 100, 20, 80, 22 ], \"numinlets\" : 1, "
        "\"numoutlets\" : 2 } }";
    open({a, box("m", 300, 200)},
         {"{ \"patchline\" : { \"source\" : [ \"obj-a\", 1 ], \"destination\" : [ \"obj-m\", 0 ] } }"});
    object_attr_setlong(view, sym("snaptoobjects"), 1);
    t_object *line = jpatcher_getpatchline(patcher, named("a"), 1, named("m"), 0);
    ASSERT_TRUE(line);
    select({"m"});
    canvas->nearComponent = comp("m");
    canvas->beginMoveSelectedBoxes(true);
    // A first step well away from the straight position, so that m is not snapped while the
    // inlet's place in it is measured.
    canvas->moveBoxes(-50, -60);
    ASSERT_DOUBLE_EQ(rect("m").x, 250);
    double sx = 0, sy = 0, ex = 0, ey = 0;
    jpatchline_get_startpoint(line, &sx, &sy);
    jpatchline_get_endpoint(line, &ex, &ey);
    // The inlet's distance from m's left edge is the same wherever m stands, so the cord is
    // straight when m's x is sx - inlet. The next offset aims 2 units to the right of that and
    // subtracts 300, the x at which the drag began.
    const double inlet = ex - rect("m").x;
    // Two off the outlet: the cord comes straight.
    canvas->moveBoxes(sx - inlet + 2 - 300, -60);
    EXPECT_DOUBLE_EQ(rect("m").x, sx - inlet);
    // Read again because the end of the cord has moved with the box; equal x at both ends means
    // the cord is vertical.
    jpatchline_get_endpoint(line, &ex, &ey);
    EXPECT_DOUBLE_EQ(ex, sx);
    canvas->endMoveBoxes();
}

TEST_F(Moving, TheModifierKeysTurnSnappingOnAndOff)
{
    open({box("a", 20, 20), box("b", 120, 20)});
    using M = juce::ModifierKeys;
    struct Case {
        bool grid, objects;
        int mods;
        bool moveOne;
        bool eg, eo;
    } cases[] = {
        {false, false, 0, false, false, false},
        {false, false, M::altModifier, false, true, false},
        {false, false, M::commandModifier, false, false, true},
        {true, false, M::commandModifier, false, false, false},
        {true, true, 0, false, true, true},
        {true, false, M::altModifier, false, false, true},
        {true, true, M::shiftModifier, true, false, false},
        {true, true, M::shiftModifier, false, true, true},
    };
    // Alt turns the grid on when nothing snaps, and swaps the grid for objects when only the grid
    // is on. Command turns objects on when nothing snaps, and switches the grid off when only that
    // is on. Shift switches both off while one box moves, but changes nothing for two boxes.
    for (const Case &k : cases) {
        object_attr_setlong(view, sym("gridsnap"), k.grid);
        object_attr_setlong(view, sym("snaptoobjects"), k.objects);
        if (k.moveOne)
            select({"a"});
        else
            select({"a", "b"});
        canvas->beginMoveSelectedBoxes(true);
        // The keys go down after the move has begun, as the settings follow the keys held at the
        // moment of asking.
        Held held(k.mods);
        bool grid = false, objects = false;
        canvas->getEffectiveSnapSettings(grid, objects);
        EXPECT_EQ(grid, k.eg) << k.grid << k.objects << " " << k.mods;
        EXPECT_EQ(objects, k.eo) << k.grid << k.objects << " " << k.mods;
        canvas->endMoveBoxes();
    }
    // Option used to duplicate counts only until it is released.
    object_attr_setlong(view, sym("gridsnap"), 0);
    object_attr_setlong(view, sym("snaptoobjects"), 0);
    // Without this flag Alt would turn the grid on, as in the second case above. With it set, the
    // same key has no effect on snapping.
    canvas->optionConsumed = true;
    bool grid = false, objects = false;
    {
        Held option(M::altModifier);
        canvas->getEffectiveSnapSettings(grid, objects);
        EXPECT_FALSE(grid);
    }
    // Asking once with Alt released is what clears the flag, so the next press of Alt counts for
    // snapping again.
    canvas->getEffectiveSnapSettings(grid, objects);
    EXPECT_FALSE(canvas->optionConsumed);
}

// ---------------------------------------------------------------- the open rectangle

TEST_F(Moving, TheOpenRectangleEdgeIsCaughtNearbyAndNeverShrinksBelowFive)
{
    open({box("a", 20, 20)});
    // Left, top, width and height, so the edges to catch are at x 300 and y 200.
    double r[4] = {0, 0, 300, 200};
    object_attr_setdouble_array(patcher, sym("openrect"), 4, r);
    juce::Component *content = canvas->getContentComponent();
    struct Case {
        double x, y;
        bool width, height;
    } cases[] = {{302, 50, true, false},
                 {303, 50, false, false},
                 {150, 198, false, true},
                 {299, 201, true, true},
                 {150, 50, false, false}};
    // Two units off an edge is near enough and three is too far. A point near both edges, such as
    // (299, 201), catches the two at once, which is how the corner is dragged.
    for (const Case &k : cases) {
        const auto p = canvas->canvasToContent(k.x, k.y).toFloat();
        // device starts as true, so the check below shows that the call really writes false to it.
        bool w = false, h = false, device = true;
        canvas->canSizeOpenRect(drag_event(*content, p, p, 0, false), w, h, device);
        EXPECT_EQ(w, k.width) << k.x << "," << k.y;
        EXPECT_EQ(h, k.height) << k.x << "," << k.y;
        EXPECT_FALSE(device);
    }
    canvas->beginSizeOpenRect(true, true, false);
    EXPECT_TRUE(canvas->transactionOpen);
    // The width would be 300 - 1000 and stops at 5, while the height becomes 200 + 40 = 240. Each
    // side is limited by itself.
    canvas->sizeOpenRect(-1000, 40);
    canvas->endSizeOpenRect();
    EXPECT_FALSE(canvas->transactionOpen || canvas->openRectWidthDrag);
    ASSERT_EQ(object_attr_getdouble_array(patcher, sym("openrect"), 4, r), 4);
    EXPECT_DOUBLE_EQ(r[2], 5);
    EXPECT_DOUBLE_EQ(r[3], 240);
    // Beginning and ending the drag made one transaction, so one undo restores the old width.
    ASSERT_EQ(jpatchercontroller_undo(controller()), 0);
    object_attr_getdouble_array(patcher, sym("openrect"), 4, r);
    EXPECT_DOUBLE_EQ(r[2], 300);
}

// ---------------------------------------------------------------- handles

TEST_F(Moving, ASelectedBoxGetsHandlesThatFollowItAndStayTwoPixelsAtLeast)
{
    open({ui("a", 100, 100, 60, 40)});
    jb("a")->growboth = 1;
    select({"a"});
    ASSERT_EQ(canvas->getBoxSizingHandles(comp("a")).size(), 4u);
    // The map owns the handles. The reference and the corner pointer taken from it are used
    // through the move below, which works because a move only hides the handles and does not
    // rebuild them.
    auto &handles = canvas->sizingComponents[comp("a")];
    ASSERT_EQ(handles.size(), 4u);
    for (auto &h : handles)
        EXPECT_EQ(h->getParentComponent(), canvas->getHideWhenDraggingLayer());
    // The bottom-right handle's centre sits on the box's corner.
    BoxSizingComponent *corner = nullptr;
    // positionMode uses the same numbers as the sizing modes; 4 is the bottom-right corner.
    for (auto &h : handles)
        if (h->positionMode == 4)
            corner = h.get();
    ASSERT_TRUE(corner);
    double x = 0, y = 0, w = 0, h = 0;
    corner->getBoundsCanvasRelative(x, y, w, h);
    // At zoom 1 a handle is 8 units wide, centred on the corner at (100 + 60, 100 + 40).
    EXPECT_DOUBLE_EQ(w, 8);
    EXPECT_DOUBLE_EQ(x + w / 2, 160);
    EXPECT_DOUBLE_EQ(y + h / 2, 140);
    set_rect("a", {110, 100, 60, 40});
    jpatcher_flushnotifications(patcher);
    // The component has taken the bounds it computes for itself, so the notification alone was
    // enough to make the handle follow the box.
    EXPECT_EQ(corner->getBounds(), corner->getComponentBounds());
    corner->getBoundsCanvasRelative(x, y, w, h);
    EXPECT_DOUBLE_EQ(x + w / 2, 170);

    canvas->getZoomController()->ZoomTo(0.1);
    // At a zoom of 0.1 a handle of 8 units would be less than one pixel wide. It grows to 20
    // units, which is 2 pixels on screen.
    EXPECT_DOUBLE_EQ(BoxSizingComponent::getSquareSizeForBox(comp("a")), 20);
    canvas->getZoomController()->ZoomTo(1.0);

    // Handles hide while something is dragged and come back after, at the
    // place the box went to while they were hidden.
    canvas->beginMoveSelectedBoxes(true);
    EXPECT_FALSE(corner->isVisible());
    canvas->moveBoxes(30, 20);
    jpatcher_flushnotifications(patcher);
    canvas->endMoveBoxes();
    jpatcher_flushnotifications(patcher);
    EXPECT_TRUE(corner->isVisible());
    const t_rect moved = rect("a");
    // Makes sure that the box did move, or the two checks after it would pass for a handle that
    // never followed.
    EXPECT_NE(moved.x, 110);
    corner->getBoundsCanvasRelative(x, y, w, h);
    EXPECT_DOUBLE_EQ(x + w / 2, moved.x + moved.width);
    EXPECT_DOUBLE_EQ(y + h / 2, moved.y + moved.height);
    EXPECT_EQ(corner->getBounds(), corner->getComponentBounds());
    // Deselecting destroys the handles, so corner must not be used after this line.
    canvas->deselectAll(1);
    EXPECT_TRUE(canvas->sizingComponents[comp("a")].empty());
}

// ---------------------------------------------------------------- the scaling tool

class Scaling : public Moving
{
  protected:
    // Drags the frame's handle by (dx, dy) canvas units, in one step.
    void drag(int handle, double dx, double dy, int mods = 0)
    {
        // Performs a complete press, drag and release on the frame through its mouse methods. The
        // offsets are in canvas units and are turned into pixels with the zoom.
        BoxScalingComponent *s = canvas->getScalingComponent();
        ASSERT_TRUE(s);
        const double zoom = canvas->getZoomFactor();
        // The frame's component has a border of 6 units around the span, so handle centres are
        // shifted by 6 before the zoom is applied. Handle 8 is the frame as a whole; a press at
        // one third of the width and height misses the handles on the corners and at the middles
        // of the edges.
        const auto r = s->getRectangleBounds(handle);
        const juce::Point<float> at =
            handle == 8
                ? juce::Point<float>(float(s->getWidth() / 3), float(s->getHeight() / 3))
                : juce::Point<float>(float((r.getCentreX() + 6) * zoom), float((r.getCentreY() + 6) * zoom));
        // Confirms that the computed point really hits the wanted handle, so that a wrong point
        // fails here and not as a puzzling size later.
        ASSERT_EQ(s->sizingModeForPosition(int(at.x), int(at.y)), handle);
        s->mouseDown(drag_event(*s, at, at, mods, false));
        const auto to = at + juce::Point<float>(float(dx * zoom), float(dy * zoom));
        s->mouseDrag(drag_event(*s, at, to, mods));
        {
            // The release runs with the global modifier state set as well, while the press and the
            // drag carry the keys only in their events.
            Held held(mods);
            s->mouseUp(drag_event(*s, at, to, mods));
        }
    }
};

TEST_F(Scaling, TheMenuTogglesTheToolAndItTakesTheHandlesAway)
{
    open({box("a", 20, 20), box("b", 120, 80)});
    select({"a", "b"});
    ASSERT_FALSE(canvas->getBoxSizingHandles(comp("a")).empty());
    // 0 selects scaling of the boxes and 1 scaling of their spacing. Choosing the other mode
    // switches the open tool over; choosing the current mode again closes it and brings the sizing
    // handles back.
    canvas->handle_scale_menu(0);
    EXPECT_TRUE(canvas->isScaleActive());
    EXPECT_FALSE(canvas->isScaleSpaceActive());
    EXPECT_TRUE(canvas->isScalingToolActive());
    EXPECT_TRUE(canvas->getBoxSizingHandles(comp("a")).empty());
    BoxScalingComponent *s = canvas->getScalingComponent();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getParentComponent(), canvas->getHideWhenDraggingLayer());
    // The span runs from a's left edge at 20 to b's right edge at 120 + 40 = 160.
    EXPECT_DOUBLE_EQ(s->getSpan().x, 20);
    EXPECT_DOUBLE_EQ(s->getSpan().width, 140);
    canvas->handle_scale_menu(1);
    EXPECT_TRUE(canvas->isScaleSpaceActive());
    canvas->handle_scale_menu(1);
    EXPECT_FALSE(canvas->isScalingToolActive());
    EXPECT_FALSE(canvas->getBoxSizingHandles(comp("a")).empty());
    // A change of the selection puts the tool away too.
    canvas->handle_scale_menu(0);
    select({"a"});
    EXPECT_FALSE(canvas->isScalingToolActive());
}

TEST_F(Scaling, CommandSwitchesBetweenScalingTheBoxesAndTheirSpacing)
{
    struct Case {
        int mode;
        int mods;
        bool sizes;
    } cases[] = {{0, 0, true},
                 {0, juce::ModifierKeys::commandModifier, false},
                 {1, 0, false},
                 {1, juce::ModifierKeys::commandModifier, true}};
    // The span is 100 wide and the drag doubles it, so b goes from x 60 to 120 in each case. Only
    // the width tells the modes apart: 80 when the boxes are scaled, 40 when just the spacing is.
    // Command picks the other mode for the drag.
    for (const Case &k : cases) {
        open({box("a", 0, 0, 40, 40), box("b", 60, 0, 40, 40)});
        jb("a")->growboth = jb("b")->growboth = 1;
        set_rect("a", {0, 0, 40, 40});
        set_rect("b", {60, 0, 40, 40});
        select({"a", "b"});
        canvas->handle_scale_menu(k.mode);
        // The right edge's middle handle, out by the span's width.
        drag(3, 100, 0, k.mods);
        const t_rect a = rect("a"), b = rect("b");
        EXPECT_DOUBLE_EQ(a.x, 0) << k.mode << k.mods;
        EXPECT_DOUBLE_EQ(b.x, 120) << k.mode << k.mods;
        EXPECT_DOUBLE_EQ(b.width, k.sizes ? 80 : 40) << k.mode << k.mods;
        EXPECT_DOUBLE_EQ(b.height, 40) << k.mode << k.mods;
        // One step puts the whole scaling back.
        ASSERT_EQ(jpatchercontroller_undo(controller()), 0);
        EXPECT_DOUBLE_EQ(rect("b").x, 60);
        EXPECT_DOUBLE_EQ(rect("b").width, 40);
        object_free(patcher);
        // Keeps TearDown from freeing the patcher a second time; the next round of the loop opens
        // a new one.
        patcher = nullptr;
    }
}

TEST_F(Scaling, WithoutLayoutBubblesTheClueWindowShowsTheValues)
{
    // The setting is global to the program, so its value is kept and put back at the end for the
    // tests that follow.
    const char bubbles = g_kiv_layoutbubbles;
    g_kiv_layoutbubbles = 0;
    struct Case {
        int mode, handle, mods;
        const char *title, *text;
    } cases[] = {{0, 3, 0, "Scale Objects", "width=250.0% height=100.0%"},
                 {0, 3, juce::ModifierKeys::commandModifier, "Scale Object Spacing", "width=190.0% height=100.0%"},
                 {0, 8, 0, "Move Objects", "\xce\x94x=30 \xce\x94y=10"}};
    // Dragging out by 150 makes the span 250 wide, hence 250%. With spacing only, b moves to 60 *
    // 2.5 = 150 and keeps its width of 40, so the boxes end at 190 and the clue says 190%.
    for (const Case &k : cases) {
        open({box("a", 0, 0, 40, 40), box("b", 60, 0, 40, 40)});
        jb("a")->growboth = jb("b")->growboth = 1;
        set_rect("a", {0, 0, 40, 40});
        set_rect("b", {60, 0, 40, 40});
        select({"a", "b"});
        // Removes the text of the previous case, so that a drag which shows nothing cannot pass on
        // an old value.
        canvasclue_clear();
        canvas->handle_scale_menu(k.mode);
        drag(k.handle, k.handle == 8 ? 30 : 150, k.handle == 8 ? 10 : 0, k.mods);
        EXPECT_EQ(canvasclue_title(), juce::String(k.title)) << k.title;
        // The Greek delta is written as UTF-8 bytes, which juce::String reads properly only
        // through fromUTF8.
        EXPECT_EQ(canvasclue_text(), juce::String::fromUTF8(k.text)) << k.title;
        object_free(patcher);
        patcher = nullptr;
    }
    g_kiv_layoutbubbles = bubbles;
}

TEST_F(Scaling, ShiftKeepsTheProportionsAndAFixedBoxKeepsItsSize)
{
    open({box("a", 0, 0, 40, 40), box("n", 60, 60, 40, 40)});
    jb("a")->growboth = 1;
    jb("n")->nogrow = 1;
    set_rect("a", {0, 0, 40, 40});
    set_rect("n", {60, 60, 40, 40});
    select({"a", "n"});
    canvas->handle_scale_menu(0);
    // The drag proposes 200 by 110 for a span of 100 by 100. With Shift the larger change leads
    // and both sides double, so a becomes 80 by 80. n cannot grow, yet its position still scales
    // from 60 to 120.
    drag(4, 100, 10, juce::ModifierKeys::shiftModifier);
    EXPECT_DOUBLE_EQ(rect("a").width, 80);
    EXPECT_DOUBLE_EQ(rect("a").height, 80);
    EXPECT_DOUBLE_EQ(rect("n").x, 120);
    EXPECT_DOUBLE_EQ(rect("n").y, 120);
    EXPECT_DOUBLE_EQ(rect("n").width, 40);
}

TEST_F(Scaling, MidpointsBetweenScaledBoxesScaleAndOthersStay)
{
    // Only the cord from a to b has both ends inside the frame; c is left out of the selection.
    open({ui("a", 0, 0, 40, 40), ui("b", 60, 60, 40, 40), ui("c", 300, 300, 40, 40)},
         {cord("a", "b", "20, 50, 80, 50"), cord("b", "c", "200, 200")});
    t_object *inside = jpatcher_getpatchline(patcher, named("a"), 0, named("b"), 0);
    t_object *outside = jpatcher_getpatchline(patcher, named("b"), 0, named("c"), 0);
    // The frame spans (0, 0, 100, 100) and doubles. (The model keeps a
    // bend's ends above their ports, so only the heights are compared.)
    const std::vector<double> before = midpoints(inside);
    ASSERT_EQ(before.size(), 4u);
    select({"a", "b"});
    canvas->handle_scale_menu(1);
    drag(4, 100, 100);
    const std::vector<double> after = midpoints(inside);
    ASSERT_EQ(after.size(), 4u);
    // Bends scale with the frame, whose top is at y 0, so a doubled frame doubles their heights.
    // This holds in spacing mode too, where the boxes keep their sizes.
    EXPECT_DOUBLE_EQ(after[1], before[1] * 2);
    EXPECT_DOUBLE_EQ(after[3], before[3] * 2);
    EXPECT_EQ(midpoints(outside), (std::vector<double>{200, 200}));
}

TEST_F(Scaling, OpeningSpaceMovesTheBoxesBelowAndRightWithTheFrameUnderZoom)
{
    open({box("a", 20, 20), box("b", 200, 150), box("c", 300, 40)});
    canvas->ZoomTo(2.0);
    int wx = 0, wy = 0;
    // pressPosition is kept in world coordinates, so the canvas point (100, 100) is converted
    // under the current zoom before it is stored.
    canvas->getZoomController()->canvasToWorld(100, 100, wx, wy);
    canvas->pressPosition = {wx, wy};
    // Mode 2 makes its own selection from the press position: the boxes both below and to the
    // right of it. Only b at (200, 150) qualifies; c is to the right but above, at y 40.
    canvas->handle_scale_menu(2);
    BoxScalingComponent *s = canvas->getScalingComponent();
    ASSERT_TRUE(s);
    // This frame is on another layer than the ordinary scaling frame, one that is not hidden while
    // boxes are dragged.
    EXPECT_EQ(s->getParentComponent(), canvas->getPatchingToolsLayer());
    EXPECT_EQ(canvas->selectedBoxes.getNumSelected(), 1);
    EXPECT_TRUE(comp("b")->isSelected());
    const t_rect before = s->getSpan();
    // Dragging the whole frame: press inside it, away from the handles.
    const juce::Point<float> at(float((6 + 10) * 2), float((6 + 10) * 2));
    ASSERT_EQ(s->sizingModeForPosition(int(at.x), int(at.y)), 8);
    s->mouseDown(drag_event(*s, at, at, 0, false));
    s->mouseDrag(drag_event(*s, at, at + juce::Point<float>(60, 40)));
    // 60 by 40 pixels at zoom 2 are 30 by 20 canvas units. Frame and box are both checked before
    // the release, so they have to move together during the drag.
    EXPECT_DOUBLE_EQ(s->getSpan().x - before.x, 30);
    EXPECT_DOUBLE_EQ(rect("b").x, 230);
    EXPECT_DOUBLE_EQ(rect("b").y, 170);
    EXPECT_DOUBLE_EQ(rect("a").x, 20);
    s->mouseUp(drag_event(*s, at, at + juce::Point<float>(60, 40)));
    EXPECT_FALSE(canvas->movingBoxes);
}

TEST_F(Scaling, APressOnNoHandleMovesOnlyWhenMovingIsAllowed)
{
    open({box("a", 20, 20), box("b", 120, 80)});
    select({"a", "b"});
    canvas->handle_scale_menu(0);
    BoxScalingComponent *s = canvas->getScalingComponent();
    ASSERT_TRUE(s);
    const int x = s->getWidth() / 3, y = s->getHeight() / 3;
    EXPECT_EQ(s->sizingModeForPosition(x, y), 8);
    EXPECT_TRUE(s->hitTest(x, y));
    // With moving disallowed the inside of the frame answers 9, no handle, and hitTest refuses the
    // point, so JUCE passes the click on to what lies beneath.
    s->setAllowMoveSizingMode(false);
    EXPECT_EQ(s->sizingModeForPosition(x, y), 9);
    EXPECT_FALSE(s->hitTest(x, y));
    s->setAllowMoveSizingMode(true);
    drag(8, 10, 5);
    // Handle 8 moves the boxes by the plain offset and leaves their sizes alone.
    EXPECT_DOUBLE_EQ(rect("a").x, 30);
    EXPECT_DOUBLE_EQ(rect("b").y, 85);
    EXPECT_DOUBLE_EQ(rect("b").width, 40);
}

} // namespace

int main(int argc, char **argv)
{
    // No display: the canvas runs as the program does without one.
    unsetenv("DISPLAY");
    ::testing::InitGoogleTest(&argc, argv);
    // The kernel has to be up before classes can be registered. The test's own box class comes
    // last, after the layers it builds on and before any patcher is loaded.
    kernel_startup();
    eventcontext_startup();
    kivtest::view_layer_startup();
    internals_initclass();
    jpatchline_draw_install();
    patchlinecomponent_fill_seams();
    testbox_initclass();
    return RUN_ALL_TESTS();
}
