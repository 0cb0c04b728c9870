// The project's answers to its window and the tree the view builds from
// them, without a display: the rows under filters and sort orders, the row
// heights, the item and header menus and what their entries do, drags that
// reorder, dropped files and folders, new files, the enablers of the
// window's commands and the details text.
#include "support/stand_in_opener.h"
#include "support/started_program.h"

#include "graphics/jgraphics_juce.h"
#include "kernel/prefs/prefs_window_hooks.h"
#include "kiv.h"
#include "kiv_filekind.h"
#include "kiv_jdrag.h"
#include "kiv_jmenu.h"
#include "kiv_jnewobj.h"
#include "kiv_prefs.h"
#include "projects/project.h"
#include "projects/project_internal.h"
#include "projects/project_view.h"
#include "ui/dataview/ProjectViewComponent.h"
#include "ui/dataview/projectview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// The pointer itself goes unused: the initializer runs the registration before main, early enough
// for the environment to be set up ahead of the first test. GoogleTest takes ownership of the
// object, so nothing here may delete it.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

// Interned symbols make equal texts equal pointers, so the tests can compare the result of S with
// a symbol from the program by address, as in EXPECT_EQ(name, S("b.kivpat")).
t_symbol *S(const char *s)
{
    return gensym(s);
}

// The slash added at the end makes the whole string a folder path, so no part of it is split off
// as a file name. The name buffer is required by the call and then dropped; id starts at 0, the
// value callers get if the call leaves it alone.
int16_t folder_of(const fs::path &dir)
{
    char name[MAX_PATH_CHARS];
    short id = 0;
    path_frompathname((dir.string() + "/").c_str(), &id, name);
    return id;
}

