// The view's commands without a display: nothing runs while the editing
// controller is inside a transaction, undo and redo reach the controller,
// the owner takes a command first, the edit enablers follow lock and
// selection; saving writes the patcher's file and cleans it, Save As with
// the panel suppressed writes nothing, a read-only folder keeps the old
// file and says why, Save As over another open document asks first; the
// view's rectangles and zoom to fit.
#include "support/kernel_fixtures.h"
#include "support/view_fixtures.h"

#include "kernel/files/files_test_support.h"
#include "kernel/seams/seam_table.h"
#include "kernel/seams/windows_services.h"
#include "kiv_dialog.h"
#include "kiv_eventcontext.h"
#include "kiv_jmenu.h"
#include "kiv_undo.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_window.h"
#include "model/undo/attr_edits.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/TextfieldComponent.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

namespace fs = std::filesystem;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

const char *k_doc = R"({ "patcher" : { "fileversion" : 1, "rect" : [ 100, 100, 500, 400 ],
  "enablehscroll" : 1, "enablevscroll" : 1,
  "boxes" : [ { "box" : { "kivclass" : "newobj", "text" : "+ 1", "id" : "obj-1", "numinlets" : 2,
                           "numoutlets" : 1, "patching_rect" : [ 10.0, 20.0, 40.0, 22.0 ] } },
              { "box" : { "kivclass" : "newobj", "text" : "print", "id" : "obj-2", "numinlets" : 1,
                           "numoutlets" : 0, "patching_rect" : [ 10.0, 80.0, 40.0, 22.0 ] } } ],
  "lines" : [ ] } })";

t_atom obj_atom(t_object *o)
{
    t_atom a;
    atom_setobj(&a, o);
    return a;
}

t_rect rect_of(t_object *box)
{
    t_rect r{};
    jbox_get_patching_rect(box, &r);
    return r;
}

// The answer of a command sent as the menus send it.
t_atom_long command(t_object *view, const char *name)
{
    t_atom rv;
    atom_setlong(&rv, 0);
    object_method_typed(view, sym(name), 0, nullptr, &rv);
    return atom_gettype(&rv) == A_LONG ? atom_getlong(&rv) : 0;
}

// The alerts of saving, recorded and answered with the first button or not.
std::vector<std::string> s_alerts;
short s_answer = 3;

short record_alert(t_object *, const char *message, const char *informative, const char *, const char *)
{
    s_alerts.push_back(std::string(message) + " | " + (informative ? informative : ""));
    return s_answer;
}

// The save panel, answering with a chosen name in a chosen folder.
std::string s_panelname;
short s_panelfolder = 0;

short choose(char *name, short *path, t_fourcc *, const t_fourcc *, long, short, const char *, const char *,
             const char *, long)
{
    std::snprintf(name, MAX_FILENAME_CHARS, "%s", s_panelname.c_str());
    *path = s_panelfolder;
    return 0;
}

class ViewCommands : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir = kivtest::fresh_folder("view");
        folder = kivtest::folder_id(dir);
        patcher = open("song.kivpat", k_doc);
        ASSERT_TRUE(patcher);
        view = jpatcher_window_makeview(patcher, nullptr, 0);
        ASSERT_TRUE(view);
        controller = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher));
        ASSERT_TRUE(controller);
        box = jpatcher_get_firstobject(patcher);
        ASSERT_TRUE(box);
        patcherview_setadvise(record_alert);
        s_alerts.clear();
        s_answer = 3;
    }
    void TearDown() override
    {
        patcherview_setadvise(nullptr);
        fileutils_dialogsuppress(0);
        set_immutable(false);
        for (t_object *p : others)
            object_free(p);
        object_free(patcher);
        EXPECT_EQ(patcherview_instances(), 0);
    }
    // A document written into the folder and opened from there.
    t_object *open(const char *name, const char *text)
    {
        kivtest::write_file(dir + "/" + name, text);
        return static_cast<t_object *>(jpatcher_load(name, folder, 0, nullptr));
    }
    // One undoable step: the box moves to x.
    void move_to(double x)
    {
        t_atom target = obj_atom(box);
        t_atom r[4];
        const t_rect now = rect_of(box);
        atom_setfloat(r, x);
        atom_setfloat(r + 1, now.y);
        atom_setfloat(r + 2, now.width);
        atom_setfloat(r + 3, now.height);
        jpatchercontroller_setattr(controller, 1, &target, sym("patching_rect"), 0, 4, r);
    }
    bool make_readonly()
    {
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        if (access(dir.c_str(), W_OK) != 0)
            return true;
        return set_immutable(true);
    }
    bool set_immutable(bool on)
    {
        int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok && bool(flags & FS_IMMUTABLE_FL) != on) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        if (!on)
            fs::permissions(dir, fs::perms::owner_all);
        return ok;
    }
    std::string dir;
    short folder = 0;
    t_object *patcher = nullptr, *view = nullptr, *box = nullptr;
    t_jpatchercontroller *controller = nullptr;
    std::vector<t_object *> others;
};

// ---------------------------------------------------------------- dispatch

