// Blocks of several parts: containers that always make a handful of small
// records together (a dictionary entry with its hash-table entry and list
// nodes) take one system block for all of them instead of one each. Every
// part is still freed on its own, by whichever path frees it today; the
// block goes back to the system with its last part.
//
// A part made with sysmem_group_part carries the ordinary block header, so
// sysmem_freeptr (and with it object_free) releases it like any other
// block. A part without a header (a list node) is released with
// sysmem_group_release by the one container that knows it placed it.
#pragma once

#include "kiv_memory.h"

#include <atomic>
#include <cstdint>

// The size of the group's own record at the start of the block; parts
// begin at or after it.
constexpr long k_sysmem_group_head = 8;
// The size of the header in front of a part made with sysmem_group_part.
constexpr long k_sysmem_part_header = 16;

// A part's header holds its size, then its tag: the high word marks a part,
// the low word is the distance back from the header to the group's record.
constexpr uint64_t k_sysmem_part_mark = 0x50415254ULL << 32;
constexpr uint64_t k_sysmem_part_mark_mask = 0xFFFFFFFFULL << 32;

// The group's record: how many parts are still in use, and what its maker
// noted of its layout.
struct t_sysmem_group_head {
    std::atomic<uint32_t> parts;
    uint32_t note;
};

// A block of `bytes` bytes (the group's record included) that goes when
// `parts` releases have been made. Null when there is no memory.
void *sysmem_group_new(long bytes, uint32_t parts);
// Writes a block header at `offset` into the group and answers the part of
// `size` bytes behind it, which sysmem_freeptr and sysmem_ptrsize accept.
inline t_ptr sysmem_group_part(void *group, long offset, long size)
{
    auto *h = reinterpret_cast<uint64_t *>(static_cast<char *>(group) + offset);
    h[0] = static_cast<uint64_t>(size);
    h[1] = k_sysmem_part_mark | static_cast<uint64_t>(offset);
    return h + 2;
}
// One part of the group is gone; the last one frees the block.
void sysmem_group_release(void *group);
// `parts` parts are gone at once: a group made with room for more parts
// than its maker placed gives back the ones it never handed out.
void sysmem_group_release_parts(void *group, uint32_t parts);
// Frees a group none of whose parts was handed out.
void sysmem_group_free(void *group);

// A maker that lays its parts out the same way every time notes so in the
// group, so that a free which finds every part still in use can let the
// parts go together instead of one by one.
inline void sysmem_group_note(void *group, uint32_t note)
{
    static_cast<t_sysmem_group_head *>(group)->note = note;
}
// The group of a part made with sysmem_group_part, with the maker's note (0
// when none was made) and how many parts are still in use; null for any
// other block.
inline void *sysmem_group_of_part(const void *part, uint32_t *note, uint32_t *parts)
{
    const uint64_t *h = static_cast<const uint64_t *>(part) - 2;
    if ((h[1] & k_sysmem_part_mark_mask) != k_sysmem_part_mark)
        return nullptr;
    auto *g = reinterpret_cast<t_sysmem_group_head *>(
        const_cast<char *>(reinterpret_cast<const char *>(h) - (h[1] & ~k_sysmem_part_mark_mask)));
    *note = g->note;
    *parts = g->parts.load(std::memory_order_acquire);
    return g;
}
