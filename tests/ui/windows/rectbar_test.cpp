// The bar of squares: squares added, replaced and capped, values read back,
// colours from the values or a state supplier, and the mouse told to the
// bar's clients.
#include "tests/model/model_test_support.h"
#include "ui/windows/clickboxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace modeltest;

struct Client {
    t_object ob;
    std::vector<std::string> *heard;
};

void client_notify(Client *x, t_symbol *, t_symbol *msg, t_object *, void *)
{
    x->heard->push_back(msg->name);
}

t_kivclass *client_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("rectbar_client", nullptr, nullptr, sizeof(Client), nullptr, 0, 0);
        class_addmethod(k, as_method(client_notify), "notify", A_CANT, 0);
        return k;
    }();
    return c;
}

void mouse(t_object *bar, const char *msg, double x)
{
    using fn = void (*)(t_object *, t_object *, t_pt, long);
    auto m = reinterpret_cast<fn>(reinterpret_cast<void (*)()>(zgetfn(bar, gensym(msg))));
    ASSERT_NE(m, nullptr) << msg;
    m(bar, nullptr, t_pt{x, 2}, 0);
}

t_atom_long value_of(t_object *bar, const char *name)
{
    t_atom_long v = -99;
    object_method(bar, gensym("getvalue"), gensym(name), &v);
    return v;
}

void addrect(t_object *bar, const char *name, double start, double end, long value)
{
    t_atom av[4];
    atom_setsym(av, gensym(name));
    atom_setfloat(av + 1, start);
    atom_setfloat(av + 2, end);
    atom_setlong(av + 3, value);
    object_method_typed(bar, gensym("addrect"), 4, av, nullptr);
}

TEST(RectBar, SquaresHoldValuesAndTheMouseIsToldToClients)
{
    start_model();
    rectbar_initclass();
    t_jpatcher *p = new_patcher();
    t_dictionary *d = dictionary_new();
    t_atom av[2];
    atom_setobj(av, &p->ob);
    atom_setobj(av + 1, d);
    auto *bar = static_cast<t_object *>(object_new_typed(gensym("box"), gensym("rectbar"), 2, av));
    object_free(d);
    ASSERT_NE(bar, nullptr);

    addrect(bar, "one", 0, 10, 1);
    addrect(bar, "two", 10, 20, 2);
    addrect(bar, "one", 0, 12, -1); // a new extent, the value kept
    EXPECT_EQ(value_of(bar, "one"), 1);
    t_atom set[2];
    atom_setsym(set, gensym("two"));
    atom_setlong(set + 1, 5);
    object_method_typed(bar, gensym("set"), 2, set, nullptr);
    EXPECT_EQ(value_of(bar, "two"), 5);
    EXPECT_EQ(value_of(bar, "absent"), 0);
    for (int i = 0; i < 60; ++i)
        addrect(bar, ("extra" + std::to_string(i)).c_str(), 20 + i, 21 + i, 1);
    EXPECT_EQ(value_of(bar, "extra46"), 1);
    EXPECT_EQ(value_of(bar, "extra47"), 0) << "49 squares at most";

    std::vector<std::string> heard;
    auto *client = static_cast<Client *>(object_alloc(client_class()));
    client->heard = &heard;
    object_attach_byptr_register(&client->ob, bar, gensym("nobox"));
    mouse(bar, "mouseenter", 5);
    mouse(bar, "mousemove", 6);  // the same square: nothing new
    mouse(bar, "mousemove", 15); // the next one
    EXPECT_EQ(object_attr_getlong(bar, gensym("mouseover")), 1);
    mouse(bar, "mouseup", 15);
    mouse(bar, "mouseup", 500); // past every square: no click
    mouse(bar, "mouseleave", 0);
    EXPECT_EQ(object_attr_getlong(bar, gensym("mouseover")), -1);
    EXPECT_EQ(heard,
              (std::vector<std::string>{"rectbar_track", "rectbar_track", "rectbar_click", "rectbar_track"}));
    object_detach_byptr(&client->ob, bar);

    object_free(bar);
    object_free(client);
    free_patcher(p);
}

} // namespace
