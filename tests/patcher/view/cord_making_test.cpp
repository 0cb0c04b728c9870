// Making patch cords on the canvas without a display: a cord made from an
// outlet to an inlet is one undoable step that carries messages at once;
// drops the cord cannot make leave nothing behind; giving up restores what
// was there; a cord end dragged from its handle moves, fans out or comes
// back; and the canvas's listeners hear the pointer's targets newest first,
// with the port highlight, the assistance bubble and the cord cursor.
#include "support/kernel_fixtures.h"
#include "support/view_fixtures.h"

#include "graphics/jpatchline_draw.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "model/undo/jpatcher_editops.h"
#include "objects/objects.h"
#include "patcher/view/AssistanceComponent.h"
#include "patcher/view/AssistancePatcherComponentListener.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/PatchlineComponent.h"
#include "patcher/view/PatchlineHandleComponent.h"
#include "patcher/view/PatchlinePatcherComponentListener.h"
#include "ui/dataview/canvas_clue.h"
#include "ui/windows/MyBubbleComponent.h"

#include "kiv_dictfiles.h"
#include "kiv_jpatchline.h"
#include "kiv_preferences.h"
#include "kiv_undo.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Builds a box entry 22 high whose width can be chosen, for boxes that need room for several
// ports. The text is put in unescaped and must hold no quotes or backslashes.
std::string box(const char *name, const char *text, double x, double y, double w = 40)
{
    std::ostringstream s;
    s << "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"" << text << "\", \"varname\" : \"" << name
      << "\", \"id\" : \"obj-" << name << "\", \"patching_rect\" : [ " << x << ", " << y << ", " << w
      << ", 22 ] } }";
    return s.str();
}

// Builds a cord entry that names its boxes by the ids box() writes, so both boxes have to be in
// the same patcher text. Outlets and inlets count from zero.
std::string cord(const char *from, int outlet, const char *to, int inlet)
{
    return "{ \"patchline\" : { \"source\" : [ \"obj-" + std::string(from) + "\", " + std::to_string(outlet) +
           " ], \"destination\" : [ \"obj-" + to + "\", " + std::to_string(inlet) + " ] } }";
}

// What a listener hears, with a name, in the order heard.
struct Recorder : PatcherComponentListener {
    Recorder(std::vector<std::string> &heard, const char *name) : heard(heard), name(name) {}
    void note(const char *what) { heard.push_back(std::string(name) + ":" + what); }
    void mouseEnterOutletArea(PatcherComponent *) override { note("enterOutlet"); }
    void mouseExitOutletArea(PatcherComponent *) override { note("exitOutlet"); }
    // Leaving an inlet is not recorded, although listeners are told of it too, so a list can go
    // from enterInlet straight to connectEnd.
    void mouseEnterInletArea(PatcherComponent *) override { note("enterInlet"); }
    void mouseEnterBox(PatcherComponent *) override { note("enterBox"); }
    void mouseExitBox(PatcherComponent *) override { note("exitBox"); }
    void mouseConnectBegin(PatcherComponent *) override { note("connectBegin"); }
    void mouseConnectEnd(PatcherComponent *) override { note("connectEnd"); }
    // Held by reference, so that two recorders can write into one list and the order between them
    // shows. The list must outlive any event a recorder still hears.
    std::vector<std::string> &heard;
    const char *name;
};

// The cord with corners at (100, 100) (100, 200) (200, 200) (250, 250): a
// vertical, a horizontal and a slanted middle segment.
t_object *with_corners(t_object *line)
{
    // The attribute takes a flat list of x and y, so 8 numbers make 4 corners. Segment 0 runs from
    // the outlet to the first corner, segments 1 to 3 lie between corners, and segment 4 runs from
    // the last corner to the inlet.
    const double points[] = {100, 100, 100, 200, 200, 200, 250, 250};
    t_atom av[8];
    for (int i = 0; i < 8; i++)
        atom_setfloat(av + i, points[i]);
    object_attr_setvalueof(line, gensym("midpoints"), 8, av);
    return line;
}

// Makes a single click at p, in the coordinates of c. The press position and time equal the
// current ones and the dragged flag is false, so a handler that needs a distance has to get it
// from elsewhere, such as the canvas's lastDragPosition.
juce::MouseEvent event_at(juce::Component &c, juce::Point<int> p, juce::ModifierKeys mods = {})
{
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::Point<float> at = p.toFloat();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                            juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &c, &c, now, at, now, 1, false);
}

