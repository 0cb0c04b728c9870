#include "kernel/object/object_internal.h"
#include "kernel/object/sched_internal.h"
#include "kiv_class.h"
#include "kiv_eventcontext.h"
#include "kiv_linklist.h"
#include "kiv_object.h"
#include "kiv_sched.h"
#include "kiv_symbols.h"

#include <cmath>
#include <mutex>

double g_kiv_flushrate = 1000.0 / 30.0;

namespace
{

t_kivclass *s_class = nullptr;
t_linklist *s_queue = nullptr; // guarded by s_region
t_critical s_region = nullptr;
std::atomic<t_atom_long> s_throttle{1000};
double s_lastpass = 0.0; // main thread only
std::atomic<void (*)(void)> s_trigger{nullptr};
std::once_flag s_once;

void *sysqelem_new(void *owner, method fn, void *user1, void *user2)
{
    if (!s_class)
        return nullptr;
    auto *e = static_cast<t_sysqelem *>(object_alloc(s_class));
    if (!e)
        return nullptr;
    e->sq_user1 = user1;
    e->sq_user2 = user2;
    e->sq_fun = fn;
    e->sq_owner = owner;
    e->sq_queued = 0;
    return e;
}

// The class free method: an element freed while queued leaves the queue.
void sysqelem_free(t_sysqelem *e)
{
    sysqelem_unset(e);
}

} // namespace

void sysqelem_trigger()
{
    if (auto fn = s_trigger.load(std::memory_order_acquire))
        fn();
}

extern "C" {

void sysqelem_initclass(void)
{
    std::call_once(s_once, [] {
        critical_new(&s_region);
        s_queue = linklist_new_locktype(LINKLIST_LOCK_NONE);
        linklist_flags(s_queue, CONTAINER_FLAG_DATA);
        t_kivclass *c = class_new("sysqelem", kiv_fn<method>(sysqelem_new), kiv_fn<method>(sysqelem_free),
                                  sizeof(t_sysqelem), nullptr, A_CANT, 0);
        if (!c)
            return;
        class_addmethod(c, kiv_fn<method>(sysqelem_set), "set", A_CANT, 0);
        class_addmethod(c, kiv_fn<method>(sysqelem_unset), "unset", A_CANT, 0);
        class_register(gensym("nobox"), c);
        s_class = c;
    });
}

void sysqelem_set(t_sysqelem *e)
{
    if (!e || !s_queue)
        return;
    // An element already queued is skipped without the lock; at worst this
    // sees a stale "queued" just as the pass takes it, and the pass runs it.
    if (sched_load(e->sq_queued))
        return;
    critical_enter(s_region);
    bool wasempty = false;
    if (!sched_load(e->sq_queued)) {
        wasempty = linklist_getsize(s_queue) == 0;
        sched_store(e->sq_queued, static_cast<char>(1));
        linklist_append(s_queue, e);
    }
    critical_exit(s_region);
    if (wasempty)
        sysqelem_trigger();
}

long sysqelem_unset(t_sysqelem *e)
{
    if (!e || !s_queue)
        return 0;
    critical_enter(s_region);
    long removed = 0;
    if (sched_load(e->sq_queued)) {
        linklist_chuckobject(s_queue, e);
        sched_store(e->sq_queued, static_cast<char>(0));
        removed = 1;
    }
    critical_exit(s_region);
    return removed;
}

void sysqelem_dequeue(void)
{
    if (!s_queue)
        return;
    t_atom_long budget = s_throttle.load(std::memory_order_relaxed);
    const double now = systimer_gettime();
    sched_serial_raise();
    if (s_lastpass > now)
        s_lastpass = 0.0; // the timer was moved back
    const double rate = sched_load(g_kiv_flushrate);
    bool ran = true;
    if (rate < 0.0 && std::fabs(now - s_lastpass) <= -rate)
        ran = false;
    if (ran) {
        while (budget != 0) {
            critical_enter(s_region);
            auto *e = static_cast<t_sysqelem *>(linklist_getindex(s_queue, 0));
            critical_exit(s_region);
            if (!e) {
                s_lastpass = systimer_gettime();
                return;
            }
            if (budget > 0)
                --budget;
            if (sysqelem_unset(e)) {
                void *owner = e->sq_owner;
                method fn = e->sq_fun;
                eventcontext_begin(EVENTCONTEXT_CLASS_SYSQUEUE, EVENTCONTEXT_VARIANT_NONE, nullptr,
                                   static_cast<t_object *>(owner));
                if (fn)
                    kiv_fn<void (*)(void *, void *)>(fn)(owner, e);
                eventcontext_end();
            }
        }
        s_lastpass = systimer_gettime();
    }
    critical_enter(s_region);
    const bool remaining = linklist_getsize(s_queue) > 0;
    critical_exit(s_region);
    if (remaining)
        sysqelem_trigger();
}

void sysqelem_setthrottle(t_atom_long n, t_atom_long *previous)
{
    const t_atom_long old = s_throttle.load(std::memory_order_relaxed);
    if (previous)
        *previous = old;
    if (n != -1)
        s_throttle.store(n, std::memory_order_relaxed);
}

void sysqelem_set_triggersysqelemdequeuemethod(void (*fn)(void))
{
    s_trigger.store(fn, std::memory_order_release);
}

} // extern "C"
