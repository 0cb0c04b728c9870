// Filling, stroking, painting and clipping with the current path and
// source, the path's extents, the fast operations in the current colour and
// the hatching of boxes whose object is missing.
#include "graphics/jgraphics_internal.h"

#include <cmath>

namespace
{
// The rasteriser works in 24.8 fixed point: device coordinates further out
// than this cannot be scanned.
const float k_devicelimit = (float)(1 << 22);
// A dashed stroke with more dashes than this is not drawn.
const double k_maxdashes = 1e6;

bool device_ok(const juce::Path &p, const juce::AffineTransform &D)
{
    if (!jgraphics_path_isfinite(p))
        return false;
    const auto b = p.getBoundsTransformed(D);
    return std::isfinite(b.getX()) && std::isfinite(b.getRight()) && std::isfinite(b.getY()) &&
           std::isfinite(b.getBottom()) && std::fabs(b.getX()) < k_devicelimit &&
           std::fabs(b.getRight()) < k_devicelimit && std::fabs(b.getY()) < k_devicelimit &&
           std::fabs(b.getBottom()) < k_devicelimit;
}

bool finite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v) || std::fabs(v) >= k_devicelimit)
            return false;
    return true;
}

void set_fill(t_jgraphics *g, juce::Graphics &tk, double alpha)
{
    t_jgraphics_state *s = g->state;
    if (s->source)
        tk.setFillType(s->source->getFillType(s->sourcetransform.followedBy(s->devicetransform), alpha));
}

// The device rectangle that the path fills when it is one axis-aligned
// rectangle: a single closed run of lines through the four corners of its
// bounds, each line along an edge.
bool device_rectangle(const juce::Path &p, const juce::AffineTransform &D, juce::Rectangle<float> &out)
{
    if (D.mat01 != 0 || D.mat10 != 0)
        return false;
    const auto b = p.getBounds();
    if (b.isEmpty())
        return false;
    juce::Point<float> at[5];
    int points = 0;
    bool closed = false;
    for (juce::Path::Iterator it(p); it.next();) {
        if (closed)
            return false;
        if (it.elementType == juce::Path::Iterator::closePath) {
            closed = true;
            continue;
        }
        const bool first = it.elementType == juce::Path::Iterator::startNewSubPath;
        if (first != (points == 0) || (!first && it.elementType != juce::Path::Iterator::lineTo) ||
            points == 5)
            return false;
        const juce::Point<float> q(it.x1, it.y1);
        if ((q.x != b.getX() && q.x != b.getRight()) || (q.y != b.getY() && q.y != b.getBottom()))
            return false;
        if (points && q.x != at[points - 1].x && q.y != at[points - 1].y)
            return false;
        at[points++] = q;
    }
    // Four different corners; a fifth point may only come back to the first.
    if (points < 4 || (points == 5 && at[4] != at[0]))
        return false;
    for (int i = 0; i < 4; i++)
        for (int j = i + 1; j < 4; j++)
            if (at[i] == at[j])
                return false;
    out = b.transformedBy(D);
    return true;
}

void fill(t_jgraphics *g, double alpha, bool preserve)
{
    juce::Graphics *tk = jgraphics_toolkit(g);
    t_jgraphics_state *s = g->state;
    if (tk && device_ok(g->path, s->devicetransform)) {
        g->path.setUsingNonZeroWinding(s->fillrule == JGRAPHICS_FILL_RULE_WINDING);
        set_fill(g, *tk, alpha);
        // The toolkit scans a path only up to a hair short of the clip's far
        // edges, so a path that reaches them leaves the last column and row
        // translucent; a rectangle is filled as one, which covers them fully.
        juce::Rectangle<float> r;
        if (device_rectangle(g->path, s->devicetransform, r))
            tk->fillRect(r);
        else
            tk->fillPath(g->path, s->devicetransform);
    }
    if (!preserve)
        g->path.clear();
}

