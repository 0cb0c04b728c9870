// Patcher, box and cord notifications, the cord updates they cause, redraw
// spooling and the dirty state.
//
// Views hear of a change after the operation that made it: notifications
// are gathered per patcher and delivered in one deferred pass, in the order
// they were raised. What the patcher itself keeps about a box (its
// scripting name, the new-object log, its cords when it goes) is brought up
// to date when the notification is raised, because by the time the pass
// runs the box may already be freed. The freeing of a box or cord is the
// exception: views hear it at once, while the object is still there to be
// asked, and the pass drops every earlier notification about it, so no
// view is handed a freed box or cord.

#include "model/patcher/jpatcher_internal.h"
#include "model/patcher/jpatcher_local.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/jpatcher_paste_internal.h"
#include "model/patcher/patcher_seams.h"

#include "kiv_jpatcher_api.h"
#include "kiv_objdefaults.h"

#include <cstring>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{

using namespace jplocal;

enum Kind { k_patcher, k_box, k_line };

struct Pending {
    Kind kind;
    t_symbol *msg;
    t_object *obj;
    bool model; // raised off the main thread: the patcher's own steps wait for the pass too
    bool told;  // a freeing the views heard at once: kept only to drop what came before it
};

struct Batch {
    t_symbol *patcherid = nullptr; // tells a patcher from a later one at the same address
    bool scheduled = false;
    std::vector<Pending> items;
    // Objects whose freeing is already told in this batch: a box announces
    // its freeing itself, and so may whoever frees it.
    std::unordered_set<t_object *> freed;
};

std::mutex s_batch_mutex;
std::unordered_map<t_object *, Batch> s_batches;
std::unordered_set<t_object *> s_spoolrect;
// Patchers whose boxes are being dragged in one of their views, and the
// views tinged when a move began, with what each answered.
std::unordered_set<t_object *> s_dragging;
std::vector<std::pair<t_object *, void *>> s_tinged;

void flush_deferred(t_object *patcher, t_symbol *, short, t_atom *);
void box_model_steps(t_object *patcher, t_object *box, t_symbol *m);
void free_cords_of(t_object *patcher, t_object *box);

// False when the notification is a freeing already told in this batch.
bool push(t_object *patcher, Kind kind, t_symbol *msg, t_object *obj, bool model = false, bool told = false)
{
    bool schedule = false;
    {
        std::lock_guard<std::mutex> g(s_batch_mutex);
        Batch &b = s_batches[patcher];
        if (b.patcherid != jp(patcher)->patcherid) {
            b = Batch();
            b.patcherid = jp(patcher)->patcherid;
        }
        if (kind != k_patcher && msg == JP_SYM("free")) {
            if (!b.freed.insert(obj).second)
                return false;
        } else {
            b.freed.erase(obj);
        }
        b.items.push_back({kind, msg, obj, model, told});
        if (!b.scheduled)
            schedule = b.scheduled = true;
    }
    if (schedule)
        defer_low(patcher, jp_method(flush_deferred), nullptr, 0, nullptr);
    return true;
}

void forget_batch(t_object *patcher)
{
    std::lock_guard<std::mutex> g(s_batch_mutex);
    s_batches.erase(patcher);
    s_spoolrect.erase(patcher);
}

// `selector` a fixed symbol: a drag sends one for every box it moves.
void send_views(t_object *patcher, t_symbol *selector, t_symbol *msg, t_object *obj)
{
    t_linklist *list = jp(patcher)->views;
    const t_atom_long n = list ? linklist_getsize(list) : 0;
    if (n <= 0)
        return;
    t_atom av[2];
    atom_setsym(av, msg);
    atom_setobj(av + 1, obj);
    // The views as they are now (a view told may close another); a patcher
    // has few, so they are copied without allocating.
    t_object *few[8];
    std::vector<t_object *> many;
    t_object **views = few;
    if (n > t_atom_long(std::size(few))) {
        many.resize(size_t(n));
        views = many.data();
    }
    const t_atom_long got = linklist_makearray(list, reinterpret_cast<void **>(views), n);
    for (t_atom_long i = 0; i < got; i++)
        object_method_typed(views[i], selector, 2, av, nullptr);
}

