// Mouse and keys over boxes without a display: whether a press operates the
// box or edits, the modifier bits boxes receive, selecting by clicks, the
// inspector button, a box dropped into a cord, the keys of an unlocked
// canvas, keyboard navigation and the key-down reports.
#include "support/view_fixtures.h"

#include "objects/objects.h"
#include "model/editing/boxgroups.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/InspectorButtonComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/PatchlineComponent.h"
#include "patcher/view/patcherview.h"
#include "ui/windows/keyboard.h"

#include "kiv_atomarray.h"
#include "kiv_eventcontext.h"
#include "kiv_jbox.h"
#include "kiv_jgraphics.h"
#include "kiv_jkeyboard.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_preferences.h"
#include "kiv_registry.h"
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

// The pointer passes through the neutral type void (*)() on its way to method, so one helper takes
// functions of every signature. The compiler checks nothing after that: the parameters of a
// function given here must match what the kernel passes for its message.
template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// A box that writes down the modifiers of its presses and the keys it gets.
struct RecordingBox {
    // Must stay the first member, so that a pointer to the RecordingBox is also a pointer to its
    // t_jbox and to the object header in that.
    t_jbox b;
};
// Set once by make_recording_class and kept for the whole process. It is the class that
// recording_new allocates from and also the mark that registration has been done.
t_kivclass *s_recording = nullptr;
// The box methods are plain functions that cannot see the fixture, so they write to globals. All
// recorder boxes share them and SetUp empties them, so a count tells how many presses arrived
// since the last clear.
std::vector<long> g_modifiers;
std::vector<long> g_keys;

void *recording_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<RecordingBox *>(object_alloc(s_recording));
    if (!x)
        return nullptr;
    // The order matters: jbox_new sets up the box part from the arguments, heldobject is then
    // pointed at the box itself, and jbox_ready comes last, once the box is complete.
    jbox_new(&x->b, 0, argc, argv);
    x->b.heldobject = &x->b.ob;
    jbox_ready(&x->b);
    return x;
}

void recording_free(RecordingBox *x)
{
    jbox_free(&x->b);
}

long recording_mousedown(RecordingBox *, t_object *, t_pt, long modifiers)
{
    // Every press that reaches the box leaves one entry, so an empty list proves that the canvas
    // kept the press for editing.
    g_modifiers.push_back(modifiers);
    return 1;
}

long recording_key(RecordingBox *, t_object *, long code, long, long)
{
    g_keys.push_back(code);
    return 1;
}

// Called from every SetUp. The guard makes the class on the first call only, because a registered
// class outlives the test that made it.
void make_recording_class()
{
    if (s_recording)
        return;
    t_kivclass *c = class_new("boxevents_recorder", as_method(recording_new), as_method(recording_free),
                              sizeof(RecordingBox), nullptr, A_GIMME, 0);
    jbox_initclass(c, 0);
    class_addmethod(c, as_method(recording_mousedown), "mousedown", A_CANT, 0);
    class_addmethod(c, as_method(recording_key), "key", A_CANT, 0);
    // Registered among the boxes under the name that the patcher text gives as "kivclass", which
    // is how a loaded patcher comes to create recorders.
    class_register(sym("box"), c);
    s_recording = c;
}

// A client of the view that writes down the notices it hears.
struct t_listener {
    // First member for the same reason as in RecordingBox: object_alloc and object_free treat the
    // listener as a plain object.
    t_object ob;
    // Borrowed, not owned: it points to a vector local to the test body, so the listener must hear
    // nothing once that body has ended.
    std::vector<std::string> *heard;
};

// Keeps only the names of the messages, in the order they arrive. Sender and data are dropped, so
// tests compare plain lists of words.
t_kiv_err listener_notify(t_listener *x, t_symbol *, t_symbol *msg, void *, void *)
{
    if (x->heard)
        x->heard->push_back(msg->name);
    return 0;
}

