// Single-producer single-consumer ring. Each counter has exactly one writer
// and moves in two sequentially consistent steps per item, so the other side
// sees a complete item once the counter is even again; the odd state tells
// the other side that a copy is under way instead of letting it read a torn
// slot.
#include "kiv_lockfree.h"

#include "kiv_memory.h"

#include <atomic>
#include <cstring>

namespace
{

// Next power of two at or above v, on the 32-bit range the counters work in.
t_atom_long round_pow2(t_atom_long value)
{
    uint32_t v = static_cast<uint32_t>(value);
    v--;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    v++;
    return static_cast<t_atom_long>(v);
}

// Values that would leave the ring without slots (or with slots past what
// the 32-bit rounding can express) fall back to the defaults.
t_atom_long norm_capacity(t_atom_long capacity)
{
    if (capacity < 2 || capacity > (t_atom_long(1) << 30))
        capacity = 32;
    return round_pow2(capacity);
}

t_atom_long norm_itemsize(t_atom_long itemsize)
{
    if (itemsize <= 0 || itemsize > (t_atom_long(1) << 30))
        itemsize = 8;
    return round_pow2(itemsize);
}

char *new_buffer(t_atom_long capacity, t_atom_long itemsize)
{
    const t_atom_long bytes = 2 * capacity * itemsize;
    if (bytes > 0x7fffffffL)
        return nullptr;
    return static_cast<char *>(sysmem_newptrclear(static_cast<long>(bytes)));
}

inline std::atomic_ref<uint32_t> counter(uint32_t &c)
{
    return std::atomic_ref<uint32_t>(c);
}

inline char *slot(t_lockfreequeue *q, uint32_t count)
{
    const t_atom_long index = static_cast<t_atom_long>(count >> 1) & (q->capacity - 1);
    return q->buffer + index * q->itemsize;
}

} // namespace

extern "C" {

t_lockfreequeue *lockfreequeue_new(t_atom_long capacity, t_atom_long itemsize)
{
    auto *q = static_cast<t_lockfreequeue *>(sysmem_newptrclear(sizeof(t_lockfreequeue)));
    if (!q)
        return nullptr;
    q->capacity = norm_capacity(capacity);
    q->doublecapacity = 2 * q->capacity;
    q->itemsize = norm_itemsize(itemsize);
    q->buffer = new_buffer(q->capacity, q->itemsize);
    if (!q->buffer) {
        sysmem_freeptr(q);
        return nullptr;
    }
    return q;
}

t_kiv_err lockfreequeue_resize(t_lockfreequeue *q, t_atom_long capacity, t_atom_long itemsize)
{
    if (!q)
        return KIV_ERR_INVALID_PTR;
    capacity = norm_capacity(capacity);
    itemsize = norm_itemsize(itemsize);
    if (capacity == q->capacity && itemsize == q->itemsize)
        return KIV_ERR_GENERIC;
    // The new buffer first: a queue left without any would crash its users.
    char *buffer = new_buffer(capacity, itemsize);
    if (!buffer)
        return KIV_ERR_OUT_OF_MEM;
    sysmem_freeptr(q->buffer);
    q->buffer = buffer;
    q->capacity = capacity;
    q->doublecapacity = 2 * capacity;
    q->itemsize = itemsize;
    return KIV_ERR_NONE;
}

t_atom_long lockfreequeue_push(t_lockfreequeue *q, const void *item)
{
    if (!q || !q->buffer || !item)
        return KIV_ERR_INVALID_PTR;
    auto w = counter(q->write);
    auto r = counter(q->read);
    const uint32_t wv = w.load();
    const uint32_t distance = wv - r.load();
    // At or past full: a resize to fewer slots can leave the counters
    // further apart than a full queue, and storing then would overwrite
    // slots the consumer has still to take.
    if (distance >= static_cast<uint32_t>(q->doublecapacity))
        return LOCKFREEQUEUE_FULL;
    if (distance == static_cast<uint32_t>(q->doublecapacity - 1))
        return LOCKFREEQUEUE_BUSY;
    w.fetch_add(1);
    std::memcpy(slot(q, wv), item, static_cast<size_t>(q->itemsize));
    w.fetch_add(1);
    return LOCKFREEQUEUE_OK;
}

t_atom_long lockfreequeue_pop(t_lockfreequeue *q, void *dst)
{
    if (!q || !q->buffer || !dst)
        return KIV_ERR_INVALID_PTR;
    auto w = counter(q->write);
    auto r = counter(q->read);
    const uint32_t rv = r.load();
    const uint32_t distance = w.load() - rv;
    if (distance == 0)
        return LOCKFREEQUEUE_FULL;
    if (distance == 1)
        return LOCKFREEQUEUE_BUSY;
    r.fetch_add(1);
    std::memcpy(dst, slot(q, rv), static_cast<size_t>(q->itemsize));
    r.fetch_add(1);
    return LOCKFREEQUEUE_OK;
}

void lockfreequeue_free(t_lockfreequeue *q)
{
    if (!q)
        return;
    sysmem_freeptr(q->buffer);
    q->buffer = nullptr;
}

} // extern "C"
