/* Timing and the main thread: clocks (timed callbacks on a scheduler's
   logical time), schedulers (the global one, polled by the timer thread or
   the main thread, and others chained to it or run by their owners), queue
   elements and deferred calls (work moved to the main thread), the system
   queue (rate-limited redraw-like work), the main-thread services with their
   settings and hooks, and the timer with its real-time thread.

   Lock order: a scheduler's clock mutex is never held while a clock callback
   or a MIDI input hook runs; a poll holds the poll critical region
   throughout; the queue lock is released around each element's function. */
#ifndef KIV_SCHED_H
#define KIV_SCHED_H

#include "kiv_threads.h"
#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _scheduler;
struct _qelem;

/* ---------------------------------------------------------------- clocks */

typedef struct _clock {
    t_tinyobject c_ob;
    struct _clock *c_next;
    void *c_owner;
    method c_fun;               /* called as c_fun(c_owner) */
    struct _clock **c_slot;     /* head of the list the clock is in; null while unset */
    double c_time;              /* due time, ms: when the scheduler takes it */
    double c_reqtime;           /* the logical time its callback runs at */
    struct _scheduler *c_sched; /* null: the global scheduler */
    t_object *c_purgeowner;     /* removed when this object is freed */
    struct _qelem *c_qelem;     /* present when the callback runs on the main thread */
} t_clock;

/* A clock of the scheduler that serves owner (scheduler_fromobject). */
KIV_API t_clock *clock_new(void *owner, method fn);
/* A new clock, not set. A kernel-object owner becomes the purge owner and is
   flagged to have its clocks purged when it is freed. */
KIV_API t_clock *clock_new_withscheduler(void *owner, method fn, struct _scheduler *s);
KIV_API void clock_setowner(t_clock *c, t_object *owner);
/* object_free of a clock: unsets it and frees its main-thread element. */
KIV_API void clock_free(t_clock *c);
KIV_API void clock_dofree(t_clock *c);

/* Setting (milliseconds). Setting a pending clock moves it; clocks set for
   equal due times fire in the order they were set. */
KIV_API void clock_fset2(t_clock *c, double time, double offset); /* requested time, due = time + offset */
KIV_API void clock_fset(t_clock *c, double time);
KIV_API void clock_insert(t_clock *c, double time);
KIV_API void clock_set(t_clock *c, t_atom_long time);
KIV_API void clock_fdelay2(t_clock *c, double delay, double offset); /* from the scheduler's current time */
KIV_API void clock_fdelay(t_clock *c, double delay);
/* A negative delay counts as 0. */
KIV_API void clock_delay(t_clock *c, t_atom_long delay);
/* Removes a pending clock (and unsets its main-thread element); an unset
   clock is left alone. The _nolock form is for callers holding the mutex. */
KIV_API void clock_unset(t_clock *c);
KIV_API void clock_unset_nolock(t_clock *c);
/* 1 when set; a plain read that may be stale. */
KIV_API long clock_isset_nolock(t_clock *c);
/* With on, the callback runs on the main thread through a queue element
   (coalesced); without, that element is freed. */
KIV_API void clock_set_mainthread(t_clock *c, long on);

/* The current time of the calling thread's scheduler. */
KIV_API void clock_getftime(double *out);
KIV_API double clock_returntime(void);
KIV_API void clock_getftime_nocache(double *out);
/* The current time of the scheduler that serves the object. */
KIV_API void object_getftime(void *object, double *out);

/* Called by schedulers only: runs a clock taken from its list. */
KIV_API void clock_execute(t_clock *c);
/* The main-thread element's function. */
KIV_API void clock_doexecute(t_clock *c);

/* ---------------------------------------------------------------- schedulers */

typedef struct _scheduler {
    t_object s_ob;
    t_object *s_owner;   /* attribute "owner": freeing it frees the scheduler */
    t_clock *s_clocks;   /* its own sorted list (empty while chained) */
    double s_time;       /* logical time, ms */
    double s_audiotime;  /* as seen from audio threads; 0: the same as s_time */
    double s_timertime;  /* timer reading when the last poll or run began */
    double s_cachedtime; /* the last extrapolated time handed out between polls */
    t_systhread_mutex s_mutex;
    t_critical s_critical; /* held while the scheduler is polled or run */
    t_atom_long s_chained; /* attribute "chaintoglobal"; the global scheduler has 1 */
    char s_pluginterface;  /* run by a plug-in interface: never extrapolated */
} t_scheduler;

