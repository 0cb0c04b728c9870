/*
 * Checks a hash table built as an array of slot lists: its slot count, how values are stored,
 * replaced, found and removed, who frees them, and what attached clients are told. Helpers make
 * probe objects that raise a counter when freed, so ownership is read from that counter. Besides
 * calling the table, the tests look into its slots and entries, finding a slot as the key's
 * address modulo the slot count. The later tests compare the values the table keeps on the side
 * with those a walk of its lists finds.
 */
#include "kiv.h"
#include "kernel/data/hashtab_internal.h"
#include "tests/support/counting_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

// Hands out the object header inside a new probe. The counter behind frees must outlive the probe,
// since it is raised when the probe is freed; with null nothing is counted.
t_object *probe(int *frees = nullptr)
{
    return &probe_make(0, frees)->ob;
}

// Casts the header back to the whole probe, so it may be given only objects that probe() made.
int pokes(t_object *o)
{
    return reinterpret_cast<Probe *>(o)->pokes;
}

// The prefix keeps these symbols apart from names used elsewhere. Equal names give the same
// symbol, so a key can be made again at each use instead of being stored.
t_symbol *key(const std::string &name)
{
    return gensym(("hashtab_test." + name).c_str());
}

TEST(Hashtab, SlotCountIsOdd)
{
    struct Case {
        t_atom_long asked;
        t_atom_long slots;
    };
    // Zero and negative requests give the default of 59. An even number is raised to the next odd
    // one, as 10 to 11 and 100 to 101, and an odd one is taken as it is.
    const Case cases[] = {{0, 59}, {-3, 59}, {10, 11}, {7, 7}, {2, 3}, {1, 1}, {100, 101}};
    for (const Case &c : cases) {
        t_hashtab *x = hashtab_new(c.asked);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->slotcount, c.slots) << "asked for " << c.asked;
        // Every slot is reachable: keys 0 .. slots-1 land in distinct slots.
        for (t_atom_long k = 0; k < c.slots; ++k)
            hashtab_storelong(x, reinterpret_cast<t_symbol *>(k), k * 10);
        // A slot has no list until a key lands in it, so counting the non-null slots shows how
        // many were hit. If two keys shared a slot, the count would fall short.
        t_atom_long used = 0;
        for (t_atom_long s = 0; s < x->slotcount; ++s)
            used += x->slots[s] != nullptr;
        EXPECT_EQ(used, c.slots);
        object_free(x);
    }
}

TEST(Hashtab, StoresAndLooksUpSymbolAndPointerKeys)
{
    t_hashtab *x = hashtab_new(0);
    int frees = 0;
    t_object *a = probe(&frees);
    int local = 0;
    // Keys are compared by address alone, so the address of a local variable serves as well as a
    // symbol.
    t_symbol *pointer_key = reinterpret_cast<t_symbol *>(&local);

    EXPECT_EQ(hashtab_store(x, key("a"), a), 0);
    // The number itself is held in the place of the value pointer, so it must come back with its
    // sign.
    EXPECT_EQ(hashtab_storelong(x, pointer_key, -42), 0);
    EXPECT_EQ(hashtab_storesym(x, key("sym"), gensym("value")), 0);
    EXPECT_EQ(hashtab_storelong(x, nullptr, 7), 0); // the null key lives in slot 0
    ASSERT_NE(x->slots[0], nullptr);
    EXPECT_EQ(hashtab_getsize(x), 4);

    t_object *value = nullptr;
    EXPECT_EQ(hashtab_lookup(x, key("a"), &value), 0);
    EXPECT_EQ(value, a);
    t_atom_long number = 0;
    EXPECT_EQ(hashtab_lookuplong(x, pointer_key, &number), 0);
    EXPECT_EQ(number, -42);
    EXPECT_EQ(hashtab_lookuplong(x, nullptr, &number), 0);
    EXPECT_EQ(number, 7);
    t_symbol *s = nullptr;
    EXPECT_EQ(hashtab_lookupsym(x, key("sym"), &s), 0);
    EXPECT_EQ(s, gensym("value"));

    // Set to a real object first, so that the null below proves the failed lookup cleared it.
    value = a;
    EXPECT_EQ(hashtab_lookup(x, key("absent"), &value), -1);
    EXPECT_EQ(value, nullptr);
    // Without a place for the value the lookup fails even though the key is there.
    EXPECT_EQ(hashtab_lookup(x, key("a"), nullptr), -1);
    t_hashtab_entry *entry = nullptr;
    EXPECT_EQ(hashtab_lookupentry(x, key("a"), &entry), 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->key, key("a"));
    EXPECT_EQ(entry->parent, x);

    // The table owned the probe, so the delete frees it. The second delete finds no entry, returns
    // -1 and leaves the size at 3.
    EXPECT_EQ(hashtab_delete(x, key("a")), 0);
    EXPECT_EQ(frees, 1);
    EXPECT_EQ(hashtab_delete(x, key("a")), -1);
    EXPECT_EQ(hashtab_getsize(x), 3);
    object_free(x);
}

