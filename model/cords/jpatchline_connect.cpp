// A patch cord's connection: plugging its destination inlet into its source
// outlet and back out, telling both objects and the patcher, completing a
// cord being drawn, following inlets and outlets that move, disabling; and
// the animations: the wiggle of a fresh cord, the retraction of an abandoned
// one, and the morph of every cord when curved cords are switched.

#include "model/patcher/docs_seams.h"
#include "model/boxes/jbox_cords.h"
#include "model/patcher/jpatcheranimator.h"
#include "model/cords/jpatchline_internal.h"

#include <cmath>
#include <initializer_list>

namespace
{

// Joins cords to outlets and inlets and reports it: completing a cord fills in its missing end,
// jpatchline_plugin makes the connection, and jpatchline_patchlineupdate tells both objects
// through a method of the type below. A cord in motion has one record in x->animation, which is
// freed when its task ends or is cancelled. The switch to or from curved cords runs on one shared
// clock instead and redraws the cords of every registered patcher. A cord's boxes and numbers must
// be set before it is plugged.
typedef void (*t_updatefn)(t_object *, t_jpatchline *, long, t_object *, long, t_object *, long);

long s_curved = 1;

// The process's curved-cord animator.
struct t_jpatchlineanimator {
    t_object ob;
    t_clock *clock;
    t_qelem *qelem;
    double start;    // ms of the scheduler's clock; 0 when idle
    double duration; // ms
    double progress; // 1 when idle
};
t_kivclass *s_animator_class = nullptr;
t_jpatchlineanimator *s_animator = nullptr;

double now_ms()
{
    double t = 0;
    clock_getftime(&t);
    return t;
}

t_atom_long redraw_cord(void *cord, void *)
{
    jpatchline_notifychanged(static_cast<t_jpatchline *>(cord));
    return 0;
}

t_atom_long redraw_patcher(void *value, void *)
{
    auto *p = static_cast<t_jpatcher *>(value);
    if (p && p->lines)
        linklist_funall(p->lines, redraw_cord, nullptr);
    return 0;
}

void animator_redraw(t_jpatchlineanimator *)
{
    if (s_patcherid_to_patcher)
        hashtab_objfunall(s_patcherid_to_patcher, redraw_patcher, nullptr);
}

// One step of the morph: 250 ms into a run of 1000, progress is 0.25 and the clock is set again
// for 33 ms, about thirty steps a second. Once the time is up, or if it lies before start,
// progress becomes 1 and no further step is ordered.
void animator_tick(t_jpatchlineanimator *a)
{
    const double elapsed = now_ms() - a->start;
    if (elapsed >= 0 && elapsed < a->duration) {
        a->progress = elapsed / a->duration;
        clock_fdelay(a->clock, 33);
    } else {
        a->progress = 1;
        a->start = 0;
    }
    // Also set on the last step, so that the cords are drawn once more at progress 1. The walk
    // through the patchers is left to the qelem and not done in the clock's call.
    qelem_set(a->qelem);
}

void animator_free(t_jpatchlineanimator *a)
{
    if (a->clock)
        object_free(a->clock);
    if (a->qelem)
        qelem_free(a->qelem);
}

t_jpatchlineanimator *animator_get()
{
    if (!s_animator) {
        if (!s_animator_class) {
            s_animator_class = class_new("jpatchlineanimator", nullptr, jpl_method(animator_free),
                                         sizeof(t_jpatchlineanimator), nullptr, 0);
            class_register(gensym("nobox"), s_animator_class);
        }
        auto *a = static_cast<t_jpatchlineanimator *>(object_alloc(s_animator_class));
        if (!a)
            return nullptr;
        a->clock = clock_new(a, jpl_method(animator_tick));
        if (a->clock)
            clock_set_mainthread(a->clock, 1); // the views redraw on the main thread
        a->qelem = qelem_new(a, jpl_method(animator_redraw));
        a->progress = 1;
        s_animator = a;
    }
    return s_animator;
}

long curved_get(void *, void *, long *ac, t_atom **av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc))
        return -4;
    atom_setlong(*av, s_curved);
    return 0;
}

