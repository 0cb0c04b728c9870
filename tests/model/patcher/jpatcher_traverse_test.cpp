// Walks over patcher trees built from patcher records, boxes holding
// recording objects and objects that list subpatchers: the visiting orders
// and flags, the loadbang passes, find, hit testing and the searches for
// connected and neighbouring boxes.
#include "kiv_jbox.h"
#include "kiv_jpatchline.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_traverse.h"
#include "model/patcher/jpatcher_window.h"
#include "model/document/patcher_load.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace
{

// One log shared by all recording objects, so it shows the order of messages across boxes and
// patchers. Tests clear it between steps; otherwise earlier messages would count towards the next
// expectation.
std::vector<std::string> g_heard;

// An object of a named class that records the messages it hears and lists
// the patchers it holds as its subpatchers.
struct t_thing {
    t_object ob;
    // The pointer is kept, not the characters, so a label must outlive the object. The tests pass
    // string literals.
    const char *label;
    // Filled by hold(). A slot that was never filled must be null, since thing_subpatcher returns
    // it as it stands.
    t_object *subs[3];
};

void thing_loadbang(t_thing *x)
{
    g_heard.push_back(std::string("loadbang ") + x->label);
}
void thing_closebang(t_thing *x, t_symbol *)
{
    g_heard.push_back(std::string("closebang ") + x->label);
}
void thing_freebang(t_thing *x)
{
    g_heard.push_back(std::string("freebang ") + x->label);
}
void *thing_subpatcher(t_thing *x, long index, void *)
{
    // Any index outside 0 to 2 answers null instead of reading past the array.
    return (index >= 0 && index < 3) ? x->subs[index] : nullptr;
}

// The same recording behaviour can be registered under any name, which lets a test make a "preset"
// or a "loadbang" whose class name alone sets it apart. A name already registered is reused, so it
// must be one whose objects are laid out as t_thing: box() casts to that type and writes a label.
t_kivclass *thing_class(const char *name)
{
    t_kivclass *c = class_findbyname(gensym("nobox"), gensym(name));
    if (c)
        return c;
    c = class_new(name, nullptr, nullptr, long(sizeof(t_thing)), nullptr, 0);
    class_addmethod(c, as_method(thing_loadbang), "loadbang", 0);
    class_addmethod(c, as_method(thing_closebang), "closebang", A_SYM, 0);
    class_addmethod(c, as_method(thing_freebang), "freebang", 0);
    class_addmethod(c, as_method(thing_subpatcher), "subpatcher", A_CANT, 0);
    class_register(gensym("nobox"), c);
    return c;
}

// The text field of a box: it answers its text.
struct t_field {
    t_object ob;
    char *text;
};
// Hands out the field's own pointer, not a copy, and a length without the terminating zero.
void field_gettextptr(t_field *x, char **text, long *size)
{
    *text = x->text;
    *size = long(std::strlen(x->text));
}
t_kivclass *field_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("travtest_field", nullptr, nullptr, long(sizeof(t_field)), nullptr, 0);
        class_addmethod(k, as_method(field_gettextptr), "gettextptr", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

t_kivclass *box_class()
{
    // The class has the size of a real box but no methods or constructor; whatever the walks read
    // from a box is filled in by the fixture.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("travtest_box", nullptr, nullptr, long(sizeof(t_jbox)), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

t_kivclass *cord_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("travtest_cord", nullptr, nullptr, long(sizeof(t_jpatchline)), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Builds patcher trees by hand, without a file or the normal box constructors. The patchers are
// owned by one vector and all other objects by a second one, and TearDown empties both, so a test
// needs to free only what it allocates outside these helpers.
class Tree : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        jpatcher_initclass();
        patcher_load_init();
    }
    void SetUp() override { g_heard.clear(); }
    void TearDown() override
    {
        // Goes from the newest patcher to the oldest, and all patchers go before the boxes and
        // cords that their lists refer to.
        for (auto it = patchers.rbegin(); it != patchers.rend(); ++it) {
            // The boxes are freed with their list; the objects and fields here.
            jpatcher_freefields(*it);
            object_free(*it);
        }
        for (t_object *o : others)
            object_free(o);
    }

    t_jpatcher *patcher(const char *name)
    {
        auto *p = static_cast<t_jpatcher *>(object_alloc(s_jpatcher_class));
        jpatcher_initfields(p, nullptr);
        p->name = gensym(name);
        p->patcherid = jpatcher_nextpatcherid();
        // Boxes and cords are also recorded in "others", which frees them. The lists must
        // therefore only refer to them, or each would be freed twice.
        linklist_flags(p->boxes, CONTAINER_FLAG_REF);
        linklist_flags(p->lines, CONTAINER_FLAG_REF);
        patchers.push_back(p);
        return p;
    }

    // A box at the front of p holding a new object of the class.
    t_jbox *box(t_jpatcher *p, const char *cls, const char *label, t_rect r = {0, 0, 50, 20})
    {
        auto *b = static_cast<t_jbox *>(object_alloc(box_class()));
        auto *o = static_cast<t_thing *>(object_alloc(thing_class(cls)));
        o->label = label;
        b->patcher = &p->ob;
        b->heldobject = &o->ob;
        // Both modes get the same rectangle, so a position test does not depend on whether the
        // view is in presentation mode.
        b->patching_rect = r;
        b->presentation_rect = r;
        b->varname = gensym("");
        // A box labelled "plus" gets the id "obj-plus", the form in which the find test reads its
        // results.
        b->id = gensym((std::string("obj-") + label).c_str());
        linklist_append(p->boxes, b);
        others.push_back(&b->ob);
        others.push_back(&o->ob);
        return b;
    }

    // Links both ways: the walks go down through the held object's slot and up through the
    // subpatcher's box. Holding one subpatcher in two boxes leaves the upward link at the later
    // box. The slot must be 0 to 2; it is not checked here.
    void hold(t_jbox *b, t_jpatcher *sub, int slot = 0)
    {
        reinterpret_cast<t_thing *>(b->heldobject)->subs[slot] = &sub->ob;
        sub->box = &b->ob;
    }

    void text(t_jbox *b, const char *t)
    {
        auto *f = static_cast<t_field *>(object_alloc(field_class()));
        // The text is borrowed, and the cast only fits the field's type: string literals are
        // passed in, so nothing may write through it.
        f->text = const_cast<char *>(t);
        b->textfield = &f->ob;
        others.push_back(&f->ob);
    }

    void cord(t_jpatcher *p, t_jbox *from, t_jbox *to)
    {
        auto *c = static_cast<t_jpatchline *>(object_alloc(cord_class()));
        // The direction matters: box1 is the source and box2 the destination, and the search for
        // connected boxes follows them that way.
        c->box1 = &from->ob;
        c->box2 = &to->ob;
        linklist_append(p->lines, c);
        others.push_back(&c->ob);
    }

    // The visitor for the walks. It returns 0 because a nonzero answer would end the walk early.
    static long record_name(t_object *p, void *data)
    {
        auto *names = static_cast<std::vector<std::string> *>(data);
        names->push_back(reinterpret_cast<t_jpatcher *>(p)->name->name);
        return 0;
    }

    std::vector<t_jpatcher *> patchers;
    std::vector<t_object *> others;
};

TEST_F(Tree, TraversalOrdersAndFlags)
{
    // A holds B and D, and B holds C. B's box was added before D's, so its whole subtree comes
    // first: A B C D going down, C B D A when each patcher follows its contents.
    t_jpatcher *a = patcher("A"), *b = patcher("B"), *c = patcher("C"), *d = patcher("D");
    hold(box(a, "travtest_holder", "ab"), b);
    hold(box(b, "travtest_holder", "bc"), c);
    hold(box(a, "travtest_holder", "ad"), d);
    struct Case {
        long flags;
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        {0, {"A", "B", "C", "D"}},
        {JPATCHER_TRAVERSE_POSTORDER, {"C", "B", "D", "A"}},
    };
    for (const Case &k : cases) {
        std::vector<std::string> names;
        // Starts as a valid pointer so that the null expected afterwards proves the walk wrote it.
        t_object *out = &a->ob;
        EXPECT_EQ(jpatcher_traverse_flags(&a->ob, record_name, &names, &out, k.flags), 0);
        EXPECT_EQ(names, k.want);
        EXPECT_EQ(out, nullptr);
    }

    // An abstraction (a subpatcher with a file of its own) and all below it.
    b->path = -5;
    std::vector<std::string> names;
    jpatcher_traverse_flags(&a->ob, record_name, &names, nullptr, JPATCHER_TRAVERSE_NOABSTRACTIONS);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "D"}));
    b->path = 0;

    // A nonzero answer stops the walk, or with the skip flag only its subtree.
    auto stop_at_b = [](t_object *p, void *data) -> long {
        // Records before it answers, so the patcher that stops the walk is still listed.
        record_name(p, data);
        return reinterpret_cast<t_jpatcher *>(p)->name == gensym("B");
    };
    names.clear();
    t_object *out = nullptr;
    jpatcher_traverse_flags(&a->ob, stop_at_b, &names, &out, 0);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
    // A stopped walk reports the patcher whose visitor answered nonzero.
    EXPECT_EQ(out, &b->ob);
    names.clear();
    // Only C, below B, is left out, and D is still visited. The pointer still holds B from the run
    // before, so the null expected here shows that a skip is not reported as a stop.
    jpatcher_traverse_flags(&a->ob, stop_at_b, &names, &out, JPATCHER_TRAVERSE_SKIP);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "D"}));
    EXPECT_EQ(out, nullptr);
}

