/*
 * Checks how a message sent from an outlet travels to the connected receivers: the order, the type
 * checks, the default methods, connection changes during a send, the recursion limit, tracing and
 * substitution. Receivers are probe objects that append lines such as "A:int 3" to g_log, and the
 * tests mostly compare the whole log. A probe's hook runs inside the delivery, which is how a test
 * acts in the middle of a send. The outlet cache switch, the patcher services and the debugger are
 * process-wide, so whatever a test sets must be put back before the next one runs.
 */
#include "kernel/object/delivery_seams.h"
#include "kiv.h"
#include "tests/support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <alloca.h>
#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{

// ---------------------------------------------------------------- fixtures

std::vector<std::string> g_log;

// The t_object has to stay first, because the same pointer is used as a probe and as a kernel
// object. The hook is borrowed: the function it points to belongs to the test and must outlive the
// last message sent to the probe.
struct t_probe {
    t_object ob;
    const char *name;
    t_outlet *out;
    t_atom_long limit;      // echo objects send on while n < limit
    t_atom_long lastresult; // what their own send answered
    t_atom_long refused;    // how many of their sends answered 0
    std::function<void(t_probe *)> *hook;
};

// A space goes before each atom, so the result can follow a selector directly: list with 1, 2, 3
// reads "list 1 2 3", and no atoms give an empty string. Floats use %g, so 2.0 would read as 2.
std::string atoms_text(long argc, const t_atom *argv)
{
    std::string s;
    char buf[64];
    for (long i = 0; i < argc; ++i) {
        switch (argv[i].type) {
        case A_LONG:
            std::snprintf(buf, sizeof buf, " %lld", static_cast<long long>(argv[i].value.w_long));
            break;
        case A_FLOAT:
            std::snprintf(buf, sizeof buf, " %g", argv[i].value.w_float);
            break;
        case A_SYM:
            std::snprintf(buf, sizeof buf, " %s", argv[i].value.w_sym->name);
            break;
        default:
            std::snprintf(buf, sizeof buf, " ?");
        }
        s += buf;
    }
    return s;
}

// The line is logged before the hook runs, so messages sent by the hook come after the line of the
// receiver that sent them.
void logcall(t_probe *x, const std::string &what)
{
    g_log.push_back(std::string(x->name) + ":" + what);
    if (x->hook)
        (*x->hook)(x);
}

void probe_bang(t_probe *x)
{
    logcall(x, "bang");
}
void probe_int(t_probe *x, t_atom_long n)
{
    logcall(x, "int " + std::to_string(n));
}
void probe_float(t_probe *x, double f)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "float %g", f);
    logcall(x, buf);
}
void probe_list(t_probe *x, t_symbol *s, long argc, t_atom *argv)
{
    // Logs the selector that was received rather than a fixed word, so a wrong selector from the
    // sender shows in the log.
    logcall(x, std::string(s->name) + atoms_text(argc, argv));
}
void probe_anything(t_probe *x, t_symbol *s, long argc, t_atom *argv)
{
    logcall(x, std::string(s->name) + atoms_text(argc, argv));
}
void probe_in1(t_probe *x, t_atom_long n)
{
    logcall(x, "in1 " + std::to_string(n));
}
void probe_in2(t_probe *x, t_atom_long n)
{
    logcall(x, "in2 " + std::to_string(n));
}
void probe_monitor(t_probe *x, t_symbol *s, long argc, t_atom *argv)
{
    logcall(x, "monitor " + std::string(s->name) + atoms_text(argc, argv));
}
// Each hop adds 1 and sends on below the limit: with a limit of 10, a start value of 0 makes ten
// further sends and the value 10 ends the chain. The results are stored while the chain unwinds,
// so lastresult ends up as the answer to the probe's outermost send, while refused adds up over
// all of them.
void echo_int(t_probe *x, t_atom_long n)
{
    if (n < x->limit) {
        x->lastresult = outlet_int(x->out, n + 1);
        x->refused += (x->lastresult == 0);
    }
}

// The instance size is that of t_probe for each class made here, so mk can allocate a probe of
// whichever class a test passes. The methods are added before the class is registered under its
// name.
t_kivclass *make_class(const char *name, std::function<void(t_kivclass *)> fill)
{
    t_kivclass *c = class_new(name, nullptr, nullptr, sizeof(t_probe), nullptr, 0);
    fill(c);
    class_register(gensym("nobox"), c);
    return c;
}

t_kivclass *full_class()
{
    // The static makes the class once per process; later calls return the same pointer instead of
    // registering the name again.
    static t_kivclass *c = make_class("otest_full", [](t_kivclass *c) {
        class_addmethod(c, as_method(probe_bang), "bang", 0);
        class_addmethod(c, as_method(probe_int), "int", A_LONG, 0);
        class_addmethod(c, as_method(probe_float), "float", A_FLOAT, 0);
        class_addmethod(c, as_method(probe_list), "list", A_GIMME, 0);
        class_addmethod(c, as_method(probe_anything), "anything", A_GIMME, 0);
        class_addmethod(c, as_method(probe_monitor), "monitor", A_CANT, 0);
    });
    return c;
}

t_kivclass *intonly_class()
{
    static t_kivclass *c = make_class(
        "otest_intonly", [](t_kivclass *c) { class_addmethod(c, as_method(probe_int), "int", A_LONG, 0); });
    return c;
}

t_kivclass *floatonly_class()
{
    static t_kivclass *c = make_class("otest_floatonly", [](t_kivclass *c) {
        class_addmethod(c, as_method(probe_float), "float", A_FLOAT, 0);
    });
    return c;
}

t_kivclass *spread_class()
{
    // Has no list method, so a list sent to it is split over the int method and the numbered
    // inlets instead of arriving whole.
    static t_kivclass *c = make_class("otest_spread", [](t_kivclass *c) {
        class_addmethod(c, as_method(probe_int), "int", A_LONG, 0);
        class_addmethod(c, as_method(probe_in1), "in1", A_LONG, 0);
        class_addmethod(c, as_method(probe_in2), "in2", A_LONG, 0);
    });
    return c;
}

t_kivclass *echo_class()
{
    static t_kivclass *c = make_class(
        "otest_echo", [](t_kivclass *c) { class_addmethod(c, as_method(echo_int), "int", A_LONG, 0); });
    return c;
}

t_probe *probe(const char *name, t_kivclass *c = nullptr)
{
    // Only the name is set here, yet logcall tests the hook and echo_int adds to refused, so both
    // rely on object_alloc returning zeroed memory.
    auto *x = static_cast<t_probe *>(object_alloc(c ? c : full_class()));
    x->name = name;
    return x;
}

