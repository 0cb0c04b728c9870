// The patcher messages that act on a set of boxes at once: their stacking
// order and background layer, moving, sizing and measuring them, grouping
// them, and scaling every box of the patcher.
#include "model/boxes/jbox_cords.h"
#include "model/boxes/jbox_order.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/jpatcher_paste_internal.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_script.h"

#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace
{

t_jpatcher *jp(t_object *x)
{
    return reinterpret_cast<t_jpatcher *>(x);
}

bool is_patcher(t_object *x)
{
    return x && !object_isnogood(x) && object_classname(x) == gensym("jpatcher");
}

// Read whole: reading by index walks the list from its head each time.
std::vector<t_object *> box_array(t_jpatcher *p)
{
    return paste_members(p->boxes);
}

// The boxes named by the atoms that are boxes of this patcher.
std::unordered_set<t_object *> box_set(t_object *patcher, long argc, t_atom *argv)
{
    std::unordered_set<t_object *> set;
    for (long i = 0; i < argc; i++) {
        t_object *b = jpatcher_resolveboxatom(patcher, argv + i);
        // Atoms that resolve to nothing or to a box of another patcher are left out, so the
        // callers never act outside their own patcher. Naming a box twice has no effect on the
        // set.
        if (b && reinterpret_cast<t_jbox *>(b)->patcher == patcher)
            set.insert(b);
    }
    return set;
}

// A new operation needs a case in the switch of apply_to_set, and also a decision there about the
// direction of the walk, which is worked out from these values.
enum t_setop { OP_FRONT, OP_FORWARD, OP_BACK, OP_BACKWARD, OP_INCLUDEBG, OP_EXCLUDEBG };

// The walk runs against the direction of movement over a snapshot of the
// list, so each box of the set moves once and the set keeps its own order.
long apply_to_set(t_object *patcher, long argc, t_atom *argv, t_setop op)
{
    // A wrong object gives -1, while a patcher without boxes or a call without atoms gives 0, as
    // there was simply nothing to do.
    if (!is_patcher(patcher))
        return -1;
    t_jpatcher *p = jp(patcher);
    if (!p->boxes || argc <= 0 || !argv)
        return 0;
    // Resolved once before any box moves, so the choice of boxes does not depend on the order that
    // the moves produce.
    const std::unordered_set<t_object *> set = box_set(patcher, argc, argv);
    std::vector<t_object *> all = box_array(p);
    const bool backmost_first = op == OP_FRONT || op == OP_FORWARD;
    if (!backmost_first)
        std::reverse(all.begin(), all.end());
    for (t_object *b : all) {
        if (!set.count(b) || object_isnogood(b))
            continue;
        switch (op) {
        case OP_FRONT:
            jbox_bringtofront(b);
            break;
        case OP_FORWARD:
            jbox_bringforward(b);
            break;
        // Works from the frontmost box down, since each box sent later lands behind the earlier
        // ones. With A B C D from back to front and C and D named, D goes first, giving D A B C,
        // then C, giving C D A B, so C stays behind D.
        case OP_BACK:
            jbox_sendtoback(b);
            break;
        case OP_BACKWARD:
            jbox_sendbackward(b);
            break;
        // The background operations set a flag on the box and use the same walk as the stacking
        // ones.
        case OP_INCLUDEBG:
            jbox_set_background(b, 1);
            break;
        case OP_EXCLUDEBG:
            jbox_set_background(b, 0);
            break;
        }
    }
    return 0;
}

double clip_scale(double x)
{
    // Holds a scale between 1 and 10: 0.5 becomes 1, 2.5 stays, 12 becomes 10.
    return x < 1 ? 1 : (x > 10 ? 10 : x);
}

bool view_flag(t_object *view, const char *name)
{
    // A missing view reads as false, so without a view the callers work as for an unlocked
    // patching view.
    return view && object_attr_getlong(view, gensym(name)) != 0;
}

} // namespace

