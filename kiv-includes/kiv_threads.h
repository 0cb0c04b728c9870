/* The thread and lock layer: POSIX threads, mutexes, conditions, read/write
   locks, thread keys, critical regions and the per-thread marks that tell the
   scheduler which thread it runs on. Everything in the kernel that locks,
   waits or starts a thread goes through it. Results are the system call's
   code (0 on success) unless stated otherwise. */
#ifndef KIV_THREADS_H
#define KIV_THREADS_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

typedef void *t_systhread;        /* the system thread identifier */
typedef void *t_systhread_mutex;  /* a mutex made by this layer */
typedef void *t_systhread_cond;   /* a condition made by this layer */
typedef void *t_systhread_rwlock; /* a read/write lock made by this layer */
typedef void *t_critical;         /* a recursive mutex; null or -1: the global region */
typedef unsigned long t_systhread_key;

/* Mutex flags. Recursive wins over error-checking. */
enum { SYSTHREAD_MUTEX_NORMAL = 0, SYSTHREAD_MUTEX_ERRORCHECK = 1, SYSTHREAD_MUTEX_RECURSIVE = 2 };

/* Read/write lock kinds: the system lock, and the spinning lite lock for read
   sections of a few instructions (no system call on an uncontended read). */
enum { SYSTHREAD_RWLOCK_NORMAL = 0, SYSTHREAD_RWLOCK_LITE = 1 };

/* Priorities run from -30 to 30 and map linearly onto the thread's policy. */
enum { SYSTHREAD_PRIORITY_MIN = -30, SYSTHREAD_PRIORITY_DEFAULT = 0, SYSTHREAD_PRIORITY_MAX = 30 };

/* ---------------------------------------------------------------- critical regions */

/* Stores a new recursive region in *out; a null out does nothing. */
KIV_API long critical_new(t_critical *out);
KIV_API long critical_enter(t_critical region);
KIV_API long critical_exit(t_critical region);
/* 0 when entered, nonzero when another thread holds the region. */
KIV_API long critical_tryenter(t_critical region);
/* Null (and the global region) is ignored. */
KIV_API void critical_free(t_critical region);

/* The global critical region that a null or -1 region argument stands for,
   made on first use and never freed. The global scheduler takes it as its
   poll critical region, so that both names guard the same thing. */
KIV_API t_critical critical_global(void);

/* ---------------------------------------------------------------- threads */

/* Creates the timer and audio keys, records the calling thread as the main
   thread and makes the creation mutex. Once, at start-up. */
KIV_API void systhread_init(void);
KIV_API void systhread_shutdown(void);
/* Records the calling thread as the main thread again. */
KIV_API void systhread_mainstacksetup(void);
/* Starts `entryproc(arg)` on a new thread with the system's default
   attributes (stack size and flags are not used); a nonzero priority is
   applied by the thread itself. -1 when the start record cannot be made. */
KIV_API long systhread_create(method entryproc, void *arg, long stacksize, long priority, long flags,
                              t_systhread *thread);
/* -1 for a null thread; the exit value goes to *status as a 32-bit number. */
KIV_API long systhread_join(t_systhread thread, unsigned int *status);
KIV_API long systhread_detach(t_systhread thread);
/* Does nothing: threads end by returning. */
KIV_API long systhread_terminate(t_systhread thread);
KIV_API void systhread_exit(long status);
KIV_API t_systhread systhread_self(void);
KIV_API long systhread_equal(t_systhread a, t_systhread b);
/* A positive value sleeps that many milliseconds; zero or negative -ms
   microseconds. */
KIV_API void systhread_sleep(long ms);
KIV_API long systhread_setpriority(t_systhread thread, long priority);
KIV_API long systhread_getpriority(t_systhread thread);
/* Names the calling thread (cut to what the system keeps). */
KIV_API void systhread_set_name(const char *name);
/* Flushes denormal results and inputs to zero on the calling thread. */
KIV_API void systhread_eliminatedenormals(void);

/* ---------------------------------------------------------------- thread marks */

KIV_API long systhread_ismainthread(void);
/* The calling thread has run scheduler work (its timer mark is set). */
KIV_API long systhread_istimerthread(void);
/* The calling thread's audio counter is nonzero. */
KIV_API long systhread_isaudiothread(void);
KIV_API void systhread_markasaudiothread_begin(void);
KIV_API void systhread_markasaudiothread_end(void);
/* Off the main thread: marks the thread as a timer thread, storing its stack
   base (64 KiB above the stack's bottom) under the timer key. */
KIV_API void systhread_timerstacksetup(void);
/* The calling thread's stack size in bytes. */
KIV_API unsigned long systhread_getstacksize(void);
/* The address 64 KiB above the bottom of the calling thread's stack. */
KIV_API void *systhread_getstackbase(void);

/* ---------------------------------------------------------------- thread keys */

/* A non-null destructor is refused (posted as an error, -1). */
KIV_API long systhread_key_create(t_systhread_key *key, void (*destructor)(void *));
KIV_API long systhread_key_delete(t_systhread_key key);
KIV_API long systhread_setspecific(t_systhread_key key, const void *value);
KIV_API void *systhread_getspecific(t_systhread_key key);

/* ---------------------------------------------------------------- mutexes */

KIV_API long systhread_mutex_new(t_systhread_mutex *out, long flags);
KIV_API long systhread_mutex_free(t_systhread_mutex mutex);
KIV_API long systhread_mutex_lock(t_systhread_mutex mutex);
KIV_API long systhread_mutex_unlock(t_systhread_mutex mutex);
/* 0 when taken. */
KIV_API long systhread_mutex_trylock(t_systhread_mutex mutex);
/* Locks the mutex stored at `pmutex`, creating it first when the slot still
   holds null; two threads racing on first use create one mutex. */
KIV_API long systhread_mutex_newlock(t_systhread_mutex *pmutex, long flags);

/* ---------------------------------------------------------------- conditions */

KIV_API long systhread_cond_new(t_systhread_cond *out, long flags);
KIV_API long systhread_cond_free(t_systhread_cond cond);
KIV_API long systhread_cond_wait(t_systhread_cond cond, t_systhread_mutex mutex);
/* Waits at most `seconds` from now; the system's time-out code when nobody
   signalled. */
KIV_API long systhread_cond_timedwait(t_systhread_cond cond, t_systhread_mutex mutex, double seconds);
KIV_API long systhread_cond_signal(t_systhread_cond cond);
KIV_API long systhread_cond_broadcast(t_systhread_cond cond);

/* ---------------------------------------------------------------- read/write locks */

/* Results 0 on success, -1 on failure or time-out. */
KIV_API long systhread_rwlock_new(t_systhread_rwlock *out, long kind);
KIV_API long systhread_rwlock_free(t_systhread_rwlock lock);
KIV_API long systhread_rwlock_rdlock(t_systhread_rwlock lock);
KIV_API long systhread_rwlock_tryrdlock(t_systhread_rwlock lock);
KIV_API long systhread_rwlock_rdunlock(t_systhread_rwlock lock);
KIV_API long systhread_rwlock_wrlock(t_systhread_rwlock lock);
KIV_API long systhread_rwlock_trywrlock(t_systhread_rwlock lock);
KIV_API long systhread_rwlock_wrunlock(t_systhread_rwlock lock);
/* Spin time-out in milliseconds (0: wait for ever); -1 for the system kind. */
KIV_API long systhread_rwlock_setspintime(t_systhread_rwlock lock, double spintime_ms);
KIV_API long systhread_rwlock_getspintime(t_systhread_rwlock lock, double *spintime_ms);

KIV_EXTERN_C_END

#endif
