// Creating, removing and connecting boxes and patch cords as undoable edits.
// Creation records the removal of the new boxes as its undo and their
// dictionaries (boxes before cords) as its redo; removal records the boxes
// with their cords so that undo makes them again in their places; cords are
// recorded as dictionaries and removed by moniker.

#include "model/undo/jpatcher_editops.h"

#include "kernel/seams/seam_table.h"

#include "model/boxes/jbox_order.h"
#include "model/cords/jpatcher_connect.h"
#include "model/document/jpatcher_paste.h"
#include "model/editing/autoconnect.h"
#include "model/editing/boxgroup_edits.h"
#include "model/editing/clipboard_edits.h"
#include "model/editing/dependency_hooks.h"
#include "model/editing/geometry.h"
#include "model/editing/snapshot_edits.h"
#include "model/editing/stacking_edits.h"
#include "model/editing/textentry.h"
#include "model/patcher/docs_seams.h"
#include "model/patcher/jpatcher_internal.h"
#include "model/periphery/objectcollection.h"
#include "model/periphery/prototypes_templates.h"
#include "model/undo/attr_edits.h"
#include "model/undo/jpatchercontroller_messages.h"

#include "kiv_jbox.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_outlets.h"
#include "model/undo/controller_local.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

using jplocal::patcher_of;
using jplocal::replaying;

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_seam_table<t_editops_services> s_services;

// The table may be null and so may any entry in it, so callers test both and skip the step when
// either is missing.
const t_editops_services *services()
{
    return s_services.get();
}

// True while the undo manager is reading a log file. Selecting, scrolling and keeping boxes in
// view are held back then. A controller without an undo manager counts as not loading.
bool loading(t_jpatchercontroller *x)
{
    return x->undomanager && undomanager_inside_loadfromlogfile(x->undomanager) != 0;
}

// The translation of a transaction key, else the key itself.
std::string transaction_text(t_symbol *key)
{
    const char *text = nullptr;
    if (localize_lookupstring(sym("transactions"), key, &text) == 0 && text)
        return text;
    return key->name;
}

// Atoms that name no box in the patcher are dropped, so the result can be shorter than argc; a
// null argv gives an empty list. Code that goes on to pass atoms should rebuild them from this
// list with as_atoms, so that count and array agree.
std::vector<t_object *> resolve_boxes(t_object *patcher, long argc, t_atom *argv)
{
    std::vector<t_object *> out;
    for (long i = 0; argv && i < argc; i++)
        if (t_object *b = jpatcher_boxfromatom(patcher, argv + i))
            out.push_back(b);
    return out;
}

std::vector<t_atom> as_atoms(const std::vector<t_object *> &objs)
{
    std::vector<t_atom> out(objs.size());
    for (size_t i = 0; i < objs.size(); i++)
        atom_setobj(&out[i], objs[i]);
    return out;
}

// The class test matters because callers cast the result to t_jpatchline and read its outlet. A
// non-object atom, an unresolved moniker or an object of another class gives null.
t_object *resolve_cord(t_object *patcher, const t_atom *a)
{
    if (!a || atom_gettype(a) != A_OBJ)
        return nullptr;
    t_object *o = jpatcher_objectformoniker(patcher, static_cast<t_object *>(atom_getobj(a)));
    if (!o || object_isnogood(o) || object_classname(o) != sym("jpatchline"))
        return nullptr;
    return o;
}

// A null cord, or a cord that has no outlet, is passed over.
void notify_outlet(t_object *cord)
{
    if (cord)
        if (t_outlet *o = reinterpret_cast<t_jpatchline *>(cord)->outlet)
            outlet_notify(o);
}

// Both invocations are built from live cords, so this must run after the cords are connected and
// inside an open transaction; with no current command nothing is recorded. The undo removes the
// cords and the redo makes them again.
void record_newlines(t_jpatchercontroller *x, std::vector<t_object *> &cords)
{
    t_undoable_command *cmd = x->command;
    if (!cmd || cords.empty())
        return;
    const long n = static_cast<long>(cords.size());
    if (t_invocation *undo = jpatchercontroller_create_removelines_invocation(x, n, cords.data()))
        undoable_command_add_undo_invocation(cmd, undo, nullptr, nullptr);
    if (t_invocation *redo = jpatchercontroller_create_newlines_invocation(x, n, cords.data()))
        undoable_command_add_do_invocation(cmd, redo, nullptr, nullptr);
}

