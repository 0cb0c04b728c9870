// Geometry edits: every rectangle set goes through "setboxrect", which
// records the box's rectangle before and after, merged per box and kind, so
// that a drag or an alignment of many boxes leaves one undo entry and one
// redo entry per box.
#include "model/editing/geometry.h"

#include "model/editing/boxqueries.h"
#include "model/cords/jpatcher_connect.h"
#include "model/patcher/jpatcher_internal.h"
#include "model/patcher/jpatcher_local.h"
#include "model/cords/cordroute.h"

#include "kiv_jbox.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "model/undo/controller_local.h"

#include <cmath>
#include <vector>

using jplocal::sym;
using jplocal::patcher_of;
using jplocal::replaying;

namespace
{

// True while the undo manager replays from a log file. setboxrect then leaves the selection in the
// view alone.
bool loading(t_jpatchercontroller *x)
{
    return x->undomanager && undomanager_inside_loadfromlogfile(x->undomanager) != 0;
}

bool is_number(const t_atom *a)
{
    return atom_gettype(a) == A_LONG || atom_gettype(a) == A_FLOAT;
}

// Turns an atom into a live box of the controller's patcher, or null. Callers skip a null, so one
// stale atom does not stop an edit of many boxes.
t_object *resolve(t_jpatchercontroller *x, const t_atom *a)
{
    t_object *b = jpatcher_boxfromatom(patcher_of(x), a);
    return b && !object_isnogood(b) ? b : nullptr;
}

// The boxes the atoms name that resolve, with their rectangles of the kind.
struct t_placed {
    t_object *box;
    // A copy. The arranging functions change it freely and then hand it to set_nested, which makes
    // the real change.
    t_rect r;
};

// Keeps the order of the atoms but may return fewer boxes than argc, so callers test the size of
// the result before they compute spans or gaps.
std::vector<t_placed> placed(t_jpatchercontroller *x, t_symbol *kind, long argc, t_atom *argv)
{
    std::vector<t_placed> out;
    out.reserve(size_t(argc > 0 ? argc : 0));
    for (long i = 0; i < argc; i++) {
        t_placed p = {resolve(x, argv + i), {0, 0, 0, 0}};
        if (p.box && jbox_get_rect_for_sym(p.box, kind, &p.r) == 0)
            out.push_back(p);
    }
    return out;
}

// Sets one box as part of a larger command. The flag gives the set a transaction of its own inside
// the one the caller holds open.
void set_nested(t_jpatchercontroller *x, t_object *box, t_symbol *kind, const t_rect &r)
{
    t_atom a;
    atom_setobj(&a, box);
    jpatchercontroller_setboxrect(x, JPC_SETBOXRECT_TRANSACTION, &a, kind, &r);
}

// Adds a "setboxrect" of the box's moniker to a list of the open command.
void record_rect(t_jpatchercontroller *x, t_linklist *list, t_symbol *kind, long flags, t_object *box,
                 const t_rect &r, bool merge)
{
    if (!x->command || !list)
        return;
    // The entry names its box by moniker and not by pointer, and the box is looked up again when
    // the entry is replayed.
    t_dictionary *m = jpatcher_monikerforobject(patcher_of(x), box);
    if (!m)
        return;
    // The same seven atoms in the same order as jpatchercontroller_setboxrect_imp reads them,
    // since a replay sends them back to it.
    t_atom args[7];
    atom_setsym(args, kind);
    atom_setlong(args + 1, flags);
    atom_setobj(args + 2, m);
    atom_setfloat(args + 3, r.x);
    atom_setfloat(args + 4, r.y);
    atom_setfloat(args + 5, r.width);
    atom_setfloat(args + 6, r.height);
    t_invocation *inv = invocation_new(&x->ob, sym("setboxrect"), 7, args);
    if (!inv) {
        // Without an invocation nothing holds the moniker, so it is freed here; otherwise it stays
        // with the invocation.
        object_free(m);
        return;
    }
    // The match and hash functions let the command find an earlier entry for the same box and
    // kind. Without them the entry is simply added.
    if (merge)
        undoable_command_add_invocation(x->command, list, UNDOABLE_ADD_REPLACE_IN_DO, inv,
                                        jpatchercontroller_match_setboxrect_invocation,
                                        jpatchercontroller_hash_setboxrect_invocation);
    else
        undoable_command_add_invocation(x->command, list, 0, inv, nullptr, nullptr);
}

// Records a font size as a "setattr" invocation on the box's moniker. It does not test for an open
// command as record_rect does, so the caller must have one.
void record_fontsize(t_jpatchercontroller *x, t_linklist *list, t_object *box, double size)
{
    t_dictionary *m = jpatcher_monikerforobject(patcher_of(x), box);
    if (!m)
        return;
    t_atom args[5];
    atom_setsym(args, sym("fontsize"));
    atom_setlong(args + 1, -1);
    atom_setlong(args + 2, 1);
    atom_setfloat(args + 3, size);
    atom_setobj(args + 4, m);
    t_invocation *inv = invocation_new(&x->ob, sym("setattr"), 5, args);
    if (!inv) {
        object_free(m);
        return;
    }
    undoable_command_add_invocation(x->command, list, 0, inv, nullptr, nullptr);
}

// The cached layout of a box's text from its document is stale once the
// rectangle is set explicitly.
void drop_textinfo(t_object *box)
{
    t_object *o = nullptr;
    if (object_obex_lookup(box, sym("boxtextinfo"), &o) == 0 && o) {
        // Taken out of the box's table before the memory is freed, so that no lookup can return a
        // freed pointer.
        object_obex_chuck(box, sym("boxtextinfo"));
        sysmem_freeptr(o);
    }
}

// Records the midpoints of the cords around a change made by fn.
template <class F> t_atom_long around_midpoints(t_jpatchercontroller *x, long record, long count, t_atom *cords, F fn)
{
    // During undo or redo fn runs alone: the history already holds the bends, and recording them
    // again would add to it.
    const bool replay = replaying(x);
    t_atom_long result = 0;
    // One transaction around both recordings, so that the bends before and
    // after are one step even when no drag holds a transaction open.
    if (!replay)
        jpatchercontroller_begintransaction_localized(x, sym("movelines"));
    // record governs the state before the change and nothing else. A caller that has saved it
    // already passes 0 and still gets the state after the change recorded below.
    if (record && !replay)
        result = jpatchercontroller_savelinemidpoints(x, 0, count, cords);
    fn();
    if (!replay) {
        result = jpatchercontroller_savelinemidpoints(x, 1, count, cords);
        jpatchercontroller_endtransaction(x);
    }
    return result;
}

// Accepts a cord or a moniker dictionary that leads to one, the form recorded steps use. The class
// name is checked before the cast, so a box or another object gives null.
t_jpatchline *cord_of(t_jpatchercontroller *x, const t_atom *a)
{
    t_object *o = nullptr;
    if (atom_gettype(a) == A_OBJ) {
        o = static_cast<t_object *>(atom_getobj(a));
        if (jplocal::is_dictionary(o))
            o = jpatcher_objectformoniker(patcher_of(x), o);
    }
    return o && !object_isnogood(o) && object_classname(o) == sym("jpatchline") ? jplocal::jl(o) : nullptr;
}

// Runs fn on each cord the atoms name, as one command with the midpoints saved before and after.
// The order matters: the first save has to see the bends before fn changes them. Atoms that are
// not cords are passed over.
t_atom_long each_cord_recorded(t_jpatchercontroller *x, const char *command, long argc, t_atom *argv,
                               void (*fn)(t_jpatchline *))
{
    if (argc <= 0 || !argv)
        return 0;
    const bool replay = replaying(x);
    if (!replay) {
        jpatchercontroller_begintransaction_command(x, sym(command));
        jpatchercontroller_saveattr(x, 0, argc, argv, sym("midpoints"));
    }
    for (long i = 0; i < argc; i++)
        if (t_jpatchline *c = cord_of(x, argv + i))
            fn(c);
    if (!replay) {
        jpatchercontroller_saveattr(x, 1, argc, argv, sym("midpoints"));
        jpatchercontroller_endtransaction(x);
    }
    return 0;
}

} // namespace

