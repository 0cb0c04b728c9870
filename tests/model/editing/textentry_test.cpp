// Text entry and retyping: an object box retyped keeps its id and the cords
// its new inlets and outlets allow, undo brings the old box back with all
// its cords; a class that does not exist leaves a placeholder with the
// cords; substitutions; replacing boxes by a dictionary and undoing.
#include "controller_edits_fixture.h"
#include "model/editing/retype.h"
#include "model/editing/textentry.h"
#include "model/undo/jpatcher_editops.h"

#include "kiv_jbox.h"
#include "kiv_jnewobj.h"
#include "kiv_undo.h"
#include "objects/objects.h"

#include <cstdio>

namespace
{
using namespace editstest;

// Types new text into pasted boxes and checks which object each box then holds, which cords and
// groups survive, and what undo and redo bring back. Boxes are written as JSON by objjson and
// pasted; type() then opens and commits an entry as one step, and held(), cords() and
// group_texts() read the outcome. A small box class with its own "settext" shows whether committed
// text reaches the box's method. The tests find boxes by id after an edit, since retyping can put
// another box in the old one's place.
std::string objjson(const char *id, const char *text, int x = 10, int y = 20)
{
    return std::string(R"({"box":{"kivclass":"newobj","id":")") + id + R"(","text":")" + text +
           R"(","patching_rect":[)" + std::to_string(x) + "," + std::to_string(y) + ",60,22]}}";
}

// A box whose own "settext" reads a level out of the text it is given.
struct t_leveled {
    // Stays the first member, because the same pointer is used as a t_leveled, a t_jbox and a
    // t_object.
    t_jbox b;
    // Written only by leveled_settext, so a changed value shows that the method ran.
    long level;
};
// Also serves as the mark that the class is already registered.
t_kivclass *s_leveled = nullptr;

void *leveled_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<t_leveled *>(object_alloc(s_leveled));
    if (!x)
        return nullptr;
    jbox_new(&x->b, 0, argc, argv);
    // The box is its own held object, unlike a "newobj" box, which holds an object made from its
    // text.
    x->b.heldobject = &x->b.ob;
    // Comes last, once the box header and the held object are in place.
    jbox_ready(&x->b);
    return x;
}

void leveled_free(t_leveled *x)
{
    jbox_free(&x->b);
}

void leveled_settext(t_leveled *x, const char *text)
{
    // "level 7" stores 7; text of another form leaves level as it was. The text is passed on to
    // jbox_settext either way, so the ordinary handling still takes place.
    std::sscanf(text, "level %ld", &x->level);
    jbox_settext(&x->b.ob, text);
}