// The smallest rectangle that covers the boxes, using the rect named by kind. Boxes without such a
// rect are skipped, and if none has one the result is all zeros. For {10,10,50,20} and
// {40,5,100,20}, right is 140 and bottom is 30, which gives {10,5,130,25}.
t_rect span_of(const std::vector<t_object *> &boxes, t_symbol *kind)
{
    t_rect span = {0, 0, 0, 0};
    bool first = true;
    for (t_object *b : boxes) {
        t_rect r;
        if (jbox_get_rect_for_sym(b, kind, &r) != 0)
            continue;
        if (first) {
            span = r;
            first = false;
            continue;
        }
        // The far edges are worked out before span.x and span.y change, because they are sums of
        // the old origin and the old size.
        const double right = std::max(span.x + span.width, r.x + r.width);
        const double bottom = std::max(span.y + span.height, r.y + r.height);
        span.x = std::min(span.x, r.x);
        span.y = std::min(span.y, r.y);
        span.width = right - span.x;
        span.height = bottom - span.y;
    }
    return span;
}

// Shifts the boxes by the same amount, so their arrangement is kept. A zero shift returns early
// and sets no rects.
void move_boxes(const std::vector<t_object *> &boxes, t_symbol *kind, double dx, double dy)
{
    if (dx == 0 && dy == 0)
        return;
    for (t_object *b : boxes) {
        t_rect r;
        if (jbox_get_rect_for_sym(b, kind, &r) != 0)
            continue;
        r.x += dx;
        r.y += dy;
        jbox_set_rect_for_sym(b, kind, &r);
    }
}

// The comparisons are strict, so rectangles that merely share an edge do not intersect: with a
// from x 0 to 10 and b starting at x 10, the test 10 < 10 fails.
bool intersects(const t_rect &a, const t_rect &b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Views are sent several messages that they need not implement, so the method is looked up before
// the call is made.
bool answers(t_object *o, const char *msg)
{
    return o && !object_isnogood(o) && zgetfn(o, sym(msg));
}

// Sends the patcher "newobject" with each dictionary atom, in order. The
// boxes are made as one paste of a "boxes" list (which makes each the same
// way), so that each new box checks its id against the paste's table of the
// patcher's boxes instead of a walk of the box list: making n boxes then
// grows with n, not n squared.
void make_boxes(t_object *patcher, long argc, t_atom *argv)
{
    // Atoms that are not objects, or that hold a null object, are left out here, so the paste sees
    // real dictionaries alone.
    std::vector<t_atom> entries;
    for (long i = 0; i < argc; i++)
        if (atom_gettype(argv + i) == A_OBJ && atom_getobj(argv + i))
            entries.push_back(argv[i]);
    if (entries.empty())
        return;
    t_dictionary *doc = dictionary_new();
    if (!doc || dictionary_appendatoms_flags(doc, sym("boxes"), static_cast<long>(entries.size()),
                                             entries.data(), DICTIONARY_ENTRY_FLAG_REF) != 0) {
        // Without room for the list, one box at a time.
        if (doc)
            object_free(doc);
        for (t_atom &a : entries) {
            t_atom rv;
            atom_setobj(&rv, nullptr);
            jpatcher_newobject(patcher, sym("newobject"), 1, &a, &rv);
        }
        return;
    }
    // The entries stay the caller's: the list only refers to them.
    jpatcher_pastefromdictionary(patcher, doc);
    object_free(doc);
}

// Sends the patcher "newpatchline" with each dictionary atom, as one paste
// of a "lines" list, so that each cord is checked against one index of the
// patcher's cords instead of a walk of the cord list. The cords made, in
// order; *result is 0 when every dictionary made a cord, else -1.
std::vector<t_object *> make_cords(t_object *patcher, long argc, t_atom *argv, t_atom_long *result)
{
    std::vector<t_atom> entries;
    for (long i = 0; i < argc; i++)
        if (atom_gettype(argv + i) == A_OBJ && atom_getobj(argv + i))
            entries.push_back(argv[i]);
    std::vector<t_object *> made;
    *result = -1;
    if (entries.empty())
        return made;
    // The list is read directly to tell new cords from old ones after the paste. Without it the
    // cords are made one at a time, where each call hands its cord back.
    t_linklist *lines = reinterpret_cast<t_jpatcher *>(patcher)->lines;
    t_dictionary *doc = dictionary_new();
    if (!lines || !doc ||
        dictionary_appendatoms_flags(doc, sym("lines"), static_cast<long>(entries.size()), entries.data(),
                                     DICTIONARY_ENTRY_FLAG_REF) != 0) {
        if (doc)
            object_free(doc);
        for (t_atom &a : entries) {
            t_atom rv;
            atom_setobj(&rv, nullptr);
            *result = jpatcher_newpatchline(patcher, sym("newpatchline"), 1, &a, &rv);
            if (auto *cord = static_cast<t_object *>(atom_getobj(&rv)))
                made.push_back(cord);
        }
        return made;
    }
    // New cords join the front of the cord list.
    t_object *before = static_cast<t_object *>(linklist_getindex(lines, 0));
    jpatcher_pastefromdictionary(patcher, doc);
    object_free(doc);
    std::vector<t_object *> front;
    const t_atom_long n = linklist_getsize(lines);
    if (n > 0) {
        std::vector<t_atom> all(static_cast<size_t>(n));
        const t_atom_long got = linklist_makeatomarray(lines, n, all.data());
        // Collects cords from the front until it meets the one that was first before the paste. If
        // the list was empty then, before is null and the whole list counts as new.
        for (t_atom_long i = 0; i < got; i++) {
            auto *c = static_cast<t_object *>(atom_getobj(&all[static_cast<size_t>(i)]));
            if (c == before)
                break;
            front.push_back(c);
        }
    }
    // The front of the list runs newest first, so it is reversed into creation order. With [B, A]
    // before and X then Y pasted, the list is [Y, X, B, A], front is Y, X and made is X, Y.
    made.assign(front.rbegin(), front.rend());
    // Each dictionary that made no cord was refused with a message.
    *result = made.size() == entries.size() ? 0 : -1;
    return made;
}

} // namespace