class CordMaking : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The modifiers are one value for the whole process, so keys left held by one test would
        // reach the next.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        clock = 0;
        // Each reading is 1000 later than the one before, so the time between two edits does not
        // depend on how fast the test runs. SetUp alone installs this clock.
        jpatchercontroller_setclock([] { return clock += 1000; });
    }

    // Tests that open several patchers also call this between them, and gtest calls it once more
    // at the end. SetUp does not run again in between, so after the first call the controller is
    // back on its default clock.
    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        jpatchercontroller_setclock(nullptr);
        if (patcher)
            object_free(patcher);
        // Cleared so that a second call, or the one gtest makes at the end, does not free the
        // patcher twice.
        patcher = nullptr;
        // Runs what is still queued once the patcher is gone, so that nothing is left over for the
        // next test.
        sched_dequeue();
        // Reading the console rows also removes them, so this throws away what the test printed.
        console_rows();
        canvasclue_clear();
    }

    // Loads a patcher from the given box and cord entries, shows it in an unlocked view and
    // returns its canvas. The fixture holds one patcher at a time: TearDown has to run before a
    // second open, or the first patcher is never freed.
    PatcherComponent *open(const std::vector<std::string> &boxes, const std::vector<std::string> &cords = {})
    {
        std::string text =
            "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 100, 100, 600, 500 ], \"boxes\" : [ ";
        for (size_t i = 0; i < boxes.size(); i++)
            text += (i ? ", " : "") + boxes[i];
        text += " ], \"lines\" : [ ";
        for (size_t i = 0; i < cords.size(); i++)
            text += (i ? ", " : "") + cords[i];
        text += " ] } }";
        patcher = jpatcher_load_frombuffer("cords.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
        // The fatal assertions of gtest work only in functions that return nothing, so a failed
        // load is noted here but does not stop the function.
        EXPECT_TRUE(patcher);
        jpatcher_flushnotifications(patcher);
        view = jpatcher_vis_imp(patcher, 1);
        object_attr_setlong(view, sym("locked"), 0);
        PatcherComponent *c = canvas();
        // Without a display the size is set by hand, to the width and height given in the
        // patcher's rect.
        c->setSize(600, 500);
        return c;
    }

    // Looked up from the view on each call, so no pointer to a canvas is kept in the fixture when
    // a patcher is freed and another opened.
    PatcherComponent *canvas() { return patcherview_get_canvas(view); }
    t_object *named(const char *name) { return jpatcher_getnamedbox_ex(patcher, sym(name), nullptr); }
    BoxComponent *comp(const char *name) { return canvas()->boxComponentFromBox(named(name)); }
    t_jpatchercontroller *ctl() { return reinterpret_cast<t_jpatchercontroller *>(canvas()->controller); }
    // The number at the top of the undo history. Tests read it before and after an action: the
    // same number means nothing was recorded, one more means a single step.
    t_atom_long serial() { return jpatchercontroller_topserialnumber(ctl()); }

    // The world position of the centre of a port, or of a box.
    juce::Point<int> at(const char *name, long port, bool outlet)
    {
        t_rect r{}, p{};
        jbox_get_patching_rect(named(name), &r);
        double x = r.x + r.width / 2, y = r.y + r.height / 2;
        // A port of -1 asks for the centre of the box, and a port that cannot be placed falls back
        // to it as well. For a rect of 40, 40, 40, 22 that centre is (60, 51). A port's own
        // rectangle is relative to its box, so the box's origin is added.
        if (port >= 0 && jbox_ioplacement(named(name), view, port, &p, nullptr, outlet) == 0) {
            x = r.x + p.x + p.width / 2;
            y = r.y + p.y + p.height / 2;
        }
        int wx = 0, wy = 0;
        canvas()->getZoomController()->canvasToWorld(x, y, wx, wy);
        return {wx, wy};
    }

    // Each cord of the patcher as "from:outlet>to:inlet", by scripting name.
    std::vector<std::string> cords()
    {
        std::vector<std::string> out;
        // Follows the patcher's own list, which also holds cords still being drawn or drawn back.
        // Tests that expect several cords sort the result, so that they do not depend on the order
        // of the list.
        for (t_object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l)) {
            auto name = [](t_object *b) {
                // A cord still being drawn has no box at its loose end and shows "-" there.
                return b ? std::string(jbox_get_varname(b)->name) : std::string("-");
            };
            out.push_back(name(jpatchline_get_box1(l)) + ":" + std::to_string(jpatchline_get_outletnum(l)) +
                          ">" + name(jpatchline_get_box2(l)) + ":" +
                          std::to_string(jpatchline_get_inletnum(l)));
        }
        return out;
    }

    // The retraction of a given-up cord runs on the scheduler.
    void run_for(double ms)
    {
        double now = 0;
        clock_getftime(&now);
        for (double t = 0; t <= ms; t += 11) {
            scheduler_settime(nullptr, now + t);
            scheduler_run(scheduler_getglobal(), now + t);
            sched_dequeue();
        }
    }

    // Sends a bang to the object in the box and returns the console rows this caused. For "t 2 5"
    // with a print on outlet 0 that is the single row "2"; an empty result means that no cord
    // carries the message.
    std::vector<std::string> bang(const char *name)
    {
        // Drops earlier rows first, so that those returned come from this bang alone.
        console_rows();
        object_method(jbox_get_object(named(name)), sym("bang"));
        std::vector<std::string> out;
        for (const ConsoleRow &r : console_rows())
            out.push_back(r.text);
        return out;
    }

    // Starts a cord at a port, as a press there does.
    t_object *start(const char *name, long port, bool outlet)
    {
        // startConnecting is told the port but not where the pointer is, so the position is left
        // on the canvas beforehand.
        canvas()->lastDragPosition = at(name, port, outlet);
        return canvas()->startConnecting(comp(name), port, outlet);
    }

    // Static, so that the clock function set in SetUp can use it without capturing the fixture.
    static inline double clock = 0;
    t_object *patcher = nullptr;
    t_object *view = nullptr;
};

