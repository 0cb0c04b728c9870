// The patcher view: its state, its life (made hidden, shown, hidden,
// closed, freed), its title and the window it owns. The canvas reads the
// view's lock and presentation whenever it paints; the window object asks
// the view its questions on closing ("okclose", "forbidclose", "close").
#include "patcher/view/patcherview.h"
#include "patcher/view/patcherview_internal.h"

#include "kernel/console/kivwindow.h"
#include "patcher/frame/PatcherFrameComponent.h"
#include "patcher/frame/filebrowser/patcherbrowser.h"
#include "patcher/frame/frame_seams.h"

#include "kiv_jpatcher_api.h"
#include "kiv_jwind.h"
#include "kiv_obex.h"
#include "kiv_preferences.h"
#include "kiv_registry.h"
#include "model/document/jpatcher_paste.h"
#include "model/editing/boxgroups.h"
#include "model/fixed_symbol.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_names.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/JPatcherHolderComponent.h"
#include "patcher/view/JPopupHolderComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/ViewHolderBoxComponent.h"
#include "patcher/view/box_contextmenu.h"
#include "patcher/view/object_transforms.h"
#include "patcher/view/patcherview_juce.h"
#include "ui/windows/jwind_juce.h"
#include "ui/windows/keyboard.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{

// Null until patcherview_initclass has registered the class. Until then pv() answers null for
// every object.
t_kivclass *s_class = nullptr;
// Raised at the end of patcherview_new and lowered in patcherview_free, and published after each
// change.
long s_instances = 0;
// The views not yet freed: a command may free its own view (closing the
// window frees the patcher and its views), and what runs after it asks here
// first.
std::unordered_set<const t_object *> &live_views()
{
    static std::unordered_set<const t_object *> s_live;
    return s_live;
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

template <class F> method meth(F f)
{
    // The cast drops the argument types, so the compiler no longer checks them: the function must
    // have the signature with which the kernel will call it.
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// Turns a kernel object into a view, or null when it is null, of another class, or asked for
// before the class exists. It reads the object's class, so the pointer must still be valid; for a
// view that may have been freed, ask patcherview_islive first.
t_patcherview *pv(t_object *o)
{
    return (o && s_class && object_class(o) == s_class) ? reinterpret_cast<t_patcherview *>(o) : nullptr;
}

// Gets room for n result atoms. A nonzero result means *argv must not be written, and the getters
// below pass it on as an out-of-memory error. With n = 0 it gives an empty answer.
long answer_atoms(long *argc, t_atom **argv, long n)
{
    char alloc = 0;
    return atom_alloc_array(n, argc, argv, &alloc) == 0 ? 0 : KIV_ERR_OUT_OF_MEM;
}

long answer_long(long *argc, t_atom **argv, t_atom_long v)
{
    if (answer_atoms(argc, argv, 1))
        return KIV_ERR_OUT_OF_MEM;
    atom_setlong(*argv, v);
    return 0;
}

long answer_sym(long *argc, t_atom **argv, t_symbol *s)
{
    if (answer_atoms(argc, argv, 1))
        return KIV_ERR_OUT_OF_MEM;
    // A null symbol is answered as the empty one, so the reader gets a symbol it can look into.
    atom_setsym(*argv, s ? s : sym(""));
    return 0;
}

long answer_obj(long *argc, t_atom **argv, t_object *o)
{
    if (answer_atoms(argc, argv, 1))
        return KIV_ERR_OUT_OF_MEM;
    atom_setobj(*argv, o);
    return 0;
}

// Decides whether the owner speaks for the view on an attribute. An owner that has gone bad counts
// as having none, so the callers fall back to the view or its patcher.
bool owner_has_attr(t_patcherview *x, const char *name)
{
    return x->owner && !object_isnogood(x->owner) && object_attr_get(x->owner, sym(name));
}

// Reads one of the patcher's view counts by attribute name; without a patcher the count is 0.
long numviews(t_object *patcher, const char *which)
{
    return patcher ? object_attr_getlong(patcher, sym(which)) : 0;
}

// Announces a change by passing the attribute object as the notification's data. The view is
// attached to itself, so m_notify hears this too and reads the name back through "getname". A name
// with no attribute is passed over silently.
void notify_attr(t_patcherview *x, const char *name)
{
    if (t_object *a = static_cast<t_object *>(object_attr_get(&x->ob, sym(name))))
        object_notify(&x->ob, sym("attr_modified"), a);
}

// ---------------------------------------------------------------- command update

// The toolbar of the frame (the view's, or the frame owner's) and the menus.
void patcherview_docommandupdate(t_patcherview *x, t_object *)
{
    if (PatcherFrameComponent *f = patcherview_rootframe(x))
        f->invalidateToolbar();
    sysmenu_update();
}

// Asks for a refresh of the toolbar and menus without doing it here: the queue element runs
// patcherview_docommandupdate later. The request is counted even when there is no updater, and
// patcherview_commandupdates reports that count.
void set_commandupdater(t_patcherview *x)
{
    ++x->commandupdates;
    if (x->commandupdater)
        sysqelem_set(reinterpret_cast<t_sysqelem *>(x->commandupdater));
}

// ---------------------------------------------------------------- mouse listeners

} // namespace

// Hands the raw mouse events of the canvas and of everything inside it to
// an object, in canvas coordinates with the kernel's modifier bits.
class PatcherviewMouseListener : public juce::MouseListener
{
  public:
    // Registers with the canvas; the true asks for the events of nested components as well. The
    // listener keeps a plain pointer to the view and must not outlive it.
    PatcherviewMouseListener(t_patcherview *v, t_object *l) : view(v), listener(l)
    {
        if (view->patchercomponent)
            view->patchercomponent->addMouseListener(this, true);
    }
    ~PatcherviewMouseListener() override
    {
        // Reads the canvas through the view, so the listeners have to be deleted while the canvas
        // still exists; patcherview_free keeps that order.
        if (view->patchercomponent)
            view->patchercomponent->removeMouseListener(this);
    }

    void mouseMove(const juce::MouseEvent &e) override { send("mousemove", e); }
    void mouseEnter(const juce::MouseEvent &e) override { send("mouseenter", e); }
    void mouseExit(const juce::MouseEvent &e) override { send("mouseleave", e); }
    void mouseDown(const juce::MouseEvent &e) override { send("mousedown", e); }
    void mouseDrag(const juce::MouseEvent &e) override { send("mousedrag", e); }
    void mouseUp(const juce::MouseEvent &e) override { send("mouseup", e); }
    void mouseDoubleClick(const juce::MouseEvent &e) override { send("mousedoubleclick", e); }
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &w) override
    {
        if (!listener)
            return;
        // The wheel goes its own way instead of through send(), because its method takes the two
        // deltas as extra doubles and has to be called through a matching function type.
        t_object *to = nullptr;
        t_pt pt{};
        long mods = 0;
        if (method m = target("mousewheel", e, to, pt, mods))
            reinterpret_cast<void (*)(t_object *, t_object *, t_pt, long, double, double)>(
                reinterpret_cast<void (*)()>(m))(to, &view->ob, pt, mods, double(w.deltaX), double(w.deltaY));
    }

    t_patcherview *view;
    t_object *listener;

  private:
    // Finds the listener's method for the message and the object that is to receive it, which is
    // looked up separately and is the one called. Null means the event is dropped: no canvas, no
    // listener, no method or no receiver. The point and the modifiers are filled in only on
    // success.
    method target(const char *name, const juce::MouseEvent &e, t_object *&to, t_pt &pt, long &mods)
    {
        PatcherComponent *canvas = view->patchercomponent;
        if (!canvas || !listener)
            return nullptr;
        method m = object_method_direct_getmethod(listener, gensym(name));
        to = static_cast<t_object *>(object_method_direct_getobject(listener, gensym(name)));
        if (!m || !to)
            return nullptr;
        // An event from a component inside the canvas carries that component's coordinates. It is
        // first made relative to the canvas, then taken through the zoom to canvas units.
        const juce::MouseEvent r = e.getEventRelativeTo(canvas);
        canvas->getZoomController()->componentPositionToCanvas(canvas, r.x, r.y, pt.x, pt.y);
        mods = kiv_modifiers_from_juce_modifier_keys(e.mods, 0);
        return m;
    }
    void send(const char *name, const juce::MouseEvent &e)
    {
        t_object *to = nullptr;
        t_pt pt{};
        long mods = 0;
        if (method m = target(name, e, to, pt, mods))
            reinterpret_cast<void (*)(t_object *, t_object *, t_pt, long)>(reinterpret_cast<void (*)()>(m))(
                to, &view->ob, pt, mods);
    }
};

