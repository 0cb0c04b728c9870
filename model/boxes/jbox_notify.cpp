// Box repaint requests, the box's reaction to its own notifications, the
// small forwarders to its patcher, hiding per view and the hit test.
//
// A box never paints by itself: it records the kind of repaint it needs and
// sets its patcher's redraw element, so many changes in one pass of the main
// thread cost one repaint.

#include "model/boxes/jboxview.h"
#include "model/patcher/jpatcher_internal.h"
#include "model/patcher/jpatcher_local.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/jpatcher_paste_internal.h"

#include "kiv_jpatcher_api.h"
#include "kiv_preferences.h"

#include <cmath>

namespace
{

using namespace jplocal;

// A missing view reads as 0, the same as an attribute that is off.
long view_long(t_object *view, const char *attr)
{
    return view ? static_cast<long>(object_attr_getlong(view, sym(attr))) : 0;
}

// Whether the view has the box among its selected boxes.
bool selected_in(t_object *view, t_object *box)
{
    long ac = 0;
    t_atom *av = nullptr;
    bool found = false;
    // The view fills in an atom array that belongs to this function, so it is freed below whether
    // or not the box was found.
    if (view && object_attr_getvalueof(view, sym("selectedboxes"), &ac, &av) == 0) {
        for (long i = 0; i < ac && !found; i++)
            found = atom_gettype(av + i) == A_OBJ && obj_of(av + i) == box;
    }
    if (av)
        sysmem_freeptr(av);
    return found;
}

// Moves the point to the nearest spot of the rectangle inset by the radius and measures the
// distance. For 100 by 20 with corner 15, the radius is limited to 10: point (1,1) is 9 away on
// both axes, 162 > 100, so outside; (3,3) gives 98, inside.
bool inside_rounded(double x, double y, double w, double h, double corner)
{
    // The left and top edges belong to the rectangle, the right and bottom ones do not, so boxes
    // that touch never both claim a point.
    if (x < 0 || y < 0 || x >= w || y >= h)
        return false;
    const double r = std::min(corner, std::min(w, h) / 2);
    if (r <= 0)
        return true;
    const double cx = x < r ? r : (x > w - r ? w - r : x);
    const double cy = y < r ? r : (y > h - r ? h - r : y);
    const double dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= r * r;
}

} // namespace

// ---------------------------------------------------------------- repaints

void jbox_redraw_imp(t_object *box, long kind)
{
    t_jbox *b = jb(box);
    if (!b)
        return;
    // The marks add up: a box asked for both kinds gets one contents redraw.
    b->redrawkind = static_cast<char>(b->redrawkind | kind);
    // Without a visible view no repaint is scheduled, but the mark set above stays on the box.
    if (b->patcher && jpatcher_hasvisibleview(b->patcher) && jp(b->patcher)->redrawqelem)
        sysqelem_set(reinterpret_cast<t_sysqelem *>(jp(b->patcher)->redrawqelem));
}

void jbox_redraw(t_object *box)
{
    jbox_redraw_imp(box, 2);
}

void jbox_redrawcontents(t_object *box)
{
    jbox_redraw_imp(box, 1);
}

void jbox_redrawifpeer(t_object *box, t_object *other)
{
    // Peers share the very same class, and a box is not its own peer, so jbox_redrawpeers leaves
    // the asking box out.
    if (box && other && box != other && object_class(box) == object_class(other))
        jbox_redraw(box);
}

void jbox_redrawpeers(t_object *box)
{
    t_jbox *b = jb(box);
    // A patcher being freed is skipped, as its boxes are on their way out.
    if (!b || !b->patcher || jp(b->patcher)->freeing || !jp(b->patcher)->boxes)
        return;
    for (t_object *o : paste_members(jp(b->patcher)->boxes))
        jbox_redrawifpeer(o, box);
}

