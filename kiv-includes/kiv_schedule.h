/* Conveniences built on clocks and queue elements:
   - schedule calls run a function with a copy of a message once, at a time
     or after a delay, on the scheduler of the receiving object (the defer
     forms then hand the call to the main thread); a receiver freed first
     cancels the call;
   - schedule queues hand pointer-sized values from any one thread at a
     time to one function on the scheduler thread;
   - the `setclock` box is a named time base on which objects set their
     clocks instead of on a scheduler, advancing by its own rule;
   - spawned tasks run a step function repeatedly on the main thread, each
     step saying when the next one runs. */
#ifndef KIV_SCHEDULE_H
#define KIV_SCHEDULE_H

#include "kiv_lockfree.h"
#include "kiv_sched.h"
#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* fn(receiver, selector, count, atoms). */
typedef void (*t_schedulefn)(void *receiver, t_symbol *s, short argc, t_atom *argv);

/* ---------------------------------------------------------------- schedule calls */

typedef struct _schedulerecord {
    t_object ob;
    void *receiver; /* null, or an object */
    t_symbol *sel;
    method fn; /* t_schedulefn */
    int16_t count;
    t_atom *atoms; /* private copy, or null */
    t_clock *clock;
} t_schedulerecord;

/* At an absolute logical time (ms); a time already past runs at the next
   poll. */
KIV_API void schedule(void *receiver, method fn, t_atom_long time, t_symbol *s, short argc, t_atom *argv);
KIV_API void schedulef(void *receiver, method fn, t_symbol *s, short argc, t_atom *argv, double time);
/* After a delay (ms; negative counts as 0). */
KIV_API void schedule_delay(void *receiver, method fn, t_atom_long delay, t_symbol *s, short argc,
                            t_atom *argv);
KIV_API void schedule_fdelay(void *receiver, method fn, t_symbol *s, short argc, t_atom *argv, double delay);
/* As the delay forms, the call then running on the main thread. */
KIV_API void schedule_defer(void *receiver, method fn, t_atom_long delay, t_symbol *s, short argc,
                            t_atom *argv);
KIV_API void schedule_fdefer(void *receiver, method fn, t_symbol *s, short argc, t_atom *argv, double delay);
/* The clock functions, the free method, and the release of a record whose
   clock was purged with its receiver. */
KIV_API void schedule_exec(t_schedulerecord *x);
KIV_API void schedule_execdefer(t_schedulerecord *x);
KIV_API void schedule_free(t_schedulerecord *x);
KIV_API void schedule_purgefree(t_schedulerecord *x);

/* ---------------------------------------------------------------- schedule queues */

typedef struct _schedulequeue {
    void *owner;
    method fn; /* fn(owner, value) */
    t_clock *clock;
    t_lockfreequeue *queue; /* 32 slots of 8 bytes */
} t_schedulequeue;

#define SCHEDULE_QUEUE_SLOTS 32

/* A queue whose clock belongs to the owner's scheduler; null without memory. */
KIV_API t_schedulequeue *schedule_queue_new(void *owner, method fn);
/* Stores the value and sets the clock 0 ms ahead. 0; -1 when the queue is
   full (the value is not stored). */
KIV_API t_kiv_err schedule_queue(t_schedulequeue *x, void *value);
/* The clock function: fn(owner, value) for each value in order, at most 32. */
KIV_API void schedule_queue_exec(t_schedulequeue *x);
/* Frees the clock, delivers what is still queued, releases the queue. */
KIV_API void schedule_queue_free(t_schedulequeue *x);

/* ---------------------------------------------------------------- setclock */

/* Modes of a setclock; 0 when the mode name was not recognised (and for a
   follower). */
enum {
    SETCLOCK_MODE_NONE = 0,
    SETCLOCK_MODE_PASS = 1,
    SETCLOCK_MODE_ADD = 2,
    SETCLOCK_MODE_EXT = 4,
    SETCLOCK_MODE_INTERP = 5,
    SETCLOCK_MODE_MUL = 6,
    SETCLOCK_MODE_SMPTE = 7
};

typedef struct _setclock {
    t_object ob;
    void *outlet;
    t_clock *tick;   /* drives the ticking modes */
    t_clock *clocks; /* clocks set on this time base, ascending by requested time */
    t_symbol *name;  /* its thing points at the setclock that owns the name */
    t_atom_long mode;
    double time;     /* the time base's current time, ms */
    double lastreal; /* scheduler time at the last update (interp, mul) */
    double factor;   /* mul: multiplier; 0 is taken as 1 */
    double interval; /* tick interval, 0.001 to 50,000 ms; default 5 */
    double increment;
    double accum;               /* interp: running time x 1,024 */
    double lastinput;           /* interp */
    double base;                /* interp: the time at the last input */
    struct _setclock *followed; /* the time base this one ticks on; null: the scheduler */
    struct _setclock *next;     /* process-wide list */
    struct _setclock *master;   /* for a second setclock of a name: the one that owns it */
    t_symbol *modename;
} t_setclock;

/* Sets up the box class "setclock". Once; later calls do nothing. */
KIV_API void setclock_initclass(void);

/* Time-base calls; a null setclock means the normal scheduler. */
KIV_API void setclock_delay(t_setclock *x, t_clock *c, t_atom_long delay);
KIV_API void setclock_fdelay(t_setclock *x, t_clock *c, double delay);
KIV_API void setclock_unset(t_setclock *x, t_clock *c);
KIV_API double setclock_fgettime(t_setclock *x);
KIV_API void setclock_getftime(t_setclock *x, double *out);
KIV_API t_atom_long setclock_gettime(t_setclock *x);
/* Lists the clocks set on the time base (a null one posts "system clock"). */
KIV_API void setclock_dblclick(t_setclock *x);

/* ---------------------------------------------------------------- spawned tasks */

/* step(receiver, selector, count, atoms): negative ends the task, 0 runs it
   again at the next queue pass, n > 0 runs it again after n ms. */
typedef t_atom_long (*t_spawnstepfn)(void *receiver, t_symbol *s, short argc, t_atom *argv);
/* finish(record, selector, count, atoms), when the task ends. */
typedef void (*t_spawnfinishfn)(void *record, t_symbol *s, short argc, t_atom *argv);

typedef struct _spawnrecord {
    t_tinyobject ob;
    void *receiver;
    t_symbol *sel;
    method step;   /* t_spawnstepfn */
    method finish; /* t_spawnfinishfn, or null */
    int16_t count;
    t_atom *atoms;
    t_qelem *qelem;
    int16_t front;
    int16_t killed;
    t_atom_long last; /* the last step's result */
    t_clock *clock;
} t_spawnrecord;

/* A task whose first step is queued at once (at the head of the main-thread
   queue when front is nonzero). */
KIV_API t_spawnrecord *spawn_new(void *receiver, method step, method finish, t_symbol *s, short argc,
                                 t_atom *argv, short front);
/* Ends the task at its next step. */
KIV_API void spawn_kill(t_spawnrecord *x);
KIV_API void spawn_exec(t_spawnrecord *x);
KIV_API void spawn_free(t_spawnrecord *x);

KIV_EXTERN_C_END

#endif