void paint(t_jgraphics *g, double alpha)
{
    if (juce::Graphics *tk = jgraphics_toolkit(g)) {
        set_fill(g, *tk, alpha);
        tk->fillAll();
    }
}

juce::PathStrokeType::JointStyle stroke_join(const t_jgraphics_state *s)
{
    return s->linejoin == 0   ? juce::PathStrokeType::mitered
           : s->linejoin == 1 ? juce::PathStrokeType::curved
                              : juce::PathStrokeType::beveled;
}

juce::PathStrokeType::EndCapStyle stroke_cap(const t_jgraphics_state *s)
{
    return s->linecap == 0   ? juce::PathStrokeType::butt
           : s->linecap == 1 ? juce::PathStrokeType::rounded
                             : juce::PathStrokeType::square;
}

// An undashed stroke's width on the device.
double stroke_thickness(const t_jgraphics_state *s)
{
    return s->linewidth *
           jgraphics_scale_factor_from_transform(s->usertransform.followedBy(s->devicetransform));
}

void stroke(t_jgraphics *g, double alpha, bool preserve)
{
    juce::Graphics *tk = jgraphics_toolkit(g);
    t_jgraphics_state *s = g->state;
    const double width = s->linewidth;
    // A stroke of no width, or of a width that is no number, draws nothing.
    if (tk && width > 0 && std::isfinite(width) && device_ok(g->path, s->devicetransform)) {
        const auto join = stroke_join(s);
        const auto cap = stroke_cap(s);
        if (s->dashcount < 1) {
            const double thickness = stroke_thickness(s);
            if (thickness > 0 && thickness < k_devicelimit) {
                g->path.setUsingNonZeroWinding(s->fillrule == JGRAPHICS_FILL_RULE_WINDING);
                set_fill(g, *tk, alpha);
                tk->strokePath(g->path, juce::PathStrokeType((float)thickness, join, cap),
                               s->devicetransform);
            }
        } else {
            const double f = jgraphics_scale_factor_from_transform(s->usertransform);
            std::vector<float> dashes((size_t)s->dashcount);
            double cycle = 0;
            for (int32_t i = 0; i < s->dashcount; i++) {
                dashes[(size_t)i] = (float)(s->dashes[i] * f);
                cycle += dashes[(size_t)i];
            }
            const double thickness = width * f;
            // Dashes of no length in path units (a user scale of 0) or too
            // many of them would never finish.
            if (cycle > 0 && std::isfinite(cycle) && thickness > 0 && thickness < k_devicelimit &&
                g->path.getLength() / cycle * s->dashcount < k_maxdashes) {
                juce::Path outline;
                juce::PathStrokeType((float)thickness, join, cap)
                    .createDashedStroke(outline, g->path, dashes.data(), s->dashcount, {}, 1.0f);
                set_fill(g, *tk, alpha);
                tk->fillPath(outline, s->devicetransform);
            }
        }
    }
    if (!preserve)
        g->path.clear();
}

// What painting `p` under the current transforms makes, kept with the path
// and made again only when the transforms changed.
t_jpath_painted &painted(t_jgraphics *g, t_jpath *p)
{
    const t_jgraphics_state *s = g->state;
    std::unique_ptr<t_jpath_painted> &c = p->painted;
    if (c && c->usertransform == s->usertransform && c->devicetransform == s->devicetransform)
        return *c;
    if (!c)
        c = std::make_unique<t_jpath_painted>();
    c->usertransform = s->usertransform;
    c->devicetransform = s->devicetransform;
    c->user.clear();
    jgraphics_path_append_user(s, p->path, c->user);
    c->drawable = device_ok(c->user, s->devicetransform);
    c->stroked = false;
    c->outline.clear();
    return *c;
}

// (x, y) under U followed by D.
juce::Point<float> to_device(const t_jgraphics_state *s, double x, double y)
{
    float fx = (float)x, fy = (float)y;
    s->usertransform.followedBy(s->devicetransform).transformPoint(fx, fy);
    return {fx, fy};
}
} // namespace

