// The patcher animator: short timed animations of the objects of one
// patcher (a fresh cord's wiggle, an abandoned cord's retraction). Each task
// calls its object's "animate" method on every tick of a main-thread clock,
// about 30 times a second, with the progress from 0 to 1, until its
// duration is over. The clock runs only while tasks exist.
#include "model/patcher/jpatcheranimator.h"

#include "kiv_class.h"
#include "kiv_dispatch.h"
#include "kiv_linklist.h"
#include "kiv_memory.h"
#include "kiv_obex.h"
#include "kiv_object.h"
#include "kiv_sched.h"
#include "kiv_symbols.h"

struct _jpatcheranimator {
    t_object ob;
    t_object *patcher;
    t_clock *clock;
    t_linklist *tasks; // owns its task records as plain memory
    double now;        // ms, the time of the tick in progress
};

namespace
{

constexpr double k_tick_ms = 33;

struct t_task {
    double start; // ms
    t_jpatcheranimator_fn method;
    t_object *target;
    void *data;
    double duration; // ms
};

t_kivclass *s_class = nullptr;

template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *key()
{
    static t_symbol *const s = gensym("##patcheranimator##");
    return s;
}

// Ticks and task start times come from the scheduler that runs the clock,
// so a task's elapsed time is counted in the same time its ticks are set in.
double now_ms()
{
    double t = 0;
    clock_getftime(&t);
    return t;
}

// Nonzero when the task is over and goes.
t_atom_long step(void *element, void *animator)
{
    auto *t = static_cast<t_task *>(element);
    auto *x = static_cast<t_jpatcheranimator *>(animator);
    if (!t->method)
        return 1;
    const double elapsed = x->now - t->start;
    long done = 1;
    double progress = 1.0;
    if (elapsed >= 0 && elapsed < t->duration) {
        done = 0;
        progress = elapsed / t->duration;
    }
    // The method may cancel this very task (its record is then freed): the
    // record is not looked at after the call.
    t->method(t->target, t->data, done, progress);
    return done;
}

t_atom_long is_task_of(void *element, void *target)
{
    return static_cast<t_task *>(element)->target == target ? 1 : 0;
}

} // namespace

extern "C" {

t_jpatcheranimator *jpatcheranimator_new(t_object *patcher)
{
    if (!s_class) {
        s_class = class_new("jpatcheranimator", nullptr, as_method(jpatcheranimator_free),
                            sizeof(t_jpatcheranimator), nullptr, 0);
        if (!s_class)
            return nullptr;
        class_register(gensym("nobox"), s_class);
    }
    auto *x = static_cast<t_jpatcheranimator *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->patcher = patcher;
    x->clock = clock_new(x, as_method(jpatcheranimator_tick));
    x->tasks = linklist_new();
    if (!x->clock || !x->tasks) {
        object_free(x);
        return nullptr;
    }
    // Task methods paint and free objects of the interface.
    clock_set_mainthread(x->clock, 1);
    linklist_readonly(x->tasks, 1);
    linklist_flags(x->tasks, CONTAINER_FLAG_MEMORY);
    return x;
}

t_jpatcheranimator *jpatcheranimator_get(t_object *patcher)
{
    if (!patcher)
        return nullptr;
    if (t_jpatcheranimator *x = jpatcheranimator_find(patcher))
        return x;
    t_jpatcheranimator *x = jpatcheranimator_new(patcher);
    if (x && object_obex_store(patcher, key(), &x->ob) != 0) {
        object_free(x);
        return nullptr;
    }
    return x;
}

t_jpatcheranimator *jpatcheranimator_find(t_object *patcher)
{
    t_object *o = nullptr;
    if (!patcher || object_obex_lookup(patcher, key(), &o) != 0)
        return nullptr;
    return reinterpret_cast<t_jpatcheranimator *>(o);
}

t_kiv_err jpatcheranimator_addtask(t_jpatcheranimator *x, t_object *target, void *data, double duration)
{
    if (!x || !target)
        return -1;
    auto *t = static_cast<t_task *>(sysmem_newptrclear(sizeof(t_task)));
    if (!t)
        return -4;
    t->start = now_ms();
    t->method = reinterpret_cast<t_jpatcheranimator_fn>(
        reinterpret_cast<void (*)()>(object_getmethod(target, gensym("animate"))));
    t->target = target;
    t->data = data;
    t->duration = duration;
    if (linklist_append(x->tasks, t) < 0) {
        sysmem_freeptr(t);
        return -4;
    }
    if (linklist_getsize(x->tasks) == 1)
        clock_fdelay(x->clock, 0);
    return 0;
}

void jpatcheranimator_canceltasks(t_jpatcheranimator *x, t_object *target)
{
    if (!x || !target)
        return;
    // Found one by one rather than pruned: a task whose method is running
    // (it may be cancelling its own) is held by the tick's walk, and only a
    // removal by element reaches it.
    void *t = nullptr;
    while (linklist_findfirst(x->tasks, &t, is_task_of, target) >= 0 && t)
        linklist_deleteobject(x->tasks, t);
}

void jpatcheranimator_free(t_jpatcheranimator *x)
{
    if (!x)
        return;
    if (x->clock)
        object_free(x->clock);
    if (x->tasks)
        object_free(x->tasks);
    x->clock = nullptr;
    x->tasks = nullptr;
}

void jpatcheranimator_tick(t_jpatcheranimator *x)
{
    x->now = now_ms();
    linklist_prune(x->tasks, step, x, 0);
    if (linklist_getsize(x->tasks) > 0)
        clock_fdelay(x->clock, k_tick_ms);
}

} // extern "C"
