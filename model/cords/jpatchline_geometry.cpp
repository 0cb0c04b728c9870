// Where a patch cord's ends are, how its midpoints are edited and snapped,
// the path it is drawn along (straight segments with rounded corners, or an
// S-shaped curve), its cached outline and bounds, and hit-testing.

#include "model/cords/jpatchline_internal.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace
{

// Turns a cord's boxes and midpoints into path elements, passes them to the drawing services, and
// keeps the returned path, outline and bounds on the cord until jpatchline_freepath drops them.
// The start and end finders feed the snapping, the curve height, the path and the hit test alike,
// so a change in how they place a point shows in all of these. Edits write the midpoint block in
// place, straighten where needed and then report the change, while jpatchline_dosetmidpoint and
// jpatchline_straightenends stay silent so that a caller can batch them. The elements live in one
// static buffer which the next build overwrites.
constexpr double k_pi = 3.14159265358979323846;

// Room for one more midpoint; -4 when the block cannot grow.
t_kiv_err ensure_room(t_jpatchline *x, t_atom_long count)
{
    if (x->midpoints && x->midpoints->capacity >= count)
        return 0;
    // Capacity grows in steps of 20 from the present size, or from 10 for a cord without a block:
    // 11 points in a block of 10 give 30.
    t_atom_long cap = x->midpoints ? x->midpoints->capacity : 10;
    while (cap < count)
        cap += 20;
    // The new block is obtained before the old one is touched, so a failed allocation leaves the
    // cord's points as they were. On success the old block is freed, and pointers taken earlier
    // from jpl_pt no longer hold.
    t_jpatchline_midpoints *m = jpatchline_midpoints_new(cap);
    if (!m)
        return -4;
    if (x->midpoints) {
        m->count = x->midpoints->count;
        std::memcpy(m->points, x->midpoints->points, sizeof(double) * 2 * static_cast<size_t>(m->count));
        sysmem_freeptr(x->midpoints);
    }
    x->midpoints = m;
    return 0;
}

struct Pt {
    double x, y;
};

// Drops the fraction towards zero and adds f, so that drawn points share one offset within the
// pixel: 10.8 with f = 0.5 gives 10.5.
double trunc_f(double v, double f)
{
    return std::trunc(v) + f;
}

// The drawing values the patcher gives its cords.
double cordwidth(t_jpatchline *x)
{
    return x->patcher ? x->patcher->cordstrokewidth : 3.0;
}
bool outlineflag(t_jpatchline *x)
{
    return x->patcher ? x->patcher->filledcords != 0 : true;
}

// Appends to a vector it only refers to, so the vector must outlive it. Coordinates an element
// kind doesn't use are filled with 0.
struct Builder {
    std::vector<t_patchline_pathelem> &elems;
    void move(double px, double py) { elems.push_back({PATCHLINE_PATH_MOVE, {px, py, 0, 0, 0, 0}}); }
    void line(double px, double py) { elems.push_back({PATCHLINE_PATH_LINE, {px, py, 0, 0, 0, 0}}); }
    void curve(double a, double b, double c, double d, double e, double g)
    {
        elems.push_back({PATCHLINE_PATH_CURVE, {a, b, c, d, e, g}});
    }
    void circle(double cx, double cy, double r)
    {
        elems.push_back({PATCHLINE_PATH_CIRCLE, {cx, cy, r, 0, 0, 0}});
    }

    // The S-shaped curve from (x0, y0) to (x1, y1) with height h and wiggle phase a.
    void curveto(double x0, double y0, double x1, double y1, double h, double a, double f)
    {
        const double dxl = x1 - x0, dyl = y1 - y0;
        const double L = std::sqrt(dxl * dxl + dyl * dyl);
        // A settled cord (a is 1) with both ends at the same x needs no curve. While it wiggles, a
        // is below 1 and even a vertical cord takes the curve below.
        if (a == 1 && x1 == x0) {
            line(trunc_f(x1, f), trunc_f(y1, f));
            return;
        }
        if (a < 0)
            a = 0;
        double t = 0;
        if (a < 1) {
            // A decaying sine that swings through two full periods as a goes from 0 to 1. At a =
            // 0.125 the sine is 1 and t is about 20.7; a cord 50 long halves that to about 10.4,
            // so short cords do not swing wider than their length suits.
            t = std::exp(-1.5 * a) * 25 * std::sin(4 * k_pi * a);
            if (L < 100)
                t *= L / 100;
        }
        // Below a length of 100 the bend shrinks in proportion: h = 0.3 over a length of 50
        // becomes 0.15.
        if (L < 100)
            h *= L / 100;
        const double ady = std::fabs(dyl);
        // Tall cords bend more, beginning at a vertical distance of 50 and levelling off at 190,
        // where the factor reaches 1.8. A distance of 120 gives 1 + 0.8 * 70 / 140 = 1.4.
        if (ady > 50)
            h *= 1 + 0.8 * std::fmin(140, ady - 50) / 140;
        Pt p1 = {x0, y0}, p2 = {x1, y1};
        // (nx, ny) is the unit normal to the line between the ends. Shifting the two points in
        // opposite directions along it bends the halves to opposite sides. A zero length has no
        // normal, and the test also prevents a division by zero.
        if (L > 0) {
            const double nx = -dyl / L, ny = dxl / L;
            p1 = {x0 + t * nx, y0 + t * ny};
            p2 = {x1 - t * nx, y1 - t * ny};
        }
        // The control points lie 100 * h below the start and above the end, so without a wiggle
        // the cord leaves and arrives vertically.
        Pt c1 = {std::trunc(p1.x), std::trunc(p1.y + 100 * h)};
        Pt c2 = {std::trunc(p2.x), std::trunc(p2.y - 100 * h)};
        // When the end is above the start, the control points are also moved sideways, each
        // towards the other end's side. With h already scaled to 0.3, dxl = 40 and a rise of 100,
        // k is min(30, 24, 100) = 24.
        if (y0 > y1) {
            const double k = std::trunc(std::fmin(30.0, std::fmin(2 * std::fabs(dxl) * h, y0 - y1)));
            if (x1 > x0) {
                c1.x += k;
                c2.x -= k;
            } else {
                c1.x -= k;
                c2.x += k;
            }
        }
        curve(c1.x + f, c1.y + f, c2.x + f, c2.y + f, trunc_f(x1, f), trunc_f(y1, f));
    }
};

// One vector serves all cords and keeps its capacity between builds. The pointer handed out from
// it is good only until the next build.
std::vector<t_patchline_pathelem> &elem_buffer()
{
    static std::vector<t_patchline_pathelem> b;
    return b;
}

// Segment intersection in single precision, resolving parallel and
// zero-length cases as the toolkit's line intersection does.
bool zero_to_one(float v)
{
    return v >= 0.0f && v <= 1.0f;
}

// Solves for the fraction along each segment at which the two lines meet; they intersect when both
// fractions lie in 0 to 1, ends included. For (0,5)-(10,5) against (4,0)-(4,10) the divisor is
// 100, along1 is 0.4 and along2 is 0.5, so the result is true.
bool segments_intersect(float p1x, float p1y, float p2x, float p2y, float p3x, float p3y, float p4x,
                        float p4y)
{
    if (p2x == p3x && p2y == p3y)
        return true;
    const float d1x = p2x - p1x, d1y = p2y - p1y, d2x = p4x - p3x, d2y = p4y - p3y;
    const float divisor = d1x * d2y - d2x * d1y;
    if (divisor == 0) {
        const bool d1zero = d1x == 0 && d1y == 0, d2zero = d2x == 0 && d2y == 0;
        if (!(d1zero || d2zero)) {
            if (d1y == 0 && d2y != 0)
                return zero_to_one((p1y - p3y) / d2y);
            if (d2y == 0 && d1y != 0)
                return zero_to_one((p3y - p1y) / d1y);
            if (d1x == 0 && d2x != 0)
                return zero_to_one((p1x - p3x) / d2x);
            if (d2x == 0 && d1x != 0)
                return zero_to_one((p3x - p1x) / d1x);
        }
        return false;
    }
    const float along1 = ((p1y - p3y) * d2x - (p1x - p3x) * d2y) / divisor;
    if (!zero_to_one(along1))
        return false;
    const float along2 = ((p1y - p3y) * d1x - (p1x - p3x) * d1y) / divisor;
    return zero_to_one(along2);
}

} // namespace

