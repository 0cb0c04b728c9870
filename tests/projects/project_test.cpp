// Projects in scratch folders: items filed by kind, the project file read
// back, relative paths, lookups asking the project first, and organising the
// folder without ever touching a file outside it.
#include "projects/kivzlib.h"
#include "projects/project.h"
#include "projects/project_internal.h"
#include "projects/projects_seams.h"
#include "projects/projects_startup.h"
#include "projects/xpcoll_merge.h"
#include "projects/xpcoll_write.h"

#include "kernel/files/files_test_support.h"
#include "kernel/object/eventcontext_internal.h"
#include "kernel/seams/seam_table.h"
#include "kernel/seams/windows_services.h"
#include "kiv_jdialog.h"
#include "model/document/patcher_load.h"
#include "model/patcher/jpatcher.h"
#include "model/periphery/jdrag_seams.h"
#include "projects/project_view.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace
{

namespace fs = std::filesystem;
using kivtest::folder_id;
using kivtest::fresh_folder;
using kivtest::read_file;
using kivtest::write_file;

// A symbol exists once per spelling, so the tests can compare the returned pointers with EXPECT_EQ
// and need no string comparison.
t_symbol *S(const char *s)
{
    return gensym(s);
}

// Registers the suffixes the tests use, each with a type code and a kind. The kind decides the
// category: .txt and .js share the type "TEXT", yet one is filed under "data" and the other under
// "code". The type is what a lookup reports, so foo.kivpat comes back as "JSON".
void define_kinds()
{
    struct K {
        const char *suffix, *type, *kind;
    };
    static const K k_kinds[] = {{".kivpat", "JSON", "patcher"}, {".kivhelp", "HELP", "helpfile"},
                                {".wav", "WAVE", "audiofile"},  {".txt", "TEXT", "textfile"},
                                {".js", "TEXT", "javascript"},  {".kvo", "iLaX", "object"}};
    for (const K &k : k_kinds)
        fileformat_add(S(k.suffix), S(k.type), 0, S(""), S(k.kind));
}

// The project folder is a subfolder of the scratch folder, so a test can put files beside the
// project, outside it but still in scratch space. Both are new for each test, while the classes
// and kinds are set up once for the suite.
class Projects : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        jpatcher_api_init();
        patcher_load_init();
        projects_startup();
        define_kinds();
    }
    // A project folder named like the project, with its files.
    void SetUp() override
    {
        base = fresh_folder("base");
        dir = base + "/demo";
        fs::create_directories(dir);
        folder = folder_id(dir);
    }
    // Builds a project on the demo folder, reading demo.kivproj if a test has put one there. The
    // result can be null and has to be freed with project_free().
    t_project *make(long flags = PROJECT_FLAG_DONTOPEN)
    {
        t_project *x = project_new(S("demo"), folder, flags);
        // Switched off after the project is built, so this holds whatever a stored project file
        // says. Files then stay where a test wrote them; a test about organising switches the
        // setting on itself.
        if (x)
            project_setsetting(x, S("autoorganize"), 0);
        return x;
    }
    std::string base, dir;
    int16_t folder = 0;
};

// Several kinds can share a category, as "patcher" and "helpfile" do, and a kind nobody has
// registered falls into "other" and is not refused.
TEST_F(Projects, KindsLandInOneCategoryEach)
{
    const std::pair<const char *, const char *> k_table[] = {
        {"patcher", "patchers"}, {"helpfile", "patchers"}, {"audiofile", "media"}, {"javascript", "code"},
        {"json", "data"},        {"object", "externals"},  {"file", "other"},      {"nosuchkind", "other"},
    };
    for (auto [kind, category] : k_table)
        EXPECT_EQ(project_category_name(project_category_forkind(kind)), S(category)) << kind;
}

// project_add_file() answers the number of items it added, so 1 means filed and 0 means refused or
// already there. The suffix picks the category: "odd.xyz" has no registered suffix and lands in
// "other".
TEST_F(Projects, ItemsFiledByKindWithFlags)
{
    write_file(dir + "/main.kivpat", "{}");
    write_file(dir + "/second.kivpat", "{}");
    write_file(dir + "/loop.wav", "RIFF");
    write_file(dir + "/odd.xyz", "?");
    t_project *x = make();
    ASSERT_TRUE(x);
    EXPECT_EQ(project_add_file(x, "main.kivpat", folder, nullptr, nullptr), 1);
    EXPECT_EQ(project_add_file(x, "second.kivpat", folder, nullptr, nullptr), 1);
    EXPECT_EQ(project_add_file(x, "loop.wav", folder, nullptr, nullptr), 1);
    EXPECT_EQ(project_add_file(x, "odd.xyz", folder, nullptr, nullptr), 1);
    // Another case of a name already filed adds nothing.
    EXPECT_EQ(project_add_file(x, "MAIN.kivpat", folder, nullptr, nullptr), 0);
    EXPECT_EQ(project_getcategorycount(x, S("patchers")), 2);
    EXPECT_EQ(project_getcategorycount(x, S("media")), 1);
    EXPECT_EQ(project_getcategorycount(x, S("other")), 1);
    t_symbol *name = nullptr;
    long flags = 0;
    ASSERT_TRUE(project_getitemincategory(x, S("patchers"), 0, &name, &flags));
    EXPECT_EQ(name, S("main.kivpat"));
    // The first patcher of a project becomes its top-level one, with no call asking for it. The
    // item is explicit because it was added by hand, and local because its file lies in the
    // project folder. The second patcher gets no top-level flag.
    EXPECT_EQ(flags, PROJECT_ITEM_TOPLEVEL | PROJECT_ITEM_EXPLICIT | PROJECT_ITEM_LOCAL);
    ASSERT_TRUE(project_getitemincategory(x, S("patchers"), 1, &name, &flags));
    EXPECT_FALSE(flags & PROJECT_ITEM_TOPLEVEL);
    EXPECT_FALSE(project_getitemincategory(x, S("patchers"), 2, &name, &flags));
    // A name climbing out of its folder is no file of it.
    EXPECT_EQ(project_add_file(x, "../../etc/passwd", folder, nullptr, nullptr), 0);
    project_free(x);
}

// What decides is the value "yes" in a JSON file beside the external, named after it with ".json"
// added. An external whose entry says "no", or one without such a file, is filed like any other
// item.
TEST_F(Projects, ExternalsTheProgramShipsOrKeepsOutOfCollectivesAreNoItems)
{
    struct Case {
        const char *file, *properties, *warning;
    };
    const Case cases[] = {
        {"shipped.kvo", R"({"vlufactoryexternal": "yes"})",
         "shipped.kvo: cannot add VLU factory externals to projects"},
        {"private.kvo", R"({"vluexcludefromcollectives": "yes"})",
         "private.kvo: cannot add excluded external to projects"},
        {"own.kvo", R"({"vlufactoryexternal": "no"})", nullptr},
        {"bare.kvo", nullptr, nullptr},
    };
    t_project *x = make();
    ASSERT_TRUE(x);
    for (const Case &c : cases) {
        write_file(dir + "/" + c.file, "module");
        if (c.properties)
            write_file(dir + "/" + c.file + ".json",
                       std::string(R"({"version": "1.0.0", "VLUObjectProperties": )") + c.properties + "}");
        // Emptied for each case, so the comparison below sees only this file's warnings. The whole
        // list is compared: a refused file gives exactly its one warning, and an accepted file
        // gives none.
        console_rows();
        EXPECT_EQ(project_add_file(x, c.file, folder, nullptr, nullptr), c.warning ? 0 : 1) << c.file;
        const std::vector<std::string> warnings = console_texts(POST_LEVEL_WARN);
        EXPECT_EQ(warnings, c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{})
            << c.file;
    }
    // Two of the four files are left: own.kvo and bare.kvo.
    EXPECT_EQ(project_getcategorycount(x, S("externals")), 2);
    project_free(x);
}

// The patcher is tied to the project only through its "project" attribute. The event reporter's
// function table then has to answer the project's name both for such a patcher and for the project
// object itself, and an empty symbol once the link is gone.
TEST_F(Projects, APatcherOfAProjectIsItsClientAndTheEventReporterNamesIt)
{
    t_project *x = make();
    ASSERT_TRUE(x);
    auto *p = static_cast<t_object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    ASSERT_TRUE(p);
    object_attr_setobj(p, S("project"), &x->ob);
    const t_evseam_patcher *events = t_seam_table<t_evseam_patcher>::installed();
    ASSERT_TRUE(events && events->projectname);
    EXPECT_EQ(events->projectname(p), S("demo"));
    EXPECT_EQ(events->projectname(&x->ob), S("demo"));
    // Freed, the project tells its patchers, which forget it.
    project_free(x);
    EXPECT_EQ(object_attr_getobj(p, S("project")), nullptr);
    EXPECT_EQ(events->projectname(p), S(""));
    object_free(p);
}

// Follows one item through its states. It is added by hand and so explicit, then named as used by
// main.kivpat. Deleting it takes away only the explicit flag, because a parent still needs it.
// Deleting that parent then removes the item for good.
TEST_F(Projects, DeletingAnItemOthersUseLeavesItImplicit)
{
    write_file(dir + "/main.kivpat", "{}");
    write_file(dir + "/used.txt", "x");
    t_project *x = make();
    t_dataspec *used = nullptr;
    project_add_file(x, "main.kivpat", folder, nullptr, nullptr);
    project_add_file(x, "used.txt", folder, nullptr, &used);
    ASSERT_TRUE(used);
    project_item_addparent(x, used, S("main.kivpat"));
    project_delete_dataspec(x, used, 0);
    // Compared by pointer: the same item has to stay, not a new one of the same name.
    ASSERT_EQ(project_finditem(x, "used.txt"), used);
    EXPECT_FALSE(project_item_flags(used) & PROJECT_ITEM_EXPLICIT);
    // Its parent gone, the implicit item goes too.
    project_delete_dataspec(x, project_finditem(x, "main.kivpat"), 1);
    EXPECT_EQ(project_finditem(x, "used.txt"), nullptr);
    project_free(x);
}

TEST_F(Projects, RefusedFoldersAndNames)
{
    std::string desk = base + "/Desktop";
    fs::create_directories(desk);
    // A folder called "Desktop" is refused for its name, even here in scratch space, and so is a
    // project with an empty name.
    EXPECT_EQ(project_new(S("demo"), folder_id(desk), 0), nullptr);
    EXPECT_EQ(project_new(S(""), folder, 0), nullptr);

    std::string stuff = base + "/myproj stuff", other = base + "/Other";
    fs::create_directories(stuff);
    fs::create_directories(other);
    t_object *a = project_load("MyProj.kivproj", folder_id(stuff));
    // The folder "myproj stuff" is accepted for MyProj although its case differs and more text
    // follows the name. The folder "Other" shares nothing with the name and is refused below.
    ASSERT_TRUE(a);
    EXPECT_EQ(project_load("MyProj.kivproj", folder_id(stuff)), a); // one object for one file
    EXPECT_EQ(project_load("MyProj.kivproj", folder_id(other)), nullptr);
    // Freed once, because the second load handed back the same object and not another one.
    project_free(reinterpret_cast<t_project *>(a));
}

