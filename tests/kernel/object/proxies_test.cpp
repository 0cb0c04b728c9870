/*
 * Sends messages through an outlet into the inlets of owners that have proxies, and checks what
 * the owner's methods receive and which inlet number they see. The owner's handlers append a line
 * to g_log through seen, which records the number both from proxy_getinlet and from the owner's
 * own store. The fixture makes a sender with one untyped outlet, and owner_with_proxies adds
 * owners with proxies 1 and 2 that share a store. Tests connect, send and compare the log,
 * clearing it between steps. The last test changes the proxy class itself, which all proxies
 * share, and then puts its methods back.
 */
#include "kiv.h"
#include "tests/support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> g_log;

// The proxies write the current inlet number to store. onint is an optional hook that p_int runs
// after logging; nothing here sets it to null when an owner is made, so the tests count on
// object_alloc handing out zeroed memory.
struct t_powner {
    t_object ob;
    t_atom_long store;
    t_outlet *out;
    std::function<void(t_powner *, t_atom_long)> *onint;
};

std::string atoms_text(long argc, const t_atom *argv)
{
    std::string s;
    char buf[64];
    for (long i = 0; i < argc; ++i) {
        if (argv[i].type == A_LONG)
            std::snprintf(buf, sizeof buf, " %lld", static_cast<long long>(argv[i].value.w_long));
        else if (argv[i].type == A_FLOAT)
            std::snprintf(buf, sizeof buf, " %g", argv[i].value.w_float);
        else if (argv[i].type == A_SYM)
            std::snprintf(buf, sizeof buf, " %s", argv[i].value.w_sym->name);
        s += buf;
    }
    return s;
}

// Each call logs what arrived, with the inlet the owner learns of both ways.
void seen(t_powner *x, const std::string &what)
{
    // Gives for example "int 5 @1/1": the answer of proxy_getinlet before the slash, the store
    // after it. The two can differ while the owner is sending, as in "int 100 @0/2".
    g_log.push_back(what + " @" + std::to_string(proxy_getinlet(x)) + "/" + std::to_string(x->store));
}

void p_bang(t_powner *x)
{
    seen(x, "bang");
}
void p_int(t_powner *x, t_atom_long n)
{
    // Logged before the hook runs, so whatever the hook sends shows up after this line.
    seen(x, "int " + std::to_string(n));
    if (x->onint)
        (*x->onint)(x, n);
}
void p_float(t_powner *x, double f)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "float %g", f);
    seen(x, buf);
}
void p_gimme(t_powner *x, t_symbol *s, long argc, t_atom *argv)
{
    seen(x, s->name + atoms_text(argc, argv));
}
// Here s is the name of the message that was sent, not of this method: "bar 7 8" sent through the
// map is logged as "mapped bar 2 7 8", where the 2 is argc.
void p_map(t_powner *x, t_symbol *s, long argc, t_atom *argv)
{
    seen(x, "mapped " + std::string(s->name) + " " + std::to_string(argc) + atoms_text(argc, argv));
}

t_kivclass *make(const char *name, bool full)
{
    t_kivclass *c = class_new(name, nullptr, nullptr, sizeof(t_powner), nullptr, 0);
    class_addmethod(c, as_method(p_int), "int", A_LONG, 0);
    if (full) {
        class_addmethod(c, as_method(p_bang), "bang", 0);
        class_addmethod(c, as_method(p_float), "float", A_FLOAT, 0);
        class_addmethod(c, as_method(p_gimme), "list", A_GIMME, 0);
        class_addmethod(c, as_method(p_gimme), "foo", A_GIMME, 0);
        class_addmethod(c, as_method(p_map), "mapped", A_GIMME, 0);
    }
    class_register(gensym("nobox"), c);
    return c;
}

t_kivclass *full_class()
{
    // Static, so the class is made and registered once and then shared by all tests.
    static t_kivclass *c = make("ptest_full", true);
    return c;
}
t_kivclass *intonly_class()
{
    static t_kivclass *c = make("ptest_intonly", false);
    return c;
}

t_atom L(t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    return a;
}