TEST_F(CordMaking, ACordFromAnOutletToAnInletIsOneStepThatCarriesAtOnceAndUndoes)
{
    PatcherComponent *c = open({box("trig", "t 2 5", 40, 40)});
    // A new print box, made as an edit.
    t_atom entry;
    // The dictionary stays the test's own: it is freed below, after the new box has been made from
    // it.
    atom_setobj(&entry, dictionary_fromjson(box("out", "print", 40, 300).c_str()));
    ASSERT_TRUE(atom_getobj(&entry));
    jpatchercontroller_newobjects(ctl(), 0, 1, &entry);
    object_free(atom_getobj(&entry));
    jpatcher_flushnotifications(patcher);
    ASSERT_TRUE(comp("out"));
    std::vector<std::string> heard;
    c->addListener(std::make_unique<Recorder>(heard, "r"));
    // Nothing is printed yet, so the "2" further down can have come only through the new cord.
    EXPECT_TRUE(bang("trig").empty());
    const t_atom_long before = serial();

    t_object *pending = start("trig", 0, true);
    ASSERT_TRUE(pending);
    EXPECT_EQ(c->pendingLines, std::vector<t_object *>{pending});
    EXPECT_TRUE(c->lineComponentFromLine(pending)) << "the cord being drawn shows at once";
    c->updatePendingLinesEndpoint(at("out", 0, false));
    // The inlet the cord would connect to is the near target, highlighted.
    EXPECT_EQ(c->nearKind, 2);
    EXPECT_EQ(c->nearComponent, comp("out"));
    EXPECT_EQ(c->nearIndex, 0);
    EXPECT_EQ(comp("out")->getHilitedInletOutlet(false), 0);

    // The event's own point, (10, 10), is nowhere near the inlet. The cord goes to the near target
    // that the last updatePendingLinesEndpoint found, not to where the event says the pointer is.
    c->finishPendingLine(event_at(*c, {10, 10}));
    EXPECT_TRUE(c->pendingLines.empty());
    EXPECT_EQ(cords(), std::vector<std::string>{"trig:0>out:0"});
    // Counted from after the print box was made, so the pending cord and its connection together
    // add a single step.
    EXPECT_EQ(serial(), before + 1) << "one transaction";
    ASSERT_EQ(c->selectedLines.getNumSelected(), 1) << "the new cord is selected";
    // Over its own box at first, the box is the target, then the inlet.
    EXPECT_EQ(heard, (std::vector<std::string>{"r:connectBegin", "r:enterBox", "r:exitBox", "r:enterInlet",
                                               "r:connectEnd"}));
    EXPECT_EQ(bang("trig"), std::vector<std::string>{"2"});

    // One undo takes away the cord and its message path but not the print box, which was an
    // earlier step; redo brings both cord and path back.
    jpatchercontroller_undo(ctl());
    EXPECT_TRUE(cords().empty());
    EXPECT_TRUE(bang("trig").empty());
    jpatchercontroller_redo(ctl());
    EXPECT_EQ(cords(), std::vector<std::string>{"trig:0>out:0"});
    EXPECT_EQ(bang("trig"), std::vector<std::string>{"2"});
}

TEST_F(CordMaking, DropsThatCannotConnectMakeNothingAndTheCordRetracts)
{
    struct Case {
        const char *what;
        const char *target;
        // A port of -1 aims at the centre of the box.
        long port;
        bool outlet;
        // Kind 1 is a box, 2 an inlet and 3 an outlet. The kind follows what lies under the
        // pointer, even when no connection is possible there.
        long nearKind; // what the pointer is shown to be over
    };
    // A receive with a name has no inlet; a loadbang takes no numbers.
    const Case cases[] = {{"its own box", "trig", -1, false, 1},
                          {"an outlet of a box without inlets", "rx", 0, true, 3},
                          {"an inlet that refuses the outlet's type", "lb", 0, false, 2}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        PatcherComponent *c = open({box("trig", "t 2 5", 40, 40), box("rx", "r x", 200, 120),
                                    box("lb", "loadbang", 400, 40), box("out", "print", 40, 300)});
        // These two checks make sure that the cases are what they claim to be. If a receive had an
        // inlet, or loadbang took the number, the drop would fail or succeed for another reason.
        ASSERT_EQ(jbox_numinlets(named("rx")), 0);
        ASSERT_EQ(jbox_outletcanconnecttoinlet(named("lb"), named("trig"), 0, 0), 0);
        const t_atom_long before = serial();
        t_object *pending = start("trig", 0, true);
        ASSERT_TRUE(pending);
        c->updatePendingLinesEndpoint(at(k.target, k.port, k.outlet));
        EXPECT_EQ(c->nearKind, k.nearKind);
        // Only the cord's own box is marked; no port is the target.
        EXPECT_EQ(c->nearComponent, k.nearKind == 1 ? comp("trig") : nullptr);
        // In the first case this asks for a highlighted inlet on the cord's own box, where there
        // must be none either.
        EXPECT_EQ(comp(k.target)->getHilitedInletOutlet(k.outlet), -1);

        c->finishPendingLine(event_at(*c, {10, 10}));
        EXPECT_TRUE(c->pendingLines.empty());
        // The cord draws back into its outlet before it goes.
        auto *l = reinterpret_cast<t_jpatchline *>(pending);
        // The cord has left pendingLines but is still in the patcher while it draws back, so one
        // cord is listed until the animation has run.
        ASSERT_EQ(cords().size(), 1u);
        ASSERT_TRUE(l->animation);
        EXPECT_TRUE(l->animation->freewhendone);
        // Long enough for the retraction to end, after which the cord is gone from the patcher
        // without a step in the history.
        run_for(200);
        EXPECT_TRUE(cords().empty());
        EXPECT_EQ(serial(), before);
        // Frees this case's patcher before the loop opens the next one, as gtest does so only
        // after the whole test.
        TearDown();
    }
}

