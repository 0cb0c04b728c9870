// Stand-in for the system's tick counter: sixtieths of a second since the
// machine started.
#pragma once

#include <cstdint>

uint32_t platform_tickcount();
