// The canvas's selections without a display: their order and notices, the
// view's lock and presentation, boxes and cords going while selected, the
// rubber band, box groups, the sizing handles, and deleting the selection
// with and without taking a box out of its chain.
#include "support/view_fixtures.h"

#include "kernel/console/kivwindow.h"
#include "kernel/console/postrow.h"
#include "kernel/console/reveal.h"
#include "graphics/jpatchline_draw.h"
#include "objects/objects.h"
#include "model/editing/boxgroups.h"
#include "model/patcher/jpatcher.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/PatchlineComponent.h"
#include "patcher/view/patcherview.h"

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

// A client of the view that writes down the selection notices it hears.
struct t_listener {
    t_object ob;
    std::vector<std::string> *heard;
};

t_kiv_err listener_notify(t_listener *x, t_symbol *, t_symbol *msg, void *, void *data)
{
    if (msg == sym("attr_modified") && data && x->heard) {
        auto *name = static_cast<t_symbol *>(object_method(static_cast<t_object *>(data), sym("getname")));
        if (name)
            x->heard->push_back(name->name);
    }
    return 0;
}

t_listener *new_listener(std::vector<std::string> *heard)
{
    static t_kivclass *c = [] {
        t_kivclass *k =
            class_new("selectiontest_listener", nullptr, nullptr, long(sizeof(t_listener)), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)()>(listener_notify)), "notify",
                        A_CANT, 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    auto *l = static_cast<t_listener *>(object_alloc(c));
    l->heard = heard;
    return l;
}

// A named box; "text" defaults to a one-inlet, one-outlet trigger.
std::string box(const char *name, double x, double y, const char *text = "t b", int inlets = 1)
{
    std::ostringstream s;
    s << "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"" << text << "\", \"varname\" : \"" << name
      << "\", \"id\" : \"obj-" << name << "\", \"patching_rect\" : [ " << x << ", " << y
      << ", 40, 22 ], \"numinlets\" : " << inlets << ", \"numoutlets\" : 1 } }";
    return s.str();
}

std::string cord(const char *from, const char *to, int inlet = 0, const char *extra = "")
{
    return std::string("{ \"patchline\" : { \"source\" : [ \"obj-") + from +
           "\", 0 ], \"destination\" : [ \"obj-" + to + "\", " + std::to_string(inlet) + " ]" + extra +
           " } }";
}

