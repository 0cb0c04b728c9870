/*
 * Builds resizable blocks behind a stable handle: a small record holds the master pointer, size,
 * reserve and lock state, and the handle is the address of its first member. Calls taking a handle
 * go through one check of the record's mark, then leave their result in a per-thread error value,
 * success included, so it has to be read before the next handle call on that thread. The records
 * have no lock of their own.
 */
#include "kernel/platform/handles.h"

#include <cstdlib>
#include <cstring>

namespace
{

constexpr uint64_t k_handle_magic = 0x48444c4b48444c4bULL;

// The master pointer comes first, so the handle is the record's address.
struct HandleRecord {
    char *master;
    uint64_t magic;
    size_t size;
    size_t capacity;
    signed char state;
};

thread_local long t_memerror = HANDLE_ERR_NONE;

HandleRecord *record_of(char **h)
{
    auto *r = reinterpret_cast<HandleRecord *>(h);
    if (!r || r->magic != k_handle_magic) {
        t_memerror = HANDLE_ERR_NIL;
        return nullptr;
    }
    return r;
}

} // namespace

char **platform_newhandle(long size)
{
    if (size < 0) {
        t_memerror = HANDLE_ERR_PARAM;
        return nullptr;
    }
    auto *r = static_cast<HandleRecord *>(std::malloc(sizeof(HandleRecord)));
    // Never a null master pointer, even for an empty block: callers copy
    // through *h without testing it.
    char *block = r ? static_cast<char *>(std::malloc(size > 0 ? static_cast<size_t>(size) : 1)) : nullptr;
    if (!block) {
        std::free(r);
        t_memerror = HANDLE_ERR_FULL;
        return nullptr;
    }
    r->master = block;
    r->magic = k_handle_magic;
    r->size = static_cast<size_t>(size);
    r->capacity = size > 0 ? static_cast<size_t>(size) : 1;
    r->state = 0;
    t_memerror = HANDLE_ERR_NONE;
    return &r->master;
}

long platform_gethandlesize(char **h)
{
    HandleRecord *r = record_of(h);
    if (!r)
        return 0;
    t_memerror = HANDLE_ERR_NONE;
    return static_cast<long>(r->size);
}

void platform_sethandlesize(char **h, long size)
{
    HandleRecord *r = record_of(h);
    if (!r)
        return;
    if (size < 0) {
        t_memerror = HANDLE_ERR_PARAM;
        return;
    }
    auto want = static_cast<size_t>(size);
    if (want <= r->capacity) {
        // Give memory back only when most of the block goes and it may move.
        if (!(r->state & HANDLE_STATE_LOCKED) && want > 0 && want < r->capacity / 4) {
            // A capacity of 100 shrinks for 24 bytes but not for 25. If realloc fails, the old
            // block still holds the data and is kept. Size 0 does not get here, as realloc might
            // then free the block and leave no master pointer.
            if (char *smaller = static_cast<char *>(std::realloc(r->master, want))) {
                r->master = smaller;
                r->capacity = want;
            }
        }
        r->size = want;
        t_memerror = HANDLE_ERR_NONE;
        return;
    }
    if (r->state & HANDLE_STATE_LOCKED) {
        t_memerror = HANDLE_ERR_LOCKED;
        return;
    }
    // Handles are grown by appending in small steps (message buffers, text):
    // a geometric reserve keeps that linear.
    size_t cap = r->capacity + r->capacity / 2;
    // From a capacity of 100, 120 bytes reserve 150 and 400 bytes reserve exactly 400.
    if (cap < want)
        cap = want;
    char *bigger = static_cast<char *>(std::realloc(r->master, cap));
    // The reserve is optional: when it does not fit, the exact size is tried before giving up.
    if (!bigger && cap > want) {
        cap = want;
        bigger = static_cast<char *>(std::realloc(r->master, cap));
    }
    if (!bigger) {
        t_memerror = HANDLE_ERR_FULL;
        return;
    }
    r->master = bigger;
    r->capacity = cap;
    r->size = want;
    t_memerror = HANDLE_ERR_NONE;
}

void platform_hlock(char **h)
{
    if (HandleRecord *r = record_of(h)) {
        // A bit, not a count: one unlock undoes any number of locks.
        r->state = static_cast<signed char>(r->state | HANDLE_STATE_LOCKED);
        t_memerror = HANDLE_ERR_NONE;
    }
}

void platform_hunlock(char **h)
{
    if (HandleRecord *r = record_of(h)) {
        r->state = static_cast<signed char>(r->state & ~HANDLE_STATE_LOCKED);
        t_memerror = HANDLE_ERR_NONE;
    }
}

signed char platform_hgetstate(char **h)
{
    HandleRecord *r = record_of(h);
    if (!r)
        return 0;
    t_memerror = HANDLE_ERR_NONE;
    // As a signed char the locked state is -128, so callers must test the bit rather than compare
    // with 0x80.
    return r->state;
}

void platform_disposehandle(char **h)
{
    HandleRecord *r = record_of(h);
    if (!r)
        return;
    r->magic = 0;
    std::free(r->master);
    std::free(r);
    t_memerror = HANDLE_ERR_NONE;
}

long platform_memerror()
{
    return t_memerror;
}