// ---------------------------------------------------------------- end points

t_kiv_err jpatchline_getstartpoint(t_jpatchline *x, double *px, double *py)
{
    // An attached box decides the start; without one the first midpoint does, and with no
    // midpoints either, the start falls back to the cord's end. That fallback cannot recurse
    // further, because it is taken only when box2 is set and jpatchline_getendpoint then uses that
    // box. On failure both outputs become 0 and the error is returned. Either output pointer may
    // be null.
    double ox = 0, oy = 0;
    t_kiv_err err = -1;
    if (!x) {
    } else if (x->box1) {
        t_rect r;
        err = jbox_ioplacement(x->box1, nullptr, static_cast<long>(x->outletnum), &r, nullptr, 1);
        if (err == 0) {
            const t_rect &b = jpl_box(x->box1)->patching_rect;
            ox = b.x + r.x + r.width / 2;
            oy = b.y + r.y + r.height / 2;
        }
    } else if (jpl_count(x) > 0) {
        ox = jpl_pt(x, 0)[0];
        oy = jpl_pt(x, 0)[1];
        err = 0;
    } else if (x->box2) {
        err = jpatchline_getendpoint(x, &ox, &oy);
    }
    if (err != 0)
        ox = oy = 0;
    if (px)
        *px = ox;
    if (py)
        *py = oy;
    return err;
}

