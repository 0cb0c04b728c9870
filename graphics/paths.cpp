// The current path of a context and stand-alone path objects: building,
// arcs in the layer's angle convention (0 along +x, clockwise on screen),
// the composite shapes, measuring and hit-testing. The current path holds
// points already mapped by the user transform.
#include "graphics/jgraphics_internal.h"

#include <cmath>

namespace
{
const double k_twopi = juce::MathConstants<double>::twoPi;
const double k_halfpi = juce::MathConstants<double>::halfPi;

bool finite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

bool transform_isfinite(const juce::AffineTransform &t)
{
    return finite({t.mat00, t.mat01, t.mat02, t.mat10, t.mat11, t.mat12});
}

// The user point mapped into path coordinates, or false when it is not a
// point the rasteriser can take.
bool to_path(t_jgraphics *g, double x, double y, juce::Point<float> &out)
{
    if (!finite({x, y}))
        return false;
    float fx = (float)x, fy = (float)y;
    g->state->usertransform.transformPoint(fx, fy);
    if (!finite({fx, fy}))
        return false;
    out = {fx, fy};
    return true;
}

// Appends a path built in user units, mapped by U; a path with a
// coordinate that is not finite is refused whole.
void append_user(t_jgraphics *g, const juce::Path &user)
{
    jgraphics_path_append_user(g->state, user, g->path);
}

// Adds an arc-like element in user coordinates: directly under the identity,
// otherwise with the whole path taken back to user coordinates and out again.
template <typename F> void add_in_user_space(t_jgraphics *g, F add)
{
    const t_jgraphics_state *s = g->state;
    if (s->usertransform.isIdentity()) {
        add(g->path);
        return;
    }
    if (!transform_isfinite(s->usertransform) || !transform_isfinite(s->inverseusertransform))
        return;
    g->path.applyTransform(s->inverseusertransform);
    add(g->path);
    g->path.applyTransform(s->usertransform);
}

// Angles further out than this are refused: the toolkit steps along an arc
// in single precision, and out there a step no longer moves the angle.
const double k_maxangle = 1e6;

// Clockwise normalisation of the end angle: raised by whole turns until it is
// not below the start, and at most one full turn past it.
double clockwise_end(double a1, double a2)
{
    double end = a2;
    if (a1 > end)
        end += std::ceil((a1 - end) / k_twopi) * k_twopi;
    for (int i = 0; i < 4 && a1 > end; i++) // rounding of the step above
        end += k_twopi;
    if (end - a1 > k_twopi)
        end = a1 + k_twopi;
    return end;
}

double counterclockwise_end(double a1, double a2)
{
    double end = a2;
    if (a1 < end)
        end -= std::ceil((end - a1) / k_twopi) * k_twopi;
    for (int i = 0; i < 4 && a1 < end; i++)
        end -= k_twopi;
    if (a1 - end > k_twopi)
        end = a1 - k_twopi;
    return end;
}

// The toolkit's angles (0 at twelve o'clock) of a normalised arc; angles of
// many turns are brought back near 0 first, keeping the geometry.
bool toolkit_angles(double a1, double end, float &from, float &to)
{
    if (!(std::fabs(a1) <= k_maxangle && std::fabs(end) <= k_maxangle + 2 * k_twopi))
        return false;
    if (std::fabs(a1) > 2 * k_twopi) {
        const double turns = std::floor(a1 / k_twopi) * k_twopi;
        a1 -= turns;
        end -= turns;
    }
    from = (float)(a1 + k_halfpi);
    to = (float)(end + k_halfpi);
    return true;
}

void arc(t_jgraphics *g, double cx, double cy, double rx, double ry, double a1, double a2, bool negative)
{
    if (!finite({cx, cy, rx, ry, a1, a2}))
        return;
    float from, to;
    if (!toolkit_angles(a1, negative ? counterclockwise_end(a1, a2) : clockwise_end(a1, a2), from, to))
        return;
    const bool newsubpath = g->path.isEmpty();
    add_in_user_space(g, [&](juce::Path &p) {
        p.addArc((float)(cx - rx), (float)(cy - ry), (float)(2 * rx), (float)(2 * ry), from, to, newsubpath);
    });
}
} // namespace

