/*
 * Turns a click on a sidebar tab into a view shown in the patcher view's drawer. A click is first
 * offered to the patcher's associated object; otherwise the tab's position leads to the inspector,
 * rebuilt on each ask, or to a view that a registered maker makes once and a slot of the
 * controller keeps. Both paths end in openview, which attaches the active view before handing it
 * to the patcher view. Titles, makers and the fallback width are shared by all controllers, so
 * drawercontroller_new runs the class set-up before it makes one.
 */
#include "patcher/frame/drawercontroller.h"

#include "patcher/frame/frame_seams.h"
#include "ui/dataview/InspectorWindow.h"
#include "ui/dataview/objectlist.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct t_drawercontroller {
    t_object ob;
    t_object *view; // attached, not owned
    // Usually one of the views in the slots below, but the activeview attribute can set another
    // object. It is attached only, and closing goes through the slots.
    t_object *activeview;
    t_symbol *activeviewname;
    t_object *console, *inspector, *reference, *mappings, *search;
    t_object *others[3];
};

namespace
{

// The step through void (*)() avoids compiler warnings about casting between unlike function
// types. Nothing checks the signature after that, so each function must match what its message or
// attribute passes.
template <class F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_kivclass *s_class = nullptr;
t_kivclass *s_inspectorview = nullptr;
// Filled by drawercontroller_initclass in the order of k_titles, so one index names the same tab
// in both.
std::vector<t_symbol *> s_tabs;
// The width for views that have none of their own, and the value behind the "drawerwidth"
// preference.
t_atom_long s_drawerwidth = 400;
t_atom_long s_newshows = 1, s_helpshows = 1;

// A function-local static is built on first use, so a subsystem can register its maker during its
// own start-up, whatever the order of static initialisation. The keys are untranslated titles.
std::map<std::string, t_drawerviewmaker> &makers()
{
    static std::map<std::string, t_drawerviewmaker> m;
    return m;
}

// The untranslated titles, in the order the tab list shows them.
const char *const k_titles[] = {"Inspector", "Reference", "Kiv", "Lessons", "Snapshots", "Mappings", "Search"};

// Takes an index from 0 to 6. Before the translated titles are in place it falls back to the
// untranslated ones. Symbols are unique per string, so callers can compare the results by pointer.
t_symbol *title(int i)
{
    return s_tabs.size() == 7 ? s_tabs[size_t(i)] : sym(k_titles[i]);
}

// The view of the tab the window shows, or the controller's own view when that one does not answer
// or answers nothing. Makers and the inspector work on this view, while the drawer itself is
// opened on x->view.
t_object *tabview_of(t_drawercontroller *x)
{
    t_object *tab = nullptr;
    if (x->view && kivframe::understands(x->view, sym("currenttabpatcherview")))
        object_method(x->view, sym("currenttabpatcherview"), &tab);
    return tab ? tab : x->view;
}

// The object associated with the patcher, which can supply its own tab list and handle tab clicks.
// Null when the view, the patcher or the association is absent.
t_object *assoc_of(t_drawercontroller *x)
{
    t_object *patcher = x->view ? kivframe::viewPatcher(x->view) : nullptr;
    t_object *assoc = nullptr;
    if (patcher && kivframe::understands(patcher, sym("getassoc")))
        object_method(patcher, sym("getassoc"), &assoc);
    return assoc;
}

// The one place where the active view changes, so that attaching and detaching stay paired.
// Setting the same view again returns early and does not attach twice.
void setactive(t_drawercontroller *x, t_object *view)
{
    if (x->activeview == view)
        return;
    if (x->activeview)
        object_detach_byptr(&x->ob, x->activeview);
    x->activeview = view;
    // Sidebar views are not registered objects until they are listened to.
    if (view)
        object_attach_byptr_register(&x->ob, view, sym("nobox"));
}

void openview(t_drawercontroller *x, t_object *view)
{
    if (!view || !x->view)
        return;
    // Attached before the drawer opens, so that controller_notify hears of it if the view is freed
    // from here on.
    setactive(x, view);
    object_method(x->view, sym("opendrawerwithpatcherview"), view);
}

// Takes the slot by reference and empties it before sending "close", because closing can free the
// view at once, as drawerinspector_close does. The attachment is dropped first for the same
// reason: nothing may touch v after the last line.
void closeview(t_drawercontroller *x, t_object *&slot)
{
    t_object *v = slot;
    slot = nullptr;
    if (!v)
        return;
    if (x->activeview == v)
        setactive(x, nullptr);
    object_method(v, sym("close"));
}

// A view a registered maker makes once and the controller keeps.
void openmade(t_drawercontroller *x, t_object *&slot, int titleIndex)
{
    // Set even when no maker is found below; then the name is the clicked tab's while activeview
    // remains the earlier view.
    x->activeviewname = title(titleIndex);
    if (!slot) {
        auto it = makers().find(k_titles[titleIndex]);
        if (it == makers().end() || !it->second)
            return;
        // A maker may return null. The slot then stays empty, openview does nothing, and the next
        // click asks the maker again.
        slot = it->second(tabview_of(x));
    }
    openview(x, slot);
}

// ---------------------------------------------------------------- the inspector view

struct t_drawerinspector;
void drawerinspector_follow(t_drawerinspector *x);

// What the drawer shows: it stays while the inspector in it is replaced by
// one of the view's new selection.
class DrawerInspectorHolder : public juce::Component, public juce::AsyncUpdater
{
  public:
    explicit DrawerInspectorHolder(t_drawerinspector *o) : owner(o) {}
    // An update still queued would call drawerinspector_follow with an owner that is being freed.
    ~DrawerInspectorHolder() override { cancelPendingUpdate(); }
    void show(std::unique_ptr<InspectorComponent> c)
    {
        // The move destroys the component shown before, so the inspector that one listens to must
        // still exist at this point.
        shown = std::move(c);
        if (shown) {
            addAndMakeVisible(*shown);
            shown->setBounds(getLocalBounds());
        }
    }
    void resized() override
    {
        if (shown)
            shown->setBounds(getLocalBounds());
    }
    // Runs later on the message thread, and several triggers before it runs are merged into one. A
    // burst of selection changes therefore rebuilds the inspector once, outside the notification
    // that reported it.
    void handleAsyncUpdate() override { drawerinspector_follow(owner); }
    InspectorComponent *getShown() const { return shown.get(); }

