// Patcher documents from files, buffers and device files, against a
// stand-in patcher class that records the dictionary it is made from: what
// the loader writes into the document, the errors of damaged files, the
// parse cache of one load, and the blocks of device files.
#include "model/document/patcher_load.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// What one patcher was made from.
struct Made {
    std::string marker;   // the document's own "marker" entry
    std::string ns;       // "classnamespace"
    std::string filename; // "filename", empty when absent
    long vol = 0;         // "vol"
    long arguments = -1;  // count of "arguments", -1 when absent
    bool empty = false;   // made without a dictionary
};
// Filled by fake_new in creation order, so an index is the number of the load within a test. SetUp
// empties it, and entries outlive the patchers they describe.
std::vector<Made> g_made;

// The object header has to come first, since the pointer is passed around as a plain t_object.
// Nothing else is stored here; what the tests check goes to g_made.
struct t_fakepatcher {
    t_object ob;
};

// Constructor in the A_GIMME form: the loader passes its dictionary as an object atom in argv[0],
// and this copies out the entries the tests compare.
void *fake_new(t_symbol *, long argc, t_atom *argv)
{
    // Looked up at the first creation, by which time SetUpTestSuite has registered the class, and
    // then kept for the process.
    static t_kivclass *c = nullptr;
    if (!c)
        c = class_findbyname(gensym("nobox"), gensym("jpatcher"));
    auto *x = static_cast<t_fakepatcher *>(object_alloc(c));
    Made m;
    if (argc < 1 || atom_gettype(argv) != A_OBJ) {
        m.empty = true;
    } else {
        auto *d = reinterpret_cast<t_dictionary *>(atom_getobj(argv));
        // Reused for each lookup. It is read only after a lookup returns 0, so a missing key
        // leaves the field at its default instead of repeating the previous value.
        t_symbol *s = nullptr;
        if (dictionary_getsym(d, gensym("marker"), &s) == 0)
            m.marker = s->name;
        if (dictionary_getsym(d, gensym("classnamespace"), &s) == 0)
            m.ns = s->name;
        if (dictionary_getsym(d, gensym("filename"), &s) == 0)
            m.filename = s->name;
        t_atom_long v = 0;
        if (dictionary_getlong(d, gensym("vol"), &v) == 0)
            m.vol = long(v);
        long ac = 0;
        t_atom *av = nullptr;
        // Only the count is kept. A missing entry stays at -1, which tells it apart from an entry
        // holding an empty list.
        if (dictionary_getatoms(d, gensym("arguments"), &ac, &av) == 0)
            m.arguments = ac;
    }
    g_made.push_back(m);
    return x;
}

class PatcherLoad : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // The class registry lasts as long as the process, so a repeated run of the suite finds
        // the class already there and must not register it twice.
        if (!class_findbyname(gensym("nobox"), gensym("jpatcher"))) {
            t_kivclass *c = class_new("jpatcher", as_method(fake_new), nullptr, long(sizeof(t_fakepatcher)),
                                      nullptr, A_GIMME, 0);
            class_register(gensym("nobox"), c);
        }
        patcher_load_init();
    }

    void SetUp() override
    {
        // The process id keeps test programs running at the same time out of each other's files.
        // Tests of one process share the path, one after another, and TearDown removes it.
        dir = fs::temp_directory_path() / ("kiv_patcher_load_" + std::to_string(getpid()));
        fs::create_directories(dir / "a");
        fs::create_directories(dir / "b");
        g_made.clear();
        // Called for its effect: rows left by earlier work are dropped, so the exact error counts
        // below belong to the test itself.
        console_rows();
    }
    void TearDown() override
    {
        for (t_object *x : made)
            object_free(x);
        fs::remove_all(dir);
    }

    // A document padded past the 256 bytes that recognition reads.
    static std::string doc(const std::string &marker, const std::string &extra = "")
    {
        // The extra text lands directly after the marker's value, so it must begin with a comma
        // and must not end with one. The 300 characters of padding alone exceed the 256 bytes.
        return "{\n\t\"patcher\" : {\n\t\t\"marker\" : \"" + marker + "\"" + extra + ",\n\t\t\"pad\" : \"" +
               std::string(300, 'x') + "\"\n\t}\n}\n";
    }

    short write(const std::string &sub, const std::string &name, const std::string &text)
    {
        const fs::path folder = sub.empty() ? dir : dir / sub;
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before its path is looked up. An existing file is replaced, which lets tests reuse a
        // name.
        std::ofstream(folder / name, std::ios::binary) << text;
        int16_t id = 0;
        char file[MAX_FILENAME_CHARS];
        const std::string full = (folder / name).string();
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_EQ(path_frompathname(full.c_str(), &id, file), 0) << full;
        return id;
    }

    t_object *load(const char *name, short id, long argc = 0, t_atom *argv = nullptr)
    {
        // A refused load gives null and is not recorded; a patcher that was made belongs to the
        // fixture, which frees it in TearDown.
        t_object *x = jpatcher_load(name, id, argc, argv);
        if (x)
            made.push_back(x);
        return x;
    }

    fs::path dir;
    std::vector<t_object *> made;
};