long curved_set(void *, void *, long ac, t_atom *av)
{
    // A message without a value counts as off. Since this goes through jpatchline_setcurved, the
    // morph runs even when the value is the one already set.
    jpatchline_setcurved(ac > 0 && av ? static_cast<long>(atom_getlong(av)) : 0);
    return 0;
}

t_object *source_object(t_jpatchline *x)
{
    return x->box1 ? jbox_getobject(x->box1) : nullptr;
}
t_object *dest_object(t_jpatchline *x)
{
    return x->box2 ? jbox_getobject(x->box2) : nullptr;
}

bool box_in_patcher(t_jpatchline *x, t_object *box)
{
    t_kivclass *c = box ? object_class(box) : nullptr;
    // The order of the tests matters: only an object whose class is a box class may be read
    // through jpl_box.
    return c && class_is_box(c) && jpl_box(box)->patcher == jpl_patcherobj(x);
}

} // namespace

// ---------------------------------------------------------------- plugging

t_kiv_err jpatchline_plugin(t_jpatchline *x)
{
    if (!x || !x->box1 || !x->box2)
        return -1;
    void *outlet = x->outletnum >= 0 ? jbox_getoutlet(x->box1, static_cast<long>(x->outletnum)) : nullptr;
    // A box marked bogus has the missing outlet made to order, so that the cord can still be
    // plugged. On other boxes a number out of range ends the call with -1.
    if (!outlet && x->outletnum >= 0 && jpl_box(x->box1)->bogus)
        outlet = patchlineseam_bogus_makeoutlet(x->box1, static_cast<long>(x->outletnum));
    if (!outlet)
        return -1;
    void *inlet = x->inletnum >= 0 ? jbox_getinlet(x->box2, static_cast<long>(x->inletnum)) : nullptr;
    if (!inlet && x->inletnum >= 0 && jpl_box(x->box2)->bogus)
        inlet = patchlineseam_bogus_makeinlet(x->box2, static_cast<long>(x->inletnum));
    if (!inlet)
        return -1;
    // A disabled cord is not added to the outlet but still becomes plugged; jpatchline_setdisabled
    // adds it once it is enabled. The message counts from 1, so outletnum 0 is reported as outlet
    // 1.
    if (!x->disabled && outlet_add(outlet, inlet) != 0) {
        t_object *dst = dest_object(x);
        object_error(source_object(x), str_tr("error connecting outlet %d to %s inlet %d"),
                     static_cast<int>(x->outletnum + 1), dst ? object_classname(dst)->name : "?",
                     static_cast<int>(x->inletnum + 1));
        return -1;
    }
    // Set after the last way out with an error, so a failed call does not mark the cord as
    // plugged, and before the update below lets both objects look at it.
    x->plugged = 1;
    x->outlet = static_cast<t_outlet *>(outlet);
    x->inlet = inlet;
    if (x->watchpoint_flags)
        patchlineseam_watchpoint_add(x, x->watchpoint_id, x->watchpoint_flags);
    jpatchline_initpaintmethod(x);
    if (jpatchline_inwuvo(x))
        outlet_enable(outlet, 0);
    jbox_sort_outlet(x->box1, outlet);
    jpatchline_straightenends(x);
    jpatchline_notifychanged(x);
    jpatchline_patchlineupdate(x, 1);
    x->outletcount = x->outlet->o_deliverycount;
    return 0;
}

t_kiv_err jpatchline_unplug(t_jpatchline *x)
{
    if (!x)
        return -2;
    // Both objects hear of the disconnection (kind 0) while the cord still has its outlet and
    // inlet and the outlet still holds the connection. The pointers are cleared last because
    // outlet_rm needs them. A cord that was not plugged is just redrawn.
    if (x->outlet && x->inlet) {
        x->plugged = 0;
        jpatchline_patchlineupdate(x, 0);
        if (!x->disabled)
            outlet_rm(x->outlet, x->inlet);
        x->outlet = nullptr;
        x->inlet = nullptr;
    }
    jpatchline_notifychanged(x);
    return 0;
}