long jpatcher_hasvisibleview(t_object *patcher)
{
    t_object *p = patcher;
    // A bpatcher shows its patcher inside the view of the patcher around it.
    while (p && jp(p)->box && object_classname(jp(p)->box) == sym("bpatcher") && jb(jp(p)->box)->patcher)
        p = jb(jp(p)->box)->patcher;
    if (!p || !jp(p)->views)
        return 0;
    long visible = 0;
    for (t_object *v : paste_members(jp(p)->views))
        if (patcherview_get_visible(v))
            visible++;
    return visible > 0;
}

// ---------------------------------------------------------------- the box's own notifications

t_kiv_err jbox_notify(t_object *box, t_symbol *, t_symbol *msg, t_object *sender, void *data)
{
    t_jbox *b = jb(box);
    // Only what the box says about itself matters here; messages from other senders are ignored.
    if (!b || sender != box || !msg)
        return 0;
    t_object *p = b->patcher;
    if (msg == JP_SYM("attr_modified")) {
        t_object *attr = static_cast<t_object *>(data);
        t_symbol *name = attr ? static_cast<t_symbol *>(object_method(attr, JP_SYM("getname"))) : nullptr;
        // The attribute's own "paint" attribute says whether a change of it needs a repaint. It is
        // read here and acted on after the special cases, unless one of them returns first.
        const long paint = (name && object_attr_attr_getlong(box, name, JP_SYM("paint"))) ? 1 : 0;
        if (name == JP_SYM("viewvisibility")) {
            // The sizes swap once per change, whatever number of views shows it.
            jboxview_viewvisibilitychanged(box);
            if (p)
                jpatcher_boxnotify(p, box, JP_SYM("viewvisibilitychanged"));
        } else if (name == JP_SYM("locked_bgcolor") || name == JP_SYM("bgmode")) {
            // The contained view is updated before the repaint is asked for. The return skips the
            // paint test, since the repaint is already requested.
            object_method(box, JP_SYM("updatecontainedviewbg"));
            jbox_redraw(box);
            return 0;
        } else if (name == JP_SYM("border")) {
            if (p)
                jpatcher_boxnotify(p, box, JP_SYM("inletoutlet"));
            jbox_redraw(box);
            return 0;
        } else if (name == JP_SYM("enablehscroll") || name == JP_SYM("enablevscroll")) {
            // No return here: whether the box repaints is still left to the "paint" attribute.
            object_method(box, JP_SYM("updatecontainedviewscroll"));
        } else if (name == JP_SYM("textcolor")) {
            // The patcher hears of a text colour change only while the text is being edited.
            if (p && b->textfield && object_attr_getlong(b->textfield, JP_SYM("editing")))
                jpatcher_boxnotify(p, box, JP_SYM("textchanged"));
        }
        if (paint)
            jbox_redraw(box);
        return 0;
    }
    // These three are passed to the patcher under their own names; other messages end here without
    // effect.
    if (p && (msg == JP_SYM("free") || msg == JP_SYM("freecontainedview") ||
              msg == JP_SYM("rebuildcontainedview")))
        jpatcher_boxnotify(p, box, msg);
    return 0;
}

void jbox_startprogress(t_object *box, t_atom_long arg)
{
    // A null box and a box without a patcher are both silently ignored, here and in the forwarders
    // below.
    if (t_object *p = box ? jb(box)->patcher : nullptr)
        object_method(p, sym("startprogress"), box, reinterpret_cast<void *>(static_cast<intptr_t>(arg)));
}

void jbox_stopprogress(t_object *box)
{
    if (t_object *p = box ? jb(box)->patcher : nullptr)
        object_method(p, sym("stopprogress"), box);
}

void jbox_show_caption(t_object *box)
{
    if (t_object *p = box ? jb(box)->patcher : nullptr)
        jpatcher_boxnotify(p, box, sym("showcaption"));
}

void jbox_hide_caption(t_object *box)
{
    if (t_object *p = box ? jb(box)->patcher : nullptr)
        jpatcher_boxnotify(p, box, sym("hidecaption"));
}