TEST(Hashtab, ReplacingReleasesTheOldValue)
{
    t_hashtab *x = hashtab_new(13);
    // The counter first belongs to the one probe that must be freed by a replacement; kept is
    // shared by all the probes that must survive the table.
    int first = 0, kept = 0;
    t_object *p1 = probe(&first);
    t_object *p2 = probe(&kept);
    hashtab_store(x, key("k"), p1);
    hashtab_store(x, key("k"), p2);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(hashtab_getsize(x), 1);

    // Storing the value already held keeps it alive.
    hashtab_store(x, key("k"), p2);
    t_object *value = nullptr;
    hashtab_lookup(x, key("k"), &value);
    EXPECT_EQ(value, p2);
    // Releasing the old value without comparing it with the new one would free p2 here and leave
    // the entry pointing at freed memory.
    EXPECT_EQ(kept, 0);

    // The safe store swaps the value only: nothing released, flags kept.
    t_object *p3 = probe(&kept);
    // From here p2 is no longer in the table and has not been freed, so the test owns it and frees
    // it in the loop at the end.
    EXPECT_EQ(hashtab_store_safe(x, key("k"), p3), 0);
    EXPECT_EQ(kept, 0);
    hashtab_lookup(x, key("k"), &value);
    EXPECT_EQ(value, p3);
    t_object *p4 = probe(&kept);
    t_object *p5 = probe(&kept);
    hashtab_storeflags(x, key("ref"), p4, CONTAINER_FLAG_REF);
    hashtab_store_safe(x, key("ref"), p5);
    EXPECT_EQ(hashtab_getkeyflags(x, key("ref")), CONTAINER_FLAG_REF);

    // With reference flags on the table, replacing and freeing free nothing.
    hashtab_flags(x, CONTAINER_FLAG_REF);
    // The flag applies to entries stored before it was set as well: p3 was stored as owned, yet
    // replacing it with p6 does not free it.
    t_object *p6 = probe(&kept);
    hashtab_store(x, key("k"), p6);
    object_free(x);
    EXPECT_EQ(kept, 0);
    // Five frees counted here, after none before, show that each of the five probes was still
    // alive when the table was gone.
    for (t_object *p : {p2, p3, p4, p5, p6})
        object_free(p);
    EXPECT_EQ(kept, 5);
}

TEST(Hashtab, NoSearchStoreAddsASecondEntry)
{
    t_hashtab *x = hashtab_new(0);
    hashtab_storelong(x, key("dup"), 1);
    // The flag skips the search for a held key, so the entry is added instead of replacing the
    // first. The value 2 is no object, which is why CONTAINER_FLAG_DATA goes with it.
    EXPECT_EQ(hashtab_storeflags(x, key("dup"), reinterpret_cast<t_object *>(2),
                                 CONTAINER_FLAG_DATA | HASHTAB_FLAG_NOSEARCH),
              0);
    EXPECT_EQ(hashtab_getsize(x), 2);
    t_atom_long v = 0;
    // Lookup stops at the first entry in the list, so the older value 1 is found.
    hashtab_lookuplong(x, key("dup"), &v);
    EXPECT_EQ(v, 1);
    // The search-suppressing bit is an instruction, not an entry flag.
    t_linklist *slot = x->slots[reinterpret_cast<uintptr_t>(key("dup")) % 59];
    // The table was made with the default 59 slots, hence the modulus above. New entries go to the
    // end of their list, so the last one is the second store.
    auto *second = static_cast<t_hashtab_entry *>(linklist_getindex(slot, linklist_getsize(slot) - 1));
    EXPECT_EQ(second->flags, CONTAINER_FLAG_DATA);
    object_free(x);
}

