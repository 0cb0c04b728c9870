/*
 * Checks how a message put into a named channel reaches the receivers registered on it, on the
 * sending thread or on the thread of another scheduler. Rx objects register through receive() and
 * write what they get, with the thread id, into a Log that the tests read back under the same
 * mutex. OtherScheduler supplies a second scheduler, and Sender sends from a clock on the timer
 * thread, so copying of atoms, order and completions can be watched across threads. Receivers are
 * freed before the test gives back its hold on the channel, and before their scheduler and Log go.
 * The last part replaces the user interface with fake boxes to check the double-click listing.
 */
#include "kernel/object/object_internal.h"
#include "kernel/object/through_internal.h"
#include "kiv.h"

#include "kernel/console/postqueue.h"
#include "kernel/object/console_lines.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr auto k_patience = std::chrono::seconds(10);

// The thread id is taken at delivery, so a test can tell a direct call from one that went through
// another scheduler.
struct Got {
    std::string what;
    std::thread::id thread;
};

// A receiver that writes what it gets into its log; freed, it leaves the
// channel the way a receive box does.
struct Rx {
    // The header has to come first: object_alloc returns the object's start, which is cast
    // straight to Rx.
    t_object ob;
    int id;
    // Both pointers lead into one Log shared by several receivers; the Log must outlive them.
    std::mutex *lock;
    std::vector<Got> *log;
    // Null for an object that never joined a channel. rx_free relies on object_alloc leaving it
    // null in NameHeldByAnotherClassIsRefused, where nothing sets it.
    t_through *channel;
    t_scheduler *sched;
};

// The id prefix tells receivers apart in the shared log: receiver 3 getting 7 gives "3:int 7". The
// lock is needed because two receivers may be called on different threads.
void rx_note(Rx *x, const std::string &what)
{
    std::lock_guard<std::mutex> g(*x->lock);
    x->log->push_back({std::to_string(x->id) + ":" + what, std::this_thread::get_id()});
}
void rx_bang(Rx *x)
{
    rx_note(x, "bang");
}
void rx_int(Rx *x, t_atom_long n)
{
    rx_note(x, "int " + std::to_string(n));
}
void rx_float(Rx *x, double f)
{
    // std::to_string prints six decimals, so 1.5 is logged as "float 1.500000".
    rx_note(x, "float " + std::to_string(f));
}
// Serves both "list" and "anything". Arguments are read as integers: hello with 4 and 5 becomes
// "hello 4 5", and no arguments leave just the selector.
void rx_anything(Rx *x, t_symbol *s, long ac, t_atom *av)
{
    std::string what = s->name;
    for (long i = 0; i < ac; i++)
        what += " " + std::to_string(atom_getlong(av + i));
    rx_note(x, what);
}
void rx_free(Rx *x)
{
    // Leaves with the same scheduler it joined with, since that pair says which peer holds the
    // receiver.
    if (x->channel)
        through_rm(x->channel, x->sched, x);
}

