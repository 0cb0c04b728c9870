// The system queue: coalescing, the pass budget and the flush-rate spacing.
#include "kiv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace
{

// Takes a plain function pointer; a lambda must capture nothing and be turned into a pointer with
// a leading `+`.
template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

std::atomic<int> s_requests{0};
void count_request()
{
    s_requests.fetch_add(1);
}

// The client data of one queue element. It keeps the element's pointer so that run_item can check
// which element it was called with.
struct Item {
    int id;
    t_sysqelem *e = nullptr;
    bool reset_self = false;
};
std::vector<int> s_ran;

void run_item(Item *it, t_sysqelem *e)
{
    EXPECT_EQ(e, it->e);
    s_ran.push_back(it->id);
    if (it->reset_self)
        sysqelem_set(e);
}

class SysQueue : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        sched_init(); // sets up the system queue
        // With the counter installed, a request for a pass is merely counted, and passes happen
        // where a test calls sysqelem_dequeue itself.
        sysqelem_set_triggersysqelemdequeuemethod(count_request);
        sysqelem_setthrottle(1000, nullptr);
        g_kiv_flushrate = 1000.0 / 30.0;
        // Each element is given the address of its Item, so the vector must not reallocate. A test
        // that makes more than 16 items needs a larger reserve.
        items.reserve(16);
        s_ran.clear();
        s_requests = 0;
    }
    void TearDown() override
    {
        for (Item &it : items)
            object_free(it.e);
        // The throttle and the flush rate outlive the fixture, so they are put back for whatever
        // runs next.
        sysqelem_setthrottle(1000, nullptr);
        g_kiv_flushrate = 1000.0 / 30.0;
        sysqelem_set_triggersysqelemdequeuemethod(nullptr);
    }
    Item &make(int id)
    {
        items.push_back(Item{id});
        Item &it = items.back();
        it.e = static_cast<t_sysqelem *>(
            object_new(gensym("nobox"), gensym("sysqelem"), &it, M(run_item), nullptr, nullptr));
        EXPECT_NE(it.e, nullptr);
        return it;
    }
    std::vector<Item> items;
};

} // namespace

TEST_F(SysQueue, SettingTwiceBeforeAPassRunsOnce)
{
    Item &a = make(1);
    sysqelem_set(a.e);
    object_method(a.e, gensym("set")); // the message form
    // The second set finds the element already queued and asks for nothing more.
    EXPECT_EQ(s_requests.load(), 1);
    sysqelem_dequeue();
    EXPECT_EQ(s_ran, (std::vector<int>{1}));
    EXPECT_EQ(sysqelem_unset(a.e), 0) << "not queued any more";
}

TEST_F(SysQueue, BudgetBoundsAPassAndAsksForAnother)
{
    for (int i = 1; i <= 5; ++i)
        sysqelem_set(make(i).e);
    t_atom_long prev = 0;
    sysqelem_setthrottle(2, &prev);
    EXPECT_EQ(prev, 1000);
    // Clears the requests made by the sets above, so that the count below is the pass's own.
    s_requests = 0;
    sysqelem_dequeue();
    EXPECT_EQ(s_ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(s_requests.load(), 1);
    sysqelem_setthrottle(-1, &prev);
    EXPECT_EQ(prev, 2) << "-1 only reads";
}

TEST_F(SysQueue, AnElementThatKeepsSettingItselfStopsAtTheBudget)
{
    Item &a = make(1);
    a.reset_self = true;
    sysqelem_set(a.e);
    sysqelem_dequeue();
    EXPECT_EQ(s_ran.size(), 1000u) << "set again during the pass, it runs again, up to the budget";
    EXPECT_EQ(sysqelem_unset(a.e), 1) << "it is left queued for the next pass";
    sysqelem_set(a.e);
    // This must be off before the unlimited pass, which would otherwise never run out of work.
    a.reset_self = false;
    sysqelem_setthrottle(-5, nullptr); // negative: no limit
    sysqelem_dequeue();
    EXPECT_EQ(s_ran.size(), 1001u);
}

TEST_F(SysQueue, NegativeFlushRateSpacesPasses)
{
    Item &a = make(1);
    sysqelem_dequeue(); // an empty pass records its time
    const double after = systimer_gettime();
    // A rate of -50 asks for 50 ms between passes: the one at +20 is skipped, the one at +60 runs.
    g_kiv_flushrate = -50.0;
    sysqelem_set(a.e);
    s_requests = 0;
    systimer_settime(after + 20);
    sysqelem_dequeue();
    EXPECT_TRUE(s_ran.empty());
    EXPECT_EQ(s_requests.load(), 1) << "skipped, it asks for another pass";
    systimer_settime(after + 60);
    sysqelem_dequeue();
    EXPECT_EQ(s_ran, (std::vector<int>{1}));
}

TEST_F(SysQueue, FreeingAQueuedElementRemovesIt)
{
    Item &a = make(1);
    Item &b = make(2);
    sysqelem_set(a.e);
    sysqelem_set(b.e);
    object_free(a.e);
    // TearDown frees every item's element, so the pointer is cleared to avoid a second free.
    a.e = nullptr;
    sysqelem_dequeue();
    EXPECT_EQ(s_ran, (std::vector<int>{2}));
}

TEST_F(SysQueue, DeferSysLowRunsInTheSystemQueuePass)
{
    // These are static because the lambda below may not capture anything if it is to become a
    // method.
    static int s_calls = 0;
    static t_atom_long s_kind = -1;
    defer_sys_low(nullptr, M(+[](void *, t_symbol *, short, t_atom *) {
                      ++s_calls;
                      s_kind = eventcontext_get()->kind;
                  }),
                  gensym("x"), 0, nullptr);
    // The scheduler's own pass must leave the deferred call alone; the system queue's pass is the
    // one that runs it.
    sched_dequeue();
    EXPECT_EQ(s_calls, 0);
    sysqelem_dequeue();
    EXPECT_EQ(s_calls, 1);
    EXPECT_EQ(s_kind, EVENTCONTEXT_CLASS_SYSQUEUE);
}