extern "C" {

t_atom_long jpatchercontroller_setboxrect_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    if (!x || argc < 7 || !argv || atom_gettype(argv) != A_SYM)
        return -1;
    // Atoms 3 to 6 are x, y, width and height, as integers or floats. They are checked before a
    // transaction opens, so a malformed message leaves no step.
    for (int i = 3; i < 7; i++)
        if (!is_number(argv + i))
            return -1;
    t_symbol *kind = atom_getsym(argv);
    const long flags = long(atom_getlong(argv + 1));
    t_object *box = resolve(x, argv + 2);
    const bool replay = replaying(x);
    // Outside a transaction a set of its own still needs one to be undone.
    const bool own = !replay && ((flags & JPC_SETBOXRECT_TRANSACTION) || !x->command);
    // Undo and redo select the box in the view, so the user sees what changed. A view without
    // "selectbox" is left alone.
    if (replay) {
        if (box && !loading(x) && x->view && zgetfn(x->view, sym("selectbox")))
            object_method(x->view, sym("selectbox"), box);
    } else if (own) {
        jpatchercontroller_begintransaction_localized(x, sym("setboxrect"));
    }
    t_kiv_err err = 0;
    if (box) {
        t_rect old;
        // The old rectangle must be read and recorded before the set below replaces it. The
        // command is looked at here, after the transaction has begun, because it may not have
        // existed earlier.
        if (!replay && jbox_get_rect_for_sym(box, kind, &old) == 0)
            record_rect(x, x->command ? x->command->undolist : nullptr, kind, 1, box, old, true);
        drop_textinfo(box);
        const t_rect r = {atom_getfloat(argv + 3), atom_getfloat(argv + 4), atom_getfloat(argv + 5),
                          atom_getfloat(argv + 6)};
        // The redo entry carries the caller's flags, so a set that scaled the font scales it again
        // on redo.
        if (!replay)
            record_rect(x, x->command ? x->command->dolist : nullptr, kind, flags, box, r, true);
        // The scaling call reports no error, so err stays 0 on this path.
        if (flags & JPC_SETBOXRECT_SCALEFONT)
            jbox_setrect_scalefontsize(box, kind, &r);
        else
            err = jbox_set_rect_for_sym(box, kind, &r);
    }
    if (own)
        jpatchercontroller_endtransaction(x);
    // 0 also when the box did not resolve; nothing was changed then.
    return err;
}

