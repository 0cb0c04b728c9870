// Internals shared by the clock, scheduler, queue, system-queue, main-thread
// and timer files.
#pragma once

#include "kiv_sched.h"

#include <atomic>

#include <pthread.h>

// Fields of the public records that several threads touch are read and
// written through these, so that every access is an atomic one (the records
// keep their plain C layout).
template <class T> inline T sched_load(T &v, std::memory_order o = std::memory_order_relaxed)
{
    return std::atomic_ref<T>(v).load(o);
}
template <class T> inline void sched_store(T &v, T x, std::memory_order o = std::memory_order_relaxed)
{
    std::atomic_ref<T>(v).store(x, o);
}

// ---------------------------------------------------------------- classes

// The "clock" and "defer" classes (older set-up interface) and the static
// "qelem" record; made once, by scheduler_init or the first use.
void sched_classes_init();
t_kivclass *sched_qelem_class();
// The class set-up of each file, run by sched_classes_init.
void clock_classinit();
void defer_classinit();

// ---------------------------------------------------------------- locks on the clock paths

// The kernel's mutexes and critical regions are POSIX mutexes behind their
// handles (threads.cpp); the paths every clock takes lock them without the
// wrappers' calls.
// A scheduler made without memory for its mutex has none, as the wrappers
// allow.
[[gnu::always_inline]] inline void sched_mutex_lock(t_systhread_mutex m)
{
    if (m)
        pthread_mutex_lock(static_cast<pthread_mutex_t *>(m));
}
[[gnu::always_inline]] inline void sched_mutex_unlock(t_systhread_mutex m)
{
    if (m)
        pthread_mutex_unlock(static_cast<pthread_mutex_t *>(m));
}
// 0 when entered.
[[gnu::always_inline]] inline long sched_region_tryenter(t_critical region)
{
    if (!region || region == reinterpret_cast<t_critical>(-1))
        return critical_tryenter(region);
    return pthread_mutex_trylock(reinterpret_cast<pthread_mutex_t *>(region));
}
[[gnu::always_inline]] inline void sched_region_exit(t_critical region)
{
    if (!region || region == reinterpret_cast<t_critical>(-1))
        critical_exit(region);
    else
        pthread_mutex_unlock(reinterpret_cast<pthread_mutex_t *>(region));
}

// ---------------------------------------------------------------- the global scheduler

// Kept by scheduler.cpp (null before scheduler_init); read inline on the
// paths every clock takes.
extern std::atomic<t_scheduler *> g_sched_global;

[[gnu::always_inline]] inline t_scheduler *sched_global()
{
    return g_sched_global.load(std::memory_order_acquire);
}

// The scheduler whose list, mutex, index and region apply to s (null: the
// global one).
[[gnu::always_inline]] inline t_scheduler *sched_list_owner(t_scheduler *s)
{
    t_scheduler *g = sched_global();
    if (!s)
        return g;
    return (s == g || sched_load(s->s_chained) != 0) ? g : s;
}

// ---------------------------------------------------------------- clocks

// The index of a scheduler's clock list (where a clock goes, which clock it
// follows); every change of an indexed list goes through the functions
// below, with the list's mutex held.
typedef struct _clockindex t_clockindex;
t_clockindex *clockindex_new(t_clock **head);
void clockindex_free(t_clockindex *x);
// Indexes the list afresh, after a change made to it by a walk.
void clockindex_rebuild_locked(t_clockindex *x);
// The index of the list that applies to s (made on first use; null without
// memory, and the list is then walked); the caller holds the list's mutex.
t_clockindex *scheduler_clockindex_locked(t_scheduler *s);

// A set or unset of a clock from another thread while a run has its list.
struct t_clockrequest;

// The record behind every scheduler: the public part, then the index of its
// clock list, the requests waiting for whoever changes the list next
// (newest first), whether a run has the list, and whether another thread
// is changing it under the mutex. A run and a thread that would change
// the list each raise their word and then read the other's, so that at
// least one of them sees the other: the run then waits for the mutex, or
// the other thread leaves a request. A run that finds nobody changing the
// list takes it without touching the mutex.
struct t_schedrec {
    t_scheduler s;
    t_clockindex *index;
    t_clockrequest *inbox;
    int running;  // written by the run
    int changing; // written under the mutex
};

