// Snapshot dictionaries and ".kivsnap" files: the keys and their order in a
// file and in memory, free file names, the suffix, validation, type fitting,
// file ids, references that would leave their folder, and a failed write
// that keeps the older file.

#include "kernel/files/files_test_support.h"
#include "params_test_support.h"

#include "params/snapshot.h"

#include <filesystem>
#include <vector>

using namespace paramtest;
using kivtest::fresh_folder;
using kivtest::read_file;
using kivtest::write_file;

namespace
{

// Exercises the snapshot writer and reader against real files in fresh folders. A writer is given
// a payload and a file reference, then produces either a file or a dictionary in memory, and a
// reader made from either form hands the payload back. The remaining tests feed hand-written
// dictionaries, damaged files and awkward references to the same functions, and look at the disk
// as well as at return values. Dictionaries, readers and writers obtained here belong to the test,
// which frees them.
std::vector<std::string> keys(t_dictionary *d)
{
    long n = 0;
    t_symbol **k = nullptr;
    std::vector<std::string> out;
    if (dictionary_getkeys_ordered(d, &n, &k) == 0 && k) {
        for (long i = 0; i < n; ++i)
            out.push_back(k[i]->name);
        dictionary_freekeys(d, n, k);
    }
    return out;
}

// The caller owns the result. The 42 is what the round trip through the file looks for at its end.
t_dictionary *payload()
{
    t_dictionary *p = dictionary_new();
    dictionary_appendlong(p, gensym("cutoff"), 42);
    return p;
}

// Text for a failure message. It follows both symbols, so the dictionary must carry a file
// reference.
std::string snapshot_getfilepathandname_text(t_dictionary *d)
{
    t_symbol *f = nullptr, *n = nullptr;
    snapshot_getfilepathandname(d, &f, &n);
    return std::string(f->name) + " | " + n->name;
}

class Snapshots : public ParamFixture
{
  protected:
    // The caller frees the writer. With an empty file name, the name is worked out from the
    // snapshot's own name when the file is written.
    t_snapshotwriter *lead(const std::string &folder, const char *file = "")
    {
        t_snapshotwriter *w = snapshotwriter_new(gensym("Lead"), gensym("synth"), "patcher", "Undefined", 0);
        t_dictionary *p = payload();
        snapshotwriter_addpayload(w, p);
        // Adding a payload leaves this dictionary with the caller, so it is freed here while the
        // writer lives on.
        object_free(p);
        snapshotwriter_addfileref(w, gensym(file), gensym(kivtest::absname(folder).c_str()), -1);
        return w;
    }
    static short folder(const std::string &dir) { return kivtest::folder_id(dir); }
};

TEST_F(Snapshots, FileHoldsTheKeysInOrderAndMemoryAddsTheReference)
{
    const std::string dir = fresh_folder("order");
    t_snapshotwriter *w = lead(dir, "Lead");
    EXPECT_STREQ(snapshotwriter_getfilename(w)->name, "Lead.kivsnap");
    ASSERT_EQ(snapshotwriter_writefilesnapshot(w), 0);
    t_dictionary *file = dictionary_fromjson(read_file(dir + "/Lead.kivsnap").c_str());
    ASSERT_NE(file, nullptr);
    // The order matters as well as the set of keys, since the vectors are compared element by
    // element.
    const std::vector<std::string> want = {"filetype", "version", "minorversion", "name",    "origin",
                                           "type",     "subtype", "embed",        "snapshot"};
    EXPECT_EQ(keys(file), want);
    object_free(file);

    t_dictionary *mem = nullptr;
    ASSERT_EQ(snapshotwriter_buildtodictionary(w, &mem), 0);
    // The memory form has the same keys in the same order, with the reference added last.
    std::vector<std::string> with = want;
    with.push_back("fileref");
    EXPECT_EQ(keys(mem), with);
    EXPECT_EQ(std::strlen(snapshot_getfileid(mem)->name), 32u);
    EXPECT_EQ(snapshot_fileexists(mem), 1) << snapshot_getfilepathandname_text(mem);

    // The file reads back as a snapshot with its payload.
    t_snapshotreader *r = snapshotreader_from_filename("Lead.kivsnap", folder(dir));
    ASSERT_NE(r, nullptr);
    // Symbols are unique for each name, so comparing pointers compares the names.
    EXPECT_EQ(snapshotreader_getname(r), gensym("Lead"));
    EXPECT_EQ(snapshotreader_haspayload(r), 1);
    t_dictionary *p = nullptr;
    ASSERT_EQ(snapshotreader_getpayload(r, &p), 0);
    // Starts at 0 so that a missing "cutoff" entry fails the comparison with 42.
    t_atom_long v = 0;
    dictionary_getlong(p, gensym("cutoff"), &v);
    EXPECT_EQ(v, 42);
    // The payload is handed over to the caller and is freed separately from its reader.
    object_free(p);
    object_free(r);

    // A reader of the memory form without its payload takes it from the file.
    dictionary_deleteentry(mem, gensym("snapshot"));
    r = snapshotreader_from_dictionary(mem);
    ASSERT_NE(r, nullptr);
    // This tells what the reader holds itself, not what it can fetch: it says 0 here, and yet the
    // next call succeeds by way of the file reference.
    EXPECT_EQ(snapshotreader_haspayload(r), 0);
    p = nullptr;
    EXPECT_EQ(snapshotreader_getpayload(r, &p), 0);
    EXPECT_NE(p, nullptr);
    if (p)
        object_free(p);
    object_free(r);
    object_free(mem);
    object_free(w);
}

TEST_F(Snapshots, TakenNamesGetTheDateAndThenACount)
{
    const std::string dir = fresh_folder("names");
    // An empty object is enough, because the search for a free name goes by the file's existence
    // and not its content.
    write_file(dir + "/Lead.kivsnap", "{}");
    write_file(dir + "/Lead_20240305.kivsnap", "{}");
    snapshot_set_today_for_names("20240305");
    // The plain and the dated name are both taken, so the first round gets count 1. Its file stays
    // in the folder, which pushes the second round to count 2.
    for (const char *expect : {"Lead_20240305_1.kivsnap", "Lead_20240305_2.kivsnap"}) {
        t_snapshotwriter *w = lead(dir);
        ASSERT_EQ(snapshotwriter_writefilesnapshot(w), 0);
        // Asked after the write, because it is the write that settles on a free name.
        EXPECT_STREQ(snapshotwriter_getfilename(w)->name, expect);
        EXPECT_TRUE(std::filesystem::exists(dir + "/" + expect)) << expect;
        object_free(w);
    }
    // The fixed day is shared by the whole process, so it is given up here to keep later tests
    // from naming files by it.
    snapshot_set_today_for_names(nullptr);
}

TEST_F(Snapshots, OnlyANameWithoutADotGetsTheSuffix)
{
    // Any dot counts as a suffix already present: "Lead.old" stays as it is and does not become
    // "Lead.old.kivsnap".
    const struct {
        const char *in, *out;
    } cases[] = {{"Lead", "Lead.kivsnap"}, {"Lead.kivsnap", "Lead.kivsnap"}, {"Lead.old", "Lead.old"}};
    for (auto c : cases) {
        t_snapshotwriter *w = snapshotwriter_new(gensym("x"), gensym(""), "patcher", "Undefined", 1);
        snapshotwriter_addfileref(w, gensym(c.in), gensym(""), -1);
        EXPECT_STREQ(snapshotwriter_getfilename(w)->name, c.out) << c.in;
        object_free(w);
    }
    // Without a type, no writer is made at all.
    EXPECT_EQ(snapshotwriter_new(gensym("x"), gensym(""), nullptr, "Undefined", 1), nullptr);
}

TEST_F(Snapshots, ValidationOfDictionariesAndFiles)
{
    // Each refused row breaks one thing: a higher version, no name, no file type, or a version
    // given as text. They also lack "minorversion", but that is not the cause, as the list test
    // below reads dictionaries without it.
    const struct {
        const char *json;
        bool valid;
    } cases[] = {
        {R"({"filetype":"VLUSnapshot","version":2,"minorversion":7,"name":"a","type":"patcher"})", true},
        {R"({"filetype":"VLUSnapshot","version":3,"name":"a","type":"patcher"})", false},
        {R"({"filetype":"VLUSnapshot","version":2,"type":"patcher"})", false},
        {R"({"version":2,"name":"a","type":"patcher"})", false},
        {R"({"filetype":"VLUSnapshot","version":"2","name":"a","type":"patcher"})", false},
    };
    for (auto c : cases) {
        t_dictionary *d = dictionary_fromjson(c.json);
        // The text has to parse, so that a null reader afterwards can be put down to validation
        // and not to bad JSON.
        ASSERT_NE(d, nullptr) << c.json;
        t_snapshotreader *r = snapshotreader_from_dictionary(d);
        EXPECT_EQ(r != nullptr, c.valid) << c.json;
        if (r)
            object_free(r);
        object_free(d);
    }
    const std::string dir = fresh_folder("damaged");
    // Cut off inside a string, so the parser fails before any key can be checked.
    write_file(dir + "/broken.kivsnap", "{\"filetype\": \"VLUSnap");
    EXPECT_EQ(snapshotreader_from_filename("broken.kivsnap", folder(dir)), nullptr);
    EXPECT_EQ(snapshotreader_from_filename("missing.kivsnap", folder(dir)), nullptr);
}

TEST_F(Snapshots, ListsFitByTheirEntries)
{
    t_dictionary *empty_list =
        dictionary_fromjson(R"({"filetype":"VLUSnapshot","version":2,"name":"l","type":"list"})");
    t_dictionary *mixed = dictionary_fromjson(
        R"({"filetype":"VLUSnapshot","version":2,"name":"l","type":"list","snapshotlist":{"current_snapshot":0,
        "entries":[{"filetype":"VLUSnapshot","version":2,"name":"a","type":"patcher"},
                   {"filetype":"VLUSnapshot","version":2,"name":"b","type":"other"}]}})");
    t_symbol *patcher = gensym("patcher");
    t_symbol *both[] = {gensym("patcher"), gensym("other")};
    t_snapshotreader *e = snapshotreader_from_dictionary(empty_list);
    t_snapshotreader *m = snapshotreader_from_dictionary(mixed);
    ASSERT_TRUE(e && m);
    // The last argument decides whether a list may pass on account of its entries. A list with
    // none has nothing that fails to fit, so it passes with 1 and is refused with 0.
    EXPECT_EQ(snapshotreader_fitstype(e, 1, &patcher, 1), 1);
    EXPECT_EQ(snapshotreader_fitstype(e, 1, &patcher, 0), 0);
    t_symbol *list = gensym("list");
    // Naming "list" itself as a wanted type needs no look at the entries.
    EXPECT_EQ(snapshotreader_fitstype(e, 1, &list, 0), 1);
    // One entry of an unwanted type refuses the whole list; it passes once both entry types are
    // wanted.
    EXPECT_EQ(snapshotreader_fitstype(m, 1, &patcher, 1), 0);
    EXPECT_EQ(snapshotreader_fitstype(m, 2, both, 1), 1);
    for (auto *o : {(t_object *)e, (t_object *)m, (t_object *)empty_list, (t_object *)mixed})
        object_free(o);
}