TEST_F(Tree, AUniqueTraversalVisitsASharedSubpatcherOnce)
{
    // S is reached through two boxes of A. The plain walk keeps no record of where it has been and
    // visits S twice.
    t_jpatcher *a = patcher("A"), *s = patcher("S");
    hold(box(a, "travtest_holder", "one"), s);
    hold(box(a, "travtest_holder", "two"), s);
    std::vector<std::string> names;
    jpatcher_traverse(&a->ob, record_name, &names, nullptr);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "S", "S"}));
    names.clear();
    // The table belongs to the caller: the walk notes visited patchers in it, and the test frees
    // it afterwards.
    t_hashtab *seen = hashtab_new(0);
    jpatcher_traverseunique(&a->ob, record_name, &names, seen, nullptr);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "S"}));
    object_free(seen);
}

TEST_F(Tree, IterateHandsObjectsOrBoxesAndReportsTheBoxThatStopped)
{
    t_jpatcher *a = patcher("A"), *b = patcher("B");
    t_jbox *holder = box(a, "travtest_holder", "h");
    hold(holder, b);
    t_jbox *inner = box(b, "travtest_thing", "inner");
    t_jbox *empty = box(a, "travtest_thing", "empty");
    // Detaches the object but does not leak it, since "others" still has it. The box now stands
    // for one that holds nothing.
    empty->heldobject = nullptr;
    struct Seen {
        std::vector<t_object *> items;
        // Items are never null here, so the default lets an iteration run to its end.
        t_object *stop_at = nullptr;
    };
    auto fn = [](void *data, t_object *item, void *, void *, void *, void *) -> long {
        auto *s = static_cast<Seen *>(data);
        s->items.push_back(item);
        return item == s->stop_at;
    };
    Seen s;
    t_object *out = nullptr;
    // The empty box has no object to hand over and is passed by; B's contents come right after the
    // box that holds B.
    jpatcher_iterate(&a->ob, fn, &s, JPATCHER_ITERATE_DESCEND | JPATCHER_ITERATE_OBJECTS, &out);
    EXPECT_EQ(s.items, (std::vector<t_object *>{holder->heldobject, inner->heldobject}));
    EXPECT_EQ(out, nullptr);

    s = Seen{};
    // Without the descend flag B's inner box is not reached, and boxes are handed over whether or
    // not they hold an object.
    jpatcher_iterate(&a->ob, fn, &s, JPATCHER_ITERATE_BOXES, &out);
    EXPECT_EQ(s.items, (std::vector<t_object *>{&holder->ob, &empty->ob}));

    s = Seen{};
    s.stop_at = inner->heldobject;
    jpatcher_iterate(&a->ob, fn, &s, JPATCHER_ITERATE_DESCEND, &out);
    // The visitor was given the inner object, yet the box around it is what gets reported. With
    // neither the object nor the box flag, objects are handed over.
    EXPECT_EQ(out, &inner->ob);
    EXPECT_EQ(s.items.size(), 2u); // the empty box after it is never reached

    s = Seen{};
    s.stop_at = &a->ob;
    // With the patcher flag the patcher itself is offered to the visitor, and stopping there
    // returns it.
    EXPECT_EQ(jpatcher_iterate(&a->ob, fn, &s, JPATCHER_ITERATE_PATCHER, &out), &a->ob);
}