TEST_F(ViewCommands, NothingRunsInsideATransactionAndUndoRedoReachTheController)
{
    move_to(200);
    ASSERT_EQ(rect_of(box).x, 200);
    EXPECT_NE(patcherview_updatecommand_of(view, sym("undo")), 0);
    EXPECT_EQ(patcherview_updatecommand_of(view, sym("redo")), 0);

    // An edit in progress: the view's commands are dropped, by every road.
    jpatchercontroller_begintransaction(controller, "gesture");
    command(view, "undo");
    t_atom name;
    atom_setsym(&name, sym("undo"));
    object_method_typed(view, sym("command"), 1, &name, nullptr);
    EXPECT_EQ(rect_of(box).x, 200);
    jpatchercontroller_canceltransaction(controller, 0);

    command(view, "undo");
    EXPECT_EQ(rect_of(box).x, 10);
    EXPECT_NE(patcherview_updatecommand_of(view, sym("redo")), 0);
    object_method_typed(view, sym("command"), 1, &name, nullptr); // nothing left to undo
    command(view, "redo");
    EXPECT_EQ(rect_of(box).x, 200);
}

// An owner that answers "undo" itself (its answer 1: handled).
struct t_undoowner {
    t_object ob;
    long undos;
};

long owner_undo(t_undoowner *x, t_symbol *, long, t_atom *, t_atom *rv)
{
    ++x->undos;
    atom_setlong(rv, 1);
    return 0;
}

TEST_F(ViewCommands, AnOwnerWithTheCommandTakesItFirst)
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("viewcmd_owner", nullptr, nullptr, long(sizeof(t_undoowner)), nullptr, 0);
        class_addmethod(k, as_method(owner_undo), "undo", A_GIMMEBACK, 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    auto *owner = static_cast<t_undoowner *>(object_alloc(c));
    t_object *owned = jpatcher_window_makeview(patcher, &owner->ob, 0);
    move_to(300);
    command(owned, "undo");
    EXPECT_EQ(owner->undos, 1);
    EXPECT_EQ(rect_of(box).x, 300);
    object_free(owned);
    object_free(&owner->ob);
}

// An owner whose "undo" frees the patcher it shows, as undoing the making of
// a subpatcher box frees the subpatcher and its views.
struct t_freeingowner {
    t_object ob;
    t_object *shown;
};

long owner_free_shown(t_freeingowner *x, t_symbol *, long, t_atom *, t_atom *rv)
{
    object_free(x->shown);
    x->shown = nullptr;
    atom_setlong(rv, 1);
    return 0;
}

// The view a command freed is not touched after it (under the address
// sanitizer this read freed memory).
TEST_F(ViewCommands, ACommandThatFreesItsOwnViewLeavesItAlone)
{
    static t_kivclass *c = [] {
        t_kivclass *k =
            class_new("viewcmd_freeing", nullptr, nullptr, long(sizeof(t_freeingowner)), nullptr, 0);
        class_addmethod(k, as_method(owner_free_shown), "undo", A_GIMMEBACK, 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    auto *owner = static_cast<t_freeingowner *>(object_alloc(c));
    owner->shown = open("inner.kivpat", k_doc);
    ASSERT_TRUE(owner->shown);
    t_object *owned = jpatcher_window_makeview(owner->shown, &owner->ob, 0);
    ASSERT_TRUE(patcherview_islive(owned));
    const long views = patcherview_instances();
    command(owned, "undo");
    EXPECT_EQ(owner->shown, nullptr);
    EXPECT_FALSE(patcherview_islive(owned));
    EXPECT_EQ(patcherview_instances(), views - 1);
    EXPECT_TRUE(patcherview_islive(view)) << "the other document's view stays";
    object_free(&owner->ob);
}

TEST_F(ViewCommands, EditEnablersFollowLockAndSelection)
{
    struct Case {
        bool locked, selected;
        long copy, cut, clr, dup;
    } cases[] = {
        {false, false, 0, 0, 0, 0},
        {false, true, 1, 1, 1, 1},
        // Locked without a focused box: disabled whatever is selected.
        {true, true, 0, 0, 0, 0},
    };
    for (const Case &k : cases) {
        patcherview_set_locked(view, k.locked);
        t_atom a = obj_atom(box);
        object_attr_setvalueof(view, sym("selectedboxes"), k.selected ? 1 : 0, &a);
        SCOPED_TRACE(std::string(k.locked ? "locked" : "unlocked") + (k.selected ? ", selected" : ""));
        EXPECT_EQ(patcherview_updatecommand_of(view, sym("copy")) != 0, k.copy != 0);
        EXPECT_EQ(patcherview_updatecommand_of(view, sym("copycompressed")) != 0, k.copy != 0);
        EXPECT_EQ(patcherview_updatecommand_of(view, sym("cut")) != 0, k.cut != 0);
        EXPECT_EQ(patcherview_updatecommand_of(view, sym("clr")) != 0, k.clr != 0);
        EXPECT_EQ(patcherview_updatecommand_of(view, sym("dup")) != 0, k.dup != 0);
    }
    EXPECT_EQ(patcherview_updatecommand_of(view, sym("nosuchcommand")), 0);

    // Select All takes every box of an unlocked view; a locked one keeps its selection.
    const auto selected = [this] {
        long n = 0;
        t_atom *av = nullptr;
        object_attr_getvalueof(view, sym("selectedboxes"), &n, &av);
        if (av)
            sysmem_freeptr(av);
        return n;
    };
    object_attr_setvalueof(view, sym("selectedboxes"), 0, nullptr);
    patcherview_set_locked(view, 1);
    EXPECT_EQ(patcherview_updatecommand_of(view, sym("selectall")), 0);
    command(view, "selectall");
    EXPECT_EQ(selected(), 0);
    patcherview_set_locked(view, 0);
    EXPECT_NE(patcherview_updatecommand_of(view, sym("selectall")), 0);
    command(view, "selectall");
    EXPECT_EQ(selected(), 2);
}

// ---------------------------------------------------------------- saving

// File > Show in File Manager needs the document's file; Edit > Apply
// Default Settings needs selected boxes in an unlocked view.
TEST_F(ViewCommands, ShowInFileManagerAndApplyDefaultSettingsFollowTheFileAndTheSelection)
{
    const auto enabled = [this](const char *c) { return patcherview_updatecommand_of(view, sym(c)) != 0; };
    EXPECT_TRUE(enabled("showinfolder")) << "the patcher was read from its file";
    EXPECT_TRUE(enabled("saveastemplate"));
    struct Case {
        bool locked, selected, setdefaults;
    } cases[] = {{false, false, false}, {false, true, true}, {true, true, false}};
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.locked ? "locked" : "unlocked") + (k.selected ? ", selected" : ""));
        patcherview_set_locked(view, k.locked);
        t_atom a = obj_atom(box);
        object_attr_setvalueof(view, sym("selectedboxes"), k.selected ? 1 : 0, &a);
        EXPECT_EQ(enabled("setdefaults"), k.setdefaults);
    }
}