t_listener *new_listener(std::vector<std::string> *heard)
{
    // The class is built inside the initialiser of a static, so it is registered at the first call
    // and reused by later listeners.
    static t_kivclass *c = [] {
        t_kivclass *k =
            class_new("boxevents_listener", nullptr, nullptr, long(sizeof(t_listener)), nullptr, 0);
        class_addmethod(k, as_method(listener_notify), "notify", A_CANT, 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    auto *l = static_cast<t_listener *>(object_alloc(c));
    l->heard = heard;
    return l;
}

// The name serves twice: as varname, by which named() finds the box, and as "obj-" plus the name
// in the id, by which cord() refers to it. Each box is 40 by 22 units, which makes (20, 11) its
// middle.
std::string box(const char *name, double x, double y, const char *cls = "newobj")
{
    std::ostringstream s;
    s << "{ \"box\" : { \"kivclass\" : \"" << cls << "\", \"text\" : \"t b\", \"varname\" : \"" << name
      << "\", \"id\" : \"obj-" << name << "\", \"patching_rect\" : [ " << x << ", " << y
      << ", 40, 22 ], \"numinlets\" : 1, \"numoutlets\" : 1 } }";
    return s.str();
}

// Always joins outlet 0 to inlet 0. The extra text lands inside the patchline dictionary after the
// destination, so it has to begin with its own comma, as the "midpoints" text of the cord test
// does.
std::string cord(const char *from, const char *to, const char *extra = "")
{
    return std::string("{ \"patchline\" : { \"source\" : [ \"obj-") + from +
           "\", 0 ], \"destination\" : [ \"obj-" + to + "\", 0 ]" + extra + " } }";
}

using Names = std::vector<std::string>;

// A key-command table for the context "patcher": "k" runs the view's
// "boxevents_cmd" with two numbers, "m" is explicitly nothing.
struct Ran {
    std::vector<long> args;
    double x = 0, y = 0;
    int calls = 0;
} g_ran;

t_atom_long lookup_command(t_object *, t_symbol *, long argc, t_atom *argv, t_atom *rv)
{
    // The first atom names the method to run and the rest are its arguments, so the key "k" must
    // end up as boxevents_cmd called with 4 and 5.
    static t_atomarray *k = [] {
        t_atom av[3];
        atom_setsym(av, sym("boxevents_cmd"));
        atom_setlong(av + 1, 4);
        atom_setlong(av + 2, 5);
        return atomarray_new(3, av);
    }();
    static t_atomarray *m = [] {
        t_atom av[1];
        atom_setsym(av, sym("nothing"));
        return atomarray_new(1, av);
    }();
    // A plain symbol is the answer for another context, an unknown key or a wrong number of
    // arguments. Only a found record replaces it with an object.
    atom_setsym(rv, sym(""));
    // As the glue's own lookup: the records stay here, and the caller, who
    // frees what it is answered, gets a reference.
    t_atomarray *found = nullptr;
    if (argc == 2 && atom_getsym(argv) == sym("patcher")) {
        if (atom_getsym(argv + 1) == sym("k"))
            found = k;
        else if (atom_getsym(argv + 1) == sym("m"))
            found = m;
    }
    // The record is handed out only if the retain succeeded. Without the extra reference the
    // caller's release would free the static array, and the next lookup would answer a dead
    // object.
    if (found && object_retain(reinterpret_cast<t_object *>(found)) == 0)
        atom_setobj(rv, found);
    return 0;
}

void view_command(t_object *, long argc, t_atom *argv, double x, double y)
{
    // Calls add up while the arguments and the point are overwritten, so g_ran describes the
    // latest run and tells how many there were.
    g_ran.calls++;
    g_ran.args.clear();
    for (long i = 0; i < argc; i++)
        g_ran.args.push_back(long(atom_getlong(argv + i)));
    g_ran.x = x;
    g_ran.y = y;
}

class BoxEvents : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        make_recording_class();
        g_modifiers.clear();
        g_keys.clear();
        // The list of held keys is static, shared by all canvases, so keys that an earlier test
        // pressed and did not release would show up in this one.
        PatcherComponent::s_current_keys_down.clear();
    }

    void TearDown() override
    {
        // The current modifiers are global to JUCE and some tests set them by hand. Left set, a
        // held Shift would change what the next test's drags do.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        // The listener goes before the patchers. Its heard vector ended with the test body, so a
        // notice sent while a view closes must find no listener.
        if (listener)
            object_free(listener);
        for (t_object *p : {other, patcher})
            if (p)
                object_free(p);
        sched_dequeue();
        PatcherComponent::s_current_keys_down.clear();
    }

    // Builds the patcher as JSON text, loads it from memory and opens a view on it. With into
    // given, the patcher is stored there and view stays as it was, so canvas(), named() and comp()
    // go on meaning the first patcher.
    PatcherComponent *open(const std::vector<std::string> &boxes, const std::vector<std::string> &cords = {},
                           t_object **into = nullptr)
    {
        std::string text =
            "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 100, 100, 400, 300 ], \"boxes\" : [ ";
        for (size_t i = 0; i < boxes.size(); i++)
            text += (i ? ", " : "") + boxes[i];
        text += " ], \"lines\" : [ ";
        for (size_t i = 0; i < cords.size(); i++)
            text += (i ? ", " : "") + cords[i];
        text += " ] } }";
        t_object *&p = into ? *into : patcher;
        p = jpatcher_load_frombuffer("boxevents.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
        EXPECT_TRUE(p);
        // Notices left over from loading are sent before the view exists, so they do not mix with
        // what the test goes on to do.
        jpatcher_flushnotifications(p);
        t_object *v = jpatcher_vis_imp(p, 1);
        EXPECT_TRUE(v);
        // Tests start unlocked, in editing mode. Those about locked behaviour set the attribute
        // themselves.
        object_attr_setlong(v, sym("locked"), 0);
        PatcherComponent *c = patcherview_get_canvas(v);
        // The canvas gets its size by hand, equal to the 400 by 300 of the patcher's rect, so that
        // its geometry does not depend on a window being laid out.
        c->setSize(400, 300);
        if (!into)
            view = v;
        return c;
    }

    PatcherComponent *canvas() { return patcherview_get_canvas(view); }
    // Null when no box has the name, which is how a test sees that a box was deleted.
    t_object *named(const char *name) { return jpatcher_getnamedbox_ex(patcher, sym(name), nullptr); }
    BoxComponent *comp(const char *name) { return canvas()->boxComponentFromBox(named(name)); }

    // Names come in the order of the selection, not of the patcher: adding a to a selected b gives
    // b, a. Each box needs a varname, which box() provides.
    Names selected()
    {
        Names out;
        for (SelectableComponent *s : canvas()->selectedBoxes.getItemArray())
            out.push_back(jbox_get_varname(s->getObject())->name);
        return out;
    }

    // An event of the main mouse at a point of the box, in canvas units
    // from its top-left corner (the view is at 100%).
    juce::MouseEvent event(BoxComponent *b, double u, double v, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        // The component extends beyond the box by a margin on each side, so the box's corner lies
        // at (m, m). The middle, u = 20 and v = 11, becomes (m + 20, m + 11) in the component.
        const float m = float(b->getMarginForScreen());
        const juce::Point<float> at(m + float(u), m + float(v));
        const auto now = juce::Time::getCurrentTime();
        // The mouse-down position equals the current one and the dragged flag is false, so this
        // describes a click. Drags need an event built separately, with the press position kept
        // and the flag set.
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                juce::MouseInputSource::defaultPressure, 0, 0, 0, 0, b, b, now, at, now,
                                clicks, false);
    }

    // A press and release in the middle of the box.
    void click(const char *name, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        BoxComponent *b = comp(name);
        // The left button is added to whatever modifiers the test gives. The release carries it
        // too, as JUCE's own mouse-up events still name the button that was let go.
        const auto e = event(b, 20, 11, mods.withFlags(juce::ModifierKeys::leftButtonModifier), clicks);
        b->mouseDown(e);
        b->mouseUp(e.withNewPosition(e.position));
    }

    // Enters where keys from the window's content arrive and returns whether the canvas took the
    // key. No release follows, so the key stays in the list of held keys until a key change is
    // reported.
    bool key(int code, int mods = 0, juce::juce_wchar c = 0)
    {
        return canvas()->keyPressedFromContentComponent(juce::KeyPress(code, mods, c));
    }

    t_object *patcher = nullptr, *other = nullptr;
    t_object *view = nullptr;
    t_listener *listener = nullptr;
};

} // namespace

