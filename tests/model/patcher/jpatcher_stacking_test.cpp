// Set operations on boxes: a set brought to the front or sent to the back
// keeps its own order, moving a set carries the cords among its boxes,
// sizing refuses short arguments, the span of a set leaves hidden boxes out
// in a locked view, and scaling clips its factor.
#include "tests/model/edits_fixture.h"
#include "model/patcher/jpatcher_script.h"
#include "model/boxes/jbox_order.h"

namespace
{
using namespace editstest;

class Stacking : public EditsFixture
{
  protected:
    void SetUp() override
    {
        EditsFixture::SetUp();
        jpatcher_script_init();
    }

    // Back to front: A B C D E, no background boxes.
    void five()
    {
        paste(patcherjson(
            {boxjson("E", 200), boxjson("D", 150), boxjson("C", 100), boxjson("B", 50), boxjson("A", 0)},
            {}));
        ASSERT_EQ(order(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    }

    // Through the class, so that the message table points at the handler;
    // the result straight from it.
    long send(const char *msg, std::vector<t_atom> atoms)
    {
        using t_fn = long (*)(t_object *, t_symbol *, long, t_atom *);
        method m = zgetfn(p(), sym(msg));
        EXPECT_NE(m, nullptr) << msg;
        if (!m)
            return -100;
        return reinterpret_cast<t_fn>(reinterpret_cast<void (*)()>(m))(p(), sym(msg), long(atoms.size()),
                                                                       atoms.data());
    }

    t_atom boxatom(const char *id)
    {
        t_atom a;
        atom_setobj(&a, box(id));
        return a;
    }
};

// A patcher view stand-in with the two attributes the span reads.
struct FakeView {
    t_object ob;
    t_atom_long locked;
    t_atom_long presentation;
};

t_object *new_view(long locked)
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("kvspantestview", nullptr, nullptr, sizeof(FakeView), nullptr, 0);
        class_addattr(
            k, attr_offset_new("locked", gensym("long"), 0, nullptr, nullptr, offsetof(FakeView, locked)));
        class_addattr(k, attr_offset_new("presentation", gensym("long"), 0, nullptr, nullptr,
                                         offsetof(FakeView, presentation)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *v = static_cast<FakeView *>(object_alloc(c));
    v->locked = locked;
    v->presentation = 0;
    return &v->ob;
}

t_atom symatom(const char *s)
{
    t_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

t_atom num(double v)
{
    t_atom a;
    atom_setfloat(&a, v);
    return a;
}

TEST_F(Stacking, ASetKeepsItsOrderAndTheOthersKeepTheirs)
{
    struct Case {
        const char *msg;
        std::vector<std::string> after;
    };
    const std::vector<Case> cases = {
        {"bringtofront", {"A", "C", "E", "B", "D"}},
        {"sendtoback", {"B", "D", "A", "C", "E"}},
        {"bringforward", {"A", "C", "B", "E", "D"}},
        {"sendbackward", {"B", "A", "D", "C", "E"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.msg);
        for (t_object *b : members(m_patcher->boxes))
            jpatcher_deleteobj(p(), b);
        five();
        // The set named out of its order, and once twice.
        send(c.msg, {boxatom("D"), boxatom("B"), boxatom("D")});
        EXPECT_EQ(order(), c.after);
    }
}

// Background boxes of the set come to the front of the background only,
// each layer's moved boxes in their present order, as if each were brought
// to the front in turn; every moved box is told of once, in that order.
TEST_F(Stacking, ASetWithBackgroundBoxesComesFrontInEachLayer)
{
    five();
    jbox_setbackground(box("C"), 1);
    jbox_setbackground(box("E"), 1);
    ASSERT_EQ(order(), (std::vector<std::string>{"E", "C", "A", "B", "D"}));
    jpatcher_flushnotifications(p());
    struct Case {
        std::vector<const char *> set;
        std::vector<std::string> after;
    };
    const std::vector<Case> cases = {
        {{"A", "E"}, {"C", "E", "B", "D", "A"}},
        {{"D", "C", "B"}, {"E", "C", "A", "B", "D"}},
        {{"B", "C", "E", "A"}, {"E", "C", "D", "A", "B"}},
        {{"B", "A"}, {"E", "C", "D", "A", "B"}}, // in place already
        {{"D", "E", "A", "B"}, {"C", "E", "D", "A", "B"}},
    };
    for (const Case &k : cases) {
        std::vector<t_atom> set;
        for (const char *id : k.set)
            set.push_back(boxatom(id));
        EXPECT_EQ(send("bringtofront", set), 0);
        EXPECT_EQ(order(), k.after);
        EXPECT_EQ(jpatcher_get_count(p()), 5);
    }
}

TEST_F(Stacking, BackgroundFlagsFollowTheSet)
{
    five();
    send("includebg", {boxatom("C"), boxatom("E")});
    EXPECT_TRUE(jbox_get_background(box("C")));
    EXPECT_TRUE(jbox_get_background(box("E")));
    EXPECT_FALSE(jbox_get_background(box("A")));
    send("excludebg", {boxatom("C")});
    EXPECT_FALSE(jbox_get_background(box("C")));
    EXPECT_TRUE(jbox_get_background(box("E")));
}

TEST_F(Stacking, MovingASetCarriesOnlyTheCordsAmongItsBoxes)
{
    paste(patcherjson({boxjson("A", 0, 0), boxjson("B", 100, 100), boxjson("C", 300, 0)},
                      {linejson("A", 0, "B", 0), linejson("A", 1, "C", 0)}));
    auto *inner = reinterpret_cast<t_jpatchline *>(jpatcher_linefromobjects(p(), box("A"), box("B"), 0, 0));
    auto *outer = reinterpret_cast<t_jpatchline *>(jpatcher_linefromobjects(p(), box("A"), box("C"), 1, 0));
    ASSERT_TRUE(inner && outer);
    jpatchline_insertsegment(inner, 0, 50, 60);
    jpatchline_insertsegment(outer, 0, 150, 60);
    ASSERT_TRUE(inner->midpoints && outer->midpoints);
    const double inner_x = inner->midpoints->points[0], outer_x = outer->midpoints->points[0];

    EXPECT_EQ(send("moveboxes",
                   {symatom("patching_rect"), num(10), num(0), boxatom("A"), boxatom("B"), symatom("nobox")}),
              0);
    t_rect r{};
    jbox_get_patching_rect(box("A"), &r);
    EXPECT_DOUBLE_EQ(r.x, 10);
    jbox_get_patching_rect(box("B"), &r);
    EXPECT_DOUBLE_EQ(r.x, 110);
    EXPECT_DOUBLE_EQ(inner->midpoints->points[0], inner_x + 10);
    EXPECT_DOUBLE_EQ(outer->midpoints->points[0], outer_x);

    EXPECT_EQ(send("moveboxes", {symatom("patching_rect"), num(10), num(0)}), -1);
}

TEST_F(Stacking, SizingNeedsFourAtoms)
{
    five();
    t_rect before{}, after{};
    jbox_get_patching_rect(box("A"), &before);
    EXPECT_EQ(send("sizeboxes", {symatom("patching_rect"), num(5), num(5)}), -1);
    jbox_get_patching_rect(box("A"), &after);
    EXPECT_DOUBLE_EQ(after.width, before.width);
    EXPECT_EQ(send("sizeboxes", {symatom("patching_rect"), num(5), num(7), boxatom("A")}), 0);
    jbox_get_patching_rect(box("A"), &after);
    EXPECT_DOUBLE_EQ(after.width, before.width + 5);
    EXPECT_DOUBLE_EQ(after.height, before.height + 7);
}

TEST_F(Stacking, SpanOfASetLeavesOutBoxesHiddenInALockedView)
{
    paste(patcherjson(
        {boxjson("A", 0, 0, 40, 20), boxjson("B", 100, 100, 40, 20), boxjson("H", 500, 500, 40, 20)}, {}));
    t_object *boxes[3] = {box("A"), box("B"), box("H")};
    t_rect r{};
    ASSERT_EQ(jpatcher_boxspan(p(), nullptr, 3, boxes, &r), 0);
    EXPECT_DOUBLE_EQ(r.width, 540);
    // Every box when the count is 0; an empty patcher spans nothing.
    ASSERT_EQ(jpatcher_boxspan(p(), nullptr, 0, nullptr, &r), 0);
    EXPECT_DOUBLE_EQ(r.height, 520);

    jbox_set_hidden(box("H"), 1);
    t_object *locked = new_view(1), *unlocked = new_view(0);
    ASSERT_EQ(jpatcher_boxspan(p(), locked, 3, boxes, &r), 0);
    EXPECT_DOUBLE_EQ(r.width, 140);
    ASSERT_EQ(jpatcher_boxspan(p(), unlocked, 3, boxes, &r), 0);
    EXPECT_DOUBLE_EQ(r.width, 540);
    object_free(locked);
    object_free(unlocked);
}

TEST_F(Stacking, AnEmptyPatcherSpansNothing)
{
    t_rect r{1, 2, 3, 4};
    ASSERT_EQ(jpatcher_boxspan(p(), nullptr, 0, nullptr, &r), 0);
    EXPECT_DOUBLE_EQ(r.x + r.y + r.width + r.height, 0);
}

TEST_F(Stacking, ScaleClipsItsFactorAndScalesFromTheCurrentOne)
{
    paste(patcherjson({boxjson("A", 10, 20, 40, 20)}, {}));
    struct Case {
        double factor;
        double width;
    };
    // Each case starts where the one before left off.
    const std::vector<Case> cases = {{20, 400}, {0.5, 40}, {2, 80}, {2, 80}, {4, 160}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.factor);
        jpatcher_scale(p(), c.factor);
        t_rect r{};
        jbox_get_patching_rect(box("A"), &r);
        EXPECT_DOUBLE_EQ(r.width, c.width);
    }
}

} // namespace
