// Copy, cut, paste and duplicate through the in-memory clipboard: the paste
// offsets, only the cords among the copied boxes, each paste one undo step.
#include "controller_edits_fixture.h"
#include "model/editing/boxgroup_edits.h"
#include "model/editing/clipboard.h"
#include "model/editing/clipboard_edits.h"
#include "model/undo/jpatcher_editops.h"

#include "kiv_jbox.h"
#include "kiv_json.h"
#include "kiv_undo.h"
#include "model/boxes/jbox_order.h"
#include "model/document/jpatcher_write.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{
using namespace editstest;

class ClipboardEdits : public ControllerEditsFixture
{
  protected:
    static void SetUpTestSuite()
    {
        ControllerEditsFixture::SetUpTestSuite();
        clipboard_initclass();
    }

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

    // The top-left corners of every box, sorted.
    std::vector<std::pair<double, double>> corners()
    {
        std::vector<std::pair<double, double>> out;
        for (t_object *b : members(m_patcher->boxes)) {
            t_rect r;
            jbox_get_patching_rect(b, &r);
            out.push_back({r.x, r.y});
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    std::vector<std::string> groups() { return group_texts(p()); }

    // A file of the text in a scratch folder, by its absolute name.
    std::string file(const char *name, const std::string &text)
    {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("kiv_pastefile_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / name) << text;
        return "Root:" + (dir / name).string();
    }
};

using Corners = std::vector<std::pair<double, double>>;

TEST_F(ClipboardEdits, CopyPastePasteStepsByFifteen)
{
    paste(patcherjson({boxjson("A", 100, 100), boxjson("B", 100, 200), boxjson("C", 300, 300)},
                      {linejson("A", 0, "B", 0), linejson("B", 0, "C", 0)}));
    std::vector<t_atom> ab = atoms({"A", "B"});
    ASSERT_EQ(jpatchercontroller_copyboxes(c, 2, ab.data(), 0), 0);
    ASSERT_EQ(jpatchercontroller_paste(c), 0);
    ASSERT_EQ(jpatchercontroller_paste(c), 0);
    EXPECT_EQ(corners(),
              (Corners{{100, 100}, {100, 200}, {115, 115}, {115, 215}, {130, 130}, {130, 230}, {300, 300}}));
    // Only the cord between A and B came along, once per paste.
    EXPECT_EQ(cords().size(), 4u);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(order().size(), 5u);
    EXPECT_EQ(cords().size(), 3u);
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(order().size(), 7u);
}

// Pasted, undone, made again, cleared and brought back, duplicated: no two
// boxes of the patcher share an id (the clipboard and the cords name boxes
// by their ids, so a shared one loses boxes at the next copy).
TEST_F(ClipboardEdits, EveryBoxKeepsAnIdOfItsOwnThroughPasteUndoAndRedo)
{
    // Ids in the numbering new boxes get, as a saved document has them.
    paste(patcherjson({boxjson("obj-1", 100, 100), boxjson("obj-2", 100, 200)},
                      {linejson("obj-1", 0, "obj-2", 0)}));
    auto ids = [&] {
        std::set<std::string> seen;
        size_t boxes = 0;
        for (t_object *b = jpatcher_get_firstobject(p()); b; b = jbox_get_nextobject(b), boxes++)
            seen.insert(jbox_get_id(b)->name);
        EXPECT_EQ(seen.size(), boxes) << "ids shared";
        return boxes;
    };
    auto all = [&] {
        std::vector<t_atom> av;
        for (t_object *b = jpatcher_get_firstobject(p()); b; b = jbox_get_nextobject(b)) {
            t_atom a;
            atom_setobj(&a, b);
            av.push_back(a);
        }
        return av;
    };
    std::vector<t_atom> ab = all();
    ASSERT_EQ(jpatchercontroller_copyboxes(c, long(ab.size()), ab.data(), 0), 0);
    ASSERT_EQ(jpatchercontroller_paste(c), 0);
    EXPECT_EQ(ids(), 4u);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(ids(), 2u);
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(ids(), 4u);
    std::vector<t_atom> four = all();
    ASSERT_EQ(jpatchercontroller_cutboxes(c, long(four.size()), four.data()), 0);
    EXPECT_EQ(ids(), 0u);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(ids(), 4u);
    four = all();
    ASSERT_EQ(jpatchercontroller_duplicateboxes(c, long(four.size()), four.data()), 0);
    EXPECT_EQ(ids(), 8u);
}

// A paste brings its copies to the front of their own layers, background
// ones in front of the background only; undone, the document is as it was,
// and redone, as the paste left it, box for box and cord for cord.
TEST_F(ClipboardEdits, PasteUndoAndRedoGiveTheSameDocuments)
{
    paste(patcherjson(
        {boxjson("A", 100, 100), boxjson("B", 100, 200), boxjson("C", 300, 300), boxjson("D", 20, 20)},
        {linejson("A", 0, "B", 0), linejson("B", 0, "C", 1), linejson("C", 1, "A", 1)}));
    // Into the background, each to its back.
    jbox_setbackground(box("A"), 1);
    jbox_setbackground(box("D"), 1);
    auto text = [&] { return modeltest::document_text(p()); };
    auto layers = [&] {
        std::string s;
        for (t_object *b = jpatcher_get_firstobject(p()); b; b = jbox_get_nextobject(b)) {
            std::string name = "new";
            for (const char *id : {"A", "B", "C", "D"})
                if (box(id) == b)
                    name = id;
            s += (jbox_get_background(b) ? "bg:" : "fg:") + name + " ";
        }
        return s;
    };
    const std::string before = text();
    ASSERT_EQ(layers(), "bg:D bg:A fg:C fg:B ");
    std::vector<t_atom> abc = atoms({"A", "B", "C"});
    ASSERT_EQ(jpatchercontroller_copyboxes(c, 3, abc.data(), 0), 0);
    ASSERT_EQ(jpatchercontroller_paste(c), 0);
    EXPECT_EQ(layers(), "bg:D bg:A bg:new fg:C fg:B fg:new fg:new ");
    EXPECT_EQ(cords().size(), 6u);
    const std::string pasted = text();
    ASSERT_NE(pasted, before);
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
        EXPECT_EQ(text(), before);
        ASSERT_EQ(jpatchercontroller_redo(c), 0);
        EXPECT_EQ(text(), pasted);
    }
}

TEST_F(ClipboardEdits, CutThenPastePutsTheBoxesBack)
{
    paste(patcherjson({boxjson("A", 100, 100), boxjson("B", 50, 50)}, {}));
    std::vector<t_atom> a = atoms({"A"});
    ASSERT_EQ(jpatchercontroller_cutboxes(c, 1, a.data()), 0);
    EXPECT_EQ(corners(), (Corners{{50, 50}}));
    ASSERT_EQ(jpatchercontroller_paste(c), 0);
    EXPECT_EQ(corners(), (Corners{{50, 50}, {100, 100}}));
    ASSERT_EQ(jpatchercontroller_paste(c), 0);
    EXPECT_EQ(corners(), (Corners{{50, 50}, {100, 100}, {115, 115}}));
    // The cut is undone as one step.
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(corners(), (Corners{{50, 50}, {100, 100}}));
    EXPECT_NE(box("A"), nullptr);
}

TEST_F(ClipboardEdits, DuplicateAndPasteAtAPoint)
{
    paste(patcherjson({boxjson("A", 100, 100)}, {}));
    std::vector<t_atom> a = atoms({"A"});
    ASSERT_EQ(jpatchercontroller_duplicateboxes(c, 1, a.data()), 0);
    EXPECT_EQ(corners(), (Corners{{100, 100}, {115, 115}}));
    // Compressed on the clipboard, pasted at a point: placing the span at
    // the point is the view's part; the paste itself comes through.
    jpatchercontroller_copyboxes(c, 1, a.data(), 1);
    ASSERT_EQ(jpatchercontroller_pasteat(c, 200, 100), 0);
    EXPECT_EQ(order().size(), 3u);
}

TEST_F(ClipboardEdits, NothingToCopyOrPasteIsRefused)
{
    EXPECT_EQ(jpatchercontroller_copyboxes(c, 0, nullptr, 0), -1);
    EXPECT_EQ(jpatchercontroller_duplicateboxes(c, 0, nullptr), -1);
    t_object *cb = static_cast<t_object *>(object_new(gensym("nobox"), gensym("clipboard")));
    object_method(cb, gensym("setdata"), 5L, 1L, const_cast<char *>("hello"));
    object_free(cb);
    EXPECT_EQ(jpatchercontroller_paste(c), -1);
    EXPECT_TRUE(order().empty());
    EXPECT_EQ(jpatchercontroller_canundo(c), 0);
    EXPECT_EQ(jpatchercontroller_pastedictionaryat(c, gensym("nosuchdict"), gensym("drag"), 0, 0), -1);
}

TEST_F(ClipboardEdits, DamagedCompressedTextPastesNothing)
{
    paste(patcherjson({boxjson("A", 100, 100)}, {}));
    std::vector<t_atom> a = atoms({"A"});
    ASSERT_EQ(jpatchercontroller_copyboxes(c, 1, a.data(), 1), 0);
    t_object *cb = static_cast<t_object *>(object_new(gensym("nobox"), gensym("clipboard")));
    t_handle h = sysmem_newhandle(0);
    object_method(cb, gensym("getdata"), h, 1L);
    std::string text = *h;
    sysmem_freehandle(h);
    // Cut off in the middle of its payload.
    text = text.substr(0, text.size() / 2);
    object_method(cb, gensym("setdata"), long(text.size()), 1L, const_cast<char *>(text.c_str()));
    object_free(cb);
    const t_atom_long serial = jpatchercontroller_topserialnumber(c);
    EXPECT_NE(jpatchercontroller_paste(c), 0);
    EXPECT_EQ(order(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), serial);
}

TEST_F(ClipboardEdits, PastingAFileIsOneStepAndCanMakeAGroup)
{
    const std::string snippet = file(
        "two.kivpat", patcherjson({boxjson("A", 10, 20), boxjson("B", 50, 80)}, {linejson("A", 0, "B", 0)}));
    ASSERT_EQ(jpatchercontroller_pastefileat(c, snippet.c_str(), gensym("drag"), 200, 100), 0);
    EXPECT_EQ(corners(), (Corners{{210, 120}, {250, 180}}));
    EXPECT_EQ(cords().size(), 1u);
    EXPECT_TRUE(groups().empty());
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_TRUE(order().empty());

    // As a group: one undo takes boxes and group, redo brings both back.
    ASSERT_EQ(jpatchercontroller_dopastefileat(c, snippet.c_str(), gensym("drag"), 1, 0, 0), 0);
    EXPECT_EQ(groups(), (std::vector<std::string>{"AB"}));
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_TRUE(order().empty());
    EXPECT_TRUE(groups().empty());
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(order().size(), 2u);
    EXPECT_EQ(groups(), (std::vector<std::string>{"AB"}));
    // The offset the file paste set is put back.
    EXPECT_EQ(c->offsetdisabled, 0);

    // Missing files and dictionary files without a patcher paste nothing.
    const t_atom_long serial = jpatchercontroller_topserialnumber(c);
    const std::string nopatcher = file("nopatcher.kivpat", R"({"boxes":[]})");
    for (const std::string &name : {std::string("Root:/no/such/file.kivpat"), nopatcher}) {
        EXPECT_EQ(jpatchercontroller_dopastefileat(c, name.c_str(), nullptr, 1, 5, 5), 0) << name;
        EXPECT_EQ(order().size(), 2u) << name;
    }
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), serial);
}

