// Probes on patch cords: the cord finds the object that really produces its
// data (following subpatcher inlets outward), asks that object's class for
// probe methods named after the outlet's type, keeps the watchpoint's probe
// object and tells the patcher when something changed.
#include "model/periphery/jpatchline_probes.h"

#include "kernel/seams/seam_table.h"
#include "kiv_jpatchline.h"
#include "kiv_jpatcher_api.h"
#include "kiv_undo.h"
#include "kiv_outlets.h"
#include "model/document/jpatcher_paste.h"

#include <cmath>
#include <cstdio>

namespace
{

// Finds who really feeds a cord and calls that object's probe methods. outlet_gets2 and
// outlet_gets2_nth walk from the cord's outlet outward to an outlet with a type; each_type and
// probe_method turn that type and its owner into a method to call. Value probes, event probes and
// watchpoints keep their state on the cord and its outlet. s_table holds the debugger's functions,
// set through probe_services_set, and may be empty. notify passes watchpoint and pulsate changes
// to the patcher as named messages.
t_seam_table<t_probe_services> s_table;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_object *self(t_jpatchline *x)
{
    return reinterpret_cast<t_object *>(x);
}

void notify(t_jpatchline *x, const char *msg)
{
    if (x->patcher)
        jpatcher_linenotify(reinterpret_cast<t_object *>(x->patcher), self(x), sym(msg));
}

// The outlet's position on its owner, found by comparing pointers. 0 stands for the first outlet
// and also for one that is null, has no owner or isn't found.
t_atom_long ordinal_of(t_outlet *o)
{
    if (!o || !o->o_owner)
        return 0;
    const t_atom_long n = outlet_count(o->o_owner);
    for (t_atom_long i = 0; i < n; i++)
        if (outlet_nth(o->o_owner, i) == o)
            return i;
    return 0;
}

// Depth first: an outlet with its own type answers at once, otherwise the outlets connected to its
// feeding inlet are tried in list order and the first type found wins. owner and ordinal are
// written only on success and describe the typed outlet. The depth limit ends the recursion should
// connections lead back on themselves.
t_symbol *gets2(t_outlet *o, t_object **owner, t_atom_long *ordinal, int depth)
{
    if (!o || depth > 64)
        return nullptr;
    if (o->o_type) {
        if (owner)
            *owner = o->o_owner;
        if (ordinal)
            *ordinal = ordinal_of(o);
        return o->o_type;
    }
    if (t_inlet *in = o->o_feedinlet)
        for (t_dll *b = in->i_connections; b; b = b->d_next)
            if (t_symbol *t = gets2(static_cast<t_outlet *>(b->d_x2), owner, ordinal, depth + 1))
                return t;
    return nullptr;
}

// The owner method composed from the type and the suffix.
method probe_method(t_object *owner, t_symbol *type, const char *format, const char *suffix)
{
    if (!owner || !type)
        return nullptr;
    char name[256];
    // Type signal and suffix probevalue give signal_probevalue; a null answer means the owner's
    // class has no such probe.
    std::snprintf(name, sizeof name, format, type->name, suffix);
    return zgetfn(owner, sym(name));
}

// Calls f(owner, type, ordinal) for each type the cord's source carries until it answers true.
template <class F> void each_type(t_jpatchline *x, F f)
{
    if (!x->outlet)
        return;
    for (long n = 0; n < 64; n++) {
        t_object *owner = x->box1 ? jbox_get_object(x->box1) : x->outlet->o_owner;
        t_symbol *type = nullptr;
        t_atom_long ordinal = 0;
        outlet_gets2_nth(x->outlet, n, &owner, &type, &ordinal, 0);
        if (!type)
            return;
        if (f(owner, type, ordinal))
            return;
    }
}

bool signal_cord(t_jpatchline *x)
{
    t_symbol *t = x->outlet ? outlet_gets2(x->outlet, nullptr, nullptr) : nullptr;
    return t == sym("signal") || t == sym("multichannelsignal");
}

} // namespace

void probe_services_set(const t_probe_services *s)
{
    s_table.set(s);
}

t_symbol *outlet_gets2(t_outlet *outlet, t_object **owner, t_atom_long *ordinal)
{
    return gets2(outlet, owner, ordinal, 0);
}