extern "C" {

void editops_services_set(const t_editops_services *s)
{
    s_services.set(s);
}

// ---------------------------------------------------------------- new boxes

t_atom_long jpatchercontroller_newobjects_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    t_object *patcher = patcher_of(x);
    if (!patcher || argc < 1 || !argv)
        return -1;
    // The first atom carries the JPC_NEW_ flags and the rest are box dictionaries, so an argc of 3
    // means two boxes and the plural transaction name.
    const long flags = static_cast<long>(atom_getlong(argv));
    const bool replay = replaying(x);
    // Saved before any box is made, because processnewobjects may deselect everything and select
    // the new boxes before its autoconnect step runs.
    if (flags & JPC_NEW_AUTOCONNECT)
        jpatchercontroller_saveselections(x);
    const long nboxes = argc - 1;
    // During undo or redo no transaction is opened here, and the matching end below is skipped on
    // the same test. The two must stay paired.
    if (!replay)
        jpatchercontroller_begintransaction_localized(x, sym(nboxes == 1 ? "insertobject" : "insertobjects"));
    // The log is how processnewobjects learns which boxes were made, through
    // jpatcher_getnewobjects. It must be started before make_boxes and stay open until processing
    // is done.
    jpatcher_beginlognewobjects(patcher);
    make_boxes(patcher, argc - 1, argv + 1);
    jpatchercontroller_processnewobjects(x, x->view, flags);
    jpatchercontroller_freesavedselections(x);
    // With keepnewobjects set the log is left open for jpatchercontroller_createobject, which
    // reads its box from it and then ends it.
    if (!x->keepnewobjects)
        jpatcher_endlognewobjects(patcher);
    if (!replay)
        return jpatchercontroller_endtransaction(x);
    return x->keepnewobjects ? -1 : 0;
}

// Packs the arguments into the atom list that newobjects_imp expects, flags first. A negative
// count is taken as 0, and slots left unfilled because dictionaries is null hold no object, so
// make_boxes skips them.
t_atom_long jpatchercontroller_newobjects(t_jpatchercontroller *x, long flags, long count,
                                          t_atom *dictionaries)
{
    std::vector<t_atom> av(static_cast<size_t>(count > 0 ? count : 0) + 1);
    atom_setlong(av.data(), flags);
    for (long i = 0; i < count && dictionaries; i++)
        av[static_cast<size_t>(i) + 1] = dictionaries[i];
    return jpatchercontroller_newobjects_imp(x, sym("newobjects"), static_cast<long>(av.size()), av.data());
}

// Makes one box through the same undoable path as newobjects and returns it, or null if none was
// made. The box comes out of the new-object log, since newobjects itself returns only a status.
t_object *jpatchercontroller_createobject(t_jpatchercontroller *x, t_dictionary *box, long flags)
{
    t_object *patcher = patcher_of(x);
    if (!patcher || !box)
        return nullptr;
    t_dictionary *wrapper = dictionary_new();
    if (!wrapper)
        return nullptr;
    dictionary_appenddictionary(wrapper, sym("box"), reinterpret_cast<t_object *>(box));
    t_atom entry;
    atom_setobj(&entry, wrapper);
    // The old value is put back afterwards, so a call made while keepnewobjects is already set
    // leaves it set.
    const t_atom_long keep = x->keepnewobjects;
    x->keepnewobjects = 1;
    jpatchercontroller_newobjects(x, flags, 1, &entry);
    long n = 0;
    t_atom *made = nullptr;
    t_object *result = nullptr;
    if (jpatcher_getnewobjects(patcher, &n, &made) == 0 && made) {
        if (n > 0)
            result = static_cast<t_object *>(atom_getobj(made));
        // The atom array from jpatcher_getnewobjects belongs to the caller and is released here;
        // the boxes it points to are not affected.
        sysmem_freeptr(made);
    }
    x->keepnewobjects = keep;
    jpatcher_endlognewobjects(patcher);
    // The caller keeps its dictionary: take it out before the wrapper goes.
    dictionary_chuckentry(wrapper, sym("box"));
    object_free(wrapper);
    return result;
}