void update_cord(t_object *cord, bool destination_moved);

void update_cords_of(t_object *patcher, const std::unordered_set<t_object *> &moved)
{
    if (moved.empty())
        return;
    // A cord whose two ends both moved is updated once, and re-sorted in
    // its outlet as the destination's.
    for (t_object *c : paste_members(jp(patcher)->lines)) {
        t_jpatchline *l = jl(c);
        const bool destination = moved.count(l->box2) != 0;
        if (destination || moved.count(l->box1))
            update_cord(c, destination);
    }
}

bool is_spooling(t_object *patcher)
{
    std::lock_guard<std::mutex> g(s_batch_mutex);
    return s_spoolrect.count(patcher) != 0;
}

constexpr size_t k_viewbatch = 64;

void deliver(t_object *patcher, std::vector<Pending> &items)
{
    t_jpatcher *x = jp(patcher);
    // An object freed later in the batch is no longer there to be told of.
    std::vector<char> skip(items.size(), 0);
    std::unordered_set<t_object *> freed;
    for (size_t i = items.size(); i-- > 0;) {
        Pending &p = items[i];
        if (p.kind == k_patcher)
            continue;
        if (p.msg == JP_SYM("free"))
            freed.insert(p.obj);
        else if (freed.count(p.obj))
            skip[i] = 1;
    }
    std::unordered_set<t_object *> moved;
    const bool spooling = is_spooling(patcher);
    // The views hear where a large batch begins and ends, so that they can
    // lay out what it changes once (k_viewbatch box and cord notifications
    // or more: a paste of many boxes, or its undo).
    size_t toldviews = 0;
    for (size_t i = 0; i < items.size(); i++)
        toldviews += !skip[i] && items[i].kind != k_patcher;
    const bool batch = toldviews >= k_viewbatch;
    if (batch)
        send_views(patcher, JP_SYM("patchernotify"), JP_SYM("batchbegin"), patcher);
    for (size_t i = 0; i < items.size(); i++) {
        if (skip[i] || items[i].told || x->freeing)
            continue;
        Pending &p = items[i];
        switch (p.kind) {
        case k_patcher:
            jpatcher_dopatchernotify(patcher, p.msg, 0, nullptr);
            break;
        case k_box:
            if (p.model)
                box_model_steps(patcher, p.obj, p.msg);
            send_views(patcher, JP_SYM("boxnotify"), p.msg, p.obj);
            if (p.msg == JP_SYM("patching_rect")) {
                if (spooling)
                    jpatcher_box_settemp(patcher, p.obj, 1);
                else
                    moved.insert(p.obj);
            }
            break;
        case k_line:
            send_views(patcher, JP_SYM("linenotify"), p.msg, p.obj);
            break;
        }
    }
    // One walk over the cords for every box that moved in the batch.
    update_cords_of(patcher, moved);
    if (batch && !x->freeing)
        send_views(patcher, JP_SYM("patchernotify"), JP_SYM("batchend"), patcher);
}

void flush_deferred(t_object *patcher, t_symbol *, short, t_atom *)
{
    jpatcher_flushnotifications(patcher);
}

void free_cords_of(t_object *patcher, t_object *box)
{
    paste_forgetbox(patcher, box);
    if (!g_paste_cordsfreed || !g_paste_cordsfreed->count(box))
        jpatcher_freelinesof(patcher, box, nullptr);
}

