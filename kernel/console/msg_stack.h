// The message debugger: while it is on, every delivery an outlet makes on
// the main thread is recorded on the running thread's message stack (one
// node per outlet call: sender, outlet, selector, arguments, receiver). A
// cord with a breakpoint, or step mode, stops before the delivery in a
// nested main loop until the user steps or continues. The stack also tells
// the patcher model which objects a message in flight holds.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

typedef struct _msg_stack_node {
    t_object ob;
    struct _msg_stack_node *previous; // towards the base
    struct _msg_stack_node *next;     // towards the top
    t_symbol *selector;
    t_atom_long argc; // at most 256
    t_atom *argv;     // owned copy
    t_object *sender;
    t_object *receiver; // the owner, when the connection ends at an inlet
    int16_t outletnum;
    t_atom_long inletnum;   // always 0
    t_atom_long breakpoint; // the probe id whose cord stopped here, else 0
    t_atom_long argcap;     // atoms argv has room for (kept while the node waits for reuse)
    char registered;        // named in the "stack" name space (made while clients were attached)
} t_msg_stack_node;

typedef struct _msg_stack {
    t_object ob;
    void *thread;
    t_atom_long clients;
    t_msg_stack_node *base;
    t_msg_stack_node *top;
    t_systhread_mutex mutex;
    // Popped nodes kept for the next push (linked through previous), so that
    // recording a delivery allocates nothing once the stack has been as deep.
    t_msg_stack_node *spare;
    t_atom_long nspare;
} t_msg_stack;

// Process-wide switches (main thread). Read them freely; the tracing switch,
// stepping, the abort request and the trace loop change only through the
// debugger's own calls (trace_enable, msg_debug_setstepping,
// msg_debug_setwantabort, ...), which keep the sends' view of them current.
extern KIV_API char g_kiv_trace;
extern KIV_API char g_msg_debug_stepping;
extern KIV_API char g_msg_debug_intraceloop;
extern KIV_API char g_msg_debug_ignorebreaks;
extern KIV_API char g_msg_debug_wantabort;
extern KIV_API char g_msg_debug_autostep;
extern KIV_API t_atom_long g_msg_debug_autostepinterval;
extern KIV_API t_atom_long g_msg_debug_nextsteptime;
extern KIV_API char g_kiv_tracewait;
// The nested loop also runs while a debugger window is there to end it
// (the program installs one); without either it never runs.
extern KIV_API char g_msg_debug_haswindow;

// Registers the classes, makes the stack table and publishes
// msg_stack_current under "__MSG_STACK_CURRENT__"; installs the outlets'
// recording. Again on demand: later calls only publish.
KIV_API void msg_stack_init(void);
// The calling thread's stack, made on first use.
KIV_API t_msg_stack *msg_stack_current(void);
KIV_API t_msg_stack_node *msg_stack_push(t_msg_stack *x, t_object *receiver, t_symbol *s, long argc,
                                         t_atom *argv);
KIV_API void msg_stack_pop(t_msg_stack *x);
// 1 when the object is the sender or receiver of the base node, or the
// receiver of any node, of the calling thread's stack.
// Records the calling thread's sends that were kept as frames only (see
// DELIVERY_TRACE_FRAMES), so that the stack shows every send under way.
KIV_API void msg_stack_sync(void);
KIV_API long msg_stack_contains_object(t_object *x);
KIV_API long msg_stack_objectcount(void);
// The outlet's place among its owner's outlets, from 0.
KIV_API long outlet_ordinal(t_outlet *x);

// The outlet protocol (kernel/object/delivery_seams.h calls them).
KIV_API void message_debug_push_outlet(t_msg_stack *x, t_outlet *o, t_symbol *s, long argc, t_atom *argv);
KIV_API void message_debug_outlet_target(t_msg_stack *x, t_outlet *o, t_dll *connection);
KIV_API void message_debug_pop_outlet(t_msg_stack *x, t_outlet *o);
// The nested loop at the stack's top node.
KIV_API void msg_stack_traceloop(t_msg_stack *x);

// Debugger control.
KIV_API void trace_enable(short on);
KIV_API void msg_debug_step(void);
// Stepping on or off: on, the next delivery stops.
KIV_API void msg_debug_setstepping(char on);
// The abort request: bit 0 set drops sends; exactly 1 aborts the current
// message.
KIV_API void msg_debug_setwantabort(char request);
KIV_API void msg_debug_autocontinue(void);
KIV_API long msg_debug_canstep(void);
KIV_API long msg_debug_canpause(void);
KIV_API void msg_debug_pollautostep(t_msg_stack *x);

// Debug statistics for an outside class that this system does not have:
// -1, 0 and 0 without it.
KIV_API long kivdebug_isenabled(void);
KIV_API t_kiv_err kivdebug_setatoms(t_symbol *name, long count, t_atom *atoms);
KIV_API t_kiv_err kivdebug_setformat(t_symbol *name, const char *fmt, ...);
KIV_API t_object *kivdebug_makeinstance(void);

// Redraws every cord that has a probe and the probes' rows, through the
// probes' own redraw (none until they install it).
KIV_API void wiretap_redraw(void);
KIV_API void msg_stack_set_redraw(void (*fn)(void));
// Told whenever the debugger is switched on or off (the menu's check mark).
KIV_API void msg_stack_set_switched(void (*fn)(long on));

KIV_EXTERN_C_END
