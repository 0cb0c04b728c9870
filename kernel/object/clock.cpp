#include "kernel/object/object_internal.h"
#include "kernel/object/sched_internal.h"
#include "kiv_eventcontext.h"
#include "kiv_obex.h"
#include "kiv_object.h"
#include "kiv_oldclass.h"
#include "kiv_sched.h"
#include "kiv_symbols.h"

#include <mutex>
#include <unordered_set>

namespace
{

t_messlist *s_clock_list = nullptr;

// Clocks of schedulers other than the global one. When such a scheduler is
// freed its clocks become clocks of the global scheduler, so that a clock
// never keeps a pointer to a freed scheduler.
std::mutex s_foreign_lock;
std::unordered_set<t_clock *> &foreign()
{
    static auto *s_set = new std::unordered_set<t_clock *>;
    return *s_set;
}

// The poll region of the clock's scheduler guards the step between a poll
// taking a clock and running it; whoever frees or re-routes a clock waits
// for that step to finish, so a taken clock is never freed under the poll.
struct RegionGuard {
    t_critical region;
    explicit RegionGuard(t_clock *c) : region(scheduler_get_timer_critical(clock_scheduler(c)))
    {
        critical_enter(region);
    }
    ~RegionGuard() { critical_exit(region); }
};

} // namespace

void clock_classinit()
{
    t_symbol *name = gensym("clock");
    c_setup(nullptr, name, 0, name);
    c_new(name, kiv_fn<method>(clock_dofree), sizeof(t_clock), 1, 0);
    c_install(&s_clock_list);
    gensym("clock_setowner")->thing = kiv_fn<t_object *>(clock_setowner);
}

t_scheduler *clock_scheduler(t_clock *c)
{
    t_scheduler *s = c ? c->c_sched : nullptr;
    return s ? s : scheduler_global_or_null();
}

void clock_forget_scheduler(t_scheduler *s)
{
    std::lock_guard<std::mutex> guard(s_foreign_lock);
    for (auto it = foreign().begin(); it != foreign().end();) {
        if ((*it)->c_sched == s) {
            (*it)->c_sched = nullptr;
            it = foreign().erase(it);
        } else {
            ++it;
        }
    }
}

bool clock_unlink_locked(t_clock *c)
{
    t_clock **head = sched_load(c->c_slot);
    if (!head)
        return false;
    for (t_clock **pp = head; *pp; pp = &(*pp)->c_next) {
        if (*pp == c) {
            *pp = c->c_next;
            c->c_next = nullptr;
            return true;
        }
    }
    return false;
}