// Gives the boxes one and the same top left corner and leaves their sizes alone. Unlike
// move_boxes, it does not keep their spacing, so several boxes end up stacked.
void jpatchercontroller_assignboxposition(t_jpatchercontroller *, long count, t_atom *boxes, t_symbol *kind,
                                          double px, double py)
{
    for (long i = 0; boxes && i < count; i++) {
        auto *b = static_cast<t_object *>(atom_getobj(boxes + i));
        t_rect r;
        if (!b || jbox_get_rect_for_sym(b, kind, &r) != 0)
            continue;
        r.x = px;
        r.y = py;
        jbox_set_rect_for_sym(b, kind, &r);
    }
}

// Finishes the boxes in the new-object log: attributes and selection, stacking order, widths,
// prototype, position, connections, then the undo record. Recording comes after the steps that
// change the boxes, so that the saved dictionaries hold their final state. It returns -1 on every
// path, so the result says nothing about success.
long jpatchercontroller_processnewobjects(t_jpatchercontroller *x, t_object *view, long flags)
{
    t_object *patcher = patcher_of(x);
    if (!patcher)
        return -1;
    const bool load = loading(x);
    const bool replay = replaying(x);
    // Undo and redo scroll to the boxes even without the flag, so the user sees what came back.
    // Reading a log file never scrolls.
    const bool scroll = !load && (replay || (flags & JPC_NEW_SCROLL));
    // A null cmd switches off the recording step near the end; the other steps still run.
    t_undoable_command *cmd = (flags & JPC_NEW_NORECORD) ? nullptr : x->command;
    long n = 0;
    t_atom *atoms = nullptr;
    if (jpatcher_getnewobjects(patcher, &n, &atoms) != 0 || !atoms || n <= 0) {
        if (atoms)
            sysmem_freeptr(atoms);
        // The request to edit the next box is good for one creation, so it is dropped even when no
        // box was made. Otherwise it would apply to some later, unrelated box.
        x->autoeditnextbox = 0;
        return -1;
    }
    std::vector<t_object *> boxes;
    for (long i = 0; i < n; i++)
        boxes.push_back(static_cast<t_object *>(atom_getobj(atoms + i)));
    // Text editing starts for a single new box of one of these three classes. The selection step
    // is then skipped, and the box is opened for editing at the very end.
    bool textedit = false;
    if (x->autoeditnextbox && n == 1) {
        t_symbol *cls = object_classname(boxes[0]);
        textedit = cls == sym("newobj") || cls == sym("message") || cls == sym("comment");
    }
    const bool presentation = view && object_attr_getlong(view, sym("presentation")) != 0;
    if (view) {
        // In a view that shows the presentation, new boxes are given the presentation attribute.
        // This is left out on undo and redo.
        if (!replay && presentation) {
            t_atom on;
            atom_setlong(&on, 1);
            jpatchercontroller_setattr(x, n, atoms, sym("presentation"), -1, 1, &on);
        }
        if ((flags & JPC_NEW_SELECT) && !load && !textedit && !object_attr_getlong(view, sym("locked"))) {
            if (answers(view, "deselectall"))
                object_method(view, sym("deselectall"));
            // A view that takes the whole batch gets it in one message; otherwise the boxes are
            // selected one by one.
            if (answers(view, "selectboxes"))
                object_method(view, sym("selectboxes"), reinterpret_cast<void *>(n), atoms);
            else if (answers(view, "selectbox"))
                for (t_object *b : boxes)
                    object_method(view, sym("selectbox"), b);
        }
    }
    if ((flags & JPC_NEW_BRINGTOFRONT) && !replay)
        jpatcher_bringtofront(patcher, sym("bringtofront"), n, atoms);
    const t_editops_services *t = services();
    // Both rects are handled because a box in the presentation has a width of its own there.
    if ((flags & JPC_NEW_FIXWIDTH) && t && t->fixwidth)
        for (t_object *b : boxes) {
            t->fixwidth(x, b, sym("patching_rect"));
            if (jbox_get_presentation(b))
                t->fixwidth(x, b, sym("presentation_rect"));
        }
    if ((flags & JPC_NEW_PROTOTYPE) && x->prototypename && x->prototypename != sym("")) {
        for (t_object *b : boxes)
            jbox_set_prototypename(b, x->prototypename);
        // The prototype name also serves one creation: it goes to the boxes of this batch and is
        // then cleared, so the next box does not inherit it.
        x->prototypename = nullptr;
    }
    if ((flags & JPC_NEW_RECENT) && t && t->collection_addobject) {
        t_symbol *ns = reinterpret_cast<t_jpatcher *>(patcher)->classnamespace;
        for (t_object *b : boxes)
            t->collection_addobject(sym("recent"), ns, b);
    }
    const bool keepinview = (flags & JPC_NEW_KEEPINVIEW) && !load;
    // Placement works on the rect that the view is showing, presentation or patching. Without a
    // view none of these steps runs, and the boxes keep the places their dictionaries gave them.
    if (view && (keepinview || (flags & (JPC_NEW_PASTEOFFSET | JPC_NEW_ASSIGNPOSITION)) || scroll)) {
        t_symbol *kind = sym(presentation ? "presentation_rect" : "patching_rect");
        t_rect span = span_of(boxes, kind);
        if (keepinview && answers(view, "getvisiblecanvasrect")) {
            t_rect visible = {0, 0, 0, 0};
            object_method(view, sym("getvisiblecanvasrect"), &visible);
            t_pt off = {0, 0};
            jpatcher_getoffset(patcher, &off);
            // An offset beyond the visible area, or less than 50 from its right or bottom edge, is
            // reset to 15, 15. With a visible rect of {0,0,800,600}, an x of 760 is over 750 and
            // triggers the reset.
            if (off.x > visible.x + visible.width - 50 || off.y > visible.y + visible.height - 50) {
                jpatcher_setoffset(patcher, 15, 15);
                off = {15, 15};
            }
            // Boxes that already show in part are left alone. Otherwise the group's corner goes to
            // the visible corner plus the offset: with visible at 100, 200 and an offset of 15, 15
            // it lands at 115, 215.
            if (!intersects(span, visible)) {
                const double dx = visible.x - span.x + off.x, dy = visible.y - span.y + off.y;
                move_boxes(boxes, kind, dx, dy);
                span.x += dx;
                span.y += dy;
            }
        }
        // Puts the group's corner exactly on the patcher's offset, whatever the step above did.
        // The offset is read again because that step may have reset it.
        if (flags & JPC_NEW_PASTEOFFSET) {
            t_pt off = {0, 0};
            jpatcher_getoffset(patcher, &off);
            move_boxes(boxes, kind, off.x - span.x, off.y - span.y);
            span.x = off.x;
            span.y = off.y;
        }
        // The span was shifted along with the boxes above, so the view is asked to show where
        // those moves put them, not where they were made.
        if (scroll && answers(view, "scrollviewtoshow"))
            object_method(view, sym("scrollviewtoshow"), &span, reinterpret_cast<void *>(1));
        if (flags & JPC_NEW_ASSIGNPOSITION)
            jpatchercontroller_assignboxposition(x, n, atoms, kind, x->assignedx, x->assignedy);
    }
    // Collisions and automatic cords are dealt with once the boxes have been placed, since both
    // depend on the boxes being at their destination.
    if ((flags & JPC_NEW_AVOIDCOLLISIONS) && t && t->avoidcollisions)
        t->avoidcollisions(x, view, n, atoms);
    if ((flags & JPC_NEW_AUTOCONNECT) && t && t->autoconnect)
        t->autoconnect(x, n, atoms);
    if (cmd) {
        if (t_invocation *undo = jpatchercontroller_create_removeobjects_invocation(x, n, boxes.data()))
            undoable_command_add_undo_invocation(cmd, undo, nullptr, nullptr);
        // The paste offset flag is taken out of the saved flags. The dictionaries already hold the
        // places after the move, and a redo carrying the flag would move the boxes to whatever the
        // offset is by then.
        jpatchercontroller_saveboxes(x, cmd, cmd->dolist, flags & ~JPC_NEW_PASTEOFFSET, n, boxes.data());
    }
    if (view && textedit && answers(view, "begineditbox"))
        object_method(view, sym("begineditbox"), boxes[0]);
    sysmem_freeptr(atoms);
    x->autoeditnextbox = 0;
    return -1;
}

