/* The older drawing layer: a pen, foreground and background colours,
   integer rectangles, ovals, arcs in degrees from twelve o'clock, polygons
   and regions, kept in a "qd" object and drawn into a drawing context. */
#ifndef KIV_QD_H
#define KIV_QD_H

#include "kiv.h"
#include "kiv_jgraphics.h"

/* Declares a drawing layer whose calls mostly take a t_qd, which carries pen position, pen size
   and colours from one call to the next. Rectangle helpers and colour converters work on plain
   values and need no t_qd, and the pixel calls take a surface instead. Shapes are given as 16-bit
   Rect values, with converters to and from the t_rect used by the floating-point helpers. An
   outline is recorded between an Open call and the Close call of the same kind, then painted or
   framed, and finally given up through qd_KillPoly or qd_DisposeRgn. */
KIV_EXTERN_C_BEGIN

typedef struct Rect {
    /* The order differs from the arguments of qd_SetRect, which go left, top, right, bottom: left
       10, top 20, right 110, bottom 70 is the initializer {20, 10, 70, 110}. */
    int16_t top, left, bottom, right;
} Rect;

typedef struct RGBColor {
    /* Channels run from 0 to 65535 and there is no alpha, so a colour passed through this type
       cannot carry its transparency. */
    uint16_t red, green, blue;
} RGBColor;

typedef struct _qd {
    /* Must stay the first member, so that a t_qd pointer can also be used as a t_object pointer. */
    t_object ob;
    double penx, peny;
    t_jgraphics *context; /* not owned */
    t_jrgba forecolor;
    t_jrgba backcolor;
    double penwidth, penheight;
    /* One field holds the mode, so a polygon and a region cannot be recorded at the same time. */
    int16_t recording; /* 0 none, 1 polygon, 2 region */
    void *reserved1, *reserved2, *reserved3;
    int16_t reserved4, reserved5, reserved6;
    t_jrgba opcolor;
} t_qd;

KIV_API void qd_initclass(void);
KIV_API t_qd *qd_new(t_jgraphics *context);
KIV_API void qd_initialize(t_qd *qd, t_jgraphics *context);
/* Destination first, unlike the converters below, which take their input first. */
KIV_API void qd_copystate(t_qd *dst, const t_qd *src);
KIV_API void qd_PenNormal(t_qd *qd);
KIV_API void qd_PenSize(t_qd *qd, double width, double height);
KIV_API void qd_GetPenLoc(t_qd *qd, double *x, double *y);
KIV_API void qd_SetForeJColor(t_qd *qd, const t_jrgba *c);
KIV_API void qd_SetBackJColor(t_qd *qd, const t_jrgba *c);
KIV_API void qd_SetOpJColor(t_qd *qd, const t_jrgba *c);
KIV_API void qd_GetForeJColor(t_qd *qd, t_jrgba *c);
KIV_API void qd_GetBackJColor(t_qd *qd, t_jrgba *c);
KIV_API void qd_GetOpJColor(t_qd *qd, t_jrgba *c);
KIV_API void qd_RGBForeColor(t_qd *qd, const RGBColor *c);
KIV_API void qd_RGBBackColor(t_qd *qd, const RGBColor *c);
KIV_API void qd_OpColor(t_qd *qd, const RGBColor *c);
KIV_API void qd_GetForeColor(t_qd *qd, RGBColor *c);
KIV_API void qd_GetBackColor(t_qd *qd, RGBColor *c);
KIV_API void qd_GetPortOpColor(t_qd *qd, RGBColor *c);
KIV_API void qd_RGBColorToJRGBA(const RGBColor *in, t_jrgba *out);
KIV_API void qd_JRGBAToRGBColor(const t_jrgba *in, RGBColor *out);
KIV_API void qd_BoxcolorIndexForeColor(t_qd *qd, short index);
KIV_API void qd_Black(t_qd *qd);
KIV_API void qd_White(t_qd *qd);
KIV_API void qd_SetCPixel(t_jsurface *s, int x, int y, const RGBColor *c);
KIV_API void qd_GetCPixel(t_jsurface *s, double x, double y, RGBColor *c);
KIV_API void qd_MoveTo(t_qd *qd, double x, double y);
KIV_API void qd_LineTo(t_qd *qd, double x, double y);
KIV_API void qd_LineSegment(t_qd *qd, double x1, double y1, double x2, double y2);
KIV_API void qd_Move(t_qd *qd, double dx, double dy);
KIV_API void qd_Line(t_qd *qd, double dx, double dy);
KIV_API void qd_InsetTRect(t_rect *r, double dx, double dy);
KIV_API void qd_OffsetTRect(t_rect *r, double dx, double dy);
KIV_API long qd_EqualTRect(const t_rect *a, const t_rect *b);
KIV_API long qd_TPtInTRect(const t_rect *r, double x, double y);
KIV_API void qd_SetRect(Rect *r, short left, short top, short right, short bottom);
KIV_API void qd_InsetRect(Rect *r, short dh, short dv);
KIV_API void qd_OffsetRect(Rect *r, short dh, short dv);
/* A Rect edge is a whole number from -32768 to 32767, so fractions and larger coordinates cannot
   survive the conversion. */
KIV_API void qd_TRectToRect(const t_rect *in, Rect *out);
KIV_API void qd_RectToTRect(const Rect *in, t_rect *out);
KIV_API void qd_TRectToRectZero(const t_rect *in, Rect *out);
KIV_API void qd_PaintTRect(t_qd *qd, const t_rect *r);
KIV_API void qd_PaintRect(t_qd *qd, const Rect *r);
KIV_API void qd_EraseRect(t_qd *qd, const Rect *r);
KIV_API void qd_FrameRect(t_qd *qd, const Rect *r);
KIV_API void qd_PaintOval(t_qd *qd, const Rect *r);
KIV_API void qd_FrameOval(t_qd *qd, const Rect *r);
KIV_API void qd_PaintArc(t_qd *qd, const Rect *r, double start, double arc);
KIV_API void qd_FrameArc(t_qd *qd, const Rect *r, double start, double arc);
KIV_API void qd_PaintRoundRect(t_qd *qd, const Rect *r, int ovalwidth, int ovalheight);
KIV_API void qd_FrameRoundRect(t_qd *qd, const Rect *r, int ovalwidth, int ovalheight);
KIV_API void qd_OpenPoly(t_qd *qd);
KIV_API void qd_OpenRgn(t_qd *qd);
/* The recorded outline, the caller's; null when not recording that kind. */
KIV_API t_jpath *qd_ClosePoly(t_qd *qd);
KIV_API t_jpath *qd_CloseRgn(t_qd *qd);
/* Polygons and regions share the type t_jpath, so the compiler does not catch one passed in place
   of the other. */
KIV_API void qd_PaintPoly(t_qd *qd, t_jpath *p);
KIV_API void qd_PaintRgn(t_qd *qd, t_jpath *p);
KIV_API void qd_FramePoly(t_qd *qd, t_jpath *p);
KIV_API void qd_FrameRgn(t_qd *qd, t_jpath *p);
/* The pointer is passed by value: the caller's variable keeps the old address and must not be used
   again. */
KIV_API void qd_KillPoly(t_qd *qd, t_jpath *p);
KIV_API void qd_DisposeRgn(t_qd *qd, t_jpath *p);

KIV_EXTERN_C_END

#endif
