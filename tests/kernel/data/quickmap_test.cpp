// Quick maps: pairs found from either side, the approximate lookup of the
// next key2 at or above a value, dropping, replacing, and many pairs.
#include "kiv.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

// Exercises a two-way map whose lookups write their answers through void pointers, so small
// integers are cast to pointers to act as keys and cast back for comparison. Map creates a
// quickmap with each test scope and frees it at the end, also when a failed ASSERT returns early.
// Copying is deleted because a second owner would free the same object again. One test builds its
// map by name and drives it by messages instead, so it frees that map by hand.
struct Map {
    t_quickmap *q = quickmap_new();
    ~Map() { object_free(q); }
    Map() = default;
    Map(const Map &) = delete;
    Map &operator=(const Map &) = delete;
};

void *key(intptr_t n)
{
    return reinterpret_cast<void *>(n);
}

intptr_t num(void *p)
{
    return reinterpret_cast<intptr_t>(p);
}

TEST(Quickmap, ApproximateLookupFindsTheNextKeyAtOrAbove)
{
    Map map;
    t_symbol *a = gensym("a"), *b = gensym("b"), *c = gensym("c");
    quickmap_add(map.q, a, key(10));
    quickmap_add(map.q, b, key(20));
    quickmap_add(map.q, c, key(40));
    struct {
        intptr_t target;
        t_kiv_err result;
        t_symbol *key1;
        // A failed lookup hands the target back here and nulls key1, so the rows for 41 and -2
        // expect their own target; 25 succeeds and moves up to 40.
        intptr_t found;
    } cases[] = {
        {20, 0, b, 20}, {25, 0, c, 40},        {41, -1, nullptr, 41}, {0, 0, a, 10},
        {-1, 0, a, 10}, {-2, -1, nullptr, -2}, {11, 0, b, 20},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.target);
        // key1 starts as a non-null value, so a failing lookup that left it untouched would not
        // pass the null comparison.
        void *key1 = key(1), *found = nullptr;
        EXPECT_EQ(quickmap_lookup_key2_approximate(map.q, key(k.target), &key1, &found), k.result);
        EXPECT_EQ(key1, k.key1);
        EXPECT_EQ(num(found), k.found);
    }

    Map empty;
    void *key1 = key(1), *found = nullptr;
    EXPECT_EQ(quickmap_lookup_key2_approximate(empty.q, key(5), &key1, &found), -1);
    EXPECT_EQ(key1, nullptr);
    EXPECT_EQ(num(found), 5);
}

TEST(Quickmap, NegativeKeysFollowTheWalkFromMinusOne)
{
    Map map;
    quickmap_add(map.q, gensym("x"), key(-10));
    quickmap_add(map.q, gensym("y"), key(-3));
    quickmap_add(map.q, gensym("z"), key(-1));
    void *key1 = nullptr, *found = nullptr;
    // Of the three targets only -5 succeeds: its next key at or above is -3, which is neither the
    // first key nor -1.
    EXPECT_EQ(quickmap_lookup_key2_approximate(map.q, key(-5), &key1, &found), 0);
    EXPECT_EQ(key1, gensym("y"));
    EXPECT_EQ(quickmap_lookup_key2_approximate(map.q, key(-12), &key1, &found), -1)
        << "the first key follows -1, which is above the target";
    EXPECT_EQ(quickmap_lookup_key2_approximate(map.q, key(-2), &key1, &found), -1)
        << "a result of -1 counts as none";
}

TEST(Quickmap, DropAndReplace)
{
    Map map;
    t_symbol *a = gensym("a");
    quickmap_add(map.q, a, key(10));
    void *v = nullptr;
    ASSERT_EQ(quickmap_lookup_key1(map.q, a, &v), 0);
    EXPECT_EQ(num(v), 10);
    ASSERT_EQ(quickmap_lookup_key2(map.q, key(10), &v), 0);
    EXPECT_EQ(v, a);

    // A new key2 for a replaces only the forward side; 10 still leads to a.
    quickmap_add(map.q, a, key(30));
    ASSERT_EQ(quickmap_lookup_key1(map.q, a, &v), 0);
    EXPECT_EQ(num(v), 30);
    ASSERT_EQ(quickmap_lookup_key2(map.q, key(10), &v), 0);
    EXPECT_EQ(v, a);

    // The forward side of a holds 30 by now, yet dropping it with 10 removes that entry as well as
    // the reverse entry of 10.
    EXPECT_EQ(quickmap_drop(map.q, a, key(10)), 0);
    EXPECT_EQ(quickmap_lookup_key1(map.q, a, &v), -1);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(quickmap_lookup_key2(map.q, key(10), &v), -1);
    EXPECT_EQ(quickmap_drop(map.q, a, key(10)), -1) << "key2 was absent";
    ASSERT_EQ(quickmap_lookup_key2(map.q, key(30), &v), 0) << "the stale reverse pair stays until dropped";
}

TEST(Quickmap, MadeByNameAndReachedByMessage)
{
    auto *q = static_cast<t_quickmap *>(object_new(gensym("nobox"), gensym("quickmap")));
    ASSERT_NE(q, nullptr);
    object_method(q, gensym("add"), gensym("quarter"), key(480));
    void *found = nullptr, *key1 = nullptr;
    object_method(q, gensym("lookup_key2_approximate"), key(300), &key1, &found);
    EXPECT_EQ(key1, gensym("quarter"));
    EXPECT_EQ(num(found), 480);
    object_free(q);
}

TEST(Quickmap, ManyPairs)
{
    constexpr intptr_t n = 200000;
    Map map;
    // The two key ranges overlap: 10 is the key1 paired with 100 and also the key2 paired with 1,
    // so an answer from the wrong direction shows up as a wrong number.
    for (intptr_t i = 1; i <= n; i++)
        quickmap_add(map.q, key(i), key(i * 10));
    quickmap_readonly(map.q, 1);
    for (intptr_t i = 1; i <= n; i += 1013) {
        void *v = nullptr;
        ASSERT_EQ(quickmap_lookup_key1(map.q, key(i), &v), 0);
        EXPECT_EQ(num(v), i * 10);
        ASSERT_EQ(quickmap_lookup_key2(map.q, key(i * 10), &v), 0);
        EXPECT_EQ(num(v), i);
        void *found = nullptr;
        // One above a stored key2 must land on the next pair: for i = 1014 the target 10141 finds
        // 10150.
        ASSERT_EQ(quickmap_lookup_key2_approximate(map.q, key(i * 10 + 1), &v, &found), i < n ? 0 : -1);
        if (i < n) {
            EXPECT_EQ(num(found), (i + 1) * 10);
        }
    }
    quickmap_readonly(map.q, 0);
    // Dropping even i removes 20, 40, 60 and so on from the key2 side, leaving 10, 30, 50.
    for (intptr_t i = 2; i <= n; i += 2)
        ASSERT_EQ(quickmap_drop(map.q, key(i), key(i * 10)), 0);
    void *v = nullptr, *found = nullptr;
    EXPECT_EQ(quickmap_lookup_key1(map.q, key(4), &v), -1);
    ASSERT_EQ(quickmap_lookup_key2_approximate(map.q, key(35), &v, &found), 0);
    EXPECT_EQ(num(found), 50) << "40 was dropped";
}

} // namespace