void jgraphics_fill(t_jgraphics *g)
{
    fill(g, 1.0, false);
}

void jgraphics_fill_jpath(t_jgraphics *g, t_jpath *p)
{
    g->path.clear();
    juce::Graphics *tk = jgraphics_toolkit(g);
    if (!tk || !p)
        return;
    t_jpath_painted &c = painted(g, p);
    if (!c.drawable)
        return;
    const t_jgraphics_state *s = g->state;
    c.user.setUsingNonZeroWinding(s->fillrule == JGRAPHICS_FILL_RULE_WINDING);
    set_fill(g, *tk, 1.0);
    tk->fillPath(c.user, s->devicetransform);
}

void jgraphics_stroke_jpath(t_jgraphics *g, t_jpath *p)
{
    const t_jgraphics_state *s = g->state;
    if (s->dashcount > 0 || !p) {
        // Dashes follow a phase that cords change from paint to paint.
        g->path.clear();
        jgraphics_append_path(g, p);
        stroke(g, 1.0, false);
        return;
    }
    g->path.clear();
    juce::Graphics *tk = jgraphics_toolkit(g);
    const double width = s->linewidth;
    if (!tk || !(width > 0) || !std::isfinite(width))
        return;
    t_jpath_painted &c = painted(g, p);
    const double thickness = stroke_thickness(s);
    if (!c.drawable || !(thickness > 0 && thickness < k_devicelimit))
        return;
    set_fill(g, *tk, 1.0);
    // The outline the toolkit would make for this stroke, made once.
    const float pixelscale = tk->getInternalContext().getPhysicalPixelScaleFactor();
    const int join = int(stroke_join(s)), cap = int(stroke_cap(s));
    if (!c.stroked || c.thickness != (float)thickness || c.pixelscale != pixelscale || c.join != join ||
        c.cap != cap) {
        c.outline.clear();
        juce::PathStrokeType((float)thickness, stroke_join(s), stroke_cap(s))
            .createStrokedPath(c.outline, c.user, s->devicetransform, pixelscale);
        c.stroked = true;
        c.thickness = (float)thickness;
        c.pixelscale = pixelscale;
        c.join = join;
        c.cap = cap;
    }
    tk->fillPath(c.outline);
}

void jgraphics_fill_preserve(t_jgraphics *g)
{
    fill(g, 1.0, true);
}

void jgraphics_fill_with_alpha(t_jgraphics *g, double alpha)
{
    fill(g, alpha, false);
}

void jgraphics_fill_preserve_with_alpha(t_jgraphics *g, double alpha)
{
    fill(g, alpha, true);
}

void jgraphics_paint(t_jgraphics *g)
{
    paint(g, 1.0);
}

void jgraphics_paint_with_alpha(t_jgraphics *g, double alpha)
{
    paint(g, alpha);
}

void jgraphics_stroke(t_jgraphics *g)
{
    stroke(g, 1.0, false);
}

void jgraphics_stroke_preserve(t_jgraphics *g)
{
    stroke(g, 1.0, true);
}

void jgraphics_stroke_with_alpha(t_jgraphics *g, double alpha)
{
    stroke(g, alpha, false);
}

void jgraphics_stroke_preserve_with_alpha(t_jgraphics *g, double alpha)
{
    stroke(g, alpha, true);
}

void jgraphics_clip(t_jgraphics *g, double x, double y, double width, double height)
{
    juce::Graphics *tk = jgraphics_toolkit(g);
    if (!tk)
        return;
    const auto a = to_device(g->state, x, y), b = to_device(g->state, x + width, y + height);
    if (!finite({a.x, a.y, b.x, b.y})) {
        // No rectangle the clip could be reduced to: nothing is drawn until
        // the state is restored.
        tk->reduceClipRegion(juce::Rectangle<int>());
        return;
    }
    const int x1 = (int)a.x, y1 = (int)a.y, x2 = (int)b.x, y2 = (int)b.y;
    tk->reduceClipRegion(juce::Rectangle<int>::leftTopRightBottom(std::min(x1, x2), std::min(y1, y2),
                                                                  std::max(x1, x2), std::max(y1, y2)));
}