namespace
{

// Fails with -1 when there is no canvas to listen to. The list is made with the first listener. An
// object added twice gets two entries and hears each event twice, until m_removemouselistener
// drops both.
long m_addmouselistener(t_patcherview *x, t_object *listener)
{
    if (!listener || !x->patchercomponent)
        return -1;
    if (!x->mouselisteners)
        x->mouselisteners = new std::vector<PatcherviewMouseListener *>();
    x->mouselisteners->push_back(new PatcherviewMouseListener(x, listener));
    return 0;
}

long m_removemouselistener(t_patcherview *x, t_object *listener)
{
    if (!listener || !x->mouselisteners)
        return -1;
    auto &l = *x->mouselisteners;
    long removed = 0;
    // Runs from the back, so that erasing an entry does not shift one that is still to be looked
    // at. With matches at 1 and 2, entry 2 goes first and entry 1 keeps its place.
    for (size_t i = l.size(); i-- > 0;)
        if (l[i]->listener == listener) {
            delete l[i];
            l.erase(l.begin() + long(i));
            ++removed;
        }
    return removed ? 0 : -1;
}

// Deleting a listener also takes it off the canvas, so this must run before the canvas is deleted.
// The pointer is cleared, which makes a second call do nothing.
void release_mouselisteners(t_patcherview *x)
{
    if (!x->mouselisteners)
        return;
    for (PatcherviewMouseListener *l : *x->mouselisteners)
        delete l;
    delete x->mouselisteners;
    x->mouselisteners = nullptr;
}

// ---------------------------------------------------------------- title

t_symbol *window_title(t_object *patcher, bool *had)
{
    long h = 0;
    t_symbol *t = jpatcher_get_windowtitle(patcher, &h);
    *had = h != 0;
    return t;
}

// The first source that has a title wins: the owner, the view's own title, then the patcher. A
// patcher inside a box without a window title of its own is put in brackets, so one named foo
// gives "[foo]" and an unnamed one "[sub patch]". For the others, an empty title stays empty in a
// locked view outside presentation and becomes "sub patch" otherwise.
t_symbol *view_title(t_patcherview *x)
{
    if (owner_has_attr(x, "title"))
        return object_attr_getsym(x->owner, sym("title"));
    if (x->title)
        return x->title;
    bool had = false;
    t_symbol *t = window_title(x->patcher, &had);
    const bool empty = !t || !*t->name;
    // Translations come with the translation tables.
    t_symbol *sub = sym("sub patch");
    if (jpatcher_get_box(x->patcher) && !had && !object_attr_getlong(x->patcher, sym("editedabstraction"))) {
        std::string s = "[" + std::string(empty ? sub->name : t->name) + "]";
        return sym(s.c_str());
    }
    if (x->locked && !x->presentation)
        return t ? t : sym("");
    return empty ? sub : t;
}

// The window keeps the plain title (the Window menu, the save panel and the
// close question use it); the title bar shows unsaved changes with a
// leading "*". The window also learns the file it shows, for its own saves.
void show_title(t_patcherview *x)
{
    // A window that was handed to the view keeps its own title; only one the view made is named
    // here.
    if (!x->window || !x->ownswindow)
        return;
    const juce::String title = juce::String::fromUTF8(patcherview_validutf8(view_title(x)->name).c_str());
    jwind_settitle(x->window, title);
    if (auto *w = jwind_getwindow(x->window))
        w->setName(object_attr_getlong(&x->ob, sym("dirty")) ? "*" + title : title);
    t_symbol *file = jpatcher_get_filepath(x->patcher);
    if (file && *file->name && object_attr_get(x->window, sym("filepath")))
        object_attr_setsym(x->window, sym("filepath"), file);
}

// For a change of the title itself: renames the window, tells the view's clients, then the patcher
// if it has a method for it. A change of the dirty state alone goes through show_title, since only
// the star in the title bar differs.
void patcherview_updatetitle(t_patcherview *x)
{
    show_title(x);
    notify_attr(x, "title");
    if (x->patcher && zgetfn(x->patcher, sym("notifykivworkspacechange")))
        object_method(x->patcher, sym("notifykivworkspacechange"));
}

// ---------------------------------------------------------------- showing and hiding

juce::Rectangle<int> main_display_area()
{
    // Without a display the desktop is not asked at all, and a fixed area keeps the placing of
    // windows working.
    if (!windows_havedisplay())
        return {0, 0, 1920, 1080};
    const auto *d = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    return d ? d->userArea : juce::Rectangle<int>(0, 0, 1920, 1080);
}

// Gives the window its first place from the document's saved rectangle, brought onto the display.
// dovisible calls it while shown is still 0, so a window that is hidden and shown again stays
// where the user left it.
void place_window(t_patcherview *x)
{
    if (!x->window || !x->ownswindow)
        return;
    t_rect saved{};
    jpatcher_get_defrect(x->patcher, &saved);
    t_rect r = patcherview_usablerect(saved, main_display_area());
    // The document keeps its canvas's rectangle: the window grows by the
    // toolbars around it.
    if (PatcherFrameComponent *f = patcherview_ownframe(x)) {
        const juce::Rectangle<int> b = f->getBoundsForPatcherComponentBounds(
            juce::Rectangle<double>(r.x, r.y, r.width, r.height).toNearestInt());
        r = t_rect{double(b.getX()), double(b.getY()), double(b.getWidth()), double(b.getHeight())};
    }
    object_method(x->window, sym("setrect"), &r);
    // Reads back the rectangle the window really took, which may differ from the one asked for.
    // doinvis compares against this one to tell whether the user moved the window.
    object_method(x->window, sym("getrect"), &x->shownrect);
    x->shown = 1;
}

// Differences under half a unit count as the same: x 100.3 matches 100, while 100.5 does not.
bool same_rect(const t_rect &a, const t_rect &b)
{
    return std::abs(a.x - b.x) < 0.5 && std::abs(a.y - b.y) < 0.5 && std::abs(a.width - b.width) < 0.5 &&
           std::abs(a.height - b.height) < 0.5;
}

// Shows the view; front also raises the window and takes the keyboard. It may be called on a view
// that is already visible, which then skips the placing but still updates its boxes and comes
// forward.
void dovisible(t_patcherview *x, long front)
{
    bool first = false;
    if (!x->visible) {
        x->visible = 1;
        // Read before place_window, which sets shown.
        first = !x->shown;
        if (!x->shown)
            place_window(x);
    }
    // The boxes bring themselves up to date, and redraws asked while no
    // view showed go out now.
    jpatcher_update_boxes_before_vis(x->patcher);
    jpatcher_redrawpendingnow(x->patcher);
    if (x->window) {
        object_method(x->window, sym("vis"));
        if (front)
            object_method(x->window, sym("bringtofront"));
    }
    // Comes after the window is shown, because a component that is not showing cannot take the
    // keyboard focus.
    if (front && x->window && x->patchercomponent && x->patchercomponent->isShowing())
        x->patchercomponent->grabKeyboardFocus();
    // A help patcher's window opens with its sidebar while the preference
    // says so.
    if (first && x->window && x->ownswindow && x->patcher &&
        object_attr_getlong(x->patcher, sym("ishelpfile")) && preferences_getlong("helppatchershowsdrawer"))
        object_method(&x->ob, sym("opensidebargrowing"));
    notify_attr(x, "visible");
    // A shown view hears of new console rows, for its console button's
    // badges.
    kivwindow_attach(&x->ob);
}

// Hides the view and does nothing when it is hidden already, so m_close and patcherview_free can
// both call it. The order matters: the rectangle is read while the window still stands, and the
// owner and the patcher hear of the hiding before visible is cleared.
void doinvis(t_patcherview *x)
{
    if (!x->visible)
        return;
    // The saved rectangle stays as the document had it unless the user
    // moved or sized the window.
    if (x->window && x->ownswindow && numviews(x->patcher, "numwindowviews") == 1) {
        t_rect now{};
        object_method(x->window, sym("getrect"), &now);
        if (x->shown && !same_rect(now, x->shownrect) && now.width > 0 && now.height > 0) {
            // The window's rectangle includes the frame's toolbars, but the document keeps the
            // canvas's. This undoes the growth that place_window added; without it the window
            // would get larger each time it is moved, saved and opened again.
            if (PatcherFrameComponent *f = patcherview_ownframe(x)) {
                const juce::Rectangle<int> c = f->getPatcherComponentBoundsForPatcherFrameComponentBounds(
                    juce::Rectangle<double>(now.x, now.y, now.width, now.height).toNearestInt());
                now = t_rect{double(c.getX()), double(c.getY()), double(c.getWidth()), double(c.getHeight())};
            }
            jpatcher_set_defrect(x->patcher, &now);
        }
    }
    if (x->owner && zgetfn(x->owner, sym("patcherview_invis")))
        object_method(x->owner, sym("patcherview_invis"), x);
    // While m_window runs an "exec", hiding is part of setting the window up, and the patcher does
    // not hear of a close.
    if (!x->windowexec)
        object_method(x->patcher, sym("closebang"));
    x->visible = 0;
    if (x->window && x->ownswindow)
        object_method(x->window, sym("invis"));
    notify_attr(x, "visible");
    kivwindow_detach(&x->ob);
}

// ---------------------------------------------------------------- attributes

long visible_set(t_patcherview *x, void *, long argc, t_atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    // The field is not written here: dovisible and doinvis compare it with the wanted state and
    // set it themselves. Writing it first would make both skip their work.
    if (atom_getlong(argv))
        dovisible(x, 1);
    else
        doinvis(x);
    return 0;
}

// The field changes before the canvas is told, as the canvas reads it from the view. The title
// follows because view_title treats an empty title differently in presentation.
long presentation_set(t_patcherview *x, void *, long argc, t_atom *argv)
{
    if (argc < 1 || !argv || !x->patcher)
        return -1;
    x->presentation = atom_getlong(argv) != 0;
    if (x->patchercomponent)
        x->patchercomponent->patcherviewnotify_presentation();
    patcherview_updatetitle(x);
    return 0;
}

long locked_set(t_patcherview *x, void *, long argc, t_atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    x->locked = atom_getlong(argv) != 0;
    // The canvas shows the lock at once (its background differs).
    if (x->patchercomponent)
        x->patchercomponent->patcherviewnotify_locked();
    return 0;
}

// The Window menu lists windows, not views: the window of its own takes
// the view's choice.
long listwindow_set(t_patcherview *x, void *, long argc, t_atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    // The choice is kept even without a window of its own; the window hears of it only if it has
    // such an attribute.
    x->listwindow = atom_getlong(argv) != 0;
    if (x->window && x->ownswindow && object_attr_get(x->window, sym("listwindow")))
        object_attr_setchar(x->window, sym("listwindow"), x->listwindow);
    return 0;
}

// The canvas holds the zoom, not the view; without a canvas the answer is 1.
long zoom_get(t_patcherview *x, void *, long *argc, t_atom **argv)
{
    if (answer_atoms(argc, argv, 1))
        return KIV_ERR_OUT_OF_MEM;
    atom_setfloat(*argv, x->patchercomponent ? x->patchercomponent->getZoomFactor() : 1.0);
    return 0;
}

long zoom_set(t_patcherview *x, void *, long argc, t_atom *argv)
{
    if (argc < 1 || !argv || !x->patchercomponent)
        return -1;
    // Clients are told only when ZoomTo answers that it did something, so setting the same
    // attribute again need not cause a notification.
    if (x->patchercomponent->ZoomTo(atom_getfloat(argv)))
        notify_attr(x, "zoomfactor");
    return 0;
}

// Shared by both scroll bars; field points at the view's own flag for one of them. A value that is
// not an integer atom is refused, a float included. The canvas takes the two flags together, so
// the new one has to be stored before the call.
long scroll_set(t_patcherview *x, char *field, long argc, t_atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != A_LONG)
        return -1;
    *field = atom_getlong(argv) != 0;
    if (x->patchercomponent)
        x->patchercomponent->setScrollBarsEnabled(x->enablehscroll, x->enablevscroll);
    return 0;
}

