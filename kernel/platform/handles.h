// Relocatable memory handles: a handle points to a master pointer that
// addresses the block, so the handle stays the same when the block moves on a
// resize. The block of a locked handle never moves. Errors are kept per
// thread and read back with platform_memerror(), as callers check them after
// the call that may fail.
#pragma once

#include <cstdint>

// Error codes, negative as the memory-manager results that callers pass on.
enum {
    HANDLE_ERR_NONE = 0,
    HANDLE_ERR_PARAM = -50,  // negative size
    HANDLE_ERR_FULL = -108,  // no memory for the block
    HANDLE_ERR_NIL = -109,   // null handle, or a handle this layer did not make
    HANDLE_ERR_LOCKED = -117 // a locked block would have to move to grow
};

// Bit of the handle state that marks a locked handle.
enum { HANDLE_STATE_LOCKED = 0x80 };

// A handle of `size` bytes (size 0 allowed: the master pointer is then null),
// or null when there is no memory.
char **platform_newhandle(long size);
// The block size; 0 for a handle this layer did not make (error set).
long platform_gethandlesize(char **h);
// Resizes the block; on failure the block is unchanged and the error set.
void platform_sethandlesize(char **h, long size);
void platform_hlock(char **h);
void platform_hunlock(char **h);
// The state byte (HANDLE_STATE_LOCKED while locked).
signed char platform_hgetstate(char **h);
void platform_disposehandle(char **h);
// The result of this thread's last handle call.
long platform_memerror();
