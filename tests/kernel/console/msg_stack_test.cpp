// The message stack while the debugger records and nothing stops: sends under
// way are kept as frames only, and a look from inside a delivery finds each
// of them, oldest first, with its sender, receiver, message and arguments,
// whichever kind of send made it. Once the message has run the stack is empty.
#include "kernel/console/msg_stack.h"
#include "kiv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{

struct t_hop {
    t_object ob;
    t_outlet *out;
};

std::map<const t_object *, std::string> s_names;
std::vector<std::string> s_seen;
int s_looks = 0; // deliveries to the hops that look

std::string name_of(const t_object *o)
{
    auto it = s_names.find(o);
    return it == s_names.end() ? "?" : it->second;
}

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

// What the stack holds, oldest first, as "sender>receiver message args".
void look()
{
    ++s_looks;
    s_seen.clear();
    t_msg_stack *x = msg_stack_current();
    for (t_msg_stack_node *n = x ? x->base : nullptr; n; n = n->next)
        s_seen.push_back(name_of(n->sender) + ">" + name_of(n->receiver) + " " +
                         (n->selector ? n->selector->name : "") + atoms_text(long(n->argc), n->argv));
}

// A relay passes on what it gets with the same kind of send; without an
// outlet it looks at the stack instead.
void hop_bang(t_hop *x)
{
    x->out ? void(outlet_bang(x->out)) : look();
}
void hop_int(t_hop *x, t_atom_long n)
{
    x->out ? void(outlet_int(x->out, n)) : look();
}
void hop_float(t_hop *x, double f)
{
    x->out ? void(outlet_float(x->out, f)) : look();
}
void hop_list(t_hop *x, t_symbol *s, long argc, t_atom *argv)
{
    x->out ? void(outlet_list(x->out, s, short(argc), argv)) : look();
}
void hop_anything(t_hop *x, t_symbol *s, long argc, t_atom *argv)
{
    x->out ? void(outlet_anything(x->out, s, short(argc), argv)) : look();
}

