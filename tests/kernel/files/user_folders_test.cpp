// The program's own folders under the scratch home: the user's program
// folder made (and a previous version's packages copied into a new one),
// the product folder in application support, project folders and
// essentially empty folders.
#include "files_test_support.h"
#include "kernel/files/path_internal.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

namespace fs = std::filesystem;
using kivtest::folder_id;
using kivtest::fresh_folder;
using kivtest::write_file;

// Tests how the program finds or makes its own folders, with a scratch directory standing in for
// the user's home. Which folders may be made depends on the global edition flags, so the fixture
// sets them for each test and puts the old value back. Making the new program folder can start a
// copy of old packages that runs on after the call, so tests wait for it before looking at the
// disk. The last test asks questions about folder contents that need no copy.
class UserFolders : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        saved = g_kiv_target_flags;
        g_kiv_target_flags = KIV_EDITION_AUTHORING;
        docs = kivtest::scratch().root() + "/Documents";
        fs::remove_all(docs + "/Kiv 8");
        fs::remove_all(docs + "/Kiv 7");
        // The rows are discarded: the copy test takes the first warning it finds as its own, so
        // earlier messages must be out of the way.
        console_rows();
    }
    void TearDown() override
    {
        // Waiting comes first, so a copy still running cannot see the restored flags or write into
        // folders the next SetUp removes.
        path_copyuserfolder_wait();
        g_kiv_target_flags = saved;
    }
    std::string docs;
    int32_t saved = 0;
};

TEST_F(UserFolders, TheProgramFolderIsMadeWithoutACopyWhenThereIsNothingToCopy)
{
    int16_t id = path_userkivfolder();
    ASSERT_NE(id, 0);
    EXPECT_TRUE(fs::is_directory(docs + "/Kiv 8"));
    // Without the wait, a copy that had merely not begun would look like no copy at all.
    path_copyuserfolder_wait();
    EXPECT_FALSE(fs::exists(docs + "/Kiv 8/Packages"));
    EXPECT_EQ(path_userkivfolder(), id) << "found again, not made again";
}

TEST_F(UserFolders, APreviousVersionsPackagesAreCopiedIntoANewFolder)
{
    // The old folder must exist before path_userkivfolder is called, because making the new folder
    // is what starts the copy.
    fs::create_directories(docs + "/Kiv 7/Packages/Strings/patchers");
    write_file(docs + "/Kiv 7/Packages/Strings/patchers/violin.kivpat", "{}");
    EXPECT_EQ(path_userkivfolder_kiv7_haspackages(), 1);
    ASSERT_NE(path_userkivfolder(), 0);
    path_copyuserfolder_wait();
    EXPECT_TRUE(fs::exists(docs + "/Kiv 8/Packages/Strings/patchers/violin.kivpat"));
    EXPECT_TRUE(fs::exists(docs + "/Kiv 7/Packages/Strings/patchers/violin.kivpat"))
        << "the old folder stays";
    std::vector<std::string> warnings = console_texts(2);
    // Fatal on purpose, since the next line reads element 0.
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings[0], "Kiv copied your Kiv 7 Packages to '~/Documents/Kiv 8/Packages'.");
}

TEST_F(UserFolders, RuntimeEditionsMakeNoFolders)
{
    g_kiv_target_flags = KIV_EDITION_RUNTIME_PATHS;
    EXPECT_EQ(path_dokivfolder(path_userdocfolder(), 0), 0);
    EXPECT_FALSE(fs::exists(docs + "/Kiv 8"));
    EXPECT_EQ(path_appsupport_kivfolder(), 0);
}

// A template or snippet the user saves needs the folder in any edition.
TEST_F(UserFolders, TheFolderAUserSavesIntoIsMadeForTheUserAloneInEveryEdition)
{
    g_kiv_target_flags = KIV_EDITION_RUNTIME_PATHS;
    // The name is asked for after the flags change, so it belongs to this edition.
    const std::string mine = docs + "/" + path_userkivfoldername();
    fs::remove_all(mine);
    // This call only finds the folder here and gives 0, whereas path_userkivfolder_made creates
    // it. Afterwards both give the same id.
    ASSERT_EQ(path_userkivfolder(), 0);
    const int16_t id = path_userkivfolder_made();
    ASSERT_NE(id, 0);
    // The mask keeps just the nine permission bits. Owner only is 0700, with nothing for group or
    // others.
    EXPECT_EQ(fs::status(mine).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(path_userkivfolder(), id) << "found from now on";
    // Removed here as well, because SetUp clears only the two fixed folder names.
    fs::remove_all(mine);
}

TEST_F(UserFolders, SupportFoldersAreMadeInApplicationSupport)
{
    int16_t product = path_appsupport_kivfolder();
    ASSERT_NE(product, 0);
    EXPECT_TRUE(fs::is_directory(kivtest::scratch().root() + "/.config/Verdalune/Kiv 8"));
    EXPECT_NE(path_appsupport_vlufolder(), 0);
    EXPECT_EQ(path_examplesfolder(), 0) << "no examples copied yet";
}

TEST_F(UserFolders, ProjectsAndEssentiallyEmptyFolders)
{
    std::string dir = fresh_folder("questions");
    fs::create_directories(dir + "/empty/inner/deeper");
    write_file(dir + "/empty/.DS_Store", "x");
    write_file(dir + "/empty/inner/.hidden", "x");
    fs::create_directories(dir + "/full/inner");
    write_file(dir + "/full/inner/file.txt", "x");
    // The link points back to its own ancestor. The check must neither follow it endlessly nor
    // count it as content.
    fs::create_directory_symlink(dir + "/empty", dir + "/empty/inner/loop");
    fs::create_directories(dir + "/missing");
    // The id is taken while the folder exists and the folder is then removed, leaving an id that
    // leads nowhere. The answer for it is 1, so "empty" does not prove that a folder is there.
    int16_t missing = folder_id(dir + "/missing");
    fs::remove(dir + "/missing");
    struct Case {
        const char *what;
        int16_t folder;
        short empty;
    } cases[] = {
        {"dot files and empty subfolders", folder_id(dir + "/empty"), 1},
        {"a file two levels down", folder_id(dir + "/full"), 0},
        {"a folder that cannot be listed", missing, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(path_folder_is_essentially_empty(c.folder), c.empty) << c.what;

    // Registers the extension first, as a project is recognised by the type of a file inside it.
    fileformat_add(gensym(".kivproj"), gensym("kPrj"), 0, nullptr, nullptr);
    fs::create_directories(dir + "/project/patchers");
    write_file(dir + "/project/song.kivproj", "{}");
    EXPECT_EQ(path_inprojectfolder(folder_id(dir + "/project")), 1);
    EXPECT_EQ(path_inprojectfolder(folder_id(dir + "/project/patchers")), 1)
        << "its parent holds the project";
    // Looking at the parent does not extend to its other subfolders: the project lies right beside
    // this folder and still does not count.
    EXPECT_EQ(path_inprojectfolder(folder_id(dir + "/full")), 0);
    EXPECT_EQ(path_inprojectfolder(path_userdocfolder()), 0) << "a standard folder never is one";
}

} // namespace
