/*
 * Forwards requests from message delivery to function tables that other subsystems install, and
 * falls back to a default when a table, one of its functions or the patcher is missing. It also
 * holds the tracing switch and the epoch number by which threads notice that an earlier tracing
 * answer is out of date; changing the switch or the debugger moves the epoch.
 */
#include "kernel/object/delivery_seams.h"

#include "kernel/seams/seam_table.h"

#include "kiv_post.h"

#include <atomic>

namespace
{
// Published with release so that a sender on another thread sees a complete
// table; read relaxed-acquire on every use.
t_seam_table<t_delivery_patcher_services> s_patcher;
} // namespace

void delivery_seams_setpatcher(const t_delivery_patcher_services *services)
{
    s_patcher.set(services);
}

void *delivery_patcher_toppatcher(void *patcher)
{
    const auto *p = s_patcher.get();
    return (p && p->toppatcher && patcher) ? p->toppatcher(patcher) : nullptr;
}

long delivery_patcher_get_outletsdisabled(void *patcher)
{
    const auto *p = s_patcher.get();
    return (p && p->get_outletsdisabled && patcher) ? p->get_outletsdisabled(patcher) : 0;
}

void delivery_patcher_set_outletsdisabled(void *patcher, long value)
{
    const auto *p = s_patcher.get();
    if (p && p->set_outletsdisabled && patcher)
        p->set_outletsdisabled(patcher, value);
}

void delivery_patcher_error_obtrusive_owner(void *patcher, t_object *obj, const char *text,
                                            t_object *listener, void *param)
{
    const auto *p = s_patcher.get();
    // The patcher may be null here, unlike in the functions above: it is passed on as it is, and
    // the service decides where to show the error.
    if (p && p->error_obtrusive_owner)
        p->error_obtrusive_owner(patcher, obj, text, listener, param);
    else
        object_error(obj, "%s", text);
}

std::atomic<int> g_delivery_tracing{0};

// Threads start with 0, which it never is, so that each asks once.
std::atomic<unsigned> g_delivery_traceepoch{1};

void delivery_seams_tracechanged(void)
{
    unsigned next = g_delivery_traceepoch.load(std::memory_order_relaxed);
    do {
        // The number skips 0 when it wraps, so 4294967295 is followed by 1. A failed exchange
        // reloads next, and the following round computes after again from it.
        const unsigned after = next + 1 ? next + 1 : 1;
        if (g_delivery_traceepoch.compare_exchange_weak(next, after, std::memory_order_release,
                                                        std::memory_order_relaxed))
            return;
    } while (true);
}

void delivery_seams_settracing(int on)
{
    // The switch is stored before the epoch moves, so that a thread that notices the new epoch and
    // asks again finds the new setting.
    g_delivery_tracing.store(on ? 1 : 0, std::memory_order_release);
    delivery_seams_tracechanged();
}

void delivery_seams_setdebugger(const t_delivery_debugger *debugger)
{
    t_seam_table<t_delivery_debugger>().set(debugger);
    delivery_seams_tracechanged();
}