TEST_F(Snapshots, FileIdsNameFileOriginAndPosition)
{
    const std::string dir = fresh_folder("ids");
    const short p = folder(dir);
    // The base case: the same arguments must give the same id again, and each line below changes
    // just one of them.
    t_symbol *a = snapshot_createfileid("Lead.kivsnap", p, gensym("synth"), -1);
    EXPECT_EQ(a, snapshot_createfileid("Lead.kivsnap", p, gensym("synth"), -1));
    EXPECT_NE(a, snapshot_createfileid("Lead.kivsnap", p, gensym("drums"), -1));
    EXPECT_NE(a, snapshot_createfileid("Lead.kivsnap", p, gensym("synth"), 0));
    EXPECT_NE(a, snapshot_createfileid("Bass.kivsnap", p, gensym("synth"), -1));
}

TEST_F(Snapshots, AReferenceThatLeavesItsFolderIsRefused)
{
    const std::string dir = fresh_folder("inner");
    std::filesystem::create_directories(dir + "/sub");
    // The target really exists, so the refusals below come from the path leaving "sub" and not
    // from a missing file.
    write_file(dir + "/outside.kivsnap", "{}");
    t_dictionary *d = dictionary_new();
    t_dictionary *ref = dictionary_new();
    dictionary_appendsym(ref, gensym("filename"), gensym("../outside.kivsnap"));
    dictionary_appendsym(ref, gensym("filepath"), gensym(kivtest::absname(dir + "/sub").c_str()));
    // From here the reference belongs to the outer dictionary, which is why only that one is freed
    // at the end.
    dictionary_appenddictionary(d, gensym("fileref"), reinterpret_cast<t_object *>(ref));
    t_symbol *name = nullptr;
    short path = 0;
    EXPECT_EQ(snapshot_getfilenameandvol(d, &name, &path), -1);
    EXPECT_EQ(snapshot_fileexists(d), 0);
    snapshot_deletefile(d);
    // The delete call's outcome is judged on disk: the file outside must still be there.
    EXPECT_TRUE(std::filesystem::exists(dir + "/outside.kivsnap"));
    object_free(d);
}

TEST_F(Snapshots, AFailedWriteKeepsTheOlderFile)
{
    const std::string dir = fresh_folder("keep");
    t_snapshotwriter *w = lead(dir, "Lead");
    ASSERT_EQ(snapshotwriter_writefilesnapshot(w), 0);
    const std::string before = read_file(dir + "/Lead.kivsnap");
    // The temporary file's place is taken by a folder: the write cannot start.
    std::filesystem::create_directories(dir + "/.Lead.kivsnap.writing-" + std::to_string(getpid()));
    // Changes the content to be written, so that a file replaced after all would differ from the
    // copy read before.
    snapshotwriter_setorigin(w, gensym("changed"));
    // The folder made above must have exactly the temporary name the writer uses, process id
    // included; under another name the write would succeed and this check would fail.
    EXPECT_NE(snapshotwriter_saveto(w, "Lead.kivsnap", folder(dir)), 0);
    EXPECT_EQ(read_file(dir + "/Lead.kivsnap"), before);
    object_free(w);
}

} // namespace
