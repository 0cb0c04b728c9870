// Test entry point: every suite runs against a started kernel.
#include "kernel/object/startup.h"

#include <gtest/gtest.h>

namespace {
class KernelEnvironment : public ::testing::Environment {
public:
    void SetUp() override { kernel_startup(); }
};
} // namespace

// A suite that must run something in a fresh process, before the kernel is
// up (the application's own start-up), defines this: it answers an exit
// code to end the process with, or -1 to run the suites as usual.
extern "C" int kivtest_before_kernel(int argc, char **argv) __attribute__((weak));

int main(int argc, char **argv)
{
    if (kivtest_before_kernel) {
        const int rc = kivtest_before_kernel(argc, argv);
        if (rc >= 0)
            return rc;
    }
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new KernelEnvironment);
    return RUN_ALL_TESTS();
}