// Reads the file as one string, with line ends as they are. A file that cannot be opened gives an
// empty string and no error, so callers check that it exists first.
std::string read(const fs::path &file)
{
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test gets a fresh project "demo" on disk and a projectview box in a patcher, joined to each
// other. The tests then send the project or the box the messages a window would send, and read the
// answers, the item list or the tree's rows.
class ProjectWindowAnswers : public ::testing::Test
{
  protected:
    // The process id keeps runs side by side apart, but tests within one process share the path,
    // so leftovers are removed first. A failed ASSERT here skips the test body while TearDown
    // still runs, which is why that checks x and patcher for null.
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("kiv_projanswers_" + std::to_string(getpid()));
        fs::remove_all(root);
        dir = root / "demo";
        fs::create_directories(dir);
        outside = root / "outside";
        fs::create_directories(outside);
        x = project_new(S("demo"), folder_of(dir), PROJECT_FLAG_DONTOPEN);
        ASSERT_TRUE(x);
        project_setsetting(x, S("autoorganize"), 0);
        projectview_initclass();
        t_dictionary *d = dictionary_sprintf("@defrect 0 0 300 500");
        t_atom a;
        atom_setobj(&a, d);
        // The patcher is built from the dictionary carried in the atom; the dictionary stays ours
        // and is freed right after, before the result is checked, so a failure does not leak it.
        patcher = static_cast<t_object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
        object_free(d);
        ASSERT_TRUE(patcher);
        box = make_box();
        ASSERT_TRUE(box);
        // The two are joined in both directions: the project keeps a plain pointer to the box, and
        // the box gets the project as its model. The box has to exist by now, hence the assertion
        // above.
        x->projectview = &box->b.ob;
        object_attr_setobj(&box->b.ob, S("model"), &x->ob);
    }
    // Order matters. The component was built over the box, so it goes first; the project's pointer
    // to the box is cleared before the project is freed; the patcher, in which the box was made,
    // goes last.
    void TearDown() override
    {
        component.reset();
        if (x) {
            x->projectview = nullptr;
            object_free(x);
        }
        if (patcher)
            object_free(patcher);
        // With an error code, remove_all reports a failure here instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    t_projectview *make_box()
    {
        t_dictionary *d = dictionary_sprintf("@kivclass projectview @patching_rect 0 0 200 400");
        t_object *b = newobject_fromdictionary(patcher, d);
        object_free(d);
        // The cast relies on the object header, b.ob, lying at the very start of t_projectview. A
        // null result stays null and is caught by the assertion in SetUp.
        return reinterpret_cast<t_projectview *>(b);
    }
    // A file made in a folder and added to the project.
    void add(const fs::path &where, const char *name, const char *text = "{}")
    {
        fs::create_directories(where);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file. Kept in a named variable, it could still be unwritten when the project looks
        // at the file below.
        std::ofstream(where / name) << text;
        // ASSERT_TRUE returns from this helper alone, so the helper must return void, and the test
        // that called it carries on although it is marked as failed.
        ASSERT_TRUE(project_add_file(x, name, folder_of(where), nullptr, nullptr)) << name;
    }
    // An implicit item that `parent` depends on.
    void depend(const char *parent, const char *name)
    {
        fs::create_directories(dir / "patchers");
        std::ofstream(dir / "patchers" / name) << "{}";
        // The rebuild follows the writing of the file, so that the cache is made with the new file
        // already in place.
        project_pathcache_rebuild(x);
        t_dataspec *item = project_finditem(x, name);
        // An item already in the project is reused and just gains a parent. That is how
        // side.kivpat in the details test becomes both explicit and a dependency, while a name not
        // yet listed gets a new item.
        if (!item) {
            item = project_create_dataspec(x, S(name), nullptr, 0, 1, 0, 0);
            ASSERT_TRUE(item);
            project_add_dataspec(x, item, nullptr);
        }
        project_item_addparent(x, item, S(parent));
    }
    // The rows of the tree as their names, headers as "[Category]".
    std::vector<std::string> rows()
    {
        // The component is made on the first call, so a test has to call rows() before it touches
        // component. Later calls reuse the same component, which lets a selection be followed
        // across rebuilds.
        if (!component) {
            component = std::make_unique<ProjectViewComponent>(box, nullptr);
            component->setSize(200, 400);
            box->component = component.get();
        }
        // Rebuilding on each call picks up fields the tests write straight into the project, such
        // as viewmode and sortmode, without relying on a notification.
        component->rebuild();
        std::vector<std::string> out;
        juce::TreeView &t = component->tree();
        for (int r = 0; r < t.getNumRowsInTree(); r++) {
            juce::TreeViewItem *item = t.getItemOnRow(r);
            const std::string name = item->getUniqueName().toStdString();
            // A row directly under the root is a category header and gets brackets. Deeper levels
            // are not marked: a dependency looks like any other item, and its nesting shows only
            // in its place after its parent.
            out.push_back(item->getParentItem() == t.getRootItem() ? "[" + name + "]" : name);
        }
        return out;
    }
    std::vector<std::string> menu_of(const char *name)
    {
        long count = 0;
        t_symbol **entries = nullptr;
        // The project fills in the count and an array of symbols. The category sent is always
        // "patchers", whatever the item; a test that needs another one sends the message itself.
        object_method(&x->ob, S("getcontextualmenu"), S("patchers"), S(name), &count, &entries);
        std::vector<std::string> out;
        for (long i = 0; i < count; i++)
            out.push_back(entries[i]->name);
        // The array belongs to the caller and is freed here; the symbols it points to are interned
        // and are left alone.
        if (entries)
            sysmem_freeptr(entries);
        return out;
    }
    std::vector<std::string> names(const char *category)
    {
        std::vector<std::string> out;
        t_symbol *name = nullptr;
        // There is no count to ask for: the index rises until the project has no item for it. The
        // names come in the project's own order, not in that of the rows in the view.
        for (long i = 0; project_getitemincategory(x, S(category), i, &name, nullptr); i++)
            out.push_back(name->name);
        return out;
    }
    long enabled(const char *command)
    {
        long handled = 0;
        // object_method returns a pointer-sized value, so the number is taken out by way of
        // intptr_t. The project must also set handled to 1, which tells a command it answers with
        // "disabled" from one it does not know.
        const long on =
            long(reinterpret_cast<intptr_t>(object_method(&x->ob, S("updatecommand"), S(command), &handled)));
        EXPECT_EQ(handled, 1) << command;
        return on;
    }

    // root holds all that a test writes for itself: dir is the project's folder, and outside holds
    // files the project does not have yet, ready to be dropped or added.
    fs::path root, dir, outside;
    // The project and the patcher are plain pointers that TearDown frees. The box is not freed by
    // itself, since it was made inside the patcher.
    t_project *x = nullptr;
    t_object *patcher = nullptr;
    t_projectview *box = nullptr;
    std::unique_ptr<ProjectViewComponent> component;
};

TEST_F(ProjectWindowAnswers, TheFilterKeepsMatchingRowsAndDropsEmptyCategories)
{
    add(dir / "patchers", "mypatcher.kivpat");
    add(dir / "patchers", "other.kivpat");
    add(dir / "data", "notes.txt", "x");
    // This item is listed last, directly after other.kivpat, its parent. For that reason the
    // unfiltered rows read the same in both view modes, and only a filter tells the modes apart.
    depend("other.kivpat", "deepmypatch.kivpat");
    struct Case {
        const char *filter;
        long viewmode;
        std::vector<std::string> rows;
    };
    // "My Patch" is compared as "mypatch", which is found in mypatcher.kivpat and
    // deepmypatch.kivpat but not in other.kivpat or notes.txt, so the data header goes as well.
    // "Deep" matches one dependency: view mode 0 keeps its parent above it, view mode 1 lists the
    // match alone. A filter that matches nothing leaves no headers either.
    const Case k_cases[] = {
        {"",
         1,
         {"[patchers]", "mypatcher.kivpat", "other.kivpat", "deepmypatch.kivpat", "[data]", "notes.txt"}},
        {"",
         0,
         {"[patchers]", "mypatcher.kivpat", "other.kivpat", "deepmypatch.kivpat", "[data]", "notes.txt"}},
        // Blanks and capitals do not count.
        {"My Patch", 1, {"[patchers]", "mypatcher.kivpat", "deepmypatch.kivpat"}},
        // Hierarchical: other stays for its dependency that matches.
        {"Deep", 0, {"[patchers]", "other.kivpat", "deepmypatch.kivpat"}},
        {"Deep", 1, {"[patchers]", "deepmypatch.kivpat"}},
        {"notes", 1, {"[data]", "notes.txt"}},
        {"nothing like it", 0, {}},
    };
    for (const Case &c : k_cases) {
        x->viewmode = c.viewmode;
        object_attr_setsym(&box->b.ob, S("filtertext"), S(c.filter));
        EXPECT_EQ(rows(), c.rows) << "\"" << c.filter << "\" viewmode " << c.viewmode;
    }
}

TEST_F(ProjectWindowAnswers, SortedCategoriesAndAlwaysAscendingDependencies)
{
    for (const char *n : {"Bravo.kivpat", "alpha.kivpat", "charlie.kivpat"})
        add(dir / "patchers", n);
    // zulu is added before Yankee, so finding Yankee first shows that dependencies are sorted even
    // when their category is not.
    depend("alpha.kivpat", "zulu.kivpat");
    depend("alpha.kivpat", "Yankee.kivpat");
    x->viewmode = 0;
    // Mode 0 keeps the order of adding, 1 sorts ascending and 2 descending. Case is ignored: by
    // character code "Bravo" would come before "alpha", yet mode 1 puts alpha first. In mode 2 the
    // items run charlie, Bravo, alpha, while alpha's dependencies still run Yankee, zulu and move
    // along with their parent.
    const std::pair<long, std::vector<std::string>> k_cases[] = {
        {0, {"[patchers]", "Bravo.kivpat", "alpha.kivpat", "Yankee.kivpat", "zulu.kivpat", "charlie.kivpat"}},
        {1, {"[patchers]", "alpha.kivpat", "Yankee.kivpat", "zulu.kivpat", "Bravo.kivpat", "charlie.kivpat"}},
        {2, {"[patchers]", "charlie.kivpat", "Bravo.kivpat", "alpha.kivpat", "Yankee.kivpat", "zulu.kivpat"}},
    };
    for (const auto &[mode, expected] : k_cases) {
        x->sortmode = mode;
        EXPECT_EQ(rows(), expected) << "sortmode " << mode;
    }
}

TEST_F(ProjectWindowAnswers, RowHeightsFollowSizeButHeadersStay24)
{
    add(dir / "patchers", "a.kivpat");
    // Called for its effect: it creates the component and fills the tree that the next line refers
    // to.
    rows();
    juce::TreeView &t = component->tree();
    auto size = [&](double h) {
        t_atom a;
        atom_setfloat(&a, h);
        object_method_typed(&box->b.ob, S("size"), 1, &a, nullptr);
    };
    size(17.6);
    // 17.6 is rounded to the nearest whole height, 18; cutting it off would give 17. Row 0 is the
    // header and keeps its 24.
    EXPECT_EQ(t.getItemOnRow(1)->getItemHeight(), 18);
    EXPECT_EQ(t.getItemOnRow(0)->getItemHeight(), 24);
    size(24.0);
    EXPECT_EQ(t.getItemOnRow(1)->getItemHeight(), 24);
}

TEST_F(ProjectWindowAnswers, AnEmptyProjectShowsOnlyThePlus)
{
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(component->headerCount(), 0);
    // The image starts out cleared and the component paints into it directly, so no window is
    // needed.
    juce::Image image(juce::Image::ARGB, 200, 400, true);
    juce::Graphics g(image);
    component->paintEntireComponent(g, false);
    // A pixel near the corner serves as the background colour. The loops then count the pixels
    // that differ from it in the 80 by 100 area around the middle, (100, 200), of the 200 by 400
    // component; more than 100 of those 8000 must differ.
    const juce::Colour bg = image.getPixelAt(3, 3);
    int drawn = 0;
    for (int y = 150; y < 250; y++)
        for (int xx = 60; xx < 140; xx++)
            drawn += image.getPixelAt(xx, y) != bg;
    EXPECT_GT(drawn, 100);
}

TEST_F(ProjectWindowAnswers, TheSelectionSurvivesARebuildAndRestoringAnUnknownItemDoesNothing)
{
    add(dir / "patchers", "a.kivpat");
    add(dir / "patchers", "b.kivpat");
    // The rows have to exist before a selection can be restored, because restoring selects one of
    // them.
    rows();
    object_method(&box->b.ob, S("restoreselection"), S("patchers"), S("b.kivpat"));
    t_symbol *category = nullptr, *name = nullptr;
    object_method(&box->b.ob, S("getselection"), &category, &name);
    ASSERT_EQ(name, S("b.kivpat"));
    EXPECT_EQ(category, S("patchers"));
    add(dir / "patchers", "c.kivpat");
    rows();
    // Cleared because getselection leaves its out values alone when nothing is selected; the name
    // from the call before would otherwise pass for a kept selection.
    name = nullptr;
    object_method(&box->b.ob, S("getselection"), &category, &name);
    EXPECT_EQ(name, S("b.kivpat")) << "the rebuild kept the selection";
    object_method(&box->b.ob, S("restoreselection"), S("data"), S("b.kivpat"));
    object_method(&box->b.ob, S("restoreselection"), S("patchers"), S(""));
    object_method(&box->b.ob, S("getselection"), &category, &name);
    EXPECT_EQ(name, S("b.kivpat"));
    object_method(&box->b.ob, S("deselect"));
    name = nullptr;
    object_method(&box->b.ob, S("getselection"), &category, &name);
    EXPECT_EQ(name, nullptr) << "nothing selected leaves the out values alone";
}

// "Update Dependencies" backs the patcher up beside itself, then loads it
// and writes it again under the suffix of its kind; an item whose name
// changes so is filed under the new one.
TEST_F(ProjectWindowAnswers, UpdateDependenciesBacksUpAndWritesThePatcherAgain)
{
    // The smallest document that serves as a patcher. It has no "appversion" key, so finding one
    // in the file afterwards proves that the program wrote it anew and did not just leave or copy
    // the text.
    const char *doc =
        R"({ "patcher" : { "fileversion" : 1, "rect" : [ 0, 0, 200, 100 ], "boxes" : [ ], "lines" : [ ] } })";
    struct Case {
        const char *name, *backup, *written;
    } cases[] = {
        {"song.kivpat", "song.bak.kivpat", "song.kivpat"},
        {"guide.help", "guide.bak.help", "guide.kivhelp"},
    };
    // The backup gets ".bak" before its suffix, so song.kivpat gives song.bak.kivpat and keeps its
    // kind. In the second case guide.help is written as guide.kivhelp, and the project must find
    // the item by that new name.
    for (const Case &c : cases) {
        add(dir / "patchers", c.name, doc);
        // The result is the entry's place in the menu, counted from 0 and passed as a
        // pointer-sized argument; 7 is "Update Dependencies".
        object_method(&x->ob, S("contextualmenuresult"), S("patchers"), S(c.name),
                      reinterpret_cast<void *>(7));
        EXPECT_TRUE(fs::exists(dir / "patchers" / c.backup)) << c.name;
        ASSERT_TRUE(fs::exists(dir / "patchers" / c.written)) << c.name;
        std::ifstream in(dir / "patchers" / c.written);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        EXPECT_NE(text.find("\"appversion\""), std::string::npos) << "written by the model: " << text;
        EXPECT_TRUE(project_finditem(x, c.written)) << c.name;
    }
}

// An entry is chosen by its index in the list the menu request returned, separators included. A
// leading "(" marks an entry as disabled and "-" is a separator. The indices stay the same for
// different items, while the text and effect at one index change with the item's state.
TEST_F(ProjectWindowAnswers, ItemMenusOfferWhatTheItemAllows)
{
    add(dir / "patchers", "main.kivpat");
    // The second patcher is the one tested, because the first one added to a project is opened on
    // load from the start and its entry 4 would begin in the other state.
    add(dir / "patchers", "second.kivpat");
    const std::vector<std::string> second = menu_of("second.kivpat");
    // A hard stop, since the lines below index up to entry 7.
    ASSERT_EQ(second.size(), 8u);
    EXPECT_EQ(second[0], "Open");
    EXPECT_EQ(second[2], "-");
    EXPECT_EQ(second[3], "Remove From Project");
    EXPECT_EQ(second[4], "Open on Project Load");
    EXPECT_EQ(second[7], "Update Dependencies");

    // "Open on Project Load" and back.
    object_method(&x->ob, S("contextualmenuresult"), S("patchers"), S("second.kivpat"),
                  reinterpret_cast<void *>(4));
    EXPECT_TRUE(project_item_flags(project_finditem(x, "second.kivpat")) & PROJECT_ITEM_TOPLEVEL);
    EXPECT_EQ(menu_of("second.kivpat")[4], "Don't Open on Project Load");
    object_method(&x->ob, S("contextualmenuresult"), S("patchers"), S("second.kivpat"),
                  reinterpret_cast<void *>(4));
    EXPECT_FALSE(project_item_flags(project_finditem(x, "second.kivpat")) & PROJECT_ITEM_TOPLEVEL);

    // A missing file leaves only its removal.
    fs::remove(dir / "patchers" / "second.kivpat");
    // The mark is set by hand in place of a watcher's message. The menu shrinks from eight entries
    // to four, but the removal keeps index 3, so the same result number still removes the item.
    project_finditem(x, "second.kivpat")->missing = 1;
    EXPECT_EQ(menu_of("second.kivpat"),
              (std::vector<std::string>{"(Open", "(Reveal in Finder", "-", "Remove From Project"}));
    object_method(&x->ob, S("contextualmenuresult"), S("patchers"), S("second.kivpat"),
                  reinterpret_cast<void *>(3));
    EXPECT_EQ(project_finditem(x, "second.kivpat"), nullptr);

    // A text file cannot open on load or update dependencies.
    add(dir / "data", "notes.txt", "x");
    long count = 0;
    t_symbol **entries = nullptr;
    // Asked for directly because menu_of sends "patchers", and this item is filed under data. The
    // list keeps all eight entries, with those that do not apply disabled rather than left out, so
    // the indices hold.
    object_method(&x->ob, S("getcontextualmenu"), S("data"), S("notes.txt"), &count, &entries);
    ASSERT_EQ(count, 8);
    EXPECT_STREQ(entries[4]->name, "(Open on Project Load");
    EXPECT_STREQ(entries[7]->name, "(Update Dependencies");
    sysmem_freeptr(entries);

    // An implicit item is included, and stays when it is removed while used.
    depend("main.kivpat", "used.kivpat");
    EXPECT_EQ(menu_of("used.kivpat")[3], "Include in Project");
    // Index 3 works as a switch. The first choice includes the item and sets the explicit flag;
    // the second removes it, which clears the flag. The item itself stays listed because
    // main.kivpat is still its parent, unlike second.kivpat above, which had none.
    object_method(&x->ob, S("contextualmenuresult"), S("patchers"), S("used.kivpat"),
                  reinterpret_cast<void *>(3));
    EXPECT_TRUE(project_item_flags(project_finditem(x, "used.kivpat")) & PROJECT_ITEM_EXPLICIT);
    object_method(&x->ob, S("contextualmenuresult"), S("patchers"), S("used.kivpat"),
                  reinterpret_cast<void *>(3));
    ASSERT_TRUE(project_finditem(x, "used.kivpat")) << "main still uses it";
    EXPECT_FALSE(project_item_flags(project_finditem(x, "used.kivpat")) & PROJECT_ITEM_EXPLICIT);

    object_method(&x->ob, S("getheadercontextualmenu"), S("media"), &count, &entries);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(entries[0]->name, "Add Existing File...");
    EXPECT_STREQ(entries[1]->name, "Add New File...");
    sysmem_freeptr(entries);
}

TEST_F(ProjectWindowAnswers, DragsReorderUnlessSortedWhileFilesStillDrop)
{
    for (const char *n : {"a.kivpat", "b.kivpat", "c.kivpat", "d.kivpat"})
        add(dir / "patchers", n);
    // The drag tells what it carries through its source box, so the box's name and role are set
    // before it is added as the source. Calling this again changes the same box, hence a drag is
    // used up before the next one is made.
    auto drag_of = [&](t_projectview *source, const char *name, const char *role) {
        object_method(&source->b.ob, S("setname"), S(name));
        source->dragrole = S(role);
        t_jdrag *drag = jdrag_new();
        jdrag_addsource(drag, &source->b.ob, 0);
        return drag;
    };
    // a dropped on c, two places below it, lands directly above c.
    t_jdrag *drag = drag_of(box, "a.kivpat", "patcher");
    ASSERT_TRUE(object_method(&x->ob, S("item_acceptsdrag"), S("patchers"), nullptr, drag));
    ASSERT_TRUE(object_method(&x->ob, S("item_dragdrop"), S("patchers"), S("c.kivpat"), drag));
    // Taking a out moves c from index 2 to index 1, and a goes in there. Inserting at c's old
    // index would give b, c, a, d.
    EXPECT_EQ(names("patchers"), (std::vector<std::string>{"b.kivpat", "a.kivpat", "c.kivpat", "d.kivpat"}));

    // A text file's drag is refused by the patchers and taken by data.
    drag = drag_of(box, "notes.txt", "textfile");
    EXPECT_FALSE(object_method(&x->ob, S("item_acceptsdrag"), S("patchers"), nullptr, drag));
    EXPECT_TRUE(object_method(&x->ob, S("item_acceptsdrag"), S("data"), nullptr, drag));

    // Sorted: no reordering from the view itself; files still drop.
    x->sortmode = 1;
    drag = drag_of(box, "a.kivpat", "patcher");
    EXPECT_FALSE(object_method(&x->ob, S("item_acceptsdrag"), S("patchers"), nullptr, drag));
    EXPECT_FALSE(object_method(&x->ob, S("item_dragdrop"), S("patchers"), S("d.kivpat"), drag));
    std::ofstream(outside / "e.kivpat") << "{}";
    t_atom file;
    atom_setsym(&file, S((outside / "e.kivpat").c_str()));
    // Files come as a count and an array of atoms holding full paths. candropfiles just answers
    // whether they would be taken; dropfiles below does the adding.
    EXPECT_TRUE(object_method(&x->ob, S("candropfiles"), S("patchers"), S("a.kivpat"),
                              reinterpret_cast<void *>(1), &file));
    EXPECT_TRUE(object_method(&x->ob, S("dropfiles"), S("patchers"), S("b.kivpat"),
                              reinterpret_cast<void *>(1), &file));
    EXPECT_TRUE(project_finditem(x, "e.kivpat"));
    // A text file is not for the patchers.
    std::ofstream(outside / "t.txt") << "x";
    atom_setsym(&file, S((outside / "t.txt").c_str()));
    EXPECT_FALSE(object_method(&x->ob, S("candropfiles"), S("patchers"), S("a.kivpat"),
                               reinterpret_cast<void *>(1), &file));
}

// The project's folder deleted while its window is open: as the watchers
// report it, every item whose file went shows as missing, offers only its
// removal and says so in the details; a file of the same name dropped on the
// project links the item to it again, and the rest can be removed.
TEST_F(ProjectWindowAnswers, ItemsOfADeletedFolderShowAsMissingAndCanBeLinkedAgainOrRemoved)
{
    add(dir / "patchers", "main.kivpat");
    add(dir / "data", "notes.txt", "x");
    // The folder's id is looked up while the folder still exists; the message below needs it after
    // the deletion.
    const int16_t patchers = folder_of(dir / "patchers");
    fs::remove_all(dir);
    // The item's watcher, then the folders' watcher.
    object_method(&x->ob, S("filechanged"), const_cast<char *>("main.kivpat"),
                  reinterpret_cast<void *>(intptr_t(patchers)));
    EXPECT_TRUE(project_item_flags(project_finditem(x, "main.kivpat")) & PROJECT_ITEM_MISSING);
    object_method(&x->ob, S("filechanged"), const_cast<char *>(""), reinterpret_cast<void *>(0));
    // No message named notes.txt, so its missing mark shows that the second one made the project
    // check its other items too.
    for (const char *name : {"main.kivpat", "notes.txt"}) {
        ASSERT_TRUE(project_finditem(x, name)) << name << " stays listed";
        EXPECT_TRUE(project_item_flags(project_finditem(x, name)) & PROJECT_ITEM_MISSING) << name;
    }
    EXPECT_EQ(menu_of("notes.txt"),
              (std::vector<std::string>{"(Open", "(Reveal in Finder", "-", "Remove From Project"}));

    // Linked again: the file found elsewhere and dropped on the project.
    std::ofstream(outside / "main.kivpat") << "{}";
    t_atom file;
    atom_setsym(&file, S((outside / "main.kivpat").c_str()));
    EXPECT_TRUE(
        object_method(&x->ob, S("dropfiles"), S("patchers"), nullptr, reinterpret_cast<void *>(1), &file));
    // The dropped file has the name of the missing item and takes its place: the missing flag is
    // gone, and the menu is back from four entries to eight.
    t_dataspec *linked = project_finditem(x, "main.kivpat");
    ASSERT_TRUE(linked);
    EXPECT_FALSE(project_item_flags(linked) & PROJECT_ITEM_MISSING);
    EXPECT_EQ(menu_of("main.kivpat").size(), 8u);
    // Removed.
    object_method(&x->ob, S("contextualmenuresult"), S("data"), S("notes.txt"), reinterpret_cast<void *>(3));
    EXPECT_EQ(project_finditem(x, "notes.txt"), nullptr);
}

TEST_F(ProjectWindowAnswers, ADroppedFolderAddsEveryFileUnderItByKind)
{
    fs::create_directories(outside / "kit" / "deeper");
    std::ofstream(outside / "kit" / "one.kivpat") << "{}";
    std::ofstream(outside / "kit" / "deeper" / "two.txt") << "x";
    t_atom folder;
    atom_setsym(&folder, S((outside / "kit").c_str()));
    // Neither a category nor an item is given, so each file's place follows from its kind alone:
    // one.kivpat goes to patchers, and two.txt, one folder further down, goes to data.
    EXPECT_TRUE(
        object_method(&x->ob, S("dropfiles"), nullptr, nullptr, reinterpret_cast<void *>(1), &folder));
    EXPECT_EQ(names("patchers"), std::vector<std::string>{"one.kivpat"});
    EXPECT_EQ(names("data"), std::vector<std::string>{"two.txt"});
}

TEST_F(ProjectWindowAnswers, ANewTextFileFromTheMediaHeaderIsFiledUnderData)
{
    // The media folder is found by way of a kind that is filed there. The id must not be 0, which
    // stands for no folder.
    const int16_t media = project_getpathforcategory(x, project_category_forkind("audiofile"));
    ASSERT_TRUE(media);
    // A return of 0 means success. The place on disk and the category are separate matters:
    // list.txt is created in the media folder, but as a text file it is listed under data.
    ASSERT_EQ(project_addnewfile_at(x, "list.txt", media), 0);
    EXPECT_TRUE(fs::exists(dir / "media" / "list.txt"));
    EXPECT_EQ(fs::file_size(dir / "media" / "list.txt"), 0u);
    EXPECT_EQ(names("data"), std::vector<std::string>{"list.txt"});
    EXPECT_TRUE(names("media").empty());
    // A new patcher is a document the program reads back.
    ASSERT_EQ(project_addnewfile_at(x, "fresh.kivpat", x->folder), 0);
    EXPECT_TRUE(fs::exists(dir / "patchers" / "fresh.kivpat"))
        << "the project folder's file went to its kind's";
    std::ifstream in(dir / "patchers" / "fresh.kivpat");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"patcher\""), std::string::npos);
    // The new patcher may be open as a document held by its item. It is closed here, before
    // TearDown frees the project.
    if (t_dataspec *item = project_finditem(x, "fresh.kivpat"); item && item->patcher)
        object_method(item->patcher, S("wclose"));
}

