// Hub automation: values and modulation the host sends by index, applied as
// ramps on the host's ticks through the touched arrays (the host may send
// from its own thread), the writes of user changes and gestures to the
// host's automation output, and the automation state the device reports.

#include "params/param_hub_internal.h"

#include "kernel/platform/host_device.h"

#include <cmath>
#include <cstring>

using namespace params;

namespace
{

// The 40-byte record of the host's automation output.
struct t_automation_record {
    double time;
    t_atom_long index;
    float value;
    char reserved[4];
    double duration;
    double extra;
};
// With an 8-byte index the fields take 8 + 8 + 4 + 4 + 8 + 8 = 40 bytes. The reserved bytes spell
// out the gap before duration, so building a record with braces zeroes them too.
static_assert(sizeof(t_automation_record) == 40, "the host reads 40 bytes");

constexpr t_atom_long k_gesture_index = 999999;

// Null for a null object or one of another class. The cast relies on ob being the first member of
// t_param_hub.
t_param_hub *hub_rec(t_object *hub)
{
    return hub && object_classname(hub) == syms().param_hub ? reinterpret_cast<t_param_hub *>(hub) : nullptr;
}

// The count is -1 while nothing is gathered, which turns away every index. A slot inside the range
// is returned as it is, so callers test the result for null.
t_param_object *indexed(t_param_hub *x, t_atom_long i)
{
    t_hub_data *v = x->st->current;
    if (!v || i < 0 || i >= v->count || size_t(i) >= v->indexed.size())
        return nullptr;
    return v->indexed[size_t(i)];
}

double logical_time(t_param_object *p)
{
    double now = 0;
    object_getftime(p, &now);
    return now;
}

// Under the touched lock: the parameter waits for the next tick, once.
void schedule_locked(t_param_hub *x, t_param_object *p, char notify)
{
    // The set and the vector must change together. A second call before the tick adds nothing, and
    // the notify state of the first call is the one the tick uses.
    auto &t = x->st->touched[x->st->pending];
    if (t.in.insert(p).second)
        t.entries.emplace_back(p, notify);
}

void schedule(t_param_hub *x, t_param_object *p)
{
    const char notify = char(param_get_notify_state(pub(p)));
    std::lock_guard<std::recursive_mutex> lock(x->st->touchedlock);
    schedule_locked(x, p, notify);
}

long write_record(t_param_hub *x, t_atom_long index, float value)
{
    if (!x->pluginterface)
        return -1;
    auto *out = static_cast<t_object *>(object_method(x->pluginterface, gensym("automationoutput")));
    if (!out)
        return -1;
    // Starts out as zeros: time stays 0 when there is no audio buffer or it gives no time.
    t_automation_record r{};
    if (auto *buffer = static_cast<t_object *>(object_method(x->pluginterface, gensym("audiobuffer")))) {
        t_atom rv;
        atom_setfloat(&rv, 0);
        if (object_method_typed(buffer, gensym("server_getschedtime"), 0, nullptr, &rv) == 0)
            r.time = atom_getfloat(&rv);
    }
    r.index = index;
    r.value = value;
    if (!object_method(out, gensym("write"), 1L, 1L, &r)) {
        cpost("create_param_automation: parambuffer is full!\n");
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------- messages (called directly for their
// doubles)

long setautomationvalue(t_param_hub *x, t_atom_long index, double value, double time, double duration,
                        double extra)
{
    param_hub_set_automation_value_imp(&x->ob, index, 1, value, time, duration, extra);
    return 0;
}

long setmodulationvalue(t_param_hub *x, t_atom_long index, double value, double time, double duration,
                        double extra)
{
    t_param_object *p = indexed(x, index);
    // During an open restore modulation is dropped, not collected as automation values are.
    if (!p || object_isnogood(p) || x->st->open || !std::isfinite(value))
        return 0;
    const double now = logical_time(p);
    const double delta = value - p->modval;
    // The rate is the difference per unit of duration: from 0.2 to 0.8 over 3 gives 0.2. Without a
    // duration it is the whole difference, 0.6.
    p->modrate = delta == 0 ? 0 : duration != 0 ? delta / duration : delta;
    p->modremain = duration;
    p->modlast = time;
    if (duration == 0 && time >= now) {
        std::lock_guard<std::recursive_mutex> lock(x->st->touchedlock);
        param_object_tick(pub(p), 0, time);
    }
    t_automation_record r{time, index, float(value), {}, duration, extra};
    param_object_modulate(pub(p), &r);
    schedule(x, p);
    return 0;
}

void *tick(t_param_hub *x)
{
    if (!x->st->current || x->st->current->count <= 0)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(x->st->touchedlock);
    const int processed = x->st->pending;
    auto &t = x->st->touched[processed];
    if (t.entries.empty())
        return nullptr;
    // Flipped before the loop, so a parameter that goes on ramping lands in the other array and
    // the vector being walked does not grow. With pending 0, touched[0] is worked off while
    // touched[1] collects for the next tick.
    x->st->pending = processed ^ 1;
    bool have_now = false;
    double now = 0;
    for (auto &[p, notify] : t.entries) {
        // Read once, from the first entry, so the whole pass ticks at one logical time.
        if (!have_now) {
            now = logical_time(p);
            have_now = true;
        }
        param_begin_setting_state(pub(p), 1, notify);
        param_object_tick(pub(p), 0, now);
        // A rate still nonzero after the tick keeps the ramp going; with both at 0 the parameter
        // drops out until it is scheduled again.
        if (p->autorate != 0 || p->modrate != 0)
            schedule_locked(x, p, notify);
        param_end_setting_state();
    }
    t.entries.clear();
    // Emptied along with the vector, or its parameters would be refused when this array takes
    // entries again.
    t.in.clear();
    return nullptr;
}

// Answers null for success and -1 for a bad index or a null out. A parameter without an owner
// reads as 0, whatever its autoval.
void *getparamvalue(t_param_hub *x, long index, float *out)
{
    t_param_object *p = indexed(x, index);
    if (!p || !out)
        return reinterpret_cast<void *>(intptr_t(-1));
    *out = p->owner ? float(p->autoval) : 0.0f;
    return nullptr;
}

void gesture(t_param_hub *x, float value)
{
    if (x->pluginterface && param_plugdevice_is_Tarn(x->device))
        write_record(x, k_gesture_index, value);
}

void *begingesture(t_param_hub *x)
{
    gesture(x, 1.0f);
    return nullptr;
}

void *endgesture(t_param_hub *x)
{
    gesture(x, 0.0f);
    return nullptr;
}

} // namespace

namespace params
{
void hub_automation_init(t_kivclass *c)
{
    const t_method_entry k[] = {{fn(setautomationvalue), "setautomationvalue"},
                                {fn(setmodulationvalue), "setmodulationvalue"},
                                {fn(tick), "tick"},
                                {fn(getparamvalue), "getparamvalue"},
                                {fn(begingesture), "begingesture"},
                                {fn(endgesture), "endgesture"}};
    add_cant_methods(c, k, sizeof k / sizeof k[0]);
}

void hub_untouch(t_param_hub *x, t_param_object *p)
{
    // The set tells whether the vector needs a search at all. Once this is done, neither array
    // holds p.
    std::lock_guard<std::recursive_mutex> lock(x->st->touchedlock);
    for (auto &t : x->st->touched)
        if (t.in.erase(p))
            std::erase_if(t.entries, [p](const auto &e) { return e.first == p; });
}
} // namespace params

void param_hub_set_automation_value_imp(t_object *hub, t_atom_long index, long host, double value,
                                        double time, double duration, double extra)
{
    t_param_hub *x = hub_rec(hub);
    t_param_object *p = x ? indexed(x, index) : nullptr;
    // Values that are not numbers never reach a parameter.
    if (!p || object_isnogood(p) || !std::isfinite(value) || !std::isfinite(time) || !std::isfinite(duration))
        return;
    // Clipped and stepped first, so the restore table, the ramp's target and the host's record are
    // made from the same value.
    const double v = param_object_clip_and_step(pub(p), value);
    // In an open restore the value is only collected under the long name; the ramp fields and the
    // touched arrays stay as they are.
    if (x->st->open) {
        t_atom a;
        atom_setfloat(&a, v);
        hub_restore_store(x, p->longname, 1, &a);
        return;
    }
    const double now = logical_time(p);
    const double delta = v - p->autoval;
    p->autoremain = duration;
    p->autorate = delta == 0 ? 0 : duration != 0 ? delta / duration : delta;
    p->autolast = time;
    // A value without a duration that is due now or later is ticked at once. One with a duration,
    // or with a time already past, waits for the host's tick; the parameter is scheduled below in
    // either case.
    if (duration == 0 && time >= now) {
        // Under the touched lock, as the ticks are: a box deleted on the
        // main thread waits until its parameter's output is done.
        std::lock_guard<std::recursive_mutex> lock(x->st->touchedlock);
        param_begin_setting_state(pub(p), host, param_get_notify_state(pub(p)));
        param_object_tick(pub(p), 0, time);
        param_end_setting_state();
    }
    t_automation_record r{time, index, float(v), {}, duration, extra};
    param_object_automate(pub(p), &r);
    schedule(x, p);
}

long param_hub_create_param_automation(t_object *hub, _param_object *pp)
{
    t_param_hub *x = hub_rec(hub);
    auto *p = reinterpret_cast<t_param_object *>(pp);
    // Nothing is written while endrestore applies its values, nor for an index outside the current
    // view: with a count of 4, 0 to 3 pass.
    if (!x || !p || p->index < 0 || x->st->applying || !x->st->current || p->index >= x->st->current->count ||
        !x->pluginterface)
        return -1;
    return write_record(x, p->index, float(p->autoval));
}

void param_hub_with_ticks_held(t_object *hub, void (*fn)(void *), void *data)
{
    t_param_hub *x = hub_rec(hub);
    // Without a hub there are no ticks to hold, but the function still has to run.
    if (!x) {
        fn(data);
        return;
    }
    // The lock is recursive, so fn may call hub functions that take it again, such as hub_untouch.
    std::lock_guard<std::recursive_mutex> lock(x->st->touchedlock);
    fn(data);
}

long param_hub_restore_holds(t_object *hub, _param_object *pp)
{
    t_param_hub *x = hub_rec(hub);
    auto *p = reinterpret_cast<t_param_object *>(pp);
    if (!x || !p || p->invisible == 2)
        return 0;
    // Holds for the whole collecting phase and, while endrestore applies, until it has reached
    // this parameter.
    return x->st->open || (x->st->applying && !x->st->reached.count(p));
}
