// Box list filters, nearest inlets and boxes, orderings, arrow keys, cord
// hit-testing and snapping, over a patcher of real boxes.
#include "../edits_fixture.h"
#include "model/editing/boxqueries.h"
#include "model/editing/snapindex.h"
#include "model/patcher/patcher_seams.h"

#include "kiv_jbox.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatchline.h"

namespace
{
using namespace editstest;

class BoxQueries : public EditsFixture
{
  protected:
    std::vector<t_atom> list(std::initializer_list<const char *> ids)
    {
        std::vector<t_atom> out;
        for (const char *id : ids) {
            t_atom a;
            atom_setobj(&a, box(id));
            out.push_back(a);
        }
        return out;
    }

    static std::vector<std::string> ids(const std::vector<t_atom> &v, t_atom_long n)
    {
        std::vector<std::string> out;
        for (t_atom_long i = 0; i < n; i++) {
            t_object *b = static_cast<t_object *>(atom_getobj(&v[size_t(i)]));
            out.push_back(b ? jbox_get_id(b)->name : "-");
        }
        return out;
    }

    // The centre of inlet or outlet k of a box in patcher coordinates.
    t_pt io_centre(const char *id, long k, bool outlet)
    {
        t_rect io, r;
        jbox_ioplacement(box(id), nullptr, k, &io, nullptr, outlet);
        jbox_get_patching_rect(box(id), &r);
        return {r.x + io.x + io.width / 2, r.y + io.y + io.height / 2};
    }
};

TEST_F(BoxQueries, ConnectabilityAndVerticalFiltersKeepOrder)
{
    // B has no outlets, C two, D none and one inlet.
    paste(patcherjson({boxjson("A", 0, 0), boxjson("B", 0, 100, 40, 20, 2, 0), boxjson("C", 0, 200),
                       boxjson("D", 0, 300, 40, 20, 0, 0)},
                      {}));
    std::vector<t_atom> v = list({"D", "C", "B", "A"});
    v.insert(v.begin() + 1, t_atom{});
    atom_setobj(&v[1], nullptr);
    t_atom_long n = t_atom_long(v.size());
    EXPECT_EQ(jpatcher_inletcanconnect(p(), box("A"), 1, &n, v.data()), 0);
    EXPECT_EQ(ids(v, n), (std::vector<std::string>{"C"}));
    v = list({"D", "C", "A", "B"});
    n = 4;
    EXPECT_EQ(jpatcher_outletcanconnect(p(), box("A"), 0, &n, v.data()), 0);
    EXPECT_EQ(ids(v, n), (std::vector<std::string>{"D", "C", "B"}));
    EXPECT_EQ(jpatcher_outletcanconnect(nullptr, box("A"), 0, &n, v.data()), -1);

    // Bottom edges: A 20, B 120, C 220; above y = 121 keeps A and B, not one at exactly y.
    v = list({"A", "B", "C"});
    n = 3;
    EXPECT_EQ(jpatcher_boxverticalposition(p(), 1, 0, &n, v.data(), 121), 0);
    EXPECT_EQ(ids(v, n), (std::vector<std::string>{"A", "B"}));
    n = 2;
    EXPECT_EQ(jpatcher_boxverticalposition(p(), 1, 0, &n, v.data(), 120), 0);
    EXPECT_EQ(ids(v, n), (std::vector<std::string>{"A"}));
    v = list({"A", "B", "C"});
    n = 3;
    jpatcher_boxverticalposition(p(), 0, 1, &n, v.data(), 100);
    EXPECT_EQ(ids(v, n), (std::vector<std::string>{"B", "C"}));
}

TEST_F(BoxQueries, AttributeQueriesAndMarks)
{
    paste(patcherjson({boxjson("A"), boxjson("B", 100, 20, 40, 20, 2, 2, true)}, {}));
    struct Case {
        const char *attr;
        long op, negate;
        std::vector<t_atom_long> values;
        std::vector<std::string> kept;
    } cases[] = {
        {"background", 0, 0, {1}, {"B"}},
        {"background", 0, 1, {1}, {"A"}},
        {"nosuchattr", 0, 1, {1}, {}},            // unreadable: dropped either way
        {"background", 0, 1, {1, 1}, {"A", "B"}}, // count mismatch: test false
        {"background", 1, 0, {1}, {"B"}},         // not less than 1
        {"background", -1, 0, {1}, {"A"}},        // less than 1
    };
    for (const Case &c : cases) {
        std::vector<t_atom> v = list({"A", "B"});
        t_atom_long n = 2;
        std::vector<t_atom> vals(c.values.size());
        for (size_t i = 0; i < vals.size(); i++)
            atom_setlong(&vals[i], c.values[i]);
        ASSERT_EQ(jpatcher_queryattr(p(), sym(c.attr), c.op, c.negate, long(vals.size()), vals.data(), &n,
                                     v.data()),
                  0);
        EXPECT_EQ(ids(v, n), c.kept) << c.attr << " op " << c.op << " negate " << c.negate;
    }
    std::vector<t_atom> v = list({"A", "B"});
    t_atom_long n = 2;
    t_atom one;
    atom_setfloat(&one, 1.0);
    // A long 1 is not equal to a float 1.0.
    jpatcher_queryattr(p(), sym("background"), 0, 0, 1, &one, &n, v.data());
    EXPECT_EQ(n, 0);
    EXPECT_EQ(jpatcher_queryattr(p(), sym("background"), 0, 0, 0, &one, &n, v.data()), -1);

    v = list({"A", "B"});
    n = 2;
    jpatcher_box_pushtemp(p());
    jpatcher_box_cleartemp(p());
    jpatcher_box_settemp(p(), box("A"), 1);
    EXPECT_EQ(jpatcher_excludemarkedboxes(p(), &n, v.data()), 0);
    jpatcher_box_poptemp(p());
    EXPECT_EQ(ids(v, n), (std::vector<std::string>{"B"}));
    EXPECT_EQ(jpatcher_excludemarkedboxes(nullptr, nullptr, nullptr), 0);
}

TEST_F(BoxQueries, NearestInletOrOutletAndLinesBetween)
{
    paste(patcherjson({boxjson("A", 0, 0), boxjson("B", 100, 100), boxjson("C", 100, 100)}, {}));
    std::vector<t_atom> v = list({"A", "B", "C"});
    t_object *found = reinterpret_cast<t_object *>(1);
    long index = 7, isinlet = -1;
    const t_pt b1 = io_centre("B", 1, true);
    // B and C lie on one another: the first in the list wins, outlets first.
    EXPECT_EQ(jpatcher_nearestconnectableio(p(), nullptr, nullptr, -1, 1, 1, b1.x, b1.y, 3, v.data(), &found,
                                            &index, &isinlet),
              0);
    EXPECT_EQ(found, box("B"));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(isinlet, 0);
    const t_pt a0 = io_centre("A", 0, false);
    // Searching for A's own outlet with A given skips A.
    jpatcher_nearestconnectableio(p(), nullptr, box("A"), 0, 1, 1, a0.x, a0.y, 3, v.data(), &found, &index,
                                  &isinlet);
    EXPECT_EQ(found, box("B"));
    EXPECT_EQ(isinlet, 1);
    jpatcher_nearestoutlet(p(), nullptr, 0, v.data(), &found, &index, 0, 0);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(jpatcher_nearestinlet(p(), nullptr, 3, nullptr, &found, &index, 0, 0), -1);

    // Lines between: a vertical line through B's inlet 0 counts it on neither side.
    const t_pt i0 = io_centre("B", 0, false);
    std::vector<t_atom> w = list({"B"});
    t_atom_long n = 1;
    // Reference to the right of a line through inlet 0, and well inside line B.
    EXPECT_EQ(jpatcher_hasconnectableinletbetweenlines(p(), box("A"), nullptr, 0, &n, w.data(), i0.x + 500,
                                                       i0.y, i0.x, -1000, i0.x, 1000, -1000, 1000, 1000,
                                                       1000),
              0);
    EXPECT_EQ(n, 1); // inlet 1 lies to the right of the line
    n = 1;
    jpatcher_hasconnectableinletbetweenlines(p(), box("A"), nullptr, 0, &n, w.data(), i0.x - 500, i0.y, i0.x,
                                             -1000, i0.x, 1000, -1000, 1000, 1000, 1000);
    EXPECT_EQ(n, 0); // inlet 0 is on the line, inlet 1 on the other side
}

TEST_F(BoxQueries, CopyAndReallocHelpers)
{
    t_atom src[3];
    for (int i = 0; i < 3; i++)
        atom_setlong(src + i, i + 1);
    t_atom *dst = nullptr;
    EXPECT_EQ(atom_copyargv(0, src, &dst), 0);
    EXPECT_EQ(dst, nullptr);
    ASSERT_EQ(atom_copyargv(3, src, &dst), 0);
    EXPECT_EQ(atom_getlong(dst + 2), 3);
    EXPECT_EQ(atom_copyargv(3, nullptr, &dst), -1);
    long count = 3;
    EXPECT_EQ(jpatcher_atomrealloc(0, &count, &dst), 0);
    EXPECT_EQ(count, 0);
    EXPECT_NE(dst, nullptr);
    EXPECT_EQ(jpatcher_atomrealloc(10, &count, &dst), 0);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(jpatcher_atomrealloc(1, nullptr, &dst), -1);
    sysmem_freeptr(dst);
}

TEST_F(BoxQueries, SortingIsStableOrReversedOnTies)
{
    // Pasted front-most first: the stacking order is A (back) .. D (front).
    paste(patcherjson({boxjson("D", 0, 30), boxjson("C", 10, 90), boxjson("B", 10, 50), boxjson("A", 10, 0)},
                      {}));
    std::vector<t_atom> v = list({"A", "B", "C"});
    jpatcher_sortboxes(p(), 3, v.data(), jbox_cmpfn_patching_rect_leftright);
    EXPECT_EQ(ids(v, 3), (std::vector<std::string>{"A", "B", "C"}));
    jpatcher_sortboxes(p(), 3, v.data(), jbox_cmpfn_patching_rect_rightleft);
    EXPECT_EQ(ids(v, 3), (std::vector<std::string>{"C", "B", "A"}));
    v = list({"A", "B", "C", "D"});
    jpatcher_sortboxes_byypos_sym(p(), sym("patching_rect"), 0, 4, v.data());
    EXPECT_EQ(ids(v, 4), (std::vector<std::string>{"C", "B", "D", "A"}));
    jpatcher_sortboxes_byxpos_sym(p(), sym("patching_rect"), 1, 4, v.data());
    EXPECT_EQ(ids(v, 4), (std::vector<std::string>{"D", "C", "B", "A"}));
    EXPECT_EQ(jpatcher_sortboxes(p(), 4, v.data(), nullptr), -1);

    // Listed back to front, front first reverses.
    ASSERT_EQ(order(), (std::vector<std::string>{"A", "B", "C", "D"}));
    v = list({"A", "C", "D"});
    jpatcher_sortboxes_byzorder(p(), 1, 3, v.data());
    EXPECT_EQ(ids(v, 3), (std::vector<std::string>{"D", "C", "A"}));
    v = list({"D", "A"});
    jpatcher_sortboxes_byzorder(p(), 0, 2, v.data());
    EXPECT_EQ(ids(v, 2), (std::vector<std::string>{"A", "D"}));
}

TEST_F(BoxQueries, ArrowKeysPreferOverlappingBoxes)
{
    // S at (100, 100); U directly above (gap 50), L above-left (gap 10, no overlap).
    paste(patcherjson(
        {boxjson("S", 100, 100), boxjson("U", 110, 30), boxjson("L", 0, 70), boxjson("R", 300, 100)}, {}));
    t_object *found = nullptr;
    jpatcher_findnextbox(p(), nullptr, box("S"), JPATCHER_NAV_UP, 0, nullptr, &found);
    EXPECT_EQ(found, box("U"));
    jpatcher_findnextbox(p(), nullptr, box("S"), JPATCHER_NAV_RIGHT, 0, nullptr, &found);
    EXPECT_EQ(found, box("R"));
    jpatcher_findnextbox(p(), nullptr, box("R"), JPATCHER_NAV_RIGHT, 0, nullptr, &found);
    EXPECT_EQ(found, nullptr);
    jpatcher_findnextbox(p(), nullptr, box("S"), 9, 0, nullptr, &found);
    EXPECT_EQ(found, nullptr);
}

// Cords hit-test their bends on their own, once they have a path: a token
// path stands in for the drawing layer's.
char s_pathtoken;
t_jpath *token_path(t_jgraphics **, const t_patchline_pathelem *, long, double, t_rect *extents)
{
    if (extents)
        *extents = {0, 0, 1000, 1000};
    return reinterpret_cast<t_jpath *>(&s_pathtoken);
}

TEST_F(BoxQueries, CordsHitSortedAndFollowed)
{
    static t_patchline_draw_services draw = {};
    draw.buildpath = token_path;
    draw.path_destroy = [](t_jpath *) {};
    draw.context_destroy = [](t_jgraphics *) {};
    patchline_draw_services_set(&draw);
    // Two crossing cords, A>D and B>C, and a loop C>A.
    paste(
        patcherjson({boxjson("A", 0, 0), boxjson("B", 100, 0), boxjson("C", 0, 100), boxjson("D", 100, 100)},
                    {linejson("A", 0, "D", 0), linejson("B", 0, "C", 0), linejson("C", 0, "A", 0)}));
    // Bends through one point, so that the cords are straight segments here
    // without the drawing layer.
    for (t_object *l = jpatcher_get_firstline(p()); l; l = jpatchline_get_nextline(l)) {
        t_atom mid[2];
        atom_setfloat(mid, 70);
        atom_setfloat(mid + 1, 60);
        object_attr_setvalueof(l, sym("midpoints"), 2, mid);
    }
    double x0, y0, x1, y1;
    t_object *first = jpatcher_get_firstline(p());
    jpatchline_get_startpoint(first, &x0, &y0);
    jpatchline_get_endpoint(first, &x1, &y1);
    t_object *cord = nullptr;
    long seg = -1;
    // Every cord passes through the bend: the first in the list is hit.
    jpatcher_hittest_line(p(), nullptr, &cord, &seg, 70, 60);
    EXPECT_EQ(cord, first);
    EXPECT_EQ(seg, 0);
    jpatcher_hittest_line(p(), nullptr, &cord, &seg, (70 + x1) / 2, (60 + y1) / 2);
    EXPECT_EQ(cord, first);
    EXPECT_EQ(seg, 1);
    jpatcher_hittest_line(p(), nullptr, &cord, &seg, 1000, 1000);
    EXPECT_EQ(cord, nullptr);

    std::vector<t_atom> cs;
    for (t_object *l = first; l; l = jpatchline_get_nextline(l)) {
        t_atom a;
        atom_setobj(&a, l);
        cs.push_back(a);
    }
    jpatcher_sortlines(p(), t_atom_long(cs.size()), cs.data());
    double prev = -1e9;
    for (const t_atom &a : cs) {
        jpatchline_get_startpoint(static_cast<t_object *>(atom_getobj(&a)), &x0, &y0);
        jpatchline_get_endpoint(static_cast<t_object *>(atom_getobj(&a)), &x1, &y1);
        EXPECT_GE(std::min(x0, x1), prev);
        prev = std::min(x0, x1);
    }

    jpatcher_box_pushtemp(p());
    jpatcher_box_cleartemp(p());
    jpatcher_markconnected(p(), box("B"));
    long count = 0;
    for (const char *id : {"A", "B", "C", "D"})
        jbox_counttemp(box(id), p(), &count);
    jpatcher_box_poptemp(p());
    EXPECT_EQ(count, 3); // C, A, D; B itself is reached by nothing
    patchline_draw_services_set(nullptr);
}

TEST_F(BoxQueries, GridSnappingRoundsHalvesAwayFromZero)
{
    const double cases[][2] = {{7.4, 0}, {7.5, 15}, {22.6, 30}, {-7.5, -15}, {0, 0}, {-7.4, 0}};
    for (const auto &c : cases) {
        double x = c[0], y = c[0];
        jpatcher_snappointtogrid(p(), &x, &y);
        EXPECT_DOUBLE_EQ(x, c[1]) << c[0];
        EXPECT_DOUBLE_EQ(y, c[1]) << c[0];
    }
    double x = 7.5;
    jpatcher_snappointtogrid(p(), &x, nullptr);
    EXPECT_DOUBLE_EQ(x, 15);
    jpatcher_snappointtogrid(nullptr, &x, nullptr);
    EXPECT_DOUBLE_EQ(x, 15);
}

// A view that shows a part of the canvas.
struct FakeView {
    t_object ob;
    t_rect visible;
};

void fakeview_visible(FakeView *v, t_rect *r)
{
    *r = v->visible;
}

TEST_F(BoxQueries, SnappingToBoxesAndStraightCords)
{
    paste(patcherjson({boxjson("A", 100, 0), boxjson("B", 95, 200), boxjson("F", 2000, 50)},
                      {linejson("A", 0, "B", 0)}));
    std::vector<t_atom> v = list({"A", "B"});
    t_object *near = nullptr;
    // Both contain the point: B is in front.
    paste(patcherjson({boxjson("P", 100, 5)}, {}));
    std::vector<t_atom> w = list({"A", "P"});
    const std::vector<std::string> z = order();
    const bool pfront = std::find(z.begin(), z.end(), "P") > std::find(z.begin(), z.end(), "A");
    jpatcher_nearestbox(p(), nullptr, 2, w.data(), &near, 110, 10);
    EXPECT_EQ(near, box(pfront ? "P" : "A"));
    // Outside both at equal distance: the first listed.
    jpatcher_nearestbox(p(), nullptr, 2, w.data(), &near, 120, -50);
    EXPECT_EQ(near, box("A"));
    EXPECT_EQ(jpatcher_nearestbox(p(), nullptr, 2, w.data(), nullptr, 0, 0), -1);

    double x = 103, y = 500;
    t_atom ex;
    atom_setobj(&ex, box("P"));
    EXPECT_EQ(jpatcher_snappointtoobject(p(), nullptr, &x, &y, 0, nullptr, 5, 1, &ex, JPATCHER_EDGE_LEFT),
              box("A"));
    EXPECT_DOUBLE_EQ(x, 100);
    x = 2003;
    EXPECT_EQ(jpatcher_snappointtoobject(p(), nullptr, &x, &y, 0, nullptr, 5, 1, &ex, JPATCHER_EDGE_LEFT),
              box("F"));

    // A view showing only the left of the canvas never snaps to F.
    static t_kivclass *vc = nullptr;
    if (!vc) {
        vc = class_new("kvboxqueriesview", nullptr, nullptr, sizeof(FakeView), nullptr, 0);
        class_addmethod(vc, as_method(fakeview_visible), "getvisiblecanvasrect", A_CANT, 0);
        class_register(sym("nobox"), vc);
    }
    auto *view = static_cast<FakeView *>(object_alloc(vc));
    view->visible = {0, 0, 1000, 1000};
    x = 2003;
    EXPECT_EQ(jpatcher_snappointtoobject(p(), &view->ob, &x, &y, 0, nullptr, 5, 1, &ex, JPATCHER_EDGE_LEFT),
              nullptr);
    EXPECT_DOUBLE_EQ(x, 2003);
    EXPECT_EQ(jpatcher_snappointtoobject(p(), &view->ob, &x, &y, 0, nullptr, 5, 1, &ex, 9), nullptr);
    object_free(&view->ob);

    // The cord A>B runs down and 5 off vertical: within tolerance 6, not 4.
    long io = 9, isinlet = -1;
    double mx, my, ox, oy;
    ASSERT_EQ(jpatcher_snapobjecttoconnection(p(), box("B"), 0, nullptr, 1, 1, 6, &io, &mx, &my, &isinlet,
                                              &ox, &oy),
              0);
    EXPECT_EQ(io, 0);
    EXPECT_EQ(isinlet, 1);
    EXPECT_DOUBLE_EQ(ox - mx, 5);
    jpatcher_snapobjecttoconnection(p(), box("B"), 0, nullptr, 1, 1, 4, &io, &mx, &my, &isinlet, &ox, &oy);
    EXPECT_EQ(io, -1);
    // Moving together with A: no snapping.
    jpatcher_snapobjecttoconnection(p(), box("B"), 2, v.data(), 1, 1, 6, &io, &mx, &my, &isinlet, &ox, &oy);
    EXPECT_EQ(io, -1);
    // With a midpoint the cord no longer counts.
    t_atom mid[2];
    atom_setfloat(mid, 100);
    atom_setfloat(mid + 1, 100);
    object_attr_setvalueof(jpatcher_get_firstline(p()), sym("midpoints"), 2, mid);
    ASSERT_EQ(jpatchline_get_nummidpoints(jpatcher_get_firstline(p())), 1);
    jpatcher_snapobjecttoconnection(p(), box("B"), 0, nullptr, 1, 1, 6, &io, &mx, &my, &isinlet, &ox, &oy);
    EXPECT_EQ(io, -1);
}

// The index a gesture snaps with answers as the whole list does: over a
// layout with overlapping boxes, one box larger than the cells, boxes left
// out as changed, with and without a view that shows part of the canvas,
// among every box and among the near ones.
TEST_F(BoxQueries, TheGestureIndexSnapsAsTheWholeListDoes)
{
    unsigned seed = 7;
    auto next = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % unsigned(n));
    };
    std::vector<std::string> boxes, names;
    for (int i = 0; i < 160; i++)
        names.push_back("S" + std::to_string(i));
    for (int i = 0; i < 150; i++) {
        // Columns and rows that line up, with some boxes off them.
        const int x = (i % 12) * 90 - 300 + (i % 5 == 0 ? next(7) : 0), y = (i / 12) * 60 - 100 + next(3);
        boxes.push_back(i == 40 ? boxjson(names[size_t(i)].c_str(), -500, 150, 3000, 30)
                                : boxjson(names[size_t(i)].c_str(), x, y, 40 + next(30), 20));
    }
    // Boxes over others with the same left edge: the front-most holding
    // the point wins.
    for (int i = 150; i < 160; i++)
        boxes.push_back(boxjson(names[size_t(i)].c_str(), ((i - 150) * 7 % 12) * 90 - 300,
                                ((i - 150) * 7 / 12) * 60 - 100 + 6, 50, 20));
    paste(patcherjson(boxes, {}));
    std::vector<t_atom> changed;
    for (int i = 3; i < 150; i += 17) {
        t_atom a;
        atom_setobj(&a, box(names[size_t(i)].c_str()));
        changed.push_back(a);
    }
    static t_kivclass *vc = nullptr;
    if (!vc) {
        vc = class_new("kvsnapindexview", nullptr, nullptr, sizeof(FakeView), nullptr, 0);
        class_addmethod(vc, as_method(fakeview_visible), "getvisiblecanvasrect", A_CANT, 0);
        class_register(sym("nobox"), vc);
    }
    auto *shown = static_cast<FakeView *>(object_alloc(vc));
    shown->visible = {-120, -40, 700, 380};
    t_symbol *pr = sym("patching_rect");
    for (t_object *view : {static_cast<t_object *>(nullptr), &shown->ob}) {
        SCOPED_TRACE(view ? "part in view" : "no view");
        t_snapindex index;
        index.build(p(), view, long(changed.size()), changed.data());
        int snapped = 0;
        for (int q = 0; q < 400; q++) {
            // Every other point is asked as a step asks, the rectangles
            // read once for all its questions.
            const bool step = q % 2 == 1;
            if (step)
                index.beginQueries();
            // Points near an edge of some box, and anywhere.
            t_rect r{};
            jbox_get_rect_for_sym(box(names[size_t(next(160))].c_str()), pr, &r);
            double x = q % 4 == 3 ? next(1400) - 400 : r.x + (q % 2 ? r.width : 0) + next(9) - 4;
            double y = q % 4 == 3 ? next(900) - 150 : r.y + (q % 3 ? r.height : 0) + next(9) - 4;
            if (q % 4 == 2) {
                // Inside, by the left edge.
                x = r.x + next(3);
                y = r.y + 1 + next(18);
            }
            // The near ones: every box around (x, y), the changed ones too,
            // as the patcher's rectangle test finds them.
            const t_rect around{x - 30, y - 30, 60, 60};
            long n = 0;
            t_atom *all = nullptr;
            ASSERT_EQ(jpatcher_getboxes(p(), &n, &all), 0);
            t_atom_long kept = n;
            jpatcher_rectintersectsboxrect(p(), const_cast<t_rect *>(&around), pr, &kept, all);
            std::vector<uint32_t> near;
            index.intersecting(around, near);
            long others = long(kept);
            std::vector<t_atom> listed(all, all + kept);
            jpatcher_excludeboxes(p(), long(changed.size()), changed.data(), &others, listed.data());
            ASSERT_EQ(near.size(), size_t(others));
            for (size_t k = 0; k < near.size(); k++)
                EXPECT_EQ(index.box(near[k]), atom_getobj(&listed[k]));
            for (long edge = JPATCHER_EDGE_LEFT; edge <= JPATCHER_EDGE_HCENTER; edge++)
                for (bool among : {false, true}) {
                    if (among && near.empty())
                        continue;
                    double wx = x, wy = y, gx = x, gy = y;
                    t_object *want = jpatcher_snappointtoobject(p(), view, &wx, &wy, among ? kept : 0,
                                                                among ? all : nullptr, 3,
                                                                long(changed.size()), changed.data(), edge);
                    t_object *got = index.snap(&gx, &gy, among ? &near : nullptr, 3, edge);
                    EXPECT_EQ(got, want) << "edge " << edge << " at " << x << ", " << y;
                    snapped += want != nullptr;
                    EXPECT_DOUBLE_EQ(gx, wx);
                    EXPECT_DOUBLE_EQ(gy, wy);
                }
            sysmem_freeptr(all);
            if (step)
                index.endQueries();
        }
        // The points do meet edges.
        EXPECT_GT(snapped, 500);
        // A box moved between two steps is met where it went.
        t_object *moved = box(names[28].c_str());
        t_rect was{};
        jbox_get_rect_for_sym(moved, pr, &was);
        index.beginQueries();
        double ax = was.x, ay = was.y + 1;
        index.snap(&ax, &ay, nullptr, 3, JPATCHER_EDGE_LEFT);
        index.endQueries();
        t_rect there = was;
        there.x += 37;
        jbox_set_rect_for_sym(moved, pr, &there);
        index.beginQueries();
        double wx = there.x + 1, wy = there.y + 1, gx = wx, gy = wy;
        t_object *want = jpatcher_snappointtoobject(p(), view, &wx, &wy, 0, nullptr, 3, long(changed.size()),
                                                    changed.data(), JPATCHER_EDGE_LEFT);
        EXPECT_NE(want, nullptr);
        EXPECT_EQ(index.snap(&gx, &gy, nullptr, 3, JPATCHER_EDGE_LEFT), want);
        EXPECT_DOUBLE_EQ(gx, wx);
        index.endQueries();
        jbox_set_rect_for_sym(moved, pr, &was);
    }
    object_free(&shown->ob);
}

} // namespace
