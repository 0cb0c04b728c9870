/*
 * Tests inlets: which messages a typed inlet passes on, converts or refuses, how inlets are
 * ordered, and how their connections are tracked and cut. The fixture makes a receiver x and a
 * sender with an untyped outlet; messages go from that outlet through an inlet to the owner's
 * methods, which write them to g_log. Refusals show up as console rows instead. Both outputs
 * persist between steps, so the tests empty them before a step whose exact output they compare.
 */
#include "tests/support/kernel_fixtures.h"
#include "kiv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> g_log;

struct t_owner {
    t_object ob;
    // Holds the pointer as given, so names must outlive the object; the tests pass string
    // literals.
    const char *name;
    t_outlet *out;
};

// Each atom is written with a space in front, so the text can be put straight after a selector:
// "list" and " 1 2" make "list 1 2". With no atoms the result is empty, and a symbol longer than
// the buffer is cut.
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
        else
            std::snprintf(buf, sizeof buf, " ?");
        s += buf;
    }
    return s;
}

void logcall(const std::string &s)
{
    g_log.push_back(s);
}
void own_bang(t_owner *)
{
    logcall("bang");
}
void own_int(t_owner *, t_atom_long n)
{
    logcall("int " + std::to_string(n));
}
void own_float(t_owner *, double f)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "float %g", f);
    logcall(buf);
}
// Shared by list, set and foo; the selector in the log tells which one arrived.
void own_gimme(t_owner *, t_symbol *s, long argc, t_atom *argv)
{
    logcall(s->name + atoms_text(argc, argv));
}
// The target of a numbered int inlet: a 5 sent into intin(o, 3) arrives here as in3 and not as
// int. ft1 below does the same for floatin(o, 1).
void own_in3(t_owner *, t_atom_long n)
{
    logcall("in3 " + std::to_string(n));
}
void own_ft1(t_owner *, double f)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "ft1 %g", f);
    logcall(buf);
}
void own_fixfix(t_owner *, t_atom_long a, t_atom_long b)
{
    logcall("fixfix " + std::to_string(a) + " " + std::to_string(b));
}
// Logs the owner's name so that a test can tell which object was notified.
void own_userconnect(t_owner *x, t_outlet *)
{
    logcall(std::string("userconnect ") + x->name);
}

// Both classes are made on the first call, and noinlet only chooses between them. The flag is set
// before the class is registered. The name itest_owner also matters to the first test, which
// expects it as the poster of the errors.
t_kivclass *owner_class(bool noinlet = false)
{
    auto make = [](const char *name, bool noin) {
        t_kivclass *c = class_new(name, nullptr, nullptr, sizeof(t_owner), nullptr, 0);
        class_addmethod(c, as_method(own_bang), "bang", 0);
        class_addmethod(c, as_method(own_int), "int", A_LONG, 0);
        class_addmethod(c, as_method(own_float), "float", A_FLOAT, 0);
        class_addmethod(c, as_method(own_gimme), "list", A_GIMME, 0);
        class_addmethod(c, as_method(own_gimme), "set", A_GIMME, 0);
        class_addmethod(c, as_method(own_gimme), "foo", A_GIMME, 0);
        class_addmethod(c, as_method(own_in3), "in3", A_LONG, 0);
        class_addmethod(c, as_method(own_ft1), "ft1", A_FLOAT, 0);
        class_addmethod(c, as_method(own_fixfix), "fixfix", A_LONG, A_LONG, 0);
        class_addmethod(c, as_method(own_userconnect), "userconnect", A_CANT, 0);
        if (noin)
            c->noinlet = 1;
        class_register(gensym("nobox"), c);
        return c;
    };
    static t_kivclass *with = make("itest_owner", false);
    static t_kivclass *without = make("itest_noinlet", true);
    return noinlet ? without : with;
}

t_atom L(t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    return a;
}

class Inlets : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_log.clear();
        // Called for its side effect: reading the rows also removes them.
        console_rows();
        x = mk("X");
        sender = mk("sender");
        // The outlet has no type, so it lets any message through and a refusal must come from the
        // inlet.
        out = outlet_new(sender, nullptr);
    }
    void TearDown() override
    {
        // The sender first, so that no outlet is left pointing at a freed
        // receiver.
        object_free(sender);
        for (t_owner *o : made)
            if (o != sender)
                object_free(o);
        console_rows();
    }
    // The object is recorded in made and freed by TearDown, so a test must not free it.
    t_owner *mk(const char *name, bool noinlet = false)
    {
        auto *o = static_cast<t_owner *>(object_alloc(owner_class(noinlet)));
        o->name = name;
        made.push_back(o);
        return o;
    }
    t_owner *x = nullptr;
    t_owner *sender = nullptr;
    t_outlet *out = nullptr;
    std::vector<t_owner *> made;
};