TEST_F(Tree, LoadbangRunsPresetsThenObjectsThenLoadbangsOncePerPass)
{
    // The boxes are added in mixed order, so the expected list can come only from sorting by
    // class: the preset first, then the ordinary objects, and last loadmess, loadbang and
    // patcherargs. Within a group the order of the boxes is kept.
    t_jpatcher *a = patcher("A");
    box(a, "loadmess", "loadmess");
    box(a, "travtest_thing", "thing1");
    box(a, "preset", "preset");
    box(a, "loadbang", "loadbang");
    box(a, "patcherargs", "patcherargs");
    box(a, "travtest_thing", "thing2");
    jpatcher_loadbang(&a->ob);
    EXPECT_EQ(g_heard,
              (std::vector<std::string>{"loadbang preset", "loadbang thing1", "loadbang thing2",
                                        "loadbang loadmess", "loadbang loadbang", "loadbang patcherargs"}));
    g_heard.clear();
    jpatcher_loadbang(&a->ob); // the same pass of the queues
    EXPECT_TRUE(g_heard.empty());
    // The patcher remembers the pass in which it was last banged. Clearing that number makes it
    // due again, and all six objects answer.
    a->loadbang_serial = 0; // as in a later pass
    jpatcher_loadbang(&a->ob);
    EXPECT_EQ(g_heard.size(), 6u);
    struct Pass {
        long pass;
        const char *cls;
        bool bangs;
    };
    // Pass 0 bangs presets, pass 1 ordinary objects and pass 2 the loadbang kind. Each row offers
    // one box to one pass and expects either one message or none.
    for (const Pass &p :
         {Pass{0, "preset", true}, Pass{0, "loadbang", false}, Pass{1, "loadmess", false},
          Pass{1, "travtest_thing", true}, Pass{2, "loadmess", true}, Pass{2, "preset", false}}) {
        g_heard.clear();
        t_jpatcher *q = patcher("Q");
        jpatcher_loadbangfun(&box(q, p.cls, "x")->ob, p.pass);
        EXPECT_EQ(g_heard.size(), p.bangs ? 1u : 0u) << p.pass << " " << p.cls;
    }
}