TEST_F(ProjectWindowAnswers, CommandsAreEnabledAsTheProjectAllows)
{
    EXPECT_EQ(enabled("exportokvd"), 0) << "no top-level patcher";
    // As the first patcher in the project this becomes a top-level one, which is what the export
    // needs.
    add(dir / "patchers", "main.kivpat");
    EXPECT_EQ(enabled("exportokvd"), 1);
    for (const char *c : {"showprojectfolder", "consolidate", "reloadproject", "projectviewmode",
                          "addnewfile", "dupeproject", "showprojectinspector"})
        EXPECT_EQ(enabled(c), 1) << c;
    // Asked directly, as enabled() speaks only for x. This project has no folder of its own yet,
    // and each of these commands must answer null, meaning disabled.
    t_project *untitled = project_newuntitled();
    ASSERT_TRUE(untitled);
    long handled = 0;
    for (const char *c : {"showprojectfolder", "consolidate", "snapshot", "reloadproject", "showopenactions"})
        EXPECT_EQ(object_method(&untitled->ob, S("updatecommand"), S(c), &handled), nullptr) << c;
    object_free(untitled);
    EXPECT_EQ(object_method(&x->ob, S("commandchecked"), S("projectviewmode")), nullptr);
    t_atom rv;
    object_method_typed(&x->ob, S("projectviewmode"), 0, nullptr, &rv);
    EXPECT_EQ(x->viewmode, 1);
    EXPECT_NE(object_method(&x->ob, S("commandchecked"), S("projectviewmode")), nullptr);

    // The toolbar's buttons show a switch pressed by its command's check
    // mark, which the project's answer sets.
    jmenu_init();
    int16_t interfaces = 0;
    ASSERT_EQ(path_getpath(path_getsupportpath(), "interfaces", &interfaces), 0);
    ASSERT_EQ(jmenu_interface_fromfile("kivinterface.json", interfaces), 0);
    t_jcommand *mode = jcommand_lookup(S("projectviewmode"));
    t_jcommand *details = jcommand_lookup(S("showitemdetails"));
    ASSERT_TRUE(mode && details);
    // Called for its side effect: answering updatecommand also sets the command's check mark.
    // Switching the mode does not by itself bring the mark up to date, so it is asked again after
    // the next switch, when viewmode goes from 1 back to 0.
    enabled("projectviewmode");
    enabled("showitemdetails");
    EXPECT_EQ(mode->checked, 1);
    EXPECT_EQ(details->checked, x->detailsvisible ? 1 : 0);
    object_method_typed(&x->ob, S("projectviewmode"), 0, nullptr, &rv);
    enabled("projectviewmode");
    EXPECT_EQ(mode->checked, 0);
}

