// The path table: ids for folders that never change or get reused, growth
// of the table, the roots of start-up and the default path.
#include "files_test_support.h"
#include "kernel/files/path_internal.h"
#include "kernel/files/path_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{

using kivtest::folder_id;
using kivtest::fresh_folder;

std::string syspath_of(int16_t id)
{
    char abs[MAX_PATH_CHARS];
    if (path_topathname(id, "", abs) != 0)
        return {};
    return std::string(abs).substr(strlen("Root:"));
}

TEST(PathTable, StartupRegistersApplicationAndSupportFolders)
{
    EXPECT_LT(path_getapppath(), 0);
    EXPECT_LT(path_getsupportpath(), 0);
    std::string exe = std::filesystem::canonical("/proc/self/exe").string();
    EXPECT_EQ(syspath_of(path_getapppath()), exe.substr(0, exe.rfind('/')));
    // The program's resources folder beside it is the support folder (the
    // build puts one there); without one, the application folder is its own
    // support folder.
    std::string resources = exe.substr(0, exe.rfind('/')) + "/resources";
    if (std::filesystem::is_directory(resources))
        EXPECT_EQ(syspath_of(path_getsupportpath()), resources);
    else
        EXPECT_EQ(path_getsupportpath(), path_getapppath());
    EXPECT_GE(path_table_capacity(), 1024);
}

TEST(PathTable, IdsStayStableAcrossManyRegistrationsAndTheTableGrows)
{
    std::string base = fresh_folder("many");
    const int n = 1100;
    std::vector<int16_t> ids;
    std::set<int16_t> distinct;
    for (int i = 0; i < n; i++) {
        std::string dir = base + "/f" + std::to_string(i);
        std::filesystem::create_directory(dir);
        int16_t id = folder_id(dir);
        ASSERT_LT(id, 0) << dir;
        ids.push_back(id);
        distinct.insert(id);
    }
    EXPECT_EQ(distinct.size(), (size_t)n);
    // More than 1,024 folders in all: the table grew in steps of 512.
    EXPECT_GT(path_table_highest(), 1024);
    EXPECT_GE(path_table_capacity(), 1536);
    EXPECT_EQ(path_table_capacity() % 512, 0);
    // Ids made before the growth still name their folders, and asking again
    // gives the same ids.
    for (int i = 0; i < n; i += 97) {
        std::string dir = base + "/f" + std::to_string(i);
        EXPECT_EQ(syspath_of(ids[i]), dir);
        EXPECT_EQ(folder_id(dir), ids[i]);
    }
    // New ids go on upward; none is handed out twice.
    std::string extra = base + "/extra";
    std::filesystem::create_directory(extra);
    int16_t next = folder_id(extra);
    EXPECT_EQ(distinct.count(next), 0u);
    EXPECT_LT(next, *std::min_element(ids.begin(), ids.begin() + 1));
}

TEST(PathTable, DifferentSpellingsOfOneFolderShareAnId)
{
    std::string dir = fresh_folder("spell");
    std::filesystem::create_directory(dir + "/sub");
    std::filesystem::create_directory_symlink(dir + "/sub", dir + "/link");
    int16_t id = folder_id(dir + "/sub");
    ASSERT_LT(id, 0);
    EXPECT_EQ(folder_id(dir + "/sub/"), id);
    EXPECT_EQ(folder_id(dir + "/./sub"), id);
    EXPECT_EQ(folder_id(dir + "/sub/../sub"), id);
    EXPECT_EQ(folder_id(dir + "/link"), id);
    EXPECT_EQ(folder_id("Root:" + dir + "/sub"), id);
    EXPECT_EQ(folder_id("Root:" + std::string(dir).replace(0, 1, "") + ":sub"), id);
    // Letter case matters on this file system: another spelling is another
    // folder (when it exists at all).
    std::filesystem::create_directory(dir + "/SUB");
    EXPECT_NE(folder_id(dir + "/SUB"), id);
}

TEST(PathTable, LookupsOfUnknownIds)
{
    EXPECT_EQ(path_indexlookup(5), nullptr);
    EXPECT_EQ(path_indexlookup(-32000), nullptr);
    t_pathobject po;
    EXPECT_NE(pathobject_frompath(&po, -32000), 0);
    char name[MAX_PATH_CHARS];
    EXPECT_EQ(path_getname(-32000, name, nullptr), -1);
}

