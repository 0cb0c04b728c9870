// Installs and removals scheduled for start-up: the schedule in the
// preferences folder's "packages_install", archives unpacked into the install
// root through the zip class, replaced packages backed up, the install date
// and the modification test, and archives that try to leave the install root.
#include "projects/kivzlib.h"
#include "projects/packages.h"
#include "projects/projects_internal.h"
#include "projects/projects_startup.h"

#include "kernel/files/files_test_support.h"
#include "support/kernel_fixtures.h"
#include "support/zip_fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using kivtest::fresh_folder;
using kivtest::write_file;

std::string read_text(const fs::path &p)
{
    // A file that cannot be opened reads as empty, so a missing file fails the comparison of
    // contents without an exception.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using t_member = kivtest::t_zipmember;
using kivtest::write_zip;

class PackageInstall : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { projects_startup(); }
    void SetUp() override
    {
        base = fresh_folder("pkginstall");
        app = base + "/app";
        // The root lies two levels below the scratch folder, so what climbs out of it lands in
        // base/Kiv, where the tests can look for it.
        root = base + "/Kiv/Packages";
        fs::create_directories(app);
        fs::create_directories(root);
        int16_t prefs = 0;
        ASSERT_EQ(preferences_path("", 1, &prefs), 0);
        // The preferences folder is not made fresh like the scratch folder, so what an earlier
        // test left in it is deleted here, the schedule included.
        path_deletefile("kivpackages.json", prefs);
        schedule = native(prefs) + "/packages_install";
        fs::remove_all(schedule);
        packages_reset();
        packages_setsafemode(false);
        console_rows();
    }
    void TearDown() override
    {
        packages_reset();
        packages_setsafemode(false);
        fs::remove_all(schedule);
    }
    static std::string native(int16_t id)
    {
        // An empty name asks for the path of the folder itself.
        char buf[MAX_PATH_CHARS] = "";
        path_toabsolutesystempath(id, "", buf);
        return buf;
    }
    void scan()
    {
        // The roots come before the build, which reads them. Packages have to be on disk by then
        // to be registered; the tests create them before they call scan().
        packages_setroots(kivtest::folder_id(app), 0);
        packages_setinstallroot(kivtest::folder_id(root));
        packages_path_build();
    }
    // A package folder; `info` empty means no information file.
    void package(const std::string &at, const std::string &folder, const std::string &info)
    {
        fs::create_directories(at + "/" + folder);
        if (!info.empty())
            write_file(at + "/" + folder + "/package-info.json", info);
    }
    // An archive in the schedule folder, zipped from a folder made under
    // the scratch folder.
    void archive(const std::string &file, const std::string &top, const std::string &info,
                 const std::string &helptext = "help")
    {
        // `top` names the folder inside the archive and may differ from the package name in
        // `info`. The source is cleared first, so a second archive with the same top does not
        // carry files of the one before.
        const std::string src = base + "/src/" + top;
        fs::remove_all(src);
        package(base + "/src", top, info);
        fs::create_directories(src + "/help");
        write_file(src + "/help/guide.txt", helptext);
        fs::create_directories(schedule);
        // A failed assertion leaves only this helper; the test that called it goes on.
        ASSERT_EQ(kivzlib_zip(src.c_str(), (schedule + "/" + file).c_str()), 0);
    }
    void plan(const std::string &json)
    {
        fs::create_directories(schedule);
        write_file(schedule + "/packages_install.json", json);
    }
    t_atom_long infolong(const std::string &folder, const char *key)
    {
        t_dictionary *d = nullptr;
        // Stays -1 when the file cannot be read or lacks the key, so -1 in an expectation means
        // that the value was not written.
        t_atom_long v = -1;
        if (dictionary_read("package-info.json", kivtest::folder_id(folder), &d) == 0 && d) {
            dictionary_getlong(d, gensym(key), &v);
            object_free(d);
        }
        return v;
    }
    std::string base, app, root, schedule;
};