// Mirrors jpatchline_getstartpoint: box2 first, then the last midpoint, then the start. A cord
// with one box and no midpoints therefore succeeds with both ends at the same point.
t_kiv_err jpatchline_getendpoint(t_jpatchline *x, double *px, double *py)
{
    double ox = 0, oy = 0;
    t_kiv_err err = -1;
    if (!x) {
    } else if (x->box2) {
        t_rect r;
        err = jbox_ioplacement(x->box2, nullptr, static_cast<long>(x->inletnum), &r, nullptr, 0);
        if (err == 0) {
            const t_rect &b = jpl_box(x->box2)->patching_rect;
            ox = b.x + r.x + r.width / 2;
            // The end sits one unit above the inlet's centre, whereas the start uses the exact
            // centre of the outlet.
            oy = b.y + r.y + r.height / 2 - 1;
        }
    } else if (jpl_count(x) > 0) {
        ox = jpl_pt(x, jpl_count(x) - 1)[0];
        oy = jpl_pt(x, jpl_count(x) - 1)[1];
        err = 0;
    } else if (x->box1) {
        err = jpatchline_getstartpoint(x, &ox, &oy);
    }
    if (err != 0)
        ox = oy = 0;
    if (px)
        *px = ox;
    if (py)
        *py = oy;
    return err;
}

// ---------------------------------------------------------------- midpoints

t_kiv_err jpatchline_insertsegment(t_jpatchline *x, long index, double px, double py)
{
    if (!x)
        return -2;
    const t_atom_long n = jpl_count(x);
    if (t_kiv_err err = ensure_room(x, n + 1))
        return err;
    // An index out of range appends. This must be settled after ensure_room and before the move:
    // with 3 points and index 1, two points shift up and the new one takes slot 1; when appending,
    // nothing shifts.
    if (index < 0 || index >= n)
        index = static_cast<long>(n);
    std::memmove(jpl_pt(x, index + 1), jpl_pt(x, index), sizeof(double) * 2 * static_cast<size_t>(n - index));
    jpl_pt(x, index)[0] = px;
    jpl_pt(x, index)[1] = py;
    x->midpoints->count = n + 1;
    jpatchline_notifychanged(x);
    return 0;
}

// Removing from a cord without midpoints succeeds and sends no notification. An index out of range
// removes the last point, and the block keeps its capacity.
t_kiv_err jpatchline_removesegment(t_jpatchline *x, long index)
{
    if (!x)
        return -2;
    const t_atom_long n = jpl_count(x);
    if (n == 0)
        return 0;
    if (index < 0 || index >= n)
        index = static_cast<long>(n - 1);
    std::memmove(jpl_pt(x, index), jpl_pt(x, index + 1),
                 sizeof(double) * 2 * static_cast<size_t>(n - index - 1));
    x->midpoints->count = n - 1;
    jpatchline_notifychanged(x);
    return 0;
}

