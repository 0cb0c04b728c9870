// A patcher window's find bar and title on a virtual display: the view is
// the bar's master, its search writes the result line and enables the
// buttons, Next and Prev step through the matches and wrap, Done hides the
// bar; a locked view without a master that agrees shows nothing. The title
// bar marks unsaved changes until a save succeeds (pictures saved).
#include "support/frame_fixtures.h"
#include "support/gui_fixtures.h"

#include "kiv_jpatcher_api.h"
#include "kiv_undo.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_window.h"
#include "model/undo/attr_edits.h"
#include "model/undo/jpatcher_editops.h"
#include "patcher/frame/PatcherFrameComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/TingeComponent.h"
#include "ui/windows/jwind_juce.h"

#include <filesystem>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Two of the three texts contain "+" and one is "print"; the match counts in the tests rest on
// this. No number in it contains "90.0", which the save test later looks for.
const char *k_doc = R"({ "patcher" : { "fileversion" : 1, "rect" : [ 80, 80, 500, 300 ],
  "boxes" : [
    { "box" : { "kivclass" : "newobj", "text" : "+ 1", "id" : "obj-1", "numinlets" : 2, "numoutlets" : 1,
                "patching_rect" : [ 20.0, 20.0, 40.0, 22.0 ] } },
    { "box" : { "kivclass" : "newobj", "text" : "print", "id" : "obj-2", "numinlets" : 1, "numoutlets" : 0,
                "patching_rect" : [ 20.0, 80.0, 40.0, 22.0 ] } },
    { "box" : { "kivclass" : "newobj", "text" : "+ 2", "id" : "obj-3", "numinlets" : 2, "numoutlets" : 1,
                "patching_rect" : [ 200.0, 150.0, 40.0, 22.0 ] } } ],
  "lines" : [ ] } })";

// Brings the queued work to rest before a test reads the interface. The scheduler is served again
// at the end because pumping messages can queue new events.
void settle()
{
    sched_dequeue();
    sysqelem_dequeue();
    kivtest::pump(150);
    sched_dequeue();
}

class ViewWindow : public ::testing::Test
{
  protected:
    // The patcher is loaded from a real file in a fresh folder, so that the save test has
    // somewhere to write. The frame is asked for only after settling, and a failed ASSERT here
    // keeps the test body from running with null pointers.
    void SetUp() override
    {
        dir = kivtest::fresh_folder("find");
        kivtest::write_file(dir + "/found.kivpat", k_doc);
        patcher = static_cast<t_object *>(jpatcher_load("found.kivpat", kivtest::folder_id(dir), 0, nullptr));
        ASSERT_TRUE(patcher);
        view = jpatcher_vis_imp(patcher, 1);
        ASSERT_TRUE(view);
        // A locked view without a master refuses the find bar, so the tests start unlocked and the
        // one about locking locks it again.
        patcherview_set_locked(view, 0);
        settle();
        object_method(view, sym("getframecomponent"), &frame);
        ASSERT_TRUE(frame);
    }
    // Only the patcher is freed. Its view has to go with it, which the instance count confirms
    // after each test.
    void TearDown() override
    {
        object_free(patcher);
        EXPECT_EQ(patcherview_instances(), 0);
    }
    // Returns the selected boxes in the order the attribute lists them. The atom array is
    // allocated for the caller and freed here, while the boxes it points to stay the patcher's.
    std::vector<t_object *> selection()
    {
        long n = 0;
        t_atom *av = nullptr;
        std::vector<t_object *> out;
        object_attr_getvalueof(view, sym("selectedboxes"), &n, &av);
        for (long i = 0; i < n; i++)
            out.push_back(static_cast<t_object *>(atom_getobj(av + i)));
        if (av)
            sysmem_freeptr(av);
        return out;
    }
    // This is the name the window itself shows, including the mark for unsaved changes;
    // jwind_gettitle gives the title without it.
    juce::String window_name() { return jwind_getwindow(patcherview_get_window(view))->getName(); }

    std::string dir;
    t_object *patcher = nullptr, *view = nullptr;
    // Belongs to the view and is gone once TearDown has freed the patcher.
    PatcherFrameComponent *frame = nullptr;
};