void jbox_grabfocus(t_object *box)
{
    t_object *p = box ? jb(box)->patcher : nullptr;
    if (!p)
        return;
    t_atom a;
    atom_setobj(&a, box);
    // Sent as a typed message, so the box travels in an atom rather than as a plain argument.
    object_method_typed(p, sym("grabfocus"), 1, &a, nullptr);
}

t_kiv_err jbox_setignoreclick(t_object *box, long flag)
{
    t_jbox *b = jb(box);
    if (!b)
        return -2;
    const char old = b->ignoreclick;
    b->ignoreclick = flag ? 1 : 0;
    // Sent after the flag is stored, and on each call, even when the flag did not change.
    if (b->patcher)
        jpatcher_boxnotify(b->patcher, box, sym("ignoreclick"));
    // Annotation is disabled while clicks are ignored and enabled again when the flag is cleared.
    // Clearing a flag that was already clear leaves the annotation's state untouched.
    if (flag || old)
        object_attr_setdisabled(box, sym("annotation"), b->ignoreclick);
    return 0;
}

long jbox_hiddenforview(t_object *box, t_object *view)
{
    if (!jb(box) || !view)
        return 0;
    return jbox_hiddenforviewstate(box, patcherview_get_locked(view), patcherview_get_presentation(view));
}

// "hidden" counts only in a locked view, so the box can still be reached for editing. A box not in
// the presentation is hidden there, locked or not. Hidden is reported as -1, so test for nonzero,
// not for 1.
long jbox_hiddenforviewstate(t_object *box, long locked, long presentation)
{
    t_jbox *b = jb(box);
    if (!b)
        return 0;
    if (locked && b->hidden)
        return -1;
    if (presentation && !b->presentation)
        return -1;
    return 0;
}

// ---------------------------------------------------------------- hit test

