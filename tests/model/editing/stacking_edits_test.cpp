// Stacking order, background, visibility and presentation edits, each
// undone and redone.
#include "../edits_fixture.h"
#include "model/editing/stacking_edits.h"
#include "model/undo/jpatcher_editops.h"

#include "kiv_jbox.h"
#include "kiv_undo.h"

namespace
{
using namespace editstest;

// Drives the controller's stacking and box-flag messages against three pasted boxes and checks
// what undo and redo leave behind. Set-up makes sure the patcher has a controller, keeps it in c
// and gives it a test clock before pasting. Tests then act through send() or call the setzorder
// entry directly, and read the result from order() or the box's attributes. Tear-down runs in
// reverse, so a controller made here goes before its patcher.
class StackingEdits : public EditsFixture
{
  protected:
    static void SetUpTestSuite()
    {
        EditsFixture::SetUpTestSuite();
        undomanager_initclass();
        jpatchercontroller_initclass();
        jpatchercontroller_editops_init();
    }
    void SetUp() override
    {
        EditsFixture::SetUp();
        // A controller already on the patcher is used as it is; m_own records whether TearDown has
        // one to free.
        if (!m_patcher->controller) {
            m_patcher->controller = reinterpret_cast<t_object *>(jpatchercontroller_new(p()));
            m_own = true;
        }
        c = reinterpret_cast<t_jpatchercontroller *>(m_patcher->controller);
        // Successive readings are 1000, 2000, 3000 and so on, so no two are equal. t is static, so
        // it runs on through later tests instead of restarting.
        jpatchercontroller_setclock([] {
            static double t = 0;
            return t += 1000;
        });
        // Pasted front-most first: A (back), B, C (front).
        paste(patcherjson({boxjson("C"), boxjson("B"), boxjson("A")}, {}));
    }
    void TearDown() override
    {
        jpatchercontroller_setclock(nullptr);
        if (m_own) {
            object_free(m_patcher->controller);
            // Cleared before the base class frees the patcher, which would otherwise still point
            // at the freed controller.
            m_patcher->controller = nullptr;
        }
        EditsFixture::TearDown();
    }
    // Sends the message by name with the box as its one object argument, so the test goes through
    // the controller class's own method table.
    t_atom_long send(const char *msg, const char *id)
    {
        t_atom a;
        atom_setobj(&a, box(id));
        return reinterpret_cast<t_atom_long>(object_method_typed(&c->ob, sym(msg), 1, &a, nullptr));
    }
    t_jpatchercontroller *c = nullptr;
    bool m_own = false;
};

using Ids = std::vector<std::string>;

TEST_F(StackingEdits, OrderChangesAreUndoneAndRedone)
{
    ASSERT_EQ(order(), (Ids{"A", "B", "C"}));
    struct Case {
        const char *msg, *id;
        Ids after;
    } cases[] = {
        {"bringtofront", "A", {"B", "C", "A"}},
        {"sendtoback", "C", {"C", "A", "B"}},
        {"bringforward", "A", {"B", "A", "C"}},
        {"sendbackward", "C", {"A", "C", "B"}},
    };
    // The closing undo of each pass puts A, B, C back, so every case starts from the same order.
    // For example, "bringforward" on A swaps it with B only, giving B, A, C.
    for (const Case &k : cases) {
        send(k.msg, k.id);
        EXPECT_EQ(order(), k.after) << k.msg;
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
        EXPECT_EQ(order(), (Ids{"A", "B", "C"})) << k.msg;
        ASSERT_EQ(jpatchercontroller_redo(c), 0);
        EXPECT_EQ(order(), k.after) << k.msg;
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
    }
}

TEST_F(StackingEdits, BackgroundVisibilityAndPresentationAreUndone)
{
    send("includebg", "B");
    EXPECT_EQ(jbox_get_background(box("B")), 1);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(jbox_get_background(box("B")), 0);
    // Undo has to leave B between its neighbours as well as clear the flag.
    EXPECT_EQ(order(), (Ids{"A", "B", "C"}));

    send("hide", "A");
    EXPECT_EQ(jbox_get_hidden(box("A")), 1);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(jbox_get_hidden(box("A")), 0);

    send("addtopresentation", "C");
    // Set directly on the box after it joins the presentation, so the undo of the removal must
    // bring back this rectangle and not just the flag.
    const t_rect pr = {300, 40, 50, 20};
    jbox_set_presentation_rect(box("C"), &pr);
    send("removefrompresentation", "C");
    EXPECT_EQ(object_attr_getchar(box("C"), sym("presentation")), 0);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(object_attr_getchar(box("C"), sym("presentation")), 1);
    t_rect r;
    jbox_get_presentation_rect(box("C"), &r);
    EXPECT_DOUBLE_EQ(r.x, 300);
}

TEST_F(StackingEdits, SetZOrderRestoresAndRefusesOddPairs)
{
    t_atom pair[3];
    atom_setsym(pair, sym("A"));
    atom_setsym(pair + 1, sym("nosuchbox"));
    // A second id that names no box is still accepted: A goes to the front, turning A, B, C into
    // B, C, A.
    EXPECT_EQ(jpatchercontroller_setzorder_imp(c, sym("setzorder"), 2, pair), 0);
    EXPECT_EQ(order(), (Ids{"B", "C", "A"}));
    // Ids are read in pairs, so a count of three is refused.
    EXPECT_EQ(jpatchercontroller_setzorder_imp(c, sym("setzorder"), 3, pair), -1);
    // A box in front of itself cannot hold: the passes stop.
    atom_setsym(pair + 1, sym("A"));
    EXPECT_EQ(jpatchercontroller_setzorder_imp(c, sym("setzorder"), 2, pair), 0);
    EXPECT_EQ(order(), (Ids{"B", "C", "A"}));
}

} // namespace