// ---------------------------------------------------------------- removing boxes

long jpatcher_debugger_holds(t_object *obj)
{
    const t_editops_services *t = services();
    // Answers 0 for a null object, and also when no debugger service is supplied, so boxes can
    // then be removed freely.
    return obj && t && t->msg_stack_contains_object && t->msg_stack_contains_object(obj) ? 1 : 0;
}

// One box whose object is held is enough to refuse the whole batch. The error is posted on that
// object, with the name of the edit in front, and -1 is returned.
long jpatchercontroller_checkdebugstack(t_jpatchercontroller *x, long count, t_atom *boxes, const char *name)
{
    for (t_object *b : resolve_boxes(patcher_of(x), count, boxes)) {
        t_object *held = jbox_get_object(b);
        if (jpatcher_debugger_holds(held)) {
            object_error(held, "%s: object in use by debugger", name ? name : "");
            return -1;
        }
    }
    return 0;
}

// Removes boxes by moniker or pointer atoms. Everything undo and redo need is captured while the
// boxes still exist, and only then is jpatcher_remove called.
t_atom_long jpatchercontroller_removeobjects_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    t_object *patcher = patcher_of(x);
    if (!patcher || argc < 1 || !argv)
        return -1;
    long refresh = 1;
    // A leading integer is the refresh choice and not a box: the list 0, box removes one box
    // without refreshing the saved dictionaries. Without it refresh is 1.
    if (atom_gettype(argv) == A_LONG) {
        refresh = static_cast<long>(atom_getlong(argv));
        argc--;
        argv++;
    }
    std::vector<t_object *> boxes = resolve_boxes(patcher, argc, argv);
    if (boxes.empty())
        return -1;
    t_symbol *key = sym(boxes.size() == 1 ? "removeobject" : "removeobjects");
    std::vector<t_atom> atoms = as_atoms(boxes);
    const long n = static_cast<long>(boxes.size());
    // Tested before the transaction is opened, so a refusal leaves nothing to close. A refusal
    // answers 0, while an empty or unresolved list answers -1.
    if (jpatchercontroller_checkdebugstack(x, n, atoms.data(), transaction_text(key).c_str()) != 0)
        return 0;
    const bool opened = !replaying(x);
    if (opened)
        jpatchercontroller_begintransaction_localized(x, key);
    // Groups are updated first, while the boxes are still there to be looked up.
    const t_editops_services *t = services();
    if (t && t->freegroup_withboxes)
        t->freegroup_withboxes(jpatcher_get_firstview(patcher), n, atoms.data());
    if (opened && x->command)
        if (t_invocation *redo = jpatchercontroller_create_removeobjects_invocation(x, n, boxes.data()))
            undoable_command_add_do_invocation(x->command, redo, nullptr, nullptr);
    t_atom_long result = -1;
    // A current command means that an undo or redo is running, and its existing lists are
    // refreshed. Otherwise the boxes are saved into the new command just opened.
    t_undoable_command *current = x->undomanager ? undomanager_currentcommand(x->undomanager) : nullptr;
    if (current) {
        // Undoing a creation (or redoing a deletion): the command, run the
        // other way, makes the boxes again as they are now.
        if (refresh) {
            // After an undo the next run is the redo, which reads dolist, so that list is
            // refreshed. After a redo it is the other way round, and undolist is refreshed.
            const bool undoing = undomanager_insideundo(x->undomanager) != 0;
            jpatchercontroller_refreshboxes(x, current, undoing ? current->dolist : current->undolist, 0x10,
                                            n, boxes.data());
        }
        result = jpatcher_remove(patcher, sym("remove"), n, atoms.data());
    } else if (x->command && jpatchercontroller_saveboxes(x, x->command, x->command->undolist, 0x10, n,
                                                          boxes.data()) == 0) {
        // Reached only when the boxes were saved successfully. If saving fails they stay in the
        // patcher and the result remains -1, since an undo could not bring them back.
        result = jpatcher_remove(patcher, sym("remove"), n, atoms.data());
    }
    if (opened)
        jpatchercontroller_endtransaction(x);
    return result;
}