TEST_F(ViewCommands, SaveWritesThePatchersFileAndCleansIt)
{
    const std::string before = kivtest::read_file(dir + "/song.kivpat");
    move_to(120);
    ASSERT_TRUE(jpatcher_get_dirty(patcher));
    EXPECT_EQ(command(view, "save"), 0);
    EXPECT_FALSE(jpatcher_get_dirty(patcher));
    const std::string after = kivtest::read_file(dir + "/song.kivpat");
    EXPECT_NE(after, before);
    EXPECT_NE(after.find("120.0"), std::string::npos);
    // The window's own save reaches the view with the file it names.
    move_to(140);
    EXPECT_EQ(long(reinterpret_cast<intptr_t>(object_method(
                  view, sym("saveto"), const_cast<char *>("song.kivpat"), (void *)intptr_t(folder)))),
              0);
    EXPECT_NE(kivtest::read_file(dir + "/song.kivpat").find("140.0"), std::string::npos);
    EXPECT_TRUE(s_alerts.empty());
}

TEST_F(ViewCommands, SaveAsWithThePanelSuppressedWritesNothing)
{
    move_to(150);
    fileutils_dialogsuppress(1);
    const auto files = [this] {
        std::vector<std::string> names;
        for (auto &e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        return names;
    };
    const std::vector<std::string> was = files();
    const std::string text = kivtest::read_file(dir + "/song.kivpat");
    EXPECT_EQ(command(view, "saveas"), -1);
    EXPECT_EQ(command(view, "windsaveas"), -1);
    EXPECT_EQ(files(), was);
    EXPECT_EQ(kivtest::read_file(dir + "/song.kivpat"), text);
    EXPECT_TRUE(jpatcher_get_dirty(patcher));
    // A patcher without a file asks even for "save".
    t_object *fresh = kivtest::load_document("", 0, 0, 200, 200);
    t_object *freshview = jpatcher_window_makeview(fresh, nullptr, 0);
    EXPECT_EQ(command(freshview, "save"), -1);
    object_free(fresh);
}

TEST_F(ViewCommands, AReadOnlyFolderKeepsTheOldFileAndSaysWhy)
{
    const std::string before = kivtest::read_file(dir + "/song.kivpat");
    move_to(160);
    if (!make_readonly())
        GTEST_SKIP() << "the folder cannot be made read-only here";
    console_rows();
    EXPECT_EQ(command(view, "save"), -1);
    set_immutable(false);
    EXPECT_EQ(kivtest::read_file(dir + "/song.kivpat"), before);
    EXPECT_TRUE(jpatcher_get_dirty(patcher));
    EXPECT_TRUE(object_attr_getlong(view, sym("dirty")));
    ASSERT_EQ(s_alerts.size(), 1u);
    EXPECT_EQ(s_alerts[0].rfind("Could not save \"song.kivpat\" | ", 0), 0u) << s_alerts[0];
    bool said = false;
    for (const ConsoleRow &r : console_rows())
        said = said || (r.kind == 1 && r.text.find("Could not save \"song.kivpat\"") != std::string::npos &&
                        r.text.find("keeps its unsaved changes") != std::string::npos);
    EXPECT_TRUE(said);
}

TEST_F(ViewCommands, SaveAsOverAnotherOpenDocumentAsksFirst)
{
    t_object *other = open("other.kivpat", k_doc);
    ASSERT_TRUE(other);
    others.push_back(other);
    jpatcher_vis_imp(other, 1);
    const std::string theirs = kivtest::read_file(dir + "/other.kivpat");
    t_windows_services panel = *t_seam_table<t_windows_services>::installed();
    const t_windows_services *was = t_seam_table<t_windows_services>::installed();
    panel.savefile = choose;
    windows_services_set(&panel);
    s_panelname = "other.kivpat";
    s_panelfolder = folder;
    move_to(170);

    s_answer = 3; // Cancel
    EXPECT_EQ(command(view, "saveas"), -1);
    ASSERT_EQ(s_alerts.size(), 1u);
    EXPECT_EQ(s_alerts[0].rfind("\"other.kivpat\" is open in another window. Replace it?", 0), 0u);
    EXPECT_EQ(kivtest::read_file(dir + "/other.kivpat"), theirs);
    EXPECT_TRUE(jpatcher_get_dirty(patcher));

    s_answer = 1; // Replace
    EXPECT_EQ(command(view, "saveas"), 0);
    EXPECT_NE(kivtest::read_file(dir + "/other.kivpat").find("170.0"), std::string::npos);
    EXPECT_FALSE(jpatcher_get_dirty(patcher));

    // A name no other document shows is written without a question.
    s_alerts.clear();
    s_panelname = "third.kivpat";
    move_to(180);
    EXPECT_EQ(command(view, "saveas"), 0);
    EXPECT_TRUE(s_alerts.empty());
    EXPECT_TRUE(fs::exists(dir + "/third.kivpat"));
    windows_services_set(was);
}

// ---------------------------------------------------------------- geometry

t_rect attr_rect(t_object *view, const char *name)
{
    long ac = 0;
    t_atom *av = nullptr;
    t_rect r{};
    if (object_attr_getvalueof(view, sym(name), &ac, &av) == 0 && ac >= 4)
        r = t_rect{atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    if (av)
        sysmem_freeptr(av);
    return r;
}

void set_attr_rect(t_object *view, const char *name, t_rect r)
{
    t_atom av[4];
    atom_setfloat(av, r.x);
    atom_setfloat(av + 1, r.y);
    atom_setfloat(av + 2, r.width);
    atom_setfloat(av + 3, r.height);
    object_attr_setvalueof(view, sym(name), 4, av);
}

TEST_F(ViewCommands, RectanglesAndZoomToFit)
{
    PatcherComponent *canvas = patcherview_get_canvas(view);
    ASSERT_TRUE(canvas);
    const juce::Rectangle<int> area = canvas->getViewport()->getViewArea();
    // What shows, in canvas units, at two zooms.
    for (double z : {1.0, 2.0}) {
        patcherview_set_zoomfactor(view, z);
        canvas->getViewport()->setViewPosition(0, 0, 0);
        const t_rect v = attr_rect(view, "visiblecanvasrect");
        EXPECT_NEAR(v.width, canvas->getViewport()->getViewWidth() / z, 1.0 / z) << z;
        EXPECT_NEAR(v.height, canvas->getViewport()->getViewHeight() / z, 1.0 / z) << z;
        t_rect m{};
        object_method(view, sym("getvisiblecanvasrect"), &m);
        EXPECT_EQ(m.width, v.width);
        EXPECT_EQ(attr_rect(view, "unclippedcanvasrect").width, v.width);
    }
    EXPECT_FALSE(area.isEmpty());

    // Zoom to fit: a large rectangle is shown whole; a small one fills the
    // view from its corner; one that fits just above 1.0 stays at 1.0
    // although the scroll bars would take room.
    patcherview_set_zoomfactor(view, 1.0);
    const double W = canvas->getViewport()->getWidth(), H = canvas->getViewport()->getHeight();
    set_attr_rect(view, "visiblecanvasrect", t_rect{0, 0, W * 2, H * 2});
    const double z = patcherview_get_zoomfactor(view);
    EXPECT_LE(z, 0.5);
    EXPECT_GT(z, 0.4);
    t_rect shown = attr_rect(view, "visiblecanvasrect");
    EXPECT_GE(shown.width, W * 2 - 1);
    EXPECT_GE(shown.height, H * 2 - 1);
    set_attr_rect(view, "visiblecanvasrect", t_rect{100, 50, W / 3, H / 3});
    EXPECT_GT(patcherview_get_zoomfactor(view), 2.5);
    shown = attr_rect(view, "visiblecanvasrect");
    EXPECT_NEAR(shown.x, 100, 1);
    EXPECT_NEAR(shown.y, 50, 1);
    set_attr_rect(view, "visiblecanvasrect", t_rect{0, 0, W / 2, H / 1.01});
    EXPECT_DOUBLE_EQ(patcherview_get_zoomfactor(view), 1.0);

    // The view's rectangle is its canvas's; the one saved is the same.
    const t_rect r = attr_rect(view, "rect");
    EXPECT_EQ(r.width, canvas->getWidth());
    EXPECT_EQ(r.height, canvas->getHeight());
    t_rect saved{};
    object_method(view, sym("getsaverect"), &saved);
    EXPECT_EQ(saved.width, r.width);
    // The view span is the extent the viewport scrolls over.
    const t_rect span = attr_rect(view, "viewspan");
    EXPECT_GE(span.width, W - 1);
    // Read-only.
    set_attr_rect(view, "viewspan", t_rect{1, 2, 3, 4});
    EXPECT_EQ(attr_rect(view, "viewspan").width, span.width);
}

TEST_F(ViewCommands, WindowAndComponentQuestions)
{
    // A view made without a window answers itself for its window.
    t_atom a[2];
    atom_setobj(a, patcher);
    atom_setsym(a + 1, sym(""));
    t_object *bare = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("patcherview"), 2, a));
    ASSERT_TRUE(bare);
    t_object *wind = nullptr;
    object_method(bare, sym("getwind"), &wind);
    EXPECT_EQ(wind, bare);
    EXPECT_EQ(object_method(bare, sym("getsyswind")), nullptr);
    t_object *root = nullptr;
    object_method(bare, sym("rootpatcherview"), &root);
    EXPECT_EQ(root, bare);
    void *component = nullptr;
    object_method(bare, sym("patchercomponent"), &component);
    EXPECT_EQ(component, patcherview_get_canvas(bare));
    object_method(bare, sym("boxcomponent"), box, &component);
    EXPECT_EQ(component, patcherview_get_canvas(bare)->getBoxComponent(box));
    // No frame: no toolbars, whatever the index.
    for (long index : {1L, 2L, 3L, 4L, 8L})
        EXPECT_EQ(patcherview_getpatchertoolbarcomponent(bare, index), nullptr) << index;
    // Selection through the view's functions.
    t_atom b = obj_atom(box);
    patcherview_addboxestoselection(bare, 1, &b);
    EXPECT_EQ(patcherview_isboxselected(bare, box), 1);
    patcherview_deselectall(bare);
    EXPECT_EQ(patcherview_isboxselected(bare, box), 0);
    object_free(bare);
}

