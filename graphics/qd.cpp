// The older drawing layer: pen, colours, integer rectangles, ovals, arcs
// from twelve o'clock, and polygons and regions recorded into the current
// path, all drawn into a context of the drawing layer.
#include "graphics/jgraphics_internal.h"
#include "kiv_jpatchline.h"
#include "kiv_qd.h"

#include <cmath>

namespace
{
t_kivclass *s_qd_class = nullptr;
const double k_pi = 3.14159265358979323846;

struct Box {
    double x, y, w, h;
};

Box box_of(const Rect *r)
{
    return {(double)r->left, (double)r->top, (double)(r->right - r->left), (double)(r->bottom - r->top)};
}

// Degrees clockwise from twelve o'clock as the drawing layer's radians.
void angles(double start, double arc, double *a1, double *a2)
{
    *a1 = start * k_pi / 180 + 3 * k_pi / 2;
    *a2 = *a1 + arc * k_pi / 180;
}

void make_source(t_qd *qd)
{
    if (qd->context)
        jgraphics_set_source_jrgba(qd->context, &qd->forecolor);
}

uint16_t to16(double v)
{
    return (uint16_t)(v * 65535 + 0.5);
}
} // namespace

void qd_initclass(void)
{
    if (s_qd_class)
        return;
    t_kivclass *c = class_new("qd", nullptr, nullptr, sizeof(t_qd), nullptr, 0);
    class_register(gensym("nobox"), c);
    s_qd_class = c;
}

t_qd *qd_new(t_jgraphics *context)
{
    qd_initclass();
    auto *qd = (t_qd *)object_alloc(s_qd_class);
    if (!qd)
        return nullptr;
    qd->opcolor = {0, 0, 0, 0};
    qd->reserved4 = qd->reserved5 = qd->reserved6 = 0;
    qd_initialize(qd, context);
    return qd;
}

void qd_initialize(t_qd *qd, t_jgraphics *context)
{
    qd->penx = qd->peny = 0;
    qd->forecolor = qd->backcolor = {0, 0, 0, 1};
    const double opalpha = qd->opcolor.alpha;
    qd->opcolor = {0, 0, 0, opalpha};
    qd->penwidth = qd->penheight = 1;
    qd->recording = 0;
    qd->reserved1 = qd->reserved2 = qd->reserved3 = nullptr;
    qd->context = context;
}

void qd_copystate(t_qd *dst, const t_qd *src)
{
    dst->penx = src->penx, dst->peny = src->peny;
    dst->forecolor = src->forecolor, dst->backcolor = src->backcolor, dst->opcolor = src->opcolor;
    dst->penwidth = src->penwidth, dst->penheight = src->penheight;
    dst->recording = src->recording;
    dst->reserved1 = src->reserved1, dst->reserved2 = src->reserved2;
    dst->reserved4 = src->reserved4, dst->reserved5 = src->reserved5, dst->reserved6 = src->reserved6;
}

void qd_PenNormal(t_qd *qd)
{
    qd->penwidth = qd->penheight = 1;
}

void qd_PenSize(t_qd *qd, double width, double height)
{
    qd->penwidth = width, qd->penheight = height;
}

void qd_GetPenLoc(t_qd *qd, double *x, double *y)
{
    if (x)
        *x = qd->penx;
    if (y)
        *y = qd->peny;
}

void qd_SetForeJColor(t_qd *qd, const t_jrgba *c)
{
    qd->forecolor = *c;
    make_source(qd);
}

void qd_SetBackJColor(t_qd *qd, const t_jrgba *c)
{
    qd->backcolor = *c;
}

void qd_SetOpJColor(t_qd *qd, const t_jrgba *c)
{
    qd->opcolor = *c;
}

void qd_GetForeJColor(t_qd *qd, t_jrgba *c)
{
    *c = qd->forecolor;
}

void qd_GetBackJColor(t_qd *qd, t_jrgba *c)
{
    *c = qd->backcolor;
}

