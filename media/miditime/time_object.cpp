// Time objects: the value behind a time-valued attribute of an object, kept
// in the unit it was given in, converted against the owner's time source,
// kept in step with tempo and time-signature changes, and scheduling the
// owner's function at that time.
#include "kiv_translation.h"
#include "media/miditime/itm_internal.h"
#include "media/miditime/media.h"

#include <cmath>
#include <map>

// The value is held as both ticks and ms, but one side leads: with TIME_FLAGS_FIXED set it is ms
// (or samples for that unit), otherwise ticks. The other side may be stale or never filled, so
// read through time_getms and time_getticks. The clock serves fixed units, the task serves
// tempo-relative ones.
struct _timeobject {
    t_object ob;
    double ticks, ms, samples;
    double lookahead; // stored negated
    t_symbol *unit;
    t_symbol *name;
    // The fixed and bbu-source bits are rewritten by setparse on every successful parse; the rest
    // come from the creation call.
    t_atom_long flags;
    t_object *owner;
    t_clock *clock;
    t_itmclock *task;
    method fn;
    t_symbol *eventlist;
    // Attribute of the owner that mirrors this value in milliseconds; set by time_listen.
    t_symbol *listened;
    // Earliest moment at which time_schedule_limit lets the next call through: scheduler
    // milliseconds for fixed units, source ticks otherwise.
    double nextdue;
    // Not owned. time_schedule_limit stores it so that time_tick can work out the following
    // interval the same way.
    t_timeobject *quantize;
    char defer;
    char listening;
    // Set while a rate-limited call is parked on the clock or task; until it clears, further
    // time_schedule_limit calls return at once.
    char waiting;
    // Meaningful only while TIME_FLAGS_BBUSOURCE is set.
    t_atom_long bars, beats, units;
    t_symbol *clocksource; // its thing may hold a setclock object
    // First argument of the function for limited and tick calls; time_new makes it the owner
    // itself.
    void *uservalue;
    // Owned: replaced in minimum_set and freed in time_free.
    t_atomarray *positiveminimum;
    // Where the fixed-unit clock is pending: its due time on the scheduler or
    // its setclock object.
    char pending;
    double due;
    // The object the clock was really armed on. It is kept because the symbol in clocksource may
    // be bound to something else by the time the clock has to be unset; null means the main
    // scheduler.
    t_object *setclock;
};

