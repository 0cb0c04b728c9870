// Recording edits of real boxes into the open transaction: a drag keeps one
// rectangle entry per box, repeated moves close in time make one undo step,
// recreated boxes come back front-most first before their cords, and the
// stacking order and text recordings.

#include "tests/model/edits_fixture.h"

#include "kiv_undo.h"

#include <string>
#include <vector>

using namespace editstest;

namespace
{

// The controller reads its time from here through test_clock, so the gap between two edits is
// exactly what a test adds and does not depend on how fast the machine runs.
double s_now = 0;
double test_clock()
{
    return s_now;
}

class Transactions : public EditsFixture
{
  protected:
    void SetUp() override
    {
        EditsFixture::SetUp();
        jpatchercontroller_initclass();
        // The class has to be set up before a controller can be made. This controller belongs to
        // the test, which frees it in TearDown.
        c = jpatchercontroller_new(p());
        jpatchercontroller_setclock(test_clock);
        s_now = 5000;
        // Cords run from a to b and from b to c, so b touches both of them, which the recording of
        // its deletion below relies on. The drag test counts from a's x of 10.
        paste(patcherjson({boxjson("a", 10, 10), boxjson("b", 100, 10), boxjson("c", 200, 10)},
                          {linejson("a", 0, "b", 0), linejson("b", 0, "c", 1)}));
    }

    void TearDown() override
    {
        // The controller goes while the fixture's patcher still exists, and test_clock is unhooked
        // so that a later test does not read its time from s_now.
        object_free(c);
        jpatchercontroller_setclock(nullptr);
        drain();
        EditsFixture::TearDown();
    }

    // A drag of the boxes by steps of one pixel inside one transaction, as
    // the canvas records it: the rectangle before into the undo list, the
    // one after into the do list.
    void drag(const char *name, std::vector<t_object *> boxes, int steps)
    {
        jpatchercontroller_begintransaction(c, name);
        std::vector<t_atom> targets(boxes.size());
        for (size_t i = 0; i < boxes.size(); i++)
            atom_setobj(&targets[i], boxes[i]);
        for (int s = 0; s < steps; s++) {
            // The null list stands for the undo list. The rectangle is recorded again on each
            // step, but merging keeps the first undo entry and the latest do entry: a box that
            // starts at 10 and takes 100 steps ends with 10 to undo and 110 to do.
            jpatchercontroller_dosaveboxrects(c, nullptr, sym("patching_rect"), long(targets.size()),
                                              targets.data());
            for (t_object *b : boxes) {
                t_rect r;
                jbox_get_patching_rect(b, &r);
                r.x += 1;
                jbox_set_patching_rect(b, &r);
            }
            jpatchercontroller_dosaveboxrects(c, c->command->dolist, sym("patching_rect"),
                                              long(targets.size()), targets.data());
        }
        jpatchercontroller_endtransaction(c);
    }

    // Index 0 is the newest step. The stack keeps owning the command, so callers must not free it.
    t_undoable_command *top()
    {
        return static_cast<t_undoable_command *>(linklist_getindex(c->undomanager->undostack, 0));
    }

    // A setboxrect entry has the box's moniker at argument 2 and the new x at argument 3.
    static double x_of(t_invocation *inv) { return atom_getfloat(inv->argv + 3); }

    // Each box is wrapped in a dictionary whose "box" entry holds the box itself. Argument 0 of a
    // newobjects entry is not a box, so i counts from 1. The result still belongs to the
    // invocation.
    static t_dictionary *boxdict(t_invocation *inv, long i)
    {
        t_object *wrap = static_cast<t_object *>(atom_getobj(inv->argv + i));
        t_object *b = nullptr;
        dictionary_getdictionary(reinterpret_cast<t_dictionary *>(wrap), sym("box"), &b);
        return reinterpret_cast<t_dictionary *>(b);
    }

    static std::string idof(t_dictionary *d)
    {
        t_symbol *s = nullptr;
        dictionary_getsym(d, sym("id"), &s);
        return s ? s->name : "";
    }

