// The current user gesture: open with an id, asked by id, closed.
#include "kiv.h"

#include <gtest/gtest.h>

TEST(UserGesture, OpenOnlyForItsOwnIdUntilClosed)
{
    EXPECT_EQ(usergesture_isopen(1), 0);
    usergesture_begin(1);
    EXPECT_EQ(usergesture_isopen(1), 1);
    EXPECT_EQ(usergesture_isopen(2), 0);
    usergesture_begin(2); // a new gesture replaces the open one
    EXPECT_EQ(usergesture_isopen(1), 0);
    EXPECT_EQ(usergesture_isopen(2), 1);
    usergesture_end();
    EXPECT_EQ(usergesture_isopen(2), 0);
}
