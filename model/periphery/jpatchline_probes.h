// Value probes, event probes and watchpoints on patch cords, and the type
// queries of outlets fed by subpatcher inlets.
#pragma once

#include "kiv.h"
#include "kiv_jpatchline.h"
#include "kiv_outlets.h"

KIV_EXTERN_C_BEGIN

// What watchpoints need of the debugger: making its probe object for a
// cord (null when it makes none) and taking one out of its lists before it
// is freed.
struct t_probe_services {
    t_object *(*wiretap_new)(t_outlet *outlet, t_object *src, t_object *dst, void *inlet, t_object *patcher,
                             t_object *cord, t_atom_long id, t_atom_long flags);
    void (*wiretap_remove)(t_object *wiretap);
};
void probe_services_set(const struct t_probe_services *s);
// Without the debugger a watchpoint is only remembered (id and flags).

// The type an outlet carries, through subpatcher inlets to the outer outlet
// feeding them; null when none.
KIV_API t_symbol *outlet_gets2(t_outlet *outlet, t_object **owner, t_atom_long *ordinal);
KIV_API void outlet_gets2_nth(t_outlet *outlet, long n, t_object **owner, t_symbol **type, t_atom_long *ordinal,
                              long flag);

KIV_API long jpatchline_probemessage(t_jpatchline *x, t_symbol *name, void **result);
KIV_API void jpatchline_startprobe(t_jpatchline *x, void **result);
KIV_API void jpatchline_endprobe(t_jpatchline *x);
KIV_API void jpatchline_getprobevalue(t_jpatchline *x, void *ignored, long *count, t_atom **atoms);
KIV_API long jpatchline_getchannels(t_jpatchline *x);
KIV_API void jpatchline_showprobe(t_jpatchline *x, double value, long *repaint);
KIV_API void jpatchline_exitprobe(t_jpatchline *x, long *repaint);
KIV_API void jpatchline_eventprobe_start(t_jpatchline *x);
KIV_API void jpatchline_eventprobe_stop(t_jpatchline *x);
KIV_API void jpatchline_eventprobe_clearoutlet(void *outlet, t_jpatchline *x);
// The last message the cord's outlet sent since the cord was made (a new
// array of its kept atoms); nonzero when it had more atoms than were kept.
KIV_API t_atom_long jpatchline_eventprobe_getdata(t_jpatchline *x, t_symbol **sel, t_atom_long *count,
                                                  t_atom **atoms);
KIV_API void jpatchline_eventprobe_cleardata(t_jpatchline *x);
KIV_API void jpatchline_addwiretap(t_jpatchline *x, t_atom_long id, t_atom_long flags);
KIV_API void jpatchline_removewiretap(t_jpatchline *x);
// The probe object taken out of the debugger and freed, without notifying
// (the cord is going); id and flags stay.
KIV_API void jpatchline_dropwiretap(t_jpatchline *x);
KIV_API void jpatchline_disablewiretap(t_jpatchline *x);
KIV_API void jpatchline_setwiretapinfo(t_jpatchline *x, long ac, t_atom *av);
KIV_API void jpatchline_probenotify(t_jpatchline *x, t_symbol *msg, t_object *sender, void *data);
KIV_API void jpatchline_pulsate(t_jpatchline *x, long on);

// Sets a cord's watchpoint (id 0 takes the lowest free one; 0 0 removes it)
// as one undoable step of its patcher, named `step` ("Add Watchpoint",
// "Modify Watchpoint", "Remove Watchpoint"); directly when the patcher has
// no editing controller.
void jpatchline_setwatchpoint(t_object *cord, long id, long flags, const char *step);

// Gives the cord class its probe messages.
void jpatchline_probes_addmethods(t_kivclass *c);

KIV_EXTERN_C_END