t_kiv_err jbox_hittest(t_object *box, t_object *view, long flags, long *codeout, long *indexout, double px,
                       double py)
{
    // The tests run from the most specific to the least: inlets and outlets, the margin around the
    // box, the box's or its contained view's own test, then the rounded body. The first that
    // settles the matter jumps to the end, where the results are written.
    long code = JBOX_HIT_NONE, index = 0;
    t_jbox *b = jb(box);
    if (!b || !view) {
        if (codeout)
            *codeout = code;
        return -2;
    }
    const bool locked = patcherview_get_locked(view) != 0;
    // With "unlockedinteraction" on, an unlocked view is tested as if it were locked.
    const bool interaction = object_attr_getlong(view, sym("unlockedinteraction")) ? true : locked;
    const bool autolock = view_long(view, "autolockunselected") != 0;
    const bool selected = selected_in(view, box);
    bool clickable = !b->ignoreclick;
    if (autolock && clickable) {
        t_object *o = jbox_getobject(box);
        // The box's own answer, where it has one, replaces the search for mouse methods; nonzero
        // means it does not want the click.
        if (zgetfn(box, sym("noautolockunselected")))
            clickable = !object_method(box, sym("noautolockunselected"));
        else
            clickable = (o && (zgetfn(o, sym("mousedown")) || zgetfn(o, sym("mt_mousedown")))) ||
                        zgetfn(box, sym("mousedown")) || zgetfn(box, sym("mt_mousedown"));
    }
    bool priority = preferences_getlong("prioritizepatchlines") != 0;
    // Flag 8 reverses the preference for this one test.
    if (flags & 8)
        priority = !priority;
    const bool presenting = patcherview_get_presentation(view) != 0;
    const t_rect r = presenting ? b->presentation_rect : b->patching_rect;
    // From here x and y count from the box's top left corner; px and py keep the view's
    // coordinates.
    const double x = px - r.x, y = py - r.y;

    t_jboxdrawparams dp = {};
    jbox_getdrawparams(box, view, &dp);
    double indepth = dp.inletheight + dp.inletoffset;
    double outdepth = dp.outletheight + dp.outletoffset;
    // An unselected box that takes the click keeps no inlet or outlet strip inside its edges, so a
    // click there reaches the box.
    if (autolock && clickable && !selected)
        indepth = outdepth = 0;
    double slopw = 4, sloph = 3;
    const double zoom = patcherview_get_zoomfactor(view);
    // Zooming in makes the targets larger on screen, so they need less slack: at zoom 2 the slack
    // is 3 by 2 instead of 4 by 3.
    if (zoom > 1.25) {
        slopw -= zoom - 1;
        sloph -= zoom - 1;
    }

    if (!interaction && !presenting) {
        auto probe = [&](long count, long isoutlet) -> bool {
            for (long n = 0; n < count; n++) {
                t_rect io;
                if (jbox_ioplacement(box, view, n, &io, nullptr, isoutlet) != 0)
                    continue;
                // Half the slack goes on either side: an inlet at x 10, 8 wide, is hit from 8 up
                // to 20.
                double left = io.x - slopw / 2, top = io.y - sloph / 2;
                double right = left + io.width + slopw, bottom = top + io.height + sloph;
                // With patch lines first, an inlet's target does not reach above the box, and an
                // outlet's reaches at most 1 below it, leaving the space beyond to the cords.
                if (priority && !isoutlet && top < 0)
                    top = 0;
                if (priority && isoutlet && bottom > r.height + 1)
                    bottom = r.height + 1;
                // The first match wins, so where two targets overlap the lower index is taken.
                if (x >= left && x < right && y >= top && y < bottom) {
                    code = isoutlet ? JBOX_HIT_OUTLET : JBOX_HIT_INLET;
                    index = n;
                    return true;
                }
            }
            return false;
        };
        const long nin = jbox_numinlets(box), nout = jbox_numoutlets(box);
        if (y <= indepth && nin > 0 && probe(nin, 0))
            goto done;
        if (y >= r.height - outdepth && nout > 0 && probe(nout, 1))
            goto done;
    }
    // Points outside end here, whatever the margin says, so the tests below can count on a point
    // within the rectangle. The margin lets an editable box be grabbed just off its edge.
    if (x < 0 || y < 0 || x >= r.width || y >= r.height) {
        const double margin = autolock ? 6 : 3;
        if (!interaction && (selected || autolock) && x >= -margin && y >= -margin && x < r.width + margin &&
            y < r.height + margin)
            code = JBOX_HIT_EDIT;
        goto done;
    }
    if (interaction && zgetfn(box, sym("hittest"))) {
        // The box's own test gets the point relative to the box, while the contained view's test
        // below gets it in the view's coordinates.
        t_pt pt = {x, y};
        code = object_method(box, sym("hittest"), view, &pt) ? JBOX_HIT_BOX : JBOX_HIT_NONE;
        goto done;
    }
    if (!interaction && autolock && zgetfn(box, sym("containedviewhittest"))) {
        long inner = 0;
        t_object *innerbox = nullptr;
        t_pt pt = {px, py};
        object_method(box, sym("containedviewhittest"), view, &inner, &innerbox, &pt);
        // Finding nothing inside, or an inner box that ignores clicks, makes the hit one for
        // editing the outer box.
        code = (inner == 0 || (innerbox && jbox_get_ignoreclick(innerbox))) ? long(JBOX_HIT_EDIT) : inner;
        goto done;
    }
    // A point in a cut-off corner stays a miss.
    if (inside_rounded(x, y, r.width, r.height, dp.cornersize))
        code = interaction ? JBOX_HIT_BOX : ((autolock && clickable) ? JBOX_HIT_BOX : JBOX_HIT_EDIT);
done:
    if (codeout)
        *codeout = code;
    // The index is written only for an inlet or outlet; otherwise the caller's value is left as it
    // was.
    if (indexout && (code == JBOX_HIT_INLET || code == JBOX_HIT_OUTLET))
        *indexout = index;
    return 0;
}
