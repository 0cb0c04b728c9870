// The seams of the data structures: see data_seams.h for what each one does
// until its service is installed.
#include "kernel/data/data_seams.h"

#include "kernel/seams/seam_table.h"

#include "kiv_attributes.h"

#include <atomic>

namespace
{
t_seam_table<t_dataseam_frozen> s_frozen;
} // namespace

void dataseam_set_frozen(const t_dataseam_frozen *s)
{
    s_frozen.set(s);
}

long dataseam_frozen_getvalueof(t_object *obj, t_symbol *name, long frozenonly, long *count, t_atom **atoms)
{
    const t_dataseam_frozen *s = s_frozen.get();
    if (s && s->getvalueof_frozen)
        return s->getvalueof_frozen(obj, name, frozenonly, count, atoms);
    if (frozenonly)
        return -1;
    return object_attr_getvalueof(obj, name, count, atoms);
}
