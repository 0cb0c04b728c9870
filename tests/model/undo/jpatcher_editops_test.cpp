// Creating, removing and connecting boxes and cords, and setting attributes,
// as undoable edits: each edit undone and redone, a deleted box coming back
// with its cords in its place in the stacking order, and the refusals.
#include "tests/model/edits_fixture.h"
#include "model/undo/attr_edits.h"
#include "model/undo/jpatcher_editops.h"

#include "kiv_undo.h"

namespace
{
using namespace editstest;

// Runs the undoable edits of a patcher's controller and compares stacking order, cords, positions
// and colours after each edit, its undo and its redo. The fixture makes sure the patcher has a
// controller, creating one only when there is none, and the tests reach it through "c". Boxes come
// from pasted patcher text or from newobjects, and edits take them as atoms holding objects. Undo
// and redo can delete a box and make it again, so tests look boxes up by id each time and do not
// keep pointers across those calls.
class EditOps : public EditsFixture
{
  protected:
    static void SetUpTestSuite()
    {
        // The static function here hides the base class's one of the same name, so that has to be
        // called explicitly, before the classes are set up.
        EditsFixture::SetUpTestSuite();
        undomanager_initclass();
        jpatchercontroller_initclass();
        jpatchercontroller_editops_init();
    }

    void SetUp() override
    {
        EditsFixture::SetUp();
        if (!m_patcher->controller) {
            m_patcher->controller = reinterpret_cast<t_object *>(jpatchercontroller_new(p()));
            // Records that the controller was made here, since only then may TearDown free it.
            m_own = true;
        }
        c = reinterpret_cast<t_jpatchercontroller *>(m_patcher->controller);
        ASSERT_NE(c, nullptr);
    }

    void TearDown() override
    {
        if (m_own) {
            object_free(m_patcher->controller);
            // Cleared before the base TearDown runs, so that it does not meet a pointer to the
            // freed controller.
            m_patcher->controller = nullptr;
        }
        EditsFixture::TearDown();
    }

    // The atom holds a newly made dictionary, which the caller must free once the edit has been
    // made.
    t_atom box_entry(const char *id, int x = 10, int y = 20)
    {
        t_atom a;
        atom_setobj(&a, dictionary_fromjson(boxjson(id, x, y).c_str()));
        return a;
    }

    t_jrgba colour(const char *id)
    {
        t_jrgba out = {0, 0, 0, 0};
        jbox_get_color(box(id), &out);
        return out;
    }