TEST_F(CordMaking, FinishingWithShiftStartsTheNextCordFromTheSameOutletInTheSameColour)
{
    PatcherComponent *c =
        open({box("trig", "t 2 5", 40, 40), box("out", "print", 40, 300), box("more", "print", 300, 300)});
    t_object *first = start("trig", 0, true);
    ASSERT_TRUE(first);
    // Set on the pending cord itself, so that the next cord can be seen to take over the colour of
    // this one and not a default.
    t_jrgba red{1, 0, 0, 1};
    jpatchline_set_color(first, &red);
    c->updatePendingLinesEndpoint(at("out", 0, false));
    // Shift is read from the event that finishes the cord. That cord is connected, and a new
    // pending one starts at once from the same outlet.
    c->finishPendingLine(event_at(*c, {10, 10}, juce::ModifierKeys::shiftModifier));
    // The patcher's list counts the next cord although it has no inlet yet.
    EXPECT_EQ(cords().size(), 2u) << "the made cord and the next one";
    ASSERT_EQ(c->pendingLines.size(), 1u);
    t_object *next = c->pendingLines[0];
    EXPECT_EQ(jpatchline_get_box1(next), named("trig"));
    EXPECT_EQ(jpatchline_get_outletnum(next), 0);
    t_jrgba got{};
    jpatchline_get_color(next, &got);
    EXPECT_EQ(got.red, 1);
    EXPECT_EQ(got.green, 0);
    EXPECT_TRUE(c->connectionContinues);
    c->updatePendingLinesEndpoint(at("more", 0, false));
    // Finishing without shift ends the chain: no further cord is started and connectionContinues
    // goes back to false.
    c->finishPendingLine(event_at(*c, {10, 10}));
    EXPECT_TRUE(c->pendingLines.empty());
    EXPECT_FALSE(c->connectionContinues);
    // Sorted because the order of the patcher's list is not what is tested; "more" comes before
    // "out".
    std::vector<std::string> made = cords();
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string>{"trig:0>more:0", "trig:0>out:0"}));
}

TEST_F(CordMaking, MovingFastOnlyPortsAheadCountButTheBoxUnderThePointerAlwaysDoes)
{
    // The inlet behind the pointer is nearer than the one ahead.
    PatcherComponent *c = open(
        {box("trig", "t 2 5", 200, 40), box("behind", "print", 100, 150), box("ahead", "print", 260, 150)});
    ASSERT_TRUE(start("trig", 0, true));
    int wx = 0, wy = 0;
    // The pointer is at x 180, 40 from the right side of "behind" (100 + 40) and 80 from the left
    // side of "ahead" (260).
    c->getZoomController()->canvasToWorld(180, 140, wx, wy);
    c->updatePendingLinesEndpoint({wx, wy});
    EXPECT_EQ(c->nearComponent, comp("behind")) << "standing still, the nearest";
    // Moving right: only what lies ahead.
    c->mouseHistory = {{180, 140}, {140, 140}, {100, 140}};
    c->updatePendingLinesEndpoint({wx, wy});
    EXPECT_EQ(c->nearComponent, comp("ahead"));
    c->abandonPendingLine(true);
    // Frees the first patcher, and its canvas with it, which is why c is set anew below.
    TearDown();

    // Below the cord's own box only boxes that begin below it count, but
    // for the one under the pointer.
    c = open({box("trig", "t 2 5", 40, 100), box("under", "print", 200, 110)});
    ASSERT_TRUE(start("trig", 0, true));
    // The cord's box ends at y 122 (100 + 22) and "under" begins at 110, so it does not begin
    // below that box. The pointer at (220, 128) is inside "under", which spans 200 to 240 and 110
    // to 132, and so its inlet counts all the same.
    c->getZoomController()->canvasToWorld(220, 128, wx, wy);
    c->updatePendingLinesEndpoint({wx, wy});
    EXPECT_EQ(c->nearComponent, comp("under"));
    EXPECT_EQ(c->nearKind, 2);
    c->abandonPendingLine(true);
}

