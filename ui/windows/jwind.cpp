// Window objects ("jwind", and "tarnwind", which no part of the program
// makes yet): one toolkit top-level window each, its owner's questions on
// closing, the list of open windows (the frontmost first) and the numbers
// of untitled documents.
#include "ui/windows/jwind_juce.h"
#include "ui/windows/window_parenting.h"

#include "ui/windows/toolkit_eventcontext.h"
#include "kiv_dialog.h"
#include "kiv_jwind.h"
#include "ui/windows/menubar_hook.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

// Gives each window object a place in one front-to-back list and, where there is a display, a
// toolkit window. Messages and toolkit callbacks keep fields, list and toolkit window in step;
// without a display only fields and list are kept. jwind_close takes a window through holds, the
// owner's veto and the question about unsaved changes before the owner closes it. Messages to
// owners may free windows, so possibly stale pointers go through as_jwind. Untitled numbers are
// reserved by jwind_nextuntitled and released when a title changes or a window goes.
struct t_jwind {
    // Must stay the first member: object pointers and t_jwind pointers are cast into each other,
    // which relies on both having the same address.
    t_object ob;
    // Not owned, and it may be null or already freed; owner_understands checks for both before a
    // message is sent.
    t_object *assoc;         // the owner: the root view of the window
    t_object *commandtarget; // the view that menu commands act on
    t_object *patcher;
    t_symbol *filepath; // absolute name of the file shown, or empty
    // This and the three flags below it are exposed as attributes of type "char" by their offset,
    // so their width has to stay one byte.
    char fullscreen;
    char hasgrow;
    char listwindow;
    char visible;
    char focusonvis;
    // While above 0, closing only hides the window, unless the owner answers "refcountoverride"
    // with a nonzero value.
    long retains;
    // The check that the window is on a display waits until this is back at 0.
    long rectchanges; // depth of willsetwindowrect
    t_rect rect;      // the content rectangle, also without a display
    // Null without a display and after jwind_deletewindows, so each use has to test it first.
    kiv::KivTopLevelWindow *window;
    // Created in window_new and deleted in jwind_free, where it is also needed to release the
    // window's untitled number.
    juce::String *title;
};

t_kivclass *s_jwind = nullptr;
t_kivclass *s_tarnwind = nullptr;

// The frontmost first.
std::vector<t_jwind *> &windows()
{
    static std::vector<t_jwind *> s_windows;
    return s_windows;
}