long hscroll_set(t_patcherview *x, void *, long argc, t_atom *argv)
{
    return scroll_set(x, &x->enablehscroll, argc, argv);
}

long vscroll_set(t_patcherview *x, void *, long argc, t_atom *argv)
{
    return scroll_set(x, &x->enablevscroll, argc, argv);
}

long viewspan_set(t_patcherview *x, void *, long argc, t_atom *argv)
{
    if (argc < 4 || !argv)
        return -1;
    // Takes x, y, width and height; fewer than four values are refused and leave the old span. A
    // span whose width and height are both 0 counts as unset in patcherview_get_minimumviewspan.
    x->minimumviewspan = t_rect{atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
                                atom_getfloat(argv + 3)};
    if (x->patchercomponent)
        x->patchercomponent->patcherviewnotify_viewspan();
    return 0;
}

long viewspan_get(t_patcherview *x, void *, long *argc, t_atom **argv)
{
    return patcherview_answer_rect(argc, argv, x->minimumviewspan);
}

// The selection of the canvas; the owner's boxes when it has the attribute.
long selectedboxes_get(t_patcherview *x, void *, long *argc, t_atom **argv)
{
    if (owner_has_attr(x, "selectedboxes"))
        return object_attr_getvalueof(x->owner, sym("selectedboxes"), argc, argv);
    // Without a canvas the answer is an empty list, not an error.
    if (!x->patchercomponent)
        return answer_atoms(argc, argv, 0) ? KIV_ERR_OUT_OF_MEM : 0;
    return x->patchercomponent->getSelectedBoxes(argc, argv) == 0 ? 0 : KIV_ERR_GENERIC;
}

long selectedboxes_set(t_patcherview *x, void *, long argc, t_atom *argv)
{
    if (x->patchercomponent)
        x->patchercomponent->setSelectedBoxes(argc, argv);
    return 0;
}

long selectedlines_get(t_patcherview *x, void *, long *argc, t_atom **argv)
{
    if (!x->patchercomponent)
        return answer_atoms(argc, argv, 0) ? KIV_ERR_OUT_OF_MEM : 0;
    return x->patchercomponent->getSelectedLines(argc, argv) == 0 ? 0 : KIV_ERR_GENERIC;
}

long selectedlines_set(t_patcherview *x, void *, long argc, t_atom *argv)
{
    if (x->patchercomponent)
        x->patchercomponent->setSelectedLines(argc, argv);
    return 0;
}

// Walks the patcher's views and returns the one after this. With views A, B and C, asking from B
// sets next at index 1 and returns C at index 2; asking from C runs on to the null that ends the
// list. It does not wrap round to the first.
t_object *next_view(t_patcherview *x)
{
    bool next = false;
    for (long i = 0;; i++) {
        auto *v = static_cast<t_object *>(
            object_method(x->patcher, sym("getnthview"), reinterpret_cast<void *>(i)));
        if (!v)
            return nullptr;
        if (next)
            return v;
        next = v == &x->ob;
    }
}

long nextview_get(t_patcherview *x, void *, long *argc, t_atom **argv)
{
    return answer_obj(argc, argv, next_view(x));
}

long topview_get(t_patcherview *x, void *, long *argc, t_atom **argv)
{
    return answer_obj(argc, argv, &x->ob);
}

long viewownswindow_get(t_patcherview *x, void *, long *argc, t_atom **argv)
{
    // True only for a window the view made itself and only when it is of the plain window class; a
    // window of another class answers 0.
    const bool owns = x->window && x->ownswindow && object_classname(x->window) == sym("jwind");
    return answer_long(argc, argv, owns ? 1 : 0);
}

long title_get(t_patcherview *x, void *, long *argc, t_atom **argv)
{
    return answer_sym(argc, argv, view_title(x));
}

// Sets a title for this view alone; the patcher's stays as it is. An owner with a title attribute
// still comes first in view_title.
long title_set(t_patcherview *x, void *, long argc, t_atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    t_symbol *t = atom_getsym(argv);
    // The empty title gives the patcher's back.
    x->title = (t && *t->name) ? t : nullptr;
    patcherview_updatetitle(x);
    return 0;
}

// Answers 1 when the title was set by someone: by the owner, on the view, or as the patcher's
// window title. A title that merely falls back to the patcher's name gives 0.
long titleoverride_get(t_patcherview *x, void *, long *argc, t_atom **argv)
{
    bool had = false;
    window_title(x->patcher, &had);
    return answer_long(argc, argv, (owner_has_attr(x, "title") || x->title || had) ? 1 : 0);
}

// The owner's attribute of the name when it has one, else the patcher's.
long forwarded_get(t_patcherview *x, void *attr, long *argc, t_atom **argv)
{
    // The kernel passes the attribute being read, and its name selects what to forward. One getter
    // can therefore serve "dirty", "name" and the file attributes.
    t_symbol *name = static_cast<t_attr *>(attr)->name;
    t_object *from = owner_has_attr(x, name->name) ? x->owner : x->patcher;
    return object_attr_getvalueof(from, name, argc, argv);
}

// Chooses its target by the same test as forwarded_get, so a value that is set here is read back
// from the same object.
long dirty_set(t_patcherview *x, void *, long argc, t_atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    t_object *to = owner_has_attr(x, "dirty") ? x->owner : x->patcher;
    return object_attr_setvalueof(to, sym("dirty"), argc, argv);
}

// The colour depends on the lock: a locked view answers the patcher's background, an unlocked one
// its editing background. The four floats are red, green, blue and alpha.
long bgcolor_get(t_patcherview *x, void *, long *argc, t_atom **argv)
{
    if (!x->patcher)
        return -1;
    t_jrgba c{};
    if (x->locked)
        jpatcher_get_bgcolor(x->patcher, &c);
    else
        jpatcher_get_editing_bgcolor(x->patcher, &c);
    if (answer_atoms(argc, argv, 4))
        return KIV_ERR_OUT_OF_MEM;
    atom_setfloat(*argv, c.red);
    atom_setfloat(*argv + 1, c.green);
    atom_setfloat(*argv + 2, c.blue);
    atom_setfloat(*argv + 3, c.alpha);
    return 0;
}

// ---------------------------------------------------------------- messages

void m_vis(t_patcherview *x)
{
    dovisible(x, 1);
}

// Shows the view without raising its window or taking the keyboard.
void m_makevisible(t_patcherview *x)
{
    dovisible(x, 0);
}

void m_invis(t_patcherview *x)
{
    doinvis(x);
}

// Ends the view, and with the last view usually the document. An edited abstraction that a box or
// an associated object still holds is the exception: only its view is freed and the patcher lives
// on. In either case x is gone when this returns.
void m_close(t_patcherview *x)
{
    t_object *patcher = x->patcher;
    // Set before the hiding, so that a window losing its active state on the way does not
    // broadcast to the patcher's "active" objects.
    x->closing = 1;
    const bool edited = object_attr_getlong(patcher, sym("editedabstraction")) != 0;
    const bool held = jpatcher_get_box(patcher) || object_attr_getobj(patcher, sym("assoc"));
    // Views that only follow this one (the magnifier's lens) let go when it
    // hides, so the count after that says whether the document stays open.
    doinvis(x);
    if (numviews(patcher, "numviews") == 1 && (!edited || !held)) {
        // Freeing the patcher frees this view (its "free" notification).
        object_free(patcher);
    } else {
        object_free(&x->ob);
    }
}

// The last view is only hidden, which keeps the document and the view's state for the next
// showing. With others left this one is freed, so x must not be used afterwards.
void m_hidewindow(t_patcherview *x)
{
    if (!x->visible)
        return;
    if (numviews(x->patcher, "numviews") < 2)
        doinvis(x);
    else
        object_free(&x->ob);
}