t_atom L(t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    return a;
}
t_atom F(double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    return a;
}
t_atom S(const char *s)
{
    t_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

// Owns the sending object and the probes made through mk, and frees them after each test. An
// object allocated in another way, such as a patcher or a channel outlet, has to be freed by the
// test itself.
class Outlets : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_log.clear();
        // Called for its side effect: it empties the console, so a test sees only the lines it
        // causes.
        console_rows();
        owner = probe("owner");
    }
    void TearDown() override
    {
        // Senders first, so that no outlet is left pointing at a freed receiver.
        object_free(owner);
        for (t_probe *p : made)
            object_free(p);
        // Reset here rather than in the tests, so that probing is off again even when an assertion
        // ends a test early.
        g_outlet_cache = 0;
        console_rows();
    }
    t_probe *mk(const char *name, t_kivclass *c = nullptr)
    {
        t_probe *p = probe(name, c);
        made.push_back(p);
        return p;
    }
    t_probe *owner = nullptr;
    std::vector<t_probe *> made;
};

// ---------------------------------------------------------------- order and connecting

TEST_F(Outlets, NewestConnectionIsDeliveredFirstForEverySender)
{
    // A null type makes an untyped outlet, so int is sent once through a typed and once through an
    // untyped outlet and must be seen alike.
    struct Case {
        const char *type;
        std::function<void(t_outlet *)> send;
        const char *seen;
    } cases[] = {
        {"int", [](t_outlet *o) { outlet_int(o, 7); }, "int 7"},
        {nullptr, [](t_outlet *o) { outlet_int(o, 7); }, "int 7"},
        {"float", [](t_outlet *o) { outlet_float(o, 1.5); }, "float 1.5"},
        {"bang", [](t_outlet *o) { outlet_bang(o); }, "bang"},
        {nullptr,
         [](t_outlet *o) {
             t_atom a[3] = {L(1), L(2), L(3)};
             outlet_list(o, ps_list, 3, a);
         },
         "list 1 2 3"},
        {nullptr,
         [](t_outlet *o) {
             t_atom a[1] = {F(2.5)};
             outlet_anything(o, gensym("foo"), 1, a);
         },
         "foo 2.5"},
    };
    for (const Case &c : cases) {
        g_log.clear();
        t_outlet *o = outlet_new(owner, c.type);
        t_probe *a = mk("A"), *b = mk("B"), *cc = mk("C");
        ASSERT_EQ(outlet_add(o, a), 0);
        ASSERT_EQ(outlet_add(o, b), 0);
        ASSERT_EQ(outlet_add(o, cc), 0);
        c.send(o);
        std::string seen = c.seen;
        EXPECT_EQ(g_log, (std::vector<std::string>{"C:" + seen, "B:" + seen, "A:" + seen}))
            << (c.type ? c.type : "untyped");
        // Positions count from the newest connection: after adding A, B and C, C is 0, B is 1 and
        // A is 2. An object that is not connected gives -1.
        EXPECT_EQ(outlet_getorder(o, cc), 0);
        EXPECT_EQ(outlet_getorder(o, b), 1);
        EXPECT_EQ(outlet_getorder(o, a), 2);
        EXPECT_EQ(outlet_getorder(o, owner), -1);
        EXPECT_EQ(outlet_get(o), cc);
        EXPECT_EQ(outlet_hasmultipleconnections(o), 1);
    }
}

TEST_F(Outlets, OutletsMadeRightToLeftReadLeftToRight)
{
    t_outlet *right = intout(owner);
    t_outlet *left = bangout(owner);
    t_outlet *end = outlet_append(owner, nullptr, ps_float);
    // intout and bangout put the new outlet in front, outlet_append puts it at the end, and this
    // call places one directly after left. The order is now left, mid, right, end.
    t_outlet *mid = outlet_insert_after(owner, nullptr, ps_list, left);
    EXPECT_EQ(outlet_count(owner), 4);
    EXPECT_EQ(outlet_nth(owner, 0), left);
    EXPECT_EQ(outlet_nth(owner, 1), mid);
    EXPECT_EQ(outlet_nth(owner, 2), right);
    EXPECT_EQ(outlet_nth(owner, 3), end);
    // An index equal to the count is past the end and gives null.
    EXPECT_EQ(outlet_nth(owner, 4), nullptr);
    outlet_delete(mid);
    EXPECT_EQ(outlet_count(owner), 3);
    EXPECT_EQ(outlet_nth(owner, 1), right);
}

TEST_F(Outlets, ConnectingTwiceIsRefusedWithTheReceiversWarning)
{
    t_outlet *o = intout(owner);
    t_probe *a = mk("A");
    EXPECT_EQ(outlet_add(o, a), 0);
    console_rows();
    // outlet_add answers 0 for a connection made and 1 for one refused. The second try leaves a
    // row of kind 2, posted under the receiver's class.
    EXPECT_EQ(outlet_add(o, a), 1);
    auto rows = console_rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, "outlet_add: already in table");
    EXPECT_EQ(rows[0].kind, 2);
    EXPECT_EQ(rows[0].poster, "otest_full");
    EXPECT_EQ(outlet_canadd(o, a), 0);
    EXPECT_EQ(outlet_add(o, nullptr), 1);
}

TEST_F(Outlets, TypeCheckOfReceiversWithoutCheckin)
{
    struct Case {
        const char *type;
        t_kivclass *(*cls)();
        // This is the expected answer of outlet_add. An int method is enough for list and float
        // outlets and a float method for int outlets, but bang, foo and signal need more than
        // these two classes offer.
        t_atom_long refused;
    } cases[] = {
        {"list", intonly_class, 0},     {"float", intonly_class, 0}, {"int", floatonly_class, 0},
        {"bang", intonly_class, 1},     {"foo", intonly_class, 1},   {"foo", full_class, 0},
        {"signal", floatonly_class, 1},
    };
    for (const Case &c : cases) {
        t_outlet *o = outlet_new(owner, c.type);
        t_probe *r = mk("R", c.cls());
        console_rows();
        // The two calls answer in opposite senses: outlet_canadd gives 1 where the connection is
        // allowed, outlet_add gives 0.
        EXPECT_EQ(outlet_canadd(o, r), c.refused ? 0 : 1) << c.type;
        EXPECT_EQ(outlet_add(o, r), c.refused) << c.type;
        EXPECT_TRUE(console_rows().empty()) << "refused silently: " << c.type;
    }
}

