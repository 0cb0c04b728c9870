// Geometry edits of the editing controller: lining up, aligning and
// distributing as tables, each one undo step; a long drag recorded once;
// connected boxes lined up; refusals of too few atoms.
#include "controller_edits_fixture.h"
#include "model/editing/geometry.h"
#include "model/undo/jpatcher_editops.h"

#include "kiv_jbox.h"
#include "kiv_undo.h"

namespace
{
using namespace editstest;

// The helpers share n: place() sets it, and args() and positions() look boxes up as B0 to B(n-1)
// by it. A test that pastes its own patcher leaves n at 0 and finds its boxes by id instead.
class Geometry : public ControllerEditsFixture
{
  protected:
    static void SetUpTestSuite() { ControllerEditsFixture::SetUpTestSuite(); }

    // Boxes named "B0".."Bn" at the given places and widths.
    void place(const std::vector<std::array<int, 3>> &xyw)
    {
        // Every box is 20 high, and the expected tables count on it: a box at y 30 ends at 50, so
        // align_bottom puts the other one at 50 - 20 = 30.
        std::vector<std::string> boxes;
        for (size_t i = 0; i < xyw.size(); i++)
            boxes.push_back(boxjson(("B" + std::to_string(i)).c_str(), xyw[i][0], xyw[i][1], xyw[i][2], 20));
        paste(patcherjson(boxes, {}));
        n = xyw.size();
    }

    std::vector<t_atom> args(std::initializer_list<const char *> head)
    {
        // The boxes follow the leading symbols in the order they were placed. That order matters:
        // the sideways case stacks from the first box given.
        std::vector<t_atom> av;
        for (const char *h : head) {
            t_atom a;
            atom_setsym(&a, sym(h));
            av.push_back(a);
        }
        for (size_t i = 0; i < n; i++) {
            t_atom a;
            atom_setobj(&a, box(("B" + std::to_string(i)).c_str()));
            av.push_back(a);
        }
        return av;
    }

    std::vector<std::array<double, 2>> positions()
    {
        std::vector<std::array<double, 2>> out;
        for (size_t i = 0; i < n; i++) {
            t_rect r;
            jbox_get_patching_rect(box(("B" + std::to_string(i)).c_str()), &r);
            out.push_back({r.x, r.y});
        }
        return out;
    }

