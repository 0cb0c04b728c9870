// Schedule calls, schedule queues, the setclock time base and spawned tasks.
#include "kiv_schedule.h"

#include "kernel/object/object_internal.h"
#include "kernel/object/sched_internal.h"
#include "kiv_atoms.h"
#include "kiv_class.h"
#include "kiv_dispatch.h"
#include "kiv_lockfree.h"
#include "kiv_memory.h"
#include "kiv_obex.h"
#include "kiv_object.h"
#include "kiv_oldclass.h"
#include "kiv_outlets.h"
#include "kiv_post.h"
#include "kiv_sched.h"
#include "kiv_symbols.h"
#include "kiv_threads.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace
{

template <class F> method as_method(F f)
{
    return kiv_fn<method>(f);
}

bool carries_magic(void *p)
{
    return p && static_cast<t_tinyobject *>(p)->magic == KIV_OBJECT_MAGIC;
}

// Answers null both when there is nothing to copy and when memory runs out, so callers test argc
// and argv themselves to tell the two apart. The copy is shallow: symbols and objects named in the
// atoms are shared with the caller's array.
t_atom *copy_atoms(short argc, t_atom *argv)
{
    if (argc <= 0 || !argv)
        return nullptr;
    auto *a =
        static_cast<t_atom *>(sysmem_newptr(static_cast<long>(argc) * static_cast<long>(sizeof(t_atom))));
    if (a)
        std::memcpy(a, argv, static_cast<size_t>(argc) * sizeof(t_atom));
    return a;
}

// The clock fields a scheduler reads from other threads are written the
// way the scheduler writes them.
void set_slot(t_clock *c, t_clock **slot)
{
    std::atomic_ref<t_clock **>(c->c_slot).store(slot, std::memory_order_release);
}

// ---------------------------------------------------------------- schedule records

std::once_flag s_schedule_once;
// Null until schedule_classinit has run; schedule_setup drops the call if it is still null after
// that.
t_messlist *s_schedule_list = nullptr;

void schedule_classinit()
{
    std::call_once(s_schedule_once, [] {
        t_symbol *name = gensym("schedule");
        c_setup(nullptr, name, 0, name);
        // A full header: the record carries an "#S" entry so that its clock
        // is made on the receiver's scheduler.
        c_new(name, as_method(schedule_free), sizeof(t_schedulerecord), 0, 1);
        c_install(&s_schedule_list);
        // The scheduler recognises records among the owners of purged clocks
        // by their free method, and hands them back here.
        scheduler_set_schedule_hooks(as_method(schedule_free),
                                     reinterpret_cast<void (*)(void *)>(schedule_purgefree));
    });
}

// Common path of the six schedule calls: a record keeps the call, and a clock on that record makes
// it later. The record lives for one run and is freed by schedule_exec or schedule_execdefer, or
// by schedule_purgefree if the receiver goes first. When memory fails the call is dropped without
// a message.
void schedule_setup(void *receiver, method fn, t_symbol *s, short argc, t_atom *argv, double delay,
                    bool deferred)
{
    schedule_classinit();
    if (!s_schedule_list)
        return;
    auto *r = static_cast<t_schedulerecord *>(c_newobject(s_schedule_list));
    if (!r)
        return;
    r->receiver = receiver;
    r->sel = s;
    r->fn = fn;
    r->count = 0;
    // Both pointers must be null before the first step that can fail, because object_free leads to
    // schedule_free, which frees whatever atoms and clock it finds.
    r->atoms = nullptr;
    r->clock = nullptr;
    auto *owner = static_cast<t_object *>(receiver);
    const bool live = obj_islive(owner);
    // Has to come before clock_new below, which would otherwise choose the clock's scheduler
    // without seeing the entry.
    if (live)
        if (t_scheduler *sched = scheduler_fromobject(owner))
            object_obex_store(r, gensym("#S"), &sched->s_ob);
    if (argc > 0 && argv) {
        r->atoms = copy_atoms(argc, argv);
        if (!r->atoms) {
            object_free(r);
            return;
        }
        r->count = argc;
    }
    if (live)
        object_obex_needsschedpurge_set(owner, 1);
    r->clock = clock_new(r, as_method(deferred ? schedule_execdefer : schedule_exec));
    if (!r->clock) {
        object_free(r);
        return;
    }
    // The receiver, not the record, owns the clock: freeing the receiver
    // purges the clock, and with it the record.
    if (live)
        clock_setowner(r->clock, owner);
    else
        r->clock->c_purgeowner = nullptr;
    // Neither branch leaves the record as the clock's purge owner, so freeing the record needs no
    // search for clocks; schedule_free frees its one clock directly.
    object_obex_needsschedpurge_set(r, 0);
    // Must stay the last step: once the clock is set, the scheduler's thread may run it and free
    // the record, so r can't be touched afterwards.
    clock_fdelay(r->clock, delay < 0 ? 0 : delay);
}

// Turns an absolute time into a delay from now. With the clock at 1200, a time of 1500 gives 300,
// and a time of 1000, already past, gives 0 and so runs as soon as possible.
double delay_until(double time)
{
    double now = 0;
    clock_getftime(&now);
    const double d = time - now;
    return d < 0 ? 0 : d;
}

// ---------------------------------------------------------------- setclock

std::once_flag s_setclock_once;
t_messlist *s_setclock_list = nullptr;
t_messlist s_setclock_newmess = {};
// Guards s_setclocks and the next links. It isn't recursive, so code running under it must not
// make or free a setclock.
std::mutex s_setclocks_lock;
t_setclock *s_setclocks = nullptr; // process-wide list

// The class pointer sits in the sym field of the message list's first entry, hence the cast.
// Before define_setclock has run the list is null and no object counts as a setclock.
bool is_setclock(void *o)
{
    return s_setclock_list && obj_islive(o) &&
           obj_classof(o) == reinterpret_cast<t_kivclass *>(s_setclock_list[0].sym);
}

// Every input to a follower acts on the setclock that owns the name.
t_setclock *target(t_setclock *x)
{
    // One hop is enough: the holder of a name has no master, and setclock_free points the
    // remaining followers at the new holder. Null passes through and stands for the system
    // scheduler.
    return x && x->master ? x->master : x;
}

// Modes that need a repeating tick. Pass and add move only when a message calls setclock_tick, so
// they are never armed again.
bool ticking_mode(t_atom_long mode)
{
    return mode == SETCLOCK_MODE_EXT || mode == SETCLOCK_MODE_INTERP || mode == SETCLOCK_MODE_MUL ||
           mode == SETCLOCK_MODE_SMPTE;
}

t_atom_long mode_of(t_symbol *name)
{
    struct Mode {
        const char *name;
        t_atom_long mode;
    } static const modes[] = {{"", SETCLOCK_MODE_PASS},         {"pass", SETCLOCK_MODE_PASS},
                              {"add", SETCLOCK_MODE_ADD},       {"ext", SETCLOCK_MODE_EXT},
                              {"interp", SETCLOCK_MODE_INTERP}, {"mul", SETCLOCK_MODE_MUL},
                              {"smpte", SETCLOCK_MODE_SMPTE}};
    for (const Mode &m : modes)
        if (std::strcmp(name->name, m.name) == 0)
            return m.mode;
    // setclock_new reports an unknown mode but still makes the object, which can hold the name
    // while ignoring its input.
    return SETCLOCK_MODE_NONE;
}

double scheduler_now()
{
    return clock_returntime();
}

// An object that never took a name has no tick, hence the test. With followed null the tick goes
// on the system scheduler; otherwise it waits in the followed setclock's list and is run by that
// one's run_due.
void arm_tick(t_setclock *x, double delay)
{
    if (!x->tick)
        return;
    setclock_fdelay(x->followed, x->tick, delay);
}

// Runs every clock requested up to the time base's time, each seeing its own
// requested time as the current time.
void run_due(t_setclock *x)
{
    // The target is saved because x->time is changed for each callback. A callback that sets its
    // clock again counts from its own requested time, so periods don't drift: with now at 12, a
    // clock due at 5 that repeats every 5 runs at 5 and 10 and is left waiting at 15.
    const double now = x->time;
    for (t_clock *c = x->clocks; c && c->c_reqtime <= now; c = x->clocks) {
        x->time = c->c_reqtime;
        // The clock is unlinked before its callback runs, so the callback may set it again or free
        // it. The loop then starts from the head afresh, since the callback may have changed the
        // list.
        x->clocks = c->c_next;
        c->c_next = nullptr;
        set_slot(c, nullptr);
        if (c->c_fun)
            kiv_fn<void (*)(void *)>(c->c_fun)(c->c_owner);
    }
    x->time = now;
}

void update(t_setclock *x, double in)
{
    switch (x->mode) {
    case SETCLOCK_MODE_PASS:
        x->time = in;
        break;
    case SETCLOCK_MODE_ADD:
        break;
    case SETCLOCK_MODE_INTERP: {
        // The position is accumulated in 1/1024ths of a time unit. It is held one unit short of
        // where the last input is expected to lead, so that a late input never finds the time
        // ahead of it: with base 100 and last input 10 the time stops at 109.
        x->accum += x->increment;
        const double limit = x->base + x->lastinput - 1;
        const double t = x->accum / 1024.0;
        x->time = t < limit ? t : limit;
        break;
    }
    case SETCLOCK_MODE_MUL:
        // Each tick adds interval / factor. An interval of 5 with factor 2 adds 2.5 per tick, so
        // this time base runs at half the speed of the one driving it.
        x->time += x->increment;
        x->lastreal = in;
        break;
    case SETCLOCK_MODE_EXT:
    case SETCLOCK_MODE_SMPTE:
        // No outside time source feeds these modes here: a jump of more than
        // half a second moves every pending clock by it, then the time
        // follows the input.
        if (std::fabs(in - x->time) > 500) {
            for (t_clock *c = x->clocks; c; c = c->c_next)
                c->c_reqtime = in - x->time;
        }
        x->time = in;
        break;
    default:
        break;
    }
}

// The time moves first, then the due clocks run, and the tick is armed last, so that a mode or
// interval changed by a callback already counts for the next tick.
void setclock_tick(t_setclock *x)
{
    update(x, setclock_fgettime(x));
    run_due(x);
    if (ticking_mode(x->mode))
        arm_tick(x, x->interval);
}

// Takes the name and starts the mode: for a new setclock and for a
// follower that inherits the name.
void take_name(t_setclock *x)
{
    // An heir was a follower until now and has no tick yet. setclock_free calls this function with
    // s_setclocks_lock held, so nothing called from here may take that lock.
    if (!x->tick)
        x->tick = clock_new(x, as_method(setclock_tick));
    x->name->thing = &x->ob;
    // Worked out again from the mode's name, because setclock_new sets a follower's mode to
    // SETCLOCK_MODE_NONE.
    x->mode = mode_of(x->modename);
    switch (x->mode) {
    case SETCLOCK_MODE_EXT:
    case SETCLOCK_MODE_SMPTE:
        x->time = x->lastreal = 0;
        arm_tick(x, x->interval);
        break;
    case SETCLOCK_MODE_MUL:
        x->time = x->lastreal = scheduler_now();
        x->increment = x->interval / (x->factor == 0 ? 1 : x->factor);
        x->accum = 0;
        arm_tick(x, x->interval);
        break;
    // Interp isn't armed here because it has no rate until setclock_input has measured one; pass
    // and add simply wait for input.
    default:
        break;
    }
}

void *setclock_new(t_symbol *, long ac, t_atom *av)
{
    if (ac < 1 || !av || av[0].type != A_SYM) {
        error("setclock: bad arguments");
        return nullptr;
    }
    auto *x = static_cast<t_setclock *>(c_newobject(s_setclock_list));
    if (!x)
        return nullptr;
    floatin(x, 1);
    x->outlet = outlet_new(x, nullptr);
    x->name = av[0].value.w_sym;
    x->modename = (ac > 1 && av[1].type == A_SYM) ? av[1].value.w_sym : gensym("");
    x->mode = mode_of(x->modename);
    if (x->mode == SETCLOCK_MODE_NONE)
        error("setclock: no mode %s", x->modename->name);
    x->factor = 1;
    if (ac > 2 && (av[2].type == A_LONG || av[2].type == A_FLOAT))
        x->factor = atom_getfloat(av + 2);
    if (x->factor == 0)
        x->factor = 1;
    x->interval = 5;
    x->clocks = nullptr;
    x->tick = nullptr;
    x->followed = x->master = x->next = nullptr;

    // Whatever is bound to the name decides the role. With nothing there, x takes the name; with a
    // setclock, x follows it and has no mode of its own; with another object, x stays idle and
    // leaves the symbol alone.
    t_object *holder = x->name->thing;
    if (holder && !is_setclock(holder)) {
        error("%s in use", x->name->name);
        x->mode = SETCLOCK_MODE_NONE; // takes no part in anything
    } else if (holder) {
        x->master = reinterpret_cast<t_setclock *>(holder);
        x->mode = SETCLOCK_MODE_NONE;
    } else {
        take_name(x);
    }
    std::lock_guard<std::mutex> guard(s_setclocks_lock);
    // Followers and idle objects go on the list too, since setclock_free searches it for heirs and
    // for whoever is driven by the object going away.
    x->next = s_setclocks;
    s_setclocks = x;
    return x;
}

void setclock_free(t_setclock *x)
{
    // The clocks on this time base are no longer set.
    for (t_clock *c = x->clocks, *next = nullptr; c; c = next) {
        // These clocks belong to others, so they are only detached, not freed. The successor is
        // read before the link is cut.
        next = c->c_next;
        c->c_next = nullptr;
        set_slot(c, nullptr);
    }
    x->clocks = nullptr;
    if (x->tick) {
        object_free(x->tick);
        x->tick = nullptr;
    }
    std::lock_guard<std::mutex> guard(s_setclocks_lock);
    for (t_setclock **pp = &s_setclocks; *pp; pp = &(*pp)->next)
        if (*pp == x) {
            *pp = x->next;
            break;
        }
    // A follower whose master goes must not keep pointing at it, and which
    // of them inherits the name: the first found.
    t_setclock *heir = nullptr;
    for (t_setclock *s = s_setclocks; s; s = s->next) {
        if (s->followed == x)
            s->followed = nullptr;
        if (s->master != x)
            continue;
        if (!heir) {
            heir = s;
            heir->master = nullptr;
        } else {
            s->master = heir;
        }
    }
    // The heir's take_name rebinds the symbol itself. Without an heir the symbol is cleared only
    // if x holds it, because a follower or an idle object must not unbind the real holder.
    if (heir)
        take_name(heir);
    else if (x->name && x->name->thing == &x->ob)
        x->name->thing = nullptr;
}

void setclock_input(t_setclock *y, double value)
{
    t_setclock *x = target(y);
    switch (x->mode) {
    case SETCLOCK_MODE_MUL:
        // Zero is ignored because the step is a division by the value. With interval 5, an input
        // of 2 gives steps of 2.5, and an input of 0.5 gives steps of 10.
        if (value != 0) {
            x->factor = value;
            x->increment = x->interval / value;
            x->accum = 0;
            arm_tick(x, 0);
        }
        break;
    case SETCLOCK_MODE_INTERP: {
        // Before a new stretch begins, the clocks of the old one are caught up to one unit short
        // of its end, and the time then steps onto the end. With base 0 and last input 10, clocks
        // up to 9 run now, the new base is 10, and a clock due at 10 waits for the next tick.
        x->time = x->base + x->lastinput - 1;
        run_due(x);
        x->time += 1;
        x->lastinput = value;
        const double now = scheduler_now();
        double elapsed = now - x->lastreal;
        // Two inputs at the same scheduler time would otherwise divide by zero below.
        if (elapsed <= 0)
            elapsed = 1;
        // Assumes the next input will take as long as this one did. An input of 10 that came 100
        // ms after the last, with interval 5, gives 10 * 5 * 1024 / 100 = 512, which is half a
        // unit per tick.
        x->increment = value * x->interval * 1024.0 / elapsed;
        x->accum = x->time * 1024.0;
        x->lastreal = now;
        x->base = x->time;
        arm_tick(x, 0);
        break;
    }
    case SETCLOCK_MODE_ADD:
        x->time += value;
        setclock_tick(x);
        break;
    case SETCLOCK_MODE_PASS:
        // The time is stored before the tick because setclock_tick reads it back through
        // setclock_fgettime and hands it to update.
        x->time = value;
        setclock_tick(x);
        break;
    default:
        break;
    }
}

void setclock_int(t_setclock *x, t_atom_long n)
{
    setclock_input(x, static_cast<double>(n));
}

void setclock_float(t_setclock *x, double f)
{
    setclock_input(x, f);
}

void setclock_set(t_setclock *y, double f)
{
    t_setclock *x = target(y);
    if (x->mode == SETCLOCK_MODE_PASS || x->mode == SETCLOCK_MODE_ADD)
        x->time = f;
    else
        x->time += f;
    setclock_tick(x);
}

void setclock_ft1(t_setclock *y, double f)
{
    t_setclock *x = target(y);
    // Kept between 0.001 and 50000. A tick already armed keeps its delay; the new interval counts
    // from the next time it is armed.
    x->interval = f < 0.001 ? 0.001 : (f > 50000 ? 50000 : f);
    if (x->mode == SETCLOCK_MODE_MUL) {
        // The step grows with the interval, so the speed stays the same: at factor 2, steps of 2.5
        // every 5 become steps of 5 every 10.
        x->increment = x->interval / (x->factor == 0 ? 1 : x->factor);
        x->accum = 0;
    }
}

void setclock_bang(t_setclock *x)
{
    // The master is looked at first because a follower's own mode is SETCLOCK_MODE_NONE, which
    // would otherwise keep it silent. The value still leaves through the follower's own outlet.
    if (x->master)
        outlet_float(x->outlet, x->master->time);
    else if (x->mode != SETCLOCK_MODE_NONE)
        outlet_float(x->outlet, x->time);
}

void setclock_clock(t_setclock *x, t_symbol *s)
{
    // Works on x and not on target(x): a follower returns here, so it can't change what drives its
    // master.
    if (x->mode == SETCLOCK_MODE_NONE)
        return;
    if (!s || !s->name[0]) {
        x->followed = nullptr;
    } else if (is_setclock(s->thing)) {
        x->followed = reinterpret_cast<t_setclock *>(s->thing);
    } else {
        object_error(&x->ob, "%s not a setclock", s->name);
        return;
    }
    if (ticking_mode(x->mode) && x->tick) {
        // The tick may still sit in the old time base's list. It is taken out and set with no
        // delay, so that the new one drives it from its next run.
        clock_unset(x->tick);
        arm_tick(x, 0);
    }
}

void setclock_reset(t_setclock *y, double f)
{
    t_setclock *x = target(y);
    if (x->mode == SETCLOCK_MODE_INTERP)
        x->accum = x->base = x->time = x->lastreal = f;
}

void setclock_assist(t_setclock *, void *, long m, long a, char *s)
{
    if (!s)
        return;
    if (m == 1)
        std::strcpy(s, a == 0 ? " Time Values or Adjustments" : " Time Update Interval");
    else
        std::strcpy(s, " Current Time of Clock (bang Message)");
}

// Run once, by setclock_initclass. It fills s_setclock_list, which setclock_new needs to make an
// object and is_setclock needs to recognise one.
void define_setclock()
{
    t_symbol *name = gensym("setclock");
    s_setclock_newmess.sym = name;
    c_setup(&s_setclock_newmess, name, 0, name);
    setup(&s_setclock_list, as_method(setclock_new), as_method(setclock_free), sizeof(t_setclock), nullptr,
          A_GIMME, 0);
    addint(as_method(setclock_int));
    addfloat(as_method(setclock_float));
    addftx(as_method(setclock_ft1), 1);
    addbang(as_method(setclock_bang));
    addmess(as_method(setclock_set), "set", A_FLOAT, 0);
    addmess(as_method(setclock_clock), "clock", A_DEFSYM, 0);
    addmess(as_method(setclock_reset), "reset", A_DEFFLOAT, 0);
    addmess(as_method(setclock_dblclick), "dblclick", A_CANT, 0);
    addmess(as_method(setclock_assist), "assist", A_CANT, 0);
    addmess(as_method(setclock_delay), "delay", A_CANT, 0);
    addmess(as_method(setclock_fdelay), "fdelay", A_CANT, 0);
    addmess(as_method(setclock_unset), "unset", A_CANT, 0);
    c_install(&s_setclock_list);
}

// ---------------------------------------------------------------- spawned tasks

std::once_flag s_spawn_once;
t_messlist *s_spawn_list = nullptr;

void spawn_classinit()
{
    std::call_once(s_spawn_once, [] {
        t_symbol *name = gensym("spawn");
        c_setup(nullptr, name, 0, name);
        c_new(name, as_method(spawn_free), sizeof(t_spawnrecord), 1, 1);
        c_install(&s_spawn_list);
    });
}

void spawn_queue(t_spawnrecord *x)
{
    if (x->front)
        qelem_front(x->qelem);
    else
        qelem_set(x->qelem);
}

// Steps are run only by the qelem. When a step's wait is over, the clock just queues the next step
// and never calls it from the scheduler.
void spawn_clockfn(t_spawnrecord *x)
{
    spawn_queue(x);
}

} // namespace

