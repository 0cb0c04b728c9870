// Untitled document names: the smallest free number, numbers kept in use
// from elsewhere, and numbers freed with their windows.
#include "kiv.h"

#include <gtest/gtest.h>

namespace
{

TEST(UntitledNames, TheSmallestFreeNumberAfterThePrefix)
{
    EXPECT_STREQ(jwind_getuntitledprefix(), "Untitled");
    EXPECT_EQ(jwind_nextuntitled(), gensym("Untitled1"));
    EXPECT_EQ(jwind_nextuntitled(), gensym("Untitled2"));
    // A restored document keeps its number.
    jwind_setuntitlednum_inuse(3);
    EXPECT_EQ(jwind_nextuntitled(), gensym("Untitled4"));
    // A number comes free with its window and is given again first.
    jwind_releaseuntitled(gensym("Untitled2"));
    EXPECT_EQ(jwind_nextuntitled(), gensym("Untitled2"));
    // Names that are no untitled name free nothing.
    for (const char *other : {"Untitled", "Untitled3x", "untitled3", "Document3", "Untitled99999999999999"})
        jwind_releaseuntitled(gensym(other));
    jwind_releaseuntitled(nullptr);
    jwind_setuntitlednum_inuse(0);
    jwind_setuntitlednum_inuse(-5);
    EXPECT_EQ(jwind_nextuntitled(), gensym("Untitled5"));
}

} // namespace