// Packs its arguments into the message form, so C callers and the "setboxrect" message share one
// path. The box atom is copied as it is and may hold whatever form resolve accepts.
t_atom_long jpatchercontroller_setboxrect(t_jpatchercontroller *x, long flags, t_atom *box, t_symbol *kind,
                                          const t_rect *rect)
{
    if (!box || !kind || !rect)
        return -1;
    t_atom av[7];
    atom_setsym(av, kind);
    atom_setlong(av + 1, flags);
    av[2] = *box;
    atom_setfloat(av + 3, rect->x);
    atom_setfloat(av + 4, rect->y);
    atom_setfloat(av + 5, rect->width);
    atom_setfloat(av + 6, rect->height);
    return jpatchercontroller_setboxrect_imp(x, sym("setboxrect"), 7, av);
}

// Shifts boxes by dx, dy, which must be float atoms; integers are refused with -1. It sets the
// rectangles directly and records nothing. jpatchercontroller_finishmoveorsizebox records a
// finished move, from the old rectangle its caller kept.
t_atom_long jpatchercontroller_moveboxes_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    if (!x || argc < 4 || !argv || atom_gettype(argv) != A_SYM || atom_gettype(argv + 1) != A_FLOAT ||
        atom_gettype(argv + 2) != A_FLOAT)
        return -1;
    t_symbol *kind = atom_getsym(argv);
    const double dx = atom_getfloat(argv + 1), dy = atom_getfloat(argv + 2);
    std::vector<t_placed> boxes = placed(x, kind, argc - 3, argv + 3);
    for (t_placed &p : boxes) {
        p.r.x += dx;
        p.r.y += dy;
        jbox_set_rect_for_sym(p.box, kind, &p.r);
    }
    // In the patching layout the bends of cords between moved boxes move along.
    if (kind == sym("patching_rect")) {
        long n = 0;
        t_atom *cords = nullptr;
        if (jpatcher_getfullyconnectedlines(patcher_of(x), argc - 3, argv + 3, &n, &cords) == 0 && cords) {
            for (long i = 0; i < n; i++)
                if (t_jpatchline *c = cord_of(x, cords + i))
                    jpatchline_offsetmidpoints(c, dx, dy);
            // The lookup hands over the array of cords, so it is freed here.
            sysmem_freeptr(cords);
        }
    }
    return 0;
}

