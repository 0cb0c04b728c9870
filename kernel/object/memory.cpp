// Headed pointer blocks, relocatable handles and the old compatibility names.
// Pointer blocks carry their size and an in-use tag ahead of the caller's
// bytes, so that a double free or a foreign pointer is caught instead of
// corrupting the system allocator.
#include "kiv_memory.h"
#include "kiv_post.h"

#include "kernel/object/memory_group.h"

#include "kernel/platform/handles.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace
{

struct BlockHeader {
    uint64_t size;
    uint64_t tag;
};
static_assert(sizeof(BlockHeader) == 16, "the block header is part of the external-object API");

std::atomic<long> s_mempagealign{0};

// Documents, patchers and their dictionaries are millions of small blocks
// that are mostly freed together. The system allocator's fast bins hold such
// blocks back uncoalesced, and every large free then sweeps all of them
// again: freeing a parsed document cost twice its reading. Without fast bins
// each block is merged as it is freed (the per-thread cache still serves
// short-lived blocks). A document freed whole leaves all its memory free at
// the top of the heap, which the allocator would hand back to the system at
// once, so that the next document read faults every page of it in again: on
// a busy machine that cost more than building the tree. The heap keeps up to
// k_heap_top_kept bytes free at its top instead (this also keeps the size
// above which blocks are mapped on their own at its default, 128 KB). A
// setting the user gave the allocator is kept.
constexpr int k_heap_top_kept = 256 << 20;

bool tune_allocator()
{
#if defined(__GLIBC__) && defined(M_MXFAST) && defined(M_TRIM_THRESHOLD)
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    bool tuned = true;
    if (!tunables || !std::strstr(tunables, "malloc.mxfast"))
        tuned = mallopt(M_MXFAST, 0) == 1;
    if (!tunables || !std::strstr(tunables, "malloc.trim_threshold"))
        tuned = mallopt(M_TRIM_THRESHOLD, k_heap_top_kept) == 1 && tuned;
    return tuned;
#endif
    return false;
}

[[maybe_unused]] const bool s_allocator_tuned = tune_allocator();

BlockHeader *header_of(void *ptr)
{
    return reinterpret_cast<BlockHeader *>(static_cast<char *>(ptr) - sizeof(BlockHeader));
}

constexpr uint64_t k_part_mark = k_sysmem_part_mark;
constexpr uint64_t k_mark_mask = k_sysmem_part_mark_mask;

bool tag_is_part(uint64_t tag)
{
    return (tag & k_mark_mask) == k_part_mark;
}

bool tag_in_use(uint64_t tag)
{
    return tag == SYSMEM_TAG_LARGE || tag == SYSMEM_TAG_SMALL || tag_is_part(tag);
}

using GroupHead = t_sysmem_group_head;
static_assert(sizeof(GroupHead) == k_sysmem_group_head, "parts are placed behind the group's record");
static_assert(sizeof(BlockHeader) == k_sysmem_part_header, "a part carries the ordinary header");

// Shared by the resize calls: the old block always goes, the new one keeps
// min(old, new) bytes and, when asked, zeroes what lies beyond the old size.
t_ptr resize_block(void *ptr, long size, bool clear)
{
    long oldsize = sysmem_ptrsize(ptr);
    char *fresh = nullptr;
    if (size > 0) {
        fresh = static_cast<char *>(sysmem_newptr(size));
        if (fresh) {
            long keep = oldsize < size ? oldsize : size;
            if (keep > 0)
                std::memcpy(fresh, ptr, static_cast<size_t>(keep));
            if (clear && size > keep)
                std::memset(fresh + keep, 0, static_cast<size_t>(size - keep));
        }
    }
    if (ptr)
        sysmem_freeptr(ptr);
    return fresh;
}

// Makes room for size more bytes of ptr in handle; old gets the former size.
long handle_grow(void *ptr, t_handle handle, long size, long &old)
{
    if (!ptr || !handle || size <= 0)
        return -1;
    old = platform_gethandlesize(handle);
    return sysmem_resizehandle(handle, old + size);
}

} // namespace

extern "C" {

t_ptr sysmem_newptr(long size)
{
    if (size <= 0)
        return nullptr;
    auto *h = static_cast<BlockHeader *>(std::malloc(sizeof(BlockHeader) + static_cast<size_t>(size)));
    if (!h) {
        cpost("sysmem_newptr: unable to allocate block of size %ld!\n", size);
        return nullptr;
    }
    h->size = static_cast<uint64_t>(size);
    h->tag = SYSMEM_TAG_LARGE;
    return h + 1;
}

t_ptr sysmem_newptrclear(long size)
{
    void *p = sysmem_newptr(size);
    if (p)
        std::memset(p, 0, static_cast<size_t>(size));
    return p;
}

long sysmem_ptrsize(t_ptr ptr)
{
    if (!ptr)
        return 0;
    return static_cast<long>(header_of(ptr)->size);
}

t_ptr sysmem_resizeptr(void *ptr, long size)
{
    return resize_block(ptr, size, false);
}

t_ptr sysmem_resizeptrclear(void *ptr, long size)
{
    return resize_block(ptr, size, true);
}

void sysmem_freeptr(void *ptr)
{
    if (!ptr)
        return;
    BlockHeader *h = header_of(ptr);
    if (!tag_in_use(h->tag)) {
        cpost("sysmem_freeptr: trying to free bad ptr %p\n", ptr);
        return;
    }
    const uint64_t tag = h->tag;
    h->tag = 0;
    if (tag_is_part(tag)) {
        sysmem_group_release(reinterpret_cast<char *>(h) - (tag & ~k_mark_mask));
        return;
    }
    std::free(h);
}

void sysmem_copyptr(const void *src, void *dst, long bytes)
{
    if (!src || !dst || bytes <= 0)
        return;
    std::memmove(dst, src, static_cast<size_t>(bytes));
}

// ---------------------------------------------------------------- groups

} // extern "C"