/* The global scheduler's poll critical region: the global critical region. */
extern KIV_API t_critical g_timer_critical;

/* Sets up the class, the global scheduler and the clock, queue-element and
   deferred-call classes. Once, from the object system's start-up. */
KIV_API void scheduler_init(void);
KIV_API t_scheduler *scheduler_new(void);
/* The class free method (use object_free): unsets its clocks. */
KIV_API void scheduler_free(t_scheduler *s);
KIV_API t_scheduler *scheduler_getglobal(void);
/* The calling thread's current scheduler, or the global one. */
KIV_API t_scheduler *scheduler_get(void);
/* Makes s current for the calling thread (null clears it); the previous one
   (the global one when none was set). */
KIV_API t_scheduler *scheduler_set(t_scheduler *s);
KIV_API t_scheduler *scheduler_fromobject(t_object *object);
/* The list head, mutex and poll region that apply to s (the global
   scheduler's when s is chained; null means the global scheduler). A run
   of a scheduler of its own works on its list without the mutex: its list
   is held with the poll region and then the mutex. */
KIV_API t_clock **scheduler_getclkset(t_scheduler *s);
KIV_API t_systhread_mutex scheduler_get_clock_mutex(t_scheduler *s);
KIV_API t_critical scheduler_get_timer_critical(t_scheduler *s);
KIV_API void scheduler_chaintoglobal(t_scheduler *s, long on);

KIV_API void scheduler_gettime(t_scheduler *s, double *out);
KIV_API void scheduler_gettime_nocache(t_scheduler *s, double *out);
/* A null s means the global scheduler and also sets the takeover time. */
KIV_API void scheduler_settime(t_scheduler *s, double time);
KIV_API void scheduler_getaudioschedulertime(t_scheduler *s, double *out);
KIV_API void scheduler_setaudioschedulertime(t_scheduler *s, double time);
/* Adds delta to the time of s and to the times of its own clocks. */
KIV_API void scheduler_shift(t_scheduler *s, double delta);

/* Runs the clocks of s requested up to `until`. Flag 1: do not mark the
   calling thread as a timer thread; flag 2: the caller holds the poll
   region and the clock mutex. */
KIV_API void scheduler_run(t_scheduler *s, double until);
KIV_API void scheduler_run_flags(t_scheduler *s, long flags, double until);
/* Removes the object's clocks from the list of s. */
KIV_API void scheduler_purgeclocks(t_scheduler *s, t_object *object);
/* 1 when overdrive is on or some scheduler is not chained to the global one. */
KIV_API long scheduler_any_threads_possible(void);
KIV_API void scheduler_is_run_by_pluginterface(t_scheduler *s);

/* ---------------------------------------------------------------- queue elements */

typedef struct _qelem {
    struct _qelem *q_next; /* queue link, in the slot of an object's message list */
    void *q_owner;
    method q_fun; /* called as q_fun(q_owner) on the main thread */
    uint16_t q_queued;
    t_object *q_purgeowner;
} t_qelem;

/* The queue lock (a normal mutex made on first use). */
extern KIV_API t_systhread_mutex g_qelem_critical;

KIV_API t_qelem *qelem_new(void *owner, method fn);
/* Appends q unless it is queued already; the first element of an empty
   queue asks the main thread for a queue pass. */
KIV_API void qelem_set(t_qelem *q);
/* Puts q at the head of the queue (moving it when queued). */
KIV_API void qelem_front(t_qelem *q);
KIV_API void qelem_unset(t_qelem *q);
KIV_API void qelem_free(t_qelem *q);
/* q is removed from the queue when `owner` is freed. */
KIV_API void qelem_setowner(t_qelem *q, t_object *owner);
/* The same operations: there is one main-thread queue. */
KIV_API void qelem_idleset(t_qelem *q);
KIV_API void qelem_idlefront(t_qelem *q);
KIV_API void qelem_idleunset(t_qelem *q);
KIV_API void qelem_idlefree(t_qelem *q);
KIV_API void qelem_critical_enter(void);
KIV_API void qelem_critical_exit(void);
/* Removes every queued element whose purge owner is the object (freeing
   deferred-call records). */
