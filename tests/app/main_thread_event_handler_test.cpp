// The main-thread pump over the toolkit's message loop.
#include "app/kivapplication.h"

#include "ui/windows/toolkit_eventcontext.h"
#include "kernel/object/sched_seams.h"
#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace
{

// Keeps the toolkit's message manager alive around the whole run, from before the first test until
// after the last one, since each test runs its dispatch loop.
class JuceEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override { juce_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce_.reset(); }

  private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_;
};
// Registered during static initialisation, before the tests run. The test framework owns the
// object from here on, so it must not be deleted.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

// Takes a plain function pointer: the "+" before each lambda at the call sites makes that
// conversion, which only a lambda without captures allows.
template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

void run_loop(int ms)
{
    // The argument is a duration in milliseconds, not a point in time.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

// Runs the loop until `done` holds, for two seconds at most: a loaded
// machine may take longer than one short run to reach the pass.
template <class Done> void run_loop_until(Done done)
{
    // The condition is checked before each run, so one that already holds runs no loop at all. A
    // timeout is not reported: the caller must check the condition itself afterwards.
    for (int i = 0; i < 100 && !done(); ++i)
        run_loop(20);
}

void set_overdrive(bool on)
{
    std::atomic_ref<char>(g_kiv_preempt).store(on ? 1 : 0);
}

// Lambdas without captures cannot reach the fixture, so they record their calls here, and SetUp
// clears it for each test.
std::vector<std::string> s_order;
std::atomic<bool> s_traceloop{false};
long trace_loop()
{
    return s_traceloop ? 1 : 0;
}
// Static because SetUp hands over its address and TearDown does not take it back. Its one filled
// slot lets a test switch the trace loop through s_traceloop.
const t_schedseam_shell s_shell = {nullptr, nullptr, nullptr, trace_loop};

// Counts the passes: each opens one toolkit context of the type other at
// the outermost level.
struct PassCounter : kiv::EventContextListener {
    int passes = 0;
    void eventContextBegin(int type, void *, int depth) override
    {
        if (type == kiv::ecOther && depth == 1)
            ++passes;
    }
    void eventContextEnd(int) override {}
};

// Makes a handler of its own the current one for each test and counts its passes. The helper
// methods create one element or clock each and keep it for TearDown to free.
class Pump : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        sched_init();
        schedseam_set_shell(&s_shell);
        kivapplication_installtriggers();
        MainThreadEventHandler::setCurrent(&handler);
        kiv::EventContexts::addEventContextListener(&counter);
        run_loop(20); // whatever start-up left pending
        // The run above may have made passes of its own, so the record and the count start from
        // zero only after it.
        s_order.clear();
        counter.passes = 0;
    }
    void TearDown() override
    {
        // The listener and the handler are members of the fixture, so both are unregistered before
        // they are destroyed.
        kiv::EventContexts::removeEventContextListener(&counter);
        MainThreadEventHandler::setCurrent(nullptr);
        set_overdrive(false);
        s_traceloop = false;
        for (t_qelem *q : qelems)
            qelem_free(q);
        for (t_clock *c : clocks)
            object_free(c);
        if (sq)
            object_free(sq);
    }
    void queue_element()
    {
        t_qelem *q = qelem_new(nullptr, M(+[](void *) { s_order.push_back("queue"); }));
        qelems.push_back(q);
        qelem_set(q);
    }
    void system_element()
    {
        // Only one system element is kept for freeing, so call this at most once in a test.
        sq = static_cast<t_sysqelem *>(object_new(gensym("nobox"), gensym("sysqelem"), nullptr,
                                                  M(+[](void *, void *) { s_order.push_back("sysqueue"); }),
                                                  nullptr, nullptr));
        sysqelem_set(sq);
    }
    void due_clock()
    {
        t_clock *c = clock_new(nullptr, M(+[](void *) { s_order.push_back("poll"); }));
        clocks.push_back(c);
        // Due before the timer's current time: the next poll takes it.
        clock_fset(c, std::atomic_ref<double>(g_timer_current_time).load() - 1000.0);
        MainThreadEventHandler::current()->triggerSchedPoll();
    }
    MainThreadEventHandler handler;
    PassCounter counter;
    std::vector<t_qelem *> qelems;
    std::vector<t_clock *> clocks;
    t_sysqelem *sq = nullptr;
};

} // namespace

TEST_F(Pump, RequestsOfAllKindsWhileIdleMakeOnePassInTheFixedOrder)
{
    // The requests are made in the reverse of the expected order, so the order checked below comes
    // from the pass and not from the order of asking.
    due_clock();
    system_element();
    queue_element();
    EXPECT_TRUE(handler.isPassPending());
    run_loop(50);
    EXPECT_EQ(s_order, (std::vector<std::string>{"queue", "sysqueue", "poll"}));
    EXPECT_EQ(counter.passes, 1);
    EXPECT_FALSE(handler.isPassPending());
}