extern "C" {

// ---------------------------------------------------------------- schedule calls

void schedule(void *receiver, method fn, t_atom_long time, t_symbol *s, short argc, t_atom *argv)
{
    // This call and schedulef take an absolute time; the other four take a delay, and
    // schedule_setup raises a negative one to 0.
    schedule_setup(receiver, fn, s, argc, argv, delay_until(static_cast<double>(time)), false);
}

void schedulef(void *receiver, method fn, t_symbol *s, short argc, t_atom *argv, double time)
{
    schedule_setup(receiver, fn, s, argc, argv, delay_until(time), false);
}

void schedule_delay(void *receiver, method fn, t_atom_long delay, t_symbol *s, short argc, t_atom *argv)
{
    schedule_setup(receiver, fn, s, argc, argv, static_cast<double>(delay), false);
}

void schedule_fdelay(void *receiver, method fn, t_symbol *s, short argc, t_atom *argv, double delay)
{
    schedule_setup(receiver, fn, s, argc, argv, delay, false);
}

void schedule_defer(void *receiver, method fn, t_atom_long delay, t_symbol *s, short argc, t_atom *argv)
{
    // The last argument makes the clock run schedule_execdefer, so fn is handed to defer and not
    // called from the clock itself.
    schedule_setup(receiver, fn, s, argc, argv, static_cast<double>(delay), true);
}

void schedule_fdefer(void *receiver, method fn, t_symbol *s, short argc, t_atom *argv, double delay)
{
    schedule_setup(receiver, fn, s, argc, argv, delay, true);
}

void schedule_exec(t_schedulerecord *x)
{
    if (!x)
        return;
    // A null receiver is allowed and is passed on to fn as it is. If the test fails, the call is
    // dropped but the record is still freed below.
    if ((!x->receiver || carries_magic(x->receiver)) && x->fn)
        kiv_fn<t_schedulefn>(x->fn)(x->receiver, x->sel, x->count, x->atoms);
    // This also frees the atoms and the clock whose callback is running, so fn must copy any atoms
    // it wants to keep and nothing here may use x afterwards.
    object_free(x);
}

void schedule_execdefer(t_schedulerecord *x)
{
    if (!x)
        return;
    // defer keeps a copy of the atoms of its own, so the record can go now.
    if ((!x->receiver || carries_magic(x->receiver)) && x->fn)
        defer(x->receiver, x->fn, x->sel, x->count, x->atoms);
    object_free(x);
}

void schedule_free(t_schedulerecord *x)
{
    if (!x)
        return;
    if (x->atoms)
        sysmem_freeptr(x->atoms);
    x->atoms = nullptr;
    x->count = 0;
    if (x->clock) {
        t_clock *c = x->clock;
        x->clock = nullptr;
        object_free(c);
    }
}

void schedule_purgefree(t_schedulerecord *x)
{
    if (!x)
        return;
    // The scheduler has taken the clock off its list already; it calls this
    // after letting go of its clock mutex, so the clock can be freed the
    // ordinary way (which also forgets it as a clock of another scheduler).
    if (t_clock *c = x->clock) {
        // Cleared so that schedule_free, reached through object_free(x) below, doesn't free the
        // same clock again.
        x->clock = nullptr;
        set_slot(c, nullptr);
        object_free(c);
    }
    object_free(x);
}

// ---------------------------------------------------------------- schedule queues

t_schedulequeue *schedule_queue_new(void *owner, method fn)
{
    auto *x = static_cast<t_schedulequeue *>(sysmem_newptrclear(sizeof(t_schedulequeue)));
    if (!x)
        return nullptr;
    x->owner = owner;
    x->fn = fn;
    x->queue = lockfreequeue_new(SCHEDULE_QUEUE_SLOTS, 8);
    auto *o = static_cast<t_object *>(owner);
    // The clock runs on the owner's scheduler when the owner is a live object, and otherwise on
    // the global one.
    x->clock = clock_new_withscheduler(x, as_method(schedule_queue_exec),
                                       obj_islive(o) ? scheduler_fromobject(o) : scheduler_getglobal());
    if (!x->queue || !x->clock) {
        if (x->queue) {
            // Two steps are needed here and in schedule_queue_free: lockfreequeue_free releases
            // what the queue holds, and sysmem_freeptr the queue record itself.
            lockfreequeue_free(x->queue);
            sysmem_freeptr(x->queue);
        }
        if (x->clock)
            object_free(x->clock);
        sysmem_freeptr(x);
        return nullptr;
    }
    // Values for an owner that is freed first are never handed to it.
    if (obj_islive(o))
        clock_setowner(x->clock, o);
    return x;
}

t_kiv_err schedule_queue(t_schedulequeue *x, void *value)
{
    if (!x || !x->queue)
        return KIV_ERR_GENERIC;
    // The value goes in before the clock is set, so the run that follows finds it. On an error
    // nothing was queued and the value is still the caller's. Three values pushed before the clock
    // runs are handed over by one run, in a single loop.
    if (lockfreequeue_push(x->queue, &value) != LOCKFREEQUEUE_OK)
        return KIV_ERR_GENERIC;
    if (x->clock)
        clock_fdelay(x->clock, 0);
    return KIV_ERR_NONE;
}

void schedule_queue_exec(t_schedulequeue *x)
{
    if (!x || !x->queue)
        return;
    // The limit ends the run even if fn queues another value each time. Such a push sets the clock
    // again, so what remains is taken by a later run.
    for (int i = 0; i < SCHEDULE_QUEUE_SLOTS; i++) {
        void *value = nullptr;
        if (lockfreequeue_pop(x->queue, &value) != LOCKFREEQUEUE_OK)
            break;
        if (x->fn)
            kiv_fn<void (*)(void *, void *)>(x->fn)(x->owner, value);
    }
}

void schedule_queue_free(t_schedulequeue *x)
{
    if (!x)
        return;
    // The clock goes first so that no scheduler run is set off while the rest is taken apart.
    if (x->clock) {
        object_free(x->clock);
        x->clock = nullptr;
    }
    // Values still waiting are handed to fn here, on the thread that frees the queue, so the owner
    // must still be usable at this point.
    schedule_queue_exec(x);
    if (x->queue) {
        lockfreequeue_free(x->queue);
        sysmem_freeptr(x->queue);
        x->queue = nullptr;
    }
    sysmem_freeptr(x);
}

// ---------------------------------------------------------------- setclock

void setclock_initclass(void)
{
    std::call_once(s_setclock_once, define_setclock);
}

void setclock_fdelay(t_setclock *y, t_clock *c, double delay)
{
    if (!c)
        return;
    t_setclock *x = target(y);
    if (!x) {
        clock_fdelay(c, delay);
        return;
    }
    // A set of the clock still waiting for its scheduler's run would take
    // it back out of this list.
    if (clock_unset_now(c))
        if (t_qelem *q = sched_load(c->c_qelem))
            qelem_unset(q);
    const double when = x->time + delay;
    // The list is kept in order of requested time, as run_due stops at the first clock not yet
    // due. Equal times keep the order in which they were set: with clocks at 10, 20 and 20, a new
    // one for 20 goes last.
    t_clock **pp = &x->clocks;
    while (*pp && (*pp)->c_reqtime <= when)
        pp = &(*pp)->c_next;
    c->c_next = *pp;
    c->c_reqtime = c->c_time = when;
    *pp = c;
    // The slot records which list the clock is in, so that a later unset can find and unlink it
    // without being told the setclock.
    set_slot(c, &x->clocks);
}

void setclock_delay(t_setclock *x, t_clock *c, t_atom_long delay)
{
    setclock_fdelay(x, c, static_cast<double>(delay));
}

void setclock_unset(t_setclock *, t_clock *c)
{
    clock_unset(c);
}

double setclock_fgettime(t_setclock *y)
{
    t_setclock *x = target(y);
    if (!x)
        return clock_returntime();
    // setclock_tick passes this answer to update as its input, so a change to a case here also
    // changes how that mode moves its time.
    switch (x->mode) {
    case SETCLOCK_MODE_INTERP:
        return clock_returntime();
    case SETCLOCK_MODE_EXT:
    case SETCLOCK_MODE_SMPTE:
        return 0;
    default:
        return x->time;
    }
}

void setclock_getftime(t_setclock *x, double *out)
{
    if (out)
        *out = setclock_fgettime(x);
}

t_atom_long setclock_gettime(t_setclock *x)
{
    // The fraction is cut off, so 12.9 gives 12.
    return static_cast<t_atom_long>(setclock_fgettime(x));
}

void setclock_dblclick(t_setclock *x)
{
    if (!x) {
        post("system clock");
        return;
    }
    post("setclock %s at %.4f:", x->name ? x->name->name : "", x->time);
    long i = 0;
    for (t_clock *c = x->clocks; c; c = c->c_next, i++) {
        // The owner may be something other than a live object, so its class name is looked up only
        // after this test.
        t_object *owner = obj_islive(c->c_owner) ? static_cast<t_object *>(c->c_owner) : nullptr;
        post(" %ld time %.4f fun %lx owner %s", i, c->c_reqtime,
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(reinterpret_cast<void *>(c->c_fun))),
             owner ? object_classname(owner)->name : "");
    }
}