// Unlike gets2 it follows a single path: at each inlet it takes connection n and never turns back
// to try another. Running out of connections leaves type and ordinal as the caller set them, so
// the caller must clear type beforehand. owner can change on the way even when no type is found.
void outlet_gets2_nth(t_outlet *outlet, long n, t_object **owner, t_symbol **type, t_atom_long *ordinal, long flag)
{
    for (int depth = 0; outlet && depth < 64; depth++) {
        if (t_inlet *in = outlet->o_feedinlet; in && !outlet->o_type) {
            long i = 0;
            t_outlet *next = nullptr;
            for (t_dll *b = in->i_connections; b; b = b->d_next, i++)
                if (i >= n) {
                    next = static_cast<t_outlet *>(b->d_x2);
                    break;
                }
            outlet = next;
            if (outlet && owner)
                *owner = outlet->o_owner;
            continue;
        }
        if (outlet->o_type && (n == 0 || flag)) {
            if (type)
                *type = outlet->o_type;
            if (ordinal)
                *ordinal = ordinal_of(outlet);
            if (owner)
                *owner = outlet->o_owner;
        }
        return;
    }
}

// With the name startprobe, a signal outlet's owner is called through signal_startprobe with the
// outlet's ordinal. Returns 1 when a method was called, whatever it answered, and 0 otherwise.
long jpatchline_probemessage(t_jpatchline *x, t_symbol *name, void **result)
{
    long found = 0;
    if (result)
        *result = nullptr;
    each_type(x, [&](t_object *owner, t_symbol *type, t_atom_long ordinal) {
        method m = probe_method(owner, type, "%s_%s", name->name);
        if (!m)
            return false;
        void *r = m(owner, reinterpret_cast<void *>(ordinal));
        if (result)
            *result = r;
        found = 1;
        return true;
    });
    return found;
}

void jpatchline_startprobe(t_jpatchline *x, void **result)
{
    // Set whether or not the owner has a startprobe method; jpatchline_endprobe sends nothing
    // without it.
    x->probing = 1;
    jpatchline_probemessage(x, sym("startprobe"), result);
}

void jpatchline_endprobe(t_jpatchline *x)
{
    if (!x->probing)
        return;
    jpatchline_probemessage(x, sym("endprobe"), nullptr);
    x->probing = 0;
}

void jpatchline_getprobevalue(t_jpatchline *x, void *, long *count, t_atom **atoms)
{
    *count = 0;
    bool asked = false;
    each_type(x, [&](t_object *owner, t_symbol *type, t_atom_long ordinal) {
        method m = probe_method(owner, type, "%s_%s", "probevalue");
        if (!m || asked)
            return false;
        asked = true;
        // err starts as a failure, so a method that never writes it leaves count at 0 and atoms
        // alone.
        long err = -1, n = 0;
        t_atom *av = atoms ? *atoms : nullptr;
        m(owner, reinterpret_cast<void *>(-1), reinterpret_cast<void *>(ordinal), &err, &n, &av);
        if (err == 0) {
            *count = n;
            if (atoms)
                *atoms = av;
        }
        return true;
    });
}

// An owner can answer 0 to hand the question on to its multichanneloutputs method: 0 followed by 4
// gives 4. With no outlet, type or probechannels method, or a final 0, the result is 1, so it is
// never 0.
long jpatchline_getchannels(t_jpatchline *x)
{
    long channels = 1;
    bool asked = false;
    each_type(x, [&](t_object *owner, t_symbol *type, t_atom_long ordinal) {
        method m = probe_method(owner, type, "%s_%s", "probechannels");
        if (!m)
            return false;
        asked = true;
        long n = 1; // an owner that leaves the count untouched has one channel
        m(owner, reinterpret_cast<void *>(ordinal), &n);
        if (n == 0)
            if (method mc = zgetfn(owner, sym("multichanneloutputs")))
                n = static_cast<long>(reinterpret_cast<t_atom_long>(mc(owner, reinterpret_cast<void *>(ordinal))));
        channels = n ? n : 1;
        return true;
    });
    (void)asked;
    return channels;
}