// The message form with typed arguments; a null kind means the patching rectangle. A count of 0
// leaves three atoms, which the message refuses with -1.
t_atom_long jpatchercontroller_moveboxes(t_jpatchercontroller *x, long count, t_atom *boxes, t_symbol *kind,
                                         double dx, double dy)
{
    std::vector<t_atom> av(size_t(3 + (count > 0 ? count : 0)));
    atom_setsym(&av[0], kind ? kind : sym("patching_rect"));
    atom_setfloat(&av[1], dx);
    atom_setfloat(&av[2], dy);
    for (long i = 0; i < count && boxes; i++)
        av[size_t(3 + i)] = boxes[i];
    return jpatchercontroller_moveboxes_imp(x, sym("moveboxes"), long(av.size()), av.data());
}

// The message is answered with -1 and sizes nothing.
t_atom_long jpatchercontroller_sizeboxes_imp(t_jpatchercontroller *, t_symbol *, long, t_atom *)
{
    return -1;
}

// Asks the box to fit its own width; a box without "bfixwidth" is left as it is. With a view the
// box gets the view to work from, without one it gets the name of the rectangle to fix.
void jpatchercontroller_dofixwidth(t_object *box, t_object *view)
{
    if (!box || !zgetfn(box, sym("bfixwidth")))
        return;
    if (view) {
        t_atom a;
        atom_setobj(&a, view);
        object_method_typed(box, sym("bfixwidth"), 1, &a, nullptr);
        return;
    }
    t_atom a;
    atom_setsym(&a, sym("patching_rect"));
    object_method_typed(box, sym("bfixwidth"), 1, &a, nullptr);
    // A box that is also shown in presentation has a second rectangle, which is fixed by a second
    // call.
    if (object_attr_getchar(box, sym("presentation"))) {
        atom_setsym(&a, sym("presentation_rect"));
        object_method_typed(box, sym("bfixwidth"), 1, &a, nullptr);
    }
}

t_atom_long jpatchercontroller_fixwidth_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    if (!x || argc < 2 || !argv)
        return 0;
    t_object *view = nullptr;
    t_symbol *kind = nullptr;
    // The first atom is either a view, whose presentation state picks the rectangle, or the name
    // of the rectangle itself. Anything else does nothing and returns 0.
    if (atom_gettype(argv) == A_OBJ && atom_getobj(argv)) {
        view = static_cast<t_object *>(atom_getobj(argv));
        kind = object_attr_getchar(view, sym("presentation")) ? sym("presentation_rect") : sym("patching_rect");
    } else if (atom_gettype(argv) == A_SYM) {
        kind = atom_getsym(argv);
    } else {
        return 0;
    }
    std::vector<t_atom> boxes(argv + 1, argv + argc);
    const bool replay = replaying(x);
    if (!replay) {
        jpatchercontroller_begintransaction_command(x, sym("fixwidth"));
        // The boxes choose their new widths themselves, so the rectangles cannot be recorded in
        // advance. The old ones go to the undo list here and the new ones to the redo list after
        // the loop.
        jpatchercontroller_dosaveboxrects(x, x->command ? x->command->undolist : nullptr, kind,
                                          long(boxes.size()), boxes.data());
    }
    for (const t_atom &a : boxes)
        if (t_object *b = resolve(x, &a))
            jpatchercontroller_dofixwidth(b, view);
    if (!replay) {
        jpatchercontroller_dosaveboxrects(x, x->command ? x->command->dolist : nullptr, kind, long(boxes.size()),
                                          boxes.data());
        jpatchercontroller_endtransaction(x);
    }
    return 0;
}

