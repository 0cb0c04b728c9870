// The services patch cords call of other parts of the system, with what a
// cord does while a service offers nothing; among them the animator that
// steps cord animations on a kernel clock while no patcher view exists.

#include "kernel/seams/seam_table.h"
#include "patcher/model/jpatchline_internal.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace
{
// Each call below tests both the table and the one entry it needs, so a table with some null
// entries is served by it in part and by the fallbacks for the rest.
t_seam_table<t_patchline_services> s_services;
t_seam_table<t_patchline_draw_services> s_draw;

const t_patchline_services *svc()
{
    return s_services.get();
}

// ---------------------------------------------------------------- the clock animator

struct Task {
    t_object *patcher;
    // Borrowed, as is the record: a cord has to cancel its tasks before it is freed, or the next
    // tick would animate a dangling pointer.
    t_jpatchline *cord;
    t_jpatchline_anim *record;
    double start;
    double duration;
};

struct t_cordtasks {
    t_object ob;
    t_clock *clock;
};

// Tasks in the order they were added; a cord may have several, told apart by their record.
std::vector<Task> s_tasks;
t_cordtasks *s_ticker = nullptr;

double now_ms()
{
    double t = 0;
    clock_getftime(&t);
    return t;
}

// Steps each pending task once and drops the finished ones. The clock is one-shot, so the tick
// sets it again itself, and only while tasks remain; an empty list lets it go idle until
// clock_addtask starts it.
void tasks_tick(t_cordtasks *t)
{
    // A cord may free itself (and cancel its tasks) while it animates: the
    // pending list is re-checked before each step.
    std::vector<Task> pending = s_tasks;
    // Read once, so that tasks with equal start and duration get equal progress in this pass.
    const double now = now_ms();
    for (const Task &k : pending) {
        auto it = std::find_if(s_tasks.begin(), s_tasks.end(),
                               [&](const Task &e) { return e.cord == k.cord && e.record == k.record; });
        if (it == s_tasks.end())
            continue;
        const double elapsed = now - k.start;
        // With a duration of 100 and steps at 33, 66, 99 and 132 ms, progress runs 0.33, 0.66,
        // 0.99 and then 1.0 with the done flag. A duration of 0 or less finishes on its first step
        // and never reaches the division.
        const bool done = k.duration <= 0 || elapsed >= k.duration;
        const double progress = done ? 1.0 : std::max(0.0, elapsed / k.duration);
        // Erased before the call, because the cord may add or cancel tasks while it animates,
        // which would leave the iterator invalid.
        if (done)
            s_tasks.erase(it);
        jpatchline_animate(k.cord, k.record, progress, done ? 1 : 0);
    }
    // Looks at the live list, not the copy, so tasks added or cancelled during the pass count.
    if (!s_tasks.empty())
        clock_fdelay(t->clock, 33);
}

// Kept apart from the ticker, so that a failed allocation can be tried again without registering
// the class twice.
t_kivclass *s_ticker_class = nullptr;

// Makes the class and the single ticker on first use. The result can be null, or an object whose
// clock is null, so callers test both.
t_cordtasks *ticker()
{
    if (!s_ticker) {
        if (!s_ticker_class) {
            s_ticker_class = class_new("jpatchlinetasks", nullptr, nullptr, sizeof(t_cordtasks), nullptr, 0);
            class_register(gensym("nobox"), s_ticker_class);
        }
        s_ticker = static_cast<t_cordtasks *>(object_alloc(s_ticker_class));
        if (s_ticker) {
            // Cords and their views live on the main thread.
            s_ticker->clock = clock_new(s_ticker, jpl_method(tasks_tick));
            if (s_ticker->clock)
                clock_set_mainthread(s_ticker->clock, 1);
        }
    }
    return s_ticker;
}

// Queues a task and starts the clock; the first step comes from tasks_tick about 33 ms later, not
// from here. Returns -1 with nothing queued when there is no clock to run it.
t_kiv_err clock_addtask(t_object *patcher, t_jpatchline *cord, void *record, long ms)
{
    t_cordtasks *t = ticker();
    if (!t || !t->clock)
        return -1;
    s_tasks.push_back(
        {patcher, cord, static_cast<t_jpatchline_anim *>(record), now_ms(), static_cast<double>(ms)});
    clock_fdelay(t->clock, 33);
    return 0;
}

// Drops every task of the cord, whatever its record, without a last animate call. The clock is
// left set: a tick that finds the list empty does nothing and does not set it again.
void clock_canceltasks(t_object *, t_jpatchline *cord)
{
    s_tasks.erase(
        std::remove_if(s_tasks.begin(), s_tasks.end(), [&](const Task &e) { return e.cord == cord; }),
        s_tasks.end());
}

} // namespace

void patchline_services_set(const t_patchline_services *s)
{
    s_services.set(s);
}

void patchline_draw_services_set(const t_patchline_draw_services *s)
{
    s_draw.set(s);
}

