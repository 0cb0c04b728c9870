#include "kernel/object/delivery_seams.h"

#include "kiv_post.h"

#include <atomic>
#include <new>

namespace
{
// Published with release so that a sender on another thread sees a complete
// table; read relaxed-acquire on every use.
std::atomic<const t_delivery_patcher_services *> s_patcher{nullptr};
std::atomic<const t_delivery_queue_services *> s_queue{nullptr};
std::atomic<const t_delivery_scheduler_services *> s_scheduler{nullptr};

// What a queue element is without the queue service: its owner and function,
// run when it is set.
// The tag keeps such an element apart from the queue service's own if the
// service arrives while one exists.
constexpr uint64_t INLINE_QELEM_TAG = 0x716c656d6e6f7721ULL;
struct t_inline_qelem {
    uint64_t tag;
    void *owner;
    method fn;
};

t_inline_qelem *as_inline(void *q)
{
    auto *e = static_cast<t_inline_qelem *>(q);
    return (e && e->tag == INLINE_QELEM_TAG) ? e : nullptr;
}
} // namespace

void delivery_seams_setpatcher(const t_delivery_patcher_services *services)
{
    s_patcher.store(services, std::memory_order_release);
}

void *delivery_patcher_toppatcher(void *patcher)
{
    const auto *p = s_patcher.load(std::memory_order_acquire);
    return (p && p->toppatcher && patcher) ? p->toppatcher(patcher) : nullptr;
}

long delivery_patcher_get_outletsdisabled(void *patcher)
{
    const auto *p = s_patcher.load(std::memory_order_acquire);
    return (p && p->get_outletsdisabled && patcher) ? p->get_outletsdisabled(patcher) : 0;
}

void delivery_patcher_set_outletsdisabled(void *patcher, long value)
{
    const auto *p = s_patcher.load(std::memory_order_acquire);
    if (p && p->set_outletsdisabled && patcher)
        p->set_outletsdisabled(patcher, value);
}

void delivery_patcher_error_obtrusive_owner(void *patcher, t_object *obj, const char *text,
                                            t_object *listener, void *param)
{
    const auto *p = s_patcher.load(std::memory_order_acquire);
    if (p && p->error_obtrusive_owner)
        p->error_obtrusive_owner(patcher, obj, text, listener, param);
    else
        object_error(obj, "%s", text);
}

std::atomic<const t_delivery_debugger *> g_delivery_debugger{nullptr};
std::atomic<int> g_delivery_tracing{0};

void delivery_seams_settracing(int on)
{
    g_delivery_tracing.store(on ? 1 : 0, std::memory_order_release);
}

void delivery_seams_setdebugger(const t_delivery_debugger *debugger)
{
    g_delivery_debugger.store(debugger, std::memory_order_release);
}

void delivery_seams_setqueue(const t_delivery_queue_services *services)
{
    s_queue.store(services, std::memory_order_release);
}

void *delivery_qelem_new(void *owner, method fn)
{
    if (const auto *q = s_queue.load(std::memory_order_acquire))
        return q->qelem_new(owner, fn);
    return new (std::nothrow) t_inline_qelem{INLINE_QELEM_TAG, owner, fn};
}

void delivery_qelem_set(void *q)
{
    if (!q)
        return;
    if (auto *e = as_inline(q)) {
        e->fn(e->owner);
        return;
    }
    if (const auto *s = s_queue.load(std::memory_order_acquire))
        s->qelem_set(q);
}

void delivery_qelem_free(void *q)
{
    if (!q)
        return;
    if (auto *e = as_inline(q)) {
        e->tag = 0;
        delete e;
        return;
    }
    if (const auto *s = s_queue.load(std::memory_order_acquire))
        s->qelem_free(q);
}

void delivery_seams_setscheduler(const t_delivery_scheduler_services *services)
{
    s_scheduler.store(services, std::memory_order_release);
}

t_critical delivery_connection_region(void *obj)
{
    const auto *s = s_scheduler.load(std::memory_order_acquire);
    return (s && s->timer_critical_for) ? s->timer_critical_for(obj) : nullptr;
}