namespace media
{
namespace
{

t_kivclass *s_timeclass = nullptr;
t_kivclass *s_ifaceclass = nullptr;

// The owner's time objects and its source, under "time" in its obex.
struct t_itm_interface {
    // Must stay first: interface_of casts the t_object pointer found in the obex straight to this
    // type.
    t_object ob;
    // Created in interface_of and deleted in iface_free. It does not own the time objects it
    // points to.
    std::map<t_symbol *, t_timeobject *> *objects;
    t_itm *source;
};

// Finds the owner's interface or, with create, makes it on first need. The source name counts only
// at creation: an interface that exists keeps its source, and changing that is the work of
// transport_set.
t_itm_interface *interface_of(t_object *owner, bool create, t_symbol *sourcename = nullptr)
{
    t_object *found = nullptr;
    if (owner && object_obex_lookup(owner, gensym("time"), &found) == 0 && found)
        return reinterpret_cast<t_itm_interface *>(found);
    if (!create || !owner)
        return nullptr;
    auto *i = static_cast<t_itm_interface *>(object_alloc(s_ifaceclass));
    i->objects = new std::map<t_symbol *, t_timeobject *>;
    i->source = itm_getfromarg(owner, sourcename);
    // This reference is held until iface_free, or until transport_set swaps the source.
    itm_reference(i->source);
    object_obex_store(owner, gensym("time"), &i->ob);
    return i;
}

void iface_free(t_itm_interface *i)
{
    // Time objects can outlive the interface. With the owner cleared, source_of falls back to the
    // global source for them and the paths that check the owner skip it.
    for (auto &[name, t] : *i->objects)
        t->owner = nullptr;
    delete i->objects;
    itm_dereference(i->source);
}

// Looked up on each call rather than cached in the time object, so a switch made by transport_set
// takes effect for all of the owner's time objects at once.
t_itm *source_of(t_timeobject *x)
{
    t_itm_interface *i = interface_of(x->owner, false);
    return i ? i->source : itm_getglobal();
}

bool fixed(t_timeobject *x)
{
    return x->flags & TIME_FLAGS_FIXED;
}

// Resolves the name at the time of use. An unbound name, or one bound to another kind of object,
// gives null, which callers treat as the main scheduler.
t_setclock *setclock_of(t_timeobject *x)
{
    t_object *o = (x->clocksource && x->clocksource != gensym("")) ? x->clocksource->thing : nullptr;
    return (o && object_classname(o) == gensym("setclock")) ? reinterpret_cast<t_setclock *>(o) : nullptr;
}

double scheduler_now()
{
    double t = 0;
    clock_getftime(&t);
    return t;
}

// Arms the fixed-unit clock and records where and for when, so that time_stop and time_setclock
// can undo or move it. Objects made without TIME_FLAGS_USECLOCK have no clock, and the call does
// nothing.
void clock_delay(t_timeobject *x, double ms)
{
    if (!x->clock)
        return;
    t_setclock *sc = setclock_of(x);
    setclock_fdelay(sc, x->clock, ms);
    x->pending = 1;
    x->setclock = reinterpret_cast<t_object *>(sc);
    // Due time is measured on the same time base the clock runs on; time_setclock subtracts a
    // reading of that base later.
    x->due = (sc ? setclock_fgettime(sc) : scheduler_now()) + ms;
}

void clock_fire(t_timeobject *x)
{
    // Cleared before the function runs: the function may schedule again, and clearing afterwards
    // would erase the new pending mark.
    x->pending = 0;
    if (x->flags & TIME_FLAGS_TICKFN)
        time_tick(x);
    else if (x->fn && x->owner)
        method_as<void (*)(t_object *)>(x->fn)(x->owner);
}

// Counterpart of clock_fire for tempo-relative units. Without TIME_FLAGS_TICKFN the two pass
// different arguments: the clock passes the owner alone, the task passes the owner, a null and the
// time object.
void task_fire(t_object *, void *, t_object *object)
{
    auto *x = reinterpret_cast<t_timeobject *>(object);
    if (x->flags & TIME_FLAGS_TICKFN)
        time_tick(x);
    else if (x->fn && x->owner)
        method_as<void (*)(t_object *, void *, t_timeobject *)>(x->fn)(x->owner, nullptr, x);
}

void update_listened(t_timeobject *x)
{
    if (x->listened && x->owner)
        object_attr_setfloat(x->owner, x->listened, time_getms(x));
}

// Parses atoms into the object; -1 leaves it as it was.
long setparse(t_timeobject *x, long argc, t_atom *argv)
{
    // Everything is parsed into locals and stored only after the checks, so a refused value leaves
    // the object untouched.
    t_itm *src = source_of(x);
    double ticks = 0, ms = 0;
    t_symbol *unit = nullptr;
    t_itm_bbu bbu = {0, 0, 0};
    long bbuflag = 0;
    const long flags = long(x->flags);
    if (itm_parse(src, argc, argv, flags, &ticks, &ms, &unit, &bbu, &bbuflag) != 0)
        return -1;
    if (x->flags & TIME_FLAGS_POSITIVE) {
        if (ticks < 0 && ms < 0)
            return -1;
        if (x->positiveminimum) {
            long mc = 0;
            t_atom *mv = nullptr;
            atomarray_getatoms(x->positiveminimum, &mc, &mv);
            // Shallow scratch copies for itm_compare_times, which reads just ticks, ms and unit.
            // Their pointers still belong to x, so nothing in them may be freed.
            _timeobject min = *x, val = *x;
            min.positiveminimum = nullptr;
            // A minimum that cannot be parsed is ignored. Otherwise a smaller value is refused:
            // with a minimum of 10 ms, a new value of 5 ms compares as -1 and setparse returns -1.
            if (itm_parse(src, mc, mv, flags, &min.ticks, &min.ms, &min.unit, nullptr, nullptr) == 0) {
                val.ticks = ticks;
                val.ms = ms;
                val.unit = unit;
                if (itm_compare_times(src, &val, &min) < 0)
                    return -1;
            }
        }
    }
    x->ticks = ticks;
    x->ms = ms;
    x->unit = unit;
    // The flag follows the unit, so one assignment can move the object from the clock to the task
    // or back.
    if (itm_isunitfixed(unit)) {
        x->flags |= TIME_FLAGS_FIXED;
        if (unit == gensym("samples"))
            x->samples = itm_mstosamps(src, ms);
    } else {
        x->flags &= ~t_atom_long(TIME_FLAGS_FIXED);
    }
    // The bars, beats and units are kept beside the ticks because their length in ticks depends on
    // the time signature; timesig_changed and time_getticks recompute from them.
    if (bbuflag) {
        x->flags |= TIME_FLAGS_BBUSOURCE;
        x->bars = bbu.bars;
        x->beats = bbu.beats;
        x->units = bbu.units;
    } else {
        x->flags &= ~t_atom_long(TIME_FLAGS_BBUSOURCE);
    }
    return 0;
}

// Permanent tempo-relative objects are put back on the task whenever their value changes; fixed
// ones are left alone.
void reschedule_permanent(t_timeobject *x)
{
    if ((x->flags & TIME_FLAGS_PERMANENT) && !fixed(x))
        time_mayschedule(x, nullptr);
}

// Time-signature change: a value given in bars, beats and units follows the
// new grid (a location only while the position has not passed it).
void timesig_changed(t_timeobject *x)
{
    if (!(x->flags & TIME_FLAGS_BBUSOURCE))
        return;
    t_itm *src = source_of(x);
    const bool location = x->flags & TIME_FLAGS_LOCATION;
    if (location) {
        double b = 0, be = 0, u = 0;
        itm_tickstobarbeatunits(src, &b, &be, &u, 1, itm_getticks(src));
        // Compares field by field, bars first. With the position at 3.2.100, a location of 3.1.240
        // has passed, since the bars are equal and beat 2 is beyond beat 1, so it keeps its old
        // ticks.
        const bool passed = b > double(x->bars) || (b == double(x->bars) && be > double(x->beats)) ||
                            (b == double(x->bars) && be == double(x->beats) && u > double(x->units));
        if (passed)
            return;
    }
    itm_barbeatunitstoticks(src, double(x->bars), double(x->beats), &x->ticks, location, double(x->units));
    x->ms = itm_tickstoms(src, x->ticks);
    if (fixed(x))
        update_listened(x);
    else
        reschedule_permanent(x);
}

void time_notify(t_timeobject *x, t_symbol *, t_symbol *msg, void *, void *data)
{
    if (msg == gensym("attr_modified")) {
        auto *name = data ? static_cast<t_symbol *>(object_method(data, gensym("getname"))) : nullptr;
        // A tempo change alters the millisecond length of a tempo-relative value, so the mirrored
        // attribute has to be written again.
        if (name == gensym("tempo"))
            update_listened(x);
    } else if (msg == gensym("timesigchanged")) {
        timesig_changed(x);
    } else if (msg == gensym("schedresumed")) {
        // Drops the mark of a parked call, so that time_schedule_limit accepts calls again.
        x->waiting = 0;
    }
}

void *time_getowner_method(t_timeobject *x)
{
    return x->uservalue;
}

// Hands out a newly allocated copy of the stored atoms; a single 0.0 stands for having no minimum.
long minimum_get(t_timeobject *x, void *, long *argc, t_atom **argv)
{
    long mc = 0;
    t_atom *mv = nullptr;
    if (x->positiveminimum)
        atomarray_getatoms(x->positiveminimum, &mc, &mv);
    const long n = mc ? mc : 1;
    *argv = static_cast<t_atom *>(sysmem_newptr(long(sizeof(t_atom) * size_t(n))));
    *argc = n;
    if (mc)
        for (long i = 0; i < mc; ++i)
            (*argv)[i] = mv[i];
    else
        atom_setfloat(*argv, 0);
    return 0;
}

long minimum_set(t_timeobject *x, void *, long argc, t_atom *argv)
{
    if (!(x->flags & TIME_FLAGS_POSITIVE) || argc < 1)
        return -1;
    double ticks = 0, ms = 0;
    t_symbol *unit = nullptr;
    // The positive flag is masked out because itm_parse would raise a negative value to 0 under
    // it.
    if (itm_parse(source_of(x), argc, argv, long(x->flags & ~t_atom_long(TIME_FLAGS_POSITIVE)), &ticks, &ms, &unit,
                  nullptr, nullptr) != 0)
        return -1;
    // Only the side that belongs to the unit is tested, as the other may be unset. Zero or a
    // negative value removes the minimum.
    const bool positive = itm_isunitfixed(unit) ? ms > 0 : ticks > 0;
    if (x->positiveminimum)
        object_free(x->positiveminimum);
    x->positiveminimum = nullptr;
    if (positive) {
        x->positiveminimum = atomarray_new(argc > 64 ? 64 : argc, argv);
        long vc = 0;
        t_atom *vv = nullptr;
        // The current value is written out and set again, which sends it through setparse and its
        // test against the new minimum. itm_format allocates the atoms, so they are freed here.
        itm_format(source_of(x), long(x->flags), x->unit, &vc, &vv, x->ms, x->ticks);
        time_setvalue(x, nullptr, vc, vv);
        sysmem_freeptr(vv);
    }
    return 0;
}

void *time_alloc()
{
    return object_alloc(s_timeclass);
}

void time_free(t_timeobject *x)
{
    // An object whose name was taken over has had its owner cleared in time_new_custom, so it
    // finds no interface here and cannot erase the entry of its successor.
    if (t_itm_interface *i = interface_of(x->owner, false))
        i->objects->erase(x->name);
    if (x->listening)
        object_detach_byptr(&x->ob, &source_of(x)->ob);
    // The clock is unset before it is freed. time_stop also unsets the task, which was created
    // together with the clock and is freed next.
    if (x->clock) {
        time_stop(x);
        clock_free(x->clock);
    }
    if (x->task)
        object_free(&x->task->ob);
    if (x->positiveminimum)
        object_free(x->positiveminimum);
}

// ---------------------------------------------------------------- attributes of the owner

t_timeobject *named_by_attr(t_object *owner, void *attr)
{
    auto *name = static_cast<t_symbol *>(object_method(attr, gensym("getname")));
    // A time attribute and its time object share one name, so this lookup settles the plain case.
    t_timeobject *x = time_getnamed(owner, name);
    if (!x && name) {
        // An optional attribute: its time attribute is named by "timeobj".
        t_symbol *of = object_attr_attr_getsym(owner, name, gensym("timeobj"));
        x = of ? time_getnamed(owner, of) : nullptr;
    }
    return x;
}

// Prepares the result for the single-value getters: the caller's buffer is reused when there is
// one, otherwise one atom is allocated.
long one(long *argc, t_atom **argv)
{
    if (!*argc || !*argv)
        *argv = static_cast<t_atom *>(sysmem_newptr(sizeof(t_atom)));
    *argc = 1;
    return 0;
}

long timeattr_get(t_object *owner, void *attr, long *argc, t_atom **argv)
{
    t_timeobject *x = named_by_attr(owner, attr);
    if (!x) {
        one(argc, argv);
        atom_setlong(*argv, 0);
        return 0;
    }
    long n = 0;
    t_atom *a = nullptr;
    // Both readings are passed, brought up to date by the getters, and itm_format uses the one its
    // unit needs. The caller's buffer is then replaced, since the result may be longer than it.
    itm_format(source_of(x), long(x->flags), x->unit, &n, &a, time_getms(x), time_getticks(x));
    if (*argc && *argv)
        sysmem_freeptr(*argv);
    *argc = n;
    *argv = a;
    return 0;
}

long timeattr_set(t_object *owner, void *attr, long argc, t_atom *argv)
{
    // Returns 0 even when the value is refused; the old one then simply stays.
    if (t_timeobject *x = named_by_attr(owner, attr))
        if (setparse(x, argc, argv) == 0) {
            reschedule_permanent(x);
            update_listened(x);
        }
    return 0;
}

long lookahead_get(t_object *owner, void *attr, long *argc, t_atom **argv)
{
    t_timeobject *x = named_by_attr(owner, attr);
    one(argc, argv);
    // Sign is flipped here and in lookahead_set, so users see the positive number they typed.
    atom_setfloat(*argv, x ? -x->lookahead : 0);
    return 0;
}

long lookahead_set(t_object *owner, void *attr, long argc, t_atom *argv)
{
    if (t_timeobject *x = named_by_attr(owner, attr); x && argc)
        x->lookahead = -atom_getfloat(argv);
    return 0;
}

long defer_get(t_object *owner, void *attr, long *argc, t_atom **argv)
{
    t_timeobject *x = named_by_attr(owner, attr);
    one(argc, argv);
    atom_setfloat(*argv, x ? x->defer : 0);
    return 0;
}

long defer_set(t_object *owner, void *attr, long argc, t_atom *argv)
{
    if (t_timeobject *x = named_by_attr(owner, attr); x && argc)
        x->defer = atom_getfloat(argv) != 0;
    return 0;
}

long eventlist_get(t_object *owner, void *attr, long *argc, t_atom **argv)
{
    t_timeobject *x = named_by_attr(owner, attr);
    one(argc, argv);
    atom_setsym(*argv, x ? x->eventlist : gensym(""));
    return 0;
}

long eventlist_set(t_object *owner, void *attr, long argc, t_atom *argv)
{
    if (t_timeobject *x = named_by_attr(owner, attr); x && argc)
        x->eventlist = atom_getsym(argv);
    return 0;
}

long transport_get(t_object *owner, void *, long *argc, t_atom **argv)
{
    one(argc, argv);
    t_itm_interface *i = interface_of(owner, false);
    t_symbol *name = i && i->source ? itm_getname(i->source) : gensym("");
    // The master clock's internal name is shown to users as a readable default.
    if (name == gensym("__masterclock__"))
        name = gensym("<default>");
    atom_setsym(*argv, name);
    return 0;
}

long transport_set(t_object *owner, void *, long argc, t_atom *argv)
{
    t_symbol *name = argc ? atom_getsym(argv) : gensym("");
    t_itm_interface *i = interface_of(owner, false);
    // Without an interface there are no time objects to move, so creating it on the named source
    // is enough.
    if (!i) {
        interface_of(owner, true, name);
        return 0;
    }
    t_itm *next = itm_getfromarg(owner, name);
    if (next == i->source)
        return 0;
    // The new source is referenced before anything moves, and the old one is released only at the
    // end, because tasks and attachments still point to it during the loop.
    itm_reference(next);
    t_itm *old = i->source;
    for (auto &[n, x] : *i->objects) {
        if (x->task)
            itmclock_unset(x->task);
        if (x->listening) {
            object_detach_byptr(&x->ob, &old->ob);
            object_attach_byptr(&x->ob, &next->ob);
        }
    }
    // Must come between the two loops: tasks are withdrawn while the old source is current, and
    // the owner's "reschedule" has to find the new one through source_of.
    i->source = next;
    for (auto &[n, x] : *i->objects)
        object_method(owner, gensym("reschedule"), x);
    itm_dereference(old);
    return 0;
}

void add_optional(t_kivclass *c, const char *attr, const char *type, const char *label, const char *style,
                  const char *of, method get, method set)
{
    class_addattr(c, attribute_new(attr, gensym(type), 0, get, set));
    class_attr_addattr_format(c, attr, "label", gensym("symbol"), 0, "s", gensym(label));
    if (style)
        class_attr_addattr_parse(c, attr, "style", gensym("symbol"), 0, style);
    class_attr_addattr_parse(c, attr, "category", gensym("symbol"), 0, "Timing");
    // Records which time attribute this one belongs to; named_by_attr follows it to reach the time
    // object.
    class_attr_addattr_parse(c, attr, "timeobj", gensym("symbol"), 0, of);
}

} // namespace

void time_initclass()
{
    // Repeated calls are harmless: the class pointer is set last and marks the work as done.
    if (s_timeclass)
        return;
    t_kivclass *i = class_new("itm_interface", nullptr, as_method(iface_free), long(sizeof(t_itm_interface)),
                              nullptr, 0, 0);
    class_register(gensym("nobox"), i);
    s_ifaceclass = i;
    t_kivclass *c = class_new("time", nullptr, as_method(time_free), long(sizeof(_timeobject)), nullptr, 0, 0);
    class_addmethod(c, as_method(time_getowner_method), "getowner", A_CANT, 0);
    class_addmethod(c, as_method(time_notify), "notify", A_CANT, 0);
    class_addmethod(c, as_method(timesig_changed), "timesigchanged", A_CANT, 0);
    class_addattr(c, attribute_new("positiveminimum", gensym("atom"), 0, as_method(minimum_get),
                                   as_method(minimum_set)));
    class_register(gensym("nobox"), c);
    s_timeclass = c;
}

} // namespace media

