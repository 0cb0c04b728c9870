// The kernel's generator: the minimal-standard sequence behind its shuffle
// table, on the caller's state and on the process-wide one.
#include "kiv.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

struct State {
    int32_t seed;
    int32_t table[32] = {};
    int32_t output = 0;
    explicit State(int32_t s) : seed(s) {}
    int32_t next()
    {
        ran1s(&seed, table, &output);
        return output;
    }
};

std::vector<int32_t> draw(State &s, int n)
{
    std::vector<int32_t> out;
    for (int i = 0; i < n; i++)
        out.push_back(s.next());
    return out;
}

TEST(Random, SeedsGiveRepeatableSequencesInRange)
{
    State a(5), b(5), negative(-5), other(6);
    const std::vector<int32_t> first = draw(a, 200);
    EXPECT_EQ(draw(b, 200), first);
    EXPECT_EQ(draw(negative, 200), first) << "a negative seed stands for its absolute value";
    EXPECT_NE(draw(other, 200), first);
    for (int32_t v : first) {
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 2147483646);
    }
    State zero(0), one(1);
    EXPECT_EQ(draw(zero, 20), draw(one, 20)) << "a seed of 0 becomes 1";
}

TEST(Random, MinimalStandardSteps)
{
    // After the 40 warm-up steps from seed 1, the seed is the 40th value of
    // 16807^n mod (2^31 - 1), and the first result is table entry j with
    // j = entry 0 / 2^26.
    State s(1);
    s.next();
    int64_t v = 1;
    for (int i = 0; i < 41; i++)
        v = v * 16807 % 2147483647;
    EXPECT_EQ(s.seed, v);
}

TEST(Random, ProcessWideStateContinuesAfterReseeding)
{
    // A seed that is not positive rebuilds the process-wide table: it then
    // holds what a fresh generator of seed 1 holds after its first draw.
    int32_t seed = -1;
    State fresh(1);
    EXPECT_EQ(ran1(&seed), fresh.next());

    // Setting the seed leaves the table and the output word alone, so the
    // sequence goes on from them instead of starting again.
    rand_setseed(1);
    State going_on = fresh;
    going_on.seed = 1;
    const int32_t expected = going_on.next();
    EXPECT_EQ(rerand(), expected);
    EXPECT_NE(expected, State(1).next());
    EXPECT_EQ(rerand(), going_on.next());
}

} // namespace