// Hands out the table itself with no fallback, so the caller has to test it and the entry it wants
// for null.
const t_patchline_draw_services *patchlineseam_draw(void)
{
    return s_draw.get();
}

// Picks the function first and calls it once; the service entry and the model's own function take
// the same arguments.
void patchlineseam_linkline(t_object *patcher, t_object *cord)
{
    const t_patchline_services *t = svc();
    (t && t->linkline ? t->linkline : jpatcher_linkline)(patcher, cord);
}

void patchlineseam_unlinkline(t_object *patcher, t_object *cord)
{
    const t_patchline_services *t = svc();
    (t && t->unlinkline ? t->unlinkline : jpatcher_unlinkline)(patcher, cord);
}

// Without the service the offset is 0, 0. Both pointers are written unchecked, so neither may be
// null.
void patchlineseam_getoffset(t_object *patcher, double *x, double *y)
{
    if (const t_patchline_services *t = svc(); t && t->getoffset)
        return t->getoffset(patcher, x, y);
    *x = 0;
    *y = 0;
}

t_symbol *patchlineseam_namechange(t_object *patcher, t_symbol *id)
{
    const t_patchline_services *t = svc();
    return (t && t->namechange) ? t->namechange(patcher, id) : nullptr;
}

t_object *patchlineseam_box_fromid(t_object *patcher, t_symbol *id)
{
    const t_patchline_services *t = svc();
    return (t && t->box_fromid ? t->box_fromid : jpatcher_getboxfromid)(patcher, id);
}

t_object *patchlineseam_box_fromname(t_object *patcher, t_symbol *name)
{
    if (const t_patchline_services *t = svc(); t && t->box_fromname)
        return t->box_fromname(patcher, name);
    // The fallback reads the patcher's fields directly, so the object must really be a t_jpatcher.
    auto *p = reinterpret_cast<t_jpatcher *>(patcher);
    t_object *box = nullptr;
    // A patcher may have no name table yet, and an entry holding a null box counts as not found.
    if (p && p->varnames && hashtab_lookup(p->varnames, name, &box) == 0 && box)
        return box;
    return nullptr;
}

void *patchlineseam_bogus_makeoutlet(t_object *box, long index)
{
    const t_patchline_services *t = svc();
    return (t && t->bogus_makeoutlet ? t->bogus_makeoutlet : jbogus_makeoutlet)(box, index);
}

void *patchlineseam_bogus_makeinlet(t_object *box, long index)
{
    const t_patchline_services *t = svc();
    return (t && t->bogus_makeinlet ? t->bogus_makeinlet : jbogus_makeinlet)(box, index);
}

void patchlineseam_watchpoint_add(t_jpatchline *cord, t_atom_long id, t_atom_long flags)
{
    if (const t_patchline_services *t = svc(); t && t->watchpoint_add)
        t->watchpoint_add(cord, id, flags);
}

void patchlineseam_endprobe(t_jpatchline *cord)
{
    if (const t_patchline_services *t = svc(); t && t->endprobe)
        t->endprobe(cord);
}

void patchlineseam_eventprobe_clear(void *outlet, t_jpatchline *cord)
{
    if (const t_patchline_services *t = svc(); t && t->eventprobe_clear)
        t->eventprobe_clear(outlet, cord);
}

// Adding and cancelling each choose between service and clock on their own. A service table has to
// offer both entries or neither, or a cancel would search the list that does not hold the task.
t_kiv_err patchlineseam_animator_addtask(t_object *patcher, t_jpatchline *cord, void *record, long ms)
{
    if (const t_patchline_services *t = svc(); t && t->animator_addtask)
        return t->animator_addtask(patcher, cord, record, ms);
    return clock_addtask(patcher, cord, record, ms);
}

void patchlineseam_animator_canceltasks(t_object *patcher, t_jpatchline *cord)
{
    if (const t_patchline_services *t = svc(); t && t->animator_canceltasks)
        return t->animator_canceltasks(patcher, cord);
    clock_canceltasks(patcher, cord);
}

t_jgraphics *patchlineseam_view_getjgraphics(t_object *view)
{
    const t_patchline_services *t = svc();
    return (t && t->view_getjgraphics) ? t->view_getjgraphics(view) : nullptr;
}

namespace
{
// Held outside the service table and atomic, so it can be replaced while another thread reads it.
std::atomic<long (*)(void)> s_keyboard{nullptr};
} // namespace

void patchline_keyboard_set(long (*modifiers)(void))
{
    s_keyboard.store(modifiers);
}

// Asks the service table first, then the function given to patchline_keyboard_set; with neither, 0
// stands for no modifiers held.
long patchlineseam_keyboard_modifiers(void)
{
    const t_patchline_services *t = svc();
    if (t && t->keyboard_modifiers)
        return t->keyboard_modifiers();
    // Loaded once into a local, so the test and the call see the same function even if a null is
    // stored in between.
    long (*keyboard)(void) = s_keyboard.load();
    return keyboard ? keyboard() : 0;
}