// Turns a function of whatever signature into a method pointer. The step through void (*)() is
// there because compilers treat that type as generic and do not warn about mismatched signatures.
template <class F> method fn(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

class TextEntry : public ControllerEditsFixture
{
  protected:
    static void SetUpTestSuite()
    {
        ControllerEditsFixture::SetUpTestSuite();
        jnewobj_initclass();
        internals_initclass();
        qnew_init();
        // The class outlives the suite, so a second set-up in the same process must not register
        // it again.
        if (!s_leveled) {
            s_leveled = class_new("kvleveled", fn(leveled_new), fn(leveled_free), sizeof(t_leveled), nullptr,
                                  A_GIMME, 0);
            jbox_initclass(s_leveled, 0);
            // Follows jbox_initclass, so nothing that call installs can take the place of this
            // "settext".
            class_replacemethod(s_leveled, fn(leveled_settext), "settext", A_CANT, 0);
            class_register(sym("box"), s_leveled);
        }
    }

    // Gives the class name of the object inside the box, not of the box itself. A missing box
    // reads "(none)" and a box that holds nothing reads "(empty)", so a failed comparison tells
    // the two apart.
    std::string held(const char *id)
    {
        t_object *b = box(id);
        if (!b)
            return "(none)";
        t_object *o = jbox_get_object(b);
        return o ? object_classname(o)->name : "(empty)";
    }

    // The entry is opened with the box object and committed with the box's id, so the one atom is
    // refilled between the calls. The result is that of the commit, 0 when the text is taken.
    t_atom_long type(const char *id, const char *text)
    {
        t_atom a;
        atom_setobj(&a, box(id));
        jpatchercontroller_beginentertext(c, &a);
        atom_setsym(&a, sym(id));
        return jpatchercontroller_entertext(c, &a, 0, text);
    }
};

TEST_F(TextEntry, RetypingKeepsCordsAndUndoRestoresTheBox)
{
    // The cords use both inlets of P and its outlet. "*" has the same ones as "+", so all three
    // cords can stay after the retyping.
    paste(patcherjson(
        {objjson("A", "t 1 1", 10, 0), objjson("P", "+ 1", 10, 100), objjson("B", "+ 0", 10, 200)},
        {linejson("A", 0, "P", 0), linejson("A", 1, "P", 1), linejson("P", 0, "B", 0)}));
    ASSERT_EQ(held("P"), "+");
    const std::vector<std::string> before = cords();
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(type("P", "* 2"), 0);
    EXPECT_EQ(held("P"), "*");
    EXPECT_EQ(cords(), before);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(held("P"), "+");
    EXPECT_EQ(cords(), before);
    // The check for a null box makes a lost P fail the comparison instead of crashing the test.
    EXPECT_EQ(box("P") ? jbox_get_id(box("P"))->name : "", std::string("P"));
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(held("P"), "*");
    EXPECT_EQ(cords(), before);
}

// Committing text hands it to the box's own "settext", which may make more
// of it than the text field does.
TEST_F(TextEntry, CommittedTextGoesThroughTheBoxsOwnSettext)
{
    paste(R"({"patcher":{"boxes":[{"box":{"kivclass":"kvleveled","id":"L","patching_rect":[10,10,60,22]}}],)"
          R"("lines":[]}})");
    ASSERT_NE(box("L"), nullptr);
    EXPECT_EQ(type("L", "level 7"), 0);
    // Looked up again, because the commit may have put a new box under the id.
    ASSERT_NE(box("L"), nullptr);
    EXPECT_EQ(reinterpret_cast<t_leveled *>(box("L"))->level, 7);
}

TEST_F(TextEntry, ARetypedBoxStaysInItsGroups)
{
    // P is last in the first group and first in the second, so the checks below cover its place as
    // well as its membership.
    paste(R"({"patcher":{"boxes":[)" + objjson("A", "t 1 1") + "," + objjson("P", "+ 1") + "," +
          objjson("B", "+ 0") + R"(],"lines":[],"boxgroups":[{"boxes":["A","P"]},{"boxes":["P","B"]}]}})");
    ASSERT_EQ(group_texts(p()), (std::vector<std::string>{"AP", "PB"}));
    EXPECT_EQ(type("P", "* 2"), 0);
    ASSERT_EQ(held("P"), "*");
    // In its old place in each group, and each saved group names it.
    EXPECT_EQ(group_texts(p()), (std::vector<std::string>{"AP", "PB"}));
    EXPECT_EQ(jboxgroup_boxisgrouped(box("P")), 1);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    ASSERT_EQ(held("P"), "+");
    // After undo P stands last in both groups. That leaves AP unchanged but turns PB into BP, and
    // the redo keeps that order.
    EXPECT_EQ(group_texts(p()), (std::vector<std::string>{"AP", "BP"}));
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    ASSERT_EQ(held("P"), "*");
    EXPECT_EQ(group_texts(p()), (std::vector<std::string>{"AP", "BP"}));
}

TEST_F(TextEntry, ANameThatMakesNothingKeepsAPlaceholderWithItsCords)
{
    // Both cords use inlet 1, so they stay only if the placeholder offers as many inlets as they
    // need.
    paste(patcherjson(
        {objjson("A", "t 1 1", 10, 0), objjson("P", "+ 1", 10, 100), objjson("B", "+ 0", 10, 200)},
        {linejson("A", 1, "P", 1), linejson("P", 0, "B", 1)}));
    const std::vector<std::string> before = cords();
    EXPECT_EQ(type("P", "nosuchclass 1 2"), 0);
    ASSERT_NE(box("P"), nullptr);
    EXPECT_EQ(jbox_get_bogus(box("P")), 1);
    EXPECT_EQ(cords(), before);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(held("P"), "+");
    EXPECT_EQ(cords(), before);
}

TEST_F(TextEntry, CordsTheNewBoxCannotTakeAreDroppedAndComeBackOnUndo)
{
    // "+" has two inlets, "t b" one: the cord into inlet 1 cannot stay.
    paste(patcherjson({objjson("A", "t 1 1", 10, 0), objjson("P", "+ 1", 10, 100)},
                      {linejson("A", 0, "P", 0), linejson("A", 1, "P", 1)}));
    ASSERT_EQ(cords(), (std::vector<std::string>{"A:0>P:0", "A:1>P:1"}));
    EXPECT_EQ(type("P", "t b"), 0);
    // "t" is a short name; the held object reports its class as "trigger".
    EXPECT_EQ(held("P"), "trigger");
    EXPECT_EQ(cords(), (std::vector<std::string>{"A:0>P:0"}));
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(cords(), (std::vector<std::string>{"A:0>P:0", "A:1>P:1"}));
}

TEST_F(TextEntry, SubstitutionsReplaceTheTypedText)
{
    paste(patcherjson({objjson("P", "+ 1")}, {}));
    t_atom rep[2];
    atom_setsym(rep, sym("*"));
    atom_setlong(rep + 1, 3);
    // The atoms are joined into one text, "* 3", which takes the place of an entry starting with
    // "times".
    substitute_set(sym("times"), 2, rep);
    EXPECT_STREQ(substitute_get(sym("times")), "* 3");
    // A count of 0 leaves the name without a substitution, whatever atoms are passed.
    substitute_set(sym("nothing"), 0, rep);
    EXPECT_EQ(substitute_get(sym("nothing")), nullptr);
    EXPECT_EQ(type("P", "times 9"), 0);
    EXPECT_EQ(held("P"), "*");
}

// Covers an id that names no box, argument lists that are too short and a prototype name that was
// not set up. Each call must return -1 and leave P as it was.
TEST_F(TextEntry, BadEntriesAreRefused)
{
    paste(patcherjson({objjson("P", "+ 1")}, {}));
    t_atom a[2];
    atom_setsym(a, sym("nosuchbox"));
    atom_setlong(a + 1, 0);
    EXPECT_EQ(jpatchercontroller_entertext_imp(c, sym("entertext"), 2, a), -1);
    EXPECT_EQ(jpatchercontroller_entertext_imp(c, sym("entertext"), 1, a), -1);
    EXPECT_EQ(jpatchercontroller_replaceboxes_imp(c, sym("replace"), 1, a), -1);
    EXPECT_EQ(jpatchercontroller_pastereplaceboxes_imp(c, sym("pastereplace"), 0, nullptr), -1);
    EXPECT_EQ(jpatchercontroller_applyboxprototype(c, box("P"), sym("proto"), 0), -1);
    EXPECT_EQ(held("P"), "+");
    // Refused calls must leave no undo step. Pasting in the fixture does not add one either, so
    // nothing is there to undo.
    EXPECT_EQ(jpatchercontroller_canundo(c), 0);
}

TEST_F(TextEntry, ReplacingTwoBoxesAndUndoingRestoresBoth)
{
    paste(patcherjson(
        {objjson("P", "+ 1", 10, 100), objjson("Q", "- 1", 200, 100), objjson("B", "+ 0", 10, 200)},
        {linejson("P", 0, "B", 0), linejson("Q", 0, "B", 1)}));
    // The replacement has neither id nor rectangle, so each new box has to take these from the box
    // it replaces.
    t_dictionary *d = dictionary_fromjson(R"({"boxes":[{"box":{"kivclass":"newobj","text":"* 5"}}]})");
    ASSERT_NE(d, nullptr);
    t_atom targets[2];
    atom_setobj(targets, box("P"));
    atom_setobj(targets + 1, box("Q"));
    // Both replacements share one transaction, which is why a single undo below restores P and Q
    // together.
    ASSERT_EQ(jpatchercontroller_begintransaction(c, "replace"), 0);
    jpatchercontroller_replaceboxes(c, d, 2, targets, 0);
    jpatchercontroller_endtransaction(c);
    // The dictionary is still the caller's after the replacement and is released here.
    object_free(d);
    EXPECT_EQ(held("P"), "*");
    EXPECT_EQ(held("Q"), "*");
    EXPECT_EQ(cords(), (std::vector<std::string>{"P:0>B:0", "Q:0>B:1"}));
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(held("P"), "+");
    EXPECT_EQ(held("Q"), "-");
    // Q was pasted at x 200 and P at 10, so this shows that Q came back to its own place.
    t_rect r;
    jbox_get_patching_rect(box("Q"), &r);
    EXPECT_DOUBLE_EQ(r.x, 200);
    EXPECT_EQ(cords(), (std::vector<std::string>{"P:0>B:0", "Q:0>B:1"}));
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(held("Q"), "*");
}

} // namespace
