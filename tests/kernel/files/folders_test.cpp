// Folder listings and folder operations: the sorted listing, packages,
// hidden names, names that are not UTF-8; copying, merging and deleting
// folders, with the copies that must be refused; files' contents replaced;
// temporary files.
#include "files_test_support.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using kivtest::folder_id;
using kivtest::fresh_folder;
using kivtest::read_file;
using kivtest::write_file;

// Returns the names in the order the kernel gives them. If types is given, one type is appended
// for each name, so both share an index. A folder that can't be opened gives an empty list, which
// looks the same as an empty folder.
std::vector<std::string> listing(int16_t id, long flags, std::vector<std::string> *types = nullptr)
{
    std::vector<std::string> out;
    t_folderstate *st = path_openfolder_flags(id, flags);
    if (!st)
        return out;
    char name[MAX_PATH_CHARS];
    t_fourcc type = 0;
    while (path_foldernextfile(st, &type, name, flags)) {
        out.push_back(name);
        if (types) {
            char text[5];
            fileformat_typetostring(type, text);
            types->push_back(text);
        }
    }
    // Reached whenever the open succeeded; the early return above has no state to close.
    path_closefolder(st);
    return out;
}

TEST(FolderListing, SortedWithoutCaseAndWithoutSystemFiles)
{
    std::string dir = fresh_folder("list");
    // Written out of order and in mixed case. Sorting by plain bytes would put Synth.app before b;
    // the expected list has it last. Of the two dot names only .DS_Store is left out.
    for (const char *n : {"b", "A", "c", ".DS_Store", ".hidden", "d.txt"})
        write_file(dir + "/" + n, "x");
    fs::create_directories(dir + "/Synth.app/Contents");
    fs::create_directories(dir + "/plain");
    // A name that is not UTF-8 cannot be named inside the program.
    write_file(dir + "/bad\xff.txt", "x");
    // Takes the earlier console rows away, so that the warning looked for below comes from this
    // listing.
    console_rows();

    std::vector<std::string> types;
    EXPECT_EQ(listing(folder_id(dir), 0, &types),
              (std::vector<std::string>{".hidden", "A", "b", "c", "d.txt", "plain", "Synth.app"}));
    // Types follow the order of the names: 4 is d.txt, 5 is plain and 6 is Synth.app.
    EXPECT_EQ(types[4], "TEXT");
    EXPECT_EQ(types[5], "fold");
    EXPECT_EQ(types[6], "APPL") << "a package is listed as a file";
    // listing() appends, so without this types[6] would still be the APPL of the first run.
    types.clear();
    listing(folder_id(dir), PATH_FOLDER_PACKAGES_AS_FOLDERS, &types);
    EXPECT_EQ(types[6], "fold");
    bool warned = false;
    // The file with the bad name is missing from the list, and the console must say why.
    for (const ConsoleRow &r : console_rows())
        warned = warned || r.text.find("not valid UTF-8") != std::string::npos;
    EXPECT_TRUE(warned);

    EXPECT_EQ(path_openfolder(5), nullptr) << "a collective volume is not listed here";
}

TEST(FolderListing, AFolderThatVanishesListsAsMissing)
{
    std::string dir = fresh_folder("vanish");
    // Taken while the folder still exists, since folder_id needs an existing one; the id is then
    // used after the folder is gone.
    int16_t id = folder_id(dir);
    fs::remove_all(dir);
    EXPECT_EQ(path_openfolder(id), nullptr);
}

// Gives each test its own source tree, three folders deep, beside an empty destination, so a test
// may change or delete both without touching the next one.
class FolderCopies : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        root = fresh_folder("copies");
        fs::create_directories(root + "/src/sub/deeper");
        write_file(root + "/src/a.txt", "alpha");
        // The name contains "docs" in its middle, for the test of excluded names.
        write_file(root + "/src/mydocs.txt", "docs");
        write_file(root + "/src/sub/b.txt", "beta");
        write_file(root + "/src/sub/deeper/c.txt", "gamma");
        fs::create_directories(root + "/dst");
        src = folder_id(root + "/src");
        dst = folder_id(root + "/dst");
    }
    std::string root;
    int16_t src = 0, dst = 0;
};