void jgraphics_path_append_user(const t_jgraphics_state *s, const juce::Path &user, juce::Path &to)
{
    if (!jgraphics_path_isfinite(user) || !transform_isfinite(s->usertransform))
        return;
    to.addPath(user, s->usertransform);
}

bool jgraphics_path_isfinite(const juce::Path &p)
{
    for (juce::Path::Iterator it(p); it.next();)
        if (!finite({it.x1, it.y1, it.x2, it.y2, it.x3, it.y3}))
            return false;
    return true;
}

juce::Path *jgraphics_juce_path_from_path(t_jpath *p)
{
    return p ? &p->path : nullptr;
}

void jgraphics_new_path(t_jgraphics *g)
{
    g->path.clear();
}

t_jpath *jgraphics_copy_path(t_jgraphics *g)
{
    auto *p = new t_jpath;
    p->path = g->path;
    return p;
}

void jgraphics_append_path(t_jgraphics *g, t_jpath *path)
{
    if (path)
        append_user(g, path->path);
}

void jgraphics_close_path(t_jgraphics *g)
{
    g->path.closeSubPath();
}

void jgraphics_path_destroy(t_jpath *path)
{
    delete path;
}

t_jpath *jgraphics_path_createstroked(t_jpath *p, double thickness, int32_t join, int32_t cap)
{
    auto *out = new t_jpath;
    // A stroke of no width, or of a width that is no number, has no outline.
    if (!p || !(thickness > 0) || !std::isfinite(thickness))
        return out;
    const auto j = join == 0   ? juce::PathStrokeType::mitered
                   : join == 1 ? juce::PathStrokeType::curved
                               : juce::PathStrokeType::beveled;
    const auto c = cap == 0   ? juce::PathStrokeType::butt
                   : cap == 1 ? juce::PathStrokeType::rounded
                              : juce::PathStrokeType::square;
    juce::PathStrokeType((float)thickness, j, c).createStrokedPath(out->path, p->path, {}, 1.0f);
    return out;
}

namespace
{
// Whether rounding the corners of p with a radius above the toolkit's least
// would change it: only a line that follows a line has a corner, and so has
// a closing after a line or of a sub-path that begins with one. Without
// them the toolkit rebuilds the same path, which cords, being mostly one
// curve or one line, need not pay for.
bool has_corners(const juce::Path &p)
{
    bool lastline = false, firstline = false, moved = false;
    for (juce::Path::Iterator it(p); it.next();) {
        const bool line = it.elementType == juce::Path::Iterator::lineTo;
        if (moved)
            firstline = line;
        moved = false;
        switch (it.elementType) {
        case juce::Path::Iterator::startNewSubPath:
            lastline = false;
            moved = true;
            break;
        case juce::Path::Iterator::lineTo:
            if (lastline)
                return true;
            lastline = true;
            break;
        case juce::Path::Iterator::closePath:
            if (lastline || firstline)
                return true;
            break;
        default:
            lastline = false;
            break;
        }
    }
    return false;
}
} // namespace

void jgraphics_path_roundcorners(t_jgraphics *g, double cornerradius)
{
    if (!std::isfinite(cornerradius))
        return;
    const float radius = (float)cornerradius;
    if (radius > 0.01f && !has_corners(g->path)) {
        // What the rebuilt path would differ in: it winds non-zero.
        g->path.setUsingNonZeroWinding(true);
        return;
    }
    g->path = g->path.createPathWithRoundedCorners(radius);
}

void jgraphics_get_current_point(t_jgraphics *g, double *x, double *y)
{
    auto p = g->path.getCurrentPosition();
    g->state->inverseusertransform.transformPoint(p.x, p.y);
    *x = p.x;
    *y = p.y;
}

double jgraphics_path_getlength(t_jpath *path)
{
    return path->path.getLength({}, 0.6f);
}

void jgraphics_path_getpointalongpath(t_jpath *path, double distance, double *x, double *y)
{
    auto p = path->path.getPointAlongPath((float)distance, {}, 0.6f);
    *x = p.x;
    *y = p.y;
}

double jgraphics_path_getnearestpoint(t_jpath *path, double x, double y, double *path_x, double *path_y)
{
    juce::Point<float> nearest;
    const float along = path->path.getNearestPoint({(float)x, (float)y}, nearest, {}, 0.6f);
    if (path_x)
        *path_x = nearest.x;
    if (path_y)
        *path_y = nearest.y;
    return along;
}

