// Window, view and loadbang messages of the patcher. Until a view exists the
// window messages a patcher receives are recorded in its vis-message buffer
// (a list of [selector, arguments...] arrays) and replayed when the window
// opens, so that a document can set up its window before it has one.

#include "model/patcher/jpatcher_window.h"

#include "kernel/seams/seam_table.h"
#include "kernel/seams/windows_services.h"
#include "kiv_atomarray.h"
#include "kiv_fontinfo.h"
#include "kiv_jbox.h"
#include "kiv_linklist.h"
#include "kiv_obex.h"
#include "kiv_registry.h"
#include "kiv_sched.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_internal.h"
#include "model/patcher/jpatcher_traverse.h"
#include "model/patcher/patcher_seams.h"

namespace
{

// Opens a patcher's windows, passes window messages on to its views and runs the loadbang and
// closebang passes over its boxes. Opening goes through open_window: it asks the installed service
// table for a view when none owns a window, shows the views that do, then replays the recorded
// messages. The patcher's views list and pendingvis buffer are the shared state: m_window and
// m_selectbox act on the first view, or record while the list is empty.
// jpatcher_window_services_set has to run before the first opening, since without its makeview
// entry no view is made and the buffer keeps waiting.
t_seam_table<t_jpatcher_window_services> s_services;

t_jpatcher *jp(t_object *p)
{
    return reinterpret_cast<t_jpatcher *>(p);
}

t_symbol *S(const char *s)
{
    return gensym(s);
}

// With make false this only looks, and null simply means that nothing is recorded. With make true,
// null means that the list could not be allocated.
t_linklist *pending(t_object *patcher, bool make)
{
    t_jpatcher *x = jp(patcher);
    if (!x->pendingvis && make) {
        t_linklist *l = linklist_new();
        if (!l)
            return nullptr;
        linklist_flags(l, CONTAINER_FLAG_OWNED);
        // Kept in the obex too, so that a patcher freed before its window
        // ever opened frees its buffer with it.
        object_obex_store(patcher, gensym("##pendingvis##"), reinterpret_cast<t_object *>(l));
        // The field and the obex entry name the same list, so whoever takes the list away has to
        // clear both, as open_window does.
        x->pendingvis = reinterpret_cast<t_object *>(l);
    }
    return reinterpret_cast<t_linklist *>(x->pendingvis);
}

// The selector becomes atom 0 and the arguments follow: "window flags nogrow" is kept as [window,
// flags, nogrow]. The replay reads it back as selector "window" with 3 - 1 = 2 arguments. If the
// list or the array cannot be allocated, the message is dropped.
void record(t_object *patcher, t_symbol *s, long argc, t_atom *argv)
{
    t_linklist *l = pending(patcher, true);
    if (!l)
        return;
    t_atomarray *a = atomarray_new(0, nullptr);
    if (!a)
        return;
    t_atom head;
    atom_setsym(&head, s);
    atomarray_appendatom(a, &head);
    if (argc > 0)
        atomarray_appendatoms(a, argc, argv);
    linklist_append(l, a);
}

t_object *first_view(t_object *patcher)
{
    t_linklist *views = jp(patcher)->views;
    return views ? static_cast<t_object *>(linklist_getindex(views, 0)) : nullptr;
}

bool owns_window(t_object *view)
{
    return view && object_attr_getlong(view, S("viewownswindow")) != 0;
}

// The count is read once before the loop, so a view that f appends to the list is not visited in
// the same round.
template <class F> void each_view(t_object *patcher, F &&f)
{
    t_linklist *views = jp(patcher)->views;
    const long n = views ? long(linklist_getsize(views)) : 0;
    for (long i = 0; i < n; i++)
        if (auto *v = static_cast<t_object *>(linklist_getindex(views, i)))
            f(v);
}

// check chooses between "vis" and "makevisible" and decides whether views are asked to move back
// onto a display. The answer is the first view in the list, which need not be one that owns a
// window, or null if there is still none.
t_object *open_window(t_object *patcher, bool check)
{
    // A view that owns no window does not count here, so a patcher shown only inside a box still
    // gets a window view. The pointer makeview returns is not used: the steps below find the new
    // view through the views list.
    bool has_window = false;
    each_view(patcher, [&](t_object *v) { has_window = has_window || owns_window(v); });
    if (!has_window)
        jpatcher_window_makeview(patcher, nullptr, 0);
    // The window views are shown and brought to the front: a second "vis"
    // raises the window already open.
    each_view(patcher, [&](t_object *v) {
        if (owns_window(v) && zgetfn(v, S("vis")))
            object_method(v, check ? S("vis") : S("makevisible"));
    });
    // The buffer is replayed only into a view; without one it waits.
    if (first_view(patcher))
        if (t_linklist *l = pending(patcher, false)) {
            // The buffer is detached before the replay because the replayed messages go to this
            // same patcher. One that records again then starts a new buffer instead of growing the
            // list being walked. The obex entry has to go as well, since this function frees the
            // list itself.
            jp(patcher)->pendingvis = nullptr;
            object_obex_chuck(patcher, gensym("##pendingvis##"));
            const long n = long(linklist_getsize(l));
            for (long i = 0; i < n; i++) {
                auto *a = static_cast<t_atomarray *>(linklist_getindex(l, i));
                long ac = 0;
                t_atom *av = nullptr;
                // An empty array, or one that does not begin with a symbol, has no selector to
                // send and is passed over.
                if (atomarray_getatoms(a, &ac, &av) == 0 && ac > 0 && atom_gettype(av) == A_SYM)
                    object_method_typed(patcher, atom_getsym(av), ac - 1, av + 1, nullptr);
            }
            object_free(l);
        }
    if (check)
        each_view(patcher, [](t_object *v) {
            if (zgetfn(v, S("moveifoffdisplay")))
                object_method(v, S("moveifoffdisplay"));
        });
    patcherseam_patchernotify(patcher, S("vis"));
    // Only a patcher without a box, so not a subpatcher held by one, is added to the workspace.
    // This runs at each opening, also when no view could be made.
    if (!jp(patcher)->workspacedisabled && !jp(patcher)->box)
        patcherseam_workspace_addclient(patcher);
    return first_view(patcher);
}

// ---------------------------------------------------------------- messages

void m_vis(t_object *x)
{
    open_window(x, true);
}

// This is the signature defer_low calls; the symbol and arguments go unused because m_front passes
// none.
void m_front_deferred(t_object *x, t_symbol *, short, t_atom *)
{
    open_window(x, true);
}

void m_frontnocheck_deferred(t_object *x, t_symbol *, short, t_atom *)
{
    open_window(x, false);
}

// m_vis opens the window before it returns, while this puts the opening at the end of the
// low-priority queue. A caller therefore cannot count on a view existing right after "front".
void m_front(t_object *x)
{
    defer_low(x, jp_method(m_front_deferred), nullptr, 0, nullptr);
}

void m_frontnocheck(t_object *x)
{
    defer_low(x, jp_method(m_frontnocheck_deferred), nullptr, 0, nullptr);
}

long take_first_window(t_object *window, void *data)
{
    *static_cast<t_object **>(data) = window;
    return 1;
}

void m_select_deferred(t_object *x, t_symbol *, short, t_atom *)
{
    jpatcher_doselect(x);
}

void m_select(t_object *x)
{
    defer_low(x, jp_method(m_select_deferred), nullptr, 0, nullptr);
}

// The owner has to be in place before the window is shown: an existing view gets it as an
// attribute, a new one receives it while being made.
void m_ownervis(t_object *x, t_object *owner)
{
    t_object *view = first_view(x);
    if (view)
        object_attr_setobj(view, S("owner"), owner);
    else
        jpatcher_window_makeview(x, owner, 0);
    open_window(x, true);
}

// For a subpatcher, its box comes first if it has an "editobject" method; the window opens only
// when there is no such box.
void m_editobject(t_object *x)
{
    t_object *box = jp(x)->box;
    if (box && zgetfn(box, S("editobject")))
        object_method(box, S("editobject"));
    else
        open_window(x, true);
}

t_object *m_makeview(t_object *x, t_object *owner)
{
    return jpatcher_window_makeview(x, owner, 0);
}

t_object *m_getboxview(t_object *x)
{
    return jpatcher_window_makeview(x, nullptr, 1);
}

// Answers 1 only for a patcher whose box holds a bpatcher; a top-level patcher has no box and
// answers 0. Comparing pointers is enough because gensym gives one symbol per name.
long m_candisplayview(t_object *x)
{
    t_object *box = jp(x)->box;
    t_object *held = box ? reinterpret_cast<t_jbox *>(box)->heldobject : nullptr;
    return held && object_classname(held) == S("bpatcher") ? 1 : 0;
}

t_object *m_getnthview(t_object *x, long index)
{
    t_linklist *views = jp(x)->views;
    return (views && index >= 0) ? static_cast<t_object *>(linklist_getindex(views, index)) : nullptr;
}

// A leading integer picks one view, counted from 0: "view 1 zoomfactor 2" sends "zoomfactor" with
// the argument 2 to the second view. Without the integer, or with a negative one, the message goes
// to each view. An index past the last view sends nothing.
void m_view(t_object *x, t_symbol *, long argc, t_atom *argv)
{
    long index = -1;
    if (argc > 0 && atom_gettype(argv) == A_LONG) {
        index = long(atom_getlong(argv));
        argc--;
        argv++;
    }
    if (argc < 1 || atom_gettype(argv) != A_SYM)
        return;
    t_symbol *sel = atom_getsym(argv);
    if (index >= 0) {
        if (t_object *v = m_getnthview(x, index))
            object_method_typed(v, sel, argc - 1, argv + 1, nullptr);
        return;
    }
    each_view(x, [&](t_object *v) { object_method_typed(v, sel, argc - 1, argv + 1, nullptr); });
}

// "linecount" and "setfont" are kept in the patcher itself, so they take effect without a view and
// are never recorded. The other settings go to the first view, or into the buffer when there is
// none, except "getsize".
void m_window(t_object *x, t_symbol *s, long argc, t_atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != A_SYM)
        return;
    t_symbol *what = atom_getsym(argv);
    t_jpatcher *p = jp(x);
    if (what == S("linecount")) {
        if (argc > 1 && atom_gettype(argv + 1) == A_LONG)
            p->linecount = atom_getlong(argv + 1);
        return;
    }
    if (what == S("setfont")) {
        if (!p->legacyfont) {
            p->legacyfont =
                static_cast<t_jpatcher_legacyfont *>(sysmem_newptrclear(sizeof(t_jpatcher_legacyfont)));
            if (!p->legacyfont)
                return;
            // The cleared memory leaves name null, so it is set to the empty symbol at once, for
            // the case that no font name follows. The size stays 0 until one is given.
            p->legacyfont->name = S("");
            p->legacyfont->number = -1;
        }
        if (argc > 1 && atom_gettype(argv + 1) == A_SYM) {
            t_symbol *name = atom_getsym(argv + 1);
            // This name stands for the patcher's own font, so it takes fontname as it is at this
            // moment; a later change of fontname does not reach it.
            if (name == S("Sans Serif")) {
                p->legacyfont->name = p->fontname;
                p->legacyfont->number = -100;
            } else {
                // A mapped name is known by its mapping (-200); else the
                // font's own number, or -100 for a font without one.
                char mapped = 0;
                p->legacyfont->name = fontmap_getmapping(name, &mapped);
                const short number = mapped ? short(-200) : fontinfo_getnumber(name);
                p->legacyfont->number = mapped ? -200 : number >= 0 ? number : -100;
            }
        }
        // The size is read only from the third place: in "window setfont Courier 12" the atoms are
        // setfont, Courier and 12. An integer is accepted and read as a float.
        if (argc > 2 && (atom_gettype(argv + 2) == A_LONG || atom_gettype(argv + 2) == A_FLOAT))
            p->legacyfont->size = atom_getfloat(argv + 2);
        return;
    }
    if (t_object *view = first_view(x)) {
        // window_flag1 is raised only while the view handles "exec", and only if that view is
        // already visible. The earlier value is put back rather than 0, so a nested "exec" does
        // not clear the flag for the outer one.
        const bool exec = what == S("exec") && object_attr_getlong(view, S("visible"));
        const char was = p->window_flag1;
        if (exec)
            p->window_flag1 = 1;
        // Slot 0 carries the patcher, which leaves 63 of the 64 slots for the message. With 70
        // atoms, the first 63 are sent and the call passes 64.
        t_atom args[64];
        const long n = argc < 63 ? argc : 63;
        atom_setobj(args, x);
        for (long i = 0; i < n; i++)
            args[i + 1] = argv[i];
        object_method_typed(view, s, n + 1, args, nullptr);
        if (exec)
            p->window_flag1 = was;
        return;
    }
    // "getsize" answers through the thispatcher being served, which comes
    // with the thispatcher object; every other setting waits for the view.
    if (what == S("getsize"))
        return;
    record(x, s, argc, argv);
    // For a patcher in a foreign format, "nogrow" anywhere in the message also turns off both
    // bars. This happens at once, not at the replay, and only on the path that has no view yet.
    if (p->foreignformat)
        for (long i = 0; i < argc; i++)
            if (atom_gettype(argv + i) == A_SYM && atom_getsym(argv + i) == S("nogrow")) {
                p->statusbarvisible = 0;
                p->toolbarvisible = 0;
            }
}