// The decision is a static function of plain facts, so these rows need no canvas or patcher. Facts
// that a row leaves out keep their defaults, and the row's text is printed when it fails.
TEST(BoxEventDecisions, WhetherAPressOperatesTheBox)
{
    using F = PatcherComponent::PressFacts;
    // The rows fix which fact wins. Being locked wins even on a sizing handle, while a cord under
    // the mouse or a box that ignores clicks beats Command. A request for the mouse yields to
    // pending cords and to sizing handles.
    struct Case {
        const char *what;
        F facts;
        bool operated;
    } cases[] = {
        {"locked: always the box's", {.locked = true, .kind = 4}, true},
        {"unlocked body: editing", {.kind = 1}, false},
        {"Command: operated", {.command = true, .kind = 1}, true},
        {"Command on a box that ignores clicks", {.ignoresClicks = true, .command = true, .kind = 1}, false},
        {"the box asked for the mouse", {.interaction = true, .kind = 1}, true},
        {"asked, but a cord is pending", {.cordsPending = true, .interaction = true, .kind = 1}, false},
        {"asked, but on a sizing handle", {.interaction = true, .kind = 4}, false},
        {"a cord lies under the mouse", {.cordUnderMouse = true, .command = true, .kind = 1}, false},
        {"the box in use", {.currentUseBox = true, .kind = 1}, true},
        {"the box in use, on its inlet", {.currentUseBox = true, .kind = 2}, false},
        {"auto-lock, unselected", {.autolock = true, .kind = 1}, true},
        {"auto-lock, grab margin", {.autolock = true, .kind = 7}, false},
        {"auto-lock, selected", {.autolock = true, .selected = true, .kind = 1}, false},
        {"auto-lock, selected, operate selected",
         {.autolock = true, .operateSelected = true, .selected = true, .kind = 1},
         true},
        {"auto-lock with Shift", {.autolock = true, .shift = true, .kind = 1}, false},
        {"auto-lock with Option", {.autolock = true, .option = true, .kind = 1}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PatcherComponent::boxTakesPress(c.facts), c.operated) << c.what;
}

// Some facts count only in combination. A member of a group does not edit unless it is the
// individually chosen one, and wantsDoubleClick holds editing back only together with autolock.
// With selectTextOnClick even a first click edits.
TEST(BoxEventDecisions, WhetherAClickStartsTextEditingAtTheRelease)
{
    using F = PatcherComponent::EditFacts;
    struct Case {
        const char *what;
        F facts;
        bool edits;
    } cases[] = {
        {"a click on a selected box", {.wasSelected = true, .canEdit = true, .mayEdit = true}, true},
        {"a first click", {.canEdit = true, .mayEdit = true}, false},
        {"a first click, select text on click",
         {.selectTextOnClick = true, .canEdit = true, .mayEdit = true},
         true},
        {"cannot edit", {.wasSelected = true, .mayEdit = true}, false},
        {"not from a box component", {.wasSelected = true, .canEdit = true}, false},
        {"with a modifier",
         {.wasSelected = true, .canEdit = true, .mayEdit = true, .anyModifier = true},
         false},
        {"a group member", {.wasSelected = true, .canEdit = true, .mayEdit = true, .grouped = true}, false},
        {"the group's chosen member",
         {.wasSelected = true,
          .canEdit = true,
          .mayEdit = true,
          .grouped = true,
          .individualSelection = true},
         true},
        {"a double click", {.wasSelected = true, .canEdit = true, .mayEdit = true, .clicks = 2}, true},
        {"a double click on a box that takes it, auto-locking",
         {.wasSelected = true,
          .canEdit = true,
          .mayEdit = true,
          .autolock = true,
          .wantsDoubleClick = true,
          .clicks = 2},
         false},
        {"a double click on a box that takes it",
         {.wasSelected = true, .canEdit = true, .mayEdit = true, .wantsDoubleClick = true, .clicks = 2},
         true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PatcherComponent::editsOnRelease(c.facts), c.edits) << c.what;
}

TEST_F(BoxEvents, BoxesReceiveTheKernelsModifierBits)
{
    PatcherComponent *c = open({box("r", 20, 20, "boxevents_recorder")});
    // Locked, so that each press goes to the box and is recorded; unlocked, the canvas would keep
    // it for editing.
    object_attr_setlong(view, sym("locked"), 1);
    using M = juce::ModifierKeys;
    const struct {
        int mods;
        long bits;
    } cases[] = {
        {M::leftButtonModifier, eLeftButton},
        {M::leftButtonModifier | M::ctrlModifier, eLeftButton | eCommandKey},
        {M::leftButtonModifier | M::shiftModifier, eLeftButton | eShiftKey},
        {M::leftButtonModifier | M::altModifier, eLeftButton | eAltKey},
        {M::rightButtonModifier, eRightButton | ePopupMenu},
    };
    BoxComponent *r = comp("r");
    for (const auto &k : cases) {
        // Cleared for each row, so that a size of exactly 1 shows that one press gave one
        // mousedown message.
        g_modifiers.clear();
        const auto e = event(r, 20, 11, M(k.mods));
        r->mouseDown(e);
        r->mouseUp(e);
        ASSERT_EQ(g_modifiers.size(), 1u) << k.mods;
        EXPECT_EQ(g_modifiers[0], k.bits) << k.mods;
        EXPECT_FALSE(c->pressInProgress);
    }
    // The control bit is the Super key's, which no toolkit event carries.
    EXPECT_EQ(kiv_modifiers_from_juce_modifier_keys_super(M(M::leftButtonModifier), 0, true),
              eLeftButton | eControlKey | ePopupMenu);
}

TEST_F(BoxEvents, LockedAndAutoLockedPressesBelongToTheBox)
{
    PatcherComponent *c = open({box("r", 20, 20, "boxevents_recorder"), box("b", 120, 20)});
    std::vector<std::string> heard;
    listener = new_listener(&heard);
    object_attach_byptr(&listener->ob, view);
    BoxComponent *r = comp("r");
    const auto e = event(r, 20, 11, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));

    // Unlocked, the press is the editor's: the box is selected, not told.
    r->mouseDown(e);
    EXPECT_TRUE(c->pressInProgress);
    EXPECT_EQ(c->pressKind, JBOX_HIT_EDIT) << "an unlocked box's body is for editing";
    // A second press while one is held changes nothing.
    EXPECT_FALSE(c->mouseDown(e, comp("b"), 1, 0, true, false));
    EXPECT_EQ(c->pressedComponent.getComponent(), r);
    r->mouseUp(e);
    // The box heard nothing of the whole gesture, although it has a mousedown method: selecting it
    // was all that happened.
    EXPECT_TRUE(g_modifiers.empty());
    EXPECT_EQ(selected(), (Names{"r"}));
    EXPECT_FALSE(c->pressInProgress);

    // Locked, the gesture is the box's until the release.
    object_attr_setlong(view, sym("locked"), 1);
    // Changing the lock itself sends notices. They are dropped here so that the list covers the
    // gesture alone.
    heard.clear();
    // Sent to the canvas directly instead of through the box component, because the return value,
    // which says whether the press was used, is part of the check.
    ASSERT_TRUE(c->mouseDown(e, r, 1, 0, true, false));
    EXPECT_EQ(object_attr_getlong(view, sym("unlockedinteraction")), 1);
    EXPECT_TRUE(c->mouseDrag(e.withNewPosition(e.position + juce::Point<float>(5, 5)), r));
    EXPECT_TRUE(c->mouseUp(e, r));
    EXPECT_EQ(object_attr_getlong(view, sym("unlockedinteraction")), 0);
    // The attribute unlockedinteraction changes during the gesture and attribute changes are
    // announced too. Removing those notices leaves just the pair that brackets the drag.
    heard.erase(std::remove(heard.begin(), heard.end(), "attr_modified"), heard.end());
    EXPECT_EQ(heard, (Names{"startdrag", "enddrag"}));

    // Auto-locking unselected boxes: an unselected box is operated, a
    // selected one edited unless selected boxes are operated too.
    object_attr_setlong(view, sym("locked"), 0);
    object_attr_setlong(view, sym("autolockunselected"), 1);
    object_attr_setlong(view, sym("operateselected"), 0);
    // r is still selected from the first press, and a selected box would be edited, not operated.
    c->deselectAll(1);
    g_modifiers.clear();
    r->mouseDown(e);
    r->mouseUp(e);
    EXPECT_EQ(g_modifiers.size(), 1u);
    EXPECT_TRUE(selected().empty());
    c->selectedBoxes.addToSelection(r);
    r->mouseDown(e);
    r->mouseUp(e);
    // The count is still 1: with r selected, the second press went to the editor and added
    // nothing.
    EXPECT_EQ(g_modifiers.size(), 1u);
    // Keys follow the same rule.
    EXPECT_FALSE(c->keyPressed(juce::KeyPress('a'), r));
    c->deselectAll(1);
    EXPECT_TRUE(c->keyPressed(juce::KeyPress('a'), r));
}

TEST_F(BoxEvents, ClicksSelectAndShiftClicksToggleAtTheRelease)
{
    open({box("a", 20, 20), box("b", 120, 20), box("c", 220, 20)});
    // Plain clicks replace the selection, so a is gone once b has been clicked.
    click("a");
    EXPECT_EQ(selected(), (Names{"a"}));
    click("b");
    EXPECT_EQ(selected(), (Names{"b"}));
    // Shift adds at the press and the release leaves what it added.
    click("a", juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(selected(), (Names{"b", "a"}));
    click("c", juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(selected(), (Names{"b", "a", "c"}));
    // Shift on a selected box takes it out at the release.
    click("a", juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(selected(), (Names{"b", "c"}));
    // A plain click on a selected box starts editing its text, which takes
    // the selection away; a triple click makes a box the selection alone.
    click("b");
    EXPECT_TRUE(selected().empty());
    EXPECT_TRUE(canvas()->getCurrentEditBox());
    click("c", {}, 3);
    EXPECT_EQ(selected(), (Names{"c"}));
    // The mark of a Shift press is cleared when the gesture is over, whereas the kind of the last
    // press is kept for later.
    EXPECT_FALSE(canvas()->addedByShiftPress);
    EXPECT_EQ(canvas()->previousPressKind, JBOX_HIT_EDIT);
}

TEST_F(BoxEvents, DoubleClicksChooseAGroupMemberOrAskToEdit)
{
    PatcherComponent *c = open({box("a", 20, 20), box("b", 120, 20), box("x", 220, 20)});
    t_atom members[2];
    atom_setobj(members, named("a"));
    atom_setobj(members + 1, named("b"));
    // The group is made through the view, and 0 means success. Without it the click on b below
    // would select b alone.
    ASSERT_EQ(jboxgroup_newforpatcherview(view, patcher, 2, members), 0);
    click("b");
    EXPECT_EQ(selected(), (Names{"a", "b"}));
    const auto e = event(comp("b"), 20, 11, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 2);
    // The call answers false and still narrows the selection from the group to b, so the return
    // value does not tell whether anything changed.
    EXPECT_FALSE(c->mouseDoubleClick(e, comp("b")));
    EXPECT_EQ(selected(), (Names{"b"}));
    EXPECT_EQ(c->getGroupIndividualSelection(), comp("b"));

    // On a selected object box outside a group the second click of a
    // double click asks for text editing at its release, as far as the
    // box can be edited.
    click("x");
    EXPECT_EQ(c->getGroupIndividualSelection(), nullptr);
    BoxComponent *x = comp("x");
    const auto twice = event(x, 20, 11, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 2);
    x->mouseDown(twice);
    // Compared with canEdit() and not with true, because whether this box has editable text is the
    // box's own answer. The rule tested is that the two agree.
    EXPECT_EQ(c->editOnRelease, x->canEdit());
    EXPECT_FALSE(c->mouseDoubleClick(twice, x));
    x->mouseUp(twice);
    EXPECT_FALSE(c->editOnRelease);
    // With Command the double click is the box's.
    EXPECT_TRUE(
        c->mouseDoubleClick(event(x, 20, 11, juce::ModifierKeys(juce::ModifierKeys::ctrlModifier), 2), x));
}

TEST_F(BoxEvents, TheInspectorButtonShowsOverTheLeftEdgeOfAnUnselectedBox)
{
    PatcherComponent *c = open({box("a", 40, 40), box("b", 140, 40)});
    BoxComponent *a = comp("a");
    // The spot is the box's own left edge: up to 6 units in, away from its
    // top and bottom.
    const double spotU = 3;
    // Only a mouse move brings the button up; nothing is pressed. An x of 3 is within the 6 units,
    // and a y of 11 is half of the height of 22.
    c->mouseMove(event(a, spotU, 11), a);
    auto *button = dynamic_cast<InspectorButtonComponent *>(c->inspectorButton.get());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->getBox(), a);
    EXPECT_TRUE(a->inspectorButtonShown);
    // The button sits on the canvas's tools layer and not inside the box, which is why its size
    // has to be kept apart from the zoom.
    EXPECT_EQ(button->getParentComponent(), c->getToolsLayer());
    EXPECT_EQ(button->getWidth(), 18);
    // At any zoom the button is 18 pixels.
    patcherview_set_zoomfactor(view, 2.0);
    EXPECT_EQ(button->getWidth(), 18);
    patcherview_set_zoomfactor(view, 1.0);

    // In the middle of the box, with Shift, or in a locked view: none.
    c->mouseMove(event(a, 20, 11), a);
    EXPECT_EQ(c->inspectorButton, nullptr);
    EXPECT_FALSE(a->inspectorButtonShown);
    c->mouseMove(event(a, spotU, 11, juce::ModifierKeys::shiftModifier), a);
    EXPECT_EQ(c->inspectorButton, nullptr);
    // Shown again first, so that Escape has a button to remove. The key then counts as handled.
    c->mouseMove(event(a, spotU, 11), a);
    ASSERT_NE(c->inspectorButton, nullptr);
    EXPECT_TRUE(key(juce::KeyPress::escapeKey));
    EXPECT_EQ(c->inspectorButton, nullptr);
    c->mouseMove(event(a, spotU, 11), a);
    object_attr_setlong(view, sym("locked"), 1);
    // Locking takes the button away by itself, without waiting for another mouse move.
    EXPECT_EQ(c->inspectorButton, nullptr);
}

TEST_F(BoxEvents, AShiftDragOverACordPutsTheBoxIntoIt)
{
    // a's outlet runs down to b through two corners.
    PatcherComponent *c = open({box("a", 10, 10), box("b", 10, 250), box("x", 200, 20)},
                               {cord("a", "b", ", \"midpoints\" : [ 15, 100, 15, 150 ]")});
    // An unusual colour, so that the two cords made later can be recognised as having inherited it
    // from the one they replace.
    const t_jrgba red{0.9, 0.1, 0.1, 1.0};
    object_attr_setjrgba(jpatcher_get_firstline(patcher), sym("patchlinecolor"), &red);
    // Reads the corners as a flat list of x and y in turn. The attribute call allocates the atoms
    // and the caller must free them, hence the copy into a vector.
    auto points = [](t_object *line) {
        long ac = 0;
        t_atom *av = nullptr;
        std::vector<double> out;
        if (object_attr_getvalueof(line, sym("midpoints"), &ac, &av) == 0 && av) {
            for (long i = 0; i < ac; i++)
                out.push_back(atom_getfloat(av + i));
            sysmem_freeptr(av);
        }
        return out;
    };
    // The corners are read back instead of taken from the text, so the later comparisons hold even
    // if loading adjusts them. Four numbers mean two corners.
    const std::vector<double> corners = points(jpatcher_get_firstline(patcher));
    ASSERT_EQ(corners.size(), 4u);
    t_object *x = named("x");
    t_rect port{0, 0, 0, 0};
    double extra = 0;
    jbox_ioplacement(x, view, 0, &port, &extra, 0);
    // x's first inlet lands in the middle of the segment between the corners.
    const double mx = (corners[0] + corners[2]) / 2, my = (corners[1] + corners[3]) / 2;
    // Works backwards from the inlet to the box: the target point less the inlet's offset and half
    // its size. An inlet 10 wide at offset 3 would put the box's left edge at 15 - 3 - 5 = 7.
    t_rect r{mx - port.x - port.width / 2, my - port.y - port.height / 2, 40, 22};
    jbox_set_rect_for_view(x, view, &r);
    c->selectedBoxes.setSelectedComponents({comp("x")});

    c->handleDragBoxOverLineHitTest();
    EXPECT_EQ(c->dragOverLine, nullptr) << "only with Shift";
    // The hit test is given no event and reads the global modifiers, so Shift has to be set there.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::shiftModifier);
    c->handleDragBoxOverLineHitTest();
    ASSERT_NE(c->dragOverLine, nullptr);
    // Segments count from 0: outlet to first corner, corner to corner, last corner to inlet. The
    // box lies on the middle one, so the index is 1.
    EXPECT_EQ(c->dragOverLineIndex, 1);
    EXPECT_TRUE(c->dragOverLine->mouseIsOver);

    c->handleDragBoxOverLineMouseUp();
    EXPECT_EQ(c->dragOverLine, nullptr);
    t_object *first = jpatcher_getpatchline(patcher, named("a"), 0, x, 0);
    t_object *second = jpatcher_getpatchline(patcher, x, 0, named("b"), 0);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(jpatcher_getpatchline(patcher, named("a"), 0, named("b"), 0), nullptr);
    // The corners are shared out at the segment that was hit: those before it go to the cord into
    // x, those after it to the cord out of x. With index 1 each gets one corner.
    EXPECT_EQ(points(first), (std::vector<double>{corners[0], corners[1]}));
    EXPECT_EQ(points(second), (std::vector<double>{corners[2], corners[3]}));
    for (t_object *l : {first, second}) {
        t_jrgba colour{0, 0, 0, 0};
        object_attr_getjrgba(l, sym("patchlinecolor"), &colour);
        EXPECT_NEAR(colour.red, 0.9, 1e-6);
    }

    // A box that is connected already is not put into a cord.
    c->handleDragBoxOverLineHitTest();
    EXPECT_EQ(c->dragOverLine, nullptr);
}

TEST_F(BoxEvents, AShiftDragTakesASelectedBoxOutOfItsChainOnce)
{
    PatcherComponent *c =
        open({box("a", 20, 20), box("b", 20, 80), box("c", 20, 140)}, {cord("a", "b"), cord("b", "c")});
    c->selectedBoxes.setSelectedComponents({comp("b")});
    BoxComponent *b = comp("b");
    const juce::ModifierKeys shift(juce::ModifierKeys::shiftModifier |
                                   juce::ModifierKeys::leftButtonModifier);
    const auto down = event(b, 20, 11, shift);
    b->mouseDown(down);
    EXPECT_EQ(selected(), (Names{"b"})) << "Shift on a selected box changes nothing at the press";
    // Two steps in one gesture: the first takes b out of the chain, and the second must find that
    // done and leave the new cord from a to c alone.
    for (float step : {10.0f, 20.0f}) {
        const auto now = juce::Time::getCurrentTime();
        // Built by hand because the position moves on while the mouse-down position stays at the
        // press, and the last argument marks the mouse as dragged.
        const juce::MouseEvent drag(down.source, down.position + juce::Point<float>(step, step), shift,
                                    juce::MouseInputSource::defaultPressure, 0, 0, 0, 0, b, b, now,
                                    down.position, now, 1, true);
        b->mouseDrag(drag);
    }
    // The transaction stays open from the drag to the release, so that rewiring and moving form
    // one undo step.
    EXPECT_TRUE(c->transactionOpen);
    EXPECT_NE(jpatcher_getpatchline(patcher, named("a"), 0, named("c"), 0), nullptr);
    EXPECT_EQ(jpatcher_getpatchline(patcher, named("a"), 0, named("b"), 0), nullptr);
    EXPECT_EQ(jpatcher_getpatchline(patcher, named("b"), 0, named("c"), 0), nullptr);
    // Shift is still in this event. After a mere click it would take b out of the selection.
    b->mouseUp(down.withNewPosition(down.position + juce::Point<float>(20, 20)));
    EXPECT_FALSE(c->transactionOpen);
    // A drag is no click: the box stays selected.
    EXPECT_EQ(selected(), (Names{"b"}));
}

TEST_F(BoxEvents, AnOptionDragDuplicatesOncePerGestureInOneStep)
{
    PatcherComponent *c = open({box("a", 20, 20)});
    c->selectedBoxes.setSelectedComponents({comp("a")});
    BoxComponent *a = comp("a");
    const juce::ModifierKeys option(juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
    const auto down = event(a, 20, 11, option);
    // The snapping reads the keys held now, as the pointer's events do.
    const juce::ModifierKeys held = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = option;
    a->mouseDown(down);
    for (float step : {10.0f, 20.0f, 30.0f}) {
        const auto now = juce::Time::getCurrentTime();
        a->mouseDrag(juce::MouseEvent(down.source, down.position + juce::Point<float>(step, 0), option,
                                      juce::MouseInputSource::defaultPressure, 0, 0, 0, 0, a, a, now,
                                      down.position, now, 1, true));
        // The marks must hold at each of the three steps. optionConsumed, once set, keeps the
        // later steps from duplicating again while Option is still down.
        EXPECT_TRUE(c->moveBothRects && c->optionConsumed && c->transactionOpen) << step;
    }
    // The controller places the copies over their originals only while
    // they are made.
    EXPECT_EQ(jpatchercontroller_disableoffset(reinterpret_cast<t_jpatchercontroller *>(c->controller), 0),
              0);
    a->mouseUp(down.withNewPosition(down.position + juce::Point<float>(30, 0)));
    juce::ModifierKeys::currentModifiers = held;
    EXPECT_FALSE(c->transactionOpen);
    EXPECT_FALSE(c->moveBothRects);
}

TEST_F(BoxEvents, KeyboardNavigationBetweenBoxesAndCords)
{
    PatcherComponent *c = open({box("a", 20, 20), box("b", 20, 120), box("c", 140, 20)}, {cord("a", "b")});
    // Command in the canvas's sense is JUCE's ctrl modifier, and Option is alt.
    const int command = juce::ModifierKeys::ctrlModifier, option = juce::ModifierKeys::altModifier;
    // Command+arrow with nothing selected takes the patcher's first box,
    // then steps from box to box.
    EXPECT_TRUE(key(juce::KeyPress::rightKey, command));
    ASSERT_EQ(c->selectedBoxes.getNumSelected(), 1);
    EXPECT_EQ(c->selectedBoxes.getSelectedItem(0)->getObject(), jpatcher_get_firstobject(patcher));
    c->selectedBoxes.setSelectedComponents({comp("a")});
    EXPECT_TRUE(key(juce::KeyPress::rightKey, command));
    // From a at (20, 20) the way right leads to c at (140, 20). Box b has the same x and lies
    // below, so it is no candidate.
    EXPECT_EQ(selected(), (Names{"c"}));
    EXPECT_FALSE(key(juce::KeyPress::rightKey, command)) << "nothing further right";
    EXPECT_EQ(selected(), (Names{"c"}));
    EXPECT_FALSE(key('s', command, 's')) << "menu shortcuts";

    // Option+down from a box to its outgoing cord and on to its destination.
    c->selectedBoxes.setSelectedComponents({comp("a")});
    EXPECT_TRUE(key(juce::KeyPress::downKey, option));
    EXPECT_TRUE(selected().empty());
    ASSERT_EQ(c->selectedLines.getNumSelected(), 1);
    // The source end is checked, since following a cord downwards must start from one of the box's
    // own outlets.
    EXPECT_EQ(jpatchline_get_box1(c->selectedLines.getSelectedItem(0)->getObject()), named("a"));
    EXPECT_TRUE(key(juce::KeyPress::downKey, option));
    EXPECT_EQ(selected(), (Names{"b"}));
    EXPECT_EQ(c->selectedLines.getNumSelected(), 0);
    // A box without incoming cords: handled, nothing changes.
    c->selectedBoxes.setSelectedComponents({comp("c")});
    EXPECT_TRUE(key(juce::KeyPress::upKey, option));
    EXPECT_EQ(selected(), (Names{"c"}));

    // Tab deselects everything.
    EXPECT_TRUE(key(juce::KeyPress::tabKey));
    EXPECT_TRUE(selected().empty());

    // Delete removes the selection; locked, the key is not the canvas's.
    c->selectedBoxes.setSelectedComponents({comp("c")});
    object_attr_setlong(view, sym("locked"), 1);
    EXPECT_FALSE(key(juce::KeyPress::deleteKey));
    object_attr_setlong(view, sym("locked"), 0);
    // Selected afresh after the lock has been switched on and off, so the deletion does not depend
    // on the selection having survived that.
    c->selectedBoxes.setSelectedComponents({comp("c")});
    EXPECT_TRUE(key(juce::KeyPress::backspaceKey));
    EXPECT_EQ(named("c"), nullptr);
}

TEST_F(BoxEvents, KeyCommandsRunTheViewsMethodAtTheMouse)
{
    PatcherComponent *c = open({box("a", 20, 20)});
    // Methods are replaced on the class, not on one object, so this lookup also serves tests that
    // run later in the same process. They get a table that knows only "k" and "m".
    class_replacemethod(object_class(kiv_globalreceiver()), as_method(lookup_command), "lookupcommand",
                        A_GIMMEBACK, 0);
    class_replacemethod(object_class(view), as_method(view_command), "boxevents_cmd", A_CANT, 0);
    g_ran = {};
    // Without a display the mouse is taken where the last drag was.
    c->lastDragPosition = c->getWorldComponent()->getLocalBounds().getCentre() + juce::Point<int>(30, 40);
    EXPECT_TRUE(key('k', 0, 'k'));
    EXPECT_EQ(g_ran.calls, 1);
    EXPECT_EQ(g_ran.args, (std::vector<long>{4, 5}));
    EXPECT_NEAR(g_ran.x, 30, 1);
    EXPECT_NEAR(g_ran.y, 40, 1);
    // The other case is asked when a character has no command.
    EXPECT_TRUE(key('K', juce::ModifierKeys::shiftModifier, 'K'));
    EXPECT_EQ(g_ran.calls, 2);
    // "nothing", no command at all, or a locked view: not handled.
    EXPECT_FALSE(key('m', 0, 'm'));
    EXPECT_FALSE(key('q', 0, 'q'));
    object_attr_setlong(view, sym("locked"), 1);
    EXPECT_FALSE(key('k', 0, 'k'));
    EXPECT_EQ(g_ran.calls, 2);
}

TEST_F(BoxEvents, KeysWhileCordsAreBeingMade)
{
    PatcherComponent *c = open({box("a", 20, 20), box("b", 20, 120)}, {cord("a", "b")});
    c->selectedBoxes.setSelectedComponents({comp("a")});
    // An existing cord stands in for one being drawn; a list that is not empty is what puts the
    // canvas into this state.
    c->pendingLines = {jpatcher_get_firstline(patcher)};
    // Swallowed, except the H and Z keys, which go on (and find no command
    // here); Escape abandons the cords.
    EXPECT_TRUE(key('x', 0, 'x'));
    EXPECT_TRUE(key(juce::KeyPress::deleteKey));
    // Box a is selected, so Delete would normally remove it. That it is still there shows the key
    // was swallowed and not carried out.
    EXPECT_NE(named("a"), nullptr);
    EXPECT_FALSE(key('h', 0, 'h'));
    EXPECT_TRUE(key(juce::KeyPress::escapeKey));
    EXPECT_TRUE(c->pendingLines.empty());
}

TEST_F(BoxEvents, KeyDownsAreReportedOnceUntilTheirRelease)
{
    PatcherComponent *c = open({box("a", 20, 20)});
    // Joins the characters of the held keys in list order, so the string also shows which key was
    // reported last.
    auto down = [] {
        std::string out;
        for (const juce::KeyPress &k : PatcherComponent::s_current_keys_down)
            out += char(k.getTextCharacter());
        return out;
    };
    key('q', 0, 'q');
    key('w', 0, 'w');
    EXPECT_EQ(down(), "qw");
    // Pressed again without a release: reported as released first, then
    // down again.
    key('q', 0, 'q');
    // The old q leaves the front of "qw" and the new one joins at the end, which gives "wq" and
    // not "qwq".
    EXPECT_EQ(down(), "wq");
    // No key is held without a display: the next key change releases all.
    EXPECT_FALSE(c->keyStateChangedFromContentComponent(false));
    EXPECT_EQ(down(), "");

    // A canvas inside another reports nothing itself.
    PatcherComponent *inner = open({box("i", 20, 20)}, {}, &other);
    // Nesting is done on the components alone. It is enough for the inner canvas to find c as its
    // top-level canvas and leave the reporting to it.
    c->addAndMakeVisible(*inner);
    EXPECT_EQ(inner->getTopLevelPatcherComponent(), c);
    inner->keyPressedFromContentComponent(juce::KeyPress('e', 0, 'e'));
    EXPECT_EQ(down(), "");
    c->keyPressedFromContentComponent(juce::KeyPress('e', 0, 'e'));
    EXPECT_EQ(down(), "e");
    // Taken out again before TearDown, which frees the inner patcher first, so that c does not
    // hold a canvas that belongs to another view.
    c->removeChildComponent(inner);
}

TEST_F(BoxEvents, KeyMessagesToAnObjectAreBracketedForTheView)
{
    PatcherComponent *c = open({box("r", 20, 20, "boxevents_recorder"), box("b", 120, 20)});
    std::vector<std::string> heard;
    listener = new_listener(&heard);
    object_attach_byptr(&listener->ob, view);
    EXPECT_TRUE(c->sendKeyMessageToObject(named("r"), juce::KeyPress(juce::KeyPress::returnKey), sym("key")));
    // The key arrives translated: JUCE's return key code goes in and the kernel's JKEY_RETURN
    // comes out.
    EXPECT_EQ(g_keys, (std::vector<long>{JKEY_RETURN}));
    EXPECT_EQ(heard, (Names{"keymessage_begin", "keymessage_end"}));
    heard.clear();
    // When the object does not take the message, the answer is false and the view hears neither
    // the begin nor the end notice.
    EXPECT_FALSE(c->sendKeyMessageToObject(named("b"), juce::KeyPress('a'), sym("key")));
    EXPECT_TRUE(heard.empty());
}

// The program has its own main because the view tests must be started through the headless runner,
// which gets the command line unchanged and supplies the exit code.
int main(int argc, char **argv)
{
    return kivtest::view_headless_main(argc, argv);
}
