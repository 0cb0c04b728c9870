/*
 * Passes questions and actions about a drag on to the service table installed through
 * jdrag_services_set. Each call tests the table and its own entry, so a partly filled table works.
 * When either is missing the answer is 0 or null and actions do nothing, which a caller cannot
 * tell from a service that gave the same answer. Calls that read or act on the drag itself also
 * stop at a null drag.
 */
#include "patcher/model/periphery/jdrag_seams.h"

#include "kernel/seams/seam_table.h"

namespace
{
t_seam_table<t_jdrag_services> s_table;

const t_jdrag_services *t()
{
    return s_table.get();
}
} // namespace

void jdrag_services_set(const t_jdrag_services *s)
{
    s_table.set(s);
}

long jdrag_matchdragrole(t_object *drag, t_symbol *role, long index)
{
    return drag && t() && t()->matchdragrole ? t()->matchdragrole(drag, role, index) : 0;
}

long jdrag_itemcount(t_object *drag)
{
    return drag && t() && t()->itemcount ? t()->itemcount(drag) : 0;
}

t_symbol *jdrag_getitemstring(t_object *drag, long index, long quote)
{
    return drag && t() && t()->getitemstring ? t()->getitemstring(drag, index, quote) : nullptr;
}

t_object *jdrag_getobject(t_object *drag, long index)
{
    return drag && t() && t()->getobject ? t()->getobject(drag, index) : nullptr;
}

// Both results are zeroed first, so they are defined even when no service fills them in; x and y
// must not be null.
void jdrag_getlocation(t_object *drag, long index, double *x, double *y)
{
    *x = *y = 0;
    if (drag && t() && t()->getlocation)
        t()->getlocation(drag, index, x, y);
}

t_object *jdrag_gettargetbox(t_object *drag)
{
    return drag && t() && t()->gettargetbox ? t()->gettargetbox(drag) : nullptr;
}

long jdrag_actioncount(t_object *drag)
{
    return drag && t() && t()->actioncount ? t()->actioncount(drag) : 0;
}

void jdrag_add_iterated(t_object *drag, t_object *patcher, t_symbol *handler, t_symbol *label, t_symbol *extra)
{
    if (drag && t() && t()->add_iterated)
        t()->add_iterated(drag, patcher, handler, label, extra);
}

// A result of 0 also covers the case where no service was there to take the drop.
long jdrag_process_drop(t_object *drag, t_object *patcher, t_object *view, t_symbol *selector, double x, double y,
                        long modifiers)
{
    return drag && t() && t()->process_drop ? t()->process_drop(drag, patcher, view, selector, x, y, modifiers) : 0;
}

long jdrag_optionkeydown(void)
{
    return t() && t()->optionkeydown ? t()->optionkeydown() : 0;
}

// The snippet and url calls do not test the drag: a null one reaches the service, which must cope
// with it. They also take the patcher before the drag, unlike the calls above.
long jdrag_snippet_droppable(t_object *patcher, t_object *drag)
{
    return t() && t()->snippet_droppable ? t()->snippet_droppable(patcher, drag) : 0;
}

void jdrag_snippet_drop(t_object *patcher, t_object *drag, long index, t_object *view)
{
    if (t() && t()->snippet_drop)
        t()->snippet_drop(patcher, drag, index, view);
}

long jdrag_url_droppable(t_object *patcher, t_object *drag)
{
    return t() && t()->url_droppable ? t()->url_droppable(patcher, drag) : 0;
}

void jdrag_url_drop(t_object *patcher, t_object *drag, long index, t_object *view)
{
    if (t() && t()->url_drop)
        t()->url_drop(patcher, drag, index, view);
}
