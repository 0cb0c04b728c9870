// The recent files of the started program, headless: what opening a file
// records, the list read back from its preference file, the entries whose
// files are gone, and the About window's place on a display; the Extras
// menu's patchers from the program's extras folder.
#include "support/started_program.h"

#include "app/recent_items.h"
#include "app/sysabout.h"
#include "kernel/translation/translation.h"
#include "kernel/files/files_test_support.h"
#include "kiv.h"
#include "kiv_jmenu.h"
#include "kiv_prefs.h"
#include "projects/packages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Drives the recent files list and the Extras menus through the calls the program itself uses,
// with real files in scratch folders named after the process id. The list, the packages, the
// translation and the menu commands are shared by the whole process, so tests that change them put
// them back before they end. The menu tests follow one path: look up a command, let the enumerate
// call fill a new menu, read the lines, then clear the command and free the menu.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

// Gives a test an empty list, no preference file and a scratch folder of its own. The list
// outlives a single test, so it is emptied on both sides of it.
struct RecentFiles : ::testing::Test {
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("kiv_recent_" + std::to_string(getpid()));
        fs::create_directories(folder);
        recent_clear();
        // Clearing the list does not remove what was saved, which the read-back test relies on, so
        // the file has to go separately. Removing a file that is not there is no error.
        fs::remove(prefs_file());
    }
    void TearDown() override
    {
        std::error_code ec;
        // With an error code passed in, a failed removal is ignored and does not throw out of the
        // teardown.
        fs::remove_all(folder, ec);
        recent_clear();
    }
    // Asks for the preferences folder's id, then joins it with the file name into an absolute
    // path.
    static fs::path prefs_file()
    {
        int16_t id = 0;
        char path[MAX_PATH_CHARS] = "";
        preferences_path(nullptr, 1, &id);
        path_toabsolutesystempath(id, "recentitems.txt", path);
        return path;
    }
    // A file of the scratch folder, offered to the list as the loader does.
    fs::path add(const char *name)
    {
        const fs::path file = folder / name;
        // The file has to exist, because entries without one are dropped from the menu. The
        // temporary stream closes at the end of this statement, so the content is written before
        // the path is looked up.
        std::ofstream(file) << "{}";
        int16_t id = 0;
        char leaf[MAX_FILENAME_CHARS] = "";
        path_frompathname(file.c_str(), &id, leaf);
        recent_add(leaf, id);
        return file;
    }
    // Copies the names into strings before freeing the atom array, which the caller owns; an empty
    // list may leave the pointer null.
    static std::vector<std::string> list()
    {
        long n = 0;
        t_atom *av = nullptr;
        recent_getlist(&n, &av);
        std::vector<std::string> names;
        for (long i = 0; i < n; ++i)
            names.push_back(atom_getsym(av + i)->name);
        if (av)
            sysmem_freeptr(av);
        return names;
    }
    fs::path folder;
};

TEST_F(RecentFiles, OpenedFilesComeFirstOnceEachAndAreReadBackAtTheNextStart)
{
    EXPECT_TRUE(list().empty());
    const fs::path a = add("a.kivpat"), b = add("b.kivpat");
    // Adding a again moves it to the front and makes no second entry: a, b, a is listed as a, b.
    add("a.kivpat");
    EXPECT_EQ(list(), (std::vector<std::string>{a.string(), b.string()}));
    // The next run reads the file the list was written to.
    recent_clear();
    EXPECT_EQ(recent_initializing(), 1);
    EXPECT_EQ(list(), (std::vector<std::string>{a.string(), b.string()}));
    // A further call, with the list already filled, answers 0.
    EXPECT_EQ(recent_initializing(), 0);
}