// Unlike the settings in m_window, these are not recorded: without a view the message has no
// effect.
void forward_long(t_object *x, t_symbol *s, long value)
{
    t_atom a;
    atom_setlong(&a, value);
    if (t_object *v = first_view(x))
        object_method_typed(v, s, 1, &a, nullptr);
}

void m_fullscreen(t_object *x, long on)
{
    forward_long(x, S("fullscreen"), on);
}

void m_topmost(t_object *x, long on)
{
    forward_long(x, S("topmost"), on);
}

// thispatcher asks for the window's settings as old-format lines: the
// message buffer and the name they are addressed to go to the first view.
void m_savewindow(t_object *x, void *buffer, void *name)
{
    if (t_object *v = first_view(x); v && zgetfn(v, S("savewindow")))
        object_method(v, S("savewindow"), buffer, name);
}

void m_wclose(t_object *x)
{
    each_view(x, [](t_object *v) { object_method(v, S("wclose")); });
}

void m_selectbox(t_object *x, t_object *box)
{
    if (!box)
        return;
    if (t_object *v = first_view(x)) {
        object_method(v, S("begineditbox"), box);
        object_method(v, S("seteditboxhighlightedregion"), reinterpret_cast<void *>(0),
                      reinterpret_cast<void *>(-1));
        return;
    }
    t_atom a;
    // The id is recorded instead of the pointer because the box may be freed before the window
    // opens. At the replay m_selectbox_msg looks the id up again, and a box that is gone gives
    // null, which m_selectbox ignores.
    atom_setsym(&a, reinterpret_cast<t_jbox *>(box)->id);
    record(x, S("selectbox"), 1, &a);
}