// Lines boxes up along the axis on which they already spread most. Boxes at (10, 20), (110, 24)
// and (60, 30) spread 100 across and 10 down, so they form a row and take y 20 from the leftmost.
t_atom_long jpatchercontroller_alignboxes_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    if (!x || argc < 3 || !argv || atom_gettype(argv) != A_SYM)
        return 0;
    t_symbol *kind = atom_getsym(argv);
    std::vector<t_placed> boxes = placed(x, kind, argc - 1, argv + 1);
    if (boxes.size() < 2)
        return 0;
    double minx = 1e10, maxx = -1e10, miny = 1e10, maxy = -1e10;
    for (const t_placed &p : boxes) {
        minx = std::min(minx, p.r.x);
        maxx = std::max(maxx, p.r.x);
        miny = std::min(miny, p.r.y);
        maxy = std::max(maxy, p.r.y);
    }
    // Equal spreads count as a column, in which the boxes take the x of the topmost one.
    const bool row = maxx - minx > maxy - miny;
    double value = 0;
    // The exact comparison holds because minx and miny are copies of one of these values. When
    // several boxes tie, the first in the order given decides.
    for (const t_placed &p : boxes)
        if ((row ? p.r.x : p.r.y) == (row ? minx : miny)) {
            value = row ? p.r.y : p.r.x;
            break;
        }
    jpatchercontroller_begintransaction_command(x, sym("lineup"));
    for (t_placed &p : boxes) {
        (row ? p.r.y : p.r.x) = value;
        set_nested(x, p.box, kind, p.r);
    }
    jpatchercontroller_endtransaction(x);
    return 0;
}

// Aligns to the bounds of all the boxes together, not to one chosen box. For align_center, a box
// at 0 of width 100 and one at 60 of width 20 share the centre 50, which moves the second to 40.
t_atom_long jpatchercontroller_alignboxes_specific_imp(t_jpatchercontroller *x, t_symbol *, long argc,
                                                       t_atom *argv)
{
    if (!x || argc < 4 || !argv || atom_gettype(argv) != A_SYM || atom_gettype(argv + 1) != A_SYM)
        return 0;
    t_symbol *kind = atom_getsym(argv), *how = atom_getsym(argv + 1);
    std::vector<t_placed> boxes = placed(x, kind, argc - 2, argv + 2);
    if (boxes.size() < 2)
        return 0;
    double l = 1e10, r = -1e10, t = 1e10, b = -1e10;
    for (const t_placed &p : boxes) {
        l = std::min(l, p.r.x);
        r = std::max(r, p.r.x + p.r.width);
        t = std::min(t, p.r.y);
        b = std::max(b, p.r.y + p.r.height);
    }
    // The step is labelled from the submenu with the chosen alignment as its item.
    jpatchercontroller_begintransaction_submenu_command(x, sym("alignmenu"), how);
    for (t_placed &p : boxes) {
        if (how == sym("align_left"))
            p.r.x = l;
        else if (how == sym("align_center"))
            p.r.x = (l + r) * 0.5 - p.r.width * 0.5;
        else if (how == sym("align_right"))
            p.r.x = r - p.r.width;
        else if (how == sym("align_top"))
            p.r.y = t;
        else if (how == sym("align_middle"))
            p.r.y = (t + b) * 0.5 - p.r.height * 0.5;
        else if (how == sym("align_bottom"))
            p.r.y = b - p.r.height;
        else
            p.r.y = b;
        set_nested(x, p.box, kind, p.r);
    }
    jpatchercontroller_endtransaction(x);
    return 0;
}

