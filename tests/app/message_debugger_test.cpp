// The message debugger in the started program, headless: what the stack
// records while it is on (each thread on a stack of its own), a watchpoint's break stopping in the nested
// main loop until a deferred step or continue, the patcher that refuses to close while the debugger holds its
// objects, and the probes' records.
#include "support/started_program.h"

#include "kernel/console/msg_stack.h"
#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_loader.h"
#include "model/document/patcher_load.h"
#include "model/patcher/jpatcher_names.h"
#include "model/patcher/jpatcher_script.h"
#include "model/periphery/jpatchline_probes.h"
#include "model/periphery/wiretap.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// a -> b -> c, each "t l" passing on what it gets; the first cord carries
// a watchpoint that breaks.
const char *k_doc =
    "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 100, 100, 400, 300 ], \"boxes\" : [ "
    "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"t l\", \"id\" : \"obj-a\", \"varname\" : \"a\", "
    "\"patching_rect\" : [ 40, 40, 40, 22 ] } }, "
    "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"t l\", \"id\" : \"obj-b\", \"varname\" : \"b\", "
    "\"patching_rect\" : [ 40, 100, 40, 22 ] } }, "
    "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"t l\", \"id\" : \"obj-c\", \"varname\" : \"c\", "
    "\"patching_rect\" : [ 40, 160, 40, 22 ] } } ], \"lines\" : [ "
    "{ \"patchline\" : { \"source\" : [ \"obj-a\", 0 ], \"destination\" : [ \"obj-b\", 0 ] } }, "
    "{ \"patchline\" : { \"source\" : [ \"obj-b\", 0 ], \"destination\" : [ \"obj-c\", 0 ] } } ] } }";

class Debugger : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        patcher = static_cast<t_object *>(
            jpatcher_load_frombuffer("debugged.kivpat", 0, k_doc, long(std::strlen(k_doc)), 0, nullptr));
        ASSERT_TRUE(patcher);
        t_object *a = jpatcher_getnamedbox_ex(patcher, sym("a"), nullptr);
        for (t_object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
            if (jpatchline_get_box1(l) == a)
                first = l;
        ASSERT_TRUE(first);
        g_msg_debug_haswindow = 1;
    }
    void TearDown() override
    {
        trace_enable(0);
        g_msg_debug_haswindow = 0;
        if (patcher)
            object_free(patcher);
    }
    t_object *object(const char *name)
    {
        return jbox_get_object(jpatcher_getnamedbox_ex(patcher, sym(name), nullptr));
    }
    void send(t_atom_long v)
    {
        t_atom a;
        atom_setlong(&a, v);
        object_method_typed(object("a"), sym("list"), 1, &a, nullptr);
    }
    // What the stack holds, newest first, as "sender>receiver selector".
    static std::vector<std::string> stack()
    {
        std::vector<std::string> out;
        t_msg_stack *x = msg_stack_current();
        for (t_msg_stack_node *n = x ? x->top : nullptr; n; n = n->previous)
            out.push_back(std::string(n->sender ? object_classname(n->sender)->name : "-") + ">" +
                          (n->receiver ? object_classname(n->receiver)->name : "-") + " " +
                          (n->selector ? n->selector->name : ""));
        return out;
    }
    // At each stop of the nested loop, in turn, records the stack and runs
    // the next action, from a timer of the toolkit's loop as a user's click
    // would come.
    struct Stops : juce::Timer {
        std::vector<std::function<void()>> actions;
        std::vector<std::vector<std::string>> seen;
        const t_msg_stack_node *lasttop = nullptr;
        size_t lastsize = 0;
        Stops() { startTimer(5); }
        ~Stops() override { stopTimer(); }
        void timerCallback() override
        {
            const std::vector<std::string> now = stack();
            t_msg_stack *x = msg_stack_current();
            const bool fresh = g_msg_debug_intraceloop && (x->top != lasttop || now.size() != lastsize);
            if (fresh && seen.size() < actions.size()) {
                lasttop = x->top;
                lastsize = now.size();
                seen.push_back(now);
                actions[seen.size() - 1]();
            }
        }
    };

    t_object *patcher = nullptr, *first = nullptr;
};

