// The script message and the scripting names it works by: sub-commands
// that make, name, connect, send to, move, replace and delete boxes, the
// errors they post, unique names, name paths through nested subpatchers
// and a script that deletes the box running it.
#include "objects/objects.h"
#include "model/patcher/jpatcher.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "support/kernel_fixtures.h"

#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The cast is unchecked, so it may only be given a box. The object a box holds, as jbox_get_object
// returns it, is a different thing and must not be passed here.
t_jbox *jb(t_object *x)
{
    return reinterpret_cast<t_jbox *>(x);
}

// Atoms from message text ("connect a 0 b 0").
std::vector<t_atom> atoms(const char *text)
{
    // A zero count and a null pointer make atom_setparse allocate the array, which the caller then
    // owns. It is copied and freed here; text that fails to parse gives an empty vector.
    long ac = 0;
    t_atom *av = nullptr;
    std::vector<t_atom> out;
    if (atom_setparse(&ac, &av, text) == 0 && av) {
        out.assign(av, av + ac);
        sysmem_freeptr(av);
    }
    return out;
}

class Script : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        jpatcher_api_init();
        internals_initclass();
        jpatcher_editing_init();
    }

    void SetUp() override
    {
        m_p = newpatcher();
        // console_rows hands over the rows posted so far and empties the list. Dropping them here
        // lets a test expect an empty console without seeing what came before it.
        console_rows();
    }

    void TearDown() override
    {
        object_free(m_p);
        sched_dequeue();
    }

    // The caller owns the new patcher. SetUp's goes in TearDown; a test that makes another one
    // must free it itself.
    static t_object *newpatcher()
    {
        return static_cast<t_object *>(object_new_typed(sym("nobox"), sym("jpatcher"), 0, nullptr));
    }

    // An object box with the text and scripting name.
    t_object *make(const char *text, const char *name = nullptr, t_object *in = nullptr)
    {
        // make("t b", "osc") builds: @kivclass newobj @text "t b" @varname osc. Nothing is
        // escaped, so the text may hold no double quote, and the name must be one word.
        std::string t = "@kivclass newobj @text \"" + std::string(text) + "\"";
        if (name)
            t += std::string(" @varname ") + name;
        // The box description has to sit under the key "box" of an outer dictionary. That outer
        // one owns it once it is appended, so freeing the entry releases both, and the box lives
        // on without them.
        t_dictionary *entry = dictionary_new();
        dictionary_appenddictionary(entry, sym("box"),
                                    reinterpret_cast<t_object *>(dictionary_fromtext(t.c_str())));
        t_object *box = newobject_fromdictionary(in ? in : m_p, entry);
        object_free(entry);
        return box;
    }

    // The sub-command is no message of its own: it travels as the first atom of "script", followed
    // by its arguments.
    void script(const char *text, t_object *in = nullptr)
    {
        std::vector<t_atom> av = atoms(text);
        object_method_typed(in ? in : m_p, sym("script"), long(av.size()), av.data(), nullptr);
    }

    // Gives null when no box in that patcher has the name, which is how the tests see that a name
    // is gone.
    t_object *named(const char *name, t_object *in = nullptr)
    {
        return jpatcher_getnamedbox_ex(in ? in : m_p, sym(name), nullptr);
    }

    size_t boxcount() const { return size_t(linklist_getsize(reinterpret_cast<t_jpatcher *>(m_p)->boxes)); }

    // The patcher may have no cord list at all, which counts as 0 cords.
    long cordcount() const
    {
        t_linklist *l = reinterpret_cast<t_jpatcher *>(m_p)->lines;
        return l ? long(linklist_getsize(l)) : 0;
    }

    // Both ends and both numbers must match, because two boxes can share several cords, such as a
    // 1 to b 0 and a 0 to b 0. Hidden cords are found as well.
    t_object *cord(t_object *src, long outlet, t_object *dst, long inlet) const
    {
        t_linklist *l = reinterpret_cast<t_jpatcher *>(m_p)->lines;
        for (long i = 0; l && i < long(linklist_getsize(l)); i++) {
            auto *c = static_cast<t_jpatchline *>(linklist_getindex(l, i));
            if (c->box1 == src && c->box2 == dst && c->outletnum == outlet && c->inletnum == inlet)
                return &c->ob;
        }
        return nullptr;
    }

    // Index 0 is the back of the stacking order, so a smaller index lies further behind.
    long stackindex(t_object *box) const
    {
        return long(linklist_objptr2index(reinterpret_cast<t_jpatcher *>(m_p)->boxes, box));
    }

    t_object *m_p = nullptr;
};