class Proxies : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_log.clear();
        console_rows();
        // mk also puts the sender into made, which is why TearDown, having freed it first, skips
        // it in the loop.
        sender = mk(intonly_class());
        out = outlet_new(sender, nullptr);
    }
    void TearDown() override
    {
        // Owners free their proxies in their own free functions; these test
        // owners leave that to the fixture.
        for (t_proxy *p : proxies)
            object_free(p);
        // The sender first, so that no outlet is left pointing at a freed
        // receiver.
        object_free(sender);
        for (t_powner *o : made)
            if (o != sender)
                object_free(o);
        console_rows();
    }
    t_powner *mk(t_kivclass *c)
    {
        auto *o = static_cast<t_powner *>(object_alloc(c));
        made.push_back(o);
        return o;
    }
    // An owner with proxies 2 and 1 made right to left: inlet 1 is proxy 1.
    t_powner *owner_with_proxies(t_kivclass *c, t_proxy **p1 = nullptr, t_proxy **p2 = nullptr)
    {
        t_powner *o = mk(c);
        // Starts at a value that is no inlet number, so that a test can see proxy_new clear it to
        // 0.
        o->store = -1;
        t_proxy *b = proxy_new(o, 2, &o->store);
        t_proxy *a = proxy_new(o, 1, &o->store);
        proxies.push_back(a);
        proxies.push_back(b);
        if (p1)
            *p1 = a;
        if (p2)
            *p2 = b;
        return o;
    }
    t_powner *sender = nullptr;
    t_outlet *out = nullptr;
    std::vector<t_powner *> made;
    std::vector<t_proxy *> proxies;
};

TEST_F(Proxies, TheOwnerLearnsTheInletBothWays)
{
    t_powner *o = owner_with_proxies(full_class());
    EXPECT_EQ(o->store, 0); // cleared when the proxies were made
    outlet_add(out, inlet_nth(o, 1));
    outlet_int(out, 5);
    EXPECT_EQ(g_log, (std::vector<std::string>{"int 5 @1/1"}));
    EXPECT_EQ(o->store, 0);
    EXPECT_EQ(proxy_getinlet(o), 0);
    EXPECT_NE(object_class(o)->flags & CLASS_FLAG_PROXYOWNER, 0);

    // The first inlet is the object itself.
    g_log.clear();
    outlet_rm(out, inlet_nth(o, 1));
    outlet_add(out, o);
    outlet_int(out, 6);
    EXPECT_EQ(g_log, (std::vector<std::string>{"int 6 @0/0"}));
}

TEST_F(Proxies, ConversionsAndFallbacksAtAProxy)
{
    enum Kind { BANG, INT, FLOAT, LIST, FOO, BAR };
    // Exactly one of delivered and error is set. An owner without a matching method reports an
    // error and nothing is converted: the int-only class has "int", yet refuses a float. For bang
    // and float the error text begins with the class name; for the other messages it does not.
    struct Case {
        bool full;
        Kind in;
        const char *delivered;
        const char *error;
    } cases[] = {
        {true, BANG, "bang @2/2", nullptr},
        {true, INT, "int 3 @2/2", nullptr},
        {true, FLOAT, "float 1.5 @2/2", nullptr},
        {true, LIST, "list 1 2 @2/2", nullptr},
        {true, FOO, "foo 1 2 @2/2", nullptr},
        {true, BAR, nullptr, "doesn't understand \"bar\""},
        {false, BANG, nullptr, "ptest_intonly doesn't understand \"bang\""},
        {false, INT, "int 3 @2/2", nullptr},
        {false, FLOAT, nullptr, "ptest_intonly doesn't understand \"float\""},
        {false, LIST, nullptr, "doesn't understand \"list\""},
        {false, FOO, nullptr, "doesn't understand \"foo\""},
    };
    for (const Case &c : cases) {
        t_powner *o = owner_with_proxies(c.full ? full_class() : intonly_class());
        t_inlet *in = static_cast<t_inlet *>(inlet_nth(o, 2));
        outlet_add(out, in);
        g_log.clear();
        console_rows();
        t_atom two[2] = {L(1), L(2)};
        switch (c.in) {
        case BANG:
            outlet_bang(out);
            break;
        case INT:
            outlet_int(out, 3);
            break;
        case FLOAT:
            outlet_float(out, 1.5);
            break;
        case LIST:
            outlet_list(out, ps_list, 2, two);
            break;
        case FOO:
            outlet_anything(out, gensym("foo"), 2, two);
            break;
        case BAR:
            outlet_anything(out, gensym("bar"), 2, two);
            break;
        }
        auto rows = console_rows();
        const std::string what = std::string(c.full ? "full" : "intonly") + " / " + std::to_string(c.in);
        if (c.delivered) {
            EXPECT_EQ(g_log, std::vector<std::string>{c.delivered}) << what;
            EXPECT_TRUE(rows.empty()) << what;
        } else {
            EXPECT_TRUE(g_log.empty()) << what;
            ASSERT_FALSE(rows.empty()) << what;
            EXPECT_EQ(rows[0].text, c.error) << what;
            EXPECT_EQ(rows[0].kind, 1) << what;
        }
        // The number goes back to 0 after a refused message too, not just after a delivered one.
        EXPECT_EQ(o->store, 0) << what;
        // Earlier owners live on until TearDown, so without this the next case's message would
        // reach them as well and add to the log.
        outlet_rm(out, in);
    }
}