TEST_F(Debugger, ABreakStopsInTheNestedLoopAndStepsThroughEachDelivery)
{
    jpatchline_addwiretap(reinterpret_cast<t_jpatchline *>(first), 0, WIRETAP_WATCH | WIRETAP_BREAK);
    t_object *probe = jpatchline_get_wiretap(first);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(wiretap_get_id(probe), 1);
    trace_enable(1);
    // The first stop is at the watchpoint; a step stops again at the next
    // delivery (b to c); a continue runs the rest without stopping.
    Stops s;
    s.actions = {[] {
                     EXPECT_TRUE(msg_debug_canstep());
                     msg_debug_step();
                 },
                 [] { msg_debug_autocontinue(); }};
    send(7);
    const auto &stops = s.seen;
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[0], (std::vector<std::string>{"trigger>trigger list"}));
    EXPECT_EQ(stops[1], (std::vector<std::string>{"trigger>trigger list", "trigger>trigger list"}));
    EXPECT_TRUE(stack().empty());
    EXPECT_FALSE(g_kiv_trace) << "a continue runs to the end and leaves the debugger off";
    // The probe recorded the message while the debugger was on.
    EXPECT_EQ(wiretap_getcount(probe), 1);
    long n = 0;
    t_atom *av = nullptr;
    wiretap_getlast(probe, &n, &av);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_getlong(av), 7);
    sysmem_freeptr(av);
}

// Hears what the chain passes on, and which message stack the delivery ran
// on and how deep it was.
struct Peek {
    t_object ob;
    t_msg_stack *stack;
    long depth;
};

void peek_list(Peek *x, t_symbol *, long, t_atom *)
{
    x->stack = msg_stack_current();
    x->depth = 0;
    for (t_msg_stack_node *n = x->stack ? x->stack->top : nullptr; n; n = n->previous)
        x->depth++;
}

TEST_F(Debugger, EachThreadHasAStackOfItsOwnAndTheMainThreadsDeliveriesAreOnIt)
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("debugger_peek", nullptr, nullptr, sizeof(Peek), nullptr, 0, 0);
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)()>(peek_list)), "list", A_GIMME,
                        0);
        return k;
    }();
    auto *peek = static_cast<Peek *>(object_alloc(c));
    outlet_add(outlet_nth(object("c"), 0), peek);
    trace_enable(1);
    send(5);
    t_msg_stack *mainstack = msg_stack_current();
    EXPECT_EQ(peek->stack, mainstack);
    EXPECT_EQ(peek->depth, 3) << "a to b, b to c, c to the listener";
    EXPECT_EQ(mainstack->top, nullptr) << "each record goes when its delivery is over";

    // Off the main thread the delivery runs on that thread's own stack,
    // which the debugger does not record into, and the main one stays empty.
    t_msg_stack_node *maintop = reinterpret_cast<t_msg_stack_node *>(1);
    std::thread([&] {
        send(6);
        maintop = mainstack->top;
    }).join();
    EXPECT_NE(peek->stack, nullptr);
    EXPECT_NE(peek->stack, mainstack);
    EXPECT_EQ(peek->depth, 0);
    EXPECT_EQ(maintop, nullptr);
    outlet_rm(outlet_nth(object("c"), 0), peek);
    object_free(&peek->ob);
}

TEST_F(Debugger, WithTheDebuggerOffNothingIsRecordedOrStopped)
{
    jpatchline_addwiretap(reinterpret_cast<t_jpatchline *>(first), 0, WIRETAP_WATCH | WIRETAP_BREAK);
    Stops s;
    bool stopped = false;
    s.actions = {[&] { stopped = true; }};
    send(3);
    EXPECT_EQ(msg_stack_objectcount(), 0);
    EXPECT_EQ(wiretap_getcount(jpatchline_get_wiretap(first)), 0);
    EXPECT_FALSE(stopped) << "the delivery ran through without a nested loop";
}

