/*
 * Reads CLOCK_MONOTONIC as one nanosecond count; the 1/1 time base leaves that count unchanged
 * when a caller converts it.
 */
#include "kernel/platform/hosttime.h"

#include <time.h>

int64_t hosttime_nanoseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void hosttime_timebase(uint32_t *numerator, uint32_t *denominator)
{
    if (numerator)
        *numerator = 1;
    if (denominator)
        *denominator = 1;
}