TEST_F(Proxies, NestedDeliveriesSeeTheirOwnNumber)
{
    t_proxy *p1 = nullptr;
    t_powner *o = owner_with_proxies(full_class(), &p1);
    // Into proxy 2, whose handler sends into proxy 1; the owner then reads 2 again.
    std::function<void(t_powner *, t_atom_long)> hook = [p1](t_powner *x, t_atom_long n) {
        // The inner delivery of 1 comes back through p_int and this same hook; the test for 2
        // keeps it from sending again. Its number 1 must give way to 2 before "after" is logged.
        if (n == 2) {
            object_method(p1, ps_int, static_cast<t_atom_long>(1));
            seen(x, "after");
        }
    };
    o->onint = &hook;
    outlet_add(out, inlet_nth(o, 2));
    outlet_int(out, 2);
    EXPECT_EQ(g_log, (std::vector<std::string>{"int 2 @2/2", "int 1 @1/1", "after @2/2"}));
    EXPECT_EQ(o->store, 0);
    // The hook is a local of this test, so the owner must not keep a pointer to it.
    o->onint = nullptr;
}

TEST_F(Proxies, SendingOutOfTheOwnerHidesTheNumber)
{
    // A typed outlet, and an untyped one sending a list, which may take the
    // lean way of a send only while no proxy delivers.
    for (const bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "int outlet" : "list from an untyped outlet");
        g_log.clear();
        t_powner *o = owner_with_proxies(full_class());
        o->out = typed ? intout(o) : static_cast<t_outlet *>(outlet_new(o, nullptr));
        outlet_add(o->out, o); // back into its own first inlet
        std::function<void(t_powner *, t_atom_long)> hook = [typed](t_powner *x, t_atom_long n) {
            // In the typed round the 100 sent below comes back to p_int and so to this hook;
            // without the check it would send again without end.
            if (n != 1)
                return;
            if (typed) {
                outlet_int(x->out, 100);
            } else {
                t_atom a = L(100);
                outlet_list(x->out, nullptr, 1, &a);
            }
            seen(x, "after send");
        };
        o->onint = &hook;
        outlet_add(out, inlet_nth(o, 2));
        outlet_int(out, 1);
        // The store is a plain word of the owner and keeps the outer number; the
        // thread-safe answer hides it while the owner sends.
        const std::string back = typed ? "int 100 @0/2" : "list 100 @0/2";
        EXPECT_EQ(g_log, (std::vector<std::string>{"int 1 @2/2", back, "after send @2/2"}));
        o->onint = nullptr;
        outlet_rm(out, inlet_nth(o, 2));

        // Sent from the first inlet, with no proxy delivering, into its own
        // proxy: the proxy's number is announced as ever.
        g_log.clear();
        outlet_rm(o->out, o);
        outlet_add(o->out, inlet_nth(o, 1));
        t_atom a = L(7);
        outlet_list(o->out, nullptr, 1, &a);
        EXPECT_EQ(g_log, (std::vector<std::string>{"list 7 @1/1"}));
        EXPECT_EQ(proxy_getinlet(o), 0);
    }
}

TEST_F(Proxies, AnythingMapAndInletSwapping)
{
    t_proxy *p1 = nullptr;
    t_powner *o = owner_with_proxies(full_class(), &p1);
    // From now on a message the owner has no method for goes to its "mapped" method instead of
    // raising an error.
    object_method(p1, gensym("anythingmap"), gensym("mapped"));
    outlet_add(out, inlet_nth(o, 1));
    t_atom two[2] = {L(7), L(8)};
    outlet_anything(out, gensym("bar"), 2, two);
    EXPECT_EQ(g_log, (std::vector<std::string>{"mapped bar 2 7 8 @1/1"}));

    // The former inlet delivers straight to the owner again.
    g_log.clear();
    t_inlet *former = proxy_getinletptr(p1);
    t_inlet *fresh = inlet_append(o, o, nullptr, nullptr);
    EXPECT_EQ(proxy_setinletptr(p1, fresh), former);
    EXPECT_EQ(proxy_getinletptr(p1), fresh);
    outlet_int(out, 4);
    // out now feeds both inlets, and the connection made last is served first: 5 arrives through
    // the proxy's new inlet as @1/1, then through the former one as @0/0.
    outlet_add(out, fresh);
    outlet_int(out, 5);
    EXPECT_EQ(g_log, (std::vector<std::string>{"int 4 @0/0", "int 5 @1/1", "int 5 @0/0"}));
}

