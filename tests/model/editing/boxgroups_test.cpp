// Box groups: made, shrunk and dissolved, found for a box, written as
// "boxgroups" and read back (both forms), renamed ids followed, and a copy
// of part of a group carrying no group.
#include "controller_edits_fixture.h"
#include "model/editing/boxgroup_edits.h"
#include "model/editing/boxgroups.h"
#include "model/editing/clipboard_edits.h"
#include "model/undo/jpatcher_editops.h"
#include "model/document/jpatcher_write.h"

#include "kiv_jbox.h"
#include "kiv_undo.h"

namespace
{
using namespace editstest;

// Tests box groups at two levels: straight on a patcher through the patcherview and jboxgroup
// calls, and through a patcher controller whose edits can be undone and redone. A test pastes a
// small patcher, turns box ids into atoms, calls the group functions and compares what
// group_texts() gives, one string of joined ids for a group, such as "ABC". Both the order of the
// groups and the order of ids within one matter in these comparisons, except where a test sorts
// them first.
class BoxGroups : public EditsFixture
{
  protected:
    // Being static, this hides the base version instead of overriding it, so it has to call that
    // one itself, and does so before registering the further classes. The controller classes are
    // needed too, because the copy test makes its own controller.
    static void SetUpTestSuite()
    {
        EditsFixture::SetUpTestSuite();
        jboxgroup_initclass();
        undomanager_initclass();
        jpatchercontroller_initclass();
        jpatchercontroller_editops_init();
    }
    // The atoms hold box pointers, not id symbols, and keep the order of the ids given, which is
    // the order a new group lists its boxes in.
    std::vector<t_atom> atoms(std::initializer_list<const char *> ids)
    {
        std::vector<t_atom> v;
        for (const char *id : ids) {
            t_atom a;
            atom_setobj(&a, box(id));
            v.push_back(a);
        }
        return v;
    }
    std::vector<std::string> groups() { return group_texts(p()); }
    // Gives each written group as its ids in brackets, or an empty string if there is no
    // "boxgroups" entry. The atom arrays belong to the dictionary, so the text is finished before
    // that is freed.
    std::string written()
    {
        t_dictionary *d = dictionary_new();
        jboxgroup_appendtodictionary(p(), d);
        long n = 0;
        t_atom *av = nullptr;
        std::string s;
        if (dictionary_getatoms(d, sym("boxgroups"), &n, &av) == 0)
            for (long i = 0; i < n; i++) {
                long bn = 0;
                t_atom *bv = nullptr;
                // Casting without a check relies on the writer using the form with a "boxes" key
                // for every group, even one that was read from a bare array.
                dictionary_getatoms(reinterpret_cast<t_dictionary *>(atom_getobj(av + i)), sym("boxes"), &bn, &bv);
                s += "[";
                for (long k = 0; k < bn; k++)
                    s += atom_getsym(bv + k)->name;
                s += "]";
            }
        object_free(d);
        return s;
    }
};

TEST_F(BoxGroups, MadeShrunkAndDissolved)
{
    paste(patcherjson({boxjson("A"), boxjson("B"), boxjson("C"), boxjson("D")}, {}));
    std::vector<t_atom> abc = atoms({"A", "B", "C"}), cd = atoms({"C", "D"});
    ASSERT_EQ(patcherview_creategroup_withboxes(nullptr, p(), 3, abc.data()), 0);
    ASSERT_EQ(patcherview_creategroup_withboxes(nullptr, p(), 2, cd.data()), 0);
    EXPECT_EQ(groups(), (std::vector<std::string>{"ABC", "CD"}));
    EXPECT_EQ(jboxgroup_boxisgrouped(box("A")), 1);
    // C is in both: the later group answers.
    long n = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(jboxgroup_boxes_forbox(box("C"), &n, &av), 0);
    // Two boxes mean the answer is CD; ABC would have given three.
    EXPECT_EQ(n, 2);
    // The array handed out belongs to the caller, unlike those read from a dictionary.
    sysmem_freeptr(av);
    // A count of 1 passes just C. Without it ABC still has two boxes, but CD is left with D alone,
    // and one such group is enough for a yes.
    EXPECT_EQ(patcherview_removalwoulddeletegroup(p(), 1, cd.data(), nullptr), 1);

    // Removing A leaves a group of two; removing D dissolves the other.
    std::vector<t_atom> a = atoms({"A"}), d = atoms({"D"});
    patcherview_removefromgroup_withboxes(nullptr, p(), 1, a.data(), &n, &av);
    // The count is that of the group before the removal, A included, although only B and C stay in
    // it.
    EXPECT_EQ(n, 3);
    sysmem_freeptr(av);
    EXPECT_EQ(groups(), (std::vector<std::string>{"BC", "CD"}));
    patcherview_removefromgroup_withboxes(nullptr, p(), 1, d.data(), &n, &av);
    sysmem_freeptr(av);
    EXPECT_EQ(groups(), (std::vector<std::string>{"BC"}));
    EXPECT_EQ(jboxgroup_boxisgrouped(box("A")), 0);
    EXPECT_EQ(patcherview_creategroup_withboxes(nullptr, p(), 0, nullptr), -1);
}

TEST_F(BoxGroups, SavedAndReadBackInBothForms)
{
    // Three entries: one with a "boxes" key, one bare array, and one whose second id names no box.
    // The last comes down to A alone, too few for a group, so it is dropped.
    paste(R"({"patcher":{"boxes":[)" + boxjson("A") + "," + boxjson("B") + "," + boxjson("C") +
          R"(],"lines":[],"boxgroups":[{"boxes":["A","B"]},["B","C"],{"boxes":["A","nosuch"]}]}})");
    EXPECT_EQ(groups(), (std::vector<std::string>{"AB", "BC"}));
    EXPECT_EQ(written(), "[AB][BC]");
    // The whole document keeps them once.
    t_dictionary *doc = dictionary_new();
    jpatcher_appendtodictionary(p(), doc);
    t_object *pd = nullptr;
    ASSERT_EQ(dictionary_getdictionary(doc, sym("patcher"), &pd), 0);
    long n = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(reinterpret_cast<t_dictionary *>(pd), sym("boxgroups"), &n, &av), 0);
    // Two entries, not four: writing the whole patcher adds each group a single time.
    EXPECT_EQ(n, 2);
    object_free(doc);
}

