#include "kernel/object/startup.h"

#include "kiv.h"

#include <mutex>

namespace {
std::once_flag s_started;
}

void kernel_startup()
{
    std::call_once(s_started, [] {
    });
}

void kernel_shutdown()
{
}