TEST_F(Proxies, TypeCheckFollowsTheOwnersMethods)
{
    // An answer of 0 means accepted and 1 refused. The check is looser than delivery: the int-only
    // owner answers 0 for float and list, though sending it either one ends in an error. The
    // proxy, its inlet and outlet_add must all give the same answer.
    struct Case {
        bool full;
        const char *type;
        t_atom_long answer;
    } cases[] = {
        {false, "int", 0}, {false, "float", 0}, {false, "list", 0}, {false, "bang", 1},
        {false, "foo", 1}, {true, "foo", 0},    {true, "bang", 0},  {true, "signal", 1},
    };
    for (const Case &c : cases) {
        t_proxy *p1 = nullptr;
        t_powner *o = owner_with_proxies(c.full ? full_class() : intonly_class(), &p1);
        EXPECT_EQ(reinterpret_cast<t_atom_long>(object_method(p1, gensym("checkin"), gensym(c.type))),
                  c.answer)
            << c.type;
        EXPECT_EQ(inlet_checkin(proxy_getinletptr(p1), gensym(c.type)), c.answer) << c.type;
        t_outlet *typed = outlet_new(sender, c.type);
        console_rows();
        EXPECT_EQ(outlet_add(typed, inlet_nth(o, 1)), c.answer) << c.type;
        (void)o;
    }
}

TEST_F(Proxies, DeletingAProxyTakesItsInletAlong)
{
    t_proxy *p1 = nullptr, *p2 = nullptr;
    t_powner *o = owner_with_proxies(full_class(), &p1, &p2);
    // This test deletes the proxies itself; left in the list, they would be freed a second time in
    // TearDown.
    proxies.clear();
    t_proxy *p3 = proxy_append(o, 3, nullptr);
    // 15 is the number the proxy reports, not its place. It goes in right after p1, so the inlets
    // are the owner's own, p1, p15, p2, p3, and inlet_nth counts by that place: 2 finds p15 and 4
    // finds p3.
    t_proxy *p15 = proxy_insert(o, 15, nullptr, p1);
    EXPECT_EQ(inlet_count(o), 5);
    EXPECT_EQ(inlet_nth(o, 2), proxy_getinletptr(p15));
    EXPECT_EQ(inlet_nth(o, 4), proxy_getinletptr(p3));
    outlet_add(out, inlet_nth(o, 1));
    proxy_delete(p1);
    EXPECT_EQ(inlet_count(o), 4);
    // The connection goes with the inlet, so the outlet is left with no receiver.
    EXPECT_EQ(outlet_get(out), nullptr);
    proxy_delete(p15);
    proxy_delete(p2);
    proxy_delete(p3);
    EXPECT_EQ(inlet_count(o), 1);
}

// Inlets pass bangs, ints and floats to a proxy without a lookup while its
// class is as it was made; a method given to the class afterwards, in place
// of one it had or as a new one, is what every later delivery reaches.
TEST_F(Proxies, MethodsGivenToTheProxyClassLaterAreDelivered)
{
    t_powner *o = owner_with_proxies(full_class());
    outlet_add(out, inlet_nth(o, 1));
    // Every proxy shares this class, so the two original methods are fetched before anything is
    // replaced and given back further down; otherwise later tests would run into the replacements.
    t_kivclass *pc = class_findbyname(gensym("nobox"), gensym("proxy"));
    ASSERT_NE(pc, nullptr);
    const method original_int = class_method(pc, gensym("int"));
    const method original_bang = class_method(pc, gensym("bang"));
    // The replacements must be plain function pointers, which the unary plus makes of lambdas
    // without captures. They reach the local vector through this static pointer, which is set to
    // null again before the vector goes.
    static std::vector<std::string> *taken = nullptr;
    std::vector<std::string> seen_here;
    taken = &seen_here;
    auto replaced_int = +[](t_proxy *, t_atom_long n) { taken->push_back("replaced " + std::to_string(n)); };
    auto replaced_bang = +[](t_proxy *) { taken->push_back("replaced bang"); };

    outlet_int(out, 1);
    class_addmethod(pc, as_method(replaced_int), "int", A_LONG, 0); // in place
    outlet_int(out, 2);
    outlet_float(out, 2.5);
    for (int i = 0; i < 24; ++i) // the class grows, its list moves
        class_addmethod(pc, as_method(+[](t_proxy *) {}), ("ptest_later" + std::to_string(i)).c_str(), 0);
    class_addmethod(pc, as_method(replaced_bang), "bang", 0);
    outlet_bang(out);
    outlet_int(out, 3);
    // Giving back the originals is a change like any other, so the deliveries after it must reach
    // the owner again.
    class_addmethod(pc, original_int, "int", A_LONG, 0);
    class_addmethod(pc, original_bang, "bang", 0);
    outlet_int(out, 4);
    outlet_bang(out);
    taken = nullptr;

    EXPECT_EQ(seen_here, (std::vector<std::string>{"replaced 2", "replaced bang", "replaced 3"}));
    EXPECT_EQ(g_log, (std::vector<std::string>{"int 1 @1/1", "float 2.5 @1/1", "int 4 @1/1", "bang @1/1"}));
}

} // namespace