// Closing the last window view of a document with unsaved changes asks
// here, so that Save goes through the view's own save: the window closes
// only once the document is written.
void m_okclose(t_patcherview *x, char *prompt, short *result)
{
    if (!result)
        return;
    // An owner that can answer is asked first. Its nonzero answer is final; 0 leaves the decision
    // to the code below.
    if (x->owner && zgetfn(x->owner, sym("okclose"))) {
        short r = 0;
        object_method(x->owner, sym("okclose"), prompt, &r);
        if (r) {
            *result = r;
            return;
        }
    }
    // Another window still shows the document, so nothing would be lost and no question is asked.
    if (numviews(x->patcher, "numwindowviews") >= 2) {
        *result = 3;
        return;
    }
    // The answer given to the window follows the button. Save writes the document first, and a
    // failed or abandoned save gives the same answer as the default branch, so the window does not
    // close over an unwritten document.
    switch (cocoa_utils_advise(x->window, prompt ? prompt : "Save changes before closing?", nullptr, "Save",
                               "Don't Save", "Cancel", 1, 1, 1)) {
    case 1:
        *result = patcherview_save(x, false) == 0 ? 3 : 4;
        break;
    case 3:
        *result = 2;
        break;
    default:
        *result = 4;
        break;
    }
}

long m_forbidclose(t_patcherview *x)
{
    // What is typed into a box is entered before the window goes. Another
    // view keeps the patcher open, so only the last one asks.
    if (x->patchercomponent)
        x->patchercomponent->endEditBox();
    if (numviews(x->patcher, "numviews") < 2)
        return long(jpatcher_forbidclose(x->patcher));
    return 0;
}

long m_disableui(t_patcherview *x, long flag)
{
    if (x->patchercomponent)
        x->patchercomponent->disabledOverlay.showForDisableUI(flag);
    return 0;
}

void m_devicestate(t_patcherview *x, long kind, long state)
{
    if (x->patchercomponent)
        x->patchercomponent->frozenOverlay.showForDeviceState(kind, state);
}

void m_colors_changed(t_patcherview *x, t_object *)
{
    if (x->patchercomponent)
        x->patchercomponent->frozenOverlay.setColour(
            PatcherComponentDisableScreen::frozenColour(PatcherComponent::frozenSourceColour()));
}

void m_wclose(t_patcherview *x)
{
    if (x->window)
        object_method(x->window, sym("close"));
}

// Answers 1 for a patcher marked as an edited abstraction and 0 for the rest.
long m_refcountoverride(t_patcherview *x)
{
    return object_attr_getlong(x->patcher, sym("editedabstraction")) ? 1 : 0;
}

void m_moveifoffdisplay(t_patcherview *x)
{
    if (x->window && x->ownswindow)
        object_method(x->window, sym("moveifoffdisplay"));
}

void patcherview_activate_iterfun(t_patcherview *x, long state)
{
    // Goes through the boxes of this patcher only, not into sub patches, and sends the state as an
    // int to the held objects whose class is "active".
    for (t_object *box = x->patcher ? jpatcher_get_firstobject(x->patcher) : nullptr; box;
         box = jbox_get_nextobject(box))
        if (t_object *o = jbox_get_object(box); o && object_classname(o) == sym("active"))
            object_method(o, sym("int"), reinterpret_cast<void *>(intptr_t(state)));
}

// Follows the window coming forward or going back. The state is reduced to 0 or 1 and a repeated
// one is dropped, so each real change is announced once.
void m_activate(t_patcherview *x, long state)
{
    const char s = state != 0;
    if (s == x->active)
        return;
    x->active = s;
    if (x->patchercomponent)
        x->patchercomponent->patcherviewnotify_activate(s);
    // A find bar showing in the window searches in the view that comes forward.
    if (s)
        if (PatcherFrameComponent *f = patcherview_rootframe(x); f && f->isFindVisible()) {
            patcherview_find(x);
            qelem_set(x->findqelem);
        }
    notify_attr(x, "active");
    // Comes after the field and the attribute notification, so whoever is called from here finds
    // the new state in the view.
    patcherbrowser_viewactivated(&x->ob, s);
    // The patcher's own "active" objects hear the window's new state, but
    // not while a window message runs nor once the view is closing.
    if (x->skipactivebroadcast)
        x->skipactivebroadcast = 0;
    else if (!x->closing)
        patcherview_activate_iterfun(x, s);
}

// ---------------------------------------------------------------- notifications from the model

// The window's own answer; the view itself when it has no window.
void m_getwind(t_patcherview *x, t_object **out)
{
    if (!out)
        return;
    *out = &x->ob;
    // The view was written as the answer above, so it remains when the window has no answer of its
    // own.
    if (x->window)
        object_method(x->window, sym("getwind"), out);
}

// The frame around this view's canvas, or null: the view looks no further.
void *m_getframecomponent_nosearch(t_patcherview *x)
{
    return x->patcherframe;
}

// The cached layers of a box are kept by its component in this view.
BoxComponent *layer_owner(t_patcherview *x, t_object *box)
{
    // Null when there is no canvas, no box, or no component for the box in this view. The layer
    // methods below turn that into a null layer or -1.
    return x->patchercomponent && box ? x->patchercomponent->getBoxComponent(box) : nullptr;
}

t_object *m_getboxlayer(t_patcherview *x, t_object *box, t_symbol *name)
{
    BoxComponent *c = layer_owner(x, box);
    return c ? c->getLayer(name, true) : nullptr;
}

t_kiv_err m_invalidateboxlayer(t_patcherview *x, t_object *box, t_symbol *name)
{
    BoxComponent *c = layer_owner(x, box);
    return c ? c->invalidateLayer(name) : -1;
}

t_kiv_err m_invalidateallboxlayers(t_patcherview *x, t_object *box)
{
    BoxComponent *c = layer_owner(x, box);
    if (!c)
        return -1;
    c->invalidateAllLayers();
    return 0;
}

t_kiv_err m_removeboxlayer(t_patcherview *x, t_object *box, t_symbol *name)
{
    BoxComponent *c = layer_owner(x, box);
    return c ? c->removeLayer(name) : -1;
}

// Takes the patcher's notifications, whose first atom is the name of what changed, and passes each
// to the canvas, the title or the view's own attributes. The frame hears every message first, and
// so also hears "free" before the view is gone.
void m_patchernotify(t_patcherview *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != A_SYM)
        return;
    t_symbol *msg = atom_getsym(argv);
    PatcherComponent *canvas = x->patchercomponent;
    if (x->patcherframe)
        patcherframe_patchernotify(static_cast<PatcherFrameComponent *>(x->patcherframe), msg);
    if (msg == sym("free")) {
        // The canvas lets go of the patcher before the view is freed. After object_free x is
        // invalid, and the chain of else branches ensures that nothing below touches it.
        if (canvas)
            canvas->patchernotify_free();
        object_free(&x->ob);
    } else if (msg == sym("redraw") || msg == sym("snaptogrid")) {
        if (canvas)
            canvas->repaintContent();
    } else if (msg == sym("title") || msg == sym("name") || msg == sym("filepath")) {
        patcherview_updatetitle(x);
    } else if (msg == sym("dirty")) {
        // The title is unchanged; only the star in the title bar comes or goes, so no "title"
        // notification is sent.
        show_title(x);
        notify_attr(x, "dirty");
    } else if (msg == sym("rect")) {
        if (canvas)
            canvas->patchernotify_rect();
    } else if (msg == sym("batchbegin")) {
        if (canvas)
            canvas->patchernotify_batchbegin();
    } else if (msg == sym("batchend")) {
        if (canvas)
            canvas->patchernotify_batchend();
    } else if (msg == sym("bgcolor") || msg == sym("locked_bgcolor")) {
        if (canvas)
            canvas->patchernotify_bgcolor();
        // The window may be associated with another view than this one. The change of colour is
        // then announced on that view; when the associate is missing or not a view, on this one.
        t_object *assoc = x->window ? object_attr_getobj(x->window, sym("assoc")) : nullptr;
        object_attr_touch(pv(assoc) ? assoc : &x->ob, sym("bgcolor"));
    } else if (msg == sym("vis")) {
        dovisible(x, 1);
    } else if (msg == sym("invis")) {
        doinvis(x);
    } else if (msg == sym("bglocked")) {
        if (canvas)
            canvas->patchernotify_bglocked();
    } else if (msg == sym("imbed")) {
        if (x->window && zgetfn(x->window, sym("imbed")))
            object_method(x->window, sym("imbed"));
        patcherview_updatetitle(x);
    } else if (msg == sym("toolbarvisible")) {
        // Copied through the view's attribute and not straight into the field, so that the
        // attribute's setter runs and its clients hear of it.
        object_attr_setlong(&x->ob, msg, object_attr_getlong(x->patcher, msg));
    } else if (msg == sym("toolbarid")) {
        object_attr_setsym(&x->ob, msg, object_attr_getsym(x->patcher, msg));
    } else if (msg == sym("enablehscroll") || msg == sym("enablevscroll")) {
        object_attr_setlong(&x->ob, msg, object_attr_getlong(x->patcher, msg));
        if (canvas)
            canvas->setBoundsUpdate();
    }
    // "obtrusiveerror" and "tabschanged" reach the frame once it exists;
    // The rest change nothing here.
}

// The box's clients hear that it moved in this view.
void moved_or_resized(t_patcherview *x, t_object *box)
{
    static t_symbol *s_moved = sym("moved_or_resized");
    object_notify(box, s_moved, &x->ob);
}