// Each nonzero value on a signal cord moves probecounter on, from 0 to 31 and then back to 0, and
// asks for a repaint. A zero value leaves the counter where it stands and asks for a repaint only
// while it is 0. repaint is never cleared here, so the caller has to start it at 0.
void jpatchline_showprobe(t_jpatchline *x, double value, long *repaint)
{
    if (!signal_cord(x))
        return;
    if (value != 0.0 || std::isnan(value)) {
        x->probecounter = static_cast<int8_t>(x->probecounter >= 31 ? 0 : x->probecounter + 1);
        if (repaint)
            *repaint = 1;
    } else if (x->probecounter == 0 && repaint) {
        *repaint = 1;
    }
}

void jpatchline_exitprobe(t_jpatchline *x, long *repaint)
{
    if (!signal_cord(x))
        return;
    x->probecounter = 0;
    if (repaint)
        *repaint = 1;
}

void jpatchline_eventprobe_start(t_jpatchline *x)
{
    if (x->outlet)
        x->outlet->o_probecord = x;
}

// Clears the outlet only while it still points to this cord, so a late stop does not switch off
// another cord that has since started there.
void jpatchline_eventprobe_stop(t_jpatchline *x)
{
    if (x->outlet && x->outlet->o_probecord == x)
        x->outlet->o_probecord = nullptr;
}

void jpatchline_eventprobe_clearoutlet(void *outlet, t_jpatchline *x)
{
    auto *o = static_cast<t_outlet *>(outlet);
    if (o && o->o_probecord == x)
        o->o_probecord = nullptr;
}

t_atom_long jpatchline_eventprobe_getdata(t_jpatchline *x, t_symbol **sel, t_atom_long *count, t_atom **atoms)
{
    *sel = nullptr;
    *count = 0;
    *atoms = nullptr;
    // Only what passed since the cord was connected.
    if (!x->outlet || x->outlet->o_deliverycount <= x->outletcount)
        return 0;
    return outlet_cache_getdata(x->outlet, sel, count, atoms, nullptr);
}

// The cache belongs to the outlet, so this also empties it for other cords from the same outlet.
void jpatchline_eventprobe_cleardata(t_jpatchline *x)
{
    if (x->outlet)
        outlet_cache_clear(x->outlet);
}

// Id and flags are stored first, so they stay on the cord even when no probe object can be made,
// as for an unplugged cord. A cord that already has a probe object only gets new flags, which
// keeps it at one object.
void jpatchline_addwiretap(t_jpatchline *x, t_atom_long id, t_atom_long flags)
{
    x->watchpoint_id = id;
    x->watchpoint_flags = flags;
    if (x->wiretap) {
        wiretap_set_flags(x->wiretap, static_cast<long>(flags));
        notify(x, "linechanged");
        return;
    }
    const t_probe_services *t = s_table.get();
    if (!x->plugged || !x->box1 || !x->box2 || !t || !t->wiretap_new)
        return;
    x->wiretap = t->wiretap_new(x->outlet, jbox_get_object(x->box1), jbox_get_object(x->box2), x->inlet,
                                reinterpret_cast<t_object *>(x->patcher), self(x), id, flags);
    if (!x->wiretap)
        return;
    // Read back because the id can differ from the one asked for, as when 0 was passed.
    x->watchpoint_id = wiretap_get_id(x->wiretap);
    object_attach_byptr(self(x), x->wiretap);
    notify(x, "addwiretap");
}

void jpatchline_setwatchpoint(t_object *cord, long id, long flags, const char *step)
{
    auto *x = reinterpret_cast<t_jpatchline *>(cord);
    if (!x)
        return;
    t_atom info[2], target;
    atom_setlong(info, id);
    atom_setlong(info + 1, flags);
    atom_setobj(&target, cord);
    auto *c = reinterpret_cast<t_jpatchercontroller *>(
        x->patcher ? jpatcher_get_controller(reinterpret_cast<t_object *>(x->patcher)) : nullptr);
    if (c)
        jpatchercontroller_begintransaction(c, step);
    // The attribute is saved before and after the change, both inside the transaction, so undo has
    // the old value and redo the new one.
    if (c)
        jpatchercontroller_saveattr(c, 0, 1, &target, sym("wiretap_info"));
    object_attr_setvalueof(cord, sym("wiretap_info"), 2, info);
    if (c) {
        jpatchercontroller_saveattr(c, 1, 1, &target, sym("wiretap_info"));
        jpatchercontroller_endtransaction(c);
    }
}

