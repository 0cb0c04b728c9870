// The path cache: lookups by full name and by base name, the warning about
// files of the same name, files that vanished before a rescan, folders that
// leave the search path, rescans of a changed folder, single files.
#include "locate_support.h"

#include "kernel/platform/filetypes.h"

#include <filesystem>

namespace
{

namespace fs = std::filesystem;
using kivtest::k_json;
using kivtest::k_text;

class PathCache : public kivtest::SearchTree
{
};

short lookup(char *name, int16_t *id, t_fourcc *type, const t_fourcc *types, short count)
{
    return pathcache_fast_locatefile(path_getcache(), name, id, type, types, count);
}

TEST_F(PathCache, FullAndBaseNamesAndTheDuplicateWarning)
{
    int16_t a = folder("a"), b = folder("b");
    file("a/synth.kivpat", "{}");
    file("b/synth.kivpat", "{}");
    file("b/Notes.TXT");
    path_addtolist(path_searchlist(), a, 0);
    path_addtolist(path_searchlist(), b, 0);
    path_buildcache();
    ASSERT_NE(path_getcache(), nullptr);
    EXPECT_TRUE(path_insearchpath(a));

    struct Case {
        const char *asked;
        const t_fourcc *types;
        short count;
        const char *found;
        int16_t folder;
    } cases[] = {
        {"synth.kivpat", nullptr, 0, "synth.kivpat", a}, // the first folder of the list wins
        {"SYNTH.KIVPAT", nullptr, 0, "synth.kivpat", a}, // keys ignore case; the name comes back as on disk
        {"synth", &k_json, 1, "synth.kivpat", a},
        {"notes.txt", nullptr, 0, "Notes.TXT", b},
        {"notes", &k_text, 1, "Notes.TXT", b},
        {"synth", nullptr, 0, nullptr, 0}, // no file is named exactly synth
        {"synth", &k_text, 1, nullptr, 0}, // none of that type
    };
    for (const Case &c : cases) {
        char name[MAX_PATH_CHARS];
        strcpy(name, c.asked);
        int16_t id = 0;
        t_fourcc type = 0;
        short r = lookup(name, &id, &type, c.types, c.count);
        if (!c.found) {
            EXPECT_NE(r, 0) << c.asked;
            EXPECT_STREQ(name, c.asked);
            continue;
        }
        ASSERT_EQ(r, 0) << c.asked;
        EXPECT_STREQ(name, c.found);
        EXPECT_EQ(id, c.folder) << c.asked;
    }
    // The warning comes with the first lookup only.
    std::vector<std::string> warnings = console_texts(2);
    char other[MAX_PATH_CHARS];
    path_topathname(b, "synth.kivpat", other);
    std::vector<std::string> want = {"you have multiple files in your search path with the name synth.kivpat",
                                     "  using this file: " + kivtest::absname(root + "/a/synth.kivpat"),
                                     "here are the other files with this name:", std::string("  ") + other};
    EXPECT_EQ(warnings, want);
}

TEST_F(PathCache, AnExactNameOfAListedTypeWins)
{
    int16_t a = folder("a");
    file("a/synth.kivpat", "{}");
    file("a/synth", "{}");
    if (filetypes_set((root + "/a/synth").c_str(), k_json, 0) != 0)
        GTEST_SKIP() << "no user attributes on this file system";
    path_addtolist(path_searchlist(), a, 0);
    path_buildcache();
    char name[MAX_PATH_CHARS] = "synth";
    int16_t id = 0;
    t_fourcc type = 0;
    ASSERT_EQ(lookup(name, &id, &type, &k_json, 1), 0);
    EXPECT_STREQ(name, "synth");
}

TEST_F(PathCache, VanishedFilesAndFoldersThatLeave)
{
    int16_t a = folder("a"), b = folder("b");
    file("a/gone.txt");
    file("a/synth.kivpat", "{}");
    file("b/synth.kivpat", "{}");
    path_addtolist(path_searchlist(), a, 0);
    path_addtolist(path_searchlist(), b, 0);
    path_buildcache();

    // Deleted before the folder's watcher reported it: not found.
    fs::remove(root + "/a/gone.txt");
    char name[MAX_PATH_CHARS] = "gone.txt";
    int16_t id = 0;
    t_fourcc type = 0;
    EXPECT_NE(lookup(name, &id, &type, nullptr, 0), 0);
    strcpy(name, "gone");
    EXPECT_NE(lookup(name, &id, &type, &k_text, 1), 0);

    // The folder leaves the search path: the same name is found elsewhere.
    path_removepath(a);
    EXPECT_FALSE(path_insearchpath(a));
    strcpy(name, "synth.kivpat");
    ASSERT_EQ(lookup(name, &id, &type, nullptr, 0), 0);
    EXPECT_EQ(id, b);
    strcpy(name, "synth");
    ASSERT_EQ(lookup(name, &id, &type, &k_json, 1), 0);
    EXPECT_EQ(id, b);
}

TEST_F(PathCache, AChangedFolderIsListedAgain)
{
    int16_t lib = folder("lib");
    folder("lib/old");
    file("lib/old/inner.txt");
    path_addtolist(path_searchlist(), lib, 1);
    path_buildcache();
    int16_t old = folder("lib/old");
    EXPECT_TRUE(path_insearchpath(old));

    file("lib/added.txt");
    fs::remove_all(root + "/lib/old");
    folder("lib/fresh");
    file("lib/fresh/deep.txt");
    path_pathcache_notifyfolderchanged(nullptr, lib);

    char name[MAX_PATH_CHARS] = "added.txt";
    int16_t id = 0;
    t_fourcc type = 0;
    EXPECT_EQ(lookup(name, &id, &type, nullptr, 0), 0);
    strcpy(name, "deep.txt");
    EXPECT_EQ(lookup(name, &id, &type, nullptr, 0), 0) << "a new subfolder joins the list and the cache";
    EXPECT_FALSE(path_insearchpath(old)) << "a subfolder that disappeared leaves";
    bool listed = false;
    for (t_pathlink *l = *path_searchlist(); l; l = l->next)
        listed = listed || l->path == old;
    EXPECT_FALSE(listed);

    // A folder that no longer exists leaves the list with its subfolders.
    fs::remove_all(root + "/lib");
    path_pathcache_notifyfolderchanged(nullptr, lib);
    EXPECT_EQ(*path_searchlist(), nullptr);
}

TEST_F(PathCache, SingleFilesOutsideTheSearchPath)
{
    g_kiv_target_flags |= KIV_EDITION_AUTHORING;
    path_buildcache();
    file("loose/single.txt");
    EXPECT_EQ(path_addfile(kivtest::absname(root + "/loose/single.txt").c_str()), 0);
    char name[MAX_PATH_CHARS] = "single.txt";
    int16_t id = 0;
    t_fourcc type = 0;
    EXPECT_EQ(lookup(name, &id, &type, nullptr, 0), 0);
    EXPECT_EQ(path_removefile(kivtest::absname(root + "/loose/single.txt").c_str()), 0);
    strcpy(name, "single.txt");
    EXPECT_NE(lookup(name, &id, &type, nullptr, 0), 0);

    // Files of the user's program folder belong to its own search folders.
    int16_t user = path_userkivfolder();
    ASSERT_NE(user, 0);
    char sys[MAX_PATH_CHARS];
    path_toabsolutesystempath(user, "", sys);
    kivtest::write_file(std::string(sys) + "/mine.txt", "x");
    EXPECT_EQ(path_addfile(kivtest::absname(std::string(sys) + "/mine.txt").c_str()), -1);
    EXPECT_NE(path_addfile(kivtest::absname(root + "/nowhere/x.txt").c_str()), 0);
}

TEST_F(PathCache, SwitchedOffItIsNeverBuilt)
{
    path_setenablepathcache(0);
    path_buildcache();
    EXPECT_EQ(path_getcache(), nullptr);
    path_setenablepathcache(1);
}

} // namespace
