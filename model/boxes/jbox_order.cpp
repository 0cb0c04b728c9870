// The stacking order of boxes, the drag-and-drop protocol of a box and its
// context menu. The box list runs from the back-most box to the front-most;
// background boxes occupy its beginning, so each layer is a run of indices
// and "bgcount" is where the foreground starts.

#include "model/boxes/jbox_order.h"

#include "kernel/data/linklist_internal.h"
#include "kernel/seams/seam_table.h"

#include "model/patcher/jpatcher_internal.h"
#include "model/patcher/jpatcher_local.h"
#include "model/patcher/patcher_seams.h"

#include "kiv_jbox.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatchline.h"

#include <atomic>
#include <unordered_map>
#include <vector>

namespace
{

using namespace jplocal;

t_jpatcher *patcher_of(t_object *box)
{
    if (!box || object_isnogood(box))
        return nullptr;
    auto *p = reinterpret_cast<t_jpatcher *>(jb(box)->patcher);
    return p && p->boxes ? p : nullptr;
}

long bgcount(t_jpatcher *p)
{
    long n = 0;
    const t_atom_long size = linklist_getsize(p->boxes);
    std::vector<void *> all(static_cast<size_t>(size > 0 ? size : 0));
    if (size > 0)
        linklist_makearray(p->boxes, all.data(), size);
    for (void *b : all)
        if (b && jb(static_cast<t_object *>(b))->background)
            n++;
    return n;
}

long layer_count(t_jpatcher *p, t_object *box)
{
    return jb(box)->background ? bgcount(p) : static_cast<long>(linklist_getsize(p->boxes));
}

void zorder(t_jpatcher *p, t_object *box)
{
    patcherseam_boxnotify(&p->ob, box, sym("zorder"));
}

// Takes the box out and puts it at index (counted after the removal).
void move_to(t_jpatcher *p, t_object *box, long from, long to)
{
    if (from == to)
        return;
    linklist_chuckindex(p->boxes, from);
    linklist_insertindex(p->boxes, box, to);
}

using t_orderfn = long (*)(t_object *);

// While a walk over the box list is under way the list must not change under
// it: the message is carried out later, when the box still exists (freeing
// a box drops what was deferred to it).
void deferred(t_object *box, t_symbol *s, short, t_atom *)
{
    object_method(box, s);
}

bool defer_if_walking(t_jpatcher *p, t_object *box, const char *name)
{
    if (!linklist_isiterating(p->boxes))
        return false;
    defer_low(box, jp_method(deferred), sym(name), 0, nullptr);
    return true;
}

long index_of(t_jpatcher *p, t_object *box)
{
    return static_cast<long>(linklist_objptr2index(p->boxes, box));
}

// Whether the box at index may move one step within its layer; the moves
// and the questions views ask before offering them read the same answer.
bool can_forward(t_jpatcher *p, t_object *box, long index)
{
    return index >= 0 && index < layer_count(p, box) - 1;
}

bool can_backward(t_jpatcher *p, t_object *box, long index)
{
    return index > 0 && (jb(box)->background || index > bgcount(p));
}

// The road of the four moves: the box's patcher, a move asked during a walk
// of the list left for later, the move (false: refused, nothing told), and
// the views told of the new order.
template <class Move> long restack(t_object *box, const char *name, Move move)
{
    t_jpatcher *p = patcher_of(box);
    if (!p)
        return -1;
    if (defer_if_walking(p, box, name))
        return 0;
    if (!move(p, box, index_of(p, box)))
        return -1;
    zorder(p, box);
    return 0;
}

// Puts the box just behind (after == 0) or just in front of (after == 1)
// another box of the same patcher.
long order_next_to(t_object *box, t_object *other, long after)
{
    t_jpatcher *p = patcher_of(box);
    if (!p || object_isnogood(other) || jb(other)->patcher != &p->ob || linklist_isiterating(p->boxes))
        return -1;
    const long index = index_of(p, box);
    if (index < 0 || linklist_objptr2index(p->boxes, other) < 0)
        return -1;
    if (other != box) {
        linklist_chuckindex(p->boxes, index);
        linklist_insertindex(p->boxes, box, linklist_objptr2index(p->boxes, other) + after);
    }
    zorder(p, box);
    return 0;
}

t_seam_table<t_patcher_drag_services> s_drag;

// The places the boxes are sorted to; main thread, for one sort.
const std::unordered_map<void *, size_t> *s_rank = nullptr;

} // namespace

