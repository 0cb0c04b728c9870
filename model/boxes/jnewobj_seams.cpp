// The stand-ins of the services that object boxes and placeholders call of
// subsystems built later: the drawing layer.

#include "kernel/seams/seam_table.h"
#include "model/patcher/patcher_seams.h"

namespace
{
// Each function below fetches this table anew and tests both it and the one entry it needs, so an
// absent or partly filled table means skipped drawing rather than a call through null.
t_seam_table<t_patcher_paint_services> s_paint;
} // namespace

void patcher_paint_services_set(const t_patcher_paint_services *s)
{
    s_paint.set(s);
}

t_jgraphics *patcherseam_view_get_jgraphics(t_object *view)
{
    const t_patcher_paint_services *t = s_paint.get();
    // Null is the answer when the service is absent, so a caller has to test the result before
    // painting on it.
    return (t && t->view_get_jgraphics) ? t->view_get_jgraphics(view) : nullptr;
}

void patcherseam_fill_rect(t_jgraphics *g, const t_rect *r, const t_jrgba *c)
{
    const t_patcher_paint_services *t = s_paint.get();
    // Only the service is tested here; g, r and c are forwarded as given, null included.
    if (t && t->fill_rect)
        t->fill_rect(g, r, c);
}

void patcherseam_stroke_rect(t_jgraphics *g, const t_rect *r, const t_jrgba *c, double linewidth)
{
    const t_patcher_paint_services *t = s_paint.get();
    if (t && t->stroke_rect)
        t->stroke_rect(g, r, c, linewidth);
}

void patcherseam_diagonal_line_fill(t_jgraphics *g, double spacing, const t_rect *r, const t_jrgba *c)
{
    const t_patcher_paint_services *t = s_paint.get();
    if (t && t->diagonal_line_fill)
        t->diagonal_line_fill(g, spacing, r, c);
}

t_kiv_err patcherseam_text_measure(t_symbol *font, double size, long slant, long weight, const char *text,
                                   double *width, double *height)
{
    const t_patcher_paint_services *t = s_paint.get();
    // When -1 comes from here, width and height have not been written, so they hold whatever the
    // caller put there.
    return (t && t->text_measure) ? t->text_measure(font, size, slant, weight, text, width, height) : -1;
}

void patcherseam_text_draw(t_jgraphics *g, t_symbol *font, double size, long slant, long weight,
                           const char *text, const t_rect *r, const t_jrgba *c, long justification,
                           long layoutflags)
{
    const t_patcher_paint_services *t = s_paint.get();
    if (t && t->text_draw)
        t->text_draw(g, font, size, slant, weight, text, r, c, justification, layoutflags);
}

void patcherseam_fill_polygon(t_jgraphics *g, const t_pt *points, long count, const t_jrgba *c)
{
    const t_patcher_paint_services *t = s_paint.get();
    // Here the arguments are checked too: a polygon needs three points to enclose an area, so a
    // count of 2 draws nothing while 3 is forwarded.
    if (t && t->fill_polygon && g && points && count > 2 && c)
        t->fill_polygon(g, points, count, c);
}
