// Choosing how a patch cord looks: the process-wide table of paint methods by
// the type of message a cord carries, the choice of a cord's method, and the
// common steps of painting. The strokes themselves are the drawing layer's.

#include "model/cords/jpatchline_internal.h"

#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace
{

struct Table {
    std::unordered_map<t_symbol *, t_jpatchline_paintmethod *> entries;
    // Replaced entries stay alive: cords that chose them keep painting with them.
    std::vector<std::unique_ptr<t_jpatchline_paintmethod>> owned;
};

Table &table()
{
    static Table t;
    return t;
}

void paint_look(t_jpatchline *x, t_object *view, long look)
{
    const t_patchline_draw_services *d = patchlineseam_draw();
    t_jgraphics *g = patchlineseam_view_getjgraphics(view);
    if (d && d->paint_look && g)
        d->paint_look(x, g, look);
}

void paint_signal(t_jpatchline *x, t_object *view, long, void *)
{
    paint_look(x, view, PATCHLINE_LOOK_SIGNAL);
}

void paint_multichannel(t_jpatchline *x, t_object *view, long, void *)
{
    paint_look(x, view, PATCHLINE_LOOK_MULTICHANNEL);
}

t_jrgba patcher_default(t_jpatchline *x, t_symbol *name, t_jrgba fallback)
{
    if (!x->patcher)
        return fallback;
    double v[4];
    if (object_attr_getdouble_array(jpl_patcherobj(x), name, 4, v) == 4)
        return {v[0], v[1], v[2], v[3]};
    return fallback;
}

} // namespace

void jpatchline_paint_vzt_matrix(t_jpatchline *x, t_object *view, long, void *)
{
    paint_look(x, view, PATCHLINE_LOOK_MATRIX);
}

void jpatchline_paint_vzt_gl_texture(t_jpatchline *x, t_object *view, long, void *)
{
    paint_look(x, view, PATCHLINE_LOOK_TEXTURE);
}

void jpatchline_addpaintmethod(t_symbol *type, t_jpatchline_paintfn fn, long a, long b)
{
    if (!type || !fn)
        return;
    Table &t = table();
    t.owned.push_back(std::make_unique<t_jpatchline_paintmethod>(t_jpatchline_paintmethod{fn, a, b}));
    t.entries[type] = t.owned.back().get();
}

void jpatchline_register_builtin_paintmethods()
{
    jpatchline_addpaintmethod(g_jpl.signal, paint_signal, 3, 3);
    jpatchline_addpaintmethod(g_jpl.vzt_matrix, jpatchline_paint_vzt_matrix, 3, 3);
    jpatchline_addpaintmethod(g_jpl.vzt_gl_texture, jpatchline_paint_vzt_gl_texture, 3, 3);
    jpatchline_addpaintmethod(g_jpl.multichannelsignal, paint_multichannel, 3, 3);
}

void jpatchline_initpaintmethod(t_jpatchline *x)
{
    if (!x)
        return;
    x->paintmethod = nullptr;
    Table &t = table();
    // The type the cord carries when a method is registered for it, else the
    // cord's own default type: an outlet's message type ("int", "list")
    // usually has no look of its own.
    for (t_symbol *type : {jpatchline_gettype(x), x->defpaintmethod}) {
        if (!type)
            continue;
        auto it = t.entries.find(type);
        if (it != t.entries.end()) {
            x->paintmethod = it->second;
            return;
        }
    }
}

long jpatchline_issignaltype(t_jpatchline *x)
{
    return x && x->paintmethod &&
           (x->paintmethod->fn == paint_signal || x->paintmethod->fn == paint_multichannel);
}

long jpatchline_ismultichannelsignal(t_jpatchline *x)
{
    return x && x->paintmethod && x->paintmethod->fn == paint_multichannel;
}

void jpatchline_getpaintcolor(t_jpatchline *x, t_jrgba *c)
{
    if (!x || !c)
        return;
    if (x->owncolor) {
        *c = x->color;
        return;
    }
    if (jpatchline_ismultichannelsignal(x))
        *c = patcher_default(x, g_jpl.default_multichannelplcolor, {0.43, 0.85, 1., 1.});
    else if (jpatchline_issignaltype(x))
        *c = patcher_default(x, g_jpl.default_sigplcolor, {0.854, 1., 0.514, 1.});
    else if (x->paintmethod && x->paintmethod->fn == jpatchline_paint_vzt_matrix)
        *c = patcher_default(x, g_jpl.default_matrixplcolor, {0.5, 0.9, .5, 1.});
    else if (x->paintmethod && x->paintmethod->fn == jpatchline_paint_vzt_gl_texture)
        *c = {142 / 255., 198 / 255., 243 / 255., 1};
    else
        *c = jpatchline_patchercolor(x);
}

void jpatchline_checkcache(t_jpatchline *x)
{
    // The cached height is the one the path was built with (flattened for
    // level cords), so it is compared with what a build would use now.
    if (x->path && (x->cachedcurveheight != jpatchline_curveheight(x) ||
                    (x->cachedcurved != 0) != (jpatchline_getcurved() != 0) || jpatchline_curvedanimating() ||
                    x->animation))
        jpatchline_freepath(x);
}

void jpatchline_paint(t_jpatchline *x, t_object *view, long selected, void *extra)
{
    if (!x)
        return;
    t_jgraphics *g = patchlineseam_view_getjgraphics(view);
    const t_patchline_draw_services *d = patchlineseam_draw();
    if (!g || !d)
        return;
    jpatchline_checkcache(x);
    if (!jpatchline_getpath(x))
        return;
    if (x->paintmethod)
        x->paintmethod->fn(x, view, selected, extra);
    else if (d->paint_look)
        d->paint_look(x, g, PATCHLINE_LOOK_PLAIN);
    if (d->paint_marks)
        d->paint_marks(x, g, selected);
}