template <class F> method M(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_kivclass *hop_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("msg_stack_test_hop", nullptr, nullptr, sizeof(t_hop), nullptr, 0);
        class_addmethod(k, M(hop_bang), "bang", 0);
        class_addmethod(k, M(hop_int), "int", A_LONG, 0);
        class_addmethod(k, M(hop_float), "float", A_FLOAT, 0);
        class_addmethod(k, M(hop_list), "list", A_GIMME, 0);
        class_addmethod(k, M(hop_anything), "anything", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

t_hop *hop(const char *name, const char *outlettype, bool looks = false)
{
    auto *x = static_cast<t_hop *>(object_alloc(hop_class()));
    x->out = looks ? nullptr : outlet_new(x, outlettype);
    s_names[&x->ob] = name;
    return x;
}

struct t_case {
    const char *what;
    const char *outlettype;
    std::function<void(t_outlet *)> send;
    const char *message; // as the stack shows it
};

TEST(MsgStack, ALookFromInsideADeliveryFindsEverySendKeptAsAFrame)
{
    msg_stack_init();
    static t_atom pair[2], word[1];
    atom_setlong(pair, 1);
    atom_setfloat(pair + 1, 0.5);
    atom_setsym(word, gensym("up"));
    const std::vector<t_case> cases = {
        {"typed int", "int", [](t_outlet *o) { outlet_int(o, 5); }, "int 5"},
        {"untyped int", nullptr, [](t_outlet *o) { outlet_int(o, 6); }, "int 6"},
        {"typed float", "float", [](t_outlet *o) { outlet_float(o, 2.5); }, "float 2.5"},
        {"typed bang", "bang", [](t_outlet *o) { outlet_bang(o); }, "bang"},
        {"list", "list", [](t_outlet *o) { outlet_list(o, gensym("list"), 2, pair); }, "list 1 0.5"},
        {"anything", nullptr, [](t_outlet *o) { outlet_anything(o, gensym("go"), 1, word); }, "go up"},
    };
    for (const t_case &c : cases) {
        SCOPED_TRACE(c.what);
        t_hop *a = hop("a", c.outlettype), *b = hop("b", c.outlettype), *eye = hop("eye", nullptr, true);
        outlet_add(a->out, b);
        outlet_add(b->out, eye);
        s_seen.clear();
        trace_enable(1);
        c.send(a->out);
        const std::string m = c.message;
        EXPECT_EQ(s_seen, (std::vector<std::string>{"a>b " + m, "b>eye " + m}));
        t_msg_stack *x = msg_stack_current();
        EXPECT_EQ(x ? x->top : nullptr, nullptr) << "each recorded send is popped as it ends";

        // With the debugger off nothing is kept.
        trace_enable(0);
        c.send(a->out);
        EXPECT_EQ(s_seen, std::vector<std::string>{});
        // Senders first: an outlet reads its receivers as it lets them go.
        object_free(a);
        object_free(b);
        object_free(eye);
    }
}

// The debugger's state changes between two sends that it kept as frames
// only: the next send sees the change at once. An abort asked for then drops
// that send, is cleared as it ends, and the one after runs again.
TEST(MsgStack, AStateChangeBetweenSendsReachesTheNextSend)
{
    msg_stack_init();
    static t_atom pair[2];
    atom_setlong(pair, 1);
    atom_setlong(pair + 1, 2);
    const std::vector<t_case> cases = {
        {"typed int", "int", [](t_outlet *o) { outlet_int(o, 5); }, "int 5"},
        {"list", "list", [](t_outlet *o) { outlet_list(o, gensym("list"), 2, pair); }, "list 1 2"},
    };
    for (const t_case &c : cases) {
        SCOPED_TRACE(c.what);
        t_hop *a = hop("a", c.outlettype), *b = hop("b", c.outlettype), *eye = hop("eye", nullptr, true);
        outlet_add(a->out, b);
        outlet_add(b->out, eye);
        const std::vector<std::string> seen = {"a>b " + std::string(c.message),
                                               "b>eye " + std::string(c.message)};
        trace_enable(1);
        s_seen.clear();
        c.send(a->out);
        EXPECT_EQ(s_seen, seen);
        // A send that nothing looks at leaves no record to end.
        outlet_rm(b->out, eye);
        c.send(a->out);
        outlet_add(b->out, eye);

        msg_debug_setwantabort(1);
        s_looks = 0;
        c.send(a->out);
        EXPECT_EQ(s_looks, 0) << "the aborted send delivers nothing";
        EXPECT_EQ(g_msg_debug_wantabort, 0) << "the abort ends with the message";
        c.send(a->out);
        EXPECT_EQ(s_seen, seen);
        trace_enable(0);
        object_free(a);
        object_free(b);
        object_free(eye);
    }
}

// Off the main thread the debugger keeps nothing, even while it records the
// main thread's sends: a chain of typed sends there is still delivered to its
// end and the stack that a delivery there finds is empty.
TEST(MsgStack, OffTheMainThreadATracedChainIsDeliveredAndKeepsNothing)
{
    msg_stack_init();
    const std::vector<t_case> cases = {
        {"typed int", "int", [](t_outlet *o) { outlet_int(o, 5); }, "int 5"},
        {"typed float", "float", [](t_outlet *o) { outlet_float(o, 2.5); }, "float 2.5"},
        {"typed bang", "bang", [](t_outlet *o) { outlet_bang(o); }, "bang"},
    };
    for (const t_case &c : cases) {
        SCOPED_TRACE(c.what);
        t_hop *a = hop("a", c.outlettype), *b = hop("b", c.outlettype), *hop2 = hop("c", c.outlettype),
              *eye = hop("eye", nullptr, true);
        outlet_add(a->out, b);
        outlet_add(b->out, hop2);
        outlet_add(hop2->out, eye);
        trace_enable(1);
        s_looks = 0;
        s_seen = {"not looked"};
        std::thread([&] { c.send(a->out); }).join();
        EXPECT_EQ(s_looks, 1) << "the chain reaches its end";
        EXPECT_EQ(s_seen, std::vector<std::string>{});
        // The main thread's sends are kept as before.
        c.send(a->out);
        const std::string m = c.message;
        EXPECT_EQ(s_seen, (std::vector<std::string>{"a>b " + m, "b>c " + m, "c>eye " + m}));
        trace_enable(0);
        object_free(a);
        object_free(b);
        object_free(hop2);
        object_free(eye);
    }
}

} // namespace
