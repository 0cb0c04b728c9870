#include "kiv.h"

#include "kernel/console/postqueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

Postrow *row_with(const std::string &text)
{
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    return postrow_new(nullptr, 0, 7, buf.data(), 0, nullptr);
}

std::vector<std::string> texts_of(std::vector<Postrow *> rows)
{
    std::vector<std::string> texts;
    for (Postrow *r : rows) {
        texts.emplace_back(r->text);
        postrow_free(r);
    }
    return texts;
}

TEST(Postqueue, HoldsOneRowLessThanItsCapacityInOrderAcrossTheWrap)
{
    Postqueue q(4);
    std::vector<Postrow *> three = {row_with("a"), row_with("b"), row_with("c")};
    int copied = -1;
    EXPECT_FALSE(q.enqueue(three.data(), 3, &copied));
    EXPECT_EQ(copied, 3);
    Postrow *extra = row_with("d");
    EXPECT_TRUE(q.enqueue(&extra, 1, &copied)) << "a full ring refuses";
    EXPECT_EQ(copied, 0);

    std::vector<Postrow *> out;
    EXPECT_EQ(q.dequeue(out, 2), 2);
    EXPECT_EQ(texts_of(out), (std::vector<std::string>{"a", "b"}));

    // The writes wrap round the end of the array; reads follow in order.
    Postrow *more[] = {extra, row_with("e"), row_with("f")};
    EXPECT_TRUE(q.enqueue(more, 3, &copied));
    EXPECT_EQ(copied, 2);
    postrow_free(more[2]);
    EXPECT_EQ(q.ready(), 3);
    EXPECT_EQ(texts_of(q.drain()), (std::vector<std::string>{"c", "d", "e"}));
    EXPECT_EQ(q.ready(), 0);
    std::vector<Postrow *> none;
    EXPECT_EQ(q.dequeue(none, 10), 0);
    EXPECT_TRUE(none.empty());
}

TEST(Postqueue, ManyWritersOneReader)
{
    constexpr int k_writers = 6, k_rows = 3000;
    Postqueue q(256);
    std::atomic<int> writers_done{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < k_writers; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < k_rows; ++i) {
                Postrow *r = row_with(std::to_string(w) + " " + std::to_string(i));
                int copied = 0;
                // A full ring drops rows; here the writer waits for room.
                while (q.enqueue(&r, 1, &copied))
                    std::this_thread::yield();
            }
            writers_done++;
        });

    std::vector<int> next(k_writers, 0);
    int received = 0;
    bool ordered = true;
    while (received < k_writers * k_rows) {
        std::vector<Postrow *> out;
        if (q.dequeue(out, 128) == 0) {
            std::this_thread::yield();
            continue;
        }
        for (const std::string &t : texts_of(out)) {
            int w = 0, i = 0;
            std::sscanf(t.c_str(), "%d %d", &w, &i);
            if (next[size_t(w)]++ != i)
                ordered = false;
            ++received;
        }
    }
    for (auto &th : writers)
        th.join();
    EXPECT_TRUE(ordered) << "rows of one writer arrive in the order written";
    EXPECT_EQ(received, k_writers * k_rows);
    EXPECT_EQ(q.ready(), 0);
}

TEST(Postqueue, ResizingEmptiesTheRing)
{
    Postqueue q(8);
    Postrow *rows[] = {row_with("a"), row_with("b")};
    q.enqueue(rows, 2);
    q.resize(8); // same size: nothing happens
    EXPECT_EQ(q.ready(), 2);
    q.resize(16);
    EXPECT_EQ(q.capacity(), 16);
    EXPECT_EQ(q.ready(), 0);
    Postrow *r = row_with("c");
    q.enqueue(&r, 1);
    EXPECT_EQ(texts_of(q.drain()), (std::vector<std::string>{"c"}));
}

TEST(Postqueue, SizesBelowTheDefaultsAreRefused)
{
    EXPECT_EQ(postqueue_setqueuesize(5000), -1);
    EXPECT_EQ(postqueue_setqueuesize(-1), POSTQUEUE_DEFAULT_SIZE);
    EXPECT_EQ(postqueue_setchunksize(64), -1);
    EXPECT_EQ(postqueue_setchunksize(-1), POSTQUEUE_DEFAULT_CHUNK);
}

TEST(Postrows, AppendJoinsWithOneSpace)
{
    Postrow *r = row_with("");
    ASSERT_TRUE(postrow_appendtext(r, "first"));
    EXPECT_STREQ(r->text, "first");
    ASSERT_TRUE(postrow_appendtext(r, "second"));
    EXPECT_STREQ(r->text, "first second");
    EXPECT_STREQ(postrow_refnametext(r), "");
    EXPECT_EQ(r->object, nullptr);
    postrow_free(r);
}

TEST(ConsoleRing, FloodFromAWorkerKeepsTheFirstRowsAndReportsTheOverflowOnce)
{
    postqueue_console().drain();
    postqueue_takeoverflow();
    std::thread([] {
        for (int i = 0; i < 20000; ++i)
            post("line %d", i);
    }).join();
    EXPECT_TRUE(postqueue_overflowed());
    EXPECT_EQ(postqueue_takeoverflow(), nullptr) << "plain posts have no object to show it";
    EXPECT_FALSE(postqueue_overflowed());
    std::vector<std::string> texts = texts_of(postqueue_console().drain());
    ASSERT_EQ(texts.size(), 9999u);
    EXPECT_EQ(texts.front(), "line 0");
    EXPECT_EQ(texts.back(), "line 9998");

    // A later flood is an episode of its own.
    for (int i = 0; i < 10000; ++i)
        post("again %d", i);
    EXPECT_TRUE(postqueue_overflowed());
    postqueue_takeoverflow();
    texts_of(postqueue_console().drain());
}

TEST(ConsoleRing, TransferShowsOneChunkOfRowsOnStandardError)
{
    postqueue_console().drain();
    for (int i = 0; i < 130; ++i)
        post("row %d", i);
    testing::internal::CaptureStderr();
    EXPECT_EQ(postqueue_transfer(), POSTQUEUE_DEFAULT_CHUNK);
    std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown.rfind("row 0\nrow 1\n", 0), 0u) << shown.substr(0, 40);
    EXPECT_NE(shown.find("row 127\n"), std::string::npos);
    EXPECT_EQ(shown.find("row 128"), std::string::npos) << "one chunk per pass";
    EXPECT_EQ(postqueue_console().ready(), 2);
    testing::internal::CaptureStderr();
    EXPECT_EQ(postqueue_transfer(), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "row 128\nrow 129\n");
}

} // namespace