// Stores a midpoint, first snapping it to a neighbour when straightthresh is positive. Only the
// axis with the smaller distance can snap: with a threshold of 5 and a neighbour at (100, 50), the
// point (103, 90) becomes (100, 90). An index out of range is ignored, and the caller does the
// notifying.
void jpatchline_dosetmidpoint(t_jpatchline *x, long index, double px, double py)
{
    if (!x)
        return;
    const t_atom_long n = jpl_count(x);
    if (index < 0 || index >= n)
        return;
    if (x->straightthresh > 0) {
        double rx = 0, ry = 0;
        bool have = true;
        // The reference is the previous midpoint. The first midpoint has none, so it uses the
        // outlet, or the second midpoint when the start is loose, or the cord's end when it is the
        // only point.
        if (index > 0) {
            rx = jpl_pt(x, index - 1)[0];
            ry = jpl_pt(x, index - 1)[1];
        } else if (x->box1) {
            have = jpatchline_getstartpoint(x, &rx, &ry) == 0;
        } else if (n > 1) {
            rx = jpl_pt(x, 1)[0];
            ry = jpl_pt(x, 1)[1];
        } else {
            have = jpatchline_getendpoint(x, &rx, &ry) == 0;
        }
        if (have) {
            const double dx = std::fabs(rx - px), dy = std::fabs(ry - py);
            if (dx <= dy) {
                if (dx <= x->straightthresh)
                    px = rx;
            } else if (dy <= x->straightthresh && !(index == 0 && x->box1)) {
                // The first midpoint of a cord from an outlet is never
                // levelled with the outlet itself.
                py = ry;
            }
        }
    }
    jpl_pt(x, index)[0] = px;
    jpl_pt(x, index)[1] = py;
}

t_kiv_err jpatchline_setmidpoint(t_jpatchline *x, long index, double px, double py)
{
    if (!x || jpl_count(x) == 0)
        return -1;
    if (index < 0 || index >= jpl_count(x))
        index = static_cast<long>(jpl_count(x) - 1);
    jpatchline_dosetmidpoint(x, index, px, py);
    jpatchline_notifychanged(x);
    return 0;
}

void jpatchline_offsetmidpoints(t_jpatchline *x, double dx, double dy)
{
    if (!x || jpl_count(x) == 0)
        return;
    for (t_atom_long i = 0; i < jpl_count(x); i++) {
        jpl_pt(x, i)[0] += dx;
        jpl_pt(x, i)[1] += dy;
    }
    // Shifting the points pulls them out of line with the attached ends, so those marked straight
    // are put back before the single notification.
    jpatchline_dostraighten(x, 0);
    jpatchline_notifychanged(x);
}

t_atom_long jpatchline_movesegment(t_jpatchline *x, t_symbol *, long argc, t_atom *argv, t_atom *rv)
{
    t_atom_long result = -1;
    if (x && argc >= 3 && argv) {
        const t_atom_long index = atom_getlong(argv);
        // Segment index joins midpoints index - 1 and index, so only segments with a midpoint at
        // both ends can move. The first and last stretches to the boxes are refused with -1.
        if (index >= 1 && index <= jpl_count(x) - 1) {
            double dx = atom_getfloat(argv + 1), dy = atom_getfloat(argv + 2);
            const bool free = argc >= 4 && atom_getlong(argv + 3) != 0;
            double *a = jpl_pt(x, index - 1), *b = jpl_pt(x, index);
            // Unless the fourth argument is nonzero, a vertical segment moves only sideways and a
            // level one only up or down. Other slopes move by both offsets.
            if (!free) {
                if (a[0] == b[0])
                    dy = 0;
                else if (a[1] == b[1])
                    dx = 0;
            }
            a[0] += dx;
            a[1] += dy;
            b[0] += dx;
            b[1] += dy;
            jpatchline_notifychanged(x);
            result = 0;
        }
    }
    if (rv)
        atom_setlong(rv, result);
    return result;
}

t_atom_long jpatchline_straighten(t_jpatchline *x, t_symbol *, long argc, t_atom *argv, t_atom *rv)
{
    if (x) {
        // Without an argument the change is notified; an argument of 0 suppresses that.
        const long notify = (argc < 1 || !argv) ? 1 : (atom_getlong(argv) != 0);
        jpatchline_dostraighten(x, notify);
    }
    if (rv)
        atom_setlong(rv, 0);
    return 0;
}

