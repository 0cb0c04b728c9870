// Packages under two scratch roots: names, merged copies, the platform
// check, enable states kept in "kivpackages.json", and a package's folders on
// the search path and its start-up files while it is enabled.
#include "projects/packages.h"
#include "projects/projects_startup.h"

#include "kernel/files/files_test_support.h"
#include "kernel/files/files_seams.h"
#include "kernel/files/path_internal.h"
#include "kernel/prefs/prefs_seams.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using kivtest::fresh_folder;
using kivtest::write_file;

// Counts the "hello" messages the probe has received over the whole run. Nothing sets it back to
// zero, so a test notes the value first and then expects exactly one more.
long g_heard = 0;

// Holds nothing but the object header, since the count lives in g_heard and not in the instance.
// The header comes first, so a pointer to the probe is also a pointer to its t_object.
struct t_probe {
    t_object ob;
};

void probe_hello(t_probe *)
{
    g_heard++;
}

// Runs before each test but registers the class only once, through the function's static
// initialiser. The instance is bound to the symbol "pkgprobe", where a test can pick it up later
// without any other handle on it.
void make_probe()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("pkgprobe", nullptr, nullptr, sizeof(t_probe), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)()>(probe_hello)), "hello", 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    // Filled only while the symbol is unbound, so the one object serves every test of the run.
    if (!gensym("pkgprobe")->thing)
        gensym("pkgprobe")->thing = static_cast<t_object *>(object_alloc(c));
}

// Gives each test two fresh roots, no stored enable states and an emptied console. Nothing is
// scanned until a test calls scan_roots(), so the packages have to be written to disk before that
// call.
class Packages : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { projects_startup(); }
    void SetUp() override
    {
        make_probe();
        a = fresh_folder("roota");
        b = fresh_folder("rootb");
        // A fresh enable file for each test.
        int16_t prefs = 0;
        // The states are kept in the preferences folder and not under the scratch roots. Without
        // this deletion, a package disabled by one test would start disabled in the next one that
        // uses its name.
        if (preferences_path("", 1, &prefs) == 0)
            path_deletefile("kivpackages.json", prefs);
        packages_reset();
        // Lookups walk the search path folder by folder, as without a cache.
        path_setcompletesearch(1);
        // Called only to take away the rows already there, so that a later texts() holds just what
        // the test itself caused.
        console_rows();
    }
    void TearDown() override
    {
        packages_reset();
        path_setcompletesearch(0);
    }
    // An empty info text leaves the folder without a "package-info.json", which is how a test gets
    // a package named by its folder. The text is written unchecked, so it can also be broken JSON.
    void package(const std::string &root, const std::string &folder, const std::string &info)
    {
        fs::create_directories(root + "/" + folder);
        if (!info.empty())
            write_file(root + "/" + folder + "/package-info.json", info);
    }
    // The roots have to be known before packages_path_build() reads them. Naming b as the install
    // root makes a copy found there the installed one, which is why "shared" under b wins over
    // "Shared" under a.
    void scan_roots()
    {
        packages_setroots(kivtest::folder_id(a), kivtest::folder_id(b));
        packages_setinstallroot(kivtest::folder_id(b));
        packages_path_build();
    }
    // Reading the console empties it, so a test that wants to look at the messages more than once
    // keeps the returned list.
    std::vector<std::string> texts()
    {
        std::vector<std::string> out;
        for (const auto &r : console_rows())
            out.push_back(r.text);
        return out;
    }
    // Answers -1 when the package is not listed or has no "domains" entry. The inner dictionary
    // belongs to the clone, so the value is read before the clone is freed.
    long domains(const char *name)
    {
        t_dictionary *all = packages_cloneinfo(0);
        t_object *info = nullptr;
        t_atom_long d = -1;
        if (dictionary_getdictionary(all, gensym(name), &info) == 0 && info)
            dictionary_getlong(reinterpret_cast<t_dictionary *>(info), gensym("domains"), &d);
        object_free(all);
        return long(d);
    }
    std::string a, b;
};

