// Routing cords: the grid search (start at the goal, the default step
// costs with and without diagonal steps, an owner's own costs, the time
// budget and the cell limit) and the cord's "route" around boxes.
#include "tests/model/edits_fixture.h"
#include "model/cords/cordroute.h"
#include "model/boxes/jbox_order.h"

#include <cstdlib>
#include <utility>

namespace
{
using namespace editstest;

using t_path = std::vector<std::pair<t_atom_long, t_atom_long>>;

// Tests the grid search on its own and then the routing of real cords. A search test creates a
// t_astar, sets its options, runs astar_process() and reads the cells back here as x, y pairs
// before freeing the search. A cord test pastes boxes and one cord, sends the cord "route" and
// judges the resulting start, midpoints and end.
t_path path_of(t_astar *s)
{
    long n = -1;
    t_atom_long *cells = nullptr;
    // Must answer 0 even after a search that found no path; the path is then simply empty.
    EXPECT_EQ(astar_getpath(s, &n, &cells), 0);
    t_path out;
    for (long i = 0; i < n; i++)
        out.push_back({cells[2 * i], cells[2 * i + 1]});
    // The cell array belongs to the caller and is separate from the search, which the tests free
    // on their own.
    if (cells)
        sysmem_freeptr(cells);
    return out;
}

TEST(AStar, StartAtTheGoalAnswersAtOnceWithAOneCellPath)
{
    t_astar *s = astar_new(nullptr, 1500);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(astar_process(s, 4, 7, 4, 7), 0);
    EXPECT_EQ(path_of(s), (t_path{{4, 7}}));
    astar_free(s);
}

TEST(AStar, DefaultCostsTakeTheDiagonalOrAStaircaseOfOrthogonalSteps)
{
    t_astar *s = astar_new(nullptr, 1500);
    EXPECT_EQ(astar_process(s, 0, 0, 3, 3), 0);
    EXPECT_EQ(path_of(s), (t_path{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
    astar_free(s);

    s = astar_new(nullptr, 1500);
    s->orthogonal = 1;
    EXPECT_EQ(astar_process(s, 0, 0, 3, 3), 0);
    const t_path p = path_of(s);
    // Three steps across and three down make six moves, so seven cells with the start. Which
    // staircase is taken is left open.
    ASSERT_EQ(p.size(), 7u);
    EXPECT_EQ(p.front(), (std::pair<t_atom_long, t_atom_long>{0, 0}));
    EXPECT_EQ(p.back(), (std::pair<t_atom_long, t_atom_long>{3, 3}));
    for (size_t i = 1; i < p.size(); i++)
        EXPECT_EQ(std::llabs(p[i].first - p[i - 1].first) + std::llabs(p[i].second - p[i - 1].second), 1);
    astar_free(s);

    // 14 per diagonal step; the step onto the goal adds nothing.
    t_astarnode from{};
    // The zeroed node stands at 0, 0, so a step to 1, 1 is diagonal and one to 0, 1 is straight.
    EXPECT_EQ(astar_defaultmovementcost(nullptr, &from, 1, 1, 4), 14);
    EXPECT_EQ(astar_defaultmovementcost(nullptr, &from, 0, 1, 5), 10);
}

// An owner whose column x = 2 costs a fortune between y = -3 and y = 3.
struct Owner {
    t_object ob;
};
// The straight way from 0, 0 to 4, 0 would pay 100000 at x = 2. Going round through y = 4 or y =
// -4 takes twelve steps of 10, so 120, and wins.
t_atom_long wall_cost(t_astar *, t_astarnode *, t_atom_long x, t_atom_long y, t_atom_long)
{
    return (x == 2 && y >= -3 && y <= 3) ? 100000 : 10;
}

TEST(AStar, AnOwnersMovementCostSteersThePath)
{
    static t_kivclass *c = nullptr;
    if (!c) {
        c = class_new("kvastarowner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(c, as_method(wall_cost), "movementcost", A_CANT, 0);
        class_register(sym("nobox"), c);
    }
    auto *owner = static_cast<t_object *>(object_alloc(c));
    t_astar *s = astar_new(owner, 1500);
    s->orthogonal = 1;
    EXPECT_EQ(astar_process(s, 0, 0, 4, 0), 0);
    bool around = false;
    for (const auto &cell : path_of(s)) {
        EXPECT_FALSE(cell.first == 2 && cell.second >= -3 && cell.second <= 3);
        // Requires a crossing of column 2 outside the wall; without it an empty path would pass
        // the loop unnoticed.
        around = around || cell.first == 2;
    }
    EXPECT_TRUE(around);
    astar_free(s);
    object_free(owner);
}

TEST(AStar, AnExhaustedBudgetOrCellLimitGivesNoPath)
{
    // A negative budget is used up before the search starts, so even a near goal gives -1.
    t_astar *s = astar_new(nullptr, -1);
    EXPECT_EQ(astar_process(s, 0, 0, 5, 5), -1);
    EXPECT_TRUE(path_of(s).empty());
    astar_free(s);

    // An unbounded grid and a goal out of reach of the cell limit.
    s = astar_new(nullptr, 600000);
    s->orthogonal = 1;
    // The time budget is large here, so that the cell limit is what ends the search.
    EXPECT_EQ(astar_process(s, 0, 0, 100000000, 0), -1);
    EXPECT_TRUE(path_of(s).empty());
    astar_free(s);
    // A null search gives -2, distinct from the -1 of a search without a result.
    EXPECT_EQ(astar_process(nullptr, 0, 0, 0, 0), -2);
}

// ---------------------------------------------------------------- routing cords

class CordRoute : public EditsFixture
{
  protected:
    void SetUp() override
    {
        EditsFixture::SetUp();
        jpatcher_edits_init();
    }

    t_jpatchline *the_cord()
    {
        return reinterpret_cast<t_jpatchline *>(linklist_getindex(m_patcher->lines, 0));
    }

    // Start, midpoints, end.
    std::vector<t_pt> polyline(t_jpatchline *c)
    {
        std::vector<t_pt> pts;
        t_pt s, e;
        jpatchline_getstartpoint(c, &s.x, &s.y);
        jpatchline_getendpoint(c, &e.x, &e.y);
        pts.push_back(s);
        // A cord without a midpoint block gives just its two ends. Points are stored flat, so
        // midpoint i is at 2 * i and 2 * i + 1.
        for (t_atom_long i = 0; c->midpoints && i < c->midpoints->count; i++)
            pts.push_back({c->midpoints->points[2 * i], c->midpoints->points[2 * i + 1]});
        pts.push_back(e);
        return pts;
    }

    // The message result comes back pointer-sized and goes through intptr_t to become the error
    // number.
    long route(t_jpatchline *c)
    {
        return static_cast<long>(reinterpret_cast<intptr_t>(object_method(c, sym("route"))));
    }
};

TEST_F(CordRoute, AlignedEndsWithNothingBetweenGetAtMostTwoCornersAtTheirX)
{
    // The second pass adds a 400 by 400 panel that encloses both boxes. It must not count as an
    // obstacle, so the same expectations hold.
    for (bool panel : {false, true}) {
        SCOPED_TRACE(panel ? "on a panel" : "alone");
        std::vector<std::string> boxes = {boxjson("A", 100, 20), boxjson("B", 100, 200)};
        if (panel)
            boxes.push_back(boxjson("P", 0, 0, 400, 400));
        paste(patcherjson(boxes, {linejson("A", 0, "B", 0)}));
        t_jpatchline *c = the_cord();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(route(c), 0);
        const std::vector<t_pt> pts = polyline(c);
        // Four points are the start, two corners and the end.
        EXPECT_LE(pts.size(), 4u);
        for (const t_pt &pt : pts)
            EXPECT_DOUBLE_EQ(pt.x, pts.front().x);
        EXPECT_EQ(c->routedata, nullptr);
        // Empties the patcher for the next pass, cords before boxes. A cord left over would still
        // be at index 0, where the_cord() looks.
        for (t_object *l : members(m_patcher->lines))
            object_free(l);
        for (t_object *b : members(m_patcher->boxes))
            jpatcher_deleteobj(p(), b);
    }
}

TEST_F(CordRoute, ACordRoutesAroundABoxInTheWay)
{
    // C covers x 60 to 180 and y 100 to 130, between A at y 20 and B at y 200, so a straight cord
    // would cross it.
    paste(patcherjson({boxjson("A", 100, 20), boxjson("B", 100, 200), boxjson("C", 60, 100, 120, 30)},
                      {linejson("A", 0, "B", 0)}));
    t_jpatchline *c = the_cord();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(route(c), 0);
    const std::vector<t_pt> pts = polyline(c);
    ASSERT_GE(pts.size(), 4u);
    t_rect wall = {60, 100, 120, 30};
    for (size_t i = 1; i < pts.size(); i++)
        EXPECT_FALSE(jpatchline_lineintersectsrect(pts[i - 1], pts[i], &wall)) << "segment " << i;
    // Every segment is horizontal or vertical.
    for (size_t i = 2; i + 1 < pts.size(); i++)
        EXPECT_TRUE(pts[i - 1].x == pts[i].x || pts[i - 1].y == pts[i].y) << "segment " << i;
}

TEST_F(CordRoute, ASingleCellPathGivesTwoCornersAtOneHeight)
{
    // The outlet's cell below and the inlet's cell above are the same cell.
    paste(patcherjson({boxjson("A", 99, 20), boxjson("B", 100, 46)}, {linejson("A", 0, "B", 0)}));
    t_jpatchline *c = the_cord();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(route(c), 0);
    ASSERT_NE(c->midpoints, nullptr);
    ASSERT_EQ(c->midpoints->count, 2);
    // With two midpoints stored as x, y, x, y, indices 1 and 3 are their heights.
    EXPECT_DOUBLE_EQ(c->midpoints->points[1], c->midpoints->points[3]);
}

} // namespace