// ---------------------------------------------------------------- spawned tasks

t_spawnrecord *spawn_new(void *receiver, method step, method finish, t_symbol *s, short argc, t_atom *argv,
                         short front)
{
    spawn_classinit();
    if (!s_spawn_list)
        return nullptr;
    auto *x = static_cast<t_spawnrecord *>(c_newobject(s_spawn_list));
    if (!x)
        return nullptr;
    x->receiver = receiver;
    x->sel = s;
    x->step = step;
    x->finish = finish;
    x->count = 0;
    x->atoms = nullptr;
    x->front = front ? 1 : 0;
    x->killed = 0;
    x->last = 0;
    // Null before anything is allocated, because the failure path below frees the record through
    // spawn_free, which frees whatever it finds.
    x->qelem = nullptr;
    x->clock = nullptr;
    if (argc > 0 && argv) {
        x->atoms = copy_atoms(argc, argv);
        if (x->atoms)
            x->count = argc;
    }
    x->qelem = qelem_new(x, as_method(spawn_exec));
    x->clock = clock_new(x, as_method(spawn_clockfn));
    if (!x->qelem || !x->clock || (argc > 0 && argv && !x->atoms)) {
        x->finish = nullptr; // it never ran: nothing to finish
        object_free(x);
        return nullptr;
    }
    spawn_queue(x);
    return x;
}

