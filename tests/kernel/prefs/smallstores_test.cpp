// The small stores: simple preferences written once per main-thread turn,
// an unreadable file kept aside; defaults scoped through patcher chains and
// to all patchers; the cache folder's index.
#include "kernel/files/files_test_support.h"

#include "kiv.h"
#include "kiv_dictfiles.h"
#include "kiv_prefs.h"
#include "kiv_smallstores.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{

using kivtest::read_file;
using kivtest::write_file;

// Exercises three small stores: simple preferences written to disk after the turn, defaults looked
// up through a chain of parent patchers, and the index of the cache folder. Each test drives the
// store through its public calls and then checks the results, reading back the written JSON for
// the two stores kept on disk. This constant exists for its side effect: the comma expression
// calls scratch() during static initialisation, before any test runs, so that paths are looked up
// in the scratch account.
const int s_home = (kivtest::scratch(), 0);

// Creates the preferences folder if needed and gives the full path of a file in it. The buffer
// starts out empty, so a failed lookup returns an empty string, which the caller checks.
std::string prefs_file(const char *name)
{
    int16_t path = 0;
    char abs[MAX_PATH_CHARS] = "";
    if (preferences_path(nullptr, 1, &path) == 0)
        path_toabsolutesystempath(path, name, abs);
    return abs;
}