// Messages sent from an untyped outlet into inlets of each kind: what the
// owner receives, or the error posted in the owner's name.
TEST_F(Inlets, ConversionsAndRefusalsAtTypedInlets)
{
    enum Kind { BANG, INT, FLOAT, LIST, SET, FOO, FIXFIX };
    auto send = [this](Kind k) {
        // foo is sent with a count of 1, so it uses only the first of these atoms and arrives as
        // "foo 1".
        t_atom two[2] = {L(1), L(2)};
        switch (k) {
        case BANG:
            outlet_bang(out);
            break;
        case INT:
            outlet_int(out, 5);
            break;
        case FLOAT:
            outlet_float(out, 2.7);
            break;
        case LIST:
            outlet_list(out, ps_list, 2, two);
            break;
        case SET:
            outlet_anything(out, gensym("set"), 2, two);
            break;
        case FOO:
            outlet_anything(out, gensym("foo"), 1, two);
            break;
        case FIXFIX: {
            t_atom ab[2] = {L(3), L(4)};
            outlet_anything(out, gensym("fixfix"), 2, ab);
        } break;
        }
    };
    // Each row sets exactly one of delivered and error. The int and float inlets convert between
    // the two number types, and 2.7 becomes 2 because it is truncated, not rounded. Inlets named
    // after a message take only that message, and an inlet without a type passes everything in the
    // table. The error texts differ by message, so they are compared in full.
    struct Case {
        const char *inlet; // "intin3", "floatin1", a message name, or "" for none
        Kind in;
        const char *delivered; // null when refused
        const char *error;
    } cases[] = {
        {"intin3", BANG, nullptr, "inlet: bang: wrong message int"},
        {"intin3", INT, "in3 5", nullptr},
        {"intin3", FLOAT, "in3 2", nullptr},
        {"intin3", LIST, nullptr, "inlet: list: wrong message or type"},
        {"intin3", SET, nullptr, "inlet: wrong message or type"},
        {"intin3", FIXFIX, nullptr, "inlet: fixfix: wrong message or type int"},
        {"floatin1", INT, "ft1 4", nullptr},
        {"floatin1", FLOAT, "ft1 2.7", nullptr},
        {"floatin1", BANG, nullptr, "inlet: bang: wrong message float"},
        {"floatin1", LIST, nullptr, "inlet: list: wrong message or type"},
        {"list", LIST, "list 1 2", nullptr},
        {"list", INT, nullptr, "inlet: int: wrong message or type list"},
        {"list", FLOAT, nullptr, "inlet: float: wrong message or type list"},
        {"list", BANG, nullptr, "inlet: bang: wrong message list"},
        {"set", SET, "set 1 2", nullptr},
        {"set", FOO, nullptr, "inlet: wrong message or type"},
        {"set", LIST, nullptr, "inlet: list: wrong message or type"},
        {"set", FLOAT, nullptr, "inlet: float: wrong message or type set"},
        {"bang", BANG, "bang", nullptr},
        {"bang", INT, nullptr, "inlet: int: wrong message or type bang"},
        {"fixfix", FIXFIX, "fixfix 3 4", nullptr},
        {"", BANG, "bang", nullptr},
        {"", INT, "int 5", nullptr},
        {"", FLOAT, "float 2.7", nullptr},
        {"", LIST, "list 1 2", nullptr},
        {"", SET, "set 1 2", nullptr},
        {"", FOO, "foo 1", nullptr},
        {"", FIXFIX, "fixfix 3 4", nullptr},
    };
    for (const Case &c : cases) {
        std::string name = c.inlet;
        // A fresh owner for each row, so an inlet made for an earlier row cannot affect this one.
        t_owner *o = mk("O");
        t_inlet *in = name == "intin3"     ? intin(o, 3)
                      : name == "floatin1" ? floatin(o, 1)
                                           : inlet_new(o, name.empty() ? nullptr : name.c_str());
        // The float case of floatin1 sends 2.7; the int case sends 4.
        ASSERT_EQ(outlet_add(out, in), 0) << name;
        g_log.clear();
        console_rows();
        if (name == "floatin1" && c.in == INT)
            outlet_int(out, 4);
        else
            send(c.in);
        auto rows = console_rows();
        const std::string what = name + " / case " + std::to_string(c.in);
        if (c.delivered) {
            EXPECT_EQ(g_log, std::vector<std::string>{c.delivered}) << what;
            EXPECT_TRUE(rows.empty()) << what << ": " << (rows.empty() ? "" : rows[0].text);
        } else {
            EXPECT_TRUE(g_log.empty()) << what;
            ASSERT_EQ(rows.size(), 1u) << what;
            EXPECT_EQ(rows[0].text, c.error) << what;
            EXPECT_EQ(rows[0].kind, 1) << what;
            // The error is posted in the name of the owner's class, not of the inlet.
            EXPECT_EQ(rows[0].poster, "itest_owner") << what;
        }
        // out is shared by all rows. Left connected, this inlet would also get the next row's
        // message and add a second entry to the log or the console.
        outlet_rm(out, in);
    }
}