void *sysmem_group_new(long bytes, uint32_t parts)
{
    if (bytes < k_sysmem_group_head || parts == 0)
        return nullptr;
    auto *g = static_cast<GroupHead *>(std::malloc(static_cast<size_t>(bytes)));
    if (!g) {
        cpost("sysmem_newptr: unable to allocate block of size %ld!\n", bytes);
        return nullptr;
    }
    new (&g->parts) std::atomic<uint32_t>(parts);
    g->note = 0;
    return g;
}

void sysmem_group_release(void *group)
{
    auto *g = static_cast<GroupHead *>(group);
    // The holder of the last part is the only one left to count it down,
    // which spares the locked step on the last release of every group.
    if (g->parts.load(std::memory_order_acquire) == 1 ||
        g->parts.fetch_sub(1, std::memory_order_acq_rel) == 1)
        std::free(g);
}

void sysmem_group_release_parts(void *group, uint32_t parts)
{
    auto *g = static_cast<GroupHead *>(group);
    if (parts && g->parts.fetch_sub(parts, std::memory_order_acq_rel) == parts)
        std::free(g);
}

void sysmem_group_free(void *group)
{
    std::free(group);
}

extern "C" {

// ---------------------------------------------------------------- handles

t_handle sysmem_newhandle(long size)
{
    if (size < 0)
        return nullptr;
    t_handle h = platform_newhandle(size);
    if (h) {
        long actual = platform_gethandlesize(h);
        if (actual != size)
            cpost("sysmem_newhandle: allocsize %lld is not equal to requested size %lld\n",
                  static_cast<long long>(actual), static_cast<long long>(size));
    }
    return h;
}

t_handle sysmem_newhandleclear(long size)
{
    t_handle h = sysmem_newhandle(size);
    if (h && size > 0) {
        signed char state = platform_hgetstate(h);
        platform_hlock(h);
        std::memset(*h, 0, static_cast<size_t>(size));
        if (!(state & HANDLE_STATE_LOCKED))
            platform_hunlock(h);
    }
    return h;
}

long sysmem_handlesize(t_handle handle)
{
    if (!handle)
        return 0;
    return platform_gethandlesize(handle);
}

void sysmem_freehandle(t_handle handle)
{
    if (handle)
        platform_disposehandle(handle);
}

void sysmem_hlock(t_handle handle)
{
    if (handle)
        platform_hlock(handle);
}

void sysmem_hunlock(t_handle handle)
{
    if (handle)
        platform_hunlock(handle);
}

long sysmem_lockhandle(t_handle handle, long lock)
{
    if (!handle)
        return 0;
    long was = (platform_hgetstate(handle) & HANDLE_STATE_LOCKED) != 0;
    if (lock)
        platform_hlock(handle);
    else
        platform_hunlock(handle);
    return was;
}

long sysmem_resizehandle(t_handle handle, long size)
{
    if (!handle)
        return HANDLE_ERR_NIL;
    if (size < 0)
        return HANDLE_ERR_PARAM;
    platform_sethandlesize(handle, size);
    long err = platform_memerror();
    if (err)
        return err;
    long actual = platform_gethandlesize(handle);
    if (actual != size)
        cpost("sysmem_resizehandle: allocsize %lld is not equal to requested size %lld\n",
              static_cast<long long>(actual), static_cast<long long>(size));
    return 0;
}

long sysmem_ptrandhand(void *ptr, t_handle handle, long size)
{
    long old = 0;
    if (long err = handle_grow(ptr, handle, size, old))
        return err;
    std::memmove(*handle + old, ptr, static_cast<size_t>(size));
    return 0;
}

long sysmem_ptrbeforehand(void *ptr, t_handle handle, long size)
{
    long old = 0;
    if (long err = handle_grow(ptr, handle, size, old))
        return err;
    std::memmove(*handle + size, *handle, static_cast<size_t>(old));
    std::memmove(*handle, ptr, static_cast<size_t>(size));
    return 0;
}

long sysmem_appendtextptrtohand(const char *text, t_handle handle)
{
    if (!text || !handle)
        return -1;
    long old = platform_gethandlesize(handle);
    long at = (old > 0 && (*handle)[old - 1] == '\0') ? old - 1 : old;
    long len = static_cast<long>(std::strlen(text)) + 1;
    long err = sysmem_resizehandle(handle, at + len);
    if (err)
        return err;
    std::memcpy(*handle + at, text, static_cast<size_t>(len));
    return 0;
}

long sysmem_nullterminatehandle(t_handle handle)
{
    if (!handle)
        return -1;
    long old = platform_gethandlesize(handle);
    if (old > 0 && (*handle)[old - 1] == '\0')
        return 0;
    long err = sysmem_resizehandle(handle, old + 1);
    if (err)
        return err;
    (*handle)[old] = '\0';
    return 0;
}

void sysmem_setmempagealign(long flag)
{
    s_mempagealign.store(flag != 0);
}

long sysmem_getmempagealign(void)
{
    return s_mempagealign.load();
}

// ---------------------------------------------------------------- old names

char *getbytes(long size)
{
    return static_cast<char *>(sysmem_newptr(size));
}

void freebytes(void *ptr, long)
{
    sysmem_freeptr(ptr);
}

char **newhandle(long size)
{
    return sysmem_newhandle(size);
}

short growhandle(void *handle, long size)
{
    return sysmem_resizehandle(static_cast<t_handle>(handle), size) == 0 ? 0 : -1;
}

void disposhandle(char **handle)
{
    sysmem_freehandle(handle);
}

} // extern "C"
