// The snapshot menu box: a pick-one menu of a snapshot list's snapshots and
// a last "New..." entry that takes one more. The box asks the list's client
// for everything it shows (the client answers the list's messages), so it
// keeps no copy: it fills its menu again whenever the client announces a
// change.

#include "patcher/frame/BasicMenu.h"
#include "patcher/frame/frame_seams.h"

#include "kiv_jbox.h"
#include "model/boxes/jbox_followview.h"
#include "model/document/jpatcher_paste.h"

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The detour through void (*)() lets a function of some other signature be cast to method. The
// signature is lost on the way, so the argument types given to class_new and class_addmethod have
// to match the handler by hand.
template <class F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// Untyped messages hand back a pointer-wide result; this reads it as a number, and as_word packs a
// number the other way.
long word(void *w)
{
    return long(reinterpret_cast<intptr_t>(w));
}

void *as_word(long v)
{
    return reinterpret_cast<void *>(intptr_t(v));
}

// The value of the "New..." entry; snapshot entries are their positions.
constexpr double k_newentry = -99;
// Caps the entries fill adds and also the positions menu_itemselected accepts, so the two stay in
// step: 0 to 9999.
constexpr long k_maxentries = 10000;

// The t_jbox has to stay first, because a pointer to the box object is also taken as a pointer to
// this struct when messages arrive.
struct t_toolbarsnapshotmenu {
    t_jbox b;
    // Held on the heap since object_alloc runs no C++ constructors. The safe pointer turns null by
    // itself when the component is deleted.
    juce::Component::SafePointer<juce::Component> *component;
    t_object *view; // attached while shown
    char visible;
    t_object *snapshotobject; // attached
};

t_kivclass *s_class = nullptr;

class ToolbarSnapshotMenuComponent : public juce::Component, public BasicMenu
{
  public:
    ToolbarSnapshotMenuComponent(t_object *b, t_object *v) : BasicMenu(this, nullptr, v), box(b)
    {
        arrowStyle = 2;
        leftMargin = 1;
        ellipsis = true;
        textColour = juce::Colours::white;
        textHeight = font.getHeight();
    }
    // Sends the chosen entry's value to the box as a message, which lands in menu_itemselected: a
    // position, or -99 for "New...".
    void itemSelected() override
    {
        t_atom a;
        atom_setlong(&a, t_atom_long(getSelectedValue()));
        object_method_typed(box, sym("itemselected"), 1, &a, nullptr);
    }
    // The box shows the menu's text; the component is its click area.
    void paint(juce::Graphics &g) override { paintMenu(g, textColour); }
    void mouseDown(const juce::MouseEvent &e) override { mouseDownMenu(e); }

  private:
    t_object *box;
};

// Gives null both before the holder exists and when no live component is in it, so callers must
// test the result.
ToolbarSnapshotMenuComponent *component_of(t_toolbarsnapshotmenu *x)
{
    return x->component ? dynamic_cast<ToolbarSnapshotMenuComponent *>(x->component->getComponent())
                        : nullptr;
}

// Rebuilds the whole menu from the list. It does nothing without a list or a component, so setters
// may call it before a view exists.
void fill(t_toolbarsnapshotmenu *x)
{
    t_object *list = x->snapshotobject;
    if (!list)
        return;
    if (zgetfn(list, sym("updatefilesnapshots")))
        object_method(list, sym("updatefilesnapshots"));
    ToolbarSnapshotMenuComponent *c = component_of(x);
    if (!c || !zgetfn(list, sym("getnumsnapshots")))
        return;
    // Only the top is capped: a count of 12000 shows 10000 entries, while zero or less skips the
    // loop and leaves just "New...".
    const long n = std::min(k_maxentries, word(object_method(list, sym("getnumsnapshots"))));
    const long current = word(object_method(list, sym("getcurrentsnapshot")));
    c->clearMenu();
    for (long i = 0; i < n; i++) {
        auto *name = static_cast<t_symbol *>(object_method(list, sym("getsnapshotname"), as_word(i)));
        c->addMenuItem(name ? name->name : "", double(i));
    }
    // Selected while the menu holds only snapshots, so "New..." can't be matched as the current
    // one.
    c->setSelectedItemByValue(double(current));
    c->addMenuItem(kivframe::tr("New...").toRawUTF8(), k_newentry);
    c->repaint();
}

// Acts on the list only; the menu itself is refilled later, when the list sends
// snapshotlistchanged.
void menu_itemselected(t_toolbarsnapshotmenu *x, long v)
{
    t_object *list = x->snapshotobject;
    if (!list)
        return;
    if (double(v) == k_newentry) {
        const long current = word(object_method(list, sym("getcurrentsnapshot")));
        auto *name = static_cast<t_symbol *>(object_method(list, sym("proposename"), as_word(current)));
        t_atom av[2];
        // The count is the first position past the end: with three snapshots at 0 to 2,
        // addsnapshot gets 3.
        atom_setlong(av, word(object_method(list, sym("getnumsnapshots"))));
        atom_setsym(av + 1, name && *name->name ? name : sym("Snapshot"));
        // Begin and end must stay paired around the call, so don't add a return between them.
        eventcontext_begin(EVENTCONTEXT_CLASS_UI, 0, nullptr, list);
        object_method_typed(list, sym("addsnapshot"), 2, av, nullptr);
        eventcontext_end();
    } else if (v >= 0 && v < k_maxentries) {
        t_atom a;
        atom_setlong(&a, v);
        object_method_typed(list, sym("restore"), 1, &a, nullptr);
    }
}