TEST(Hashtab, OwnershipFlagsDecideWhatIsFreed)
{
    // The first, third and fourth operations release what the table owns; the two chucks let the
    // values go without freeing them.
    enum Op { del, chuckkey, clear, free_table, chuck_table };
    struct Case {
        const char *what;
        t_atom_long tableflags;
        t_atom_long entryflags;
        Op op;
        bool freed;
    };
    // Each row gives flags for the table, flags for the entry and one operation. Either set of
    // flags is enough to protect the value; a free happens only when both are 0 and the operation
    // is not a chuck.
    const Case cases[] = {
        {"owned, deleted", 0, 0, del, true},
        {"owned, cleared", 0, 0, clear, true},
        {"owned, table freed", 0, 0, free_table, true},
        {"owned, key chucked", 0, 0, chuckkey, false},
        {"owned, table chucked", 0, 0, chuck_table, false},
        {"reference table, deleted", CONTAINER_FLAG_REF, 0, del, false},
        {"reference table, freed", CONTAINER_FLAG_REF, 0, free_table, false},
        {"data table, cleared", CONTAINER_FLAG_DATA, 0, clear, false},
        {"reference entry, deleted", 0, CONTAINER_FLAG_REF, del, false},
        {"data entry, table freed", 0, CONTAINER_FLAG_DATA, free_table, false},
        {"reference entry, key chucked", 0, CONTAINER_FLAG_REF, chuckkey, false},
    };
    for (const Case &c : cases) {
        // Table, probe and counter are new for each row, so the count can be compared with 0 or 1.
        int frees = 0;
        t_hashtab *x = hashtab_new(7);
        hashtab_flags(x, c.tableflags);
        t_object *p = probe(&frees);
        hashtab_storeflags(x, key("owned"), p, c.entryflags);
        switch (c.op) {
        case del:
            EXPECT_EQ(hashtab_delete(x, key("owned")), 0) << c.what;
            break;
        case chuckkey:
            EXPECT_EQ(hashtab_chuckkey(x, key("owned")), 0) << c.what;
            break;
        case clear:
            hashtab_clear(x);
            break;
        case free_table:
            object_free(x);
            // Marks the table as gone, so that the checks after the switch do not touch it.
            x = nullptr;
            break;
        case chuck_table:
            hashtab_chuck(x);
            x = nullptr;
            break;
        }
        EXPECT_EQ(frees, c.freed ? 1 : 0) << c.what;
        if (x) {
            // The entry must be out of the table even when its value was left alone.
            EXPECT_EQ(hashtab_getsize(x), 0) << c.what;
            object_free(x);
        }
        // A value that the table let go is still alive and now belongs to the test.
        if (!c.freed)
            object_free(p);
    }

    // Memory-block tables free their values with sysmem_freeptr, on delete,
    // replacement and free (a leak or a wrong free shows under sanitizers).
    t_hashtab *m = hashtab_new(0);
    hashtab_flags(m, CONTAINER_FLAG_MEMORY);
    hashtab_store(m, key("m1"), static_cast<t_object *>(sysmem_newptr(24)));
    hashtab_store(m, key("m2"), static_cast<t_object *>(sysmem_newptr(24)));
    // This replacement frees the first m2 block; the delete then frees m1 and freeing the table
    // frees the second m2, so each way of releasing a block is used once.
    hashtab_store(m, key("m2"), static_cast<t_object *>(sysmem_newptr(24)));
    hashtab_delete(m, key("m1"));
    object_free(m);
    t_hashtab *e = hashtab_new(0);
    // Here the table has no flags, and the entry's own flag alone must choose sysmem_freeptr.
    hashtab_storeflags(e, key("block"), static_cast<t_object *>(sysmem_newptr(24)), CONTAINER_FLAG_MEMORY);
    object_free(e);
    // Chucking a table leaves every block with the caller, whether the
    // table's flags or the entry's say that the values are blocks.
    void *kept = sysmem_newptr(24);
    void *kept_entry = sysmem_newptr(24);
    t_hashtab *c = hashtab_new(0);
    hashtab_flags(c, CONTAINER_FLAG_MEMORY);
    hashtab_store(c, key("kept"), static_cast<t_object *>(kept));
    hashtab_chuck(c);
    t_hashtab *ce = hashtab_new(0);
    hashtab_storeflags(ce, key("kept"), static_cast<t_object *>(kept_entry), CONTAINER_FLAG_MEMORY);
    hashtab_chuck(ce);
    sysmem_freeptr(kept);
    sysmem_freeptr(kept_entry);
}

TEST(Hashtab, NonObjectValuesAreNeverFreedNorMessaged)
{
    // A block the size of an object header but without the magic.
    static uint64_t plain[4] = {0, 0x1234, 0, 0};
    t_hashtab *x = hashtab_new(0);
    int frees = 0;
    t_object *p = probe(&frees);
    t_object *ref = probe(&frees);
    hashtab_store(x, key("obj"), p);
    hashtab_storeflags(x, key("ref"), ref, CONTAINER_FLAG_REF);
    hashtab_store(x, key("plain"), reinterpret_cast<t_object *>(plain));
    // The number is in the range of a 64-bit address, so a table that took it for an object would
    // read memory that is not its own.
    hashtab_storelong(x, key("number"), 0x7fff12345678);
    hashtab_storesym(x, key("sym"), gensym("hashtab_test.value"));

    // Both probes get the argument 2. A reference entry is spared from freeing, not from messages.
    hashtab_methodall(x, gensym("poke"), reinterpret_cast<void *>(2));
    EXPECT_EQ(pokes(p), 2);
    EXPECT_EQ(pokes(ref), 2);
    EXPECT_EQ(plain[0], 0u);

    int objects = 0;
    hashtab_objfunall(
        x,
        [](void *, void *arg) -> t_atom_long {
            ++*static_cast<int *>(arg);
            return 0;
        },
        &objects);
    // Five entries are stored, but the walk over objects visits just the two probes.
    EXPECT_EQ(objects, 2);

    // The block is static memory, so the delete must drop the entry without trying to free it.
    EXPECT_EQ(hashtab_delete(x, key("plain")), 0);
    object_free(x);
    EXPECT_EQ(frees, 1); // the owned probe; the reference stays
    object_free(ref);
}

