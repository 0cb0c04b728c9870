#include "kernel/object/object_internal.h"
#include "kernel/object/sched_internal.h"
#include "kernel/object/seams.h"
#include "kiv_attributes.h"
#include "kiv_class.h"
#include "kiv_memory.h"
#include "kiv_obex.h"
#include "kiv_object.h"
#include "kiv_sched.h"
#include "kiv_symbols.h"

#include <cstddef>
#include <mutex>
#include <vector>

t_critical g_timer_critical = nullptr;
std::atomic<t_scheduler *> g_sched_global{nullptr};

namespace
{

t_kivclass *s_class = nullptr;
std::atomic<long> s_count{0};
std::atomic<long> s_chainedcount{0};
thread_local t_scheduler *t_current = nullptr;
thread_local bool t_timerstack_ready = false;

std::atomic<method> s_schedule_free{nullptr};
std::atomic<void (*)(void *)> s_schedule_purgefree{nullptr};

std::once_flag s_classes_once;
std::once_flag s_init_once;

[[gnu::always_inline]] inline t_scheduler *global()
{
    return sched_global();
}

[[gnu::always_inline]] inline bool is_chained(t_scheduler *s)
{
    return s == global() || sched_load(s->s_chained) != 0;
}

[[gnu::always_inline]] inline t_scheduler *list_owner(t_scheduler *s)
{
    return sched_list_owner(s);
}

[[gnu::always_inline]] inline t_systhread_mutex lock_clocks(t_scheduler *s)
{
    t_scheduler *o = sched_lock_owner(s);
    return o ? o->s_mutex : nullptr;
}

[[gnu::always_inline]] inline t_critical timer_critical(t_scheduler *s)
{
    t_scheduler *o = list_owner(s);
    if (!o || o == global())
        return g_timer_critical ? g_timer_critical : critical_global();
    return o->s_critical;
}

long chain_get(t_scheduler *s, void *, long *count, t_atom **atoms)
{
    if (!count || !atoms)
        return KIV_ERR_INVALID_PTR;
    if (!*count || !*atoms) {
        *atoms = static_cast<t_atom *>(sysmem_newptr(sizeof(t_atom)));
        if (!*atoms)
            return KIV_ERR_OUT_OF_MEM;
    }
    *count = 1;
    (*atoms)->type = A_LONG;
    (*atoms)->value.w_long = sched_load(s->s_chained) ? 1 : 0;
    return KIV_ERR_NONE;
}

long chain_set(t_scheduler *s, void *, long count, t_atom *atoms)
{
    if (count < 1 || !atoms)
        return KIV_ERR_INVALID_PTR;
    double v = 0.0;
    if (atoms->type == A_LONG)
        v = static_cast<double>(atoms->value.w_long);
    else if (atoms->type == A_FLOAT)
        v = atoms->value.w_float;
    scheduler_chaintoglobal(s, v != 0.0);
    return KIV_ERR_NONE;
}

void *scheduler_new_method()
{
    return scheduler_new();
}

void setup_class()
{
    if (s_class)
        return;
    t_kivclass *c = class_new("scheduler", kiv_fn<method>(scheduler_new_method),
                              kiv_fn<method>(scheduler_free), sizeof(t_schedrec), nullptr, 0, 0);
    if (!c)
        return;
    if (t_object *a = attr_offset_new("owner", gensym("object"), 0x202, nullptr, nullptr,
                                      static_cast<long>(offsetof(t_scheduler, s_owner))))
        class_addattr(c, a);
    if (t_object *a = attribute_new("chaintoglobal", gensym("long"), 0, kiv_fn<method>(chain_get),
                                    kiv_fn<method>(chain_set)))
        class_addattr(c, a);
    class_register(gensym("nobox"), c);
    s_class = c;
}

// ---------------------------------------------------------------- seams of object_free

void *seam_global()
{
    return global();
}

void *seam_of_patcher(t_object *patcher)
{
    t_obex_side *side = object_obex_side(patcher);
    return side ? side->scheduler : nullptr;
}

t_critical seam_timer_critical(void *s)
{
    return scheduler_get_timer_critical(static_cast<t_scheduler *>(s));
}

void seam_purge(void *s, t_object *obj)
{
    scheduler_purgeclocks(static_cast<t_scheduler *>(s), obj);
}

long seam_owned_by(void *s, t_object *obj)
{
    auto *sched = static_cast<t_scheduler *>(s);
    return (sched && sched != global() && obj_islive(sched) && sched->s_owner == obj) ? 1 : 0;
}

void seam_free(void *s)
{
    if (s && s != global() && obj_islive(s))
        object_free(s);
}

const t_objseam_scheduler s_objseam = {seam_global, seam_of_patcher, seam_timer_critical,
                                       seam_purge,  seam_owned_by,   seam_free};

} // namespace