void jpatchline_lineup(t_jpatchline *x)
{
    if (!x)
        return;
    double sx, sy, ex, ey;
    jpatchline_getstartpoint(x, &sx, &sy);
    jpatchline_getendpoint(x, &ex, &ey);
    t_atom av[8];
    long ac;
    // A cord running downwards needs two midpoints, at half height: from y 100 to y 200 the level
    // stretch is at 150. Otherwise four are needed, so that the cord first drops 10 below the
    // start, crosses at the middle x, and enters the end from 10 above. The points go in through
    // the midpoints attribute, not straight into the block.
    if (ey > sy) {
        const double m = (sy + ey) / 2;
        const double v[4] = {sx, m, ex, m};
        for (int i = 0; i < 4; i++)
            atom_setfloat(av + i, v[i]);
        ac = 4;
    } else {
        const double c = (sx + ex) / 2;
        const double v[8] = {sx, sy + 10, c, sy + 10, c, ey - 10, ex, ey - 10};
        for (int i = 0; i < 8; i++)
            atom_setfloat(av + i, v[i]);
        ac = 8;
    }
    object_attr_setvalueof(reinterpret_cast<t_object *>(x), g_jpl.midpoints, ac, av);
}

t_kiv_err jpatchline_settrail(t_jpatchline *x, long count, t_atom *argv)
{
    if (!x || count < 0 || (count > 0 && !argv))
        return -2;
    // The atoms are x, y pairs, and an odd atom at the end is dropped by the division.
    const t_atom_long n = count / 2;
    if (!x->midpoints || x->midpoints->capacity < n) {
        // The old points are not copied, since each of the n slots is written below. The old block
        // is freed only once the new one exists, so running out of memory leaves the cord
        // unchanged.
        t_jpatchline_midpoints *m = jpatchline_midpoints_new(n);
        if (!m)
            return -4;
        sysmem_freeptr(x->midpoints);
        x->midpoints = m;
    }
    double ox = 0, oy = 0;
    // Incoming coordinates are relative to the patcher's offset, which is added so that the stored
    // points share the coordinates of the end points they are snapped to.
    patchlineseam_getoffset(jpl_patcherobj(x), &ox, &oy);
    // Every point is in place before any is snapped, so that the first
    // midpoint of a cord with a loose start snaps against the real second.
    x->midpoints->count = n;
    for (t_atom_long i = 0; i < n; i++) {
        jpl_pt(x, i)[0] = atom_getfloat(argv + 2 * i) + ox;
        jpl_pt(x, i)[1] = atom_getfloat(argv + 2 * i + 1) + oy;
    }
    for (t_atom_long i = 0; i < n; i++)
        jpatchline_dosetmidpoint(x, static_cast<long>(i), jpl_pt(x, i)[0], jpl_pt(x, i)[1]);
    // This has to follow the snapping, since it judges the final points when it sets the straight
    // flags.
    jpatchline_straightenends(x);
    jpatchline_notifychanged(x);
    return 0;
}

// Decides afresh whether the cord's first and last stretches are to stay vertical, and records it
// in straightstart and straightend, which jpatchline_dostraighten later enforces. With fewer than
// two midpoints, the flags keep their earlier values.
void jpatchline_straightenends(t_jpatchline *x)
{
    if (!x)
        return;
    const t_atom_long n = jpl_count(x);
    if (n < 2)
        return;
    double sx, sy, ex, ey;
    const bool hs = jpatchline_getstartpoint(x, &sx, &sy) == 0;
    const bool he = jpatchline_getendpoint(x, &ex, &ey) == 0;
    if (hs) {
        // If the first two midpoints are level, moving the first sideways keeps their segment
        // level while making the stretch from the start vertical.
        if (jpl_pt(x, 0)[1] == jpl_pt(x, 1)[1])
            jpl_pt(x, 0)[0] = sx;
        // With a loose start, point 0 is itself the start, so the point to compare is the next
        // one. The limit of 6 is exclusive: with sx = 100 an x of 104 is straightened and one of
        // 106 is not.
        const t_atom_long fi = x->box1 ? 0 : 1;
        if (std::fabs(jpl_pt(x, fi)[0] - sx) < 6) {
            x->straightstart = 1;
            jpl_pt(x, 0)[0] = sx;
        } else {
            x->straightstart = 0;
        }
    }
    if (he) {
        if (jpl_pt(x, n - 1)[1] == jpl_pt(x, n - 2)[1])
            jpl_pt(x, n - 1)[0] = ex;
        const t_atom_long li = x->box2 ? n - 1 : n - 2;
        if (std::fabs(jpl_pt(x, li)[0] - ex) < 6) {
            x->straightend = 1;
            jpl_pt(x, n - 1)[0] = ex;
        } else {
            x->straightend = 0;
        }
    }
    jpatchline_dostraighten(x, 0);
}

