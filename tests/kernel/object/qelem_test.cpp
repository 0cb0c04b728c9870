// Queue elements and deferred calls. The test's thread is the main thread;
// it runs the queue passes itself and counts the pump requests.
#include "kiv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{

// A captureless lambda is not a function pointer yet, so callers must write +[] before passing one
// here. The stop at void (*)(void) is the usual neutral step between unlike function pointer
// types; calling is only valid once the kernel casts back to the real signature.
template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

// Atomic because qelem_set is also called from a worker thread, so the hook may count there while
// the fixture belongs to the main thread.
std::atomic<int> s_requests{0};
void count_request()
{
    s_requests.fetch_add(1);
}

std::vector<int> s_ran;
struct Item {
    int id;
    t_qelem *q = nullptr;
    bool reset_self = false;
};

// Logs the id first, then queues itself again if asked. The flag is cleared before qelem_set so
// that the element comes back exactly once; left set, it would queue itself in every later pass.
void run_item(Item *it)
{
    s_ran.push_back(it->id);
    if (it->reset_self) {
        it->reset_self = false;
        qelem_set(it->q);
    }
}

class Queue : public ::testing::Test
{
  protected:
    // The throttle is raised first so that one pass can drain a long leftover queue, then set to
    // the 100 the tests start from. The log and the counter are cleared last, because the drain
    // itself may run items and reach the hook.
    void SetUp() override
    {
        sched_set_triggerscheddequeuemethod(count_request);
        sched_setqueuethrottle(100000, nullptr);
        sched_dequeue(); // whatever earlier posts left queued
        sched_setqueuethrottle(100, nullptr);
        s_ran.clear();
        s_requests = 0;
    }
    // The elements hold pointers into items, so they are freed here, before the vector is
    // destroyed with the fixture. The hook and throttle are process-wide and are put back for the
    // next test.
    void TearDown() override
    {
        for (Item &it : items)
            qelem_free(it.q);
        sched_set_triggerscheddequeuemethod(nullptr);
        sched_setqueuethrottle(100, nullptr);
    }
    // The reference points into the vector and goes stale if a later push_back reallocates, so
    // call SetUpItems first to reserve room.
    Item &make(int id)
    {
        items.push_back(Item{id});
        return items.back();
    }
    // Reserving up front keeps every &it given to qelem_new valid. The 8 spare places let a test
    // call make up to eight more times; SetUpItems(0) is useful for that alone.
    void SetUpItems(int n)
    {
        items.reserve(static_cast<size_t>(n) + 8);
        for (int i = 1; i <= n; ++i) {
            Item &it = make(i);
            it.q = qelem_new(&it, M(run_item));
        }
    }
    std::vector<Item> items;
};

} // namespace

// The first of the ten calls queues the element and asks for a pass; the other nine find it
// already queued and do neither. The second pass shows that nothing was left behind.
TEST_F(Queue, SettingTenTimesFromAnotherThreadRunsOnce)
{
    SetUpItems(1);
    std::thread([&] {
        for (int i = 0; i < 10; ++i)
            qelem_set(items[0].q);
    }).join();
    EXPECT_EQ(s_requests.load(), 1) << "only the first element of an empty queue asks for a pass";
    sched_dequeue();
    EXPECT_EQ(s_ran, (std::vector<int>{1}));
    sched_dequeue();
    EXPECT_EQ(s_ran, (std::vector<int>{1}));
}

// The queue starts as 1, 2, 3. Moving 3 to the front gives 3, 1, 2, and fronting 4, which was not
// queued, inserts it: 4, 3, 1, 2.
TEST_F(Queue, FrontMovesAQueuedElementWithoutDuplicating)
{
    SetUpItems(4);
    for (int i = 0; i < 3; ++i)
        qelem_set(items[i].q);
    qelem_front(items[2].q);
    qelem_front(items[3].q);
    sched_dequeue();
    EXPECT_EQ(s_ran, (std::vector<int>{4, 3, 1, 2}));
}

// A pass that kept going until the queue was empty would already show {1, 1} at the first check.
TEST_F(Queue, ElementSetFromItsOwnFunctionRunsInTheNextPass)
{
    SetUpItems(1);
    items[0].reset_self = true;
    qelem_set(items[0].q);
    sched_dequeue();
    EXPECT_EQ(s_ran, (std::vector<int>{1}));
    sched_dequeue();
    EXPECT_EQ(s_ran, (std::vector<int>{1, 1}));
}