TEST_F(RecentFiles, TheMenuListsOnlyFilesThatAreStillThereAndAGoneOneCannotBeOpened)
{
    const fs::path kept = add("kept.kivpat"), gone = add("gone.kivpat");
    t_jcommand *c = jcommand_lookup(gensym("openrecent"));
    ASSERT_NE(c, nullptr);
    t_jmenu *m = jmenu_new(gensym("recenttestmenu"), "Recent");
    // Removed only after it was recorded, so the list still names it when the menu is filled.
    fs::remove(gone);
    recent_enumerate(m, c);
    std::vector<std::string> lines;
    for (long i = 0; i < jmenu_getcount(m); ++i)
        if (t_jmenuitem *item = jmenu_getitem(m, i); item->kind == JMENUITEM_ENUM)
            lines.push_back(item->text ? item->text : "");
    EXPECT_EQ(lines, (std::vector<std::string>{kept.string()}));
    // Filling the menu also prunes the list itself, not just the lines shown.
    EXPECT_EQ(list(), (std::vector<std::string>{kept.string()}));
    fs::remove(kept);
    // A file that vanishes after the menu was filled is caught on opening: the call answers -1 and
    // the entry is dropped.
    EXPECT_EQ(recent_fromname(gensym(kept.c_str())), -1);
    EXPECT_TRUE(list().empty());
    jmenu_clearenums(c);
    jmenu_free(m);
}

// The object header comes first, so a pointer to the listener is also a pointer to its t_object.
struct Listener {
    t_object ob;
};
std::vector<std::string> s_heard;

// Records the selector and ignores the arguments, since each entry arrives with its path as the
// message name.
void listener_anything(Listener *, t_symbol *s, long, t_atom *)
{
    s_heard.push_back(s->name);
}

TEST_F(RecentFiles, SendRecentListSendsTheBoundObjectOneMessagePerEntryNewestFirst)
{
    // The static initialiser registers the class once per process, even if the test is repeated.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("kvrecentlistener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)()>(listener_anything)),
                        "anything", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    const fs::path a = add("one.kivpat"), b = add("two.kivpat");
    auto *l = static_cast<Listener *>(object_alloc(c));
    // Binding the object to the symbol is what lets the messages below find their receiver by
    // name.
    gensym("recent_listener")->thing = &l->ob;
    s_heard.clear();
    t_atom to;
    atom_setsym(&to, gensym("recent_listener"));
    object_method_typed(gensym("kiv")->thing, gensym("sendrecentlist"), 1, &to, nullptr);
    EXPECT_EQ(s_heard, (std::vector<std::string>{b.string(), a.string()}));
    s_heard.clear();
    // No project was recorded, so nothing may arrive; the record was emptied first so that the
    // earlier paths cannot hide that.
    object_method_typed(gensym("kiv")->thing, gensym("sendrecentprojectlist"), 1, &to, nullptr);
    EXPECT_TRUE(s_heard.empty());
    // Unbound before the object is freed, or the symbol would keep pointing at freed memory.
    gensym("recent_listener")->thing = nullptr;
    object_free(&l->ob);
}

TEST(AboutWindow, IsCentredOnTheDisplaysUsableArea)
{
    const t_rect display{0, 0, 1440, 900};
    t_rect r{};
    // Half of what the window leaves over goes on each side: (1440 - 492) / 2 = 474 and (900 -
    // 444) / 2 = 228.
    sysabout_windowrect(&display, &r);
    EXPECT_EQ(r.x, 474);
    EXPECT_EQ(r.y, 228);
    EXPECT_EQ(r.width, 492);
    EXPECT_EQ(r.height, 444);
}

// The lines a filled menu lists.
std::vector<std::string> enum_lines(t_jmenu *m)
{
    std::vector<std::string> lines;
    // Other kinds of item, such as submenus, are passed over; a line without text is kept as an
    // empty string.
    for (long i = 0; i < jmenu_getcount(m); ++i)
        if (t_jmenuitem *item = jmenu_getitem(m, i); item->kind == JMENUITEM_ENUM)
            lines.push_back(item->text ? item->text : "");
    return lines;
}