TEST_F(ViewWindow, TheViewMastersTheFindBar)
{
    t_atom rv;
    object_method_typed(view, sym("find"), 0, nullptr, &rv);
    settle();
    FindComponent *find = frame->getFindComponent();
    ASSERT_TRUE(find);
    EXPECT_TRUE(frame->isFindVisible());
    EXPECT_EQ(find->getFindMaster(), view);
    // The message answers with a plain number carried in the returned pointer, hence the cast
    // through intptr_t.
    EXPECT_EQ(long(reinterpret_cast<intptr_t>(object_method(view, sym("find_active")))), 1);

    // Typing runs one search, which writes the result line.
    find->getSearchField().getEditor().setText("+", true);
    // The editor posts its change notice to the message loop instead of calling the listener
    // directly, so the label is right only after settling.
    settle();
    EXPECT_EQ(find->getResult1Label().getText(), "2 matches");
    EXPECT_EQ(find->getResult2Label().getText(), "");
    EXPECT_TRUE(find->getNextButton().isEnabled());
    kivtest::pump(600);
    kivtest::save_screenshot(*jwind_getwindow(patcherview_get_window(view)), "find");

    // The results are lent by the view: unlike the attribute's array in selection(), nothing frees
    // them here.
    long count = 0;
    t_atom *results = nullptr;
    patcherview_findresults(view, &count, &results);
    ASSERT_EQ(count, 2);
    t_object *first = static_cast<t_object *>(atom_getobj(results));
    t_object *second = static_cast<t_object *>(atom_getobj(results + 1));
    // Next steps through the matches and wraps; Prev from the first goes to the last.
    const std::vector<std::pair<const char *, t_object *>> steps = {
        {"findnextclicked", first}, {"findnextclicked", second}, {"findnextclicked", first},
        {"findprevclicked", second}, {"findprevclicked", first}, {"findprevclicked", second}};
    // With nothing selected, the first Next takes the first match. The third wraps from the second
    // back to the first, the first Prev wraps the other way, and the last Prev ends on the second.
    for (auto &[button, expected] : steps) {
        object_method(view, sym(button));
        EXPECT_EQ(selection(), std::vector<t_object *>{expected}) << button;
    }
    object_method(view, sym("findselectallclicked"));
    EXPECT_EQ(selection().size(), 2u);
    // Edit > Find Next (Ctrl+G) steps on as the bar's arrow does.
    EXPECT_NE(patcherview_updatecommand_of(view, sym("findnext")), 0);
    // The steps above ended on the second match, so the command wraps to the first. It also has to
    // reduce the selection of both boxes to that one.
    object_method_typed(view, sym("findnext"), 0, nullptr, &rv);
    EXPECT_EQ(selection(), std::vector<t_object *>{first});

    // One match says so in the singular; none disables the buttons.
    find->getSearchField().getEditor().setText("print", true);
    // Each new text needs its own settling, otherwise the label would still show the previous
    // search.
    settle();
    EXPECT_EQ(find->getResult1Label().getText(), "1 match");
    find->getSearchField().getEditor().setText("nothing like it", true);
    settle();
    EXPECT_EQ(find->getResult1Label().getText(), "0 matches");
    EXPECT_FALSE(find->getNextButton().isEnabled());
    EXPECT_EQ(patcherview_updatecommand_of(view, sym("findnext")), 0) << "nothing to step to";

    // triggerClick posts the click and returns at once, so the bar is hidden only after the
    // messages have run.
    find->getDoneButton().triggerClick();
    settle();
    EXPECT_FALSE(frame->isFindVisible());
    EXPECT_EQ(long(reinterpret_cast<intptr_t>(object_method(view, sym("find_active")))), 0);
}

// The search follows boxes made and deleted (a deleted match leaves the
// results at once); Return tinges every match; "tinge" marks boxes, a
// persistent mark stays until "fadetinge"; "showtarget" shows and hides the
// drop target.
TEST_F(ViewWindow, FindFollowsTheBoxesAndItsMatchesAreTinged)
{
    t_atom rv;
    object_method_typed(view, sym("find"), 0, nullptr, &rv);
    settle();
    FindComponent *find = frame->getFindComponent();
    ASSERT_TRUE(find);
    find->getSearchField().getEditor().setText("+", true);
    settle();
    ASSERT_EQ(find->getResult1Label().getText(), "2 matches");

    // The text "+ 3" contains the search text, so the count must rise from 2 to 3 without the
    // field being touched.
    newobject_sprintf(patcher, "@kivclass newobj @text \"+ 3\" @patching_rect 300 30 40 22");
    settle();
    EXPECT_EQ(find->getResult1Label().getText(), "3 matches") << "a new box is searched";
    long count = 0;
    t_atom *results = nullptr;
    patcherview_findresults(view, &count, &results);
    ASSERT_EQ(count, 3);
    // The first match is the one deleted, so the remaining results have to move up. The pointer is
    // not used after the removal.
    t_object *gone = static_cast<t_object *>(atom_getobj(results));
    t_atom a;
    atom_setobj(&a, gone);
    jpatchercontroller_removeobjects(
        reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher)), 1, &a);
    // There is deliberately no settling since the removal: the view must drop the box by itself,
    // not wait for a later search. The array is fetched again because the earlier one listed the
    // deleted box.
    patcherview_findresults(view, &count, &results);
    EXPECT_EQ(count, 2) << "a deleted match leaves the results at once";
    // Two steps go once round the two remaining matches, so a leftover reference to the deleted
    // box would be met here.
    object_method(view, sym("findnextclicked"));
    object_method(view, sym("findnextclicked"));
    settle();
    EXPECT_EQ(find->getResult1Label().getText(), "2 matches");

    PatcherComponent *canvas = patcherview_get_canvas(view);
    // Counts only the tinge components among the children of the tools layer; for any other child
    // the cast gives null and adds 0.
    auto tinged = [&] {
        int n = 0;
        for (int i = 0; i < canvas->getToolsLayer()->getNumChildComponents(); i++)
            n += dynamic_cast<TingeComponent *>(canvas->getToolsLayer()->getChildComponent(i)) != nullptr;
        return n;
    };
    EXPECT_EQ(tinged(), 0);
    object_method(view, sym("findreturnkeypressed"));
    EXPECT_EQ(tinged(), 2) << "Return tinges each match";
    kivtest::save_screenshot(*jwind_getwindow(patcherview_get_window(view)), "tinged");

    // Fetched again so that the tinge below gets the first of the current results.
    patcherview_findresults(view, &count, &results);
    // The returned handle is the only way this test has to end the mark, so it is kept for
    // "fadetinge" below.
    void *kept = object_method(view, sym("tinge"), 1L, results, nullptr, 0L, 0L, 1L);
    ASSERT_TRUE(kept) << "a persistent tinge is handed back";
    // The canvas list is expected to hold just the persistent tinge, not the two that Return made.
    EXPECT_EQ(canvas->tinges.size(), 1u);
    object_method(view, sym("fadetinge"), kept, -1L);
    EXPECT_TRUE(canvas->tinges.empty());

    // The first argument switches the target on or off.
    object_method(view, sym("showtarget"), 1L, 40L, 40L);
    EXPECT_TRUE(canvas->paletteTarget);
    object_method(view, sym("showtarget"), 0L, 0L, 0L);
    EXPECT_FALSE(canvas->paletteTarget);
}

