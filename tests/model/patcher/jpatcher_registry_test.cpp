// The boxes, cords and views of a patcher: stacking order, box ids that are
// never reused, the id table as a cache, cords by their ends, containment and
// the box of an object.
#include "tests/model/jpatcher_fakes.h"
#include "kiv_jpatcher_api.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace fakes;

namespace
{

class PatcherRegistry : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { jpatcher_api_init(); }
    void SetUp() override { p = new_patcher(); }
    void TearDown() override { object_free(p); }
    t_object *p = nullptr;
};

TEST_F(PatcherRegistry, NewBoxesGoToTheBackViewsToTheEnd)
{
    t_object *a = make_box(p, "obj-a");
    t_object *b = make_box(p, "obj-b");
    EXPECT_EQ(jpatcher_getnthobject(p, 0), b);
    EXPECT_EQ(jpatcher_getnthobject(p, 1), a);
    EXPECT_EQ(jpatcher_getnthobject(p, 2), nullptr);
    EXPECT_EQ(jpatcher_getnthobject(p, -1), nullptr);
    EXPECT_EQ(jpatcher_get_count(p), 2);
    EXPECT_EQ(jpatcher_get_firstobject(p), b);
    EXPECT_EQ(jpatcher_get_lastobject(p), a);

    long n = -1;
    t_atom *av = nullptr;
    ASSERT_EQ(jpatcher_getboxes(p, &n, &av), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(atom_getobj(av), b);
    EXPECT_EQ(atom_getobj(av + 1), a);
    sysmem_freeptr(av);
    EXPECT_EQ(jpatcher_getboxes(p, nullptr, &av), -1);
    EXPECT_EQ(jpatcher_getboxes(p, &n, nullptr), -1);

    t_object *v1 = static_cast<t_object *>(object_alloc(box_class()));
    t_object *v2 = static_cast<t_object *>(object_alloc(box_class()));
    jpatcher_linkview(p, v1);
    jpatcher_linkview(p, v2);
    EXPECT_EQ(linklist_getindex(jp(p)->views, 0), v1);
    EXPECT_EQ(linklist_getindex(jp(p)->views, 1), v2);
    jpatcher_unlinkview(p, v1);
    jpatcher_unlinkview(p, v1); // not there any more: nothing happens
    EXPECT_EQ(linklist_getsize(jp(p)->views), 1);
    jpatcher_unlinkview(p, v2);
    object_free(v1);
    object_free(v2);
}

TEST_F(PatcherRegistry, EmptyPatcherHasNoBoxArray)
{
    long n = -1;
    t_atom *av = reinterpret_cast<t_atom *>(1);
    EXPECT_EQ(jpatcher_getboxes(p, &n, &av), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(av, nullptr);
}

TEST_F(PatcherRegistry, BoxIdsFollowThePrefixAndAreNeverReused)
{
    struct Case {
        const char *prefix;
        const char *first, *second;
    } cases[] = {{"", "obj-1", "obj-2"}, {"a", "obj-a-1", "obj-a-2"}};
    for (const auto &c : cases) {
        t_object *q = new_patcher();
        jp(q)->boxidprefix = gensym(c.prefix);
        EXPECT_EQ(jpatcher_newobjid(q), gensym(c.first));
        EXPECT_EQ(jpatcher_newobjid(q), gensym(c.second));
        object_free(q);
    }

    // obj-3 deleted while the next number is 4: the next box gets obj-4.
    for (int i = 1; i <= 3; i++)
        make_box(p, jpatcher_newobjid(p)->name);
    t_object *third = jpatcher_getboxfromid(p, gensym("obj-3"));
    ASSERT_NE(third, nullptr);
    object_free(third);
    EXPECT_EQ(jpatcher_getboxfromid(p, gensym("obj-3")), nullptr);
    EXPECT_EQ(jpatcher_newobjid(p), gensym("obj-4"));

    // obj-5 pasted in while the counter stands at 5: the next box skips it.
    make_box(p, "obj-5");
    EXPECT_EQ(jpatcher_newobjid(p), gensym("obj-6"));
}

TEST_F(PatcherRegistry, ManyCreationsAndDeletionsNeverRepeatAnId)
{
    std::set<std::string> seen;
    for (int i = 0; i < 300; i++) {
        t_symbol *id = jpatcher_newobjid(p);
        EXPECT_TRUE(seen.insert(id->name).second) << id->name;
        t_object *b = make_box(p, id->name);
        if (i % 3)
            object_free(b);
    }
}

// A linked box enters the id table, so that lookups (and the misses of the
// new ids a paste asks for) need no walk over the boxes.
TEST_F(PatcherRegistry, IdTableHoldsEveryLinkedBox)
{
    t_object *b = make_box(p, "obj-9");
    t_object *cached = nullptr;
    EXPECT_EQ(hashtab_lookup(jp(p)->boxids, gensym("obj-9"), &cached), 0);
    EXPECT_EQ(cached, b);
    EXPECT_EQ(jpatcher_getboxfromid(p, gensym("obj-9")), b);
    EXPECT_EQ(jpatcher_getboxfromid(p, gensym("obj-404")), nullptr);
    EXPECT_EQ(jpatcher_getboxfromid(p, nullptr), nullptr);
    // Two boxes that share an id: the table holds the later one, and once
    // that one goes the first is still found, by a walk that enters it again.
    t_object *twin = make_box(p, "obj-9");
    EXPECT_EQ(jpatcher_getboxfromid(p, gensym("obj-9")), twin);
    object_free(twin);
    EXPECT_EQ(jpatcher_getboxfromid(p, gensym("obj-9")), b);
    EXPECT_EQ(hashtab_getsize(jp(p)->boxids), 1);

    // A box whose id changed after it was cached leaves no entry behind.
    reinterpret_cast<t_jbox *>(b)->id = gensym("obj-10");
    object_free(b);
    EXPECT_EQ(jpatcher_getboxfromid(p, gensym("obj-9")), nullptr);
    EXPECT_EQ(hashtab_getsize(jp(p)->boxids), 0);
}

TEST_F(PatcherRegistry, UnlinkingDuringTeardownLeavesTheLists)
{
    t_object *b = make_box(p, "obj-1");
    t_object *c = make_cord(p, b, 0, b, 0);
    t_object *v = static_cast<t_object *>(object_alloc(box_class()));
    jpatcher_linkview(p, v);
    jp(p)->freeing = 1;
    jpatcher_unlinkbox(p, b);
    jpatcher_unlinkline(p, c);
    jpatcher_unlinkview(p, v);
    jp(p)->freeing = 0;
    EXPECT_EQ(linklist_getsize(jp(p)->boxes), 1);
    EXPECT_EQ(linklist_getsize(jp(p)->lines), 1);
    EXPECT_EQ(linklist_getsize(jp(p)->views), 1);
    jpatcher_unlinkview(p, v);
    object_free(v);
}

TEST_F(PatcherRegistry, CordsAreFoundByTheirEnds)
{
    t_object *a = make_box(p, "obj-1");
    t_object *b = make_box(p, "obj-2");
    t_object *c1 = make_cord(p, a, 0, b, 1);
    t_object *c2 = make_cord(p, a, 1, b, 0);
    EXPECT_EQ(jpatcher_getpatchline(p, a, 0, b, 1), c1);
    EXPECT_EQ(jpatcher_getpatchline(p, a, 1, b, 0), c2);
    EXPECT_EQ(jpatcher_getpatchline(p, a, 0, b, 0), nullptr);
    EXPECT_EQ(jpatcher_getpatchline(p, b, 0, a, 1), nullptr);
    EXPECT_EQ(jpatcher_get_firstline(p), c2);

    t_atom ends[4];
    atom_setobj(ends, a);
    atom_setlong(ends + 1, 0);
    atom_setobj(ends + 2, b);
    atom_setlong(ends + 3, 1);
    EXPECT_TRUE(jpatcher_findline(c1, ends));
    EXPECT_FALSE(jpatcher_findline(c2, ends));
    atom_setfloat(ends + 1, 0.0); // the outlet must be a long atom
    EXPECT_FALSE(jpatcher_findline(c1, ends));

    // By the objects the boxes hold: the inlet is not compared.
    reinterpret_cast<t_jbox *>(a)->heldobject = a;
    reinterpret_cast<t_jbox *>(b)->heldobject = b;
    void *args[3] = {a, b, reinterpret_cast<void *>(static_cast<t_atom_long>(0))};
    EXPECT_TRUE(jpatcher_linefromobjects_cb(c1, args));
    EXPECT_FALSE(jpatcher_linefromobjects_cb(c2, args));
}

TEST_F(PatcherRegistry, ForegroundAndBackgroundCounts)
{
    t_object *boxes[] = {make_box(p, "obj-1", 0), make_box(p, "obj-2", 1), make_box(p, "obj-3", 1)};
    long fg = 0, bg = 0;
    for (t_object *b : boxes) {
        jpatcher_countfgboxes(b, &fg);
        jpatcher_countbgboxes(b, &bg);
    }
    EXPECT_EQ(fg, 1);
    EXPECT_EQ(bg, 2);
}

TEST_F(PatcherRegistry, BoxOfAnObjectAndContainment)
{
    t_object *outer = p;
    t_object *box = make_box(outer, "obj-1");
    t_object *held = static_cast<t_object *>(object_alloc(box_class()));
    reinterpret_cast<t_jbox *>(box)->heldobject = held;
    object_obex_store(held, gensym("#B"), box);
    EXPECT_EQ(jpatcher_getjboxfromobj(nullptr, held), box);
    EXPECT_EQ(jpatcher_getjboxfromobj(outer, box), nullptr);

    t_object *inner = new_patcher();
    t_object *innermost = new_patcher();
    jp(inner)->box = box;
    t_object *innerbox = make_box(inner, "obj-1");
    jp(innermost)->box = innerbox;
    reinterpret_cast<t_jbox *>(innerbox)->heldobject = innerbox;

    EXPECT_EQ(jpatcher_getparentpatcher(inner), outer);
    EXPECT_EQ(jpatcher_get_parentpatcher(innermost), inner);
    EXPECT_EQ(jpatcher_getparentpatcher(outer), nullptr);
    t_symbol *cls = gensym("jpatcher_test_box");
    EXPECT_EQ(jpatcher_containedwithin(innermost, cls, 1), 1);
    reinterpret_cast<t_jbox *>(innerbox)->heldobject = innermost; // an object box holding a patcher
    EXPECT_EQ(jpatcher_containedwithin(innermost, cls, 1), 0);
    EXPECT_EQ(jpatcher_containedwithin(innermost, cls, 0), 1);
    EXPECT_EQ(jpatcher_containedwithin(outer, cls, 0), 0);

    // Apart again before anything is freed, so that no box holds a freed object.
    reinterpret_cast<t_jbox *>(innerbox)->heldobject = nullptr;
    jp(innermost)->box = nullptr;
    jp(inner)->box = nullptr;
    object_free(innermost);
    object_free(inner);
    reinterpret_cast<t_jbox *>(box)->heldobject = nullptr;
    object_free(held);
}

} // namespace
