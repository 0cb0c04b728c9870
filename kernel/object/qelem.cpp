#include "kernel/object/object_internal.h"
#include "kernel/object/sched_internal.h"
#include "kernel/object/seams.h"
#include "kiv_dispatch.h"
#include "kiv_eventcontext.h"
#include "kiv_memory.h"
#include "kiv_obex.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_sched.h"
#include "kiv_symbols.h"

#include <mutex>

t_systhread_mutex g_qelem_critical = nullptr;

namespace
{

// A record, not an object: its first word is the queue link, so nothing may
// send it messages. The class record only names it and gives freeraw its
// (empty) free function.
t_kivclass s_qelem_class = {};

// The main-thread queue: a FIFO with a head slot and a tail that points at
// the head slot while the queue is empty. Guarded by g_qelem_critical.
t_qelem *s_head = nullptr;
t_qelem **s_tail = &s_head;
long s_count = 0;

std::once_flag s_once;

void init_queue()
{
    std::call_once(s_once, [] {
        s_qelem_class.name = gensym("qelem");
        s_qelem_class.size = sizeof(t_qelem);
        s_head = nullptr;
        s_tail = &s_head;
        s_count = 0;
        gensym("qelem_setowner")->thing = kiv_fn<t_object *>(qelem_setowner);
        static const t_objseam_queue seam = {sched_purgeqelems};
        objseam_set_queue(&seam);
    });
}

void lock()
{
    systhread_mutex_newlock(&g_qelem_critical, SYSTHREAD_MUTEX_NORMAL);
}

void unlock()
{
    systhread_mutex_unlock(g_qelem_critical);
}

// Unlinks a queued element; the caller holds the lock.
void unlink_locked(t_qelem *q)
{
    t_qelem **pp = &s_head;
    while (*pp && *pp != q)
        pp = &(*pp)->q_next;
    if (!*pp)
        return;
    *pp = q->q_next;
    if (s_tail == &q->q_next)
        s_tail = pp;
    q->q_next = nullptr;
    q->q_queued = 0;
    --s_count;
}

} // namespace

t_kivclass *sched_qelem_class()
{
    init_queue();
    return &s_qelem_class;
}

// The service of one queue pass: runs at most queuethrottle of the elements
// queued when the pass starts.
void sched_queue_pass(t_atom_long throttle)
{
    init_queue();
    lock();
    long k = throttle > 0 ? (s_count < throttle ? s_count : static_cast<long>(throttle)) : 0;
    if (!s_head) {
        unlock();
        return;
    }
    for (; k > 0 && s_head; --k) {
        t_qelem *q = s_head;
        s_head = q->q_next;
        if (!s_head)
            s_tail = &s_head;
        q->q_next = nullptr;
        q->q_queued = 0;
        --s_count;
        void *owner = q->q_owner;
        method fn = q->q_fun;
        unlock();
        eventcontext_begin(EVENTCONTEXT_CLASS_QUEUE, EVENTCONTEXT_VARIANT_NONE, nullptr,
                           static_cast<t_object *>(owner));
        if (fn)
            kiv_fn<void (*)(void *)>(fn)(owner);
        eventcontext_end();
        lock();
    }
    const bool remaining = s_head != nullptr;
    unlock();
    if (remaining)
        sched_triggerscheddequeue();
}

extern "C" {

t_qelem *qelem_new(void *owner, method fn)
{
    init_queue();
    auto *q = static_cast<t_qelem *>(sysmem_newptrclear(sizeof(t_qelem)));
    if (!q)
        return nullptr;
    q->q_owner = owner;
    q->q_fun = fn;
    return q;
}

void qelem_set(t_qelem *q)
{
    if (!q)
        return;
    init_queue();
    lock();
    bool wasempty = false;
    if (!q->q_queued) {
        wasempty = s_head == nullptr;
        q->q_queued = 1;
        q->q_next = nullptr;
        *s_tail = q;
        s_tail = &q->q_next;
        ++s_count;
    }
    unlock();
    if (wasempty)
        sched_triggerscheddequeue();
}

void qelem_front(t_qelem *q)
{
    if (!q)
        return;
    init_queue();
    lock();
    if (q->q_queued)
        unlink_locked(q);
    const bool wasempty = s_head == nullptr;
    q->q_next = s_head;
    s_head = q;
    if (s_tail == &s_head)
        s_tail = &q->q_next;
    q->q_queued = 1;
    ++s_count;
    unlock();
    if (wasempty)
        sched_triggerscheddequeue();
}

void qelem_unset(t_qelem *q)
{
    if (!q)
        return;
    init_queue();
    lock();
    if (q->q_queued)
        unlink_locked(q);
    unlock();
}

void qelem_free(t_qelem *q)
{
    if (!q)
        return;
    qelem_unset(q);
    freeraw(q, &s_qelem_class);
}

void qelem_setowner(t_qelem *q, t_object *owner)
{
    if (!q)
        return;
    q->q_purgeowner = owner;
    if (owner && obj_islive(owner))
        object_obex_needsqueuepurge_set(owner, 1);
}

void qelem_idleset(t_qelem *q)
{
    qelem_set(q);
}

void qelem_idlefront(t_qelem *q)
{
    qelem_front(q);
}

void qelem_idleunset(t_qelem *q)
{
    qelem_unset(q);
}

void qelem_idlefree(t_qelem *q)
{
    qelem_free(q);
}

void qelem_critical_enter(void)
{
    init_queue();
    lock();
}

void qelem_critical_exit(void)
{
    unlock();
}

void sched_purgeqelems(t_object *object)
{
    if (!object)
        return;
    init_queue();
    const method dfree = kiv_fn<method>(defer_free);
    for (;;) {
        lock();
        t_qelem *found = nullptr;
        for (t_qelem *q = s_head; q; q = q->q_next)
            if (q->q_purgeowner == object) {
                found = q;
                break;
            }
        if (!found) {
            unlock();
            return;
        }
        unlink_locked(found);
        void *owner = found->q_owner;
        unlock();
        // A deferred call's record owns its element: freeing the record
        // frees the element too. The record is freed with the lock released,
        // since freeing unsets the element, which takes the lock.
        if (obj_islive(owner) && obj_classof(owner)->free == dfree)
            object_free(owner);
    }
}

void sched_printqueue(void)
{
    init_queue();
    // Posting queues an element itself, so the addresses are gathered first
    // and posted with the lock released.
    uintptr_t addr[256];
    long n = 0;
    lock();
    for (t_qelem *q = s_head; q && n < 256; q = q->q_next)
        addr[n++] = reinterpret_cast<uintptr_t>(q);
    unlock();
    for (long i = 0; i < n; ++i)
        post("%ld: %lx", i, static_cast<unsigned long>(addr[i]));
}

} // extern "C"
