// What the patch-cord files share inside the patcher model.
#pragma once

#include "kiv.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/patcher_seams.h"

#include <cstddef>

// Methods are stored under one generic type and called through the type they
// were declared with; going through void(*)() says so.
template <class F> method jpl_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

extern t_kivclass *s_jpatchline_class;

// Symbols made once by the class set-up.
struct t_jpatchline_syms {
    t_symbol *linechanged, *newobject, *free, *color, *hidden, *lineconnected, *linedisconnected;
    t_symbol *patchlineupdate, *patchlinecolor, *midpoints, *disabled, *source, *destination, *order;
    t_symbol *watchpoint_id, *watchpoint_flags, *signal, *multichannelsignal, *vzt_matrix, *vzt_gl_texture;
    t_symbol *animate, *wuvo, *classnamespace, *imprint, *default_sigplcolor, *default_matrixplcolor,
        *default_multichannelplcolor, *default_plcolor, *watchpoint_gotmessage, *endprobe, *empty;
};
extern t_jpatchline_syms g_jpl;
void jpatchline_makesyms();

inline t_jbox *jpl_box(t_object *b)
{
    return reinterpret_cast<t_jbox *>(b);
}
inline t_object *jpl_patcherobj(t_jpatchline *x)
{
    return reinterpret_cast<t_object *>(x->patcher);
}
inline t_atom_long jpl_count(const t_jpatchline *x)
{
    return x->midpoints ? x->midpoints->count : 0;
}
inline double *jpl_pt(t_jpatchline *x, t_atom_long i)
{
    return x->midpoints->points + 2 * i;
}

// The midpoint block with room for capacity points, count 0; null when out of memory.
t_jpatchline_midpoints *jpatchline_midpoints_new(t_atom_long capacity);
// Notifies the patcher of a change of the cord (through the views' seam).
void jpatchline_linenotify(t_jpatchline *x, t_symbol *msg);
// The patcher's cord colour.
t_jrgba jpatchline_patchercolor(t_jpatchline *x);
// The class namespace of the patcher is "wuvo": its cords carry no messages.
bool jpatchline_inwuvo(t_jpatchline *x);

// Geometry shared by the painting: the elements of the cord's path as built
// (count returned; the buffer grows as needed), and the corner radius.
long jpatchline_pathelems(t_jpatchline *x, t_patchline_pathelem **elems, double *radius);
// Painting asks this before it paints: the cache is dropped when stale.
void jpatchline_checkcache(t_jpatchline *x);

void jpatchline_register_builtin_paintmethods();
void jpatchline_define_curvedpref();
// The curved-cord transition's tick runs while the animator is active.
bool jpatchline_curvedanimating();
// Cord animations on the patcher's animator (the animator entries of the
// cords' service table, and what they do without one); the cord's
// "animate" method as the animator calls it.
t_kiv_err jpatchline_animator_addtask(t_object *patcher, t_jpatchline *cord, void *record, long ms);
void jpatchline_animator_canceltasks(t_object *patcher, t_jpatchline *cord);
void jpatchline_animatetask(t_jpatchline *x, void *record, long done, double progress);