TEST(SimplePreferences, AnUnreadableFileIsKeptAsideAndStoresAreWrittenOncePerTurn)
{
    const std::string file = prefs_file("kivsimplepreferences.json");
    ASSERT_FALSE(file.empty());
    // The broken file has to be in place before the store is initialised, since that is when it is
    // read. The store must still offer a usable, empty dictionary.
    write_file(file, "{ this is not json");
    simpleprefs_init();
    t_dictionary *d = simpleprefs_dictionary();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(dictionary_getentrycount(d), 0);
    EXPECT_EQ(read_file(file + ".unreadable"), "{ this is not json");
    // Nothing is written until a store; ten stores make one write after the turn.
    EXPECT_EQ(read_file(file), "{ this is not json");
    for (int i = 0; i < 10; i++)
        dictionary_appendlong(d, gensym(("key" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(read_file(file), "{ this is not json");
    // Runs the deferred work of this turn, including the pending write. Until then the old file
    // contents must be untouched.
    sched_dequeue();
    t_dictionary *back = dictionary_fromjson(read_file(file).c_str());
    ASSERT_NE(back, nullptr);
    t_atom_long v = 0;
    // key9 is the last of the ten stores, so finding 9 in the file shows that the write took in
    // the stores up to the end of the loop.
    EXPECT_EQ(dictionary_getlong(back, gensym("key9"), &v), 0);
    EXPECT_EQ(v, 9);
    object_free(back);
    // A removal alone writes nothing.
    std::filesystem::remove(file);
    // The file was deleted first, so any write caused by the removal would make it appear again.
    dictionary_deleteentry(d, gensym("key0"));
    sched_dequeue();
    EXPECT_FALSE(std::filesystem::exists(file));
}

// A minimal object with a parent link. The object header has to be the first member, because the
// object system treats a pointer to the struct as a pointer to the header.
struct Node {
    t_object ob;
    t_object *parent;
};

t_kivclass *node_class()
{
    // The static local registers the class once, however many nodes are allocated.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("kvscopednode", nullptr, nullptr, sizeof(Node), nullptr, 0);
        // The lookup knows nothing of Node; it climbs through the parentpatcher attribute, which
        // is mapped here onto the parent field.
        class_addattr(k, attr_offset_new("parentpatcher", gensym("object"), 0, nullptr, nullptr, offsetof(Node, parent)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST(ScopedDefaults, ThroughThreeLevelsAndForAllPatchers)
{
    Node *top = static_cast<Node *>(object_alloc(node_class()));
    top->parent = nullptr;
    Node *mid = static_cast<Node *>(object_alloc(node_class()));
    mid->parent = &top->ob;
    Node *low = static_cast<Node *>(object_alloc(node_class()));
    low->parent = &mid->ob;
    Node *leaf = static_cast<Node *>(object_alloc(node_class()));
    leaf->parent = &low->ob;
    t_symbol *name = gensym("kvwidth");
    t_atom v[2], out[PATCHER_DEFAULT_MAXATOMS];
    long n = -1;
    EXPECT_EQ(patcher_getdefault(&leaf->ob, name, &n, out), -1);
    // A failed lookup leaves the count as it was, here the -1 set beforehand.
    EXPECT_EQ(n, -1);
    atom_setlong(v, 100);
    patcher_setdefault(&top->ob, name, 1, v);
    // The value sits three steps up: leaf, low, mid, top. A value on the leaf itself, set next,
    // hides it.
    EXPECT_EQ(patcher_getdefault(&leaf->ob, name, &n, out), 0);
    EXPECT_EQ(atom_getlong(out), 100);
    atom_setlong(v, 7);
    atom_setlong(v + 1, 8);
    patcher_setdefault(&leaf->ob, name, 2, v);
    EXPECT_EQ(patcher_getdefault(&leaf->ob, name, &n, out), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(atom_getlong(out + 1), 8);
    // Scope -1: any patcher without its own value in its chain, and none at all.
    t_object *all = reinterpret_cast<t_object *>(-1);
    Node *other = static_cast<Node *>(object_alloc(node_class()));
    other->parent = nullptr;
    // This node has no parent, so the value stored on top is out of its reach until one is set for
    // all patchers.
    EXPECT_EQ(patcher_getdefault(&other->ob, name, &n, out), -1);
    atom_setlong(v, 42);
    patcher_setdefault(all, name, 1, v);
    EXPECT_EQ(patcher_getdefault(&other->ob, name, &n, out), 0);
    EXPECT_EQ(atom_getlong(out), 42);
    EXPECT_EQ(patcher_getdefault(nullptr, name, &n, out), 0);
    EXPECT_EQ(atom_getlong(out), 42);
    // Removal looks at the given patcher alone and doesn't climb: mid inherits 100 from top but
    // holds nothing itself, so the answer is -1.
    EXPECT_EQ(patcher_removedefault(&mid->ob, name), -1);
    EXPECT_EQ(patcher_removedefault(&leaf->ob, name), 0);
    patcher_getdefault(&leaf->ob, name, &n, out);
    // With its own value gone the leaf sees 100 from top and not 42, so the chain takes precedence
    // over the value for all patchers.
    EXPECT_EQ(atom_getlong(out), 100);
    // A value too long for the documented maximum is refused.
    std::vector<t_atom> big(PATCHER_DEFAULT_MAXATOMS + 1);
    for (t_atom &a : big)
        atom_setlong(&a, 1);
    // One atom over the maximum is refused as a whole. The limit lets callers pass an output array
    // of fixed size, as out is here.
    EXPECT_EQ(patcher_setdefault(&top->ob, name, static_cast<long>(big.size()), big.data()), -1);
    for (Node *x : {leaf, low, mid, top, other})
        object_free(x);
}

TEST(FileCache, TheIndexRecordsUseAndTheSourceFilesDate)
{
    const short cache = kivcache_getpath();
    ASSERT_NE(cache, 0);
    t_symbol *key = gensym("kvthumb");
    EXPECT_EQ(kivcache_checkfile(key, 0, nullptr), 0);
    const std::string dir = kivtest::fresh_folder("cachesrc");
    write_file(dir + "/source.png", "one");
    int16_t src = 0;
    char name[MAX_FILENAME_CHARS];
    path_frompathname((dir + "/").c_str(), &src, name);
    kivcache_usefile(key, src, "source.png");
    // Without a source the check asks whether the key is known; with a source it also compares the
    // file's date with the recorded one.
    EXPECT_EQ(kivcache_checkfile(key, 0, nullptr), 1);
    EXPECT_EQ(kivcache_checkfile(key, src, "source.png"), 1);
    char abs[MAX_PATH_CHARS];
    path_toabsolutesystempath(cache, "cacheinfo.json", abs);
    // The index is read from disk straight after the use, with no deferred work run in between, so
    // the entry has to be written at once.
    t_dictionary *index = dictionary_fromjson(read_file(abs).c_str());
    ASSERT_NE(index, nullptr);
    EXPECT_TRUE(dictionary_hasentry(index, key));
    object_free(index);
    // The source changes: no longer current until it is used again.
    std::filesystem::last_write_time(dir + "/source.png",
                                     std::filesystem::last_write_time(dir + "/source.png") - std::chrono::hours(2));
    EXPECT_EQ(kivcache_checkfile(key, src, "source.png"), 0);
    kivcache_usefile(key, src, "source.png");
    EXPECT_EQ(kivcache_checkfile(key, src, "source.png"), 1);
}

} // namespace