  private:
    t_drawerinspector *owner;
    std::unique_ptr<InspectorComponent> shown;
};

// The sidebar view behind the Inspector tab. It owns the inspector and the holder component; the
// holder stays the same for the object's lifetime, so the drawer can keep showing it while its
// content changes.
struct t_drawerinspector {
    t_object ob;
    t_jinspector *inspector;
    DrawerInspectorHolder *component;
    t_object *view; // attached: its selection is followed
};

// Detaches first, so that no notification from the view arrives while the parts are taken down.
void drawerinspector_free(t_drawerinspector *x)
{
    if (x->view)
        object_detach_byptr(&x->ob, x->view);
    x->view = nullptr;
    // The component listens to the inspector: it goes first.
    delete x->component;
    x->component = nullptr;
    if (x->inspector)
        object_free(x->inspector);
    x->inspector = nullptr;
}

void drawerinspector_getcomponent(t_drawerinspector *x, juce::Component **out)
{
    if (out)
        *out = x->component;
}

// Frees the object itself, so the caller's pointer is dead after "close"; closeview clears its
// slot beforehand.
void drawerinspector_close(t_drawerinspector *x)
{
    object_free(&x->ob);
}

void drawerinspector_notify(t_drawerinspector *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    if (!sender || sender != x->view)
        return;
    // The holder and its inspector stay on screen after the view has gone; with view null,
    // drawerinspector_follow returns at once.
    if (msg == sym("free")) {
        object_detach_byptr(&x->ob, x->view);
        x->view = nullptr;
    } else if (msg == sym("attr_modified") && data && x->component &&
               object_method(static_cast<t_object *>(data), sym("getname")) == sym("selectedboxes"))
        x->component->triggerAsyncUpdate();
}

// The inspector of the view's selection now; the user's tab and search stay.
void drawerinspector_follow(t_drawerinspector *x)
{
    if (!x->view || !x->component)
        return;
    std::vector<t_object *> objects = inspectorcontroller_selection(x->view);
    // An empty result keeps the present inspector instead of blanking the drawer.
    if (objects.empty())
        return;
    std::vector<void *> values(objects.begin(), objects.end());
    // The same objects as before: rebuilding would only throw away the state of the component on
    // show.
    if (x->inspector && x->inspector->list &&
        objectlist_matchlist(x->inspector->list, long(values.size()), values.data()))
        return;
    t_objectlist *list = objectlist_new(long(objects.size()), objects.data());
    // Kept alive until the holder has dropped the component that listens to it.
    t_jinspector *old = x->inspector;
    x->inspector = jinspector_new(list, nullptr);
    objectlist_free(list);
    // Carried over before the new component is made, so that it is built on an inspector that
    // already has the user's search and tab.
    if (old && x->inspector) {
        x->inspector->searchtext = old->searchtext;
        x->inspector->viewname = old->viewname;
        jinspector_selectview(x->inspector, old->viewindex);
    }
    // The old component listens to the old inspector: it goes first.
    x->component->show(x->inspector ? std::make_unique<InspectorComponent>(x->inspector) : nullptr);
    if (old)
        object_free(old);
}

// The inspector of a view's selected boxes, else of its patcher, following
// the view's later selections.
t_object *drawerinspector_new(t_object *view)
{
    // Checked before anything is allocated: with nothing to inspect the result is null, and
    // openview then leaves the drawer alone.
    std::vector<t_object *> objects = inspectorcontroller_selection(view);
    if (objects.empty() || !s_inspectorview)
        return nullptr;
    auto *x = static_cast<t_drawerinspector *>(object_alloc(s_inspectorview));
    if (!x)
        return nullptr;
    x->component = new DrawerInspectorHolder(x);
    x->view = view;
    object_attach_byptr(&x->ob, view);
    // The first fill takes the same path as later selection changes; here there is no old
    // inspector to take over from.
    drawerinspector_follow(x);
    return &x->ob;
}

// The console's sidebar: a console controller made for a drawer, found by
// its class name since the console is not the frame's to link.
t_object *consoleview_new(t_object *view)
{
    // Without the console's class there is no view; openmade leaves its slot empty and a later
    // click tries again.
    if (!class_findbyname(sym("nobox"), sym("kivwindowcontroller")))
        return nullptr;
    auto *console =
        static_cast<t_object *>(object_new(sym("nobox"), sym("kivwindowcontroller"), reinterpret_cast<void *>(1)));
    // Its "(this patcher)" rows follow the tab the window shows.
    if (console && view)
        object_method(console, sym("settabview"), view);
    return console;
}

// ---------------------------------------------------------------- attributes

long tabs_get(t_drawercontroller *x, void *, long *argc, t_atom **argv)
{
    // An associated object that has a "drawertabs" attribute replaces the whole list; otherwise
    // the seven titles are returned, including those without a view maker, unlike
    // drawercontroller_showntabs.
    if (t_object *assoc = assoc_of(x); assoc && object_attr_get(assoc, sym("drawertabs")))
        return object_attr_getvalueof(assoc, sym("drawertabs"), argc, argv);
    char alloc = 0;
    if (atom_alloc_array(7, argc, argv, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    for (int i = 0; i < 7; i++)
        atom_setsym(*argv + i, title(i));
    return 0;
}

// A view's own width; the room a view measures to the display's edge is
// negative when its window reaches past it, which is no width at all.
t_atom_long viewwidth(t_drawercontroller *x)
{
    const t_atom_long w = x->view && object_attr_get(x->view, sym("drawerwidth"))
                              ? object_attr_getlong(x->view, sym("drawerwidth"))
                              : 0;
    return std::max<t_atom_long>(0, w);
}

// The view's own width wins over the shared one. With a shared width of 400, a view width of 250
// gives 250, while 0 or -30 both count as none and give 400.
long width_get(t_drawercontroller *x, void *, long *argc, t_atom **argv)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    const t_atom_long own = viewwidth(x);
    atom_setlong(*argv, own ? own : s_drawerwidth);
    return 0;
}

// Writes the shared width, and only when the view has none of its own; otherwise the value is
// ignored and 0 is still returned. Negative values are stored as 0.
long width_set(t_drawercontroller *x, void *, long argc, t_atom *argv)
{
    if (argc > 0 && argv && viewwidth(x) == 0)
        s_drawerwidth = std::max<t_atom_long>(0, atom_getlong(argv));
    return 0;
}

// A custom setter, because a plain store would skip the attachment that setactive keeps. Anything
// but an object atom clears the active view.
long activeview_set(t_drawercontroller *x, void *, long argc, t_atom *argv)
{
    setactive(x, argc > 0 && argv && atom_gettype(argv) == A_OBJ ? static_cast<t_object *>(atom_getobj(argv))
                                                                 : nullptr);
    return 0;
}

// The common getter of the three preferences; the caller frees the atom if atom_alloc had to
// allocate it.
long pref_get(t_atom_long *value, long *argc, t_atom **argv)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    atom_setlong(*argv, *value);
    return 0;
}

long width_pref_get(void *, void *, long *argc, t_atom **argv)
{
    return pref_get(&s_drawerwidth, argc, argv);
}
long width_pref_set(void *, void *, long argc, t_atom *argv)
{
    if (argc > 0 && argv)
        s_drawerwidth = std::max<t_atom_long>(0, atom_getlong(argv));
    return 0;
}
long newshows_get(void *, void *, long *argc, t_atom **argv)
{
    return pref_get(&s_newshows, argc, argv);
}
// Stored as 0 or 1: any non-zero number turns it on, and an empty value turns it off.
long newshows_set(void *, void *, long argc, t_atom *argv)
{
    s_newshows = argc > 0 && argv && atom_getlong(argv) ? 1 : 0;
    return 0;
}
long helpshows_get(void *, void *, long *argc, t_atom **argv)
{
    return pref_get(&s_helpshows, argc, argv);
}
long helpshows_set(void *, void *, long argc, t_atom *argv)
{
    s_helpshows = argc > 0 && argv && atom_getlong(argv) ? 1 : 0;
    return 0;
}

// ---------------------------------------------------------------- life

void controller_notify(t_drawercontroller *x, t_symbol *, t_symbol *msg, void *sender, void *)
{
    // Only "free" matters here. One sender may be both the active view and a kept one, so the
    // checks below are independent of each other.
    if (msg != sym("free"))
        return;
    if (sender == x->activeview) {
        object_detach_byptr(&x->ob, x->activeview);
        x->activeview = nullptr;
    }
    // A kept view freed by someone else is not closed again.
    for (t_object **slot : {&x->console, &x->inspector, &x->reference, &x->mappings, &x->search, &x->others[0],
                            &x->others[1], &x->others[2]})
        if (*slot == sender)
            *slot = nullptr;
    // With view null, openview does nothing and assoc_of finds no association, so later calls on
    // the controller do no harm to the freed view.
    if (sender == x->view) {
        object_detach_byptr(&x->ob, x->view);
        x->view = nullptr;
    }
}

// Drops both attachments before closing the kept views, so their closing sends no notification
// back into a controller that is half taken down.
void controller_free(t_drawercontroller *x)
{
    setactive(x, nullptr);
    if (x->view)
        object_detach_byptr(&x->ob, x->view);
    x->view = nullptr;
    // The drawer's inspector is its own (the inspector window's controller
    // is another), so it goes with the rest.
    for (t_object **slot : {&x->console, &x->inspector, &x->reference, &x->mappings, &x->search, &x->others[0],
                            &x->others[1], &x->others[2]})
        closeview(x, *slot);
}

void *controller_new(t_symbol *, long argc, t_atom *argv)
{
    t_object *view = argc > 0 && atom_gettype(argv) == A_OBJ ? static_cast<t_object *>(atom_getobj(argv)) : nullptr;
    if (!view || !s_class)
        return nullptr;
    auto *x = static_cast<t_drawercontroller *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->view = view;
    // Starts on the "Kiv" title although no view is open yet; activeview is set by the first
    // openview.
    x->activeviewname = title(2);
    object_attach_byptr(&x->ob, view);
    return x;
}

} // namespace

