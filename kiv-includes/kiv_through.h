/* Through channels: messages carried by name between objects that no patch
   cord connects (send, receive and value boxes, MIDI input, remote sends).
   Everyone using a name holds the one main channel bound to the name's
   symbol. Receivers are connected to an outlet: the main channel's, or that
   of the channel's peer for the receiver's scheduler. A send delivers at
   once where it can (the sender's own scheduler, schedulers chained to the
   global one, or any scheduler when sent from the main thread) and queues a
   copy of the message for peers of other schedulers, which a clock of the
   peer delivers on that scheduler's thread at the corresponding logical
   time, in the order queued. The channel also keeps the shared value of
   `value` boxes. */
#ifndef KIV_THROUGH_H
#define KIV_THROUGH_H

#include "kiv_sched.h"
#include "kiv_threads.h"
#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _linklist;

typedef struct _through {
    t_object ob;    /* its first outlet is the one receivers connect to */
    t_symbol *name; /* the main channel is bound in the name's thing; peers are not */
    int32_t users;  /* main channel: holders; peer: receivers; changed atomically */
    t_atom *value;  /* the shared value of `value` boxes, or null */
    t_atom_long valuecount;
    t_scheduler *scheduler;       /* the scheduler it delivers in; null for the main channel */
    t_critical pendingregion;     /* guards pending */
    struct _linklist *pending;    /* copies queued from other schedulers, or null */
    t_clock *clock;               /* runs through_sendpending */
    t_systhread_rwlock peerslock; /* made with the first peer */
    struct _linklist *peers;      /* one peer per scheduler; does not own them */
} t_through;

/* Send flags. */
enum {
    THROUGH_FLAG_IMMEDIATE_ONLY = 0x1 /* do not queue for peers of other schedulers */
};

/* Called with its argument once every peer that queued a copy has delivered
   it (at once when none did). */
typedef void (*t_through_completionfn)(void *arg);

/* Registers "through"; once, later calls do nothing. */
KIV_API void through_initclass(void);
/* Gives the "through" class its double-click listing of the boxes that use
   a channel; until then a double-click does nothing. */
KIV_API void through_ui_initclass(void);

/* The main channel of name with one more user (made and bound when the
   name is free); null, with the error "%s: already exists", when the name
   is bound to an object of another class. */
KIV_API t_through *through_new(t_symbol *name);
/* A channel object for a scheduler (null: none), not bound to the name. */
KIV_API t_through *through_alloc(t_scheduler *s, t_symbol *name);
/* One user fewer; the channel is freed with its last user. */
KIV_API void through_detach(t_through *x);

/* Connects receiver to the outlet of the channel's peer for s (made when
   missing), or to the channel's own outlet for a null s. 0; -1 when the
   peers lock is busy and a peer would have to be added (try again later). */
KIV_API long through_add(t_through *x, t_scheduler *s, void *receiver);
/* Disconnects receiver; a peer left without receivers is removed and freed. */
KIV_API void through_rm(t_through *x, t_scheduler *s, void *receiver);
KIV_API t_through *through_findpeer(t_through *x, t_scheduler *s);

/* Sends to the channel and its peers from a sender on scheduler s. handler,
   when given, is sent "handlesend" (name, selector, count, atoms). */
KIV_API void through_scheduler_sendit_extended(t_through *x, t_scheduler *s, t_object *handler, long flags,
                                               t_symbol *sel, long argc, t_atom *argv,
                                               t_through_completionfn fn, void *arg);
KIV_API void through_scheduler_sendit(t_through *x, t_scheduler *s, t_object *handler, long flags,
                                      t_symbol *sel, long argc, t_atom *argv);
KIV_API void through_scheduler_bang(t_through *x, t_scheduler *s, t_object *handler, long flags);
KIV_API void through_scheduler_int(t_through *x, t_scheduler *s, t_object *handler, long flags,
                                   t_atom_long n);
KIV_API void through_scheduler_float(t_through *x, t_scheduler *s, t_object *handler, long flags, double f);
KIV_API void through_scheduler_list(t_through *x, t_scheduler *s, t_object *handler, long flags,
                                    t_symbol *sel, long argc, t_atom *argv);
KIV_API void through_scheduler_anything(t_through *x, t_scheduler *s, t_object *handler, long flags,
                                        t_symbol *sel, long argc, t_atom *argv);

/* The channel's own messages: sends from the calling thread's scheduler. */
KIV_API void through_bang(t_through *x);
KIV_API void through_int(t_through *x, t_atom_long n);
KIV_API void through_float(t_through *x, double f);
KIV_API void through_list(t_through *x, t_symbol *s, long argc, t_atom *argv);
KIV_API void through_anything(t_through *x, t_symbol *s, long argc, t_atom *argv);

/* Delivers once through this object's outlet. */
KIV_API void through_sendit(t_through *x, t_symbol *sel, long argc, t_atom *argv);
/* The clock function: delivers what is queued, in order. */
KIV_API void through_sendpending(t_through *x);

/* Replaces the value atoms by n new uninitialised atoms (none for n <= 0). */
KIV_API void through_newdata(t_through *x, t_atom_long n);
/* Sends the channel "dblclick". */
KIV_API void through_dblclick(t_through *x);

KIV_EXTERN_C_END

#endif