    t_jpatchercontroller *c = nullptr;
};

TEST_F(Transactions, ADragRecordsOneRectangleEntryPerBoxAndUndoesToTheStart)
{
    drag("Move", {box("a"), box("b")}, 100);
    t_undoable_command *cmd = top();
    ASSERT_NE(cmd, nullptr);
    ASSERT_EQ(linklist_getsize(cmd->undolist), 2);
    ASSERT_EQ(linklist_getsize(cmd->dolist), 2);
    // New undo entries go in at the front and new do entries at the back. Box a is recorded before
    // b, so it stands at index 1 of the undo list but at index 0 of the do list.
    auto *undo_a = static_cast<t_invocation *>(linklist_getindex(cmd->undolist, 1));
    auto *do_a = static_cast<t_invocation *>(linklist_getindex(cmd->dolist, 0));
    EXPECT_EQ(undo_a->message, sym("setboxrect"));
    EXPECT_DOUBLE_EQ(x_of(undo_a), 10);
    EXPECT_DOUBLE_EQ(x_of(do_a), 110);
    // The target is a moniker naming the box by id, not the box itself.
    t_object *moniker = static_cast<t_object *>(atom_getobj(do_a->argv + 2));
    EXPECT_EQ(jpatcher_objectformoniker(p(), moniker), box("a"));
    EXPECT_EQ(cmd->domergetable, nullptr) << "the tables go when the transaction closes";
}

TEST_F(Transactions, RepeatedMovesCloseInTimeMakeOneStep)
{
    struct Case {
        // The window ends just short of 200: a gap of 199.9 still joins the two drags, and exactly
        // 200 makes a second step. The clock stands still inside a drag, so the gap is the whole
        // time between them.
        double gap;
        t_atom_long steps;
    } cases[] = {{150, 1}, {199.9, 1}, {200, 2}, {250, 2}};
    for (const Case &k : cases) {
        // The cleared stack here and the 1000 added at the end of each turn keep one case from
        // joining its step to that of the case before.
        linklist_clear(c->undomanager->undostack);
        drag("Move", {box("a")}, 3);
        s_now += k.gap;
        drag("Move", {box("a")}, 3);
        EXPECT_EQ(linklist_getsize(c->undomanager->undostack), k.steps) << k.gap;
        s_now += 1000;
    }
}

TEST_F(Transactions, RecreatedBoxesComeFrontMostFirstAndBeforeTheirCords)
{
    // Given back to front, in neither stacking order.
    const std::vector<std::string> ord = order(); // back-most first
    ASSERT_EQ(ord.size(), 3u);
    t_object *boxes[] = {box(ord[1].c_str()), box(ord[0].c_str()), box(ord[2].c_str())};
    t_invocation *lines = nullptr;
    // The boxes go in as middle, back, front and must come out as front, middle, back: ord[2],
    // ord[1], ord[0]. The count of 4 is one leading argument plus three boxes. The cords come back
    // through lines as a second invocation.
    t_invocation *inv = jpatchercontroller_create_newobjects_invocation(c, 0, 3, boxes, &lines);
    ASSERT_NE(inv, nullptr);
    ASSERT_EQ(inv->argc, 4);
    EXPECT_EQ(idof(boxdict(inv, 1)), ord[2]);
    EXPECT_EQ(idof(boxdict(inv, 2)), ord[1]);
    EXPECT_EQ(idof(boxdict(inv, 3)), ord[0]);
    // The front-most box is marked orderfront, and the back-most names ord[1] as its neighbour.
    // That neighbour stands earlier in the list, so replaying in order has already made it by the
    // time it is named. Any other order would refer to a box that is not there yet.
    t_atom_long front = 0;
    EXPECT_EQ(dictionary_getlong(boxdict(inv, 1), sym("orderfront"), &front), 0);
    EXPECT_EQ(front, 1);
    t_symbol *before = nullptr;
    dictionary_getsym(boxdict(inv, 3), sym("orderbefore"), &before);
    EXPECT_EQ(before, sym(ord[1].c_str()));
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->message, sym("newlines"));
    EXPECT_EQ(lines->argc, 2);
    // Both invocations were handed to the caller and added to no command, so the test frees them.
    object_free(inv);
    object_free(lines);

    // Into an undo list: the list runs newobjects, then newlines.
    jpatchercontroller_begintransaction(c, "Delete");
    t_object *one[] = {box("b")};
    // Saving b alone also has to save its cords, although their other ends are on boxes that stay.
    // Undo replays from index 0, so newobjects must stand ahead of newlines, or the cords would
    // look for a box not yet made.
    ASSERT_EQ(jpatchercontroller_saveboxes(c, c->command, c->command->undolist, 0, 1, one), 0);
    ASSERT_EQ(linklist_getsize(c->command->undolist), 2);
    EXPECT_EQ(static_cast<t_invocation *>(linklist_getindex(c->command->undolist, 0))->message,
              sym("newobjects"));
    EXPECT_EQ(static_cast<t_invocation *>(linklist_getindex(c->command->undolist, 1))->message,
              sym("newlines"));
    jpatchercontroller_canceltransaction(c, 0);
}

