/* The kernel's allocation layer: headed pointer blocks, relocatable handles,
   the old compatibility names and the small-block heaps. Every kernel object,
   container, buffer and string comes from here, and loaded externals get the
   same calls. Objects themselves are released with object_free, never with
   these calls. */
#ifndef KIV_MEMORY_H
#define KIV_MEMORY_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* Header tags of pointer blocks: LARG while a block is in use, 0 once freed.
   SMAL is accepted as in use as well, though nothing writes it. */
#define SYSMEM_TAG_LARGE 0x4C415247ULL
#define SYSMEM_TAG_SMALL 0x534D414CULL

/* ---------------------------------------------------------------- pointer blocks */

/* A block of `size` bytes behind a 16-byte header (size, tag); null for a size
   of 0 or less, or when the system has no memory (reported through cpost). */
KIV_API t_ptr sysmem_newptr(long size);
/* As sysmem_newptr, with the caller's bytes zeroed. */
KIV_API t_ptr sysmem_newptrclear(long size);
/* The size stored in the block's header; 0 for null. */
KIV_API long sysmem_ptrsize(t_ptr ptr);
/* A new block of `size` bytes holding the first min(old, new) bytes of `ptr`.
   The old block is always freed, also when the new allocation fails or `size`
   is 0 (then the result is null). A null `ptr` counts as a block of size 0. */
KIV_API t_ptr sysmem_resizeptr(void *ptr, long size);
/* As sysmem_resizeptr, and the bytes beyond the old size are zeroed. */
KIV_API t_ptr sysmem_resizeptrclear(void *ptr, long size);
/* Releases a block; null is ignored. A block whose header carries no in-use
   tag (freed twice, or never ours) is reported through cpost and left alone. */
KIV_API void sysmem_freeptr(void *ptr);
/* Copies `bytes` bytes from `src` to `dst` (source first); the ranges may
   overlap. */
KIV_API void sysmem_copyptr(const void *src, void *dst, long bytes);

/* ---------------------------------------------------------------- handles */

/* A relocatable block: the handle stays the same across resizes, the block it
   addresses may move unless the handle is locked. Null on failure. */
KIV_API t_handle sysmem_newhandle(long size);
/* As sysmem_newhandle, with `size` zeroed bytes. */
KIV_API t_handle sysmem_newhandleclear(long size);
/* The size of the handle's block in bytes (0 for null). */
KIV_API long sysmem_handlesize(t_handle handle);
KIV_API void sysmem_freehandle(t_handle handle);
KIV_API void sysmem_hlock(t_handle handle);
KIV_API void sysmem_hunlock(t_handle handle);
/* Nonzero when the handle was locked before the call; then locks it when
   `lock` is nonzero, else unlocks it. */
KIV_API long sysmem_lockhandle(t_handle handle, long lock);
/* 0 on success, else the memory manager's error code (negative). */
KIV_API long sysmem_resizehandle(t_handle handle, long size);
/* Appends `size` bytes from `ptr` to the handle's contents. 0; -1 for a null
   argument or a zero count; the resize error when growing fails. */
KIV_API long sysmem_ptrandhand(void *ptr, t_handle handle, long size);
/* Inserts `size` bytes from `ptr` in front of the handle's contents. Results
   as sysmem_ptrandhand. */
KIV_API long sysmem_ptrbeforehand(void *ptr, t_handle handle, long size);
/* Appends a zero-terminated text so that the handle ends in exactly one
   terminating zero (a zero already at the end is overwritten by the text).
   0; -1 for a null argument; the resize error when growing fails. */
KIV_API long sysmem_appendtextptrtohand(const char *text, t_handle handle);
/* Makes sure the handle ends in a zero byte, growing it by one when needed.
   0; -1 for a null handle; the resize error when growing fails. */
KIV_API long sysmem_nullterminatehandle(t_handle handle);
/* Records the page-alignment switch; no allocation consults it. */
KIV_API void sysmem_setmempagealign(long flag);
KIV_API long sysmem_getmempagealign(void);

/* ---------------------------------------------------------------- old names */

KIV_API char *getbytes(long size);
/* The size is ignored. */
KIV_API void freebytes(void *ptr, long size);
KIV_API char **newhandle(long size);
/* 0 on success, -1 on failure. */
KIV_API short growhandle(void *handle, long size);
KIV_API void disposhandle(char **handle);

/* ---------------------------------------------------------------- small-block heaps */

/* A segregated free-list heap of quantum-granular blocks carved from chunks
   that are never given back. Sizes that are large for the heap go to
   sysmem_newptr. */
typedef struct _memoryheap {
    char *current;    /* next free address in the current chunk */
    char *raw;        /* block obtained for the first chunk */
    char *end;        /* current chunk start + chunk size */
    char *lowwater;   /* end - 1,024 */
    char *spare;      /* an aligned chunk obtained ahead, or null */
    void **freelists; /* list count heads; a free block's first word links on */
    long chunksize;
    long quantum;
    long nlists;
    unsigned long largemask; /* a rounded size sharing a bit with it is large */
    long bytesgiven;         /* statistics only: updated outside the lock */
    long bytesfreed;
    long shift; /* log2 of the quantum */
} t_memoryheap;

/* A heap with its first chunk, or null when there is no memory. */
KIV_API t_memoryheap *memoryheap_new(long chunksize, long quantum, long nlists, long shift);
/* A block of at least `size` bytes, or null when no chunk can be obtained. */
KIV_API void *memoryheap_getbytes(t_memoryheap *heap, long size);
/* Returns a block got from the same heap with the same size. */
KIV_API void memoryheap_freebytes(t_memoryheap *heap, void *ptr, long size);

/* Blocks from the 16-byte heap; free with the size they were got with. */
KIV_API char *getbytes16(long size);
KIV_API void freebytes16(char *ptr, long size);

/* Makes the two heaps and interns "willfree" (the notification object_free
   sends). Called once at start-up, after the symbol tables. */
KIV_API void utils_init(void);
/* Posts the given and freed byte counts of both heaps. */
KIV_API void utils_report(void);
KIV_API void utils_resetcount(void);

/* Calls the free function of a static class record on `ptr` when it has one,
   then releases `ptr` with sysmem_freeptr. For records laid out like objects
   but made from static class records (queue elements). */
KIV_API void freeraw(void *ptr, t_kivclass *c);

/* Set by a heap when it runs short of chunks; read by the loader. */
extern KIV_API char g_kiv_memislow;

KIV_EXTERN_C_END

#endif