// ---------------------------------------------------------------- interface

void drawercontroller_initclass(void)
{
    // Safe to call repeatedly; drawercontroller_new does so each time.
    if (s_class)
        return;
    for (const char *t : k_titles)
        s_tabs.push_back(sym(kivframe::tr(t).toRawUTF8()));
    t_kivclass *c = class_new("drawercontroller", meth(controller_new), meth(controller_free),
                              sizeof(t_drawercontroller), nullptr, A_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, meth(controller_notify), "notify", A_CANT, 0);
    class_addattr(c, attr_offset_new("activeview", sym("object"), 0, nullptr, meth(activeview_set),
                                     long(offsetof(t_drawercontroller, activeview))));
    class_addattr(c, attr_offset_new("activeviewname", sym("symbol"), 0, nullptr, nullptr,
                                     long(offsetof(t_drawercontroller, activeviewname))));
    class_addattr(c, attribute_new("tabs", sym("atom"), 0, meth(tabs_get), nullptr));
    class_addattr(c, attribute_new("drawerwidth", sym("long"), 0, meth(width_get), meth(width_set)));
    class_register(sym("nobox"), c);
    s_class = c;

    // No constructor is given, since instances come from object_alloc in drawerinspector_new,
    // which needs the patcher view.
    s_inspectorview = class_new("drawerinspector", nullptr, meth(drawerinspector_free), sizeof(t_drawerinspector),
                                nullptr, 0);
    if (s_inspectorview) {
        class_addmethod(s_inspectorview, meth(drawerinspector_getcomponent), "getdrawercomponent", A_CANT, 0);
        class_addmethod(s_inspectorview, meth(drawerinspector_close), "close", A_CANT, 0);
        class_addmethod(s_inspectorview, meth(drawerinspector_notify), "notify", A_CANT, 0);
        class_register(sym("nobox"), s_inspectorview);
    }

    // Fills the entry only if it is absent, so a maker registered before the set-up is kept.
    if (!makers().count("Kiv"))
        makers()["Kiv"] = consoleview_new;

    preferences_define("newpatchershowsdrawer", "long", "New Patcher Shows Sidebar", "onoff", "Interface", 0,
                       meth(newshows_get), meth(newshows_set), 0);
    preferences_define("helppatchershowsdrawer", "long", "Help Patcher Shows Sidebar", "onoff", "Interface", 0,
                       meth(helpshows_get), meth(helpshows_set), 0);
    // One process-wide value, kept between runs but not offered in the
    // preferences window.
    preferences_define("drawerwidth", "long", "Patcher Drawer Width", nullptr, "Drawer", 0,
                       meth(width_pref_get), meth(width_pref_set), 1);
}