// The numbers now taken by untitled documents. Being a set, it takes the same number twice without
// harm.
std::set<long> &untitled_inuse()
{
    static std::set<long> s_inuse;
    return s_inuse;
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

template <class F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// The list is asked first: a window freed meanwhile (closing one window
// may free others) is no longer in it, and its memory is not read.
t_jwind *as_jwind(t_object *o)
{
    auto &w = windows();
    auto *x = reinterpret_cast<t_jwind *>(o);
    if (!o || std::find(w.begin(), w.end(), x) == w.end())
        return nullptr;
    return object_isnogood(o) ? nullptr : x;
}

bool owner_understands(t_jwind *x, const char *msg)
{
    // Tested in this order so that a null or freed owner is never asked for a method. False also
    // covers an owner that merely lacks the message, and callers then use their own default.
    return x->assoc && !object_isnogood(x->assoc) && zgetfn(x->assoc, sym(msg));
}

void to_front_of_list(t_jwind *x)
{
    auto &w = windows();
    auto it = std::find(w.begin(), w.end(), x);
    // Only the part up to the window is rotated, so the others keep their order: A B C D with C
    // brought forward becomes C A B D.
    if (it != w.end())
        std::rotate(w.begin(), it, it + 1);
}

juce::Rectangle<int> to_juce(const t_rect &r)
{
    return juce::Rectangle<double>(r.x, r.y, r.width, r.height).toNearestInt();
}

t_rect from_juce(juce::Rectangle<int> r)
{
    return t_rect{double(r.getX()), double(r.getY()), double(r.getWidth()), double(r.getHeight())};
}

void remember_rect(t_jwind *x)
{
    // Without a toolkit window the stored rectangle is kept, so jwind_getrect still answers with
    // what was last set.
    if (x->window)
        x->rect = from_juce(x->window->getContentScreenBounds());
}

void set_active(t_jwind *x, bool active)
{
    t_object *kiv = sym("kiv")->thing;
    // Losing activity changes nothing here: the list and "activewindow" keep the last window until
    // another becomes active or jwind_checkactive clears it.
    if (active) {
        to_front_of_list(x);
        // A floating window moves up in the list but does not become the "activewindow", so a
        // panel does not take that place from the document.
        if (kiv && x->window && !x->window->isFloating() && object_attr_get(kiv, sym("activewindow")))
            object_attr_setobj(kiv, sym("activewindow"), &x->ob);
    }
}

// ---------------------------------------------------------------- messages

// Floating windows stay above a document window brought forward: without a
// window manager to keep them there, they are raised again after it.
void raise_floating_above(t_jwind *x)
{
    if (!x->window || x->window->isFloating())
        return;
    // Raised from the front of the list to the back, and only those on the screen; hidden ones
    // wait for their own "vis".
    for (t_jwind *w : windows())
        if (w != x && w->window && w->window->isFloating() && w->window->isVisible())
            RaiseAboveOthers(w->window);
}

void jwind_vis(t_jwind *x)
{
    x->visible = 1;
    to_front_of_list(x);
    if (!x->window)
        return;
    x->window->setVisible(true);
    // The window takes the keys only with focusonvis set, which tarnwind_new clears.
    x->window->toFront(x->focusonvis != 0);
    if (x->window->isFloating())
        RaiseAboveOthers(x->window);
    raise_floating_above(x);
}

void jwind_invis(t_jwind *x)
{
    x->visible = 0;
    if (x->window)
        x->window->setVisible(false);
}

void jwind_retain(t_jwind *x)
{
    ++x->retains;
}

void *jwind_getwind(t_jwind *x)
{
    return x;
}

void *jwind_getassoc(t_jwind *x)
{
    return x->assoc;
}

void *jwind_getcomponent(t_jwind *x)
{
    return x->window;
}

void *jwind_getsyswind(t_jwind *x)
{
    // A window has a peer only while it is on the desktop, so null is a normal answer here.
    juce::ComponentPeer *peer = x->window ? x->window->getPeer() : nullptr;
    return peer ? peer->getNativeHandle() : nullptr;
}

void jwind_getcomponentpeer(t_jwind *x, juce::ComponentPeer **out)
{
    if (out)
        *out = x->window ? x->window->getPeer() : nullptr;
}

void jwind_getdefaultfocuscomponent(t_jwind *x, juce::Component **out)
{
    if (out)
        *out = x->window ? x->window->getContentComponent() : nullptr;
}

long jwind_focusonvis(t_jwind *x)
{
    return x->focusonvis;
}

void jwind_getrect(t_jwind *x, t_rect *r)
{
    if (!r)
        return;
    remember_rect(x);
    *r = x->rect;
}

void jwind_moveifoffdisplay(t_jwind *x)
{
    if (x->window && x->window->moveOntoDisplay())
        remember_rect(x);
}

void jwind_setrect(t_jwind *x, t_rect *r)
{
    // Written as a negated comparison so that a size that is not a number is refused too, along
    // with zero and negative ones.
    if (!r || !(r->width > 0) || !(r->height > 0))
        return;
    x->rect = *r;
    if (!x->window)
        return;
    x->window->setContentScreenBounds(to_juce(*r));
    // A rectangle saved on a display that is gone comes back where the user
    // can reach it; inside a bounds change the check waits for its end.
    if (x->rectchanges == 0)
        jwind_moveifoffdisplay(x);
    // The toolkit works in whole pixels and may have moved the window, so the rectangle is read
    // back: a width of 400.4 asked for is kept as 400.
    remember_rect(x);
}

void jwind_willsetwindowrect(t_jwind *x)
{
    ++x->rectchanges;
}

void jwind_didsetwindowrect(t_jwind *x)
{
    // Calls may be nested, and only the outermost end does the check. An end without a beginning
    // is ignored, which keeps the count from going below 0.
    if (x->rectchanges > 0 && --x->rectchanges == 0)
        jwind_moveifoffdisplay(x);
}

void jwind_bringtofront(t_jwind *x)
{
    // The order of the list changes even for a hidden or missing toolkit window; only the raising
    // needs a visible one.
    to_front_of_list(x);
    if (x->window && x->window->isVisible()) {
        x->window->toFront(true);
        raise_floating_above(x);
    }
}

void jwind_movetomainscreen(t_jwind *x)
{
    if (!x->window)
        return;
    const auto *main = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (!main)
        return;
    juce::Rectangle<int> b = x->window->getBounds();
    // Places the window 40 pixels in from the corner of the work area: an area starting at (0, 25)
    // gives (40, 65). The constraint then shifts or shrinks a window that would reach past the
    // edge.
    x->window->setBounds(b.withPosition(main->userArea.getPosition() + juce::Point<int>(40, 40))
                             .constrainedWithin(main->userArea));
    remember_rect(x);
}

void jwind_refresh(t_jwind *x)
{
    if (x->window)
        x->window->repaint();
}

void jwind_fullscreen(t_jwind *x, long on)
{
    x->fullscreen = on != 0;
    if (x->window)
        x->window->setFullScreen(on != 0);
}

// Window > Minimize.
void jwind_minimize(t_jwind *x)
{
    if (x->window && x->window->isVisible())
        x->window->setMinimised(true);
}

// The bounds a zoomed window had before, to go back to.
std::map<t_jwind *, juce::Rectangle<int>> &unzoomed()
{
    static std::map<t_jwind *, juce::Rectangle<int>> s_unzoomed;
    return s_unzoomed;
}

// Window > Zoom: the window fills the work area of its screen, and goes
// back to the size and place it had when chosen again.
void jwind_zoomwindow(t_jwind *x)
{
    if (!x->window || !x->window->isVisible())
        return;
    const auto *d = juce::Desktop::getInstance().getDisplays().getDisplayForRect(x->window->getBounds());
    if (!d)
        return;
    const juce::Rectangle<int> area = d->userArea;
    auto it = unzoomed().find(x);
    // Going back needs both a remembered place and a window still filling the area. If the user
    // moved or sized it after zooming, this counts as a new zoom and the present bounds replace
    // the remembered ones.
    if (it != unzoomed().end() && x->window->getBounds() == area) {
        x->window->setBounds(it->second);
        unzoomed().erase(it);
        return;
    }
    unzoomed()[x] = x->window->getBounds();
    x->window->setBounds(area);
}

void jwind_topmost(t_jwind *x, long on)
{
    if (x->window)
        x->window->setFloating(on != 0);
}

long jwind_canclose(t_jwind *x)
{
    // The owner's veto: a nonzero answer to "forbidclose" keeps the window. An owner without that
    // message, or no owner, allows closing.
    if (owner_understands(x, "forbidclose") && object_method(x->assoc, sym("forbidclose")))
        return 0;
    return 1;
}

void jwind_window(t_jwind *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != A_SYM) {
        object_error(&x->ob, "patcher: window: bad arguments");
        return;
    }
    // The first argument picks the message and the rest are passed on, so "window flags float" is
    // sent to this object as "jw_flags float".
    std::string sel = std::string("jw_") + atom_getsym(argv)->name;
    object_method_typed(&x->ob, sym(sel.c_str()), argc - 1, argv + 1, nullptr);
}