TEST_F(FolderCopies, CopyReplacesMergeKeepsAndDeleteRemoves)
{
    int16_t made = 0;
    ASSERT_EQ(path_copyfolder(src, dst, "copy", 1, &made), 0);
    EXPECT_NE(made, 0);
    EXPECT_EQ(read_file(root + "/dst/copy/sub/deeper/c.txt"), "gamma");

    // A recursive copy onto an existing folder of that name replaces it.
    write_file(root + "/dst/copy/stale.txt", "old");
    ASSERT_EQ(path_copyfolder(src, dst, "copy", 1, &made), 0);
    EXPECT_FALSE(fs::exists(root + "/dst/copy/stale.txt"));

    // A merge keeps what the destination holds and adds the source.
    write_file(root + "/dst/copy/kept.txt", "kept");
    // Added after the first copy, so it can reach the destination only through the merge.
    write_file(root + "/src/new.txt", "new");
    ASSERT_EQ(path_mergefolder(src, dst, "copy", 1, &made), 0);
    EXPECT_EQ(read_file(root + "/dst/copy/kept.txt"), "kept");
    EXPECT_EQ(read_file(root + "/dst/copy/new.txt"), "new");

    // A non-recursive copy onto an existing folder is refused.
    EXPECT_NE(path_copyfolder(src, dst, "copy", 0, &made), 0);

    EXPECT_EQ(path_deletefolder(dst, "copy"), 0);
    EXPECT_FALSE(fs::exists(root + "/dst/copy"));
    EXPECT_EQ(path_deletefolder(dst, "copy"), 1) << "a folder that does not exist";
    EXPECT_TRUE(fs::exists(root + "/src/sub/deeper/c.txt")) << "the source stays whole";
}

TEST_F(FolderCopies, ExcludedNamesAreSkippedBySubstring)
{
    const char *excluded[] = {"docs"};
    int16_t made = 0;
    // The 0 after &made asks for a copy and not a merge; the last 1 is the number of excluded
    // names.
    ASSERT_EQ(path_do_copyfolder(src, dst, "ex", 1, &made, 0, excluded, 1), 0);
    EXPECT_TRUE(fs::exists(root + "/dst/ex/a.txt"));
    EXPECT_FALSE(fs::exists(root + "/dst/ex/mydocs.txt"));
}

TEST_F(FolderCopies, RefusedCopiesLeaveEverythingAsItWas)
{
    int16_t made = 0;
    // Copying this folder into src as "sub" aims it at itself, and a copy that replaces its target
    // would delete its own source. Copying src into it lands in src/sub/again, where the copy
    // would meet its own output.
    int16_t sub = folder_id(root + "/src/sub");
    struct Case {
        const char *what;
        int16_t from, into;
        const char *name;
        long merge;
    } cases[] = {
        {"onto itself", sub, src, "sub", 0},
        {"into its own subfolder", src, sub, "again", 0},
        {"merge into its own subfolder", src, sub, "again", 1},
        {"a name that climbs out", src, dst, "../escape", 0},
        {"a name with a folder in it", src, dst, "a/b", 0},
    };
    for (const Case &c : cases) {
        EXPECT_NE(path_do_copyfolder(c.from, c.into, c.name, 1, &made, c.merge, nullptr, 0), 0) << c.what;
        // Read after each case, so that damage to the source is reported with the case that did
        // it.
        EXPECT_EQ(read_file(root + "/src/sub/deeper/c.txt"), "gamma") << c.what;
    }
    // From dst, ../escape would land here, beside src and dst.
    EXPECT_FALSE(fs::exists(root + "/escape"));
    EXPECT_FALSE(fs::exists(root + "/src/sub/again"));

    // Deleting is limited to a folder directly inside the one asked for.
    EXPECT_NE(path_deletefolder(dst, ".."), 0);
    // Seen from dst, ".." is the whole test folder and "../src" the source; deleting either would
    // take a.txt with it.
    EXPECT_NE(path_deletefolder(dst, "../src"), 0);
    EXPECT_TRUE(fs::exists(root + "/src/a.txt"));
}

TEST_F(FolderCopies, AFullDiskLeavesTheSourceAndTheOldCopyWhole)
{
    int16_t made = 0;
    ASSERT_EQ(path_copyfolder(src, dst, "copy", 1, &made), 0);
    // Larger than the limit of 65536 set below, while the other files are far smaller, so the copy
    // fails on this one. The earlier copy lacks it, which tells old and new apart.
    write_file(root + "/src/sub/big.bin", std::string(200000, 'B'));
    // The size limit stands in for a full disk: writes past it fail.
    struct rlimit old, small;
    getrlimit(RLIMIT_FSIZE, &old);
    small = old;
    // Only the soft limit goes down. An ordinary process can't raise a lowered hard limit again,
    // so the old value could not be put back.
    small.rlim_cur = 65536;
    // By default this signal ends the process; when it is ignored, the write past the limit
    // returns an error instead.
    auto previous = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    short err = path_copyfolder(src, dst, "copy", 1, &made);
    // The limit holds for the whole process, so it is lifted before the checks; err keeps the
    // outcome until then.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    EXPECT_NE(err, 0);
    EXPECT_EQ(read_file(root + "/dst/copy/sub/deeper/c.txt"), "gamma") << "the earlier copy is still there";
    EXPECT_FALSE(fs::exists(root + "/dst/copy/sub/big.bin"));
    EXPECT_EQ(read_file(root + "/src/sub/big.bin").size(), 200000u);
    int entries = 0;
    // Each entry not named copy adds 1, so a leftover under any other name is counted.
    for (const auto &e : fs::directory_iterator(root + "/dst"))
        entries += e.path().filename() != "copy";
    EXPECT_EQ(entries, 0) << "no partial copy is left beside it";
}

