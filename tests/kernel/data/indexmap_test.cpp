// Index maps: rows kept in order with both lookups answered from stored
// positions, through appends, inserts, single and multiple deletes, sorts
// and clearing, with few rows and with many.
#include "kiv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

// Owns one index map for the length of a test and frees it on every way out, a failed ASSERT
// included. Copying is deleted because two copies would free the same map twice.
struct Map {
    t_indexmap *m = indexmap_new();
    ~Map() { object_free(m); }
    Map() = default;
    Map(const Map &) = delete;
    Map &operator=(const Map &) = delete;
};

// Rows are plain integers dressed as pointers. The tests never look behind them, so there is no
// storage to manage, and two rows are the same datum exactly when their numbers are equal.
void *row(intptr_t n)
{
    return reinterpret_cast<void *>(n);
}

// The rows in position order, after checking that every stored position and
// the reverse lookup agree with it.
std::vector<intptr_t> rows_of(t_indexmap *m)
{
    std::vector<intptr_t> out;
    for (t_atom_long i = 0; i < indexmap_getsize(m); i++) {
        void *d = indexmap_datafromindex(m, i);
        // Positions start at 0, so -1 cannot pass for a real one if the lookup fails without
        // writing.
        t_atom_long at = -1;
        EXPECT_EQ(indexmap_indexfromdata(m, d, &at), 0);
        EXPECT_EQ(at, i) << "row " << reinterpret_cast<intptr_t>(d);
        out.push_back(reinterpret_cast<intptr_t>(d));
    }
    return out;
}

void fill(t_indexmap *m, std::initializer_list<intptr_t> rows)
{
    for (intptr_t r : rows)
        indexmap_append(m, row(r));
}

// Sort order callback: nonzero when a may stand before b, which includes equal rows.
t_atom_long ascending(void *a, void *b)
{
    return reinterpret_cast<intptr_t>(a) <= reinterpret_cast<intptr_t>(b);
}

TEST(Indexmap, AppendGrowsByHundredsAndFindsBothWays)
{
    Map map;
    ASSERT_NE(map.m, nullptr);
    EXPECT_EQ(map.m->capacity, 100);
    for (intptr_t i = 1; i <= 101; i++)
        indexmap_append(map.m, row(i));
    // The first 100 rows fill the starting capacity, and row 101 makes it grow by one more
    // hundred.
    EXPECT_EQ(map.m->capacity, 200);
    EXPECT_EQ(indexmap_getsize(map.m), 101);
    EXPECT_EQ(indexmap_datafromindex(map.m, 100), row(101));
    EXPECT_EQ(indexmap_datafromindex(map.m, 101), nullptr);
    EXPECT_EQ(indexmap_datafromindex(map.m, -1), nullptr);
    t_atom_long at = 77;
    EXPECT_EQ(indexmap_indexfromdata(map.m, row(5000), &at), -1);
    EXPECT_EQ(at, 77) << "an absent row leaves the index alone";

    indexmap_clear(map.m);
    EXPECT_EQ(indexmap_getsize(map.m), 0);
    // Clearing also gives back the grown storage: the capacity drops from 200 to the starting 100.
    EXPECT_EQ(map.m->capacity, 100);
    EXPECT_EQ(indexmap_indexfromdata(map.m, row(1), &at), -1);
    indexmap_append(map.m, row(9));
    EXPECT_EQ(rows_of(map.m), std::vector<intptr_t>{9});
}

