// "namedpipeconnection" (nobox): the named-pipe twin of "tcpconnection",
// answering the same messages. A listener keeps one pipe (a FIFO) in the
// user's runtime folder on which clients announce themselves; each client
// brings a pair of pipes of its own, so that every connection has its own
// two ends and no two clients share a byte stream.
#pragma once

#include "kiv.h"

#include <string>

void namedpipeconnection_initclass(void);

// The folder the pipes, the local socket and the token files live in:
// $XDG_RUNTIME_DIR when it is set to a folder of the user's own that others
// cannot enter, else "kiv" in the user's cache folder.
std::string namedpipe_folder(void);
// Makes that folder (mode 0700) when missing; whether it is the user's own
// and closed to others.
bool namedpipe_folder_ready(void);
// The listener pipe of that name: "<folder>/<name>.<euid>"; empty for a
// name that is not letters, digits, '_', '-' and '.' (at most 100).
std::string namedpipe_path(const char *name);
