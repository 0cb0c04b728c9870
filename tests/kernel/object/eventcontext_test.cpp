/*
 * Checks the stack of event contexts that each thread keeps, and the reporter object that sends
 * the current context out of its outlet. A begin call puts a record on the stack, linked to the
 * older one through previous, and an end call takes it off, so the two must pair up or the next
 * test starts with a context still current. For the reporter, a small catcher object is connected
 * to the outlet and stores the message it gets in s_caught, where the test reads it.
 */
#include "kiv.h"

#include "kernel/console/postqueue.h"
#include "kernel/object/console_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Going through void (*)(void) keeps GCC's cast-function-type warning quiet. The result may only
// be called with f's real signature, so the argument types given at registration have to match f.
template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

// A receiver that keeps the last message it was sent.
struct t_catch {
    t_object ob;
};
t_kivclass *s_catch_class = nullptr;
std::vector<std::string> s_caught;

void catch_anything(t_catch *, t_symbol *s, long argc, t_atom *argv)
{
    // Only the last message is kept, as its selector followed by its arguments in text form.
    // Symbols and longs are stored and other atom types are skipped.
    s_caught.clear();
    s_caught.emplace_back(s->name);
    for (long i = 0; i < argc; ++i) {
        if (argv[i].type == A_SYM)
            s_caught.emplace_back(argv[i].value.w_sym->name);
        else if (argv[i].type == A_LONG)
            s_caught.push_back(std::to_string(argv[i].value.w_long));
    }
}

t_object *new_catcher()
{
    if (!s_catch_class) {
        s_catch_class = class_new("evcatch", nullptr, nullptr, sizeof(t_catch), nullptr, 0, 0);
        class_addmethod(s_catch_class, M(catch_anything), "anything", A_GIMME, 0);
        class_register(gensym("nobox"), s_catch_class);
    }
    return static_cast<t_object *>(object_alloc(s_catch_class));
}

} // namespace

TEST(EventContext, NestedContextsRestoreTheOuterOneAndStayOnTheirThread)
{
    ASSERT_EQ(eventcontext_get(), nullptr);
    t_eventcontext *outer =
        eventcontext_begin(EVENTCONTEXT_CLASS_UI, EVENTCONTEXT_VARIANT_MOUSE, nullptr, nullptr);
    t_eventcontext *inner =
        eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, EVENTCONTEXT_VARIANT_LOADBANG, nullptr, nullptr);
    EXPECT_EQ(inner->previous, outer);
    EXPECT_EQ(eventcontext_get(), inner);

    // Starts as a non-null value, so the null expected below can only come from the other thread's
    // own answer.
    t_eventcontext *seen_elsewhere = reinterpret_cast<t_eventcontext *>(1);
    std::thread([&] { seen_elsewhere = eventcontext_get(); }).join();
    EXPECT_EQ(seen_elsewhere, nullptr);

    eventcontext_end();
    EXPECT_EQ(eventcontext_get(), outer);
    eventcontext_end();
    EXPECT_EQ(eventcontext_get(), nullptr);
    eventcontext_end(); // with none current it only clears
    EXPECT_EQ(eventcontext_get(), nullptr);

    // set makes a context current without making or releasing a record.
    t_eventcontext *rec = eventcontext_new(EVENTCONTEXT_CLASS_UNKNOWN, 0, nullptr, nullptr);
    // The return value is what was current before: null the first time, then rec. After the second
    // call rec is no longer current and can be released by hand.
    EXPECT_EQ(eventcontext_set(rec), nullptr);
    EXPECT_EQ(eventcontext_set(nullptr), rec);
    eventcontext_free(rec);
}

TEST(EventContext, MoreNestedContextsThanThePoolHolds)
{
    const int n = EVENTCONTEXT_POOLSIZE + 44;
    std::vector<t_eventcontext *> stack;
    // No context is ended in this loop, so at least 44 records cannot come from the pool. The
    // index travels as the source pointer and is not dereferenced.
    for (int i = 0; i < n; ++i)
        stack.push_back(
            eventcontext_begin(EVENTCONTEXT_CLASS_QUEUE, 0, reinterpret_cast<void *>(intptr_t(i)), nullptr));
    // unique only finds equal neighbours, hence the sort. The copy leaves stack in begin order for
    // the unwinding below.
    std::vector<t_eventcontext *> sorted = stack;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "a record was handed out twice";
    for (int i = n - 1; i >= 0; --i) {
        ASSERT_EQ(eventcontext_get(), stack[i]);
        EXPECT_EQ(eventcontext_get()->source, reinterpret_cast<void *>(intptr_t(i)));
        eventcontext_end();
    }
    EXPECT_EQ(eventcontext_get(), nullptr);
}