namespace
{
// The extents of a path as the toolkit flattens it, without flattening all
// of it. The flattening gives the ends of every line and, for a piece of a
// curve, either its end and two points averaged from its control points or
// the same for its two halves in turn. An average of two floats lies
// between them, so whatever a piece gives lies in the box of its control
// points: a piece whose box is inside the extents found so far adds
// nothing, and only the pieces that reach out are split, as the flattening
// splits them, to the points it would give.
struct t_flatextents {
    float minx = 1e9f, miny = 1e9f, maxx = -1e9f, maxy = -1e9f;
    float tolerance2;

    void add(float x, float y)
    {
        minx = std::min(minx, x);
        maxx = std::max(maxx, x);
        miny = std::min(miny, y);
        maxy = std::max(maxy, y);
    }
    bool holds(float x, float y) const { return x >= minx && x <= maxx && y >= miny && y <= maxy; }

    void quad(float x1, float y1, float x2, float y2, float x3, float y3)
    {
        while (!(holds(x1, y1) && holds(x2, y2) && holds(x3, y3))) {
            const float m1x = (x1 + x2) * 0.5f, m1y = (y1 + y2) * 0.5f;
            const float m2x = (x2 + x3) * 0.5f, m2y = (y2 + y3) * 0.5f;
            const float m3x = (m1x + m2x) * 0.5f, m3y = (m1y + m2y) * 0.5f;
            const float errorx = m3x - x2, errory = m3y - y2;
            const bool outside = errorx * errorx + errory * errory > tolerance2;
            const bool divisible = (m3x != m1x && m3x != m2x) || (m3y != m1y && m3y != m2y);
            if (!(outside && divisible)) {
                add(m3x, m3y);
                add(x3, y3);
                return;
            }
            quad(x1, y1, m1x, m1y, m3x, m3y);
            x1 = m3x, y1 = m3y, x2 = m2x, y2 = m2y;
        }
    }

    void cubic(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4)
    {
        while (!(holds(x1, y1) && holds(x2, y2) && holds(x3, y3) && holds(x4, y4))) {
            const float m1x = (x1 + x2) * 0.5f, m1y = (y1 + y2) * 0.5f;
            const float m2x = (x3 + x2) * 0.5f, m2y = (y3 + y2) * 0.5f;
            const float m3x = (x3 + x4) * 0.5f, m3y = (y3 + y4) * 0.5f;
            const float m4x = (m1x + m2x) * 0.5f, m4y = (m1y + m2y) * 0.5f;
            const float m5x = (m3x + m2x) * 0.5f, m5y = (m3y + m2y) * 0.5f;
            const float e1x = m4x - x2, e1y = m4y - y2, e2x = m5x - x3, e2y = m5y - y3;
            const bool outside = e1x * e1x + e1y * e1y > tolerance2 || e2x * e2x + e2y * e2y > tolerance2;
            const bool divisible = (m4x != m1x && m4x != m2x) || (m4y != m1y && m4y != m2y) ||
                                   (m5x != m3x && m5x != m2x) || (m5y != m3y && m5y != m2y);
            if (!(outside && divisible)) {
                add(m4x, m4y);
                add(m5x, m5y);
                add(x4, y4);
                return;
            }
            const float midx = (m4x + m5x) * 0.5f, midy = (m4y + m5y) * 0.5f;
            cubic(x1, y1, m1x, m1y, m4x, m4y, midx, midy);
            x1 = midx, y1 = midy, x2 = m5x, y2 = m5y, x3 = m3x, y3 = m3y;
        }
    }
};

// Coordinates whose averages stay between them: a sum that overflows, or a
// tiny number a processor may take as zero, would not.
bool averages_between(float v)
{
    const float a = std::fabs(v);
    return a <= 1e37f && (a == 0 || a >= 1e-30f);
}

void flattened_extents(const juce::Path &p, float tolerance, t_flatextents &e)
{
    for (juce::PathFlatteningIterator it(p, {}, tolerance); it.next();) {
        e.add(it.x1, it.y1);
        e.add(it.x2, it.y2);
    }
}
} // namespace