// Takes a box's notifications as a name and the box. Names in the table need nothing but a call on
// the canvas; the branches after it are those that also involve the view's clients, the find bar
// or a contained view. Names found nowhere are ignored, as is everything while there is no canvas.
void m_boxnotify(t_patcherview *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 2 || !argv || atom_gettype(argv) != A_SYM || atom_gettype(argv + 1) != A_OBJ)
        return;
    t_symbol *msg = atom_getsym(argv);
    auto *box = static_cast<t_object *>(atom_getobj(argv + 1));
    PatcherComponent *c = x->patchercomponent;
    if (!box || !c)
        return;
    using Fn = void (PatcherComponent::*)(t_object *);
    // The changes the canvas alone follows.
    static const std::unordered_map<t_symbol *, Fn> k_canvas = {
        {sym("hidden"), &PatcherComponent::boxnotify_hidden},
        {sym("canhilite"), &PatcherComponent::boxnotify_canhilite},
        {sym("background"), &PatcherComponent::boxnotify_background},
        {sym("ignoreclick"), &PatcherComponent::boxnotify_ignoreclick},
        {sym("redraw"), &PatcherComponent::boxnotify_redraw},
        {sym("redrawcontents"), &PatcherComponent::boxnotify_redrawcontents},
        {sym("color"), &PatcherComponent::boxnotify_color},
        {sym("textmargins"), &PatcherComponent::boxnotify_textmargins},
        {sym("grabfocus"), &PatcherComponent::boxnotify_grabfocus},
        {sym("outline"), &PatcherComponent::boxnotify_outline},
        {sym("inletoutlet"), &PatcherComponent::boxnotify_inletoutlet},
        {sym("presentation"), &PatcherComponent::boxnotify_presentation},
        {sym("opaque"), &PatcherComponent::boxnotify_opaque},
        {sym("useimagebuffer"), &PatcherComponent::boxnotify_useimagebuffer},
        {sym("annotation"), &PatcherComponent::boxnotify_annotation},
        {sym("textchanged"), &PatcherComponent::boxnotify_textchanged},
        {sym("textcolor"), &PatcherComponent::boxnotify_textcolor},
        {sym("readonly"), &PatcherComponent::boxnotify_readonly},
        {sym("wordwrap"), &PatcherComponent::boxnotify_wordwrap},
        {sym("useellipsis"), &PatcherComponent::boxnotify_useellipsis},
        {sym("autoscroll"), &PatcherComponent::boxnotify_autoscroll},
        {sym("wantsreturn"), &PatcherComponent::boxnotify_wantsreturn},
        {sym("wantstab"), &PatcherComponent::boxnotify_wantstab},
        {sym("showcaption"), &PatcherComponent::boxnotify_showcaption},
        {sym("hidecaption"), &PatcherComponent::boxnotify_hidecaption},
        {sym("editonclick"), &PatcherComponent::boxnotify_editonclick},
    };
    // The table is built on the first call and compared by symbol pointer, which works because
    // equal names share one symbol.
    if (auto it = k_canvas.find(msg); it != k_canvas.end()) {
        (c->*(it->second))(box);
    } else if (msg == JP_SYM("patching_rect")) {
        // The component moves first, so clients that react to the notification see the box at its
        // new place.
        c->boxnotify_rect(box);
        moved_or_resized(x, box);
    } else if (msg == JP_SYM("presentation_rect")) {
        c->boxnotify_presentation_rect(box);
        moved_or_resized(x, box);
    } else if (msg == JP_SYM("newobject")) {
        // The canvas makes the component before anyone else hears of the box; clients and the find
        // bar may then look it up.
        c->boxnotify_newobject(box);
        object_notify(&x->ob, JP_SYM("boxnotify_newobject"), box);
        patcherview_find_boxchanged(x, box, false);
        set_commandupdater(x);
    } else if (msg == JP_SYM("free")) {
        // The reverse order of a new box: the find bar drops the box while its component still
        // exists, then the component goes, and the clients hear last.
        patcherview_find_boxchanged(x, box, true);
        c->boxnotify_free(box);
        object_notify(&x->ob, JP_SYM("boxnotify_freeobject"), box);
    } else if (msg == JP_SYM("zorder")) {
        c->boxnotify_zorder(box);
        object_notify(&x->ob, JP_SYM("boxnotify_zorder"), box);
    } else if (msg == JP_SYM("freecontainedview")) {
        // Asked of the box first, so a box that shows no view of its own is left alone.
        if (object_method(box, JP_SYM("displaycontainingview"))) {
            object_method(box, JP_SYM("freepatcherview"), &x->ob);
            if (zgetfn(&x->ob, JP_SYM("forgetcontainedcomponent")))
                object_method(&x->ob, JP_SYM("forgetcontainedcomponent"), box);
        }
    } else if (msg == JP_SYM("rebuildcontainedview")) {
        if (object_method(box, JP_SYM("displaycontainingview"))) {
            // The box makes its inner view first; only then is there a canvas to attach to the
            // box's component.
            object_method(box, JP_SYM("internalnewpatcherview"), &x->ob);
            c->attachContainedView(box);
        }
    } else if (msg == JP_SYM("viewvisibilitychanged")) {
        // The box's component is made anew: a holder of the view while it
        // shows, a plain box while it is hidden. The old one frees the view
        // it held as it goes.
        if (zgetfn(box, JP_SYM("displaycontainingview")) && c->boxComponentFromBox(box)) {
            // Only a box that has a component in this view gets a new one. Removing the old one
            // first matters, since it still holds the view that the new one may need to make.
            c->boxnotify_free(box);
            c->boxnotify_newobject(box);
        }
    }
}

// The counterpart of m_boxnotify for cords. Here a missing cord is checked per branch: the canvas
// methods are skipped for a null line, while connecting and disconnecting are passed on to the
// view's clients as they come.
void m_linenotify(t_patcherview *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 2 || !argv || atom_gettype(argv) != A_SYM)
        return;
    t_symbol *msg = atom_getsym(argv);
    auto *line = static_cast<t_object *>(atom_getobj(argv + 1));
    PatcherComponent *c = x->patchercomponent;
    if (!c)
        return;
    using Fn = void (PatcherComponent::*)(t_object *);
    static const std::unordered_map<t_symbol *, Fn> k_canvas = {
        {sym("linechanged"), &PatcherComponent::linenotify_linechanged},
        {sym("color"), &PatcherComponent::linenotify_color},
        {sym("hidden"), &PatcherComponent::linenotify_hidden},
        {sym("newobject"), &PatcherComponent::linenotify_newobject},
        {sym("free"), &PatcherComponent::linenotify_free},
        {sym("addwiretap"), &PatcherComponent::linenotify_addwiretap},
        {sym("removewiretap"), &PatcherComponent::linenotify_removewiretap},
        {sym("pulsate"), &PatcherComponent::linenotify_pulsate},
        {sym("watchpoint_gotmessage"), &PatcherComponent::linenotify_watchpoint_gotmessage},
    };
    if (auto it = k_canvas.find(msg); it != k_canvas.end()) {
        if (line)
            (c->*(it->second))(line);
    } else if (msg == JP_SYM("lineconnected") || msg == JP_SYM("linedisconnected")) {
        object_notify(&x->ob, msg, line);
    }
}

// The console's state: whether it has new rows and whether one is an error.
void console_state(t_patcherview *x, long d)
{
    // Here d is 0 for nothing new, -1 for a new error and any other value for new rows. An error
    // sticks until 0 arrives: after -1, a 3 leaves consolehaserror set, and 0 clears both flags.
    // The toolbar is refreshed only when one of the flags changes or an error comes in.
    const bool changed = x->consolehasnew != (d != 0);
    x->consolehasnew = d != 0;
    if (d != 0) {
        if (x->consolehaserror) {
            if (changed)
                set_commandupdater(x);
        } else {
            x->consolehaserror = d == -1;
            if (changed || d == -1)
                set_commandupdater(x);
        }
    } else if (x->consolehaserror) {
        x->consolehaserror = 0;
        set_commandupdater(x);
    } else if (changed) {
        set_commandupdater(x);
    }
}

// Hears from the objects the view is attached to, itself included. Its own attribute notifications
// come back through here, which is how a changed selection refreshes the toolbar.
t_kiv_err m_notify(t_patcherview *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    if (msg == sym("free")) {
        // The view keeps plain pointers to these three objects, so each is cleared when its object
        // dies. One object may fill several of the roles, hence separate tests instead of a chain.
        if (sender && sender == x->explorertarget)
            x->explorertarget = nullptr;
        if (sender && sender == x->keydelegate)
            x->keydelegate = nullptr;
        if (sender && sender == x->captionowner)
            x->captionowner = nullptr;
        // The view is attached to itself, and its own "free" must not be answered by detaching.
        if (sender && sender != &x->ob)
            object_detach_byptr(&x->ob, static_cast<t_object *>(sender));
    } else if (msg == sym("begintransaction")) {
        if (PatcherFrameComponent *f = patcherview_rootframe(x))
            f->updateToolbarTimers();
    } else if (msg == sym("endtransaction")) {
        if (PatcherFrameComponent *f = patcherview_rootframe(x))
            f->updateToolbarTimers();
        set_commandupdater(x);
    } else if (msg == sym("attr_modified") && data) {
        auto *name = static_cast<t_symbol *>(object_method(static_cast<t_object *>(data), sym("getname")));
        if (name == sym("selectedboxes") || name == sym("selectedlines"))
            set_commandupdater(x);
    } else if (msg == sym("kivwindow_updated")) {
        // The state travels as a number inside the data pointer, so 0 arrives as null and is still
        // a valid message.
        console_state(x, long(reinterpret_cast<intptr_t>(data)));
    }
    return 0;
}

// The view stores no rectangle to update; this only tells clients to read the attribute again.
void m_resizenotify(t_patcherview *x)
{
    notify_attr(x, "rect");
}

void m_visiblecanvasrectnotify(t_patcherview *x)
{
    notify_attr(x, "visiblecanvasrect");
}

void m_commandupdate(t_patcherview *x)
{
    set_commandupdater(x);
}