TEST(Hashtab, GetKeys)
{
    t_hashtab *x = hashtab_new(0);
    std::vector<t_symbol *> stored;
    for (int i = 0; i < 5; ++i) {
        stored.push_back(key("k" + std::to_string(i)));
        hashtab_storelong(x, stored.back(), i);
    }

    t_symbol *two[2] = {nullptr, nullptr};
    t_symbol **keys = two;
    // With a buffer passed in, count is its capacity on the way in and the number of keys written
    // on the way out. Two of the five keys fit, and keys still points to the caller's array, which
    // must not be freed.
    t_atom_long count = 2;
    EXPECT_EQ(hashtab_getkeys(x, &count, &keys), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(keys, two);
    EXPECT_NE(two[1], nullptr);

    // With a null pointer the call allocates an array for all the keys, and the caller frees it
    // with sysmem_freeptr.
    keys = nullptr;
    count = 0;
    EXPECT_EQ(hashtab_getkeys(x, &count, &keys), 0);
    ASSERT_EQ(count, 5);
    std::vector<t_symbol *> got(keys, keys + count);
    sysmem_freeptr(keys);
    // Keys come back in slot order, which depends on symbol addresses and may change from run to
    // run, so both lists are sorted before they are compared.
    auto by_address = [](t_symbol *a, t_symbol *b) { return a < b; };
    std::sort(got.begin(), got.end(), by_address);
    std::sort(stored.begin(), stored.end(), by_address);
    EXPECT_EQ(got, stored);
    object_free(x);

    t_hashtab *empty = hashtab_new(0);
    keys = two;
    count = 2;
    // For an empty table the pointer is set to null even if the caller brought a buffer, so the
    // buffer has to be remembered elsewhere.
    EXPECT_EQ(hashtab_getkeys(empty, &count, &keys), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(keys, nullptr);
    object_free(empty);
}

struct Walk {
    t_hashtab *table;
    std::vector<std::string> seen;
};

// The name is recorded before the delete, because the entry may not be read once it is gone. The
// delete of c fails on later visits, which does no harm.
t_atom_long record_and_delete(t_hashtab_entry *e, void *arg)
{
    auto *w = static_cast<Walk *>(arg);
    w->seen.push_back(e->key->name);
    // Deleting the visited entry and one that may lie ahead.
    hashtab_delete(w->table, e->key);
    hashtab_delete(w->table, key("c"));
    return 0;
}

// The sorted walk hands over entries, not keys. The result is nonzero when the first name sorts
// before the second or equals it.
t_atom_long name_le(void *a, void *b)
{
    return std::strcmp(static_cast<t_hashtab_entry *>(a)->key->name,
                       static_cast<t_hashtab_entry *>(b)->key->name) <= 0;
}

TEST(Hashtab, WalksMayDeleteEntries)
{
    int frees = 0;
    for (bool sorted : {false, true}) {
        // One slot, so all entries share one list and the deletions meet the walk.
        t_hashtab *x = hashtab_new(1);
        for (const char *k : {"d", "b", "c", "a", "e"})
            hashtab_store(x, key(k), probe(&frees));
        Walk w{x, {}};
        if (sorted)
            hashtab_funall_sorted(x, record_and_delete, &w, name_le);
        else
            hashtab_funall(x, record_and_delete, &w);
        // The first visit deletes c as well, so c is missing from both orders: stored as d b c a
        // e, the plain walk sees d b a e and the sorted one a b d e.
        std::vector<std::string> expect = sorted ? std::vector<std::string>{"a", "b", "d", "e"}
                                                 : std::vector<std::string>{"d", "b", "a", "e"};
        for (auto &s : expect)
            s = "hashtab_test." + s;
        EXPECT_EQ(w.seen, expect) << (sorted ? "sorted" : "storing order");
        EXPECT_EQ(hashtab_getsize(x), 0);
        // The list must be empty too, not just the table's count, so no deleted entry is left
        // behind by the walk.
        EXPECT_EQ(linklist_getsize(x->slots[0]), 0);
        object_free(x);
    }
    // Five probes in each of the two rounds, each freed once.
    EXPECT_EQ(frees, 10);
}

// A table holding far more keys than it has slots finds them as quickly as a
// roomy one; what it answers must not change with that: the walks and the
// keys still go slot by slot in storing order, a key stored twice is still
// found at its first entry, and walks, deletes and clears keep working.
std::vector<t_symbol *> walk_keys(t_hashtab *x)
{
    // The callback is a plain function pointer and can capture nothing, so the vector travels
    // through the argument.
    std::vector<t_symbol *> out;
    hashtab_funall(
        x,
        [](t_hashtab_entry *e, void *arg) -> t_atom_long {
            static_cast<std::vector<t_symbol *> *>(arg)->push_back(e->key);
            return 0;
        },
        &out);
    return out;
}

// Works out the expected walk order without asking the table. With 7 slots the keys 0x10000 and
// 0x10030 fall in slots 2 and 1, so the second is listed first although it was stored later.
std::vector<t_symbol *> slot_order(const std::vector<t_symbol *> &stored, t_atom_long slots)
{
    std::vector<t_symbol *> out;
    for (t_atom_long s = 0; s < slots; ++s)
        for (t_symbol *k : stored)
            if (static_cast<t_atom_long>(reinterpret_cast<uintptr_t>(k) % uintptr_t(slots)) == s)
                out.push_back(k);
    return out;
}

TEST(Hashtab, AFullTableAnswersAsItsSlotListsSay)
{
    // Spread over 7 slots, 3000 keys make lists of more than 400 entries each.
    constexpr long n = 3000;
    for (t_atom_long readonly : {0, 1}) {
        SCOPED_TRACE(readonly ? "read-only" : "locking");
        t_hashtab *x = hashtab_new(7);
        // Read-only does not refuse changes: the same stores and deletes must succeed in both
        // rounds.
        hashtab_readonly(x, readonly);
        std::vector<t_symbol *> stored;
        for (long i = 0; i < n; ++i) {
            // Pointer-like keys, spaced as allocations are.
            auto *k = reinterpret_cast<t_symbol *>(uintptr_t(0x10000 + i * 48));
            stored.push_back(k);
            ASSERT_EQ(hashtab_storelong(x, k, i), 0);
        }
        // However full it gets, the table keeps its slot count; otherwise the expected order for 7
        // slots would no longer hold.
        EXPECT_EQ(x->slotcount, 7);
        EXPECT_EQ(hashtab_getsize(x), n);
        EXPECT_EQ(walk_keys(x), slot_order(stored, 7));
        t_atom_long count = 0;
        t_symbol **keys = nullptr;
        ASSERT_EQ(hashtab_getkeys(x, &count, &keys), 0);
        EXPECT_EQ(std::vector<t_symbol *>(keys, keys + count), slot_order(stored, 7));
        sysmem_freeptr(keys);
        // Looks up every 97th key, 31 in all, as a sample.
        for (long i = 0; i < n; i += 97) {
            t_atom_long v = -1;
            ASSERT_EQ(hashtab_lookuplong(x, stored[size_t(i)], &v), 0);
            EXPECT_EQ(v, i);
        }
        t_atom_long v = 0;
        // Address 8 lies below the stored keys but falls in slot 1, which has entries, so the miss
        // is not just an empty slot.
        EXPECT_EQ(hashtab_lookuplong(x, reinterpret_cast<t_symbol *>(uintptr_t(8)), &v), -1);

        // Storing again replaces; a store without search adds a second entry
        // that shows only once the first is deleted.
        t_symbol *k5 = stored[5];
        hashtab_storelong(x, k5, 500);
        hashtab_storeflags(x, k5, reinterpret_cast<t_object *>(501),
                           CONTAINER_FLAG_DATA | HASHTAB_FLAG_NOSEARCH);
        EXPECT_EQ(hashtab_getsize(x), n + 1);
        hashtab_lookuplong(x, k5, &v);
        EXPECT_EQ(v, 500);
        // Deletes the first of the two entries, so the next lookup finds the 501 that was hidden
        // behind it; the chuck then takes that one as well.
        EXPECT_EQ(hashtab_delete(x, k5), 0);
        hashtab_lookuplong(x, k5, &v);
        EXPECT_EQ(v, 501);
        EXPECT_EQ(hashtab_chuckkey(x, k5), 0);
        EXPECT_EQ(hashtab_lookuplong(x, k5, &v), -1);
        EXPECT_EQ(hashtab_delete(x, k5), -1);

        // Every other key goes; the rest keep their order and values.
        std::vector<t_symbol *> kept;
        for (long i = 0; i < n; ++i) {
            // Entry 5 is gone already, so deleting it again would return -1 and fail the check
            // below.
            if (i == 5)
                continue;
            if (i % 2)
                EXPECT_EQ(hashtab_delete(x, stored[size_t(i)]), 0);
            else
                kept.push_back(stored[size_t(i)]);
        }
        EXPECT_EQ(walk_keys(x), slot_order(kept, 7));
        for (long i = 0; i < n; ++i) {
            const bool present = hashtab_lookuplong(x, stored[size_t(i)], &v) == 0;
            // Of the 3000 keys just the 1500 even ones are left, each with its first value.
            EXPECT_EQ(present, i % 2 == 0 && i != 5) << i;
            if (present)
                EXPECT_EQ(v, i);
        }

        // A walk that deletes what it visits empties the table.
        hashtab_funall(
            x,
            [](t_hashtab_entry *e, void *arg) -> t_atom_long {
                return hashtab_delete(static_cast<t_hashtab *>(arg), e->key);
            },
            x);
        EXPECT_EQ(hashtab_getsize(x), 0);
        EXPECT_EQ(hashtab_lookuplong(x, kept[0], &v), -1);

        // Cleared and filled again, it finds the new entries only.
        hashtab_storelong(x, kept[0], 1);
        hashtab_clear(x);
        EXPECT_EQ(hashtab_lookuplong(x, kept[0], &v), -1);
        // The negative values tell this filling from the first: the last key must give -2999, not
        // 2999.
        for (long i = 0; i < n; ++i)
            hashtab_storelong(x, stored[size_t(i)], -i);
        hashtab_lookuplong(x, stored[n - 1], &v);
        EXPECT_EQ(v, -(n - 1));
        EXPECT_EQ(walk_keys(x), slot_order(stored, 7));
        object_free(x);
    }
}

TEST(Hashtab, FindAndCollect)
{
    t_hashtab *x = hashtab_new(0);
    int frees = 0;
    t_object *a = probe(&frees);
    t_object *b = probe(&frees);
    // Marks b so that the search function can tell it from a.
    reinterpret_cast<Probe *>(b)->pokes = 5;
    hashtab_store(x, key("a"), a);
    hashtab_store(x, key("b"), b);

    void *found = nullptr;
    auto has_pokes = [](void *v, void *) -> t_atom_long { return static_cast<Probe *>(v)->pokes == 5; };
    EXPECT_EQ(hashtab_findfirst(x, &found, has_pokes, nullptr), 0);
    EXPECT_EQ(found, b);
    auto never = [](void *, void *) -> t_atom_long { return 0; };
    // A search without a match must clear found, which still holds b from the search before.
    EXPECT_EQ(hashtab_findfirst(x, &found, never, nullptr), -1);
    EXPECT_EQ(found, nullptr);

    t_linklist *values = hashtab_tolinklist(x, nullptr);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(linklist_getsize(values), 2);
    EXPECT_GE(linklist_objptr2index(values, a), 0);
    EXPECT_GE(linklist_objptr2index(values, b), 0);
    linklist_chuck(values); // borrowed values

    t_linklist *entries = hashtab_entriestolinklist(x, nullptr);
    ASSERT_NE(entries, nullptr);
    auto *first = static_cast<t_hashtab_entry *>(linklist_getindex(entries, 0));
    EXPECT_EQ(first->parent, x);
    // The entries still belong to the table, so the list is let go without freeing them.
    linklist_chuck(entries);

    t_hashtab *empty = hashtab_new(0);
    // An empty table gives no list at all rather than an empty one, so callers have to check for
    // null.
    EXPECT_EQ(hashtab_tolinklist(empty, nullptr), nullptr);
    object_free(empty);
    object_free(x);
    // One free for each probe, both from freeing the table: the lists made above released nothing.
    EXPECT_EQ(frees, 2);
}

TEST(Hashtab, KeyFlagsAndReadonly)
{
    t_hashtab *x = hashtab_new(0);
    hashtab_storelong(x, key("n"), 3);
    // Storing a number sets the data flag by itself, which keeps the number from being treated as
    // an object.
    EXPECT_EQ(hashtab_getkeyflags(x, key("n")), CONTAINER_FLAG_DATA);
    EXPECT_EQ(hashtab_keyflags(x, key("n"), CONTAINER_FLAG_SILENT | CONTAINER_FLAG_DATA), 0);
    t_object *value = nullptr;
    t_atom_long flags = 0;
    EXPECT_EQ(hashtab_lookupflags(x, key("n"), &value, &flags), 0);
    EXPECT_EQ(flags, CONTAINER_FLAG_SILENT | CONTAINER_FLAG_DATA);
    EXPECT_EQ(reinterpret_cast<t_atom_long>(value), 3);
    // A missing place for the flags makes the lookup fail and clears the value, although the key
    // is held.
    EXPECT_EQ(hashtab_lookupflags(x, key("n"), &value, nullptr), -1);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(hashtab_keyflags(x, key("absent"), 1), -1);
    // An absent key gives 0, the same answer as a key without flags.
    EXPECT_EQ(hashtab_getkeyflags(x, key("absent")), 0);

    // Read-only reaches the slot lists that exist and those made later.
    t_linklist *existing = x->slots[reinterpret_cast<uintptr_t>(key("n")) % 59];
    hashtab_readonly(x, 1);
    EXPECT_NE(existing->readonly, 0);
    hashtab_storelong(x, key("later"), 4);
    t_linklist *later = x->slots[reinterpret_cast<uintptr_t>(key("later")) % 59];
    EXPECT_NE(later->readonly, 0);
    hashtab_readonly(x, 0);
    EXPECT_EQ(later->readonly, 0);
    // This list was made while the table was read-only; once the table is back to locking, the
    // list must have a lock.
    EXPECT_NE(later->lock, nullptr);
    object_free(x);
}

// A client that counts what the table tells it.
struct Listener {
    // The header stands first, so the object pointer and the Listener pointer are the same
    // address.
    t_object ob;
    int entry_new;
    int entry_free;
    int table_free;
    void *last_data;
};

// Messages are told apart by comparing symbol pointers. The data of the latest message is kept
// whatever its name.
void *listener_notify(Listener *x, t_symbol *, t_symbol *msg, void *, void *data)
{
    if (msg == gensym("hashtab_entry_new"))
        ++x->entry_new;
    else if (msg == gensym("hashtab_entry_free"))
        ++x->entry_free;
    else if (msg == gensym("hashtab_free"))
        ++x->table_free;
    x->last_data = data;
    return nullptr;
}

TEST(Hashtab, NotifiesAttachedClientsUnlessSilent)
{
    // The class is made on the first pass and kept, as its static variable is set once.
    static t_kivclass *c = [] {
        t_kivclass *k =
            class_new("hashtab_test_listener", as_method(probe_new), nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, as_method(listener_notify), "notify", A_CANT, 0);
        return k;
    }();
    auto *l = static_cast<Listener *>(object_alloc(c));
    t_hashtab *x = hashtab_new(0);
    ASSERT_EQ(object_attach_byptr_register(&l->ob, &x->ob, gensym("nobox")), 0);

    int frees = 0;
    hashtab_store(x, key("k"), probe(&frees));
    hashtab_store(x, key("k"), probe(&frees)); // a replacement is announced as well
    EXPECT_EQ(l->entry_new, 2);
    EXPECT_EQ(l->last_data, key("k"));
    EXPECT_EQ(hashtab_delete(x, key("k")), 0);
    // One removal notice in total: the replacement above sent a second new-entry notice but none
    // for the value it pushed out.
    EXPECT_EQ(l->entry_free, 1);
    EXPECT_EQ(l->last_data, key("k"));
    EXPECT_EQ(frees, 2);

    // A silent entry, then a silent table.
    hashtab_storeflags(x, key("quiet"), nullptr, CONTAINER_FLAG_SILENT);
    hashtab_chuckkey(x, key("quiet"));
    hashtab_flags(x, CONTAINER_FLAG_SILENT);
    hashtab_storelong(x, key("n"), 1);
    hashtab_delete(x, key("n"));
    hashtab_clear(x);
    // The counters still stand where they were before the quiet steps, so neither the entry's flag
    // nor the table's let a message through.
    EXPECT_EQ(l->entry_new, 2);
    EXPECT_EQ(l->entry_free, 1);
    EXPECT_EQ(l->table_free, 0);

    hashtab_flags(x, 0);
    hashtab_clear(x);
    // The message comes from a clear, while the table lives on, so a client must not take it as
    // proof that the table itself is gone.
    EXPECT_EQ(l->table_free, 1);
    object_detach_byptr(&l->ob, &x->ob);
    object_free(x);
    object_free(l);
}

// What a walk of the slot lists finds, null values left out, sorted.
std::vector<t_object *> walked_values(t_hashtab *x)
{
    std::vector<t_object *> out;
    hashtab_funall(
        x,
        [](t_hashtab_entry *e, void *arg) -> t_atom_long {
            if (e->value)
                static_cast<std::vector<t_object *> *>(arg)->push_back(e->value);
            return 0;
        },
        &out);
    // Sorting makes the result independent of slot order. Duplicates stay in, so a value held
    // twice shows up twice.
    std::sort(out.begin(), out.end());
    return out;
}

// Makes a distinct dummy address from an index: 0 gives 0x1000 and 1 gives 0x1010. These are no
// objects, so they may be stored only as data.
t_object *number(long i)
{
    return reinterpret_cast<t_object *>(uintptr_t(0x1000 + 16 * i));
}

t_symbol *nkey(long i)
{
    return key("kept." + std::to_string(i));
}

// After every kind of change the kept values are the walk's, or are not
// offered at all: a caller that reads them instead of walking must never
// see a value the table no longer holds, miss one it holds, or see one
// twice.
TEST(Hashtab, KeptValuesFollowEveryChange)
{
    // One step of a sequence run on the same table, each starting from what the steps before it
    // left. The flag offered says whether the kept values must be available after the change.
    struct Step {
        const char *what;
        std::function<void(t_hashtab *)> change;
        bool offered;
    };
    const Step steps[] = {
        {"kept from the start", [](t_hashtab *) {}, true},
        {"stores that grow the index",
         [](t_hashtab *x) {
             // Stores the same values that number(i) gives, 0x1000 + 16 * i, for 300 keys.
             for (long i = 0; i < 300; ++i)
                 hashtab_storelong(x, nkey(i), 0x1000 + 16 * i);
         },
         true},
        {"replacements, plain and safe",
         [](t_hashtab *x) {
             hashtab_storelong(x, nkey(3), 0x99990);
             // The values for 5000 and 5001 lie well above those of the first 300 keys, so a stale
             // value could not pass for a new one.
             hashtab_storeflags(x, nkey(4), number(5000), CONTAINER_FLAG_DATA);
             hashtab_store_safe(x, nkey(5), number(5001));
             hashtab_storelong(x, nkey(6), 0); // no value: left out of both
         },
         true},
        {"deletions and chucks",
         [](t_hashtab *x) {
             for (long i = 10; i < 300; i += 3)
                 hashtab_delete(x, nkey(i));
             // The two loops overlap: key 25 is deleted by the first, so the chuck here finds
             // nothing and must change nothing.
             for (long i = 11; i < 300; i += 7)
                 hashtab_chuckkey(x, nkey(i));
             hashtab_delete(x, key("kept.absent"));
         },
         true},
        {"a store without search of a new key",
         [](t_hashtab *x) {
             // The key is not in the table yet, so skipping the search makes no duplicate and the
             // kept values stay available.
             hashtab_storeflags(x, key("kept.fresh"), number(6000), CONTAINER_FLAG_DATA | HASHTAB_FLAG_NOSEARCH);
         },
         true},
        {"stores after it",
         [](t_hashtab *x) {
             hashtab_storelong(x, nkey(1000), 0x77770);
             hashtab_delete(x, nkey(1));
         },
         true},
        {"a store without search of a held key",
         [](t_hashtab *x) {
             // Now one key has two entries, and the kept values are withdrawn. Deleting one of
             // them in the next step does not bring them back; clearing the table does.
             hashtab_storeflags(x, nkey(2), number(7000), CONTAINER_FLAG_DATA | HASHTAB_FLAG_NOSEARCH);
         },
         false},
        {"its first entry deleted", [](t_hashtab *x) { hashtab_delete(x, nkey(2)); }, false},
        {"cleared and filled again",
         [](t_hashtab *x) {
             hashtab_clear(x);
             for (long i = 0; i < 40; ++i)
                 hashtab_storelong(x, nkey(i), 0x5000 + 16 * i);
         },
         true},
        {"values let go by a walk", [](t_hashtab *x) { hashtab_funall(x, hashtab_entry_null, nullptr); }, true},
    };
    // Seven slots give long lists, 4099 give mostly short ones; the outcome of each step must be
    // the same for both.
    for (t_atom_long slots : {7, 4099}) {
        for (t_atom_long readonly : {0, 1}) {
            SCOPED_TRACE(std::to_string(slots) + (readonly ? " slots, read-only" : " slots, locking"));
            t_hashtab *x = hashtab_new(slots);
            hashtab_readonly(x, readonly);
            // Asked for while the table is empty, so every later store passes through the
            // bookkeeping.
            ASSERT_TRUE(hashtab_keep_values(x));
            for (const Step &step : steps) {
                SCOPED_TRACE(step.what);
                step.change(x);
                // The vector starts with a leftover value. A refusal must empty it, and an answer
                // must replace it rather than add to it.
                std::vector<t_object *> kept{number(0)};
                const bool offered = hashtab_kept_values(x, kept);
                EXPECT_EQ(offered, step.offered);
                // The check has to hold also when nothing is offered.
                EXPECT_TRUE(hashtab_kept_values_agree(x));
                if (!offered) {
                    EXPECT_TRUE(kept.empty());
                    continue;
                }
                // The order of the kept values is not part of what is tested, so they are sorted
                // like the walk's.
                std::sort(kept.begin(), kept.end());
                EXPECT_EQ(kept, walked_values(x));
            }
            EXPECT_TRUE(hashtab_keep_values(x)); // asking again changes nothing
            object_free(x);
        }
    }
}

// The vectors are held by pointer because the object comes from object_alloc, which runs no C++
// constructor for them.
struct KeptReader {
    t_object ob;
    t_hashtab *table;
    bool offered;
    std::vector<t_object *> *kept, *walked;
};

// Takes both readings inside the notice, so they show the table in the middle of a removal and not
// after it.
void *kept_reader_notify(KeptReader *x, t_symbol *, t_symbol *msg, void *, void *)
{
    if (msg == gensym("hashtab_entry_free")) {
        x->offered = hashtab_kept_values(x->table, *x->kept);
        std::sort(x->kept->begin(), x->kept->end());
        *x->walked = walked_values(x->table);
    }
    return nullptr;
}

// A client told of a removal may read the values then, and finds what a
// walk finds then: a deleted plain value is gone already, a chucked one not
// yet.
TEST(Hashtab, KeptValuesDuringARemovalNotice)
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("hashtab_test_kept_reader", as_method(probe_new), nullptr, sizeof(KeptReader),
                                  nullptr, 0);
        class_addmethod(k, as_method(kept_reader_notify), "notify", A_CANT, 0);
        return k;
    }();
    t_hashtab *x = hashtab_new(0);
    ASSERT_TRUE(hashtab_keep_values(x));
    std::vector<t_object *> kept, walked;
    auto *r = static_cast<KeptReader *>(object_alloc(c));
    // These pointers are followed by the notify method, so they are set before the object is
    // attached.
    r->table = x;
    r->kept = &kept;
    r->walked = &walked;
    ASSERT_EQ(object_attach_byptr_register(&r->ob, &x->ob, gensym("nobox")), 0);
    for (long i = 0; i < 3; ++i)
        hashtab_storelong(x, nkey(i), 0x1000 + 16 * i);
    struct Case {
        const char *what;
        t_kiv_err (*remove)(t_hashtab *, t_symbol *);
        size_t seen;
    };
    // Three values are stored. The delete notice must see 2, as the value is already out, and the
    // chuck notice 3, as it is still in.
    for (const Case &k : {Case{"delete", hashtab_delete, 2}, Case{"chuckkey", hashtab_chuckkey, 3}}) {
        SCOPED_TRACE(k.what);
        r->offered = false;
        kept.clear();
        walked.clear();
        EXPECT_EQ(k.remove(x, nkey(1)), 0);
        EXPECT_TRUE(r->offered);
        EXPECT_EQ(kept, walked);
        EXPECT_EQ(kept.size(), k.seen);
        // Puts the removed value back, 0x1010 being number(1), so the second case starts with
        // three values again.
        hashtab_storelong(x, nkey(1), 0x1010);
    }
    object_detach_byptr(&r->ob, &x->ob);
    object_free(r);
    object_free(x);
}

