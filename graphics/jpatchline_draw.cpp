// How patch cords are drawn: their paths built from the model's layout, and
// the strokes of plain, signal, multichannel-signal, matrix and texture
// cords, the loose-end dot and the selection band.

#include "graphics/jpatchline_draw.h"

#include "graphics/jgraphics_internal.h"
#include "kiv.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/patcher_seams.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace
{

// A cord lets its paths go whenever its geometry changes and makes them
// anew when next asked, at every step of a drag: the paths let go are kept
// for the next ones, so that a step allocates nothing. They are emptied
// when taken again, the cord's path being touched then anyway. Painting
// makes large outlines: those give their storage back. Cords may go on any
// thread, and after the spares at the program's end.
constexpr size_t k_sparepaths = 4096;
constexpr int k_sparestorage = 32; // elements

std::atomic<bool> s_sparesgone{false};

struct t_sparepaths {
    std::mutex lock;
    std::vector<t_jpath *> paths;
    ~t_sparepaths()
    {
        const std::lock_guard<std::mutex> hold(lock);
        s_sparesgone = true;
        for (t_jpath *p : paths)
            jgraphics_path_destroy(p);
    }
};

t_sparepaths &sparepaths()
{
    static t_sparepaths s;
    return s;
}

bool small_path(const juce::Path &p)
{
    int n = 0;
    for (juce::Path::Iterator it(p); it.next();)
        if (++n > k_sparestorage)
            return false;
    return true;
}

void path_release(t_jpath *path)
{
    if (!path)
        return;
    if (!s_sparesgone) {
        t_sparepaths &spare = sparepaths();
        const std::lock_guard<std::mutex> hold(spare.lock);
        if (!s_sparesgone && spare.paths.size() < k_sparepaths) {
            spare.paths.push_back(path);
            return;
        }
    }
    jgraphics_path_destroy(path);
}

// An empty path, as a new one is.
t_jpath *path_take()
{
    t_jpath *path = nullptr;
    if (!s_sparesgone) {
        t_sparepaths &spare = sparepaths();
        const std::lock_guard<std::mutex> hold(spare.lock);
        if (!s_sparesgone && !spare.paths.empty()) {
            path = spare.paths.back();
            spare.paths.pop_back();
        }
    }
    if (!path)
        return new t_jpath;
    if (path->painted) {
        path->painted.reset();
        if (!small_path(path->path))
            path->path = juce::Path();
    }
    path->path.clear();
    path->path.setUsingNonZeroWinding(true);
    return path;
}

// Cords build their paths one after another, each in the same context of
// its thread, whose state and storage stay at hand; a context of their own
// would only hold one more surface per cord.
struct t_buildcontext {
    t_jgraphics *g = jgraphics_create(nullptr);
    ~t_buildcontext() { jgraphics_destroy(g); }
};

t_jpath *buildpath(t_jgraphics **, const t_patchline_pathelem *elems, long count, double radius, t_rect *ext)
{
    thread_local t_buildcontext context;
    t_jgraphics *g = context.g;
    if (!g)
        return nullptr;
    jgraphics_new_path(g);
    for (long i = 0; i < count; i++) {
        const double *p = elems[i].p;
        switch (elems[i].kind) {
        case PATCHLINE_PATH_MOVE:
            jgraphics_move_to(g, p[0], p[1]);
            break;
        case PATCHLINE_PATH_LINE:
            jgraphics_line_to(g, p[0], p[1]);
            break;
        case PATCHLINE_PATH_CURVE:
            jgraphics_curve_to(g, p[0], p[1], p[2], p[3], p[4], p[5]);
            break;
        case PATCHLINE_PATH_CIRCLE:
            jgraphics_ellipse(g, p[0] - p[2], p[1] - p[2], 2 * p[2], 2 * p[2]);
            break;
        default:
            break;
        }
    }
    jgraphics_path_roundcorners(g, radius);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    jgraphics_fill_extents(g, &x1, &y1, &x2, &y2);
    if (ext)
        *ext = {x1, y1, x2 - x1, y2 - y1};
    // The path takes the context's storage, the context the spare's.
    t_jpath *path = path_take();
    path->path.swapWithPath(g->path);
    jgraphics_new_path(g);
    return path;
}

t_jpath *strokedpath(t_jpath *path, double thickness, long join, long cap)
{
    return jgraphics_path_createstroked(path, thickness, static_cast<int32_t>(join),
                                        static_cast<int32_t>(cap));
}

double cordwidth(t_jpatchline *x)
{
    return x->patcher ? x->patcher->cordstrokewidth : 3.0;
}
double outlinewidth(t_jpatchline *x)
{
    return x->patcher ? x->patcher->cordoutlinewidth : 0.5;
}
bool outlineflag(t_jpatchline *x)
{
    return x->patcher ? x->patcher->filledcords != 0 : true;
}
double contrast(t_jpatchline *x)
{
    return x->patcher ? x->patcher->cordcontrast : 0.3;
}

// The stripes of signal cords, marching with the signal probe's counter.
void set_signal_dash(t_jgraphics *g, int n)
{
    if (n == 0) {
        double d[2] = {4, 4};
        jgraphics_set_dash(g, d, 2, 0);
        return;
    }
    double c = (n % 16) * 0.0625;
    if (c == 0)
        c = 0.01;
    double d[32];
    d[0] = c * 8;
    for (int i = 1; i <= 30; i++)
        d[i] = 4;
    d[31] = (1 - c) * 8;
    jgraphics_set_dash(g, d, 32, 0);
}

// A cord's paths stay the same from paint to paint until its geometry
// changes (then they are made anew), so what painting them makes is kept.
void stroke_path(t_jgraphics *g, t_jpath *p, double width, const t_jrgba &c)
{
    jgraphics_set_line_width(g, width);
    jgraphics_set_source_jrgba(g, &c);
    jgraphics_stroke_jpath(g, p);
}

void paint_plain(t_jpatchline *x, t_jgraphics *g)
{
    t_jrgba c;
    jpatchline_getpaintcolor(x, &c);
    jgraphics_set_line_width(g, 1);
    if (outlineflag(x)) {
        t_jpath *sp = jpatchline_getstrokedpath(x);
        if (!sp)
            return;
        jgraphics_set_source_jrgba(g, &c);
        jgraphics_fill_jpath(g, sp);
        const t_jrgba k = jgraphics_jrgba_contrasting(&c, contrast(x));
        stroke_path(g, sp, outlinewidth(x), k);
    } else {
        stroke_path(g, jpatchline_getpath(x), 1, c);
    }
}

void paint_signal(t_jpatchline *x, t_jgraphics *g, bool multichannel)
{
    const double w = cordwidth(x);
    const double lw = (w > 1 ? w - 1 : w) + (multichannel ? 1.5 : 0);
    t_jrgba c;
    jpatchline_getpaintcolor(x, &c);
    t_jpath *path = jpatchline_getpath(x);
    jgraphics_new_path(g);
    jgraphics_append_path(g, path);
    jgraphics_set_line_width(g, lw);
    jgraphics_set_source_jrgba(g, &c);
    jgraphics_stroke_preserve(g);
    set_signal_dash(g, x->probecounter);
    const t_jrgba k = jgraphics_jrgba_contrasting(&c, 0.75);
    jgraphics_set_source_jrgba(g, &k);
    jgraphics_stroke(g);
    jgraphics_set_dash(g, nullptr, 0, 0);
    if (outlineflag(x)) {
        const t_jrgba grey = {180 / 255.0, 180 / 255.0, 180 / 255.0, 1};
        if (multichannel) {
            t_jpath *o = jgraphics_path_createstroked(path, 1.5 * (w - 1), JGRAPHICS_LINE_JOIN_MITER,
                                                      JGRAPHICS_LINE_CAP_BUTT);
            if (o) {
                stroke_path(g, o, outlinewidth(x), grey);
                jgraphics_path_destroy(o);
            }
        } else if (t_jpath *sp = jpatchline_getstrokedpath(x)) {
            stroke_path(g, sp, outlinewidth(x), grey);
        }
    }
}

void paint_matrix(t_jpatchline *x, t_jgraphics *g, bool texture)
{
    const double w = cordwidth(x);
    const double lw = w > 1 ? w - 1 : w;
    t_jrgba c;
    jpatchline_getpaintcolor(x, &c);
    if (texture && !x->owncolor)
        c = {142 / 255.0, 198 / 255.0, 243 / 255.0, 1};
    const t_jrgba k = jgraphics_jrgba_contrasting(&c, 0.75);
    jgraphics_new_path(g);
    jgraphics_append_path(g, jpatchline_getpath(x));
    jgraphics_set_line_width(g, lw);
    jgraphics_set_source_jrgba(g, &k);
    jgraphics_stroke_preserve(g);
    double d[2] = {4, 2};
    jgraphics_set_dash(g, d, 2, 0);
    jgraphics_set_source_jrgba(g, &c);
    jgraphics_stroke(g);
    jgraphics_set_dash(g, nullptr, 0, 0);
    if (outlineflag(x))
        if (t_jpath *sp = jpatchline_getstrokedpath(x))
            stroke_path(g, sp, outlinewidth(x), k);
}

void paint_look(t_jpatchline *x, t_jgraphics *g, long look)
{
    if (!x || !g || !jpatchline_getpath(x))
        return;
    switch (look) {
    case PATCHLINE_LOOK_SIGNAL:
        paint_signal(x, g, false);
        break;
    case PATCHLINE_LOOK_MULTICHANNEL:
        paint_signal(x, g, true);
        break;
    case PATCHLINE_LOOK_MATRIX:
        paint_matrix(x, g, false);
        break;
    case PATCHLINE_LOOK_TEXTURE:
        paint_matrix(x, g, true);
        break;
    default:
        paint_plain(x, g);
        break;
    }
}

void paint_marks(t_jpatchline *x, t_jgraphics *g, long selected)
{
    if (!x || !g)
        return;
    if ((x->box1 != nullptr) != (x->box2 != nullptr)) {
        double px = 0, py = 0;
        if (x->box1)
            jpatchline_getendpoint(x, &px, &py);
        else
            jpatchline_getstartpoint(x, &px, &py);
        const t_jrgba grey = {0.7, 0.7, 0.7, 1};
        jgraphics_new_path(g);
        jgraphics_ellipse(g, px - 3, py - 3, 6, 6);
        jgraphics_set_source_jrgba(g, &grey);
        jgraphics_fill(g);
    }
    if (selected && !x->editactive) {
        if (t_jpath *p = jpatchline_getpath(x)) {
            const t_jrgba band = {0, 0.2, 0.8, 0.35};
            jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_BUTT);
            stroke_path(g, p, 5, band);
        }
    }
}

void context_destroy(t_jgraphics *g)
{
    jgraphics_destroy(g);
}

const t_patchline_draw_services k_draw = {
    buildpath,  strokedpath, path_release, context_destroy, jgraphics_path_intersectsline,
    paint_look, paint_marks};

} // namespace

void jpatchline_draw_install(void)
{
    patchline_draw_services_set(&k_draw);
}