TEST_F(ClipboardEdits, PastedGroupsAreUndoneWithTheirBoxes)
{
    paste(patcherjson({boxjson("A", 100, 100), boxjson("B", 100, 200)}, {}));
    std::vector<t_atom> ab = atoms({"A", "B"});
    ASSERT_EQ(jpatchercontroller_jboxgroup_create(c, 2, ab.data()), 0);
    ASSERT_EQ(groups(), (std::vector<std::string>{"AB"}));
    // A copy of the whole group pastes as a group of the copies.
    ASSERT_EQ(jpatchercontroller_copyboxes(c, 2, ab.data(), 0), 0);
    ASSERT_EQ(jpatchercontroller_paste(c), 0);
    ASSERT_EQ(groups().size(), 2u);
    EXPECT_NE(groups()[1], "AB");
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(groups(), (std::vector<std::string>{"AB"}));
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(groups().size(), 2u);

    // Content under "group" becomes one new group.
    t_dictionary *d =
        dictionary_fromjson((R"({"group":{"name":"g",)" +
                             patcherjson({boxjson("X"), boxjson("Y"), boxjson("Z")}, {}).substr(1) + "}")
                                .c_str());
    ASSERT_NE(d, nullptr);
    jpatchercontroller_pastedictobjat(c, d, 0, 0);
    object_free(d);
    ASSERT_EQ(groups().size(), 3u);
    EXPECT_EQ(groups()[2], "XYZ");
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(groups().size(), 2u);
    EXPECT_EQ(box("X"), nullptr);

    // Making a group is an edit of its own, undone and redone by id.
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_TRUE(groups().empty());
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(groups(), (std::vector<std::string>{"AB"}));
    std::vector<t_atom> a = atoms({"A"});
    EXPECT_EQ(jpatchercontroller_jboxgroup_create(c, 1, a.data()), -1);
    EXPECT_EQ(jpatchercontroller_jboxgroup_delete(c, 0, nullptr), -1);
}