// A value written into an entry where it lies, not through the table,
// is what the agreement check is there to catch.
TEST(Hashtab, KeptValuesCheckCatchesAWriteBehindTheTable)
{
    t_hashtab *x = hashtab_new(0);
    ASSERT_TRUE(hashtab_keep_values(x));
    hashtab_storelong(x, nkey(0), 0x1000);
    hashtab_storelong(x, nkey(1), 0x1010);
    t_hashtab_entry *e = nullptr;
    ASSERT_EQ(hashtab_lookupentry(x, nkey(1), &e), 0);
    // The table is not told of this write, so its kept copy still has 0x1010 while the entry now
    // holds 0x1630.
    e->value = number(99);
    EXPECT_FALSE(hashtab_kept_values_agree(x));
    // With the stored value back in place the check passes again, so an earlier disagreement
    // leaves no mark.
    e->value = number(1);
    EXPECT_TRUE(hashtab_kept_values_agree(x));
    object_free(x);
}

TEST(Hashtab, AnswersItsMessages)
{
    t_hashtab *x = hashtab_new(0);
    EXPECT_EQ(reinterpret_cast<t_atom_long>(object_method(x, gensym("class_hashtab"))), 1);
    object_method(x, gensym("store"), key("m"), nullptr);
    // The value stored by message was null, yet the entry counts.
    EXPECT_EQ(reinterpret_cast<t_atom_long>(object_method(x, gensym("getsize"))), 1);
    object_free(x);
}