// The patcher's "window" messages, its own object first: handed to the
// window, with "exec" marked as the window being set up.
void m_window(t_patcherview *x, t_symbol *, long argc, t_atom *argv)
{
    // Steps over the patcher's own object, leaving the message for the window. With nothing left,
    // or no window, the call ends below.
    if (argc > 0 && atom_gettype(argv) == A_OBJ) {
        argc--;
        argv++;
    }
    if (!x->window || argc < 1)
        return;
    // An "exec" counts as setting up only while the view is visible, because only then can it hide
    // or deactivate something that is showing.
    const bool exec = x->visible && atom_gettype(argv) == A_SYM && atom_getsym(argv) == sym("exec");
    const char was = x->windowexec;
    if (exec) {
        // Used up by the next change of state in m_activate, unlike windowexec, which lasts as
        // long as the message.
        x->skipactivebroadcast = 1;
        x->windowexec = 1;
    }
    object_method_typed(x->window, sym("window"), argc, argv, nullptr);
    // Puts back the earlier value instead of 0, so that a nested window message does not end the
    // outer one's marking.
    x->windowexec = was;
}

void m_select(t_patcherview *x)
{
    if (x->patchercomponent && x->patchercomponent->isShowing())
        x->patchercomponent->grabKeyboardFocus();
}

// The editing controller selects what it made (a paste, a duplicate) in
// the view it works through: first nothing, then each new box.
void m_deselectall(t_patcherview *x)
{
    if (x->patchercomponent) {
        x->patchercomponent->deselectAll(1);
        x->patchercomponent->deselectAll(2);
    }
}

// The boxes join the selection in one change: a paste of thousands selects
// them all at once instead of setting the whole selection again per box.
void m_selectboxes(t_patcherview *x, long count, t_atom *boxes)
{
    // Adds boxes to the selection: reads the present one, appends the new boxes and sets the
    // result once. Boxes already selected are not filtered out here.
    PatcherComponent *c = x->patchercomponent;
    if (!c || count <= 0 || !boxes)
        return;
    // The boxes' components come with the model's notifications of them.
    for (long i = 0; i < count; i++)
        if (atom_gettype(boxes + i) == A_OBJ &&
            !c->boxComponentFromBox(static_cast<t_object *>(atom_getobj(boxes + i)))) {
            // A box made a moment ago may have no component yet, because its notification is still
            // waiting. One flush delivers them all, so the search stops at the first box without a
            // component.
            jpatcher_flushnotifications(x->patcher);
            break;
        }
    long n = 0;
    t_atom *atoms = nullptr;
    c->getSelectedBoxes(&n, &atoms);
    // Copied before the array is freed; a null array gives an empty range.
    std::vector<t_atom> now(atoms, atoms + (atoms ? n : 0));
    if (atoms)
        sysmem_freeptr(atoms);
    now.insert(now.end(), boxes, boxes + count);
    c->setSelectedBoxes(long(now.size()), now.data());
}

// Wraps the single box in an atom and takes the path of m_selectboxes, with its flush and its
// merging.
void m_selectbox(t_patcherview *x, t_object *box)
{
    if (!box)
        return;
    t_atom a;
    atom_setobj(&a, box);
    m_selectboxes(x, 1, &a);
}

// The pointer stays the view's: patcherview_free deletes the canvas, so the caller must not keep
// it longer than the view.
void *m_getcomponent(t_patcherview *x)
{
    return x->patchercomponent;
}

// ---------------------------------------------------------------- making and freeing

// The canvas makes a component for every box, back to front, then for every
// cord.
void populate(t_patcherview *x)
{
    // The lists are read whole once: stepping by object searches the list.
    auto *jp = reinterpret_cast<t_jpatcher *>(x->patcher);
    std::vector<t_object *> lists[2];
    for (int k = 0; k < 2; k++) {
        // The first pass reads the boxes, the second the cords.
        t_linklist *l = k == 0 ? jp->boxes : jp->lines;
        const t_atom_long n = l ? linklist_getsize(l) : 0;
        // Room for at least one atom, so that data() gives a usable pointer for an empty list as
        // well.
        std::vector<t_atom> members(size_t(std::max<t_atom_long>(n, 1)));
        const t_atom_long got = n ? linklist_makeatomarray(l, n, members.data()) : 0;
        for (t_atom_long i = 0; i < got; i++)
            lists[k].push_back(static_cast<t_object *>(atom_getobj(&members[size_t(i)])));
    }
    // Both lists go over in one call, because a cord's component needs those of the boxes at its
    // ends.
    x->patchercomponent->makeFirstComponents(lists[0], lists[1]);
}

// Makes a hidden view of the patcher in the first argument. A second argument is either an owner
// object, or a symbol naming the window class: the empty symbol means no window, and an object
// after the plain window class is an existing window to use. Without a second argument the view
// makes a plain window. Anything but a patcher object up front gives null.
void *patcherview_new(t_symbol *, long argc, t_atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != A_OBJ || !atom_getobj(argv))
        return nullptr;
    t_object *patcher = static_cast<t_object *>(atom_getobj(argv));
    t_symbol *wclass = sym("jwind");
    t_object *owner = nullptr;
    long n = 1;
    if (argc > 1 && atom_gettype(argv + 1) == A_OBJ)
        owner = static_cast<t_object *>(atom_getobj(argv + 1));
    else if (argc > 1 && atom_gettype(argv + 1) == A_SYM) {
        wclass = atom_getsym(argv + 1);
        n = argc - 1;
    }
    auto *x = static_cast<t_patcherview *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    object_register(sym("nobox"), symbol_unique(), &x->ob);
    // The patcher's notifications reach the view through the first attachment, and its own through
    // the second; m_notify relies on both.
    object_attach_byptr(patcher, &x->ob);
    object_attach_byptr(&x->ob, &x->ob);
    x->patcher = patcher;
    object_obex_storeflags(x, sym("#P"), patcher, 1);
    x->owner = owner;
    // The view starts with the document's settings and has its own copy from here on, so two views
    // of one patcher can differ in lock or presentation.
    x->locked = jpatcher_get_locked(patcher);
    x->presentation = jpatcher_get_presentation(patcher);
    x->enablehscroll = char(object_attr_getlong(patcher, sym("enablehscroll")));
    x->enablevscroll = char(object_attr_getlong(patcher, sym("enablevscroll")));
    x->grid = char(object_attr_getlong(patcher, sym("gridonopen")));
    x->gridsnap = char(object_attr_getlong(patcher, sym("gridsnaponopen")));
    x->snaptoobjects = char(object_attr_getlong(patcher, sym("objectsnaponopen")));
    x->toolbarvisible = char(object_attr_getlong(patcher, sym("toolbarvisible")));
    x->toolbarid = object_attr_getsym(patcher, sym("toolbarid"));
    x->listwindow = 1;
    x->operateselected = 1;
    // No box has been found yet; 0 would already be the first index.
    x->findindex = -1;
    patcherview_find_new(x);
    x->autolockunselected = preferences_getlong("autolockunselected") != 0;
    // Made before the canvas and the window, whose setting up may already ask for a command
    // update.
    x->commandupdater = static_cast<t_object *>(
        object_new(sym("nobox"), sym("sysqelem"), x, meth(patcherview_docommandupdate), nullptr, nullptr));
    x->patchercomponent = new PatcherComponent(patcher, &x->ob);
    x->patchercomponent->keepSpanUntilMade();
    x->patchercomponent->setScrollBarsEnabled(x->enablehscroll, x->enablevscroll);
    // The zoom the document was saved with, brought into range.
    const double z = object_attr_getfloat(patcher, sym("zoomfactor"));
    // A missing or negative saved zoom becomes 1.
    x->patchercomponent->ZoomTo(z > 0 ? z : 1.0);

    t_rect r{};
    jpatcher_get_defrect(patcher, &r);
    // A help patcher opens no further in than 100 from either edge: saved at (400, 50), it comes
    // up at (100, 50).
    if (object_attr_getlong(patcher, sym("ishelpfile"))) {
        r.x = std::min(r.x, 100.0);
        r.y = std::min(r.y, 100.0);
    }
    const t_rect shown = patcherview_usablerect(r, main_display_area());
    x->patchercomponent->setBounds(juce::roundToInt(shown.x), juce::roundToInt(shown.y),
                                   juce::roundToInt(shown.width), juce::roundToInt(shown.height));

    if (n > 1 && wclass == sym("jwind") && argc > 2 && atom_gettype(argv + 2) == A_OBJ) {
        // A borrowed window: ownswindow is not set, so the view does not name, place or free it.
        x->window = static_cast<t_object *>(atom_getobj(argv + 2));
    } else if (wclass != sym("")) {
        // The window receives the view, followed by the arguments after the class name: (patcher,
        // class, a, b) becomes (view, a, b). The array holds the view and up to 63 more; any
        // beyond that are dropped.
        t_atom a[64];
        atom_setobj(a, &x->ob);
        long count = 1;
        for (long i = 2; i < argc && count < 64; i++)
            a[count++] = argv[i];
        // Window classes take their owner as a pointer.
        x->window = count == 1 ? static_cast<t_object *>(object_new(sym("nobox"), wclass, &x->ob))
                               : static_cast<t_object *>(object_new_typed(sym("nobox"), wclass, count, a));
        if (x->window) {
            x->ownswindow = 1;
            if (jpatcher_get_parentpatcher(patcher))
                object_method(x->window, sym("retain"));
            object_obex_storeflags(x->window, sym("#P"), patcher, 1);
            object_attr_setobj(x->window, sym("patcher"), patcher);
            // A document window without a toolbar id of its own edits: it
            // shows the editor's toolbars. Tool windows name theirs (or
            // none) and are not editable.
            if ((!x->toolbarid || !*x->toolbarid->name) && !object_attr_getlong(patcher, sym("noedit")))
                x->toolbarid = sym("patchereditor");
            // The frame holds the canvas and is the window's content; the
            // window owns the frame, which hands the canvas back first.
            if (auto *w = jwind_getwindow(x->window))
                x->patcherframe = patcherframe_attach(&x->ob, x->patchercomponent, w);
            show_title(x);
        }
    }
    // The view joins the patcher's views once its canvas and window are in place, since messages
    // to it may follow from here on. The components are made after that.
    jpatcher_linkview(patcher, &x->ob);
    populate(x);
    jboxgroup_attach_patcherview(&x->ob);
    ++s_instances;
    patcherview_publishinstances(s_instances);
    // Entered last, when the view is complete; a failed creation returns earlier and leaves no
    // entry.
    live_views().insert(&x->ob);
    return x;
}

