#include "kernel/platform/tickcount.h"

#include <time.h>

uint32_t platform_tickcount()
{
    // CLOCK_BOOTTIME keeps counting through suspend, as a tick counter since
    // boot does; CLOCK_MONOTONIC is the fallback on kernels without it.
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0 && clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        return 0;
    const uint64_t ticks =
        static_cast<uint64_t>(ts.tv_sec) * 60u + static_cast<uint64_t>(ts.tv_nsec) / 16666667u;
    return static_cast<uint32_t>(ticks);
}
