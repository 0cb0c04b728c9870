/* The lock-free queue: a bounded ring of fixed-size items that hands data
   from one producer thread to one consumer thread without a lock. Each side
   only raises its own counter, twice per item (odd while the copy is in
   progress), so neither side ever waits, allocates or locks: fit for audio
   and timer threads. Several producers, or several consumers, need a lock
   of their own around their side. */
#ifndef KIV_LOCKFREE_H
#define KIV_LOCKFREE_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

typedef struct _lockfreequeue {
    uint32_t write;             /* +2 per stored item; changed atomically by the producer only */
    uint32_t read;              /* +2 per taken item; changed atomically by the consumer only */
    t_atom_long capacity;       /* slots, a power of two */
    t_atom_long doublecapacity; /* counter distance of a full queue */
    t_atom_long itemsize;       /* bytes per item, a power of two */
    char *buffer;               /* 2 x capacity x itemsize bytes; slot i at i x itemsize */
} t_lockfreequeue;

/* Results of push and pop. */
enum {
    LOCKFREEQUEUE_OK = 0,
    LOCKFREEQUEUE_FULL = 1, /* push: no free slot; pop: empty */
    LOCKFREEQUEUE_BUSY = 2  /* the other side's copy is still in progress */
};

/* A new queue (a sysmem block; free it with lockfreequeue_free, then
   sysmem_freeptr). A capacity below 2 becomes 32, an item size of 0 or less
   becomes 8; both are rounded up to a power of two. Null without memory. */
KIV_API t_lockfreequeue *lockfreequeue_new(t_atom_long capacity, t_atom_long itemsize);
/* Replaces the buffer by a new zeroed one. -1 when both values, rounded up
   (with the defaults of lockfreequeue_new), equal the current ones and
   nothing changes; -4 when the new buffer cannot be had (the queue keeps
   its old one); else 0. The counters stay, the old contents are lost.
   Neither side may use the queue meanwhile. */
KIV_API t_kiv_err lockfreequeue_resize(t_lockfreequeue *q, t_atom_long capacity, t_atom_long itemsize);
/* Copies itemsize bytes from item into the queue: LOCKFREEQUEUE_OK, _FULL,
   or _BUSY when full except for a take in progress; -2 for a null queue or
   item. The producer only. */
KIV_API t_atom_long lockfreequeue_push(t_lockfreequeue *q, const void *item);
/* Copies the oldest item into dst: LOCKFREEQUEUE_OK, _FULL when empty, or
   _BUSY when the only item is still being stored; -2 for a null queue or
   destination. The consumer only. */
KIV_API t_atom_long lockfreequeue_pop(t_lockfreequeue *q, void *dst);
/* Releases the buffer; the record stays (its owner frees it). */
KIV_API void lockfreequeue_free(t_lockfreequeue *q);

KIV_EXTERN_C_END

#endif
