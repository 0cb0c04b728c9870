// Locating files by name: the asking patcher's folder before the search
// path, suffixes tried for a name without one, absolute and relative names,
// the path cache and the complete search, links, and the older entries.
#include "locate_support.h"

#include "kernel/files/files_seams.h"

#include <filesystem>

namespace
{

namespace fs = std::filesystem;
using kivtest::k_json;
using kivtest::k_text;

// 0 means that no patcher is asking. It is a file-level variable because the seam takes a plain
// function.
int16_t s_patcherfolder = 0;

int16_t patcher_folder()
{
    return s_patcherfolder;
}

const t_filesseam_patchers k_patchers = {patcher_folder};

// Adds to the empty tree one folder on the search list and a seam that tells which patcher folder
// is asking. No cache is built here; a test that needs one builds it after making its files.
class Locate : public kivtest::SearchTree
{
  protected:
    void SetUp() override
    {
        // First, because it empties the lists and makes the root that folder() builds on.
        SearchTree::SetUp();
        filesseam_set_patchers(&k_patchers);
        s_patcherfolder = 0;
        search = folder("search");
        path_addtolist(path_searchlist(), search, 1);
    }
    void TearDown() override
    {
        filesseam_set_patchers(nullptr);
        SearchTree::TearDown();
    }
    // 0 with the folder and the name found.
    short find(std::string &name, int16_t *id, const t_fourcc *types = nullptr, short count = 0)
    {
        // The search rewrites the name in place, so it gets a buffer of full path size. The text
        // is copied back on failure too, which lets a test check that the name was left alone.
        char buf[MAX_PATH_CHARS];
        strcpy(buf, name.c_str());
        t_fourcc type = 0;
        short r = locatefile_extended(buf, id, &type, types, count);
        name = buf;
        return r;
    }
    int16_t search = 0;
};

TEST_F(Locate, ThePatchersFolderComesBeforeTheSearchPath)
{
    int16_t mine = folder("patcherfolder");
    file("patcherfolder/shared.txt", "mine");
    file("search/shared.txt", "search");
    // Built after both files exist, so the cache can list them.
    path_buildcache();
    int16_t id = 0;
    std::string name = "shared.txt";
    ASSERT_EQ(find(name, &id), 0);
    // No patcher folder is set yet, so the copy on the search path wins. With one set, the same
    // name gives the other folder.
    EXPECT_EQ(id, search);
    s_patcherfolder = mine;
    int16_t before = path_getdefault();
    ASSERT_EQ(find(name, &id), 0);
    EXPECT_EQ(id, mine);
    EXPECT_EQ(path_getdefault(), before) << "the default path is put back";
}

TEST_F(Locate, SuffixesAreTriedForANameWithoutOne)
{
    file("search/synth.kivpat", "{}");
    // Here so that adding a second suffix to "twice.kivpat" would find a file and fail the case.
    file("search/twice.kivpat.kivpat", "{}");
    file("search/sub/a.txt", "a");
    // Makes the folder reachable as the default path, without a cache or the complete search.
    path_restoredefault(search);
    struct Case {
        const char *asked;
        const t_fourcc *types;
        short count;
        const char *found; // null: not found, the name left as asked
    } cases[] = {
        {"synth", &k_json, 1, "synth.kivpat"},
        {"synth.kivpat", &k_json, 1, "synth.kivpat"},
        {"twice.kivpat", &k_json, 1, nullptr}, // already has a suffix of the type
        {"synth", nullptr, 0, nullptr},        // no types, no suffixes to try
        {"synth", &k_text, 1, nullptr},
        {"./sub/a.txt", nullptr, 0, "./sub/a.txt"}, // relative: searched unchanged
    };
    for (const Case &c : cases) {
        std::string name = c.asked;
        int16_t id = 0;
        short r = find(name, &id, c.types, c.count);
        // Success has to go together with an expected name. When null is expected, the name must
        // come back as it was asked.
        EXPECT_EQ(r == 0, c.found != nullptr) << c.asked;
        EXPECT_EQ(name, c.found ? c.found : c.asked) << c.asked;
    }
}

TEST_F(Locate, AbsoluteNamesAreNotLookedForElsewhere)
{
    file("search/here.txt");
    path_restoredefault(search);
    std::string name = kivtest::absname(root + "/search/here.txt");
    int16_t id = 0;
    ASSERT_EQ(find(name, &id), 0);
    EXPECT_EQ(id, search);
    EXPECT_EQ(name, "here.txt");
    // The search folder does hold a here.txt, so falling back to the last component would wrongly
    // succeed.
    name = kivtest::absname(root + "/elsewhere/here.txt");
    EXPECT_NE(find(name, &id), 0);
    EXPECT_EQ(name, kivtest::absname(root + "/elsewhere/here.txt"));
}

TEST_F(Locate, TheSearchPathNeedsTheCacheOrTheCompleteSearch)
{
    file("more/deep/only.txt");
    path_addtolist(path_searchlist(), folder("more"), 1);
    std::string name = "only.txt";
    int16_t id = 0;
    // The file lies two levels below the root, in a subfolder of a listed one, and neither way of
    // reaching it is on yet.
    EXPECT_NE(find(name, &id), 0);
    path_setcompletesearch(1);
    ASSERT_EQ(find(name, &id), 0);
    EXPECT_EQ(id, folder("more/deep"));
    // Switched off again, so the last find can succeed through the cache alone.
    path_setcompletesearch(0);
    path_buildcache();
    EXPECT_EQ(find(name, &id), 0);
}

TEST_F(Locate, LinksAreFollowedButNotByTheOlderListSearch)
{
    file("target/real.txt", "real");
    fs::create_symlink(root + "/target/real.txt", root + "/search/link.txt");
    path_setcompletesearch(1);
    std::string name = "link.txt";
    int16_t id = 0;
    ASSERT_EQ(find(name, &id), 0);
    // Name and folder are both those of the target, not of the link.
    EXPECT_EQ(name, "real.txt");
    EXPECT_EQ(id, folder("target"));
    char buf[MAX_PATH_CHARS] = "link.txt";
    t_fourcc type = 0;
    // The complete search is still on and the link is still there, so the failure comes from this
    // entry's treatment of links.
    EXPECT_NE(locatefilelist(buf, &id, &type, nullptr, 0), 0);
    // A link to nothing is not found.
    fs::create_symlink(root + "/nowhere.txt", root + "/search/dangling.txt");
    name = "dangling.txt";
    EXPECT_NE(find(name, &id), 0);
}

TEST_F(Locate, OlderEntriesAndTypes)
{
    // The length of 12 keeps the zero bytes: 5 escaped bytes and the 7 of " binary".
    file("search/old.pat", std::string("\x02\x00\x00\x00\x70 binary", 12));
    file("search/notes.txt", "notes");
    char buf[MAX_PATH_CHARS] = "old.pat";
    // Starts at -1, so the 1 below must have been written by the call.
    int16_t id = 0, flag = -1;
    ASSERT_EQ(locatefile(buf, &id, &flag), 0);
    EXPECT_EQ(flag, 1);
    strcpy(buf, "notes.txt");
    EXPECT_EQ(locatefiletype(buf, &id, k_text, 0), 0);
    // The same file is turned down when another type is asked for.
    EXPECT_NE(locatefiletype(buf, &id, k_json, 0), 0);
    char result[MAX_PATH_CHARS];
    // No such folder exists. Unlike the absolute names above, this older entry goes on to search
    // for notes.txt.
    strcpy(buf, kivtest::absname(root + "/elsewhere/notes.txt").c_str());
    ASSERT_EQ(locateanyfile(buf, result, &id), 0) << "found by its last component";
    EXPECT_STREQ(result, "notes.txt");
    path_setcompletesearch(1);
    // 0 means the file is still in the folder given. Asked about another folder, the call returns
    // the id of the one that has it.
    EXPECT_EQ(updatepath_pathhaschanged("notes.txt", search), 0);
    EXPECT_EQ(updatepath_pathhaschanged("notes.txt", folder("other")), search);
}

} // namespace