TEST(Hashtab, NullTableFails)
{
    // A non-null dummy, so that the null below shows the lookup clears its output even without a
    // table.
    t_object *value = reinterpret_cast<t_object *>(1);
    EXPECT_EQ(hashtab_store(nullptr, key("k"), nullptr), -1);
    EXPECT_EQ(hashtab_lookup(nullptr, key("k"), &value), -1);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(hashtab_delete(nullptr, key("k")), -1);
    EXPECT_EQ(hashtab_chuckkey(nullptr, key("k")), -1);
    EXPECT_EQ(hashtab_getsize(nullptr), 0);
    EXPECT_EQ(hashtab_getflags(nullptr), 0);
    EXPECT_EQ(hashtab_getkeyflags(nullptr, key("k")), 0);
    t_atom_long count = 3;
    t_symbol **keys = nullptr;
    EXPECT_EQ(hashtab_getkeys(nullptr, &count, &keys), -1);
    // The count drops from 3 to 0, so a caller that ignores the error still loops over nothing.
    EXPECT_EQ(count, 0);
    // These three give no result to compare; the test passes if they return at all, here even with
    // a null callback.
    hashtab_funall(nullptr, nullptr, nullptr);
    hashtab_methodall(nullptr, gensym("poke"));
    hashtab_print(nullptr);
}

} // namespace