// The name table and the new-object log, brought up to date when the box
// tells of the change. Main thread.
void box_name_steps(t_object *patcher, t_object *box, t_symbol *m)
{
    t_jpatcher *x = jp(patcher);
    t_jbox *b = jb(box);
    if (m == JP_SYM("free") && x->newobjlog)
        linklist_chuckobject(x->newobjlog, box);
    if ((m == JP_SYM("varname_unset") || m == JP_SYM("free")) && nonempty(b->varname) && x->varnames) {
        t_object *held = nullptr;
        if (hashtab_lookup(x->varnames, b->varname, &held) == 0 && held == box) {
            t_symbol *name = b->varname;
            object_notify(patcher, JP_SYM("varname_unset"), name);
            hashtab_chuckkey(x->varnames, name);
            t_atom a;
            atom_setsym(&a, name);
            defer_low(patcher, jp_method(+[](t_object *p, t_symbol *, short, t_atom *av) {
                          jpatcher_varname_unset(p, atom_getsym(av));
                      }),
                      nullptr, 1, &a);
        }
    }
    if (m == JP_SYM("varname_set") && nonempty(b->varname) && x->varnames) {
        hashtab_storeflags(x->varnames, b->varname, box, 2);
        t_object *top = patcher;
        while (jp(top)->box && jb(jp(top)->box)->patcher)
            top = jb(jp(top)->box)->patcher;
        if (!jp(top)->constructing && x->loadbang_serial) {
            t_atom a;
            atom_setsym(&a, b->varname);
            defer_low(patcher, jp_method(+[](t_object *p, t_symbol *, short, t_atom *av) {
                          jpatcher_varname_set(p, atom_getsym(av));
                      }),
                      nullptr, 1, &a);
        }
    }
}

// What the patcher keeps about a box: its names, then, when it goes, its cords.
void box_model_steps(t_object *patcher, t_object *box, t_symbol *m)
{
    box_name_steps(patcher, box, m);
    if (m == JP_SYM("free"))
        free_cords_of(patcher, box);
}

// The views hear of a freeing at once, while the object is still there.
// False when it was already told in this batch.
bool tell_freed(t_object *patcher, Kind kind, t_object *obj)
{
    if (!push(patcher, kind, JP_SYM("free"), obj, false, true))
        return false;
    send_views(patcher, kind == k_box ? JP_SYM("boxnotify") : JP_SYM("linenotify"), JP_SYM("free"), obj);
    return true;
}

} // namespace

// ---------------------------------------------------------------- sending

void jpatcher_patchernotify(t_object *patcher, t_symbol *msg)
{
    if (!patcher || !msg)
        return;
    t_jpatcher *x = jp(patcher);
    if (msg == JP_SYM("title") && x->tabimpl)
        object_method(x->tabimpl, JP_SYM("settabname"), patcher);
    if (msg == JP_SYM("free")) {
        // Untitled patchers take their snapshots with them.
        if (x->filename == JP_SYM("") && x->name && !strncmp(x->name->name, "Untitled", 8))
            patcherseam_snapshots_deleteall(patcher);
        forget_batch(patcher);
        s_dragging.erase(patcher);
        jpatcher_dopatchernotify(patcher, msg, 0, nullptr);
        return;
    }
    if (x->freeing)
        return;
    push(patcher, k_patcher, msg, patcher);
}

void jpatcher_dopatchernotify(t_object *patcher, t_symbol *s, long, t_atom *)
{
    if (!patcher || !s)
        return;
    send_views(patcher, JP_SYM("patchernotify"), s, patcher);
    object_notify(patcher, s, nullptr);
}

void jpatcher_boxnotify(t_object *patcher, t_object *box, t_symbol *msg)
{
    if (!patcher || !box || !msg || jp(patcher)->freeing)
        return;
    // The name table and the lists are the main thread's.
    if (!systhread_ismainthread()) {
        push(patcher, k_box, msg, box, true);
        return;
    }
    if (msg == JP_SYM("free")) {
        // Its names go first, then the views hear of it, then its cords go.
        box_name_steps(patcher, box, msg);
        if (tell_freed(patcher, k_box, box))
            free_cords_of(patcher, box);
        return;
    }
    box_model_steps(patcher, box, msg);
    push(patcher, k_box, msg, box);
}

void jpatcher_doboxnotify(t_object *patcher, t_symbol *, long argc, t_atom *argv)
{
    if (!patcher || argc < 2 || !argv)
        return;
    t_symbol *m = atom_getsym(argv);
    t_object *b = obj_of(argv + 1);
    if (!m || !b)
        return;
    box_model_steps(patcher, b, m);
    send_views(patcher, JP_SYM("boxnotify"), m, b);
    if (m == JP_SYM("patching_rect")) {
        if (is_spooling(patcher))
            jpatcher_box_settemp(patcher, b, 1);
        else
            update_cords_of(patcher, {b});
    }
}

