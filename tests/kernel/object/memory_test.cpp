#include "kiv.h"

#include "kernel/console/postqueue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

struct Header {
    uint64_t size;
    uint64_t tag;
};

const Header *header(const void *p)
{
    return reinterpret_cast<const Header *>(static_cast<const char *>(p) - sizeof(Header));
}

std::string contents(t_handle h)
{
    return std::string(*h, static_cast<size_t>(sysmem_handlesize(h)));
}

t_handle handle_with(const std::string &bytes)
{
    t_handle h = sysmem_newhandle(static_cast<long>(bytes.size()));
    if (h && !bytes.empty())
        std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// Texts of the console rows posted since the ring was last drained.
std::vector<std::string> drain_rows()
{
    std::vector<std::string> texts;
    for (Postrow *row : postqueue_console().drain()) {
        texts.emplace_back(row->text);
        postrow_free(row);
    }
    return texts;
}

TEST(PointerBlocks, ZeroSizeGivesNullAndNullHasSizeZero)
{
    EXPECT_EQ(sysmem_newptr(0), nullptr);
    EXPECT_EQ(getbytes(0), nullptr);
    EXPECT_EQ(sysmem_newptr(-5), nullptr);
    EXPECT_EQ(sysmem_ptrsize(nullptr), 0);
    sysmem_freeptr(nullptr); // ignored
}

TEST(PointerBlocks, HeaderCarriesSizeAndInUseTag)
{
    auto *p = static_cast<unsigned char *>(sysmem_newptrclear(100));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(sysmem_ptrsize(p), 100);
    EXPECT_EQ(header(p)->tag, SYSMEM_TAG_LARGE);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(p[i], 0) << i;
    sysmem_freeptr(p);
}

TEST(PointerBlocks, ResizeKeepsLeadingBytesAndClearZeroesTheRest)
{
    auto *p = static_cast<char *>(sysmem_newptr(8));
    std::memcpy(p, "abcdefgh", 8);
    p = static_cast<char *>(sysmem_resizeptr(p, 4));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(sysmem_ptrsize(p), 4);
    EXPECT_EQ(std::string(p, 4), "abcd");

    p = static_cast<char *>(sysmem_resizeptrclear(p, 10));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p, 10), std::string("abcd\0\0\0\0\0\0", 10));

    EXPECT_EQ(sysmem_resizeptr(p, 0), nullptr); // frees the block

    // A null block counts as one of size 0.
    auto *q = static_cast<char *>(sysmem_resizeptrclear(nullptr, 3));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(std::string(q, 3), std::string(3, '\0'));
    sysmem_freeptr(q);
}

TEST(PointerBlocks, FreeingAForeignBlockIsReportedAndFreesNothing)
{
    // A block laid out like ours but with a freed tag: must be left alone.
    alignas(16) unsigned char fake[sizeof(Header) + 16] = {};
    reinterpret_cast<Header *>(fake)->size = 16;
    reinterpret_cast<Header *>(fake)->tag = 0;
    void *data = fake + sizeof(Header);

    int32_t saved = gDisableCpost;
    gDisableCpost = 0;
    testing::internal::CaptureStderr();
    sysmem_freeptr(data);
    std::string log = testing::internal::GetCapturedStderr();
    gDisableCpost = saved;
    EXPECT_NE(log.find("sysmem_freeptr: trying to free bad ptr"), std::string::npos) << log;

    // The second in-use tag is accepted as ours.
    auto *h = static_cast<Header *>(std::malloc(sizeof(Header) + 8));
    h->size = 8;
    h->tag = SYSMEM_TAG_SMALL;
    sysmem_freeptr(h + 1);
}

TEST(PointerBlocks, CopyAllowsOverlap)
{
    char buf[] = "abcdef";
    sysmem_copyptr(buf, buf + 2, 4); // source first
    EXPECT_STREQ(buf, "ababcd");
}

TEST(Handles, KeepTheirIdentityAcrossResizes)
{
    t_handle h = sysmem_newhandle(4);
    ASSERT_NE(h, nullptr);
    std::memcpy(*h, "abcd", 4);
    for (long size = 8; size <= 1 << 16; size *= 2) {
        ASSERT_EQ(sysmem_resizehandle(h, size), 0);
        ASSERT_EQ(sysmem_handlesize(h), size);
    }
    EXPECT_EQ(std::string(*h, 4), "abcd");
    EXPECT_EQ(sysmem_resizehandle(h, 2), 0);
    EXPECT_EQ(contents(h), "ab");
    EXPECT_EQ(growhandle(h, 3), 0);
    EXPECT_EQ(growhandle(h, -1), -1);
    EXPECT_NE(sysmem_resizehandle(nullptr, 3), 0);
    sysmem_freehandle(h);
}

