// Open collectives as volumes of the path table: volume ids, lookups by name
// and flag, entries opened as files, patchers and external objects loaded
// from inside a collective, and when collectives are freed.
#include "projects/projects_startup.h"
#include "projects/xpcoll.h"

#include "kernel/files/files_test_support.h"
#include "model/document/patcher_load.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_traverse.h"
#include "objects/objects.h"
#include "objects/objects_seams.h"
#include "support/kernel_fixtures.h"
#include "support/zip_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using kivtest::fresh_folder;
using kivtest::read_file;
using kivtest::write_file;

// Exercises open collectives through the same path, file and object calls that other code uses.
// The fixture sets up the patcher and project services once, gives each test a fresh folder, and
// its open() writes a collective from Items before opening it. Lifetime runs through the tests: a
// collective starts with no references, open files and patchers add them, and losing the last one
// frees it, at once for a collective opened from a file and after a minute for one made in memory.
constexpr t_fourcc k_json = KIV_FOURCC('J', 'S', 'O', 'N');
constexpr t_fourcc k_text = KIV_FOURCC('T', 'E', 'X', 'T');
constexpr t_fourcc k_ilax = KIV_FOURCC('i', 'L', 'a', 'X');

// The list order given to write_collective is also the order of the data and of the directory,
// which matters where the first match wins.
struct Item {
    std::string name;
    t_fourcc type;
    std::string data;
    uint32_t flags = 0;
};

// Writes a collective file with the format's writer.
void write_collective(const std::string &syspath, const std::vector<Item> &items)
{
    char **h = sysmem_newhandle(0);
    t_filehandle fh = nullptr;
    ASSERT_EQ(sysfile_openhandle(h, FILEHANDLE_WRITABLE | FILEHANDLE_GROW | FILEHANDLE_KEEP, &fh), 0);
    ASSERT_EQ(xpcoll_format_begin(fh), 0);
    std::vector<t_xpcoll_record> rs;
    uint32_t offset = XPCOLL_HEADERSIZE;
    for (const Item &i : items) {
        t_xpcoll_record r;
        r.name = i.name;
        r.hasname = true;
        r.type = i.type;
        r.size = uint32_t(i.data.size());
        r.offset = offset;
        r.flags = i.flags;
        // Data is packed without gaps: a five-byte first entry at 16 puts the second at 21.
        offset += r.size;
        t_atom_long n = t_atom_long(i.data.size());
        sysfile_write(fh, &n, i.data.data());
        rs.push_back(r);
    }
    // Pointers are collected only once rs is complete, since push_back may move the records and
    // leave earlier pointers dangling.
    std::vector<const t_xpcoll_record *> list;
    for (const auto &r : rs)
        list.push_back(&r);
    ASSERT_EQ(xpcoll_format_end(fh, list), 0);
    t_atom_long eof = 0;
    sysfile_geteof(fh, &eof);
    // The bytes are copied out to disk while the handle is still allocated; eof gives the length
    // actually written.
    write_file(syspath, std::string(*h, size_t(eof)));
    sysfile_close(fh);
    sysmem_freehandle(h);
}

int16_t folder_of(const std::string &dir)
{
    return kivtest::folder_id(dir);
}

// Kept at namespace scope because its address is handed to objects_patcher_services_set and has to
// stay valid for every test.
const t_objects_patcher_services k_walks = {jpatcher_walk_postorder, jpatcher_loadbang_parameter, nullptr};

class Collectives : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        jpatcher_api_init();
        internals_initclass();
        patcher_load_init();
        objects_patcher_services_set(&k_walks);
        projects_startup();
    }
    void SetUp() override
    {
        dir = fresh_folder("coll");
        folder = folder_of(dir);
        // Called for its side effect: rows left from earlier work are dropped, so texts() reports
        // only what the current test caused.
        console_rows();
    }
    // The result carries no reference. Code that reads an entry and still needs the collective
    // afterwards must take one first, or giving back the read's own reference frees it.
    t_xpcoll *open(const std::string &name, const std::vector<Item> &items, long load = 0)
    {
        write_collective(dir + "/" + name, items);
        return xpcoll_open(name.c_str(), folder, KIV_FOURCC('k', 'v', '@', 'c'), load, 0, nullptr);
    }
    // Reading the rows also uses them up, so a test that makes several checks keeps the result in
    // a variable.
    static std::vector<std::string> texts()
    {
        std::vector<std::string> out;
        for (const auto &r : console_rows())
            out.push_back(r.text);
        return out;
    }
    // The same folder in two forms: dir is the system path for writing and checking files, folder
    // the path id that xpcoll_open takes.
    std::string dir;
    int16_t folder = 0;
};