// The project window's "showprojectfolder", an item menu's "Show in
// Finder" and "Show Preferences Folder" reach the desktop: with no session
// bus, a stand-in opener first on PATH is handed the folder to open, as
// one argument.
TEST_F(ProjectWindowAnswers, TheRevealCommandsShowTheirFoldersOnTheDesktop)
{
    add(dir / "patchers", "shown.kivpat");
    // Made after the project's file and kept to the end of the test, so that it is in place for
    // all three commands.
    const kivtest::StandInOpener opener(root);
    // Each run of the opener adds two lines, the number of its arguments and the argument. The
    // list grows over the test, so the second call expects the lines of the first as well.
    const auto opened = [&](size_t runs) { return opener.lines(runs); };
    t_atom rv;
    object_method_typed(&x->ob, S("showprojectfolder"), 0, nullptr, &rv);
    // Showing an item opens the folder that holds it: for the project's folder, dir, that is root,
    // and for shown.kivpat below it is patchers.
    EXPECT_EQ(opened(1), (std::vector<std::string>{"1", root.string()}));
    project_contextmenu_do(x, project_finditem(x, "shown.kivpat"), 1);
    EXPECT_EQ(opened(2), (std::vector<std::string>{"1", root.string(), "1", (dir / "patchers").string()}));
    preferences_showprefsfolder();
    const std::string folder = kivtest::preferences_folder();
    ASSERT_FALSE(folder.empty());
    const std::vector<std::string> all = opened(3);
    // Three runs of two lines each; index 5 is then the folder handed over by the third.
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[5], folder);
}