t_atom_long jpatchercontroller_removeobjects(t_jpatchercontroller *x, long count, t_atom *boxes)
{
    return jpatchercontroller_removeobjects_imp(x, sym("removeobjects"), count, boxes);
}

// ---------------------------------------------------------------- cords

t_atom_long jpatchercontroller_newlines_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    t_object *patcher = patcher_of(x);
    if (!patcher || argc < 1 || !argv)
        return -1;
    const bool replay = replaying(x);
    // Here each atom is a cord, with no flags in front, so an argc of 1 gives the singular name.
    if (!replay)
        jpatchercontroller_begintransaction_localized(x, sym(argc < 2 ? "insertline" : "insertlines"));
    t_atom_long result = -1;
    std::vector<t_object *> made = make_cords(patcher, argc, argv, &result);
    // Outlets are notified once the whole batch exists, not after each cord.
    for (t_object *cord : made)
        notify_outlet(cord);
    if (x->view && !loading(x) && answers(x->view, "selectline"))
        for (t_object *c : made)
            object_method(x->view, sym("selectline"), c);
    // Recording follows the making because record_newlines builds both invocations from the
    // finished cords. A batch that made none leaves the transaction without commands from here.
    if (!replay) {
        record_newlines(x, made);
        jpatchercontroller_endtransaction(x);
    }
    return result;
}

