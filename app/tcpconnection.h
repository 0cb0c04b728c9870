// "tcpconnection" (nobox): the stream connection the remote-object protocol
// travels on, over loopback TCP or a Unix-domain socket in a folder of the
// user's own. A listener accepts on a thread of its own and hands each
// accepted connection to its owner's "handleconnection".
#pragma once

#include "kiv.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

void tcpconnection_initclass(void);

// The path of the local socket of that name: with the prefix, in the user's
// own folder "/tmp/com.verdalune.<euid>/", else the name itself.
std::string tcpconnection_socketpath(const char *name, bool wantsprefix);

// Serves a connection a listener accepted: on the listener's thread when
// immediate, else on a thread of its own counted in inflight until it
// returns (a listener that stops waits for those). The connection is freed
// when no thread can be started or the cap of connections served at once is
// reached; who names the listener in the debug line.
void kivconnection_serve(t_object *owner, t_object *connection, bool immediate,
                         const std::shared_ptr<std::atomic<int>> &inflight, const char *who);
// Called by the owner on the connection's thread once the client showed
// its token: the connection leaves the strangers' slots. Whether the
// proven connections now served leave room for it (false: refuse it);
// every true is matched by kivconnection_done on the same thread.
bool kivconnection_proven(void);
void kivconnection_done(void);

// The steady clock in milliseconds, for the connections' limits.
int64_t kivconnection_now_ms(void);
// Keeps why a listener failed (made on first use; the connection frees it).
void kivconnection_setwhy(std::string *&why, const std::string &text);