// Spaces boxes evenly along one direction: sort them, measure the span and the sizes, then lay
// them out one after another with an equal gap. The first box in the order stays where it is.
t_atom_long jpatchercontroller_distribute_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    if (!x || argc < 5 || !argv || atom_gettype(argv) != A_SYM || atom_gettype(argv + 1) != A_SYM)
        return 0;
    t_symbol *kind = atom_getsym(argv), *direction = atom_getsym(argv + 1);
    const bool horizontal = direction == sym("distribute_horizontally");
    const bool known = horizontal || direction == sym("distribute_vertically");
    std::vector<t_atom> order(argv + 2, argv + argc);
    t_atom_long n = t_atom_long(order.size());
    if (known) {
        // Sorted by position first, because the layout below follows the order of the list and
        // boxes would otherwise change places.
        if (horizontal)
            jpatcher_sortboxes_byxpos_sym(patcher_of(x), kind, 1, n, order.data());
        else
            jpatcher_sortboxes_byypos_sym(patcher_of(x), kind, 1, n, order.data());
    }
    std::vector<t_placed> boxes = placed(x, kind, long(n), order.data());
    const size_t k = boxes.size();
    // With two boxes there is none in between to move.
    if (k < 3)
        return 0;
    double minx = 1e10, maxr = -1e10, miny = 1e10, maxb = -1e10, sumw = 0, sumh = 0;
    for (const t_placed &p : boxes) {
        minx = std::min(minx, p.r.x);
        maxr = std::max(maxr, p.r.x + p.r.width);
        miny = std::min(miny, p.r.y);
        maxb = std::max(maxb, p.r.y + p.r.height);
        sumw += p.r.width;
        sumh += p.r.height;
    }
    // The free space is shared among the k - 1 gaps. Three boxes 20 wide that span 160 leave 100,
    // so the gap is 50 and they start at 0, 70 and 140. A direction that is neither of the two
    // names keeps the gap 0.
    double gap = 0;
    if (known)
        gap = horizontal ? (maxr - minx - sumw) / double(k - 1) : (maxb - miny - sumh) / double(k - 1);
    // Boxes that overlap would give a negative gap. With 0 they are placed edge to edge and may
    // reach beyond the old span.
    if (gap < 0)
        gap = 0;
    jpatchercontroller_begintransaction_submenu_command(x, sym("distributemenu"), direction);
    double at = horizontal ? boxes[0].r.x + boxes[0].r.width + gap : boxes[0].r.y + boxes[0].r.height + gap;
    for (size_t i = 1; i < k; i++) {
        t_placed &p = boxes[i];
        if (horizontal) {
            p.r.x = at;
            at += p.r.width + gap;
        } else {
            p.r.y = at;
            at += p.r.height + gap;
        }
        set_nested(x, p.box, kind, p.r);
    }
    jpatchercontroller_endtransaction(x);
    return 0;
}

// The message form with typed arguments. With fewer than three boxes it returns 0 and changes
// nothing, as the message does.
t_atom_long jpatchercontroller_distribute(t_jpatchercontroller *x, t_symbol *kind, t_symbol *direction, long count,
                                          t_atom *boxes)
{
    std::vector<t_atom> av(size_t(2 + (count > 0 ? count : 0)));
    atom_setsym(&av[0], kind ? kind : sym("patching_rect"));
    atom_setsym(&av[1], direction ? direction : sym(""));
    for (long i = 0; i < count && boxes; i++)
        av[size_t(2 + i)] = boxes[i];
    return jpatchercontroller_distribute_imp(x, sym("distribute"), long(av.size()), av.data());
}

