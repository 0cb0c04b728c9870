// The view's delegate and frame attributes (the box being edited, the font
// target, the key delegate, the caption owner, the explorer target, the
// drawer controller and the frame), its temporary windows, the boxes'
// "recreate_vis" and "recreate_invis", the tab menu, the mixer's patcher
// owner, the search bar's text and the raw find; and the debug value of the
// number of views.
#include "patcher/frame/PatcherFrameComponent.h"
#include "patcher/frame/PatcherTabbedComponent.h"
#include "patcher/frame/PatcherToolbarItemComponent.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview_internal.h"

#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/patcher_seams.h"

#include <vector>

namespace
{

// Interned symbols make equal names the same pointer, which is why class names here can be
// compared with == and !=.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The cast goes through a plain void (*)() and drops the signature, so the compiler no longer
// checks it. The argument types passed to class_addmethod or attr_offset_new must match the real
// parameters.
template <class F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// Shared ending of the object getters. atom_alloc_array settles which buffer *argv points to
// before any atom is written, and *argc becomes the exact number of objects: 0 for an empty list,
// 3 for three selected boxes.
long answer(long *argc, t_atom **argv, const std::vector<t_object *> &objects)
{
    char alloc = 0;
    if (atom_alloc_array(long(objects.size()), argc, argv, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    for (size_t i = 0; i < objects.size(); i++)
        atom_setobj(*argv + i, objects[i]);
    *argc = long(objects.size());
    return 0;
}

// Setter of the computed attributes: any attempt to write them reports an error and changes
// nothing.
long refuse_set(t_patcherview *, void *, long, t_atom *)
{
    return KIV_ERR_GENERIC;
}

// No atoms, a null argv or a first atom that is not an object all give null, so setting one of
// these attributes to nothing clears it. Atoms after the first are ignored.
t_object *obj_of(long argc, t_atom *argv)
{
    return argc > 0 && argv && atom_gettype(argv) == A_OBJ ? static_cast<t_object *>(atom_getobj(argv))
                                                           : nullptr;
}

t_object *edited_box(t_patcherview *x)
{
    BoxComponent *b = x->patchercomponent ? x->patchercomponent->getCurrentEditBox() : nullptr;
    return b ? b->box : nullptr;
}

long editbox_get(t_patcherview *x, void *, long *argc, t_atom **argv)
{
    t_object *box = edited_box(x);
    return answer(argc, argv, box ? std::vector<t_object *>{box} : std::vector<t_object *>{});
}

// What a font change applies to: the edited box, else the selection, else
// the patcher itself.
long fonttarget_get(t_patcherview *x, void *, long *argc, t_atom **argv)
{
    if (t_object *box = edited_box(x))
        return answer(argc, argv, {box});
    // The selection is read through the view's own attribute, which hands over memory that this
    // method must free. The boxes are copied into a vector first, so the memory can go before the
    // answer is built.
    long n = 0;
    t_atom *selected = nullptr;
    if (object_attr_getvalueof(&x->ob, sym("selectedboxes"), &n, &selected) == 0 && n > 0 && selected) {
        std::vector<t_object *> boxes;
        for (long i = 0; i < n; i++)
            if (atom_gettype(selected + i) == A_OBJ && atom_getobj(selected + i))
                boxes.push_back(static_cast<t_object *>(atom_getobj(selected + i)));
        sysmem_freeptr(selected);
        if (!boxes.empty())
            return answer(argc, argv, boxes);
    } else if (selected) {
        // A failed or empty reading may still have left a buffer, so it is freed here too.
        sysmem_freeptr(selected);
    }
    // Reached when no box is edited and the selection yields no object, so the patcher becomes the
    // target.
    return answer(argc, argv, {x->patcher});
}

// The frame's active view speaks for a view in a frame.
t_object *frame_active_view(t_patcherview *x)
{
    // The root frame's active view is asked first. Without a frame, or with a frame that has no
    // active view, the view answers for itself.
    PatcherFrameComponent *f = patcherview_rootframe(x);
    t_object *active = f ? f->getActivePatcherview() : nullptr;
    return active ? active : &x->ob;
}

long transparentbg_get(t_patcherview *x, void *, long *argc, t_atom **argv)
{
    // The value comes from the patcher of the frame's active view, which can differ from
    // x->patcher when several views share a frame. It is 0 if there is no patcher.
    t_object *view = frame_active_view(x);
    t_object *patcher = view ? object_attr_getobj(view, sym("patcher")) : nullptr;
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    atom_setlong(*argv, patcher ? object_attr_getlong(patcher, sym("enabletransparentbgwithtitlebar")) : 0);
    *argc = 1;
    return 0;
}

long explorertarget_set(t_patcherview *x, void *, long argc, t_atom *argv)
{
    // The old target is kept until the new one is stored, so its redraw already sees the change. A
    // patcher can also be a target, but it is not a box and must not reach jbox_redraw.
    t_object *was = x->explorertarget;
    x->explorertarget = obj_of(argc, argv);
    // The box that was the target shows it no longer.
    if (was && was != x->explorertarget && !object_isnogood(was) && object_classname(was) != sym("jpatcher"))
        jbox_redraw(was);
    return 0;
}

// A delegate or caption owner may go before the view: the view listens to
// it, and forgets it when it is freed.
void follow(t_patcherview *x, t_object *&slot, t_object *to)
{
    if (slot == to)
        return;
    // Both slots can hold the same object, so the old one is detached only if the other slot does
    // not hold it. With A as key delegate and caption owner, clearing the key delegate keeps the
    // view listening to A; clearing the caption owner then detaches it. The slot is recognised by
    // its address, so only these two fields may be passed.
    t_object *other = &slot == &x->keydelegate ? x->captionowner : x->keydelegate;
    if (slot && slot != other && !object_isnogood(slot))
        object_detach_byptr(&x->ob, slot);
    slot = to;
    if (to && !object_isnogood(to))
        object_attach_byptr_register(&x->ob, to, sym("nobox"));
}

long keydelegate_set(t_patcherview *x, void *, long argc, t_atom *argv)
{
    follow(x, x->keydelegate, obj_of(argc, argv));
    return 0;
}

long captionowner_set(t_patcherview *x, void *, long argc, t_atom *argv)
{
    follow(x, x->captionowner, obj_of(argc, argv));
    return 0;
}

long patcherframe_get(t_patcherview *x, void *, long *argc, t_atom **argv)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    atom_setobj(*argv, patcherview_ownframe(x));
    *argc = 1;
    return 0;
}

long patcherframe_set(t_patcherview *x, void *, long argc, t_atom *argv)
{
    x->patcherframe = obj_of(argc, argv);
    return 0;
}

// ---------------------------------------------------------------- messages

// Every box of the patcher, in stacking order, hears that the view is made
// again (or goes) with it.
void recreate(t_patcherview *x, const char *message)
{
    // The zgetfn test skips boxes that lack the message. The next box is read from the current one
    // after its method returns, so that method must leave its box alive and in the patcher.
    for (t_object *box = x->patcher ? jpatcher_get_firstobject(x->patcher) : nullptr; box;
         box = jbox_get_nextobject(box))
        if (zgetfn(box, sym(message)))
            object_method(box, sym(message), &x->ob);
}

void m_recreate_vis(t_patcherview *x)
{
    recreate(x, "recreate_vis");
}

void m_recreate_invis(t_patcherview *x)
{
    recreate(x, "recreate_invis");
}

void m_addtempwindow(t_patcherview *x, t_object *window)
{
    if (!window)
        return;
    // The list is made at the first window, so a null list means that none was ever added. It is
    // flagged as holding references before anything is appended, because it does not own the
    // windows.
    if (!x->tempwindows) {
        x->tempwindows = linklist_new();
        if (!x->tempwindows)
            return;
        linklist_flags(x->tempwindows, CONTAINER_FLAG_REF);
    }
    // A window added twice is listed once, so one removal is enough.
    if (linklist_objptr2index(x->tempwindows, window) < 0)
        linklist_append(x->tempwindows, window);
}

void m_removetempwindow(t_patcherview *x, t_object *window)
{
    // Chucking takes the window out of the list without freeing it.
    if (x->tempwindows && window)
        linklist_chuckobject(x->tempwindows, window);
}

// The temporary windows show while the view is active and hide with it.
long m_processactive(t_patcherview *x, long active)
{
    if (!x->tempwindows || linklist_getsize(x->tempwindows) == 0)
        return 0;
    // The windows are copied out first, since one that answers "vis" or "invis" by adding or
    // removing a temporary window would otherwise change the list during the walk. The result is 1
    // when the list held something, 0 otherwise.
    std::vector<t_object *> windows;
    for (t_atom_long i = 0; i < linklist_getsize(x->tempwindows); i++)
        windows.push_back(static_cast<t_object *>(linklist_getindex(x->tempwindows, i)));
    for (t_object *w : windows)
        if (w && !object_isnogood(w))
            object_method(w, sym(active ? "vis" : "invis"), &x->ob);
    return 1;
}

void m_tabmenu(t_patcherview *x, t_symbol *, juce::PopupMenu *menu, void *)
{
    if (menu)
        PatcherTabbedComponent::tabmenu_popup(&x->ob, {}, *menu);
}

void m_tabmenu_result(t_patcherview *x, t_symbol *, void *, long result)
{
    PatcherTabbedComponent::tabmenu_result(&x->ob, {}, int(result));
}

void m_getmixerpatcherowner(t_patcherview *x, t_object **out)
{
    // The owner is returned through the pointer rather than as the method's result, and null is
    // written when there is none.
    if (out)
        *out = patcherview_getmixerpatcherowner(&x->ob);
}

// The find command's arguments, from a view that is not the find bar's own
// (the browser's): the find bar opens on this view.
void m_rawfind(t_patcherview *x, t_symbol *, long, t_atom *)
{
    patcherview_find(x);
}

long m_showtab(t_patcherview *x)
{
    return patcherview_showtab(&x->ob);
}

} // namespace

long patcherview_showtab(t_object *view)
{
    t_patcherview *x = patcherview_cast(view);
    if (!x || !x->window)
        return -1;
    // Views in tabs share one window, and the window's "assoc" names the view that owns its frame.
    // If that gives no view, this one stands in.
    t_patcherview *owner = patcherview_cast(object_attr_getobj(x->window, sym("assoc")));
    if (!owner)
        owner = x;
    // The window comes forward before the tab is looked for, so it has already been shown even
    // when the result is -1.
    object_method(&owner->ob, sym("vis"));
    PatcherFrameComponent *f = patcherview_ownframe(owner);
    PatcherTabbedComponent *tabs = f ? f->getTabs() : nullptr;
    const int index = tabs ? tabs->getIndexForPatcherview(view) : -1;
    if (index < 0)
        return -1;
    tabs->setCurrentTabIndex(index);
    return 0;
}

t_object *patcherview_getmixerpatcherowner(t_object *view)
{
    t_patcherview *x = patcherview_cast(view);
    // The owner is stored under a key in the top patcher's obex, so views of a patcher and of its
    // subpatchers find the same one. A missing key leaves the null set beforehand.
    t_object *top = x && x->patcher ? jpatcher_get_toppatcher(x->patcher) : nullptr;
    t_object *owner = nullptr;
    if (top)
        object_obex_lookup(top, sym("##mixerpatcherowner##"), &owner);
    return owner;
}

long patcherview_setsearchbartext(t_object *view, t_symbol *text)
{
    PatcherFrameComponent *f = patcherview_ownframe(patcherview_cast(view));
    PatcherToolbarItemComponent *item = f ? f->getToolbarItemForCommand(sym("sidebarsearchbar")) : nullptr;
    // The control's class is checked before it is sent "setsearchtext", as a toolbar item may hold
    // another kind of control. Null text is replaced by an empty symbol, so the bar is not handed
    // a null pointer.
    t_object *bar = item ? item->getControlObject() : nullptr;
    if (!bar || object_classname(bar) != sym("toolbarsearchbar"))
        return 0;
    object_method(bar, sym("setsearchtext"), text ? text : sym(""));
    return 1;
}

void patcherview_publishinstances(long count)
{
    patcherseam_kivdebug_setformat("patcherview_instances", "%ld", count);
}

void patcherview_attributes_free(t_patcherview *x)
{
    if (x->tempwindows)
        object_free(x->tempwindows);
    // Clearing the pointer makes a second call harmless and lets a later "addtempwindow" start a
    // new list.
    x->tempwindows = nullptr;
}

#define FIELD(f) long(offsetof(t_patcherview, f))

void patcherview_attributes_addmethods(t_kivclass *c)
{
    // Where get or set is null, the attribute reads or writes the field at the offset directly, so
    // the type named must fit that field. Rows with offset 0 supply both accessors and do not rely
    // on the offset.
    struct Attr {
        const char *name, *type;
        method get, set;
        long offset;
    };
    const Attr attrs[] = {
        {"editbox", "object", meth(editbox_get), meth(refuse_set), 0},
        {"fonttarget", "object", meth(fonttarget_get), meth(refuse_set), 0},
        {"enabletransparentbgwithtitlebar", "char", meth(transparentbg_get), meth(refuse_set), 0},
        {"keydelegate", "object", nullptr, meth(keydelegate_set), FIELD(keydelegate)},
        {"explorertarget", "object", nullptr, meth(explorertarget_set), FIELD(explorertarget)},
        {"captionowner", "object", nullptr, meth(captionowner_set), FIELD(captionowner)},
        {"drawercontroller", "object", nullptr, nullptr, FIELD(drawercontroller)},
        {"patcherframe", "object", meth(patcherframe_get), meth(patcherframe_set), 0},
        {"drawer_cantresize", "char", nullptr, nullptr, FIELD(drawer_cantresize)},
    };
    for (const Attr &a : attrs)
        class_addattr(c, attr_offset_new(a.name, sym(a.type), 0, a.get, a.set, a.offset));
    class_addmethod(c, meth(m_recreate_vis), "recreate_vis", 0);
    class_addmethod(c, meth(m_recreate_invis), "recreate_invis", 0);
    // A_CANT marks messages that take C pointers or plain values instead of typed atoms, so they
    // can be sent only from code that knows the signature. "rawfind" uses A_GIMME and receives a
    // symbol, a count and atoms.
    class_addmethod(c, meth(m_addtempwindow), "addtempwindow", A_CANT, 0);
    class_addmethod(c, meth(m_removetempwindow), "removetempwindow", A_CANT, 0);
    class_addmethod(c, meth(m_processactive), "processactive", A_CANT, 0);
    class_addmethod(c, meth(m_tabmenu), "tabmenu", A_CANT, 0);
    class_addmethod(c, meth(m_tabmenu_result), "tabmenu_result", A_CANT, 0);
    class_addmethod(c, meth(m_getmixerpatcherowner), "getmixerpatcherowner", A_CANT, 0);
    class_addmethod(c, meth(m_rawfind), "rawfind", A_GIMME, 0);
    class_addmethod(c, meth(m_showtab), "showtab", 0);
}