TEST_F(BoxGroups, PastedIdsAreFollowedAndAPartialCopyCarriesNoGroup)
{
    paste(patcherjson({boxjson("A"), boxjson("B"), boxjson("C")}, {}));
    std::vector<t_atom> ab = atoms({"A", "B"});
    patcherview_creategroup_withboxes(nullptr, p(), 2, ab.data());
    auto *c = reinterpret_cast<t_jpatchercontroller *>(jpatchercontroller_new(p()));
    std::vector<t_atom> a = atoms({"A"}), abc = atoms({"A", "B", "C"});
    t_dictionary *d = nullptr;
    // Only A of the group AB is copied, so the copy has no group entry at all, not even a
    // shortened one.
    ASSERT_EQ(jpatchercontroller_copytodictionary(c, 1, a.data(), &d), 0);
    EXPECT_FALSE(dictionary_hasentry(d, sym("boxgroups")));
    object_free(d);
    ASSERT_EQ(jpatchercontroller_copytodictionary(c, 3, abc.data(), &d), 0);
    EXPECT_TRUE(dictionary_hasentry(d, sym("boxgroups")));
    // Pasted into the same patcher the ids are renamed; the group follows.
    jpatcher_pastefromdictionary(p(), d);
    object_free(d);
    object_free(c);
    const std::vector<std::string> g = groups();
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0], "AB");
    // The new ids are not known beforehand, so the test asks only that the second group no longer
    // names the original boxes.
    EXPECT_NE(g[1], "AB");
}

class BoxGroupEdits : public ControllerEditsFixture
{
  protected:
    std::vector<t_atom> atoms(std::initializer_list<const char *> ids)
    {
        std::vector<t_atom> v;
        for (const char *id : ids) {
            t_atom a;
            atom_setobj(&a, box(id));
            v.push_back(a);
        }
        return v;
    }
    using Groups = std::vector<std::string>;
};

