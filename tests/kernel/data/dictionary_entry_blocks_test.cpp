// A dictionary makes each entry as one block holding the entry, its hash-table
// entry and the nodes of both lists. Every path that takes one of those
// records away must free it once and leave the others usable; the memory
// checkers of the sanitizer builds catch a record freed twice or too early.
#include "kiv.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

t_symbol *S(const char *s)
{
    return gensym(s);
}

// A dictionary of keys a..e, the values owned objects where they can be.
t_dictionary *five(bool locking)
{
    t_dictionary *d = locking ? dictionary_new() : dictionary_fromjson("{}");
    if (!d)
        return nullptr;
    dictionary_appendlong(d, S("a"), 1);
    dictionary_appendstring(d, S("b"), "two");
    t_atom av[3];
    for (int i = 0; i < 3; i++)
        atom_setlong(&av[i], i);
    dictionary_appendatoms(d, S("c"), 3, av);
    t_dictionary *inner = dictionary_new();
    dictionary_appendsym(inner, S("x"), S("y"));
    dictionary_appenddictionary(d, S("d"), reinterpret_cast<t_object *>(inner));
    dictionary_appendfloat(d, S("e"), 5.5);
    return d;
}

struct Removal {
    const char *name;
    void (*remove)(t_dictionary *d); // takes "c" away, one way or another
    std::vector<std::string> left;   // keys still in order afterwards
};

const Removal s_removals[] = {
    {"deleteentry",
     [](t_dictionary *d) { EXPECT_EQ(dictionary_deleteentry(d, S("c")), 0); },
     {"a", "b", "d", "e"}},
    {"chuckentry",
     [](t_dictionary *d) {
         t_atomarray *a = nullptr;
         ASSERT_EQ(dictionary_getatomarray(d, S("c"), reinterpret_cast<t_object **>(&a)), 0);
         EXPECT_EQ(dictionary_chuckentry(d, S("c")), 0);
         object_free(a); // the caller owns what was chucked
     },
     {"a", "b", "d", "e"}},
    {"clear", [](t_dictionary *d) { EXPECT_EQ(dictionary_clear(d), 0); }, {}},
    // The table's entry goes alone: the order list still owns the entry.
    {"table key chucked",
     [](t_dictionary *d) { EXPECT_EQ(hashtab_chuckkey(d->entries, S("c")), 0); },
     {"a", "b", "c", "d", "e"}},
    // The order list's node and entry go first, the table's records later.
    {"order node deleted",
     [](t_dictionary *d) { EXPECT_GE(linklist_deleteindex(d->order, 2), 0); },
     {"a", "b", "d", "e"}},
    // Swapping moves elements and ownership, never the nodes' placement.
    {"order swapped then deleted",
     [](t_dictionary *d) {
         EXPECT_EQ(linklist_swap(d->order, 0, 2), 0);
         EXPECT_EQ(dictionary_deleteentry(d, S("c")), 0);
     },
     {"b", "a", "d", "e"}},
    // Reading text into a dictionary hands its old containers to the parsed
    // one, which frees them with itself.
    {"containers replaced",
     [](t_dictionary *d) { EXPECT_EQ(dictionary_deserializeblob(d, 0, "{\"z\": 1}"), 0); },
     {"z"}},
};

class DictionaryEntryBlocks : public ::testing::TestWithParam<bool>
{
};

TEST_P(DictionaryEntryBlocks, EveryRemovalPathFreesEachRecordOnce)
{
    for (const Removal &r : s_removals) {
        SCOPED_TRACE(r.name);
        t_dictionary *d = five(GetParam());
        ASSERT_NE(d, nullptr);
        r.remove(d);
        EXPECT_EQ(dictionary_keys_in_order(d), r.left);
        // What is left still reads and takes new entries.
        dictionary_appendlong(d, S("f"), 6);
        t_atom_long f = 0;
        EXPECT_EQ(dictionary_getlong(d, S("f"), &f), 0);
        EXPECT_EQ(f, 6);
        if (dictionary_hasentry(d, S("a"))) {
            t_atom_long a = 0;
            EXPECT_EQ(dictionary_getlong(d, S("a"), &a), 0);
            EXPECT_EQ(a, 1);
        }
        object_free(d);
    }
}

// A walk that deletes the entry it visits defers the node to the sweep; the
// entry's block lives until both lists have let go of it.
TEST_P(DictionaryEntryBlocks, DeletingDuringAWalk)
{
    t_dictionary *d = five(GetParam());
    ASSERT_NE(d, nullptr);
    struct Walk {
        t_dictionary *d;
        int seen;
    } w{d, 0};
    dictionary_funall(
        d, reinterpret_cast<method>(reinterpret_cast<void (*)()>(+[](t_dictionary_entry *e, Walk *walk) {
            walk->seen++;
            if (e->key == S("b") || e->key == S("d"))
                dictionary_deleteentry(walk->d, e->key);
        })),
        &w);
    EXPECT_EQ(w.seen, 5);
    EXPECT_EQ(dictionary_keys_in_order(d), (std::vector<std::string>{"a", "c", "e"}));
    object_free(d);
}

// An entry the caller keeps by marking its node a reference outlives its
// dictionary and is freed by the caller; the nodes show only the ownership
// bits the caller set.
TEST_P(DictionaryEntryBlocks, AnEntryKeptByTheCallerOutlivesItsDictionary)
{
    t_dictionary *d = five(GetParam());
    ASSERT_NE(d, nullptr);
    t_object *found = nullptr;
    ASSERT_EQ(hashtab_lookup(d->entries, S("a"), &found), 0);
    auto *e = reinterpret_cast<t_dictionary_entry *>(found);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(linklist_getobjptrflags(d->order, e), t_atom_ulong(0));
    linklist_objptrflags(d->order, e, CONTAINER_FLAG_REF);
    EXPECT_EQ(linklist_getobjptrflags(d->order, e), t_atom_ulong(CONTAINER_FLAG_REF));
    object_free(d);
    EXPECT_EQ(dictionary_entry_getkey(e), S("a"));
    t_atom v;
    dictionary_entry_getvalue(e, &v);
    EXPECT_EQ(atom_getlong(&v), 1);
    object_free(e);
}

// A read dictionary of a few slots, its slot lists made as keys arrive:
// each path that empties or replaces its slot lists frees every one once.
TEST(DictionaryEntryBlocks, ReadDictionariesWithSeveralSlotLists)
{
    for (int n : {12, 30, 47}) {
        std::string text = "{";
        for (int i = 0; i < n; i++)
            text += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": " + std::to_string(i);
        text += "}";
        for (int path = 0; path < 3; path++) {
            SCOPED_TRACE(std::to_string(n) + " keys, path " + std::to_string(path));
            t_dictionary *d = dictionary_fromjson(text.c_str());
            ASSERT_NE(d, nullptr);
            EXPECT_GT(d->entries->slotcount, 1);
            for (int i = 0; i < n; i += 2)
                EXPECT_EQ(dictionary_deleteentry(d, S(("k" + std::to_string(i)).c_str())), 0);
            EXPECT_EQ(dictionary_getentrycount(d), n / 2);
            if (path == 1) {
                EXPECT_EQ(dictionary_clear(d), 0);
            } else if (path == 2) {
                EXPECT_EQ(dictionary_deserializeblob(d, 0, "{\"z\": 1}"), 0);
            }
            dictionary_appendlong(d, S("late"), 1);
            EXPECT_TRUE(dictionary_hasentry(d, S("late")));
            object_free(d);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LockingAndRead, DictionaryEntryBlocks, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &i) {
                             return i.param ? "Locking" : "Read";
                         });

} // namespace