// "window flags ...": "float" keeps the window above the document windows,
// "nofloat" takes that back. The other flags (zooming, growing, the title
// bar's buttons) are the window manager's, which none here asks about.
void jwind_flags(t_jwind *x, t_symbol *, long argc, t_atom *argv)
{
    // Flags are applied in order, so the last of several wins; unknown ones are passed over
    // without a message.
    for (long i = 0; i < argc; i++) {
        t_symbol *flag = atom_getsym(argv + i);
        if (x->window && (flag == sym("float") || flag == sym("nofloat")))
            x->window->setFloating(flag == sym("float"));
    }
}

// "window exec": the flags already took effect as they came.
void jwind_exec(t_jwind *) {}

// The file shown, split into its folder and name; false for none.
bool shown_file(t_jwind *x, char *name, short *path)
{
    // No file, and a file whose path does not resolve, both give false, which makes jwind_save ask
    // for a name. The buffer must hold MAX_FILENAME_CHARS.
    if (!x->filepath || !*x->filepath->name)
        return false;
    int16_t id = 0;
    if (path_frompotentialpathname(x->filepath->name, &id, name) != 0)
        return false;
    *path = id;
    return true;
}

void call_saveto(t_jwind *x, const char *name, short path)
{
    if (!owner_understands(x, "saveto"))
        return;
    // The answer of "saveto" is not looked at here; confirm_close learns how it went by asking
    // afterwards whether the owner is still dirty.
    object_method(x->assoc, sym("saveto"), const_cast<char *>(name), path);
    char full[MAX_PATH_CHARS];
    if (path_topotentialname(path, name, full, 0) == 0)
        x->filepath = sym(full);
}

void jwind_saveas(t_jwind *x)
{
    char name[MAX_FILENAME_CHARS] = {};
    // The dialog starts from the window's title, and the buffer then receives the name the user
    // settles on.
    std::snprintf(name, sizeof name, "%s", x->title ? x->title->toRawUTF8() : "Untitled");
    short path = 0;
    t_fourcc type = 0;
    // Any answer but 0 ends the save with the document unchanged, so a close that led here finds
    // it still dirty and stays open.
    if (saveasdialog_extended(name, &path, &type, nullptr, 0) != 0)
        return;
    call_saveto(x, name, path);
}

void jwind_save(t_jwind *x)
{
    char name[MAX_FILENAME_CHARS] = {};
    short path = 0;
    if (shown_file(x, name, &path))
        call_saveto(x, name, path);
    else
        jwind_saveas(x);
}

