// Dependency lists of a patcher on disk and collectives written from them
// and from handles, read back entry for entry.
#include "projects/dependencylist.h"
#include "projects/projects_startup.h"
#include "projects/xpcoll_write.h"

#include "kernel/files/files_test_support.h"
#include "objects/objects.h"
#include "objects/objects_seams.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_traverse.h"
#include "model/document/patcher_load.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using kivtest::fresh_folder;
using kivtest::read_file;
using kivtest::write_file;

// The table is handed over by address in SetUpTestSuite, so it sits at namespace scope, where it
// outlives that call and the tests after it.
const t_objects_patcher_services k_walks = {jpatcher_walk_postorder, jpatcher_loadbang_parameter, nullptr};

// Both test classes use this bare header as their instance, which is why usesmedia_fileusage can
// take the same type: neither keeps state of its own.
struct t_usesfile {
    t_object ob;
};
// Null until SetUpTestSuite creates the class. usesfile_new allocates from it, so a patcher with a
// usesfile box can be loaded only after that.
t_kivclass *s_uses = nullptr;

void *usesfile_new(t_symbol *, long, t_atom *)
{
    return object_alloc(s_uses);
}

void usesfile_fileusage(t_usesfile *, void *buffer)
{
    // The folder id is 0, not the test folder's. The tests set a default path before they load a
    // patcher that holds this object.
    fileusage_addfile(buffer, 0, gensym("sound.txt"), 0);
}

// A file inside a folder, and the folder: the folder swallows the file.
int16_t g_media = 0;
t_kivclass *s_media = nullptr;

void *usesmedia_new(t_symbol *, long, t_atom *)
{
    return object_alloc(s_media);
}
void usesmedia_fileusage(t_usesfile *, void *buffer)
{
    // The file is reported ahead of its folder, so dropping clip.txt cannot rely on the folder
    // being known first. g_media is read at call time, so a test sets it before it loads the
    // patcher.
    fileusage_addfile(buffer, 4, gensym("clip.txt"), g_media);
    fileusage_addfolder(buffer, g_media, 0);
}

std::string patcher_doc(const std::string &boxes, const std::string &deps = "")
{
    // Boxes arrive as comma-joined JSON objects and go into the array unchanged, so an empty
    // string still gives a valid empty array. The padding follows the closing braces, where JSON
    // allows white space, and its 300 bytes alone exceed the 256.
    std::string d = R"({"patcher":{"classnamespace":"box","rect":[0,0,100,100],"boxes":[)" + boxes + "]";
    if (!deps.empty())
        d += R"(,"dependencies":[)" + deps + "]";
    // Documents shorter than the loader's 256-byte head are not patchers.
    return d + R"(,"lines":[]}})" + std::string(300, ' ');
}

std::string box(int id, const std::string &text)
{
    // For example, box(1, "usesfile") gives the text usesfile and the id obj-1. The text goes in
    // unescaped, so it must hold no quote or back-slash.
    return R"({"box":{"kivclass":"newobj","text":")" + text + R"(","id":"obj-)" + std::to_string(id) +
           R"(","numinlets":0,"numoutlets":0,"patching_rect":[10.0,10.0,60.0,22.0]}})";
}

std::vector<std::string> sources(t_object *dep)
{
    long ac = 0;
    t_atom *av = nullptr;
    std::vector<std::string> out;
    // The array that comes back is the caller's to free, after the names are copied out. A failed
    // read returns an empty vector, which shows up as a mismatch in the comparison.
    if (object_attr_getvalueof(dep, gensym("sources"), &ac, &av) == 0) {
        for (long i = 0; i < ac; i++)
            out.push_back(atom_getsym(av + i)->name);
        sysmem_freeptr(av);
    }
    return out;
}