TEST_F(ClipboardEdits, NewFromClipboardMakesAnUnlockedPatcherOfTheContent)
{
    paste(patcherjson({boxjson("A", 100, 100), boxjson("B", 100, 200)}, {linejson("A", 0, "B", 0)}));
    std::vector<t_atom> ab = atoms({"A", "B"});
    ASSERT_EQ(jpatchercontroller_copyboxes(c, 2, ab.data(), 1), 0);
    t_object *cb = static_cast<t_object *>(object_new(gensym("nobox"), gensym("clipboard")));
    auto *made = static_cast<t_jpatcher *>(object_method(cb, gensym("newfrom")));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(modeltest::box_ids(made).size(), 2u);
    EXPECT_EQ(modeltest::cord_texts(made).size(), 1u);
    EXPECT_EQ(object_attr_getlong(&made->ob, gensym("locked")), 0);
    // Its own controller holds the paste as one step.
    auto *mc = reinterpret_cast<t_jpatchercontroller *>(made->controller);
    ASSERT_NE(mc, nullptr);
    ASSERT_EQ(jpatchercontroller_undo(mc), 0);
    EXPECT_TRUE(modeltest::box_ids(made).empty());
    object_free(made);

    // Plain text makes no patcher.
    object_method(cb, gensym("setdata"), 5L, 1L, const_cast<char *>("hello"));
    EXPECT_EQ(object_method(cb, gensym("newfrom")), nullptr);
    object_free(cb);
}

} // namespace