TEST_F(Debugger, WhileStoppedThePatcherRefusesToCloseAndHoldsItsObjects)
{
    jpatchline_addwiretap(reinterpret_cast<t_jpatchline *>(first), 0, WIRETAP_BREAK);
    trace_enable(1);
    long held = -1, count = -1;
    t_atom_long refused = -1;
    Stops s;
    s.actions = {[&] {
        held = msg_stack_contains_object(object("b"));
        count = msg_stack_objectcount();
        refused = jpatcher_forbidclose(patcher);
        // Switching off while stopped lets the message run to its end.
        trace_enable(0);
    }};
    send(5);
    EXPECT_EQ(held, 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(refused, 1) << "patcher cannot be closed because objects are in use by debugger";
    EXPECT_FALSE(g_kiv_trace);
    EXPECT_EQ(msg_stack_contains_object(object("b")), 0);
}

// While nothing stops, sends under way are kept only as frames; a look at
// the stack from inside a delivery still finds every one of them, in order,
// and the stack is empty again once the message has run.
struct t_looker {
    t_object ob;
};
std::vector<std::string> s_looked;
long s_lookedcount = -1, s_lookedheld = -1;
t_object *s_lookedfor = nullptr;

TEST_F(Debugger, ALookFromInsideADeliveryFindsEverySendUnderWay)
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("debugger_test_looker", nullptr, nullptr, sizeof(t_looker), nullptr, 0);
        auto look = +[](t_looker *, t_symbol *, long, t_atom *) {
            s_lookedcount = msg_stack_objectcount();
            s_lookedheld = msg_stack_contains_object(s_lookedfor);
            s_looked = stack();
        };
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)()>(look)), "list", A_GIMME, 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    auto *looker = static_cast<t_object *>(object_alloc(c));
    ASSERT_TRUE(looker);
    outlet_add(outlet_nth(object("c"), 0), looker);
    s_lookedfor = object("b");
    trace_enable(1);
    send(4);
    EXPECT_EQ(s_lookedcount, 3);
    EXPECT_EQ(s_lookedheld, 1);
    EXPECT_EQ(s_looked, (std::vector<std::string>{"trigger>debugger_test_looker list", "trigger>trigger list",
                                                  "trigger>trigger list"}));
    EXPECT_TRUE(stack().empty()) << "each recorded send is popped as it ends";
    EXPECT_EQ(msg_stack_objectcount(), 0);
    trace_enable(0);
    outlet_rm(outlet_nth(object("c"), 0), looker);
    object_free(looker);
}

TEST(Probes, ACordSavedWithAWatchpointHasItsProbeWhenOpened)
{
    std::string doc = k_doc;
    const std::string first = "\"destination\" : [ \"obj-b\", 0 ]";
    doc.replace(doc.find(first), first.size(), first + ", \"watchpoint_id\" : 3, \"watchpoint_flags\" : 2");
    t_object *p = static_cast<t_object *>(
        jpatcher_load_frombuffer("saved.kivpat", 0, doc.c_str(), long(doc.size()), 0, nullptr));
    ASSERT_TRUE(p);
    long probes = 0;
    for (t_object *l = jpatcher_get_firstline(p); l; l = jpatchline_get_nextline(l))
        if (t_object *w = jpatchline_get_wiretap(l)) {
            ++probes;
            EXPECT_EQ(wiretap_get_id(w), 3);
            EXPECT_EQ(wiretap_get_flags(w), 2);
        }
    EXPECT_EQ(probes, 1);
    object_free(p);
}

TEST(MessageStack, AMessageOfThreeHundredAtomsKeepsItsFirstTwoHundredFiftySix)
{
    std::vector<t_atom> atoms(300);
    for (size_t i = 0; i < atoms.size(); ++i)
        atom_setlong(&atoms[i], t_atom_long(i));
    t_msg_stack *x = msg_stack_current();
    ASSERT_NE(x, nullptr);
    t_msg_stack_node *n = msg_stack_push(x, nullptr, sym("list"), long(atoms.size()), atoms.data());
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->argc, 256);
    EXPECT_EQ(atom_getlong(n->argv + 255), 255);
    long ac = 0;
    t_atom *av = nullptr;
    object_attr_getvalueof(&n->ob, sym("arguments"), &ac, &av);
    EXPECT_EQ(ac, 256);
    sysmem_freeptr(av);
    EXPECT_EQ(object_attr_getsym(&n->ob, sym("classsym")), sym("<none>"));
    msg_stack_pop(x);
    EXPECT_EQ(x->top, nullptr);
}