void jpatcher_linenotify(t_object *patcher, t_object *cord, t_symbol *msg)
{
    if (!patcher || !cord || !msg || jp(patcher)->freeing)
        return;
    if (msg == JP_SYM("free") && systhread_ismainthread())
        tell_freed(patcher, k_line, cord);
    else
        push(patcher, k_line, msg, cord);
}

void jpatcher_dolinenotify(t_object *patcher, t_symbol *, long argc, t_atom *argv)
{
    if (!patcher || argc < 2 || !argv)
        return;
    send_views(patcher, JP_SYM("linenotify"), atom_getsym(argv), obj_of(argv + 1));
}

void jpatcher_viewnotify(t_object *, t_object *, t_symbol *) {}

void jpatcher_viewbatch(t_object *patcher, long begin, long count)
{
    if (!patcher || jp(patcher)->freeing || count < long(k_viewbatch))
        return;
    send_views(patcher, JP_SYM("patchernotify"), begin ? JP_SYM("batchbegin") : JP_SYM("batchend"), patcher);
}

void jpatcher_flushnotifications(t_object *patcher)
{
    if (!patcher)
        return;
    std::vector<Pending> items;
    {
        std::lock_guard<std::mutex> g(s_batch_mutex);
        auto it = s_batches.find(patcher);
        if (it == s_batches.end())
            return;
        items.swap(it->second.items);
        it->second.freed.clear();
        it->second.scheduled = false;
    }
    deliver(patcher, items);
    // The next batch keeps the array: a drag raises as many notifications
    // on every step.
    items.clear();
    std::lock_guard<std::mutex> g(s_batch_mutex);
    auto it = s_batches.find(patcher);
    if (it != s_batches.end() && it->second.items.empty() && it->second.items.capacity() < items.capacity())
        it->second.items.swap(items);
}

void jpatcher_call_object_method_typed(t_object *obj, long argc, t_atom *argv)
{
    if (!obj || argc < 1 || !argv || atom_gettype(argv) != A_SYM)
        return;
    object_method_typed(obj, atom_getsym(argv), argc - 1, argv + 1, nullptr);
}

void jpatcher_varname_set(t_object *patcher, t_symbol *name)
{
    if (!patcher || !name)
        return;
    for (t_object *pv : paste_members(jp(patcher)->pvars))
        object_method(pv, JP_SYM("connectsym"), name);
    object_notify(patcher, JP_SYM("varname_set"), name);
}

void jpatcher_varname_unset(t_object *patcher, t_symbol *name)
{
    if (!patcher || !name)
        return;
    for (t_object *pv : paste_members(jp(patcher)->pvars))
        object_method(pv, JP_SYM("disconnectsym"), name);
}

void jpatcher_spoolrect_set(t_object *patcher, long on)
{
    if (!patcher)
        return;
    std::lock_guard<std::mutex> g(s_batch_mutex);
    if (on)
        s_spoolrect.insert(patcher);
    else
        s_spoolrect.erase(patcher);
}

// ---------------------------------------------------------------- notifications the patcher hears

