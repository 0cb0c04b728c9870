// The host clock: monotonic nanoseconds for the timer's time base, in place
// of the audio host time of the original platform.
#pragma once

#include <cstdint>

// Nanoseconds of the monotonic clock (never set back, not moved by changes
// of the wall-clock time).
int64_t hosttime_nanoseconds();
// The host time base as a fraction: host units × numerator / denominator =
// nanoseconds. Here the units are nanoseconds already (1/1).
void hosttime_timebase(uint32_t *numerator, uint32_t *denominator);