TEST_F(CordMaking, GivingUpLeavesTheModelAsItWas)
{
    PatcherComponent *c = open({box("trig", "t 2 5", 40, 40), box("out", "print", 40, 300)});
    const t_atom_long before = serial();
    ASSERT_TRUE(start("trig", 0, true));
    // The pointer is over an inlet that would accept the cord, so the test shows that giving up
    // does not connect even then.
    c->updatePendingLinesEndpoint(at("out", 0, false));
    c->abandonPendingLine(true);
    EXPECT_TRUE(c->pendingLines.empty());
    EXPECT_TRUE(cords().empty());
    EXPECT_EQ(serial(), before);
    // A transaction left open here would mean that giving up had not ended what starting the cord
    // began.
    EXPECT_FALSE(jpatchercontroller_insidetransaction(ctl()));
    EXPECT_TRUE(bang("trig").empty());
}

// A selected cord whose end is dragged by its handle, as the canvas's drag
// over a handle does it.
class CordEnds : public CordMaking
{
  protected:
    // Selects the cord between two boxes and makes the handle at one of its ends the active one,
    // ready for drag. Returns null when the canvas has no component for the cord, which the
    // callers assert on.
    PatchlineHandleComponent *grab(const char *from, const char *to, bool inletEnd)
    {
        t_object *line = nullptr;
        // Compares boxes but not ports, and goes on to the end of the list, so of several cords
        // between the same two boxes the last one is taken.
        for (t_object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
            if (jpatchline_get_box1(l) == named(from) && jpatchline_get_box2(l) == named(to))
                line = l;
        PatchlineComponent *lc = canvas()->lineComponentFromLine(line);
        if (!lc)
            return nullptr;
        canvas()->selectedLines.addToSelection(lc);
        // Handle 0 is at the outlet end and handle 1 at the inlet end.
        PatchlineHandleComponent *h = lc->getHandles()[inletEnd ? 1 : 0].get();
        canvas()->setActivePatchlineHandleComponent(h);
        // Kind 5 is a cord. The canvas is told that the pointer is near this one, as it would be
        // when a handle is pressed.
        canvas()->updateMouseNearParameters(5, lc, 0);
        return h;
    }

    // Does one step of a drag. The first call takes the selected cords off their inlets and makes
    // them pending, the second moves their loose ends and looks for a target. The order matters,
    // as there is no pending end to move before the first call.
    void drag(juce::Point<int> world, juce::ModifierKeys mods = {})
    {
        juce::Component *w = canvas()->getWorldComponent();
        canvas()->handleDragConnection(event_at(*w, world, mods));
        canvas()->updatePendingLinesEndpoint(world);
    }
};

TEST_F(CordEnds, AMovedEndConnectsElsewhereComesBackOrIsRemovedAsOneStep)
{
    struct Case {
        const char *what;
        const char *target; // null: dropped on empty canvas
        std::vector<std::string> after;
        // How many steps the history grows by. Putting the end back where it was counts as no
        // change and records none.
        int steps;
        // The cord that one undo must bring back, or null when nothing was recorded and there is
        // nothing to undo.
        const char *undoneTo;
    };
    const Case cases[] = {{"onto another inlet", "other", {"trig:0>other:0"}, 1, "trig:0>out:0"},
                          {"back onto its own inlet", "out", {"trig:0>out:0"}, 0, nullptr},
                          {"onto nothing", nullptr, {}, 1, "trig:0>out:0"}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        PatcherComponent *c = open(
            {box("trig", "t 2 5", 40, 40), box("out", "print", 40, 300), box("other", "print", 300, 300)},
            {cord("trig", 0, "out", 0)});
        const t_atom_long before = serial();
        PatchlineHandleComponent *h = grab("trig", "out", true);
        ASSERT_TRUE(h);
        // Nothing lies within reach of the empty spot.
        const juce::Point<int> where =
            k.target ? at(k.target, 0, false) : at("trig", -1, false) + juce::Point<int>(440, 50);
        drag(where);
        EXPECT_TRUE(c->reconnecting);
        ASSERT_EQ(c->pendingLines.size(), 1u);
        // The handle was taken from the original cord, but the cord that now moves is the pending
        // one, so the handle has to belong to that cord's component for the drag to go on.
        EXPECT_EQ(&h->getLineComponent(), c->lineComponentFromLine(c->pendingLines[0]))
            << "the handle follows";
        c->finishPendingLine(event_at(*c->getWorldComponent(), where));
        // A cord dropped on nothing has to finish drawing back before it leaves the list; in the
        // other two cases the wait changes nothing.
        run_for(200);
        EXPECT_EQ(cords(), k.after);
        // Taking the cord off its inlet and connecting it elsewhere counts as one step, not two.
        EXPECT_EQ(serial(), before + k.steps);
        EXPECT_FALSE(jpatchercontroller_insidetransaction(ctl()));
        EXPECT_FALSE(c->reconnecting);
        if (k.undoneTo) {
            jpatchercontroller_undo(ctl());
            EXPECT_EQ(cords(), std::vector<std::string>{k.undoneTo});
        }
        TearDown();
    }
}

TEST_F(CordEnds, EscapeDuringAMoveBringsTheCordBackAndRecordsNothing)
{
    PatcherComponent *c =
        open({box("trig", "t 2 5", 40, 40), box("out", "print", 40, 300), box("other", "print", 300, 300)},
             {cord("trig", 0, "out", 0)});
    const t_atom_long before = serial();
    ASSERT_TRUE(grab("trig", "out", true));
    drag(at("other", 0, false));
    // The single cord in the list is the pending one, whose inlet end has no box. The original is
    // therefore not listed beside it.
    EXPECT_TRUE(cords().size() == 1u && jpatchline_get_box2(c->pendingLines.at(0)) == nullptr)
        << "the original is out while its end moves";
    c->abandonPendingLine(true);
    EXPECT_EQ(cords(), std::vector<std::string>{"trig:0>out:0"});
    EXPECT_EQ(serial(), before);
    // The bang arrives again, so the connection itself is restored and not just the drawn cord.
    EXPECT_EQ(bang("trig"), std::vector<std::string>{"2"});
}

TEST_F(CordEnds, EndsDraggedTogetherFanOutOrNoneConnects)
{
    // Cords from outlets 0 and 1 into inlets 0 and 1; their inlet ends go
    // together to inlet 2 of a box with four inlets, or with three.
    for (const char *text : {"pack 0 0 0 0", "pack 0 0 0"}) {
        SCOPED_TRACE(text);
        // The cord from outlet 0 goes to inlet 2 and the one from outlet 1 to the next, inlet 3. A
        // pack of four has inlets 0 to 3; a pack of three ends at 2, and then neither cord may
        // connect.
        const bool room = std::string(text) == "pack 0 0 0 0";
        PatcherComponent *c = open({box("trig", "t 1 2", 40, 40), box("two", "pack 0 0", 40, 300, 60),
                                    box("wide", text, 300, 300, 120)},
                                   {cord("trig", 0, "two", 0), cord("trig", 1, "two", 1)});
        t_object *second = nullptr;
        // Both cords run between the same boxes, so the one from outlet 1 is told apart by its
        // outlet number.
        for (t_object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
            if (jpatchline_get_outletnum(l) == 1)
                second = l;
        c->selectedLines.addToSelection(c->lineComponentFromLine(second));
        ASSERT_TRUE(grab("trig", "two", true));
        // Two selected cords prove that grab took the cord from outlet 0. Had it found the one
        // selected above, there would be one.
        ASSERT_EQ(c->selectedLines.getNumSelected(), 2);
        drag(at("wide", 2, false));
        // Dragging one handle takes every selected cord along, not just the one whose handle is
        // held.
        EXPECT_EQ(c->pendingLines.size(), 2u);
        if (room) {
            EXPECT_EQ(c->nearComponent, comp("wide"));
            EXPECT_EQ(c->nearIndex, 2);
        } else {
            EXPECT_EQ(c->nearComponent, nullptr) << "the second cord has no inlet 3 to go to";
        }
        c->finishPendingLine(event_at(*c->getWorldComponent(), at("wide", 2, false)));
        run_for(200);
        std::vector<std::string> got = cords();
        std::sort(got.begin(), got.end());
        const std::vector<std::string> fanned{"trig:0>wide:2", "trig:1>wide:3"};
        if (room) {
            EXPECT_EQ(got, fanned);
        } else {
            // Both cords are gone, even the one whose inlet 2 does exist: the group connects as a
            // whole or not at all. What the history holds is their removal.
            EXPECT_TRUE(got.empty());
            EXPECT_STREQ(jpatchercontroller_topundoname(ctl()), "removeline");
        }
        TearDown();
    }
}

TEST_F(CordMaking, ListenersHearTargetsNewestFirstAndTheExitBeforeTheEnter)
{
    PatcherComponent *c = open({box("trig", "t 2 5", 40, 40)});
    std::vector<std::string> heard;
    c->addListener(std::make_unique<Recorder>(heard, "old"));
    c->addListener(std::make_unique<Recorder>(heard, "new"));
    c->updateMouseNearParameters(3, comp("trig"), 1);
    // The same target a second time is not news, so each listener has a single enterOutlet in the
    // list.
    c->updateMouseNearParameters(3, comp("trig"), 1);
    // Going from the outlet to its box is an exit followed by an enter. All listeners hear the
    // exit before the first one hears the enter.
    c->updateMouseNearParameters(1, comp("trig"), 0);
    EXPECT_EQ(heard, (std::vector<std::string>{"new:enterOutlet", "old:enterOutlet", "new:exitOutlet",
                                               "old:exitOutlet", "new:enterBox", "old:enterBox"}));
}

TEST_F(CordMaking, HoveringAPortHighlightsItAndShowsItsAssistanceAfterItsDelay)
{
    PatcherComponent *c = open({box("trig", "t 2 5", 40, 40)});
    // This listener is not added to the canvas. The test passes it the events itself, so it can
    // look at the timer and the bubble between them.
    AssistancePatcherComponentListener assistance;
    auto hover = [&](long kind, long index) {
        // The canvas is updated first, because the listener is given nothing but the canvas and
        // has to read the port under the pointer from it.
        c->updateMouseNearParameters(kind, comp("trig"), index);
        if (kind == 3)
            assistance.mouseEnterOutletArea(c);
        else if (kind == 2)
            assistance.mouseEnterInletArea(c);
    };
    hover(3, 0);
    EXPECT_EQ(comp("trig")->getHilitedInletOutlet(true), 0);
    EXPECT_TRUE(assistance.isTimerRunning());
    EXPECT_EQ(assistance.getTimerInterval(), AssistancePatcherComponentListener::k_delayms);
    EXPECT_EQ(canvasclue_text(), "Click and drag to connect from the outlet");
    EXPECT_EQ(assistance.getAssistance(), nullptr) << "nothing before the delay";
    // Called by hand in place of waiting, so the test does not depend on real time or a running
    // message loop.
    assistance.timerCallback();
    ASSERT_TRUE(assistance.getAssistance());
    MyBubbleMessageComponent *bubble = assistance.getAssistance()->getBubble();
    ASSERT_TRUE(bubble);
    char text[ASSIST_STRING_MAX] = "";
    char cold = 0;
    // Asks the object for the text of outlet 0; the 2 stands for outlets. The bubble is compared
    // with this answer, so the test does not fix the wording.
    assist_getstring(named("trig"), 2, 0, text, &cold);
    EXPECT_EQ(bubble->getText(), juce::String::fromUTF8(text));
    EXPECT_FALSE(bubble->getText().isEmpty());

    // The next outlet of the same box soon after comes quickly; leaving
    // takes the bubble and the highlight away.
    assistance.mouseExitOutletArea(c);
    EXPECT_EQ(assistance.getAssistance(), nullptr);
    // Follows the exit directly, so the short delay applies. Had no bubble been shown before, the
    // timer would have the normal one, as above.
    hover(3, 1);
    EXPECT_EQ(comp("trig")->getHilitedInletOutlet(true), 1);
    EXPECT_EQ(assistance.getTimerInterval(), AssistancePatcherComponentListener::k_quickdelayms);
    c->updateMouseNearParameters(0, nullptr, 0);
    EXPECT_EQ(comp("trig")->getHilitedInletOutlet(true), -1);

    // With Command held neither shows.
    assistance.stopTimer();
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::commandModifier);
    hover(2, 0);
    EXPECT_EQ(comp("trig")->getHilitedInletOutlet(false), -1);
    EXPECT_FALSE(assistance.isTimerRunning());
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    c->updateMouseNearParameters(0, nullptr, 0);

    // In presentation no bubble is made.
    hover(3, 0);
    // Switched after the pointer entered and before the timer fires, so this shows that the view's
    // mode is looked at when the bubble is due and not just on entering.
    object_attr_setlong(view, sym("presentation"), 1);
    assistance.timerCallback();
    EXPECT_EQ(assistance.getAssistance(), nullptr);
    object_attr_setlong(view, sym("presentation"), 0);
}

TEST_F(CordMaking, WithAssistanceBubblesOffTheDescriptionGoesToTheClueUnderTheClassName)
{
    PatcherComponent *c = open({box("trig", "t 2 5", 40, 40)});
    // The preference outlives the test, so its value is kept and put back at the end.
    const t_atom_long was = preferences_getlong("assistance");
    preferences_setlong("assistance", 0);
    AssistancePatcherComponentListener assistance;
    c->updateMouseNearParameters(2, comp("trig"), 0);
    assistance.mouseEnterInletArea(c);
    assistance.timerCallback();
    // The bubble object is made even with the preference off; its text is what the clue has to
    // show.
    ASSERT_TRUE(assistance.getAssistance() && assistance.getAssistance()->getBubble());
    EXPECT_EQ(canvasclue_title(), juce::String(object_classname(jbox_get_object(named("trig")))->name));
    EXPECT_EQ(canvasclue_text(), assistance.getAssistance()->getBubble()->getText());
    assistance.mouseExitInletArea(c);
    EXPECT_TRUE(canvasclue_text().isEmpty());
    preferences_setlong("assistance", was);
}

TEST_F(CordMaking, AHoveredCordGetsTheCursorOfItsSegmentAndLosesItWhenItGoes)
{
    PatcherComponent *c =
        open({box("trig", "t 2 5", 40, 40), box("out", "print", 300, 300)}, {cord("trig", 0, "out", 0)});
    // The corners are set directly on the model, and the flush below brings the canvas up to date
    // before its component is used.
    t_object *line = with_corners(jpatcher_get_firstline(patcher));
    ASSERT_EQ(jpatchline_get_nummidpoints(line), 4);
    jpatcher_flushnotifications(patcher);
    PatchlineComponent *lc = c->lineComponentFromLine(line);
    PatchlinePatcherComponentListener listener(c);
    struct Case {
        long segment;
        juce::MouseCursor::StandardCursorType cursor;
    };
    // The vertical segment 1 can be moved left and right, the horizontal segment 2 up and down,
    // and the slanted segment 3 both ways. Segments 0 and 4 are tied to a port and keep the normal
    // cursor.
    for (const Case &k :
         {Case{1, juce::MouseCursor::LeftRightResizeCursor}, Case{2, juce::MouseCursor::UpDownResizeCursor},
          Case{3, juce::MouseCursor::UpDownLeftRightResizeCursor}, Case{0, juce::MouseCursor::NormalCursor},
          Case{4, juce::MouseCursor::NormalCursor}}) {
        SCOPED_TRACE(k.segment);
        c->updateMouseNearParameters(5, lc, k.segment);
        listener.mouseEnterLine(c);
        EXPECT_TRUE(lc->mouseIsOver);
        EXPECT_TRUE(c->getContentComponent()->getMouseCursor() == k.cursor);
        listener.mouseExitLine(c);
        EXPECT_FALSE(lc->mouseIsOver);
        EXPECT_TRUE(c->getContentComponent()->getMouseCursor() == juce::MouseCursor::NormalCursor);
    }
    c->updateMouseNearParameters(5, lc, 1);
    listener.mouseEnterLine(c);
    // Frees the cord while it is still hovered. The listener and the canvas both have to let go of
    // it, or they would keep pointers to something freed, and the resize cursor would stay on.
    object_free(line);
    EXPECT_EQ(listener.getHoveredLine(), nullptr);
    EXPECT_EQ(c->nearComponent, nullptr);
    EXPECT_TRUE(c->getContentComponent()->getMouseCursor() == juce::MouseCursor::NormalCursor);
}

TEST_F(CordMaking, ClicksOnACordDeleteACornerOrDragAMiddleSegment)
{
    PatcherComponent *c =
        open({box("trig", "t 2 5", 40, 40), box("out", "print", 300, 300)}, {cord("trig", 0, "out", 0)});
    t_object *line = with_corners(jpatcher_get_firstline(patcher));
    jpatcher_flushnotifications(patcher);
    PatchlineComponent *lc = c->lineComponentFromLine(line);
    // Brings the component's bounds in line with the new corners, so that the search for the cord
    // under the pointer can find it there.
    lc->updateComponentBounds();
    juce::Component *world = c->getWorldComponent();
    int wx = 0, wy = 0;
    // Halfway down the vertical segment from (100, 100) to (100, 200), which is segment 1.
    c->getZoomController()->canvasToWorld(100, 150, wx, wy);

    // The cord under the pointer, with the segment there.
    int segment = -1;
    EXPECT_EQ(c->getPatchLineForMouseEvent(event_at(*world, {wx, wy}), segment), lc);
    EXPECT_EQ(segment, 1);

    // A plain click in a middle segment drags it as one "movesegment" step.
    const t_atom_long before = serial();
    // The drag is measured from here, so it must hold the point of the click before the first
    // move.
    c->lastDragPosition = {wx, wy};
    c->handleClickOnPatchline(event_at(*world, {wx, wy}), lc, segment);
    EXPECT_TRUE(c->selectedLines.isSelected(lc));
    EXPECT_EQ(c->segmentDragLine, lc);
    EXPECT_TRUE(c->transactionOpen);
    // The pointer moves 30 to the right, so both ends of segment 1 go from x 100 to 130. The
    // corners are stored as x, y pairs, so their x values are at positions 0 and 2.
    c->handleDragPatchline(event_at(*world, {wx + 30, wy}));
    EXPECT_TRUE(c->boundsUpdateSuspended);
    // With a count of zero and a null pointer the call allocates the list itself, and the caller
    // frees it. Both are reset before the second call for that reason.
    long ac = 0;
    t_atom *got = nullptr;
    object_attr_getvalueof(line, sym("midpoints"), &ac, &got);
    ASSERT_EQ(ac, 8);
    EXPECT_DOUBLE_EQ(atom_getfloat(got), 130);
    EXPECT_DOUBLE_EQ(atom_getfloat(got + 2), 130);
    sysmem_freeptr(got);
    // The test sends no mouse-up, so it closes the drag's transaction itself and clears the
    // canvas's flag to match. The serial number can be compared only after that.
    jpatchercontroller_endtransaction(ctl());
    c->transactionOpen = false;
    EXPECT_EQ(serial(), before + 1);

    // Command-click on segment 3 deletes corner 2.
    c->handleClickOnPatchline(event_at(*world, {wx, wy}, juce::ModifierKeys::commandModifier), lc, 3);
    ac = 0;
    got = nullptr;
    object_attr_getvalueof(line, sym("midpoints"), &ac, &got);
    ASSERT_EQ(ac, 6);
    // What remains is (130, 100), (130, 200) and (250, 250), six numbers, so the x of the third
    // corner at position 4 is now 250 instead of 200.
    EXPECT_DOUBLE_EQ(atom_getfloat(got + 4), 250);
    sysmem_freeptr(got);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_headless_main(argc, argv);
}