// Replaces an earlier maker for the tab, but views already made stay in their controllers' slots.
// A null maker makes the tab count as having none.
void drawercontroller_setviewmaker(const char *tab, t_drawerviewmaker maker)
{
    if (tab)
        makers()[tab] = maker;
}

bool drawercontroller_hasviewmaker(const char *tab)
{
    auto it = tab ? makers().find(tab) : makers().end();
    return it != makers().end() && it->second;
}

t_drawercontroller *drawercontroller_new(t_object *patcherview)
{
    drawercontroller_initclass();
    t_atom a;
    atom_setobj(&a, patcherview);
    return patcherview ? static_cast<t_drawercontroller *>(object_new_typed(sym("nobox"), sym("drawercontroller"), 1, &a))
                       : nullptr;
}

// Also gives the "Kiv" title when the controller or its view is gone.
t_symbol *drawercontroller_defaulttab(t_drawercontroller *x)
{
    return x && x->view && object_commandenabled(x->view, sym("dialog")) ? title(0) : title(2);
}

void drawercontroller_clicked(t_drawercontroller *x, t_symbol *tab)
{
    if (!x || !tab)
        return;
    if (t_object *assoc = assoc_of(x); assoc && kivframe::understands(assoc, sym("drawertabclicked"))) {
        // Set before asking, so the name is already the clicked tab's while the associated object
        // handles the click. If it does not report the click as handled, the usual dispatch below
        // follows.
        x->activeviewname = tab;
        long handled = 0;
        object_method(assoc, sym("drawertabclicked"), x->view, tab, &handled);
        if (handled)
            return;
    }
    // Compared by symbol, so the tab must be the translated title as title() gives it; an unknown
    // one matches no branch and opens nothing.
    if (tab == title(0))
        drawercontroller_inspector(x, 0);
    else if (tab == title(1))
        drawercontroller_reference(x);
    else if (tab == title(2))
        drawercontroller_kivwindow(x);
    else if (tab == title(3))
        openmade(x, x->others[0], 3);
    else if (tab == title(4))
        drawercontroller_snapshots(x);
    else if (tab == title(5))
        drawercontroller_mappings(x);
    else if (tab == title(6))
        drawercontroller_search(x);
}

