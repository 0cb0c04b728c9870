// Services that message delivery needs from subsystems built elsewhere: the
// patcher model (top-level patchers, the outlets-disabled mark, obtrusive
// errors) and the message debugger (the per-thread message stack).
//
// Each service is a table of functions that its own subsystem installs once
// at start-up. Until it is installed, the seam does what the system does
// when that service has nothing to offer, and says so below.
#pragma once

#include "kernel/seams/seam_table.h"
#include "kiv_outlets.h"

#include <atomic>

// ---------------------------------------------------------------- patcher model
struct t_delivery_patcher_services {
    // The top-level patcher that contains patcher.
    void *(*toppatcher)(void *patcher);
    // 1 while the patcher's outlets are disabled after a stack overflow.
    long (*get_outletsdisabled)(void *patcher);
    void (*set_outletsdisabled)(void *patcher, long value);
    // Shows text as an error in the window of the nearest enclosing patcher
    // that has one (else posts it as obj's error); sends "errordismissed"
    // with param to listener when the user dismisses it.
    void (*error_obtrusive_owner)(void *patcher, t_object *obj, const char *text, t_object *listener,
                                  void *param);
};

// Installs (or, with null, removes) the patcher services. The table must
// outlive its use.
void delivery_seams_setpatcher(const t_delivery_patcher_services *services);

// Without patcher services there are no patchers: no top-level patcher, no
// mark; an obtrusive error is posted as the object's error.
void *delivery_patcher_toppatcher(void *patcher);
long delivery_patcher_get_outletsdisabled(void *patcher);
void delivery_patcher_set_outletsdisabled(void *patcher, long value);
void delivery_patcher_error_obtrusive_owner(void *patcher, t_object *obj, const char *text,
                                            t_object *listener, void *param);

// ---------------------------------------------------------------- message debugger
// How a traced send is recorded (the answer of the debugger's "tracing").
enum {
    DELIVERY_TRACE_NONE = 0,
    // Every send and every receiver goes through the debugger as it happens.
    DELIVERY_TRACE_FULL = 1,
    // Sends are kept only as frames on the sending thread's own stack (see
    // t_delivery_frame); the debugger makes its records of them when it needs
    // to look (a breakpoint, a step, a reader of the stack), so that
    // recording costs next to nothing while nothing looks.
    DELIVERY_TRACE_FRAMES = 2,
};

// A send in progress on a traced thread, newest first. It lives in the
// sender's own stack frame for as long as the send does.
struct t_delivery_frame {
    t_delivery_frame *older;
    t_outlet *outlet;
    t_symbol *selector;
    long argc;
    t_atom *argv;
    // The connection being delivered to; null before the first.
    t_dll *target;
    // Nonzero once the debugger holds a record of this send: its receivers
    // then go through the debugger, and its end pops the record.
    long recorded;
};

// The calling thread's newest traced send, or null.
t_delivery_frame *delivery_frames_newest(void);

struct t_delivery_debugger {
    // How message tracing applies to a send on the calling thread: one of
    // DELIVERY_TRACE_NONE, _FULL or _FRAMES. Asked only while the tracing
    // switch below is on.
    long (*tracing)(void);
    // Nonzero while the debugger's nested trace loop runs.
    long (*intraceloop)(void);
    // The abort request: bit 0 set drops sends; exactly 1 aborts the current
    // message.
    t_atom_long (*abortrequest)(void);
    void (*clearabort)(void);
    // The calling thread's message stack, made on first use.
    void *(*stack_current)(void);
    // The source object of the stack's newest entry, or null when empty.
    t_object *(*stack_topsource)(void *stack);
    void (*push_outlet)(void *stack, t_outlet *x, t_symbol *s, long argc, t_atom *argv);
    // Records the receiver of the next delivery; may stop in the debugger.
    void (*outlet_target)(void *stack, long flags, t_dll *connection);
    void (*pop_outlet)(void *stack, t_outlet *x);
    // Removes the newest entry; 0 when the stack was empty.
    long (*pop)(void *stack);
    // Makes records of the calling thread's frames that have none yet (a
    // frame-recorded send has reached a connection that breaks).
    void (*record_frames)(void);
};

// Installs (or removes) the debugger. Without one, tracing never applies.
void delivery_seams_setdebugger(const t_delivery_debugger *debugger);

// Nonzero while message tracing is enabled; the debugger switches it with
// delivery_seams_settracing. Sends read it first and ask the debugger
// whether tracing applies to them only while it is set.
extern std::atomic<int> g_delivery_tracing;
void delivery_seams_settracing(int on);
// Moves on whenever what the debugger's "tracing" answers may have changed
// (the switch, the debugger itself, a stop, a step, an abort, a reader of a
// stack): a thread may keep an answer that made no record (none, or frames
// only) for as long as it stays the same. The debugger calls
// delivery_seams_tracechanged after every such change.
extern std::atomic<unsigned> g_delivery_traceepoch;
void delivery_seams_tracechanged(void);

inline const t_delivery_debugger *delivery_debugger(void)
{
    return t_seam_table<t_delivery_debugger>::installed();
}