TEST_F(Collectives, VolumesNumberedInOrderOfOpening)
{
    t_xpcoll *a = open("first.kvf", {{"a.txt", k_text, "a"}});
    t_xpcoll *b = open("second.kvf", {{"b.txt", k_text, "b"}});
    ASSERT_TRUE(a && b);
    // The ids are exact, so this relies on the numbering being at its start when the test begins.
    EXPECT_EQ(xpcoll_getvol(a), 10);
    EXPECT_EQ(xpcoll_getvol(b), 11);
    EXPECT_EQ(xpcoll_fromvolid(11), b);
    char name[MAX_FILENAME_CHARS];
    ASSERT_EQ(xpcoll_voltoname(10, name), 0);
    EXPECT_STREQ(name, "first.kvf");
    EXPECT_EQ(xpcoll_getpath(a), folder);
    // Instance folders: the name without its suffix, "_coll_" and a unique
    // name, inside the shared folder.
    char sys[MAX_PATH_CHARS];
    ASSERT_EQ(path_toabsolutesystempath(xpcoll_gettemppath_forinstance(a), "", sys), 0);
    std::string inst = fs::path(sys).filename().string();
    // A path ending in a slash has an empty filename: for "/t/first_coll_x/" the folder name comes
    // from the parent path, "/t/first_coll_x".
    if (inst.empty())
        inst = fs::path(sys).parent_path().filename().string();
    EXPECT_EQ(inst.rfind("first_coll_", 0), 0u) << inst;
    xpcoll_free(a);
    xpcoll_free(b);
    EXPECT_EQ(xpcoll_fromvolid(10), nullptr);
    // sys holds a copy of the path, so it can still be tested after the collective is gone.
    // Freeing has to remove the instance folder too.
    EXPECT_FALSE(fs::exists(sys));
}

// Volume 0 searches without naming a collective and reports the one that matched through path;
// passing an id asks for that collective. A null type list with count 0 accepts any type. Hidden
// entries aren't found by a search, while low-priority ones are found and marked through low.
TEST_F(Collectives, LookupsByNameAndFlags)
{
    t_xpcoll *x = open("flags.kvf", {{"Notes.TXT", k_text, "hello"},
                                     {"secret.txt", k_text, "no", XPCOLL_FLAG_HIDDEN},
                                     {"weak.txt", k_text, "weak", XPCOLL_FLAG_LOWPRIORITY},
                                     {"main.kivpat", k_json, "{}", XPCOLL_FLAG_MAINPATCHER},
                                     {"other.kivpat", k_json, "{}", XPCOLL_FLAG_MAINPATCHER}});
    ASSERT_TRUE(x);
    int16_t vol = xpcoll_getvol(x), path = 0;
    t_fourcc type = 0;
    long low = -1;
    // Any letter case names the same entry.
    for (const char *n : {"notes.txt", "NOTES.txt", "Notes.TXT"}) {
        ASSERT_EQ(xpcoll_filesearch(n, 0, &path, &type, nullptr, 0, &low), 0) << n;
        EXPECT_EQ(path, vol);
        EXPECT_EQ(type, k_text);
        EXPECT_EQ(low, 0);
    }
    // The type list filters.
    t_fourcc json = k_json;
    EXPECT_NE(xpcoll_filesearch("notes.txt", 0, &path, &type, &json, 1, &low), 0);
    EXPECT_NE(xpcoll_filesearch("secret.txt", 0, &path, &type, nullptr, 0, &low), 0);
    ASSERT_EQ(xpcoll_filesearch("weak.txt", vol, &path, &type, nullptr, 0, &low), 0);
    EXPECT_EQ(low, 1);
    // No name: the first main patcher.
    t_xpcentry *main = xpcoll_findentry(x, nullptr);
    ASSERT_TRUE(main);
    EXPECT_EQ(main->rec->name, "main.kivpat");
    // An entry opened as a file reads its own bytes only and holds the
    // collective while it is open.
    t_filehandle fh = nullptr;
    ASSERT_EQ(path_opensysfile("notes.txt", vol, &fh, PATH_READ_PERM), 0);
    EXPECT_EQ(xpcoll_getrefcount(x), 1);
    char buf[32] = {};
    // n goes in as the space available and comes back as the bytes read. The entry covers bytes 16
    // to 20 and the next entry's "no" follows at 21, so a read that ran past its entry would
    // return more than "hello".
    t_atom_long n = 32;
    sysfile_read(fh, &n, buf);
    EXPECT_EQ(std::string(buf, size_t(n)), "hello");
    // Messages of the class.
    EXPECT_EQ(t_atom_long(object_method(x, gensym("haslowpriority"))), 1);
    EXPECT_EQ(t_atom_long(object_method(x, gensym("getentryflags"), gensym("weak.txt"))), 32);
    object_method(x, gensym("renameentry"), gensym("notes.txt"), gensym("Renamed.txt"));
    EXPECT_EQ(xpcoll_filesearch("renamed.TXT", vol, &path, &type, nullptr, 0, &low), 0);
    EXPECT_NE(xpcoll_filesearch("notes.txt", vol, &path, &type, nullptr, 0, &low), 0);
    // Closing the last handle frees a collective opened from a file at once.
    sysfile_close(fh);
    // The file held the only reference, so x is already gone here and must not be freed again.
    EXPECT_EQ(xpcoll_fromvolid(vol), nullptr);
}

