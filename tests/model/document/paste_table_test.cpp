// The flat table a paste keeps its boxes by id and its cords in: what goes
// in is found again through growth, erased places are skipped and reused,
// and a key is held once.
#include "model/document/jpatcher_paste_internal.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using Table = t_paste_table<const int *, int, std::hash<const void *>>;

TEST(PasteTable, KeysAreFoundAgainAfterTheTableGrows)
{
    std::vector<int> keys(5000);
    Table t;
    for (size_t i = 0; i < keys.size(); i++)
        EXPECT_TRUE(t.insert(&keys[i], int(i)));
    EXPECT_EQ(t.size(), keys.size());
    for (size_t i = 0; i < keys.size(); i++) {
        int *v = t.find(&keys[i]);
        ASSERT_NE(v, nullptr) << i;
        EXPECT_EQ(*v, int(i));
    }
    int other = 0;
    EXPECT_EQ(t.find(&other), nullptr);
}

TEST(PasteTable, InsertKeepsTheFirstValueAndAssignReplacesIt)
{
    int a = 0;
    Table t;
    EXPECT_TRUE(t.insert(&a, 1));
    EXPECT_FALSE(t.insert(&a, 2));
    EXPECT_EQ(*t.find(&a), 1);
    t.assign(&a, 3);
    EXPECT_EQ(*t.find(&a), 3);
    EXPECT_EQ(t.size(), 1u);
}

TEST(PasteTable, ErasedKeysAreGoneAndTheirPlacesDoNotHideOthers)
{
    std::vector<int> keys(200);
    Table t;
    t.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); i++)
        t.insert(&keys[i], int(i));
    for (size_t i = 0; i < keys.size(); i += 2)
        t.erase(&keys[i]);
    EXPECT_EQ(t.size(), keys.size() / 2);
    for (size_t i = 0; i < keys.size(); i++)
        EXPECT_EQ(t.find(&keys[i]) != nullptr, i % 2 == 1) << i;
    // Erasing and adding again many times over stays within the table.
    for (int round = 0; round < 50; round++)
        for (size_t i = 0; i < keys.size(); i += 2) {
            EXPECT_TRUE(t.insert(&keys[i], round));
            t.erase(&keys[i]);
        }
    EXPECT_EQ(t.size(), keys.size() / 2);
    t.erase(&keys[1]);
    EXPECT_EQ(t.find(&keys[1]), nullptr);
    EXPECT_EQ(*t.find(&keys[3]), 3);
}

} // namespace
