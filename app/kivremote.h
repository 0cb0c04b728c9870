// The wire form of the remote-object protocol: one message is a header line
// ("remote ", optional "flags ", optional "content-length ", "message " and
// the selector, then the quoted argument text with its zero byte), CR LF, and
// the counted content with its own CR LF. A connection is any object that
// answers "write", "read" and "readline". Needs no toolkit.
#pragma once

#include "kiv.h"

#include <cstddef>
#include <functional>

KIV_EXTERN_C_BEGIN

// Writes one message on the connection. 0, or -1 when any write came back short.
KIV_API t_kiv_err kivremote_sendmessage(t_object *connection, t_symbol *selector, long argc, t_atom *argv,
                                        t_atom_long flags, t_atom_long content_length, const char *content);

// Reads one message. Every out-argument but the selector may be null; all are
// cleared first. The atoms are the caller's (sysmem_freeptr), and so is the
// content when asked for (dropped otherwise). On the main thread the read runs
// on a reader thread while the main thread keeps serving the remote server's
// requests. 0, or -1.
KIV_API t_kiv_err kivremote_readmessage(t_object *connection, t_symbol **selector, long *argc, t_atom **argv,
                                        t_atom_long *flags, t_atom_long *content_length, char **content);

// Reads one message on the calling thread, whichever it is, serving nothing
// meanwhile: for a connection that already holds the whole message (an
// in-memory one). As kivremote_readmessage otherwise.
KIV_API t_kiv_err kivremote_readmessage_here(t_object *connection, t_symbol **selector, long *argc,
                                             t_atom **argv, t_atom_long *flags, t_atom_long *content_length,
                                             char **content);

// The remote layer's debug line: nothing unless remote debugging is on.
KIV_API void kivremote_cpost(int indent, const char *format, ...) KIV_PRINTF(2, 3);

// The global receiver's "debugipc" switch.
KIV_API void kivremote_setdebug(long on);
KIV_API long kivremote_getdebug(void);

KIV_EXTERN_C_END

// Requests and content longer than this are refused: a peer cannot make the
// reader allocate without bound.
constexpr t_atom_long k_kivremote_maxcontent = 16 * 1024 * 1024;

// What the peers of a server may hold at once. A peer that opens many
// connections, or declares a large request and sends little of it, holds
// no more than these; the program's own files keep their descriptors.
// Tests shorten the times.
struct t_kivremote_limits {
    int maxconnections = 16;                         // served at once; more are closed at once
    int idle_ms = 5000;                              // the longest a connection may send nothing
    int request_ms = 30000;                          // the longest one request may take to arrive
    t_atom_long maxrequest = k_kivremote_maxcontent; // the largest line or content of a request
    int fdreserve = 64;                              // descriptors kept free below the process's limit
    // Before its token a connection is a stranger's: its first line has
    // limits of its own, and it holds a slot of the strangers' own, so that
    // strangers cannot keep the user's own clients from the slots above.
    int maxstrangers = 64; // connections not past their first line, at once
    int hello_ms = 2000;   // the longest the first line may take to arrive
    int hellobytes = 256;  // the longest first line
    int maxpeers = 256;    // peer processes known at once (each watched through a descriptor)
};
t_kivremote_limits &kivremote_limits(void);
// Whether a descriptor just made leaves the reserve free below the limit
// (descriptors are handed out lowest first, so the number tells how many
// are in use at least).
bool kivremote_fd_within_reserve(int fd);

// What the main-thread read needs of the server; the server fills it when it
// is created and clears it when it goes. Without it the main thread polls.
struct t_kivremote_serverhooks {
    void (*service_nested)(void); // serve pending requests, leaving those with flag bit 0
    long (*pending)(void);        // any request queued
    void (*lock)(void);
    void (*unlock)(void);
    void (*wait)(void);   // with the lock held
    void (*signal)(void); // with the lock held
    // A descriptor that stays readable while a request waits to be served
    // (each queued request adds to it; reading it empties it), or -1.
    int (*wakefd)(void);
};
void kivremote_setserverhooks(const t_kivremote_serverhooks *hooks);

// Runs the job on a thread other than the caller's, at once (a waiting
// thread of the remote layer's, else a new one). False when no thread
// could be had; the job did not run.
bool kivremote_runthread(std::function<void()> job);

// Collects one line from a byte source: next answers 1 for a byte, 0 to try
// again, below 0 for a failure. Carriage returns are dropped; a line feed (and
// a zero byte when zeroends) ends the line: 0. A failure answers -1 and hands
// over what was read. The line is the caller's (sysmem_freeptr).
t_atom_long kivremote_collectline(long (*next)(void *source, char *c), void *source, bool zeroends,
                                  char **line, long *length);

// "memoryconnection" (nobox): a connection over a block of bytes that reads
// what it was given and collects what is written; made with (data, length).
// Its "written" message answers the collected bytes (address of a pointer and
// of a length; the pointer stays the connection's).
void kivremote_memoryconnection_initclass(void);