TEST_F(PackageInstall, TheScheduleRemovesThenInstallsAndIsDeleted)
{
    package(root, "Old", R"({"name":"Old"})");
    package(app, "Builtin", R"({"name":"Builtin"})");
    scan();
    // Checked first, because the 0 expected after the removal would prove nothing if Old had never
    // been registered.
    ASSERT_NE(packages_getpackagepath("Old"), 0);
    // The folder in the archive is FreshTop while the package calls itself Fresh, so the install
    // has to rename it.
    archive("Fresh.kivpack", "FreshTop", R"({"name":"Fresh","version":"1.0"})");
    // Each list mixes a name that works with others that do not, so a failure must not stop the
    // entries after it or the install that follows.
    plan(R"({"remove":["Old","Nobody","Builtin"],"install":["Fresh.kivpack","missing.kivpack"]})");
    // Install dates are compared on the scale of Unix time plus this constant. Taken before the
    // start-up, the value is a lower bound, and the upper one allows the install a minute.
    const auto before = t_atom_long(std::time(nullptr)) + 2082844800LL;

    packages_startup();

    // Removed from disk and registry; an unknown name and a package outside
    // the install root (not removable) change nothing.
    EXPECT_FALSE(fs::exists(root + "/Old"));
    EXPECT_EQ(packages_getpackagepath("Old"), 0);
    EXPECT_TRUE(fs::exists(app + "/Builtin"));
    EXPECT_NE(packages_getpackagepath("Builtin"), 0);
    // The archive's own folder is renamed to the package's name, marked,
    // registered in the install root's domain; the missing archive skipped.
    EXPECT_FALSE(fs::exists(root + "/FreshTop"));
    EXPECT_EQ(read_text(root + "/Fresh/help/guide.txt"), "help");
    EXPECT_EQ(infolong(root + "/Fresh", "vluinstall"), 1);
    const t_atom_long date = infolong(root + "/Fresh", "installdate");
    EXPECT_GE(date, before);
    EXPECT_LE(date, before + 60);
    EXPECT_EQ(packages_getpackagepath("Fresh"), kivtest::folder_id(root + "/Fresh"));
    EXPECT_EQ(packages_getenable("Fresh"), 1);
    // Nothing of the staging is left, and the schedule folder is gone.
    for (const auto &e : fs::directory_iterator(root))
        EXPECT_TRUE(e.path().filename() == "Fresh") << e.path();
    EXPECT_FALSE(fs::exists(schedule));

    // Untouched since it was installed; a file written later counts.
    EXPECT_EQ(packages_ismodified("Fresh"), 0);
    const std::string guide = root + "/Fresh/help/guide.txt";
    // Both times are set 100 seconds ahead. The install date is at most 60 seconds past `before`,
    // so the file is clearly later than it.
    struct utimbuf later{std::time(nullptr) + 100, std::time(nullptr) + 100};
    ASSERT_EQ(::utime(guide.c_str(), &later), 0);
    // Capturing starts just before the call, so the log holds only what this test for modification
    // writes.
    testing::internal::CaptureStderr(); // the system log
    EXPECT_EQ(packages_ismodified("Fresh"), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Modified file guide.txt found (mod: "),
              std::string::npos);
    EXPECT_EQ(packages_ismodified("Builtin"), 0); // no install date
}

TEST_F(PackageInstall, SafeModeAndAnUnreadableScheduleLeaveOrDropTheFolder)
{
    scan();
    archive("Fresh.kivpack", "Fresh", R"({"name":"Fresh"})");
    plan(R"({"install":["Fresh.kivpack"]})");
    // In safe mode the start-up must leave the schedule and its archive where they are, so that a
    // later normal start can still carry them out.
    packages_setsafemode(true);
    packages_startup();
    EXPECT_TRUE(fs::exists(schedule + "/packages_install.json"));
    EXPECT_FALSE(fs::exists(root + "/Fresh"));

    // An unreadable schedule: nothing done, the folder deleted anyway.
    packages_setsafemode(false);
    // This overwrites the schedule but leaves the good archive beside it. The archive must not be
    // installed merely because it is there.
    plan("{ not json");
    packages_startup();
    EXPECT_FALSE(fs::exists(root + "/Fresh"));
    EXPECT_FALSE(fs::exists(schedule));
}

TEST_F(PackageInstall, ArchivesThatNameNoPackageOrLeaveTheRootInstallNothing)
{
    package(root, "Pkg", R"({"name":"Pkg","version":"1"})");
    // Belongs to the installed copy and to none of the archives, so it vanishes if a case gets as
    // far as replacing the package.
    write_file(root + "/Pkg/old.txt", "old");
    scan();
    fs::create_directories(schedule);
    const int16_t sched = kivtest::folder_id(schedule);
    // Names the installed package, so in the cases that use it the information is valid and only
    // the second entry gives a reason to refuse.
    const std::string info = R"({"name":"Pkg"})";
    struct Case {
        const char *what;
        std::vector<t_member> members;
    };
    // A link entry has the file type bits of a symbolic link in its octal mode, 0120777, and its
    // target as content. The name with the zero byte is given a length of 11, since a plain C
    // string would end after "Pkg/x".
    const std::vector<Case> cases = {
        {"no name", {{"Pkg/", ""}, {"Pkg/package-info.json", R"({"version":"2"})"}}},
        {"not json", {{"Pkg/package-info.json", "{ broken"}}},
        {"no info", {{"Pkg/", ""}, {"Pkg/x.txt", "x"}}},
        {"a name that is a path", {{"package-info.json", R"({"name":"../Escaped"})"}}},
        {"an entry climbing out", {{"Pkg/package-info.json", info}, {"Pkg/../../escaped.txt", "bad"}}},
        {"an absolute entry", {{"Pkg/package-info.json", info}, {"/tmp/kiv_escaped.txt", "bad"}}},
        {"a back-slash entry", {{"Pkg/package-info.json", info}, {"Pkg\\..\\..\\escaped.txt", "bad"}}},
        {"a link", {{"Pkg/package-info.json", info}, {"Pkg/link", "/etc", 0120777}}},
        // A zero byte cuts the name short of the one unpacked; escapes and
        // line ends rewrite the console that shows it.
        {"a zero byte", {{"Pkg/package-info.json", info}, {std::string("Pkg/x\0y.txt", 11), "bad"}}},
        {"an escape", {{"Pkg/package-info.json", info}, {"Pkg/\x1b[2Jx.txt", "bad"}}},
        {"a carriage return", {{"Pkg/package-info.json", info}, {"Pkg/x\r.txt", "bad"}}},
        {"a line feed", {{"Pkg/package-info.json", info}, {"Pkg/x\n.txt", "bad"}}},
        {"not a zip", {}},
    };
    for (const Case &c : cases) {
        // Each case overwrites the same file, so the calls differ only in what the archive holds.
        const std::string file = schedule + "/bad.kivpack";
        if (c.members.empty())
            write_file(file, "PK but not an archive");
        else
            write_zip(file, c.members);
        testing::internal::CaptureStderr();
        EXPECT_EQ(packages_unpack("bad.kivpack", sched, 1, 1), -1) << c.what;
        // Fetched in each round, because this also ends the capture, and GoogleTest does not allow
        // a second one to start while the first is running.
        const std::string log = testing::internal::GetCapturedStderr();
        // The old copy stays, enabled, and nothing lands beside the root.
        EXPECT_EQ(read_text(root + "/Pkg/old.txt"), "old") << c.what;
        // A refused archive leaves the package enabled here, where the third argument is 1; the
        // test of replaced packages shows the other outcome with 0.
        EXPECT_EQ(packages_getenable("Pkg"), 1) << c.what;
        // Resolved from the root, "Pkg/../../escaped.txt" goes into Pkg, back to the root and up
        // to base/Kiv. The package name "../Escaped" would likewise give base/Kiv/Escaped.
        EXPECT_FALSE(fs::exists(base + "/Kiv/escaped.txt")) << c.what;
        EXPECT_FALSE(fs::exists(base + "/Kiv/Escaped")) << c.what;
        EXPECT_FALSE(fs::exists("/tmp/kiv_escaped.txt")) << c.what;
        EXPECT_FALSE(fs::exists(root + "/Pkg/link")) << c.what;
        // Compared as a string, since `what` is a plain pointer and == would compare addresses.
        if (std::string(c.what) == "no name") {
            EXPECT_NE(log.find("package installer: package-info.json is missing package name. Can't extract.\n"),
                      std::string::npos);
        }
    }
    std::vector<std::string> left;
    for (const auto &e : fs::directory_iterator(root))
        left.push_back(e.path().filename());
    // Looked at once after all the cases, so staging left behind by any of them would show up as
    // an extra name.
    EXPECT_EQ(left, std::vector<std::string>{"Pkg"});

    // Unpacking never writes through a link already in the destination.
    const std::string outside = base + "/outside", into = base + "/into";
    fs::create_directories(outside);
    fs::create_directories(into);
    // The link stands where the archive's folder would go, so "Pkg/x.txt" would end up as
    // outside/x.txt if it were followed.
    fs::create_directory_symlink(outside, into + "/Pkg");
    write_zip(schedule + "/plain.zip", {{"Pkg/x.txt", "x"}});
    EXPECT_EQ(kivzlib_unzip((schedule + "/plain.zip").c_str(), into.c_str()), -1);
    EXPECT_FALSE(fs::exists(outside + "/x.txt"));
}

TEST_F(PackageInstall, RemovingNeverDeletesWhatALinkInTheRootLeadsTo)
{
    const std::string outside = base + "/outside";
    package(base, "outside", R"({"name":"Linked"})");
    write_file(outside + "/keep.txt", "keep");
    // The information file lies in the link's target and names the package Linked, like the link
    // itself.
    fs::create_directory_symlink(outside, root + "/Linked");
    scan();
    // The result is not checked. What counts is that both files in the target are still there,
    // whatever becomes of the link.
    packages_removepackage("Linked");
    EXPECT_EQ(read_text(outside + "/keep.txt"), "keep");
    EXPECT_TRUE(fs::exists(outside + "/package-info.json"));
}

TEST_F(PackageInstall, AReplacedPackageIsAlwaysBackedUp)
{
    // Lies beside the install root and not in it, so a scan of the root does not take the backups
    // for packages.
    const std::string removed = base + "/Kiv/Packages (removed)";
    // A package the user put there: backed up as a zip, then replaced.
    package(root, "Mine", R"({"name":"Mine","version":"1"})");
    write_file(root + "/Mine/notes.txt", "mine");
    // A maker-installed package not touched since: any archive can name it,
    // so it is backed up too.
    package(root, "Theirs", R"({"name":"Theirs","vluinstall":1,"installdate":)" +
                                std::to_string(std::time(nullptr) + 2082844800LL + 1000) + "}");
    // The install date of Theirs lies 1000 seconds ahead, so its files cannot count as modified.
    // Its backup must therefore come from the replacement alone.
    scan();
    archive("mine.kivpack", "Mine", R"({"name":"Mine","version":"2"})", "two");
    // The folder in this archive is Other, but the information names Theirs, and the name decides
    // which package is replaced.
    archive("theirs.kivpack", "Other", R"({"name":"Theirs","version":"2"})", "three");
    const int16_t sched = kivtest::folder_id(schedule);

    // The third argument tells whether this is start-up, the fourth whether the installed package
    // is marked with an install date.
    EXPECT_EQ(packages_unpack("mine.kivpack", sched, 1, 1), 0);
    EXPECT_EQ(read_text(root + "/Mine/help/guide.txt"), "two");
    // The new version takes the place of the old folder and is not merged into it, so a file only
    // the old one had survives in the backup alone.
    EXPECT_FALSE(fs::exists(root + "/Mine/notes.txt"));
    std::vector<fs::path> zips;
    for (const auto &e : fs::directory_iterator(removed))
        zips.push_back(e.path());
    // Fatal on a mismatch, because zips[0] is read next.
    ASSERT_EQ(zips.size(), 1u);
    const std::string zipname = zips[0].filename();
    // With a start position of 0, rfind can match only at the beginning, which makes this a test
    // for a prefix.
    EXPECT_EQ(zipname.rfind("Mine_", 0), 0u) << zipname;
    EXPECT_EQ(zips[0].extension(), ".kivpack");
    EXPECT_EQ(zipname.find_first_of(" :,/"), std::string::npos) << zipname;
    std::vector<std::string> names;
    ASSERT_TRUE(kivzlib_filelist(zips[0].c_str(), names));
    // Paths in the backup begin with the package folder, so it has the same layout as an archive
    // to install.
    EXPECT_NE(std::find(names.begin(), names.end(), "Mine/notes.txt"), names.end());
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(kivzlib_filedata(zips[0].c_str(), "Mine/notes.txt", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "mine");

    EXPECT_EQ(packages_unpack("theirs.kivpack", sched, 1, 0), 0);
    EXPECT_EQ(read_text(root + "/Theirs/help/guide.txt"), "three");
    EXPECT_FALSE(fs::exists(root + "/Other"));
    // The backup of Theirs joins that of Mine; the earlier one is kept.
    EXPECT_EQ(std::distance(fs::directory_iterator(removed), fs::directory_iterator()), 2);
    // The fourth argument was 0, and the old folder with its own install date is gone, so the key
    // is missing.
    EXPECT_EQ(infolong(root + "/Theirs", "installdate"), -1); // not marked

    // Outside start-up a registered package is only disabled.
    archive("again.kivpack", "Mine", R"({"name":"Mine","version":"3"})", "four");
    // The archive is good, yet the call fails with 0 as the third argument: version 2 stays on
    // disk and only its enabled state changes.
    EXPECT_EQ(packages_unpack("again.kivpack", sched, 0, 1), -1);
    EXPECT_EQ(read_text(root + "/Mine/help/guide.txt"), "two");
    EXPECT_EQ(packages_getenable("Mine"), 0);
}

TEST_F(PackageInstall, AnArchiveOfTheContentsAloneGetsAFolderNamedByThePackage)
{
    scan();
    fs::create_directories(schedule);
    // The information file is at the top level here, so no folder in the archive can become the
    // package folder. It has to be made from the name Flat.
    write_zip(schedule + "/flat.kivpack",
              {{"package-info.json", R"({"name":"Flat"})"}, {"help/", ""}, {"help/a.txt", "a"}});
    EXPECT_EQ(packages_unpack("flat.kivpack", kivtest::folder_id(schedule), 1, 1), 0);
    EXPECT_EQ(read_text(root + "/Flat/help/a.txt"), "a");
    EXPECT_EQ(infolong(root + "/Flat", "vluinstall"), 1);
    EXPECT_NE(packages_getpackagepath("Flat"), 0);
}

// Without the user's documents folder there is no install root to make:
// the install says so instead of doing nothing silently.
TEST_F(PackageInstall, WithoutADocumentsFolderTheInstallSaysWhy)
{
    scan();
    archive("fresh.kivpack", "Fresh", R"({"name":"Fresh"})");
    // Cleared after the scan, which had set it, so the install has to look for a root itself.
    packages_setinstallroot(0);
    const char *home = std::getenv("HOME"), *docs = std::getenv("XDG_DOCUMENTS_DIR");
    // Copied because setenv and unsetenv may invalidate what getenv returned. Afterwards the two
    // pointers are only tested for null, to tell an unset variable from an empty one.
    const std::string saved_home = home ? home : "", saved_docs = docs ? docs : "";
    fs::create_directories(base + "/home");
    // Points at a home that exists but has no Documents folder, and without the XDG variable
    // nothing names another one.
    setenv("HOME", (base + "/home").c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    console_rows();
    // Kept in a variable so that the environment can be restored before the expectations are
    // checked.
    const long result = packages_unpack("fresh.kivpack", kivtest::folder_id(schedule), 1, 1);
    std::string said;
    for (const ConsoleRow &r : console_rows())
        said += r.text + "\n";
    if (home)
        setenv("HOME", saved_home.c_str(), 1);
    if (docs)
        setenv("XDG_DOCUMENTS_DIR", saved_docs.c_str(), 1);
    EXPECT_EQ(result, -1);
    EXPECT_NE(said.find("there is no folder to install Fresh into"), std::string::npos) << said;
    // The refusal must not create the missing documents folder on the way.
    EXPECT_FALSE(fs::exists(base + "/home/Documents"));
}

TEST(PackageBackup, EverySpaceAndPunctuationOfTheDateBecomesAnUnderscore)
{
    const struct {
        const char *date, *name;
    } cases[] = {
        {"12/30/26, 3:04\u202fPM", "Pkg_12_30_26__3_04_PM"}, // a narrow no-break space before PM
        {"30.12.26 15:04", "Pkg_30_12_26_15_04"},
        {"2026\u5e7412\u670830\u65e5\u3000\u5348\u5f8c3:04",
         "Pkg_2026\u5e7412\u670830\u65e5_\u5348\u5f8c3_04"},
        {"30\u00a0d\u00e9c\u2026", "Pkg_30_d\u00e9c_"},
        {"bad\xff", "Pkg_bad_"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(packages_backupname("Pkg", c.date), c.name) << c.date;
}

} // namespace