// Writes a project, frees it and builds a second one on the same folder, so everything the second
// one knows has come from the file.
TEST_F(Projects, FileReadBackKeepsOrderFlagsFoldersAndSearchPath)
{
    std::string outside = base + "/shared";
    fs::create_directories(outside);
    write_file(outside + "/lib.txt", "lib");
    write_file(dir + "/b.kivpat", "{}");
    write_file(dir + "/a.kivpat", "{}");
    t_project *x = make();
    // Added against the alphabet, b before a, so the order read back shows that the file keeps the
    // order of adding and is not sorted. The top-level flag stays with b for the same reason.
    project_add_file(x, "b.kivpat", folder, nullptr, nullptr);
    project_add_file(x, "a.kivpat", folder, nullptr, nullptr);
    project_add_file(x, "lib.txt", folder_id(outside), nullptr, nullptr);
    std::string extra = base + "/extra";
    fs::create_directories(extra);
    ASSERT_EQ(project_searchpath_doadd(x, S(extra.c_str()), 1, -1, 1, 1, S("more"), nullptr), 0);
    // A folder that does not exist answers -1 and leaves no entry behind, which the count of 2
    // further down confirms.
    EXPECT_EQ(project_searchpath_doadd(x, S((base + "/nowhere").c_str()), 0, -1, 1, 0, nullptr, nullptr), -1);
    // Stored explicitly as 0, since a file that says nothing about it would read as read-only.
    project_setsetting(x, S("readonly"), 0);
    ASSERT_EQ(project_write(x), 0);
    project_free(x);

    t_project *y = make();
    ASSERT_TRUE(y);
    t_symbol *name = nullptr;
    long flags = 0;
    ASSERT_TRUE(project_getitemincategory(y, S("patchers"), 0, &name, &flags));
    EXPECT_EQ(name, S("b.kivpat"));
    EXPECT_TRUE(flags & PROJECT_ITEM_TOPLEVEL);
    ASSERT_TRUE(project_getitemincategory(y, S("patchers"), 1, &name, &flags));
    EXPECT_EQ(name, S("a.kivpat"));
    t_dataspec *lib = project_finditem(y, "lib.txt");
    ASSERT_TRUE(lib);
    EXPECT_EQ(project_item_folder(lib), folder_id(outside));
    EXPECT_EQ(project_searchpath_count(y), 2); // the project folder and "extra"
    EXPECT_EQ(project_getsetting(y, S("readonly")), 0);
    project_free(y);
}

// Feeds a dictionary straight to the project, which allows entries that the program would not
// write itself: a category in another case, a category that does not exist and a name that climbs
// out of the folder.
TEST_F(Projects, ReadingRulesOfTheDictionary)
{
    write_file(dir + "/main.kivpat", "{}");
    t_project *x = make();
    t_dictionary *d = dictionary_fromjson(
        R"({"version":2,"contents":{"Patchers":{"main.kivpat":{"kind":"patcher","toplevel":1}},)"
        R"("bogus":{"x.txt":{"kind":"textfile"}},"other":{"../../etc/passwd":{"kind":"file"}}}})");
    ASSERT_TRUE(d);
    project_deserialize(x, d);
    object_free(d);
    EXPECT_TRUE(project_finditem(x, "main.kivpat"));
    // Items of an unknown category are still read, into the category of their kind.
    t_dataspec *missing = project_finditem(x, "x.txt");
    ASSERT_TRUE(missing);
    // No x.txt was ever written, so the item is kept and flagged as missing. Its kind "textfile"
    // files it under "data", whatever the unknown category said.
    EXPECT_TRUE(project_item_flags(missing) & PROJECT_ITEM_MISSING);
    EXPECT_EQ(project_getcategorycount(x, S("data")), 1);
    EXPECT_EQ(project_finditem(x, "../../etc/passwd"), nullptr);
    // Without "readonly" a file reads as read-only.
    EXPECT_EQ(project_getsetting(x, S("readonly")), 1);
    project_free(x);
}

// The attributes the inspector and code read and set, and what a new project
// without a file starts with.
TEST_F(Projects, AttributesOfTheProject)
{
    t_project *x = make();
    ASSERT_TRUE(x);
    t_object *o = reinterpret_cast<t_object *>(x);
    EXPECT_EQ(object_attr_getlong(o, S("readonly")), 0);
    EXPECT_EQ(object_attr_getsym(o, S("name")), S("demo"));
    // Compared as paths, which go part by part, so a doubled separator in either text makes no
    // difference.
    EXPECT_EQ(fs::path(object_attr_getsym(o, S("filepath"))->name), fs::path(dir) / "demo.kivproj");
    EXPECT_EQ(object_attr_getsym(o, S("devpath")), S("."));
    // The device type is an index of None, Audio, MIDI, Instrument over its code.
    const struct {
        long index, code, answer;
    } k_types[] = {
        {2, KIV_FOURCC('m', 'm', 'm', 'm'), 2},
        {3, KIV_FOURCC('i', 'i', 'i', 'i'), 3},
        {1, KIV_FOURCC('a', 'a', 'a', 'a'), 1},
        {7, 0, 0},
        {0, 0, 0},
    };
    // The attribute is set and read as an index, while "getokvdtype" answers the matching code.
    // Setting 2 gives the code 'mmmm' and reads back as 2. Setting 7, past the end of the list,
    // reads back as 0 with code 0.
    for (auto t : k_types) {
        object_attr_setlong(o, S("okvdtype"), t.index);
        EXPECT_EQ(long(intptr_t(object_method(o, S("getokvdtype")))), t.code) << t.index;
        EXPECT_EQ(object_attr_getlong(o, S("okvdtype")), t.answer) << t.index;
    }
    // The flags store 0 or 1; the read-only ones refuse code.
    object_attr_setlong(o, S("autolocalize"), 5);
    EXPECT_EQ(project_getsetting(x, S("autolocalize")), 1);
    object_attr_setsym(o, S("browsertext"), S("notes"));
    EXPECT_EQ(object_attr_getsym(o, S("browsertext")), S("notes"));
    // Setting a read-only attribute answers non-zero and leaves the old value in place; both are
    // checked.
    EXPECT_NE(object_attr_setsym(o, S("name"), S("other")), 0);
    EXPECT_EQ(object_attr_getsym(o, S("name")), S("demo"));
    // Not a device project: the development path stays ".", set or read.
    object_attr_setsym(o, S("devpath"), S("/somewhere"));
    EXPECT_EQ(object_attr_getsym(o, S("devpath")), S("."));
    t_dictionary *d = dictionary_fromjson(R"({"version":2,"devpath":"/somewhere","readonly":0})");
    ASSERT_TRUE(d);
    project_deserialize(x, d);
    object_free(d);
    EXPECT_EQ(project_getdevpathtext(x), S("."));
    project_free(x);

    // Without a folder there is no project file.
    t_project *loose = project_new(S("loose"), PROJECT_NOFOLDER, PROJECT_FLAG_DONTOPEN);
    ASSERT_TRUE(loose);
    long ac = 0;
    t_atom *av = nullptr;
    // The failure is what is tested, but the call may still have handed out an array, so that is
    // freed if it is there.
    EXPECT_NE(object_attr_getvalueof(reinterpret_cast<t_object *>(loose), S("filepath"), &ac, &av), 0);
    if (av)
        sysmem_freeptr(av);
    project_free(loose);
}

// Asks through messages, as code does that holds the project only as an object. The category holds
// two files added by hand and one implicit item, used by main.kivpat, so a count of 3 includes the
// implicit one and a count of 2 leaves it out.
TEST_F(Projects, CategoryQueriesOfTheProjectView)
{
    write_file(dir + "/main.kivpat", "{}");
    write_file(dir + "/second.kivpat", "{}");
    t_project *x = make();
    ASSERT_TRUE(x);
    t_object *o = reinterpret_cast<t_object *>(x);
    project_add_file(x, "main.kivpat", folder, nullptr, nullptr);
    project_add_file(x, "second.kivpat", folder, nullptr, nullptr);
    t_dataspec *implicit = project_create_dataspec(x, S("used.kivpat"), "patcher", 0, 1, 0, 0);
    ASSERT_TRUE(implicit);
    project_add_dataspec(x, implicit, nullptr);
    project_item_addparent(x, implicit, S("main.kivpat"));

    EXPECT_EQ(long(intptr_t(object_method(o, S("getnumcategories")))), 6);
    auto *patchers = static_cast<t_symbol *>(object_method(o, S("getcategoryreference"), 0L));
    EXPECT_EQ(patchers, S("patchers"));
    // The six categories are numbered from 0 to 5, so 6 is the first index past the end and
    // answers null.
    EXPECT_EQ(object_method(o, S("getcategoryreference"), 6L), nullptr);
    EXPECT_EQ(long(intptr_t(object_method(o, S("getnumitemsforcategory"), patchers))), 3);
    // Wraps the two list messages. They hand out an atom array that the caller has to free, and
    // their answer goes into `result`: 0 with items, -1 for a category that has none. In the empty
    // case the count stays 0 and the loop does not run.
    auto names = [&](const char *message, t_symbol *category, long &result) {
        long ac = 0;
        t_atom *av = nullptr;
        result = long(intptr_t(object_method(o, S(message), category, &ac, &av)));
        std::vector<std::string> out;
        for (long i = 0; i < ac; i++)
            out.push_back(atom_getsym(av + i)->name);
        if (av)
            sysmem_freeptr(av);
        return out;
    };
    long result = 0;
    EXPECT_EQ(names("getitemsforcategory", patchers, result),
              (std::vector<std::string>{"main.kivpat", "second.kivpat", "used.kivpat"}));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(names("getexplicititemsforcategory", patchers, result),
              (std::vector<std::string>{"main.kivpat", "second.kivpat"}));
    EXPECT_TRUE(names("getitemsforcategory", S("media"), result).empty());
    EXPECT_EQ(result, -1);
    // Switching the dependencies off drops the implicit items.
    object_attr_setlong(o, S("showdependencies"), 0);
    EXPECT_EQ(long(intptr_t(object_method(o, S("getnumitemsforcategory"), patchers))), 2);
    project_free(x);
}

// The search goes down through every subfolder but leaves out filtered ones such as
// "_DeletedItems". A file set aside there must not be found as if it still belonged to the
// project.
TEST_F(Projects, AFileIsFoundDownAFolderTreeOutsideFilteredFolders)
{
    fs::create_directories(dir + "/a/b");
    fs::create_directories(dir + "/_DeletedItems");
    write_file(dir + "/a/b/deep.txt", "deep");
    write_file(dir + "/_DeletedItems/gone.txt", "gone");
    write_file(dir + "/top.txt", "top");
    int16_t found = 0;
    EXPECT_EQ(project_path_resolvefile_recursive("deep.txt", folder, &found), 0);
    EXPECT_EQ(found, folder_id(dir + "/a/b"));
    EXPECT_EQ(project_path_resolvefile_recursive("top.txt", folder, &found), 0);
    EXPECT_EQ(found, folder);
    EXPECT_NE(project_path_resolvefile_recursive("gone.txt", folder, &found), 0);
    EXPECT_NE(project_path_resolvefile_recursive("nothing.txt", folder, &found), 0);
    // The text leads back to a file that exists, so the refusal is due to the ".." in the name and
    // not to a failed search.
    EXPECT_NE(project_path_resolvefile_recursive("../demo/top.txt", folder, &found), 0);
}

// One text is no JSON at all and the other breaks off in the middle. In both cases the project is
// still built, with no items.
TEST_F(Projects, BrokenProjectFileIsReportedAndNothingIsLost)
{
    for (const char *text : {"not json at all", R"({"contents":{"patchers":{"a)"}) {
        write_file(dir + "/demo.kivproj", text);
        t_project *x = make();
        ASSERT_TRUE(x);
        EXPECT_EQ(project_getcategorycount(x, S("patchers")), 0);
        project_free(x);
        // Freeing the project must not save its empty state over the file, or a user would lose
        // what could still be repaired by hand.
        EXPECT_EQ(read_file(dir + "/demo.kivproj"), text);
    }
}

// The stored full path leads nowhere, as after a move to another machine. The path relative to the
// project then has to be tried: "./sounds" under the project folder holds kick.wav, so the item is
// bound there and is not flagged as missing.
TEST_F(Projects, ItemFoundThroughRelativePathWhenTheFolderMoved)
{
    fs::create_directories(dir + "/sounds");
    write_file(dir + "/sounds/kick.wav", "RIFF");
    // Bound to a folder inside the project; the file keeps it relative too.
    t_dictionary *d = dictionary_fromjson(
        R"({"contents":{"media":{"kick.wav":{"kind":"audiofile","local":1,)"
        R"("singleton":{"bootpath":"/nowhere/at/all/sounds","projectrelativepath":"./sounds"}}}}})");
    t_project *x = make();
    project_deserialize(x, d);
    object_free(d);
    t_dataspec *kick = project_finditem(x, "kick.wav");
    ASSERT_TRUE(kick);
    EXPECT_FALSE(project_item_flags(kick) & PROJECT_ITEM_MISSING);
    EXPECT_EQ(project_item_folder(kick), folder_id(dir + "/sounds"));
    project_free(x);
}