TEST_F(ProjectWindowAnswers, TheDetailsDescribeTheItem)
{
    add(dir / "patchers", "main.kivpat");
    add(dir / "patchers", "side.kivpat");
    // side.kivpat was added explicitly above, so this only gives it a parent. Its details must
    // then call it an explicit dependency and offer to show the parent.
    depend("main.kivpat", "side.kivpat");
    // Hands every text back unchanged, so the details can be compared with the plain strings
    // below.
    auto same = [](const char *t) { return std::string(t); };
    const std::string main = project_details_text(x, project_finditem(x, "main.kivpat"), same);
    EXPECT_NE(main.find("<b>main.kivpat</b><br />Kind: <i>patcher</i><br />"), std::string::npos) << main;
    EXPECT_NE(main.find("(project folder)"), std::string::npos) << main;
    EXPECT_NE(main.find("Is opened on project load<br />"), std::string::npos) << main;
    const std::string side = project_details_text(x, project_finditem(x, "side.kivpat"), same);
    EXPECT_NE(side.find("Is <i>not</i> opened on project load"), std::string::npos) << side;
    EXPECT_NE(side.find("<i>Explicit</i> dependency [<showparents>show parent(s)</showparents>]"),
              std::string::npos)
        << side;
    project_finditem(x, "side.kivpat")->missing = 1;
    EXPECT_NE(project_details_text(x, project_finditem(x, "side.kivpat"), same)
                  .find("Path: <i><b>missing</b></i><br />"),
              std::string::npos);
}

} // namespace

