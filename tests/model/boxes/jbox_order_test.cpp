// The stacking order of boxes: the ordering messages within each layer and
// their refusals, background boxes behind the others, a selection brought
// to the front in its order, deferral while the box list is walked, and the
// box side of drag and drop.
#include "model/boxes/jbox_order.h"
#include "tests/model/edits_fixture.h"

#include <cstddef>
#include <cstdint>

namespace
{
using namespace editstest;

// Sends a message by name and narrows the returned pointer to a long, so results such as 0, 1 and
// -1 can be compared directly. When arg is null the message is sent with no argument at all, not
// with a null one.
long call(t_object *box, const char *msg, t_object *arg = nullptr)
{
    void *r = arg ? object_method(box, sym(msg), arg) : object_method(box, sym(msg));
    return static_cast<long>(reinterpret_cast<intptr_t>(r));
}

class BoxOrder : public EditsFixture
{
  protected:
    // Back to front: bg1 bg2 | A B C D (two background boxes).
    void make_layers()
    {
        // The first box in the pasted list ends up frontmost, so the ids are written front to
        // back: D, C, B, A stacks as A B C D from the back.
        paste(patcherjson({boxjson("D"), boxjson("C"), boxjson("B"), boxjson("A")}, {}));
        paste(patcherjson({boxjson("bg2"), boxjson("bg1")}, {}));
        // Each pass puts its box behind everything, so bg2 must go first: bg1 then lands behind
        // it, giving bg1 bg2.
        for (const char *id : {"bg2", "bg1"}) {
            // Writing the field directly moves nothing. The jbox_sendtoback that follows does the
            // move, and by then the box already counts as background.
            reinterpret_cast<t_jbox *>(box(id))->background = 1;
            jbox_sendtoback(box(id));
        }
        // A fatal assertion in a helper returns from the helper only, so after a failure here the
        // calling test still runs on.
        ASSERT_EQ(order(), (std::vector<std::string>{"bg1", "bg2", "A", "B", "C", "D"}));
    }
};

TEST_F(BoxOrder, MessagesMoveABoxWithinItsLayer)
{
    struct Case {
        const char *msg;
        const char *boxid;
        const char *other; // for orderafter / orderbefore
        long result;
        std::vector<std::string> after;
    };
    // At the edge of a layer the messages answer differently: bringforward on D changes nothing
    // and returns 0, while orderincrement on D returns -1. sendbackward returns -1 for bg1, the
    // rearmost box of all, but 0 for A, which merely has the background layer behind it.
    // orderafter puts A directly in front of C, and orderbefore puts D directly behind B.
    const std::vector<Case> cases = {
        {"bringtofront", "B", nullptr, 0, {"bg1", "bg2", "A", "C", "D", "B"}},
        {"bringtofront", "bg1", nullptr, 0, {"bg2", "bg1", "A", "B", "C", "D"}},
        {"bringforward", "B", nullptr, 0, {"bg1", "bg2", "A", "C", "B", "D"}},
        {"bringforward", "D", nullptr, 0, {"bg1", "bg2", "A", "B", "C", "D"}},
        {"bringforward", "bg2", nullptr, 0, {"bg1", "bg2", "A", "B", "C", "D"}},
        {"sendtoback", "C", nullptr, 0, {"bg1", "bg2", "C", "A", "B", "D"}},
        {"sendtoback", "bg2", nullptr, 0, {"bg2", "bg1", "A", "B", "C", "D"}},
        {"sendbackward", "bg1", nullptr, -1, {"bg1", "bg2", "A", "B", "C", "D"}},
        {"sendbackward", "A", nullptr, 0, {"bg1", "bg2", "A", "B", "C", "D"}},
        {"sendbackward", "C", nullptr, 0, {"bg1", "bg2", "A", "C", "B", "D"}},
        {"orderafter", "A", "C", 0, {"bg1", "bg2", "B", "C", "A", "D"}},
        {"orderbefore", "D", "B", 0, {"bg1", "bg2", "A", "D", "B", "C"}},
        {"orderincrement", "B", nullptr, 0, {"bg1", "bg2", "A", "C", "B", "D"}},
        {"orderincrement", "D", nullptr, -1, {"bg1", "bg2", "A", "B", "C", "D"}},
        {"orderdecrement", "B", nullptr, 0, {"bg1", "bg2", "B", "A", "C", "D"}},
        {"orderdecrement", "bg1", nullptr, -1, {"bg1", "bg2", "A", "B", "C", "D"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.msg) + " " + c.boxid);
        // The same ids are pasted again for each case, so the boxes of the previous case must go
        // first, or lookups by id and the expected orders would no longer hold.
        for (t_object *b : members(m_patcher->boxes))
            jpatcher_deleteobj(p(), b);
        make_layers();
        EXPECT_EQ(call(box(c.boxid), c.msg, c.other ? box(c.other) : nullptr), c.result);
        EXPECT_EQ(order(), c.after);
    }
}

TEST_F(BoxOrder, CanMoveAnswersFollowTheLayers)
{
    make_layers();
    struct Case {
        const char *boxid;
        long forward, backward;
    };
    // The answers stop at the layer edge, not at the end of the list: bg2 cannot move forward
    // although A is in front of it, and A cannot move backward although bg2 is behind it.
    for (const Case &c :
         std::vector<Case>{{"bg1", 1, 0}, {"bg2", 0, 1}, {"A", 1, 0}, {"C", 1, 1}, {"D", 0, 1}}) {
        SCOPED_TRACE(c.boxid);
        EXPECT_EQ(call(box(c.boxid), "canmoveforward"), c.forward);
        EXPECT_EQ(call(box(c.boxid), "canmovebackward"), c.backward);
    }
}

TEST_F(BoxOrder, OrderingAgainstABoxOfAnotherPatcherIsRefused)
{
    make_layers();
    // A second patcher that owns X, so that X is a valid box but not a sibling of B.
    auto *other = static_cast<t_jpatcher *>(object_alloc(s_jpatcher_class));
    jpatcher_initfields(other, nullptr);
    t_dictionary *d = dictionary_fromjson(patcherjson({boxjson("X")}, {}).c_str());
    jpatcher_pastefromdictionary(&other->ob, d);
    object_free(d);
    t_object *x = jpatcher_getboxfromid(&other->ob, sym("X"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(jbox_orderafter(box("B"), x), -1);
    EXPECT_EQ(jbox_orderbefore(box("B"), x), -1);
    // A refusal must also leave the list as it was, with B neither removed nor moved.
    EXPECT_EQ(order(), (std::vector<std::string>{"bg1", "bg2", "A", "B", "C", "D"}));
    jpatcher_deleteobj(&other->ob, x);
    object_free(other);
}

TEST_F(BoxOrder, ASelectionComesToTheFrontInItsOrderAndTheOthersKeepTheirs)
{
    make_layers();
    // The selection mixes ids given as symbols with a box given as an object, and names C before
    // A. The result still has A behind C: the selected boxes keep their stacking order, not the
    // order of the arguments. bg1 rises only to the front of the background layer.
    t_atom sel[3];
    atom_setsym(sel, sym("C"));
    atom_setobj(sel + 1, box("A"));
    atom_setsym(sel + 2, sym("bg1"));
    EXPECT_EQ(reinterpret_cast<intptr_t>(typedmess(p(), sym("bringtofront"), 3, sel)), 0);
    EXPECT_EQ(order(), (std::vector<std::string>{"bg2", "bg1", "B", "D", "A", "C"}));
}

// A selection already at the front of its layers in its order (as a paste
// leaves its new boxes) stays; one that is partly there still moves.
TEST_F(BoxOrder, ASelectionAlreadyInFrontStaysAndOnePartlyThereMoves)
{
    struct Case {
        std::vector<const char *> selection;
        std::vector<std::string> after;
    };
    // Each layer is judged separately. With bg2 and D, both already lead their layers and nothing
    // moves; with bg2 and C, only C moves, past D; with bg1 and D, only bg1 moves, past bg2.
    const std::vector<Case> cases = {
        {{"C", "D"}, {"bg1", "bg2", "A", "B", "C", "D"}},
        {{"bg2", "D"}, {"bg1", "bg2", "A", "B", "C", "D"}},
        {{"bg2", "C"}, {"bg1", "bg2", "A", "B", "D", "C"}},
        {{"bg1", "D"}, {"bg2", "bg1", "A", "B", "C", "D"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selection.front() + std::string(" ") + c.selection.back());
        for (t_object *b : members(m_patcher->boxes))
            jpatcher_deleteobj(p(), b);
        make_layers();
        std::vector<t_atom> sel(c.selection.size());
        for (size_t i = 0; i < sel.size(); i++)
            atom_setsym(&sel[i], sym(c.selection[i]));
        EXPECT_EQ(
            reinterpret_cast<intptr_t>(typedmess(p(), sym("bringtofront"), long(sel.size()), sel.data())), 0);
        EXPECT_EQ(order(), c.after);
    }
}

TEST_F(BoxOrder, TheBackgroundSetterSendsTheBoxToTheBackOfItsNewLayer)
{
    make_layers();
    EXPECT_EQ(jbox_setbackground(box("C"), 1), 0);
    EXPECT_EQ(order(), (std::vector<std::string>{"C", "bg1", "bg2", "A", "B", "D"}));
    // bg2 goes to the back of the foreground layer, which is the slot right after bg1. That is
    // where it already stood, so the order reads the same although its layer has changed.
    EXPECT_EQ(jbox_setbackground(box("bg2"), 0), 0);
    EXPECT_EQ(order(), (std::vector<std::string>{"C", "bg1", "bg2", "A", "B", "D"}));
    // Unchanged value: nothing moves.
    EXPECT_EQ(jbox_setbackground(box("B"), 0), 0);
    EXPECT_EQ(order(), (std::vector<std::string>{"C", "bg1", "bg2", "A", "B", "D"}));
}

struct WalkArgs {
    t_object *box;
    // 99 means the move has not been requested yet. The callback runs for each box in the list,
    // and this value limits it to one request.
    long result;
    std::vector<std::string> *seen;
    t_jpatcher *patcher;
};

TEST_F(BoxOrder, DuringAWalkOfTheBoxListTheMoveWaitsAndAFreedBoxDropsIt)
{
    make_layers();
    std::vector<std::string> during;
    WalkArgs args{box("A"), 99, &during, m_patcher};
    linklist_funall(
        m_patcher->boxes,
        [](void *, void *a) -> t_atom_long {
            auto *w = static_cast<WalkArgs *>(a);
            if (w->result == 99)
                w->result = jbox_bringtofront(w->box);
            return 0;
        },
        &args);
    // The 0 says only that the request was accepted; the order checked next is still the old one.
    EXPECT_EQ(args.result, 0);
    EXPECT_EQ(order(), (std::vector<std::string>{"bg1", "bg2", "A", "B", "C", "D"}));
    // Runs the deferred work, and only now does A reach the front.
    drain();
    EXPECT_EQ(order(), (std::vector<std::string>{"bg1", "bg2", "B", "C", "D", "A"}));

    // A box freed before its deferred move runs leaves nothing to run.
    args = {box("B"), 99, &during, m_patcher};
    linklist_funall(
        m_patcher->boxes,
        [](void *, void *a) -> t_atom_long {
            auto *w = static_cast<WalkArgs *>(a);
            if (w->result == 99)
                w->result = jbox_sendtoback(w->box);
            return 0;
        },
        &args);
    // The deletion has to fall between the request and the drain, so that the pending move refers
    // to a box that is already gone.
    jpatcher_deleteobj(p(), box("B"));
    drain();
    EXPECT_EQ(order(), (std::vector<std::string>{"bg1", "bg2", "C", "D", "A"}));
}

TEST_F(BoxOrder, DragStateIsSetAndClearedAndALockedBoxWithoutHandlerRefuses)
{
    make_layers();
    t_object *b = box("A");
    auto *jb = reinterpret_cast<t_jbox *>(b);
    call(b, "dragenter");
    EXPECT_EQ(jb->draghilite, 1);
    call(b, "dragexit");
    EXPECT_EQ(jb->draghilite, 0);
    call(b, "dragenter");
    t_object *fakeview = box("B"); // any object stands in as the view
    // Even a refused drop ends the drag: the highlight and the remembered view are both cleared,
    // so no view pointer outlives it.
    EXPECT_EQ(jbox_dragdrop(b, nullptr, fakeview), 0);
    EXPECT_EQ(jb->draghilite, 0);
    EXPECT_EQ(jb->dropview, nullptr);
    // No windows layer: no drag role is known and no context menu is offered.
    EXPECT_EQ(jbox_acceptsdrag(b, nullptr, nullptr), 0);
    EXPECT_EQ(call(b, "boxcontextmenu"), 0);
}

// A minimal view with just a lock state. The object header comes first, so a pointer to the struct
// is also a pointer to the object.
struct LockView {
    t_object ob;
    char locked;
};

t_kivclass *lockview_class()
{
    static t_kivclass *c = nullptr;
    if (!c) {
        c = class_new("kveditlockview", nullptr, nullptr, sizeof(LockView), nullptr, 0);
        // The box code cannot know this struct, so the lock has to be readable by name as an
        // attribute. The declared type char must match the field.
        class_addattr(
            c, attr_offset_new("locked", sym("char"), 0, nullptr, nullptr, offsetof(LockView, locked)));
        class_register(sym("nobox"), c);
    }
    return c;
}

// Accepts every drag, so a refusal in the test below can come only from the lock.
long roles_accept(t_object *, t_object *, t_object *, t_object *)
{
    return 1;
}

// The windows layer's drop action that deletes the box it lands on.
long drop_deletes(t_object *, t_object *box, t_symbol *)
{
    // The patcher is read from the box before the box is deleted. On return the caller holds a
    // pointer to a freed box and must not touch it again.
    jpatcher_deleteobj(jbox_get_patcher(box), box);
    return 1;
}

TEST_F(BoxOrder, ALockedViewAsksOnlyTheTargetAndADropThatFreesTheBoxLeavesItAlone)
{
    make_layers();
    const t_patcher_drag_services services = {roles_accept, drop_deletes, nullptr};
    patcher_drag_services_set(&services);
    auto *view = static_cast<LockView *>(object_alloc(lockview_class()));
    view->locked = 0;
    EXPECT_EQ(jbox_acceptsdrag(box("A"), nullptr, &view->ob), 1);
    // Locked: the target has no "acceptsdrag_locked", so every drag is refused.
    view->locked = 1;
    // roles_accept would still answer 1, so the 0 shows that a locked view bypasses the services.
    EXPECT_EQ(jbox_acceptsdrag(box("A"), nullptr, &view->ob), 0);

    jbox_dragenter(box("B"), nullptr, &view->ob);
    // The view is still locked, yet the drop action runs, as the missing B below shows. The answer
    // is 0 although the action returned 1.
    EXPECT_EQ(jbox_dragdrop(box("B"), nullptr, &view->ob), 0);
    EXPECT_EQ(box("B"), nullptr);
    EXPECT_EQ(order(), (std::vector<std::string>{"bg1", "bg2", "A", "C", "D"}));
    // The services are not tied to a patcher, so they are removed here; the drag state test above
    // expects none to be set.
    patcher_drag_services_set(nullptr);
    object_free(view);
}

} // namespace