class Selection : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        if (listener)
            object_free(listener);
        if (patcher)
            object_free(patcher);
        sched_dequeue();
        EXPECT_EQ(patcherview_instances(), 0);
    }

    PatcherComponent *open(const std::vector<std::string> &boxes, const std::vector<std::string> &cords = {})
    {
        std::string text =
            "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 100, 100, 400, 300 ], \"boxes\" : [ ";
        for (size_t i = 0; i < boxes.size(); i++)
            text += (i ? ", " : "") + boxes[i];
        text += " ], \"lines\" : [ ";
        for (size_t i = 0; i < cords.size(); i++)
            text += (i ? ", " : "") + cords[i];
        text += " ] } }";
        patcher =
            jpatcher_load_frombuffer("selection.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
        EXPECT_TRUE(patcher);
        jpatcher_flushnotifications(patcher);
        view = jpatcher_vis_imp(patcher, 1);
        EXPECT_TRUE(view);
        PatcherComponent *c = patcherview_get_canvas(view);
        c->setSize(400, 300);
        object_attr_setlong(view, sym("locked"), 0);
        listener = new_listener(&heard);
        object_attach_byptr(&listener->ob, view);
        return c;
    }

    t_object *named(const char *name) { return jpatcher_getnamedbox_ex(patcher, sym(name), nullptr); }
    BoxComponent *comp(const char *name) { return canvas()->boxComponentFromBox(named(name)); }
    PatcherComponent *canvas() { return patcherview_get_canvas(view); }

    void select(std::initializer_list<const char *> names)
    {
        std::vector<t_atom> av;
        for (const char *n : names) {
            t_atom a;
            if (t_object *b = named(n))
                atom_setobj(&a, b);
            else
                atom_setsym(&a, sym(n));
            av.push_back(a);
        }
        canvas()->setSelectedBoxes(long(av.size()), av.data());
    }

    // The selected boxes' names in selection order.
    std::vector<std::string> selected()
    {
        std::vector<std::string> out;
        for (SelectableComponent *s : canvas()->selectedBoxes.getItemArray())
            out.push_back(jbox_get_varname(s->getObject())->name);
        return out;
    }

    std::vector<t_object *> lines()
    {
        std::vector<t_object *> out;
        for (t_object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
            out.push_back(l);
        return out;
    }

    // The box rectangle of a component in world positions, as the band
    // sees it.
    juce::Rectangle<int> inner(const char *name)
    {
        BoxComponent *b = comp(name);
        return canvas()->getWorldComponent()->getLocalArea(b, b->getLocalBounds()).reduced(7);
    }

    t_object *patcher = nullptr;
    t_object *view = nullptr;
    t_listener *listener = nullptr;
    std::vector<std::string> heard;
};

using Names = std::vector<std::string>;

TEST_F(Selection, SettingTheSelectionKeepsOrderAndTellsOnlyWhatChanges)
{
    PatcherComponent *c = open({box("a", 10, 10), box("b", 80, 10), box("c", 150, 10), box("d", 220, 10)});
    select({"c", "a", "nosuchbox"});
    EXPECT_EQ(selected(), (Names{"c", "a"}));
    EXPECT_EQ(heard, (Names{"selectedboxes", "selectedboxes"}));
    heard.clear();
    // c leaves, b joins; a stays where it was and hears nothing.
    select({"a", "b"});
    EXPECT_EQ(selected(), (Names{"a", "b"}));
    EXPECT_EQ(heard.size(), 2u);
    for (const char *n : {"a", "b", "c", "d"})
        EXPECT_EQ(comp(n)->isSelected(), c->selectedBoxes.isSelected(comp(n))) << n;

    // As atoms between empty ones; a caller's array too small, or no array.
    long n = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(c->getSelectedBoxes(&n, &av, 1, 2), 0);
    ASSERT_EQ(n, 5);
    EXPECT_EQ(atom_gettype(av), A_NOTHING);
    EXPECT_EQ(atom_getobj(av + 1), named("a"));
    EXPECT_EQ(atom_getobj(av + 2), named("b"));
    EXPECT_EQ(atom_gettype(av + 4), A_NOTHING);
    sysmem_freeptr(av);
    t_atom small[2];
    t_atom *p = small;
    n = 2;
    EXPECT_EQ(c->getSelectedBoxes(&n, &p, 1, 0), -1);
    EXPECT_EQ(c->getSelectedBoxes(nullptr, &p), -1);

    // The view's attribute reads and sets the same selection.
    long ac = 0;
    t_atom *got = nullptr;
    ASSERT_EQ(object_attr_getvalueof(view, sym("selectedboxes"), &ac, &got), 0);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getobj(got), named("a"));
    sysmem_freeptr(got);
    object_attr_setvalueof(view, sym("selectedboxes"), 0, nullptr);
    EXPECT_TRUE(selected().empty());
    EXPECT_FALSE(comp("a")->isSelected());
}

TEST_F(Selection, CordsLockAndPresentationAndThingsGoingWhileSelected)
{
    PatcherComponent *c =
        open({box("a", 10, 10), box("b", 10, 80), box("c", 10, 150)}, {cord("a", "b"), cord("b", "c")});
    std::vector<t_object *> ls = lines();
    ASSERT_EQ(ls.size(), 2u);
    std::vector<t_atom> av(2);
    atom_setobj(&av[0], ls[1]);
    atom_setobj(&av[1], ls[0]);
    c->setSelectedLines(2, av.data());
    ASSERT_EQ(c->selectedLines.getNumSelected(), 2);
    EXPECT_EQ(c->selectedLines.getSelectedItem(0)->getObject(), ls[1]);
    auto *cordc = c->lineComponentFromLine(ls[0]);
    EXPECT_EQ(cordc->getHandles().size(), 2u);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "selectedlines"), 2);

    // A box going takes itself and its cords out of the selections.
    select({"a", "b"});
    t_atom del[2];
    atom_setsym(del, sym("delete"));
    atom_setsym(del + 1, sym("b"));
    object_method_typed(patcher, sym("script"), 2, del, nullptr);
    jpatcher_flushnotifications(patcher);
    EXPECT_EQ(selected(), (Names{"a"}));
    EXPECT_EQ(c->selectedLines.getNumSelected(), 0);

    // Presentation keeps only boxes in presentation; locking clears all.
    object_attr_setlong(named("c"), sym("presentation"), 1);
    jpatcher_flushnotifications(patcher);
    select({"a", "c"});
    patcherview_set_presentation(view, 1);
    EXPECT_EQ(selected(), (Names{"c"}));
    c->setSelectedLines(1, av.data());
    EXPECT_EQ(c->selectedLines.getNumSelected(), 0);
    patcherview_set_presentation(view, 0);
    object_attr_setlong(view, sym("locked"), 1);
    EXPECT_TRUE(selected().empty());
    EXPECT_FALSE(comp("c")->isSelected());
}

