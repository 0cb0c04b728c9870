// Point and rectangle tests, the layer's rounding and the toolkit's
// identifiers of the editing commands.
#include "graphics/jgraphics_internal.h"

#include <cmath>
#include <cstring>

// The bias lifts a value a hair under a half, and ties then go away from zero: 2.49999999 becomes
// 2.500000005 and gives 3, while -2.5 gives -2.
t_atom_long jgraphics_round(double d)
{
    const double v = std::round(d + 0.000000015);
    // Only NaN differs from itself, and casting it to an integer would be undefined.
    if (!(v == v))
        return 0;
    // Both limits sit just inside the 64-bit range, so the final cast cannot overflow; infinities
    // stop here too.
    if (v >= 9.2e18)
        return INT64_MAX;
    if (v <= -9.2e18)
        return INT64_MIN;
    return (t_atom_long)v;
}

// Right and bottom edges are excluded, so a rectangle of zero width or height holds no point.
long jgraphics_ptinrect(t_pt pt, t_rect r)
{
    return pt.x >= r.x && pt.x < r.x + r.width && pt.y >= r.y && pt.y < r.y + r.height;
}

long jgraphics_ptinroundedrect(t_pt pt, t_rect r, double ovalwidth, double ovalheight)
{
    if (!jgraphics_ptinrect(pt, r))
        return 0;
    const double rx = ovalwidth, ry = ovalheight;
    // Only corner points need the path: with r.x 0, width 100 and rx 10, x from 10 to below 90 is
    // inside at any height. Radii too large for the rectangle skip this shortcut.
    if (r.width >= 2 * rx && pt.x >= r.x + rx && pt.x < r.x + r.width - rx)
        return 1;
    if (r.height >= 2 * ry && pt.y >= r.y + ry && pt.y < r.y + r.height - ry)
        return 1;
    juce::Path p;
    p.addRoundedRectangle((float)r.x, (float)r.y, (float)r.width, (float)r.height, (float)rx, (float)ry);
    return p.contains((float)pt.x, (float)pt.y) ? 1 : 0;
}

// Rectangles that merely touch do not intersect. A hit is -1, so callers must test for nonzero,
// not for 1.
long jgraphics_rectintersectsrect(const t_rect *r1, const t_rect *r2)
{
    return r2->x < r1->x + r1->width && r2->y < r1->y + r1->height && r1->x < r2->x + r2->width &&
                   r1->y < r2->y + r2->height && r1->width > 0 && r1->height > 0
               ? -1
               : 0;
}

long jgraphics_rectcontainsrect(const t_rect *outer, const t_rect *inner)
{
    return inner->x >= outer->x && inner->x + inner->width <= outer->x + outer->width &&
                   inner->y >= outer->y && inner->y + inner->height <= outer->y + outer->height
               ? -1
               : 0;
}

long jgraphics_line_intersects_rect(double x1, double y1, double x2, double y2, t_rect r, double *ix,
                                    double *iy)
{
    const juce::Line<float> segment((float)x1, (float)y1, (float)x2, (float)y2);
    const float left = (float)r.x, top = (float)r.y, right = (float)(r.x + r.width),
                bottom = (float)(r.y + r.height);
    const juce::Line<float> edges[4] = {{left, top, right, top},
                                        {left, top, left, bottom},
                                        {right, top, right, bottom},
                                        {left, bottom, right, bottom}};
    // The first edge crossed wins, even if another crossing lies nearer the segment's start. The
    // point is written before the result is known, so use it only when 1 is returned.
    for (const auto &edge : edges) {
        juce::Point<float> at;
        const bool crosses = segment.intersects(edge, at);
        if (ix)
            *ix = at.x;
        if (iy)
            *iy = at.y;
        if (crosses)
            return 1;
    }
    return 0;
}

long jgraphics_points_on_same_side_of_line(double ax, double ay, double bx, double by, double cx, double cy,
                                           double dx, double dy)
{
    // The sign gives the side: for a line from (0, 0) to (10, 0), points (1, 2) and (3, 4) give 20
    // and 40, so the product is positive. A point on the line gives 0.
    auto side = [&](double px, double py) { return (dx - cx) * (py - cy) + (cy - dy) * (px - cx); };
    return side(ax, ay) * side(bx, by) > 0 ? 1 : 0;
}

long jmenu_jucecommandid(t_symbol *s)
{
    if (!s || !s->name)
        return 0;
    // The toolkit's standard command identifiers (StandardApplicationCommandIDs),
    // written out so that the drawing layer needs no widget module.
    static const struct {
        const char *name;
        long id;
    } k_commands[] = {{"cut", 0x1003},       {"copy", 0x1004}, {"paste", 0x1005},
                      {"selectall", 0x1006}, {"undo", 0x1008}, {"redo", 0x1009}};
    for (const auto &c : k_commands)
        if (std::strcmp(s->name, c.name) == 0)
            return c.id;
    return 0;
}