// Straightens the cords between the given boxes by moving boxes sideways until outlet and inlet
// lie above each other. Cords are handled one by one, and a box that held still for one cord is
// kept from moving for a later one.
t_atom_long jpatchercontroller_alignconnections_imp(t_jpatchercontroller *x, long count, t_atom *boxes)
{
    t_object *patcher = patcher_of(x);
    if (!patcher)
        return -1;
    long n = 0;
    t_atom *cords = nullptr;
    const t_kiv_err err = jpatcher_getfullyconnectedlines(patcher, count, boxes, &n, &cords);
    if (err != 0 || !cords)
        return err;
    // A box that served as the fixed end of an aligned cord is not moved after.
    jpatcher_box_pushtemp(patcher);
    // The marks are pushed before they are cleared, and cleared and popped in the reverse order at
    // the end, so marks set by other code survive this use of them.
    jpatcher_box_cleartemp(patcher);
    // The transaction opens at the first cord that can be aligned, so a call that finds none
    // leaves no empty step.
    bool open = false;
    for (long i = 0; i < n; i++) {
        t_jpatchline *c = cord_of(x, cords + i);
        // A cord counts if it leaves the first outlet or enters the first inlet; one that does
        // neither is skipped.
        if (!c || (c->outletnum != 0 && c->inletnum != 0) || !c->box1 || !c->box2)
            continue;
        t_rect out, in, rs, rd;
        // The rectangles are read afresh for each cord, because an earlier turn of the loop may
        // have moved either box.
        if (jbox_ioplacement(c->box1, nullptr, long(c->outletnum), &out, nullptr, 1) != 0 ||
            jbox_ioplacement(c->box2, nullptr, long(c->inletnum), &in, nullptr, 0) != 0 ||
            jbox_get_patching_rect(c->box1, &rs) != 0 || jbox_get_patching_rect(c->box2, &rd) != 0)
            continue;
        // How far the middle of the outlet lies right of the middle of the inlet. With middles at
        // 105 and 45 delta is 60: the receiving box moves right by 60, or the sending one left by
        // 60.
        const double delta = (rs.x + out.x + out.width * 0.5) - (rd.x + in.x + in.width * 0.5);
        if (!open) {
            jpatchercontroller_begintransaction_command(x, sym("lineupconnections"));
            open = true;
        }
        // A cord into a later inlet moves the sending box and keeps the receiving one. A cord into
        // the first inlet does the opposite. The box that stays is marked.
        if (c->inletnum != 0) {
            if (!jpatcher_box_checktemp(patcher, c->box1)) {
                jpatcher_box_settemp(patcher, c->box2, 1);
                rs.x -= delta;
                set_nested(x, c->box1, sym("patching_rect"), rs);
            }
        } else if (!jpatcher_box_checktemp(patcher, c->box2)) {
            jpatcher_box_settemp(patcher, c->box1, 1);
            rd.x += delta;
            set_nested(x, c->box2, sym("patching_rect"), rd);
        }
    }
    if (open)
        jpatchercontroller_endtransaction(x);
    jpatcher_box_cleartemp(patcher);
    jpatcher_box_poptemp(patcher);
    sysmem_freeptr(cords);
    return 0;
}

// Records a finished drag of one box from the rectangle and font size the caller kept from its
// start; the new values are read from the box. The box itself is not changed. It needs an open
// command and returns -1 without one.
t_atom_long jpatchercontroller_finishmoveorsizebox(t_jpatchercontroller *x, t_object *box, t_symbol *kind,
                                                   const t_rect *oldrect, double oldfontsize)
{
    if (!x || !x->command)
        return -1;
    if (!box || !kind || !oldrect)
        return 0;
    const double size = jbox_get_fontsize(box);
    t_rect now;
    if (jbox_get_rect_for_sym(box, kind, &now) != 0)
        return 0;
    record_rect(x, x->command->undolist, kind, 1, box, *oldrect, false);
    // An old size of 0 or less means that the caller has none to record, and an unchanged size is
    // left out. The redo list gets the font size ahead of the rectangle, the undo list after it.
    if (oldfontsize > 0 && oldfontsize != size) {
        record_fontsize(x, x->command->undolist, box, oldfontsize);
        record_fontsize(x, x->command->dolist, box, size);
    }
    record_rect(x, x->command->dolist, kind, 1, box, now, false);
    return 0;
}