TEST(ViewParents, TheNearestParentIsNumberZeroAndTheOutermostComesFirst)
{
    const char *doc = R"({ "patcher" : { "fileversion" : 1, "rect" : [ 0, 0, 300, 200 ], "boxes" : [
      { "box" : { "kivclass" : "newobj", "text" : "p outer", "id" : "obj-1", "patching_rect" : [ 10, 10, 60, 22 ],
        "patcher" : { "fileversion" : 1, "rect" : [ 0, 0, 300, 200 ], "boxes" : [
          { "box" : { "kivclass" : "newobj", "text" : "p inner", "id" : "obj-1", "patching_rect" : [ 10, 10, 60, 22 ],
            "patcher" : { "fileversion" : 1, "rect" : [ 0, 0, 300, 200 ], "boxes" : [ ], "lines" : [ ] } } } ],
          "lines" : [ ] } } } ], "lines" : [ ] } })";
    t_object *top = jpatcher_load_frombuffer("top.kivpat", 0, doc, long(std::strlen(doc)), 0, nullptr);
    ASSERT_TRUE(top);
    t_object *outer = jbox_get_object(jpatcher_get_firstobject(top));
    ASSERT_TRUE(outer);
    t_object *inner = jbox_get_object(jpatcher_get_firstobject(outer));
    ASSERT_TRUE(inner);
    t_jcommand *command = jcommand_new(sym("viewtest_parents"), "Parents", sym("owner"), nullptr, nullptr, 0);
    t_jmenu *menu = jmenu_new(sym("viewtest_parentsmenu"), "Parents");
    ASSERT_TRUE(command && menu);
    struct Case {
        t_object *patcher;
        std::vector<std::pair<long, int>> entries; // number, enabled (-1: as the patcher can be shown)
    } cases[] = {{inner, {{1, -1}, {0, -1}}}, {top, {{0, 0}}}};
    for (const Case &k : cases) {
        jmenu_clearenums(command);
        t_object *view = jpatcher_window_makeview(k.patcher, nullptr, 0);
        object_method(view, sym("listparents"), menu, command);
        ASSERT_EQ(jmenu_getcount(menu), long(k.entries.size()));
        for (long i = 0; i < jmenu_getcount(menu); i++) {
            t_jmenuitem *item = jmenu_getitem(menu, i);
            EXPECT_EQ(item->number, k.entries[size_t(i)].first) << i;
            if (k.entries[size_t(i)].second >= 0) {
                EXPECT_EQ(item->enabled != 0, k.entries[size_t(i)].second != 0) << i;
            }
        }
        object_free(view);
    }
    object_free(top);
}