// A refused open returns null and posts one console line that begins with the file name, so a user
// can tell which file failed.
TEST_F(Collectives, UnreadableFilesAreRefusedWithTheirName)
{
    write_file(dir + "/broken.kvf", "kv@c\0\0\0\x10\0\0\0\0\0\0\x7f\xff");
    EXPECT_EQ(xpcoll_open("broken.kvf", folder, KIV_FOURCC('k', 'v', '@', 'c'), 0, 0, nullptr), nullptr);
    EXPECT_EQ(xpcoll_open("missing.kvf", folder, KIV_FOURCC('k', 'v', '@', 'c'), 0, 0, nullptr), nullptr);
    // A collective in a resource fork: files here have none.
    write_file(dir + "/old.kivc", "x");
    EXPECT_EQ(xpcoll_open("old.kivc", folder, KIV_FOURCC('k', 'i', 'v', 'c'), 0, 0, nullptr), nullptr);
    std::vector<std::string> texts;
    for (const auto &r : console_rows())
        texts.push_back(r.text);
    auto has = [&](const std::string &t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    EXPECT_TRUE(has("broken.kvf: error -39 making directory")) << ::testing::PrintToString(texts);
    EXPECT_TRUE(has("missing.kvf: error opening file"));
    EXPECT_TRUE(has("old.kivc: error opening file"));
}

TEST_F(Collectives, StoredFoldersUnpackAndAStrangersIsRefusedWithTheEntryAndWhy)
{
    constexpr t_fourcc k_fold = KIV_FOURCC('f', 'o', 'l', 'd');
    const std::string good = kivtest::zip_bytes({{"media/", ""}, {"media/a.txt", "aaaa", 0, true}});
    // The harmless ok.txt comes before the bad entry, yet no "evil" folder may be left: one bad
    // entry refuses its whole archive. From the instance folder, "evil/../../escaped.txt" resolves
    // to one level above it, which is the place checked below.
    const std::string slip = kivtest::zip_bytes({{"evil/ok.txt", "x"}, {"evil/../../escaped.txt", "bad"}});
    // The mode 0120777 marks the zip entry as a symbolic link.
    const std::string link = kivtest::zip_bytes({{"linked/l", "/etc", 0120777}});
    t_xpcoll *x = open("stored.kvf", {{"media/zipfolder", k_fold, good},
                                      {"evil/zipfolder", k_fold, slip},
                                      {"linked/zipfolder", k_fold, link}});
    // A refused archive doesn't stop the collective from opening, and the "media" folder beside it
    // is still unpacked.
    ASSERT_TRUE(x);
    char temp[MAX_PATH_CHARS] = "";
    ASSERT_EQ(path_toabsolutesystempath(xpcoll_gettemppath_forinstance(x), "", temp), 0);
    EXPECT_EQ(read_file(std::string(temp) + "/media/a.txt"), "aaaa");
    EXPECT_FALSE(fs::exists(std::string(temp) + "/evil"));
    EXPECT_FALSE(fs::exists(std::string(temp) + "/../escaped.txt"));
    EXPECT_FALSE(fs::exists(std::string(temp) + "/linked"));
    const std::vector<std::string> said = texts();
    auto has = [&](const std::string &t) { return std::find(said.begin(), said.end(), t) != said.end(); };
    EXPECT_TRUE(has("stored.kvf: evil/zipfolder: the entry \"evil/../../escaped.txt\" leaves its folder, "
                    "archive refused"))
        << ::testing::PrintToString(said);
    EXPECT_TRUE(has("stored.kvf: linked/zipfolder: the entry \"linked/l\" is a link, archive refused"));
    xpcoll_free(x);
}

// Both lookups fail because the file doesn't exist; only the log differs. A patcher being loaded
// outside any collective is ordinary and stays quiet, while another kind of loading object without
// a volume is reported.
TEST_F(Collectives, OnlyALoadingObjectWithoutAVolumeIsABadTrigger)
{
    t_object *patcher =
        static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    ASSERT_TRUE(patcher);
    t_object *plain = static_cast<t_object *>(object_new(gensym("nobox"), gensym("kivzlib")));
    ASSERT_TRUE(plain);
    const struct {
        t_object *loading;
        bool said;
    } cases[] = {{patcher, false}, {plain, true}};
    for (const auto &c : cases) {
        eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, 0, nullptr, c.loading);
        // The lookup takes a writable buffer, so the name is set up anew for each case.
        char name[MAX_PATH_CHARS] = "no_such_file.txt";
        int16_t path = 0;
        t_fourcc type = 0;
        testing::internal::CaptureStderr();
        // EXPECT and not ASSERT, so that the capture is collected and the event context is ended
        // even when a check fails.
        EXPECT_NE(locatefile_extended(name, &path, &type, nullptr, 0), 0);
        const std::string log = testing::internal::GetCapturedStderr();
        eventcontext_end();
        EXPECT_EQ(log.find("bad trigger of collective load") != std::string::npos, c.said) << log;
    }
    object_free(plain);
    object_free(patcher);
}