t_kivclass *rx_class()
{
    // A static initialiser registers the class once, however many receivers the tests create.
    static t_kivclass *c = [] {
        t_kivclass *k =
            class_new("through_test_rx", nullptr, kiv_fn<method>(rx_free), sizeof(Rx), nullptr, 0);
        class_addmethod(k, kiv_fn<method>(rx_bang), "bang", 0);
        class_addmethod(k, kiv_fn<method>(rx_int), "int", A_LONG, 0);
        class_addmethod(k, kiv_fn<method>(rx_float), "float", A_FLOAT, 0);
        class_addmethod(k, kiv_fn<method>(rx_anything), "list", A_GIMME, 0);
        class_addmethod(k, kiv_fn<method>(rx_anything), "anything", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

struct Log {
    std::mutex lock;
    std::vector<Got> got;
    // Returns a copy made under the lock, so the caller can compare it while other threads go on
    // appending.
    std::vector<std::string> texts()
    {
        std::lock_guard<std::mutex> g(lock);
        std::vector<std::string> out;
        for (const Got &x : got)
            out.push_back(x.what);
        return out;
    }
    size_t size()
    {
        std::lock_guard<std::mutex> g(lock);
        return got.size();
    }
};

// Puts a new receiver on the channel itself when s is null, or on the channel's peer for scheduler
// s. The fields are filled before through_add, because a message may arrive as soon as the
// receiver is registered.
Rx *receive(Log &log, int id, t_through *ch, t_scheduler *s = nullptr)
{
    auto *x = static_cast<Rx *>(object_alloc(rx_class()));
    x->id = id;
    x->lock = &log.lock;
    x->log = &log.got;
    x->channel = ch;
    x->sched = s;
    EXPECT_EQ(through_add(ch, s, x), 0);
    return x;
}

// A scheduler of its own, run by a thread of its own that follows the timer.
struct OtherScheduler {
    t_scheduler *s = scheduler_new();
    std::atomic<bool> stop{false};
    // Cleared, it pauses polling without ending the thread, so messages for this scheduler stay
    // queued.
    std::atomic<bool> running{true};
    std::thread::id id;
    std::thread thread;

    // Returns only once the thread has stored its id. The wait also keeps the local flag alive
    // while the new thread still holds a reference to it.
    void start()
    {
        std::atomic<bool> started{false};
        thread = std::thread([this, &started] {
            id = std::this_thread::get_id();
            // Set after id, so whoever sees the flag also sees the id.
            started = true;
            while (!stop) {
                if (running)
                    scheduler_run(s, systimer_gettime());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        while (!started)
            std::this_thread::yield();
    }
    ~OtherScheduler()
    {
        // The thread must be joined before the scheduler it polls is freed. A scheduler that was
        // never started has no thread to join.
        stop = true;
        if (thread.joinable())
            thread.join();
        object_free(s);
    }
};

// Polls the condition each millisecond and gives up with false after k_patience; the limit is only
// reached when something has failed.
template <class Pred> bool wait_until(Pred pred)
{
    const auto give_up = std::chrono::steady_clock::now() + k_patience;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class Through : public ::testing::Test
{
  protected:
    // Console lines are collected outside the fixture, so they are emptied on both sides to keep
    // one test's output out of the next.
    void SetUp() override { drain_lines(); }
    void TearDown() override { drain_lines(); }
};

TEST_F(Through, SendersReachEveryReceiverAtOnceNewestFirst)
{
    t_symbol *name = gensym("through_test.same");
    t_through *send1 = through_new(name);
    // Asking again for a bound name returns the existing channel and counts one more user, so each
    // through_new needs its own through_detach.
    t_through *send2 = through_new(name);
    ASSERT_TRUE(send1);
    EXPECT_EQ(send1, send2) << "one channel per name";
    EXPECT_EQ(name->thing, &send1->ob);
    Log log;
    t_through *rch = through_new(name);
    Rx *a = receive(log, 1, rch), *b = receive(log, 2, rch), *c = receive(log, 3, rch);
    through_int(send1, 7);
    t_atom av[2];
    atom_setlong(av, 4);
    atom_setlong(av + 1, 5);
    through_anything(send2, gensym("hello"), 2, av);
    through_bang(send1);
    // Receivers joined in the order 1, 2, 3 and are served 3, 2, 1. One message reaches all three
    // before the next is sent.
    const std::vector<std::string> want = {"3:int 7",     "2:int 7", "1:int 7", "3:hello 4 5", "2:hello 4 5",
                                           "1:hello 4 5", "3:bang",  "2:bang",  "1:bang"};
    EXPECT_EQ(log.texts(), want);

    object_free(a);
    object_free(b);
    object_free(c);
    through_detach(rch);
    through_detach(send1);
    // Three through_new calls and two detaches so far, so the name still leads to the channel.
    EXPECT_EQ(name->thing, &send2->ob) << "one user left";
    through_detach(send2);
    EXPECT_EQ(name->thing, nullptr) << "the last user frees the channel";
}

TEST_F(Through, NameHeldByAnotherClassIsRefused)
{
    Log log;
    t_symbol *name = gensym("through_test.taken");
    auto *other = static_cast<Rx *>(object_alloc(rx_class()));
    // Binds the name by hand to an object of an unrelated class, which through_new must detect and
    // refuse.
    name->thing = &other->ob;
    EXPECT_EQ(through_new(name), nullptr);
    EXPECT_EQ(drain_lines(), std::vector<std::string>{"through_test.taken: already exists"});
    // Unbound before the object is freed, so that the symbol is not left pointing at freed memory.
    name->thing = nullptr;
    object_free(other);
}

// What the sending clock on the timer thread does: ten messages with atoms
// from its own stack, each with a completion.
struct Sender {
    t_through *channel;
    t_clock *clock;
    long flags;
    // Atomic because the timer thread counts while the main thread waits on it.
    std::atomic<int> completions{0};
    std::atomic<bool> sent{false};
    // A plain field: it is written before sent is set, and the main thread reads it only after
    // seeing sent.
    std::thread::id thread;
    Log *log;
};

void completed(void *arg)
{
    auto *s = static_cast<Sender *>(arg);
    // Runs after the delivery it completes.
    s->completions++;
}

// Runs as a clock method. Message i carries i and its square, so the fourth one reads "msg 3 9"
// and a lost, swapped or altered message shows up.
void sender_tick(Sender *s)
{
    s->thread = std::this_thread::get_id();
    for (int i = 0; i < 10; i++) {
        t_atom av[2];
        atom_setlong(av, i);
        atom_setlong(av + 1, i * i);
        through_scheduler_sendit_extended(s->channel, scheduler_get(), nullptr, s->flags, gensym("msg"), 2,
                                          av, completed, s);
        atom_setlong(av, -1); // the queued copy is not this array
    }
    // Set last, so seeing it means that all ten sends have returned.
    s->sent = true;
}

void set_overdrive(bool on)
{
    // The global is a plain char; atomic_ref makes this store atomic without changing its type.
    std::atomic_ref<char>(g_kiv_preempt).store(on ? 1 : 0);
}

class ThroughTimer : public Through
{
  protected:
    void SetUp() override
    {
        Through::SetUp();
        sched_init();
        // Set before the timer thread starts, so that its first poll already sees overdrive on.
        set_overdrive(true); // the timer thread polls the global scheduler itself
        systimer_start();
    }
    void TearDown() override
    {
        // The thread is stopped before the flag it reads is reset.
        systimer_stop();
        set_overdrive(false);
        Through::TearDown();
    }
};

TEST_F(ThroughTimer, TimerThreadSendReachesAnotherSchedulerThroughItsClock)
{
    // Declared first and so destroyed last, after the receivers that refer to its scheduler have
    // been freed.
    OtherScheduler other;
    other.start();
    t_symbol *name = gensym("through_test.cross");
    t_through *ch = through_new(name);
    Log log;
    Rx *far = receive(log, 1, ch, other.s);
    Rx *near = receive(log, 2, ch); // on the channel itself
    ASSERT_TRUE(through_findpeer(ch, other.s));

    // The empty braces zero the two atomics and the thread id; the clock is added next because it
    // needs the address of s.
    Sender s{ch, nullptr, 0, {}, {}, {}, &log};
    s.clock = clock_new(&s, kiv_fn<method>(sender_tick));
    clock_fdelay(s.clock, 5);
    // Waiting for the completions as well as for sent matters: far deliveries happen later on the
    // other thread, and each completion follows its delivery.
    ASSERT_TRUE(wait_until([&] { return s.sent.load() && s.completions.load() == 10; }));
    EXPECT_NE(s.thread, std::this_thread::get_id()) << "sent from the timer thread";

    std::vector<std::string> farmsgs, nearmsgs;
    {
        std::lock_guard<std::mutex> g(log.lock);
        for (const Got &got : log.got) {
            if (got.what.rfind("1:", 0) == 0) {
                farmsgs.push_back(got.what);
                EXPECT_EQ(got.thread, other.id) << "delivered on the peer's scheduler thread";
            } else {
                nearmsgs.push_back(got.what);
                EXPECT_EQ(got.thread, s.thread) << "the channel itself delivers at once";
            }
        }
    }
    std::vector<std::string> want;
    for (int i = 0; i < 10; i++)
        want.push_back("msg " + std::to_string(i) + " " + std::to_string(i * i));
    ASSERT_EQ(farmsgs.size(), 10u) << "each message exactly once";
    ASSERT_EQ(nearmsgs.size(), 10u);
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(farmsgs[i], "1:" + want[i]) << "in order, atoms copied";
        EXPECT_EQ(nearmsgs[i], "2:" + want[i]);
    }
    // The counts are already right here; the extra 20 ms give a late duplicate time to appear.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(log.size(), 20u) << "nothing delivered twice";
    EXPECT_EQ(s.completions.load(), 10);

    // With the immediate-only flag the far receiver gets nothing.
    s.flags = THROUGH_FLAG_IMMEDIATE_ONLY;
    // The clock has fired and is not set again yet, so the flags and counters can be reset without
    // racing with sender_tick.
    s.sent = false;
    s.completions = 0;
    clock_fdelay(s.clock, 5);
    ASSERT_TRUE(wait_until([&] { return s.sent.load(); }));
    EXPECT_EQ(s.completions.load(), 10) << "nothing queued: completed at once";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // 20 from the first run plus 10 from the near receiver; the far one would have made it 40.
    EXPECT_EQ(log.size(), 30u) << "only the near receiver";

    object_free(s.clock);
    object_free(far);
    EXPECT_EQ(through_findpeer(ch, other.s), nullptr) << "a peer without receivers goes";
    object_free(near);
    through_detach(ch);
}

TEST_F(Through, ReceiverFreedWhileACopyIsPendingGetsNothing)
{
    OtherScheduler other; // not running yet: copies wait
    t_through *ch = through_new(gensym("through_test.pending"));
    Log log;
    Rx *stays = receive(log, 1, ch, other.s);
    Rx *goes = receive(log, 2, ch, other.s);
    std::atomic<int> completions{0};
    // Sent from a helper thread because a send from the main thread is delivered at once, as
    // MainThreadSendsDeliverAtOnceEverywhere shows. The join makes sure the copy is queued before
    // the test goes on.
    std::thread([&] {
        through_scheduler_sendit_extended(
            ch, scheduler_getglobal(), nullptr, 0, gensym("msg"), 0, nullptr,
            [](void *arg) { ++*static_cast<std::atomic<int> *>(arg); }, &completions);
    }).join();
    EXPECT_EQ(log.size(), 0u);
    // Freed between queueing and delivery: the peer stays because receiver 1 is still on it, and
    // the copy must then reach receiver 1 alone.
    object_free(goes);
    other.start();
    ASSERT_TRUE(wait_until([&] { return log.size() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(log.texts(), std::vector<std::string>{"1:msg"});
    EXPECT_EQ(completions.load(), 1);

    // The last receiver of a peer goes while a copy waits: the peer goes
    // with its queue, nothing is delivered and the completion still runs once.
    other.running = false;
    // A poll may already be under way when running is cleared; the pause lets it end, so the next
    // message stays queued.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    completions = 0;
    std::thread([&] {
        through_scheduler_sendit_extended(
            ch, scheduler_getglobal(), nullptr, 0, gensym("late"), 0, nullptr,
            [](void *arg) { ++*static_cast<std::atomic<int> *>(arg); }, &completions);
    }).join();
    object_free(stays);
    other.running = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(completions.load(), 1);
    through_detach(ch);
}

TEST_F(Through, MainThreadSendsDeliverAtOnceEverywhere)
{
    // With no thread polling this scheduler, the logged message can only have come from the direct
    // call on the main thread.
    OtherScheduler other; // never run
    t_through *ch = through_new(gensym("through_test.main"));
    Log log;
    Rx *far = receive(log, 1, ch, other.s);
    through_scheduler_float(ch, scheduler_getglobal(), nullptr, 0, 1.5);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"1:float 1.500000"});
    object_free(far);
    through_detach(ch);
}

TEST_F(Through, SharedValue)
{
    t_through *ch = through_new(gensym("through_test.value"));
    // The count is in atoms, while sysmem_ptrsize answers in bytes, hence the factor below.
    through_newdata(ch, 3);
    ASSERT_TRUE(ch->value);
    EXPECT_EQ(ch->valuecount, 3);
    EXPECT_EQ(sysmem_ptrsize(ch->value), 3 * static_cast<long>(sizeof(t_atom)));
    // A count of zero drops the storage and leaves a null pointer, not an empty block.
    through_newdata(ch, 0);
    EXPECT_EQ(ch->value, nullptr);
    EXPECT_EQ(ch->valuecount, 0);
    through_newdata(ch, 1);
    through_detach(ch); // frees the value with the channel
}

// ---------------------------------------------------------------- double-click listing

struct FakeBox {
    t_object ob;
    // The object inside the box; the fake interface hands it out so that the listing can look at
    // its class and channel.
    t_object *obj;
};
struct FakeSend {
    t_object ob;
    t_through *channel; // first field after the header
};

// The entries of s_fake_ui are plain function pointers and cannot capture anything, so the test
// passes its data through these globals.
std::vector<FakeBox *> *s_boxes;
std::vector<std::string> *s_items;
t_object *s_shown;

t_kivclass *named_class(const char *name, long size)
{
    t_kivclass *k = class_new(name, nullptr, nullptr, size, nullptr, 0);
    class_register(gensym("nobox"), k);
    return k;
}

// Plays the user interface: walks the boxes until the callback returns nonzero, gives a box's
// object, records the menu items and notes which box is shown.
const t_throughseam_ui s_fake_ui = {
    [](t_atom_long (*fn)(t_object *, void *), void *arg) {
        for (FakeBox *b : *s_boxes)
            if (fn(&b->ob, arg))
                return;
    },
    [](t_object *) -> long { return 1; },
    [](t_object *box) { return reinterpret_cast<FakeBox *>(box)->obj; },
    [](const char *const *items, long count) -> long {
        for (long i = 0; i < count; i++)
            s_items->push_back(items[i]);
        // The choice counts from 1, so 2 picks items[1].
        return 2;
    },
    [](t_object *box) { s_shown = box; },
};

TEST_F(Through, DoubleClickListsAtMost256Boxes)
{
    // Static, so a repeated run in the same process does not register the class names again.
    static t_kivclass *boxclass = named_class("through_test_box", sizeof(FakeBox));
    static t_kivclass *sendclass = named_class("send", sizeof(FakeSend));
    t_through *ch = through_new(gensym("through_test.dbl"));
    t_through *otherch = through_new(gensym("through_test.dbl2"));
    std::vector<FakeBox *> boxes;
    std::vector<FakeSend *> sends;
    // 301 boxes, of which the first belongs to the other channel, leave 300 matches, more than the
    // 256 the listing takes.
    for (int i = 0; i < 301; i++) {
        auto *b = static_cast<FakeBox *>(object_alloc(boxclass));
        auto *s = static_cast<FakeSend *>(object_alloc(sendclass));
        s->channel = i == 0 ? otherch : ch; // the first uses another name
        b->obj = &s->ob;
        boxes.push_back(b);
        sends.push_back(s);
    }
    std::vector<std::string> items;
    s_boxes = &boxes;
    s_items = &items;
    s_shown = nullptr;
    throughseam_set_ui(&s_fake_ui);

    // The listing is switched on once per process, for good.
    static bool s_first_time = true;
    // Only the first run in a process can see the listing switched off, for instance under
    // --gtest_repeat.
    if (s_first_time) {
        through_dblclick(ch);
        EXPECT_TRUE(items.empty()) << "nothing until the listing is switched on";
        s_first_time = false;
    }
    through_ui_initclass();
    through_dblclick(ch);
    ASSERT_EQ(items.size(), 256u);
    EXPECT_EQ(items[0], "send through_test.dbl ()");
    // Box 0 uses another name, so box 1 is the first match and box 2 the second.
    EXPECT_EQ(s_shown, &boxes[2]->ob) << "the chosen item's box (second match)";

    // The fake interface is removed before the boxes it walks are freed.
    throughseam_set_ui(nullptr);
    for (FakeBox *b : boxes)
        object_free(b);
    for (FakeSend *s : sends)
        object_free(s);
    through_detach(ch);
    through_detach(otherch);
}

} // namespace
