/* Named connections: one server object and any number of client objects
   joined under a name without patch cords. A client learns the server when
   it connects (or that there is none yet) and hears "newserver" and
   "freeserver" as servers come and go, each with the server as its first
   argument; the server sends any message to all of its clients. The
   clients keep the chain themselves: their class supplies a step function
   that returns the client after a given one and the address of the given
   client's own link word. For the main thread only: nothing is locked.
   Clients must take themselves out with connection_delete before they are
   freed. */
#ifndef KIV_CONNECTION_H
#define KIV_CONNECTION_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* Returns the client after `client` (null at the end) and stores in *link
   the address of `client`'s link word. */
typedef void *(*t_connection_stepfn)(void *client, void ***link);

/* The record bound to a connection's symbol: an object of the tiny class
   "connection". */
typedef struct _connection {
    t_tinyobject ob;
    t_symbol *name;
    t_object *server;
    t_object *firstclient;
    t_connection_stepfn step;
} t_connection;

/* Client methods are called as fn(client, server, arg). */
typedef void *(*t_connection_clientfn)(void *client, void *server, void *arg);

/* Makes x the server of name: its clients hear "freeserver" with the
   former server, if any, then "newserver" with x. */
KIV_API void connection_server(t_object *x, const char *name);
/* Adds x to the chain of name (once) with the clients' step function. The
   server (0 when there is none yet), or -1 when a server of a class other
   than `classname` holds the name (nothing changes then). */
KIV_API t_atom_long connection_client(t_object *x, const char *name, t_symbol *classname,
                                      t_connection_stepfn step);
/* When x is the server of name: sends sel with arg to every client. */
KIV_API void connection_send(t_object *x, const char *name, t_symbol *sel, void *arg);
/* Removes x from name as its server or as a client. */
KIV_API void connection_delete(t_object *x, const char *name);

/* The symbol of a connection: the name cut to 246 bytes, then ".connect". */
KIV_API t_symbol *connection_name(const char *name);
/* Sends sel with the server and arg to every client; clients without such
   a method are passed over after "doesn't understand". */
KIV_API void connection_message(t_connection *x, t_symbol *sel, void *arg);
KIV_API void connection_appendclient(t_connection *x, t_object *client);
KIV_API void connection_deleteclient(t_connection *x, t_object *client);
/* Without clients the record is freed and the name unbound; otherwise the
   clients hear "freeserver" and the record waits for the next server. */
KIV_API void connection_deleteserver(t_connection *x);
/* The class's free function: unbinds the connection's symbol. */
KIV_API void connection_free(t_connection *x);

KIV_EXTERN_C_END

#endif