class Dependencies : public ::testing::Test
{
  protected:
    // Runs once, ahead of the first SetUp, so the tests share the two classes registered here
    // instead of registering them again.
    static void SetUpTestSuite()
    {
        jpatcher_api_init();
        internals_initclass();
        patcher_load_init();
        objects_patcher_services_set(&k_walks);
        projects_startup();
        // GCC's -Wcast-function-type accepts a cast by way of void (*)(), which is the reason for
        // the double cast. The function is still called with the three arguments of an A_GIMME
        // constructor.
        s_uses = class_new("usesfile", reinterpret_cast<method>(reinterpret_cast<void (*)()>(usesfile_new)),
                           nullptr, sizeof(t_usesfile), nullptr, A_GIMME, 0);
        class_addmethod(s_uses, reinterpret_cast<method>(reinterpret_cast<void (*)()>(usesfile_fileusage)),
                        "fileusage", A_CANT, 0);
        // The namespace matches the "classnamespace":"box" that patcher_doc writes, and the class
        // name is the text that the tests put in their boxes.
        class_register(gensym("box"), s_uses);
        t_kivclass *m =
            class_new("usesmedia", reinterpret_cast<method>(reinterpret_cast<void (*)()>(usesmedia_new)),
                      nullptr, sizeof(t_usesfile), nullptr, A_GIMME, 0);
        class_addmethod(m, reinterpret_cast<method>(reinterpret_cast<void (*)()>(usesmedia_fileusage)),
                        "fileusage", A_CANT, 0);
        class_register(gensym("box"), m);
        s_media = m;
    }
    void SetUp() override
    {
        dir = fresh_folder("deps");
        folder = kivtest::folder_id(dir);
        // Both abstractions name shared.txt and hold a usesfile box, so shared.txt and sound.txt
        // are each reached by two routes from main.kivpat. These are the duplicates the list has
        // to merge.
        write_file(dir + "/depabsa.kivpat",
                   patcher_doc(box(1, "usesfile"), R"({"name":"shared.txt","type":"TEXT"})"));
        write_file(dir + "/depabsb.kivpat",
                   patcher_doc(box(1, "usesfile"), R"({"name":"shared.txt","type":"TEXT"})"));
        write_file(dir + "/main.kivpat", patcher_doc(box(1, "depabsa") + "," + box(2, "depabsb")));
        write_file(dir + "/shared.txt", "shared");
        write_file(dir + "/sound.txt", "sound");
        console_rows();
    }
    t_object *load_main()
    {
        // The default path is set before the load because the boxes of main.kivpat name depabsa
        // and depabsb without a folder. The caller owns the patcher returned.
        path_setdefault(folder, 0);
        return static_cast<t_object *>(fileload_type("main.kivpat", folder, KIV_FOURCC('J', 'S', 'O', 'N')));
    }
    t_object *named(t_object *list, const char *name)
    {
        // No type filter is passed, so the full file name has to be given. The result is null when
        // the list has no such entry, which the tests use to check for absence.
        return dependencylist_getnamed(list, gensym(name), nullptr, 0);
    }
    std::string dir;
    int16_t folder = 0;
};