TEST_F(Inlets, NumberedInletsRefuseNumbersOutOfRange)
{
    for (short n : {0, 10}) {
        console_rows();
        EXPECT_EQ(intin(x, n), nullptr);
        EXPECT_EQ(floatin(x, n), nullptr);
        auto rows = console_rows();
        // Each refused call posts two rows, so intin and floatin together give four.
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[0].text, "- external object error:");
        EXPECT_EQ(rows[1].text, "inlet " + std::to_string(n) + " out of range");
    }
    // The refused calls linked nothing to x. The 1 is the first inlet, which is the object itself.
    EXPECT_EQ(inlet_count(x), 1);
}

TEST_F(Inlets, OrderCountAndInsertion)
{
    // Each new inlet goes in directly behind the object, ahead of those made earlier. After a, b
    // and c the order is x, c, b, a, which is why an object makes its rightmost inlet first.
    auto *a = c_inlet_new(x, x, nullptr, nullptr);
    auto *b = c_inlet_new(x, x, nullptr, nullptr);
    auto *c = c_inlet_new(x, x, nullptr, nullptr);
    EXPECT_EQ(inlet_nth(x, 0), x);
    EXPECT_EQ(inlet_nth(x, 1), c);
    EXPECT_EQ(inlet_nth(x, 2), b);
    EXPECT_EQ(inlet_nth(x, 3), a);
    EXPECT_EQ(inlet_nth(x, 4), nullptr);
    EXPECT_EQ(inlet_count(x), 4);

    // Gives x, c, d, b, a. The append then goes to the far end, so e has index 5.
    auto *d = inlet_insert_after(x, x, nullptr, nullptr, c);
    EXPECT_EQ(inlet_nth(x, 1), c);
    EXPECT_EQ(inlet_nth(x, 2), d);
    EXPECT_EQ(inlet_nth(x, 3), b);
    auto *e = inlet_append(x, x, nullptr, nullptr);
    EXPECT_EQ(inlet_nth(x, 5), e);

    t_owner *y = mk("Y", true);
    for (int i = 0; i < 3; ++i)
        c_inlet_new(y, y, nullptr, nullptr);
    // With noinlet set the object is not counted, leaving the 3 made here instead of 4, but index
    // 0 still answers with the object.
    EXPECT_EQ(inlet_count(y), 3);
    EXPECT_EQ(inlet_nth(y, 0), y);

    inlet_delete(d);
    // Removing d closes the gap: b moves from 3 back to 2, and the count drops from 6 to 5.
    EXPECT_EQ(inlet_nth(x, 2), b);
    EXPECT_EQ(inlet_count(x), 5);
}

TEST_F(Inlets, TypeCheck)
{
    // An answer of 0 means the two may be connected and 1 that they may not. The rule is not
    // symmetric: an int inlet accepts a list outlet, while a list inlet refuses an int outlet.
    struct Case {
        const char *inlet;
        const char *outlet;
        t_atom_long answer;
    } cases[] = {
        {"int", "int", 0},    {"int", "float", 0}, {"float", "int", 0}, {"int", "list", 0},
        {"float", "list", 0}, {"int", "bang", 1},  {"list", "int", 1},  {"set", "set", 0},
        {"set", "int", 1},    {nullptr, "foo", 0},
    };
    for (const Case &c : cases) {
        t_inlet *in = inlet_new(x, c.inlet);
        EXPECT_EQ(inlet_checkin(in, gensym(c.outlet)), c.answer)
            << (c.inlet ? c.inlet : "none") << " <- " << c.outlet;
        inlet_delete(in);
    }
    t_inlet *intyped = inlet_new(x, "int");
    // outlet_add applies the same rule, so the bang outlet is turned down with a 1 while the list
    // outlet connects.
    EXPECT_EQ(outlet_add(bangout(sender), intyped), 1);
    EXPECT_EQ(outlet_add(listout(sender), intyped), 0);
}