namespace
{

TEST_F(ProjectWindowAnswers, TheDuplicateGetsAFreeNameAndIsClonedOnlyOnReturn)
{
    add(dir / "patchers", "main.kivpat");
    // New projects go to the user's program folder among the documents.
    fs::create_directories(fs::path(std::getenv("HOME")) / "Documents" / path_userkivfoldername() /
                           "Projects");
    const int16_t into = int16_t(reinterpret_cast<intptr_t>(object_method(&x->ob, S("getdefaultpath"))));
    char buf[MAX_PATH_CHARS];
    ASSERT_TRUE(into);
    ASSERT_EQ(path_toabsolutesystempath(into, "", buf), 0);
    const fs::path projects(buf);
    // With "demo Copy" and "demo Copy 1" taken, the first free name is "demo Copy 2". The numbers
    // start at 1 after the plain name.
    fs::create_directories(projects / "demo Copy");
    fs::create_directories(projects / "demo Copy 1");

    auto *owner = static_cast<t_object *>(
        object_new(S("nobox"), S("projectsave"), nullptr, nullptr, S("dupeproject"), &x->ob));
    ASSERT_TRUE(owner);
    // The overlay's protocol: names and texts as symbols.
    t_symbol *text = nullptr;
    object_method(owner, S("gettext"), &text);
    ASSERT_TRUE(text);
    EXPECT_STREQ(text->name, "demo Copy 2");
    long count = 0;
    object_method(owner, S("getcount"), &count);
    EXPECT_EQ(count, 1) << "the overlay offers no link";
    EXPECT_EQ(static_cast<t_symbol *>(object_method(owner, S("savebynamedescriptionstring"))),
              S("Duplicate Project"));
    EXPECT_EQ(static_cast<t_symbol *>(object_method(owner, S("savebynamesuccessstring"))),
              S("Project Duplicated!"));

    // Escape or a click elsewhere: no copy.
    object_method(owner, S("savebynamefocuslost"), S("demo Copy 2"));
    EXPECT_FALSE(fs::exists(projects / "demo Copy 2"));
    object_method(owner, S("savebynamereturnkey"), S("demo Copy 2"));
    EXPECT_TRUE(fs::exists(projects / "demo Copy 2" / "patchers" / "main.kivpat"));
    EXPECT_TRUE(fs::exists(dir / "patchers" / "main.kivpat")) << "the original stays";

    // A project never saved (File > New Project) has no folder to copy: its
    // copy is written as it stands into a folder of its own; a copy that
    // cannot be made (its folder exists) is not reported as made.
    t_project *unsaved = project_new(S("Untitled"), PROJECT_NOFOLDER, PROJECT_FLAG_DONTOPEN);
    ASSERT_TRUE(unsaved);
    std::ofstream(outside / "tune.kivpat") << "{}";
    ASSERT_TRUE(project_add_file(unsaved, "tune.kivpat", folder_of(outside), nullptr, nullptr));
    auto *second = static_cast<t_object *>(
        object_new(S("nobox"), S("projectsave"), nullptr, nullptr, S("dupeproject"), &unsaved->ob));
    ASSERT_TRUE(second);
    object_method(second, S("gettext"), &text);
    EXPECT_STREQ(text->name, "Untitled Copy");
    object_method(second, S("savebynamereturnkey"), text);
    const fs::path copy = projects / "Untitled Copy" / "Untitled Copy.kivproj";
    ASSERT_TRUE(fs::exists(copy));
    const std::string written = read(copy);
    EXPECT_NE(written.find("\"Untitled Copy\""), std::string::npos) << written;
    EXPECT_NE(written.find("tune.kivpat"), std::string::npos) << written;
    EXPECT_EQ(static_cast<t_symbol *>(object_method(second, S("savebynamesuccessstring"))),
              S("Project Duplicated!"));
    // The same name once more: "Untitled Copy" now exists, so no copy is made. The text of the
    // success message is asked for after the attempt because it depends on how that went.
    object_method(second, S("savebynamereturnkey"), text);
    EXPECT_EQ(static_cast<t_symbol *>(object_method(second, S("savebynamesuccessstring"))),
              S("Project Not Duplicated"));
    EXPECT_EQ(read(copy), written) << "the first copy stays as it was";
    // The overlay was given this project, so it is cleaned up before the project is freed.
    object_method(second, S("cleanup"));
    object_free(unsaved);

    // The overlay went just now: a second request is ignored for a second.
    const int64_t now = systime_datetime_milliseconds();
    // The time goes in through the first overlay but has to outlast it: that one is cleaned up
    // next, and the request after it is still refused with null.
    object_method(owner, S("disappeartime"), reinterpret_cast<void *>(intptr_t(now)));
    object_method(owner, S("cleanup"));
    EXPECT_EQ(object_new(S("nobox"), S("projectsave"), nullptr, nullptr, S("dupeproject"), &x->ob), nullptr);
    std::error_code ec;
    // These folders lie in the user's Projects folder, not under root, so TearDown would leave
    // them behind and the next run would find the names taken.
    for (const char *n : {"demo Copy", "demo Copy 1", "demo Copy 2", "Untitled Copy"})
        fs::remove_all(projects / n, ec);
}

// Rows of the project and calendar views draw the icon of each file's
// kind: every kind the file types name has its own, and a kind without one
// (or none) draws the plain file's.
TEST(FileKindIcons, EveryKindOfTheFileTypesHasItsIconAndOthersThePlainFiles)
{
    const juce::Image file = jgraphics_filekind_image(S("file"));
    ASSERT_FALSE(file.isNull()) << "no icon folder among the interface resources";
    EXPECT_EQ(file.getWidth(), 32);
    for (const char *suffix :
         {".kivpat", ".kivhelp", ".txt", ".kvf", ".kvo", ".strings", ".okvd", ".kivsnap"}) {
        t_symbol *kind = nullptr;
        // Only the suffix matters for the kind, so a bare name such as "a.kivpat" is enough and no
        // file is made.
        const std::string name = std::string("a") + suffix;
        ASSERT_EQ(filekind_getname_fromfilename(name.c_str(), 0, &kind), 0) << suffix;
        const juce::Image icon = jgraphics_filekind_image(kind);
        ASSERT_FALSE(icon.isNull()) << kind->name;
        EXPECT_NE(icon.getPixelData(), file.getPixelData()) << kind->name << " draws the plain file's icon";
    }
    // An unknown kind and a null one both have to end at the very image fetched at the top.
    for (t_symbol *other : {S("no_such_kind"), static_cast<t_symbol *>(nullptr)})
        EXPECT_EQ(jgraphics_filekind_image(other).getPixelData(), file.getPixelData());
}

} // namespace