void jgraphics_path_flatextents(const juce::Path &p, float tolerance, float &x1, float &y1, float &x2,
                                float &y2)
{
    using It = juce::Path::Iterator;
    t_flatextents e;
    e.tolerance2 = tolerance * tolerance;
    // First the ends of what is drawn (a point only moved to is not), the
    // current point after a closing being the start of its sub-path.
    bool curves = false, plain = true, first = true;
    float atx = 0, aty = 0, startx = 0, starty = 0;
    for (It it(p); it.next(); first = false) {
        const It::PathElementType type = it.elementType;
        plain = plain && (!first || type == It::startNewSubPath);
        if (type == It::closePath) {
            if (atx != startx || aty != starty) {
                e.add(atx, aty);
                e.add(startx, starty);
                atx = startx, aty = starty;
            }
            continue;
        }
        const int points = type == It::cubicTo ? 3 : type == It::quadraticTo ? 2 : 1;
        const float xs[3] = {it.x1, it.x2, it.x3}, ys[3] = {it.y1, it.y2, it.y3};
        for (int i = 0; i < points; i++)
            plain = plain && averages_between(xs[i]) && averages_between(ys[i]);
        if (type == It::startNewSubPath) {
            atx = startx = it.x1, aty = starty = it.y1;
            continue;
        }
        curves = curves || points > 1;
        e.add(atx, aty);
        atx = xs[points - 1], aty = ys[points - 1];
        e.add(atx, aty);
    }
    if (!plain) {
        e = {};
        flattened_extents(p, tolerance, e);
    } else if (curves) {
        // Then what the curves add between their ends.
        for (It it(p); it.next();) {
            switch (it.elementType) {
            case It::startNewSubPath:
                atx = startx = it.x1, aty = starty = it.y1;
                break;
            case It::lineTo:
                atx = it.x1, aty = it.y1;
                break;
            case It::quadraticTo:
                e.quad(atx, aty, it.x1, it.y1, it.x2, it.y2);
                atx = it.x2, aty = it.y2;
                break;
            case It::cubicTo:
                e.cubic(atx, aty, it.x1, it.y1, it.x2, it.y2, it.x3, it.y3);
                atx = it.x3, aty = it.y3;
                break;
            case It::closePath:
                atx = startx, aty = starty;
                break;
            }
        }
    }
    x1 = e.minx;
    y1 = e.miny;
    x2 = e.maxx;
    y2 = e.maxy;
}

long jgraphics_path_intersectsline(t_jpath *path, double x1, double y1, double x2, double y2)
{
    return path->path.intersectsLine({(float)x1, (float)y1, (float)x2, (float)y2}, 1.0f) ? 1 : 0;
}

long jgraphics_path_getpathelems(t_jpath *path, t_jgraphics_path_elem **elems)
{
    long count = 0;
    for (juce::Path::Iterator it(path->path); it.next();)
        count++;
    auto *out = (t_jgraphics_path_elem *)sysmem_newptrclear((long)sizeof(t_jgraphics_path_elem) * count);
    *elems = out;
    if (!out)
        return 0;
    long i = 0;
    for (juce::Path::Iterator it(path->path); it.next(); i++) {
        t_jgraphics_path_elem &e = out[i];
        switch (it.elementType) {
        case juce::Path::Iterator::startNewSubPath:
            e = {it.x1, it.y1, 0, 0, 0, 0, JGRAPHICS_PATH_MOVETO};
            break;
        case juce::Path::Iterator::lineTo:
            e = {it.x1, it.y1, 0, 0, 0, 0, JGRAPHICS_PATH_LINETO};
            break;
        case juce::Path::Iterator::quadraticTo:
            e = {it.x1, it.y1, it.x2, it.y2, 0, 0, JGRAPHICS_PATH_QUADTO};
            break;
        case juce::Path::Iterator::cubicTo:
            e = {it.x1, it.y1, it.x2, it.y2, it.x3, it.y3, JGRAPHICS_PATH_CUBICTO};
            break;
        case juce::Path::Iterator::closePath:
            e = {0, 0, 0, 0, 0, 0, JGRAPHICS_PATH_CLOSE};
            break;
        }
    }
    return count;
}

long jgraphics_in_fill(t_jgraphics *g, double x, double y)
{
    juce::Point<float> p;
    return to_path(g, x, y, p) && g->path.contains(p, 1.0f) ? 1 : 0;
}

long jgraphics_path_intersects_line(t_jgraphics *g, double x1, double y1, double x2, double y2)
{
    juce::Point<float> a, b;
    if (!to_path(g, x1, y1, a) || !to_path(g, x2, y2, b))
        return 0;
    return g->path.intersectsLine({a, b}, 1.0f) ? 1 : 0;
}