TEST(Handles, LockStateAndLockedBlocksDoNotMove)
{
    t_handle h = sysmem_newhandleclear(16);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(contents(h), std::string(16, '\0'));
    EXPECT_EQ(sysmem_lockhandle(h, 1), 0); // was unlocked: zeroing restored the state
    EXPECT_NE(sysmem_lockhandle(h, 1), 0);
    char *block = *h;
    // Growing far beyond the block would move it: refused while locked.
    EXPECT_NE(sysmem_resizehandle(h, 1 << 20), 0);
    EXPECT_EQ(*h, block);
    EXPECT_EQ(sysmem_handlesize(h), 16);
    EXPECT_NE(sysmem_lockhandle(h, 0), 0);
    EXPECT_EQ(sysmem_resizehandle(h, 1 << 20), 0);
    EXPECT_EQ(sysmem_lockhandle(h, 0), 0);
    disposhandle(h);
}

TEST(Handles, PtrAndHandAppendsAndPtrBeforeHandInserts)
{
    t_handle h = handle_with("cd");
    EXPECT_EQ(sysmem_ptrandhand(const_cast<char *>("ef"), h, 2), 0);
    EXPECT_EQ(sysmem_ptrbeforehand(const_cast<char *>("ab"), h, 2), 0);
    EXPECT_EQ(contents(h), "abcdef");

    // Null arguments and empty counts change nothing.
    EXPECT_EQ(sysmem_ptrbeforehand(const_cast<char *>("xy"), h, 0), -1);
    EXPECT_EQ(sysmem_ptrandhand(const_cast<char *>("xy"), h, 0), -1);
    EXPECT_EQ(sysmem_ptrandhand(nullptr, h, 2), -1);
    EXPECT_EQ(sysmem_ptrbeforehand(const_cast<char *>("xy"), nullptr, 2), -1);
    EXPECT_EQ(contents(h), "abcdef");
    sysmem_freehandle(h);
}

TEST(Handles, AppendTextEndsInExactlyOneZero)
{
    struct Case {
        std::string start;
        std::vector<const char *> texts;
        std::string expected;
    } cases[] = {
        {std::string("ab\0", 3), {"cd", "ef"}, std::string("abcdef\0", 7)},
        {"", {"xy"}, std::string("xy\0", 3)},
        {"ab", {"cd"}, std::string("abcd\0", 5)},
        {std::string("ab\0", 3), {""}, std::string("ab\0", 3)},
    };
    for (const Case &c : cases) {
        t_handle h = handle_with(c.start);
        for (const char *t : c.texts)
            ASSERT_EQ(sysmem_appendtextptrtohand(t, h), 0);
        EXPECT_EQ(contents(h), c.expected) << "start " << c.start.size() << " bytes";
        sysmem_freehandle(h);
    }
    EXPECT_EQ(sysmem_appendtextptrtohand(nullptr, nullptr), -1);
}

TEST(Handles, NullTerminate)
{
    struct Case {
        std::string start, expected;
    } cases[] = {
        {"", std::string("\0", 1)},
        {"ab", std::string("ab\0", 3)},
        {std::string("ab\0", 3), std::string("ab\0", 3)},
    };
    for (const Case &c : cases) {
        t_handle h = handle_with(c.start);
        ASSERT_EQ(sysmem_nullterminatehandle(h), 0);
        EXPECT_EQ(contents(h), c.expected);
        sysmem_freehandle(h);
    }
    EXPECT_EQ(sysmem_nullterminatehandle(nullptr), -1);
}

TEST(SmallBlocks, SizesShareTheirRoundedList)
{
    // 24 rounds to 32: a freed 24-byte block is the next 32-byte block.
    char *a = getbytes16(24);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    freebytes16(a, 24);
    char *b = getbytes16(32);
    EXPECT_EQ(b, a);
    freebytes16(b, 32);
}