// The box is only announced to the patcher's listeners; 0 means that the notification was sent,
// not that anything took the focus.
long m_grabfocus(t_object *x, t_object *box)
{
    if (!box)
        return -1;
    object_notify(x, S("grabfocus"), box);
    return 0;
}

// The box a message names: the box itself, or its id or scripting name.
t_object *box_of(t_object *x, long argc, t_atom *argv)
{
    if (argc < 1 || !argv)
        return nullptr;
    if (atom_gettype(argv) == A_OBJ) {
        t_object *o = static_cast<t_object *>(atom_getobj(argv));
        return o && !object_isnogood(o) ? o : nullptr;
    }
    if (atom_gettype(argv) != A_SYM)
        return nullptr;
    t_symbol *name = atom_getsym(argv);
    // Ids win over scripting names: if one box has the id "obj-3" and another has that as its
    // scripting name, the first is returned.
    if (t_object *b = jpatcher_getboxfromid(x, name))
        return b;
    return jpatcher_getnamedbox(x, name);
}

void m_selectbox_msg(t_object *x, t_symbol *, long argc, t_atom *argv)
{
    m_selectbox(x, box_of(x, argc, argv));
}

void *m_grabfocus_msg(t_object *x, t_symbol *, long argc, t_atom *argv)
{
    // Going through intptr_t widens the result with its sign, so that -1 still reads as -1 from
    // the pointer-sized return value.
    return reinterpret_cast<void *>(static_cast<intptr_t>(m_grabfocus(x, box_of(x, argc, argv))));
}

