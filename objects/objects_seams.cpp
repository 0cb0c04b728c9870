#include "objects/objects_seams.h"

#include "kernel/seams/seam_table.h"

namespace
{
t_seam_table<t_objects_patcher_services> s_patcher;
t_seam_table<t_objects_input_services> s_input;
} // namespace

void objects_patcher_services_set(const t_objects_patcher_services *s)
{
    s_patcher.set(s);
}

void objects_input_services_set(const t_objects_input_services *s)
{
    s_input.set(s);
}

void objects_walk_postorder(t_object *x, void (*fn)(t_object *patcher, void *data), void *data)
{
    const t_objects_patcher_services *t = s_patcher.get();
    if (t && t->walk_postorder)
        t->walk_postorder(x, fn, data);
    else if (x)
        fn(x, data);
}

void objects_parameter_loadbang(t_object *x)
{
    const t_objects_patcher_services *t = s_patcher.get();
    if (t && t->parameter_loadbang)
        t->parameter_loadbang(x);
}

long objects_modifiers(void)
{
    const t_objects_input_services *t = s_input.get();
    return (t && t->modifiers) ? t->modifiers() : 0;
}
