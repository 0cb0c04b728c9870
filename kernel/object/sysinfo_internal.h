// Internals of the system-information calls, open to the tests.
#pragma once

// Packs a version as three BCD bytes (each number n as (n / 10) × 16 +
// n mod 10, cut to its byte).
long sysinfo_packbcd(long major, long minor, long patch);
