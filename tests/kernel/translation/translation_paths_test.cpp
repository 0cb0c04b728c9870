// A loaded translation's folders in place of the application's on the
// search path, and the interface files it provides.
#include "tests/kernel/translation/translation_fixture.h"

#include "kernel/files/path_internal.h"

#include <gtest/gtest.h>

namespace
{

using namespace trfix;

bool on_search(int16_t id)
{
    for (t_pathlink *p = *path_searchlist(); p; p = p->next)
        if (p->path == id)
            return true;
    return false;
}

// The folder a file is found in through the search path, 0 when it is not.
int16_t found_in(const char *file)
{
    char name[MAX_FILENAME_CHARS];
    std::snprintf(name, sizeof name, "%s", file);
    int16_t path = 0;
    t_fourcc type = 0;
    // Found as the program finds files: through the cache of the search path.
    path_freecache();
    path_buildcache();
    return locatefile_extended(name, &path, &type, nullptr, 0) == 0 ? path : 0;
}

struct TranslatedFolders : Account {
    std::string app = home + "/app";
    std::string de = translations + "/de";

    void SetUp() override
    {
        Account::SetUp();
        write_file(app + "/help/objects/both-tr.kivhelp", "app");
        write_file(app + "/help/objects/apponly-tr.kivhelp", "app");
        write_file(de + "/help/objects/both-tr.kivhelp", "de");
        write_file(app + "/tours/apptour-tr.kivtour", "app");
        write_file(app + "/tours/basics/basics-tr.kivtour", "app");
        write_file(de + "/tours/detour-tr.kivtour", "de");
        // The program's documentation folder is the one its resources hold
        // when they have one (they do: the browser's page sets live there).
        int16_t own = 0;
        char abs[MAX_PATH_CHARS];
        if (path_sysnameinpath("docs", &own) == 0 && path_toabsolutesystempath(own, "", abs) == 0)
            appdocs = abs;
        ownsdocs = appdocs.empty();
        if (ownsdocs)
            appdocs = app + "/docs";
        write_file(appdocs + "/guide-tr/a-tr.txt", "app");
        write_file(appdocs + "/tutorial-tr/b-tr.txt", "app");
        write_file(de + "/docs/guide-tr/a-tr.txt", "de");
        write_file(de + "/docs/tutorial-tr/b-tr.txt", "de");
        write_file(de + "/interfaces/deep/er/kivclues.json", "{}");
        // The program's own interface files, which a translation may replace.
        write_file(app + "/interfaces/kivinterface.json", "{}");
        // As at start-up: the cache of the search path is built afterwards.
        path_freecache();
        path_searchpaths_reset();
        path_addpath(folder_id(app), 1, 0);
        if (!ownsdocs)
            path_addpath(folder_id(appdocs), 1, 0); // as the resources are searched
        write_choice("translation2.kivpref", "de");
        start();
        translation_initpaths();
    }
    void TearDown() override
    {
        path_freecache();
        path_searchpaths_reset();
        if (!ownsdocs) {
            fs::remove_all(fs::path(appdocs) / "guide-tr");
            fs::remove_all(fs::path(appdocs) / "tutorial-tr");
        }
        Account::TearDown();
    }
    std::string appdocs;
    bool ownsdocs = true;
};

TEST_F(TranslatedFolders, HelpIsFoundInTheTranslationsCopy)
{
    EXPECT_EQ(found_in("both-tr.kivhelp"), folder_id(de + "/help/objects"));
    EXPECT_EQ(found_in("apponly-tr.kivhelp"), 0);
}

TEST_F(TranslatedFolders, ToursWithoutSubfoldersTakeTheApplicationsPlace)
{
    EXPECT_FALSE(on_search(folder_id(app + "/tours")));
    EXPECT_TRUE(on_search(folder_id(app + "/tours/basics")));
    EXPECT_TRUE(on_search(folder_id(de + "/tours")));
    EXPECT_EQ(found_in("detour-tr.kivtour"), folder_id(de + "/tours"));
    EXPECT_EQ(found_in("basics-tr.kivtour"), folder_id(app + "/tours/basics"));
    EXPECT_EQ(found_in("apptour-tr.kivtour"), 0);
}

TEST_F(TranslatedFolders, InterfaceFilesComeFromTheTranslationWhenItHasThem)
{
    int16_t path = 0;
    EXPECT_EQ(translation_getinterfacepath("kivclues.json", &path), 0);
    EXPECT_EQ(path, folder_id(de + "/interfaces"));
    int16_t own = 0;
    ASSERT_EQ(path_sysnameinpath("interfaces", &own), 0);
    EXPECT_EQ(translation_getinterfacepath("kivinterface.json", &path), 0);
    EXPECT_EQ(path, own);
    translation::reset();
    EXPECT_EQ(translation_getinterfacepath("kivclues.json", &path), 0);
    EXPECT_EQ(path, own);
}

TEST_F(TranslatedFolders, UndoingTheDocumentationSwapRestoresTheLastPairOnly)
{
    EXPECT_EQ(found_in("a-tr.txt"), folder_id(de + "/docs/guide-tr"));
    EXPECT_EQ(found_in("b-tr.txt"), folder_id(de + "/docs/tutorial-tr"));
    translation_switchpaths(nullptr);
    EXPECT_EQ(translation::loaded(), nullptr);
    EXPECT_EQ(found_in("b-tr.txt"), folder_id(appdocs + "/tutorial-tr"));
    EXPECT_EQ(found_in("a-tr.txt"), folder_id(de + "/docs/guide-tr"));
    // The help substitution is undone: the translation's copy leaves.
    EXPECT_FALSE(on_search(folder_id(de + "/help/objects")));
}

} // namespace