t_atom_long jpatchercontroller_alignlines_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    return x ? each_cord_recorded(x, "lineup", argc, argv, jpatchline_lineup) : 0;
}

t_atom_long jpatchercontroller_route_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    // The lambda fits jpatchline_route to the plain function pointer that the shared helper takes.
    return x ? each_cord_recorded(x, "route", argc, argv, [](t_jpatchline *c) { jpatchline_route(c); }) : 0;
}

// Shifts the bends of the cords by dx, dy; the ends follow their boxes. Outside a replay the
// result is that of the last recording, during one it is 0.
t_atom_long jpatchercontroller_movelines(t_jpatchercontroller *x, long record, long count, t_atom *cords, double dx,
                                         double dy)
{
    if (!x)
        return -1;
    return around_midpoints(x, record, count, cords, [&] {
        for (long i = 0; i < count && cords; i++)
            if (t_jpatchline *c = cord_of(x, cords + i))
                jpatchline_offsetmidpoints(c, dx, dy);
    });
}

t_atom_long jpatchercontroller_movesegment(t_jpatchercontroller *x, t_object *cord, long record, long segment,
                                           double px, double py)
{
    if (!x || !cord)
        return -1;
    t_atom c;
    // The cord is wrapped in an atom so that cord_of can check it and the midpoint recording can
    // take it as a list of one.
    atom_setobj(&c, cord);
    return around_midpoints(x, record, 1, &c, [&] {
        if (t_jpatchline *l = cord_of(x, &c)) {
            t_atom av[3], rv;
            atom_setlong(av, segment);
            atom_setfloat(av + 1, px);
            atom_setfloat(av + 2, py);
            // The cord's handler is called directly, with the atoms its message would carry: the
            // segment, then the point.
            jpatchline_movesegment(l, sym("movesegment"), 3, av, &rv);
        }
    });
}

// The cord is checked before anything opens, so an object that is no cord returns -1 and leaves no
// step. During undo or redo the segment is removed without recording.
t_atom_long jpatchercontroller_removesegment(t_jpatchercontroller *x, t_object *cord, long segment)
{
    if (!x || !cord)
        return -1;
    t_atom c;
    atom_setobj(&c, cord);
    t_jpatchline *l = cord_of(x, &c);
    if (!l)
        return -1;
    if (replaying(x)) {
        jpatchline_removesegment(l, segment);
        return 0;
    }
    jpatchercontroller_begintransaction_localized(x, sym("removesegment"));
    jpatchercontroller_saveattr(x, 0, 1, &c, sym("midpoints"));
    jpatchline_removesegment(l, segment);
    jpatchercontroller_saveattr(x, 1, 1, &c, sym("midpoints"));
    jpatchercontroller_endtransaction(x);
    return 0;
}

void jpatchercontroller_geometry_init(t_kivclass *c)
{
    struct Entry {
        method fn;
        const char *name;
    };
    // Each handler here has the message signature that A_GIMME calls for.
    // jpatchercontroller_alignconnections_imp takes a count and boxes instead and is therefore not
    // in the table.
    const Entry entries[] = {
        {jp_method(jpatchercontroller_setboxrect_imp), "setboxrect"},
        {jp_method(jpatchercontroller_moveboxes_imp), "moveboxes"},
        {jp_method(jpatchercontroller_sizeboxes_imp), "sizeboxes"},
        {jp_method(jpatchercontroller_fixwidth_imp), "fixwidth"},
        {jp_method(jpatchercontroller_alignboxes_imp), "alignboxes"},
        {jp_method(jpatchercontroller_alignboxes_specific_imp), "alignboxes_specific"},
        {jp_method(jpatchercontroller_distribute_imp), "distribute"},
        {jp_method(jpatchercontroller_alignlines_imp), "alignlines"},
        {jp_method(jpatchercontroller_route_imp), "route"},
    };
    for (const Entry &e : entries)
        class_replacemethod(c, e.fn, e.name, A_GIMME, 0);
}

} // extern "C"