namespace
{

t_symbol *attr_name(void *attr)
{
    return attr ? static_cast<t_symbol *>(object_method(static_cast<t_object *>(attr), gensym("getname")))
                : nullptr;
}

// An attribute-attribute is declared in its attribute's own type: a colour's
// "defaultname" holds four numbers, a symbol attribute's a symbol.
bool has_defaultname(t_object *x, t_symbol *attr)
{
    if (!x || !attr)
        return false;
    long ac = 0;
    t_atom *av = nullptr;
    if (object_attr_attr_getvalueof(x, attr, gensym("defaultname"), &ac, &av) != 0)
        return false;
    const bool named = ac > 0 && av && !(atom_gettype(av) == A_SYM && !atom_getsym(av)->name[0]);
    if (av)
        sysmem_freeptr(av);
    return named;
}

// The scoped defaults of the patcher, when it has its own.
t_object *scoped_defaults(t_object *patcher)
{
    t_object *d = nullptr;
    object_obex_lookup(patcher, gensym("defaults"), &d);
    return d;
}

bool box_is_of(t_object *box, t_symbol *cls)
{
    t_object *o = jbox_getobject(box);
    return object_classname(box) == cls || (o && object_classname(o) == cls);
}

// Boxes selected in one view shown tinged in the patcher's other unlocked
// views of the other mode.
void tinge_check(t_object *patcher, t_object *sender, bool remember)
{
    long ac = 0;
    t_atom *av = nullptr;
    object_attr_getvalueof(sender, gensym("selectedboxes"), &ac, &av);
    const char mode = patcherview_get_presentation(sender);
    for (t_object *v : paste_members(jp(patcher)->views)) {
        if (v == sender || patcherview_get_locked(v) || patcherview_get_presentation(v) == mode || ac <= 0)
            continue;
        // A tinge kept for the move's end is faded then; the others pass.
        void *token = jpatcher_tingeview(v, ac, av, remember ? 1 : 0);
        if (remember && token)
            s_tinged.emplace_back(v, token);
    }
    if (av)
        sysmem_freeptr(av);
}

void from_view(t_object *patcher, t_symbol *msg, t_object *sender, void *data)
{
    if (linklist_getsize(jp(patcher)->views) < 2)
        return;
    if (msg == gensym("attr_modified")) {
        if (attr_name(data) == gensym("selectedboxes") && !s_dragging.count(patcher))
            tinge_check(patcher, sender, false);
    } else if (msg == gensym("startdrag")) {
        s_dragging.insert(patcher);
    } else if (msg == gensym("enddrag")) {
        s_dragging.erase(patcher);
        tinge_check(patcher, sender, false);
    } else if (msg == gensym("startmoveboxes")) {
        tinge_check(patcher, sender, true);
    } else if (msg == gensym("endmoveboxes")) {
        for (auto &t : s_tinged)
            if (!object_isnogood(t.first))
                object_method(t.first, gensym("fadetinge"), t.second, 0L);
        s_tinged.clear();
    }
}

} // namespace

t_kiv_err jpatcher_notify(t_object *patcher, t_symbol *, t_symbol *msg, t_object *sender, void *data)
{
    if (!patcher || !msg)
        return -2;
    t_jpatcher *x = jp(patcher);
    if (sender == patcher) {
        if (msg == JP_SYM("patcherattrchange")) {
            t_symbol *attr = static_cast<t_symbol *>(data);
            if (attr && class_attr_get(object_class(patcher), attr) &&
                object_attr_attr_getlong(patcher, attr, JP_SYM("style"))) {
                for (t_object *b : paste_members(x->boxes))
                    object_method(b, JP_SYM("updatestylevalue"), attr);
            }
            if (attr == JP_SYM("enabletransparentbgwithtitlebar"))
                jpatcher_patchernotify(patcher, JP_SYM("bgcolor"));
            jpatcher_redraw(patcher);
        } else if (msg == JP_SYM("attr_modified") && attr_name(data) == JP_SYM("title")) {
            if (t_object *v = static_cast<t_object *>(linklist_getindex(x->views, 0)))
                object_method(v, JP_SYM("commandupdate"));
        }
        return 0;
    }
    if (msg == JP_SYM("defaultvaluechanged") && data) {
        auto *r = static_cast<t_defaults_change *>(data);
        t_object *scoped = scoped_defaults(patcher);
        if (scoped && scoped != sender && defaults_class_attr_get(scoped, r->classname, r->attrname))
            return 0;
        if (r->classname == object_classname(patcher) && has_defaultname(patcher, r->attrname))
            defaults_setdefaultvalue(patcher, r);
        for (t_object *b : paste_members(x->boxes))
            if (box_is_of(b, r->classname) && has_defaultname(b, r->attrname))
                defaults_setdefaultvalue(b, r);
        return 0;
    }
    if (msg == JP_SYM("defaultupdatetransaction")) {
        t_object *scoped = scoped_defaults(patcher);
        if (scoped && scoped != sender)
            return 0;
        defaults_update_transaction_object_apply(sender, patcher);
        for (t_object *b : paste_members(x->boxes))
            defaults_update_transaction_object_apply(sender, b);
        return 0;
    }
    if (sender && sender == x->project && msg == JP_SYM("free")) {
        object_detach_byptr(patcher, sender);
        x->project = nullptr;
        return 0;
    }
    if (msg == JP_SYM("param_valuechanged") && reinterpret_cast<intptr_t>(data) == 1) {
        patcherseam_snapshot_devalidate(patcher);
        return 0;
    }
    if (sender && x->views && linklist_objptr2index(x->views, sender) >= 0)
        from_view(patcher, msg, sender, data);
    return 0;
}