TEST_F(Outlets, CheckinRefusalIsReportedForTheOwner)
{
    t_probe *r = mk("R", intonly_class());
    // The inlet takes only bang, so it turns down the int outlet itself. The refusal therefore
    // comes from the receiving side and not from a look at the methods of its class.
    t_inlet *bangin = inlet_new(r, "bang");
    t_outlet *o = intout(owner);
    console_rows();
    // Asking first with outlet_canadd posts nothing; only the real attempt below reports, in two
    // rows under the owner's class.
    EXPECT_EQ(outlet_canadd(o, bangin), 0);
    EXPECT_TRUE(console_rows().empty());
    EXPECT_EQ(outlet_add(o, bangin), 1);
    auto rows = console_rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text, "can't connect (otest_full) to (otest_intonly)");
    EXPECT_EQ(rows[1].text, "(doesn't match \"int\")");
    EXPECT_EQ(rows[0].kind, 1);
    EXPECT_EQ(rows[0].poster, "otest_full");
}

TEST_F(Outlets, MisuseIsReportedAsInternalErrors)
{
    t_outlet *o = intout(owner);
    t_probe *a = mk("A");
    console_rows();
    outlet_rm(o, a);
    EXPECT_TRUE(posted(console_rows(), "outlet_rm: wasn't in table", 3));
    // The arguments are swapped on purpose: a probe is not an outlet, and the call must report
    // that and answer 1 instead of using it as one.
    EXPECT_EQ(outlet_add(a, o), 1);
    EXPECT_TRUE(posted(console_rows(), "chainapply", 3));
    EXPECT_EQ(outlet_canadd(nullptr, a), 0);
    EXPECT_TRUE(posted(console_rows(), "chainapply", 3));
}

// ---------------------------------------------------------------- untyped delivery and default methods

TEST_F(Outlets, UntypedSendToAReceiverWithoutThatMethodGoesOnWithTheNext)
{
    t_outlet *o = outlet_new(owner, nullptr);
    t_probe *a = mk("A"), *f = mk("F", floatonly_class()), *c = mk("C");
    outlet_add(o, a);
    outlet_add(o, f);
    outlet_add(o, c);
    console_rows();
    // The answer is 1 although F had no method for the message: a receiver that can't take it
    // posts its own error and doesn't stop the walk.
    EXPECT_EQ(outlet_int(o, 3), 1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"C:int 3", "A:int 3"}));
    auto rows = console_rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, "doesn't understand \"int\"");
    EXPECT_EQ(rows[0].poster, "otest_floatonly");

    // Receivers of small classes, whose methods the lookup keeps: a receiver
    // of another class between two of one class is not answered for them.
    t_outlet *small = outlet_new(owner, nullptr);
    t_probe *i1 = mk("I1", intonly_class()), *f2 = mk("F2", floatonly_class()),
            *i2 = mk("I2", intonly_class());
    outlet_add(small, i2);
    outlet_add(small, f2);
    outlet_add(small, i1);
    // The second round runs with whatever the method lookup kept from the first, and must give the
    // same log and the same single error.
    for (int round = 0; round < 2; ++round) {
        g_log.clear();
        console_rows();
        EXPECT_EQ(outlet_int(small, 4), 1);
        EXPECT_EQ(g_log, (std::vector<std::string>{"I1:int 4", "I2:int 4"})) << "round " << round;
        rows = console_rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].poster, "otest_floatonly");
    }
}

// Has the signature of probe_int but logs another text, so the log tells which of the two methods
// a receiver was reached through.
void probe_int_replaced(t_probe *x, t_atom_long n)
{
    logcall(x, "replaced int " + std::to_string(n));
}

// A fan of one class answers from the method found for the first receiver
// while the class's methods stay as they are; a method replaced by a
// receiver reaches every receiver after it.
TEST_F(Outlets, AMethodChangedDuringAFanReachesTheReceiversAfterIt)
{
    static t_kivclass *c = make_class(
        "otest_changing", [](t_kivclass *c) { class_addmethod(c, as_method(probe_int), "int", A_LONG, 0); });
    t_outlet *o = outlet_new(owner, nullptr);
    t_probe *a = mk("A", c), *b = mk("B", c), *cc = mk("C", c);
    outlet_add(o, a);
    outlet_add(o, b);
    outlet_add(o, cc);
    // Captures nothing, because c is static; the hook can therefore change the class while the fan
    // is walking receivers of that class.
    std::function<void(t_probe *)> replace = [](t_probe *) {
        class_replacemethod(c, as_method(probe_int_replaced), "int", A_LONG, 0);
    };
    b->hook = &replace;
    // C is served first with the old method, B replaces the method during its own delivery, and
    // only A comes after the change.
    outlet_int(o, 1);
    b->hook = nullptr;
    EXPECT_EQ(g_log, (std::vector<std::string>{"C:int 1", "B:int 1", "A:replaced int 1"}));
}

TEST_F(Outlets, ListSelectorAndEmptyLists)
{
    t_outlet *o = outlet_new(owner, nullptr);
    t_probe *a = mk("A");
    outlet_add(o, a);
    t_atom av[2] = {L(4), S("x")};
    outlet_anything(o, ps_list, 2, av);
    outlet_list(o, ps_list, 2, av);
    EXPECT_EQ(g_log, (std::vector<std::string>{"A:list 4 x", "A:list 4 x"}));
    g_log.clear();
    // An empty list still counts as a walk and answers 1, but the receiver hears nothing. This
    // holds for both ways of sending it.
    EXPECT_EQ(outlet_list(o, ps_list, 0, nullptr), 1);
    EXPECT_EQ(outlet_anything(o, ps_list, 0, nullptr), 1);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(Outlets, ListsSpreadOverInletsRightToLeft)
{
    t_probe *r = mk("R", spread_class());
    // Inlets are made from right to left, like outlets: 2 before 1.
    intin(r, 2);
    intin(r, 1);
    t_outlet *o = outlet_new(owner, nullptr);
    outlet_add(o, r);
    t_atom av[3] = {L(10), L(20), L(30)};
    outlet_list(o, ps_list, 3, av);
    // Atom 0 goes to the object's own int method, atom 1 to in1 and atom 2 to in2. The object's
    // own method comes last, so the other inlets already have their values when it runs.
    EXPECT_EQ(g_log, (std::vector<std::string>{"R:in1 20", "R:in2 30", "R:int 10"}));

    // A symbol still uses up its inlet; surplus atoms are dropped.
    g_log.clear();
    // Here 1 goes to the int method, the symbol takes the place of in1 without a delivery, 5 goes
    // to in2, and 6 has no inlet left.
    t_atom mixed[4] = {L(1), S("s"), L(5), L(6)};
    outlet_list(o, ps_list, 4, mixed);
    EXPECT_EQ(g_log, (std::vector<std::string>{"R:in2 5", "R:int 1"}));
}

TEST_F(Outlets, DefaultMethods)
{
    t_probe *r = mk("R", intonly_class());
    // The fraction is cut off toward zero, so -2.9 becomes -2 and not -3.
    stdfloat(r, -2.9);
    stdfloat(r, 1e300); // out of range clamps instead of wrapping
    EXPECT_EQ(g_log, (std::vector<std::string>{"R:int -2", "R:int 9223372036854775807"}));
    console_rows();
    nomess(r, gensym("zap"));
    nomess(r, nullptr);
    // A zeroed struct that never went through object_alloc has no class, which is what nomess must
    // notice before it looks up a name to post under.
    t_probe dead{};
    nomess(&dead, ps_bang);
    auto rows = console_rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].text, "doesn't understand \"zap\"");
    EXPECT_EQ(rows[1].text, "bad message");
    EXPECT_EQ(rows[2].text, "bad receiver");
}