TEST_F(ViewWindow, ALockedViewWithoutAMasterShowsNoFindBar)
{
    // The fixture opens the view unlocked; no master is set here that could agree to a search.
    patcherview_set_locked(view, 1);
    t_atom rv;
    object_method_typed(view, sym("find"), 0, nullptr, &rv);
    settle();
    EXPECT_FALSE(frame->isFindVisible());
    // Nor does it search.
    object_method(view, sym("executefind"), sym("+"));
    settle();
    // Starting at -1 shows that the view really wrote the zero. A null results pointer is passed
    // because only the count matters.
    long count = -1;
    patcherview_findresults(view, &count, nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(ViewWindow, TheTitleMarksUnsavedChangesUntilASaveSucceeds)
{
    EXPECT_FALSE(window_name().startsWith("*"));
    t_object *box = jpatcher_get_firstobject(patcher);
    t_atom target, r[4];
    // The edit needs its target as an atom; the rectangle becomes 90, 40, 40, 40.
    atom_setobj(&target, box);
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, i == 0 ? 90 : 40);
    auto *controller = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher));
    // The change goes through the editing controller, as a user's edit would, and that is what
    // marks the patcher as changed.
    jpatchercontroller_setattr(controller, 1, &target, sym("patching_rect"), 0, 4, r);
    settle();
    EXPECT_TRUE(window_name().startsWith("*")) << window_name();
    // The window keeps the plain title for its menu and its questions.
    EXPECT_FALSE(jwind_gettitle(patcherview_get_window(view)).startsWith("*"));
    kivtest::save_screenshot(*jwind_getwindow(patcherview_get_window(view)), "dirty");

    // A save that cannot be written keeps the mark.
    patcherview_setadvise([](t_object *, const char *, const char *, const char *, const char *) -> short { return 1; });
    // With its folder renamed, the patcher's file path no longer exists and the write fails. The
    // advise function set above answers 1 at once, so no question waits for a user.
    std::filesystem::rename(dir, dir + "-gone");
    t_atom rv;
    object_method_typed(view, sym("save"), 0, nullptr, &rv);
    settle();
    // The save reports through the return atom: -1 for a failure and 0 for success.
    EXPECT_EQ(atom_getlong(&rv), -1);
    EXPECT_TRUE(window_name().startsWith("*"));
    // The folder has to be back under its old name before the second save, which must succeed at
    // the same path.
    std::filesystem::rename(dir + "-gone", dir);
    patcherview_setadvise(nullptr);

    object_method_typed(view, sym("save"), 0, nullptr, &rv);
    settle();
    EXPECT_EQ(atom_getlong(&rv), 0);
    EXPECT_FALSE(window_name().startsWith("*")) << window_name();
    // The text "90.0" can only come from the edited rectangle, so the file on disk was really
    // rewritten.
    EXPECT_NE(kivtest::read_file(dir + "/found.kivpat").find("90.0"), std::string::npos);
}

} // namespace

int main(int argc, char **argv)
{
    kivtest::scratch();
    return kivtest::view_gui_main(argc, argv);
}
