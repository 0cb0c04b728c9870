// Autoconnection and collision avoidance of new boxes.
#include "model/editing/autoconnect.h"

#include "kernel/console/msg_stack.h"
#include "model/editing/boxqueries.h"
#include "model/editing/geometry.h"
#include "model/cords/jpatcher_connect.h"
#include "model/undo/jpatcher_editops.h"
#include "model/patcher/jpatcher_local.h"
#include "model/patcher/jpatcher_script.h"

#include "kiv_jbox.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_preferences.h"
#include "kernel/seams/seam_table.h"
#include "model/undo/controller_local.h"

#include <atomic>
#include <vector>

using jplocal::sym;
using jplocal::patcher_of;

namespace
{

// Stays empty until autoconnect_services_set fills it, so its reader tests both the table and the
// function pointer for null before calling.
t_seam_table<t_autoconnect_services> s_services;

// Gives null for a null atom and for an atom that holds no object, so callers need one check only.
t_object *obj(const t_atom *a)
{
    return a && atom_gettype(a) == A_OBJ ? static_cast<t_object *>(atom_getobj(a)) : nullptr;
}

t_rect view_rect(t_object *box, t_object *view)
{
    t_rect r = {0, 0, 0, 0};
    jbox_get_rect_for_view(box, view, &r);
    return r;
}

void connect(t_jpatchercontroller *x, t_object *src, long outlet, t_object *dst, long inlet)
{
    jpatchercontroller_doconnectobj(patcher_of(x), src, outlet, dst, inlet, nullptr, 0, 0);
}

// The new box above or below the selected one, by where the mouse is.
void place_by_mouse(t_jpatchercontroller *x, t_object *s, t_object *n, const t_pt &mouse, double gap)
{
    t_object *view = x->view;
    t_object *patcher = patcher_of(x);
    const t_rect rs = view_rect(s, view);
    t_rect rn = view_rect(n, view);
    t_atom one;
    atom_setobj(&one, s);
    t_object *found = nullptr;
    long io = -1;
    t_object *src, *dst;
    long outlet, inlet;
    // The vertical middle of the selected box decides, with y growing downward: for a box at y 100
    // and height 20, a mouse at 105 puts the new box above, one at 110 or more puts it below.
    if (rs.y + rs.height * 0.5 > mouse.y) {
        jpatcher_nearestinlet(patcher, view, 1, &one, &found, &io, mouse.x, mouse.y);
        // io keeps its starting -1 when the search sets nothing; a negative index falls back to
        // the first inlet.
        inlet = io < 0 ? 0 : io;
        outlet = 0;
        // Placing above subtracts the new box's own height, so a height of 0 would leave its top
        // only the gap over the selected box. The 25 also goes into the rectangle set below.
        if (rn.height == 0)
            rn.height = 25;
        rn.y = rs.y - rn.height - gap;
        src = n;
        dst = s;
    } else {
        jpatcher_nearestoutlet(patcher, view, 1, &one, &found, &io, mouse.x, mouse.y);
        outlet = io < 0 ? 0 : io;
        inlet = 0;
        rn.y = rs.y + rs.height + gap;
        src = s;
        dst = n;
    }
    // The x results serve as offsets from each box's left edge. With the selected box at 100, its
    // outlet at 30 and the new box's inlet at 5, the new box goes to 125, since 125 + 5 meets 100
    // + 30.
    t_rect po = {0, 0, 0, 0}, pi = {0, 0, 0, 0};
    jbox_ioplacement(src, view, outlet, &po, nullptr, 1);
    jbox_ioplacement(dst, view, inlet, &pi, nullptr, 0);
    // S's joined inlet or outlet over N's.
    rn.x = src == s ? rs.x + po.x - pi.x : rs.x + pi.x - po.x;
    // Only y is snapped; snapping x too would undo the inlet and outlet alignment just computed.
    if (view && object_attr_getchar(view, sym("gridsnap")))
        jpatcher_snappointtogrid(patcher, nullptr, &rn.y);
    jbox_set_rect_for_view(n, view, &rn);
    connect(x, src, outlet, dst, inlet);
}

// The new box spliced into the selected cord.
void splice(t_jpatchercontroller *x, t_object *cord, t_object *n)
{
    t_jpatchline *k = jplocal::jl(cord);
    t_object *b1 = k->box1, *b2 = k->box2;
    // A cord lacking an end cannot be split, and one that already ends at the new box would join
    // that box to itself.
    if (!b1 || !b2 || b1 == n || b2 == n)
        return;
    // Outlet, inlet and formatting are read out now because the cord is removed below, after which
    // k must not be used. The formatting is released here at the end.
    const long o = long(k->outletnum), i = long(k->inletnum);
    t_dictionary *format = jpatchline_getformatting(k);
    const t_rect r1 = view_rect(b1, x->view), r2 = view_rect(b2, x->view);
    t_rect rn = view_rect(n, x->view);
    // Halfway between the tops of the two ends: 100 and 200 give 150.
    rn.y = r1.y + (r2.y - r1.y) * 0.5;
    jbox_set_rect_for_view(n, x->view, &rn);
    t_atom c;
    atom_setobj(&c, cord);
    jpatchercontroller_removelines(x, 1, &c);
    t_object *patcher = patcher_of(x);
    // Both halves take the old cord's formatting. The old outlet and inlet numbers stay at the
    // outer ends, and the new box joins through its first inlet and outlet.
    jpatcher_connectobj_withlineformat(patcher, b1, o, n, 0, format);
    jpatcher_connectobj_withlineformat(patcher, n, 0, b2, i, format);
    t_atom pair[2];
    atom_setobj(pair, b1);
    atom_setobj(pair + 1, n);
    jpatchercontroller_alignconnections_imp(x, 2, pair);
    t_atom three[3];
    atom_setobj(three, b1);
    atom_setobj(three + 1, n);
    atom_setobj(three + 2, b2);
    jpatchercontroller_distribute(x, sym("patching_rect"), sym("distribute_vertically"), 3, three);
    if (format)
        object_free(format);
}

void autoconnect_service(t_jpatchercontroller *x, long count, t_atom *boxes)
{
    jpatchercontroller_autoconnectnewobjects(x, count, boxes);
}

void avoid_service(t_jpatchercontroller *x, t_object *view, long count, t_atom *boxes)
{
    jpatchercontroller_movetoavoidcollision(x, count, boxes, view);
}

void fixwidth_service(t_jpatchercontroller *, t_object *box, t_symbol *kind)
{
    if (!box || !kind || !zgetfn(box, sym("bfixwidth")))
        return;
    t_atom a;
    atom_setsym(&a, kind);
    object_method_typed(box, sym("bfixwidth"), 1, &a, nullptr);
}

// The message debugger is the kernel's: it tells which objects a message in
// flight holds.
const t_editops_services k_editops = {autoconnect_service, avoid_service, fixwidth_service, nullptr, nullptr,
                                      msg_stack_contains_object};

} // namespace