TEST_F(Outlets, OutletAtoms)
{
    t_outlet *o = outlet_new(owner, nullptr);
    t_probe *a = mk("A");
    outlet_add(o, a);
    // Each send answers as the send it makes does: 1, the connections walked.
    t_atom one[1] = {S("go")};
    t_atom num[1] = {L(3)};
    t_atom flo[1] = {F(1.5)};
    t_atom msg[3] = {S("set"), L(1), L(2)};
    t_atom lst[2] = {F(0.5), L(2)};
    // The first atom chooses the send: a symbol becomes the selector with the rest as arguments, a
    // single number goes out as int or float, and several atoms beginning with a number go out as
    // a list.
    for (auto [argc, argv] : {std::pair{1, one}, {1, num}, {1, flo}, {3, msg}, {2, lst}})
        EXPECT_EQ(outlet_atoms(o, short(argc), argv), 1) << argv[0].type;
    t_atom bad[1];
    // An atom type that can't begin a message sends nothing, and the call answers with that type
    // instead of 1.
    bad[0].type = A_OBJ;
    bad[0].value.w_obj = nullptr;
    EXPECT_EQ(outlet_atoms(o, 1, bad), A_OBJ);
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"A:go", "A:int 3", "A:float 1.5", "A:set 1 2", "A:list 0.5 2"}));
}

// ---------------------------------------------------------------- switches, probes and monitors

TEST_F(Outlets, DisabledOutletSendsAndRecordsNothing)
{
    g_outlet_cache = 1;
    t_outlet *o = intout(owner);
    t_probe *a = mk("A");
    outlet_add(o, a);
    outlet_enable(o, 0);
    EXPECT_EQ(outlet_int(o, 1), 0);
    EXPECT_TRUE(g_log.empty());
    t_symbol *sel = nullptr;
    t_atom_long n = 0;
    t_atom *av = nullptr;
    // Starts at a value the call can't produce here, so the check for 0 proves that the count was
    // written.
    t_atom_ulong count = 99;
    outlet_cache_getdata(o, &sel, &n, &av, &count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(sel, nullptr);
    outlet_enable(o, 1);
    EXPECT_EQ(outlet_int(o, 2), 1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"A:int 2"}));
}

TEST_F(Outlets, ProbingRecordsTheLastMessage)
{
    t_outlet *o = outlet_new(owner, nullptr);
    t_atom twelve[12];
    for (int i = 0; i < 12; ++i)
        twelve[i] = L(i);

    // Nothing is recorded while probing is off or the outlet has no cords.
    g_outlet_cache = 1;
    // Probing is on but the outlet has no connection yet; the next send has a connection but
    // probing is off. Neither may be counted.
    outlet_list(o, ps_list, 12, twelve);
    g_outlet_cache = 0;
    t_probe *a = mk("A");
    outlet_add(o, a);
    outlet_list(o, ps_list, 12, twelve);
    t_symbol *sel = nullptr;
    t_atom_long n = 0;
    t_atom *av = nullptr;
    t_atom_ulong count = 0;
    outlet_cache_getdata(o, &sel, &n, &av, &count);
    EXPECT_EQ(count, 0u);

    g_outlet_cache = 1;
    outlet_list(o, ps_list, 12, twelve);
    // A count of 0 with a null pointer asks the call to allocate the array, which the caller then
    // frees with sysmem_freeptr.
    n = 0;
    av = nullptr;
    EXPECT_NE(outlet_cache_getdata(o, &sel, &n, &av, &count), 0);
    EXPECT_EQ(sel, ps_list);
    // The record keeps at most 10 atoms, so the list of twelve is cut after the value 9. The call
    // answers nonzero here, and 0 for the single float below, which fits.
    ASSERT_EQ(n, 10);
    EXPECT_EQ(av[9].value.w_long, 9);
    EXPECT_EQ(count, 1u);
    sysmem_freeptr(av);

    // A caller array takes at most its own count.
    t_atom mine[3];
    // With a pointer to the caller's own array, n is the room in it on entry and the number of
    // atoms written on return, so 3 of the 10 are copied.
    t_atom *pm = mine;
    n = 3;
    outlet_cache_getdata(o, &sel, &n, &pm, &count);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(mine[2].value.w_long, 2);

    outlet_float(o, 0.25);
    n = 0;
    av = nullptr;
    EXPECT_EQ(outlet_cache_getdata(o, &sel, &n, &av, &count), 0);
    EXPECT_EQ(sel, ps_float);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(av[0].value.w_float, 0.25);
    // The count goes up with each recorded send and not with a read: one list and one float give
    // 2, in spite of the read in between.
    EXPECT_EQ(count, 2u);
    sysmem_freeptr(av);

    outlet_cache_clear(o);
    n = 0;
    av = nullptr;
    outlet_cache_getdata(o, &sel, &n, &av, &count);
    EXPECT_EQ(sel, nullptr);
    EXPECT_EQ(n, 0);
    // Clearing forgets the message but leaves the count of sends as it was.
    EXPECT_EQ(count, 2u);
}

TEST_F(Outlets, MonitorsHearDeliveriesUntilRemoved)
{
    t_outlet *o = intout(owner);
    t_probe *a = mk("A"), *mon = mk("M");
    outlet_add(o, a);
    // The monitor is tied to the connection from o to a and hears each message before a does.
    outlet_addmonitor(o, mon, a, ps_monitor, DLL_FLAG_MONITOR);
    outlet_int(o, 5);
    EXPECT_EQ(g_log, (std::vector<std::string>{"M:monitor int 5", "A:int 5"}));
    g_log.clear();
    // The monitor is found again through the receiver it watches, so a is passed here and not mon.
    outlet_removemonitor(o, a, ps_monitor, DLL_FLAG_MONITOR);
    outlet_int(o, 6);
    EXPECT_EQ(g_log, (std::vector<std::string>{"A:int 6"}));
}