void drawercontroller_inspector(t_drawercontroller *x, long)
{
    if (!x)
        return;
    x->activeviewname = title(0);
    // Each ask inspects what the view has selected now.
    closeview(x, x->inspector);
    // May be null when there is nothing to inspect. The old inspector has been closed by then, so
    // no active view is left if it was the one on show.
    x->inspector = drawerinspector_new(tabview_of(x));
    openview(x, x->inspector);
}

void drawercontroller_kivwindow(t_drawercontroller *x)
{
    if (x)
        openmade(x, x->console, 2);
}

void drawercontroller_snapshots(t_drawercontroller *x)
{
    if (x)
        openmade(x, x->others[1], 4);
}

void drawercontroller_mappings(t_drawercontroller *x)
{
    if (x)
        openmade(x, x->mappings, 5);
}

void drawercontroller_search(t_drawercontroller *x)
{
    if (x)
        openmade(x, x->search, 6);
}

void drawercontroller_reference(t_drawercontroller *x)
{
    if (x)
        openmade(x, x->reference, 1);
}

// A string that is not one of the seven titles comes back as its own symbol, untranslated.
t_symbol *drawercontroller_title(const char *untranslated)
{
    for (int i = 0; i < 7; i++)
        if (untranslated && std::strcmp(untranslated, k_titles[i]) == 0)
            return title(i);
    return untranslated ? sym(untranslated) : nullptr;
}

// Index 0 needs no maker because the inspector is built here. With only the console's maker
// registered, the result is the titles 0 and 2.
std::vector<t_symbol *> drawercontroller_showntabs(void)
{
    std::vector<t_symbol *> shown;
    for (int i = 0; i < 7; i++)
        if (i == 0 || drawercontroller_hasviewmaker(k_titles[i]))
            shown.push_back(title(i));
    return shown;
}

t_object *drawercontroller_activeview(t_drawercontroller *x)
{
    return x ? x->activeview : nullptr;
}

t_symbol *drawercontroller_activeviewname(t_drawercontroller *x)
{
    return x ? x->activeviewname : nullptr;
}

// Views that do not answer the message give null; the component remains the sidebar view's.
juce::Component *drawerview_component(t_object *sidebarview)
{
    juce::Component *c = nullptr;
    if (sidebarview && kivframe::understands(sidebarview, sym("getdrawercomponent")))
        object_method(sidebarview, sym("getdrawercomponent"), &c);
    return c;
}
