// Box list filters, nearest inlets, outlets and boxes, orderings, arrow-key
// navigation, cord hit-testing and snapping.
#include "model/editing/boxqueries.h"

#include "model/boxes/jbox_cords.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_local.h"

#include "kiv_jbox.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"

#include <cmath>
#include <unordered_map>
#include <vector>

using namespace jplocal;

namespace
{

t_object *box_of(const t_atom *a)
{
    return atom_gettype(a) == A_OBJ ? obj_of(a) : nullptr;
}

t_symbol *rectname_for(t_object *view)
{
    const bool pres = view && object_attr_getchar(view, JP_SYM("presentation"));
    return pres ? JP_SYM("presentation_rect") : JP_SYM("patching_rect");
}

t_rect rect_of(t_object *box, t_symbol *name)
{
    t_rect r = {0, 0, 0, 0};
    jbox_get_rect_for_sym(box, name, &r);
    return r;
}

// The centre of inlet or outlet k in the view's coordinates; false when the
// box has no such inlet or outlet.
bool io_centre(t_object *box, t_object *view, long k, bool outlet, double &cx, double &cy)
{
    t_rect io, r = {0, 0, 0, 0};
    if (jbox_ioplacement(box, view, k, &io, nullptr, outlet ? 1 : 0) != 0)
        return false;
    jbox_get_rect_for_view(box, view, &r);
    cx = r.x + io.x + io.width / 2;
    cy = r.y + io.y + io.height / 2;
    return true;
}

// Strictly on the same side of the line c-d (a point on it is on neither).
bool same_side(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
    auto side = [&](double px, double py) { return (dx - cx) * (py - cy) + (cy - dy) * (px - cx); };
    return side(ax, ay) * side(bx, by) > 0;
}

struct t_connect_param {
    t_object *box;
    long index;
};

long outlet_reaches(t_object *b, void *param)
{
    auto *c = static_cast<t_connect_param *>(param);
    return jbox_outletcanconnecttoinlet(b, c->box, c->index, -1) ? 1 : 0;
}

long inlet_reachable(t_object *b, void *param)
{
    auto *c = static_cast<t_connect_param *>(param);
    return jbox_outletcanconnecttoinlet(c->box, b, -1, c->index) ? 1 : 0;
}

struct t_vertical_param {
    long above, top;
    double y;
};

long vertical_test(t_object *b, void *param)
{
    auto *v = static_cast<t_vertical_param *>(param);
    const t_rect r = rect_of(b, JP_SYM("patching_rect"));
    const double edge = v->top ? r.y : r.y + r.height;
    return v->above ? edge < v->y : edge >= v->y;
}

struct t_between_param {
    t_object *box, *view;
    long index;
    bool inlets; // test the inlets of each box (else its outlets)
    double rx, ry, l[8];
};

long between_test(t_object *b, void *param)
{
    auto *q = static_cast<t_between_param *>(param);
    const long n = q->inlets ? jbox_numinlets(b) : jbox_numoutlets(b);
    for (long k = 0; k < n; k++) {
        const bool ok = q->inlets ? jbox_outletcanconnecttoinlet(b, q->box, q->index, k)
                                  : jbox_outletcanconnecttoinlet(q->box, b, k, q->index);
        double cx, cy;
        if (!ok || !io_centre(b, q->view, k, !q->inlets, cx, cy))
            continue;
        if (same_side(cx, cy, q->rx, q->ry, q->l[0], q->l[1], q->l[2], q->l[3]) &&
            same_side(cx, cy, q->rx, q->ry, q->l[4], q->l[5], q->l[6], q->l[7]))
            return 1;
    }
    return 0;
}

t_kiv_err between(t_object *patcher, t_object *box, t_object *view, long index, bool inlets, t_atom_long *count,
                  t_atom *boxes, double rx, double ry, const double (&l)[8])
{
    if (!patcher || !box)
        return -1;
    t_between_param q = {box, view, index, inlets, rx, ry, {}};
    for (int i = 0; i < 8; i++)
        q.l[i] = l[i];
    return jpatcher_apply_selector(patcher, between_test, &q, count, boxes);
}

struct t_query_param {
    t_symbol *name;
    long op, negate, valuecount;
    t_atom *values;
};

// -1: the attribute could not be read; else the test.
long query_test(t_object *b, t_query_param *q)
{
    long ac = 0;
    t_atom *av = nullptr;
    if (object_attr_getvalueof(b, q->name, &ac, &av) != 0 || !av) {
        if (av)
            sysmem_freeptr(av);
        return -1;
    }
    long test = 0;
    if (ac != q->valuecount) {
        test = 0;
    } else if (q->op == 0) {
        test = 1;
        for (long i = 0; i < ac && test; i++)
            test = atom_gettype(av + i) == atom_gettype(q->values + i) &&
                   av[i].value.w_long == q->values[i].value.w_long;
    } else if (q->op == -1 || q->op == 1) {
        if (ac != 1) {
            error("jpatcher_queryattr: can't test array attr in this way");
        } else if (atom_gettype(av) == A_FLOAT) {
            test = atom_getfloat(av) < atom_getfloat(q->values);
        } else if (atom_gettype(av) == A_LONG) {
            test = atom_getlong(av) < atom_getlong(q->values);
        } else {
            error("jpatcher_queryattr: not meaningful on this data type");
        }
        // "Not less than": the test is read the other way round.
        if (q->op == 1 && (atom_gettype(av) == A_FLOAT || atom_gettype(av) == A_LONG) && ac == 1)
            test = !test;
    } else {
        error("jpatcher_queryattr: unknown attr_op");
    }
    sysmem_freeptr(av);
    return test;
}

long query_keep(t_object *b, void *param)
{
    auto *q = static_cast<t_query_param *>(param);
    const long t = query_test(b, q);
    if (t < 0)
        return 0;
    return (t != 0) != (q->negate != 0);
}

long understands_test(t_object *b, void *param)
{
    // What a box understands is what the object it holds understands; a box
    // holding none answers for itself.
    t_object *o = jbox_get_object(b);
    return my_object_getmethod(o ? o : b, static_cast<t_symbol *>(param)) ? 1 : 0;
}

long unmarked_test(t_object *b, void *param)
{
    return jpatcher_box_checktemp(static_cast<t_object *>(param), b) ? 0 : 1;
}

long edge_near(t_object *b, void *param, int which)
{
    auto *e = static_cast<t_jpatcher_edgetest *>(param);
    const t_rect r = rect_of(b, e->name);
    double c = 0, p = 0;
    switch (which) {
    case JPATCHER_EDGE_LEFT: c = r.x, p = e->x; break;
    case JPATCHER_EDGE_HCENTER: c = r.x + r.width * 0.5, p = e->x; break;
    case JPATCHER_EDGE_RIGHT: c = r.x + r.width, p = e->x; break;
    case JPATCHER_EDGE_TOP: c = r.y, p = e->y; break;
    case JPATCHER_EDGE_VCENTER: c = r.y + r.height * 0.5, p = e->y; break;
    default: c = r.y + r.height, p = e->y; break;
    }
    return std::fabs(c - p) <= e->tolerance;
}

// The members of a box or cord list in its order, in one walk.
std::vector<t_object *> members_of(t_linklist *list)
{
    std::vector<t_object *> out;
    if (list)
        linklist_funall(
            list,
            [](void *o, void *arg) -> t_atom_long {
                static_cast<std::vector<t_object *> *>(arg)->push_back(static_cast<t_object *>(o));
                return 0;
            },
            &out);
    return out;
}

std::vector<t_object *> cords_of(t_object *patcher)
{
    return members_of(jp(patcher)->lines);
}

// Every box of the patcher, back-most first.
std::vector<t_atom> all_boxes(t_object *patcher)
{
    std::vector<t_atom> out;
    for (t_object *b : members_of(jp(patcher)->boxes)) {
        t_atom a;
        atom_setobj(&a, b);
        out.push_back(a);
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------- box list filters

t_kiv_err jpatcher_apply_selector(t_object *, t_jpatcher_boxtest test, void *param, t_atom_long *count,
                                  t_atom *boxes)
{
    if (!test || !count || !boxes)
        return -1;
    t_atom_long kept = 0;
    for (t_atom_long i = 0; i < *count; i++) {
        t_object *b = box_of(boxes + i);
        if (b && test(b, param))
            boxes[kept++] = boxes[i];
    }
    *count = kept;
    return 0;
}

t_kiv_err jpatcher_outletcanconnect(t_object *patcher, t_object *box, long outlet, t_atom_long *count,
                                    t_atom *boxes)
{
    if (!patcher || !box || !count)
        return -1;
    if (*count == 0)
        return 0;
    t_connect_param c = {box, outlet};
    return jpatcher_apply_selector(patcher, outlet_reaches, &c, count, boxes);
}

t_kiv_err jpatcher_inletcanconnect(t_object *patcher, t_object *box, long inlet, t_atom_long *count,
                                   t_atom *boxes)
{
    if (!patcher || !box || !count)
        return -1;
    if (*count == 0)
        return 0;
    t_connect_param c = {box, inlet};
    return jpatcher_apply_selector(patcher, inlet_reachable, &c, count, boxes);
}

t_kiv_err jpatcher_boxverticalposition(t_object *patcher, long above, long top, t_atom_long *count,
                                       t_atom *boxes, double y)
{
    if (!patcher || !count)
        return -1;
    if (*count == 0)
        return 0;
    t_vertical_param v = {above, top, y};
    return jpatcher_apply_selector(patcher, vertical_test, &v, count, boxes);
}

t_kiv_err jpatcher_hasconnectableinletbetweenlines(t_object *patcher, t_object *box, t_object *view, long outlet,
                                                   t_atom_long *count, t_atom *boxes, double rx, double ry,
                                                   double a1x, double a1y, double a2x, double a2y, double b1x,
                                                   double b1y, double b2x, double b2y)
{
    if (count && *count == 0)
        return 0;
    return between(patcher, box, view, outlet, true, count, boxes, rx, ry,
                   {a1x, a1y, a2x, a2y, b1x, b1y, b2x, b2y});
}

t_kiv_err jpatcher_hasconnectableoutletbetweenlines(t_object *patcher, t_object *box, t_object *view, long inlet,
                                                    t_atom_long *count, t_atom *boxes, double rx, double ry,
                                                    double a1x, double a1y, double a2x, double a2y, double b1x,
                                                    double b1y, double b2x, double b2y)
{
    if (count && *count == 0)
        return 0;
    return between(patcher, box, view, inlet, false, count, boxes, rx, ry,
                   {a1x, a1y, a2x, a2y, b1x, b1y, b2x, b2y});
}

t_kiv_err jpatcher_queryattr(t_object *patcher, t_symbol *name, long op, long negate, long valuecount,
                             t_atom *values, t_atom_long *count, t_atom *boxes)
{
    if (!patcher || !name || valuecount == 0 || !values || !count)
        return -1;
    if (*count == 0)
        return 0;
    t_query_param q = {name, op, negate, valuecount, values};
    return jpatcher_apply_selector(patcher, query_keep, &q, count, boxes);
}

t_kiv_err jpatcher_understands(t_object *patcher, t_symbol *selector, t_atom_long *count, t_atom *boxes)
{
    if (!patcher || !selector || !count)
        return -1;
    if (*count == 0)
        return 0;
    return jpatcher_apply_selector(patcher, understands_test, selector, count, boxes);
}

t_kiv_err jpatcher_excludemarkedboxes(t_object *patcher, t_atom_long *count, t_atom *boxes)
{
    if (patcher && count && *count)
        jpatcher_apply_selector(patcher, unmarked_test, patcher, count, boxes);
    return 0;
}

t_kiv_err jpatcher_rectintersectsboxrect(t_object *patcher, t_rect *rect, t_symbol *rectname, t_atom_long *count,
                                         t_atom *boxes)
{
    if (!patcher || !rect || !rectname || !count)
        return -1;
    t_jpatcher_recttest t = {rectname, *rect};
    return jpatcher_apply_selector(patcher, jpatcher_rectintersectsboxrect_selector, &t, count, boxes);
}

long jpatcher_rectintersectsboxrect_selector(t_object *box, void *recttest)
{
    auto *t = static_cast<t_jpatcher_recttest *>(recttest);
    const bool named = t->name == JP_SYM("patching_rect") || t->name == JP_SYM("presentation_rect");
    const t_rect r = named ? rect_of(box, t->name) : t_rect{0, 0, 0, 0};
    const t_rect &o = t->rect;
    return r.x < o.x + o.width && o.x < r.x + r.width && r.y < o.y + o.height && o.y < r.y + r.height;
}

long jpatcher_ptintersectsboxrect_selector(t_object *box, void *pttest)
{
    auto *t = static_cast<t_jpatcher_pttest *>(pttest);
    if (t->name != JP_SYM("patching_rect") && t->name != JP_SYM("presentation_rect"))
        return 0;
    const t_rect r = rect_of(box, t->name);
    return t->pt.x >= r.x && t->pt.x < r.x + r.width && t->pt.y >= r.y && t->pt.y < r.y + r.height;
}

long jpatcher_leftedgeisnearto_selector(t_object *box, void *e)
{
    return edge_near(box, e, JPATCHER_EDGE_LEFT);
}
long jpatcher_hcenterisnearto_selector(t_object *box, void *e)
{
    return edge_near(box, e, JPATCHER_EDGE_HCENTER);
}
long jpatcher_rightedgeisnearto_selector(t_object *box, void *e)
{
    return edge_near(box, e, JPATCHER_EDGE_RIGHT);
}
long jpatcher_topedgeisnearto_selector(t_object *box, void *e)
{
    return edge_near(box, e, JPATCHER_EDGE_TOP);
}
long jpatcher_vcenterisnearto_selector(t_object *box, void *e)
{
    return edge_near(box, e, JPATCHER_EDGE_VCENTER);
}
long jpatcher_bottomedgeisnearto_selector(t_object *box, void *e)
{
    return edge_near(box, e, JPATCHER_EDGE_BOTTOM);
}

// ---------------------------------------------------------------- nearest inlet or outlet

t_kiv_err jpatcher_nearestconnectableio(t_object *patcher, t_object *view, t_object *box, long index, long outlets,
                                        long inlets, double x, double y, t_atom_long count, t_atom *boxes,
                                        t_object **foundbox, long *foundindex, long *foundisinlet)
{
    if (foundbox)
        *foundbox = nullptr;
    if (foundindex)
        *foundindex = -1;
    if (!patcher || !boxes)
        return -1;
    double best = 1.0e10;
    for (t_atom_long i = 0; i < count; i++) {
        t_object *b = box_of(boxes + i);
        if (!b || b == box)
            continue;
        for (int pass = 0; pass < 2; pass++) {
            const bool isinlet = pass == 1;
            if (isinlet ? !inlets : !outlets)
                continue;
            const long n = isinlet ? jbox_numinlets(b) : jbox_numoutlets(b);
            for (long k = 0; k < n; k++) {
                if (box && !(isinlet ? jbox_outletcanconnecttoinlet(b, box, index, k)
                                     : jbox_outletcanconnecttoinlet(box, b, k, index)))
                    continue;
                double cx, cy;
                if (!io_centre(b, view, k, !isinlet, cx, cy))
                    continue;
                const double d = (cx - x) * (cx - x) + (cy - y) * (cy - y);
                if (d < best) {
                    best = d;
                    if (foundbox)
                        *foundbox = b;
                    if (foundindex)
                        *foundindex = k;
                    if (foundisinlet)
                        *foundisinlet = isinlet;
                }
            }
        }
    }
    return 0;
}

t_kiv_err jpatcher_nearestinlet(t_object *patcher, t_object *view, t_atom_long count, t_atom *boxes,
                                t_object **foundbox, long *foundindex, double x, double y)
{
    return jpatcher_nearestconnectableio(patcher, view, nullptr, -1, 0, 1, x, y, count, boxes, foundbox,
                                         foundindex, nullptr);
}

t_kiv_err jpatcher_nearestoutlet(t_object *patcher, t_object *view, t_atom_long count, t_atom *boxes,
                                 t_object **foundbox, long *foundindex, double x, double y)
{
    return jpatcher_nearestconnectableio(patcher, view, nullptr, -1, 1, 0, x, y, count, boxes, foundbox,
                                         foundindex, nullptr);
}

t_kiv_err atom_copyargv(long n, const t_atom *src, t_atom **dst)
{
    if (n == 0)
        return 0;
    if (!src || !dst || n < 0)
        return -1;
    if (!*dst) {
        *dst = static_cast<t_atom *>(sysmem_newptr(long(n * long(sizeof(t_atom)))));
        if (!*dst)
            return -1;
    }
    for (long i = 0; i < n; i++)
        (*dst)[i] = src[i];
    return 0;
}

t_kiv_err jpatcher_atomrealloc(long n, long *count, t_atom **atoms)
{
    if (!count || !atoms)
        return -1;
    if (n <= 0) {
        *count = 0;
        return 0;
    }
    if (!*atoms || *count != n) {
        const long bytes = long(n * long(sizeof(t_atom)));
        t_atom *p = static_cast<t_atom *>(*atoms ? sysmem_resizeptr(*atoms, bytes) : sysmem_newptr(bytes));
        if (!p) {
            *count = 0;
            return -1;
        }
        *atoms = p;
    }
    *count = n;
    return 0;
}

// ---------------------------------------------------------------- ordering and navigation

t_kiv_err jpatcher_sortboxes_byzorder(t_object *patcher, long frontfirst, t_atom_long n, t_atom *boxes)
{
    if (!patcher || !boxes)
        return -1;
    if (n < 2)
        return 0;
    // A mark of its own, so that a caller in the middle of marking keeps its marks.
    jpatcher_box_pushtemp(patcher);
    jpatcher_box_cleartemp(patcher);
    for (t_atom_long i = 0; i < n; i++)
        if (t_object *b = box_of(boxes + i))
            jpatcher_box_settemp(patcher, b, 1);
    t_atom_long k = 0;
    auto take = [&](t_object *b) {
        if (k < n && jpatcher_box_checktemp(patcher, b))
            atom_setobj(boxes + k++, b);
    };
    std::vector<t_object *> stack = members_of(jp(patcher)->boxes);
    if (frontfirst)
        for (auto it = stack.rbegin(); it != stack.rend(); ++it)
            take(*it);
    else
        for (t_object *b : stack)
            take(b);
    jpatcher_box_cleartemp(patcher);
    jpatcher_box_poptemp(patcher);
    for (; k < n; k++)
        atom_setobj(boxes + k, nullptr);
    return 0;
}

namespace
{
t_kiv_err sort_atoms(t_atom_long n, t_atom *items, t_atom_long (*test)(void *, void *))
{
    t_linklist *list = linklist_new();
    if (!list)
        return -1;
    for (t_atom_long i = 0; i < n; i++)
        if (t_object *o = box_of(items + i))
            linklist_append(list, o);
    linklist_sort(list, test);
    const t_atom_long size = linklist_getsize(list);
    for (t_atom_long i = 0; i < n; i++)
        atom_setobj(items + i, i < size ? linklist_getindex(list, i) : nullptr);
    linklist_chuck(list);
    return 0;
}

double field(void *box, bool presentation, bool y)
{
    const t_rect r = rect_of(static_cast<t_object *>(box),
                             presentation ? JP_SYM("presentation_rect") : JP_SYM("patching_rect"));
    return y ? r.y : r.x;
}
} // namespace

t_kiv_err jpatcher_sortboxes(t_object *patcher, t_atom_long n, t_atom *boxes, t_atom_long (*test)(void *, void *))
{
    if (!patcher || !boxes || !test)
        return -1;
    if (n < 2)
        return 0;
    return sort_atoms(n, boxes, test);
}

t_atom_long jbox_cmpfn_patching_rect_leftright(void *a, void *b)
{
    return field(a, false, false) <= field(b, false, false);
}
t_atom_long jbox_cmpfn_patching_rect_rightleft(void *a, void *b)
{
    return field(a, false, false) > field(b, false, false);
}
t_atom_long jbox_cmpfn_presentation_rect_leftright(void *a, void *b)
{
    return field(a, true, false) <= field(b, true, false);
}
t_atom_long jbox_cmpfn_presentation_rect_rightleft(void *a, void *b)
{
    return field(a, true, false) > field(b, true, false);
}
t_atom_long jbox_cmpfn_patching_rect_topbottom(void *a, void *b)
{
    return field(a, false, true) <= field(b, false, true);
}
t_atom_long jbox_cmpfn_patching_rect_bottomtop(void *a, void *b)
{
    return field(a, false, true) > field(b, false, true);
}
t_atom_long jbox_cmpfn_presentation_rect_topbottom(void *a, void *b)
{
    return field(a, true, true) <= field(b, true, true);
}
t_atom_long jbox_cmpfn_presentation_rect_bottomtop(void *a, void *b)
{
    return field(a, true, true) > field(b, true, true);
}

t_kiv_err jpatcher_sortboxes_byxpos_sym(t_object *patcher, t_symbol *rectname, long ascending, t_atom_long n,
                                        t_atom *boxes)
{
    const bool patching = rectname == JP_SYM("patching_rect");
    auto test = patching ? (ascending ? jbox_cmpfn_patching_rect_leftright : jbox_cmpfn_patching_rect_rightleft)
                         : (ascending ? jbox_cmpfn_presentation_rect_leftright
                                      : jbox_cmpfn_presentation_rect_rightleft);
    return jpatcher_sortboxes(patcher, n, boxes, test);
}

t_kiv_err jpatcher_sortboxes_byypos_sym(t_object *patcher, t_symbol *rectname, long ascending, t_atom_long n,
                                        t_atom *boxes)
{
    const bool patching = rectname == JP_SYM("patching_rect");
    auto test = patching ? (ascending ? jbox_cmpfn_patching_rect_topbottom : jbox_cmpfn_patching_rect_bottomtop)
                         : (ascending ? jbox_cmpfn_presentation_rect_topbottom
                                      : jbox_cmpfn_presentation_rect_bottomtop);
    return jpatcher_sortboxes(patcher, n, boxes, test);
}

t_atom_long jpatcher_sortlines_cmpfun(void *a, void *b)
{
    auto left = [](void *cord) {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        jpatchline_get_startpoint(static_cast<t_object *>(cord), &x0, &y0);
        jpatchline_get_endpoint(static_cast<t_object *>(cord), &x1, &y1);
        return std::min(x0, x1);
    };
    return left(a) < left(b);
}

t_kiv_err jpatcher_sortlines(t_object *, t_atom_long n, t_atom *cords)
{
    if (n >= 2 && cords)
        sort_atoms(n, cords, jpatcher_sortlines_cmpfun);
    return 0;
}

t_kiv_err jpatcher_findnextbox(t_object *patcher, t_object *view, t_object *box, long direction, t_atom_long n,
                               t_atom *boxes, t_object **found)
{
    if (found)
        *found = nullptr;
    if (!patcher || !box || !found || direction < JPATCHER_NAV_UP || direction > JPATCHER_NAV_RIGHT)
        return 0;
    std::vector<t_atom> everything;
    if (n == 0 || !boxes) {
        everything = all_boxes(patcher);
        n = t_atom_long(everything.size());
        boxes = everything.data();
    }
    t_symbol *name = rectname_for(view);
    const t_rect s = rect_of(box, name);
    const double sl = s.x, st = s.y, sr = s.x + s.width, sb = s.y + s.height;
    t_object *best = nullptr;
    double bestd = 0;
    bool bestoverlap = false;
    auto overlaps = [](double lo, double hi, double clo, double chi) {
        return (clo >= lo && clo <= hi) || (chi >= lo && chi <= hi) || (clo <= lo && chi >= hi);
    };
    for (t_atom_long i = 0; i < n; i++) {
        t_object *c = box_of(boxes + i);
        if (!c || c == box)
            continue;
        const t_rect r = rect_of(c, name);
        const double cl = r.x, ct = r.y, cr = r.x + r.width, cb = r.y + r.height;
        double d = 0;
        bool overlap = false;
        switch (direction) {
        case JPATCHER_NAV_UP: d = st - cb >= 0 ? st - cb : st - ct; break;
        case JPATCHER_NAV_DOWN: d = ct - sb >= 0 ? ct - sb : cb - sb; break;
        case JPATCHER_NAV_LEFT: d = sl - cr >= 0 ? sl - cr : sl - cl; break;
        default: d = cl - sr >= 0 ? cl - sr : cr - sr; break;
        }
        if (direction <= JPATCHER_NAV_DOWN)
            overlap = overlaps(sl, sr, cl, cr);
        else
            overlap = overlaps(st, sb, ct, cb);
        if (d <= 0)
            continue;
        if (!best || (overlap && !bestoverlap) || (overlap == bestoverlap && d <= bestd)) {
            best = c;
            bestd = d;
            bestoverlap = overlap;
        }
    }
    *found = best;
    return 0;
}

t_kiv_err jpatcher_hittest_line(t_object *patcher, t_object *, t_object **cord, long *segment, double x, double y)
{
    if (cord)
        *cord = nullptr;
    if (segment)
        *segment = 0;
    if (!patcher || !jp(patcher)->lines)
        return 0;
    t_atom args[4];
    atom_setfloat(args, x - 2);
    atom_setfloat(args + 1, y - 2);
    atom_setfloat(args + 2, 5);
    atom_setfloat(args + 3, 5);
    for (t_object *l : cords_of(patcher)) {
        t_atom rv;
        atom_setlong(&rv, -1);
        const t_atom_long seg = jpatchline_hittest(jl(l), JP_SYM("hittest"), 4, args, &rv);
        if (seg >= 0) {
            if (cord)
                *cord = l;
            if (segment)
                *segment = long(seg);
            break;
        }
    }
    return 0;
}

void jpatcher_markconnected(t_object *patcher, t_object *box)
{
    if (!patcher || !box)
        return;
    // The cords leaving each box, gathered once: following them stays linear
    // in the cords however deep the patch.
    std::unordered_map<t_object *, std::vector<t_object *>> next;
    for (t_object *l : cords_of(patcher))
        if (jl(l)->box1 && jl(l)->box2)
            next[jl(l)->box1].push_back(jl(l)->box2);
    std::vector<t_object *> stack = {box};
    while (!stack.empty()) {
        t_object *b = stack.back();
        stack.pop_back();
        auto it = next.find(b);
        if (it == next.end())
            continue;
        for (t_object *d : it->second)
            if (!jpatcher_box_checktemp(patcher, d)) {
                jpatcher_box_settemp(patcher, d, 1);
                stack.push_back(d);
            }
    }
}

// ---------------------------------------------------------------- snapping

namespace
{
void snap(double &v, double g)
{
    if (g <= 0)
        return;
    const double a = v > 0 ? v + g / 2 : v - g / 2;
    v = a - std::fmod(a, g);
}
} // namespace

void jpatcher_snappointtogrid(t_object *patcher, double *x, double *y)
{
    if (!patcher)
        return;
    const t_jpatcher *p = jp(patcher);
    if (x)
        snap(*x, p->gridsize[0]);
    if (y)
        snap(*y, p->gridsize[1]);
}

t_kiv_err jpatcher_nearestbox(t_object *patcher, t_object *view, t_atom_long count, t_atom *boxes, t_object **out,
                              double x, double y)
{
    if (!patcher || !boxes || !out)
        return -1;
    *out = nullptr;
    t_symbol *name = rectname_for(view);
    std::vector<t_atom> inside(boxes, boxes + count);
    t_atom_long n = count;
    t_jpatcher_pttest pt = {name, {x, y}};
    jpatcher_apply_selector(patcher, jpatcher_ptintersectsboxrect_selector, &pt, &n, inside.data());
    if (n > 0) {
        jpatcher_sortboxes_byzorder(patcher, 1, n, inside.data());
        *out = box_of(inside.data());
        return 0;
    }
    double best = 1.0e10;
    for (t_atom_long i = 0; i < count; i++) {
        t_object *b = box_of(boxes + i);
        if (!b)
            continue;
        const t_rect r = rect_of(b, name);
        const double dx = r.x > x ? r.x - x : (x > r.x + r.width ? x - (r.x + r.width) : 0);
        const double dy = r.y > y ? r.y - y : (y > r.y + r.height ? y - (r.y + r.height) : 0);
        const double d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            *out = b;
        }
    }
    return 0;
}

t_object *jpatcher_snappointtoobject(t_object *patcher, t_object *view, double *x, double *y, t_atom_long n,
                                     t_atom *boxes, double tolerance, long exn, t_atom *exboxes, long edge)
{
    if (!patcher || !x || !y)
        return nullptr;
    std::vector<t_atom> cands = (n == 0 || !boxes) ? all_boxes(patcher) : std::vector<t_atom>(boxes, boxes + n);
    if (cands.empty())
        return nullptr;
    t_symbol *name = rectname_for(view);
    long count = long(cands.size());
    if (exn > 0 && exboxes)
        jpatcher_excludeboxes(patcher, exn, exboxes, &count, cands.data());
    t_atom_long left = count;
    // Only what the user can see: without a view that answers, every box.
    if (view && !object_isnogood(view) && zgetfn(view, JP_SYM("getvisiblecanvasrect"))) {
        t_rect visible = {0, 0, 0, 0};
        object_method(view, JP_SYM("getvisiblecanvasrect"), &visible);
        jpatcher_rectintersectsboxrect(patcher, &visible, name, &left, cands.data());
    }
    static const t_jpatcher_boxtest tests[] = {
        nullptr,
        jpatcher_leftedgeisnearto_selector,
        jpatcher_topedgeisnearto_selector,
        jpatcher_rightedgeisnearto_selector,
        jpatcher_bottomedgeisnearto_selector,
        jpatcher_vcenterisnearto_selector,
        jpatcher_hcenterisnearto_selector,
    };
    if (edge < 1 || edge > 6)
        return nullptr;
    t_jpatcher_edgetest param = {name, *x, *y, tolerance};
    jpatcher_apply_selector(patcher, tests[edge], &param, &left, cands.data());
    t_object *b = nullptr;
    if (left <= 0 || jpatcher_nearestbox(patcher, view, left, cands.data(), &b, *x, *y) != 0 || !b)
        return nullptr;
    const t_rect r = rect_of(b, name);
    switch (edge) {
    case JPATCHER_EDGE_LEFT: *x = r.x; break;
    case JPATCHER_EDGE_RIGHT: *x = r.x + r.width; break;
    case JPATCHER_EDGE_HCENTER: *x = r.x + r.width * 0.5; break;
    case JPATCHER_EDGE_TOP: *y = r.y; break;
    case JPATCHER_EDGE_BOTTOM: *y = r.y + r.height; break;
    default: *y = r.y + r.height * 0.5; break;
    }
    return b;
}

t_kiv_err jpatcher_snapobjecttoconnection(t_object *patcher, t_object *box, t_atom_long count, t_atom *boxes,
                                          long mode, long direct, double tolerance, long *ionum, double *movedx,
                                          double *movedy, long *isinlet, double *otherx, double *othery)
{
    return jpatcher_snapobjecttoconnection_at(patcher, box, count, boxes, mode, direct, tolerance, 0, 0,
                                              ionum, movedx, movedy, isinlet, otherx, othery);
}

t_kiv_err jpatcher_snapobjecttoconnection_at(t_object *patcher, t_object *box, t_atom_long count,
                                             t_atom *boxes, long mode, long direct, double tolerance,
                                             double dx, double dy, long *ionum, double *movedx,
                                             double *movedy, long *isinlet, double *otherx, double *othery)
{
    if (!patcher || !box || !ionum)
        return -1;
    *ionum = -1;
    const long nin = jbox_numinlets(box), nout = jbox_numoutlets(box);
    bool choseninlet = false;
    // The box's own cords, in the patcher's order: what a walk over every
    // cord would keep, without the walk.
    for (t_object *l : jbox_io_cordsofboxes(patcher, {box})) {
        t_jpatchline *c = jl(l);
        if (jpatchline_get_nummidpoints(l) > 0 || !c->box1 || !c->box2)
            continue;
        if (c->box1 != box && c->box2 != box)
            continue;
        const bool inlet = c->box2 == box;
        const long io = long(inlet ? c->inletnum : c->outletnum);
        t_object *other = inlet ? c->box1 : c->box2;
        if (!direct) {
            if (mode == 3 && io == 0)
                continue;
            if (mode == 1 && io == (inlet ? nin - 1 : nout - 1))
                continue;
        }
        if (*ionum >= 0 && (io < *ionum || (!inlet && choseninlet)))
            continue;
        bool moving = false;
        for (t_atom_long i = 0; i < count && boxes && !moving; i++)
            moving = box_of(boxes + i) == other;
        if (moving)
            continue;
        double x0, y0, x1, y1;
        if (jpatchline_get_startpoint(l, &x0, &y0) != 0 || jpatchline_get_endpoint(l, &x1, &y1) != 0)
            continue;
        if (c->box1 == box)
            x0 += dx, y0 += dy;
        if (c->box2 == box)
            x1 += dx, y1 += dy;
        if (!(y0 < y1) || std::fabs(x0 - x1) > tolerance)
            continue;
        *ionum = io;
        choseninlet = inlet;
        if (isinlet)
            *isinlet = inlet;
        const double mx = inlet ? x1 : x0, my = inlet ? y1 : y0, ox = inlet ? x0 : x1, oy = inlet ? y0 : y1;
        if (movedx)
            *movedx = mx;
        if (movedy)
            *movedy = my;
        if (otherx)
            *otherx = ox;
        if (othery)
            *othery = oy;
    }
    return 0;
}
