// Segregated free-list heaps for small fixed-size blocks: one list per
// rounded size, blocks carved from chunks that are never given back, one
// mutex for both heaps. A pooled allocation or release is one list operation.
#include "kiv_memory.h"
#include "kiv_post.h"
#include "kiv_symbols.h"
#include "kiv_threads.h"

#include <cstdint>
#include <mutex>

extern "C" {
KIV_API char g_kiv_memislow = 0;
}

// The kernel's debug setting (a message of the global receiver); weak, so
// that the heaps work in programs without the registry that holds it.
extern __attribute__((weak)) long g_kiv_debug;

namespace
{

constexpr long k_lowwater_margin = 1024;

t_systhread_mutex s_heap_lock = nullptr;
t_memoryheap *s_heap8 = nullptr;
t_memoryheap *s_heap16 = nullptr;
std::once_flag s_heaps_made;

struct HeapGuard {
    HeapGuard() { systhread_mutex_newlock(&s_heap_lock, 0); }
    ~HeapGuard() { systhread_mutex_unlock(s_heap_lock); }
    HeapGuard(const HeapGuard &) = delete;
    HeapGuard &operator=(const HeapGuard &) = delete;
};

long round_size(const t_memoryheap *heap, long size)
{
    return (size + heap->quantum - 1) & ~(heap->quantum - 1);
}

bool is_large(const t_memoryheap *heap, long rounded)
{
    return (static_cast<unsigned long>(rounded) & heap->largemask) != 0;
}

void count(long *counter, long bytes)
{
    // Statistics only: kept outside the heap lock, but without torn updates.
    __atomic_fetch_add(counter, bytes, __ATOMIC_RELAXED);
}

// A chunk of chunk size + quantum bytes, aligned up to the quantum.
char *obtain_chunk(const t_memoryheap *heap, char **raw)
{
    auto *block = static_cast<char *>(sysmem_newptr(heap->chunksize + heap->quantum));
    if (raw)
        *raw = block;
    if (!block)
        return nullptr;
    auto addr = reinterpret_cast<uintptr_t>(block);
    auto q = static_cast<uintptr_t>(heap->quantum);
    return reinterpret_cast<char *>((addr + q - 1) & ~(q - 1));
}

void start_chunk(t_memoryheap *heap, char *chunk)
{
    heap->current = chunk;
    heap->end = chunk + heap->chunksize;
    heap->lowwater = heap->end - k_lowwater_margin;
}

void make_heaps()
{
    std::call_once(s_heaps_made, [] {
        // Only the 16-byte heap serves allocations; the 8-byte heap exists
        // for the report.
        s_heap8 = memoryheap_new(262144, 8, 2048, 3);
        s_heap16 = memoryheap_new(32768, 16, 512, 4);
    });
}

} // namespace

extern "C" {

t_memoryheap *memoryheap_new(long chunksize, long quantum, long nlists, long shift)
{
    // The free-list index is size >> shift, so the quantum must be 1 << shift
    // and large enough to hold the link word; pooled sizes must fit a chunk.
    if (quantum < static_cast<long>(sizeof(void *)) || (quantum & (quantum - 1)) != 0 || shift < 0 ||
        shift >= 31 || (1L << shift) != quantum || nlists <= 0 ||
        chunksize < quantum * nlists + k_lowwater_margin)
        return nullptr;
    auto *heap = static_cast<t_memoryheap *>(sysmem_newptrclear(sizeof(t_memoryheap)));
    if (!heap)
        return nullptr;
    heap->freelists = static_cast<void **>(sysmem_newptrclear(nlists * static_cast<long>(sizeof(void *))));
    heap->chunksize = chunksize;
    heap->quantum = quantum;
    heap->nlists = nlists;
    heap->shift = shift;
    heap->largemask = 1UL - static_cast<unsigned long>(quantum) * static_cast<unsigned long>(nlists);
    char *chunk = heap->freelists ? obtain_chunk(heap, &heap->raw) : nullptr;
    if (!chunk) {
        sysmem_freeptr(heap->freelists);
        sysmem_freeptr(heap);
        return nullptr;
    }
    start_chunk(heap, chunk);
    return heap;
}

void *memoryheap_getbytes(t_memoryheap *heap, long size)
{
    if (!heap || size <= 0)
        return nullptr;
    long rounded = round_size(heap, size);
    count(&heap->bytesgiven, rounded);
    if (is_large(heap, rounded))
        return sysmem_newptr(rounded);

    HeapGuard guard;
    void **list = &heap->freelists[rounded >> heap->shift];
    if (void *block = *list) {
        *list = *static_cast<void **>(block);
        return block;
    }
    if (!heap->spare)
        heap->spare = obtain_chunk(heap, nullptr);
    if (!heap->spare && heap->current + rounded > heap->lowwater && !g_kiv_memislow) {
        g_kiv_memislow = 1;
        if (&g_kiv_debug && g_kiv_debug)
            post("setting g_kiv_memislow");
    }
    if (heap->current + rounded > heap->end) {
        if (!heap->spare)
            return nullptr;
        // The tail of the old chunk is abandoned; the next spare is obtained
        // now, so that the next switch does not wait on the system.
        start_chunk(heap, heap->spare);
        heap->spare = obtain_chunk(heap, nullptr);
    }
    void *block = heap->current;
    heap->current += rounded;
    return block;
}

void memoryheap_freebytes(t_memoryheap *heap, void *ptr, long size)
{
    if (!heap || !ptr || size <= 0)
        return;
    long rounded = round_size(heap, size);
    count(&heap->bytesfreed, rounded);
    if (is_large(heap, rounded)) {
        sysmem_freeptr(ptr);
        return;
    }
    HeapGuard guard;
    void **list = &heap->freelists[rounded >> heap->shift];
    *static_cast<void **>(ptr) = *list;
    *list = ptr;
}

char *getbytes16(long size)
{
    make_heaps();
    return static_cast<char *>(memoryheap_getbytes(s_heap16, size));
}

void freebytes16(char *ptr, long size)
{
    make_heaps();
    memoryheap_freebytes(s_heap16, ptr, size);
}

void utils_init(void)
{
    make_heaps();
    gensym("willfree");
}

void utils_report(void)
{
    make_heaps();
    long gb8 = s_heap8 ? __atomic_load_n(&s_heap8->bytesgiven, __ATOMIC_RELAXED) : 0;
    long fb8 = s_heap8 ? __atomic_load_n(&s_heap8->bytesfreed, __ATOMIC_RELAXED) : 0;
    long gb16 = s_heap16 ? __atomic_load_n(&s_heap16->bytesgiven, __ATOMIC_RELAXED) : 0;
    long fb16 = s_heap16 ? __atomic_load_n(&s_heap16->bytesfreed, __ATOMIC_RELAXED) : 0;
    post("s_util_heap_kiv_mem: gb %ld, fb %ld", gb8, fb8);
    post("s_util_heap_kiv_16mem: gb %ld, fb %ld", gb16, fb16);
}

void utils_resetcount(void)
{
    make_heaps();
    for (t_memoryheap *heap : {s_heap8, s_heap16}) {
        if (heap) {
            __atomic_store_n(&heap->bytesgiven, 0, __ATOMIC_RELAXED);
            __atomic_store_n(&heap->bytesfreed, 0, __ATOMIC_RELAXED);
        }
    }
}

void freeraw(void *ptr, t_kivclass *c)
{
    if (!ptr)
        return;
    if (c && c->free)
        reinterpret_cast<void (*)(void *)>(reinterpret_cast<void (*)()>(c->free))(ptr);
    sysmem_freeptr(ptr);
}

} // extern "C"