// Brings the x of the marked points back to the x of the cord's ends; y is not touched. It
// notifies only if asked and if a point really moved, so repeated calls on a straight cord are
// silent.
void jpatchline_dostraighten(t_jpatchline *x, long notify)
{
    if (!x)
        return;
    const t_atom_long n = jpl_count(x);
    if (n < 2)
        return;
    bool applied = false;
    double px, py;
    if (x->straightstart && jpatchline_getstartpoint(x, &px, &py) == 0) {
        // For a loose start the second point is aligned, because the first defines the start. The
        // check for two points above guarantees that the slot exists.
        double *m = jpl_pt(x, x->box1 ? 0 : 1);
        applied = applied || m[0] != px;
        m[0] = px;
    }
    if (x->straightend && jpatchline_getendpoint(x, &px, &py) == 0) {
        double *m = jpl_pt(x, x->box2 ? n - 1 : n - 2);
        applied = applied || m[0] != px;
        m[0] = px;
    }
    if (notify && applied)
        jpatchline_notifychanged(x);
}

namespace
{
// The height for a cord whose ends are at (sx, sy) and (ex, ey), when it
// has both.
double curveheight_between(t_jpatchline *x, bool both, double sx, double sy, double ex, double ey)
{
    const double H = x && x->patcher ? x->patcher->cordcurveheight : 0.3;
    if (!x || jpl_count(x) > 0 || !both)
        return H;
    // Wide but nearly level cords are flattened, down to half the height when fully level. With H
    // = 0.3 and dy = 10 the result is 0.3 - 10 / 40 * 0.3 = 0.225; at dy = 20 the reduction
    // reaches 0, so there is no jump.
    const double dx = std::fabs(ex - sx), dy = std::fabs(ey - sy);
    if (dx > 20 && dy < 20)
        return H - (20 - dy) / 40 * H;
    return H;
}
} // namespace

double jpatchline_curveheight(t_jpatchline *x)
{
    double sx = 0, sy = 0, ex = 0, ey = 0;
    // The ends are looked up only for a cord without midpoints, as the height depends on them in
    // no other case.
    const bool both = x && jpl_count(x) == 0 && jpatchline_getstartpoint(x, &sx, &sy) == 0 &&
                      jpatchline_getendpoint(x, &ex, &ey) == 0;
    return curveheight_between(x, both, sx, sy, ex, ey);
}

// ---------------------------------------------------------------- path