TEST_F(Projects, AnItemsTooltipIsItsFullPathOrSaysItCannotBeLocated)
{
    // Folders deep enough that the folder fits a path but the folder and the
    // name together do not.
    const size_t k_deep = MAX_PATH_CHARS - 100;
    std::string deep = dir;
    // Adds folders of at most 200 characters, short enough for a file system that allows 255 per
    // name. The last one fills the rest, so the path ends at k_deep characters or one short of it.
    // With a separator and the 244-character name, the full path comes to about 145 more than
    // MAX_PATH_CHARS.
    while (deep.size() + 1 < k_deep)
        deep += "/" + std::string(std::min<size_t>(200, k_deep - deep.size() - 1), 'd');
    fs::create_directories(deep);
    const std::string longname = std::string(240, 'n') + ".txt";
    write_file(dir + "/notes.txt", "a");
    write_file(deep + "/" + longname, "b");
    t_project *x = make();
    ASSERT_TRUE(x);
    ASSERT_EQ(project_add_file(x, "notes.txt", folder, nullptr, nullptr), 1);
    ASSERT_EQ(project_add_file(x, longname.c_str(), folder_id(deep), nullptr, nullptr), 1);
    const std::pair<std::string, std::string> k_table[] = {
        {"notes.txt", dir + "/notes.txt"},
        {longname, "unable to locate " + longname},
    };
    for (const auto &[name, tip] : k_table) {
        // Null again for each item, so a call that sets nothing cannot pass with the text of the
        // item before.
        char *text = nullptr;
        object_method(&x->ob, S("getitempathname"), S("data"), S(name.c_str()), &text);
        ASSERT_TRUE(text);
        EXPECT_EQ(std::string(text), tip) << name.substr(0, 20);
    }
    project_free(x);
}

// Covers both directions: a path made relative to a folder, then a relative text resolved back to
// a folder id.
TEST_F(Projects, RelativePaths)
{
    std::string a = base + "/A";
    fs::create_directories(a + "/B/X/Y");
    fs::create_directories(a + "/bx");
    fs::create_directories(a + "/by");
    struct Row {
        std::string base, target, want;
        short result;
    };
    // Climbing goes by whole folder names. "bx" and "by" share their first letter, but the answer
    // is "../by/f", up one folder and down again. From B/X/Y to B/c.txt it takes two steps up,
    // which gives "../../c.txt".
    const Row k_rows[] = {
        {a + "/B", a + "/B", ".", 0},
        {a + "/B", a + "/B/c.txt", "./c.txt", 0},
        {a + "/B/X/Y", a + "/B/c.txt", "../../c.txt", 0},
        {a + "/bx", a + "/by/f", "../by/f", 0},
    };
    char out[MAX_PATH_CHARS];
    for (const Row &r : k_rows) {
        EXPECT_EQ(path_torelativepath(folder_id(r.base), r.target.c_str(), out), r.result) << r.target;
        EXPECT_EQ(std::string(out), r.want) << r.base << " " << r.target;
    }
    char name[MAX_PATH_CHARS];
    int16_t id = 0;
    // When the text names a folder, the folder's own id comes back in `id`: ".." from B/X gives B,
    // and "." gives the starting folder itself.
    EXPECT_EQ(path_fromrelativepath(folder_id(a + "/B/X"), "..", name, &id, 0), 0);
    EXPECT_EQ(id, folder_id(a + "/B"));
    EXPECT_EQ(path_fromrelativepath(folder_id(a + "/B"), ".", name, &id, 0), 0);
    EXPECT_EQ(id, folder_id(a + "/B"));
    EXPECT_EQ(path_fromrelativepath(folder_id(a + "/B"), "../bx", name, &id, 0), 0);
    EXPECT_EQ(id, folder_id(a + "/bx"));
    // The final argument of 1 asks for folders that do not exist to be made, here two levels at
    // once. The other calls pass 0 and only look.
    EXPECT_EQ(path_fromrelativepath(folder_id(a + "/B"), "./new/deeper", name, &id, 1), 0);
    EXPECT_TRUE(fs::is_directory(a + "/B/new/deeper"));
    EXPECT_EQ(path_fromrelativepath(folder_id(a), "", name, &id, 0), -1);
    // A drive letter counts as absolute on every platform, so project files that carry Windows
    // paths are understood on Linux too. The empty text is not relative either, in line with the
    // -1 for it above.
    const std::pair<const char *, short> k_rel[] = {{"", 0},    {"/abs", 0}, {"\\x", 0},  {"./a", 1},
                                                    {"a/b", 1}, {"C:/x", 0}, {"C:\\x", 0}};
    for (auto [text, want] : k_rel)
        EXPECT_EQ(path_isrelativepath(text), want) << text;
}

// One file can be found, in "patchers", and three must stay hidden: one below "duplicates", one in
// "node_modules" and one in a folder marked by a ".kivignore" file. That marker is empty, so its
// presence alone is enough.
TEST_F(Projects, LookupsAskTheProjectFirstAndSkipFilteredFolders)
{
    fs::create_directories(dir + "/patchers");
    fs::create_directories(dir + "/duplicates/old");
    fs::create_directories(dir + "/node_modules");
    fs::create_directories(dir + "/ignored");
    write_file(dir + "/ignored/.kivignore", "");
    write_file(dir + "/patchers/foo.kivpat", "{}");
    write_file(dir + "/duplicates/old/hidden.txt", "x");
    write_file(dir + "/node_modules/mod.js", "x");
    write_file(dir + "/ignored/skip.txt", "x");
    t_project *x = make();
    // Names take the suffixes the registry gives the wanted types; without
    // types only the name itself is looked for.
    t_fourcc documents[TYPELIST_MAX];
    short ndocuments = 0;
    typelist_make(documents, 0x1, &ndocuments);
    struct Case {
        const char *asked;
        bool typed;
        const char *found; // null: not found
    };
    // With types given, the suffix asked for can be swapped, so "foo.pat" and plain "foo" both
    // lead to foo.kivpat, though "foo.js" does not. Without types the name has to match apart from
    // case, and the answer has the spelling on disk: "FOO.kivpat" comes back as "foo.kivpat".
    const Case cases[] = {
        {"foo.pat", true, "foo.kivpat"}, {"foo", true, "foo.kivpat"}, {"FOO.kivpat", false, "foo.kivpat"},
        {"foo.pat", false, nullptr},     {"foo", false, nullptr},     {"foo.js", true, nullptr},
    };
    char name[MAX_PATH_CHARS];
    int16_t path = 0;
    for (const Case &c : cases) {
        // Copied anew for each case, because a successful lookup writes the name it found into the
        // same buffer.
        std::snprintf(name, sizeof name, "%s", c.asked);
        path = 0;
        t_fourcc type = 0;
        const short r = project_object_locatefile(x, name, &path, &type, c.typed ? documents : nullptr,
                                                  c.typed ? ndocuments : 0, 0);
        EXPECT_EQ(r == 0, c.found != nullptr) << c.asked << " typed " << c.typed;
        if (r != 0)
            continue;
        EXPECT_STREQ(name, c.found) << c.asked;
        EXPECT_EQ(path, folder_id(dir + "/patchers")) << c.asked;
        EXPECT_EQ(type, KIV_FOURCC('J', 'S', 'O', 'N')) << c.asked;
    }
    for (const char *n : {"hidden.txt", "mod.js", "skip.txt"}) {
        std::snprintf(name, sizeof name, "%s", n);
        EXPECT_NE(project_object_locatefile(x, name, &path, nullptr, nullptr, 0, 0), 0) << n;
        EXPECT_STREQ(name, n); // the caller's name is restored
    }
    // The file layer's search asks the current project.
    eventcontext_begin(EVENTCONTEXT_CLASS_UNKNOWN, 0, nullptr, &x->ob);
    std::snprintf(name, sizeof name, "foo.kivpat");
    t_fourcc type = 0;
    EXPECT_EQ(locatefile_extended(name, &path, &type, nullptr, 0), 0);
    EXPECT_EQ(path, folder_id(dir + "/patchers"));
    eventcontext_end();
    project_free(x);
}

// Files are spread over the category folders by kind, without being items first, because the
// second argument of 1 forces it. The folder also holds what must not be moved: the start-up text,
// a link to a file and a link to a folder outside.
TEST_F(Projects, OrganisingFilesIntoCategoryFolders)
{
    write_file(dir + "/main.kivpat", "{}");
    write_file(dir + "/kick.wav", "RIFF");
    write_file(dir + "/odd.xyz", "?");
    // Two different files want the same place, since notes.txt belongs in "data" and one is
    // already there. The one in place stays untouched, and the one from the root is parked under
    // "duplicates", so neither text is lost.
    write_file(dir + "/notes.txt", "root copy");
    fs::create_directories(dir + "/data");
    write_file(dir + "/data/notes.txt", "a different file");
    write_file(dir + "/openactions.txt", "");
    // A link leading out of the project is never followed nor moved.
    std::string outside = base + "/outside";
    fs::create_directories(outside);
    write_file(outside + "/victim.wav", "keep");
    fs::create_symlink(outside + "/victim.wav", dir + "/link.wav");
    fs::create_directory_symlink(outside, dir + "/media2");
    t_project *x = make();
    project_setsetting(x, S("autoorganize"), 1);
    EXPECT_EQ(project_organize(x, 1), 1);
    EXPECT_TRUE(fs::exists(dir + "/patchers/main.kivpat"));
    EXPECT_TRUE(fs::exists(dir + "/media/kick.wav"));
    EXPECT_TRUE(fs::exists(dir + "/other/odd.xyz"));
    EXPECT_TRUE(fs::exists(dir + "/openactions.txt"));
    EXPECT_EQ(read_file(dir + "/data/notes.txt"), "a different file");
    bool parked = false;
    // The folder below "duplicates" is not known beforehand, so the whole tree is searched. The
    // content is compared as well, to be sure that the root copy was parked and not the other one.
    for (auto &e : fs::recursive_directory_iterator(dir + "/duplicates"))
        parked |= e.path().filename() == "notes.txt" && read_file(e.path()) == "root copy";
    EXPECT_TRUE(parked);
    EXPECT_TRUE(fs::is_symlink(dir + "/link.wav"));
    EXPECT_EQ(read_file(outside + "/victim.wav"), "keep");
    EXPECT_EQ(fs::directory_iterator(outside) == fs::directory_iterator(), false);
    // An emptied category folder goes; a folder of another name stays.
    fs::create_directories(dir + "/keep");
    // Moving the file out empties "media". Organising again has to bring it back to the folder of
    // its kind, while "keep", now empty itself, is left standing because it is no category folder.
    fs::rename(dir + "/media/kick.wav", dir + "/keep/kick.wav");
    project_organize(x, 1);
    EXPECT_TRUE(fs::exists(dir + "/media/kick.wav"));
    EXPECT_TRUE(fs::is_directory(dir + "/keep"));
    project_free(x);
}

// Without force only files that are items move, so the stray sound stays at the root. make() has
// switched autoorganize off, and this direct call still moves the item.
TEST_F(Projects, OrganisingWithoutForceMovesOnlyItems)
{
    write_file(dir + "/main.kivpat", "{}");
    write_file(dir + "/stray.wav", "RIFF");
    t_project *x = make();
    project_add_file(x, "main.kivpat", folder, nullptr, nullptr);
    project_organize(x, 0);
    EXPECT_TRUE(fs::exists(dir + "/patchers/main.kivpat"));
    EXPECT_TRUE(fs::exists(dir + "/stray.wav"));
    char name[MAX_PATH_CHARS] = "main.kivpat";
    int16_t path = 0;
    ASSERT_EQ(project_object_locatefile(x, name, &path, nullptr, nullptr, 0, 0), 0);
    // The lookup has to follow the move at once, with nothing in between that asks for a new scan.
    EXPECT_EQ(path, folder_id(dir + "/patchers"));
    project_free(x);
}