extern "C" {

long jpatcher_sendtoback(t_object *patcher, t_symbol *, long argc, t_atom *argv)
{
    return apply_to_set(patcher, argc, argv, OP_BACK);
}

long jpatcher_bringforward(t_object *patcher, t_symbol *, long argc, t_atom *argv)
{
    return apply_to_set(patcher, argc, argv, OP_FORWARD);
}

long jpatcher_sendbackward(t_object *patcher, t_symbol *, long argc, t_atom *argv)
{
    return apply_to_set(patcher, argc, argv, OP_BACKWARD);
}

long jpatcher_includebg(t_object *patcher, t_symbol *, long argc, t_atom *argv)
{
    return apply_to_set(patcher, argc, argv, OP_INCLUDEBG);
}

long jpatcher_excludebg(t_object *patcher, t_symbol *, long argc, t_atom *argv)
{
    return apply_to_set(patcher, argc, argv, OP_EXCLUDEBG);
}

// Expects the name of a rectangle, dx, dy and then at least one box. Moves that rectangle of each
// named box and, for the patching rectangle, takes the bends of the cords between them along.
long jpatcher_moveboxes(t_object *patcher, t_symbol *, long argc, t_atom *argv)
{
    if (!is_patcher(patcher) || argc < 4 || !argv || atom_gettype(argv) != A_SYM)
        return -1;
    t_symbol *which = atom_getsym(argv);
    const double dx = atom_getfloat(argv + 1), dy = atom_getfloat(argv + 2);
    // Used twice: to pick the boxes below, and afterwards to tell which cords have both ends among
    // them.
    const std::unordered_set<t_object *> set = box_set(patcher, argc - 3, argv + 3);
    // Stays -1 if no atom names a box of this patcher; otherwise it ends as the result for the
    // last box moved.
    long result = -1;
    // In the order given, skipping atoms that name no box.
    std::unordered_set<t_object *> done;
    for (long i = 3; i < argc; i++) {
        t_object *b = jpatcher_resolveboxatom(patcher, argv + i);
        // The insertion fails for a box that was already handled, so a box named twice moves by dx
        // once and not by twice that.
        if (!b || !set.count(b) || !done.insert(b).second)
            continue;
        t_rect r{};
        jbox_get_rect_for_sym(b, which, &r);
        r.x += dx;
        r.y += dy;
        result = jbox_set_rect_for_sym(b, which, &r);
    }
    // Midpoints are stored with the cord, not with its boxes, so without this step the bends would
    // stay behind while both ends move. Moving presentation rectangles leaves the cords as they
    // are.
    if (which == gensym("patching_rect") && jp(patcher)->lines) {
        const t_atom_long n = linklist_getsize(jp(patcher)->lines);
        for (t_atom_long i = 0; i < n; i++) {
            auto *c = static_cast<t_jpatchline *>(linklist_getindex(jp(patcher)->lines, i));
            // A cord with just one end among the moved boxes keeps its bends in place; only its
            // end follows the box.
            if (c && c->midpoints && set.count(c->box1) && set.count(c->box2))
                jpatchline_offsetmidpoints(c, dx, dy);
        }
    }
    return result;
}

// Takes the same arguments as jpatcher_moveboxes, with changes of width and height in place of dx
// and dy. The corner given by x and y stays where it is.
long jpatcher_sizeboxes(t_object *patcher, t_symbol *, long argc, t_atom *argv)
{
    if (!is_patcher(patcher) || argc < 4 || !argv || atom_gettype(argv) != A_SYM)
        return -1;
    t_symbol *which = atom_getsym(argv);
    const double dw = atom_getfloat(argv + 1), dh = atom_getfloat(argv + 2);
    std::unordered_set<t_object *> done;
    for (long i = 3; i < argc; i++) {
        t_object *b = jpatcher_resolveboxatom(patcher, argv + i);
        // Checks the patcher directly instead of building a set first, as no cords have to be
        // looked at afterwards. Repeated boxes grow once.
        if (!b || reinterpret_cast<t_jbox *>(b)->patcher != patcher || !done.insert(b).second)
            continue;
        t_rect r{};
        jbox_get_rect_for_sym(b, which, &r);
        // Added to the current size and not set: a width of 100 with dw of -20 becomes 80.
        r.width += dw;
        r.height += dh;
        jbox_set_rect_for_sym(b, which, &r);
    }
    // Gives 0 even when no atom named a box, unlike jpatcher_moveboxes, which then gives -1.
    return 0;
}

// Measures the smallest rectangle around the given boxes as the view shows them, together with the
// cords between them in patching mode. A count of 0 or less means all boxes of the patcher. An
// empty set leaves out at zero and still returns success.
t_kiv_err jpatcher_boxspan(t_object *patcher, t_object *view, long count, t_object **boxes, t_rect *out)
{
    if (!is_patcher(patcher) || !out || (count > 0 && !boxes))
        return -1;
    t_jpatcher *p = jp(patcher);
    *out = t_rect{0, 0, 0, 0};
    std::vector<t_object *> set;
    if (count <= 0)
        set = box_array(p);
    else
        set.assign(boxes, boxes + count);
    if (set.empty())
        return 0;
    const bool presentation = view_flag(view, "presentation");
    const bool locked = view_flag(view, "locked");
    // The limits start inside out, so the first rectangle measured replaces all four, whatever its
    // coordinates.
    double x0 = 1e10, y0 = 1e10, x1 = -1e10, y1 = -1e10;
    bool counted = false;
    // Boxes at 10, 10 sized 50 by 20 and at 100, 40 sized 30 by 20 widen the limits to 10, 10 and
    // 130, 60, which gives a span at 10, 10 of 120 by 50.
    auto widen = [&](const t_rect &r) {
        x0 = std::min(x0, r.x);
        y0 = std::min(y0, r.y);
        x1 = std::max(x1, r.x + r.width);
        y1 = std::max(y1, r.y + r.height);
    };
    for (t_object *b : set) {
        if (!b || object_isnogood(b))
            continue;
        // What is hidden depends on the view's state, so the same boxes can have a different span
        // in a locked view than in an unlocked one.
        if (jbox_hiddenforviewstate(b, locked, presentation))
            continue;
        t_rect r{};
        const t_kiv_err e = presentation ? jbox_get_presentation_rect(b, &r) : jbox_get_patching_rect(b, &r);
        // A box whose rectangle cannot be read is left out, so that the zeros in r do not pull the
        // span towards the origin.
        if (e)
            continue;
        widen(r);
        counted = true;
    }
    // If no box was measured, the inside-out starting limits would come out below as a width of
    // -2e10.
    if (!counted)
        x0 = y0 = x1 = y1 = 0;
    if (!presentation && p->lines) {
        // A sorted copy answers membership without a set that allocates for
        // every box: the span of a whole large patcher asks it of each cord.
        std::vector<t_object *> members(set.begin(), set.end());
        // The binary search is only valid on a sorted range. A copy is sorted so that the set
        // keeps its order for the cord search below.
        std::sort(members.begin(), members.end());
        const auto member = [&](t_object *b) {
            return std::binary_search(members.begin(), members.end(), b);
        };
        // Only the boxes' own cords can have both ends among them.
        for (t_object *o : jbox_io_cordsofboxes(patcher, set)) {
            auto *c = reinterpret_cast<t_jpatchline *>(o);
            // In a locked view hidden cords do not show and do not count; in an unlocked one they
            // do.
            if (!c || !member(c->box1) || !member(c->box2) || (locked && c->hidden))
                continue;
            t_rect r{};
            jpatchline_getbounds(c, &r);
            // A cord can bend out beyond its two boxes, so its own bounds have to be added to the
            // span.
            widen(r);
        }
    }
    *out = t_rect{x0, y0, x1 - x0, y1 - y0};
    return 0;
}

// Takes the factor as absolute, measured from the unscaled patcher, and not as a step from the
// present state. Scaling to the same factor twice therefore changes nothing the second time.
void jpatcher_scale(t_object *patcher, double factor)
{
    if (!is_patcher(patcher))
        return;
    t_jpatcher *p = jp(patcher);
    const double x = clip_scale(factor);
    // Turns the absolute factor into the step still to be made: at scale 2, a request for 3 gives
    // k = 1.5 and a box at x = 100 goes to 150, while a request for 1 gives k = 0.5 and undoes the
    // doubling. A stored scale of 0 or less counts as 1.
    const double k = x / (p->scale[0] > 0 ? p->scale[0] : 1.0);
    for (t_object *b : box_array(p)) {
        if (!b)
            continue;
        t_rect r{};
        jbox_get_patching_rect(b, &r);
        r = t_rect{r.x * k, r.y * k, r.width * k, r.height * k};
        jbox_set_patching_rect(b, &r);
        jbox_get_presentation_rect(b, &r);
        r = t_rect{r.x * k, r.y * k, r.width * k, r.height * k};
        jbox_set_presentation_rect(b, &r);
    }
    // The clipped value is stored, not the one asked for, because it is what the boxes now stand
    // at and what the next call divides by.
    p->scale[0] = x;
}

// Works like jpatcher_scale but keeps its own record in scale[1], so fonts and rectangles can be
// scaled separately without disturbing each other.
void jpatcher_scalefonts(t_object *patcher, double factor)
{
    if (!is_patcher(patcher))
        return;
    t_jpatcher *p = jp(patcher);
    const double x = clip_scale(factor);
    // With fonts at scale 2, a request for 4 gives k = 2, so a font size of 24 becomes 48.
    const double k = x / (p->scale[1] > 0 ? p->scale[1] : 1.0);
    for (t_object *b : box_array(p))
        if (b)
            jbox_set_fontsize(b, jbox_get_fontsize(b) * k);
    p->scale[1] = x;
}

long jpatcher_newboxgroup(t_object *patcher, t_symbol *, long argc, t_atom *argv)
{
    if (!is_patcher(patcher))
        return -1;
    t_jpatcher *p = jp(patcher);
    // The first view in the list stands for the patcher here, also when there are several.
    t_object *view = p->views && linklist_getsize(p->views)
                         ? static_cast<t_object *>(linklist_getindex(p->views, 0))
                         : nullptr;
    // Box groups belong to the view; without one there is nothing to group in.
    if (view && zgetfn(view, gensym("newboxgroup")))
        object_method_typed(view, gensym("newboxgroup"), argc, argv, nullptr);
    return 0;
}

// Passes the offset on to the box that contains this patcher. A patcher with no such box ignores
// the message.
void jpatcher_viewoffset(t_object *patcher, t_atom_long x, t_atom_long y)
{
    if (!is_patcher(patcher) || !jp(patcher)->box)
        return;
    t_object *box = jp(patcher)->box;
    // Not every class of box has this attribute, so its presence is checked before it is set.
    if (!object_attr_get(box, gensym("offset")))
        return;
    t_atom av[2];
    atom_setlong(av, x);
    atom_setlong(av + 1, y);
    object_attr_setvalueof(box, gensym("offset"), 2, av);
}

void jpatcher_border(t_object *patcher, t_atom_long n)
{
    if (!is_patcher(patcher) || !jp(patcher)->box)
        return;
    // The border likewise belongs to the containing box, and boxes without that attribute are left
    // alone.
    t_object *box = jp(patcher)->box;
    if (object_attr_get(box, gensym("border")))
        object_attr_setlong(box, gensym("border"), n);
}

} // extern "C"
