/*
 * Calls the kernel's startup twice and passes if both calls return.
 */
#include "kernel/object/startup.h"

#include <gtest/gtest.h>

TEST(KernelStartup, SecondCallDoesNothing)
{
    kernel_startup();
    kernel_startup();
    SUCCEED();
}