long owner_dirty(t_jwind *x)
{
    // An owner that is missing, freed or without a "dirty" attribute counts as having nothing to
    // save.
    return (x->assoc && !object_isnogood(x->assoc) && object_attr_get(x->assoc, sym("dirty")))
               ? object_attr_getlong(x->assoc, sym("dirty"))
               : 0;
}

// The answers of "okclose".
enum { k_ask = 0, k_clean_and_close = 2, k_close = 3, k_keep_open = 4 };

// 0 when the window may close, 1 when it stays open.
long confirm_close(t_jwind *x)
{
    if (!owner_dirty(x))
        return 0;
    char prompt[MAX_FILENAME_CHARS + 64];
    std::snprintf(prompt, sizeof prompt, "Save changes to %s before closing?",
                  x->title ? x->title->toRawUTF8() : "");
    // The owner writes its answer through the pointer. If it lacks "okclose" or leaves the value
    // alone, it stays k_ask and the question below is put to the user.
    short answer = k_ask;
    if (owner_understands(x, "okclose"))
        object_method(x->assoc, sym("okclose"), prompt, &answer);
    switch (answer) {
    case k_keep_open:
        return 1;
    case k_close:
        return 0;
    case k_clean_and_close:
        // Cleared so that the owner is not asked about the same changes again on its way out.
        object_attr_setlong(x->assoc, sym("dirty"), 0);
        return 0;
    default:
        break;
    }
    switch (cocoa_utils_advise(&x->ob, prompt, nullptr, "Save", "Don't Save", "Cancel", 1, 1, 1)) {
    case 1: // Save: the window closes only when the document is clean.
        jwind_save(x);
        // Asked anew, because the save may have been cancelled in the save panel or have failed.
        // With Save chosen and the panel cancelled, the document is still dirty and the answer is
        // 1.
        return owner_dirty(x) ? 1 : 0;
    case 3: // Don't Save
        return 0;
    default: // Cancel, or no one could be asked: keep the work.
        return 1;
    }
}

} // namespace

namespace
{

void (*s_lastwindowclosed)(void) = nullptr;

bool any_window_shown()
{
    // Both the flag and the toolkit's own state must say shown, so windows without a display do
    // not count.
    for (t_jwind *x : windows())
        if (x->visible && x->window && x->window->isVisible())
            return true;
    return false;
}

void run_lastwindowclosed(void *, t_symbol *, short, t_atom *)
{
    // Asked again because this runs deferred: a window opened since the close must keep the
    // program going.
    if (s_lastwindowclosed && !any_window_shown())
        s_lastwindowclosed();
}

// After a close the keys go to the window in front of those left (the
// console, once the last document went), as a window manager would give
// them: else nothing takes a key until the user clicks a window.
void focus_front_window(void *, t_symbol *, short, t_atom *)
{
    if (juce::Component *focused = juce::Component::getCurrentlyFocusedComponent();
        focused && focused->isShowing())
        return;
    // A window that has the keys already (a panel just opened) keeps them.
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); i++)
        if (juce::TopLevelWindow *t = juce::TopLevelWindow::getTopLevelWindow(i);
            t && t->isShowing() && t->getPeer() && t->getPeer()->isFocused())
            return;
    // Walks the list from the front, so the most recently used window gets the keys. Hidden,
    // minimised and floating ones are passed over.
    for (t_jwind *w : windows())
        if (w->visible && w->window && w->window->isVisible() && !w->window->isMinimised() &&
            !w->window->isFloating()) {
            w->window->toFront(true);
            return;
        }
}

// After a close: a program left without any window has no way back to one.
void closed_one()
{
    if (s_lastwindowclosed && !any_window_shown())
        defer_low(nullptr, meth(run_lastwindowclosed), nullptr, 0, nullptr);
    else if (windows_havedisplay())
        defer_low(nullptr, meth(focus_front_window), nullptr, 0, nullptr);
}

} // namespace

void jwind_setlastwindowclosed(void (*fn)(void))
{
    s_lastwindowclosed = fn;
}