TEST_F(ViewCommands, FileTypesAndMappingModes)
{
    char ext[64] = "";
    object_method(view, sym("getdefext"), ext);
    EXPECT_STREQ(ext, ".kivpat");
    long count = 0;
    t_fourcc *types = nullptr;
    object_method(view, sym("gettypelist"), &count, &types);
    ASSERT_EQ(count, 1);
    t_fourcc type = 0;
    object_method(view, sym("getdeftype"), &type);
    EXPECT_EQ(types[0], type);
    sysmem_freeptr(types);

    // The mode bits change only when the parameter layer says a mode began
    // or ended; asking for one changes nothing by itself.
    command(view, "midimap");
    EXPECT_EQ(object_attr_getlong(view, sym("ismappingenabled")), 0);
    t_jrgba colour{1, 0, 0, 1};
    struct Step {
        long enabled;
        const char *source;
        long bits;
    } steps[] = {{1, "midi", 1}, {1, "key", 2}, {0, "key", 0}};
    for (const Step &k : steps) {
        object_method(view, sym("mappingenabled"), (void *)intptr_t(k.enabled), sym(k.source), &colour);
        EXPECT_EQ(object_attr_getlong(view, sym("ismappingenabled")), k.bits) << k.source << k.enabled;
    }
    EXPECT_EQ(patcherview_updatecommand_of(view, sym("enablemidimapping")), 0);
}

TEST_F(ViewCommands, NewObjectBoxesGoToTheMiddleOfWhatShowsOrWhereAsked)
{
    const long before = jpatcher_get_count(patcher);
    t_object *made = patcherview_newobjectbox(view, 0, 5);
    ASSERT_TRUE(made);
    EXPECT_EQ(jpatcher_get_count(patcher), before + 1);
    EXPECT_EQ(rect_of(made).x, 0);
    EXPECT_EQ(rect_of(made).y, 5);
    t_rect shown{};
    object_method(view, sym("getvisiblecanvasrect"), &shown);
    made = patcherview_newobjectbox(view, 0, 0);
    ASSERT_TRUE(made);
    EXPECT_NEAR(rect_of(made).x, shown.x + shown.width / 2, 1);
    EXPECT_NEAR(rect_of(made).y, shown.y + shown.height / 2, 1);
    EXPECT_EQ(jpatcher_get_count(patcher), before + 1) << "the first, left with no text, went";
}