TEST_F(Selection, RubberBandPicksWhatItTouchesAndFlipsWithShift)
{
    PatcherComponent *c = open({box("a", 10, 10), box("b", 100, 10), box("z", 300, 200)}, {cord("a", "b")});
    const auto both = inner("a").getUnion(inner("b"));
    c->selectWithin(true, false, &both, false);
    // In the canvas's component order.
    Names ab = selected();
    std::sort(ab.begin(), ab.end());
    EXPECT_EQ(ab, (Names{"a", "b"}));
    EXPECT_EQ(c->selectedLines.getNumSelected(), 0);
    // With Option the cord between them too; a band elsewhere drops all.
    c->selectWithin(true, true, &both, false);
    EXPECT_EQ(c->selectedLines.getNumSelected(), 1);
    const auto away = inner("z").reduced(5);
    c->selectWithin(true, true, &away, false);
    EXPECT_EQ(selected(), (Names{"z"}));
    EXPECT_EQ(c->selectedLines.getNumSelected(), 0);

    // Shift: what the band touches flips from the band's start.
    select({"a"});
    c->markSelectedAtDragStart();
    c->selectWithin(true, false, &both, true);
    EXPECT_EQ(selected(), (Names{"b"}));
    const auto nothing = juce::Rectangle<int>(inner("z").getX() - 40, inner("z").getY(), 5, 5);
    c->selectWithin(true, false, &nothing, true);
    EXPECT_EQ(selected(), (Names{"a"}));

    // Locked, the band selects nothing.
    c->deselectAll(1);
    object_attr_setlong(view, sym("locked"), 1);
    c->selectWithin(true, true, nullptr, false);
    EXPECT_TRUE(selected().empty());
}

TEST_F(Selection, GroupsSelectWholeUntilOneMemberIsChosen)
{
    PatcherComponent *c = open({box("a", 10, 10), box("b", 100, 10), box("x", 200, 10)});
    t_atom members[2];
    atom_setobj(members, named("a"));
    atom_setobj(members + 1, named("b"));
    ASSERT_EQ(jboxgroup_newforpatcherview(view, patcher, 2, members), 0);
    EXPECT_FALSE(c->handleBoxGroup(comp("x"), nullptr));
    ASSERT_TRUE(c->handleBoxGroup(comp("a"), nullptr));
    EXPECT_EQ(selected(), (Names{"a", "b"}));
    // Grouped members show no handles; a box on its own does.
    EXPECT_TRUE(c->getBoxSizingHandles(comp("a")).empty());
    // Once a member is the individual selection, a band over another
    // member selects only that one.
    c->selectedBoxes.deselectAll();
    c->groupIndividualSelection = comp("a");
    const auto overb = inner("b");
    c->selectWithin(true, false, &overb, false);
    EXPECT_EQ(selected(), (Names{"b"}));
    EXPECT_EQ(c->getGroupIndividualSelection(), comp("b"));
    EXPECT_EQ(c->getBoxSizingHandles(comp("b")).size(), 4u);
    c->deselectAll(1);
    EXPECT_EQ(c->getGroupIndividualSelection(), nullptr);
}

TEST_F(Selection, SizingHandlesFollowTheViewAndTheBoxFlags)
{
    using Row = std::vector<std::pair<int, int>>;
    PatcherComponent *c = open({box("a", 10, 10)});
    select({"a"});
    // A width-only box in patching: corners that move the left or right edge.
    EXPECT_EQ(c->getBoxSizingHandles(comp("a")), (Row{{0, 7}, {2, 3}, {4, 3}, {6, 7}}));
    object_attr_setlong(named("a"), sym("presentation"), 1);
    jpatcher_flushnotifications(patcher);
    patcherview_set_presentation(view, 1);
    EXPECT_EQ(c->getBoxSizingHandles(comp("a")), (Row{{3, 3}, {7, 7}}));
    c->deselectAll(1);
    EXPECT_TRUE(c->getBoxSizingHandles(comp("a")).empty());
}