TEST_F(Collectives, APatcherFindsItsAbstractionAndTextInside)
{
    std::string abs = R"({"patcher":{"classnamespace":"box","rect":[0,0,100,100],"boxes":[],"lines":[]}})";
    // The box text "inneabs" has neither the suffix nor the letter case of the entry
    // "InneAbs.kivpat", so finding it tests both allowances.
    std::string main =
        R"({"patcher":{"classnamespace":"box","rect":[0,0,100,100],"boxes":[{"box":{"kivclass":"newobj","text":"inneabs","id":"obj-1","numinlets":0,"numoutlets":0,"patching_rect":[10.0,10.0,60.0,22.0]}}],"lines":[]}})";
    t_xpcoll *x = open("app.kvf", {{"main.kivpat", k_json, main, XPCOLL_FLAG_MAINPATCHER},
                                   {"InneAbs.kivpat", k_json, abs},
                                   {"readme.txt", k_text, "inside"}});
    ASSERT_TRUE(x);
    int16_t vol = xpcoll_getvol(x);
    // The loader holds the collective while it works with it.
    xpcoll_reference(x);
    auto *p = static_cast<t_object *>(fileload_type("main.kivpat", vol, k_json));
    ASSERT_TRUE(p) << ::testing::PrintToString(texts());
    // The patcher gets its own reference before the loader's is given back. In the other order the
    // count would reach zero and free the collective under the patcher; this way it goes from 1 to
    // 2 and back to 1.
    jpatcher_setcoll(p, reinterpret_cast<t_object *>(x));
    xpcoll_dereference(x);
    EXPECT_EQ(xpcoll_getrefcount(x), 1);
    // The abstraction was found inside the collective.
    t_object *box = jpatcher_get_firstobject(p);
    ASSERT_TRUE(box);
    t_object *inner = jbox_get_object(box);
    ASSERT_TRUE(inner);
    long index = 0;
    t_object *sub = static_cast<t_object *>(object_subpatcher(inner, &index, nullptr));
    ASSERT_TRUE(sub);
    // The subpatcher's volume shows that the abstraction came out of this collective and not from
    // a folder on disk.
    EXPECT_EQ(object_attr_getlong(sub, gensym("vol")), vol);
    // A file looked up while the patcher loads is found inside it too.
    eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, 0, nullptr, p);
    char name[MAX_PATH_CHARS] = "README.txt";
    int16_t path = 0;
    t_fourcc type = 0;
    EXPECT_EQ(locatefile_extended(name, &path, &type, nullptr, 0), 0);
    EXPECT_EQ(path, vol);
    eventcontext_end();
    object_free(p); // drops the last reference
    EXPECT_EQ(xpcoll_fromvolid(vol), nullptr);
}