// ---------------------------------------------------------------- building the current path
void jgraphics_move_to(t_jgraphics *g, double x, double y)
{
    juce::Point<float> p;
    if (to_path(g, x, y, p))
        g->path.startNewSubPath(p);
}

void jgraphics_line_to(t_jgraphics *g, double x, double y)
{
    juce::Point<float> p;
    if (to_path(g, x, y, p))
        g->path.lineTo(p);
}

void jgraphics_curve_to(t_jgraphics *g, double x1, double y1, double x2, double y2, double x3, double y3)
{
    juce::Point<float> a, b, c;
    if (to_path(g, x1, y1, a) && to_path(g, x2, y2, b) && to_path(g, x3, y3, c))
        g->path.cubicTo(a, b, c);
}

void jgraphics_rel_move_to(t_jgraphics *g, double dx, double dy)
{
    double x, y;
    jgraphics_get_current_point(g, &x, &y);
    jgraphics_move_to(g, x + dx, y + dy);
}

void jgraphics_rel_line_to(t_jgraphics *g, double dx, double dy)
{
    double x, y;
    jgraphics_get_current_point(g, &x, &y);
    jgraphics_line_to(g, x + dx, y + dy);
}

void jgraphics_rel_curve_to(t_jgraphics *g, double x1, double y1, double x2, double y2, double x3, double y3)
{
    double x, y;
    jgraphics_get_current_point(g, &x, &y);
    jgraphics_curve_to(g, x + x1, y + y1, x + x2, y + y2, x + x3, y + y3);
}

void jgraphics_arc(t_jgraphics *g, double xc, double yc, double radius, double angle1, double angle2)
{
    arc(g, xc, yc, radius, radius, angle1, angle2, false);
}

void jgraphics_arc_negative(t_jgraphics *g, double xc, double yc, double radius, double angle1, double angle2)
{
    arc(g, xc, yc, radius, radius, angle1, angle2, true);
}

void jgraphics_ovalarc(t_jgraphics *g, double xc, double yc, double radiusx, double radiusy, double angle1,
                       double angle2)
{
    arc(g, xc, yc, radiusx, radiusy, angle1, angle2, false);
}

void jgraphics_piesegment(t_jgraphics *g, double xc, double yc, double radius, double angle1, double angle2,
                          double inner)
{
    if (!finite({xc, yc, radius, angle1, angle2, inner}))
        return;
    float from, to;
    if (!toolkit_angles(angle1, clockwise_end(angle1, angle2), from, to))
        return;
    add_in_user_space(g, [&](juce::Path &p) {
        p.addPieSegment((float)(xc - radius), (float)(yc - radius), (float)(2 * radius), (float)(2 * radius),
                        from, to, (float)inner);
    });
}

void jgraphics_rectangle(t_jgraphics *g, double x, double y, double width, double height)
{
    const float left = (float)std::min(x, x + width), right = (float)std::max(x, x + width);
    const float top = (float)std::min(y, y + height), bottom = (float)std::max(y, y + height);
    juce::Path p;
    p.startNewSubPath(left, top);
    p.lineTo(right, top);
    p.lineTo(right, bottom);
    p.lineTo(left, bottom);
    p.lineTo(left, top);
    p.closeSubPath();
    append_user(g, p);
}

void jgraphics_rectangle_rounded(t_jgraphics *g, double x, double y, double width, double height,
                                 double ovalwidth, double ovalheight)
{
    double ow = std::max(0.0, std::min(width, ovalwidth)), oh = std::max(0.0, std::min(height, ovalheight));
    const bool arcs = ow > 0 && oh > 0;
    // Without corner arcs the outline is the plain rectangle: half a corner
    // height left in would slant its left and right edges.
    if (!arcs)
        ow = oh = 0;
    const float pi = juce::MathConstants<float>::pi;
    juce::Path p;
    p.startNewSubPath((float)x, (float)(y + oh / 2));
    if (arcs)
        p.addArc((float)x, (float)y, (float)ow, (float)oh, 1.5f * pi, 2 * pi);
    if (width - ow > 0)
        p.lineTo((float)(x + width - ow / 2), (float)y);
    if (arcs)
        p.addArc((float)(x + width - ow), (float)y, (float)ow, (float)oh, 0, 0.5f * pi);
    if (height - oh > 0)
        p.lineTo((float)(x + width), (float)(y + height - oh / 2));
    if (arcs)
        p.addArc((float)(x + width - ow), (float)(y + height - oh), (float)ow, (float)oh, 0.5f * pi, pi);
    if (width - ow > 0)
        p.lineTo((float)(x + ow / 2), (float)(y + height));
    if (arcs)
        p.addArc((float)x, (float)(y + height - oh), (float)ow, (float)oh, pi, 1.5f * pi);
    p.closeSubPath();
    append_user(g, p);
}

