/* Parallel tasks: one worker function run on several threads at once, each
   call seeing its own worker record (index, data), returning when all have
   finished. The calling thread always runs one share itself; the others go
   to pool threads that start on first use and then wait for work.
   Low-priority tasks share one process-wide pool; medium and high tasks
   (and tasks whose priority has bit 0x20 or 0x80) use a pool of their own.
   High-priority workers take the real-time constraint of the thread that
   first ran such a task, so that work split off an audio thread keeps its
   priority. */
#ifndef KIV_TASKPOOL_H
#define KIV_TASKPOOL_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

#define SYSPARALLEL_MAXWORKERS 64

/* Values of the task's "priority" attribute. */
enum {
    SYSPARALLEL_PRIORITY_DEFAULT = 0x00,
    SYSPARALLEL_PRIORITY_LOW = 0x02,
    SYSPARALLEL_PRIORITY_MEDIUM = 0x04,
    SYSPARALLEL_PRIORITY_HIGH = 0x08,
    SYSPARALLEL_PRIORITY_TASK_LOCAL = 0x20 /* a pool of the task's own (so is 0x80) */
};

struct _sysparallel_task;

typedef struct _sysparallel_worker {
    t_object ob;
    void *data;
    method workerproc; /* long fn(t_sysparallel_worker *) */
    struct _sysparallel_task *task;
    t_atom_long id;            /* attribute "id": 0 ... worker count - 1 */
    double begintime, endtime; /* ms, with the task's benchmark on */
    void *obex;
} t_sysparallel_worker;

typedef struct _sysparallel_task {
    t_object ob;
    void *data;
    method workerproc;
    t_atom_long workercount; /* workers used per execute */
    t_sysparallel_worker *workers[SYSPARALLEL_MAXWORKERS];
    char priority;             /* attribute "priority" */
    char benchmark;            /* attribute "benchmark": take begin and end times */
    t_atom_long iteration;     /* attribute "iteration", for the worker function */
    double begintime, endtime; /* ms around the last execute (0 without benchmark) */
    t_atom_long cancel;        /* set by "cancel"; the worker function decides */
    void *ownpool;             /* the task's own pool, made on first use */
    t_atom_long allocatedcount;
    void *obex;
} t_sysparallel_task;

/* Registers "sysparallel_task" and "sysparallel_worker" and sets up the
   shared pool. Run by the first sysparallel_task_new; later calls do
   nothing. */
KIV_API void sysparallel_init(void);

/* A task of count workers (0 or less: the processor count; at most 64),
   worker i with index i. Null for a null function or without memory. Free
   it with object_free: that stops and joins the threads of its own pool. */
KIV_API t_sysparallel_task *sysparallel_task_new(void *data, method workerproc, long count);
/* Runs every worker, the last one on the calling thread, and returns once
   all are done: 0; -1 without running anything when the task's pool is still
   busy (another execute of the shared pool is under way). */
KIV_API long sysparallel_task_execute(t_sysparallel_task *x);
/* Sets the cancel field. 0. */
KIV_API long sysparallel_task_cancel(t_sysparallel_task *x);
/* The function or data of the task and of every worker. */
KIV_API void sysparallel_task_workerproc(t_sysparallel_task *x, method workerproc);
KIV_API void sysparallel_task_data(t_sysparallel_task *x, void *data);
/* Workers used per execute: min(allocated, |n|), or the processor count
   (never more than allocated) for 0. 0. */
KIV_API long sysparallel_task_workercount(t_sysparallel_task *x, long n);
/* Posts the benchmark times of the last execute. */
KIV_API void sysparallel_task_benchprint(t_sysparallel_task *x);

/* A worker (index 0, times 0); null unless both function and task are given. */
KIV_API t_sysparallel_worker *sysparallel_worker_new(void *data, method workerproc, t_sysparallel_task *task);
/* Runs the worker function on the calling thread, timed with benchmark on. */
KIV_API long sysparallel_worker_execute(t_sysparallel_worker *x);

/* The number of hardware threads. */
KIV_API long sysparallel_processorcount(void);

/* Reads the calling thread's real-time constraint as the one high-priority
   workers get (0, else the system's error, posted); applies that constraint
   to the calling thread (0, else the error, posted). */
KIV_API long sysparallel_get_threadpolicy_high(void);
KIV_API long sysparallel_set_threadpolicy_high(void);

KIV_EXTERN_C_END

#endif
