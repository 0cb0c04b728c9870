// Time sources: a tick position that advances at a tempo, a bar grid, and
// the tasks due at tick positions; and the clock sources that drive them.
#include "media/miditime/itm_internal.h"
#include "media/miditime/media.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace media
{
namespace
{

// Ticks per quarter note, shared by all sources. Each source caches its rates from it in
// calctempo, so a new value reaches those rates only when calctempo next runs; due ticks already
// stored are not rescaled.
double s_resolution = 480.0;
t_kivclass *s_itmclass = nullptr;
t_kivclass *s_clockclass = nullptr;
t_kivclass *s_sourceclass = nullptr;
// Sources by name: every source of a name, one per scheduler.
std::map<t_symbol *, std::vector<t_itm *>> *s_sources = nullptr;
// Clock sources by name. A lookup with create adds a placeholder entry, so a time source can
// attach to a name before anyone provides it.
std::map<t_symbol *, t_itm_clocksource *> *s_clocksources = nullptr;
t_itm_clocksource *s_internal = nullptr;
// The source for the internal clock on the global scheduler. itm_dereference refuses to free it,
// whatever its count.
t_itm *s_global = nullptr;

t_symbol *sym_internal()
{
    static t_symbol *s = gensym("internal");
    return s;
}

bool is_default(t_symbol *s)
{
    // Symbols are unique per string, so comparing pointers is enough. Null, the empty symbol and
    // "<default>" all mean that no name was given.
    return !s || s == gensym("") || s == gensym("<default>");
}

double now_of(t_itm *x)
{
    double t = 0;
    scheduler_gettime(x->scheduler, &t);
    return t;
}

// ---------------------------------------------------------------- clock-source functions

void internal_ticks(t_itm_clocksource *, t_itm *x, double *ticks)
{
    *ticks = x->running ? x->startticks + (now_of(x) - x->starttime) * x->ticksperms : x->startticks;
}
void internal_state(t_itm_clocksource *, t_itm *x, long *state)
{
    *state = long(x->running);
}
void internal_tempo(t_itm_clocksource *, t_itm *x, double *tempo)
{
    *tempo = x->tempo;
}
void internal_timesig(t_itm_clocksource *, t_itm *x, long *n, long *d)
{
    *n = long(x->numerator);
    *d = long(x->denominator);
}
// Asks the object bound to the "dsp" symbol, if it has a getsr method. Zero stands for an unknown
// rate, which itm_getsr turns into its fallback.
void internal_sr(t_itm_clocksource *, t_itm *, double *sr)
{
    *sr = 0;
    if (t_object *dsp = gensym("dsp")->thing; dsp && zgetfn(dsp, gensym("getsr"))) {
        t_atom rv;
        if (object_method_typed(dsp, gensym("getsr"), 0, nullptr, &rv) == 0)
            *sr = atom_getfloat(&rv);
    }
}

// What a clock source nobody provides answers.
void placeholder_ticks(t_itm_clocksource *, t_itm *, double *ticks)
{
    *ticks = 0;
}
void placeholder_state(t_itm_clocksource *, t_itm *, long *state)
{
    *state = 0;
}
void placeholder_tempo(t_itm_clocksource *, t_itm *, double *tempo)
{
    *tempo = 127.0;
}
void placeholder_timesig(t_itm_clocksource *, t_itm *, long *n, long *d)
{
    *n = 4;
    *d = 4;
}

double source_tempo(t_itm *x)
{
    double t = 0;
    if (x->clocksource && x->clocksource->gettempo)
        x->clocksource->gettempo(x->clocksource, x, &t);
    // A missing source, a missing function or a tempo of zero or less all give 120, so calctempo
    // can divide by the result.
    return t > 0 ? t : 120.0;
}

// Caches the rate both ways. At tempo 120 and 480 ticks per quarter, ticksperms is 120 * 480 /
// 60000 = 0.96 and mspertick is about 1.0417. On a running source, startticks and starttime must
// be brought up to date first, or the new rate would also apply to time already elapsed.
void calctempo(t_itm *x)
{
    const double tempo = source_tempo(x);
    x->ticksperms = tempo * s_resolution / 60000.0;
    x->mspertick = 60000.0 / (tempo * s_resolution);
}

bool internal(t_itm *x)
{
    return x->clocksource == s_internal;
}

// ---------------------------------------------------------------- tasks

using Tasks = std::vector<t_itmclock *>;

void insert_sorted(Tasks &l, t_itmclock *t)
{
    // upper_bound places a task after others due at the same tick, so tasks with equal ticks run
    // in the order they were installed.
    auto at = std::upper_bound(l.begin(), l.end(), t->due,
                               [](double due, const t_itmclock *o) { return due < o->due; });
    l.insert(at, t);
}

bool remove_from(Tasks &l, t_itmclock *t)
{
    // Searches by pointer and not by due tick, because a task's due may have been changed while it
    // was in the list.
    auto it = std::find(l.begin(), l.end(), t);
    if (it == l.end())
        return false;
    l.erase(it);
    return true;
}

// A default name leads to the permanent list. Pointers to map elements survive later insertions,
// so the address returned here can be kept in a task's installed field or in x->current until that
// list is erased.
Tasks *list_named(t_itm *x, t_symbol *name, bool create)
{
    if (is_default(name))
        return x->permanent;
    auto it = x->eventlists->find(name);
    if (it != x->eventlists->end())
        return &it->second;
    return create ? &(*x->eventlists)[name] : nullptr;
}

// Relies on the list being sorted by due: the first match is then the earliest. Null means nothing
// is left at or after pos.
t_itmclock *first_at_or_after(Tasks &l, double pos)
{
    for (t_itmclock *t : l)
        if (t->due >= pos)
            return t;
    return nullptr;
}

// The scheduler time of a tick, as a delay from now (not below 0).
void poke(t_itm *x, t_clock *c, double tick)
{
    const double now = now_of(x);
    // The internal clock computes from its anchor: with startticks 0, starttime 1000 and tempo
    // 120, tick 480 falls at 1500 ms, so at 1200 ms the delay is 300. For other clock sources the
    // distance is taken from the position they report now.
    const double at = internal(x) ? (tick - x->startticks) * x->mspertick + x->starttime
                                  : now + (tick - itm_getticks(x)) * x->mspertick;
    // A tick already past gives a negative delay, which is raised to 0 so that the clock fires at
    // once.
    clock_fdelay(c, std::max(0.0, at - now));
}

void poke_regular(t_itm *x)
{
    // With an empty list the clock is left as it was; itm_tick copes with a firing that finds
    // nothing to run.
    if (x->regular->empty())
        return;
    x->regtarget = x->regular->front()->due;
    poke(x, x->regclock, x->regtarget);
}

void poke_permanent(t_itm *x)
{
    // A task due exactly at the position still counts. If none remains, neither the clock nor
    // permtarget is touched.
    if (t_itmclock *t = first_at_or_after(*x->permanent, itm_getticks(x))) {
        x->permtarget = t->due;
        if (x->debug)
            post("pokeperm %.2f ms (@ %.2f)", (t->due - itm_getticks(x)) * x->mspertick, t->due);
        poke(x, x->permclock, t->due);
    }
}

// While intask is nonzero, itm_getticks answers curtaskticks, so the task sees its exact due tick
// even when the clock fired late. Counting and restoring the previous value lets task runs nest.
// Nothing here reads t after its function returns, so the function may install t again.
void run_task(t_itm *x, t_itmclock *t)
{
    ++x->intask;
    const double previous = x->curtaskticks;
    x->curtaskticks = t->due;
    if (t->fn)
        t->fn(t->owner, nullptr, t->object);
    x->curtaskticks = previous;
    --x->intask;
}

void itm_tick(t_itm *x)
{
    if (!itm_getstate(x))
        return;
    // Cleared before the loop, so that a set flag afterwards can only come from a seek made during
    // this firing.
    x->taskseek = 0;
    for (t_atom_long n = 0; n < x->tasklimit; ++n) {
        if (x->regular->empty())
            return;
        t_itmclock *t = x->regular->front();
        // Tasks up to 3 ticks ahead run now instead of costing another clock firing. Anything
        // later becomes the new target, and since the list is sorted nothing behind it needs a
        // look.
        if (t->due > itm_getticks(x) + 3) {
            x->regtarget = t->due;
            poke(x, x->regclock, t->due);
            return;
        }
        // The task leaves the list and is marked uninstalled before it runs. Otherwise a task that
        // sets itself again from its own function would be taken out or erased in the wrong state.
        x->regular->erase(x->regular->begin());
        t->installed = nullptr;
        run_task(x, t);
        // The seek has already moved the due ticks and set the clock for the new front, so going
        // on with this firing would work from an old position.
        if (x->taskseek)
            return;
    }
    // What the limit held back runs in the next firing.
    if (!x->regular->empty())
        clock_fdelay(x->regclock, 0);
}

// Runs the permanent list from p; the task it stopped at, or null at the end.
// *seeked tells that a task moved the position.
t_itmclock *run_permanent(t_itm *x, double p, bool *seeked)
{
    // The limit of the last run is kept as a lower bound, and the new one is p + 1, the latest due
    // tick this run accepts.
    const double previous = x->runlimit;
    x->runlimit = p + 1;
    x->taskseek = 0;
    *seeked = false;
    // Walks by index and reads the size again on each pass, because a task may insert into or
    // remove from this list while it runs.
    for (size_t i = 0; i < x->permanent->size(); ++i) {
        t_itmclock *t = (*x->permanent)[i];
        // The list is sorted, so the first task beyond p + 1 ends the run and is returned for the
        // caller to schedule.
        if (t->due > p + 1) {
            if (x->debug)
                post("task too late (%.2f) > %.2f", t->due, p + 1);
            return t;
        }
        // Picks up a task that fell between two firings. After a run at 480 the limit is 481; in a
        // run at 481.5, a task due at 481.2 is less than a tick behind and past that limit, so it
        // runs, while one at 480.8 was covered before and is skipped.
        if (t->due < p && !(t->due >= p - 1 && t->due >= previous)) {
            if (x->debug)
                post("task too early (%.2f) < %.2f", t->due, p);
            continue;
        }
        if (x->debug)
            post("-> executing task at %.2f", t->due);
        run_task(x, t);
        // Remembered so that update_permanent does not schedule the task that has just run a
        // second time.
        x->lastperm = t;
        // The position has moved, so the rest of the list no longer relates to p. The caller looks
        // for the next task from the new place.
        if (x->taskseek) {
            if (x->debug)
                post("-- seek as a result of executing task");
            *seeked = true;
            return nullptr;
        }
    }
    if (x->debug)
        post("reached END");
    return nullptr;
}

// Unlike itm_tick, this leaves the tasks in their list after running them, so they run again when
// the position comes back to them.
void itm_permtick(t_itm *x)
{
    if (!itm_getstate(x))
        return;
    x->lastperm = nullptr;
    double pos = itm_getticks(x);
    if (x->debug)
        post("permtick cur %.2f sched %.2f\n", pos, x->permtarget);
    // A clock that fires up to 5 ticks late is treated as on time. With a target of 960 and a
    // position of 963.2, the run starts from 960; from 963.2 the task at 960 would be more than a
    // tick behind and be skipped.
    if (x->permtarget >= 0 && pos >= x->permtarget && pos - x->permtarget <= 5)
        pos = x->permtarget;
    bool seeked = false;
    const bool empty = x->permanent->empty();
    t_itmclock *next = run_permanent(x, pos, &seeked);
    // A task may have stopped the source, and then no further firing is set.
    if (!x->running)
        return;
    // Three outcomes: a later task is scheduled directly, a seek makes poke_permanent search from
    // the new position, and a run that reached the end leaves the clock unset.
    if (next) {
        x->permtarget = next->due;
        poke(x, x->permclock, next->due);
    } else if (seeked || empty) {
        poke_permanent(x);
    }
}

// ---------------------------------------------------------------- bar grid

double bar_length(long n, long d)
{
    // In 6/8 with 480 ticks per quarter a bar is 6 * 480 * 4 / 8 = 1440 ticks. The denominator
    // must not be zero; callers replace it by 1 first.
    return double(n) * s_resolution * 4.0 / double(d);
}

double beat_length(long d)
{
    return s_resolution * 4.0 / double(d);
}

// Moves the point from which bars are counted to tick b, keeping the bar number reached there. In
// 4/4 counted from bar 1 at tick 0, b = 4800 gives bar 3, beat 3. It reads the signature in force,
// so a caller that changes the signature must call it beforehand to count the past in the old one.
void move_origin(t_itm *x, double b)
{
    if (b < 0)
        b = 0;
    double bars = 0, beats = 0, units = 0;
    // The old origin lies after b and says nothing about it, so the count starts from tick 0. That
    // conversion is zero-based here, hence the added ones.
    if (x->origin_ticks > b) {
        itm_tickstobarbeatunits_timesig(b, long(x->numerator), long(x->denominator), &bars, &beats, &units,
                                        0);
        x->origin_bar = whole(bars) + 1;
        if (x->resetbarcount) {
            x->origin_beat = 1;
            x->origin_units = 0;
        } else {
            x->origin_beat = whole(beats) + 1;
            x->origin_units = units;
        }
    } else {
        itm_tickstobarbeatunits(x, &bars, &beats, &units, 1, b);
        // With resetbarcount the new origin must be the start of a bar. A bar already under way,
        // past beat 1 or more than 240 units in, counts as finished: bar 3, beat 3 becomes bar 4,
        // beat 1.
        if (x->resetbarcount) {
            if (beats > 1 || units > 240) {
                bars += 1;
            }
            beats = 1;
            units = 0;
        }
        x->origin_bar = whole(bars);
        x->origin_beat = whole(beats);
        x->origin_units = units;
    }
    x->origin_ticks = b;
}

void reset_origin(t_itm *x)
{
    x->origin_ticks = 0;
    x->origin_bar = 1;
    x->origin_beat = 1;
    x->origin_units = 0;
}

// Every permanent task's time object recomputes its ticks.
void update_permanent(t_itm *x)
{
    for (t_itmclock *t : *x->permanent)
        if (t->object && zgetfn(t->object, gensym("timesigchanged")))
            object_method(t->object, gensym("timesigchanged"));
    // The time objects may have changed due in place, while insert_sorted, first_at_or_after and
    // run_permanent all need sorted order. The stable sort keeps the order of tasks due at the
    // same tick.
    std::stable_sort(x->permanent->begin(), x->permanent->end(),
                     [](const t_itmclock *a, const t_itmclock *b) { return a->due < b->due; });
    t_itmclock *first = first_at_or_after(*x->permanent, itm_getticks(x));
    // If the next task is the one run last, it is not scheduled again, since it would fire twice
    // at the same place.
    if (first && first != x->lastperm && x->running) {
        if (x->debug)
            post("about to poke and m_lastperm is %lx", (unsigned long)(uintptr_t)x->lastperm);
        x->permtarget = first->due;
        poke(x, x->permclock, first->due);
    }
}

// ---------------------------------------------------------------- attributes

long tempo_get(t_itm *x, void *, long *argc, t_atom **argv)
{
    // A buffer supplied by the caller is filled; without one an atom is allocated, which then
    // belongs to the caller.
    if (!*argc || !*argv)
        *argv = static_cast<t_atom *>(sysmem_newptr(sizeof(t_atom)));
    *argc = 1;
    atom_setfloat(*argv, source_tempo(x));
    return 0;
}

// The position must be read while the old rate still holds, then stored as the new anchor before
// calctempo. After 1000 ms at 120 the position is 960; a change to 60 keeps it at 960 and goes on
// at 0.48 ticks per ms. Without the anchor, the next second would end at 960 again instead of
// 1440.
long tempo_set(t_itm *x, void *, long argc, t_atom *argv)
{
    if (argc < 1)
        return 0;
    const double v = atom_getfloat(argv);
    if (v <= 0) {
        error("cannot set master clock tempo negative or zero");
        return 0;
    }
    // Compares with the value last set here, which is also kept for clock sources whose tempo is
    // not stored in x->tempo.
    if (v == x->lasttempo)
        return 0;
    const double pos = itm_getticks(x);
    // Other clock sources own their tempo: x->tempo stays as it is, and calctempo below asks the
    // source.
    if (internal(x))
        x->tempo = v;
    x->startticks = pos;
    x->starttime = now_of(x);
    calctempo(x);
    if (x->running) {
        poke_regular(x);
        poke_permanent(x);
    }
    x->lasttempo = v;
    return 0;
}

long sr_get(t_itm *x, void *, long *argc, t_atom **argv)
{
    if (!*argc || !*argv)
        *argv = static_cast<t_atom *>(sysmem_newptr(sizeof(t_atom)));
    *argc = 1;
    atom_setfloat(*argv, itm_getsr(x));
    return 0;
}

// Reports success but stores nothing, which makes sr and externalsync read-only without an error.
long refuse_set(t_itm *, void *, long, t_atom *)
{
    return 0;
}

long externalsync_get(t_itm *x, void *, long *argc, t_atom **argv)
{
    if (!*argc || !*argv)
        *argv = static_cast<t_atom *>(sysmem_newptr(sizeof(t_atom)));
    *argc = 1;
    atom_setlong(*argv, internal(x) ? 0 : 1);
    return 0;
}

// Attaching makes the clock source's notifications arrive in itm_notify. The internal clock keeps
// its state in the time source itself and is never attached.
void attach_clocksource(t_itm *x, t_itm_clocksource *c, bool on)
{
    if (c == s_internal || !c)
        return;
    if (on)
        object_attach_byptr(&x->ob, &c->ob);
    else
        object_detach_byptr(&x->ob, &c->ob);
}

long clocksource_set(t_itm *x, void *, long argc, t_atom *argv)
{
    t_symbol *name = argc >= 1 ? atom_getsym(argv) : gensym("");
    t_itm_clocksource *c = is_default(name) ? s_internal : itm_clocksource_getnamed(name, 1);
    if (c == x->clocksource)
        return 0;
    // Read while the old clock source is still in place; afterwards itm_getticks would answer for
    // the new one.
    const double remembered = itm_getticks(x);
    attach_clocksource(x, x->clocksource, false);
    attach_clocksource(x, c, true);
    x->clocksource = c;
    x->clocksourcename = is_default(name) ? sym_internal() : name;
    object_attr_setfloat(&x->ob, gensym("tempo"), source_tempo(x));
    double target = 0;
    // Asks the source directly, because itm_getticks would return the task's own tick if the
    // switch is made from inside a task.
    if (c->getticks)
        c->getticks(c, x, &target);
    // Moving from the old position to the new source's position carries the regular tasks along.
    // The rates are then computed again, because tempo_set returns early when the value equals
    // lasttempo.
    itm_seek(x, remembered, target);
    calctempo(x);
    return 0;
}

// ---------------------------------------------------------------- notifications from the clock source

struct t_timesig_record {
    // Read straight out of a notification's data pointer, so the order and the sizes of these
    // fields are fixed by agreement with the sender. A bar or tick of -1 means not given.
    int64_t numerator, denominator;
    double tick;
    int64_t bar;
};

void updatestate(t_itm *x, long state)
{
    // The position is anchored before running changes, since the internal clock computes its ticks
    // differently once it is stopped.
    x->startticks = itm_getticks(x);
    x->starttime = now_of(x);
    if (state) {
        calctempo(x);
        // running must be set before the seek, which only sets the clocks of a running source.
        // Seeking to the same position realigns the quantized tasks and starts both clocks.
        x->running = 1;
        itm_seek(x, x->startticks, x->startticks);
        object_notify(&x->ob, gensym("start"), nullptr);
    } else {
        x->running = 0;
        // Only the regular clock is cancelled. A permanent clock still pending finds the state at
        // zero in itm_permtick and returns.
        clock_unset(x->regclock);
        object_notify(&x->ob, gensym("stop"), nullptr);
    }
}

void itm_notify(t_itm *x, t_symbol *, t_symbol *msg, void *, void *data)
{
    // Time sources on several schedulers can listen to one clock source; each takes only messages
    // sent on its own scheduler. Without a current scheduler the message is accepted.
    t_scheduler *current = scheduler_get();
    if (current && current != x->scheduler)
        return;
    // Here the state is the pointer value itself, so a null data pointer means stop. The other
    // messages point to a record and are ignored without one.
    if (msg == gensym("updatestate")) {
        updatestate(x, long(reinterpret_cast<intptr_t>(data)));
    } else if (msg == gensym("tempo") && data) {
        object_attr_setfloat(&x->ob, gensym("tempo"), *static_cast<double *>(data));
    } else if (msg == gensym("seek") && data) {
        const double *t = static_cast<double *>(data);
        itm_seek(x, t[0], t[1]);
    } else if (msg == gensym("timesigchanged") && data) {
        const auto *r = static_cast<t_timesig_record *>(data);
        itm_settimesignature_base(x, long(r->numerator), long(r->denominator), long(r->bar), r->tick);
    } else if (msg == gensym("notifymult") && data) {
        struct t_mult {
            // Bits in flags tell which fields are valid: 1 tempo, 2 state, 4 seek, 8 signature. A
            // value of 5 sets the tempo and then seeks. State comes first and the signature last,
            // whatever the bits.
            int64_t flags;
            double tempo, oldticks, newticks;
            int64_t state;
            t_timesig_record *sig;
        };
        const auto *m = static_cast<t_mult *>(data);
        if (m->flags & 2)
            updatestate(x, long(m->state));
        if (m->flags & 1)
            object_attr_setfloat(&x->ob, gensym("tempo"), m->tempo);
        if (m->flags & 4)
            itm_seek(x, m->oldticks, m->newticks);
        if ((m->flags & 8) && m->sig)
            itm_settimesignature_base(x, long(m->sig->numerator), long(m->sig->denominator),
                                      long(m->sig->bar), m->sig->tick);
    }
}

// ---------------------------------------------------------------- objects

void *itm_alloc()
{
    auto *x = static_cast<t_itm *>(object_alloc(s_itmclass));
    if (!x)
        return nullptr;
    // The object's memory comes from a C allocator that runs no constructors, so the containers
    // are created here and held by pointer; itm_free deletes them.
    x->regular = new Tasks;
    x->permanent = new Tasks;
    x->eventlists = new std::map<t_symbol *, Tasks>;
    x->current = x->permanent;
    x->tasklimit = 300;
    x->tempo = 120;
    x->lasttempo = 120;
    x->numerator = 4;
    x->denominator = 4;
    // Negative means no target yet; itm_permtick tests for that before it snaps a late firing
    // back.
    x->regtarget = -1;
    x->permtarget = -1;
    reset_origin(x);
    return x;
}

void itm_free(t_itm *x)
{
    // Taken out of the name table first, so itm_getnamed can no longer hand out a source that is
    // being freed.
    auto &chain = (*s_sources)[x->name];
    chain.erase(std::remove(chain.begin(), chain.end(), x), chain.end());
    attach_clocksource(x, x->clocksource, false);
    clock_free(x->regclock);
    clock_free(x->permclock);
    // The tasks belong to their creators and outlive the source. Clearing installed keeps a later
    // itmclock_unset from reaching into a deleted list.
    for (Tasks *l : {x->regular, x->permanent})
        for (t_itmclock *t : *l)
            t->installed = nullptr;
    for (auto &[name, l] : *x->eventlists)
        for (t_itmclock *t : l)
            t->installed = nullptr;
    delete x->regular;
    delete x->permanent;
    delete x->eventlists;
}

void itmclock_free(t_itmclock *t)
{
    // A task being freed must leave its list, which holds plain pointers and would otherwise run
    // freed memory.
    itmclock_unset(t);
}

void *clocksource_alloc()
{
    return object_alloc(s_sourceclass);
}

// The new entry answers with placeholder functions until a provider puts its own in their place;
// time sources already attached keep the same pointer.
t_itm_clocksource *make_clocksource(t_symbol *name)
{
    auto *c = static_cast<t_itm_clocksource *>(clocksource_alloc());
    c->name = name;
    c->getticks = placeholder_ticks;
    c->getstate = placeholder_state;
    c->gettempo = placeholder_tempo;
    c->gettimesignature = placeholder_timesig;
    c->getsr = internal_sr;
    object_register(gensym("nobox"), symbol_unique(), &c->ob);
    (*s_clocksources)[name] = c;
    return c;
}

// ---------------------------------------------------------------- the sync record

void put64(unsigned char *r, int at, int64_t v)
{
    // memcpy writes at any offset without alignment or aliasing trouble. The value is in the
    // machine's own byte order.
    std::memcpy(r + at, &v, 8);
}
void putf64(unsigned char *r, int at, double v)
{
    std::memcpy(r + at, &v, 8);
}

void *itm_syncproc_fn(void *record)
{
    itm_syncproc(record);
    return nullptr;
}

} // namespace

} // namespace media