TEST_F(Pump, AServiceSoonAfterTheLastWaitsOnTheTimerForTheRestOfTheInterval)
{
    handler.setEventInterval(2.0);
    const double now = systimer_gettime();
    // Served 0.2 ms ago with an interval of 2.0 ms, the queue has at most 1.8 ms left to wait.
    // Time spent before the trigger shortens this, and any remainder from 1.0 to just under 2.0
    // still gives 1. No element is queued: an empty pass is counted too.
    handler.setLastServiceTimes(now - 0.2, -1.0e9, -1.0e9);
    handler.triggerSchedDequeue();
    EXPECT_TRUE(handler.isWaitingOnTimer());
    EXPECT_EQ(handler.lastTimerWait(), 1) << "1.8 ms truncated to whole milliseconds";
    run_loop(30);
    EXPECT_EQ(counter.passes, 1);

    // A changed interval applies to the next wait computed.
    handler.setEventInterval(50.0);
    handler.setLastServiceTimes(systimer_gettime(), -1.0e9, -1.0e9);
    handler.triggerSchedDequeue();
    EXPECT_TRUE(handler.isWaitingOnTimer());
    // A little time goes by between reading the clock and the trigger, so the wait may come out
    // somewhat under 50.
    EXPECT_GE(handler.lastTimerWait(), 45);
    EXPECT_LE(handler.lastTimerWait(), 50);
    run_loop(150);
    EXPECT_EQ(counter.passes, 2);

    // Past the interval the pass is posted at once.
    handler.setEventInterval(2.0);
    handler.setLastServiceTimes(systimer_gettime() - 10.0, -1.0e9, -1.0e9);
    handler.triggerSchedDequeue();
    // 10 ms have gone by against an interval of 2, so nothing is left to wait. The pass is still
    // only pending, because the loop has not run since the request.
    EXPECT_FALSE(handler.isWaitingOnTimer());
    EXPECT_TRUE(handler.isPassPending());
    run_loop(20);
}

TEST_F(Pump, OverdriveLeavesThePollToTheTimerThread)
{
    set_overdrive(true);
    due_clock();
    run_loop(40);
    EXPECT_TRUE(s_order.empty()) << "the pump never polls in overdrive";
    EXPECT_GT(counter.passes, 1) << "each pass asks for another while the request stays set";
    // No new request is made: the one from due_clock() is still set, so the next pass polls once
    // overdrive is off.
    set_overdrive(false);
    run_loop(40);
    EXPECT_EQ(s_order, (std::vector<std::string>{"poll"}));
}

TEST_F(Pump, TheTraceLoopHoldsQueueAndPollBackButNotTheSystemQueue)
{
    s_traceloop = true;
    queue_element();
    system_element();
    due_clock();
    run_loop(40);
    EXPECT_EQ(s_order, (std::vector<std::string>{"sysqueue"}));
    // Nothing is requested again, so the queue element and the clock must have been held, not
    // dropped. The record is not cleared, which is why "sysqueue" comes first below and appears
    // once.
    s_traceloop = false;
    run_loop(40);
    EXPECT_EQ(s_order, (std::vector<std::string>{"sysqueue", "queue", "poll"}));
}

TEST_F(Pump, RequestsFromAnotherThreadCoalesce)
{
    queue_element();
    const int before = counter.passes;
    // The thread is joined before the loop runs, so its 200 requests and the one for the queue
    // element are all made before a pass can start.
    std::thread([] {
        for (int i = 0; i < 100; ++i) {
            kivapplication_triggerscheddequeue();
            kivapplication_triggersysqelemdequeue();
        }
    }).join();
    run_loop(40);
    EXPECT_EQ(s_order, (std::vector<std::string>{"queue"}));
    EXPECT_EQ(counter.passes - before, 1);
}

TEST_F(Pump, ThePassRunsInAToolkitContextThatTheKernelSeesAsUi)
{
    kiv::eventcontext_bridge_install();
    // Static so that the lambda can use them without a capture; the flag is reset in case the test
    // is repeated in one process.
    static t_eventcontext outer{};
    static bool ran = false;
    ran = false;
    t_qelem *q = qelem_new(nullptr, M(+[](void *) {
                               ran = true;
                               t_eventcontext *c = eventcontext_get();
                               // The element runs in a context of its own inside the one of the
                               // pass, so the previous context is the one to check. It is copied
                               // because the checks come after the pass has ended.
                               if (c && c->previous)
                                   outer = *c->previous;
                           }));
    qelems.push_back(q);
    qelem_set(q);
    run_loop_until([] { return ran; });
    ASSERT_TRUE(ran);
    EXPECT_EQ(outer.kind, EVENTCONTEXT_CLASS_UI);
    EXPECT_EQ(outer.variant, EVENTCONTEXT_VARIANT_NONE);
    kiv::eventcontext_bridge_remove();
}
