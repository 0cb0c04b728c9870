// The remote-object server: listens on loopback TCP or on the user's own
// local socket, reads one request per connection on that connection's thread
// and carries it out on the main thread, where objects may be touched.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

// While a request is being carried out: its counted content (0), else 0 and
// null (-1).
KIV_API t_kiv_err kivserver_getcontent(t_atom_long *length, char **content);
// The current server's peer URL; starts a server when the command line asks
// for one with "/sms ". Null when there is none.
KIV_API t_symbol *kivserver_getremoteurl(void);

KIV_EXTERN_C_END

// Registers the remote classes and the protocol's symbols; later calls do nothing.
void kivremote_init(void);
// The global receiver's "startkivserver" (with an optional port or name
// atom) and "stopkivserver".
void kivserver_startinstance(long argc, t_atom *argv);
void kivserver_stopinstance(void);
// The current server, or null.
t_object *kivserver_current(void);
// Opens a class to peers: they may make its objects and reach them by
// name. The object classes of the box namespace are open without this;
// any other class is closed.
void kivserver_openclass(t_kivclass *c);
// The current server's work without a listener, for the fuzzer: reads one
// request from the connection as the peer of that key (of this process)
// and carries it out on the calling thread, answering on the connection;
// and the end of a peer, as when its process ends. -1 without a server or
// when no request could be read.
t_kiv_err kivserver_serveonce(t_object *connection, const char *peer);
void kivserver_peerended(const char *peer);