// Answers 0 when the window was closed and 1 when it stays, which also covers a pointer that is no
// longer a window and a retained window that was only hidden.
long jwind_close(t_object *window)
{
    t_jwind *x = as_jwind(window);
    if (!x)
        return 1;
    if (x->retains > 0) {
        const bool overridden =
            owner_understands(x, "refcountoverride") && object_method(x->assoc, sym("refcountoverride"));
        if (!overridden) {
            // The owner may have its own way of hiding; otherwise the window is hidden here. It
            // keeps its place in the list either way it is held.
            if (owner_understands(x, "hidewindow"))
                object_method(x->assoc, sym("hidewindow"));
            else
                jwind_invis(x);
            closed_one();
            return 1;
        }
    }
    // The veto comes before the question, so the user is not asked to save for a window that
    // cannot close anyway.
    if (!jwind_canclose(x))
        return 1;
    // A close asked again while this one's question or save panel waits
    // (a second click on the close button) would free the document under
    // the save: it waits for the first.
    static std::set<t_jwind *> s_asking;
    // The insert reports false when this window is already in the set, so the second request ends
    // here while the first still waits.
    if (!s_asking.insert(x).second)
        return 1;
    const long kept = confirm_close(x);
    // Removed whatever the answer, as otherwise a window kept open once could never be closed
    // later.
    s_asking.erase(x);
    if (kept)
        return 1;
    // The owner takes its window down (and may free this object).
    if (owner_understands(x, "close"))
        object_method(x->assoc, sym("close"));
    else
        jwind_invis(x);
    // After the owner's "close" x may be gone, so nothing from here on reads it.
    closed_one();
    return 0;
}

