// Named connections. The record lives in the thing slot of the connection's
// symbol, so finding it costs a symbol lookup; the chain of clients is made
// of the clients' own link words, reached through their step function.
//
// Each client's link word is cleared when it joins or leaves, and a client
// is never chained twice: a link left pointing into the chain would turn the
// walk into a loop that never ends.
#include "kiv_connection.h"

#include "kiv_dispatch.h"
#include "kiv_object.h"
#include "kiv_oldclass.h"
#include "kiv_strutils.h"
#include "kiv_symbols.h"

#include "kernel/object/object_internal.h"

#include <cstring>

namespace
{

// The part of the buffer kept for the caller's name. connection_name adds room for the suffix and
// its terminator on top, so that strcat still fits after a long name was cut.
constexpr long k_namearea = 247;

t_messlist *s_connection_messlist;

void connection_define()
{
    c_new(gensym("connection"), kiv_fn<method>(connection_free), long(sizeof(t_connection)), 1, 1);
}

t_connection *find_record(t_symbol *s)
{
    t_object *thing = s->thing;
    // The thing slot can hold an object of some other kind, so the class name is checked before
    // the cast. Such a symbol counts as having no record.
    if (!obj_islive(thing) || object_classname(thing) != gensym("connection"))
        return nullptr;
    return reinterpret_cast<t_connection *>(thing);
}

t_connection *new_record(t_symbol *s, t_object *server)
{
    auto *x = static_cast<t_connection *>(obj_new(&s_connection_messlist, kiv_fn<method>(connection_define)));
    if (!x)
        return nullptr;
    x->name = s;
    x->server = server;
    x->firstclient = nullptr;
    // The first client brings the step function. Until then connection_message and
    // connection_deleteclient return without doing anything.
    x->step = nullptr;
    s->thing = reinterpret_cast<t_object *>(x);
    return x;
}

t_object *next_of(t_connection *x, t_object *client, void ***link)
{
    void **ignored = nullptr;
    // The step function returns the next client and hands out the address of this client's own
    // link word, so the chain can be rewritten without knowing how clients are laid out. x->step
    // must be set; the callers test it.
    return static_cast<t_object *>(x->step(client, link ? link : &ignored));
}

bool in_chain(t_connection *x, t_object *client)
{
    for (t_object *c = x->firstclient; c; c = next_of(x, c, nullptr))
        if (c == client)
            return true;
    return false;
}

} // namespace

t_symbol *connection_name(const char *name)
{
    char area[k_namearea + sizeof(".connect")];
    strncpy_zero(area, name ? name : "", k_namearea);
    std::strcat(area, ".connect");
    return gensym(area);
}

void connection_message(t_connection *x, t_symbol *sel, void *arg)
{
    if (!x || !x->step)
        return;
    t_object *client = x->firstclient;
    while (client) {
        // The next client is taken first, so that a client may leave the
        // chain from inside its method.
        t_object *next = next_of(x, client, nullptr);
        method m = getfn(client, sel);
        kiv_fn<t_connection_clientfn>(m)(client, x->server, arg);
        client = next;
    }
}

void connection_appendclient(t_connection *x, t_object *client)
{
    if (!x || !client)
        return;
    if (x->step) {
        if (in_chain(x, client))
            return;
        void **own = nullptr;
        next_of(x, client, &own);
        if (own)
            *own = nullptr;
    }
    if (!x->firstclient) {
        x->firstclient = client;
        return;
    }
    if (!x->step)
        return;
    void **link = nullptr;
    // When the loop ends, link is the link word of the last client. For the chain A, B it is first
    // A's word, then B's, and storing C there gives A, B, C.
    for (t_object *c = x->firstclient; c; c = next_of(x, c, &link)) {
    }
    if (link)
        *link = client;
}

void connection_deleteclient(t_connection *x, t_object *client)
{
    if (!x || !x->step || !x->firstclient || !client)
        return;
    void **own = nullptr;
    // The follower is read before any link changes. Taking B out of A, B, C stores C in A's link
    // word and then clears B's; a client that is not in the chain leaves the chain as it was.
    t_object *after = next_of(x, client, &own);
    t_object *previous = nullptr;
    for (t_object *c = x->firstclient; c; previous = c, c = next_of(x, c, nullptr)) {
        if (c != client)
            continue;
        if (previous) {
            void **link = nullptr;
            next_of(x, previous, &link);
            if (link)
                *link = after;
        } else {
            x->firstclient = after;
        }
        if (own)
            *own = nullptr;
        return;
    }
}

void connection_deleteserver(t_connection *x)
{
    if (!x)
        return;
    if (!x->firstclient) {
        freeobject(x);
        return;
    }
    // While clients remain, the record is kept without a server, so that connection_server can
    // later find it and send them "newserver".
    connection_message(x, gensym("freeserver"), nullptr);
    x->server = nullptr;
}

void connection_free(t_connection *x)
{
    // The slot is cleared only if it still points at this record, so that another object stored
    // there since is not lost.
    if (x && x->name && x->name->thing == reinterpret_cast<t_object *>(x))
        x->name->thing = nullptr;
}

void connection_server(t_object *x, const char *name)
{
    if (!x || !name)
        return;
    t_symbol *s = connection_name(name);
    t_connection *c = find_record(s);
    if (!c) {
        new_record(s, x);
        return;
    }
    // connection_message passes c->server along, so "freeserver" has to go out before the
    // assignment and "newserver" after it.
    if (c->server)
        connection_message(c, gensym("freeserver"), nullptr);
    c->server = x;
    connection_message(c, gensym("newserver"), nullptr);
}

t_atom_long connection_client(t_object *x, const char *name, t_symbol *classname, t_connection_stepfn step)
{
    if (!x || !name)
        return 0;
    t_symbol *s = connection_name(name);
    t_connection *c = find_record(s);
    if (!c) {
        c = new_record(s, nullptr);
        if (!c)
            return 0;
    } else if (c->server && object_classname(c->server) != classname) {
        // A server of the wrong class is refused before the step function or the chain is touched.
        // While there is no server, the class name goes unchecked and the client joins with a
        // result of 0.
        return -1;
    }
    // This must come before connection_appendclient, which walks the chain with it. One step
    // function serves the whole chain, so the clients of a connection must all keep their links in
    // the same way.
    c->step = step;
    connection_appendclient(c, x);
    return reinterpret_cast<t_atom_long>(c->server);
}

void connection_send(t_object *x, const char *name, t_symbol *sel, void *arg)
{
    if (!x || !name)
        return;
    t_connection *c = find_record(connection_name(name));
    if (c && c->server == x)
        connection_message(c, sel, arg);
}

void connection_delete(t_object *x, const char *name)
{
    if (!x || !name)
        return;
    t_connection *c = find_record(connection_name(name));
    if (!c)
        return;
    if (c->server == x)
        connection_deleteserver(c);
    else
        connection_deleteclient(c, x);
}