TEST_F(Script, NamesStayUniqueWithinAPatcher)
{
    // The second box asks for the taken "osc" and gets "osc[1]". The third asks for "osc[1]",
    // taken by now, and gets "osc[2]": the number in the brackets counts on, and no second pair is
    // added.
    t_object *a = make("t b", "osc"), *b = make("t b", "osc"), *c = make("t b", "osc[1]");
    ASSERT_TRUE(a && b && c);
    EXPECT_STREQ(jb(a)->varname->name, "osc");
    EXPECT_STREQ(jb(b)->varname->name, "osc[1]");
    EXPECT_STREQ(jb(c)->varname->name, "osc[2]");
    EXPECT_EQ(named("osc[2]"), c);
    // Another patcher has names of its own.
    t_object *other = newpatcher();
    t_object *d = make("t b", "osc", other);
    EXPECT_STREQ(jb(d)->varname->name, "osc");
    object_free(other);
    // Renaming frees the old name for the next box.
    jbox_setname(a, sym("lfo"));
    EXPECT_EQ(named("osc"), nullptr);
    EXPECT_EQ(named("lfo"), a);
    t_object *e = make("t b", "osc");
    EXPECT_STREQ(jb(e)->varname->name, "osc");
}

TEST_F(Script, NewdefaultConnectAndTheirErrors)
{
    // After the name come x and y, then the text of the box. "t b b" has two outlets, so 0 and 1
    // are the valid outlet numbers of a in the connections below.
    script("newdefault a 10 20 t b b");
    script("newdefault b 100 20 t b");
    t_object *a = named("a"), *b = named("b");
    ASSERT_TRUE(a && b);
    t_rect r{};
    jbox_get_patching_rect(a, &r);
    EXPECT_DOUBLE_EQ(r.x, 10);
    EXPECT_EQ(jbox_numoutlets(a), 2);

    script("connect a 1 b 0");
    EXPECT_EQ(cordcount(), 1);
    // The same cord again is refused silently.
    script("connect a 1 b 0");
    EXPECT_EQ(cordcount(), 1);
    EXPECT_TRUE(console_rows().empty());

    // Outlet 3 does not exist on a. The error repeats both ends as they were given, so it can also
    // name a box that is not there, as in the next case.
    script("connect a 3 b 0");
    EXPECT_TRUE(posted(console_rows(), "script connect: can't make connection (a 3 -> b 0)", 1));
    script("connect a 0 nobody 0");
    EXPECT_TRUE(posted(console_rows(), "script connect: can't make connection (a 0 -> nobody 0)", 1));
    // A float where an int belongs does nothing and posts nothing.
    script("connect a 0. b 0");
    EXPECT_EQ(cordcount(), 1);
    EXPECT_TRUE(console_rows().empty());

    // "hidden" goes in front of another sub-command and changes the cord it makes. This is a
    // second cord between the same boxes, from outlet 0.
    script("hidden connect a 0 b 0");
    t_object *c = cord(a, 0, b, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(reinterpret_cast<t_jpatchline *>(c)->hidden);

    // Two cords stand here, from outlets 1 and 0. Only the one from outlet 1 may go, which leaves
    // the hidden one; asking again finds nothing and posts an error, unlike a repeated connect.
    script("disconnect a 1 b 0");
    EXPECT_EQ(cordcount(), 1);
    script("disconnect a 1 b 0");
    EXPECT_TRUE(posted(console_rows(), "script disconnect: connection not found", 1));
}

TEST_F(Script, MovesNeedIntegers)
{
    t_object *a = make("t b", "a");
    t_rect before{}, r{};
    jbox_get_patching_rect(a, &before);
    // The float is not truncated: the whole move is dropped, so x stays as it was and does not
    // become 5.
    script("move a 5.5 7");
    jbox_get_patching_rect(a, &r);
    EXPECT_DOUBLE_EQ(r.x, before.x);
    script("move a 50 70");
    jbox_get_patching_rect(a, &r);
    EXPECT_DOUBLE_EQ(r.x, 50);
    EXPECT_DOUBLE_EQ(r.y, 70);
    // An offset is relative to the present place: 50 + 5 = 55 and 70 - 10 = 60.
    script("offset a 5 -10");
    jbox_get_patching_rect(a, &r);
    EXPECT_DOUBLE_EQ(r.x, 55);
    EXPECT_DOUBLE_EQ(r.y, 60);
    t_object *b = make("t b", "b");
    // With the 1 after the names, the distance is measured from the bottom right corner of a, so b
    // starts 2 right of it and 3 below. The rectangle r still holds the one of a, read just above.
    script("offsetfrom b a 1 2 3");
    t_rect rb{};
    jbox_get_patching_rect(b, &rb);
    EXPECT_DOUBLE_EQ(rb.x, r.x + r.width + 2);
    EXPECT_DOUBLE_EQ(rb.y, r.y + r.height + 3);
    script("hide a");
    EXPECT_TRUE(jbox_get_hidden(a));
    script("show a");
    EXPECT_FALSE(jbox_get_hidden(a));
}

TEST_F(Script, SendFormsTheMessageFromItsFirstAtom)
{
    make("print out", "p1");
    struct Case {
        const char *text;
        const char *printed;
    };
    // A single number is sent as an int or a float, the float printed with six decimals, and
    // several numbers go as a list. A leading word is the message name with the rest as its
    // arguments, so "hello there" arrives whole.
    const std::vector<Case> cases = {
        {"send p1 5", "out: 5"},
        {"send p1 1 2", "out: 1 2"},
        {"send p1 2.5", "out: 2.500000"},
        {"send p1 hello there", "out: hello there"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        script(c.text);
        // Each pass takes the rows away, so the last row always belongs to the case at hand.
        const std::vector<ConsoleRow> rows = console_rows();
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back().poster + ": " + rows.back().text, c.printed);
    }
}

TEST_F(Script, NewGivesTheNameAndASecondNewTakesItAway)
{
    // The old class word "newex" makes a box of class "newobj".
    script("new first newex 10 10 50 0 t b");
    t_object *first = named("first");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(object_classname(first), sym("newobj"));
    script("new first newex 10 50 50 0 t b b");
    t_object *second = named("first");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // The older box stays in the patcher and loses its name to an empty symbol, not to null. This
    // differs from a box made with a taken varname, where the newcomer gets a numbered name.
    EXPECT_STREQ(jb(first)->varname->name, "");
}

TEST_F(Script, ReplaceKeepsPlaceNameAndCordsThatFit)
{
    t_object *src = make("t b b", "src");
    t_object *osc = make("t b", "osc");
    t_object *dst = make("t b", "dst");
    ASSERT_TRUE(src && osc && dst);
    script("connect src 0 osc 0");
    script("connect osc 0 dst 0");
    // The old box is put at 70, 80, while the replacement text below says 0 0. Reading 70
    // afterwards therefore shows that the old place wins over the one in the message.
    const t_pt at{70, 80};
    jbox_set_patching_position(osc, &at);
    t_rect r{};
    jbox_get_patching_rect(osc, &r);
    ASSERT_DOUBLE_EQ(r.x, 70);
    script("replace osc newex 0 0 50 0 t b b");
    // The old box is no longer in the patcher, so osc must not be used from here on; the new box
    // is looked up by the name it took over.
    t_object *fresh = named("osc");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(jbox_numoutlets(fresh), 2);

    jbox_get_patching_rect(fresh, &r);
    EXPECT_DOUBLE_EQ(r.x, 70);
    // The old box was the second of three made, so index 1 is its place whichever end new boxes go
    // to.
    EXPECT_EQ(stackindex(fresh), 1);
    EXPECT_NE(cord(src, 0, fresh, 0), nullptr);
    EXPECT_NE(cord(fresh, 0, dst, 0), nullptr);
    EXPECT_EQ(boxcount(), 3u);
    // A name no box has replaces nothing.
    script("replace nobody newex 0 0 50 0 t b");
    EXPECT_EQ(boxcount(), 3u);
}

TEST_F(Script, DeleteRemovesTheBoxAndItsName)
{
    make("t b", "a");
    make("t b", "b");
    script("connect a 0 b 0");
    // The cord has to go with its box, or the list would keep one with a missing end. Deleting the
    // name a second time is harmless.
    script("delete a");
    EXPECT_EQ(named("a"), nullptr);
    EXPECT_EQ(boxcount(), 1u);
    EXPECT_EQ(cordcount(), 0);
    script("delete a");
    EXPECT_EQ(boxcount(), 1u);
}

TEST_F(Script, AScriptThatDeletesTheBoxRunningItLeavesNothingBehind)
{
    t_object *self = make("thispatcher", "me");
    ASSERT_NE(self, nullptr);
    // The first atom is the message name and is passed apart from the arguments, so the call
    // carries "script" with two atoms, "delete" and "me".
    std::vector<t_atom> av = atoms("script delete me");
    // The message reaches the patcher through the box's own object.
    object_method_typed(jbox_get_object(self), atom_getsym(av.data()), long(av.size() - 1), av.data() + 1,
                        nullptr);
    // The box is gone by now, so the checks ask the patcher and never touch self.
    EXPECT_EQ(named("me"), nullptr);
    EXPECT_EQ(boxcount(), 0u);
}

TEST_F(Script, ClassAndNthNameBoxesFoundByClass)
{
    // Box-list order from the back; the class name, not an alias.
    t_object *a = make("print x");
    t_object *b = make("print y 1");
    make("pack 1 2");
    script("class found print y 1");
    EXPECT_EQ(named("found"), b);
    // The arguments must match in full: "print y" is only the beginning of "print y 1", so no box
    // gets this name.
    script("class nomatch print y");
    EXPECT_EQ(named("nomatch"), nullptr);
    // Which print box lies further back is read from the list, so the test does not rely on where
    // new boxes are put.
    t_object *back = stackindex(a) < stackindex(b) ? a : b, *front = back == a ? b : a;
    // Counting starts at 1 from the back and takes in only boxes of the class. The pack box is
    // skipped, so there is no third print although the patcher holds three boxes.
    script("nth second print 2");
    EXPECT_EQ(named("second"), front);
    script("nth first print 1");
    EXPECT_EQ(named("first"), back);
    script("nth none print 3");
    EXPECT_EQ(named("none"), nullptr);
}

TEST_F(Script, NamePathsReachThreeLevelsDown)
{
    t_object *a = make("p outer", "a");
    ASSERT_NE(a, nullptr);
    // A "p" box holds a patcher as its object, so each level is built inside the one before: a in
    // m_p, b in pa, c in pb.
    t_object *pa = jbox_get_object(a);
    ASSERT_EQ(object_classname(pa), sym("jpatcher"));
    t_object *b = make("p inner", "b", pa);
    ASSERT_NE(b, nullptr);
    t_object *pb = jbox_get_object(b);
    t_object *c = make("print deep", "c", pb);
    ASSERT_NE(c, nullptr);

    t_object *where = nullptr;
    t_symbol *attr = nullptr;
    EXPECT_EQ(jpatcher_resolvebox_ex(m_p, sym("a::b::c"), &attr, &where), c);
    // The patcher reported is the one that contains the box found, here the one inside b.
    EXPECT_EQ(where, pb);
    EXPECT_EQ(jpatcher_resolvebox(m_p, sym("a:b:c"), nullptr), c);
    // Resolving to a patcher goes one step further than resolving to a box: the result is what b
    // holds, not b.
    EXPECT_EQ(jpatcher_resolvepatcher(m_p, sym("a::b")), pb);
    // "parent" steps out from pb to the patcher around it, which is where b lies.
    EXPECT_EQ(jpatcher_resolvebox(pb, sym("parent::b"), nullptr), b);
    // A step through a box that holds no patcher, and names nobody has.
    EXPECT_EQ(jpatcher_resolvebox(m_p, sym("a::b::c::d"), nullptr), nullptr);
    EXPECT_EQ(jpatcher_resolvebox(m_p, sym("a::x::c"), nullptr), nullptr);
    // A last element that is an attribute of the box's object.
    EXPECT_EQ(jpatcher_resolvebox_ex(pb, sym("c::nosuchattr"), &attr, &where), nullptr);

    // The box path: the ids of the boxes around, then its own.
    const std::string want = std::string(jb(a)->id->name) + "::" + jb(b)->id->name + "::" + jb(c)->id->name;
    // Box paths are made of ids, not scripting names, and start at the outermost patcher, so a box
    // there has its own id as its whole path.
    EXPECT_EQ(jbox_get_boxpath(c)->name, want);
    EXPECT_STREQ(jbox_get_boxpath(a)->name, jb(a)->id->name);
    EXPECT_EQ(jpatcher_resolvebox_boxpath(m_p, sym(want.c_str())), c);

    EXPECT_EQ(jbox_getdescription(a), sym("patcher - outer"));
    // The attribute the inspector and the assist strings read is the same.
    EXPECT_EQ(object_attr_getsym(a, sym("description")), sym("patcher - outer"));
    EXPECT_TRUE(console_rows().empty());
}

TEST_F(Script, NamePathsSplitAtSeparatorRuns)
{
    struct Case {
        const char *path;
        std::vector<std::string> parts;
    };
    // A run of colons of any length is one split, so "a:::b" has two parts and no empty one. A
    // leading run adds the element "global" in front.
    const std::vector<Case> cases = {
        {"a::b::c", {"a", "b", "c"}},
        {"a:b", {"a", "b"}},
        {"::foo::bar", {"global", "foo", "bar"}},
        {"a:::b", {"a", "b"}},
        {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        t_symbol **e = nullptr;
        const long n = jpatcher_namepath_symarray_new(sym(c.path), &e);
        // Even the empty path gives an array, holding just the null that ends it. The caller frees
        // the array but not the symbols in it.
        ASSERT_NE(e, nullptr);
        std::vector<std::string> got;
        for (long i = 0; i < n; i++)
            got.push_back(e[i]->name);
        EXPECT_EQ(e[n], nullptr);
        EXPECT_EQ(got, c.parts);
        sysmem_freeptr(e);
    }
}

TEST_F(Script, ADeepChainOfSubpatchersResolvesWithoutRecursion)
{
    // A name path as long as the limit allows, through a chain of
    // subpatchers; one element more is refused.
    t_object *in = m_p;
    std::string path;
    const int depth = 200;
    for (int i = 0; i < depth; i++) {
        // Every level can use the same name, since names need only be unique within one patcher.
        t_object *box = make("p level", "n", in);
        ASSERT_NE(box, nullptr);
        in = jbox_get_object(box);
        path += i ? "::n" : "n";
    }
    t_object *leaf = make("t b", "leaf", in);
    // The path has 201 elements: 200 times "n" and then the leaf.
    EXPECT_EQ(jpatcher_resolvebox(m_p, sym((path + "::leaf").c_str()), nullptr), leaf);
    // One id per level in the box path.
    const std::string boxpath = jbox_get_boxpath(leaf)->name;
    size_t seps = 0;
    // The search goes on two characters after each hit, so a separator is counted once. The ids of
    // 200 surrounding boxes and the leaf's own have 200 separators between them.
    for (size_t at = boxpath.find("::"); at != std::string::npos; at = boxpath.find("::", at + 2))
        seps++;
    EXPECT_EQ(seps, size_t(depth));
    std::string toolong;
    for (int i = 0; i < 300; i++)
        toolong += "n::";
    EXPECT_EQ(jpatcher_resolvebox(m_p, sym((toolong + "leaf").c_str()), nullptr), nullptr);
}

TEST_F(Script, DuplicateAndPastereplaceCopyBoxes)
{
    t_object *a = make("t b b", "a");
    make("print x", "b");
    make("print y", "c");
    // An unknown name is skipped and the others are still copied, so three boxes become four.
    script("duplicate a nobody");
    EXPECT_EQ(boxcount(), 4u);
    script("duplicate nobody");
    EXPECT_EQ(boxcount(), 4u);
    // b and c become copies of a, keeping their names.
    script("pastereplace a b c");
    EXPECT_EQ(boxcount(), 4u);
    ASSERT_TRUE(named("b") && named("c"));
    // The two outlets come from a, whose text is "t b b"; the targets were print boxes before.
    EXPECT_EQ(jbox_numoutlets(named("b")), 2);
    EXPECT_EQ(jbox_numoutlets(named("c")), 2);
    EXPECT_EQ(named("a"), a);
}

TEST_F(Script, TheOldInterfaceTellsKindsAndWalksSubpatchers)
{
    t_object *sub = make("p inner", "s");
    t_object *pr = make("print x", "pr");
    ASSERT_TRUE(sub && pr);
    EXPECT_FALSE(ispatcher(nullptr));
    EXPECT_FALSE(isnewex(nullptr));
    EXPECT_FALSE(isbpatcher(nullptr));
    // ispatcher is asked about a patcher and isnewex about a box; both answer false for null.
    EXPECT_TRUE(ispatcher(m_p));
    EXPECT_TRUE(isnewex(pr));
    EXPECT_FALSE(ispatcher(pr));
    EXPECT_FALSE(isbpatcher(pr));

    long index = 0;
    EXPECT_EQ(object_subpatcher(jbox_get_object(pr), &index, nullptr), nullptr);
    index = 0;
    t_object *held = jbox_get_object(sub);
    // The index carries the walk: it starts at 0, and the call moves it on. A patcher is its own
    // only subpatcher here, so the second call returns null and ends the walk.
    EXPECT_EQ(object_subpatcher(held, &index, nullptr), held);
    EXPECT_EQ(object_subpatcher(held, &index, nullptr), nullptr);

    t_symbol *name = nullptr;
    // The patcher argument may be null when the box is given. Without a box, or without a place
    // for the name, the result is -1.
    EXPECT_EQ(patcher_boxname(nullptr, pr, &name), 0);
    EXPECT_EQ(name, sym("pr"));
    EXPECT_EQ(patcher_boxname(nullptr, nullptr, &name), -1);
    EXPECT_EQ(patcher_boxname(nullptr, pr, nullptr), -1);
    // No window class here: nothing is visited.
    EXPECT_EQ(patcher_eachdo([](t_object *, void *) -> long { return 0; }, nullptr), 0);
}

} // namespace