namespace
{

void jwind_closemethod(t_jwind *x)
{
    jwind_close(&x->ob);
}

t_kiv_err visible_set(t_jwind *x, void *, long argc, t_atom *argv)
{
    if (argc > 0 && argv) {
        // Goes through the same functions as the messages, so the flag and the toolkit window
        // change together.
        if (atom_getlong(argv))
            jwind_vis(x);
        else
            jwind_invis(x);
    }
    return 0;
}

t_kiv_err hasgrow_set(t_jwind *x, void *, long argc, t_atom *argv)
{
    if (argc > 0 && argv) {
        x->hasgrow = atom_getlong(argv) != 0;
        // The second argument chooses resizing by the border rather than by a grip in the corner.
        if (x->window)
            x->window->setResizable(x->hasgrow != 0, false);
    }
    return 0;
}

t_kiv_err fullscreen_set(t_jwind *x, void *, long argc, t_atom *argv)
{
    if (argc > 0 && argv)
        jwind_fullscreen(x, atom_getlong(argv));
    return 0;
}

// The class method "iterate" (class, function, data): every window, the
// frontmost first, until the function answers nonzero. A copy is walked, so
// that the function may close windows.
void jwind_iterate(void *, long (*fn)(t_object *, void *), void *data)
{
    windowlist_traverse(fn, data);
}

// The class method "closeall": every window through its close path; 1 when
// one stayed open (the user cancelled).
long jwind_closeall(void *)
{
    // A copy is walked and each entry looked up again, since closing one window may free others. A
    // window that stays does not stop the loop; the rest are still asked.
    std::vector<t_jwind *> all = windows();
    long kept = 0;
    for (t_jwind *x : all)
        if (as_jwind(&x->ob) && jwind_close(&x->ob)) {
            // Nobody could be asked (the program is ending on a signal):
            // say which window holds the quit back, and why.
            if (fileutils_getdialogsuppress() && as_jwind(&x->ob))
                post("Kiv: the window \"%s\" stays open (%s)", x->title ? x->title->toRawUTF8() : "",
                     x->retains > 0   ? "held by its owner"
                     : owner_dirty(x) ? "unsaved"
                                      : "it cannot close");
            kept = 1;
        }
    return kept;
}

t_jwind *window_new(t_kivclass *c, t_object *owner)
{
    auto *x = c ? static_cast<t_jwind *>(object_alloc(c)) : nullptr;
    if (!x)
        return nullptr;
    x->assoc = owner;
    x->commandtarget = owner;
    x->patcher = nullptr;
    x->filepath = sym("");
    x->fullscreen = 0;
    x->hasgrow = 1;
    x->listwindow = 1;
    x->visible = 0;
    x->focusonvis = 1;
    x->retains = 0;
    x->rectchanges = 0;
    x->rect = t_rect{100, 100, 400, 300};
    // The plain prefix carries no number, so nothing is reserved for it, and replacing it with a
    // real title releases nothing.
    x->title = new juce::String(jwind_getuntitledprefix());
    x->window = nullptr;
    windows().push_back(x);
    cocoa_utils_updatewindowsmenu();
    if (windows_havedisplay()) {
        x->window = new kiv::KivTopLevelWindow(*x->title);
        // The first bounds are set before the callbacks are attached, so setting up the window
        // does not write back into the object.
        x->window->setContentScreenBounds(to_juce(x->rect));
        // The callbacks carry the bare pointer x, which holds because jwind_free deletes the
        // toolkit window together with the object.
        x->window->onCloseRequest = [x] { jwind_close(&x->ob); };
        x->window->onActiveChange = [x](bool active) { set_active(x, active); };
        x->window->onBoundsChange = [x] { remember_rect(x); };
    }
    return x;
}

void *jwind_new(t_object *owner)
{
    return window_new(s_jwind, owner);
}

void *tarnwind_new(t_object *owner)
{
    t_jwind *x = window_new(s_tarnwind, owner);
    // It gives no keyboard focus when shown.
    if (x)
        x->focusonvis = 0;
    return x;
}

void jwind_free(t_jwind *x)
{
    auto &w = windows();
    // Taken off the list first, so that anything run by the rest of the teardown no longer finds
    // this object through as_jwind.
    w.erase(std::remove(w.begin(), w.end(), x), w.end());
    jwind_checkactive(&x->ob);
    // The map is keyed by address: a later window given the same memory would otherwise go back to
    // this one's bounds.
    unzoomed().erase(x);
    delete x->window;
    x->window = nullptr;
    if (x->title) {
        // Must come before the title is deleted, as the number is read out of it: a window titled
        // "Untitled3" gives 3 back.
        jwind_releaseuntitled(sym(x->title->toRawUTF8()));
        delete x->title;
        x->title = nullptr;
    }
    cocoa_utils_updatewindowsmenu();
}

void add_messages(t_kivclass *c)
{
    class_addmethod(c, meth(jwind_vis), "vis", 0);
    class_addmethod(c, meth(jwind_invis), "invis", 0);
    class_addmethod(c, meth(jwind_retain), "retain", 0);
    class_addmethod(c, meth(jwind_closemethod), "close", 0);
    class_addmethod(c, meth(jwind_window), "window", A_GIMME, 0);
    class_addmethod(c, meth(jwind_flags), "jw_flags", A_GIMME, 0);
    class_addmethod(c, meth(jwind_exec), "jw_exec", 0);
    class_addmethod(c, meth(jwind_fullscreen), "fullscreen", A_LONG, 0);
    class_addmethod(c, meth(jwind_topmost), "topmost", A_LONG, 0);
    class_addmethod(c, meth(jwind_minimize), "minimize", 0);
    class_addmethod(c, meth(jwind_zoomwindow), "zoomwindow", 0);
    class_addmethod(c, meth(jwind_moveifoffdisplay), "moveifoffdisplay", 0);
    class_addmethod(c, meth(jwind_getwind), "getwind", A_CANT, 0);
    class_addmethod(c, meth(jwind_getsyswind), "getsyswind", A_CANT, 0);
    class_addmethod(c, meth(jwind_getassoc), "getassoc", A_CANT, 0);
    class_addmethod(c, meth(jwind_getcomponent), "getcomponent", A_CANT, 0);
    class_addmethod(c, meth(jwind_getrect), "getrect", A_CANT, 0);
    class_addmethod(c, meth(jwind_setrect), "setrect", A_CANT, 0);
    class_addmethod(c, meth(jwind_willsetwindowrect), "willsetwindowrect", A_CANT, 0);
    class_addmethod(c, meth(jwind_didsetwindowrect), "didsetwindowrect", A_CANT, 0);
    class_addmethod(c, meth(jwind_focusonvis), "focusonvis", A_CANT, 0);
    class_addmethod(c, meth(jwind_getdefaultfocuscomponent), "getdefaultfocuscomponent", A_CANT, 0);
    class_addmethod(c, meth(jwind_getcomponentpeer), "getcomponentpeer", A_CANT, 0);
    class_addmethod(c, meth(jwind_bringtofront), "bringtofront", 0);
    class_addmethod(c, meth(jwind_movetomainscreen), "movetomainscreen", 0);
    class_addmethod(c, meth(jwind_refresh), "refresh", 0);
    class_addmethod(c, meth(jwind_canclose), "canclose", A_CANT, 0);
    class_addmethod(c, meth(jwind_save), "save", 0);
    class_addmethod(c, meth(jwind_saveas), "saveas", 0);
    class_addmethod(c, meth(jwind_iterate), "iterate", A_CANT, 0);
    class_addmethod(c, meth(jwind_closeall), "closeall", A_CANT, 0);

    // Attributes with a setter must also reach the toolkit window; the others are written straight
    // into the field at the given offset, with nothing else to follow.
    t_symbol *object = sym("object"), *chr = sym("char");
    class_addattr(c, attr_offset_new("assoc", object, 0, nullptr, nullptr, long(offsetof(t_jwind, assoc))));
    class_addattr(c, attr_offset_new("commandtarget", object, 0, nullptr, nullptr,
                                     long(offsetof(t_jwind, commandtarget))));
    class_addattr(c,
                  attr_offset_new("patcher", object, 0, nullptr, nullptr, long(offsetof(t_jwind, patcher))));
    class_addattr(c, attr_offset_new("filepath", sym("symbol"), 0, nullptr, nullptr,
                                     long(offsetof(t_jwind, filepath))));
    class_addattr(c, attr_offset_new("fullscreen", chr, 0, nullptr, meth(fullscreen_set),
                                     long(offsetof(t_jwind, fullscreen))));
    class_addattr(
        c, attr_offset_new("hasgrow", chr, 0, nullptr, meth(hasgrow_set), long(offsetof(t_jwind, hasgrow))));
    class_addattr(
        c, attr_offset_new("listwindow", chr, 0, nullptr, nullptr, long(offsetof(t_jwind, listwindow))));
    class_addattr(
        c, attr_offset_new("visible", chr, 0, nullptr, meth(visible_set), long(offsetof(t_jwind, visible))));
}

t_kivclass *make_class(const char *name, method mnew)
{
    // Both classes share the struct, the messages and jwind_free; they differ in name and
    // constructor. That is what lets as_jwind treat their objects alike.
    t_kivclass *c = class_new(name, mnew, meth(jwind_free), sizeof(t_jwind), nullptr, A_CANT, 0);
    if (!c)
        return nullptr;
    add_messages(c);
    class_register(sym("nobox"), c);
    return c;
}

} // namespace