void qd_GetOpJColor(t_qd *qd, t_jrgba *c)
{
    *c = qd->opcolor;
}

void qd_RGBColorToJRGBA(const RGBColor *in, t_jrgba *out)
{
    *out = {in->red / 65535.0, in->green / 65535.0, in->blue / 65535.0, 1};
}

void qd_JRGBAToRGBColor(const t_jrgba *in, RGBColor *out)
{
    *out = {to16(in->red), to16(in->green), to16(in->blue)};
}

void qd_RGBForeColor(t_qd *qd, const RGBColor *c)
{
    qd_RGBColorToJRGBA(c, &qd->forecolor);
    make_source(qd);
}

void qd_RGBBackColor(t_qd *qd, const RGBColor *c)
{
    qd_RGBColorToJRGBA(c, &qd->backcolor);
}

void qd_OpColor(t_qd *qd, const RGBColor *c)
{
    qd_RGBColorToJRGBA(c, &qd->opcolor);
}

void qd_GetForeColor(t_qd *qd, RGBColor *c)
{
    qd_JRGBAToRGBColor(&qd->forecolor, c);
}

void qd_GetBackColor(t_qd *qd, RGBColor *c)
{
    qd_JRGBAToRGBColor(&qd->backcolor, c);
}

void qd_GetPortOpColor(t_qd *qd, RGBColor *c)
{
    qd_JRGBAToRGBColor(&qd->opcolor, c);
}

void qd_BoxcolorIndexForeColor(t_qd *qd, short index)
{
    set_jrgba_from_boxcolor_index(index, &qd->forecolor);
    make_source(qd);
}

void qd_Black(t_qd *qd)
{
    qd->forecolor = {0, 0, 0, 1};
    make_source(qd);
}

void qd_White(t_qd *qd)
{
    qd->forecolor = {1, 1, 1, 1};
    make_source(qd);
}

void qd_SetCPixel(t_jsurface *s, int x, int y, const RGBColor *c)
{
    t_jrgba j;
    qd_RGBColorToJRGBA(c, &j);
    jgraphics_image_surface_set_pixel(s, x, y, j);
}

void qd_GetCPixel(t_jsurface *s, double x, double y, RGBColor *c)
{
    t_jrgba j = {0, 0, 0, 0};
    jgraphics_image_surface_get_pixel(s, (long)x, (long)y, &j);
    qd_JRGBAToRGBColor(&j, c);
}

// ---------------------------------------------------------------- the pen
void qd_MoveTo(t_qd *qd, double x, double y)
{
    if (qd->recording)
        jgraphics_move_to(qd->context, x, y);
    qd->penx = x, qd->peny = y;
}

void qd_LineSegment(t_qd *qd, double x1, double y1, double x2, double y2)
{
    t_jgraphics *g = qd->context;
    if (qd->recording) {
        jgraphics_move_to(g, x1, y1);
        jgraphics_line_to(g, x2, y2);
        return;
    }
    const double h = qd->penwidth / 2;
    jgraphics_new_path(g);
    jgraphics_move_to(g, x1 + h, y1 + h);
    jgraphics_line_to(g, x2 + h, y2 + h);
    jgraphics_set_line_width(g, qd->penwidth);
    jgraphics_set_line_cap(g, x1 == x2 || y1 == y2 ? JGRAPHICS_LINE_CAP_SQUARE : JGRAPHICS_LINE_CAP_ROUND);
    jgraphics_stroke(g);
}

void qd_LineTo(t_qd *qd, double x, double y)
{
    if (qd->recording)
        jgraphics_line_to(qd->context, x, y);
    else
        qd_LineSegment(qd, qd->penx, qd->peny, x, y);
    qd->penx = x, qd->peny = y;
}

void qd_Move(t_qd *qd, double dx, double dy)
{
    qd->penx += dx, qd->peny += dy;
    if (qd->recording)
        jgraphics_move_to(qd->context, qd->penx, qd->peny);
}