using namespace media;

extern "C" {

void itm_initclass(void)
{
    if (s_itmclass)
        return;
    s_sources = new std::map<t_symbol *, std::vector<t_itm *>>;
    s_clocksources = new std::map<t_symbol *, t_itm_clocksource *>;
    s_resolution = 480;

    t_kivclass *k =
        class_new("itmclock", nullptr, as_method(itmclock_free), long(sizeof(t_itmclock)), nullptr, 0, 0);
    class_register(gensym("nobox"), k);
    s_clockclass = k;

    t_kivclass *cs =
        class_new("itm_clocksource", nullptr, nullptr, long(sizeof(t_itm_clocksource)), nullptr, 0, 0);
    class_register(gensym("nobox"), cs);
    s_sourceclass = cs;

    t_kivclass *c = class_new("itm", nullptr, as_method(itm_free), long(sizeof(t_itm)), nullptr, 0, 0);
    class_obexoffset_set(c, offsetof(t_itm, obex));
    class_addmethod(c, as_method(itm_notify), "notify", A_CANT, 0);
    class_addattr(c, attribute_new("sr", gensym("float64"), 0, as_method(sr_get), as_method(refuse_set)));
    class_addattr(c,
                  attribute_new("tempo", gensym("float64"), 0, as_method(tempo_get), as_method(tempo_set)));
    class_addattr(c, attr_offset_new("clocksource", gensym("symbol"), 0, nullptr, as_method(clocksource_set),
                                     offsetof(t_itm, clocksourcename)));
    class_addattr(c, attr_offset_new("resetbarcount", gensym("char"), 0, nullptr, nullptr,
                                     offsetof(t_itm, resetbarcount)));
    class_addattr(c, attribute_new("externalsync", gensym("char"), 0, as_method(externalsync_get),
                                   as_method(refuse_set)));
    class_register(gensym("nobox"), c);
    // Must be set before the global source is made below: itm_new calls itm_initclass again, and
    // only this pointer stops the recursion. The internal clock source has to exist by then too.
    s_itmclass = c;

    s_internal = make_clocksource(sym_internal());
    s_internal->getticks = internal_ticks;
    s_internal->getstate = internal_state;
    s_internal->gettempo = internal_tempo;
    s_internal->gettimesignature = internal_timesig;
    s_internal->getsr = internal_sr;

    s_global = itm_new(sym_internal(), nullptr, nullptr);
    itm_reference(s_global);
    itm_reference(s_global);
    // The symbol carries the address of the raw sync record, cast to an object pointer; it is not
    // an object and takes no messages.
    gensym("##plugsync_host##")->thing = reinterpret_cast<t_object *>(s_global->sync);
    time_initclass();
}

// Creates a source without looking for an existing one of that name and returns it with no
// reference taken; itm_getnamed is the way to share one. It starts stopped at tick 0.
t_itm *itm_new(t_symbol *name, t_object *scheduler, t_symbol *clocksource)
{
    itm_initclass();
    auto *x = static_cast<t_itm *>(itm_alloc());
    if (!x)
        return nullptr;
    x->name = name ? name : sym_internal();
    x->scheduler = scheduler ? reinterpret_cast<t_scheduler *>(scheduler) : scheduler_getglobal();
    object_obex_store(x, gensym("#S"), reinterpret_cast<t_object *>(x->scheduler));
    object_register(gensym("nobox"), symbol_unique(), &x->ob);
    x->regclock = clock_new_withscheduler(x, as_method(itm_tick), x->scheduler);
    x->permclock = clock_new_withscheduler(x, as_method(itm_permtick), x->scheduler);
    x->clocksource = is_default(clocksource) ? s_internal : itm_clocksource_getnamed(clocksource, 1);
    x->clocksourcename = x->clocksource->name;
    attach_clocksource(x, x->clocksource, true);
    x->starttime = now_of(x);
    calctempo(x);
    (*s_sources)[x->name].push_back(x);
    // The record's refresh function and source stay where the host finds them.
    std::memset(x->sync, 0, sizeof x->sync);
    void *(*fn)(void *) = itm_syncproc_fn;
    // Offset 104 holds the refresh function and 112 the source. itm_syncproc finds its source
    // through 112 and writes to neither.
    std::memcpy(x->sync + 104, &fn, sizeof fn);
    std::memcpy(x->sync + 112, &x, sizeof x);
    const float qpb = 1.0f;
    std::memcpy(x->sync + 48, &qpb, sizeof qpb);
    return x;
}

t_itm *itm_getglobal(void)
{
    itm_initclass();
    return s_global;
}

// A source is identified by name and scheduler together. Without a name, the clock source's name
// is used, so a default clock source "a" gives a source named "a" driven by "a". For a source that
// already exists, the clock source argument changes nothing.
t_itm *itm_getnamed(t_symbol *name, t_object *scheduler, t_symbol *defaultclocksource, long create)
{
    itm_initclass();
    t_symbol *dcs = is_default(defaultclocksource) ? sym_internal() : defaultclocksource;
    if (is_default(name))
        name = dcs;
    t_scheduler *s = scheduler ? reinterpret_cast<t_scheduler *>(scheduler) : scheduler_getglobal();
    auto it = s_sources->find(name);
    if (it != s_sources->end())
        for (t_itm *x : it->second)
            if (x->scheduler == s)
                return x;
    return create ? itm_new(name, scheduler, dcs) : nullptr;
}

t_itm *itm_getfromarg(t_object *object, t_symbol *name)
{
    t_object *scheduler = nullptr;
    t_symbol *dcs = nullptr;
    if (object) {
        t_scheduler *s = scheduler_fromobject(object);
        // Only an object whose plug-in interface reports plugcontext 1 gets a source on its own
        // scheduler; for others the scheduler stays null, which itm_getnamed takes as the global
        // one.
        t_object *iface = nullptr;
        if (s && object_obex_lookup(object, gensym("##pluginterface##"), &iface) == 0 && iface &&
            object_attr_getlong(iface, gensym("plugcontext")) == 1)
            scheduler = reinterpret_cast<t_object *>(s);
        // The patcher can name a default clock source for the objects inside it. If it does not,
        // dcs stays null and the internal clock is used.
        t_object *patcher = nullptr;
        if (object_obex_lookup(object, gensym("#P"), &patcher) == 0 && patcher)
            object_obex_lookupsym(patcher, gensym("##defaultclocksourcename##"), &dcs);
    }
    return itm_getnamed(name, scheduler, dcs, 1);
}

void itm_reference(t_itm *x)
{
    if (x)
        ++x->references;
}

void itm_dereference(t_itm *x)
{
    // Frees the source when the last reference goes, except for the global one, which is kept for
    // good.
    if (x && --x->references <= 0 && x != s_global)
        object_free(&x->ob);
}

t_symbol *itm_getname(t_itm *x)
{
    return x ? x->name : nullptr;
}

long itm_getstate(t_itm *x)
{
    long state = 0;
    if (x && x->clocksource && x->clocksource->getstate)
        x->clocksource->getstate(x->clocksource, x, &state);
    return state;
}

double itm_getticks(t_itm *x)
{
    if (!x)
        return 0;
    // Inside a task the answer is the task's due tick, or the new position after a seek, and not
    // the running clock. Delays computed from it therefore do not pick up the lateness of the
    // firing.
    if (x->intask)
        return x->curtaskticks;
    double ticks = 0;
    if (x->clocksource && x->clocksource->getticks)
        x->clocksource->getticks(x->clocksource, x, &ticks);
    return ticks;
}

double itm_gettempo(t_itm *x)
{
    return x ? source_tempo(x) : 120.0;
}

double itm_getsr(t_itm *x)
{
    double sr = 0;
    if (x && x->clocksource && x->clocksource->getsr)
        x->clocksource->getsr(x->clocksource, x, &sr);
    return sr > 0 ? sr : 44100.0;
}

void itm_gettimesignature(t_itm *x, long *n, long *d)
{
    *n = 4;
    *d = 4;
    if (x && x->clocksource && x->clocksource->gettimesignature)
        x->clocksource->gettimesignature(x->clocksource, x, n, d);
    // Keeps callers that divide by the denominator from dividing by zero.
    if (*d == 0)
        *d = 1;
}

double itm_gettime(void)
{
    // Time of the scheduler current in this thread, which need not be the one a given source runs
    // on.
    double t = 0;
    scheduler_gettime(scheduler_get(), &t);
    return t;
}

void itm_setresolution(double ticks)
{
    if (ticks > 0)
        s_resolution = ticks;
}

double itm_getresolution(void)
{
    return s_resolution;
}

void itm_pause(t_itm *x)
{
    // Only the internal clock can be paused or resumed from here; other clock sources control
    // their own state and report it through itm_notify.
    if (!x || !internal(x))
        return;
    // Has to come before running is cleared: a stopped internal clock answers startticks, so the
    // time since the last anchor would be lost.
    x->startticks = itm_getticks(x);
    x->starttime = now_of(x);
    x->running = 0;
    clock_unset(x->regclock);
    object_notify(&x->ob, gensym("stop"), nullptr);
}

void itm_resume(t_itm *x)
{
    if (!x || !internal(x))
        return;
    const double pos = itm_getticks(x);
    x->startticks = pos;
    x->starttime = now_of(x);
    x->running = 1;
    // Position unchanged, but the seek sets both clocks, which it does only because running is
    // already 1.
    itm_seek(x, pos, pos);
    object_notify(&x->ob, gensym("start"), nullptr);
}

void itm_seek(t_itm *x, double oldticks, double newticks)
{
    if (!x)
        return;
    x->starttime = now_of(x);
    x->startticks = newticks;
    // Raises the lower bound used by run_permanent, so that tasks just before the new position are
    // not taken for ones missed between firings.
    x->runlimit = newticks;
    // A task that seeks must see the new position for the rest of its run. run_task restores the
    // earlier value afterwards.
    if (x->intask)
        x->curtaskticks = newticks;
    // The seek went back before the bar origin, so bars are counted from tick 0 again. Otherwise a
    // signature change since the last seek gets its new origin here.
    if (x->origin_ticks > newticks) {
        reset_origin(x);
        x->sigchanged = 0;
    } else if (x->sigchanged) {
        move_origin(x, newticks);
        x->sigchanged = 0;
        if (newticks < oldticks)
            update_permanent(x);
    }
    for (t_itmclock *t : *x->regular) {
        // A quantized task goes to the next multiple of its quantum: with 480, a seek to 1000
        // makes it due at 1440. One already within 3 ticks of the new position stays, so it is not
        // pushed on by a whole quantum.
        if (t->quantum > 0) {
            if (t->due < newticks - 3 || t->due > newticks + 3)
                t->due = std::ceil(newticks / t->quantum) * t->quantum;
        } else if (!t->runningatinstall && t->due < oldticks) {
            // Installed while the source was stopped and already overdue: it becomes due at the
            // new position itself.
            t->due = newticks;
        } else {
            // Other tasks keep their distance: due at 1000 with the position going from 900 to 0,
            // the task becomes due at 100.
            t->due = t->due - oldticks + newticks;
        }
    }
    // The three rules above can change the order of tasks, and poke_regular and itm_tick look only
    // at the front.
    std::stable_sort(x->regular->begin(), x->regular->end(),
                     [](const t_itmclock *a, const t_itmclock *b) { return a->due < b->due; });
    if (x->running) {
        poke_regular(x);
        poke_permanent(x);
        // Tells a task loop that may be running further up the stack to stop, because the clocks
        // have been set anew.
        x->taskseek = 1;
    }
}

void itm_settimesignature(t_itm *x, long numerator, long denominator)
{
    itm_settimesignature_base(x, numerator, denominator, -1, -1);
}

void itm_settimesignature_base(t_itm *x, long numerator, long denominator, long bar, double tick)
{
    if (!x)
        return;
    if (denominator == 0)
        denominator = 1;
    // A given bar or tick fixes the origin exactly, at beat 1 of that bar. Otherwise the internal
    // clock moves its origin to the present position, before the new signature is stored, so the
    // bars so far are counted in the old one.
    if (bar != -1 || tick != -1) {
        x->origin_ticks = tick != -1 ? tick : itm_getticks(x);
        x->origin_bar = bar != -1 ? bar : 1;
        x->origin_beat = 1;
        x->origin_units = 0;
    } else if (internal(x)) {
        move_origin(x, itm_getticks(x));
    }
    const bool changed = numerator != x->numerator || denominator != x->denominator;
    x->numerator = numerator;
    x->denominator = denominator;
    if (changed) {
        object_notify(&x->ob, gensym("timesigchanged"), nullptr);
        update_permanent(x);
        // Picked up by the next itm_seek, which then sets a new origin at its target.
        x->sigchanged = 1;
    }
}

void itm_sync(t_itm *x)
{
    if (!x)
        return;
    // Makes the present position the new anchor without moving it. The ticks must be read first,
    // since they depend on the old starttime.
    x->startticks = itm_getticks(x);
    x->starttime = now_of(x);
}

double itm_nextunit(t_itm *x, double unit)
{
    if (!x || unit <= 0)
        return 0;
    const double pos = itm_getticks(x);
    // At position 1000 with a unit of 480 the remainder is 40, so the next one is 440 ticks away.
    // Exactly on a multiple the answer is 0, not a whole unit.
    const double r = std::fmod(pos, unit);
    return r == 0 ? 0 : unit - r;
}

double itm_nextbeat(t_itm *x)
{
    long n = 4, d = 4;
    itm_gettimesignature(x, &n, &d);
    return itm_nextunit(x, double(d) * s_resolution / 4.0);
}

void itm_dump(t_itm *x)
{
    if (!x)
        return;
    auto lines = [](const Tasks &l) {
        for (t_itmclock *t : l) {
            if (!t->owner)
                post("<no owner> %.2f", t->due);
            else if (!object_classname(t->owner))
                post("BAD OWNER -- this is not good");
            else
                post("%s %.2f", object_classname(t->owner)->name, t->due);
        }
    };
    post("%s regular list:", x->name->name);
    lines(*x->regular);
    post("%s permanent list:", x->name->name);
    lines(*x->permanent);
    post("%s current eventlist:", x->name->name);
    // Null after a switch to an event list that does not exist.
    if (x->current)
        lines(*x->current);
}

long itm_isrunning(t_itm *x)
{
    return x ? long(x->running) : 0;
}

t_object *itm_getscheduler(t_itm *x)
{
    return x ? reinterpret_cast<t_object *>(x->scheduler) : nullptr;
}

void *itm_getsyncrecord(t_itm *x)
{
    // Points into the source itself, so it is valid only as long as the source lives.
    return x ? x->sync : nullptr;
}

void itm_syncproc(void *record)
{
    auto *r = static_cast<unsigned char *>(record);
    t_itm *x = nullptr;
    std::memcpy(&x, r + 112, sizeof x);
    if (!x)
        return;
    // Read once and used for both the beat position and the bar count, so the two agree within one
    // record.
    const double ticks = itm_getticks(x);
    long n = 4, d = 4;
    itm_gettimesignature(x, &n, &d);
    double bars = 0, beats = 0, units = 0;
    itm_tickstobarbeatunits(x, &bars, &beats, &units, 1, ticks);
    put64(r, 0, 0);
    put64(r, 8, 0);
    put64(r, 16, 0);
    // In quarter notes: tick 1200 at 480 per quarter gives 2.5.
    putf64(r, 24, ticks / s_resolution);
    put64(r, 32, n);
    put64(r, 40, d);
    const float qpb = float(4.0 / double(d));
    std::memcpy(r + 48, &qpb, sizeof qpb);
    put64(r, 56, whole(beats));
    put64(r, 64, whole(bars));
    putf64(r, 72, units / s_resolution);
    // Samples per beat: 44100 * 60 / 120 = 22050. Both getters have positive fallbacks, so this
    // cannot divide by zero.
    putf64(r, 80, itm_getsr(x) * 60.0 / itm_gettempo(x));
    put64(r, 88, itm_getstate(x));
    put64(r, 96, 0);
    int64_t flags = 0;
    std::memcpy(&flags, r + 96, 8);
    put64(r, 96, flags | 0x1e);
    putf64(r, 120, itm_gettempo(x));
}

// ---------------------------------------------------------------- bars, beats and units

void itm_tickstobarbeatunits_timesig(double ticks, long n, long d, double *bars, double *beats, double *units,
                                     long location)
{
    if (d == 0)
        d = 1;
    const double bar = bar_length(n, d), beat = beat_length(d);
    if (ticks >= 0) {
        // In 4/4 with location set, tick 2500 is one bar of 1920 plus 580, thus bar 2, beat 2, 100
        // units. Units come from whole ticks; itm_tickstobarbeatunits adds the fraction back.
        const double b = std::trunc(ticks / bar);
        *units = std::fmod(std::trunc(ticks), beat);
        *beats = std::trunc((ticks - b * bar) / beat);
        *bars = b;
        if (location) {
            *bars += 1;
            *beats += 1;
        }
        return;
    }
    // Before zero, beats and units still count forward within their bar. In 4/4 with location set,
    // tick -100 is bar -1, beat 4, 380 units: there is no bar 0, and bar -1 ends at tick 0.
    const double a = -ticks;
    const double q = std::trunc(ticks / bar); // towards 0
    *bars = location ? q - 1 : q;
    *beats = std::trunc(double(location ? n + 1 : n) - (a - std::fabs(q) * bar) / beat);
    const double r = std::fmod(std::trunc(a), beat);
    *units = r == 0 ? 0 : beat - r;
}

void itm_barbeatunitstoticks_timesig(double bars, double beats, double units, long n, long d, double *ticks,
                                     long location)
{
    if (d == 0)
        d = 1;
    const double bar = bar_length(n, d), beat = beat_length(d);
    if (bars < 0) {
        // The inverse for negative bars: bar -1, beat 4, 380 units gives no whole bars, minus one
        // beat of 480, plus 380, which is -100.
        const double b = std::fabs(bars) - (location ? 1 : 0);
        const double beats0 = std::max(0.0, location ? beats - 1 : beats);
        *ticks = -b * bar - std::max(0.0, double(n) - beats0) * beat + units;
        return;
    }
    // Bars and beats below the first are raised to it, so a zero bar or beat with location set
    // reads as 1.
    const double bars0 = std::max(0.0, location ? bars - 1 : bars);
    const double beats0 = std::max(0.0, location ? beats - 1 : beats);
    *ticks = bars0 * bar + beats0 * beat + units;
}

void itm_tickstobarbeatunits(t_itm *x, double *bars, double *beats, double *units, long location,
                             double ticks)
{
    long n = 4, d = 4;
    itm_gettimesignature(x, &n, &d);
    // Without location the result is a plain length, which does not depend on where the origin
    // lies.
    if (!location || !x) {
        itm_tickstobarbeatunits_timesig(ticks, n, d, bars, beats, units, location);
        return;
    }
    const double rel = ticks - x->origin_ticks;
    // The origin does not describe the time before it, so such a tick is counted from tick 0.
    if (rel < 0) {
        itm_tickstobarbeatunits_timesig(ticks, n, d, bars, beats, units, 1);
        return;
    }
    double b0 = 0, be0 = 0, u0 = 0;
    itm_tickstobarbeatunits_timesig(rel, n, d, &b0, &be0, &u0, 0);
    u0 += x->origin_units + (rel - std::trunc(rel));
    if (u0 >= s_resolution) {
        u0 -= s_resolution;
        be0 += 1;
    }
    be0 += double(x->origin_beat);
    // Whole bars carried at once: counting them one by one never ends on a
    // time so far out that taking a bar's beats away leaves the same number.
    if (n > 0 && be0 > double(n)) {
        // With an origin at bar 3, beat 3 in 4/4, 1000 ticks further gives beat 5: one bar is
        // carried, making it bar 4, beat 1, 40 units. Beat 4 itself stays in its bar.
        const double carried = std::ceil((be0 - double(n)) / double(n));
        be0 -= carried * double(n);
        b0 += carried;
    }
    *bars = b0 + double(x->origin_bar);
    *beats = be0;
    *units = u0;
}

void itm_barbeatunitstoticks(t_itm *x, double bars, double beats, double *ticks, long location, double units)
{
    long n = 4, d = 4;
    itm_gettimesignature(x, &n, &d);
    if (!location || !x) {
        itm_barbeatunitstoticks_timesig(bars, beats, units, n, d, ticks, location);
        return;
    }
    // Works backwards from the origin, borrowing a beat for negative units and a bar for negative
    // beats. With the origin at bar 3, beat 3 in 4/4, bar 4, beat 1 is 1 bar and -2 beats, which
    // becomes 0 bars and 2 beats, or 960 ticks.
    double b0 = bars - double(x->origin_bar);
    double be0 = beats - double(x->origin_beat);
    double u0 = units - x->origin_units;
    if (u0 < 0) {
        u0 += s_resolution;
        be0 -= 1;
    }
    if (be0 < 0) {
        be0 += double(n);
        b0 -= 1;
    }
    double rel = 0;
    itm_barbeatunitstoticks_timesig(b0, be0, u0, n, d, &rel, 0);
    // A place before the origin is counted from tick 0, the same choice as in
    // itm_tickstobarbeatunits.
    if (b0 < 0 || rel < 0) {
        itm_barbeatunitstoticks_timesig(bars, beats, units, n, d, ticks, 1);
        return;
    }
    *ticks = rel + x->origin_ticks;
}

// ---------------------------------------------------------------- clock sources

t_itm_clocksource *itm_clocksource_getnamed(t_symbol *name, long create)
{
    itm_initclass();
    if (is_default(name))
        return s_internal;
    // One object per name, so each user of a name shares the same clock source.
    auto it = s_clocksources->find(name);
    if (it != s_clocksources->end())
        return it->second;
    return create ? make_clocksource(name) : nullptr;
}

void itm_getclocksources(long *count, t_symbol ***names)
{
    itm_initclass();
    *count = long(s_clocksources->size());
    *names = static_cast<t_symbol **>(sysmem_newptr(long(sizeof(t_symbol *) * (s_clocksources->size() + 1))));
    long i = 0;
    for (auto &[name, c] : *s_clocksources)
        (*names)[i++] = name;
}

// ---------------------------------------------------------------- event lists

void itm_switcheventlist(t_itm *x, t_symbol *name)
{
    if (!x)
        return;
    // Null goes back to the permanent list. A name with no list makes current null and leaves the
    // seek flag alone.
    if (!name) {
        x->current = x->permanent;
        return;
    }
    Tasks *l = list_named(x, name, false);
    x->current = l;
    if (l)
        x->eventlistseek = 1;
}

void itm_eventlistseek(t_itm *x)
{
    if (x)
        x->eventlistseek = 1;
}

void itm_deleteeventlist(t_itm *x, t_symbol *name)
{
    if (!x || is_default(name))
        return;
    auto it = x->eventlists->find(name);
    if (it == x->eventlists->end())
        return;
    // The tasks themselves are kept and can be set again; they only lose their list.
    for (t_itmclock *t : it->second)
        t->installed = nullptr;
    // Compared before the erase, because the list's address means nothing afterwards.
    const bool current = x->current == &it->second;
    x->eventlists->erase(it);
    if (current) {
        x->current = x->permanent;
        x->eventlistseek = 1;
    }
}

void itm_geteventlistnames(t_itm *x, long *count, t_symbol ***names)
{
    *count = x ? long(x->eventlists->size()) : 0;
    *names = static_cast<t_symbol **>(sysmem_newptr(long(sizeof(t_symbol *) * (size_t(*count) + 1))));
    // The array has one slot more than count, left unfilled, so even an empty result asks for some
    // memory. The caller owns it.
    long i = 0;
    if (x)
        for (auto &[name, l] : *x->eventlists)
            (*names)[i++] = name;
}

// ---------------------------------------------------------------- tasks

t_itmclock *itmclock_new(t_object *owner, t_object *object, t_itmclock_fn fn, void *value, long permanent)
{
    itm_initclass();
    auto *t = static_cast<t_itmclock *>(object_alloc(s_clockclass));
    if (!t)
        return nullptr;
    // The task is in no list until itmclock_set installs it.
    t->owner = owner;
    t->object = object;
    t->fn = fn;
    t->value = value;
    t->permanent = permanent;
    return t;
}

void itmclock_unset(t_itmclock *t)
{
    // An uninstalled task is left alone, so calling this twice does no harm. The clock is not
    // moved: a firing that finds the front task still ahead sets itself for that one.
    if (!t || !t->installed)
        return;
    remove_from(*t->installed, t);
    t->installed = nullptr;
}

void itmclock_set(t_itmclock *t, t_itm *x, t_symbol *eventlist, double tick)
{
    if (!t || !x)
        return;
    // Comes before due changes, since a task may be in only one list and the lists are sorted by
    // due.
    itmclock_unset(t);
    t->due = tick;
    t->source = x;
    t->eventlist = eventlist;
    // Tasks that are not permanent go to the regular list, and the event list name is only stored.
    // The clock is set even when the source is stopped; itm_tick then returns, and the next start
    // sets it again.
    if (!t->permanent) {
        insert_sorted(*x->regular, t);
        t->installed = x->regular;
        t->runningatinstall = x->running;
        poke_regular(x);
        return;
    }
    Tasks *l = list_named(x, eventlist, true);
    insert_sorted(*l, t);
    t->installed = l;
    t->runningatinstall = x->running;
    // Named event lists do not drive the permanent clock.
    if (l == x->permanent)
        poke_permanent(x);
}

void itmclock_delay(t_itmclock *t, t_itm *x, t_symbol *eventlist, double quantum, double delta)
{
    if (!t || !x)
        return;
    t->quantum = quantum;
    // Inside a task the delay counts from the task's due tick: one due at 480 that asks for 480
    // more is due at 960, however late it ran, so repeats do not drift.
    itmclock_set(t, x, eventlist, itm_getticks(x) + delta);
}

double itmclock_gettick(t_itmclock *t)
{
    return t ? t->due : 0;
}

} // extern "C"