long jpatchline_pathelems(t_jpatchline *x, t_patchline_pathelem **elems, double *radius)
{
    // Wiggle phase a and end travel b of the animations.
    bool animated = false;
    // By default the cord is at rest, with a = 1. The curved-cord transition takes precedence over
    // the cord's own animation. That animation spends progress up to split on moving the end and
    // the remainder on the wiggle: with split 0.25, p = 0.125 gives tb = 0.5, and p = 0.625 gives
    // a = 0.5. A record marked freewhendone only travels.
    double a = 1, tb = 0;
    const t_jpatchline_anim *rec = x->animation;
    if (jpatchline_curvedanimating()) {
        animated = true;
        a = jpatchline_curvedprogress();
        tb = 0;
    } else if (rec) {
        animated = true;
        const double p = rec->progress;
        if (rec->freewhendone) {
            a = 1;
            tb = p;
        } else if (p < rec->split) {
            a = 1;
            tb = p / rec->split;
        } else {
            tb = 1;
            a = rec->split >= 1 ? 1 : (p - rec->split) / (1 - rec->split);
        }
    }
    // The ends are found once: each asks the box where its inlet or outlet is.
    double sx, sy, ex, ey;
    bool hs = jpatchline_getstartpoint(x, &sx, &sy) == 0;
    bool he = jpatchline_getendpoint(x, &ex, &ey) == 0;
    // Computed from the real ends, before an animation shifts them below. jpatchline_checkcache
    // compares the stored height exactly with jpatchline_curveheight, so both must use the same
    // formula and inputs.
    const double c = curveheight_between(x, hs && he, sx, sy, ex, ey);
    const bool curved = animated || jpatchline_getcurved();
    x->cachedcurveheight = c;
    x->cachedcurved = curved ? 1 : 0;
    const double w = cordwidth(x);
    // Odd widths, and cords without an outline, are drawn on half-pixel positions. The width is
    // cut to an integer first, so 3.7 counts as 3 and gets 0.5, while an outlined cord of width 4
    // gets 0.
    const double f = (!outlineflag(x) || (static_cast<long>(w) % 2) != 0) ? 0.5 : 0;
    const bool full = x->box1 && x->box2;
    const t_atom_long n = jpl_count(x);
    *radius = curved ? c * 50 : 3;

    // Nothing below asks anything outside the cord: the shared buffer is
    // filled by this call alone.
    std::vector<t_patchline_pathelem> &buf = elem_buffer();
    buf.clear();
    Builder b{buf};
    // The start slides from the record's origin to its real place as tb goes from 0 to 1: origin 0
    // and target 100 at tb = 0.25 give 25. If no start was found, the end serves as the target.
    if (rec && rec->startmoving) {
        if (!hs && he) {
            sx = ex;
            sy = ey;
            hs = true;
        }
        sx = rec->originx * (1 - tb) + sx * tb;
        sy = rec->originy * (1 - tb) + sy * tb;
    }
    if (hs) {
        b.move(trunc_f(sx, f), trunc_f(sy, f));
        double ppx = sx, ppy = sy;
        for (t_atom_long i = 0; i < n; i++) {
            const double mx = jpl_pt(x, i)[0], my = jpl_pt(x, i)[1];
            // Among midpoint segments only the first can curve, and only on a cord lacking a box
            // at one end with no straightening threshold. The rest are lines whose corners are
            // rounded by the radius.
            if (curved && i == 0 && !full && x->straightthresh == 0)
                b.curveto(ppx, ppy, mx, my, c, a, f);
            else
                b.line(trunc_f(mx, f), trunc_f(my, f));
            ppx = mx;
            ppy = my;
        }
        if (rec && rec->endmoving) {
            double tx = ex, ty = ey;
            if (!he) {
                tx = sx;
                ty = sy;
            }
            ex = rec->originx * (1 - tb) + tx * tb;
            ey = rec->originy * (1 - tb) + ty * tb;
            he = true;
        }
        // A loose end on a midpoint gets a small circle there instead of a further segment, which
        // would have no length. An end in motion is excluded, as it still has somewhere to be
        // drawn to.
        if (!he || (!x->box2 && n > 0 && !(rec && rec->endmoving))) {
            if (n > 0)
                b.circle(trunc_f(jpl_pt(x, n - 1)[0], f), trunc_f(jpl_pt(x, n - 1)[1], f), 2);
        } else if (curved) {
            if (n == 0 || (n == 1 && !full && x->straightthresh == 0))
                b.curveto(ppx, ppy, ex, ey, c, a, f);
            else
                b.line(trunc_f(ex, f), trunc_f(ey, f));
        } else {
            b.line(trunc_f(ex, f), trunc_f(ey, f));
        }
    }
    *elems = buf.data();
    return static_cast<long>(buf.size());
}

void jpatchline_updatepath(t_jpatchline *x)
{
    if (!x)
        return;
    // Both cached shapes go first, since an outline made from the old path would otherwise survive
    // the rebuild.
    jpatchline_freepath(x);
    t_patchline_pathelem *elems = nullptr;
    double radius = 3;
    const long n = jpatchline_pathelems(x, &elems, &radius);
    const t_patchline_draw_services *g = patchlineseam_draw();
    if (!g || !g->buildpath)
        return;
    t_rect ext = {0, 0, 0, 0};
    x->path = g->buildpath(&x->pathcontext, elems, n, radius, &ext);
    if (x->path) {
        // The bounds are the path's extent widened on every side, more so for a cord with a loose
        // end. With a margin of 2, an extent of (10, 10, 100, 50) becomes (8, 8, 104, 54). If no
        // path was built, the earlier bounds stay.
        const double m = (x->box1 && x->box2) ? 2 : 3;
        x->bounds = {ext.x - m, ext.y - m, ext.width + 2 * m, ext.height + 2 * m};
    }
}

// Builds on first use. The cord keeps the path, and jpatchline_freepath destroys it, so callers
// must not hold it across a rebuild.
t_jpath *jpatchline_getpath(t_jpatchline *x)
{
    if (!x)
        return nullptr;
    if (!x->path)
        jpatchline_updatepath(x);
    return x->path;
}