extern "C" {

void patcher_drag_services_set(const t_patcher_drag_services *s)
{
    s_drag.set(s);
}

long jbox_bringtofront(t_object *box)
{
    return restack(box, "bringtofront", [](t_jpatcher *p, t_object *b, long index) {
        if (index >= 0) {
            linklist_chuckindex(p->boxes, index);
            if (jb(b)->background)
                linklist_insertindex(p->boxes, b, bgcount(p));
            else
                linklist_append(p->boxes, b);
        }
        return true;
    });
}

long jbox_bringforward(t_object *box)
{
    return restack(box, "bringforward", [](t_jpatcher *p, t_object *b, long index) {
        if (can_forward(p, b, index))
            move_to(p, b, index, index + 1);
        return true;
    });
}

long jbox_sendtoback(t_object *box)
{
    return restack(box, "sendtoback", [](t_jpatcher *p, t_object *b, long index) {
        if (index >= 0) {
            linklist_chuckindex(p->boxes, index);
            linklist_insertindex(p->boxes, b, jb(b)->background ? 0 : bgcount(p));
        }
        return true;
    });
}

long jbox_sendbackward(t_object *box)
{
    return restack(box, "sendbackward", [](t_jpatcher *p, t_object *b, long index) {
        if (index == 0)
            return false;
        if (can_backward(p, b, index))
            move_to(p, b, index, index - 1);
        return true;
    });
}

long jbox_orderafter(t_object *box, t_object *other)
{
    return other ? order_next_to(box, other, 1) : jbox_sendtoback(box);
}

long jbox_orderbefore(t_object *box, t_object *other)
{
    return other ? order_next_to(box, other, 0) : jbox_bringtofront(box);
}

long jbox_orderincrement(t_object *box)
{
    t_jpatcher *p = patcher_of(box);
    if (!p)
        return -1;
    const long index = index_of(p, box);
    if (index < 0 || index >= linklist_getsize(p->boxes) - 1)
        return -1;
    return jbox_orderafter(box, static_cast<t_object *>(linklist_getindex(p->boxes, index + 1)));
}

long jbox_orderdecrement(t_object *box)
{
    t_jpatcher *p = patcher_of(box);
    if (!p)
        return -1;
    const long index = index_of(p, box);
    if (index <= 0)
        return -1;
    return jbox_orderbefore(box, static_cast<t_object *>(linklist_getindex(p->boxes, index - 1)));
}

long jbox_canmoveforward(t_object *box)
{
    t_jpatcher *p = patcher_of(box);
    return p && can_forward(p, box, index_of(p, box)) ? 1 : 0;
}

long jbox_canmovebackward(t_object *box)
{
    t_jpatcher *p = patcher_of(box);
    return p && can_backward(p, box, index_of(p, box)) ? 1 : 0;
}

t_kiv_err jbox_setbackground(t_object *box, long flag)
{
    if (!box || object_isnogood(box))
        return -2;
    const char value = flag ? 1 : 0;
    if (jb(box)->background == value)
        return 0;
    jb(box)->background = value;
    jbox_sendtoback(box);
    if (t_jpatcher *p = patcher_of(box))
        patcherseam_boxnotify(&p->ob, box, sym("background"));
    return 0;
}

long jpatcher_bringtofront(t_object *patcher, t_symbol *, long argc, t_atom *argv)
{
    auto *p = reinterpret_cast<t_jpatcher *>(patcher);
    if (!p || !p->boxes || argc <= 0 || !argv)
        return -1;
    // Mark the set, then move its members front in their present order:
    // each one lands in front of those moved before it.
    jpatcher_box_pushtemp(patcher);
    jpatcher_box_cleartemp(patcher);
    jpatcher_box_marktemp(patcher, argc, argv);
    const t_atom_long size = linklist_getsize(p->boxes);
    std::vector<void *> all(static_cast<size_t>(size > 0 ? size : 0));
    if (size > 0)
        linklist_makearray(p->boxes, all.data(), size);
    std::vector<t_object *> moved;
    for (void *b : all)
        if (b && jpatcher_box_checktemp(patcher, static_cast<t_object *>(b)))
            moved.push_back(static_cast<t_object *>(b));
    // Moved one at a time, each goes to the front of its layer: the
    // background boxes first, then the foreground, the moved ones of each in
    // front in their present order. Where the list is in that order already
    // (a selection brought to the front twice), nothing moves and no view is
    // told: each move would look for its box along the whole list.
    std::vector<void *> after;
    after.reserve(all.size());
    for (int pass = 0; pass < 4; pass++) {
        const bool background = pass < 2, marked = pass % 2 == 1;
        for (void *b : all)
            if (b && (jb(static_cast<t_object *>(b))->background != 0) == background &&
                (jpatcher_box_checktemp(patcher, static_cast<t_object *>(b)) != 0) == marked)
                after.push_back(b);
    }
    jpatcher_box_poptemp(patcher);
    if (after == all)
        return moved.empty() ? -1 : 0;
    // A walk of the list under way: each move waits for its end.
    if (linklist_isiterating(p->boxes) || after.size() != all.size()) {
        for (t_object *b : moved)
            jbox_bringtofront(b);
        return 0;
    }
    // The list takes that order at once, as each move would look for its
    // box from the list's front (a paste of thousands was quadratic), and a
    // sort by rank asks a table twice for every comparison; a list that
    // cannot take it so is sorted. The views hear of each moved box as
    // before, in order.
    if (linklist_reorder(p->boxes, after.data(), static_cast<t_atom_long>(after.size())) != 0) {
        std::unordered_map<void *, size_t> rank;
        rank.reserve(after.size());
        for (size_t i = 0; i < after.size(); i++)
            rank.emplace(after[i], i);
        s_rank = &rank;
        linklist_sort(p->boxes,
                      [](void *a, void *b) -> t_atom_long { return s_rank->at(a) <= s_rank->at(b); });
        s_rank = nullptr;
    }
    for (t_object *b : moved)
        zorder(p, b);
    return 0;
}

// ---------------------------------------------------------------- drag and drop

long jbox_acceptsdrag(t_object *box, t_object *drag, t_object *view)
{
    if (!box || object_isnogood(box))
        return 0;
    const long locked = view ? static_cast<long>(object_attr_getlong(view, sym("locked"))) : 0;
    t_object *target = jbox_get_dragtarget(box, static_cast<char>(locked ? 1 : 0));
    if (locked) {
        if (target && zgetfn(target, sym("acceptsdrag_locked")))
            return reinterpret_cast<t_atom_long>(
                object_method(target, sym("acceptsdrag_locked"), drag, view));
        return 0;
    }
    const t_patcher_drag_services *t = s_drag.get();
    if (t && t->acceptsdrag_roles) {
        const long answer = t->acceptsdrag_roles(box, target, drag, view);
        if (answer >= 0)
            return answer;
    }
    if (target && zgetfn(target, sym("acceptsdrag_unlocked")))
        return reinterpret_cast<t_atom_long>(object_method(target, sym("acceptsdrag_unlocked"), drag, view));
    return 0;
}

void jbox_dragenter(t_object *box, t_object *, t_object *)
{
    if (!box || object_isnogood(box))
        return;
    jb(box)->draghilite = 1;
    patcherseam_box_redrawkind(box, 2);
}

void jbox_dragexit(t_object *box, t_object *, t_object *)
{
    if (!box || object_isnogood(box))
        return;
    jb(box)->draghilite = 0;
    patcherseam_box_redrawkind(box, 2);
}

void jbox_dragmove(t_object *, t_object *, t_object *) {}

long jbox_dragdrop(t_object *box, t_object *drag, t_object *view)
{
    if (!box || object_isnogood(box))
        return 0;
    jb(box)->dropview = view;
    const t_patcher_drag_services *t = s_drag.get();
    const long freed = (t && t->drop_process) ? t->drop_process(drag, box, sym("dropaction")) : 0;
    // A box the action freed is gone: nothing of it may be touched.
    if (freed)
        return 0;
    jb(box)->draghilite = 0;
    patcherseam_box_redrawkind(box, 2);
    jb(box)->dropview = nullptr;
    return 0;
}

long jbox_boxcontextmenu(t_object *box, t_object *view)
{
    if (!box || object_isnogood(box))
        return 0;
    const t_patcher_drag_services *t = s_drag.get();
    return (t && t->contextmenu) ? t->contextmenu(box, view) : 0;
}

long jbox_contextitems_add(t_jbox_contextitems *items, const char *text, const char *shortcut, long checked)
{
    if (!items || !text || items->count < 0 || items->count >= JBOX_CONTEXTITEMS_MAX)
        return -1;
    const long i = items->count++;
    items->text[i] = gensym(text);
    items->shortcut[i] = shortcut && *shortcut ? gensym(shortcut) : nullptr;
    items->checked[i] = checked ? 1 : 0;
    return 0;
}

method jbox_order_boxmethod(t_symbol *name)
{
    struct Entry {
        const char *name;
        method fn;
    };
    static const Entry k_entries[] = {
        {"orderafter", jp_method(jbox_orderafter)},
        {"orderbefore", jp_method(jbox_orderbefore)},
        {"orderincrement", jp_method(jbox_orderincrement)},
        {"orderdecrement", jp_method(jbox_orderdecrement)},
        {"bringtofront", jp_method(jbox_bringtofront)},
        {"bringforward", jp_method(jbox_bringforward)},
        {"sendtoback", jp_method(jbox_sendtoback)},
        {"sendbackward", jp_method(jbox_sendbackward)},
        {"canmoveforward", jp_method(jbox_canmoveforward)},
        {"canmovebackward", jp_method(jbox_canmovebackward)},
        {"acceptsdrag", jp_method(jbox_acceptsdrag)},
        {"dragenter", jp_method(jbox_dragenter)},
        {"dragexit", jp_method(jbox_dragexit)},
        {"dragmove", jp_method(jbox_dragmove)},
        {"dragdrop", jp_method(jbox_dragdrop)},
        {"boxcontextmenu", jp_method(jbox_boxcontextmenu)},
    };
    if (!name)
        return nullptr;
    for (const Entry &e : k_entries)
        if (name == gensym(e.name))
            return e.fn;
    return nullptr;
}

} // extern "C"

#include "model/cords/cordroute.h"
#include "model/undo/jpatcher_editops.h"

extern "C" void jpatcher_edits_init(void)
{
    jpatchercontroller_editops_init();
    static bool s_patcher_done = false, s_cord_done = false;
    if (!s_patcher_done && s_jpatcher_class) {
        s_patcher_done = true;
        class_replacemethod(s_jpatcher_class, jp_method(jpatcher_bringtofront), "bringtofront", A_GIMME, 0);
    }
    // Messages go into a class before any instance exists: an object keeps
    // the message list it was made with, and adding to it later reallocates
    // it under the instances already made. So the cord class is made here,
    // with the patcher class, rather than when the first cord is routed.
    if (!s_cord_done) {
        jpatchline_initclass();
        if (t_kivclass *c = class_findbyname(gensym("nobox"), gensym("jpatchline"))) {
            s_cord_done = true;
            class_replacemethod(c, jp_method(jpatchline_route), "route", A_CANT, 0);
            class_replacemethod(c, jp_method(jpatchline_movementcost), "movementcost", A_CANT, 0);
        }
    }
}