void menu_vis(t_toolbarsnapshotmenu *x, t_object *view)
{
    jbox_followview(&x->b.ob, &x->view, view);
}

void menu_invis(t_toolbarsnapshotmenu *x, t_object *view)
{
    jbox_unfollowview(&x->b.ob, &x->view, view);
}

// Makes the click area for a new view. The safe pointer is set before fill, which finds the
// component through it.
void menu_newpatcherview(t_toolbarsnapshotmenu *x, t_object *view)
{
    if (!view || !zgetfn(view, sym("setcontainedcomponent")))
        return;
    auto *c = new ToolbarSnapshotMenuComponent(&x->b.ob, view);
    c->setAlwaysOnTop(true);
    c->setVisible(x->visible != 0);
    *x->component = c;
    object_method(view, sym("setcontainedcomponent"), x, c);
    fill(x);
}

// Nothing to undo here, as the safe pointer clears itself when the component goes.
void menu_freepatcherview(t_toolbarsnapshotmenu *, t_object *) {}

// Checks the followed view first, then the list, and passes whatever is left to the standard box
// handling.
t_kiv_err menu_notify(t_toolbarsnapshotmenu *x, t_symbol *s, t_symbol *msg, void *sender, void *data)
{
    if (jbox_followedviewfreed(&x->b.ob, &x->view, msg, sender))
        return 0;
    if (sender && sender == x->snapshotobject) {
        if (msg == sym("free")) {
            // Detach and clear together, so later fills, picks and menu_free no longer touch the
            // freed list.
            object_detach_byptr(&x->b.ob, x->snapshotobject);
            x->snapshotobject = nullptr;
        } else if (msg == sym("snapshotlistchanged") && x->view && component_of(x))
            fill(x);
        return 0;
    }
    return jbox_notify(&x->b.ob, s, msg, static_cast<t_object *>(sender), data);
}

// An empty argument list counts as 0 and hides the menu. With no view followed the value is just
// stored, and menu_newpatcherview applies it to the next component.
t_kiv_err visible_set(t_toolbarsnapshotmenu *x, void *, long argc, t_atom *argv)
{
    x->visible = argc > 0 && argv && atom_getlong(argv) ? 1 : 0;
    if (ToolbarSnapshotMenuComponent *c = component_of(x); c && x->view)
        c->setVisible(x->visible != 0);
    return 0;
}

// Anything but an object argument clears the list. The old list is detached before the new one is
// stored, so its notifications stop.
t_kiv_err snapshotobject_set(t_toolbarsnapshotmenu *x, void *, long argc, t_atom *argv)
{
    t_object *list = argc > 0 && argv && atom_gettype(argv) == A_OBJ
                         ? static_cast<t_object *>(atom_getobj(argv))
                         : nullptr;
    if (x->snapshotobject)
        object_detach_byptr(&x->b.ob, x->snapshotobject);
    x->snapshotobject = list;
    if (list)
        object_attach_byptr_register(&x->b.ob, list, sym("nobox"));
    fill(x);
    return 0;
}

void *menu_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_class)
        return nullptr;
    auto *x = static_cast<t_toolbarsnapshotmenu *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    jbox_new(&x->b, JBOX_FLAG_DRAWFIRSTIN | JBOX_FLAG_NODRAWBORDER | JBOX_FLAG_GROWBOTH, argc, argv);
    x->b.heldobject = &x->b.ob;
    x->component = new juce::Component::SafePointer<juce::Component>();
    // The default has to come before attr_dictionary_process, or it would overwrite a saved
    // visible value.
    x->visible = 1;
    attr_dictionary_process(&x->b.ob, d);
    jbox_ready(&x->b);
    return x;
}

void menu_free(t_toolbarsnapshotmenu *x)
{
    for (t_object **o : {&x->view, &x->snapshotobject})
        if (*o) {
            object_detach_byptr(&x->b.ob, *o);
            *o = nullptr;
        }
    jbox_free(&x->b);
    // Frees only the holder, not the component it points at.
    delete x->component;
}

} // namespace

void toolbarsnapshotmenu_initclass(void)
{
    if (s_class)
        return;
    t_kivclass *c = class_new("toolbarsnapshotmenu", meth(menu_new), meth(menu_free),
                              long(sizeof(t_toolbarsnapshotmenu)), nullptr, A_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, meth(menu_notify), "notify", A_CANT, 0);
    class_addmethod(c, meth(menu_vis), "patcherview_vis", A_CANT, 0);
    class_addmethod(c, meth(menu_invis), "patcherview_invis", A_CANT, 0);
    class_addmethod(c, meth(menu_newpatcherview), "newpatcherview", A_CANT, 0);
    class_addmethod(c, meth(menu_freepatcherview), "freepatcherview", A_CANT, 0);
    // Declared with A_LONG because the component sends it as a typed message with one integer
    // atom.
    class_addmethod(c, meth(menu_itemselected), "itemselected", A_LONG, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", sym("float64"), 0, "0. 0. 200. 200.");
    // With a custom setter the field isn't written automatically, so visible_set and
    // snapshotobject_set store it themselves.
    class_addattr(c, attr_offset_new("visible", sym("char"), 0, nullptr, meth(visible_set),
                                     long(offsetof(t_toolbarsnapshotmenu, visible))));
    class_addattr(c, attr_offset_new("snapshotobject", sym("object"), 0, nullptr, meth(snapshotobject_set),
                                     long(offsetof(t_toolbarsnapshotmenu, snapshotobject))));
    class_register(sym("box"), c);
    // Set last: until then menu_new returns null, and afterwards a repeated init call returns at
    // the top.
    s_class = c;
}
