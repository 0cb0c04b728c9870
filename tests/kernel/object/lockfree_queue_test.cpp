#include "kiv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace
{

struct QueueDeleter {
    void operator()(t_lockfreequeue *q) const
    {
        lockfreequeue_free(q);
        sysmem_freeptr(q);
    }
};
using Queue = std::unique_ptr<t_lockfreequeue, QueueDeleter>;

Queue make(t_atom_long capacity, t_atom_long itemsize)
{
    return Queue(lockfreequeue_new(capacity, itemsize));
}

TEST(LockfreeQueue, SizesAreRoundedAndDefaulted)
{
    struct Case {
        t_atom_long capacity, itemsize, wantcapacity, wantitemsize;
    } cases[] = {
        {20, 12, 32, 16}, {32, 8, 32, 8}, {1, 0, 32, 8}, {0, -5, 32, 8}, {2, 1, 2, 1}, {33, 9, 64, 16},
    };
    for (const Case &c : cases) {
        Queue q = make(c.capacity, c.itemsize);
        ASSERT_TRUE(q);
        EXPECT_EQ(q->capacity, c.wantcapacity) << c.capacity;
        EXPECT_EQ(q->doublecapacity, 2 * c.wantcapacity);
        EXPECT_EQ(q->itemsize, c.wantitemsize) << c.itemsize;
        EXPECT_EQ(sysmem_ptrsize(q->buffer), 2 * c.wantcapacity * c.wantitemsize);
    }
}

TEST(LockfreeQueue, HoldsCapacityItemsThenRefuses)
{
    Queue q = make(32, 8);
    int64_t v = 0;
    EXPECT_EQ(lockfreequeue_pop(q.get(), &v), LOCKFREEQUEUE_FULL) << "a new queue is empty";
    for (int64_t i = 0; i < 32; i++)
        ASSERT_EQ(lockfreequeue_push(q.get(), &i), LOCKFREEQUEUE_OK) << i;
    int64_t extra = 99;
    EXPECT_EQ(lockfreequeue_push(q.get(), &extra), LOCKFREEQUEUE_FULL);
    ASSERT_EQ(lockfreequeue_pop(q.get(), &v), LOCKFREEQUEUE_OK);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(lockfreequeue_push(q.get(), &extra), LOCKFREEQUEUE_OK) << "one take frees one slot";
    for (int64_t i = 1; i < 32; i++) {
        ASSERT_EQ(lockfreequeue_pop(q.get(), &v), LOCKFREEQUEUE_OK);
        EXPECT_EQ(v, i);
    }
    ASSERT_EQ(lockfreequeue_pop(q.get(), &v), LOCKFREEQUEUE_OK);
    EXPECT_EQ(v, 99);
    EXPECT_EQ(lockfreequeue_pop(q.get(), &v), LOCKFREEQUEUE_FULL);
}

TEST(LockfreeQueue, ReportsTheOtherSideMidCopy)
{
    Queue q = make(4, 8);
    int64_t v = 7;
    // A store under way (write odd, one ahead of read): the consumer must not
    // read the half-written slot.
    q->write = 1;
    EXPECT_EQ(lockfreequeue_pop(q.get(), &v), LOCKFREEQUEUE_BUSY);
    // Full except for a take under way.
    q->write = 8;
    q->read = 1;
    EXPECT_EQ(lockfreequeue_push(q.get(), &v), LOCKFREEQUEUE_BUSY);
}

TEST(LockfreeQueue, KeepsOrderAcrossCounterWrap)
{
    Queue q = make(8, 4);
    // Start a few items short of the 32-bit wrap of both counters.
    q->write = q->read = UINT32_MAX - 9;
    for (uint32_t round = 0; round < 5; round++) {
        for (uint32_t i = 0; i < 8; i++) {
            uint32_t v = round * 100 + i;
            ASSERT_EQ(lockfreequeue_push(q.get(), &v), LOCKFREEQUEUE_OK);
        }
        uint32_t extra = 0;
        EXPECT_EQ(lockfreequeue_push(q.get(), &extra), LOCKFREEQUEUE_FULL);
        for (uint32_t i = 0; i < 8; i++) {
            uint32_t v = 0;
            ASSERT_EQ(lockfreequeue_pop(q.get(), &v), LOCKFREEQUEUE_OK);
            EXPECT_EQ(v, round * 100 + i);
        }
    }
    EXPECT_LT(q->write, 100u) << "the counters wrapped";
}

TEST(LockfreeQueue, Resize)
{
    Queue q = make(20, 12);
    int64_t v[2] = {1, 2};
    ASSERT_EQ(lockfreequeue_push(q.get(), v), LOCKFREEQUEUE_OK);
    EXPECT_EQ(lockfreequeue_resize(q.get(), 32, 16), -1) << "same sizes after rounding";
    EXPECT_EQ(lockfreequeue_resize(q.get(), 17, 9), -1);
    int64_t out[2] = {};
    ASSERT_EQ(lockfreequeue_pop(q.get(), out), LOCKFREEQUEUE_OK) << "contents kept";
    EXPECT_EQ(out[1], 2);

    for (int i = 0; i < 10; i++)
        lockfreequeue_push(q.get(), v);
    ASSERT_EQ(lockfreequeue_resize(q.get(), 4, 8), 0);
    EXPECT_EQ(q->capacity, 4);
    EXPECT_EQ(q->itemsize, 8);
    // Ten items' worth of counter distance on a four-slot ring: nothing may
    // be stored over slots the consumer still counts as queued.
    EXPECT_EQ(lockfreequeue_push(q.get(), v), LOCKFREEQUEUE_FULL);
    EXPECT_EQ(lockfreequeue_resize(nullptr, 4, 8), -2);
    EXPECT_EQ(lockfreequeue_push(nullptr, v), -2);
    EXPECT_EQ(lockfreequeue_pop(q.get(), nullptr), -2);
}

// One producer and one consumer, each spinning on its own side: every value
// arrives once, in order. Run under ThreadSanitizer as well.
TEST(LockfreeQueue, PassesAMillionValuesBetweenTwoThreadsInOrder)
{
    constexpr uint64_t kCount = 1'000'000;
    Queue q = make(64, 8);
    std::thread producer([&] {
        for (uint64_t i = 1; i <= kCount; i++)
            while (lockfreequeue_push(q.get(), &i) != LOCKFREEQUEUE_OK)
                std::this_thread::yield();
    });
    uint64_t expected = 1, mismatches = 0;
    while (expected <= kCount) {
        uint64_t v = 0;
        if (lockfreequeue_pop(q.get(), &v) != LOCKFREEQUEUE_OK) {
            std::this_thread::yield();
            continue;
        }
        if (v != expected)
            mismatches++;
        expected = v + 1;
    }
    producer.join();
    EXPECT_EQ(mismatches, 0u);
    uint64_t v = 0;
    EXPECT_EQ(lockfreequeue_pop(q.get(), &v), LOCKFREEQUEUE_FULL) << "nothing more than was sent";
}

} // namespace
