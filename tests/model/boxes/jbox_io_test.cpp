// The inlets and outlets a box shows: counting and indexing, placement along
// the box's edges, the order an outlet visits its connections, renumbering
// cords when a box's inlets change, and whether an outlet may connect.
#include "tests/model/jbox_test_support.h"

#include <cstdio>

using namespace jboxtest;

namespace
{

// A cord record the box code reads by its fields.
t_kivclass *cord_class()
{
    // The static local is set on the first call alone, so the class is created and registered once
    // however many cords the tests make.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("jboxtest_cord", nullptr, nullptr, sizeof(t_jpatchline), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class BoxIo : public BoxFixture
{
  protected:
    // The inlets argument counts those beyond the implicit first one, so 2 gives a box with three.
    // The top is fixed at 0 and the height at 20, which puts the bottom edge, where outlets sit,
    // at y = 20.
    t_object *box_with(t_jpatcher *p, double x, double width, long inlets, long outlets)
    {
        char attrs[256];
        snprintf(attrs, sizeof attrs, "@patching_rect %g 0 %g 20 @test_inlets %ld @test_outlets %ld", x,
                 width, inlets, outlets);
        return make(p, attrs);
    }

    // Fills in both the numbers and the pointers of each end and appends the record to the
    // patcher's lines. It makes no outlet_add call, so such a cord is there for code that walks
    // the lines, not in the outlet's own connection list.
    t_jpatchline *cord(t_jpatcher *p, t_object *from, long outlet, t_object *to, long inlet)
    {
        auto *l = static_cast<t_jpatchline *>(object_alloc(cord_class()));
        l->box1 = from;
        l->outletnum = outlet;
        l->box2 = to;
        l->inletnum = inlet;
        l->outlet = static_cast<t_outlet *>(jbox_getoutlet(from, outlet));
        l->inlet = jbox_getinlet(to, inlet);
        linklist_append(p->lines, l);
        return l;
    }

    static t_rect place(t_object *b, long n, long isoutlet)
    {
        // Starting at -1 makes a call that reports success without filling in the rectangle show
        // up in the caller's comparison.
        t_rect r = {-1, -1, -1, -1};
        EXPECT_EQ(jbox_ioplacement(b, nullptr, n, &r, nullptr, isoutlet), 0);
        return r;
    }
};

TEST_F(BoxIo, CountsAndIndexesCountTheImplicitFirstInlet)
{
    t_jpatcher *p = patcher();
    t_object *b = box_with(p, 0, 50, 2, 3);
    EXPECT_EQ(jbox_numinlets(b), 3);
    EXPECT_EQ(jbox_numoutlets(b), 3);
    EXPECT_EQ(jbox_getinlet(b, 0), b);
    void *second = jbox_getinlet(b, 1);
    ASSERT_NE(second, nullptr);
    // Inlet indexes match the numbers given to jbox_getinlet, but outlet indexes start at 1:
    // outlet 2 below reports 3, which leaves 0 to mean that the pointer is not an outlet of this
    // box.
    EXPECT_EQ(jbox_getinletindex(b, second), 1);
    EXPECT_EQ(jbox_getinlet(b, 3), nullptr);
    EXPECT_EQ(jbox_getoutletindex(b, jbox_getoutlet(b, 2)), 3);
    EXPECT_EQ(jbox_getoutlet(b, 3), nullptr);
    EXPECT_EQ(jbox_getoutletindex(b, second), 0);
    EXPECT_EQ(object_attr_getlong(b, sym("numinlets")), 3);
    EXPECT_EQ(object_attr_getlong(b, sym("numoutlets")), 3);
}

TEST_F(BoxIo, PlacementFollowsTheWorkedExamples)
{
    t_jpatcher *p = patcher();
    // Two inlets on a box 20 wide: width 4, margin 8, lefts 6 and 10.
    t_object *two = box_with(p, 0, 20, 1, 0);
    // The centres are at 8 and 12, so the lefts are 8 - 4/2 = 6 and 12 - 4/2 = 10. The height of 8
    // is centred on the top edge, hence y = -4.
    EXPECT_TRUE(rect_is(place(two, 0, 0), 6, -4, 4, 8));
    EXPECT_TRUE(rect_is(place(two, 1, 0), 10, -4, 4, 8));
    // One inlet on a box 12 wide: left 3, width 6.
    t_object *one = box_with(p, 0, 12, 0, 1);
    EXPECT_TRUE(rect_is(place(one, 0, 0), 3, -4, 6, 8));
    // Outlets sit on the bottom edge; a wide box gives the target width.
    t_object *wide = box_with(p, 0, 200, 0, 3);
    EXPECT_TRUE(rect_is(place(wide, 0, 1), 6, 16, 7, 8));
    // The first centre is 6 + 7/2 = 9.5 from the left edge and the last is as far from the right
    // one, which leaves 200 - 19 = 181 between them and gives a left of 187.
    const t_rect last = place(wide, 2, 1);
    EXPECT_DOUBLE_EQ(last.x, 9.5 + 181 - 3.5);
    double extra = 0;
    t_rect r;
    EXPECT_EQ(jbox_ioplacement(wide, nullptr, 0, &r, &extra, 1), 0);
    EXPECT_EQ(extra, 3.0);
    // Three outlets are numbered 0 to 2, so 3 is the first number refused. A null rectangle is
    // refused even when the number is valid.
    EXPECT_EQ(jbox_ioplacement(wide, nullptr, 3, &r, nullptr, 1), -1);
    EXPECT_EQ(jbox_ioplacement(wide, nullptr, 0, nullptr, nullptr, 1), -1);
    // The smallest width that fits: N = 3, 7 * 0.5 * 2 + 3 * 7 + 12.
    EXPECT_EQ(jbox_iowidth(wide), 7 + 21 + 12);
}

TEST_F(BoxIo, ThousandsOfOutletsArePlacedWithoutFault)
{
    t_jpatcher *p = patcher();
    t_object *b = box_with(p, 0, 100, 0, 3000);
    ASSERT_EQ(jbox_numoutlets(b), 3000);
    // At a width of 4, 3000 outlets side by side would need 12000 units, so on a box 100 wide they
    // overlap and keep that width.
    for (long n : {0L, 1L, 1500L, 2999L}) {
        const t_rect r = place(b, n, 1);
        EXPECT_GE(r.x, 0) << n;
        EXPECT_EQ(r.width, 4) << n;
    }
    EXPECT_GT(jbox_iowidth(b), 100);
}

TEST_F(BoxIo, AnOutletSendsFirstToTheBoxFurtherRight)
{
    t_jpatcher *p = patcher();
    t_object *src = box_with(p, 0, 50, 0, 1);
    t_object *left = box_with(p, 50, 50, 0, 0);
    t_object *right = box_with(p, 100, 50, 0, 0);
    auto *o = static_cast<t_outlet *>(jbox_getoutlet(src, 0));
    ASSERT_EQ(outlet_add(o, right), 0);
    ASSERT_EQ(outlet_add(o, left), 0); // newest first: left, right
    ASSERT_EQ(o->o_connections->d_x1, left);
    // Sorting relinks the list by descending x, 100 before 50, and the checks follow the links in
    // both directions.
    jbox_sort_outlet(src, o);
    EXPECT_EQ(o->o_connections->d_x1, right);
    EXPECT_EQ(o->o_connections->d_next->d_x1, left);
    EXPECT_EQ(o->o_connections->d_next->d_prev, o->o_connections);
    // Same x: the lower one first.
    jbox_setrect(left, sym("patching_rect"), 100, 80, 50, 20);
    jbox_sort_outlet(src, o);
    EXPECT_EQ(o->o_connections->d_x1, left);
    // These connections were made directly with outlet_add, so the test takes them out itself
    // while both target boxes still exist.
    outlet_rm(o, left);
    outlet_rm(o, right);
}

TEST_F(BoxIo, CordsKeepTheirInletWhenAnInletIsAddedAfterIt)
{
    t_jpatcher *p = patcher();
    t_object *src = box_with(p, 0, 50, 0, 1);
    t_object *dst = box_with(p, 100, 80, 2, 0);
    t_jpatchline *l = cord(p, src, 0, dst, 2);
    ASSERT_NE(l->inlet, nullptr);
    // Drops the notices from making the boxes, so the count below covers just the change between
    // begin and end.
    heard().clear();
    jbox_dynlet_begin(dst);
    inlet_append(dst, nullptr, nullptr, nullptr);
    jbox_dynlet_end(dst);
    EXPECT_EQ(jbox_numinlets(dst), 4);
    // The box had inlets 0 to 2 and the appended one becomes 3, so the cord's number stays right
    // and its pointer must be what the box now returns for 2.
    EXPECT_EQ(l->inletnum, 2);
    EXPECT_EQ(l->inlet, jbox_getinlet(dst, 2));
    EXPECT_EQ(count_heard(dst, "inletoutlet"), 1);
    EXPECT_EQ(jbox_io_isconnected(dst, 2, 0), 1);
    EXPECT_EQ(jbox_io_isconnected(dst, 3, 0), 0);
    EXPECT_EQ(jbox_io_isconnected(src, 0, 1), 1);
    linklist_clear(p->lines);
}

// The accept method is a plain function with no access to the test, so its answer sits here, where
// the test can change it between calls.
long s_accept_answer = 1;
t_atom_long accept(t_object *, t_object *, long, long, void *, void *)
{
    return s_accept_answer;
}

TEST_F(BoxIo, CanConnectRules)
{
    static t_kivclass *picky = [] {
        t_kivclass *k = make_ui_class("jboxtestpicky", 0, false);
        class_addmethod(k, as_method(accept), "connectionaccept", A_CANT, 0);
        return k;
    }();
    t_jpatcher *p = patcher();
    t_object *src = box_with(p, 0, 50, 0, 2);
    t_object *dst = box_with(p, 100, 50, 1, 0);
    t_object *none = box_with(p, 200, 50, 0, 0);
    // The flags take effect when a box is made, so they are cleared for this one box and put back
    // straight after.
    creation_flags() = 0; // no implicit first inlet
    t_object *deaf = box_with(p, 300, 50, 0, 0);
    creation_flags() = JBOX_FLAG_DRAWFIRSTIN;

    struct Row {
        t_object *in, *out;
        long outlet, inlet, want;
    };
    // A number of -1 leaves that end open. One given end is enough if the other box has something
    // to connect to: outlet 0 with no inlet named passes for dst and fails for deaf.
    const Row rows[] = {
        {dst, src, 0, 0, 1},     {dst, src, 1, 1, 1},   {dst, src, 2, 0, 0}, // outlet missing
        {dst, src, 0, 2, 0},                                                 // inlet missing
        {dst, src, -1, -1, 0},                                               // neither given
        {dst, src, 0, -1, 1},    {dst, src, -1, 1, 1},  {src, src, 0, 0, 0}, // same box
        {none, src, 0, 0, 1},    {deaf, src, 0, -1, 0},                      // no inlets
        {dst, none, -1, 0, 0},                                               // no outlets
        {dst, nullptr, 0, 0, 0},
    };
    for (const Row &r : rows)
        EXPECT_EQ(jbox_outletcanconnecttoinlet(r.in, r.out, r.outlet, r.inlet), r.want)
            << r.outlet << " -> " << r.inlet;

    t_dictionary *d = dictionary_new();
    t_atom rect[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(rect + i, 20);
    dictionary_appendatoms(d, sym("patching_rect"), 4, rect);
    dictionary_appendlong(d, sym("test_outlets"), 1);
    t_object *asker = make_from(p, d, picky);
    object_free(d);
    // The numbers in both calls fit the rules above, so the result depends on the connectionaccept
    // method of the box that owns the outlet.
    s_accept_answer = 0;
    EXPECT_EQ(jbox_outletcanconnecttoinlet(dst, asker, 0, 0), 0);
    s_accept_answer = 1;
    EXPECT_EQ(jbox_outletcanconnecttoinlet(dst, asker, 0, 0), 1);
}

TEST_F(BoxIo, DrawParametersComeFromThePatcher)
{
    t_jpatcher *p = patcher();
    p->drawinletheight = 5;
    p->drawcornersize = 2;
    creation_flags() = JBOX_FLAG_NODRAWBORDER;
    t_object *b = box_with(p, 0, 50, 0, 0);
    t_jboxdrawparams d{};
    // A marker in a field the call has no value for, which must come back unchanged.
    d.reserved = 9;
    jbox_getdrawparams(b, nullptr, &d);
    EXPECT_EQ(d.inletheight, 5);
    EXPECT_EQ(d.cornersize, 2);
    EXPECT_EQ(d.borderthickness, 0);
    EXPECT_EQ(d.reserved, 9);
}

} // namespace