TEST_F(Tree, ClosebangStaysInThePatcherAndFreebangBeginsAtTheDeepest)
{
    t_jpatcher *a = patcher("A"), *b = patcher("B");
    hold(box(a, "travtest_holder", "outer"), b);
    box(b, "travtest_thing", "inner");
    jpatcher_closebang(&a->ob);
    // The inner object is silent: closing does not go down into subpatchers.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"closebang outer"}));
    g_heard.clear();
    jpatcher_freebang(&a->ob);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"freebang inner", "freebang outer"}));
    g_heard.clear();
    // B finds this flag through its own box, whose patcher is A. Without the check the inner
    // object would be told a second time.
    a->freeing = 1; // the parent's freebang already covers the subpatcher
    jpatcher_freebang(&b->ob);
    EXPECT_TRUE(g_heard.empty());
}

TEST_F(Tree, FindMatchesClassTextAndNamesAndCountsOtherPatchers)
{
    t_jpatcher *a = patcher("A"), *b = patcher("B");
    t_jbox *plus = box(a, "plusclass", "plus");
    text(plus, "+ 1");
    t_jbox *plus2 = box(a, "travtest_thing", "plus2");
    text(plus2, "+ 10");
    hold(box(a, "travtest_holder", "holder"), b);
    for (const char *n : {"m1", "m2", "m3"})
        text(box(b, "travtest_thing", n), "+ 1");
    struct Case {
        const char *pattern;
        long flags;
        std::vector<std::string> own;
        long other; // matches in B
    };
    // Class names match regardless of case unless the case flag is given. A whole match of "+ 1"
    // leaves out "+ 10", while a partial match takes both. An empty pattern matches nothing,
    // although every text contains it.
    const std::vector<Case> cases = {
        {"PLUSCLASS", JPATCHER_FIND_CLASS, {"obj-plus"}, 0},
        {"PLUSCLASS", JPATCHER_FIND_CLASS | JPATCHER_FIND_CASE, {}, 0},
        {"+ 1", JPATCHER_FIND_TEXT | JPATCHER_FIND_WHOLE, {"obj-plus"}, 3},
        {"+ 1", JPATCHER_FIND_TEXT, {"obj-plus", "obj-plus2"}, 3},
        {"", JPATCHER_FIND_TEXT, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        // Starting at -1 shows that a search with no matches still writes its zero counts.
        long nb = -1, np = -1;
        t_atom *boxes = nullptr, *pats = nullptr;
        ASSERT_EQ(jpatcher_find(&a->ob, gensym(c.pattern), c.flags, &nb, &boxes, &np, &pats), 0);
        std::vector<std::string> own;
        for (long i = 0; i < nb; i++)
            own.push_back(atom_getsym(boxes + i)->name);
        EXPECT_EQ(own, c.own);
        if (c.other) {
            // Matches in other patchers come as pairs of atoms, the patcher's id and its count. B
            // alone has matches, so there are two atoms, and the second is 3 for m1, m2 and m3.
            ASSERT_EQ(np, 2);
            EXPECT_EQ(atom_getsym(pats), b->patcherid);
            EXPECT_EQ(atom_getlong(pats + 1), c.other);
        } else {
            EXPECT_EQ(np, 0);
        }
        // Both result arrays are handed over to the caller, which must free them.
        sysmem_freeptr(boxes);
        sysmem_freeptr(pats);
    }
    long nb, np;
    t_atom *boxes, *pats;
    // A null pattern is an error, unlike an empty one. The outputs are not set beforehand and are
    // not read afterwards.
    EXPECT_EQ(jpatcher_find(&a->ob, nullptr, 0, &nb, &boxes, &np, &pats), -1);
}

TEST_F(Tree, HitTestTakesTheFrontBoxUnderThePointAndHonoursTheFilters)
{
    t_jpatcher *a = patcher("A");
    // The back box covers 0 to 100 and the front box 50 to 150 both ways, so the point 60, 60 lies
    // in both and the stacking order decides.
    t_jbox *back = box(a, "travtest_thing", "back", {0, 0, 100, 100});
    t_jbox *front = box(a, "travtest_thing", "front", {50, 50, 100, 100});
    // An ordinary recording object serves as the view. Its class defines neither a lock nor a
    // mode.
    t_object *view = static_cast<t_object *>(object_alloc(thing_class("travtest_thing")));
    others.push_back(view);
    long code = -1, index = 0;
    t_object *hit = nullptr;
    ASSERT_EQ(jpatcher_hittest(&a->ob, view, &code, &hit, &index, 60, 60), 0);
    EXPECT_EQ(hit, &front->ob);
    EXPECT_NE(code, 0); // the box itself, or the box for editing in an unlocked view
    // Each filter takes away one candidate: hiding the front box uncovers the back one, and once
    // that ignores clicks nothing is left, which gives a null box and code 0.
    front->hidden = 1;
    jpatcher_hittest(&a->ob, view, &code, &hit, &index, 60, 60);
    EXPECT_EQ(hit, &back->ob);
    back->ignoreclick = 1;
    jpatcher_hittest(&a->ob, view, &code, &hit, &index, 60, 60);
    EXPECT_EQ(hit, nullptr);
    EXPECT_EQ(code, 0);
    // Without a view the test is refused with -1, which differs from a miss.
    EXPECT_EQ(jpatcher_hittest(&a->ob, nullptr, &code, &hit, &index, 0, 0), -1);
}

TEST_F(Tree, ConnectedBoxesFollowCordsDownstreamAndNeighboursAreNearestBelow)
{
    t_jpatcher *p = patcher("P");
    // Three boxes in a column, 40 apart and joined from top to bottom by cords.
    t_jbox *a = box(p, "travtest_thing", "a", {0, 0, 40, 20});
    t_jbox *b = box(p, "travtest_thing", "b", {0, 60, 40, 20});
    t_jbox *c = box(p, "travtest_thing", "c", {0, 120, 40, 20});
    cord(p, a, b);
    cord(p, b, c);
    struct Case {
        t_jbox *start;
        std::vector<t_object *> want;
    };
    // The starting box is part of its own result. From the last box nothing else is found, since
    // cords are not followed back to their source.
    for (const Case &k : {Case{a, {&a->ob, &b->ob, &c->ob}}, Case{c, {&c->ob}}}) {
        t_object *given = &k.start->ob;
        long n = 0;
        t_object **out = nullptr;
        ASSERT_EQ(jpatcher_findconnected(&p->ob, 1, &given, &n, &out), 0);
        // Copied into a vector before the array, which belongs to the caller, is freed.
        EXPECT_EQ(std::vector<t_object *>(out, out + n), k.want);
        sysmem_freeptr(out);
    }
    long n = 0;
    t_object **out = nullptr;
    // Flag 1: boxes without inlets count too (these stand-ins have none).
    ASSERT_EQ(jpatcher_getneighbors(&p->ob, &a->ob, 1, 1, nullptr, &n, &out), 0);
    // Box a ends at 20, so b at 60 is 40 away and c at 120 is 100 away. One neighbour was asked
    // for, and the nearer wins.
    ASSERT_EQ(n, 1);
    EXPECT_EQ(out[0], &b->ob);
    sysmem_freeptr(out);
}

} // namespace