    size_t n = 0;
};

using Positions = std::vector<std::array<double, 2>>;

TEST_F(Geometry, AlignAndDistributeAsTablesEachOneUndoStep)
{
    // A null how leaves that symbol out of the message. The two boxes at x 0 and 150, widths 40
    // and 50, span x 0 to 200 and y 0 to 50: centre 100 gives x 80 and 75, right edge 200 gives
    // 160 and 150, middle 25 gives y 15. Distributing 0, 30 and 100 leaves 120 - 60 = 60 for two
    // gaps of 30, so the middle box lands at 50.
    struct Case {
        const char *message, *how;
        std::vector<std::array<int, 3>> boxes;
        Positions after;
    } cases[] = {
        {"alignboxes", nullptr, {{0, 50, 40}, {100, 10, 40}, {300, 30, 40}}, {{0, 50}, {100, 50}, {300, 50}}},
        {"alignboxes", nullptr, {{0, 0, 40}, {10, 10, 40}}, {{0, 0}, {0, 10}}},
        {"alignboxes_specific", "align_center", {{0, 0, 40}, {150, 30, 50}}, {{80, 0}, {75, 30}}},
        {"alignboxes_specific", "align_right", {{0, 0, 40}, {150, 30, 50}}, {{160, 0}, {150, 30}}},
        {"alignboxes_specific", "align_bottom", {{0, 0, 40}, {150, 30, 50}}, {{0, 30}, {150, 30}}},
        {"alignboxes_specific", "align_middle", {{0, 0, 40}, {150, 30, 50}}, {{0, 15}, {150, 15}}},
        {"alignboxes_specific", "nosuch", {{0, 0, 40}, {150, 30, 50}}, {{0, 50}, {150, 50}}},
        {"distribute",
         "distribute_horizontally",
         {{0, 0, 20}, {30, 0, 20}, {100, 0, 20}},
         {{0, 0}, {50, 0}, {100, 0}}},
        // Given out of order: sorted by x first.
        {"distribute",
         "distribute_horizontally",
         {{100, 0, 20}, {0, 0, 20}, {30, 0, 20}},
         {{100, 0}, {0, 0}, {50, 0}}},
        // Overlapping boxes are laid edge to edge.
        {"distribute",
         "distribute_vertically",
         {{0, 0, 20}, {0, 5, 20}, {0, 10, 20}},
         {{0, 0}, {0, 20}, {0, 40}}},
        // An unknown direction stacks below the first, no gap, in argument order.
        {"distribute", "sideways", {{0, 100, 20}, {0, 0, 20}, {0, 50, 20}}, {{0, 100}, {0, 120}, {0, 140}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.message) + " " + (k.how ? k.how : ""));
        // Each case uses the ids from B0 upward again, so the boxes of the case before must be
        // gone for a lookup by id to mean the new ones.
        for (t_object *b : members(m_patcher->boxes))
            jpatcher_deleteobj(p(), b);
        place(k.boxes);
        const Positions before = positions();
        std::vector<t_atom> av = k.how ? args({"patching_rect", k.how}) : args({"patching_rect"});
        // The serial number shows that something was recorded; the single undo below, which must
        // bring all the boxes back, shows that it was one step.
        const t_atom_long serial = jpatchercontroller_topserialnumber(c);
        EXPECT_EQ(object_method_typed(&c->ob, sym(k.message), long(av.size()), av.data(), nullptr), 0);
        EXPECT_EQ(positions(), k.after);
        ASSERT_GT(jpatchercontroller_topserialnumber(c), serial);
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
        EXPECT_EQ(positions(), before);
        ASSERT_EQ(jpatchercontroller_redo(c), 0);
        EXPECT_EQ(positions(), k.after);
    }
}

TEST_F(Geometry, TooFewBoxesChangeNothingAndRecordNothing)
{
    place({{0, 0, 40}, {100, 50, 40}});
    t_atom one[3];
    atom_setsym(one, sym("patching_rect"));
    atom_setsym(one + 1, sym("distribute_horizontally"));
    atom_setobj(one + 2, box("B0"));
    EXPECT_EQ(jpatchercontroller_alignboxes_imp(c, sym("alignboxes"), 2, one + 1), 0);
    EXPECT_EQ(jpatchercontroller_alignboxes_imp(c, sym("alignboxes"), 1, one), 0);
    // Two boxes are too few to distribute: with the outer ones fixed, none is left between them to
    // move.
    std::vector<t_atom> two = args({"patching_rect", "distribute_horizontally"});
    EXPECT_EQ(jpatchercontroller_distribute_imp(c, sym("distribute"), long(two.size()), two.data()), 0);
    // A box that does not resolve is left out: one left is too few.
    atom_setsym(&two[3], sym("nosuchbox"));
    two.resize(4);
    two[1] = one[0];
    EXPECT_EQ(jpatchercontroller_alignboxes_specific_imp(c, sym("a"), 3, two.data()), 0);
    // place() pastes without leaving a step, so any step found here would come from the calls
    // above.
    EXPECT_EQ(jpatchercontroller_canundo(c), 0);
    EXPECT_EQ(positions(), (Positions{{0, 0}, {100, 50}}));
    // The atoms stay unset, as the count alone must lead to the refusal. The calls from here on
    // answer -1 for arguments they can't use, where those above answer 0 for nothing to do.
    t_atom six[6];
    EXPECT_EQ(jpatchercontroller_setboxrect_imp(c, sym("setboxrect"), 6, six), -1);
    EXPECT_EQ(jpatchercontroller_sizeboxes_imp(c, sym("sizeboxes"), 0, nullptr), -1);
    EXPECT_EQ(jpatchercontroller_finishmoveorsizebox(c, box("B0"), sym("patching_rect"), nullptr, 0), -1);
}

TEST_F(Geometry, ALongDragIsRecordedOnce)
{
    place({{10, 10, 40}});
    t_atom b;
    atom_setobj(&b, box("B0"));
    ASSERT_EQ(jpatchercontroller_begintransaction(c, "drag"), 0);
    // The rectangle from before the drag, matching place(). Each finish gets this same one, so
    // undo returns to 10, 10 and not to a point on the way; 200 moves of 1 and 2 end at 210, 410.
    const t_rect start = {10, 10, 40, 20};
    for (int i = 1; i <= 200; i++)
        jpatchercontroller_moveboxes(c, 1, &b, sym("patching_rect"), 1, 2);
    for (int i = 0; i < 200; i++)
        ASSERT_EQ(jpatchercontroller_finishmoveorsizebox(c, box("B0"), sym("patching_rect"), &start, 0), 0);
    jpatchercontroller_endtransaction(c);
    EXPECT_EQ(positions(), (Positions{{210, 410}}));
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(positions(), (Positions{{10, 10}}));
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(positions(), (Positions{{210, 410}}));

    // Sets of the same box within one transaction merge to the first and last.
    ASSERT_EQ(jpatchercontroller_begintransaction(c, "sets"), 0);
    // x runs from 0 to 199. The last set is what stays, and undo goes back to 210, 410, the place
    // before the first.
    for (int i = 0; i < 200; i++) {
        const t_rect r = {double(i), 0, 40, 20};
        jpatchercontroller_setboxrect(c, 0, &b, sym("patching_rect"), &r);
    }
    jpatchercontroller_endtransaction(c);
    EXPECT_EQ(positions(), (Positions{{199, 0}}));
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(positions(), (Positions{{210, 410}}));
}

TEST_F(Geometry, LiningUpConnectionsMovesTheFreeEnd)
{
    paste(patcherjson({boxjson("A", 0, 0, 60, 20, 3, 3), boxjson("B", 37, 100, 60, 20, 3, 3),
                       boxjson("C", 200, 200, 60, 20, 3, 3)},
                      {linejson("A", 0, "B", 2), linejson("A", 1, "C", 2)}));
    t_atom boxes[3];
    atom_setobj(boxes, box("A"));
    atom_setobj(boxes + 1, box("B"));
    atom_setobj(boxes + 2, box("C"));
    t_rect a0, c0;
    jbox_get_patching_rect(box("A"), &a0);
    jbox_get_patching_rect(box("C"), &c0);
    EXPECT_EQ(jpatchercontroller_alignconnections_imp(c, 3, boxes), 0);
    // Outlet 0 to inlet 2: A moves so that its outlet stands over B's inlet.
    t_rect out, in, ra, rb, rc;
    // The placements are offsets within the box, so the box's own x is added below, and half the
    // width gives the centre. The last argument is 1 for the outlet and 0 for the inlet.
    jbox_ioplacement(box("A"), nullptr, 0, &out, nullptr, 1);
    jbox_ioplacement(box("B"), nullptr, 2, &in, nullptr, 0);
    jbox_get_patching_rect(box("A"), &ra);
    jbox_get_patching_rect(box("B"), &rb);
    jbox_get_patching_rect(box("C"), &rc);
    EXPECT_DOUBLE_EQ(ra.x + out.x + out.width / 2, rb.x + in.x + in.width / 2);
    // Without this check the equality could hold because A had been in line from the start.
    EXPECT_NE(ra.x, a0.x);
    EXPECT_DOUBLE_EQ(rb.x, 37);
    // Outlet 1 to inlet 2: left alone.
    EXPECT_DOUBLE_EQ(rc.x, c0.x);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    jbox_get_patching_rect(box("A"), &ra);
    EXPECT_DOUBLE_EQ(ra.x, a0.x);
}

TEST_F(Geometry, CordBendsMoveAndAreUndone)
{
    paste(patcherjson({boxjson("A", 0, 0), boxjson("B", 0, 200)}, {linejson("A", 0, "B", 0)}));
    t_object *cord = jpatcher_get_firstline(p());
    t_atom mid[4];
    atom_setfloat(mid, 50);
    atom_setfloat(mid + 1, 80);
    atom_setfloat(mid + 2, 50);
    atom_setfloat(mid + 3, 120);
    // Set straight on the cord, so the two bends are the starting state and the undo below goes
    // back to them, not to a cord without bends.
    object_attr_setvalueof(cord, sym("midpoints"), 4, mid);
    // Reads the x of the first bend, or -1 for a cord with none. The getter starts from a null
    // pointer and allocates the atoms, so they are freed here.
    auto firstbend = [&] {
        long ac = 0;
        t_atom *av = nullptr;
        object_attr_getvalueof(cord, sym("midpoints"), &ac, &av);
        const double x = ac ? atom_getfloat(av) : -1;
        sysmem_freeptr(av);
        return x;
    };
    t_atom ca;
    atom_setobj(&ca, cord);
    ASSERT_EQ(jpatchercontroller_movelines(c, 1, 1, &ca, 10, 0), 0);
    EXPECT_DOUBLE_EQ(firstbend(), 60);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_DOUBLE_EQ(firstbend(), 50);
    EXPECT_EQ(jpatchercontroller_removesegment(c, cord, 0), 0);
    EXPECT_EQ(jpatchline_get_nummidpoints(cord), 1);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(jpatchline_get_nummidpoints(cord), 2);
    EXPECT_EQ(jpatchercontroller_removesegment(c, nullptr, 0), -1);
}

} // namespace