extern "C" {

void autoconnect_services_set(const t_autoconnect_services *s)
{
    s_services.set(s);
}

void jpatchercontroller_autoconnectnewobjects(t_jpatchercontroller *x, long count, t_atom *boxes)
{
    t_object *patcher = patcher_of(x);
    if (!patcher || count <= 0 || !boxes)
        return;
    const long nb = long(x->savedboxcount), nc = long(x->savedlinecount);
    // One saved box wins whatever cords were saved with it; a cord counts only when it is alone.
    // Two boxes, or no box and two cords, connect nothing.
    if (!(nb == 1 || (nb == 0 && nc == 1)))
        return;
    t_object *n = obj(boxes);
    if (!n)
        return;
    // The distance between the boxes follows the grid up to 10: a grid of 5 gives 5, a grid of 15
    // gives 10.
    double gap = jplocal::jp(patcher)->gridsize[1];
    if (gap > 10)
        gap = 10;
    if (nb == 1) {
        t_object *s = jpatcher_boxfromatom(patcher, x->savedboxes);
        if (!s || s == n)
            return;
        const t_autoconnect_services *m = s_services.get();
        t_pt mouse;
        // When the preference is off, the service is absent or it reports failure, control falls
        // through to the plain connection by height.
        if (preferences_getlong("autoconnectusesmouseposition") && m && m->mouse_canvasposition &&
            m->mouse_canvasposition(x->view, &mouse) == 0) {
            place_by_mouse(x, s, n, mouse, gap);
            return;
        }
        const t_rect rn = view_rect(n, x->view), rs = view_rect(s, x->view);
        // On equal heights the selected box is the source, as only a strictly higher new box feeds
        // it.
        if (rn.y < rs.y)
            connect(x, n, 0, s, 0);
        else
            connect(x, s, 0, n, 0);
        return;
    }
    // What was saved is resolved through the patcher when that succeeds, and otherwise taken as it
    // is. The class check that follows is needed because splice uses the object as a patchline
    // without testing it.
    t_object *cord = obj(x->savedlines);
    if (cord && jpatcher_objectformoniker(patcher, cord))
        cord = jpatcher_objectformoniker(patcher, cord);
    if (cord && !object_isnogood(cord) && object_classname(cord) == sym("jpatchline"))
        splice(x, cord, n);
}

t_kiv_err jpatchercontroller_movetoavoidcollision(t_jpatchercontroller *x, long count, t_atom *boxes,
                                                  t_object *view)
{
    t_object *patcher = patcher_of(x);
    if (!patcher || count <= 0 || !boxes)
        return 0;
    const bool pres = view && object_attr_getchar(view, sym("presentation"));
    t_symbol *kind = sym(pres ? "presentation_rect" : "patching_rect");
    std::vector<t_object *> mine;
    for (long i = 0; i < count; i++)
        if (t_object *b = obj(boxes + i))
            mine.push_back(b);
    t_rect s = {0, 0, 0, 0};
    jpatcher_boxspan(patcher, view, long(mine.size()), mine.data(), &s);
    // The new boxes move as one block with a margin of 3 on each side: a span at x 100 and width
    // 40 becomes x 97 and width 46.
    s = {s.x - 3, s.y - 3, s.width + 6, s.height + 6};
    long total = 0;
    t_atom *all = nullptr;
    jpatcher_getboxes(patcher, &total, &all);
    if (!all)
        return 0;
    long others = total;
    const t_kiv_err err = jpatcher_excludeboxes(patcher, count, boxes, &others, all);
    if (err != 0 || others <= 0) {
        sysmem_freeptr(all);
        return err;
    }
    t_rect r = s;
    double shift = 0;
    t_kiv_err result = 0;
    std::vector<t_atom> hits(all, all + others);
    for (;;) {
        // The call writes its hits into this array and its count into n, so both start again from
        // the full list in each round.
        hits.assign(all, all + others);
        t_atom_long n = others;
        result = jpatcher_rectintersectsboxrect(patcher, &r, kind, &n, hits.data());
        if (result != 0 || n <= 0)
            break;
        double right = r.x;
        for (t_atom_long i = 0; i < n; i++) {
            t_rect b = {0, 0, 0, 0};
            jbox_get_rect_for_sym(obj(&hits[size_t(i)]), kind, &b);
            // The block jumps past the farthest right edge it hits: with edges at 120 and 150, x
            // goes from 97 to 150.
            right = i == 0 ? b.x + b.width : std::max(right, b.x + b.width);
        }
        // A hit that reaches no further than the block's left edge would otherwise repeat the same
        // round forever.
        if (right <= r.x)
            right = r.x + 1; // always make progress
        r.x = right;
        shift = r.x - s.x;
        // Beyond 500 the search gives up and the boxes stay where they were made, with no error
        // reported.
        if (shift > 500) {
            shift = 0;
            break;
        }
    }
    sysmem_freeptr(all);
    // The shift is measured from the margin's edge, so going from 97 to 150 moves a box at 100 by
    // 53 to 153, which keeps the 3 clear of its neighbour.
    if (shift != 0)
        jpatchercontroller_moveboxes(x, count, boxes, kind, shift, 0);
    return result;
}

void jpatchercontroller_autoconnect_init(void)
{
    editops_services_set(&k_editops);
}

} // extern "C"