// ---------------------------------------------------------------- changing connections during a send

TEST_F(Outlets, ReceiversMayChangeTheConnectionsOfTheSendingOutlet)
{
    // The receivers are added as A, B, C, D and so hear in the order D, C, B, A. C acts in its
    // turn, when D is done and B is next; first is the log of that send and second the log of the
    // one after it.
    struct Case {
        const char *what;
        std::function<void(t_outlet *, t_probe **, t_probe *)> act; // outlet, A..D, newcomer
        std::vector<std::string> first, second;
    } cases[] = {
        {"removes itself",
         [](t_outlet *o, t_probe **p, t_probe *) { outlet_rm(o, p[2]); },
         {"D:int 1", "C:int 1", "B:int 1", "A:int 1"},
         {"D:int 2", "B:int 2", "A:int 2"}},
        {"removes the next",
         [](t_outlet *o, t_probe **p, t_probe *) { outlet_rm(o, p[1]); },
         {"D:int 1", "C:int 1", "A:int 1"},
         {"D:int 2", "C:int 2", "A:int 2"}},
        {"removes the next two",
         [](t_outlet *o, t_probe **p, t_probe *) {
             outlet_rm(o, p[1]);
             outlet_rm(o, p[0]);
         },
         {"D:int 1", "C:int 1"},
         {"D:int 2", "C:int 2"}},
        {"adds one",
         [](t_outlet *o, t_probe **, t_probe *n) { outlet_add(o, n); },
         {"D:int 1", "C:int 1", "B:int 1", "A:int 1"},
         {"N:int 2", "D:int 2", "C:int 2", "B:int 2", "A:int 2"}},
        {"removes the one before and re-adds itself",
         [](t_outlet *o, t_probe **p, t_probe *) {
             // D has already heard the message, so removing it changes only the next send. C moves
             // to the front and must neither hear the message twice nor cut B and A off.
             outlet_rm(o, p[3]);
             outlet_rm(o, p[2]);
             outlet_add(o, p[2]);
         },
         {"D:int 1", "C:int 1", "B:int 1", "A:int 1"},
         {"C:int 2", "B:int 2", "A:int 2"}},
    };
    // Once on the lean path and once through the full frame (probing on).
    for (int probing = 0; probing < 2; ++probing)
        for (Case &c : cases) {
            g_outlet_cache = static_cast<char>(probing);
            g_log.clear();
            t_outlet *o = intout(owner);
            t_probe *p[4] = {mk("A"), mk("B"), mk("C"), mk("D")};
            t_probe *n = mk("N");
            for (t_probe *x : p)
                outlet_add(o, x);
            // Wherever C stays connected it also hears the second send, and without this flag it
            // would repeat the change and spoil the second log.
            bool once = true;
            std::function<void(t_probe *)> hook = [&](t_probe *) {
                if (once) {
                    once = false;
                    c.act(o, p, n);
                }
            };
            p[2]->hook = &hook; // C acts during the first send
            outlet_int(o, 1);
            EXPECT_EQ(g_log, c.first) << c.what << (probing ? " (probing)" : "");
            g_log.clear();
            outlet_int(o, 2);
            EXPECT_EQ(g_log, c.second) << c.what << (probing ? " (probing)" : "");
            p[2]->hook = nullptr;
        }
}

// A send nested in another takes its own short way to an outlet's only
// receiver; that way must follow the connection through every change, for
// typed and untyped outlets alike.
TEST_F(Outlets, ASingleCordReachesItsCurrentReceiverThroughEveryChange)
{
    // Each kind of message is sent through a typed and through an untyped outlet, because the two
    // may find their receiver in different ways.
    struct Sender {
        const char *type;
        std::function<void(t_outlet *)> send;
        const char *seen;
    } senders[] = {
        {"int", [](t_outlet *o) { outlet_int(o, 3); }, "int 3"},
        {nullptr, [](t_outlet *o) { outlet_int(o, 3); }, "int 3"},
        {"float", [](t_outlet *o) { outlet_float(o, 0.5); }, "float 0.5"},
        {nullptr, [](t_outlet *o) { outlet_float(o, 0.5); }, "float 0.5"},
        {"bang", [](t_outlet *o) { outlet_bang(o); }, "bang"},
        {nullptr, [](t_outlet *o) { outlet_bang(o); }, "bang"},
    };
    for (const Sender &c : senders) {
        const std::string what = std::string(c.type ? c.type : "untyped") + " " + c.seen;
        t_outlet *start = bangout(owner);
        t_probe *relay = mk("R");
        relay->out = outlet_new(relay, c.type);
        ASSERT_EQ(outlet_add(start, relay), 0);
        t_probe *a = mk("A"), *b = mk("B"), *cc = mk("C");
        // The send happens inside the relay's delivery from start, which makes it nested. It reads
        // relay->out at the time of each call.
        std::function<void(t_probe *)> send_on = [&](t_probe *) { c.send(relay->out); };
        relay->hook = &send_on;
        // Each step changes the relay's connections, then a send goes through
        // the relay, so that the relay's send is a nested one.
        struct Step {
            // The steps build on each other: one connection, two, back to one, a different one,
            // none, and then one again. A step without receivers must leave only the relay's own
            // line.
            std::function<void()> change;
            std::vector<std::string> seen;
        } steps[] = {
            {[&] { outlet_add(relay->out, a); }, {"A"}},
            {[&] { outlet_add(relay->out, b); }, {"B", "A"}},
            {[&] { outlet_rm(relay->out, b); }, {"A"}},
            {[&] {
                 // B is added before A is removed, so the outlet goes from one connection to
                 // another by way of two and is never empty.
                 outlet_add(relay->out, b);
                 outlet_rm(relay->out, a);
             },
             {"B"}},
            {[&] { outlet_rm(relay->out, b); }, {}},
            {[&] { outlet_add(relay->out, cc); }, {"C"}},
        };
        for (size_t i = 0; i < std::size(steps); ++i) {
            steps[i].change();
            g_log.clear();
            outlet_bang(start);
            std::vector<std::string> expected{"R:bang"};
            for (const std::string &r : steps[i].seen)
                expected.push_back(r + ":" + c.seen);
            EXPECT_EQ(g_log, expected) << what << ", step " << i;
        }
        // The receiver cuts its own cord and puts another in its place while
        // the relay's send is in progress: the next send reaches the new one.
        std::function<void(t_probe *)> swap = [&](t_probe *) {
            // Runs while C is still handling the message, so the connection that is being
            // delivered through is the one removed.
            outlet_rm(relay->out, cc);
            outlet_add(relay->out, a);
        };
        cc->hook = &swap;
        g_log.clear();
        outlet_bang(start);
        cc->hook = nullptr;
        // The log of the send that made the swap is dropped, as the check is about the send that
        // follows it.
        g_log.clear();
        outlet_bang(start);
        EXPECT_EQ(g_log, (std::vector<std::string>{"R:bang", std::string("A:") + c.seen})) << what;
        // The hook points at a local of this round, so it is cleared and the connections are cut
        // before that local goes away.
        relay->hook = nullptr;
        outlet_rm(relay->out, a);
        outlet_rm(start, relay);
    }
}