void qd_Line(t_qd *qd, double dx, double dy)
{
    qd_LineTo(qd, qd->penx + dx, qd->peny + dy);
}

// ---------------------------------------------------------------- rectangles
void qd_InsetTRect(t_rect *r, double dx, double dy)
{
    r->x += dx, r->y += dy, r->width -= 2 * dx, r->height -= 2 * dy;
}

void qd_OffsetTRect(t_rect *r, double dx, double dy)
{
    r->x += dx, r->y += dy;
}

long qd_EqualTRect(const t_rect *a, const t_rect *b)
{
    return a->x == b->x && a->y == b->y && a->width == b->width && a->height == b->height;
}

long qd_TPtInTRect(const t_rect *r, double x, double y)
{
    return x >= r->x && x <= r->x + r->width && y >= r->y && y <= r->y + r->height;
}

void qd_SetRect(Rect *r, short left, short top, short right, short bottom)
{
    r->left = left, r->top = top, r->right = right, r->bottom = bottom;
}

void qd_InsetRect(Rect *r, short dh, short dv)
{
    r->left = (int16_t)(r->left + dh), r->top = (int16_t)(r->top + dv);
    r->right = (int16_t)(r->right - dh), r->bottom = (int16_t)(r->bottom - dv);
}

void qd_OffsetRect(Rect *r, short dh, short dv)
{
    r->left = (int16_t)(r->left + dh), r->right = (int16_t)(r->right + dh);
    r->top = (int16_t)(r->top + dv), r->bottom = (int16_t)(r->bottom + dv);
}

void qd_TRectToRect(const t_rect *in, Rect *out)
{
    out->left = (int16_t)in->x, out->top = (int16_t)in->y;
    out->right = (int16_t)(in->x + in->width), out->bottom = (int16_t)(in->y + in->height);
}

void qd_RectToTRect(const Rect *in, t_rect *out)
{
    const Box b = box_of(in);
    *out = {b.x, b.y, b.w, b.h};
}

void qd_TRectToRectZero(const t_rect *in, Rect *out)
{
    out->top = out->left = 0;
    out->right = (int16_t)in->width, out->bottom = (int16_t)in->height;
}

// ---------------------------------------------------------------- shapes
void qd_PaintTRect(t_qd *qd, const t_rect *r)
{
    jgraphics_rectangle_fill_fast(qd->context, r->x, r->y, r->width, r->height);
}

void qd_PaintRect(t_qd *qd, const Rect *r)
{
    const Box b = box_of(r);
    jgraphics_rectangle_fill_fast(qd->context, b.x, b.y, b.w, b.h);
}

void qd_EraseRect(t_qd *qd, const Rect *r)
{
    jgraphics_set_source_jrgba(qd->context, &qd->backcolor);
    qd_PaintRect(qd, r);
    make_source(qd);
}

void qd_FrameRect(t_qd *qd, const Rect *r)
{
    const Box b = box_of(r);
    jgraphics_rectangle_draw_fast(qd->context, b.x, b.y, b.w, b.h, qd->penwidth);
}

void qd_PaintOval(t_qd *qd, const Rect *r)
{
    const Box b = box_of(r);
    jgraphics_ellipse(qd->context, b.x, b.y, b.w, b.h);
    jgraphics_fill(qd->context);
}

void qd_FrameOval(t_qd *qd, const Rect *r)
{
    const Box b = box_of(r);
    const double p = qd->penwidth;
    jgraphics_ellipse(qd->context, b.x + p / 2, b.y + p / 2, b.w - p, b.h - p);
    jgraphics_set_line_width(qd->context, p);
    jgraphics_stroke(qd->context);
}