// ---------------------------------------------------------------- classes and the list

void jwind_initclass(void)
{
    // Registered once; later calls do nothing, though a failed attempt leaves null and is tried
    // again.
    if (!s_jwind)
        s_jwind = make_class("jwind", meth(jwind_new));
}

void tarnwind_initclass(void)
{
    if (!s_tarnwind)
        s_tarnwind = make_class("tarnwind", meth(tarnwind_new));
}

long jwind_getcount(void)
{
    return long(windows().size());
}

t_object *jwind_getat(long index)
{
    auto &w = windows();
    // Null for any index outside the list, so jwind_gettopwindow answers null when no window is
    // open.
    return (index >= 0 && index < long(w.size())) ? &w[size_t(index)]->ob : nullptr;
}

t_object *jwind_gettopwindow(void)
{
    return jwind_getat(0);
}

t_object *interface_gettopwindow(void)
{
    return jwind_gettopwindow();
}

void windowlist_traverse(long (*fn)(t_object *window, void *data), void *data)
{
    if (!fn)
        return;
    // The walk uses a copy, and each window is checked against the live list before it is handed
    // over, so those freed by an earlier call are skipped.
    std::vector<t_jwind *> all = windows();
    for (t_jwind *x : all)
        if (as_jwind(&x->ob) && fn(&x->ob, data))
            return;
}

void windowlist_hidesubwindows(void) {}

t_windowitem *windowitem_new(t_object *window)
{
    t_jwind *x = as_jwind(window);
    if (!x)
        return nullptr;
    auto *item = static_cast<t_windowitem *>(sysmem_newptrclear(sizeof(t_windowitem)));
    if (!item)
        return nullptr;
    // Title and dirty state are a snapshot taken now and do not follow the window. The caller
    // gives the item back with windowitem_free.
    item->window = window;
    item->title = sym(x->title->toRawUTF8());
    item->dirty = owner_dirty(x) ? 1 : 0;
    return item;
}

void windowitem_free(t_windowitem *item)
{
    if (item)
        sysmem_freeptr(item);
}

long windowitem_comparetitles(const t_windowitem *a, const t_windowitem *b)
{
    const char *s = (a && a->title) ? a->title->name : "";
    const char *t = (b && b->title) ? b->title->name : "";
    // Numbers inside titles compare by value and case is ignored, so "Untitled2" sorts before
    // "Untitled10". A missing item or title counts as empty text.
    return juce::String::fromUTF8(s).compareNatural(juce::String::fromUTF8(t), false);
}

void windowitem_makemenutitle(const t_windowitem *item, char *text, long size)
{
    if (!text || size <= 0)
        return;
    const char *title = (item && item->title) ? item->title->name : "";
    // A dirty window is marked with a star in front, as in "*Untitled3"; a title too long for the
    // buffer is cut.
    std::snprintf(text, size_t(size), "%s%s", (item && item->dirty) ? "*" : "", title);
}

void cocoa_utils_updatewindowsmenu(void)
{
    if (juce::MenuBarModel *m = kiv::menuBarModel())
        m->menuItemsChanged();
}

void jwind_close_temporaries(void)
{
    if (!windows_havedisplay())
        return;
    auto &desktop = juce::Desktop::getInstance();
    // Counts down, since hiding a component may take others off the desktop; an index past the end
    // then gives null, which is skipped.
    for (int i = desktop.getNumComponents(); --i >= 0;) {
        juce::Component *c = desktop.getComponent(i);
        juce::ComponentPeer *peer = c ? c->getPeer() : nullptr;
        if (peer && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary))
            c->setVisible(false);
    }
}

