// Parallel tasks and their pools of worker threads. A pool has one slot per
// possible worker; a slot's thread starts the first time work is handed to
// it and then sleeps on the slot's condition until the next execute, so an
// execute costs one signal per worker instead of a thread start.
#include "kiv_taskpool.h"

#include "kernel/object/object_internal.h"
#include "kiv_atoms.h"
#include "kiv_attributes.h"
#include "kiv_class.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_sched.h"
#include "kiv_symbols.h"
#include "kiv_threads.h"
#include "kernel/platform/thread_policy.h"

#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace
{

// SLOT_IDLE must stay 0, because a value-initialised slot has to start out idle.
enum { SLOT_IDLE = 0, SLOT_RUN = 1, SLOT_QUIT = 3 };

struct Pool;

// The worker and state fields are the hand-over between an execute and the slot's thread, and both
// sides touch them only while holding the slot's mutex. A null thread means that none has been
// started yet.
struct PoolSlot {
    t_systhread thread;
    t_systhread_mutex mutex;
    t_systhread_cond cond;
    t_sysparallel_worker *worker;
    long state;
    Pool *pool;
};

struct Pool {
    PoolSlot slots[SYSPARALLEL_MAXWORKERS];
    long active; // slots running work, guarded by mutex
    t_systhread_mutex mutex;
    // Broadcast by a slot's thread when its share is done; the execute that claimed the pool waits
    // on it for active to reach 0.
    t_systhread_cond cond;
    // Set only after every mutex and condition exists; choose_pool refuses the shared pool without
    // it.
    bool ready;
};

t_kivclass *s_task_class = nullptr;
t_kivclass *s_worker_class = nullptr;
Pool s_lowpool;
std::once_flag s_init_once;

// The constraint high-priority workers run under, copied once from the
// first thread that needed it and could give one.
std::mutex s_high_lock;
t_thread_timeconstraint s_high{};
bool s_high_valid = false;

double now_ms()
{
    return systimer_gettime();
}

template <class F> method as_method(F f)
{
    return kiv_fn<method>(f);
}

// A failure among the slots leaves a half-made pool with ready still false, in which the null
// handles tell pool_release what there is to free.
bool pool_init(Pool *p)
{
    *p = Pool{};
    if (systhread_mutex_new(&p->mutex, 0) != 0)
        return false;
    if (systhread_cond_new(&p->cond, 0) != 0) {
        systhread_mutex_free(p->mutex);
        p->mutex = nullptr;
        return false;
    }
    for (PoolSlot &s : p->slots) {
        s.pool = p;
        if (systhread_mutex_new(&s.mutex, 0) != 0 || systhread_cond_new(&s.cond, 0) != 0)
            return false; // pool_release frees what was made
    }
    p->ready = true;
    return true;
}

// Also takes a half-made pool, so each handle is tested before it is freed. No execute may be
// using the pool at this point.
void pool_release(Pool *p)
{
    for (PoolSlot &s : p->slots) {
        if (s.thread) {
            // A thread holds its slot's mutex except while it waits on the condition, so this lock
            // also waits for a share that is still running.
            systhread_mutex_lock(s.mutex);
            s.state = SLOT_QUIT;
            systhread_cond_signal(s.cond);
            systhread_mutex_unlock(s.mutex);
            // Join before the frees below: on its way out the thread still has to unlock this
            // mutex.
            systhread_join(s.thread, nullptr);
            s.thread = nullptr;
        }
        if (s.cond)
            systhread_cond_free(s.cond);
        if (s.mutex)
            systhread_mutex_free(s.mutex);
        s.cond = nullptr;
        s.mutex = nullptr;
    }
    if (p->cond)
        systhread_cond_free(p->cond);
    if (p->mutex)
        systhread_mutex_free(p->mutex);
    *p = Pool{};
}

bool is_own_pool_priority(char priority)
{
    // Read as unsigned, so that a value with its top bit set compares as 128 to 255 whether or not
    // plain char is signed.
    const unsigned char pr = static_cast<unsigned char>(priority);
    return (pr & 0x20) || (pr & 0x80) || pr == SYSPARALLEL_PRIORITY_MEDIUM || pr == SYSPARALLEL_PRIORITY_HIGH;
}

bool is_high(char priority)
{
    return static_cast<unsigned char>(priority) & SYSPARALLEL_PRIORITY_HIGH;
}

// The check's lock is dropped before the call, because sysparallel_get_threadpolicy_high takes
// s_high_lock itself and a std::mutex cannot be locked twice by one thread.
void read_high_if_needed()
{
    {
        std::lock_guard<std::mutex> guard(s_high_lock);
        if (s_high_valid)
            return;
    }
    sysparallel_get_threadpolicy_high();
}

// The priority is looked at on each execute, so a task can change between the shared pool and its
// own. An own pool is made on first need and then kept until task_free, even if the task goes back
// to the shared one.
Pool *choose_pool(t_sysparallel_task *x)
{
    if (!is_own_pool_priority(x->priority))
        return s_lowpool.ready ? &s_lowpool : nullptr;
    // This has to happen on the executing thread, since it is the caller's constraint that gets
    // copied, and before any worker thread starts and asks for it.
    if (is_high(x->priority))
        read_high_if_needed();
    if (!x->ownpool) {
        auto *p = new (std::nothrow) Pool;
        if (!p)
            return nullptr;
        if (!pool_init(p)) {
            pool_release(p);
            delete p;
            return nullptr;
        }
        x->ownpool = p;
    }
    return static_cast<Pool *>(x->ownpool);
}

void *slot_thread(PoolSlot *s)
{
    // The first lock waits until the execute that started this thread lets go of the slot, by
    // which time worker and state are both set.
    systhread_mutex_lock(s->mutex);
    // The thread keeps the priority of the task whose work it first got.
    if (s->worker && s->worker->task) {
        const char priority = s->worker->task->priority;
        if (is_high(priority))
            sysparallel_set_threadpolicy_high();
        else if (priority == SYSPARALLEL_PRIORITY_MEDIUM)
            systhread_setpriority(systhread_self(), 15);
    }
    // The state is tested before each wait, so a signal sent while the thread was not yet waiting
    // is not lost, and a wakeup without a cause just leads back to the wait.
    for (;;) {
        if (s->state == SLOT_RUN) {
            sysparallel_worker_execute(s->worker);
            s->state = SLOT_IDLE;
            Pool *p = s->pool;
            // The slot's mutex is still held here, so the lock order is slot first, then pool. An
            // execute never locks a slot while it holds the pool's mutex; doing so could deadlock
            // against this.
            systhread_mutex_lock(p->mutex);
            p->active--;
            systhread_cond_broadcast(p->cond);
            systhread_mutex_unlock(p->mutex);
        } else if (s->state == SLOT_QUIT) {
            systhread_mutex_unlock(s->mutex);
            return nullptr;
        } else {
            systhread_cond_wait(s->cond, s->mutex);
        }
    }
}

// ---------------------------------------------------------------- attributes

long get_time_attr(double value, long *count, t_atom **atoms)
{
    char alloc = 0;
    if (atom_alloc(count, atoms, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    // The attributes served by this are declared as long, but the atom is a float, so 1.25 ms
    // reads back as 1.25.
    atom_setfloat(*atoms, value); // milliseconds, fractions kept
    return 0;
}

long task_begintime_get(t_sysparallel_task *x, void *, long *count, t_atom **atoms)
{
    return get_time_attr(x->begintime, count, atoms);
}
long task_endtime_get(t_sysparallel_task *x, void *, long *count, t_atom **atoms)
{
    return get_time_attr(x->endtime, count, atoms);
}
long worker_begintime_get(t_sysparallel_worker *x, void *, long *count, t_atom **atoms)
{
    return get_time_attr(x->begintime, count, atoms);
}
long worker_endtime_get(t_sysparallel_worker *x, void *, long *count, t_atom **atoms)
{
    return get_time_attr(x->endtime, count, atoms);
}

void add_offset_attr(t_kivclass *c, const char *name, const char *type, long flags, method get, size_t offset)
{
    class_addattr(c, attr_offset_new(name, gensym(type), flags, get, nullptr, static_cast<long>(offset)));
}

// ---------------------------------------------------------------- classes

void *task_new_method(void)
{
    return nullptr; // tasks are made by sysparallel_task_new only
}

// The own pool goes first, because releasing it joins its threads and only then can no thread be
// using a worker. The loop runs to allocatedcount rather than workercount, which may have been
// lowered since.
void task_free(t_sysparallel_task *x)
{
    if (x->ownpool) {
        auto *p = static_cast<Pool *>(x->ownpool);
        pool_release(p);
        delete p;
        x->ownpool = nullptr;
    }
    for (t_atom_long i = 0; i < x->allocatedcount; i++) {
        if (x->workers[i])
            object_free(x->workers[i]);
        x->workers[i] = nullptr;
    }
}

void worker_free(t_sysparallel_worker *)
{
    // The worker's data and task belong to others.
}

void init_classes()
{
    t_symbol *nobox = gensym("nobox");
    // The times are written by the execute functions alone, so they are closed to setting from
    // code and by the user.
    const long readonly = attrflag_noset | attrflag_nouserset;

    t_kivclass *c = class_new("sysparallel_task", as_method(task_new_method), as_method(task_free),
                              sizeof(t_sysparallel_task), nullptr, A_CANT, 0);
    class_obexoffset_set(c, offsetof(t_sysparallel_task, obex));
    class_addmethod(c, as_method(sysparallel_task_execute), "execute", 0);
    class_addmethod(c, as_method(sysparallel_task_cancel), "cancel", 0);
    class_addmethod(c, as_method(sysparallel_task_workerproc), "workerproc", A_CANT, 0);
    class_addmethod(c, as_method(sysparallel_task_data), "data", A_CANT, 0);
    add_offset_attr(c, "priority", "char", 0, nullptr, offsetof(t_sysparallel_task, priority));
    add_offset_attr(c, "benchmark", "char", 0, nullptr, offsetof(t_sysparallel_task, benchmark));
    add_offset_attr(c, "iteration", "long", 0, nullptr, offsetof(t_sysparallel_task, iteration));
    add_offset_attr(c, "begintime", "long", readonly, as_method(task_begintime_get),
                    offsetof(t_sysparallel_task, begintime));
    add_offset_attr(c, "endtime", "long", readonly, as_method(task_endtime_get),
                    offsetof(t_sysparallel_task, endtime));
    class_register(nobox, c);
    s_task_class = c;

    c = class_new("sysparallel_worker", as_method(task_new_method), as_method(worker_free),
                  sizeof(t_sysparallel_worker), nullptr, A_CANT, 0);
    class_obexoffset_set(c, offsetof(t_sysparallel_worker, obex));
    class_addmethod(c, as_method(sysparallel_worker_execute), "execute", 0);
    add_offset_attr(c, "id", "long", 0, nullptr, offsetof(t_sysparallel_worker, id));
    add_offset_attr(c, "begintime", "long", readonly, as_method(worker_begintime_get),
                    offsetof(t_sysparallel_worker, begintime));
    add_offset_attr(c, "endtime", "long", readonly, as_method(worker_endtime_get),
                    offsetof(t_sysparallel_worker, endtime));
    class_register(nobox, c);
    s_worker_class = c;

    // The classes stay usable if this fails: tasks with a pool of their own still run, while an
    // execute that needs the shared pool returns -1.
    if (!pool_init(&s_lowpool))
        error("sysparallel: could not set up the shared worker pool");
}

} // namespace

extern "C" {

void sysparallel_init(void)
{
    // Threads that arrive together wait here until the first has finished, so none goes on with a
    // class pointer that is still null.
    std::call_once(s_init_once, init_classes);
}

long sysparallel_processorcount(void)
{
    // The standard library may answer 0 when it cannot tell, which is taken as one processor.
    const unsigned n = std::thread::hardware_concurrency();
    return n ? static_cast<long>(n) : 1;
}

t_sysparallel_worker *sysparallel_worker_new(void *data, method workerproc, t_sysparallel_task *task)
{
    if (!workerproc || !task)
        return nullptr;
    sysparallel_init();
    auto *x = static_cast<t_sysparallel_worker *>(object_alloc(s_worker_class));
    if (!x)
        return nullptr;
    x->data = data;
    x->workerproc = workerproc;
    // The link goes one way: the worker points at its task, but it is sysparallel_task_new that
    // enters it in the task's array and gives it its id.
    x->task = task;
    x->id = 0;
    x->begintime = x->endtime = 0;
    return x;
}

// Runs the share on whichever thread calls it, a slot's or the task's own. The worker function's
// result is dropped; 0 only says that it was called.
long sysparallel_worker_execute(t_sysparallel_worker *x)
{
    if (!x || !x->workerproc)
        return -1;
    // Read once, so that a change of the flag during the work cannot leave a start time without
    // its end time.
    const bool bench = x->task && x->task->benchmark;
    if (bench)
        x->begintime = now_ms();
    kiv_fn<long (*)(t_sysparallel_worker *)>(x->workerproc)(x);
    if (bench)
        x->endtime = now_ms();
    return 0;
}

// A count of zero or less asks for one worker per processor, so 0 on a machine with 8 gives 8,
// subject to the limit that follows.
t_sysparallel_task *sysparallel_task_new(void *data, method workerproc, long count)
{
    if (!workerproc)
        return nullptr;
    sysparallel_init();
    if (!s_task_class)
        return nullptr;
    if (count <= 0)
        count = sysparallel_processorcount();
    // The cap keeps the index inside the slots of a pool, which number SYSPARALLEL_MAXWORKERS.
    if (count > SYSPARALLEL_MAXWORKERS)
        count = SYSPARALLEL_MAXWORKERS;
    auto *x = static_cast<t_sysparallel_task *>(object_alloc(s_task_class));
    if (!x)
        return nullptr;
    x->data = data;
    x->workerproc = workerproc;
    for (long i = 0; i < count; i++) {
        t_sysparallel_worker *w = sysparallel_worker_new(data, workerproc, x);
        if (!w) {
            object_free(x); // frees the workers made so far
            return nullptr;
        }
        w->id = i;
        x->workers[i] = w;
        // Raised after each store, so that freeing a partly built task sees just the finished
        // entries: a failure at i = 3 leaves a count of 3, and workers 0 to 2 are freed.
        x->allocatedcount = i + 1;
    }
    x->workercount = count;
    return x;
}

// Splits the work between the pool and the calling thread and returns when all of it is done. With
// 4 workers active becomes 3, slots 0 to 2 take workers 0 to 2, and the caller runs worker 3 and
// then waits. A busy pool is not waited for: the answer is -1 and nothing has run.
long sysparallel_task_execute(t_sysparallel_task *x)
{
    if (!x || x->workercount <= 0)
        return -1;
    Pool *p = choose_pool(x);
    if (!p)
        return -1;
    const t_atom_long n = x->workercount;

    // Check and claim in one step, so that two executes of the shared pool
    // from different threads never hand work to the same slots.
    systhread_mutex_lock(p->mutex);
    if (p->active != 0) {
        systhread_mutex_unlock(p->mutex);
        return -1;
    }
    // Set in full before the first hand-over, because a quick worker may finish and count down
    // before the loop ends. A single worker leaves it at 0, as it needs no slot.
    p->active = n - 1;
    systhread_mutex_unlock(p->mutex);

    if (x->benchmark)
        x->begintime = now_ms();

    t_atom_long handed = 0;
    for (t_atom_long i = 0; i < n - 1; i++) {
        PoolSlot &s = p->slots[i];
        systhread_mutex_lock(s.mutex);
        bool ok = s.state == SLOT_IDLE;
        if (ok) {
            s.worker = x->workers[i];
            s.state = SLOT_RUN;
            // The state is already SLOT_RUN and the mutex is held, so a new thread finds its work
            // as soon as it gets the lock and does not depend on the signal.
            if (!s.thread && systhread_create(as_method(slot_thread), &s, 0, 0, 0, &s.thread) != 0) {
                s.thread = nullptr;
                s.state = SLOT_IDLE;
                ok = false;
            }
            if (ok)
                systhread_cond_signal(s.cond);
        }
        systhread_mutex_unlock(s.mutex);
        if (ok) {
            handed++;
        } else {
            // A slot that cannot take the work: do that share here rather
            // than lose it.
            sysparallel_worker_execute(x->workers[i]);
            systhread_mutex_lock(p->mutex);
            // No broadcast is needed, as the one thread that would wait for this count is the one
            // lowering it.
            p->active--;
            systhread_mutex_unlock(p->mutex);
        }
    }

    sysparallel_worker_execute(x->workers[n - 1]);

    if (n >= 2) {
        systhread_mutex_lock(p->mutex);
        // Each finishing slot broadcasts, so waking up does not mean that all are done and the
        // count has to be tested again.
        while (p->active != 0)
            systhread_cond_wait(p->cond, p->mutex);
        systhread_mutex_unlock(p->mutex);
    }
    (void)handed;

    if (x->benchmark)
        x->endtime = now_ms();
    return 0;
}

long sysparallel_task_cancel(t_sysparallel_task *x)
{
    // Only raises a flag. Nothing here interrupts a running worker, so a worker function that is
    // to stop early has to look at it.
    if (x)
        x->cancel = 1;
    return 0;
}

void sysparallel_task_workerproc(t_sysparallel_task *x, method workerproc)
{
    if (!x)
        return;
    x->workerproc = workerproc;
    // Covers the workers beyond workercount too, so that raising the count later does not bring
    // back an old function.
    for (t_atom_long i = 0; i < x->allocatedcount; i++)
        if (x->workers[i])
            x->workers[i]->workerproc = workerproc;
}

void sysparallel_task_data(t_sysparallel_task *x, void *data)
{
    if (!x)
        return;
    x->data = data;
    for (t_atom_long i = 0; i < x->allocatedcount; i++)
        if (x->workers[i])
            x->workers[i]->data = data;
}

// Chooses how many of the workers already made take part; it never makes more. With 8 allocated,
// 12 gives 8 and -3 gives 3, while 0 gives the processor count, again held to 8.
long sysparallel_task_workercount(t_sysparallel_task *x, long n)
{
    if (!x)
        return 0;
    t_atom_long count = std::labs(n);
    if (count > x->allocatedcount)
        count = x->allocatedcount;
    if (count == 0) {
        count = sysparallel_processorcount();
        if (count > x->allocatedcount)
            count = x->allocatedcount;
    }
    x->workercount = count;
    return 0;
}

void sysparallel_task_benchprint(t_sysparallel_task *x)
{
    if (!x)
        return;
    post("SYSPARALLEL BENCH");
    post("PROCESSOR COUNT: %d", static_cast<int>(sysparallel_processorcount()));
    post("WORKER COUNT: %d", static_cast<int>(x->workercount));
    post("TOTAL TASK TIME:  %f", x->endtime - x->begintime);
    double total = 0;
    for (t_atom_long i = 0; i < x->workercount; i++) {
        t_sysparallel_worker *w = x->workers[i];
        if (!w) {
            post("error trying to print worker[%d]", static_cast<int>(i));
            continue;
        }
        const double t = w->endtime - w->begintime;
        // Summed over the workers in use, so the average is the time per share and not the elapsed
        // time, which is the task's own figure above.
        total += t;
        post("WORKER[%d] TIME:  %f", static_cast<int>(i), t);
    }
    post("AVERAGE WORKER TIME: %f", x->workercount > 0 ? total / static_cast<double>(x->workercount) : 0.0);
}

long sysparallel_get_threadpolicy_high(void)
{
    t_thread_timeconstraint tc{};
    // Asks about the calling thread, outside the lock. Two threads may get here together, hence
    // the second test of s_high_valid below: the first constraint stored is kept.
    const int err = thread_policy_gettimeconstraint(&tc);
    if (err) {
        error("get_threadpolicy() time constraint failed. %d", err);
        return err;
    }
    std::lock_guard<std::mutex> guard(s_high_lock);
    if (!s_high_valid) {
        s_high = tc;
        s_high_valid = true;
    }
    return 0;
}

long sysparallel_set_threadpolicy_high(void)
{
    t_thread_timeconstraint tc{};
    bool valid = false;
    {
        std::lock_guard<std::mutex> guard(s_high_lock);
        // Copied under the lock so that the system call can be made without holding it.
        tc = s_high;
        valid = s_high_valid;
    }
    // Without a constraint to copy (no real-time thread asked yet, already
    // reported by the read) the thread runs on at normal priority.
    if (!valid)
        return -1;
    const int err = thread_policy_settimeconstraint(&tc);
    if (err)
        error("set_threadpolicy() time constraint failed. %d", err);
    return err;
}

} // extern "C"