void jgraphics_oval(t_jgraphics *g, double x, double y, double width, double height)
{
    juce::Path p;
    p.startNewSubPath((float)(x + width / 2), (float)y);
    p.addArc((float)x, (float)y, (float)width, (float)height, 0, juce::MathConstants<float>::twoPi, true);
    p.closeSubPath();
    append_user(g, p);
}

void jgraphics_ellipse(t_jgraphics *g, double x, double y, double width, double height)
{
    juce::Path p;
    p.addEllipse((float)x, (float)y, (float)width, (float)height);
    append_user(g, p);
}

void jgraphics_triangle(t_jgraphics *g, double x1, double y1, double x2, double y2, double x3, double y3)
{
    juce::Path p;
    p.addTriangle((float)x1, (float)y1, (float)x2, (float)y2, (float)x3, (float)y3);
    append_user(g, p);
}

void jgraphics_juce3_addbubble(juce::Path &path, float x, float y, float width, float height,
                               float cornersize, float tipx, float tipy, int side, float edgeprop,
                               float arrowwidth)
{
    if (!(width > 1 && height > 1))
        return;
    const float pi = juce::MathConstants<float>::pi;
    const float cs = std::min({cornersize, width / 2, height / 2}), d = 2 * cs;
    path.startNewSubPath(x + cs, y);
    const float bw = std::min(width - d, arrowwidth);
    const float ax = x + cs + std::max(0.0f, (width - d - bw) * edgeprop);
    const float bh = std::min(height - d, arrowwidth);
    const float ay = y + cs + std::max(0.0f, (height - d - bh) * edgeprop);
    if (side == JGRAPHICS_BUBBLE_SIDE_TOP) {
        path.lineTo(ax, y);
        path.lineTo(tipx, tipy);
        path.lineTo(ax + bw, y);
    }
    path.lineTo(x + width - cs, y);
    if (cs > 0)
        path.addArc(x + width - d, y, d, d, 0, pi / 2);
    if (side == JGRAPHICS_BUBBLE_SIDE_RIGHT) {
        path.lineTo(x + width, ay);
        path.lineTo(tipx, tipy);
        path.lineTo(x + width, ay + bh);
    }
    path.lineTo(x + width, y + height - cs);
    if (cs > 0)
        path.addArc(x + width - d, y + height - d, d, d, pi / 2, pi);
    if (side == JGRAPHICS_BUBBLE_SIDE_BOTTOM) {
        path.lineTo(ax + bw, y + height);
        path.lineTo(tipx, tipy);
        path.lineTo(ax, y + height);
    }
    path.lineTo(x + cs, y + height);
    if (cs > 0)
        path.addArc(x, y + height - d, d, d, pi, 1.5f * pi);
    if (side == JGRAPHICS_BUBBLE_SIDE_LEFT) {
        path.lineTo(x, ay + bh);
        path.lineTo(tipx, tipy);
        path.lineTo(x, ay);
    }
    path.lineTo(x, y + cs);
    if (cs > 0)
        path.addArc(x, y, d, d, 1.5f * pi, 6.2331853f);
    path.closeSubPath();
}

void jgraphics_bubble(t_jgraphics *g, double bodyx, double bodyy, double bodywidth, double bodyheight,
                      double cornersize, double arrowtipx, double arrowtipy, long side, double arrowedgeprop,
                      double arrowwidth)
{
    juce::Path p;
    jgraphics_juce3_addbubble(p, (float)bodyx, (float)bodyy, (float)bodywidth, (float)bodyheight,
                              (float)cornersize, (float)arrowtipx, (float)arrowtipy, (int)side,
                              (float)arrowedgeprop, (float)arrowwidth);
    append_user(g, p);
}