using namespace media;

extern "C" {

void class_time_addattr(t_kivclass *c, const char *name, const char *label, long flags)
{
    itm_initclass();
    class_addattr(c, attribute_new(name, gensym("atom"), 0, as_method(timeattr_get), as_method(timeattr_set)));
    class_attr_addattr_parse(c, name, "style", gensym("symbol"), 0, "time");
    if (label)
        class_attr_addattr_format(c, name, "label", gensym("symbol"), 0, "s", gensym(str_tr(label)));
    // Bit 0x2 is tested first, so the tempo-relative list wins if both bits are given.
    const char *units = (flags & 0x2)   ? "ticks bars.beats.units notevalues"
                        : (flags & 0x4) ? "ms hh:mm:ss hz samples"
                                        : "ms hh:mm:ss ticks bars.beats.units notevalues hz samples";
    class_attr_addattr_parse(c, name, "units", gensym("atom"), 0, units);
    class_attr_addattr_parse(c, name, "category", gensym("symbol"), 0, "Timing");
    // The optional attributes have fixed names that do not derive from the time attribute's name,
    // so one class can tie each of them to one time attribute.
    if (flags & 0x8) {
        add_optional(c, "lookahead", "float64", "Lookahead", nullptr, name, as_method(lookahead_get),
                     as_method(lookahead_set));
        class_attr_addattr_parse(c, "lookahead", "invisible", gensym("long"), 0, "1");
    }
    if (flags & 0x20)
        add_optional(c, "defer", "float64", "Defer", "onoff", name, as_method(defer_get), as_method(defer_set));
    if (flags & 0x100)
        add_optional(c, "transport", "symbol", "Transport", nullptr, name, as_method(transport_get),
                     as_method(transport_set));
    if (flags & 0x200)
        add_optional(c, "eventlist", "symbol", "Event List", nullptr, name, as_method(eventlist_get),
                     as_method(eventlist_set));
}

// Creates the object, enters it under its name in the owner's interface and attaches it to the
// source. Without an owner there is no interface and the result is null.
t_timeobject *time_new_custom(t_object *owner, t_symbol *name, method fn, long flags, void *value)
{
    itm_initclass();
    t_itm_interface *i = interface_of(owner, true);
    if (!i)
        return nullptr;
    auto *x = static_cast<t_timeobject *>(time_alloc());
    x->owner = owner;
    x->name = name;
    x->fn = fn;
    x->flags = flags;
    x->uservalue = value;
    x->unit = (flags & TIME_FLAGS_TICKSONLY) ? gensym("ticks") : gensym("ms");
    x->eventlist = gensym("");
    x->clocksource = gensym("");
    object_register(gensym("nobox"), symbol_unique(), &x->ob);
    // A second object under the same name takes over the entry. The earlier one is not freed, only
    // cut off from the owner.
    if (auto it = i->objects->find(name); it != i->objects->end())
        it->second->owner = nullptr;
    (*i->objects)[name] = x;
    // Told of the source's tempo and time-signature changes.
    object_attach_byptr(&x->ob, &i->source->ob);
    x->listening = 1;
    // Both are made up front because a later value may switch between fixed and tempo-relative
    // units. Without this flag the object just holds a value, and scheduling it does nothing.
    if (flags & TIME_FLAGS_USECLOCK) {
        x->clock = clock_new(x, as_method(clock_fire));
        x->task = itmclock_new(owner, &x->ob, task_fire, value, (flags & TIME_FLAGS_PERMANENT) ? 1 : 0);
    }
    return x;
}

t_timeobject *time_new(t_object *owner, t_symbol *name, method fn, long flags)
{
    return time_new_custom(owner, name, fn, flags, owner);
}

t_timeobject *time_getnamed(t_object *owner, t_symbol *name)
{
    t_itm_interface *i = interface_of(owner, false);
    if (!i || !name)
        return nullptr;
    auto it = i->objects->find(name);
    return it == i->objects->end() ? nullptr : it->second;
}

// Gives back the value passed at creation, which is the owner only for objects made by time_new.
void *time_getowner(t_timeobject *x)
{
    return x ? x->uservalue : nullptr;
}

t_itm *time_getitm(t_timeobject *x)
{
    return x ? source_of(x) : nullptr;
}

long time_setvalue(t_timeobject *x, t_symbol *selector, long argc, t_atom *argv)
{
    if (!x)
        return -1;
    // Holds 63 atoms including the selector; anything beyond that is dropped.
    t_atom a[63];
    long n = 0;
    // A message such as "4n" arrives with its text as the selector, so it is put back as the first
    // atom; "list" and the empty symbol carry no value.
    if (selector && selector != gensym("list") && selector != gensym(""))
        atom_setsym(&a[n++], selector);
    for (long i = 0; i < argc && n < 63; ++i)
        a[n++] = argv[i];
    // Rescheduling, mirroring and the attribute's change notice happen only for an accepted value.
    if (setparse(x, n, a) != 0)
        return -1;
    reschedule_permanent(x);
    update_listened(x);
    if (x->owner && x->name)
        object_attr_touch(x->owner, x->name);
    return 0;
}

double time_getticks(t_timeobject *x)
{
    if (!x)
        return 0;
    // Values shown in bars, beats and units are recomputed against the present time signature on
    // each read, and the stored ticks are refreshed with them. Zero ticks are left as they are.
    if (x->ticks != 0 && (x->flags & TIME_FLAGS_BBUSOURCE) &&
        (x->unit == gensym("bbu") || x->unit == gensym("bars.beats.units")))
        itm_barbeatunitstoticks(source_of(x), double(x->bars), double(x->beats), &x->ticks,
                                (x->flags & TIME_FLAGS_LOCATION) != 0, double(x->units));
    return x->ticks;
}

double time_getms(t_timeobject *x)
{
    if (!x)
        return 0;
    // Computed at the present tempo on each call: 480 ticks are 500 ms at tempo 120 and 1000 ms at
    // tempo 60.
    if (!fixed(x))
        return itm_tickstoms(source_of(x), time_getticks(x));
    // The sample count leads, so ms follows the sampling rate: 44100 samples are 1000 ms at 44100
    // Hz but 918.75 ms at 48000 Hz.
    if (x->unit == gensym("samples"))
        x->ms = itm_sampstoms(source_of(x), x->samples);
    return x->ms;
}

t_symbol *time_getunit(t_timeobject *x)
{
    return x ? x->unit : nullptr;
}

void time_schedule(t_timeobject *x, t_timeobject *quantize)
{
    if (!x)
        return;
    if (fixed(x)) {
        clock_delay(x, time_getms(x));
        return;
    }
    if (!x->task)
        return;
    t_itm *src = source_of(x);
    // A permanent location is an absolute position on the source; everything else is a delay from
    // the current position.
    if ((x->flags & TIME_FLAGS_LOCATION) && (x->flags & TIME_FLAGS_PERMANENT))
        itmclock_set(x->task, src, nullptr, time_getticks(x));
    else if (!quantize)
        itmclock_delay(x->task, src, nullptr, 0, time_getticks(x));
    else
        itmclock_delay(x->task, src, nullptr, time_getticks(quantize), time_calcquantize(x, src, quantize));
}

void time_mayschedule(t_timeobject *x, t_timeobject *quantize)
{
    if (!x)
        return;
    // Lets the owner veto: a zero answer to "canschedule" leaves the object unscheduled.
    if ((x->flags & TIME_FLAGS_CHECKSCHEDULE) && x->owner &&
        !object_method(x->owner, gensym("canschedule"), x->name))
        return;
    time_schedule(x, quantize);
}

void time_now(t_timeobject *x, t_timeobject *quantize)
{
    if (!x)
        return;
    if (fixed(x)) {
        clock_delay(x, 0);
        return;
    }
    if (!x->task)
        return;
    t_itm *src = source_of(x);
    if ((x->flags & TIME_FLAGS_LOCATION) && (x->flags & TIME_FLAGS_PERMANENT)) {
        itmclock_set(x->task, src, nullptr, 0);
    } else if (quantize) {
        // With the ticks at 0, time_calcquantize returns just the distance to the next grid point;
        // the zero also keeps time_getticks from recomputing them. The real value is put back
        // right after.
        const double v = x->ticks;
        x->ticks = 0;
        const double q = time_calcquantize(x, src, quantize);
        x->ticks = v;
        itmclock_delay(x->task, src, nullptr, time_getticks(quantize), q);
    } else {
        itmclock_delay(x->task, src, nullptr, 0, 0);
    }
}

// Withdraws whatever is pending on the clock and the task; it may be called when nothing is.
void time_stop(t_timeobject *x)
{
    if (!x)
        return;
    if (x->clock && x->pending) {
        setclock_unset(reinterpret_cast<t_setclock *>(x->setclock), x->clock);
        x->pending = 0;
    }
    if (x->task)
        itmclock_unset(x->task);
}

static void call_limited(t_timeobject *x, double interval)
{
    if (!x->fn)
        return;
    // Tempo-relative units pass the interval in ticks as a fourth argument, fixed units pass
    // three, so the function's signature has to suit the units in use.
    if (fixed(x))
        method_as<void (*)(void *, long, t_timeobject *)>(x->fn)(x->uservalue, x->defer, x);
    else
        method_as<void (*)(void *, long, t_timeobject *, double)>(x->fn)(x->uservalue, x->defer, x,
                                                                              interval);
}

// Limits how often the function runs. With a value of 100 ms and nothing outstanding, a call at
// 1000 runs at once and sets nextdue to 1100, one at 1030 arms the clock for 70 ms, and one at
// 1060 is absorbed because a call is already waiting.
void time_schedule_limit(t_timeobject *x, t_timeobject *quantize)
{
    if (!x || x->waiting)
        return;
    if (fixed(x)) {
        const double now = scheduler_now();
        if (now >= x->nextdue) {
            x->nextdue = now + time_getms(x);
            call_limited(x, 0);
            x->waiting = 0;
        } else {
            x->waiting = 1;
            clock_delay(x, x->nextdue - now);
        }
        return;
    }
    t_itm *src = source_of(x);
    const double interval = quantize ? time_calcquantize(x, src, quantize) : time_getticks(x);
    x->quantize = quantize;
    const double pos = itm_getticks(src);
    // The source has jumped back. With nextdue at 9600, an interval of 480 and the position now 0,
    // waiting would last the whole 9600 ticks; pulling nextdue to the position makes the call run
    // now.
    if (pos < x->nextdue - interval)
        x->nextdue = pos;
    if (pos >= x->nextdue) {
        call_limited(x, interval);
        x->waiting = 0;
        x->nextdue = pos + interval;
    } else if (x->task) {
        x->waiting = 1;
        itmclock_delay(x->task, src, nullptr, quantize ? time_getticks(quantize) : 0, x->nextdue - pos);
    }
}

void time_tick(t_timeobject *x)
{
    if (!x)
        return;
    const bool waited = x->waiting;
    // The waiting mark is still set while the function runs, so a time_schedule_limit call made
    // inside it returns at once.
    if (x->fn)
        method_as<void (*)(void *, long, t_timeobject *)>(x->fn)(x->uservalue, x->defer, x);
    x->waiting = 0;
    // Only a call parked by time_schedule_limit moves nextdue; an ordinary scheduled one leaves
    // the rate limit alone.
    if (!waited)
        return;
    if (fixed(x)) {
        x->nextdue = scheduler_now() + time_getms(x);
    } else {
        t_itm *src = source_of(x);
        x->nextdue = itm_getticks(src) + (x->quantize ? time_calcquantize(x, src, x->quantize) : time_getticks(x));
    }
}

// Returns the delay in ticks that lands near the value on the quantize grid. At position 1000 with
// a value of 480 and a grid of 240, the target 1480 is 6.17 steps, rounds to 6 (1440), and the
// result is 440.
double time_calcquantize(t_timeobject *x, t_itm *src, t_timeobject *quantize)
{
    const double v = x ? time_getticks(x) : 0;
    const double q = quantize ? time_getticks(quantize) : 0;
    if (q == 0)
        return v;
    const double h = itm_getticks(src) + v;
    const double n = h / q;
    double m = std::floor(n);
    const double fraction = n - m;
    // When the grid is coarser than the value, rounding down could land behind the current
    // position, so it rounds up. At position 1000 with value 0 and grid 480, step 2.08 becomes 3
    // and the result is 440.
    if (fraction > 0.49 || (q > v && fraction > 0))
        m += 1;
    const double c = q * m - h;
    return v + c < 0 ? v - c : v + c;
}

void time_listen(t_timeobject *x, t_symbol *attribute)
{
    if (!x)
        return;
    x->listened = attribute;
    update_listened(x);
}

void time_getphase(t_timeobject *x, double *phase, double *slope, double *ticks)
{
    if (phase)
        *phase = 0;
    // For fixed units only the phase is written, as 0; slope and ticks keep what the caller had in
    // them.
    if (!x || fixed(x))
        return;
    t_itm *src = source_of(x);
    const double pos = itm_getticks(src);
    const double v = time_getticks(x);
    if (ticks)
        *ticks = pos;
    // Position 1200 with a value of 480 gives 240 / 480, a phase of 0.5; a zero value would divide
    // by zero, so it gives 0.
    if (phase)
        *phase = v == 0 ? 0 : std::fmod(pos, v) / v;
    // Phase gained per sample, and 0 while the source is stopped.
    if (slope)
        *slope = itm_getstate(src) && v != 0 ? 1.0 / itm_tickstosamps(src, v) : 0;
}

void time_setclock(t_timeobject *x, t_symbol *setclock)
{
    if (!x)
        return;
    double remaining = -1;
    if (x->clock && x->pending) {
        auto *old = reinterpret_cast<t_setclock *>(x->setclock);
        // The remaining time is read on the old time base before the switch, then armed again on
        // the new one: due at 1500 with the old clock at 1200 leaves 300 ms. An overdue clock
        // gives a negative number and is not armed again.
        remaining = x->due - (old ? setclock_fgettime(old) : scheduler_now());
        setclock_unset(old, x->clock);
        x->pending = 0;
    }
    x->clocksource = setclock ? setclock : gensym("");
    if (remaining >= 0)
        clock_delay(x, remaining);
}

void time_enable_attributes(t_timeobject *x)
{
    if (!x || !x->owner)
        return;
    const long off = fixed(x) ? 1 : 0;
    // Both settings concern only tempo-relative values, so they are greyed out for fixed units;
    // attributes the owner lacks are skipped.
    for (const char *a : {"quantize", "transport"})
        if (object_attr_get(x->owner, gensym(a)))
            object_attr_setdisabled(x->owner, gensym(a), off);
}

long time_isfixedunit(t_timeobject *x)
{
    return x && fixed(x);
}

long time_iswaiting(t_timeobject *x)
{
    return x ? x->waiting : 0;
}

long itm_compare_times(t_itm *src, t_timeobject *a, t_timeobject *b)
{
    // When the kinds differ, b is converted to the kind of a at the present tempo: 500 ms against
    // 480 ticks at tempo 120 compares as equal.
    const bool af = itm_isunitfixed(a->unit), bf = itm_isunitfixed(b->unit);
    double va, vb;
    if (af == bf) {
        va = af ? a->ms : a->ticks;
        vb = af ? b->ms : b->ticks;
    } else if (af) {
        va = a->ms;
        vb = itm_tickstoms(src, b->ticks);
    } else {
        va = a->ticks;
        vb = itm_mstoticks(src, b->ms);
    }
    return va > vb ? 1 : va < vb ? -1 : 0;
}

} // extern "C"
