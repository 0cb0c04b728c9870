// Small questions the views and the shell ask of a patcher: a point on its
// grid, the boxes that understand a message.
#include "kiv.h"

#include <cmath>

void jpatcher_snappointtogrid(t_object *patcher, double *x, double *y)
{
    double gx = 0, gy = 0;
    if (!patcher || jpatcher_get_gridsize(patcher, &gx, &gy) != 0)
        return;
    // A grid of no spacing leaves the point where it is.
    if (x && gx > 0)
        *x = std::round(*x / gx) * gx;
    if (y && gy > 0)
        *y = std::round(*y / gy) * gy;
}

void jpatcher_understands(t_object *, t_symbol *message, long *count, t_atom *atoms)
{
    if (!count || !atoms || !message) {
        if (count && !atoms)
            *count = 0;
        return;
    }
    long kept = 0;
    for (long i = 0; i < *count; ++i) {
        auto *box = static_cast<t_object *>(atom_getobj(atoms + i));
        t_object *obj = box ? jbox_get_object(box) : nullptr;
        if (obj && zgetfn(obj, message))
            atoms[kept++] = atoms[i];
    }
    *count = kept;
}