namespace
{

// A view that records the window messages it is sent.
struct t_fakeview {
    t_object ob;
    // A pointer, since object_alloc hands out raw memory and would not construct a vector held in
    // the struct.
    std::vector<std::string> *heard;
};
// Flattens a message into one line, such as "window size 10 10 200 200". Numbers are read as
// integers, so a fraction would be lost.
void fakeview_window(t_fakeview *x, t_symbol *s, long argc, t_atom *argv)
{
    std::string line = s->name;
    for (long i = 1; i < argc; i++) // the first atom is the patcher
        line += " " + std::string(atom_gettype(argv + i) == A_SYM ? atom_getsym(argv + i)->name
                                                                  : std::to_string(atom_getlong(argv + i)));
    x->heard->push_back(line);
}
t_kivclass *fakeview_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("travtest_view", nullptr, nullptr, long(sizeof(t_fakeview)), nullptr, 0);
        class_addmethod(k, as_method(fakeview_window), "window", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}
std::vector<std::string> g_viewheard;
// The view is created inside the "vis" call, so this is how the test gets hold of it to free it.
t_object *g_lastview = nullptr;
t_object *make_fakeview(t_object *patcher, t_object *, long)
{
    auto *v = static_cast<t_fakeview *>(object_alloc(fakeview_class()));
    v->heard = &g_viewheard;
    // The view has to join the patcher's list itself; the pointer returned does not put it there.
    linklist_append(reinterpret_cast<t_jpatcher *>(patcher)->views, v);
    g_lastview = &v->ob;
    return &v->ob;
}
const t_jpatcher_window_services k_views = {make_fakeview};

} // namespace