void spawn_kill(t_spawnrecord *x)
{
    // Only a mark: the record is freed, and finish called, when spawn_exec next runs. After a step
    // that answered 5000, that can be five seconds away.
    if (x)
        x->killed = 1;
}

void spawn_exec(t_spawnrecord *x)
{
    if (!x)
        return;
    // All three cases end the task through spawn_free, so finish is still called even though the
    // receiver may be gone.
    if (x->killed || (x->receiver && !obj_islive(x->receiver)) || !x->step) {
        object_free(x);
        return;
    }
    const t_atom_long r = kiv_fn<t_spawnstepfn>(x->step)(x->receiver, x->sel, x->count, x->atoms);
    // The answer decides what follows: negative ends the task, 0 queues the next step at once, and
    // a positive number waits that many milliseconds first. Answers of 0, 250 and -1 give a second
    // step soon, a third after 250 ms, and then the end. It is stored first so that finish can
    // read it from the record.
    x->last = r;
    if (r < 0)
        object_free(x);
    else if (r == 0)
        spawn_queue(x);
    else
        clock_fdelay(x->clock, static_cast<double>(r));
}

void spawn_free(t_spawnrecord *x)
{
    if (!x)
        return;
    // The qelem and clock go before finish is called, so no step can follow it. The atoms go
    // after, since finish still receives them.
    if (x->qelem) {
        qelem_free(x->qelem);
        x->qelem = nullptr;
    }
    if (x->clock) {
        object_free(x->clock);
        x->clock = nullptr;
    }
    if (x->finish)
        kiv_fn<t_spawnfinishfn>(x->finish)(x, x->sel, x->count, x->atoms);
    if (x->atoms)
        sysmem_freeptr(x->atoms);
    x->atoms = nullptr;
}

} // extern "C"