TEST_F(Dependencies, AFileUsedByTwoAbstractionsIsListedOnce)
{
    t_object *p = load_main();
    ASSERT_TRUE(p);
    t_object *list = dependencylist_new(p);
    ASSERT_TRUE(list);
    t_object *shared = named(list, "shared.txt");
    ASSERT_TRUE(shared);
    // Sorted so that the comparison does not depend on the order in which the abstractions were
    // visited.
    std::vector<std::string> users = sources(shared);
    std::sort(users.begin(), users.end());
    EXPECT_EQ(users, (std::vector<std::string>{"depabsa.kivpat", "depabsb.kivpat"}));
    EXPECT_EQ(object_attr_getlong(shared, gensym("path")), folder);
    EXPECT_EQ(object_attr_getlong(shared, gensym("size")), 6);
    ASSERT_TRUE(named(list, "depabsa.kivpat"));
    EXPECT_EQ(sources(named(list, "depabsa.kivpat")), (std::vector<std::string>{"main.kivpat"}));
    // The file an object reports, with the object's class as its source.
    ASSERT_TRUE(named(list, "sound.txt"));
    // Two usesfile boxes report the file, one in each abstraction, yet the class is named once as
    // a source.
    EXPECT_EQ(sources(named(list, "sound.txt")), (std::vector<std::string>{"usesfile"}));
    // Kept as the baseline for the refresh and for the packages added further down.
    long size = dependencylist_getsize(list);
    // A name without its suffix, with the patcher types.
    t_fourcc json = KIV_FOURCC('J', 'S', 'O', 'N');
    // This compares pointers: the short name must lead to the very entry that the full name finds,
    // not to an equal one.
    EXPECT_EQ(dependencylist_getnamed(list, gensym("depabsb"), &json, 1), named(list, "depabsb.kivpat"));
    // A refresh of the unchanged patcher gives the same list.
    dependencylist_refresh(list);
    EXPECT_EQ(dependencylist_getsize(list), size);
    // The size alone would not show a refresh that visits the patcher again and appends the same
    // users a second time; the count of sources would.
    EXPECT_EQ(sources(named(list, "shared.txt")).size(), 2u);
    // Packages once; folders swallow the files reported inside them.
    object_method(list, gensym("addpackage"), gensym("Pkg"), gensym("Pkg_help"));
    object_method(list, gensym("addpackage"), gensym("Pkg"), gensym("Pkg_help"));
    // The same package was added twice with the same folders, so the size grows by one and not by
    // two.
    EXPECT_EQ(dependencylist_getsize(list), size + 1);
    // The list goes before the patcher. dependencylist_refresh takes no patcher argument, so the
    // list has to reach its patcher by itself for as long as it is in use.
    object_free(list);
    object_free(p);
}

TEST_F(Dependencies, FoldersSwallowTheirFilesAtConsolidation)
{
    // A folder of its own, filled before the path table first sees it.
    std::string own = fresh_folder("media");
    std::filesystem::create_directories(own + "/clips");
    write_file(own + "/clips/clip.txt", "clip");
    write_file(own + "/user.kivpat", patcher_doc(box(1, "usesmedia")));
    int16_t id = kivtest::folder_id(own);
    // Set before the load and the list, since usesmedia_fileusage passes whatever id it finds
    // here.
    g_media = kivtest::folder_id(own + "/clips");
    path_setdefault(id, 0);
    auto *p = static_cast<t_object *>(fileload_type("user.kivpat", id, KIV_FOURCC('J', 'S', 'O', 'N')));
    ASSERT_TRUE(p);
    t_object *list = dependencylist_new(p);
    EXPECT_FALSE(named(list, "clip.txt"));
    ASSERT_TRUE(named(list, "clips"));
    // The 32 is not among the values that usesmedia_fileusage passes; it is added on the way into
    // the list.
    EXPECT_EQ(object_attr_getlong(named(list, "clips"), gensym("flags")), 32);
    // The one entry is the folder: clip.txt is gone, and the patcher the list was made from is not
    // counted as its own dependency.
    EXPECT_EQ(dependencylist_getsize(list), 1);
    object_free(list);
    object_free(p);
}

