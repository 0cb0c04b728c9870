// The services patch cords call of other parts of the system, with what a
// cord does while a service offers nothing.

#include "kernel/seams/seam_table.h"
#include "model/cords/jpatchline_internal.h"

namespace
{
// The table starts with nothing installed, and even an installed one may leave entries null. That
// is why each wrapper below tests both the table pointer and the one entry it needs before it
// calls.
t_seam_table<t_patchline_services> s_services;
t_seam_table<t_patchline_draw_services> s_draw;

const t_patchline_services *svc()
{
    return s_services.get();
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

// Hands out the drawing table itself rather than wrapping its entries, so the caller has to test
// the table for null before it reads an entry.
const t_patchline_draw_services *patchlineseam_draw(void)
{
    return s_draw.get();
}

void patchlineseam_linkline(t_object *patcher, t_object *cord)
{
    // With no service the cord is still linked, by the patcher's own jpatcher_linkline. Both
    // functions must keep the same signature, as one expression picks between them.
    const t_patchline_services *t = svc();
    (t && t->linkline ? t->linkline : jpatcher_linkline)(patcher, cord);
}

void patchlineseam_unlinkline(t_object *patcher, t_object *cord)
{
    const t_patchline_services *t = svc();
    (t && t->unlinkline ? t->unlinkline : jpatcher_unlinkline)(patcher, cord);
}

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
    // A null result can mean that no service is installed or that the service itself answered
    // null; callers cannot tell the two apart.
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
    // Without a service the name is looked up in the patcher's own varnames table. A null patcher,
    // a patcher without that table, a failed lookup and a null stored box all end in null.
    auto *p = reinterpret_cast<t_jpatcher *>(patcher);
    t_object *box = nullptr;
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
    // There is no fallback here: without the service the watchpoint is silently dropped.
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

t_kiv_err patchlineseam_animator_addtask(t_object *patcher, t_jpatchline *cord, void *record, long ms)
{
    const t_patchline_services *t = svc();
    // The error code comes from whichever of the two functions ran, and the wrapper adds none of
    // its own.
    return (t && t->animator_addtask ? t->animator_addtask : jpatchline_animator_addtask)(patcher, cord,
                                                                                          record, ms);
}

void patchlineseam_animator_canceltasks(t_object *patcher, t_jpatchline *cord)
{
    const t_patchline_services *t = svc();
    (t && t->animator_canceltasks ? t->animator_canceltasks : jpatchline_animator_canceltasks)(patcher, cord);
}

t_jgraphics *patchlineseam_view_getjgraphics(t_object *view)
{
    const t_patchline_services *t = svc();
    // Null means there is nothing to draw into, so the result needs a test before use.
    return (t && t->view_getjgraphics) ? t->view_getjgraphics(view) : nullptr;
}

long patchlineseam_keyboard_modifiers(void)
{
    const t_patchline_services *t = svc();
    // Without a service the answer is 0, the same as when no modifier bit is set.
    return (t && t->keyboard_modifiers) ? t->keyboard_modifiers() : 0;
}
