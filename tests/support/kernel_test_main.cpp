// Test entry point: every suite runs against a started kernel.
#include "kernel/object/startup.h"

#include <gtest/gtest.h>

namespace {
class KernelEnvironment : public ::testing::Environment {
public:
    void SetUp() override { kernel_startup(); }
};
} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new KernelEnvironment);
    return RUN_ALL_TESTS();
}