void qd_PaintArc(t_qd *qd, const Rect *r, double start, double arc)
{
    const Box b = box_of(r);
    double a1, a2;
    angles(start, arc, &a1, &a2);
    const double cx = b.x + b.w / 2, cy = b.y + b.h / 2;
    jgraphics_ovalarc(qd->context, cx, cy, b.w / 2, b.h / 2, a1, a2);
    jgraphics_line_to(qd->context, cx, cy);
    jgraphics_close_path(qd->context);
    jgraphics_fill(qd->context);
}

void qd_FrameArc(t_qd *qd, const Rect *r, double start, double arc)
{
    const Box b = box_of(r);
    const double p = qd->penwidth;
    double a1, a2;
    angles(start, arc, &a1, &a2);
    jgraphics_ovalarc(qd->context, b.x + b.w / 2, b.y + b.h / 2, b.w / 2 - p / 2, b.h / 2 - p / 2, a1, a2);
    jgraphics_set_line_width(qd->context, p);
    jgraphics_stroke(qd->context);
}

void qd_PaintRoundRect(t_qd *qd, const Rect *r, int ovalwidth, int ovalheight)
{
    const Box b = box_of(r);
    const double p = qd->penwidth;
    jgraphics_rectangle_rounded(qd->context, b.x + p / 2, b.y + p / 2, b.w - p, b.h - p, ovalwidth, ovalheight);
    jgraphics_fill_preserve(qd->context);
    jgraphics_stroke(qd->context);
}

void qd_FrameRoundRect(t_qd *qd, const Rect *r, int ovalwidth, int ovalheight)
{
    const Box b = box_of(r);
    const double p = qd->penwidth;
    jgraphics_rectangle_rounded(qd->context, b.x + p / 2, b.y + p / 2, b.w - p, b.h - p, ovalwidth, ovalheight);
    jgraphics_set_line_width(qd->context, p);
    jgraphics_stroke(qd->context);
}

// ---------------------------------------------------------------- polygons and regions
namespace
{
void open_recording(t_qd *qd, int16_t kind)
{
    if (qd->recording)
        return;
    qd->recording = kind;
    jgraphics_new_path(qd->context);
}

t_jpath *close_recording(t_qd *qd, int16_t kind)
{
    if (qd->recording != kind)
        return nullptr;
    jgraphics_close_path(qd->context);
    t_jpath *p = jgraphics_copy_path(qd->context);
    qd->recording = 0;
    return p;
}

void draw_path(t_qd *qd, t_jpath *p, bool fill, bool penwidth)
{
    if (!p)
        return;
    jgraphics_new_path(qd->context);
    jgraphics_append_path(qd->context, p);
    if (fill) {
        jgraphics_fill(qd->context);
        return;
    }
    if (penwidth)
        jgraphics_set_line_width(qd->context, qd->penwidth);
    jgraphics_stroke(qd->context);
}
} // namespace

void qd_OpenPoly(t_qd *qd)
{
    open_recording(qd, 1);
}

void qd_OpenRgn(t_qd *qd)
{
    open_recording(qd, 2);
}

t_jpath *qd_ClosePoly(t_qd *qd)
{
    t_jpath *p = close_recording(qd, 1);
    if (p)
        qd->reserved3 = nullptr;
    return p;
}

t_jpath *qd_CloseRgn(t_qd *qd)
{
    return close_recording(qd, 2);
}

void qd_PaintPoly(t_qd *qd, t_jpath *p)
{
    draw_path(qd, p, true, false);
}

void qd_PaintRgn(t_qd *qd, t_jpath *p)
{
    draw_path(qd, p, true, false);
}

void qd_FramePoly(t_qd *qd, t_jpath *p)
{
    draw_path(qd, p, false, true);
}

void qd_FrameRgn(t_qd *qd, t_jpath *p)
{
    draw_path(qd, p, false, false);
}

void qd_KillPoly(t_qd *, t_jpath *p)
{
    if (p)
        jgraphics_path_destroy(p);
}

void qd_DisposeRgn(t_qd *qd, t_jpath *p)
{
    qd_KillPoly(qd, p);
}