void m_setbglock(t_object *x, long on)
{
    // The field is set before the notification, so a listener that reads it while being notified
    // sees the new value.
    jp(x)->bglocked = on ? 1 : 0;
    patcherseam_patchernotify(x, S("bglocked"));
}

// Integers from 0 to 255 become fractions, and missing components stay 0. "brgb 255 128" gives red
// 1.0, green about 0.502 and blue 0, with alpha fixed at 1.
void m_brgb(t_object *x, t_symbol *, long argc, t_atom *argv)
{
    double c[3] = {0, 0, 0};
    for (long i = 0; i < argc && i < 3; i++)
        c[i] = double(atom_getlong(argv + i)) / 255.0;
    jp(x)->locked_bgcolor = {c[0], c[1], c[2], 1.0};
}

void m_brgba(t_object *x, t_symbol *, long argc, t_atom *argv)
{
    jpatcher_atoms_to_colour(argc, argv, &jp(x)->locked_bgcolor);
}

void m_setcoll(t_object *x, t_object *coll)
{
    jpatcher_setcoll(x, coll);
}

// The two window messages must come before open_window. Without a view they are recorded and then
// replayed in this order, flags first, so that "exec" follows the setting it applies to. Editing
// is turned off whether or not flag is given.
void m_frontcoll(t_object *x, t_object *coll, long flag)
{
    m_setcoll(x, coll);
    if (flag) {
        t_atom a[2];
        atom_setsym(a, S("flags"));
        atom_setsym(a + 1, S("noclose"));
        m_window(x, S("window"), 2, a);
        atom_setsym(a, S("exec"));
        m_window(x, S("window"), 1, a);
    }
    open_window(x, true);
    jp(x)->noedit = 1;
}

