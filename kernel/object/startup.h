// Bring-up and tear-down of the kernel layers, in the order the rest of the
// system relies on: threads, symbol tables, heaps, then the object system.
#pragma once

// Runs once; later calls do nothing. Safe to call from tests and tools that
// need the kernel without the application.
void kernel_startup();
// For the application, which brings the same layers up itself, interleaved
// with its own steps in its fixed order: later calls of kernel_startup then
// do nothing.
void kernel_startup_adopt();
void kernel_shutdown();
