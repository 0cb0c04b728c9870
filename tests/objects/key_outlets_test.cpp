// The key objects' shared outlets, as the application's key dispatch finds
// them: none while no key (or keyup) object exists, else one set per class
// that every instance hears.
#include "tests/objects/objects_test_support.h"

TEST(KeyOutlets, MadeByTheFirstObjectOfEachClass)
{
    internals_initclass();
    EXPECT_EQ(g_key_keyout, nullptr);
    EXPECT_EQ(g_keyup_keyout, nullptr);
    {
        objtest::Box key("key");
        ASSERT_NE(g_key_keyout, nullptr);
        EXPECT_EQ(g_keyup_keyout, nullptr);
        objtest::Box keyup("keyup");
        ASSERT_NE(g_keyup_keyout, nullptr);
        EXPECT_NE(g_key_keyout[0], g_keyup_keyout[0]);
    }
    // With the last object gone no patcher listens any more.
    EXPECT_EQ(g_key_keyout, nullptr);
    EXPECT_EQ(g_keyup_keyout, nullptr);
}