// Runs what the scheduler and the main-thread queue hold `after` ms past now.
void poll(double now, double after)
{
    double t = now + after;
    sched_takepoll(1, &t);
    sched_dequeue();
}

double wall()
{
    double t = 0;
    clock_getftime(&t);
    return t;
}

// Waits for the folder watchers' quiet second and runs their reports.
void watchers_settle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    double now = wall();
    poll(now, FILEWATCHER_DELAY_MS + 10);
    poll(now, 2 * FILEWATCHER_DELAY_MS + 20);
}

// Looks a name up without touching the caller's text, since the lookup writes into its buffer. The
// folder is handed out whether or not the file was found, so the answer has to be checked first.
bool finds(t_project *x, const char *n, int16_t *path = nullptr)
{
    char name[MAX_PATH_CHARS];
    std::snprintf(name, sizeof name, "%s", n);
    int16_t p = 0;
    bool ok = project_object_locatefile(x, name, &p, nullptr, nullptr, 0, 0) == 0;
    if (path)
        *path = p;
    return ok;
}

TEST_F(Projects, WatchersSeeFilesAddedRemovedAndRenamed)
{
    // "data" is the folder for text files, so organising has no reason to move what is written
    // there. What the project finds then changes only through the watchers' reports.
    fs::create_directories(dir + "/data");
    double start = 6.0e7;
    poll(start, 0);
    t_project *x = make();
    project_setsetting(x, S("autoorganize"), 1);
    project_filewatchers_start(x);
    write_file(dir + "/data/fresh.txt", "x");
    watchers_settle();
    EXPECT_TRUE(finds(x, "fresh.txt"));
    // Each change is settled before the next, so every report is judged alone. After the rename
    // the old name has to be forgotten as well as the new one learned.
    fs::rename(dir + "/data/fresh.txt", dir + "/data/renamed.txt");
    watchers_settle();
    EXPECT_FALSE(finds(x, "fresh.txt"));
    EXPECT_TRUE(finds(x, "renamed.txt"));
    fs::remove(dir + "/data/renamed.txt");
    watchers_settle();
    EXPECT_FALSE(finds(x, "renamed.txt"));
    project_free(x);
}

// The text "projprobe hello;" is sent as a message to whatever is bound to that symbol, so a probe
// object there counts how often the file is evaluated.
TEST_F(Projects, OpenActionsAreEvaluatedOnceAfterOpening)
{
    static long s_heard = 0;
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("projprobe", nullptr, nullptr, sizeof(t_object), nullptr, 0);
        // The leading plus turns the lambda into a plain function pointer, which the casts need. A
        // lambda can do that only when it captures nothing, so the counter is a static variable.
        class_addmethod(
            k, reinterpret_cast<method>(reinterpret_cast<void (*)()>(+[](t_object *) { s_heard++; })),
            "hello", 0);
        class_register(S("nobox"), k);
        return k;
    }();
    S("projprobe")->thing = static_cast<t_object *>(object_alloc(c));
    write_file(dir + "/demo.kivproj", R"({"name":"demo","autoorganize":0})");
    write_file(dir + "/openactions.txt", "projprobe hello;\n");
    t_project *x = make();
    double now = wall();
    // Evaluation is put off until the scheduler runs, so it takes a poll after the project is
    // made. The second poll would show a repeat, and the count of 1 rules that out.
    poll(now, 10);
    poll(now, 20);
    EXPECT_EQ(s_heard, 1);
    project_free(x);
}

// Saves a project with three extra folders and clones it under a new name into another folder.
TEST_F(Projects, DuplicatingDropsTheFirstSavedSearchPathEntry)
{
    for (const char *n : {"s1", "s2", "s3"})
        fs::create_directories(base + "/" + n);
    write_file(dir + "/main.kivpat", "{}");
    t_project *x = make();
    project_add_file(x, "main.kivpat", folder, nullptr, nullptr);
    for (const char *n : {"s1", "s2", "s3"})
        project_searchpath_doadd(x, S((base + "/" + n).c_str()), 0, -1, 1, 0, nullptr, nullptr);
    ASSERT_EQ(project_write(x), 0);
    std::string into = fresh_folder("copies");
    t_project *y = project_clone(x, S("second"), folder_id(into));
    ASSERT_TRUE(y);
    EXPECT_TRUE(fs::exists(into + "/second/second.kivproj"));
    // The project file is renamed with the project. A second file under the old name would leave
    // the new folder with two project files.
    EXPECT_FALSE(fs::exists(into + "/second/demo.kivproj"));
    EXPECT_EQ(project_searchpath_count(y), 3); // its own folder and two entries
    EXPECT_TRUE(project_finditem(y, "main.kivpat"));
    // Never onto something that exists, nor under a name that climbs out.
    EXPECT_EQ(project_clone(x, S("second"), folder_id(into)), nullptr);
    EXPECT_EQ(project_clone(x, S("../escape"), folder_id(into)), nullptr);
    EXPECT_FALSE(fs::exists(fs::path(into).parent_path() / "escape"));
    project_free(y);
    project_free(x);
}

// Packs a saved project, frees it and opens the archive elsewhere, so the items found afterwards
// come from the archive alone.
TEST_F(Projects, ArchivesUnpackAndClimbingArchivesAreRefused)
{
    write_file(dir + "/main.kivpat", "{}");
    t_project *x = make();
    project_add_file(x, "main.kivpat", folder, nullptr, nullptr);
    ASSERT_EQ(project_write(x), 0);
    std::string zip = base + "/demo_snapshot.kivzip";
    ASSERT_EQ(project_archive(x, zip.c_str()), 0);
    project_free(x);
    std::string into = fresh_folder("unpacked");
    t_object *y = project_unpack(zip.c_str(), folder_id(into));
    ASSERT_TRUE(y);
    // The unpacked project takes its name from the archive and not from the project that was
    // packed. Folder and project file both become "demo_snapshot", which keeps the two names
    // alike.
    EXPECT_TRUE(fs::exists(into + "/demo_snapshot/demo_snapshot.kivproj"));
    EXPECT_TRUE(project_finditem(reinterpret_cast<t_project *>(y), "main.kivpat"));
    project_free(reinterpret_cast<t_project *>(y));
    // An archive whose member climbs out: nothing is written anywhere.
    std::string bad = fresh_folder("bad");
    fs::create_directories(bad + "/evil/x");
    write_file(bad + "/evil/x/evil.kivproj", "{}");
    std::string badzip = base + "/evil.kivzip";
    ASSERT_EQ(kivzlib_zip((bad + "/evil").c_str(), badzip.c_str()), 0);
    std::string bytes = read_file(badzip);
    for (size_t at = 0; (at = bytes.find("evil/x/", at)) != std::string::npos; at += 7)
        bytes.replace(at, 7, "evil/../");
    std::ofstream(badzip, std::ios::binary) << bytes;
    std::string into2 = fresh_folder("unpacked2");
    EXPECT_EQ(project_unpack(badzip.c_str(), folder_id(into2)), nullptr);
    EXPECT_TRUE(fs::is_empty(into2));
    EXPECT_FALSE(fs::exists(into2 + "/../evil.kivproj"));
}

// A patcher marked as a device, named and with the folder of its device file.
t_object *device_patcher(const char *name, int16_t vol)
{
    auto *p = static_cast<t_object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    object_obex_storeflags(p, S("##okvd##"), reinterpret_cast<t_object *>(S("okvd")), CONTAINER_FLAG_REF);
    object_obex_storeflags(p, S("##devicename##"), reinterpret_cast<t_object *>(S(name)), CONTAINER_FLAG_REF);
    // The folder id is stored as the pointer value itself. It is no object, and neither symbol
    // above is owned by the patcher, which is why all three are stored as mere references. The
    // caller frees the patcher.
    object_obex_storeflags(p, S("vol"), reinterpret_cast<t_object *>(intptr_t(vol)), CONTAINER_FLAG_REF);
    return p;
}

// Goes through the life of a device's project: built from a patcher, given a development folder in
// its absolute and its relative form, then rebuilt from the dictionary stored with the device.
TEST_F(Projects, DeviceProjects)
{
    std::string devfolder = base + "/devices";
    fs::create_directories(devfolder + "/dev/work");
    t_object *p = device_patcher("Echo.okvd", folder_id(devfolder));
    t_project *x = project_newfromdevicepatcher(S("Echo.okvd"), p);
    ASSERT_TRUE(x);
    EXPECT_TRUE(project_is_device(x));
    // Its only item is the patcher itself, top-level and embedded.
    t_symbol *name = nullptr;
    long flags = 0;
    ASSERT_TRUE(project_getitemincategory(x, S("patchers"), 0, &name, &flags));
    EXPECT_EQ(name, S("Echo.okvd"));
    EXPECT_TRUE(flags & PROJECT_ITEM_TOPLEVEL);
    // The patcher lives inside the device file and has no file of its own, so its item names no
    // folder. It is left out of the written contents for the same reason.
    EXPECT_EQ(project_item_folder(project_finditem(x, "Echo.okvd")), PROJECT_NOFOLDER);
    EXPECT_FALSE(project_getitemincategory(x, S("patchers"), 1, &name, &flags));
    // The embedded item is not written to the dictionary.
    t_dictionary *d = project_serialize(x);
    t_object *contents = nullptr;
    dictionary_getdictionary(d, S("contents"), &contents);
    EXPECT_EQ(dictionary_getentrycount(reinterpret_cast<t_dictionary *>(contents)), 0);
    EXPECT_FALSE(dictionary_hasentry(d, S("name")));
    object_free(d);

    // A development path turns organising off and becomes the project folder.
    project_setsetting(x, S("autoorganize"), 1);
    std::string abs = devfolder + "/dev/work";
    project_set_devpathtype(x, 2);
    project_set_devpath(x, S(abs.c_str()), 1);
    EXPECT_EQ(project_getsetting(x, S("autoorganize")), 0);
    EXPECT_EQ(project_getprojectfolder(x), folder_id(abs));
    // Relative to the device and back.
    project_set_devpathtype(x, 1);
    EXPECT_STREQ(project_getdevpathtext(x)->name, "./dev/work");
    project_set_devpathtype(x, 2);
    EXPECT_EQ(fs::path(project_getdevpathtext(x)->name), fs::path(abs));
    project_set_devpathtype(x, 0);
    EXPECT_EQ(project_getsetting(x, S("autoorganize")), 1);
    project_free(x);

    // From the dictionary stored in the device file, named by the device.
    t_dictionary *stored = dictionary_fromjson(R"({"name":"ignored","okvdtype":1835887981,"contents":{}})");
    t_object *y = project_newfrompatcherdictionary(p, stored);
    object_free(stored);
    ASSERT_TRUE(y);
    // The dictionary says "ignored", but the device's own name wins. The type, in contrast, is
    // taken from the dictionary unchanged.
    EXPECT_EQ(project_getname(reinterpret_cast<t_project *>(y)), S("Echo.okvd"));
    EXPECT_EQ(project_getsetting(reinterpret_cast<t_project *>(y), S("okvdtype")), 1835887981);
    project_free(reinterpret_cast<t_project *>(y));
    object_free(p);

    // A project that is not a device never takes a development path.
    t_project *plain = make();
    project_set_devpathtype(plain, 2);
    EXPECT_EQ(project_getsetting(plain, S("devpathtype")), 0);
    project_free(plain);
}