TEST_F(BoxGroupEdits, AppendAndRemoveAreUndoneByTheBoxesTheyTouched)
{
    paste(patcherjson({boxjson("A"), boxjson("B"), boxjson("C"), boxjson("D"), boxjson("E")}, {}));
    std::vector<t_atom> abc = atoms({"A", "B", "C"}), ade = atoms({"A", "D", "E"}), a = atoms({"A"});
    ASSERT_EQ(jpatchercontroller_jboxgroup_create(c, 3, abc.data()), 0);
    // A is already in ABC and leads to the group to extend; only D and E are added, and A is not
    // listed twice.
    ASSERT_EQ(jpatchercontroller_jboxgroup_append(c, 3, ade.data()), 0);
    EXPECT_EQ(group_texts(p()), (Groups{"ABCDE"}));
    // Nothing new to add: refused, and no step is left.
    const t_atom_long serial = jpatchercontroller_topserialnumber(c);
    EXPECT_EQ(jpatchercontroller_jboxgroup_append(c, 3, ade.data()), -1);
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), serial);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    // Undo takes out D and E but leaves A, which was in the group before the append.
    EXPECT_EQ(group_texts(p()), (Groups{"ABC"}));
    ASSERT_EQ(jpatchercontroller_jboxgroup_remove(c, 1, a.data()), 0);
    EXPECT_EQ(group_texts(p()), (Groups{"BC"}));
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    // Undoing a removal appends the box again, so A returns at the end and not in its old place:
    // BCA, not ABC.
    EXPECT_EQ(group_texts(p()), (Groups{"BCA"}));
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(group_texts(p()), (Groups{"BC"}));
    // After the redo A is in no group, so there is nothing to append to.
    EXPECT_EQ(jpatchercontroller_jboxgroup_append(c, 1, a.data()), -1);
    EXPECT_EQ(jpatchercontroller_jboxgroup_remove(c, 0, nullptr), -1);
}

} // namespace

namespace
{

TEST_F(BoxGroupEdits, GroupingByNameUndoesAndRedoesByTheBoxesIds)
{
    paste(patcherjson({boxjson("A"), boxjson("B"), boxjson("C"), boxjson("D")}, {}));
    std::vector<t_atom> ids(3);
    for (size_t i = 0; i < ids.size(); i++)
        atom_setsym(&ids[i], sym(std::string(1, char('A' + i)).c_str()));
    // Here the boxes are given as id symbols and the edit is sent as a message by name, where the
    // other tests pass box pointers to the functions.
    object_method_typed(c, sym("boxgroup_create"), 3, ids.data(), nullptr);
    EXPECT_EQ(group_texts(p()), (Groups{"ABC"}));
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "boxgroup_create");
    // What undo and redo replay names the boxes by moniker, not by address.
    auto *top = static_cast<t_undoable_command *>(linklist_getindex(c->undomanager->undostack, 0));
    // Index 0 of the undo stack is the latest step. Its undo list holds the opposite message, with
    // the boxes as arguments.
    auto *undo = static_cast<t_invocation *>(linklist_getindex(top->undolist, 0));
    ASSERT_EQ(undo->message, sym("boxgroup_delete"));
    // Argument 1 is the second of the three boxes, so it must lead back to B.
    EXPECT_EQ(jpatcher_objectformoniker(p(), static_cast<t_object *>(atom_getobj(undo->argv + 1))), box("B"));
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_TRUE(group_texts(p()).empty());
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(group_texts(p()), (Groups{"ABC"}));

    // Dissolving by name, and undone.
    object_method_typed(c, sym("boxgroup_delete"), 3, ids.data(), nullptr);
    EXPECT_TRUE(group_texts(p()).empty());
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(group_texts(p()), (Groups{"ABC"}));

    // Too few boxes, or boxes that do not resolve: refused before any step.
    const t_atom_long serial = jpatchercontroller_topserialnumber(c);
    std::vector<t_atom> one = atoms({"D"});
    t_atom gone[2];
    atom_setsym(gone, sym("nosuch"));
    atom_setsym(gone + 1, sym("D"));
    EXPECT_EQ(jpatchercontroller_jboxgroup_create(c, 1, one.data()), -1);
    // "nosuch" finds no box, which leaves D alone, as in the call before.
    EXPECT_EQ(jpatchercontroller_jboxgroup_create(c, 2, gone), -1);
    EXPECT_EQ(jpatchercontroller_jboxgroup_delete(c, 0, nullptr), -1);
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), serial);
}

} // namespace

