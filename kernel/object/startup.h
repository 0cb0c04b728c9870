// Bring-up and tear-down of the kernel layers, in the order the rest of the
// system relies on: threads, symbol tables, heaps, then the object system.
#pragma once

// Runs once; later calls do nothing. Safe to call from tests and tools that
// need the kernel without the application.
void kernel_startup();
void kernel_shutdown();