TEST(Extras, TheProgramsExtrasPatchersAreListedAndOpenOnce)
{
    ASSERT_TRUE(fs::exists(fs::read_symlink("/proc/self/exe").parent_path() / "resources" / "extras"))
        << "the program's resources are copied beside it by the build";
    t_jcommand *c = jcommand_lookup(gensym("extra"));
    ASSERT_NE(c, nullptr) << "the interface definition's Extras command";
    t_jmenu *m = jmenu_new(gensym("extrastestmenu"), "Extras");
    extras_enumerate(m, c);
    const std::vector<std::string> lines = enum_lines(m);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Message Boxes"), lines.end()) << "its suffix stripped";

    t_object *p = static_cast<t_object *>(extras_fromname(gensym("Message Boxes")));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(extras_fromname(gensym("Message Boxes")), p) << "chosen again, the open copy";
    EXPECT_EQ(extras_fromname(gensym("Message Boxes.kivpat")), p) << "by its file's name too";
    EXPECT_EQ(extras_fromname(gensym("no such extra")), nullptr);
    // The lookups above all gave the same patcher, so it is freed once.
    object_free(p);
    // Another test enumerates under this same command, so its entries are cleared before the menu
    // goes.
    jmenu_clearenums(c);
    jmenu_free(m);
}

// A package's "extras" folder fills the packages' Extras menu once the
// packages are scanned again: patchers only, subfolders as submenus.
TEST(Extras, APackagesExtrasFolderFillsThePackageExtrasAfterARescan)
{
    const fs::path root = fs::temp_directory_path() / ("kiv_pkgextras_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "Pack" / "extras" / "More");
    std::ofstream(root / "Pack" / "package-info.json") << R"({"name":"Pack"})";
    for (const char *file : {"Sample.kivpat", "More/Inner.kivpat", "notes.txt"})
        std::ofstream(root / "Pack" / "extras" / file) << "{ \"patcher\" : { \"fileversion\" : 1 } }";
    // The order counts: the roots must be set before the paths are built from them, and the extras
    // are updated last, from the packages then known.
    packages_reset();
    packages_setroots(kivtest::folder_id(root.string()), 0);
    packages_path_build();
    extras_update();
    t_jcommand *c = jcommand_lookup(gensym("extrapackage"));
    ASSERT_NE(c, nullptr) << "the interface definition's Package Extras command";
    t_jmenu *m = jmenu_new(gensym("pkgextrastestmenu"), "Package Extras");
    extras_packages_enumerate(m, c);
    EXPECT_EQ(enum_lines(m), std::vector<std::string>{"Sample"}) << "the text file is left out";
    long submenus = 0;
    for (long i = 0; i < jmenu_getcount(m); ++i)
        submenus += jmenu_getitem(m, i)->kind == JMENUITEM_SUBMENU;
    EXPECT_EQ(submenus, 1) << "the folder More";
    jmenu_clearenums(c);
    jmenu_free(m);
    // Forgets the scratch package before its folder is deleted, so later tests do not list it.
    packages_reset();
    extras_update();
    std::error_code ec;
    fs::remove_all(root, ec);
}

// Under a translation the Extras menu lists the translation's "extras"
// folder in place of the program's own.
TEST(Extras, UnderATranslationTheMenuListsTheTranslationsExtras)
{
    const fs::path root = fs::temp_directory_path() / ("kiv_trextras_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "translations" / "de" / "extras");
    std::ofstream(root / "translations" / "de" / "extras" / "Hallo Welt.kivpat")
        << "{ \"patcher\" : { \"fileversion\" : 1 } }";
    int16_t translations = 0;
    char name[MAX_FILENAME_CHARS];
    // The trailing slash makes the path name the folder itself, so the id received is that of
    // translations and not of its parent.
    ASSERT_EQ(path_frompathname((root / "translations").string().append("/").c_str(), &translations, name),
              0);
    translation::reset(translations);
    _translation *de = translation_add("de", 1);
    ASSERT_NE(de, nullptr);
    ASSERT_EQ(translation_set(gensym("de")), 0);
    // Choosing the language and switching the folders are separate steps; the menu is filled after
    // both.
    translation_switchpaths(de);

    t_jcommand *c = jcommand_lookup(gensym("extra"));
    ASSERT_NE(c, nullptr);
    t_jmenu *m = jmenu_new(gensym("trextrastestmenu"), "Extras");
    extras_enumerate(m, c);
    const std::vector<std::string> lines = enum_lines(m);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Hallo Welt"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "Message Boxes"), lines.end()) << "not the English ones";
    jmenu_clearenums(c);
    jmenu_free(m);

    // Switches back to the program's own folders before the translations are reset and the scratch
    // folder is deleted.
    translation_switchpaths(nullptr);
    translation::reset();
    std::error_code ec;
    fs::remove_all(root, ec);
}

} // namespace