TEST(Indexmap, EditsKeepEveryPositionRight)
{
    enum Op { INSERT0, DELETE_B, DELETE_MULTI, SORT };
    const intptr_t a = 10, b = 20, c = 30, d = 5, x = 99;
    struct Case {
        const char *what;
        std::vector<intptr_t> start;
        Op op;
        std::vector<intptr_t> expected;
    } cases[] = {
        {"insert at the front", {a, b}, INSERT0, {d, a, b}},
        {"delete from the middle", {a, b, c}, DELETE_B, {a, c}},
        {"multiple delete skips absent rows", {a, b, c}, DELETE_MULTI, {b}},
        {"sort", {c, a, b}, SORT, {a, b, c}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Map map;
        for (intptr_t r : k.start)
            indexmap_append(map.m, row(r));
        switch (k.op) {
        case INSERT0:
            indexmap_insert(map.m, 0, row(d));
            break;
        case DELETE_B:
            EXPECT_EQ(indexmap_delete(map.m, row(b)), 0);
            EXPECT_EQ(indexmap_delete(map.m, row(b)), -1);
            break;
        case DELETE_MULTI: {
            // Row x (99) was never appended. It is passed over, and the call still returns 0.
            void *gone[] = {row(a), row(c), row(x)};
            EXPECT_EQ(indexmap_delete_multi(map.m, 3, gone), 0);
            break;
        }
        case SORT:
            indexmap_sort(map.m, ascending);
            break;
        }
        EXPECT_EQ(rows_of(map.m), k.expected);
    }
}

TEST(Indexmap, RowsAreDistinctAndInsertsStayInRange)
{
    Map map;
    fill(map.m, {1, 2, 3});
    indexmap_append(map.m, row(2));
    indexmap_insert(map.m, 0, row(3));
    // With three rows the positions open to an insert are 0 to 3. Row 4 is new, so 7 and -1 are
    // refused for the position alone, whereas the two calls before are refused for a repeated row.
    indexmap_insert(map.m, 7, row(4));
    indexmap_insert(map.m, -1, row(4));
    EXPECT_EQ(rows_of(map.m), (std::vector<intptr_t>{1, 2, 3}))
        << "a second row of one datum breaks both lookups";
    // A position equal to the size is the last one allowed and works as an append.
    indexmap_insert(map.m, 3, row(4));
    EXPECT_EQ(rows_of(map.m), (std::vector<intptr_t>{1, 2, 3, 4}));
}

TEST(Indexmap, ManyRows)
{
    constexpr intptr_t n = 200000;
    Map map;
    for (intptr_t i = 1; i <= n; i++)
        indexmap_append(map.m, row(i));
    // Rounds n up to a whole hundred: (200000 + 99) / 100 * 100 is 200000, so a full last block
    // does not bring another.
    EXPECT_EQ(map.m->capacity, (n + 99) / 100 * 100);
    for (intptr_t i = 1; i <= n; i += 997) {
        t_atom_long at = -1;
        ASSERT_EQ(indexmap_indexfromdata(map.m, row(i), &at), 0);
        EXPECT_EQ(at, i - 1);
    }

    // Every odd row goes in one pass; then a few single deletes and inserts
    // near the front.
    std::vector<void *> odd;
    for (intptr_t i = 1; i <= n; i += 2)
        odd.push_back(row(i));
    indexmap_delete_multi(map.m, t_atom_long(odd.size()), odd.data());
    ASSERT_EQ(indexmap_getsize(map.m), n / 2);
    // The even rows 2 to 200000 are left, n / 2 of them. Row 2 goes and row 1, already deleted
    // with the odd rows, comes back in front, so the size is n / 2 again.
    EXPECT_EQ(indexmap_delete(map.m, row(2)), 0);
    EXPECT_EQ(indexmap_delete(map.m, row(1)), -1);
    indexmap_insert(map.m, 0, row(1));

    // Sorting descending reverses the even rows behind the new first row.
    indexmap_sort(map.m, [](void *p, void *q) -> t_atom_long {
        return reinterpret_cast<intptr_t>(p) >= reinterpret_cast<intptr_t>(q);
    });
    const std::vector<intptr_t> rows = rows_of(map.m);
    ASSERT_EQ(rows.size(), size_t(n / 2));
    EXPECT_EQ(rows.front(), n);
    // Row 2 is gone, so the descending order ends in 6, 4, 1.
    EXPECT_EQ(rows[rows.size() - 2], 4);
    EXPECT_EQ(rows.back(), 1);
}

} // namespace
