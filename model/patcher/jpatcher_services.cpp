// Small services the patcher offers the rest of the system: objects that
// hear about the mouse over its boxes, postponing cord updates while many
// boxes move, transaction notices for its views, the class factory object
// boxes create their objects through, and a few hooks of the patcher object.
#include "model/boxes/jbox_cords.h"
#include "model/document/jpatcher_files.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_internal.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/patchertabimpl.h"

#include "kiv_jpatcher_api.h"
#include "kiv_style.h"

#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The cast checks nothing. The methods below run is_patcher on the object before they read through
// this pointer, and send_views relies on its two callers having done so.
t_jpatcher *jp(t_object *x)
{
    return reinterpret_cast<t_jpatcher *>(x);
}

// The tests run left to right, so a null or dead object is turned away before its class name is
// asked for. Symbols are interned, which makes comparing the two pointers the same as comparing
// the two names.
bool is_patcher(t_object *x)
{
    return x && !object_isnogood(x) && object_classname(x) == sym("jpatcher");
}

struct t_classfactory {
    // Must stay the first member: jpatcher_classfactory_new hands out the address of this header,
    // and jpatcher_classfactory_anything casts that address back to the whole struct.
    t_object ob;
    // Namespace in which the factory looks up the classes it makes objects of;
    // jpatcher_classfactory_new replaces null with "box".
    t_symbol *ns;
    // Optional maker. When it is null, the factory goes through object_new_typed with its own
    // namespace instead.
    t_classfactory_fn fn;
};

// Null until factory_initclass_once has run; factory_new cannot allocate before that and returns
// null.
t_kivclass *s_factory_class = nullptr;

void *factory_new(t_symbol *, long, t_atom *)
{
    // The arguments are ignored and the struct is only allocated here. jpatcher_classfactory_new
    // fills in ns and fn right afterwards, so a factory made by any other route lacks those two
    // settings.
    return s_factory_class ? object_alloc(s_factory_class) : nullptr;
}

// Nothing to release: the struct holds only a symbol and a function pointer, and owns neither.
void factory_free(t_classfactory *) {}

void factory_initclass_once()
{
    // jpatcher_classfactory_new comes through here for each factory it makes, so repeated calls
    // have to cost nothing and change nothing.
    if (s_factory_class)
        return;
    // A class already registered under this name is adopted, so the name never gets a second
    // registration from here.
    if (t_kivclass *existing = class_findbyname(sym("nobox"), sym("jpatcher_classfactory"))) {
        s_factory_class = existing;
        return;
    }
    t_kivclass *c = class_new("jpatcher_classfactory", jp_method(factory_new), jp_method(factory_free),
                              sizeof(t_classfactory), nullptr, A_GIMME, 0);
    class_addmethod(c, jp_method(jpatcher_classfactory_anything), "anything", A_GIMME, 0);
    class_register(sym("nobox"), c);
    s_factory_class = c;
}

// With a view given, only that view hears the message; with null, all views of the patcher do. The
// patcher is passed along as the argument of the notification.
void send_views(t_object *patcher, t_object *view, const char *msg)
{
    if (view) {
        object_notify(view, sym(msg), patcher);
        return;
    }
    t_jpatcher *p = jp(patcher);
    std::vector<t_object *> views;
    // The view pointers are copied out before the first notification, so a view that changes
    // p->views while it answers does not shift the indices of a running loop. A patcher without a
    // view list gives a count of 0 and sends nothing.
    const t_atom_long n = p->views ? linklist_getsize(p->views) : 0;
    for (t_atom_long i = 0; i < n; i++)
        views.push_back(static_cast<t_object *>(linklist_getindex(p->views, i)));
    for (t_object *v : views)
        if (v)
            object_notify(v, sym(msg), patcher);
}

} // namespace