namespace
{

// Deleting grouped boxes: a group left with one box is deleted, one that
// keeps enough lets the deleted boxes go, several dissolved at once are one
// step with the deletion; undo gives every group back its boxes.
TEST_F(BoxGroupEdits, DeletingBoxesDissolvesTheirGroupsAndUndoRestoresThem)
{
    paste(patcherjson({boxjson("A"), boxjson("B"), boxjson("C"), boxjson("D"), boxjson("E")}, {}));
    std::vector<t_atom> ab = atoms({"A", "B"}), cde = atoms({"C", "D", "E"});
    ASSERT_EQ(jpatchercontroller_jboxgroup_create(c, 2, ab.data()), 0);
    ASSERT_EQ(jpatchercontroller_jboxgroup_create(c, 3, cde.data()), 0);
    // Every case starts from AB and CDE. Deleting A leaves B alone, so AB goes; deleting E leaves
    // CD; deleting B, C and D leaves A and E each alone, so both groups go.
    const struct {
        const char *what;
        std::initializer_list<const char *> deleted;
        Groups after;
    } cases[] = {
        {"one group dissolved", {"A"}, {"CDE"}},
        {"one group shrunk", {"E"}, {"AB", "CD"}},
        {"two groups dissolved at once", {"B", "C", "D"}, {}},
    };
    // Undo puts groups back in another order.
    auto sorted = [this] {
        // Sorts the letters in each group, then the groups: "EDC", "BA" becomes "AB", "CDE".
        Groups all = group_texts(p());
        for (std::string &g : all)
            std::sort(g.begin(), g.end());
        std::sort(all.begin(), all.end());
        return all;
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        // The boxes are looked up again in each round, so no pointer from before a deletion and
        // its undo is used.
        std::vector<t_atom> gone = atoms(k.deleted);
        const t_atom_long serial = jpatchercontroller_topserialnumber(c);
        ASSERT_EQ(jpatchercontroller_removeobjects(c, long(gone.size()), gone.data()), 0);
        EXPECT_EQ(sorted(), k.after);
        EXPECT_NE(jpatchercontroller_topserialnumber(c), serial);
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
        EXPECT_EQ(jpatchercontroller_topserialnumber(c), serial) << "the deletion was one step";
        EXPECT_EQ(sorted(), (Groups{"AB", "CDE"}));
        ASSERT_EQ(jpatchercontroller_redo(c), 0);
        EXPECT_EQ(sorted(), k.after) << "redone";
        // Leaves both groups whole for the next case.
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
        EXPECT_EQ(sorted(), (Groups{"AB", "CDE"}));
    }
}

// The groups holding some of the boxes, latest first; the walk over them
// stops within a group at the first nonzero answer.
TEST_F(BoxGroupEdits, GroupsAreFoundAndWalkedFromTheLatest)
{
    paste(patcherjson({boxjson("A"), boxjson("B"), boxjson("C"), boxjson("D")}, {}));
    std::vector<t_atom> ab = atoms({"A", "B"}), bc = atoms({"B", "C"}), b = atoms({"B"}), d = atoms({"D"});
    jpatchercontroller_jboxgroup_create(c, 2, ab.data());
    jpatchercontroller_jboxgroup_create(c, 2, bc.data());
    t_linklist *l = patcherview_getgroupsforboxes(nullptr, 1, b.data());
    ASSERT_TRUE(l);
    ASSERT_EQ(linklist_getsize(l), 2);
    EXPECT_EQ(static_cast<t_jboxgroup *>(linklist_getindex(l, 0))->index, 2);
    // Freeing the list does not free the groups in it: the walk below still meets both.
    object_free(l);
    // With no group found the result is null, not an empty list, so a caller must test it before
    // use.
    EXPECT_EQ(patcherview_getgroupsforboxes(nullptr, 1, d.data()), nullptr);

    std::vector<std::string> seen;
    std::vector<t_atom> abc = atoms({"A", "B", "C"});
    // The callback captures nothing, so its results go out through the data pointer.
    patcherview_iterategroupsforboxes(
        nullptr,
        [](t_jboxgroup *g, t_object *box, t_object *, void *data) -> long {
            auto *out = static_cast<std::vector<std::string> *>(data);
            out->push_back(std::to_string(g->index) + jbox_get_id(box)->name);
            return jbox_get_id(box) == gensym("B");
        },
        &seen, 3, abc.data());
    // The walk pairs each group with the boxes passed in, not with its own members: 2A appears
    // although group 2 holds B and C. The nonzero answer at B ends only the current group, so C is
    // never reached and group 1 still gets its turn.
    EXPECT_EQ(seen, (std::vector<std::string>{"2A", "2B", "1A", "1B"}));
}

} // namespace
