// The data clock and the data queue element: a clock or a queue element
// that carries the two output flags of a parameter's tick to its delayed
// (speed limit) or main-thread (defer) output.

#include "params/param_object.h"

using namespace params;

namespace
{
using t_flagfn = void (*)(t_param_object *, t_param_outflags *);

struct t_dataclock {
    // The object header has to stay the first member, because creation returns &c->ob and the set
    // and unset calls cast that pointer straight back to the whole struct.
    t_object ob;
    t_param_object *owner;
    t_flagfn callback;
    t_param_outflags flags;
    t_clock *clock;
};

struct t_dataqelem {
    t_object ob;
    t_param_object *owner;
    t_flagfn callback;
    t_param_outflags flags;
    t_qelem *qelem;
};

t_kivclass *s_clockclass = nullptr;
t_kivclass *s_qelemclass = nullptr;

void dataclock_tick(t_dataclock *x)
{
    // The callback gets a pointer to the stored flags, not a copy, so it sees the pair given to
    // the latest set call.
    if (x->callback && x->owner)
        x->callback(x->owner, &x->flags);
}

void dataqelem_run(t_dataqelem *x)
{
    if (x->callback && x->owner)
        x->callback(x->owner, &x->flags);
}

void dataclock_free(t_dataclock *x)
{
    if (x->clock)
        object_free(x->clock);
    x->clock = nullptr;
}

void dataqelem_free(t_dataqelem *x)
{
    if (x->qelem)
        qelem_free(x->qelem);
    x->qelem = nullptr;
}

} // namespace

namespace params
{
void datatimers_init()
{
    // The clock class stands for both: once it exists, a repeated call registers nothing again.
    if (s_clockclass)
        return;
    s_clockclass = class_new("dataclock", nullptr, fn(dataclock_free), long(sizeof(t_dataclock)), nullptr, 0);
    class_register(gensym("nobox"), s_clockclass);
    s_qelemclass = class_new("dataqelem", nullptr, fn(dataqelem_free), long(sizeof(t_dataqelem)), nullptr, 0);
    class_register(gensym("nobox"), s_qelemclass);
}
} // namespace params

t_object *param_dataclock_new(_param_object *x, method cb)
{
    return param_dataclock_new_withscheduler(x, cb, nullptr);
}

t_object *param_dataclock_new_withscheduler(_param_object *x, method cb, void *scheduler)
{
    if (!x || !s_clockclass)
        return nullptr;
    auto *c = static_cast<t_dataclock *>(object_alloc(s_clockclass));
    if (!c)
        return nullptr;
    c->owner = reinterpret_cast<t_param_object *>(x);
    // A method is a generic function pointer, so cb must really have the t_flagfn signature, since
    // the tick calls it with the owner and the flags.
    c->callback = reinterpret_cast<t_flagfn>(reinterpret_cast<void (*)()>(cb));
    c->flags = {0, 0};
    // A null scheduler means clock_new, which leaves the choice of scheduler to the host.
    c->clock = scheduler
                   ? clock_new_withscheduler(c, fn(dataclock_tick), static_cast<_scheduler *>(scheduler))
                   : clock_new(c, fn(dataclock_tick));
    return &c->ob;
}

void param_dataclock_set(t_object *c, double delay, char notify, char deferred)
{
    auto *x = reinterpret_cast<t_dataclock *>(c);
    if (!x || !x->clock)
        return;
    // The flags go in before the clock is armed, since the tick may run on another thread as soon
    // as it is due.
    x->flags = {notify, deferred};
    clock_fdelay(x->clock, delay);
}

void param_dataclock_unset(t_object *c)
{
    auto *x = reinterpret_cast<t_dataclock *>(c);
    if (x && x->clock)
        clock_unset(x->clock);
}

t_object *param_dataqelem_new(_param_object *x, method cb)
{
    if (!x || !s_qelemclass)
        return nullptr;
    auto *q = static_cast<t_dataqelem *>(object_alloc(s_qelemclass));
    if (!q)
        return nullptr;
    q->owner = reinterpret_cast<t_param_object *>(x);
    q->callback = reinterpret_cast<t_flagfn>(reinterpret_cast<void (*)()>(cb));
    q->flags = {0, 0};
    q->qelem = qelem_new(q, fn(dataqelem_run));
    return &q->ob;
}

void param_dataqelem_set(t_object *q, char notify, char deferred)
{
    auto *x = reinterpret_cast<t_dataqelem *>(q);
    if (!x || !x->qelem)
        return;
    // Several sets before the queue runs lead to one call of dataqelem_run, with the flags of the
    // last set.
    x->flags = {notify, deferred};
    qelem_set(x->qelem);
}