TEST_F(Tree, WindowMessagesWaitForTheViewThatOpeningTheWindowMakes)
{
    t_jpatcher *p = patcher("W");
    t_atom size[5];
    atom_setsym(size, gensym("size"));
    for (int i = 0; i < 4; i++)
        atom_setlong(size + 1 + i, i < 2 ? 10 : 200);
    // No view exists yet to take the message, so the patcher queues it and the pending count
    // becomes 1.
    object_method_typed(&p->ob, gensym("window"), 5, size, nullptr);
    EXPECT_EQ(jpatcher_pendingvis_count(&p->ob), 1);
    jpatcher_vis(&p->ob); // no view layer: nothing opens, the message waits
    EXPECT_EQ(jpatcher_pendingvis_count(&p->ob), 1);
    jpatcher_window_services_set(&k_views);
    g_viewheard.clear();
    // Opening the window now makes a view through the installed service, and the queued message is
    // delivered to it and leaves the queue.
    object_method(&p->ob, gensym("vis"));
    EXPECT_EQ(g_viewheard, (std::vector<std::string>{"window size 10 10 200 200"}));
    EXPECT_EQ(jpatcher_pendingvis_count(&p->ob), 0);
    jpatcher_window_services_set(nullptr);
    object_free(g_lastview);
    linklist_clear(p->views);

    struct Colour {
        std::vector<long> args;
        t_jrgba want;
    };
    // Components from 0 to 255 are scaled to 0 to 1, so 255 becomes 1, and alpha is 1. The second
    // row sends no arguments and expects black, which also shows that the red of the first row is
    // replaced and not kept.
    for (const Colour &c : {Colour{{255, 0, 0}, {1, 0, 0, 1}}, Colour{{}, {0, 0, 0, 1}}}) {
        std::vector<t_atom> av(c.args.size());
        for (size_t i = 0; i < av.size(); i++)
            atom_setlong(&av[i], c.args[i]);
        object_method_typed(&p->ob, gensym("brgb"), long(av.size()), av.data(), nullptr);
        EXPECT_EQ(p->locked_bgcolor.red, c.want.red);
        EXPECT_EQ(p->locked_bgcolor.green, c.want.green);
        EXPECT_EQ(p->locked_bgcolor.alpha, c.want.alpha);
    }
}