KIV_API void sched_purgeqelems(t_object *object);

/* ---------------------------------------------------------------- deferred calls */

/* Called as fn(receiver, selector, count, atoms). */
typedef void (*t_deferfn)(void *receiver, t_symbol *s, short argc, t_atom *argv);

/* On the main thread: calls at once and returns null. Elsewhere: defer_low. */
KIV_API void *defer(void *receiver, method fn, t_symbol *s, short argc, t_atom *argv);
KIV_API void *defer_medium(void *receiver, method fn, t_symbol *s, short argc, t_atom *argv);
/* Queues the call with a copy of the atoms and returns its record; it is
   dropped when the receiver is freed first, unless the selector is
   "idlepriority". */
KIV_API void *defer_low(void *receiver, method fn, t_symbol *s, short argc, t_atom *argv);
/* As defer_low, at the head of the queue. */
KIV_API void *defer_front(void *receiver, method fn, t_symbol *s, short argc, t_atom *argv);
/* As defer_low, run by the system queue (after the main-thread queue). */
KIV_API void *defer_sys_low(void *receiver, method fn, t_symbol *s, short argc, t_atom *argv);
KIV_API void defer_exec(t_object *record);
KIV_API void defer_free(t_object *record);
/* Interns "idlepriority". At start-up, after the heaps. */
KIV_API void defer_init(void);

/* ---------------------------------------------------------------- system queue */

typedef struct _sysqelem {
    t_object sq_ob;
    void *sq_user1;
    void *sq_user2;
    method sq_fun; /* called as sq_fun(sq_owner, element) */
    void *sq_owner;
    char sq_queued;
} t_sysqelem;

/* The window refresh period, ms (33.333); a negative -r spaces system-queue
   passes at least r ms apart. */
extern KIV_API double g_kiv_flushrate;

/* Registers "sysqelem" in "nobox" (made with object_new(nobox, "sysqelem",
   owner, fn, user1, user2)) and makes the queue. From sched_init. */
KIV_API void sysqelem_initclass(void);
KIV_API void sysqelem_set(t_sysqelem *e);
/* 1 when it was queued and has been removed. */
KIV_API long sysqelem_unset(t_sysqelem *e);
/* One system-queue pass, on the main thread. */
KIV_API void sysqelem_dequeue(void);
/* Stores n unless it is -1; the previous budget goes to *previous. A budget
   of 0 runs none, a negative one has no limit. */
KIV_API void sysqelem_setthrottle(t_atom_long n, t_atom_long *previous);
KIV_API void sysqelem_set_triggersysqelemdequeuemethod(void (*fn)(void));

/* ---------------------------------------------------------------- main-thread services */

/* The takeover record published under "__takeover" for the audio library;
   its layout is shared with that library. */
typedef struct _sched_over {
    void (*action)(void);
    void (*settakeover)(t_atom_long on);
    double time; /* the logical time the audio side drives */
    double ratio1, ratio2, ratio3, ratio4;
    double *timeslot;
    t_atom_long reserved;
    char *overdrive;
} t_sched_over;

/* The suspend record published under "##suspend##". */
typedef struct _sched_suspend {
    t_atom_long word;
    char ignorecancel;
    char suspended;
} t_sched_suspend;

/* What a MIDI input port record holds for the poll's delivery. */
typedef struct _midiparse {
    t_atom_long status;  /* (status >> 4) & 7 */
    t_atom_long channel; /* (status & 15) + the port's channel offset */
    t_atom_long insysex;
} t_midiparse;

typedef struct _midiport {
    unsigned char *data; /* the packet being delivered */
    t_atom_long length;
    t_midiparse parse;
    int16_t chanoffset;
} t_midiport;

/* A packet's header as the MIDI packet queue hands it over (32 bytes). */
typedef struct _midipacket_header {
    t_midiport *port;
    unsigned char flags; /* bit 7: stamp with the current logical time */
    t_atom_long length;
    double time;
} t_midipacket_header;

typedef void (*t_midiin_sendinput)(long kind, t_scheduler *s, t_midiparse *parse, t_midiport *port,
                                   unsigned char *bytes, long length, double time);