TEST_F(Selection, DeletingTakesABoxOutOfItsChainWhenItCan)
{
    struct Case {
        const char *what;
        int inlet;    // where the entering cord ends
        bool extract; // Shift held
        size_t cords; // left afterwards
    };
    for (const Case &k : {Case{"spliced", 0, true, 2}, Case{"plain delete", 0, false, 0},
                          Case{"enters at inlet 1", 1, true, 0}}) {
        SCOPED_TRACE(k.what);
        PatcherComponent *c =
            open({box("src", 10, 10), box("mid", 10, 80, "+ 1", 2), box("d1", 10, 150), box("d2", 100, 150)},
                 {cord("src", "mid", k.inlet, ", \"midpoints\" : [ 20, 50 ]"), cord("mid", "d1"),
                  cord("mid", "d2", 0, ", \"midpoints\" : [ 60, 120 ]")});
        EXPECT_EQ(PatcherComponent::canBoxBeExtracted(patcher, named("mid")), k.inlet == 0);
        const t_jrgba red{0.9, 0.1, 0.1, 1};
        for (t_object *l : lines())
            if (jpatchline_get_box2(l) == named("mid"))
                object_attr_setjrgba(l, sym("patchlinecolor"), &red);
        select({"mid"});
        c->deleteSelection(k.extract);
        jpatcher_flushnotifications(patcher);
        EXPECT_EQ(named("mid"), nullptr);
        std::vector<t_object *> ls = lines();
        ASSERT_EQ(ls.size(), k.cords);
        for (t_object *l : ls) {
            EXPECT_EQ(jpatchline_get_box1(l), named("src"));
            // The entering cord's colour.
            t_jrgba colour{};
            object_attr_getjrgba(l, sym("patchlinecolor"), &colour);
            EXPECT_DOUBLE_EQ(colour.red, 0.9);
            long ac = 0;
            t_atom *av = nullptr;
            object_attr_getvalueof(l, sym("midpoints"), &ac, &av);
            // The entering cord's corners, then the leaving cord's.
            EXPECT_EQ(ac, jpatchline_get_box2(l) == named("d2") ? 4 : 2);
            if (av)
                sysmem_freeptr(av);
        }
        EXPECT_TRUE(c->selectedBoxes.getNumSelected() == 0);
        object_free(listener);
        listener = nullptr;
        object_free(patcher);
        patcher = nullptr;
        sched_dequeue();
    }
}

TEST_F(Selection, BoxesAndCordsSelectedTogetherGoInOneStep)
{
    PatcherComponent *c =
        open({box("a", 10, 10), box("b", 10, 80), box("c", 10, 150)}, {cord("a", "b"), cord("b", "c")});
    select({"a"});
    t_atom l;
    for (t_object *cordobj : lines())
        if (jpatchline_get_box1(cordobj) == named("b"))
            atom_setobj(&l, cordobj);
    c->setSelectedLines(1, &l);
    c->deleteSelection(false);
    jpatcher_flushnotifications(patcher);
    EXPECT_EQ(named("a"), nullptr);
    EXPECT_TRUE(lines().empty());
    // One undo brings both back.
    auto *controller = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher));
    ASSERT_EQ(undomanager_undo(jpatchercontroller_getundomanager(controller)), 0);
    jpatcher_flushnotifications(patcher);
    EXPECT_TRUE(named("a"));
    EXPECT_EQ(lines().size(), 2u);
}

TEST_F(Selection, APostedObjectIsRevealedAndSelectedInItsWindow)
{
    open({box("a", 20, 20), box("b", 20, 80)});
    object_attr_setlong(view, sym("locked"), 1);
    t_object *held = jbox_get_object(named("b"));
    ASSERT_TRUE(held);
    // Its view, without opening anything; an object of no patcher has none.
    EXPECT_EQ(object_reveal(held, 0), view);
    EXPECT_EQ(object_reveal(nullptr, 1), nullptr);
    // Selecting a console row's object unlocks the view and selects the box.
    char text[] = "b said so";
    Postrow *row = postrow_new(held, 0, 7, text, 0, nullptr);
    ASSERT_TRUE(row);
    kivwindow_getlivereference(held, 1);
    postrow_select(row);
    EXPECT_EQ(object_attr_getlong(view, sym("locked")), 0);
    ASSERT_EQ(canvas()->selectedBoxes.getNumSelected(), 1);
    EXPECT_TRUE(comp("b")->isSelected());
    EXPECT_FALSE(comp("a")->isSelected());
    // Revealing leaves the selection as it is and shows the same view.
    postrow_reveal(row);
    EXPECT_EQ(canvas()->selectedBoxes.getNumSelected(), 1);
    postrow_free(row);
}

// A console row names the object a box holds: revealing it scrolls the
// view to that object's box (the view was once handed the held object as if
// it were a box, reading past its end).
TEST_F(Selection, RevealingAPostedObjectScrollsItsBoxIntoView)
{
    open({box("a", 10, 10), box("far", 3000, 2000)});
    t_object *held = jbox_get_object(named("far"));
    ASSERT_TRUE(held);
    PatcherViewport *vp = canvas()->getViewport();
    vp->setViewPosition(0, 0);
    char text[] = "far said so";
    Postrow *row = postrow_new(held, 0, 7, text, 0, nullptr);
    ASSERT_TRUE(row);
    kivwindow_getlivereference(held, 1);
    postrow_reveal(row);
    EXPECT_GT(vp->getViewPositionX(), 0);
    EXPECT_GT(vp->getViewPositionY(), 0);
    postrow_free(row);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_headless_main(argc, argv);
}