TEST_F(Outlets, AReceiverMayDeleteTheSendingOutlet)
{
    t_outlet *o = outlet_new(owner, nullptr);
    t_probe *a = mk("A"), *b = mk("B");
    outlet_add(o, a);
    outlet_add(o, b);
    // The outlet goes away while its own send is still walking. The sender must not touch it
    // afterwards, so A, which was next, hears nothing.
    std::function<void(t_probe *)> hook = [&](t_probe *) { outlet_delete(o); };
    b->hook = &hook;
    t_atom av[1] = {S("x")};
    outlet_anything(o, gensym("go"), 1, av);
    EXPECT_EQ(g_log, (std::vector<std::string>{"B:go x"}));
    EXPECT_EQ(outlet_count(owner), 0);
}

// A scheduler's poll holds the region while its clocks send; the editor
// changes connections inside the same region, so the sender never sees a
// list half changed and the stable receiver hears every message.
TEST_F(Outlets, ConnectionChangesFromAnotherThreadWaitForTheRegion)
{
    t_outlet *o = intout(owner);
    t_probe *stable = mk("S", intonly_class());
    t_probe *churn = mk("X", intonly_class());
    outlet_add(o, stable);
    std::atomic<bool> stop{false};
    std::atomic<long> sent{0};
    t_systhread th = nullptr;
    struct Ctx {
        t_outlet *o;
        std::atomic<bool> *stop;
        std::atomic<long> *sent;
    } ctx{o, &stop, &sent};
    auto body = [](Ctx *c) -> void * {
        while (!c->stop->load()) {
            // Stands in for the scheduler's poll: the send runs inside the critical region, and
            // the connection changes below have to wait for it.
            critical_enter(nullptr);
            outlet_int(c->o, 1);
            critical_exit(nullptr);
            c->sent->fetch_add(1);
        }
        return nullptr;
    };
    // The plus sign turns the lambda, which captures nothing, into a plain function pointer, the
    // only form of it that can be cast to method.
    systhread_create(reinterpret_cast<method>(reinterpret_cast<void (*)()>(+body)), &ctx, 0, 0, 0, &th);
    for (int i = 0; i < 2000; ++i) {
        outlet_add(o, churn);
        outlet_rm(o, churn);
    }
    // The connection changes may be finished before the thread has sent much, so this waits for at
    // least 100 sends before stopping it.
    while (sent.load() < 100)
        systhread_sleep(1);
    stop = true;
    systhread_join(th, nullptr);
    long stable_heard = 0;
    // Only the sending thread writes the log, and it has been joined, so the log can be read
    // without a lock. Lines from X vary with the timing and are left out; S must have exactly one
    // line per send.
    for (const std::string &s : g_log)
        stable_heard += (s == "S:int 1");
    EXPECT_EQ(stable_heard, sent.load());
}

// ---------------------------------------------------------------- runaway recursion

struct t_fakepatcher {
    t_object ob;
    // The flag the delivery code reads and sets through s_fakepatcher; nonzero silences the
    // outlets of objects that belong to this patcher.
    long disabled;
};

std::atomic<int> g_obtrusive_count{0};
t_object *g_listener = nullptr;

// The entries are matched by position. They keep the disabled flag in t_fakepatcher and, in place
// of a message window, count the call and keep the listener, so that a test can dismiss the
// message later.
const t_delivery_patcher_services s_fakepatcher = {
    [](void *p) -> void * { return p; },
    [](void *p) -> long { return static_cast<t_fakepatcher *>(p)->disabled; },
    [](void *p, long v) { static_cast<t_fakepatcher *>(p)->disabled = v; },
    [](void *, t_object *obj, const char *text, t_object *listener, void *) {
        ++g_obtrusive_count;
        g_listener = listener;
        object_error(obj, "%s", text); // as when no window of the patcher is open
    },
};

// Carries the input to the thread and the answer back. It lives on the stack of send_on_thread,
// which joins the thread before it returns.
struct t_overflowrun {
    t_outlet *start;
    t_atom_long result;
    size_t pad;
};

void *overflow_thread(t_overflowrun *run)
{
    // Where in a loop's round the limit falls moves with the stack used
    // before the first send.
    volatile char *pad = static_cast<volatile char *>(alloca(run->pad + 1));
    // The write through a volatile pointer keeps the compiler from dropping the block, which is
    // there only to use up stack. The extra byte keeps its size above zero when pad is 0.
    pad[0] = 0;
    run->result = outlet_int(run->start, 0);
    return nullptr;
}

// A thread of its own with a small stack, so the limit comes after a few
// thousand hops rather than tens of thousands.
t_atom_long send_on_thread(t_outlet *start, size_t pad = 0)
{
    // The result starts at -1, which neither a completed nor a refused send returns, so a thread
    // that never ran can be told apart.
    t_overflowrun run{start, -1, pad};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 512 * 1024);
    pthread_t th;
    auto body = [](void *p) -> void * { return overflow_thread(static_cast<t_overflowrun *>(p)); };
    EXPECT_EQ(pthread_create(&th, &attr, body, &run), 0);
    pthread_join(th, nullptr);
    pthread_attr_destroy(&attr);
    return run.result;
}