#ifdef KIV_TEST_BUNDLE_DIR
// Needs a built module on disk, so it is compiled only when the build supplies the folder. The
// module is stored as an entry, and xpcoll_extload must both succeed and leave the class
// registered.
TEST_F(Collectives, AnExternalInsideLoadsAfterExtraction)
{
    std::string module = read_file(std::string(KIV_TEST_BUNDLE_DIR) + "/kvo_good.kvo");
    ASSERT_FALSE(module.empty());
    t_xpcoll *x = open("ext.kvf", {{"kvo_good.kvo", k_ilax, module}});
    ASSERT_TRUE(x);
    // The test holds the collective as its opener would: reading an entry
    // takes and gives back a reference, which frees a collective nobody holds.
    xpcoll_reference(x);
    EXPECT_EQ(xpcoll_extload("kvo_good.kvo", gensym("kvogood"), xpcoll_getvol(x)), 0);
    EXPECT_TRUE(class_findbyname(gensym("box"), gensym("kvogood")));
    EXPECT_NE(xpcoll_extload("kvo_good.kvo", gensym("kvogood"), -3), 0); // a folder on disk
    xpcoll_free(x);
}
#endif

TEST_F(Collectives, InMemoryCollectivesFreedAMinuteAfterTheLastHandle)
{
    // A private scheduler lets the test move time by hand rather than wait a real minute. The
    // previous one is put back before this one is freed, so the current scheduler never points at
    // a freed object.
    t_scheduler *s = scheduler_new();
    t_scheduler *old = scheduler_set(s);
    scheduler_settime(s, 0);
    char **h = sysmem_newhandle(5);
    std::memcpy(*h, "bytes", 5);
    t_xpcoll *x = xpcoll_fromnameddata(h, 1, "Memory.txt");
    // The handle is released before any entry is opened, so the collective can't depend on the
    // caller's memory.
    sysmem_freehandle(h);
    ASSERT_TRUE(x);
    int16_t vol = xpcoll_getvol(x);
    // Null data with a known name finds the existing collective, in any letter case, and makes no
    // second one.
    EXPECT_EQ(xpcoll_fromnameddata(nullptr, 0, "memory.TXT"), x);
    t_filehandle fh = nullptr;
    ASSERT_EQ(xpcoll_openfile("memory.txt", vol, &fh, PATH_READ_PERM), 0);
    sysfile_close(fh);
    // The last handle closed at 0, which puts the release at 60000; 59999 is the last moment
    // before it.
    scheduler_run(s, 59999);
    EXPECT_EQ(xpcoll_fromvolid(vol), x); // not yet
    // Another entry opened within the minute keeps it.
    ASSERT_EQ(xpcoll_openfile(nullptr, vol, &fh, PATH_READ_PERM), -1); // no main patcher
    ASSERT_EQ(xpcoll_openfile("memory.txt", vol, &fh, PATH_READ_PERM), 0);
    // Runs well past the first deadline of 60000 with a file open, so the pending release must not
    // take a collective that is in use again.
    scheduler_run(s, 200000);
    EXPECT_EQ(xpcoll_fromvolid(vol), x);
    sysfile_close(fh);
    scheduler_settime(s, 200000);
    // Closing at 200000 starts a new full minute: the collective is still there at 259999 and gone
    // by 260001.
    scheduler_run(s, 259999);
    EXPECT_EQ(xpcoll_fromvolid(vol), x);
    scheduler_run(s, 260001);
    EXPECT_EQ(xpcoll_fromvolid(vol), nullptr);
    scheduler_set(old);
    object_free(s);
}

// Shutdown closes every collective, held or not, with its extracted files.
TEST_F(Collectives, ShutdownClosesEveryCollective)
{
    t_xpcoll *a = open("held.kvf", {{"a.txt", k_text, "a"}});
    t_xpcoll *b = open("loose.kvf", {{"b.txt", k_text, "b"}});
    ASSERT_TRUE(a && b);
    // Only a is referenced, so the two collectives cover both the held and the unheld case. The
    // ids are saved first because a and b can't be used after xpcoll_close.
    xpcoll_reference(a);
    const int16_t va = xpcoll_getvol(a), vb = xpcoll_getvol(b);
    char sys[MAX_PATH_CHARS];
    ASSERT_EQ(path_toabsolutesystempath(xpcoll_gettemppath_forinstance(a), "", sys), 0);
    ASSERT_TRUE(fs::exists(sys));
    xpcoll_close();
    EXPECT_EQ(xpcoll_fromvolid(va), nullptr);
    EXPECT_EQ(xpcoll_fromvolid(vb), nullptr);
    EXPECT_FALSE(fs::exists(sys));
    // Collectives open again afterwards.
    t_xpcoll *c = open("later.kvf", {{"c.txt", k_text, "c"}});
    ASSERT_TRUE(c);
    xpcoll_free(c);
}

} // namespace