void m_getnextloadbang(t_object *x, t_object **out)
{
    if (out)
        *out = jp(x)->nextloadbang;
}

// The link is a plain pointer: nothing is retained here, so whoever sets it has to clear it before
// the next patcher goes away.
void m_setnextloadbang(t_object *x, t_object *next)
{
    jp(x)->nextloadbang = next;
}

void m_dispose_deferred(t_object *x, t_symbol *, short, t_atom *)
{
    object_free(x);
}

// The freeing waits for the queue because "dispose" may come from an object inside this patcher,
// whose code would still be running when its patcher vanished.
void m_dispose(t_object *x)
{
    defer_low(x, jp_method(m_dispose_deferred), nullptr, 0, nullptr);
}

long each_box_pass(t_object *patcher, long pass)
{
    return long(linklist_funall(
        jp(patcher)->boxes,
        [](void *box, void *arg) -> t_atom_long {
            return jpatcher_loadbangfun(static_cast<t_object *>(box), long(reinterpret_cast<intptr_t>(arg)));
        },
        reinterpret_cast<void *>(intptr_t(pass))));
}

} // namespace

extern "C" {

// A collective counts its holders itself ("fopen" and "fclose"), and frees
// itself, at once or after a delay, when the last one lets go; any other
// object is held by the kernel's reference count.
void jpatcher_setcoll(t_object *x, t_object *coll)
{
    // Setting the same collective again must not count a second hold, hence the early return. The
    // new one is taken and stored before the old one is let go, because letting go may free it at
    // once and the patcher must not point to it then. A null coll only releases.
    t_jpatcher *p = jp(x);
    if (!p || coll == p->collective)
        return;
    static t_symbol *s_fopen = gensym("fopen"), *s_fclose = gensym("fclose");
    if (coll) {
        if (zgetfn(coll, s_fopen))
            object_method(coll, s_fopen);
        else
            object_retain(coll);
    }
    t_object *old = p->collective;
    p->collective = coll;
    if (old) {
        if (zgetfn(old, s_fclose))
            object_method(old, s_fclose);
        else
            object_release(old);
    }
}

void jpatcher_window_services_set(const t_jpatcher_window_services *s)
{
    s_services.set(s);
}

// Null is an ordinary answer when no table or no makeview entry is installed, so callers have to
// cope with it.
t_object *jpatcher_window_makeview(t_object *patcher, t_object *owner, long inbox)
{
    const t_jpatcher_window_services *t = s_services.get();
    return (t && t->makeview) ? t->makeview(patcher, owner, inbox) : nullptr;
}

void jpatcher_loadbang(t_object *patcher)
{
    if (!patcher)
        return;
    t_jpatcher *p = jp(patcher);
    // The pass's serial number counted from 1, so that 0 keeps meaning
    // "never ran", also for loads before the first pass of the queues.
    const t_atom_long serial = serialno() + 1;
    if (p->loadbang_serial == serial)
        return;
    // The serial is stored before any box runs, so a box that sends "loadbang" back to its patcher
    // during the passes meets the early return. With serialno() at 41, the first call stores 42
    // and a second one in the same pass does nothing.
    p->loadbang_serial = serial;
    // Each notification comes before the box pass it belongs to, so listeners act first:
    // "loadbang_pattr" before pass 0, "loadbang_internal" before pass 1 and "loadbang_loadbang"
    // before pass 2.
    object_notify(patcher, S("loadbang_start"), nullptr);
    object_notify(patcher, S("loadbang_pattr"), nullptr);
    each_box_pass(patcher, 0);
    object_notify(patcher, S("loadbang_internal"), nullptr);
    each_box_pass(patcher, 1);
    object_notify(patcher, S("loadbang_loadbang"), nullptr);
    each_box_pass(patcher, 2);
    object_notify(patcher, S("loadbang_end"), nullptr);
    // The current snapshot is restored once; its restore announces
    // "aftersnapshotrestore" itself.
    if (patcherseam_snapshot_initial_restore(patcher))
        return;
    jpatcher_aftersnapshotrestore(patcher);
}

void jpatcher_aftersnapshotrestore(t_object *patcher)
{
    if (!patcher)
        return;
    object_notify(patcher, S("aftersnapshotrestore"), nullptr);
    linklist_funall(
        jp(patcher)->boxes,
        [](void *box, void *) -> t_atom_long {
            return jpatcher_aftersnapshotrestorefun(static_cast<t_object *>(box));
        },
        nullptr);
}

void jpatcher_closebang(t_object *patcher)
{
    if (!patcher)
        return;
    linklist_funall(
        jp(patcher)->boxes,
        [](void *box, void *) -> t_atom_long {
            t_object *o = reinterpret_cast<t_jbox *>(box)->heldobject;
            // A box that is its own object (a user-interface box) is skipped.
            if (o && o != box)
                jpatcher_closebangfun(nullptr, o);
            return 0;
        },
        nullptr);
}

void jpatcher_vis(t_object *patcher)
{
    jpatcher_vis_imp(patcher, 1);
}

t_object *jpatcher_vis_imp(t_object *patcher, long front)
{
    return patcher ? open_window(patcher, front != 0) : nullptr;
}

t_object *jpatcher_dofront(t_object *patcher)
{
    return jpatcher_vis_imp(patcher, 1);
}

t_object *jpatcher_dofrontnocheck(t_object *patcher)
{
    return jpatcher_vis_imp(patcher, 0);
}

void jpatcher_update_box_before_vis(t_object *box)
{
    jbox_apply_deferredtext(box);
}

void jpatcher_update_boxes_before_vis(t_object *patcher)
{
    // The next box is read from the current one after its text has been applied, so that step must
    // leave the box alive and in the list.
    for (t_object *b = patcher ? jpatcher_get_firstobject(patcher) : nullptr; b; b = jbox_get_nextobject(b))
        jpatcher_update_box_before_vis(b);
}

// This records even when a view already exists; the message then waits for the next open_window.
void jpatcher_appendvismessage(t_object *patcher, t_symbol *s, long argc, t_atom *argv)
{
    if (patcher && s)
        record(patcher, s, argc, argv);
}

// The counter is only added to, so the caller has to set it to 0 before going through the views.
void jpatcher_checkviewclass_cb(t_object *view, long *counter)
{
    if (counter && owns_window(view))
        ++*counter;
}

// Bit 1 wants a visible view, bit 2 one with a frame component, and bit 4 goes on to the parent
// patchers when nothing fits. With flags 5, a subpatcher whose views are all hidden yields its
// parent's first visible view. With flags 0 the first view is returned.
t_object *jpatcher_getview(t_object *patcher, long flags)
{
    for (t_object *p = patcher; p;) {
        t_object *found = nullptr;
        each_view(p, [&](t_object *v) {
            // each_view cannot be stopped early, so once a view is found the remaining calls
            // return at once and the first match is kept.
            if (found)
                return;
            if ((flags & 1) && !object_attr_getlong(v, S("visible")))
                return;
            if ((flags & 2) && !(zgetfn(v, S("getframecomponent_nosearch")) &&
                                 object_method(v, S("getframecomponent_nosearch"))))
                return;
            found = v;
        });
        if (found || !(flags & 4))
            return found;
        p = jpatcher_getparentpatcher(p);
    }
    return nullptr;
}

long jpatcher_canbevisible(t_object *patcher)
{
    if (!patcher)
        return 0;
    // Without a view, a parent patcher decides. With a view and showrootpatcherontab set, the
    // answer is 1. Otherwise it is 1 only if the view sits under another root view; a view without
    // "rootpatcherview" counts as its own root and gives 0.
    t_object *first = first_view(patcher);
    if (!first || jp(patcher)->showrootpatcherontab)
        return (first || jpatcher_getparentpatcher(patcher)) ? 1 : 0;
    t_object *root = zgetfn(first, S("rootpatcherview"))
                         ? static_cast<t_object *>(object_method(first, S("rootpatcherview")))
                         : first;
    return root != first ? 1 : 0;
}

double jpatcher_getzoomfactor(t_object *patcher)
{
    return patcher ? object_attr_getfloat(patcher, S("zoomfactor")) : 1.0;
}

void jpatcher_setzoomfactor(t_object *patcher, double zoom)
{
    if (patcher)
        object_attr_setfloat(patcher, S("zoomfactor"), zoom);
}

void jpatcher_dosetviewzoomfactor(t_object *view, double zoom)
{
    if (view)
        object_attr_setfloat(view, S("zoomfactor"), zoom);
}

long jpatcher_getpresentation(t_object *patcher)
{
    return patcher ? object_attr_getlong(patcher, S("presentation")) : 0;
}

void jpatcher_setpresentation(t_object *patcher, long on)
{
    // Any nonzero value is stored as 1.
    if (patcher)
        object_attr_setlong(patcher, S("presentation"), on != 0);
}

void jpatcher_dodispose(t_object *patcher)
{
    if (!patcher)
        return;
    // A patcher held by a box is disposed of by freeing that box; only one without a box is freed
    // directly.
    object_free(jp(patcher)->box ? jp(patcher)->box : patcher);
}

void jpatcher_doselect(t_object *patcher)
{
    t_object *top = nullptr;
    // top starts as null, so null afterwards means that no window was handed over.
    windows_iterate(take_first_window, &top);
    // A window without an "active" attribute is accepted; only one that has it with the value 0
    // ends the selection here.
    if (!top || (object_attr_get(top, S("active")) && !object_attr_getlong(top, S("active"))))
        return;
    t_object *view = object_attr_getobj(top, S("assoc"));
    // "select" is sent only if the window's view shows this very patcher, so a request that
    // arrives after another patcher came to the front does nothing.
    if (view && !object_isnogood(view) && object_attr_getobj(view, S("patcher")) == patcher)
        object_method(view, S("select"));
}

long jpatcher_pendingvis_count(t_object *patcher)
{
    // Looking with make false keeps a mere count from creating a buffer. After a replay the count
    // is 0 again.
    t_linklist *l = patcher ? pending(patcher, false) : nullptr;
    return l ? long(linklist_getsize(l)) : 0;
}

// A_CANT marks methods meant for C callers, which pass pointers a typed message cannot check.
// "window" and "selectbox" have to stay A_GIMME, because open_window replays them through
// object_method_typed with atoms.
void jpatcher_window_addmethods(t_kivclass *c)
{
    class_addmethod(c, jp_method(m_vis), "vis", 0);
    class_addmethod(c, jp_method(m_front), "front", 0);
    class_addmethod(c, jp_method(m_frontnocheck), "frontnocheck", 0);
    class_addmethod(c, jp_method(m_select), "select", 0);
    class_addmethod(c, jp_method(m_ownervis), "ownervis", A_CANT, 0);
    class_addmethod(c, jp_method(m_vis), "mousedoubleclick", A_CANT, 0);
    class_addmethod(c, jp_method(m_vis), "dblclick", A_CANT, 0);
    class_addmethod(c, jp_method(m_editobject), "editobject", A_CANT, 0);
    class_addmethod(c, jp_method(m_makeview), "makeview", A_CANT, 0);
    class_addmethod(c, jp_method(m_getboxview), "getboxview", A_CANT, 0);
    class_addmethod(c, jp_method(m_candisplayview), "candisplayview", A_CANT, 0);
    class_addmethod(c, jp_method(m_getnthview), "getnthview", A_CANT, 0);
    class_addmethod(c, jp_method(m_view), "view", A_GIMME, 0);
    class_addmethod(c, jp_method(m_window), "window", A_GIMME, 0);
    class_addmethod(c, jp_method(m_wclose), "wclose", 0);
    class_addmethod(c, jp_method(m_fullscreen), "fullscreen", A_LONG, 0);
    class_addmethod(c, jp_method(m_topmost), "topmost", A_LONG, 0);
    class_addmethod(c, jp_method(m_savewindow), "savewindow", A_CANT, 0);
    class_addmethod(c, jp_method(m_selectbox_msg), "selectbox", A_GIMME, 0);
    class_addmethod(c, jp_method(m_grabfocus_msg), "grabfocus", A_GIMME, 0);
    class_addmethod(c, jp_method(m_setbglock), "setbglock", A_LONG, 0);
    class_addmethod(c, jp_method(m_brgb), "brgb", A_GIMME, 0);
    class_addmethod(c, jp_method(m_brgba), "brgba", A_GIMME, 0);
    class_addmethod(c, jp_method(m_frontcoll), "frontcoll", A_CANT, 0);
    class_addmethod(c, jp_method(m_setcoll), "setcoll", A_CANT, 0);
    class_addmethod(c, jp_method(jpatcher_loadbang), "loadbang", 0);
    class_addmethod(c, jp_method(jpatcher_closebang), "closebang", 0);
    class_addmethod(c, jp_method(m_getnextloadbang), "getnextloadbang", A_CANT, 0);
    class_addmethod(c, jp_method(m_setnextloadbang), "setnextloadbang", A_CANT, 0);
    class_addmethod(c, jp_method(m_dispose), "dispose", 0);
}

} // extern "C"