// Atoms that resolve to no cord are ignored. If none resolves, the transaction is still opened and
// closed, but nothing is recorded or freed.
t_atom_long jpatchercontroller_removelines_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    t_object *patcher = patcher_of(x);
    if (!patcher || argc < 1 || !argv)
        return 0;
    std::vector<t_object *> cords;
    for (long i = 0; i < argc; i++)
        if (t_object *c = resolve_cord(patcher, argv + i))
            cords.push_back(c);
    const bool replay = replaying(x);
    if (!replay) {
        jpatchercontroller_begintransaction_localized(x,
                                                      sym(cords.size() < 2 ? "removeline" : "removelines"));
        // Both invocations must be built before the loop below frees the cords, since they are
        // made from the cords' own data.
        if (x->command && !cords.empty()) {
            const long n = static_cast<long>(cords.size());
            if (t_invocation *redo = jpatchercontroller_create_removelines_invocation(x, n, cords.data()))
                undoable_command_add_do_invocation(x->command, redo, nullptr, nullptr);
            if (t_invocation *undo = jpatchercontroller_create_newlines_invocation(x, n, cords.data()))
                undoable_command_add_undo_invocation(x->command, undo, nullptr, nullptr);
        }
    }
    for (t_object *c : cords) {
        // The outlet is read before the cord is freed, because the cord's memory is gone
        // afterwards. It is notified after the free, so that it sees its connections without this
        // cord.
        t_outlet *o = reinterpret_cast<t_jpatchline *>(c)->outlet;
        object_free(c);
        if (o)
            outlet_notify(o);
    }
    if (!replay)
        return jpatchercontroller_endtransaction(x);
    return 0;
}

t_atom_long jpatchercontroller_removelines(t_jpatchercontroller *x, long count, t_atom *cords)
{
    return jpatchercontroller_removelines_imp(x, sym("removelines"), count, cords);
}

// Attaches the loose end of a cord to an inlet. The arguments must be exactly a cord, a box and an
// inlet number, in that order; any other shape answers -1 before a transaction is opened.
t_atom_long jpatchercontroller_completeconnection_imp(t_jpatchercontroller *x, t_symbol *, long argc,
                                                      t_atom *argv)
{
    if (!patcher_of(x) || argc != 3 || !argv || atom_gettype(argv) != A_OBJ ||
        atom_gettype(argv + 1) != A_OBJ || atom_gettype(argv + 2) != A_LONG)
        return -1;
    auto *cord = static_cast<t_object *>(atom_getobj(argv));
    auto *box = static_cast<t_object *>(atom_getobj(argv + 1));
    const long inlet = static_cast<long>(atom_getlong(argv + 2));
    if (!cord || object_isnogood(cord) || object_classname(cord) != sym("jpatchline"))
        return -1;
    const bool opened = !replaying(x);
    if (opened)
        jpatchercontroller_begintransaction_localized(x, sym("connect"));
    const t_atom_long answer =
        jpatchline_completeconnection(reinterpret_cast<t_jpatchline *>(cord), box, inlet) != 0 ? -1 : 0;
    if (answer == 0) {
        // The cord is recorded once it is connected, because its dictionary needs both ends. When
        // the connection is refused, the transaction closes with nothing recorded.
        if (opened) {
            std::vector<t_object *> one{cord};
            record_newlines(x, one);
        }
        notify_outlet(cord);
    }
    if (opened)
        jpatchercontroller_endtransaction(x);
    return answer;
}

t_atom_long jpatchercontroller_completeconnection(t_jpatchercontroller *x, t_object *cord, t_object *box,
                                                  long inlet)
{
    t_atom av[3];
    atom_setobj(av, cord);
    atom_setobj(av + 1, box);
    atom_setlong(av + 2, inlet);
    return jpatchercontroller_completeconnection_imp(x, sym("completeconnection"), 3, av);
}