t_jpath *jpatchline_getstrokedpath(t_jpatchline *x)
{
    if (!x)
        return nullptr;
    if (!x->strokedpath) {
        t_jpath *p = jpatchline_getpath(x);
        const t_patchline_draw_services *g = patchlineseam_draw();
        if (p && g && g->strokedpath) {
            const double w = cordwidth(x);
            // The outline is made one unit narrower than the cord, except at widths of 1 or less,
            // where subtracting would leave nothing: 3 gives 2, and 1 stays 1.
            x->strokedpath =
                g->strokedpath(p, w > 1 ? w - 1 : w, JGRAPHICS_LINE_JOIN_MITER, JGRAPHICS_LINE_CAP_ROUND);
        }
    }
    return x->strokedpath;
}

void jpatchline_freepath(t_jpatchline *x)
{
    if (!x)
        return;
    const t_patchline_draw_services *g = patchlineseam_draw();
    // Clearing the pointers is what makes the next jpatchline_getpath or jpatchline_getstrokedpath
    // build again.
    for (t_jpath **p : {&x->path, &x->strokedpath}) {
        if (*p && g && g->path_destroy)
            g->path_destroy(*p);
        *p = nullptr;
    }
}

// ---------------------------------------------------------------- hit-testing

long jpatchline_lineintersectsrect(t_pt p1, t_pt p2, t_rect *r)
{
    if (!r)
        return 0;
    const double l = r->x, t = r->y, rt = r->x + r->width, bt = r->y + r->height;
    // Rejects early when both points lie beyond the same side. What passes may still miss the
    // rectangle diagonally, so the four edges are tested next.
    if ((p1.x < l && p2.x < l) || (p1.y < t && p2.y < t) || (p1.x > rt && p2.x > rt) ||
        (p1.y > bt && p2.y > bt))
        return 0;
    const float ax = static_cast<float>(p1.x), ay = static_cast<float>(p1.y);
    const float bx = static_cast<float>(p2.x), by = static_cast<float>(p2.y);
    const float fl = static_cast<float>(l), ft = static_cast<float>(t);
    const float fr = static_cast<float>(rt), fb = static_cast<float>(bt);
    const float edges[4][4] = {{fl, ft, fl, fb}, {fl, ft, fr, ft}, {fl, fb, fr, fb}, {fr, ft, fr, fb}};
    for (const auto &e : edges)
        if (segments_intersect(ax, ay, bx, by, e[0], e[1], e[2], e[3]))
            return 1;
    return 0;
}

t_atom_long jpatchline_hittest(t_jpatchline *x, t_symbol *, long argc, t_atom *argv, t_atom *rv)
{
    t_atom_long result = -1;
    // The getpath call also makes sure that x->path is set for the curve test below. The four
    // arguments are x, y, width and height.
    if (x && argc >= 4 && argv && jpatchline_getpath(x)) {
        t_rect r = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
                    atom_getfloat(argv + 3)};
        const t_atom_long n = jpl_count(x);
        if (n > 0) {
            t_pt prev;
            jpatchline_getstartpoint(x, &prev.x, &prev.y);
            // With midpoints the straight stretches are tested, without the rounding of corners.
            // The result is the index of the midpoint that ends the first stretch hit, and n
            // stands for the stretch from the last midpoint to box2.
            for (t_atom_long i = 0; i < n && result < 0; i++) {
                const t_pt m = {jpl_pt(x, i)[0], jpl_pt(x, i)[1]};
                if (jpatchline_lineintersectsrect(prev, m, &r))
                    result = i;
                prev = m;
            }
            if (result < 0 && x->box2) {
                t_pt e;
                jpatchline_getendpoint(x, &e.x, &e.y);
                if (jpatchline_lineintersectsrect(prev, e, &r))
                    result = n;
            }
        } else if (const t_patchline_draw_services *g = patchlineseam_draw(); g && g->path_intersectsline) {
            // A cord without midpoints may be curved, so the built path itself is tested against
            // the rectangle's edges, and a hit gives 0, its only segment.
            const double l = r.x, t = r.y, rt = r.x + r.width, bt = r.y + r.height;
            const double edges[4][4] = {{l, t, rt, t}, {rt, t, rt, bt}, {l, bt, rt, bt}, {l, t, l, bt}};
            for (const auto &e : edges)
                if (g->path_intersectsline(x->path, e[0], e[1], e[2], e[3])) {
                    result = 0;
                    break;
                }
        }
    }
    if (rv)
        atom_setlong(rv, result);
    return result;
}