[[gnu::always_inline]] inline t_clockrequest *&sched_inbox(t_scheduler *o)
{
    return reinterpret_cast<t_schedrec *>(o)->inbox;
}

// A list is changed under its mutex, except that a run of a list other
// than the global one has the list for the run's length (it holds the poll
// region, and has waited out any holder of the mutex): it marks the list as
// its thread's (the mark it replaces is given back at its end), so that
// the clocks its callbacks set and unset take no lock, and another thread
// leaves it requests.
extern thread_local constinit t_scheduler *g_sched_owned; // innermost run's list
[[gnu::always_inline]] inline t_scheduler *sched_list_take(t_scheduler *o)
{
    t_scheduler *prev = g_sched_owned;
    g_sched_owned = o;
    return prev;
}
[[gnu::always_inline]] inline void sched_list_give(t_scheduler *prev)
{
    g_sched_owned = prev;
}
// Carries out the waiting requests, oldest first: by whoever has the list,
// before it looks at it.
void sched_list_drain(t_scheduler *o);

// Whole-list work (emptying, moving, purging, shifting) holds the list that
// applies to s: its mutex, after the poll region of a list other than the
// global one (waiting for a run on another thread to end); nothing on the
// thread whose run has it. Null owner: there is no list.
struct t_listhold {
    t_scheduler *owner;
    int how;
};
t_listhold sched_list_hold(t_scheduler *s);
void sched_list_release(t_listhold h);
// Takes c out of the list it is in at once, after the requests waiting for
// its scheduler's list, never leaving a request of its own: for a clock
// about to be freed (its main-thread element goes with it), or to go into a
// list of another kind. Answers whether it was in one.
bool clock_unset_now(t_clock *c);

// Unlinks c from the list its slot names; the caller holds the mutex of
// that list. Leaves the slot alone.
bool clock_unlink_locked(t_clock *c);
// Takes the first clock off a list and unsets it (null: the list is empty).
t_clock *clock_pop_locked(t_clock **head);
// Runs a clock taken from its list: its main-thread element is set, or its
// callback runs inside a scheduler event context (eventcontext.cpp).
void clock_run_taken(t_clock *c);
void eventcontext_run_clock(t_clock *c);
// Makes every clock of s a clock of the global scheduler (s is being freed).
void clock_forget_scheduler(t_scheduler *s);
// The scheduler a clock belongs to (null: the global one).
t_scheduler *clock_scheduler(t_clock *c);

// ---------------------------------------------------------------- schedulers

// Null before scheduler_init.
t_scheduler *scheduler_global_or_null();
// Locks the clock mutex that applies to s (null: the global scheduler) and
// returns it; retried when chaining moved the scheduler's clocks meanwhile.
t_systhread_mutex scheduler_lock_clocks(t_scheduler *s);
// The same, answering the scheduler whose list, mutex and index apply (null
// before scheduler_init: nothing is locked).
[[gnu::always_inline]] inline t_scheduler *sched_lock_owner(t_scheduler *s)
{
    for (;;) {
        t_scheduler *o = sched_list_owner(s);
        if (!o)
            return nullptr;
        sched_mutex_lock(o->s_mutex);
        if (sched_list_owner(s) == o)
            return o;
        sched_mutex_unlock(o->s_mutex);
    }
}
// Empties a clock list, leaving every clock unset; the caller holds its mutex.
void scheduler_emptylist_locked(t_clock **head);
// Hooks of the schedule records (made elsewhere): the class free method
// that marks a clock owner as a schedule record, and how such a record is
// freed when its clock is purged.
void scheduler_set_schedule_hooks(method schedule_free, void (*schedule_purgefree)(void *record));

// ---------------------------------------------------------------- main-thread services

// The settings, read once per pass.
t_atom_long sched_pollthrottle();
double sched_slop();
bool sched_overdrive();
void sched_serial_raise();
bool sched_closing();
// The trigger of the system queue (sysqueue.cpp keeps it).
void sysqelem_trigger();

// ---------------------------------------------------------------- timer

// Whether the timer thread exists, and whether the caller is it.
bool systimer_running();
// The current time the timer thread took at its last wake-up for work.
double systimer_currenttime();