TEST_F(Outlets, RunawayRecursionStopsDisablesThePatcherAndRecovers)
{
    t_kivclass *pc = make_class("otest_patcher", [](t_kivclass *) {});
    auto *patcher = static_cast<t_fakepatcher *>(object_alloc(pc));
    delivery_seams_setpatcher(&s_fakepatcher);

    t_probe *a = mk("A", echo_class()), *b = mk("B", echo_class());
    a->out = intout(a);
    b->out = intout(b);
    outlet_add(a->out, b);
    outlet_add(b->out, a);
    // Under #P an object finds the patcher it belongs to; with both probes in one patcher,
    // disabling it stops the whole loop.
    object_obex_store(a, gensym("#P"), &patcher->ob);
    object_obex_store(b, gensym("#P"), &patcher->ob);
    a->limit = b->limit = INT64_MAX;
    a->lastresult = b->lastresult = -1;
    console_rows();

    // The outermost send walked; the one that found the limit answered 0.
    EXPECT_EQ(send_on_thread(a->out), 1);
    // Out of thousands of nested sends only the one that met the limit may answer 0. Those outside
    // it had already begun their walk and still answer 1.
    EXPECT_EQ(a->refused + b->refused, 1);
    EXPECT_EQ(patcher->disabled, 1);
    // The message waits for the main thread's queue pass.
    EXPECT_EQ(g_obtrusive_count.load(), 0);
    // The overflow is met on another thread, so its report is only queued there and this pass on
    // the main thread delivers it.
    sched_dequeue();
    EXPECT_EQ(g_obtrusive_count.load(), 1);
    ASSERT_NE(g_listener, nullptr);
    int lines = 0;
    for (const ConsoleRow &r : console_rows())
        lines +=
            (r.text == "stack overflow -- outlets are disabled until this message is cleared" && r.kind == 1);
    EXPECT_EQ(lines, 1);

    // Silent while the message stands; other patchers are not affected.
    a->limit = b->limit = 10;
    a->lastresult = b->lastresult = -1;
    EXPECT_EQ(send_on_thread(a->out), 0);
    // Still -1, which shows that no receiver ran at all: the first send was already dropped.
    EXPECT_EQ(a->lastresult, -1);
    // The owner has no #P entry and so isn't part of the disabled patcher.
    t_outlet *outside = intout(owner);
    t_probe *listener = mk("L", intonly_class());
    outlet_add(outside, listener);
    g_log.clear();
    outlet_int(outside, 4);
    EXPECT_EQ(g_log, (std::vector<std::string>{"L:int 4"}));

    // Dismissing the message enables the outlets again.
    object_method(g_listener, gensym("errordismissed"));
    EXPECT_EQ(patcher->disabled, 0);
    EXPECT_EQ(send_on_thread(a->out), 1);
    EXPECT_EQ(a->lastresult, 1);
    EXPECT_EQ(b->lastresult, 1);
    // Counted over the whole test: the refusal at the limit is still the only one seen by a probe,
    // since the send dropped later was the thread's own.
    EXPECT_EQ(a->refused + b->refused, 1);
    EXPECT_EQ(g_obtrusive_count.load(), 1);

    // The loop is cut and the #P entries are removed before the patcher is freed, so that nothing
    // can reach it when the fixture frees the probes.
    outlet_rm(a->out, b);
    outlet_rm(b->out, a);
    object_obex_store(a, gensym("#P"), nullptr);
    object_obex_store(b, gensym("#P"), nullptr);
    delivery_seams_setpatcher(nullptr);
    object_free(patcher);
}