TEST_F(PatcherLoad, ADocumentIsCompletedWithItsFileFolderArgumentsAndNamespace)
{
    // The document brings its own namespace and one argument, so the checks can tell replacing
    // from merging: two arguments are expected, not one or three.
    const short id =
        write("", "one.kivpat", doc("first", ",\n\t\t\"classnamespace\" : \"dsp\", \"arguments\" : [9]"));
    t_atom args[2];
    atom_setlong(args, 1);
    atom_setsym(args + 1, gensym("two"));
    ASSERT_NE(load("one.kivpat", id, 2, args), nullptr);
    ASSERT_EQ(g_made.size(), 1u);
    EXPECT_EQ(g_made[0].marker, "first");
    EXPECT_EQ(g_made[0].ns, "box"); // the load's namespace replaces the document's
    EXPECT_EQ(g_made[0].filename, "one.kivpat");
    EXPECT_EQ(g_made[0].vol, id);
    EXPECT_EQ(g_made[0].arguments, 2);

    // Without arguments the document's own are dropped too.
    g_made.clear();
    ASSERT_NE(load("one.kivpat", id), nullptr);
    EXPECT_EQ(g_made[0].arguments, -1);
}

TEST_F(PatcherLoad, DamagedFilesSayWhyNamingTheFileAndMakeNothing)
{
    struct Case {
        const char *label;
        std::string text;
        std::vector<std::string> errors; // leading parts of the error rows, in order
    };
    // Spaces lengthen each text past the recognised head without changing what the JSON means.
    const std::string pad(300, ' ');
    // Each text has "patcher" near its start, so recognition by the head alone can't sort it out.
    // The truncated one is cut at 290 bytes: its padding string starts at byte 48, so the text
    // ends inside that string, with the braces still open.
    const std::vector<Case> cases = {
        {"not json",
         "\"patcher\" is what this says, but it is plain text" + pad,
         {"error parsing patcher file bad.kivpat", ""}},
        {"truncated", doc("cut").substr(0, 290), {"error parsing patcher file bad.kivpat", ""}},
        {"patcher of the wrong type",
         "{ \"patcher\" : 5, \"pad\" : \"" + pad + "\" }",
         {"patcher file bad.kivpat missing patcher!"}},
        {"top level array", "[ \"patcher\", \"" + pad + "\" ]", {"patcher file bad.kivpat missing patcher!"}},
        {"no patcher entry",
         "{ \"other\" : { \"patcher\" : 1 }, \"pad\" : \"" + pad + "\" }",
         {"patcher file bad.kivpat missing patcher!"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const short id = write("", "bad.kivpat", c.text);
        console_rows();
        EXPECT_EQ(load("bad.kivpat", id), nullptr);
        // The list isn't cleared between cases, so this also shows that no earlier case made a
        // patcher.
        EXPECT_TRUE(g_made.empty());
        const std::vector<std::string> errors = console_texts(POST_LEVEL_ERROR);
        ASSERT_EQ(errors.size(), c.errors.size());
        // rfind with position 0 tests for a prefix only, leaving the rest of each message free to
        // vary.
        for (size_t i = 0; i < errors.size(); i++)
            EXPECT_EQ(errors[i].rfind(c.errors[i], 0), 0u) << errors[i];
    }
}

TEST_F(PatcherLoad, ShortFilesArePatchersTooAndHugeOnesAreRefused)
{
    // A document on one line, shorter than the head that is looked at.
    const short id = write("", "short.kivpat", "{ \"patcher\" : { \"boxes\" : [ ], \"lines\" : [ ] } }");
    EXPECT_EQ(jpatcher_dictionaryfile_isjpatcher("short.kivpat", id), 1);
    // The fixture frees what it made.
    EXPECT_NE(load("short.kivpat", id), nullptr);
    EXPECT_TRUE(console_texts(POST_LEVEL_ERROR).empty());
    write("", "tiny.txt", "{ \"notes\" : 1 }");
    // The id from the first write still serves, since both files are in the same folder.
    EXPECT_EQ(jpatcher_dictionaryfile_isjpatcher("tiny.txt", id), 0);

    // A 100 MB file whose head looks like a patcher is not read whole.
    write("", "huge.kivpat", doc("huge"));
    // Growing the file appends zero bytes and leaves the document at its start, so the head still
    // looks like a patcher while the size is 104857600 bytes.
    fs::resize_file(dir / "huge.kivpat", 100u * 1024 * 1024);
    EXPECT_EQ(load("huge.kivpat", id), nullptr);
    const std::vector<std::string> errors = console_texts(POST_LEVEL_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("can't load patcher: huge.kivpat is too large", 0), 0u) << errors[0];
}

TEST_F(PatcherLoad, OneLoadReadsEachFileOnceAndKeepsFoldersApart)
{
    // Same file name in two folders: a cache keyed by name alone would hand the second folder the
    // first one's document.
    const short a = write("a", "abs.kivpat", doc("a-first"));
    const short b = write("b", "abs.kivpat", doc("b-first"));
    jpatcher_bulk_load_begin();
    for (int i = 0; i < 10; i++)
        ASSERT_NE(load("abs.kivpat", a), nullptr);
    // Changed on disk during the load: the parsed document stands.
    write("a", "abs.kivpat", doc("a-second"));
    ASSERT_NE(load("abs.kivpat", a), nullptr);
    ASSERT_NE(load("abs.kivpat", b), nullptr);
    // Twelve loads so far but two entries, one for each folder's file.
    EXPECT_EQ(jpatcher_parsecache_count(), 2);
    jpatcher_bulk_load_end();
    // Outside a bulk load there is no cache to count, reported as -1 rather than 0.
    EXPECT_EQ(jpatcher_parsecache_count(), -1);
    ASSERT_NE(load("abs.kivpat", a), nullptr); // after the load: read again
    // Ten loads in the loop, one after the rewrite, one from the other folder and one after the
    // end: 13. Indexes 0 to 10 are therefore the first folder's cached document.
    ASSERT_EQ(g_made.size(), 13u);
    for (int i = 0; i < 11; i++)
        EXPECT_EQ(g_made[size_t(i)].marker, "a-first");
    EXPECT_EQ(g_made[11].marker, "b-first");
    EXPECT_EQ(g_made[12].marker, "a-second");
}

TEST_F(PatcherLoad, BuffersMakePatchersAndAnEmptyBufferAnEmptyPatcher)
{
    const std::string text = doc("buffered");
    t_object *x = jpatcher_load_frombuffer(nullptr, 0, text.c_str(), long(text.size()), 0, nullptr);
    ASSERT_NE(x, nullptr);
    made.push_back(x);
    t_object *e = jpatcher_load_frombuffer(nullptr, 0, "", 0, 0, nullptr);
    ASSERT_NE(e, nullptr);
    made.push_back(e);
    ASSERT_EQ(g_made.size(), 2u);
    EXPECT_EQ(g_made[0].marker, "buffered");
    EXPECT_EQ(g_made[0].filename, ""); // no name: no file recorded
    EXPECT_TRUE(g_made[1].empty);
    t_object *y = lowload_jpatcher_frombuffer(text.c_str(), long(text.size()));
    ASSERT_NE(y, nullptr);
    made.push_back(y);
}

// Builds one block: four tag characters, the data's length as four bytes with the lowest first,
// then the data. For "xyz" the length bytes are 3, 0, 0, 0. The tag must have at least four
// characters.
std::string block(const char *tag, const std::string &data)
{
    std::string b(tag, 4);
    const uint32_t n = uint32_t(data.size());
    for (int i = 0; i < 4; i++)
        b.push_back(char((n >> (8 * i)) & 0xff));
    return b + data;
}

TEST_F(PatcherLoad, DeviceFilesGiveThePatcherBlockAfterTheKindBlock)
{
    const std::string json = doc("device");
    struct Case {
        const char *label;
        std::string bytes;
        bool loads;
    };
    // The cut case keeps 100 bytes of the patcher block: 8 of header and 92 of data, fewer than
    // its length announces. The last case announces 0x7fffffff bytes with none following.
    const std::vector<Case> cases = {
        {"kind, other, patcher", block("okpf", "aaaa") + block("junk", "xyz") + block("ptch", json), true},
        {"no kind block", block("ptch", json), false},
        {"patcher before kind", block("ptch", json) + block("okpf", "mmmm"), false},
        {"patcher cut short", block("okpf", "iiii") + block("ptch", json).substr(0, 100), false},
        {"length beyond the file", block("okpf", "iiii") + std::string("ptch\xff\xff\xff\x7f", 8), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const short id = write("", "dev.okvd", c.bytes);
        t_handle h = nullptr;
        EXPECT_EQ(loader_loadokvd_tohandle("dev.okvd", id, &h), c.loads ? 0 : -1);
        if (c.loads) {
            ASSERT_NE(h, nullptr);
            // The handle's size must equal the data's length exactly, so neither the block header
            // nor a terminator may be counted in it.
            EXPECT_EQ(std::string(*h, size_t(sysmem_handlesize(h))), json);
            t_object *x = lowload_jpatcher_fromokvd_data("dev.okvd", *h, sysmem_handlesize(h), nullptr);
            ASSERT_NE(x, nullptr);
            made.push_back(x);
            EXPECT_EQ(g_made.back().marker, "device");
        }
        // The caller owns the handle. The test is on the pointer, not on the expected result, so a
        // handle given despite a failure is freed too.
        if (h)
            sysmem_freehandle(h);
    }
}

// Editors on other systems begin a saved document with a UTF-8 byte-order
// mark: such a patcher opens from its file, from a device file's block and
// from a buffer.
TEST_F(PatcherLoad, ADocumentWithAByteOrderMarkOpens)
{
    const std::string marked = "\xEF\xBB\xBF" + doc("marked");
    const short id = write("", "marked.kivpat", marked);
    ASSERT_NE(load("marked.kivpat", id), nullptr);
    write("", "marked.okvd", block("okpf", "aaaa") + block("ptch", marked));
    t_handle h = nullptr;
    // Fatal on failure, because the handle is dereferenced on the next line.
    ASSERT_EQ(loader_loadokvd_tohandle("marked.okvd", id, &h), 0);
    t_object *x = lowload_jpatcher_fromokvd_data("marked.okvd", *h, sysmem_handlesize(h), nullptr);
    // Freed before the check below, so a failing assertion can't leave the handle behind; the
    // patcher must not depend on this text once made.
    sysmem_freehandle(h);
    ASSERT_NE(x, nullptr);
    made.push_back(x);
    t_object *y = jpatcher_load_frombuffer(nullptr, 0, marked.c_str(), long(marked.size()), 0, nullptr);
    ASSERT_NE(y, nullptr);
    made.push_back(y);
    // One patcher for each way in: file, device block and buffer. Checking the count first keeps
    // the loop from passing on a shorter list.
    ASSERT_EQ(g_made.size(), 3u);
    for (const Made &m : g_made)
        EXPECT_EQ(m.marker, "marked");
    EXPECT_TRUE(console_texts(POST_LEVEL_ERROR).empty());
}

} // namespace