t_kiv_err jpatchline_patchlineupdate(t_jpatchline *x, long kind)
{
    if (!x || !x->box1 || !x->box2)
        return -1;
    // Kind 2 stands for a changed order among the outlet's connections. If the order was 1 and
    // still is, nothing is sent; a change to 2 is stored and passed on.
    if (kind == 2 && x->outlet) {
        const t_atom_long order = outlet_getorder(x->outlet, x->inlet);
        if (order == x->lastorder)
            return 0;
        x->lastorder = order;
    }
    t_object *src = source_object(x), *dst = dest_object(x);
    // Both ends get the same arguments and can tell their side by comparing themselves with src
    // and dst. An object corded to itself is called twice.
    for (t_object *o : {src, dst})
        if (o)
            if (method m = zgetfn(o, g_jpl.patchlineupdate))
                reinterpret_cast<t_updatefn>(reinterpret_cast<void (*)()>(m))(
                    o, x, kind, src, static_cast<long>(x->outletnum), dst, static_cast<long>(x->inletnum));
    if (kind == 0 || kind == 1)
        jpatchline_linenotify(x, kind == 1 ? g_jpl.lineconnected : g_jpl.linedisconnected);
    return 0;
}

void jpatchline_updateinletnum(t_jpatchline *x, long redraw)
{
    if (!x || !x->plugged || !x->box2 || !x->inlet)
        return;
    // Searches for the inlet pointer, since the number may be out of date: if a new inlet was put
    // in before number 1, the loop stops at i = 2 and inletnum becomes 2. If the pointer is not
    // found, the old number stays.
    const long n = jbox_numinlets(x->box2);
    long i = 0;
    while (i < n && jbox_getinlet(x->box2, i) != x->inlet)
        i++;
    if (i >= n) {
        error("jpatchline_updateinletnum: inlet not found");
        return;
    }
    // A moved cord renumbers to the number it has: the boxes' cord index
    // stands until a number really changes.
    if (x->inletnum != i) {
        x->inletnum = i;
        jbox_io_cordschanged();
    }
    if (redraw)
        jpatchline_notifychanged(x);
}

void jpatchline_updateoutletnum(t_jpatchline *x, long redraw)
{
    if (!x || !x->plugged || !x->box1 || !x->outlet)
        return;
    const long n = jbox_numoutlets(x->box1);
    long i = 0;
    // The same search on the source side: the outlet pointer identifies the outlet, and its place
    // in the box gives the number.
    while (i < n && jbox_getoutlet(x->box1, i) != x->outlet)
        i++;
    if (i >= n) {
        error("jpatchline_updateoutletnum: outlet not found");
        return;
    }
    // A moved cord renumbers to the number it has: the boxes' cord index
    // stands until a number really changes.
    if (x->outletnum != i) {
        x->outletnum = i;
        jbox_io_cordschanged();
    }
    if (redraw)
        jpatchline_notifychanged(x);
}

t_kiv_err jpatchline_setdisabled(t_jpatchline *x, long disabled)
{
    if (!x)
        return -2;
    const char v = disabled ? 1 : 0;
    if (v == x->disabled)
        return 0;
    // Stored before the cases below, because jpatchline_plugin reads it to decide whether the
    // connection is added to the outlet.
    x->disabled = v;
    if (v) {
        if (x->plugged && x->outlet && x->inlet)
            outlet_rm(x->outlet, x->inlet);
    } else if (x->plugged && x->outlet && x->inlet) {
        if (outlet_add(x->outlet, x->inlet) != 0) {
            // Back to disabled, so that the flag agrees with the outlet, which did not take the
            // connection, and a later call can try again.
            x->disabled = 1;
            return -1;
        }
    } else if (x->box1 && x->box2) {
        jpatchline_plugin(x);
    }
    if (x->outlet)
        outlet_notify(x->outlet);
    jpatchline_notifychanged(x);
    return 0;
}

// ---------------------------------------------------------------- completing