void jgraphics_fill_extents(t_jgraphics *g, double *x1, double *y1, double *x2, double *y2)
{
    float minx, miny, maxx, maxy;
    jgraphics_path_flatextents(g->path, 0.6f, minx, miny, maxx, maxy);
    const juce::AffineTransform &V = g->state->inverseusertransform;
    V.transformPoint(minx, miny);
    V.transformPoint(maxx, maxy);
    *x1 = minx;
    *y1 = miny;
    *x2 = maxx;
    *y2 = maxy;
}

void jgraphics_rectangle_fill_fast(t_jgraphics *g, double x, double y, double width, double height)
{
    juce::Graphics *tk = jgraphics_toolkit(g);
    if (!tk || !(width > 0 && height > 0))
        return;
    const auto a = to_device(g->state, x, y), b = to_device(g->state, x + width, y + height);
    if (!finite({a.x, a.y, b.x, b.y}))
        return;
    tk->setColour(g->state->currentcolour);
    tk->fillRect(jgraphics_roundint(a.x), jgraphics_roundint(a.y), jgraphics_roundint(b.x - a.x),
                 jgraphics_roundint(b.y - a.y));
}

void jgraphics_rectangle_draw_fast(t_jgraphics *g, double x, double y, double width, double height,
                                   double border)
{
    juce::Graphics *tk = jgraphics_toolkit(g);
    if (!tk)
        return;
    const auto T = g->state->usertransform.followedBy(g->state->devicetransform);
    const auto a = to_device(g->state, x, y), b = to_device(g->state, x + width, y + height);
    const double thickness = T.mat00 * border + T.mat01 * border;
    if (!finite({a.x, a.y, b.x, b.y, thickness}))
        return;
    tk->setColour(g->state->currentcolour);
    tk->drawRect(jgraphics_roundint(a.x), jgraphics_roundint(a.y), jgraphics_roundint(b.x - a.x),
                 jgraphics_roundint(b.y - a.y), jgraphics_roundint(thickness));
}

void jgraphics_line_draw_fast(t_jgraphics *g, double x1, double y1, double x2, double y2, double linewidth)
{
    juce::Graphics *tk = jgraphics_toolkit(g);
    if (!tk)
        return;
    const auto T = g->state->usertransform.followedBy(g->state->devicetransform);
    const auto a = to_device(g->state, x1, y1), b = to_device(g->state, x2, y2);
    const double thickness = T.mat00 * linewidth + T.mat01 * linewidth;
    if (!finite({a.x, a.y, b.x, b.y, thickness}))
        return;
    tk->setColour(g->state->currentcolour);
    tk->drawLine(a.x, a.y, b.x, b.y, (float)thickness);
}

void jgraphics_diagonal_line_fill(t_jgraphics *g, double pixelspacing, t_rect *area)
{
    if (!area)
        return;
    const double w = area->width, h = area->height, p = pixelspacing;
    // Each line is a fixed fraction of the rectangle: a spacing or size of
    // no extent would give no lines, or lines without end.
    if (!(w > 0 && h > 0 && p > 0) || !std::isfinite(w) || !std::isfinite(h) || !std::isfinite(p))
        return;
    jgraphics_save(g);
    jgraphics_scale(g, w, w);
    jgraphics_set_line_width(g, p / w);
    const double limit = 2 * std::max(w / h, h / w), step = 2.5 * p / w;
    for (double s = 0; s < limit && (limit / step) < k_maxdashes; s += step) {
        jgraphics_move_to(g, s, area->y);
        jgraphics_rel_line_to(g, -h / w, h / w);
        jgraphics_stroke_with_alpha(g, 1.0);
        jgraphics_new_path(g);
    }
    jgraphics_restore(g);
}