// The menus and toolbars ask "updatecommand" with a place for the answer:
// a command the view cannot do now (undo with nothing done) is shown
// disabled there, one it can do enabled. A menu command named otherwise
// than the message it sends is answered for its message; one whose message
// nothing takes would do nothing, and is disabled.
TEST_F(ViewCommands, TheMenusQuestionIsAnsweredWhereItsFlagPoints)
{
    jcommand_new(sym("edit_test"), "Edit", sym("owner"), sym("editmode"), nullptr, 0);
    jcommand_new(sym("nothing_test"), "Nothing", sym("owner"), sym("nosuchviewmessage"), nullptr, 0);
    const struct {
        const char *command;
        long enabled, answer;
    } cases[] = {{"undo", 0, 0},      {"redo", 0, 0},         {"newobject", 1, 1},
                 {"edit_test", 1, 0}, {"nothing_test", 0, 0}, {"nosuchcommand", 0, 0}};
    for (const auto &c : cases) {
        long flag = -1;
        object_method(view, sym("updatecommand"), sym(c.command), &flag);
        EXPECT_EQ(flag, c.enabled) << c.command;
        EXPECT_EQ(patcherview_updatecommand_of(view, sym(c.command)), c.answer) << c.command;
    }
}

// The menu's New Object (and its key N): away from the pointer, an empty
// object box in the middle of what shows, its editor open, in a view that
// was locked and is now unlocked. Locking again while the box is edited
// ends the edit inside the walk over the boxes' components, which must
// hold up when the edit's end frees a component it has yet to reach.
// New Message and New Comment make an edited box of their own classes.
TEST_F(ViewCommands, NewObjectMakesAnEditedBoxInTheMiddleAndUnlocksTheView)
{
    for (auto [line, kivclass] : {std::pair{"newmessage", "message"}, std::pair{"newcomment", "comment"}}) {
        EXPECT_NE(patcherview_updatecommand_of(view, sym(line)), 0) << line;
        std::vector<t_object *> before;
        for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            before.push_back(b);
        command(view, line);
        ASSERT_EQ(jpatcher_get_count(patcher), long(before.size()) + 1) << line;
        for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            if (std::find(before.begin(), before.end(), b) == before.end()) {
                EXPECT_STREQ(object_classname(b)->name, kivclass);
                BoxComponent *c = patcherview_get_canvas(view)->boxComponentFromBox(b);
                EXPECT_TRUE(c && c->isEditing()) << line;
            }
    }
    t_rect shown{};
    object_method(view, sym("getvisiblecanvasrect"), &shown);
    for (int round = 0; round < 2; round++) {
        object_attr_setlong(view, sym("locked"), 1);
        const long count = jpatcher_get_count(patcher);
        EXPECT_NE(patcherview_updatecommand_of(view, sym("newobject")), 0);
        std::vector<t_object *> before;
        for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            before.push_back(b);
        command(view, "newobject");
        ASSERT_EQ(jpatcher_get_count(patcher), count + 1) << round;
        t_object *made = nullptr;
        for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            if (std::find(before.begin(), before.end(), b) == before.end())
                made = b;
        EXPECT_STREQ(object_classname(made)->name, "newobj");
        EXPECT_EQ(object_attr_getlong(view, sym("locked")), 0);
        EXPECT_NEAR(rect_of(made).x, shown.x + shown.width / 2, 1);
        EXPECT_NEAR(rect_of(made).y, shown.y + shown.height / 2, 1);
        BoxComponent *b = patcherview_get_canvas(view)->boxComponentFromBox(made);
        ASSERT_TRUE(b) << "the box's component is there for its editor";
        EXPECT_TRUE(b->isEditing());
    }
    object_attr_setlong(view, sym("locked"), 1);
    EXPECT_NE(patcherview_updatecommand_of(view, sym("newcomment")), 0);
    const long count = jpatcher_get_count(patcher);
    command(view, "newcomment");
    ASSERT_EQ(jpatcher_get_count(patcher), count + 1);
    t_object *comment = nullptr;
    for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (jbox_get_kivclass(b) == sym("comment"))
            comment = b;
    ASSERT_TRUE(comment) << "New Comment makes a comment box";
    BoxComponent *b = patcherview_get_canvas(view)->boxComponentFromBox(comment);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->isEditing());
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_headless_main(argc, argv);
}

// View > Zoom In and Zoom Out step through the zoom pop-up's levels, each
// disabled at its end; Zoom to 100% comes back, disabled at 100%.
TEST_F(ViewCommands, ZoomInOutAndBackTo100StepThroughThePopUpsLevels)
{
    const auto zoom = [this] { return object_attr_getfloat(view, sym("zoomfactor")); };
    const auto enabled = [this](const char *c) { return patcherview_updatecommand_of(view, sym(c)) != 0; };
    EXPECT_DOUBLE_EQ(zoom(), 1.0);
    EXPECT_FALSE(enabled("zoomreset"));
    EXPECT_TRUE(enabled("zoomin"));
    command(view, "zoomin");
    EXPECT_DOUBLE_EQ(zoom(), 1.25);
    EXPECT_TRUE(enabled("zoomreset"));
    for (int i = 0; i < 3; i++)
        command(view, "zoomout");
    EXPECT_DOUBLE_EQ(zoom(), 0.5);
    command(view, "zoomout");
    EXPECT_DOUBLE_EQ(zoom(), 0.25);
    EXPECT_FALSE(enabled("zoomout")) << "the smallest level";
    command(view, "zoomreset");
    EXPECT_DOUBLE_EQ(zoom(), 1.0);
    for (int i = 0; i < 6; i++)
        command(view, "zoomin");
    EXPECT_DOUBLE_EQ(zoom(), 4.0);
    EXPECT_FALSE(enabled("zoomin")) << "the largest level";
}

