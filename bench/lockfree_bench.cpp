// Lock-free queue throughput: one producer thread and one consumer thread
// passing 8-byte values, the way the schedule queue and the MIDI buffers
// use it.
#include "kiv.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace
{

void BM_LockfreeQueueTwoThreads(benchmark::State &state)
{
    // 65536 values per iteration spread the cost of starting and joining a thread thinly over the
    // items.
    const int64_t batch = 1 << 16;
    t_lockfreequeue *q = lockfreequeue_new(state.range(0), 8);
    for (auto _ : state) {
        std::thread producer([&] {
            // A refused push is retried at once with the same i, so no value is skipped when the
            // queue is full.
            for (int64_t i = 0; i < batch; i++)
                while (lockfreequeue_push(q, &i) != LOCKFREEQUEUE_OK)
                    ;
        });
        int64_t v = 0, got = 0, sum = 0;
        // Only successful pops count, so the loop ends once the whole batch has arrived and the
        // next iteration starts with an empty queue.
        while (got < batch) {
            if (lockfreequeue_pop(q, &v) == LOCKFREEQUEUE_OK) {
                sum += v;
                got++;
            }
        }
        producer.join();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * batch);
    // The queue's contents are released first, then the block holding the queue itself.
    lockfreequeue_free(q);
    sysmem_freeptr(q);
}
BENCHMARK(BM_LockfreeQueueTwoThreads)->Arg(32)->Arg(1024)->UseRealTime();

void BM_LockfreeQueuePushPopOneThread(benchmark::State &state)
{
    t_lockfreequeue *q = lockfreequeue_new(32, 8);
    int64_t v = 1;
    for (auto _ : state) {
        // Each push is popped straight away, so the queue never fills and v stays 1. One item is a
        // push and pop pair.
        lockfreequeue_push(q, &v);
        lockfreequeue_pop(q, &v);
    }
    benchmark::DoNotOptimize(v);
    state.SetItemsProcessed(state.iterations());
    lockfreequeue_free(q);
    sysmem_freeptr(q);
}
BENCHMARK(BM_LockfreeQueuePushPopOneThread);

} // namespace