// ---------------------------------------------------------------- internals

void sched_classes_init()
{
    std::call_once(s_classes_once, [] {
        clock_classinit();
        defer_classinit();
    });
}

t_scheduler *scheduler_global_or_null()
{
    return global();
}

t_systhread_mutex scheduler_lock_clocks(t_scheduler *s)
{
    return lock_clocks(s);
}

void scheduler_emptylist_locked(t_clock **head)
{
    while (clock_pop_locked(head)) {
    }
}

t_clockindex *scheduler_clockindex_locked(t_scheduler *s)
{
    t_scheduler *o = list_owner(s);
    if (!o)
        return nullptr;
    auto *r = reinterpret_cast<t_schedrec *>(o);
    if (!r->index) {
        r->index = clockindex_new(&o->s_clocks);
        clockindex_rebuild_locked(r->index);
    }
    return r->index;
}

void scheduler_set_schedule_hooks(method schedule_free, void (*schedule_purgefree)(void *record))
{
    s_schedule_free.store(schedule_free, std::memory_order_release);
    s_schedule_purgefree.store(schedule_purgefree, std::memory_order_release);
}

extern "C" {

void scheduler_init(void)
{
    std::call_once(s_init_once, [] {
        sched_classes_init();
        setup_class();
        g_timer_critical = critical_global();
        t_scheduler *g = scheduler_new();
        if (!g)
            return;
        sched_store(g->s_chained, static_cast<t_atom_long>(1));
        critical_free(g->s_critical);
        g->s_critical = g_timer_critical;
        g_sched_global.store(g, std::memory_order_release);
        objseam_set_scheduler(&s_objseam);
    });
}

t_scheduler *scheduler_new(void)
{
    setup_class();
    if (!s_class)
        return nullptr;
    auto *s = static_cast<t_scheduler *>(object_alloc(s_class));
    if (!s)
        return nullptr;
    s->s_owner = nullptr;
    s->s_clocks = nullptr;
    s->s_time = s->s_audiotime = s->s_timertime = s->s_cachedtime = 0.0;
    s->s_chained = 0;
    s->s_pluginterface = 0;
    reinterpret_cast<t_schedrec *>(s)->index = nullptr;
    reinterpret_cast<t_schedrec *>(s)->inbox = nullptr;
    reinterpret_cast<t_schedrec *>(s)->running = 0;
    reinterpret_cast<t_schedrec *>(s)->changing = 0;
    systhread_mutex_new(&s->s_mutex, SYSTHREAD_MUTEX_NORMAL);
    critical_new(&s->s_critical);
    s_count.fetch_add(1, std::memory_order_acq_rel);
    return s;
}

void scheduler_free(t_scheduler *s)
{
    if (!s)
        return;
    if (t_current == s)
        t_current = nullptr;
    t_scheduler *g = global();
    if (s != g) {
        std::vector<t_clock *> pending;
        const t_listhold held = sched_list_hold(s);
        t_clock **pp = scheduler_getclkset(s);
        while (t_clock *c = *pp) {
            if (c->c_sched == s) {
                clock_unlink_locked(c); // *pp is now the clock after it
                sched_store(c->c_slot, static_cast<t_clock **>(nullptr));
                pending.push_back(c);
            } else {
                pp = &c->c_next;
            }
        }
        const bool chained = sched_load(s->s_chained) != 0;
        sched_list_release(held);
        if (chained)
            s_chainedcount.fetch_sub(1, std::memory_order_acq_rel);
        // The clocks of this scheduler leave the list of clocks with their
        // own scheduler while they still name it (a clock freed later must
        // not be found there), and outlive it only as clocks of the global
        // one, never with a dangling scheduler.
        clock_forget_scheduler(s);
        for (t_clock *c : pending)
            c->c_sched = nullptr;
    }
    if (s->s_critical && s->s_critical != g_timer_critical)
        critical_free(s->s_critical);
    s->s_critical = nullptr;
    if (s->s_mutex) {
        // Whatever is left in its own list goes unset with it, so that no
        // clock keeps a place in a list or an index that is gone.
        systhread_mutex_lock(s->s_mutex);
        scheduler_emptylist_locked(&s->s_clocks);
        systhread_mutex_unlock(s->s_mutex);
    }
    clockindex_free(reinterpret_cast<t_schedrec *>(s)->index);
    reinterpret_cast<t_schedrec *>(s)->index = nullptr;
    if (s->s_mutex)
        systhread_mutex_free(s->s_mutex);
    s->s_mutex = nullptr;
    s_count.fetch_sub(1, std::memory_order_acq_rel);
    if (s == g)
        g_sched_global.store(nullptr, std::memory_order_release);
}

t_scheduler *scheduler_getglobal(void)
{
    return global();
}

t_scheduler *scheduler_get(void)
{
    return t_current ? t_current : global();
}

t_scheduler *scheduler_set(t_scheduler *s)
{
    t_scheduler *prev = t_current ? t_current : global();
    t_current = s;
    return prev;
}

t_scheduler *scheduler_fromobject(t_object *object)
{
    t_scheduler *g = global();
    if (!obj_islive(object))
        return g;
    t_obex_side *side = object_obex_side(object);
    if (!side)
        return g;
    if (side->scheduler && obj_islive(side->scheduler))
        return static_cast<t_scheduler *>(side->scheduler);
    if (side->patcher) {
        t_obex_side *pside = object_obex_side(side->patcher);
        if (pside && pside->scheduler && obj_islive(pside->scheduler)) {
            object_obex_store(object, gensym("#S"), static_cast<t_object *>(pside->scheduler));
            return static_cast<t_scheduler *>(pside->scheduler);
        }
    }
    return g;
}

t_clock **scheduler_getclkset(t_scheduler *s)
{
    t_scheduler *o = list_owner(s);
    return o ? &o->s_clocks : nullptr;
}

t_systhread_mutex scheduler_get_clock_mutex(t_scheduler *s)
{
    t_scheduler *o = list_owner(s);
    return o ? o->s_mutex : nullptr;
}

t_critical scheduler_get_timer_critical(t_scheduler *s)
{
    return timer_critical(s);
}

void scheduler_chaintoglobal(t_scheduler *s, long on)
{
    t_scheduler *g = global();
    if (!s || s == g || !g)
        return;
    const bool want = on != 0;
    const t_listhold held = sched_list_hold(s);
    if ((sched_load(s->s_chained) != 0) == want) {
        sched_list_release(held);
        return;
    }
    // Take the clocks of s out of the list they are in now, then put them
    // back at their requested times into the list that applies from now on.
    t_clock *moved = nullptr;
    t_clock **tail = &moved;
    for (t_clock **pp = scheduler_getclkset(s); *pp;) {
        t_clock *c = *pp;
        if (c->c_sched == s) {
            clock_unlink_locked(c);
            sched_store(c->c_slot, static_cast<t_clock **>(nullptr));
            *tail = c;
            tail = &c->c_next;
        } else {
            pp = &c->c_next;
        }
    }
    if (want)
        s_chainedcount.fetch_add(1, std::memory_order_acq_rel);
    else
        s_chainedcount.fetch_sub(1, std::memory_order_acq_rel);
    sched_store(s->s_chained, static_cast<t_atom_long>(want ? 1 : 0));
    sched_list_release(held);
    while (moved) {
        t_clock *c = moved;
        moved = c->c_next;
        c->c_next = nullptr;
        clock_insert(c, c->c_reqtime);
    }
}

void scheduler_gettime(t_scheduler *s, double *out)
{
    if (!out)
        return;
    if (!s)
        s = global();
    if (!s) {
        *out = sched_load(g_sched_over.time);
        return;
    }
    // An audio time of 0 stands for the logical time itself.
    if (const double a = sched_load(list_owner(s)->s_audiotime); a != 0.0 && systhread_isaudiothread()) {
        *out = a;
        return;
    }
    scheduler_gettime_nocache(s, out);
}

void scheduler_gettime_nocache(t_scheduler *s, double *out)
{
    if (!out)
        return;
    t_scheduler *g = global();
    if (!s)
        s = g;
    if (!s) {
        *out = sched_load(g_sched_over.time);
        return;
    }
    t_scheduler *t = list_owner(s);
    if (s->s_pluginterface || sched_isinpoll()) {
        if (sched_load(s->s_time) == 0.0 && g)
            sched_store(s->s_time, sched_load(g->s_time));
        *out = sched_load(t->s_time);
        return;
    }
    const double e = systimer_gettime() - sched_load(t->s_timertime) + sched_load(t->s_time);
    double cached = sched_load(s->s_cachedtime);
    // Between polls the reading rises in steps of more than 2 ms and never
    // goes back, so that values handed out between polls do not decrease.
    if (e > cached + 2.0) {
        sched_store(s->s_cachedtime, e);
        cached = e;
    }
    *out = cached;
}

void scheduler_settime(t_scheduler *s, double time)
{
    if (!s) {
        s = global();
        sched_store(g_sched_over.time, time);
    }
    if (s)
        sched_store(s->s_time, time);
}

void scheduler_getaudioschedulertime(t_scheduler *s, double *out)
{
    if (!s || !out)
        return;
    const double a = sched_load(list_owner(s)->s_audiotime);
    if (a != 0.0)
        *out = a;
    else
        scheduler_gettime(s, out);
}

void scheduler_setaudioschedulertime(t_scheduler *s, double time)
{
    if (!s)
        return;
    sched_store(list_owner(s)->s_audiotime, time);
}

void scheduler_shift(t_scheduler *s, double delta)
{
    if (!s)
        return;
    const t_listhold held = sched_list_hold(s);
    sched_store(s->s_time, sched_load(s->s_time) + delta);
    if (!is_chained(s)) {
        for (t_clock *c = s->s_clocks; c; c = c->c_next) {
            if (c->c_sched == s) {
                c->c_time += delta;
                sched_store(c->c_reqtime, c->c_reqtime + delta);
            }
        }
        clockindex_rebuild_locked(reinterpret_cast<t_schedrec *>(s)->index);
    }
    sched_list_release(held);
}

void scheduler_run(t_scheduler *s, double until)
{
    scheduler_run_flags(s, 0, until);
}

void scheduler_run_flags(t_scheduler *s, long flags, double until)
{
    if (!s)
        return;
    const bool audio = systhread_isaudiothread() != 0;
    const double audiotime = sched_load(s->s_audiotime);
    // The host time is read once per run, and only where it is used: the
    // time of a scheduler run by a plug-in interface is never extrapolated.
    if (!s->s_pluginterface)
        sched_store(s->s_timertime, systimer_gettime());

    if (sched_isstopped()) {
        const t_listhold held = sched_list_hold(s);
        scheduler_emptylist_locked(&s->s_clocks);
        sched_list_release(held);
        return;
    }
    // A thread's timer stack is the same on every run: set up once, as soon
    // as the thread system could mark it.
    if (!(flags & 1) && !t_timerstack_ready) {
        systhread_timerstacksetup();
        t_timerstack_ready = systhread_istimerthread() || systhread_ismainthread();
    }

    const bool locked_by_caller = (flags & 2) != 0;
    t_critical region = nullptr;
    if (!locked_by_caller) {
        region = timer_critical(s);
        if (sched_region_tryenter(region) != 0)
            return;
    }
    t_scheduler *prev = t_current ? t_current : global();
    t_current = s;
    const t_atom_long limit = sched_pollthrottle();
    const double slop = sched_slop();
    // A list of its own is this run's for the run's length: its clocks are
    // taken, and set again by their callbacks, without a lock.
    const bool own = !is_chained(s);
    t_scheduler *const prevowned = own ? sched_list_take(s) : nullptr;
    t_clockrequest *&inbox = sched_inbox(s);
    int &running = reinterpret_cast<t_schedrec *>(s)->running;
    const int wasrunning = sched_load(running);
    if (own && !wasrunning) {
        // Any thread that goes to change the list from now on finds the run
        // going on; one that is changing it already (unless it is the
        // caller, who has the mutex) is waited for.
        sched_store(running, 1, std::memory_order_seq_cst);
        if (!locked_by_caller &&
            sched_load(reinterpret_cast<t_schedrec *>(s)->changing, std::memory_order_seq_cst)) {
            sched_mutex_lock(s->s_mutex);
            sched_mutex_unlock(s->s_mutex);
        }
    }

    for (t_atom_long n = 0; limit < 0 || n < limit; ++n) {
        t_systhread_mutex m = nullptr;
        if (own) {
            if (sched_load(inbox, std::memory_order_acquire))
                sched_list_drain(s);
        } else if (!locked_by_caller) {
            // Nothing due (the usual end of a tick) is seen without the
            // mutex. The first clock cannot be freed meanwhile, as freeing
            // waits for the poll region this run holds, and a clock is
            // linked only after its times are written.
            t_clock *first = sched_load(s->s_clocks, std::memory_order_acquire);
            if (!first || until < sched_load(first->c_reqtime))
                break;
            m = lock_clocks(s);
        }
        t_clock *c = s->s_clocks;
        if (!c || until < c->c_reqtime) {
            if (m)
                sched_mutex_unlock(m);
            break;
        }
        const double t = (sched_load(s->s_time) - c->c_time < slop) ? c->c_reqtime : until;
        sched_store(s->s_time, t);
        if (audio)
            sched_store(s->s_audiotime, t);
        clock_pop_locked(&s->s_clocks);
        if (m)
            sched_mutex_unlock(m);
        clock_run_taken(c);
    }
    if (own) {
        sched_store(running, wasrunning, std::memory_order_release);
        sched_list_give(prevowned);
    }

    sched_store(s->s_time, until);
    if (audio)
        sched_store(s->s_audiotime, audiotime);
    if (!locked_by_caller)
        sched_region_exit(region);
    t_current = prev;
}

void scheduler_purgeclocks(t_scheduler *s, t_object *object)
{
    if (!s)
        s = global();
    if (!s || !object)
        return;
    // Waiting for a poll in progress keeps a clock it has already taken from
    // running after its owner is gone; box objects hold the region already.
    t_critical region = scheduler_get_timer_critical(s);
    critical_enter(region);
    const method sfree = s_schedule_free.load(std::memory_order_acquire);
    void *records[16];
    int nrecords = 0;
    const t_listhold held = sched_list_hold(s);
    for (t_clock **pp = scheduler_getclkset(s); *pp;) {
        t_clock *c = *pp;
        if (c->c_purgeowner == object && clock_scheduler(c) == s) {
            clock_unlink_locked(c);
            // A purged clock is unset: it no longer answers as pending.
            sched_store(c->c_slot, static_cast<t_clock **>(nullptr));
            if (sfree && obj_islive(c->c_owner) && obj_classof(c->c_owner)->free == sfree && nrecords < 16)
                records[nrecords++] = c->c_owner;
        } else {
            pp = &c->c_next;
        }
    }
    sched_list_release(held);
    if (auto purgefree = s_schedule_purgefree.load(std::memory_order_acquire))
        for (int i = 0; i < nrecords; ++i)
            purgefree(records[i]);
    critical_exit(region);
}

long scheduler_any_threads_possible(void)
{
    if (sched_overdrive())
        return 1;
    return (s_count.load(std::memory_order_acquire) - 1 != s_chainedcount.load(std::memory_order_acquire))
               ? 1
               : 0;
}

void scheduler_is_run_by_pluginterface(t_scheduler *s)
{
    if (s)
        s->s_pluginterface = 1;
}

} // extern "C"
