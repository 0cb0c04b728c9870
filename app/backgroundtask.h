// A pool of four "backgroundtask" threads for slow work away from the main
// thread: a task then its completion, both on the worker, first come first
// served. It starts on first use and stops at the object system's shutdown.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

typedef void (*t_backgroundtask_fn)(void *object, void *argument, void *request);

// One queued piece of work; the caller may keep its address to cancel or
// join it. State: 1 waiting, 2 running, 0 done.
typedef struct _backgroundtask {
    void *extra;
    t_atom_long state;
    t_atom_long reserved;
    void *object;
    void *argument;
    t_backgroundtask_fn task;
    t_backgroundtask_fn completion;
} t_backgroundtask;

// 0, or -1 when the record cannot be made or the pool has stopped.
KIV_API t_kiv_err backgroundtask_execute(void *object, void *argument, t_backgroundtask_fn task,
                                         t_backgroundtask_fn completion, t_backgroundtask **request,
                                         void *extra);
// The task sends object its method with the atoms (a typed call); the
// completion sends the completion object, when given, its own.
KIV_API t_kiv_err backgroundtask_execute_method(t_object *object, t_symbol *method, long argc, t_atom *argv,
                                                t_object *completion, t_symbol *completion_method,
                                                long completion_argc, t_atom *completion_argv,
                                                t_backgroundtask **request, void *extra);
// 0 when a waiting request was removed (its task never runs); 1 when it ran
// and was waited for, or is unknown; 0 before the pool started.
KIV_API long backgroundtask_cancel(t_backgroundtask *request);
// 0 when the request was found at least once and is done; -1 when unknown.
KIV_API long backgroundtask_join(t_backgroundtask *request);
KIV_API void backgroundtask_purge_object(void *object);
KIV_API void backgroundtask_join_object(void *object);
KIV_API void backgroundtask_terminate(void);

KIV_EXTERN_C_END

// Joins the pool's stop to the object system's shutdown, so that the
// workers are joined before the parameters go; a pool never started has
// nothing to stop.
void backgroundtask_fill_seams();