// With a throttle of 2 the passes run 1 and 2, then 3 and 4, then 5. The first two leave work
// behind and ask again, giving 2 requests. The counter is reset after the elements are set, since
// the first qelem_set asks too.
TEST_F(Queue, ThrottleBoundsAPassAndAsksForAnother)
{
    SetUpItems(5);
    sched_setqueuethrottle(2, nullptr);
    for (Item &it : items)
        qelem_set(it.q);
    s_requests = 0;
    sched_dequeue();
    EXPECT_EQ(s_ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(s_requests.load(), 1);
    sched_dequeue();
    sched_dequeue();
    EXPECT_EQ(s_ran, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(s_requests.load(), 2) << "the pass that empties the queue asks for none";

    // The element stays queued through the pass that may run none, so raising the throttle is
    // enough to run it without setting it again.
    sched_setqueuethrottle(0, nullptr);
    qelem_set(items[0].q);
    sched_dequeue();
    EXPECT_EQ(s_ran.size(), 5u) << "a throttle of 0 runs none";
    sched_setqueuethrottle(100, nullptr);
    sched_dequeue();
    EXPECT_EQ(s_ran.size(), 6u);
}

// sched_disablequeue returns the previous value, hence nullptr and then 1. A pass made while the
// queue is held runs nothing but still asks for another, so the waiting elements are not
// forgotten.
TEST_F(Queue, SwitchHoldsTheQueueBack)
{
    SetUpItems(2);
    qelem_set(items[0].q);
    qelem_set(items[1].q);
    EXPECT_EQ(sched_disablequeue(reinterpret_cast<void *>(1)), nullptr);
    s_requests = 0;
    sched_dequeue();
    EXPECT_TRUE(s_ran.empty());
    EXPECT_EQ(s_requests.load(), 1);
    EXPECT_EQ(sched_disablequeue(nullptr), reinterpret_cast<void *>(1));
    sched_dequeue();
    EXPECT_EQ(s_ran, (std::vector<int>{1, 2}));
}

TEST_F(Queue, ElementsRunInAQueueContextAboutTheirOwner)
{
    SetUpItems(0);
    // Static, because a lambda that converts to a function pointer cannot capture locals. The
    // context is copied while the element runs, as the checks come after the pass.
    static t_eventcontext seen;
    static long inqueue = 0;
    Item &it = make(7);
    it.q = qelem_new(&it, M(+[](Item *) {
        seen = *eventcontext_get();
        inqueue = sched_isinqueue();
    }));
    qelem_set(it.q);
    sched_dequeue();
    EXPECT_EQ(seen.kind, EVENTCONTEXT_CLASS_QUEUE);
    EXPECT_EQ(seen.variant, EVENTCONTEXT_VARIANT_NONE);
    EXPECT_EQ(seen.object, reinterpret_cast<t_object *>(&it));
    EXPECT_EQ(inqueue, 1);
    EXPECT_EQ(sched_isinqueue(), 0);
}

// ---------------------------------------------------------------- deferred calls

namespace
{

struct t_recv {
    t_object ob;
};
t_kivclass *recv_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("defertest_recv", nullptr, nullptr, sizeof(t_recv), nullptr, 0, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

struct Call {
    void *receiver;
    std::string sel;
    std::vector<t_atom_long> args;
    t_object *ctx_object;
};
std::vector<Call> s_calls;

// Reads w_long without looking at the atom type, so tests must pass only long atoms. The context
// is sampled during the call itself, and a null symbol is logged as an empty selector.
void record_call(void *receiver, t_symbol *s, short argc, t_atom *argv)
{
    Call c{receiver, s ? s->name : "", {}, eventcontext_get() ? eventcontext_get()->object : nullptr};
    for (short i = 0; i < argc; ++i)
        c.args.push_back(argv[i].value.w_long);
    s_calls.push_back(c);
}

} // namespace

// On the main thread defer makes the call itself and returns nullptr; on another thread it returns
// a record and the call waits for a pass. The join orders the write of 99 before the pass, so
// seeing {1, 2} proves that the atoms were copied.
TEST_F(Queue, DeferOnTheMainThreadCallsAtOnceElsewhereLaterWithItsOwnAtoms)
{
    s_calls.clear();
    auto *x = static_cast<t_object *>(object_alloc(recv_class()));
    t_atom av[2];
    atom_setlong(av, 1);
    atom_setlong(av + 1, 2);
    EXPECT_EQ(defer(x, M(record_call), gensym("now"), 2, av), nullptr);
    ASSERT_EQ(s_calls.size(), 1u);

    void *record = nullptr;
    std::thread([&] {
        record = defer(x, M(record_call), gensym("later"), 2, av);
        atom_setlong(av, 99); // the caller may reuse its array at once
    }).join();
    EXPECT_NE(record, nullptr);
    EXPECT_EQ(s_calls.size(), 1u);
    sched_dequeue();
    ASSERT_EQ(s_calls.size(), 2u);
    EXPECT_EQ(s_calls[1].sel, "later");
    EXPECT_EQ(s_calls[1].args, (std::vector<t_atom_long>{1, 2}));
    EXPECT_EQ(s_calls[1].ctx_object, x) << "the queue context names the receiver, not the record";
    object_free(x);
}

// Calls a and c go with x, while b and the last one keep their order. y is freed only after the
// pass, as freeing it earlier would drop its calls as well.
TEST_F(Queue, FreeingTheReceiverDropsItsPendingCalls)
{
    s_calls.clear();
    auto *x = static_cast<t_object *>(object_alloc(recv_class()));
    auto *y = static_cast<t_object *>(object_alloc(recv_class()));
    defer_low(x, M(record_call), gensym("a"), 0, nullptr);
    defer_low(y, M(record_call), gensym("b"), 0, nullptr);
    defer_low(x, M(record_call), gensym("c"), 0, nullptr);
    defer_low(y, M(record_call), gensym("idlepriority"), 0, nullptr); // y stays valid until it runs
    object_free(x);
    sched_dequeue();
    ASSERT_EQ(s_calls.size(), 2u);
    EXPECT_EQ(s_calls[0].sel, "b");
    EXPECT_EQ(s_calls[1].sel, "idlepriority");
    object_free(y);
}

// Each call goes in ahead of those waiting: one, then two one, then three two one. A null receiver
// is accepted.
TEST_F(Queue, DeferFrontCallsRunInReverseOrder)
{
    s_calls.clear();
    for (const char *s : {"one", "two", "three"})
        defer_front(nullptr, M(record_call), gensym(s), 0, nullptr);
    sched_dequeue();
    ASSERT_EQ(s_calls.size(), 3u);
    EXPECT_EQ(s_calls[0].sel, "three");
    EXPECT_EQ(s_calls[2].sel, "one");
}