void jpatcher_snaptogrid_notify(t_object *patcher)
{
    jpatcher_patchernotify(patcher, JP_SYM("snaptogrid"));
}

namespace
{
void notifypreview_tree(t_object *patcher, long value)
{
    for (t_object *b : paste_members(jp(patcher)->boxes)) {
        t_object *o = jbox_getobject(b);
        if (!o)
            continue;
        if (object_classname(o) == JP_SYM("jpatcher"))
            notifypreview_tree(o, value);
        else if (zgetfn(o, JP_SYM("notifypreview")))
            object_method(o, JP_SYM("notifypreview"), reinterpret_cast<void *>(static_cast<intptr_t>(value)));
    }
}
} // namespace

void jpatcher_notifypreview(t_object *patcher, long value)
{
    if (patcher && !jp(patcher)->box)
        notifypreview_tree(patcher, value);
}

// ---------------------------------------------------------------- redraw spooling

void jbox_boxnotifyredrawifspooled(t_object *box)
{
    t_jbox *b = jb(box);
    if (!b || !b->redrawkind)
        return;
    const char kind = b->redrawkind;
    b->redrawkind = 0;
    if (b->patcher)
        jpatcher_boxnotify(b->patcher, box, sym((kind & 1) ? "redrawcontents" : "redraw"));
}

void jpatcher_redrawqfn(t_object *patcher)
{
    if (!patcher)
        return;
    for (t_object *b : paste_members(jp(patcher)->boxes))
        jbox_boxnotifyredrawifspooled(b);
}

void jpatcher_redrawpendingnow(t_object *patcher)
{
    if (patcher && jp(patcher)->redrawqelem)
        sysqelem_unset(reinterpret_cast<t_sysqelem *>(jp(patcher)->redrawqelem));
    jpatcher_redrawqfn(patcher);
}

void jpatcher_redraw(t_object *patcher)
{
    // The notification is itself delivered after the operation.
    jpatcher_patchernotify(patcher, JP_SYM("redraw"));
}

// ---------------------------------------------------------------- cords

void jpatcher_updateline_func(t_object *cord, t_object *patcher)
{
    jpatcher_linenotify(patcher, cord, JP_SYM("linechanged"));
}

void jpatcher_updatelines(t_object *patcher)
{
    if (!patcher)
        return;
    for (t_object *c : paste_members(jp(patcher)->lines))
        jpatcher_updateline_func(c, patcher);
}

void jpatcher_applytolines(t_object *patcher, t_jpatcher_linefn fn, void *a, void *b, void *c)
{
    if (!patcher || !fn)
        return;
    for (t_object *l : paste_members(jp(patcher)->lines))
        fn(l, a, b, c);
}

namespace
{
// The steps of jpatchline_updateifconnected_func once the box is known to
// be one of the cord's ends.
void update_cord(t_object *cord, bool destination_moved)
{
    t_jpatchline *l = jl(cord);
    jpatchline_updateinletnum(l, 0);
    jpatchline_updateoutletnum(l, 0);
    if (destination_moved && l->outlet && l->box1) {
        jbox_sort_outlet(l->box1, l->outlet);
        jpatchline_patchlineupdate(l, 2);
    }
    object_method_typed(cord, JP_SYM("straighten"), 0, nullptr, nullptr);
    jpatchline_notifychanged(l);
}
} // namespace