void jwind_checkactive(t_object *window)
{
    t_object *kiv = sym("kiv")->thing;
    // Clears the attribute only when it names this window, so freeing a window in the background
    // leaves the active one alone.
    if (kiv && window && object_attr_get(kiv, sym("activewindow")) &&
        object_attr_getobj(kiv, sym("activewindow")) == window)
        object_attr_setobj(kiv, sym("activewindow"), nullptr);
}

void jwind_refreshscrollbarmode(void)
{
    for (t_jwind *x : windows())
        if (x->window)
            x->window->refreshScrollBarMode();
}

void jwind_notifyprocessactive(long active)
{
    std::vector<t_jwind *> all = windows();
    for (t_jwind *x : all)
        if (as_jwind(&x->ob) && owner_understands(x, "processactive"))
            object_method(x->assoc, sym("processactive"), active);
}

// ---------------------------------------------------------------- untitled names

const char *jwind_getuntitledprefix(void)
{
    return "Untitled";
}

t_symbol *jwind_nextuntitled(void)
{
    long n = 1;
    auto &inuse = untitled_inuse();
    // Finds the lowest free number: with 1, 2 and 4 taken the answer is "Untitled3". It is
    // reserved before the name is returned, so two calls in a row never give the same one.
    while (inuse.count(n))
        ++n;
    inuse.insert(n);
    char name[64];
    std::snprintf(name, sizeof name, "%s%ld", jwind_getuntitledprefix(), n);
    return gensym(name);
}

void jwind_setuntitlednum_inuse(long n)
{
    if (n > 0)
        untitled_inuse().insert(n);
}

void jwind_releaseuntitled(t_symbol *name)
{
    if (!name)
        return;
    const char *prefix = jwind_getuntitledprefix();
    const size_t len = std::strlen(prefix);
    const char *s = name->name;
    // Titles that do not start with the prefix, and the bare prefix itself, hold no number.
    if (std::strncmp(s, prefix, len) != 0 || !s[len])
        return;
    long n = 0;
    for (const char *p = s + len; *p; ++p) {
        // Anything but digits after the prefix means the user named the document: "Untitled12"
        // releases 12, while "Untitled2a" and "Untitled 2" release nothing.
        if (*p < '0' || *p > '9' || n > 1000000000L)
            return;
        n = n * 10 + (*p - '0');
    }
    untitled_inuse().erase(n);
}

// ---------------------------------------------------------------- toolkit side

void jwind_deletewindows(void)
{
    // The objects stay in the list with a null window and go on as they would without a display.
    for (t_jwind *x : windows()) {
        delete x->window;
        x->window = nullptr;
    }
}

kiv::KivTopLevelWindow *jwind_getwindow(t_object *window)
{
    t_jwind *x = as_jwind(window);
    return x ? x->window : nullptr;
}

void jwind_raise(t_object *window)
{
    t_jwind *x = as_jwind(window);
    if (!x || !x->window || !x->window->isVisible())
        return;
    jwind_bringtofront(x);
    RaiseAboveOthers(x->window);
    // Needed a second time, because raising the window just above has put it over the floating
    // ones again.
    raise_floating_above(x);
}

t_object *jwind_fromwindow(const juce::TopLevelWindow *w)
{
    if (!w)
        return nullptr;
    // Compares addresses only and does not read w, so any toolkit window may be passed; one that
    // is not a jwind gives null.
    for (t_jwind *x : windows())
        if (x->window == w)
            return &x->ob;
    return nullptr;
}

void jwind_settitle(t_object *window, const juce::String &title)
{
    t_jwind *x = as_jwind(window);
    if (!x)
        return;
    // Compared before the new title is stored: going from "Untitled3" to "Song" frees 3, while
    // setting the same title again keeps the number reserved.
    if (*x->title != title)
        jwind_releaseuntitled(sym(x->title->toRawUTF8()));
    *x->title = title;
    if (x->window)
        x->window->setName(title);
    cocoa_utils_updatewindowsmenu();
}

juce::String jwind_gettitle(t_object *window)
{
    t_jwind *x = as_jwind(window);
    return x ? *x->title : juce::String();
}

bool jwind_isfloating(juce::TopLevelWindow *w)
{
    // Windows of this program answer from their own floating state; other toolkit windows count as
    // floating when they are always on top, and null does not.
    if (auto *k = dynamic_cast<kiv::KivTopLevelWindow *>(w))
        return k->isFloating();
    return w && w->isAlwaysOnTop();
}

bool jwind_isactivenonfloatingwindow(juce::TopLevelWindow *w)
{
    return w && w->isActiveWindow() && !jwind_isfloating(w);
}