TEST_F(Tree, ALoadOfTheTopLevelPatcherCoversItsSubpatchers)
{
    t_jpatcher *top = patcher("Top"), *sub = patcher("Sub"), *other = patcher("Other");
    hold(box(top, "travtest_holder", "h"), sub);
    EXPECT_EQ(jpatcher_loading_eventcontext(), 0);
    // Contexts nest. This one names the right patcher but is of the wrong class, so it must not
    // count as a load.
    eventcontext_begin(EVENTCONTEXT_CLASS_UI, EVENTCONTEXT_VARIANT_MOUSE, nullptr, &top->ob);
    EXPECT_EQ(jpatcher_in_toplevel_load(&sub->ob), 0); // not a loading context
    eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, EVENTCONTEXT_VARIANT_LOADBANG, nullptr, &top->ob);
    EXPECT_EQ(jpatcher_loading_eventcontext(), 1);
    // The load was begun for the top patcher; the subpatcher is covered because its box lies in
    // that patcher. "Other" has no such link, and null answers 0.
    EXPECT_EQ(jpatcher_in_toplevel_load(&sub->ob), 1);
    EXPECT_EQ(jpatcher_in_toplevel_load(&top->ob), 1);
    EXPECT_EQ(jpatcher_in_toplevel_load(&other->ob), 0);
    EXPECT_EQ(jpatcher_in_toplevel_load(nullptr), 0);
    // One end for each begin: a context left open would still be current in the tests that follow.
    eventcontext_end();
    eventcontext_end();
    EXPECT_EQ(jpatcher_loading_eventcontext(), 0);
}