typedef void (*t_stdin_sendinput)(t_scheduler *s, t_midiparse *parse, t_midiport *port, unsigned char *bytes);
typedef void (*t_stdin_handlemapping)(t_midiparse *parse, t_midiport *port, unsigned char *bytes);

extern KIV_API char g_kiv_preempt;         /* overdrive */
extern KIV_API t_atom_long g_kiv_serialno; /* raised by every queue and system-queue pass */
extern KIV_API t_sched_over g_sched_over;

KIV_API void sched_init(void);
KIV_API void sched_ui_init(void);
KIV_API void sched_start(void);
KIV_API void sched_close(void);

/* Hooks; each stores one function, a null hook does nothing. */
KIV_API void sched_set_triggerscheddequeuemethod(void (*fn)(void));
KIV_API void sched_triggerscheddequeue(void);
KIV_API void sched_set_triggerschedpollmethod(void (*fn)(void));
KIV_API void sched_triggerschedpoll(void);
KIV_API void sched_set_schedshouldstopmethod(long (*fn)(void));
KIV_API void sched_set_midiin_sendinput_method(t_midiin_sendinput fn);
KIV_API void sched_set_stdin_sendinput_method(t_stdin_sendinput fn);
KIV_API void sched_set_stdin_handlemapping_method(t_stdin_handlemapping fn);

/* Settings: -1 only reads. The previous value goes to *previous and is
   returned. */
KIV_API t_atom_long sched_setpollthrottle(t_atom_long n, t_atom_long *previous);
KIV_API t_atom_long sched_getpollthrottle(void);
KIV_API t_atom_long sched_setqueuethrottle(t_atom_long n, t_atom_long *previous);
KIV_API t_atom_long sched_getqueuethrottle(void);
KIV_API void sched_setslop(double ms, double *previous);
KIV_API double sched_getslop(void);

/* One queue pass (main thread). */
KIV_API void sched_dequeue(void);
KIV_API void sched_idledequeue(void);
/* One poll of the global scheduler at the timer's current time. */
KIV_API void sched_poll(long frommain);
KIV_API void sched_takepoll(long frommain, double *time);
KIV_API void sched_midipacket_scheduler(t_midiport *port, unsigned char *bytes, long length, t_scheduler *s,
                                        double time);
/* A non-null value holds the queue back; the previous value. */
KIV_API void *sched_disablequeue(void *value);
KIV_API long sched_isinpoll(void);
KIV_API long isr(void);
KIV_API long sched_isinqueue(void);

KIV_API void sched_stop(void);
KIV_API void sched_restart(void);
KIV_API long sched_isstopped(void);
KIV_API long sched_shouldstop(void);
KIV_API long sched_ignorecancel(long flag);

KIV_API void sched_set_takeover(t_atom_long on);
KIV_API void sched_preempt(long oldoverdrive, long newoverdrive);

KIV_API void sched_takedump(void);
KIV_API void sched_printqueue(void);
KIV_API void sched_printthreads(void);
/* The pass serial number. */
KIV_API t_atom_long serialno(void);

/* ---------------------------------------------------------------- timer */

extern KIV_API double g_timer_current_time; /* the reading the timer thread took when it last woke for work */
extern KIV_API double g_timer_increment;    /* the interval setting, ms */
extern KIV_API double g_timer_minincrement; /* 1.0 */

/* Milliseconds since the time base was first used. */
KIV_API double systimer_gettime(void);
KIV_API double mactimer_gettime(void);
KIV_API void mactimer_init(void);
/* Moves the time base so that the reading becomes ms. */
KIV_API void systimer_settime(double ms);
KIV_API void mactimer_settime(double ms);
KIV_API void systimer_start(void);
KIV_API void systimer_stop(void);
/* Makes the timer thread recompute its wait. */
KIV_API void systimer_signal(void);
KIV_API void mactimer_signal(void);
KIV_API void systimer_setinterval(double ms);
KIV_API double systimer_getinterval(void);
KIV_API void systimer_pollaction(void);
KIV_API void systimer_takeaction(void);
KIV_API void systimer_notifystartiovector(void);
KIV_API void systimer_dosynctakeovertime(double threshold);
/* 0 when the calling thread now runs in the real-time class. */
KIV_API long move_pthread_to_realtime_scheduling_class(void);

KIV_EXTERN_C_END

#endif