// A fan whose first cord loops back: the send that finds the limit answers
// 0 whether it is the fan's or the loop's, and the cords after the loop hear
// nothing once the thread unwinds.
TEST_F(Outlets, TheSendThatFindsTheLimitAnswersZeroInAFan)
{
    t_kivclass *pc = make_class("otest_fanpatcher", [](t_kivclass *) {});
    auto *patcher = static_cast<t_fakepatcher *>(object_alloc(pc));
    delivery_seams_setpatcher(&s_fakepatcher);

    struct Case {
        const char *what;
        const char *type; // of the outlets
        bool selfloop;    // the fan feeds its own owner, else a partner that feeds it back
        bool fan_starts;  // the first send is the fan's
    };
    const Case cases[] = {
        {"typed, a loop through a partner", "int", false, true},
        {"typed, the partner starts", "int", false, false},
        {"typed, the fan feeds itself", "int", true, true},
        {"untyped, a loop through a partner", nullptr, false, true},
        {"untyped, the fan feeds itself", nullptr, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        t_probe *a = mk("A", echo_class()), *b = mk("B", echo_class());
        t_probe *sink = mk("S", intonly_class());
        a->out = static_cast<t_outlet *>(outlet_new(a, c.type));
        b->out = static_cast<t_outlet *>(outlet_new(b, c.type));
        // The newest cord is delivered first: the loop before the sink.
        outlet_add(a->out, sink);
        // With selfloop the chain runs from a back to a; otherwise it runs from a to b and back to
        // a through the connection added below.
        outlet_add(a->out, c.selfloop ? a : b);
        if (!c.selfloop)
            outlet_add(b->out, a);
        object_obex_store(a, gensym("#P"), &patcher->ob);
        object_obex_store(b, gensym("#P"), &patcher->ob);
        a->limit = b->limit = INT64_MAX;
        // The limit falls on every send of a loop's round in turn: the
        // fan's, the cord's, the partner's.
        for (size_t pad = 0; pad < 1024; pad += 16) {
            SCOPED_TRACE(pad);
            a->refused = b->refused = 0;
            g_log.clear();
            EXPECT_EQ(send_on_thread(c.fan_starts ? a->out : b->out, pad), 1);
            // Checked at each padding, because the limit may be met by a send of the fan or by one
            // of the partner, and either way exactly one answers 0.
            EXPECT_EQ(a->refused + b->refused, 1);
            EXPECT_EQ(patcher->disabled, 1);
            // Each pending walk still has the sink ahead of it when the limit is met. If the walks
            // went on while unwinding, it would hear one message for each of them.
            EXPECT_TRUE(g_log.empty()) << "the sink heard " << g_log.size() << " messages while unwinding";

            // The patcher must be enabled again before the next padding, or that run's first send
            // would be dropped and answer 0. The listener is set to null so that the next report
            // has to supply it anew.
            sched_dequeue();
            ASSERT_NE(g_listener, nullptr);
            object_method(g_listener, gensym("errordismissed"));
            g_listener = nullptr;
            EXPECT_EQ(patcher->disabled, 0);
            // One failure is enough, as the other paddings would mostly repeat it. The check
            // covers the whole test, so the cases after a failed one stop after a single padding.
            if (HasFailure())
                break;
        }
        outlet_rm(a->out, c.selfloop ? a : b);
        outlet_rm(a->out, sink);
        if (!c.selfloop)
            outlet_rm(b->out, a);
        object_obex_store(a, gensym("#P"), nullptr);
        object_obex_store(b, gensym("#P"), nullptr);
    }
    console_rows();
    delivery_seams_setpatcher(nullptr);
    object_free(patcher);
}

TEST_F(Outlets, TopPatcherFallsBackToWhatTheFirstOutletFeeds)
{
    t_kivclass *pc = make_class("otest_patcher2", [](t_kivclass *) {});
    auto *patcher = static_cast<t_fakepatcher *>(object_alloc(pc));
    delivery_seams_setpatcher(&s_fakepatcher);
    t_probe *inside = mk("I", spread_class());
    object_obex_store(inside, gensym("#P"), &patcher->ob);
    // The connection will end at this inlet and not at the object, so the fallback has to get from
    // the inlet to the object that owns it.
    t_inlet *in = intin(inside, 1);
    t_outlet *o = intout(owner);
    EXPECT_EQ(object_top_patcher_with_fallback(owner), nullptr);
    outlet_add(o, in);
    // The plain call looks only at the object itself and stays null; only the one with the
    // fallback follows the first outlet to an object with a patcher.
    EXPECT_EQ(object_top_patcher(owner), nullptr);
    EXPECT_EQ(object_top_patcher_with_fallback(owner), patcher);
    EXPECT_EQ(object_top_patcher(inside), patcher);
    object_obex_store(inside, gensym("#P"), nullptr);
    delivery_seams_setpatcher(nullptr);
    object_free(patcher);
}

// ---------------------------------------------------------------- the message stack

struct t_tracelog {
    std::vector<std::string> events;
    // Read and reset by the tracer's abort entries. While it is nonzero, sends are dropped.
    t_atom_long abort = 0;
};
t_tracelog g_trace;

// The entries are matched by position. They write each step into g_trace, so one log shows a push
// for the send, a target for each receiver and a pop at the end.
const t_delivery_debugger s_tracer = {
    []() -> long { return 1; },
    []() -> long { return 0; },
    []() -> t_atom_long { return g_trace.abort; },
    []() { g_trace.abort = 0; },
    []() -> void * { return &g_trace; },
    [](void *) -> t_object * { return nullptr; },
    [](void *, t_outlet *, t_symbol *s, long argc, t_atom *argv) {
        g_trace.events.push_back("push " + std::string(s->name) + atoms_text(argc, argv));
    },
    [](void *, long, t_dll *c) {
        // Casts the connected object straight to a probe, so a traced outlet may only be connected
        // to probes and not to inlets.
        g_trace.events.push_back(std::string("target ") + reinterpret_cast<t_probe *>(c->d_x1)->name);
    },
    [](void *, t_outlet *) { g_trace.events.push_back("pop"); },
    [](void *) -> long { return 0; },
    nullptr, // every send is recorded as it happens
};

TEST_F(Outlets, TracedSendsReportToTheMessageStack)
{
    t_outlet *o = intout(owner);
    t_probe *a = mk("A"), *b = mk("B");
    outlet_add(o, a);
    outlet_add(o, b);
    g_trace = {};
    // The debugger is in place before tracing is switched on, and tracing is switched off before
    // it is taken away, so no traced send runs without one.
    delivery_seams_setdebugger(&s_tracer);
    delivery_seams_settracing(1);
    outlet_int(o, 3);
    EXPECT_EQ(g_trace.events, (std::vector<std::string>{"push int 3", "target B", "target A", "pop"}));
    EXPECT_EQ(g_log, (std::vector<std::string>{"B:int 3", "A:int 3"}));

    // An abort request drops sends; the value 1 is cleared once back at the top.
    g_log.clear();
    g_trace.abort = 1;
    // The send is dropped before a receiver is reached and answers 0. As it was the outermost one,
    // the request is back at 0 afterwards.
    EXPECT_EQ(outlet_int(o, 4), 0);
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(g_trace.abort, 0);
    delivery_seams_settracing(0);
    delivery_seams_setdebugger(nullptr);
}

// ---------------------------------------------------------------- substitution

struct t_grabbed {
    t_object ob;
    t_outlet *out;
};

// Answers a bang through its own outlet, so where the 42 arrives shows which connections were in
// force at that moment.
void grabbed_bang(t_grabbed *x)
{
    outlet_int(x->out, 42);
}

TEST_F(Outlets, SubstitutionRewiresTheTargetForOneMessage)
{
    static t_kivclass *gc = [] {
        t_kivclass *c = class_new("otest_grabbed", nullptr, nullptr, sizeof(t_grabbed), nullptr, 0);
        class_addmethod(c, as_method(grabbed_bang), "bang", 0);
        class_register(gensym("nobox"), c);
        return c;
    }();
    t_probe *grab = mk("grab");
    auto *target = static_cast<t_grabbed *>(object_alloc(gc));
    target->out = intout(target);
    t_probe *usual = mk("U"), *grabber = mk("G");
    outlet_add(target->out, usual);

    // The target normally feeds U. While the bang sent through left is handled, what the target
    // sends must go to G, the receiver connected to subst.
    t_outlet *subst = intout(grab);
    t_outlet *left = outlet_new(grab, nullptr);
    outlet_add(subst, grabber);
    outlet_add(left, target);

    outlet_substmess(left, subst, ps_bang, 0, nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"G:int 42"}));
    g_log.clear();
    // Sends the bang directly, without substitution. U hearing the 42 shows that the target's own
    // connections are back after the one message.
    typedmess(&target->ob, ps_bang, 0, nullptr); // its own cords again
    EXPECT_EQ(g_log, (std::vector<std::string>{"U:int 42"}));

    // The same from inside a send in progress, where the target's send is a
    // nested one and takes its short way to a single cord.
    t_outlet *start = bangout(owner);
    t_probe *relay = mk("R");
    outlet_add(start, relay);
    std::function<void(t_probe *)> grab_now = [&](t_probe *) {
        // First the substituted message and then a plain one within the same delivery, so a
        // receiver remembered from the first would show up as a second G line.
        outlet_substmess(left, subst, ps_bang, 0, nullptr);
        typedmess(&target->ob, ps_bang, 0, nullptr);
    };
    relay->hook = &grab_now;
    g_log.clear();
    outlet_bang(start);
    EXPECT_EQ(g_log, (std::vector<std::string>{"R:bang", "G:int 42", "U:int 42"}));
    relay->hook = nullptr;

    // Fanning out: every receiver of a channel's outlet is itself an outlet.
    g_log.clear();
    // An outlet without an owner isn't freed along with any object, so the test frees it itself.
    t_outlet *channel = outlet_new(nullptr, nullptr);
    outlet_add(channel, left);
    outlet_fanmess(channel, subst, ps_bang, 0, nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"G:int 42"}));
    object_free(channel);
    // left belongs to grab, which lives until the fixture cleans up, so it is disconnected before
    // the target is freed.
    outlet_rm(left, target);
    object_free(target);
}

} // namespace