TEST(EventContext, SerialNumbersRiseByOneAcrossThreads)
{
    constexpr int per_thread = 500;
    std::vector<t_atom_long> a, b;
    auto work = [](std::vector<t_atom_long> &out) {
        for (int i = 0; i < per_thread; ++i) {
            out.push_back(eventcontext_begin(EVENTCONTEXT_CLASS_MIDI, 0, nullptr, nullptr)->serial);
            eventcontext_end();
        }
    };
    std::thread t1(work, std::ref(a)), t2(work, std::ref(b));
    t1.join();
    t2.join();
    std::vector<t_atom_long> all = a;
    all.insert(all.end(), b.begin(), b.end());
    // One thread's list may have gaps where the other took a number, so only the merged list must
    // be gapless. A repeated serial would show as a step of 0, a lost one as a step of 2.
    std::sort(all.begin(), all.end());
    for (size_t i = 1; i < all.size(); ++i)
        ASSERT_EQ(all[i], all[i - 1] + 1);
}

TEST(EventContext, PurgeClearsTheObjectOnTheWholeChain)
{
    t_object *x = new_catcher();
    t_object *y = new_catcher();
    eventcontext_begin(EVENTCONTEXT_CLASS_UI, 0, nullptr, x);
    eventcontext_begin(EVENTCONTEXT_CLASS_QUEUE, 0, nullptr, y);
    eventcontext_begin(EVENTCONTEXT_CLASS_SCHEDULER, 0, nullptr, x);
    object_free(x); // object_free purges it
    for (t_eventcontext *c = eventcontext_get(); c; c = c->previous)
        EXPECT_NE(c->object, x);
    // From top to bottom the chain was x, y, x. The purge leaves all three records on the stack,
    // so three end calls are still due.
    EXPECT_EQ(eventcontext_get()->previous->object, y);
    eventcontext_end();
    eventcontext_end();
    eventcontext_end();
    object_free(y);
}

TEST(EventContext, NamesOfKindsAndVariants)
{
    // Both functions look at the whole code without masking: 0x200 has a low byte of 0, yet its
    // kind is class_other and not class_unknown.
    const struct {
        t_atom_long code;
        const char *kind;
        const char *variant;
    } cases[] = {{0, "class_unknown", "variant_none"},    {4, "class_scheduler", "variant_other"},
                 {8, "class_loading", "variant_other"},   {9, "class_other", "variant_other"},
                 {0x200, "class_other", "variant_mouse"}, {0x301, "class_other", "variant_entertext"},
                 {0x403, "class_other", "variant_okvd"},  {-1, "class_other", "variant_other"}};
    for (const auto &c : cases) {
        EXPECT_STREQ(eventcontext_kindname(c.code), c.kind) << c.code;
        EXPECT_STREQ(eventcontext_variantname(c.code), c.variant) << c.code;
    }
}

namespace
{
void bang_reporter(t_object *reporter)
{
    object_method(reporter, gensym("bang"));
}
} // namespace

TEST(EventReporter, ReportsTheClockContextAndTheMissingOne)
{
    eventreporter_init();
    auto *reporter = static_cast<t_object *>(object_new(gensym("box"), gensym("eventreporter")));
    ASSERT_NE(reporter, nullptr);
    t_object *catcher = new_catcher();
    ASSERT_EQ(outlet_add(outlet_nth(reporter, 0), catcher), 0);

    drain_lines();
    bang_reporter(reporter);
    EXPECT_EQ(s_caught,
              (std::vector<std::string>{"event", "<none>", "<none>", "0", "<none>", "<none>", "<none>"}));
    std::vector<std::string> lines = drain_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "no event context"), lines.end());

    // Inside a clock callback: the scheduler context, about the clock's owner.
    t_clock *c = clock_new(reporter, M(bang_reporter));
    double t = 0;
    clock_getftime(&t);
    t += 1000.0;
    clock_fset(c, t);
    s_caught.clear();
    // Nothing waits for real time here: the poll is handed the due time itself, and the callback
    // must have run when it returns.
    sched_takepoll(1, &t);
    EXPECT_EQ(s_caught, (std::vector<std::string>{"event", "class_scheduler", "variant_none", "0",
                                                  "eventreporter", "<none>", "<none>"}));
    // The clock goes first because its owner is the reporter, and the reporter before the catcher
    // its outlet leads to.
    object_free(c);
    object_free(reporter);
    object_free(catcher);
}
