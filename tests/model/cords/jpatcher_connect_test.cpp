// Connecting boxes and the cords of a set of boxes: which cords each set
// query takes, duplicates refused, the legacy colour index and hiding.
#include "tests/model/edits_fixture.h"
#include "model/cords/jpatcher_connect.h"

#include "kiv_dictionary.h"

namespace
{
using namespace editstest;

// Checks which cords the set queries select and how new cords are made, refused and styled. Tests
// paste a small patcher, call the functions under test on it and compare cords as text such as
// "A:1>C:0", which is outlet 1 of A into inlet 0 of C. The ask() helper runs any of the four
// queries, since they share one signature.
class PatcherConnect : public EditsFixture
{
  protected:
    using t_query = t_kiv_err (*)(t_object *, long, t_atom *, long *, t_atom **);

    // Boxes are named by id symbols in an atom array. The cords found are sorted as text, so the
    // tests do not depend on the order a query returns them in.
    std::vector<std::string> ask(t_query q, std::vector<const char *> ids)
    {
        std::vector<t_atom> set(ids.size());
        for (size_t i = 0; i < ids.size(); i++)
            atom_setsym(&set[i], sym(ids[i]));
        long n = -1;
        t_atom *out = nullptr;
        EXPECT_EQ(q(p(), static_cast<long>(set.size()), set.data(), &n, &out), 0);
        std::vector<std::string> got;
        for (long i = 0; i < n; i++)
            got.push_back(cordtext(static_cast<t_object *>(atom_getobj(out + i))));
        if (n == 0) {
            EXPECT_EQ(out, nullptr);
        }
        // A non-null result array belongs to the caller.
        if (out)
            sysmem_freeptr(out);
        std::sort(got.begin(), got.end());
        return got;
    }
};

TEST_F(PatcherConnect, EachSetQueryTakesTheCordsItsEndsSelect)
{
    // For the set A and B, two cords have both ends inside: A to B and A to itself. A to C has
    // just its outlet end inside, and C to B just its inlet end. The four queries below differ in
    // which of these they accept.
    paste(patcherjson({boxjson("A"), boxjson("B"), boxjson("C")},
                      {linejson("A", 0, "B", 0), linejson("A", 1, "C", 0), linejson("C", 0, "B", 1),
                       linejson("A", 0, "A", 1)}));
    ASSERT_EQ(cords().size(), 4u);
    using V = std::vector<std::string>;
    // A selected with B, C not: a cord from a box to itself counts once.
    EXPECT_EQ(ask(jpatcher_getfullyconnectedlines, {"A", "B"}), (V{"A:0>A:1", "A:0>B:0"}));
    EXPECT_EQ(ask(jpatcher_getsemiconnectedlines, {"A", "B"}),
              (V{"A:0>A:1", "A:0>B:0", "A:1>C:0", "C:0>B:1"}));
    EXPECT_EQ(ask(jpatcher_getoutletlines, {"A", "B"}), (V{"A:0>A:1", "A:0>B:0", "A:1>C:0"}));
    EXPECT_EQ(ask(jpatcher_getinletlines, {"A", "B"}), (V{"A:0>A:1", "A:0>B:0", "C:0>B:1"}));
    EXPECT_EQ(ask(jpatcher_getinletlines, {"C"}), (V{"A:1>C:0"}));
    // An empty set, or one naming no box, matches nothing and makes no array.
    EXPECT_EQ(ask(jpatcher_getsemiconnectedlines, {}), V{});
    EXPECT_EQ(ask(jpatcher_getsemiconnectedlines, {"nosuchbox"}), V{});

    long in = -1, out = -1;
    EXPECT_EQ(jpatcher_getboxconnectioncounts(p(), box("A"), &in, &out), 0);
    // The cord from A to itself counts on both sides: it is A's one incoming cord and also one of
    // its three outgoing ones.
    EXPECT_EQ(in, 1);
    EXPECT_EQ(out, 3);
    // Either count can be left out by passing null.
    EXPECT_EQ(jpatcher_getboxconnectioncounts(p(), box("B"), &in, nullptr), 0);
    EXPECT_EQ(in, 2);
}

TEST_F(PatcherConnect, MissingOutArgumentsAreRefused)
{
    paste(patcherjson({boxjson("A")}, {}));
    t_atom a;
    atom_setsym(&a, sym("A"));
    long n = 0;
    t_atom *out = nullptr;
    EXPECT_EQ(jpatcher_getfullyconnectedlines(p(), 1, &a, nullptr, &out), -1);
    EXPECT_EQ(jpatcher_getoutletlines(p(), 1, &a, &n, nullptr), -1);
}

TEST_F(PatcherConnect, ConnectingTwiceMakesOneCordAndTheSecondCallFails)
{
    paste(patcherjson({boxjson("A"), boxjson("B")}, {}));
    EXPECT_EQ(jpatcher_connectobj(p(), box("A"), 0, box("B"), 1, nullptr, 0, 0), 0);
    EXPECT_EQ(jpatcher_connectobj(p(), box("A"), 0, box("B"), 1, nullptr, 0, 0), -1);
    // The same refusal is reported as a null cord here, where jpatcher_connectobj() gives -1.
    EXPECT_EQ(jpatcher_doconnectobj(p(), box("A"), 0, box("B"), 1), nullptr);
    EXPECT_EQ(cords(), (std::vector<std::string>{"A:0>B:1"}));
    EXPECT_EQ(jpatcher_doconnectobj(p(), nullptr, 0, box("B"), 1), nullptr);
    EXPECT_EQ(jpatcher_connectobj(p(), box("A"), 0, nullptr, 1, nullptr, 0, 0), -1);
}

TEST_F(PatcherConnect, ColourIndexAndHiddenFlagStyleTheNewCord)
{
    paste(patcherjson({boxjson("A"), boxjson("B")}, {}));
    ASSERT_EQ(jpatcher_connectobj(p(), box("A"), 0, box("B"), 0, nullptr, 0, 0), 0);
    t_object *plain = jpatcher_getpatchline(p(), box("A"), 0, box("B"), 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(reinterpret_cast<t_jpatchline *>(plain)->owncolor, 0);
    EXPECT_EQ(jpatchline_get_hidden(plain), 0);

    // Uses outlet 1 and inlet 1, since repeating the first pair of ends would be refused as a
    // duplicate.
    ASSERT_EQ(jpatcher_connectobj(p(), box("A"), 1, box("B"), 1, nullptr, 1, 1), 0);
    t_object *coloured = jpatcher_getpatchline(p(), box("A"), 1, box("B"), 1);
    ASSERT_NE(coloured, nullptr);
    t_jrgba want, got;
    // The index passed when connecting counts from 1, so 1 selects box colour 0. The 0 passed for
    // the first cord leaves it without a colour of its own.
    set_jrgba_from_boxcolor_index(0, &want);
    ASSERT_EQ(jpatchline_get_color(coloured, &got), 0);
    EXPECT_DOUBLE_EQ(got.red, want.red);
    EXPECT_DOUBLE_EQ(got.green, want.green);
    EXPECT_DOUBLE_EQ(got.blue, want.blue);
    EXPECT_EQ(jpatchline_get_hidden(coloured), 1);
}

TEST_F(PatcherConnect, AFormatDictionaryIsAppliedToTheNewCord)
{
    paste(patcherjson({boxjson("A"), boxjson("B")}, {}));
    t_dictionary *f = dictionary_new();
    dictionary_appendlong(f, sym("hidden"), 1);
    EXPECT_EQ(jpatcher_connectobj_withlineformat(p(), box("A"), 0, box("B"), 0, f), 0);
    // A format does not get round the check for duplicates.
    EXPECT_EQ(jpatcher_connectobj_withlineformat(p(), box("A"), 0, box("B"), 0, f), -1);
    // The dictionary stays with the caller and is freed before the cord is examined, so the cord
    // must hold the hidden setting itself.
    object_free(f);
    EXPECT_EQ(jpatchline_get_hidden(jpatcher_getpatchline(p(), box("A"), 0, box("B"), 0)), 1);
    // The opposite direction is a different cord and is accepted, and a null format is allowed.
    EXPECT_EQ(jpatcher_connectobj_withlineformat(p(), box("B"), 0, box("A"), 0, nullptr), 0);
    EXPECT_EQ(cords().size(), 2u);
}

} // namespace