// Zoom In keeps the middle of the patch in view: the two boxes at the top
// left stay in the visible area at every level.
TEST_F(ViewCommands, ZoomInKeepsThePatchInView)
{
    t_object *second = jbox_get_nextobject(box);
    ASSERT_TRUE(second);
    const auto inside = [](const t_rect &r, const t_rect &v) {
        return r.x >= v.x - 0.5 && r.y >= v.y - 0.5 && r.x + r.width <= v.x + v.width + 0.5 &&
               r.y + r.height <= v.y + v.height + 0.5;
    };
    for (double z : {1.25, 1.5, 2.0}) {
        command(view, "zoomin");
        ASSERT_DOUBLE_EQ(patcherview_get_zoomfactor(view), z);
        const t_rect v = attr_rect(view, "visiblecanvasrect");
        EXPECT_TRUE(inside(rect_of(box), v)) << z << ": " << v.x << " " << v.y << " " << v.width;
        EXPECT_TRUE(inside(rect_of(second), v)) << z;
    }
}

// The Arrange menu's lines take the selected boxes in an unlocked view:
// enabled once enough are selected (two to align, three to distribute, one
// to restack), each one undoable step.
TEST_F(ViewCommands, ArrangeLinesWorkOnTheSelectedBoxes)
{
    t_object *second = jbox_get_nextobject(box);
    ASSERT_TRUE(second);
    // "print" moved right, so that the left edges differ.
    t_atom target = obj_atom(second), r[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, std::array<double, 4>{70, 80, 40, 22}[size_t(i)]);
    jpatchercontroller_setattr(controller, 1, &target, sym("patching_rect"), 0, 4, r);
    const auto enabled = [this](const char *c) { return patcherview_updatecommand_of(view, sym(c)) != 0; };
    const auto select = [this](std::vector<t_object *> boxes) {
        std::vector<t_atom> av;
        for (t_object *b : boxes)
            av.push_back(obj_atom(b));
        object_attr_setvalueof(view, sym("selectedboxes"), long(av.size()), av.data());
    };
    patcherview_set_locked(view, 0);
    select({box});
    EXPECT_FALSE(enabled("alignleft")) << "one box has nothing to align with";
    EXPECT_TRUE(enabled("bfront"));
    select({box, second});
    for (const char *c : {"lineup", "alignleft", "alignright", "aligntop", "alignbottom", "alignhcenter",
                          "alignvcenter", "bfront", "back", "forward", "backward"})
        EXPECT_TRUE(enabled(c)) << c;
    EXPECT_FALSE(enabled("distributehorizontally")) << "three boxes are distributed";
    command(view, "alignleft");
    EXPECT_DOUBLE_EQ(rect_of(second).x, 10);
    command(view, "undo");
    EXPECT_DOUBLE_EQ(rect_of(second).x, 70) << "one undoable step";
    patcherview_set_locked(view, 1);
    EXPECT_FALSE(enabled("alignleft")) << "a locked view arranges nothing";
}

// The Object menu's lines that set an attribute of the selected boxes are
// enabled while a selected box lacks the value, and each is one undoable
// step; Fix Width and Auto-Route take the selection too, and Show Grid and
// Presentation turn the view's setting over.
TEST_F(ViewCommands, ObjectLinesSetTheSelectedBoxesAttributesAsOneStep)
{
    const auto enabled = [this](const char *c) { return patcherview_updatecommand_of(view, sym(c)) != 0; };
    t_atom a = obj_atom(box);
    patcherview_set_locked(view, 0);
    object_attr_setvalueof(view, sym("selectedboxes"), 0, nullptr);
    for (const char *c : {"hide", "ignoreclick", "addtopresentation", "fixwidth", "openhelp", "pastereplace"})
        EXPECT_FALSE(enabled(c)) << c << " without a selection";
    object_attr_setvalueof(view, sym("selectedboxes"), 1, &a);
    struct Case {
        const char *set, *unset;
        char (*get)(t_object *);
    } cases[] = {
        {"hide", "show", jbox_get_hidden},
        {"ignoreclick", "respondtoclick", jbox_get_ignoreclick},
        {"addtopresentation", "removefrompresentation", jbox_get_presentation},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.set);
        EXPECT_TRUE(enabled(k.set));
        EXPECT_FALSE(enabled(k.unset)) << "the box has the value already";
        command(view, k.set);
        EXPECT_EQ(k.get(box), 1);
        EXPECT_FALSE(enabled(k.set));
        EXPECT_TRUE(enabled(k.unset));
        command(view, "undo");
        EXPECT_EQ(k.get(box), 0) << "one undoable step";
        command(view, "redo");
        command(view, k.unset);
        EXPECT_EQ(k.get(box), 0);
    }
    EXPECT_TRUE(enabled("fixwidth"));
    EXPECT_TRUE(enabled("openhelp"));
    EXPECT_FALSE(enabled("route")) << "the box has no cords";
    patcherview_set_locked(view, 1);
    EXPECT_FALSE(enabled("hide")) << "a locked view edits no box";
    EXPECT_FALSE(enabled("fixwidth"));

    EXPECT_EQ(object_attr_getlong(view, sym("grid")), 0);
    EXPECT_TRUE(enabled("showgrid"));
    command(view, "showgrid");
    EXPECT_EQ(object_attr_getlong(view, sym("grid")), 1);
    command(view, "showgrid");
    EXPECT_EQ(object_attr_getlong(view, sym("grid")), 0);
    EXPECT_TRUE(enabled("presentation"));
    command(view, "presentation");
    EXPECT_EQ(object_attr_getlong(view, sym("presentation")), 1);
    command(view, "presentation");
    EXPECT_EQ(object_attr_getlong(view, sym("presentation")), 0);
}

