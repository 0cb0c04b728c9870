#include "model/periphery/jdrag_seams.h"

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

long dragseam_matchdragrole(t_object *drag, t_symbol *role, long index)
{
    return drag && t() && t()->matchdragrole ? t()->matchdragrole(drag, role, index) : 0;
}

long dragseam_itemcount(t_object *drag)
{
    return drag && t() && t()->itemcount ? t()->itemcount(drag) : 0;
}

t_symbol *dragseam_getitemstring(t_object *drag, long index, long quote)
{
    return drag && t() && t()->getitemstring ? t()->getitemstring(drag, index, quote) : nullptr;
}

t_object *dragseam_getobject(t_object *drag, long index)
{
    return drag && t() && t()->getobject ? t()->getobject(drag, index) : nullptr;
}

void dragseam_getlocation(t_object *drag, long index, double *x, double *y)
{
    *x = *y = 0;
    if (drag && t() && t()->getlocation)
        t()->getlocation(drag, index, x, y);
}

t_object *dragseam_gettargetbox(t_object *drag)
{
    return drag && t() && t()->gettargetbox ? t()->gettargetbox(drag) : nullptr;
}

long dragseam_actioncount(t_object *drag)
{
    return drag && t() && t()->actioncount ? t()->actioncount(drag) : 0;
}

void dragseam_add_iterated(t_object *drag, t_object *patcher, t_symbol *handler, t_symbol *label, t_symbol *extra)
{
    if (drag && t() && t()->add_iterated)
        t()->add_iterated(drag, patcher, handler, label, extra);
}

long dragseam_process_drop(t_object *drag, t_object *patcher, t_object *view, t_symbol *selector, double x, double y,
                        long modifiers)
{
    return drag && t() && t()->process_drop ? t()->process_drop(drag, patcher, view, selector, x, y, modifiers) : 0;
}

long dragseam_optionkeydown(void)
{
    return t() && t()->optionkeydown ? t()->optionkeydown() : 0;
}

long dragseam_snippet_droppable(t_object *patcher, t_object *drag)
{
    return t() && t()->snippet_droppable ? t()->snippet_droppable(patcher, drag) : 0;
}

void dragseam_snippet_drop(t_object *patcher, t_object *drag, long index, t_object *view)
{
    if (t() && t()->snippet_drop)
        t()->snippet_drop(patcher, drag, index, view);
}

long dragseam_url_droppable(t_object *patcher, t_object *drag)
{
    return t() && t()->url_droppable ? t()->url_droppable(patcher, drag) : 0;
}

void dragseam_url_drop(t_object *patcher, t_object *drag, long index, t_object *view)
{
    if (t() && t()->url_drop)
        t()->url_drop(patcher, drag, index, view);
}
