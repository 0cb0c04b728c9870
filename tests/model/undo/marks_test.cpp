// Temporary marks: nested marking keeps the outer marks, boxes are named by
// monikers, boxes or ids, marking outside a push marks nothing, excluding
// boxes from a list, the order marked boxes are listed in, and the flags of
// patch cords.
#include "tests/model/objbox_fixture.h"

#include "model/boxes/jbox_cords.h"

#include <vector>

namespace
{

// Tests the temporary marks that a patcher keeps on its boxes in nested levels. A push opens a
// level and raises tempmark, marking, clearing and checking act on the current level, and a pop
// returns to the level beneath with its marks intact. Each push therefore needs its own pop, and
// the tests clear a level right after pushing it, before they mark anything. Three boxes made in
// SetUp are used throughout, and the last test turns to patch cords, whose flags are set without a
// push.
class Marks : public objbox::PatcherFixture
{
  protected:
    void SetUp() override
    {
        PatcherFixture::SetUp();
        ASSERT_NE(patcher_, nullptr);
        // The ids are set explicitly so that the tests can name a box by symbol as well as by
        // pointer.
        a_ = newobj("+ 1", "@id obj-a");
        b_ = newobj("print", "@id obj-b");
        c_ = newobj("nosuchthing", "@id obj-c");
        ASSERT_TRUE(a_ && b_ && c_);
    }
    // The count is added to, not replaced, so one variable started at 0 gathers the total over the
    // three boxes.
    long marked()
    {
        long n = 0;
        for (t_object *box : {a_, b_, c_})
            jbox_counttemp(box, patcher_, &n);
        return n;
    }
    t_object *a_ = nullptr, *b_ = nullptr, *c_ = nullptr;
};

TEST_F(Marks, InnerMarksLeaveTheOuterOnesStanding)
{
    jpatcher_box_pushtemp(patcher_);
    EXPECT_EQ(reinterpret_cast<t_jpatcher *>(patcher_)->tempmark, 1);
    jpatcher_box_cleartemp(patcher_);
    t_atom outer[2];
    // One box is given by pointer and the other by id; both forms may be mixed in one list.
    atom_setobj(outer, a_);
    atom_setsym(outer + 1, gensym("obj-b"));
    jpatcher_box_marktemp(patcher_, 2, outer);
    EXPECT_EQ(marked(), 2);

    jpatcher_box_pushtemp(patcher_);
    EXPECT_EQ(reinterpret_cast<t_jpatcher *>(patcher_)->tempmark, 2);
    // Empties only the inner level: the count drops from 2 to 0 here, and the marks on the first
    // two boxes show again after the pop.
    jpatcher_box_cleartemp(patcher_);
    EXPECT_EQ(marked(), 0);
    jpatcher_box_settemp(patcher_, c_, 1);
    // Compared with zero and not with 1, since the check returns an unsigned value of which only
    // zero or non-zero is relied on.
    EXPECT_NE(jpatcher_box_checktemp(patcher_, c_), 0u);
    EXPECT_EQ(jpatcher_box_checktemp(patcher_, a_), 0u);
    jpatcher_box_poptemp(patcher_);

    EXPECT_NE(jpatcher_box_checktemp(patcher_, a_), 0u);
    EXPECT_NE(jpatcher_box_checktemp(patcher_, b_), 0u);
    EXPECT_EQ(jpatcher_box_checktemp(patcher_, c_), 0u);
    EXPECT_EQ(jpatcher_box_checktemp(patcher_, nullptr), 0u);
    // A state of 0 takes the mark off this one box, bringing the count from 2 to 1.
    jpatcher_box_settemp(patcher_, a_, 0);
    EXPECT_EQ(marked(), 1);
    jpatcher_box_poptemp(patcher_);
    EXPECT_EQ(reinterpret_cast<t_jpatcher *>(patcher_)->tempmark, 0);
    EXPECT_EQ(marked(), 0);
}

// A move marks every box it moves: many marks, each found again, none
// found on a box left out, and the marked boxes listed as they were marked.
TEST_F(Marks, ManyMarksAreEachFoundAndListedInTheOrderTheyWereMade)
{
    std::vector<t_object *> boxes = {a_, b_, c_};
    for (int i = 0; i < 200; ++i) {
        t_object *box = newobj("+ 1");
        ASSERT_NE(box, nullptr);
        boxes.push_back(box);
    }
    // Every third box stays unmarked; the rest are marked back to front.
    std::vector<t_object *> order;
    // The test comes before the decrement, so the unsigned index runs from 202 down to 0 within
    // the loop. Indices 1, 4 and so on up to 202 are left out, 68 of them, which leaves 135 boxes
    // to mark.
    for (size_t i = boxes.size(); i-- > 0;)
        if (i % 3 != 1)
            order.push_back(boxes[i]);
    jpatcher_box_pushtemp(patcher_);
    jpatcher_box_cleartemp(patcher_);
    for (t_object *box : order)
        jpatcher_box_settemp(patcher_, box, 1);
    for (size_t i = 0; i < boxes.size(); ++i)
        EXPECT_EQ(jpatcher_box_checktemp(patcher_, boxes[i]) != 0, i % 3 != 1) << "box " << i;
    EXPECT_EQ(jpatcher_box_tempmarked(patcher_), order);

    // Unmarked again, a box drops out of the list and the others keep their order.
    jpatcher_box_settemp(patcher_, order.front(), 0);
    // Removing both the first and the last covers the two ends of the list; 133 boxes remain.
    jpatcher_box_settemp(patcher_, order.back(), 0);
    EXPECT_EQ(jpatcher_box_tempmarked(patcher_), std::vector<t_object *>(order.begin() + 1, order.end() - 1));
    jpatcher_box_cleartemp(patcher_);
    EXPECT_TRUE(jpatcher_box_tempmarked(patcher_).empty());
    jpatcher_box_poptemp(patcher_);
    EXPECT_EQ(jpatcher_box_checktemp(patcher_, boxes[0]), 0u);
}

TEST_F(Marks, MonikersNameBoxesAndOtherAtomsAreSkipped)
{
    t_dictionary *m = jpatcher_monikerforobject(patcher_, c_);
    ASSERT_NE(m, nullptr);
    jpatcher_box_pushtemp(patcher_);
    jpatcher_box_cleartemp(patcher_);
    t_atom av[4];
    // The moniker is the only one of the four atoms that leads to a box. The unknown id and the
    // two numbers are passed over without stopping the call, so the count is 1.
    atom_setobj(av, m);
    atom_setsym(av + 1, gensym("obj-nothere"));
    atom_setlong(av + 2, 7);
    atom_setfloat(av + 3, 1.5);
    jpatcher_box_marktemp(patcher_, 4, av);
    EXPECT_EQ(marked(), 1);
    EXPECT_NE(jpatcher_box_checktemp(patcher_, c_), 0u);
    jpatcher_box_poptemp(patcher_);
    object_free(m);
}

TEST_F(Marks, MarkingOutsideAPushMarksNothingAndSaysSo)
{
    console_rows();
    t_atom a;
    atom_setobj(&a, a_);
    jpatcher_box_marktemp(patcher_, 1, &a);
    EXPECT_EQ(marked(), 0);
    bool said = false;
    // The message is searched for within each row, so text around it does not matter.
    for (const ConsoleRow &r : console_rows())
        said = said ||
               r.text.find("jpatcher_box_marktemp: not inside jpatcher_box_pushtemp!") != std::string::npos;
    EXPECT_TRUE(said);
}

TEST_F(Marks, ExcludingBoxesCompactsTheList)
{
    auto list_of = [&](std::vector<t_object *> boxes) {
        std::vector<t_atom> out(boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i)
            atom_setobj(&out[i], boxes[i]);
        return out;
    };
    struct Case {
        std::vector<t_object *> list;
        std::vector<t_object *> excluded;
        std::vector<t_object *> left;
    };
    const std::vector<Case> cases = {
        {{a_, b_, c_}, {b_}, {a_, c_}},
        {{a_, c_}, {b_}, {a_, c_}},
        {{a_, b_, c_}, {a_, b_, c_}, {}},
        // An entry holding no object is dropped though not excluded.
        {{a_, nullptr, c_}, {c_}, {a_}},
    };
    for (const Case &c : cases) {
        std::vector<t_atom> list = list_of(c.list), ex = list_of(c.excluded);
        // Goes in as the length of the list and comes back as the number left. In the first case 3
        // becomes 2 and the third box moves down to index 1, in the same array.
        long count = long(list.size());
        EXPECT_EQ(jpatcher_excludeboxes(patcher_, long(ex.size()), ex.data(), &count, list.data()), 0);
        ASSERT_EQ(count, long(c.left.size()));
        for (long i = 0; i < count; ++i)
            EXPECT_EQ(list[size_t(i)].value.w_obj, c.left[size_t(i)]);
    }
    // The depth is back at 0, so a push made during the call has been matched by a pop.
    EXPECT_EQ(reinterpret_cast<t_jpatcher *>(patcher_)->tempmark, 0);
    long count = 1;
    t_atom one;
    atom_setobj(&one, a_);
    EXPECT_EQ(jpatcher_excludeboxes(nullptr, 1, &one, &count, &one), -1);
    EXPECT_EQ(jpatcher_excludeboxes(patcher_, 1, &one, nullptr, &one), -1);
    // With nothing to exclude the call succeeds and leaves the list as it was, unlike the null
    // patcher or null count above, which give -1.
    EXPECT_EQ(jpatcher_excludeboxes(patcher_, 0, &one, &count, &one), 0);
    EXPECT_EQ(count, 1);
}

TEST_F(Marks, CordFlagsAreSetByMonikerAndCounted)
{
    // The arguments are the patcher, the source box with its outlet, then the destination box with
    // its inlet: here outlet 0 of the first box to inlet 0 of the second.
    t_atom av[5];
    atom_setobj(av, patcher_);
    atom_setobj(av + 1, a_);
    atom_setlong(av + 2, 0);
    atom_setobj(av + 3, b_);
    atom_setlong(av + 4, 0);
    auto *cord = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatchline"), 5, av));
    if (!cord)
        GTEST_SKIP() << "cords cannot be made here";
    t_dictionary *m = jpatcher_monikerforobject(patcher_, cord);
    ASSERT_NE(m, nullptr);
    long n = 0;
    jpatchline_counttemp(cord, &n);
    EXPECT_EQ(n, 0);
    t_atom ma[2];
    atom_setobj(ma, m);
    // The id of a box among the cord monikers adds nothing: the cord alone is flagged.
    atom_setsym(ma + 1, gensym("obj-a"));
    jpatcher_patchline_marktemp(patcher_, 2, ma);
    jpatchline_counttemp(cord, &n);
    EXPECT_EQ(n, 1);
    // A cord's moniker marks no box.
    jpatcher_box_pushtemp(patcher_);
    jpatcher_box_cleartemp(patcher_);
    // Passes only the first atom, the cord's moniker. A count of 2 would include "obj-a" and mark
    // that box.
    jpatcher_box_marktemp(patcher_, 1, ma);
    EXPECT_EQ(marked(), 0);
    jpatcher_box_poptemp(patcher_);
    jpatchline_cleartemp(cord);
    // Set back to 0 because counting adds to the 1 already there.
    n = 0;
    jpatchline_counttemp(cord, &n);
    EXPECT_EQ(n, 0);
    // The moniker dictionary belongs to the test, as does the cord, which goes before the fixture
    // takes down the patcher.
    object_free(m);
    object_free(cord);
}

} // namespace