TEST_F(Inlets, BackReferencesFollowTheConnections)
{
    t_inlet *in = inlet_new(x, nullptr);
    t_outlet *o2 = intout(sender);
    outlet_add(out, in);
    outlet_add(o2, in);
    ASSERT_NE(in->i_connections, nullptr);
    // Connecting also writes a record on the inlet's side, whose d_x2 points back at the outlet.
    EXPECT_EQ(in->i_connections->d_x2, o2); // newest first
    EXPECT_EQ(in->i_connections->d_next->d_x2, out);
    console_rows();
    inlet_print(in);
    auto rows = console_rows();
    ASSERT_EQ(rows.size(), 1u);
    // One word is printed for each connection, so two cords give "outlet outlet".
    EXPECT_EQ(rows[0].text, "inlet: outlet outlet");
    outlet_rm(out, in);
    ASSERT_NE(in->i_connections, nullptr);
    EXPECT_EQ(in->i_connections->d_next, nullptr);

    // Misuse is reported and changes nothing.
    inlet_notify(in, x, in->i_connections);
    inlet_notify(in, out, nullptr);
    rows = console_rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].text, "inlet: can only be connected to outlets");
    EXPECT_EQ(rows[1].text, "disconnect: not in inlet");
    EXPECT_EQ(rows[1].kind, 3);
    EXPECT_EQ(rows[2].text, "inlet: outlet");
}

// An inlet freed while cords still lead to it takes those cords with it, so
// the outlet never delivers to freed memory.
TEST_F(Inlets, FreeingAConnectedInletCutsItsCords)
{
    t_owner *y = mk("Y");
    t_inlet *in = intin(y, 3);
    t_outlet *o = intout(sender);
    outlet_add(o, in);
    outlet_add(o, x);
    inlet_delete(in);
    // in is already freed here; its address is only searched for, and -1 means it was not found.
    EXPECT_EQ(outlet_getorder(o, in), -1);
    outlet_int(o, 9);
    // Only x gets the 9. A cord still leading to the deleted inlet would have tried to deliver
    // "in3 9" as well.
    EXPECT_EQ(g_log, (std::vector<std::string>{"int 9"}));
}

TEST_F(Inlets, TheFirstInletCarriesTheExtensionTable)
{
    t_symbol *key = gensym("itest_key");
    // Storing a value gives x an extension table, and the two checks after it show that the table
    // neither counts as an inlet nor appears in the numbering.
    object_obex_storelong(x, key, 77);
    EXPECT_EQ(inlet_count(x), 1);
    EXPECT_EQ(inlet_nth(x, 1), nullptr);
    t_inlet *a = inlet_new(x, nullptr);
    t_inlet *b = inlet_append(x, x, nullptr, nullptr);
    EXPECT_EQ(inlet_count(x), 3);
    EXPECT_EQ(inlet_nth(x, 1), a);
    t_atom_long v = 0;
    EXPECT_EQ(object_obex_lookuplong(x, key, &v), 0);
    EXPECT_EQ(v, 77);
    // Deleting an inlet relinks the list the table hangs on, so the value is looked up again after
    // each removal. v is reset first, since an old 77 would hide a lookup that wrote nothing.
    inlet_delete(a);
    v = 0;
    EXPECT_EQ(object_obex_lookuplong(x, key, &v), 0);
    EXPECT_EQ(v, 77);
    inlet_delete(b);
    v = 0;
    EXPECT_EQ(object_obex_lookuplong(x, key, &v), 0);
    EXPECT_EQ(v, 77);
    EXPECT_EQ(inlet_count(x), 1);
}

// A subpatcher's inlet delivers to the outlet of the inlet object inside;
// connection changes of that outlet reach the objects feeding the box.
TEST_F(Inlets, InletsFeedingOutletsCrossSubpatchers)
{
    t_owner *box = mk("box");
    t_owner *inside = mk("inside");
    t_owner *target = mk("target");
    t_outlet *inner = outlet_new(inside, nullptr);
    // The inlet belongs to box but delivers to inner, the outlet of the object inside. inlet_chain
    // then stores the way back, from inner to boxin, in o_feedinlet.
    t_inlet *boxin = c_inlet_new(box, inner, nullptr, nullptr);
    inlet_chain(boxin);
    EXPECT_EQ(inner->o_feedinlet, boxin);
    outlet_add(inner, target);
    outlet_add(out, boxin);
    outlet_int(out, 8);
    // The 8 travels out, boxin, inner, target, and is logged once, by target.
    EXPECT_EQ(g_log, (std::vector<std::string>{"int 8"}));
    g_log.clear();
    outlet_notify(inner);
    // The notification runs against the message flow: from inner to the inlet feeding it, and on
    // to the owner of the outlet connected there. That owner is sender, not inside or box.
    EXPECT_EQ(g_log, (std::vector<std::string>{"userconnect sender"}));
    g_log.clear();
    // Points boxin straight at target, so the bang no longer passes through inner although inner
    // is still connected. A single "bang" shows that it was not delivered by both routes.
    inlet_to(boxin, target);
    outlet_bang(out);
    EXPECT_EQ(g_log, (std::vector<std::string>{"bang"}));
}

} // namespace