TEST_F(FolderCopies, LinksAreNotFollowedOutOfTheFolder)
{
    // A link loop inside the source, and a link to a folder outside it.
    fs::create_directory_symlink(root + "/src", root + "/src/sub/loop");
    fs::create_directories(root + "/outside");
    write_file(root + "/outside/precious.txt", "keep");
    fs::create_directory_symlink(root + "/outside", root + "/src/out");
    int16_t made = 0;
    EXPECT_EQ(path_copyfolder(src, dst, "linked", 1, &made), 0);
    // The copy keeps the link as a link. Following it would lead from src/sub/loop back to src and
    // on without end, which is why the merge below must fail.
    EXPECT_TRUE(fs::is_symlink(root + "/dst/linked/sub/loop"));
    // Merging resolves links to folders and must stop at the loop.
    EXPECT_NE(path_mergefolder(src, dst, "merged", 1, &made), 0);
    // The source had two links, one back to src and one to outside. Deleting the copy must not
    // reach through them, so a file behind each is checked next.
    EXPECT_EQ(path_deletefolder(dst, "linked"), 0);
    EXPECT_EQ(read_file(root + "/outside/precious.txt"), "keep");
    EXPECT_TRUE(fs::exists(root + "/src/a.txt"));
}

TEST(FileOperations, OverwriteCreateAndTemporaryFiles)
{
    std::string dir = fresh_folder("ops");
    int16_t id = folder_id(dir);
    write_file(dir + "/new.txt", "new content");
    write_file(dir + "/old.txt", "old");
    const t_fourcc text = KIV_FOURCC('T', 'E', 'X', 'T');
    // The first name is the source and the second the file replaced; the source stays, as the two
    // reads show.
    EXPECT_EQ(path_overwritefile("new.txt", id, "old.txt", text), 0);
    EXPECT_EQ(read_file(dir + "/old.txt"), "new content");
    EXPECT_EQ(read_file(dir + "/new.txt"), "new content");

    // Root may write in spite of the permission bits, so the refusal can't be tested as root.
    if (geteuid() != 0) {
        write_file(dir + "/locked.txt", "locked");
        chmod((dir + "/locked.txt").c_str(), 0444);
        // The folder is closed to writing as well, so the file can't be replaced by putting a new
        // one in its place.
        chmod(dir.c_str(), 0555);
        console_rows();
        EXPECT_EQ(path_overwritefile("new.txt", id, "locked.txt", text), -5000);
        EXPECT_TRUE(posted(console_rows(), "locked.txt: file is read-only", 1) ||
                    read_file(dir + "/locked.txt") == "locked");
        EXPECT_EQ(read_file(dir + "/locked.txt"), "locked");
        // Opened again, because made.txt is created in this folder further down.
        chmod(dir.c_str(), 0755);
    }

    // An absolute name with the default path names its own folder.
    t_filehandle fh = nullptr;
    std::string abs = kivtest::absname(dir + "/made.txt");
    // The new file comes back open, and the caller has to close the handle.
    ASSERT_EQ(path_createsysfile(abs.c_str(), 0, text, &fh), 0);
    sysfile_close(fh);
    EXPECT_TRUE(fs::exists(dir + "/made.txt"));

    int16_t tempid = 0;
    char temp[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_copytotempfile("new.txt", id, &tempid, temp), 0);
    // The temporary name must keep the suffix of the source and have something before it. The size
    // test comes first because size() - 4 would wrap around for a shorter name.
    EXPECT_TRUE(std::string(temp).size() > 4 &&
                std::string(temp).substr(std::string(temp).size() - 4) == ".txt");
    char tempsys[MAX_PATH_CHARS];
    // read_file and fs::exists need an operating-system path. It is worked out before the
    // temporary files are deleted, so that the same path can be checked afterwards.
    ASSERT_EQ(path_toabsolutesystempath(tempid, temp, tempsys), 0);
    EXPECT_EQ(read_file(tempsys), "new content");
    path_deletetempfiles();
    EXPECT_FALSE(fs::exists(tempsys));
    EXPECT_EQ(path_copytotempfile("missing.txt", id, &tempid, temp), -1);
}

} // namespace