// Does nothing if the same cord already exists, so repeated calls add no duplicates or undo steps.
// It returns 0 on every path; a caller that must know whether the cord was made has to look it up.
t_kiv_err jpatchercontroller_connectobjects(t_jpatchercontroller *x, t_object *src, long outlet,
                                            t_object *dst, long inlet, t_symbol *name)
{
    t_object *patcher = patcher_of(x);
    if (!patcher || jpatcher_getpatchline(patcher, src, outlet, dst, inlet))
        return 0;
    if (!name || name == sym(""))
        name = sym("insertobject");
    jpatchercontroller_doconnectobj(patcher, src, outlet, dst, inlet, reinterpret_cast<void *>(1), 0, 0);
    // The cord is looked up again to find out whether the connection was made. The transaction is
    // opened after this test, so a refused connection leaves no empty undo step.
    t_object *cord = jpatcher_getpatchline(patcher, src, outlet, dst, inlet);
    if (replaying(x) || !cord)
        return 0;
    jpatchercontroller_begintransaction_localized(x, name);
    std::vector<t_object *> one{cord};
    record_newlines(x, one);
    jpatchercontroller_endtransaction(x);
    return 0;
}

t_kiv_err jpatchercontroller_doconnectobj(t_object *patcher, t_object *src, long outlet, t_object *dst,
                                          long inlet, void *unused, int16_t colorindex, int16_t hidden)
{
    return jpatcher_connectobj(patcher, src, outlet, dst, inlet, unused, colorindex, hidden);
}

} // extern "C"

// Installs the edit methods on the controller class and fills in the service tables used by the
// edits.
extern "C" void jpatchercontroller_editops_init(void)
{
    static bool s_done = false;
    t_kivclass *c = jpatchercontroller_class();
    if (s_done || !c)
        return;
    // Set once the class is known to exist, so a call that came too early can be repeated and
    // still take effect. Later calls do nothing.
    s_done = true;
    struct Entry {
        method fn;
        const char *name;
    };
    // These are registered as A_GIMME, so each function must take the controller, the message
    // symbol, argc and argv.
    const Entry entries[] = {
        {jp_method(jpatchercontroller_newobjects_imp), "newobjects"},
        {jp_method(jpatchercontroller_removeobjects_imp), "removeobjects"},
        {jp_method(jpatchercontroller_newlines_imp), "newlines"},
        {jp_method(jpatchercontroller_removelines_imp), "removelines"},
        {jp_method(jpatchercontroller_completeconnection_imp), "completeconnection"},
        {jp_method(jpatchercontroller_setattr_imp), "setattr"},
        {jp_method(jpatchercontroller_setpatcherattr_imp), "setpatcherattr"},
        {jp_method(jpatchercontroller_setglobalattr_imp), "setglobalattr"},
        {jp_method(jpatchercontroller_setparameterattr_imp), "setparameterattr"},
    };
    for (const Entry &e : entries)
        class_replacemethod(c, e.fn, e.name, A_GIMME, 0);
    jpatchercontroller_geometry_init(c);
    jpatchercontroller_textentry_init(c);
    jpatchercontroller_clipboard_init(c);
    jpatchercontroller_stacking_init(c);
    jpatchercontroller_boxgroups_init(c);
    jpatchercontroller_snapshots_init(c);
    jpatchercontroller_dependencies_init(c);
    jpatchercontroller_messages_init(c);
    jpatchercontroller_autoconnect_init();
    // Prototypes are the model's own too: applying one reads it through them.
    static const t_textentry_services s_prototypes = {
        .prototype_getdictionary = [](t_symbol *classname, t_symbol *name) -> t_dictionary * {
            t_dictionary *d = nullptr;
            return prototype_getdictionary(classname, name, &d) == 0 ? d : nullptr;
        },
        .prototype_getbinbuf = [](t_symbol *classname, t_symbol *name) -> t_binbuf * {
            if (!prototype_getnamed(classname, name))
                return nullptr;
            t_binbuf *b = nullptr;
            // A binbuf handed back along with an error is freed here, so the caller receives
            // either a complete one or null.
            if (prototype_getbinbuf(classname, name, &b) != 0 && b) {
                object_free(b);
                b = nullptr;
            }
            return b;
        },
    };
    // The table is static, so the pointer passed on stays valid after this function returns.
    textentry_services_set(&s_prototypes);
    // The object collection is the model's own: boxes made with the
    // "recent" flag join its "recent" list.
    static t_editops_services s_withcollection{};
    // Starts from the services already in force, so that entries supplied earlier survive; the two
    // assigned below replace whatever was there. With no earlier table the other entries stay null
    // and their steps are skipped.
    if (const t_editops_services *t = services())
        s_withcollection = *t;
    // So are the box groups that deleting boxes changes.
    s_withcollection.freegroup_withboxes = [](t_object *view, long count, t_atom *boxes) {
        patcherview_freegroup_withboxes(view, count, boxes);
    };
    s_withcollection.collection_addobject = [](t_symbol *collection, t_symbol *ns, t_object *box) {
        // A null or empty namespace is filed under "box".
        objectcollection_addobject(ns && ns->name[0] ? ns : sym("box"), collection, box);
    };
    editops_services_set(&s_withcollection);
}