t_kiv_err jpatchline_completeconnection(t_jpatchline *x, t_object *box, long index)
{
    t_eventcontext *ec = eventcontext_get();
    // Only a connection made during a user interface event wiggles, for the time set in the
    // preferences. In other contexts ms is 0 and the cord is plugged without animation.
    const long ms =
        (ec && ec->kind == EVENTCONTEXT_CLASS_UI) ? static_cast<long>(preferences_getlong("wiggletime")) : 0;
    return jpatchline_completeconnection_animated(x, box, index, ms);
}

t_kiv_err jpatchline_completeconnection_animated(t_jpatchline *x, t_object *box, long index, long ms)
{
    if (!x)
        return -2;
    if (x->plugged) {
        error("jpatchline_completeconnection: connection already completed.");
        return -1;
    }
    // The loose end's place, read before its segment is removed because the point goes with it. It
    // becomes the origin of the animation.
    double ox = 0, oy = 0;
    bool endmoving = false, startmoving = false;
    if (box) {
        if (!box_in_patcher(x, box)) {
            error("jpatchline_completeconnection: the box is not in the cord's patcher.");
            return -1;
        }
        // A cord that has a source takes the box as its destination; otherwise the box becomes the
        // source. The segment at the end is named by -1, the one at the start by 0.
        if (x->box1) {
            jpatchline_getendpoint(x, &ox, &oy);
            jpatchline_removesegment(x, -1);
            x->box2 = box;
            x->inletnum = index;
            jbox_io_cordschanged();
            endmoving = true;
        } else {
            jpatchline_getstartpoint(x, &ox, &oy);
            jpatchline_removesegment(x, 0);
            x->box1 = box;
            x->outletnum = index;
            jbox_io_cordschanged();
            startmoving = true;
        }
    }
    if (!x->box1 || !x->box2) {
        error("jpatchline_completeeconnection: not enough information.");
        return -1;
    }
    if ((x->inletnum < 0 || !jbox_getinlet(x->box2, static_cast<long>(x->inletnum))) &&
        !jpl_box(x->box2)->bogus) {
        object_error(x->box2, "%s", str_tr("patchcord inlet out of range: deleting patchcord"));
        return -1;
    }
    const t_kiv_err result = jpatchline_plugin(x);
    if (ms <= 0) {
        jpatchline_cancelanimations(x);
        return result;
    }
    jpatchline_wiggle(x, ms);
    if (t_jpatchline_anim *rec = x->animation) {
        rec->originx = ox;
        rec->originy = oy;
        rec->endmoving = endmoving ? 1 : 0;
        rec->startmoving = startmoving ? 1 : 0;
        if (endmoving || startmoving) {
            double fx = 0, fy = 0;
            if (endmoving)
                jpatchline_getendpoint(x, &fx, &fy);
            else
                jpatchline_getstartpoint(x, &fx, &fy);
            // Compares squares and so needs no root: a move of (6, 8) gives 100 and a split of 0,
            // a move of (8, 8) gives 128 and a split of 0.25.
            const double d2 = (fx - ox) * (fx - ox) + (fy - oy) * (fy - oy);
            rec->split = d2 > 100 ? 0.25 : 0;
        }
    }
    return result;
}

// ---------------------------------------------------------------- animations

void jpatchline_wiggle(t_jpatchline *x, long ms)
{
    if (!x)
        return;
    // A cord has at most one record, so a former one is cancelled and freed before the new one
    // takes its place.
    jpatchline_cancelanimations(x);
    // Cleared memory, so that fields a caller does not set, such as freewhendone, are 0.
    auto *rec = static_cast<t_jpatchline_anim *>(sysmem_newptrclear(sizeof(t_jpatchline_anim)));
    if (!rec)
        return;
    x->animation = rec;
    if (patchlineseam_animator_addtask(jpl_patcherobj(x), x, rec, ms) != 0) {
        x->animation = nullptr;
        sysmem_freeptr(rec);
    }
}