// Files reported after the list was made are consolidated too when a
// collective is built: those inside a listed folder are neither counted nor
// written; one outside it is both.
TEST_F(Dependencies, BuildingACollectiveConsolidatesFirst)
{
    std::string own = fresh_folder("media2");
    std::filesystem::create_directories(own + "/clips");
    write_file(own + "/clips/clip.txt", "clip");
    write_file(own + "/clips/take.txt", "take");
    write_file(own + "/notes.txt", "notes");
    write_file(own + "/user.kivpat", patcher_doc(box(1, "usesmedia")));
    int16_t id = kivtest::folder_id(own);
    g_media = kivtest::folder_id(own + "/clips");
    path_setdefault(id, 0);
    auto *p = static_cast<t_object *>(fileload_type("user.kivpat", id, KIV_FOURCC('J', 'S', 'O', 'N')));
    ASSERT_TRUE(p);
    t_object *list = dependencylist_new(p);
    const struct {
        const char *name;
        int16_t folder;
    } reported[] = {{"clip.txt", g_media}, {"take.txt", g_media}, {"notes.txt", id}};
    for (const auto &r : reported) {
        // The atoms follow the order of a "#CX addfile" line: a number, the name, the folder id.
        // typedmess thus delivers what a report in a buffer would say.
        t_atom av[3];
        atom_setlong(av, 4);
        atom_setsym(av + 1, gensym(r.name));
        atom_setlong(av + 2, r.folder);
        typedmess(list, gensym("addfile"), 3, av);
        // Even clip.txt and take.txt are found at this point, although their folder is listed:
        // adding a file does not consolidate. Their absence below is therefore the work of the
        // build.
        EXPECT_TRUE(named(list, r.name)) << r.name;
    }
    t_xpcoll *c = nullptr;
    ASSERT_EQ(xpcoll_beginwrite("media.kvf", id, &c), 0);
    dependencylist_buildcollective(list, reinterpret_cast<t_object *>(c), 0);
    EXPECT_EQ(xpcoll_findentry(c, "clip.txt"), nullptr);
    EXPECT_EQ(xpcoll_findentry(c, "take.txt"), nullptr);
    EXPECT_NE(xpcoll_findentry(c, "notes.txt"), nullptr);
    ASSERT_EQ(xpcoll_endwrite(c), 0);
    xpcoll_free(c);
    EXPECT_EQ(dependencylist_getsize(list), 2); // the folder and notes.txt
    EXPECT_EQ(dependencylist_getfilteredsize(list, 0), 1);
    object_free(list);
    object_free(p);
}

TEST_F(Dependencies, ACycleBetweenPatchersEnds)
{
    // Each names the other as a dependency; the top patcher names the first.
    std::string own = fresh_folder("cycle");
    // The cycle patchers have no boxes, so they are tied together by their dependency entries
    // alone. The walk goes from top to cyca, to cycb and back to cyca, where it has to stop.
    write_file(own + "/cyca.kivpat", patcher_doc("", R"({"name":"cycb.kivpat","type":"JSON"})"));
    write_file(own + "/cycb.kivpat", patcher_doc("", R"({"name":"cyca.kivpat","type":"JSON"})"));
    write_file(own + "/top.kivpat",
               patcher_doc(box(1, "usesfile"), R"({"name":"cyca.kivpat","type":"JSON"})"));
    int16_t id = kivtest::folder_id(own);
    path_setdefault(id, 0);
    auto *p = static_cast<t_object *>(fileload_type("top.kivpat", id, KIV_FOURCC('J', 'S', 'O', 'N')));
    ASSERT_TRUE(p);
    t_object *list = dependencylist_new(p);
    ASSERT_TRUE(named(list, "cyca.kivpat"));
    ASSERT_TRUE(named(list, "cycb.kivpat"));
    std::vector<std::string> users = sources(named(list, "cyca.kivpat"));
    std::sort(users.begin(), users.end());
    // The second arrival at cyca still adds cycb as a source, although cyca is not walked again.
    // Without that stop dependencylist_new would not return.
    EXPECT_EQ(users, (std::vector<std::string>{"cycb.kivpat", "top.kivpat"}));
    object_free(list);
    object_free(p);
}

