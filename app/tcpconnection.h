// "tcpconnection" (nobox): the stream connection the remote-object protocol
// travels on, over loopback TCP or a Unix-domain socket in a folder of the
// user's own. A listener accepts on a thread of its own and hands each
// accepted connection to its owner's "handleconnection".
#pragma once

#include "kiv.h"

#include <string>

void tcpconnection_initclass(void);

// The path of the local socket of that name: with the prefix, in the user's
// own folder "/tmp/com.verdalune.<euid>/", else the name itself.
std::string tcpconnection_socketpath(const char *name, bool wantsprefix);