// New Object, New Message and New Comment make boxes that hold a line of
// their text in its font, not a sliver; typed into, each grows with its text
// so that all of it shows, the caret at its end.
TEST_F(ViewCommands, NewBoxesHoldALineOfTextAndGrowWithWhatIsTyped)
{
    patcherview_set_locked(view, 0);
    for (const char *line : {"newobject", "newmessage", "newcomment"}) {
        SCOPED_TRACE(line);
        std::vector<t_object *> before;
        for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            before.push_back(b);
        command(view, line);
        t_object *made = nullptr;
        for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            if (std::find(before.begin(), before.end(), b) == before.end())
                made = b;
        ASSERT_TRUE(made);
        BoxComponent *c = patcherview_get_canvas(view)->boxComponentFromBox(made);
        ASSERT_TRUE(c);
        TextfieldTextEditor *e =
            c->getTextfieldComponent() ? c->getTextfieldComponent()->getEditor() : nullptr;
        ASSERT_TRUE(e);
        const juce::Font font = e->getFont();
        EXPECT_GE(float(e->getHeight()), font.getHeight()) << "a line of text";
        EXPECT_GE(float(e->getWidth()), font.getStringWidthFloat("M")) << "a letter";
        // Typed into, the box grows with its text: all of it shows, on the
        // one line it started with (a word never wraps to a second line
        // before the box has grown).
        const double tall = rect_of(made).height;
        for (char ch : std::string("print hello"))
            e->keyPressed(
                juce::KeyPress(ch == ' ' ? juce::KeyPress::spaceKey
                                         : int(juce::CharacterFunctions::toUpperCase(juce::juce_wchar(ch))),
                               juce::ModifierKeys(), juce::juce_wchar(ch)));
        jpatcher_flushnotifications(patcher);
        EXPECT_EQ(e->getText(), "print hello");
        EXPECT_DOUBLE_EQ(rect_of(made).height, tall) << "one line";
        const float needs = font.getStringWidthFloat("print hello");
        EXPECT_GE(rect_of(made).width, needs) << "the box as the model keeps it";
        EXPECT_GE(float(e->getWidth()), needs) << "the editor shows the whole text";
        EXPECT_TRUE(e->isCaretVisible());
        EXPECT_EQ(e->getCaretPosition(), 11);
        patcherview_get_canvas(view)->endEditBox();
    }
    // Each is saved with what was typed (the comment too).
    command(view, "save");
    const juce::var doc = juce::JSON::parse(juce::String(kivtest::read_file(dir + "/song.kivpat")));
    std::set<std::string> typed;
    if (auto *boxes = doc.getProperty("patcher", {}).getProperty("boxes", {}).getArray())
        for (const juce::var &b : *boxes)
            if (b.getProperty("box", {}).getProperty("text", "").toString() == "print hello")
                typed.insert(b.getProperty("box", {}).getProperty("kivclass", "").toString().toStdString());
    EXPECT_EQ(typed, (std::set<std::string>{"newobj", "message", "comment"}));
}

// A comment keeps its text as it was written, line breaks and spacing and
// all, through a save.
TEST_F(ViewCommands, ACommentIsSavedWithItsTextAsWritten)
{
    for (const char *text : {"one line", "two\nlines", "wide   gaps", "#1 and ; too"}) {
        SCOPED_TRACE(text);
        juce::var doc = juce::JSON::parse(juce::String(k_doc));
        auto *box = new juce::DynamicObject;
        box->setProperty("kivclass", "comment");
        box->setProperty("text", juce::String::fromUTF8(text));
        box->setProperty("id", "obj-9");
        box->setProperty("patching_rect", juce::Array<juce::var>({10, 200, 150, 40}));
        auto *entry = new juce::DynamicObject;
        entry->setProperty("box", juce::var(box));
        doc.getProperty("patcher", {}).getProperty("boxes", {}).getArray()->add(juce::var(entry));
        t_object *p = open("note.kivpat", juce::JSON::toString(doc).toRawUTF8());
        ASSERT_TRUE(p);
        others.push_back(p);
        t_object *v = jpatcher_window_makeview(p, nullptr, 0);
        ASSERT_TRUE(v);
        command(v, "save");
        const juce::var saved = juce::JSON::parse(juce::String(kivtest::read_file(dir + "/note.kivpat")));
        juce::String found;
        if (auto *boxes = saved.getProperty("patcher", {}).getProperty("boxes", {}).getArray())
            for (const juce::var &b : *boxes)
                if (b.getProperty("box", {}).getProperty("kivclass", "").toString() == "comment")
                    found = b.getProperty("box", {}).getProperty("text", "").toString();
        EXPECT_EQ(found.toStdString(), text);
    }
}