void jpatchline_updateifconnected_func(t_object *cord, t_object *box)
{
    if (!cord || !box)
        return;
    t_jpatchline *l = jl(cord);
    if (l->box1 != box && l->box2 != box)
        return;
    update_cord(cord, l->box2 == box);
}

void jpatchline_updateifboxmarked_func(t_object *cord)
{
    if (!cord)
        return;
    t_jpatchline *l = jl(cord);
    t_object *p = reinterpret_cast<t_object *>(l->patcher);
    const bool src = l->box1 && jpatcher_box_checktemp(p, l->box1);
    const bool dst = l->box2 && jpatcher_box_checktemp(p, l->box2);
    if (src || dst)
        update_cord(cord, dst);
}

void jpatcher_updatelinesof(t_object *patcher, t_object *box)
{
    if (!patcher || !box)
        return;
    for (t_object *c : paste_members(jp(patcher)->lines))
        jpatchline_updateifconnected_func(c, box);
}

void jpatcher_freelinesof(t_object *patcher, t_object *box, void *io)
{
    if (!patcher)
        return;
    for (t_object *c : paste_members(jp(patcher)->lines)) {
        t_jpatchline *l = jl(c);
        const bool hit = io ? (static_cast<void *>(l->outlet) == io || l->inlet == io)
                            : (box && (l->box1 == box || l->box2 == box));
        if (hit)
            object_free(c);
    }
}

void jpatcher_offsetlines(t_object *cord, t_jpatcher_offsetstate *st)
{
    if (!cord || !st)
        return;
    t_jpatchline *l = jl(cord);
    if (!l->midpoints || l->midpoints->count < 1 || l->box1 != st->box)
        return;
    for (long i = 0; i < st->count; i++)
        if (st->boxes && st->boxes[i] == l->box2) {
            jpatchline_offsetmidpoints(l, st->dx, st->dy);
            return;
        }
}

void jpatcher_updatetallnewobj(t_object *box, t_object *patcher)
{
    if (!box || object_classname(box) != JP_SYM("newobj"))
        return;
    object_method(box, JP_SYM("updatetextmargins"), patcher);
    t_rect r;
    if (jbox_get_patching_rect(box, &r) == 0)
        jbox_set_patching_rect(box, &r);
    for (t_object *c : paste_members(jp(patcher)->lines))
        jpatchline_updateifconnected_func(c, box);
    jbox_redraw(box);
}

// ---------------------------------------------------------------- dirty state

long jpatcher_getdirty_fun(t_object *patcher, long *out)
{
    t_jpatcher *x = jp(patcher);
    const t_atom_long top = patcherseam_controller_topserial(x->controller);
    const long dirty = top != static_cast<t_atom_long>(reinterpret_cast<intptr_t>(x->cleanserial));
    if (out)
        *out = dirty;
    return dirty;
}

namespace
{
long dirty_tree(t_object *patcher)
{
    if (jpatcher_getdirty_fun(patcher, nullptr))
        return 1;
    for (t_object *b : paste_members(jp(patcher)->boxes)) {
        t_object *o = jbox_getobject(b);
        // Subpatchers with a file of their own keep their own state.
        if (o && o != b && object_classname(o) == JP_SYM("jpatcher") && jp(o)->path == 0 && dirty_tree(o))
            return 1;
    }
    return 0;
}
} // namespace

long jpatcher_getdirty(t_object *patcher)
{
    if (!patcher)
        return 0;
    t_jpatcher *x = jp(patcher);
    if (!x->cansave || x->collective)
        return 0;
    return dirty_tree(patcher);
}

void jpatcher_updatedirty(t_object *patcher)
{
    for (t_object *p = patcher; p;) {
        jpatcher_patchernotify(p, JP_SYM("dirty"));
        if (jp(p)->path)
            break;
        p = jp(p)->box ? jb(jp(p)->box)->patcher : nullptr;
    }
}