TEST_F(Dependencies, CollectivesWrittenReadBackTheSame)
{
    // Empty: the header and an empty directory.
    t_xpcoll *c = nullptr;
    ASSERT_EQ(xpcoll_beginwrite("empty.kvf", folder, &c), 0);
    ASSERT_EQ(xpcoll_endwrite(c), 0);
    xpcoll_free(c);
    // Entry data starts at offset 16 in the other collective below, so the header takes 16 of
    // these bytes and the empty directory the remaining 8.
    EXPECT_EQ(read_file(dir + "/empty.kvf").size(), 24u);

    ASSERT_EQ(xpcoll_beginwrite("handles.kvf", folder, &c), 0);
    // The handle holds five bytes and no terminating zero, so the length has to come from the
    // handle itself.
    char **h = sysmem_newhandle(5);
    std::memcpy(*h, "hello", 5);
    // The date is above 2147483647, the largest signed 32-bit value, but fits an unsigned one. A
    // signed step in writing or reading would bring it back changed.
    xpcoll_addhandle(c, h, "Hello.txt", KIV_FOURCC('T', 'E', 'X', 'T'), 0, 0, 0, 3800000000u);
    xpcoll_addhandle(c, h, "hidden.txt", KIV_FOURCC('T', 'E', 'X', 'T'), KIV_FOURCC('T', 'E', 'X', 'T'), 128,
                     0, 0);
    // Freed before xpcoll_endwrite, so both calls must have taken the bytes by now.
    sysmem_freehandle(h);
    t_object *p = load_main();
    t_object *list = dependencylist_new(p);
    dependencylist_buildcollective(list, reinterpret_cast<t_object *>(c), 2);
    dependencylist_buildcollective(list, reinterpret_cast<t_object *>(c), 2); // the placeholder once
    ASSERT_EQ(xpcoll_endwrite(c), 0);
    xpcoll_free(c);
    object_free(list);
    object_free(p);

    t_xpcoll *r = xpcoll_open("handles.kvf", folder, KIV_FOURCC('k', 'v', '@', 'c'), 0, 0, nullptr);
    ASSERT_TRUE(r);
    t_xpcentry *first = xpcoll_getentry(r, 0), *second = xpcoll_getentry(r, 1);
    EXPECT_EQ(first->rec->name, "Hello.txt");
    EXPECT_EQ(first->rec->offset, 16u);
    EXPECT_EQ(first->rec->moddate, 3800000000u);
    // Entries lie back to back in the order they were added. The size comes from the record and
    // not from the five bytes of text, so the check holds whatever else an entry stores.
    EXPECT_EQ(second->rec->offset, 16u + first->rec->size);
    EXPECT_EQ(second->rec->flags, uint32_t(XPCOLL_FLAG_HIDDEN));
    // The hidden entry was just reached by index; only the lookup by name passes over it.
    EXPECT_EQ(xpcoll_findentry(r, "hidden.txt"), nullptr);
    // A null name asks for the main entry, which is the patcher the list was made from and not the
    // first entry in the file.
    t_xpcentry *main = xpcoll_findentry(r, nullptr);
    ASSERT_TRUE(main);
    EXPECT_EQ(main->rec->name, "main.kivpat");
    EXPECT_EQ(main->rec->flags, 17u);
    for (const char *n : {"depabsa.kivpat", "depabsb.kivpat", "shared.txt", "sound.txt"})
        EXPECT_TRUE(xpcoll_findentry(r, n)) << n;
    // Counted by index across the whole directory, because a lookup by name would find one
    // placeholder and not reveal a second.
    long fakes = 0;
    for (long i = 0; i < xpcoll_getnumentries(r); i++)
        fakes += xpcoll_getentry(r, i)->rec->name == "fff888aaakkkeee";
    EXPECT_EQ(fakes, 1);
    // The entries hold the files' bytes.
    t_filehandle fh = nullptr;
    ASSERT_EQ(xpcoll_openfile("shared.txt", xpcoll_getvol(r), &fh, PATH_READ_PERM), 0);
    char buf[16] = {};
    // n goes in as the room in the buffer and comes back as the bytes read, 6 here. The string is
    // built from that count.
    t_atom_long n = 16;
    sysfile_read(fh, &n, buf);
    EXPECT_EQ(std::string(buf, size_t(n)), "shared");
    sysfile_close(fh); // the last holder: the collective goes
}

} // namespace
