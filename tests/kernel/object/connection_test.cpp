// Named connections: clients that come before and after their server, a
// server replaced by another, names cut to their first 246 bytes, sends
// from the server only, clients leaving and coming back, and clients of a
// class that has no method for a message.
#include "tests/support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct Client {
    t_object ob;
    Client *link;
    std::vector<std::string> *heard;
};

void *step(void *client, void ***link)
{
    auto *c = static_cast<Client *>(client);
    *link = reinterpret_cast<void **>(&c->link);
    return c->link;
}

void *hear(Client *c, t_object *server, void *arg, const char *what)
{
    c->heard->push_back(std::string(what) + " " + object_classname(server)->name + " " +
                        std::to_string(reinterpret_cast<intptr_t>(arg)));
    return nullptr;
}

void *client_newserver(Client *c, t_object *server, void *arg)
{
    return hear(c, server, arg, "newserver");
}
void *client_freeserver(Client *c, t_object *server, void *arg)
{
    return hear(c, server, arg, "freeserver");
}
void *client_tick(Client *c, t_object *server, void *arg)
{
    return hear(c, server, arg, "tick");
}

t_kivclass *make_class(const char *name, bool listens)
{
    t_kivclass *c = class_new(name, nullptr, nullptr, sizeof(Client), nullptr, 0);
    if (listens) {
        class_addmethod(c, as_method(client_newserver), "newserver", A_CANT, 0);
        class_addmethod(c, as_method(client_freeserver), "freeserver", A_CANT, 0);
        class_addmethod(c, as_method(client_tick), "tick", A_CANT, 0);
    }
    class_register(gensym("nobox"), c);
    return c;
}

t_kivclass *client_class()
{
    static t_kivclass *c = make_class("conn_client", true);
    return c;
}

struct Objects {
    std::vector<std::string> heard;
    std::vector<t_object *> made;
    t_object *make(t_kivclass *c)
    {
        auto *x = static_cast<Client *>(object_alloc(c));
        x->link = nullptr;
        x->heard = &heard;
        made.push_back(&x->ob);
        return &x->ob;
    }
    ~Objects()
    {
        for (t_object *o : made)
            object_free(o);
    }
};

t_kivclass *server_class(const char *name)
{
    static t_kivclass *a = make_class("conn_server", false);
    static t_kivclass *b = make_class("conn_other_server", false);
    return std::string(name) == "conn_server" ? a : b;
}

TEST(Connection, ClientBeforeServerHearsItComeAndGo)
{
    Objects o;
    t_object *client = o.make(client_class());
    EXPECT_EQ(connection_client(client, "early", gensym("conn_server"), step), 0);
    t_object *server = o.make(server_class("conn_server"));
    connection_server(server, "early");
    t_object *late = o.make(client_class());
    EXPECT_EQ(connection_client(late, "early", gensym("conn_server"), step),
              reinterpret_cast<t_atom_long>(server));

    connection_send(server, "early", gensym("tick"), reinterpret_cast<void *>(7));
    connection_delete(server, "early");
    EXPECT_EQ(o.heard,
              (std::vector<std::string>{"newserver conn_server 0", "tick conn_server 7", "tick conn_server 7",
                                        "freeserver conn_server 0", "freeserver conn_server 0"}));

    // The clients keep the record bound; the last client and then a server
    // without clients free it.
    t_symbol *s = connection_name("early");
    ASSERT_NE(s->thing, nullptr);
    connection_delete(client, "early");
    connection_delete(late, "early");
    ASSERT_NE(s->thing, nullptr);
    connection_server(server, "early");
    connection_delete(server, "early");
    EXPECT_EQ(s->thing, nullptr);
}

TEST(Connection, SecondServerReplacesTheFirst)
{
    Objects o;
    t_object *first = o.make(server_class("conn_server"));
    t_object *second = o.make(server_class("conn_other_server"));
    connection_server(first, "swap");
    t_object *client = o.make(client_class());
    EXPECT_EQ(connection_client(client, "swap", gensym("conn_server"), step),
              reinterpret_cast<t_atom_long>(first));
    connection_server(second, "swap");
    EXPECT_EQ(o.heard,
              (std::vector<std::string>{"freeserver conn_server 0", "newserver conn_other_server 0"}));

    // A client that expects another server class is refused and not chained.
    t_object *picky = o.make(client_class());
    EXPECT_EQ(connection_client(picky, "swap", gensym("conn_server"), step), -1);
    o.heard.clear();
    connection_send(first, "swap", gensym("tick"), nullptr);
    EXPECT_TRUE(o.heard.empty()) << "only the current server sends";
    connection_send(second, "swap", gensym("tick"), nullptr);
    EXPECT_EQ(o.heard, std::vector<std::string>{"tick conn_other_server 0"});
    connection_delete(client, "swap");
    connection_delete(second, "swap");
    EXPECT_EQ(connection_name("swap")->thing, nullptr);
}

TEST(Connection, LongNamesShareTheirFirst246Bytes)
{
    const std::string base(246, 'n');
    const std::string a = base + std::string(54, 'a'), b = base + "b";
    EXPECT_EQ(connection_name(a.c_str()), connection_name(b.c_str()));
    EXPECT_EQ(std::string(connection_name(a.c_str())->name), base + ".connect");
    EXPECT_NE(connection_name(base.substr(1).c_str()), connection_name(a.c_str()));

    Objects o;
    t_object *server = o.make(server_class("conn_server"));
    t_object *client = o.make(client_class());
    connection_server(server, a.c_str());
    EXPECT_EQ(connection_client(client, b.c_str(), gensym("conn_server"), step),
              reinterpret_cast<t_atom_long>(server));
    connection_delete(client, b.c_str());
    connection_delete(server, a.c_str());
}

TEST(Connection, ChainSurvivesLeavingRejoiningAndDeafClients)
{
    Objects o;
    t_object *server = o.make(server_class("conn_server"));
    connection_server(server, "chain");
    std::vector<t_object *> clients;
    for (int i = 0; i < 3; i++) {
        clients.push_back(o.make(client_class()));
        connection_client(clients.back(), "chain", gensym("conn_server"), step);
    }
    t_object *deaf = o.make(make_class("conn_deaf", false));
    connection_client(deaf, "chain", gensym("conn_server"), step);

    // The middle client leaves and joins again at the end; joining twice
    // chains it once.
    connection_delete(clients[1], "chain");
    connection_client(clients[1], "chain", gensym("conn_server"), step);
    connection_client(clients[1], "chain", gensym("conn_server"), step);
    connection_delete(clients[0], "chain");

    console_rows();
    o.heard.clear();
    connection_send(server, "chain", gensym("tick"), reinterpret_cast<void *>(1));
    EXPECT_EQ(o.heard.size(), 2u);
    auto rows = console_rows();
    ASSERT_EQ(rows.size(), 1u) << "the client without the method is told and passed over";
    EXPECT_EQ(rows[0].text, "doesn't understand \"tick\"");
    EXPECT_EQ(rows[0].kind, POST_LEVEL_ERROR);

    auto *t = reinterpret_cast<t_connection *>(connection_name("chain")->thing);
    std::vector<t_object *> order;
    for (t_object *c = t->firstclient; c;
         c = reinterpret_cast<t_object *>(reinterpret_cast<Client *>(c)->link))
        order.push_back(c);
    EXPECT_EQ(order, (std::vector<t_object *>{clients[2], deaf, clients[1]}));

    for (t_object *c : {clients[1], clients[2], deaf})
        connection_delete(c, "chain");
    connection_delete(server, "chain");
    EXPECT_EQ(connection_name("chain")->thing, nullptr);
}

} // namespace