extern "C" {

t_clock *clock_new_withscheduler(void *owner, method fn, t_scheduler *s)
{
    sched_classes_init();
    auto *c = static_cast<t_clock *>(c_newobject(s_clock_list));
    if (!c)
        return nullptr;
    c->c_next = nullptr;
    c->c_owner = owner;
    c->c_fun = fn;
    c->c_slot = nullptr;
    c->c_time = c->c_reqtime = 0.0;
    c->c_sched = s;
    c->c_purgeowner = nullptr;
    c->c_qelem = nullptr;
    if (s && s != scheduler_global_or_null()) {
        std::lock_guard<std::mutex> guard(s_foreign_lock);
        foreign().insert(c);
    }
    if (obj_islive(owner))
        clock_setowner(c, static_cast<t_object *>(owner));
    return c;
}

t_clock *clock_new(void *owner, method fn)
{
    return clock_new_withscheduler(owner, fn, scheduler_fromobject(static_cast<t_object *>(owner)));
}

void clock_setowner(t_clock *c, t_object *owner)
{
    if (!c)
        return;
    c->c_purgeowner = owner;
    if (obj_islive(owner))
        object_obex_needsschedpurge_set(owner, 1);
}

void clock_free(t_clock *c)
{
    if (c)
        object_free(c);
}

void clock_dofree(t_clock *c)
{
    if (!c)
        return;
    RegionGuard guard(c);
    clock_unset(c);
    if (t_qelem *q = sched_load(c->c_qelem)) {
        sched_store(c->c_qelem, static_cast<t_qelem *>(nullptr));
        qelem_free(q);
    }
    if (c->c_sched && c->c_sched != scheduler_global_or_null()) {
        std::lock_guard<std::mutex> lock(s_foreign_lock);
        foreign().erase(c);
    }
}

void clock_fset2(t_clock *c, double time, double offset)
{
    t_scheduler *s = clock_scheduler(c);
    if (!c || !s)
        return;
    t_systhread_mutex m = scheduler_lock_clocks(s);
    if (sched_load(c->c_slot)) {
        clock_unlink_locked(c);
        sched_store(c->c_slot, static_cast<t_clock **>(nullptr));
    }
    t_clock **head = scheduler_getclkset(s);
    const bool wasempty = *head == nullptr;
    const double firstdue = wasempty ? 0.0 : (*head)->c_time;
    const double due = time + offset;
    t_clock **pp = head;
    while (*pp && (*pp)->c_time <= due)
        pp = &(*pp)->c_next;
    c->c_next = *pp;
    *pp = c;
    c->c_reqtime = time;
    c->c_time = due;
    sched_store(c->c_slot, head);
    // The timer sleeps until the first clock is due: it must recompute its
    // wait when the first clock changes. An empty list counts as a change
    // even for a clock due at 0.
    if ((s == scheduler_global_or_null() || sched_load(s->s_chained)) && *head &&
        (wasempty || (*head)->c_time != firstdue))
        systimer_signal();
    systhread_mutex_unlock(m);
}

void clock_fset(t_clock *c, double time)
{
    clock_fset2(c, time, 0.0);
}

void clock_insert(t_clock *c, double time)
{
    clock_fset2(c, time, 0.0);
}

void clock_set(t_clock *c, t_atom_long time)
{
    clock_fset2(c, static_cast<double>(time), 0.0);
}

void clock_fdelay2(t_clock *c, double delay, double offset)
{
    t_scheduler *s = clock_scheduler(c);
    if (!c || !s)
        return;
    double now = 0.0;
    scheduler_gettime(s, &now);
    clock_fset2(c, delay + now, offset);
}

void clock_fdelay(t_clock *c, double delay)
{
    clock_fdelay2(c, delay, 0.0);
}

void clock_delay(t_clock *c, t_atom_long delay)
{
    clock_fdelay2(c, static_cast<double>(delay < 0 ? 0 : delay), 0.0);
}

void clock_unset(t_clock *c)
{
    t_scheduler *s = clock_scheduler(c);
    if (!c || !s)
        return;
    t_systhread_mutex m = scheduler_lock_clocks(s);
    clock_unset_nolock(c);
    systhread_mutex_unlock(m);
}

void clock_unset_nolock(t_clock *c)
{
    if (!c)
        return;
    if (sched_load(c->c_slot)) {
        clock_unlink_locked(c);
        sched_store(c->c_slot, static_cast<t_clock **>(nullptr));
    }
    // A callback already handed to the main thread is cancelled as well:
    // after unsetting, nothing of the clock runs.
    if (t_qelem *q = sched_load(c->c_qelem))
        qelem_unset(q);
}

long clock_isset_nolock(t_clock *c)
{
    return (c && sched_load(c->c_slot)) ? 1 : 0;
}

void clock_set_mainthread(t_clock *c, long on)
{
    if (!c)
        return;
    RegionGuard guard(c);
    t_qelem *q = sched_load(c->c_qelem);
    if (on && !q) {
        sched_store(c->c_qelem, qelem_new(c, kiv_fn<method>(clock_doexecute)));
    } else if (!on && q) {
        sched_store(c->c_qelem, static_cast<t_qelem *>(nullptr));
        qelem_free(q);
    }
}

void clock_getftime(double *out)
{
    if (!out)
        return;
    if (!scheduler_global_or_null()) {
        *out = sched_load(g_sched_over.time);
        return;
    }
    scheduler_gettime(scheduler_get(), out);
}

double clock_returntime(void)
{
    double t = 0.0;
    clock_getftime(&t);
    return t;
}

void clock_getftime_nocache(double *out)
{
    if (!out)
        return;
    if (!scheduler_global_or_null()) {
        *out = sched_load(g_sched_over.time);
        return;
    }
    scheduler_gettime_nocache(scheduler_get(), out);
}

void object_getftime(void *object, double *out)
{
    if (!out)
        return;
    if (!scheduler_global_or_null()) {
        *out = sched_load(g_sched_over.time);
        return;
    }
    scheduler_gettime(scheduler_fromobject(static_cast<t_object *>(object)), out);
}

void clock_execute(t_clock *c)
{
    if (!c)
        return;
    if (t_qelem *q = sched_load(c->c_qelem)) {
        qelem_set(q);
        return;
    }
    eventcontext_begin(EVENTCONTEXT_CLASS_SCHEDULER, EVENTCONTEXT_VARIANT_NONE, nullptr,
                       static_cast<t_object *>(c->c_owner));
    if (c->c_fun)
        kiv_fn<void (*)(void *)>(c->c_fun)(c->c_owner);
    eventcontext_end();
}

void clock_doexecute(t_clock *c)
{
    if (!c)
        return;
    if (t_eventcontext *ctx = eventcontext_get(); ctx && ctx->object == reinterpret_cast<t_object *>(c))
        ctx->object = static_cast<t_object *>(c->c_owner);
    if (c->c_fun)
        kiv_fn<void (*)(void *)>(c->c_fun)(c->c_owner);
}

} // extern "C"