void jpatchline_free_animated(t_jpatchline *x, long ms)
{
    if (!x)
        return;
    if (ms <= 0) {
        object_free(x);
        return;
    }
    jpatchline_wiggle(x, ms);
    t_jpatchline_anim *rec = x->animation;
    if (!rec)
        return;
    double ox = 0, oy = 0;
    if (x->box1) {
        jpatchline_getendpoint(x, &ox, &oy);
        jpatchline_removesegment(x, -1);
        rec->endmoving = 1;
    } else {
        jpatchline_getstartpoint(x, &ox, &oy);
        jpatchline_removesegment(x, 0);
        rec->startmoving = 1;
    }
    rec->originx = ox;
    rec->originy = oy;
    rec->split = 1;
    // Makes jpatchline_animate free the cord with its last step, so the pointer is not to be used
    // after that.
    rec->freewhendone = 1;
}

void jpatchline_animate(t_jpatchline *x, t_jpatchline_anim *record, double progress, long done)
{
    if (!x || !record)
        return;
    record->progress = progress;
    if (done) {
        // Read before the record is freed. x->animation is cleared ahead of object_free, so that
        // cancelling the cord's animations from then on finds no record to free again.
        const bool freecord = record->freewhendone != 0;
        if (x->animation == record)
            x->animation = nullptr;
        sysmem_freeptr(record);
        if (freecord) {
            object_free(x);
            return;
        }
    }
    jpatchline_notifychanged(x);
}

void jpatchline_animatetask(t_jpatchline *x, void *record, long done, double progress)
{
    jpatchline_animate(x, static_cast<t_jpatchline_anim *>(record), progress, done);
}

t_kiv_err jpatchline_animator_addtask(t_object *patcher, t_jpatchline *cord, void *record, long ms)
{
    return jpatcheranimator_addtask(jpatcheranimator_get(patcher), reinterpret_cast<t_object *>(cord), record,
                                    static_cast<double>(ms));
}

void jpatchline_animator_canceltasks(t_object *patcher, t_jpatchline *cord)
{
    // A patcher being freed frees its cords: none of them makes an animator.
    jpatcheranimator_canceltasks(jpatcheranimator_find(patcher), reinterpret_cast<t_object *>(cord));
}

void jpatchline_cancelanimations(t_jpatchline *x)
{
    if (!x || !x->animation)
        return;
    // Tasks first, memory second: a task still waiting would otherwise be left with a freed
    // record.
    patchlineseam_animator_canceltasks(jpl_patcherobj(x), x);
    sysmem_freeptr(x->animation);
    x->animation = nullptr;
}

// ---------------------------------------------------------------- curved cords

long jpatchline_getcurved(void)
{
    return s_curved;
}

void jpatchline_setcurved(long v)
{
    const long mods = patchlineseam_keyboard_modifiers();
    const bool shift = (mods & 2) != 0;
    // Shift stretches the morph to 2500 ms in both directions; without it, switching on takes 1000
    // ms and switching off 500.
    const double duration = shift ? 2500 : (v ? 1000 : 500);
    t_jpatchlineanimator *a = animator_get();
    // Stored before the return below, so the setting holds at startup and without an animator too;
    // only the morph is left out.
    s_curved = v ? 1 : 0;
    t_eventcontext *ec = eventcontext_get();
    if (!a || (ec && ec->kind == EVENTCONTEXT_CLASS_STARTUP))
        return;
    a->start = now_ms();
    // A switch in the middle of a run starts again from 0, and the clock's delay of 0 orders the
    // first step at once.
    a->progress = 0;
    a->duration = duration;
    clock_fdelay(a->clock, 0);
}

double jpatchline_curvedprogress(void)
{
    // Asking does not make an animator; without one the answer is 1, the value of a finished
    // morph.
    return s_animator ? s_animator->progress : 1;
}

bool jpatchline_curvedanimating()
{
    return s_animator && s_animator->progress >= 0 && s_animator->progress < 1;
}

void jpatchline_define_curvedpref()
{
    preferences_define("patchline_curved", "long", "Curved Patch Cords", "onoff", "Patching", 0,
                       jpl_method(curved_get), jpl_method(curved_set), 0);
}