    t_jpatchercontroller *c = nullptr;
    bool m_own = false;
};

TEST_F(EditOps, CreatingBoxesUndoesAndRedoes)
{
    t_atom entries[2] = {box_entry("A"), box_entry("B", 100)};
    EXPECT_EQ(jpatchercontroller_newobjects(c, 0, 2, entries), 0);
    // The entries are freed before undo and redo, so the redo has to work from what the edit
    // itself has kept.
    for (t_atom &e : entries)
        object_free(atom_getobj(&e));
    EXPECT_EQ(order().size(), 2u);
    ASSERT_EQ(jpatchercontroller_canundo(c), 1);
    EXPECT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_TRUE(order().empty());
    EXPECT_EQ(jpatchercontroller_redo(c), 0);
    std::vector<std::string> ids = order();
    // Sorted because this test only claims that both boxes return, not in which order they are
    // stacked.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"A", "B"}));
    t_rect r;
    ASSERT_EQ(jbox_get_patching_rect(box("B"), &r), 0);
    EXPECT_DOUBLE_EQ(r.x, 100);
}

TEST_F(EditOps, ADeletedBoxComesBackWithItsCordsInItsPlace)
{
    // The box pasted last ends up first in the order: C, B, A in the text is listed as A, B, C.
    paste(patcherjson({boxjson("C"), boxjson("B"), boxjson("A")},
                      {linejson("A", 0, "B", 0), linejson("B", 1, "C", 1), linejson("A", 1, "C", 0)}));
    ASSERT_EQ(order(), (std::vector<std::string>{"A", "B", "C"}));
    t_atom b;
    atom_setobj(&b, box("B"));
    // Two of the three cords touch B and go with it; the one from A to C stays. The undo has to
    // bring back both of them and put B between A and C again.
    jpatchercontroller_removeobjects(c, 1, &b);
    EXPECT_EQ(order(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(cords(), (std::vector<std::string>{"A:1>C:0"}));
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(order(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(cords(), (std::vector<std::string>{"A:0>B:0", "A:1>C:0", "B:1>C:1"}));
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(order(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(cords(), (std::vector<std::string>{"A:1>C:0"}));
}

TEST_F(EditOps, ConnectingUndoesAndRedoesAndAnExistingCordRecordsNothing)
{
    paste(patcherjson({boxjson("A"), boxjson("B")}, {}));
    EXPECT_EQ(jpatchercontroller_connectobjects(c, box("A"), 0, box("B"), 1, nullptr), 0);
    EXPECT_EQ(cords(), (std::vector<std::string>{"A:0>B:1"}));
    // The serial number of the newest undo step. Connecting the same pair again still returns 0,
    // but the unchanged number shows that no step was added.
    const t_atom_long serial = jpatchercontroller_topserialnumber(c);
    EXPECT_EQ(jpatchercontroller_connectobjects(c, box("A"), 0, box("B"), 1, nullptr), 0);
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), serial);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_TRUE(cords().empty());
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(cords(), (std::vector<std::string>{"A:0>B:1"}));
}

TEST_F(EditOps, AColourSetOnTwoBoxesIsOneUndoStep)
{
    paste(patcherjson({boxjson("A"), boxjson("B")}, {}));
    const t_jrgba red = {1, 0, 0, 1}, blue = {0, 0, 1, 1};
    // Gives B an old colour different from A's, so the undo has to restore each box's own value.
    // Set directly on the box, this change adds no undo step.
    jbox_set_color(box("B"), &blue);
    const t_jrgba olda = colour("A");
    t_atom targets[2];
    atom_setobj(targets, box("A"));
    atom_setobj(targets + 1, box("B"));
    EXPECT_EQ(jpatchercontroller_setcolorattr(c, 2, targets, sym("color"), -1, &red), 0);
    EXPECT_DOUBLE_EQ(colour("A").red, 1);
    EXPECT_DOUBLE_EQ(colour("B").blue, 0);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_DOUBLE_EQ(colour("A").red, olda.red);
    EXPECT_DOUBLE_EQ(colour("A").green, olda.green);
    EXPECT_DOUBLE_EQ(colour("B").blue, 1);
    // One undo has emptied the history, so both boxes were in the same step.
    EXPECT_EQ(jpatchercontroller_canundo(c), 0);
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_DOUBLE_EQ(colour("A").red, 1);
    EXPECT_DOUBLE_EQ(colour("B").red, 1);
}

TEST_F(EditOps, MalformedEditsAreRefusedBeforeAnyTransaction)
{
    paste(patcherjson({boxjson("A")}, {}));
    // The fourth atom stays unset at first, so the calls before it is filled pass a count of three
    // at most.
    t_atom av[4];
    atom_setsym(av, sym("color"));
    atom_setlong(av + 1, -1);
    atom_setlong(av + 2, 0);
    EXPECT_EQ(jpatchercontroller_removeobjects_imp(c, sym("removeobjects"), 0, nullptr), -1);
    EXPECT_EQ(jpatchercontroller_newobjects_imp(c, sym("newobjects"), 0, nullptr), -1);
    EXPECT_EQ(jpatchercontroller_setattr_imp(c, sym("setattr"), 3, av), -1);
    // A third atom of 0 with nothing after it was refused above; -2 is refused even with a box
    // following.
    atom_setlong(av + 2, -2);
    atom_setobj(av + 3, box("A"));
    EXPECT_EQ(jpatchercontroller_setattr_imp(c, sym("setattr"), 4, av), -1);
    EXPECT_EQ(jpatchercontroller_completeconnection_imp(c, sym("completeconnection"), 2, av), -1);
    EXPECT_EQ(jpatchercontroller_setglobalattr_imp(c, sym("setglobalattr"), 2, av), -1);
    EXPECT_EQ(jpatchercontroller_setparameterattr_imp(c, sym("setparameterattr"), 2, av), -1);
    // Nothing was left open and nothing can be undone, so each refusal came before any state
    // changed.
    EXPECT_EQ(jpatchercontroller_insidetransaction(c), 0);
    EXPECT_EQ(jpatchercontroller_canundo(c), 0);
}

TEST_F(EditOps, AnEditNamingABoxFreedSinceIsSkippedOnUndoAndRedo)
{
    paste(patcherjson({boxjson("A"), boxjson("B")}, {linejson("A", 0, "B", 0)}));
    const t_jrgba red = {1, 0, 0, 1};
    const t_jrgba oldb = colour("B");
    // The new colour has a green of 0, so the checks on green below only mean something if the old
    // green was different.
    ASSERT_NE(oldb.green, 0);
    t_atom targets[2];
    atom_setobj(targets, box("A"));
    atom_setobj(targets + 1, box("B"));
    ASSERT_EQ(jpatchercontroller_setcolorattr(c, 2, targets, sym("color"), -1, &red), 0);
    // A freed outside any edit: the recorded edit names it by id only.
    for (t_object *l : members(m_patcher->lines))
        object_free(l);
    // The cords are freed first, then A itself. Undo and redo still return 0 and treat B, passing
    // over the id that no longer names a box.
    jpatcher_deleteobj(p(), box("A"));
    EXPECT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(box("A"), nullptr);
    EXPECT_DOUBLE_EQ(colour("B").green, oldb.green);
    EXPECT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_DOUBLE_EQ(colour("B").green, 0);

    // Removing cords that name nothing removes nothing.
    t_atom bogus[2];
    atom_setobj(bogus, box("B"));
    atom_setsym(bogus + 1, sym("nosuchcord"));
    // Neither a box nor an unknown name stands for a cord; the call still returns 0 and leaves B
    // alone.
    EXPECT_EQ(jpatchercontroller_removelines(c, 2, bogus), 0);
    EXPECT_EQ(order(), (std::vector<std::string>{"B"}));
}

TEST_F(EditOps, RedoingACreationBringsBackTheStateJustBeforeItsUndo)
{
    t_atom entry = box_entry("A", 10, 20);
    ASSERT_EQ(jpatchercontroller_newobjects(c, 0, 1, &entry), 0);
    object_free(atom_getobj(&entry));
    // A change that is not an edit of its own.
    t_rect r = {200, 300, 40, 20};
    // Moves the box from 10, 20 to 200, 300 without recording an edit. The undo removes the box as
    // it is at that moment, so the redo gives 200, 300 and not the position it was created with.
    jbox_set_patching_rect(box("A"), &r);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(box("A"), nullptr);
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    ASSERT_NE(box("A"), nullptr);
    ASSERT_EQ(jbox_get_patching_rect(box("A"), &r), 0);
    EXPECT_DOUBLE_EQ(r.x, 200);
    EXPECT_DOUBLE_EQ(r.y, 300);
}

TEST_F(EditOps, RepeatedSettingsInOneTransactionLeaveOneEntryEachWay)
{
    paste(patcherjson({boxjson("A")}, {}));
    const t_jrgba olda = colour("A");
    t_atom target;
    atom_setobj(&target, box("A"));
    // Keeps one command open, so the three settings below are gathered in it and its lists can be
    // examined before it is closed.
    jpatchercontroller_begintransaction(c, "colours");
    for (double g : {0.1, 0.2, 0.3}) {
        const t_jrgba col = {1, g, 0, 1};
        jpatchercontroller_setcolorattr(c, 1, &target, sym("color"), -1, &col);
    }
    ASSERT_NE(c->command, nullptr);
    // The entry to redo is replaced by the latest value, a green of 0.3.
    EXPECT_EQ(linklist_getsize(c->command->dolist), 1);
    // The entry to undo must stay the first one, holding the colour from before the transaction.
    // If the last were kept instead, undoing would stop at a green of 0.2.
    EXPECT_EQ(linklist_getsize(c->command->undolist), 1);
    jpatchercontroller_endtransaction(c);
    EXPECT_DOUBLE_EQ(colour("A").green, 0.3);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_DOUBLE_EQ(colour("A").green, olda.green);
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_DOUBLE_EQ(colour("A").green, 0.3);
}

} // namespace