// Each package is written first, then one scan judges them all, and the console is read right
// after it. The expectations assume an x64 Linux machine: the "macintosh" and the arm64 packages
// have to be refused there.
TEST_F(Packages, NamesCopiesAndPlatforms)
{
    package(a, "Alpha", R"({"name":"alpha"})");
    package(a, "Plain", "");
    package(a, "Renamed", R"({"name":"Other Name"})");
    package(a, "Shared", R"({"name":"Shared","version":"1.0.0"})");
    package(b, "shared", R"({"name":"Shared","version":"2.0.0"})");
    package(a, "Mac", R"({"os":{"macintosh":{"platform":["x64"]}}})");
    package(a, "Future", R"({"os":{"linux":{"min_version":"999.0.0"}}})");
    package(a, "Zero", R"({"os":{"linux":{"min_version":"0.5"}}})");
    package(a, "Unset", R"({"os":{"linux":{"min_version":"none","platform":["x64"]}}})");
    package(a, "Arm", R"({"os":{"linux":{"platform":["arm64"]}}})");
    package(a, "Broken", "{ not json");
    scan_roots();
    std::vector<std::string> log = texts();
    auto logged = [&](const std::string &t) { return std::count(log.begin(), log.end(), t); };

    EXPECT_NE(packages_getpackagepath("alpha"), 0); // the file's spelling
    EXPECT_EQ(packages_getpackagepath("Alpha"), 0);
    EXPECT_EQ(packages_getpackagepath_caseinsensitive("ALPHA"), packages_getpackagepath("alpha"));
    EXPECT_NE(packages_getpackagepath("Plain"), 0); // no info: the folder's name
    EXPECT_NE(packages_getpackagepath("Other Name"), 0);
    EXPECT_EQ(packages_getpackagepath("Renamed"), 0);
    // One entry for both copies, the installed one, seen in both domains.
    EXPECT_EQ(packages_getpackagepath("Shared"), kivtest::folder_id(b + "/shared"));
    // Compared for equality, so the value must be exactly 36: both bits set and no other.
    EXPECT_EQ(domains("Shared"), 32 | 4);
    // The platform check: only packages for this system.
    EXPECT_EQ(packages_getpackagepath("Mac"), 0);
    EXPECT_EQ(logged("Could not load package 'Mac', unsupported platform 'linux'."), 1);
    EXPECT_EQ(packages_getpackagepath("Future"), 0);
    EXPECT_EQ(logged("Could not load package 'Future', OS version unsupported."), 1);
    // A minimum of "0.5" and one of "none" both let the package in, while "999.0.0" kept "Future"
    // out.
    EXPECT_NE(packages_getpackagepath("Zero"), 0);
    EXPECT_NE(packages_getpackagepath("Unset"), 0);
    EXPECT_EQ(packages_getpackagepath("Arm"), 0);
    EXPECT_EQ(logged("Could not load package 'Arm', 64-bit architecture unsupported."), 1);
    // A broken info file is said and its package left out.
    EXPECT_EQ(packages_getpackagepath("Broken"), 0);
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string &t) {
        return t.find("package-info.json of 'Broken'") != std::string::npos;
    }));
    // The base packages are always registered.
    t_dictionary *all = packages_cloneinfo(0);
    EXPECT_TRUE(dictionary_hasentry(all, gensym("Kiv")));
    object_free(all);
}

TEST_F(Packages, EnableStateFoldersAndStartupFiles)
{
    package(a, "Helper", R"({"name":"Helper"})");
    fs::create_directories(a + "/Helper/help");
    fs::create_directories(a + "/Helper/init");
    write_file(a + "/Helper/help/helper-guide.txt", "guide");
    write_file(a + "/Helper/init/helper-init.txt", "kiv hello;\n");
    scan_roots();
    // The lookup takes its name and folder as buffers it may write to, so each call starts with
    // new ones.
    auto found = [] {
        char name[MAX_PATH_CHARS] = "helper-guide.txt";
        int16_t path = 0;
        t_fourcc type = 0;
        return locatefile_extended(name, &path, &type, nullptr, 0) == 0;
    };
    EXPECT_EQ(packages_getenable("Helper"), 1);
    EXPECT_TRUE(found());

    packages_enablepackage_internal("Helper", 0, 0);
    EXPECT_EQ(packages_getenable("Helper"), 0);
    EXPECT_FALSE(found());
    t_linklist *helps = packages_createsubpathlist("help", 0);
    // Zero and not merely one fewer: with Helper disabled, no package here offers a "help" folder.
    EXPECT_EQ(linklist_getsize(helps), 0);
    object_free(helps);
    // Kept in the enable file, across a new scan from it.
    int16_t prefs = 0;
    ASSERT_EQ(preferences_path("", 1, &prefs), 0);
    t_dictionary *file = nullptr;
    ASSERT_EQ(dictionary_read("kivpackages.json", prefs, &file), 0);
    t_object *rec = nullptr;
    ASSERT_EQ(dictionary_getdictionary(file, gensym("Helper"), &rec), 0);
    t_atom_long on = -1;
    // The value starts at -1, so a record without an "enable" entry fails the check and does not
    // pass for a stored 0.
    dictionary_getlong(reinterpret_cast<t_dictionary *>(rec), gensym("enable"), &on);
    EXPECT_EQ(on, 0);
    object_free(file);
    // The reset drops what is held in memory, so the 0 seen after the next scan can only have come
    // from the file.
    packages_reset();
    scan_roots();
    EXPECT_EQ(packages_getenable("Helper"), 0);
    EXPECT_FALSE(found());

    // Start-up files speak to the global receiver; the probe stands in for it.
    long before = g_heard;
    t_object *kiv = gensym("kiv")->thing;
    // The init file says "kiv hello;", so whatever is bound to "kiv" hears it. The real receiver
    // is put back straight after the call, since the symbol is shared by the whole process.
    gensym("kiv")->thing = gensym("pkgprobe")->thing;
    packages_enablepackage_internal("Helper", 1, 0);
    gensym("kiv")->thing = kiv;
    EXPECT_TRUE(found());
    EXPECT_EQ(g_heard, before + 1); // its init file ran
    // Forgetting the record makes it enabled again.
    packages_enablepackage_internal("Helper", -1, 0);
    EXPECT_EQ(packages_getenable("Helper"), 1);
}

