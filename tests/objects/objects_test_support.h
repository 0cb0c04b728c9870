// What the suites of the built-in objects share: boxes made by class name
// and arguments in message text, a feeder that sends into any inlet, and a
// listener on every outlet that logs what leaves it, in order.
#pragma once

#include "objects/objects.h"
#include "tests/support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace objtest
{

inline std::string atom_text(const t_atom &a)
{
    char buf[256];
    switch (a.type) {
    case A_LONG:
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(a.value.w_long));
        break;
    case A_FLOAT:
        // The sign of a NaN depends on how it was made; tests name it plainly.
        if (std::isnan(a.value.w_float))
            return "nan";
        std::snprintf(buf, sizeof buf, "%g", a.value.w_float);
        break;
    case A_SYM:
        std::snprintf(buf, sizeof buf, "%s", a.value.w_sym->name);
        break;
    default:
        std::snprintf(buf, sizeof buf, "?");
    }
    return buf;
}

// One listener per outlet; every line is "<outlet>: <selector> <atoms>",
// with floats as %g.
struct t_listener {
    t_object ob;
    long index;
    std::vector<std::string> *log;
};

inline void listener_line(t_listener *x, const std::string &text)
{
    x->log->push_back(std::to_string(x->index) + ": " + text);
}

inline void listener_int(t_listener *x, t_atom_long n)
{
    listener_line(x, "int " + std::to_string(n));
}

inline void listener_float(t_listener *x, double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    listener_line(x, "float " + atom_text(a));
}

inline void listener_bang(t_listener *x)
{
    listener_line(x, "bang");
}

inline void listener_anything(t_listener *x, t_symbol *s, long ac, t_atom *av)
{
    std::string line = s->name;
    for (long i = 0; i < ac; ++i)
        line += " " + atom_text(av[i]);
    listener_line(x, line);
}

inline t_kivclass *listener_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("objtest_listener", nullptr, nullptr, long(sizeof(t_listener)), nullptr, 0);
        class_addmethod(k, as_method(listener_int), "int", A_LONG, 0);
        class_addmethod(k, as_method(listener_float), "float", A_FLOAT, 0);
        class_addmethod(k, as_method(listener_bang), "bang", 0);
        class_addmethod(k, as_method(listener_anything), "list", A_GIMME, 0);
        class_addmethod(k, as_method(listener_anything), "anything", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

struct t_feeder {
    t_object ob;
};

inline t_kivclass *feeder_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("objtest_feeder", nullptr, nullptr, long(sizeof(t_feeder)), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

inline std::vector<t_atom> parse_atoms(const char *text)
{
    long ac = 0;
    t_atom *av = nullptr;
    std::vector<t_atom> out;
    if (text && *text && atom_setparse(&ac, &av, text) == 0 && av) {
        out.assign(av, av + ac);
        sysmem_freeptr(av);
    }
    return out;
}

// A box object made by name from argument text, with a listener on each
// outlet and a feeder cord into each inlet.
class Box
{
  public:
    Box(const char *name, const char *args = "")
    {
        internals_initclass();
        std::vector<t_atom> av = parse_atoms(args);
        obj_ = static_cast<t_object *>(
            object_new_typed(gensym("box"), gensym(name), long(av.size()), av.empty() ? nullptr : av.data()));
        if (!obj_)
            return;
        for (t_atom_long i = 0; i < outlet_count(obj_); ++i) {
            auto *l = static_cast<t_listener *>(object_alloc(listener_class()));
            l->index = long(i);
            l->log = &log_;
            outlet_add(outlet_nth(obj_, i), l);
            listeners_.push_back(l);
        }
        // Index 0 names the object itself even when its class has no first
        // inlet; such an object's inlets are all made ones, from index 1.
        const t_atom_long first = object_class(obj_)->noinlet ? 1 : 0;
        for (t_atom_long i = 0; i < inlet_count(obj_); ++i) {
            auto *f = static_cast<t_feeder *>(object_alloc(feeder_class()));
            void *out = outlet_new(f, nullptr);
            outlet_add(out, inlet_nth(obj_, first + i));
            feeders_.push_back(f);
            feeder_outlets_.push_back(out);
        }
    }
    ~Box()
    {
        // The feeders' cords end at the box's inlets: they go first.
        for (t_feeder *f : feeders_)
            object_free(f);
        if (obj_)
            object_free(obj_);
        for (t_listener *l : listeners_)
            object_free(l);
    }
    Box(const Box &) = delete;
    Box &operator=(const Box &) = delete;

    t_object *get() const { return obj_; }
    explicit operator bool() const { return obj_ != nullptr; }

    // Sends a message given as text ("int 3", "list 1 2", "foo bar") into an inlet.
    void send(long inlet, const char *message)
    {
        std::vector<t_atom> av = parse_atoms(message);
        ASSERT_FALSE(av.empty());
        ASSERT_LT(size_t(inlet), feeder_outlets_.size());
        void *out = feeder_outlets_[size_t(inlet)];
        t_symbol *sel = av[0].type == A_SYM ? av[0].value.w_sym : nullptr;
        if (!sel) {
            outlet_list(out, nullptr, short(av.size()), av.data());
            return;
        }
        std::vector<t_atom> rest(av.begin() + 1, av.end());
        if (sel == gensym("int") && rest.size() == 1)
            outlet_int(out, atom_getlong(&rest[0]));
        else if (sel == gensym("float") && rest.size() == 1)
            outlet_float(out, atom_getfloat(&rest[0]));
        else if (sel == gensym("bang") && rest.empty())
            outlet_bang(out);
        else if (sel == gensym("list") && rest.empty() && inlet == 0)
            typedmess(obj_, sel, 0, nullptr); // an outlet sends no empty list
        else if (sel == gensym("list"))
            outlet_list(out, nullptr, short(rest.size()), rest.data());
        else
            outlet_anything(out, sel, short(rest.size()), rest.empty() ? nullptr : rest.data());
    }
    void send(const char *message) { send(0, message); }

    // Everything that left the outlets since the last look, oldest first.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(log_);
        return out;
    }

    std::string assist(long kind, long index)
    {
        char buf[objects::kAssistMax] = "<untouched>";
        object_method(obj_, gensym("assist"), nullptr, reinterpret_cast<void *>(kind),
                      reinterpret_cast<void *>(index), buf);
        return buf;
    }

  private:
    t_object *obj_ = nullptr;
    std::vector<std::string> log_;
    std::vector<t_listener *> listeners_;
    std::vector<t_feeder *> feeders_;
    std::vector<void *> feeder_outlets_;
};

using Lines = std::vector<std::string>;

// A box made from arguments, messages sent into its inlets, and the lines
// expected out of its outlets.
struct Case {
    const char *cls;
    const char *args;
    std::vector<std::pair<long, const char *>> steps;
    Lines expected;
};

inline std::ostream &operator<<(std::ostream &os, const Case &c)
{
    return os << c.cls << " " << c.args;
}

inline void run_case(const Case &c)
{
    Box box(c.cls, c.args);
    ASSERT_TRUE(box) << c;
    for (const auto &[inlet, msg] : c.steps)
        box.send(inlet, msg);
    EXPECT_EQ(box.take(), c.expected) << c;
}

// The one parameterised suite of box tables: each file instantiates it with
// its own cases (files that have none may include this header too).
class BoxCases : public testing::TestWithParam<Case>
{
};

TEST_P(BoxCases, SendWhatTheObjectPromises)
{
    run_case(GetParam());
}
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BoxCases);

} // namespace objtest