// Copies exactly the given bytes, without a terminating zero, so the handle's size is the length
// of the data. The caller frees it with sysmem_freehandle().
char **handle_of(const std::string &bytes)
{
    char **h = sysmem_newhandle(long(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// Builds the same project twice from the same stored text, first with a collective attached to the
// patcher and then without one. The differences in what is found are therefore due to the
// collective alone.
TEST_F(Projects, FrozenDevicesFindTheirFilesInTheirCollectiveFirst)
{
    // The device file's folder holds a newer copy of a frozen file and a
    // file of its own; the development folders hold a third.
    const std::string devices = base + "/frozen", extra = base + "/frozen-extra";
    fs::create_directories(devices);
    fs::create_directories(extra);
    write_file(devices + "/loop.txt", "disk");
    write_file(devices + "/beside.txt", "beside");
    write_file(extra + "/extra.txt", "extra");
    t_xpcoll *w = nullptr;
    ASSERT_EQ(xpcoll_beginwrite("Echo.kvf", folder_id(base), &w), 0);
    char **h = handle_of("frozen");
    xpcoll_addhandle(w, h, "loop.txt", KIV_FOURCC('T', 'E', 'X', 'T'), 0, 0, 0, 0);
    sysmem_freehandle(h);
    ASSERT_EQ(xpcoll_endwrite(w), 0);
    xpcoll_free(w);
    t_xpcoll *coll = xpcoll_open("Echo.kvf", folder_id(base), KIV_FOURCC('k', 'v', '@', 'c'), 0, 0, nullptr);
    ASSERT_TRUE(coll);
    t_object *p = device_patcher("Echo.okvd", folder_id(devices));
    // An extra reference keeps the collective alive while it is handed over. Once that is given
    // up, the patcher holds the last one, so freeing the patcher at the end also frees the
    // collective.
    xpcoll_reference(coll);
    jpatcher_setcoll(p, reinterpret_cast<t_object *>(coll));
    xpcoll_dereference(coll);
    const std::string stored =
        R"({"searchpath":{"0":{"path":")" + extra + R"(","enabled":1}},"contents":{}})";
    t_dictionary *d = dictionary_fromjson(stored.c_str());
    auto *x = reinterpret_cast<t_project *>(project_newfrompatcherdictionary(p, d));
    object_free(d);
    ASSERT_TRUE(x);
    t_object *found = nullptr;
    EXPECT_EQ(project_is_frozendevice(x, &found), 1);
    EXPECT_EQ(found, reinterpret_cast<t_object *>(coll));
    int16_t path = 0;
    ASSERT_TRUE(finds(x, "loop.txt", &path));
    // loop.txt also lies in the device's folder with other content. Finding the collective's
    // volume shows that the frozen copy is preferred over the file on disk.
    EXPECT_EQ(path, xpcoll_getvol(coll));
    ASSERT_TRUE(finds(x, "beside.txt", &path));
    // A name the collective does not hold falls through to the folder of the device file.
    EXPECT_EQ(path, folder_id(devices));
    // The stored search path names no folder for a frozen device.
    EXPECT_FALSE(finds(x, "extra.txt"));
    for (const t_searchentry &e : x->searchpath)
        EXPECT_NE(e.folder, folder_id(extra));
    project_free(x);

    // Not frozen: the stored folder is searched and the disk copy is found.
    t_object *plain = device_patcher("Echo.okvd", folder_id(devices));
    d = dictionary_fromjson(stored.c_str());
    x = reinterpret_cast<t_project *>(project_newfrompatcherdictionary(plain, d));
    object_free(d);
    ASSERT_TRUE(x);
    EXPECT_EQ(project_is_frozendevice(x, &found), 0);
    EXPECT_EQ(found, nullptr);
    // The same search path entry that was ignored for the frozen device is used here, and loop.txt
    // now comes from the device's folder.
    EXPECT_TRUE(finds(x, "extra.txt"));
    ASSERT_TRUE(finds(x, "loop.txt", &path));
    EXPECT_EQ(path, folder_id(devices));
    project_free(x);
    object_free(plain);
    object_free(p); // drops the collective's last reference
}

// Stopping and releasing are two different things: a stopped watcher stays as an object and can be
// started again, while "releaseresources" empties every slot.
TEST_F(Projects, FolderWatchersStopRestartAndAreReleased)
{
    fs::create_directories(dir + "/media");
    t_project *x = make();
    project_setsetting(x, S("autoorganize"), 1);
    project_filewatchers_start(x);
    // Slot 0 watches the project folder, and the slots after it follow the order of the
    // categories. A category without a folder has no watcher, so the slot is tested for null
    // before the attribute is read.
    auto started = [&](int i) { return x->watchers[i] && object_attr_getchar(x->watchers[i], S("started")); };
    ASSERT_TRUE(started(0) && started(2)); // the folder and "media"
    EXPECT_FALSE(x->watchers[1]);          // no "patchers" folder
    project_filewatchers_stop(x);
    ASSERT_TRUE(x->watchers[0] && x->watchers[2]);
    EXPECT_FALSE(started(0) || started(2));
    t_object *kept = x->watchers[2];
    project_filewatchers_start(x);
    EXPECT_TRUE(started(0) && started(2));
    // The same object as before, so a restart makes no second watcher for a folder that already
    // has one.
    EXPECT_EQ(x->watchers[2], kept);
    object_method(&x->ob, S("releaseresources"));
    for (t_object *w : x->watchers)
        EXPECT_FALSE(w);
    project_free(x);
}

// Moves an item's file to a subfolder, lets the project notice, then edits the file in its new
// place. The edit reaches the probe only if the project's watching has moved along with the file.
TEST_F(Projects, AnItemsWatcherFollowsItsFileIntoAnotherFolder)
{
    // Keeps its count in the instance, so the test can set it back to zero between the move and
    // the edit.
    struct t_probe {
        t_object ob;
        long heard;
    };
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("projwatchprobe", nullptr, nullptr, sizeof(t_probe), nullptr, 0);
        class_addmethod(k,
                        reinterpret_cast<method>(reinterpret_cast<void (*)()>(
                            +[](t_probe *p, t_symbol *, t_symbol *msg, void *, void *data) {
                                // The notification's data is read as an array of strings whose
                                // first is the file's name. Only "modified" for notes.txt is
                                // counted, so other news from the project cannot make the test
                                // pass.
                                auto *rec = static_cast<const char *const *>(data);
                                if (msg == gensym("modified") && rec && !std::strcmp(rec[0], "notes.txt"))
                                    p->heard++;
                            })),
                        "notify", A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    fs::create_directories(dir + "/sub");
    write_file(dir + "/notes.txt", "one");
    poll(wall(), 0);
    t_project *x = make();
    ASSERT_EQ(project_add_file(x, "notes.txt", folder, nullptr, nullptr), 1);
    auto *probe = static_cast<t_probe *>(object_alloc(c));
    probe->heard = 0;
    // Attached to the project as a listener, so its "notify" method gets what the project
    // announces.
    object_attach_byptr_register(&probe->ob, &x->ob, S("nobox"));
    fs::rename(dir + "/notes.txt", dir + "/sub/notes.txt");
    watchers_settle(); // the old folder's report of the file leaving
    // Tells the project that something in its folder has changed, with an empty name and the
    // folder's id, so that it looks for the item again and finds it in "sub".
    object_method(&x->ob, S("filechanged"), const_cast<char *>(""),
                  reinterpret_cast<void *>(intptr_t(folder)));
    watchers_settle();
    // The move may have been reported as a change too. Counting starts again here, so only the
    // edit that follows can raise it.
    probe->heard = 0;
    write_file(dir + "/sub/notes.txt", "two");
    // Both texts have three characters and are written close together, so neither size nor time
    // need differ. Putting the time an hour ahead makes the change certain to show.
    fs::last_write_time(dir + "/sub/notes.txt",
                        fs::last_write_time(dir + "/sub/notes.txt") + std::chrono::hours(1));
    watchers_settle();
    EXPECT_GE(probe->heard, 1) << "an edit of the moved file reached the project";
    // The attachment is undone while both objects still exist, before either one is freed.
    object_detach_byptr(&probe->ob, &x->ob);
    project_free(x);
    object_free(&probe->ob);
}

// The program's default folder may lend a file to a project, but not when that folder belongs to
// another project. Each case makes one folder the default and puts the same file name there.
TEST_F(Projects, TheDefaultPathLendsFilesOnlyWhenNoProjectOwnsIt)
{
    std::string docs = project_folderpath(path_userdocfolder());
    ASSERT_FALSE(docs.empty());
    fs::create_directories(docs + "/" + path_userkivfoldername());
    t_project *x = make();
    const std::string projects = project_folderpath(project_get_defaultpath(x));
    ASSERT_FALSE(projects.empty());
    const std::string loose = base + "/loose", other = base + "/other";
    fs::create_directories(other + "/data");
    fs::create_directories(projects + "/Someone");
    write_file(other + "/other.kivproj", "{}");
    struct Case {
        std::string folder;
        short result;
    };
    // Only the loose folder lends. The next has a project file, the third is a subfolder of that
    // project, and the last lies in the folder where projects are kept, which is enough even with
    // no project file inside.
    const Case k_cases[] = {{loose, 0}, {other, -1}, {other + "/data", -1}, {projects + "/Someone", -1}};
    // The default folder is shared by the whole process, so it is noted here and set back after
    // the last case.
    const int16_t saved = path_getdefault();
    for (const Case &k : k_cases) {
        fs::create_directories(k.folder);
        write_file(k.folder + "/shared.txt", "x");
        path_setdefault(folder_id(k.folder), 0);
        char name[MAX_PATH_CHARS] = "shared.txt";
        int16_t path = 0;
        long local = 1;
        EXPECT_EQ(project_locatefile_flags(x, name, &path, nullptr, nullptr, 0, &local, 0), k.result)
            << k.folder;
        if (k.result == 0) {
            EXPECT_EQ(path, folder_id(k.folder));
            EXPECT_EQ(local, 1) << "the default folder's file counts as the project's own";
        }
        // Taken away after each case, so that no later one can find the copy of an earlier folder.
        fs::remove(k.folder + "/shared.txt");
    }
    path_setdefault(saved, 0);
    project_free(x);
}

TEST_F(Projects, TheProjectFolderHasItsName)
{
    // Filled beforehand, so a call that writes nothing is noticed. In the same way the text still
    // holds "demo" when the untitled project is asked, and has to be emptied by that call.
    char text[MAX_PATH_CHARS] = "stale";
    t_project *x = make();
    project_getprojectfoldername(x, text);
    EXPECT_STREQ(text, "demo");
    project_free(x);
    t_project *untitled = project_newuntitled();
    project_getprojectfoldername(untitled, text);
    EXPECT_STREQ(text, "");
    project_free(untitled);
}

// Four entries cover the outcomes: "same" has the same date on disk, "changed" and "kept" differ
// from their disk files, and "new" has none. The merge then has to write into the project folder
// only and keep a copy of whatever loses.
TEST_F(Projects, MergingACollectiveIntoAProjectFolder)
{
    // Disk versions outside the project, found along the search.
    std::string disk = fresh_folder("disk");
    write_file(disk + "/same.txt", "same");
    write_file(disk + "/changed.txt", "old disk text");
    write_file(disk + "/kept.txt", "disk wins");
    const uint32_t mdat = 3800000000u;
    uint32_t samedate = 0;
    {
        // The disk file of "same.txt" carries the entry's date.
        std::time_t guess = std::time_t(int64_t(mdat) - 2082844800LL);
        std::tm tm{};
        localtime_r(&guess, &tm);
        struct timespec times[2] = {{guess - tm.tm_gmtoff, 0}, {guess - tm.tm_gmtoff, 0}};
        utimensat(AT_FDCWD, (disk + "/same.txt").c_str(), times, 0);
        samedate = mdat;
    }
    t_xpcoll *w = nullptr;
    ASSERT_EQ(xpcoll_beginwrite("device.kvf", folder_id(base), &w), 0);
    for (auto [name, text] : {std::pair{"same.txt", "same"},
                              {"changed.txt", "collective text"},
                              {"new.txt", "fresh"},
                              {"kept.txt", "collective copy"}}) {
        char **h = handle_of(text);
        xpcoll_addhandle(w, h, name, KIV_FOURCC('T', 'E', 'X', 'T'), 0, 0, 0, samedate);
        sysmem_freehandle(h);
    }
    ASSERT_EQ(xpcoll_endwrite(w), 0);
    xpcoll_free(w);
    t_xpcoll *x = xpcoll_open("device.kvf", folder_id(base), KIV_FOURCC('k', 'v', '@', 'c'), 0, 0, nullptr);
    ASSERT_TRUE(x);
    // The disk folder becomes the default one, which is how the comparison finds the files that
    // lie outside the project.
    path_setdefault(folder_id(disk), 0);
    // The merge is driven through the collective's messages, as code that
    // holds only the object drives it.
    auto *coll = reinterpret_cast<t_object *>(x);
    auto ask = [&](const char *m, void *a = nullptr) {
        return t_atom_long(object_method(coll, gensym(m), a));
    };
    EXPECT_EQ(ask("initmerge"), 0);
    EXPECT_EQ(xpcentry_mergeaction(xpcoll_findentry(x, "same.txt")), XPCENTRY_MERGE_NOTHING);
    EXPECT_EQ(xpcentry_mergeaction(xpcoll_findentry(x, "new.txt")), XPCENTRY_MERGE_USECOLLECTIVE);
    // The two conflicts are changed.txt and kept.txt. Both start out in favour of the collective,
    // so none is unresolved. With new.txt that makes three entries taken from the collective, and
    // same.txt is the one with nothing to do.
    EXPECT_EQ(ask("numconflicts"), 2);
    EXPECT_EQ(ask("numunresolvedconflicts"), 0);
    EXPECT_EQ(ask("nummergeactionusecollective"), 3);
    EXPECT_EQ(ask("nummergeaction", reinterpret_cast<void *>(t_atom_long(XPCENTRY_MERGE_NOTHING))), 1);
    // A choice made in between survives a second comparison.
    xpcentry_setmergeaction(xpcoll_findentry(x, "kept.txt"), XPCENTRY_MERGE_USEDISK);
    ask("initmerge");
    EXPECT_EQ(xpcentry_mergeaction(xpcoll_findentry(x, "kept.txt")), XPCENTRY_MERGE_USEDISK);
    EXPECT_EQ(ask("nummergeactionusedisk"), 1);
    char demo[] = "demo";
    // The folder and the project name are given apart, so the files go to "demo" below the scratch
    // folder, which is the project folder of this test.
    EXPECT_EQ(t_atom_long(object_method(coll, gensym("merge"), nullptr,
                                        reinterpret_cast<void *>(t_atom_long(folder_id(base))), demo,
                                        reinterpret_cast<void *>(t_atom_long(XPCOLL_MERGE_INSIDEONLY)))),
              0);
    EXPECT_EQ(read_file(dir + "/changed.txt"), "collective text");
    EXPECT_EQ(read_file(dir + "/new.txt"), "fresh");
    // Neither file is written: "same" needs nothing, and for "kept" the disk version was chosen.
    EXPECT_FALSE(fs::exists(dir + "/same.txt"));
    EXPECT_FALSE(fs::exists(dir + "/kept.txt"));
    // Nothing outside the project folder was rewritten.
    EXPECT_EQ(read_file(disk + "/changed.txt"), "old disk text");
    EXPECT_EQ(read_file(disk + "/kept.txt"), "disk wins");
    // The replaced disk file and the declined collective copy are backed up.
    std::string backups;
    // The folders below "discarded" are not known beforehand, so every file is gathered as name
    // and content. One search in that text then tells whether the right version was put aside.
    for (auto &e : fs::recursive_directory_iterator(dir + "/discarded"))
        if (e.is_regular_file())
            backups += e.path().filename().string() + "=" + read_file(e.path()) + ";";
    EXPECT_NE(backups.find("changed.txt=old disk text"), std::string::npos) << backups;
    EXPECT_NE(backups.find("kept.txt=collective copy"), std::string::npos) << backups;

    // Unfreezing into the project's folder waits for every conflict to be resolved.
    t_project *project = make();
    write_file(disk + "/changed.txt", "newer disk text");
    xpcoll_initmerge(x, 0);
    // Put back to unresolved by hand, because a comparison alone settles conflicts in favour of
    // the collective.
    xpcentry_setmergeaction(xpcoll_findentry(x, "changed.txt"), XPCENTRY_MERGE_UNRESOLVED);
    EXPECT_EQ(xpcoll_numunresolvedconflicts(x), 1);
    EXPECT_EQ(xpcoll_unfreezedevice(x, nullptr, &project->ob), -1);
    // After the disk file has changed once more, the same call goes through, and the collective's
    // text is what ends up in the project folder.
    write_file(disk + "/changed.txt", "a third text");
    EXPECT_EQ(xpcoll_unfreezedevice(x, nullptr, &project->ob), 0);
    EXPECT_EQ(read_file(dir + "/changed.txt"), "collective text");
    project_free(project);
    xpcoll_free(x);
}

// Covers entries that are not plain files: a bundle kept in two pieces, two stored folders and an
// entry flagged to be extracted. Much of the result shows only in the system log, so the log is
// read as well.
TEST_F(Projects, MergingRebuildsBundlesAndTellsOfStoredFolders)
{
    const uint32_t mdat = 3800000000u;
    t_xpcoll *w = nullptr;
    ASSERT_EQ(xpcoll_beginwrite("bundles.kvf", folder_id(base), &w), 0);
    const t_fourcc bundle = KIV_FOURCC('i', 'L', 'a', 'X'), fold = KIV_FOURCC('f', 'o', 'l', 'd');
    struct Entry {
        const char *name, *text;
        t_fourcc type;
        long flags;
    };
    const t_fourcc text = KIV_FOURCC('T', 'E', 'X', 'T');
    // "Gadget.kvo" holds only the bundle's description, and "Gadget/executable" holds the module.
    // The merge has to bring the two together into one file named after the first with the content
    // of the second.
    for (const Entry &e :
         {Entry{"Gadget.kvo", "info", bundle, 0}, Entry{"Gadget/executable", "module bytes", bundle, 0},
          Entry{"Media/zipfolder", "zip", fold, 0}, Entry{"Gone/zipfolder", "zip", fold, 0},
          Entry{"unpacked.txt", "unpacked", text, XPCOLL_FLAG_EXTRACT}}) {
        char **h = handle_of(e.text);
        xpcoll_addhandle(w, h, e.name, e.type, 0, 0, e.flags, mdat);
        sysmem_freehandle(h);
    }
    ASSERT_EQ(xpcoll_endwrite(w), 0);
    xpcoll_free(w);
    t_xpcoll *x = xpcoll_open("bundles.kvf", folder_id(base), KIV_FOURCC('k', 'v', '@', 'c'), 0, 0, nullptr);
    ASSERT_TRUE(x);
    // "Media" exists and "Gone" does not. The merge does not unpack the folders itself but reports
    // on them, so the first is logged as written and the second as an error.
    fs::create_directories(dir + "/Media"); // unpacked before the merge
    xpcoll_initmerge(x, 0);
    testing::internal::CaptureStderr(); // the merge reports to the system log
    EXPECT_EQ(xpcoll_merge(x, nullptr, folder_id(base), "demo", XPCOLL_MERGE_INSIDEONLY), 0);
    const std::string log = testing::internal::GetCapturedStderr();
    // The bundle is made from its executable piece, with the entry's date;
    // the piece itself is never written under its own name.
    EXPECT_EQ(read_file(dir + "/Gadget.kvo"), "module bytes");
    EXPECT_FALSE(fs::exists(dir + "/Gadget"));
    EXPECT_FALSE(fs::exists(dir + "/unpacked.txt"));
    struct stat st {
    };
    ASSERT_EQ(::stat((dir + "/Gadget.kvo").c_str(), &st), 0);
    std::tm tm{};
    localtime_r(&st.st_mtime, &tm);
    // The calculation for entry dates the other way round: system time plus the same constant plus
    // the zone's offset has to give the stored date again.
    EXPECT_EQ(uint32_t(int64_t(st.st_mtime) + 2082844800LL + tm.tm_gmtoff), mdat);
    for (const std::string &line :
         {"file written to " + dir + "/Gadget.kvo\n", "folder written to " + dir + "/Media\n",
          "error writing folder to " + dir + "/Gone\n",
          std::string("xpcentry_merge: unpacked.txt will be skipped, already resolved in "
                      "the device's project folder\n")})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    xpcoll_free(x);
}

// The panel callbacks are plain function pointers and cannot capture anything, so what they
// receive and what they answer passes through variables of the file.
std::string g_proposed, g_prompt;
int16_t g_exportfolder = 0;

// Reads the exported file from g_exportfolder, which therefore has to be set first. Answers null
// when the file cannot be loaded or is no valid JSON. The text is copied out by the handle's size
// before the handle is freed, and the caller frees the dictionary.
t_dictionary *device_document(const std::string &file)
{
    t_handle h = nullptr;
    if (loader_loadokvd_tohandle(file.c_str(), g_exportfolder, &h) != 0 || !h)
        return nullptr;
    const std::string text(*h, size_t(sysmem_handlesize(h)));
    sysmem_freehandle(h);
    return dictionary_fromjson(text.c_str());
}

// Exports twice: first with one top-level patcher, which works, then with two, which has to fail
// without leaving a file.
TEST_F(Projects, ExportingAsADeviceFileStoresTheProjectWithoutItsTopLevelPatcher)
{
    const std::string out = base + "/exported";
    fs::create_directories(out);
    g_exportfolder = folder_id(out);
    // Only the save panel is filled in and every other service is null. The panel answers
    // "Out.okvd" whatever it is offered, so the name proposed and the name chosen can be told
    // apart.
    t_windows_services panels{};
    panels.savefile = [](char *name, short *path, t_fourcc *, const t_fourcc *, long, short,
                         const char *proposed, const char *prompt, const char *, long) -> short {
        g_proposed = proposed ? proposed : "";
        g_prompt = prompt ? prompt : "";
        std::snprintf(name, MAX_FILENAME_CHARS, "Out.okvd");
        *path = g_exportfolder;
        return 0;
    };
    windows_services_set(&panels);
    write_file(dir + "/main.kivpat",
               R"({"patcher":{"fileversion":1,"rect":[10.0,10.0,400.0,300.0],"description":")" +
                   std::string(300, 'x') + R"(","boxes":[],"lines":[]}})");
    write_file(dir + "/second.kivpat", "{}");
    write_file(dir + "/notes.txt", "x");
    t_project *x = make();
    t_dataspec *second = nullptr;
    project_add_file(x, "main.kivpat", folder, nullptr, nullptr);
    project_add_file(x, "second.kivpat", folder, nullptr, &second);
    project_add_file(x, "notes.txt", folder, nullptr, nullptr);
    EXPECT_EQ(long(intptr_t(object_method(&x->ob, S("exportokvdenable_internal")))), 1);

    console_rows();
    ASSERT_EQ(long(intptr_t(object_method(&x->ob, S("exportokvd_internal")))), 0);
    EXPECT_EQ(
        console_texts(POST_LEVEL_WARN),
        std::vector<std::string>{
            "No Kiv for Tarn device type specified in the Project Inspector, exporting as Audio Effect"});
    // The proposal is the project's name with the device suffix, not the name of its top-level
    // patcher.
    EXPECT_EQ(g_proposed, "demo.okvd");
    EXPECT_EQ(g_prompt, "Export as Kiv for Tarn Device...");
    // The device file reads back as a patcher whose document holds the
    // device project: every item but the top-level patcher.
    t_dictionary *doc = device_document("Out.okvd");
    ASSERT_NE(doc, nullptr);
    t_object *patcher = nullptr, *project = nullptr, *contents = nullptr;
    ASSERT_EQ(dictionary_getdictionary(doc, S("patcher"), &patcher), 0);
    ASSERT_EQ(dictionary_getdictionary(reinterpret_cast<t_dictionary *>(patcher), S("project"), &project), 0);
    ASSERT_EQ(dictionary_getdictionary(reinterpret_cast<t_dictionary *>(project), S("contents"), &contents),
              0);
    t_atom_long type = 0;
    dictionary_getlong(reinterpret_cast<t_dictionary *>(project), S("okvdtype"), &type);
    // No type was set on the project, so the export has fallen back to the code that index 1,
    // Audio, stands for, in line with the warning.
    EXPECT_EQ(type, t_atom_long(KIV_FOURCC('a', 'a', 'a', 'a')));
    auto *c = reinterpret_cast<t_dictionary *>(contents);
    t_object *patchers = nullptr, *data = nullptr;
    ASSERT_EQ(dictionary_getdictionary(c, S("patchers"), &patchers), 0);
    // The top-level patcher is the device itself and makes up the document around the project.
    // Listed among the contents, it would be there twice.
    EXPECT_FALSE(dictionary_hasentry(reinterpret_cast<t_dictionary *>(patchers), S("main.kivpat")));
    EXPECT_TRUE(dictionary_hasentry(reinterpret_cast<t_dictionary *>(patchers), S("second.kivpat")));
    ASSERT_EQ(dictionary_getdictionary(c, S("data"), &data), 0);
    EXPECT_TRUE(dictionary_hasentry(reinterpret_cast<t_dictionary *>(data), S("notes.txt")));
    object_free(doc);

    // Two top-level patchers: nothing is exported.
    second->toplevel = 1;
    EXPECT_EQ(long(intptr_t(object_method(&x->ob, S("exportokvdenable_internal")))), 0);
    // The file of the first export is removed, so that its absence at the end proves that the
    // second one wrote nothing.
    fs::remove(out + "/Out.okvd");
    console_rows();
    EXPECT_EQ(long(intptr_t(object_method(&x->ob, S("exportokvd_internal")))), -1);
    EXPECT_EQ(console_texts(POST_LEVEL_ERROR),
              std::vector<std::string>{"Project needs to have exactly one top-level patcher."});
    EXPECT_FALSE(fs::exists(out + "/Out.okvd"));
    // The table is a local variable, so it is taken out before the test returns and the variable
    // ends.
    windows_services_set(nullptr);
    project_free(x);
}

// A plain project is packed as it stands, under a name the user picks. A device has its device
// file packed instead, and only if a patcher block can be found in it.
TEST_F(Projects, ArchivingAsksForTheFileAndADeviceArchivesItsDeviceFile)
{
    const std::string out = base + "/archives";
    fs::create_directories(out);
    g_exportfolder = folder_id(out);
    t_windows_services panels{};
    panels.savefile = [](char *name, short *path, t_fourcc *, const t_fourcc *, long, short,
                         const char *proposed, const char *, const char *, long) -> short {
        g_proposed = proposed ? proposed : "";
        std::snprintf(name, MAX_FILENAME_CHARS, "kept"); // the extension is added
        *path = g_exportfolder;
        return 0;
    };
    windows_services_set(&panels);
    write_file(dir + "/main.kivpat", "{}");
    t_project *x = make();
    project_add_file(x, "main.kivpat", folder, nullptr, nullptr);
    ASSERT_EQ(project_write(x), 0);
    EXPECT_EQ(project_consolidate(x, 1, 1), 0);
    EXPECT_EQ(g_proposed.rfind("demo_", 0), 0u) << g_proposed;
    // The stamp depends on the clock, so only the length is compared: 5 characters for "demo_", 15
    // for date and time, 7 for ".kivzip", 27 in all.
    EXPECT_EQ(g_proposed.size(), std::string("demo_20261228_081500.kivzip").size()) << g_proposed;
    EXPECT_TRUE(fs::exists(out + "/kept.kivzip"));
    // The project itself was not consolidated: its file stays where it was.
    EXPECT_TRUE(fs::exists(dir + "/main.kivpat"));
    project_free(x);
    windows_services_set(nullptr);

    // A device archives its device file, found up to its patcher block.
    const std::string devices = base + "/devices-archive";
    fs::create_directories(devices);
    // The length of 22 is given because the text holds zero bytes; without it the string would end
    // at the first one.
    const std::string bytes = std::string("okpf\4\0\0\0aaaaptch\2\0\0\0{}", 22);
    write_file(devices + "/Echo.okvd", bytes);
    t_object *p = device_patcher("Echo.okvd", folder_id(devices));
    t_project *d = project_newfromdevicepatcher(S("Echo.okvd"), p);
    ASSERT_TRUE(d);
    const std::string zip = out + "/echo.zip";
    EXPECT_EQ(project_freezedevice_and_ziptofile(d, "Echo.okvd", 0, zip.c_str()), 0);
    const std::string unpacked = base + "/echo-unpacked";
    fs::create_directories(unpacked);
    ASSERT_EQ(kivzlib_unzip(zip.c_str(), unpacked.c_str()), 0);
    // Compared byte for byte, so the device file has to go into the archive unchanged, inside a
    // folder named after it.
    EXPECT_EQ(read_file(unpacked + "/Echo snapshot/Echo.okvd"), bytes);
    // Without the device file, or without a patcher block, there is none.
    EXPECT_EQ(project_freezedevice_and_ziptofile(d, "Other.okvd", 0, zip.c_str()), -1);
    // Cut to the first 12 bytes, the file ends before the "ptch" block, so this time the failure
    // comes from the content and not from an absent file.
    write_file(devices + "/Echo.okvd", std::string("okpf\4\0\0\0aaaa", 12));
    EXPECT_EQ(project_freezedevice_and_ziptofile(d, "Echo.okvd", 0, zip.c_str()), -1);
    project_free(d);
    object_free(p);
}

std::string g_edited;

// A text file gives no patcher, so opening it answers null even though it worked. That the editor
// was asked shows only in the name its callback noted down.
TEST_F(Projects, ItemsThatAreNotDocumentsOpenInTheTextEditor)
{
    t_windows_services editor{};
    editor.jed_openfile = [](const char *name, short) -> long {
        g_edited = name;
        return 1;
    };
    windows_services_set(&editor);
    write_file(dir + "/notes.txt", "x");
    t_project *x = make();
    t_dataspec *notes = nullptr;
    project_add_file(x, "notes.txt", folder, nullptr, &notes);
    ASSERT_TRUE(notes);
    EXPECT_EQ(project_open_dataspec_vis(x, notes, 1), nullptr);
    EXPECT_EQ(g_edited, "notes.txt");
    windows_services_set(nullptr);
    project_free(x);
}

int16_t g_chosenfolder = 0;

// The same call is made without and with a panel. Without one it has to do nothing, quietly.
TEST_F(Projects, AddExistingFilesAddsTheFilesChosenInThePanel)
{
    write_file(dir + "/main.kivpat", "{}");
    write_file(dir + "/notes.txt", "x");
    t_project *x = make();
    // Without the windows layer no panel shows, and nothing is added.
    project_addexistingfiles(x);
    EXPECT_EQ(project_finditem(x, "main.kivpat"), nullptr);

    g_chosenfolder = folder;
    t_windows_services panels{};
    // Answers as if two files had been chosen. The records are allocated here and handed over
    // through the pointer, and the test keeps none to free. Answering 0 means the user did not
    // cancel.
    panels.getfiles = [](t_jdialog_filerecord **records, long *count, const t_fourcc *, long, short,
                         const char *, const char *) -> short {
        const char *names[] = {"main.kivpat", "notes.txt"};
        *records =
            static_cast<t_jdialog_filerecord *>(sysmem_newptrclear(2 * long(sizeof(t_jdialog_filerecord))));
        for (int i = 0; i < 2; i++) {
            (*records)[i].path = g_chosenfolder;
            std::snprintf((*records)[i].name, sizeof(*records)[i].name, "%s", names[i]);
        }
        *count = 2;
        return 0;
    };
    windows_services_set(&panels);
    project_addexistingfiles(x);
    windows_services_set(nullptr);
    const t_dataspec *main = project_finditem(x, "main.kivpat");
    const t_dataspec *notes = project_finditem(x, "notes.txt");
    ASSERT_TRUE(main && notes);
    // Both files came in one go, and each is filed by its own kind.
    EXPECT_EQ(main->category, project_category_forkind("patcher"));
    EXPECT_EQ(notes->category, project_category_forkind("textfile"));
    project_free(x);
}

// A drag of one patcher item, with nothing as its source.
const t_jdrag_services *patcher_drag()
{
    // Static, so the table stays valid after the function returns. It agrees to the role "patcher"
    // only and knows a single item, at index 0; any other index answers null.
    static const t_jdrag_services s_drag = [] {
        t_jdrag_services t{};
        t.matchdragrole = [](t_object *, t_symbol *role, long) -> long { return role == gensym("patcher"); };
        t.itemcount = [](t_object *) -> long { return 1; };
        t.getitemstring = [](t_object *, long index, long) {
            return index == 0 ? gensym("main.kivpat") : nullptr;
        };
        t.getobject = [](t_object *, long) -> t_object * { return nullptr; };
        return t;
    }();
    return &s_drag;
}

TEST_F(Projects, APatcherDraggedOntoTheWindowJoinsItsCategory)
{
    t_project *x = make();
    // Serves merely as an address: the callbacks above ignore the drag they are given, so nothing
    // in it has to be filled in.
    t_object dummy{};
    auto *drag = reinterpret_cast<struct _jdrag *>(&dummy);
    // Without the windows layer there is no drag to take.
    EXPECT_EQ(project_acceptsdrag(x, -1, drag), -1);
    EXPECT_EQ(project_dragdrop(x, -1, nullptr, drag), 0);
    EXPECT_EQ(project_finditem(x, "main.kivpat"), nullptr);

    jdrag_services_set(patcher_drag());
    const long patchers = project_category_forkind("patcher");
    // With -1 no particular category is aimed at, and the answer is the one the dragged kind
    // belongs to. Aimed at the category for text files, the same drag is refused.
    EXPECT_EQ(project_acceptsdrag(x, -1, drag), patchers);
    EXPECT_EQ(project_acceptsdrag(x, project_category_forkind("textfile"), drag), -1);
    EXPECT_EQ(project_dragdrop(x, -1, nullptr, drag), 1);
    jdrag_services_set(nullptr);
    // No main.kivpat was written in this test, so the item is filed from the name the drag gives,
    // even without a file behind it.
    const t_dataspec *main = project_finditem(x, "main.kivpat");
    ASSERT_TRUE(main);
    EXPECT_EQ(main->category, patchers);
    project_free(x);
}

// The watchers run while the files are moved, so the project's own moves come back to it as
// thousands of reports. Neither they nor the moves may lose or double a file.
TEST_F(Projects, OrganisingTenThousandFilesWhileWatchingLosesNothing)
{
    const int k_files = 10000;
    for (int i = 0; i < k_files; i++)
        write_file(dir + "/f" + std::to_string(i) + (i % 2 ? ".wav" : ".txt"), std::to_string(i));
    t_project *x = make();
    project_setsetting(x, S("autoorganize"), 1);
    project_filewatchers_start(x);
    EXPECT_EQ(project_organize(x, 1), 1);
    watchers_settle();
    long found = 0;
    for (const char *sub : {"media", "data"})
        for (auto &e : fs::directory_iterator(dir + "/" + sub))
            found += e.is_regular_file();
    EXPECT_EQ(found, k_files);
    EXPECT_EQ(read_file(dir + "/media/f9999.wav"), "9999");
    project_free(x);
}

// Consolidating gathers all items in the project folder and sets aside whatever there is no item.
// The folder starts with one item, one stray file at the root and one in a subfolder, and a second
// item lies outside.
TEST_F(Projects, ConsolidatingCopiesItemsInAndSetsTheRestAside)
{
    std::string outside = fresh_folder("library");
    write_file(outside + "/lib.txt", "lib");
    write_file(dir + "/main.kivpat", "{}");
    write_file(dir + "/junk.txt", "junk");
    fs::create_directories(dir + "/media");
    write_file(dir + "/media/old.wav", "RIFF");
    t_project *x = make();
    project_add_file(x, "main.kivpat", folder, nullptr, nullptr);
    project_add_file(x, "lib.txt", folder_id(outside), nullptr, nullptr);
    EXPECT_EQ(project_consolidate(x, 1, 0), 0);
    EXPECT_TRUE(fs::exists(dir + "/patchers/main.kivpat"));
    EXPECT_EQ(read_file(dir + "/data/lib.txt"), "lib");
    EXPECT_EQ(read_file(outside + "/lib.txt"), "lib"); // copied, never moved
    EXPECT_EQ(read_file(dir + "/_DeletedItems/junk.txt"), "junk");
    // The file keeps its subfolder below "_DeletedItems", so where it came from can still be seen.
    EXPECT_TRUE(fs::exists(dir + "/_DeletedItems/media/old.wav"));
    // The working folder must be gone again once the call is through.
    EXPECT_FALSE(fs::exists(dir + "/_ConsolidateTemp"));
    t_dataspec *lib = project_finditem(x, "lib.txt");
    EXPECT_TRUE(project_item_flags(lib) & PROJECT_ITEM_LOCAL);
    EXPECT_EQ(project_item_folder(lib), 0);
    // Deconsolidated, the copy outside serves again; the project's own stays.
    path_setdefault(folder_id(outside), 0);
    EXPECT_EQ(project_consolidate(x, 0, 0), 0);
    EXPECT_FALSE(project_item_flags(lib) & PROJECT_ITEM_LOCAL);
    EXPECT_TRUE(project_item_flags(project_finditem(x, "main.kivpat")) & PROJECT_ITEM_LOCAL);
    EXPECT_TRUE(fs::exists(dir + "/patchers/main.kivpat"));
    project_free(x);
}

// Slots count from 1. The first is the project folder itself, and the folders added come after it,
// so slot 2 goes by the name "project_searchpath_1".
TEST_F(Projects, PathSlotsAndFileUsageReports)
{
    std::string extra = base + "/extra";
    fs::create_directories(extra);
    t_project *x = make();
    t_object *o = &x->ob;
    object_method(o, S("pathslot_addslot"), 2L, S(extra.c_str()), 0x100L, S(""));
    EXPECT_EQ(long(intptr_t(object_method(o, S("pathslot_getprefsize")))), 2);
    EXPECT_EQ(long(intptr_t(object_method(o, S("pathslot_getflags"), 2L))), 0x100);
    t_symbol *name = nullptr;
    object_method(o, S("pathslot_getname"), 1L, &name);
    EXPECT_EQ(name, S("project default"));
    object_method(o, S("pathslot_getname"), 2L, &name);
    EXPECT_EQ(name, S("project_searchpath_1"));
    object_method(o, S("pathslot_removeslot"), 1L); // the project folder stays
    EXPECT_EQ(project_searchpath_count(x), 2);
    object_method(o, S("pathslot_removeslot"), 2L);
    EXPECT_EQ(project_searchpath_count(x), 1);
    // A file a patcher reports is copied into its category folder.
    write_file(extra + "/used.txt", "used");
    // The report is typed, as a patcher's file-usage lines are evaluated.
    t_atom report[4];
    // Four values make a report: a number, the file's name, its folder's id and its type as text.
    // The type "TEXT" leads to "data".
    atom_setlong(report, 0);
    atom_setsym(report + 1, S("used.txt"));
    atom_setlong(report + 2, folder_id(extra));
    atom_setsym(report + 3, S("TEXT"));
    typedmess(o, S("addfiletype"), 4, report);
    EXPECT_EQ(read_file(dir + "/data/used.txt"), "used");
    // The reported file is only copied, so its original has to be unchanged.
    EXPECT_EQ(read_file(extra + "/used.txt"), "used");
    project_free(x);
}

// The File Preferences window's object as the project sees it: its two
// attributes and how often it was shown.
struct t_editor {
    t_object ob;
    t_atom_long showincludeincollective;
    t_symbol *title;
};
t_kivclass *s_editorclass = nullptr;
long s_shown = 0;

// The class is made on the first call and kept for later ones, since a class can be registered
// under its name just once. Showing the window only counts.
const t_projects_filepreferences_services k_editor = {
    .filepreferences_new = [](t_object *) -> t_object * {
        if (!s_editorclass) {
            s_editorclass = class_new("kvtesteditor", nullptr, nullptr, sizeof(t_editor), nullptr, 0);
            class_addattr(s_editorclass,
                          attr_offset_new("showincludeincollective", S("long"), 0, nullptr, nullptr,
                                          long(offsetof(t_editor, showincludeincollective))));
            class_addattr(s_editorclass, attr_offset_new("title", S("symbol"), 0, nullptr, nullptr,
                                                         long(offsetof(t_editor, title))));
            class_register(S("nobox"), s_editorclass);
        }
        return static_cast<t_object *>(object_alloc(s_editorclass));
    },
    .filepreferences_doshow = [](t_object *) { s_shown++; },
};

// First asks for the editor without a window service, then twice with one. Two shows and one
// editor on the project are the result, with its title and its option already set.
TEST_F(Projects, TheSearchPathEditorIsMadeOnceAndTheCacheFollowsItsEditsWhenItCloses)
{
    const std::string extra = base + "/extra";
    fs::create_directories(extra + "/deep/deeper");
    fs::create_directories(extra + "/deep/node_modules");
    write_file(extra + "/deep/deeper/far.txt", "x");
    t_project *x = make();
    t_object *o = &x->ob;
    // Without the window nothing is made.
    object_method(o, S("projectsearchpaths"));
    EXPECT_EQ(x->searchpatheditor, nullptr);

    projects_filepreferences_services_set(&k_editor);
    s_shown = 0;
    object_method(o, S("projectsearchpaths"));
    object_method(o, S("projectsearchpaths"));
    auto *editor = reinterpret_cast<t_editor *>(x->searchpatheditor);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(s_shown, 2);
    EXPECT_EQ(editor->showincludeincollective, 1);
    EXPECT_EQ(editor->title, S("Project Search Paths"));

    // A recursive folder added through the slots is searched only once the
    // editor closes.
    object_method(o, S("pathslot_addslot"), 2L, S(extra.c_str()), 1L, S("extra"));
    char name[MAX_PATH_CHARS] = "far.txt";
    int16_t path = 0;
    // The slot has changed but the cache has not, so the file deep in the new folder is still
    // unknown.
    EXPECT_NE(project_object_locatefile(x, name, &path, nullptr, nullptr, 0, 0), 0);
    // Plays the closing of the window by sending the notice that the project waits for. That is
    // when the folders are scanned, which clears the dirty mark.
    object_notify(&editor->ob, S("wclose"), nullptr);
    EXPECT_FALSE(x->cachedirty);
    std::snprintf(name, sizeof name, "far.txt");
    ASSERT_EQ(project_object_locatefile(x, name, &path, nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(path, folder_id(extra + "/deep/deeper"));

    // Every folder as a line, the filtered ones left out.
    auto text = static_cast<t_handle>(object_method(o, S("pathslot_listpaths")));
    ASSERT_NE(text, nullptr);
    const std::string listed(*text);
    sysmem_freehandle(text);
    const std::string root = project_folderpath(x->folder);
    // Four lines, each ended by a line break: the project folder, then "extra" and its two levels
    // below. "node_modules" is filtered out here just as it is in lookups.
    EXPECT_EQ(listed, root + "\n" + extra + "\n" + extra + "/deep\n" + extra + "/deep/deeper\n");
    projects_filepreferences_services_set(nullptr);
    project_free(x); // frees the editor with it
}

// With nothing chosen, new projects go to a "Projects" folder, and asking for it makes it. Asking
// by its potential place then has to answer the same folder.
TEST_F(Projects, DefaultFoldersForNewProjects)
{
    std::string docs = project_folderpath(path_userdocfolder());
    ASSERT_FALSE(docs.empty());
    fs::create_directories(docs + "/" + path_userkivfoldername());
    t_project *x = make();
    int16_t made = project_get_defaultpath(x);
    ASSERT_TRUE(made);
    EXPECT_EQ(fs::path(project_folderpath(made)).filename(), "Projects");
    EXPECT_EQ(project_getdefaultpotentialvol(0), made);
    project_free(x);
}

// A project answers the folder files of a kind go into (its category
// folder, made when missing) and its folder's name.
TEST_F(Projects, AProjectNamesItsFolderAndTheFolderOfAKind)
{
    t_project *x = make();
    ASSERT_NE(x, nullptr);
    char name[512] = "x";
    object_method(&x->ob, S("getfoldername"), name);
    EXPECT_STREQ(name, "demo");
    // The message answers a folder id as a pointer value, so it is cast to a whole integer first
    // and then narrowed. The kind "kivsnapshot" is not among those registered above and still
    // leads to "data".
    const auto data =
        int16_t(reinterpret_cast<intptr_t>(object_method(&x->ob, S("getpathforfilekind"), S("kivsnapshot"))));
    ASSERT_TRUE(data);
    EXPECT_EQ(project_folderpath(data), dir + "/data");
    EXPECT_TRUE(fs::is_directory(dir + "/data"));
    const auto patchers =
        int16_t(reinterpret_cast<intptr_t>(object_method(&x->ob, S("getpathforfilekind"), S("patcher"))));
    EXPECT_EQ(project_folderpath(patchers), dir + "/patchers");
    project_free(x);
}

// The default folder as the preference sets it: a folder of the proper
// name is taken as it is, any other gets a subfolder of that name; a text
// that names no whole path is emptied and changes nothing.
TEST_F(Projects, TheDefaultFolderFollowsTheChosenText)
{
    const std::string chosen = fresh_folder("chosen");
    fs::create_directories(chosen + "/Projects");
    const std::string devices = chosen + "/Kiv for Tarn Devices";
    struct Case {
        std::string text;
        long device;
        std::string stored;
    } cases[] = {
        {chosen, 0, chosen + "/Projects"},
        {chosen + "/Projects", 0, chosen + "/Projects"},
        {chosen + "/Kiv 6 Projects", 0, chosen + "/Projects"}, // not there: its proper name
        {chosen, 1, devices},
        {"relative/folder", 0, ""},
    };
    for (const Case &c : cases) {
        char text[MAX_PATH_CHARS];
        std::snprintf(text, sizeof text, "%s", c.text.c_str());
        project_setdefaultpotentialpath(text, c.device);
        EXPECT_EQ(std::string(text), c.stored) << c.text;
        // A refused text leaves the earlier choice standing, so there is no new path to compare.
        if (c.stored.empty())
            continue;
        char now[MAX_PATH_CHARS] = "";
        project_getdefaultpotentialpath(now, c.device);
        EXPECT_EQ(std::string(now), c.stored) << c.text;
    }
    // A new project goes there, the folder made once it is needed.
    char text[MAX_PATH_CHARS];
    // There is no folder "elsewhere", so the folder of the proper name beside it is taken, as in
    // the "Kiv 6 Projects" case.
    std::snprintf(text, sizeof text, "%s", (chosen + "/elsewhere").c_str());
    project_setdefaultpotentialpath(text, 0);
    t_project *x = make();
    const int16_t made = project_get_defaultpath(x);
    EXPECT_EQ(project_folderpath(made), chosen + "/Projects");
    project_free(x);
    // An empty text changes nothing.
    char empty[MAX_PATH_CHARS] = "";
    project_setdefaultpotentialpath(empty, 0);
    char now[MAX_PATH_CHARS] = "";
    project_getdefaultpotentialpath(now, 0);
    EXPECT_EQ(std::string(now), chosen + "/Projects");
}

} // namespace