TEST_F(Packages, SubfolderContentsKeepTheFirstOfAName)
{
    package(a, "One", "");
    package(a, "Two", "");
    fs::create_directories(a + "/One/interfaces");
    fs::create_directories(a + "/Two/interfaces");
    write_file(a + "/One/interfaces/look.json", "{}");
    write_file(a + "/Two/interfaces/look.json", "{}");
    write_file(a + "/Two/interfaces/extra.json", "{}");
    write_file(a + "/Two/interfaces/skip.txt", "x");
    scan_roots();
    console_rows();
    t_dictionary *d = nullptr;
    packages_getsubpathcontents("interfaces", ".json", 0, nullptr, &d);
    ASSERT_TRUE(d);
    // Four files make two entries: both copies of look.json share the key "look", extra.json adds
    // "extra", and skip.txt fails the ".json" suffix.
    EXPECT_EQ(dictionary_getentrycount(d), 2);
    t_object *look = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, gensym("look"), &look), 0);
    t_atom_long path = 0;
    dictionary_getlong(reinterpret_cast<t_dictionary *>(look), gensym("path"), &path);
    EXPECT_EQ(path, kivtest::folder_id(a + "/One/interfaces"));
    object_free(d);
    // The same folders, in package order, as the file layer and the
    // preferences ask for them; the file layer's list is cut at its room.
    const std::vector<int16_t> want = {kivtest::folder_id(a + "/One/interfaces"),
                                       kivtest::folder_id(a + "/Two/interfaces")};
    int16_t room[2] = {0, 0};
    EXPECT_EQ(filesseam_packages_createsubpathlist("interfaces", 0, room, 2), 2);
    EXPECT_EQ(std::vector<int16_t>(room, room + 2), want);
    // With room for one folder the answer is 1, the number written and not the number available.
    EXPECT_EQ(filesseam_packages_createsubpathlist("interfaces", 0, room, 1), 1);
    EXPECT_EQ(room[0], want[0]);
    int16_t *ids = nullptr;
    ASSERT_EQ(prefseam_packages_subpathlist("interfaces", &ids), 2);
    EXPECT_EQ(std::vector<int16_t>(ids, ids + 2), want);
    sysmem_freeptr(ids);
    // Here ids still holds the pointer just freed, so finding it null shows that the call clears
    // it when there is nothing to list.
    EXPECT_EQ(prefseam_packages_subpathlist("nosuchfolder", &ids), 0);
    EXPECT_EQ(ids, nullptr);
    std::vector<std::string> log = texts();
    EXPECT_EQ(
        std::count(log.begin(), log.end(),
                   std::string("multiple interfaces files named 'look', only the first one will be used")),
        1)
        << ::testing::PrintToString(log);
    // An extending package contributes nothing while its base is disabled.
    package(a, "Base", R"({"name":"Base","extensible":1})");
    package(a, "Addon", R"({"name":"Addon","extends":"Base"})");
    fs::create_directories(a + "/Addon/help");
    write_file(a + "/Addon/help/addon-guide.txt", "x");
    // Builds again over the roots set by scan_roots(), which brings in the two packages written
    // since. Addon itself stays enabled below; only its base is switched off.
    packages_path_build();
    EXPECT_EQ(packages_getlogicalname(gensym("Addon")), gensym("Base"));
    packages_enablepackage_internal("Base", 0, 0);
    char name[MAX_PATH_CHARS] = "addon-guide.txt";
    int16_t id = 0;
    t_fourcc type = 0;
    EXPECT_NE(locatefile_extended(name, &id, &type, nullptr, 0), 0);
}

} // namespace