// Takes the view apart in dependency order: hiding needs the window and the frame, the frame must
// give the canvas back before the canvas is deleted, and the listeners must come off while the
// canvas exists. The window goes near the end, when nothing in it refers to the view's components
// any more.
void patcherview_free(t_patcherview *x)
{
    // First of all, so that code called during the teardown already learns that the view is no
    // longer live.
    live_views().erase(&x->ob);
    x->closing = 1;
    // The drawer's views go before the frame that shows them.
    if (x->drawercontroller) {
        t_object *d = x->drawercontroller;
        // The field is cleared before the free, so that anything the free calls back finds no
        // controller and does not free it twice.
        x->drawercontroller = nullptr;
        object_free(d);
    }
    doinvis(x);
    if (x->window && x->ownswindow) {
        // Removes the frame from the window, which owns it; the pointer below is therefore cleared
        // and not deleted. Done after doinvis, which still used the frame to work out the canvas's
        // rectangle.
        if (auto *w = jwind_getwindow(x->window))
            w->clearContentComponent();
        x->patcherframe = nullptr;
    }
    release_mouselisteners(x);
    patcherview_find_free(x);
    patcherview_drawer_free(x);
    delete x->patchercomponent;
    x->patchercomponent = nullptr;
    if (x->commandupdater) {
        // A refresh may still be queued with this view as its argument. It is taken out of the
        // queue before the element is freed.
        sysqelem_unset(reinterpret_cast<t_sysqelem *>(x->commandupdater));
        object_free(x->commandupdater);
        x->commandupdater = nullptr;
    }
    // Both ties to the patcher are cut, so it neither lists this view nor sends it notifications
    // while the rest is freed.
    jpatcher_unlinkview(x->patcher, &x->ob);
    object_detach_byptr(x->patcher, &x->ob);
    if (x->window && x->ownswindow) {
        t_object *w = x->window;
        // Cleared first: freeing the window may call back into the view, which then finds none.
        x->window = nullptr;
        object_free(w);
    } else if (x->window && object_attr_getobj(x->window, sym("commandtarget")) == &x->ob) {
        // A window that outlives its view must not send commands to it.
        object_attr_setobj(x->window, sym("commandtarget"), nullptr);
    }
    object_unregister(&x->ob);
    --s_instances;
    patcherview_publishinstances(s_instances);
    patcherview_attributes_free(x);
}

// The model's way to a view. An owner is passed on and the view gets a plain window; otherwise
// inbox asks for a view without a window, through the empty class name. When both are given the
// owner wins, and the view does get a window.
t_object *makeview(t_object *patcher, t_object *owner, long inbox)
{
    t_atom a[2];
    atom_setobj(a, patcher);
    long n = 1;
    if (owner) {
        atom_setobj(a + 1, owner);
        n = 2;
    } else if (inbox) {
        atom_setsym(a + 1, sym(""));
        n = 2;
    }
    return static_cast<t_object *>(object_new_typed(sym("nobox"), sym("patcherview"), n, a));
}

const t_jpatcher_window_services k_services = {makeview};

// The setter that read-only attributes receive; it fails and changes nothing.
long refuse_set(t_patcherview *, void *, long, t_atom *)
{
    return -1;
}

// Adds one attribute of the view. Without a getter or setter the kernel reads or writes the field
// at offset directly, so type must match the field's C type. Attributes that are computed pass
// offset 0 and bring a getter of their own.
void add_attr(t_kivclass *c, const char *name, const char *type, method get, method set, long offset,
              long flags = 0)
{
    // Read-only attributes refuse a set from code as well as from messages.
    if (flags & attrflag_noset)
        set = meth(refuse_set);
    class_addattr(c, attr_offset_new(name, sym(type), flags, get, set, offset));
}

#define FIELD(f) long(offsetof(t_patcherview, f))

// Null for a null component as well as for one that is not a canvas, since dynamic_cast answers
// null for both.
t_object *canvas_view(juce::Component *c)
{
    auto *canvas = dynamic_cast<PatcherComponent *>(c);
    return canvas ? canvas->shownKernelObject() : nullptr;
}

void canvas_unconstrain(t_object *view)
{
    if (PatcherComponent *canvas = patcherview_get_canvas(view); canvas && canvas->getViewport())
        canvas->getViewport()->setConstrainViewPosition(false);
}

// What the window frame asks of the views, given before the view class
// exists, so that the frame finds it whenever it finds the class.
void fill_frame_seams()
{
    static const t_frameseam_views s_views = {patcherview_islive, patcherview_get_window,
                                              patcherview_addcommand, canvas_view, canvas_unconstrain};
    frameseam_set_views(&s_views);
}

} // namespace