extern "C" {

void jpatcher_addboxlistener(t_object *patcher, t_object *listener)
{
    if (!is_patcher(patcher) || !listener)
        return;
    t_jpatcher *p = jp(patcher);
    // The list exists only while there are listeners: the first one added creates it, and
    // jpatcher_removeboxlistener frees it with the last. If it cannot be made, the listener is
    // silently not added.
    if (!p->boxlisteners) {
        p->boxlisteners = linklist_new();
        if (!p->boxlisteners)
            return;
        // The list only refers to its listeners. Without this flag, freeing the list would free
        // them too.
        linklist_flags(p->boxlisteners, CONTAINER_FLAG_REF);
    }
    // Duplicates are not checked for: a listener added twice stands in the list twice, is called
    // twice for each message and needs two removals.
    linklist_append(p->boxlisteners, listener);
}

void jpatcher_removeboxlistener(t_object *patcher, t_object *listener)
{
    if (!is_patcher(patcher) || !listener)
        return;
    t_jpatcher *p = jp(patcher);
    if (!p->boxlisteners)
        return;
    // A negative index means the listener is not in the list, and then nothing is taken out.
    // Chucking drops the entry but leaves the listener itself alive.
    const long index = long(linklist_objptr2index(p->boxlisteners, listener));
    if (index >= 0)
        linklist_chuckindex(p->boxlisteners, index);
    // The pointer is cleared along with the list, because jpatcher_notifyboxlisteners and
    // jpatcher_addboxlistener both take null to mean that there are no listeners.
    if (linklist_getsize(p->boxlisteners) == 0) {
        object_free(p->boxlisteners);
        p->boxlisteners = nullptr;
    }
}

// The message name selects the method to call on each listener, so a listener implements just the
// mouse messages it cares about and is passed over for the others.
void jpatcher_notifyboxlisteners(t_object *patcher, t_symbol *msg, t_object *box, t_object *view, t_pt pt,
                                 long modifiers)
{
    if (!is_patcher(patcher) || !msg || !jp(patcher)->boxlisteners)
        return;
    // A listener may add or remove listeners, or free itself, from its
    // answer: each one is called only while the patcher still holds it.
    std::vector<t_object *> listeners;
    t_linklist *list = jp(patcher)->boxlisteners;
    for (t_atom_long i = 0, n = linklist_getsize(list); i < n; i++)
        listeners.push_back(static_cast<t_object *>(linklist_getindex(list, i)));
    // Listener methods are called directly with this signature, the point by value. Nothing checks
    // it at run time, so a method registered for one of these messages must take exactly these
    // parameters in this order.
    typedef void (*fn_t)(t_object *, t_object *, t_object *, t_pt, long);
    for (t_object *listener : listeners) {
        // Read again from the patcher on each turn: when a listener removes the last entry,
        // jpatcher_removeboxlistener frees the list, and the pointer taken above would then refer
        // to freed memory.
        t_linklist *now = jp(patcher)->boxlisteners;
        if (!now || linklist_objptr2index(now, listener) < 0)
            continue;
        // The lookup comes after the membership test because it reads the listener, which may have
        // been freed by an earlier listener's answer.
        if (method m = zgetfn(listener, msg))
            reinterpret_cast<fn_t>(reinterpret_cast<void (*)()>(m))(listener, box, view, pt, modifiers);
    }
}

// Opens a bulk that jpatcher_finishbulkupdate closes. In between, moved boxes are to be marked,
// and their cords are brought up to date once at the end instead of once for each move.
void jpatcher_beginbulkupdate(t_object *patcher)
{
    if (!is_patcher(patcher))
        return;
    // Moves already under way reach their cords before the bulk begins.
    jpatcher_flushnotifications(patcher);
    // The temporary marks in use so far are pushed aside and the bulk starts with none, so the
    // finish finds the boxes of this bulk and not those marked earlier for some other purpose.
    jpatcher_box_pushtemp(patcher);
    jpatcher_box_cleartemp(patcher);
    jp(patcher)->bulkupdate = 1;
    jpatcher_spoolrect_set(patcher, 1);
}

void jpatcher_finishbulkupdate(t_object *patcher)
{
    if (!is_patcher(patcher))
        return;
    t_jpatcher *p = jp(patcher);
    // A finish without a begin ends here; otherwise it would pop temporary marks that no begin had
    // pushed.
    if (!p->bulkupdate)
        return;
    // The moves still waiting mark their boxes first.
    jpatcher_flushnotifications(patcher);
    // Only cords with an end at a marked box can need it: found through the
    // boxes' cords, so a move costs what moved, not what the patcher holds.
    for (t_object *c : jbox_io_cordsofboxes(patcher, jpatcher_box_tempmarked(patcher)))
        if (c && !object_isnogood(c))
            jpatchline_updateifboxmarked_func(c);
    // The marks may go only now, since both the search for the cords and the update of each cord
    // in the loop above depend on them. Popping brings back the marks that the begin pushed aside.
    jpatcher_box_poptemp(patcher);
    jpatcher_spoolrect_set(patcher, 0);
    // Cleared last, so that the moves delivered by the flush above still count as part of the
    // bulk.
    p->bulkupdate = 0;
}

void jpatcher_notifybegintransaction(t_object *patcher, t_object *view)
{
    if (is_patcher(patcher))
        send_views(patcher, view, "begintransaction");
}

void jpatcher_notifyendtransaction(t_object *patcher, t_object *view)
{
    if (is_patcher(patcher))
        send_views(patcher, view, "endtransaction");
}

void jpatcher_classfactory_initclass(void)
{
    factory_initclass_once();
}

void jpatcher_companions_initclass(void)
{
    jpatcher_classfactory_initclass();
    filewatchermanager_initclass();
    filewatcherclient_initclass();
    patchertabimpl_initclass();
}

t_object *jpatcher_classfactory_new(t_symbol *ns, t_classfactory_fn fn)
{
    // Sees to the class itself, so a factory can be made before jpatcher_companions_initclass has
    // run.
    jpatcher_classfactory_initclass();
    auto *x = static_cast<t_classfactory *>(
        object_new_typed(sym("nobox"), sym("jpatcher_classfactory"), 0, nullptr));
    if (!x)
        return nullptr;
    x->ns = ns ? ns : sym("box");
    x->fn = fn;
    // The caller receives the header and has to keep or free the object; jpatcher_getclassfactory
    // does the former by registering it.
    return &x->ob;
}

// The message name is taken as the class name: a message "foo 1 2" to the factory asks for an
// object of class foo with the arguments 1 and 2.
t_object *jpatcher_classfactory_anything(t_object *factory, t_symbol *classname, long argc, t_atom *argv)
{
    // The class name is compared before the cast below, which would otherwise read ns and fn out
    // of some unrelated object.
    if (!factory || !classname || object_classname(factory) != sym("jpatcher_classfactory"))
        return nullptr;
    auto *x = reinterpret_cast<t_classfactory *>(factory);
    t_object *o = x->fn ? x->fn(x->ns, classname, argc, argv)
                        : static_cast<t_object *>(object_new_typed(x->ns, classname, argc, argv));
    // Set even when creation failed, so after a failure it holds null and not the object made
    // before.
    g_kiv_newest = o;
    return o;
}

// Finds the factory for the patcher's namespace and makes it on first request. Later calls for any
// patcher with the same namespace get the same factory back from the registry.
t_object *jpatcher_getclassfactory(t_object *patcher)
{
    t_symbol *ns = is_patcher(patcher) ? jp(patcher)->classnamespace : nullptr;
    // Patchers in the ordinary namespace, and objects that are not patchers, use whatever is bound
    // to the symbol #N. That binding is only read here, so the result is null when nothing is
    // bound.
    if (!ns || !*ns->name || ns == sym("box"))
        return sym("#N")->thing;
    t_object *f = static_cast<t_object *>(object_findregistered(sym("jpatcher_classfactory"), ns));
    if (f)
        return f;
    // No maker function is given, so this factory creates its objects with object_new_typed in the
    // namespace ns.
    f = jpatcher_classfactory_new(ns, nullptr);
    // A factory that cannot be registered would never be found again, and each call would make
    // another. It is freed and the caller gets null.
    if (f && !object_register(sym("jpatcher_classfactory"), ns, f)) {
        object_free(f);
        return nullptr;
    }
    return f;
}

long jpatcher_is_vek_patcher(t_object *patcher)
{
    // The answer depends on the class of the associated object, not on the patcher's own class. A
    // patcher without one, or with a dead one, gives 0.
    t_object *a = is_patcher(patcher) ? jp(patcher)->assoc : nullptr;
    return a && !object_isnogood(a) && object_classname(a) == sym("vek.patcher");
}

long jpatcher_is_wuvo_patcher(t_object *patcher)
{
    t_object *a = is_patcher(patcher) ? jp(patcher)->assoc : nullptr;
    return a && !object_isnogood(a) && object_classname(a) == sym("wuvopatcher");
}

t_kiv_err jpatcher_latency_get(t_object *, t_object *, long *argc, t_atom **argv)
{
    if (!argc || !argv)
        return -2;
    // An array from the caller with room for one atom is reused. Otherwise a new one is allocated,
    // which the caller then has to free.
    if (!*argv || *argc < 1) {
        *argv = static_cast<t_atom *>(sysmem_newptr(long(sizeof(t_atom))));
        if (!*argv)
            return -4;
    }
    *argc = 1;
    // The value is the constant 0, whatever was set before, since the setter below stores nothing.
    atom_setlong(*argv, 0);
    return 0;
}

t_kiv_err jpatcher_latency_set(t_object *, t_object *, long, t_atom *)
{
    // Reports success without reading its arguments, so code that sets the attribute carries on
    // normally.
    return 0;
}

// Puts another list in place of the patcher's boxes. The patcher holds the new list from here on,
// and null is accepted as well.
void jpatcher_swapboxlist(t_object *patcher, t_linklist *list)
{
    if (!is_patcher(patcher))
        return;
    t_linklist *old = jp(patcher)->boxes;
    jp(patcher)->boxes = list;
    // Giving the patcher the list it already has must not destroy it, hence the comparison.
    // Chucking disposes of the old list but not of the boxes in it, which may already stand in the
    // new one.
    if (old && old != list) {
        linklist_chuck(old);
    }
}

void jpatcher_swaplinelist(t_object *patcher, t_linklist *list)
{
    if (!is_patcher(patcher))
        return;
    t_linklist *old = jp(patcher)->lines;
    jp(patcher)->lines = list;
    // As with the boxes, the container goes and the cords in it stay alive.
    if (old && old != list)
        linklist_chuck(old);
}

long jpatcher_getnumdependencies(t_object *patcher)
{
    return is_patcher(patcher) ? jpatcher_getdependencycount(patcher) : 0;
}

t_kiv_err jpatcher_getdependencyat(t_object *patcher, long index, t_symbol **name, t_fourcc *type)
{
    // Both results are cleared before any check, so a caller that ignores the error code reads
    // null and 0 instead of leftover values. Either pointer may be null when that result is not
    // wanted.
    if (name)
        *name = nullptr;
    if (type)
        *type = 0;
    // Valid indices run from 0 to the count minus 1: with three dependencies, 2 is the last one
    // and 3 returns -1.
    if (!is_patcher(patcher) || index < 0 || index >= jpatcher_getnumdependencies(patcher))
        return -1;
    // Fetched into locals first, so a lookup that fails halfway leaves the caller with the cleared
    // values.
    t_symbol *n = nullptr;
    t_fourcc t = 0;
    if (jpatcher_getdependency(patcher, index, &n, &t) != 0)
        return -1;
    if (name)
        *name = n;
    if (type)
        *type = t;
    return 0;
}

// ---------------------------------------------------------------- toolbar items

namespace
{
// The two lists keep toolbar item names that the patcher adds to or removes
// from its windows' toolbars; a name stands in one list at most, so that
// undoing an exclusion only takes it out again.
void toolbar_toggle(t_linklist **from, t_linklist **to, t_symbol *item)
{
    // Undoing comes before adding. If an item was excluded, the first include only takes it off
    // the exclusions and stops; a second include finds it in neither list and adds it to the
    // inclusions.
    if (*from && linklist_objptr2index(*from, item) >= 0) {
        linklist_chuckobject(*from, item);
        return;
    }
    if (!*to) {
        *to = linklist_new();
        if (!*to)
            return;
        // Symbols are not objects: the list never frees them.
        linklist_flags(*to, CONTAINER_FLAG_REF);
    }
    // Asking for the same item again does not store it twice, so one opposite request is enough to
    // take it out.
    if (linklist_objptr2index(*to, item) < 0)
        linklist_append(*to, item);
}
} // namespace

void jpatcher_includetoolbaritem(t_object *patcher, t_symbol *item)
{
    // The opposite list comes first, as the one to take the item out of. The exclude method passes
    // the same two lists the other way round.
    if (is_patcher(patcher) && item)
        toolbar_toggle(&jp(patcher)->toolbarexclusions, &jp(patcher)->toolbarinclusions, item);
}

void jpatcher_excludetoolbaritem(t_object *patcher, t_symbol *item)
{
    if (is_patcher(patcher) && item)
        toolbar_toggle(&jp(patcher)->toolbarinclusions, &jp(patcher)->toolbarexclusions, item);
}

void jpatcher_services_addmethods(t_kivclass *c)
{
    // Registered as direct calls, so the item arrives as a symbol pointer and not as a list of
    // atoms.
    class_addmethod(c, jp_method(jpatcher_includetoolbaritem), "includetoolbaritem", A_CANT, 0);
    class_addmethod(c, jp_method(jpatcher_excludetoolbaritem), "excludetoolbaritem", A_CANT, 0);
}

// Adjusts in place the background colour that the caller is about to use. On each early return the
// colour stays exactly as it was passed in.
void jpatcher_bgcolor_override(t_object *patcher, t_jrgba *colour)
{
    if (!is_patcher(patcher) || !colour)
        return;
    t_object *box = jp(patcher)->box;
    // Only a patcher shown inside its box (a bpatcher's) paints the box's
    // background.
    if (!box || object_isnogood(box) || object_classname(box) != sym("bpatcher") ||
        !object_attr_get(box, sym("bgmode")))
        return;
    const t_atom_long mode = object_attr_getlong(box, sym("bgmode"));
    // Mode 1 keeps the patcher's own colour.
    if (mode == 1)
        return;
    // Mode 2 takes the box's bgcolor. It needs at least three components; with fewer, or when the
    // attribute cannot be read, the patcher's own colour stays.
    if (mode == 2) {
        long ac = 0;
        t_atom *av = nullptr;
        if (object_attr_getvalueof(box, sym("bgcolor"), &ac, &av) == 0 && ac >= 3)
            jpatcher_atoms_to_colour(ac, av, colour);
        // The atoms were allocated by the attribute call and belong to this method, also when they
        // were too few to use.
        if (av)
            sysmem_freeptr(av);
        return;
    }
    // Any other mode makes the background fully transparent; red, green and blue keep their
    // values.
    colour->alpha = 0;
}

// Returns the style as a new dictionary in out, which then belongs to the caller. When the style
// is not found or no dictionary can be made, out is not written, so the caller should set it to a
// known value first.
void jpatcher_appendboxstyletodictionary(t_object *patcher, t_symbol *stylename, t_atom *out)
{
    if (!is_patcher(patcher) || !stylename || !out)
        return;
    t_style *style = style_lookup(patcher, stylename);
    if (!style)
        return;
    t_dictionary *d = dictionary_new();
    if (!d)
        return;
    dictionary_appendsym(d, sym("name"), stylename);
    // The name goes in first and the style then adds its own entries to the same dictionary.
    object_method(reinterpret_cast<t_object *>(style), sym("appendtodictionary"), d);
    atom_setobj(out, d);
}

void jpatcher_dostartprogress_forbox(t_object *view, t_object *box, t_atom_long value)
{
    // The number travels in a pointer-sized argument, since messages sent this way pass their
    // arguments untyped; the receiving method reads it back as an integer. Views without the
    // method are passed over.
    if (view && box && zgetfn(view, sym("startprogress")))
        object_method(view, sym("startprogress"), box, reinterpret_cast<void *>(value));
}

void jpatcher_dostopprogress_forbox(t_object *view, t_object *box)
{
    if (view && box && zgetfn(view, sym("stopprogress")))
        object_method(view, sym("stopprogress"), box);
}

void jpatcher_setenable_iterfun(t_atom_long value, t_object *object)
{
    // Objects whose class has no "enable" method are skipped, so this can be run over a mixed set
    // of objects.
    if (object && !object_isnogood(object) && class_method(object_class(object), sym("enable")))
        object_method(object, sym("enable"), reinterpret_cast<void *>(value));
}

void jpatcher_notifypreview_fun(t_atom_long value, t_object *object)
{
    if (object && !object_isnogood(object) && zgetfn(object, sym("notifypreview")))
        object_method(object, sym("notifypreview"), reinterpret_cast<void *>(value));
}

} // extern "C"