// Popped nodes are kept and handed out again: each must carry only its own
// message, whatever the one before it held.
TEST(MessageStack, AReusedNodeCarriesOnlyItsOwnMessage)
{
    t_msg_stack *x = msg_stack_current();
    ASSERT_NE(x, nullptr);
    std::vector<t_atom> many(300);
    for (size_t i = 0; i < many.size(); ++i)
        atom_setlong(&many[i], t_atom_long(1000 + i));
    t_atom two[2];
    atom_setlong(two, 5);
    atom_setsym(two + 1, sym("five"));
    struct Case {
        const char *selector;
        long argc;
        t_atom *argv;
        long kept;
        t_atom_long last;
    };
    const Case cases[] = {
        {"list", 2, two, 2, 0},           {"list", 300, many.data(), 256, 1255},
        {"int", 1, many.data() + 7, 1, 1007}, {"bang", 0, nullptr, 0, 0},
        {"list", 300, many.data(), 256, 1255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.argc);
        t_msg_stack_node *n = msg_stack_push(x, nullptr, sym(c.selector), c.argc, c.argv);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->selector, sym(c.selector));
        EXPECT_EQ(n->argc, c.kept);
        EXPECT_EQ(n->breakpoint, 0);
        EXPECT_EQ(n->sender, nullptr);
        EXPECT_EQ(n->next, nullptr);
        if (c.kept > 1) {
            EXPECT_EQ(atom_getlong(n->argv + c.kept - 1), c.last);
        }
        if (c.kept == 1) {
            EXPECT_EQ(atom_getlong(n->argv), c.last);
        }
        if (c.argv == two) {
            EXPECT_EQ(atom_getsym(n->argv + 1), sym("five"));
        }
        long ac = 0;
        t_atom *av = nullptr;
        object_attr_getvalueof(&n->ob, sym("arguments"), &ac, &av);
        EXPECT_EQ(ac, c.kept == 0 ? 1 : c.kept);
        if (c.kept == 0) {
            EXPECT_EQ(atom_getsym(av), sym("<none>"));
        }
        sysmem_freeptr(av);
        EXPECT_EQ(object_attr_getlong(&n->ob, sym("breakpoint")), 0);
        msg_stack_pop(x);
        EXPECT_EQ(x->top, nullptr);
        EXPECT_EQ(x->base, nullptr);
    }
    // Nested pushes take kept nodes too, and link as fresh ones do.
    t_msg_stack_node *a = msg_stack_push(x, nullptr, sym("int"), 1, many.data());
    t_msg_stack_node *b = msg_stack_push(x, nullptr, sym("float"), 0, nullptr);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(x->base, a);
    EXPECT_EQ(x->top, b);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->previous, a);
    EXPECT_EQ(msg_stack_objectcount(), 2);
    msg_stack_pop(x);
    msg_stack_pop(x);
    EXPECT_EQ(msg_stack_objectcount(), 0);
}

TEST(MessageStack, TheStatisticsOfTheOutsideClassAnswerThatItIsNotThere)
{
    EXPECT_EQ(kivdebug_isenabled(), 0);
    EXPECT_EQ(kivdebug_setatoms(sym("jbox_instances"), 0, nullptr), -1);
    EXPECT_EQ(kivdebug_setformat(sym("jbox_instances"), "%ld", 3L), 0);
}

TEST(Probes, TakeTheLowestFreeIdsAndPostWhatTheyCarry)
{
    t_object *a = wiretap_new(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 5, WIRETAP_PRINT);
    t_object *b = wiretap_new(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 5, 0);
    EXPECT_EQ(wiretap_get_id(a), 5);
    EXPECT_EQ(wiretap_get_id(b), 1) << "a taken id gives the lowest free one";
    t_atom v[2];
    atom_setlong(v, 1);
    atom_setlong(v + 1, 2);
    char line[256];
    wiretap_postline(a, sym("foo"), 2, v, line, sizeof line);
    EXPECT_STREQ(line, "(to ) foo 1 2");
    object_free(b);
    object_free(a);
    EXPECT_EQ(wiretap_count(), 0);
}

} // namespace