void patcherview_initclass()
{
    // A second call returns here, so the class is registered once.
    if (s_class)
        return;
    fill_frame_seams();
    t_kivclass *c = class_new("patcherview", meth(patcherview_new), meth(patcherview_free),
                              sizeof(t_patcherview), nullptr, A_GIMME, 0);
    class_obexoffset_set(c, FIELD(obex));
    class_addmethod(c, meth(m_vis), "vis", 0);
    // The same function as "vis": both show the view and bring its window to the front.
    class_addmethod(c, meth(m_vis), "makefrontmost", 0);
    class_addmethod(c, meth(m_makevisible), "makevisible", 0);
    class_addmethod(c, meth(m_invis), "invis", 0);
    class_addmethod(c, meth(m_close), "close", 0);
    class_addmethod(c, meth(m_hidewindow), "hidewindow", 0);
    class_addmethod(c, meth(m_okclose), "okclose", A_CANT, 0);
    class_addmethod(c, meth(m_forbidclose), "forbidclose", A_CANT, 0);
    class_addmethod(c, meth(m_wclose), "wclose", 0);
    class_addmethod(c, meth(m_disableui), "disableui", A_CANT, 0);
    class_addmethod(c, meth(m_devicestate), "devicestate", A_CANT, 0);
    class_addmethod(c, meth(m_colors_changed), "colors_changed", A_CANT, 0);
    class_addmethod(c, meth(m_refcountoverride), "refcountoverride", A_CANT, 0);
    class_addmethod(c, meth(m_moveifoffdisplay), "moveifoffdisplay", 0);
    class_addmethod(c, meth(m_activate), "activate", A_DEFLONG, 0);
    class_addmethod(c, meth(m_select), "select", 0);
    class_addmethod(c, meth(m_deselectall), "deselectall", 0);
    class_addmethod(c, meth(m_selectbox), "selectbox", A_CANT, 0);
    class_addmethod(c, meth(m_selectboxes), "selectboxes", A_CANT, 0);
    class_addmethod(c, meth(m_window), "window", A_GIMME, 0);
    class_addmethod(c, meth(m_getcomponent), "getcomponent", A_CANT, 0);
    class_addmethod(c, meth(m_patchernotify), "patchernotify", A_GIMME, 0);
    class_addmethod(c, meth(m_boxnotify), "boxnotify", A_GIMME, 0);
    class_addmethod(c, meth(m_linenotify), "linenotify", A_GIMME, 0);
    class_addmethod(c, meth(m_notify), "notify", A_CANT, 0);
    class_addmethod(c, meth(m_addmouselistener), "addmouselistener", A_CANT, 0);
    class_addmethod(c, meth(m_getboxlayer), "getboxlayer", A_CANT, 0);
    class_addmethod(c, meth(m_getwind), "getwind", A_CANT, 0);
    class_addmethod(c, meth(m_getframecomponent_nosearch), "getframecomponent_nosearch", A_CANT, 0);
    class_addmethod(c, meth(m_invalidateboxlayer), "invalidateboxlayer", A_CANT, 0);
    class_addmethod(c, meth(m_invalidateallboxlayers), "invalidateallboxlayers", A_CANT, 0);
    class_addmethod(c, meth(m_removeboxlayer), "removeboxlayer", A_CANT, 0);
    class_addmethod(c, meth(m_removemouselistener), "removemouselistener", A_CANT, 0);
    class_addmethod(c, meth(m_resizenotify), "resizenotify", 0);
    class_addmethod(c, meth(m_visiblecanvasrectnotify), "visiblecanvasrectnotify", 0);
    class_addmethod(c, meth(m_commandupdate), "commandupdate", 0);

    const long ro = attrflag_noset;
    add_attr(c, "visible", "char", nullptr, meth(visible_set), FIELD(visible));
    add_attr(c, "locked", "char", nullptr, meth(locked_set), FIELD(locked));
    add_attr(c, "autolockunselected", "char", nullptr, nullptr, FIELD(autolockunselected));
    add_attr(c, "operateselected", "char", nullptr, nullptr, FIELD(operateselected));
    add_attr(c, "unlockedinteraction", "char", nullptr, nullptr, FIELD(unlockedinteraction));
    add_attr(c, "presentation", "char", nullptr, meth(presentation_set), FIELD(presentation));
    add_attr(c, "zoomfactor", "float64", meth(zoom_get), meth(zoom_set), 0);
    add_attr(c, "nextview", "object", meth(nextview_get), nullptr, 0, ro);
    add_attr(c, "topview", "object", meth(topview_get), nullptr, 0, ro);
    add_attr(c, "patcher", "object", nullptr, nullptr, FIELD(patcher), ro);
    add_attr(c, "viewownswindow", "long", meth(viewownswindow_get), nullptr, 0, ro);
    add_attr(c, "owner", "object", nullptr, nullptr, FIELD(owner));
    add_attr(c, "listwindow", "char", nullptr, meth(listwindow_set), FIELD(listwindow));
    // Two names for one flag: "enablehscroll" and "hashorizscroll" share the field and the setter,
    // so setting either changes both. The vertical pair below works the same way.
    add_attr(c, "enablehscroll", "char", nullptr, meth(hscroll_set), FIELD(enablehscroll));
    add_attr(c, "hashorizscroll", "char", nullptr, meth(hscroll_set), FIELD(enablehscroll));
    add_attr(c, "enablevscroll", "char", nullptr, meth(vscroll_set), FIELD(enablevscroll));
    add_attr(c, "hasvertscroll", "char", nullptr, meth(vscroll_set), FIELD(enablevscroll));
    add_attr(c, "dirty", "char", meth(forwarded_get), meth(dirty_set), 0);
    add_attr(c, "title", "symbol", meth(title_get), meth(title_set), 0);
    add_attr(c, "titleoverride", "char", meth(titleoverride_get), nullptr, 0, ro);
    for (const char *name : {"name", "filepath", "savefilepath", "filename"})
        add_attr(c, name, "symbol", meth(forwarded_get), nullptr, 0, ro);
    add_attr(c, "bgcolor", "float64", meth(bgcolor_get), nullptr, 0, ro);
    add_attr(c, "active", "char", nullptr, nullptr, FIELD(active));
    add_attr(c, "showcpuusage", "char", nullptr, nullptr, FIELD(showcpuusage));
    add_attr(c, "grid", "char", nullptr, nullptr, FIELD(grid));
    add_attr(c, "gridsnap", "char", nullptr, nullptr, FIELD(gridsnap));
    add_attr(c, "snaptoobjects", "char", nullptr, nullptr, FIELD(snaptoobjects));
    add_attr(c, "toolbarid", "symbol", nullptr, nullptr, FIELD(toolbarid));
    add_attr(c, "fitinwindow", "char", nullptr, nullptr, FIELD(fitinwindow));
    add_attr(c, "ismappingenabled", "char", nullptr, nullptr, FIELD(ismappingenabled), ro);
    add_attr(c, "selectedboxes", "object", meth(selectedboxes_get), meth(selectedboxes_set), 0);
    add_attr(c, "selectedlines", "object", meth(selectedlines_get), meth(selectedlines_set), 0);
    add_attr(c, "minimumviewspan", "float64", meth(viewspan_get), meth(viewspan_set), 0);
    // Other parts of the view add their methods and attributes to the same class, which has to
    // happen before it is registered.
    patcherview_commands_addmethods(c);
    patcherview_boxmenus_addmethods(c);
    patcherview_find_addmethods(c);
    patcherview_save_addmethods(c);
    patcherview_geometry_addmethods(c);
    patcherview_groups_addmethods(c);
    patcherview_attributes_addmethods(c);
    patcherview_toolbars_addmethods(c);
    class_register(sym("nobox"), c);
    // From here on pv() recognises views. Nothing above may depend on it.
    s_class = c;
    // Given to the model after the class is registered, because makeview creates views by class
    // name.
    jpatcher_window_services_set(&k_services);
    // The object box's own transform reads what the inspector counts as
    // changed, which the model does not know.
    object_transforms_fill_seams();
    box_contextmenu_fill_seams();
    viewholder_fill_seams();
    patcherview_exportimage_fill_seams();
    jpatcherholder_initclass();
    jpopupholder_initclass();
}

t_patcherview *patcherview_cast(t_object *o)
{
    return pv(o);
}

void patcherview_setcommandupdater(t_patcherview *x)
{
    set_commandupdater(x);
}

void patcherview_showtitle(t_patcherview *x)
{
    show_title(x);
}

void patcherview_notifyattr(t_patcherview *x, const char *name)
{
    notify_attr(x, name);
}

t_object *patcherview_get_window(t_object *view)
{
    t_patcherview *x = pv(view);
    return x ? x->window : nullptr;
}

// Writes out and answers true only when a span is set, that is when its width or height is above
// 0. Otherwise out keeps what the caller put there.
bool patcherview_get_minimumviewspan(t_object *view, t_rect *out)
{
    t_patcherview *x = pv(view);
    if (!x || !out || !(x->minimumviewspan.width > 0 || x->minimumviewspan.height > 0))
        return false;
    *out = x->minimumviewspan;
    return true;
}

long patcherview_commandupdates(t_object *view)
{
    t_patcherview *x = pv(view);
    return x ? x->commandupdates : 0;
}

// Packs the two flags into bits: 1 for new rows, 2 for an error. New rows with an error among them
// give 3; an object that is not a view gives 0.
char patcherview_consolestate(t_object *view)
{
    t_patcherview *x = pv(view);
    return x ? char((x->consolehasnew ? 1 : 0) | (x->consolehaserror ? 2 : 0)) : 0;
}

PatcherComponent *patcherview_get_canvas(t_object *view)
{
    t_patcherview *x = pv(view);
    return x ? x->patchercomponent : nullptr;
}

t_jgraphics *patcherview_get_jgraphics(t_object *view)
{
    t_patcherview *x = pv(view);
    return x ? x->jgraphics : nullptr;
}

// The view only keeps the pointer; it frees neither the old context nor the new one here, so the
// caller sees to their lifetime. Null clears it.
t_kiv_err patcherview_set_jgraphics(t_object *view, t_jgraphics *g)
{
    t_patcherview *x = pv(view);
    if (!x)
        return -1;
    x->jgraphics = g;
    return 0;
}

long patcherview_instances()
{
    return s_instances;
}

// Looks the pointer up without following it, so it may be asked about a view that has already been
// freed. pv() cannot do that, as it reads the object.
bool patcherview_islive(const t_object *view)
{
    return view && live_views().count(view);
}

// Turns a saved rectangle into one the user can reach. On a display of 1920 by 1080 at (0, 0), a
// saved (3000, 200, 800, 600) touches nothing, so x is limited to 1920 - 800 = 1120 and y stays
// 200. A rectangle that is already well placed comes back unchanged.
t_rect patcherview_usablerect(const t_rect &saved, const juce::Rectangle<int> &display)
{
    const double dw = std::max(display.getWidth(), 200), dh = std::max(display.getHeight(), 150);
    t_rect r = saved;
    const bool finite =
        std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
    // A size below 1 or a value that is not finite makes the whole rectangle useless, position
    // included, and a default of 640 by 480 near the display's corner replaces it.
    if (!finite || !(r.width >= 1) || !(r.height >= 1)) {
        r = {display.getX() + 100.0, display.getY() + 100.0, 640, 480};
    }
    // The size is cut before the position is limited, since the limits below subtract it from the
    // display's edges.
    r.width = std::min(r.width, dw);
    r.height = std::min(r.height, dh);
    // Off every display: onto this one, where the user can reach it.
    const juce::Rectangle<double> d = display.toDouble();
    // Touching the display is not enough. A rectangle with less than 40 units left on the
    // display's left side moves in, as does one whose top is above the display: at width 800, x =
    // -770 leaves 30 and becomes 0.
    if (!d.intersects(juce::Rectangle<double>(r.x, r.y, r.width, r.height)) ||
        r.x < d.getX() - r.width + 40 || r.y < d.getY()) {
        r.x = juce::jlimit(d.getX(), d.getRight() - r.width, r.x);
        r.y = juce::jlimit(d.getY(), d.getBottom() - r.height, r.y);
    }
    return r;
}

// Copies the text and puts a replacement sequence in place of every byte that does not belong to
// valid UTF-8; null gives an empty string. After a bad byte reading resumes at the next one, so
// the text around it survives: "a", a lone 0xE9 and "b" keep both letters.
std::string patcherview_validutf8(const char *text)
{
    std::string out;
    if (!text)
        return out;
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    const size_t n = std::strlen(text);
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        // The leading byte tells the length of the sequence. A continuation byte standing alone,
        // or a byte that can start nothing, gives 0 and is bad.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // A sequence cut off by the end of the text is bad, which also keeps the loop below within
        // the string.
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; k++)
            ok = (s[i + k] & 0xC0) == 0x80;
        if (ok && len > 1) {
            // Overlong forms and surrogates are not text.
            unsigned cp = c & (0xFF >> (len + 1));
            // Each further byte adds six bits: 0xC3 0xA9 starts with 3 and becomes (3 << 6) | 0x29
            // = 0xE9. An overlong pair such as 0xC0 0x80 comes to 0, below the 0x80 that two bytes
            // must reach, and is refused.
            for (size_t k = 1; k < len; k++)
                cp = (cp << 6) | (s[i + k] & 0x3F);
            ok = !((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) ||
                   (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF));
        }
        if (ok) {
            out.append(text + i, len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            i += 1;
        }
    }
    return out;
}