TEST_F(Transactions, StackingOrderTextAndNothingOpen)
{
    t_object *front[] = {box(order().back().c_str())};
    // Nothing open: nothing recorded.
    EXPECT_EQ(jpatchercontroller_savezorders(c, nullptr, 1, front), -1);
    t_atom target;
    atom_setobj(&target, box("a"));
    EXPECT_EQ(jpatchercontroller_saveattr(c, 0, 1, &target, sym("patching_rect")), -1);
    jpatchercontroller_begintransaction(c, "Order");
    // The front-most box is recorded by its id as a symbol, not by a moniker as in setboxrect. One
    // box takes two arguments: the id and a symbol for its place in the order.
    ASSERT_EQ(jpatchercontroller_savezorders(c, c->command->undolist, 1, front), 0);
    auto *z = static_cast<t_invocation *>(linklist_getindex(c->command->undolist, 0));
    ASSERT_EQ(z->argc, 2);
    EXPECT_EQ(atom_getsym(z->argv), sym(order().back().c_str()));
    EXPECT_EQ(atom_getsym(z->argv + 1), gensym(""));
    // The test boxes have no text field.
    EXPECT_EQ(jpatchercontroller_savetext(c, c->command->dolist, box("a")), -1);
    EXPECT_EQ(linklist_getsize(c->command->dolist), 0);
    jpatchercontroller_canceltransaction(c, 0);
}

// Sets the colour of the boxes through the controller's own edit message.
static void setcolor(t_jpatchercontroller *c, std::vector<const char *> ids, double r)
{
    // The setattr message has seven fixed atoms: the attribute's name, -1, the count of values,
    // and the four colour values. The ids of the boxes follow from index 7, as many as there are.
    std::vector<t_atom> av(7);
    atom_setsym(&av[0], gensym("color"));
    atom_setlong(&av[1], -1);
    atom_setlong(&av[2], 4);
    atom_setfloat(&av[3], r);
    atom_setfloat(&av[4], 0);
    atom_setfloat(&av[5], 0);
    atom_setfloat(&av[6], 1);
    for (const char *id : ids) {
        t_atom a;
        atom_setsym(&a, gensym(id));
        av.push_back(a);
    }
    t_atom rv;
    object_method_typed(c, gensym("setattr"), long(av.size()), av.data(), &rv);
}

// Reads the field in the box itself, so the test sees the colour the box really has and not what
// was recorded.
static double red_of(t_object *box)
{
    return reinterpret_cast<t_jbox *>(box)->color.red;
}

TEST_F(Transactions, AColourDragUndoesToTheFirstColourEvenWhenABoxWentInBetween)
{
    const double start = red_of(box("a"));
    jpatchercontroller_begintransaction(c, "Colour");
    for (double r : {0.1, 0.2, 0.3})
        setcolor(c, {"a", "b"}, r);
    jpatchercontroller_endtransaction(c);
    t_undoable_command *cmd = top();
    ASSERT_NE(cmd, nullptr);
    EXPECT_STREQ(cmd->name, "Colour");
    // Three colours for two boxes make six recordings on each side, and merging leaves one per
    // box. For a, the undo entry keeps the colour it started with and the do entry keeps 0.3.
    EXPECT_EQ(linklist_getsize(cmd->undolist), 2) << "one per box";
    EXPECT_EQ(linklist_getsize(cmd->dolist), 2);
    ASSERT_DOUBLE_EQ(red_of(box("a")), 0.3);
    // A box the step names is deleted before the undo: it is skipped, the
    // others go back.
    jpatcher_deleteobj(p(), box("b"));
    // The step still names b, but by its id, which now leads nowhere. Undo and redo both return 0
    // all the same and act on a.
    ASSERT_EQ(box("b"), nullptr);
    EXPECT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_DOUBLE_EQ(red_of(box("a")), start);
    EXPECT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_DOUBLE_EQ(red_of(box("a")), 0.3);
    EXPECT_FALSE(jpatchercontroller_canredo(c));
}

} // namespace