// x->wiretap is cleared first, so a notification from the dying object no longer matches in
// jpatchline_probenotify and a nested call finds nothing to drop. The debugger gives the object up
// before it is freed, as its lists would otherwise keep a dangling pointer.
void jpatchline_dropwiretap(t_jpatchline *x)
{
    if (t_object *w = x->wiretap) {
        x->wiretap = nullptr;
        object_detach_byptr(self(x), w);
        const t_probe_services *t = s_table.get();
        if (t && t->wiretap_remove)
            t->wiretap_remove(w);
        object_free(w);
    }
}

void jpatchline_removewiretap(t_jpatchline *x)
{
    x->watchpoint_id = 0;
    x->watchpoint_flags = 0;
    jpatchline_dropwiretap(x);
    notify(x, "removewiretap");
}

// Unlike jpatchline_removewiretap this keeps the probe object and the id, so jpatchline_addwiretap
// can later give the same object flags again.
void jpatchline_disablewiretap(t_jpatchline *x)
{
    if (!x->wiretap)
        return;
    wiretap_set_flags(x->wiretap, 0);
    x->watchpoint_flags = 0;
    notify(x, "linechanged");
}

// Only 0 0 removes: id 3 with flags 0 keeps a watchpoint that has no flags. Fewer than two atoms
// change nothing.
void jpatchline_setwiretapinfo(t_jpatchline *x, long ac, t_atom *av)
{
    if (ac < 2 || !av)
        return;
    const t_atom_long id = atom_getlong(av), flags = atom_getlong(av + 1);
    if (id == 0 && flags == 0)
        jpatchline_removewiretap(x);
    else
        jpatchline_addwiretap(x, id, flags);
}

void jpatchline_probenotify(t_jpatchline *x, t_symbol *msg, t_object *sender, void *data)
{
    if (msg != sym("attr_modified") || (sender != self(x) && sender != x->wiretap) || !data)
        return;
    auto *name = static_cast<t_symbol *>(object_method(data, sym("getname")));
    if (name == sym("lastmessage"))
        notify(x, "watchpoint_gotmessage");
}

void jpatchline_pulsate(t_jpatchline *x, long on)
{
    x->pulsate = on ? 1 : 0;
    notify(x, "pulsate");
}

void jpatchline_setdata(t_jpatchline *x)
{
    notify(x, "watchpoint_gotmessage");
}

void jpatchline_probes_addmethods(t_kivclass *c)
{
    if (!c)
        return;
    auto m = [](auto f) { return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f)); };
    // A_CANT leaves arguments unchecked, so callers must pass exactly the parameters of the
    // function behind the message.
    class_addmethod(c, m(jpatchline_probemessage), "probemessage", A_CANT, 0);
    class_addmethod(c, m(jpatchline_startprobe), "startprobe", A_CANT, 0);
    class_addmethod(c, m(jpatchline_endprobe), "endprobe", A_CANT, 0);
    class_addmethod(c, m(jpatchline_getprobevalue), "getprobevalue", A_CANT, 0);
    class_addmethod(c, m(jpatchline_showprobe), "showprobe", A_CANT, 0);
    class_addmethod(c, m(jpatchline_exitprobe), "exitprobe", A_CANT, 0);
    class_addmethod(c, m(jpatchline_eventprobe_start), "eventprobe_start", A_CANT, 0);
    class_addmethod(c, m(jpatchline_eventprobe_stop), "eventprobe_stop", A_CANT, 0);
    class_addmethod(c, m(jpatchline_eventprobe_getdata), "eventprobe_getdata", A_CANT, 0);
    class_addmethod(c, m(jpatchline_eventprobe_cleardata), "eventprobe_cleardata", A_CANT, 0);
    class_addmethod(c, m(jpatchline_setdata), "setdata", A_CANT, 0);
    class_addmethod(c, m(jpatchline_addwiretap), "addwiretap", A_CANT, 0);
    class_addmethod(c, m(jpatchline_removewiretap), "removewiretap", A_CANT, 0);
    class_addmethod(c, m(jpatchline_disablewiretap), "disablewiretap", A_CANT, 0);
    class_addmethod(c, m(jpatchline_pulsate), "pulsate", A_LONG, 0);
}