TEST(SmallBlocks, LargeSizesComeFromTheSystemAllocator)
{
    char *big = getbytes16(8192);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(sysmem_ptrsize(big), 8192);
    EXPECT_EQ(header(big)->tag, SYSMEM_TAG_LARGE);
    freebytes16(big, 8192);

    char *pooled = getbytes16(8176); // the largest pooled size
    ASSERT_NE(pooled, nullptr);
    std::memset(pooled, 0x5a, 8176);
    freebytes16(pooled, 8176);
    EXPECT_EQ(getbytes16(0), nullptr);
}

TEST(SmallBlocks, HeapCarvesAcrossChunksWithoutOverlap)
{
    // A small heap: 2,048-byte chunks, so 100 blocks of 96 bytes span
    // several chunk switches. Heaps are never given back; a static keeps
    // this one reachable.
    static t_memoryheap *heap = memoryheap_new(2048, 16, 64, 4);
    ASSERT_NE(heap, nullptr);
    std::vector<unsigned char *> blocks;
    for (int i = 0; i < 100; ++i) {
        auto *p = static_cast<unsigned char *>(memoryheap_getbytes(heap, 90));
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        std::memset(p, i, 90);
        blocks.push_back(p);
    }
    for (int i = 0; i < 100; ++i)
        for (int k = 0; k < 90; ++k)
            ASSERT_EQ(blocks[static_cast<size_t>(i)][k], i) << "block " << i << " overwritten";
    EXPECT_EQ(heap->bytesgiven, 100 * 96);
    for (unsigned char *p : blocks)
        memoryheap_freebytes(heap, p, 90);
    EXPECT_EQ(heap->bytesfreed, 100 * 96);
    // Freed blocks are reused newest first.
    EXPECT_EQ(memoryheap_getbytes(heap, 96), blocks.back());
}

TEST(SmallBlocks, RefusesHeapsItCannotIndex)
{
    struct Case {
        long chunk, quantum, lists, shift;
    } bad[] = {
        {32768, 12, 512, 4}, // quantum not a power of two
        {32768, 16, 512, 3}, // shift does not match the quantum
        {32768, 4, 512, 2},  // too small to hold the free-list link
        {4096, 16, 512, 4},  // pooled sizes would not fit a chunk
        {32768, 16, 0, 4},
    };
    for (const Case &c : bad)
        EXPECT_EQ(memoryheap_new(c.chunk, c.quantum, c.lists, c.shift), nullptr)
            << c.chunk << " " << c.quantum << " " << c.lists << " " << c.shift;
}

TEST(SmallBlocks, ConcurrentUseKeepsBlocksIntact)
{
    std::vector<std::thread> threads;
    std::atomic<int> damaged{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &damaged] {
            std::vector<char *> mine;
            for (int round = 0; round < 200; ++round) {
                long size = 16 + 16 * ((round + t) % 20);
                char *p = getbytes16(size);
                if (!p) {
                    damaged++;
                    return;
                }
                std::memset(p, t + 1, static_cast<size_t>(size));
                mine.push_back(p);
                if (mine.size() > 10) {
                    char *q = mine.front();
                    long qsize = 16 + 16 * ((round - 10 + t) % 20);
                    for (long k = 0; k < qsize; ++k)
                        if (q[k] != t + 1)
                            damaged++;
                    freebytes16(q, qsize);
                    mine.erase(mine.begin());
                }
            }
            for (size_t i = 0; i < mine.size(); ++i)
                freebytes16(mine[i], 16 + 16 * ((190 + static_cast<long>(i) + t) % 20));
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(damaged.load(), 0);
}

TEST(SmallBlocks, ReportAfterResetShowsZeros)
{
    drain_rows();
    utils_resetcount();
    utils_report();
    std::vector<std::string> rows = drain_rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "s_util_heap_kiv_mem: gb 0, fb 0");
    EXPECT_EQ(rows[1], "s_util_heap_kiv_16mem: gb 0, fb 0");

    char *p = getbytes16(20);
    freebytes16(p, 20);
    utils_report();
    rows = drain_rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], "s_util_heap_kiv_16mem: gb 32, fb 32");
}

int s_freed_calls = 0;
void count_free(void *)
{
    ++s_freed_calls;
}

TEST(SmallBlocks, FreeRawCallsTheStaticClassFreeFunction)
{
    t_kivclass with{};
    with.free = reinterpret_cast<method>(reinterpret_cast<void (*)()>(count_free));
    t_kivclass without{};
    freeraw(sysmem_newptr(32), &with);
    freeraw(sysmem_newptr(32), &without);
    freeraw(sysmem_newptr(32), nullptr);
    EXPECT_EQ(s_freed_calls, 1);
}

} // namespace
