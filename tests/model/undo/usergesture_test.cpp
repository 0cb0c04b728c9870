// User gestures: open with an id and asked by id, subscribers called once
// each in order when the gesture ends, a gesture nested inside another and
// put back, and each thread with its own.
#include "kiv.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{

// Checks gestures through a shared call log: the two subscriber functions append their letter and
// their argument here, and a test compares the log with the exact calls it expects. The log
// outlives a test, so each one clears it first. Each test also ends the gestures it began, since
// the first one expects none to be open on this thread.
std::vector<std::string> g_called;

void note_a(void *arg)
{
    g_called.push_back(std::string("a:") + static_cast<const char *>(arg));
}
void note_b(void *arg)
{
    g_called.push_back(std::string("b:") + static_cast<const char *>(arg));
}

// Non-const arrays, so they convert to the void * argument without a cast.
char k_one[] = "1", k_two[] = "2";

TEST(UserGesture, SubscribersAreCalledOnceEachInTheirOrderWhenItEnds)
{
    g_called.clear();
    EXPECT_EQ(usergesture_get(), nullptr);
    EXPECT_EQ(usergesture_isopen(1), 0);
    EXPECT_EQ(usergesture_add_tarn_undo_subscriber(note_a, k_one), 0) << "no gesture to join";
    usergesture_end(); // nothing to end

    t_usergesture *g = usergesture_begin(1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(usergesture_get(), g);
    EXPECT_EQ(usergesture_isopen(1), 1);
    EXPECT_EQ(usergesture_isopen(2), 0);
    EXPECT_EQ(usergesture_add_tarn_undo_subscriber(note_a, k_one), 1);
    EXPECT_EQ(usergesture_add_tarn_undo_subscriber(note_a, k_one), 0) << "the same pair once";
    EXPECT_EQ(usergesture_add_tarn_undo_subscriber(note_a, k_two), 1);
    // Shares k_one with the first subscriber but not the function, and is accepted: a pair is a
    // repeat only when both parts match.
    const t_usergesture_subscriber e = {note_b, k_one};
    EXPECT_EQ(usergesture_add_subscriber_unique(g, &e), 1);
    EXPECT_EQ(usergesture_add_subscriber_unique(g, &e), 0);
    EXPECT_TRUE(g_called.empty());

    usergesture_end();
    EXPECT_EQ(g_called, (std::vector<std::string>{"a:1", "a:2", "b:1"}));
    EXPECT_EQ(usergesture_get(), nullptr);
    EXPECT_EQ(usergesture_isopen(1), 0);
}

TEST(UserGesture, AGestureInsideAnotherLeavesItToBePutBack)
{
    g_called.clear();
    usergesture_begin(1);
    usergesture_add_tarn_undo_subscriber(note_a, k_one);
    // Kept because the inner gesture replaces this one and leaves none current when it ends.
    t_usergesture *outer = usergesture_get();

    usergesture_begin(2);
    EXPECT_EQ(usergesture_isopen(1), 0);
    EXPECT_EQ(usergesture_isopen(2), 1);
    usergesture_add_tarn_undo_subscriber(note_b, k_two);
    usergesture_end();
    EXPECT_EQ(g_called, (std::vector<std::string>{"b:2"})) << "only the inner gesture ended";
    EXPECT_EQ(usergesture_get(), nullptr);

    usergesture_set(outer);
    EXPECT_EQ(usergesture_isopen(1), 1);
    usergesture_end();
    // The log was not cleared in between, so the outer call follows the inner one.
    EXPECT_EQ(g_called, (std::vector<std::string>{"b:2", "a:1"}));
}

TEST(UserGesture, AnotherThreadDoesNotSeeTheGesture)
{
    g_called.clear();
    usergesture_begin(1);
    // Neither call is expected to return -1, so an assignment that never ran would show.
    long open = -1, added = -1;
    std::thread([&] {
        open = usergesture_isopen(1);
        added = usergesture_add_tarn_undo_subscriber(note_a, k_one);
    }).join();
    EXPECT_EQ(open, 0);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(usergesture_isopen(1), 1);
    usergesture_end();
    EXPECT_TRUE(g_called.empty());
}

} // namespace