TEST(PathTable, DefaultPath)
{
    int16_t saved = path_getdefault();
    std::string dir = fresh_folder("default");
    int16_t id = folder_id(dir);

    path_restoredefault(0);
    EXPECT_EQ(path_getdefault(), 0);
    EXPECT_EQ(path_indexlookup(0), nullptr);

    path_setdefault(id, 0);
    EXPECT_EQ(path_getdefault(), id);
    ASSERT_NE(path_indexlookup(0), nullptr);
    EXPECT_EQ(path_indexlookup(0)->id, id);
    char abs[MAX_PATH_CHARS];
    ASSERT_EQ(path_topotentialname(0, "x.txt", abs, 0), 0);
    EXPECT_EQ(std::string(abs), "Root:" + dir + "/x.txt");

    // Collective volumes and the default id itself never become the default,
    // nor does anything while a project is current or start-up runs.
    path_setdefault(3, 0);
    path_setdefault(0, 0);
    EXPECT_EQ(path_getdefault(), id);
    int16_t other = folder_id(fresh_folder("other"));
    path_services *svc = path_services_get();
    svc->project_current = [] { return true; };
    path_setdefault(other, 0);
    EXPECT_EQ(path_getdefault(), id);
    svc->project_current = nullptr;
    svc->startup_context = [] { return true; };
    path_setdefault(other, 0);
    EXPECT_EQ(path_getdefault(), id);
    // Putting a saved default back is not held up by either.
    path_restoredefault(other);
    EXPECT_EQ(path_getdefault(), other);
    svc->startup_context = nullptr;

    path_restoredefault(saved);
    EXPECT_EQ(path_getdefault(), saved);
}

TEST(PathTable, RecursiveDefaultPathListsSubfolders)
{
    int16_t saved = path_getdefault();
    std::string dir = fresh_folder("tree");
    for (const char *d : {"b", "A", "c", "A/deep", ".hidden", "node_modules"})
        std::filesystem::create_directories(dir + "/" + d);
    path_setdefault(folder_id(dir), 1);
    std::vector<std::string> names;
    t_pathlink *list = path_defaultlist();
    for (int16_t id = 0; path_getnext(list, &id) == 0;)
        names.push_back(syspath_of(id).substr(dir.size()));
    EXPECT_EQ(names, (std::vector<std::string>{"", "/A", "/A/deep", "/b", "/c"}));
    EXPECT_EQ(path_listcount(list), 5);
    int16_t bogus = -32000;
    EXPECT_EQ(path_getnext(list, &bogus), -1);
    path_restoredefault(saved);
}

TEST(PathTable, NamesParentsAndSubfolders)
{
    std::string dir = fresh_folder("family");
    std::filesystem::create_directories(dir + "/kid/grandkid");
    int16_t top = folder_id(dir), kid = 0, grandkid = 0, parent = 0;
    ASSERT_EQ(path_getpath(top, "kid", &kid), 0);
    ASSERT_EQ(path_getpath(kid, "grandkid", &grandkid), 0);
    EXPECT_EQ(path_getpath(top, "missing", &kid), -1);
    char name[MAX_PATH_CHARS];
    ASSERT_EQ(path_getname(grandkid, name, &parent), 0);
    EXPECT_STREQ(name, "grandkid");
    EXPECT_EQ(parent, kid);

    EXPECT_EQ(path_inpath(grandkid, top), 1);
    EXPECT_EQ(path_inpath(top, top), 1);
    EXPECT_EQ(path_inpath(top, grandkid), 0);
    EXPECT_EQ(path_inpath(top, 0), 0);

    int16_t made = 0, again = 0;
    ASSERT_EQ(path_createfolder(top, "new", &made), 0);
    EXPECT_EQ(path_createfolder(top, "new", &again), 0);
    EXPECT_EQ(again, made);
    EXPECT_NE(path_createnewfolder(top, "new", &again), 0);

    t_fsref ref;
    ASSERT_EQ(path_tofsref(top, "kid", &ref), 0);
    EXPECT_EQ(path_fromfsref(&ref), path_getpath(top, "kid", &kid) == 0 ? kid : 0);
}

TEST(PathTable, KnownLocations)
{
    EXPECT_EQ(path_isknownlocation(path_getapppath()), 1);
    EXPECT_EQ(path_isknownlocation(path_desktopfolder()), 1);
    EXPECT_EQ(path_isknownlocation(path_userfolder()), 1);
    EXPECT_EQ(path_isknownlocation(path_tempfolder()), 1);
    EXPECT_EQ(path_isknownlocation(folder_id(fresh_folder("ordinary"))), 0);
}

TEST(PathTable, CollectiveVolumesNeedTheCollectiveLayer)
{
    int16_t folder = 0;
    char name[MAX_PATH_CHARS];
    EXPECT_EQ(path_collpathnamefrompath(7, &folder, name), -1);
    t_filehandle fh = nullptr;
    EXPECT_NE(path_opensysfile("entry.txt", 7, &fh, PATH_READ_PERM), 0);
    EXPECT_EQ(fh, nullptr);
}

} // namespace
