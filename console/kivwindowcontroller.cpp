/*
 * Runs the console's controller: it builds a patcher holding one viewer box, shows it in a window
 * of its own or in a drawer, and answers the commands sent to it. One stand-alone controller is
 * kept in s_standalone, and its font, rectangle and switches live in file statics that the
 * preferences read and write; drawer controllers start with their switches off. Search rows sit
 * above the list, and a change to them goes through searchchanged, which rebuilds the viewer
 * model's filters. Frees of the patcher, view or tab source arrive in controller_notify, which
 * drops the pointers. The class must be registered before a controller can be made.
 */
#include "console/kivwindowcontroller.h"

#include "kernel/console/kivwindow.h"
#include "kernel/console/postqueue.h"
#include "kernel/console/postseams.h"
#include "console/EventViewerComponent.h"
#include "console/EventViewerModel.h"
#include "console/kivviewerbox.h"
#include "console/searchrow.h"
#include "kernel/seams/app_services.h"
#include "model/document/patcher_load.h"
#include "patcher/frame/PatcherFrameComponent.h"
#include "ui/windows/jwind_juce.h"

#include "kiv_jbox.h"
#include "kiv_jmenu.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_jwind.h"
#include "kiv_obex.h"
#include "kiv_path.h"
#include "kiv_preferences.h"
#include "kiv_sysfile.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// Casts through a plain void function pointer to the generic method type. A captureless lambda
// must be given with a leading +, as in saveclock_fire, so that F is a function pointer; a closure
// object cannot be reinterpret_cast.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

const t_fourcc k_text = KIV_FOURCC('T', 'E', 'X', 'T');
// Null until kivwindowcontroller_initclass has registered the class; controller_new refuses to
// allocate before that.
t_kivclass *s_class = nullptr;
// The one console with a window of its own, or null. It is cleared before the controller is freed,
// so that no command or preference reaches a dying object.
t_kivwindowcontroller *s_standalone = nullptr;
t_symbol *s_fontname = nullptr;
double s_fontsize = 12;
// x, y, width and height of the stand-alone window. It is the patcher's default rectangle when one
// is built, and the layout size used while there is no view.
t_rect s_saverect{730, 100, 575, 480};
// These two are chars because their addresses are handed to the preferences as option switches.
// They seed the next stand-alone console and follow that console's toggles, not a drawer's.
char s_showtimestamps = 0;
char s_showonlyerrors = 0;

// The start-up switch is the global receiver's preference "kivatstartup".
char *startupwind()
{
    // Stands in when the preferences have no such switch, so callers can read and write through
    // the pointer without a check. It starts at 1, which makes the console open at start-up.
    static char s_fallback = 1;
    char *p = preferences_optionswitch("kivatstartup");
    return p ? p : &s_fallback;
}

t_symbol *fontname()
{
    return s_fontname ? s_fontname : sym("Arial");
}

// The object bound to the symbol "kiv", or null when nothing is bound; callers check before
// attaching to it or detaching from it.
t_object *kivreceiver()
{
    return sym("kiv")->thing;
}

// Null once the viewer box is gone (viewergone, forgetPatcher) or while it has no component, so
// each caller tests the result.
EventViewerComponent *list(t_kivwindowcontroller *x)
{
    return x->viewer ? x->viewer->component : nullptr;
}

KivWindowEventViewerModel *model(t_kivwindowcontroller *x)
{
    return x->viewer ? x->viewer->model : nullptr;
}

// The selected rows in list order.
std::vector<Postrow *> selectedRows(t_kivwindowcontroller *x)
{
    std::vector<Postrow *> rows;
    EventViewerComponent *c = list(x);
    KivWindowEventViewerModel *m = model(x);
    if (!c || !m)
        return rows;
    // A copy of the selection, walked in ascending row order. An index for which the model has no
    // row is skipped, so the result can be shorter than selectedCount.
    const juce::SparseSet<int> sel = c->getList().getSelectedRows();
    for (int i = 0; i < sel.size(); ++i)
        if (Postrow *r = m->rowAt(sel[i]))
            rows.push_back(r);
    return rows;
}

long selectedCount(t_kivwindowcontroller *x)
{
    EventViewerComponent *c = list(x);
    return c ? c->getList().getSelectedRows().size() : 0;
}

// The row if exactly one is selected; none or several give null, which keeps "reveal" from having
// to choose among them.
Postrow *singleSelected(t_kivwindowcontroller *x)
{
    std::vector<Postrow *> rows = selectedRows(x);
    return rows.size() == 1 ? rows.front() : nullptr;
}

// A row can outlive the object that posted it, so its object pointer is checked with
// postseam_isalive before use. A null row counts as not alive.
bool objectAlive(const Postrow *r)
{
    return r && r->object && postseam_isalive(r->object);
}

// ---------------------------------------------------------------- layout

// The rows 30 high each from the top, the list below them, across the
// view's rectangle (the saved one before there is a view).
void resized(t_kivwindowcontroller *x)
{
    t_rect v{0, 0, s_saverect.width, s_saverect.height};
    if (x->patcherview)
        patcherview_get_rect(x->patcherview, &v);
    // A view without height has nothing to lay out; the rows and the list keep the places they
    // had.
    if (v.height < 1)
        return;
    const long n = x->searchrows ? long(linklist_getsize(x->searchrows)) : 0;
    for (long i = 0; i < n; i++)
        searchrow_resized(static_cast<t_object *>(linklist_getindex(x->searchrows, i)),
                          t_rect{0, double(i * 30), v.width, 30});
    if (!x->viewer)
        return;
    // With two search rows in a view 480 high the rows sit at 0 and 30, and the list starts at 60
    // and is 420 high. With twenty rows they need 600, so the list's height is held at 0 instead
    // of going negative.
    const t_rect r{0, double(n * 30), v.width, std::max(0.0, v.height - double(n * 30))};
    jbox_set_patching_rect(&x->viewer->b.ob, &r);
}

void saveclock_fire(t_kivwindowcontroller *)
{
    // The save is moved to the low-priority queue instead of being done in the clock's own call.
    // It carries no controller pointer, so it can still run after the console has been freed.
    defer_low(nullptr, fm(+[](void *, t_symbol *, short, t_atom *) { preferences_savenow(); }), nullptr, 0,
              nullptr);
}

// ---------------------------------------------------------------- making and freeing

std::string patcherText(bool sidebar)
{
    const char *title = postseam_translate("Kiv Console");
    std::string t = title;
    // The drawer's title is the translated one in lower case. The lambda takes unsigned char
    // because tolower is undefined for negative values, which bytes above 127 can be where char is
    // signed.
    if (sidebar)
        std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    char text[1024];
    // The dictionary text for the patcher. The name after @defaultfocusbox has to match the
    // @varname given to the box in buildPatcher, or the list would not be the box that gets the
    // keys.
    std::snprintf(text, sizeof text,
                  "@defrect %.6f %.6f %.6f %.6f @title \"%s\" @bgcolor %.6f %.6f %.6f %.6f @presentation 0 "
                  "@noedit 1 @toolbarid %s @defaultfocusbox thekivviewer",
                  s_saverect.x, s_saverect.y, s_saverect.width, s_saverect.height, t.c_str(), 0.999, 0.999,
                  0.999, 1.0, sidebar ? "sidebarkivwindow" : "standalonekivwindow");
    return text;
}

// Makes the patcher and its single viewer box. On failure it returns false and leaves what it made
// in x, for controller_free to clean up.
bool buildPatcher(t_kivwindowcontroller *x, bool sidebar)
{
    x->patcher = jpatcher_newwindowpatcher(dictionary_fromtext(patcherText(sidebar).c_str()), 1, nullptr);
    if (!x->patcher)
        return false;

    char text[1024];
    std::snprintf(text, sizeof text,
                  "@kivclass kivviewerbox @patching_rect 0 0 %.6f %.6f @fontname \"%s\" @fontsize %.2f "
                  "@globalkivwindow 1 @showcontextmenu 1 @varname thekivviewer",
                  s_saverect.width, s_saverect.height, fontname()->name, s_fontsize);
    t_dictionary *bd = dictionary_fromtext(text);
    if (!bd)
        return false;
    t_object *box = newobject_fromdictionary(x->patcher, bd);
    // The dictionary is only the recipe for the box and is freed here whether or not a box came of
    // it.
    object_free(bd);
    if (!box)
        return false;
    x->viewer = reinterpret_cast<t_kivviewerbox *>(box);
    // The box gets a plain pointer back to its controller; the controller in turn holds the box as
    // x->viewer until viewergone, forgetPatcher or controller_free clears it.
    x->viewer->controller = &x->ob;
    // Attaching makes the patcher's notifications, "free" above all, arrive in controller_notify.
    object_attach_byptr_register(&x->ob, x->patcher, sym("nobox"));
    return true;
}

// A non-null argument asks for a drawer console, null for the stand-alone one. The view is not
// made here but on the first call of vis.
void *controller_new(void *sidebar)
{
    auto *x = s_class ? static_cast<t_kivwindowcontroller *>(object_alloc(s_class)) : nullptr;
    if (!x)
        return nullptr;
    // All pointers get a value before buildPatcher runs, because controller_free reads them if the
    // build fails.
    x->patcher = x->patcherview = x->rootpatcher = x->rootpatcherview = nullptr;
    x->viewer = nullptr;
    x->tabsource = nullptr;
    x->drawerframe = nullptr;
    // Only the stand-alone console takes up the saved switches; a drawer starts with both off.
    x->onlyerrors = sidebar ? 0 : s_showonlyerrors;
    x->showtimestamps = sidebar ? 0 : s_showtimestamps;
    x->thispatcheronly = 0;
    x->menubusy = 0;
    // Following the newest row is on from the start.
    x->now = 1;
    x->searchrows = linklist_new();
    x->saveclock = clock_new(x, fm(saveclock_fire));
    x->sizelistener = nullptr;
    x->indrawer = sidebar ? 1 : 0;
    if (!buildPatcher(x, sidebar != 0)) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void dropSizeListener(t_kivwindowcontroller *x)
{
    // Deleting the listener also takes it off the window's component. Deleting null is harmless,
    // so this can be called any number of times.
    delete x->sizelistener;
    x->sizelistener = nullptr;
}

// The patcher is going (its window closed) and takes the rows' boxes and its
// views with it.
void dropDrawerFrame(t_kivwindowcontroller *x)
{
    // The field is cleared before the release, so anything that comes back to the controller
    // meanwhile finds no frame.
    PatcherFrameComponent *f = x->drawerframe;
    x->drawerframe = nullptr;
    patcherframe_release(f);
}

// Used when the patcher is already being freed by someone else: it detaches and clears the
// pointers but frees neither view nor patcher. The search rows stay in their list and are only
// told to forget their boxes.
void forgetPatcher(t_kivwindowcontroller *x)
{
    dropSizeListener(x);
    dropDrawerFrame(x);
    const long n = x->searchrows ? long(linklist_getsize(x->searchrows)) : 0;
    for (long i = 0; i < n; i++)
        searchrow_forgetboxes(static_cast<t_object *>(linklist_getindex(x->searchrows, i)));
    if (x->patcherview)
        object_detach_byptr(&x->ob, x->patcherview);
    if (x->patcher)
        object_detach_byptr(&x->ob, x->patcher);
    x->patcherview = nullptr;
    x->patcher = nullptr;
    x->viewer = nullptr;
}

// Takes the controller apart from the outside in: tab source, listener and frame, then search
// rows, view, patcher and clock. Each pointer is detached before its object is freed, so the
// object's own "free" notice does not come back to controller_notify in the middle of this.
void controller_free(t_kivwindowcontroller *x)
{
    if (x->tabsource)
        object_detach_byptr(&x->ob, x->tabsource);
    x->tabsource = nullptr;
    dropSizeListener(x);
    dropDrawerFrame(x);
    // Covers a controller freed without passing through closeStandalone or
    // kivwindowcontroller_shutdown, such as one whose build failed after it was stored.
    if (x == s_standalone)
        s_standalone = nullptr;
    // The rows take their boxes out of the patcher while it is there.
    if (x->searchrows)
        object_free(x->searchrows);
    x->searchrows = nullptr;
    if (x->patcherview) {
        t_object *view = x->patcherview;
        object_detach_byptr(&x->ob, view);
        x->patcherview = nullptr;
        // A drawer's view is the controller's; a window's goes with the
        // patcher.
        if (x->indrawer)
            object_free(view);
    }
    if (x->patcher) {
        t_object *p = x->patcher;
        // Detached first: if the patcher's "free" reached controller_notify, it would start
        // closing and freeing this controller a second time.
        object_detach_byptr(&x->ob, p);
        x->patcher = nullptr;
        x->viewer = nullptr;
        object_free(p);
    }
    // Freed last; until then the clock may still fire, which does no harm because saveclock_fire
    // does not read the controller.
    if (x->saveclock)
        freeobject(reinterpret_cast<t_object *>(x->saveclock));
    x->saveclock = nullptr;
}

// The stand-alone console closes with its window: the start-up switch
// follows, unless the application is quitting (the console then comes back
// at the next start).
void closeStandalone(t_kivwindowcontroller *x)
{
    if (x != s_standalone)
        return;
    t_object *k = kivreceiver();
    if (k)
        object_detach_byptr(&x->ob, k);
    // Without the receiver, or without its "quitting" attribute, this is false and the close
    // counts as the user's own.
    const bool quitting = k && object_attr_get(k, sym("quitting")) && object_attr_getlong(k, sym("quitting"));
    if (!quitting)
        *startupwind() = 0;
    // Cleared at once, while the free is put off to the message loop: this runs inside the
    // patcher's "free" notification, and the controller has to last until that has returned. A new
    // stand-alone console can be made in between.
    s_standalone = nullptr;
    juce::MessageManager::callAsync([x] { object_free(x); });
}

// ---------------------------------------------------------------- showing

// The window object of the stand-alone console's view, or null: the window
// that holds the view's canvas and stands for the view.
t_object *windowOf(t_kivwindowcontroller *x)
{
    // A drawer's view has no window of its own, so window commands such as save and close find
    // nothing to act on.
    if (!x->patcherview || x->indrawer)
        return nullptr;
    void *canvas = nullptr;
    // Goes from the view to its canvas, from the canvas to the top-level component around it, and
    // from there to the window object.
    object_method(x->patcherview, sym("patchercomponent"), &canvas);
    auto *top = canvas ? dynamic_cast<juce::TopLevelWindow *>(
                             static_cast<juce::Component *>(canvas)->getTopLevelComponent())
                       : nullptr;
    t_object *w = top ? jwind_fromwindow(top) : nullptr;
    // The top-level window may belong to some other view that merely contains the canvas; it
    // counts only if the window names this view as its own.
    return w && object_method(w, sym("getassoc")) == x->patcherview ? w : nullptr;
}

// Makes the view of the console patcher once (in a window of its own, or
// for a drawer without one) and shows it; the view, or null.
t_object *vis(t_kivwindowcontroller *x)
{
    // A later call only brings the window forward again. For a drawer it hands back the view and
    // does nothing else.
    if (x->patcherview) {
        if (!x->indrawer && x->patcher)
            object_method(x->patcher, sym("vis"));
        return x->patcherview;
    }
    if (!x->patcher)
        return nullptr;
    t_object *view = nullptr;
    // A drawer makes the view object directly, because sending "vis" to the patcher would open a
    // window. The window case sends "vis" and takes the view that results.
    if (x->indrawer) {
        t_atom va[2];
        atom_setobj(va, x->patcher);
        atom_setsym(va + 1, sym(""));
        view = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("patcherview"), 2, va));
    } else {
        object_method(x->patcher, sym("vis"));
        view = jpatcher_get_firstview(x->patcher);
    }
    if (!view)
        return nullptr;
    // Stored before windowOf and resized are called, since both read x->patcherview.
    x->patcherview = view;
    // As the view's owner the controller is asked about commands, saving and closing.
    object_attr_setobj(view, sym("owner"), &x->ob);
    object_attr_setlong(view, sym("listwindow"), 0);
    object_attach_byptr(&x->ob, view);
    // Only a console in its own window gets the listener, so moving or resizing a drawer never
    // changes the saved rectangle.
    if (t_object *w = windowOf(x))
        if (kiv::KivTopLevelWindow *c = jwind_getwindow(w))
            x->sizelistener = new KivWindowControllerComponentListener(x, c);
    resized(x);
    // Rows may have been posted before there was a view, so the filter is run and the list
    // refreshed now, then scrolled to the newest row.
    if (x->viewer && x->viewer->model) {
        x->viewer->model->filterChanged();
        if (EventViewerComponent *c = list(x)) {
            c->refreshAll();
            c->scrollToEnd();
        }
    }
    return view;
}

// ---------------------------------------------------------------- commands

void cmd_copy(t_kivwindowcontroller *x)
{
    const std::string text = kivwindow_gettext(selectedRows(x));
    // With nothing selected the clipboard keeps what it had.
    if (!text.empty())
        juce::SystemClipboard::copyTextToClipboard(juce::String::fromUTF8(text.c_str()));
}

void cmd_clr(t_kivwindowcontroller *x)
{
    std::vector<Postrow *> rows = selectedRows(x);
    if (rows.empty() || !x->viewer || !x->viewer->console)
        return;
    // The row pointers were collected above, so the selection can be dropped first. Otherwise the
    // list would go on marking indices whose rows are gone, or that now belong to other rows.
    if (EventViewerComponent *c = list(x))
        c->getList().deselectAllRows();
    // The rows go from the console this viewer shows.
    kivwindow_delete(x->viewer->console, rows);
}

void cmd_cut(t_kivwindowcontroller *x)
{
    // Copy has to come first, because clr deletes the rows the text is made from.
    cmd_copy(x);
    cmd_clr(x);
}

void cmd_selectall(t_kivwindowcontroller *x)
{
    // Both ends are included: with five rows, 0 to 4 are selected.
    if (EventViewerComponent *c = list(x))
        c->getList().selectRangeOfRows(0, c->getNumRows() - 1);
}

// The window asks for a name and hands it to the view, which gives it to
// its owner's "saveto".
void cmd_windsaveas(t_kivwindowcontroller *x)
{
    if (t_object *w = windowOf(x))
        object_method(w, sym("saveas"));
}

void cmd_windsave(t_kivwindowcontroller *x)
{
    if (t_object *w = windowOf(x))
        object_method(w, sym("save"));
}

void cmd_showonlyerrors(t_kivwindowcontroller *x)
{
    x->onlyerrors = !x->onlyerrors;
    // Only the stand-alone console's choice is kept for the next one; a drawer's ends with the
    // drawer. cmd_showtimestamps does the same.
    if (x == s_standalone)
        s_showonlyerrors = x->onlyerrors;
    if (x->viewer)
        object_method(&x->viewer->b.ob, sym("showonlyerrors"), long(x->onlyerrors));
}

void cmd_reveal(t_kivwindowcontroller *x)
{
    Postrow *r = singleSelected(x);
    if (objectAlive(r) && x->viewer)
        object_method(&x->viewer->b.ob, sym("revealrow"), r);
}

// Clears the process-wide console whichever controller received the command.
void cmd_kivclearall(t_kivwindowcontroller *)
{
    kivwindow_clear(kivwindow_instance());
}

void cmd_now(t_kivwindowcontroller *x)
{
    x->now = !x->now;
    // Switching on jumps to the newest row at once; switching off leaves the list where it is.
    if (x->now && x->viewer)
        object_method(&x->viewer->b.ob, sym("scrolltoend"));
}

void cmd_showtimestamps(t_kivwindowcontroller *x)
{
    x->showtimestamps = !x->showtimestamps;
    if (x == s_standalone)
        s_showtimestamps = x->showtimestamps;
    // The model learns of the change before the component is told to react to it.
    if (KivWindowEventViewerModel *m = model(x))
        m->setShowTimes(x->showtimestamps != 0);
    if (EventViewerComponent *c = list(x))
        c->showTimesChanged();
}

// Does nothing when called. It is there so that updatecommand finds a method under the names it is
// registered for and reports those commands as enabled.
void cmd_nothing(t_kivwindowcontroller *) {}

// A toggle's check mark is the command's, shared by every toolbar and menu
// that shows it; it is set from the console asked, so the buttons of the
// console window in front show that console's switches.
void publishcheck(t_kivwindowcontroller *x, t_symbol *name)
{
    // Each command name is paired with a pointer to the flag that holds its state, so a new toggle
    // needs only a line here. A name not in the table publishes nothing.
    const struct {
        const char *command;
        char t_kivwindowcontroller::*flag;
    } toggles[] = {{"showonlyerrors", &t_kivwindowcontroller::onlyerrors},
                   {"now", &t_kivwindowcontroller::now},
                   {"showtimestamps", &t_kivwindowcontroller::showtimestamps},
                   {"sidebarpatcherkivwindow", &t_kivwindowcontroller::thispatcheronly}};
    for (const auto &t : toggles)
        if (name == sym(t.command))
            jmenu_command_setstate(name, x->*t.flag ? 1 : 0);
}

// Whether a command is enabled, as the menus ask.
// The console's view asks its owner first: the out-flag says the console
// answered, the answer whether the command is enabled.
long updatecommand(t_kivwindowcontroller *x, t_symbol *name, long *flag)
{
    // Without the out-flag there is no way to say that the console answered, so nothing is looked
    // up.
    if (!flag || !name)
        return 0;
    const long selected = selectedCount(x);
    // A command whose message the console does not take (a patcher
    // window's, typed while the console has the keys) would only be told
    // "doesn't understand".
    t_symbol *message = name;
    // A command may send a message that differs from its own name; the test below has to be made
    // on the message.
    if (const t_jcommand *c = jcommand_lookup(name); c && c->message && c->message != gensym(""))
        message = c->message;
    // A command counts as taken if the controller has a method or an attribute of that name. The
    // special cases below then override this for commands that depend on the selection.
    long enabled = zgetfn(&x->ob, message) || object_attr_get(&x->ob, message) ? 1 : 0;
    if (name == sym("cut") || name == sym("copy") || name == sym("clr"))
        enabled = selected > 0;
    else if (name == sym("reveal"))
        enabled = objectAlive(singleSelected(x));
    else if (name == sym("dialog"))
        enabled = 0; // the inspector is not there yet
    publishcheck(x, name);
    *flag = 1;
    return enabled;
}

// Writes the rows shown (after filtering) as text. An empty console writes
// no file; a file that cannot be made is reported and the rows stay.
t_kiv_err saveto(t_kivwindowcontroller *x, char *filename, short path)
{
    KivWindowEventViewerModel *m = model(x);
    if (!m || !filename)
        return 0;
    const std::string text = kivwindow_gettext(m->shownRows());
    if (text.empty())
        return 0;
    t_filehandle fh = nullptr;
    if (path_createsysfile(filename, path, k_text, &fh) != 0 || !fh) {
        object_error(&x->ob, "can't create file %s", filename);
        return 0;
    }
    t_atom_long count = t_atom_long(text.size());
    const t_kiv_err err = sysfile_write(fh, &count, text.data());
    // The write leaves in count the bytes that reached the file, and the file is made to end
    // there. If 600 of 1000 bytes were written the file is 600 long, and the test below reports it
    // even when err is 0.
    sysfile_seteof(fh, count);
    sysfile_close(fh);
    if (err != 0 || count != t_atom_long(text.size()))
        object_error(&x->ob, "error writing file %s", filename);
    return 0;
}

// The three file-type answers are asked by the console's view, which passes
// itself first: the view the save panel is for.
t_kiv_err gettypelist(t_kivwindowcontroller *, t_object *, long *count, t_fourcc **types)
{
    // Both pointers are checked before anything is allocated. The one-item list comes from
    // sysmem_newptr and is not kept here, so releasing it falls to the caller.
    if (!count || !types)
        return -1;
    *types = static_cast<t_fourcc *>(sysmem_newptr(sizeof(t_fourcc)));
    if (!*types)
        return -1;
    (*types)[0] = k_text;
    *count = 1;
    return 0;
}

t_kiv_err getdefext(t_kivwindowcontroller *, t_object *, char *ext)
{
    if (!ext)
        return -1;
    // Writes five bytes, the four characters and the terminating zero; ext has to have room for
    // them.
    std::snprintf(ext, 8, ".txt");
    return 0;
}

t_kiv_err getdeftype(t_kivwindowcontroller *, t_object *, t_fourcc *type)
{
    if (!type)
        return -1;
    *type = k_text;
    return 0;
}

long caninspect(t_kivwindowcontroller *)
{
    return 1;
}

// Makes the patcher's first view ask for its command states again; without a patcher or view there
// is nothing to refresh.
void refreshcommands(t_kivwindowcontroller *x)
{
    if (t_object *view = x->patcher ? jpatcher_get_firstview(x->patcher) : nullptr)
        object_method(view, sym("commandupdate"));
}

void performsearch(t_kivwindowcontroller *x, t_symbol *text)
{
    // A null symbol is passed on as an empty string. The const_cast is there only because the
    // message arguments are not const.
    if (x->viewer)
        object_method(&x->viewer->b.ob, sym("textfilter"), const_cast<char *>(text ? text->name : ""));
}

// This getter and the two after it widen a char flag to long through the out pointer; they let the
// switches be read by message.
void getonlyerrors(t_kivwindowcontroller *x, long *out)
{
    if (out)
        *out = x->onlyerrors;
}

void getshowtimes(t_kivwindowcontroller *x, long *out)
{
    if (out)
        *out = x->showtimestamps;
}

void getnow(t_kivwindowcontroller *x, long *out)
{
    if (out)
        *out = x->now;
}

// The drawer's console: its view's canvas, the view made on first ask.
void getdrawercomponent(t_kivwindowcontroller *x, void **out)
{
    if (!out)
        return;
    *out = nullptr;
    // Makes the view on the first ask and returns the same one afterwards, so asking again is
    // cheap.
    t_object *view = vis(x);
    if (!view)
        return;
    // The frame is made once and kept until dropDrawerFrame. If none can be made, the bare canvas
    // is answered instead.
    if (!x->drawerframe)
        x->drawerframe = patcherframe_fordrawer(view);
    if (x->drawerframe)
        *out = x->drawerframe;
    else
        object_method(view, sym("patchercomponent"), out);
    if (!patcherview_get_visible(view))
        patcherview_set_visible(view, 1);
}

// The drawer's console goes with its tab; the stand-alone console's window
// closes as its close box closes it (File > Close reaches the controller
// first, as the view's owner).
void wclose(t_kivwindowcontroller *x)
{
    if (x->indrawer) {
        // The controller is gone after this line, hence the immediate return.
        object_free(&x->ob);
        return;
    }
    if (t_object *w = windowOf(x))
        jwind_close(w);
}

// The viewer box is going (its patcher was edited in a window of its own and
// the box deleted): the controller forgets it, so that no command reads it
// afterwards; its list goes with the box's place in the view. The window
// stays; the console's rows are kept.
void viewergone(t_kivwindowcontroller *x, t_kivviewerbox *box)
{
    if (box && x->viewer == box)
        x->viewer = nullptr;
}

// Declared early because followTab needs it. The definition is in a later unnamed namespace block,
// which is the same namespace within one source file.
void searchchanged(t_kivwindowcontroller *x);

// A drawer console's "(this patcher)" follows the tab its window shows: the
// tab's patcher becomes the console's root patcher and the rows that name
// this patcher name the new one.
void followTab(t_kivwindowcontroller *x, t_object *view)
{
    t_object *patcher = view ? object_attr_getobj(view, sym("patcher")) : nullptr;
    x->rootpatcherview = view;
    x->rootpatcher = patcher;
    const long n = x->searchrows ? long(linklist_getsize(x->searchrows)) : 0;
    for (long i = 0; i < n; i++)
        searchrow_setthispatcher(static_cast<t_object *>(linklist_getindex(x->searchrows, i)), patcher);
    // The filters hold patcher pointers, so they are rebuilt after the rows have been given the
    // new patcher. With a null view this takes the old patcher out of them.
    searchchanged(x);
}

// The drawer's window view: its current tab now and whenever it changes.
void settabview(t_kivwindowcontroller *x, t_object *view)
{
    if (!x->indrawer)
        return;
    // The old source is let go before the new one is attached, so only one window view at a time
    // can switch the console's tab.
    if (x->tabsource)
        object_detach_byptr(&x->ob, x->tabsource);
    x->tabsource = view;
    if (view)
        object_attach_byptr_register(&x->ob, view, sym("nobox"));
    t_object *tab = nullptr;
    if (view && zgetfn(view, sym("currenttabpatcherview")))
        object_method(view, sym("currenttabpatcherview"), &tab);
    // A view that does not know "currenttabpatcherview", or answers none, stands for its own tab.
    followTab(x, tab ? tab : view);
}

// Sorts notices by sender: the drawer's tab source, the console's patcher, its view, and the
// global receiver. A branch that matches returns at once, which matters in the patcher's case
// because the controller may have been freed.
t_kiv_err controller_notify(t_kivwindowcontroller *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    if (x->tabsource && sender == x->tabsource) {
        if (msg == sym("activetabviewchanged"))
            followTab(x, static_cast<t_object *>(data));
        else if (msg == sym("free")) {
            object_detach_byptr(&x->ob, x->tabsource);
            x->tabsource = nullptr;
            // With the tab source gone there is no "this patcher" any more; the rows and filters
            // must not keep pointing at the old one.
            followTab(x, nullptr);
        }
        return 0;
    }
    if (sender == x->patcher && msg == sym("free")) {
        // The patcher is dying, so its pointers are dropped first; controller_free then finds no
        // patcher or view to free a second time.
        forgetPatcher(x);
        if (x == s_standalone)
            closeStandalone(x);
        else
            object_free(x);
        return 0;
    }
    if (x->patcherview && sender == x->patcherview) {
        if (msg == sym("free")) {
            // The listener and the drawer frame depend on the view, so they go before the pointer
            // is cleared. The patcher stays, and a later vis can make a new view.
            dropSizeListener(x);
            dropDrawerFrame(x);
            object_detach_byptr(&x->ob, x->patcherview);
            x->patcherview = nullptr;
        } else if (msg == sym("attr_modified") && data &&
                   static_cast<t_symbol *>(object_method(data, sym("getname"))) == sym("rect")) {
            resized(x);
        }
        return 0;
    }
    if (sender == kivreceiver() && msg == sym("attr_modified") && data) {
        t_symbol *name = static_cast<t_symbol *>(object_method(data, sym("getname")));
        if (name == sym("activewindow")) {
            t_object *active = object_attr_getobj(kivreceiver(), sym("activewindow"));
            // Acts only if the window that became active stands for this console's view; the
            // process-wide console is then told "kivwindow_updated".
            if (active && x->patcherview && object_method(active, sym("getassoc")) == x->patcherview)
                object_notify(reinterpret_cast<t_object *>(kivwindow_instance()), sym("kivwindow_updated"),
                              nullptr);
        }
    }
    return 0;
}

// The box of the first selected row's object; fails without one.
t_kiv_err selectedboxes_get(t_kivwindowcontroller *x, t_object *, long *ac, t_atom **av)
{
    std::vector<Postrow *> rows = selectedRows(x);
    t_object *box = nullptr;
    // Only the first row in list order is looked at. Its object has to be alive before its "#B"
    // entry, the box around it, can be looked up.
    if (rows.empty() || !objectAlive(rows.front()) ||
        object_obex_lookup(rows.front()->object, sym("#B"), &box) != 0 || !box)
        return -1;
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != 0)
        return -1;
    atom_setobj(*av, box);
    return 0;
}

// ---------------------------------------------------------------- preferences

t_kiv_err pref_rect_get(t_object *, t_object *, long *ac, t_atom **av)
{
    t_rect r = kivwindowcontroller_saverect();
    // An open window's present rectangle wins over the saved one, so a move that has not been
    // saved yet is still reported.
    if (s_standalone && s_standalone->patcherview)
        patcherview_get_rect(s_standalone->patcherview, &r);
    char alloc = 0;
    if (atom_alloc_array(4, ac, av, &alloc) != 0)
        return -1;
    atom_setfloat(*av + 0, r.x);
    atom_setfloat(*av + 1, r.y);
    atom_setfloat(*av + 2, r.width);
    atom_setfloat(*av + 3, r.height);
    return 0;
}

t_kiv_err pref_rect_set(t_object *, t_object *, long ac, t_atom *av)
{
    // A rectangle needs all four numbers; a shorter list is ignored and the old one stays.
    if (ac < 4 || !av)
        return 0;
    kivwindowcontroller_setsaverect(
        t_rect{atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)});
    return 0;
}

t_kiv_err pref_fontname_get(t_object *, t_object *, long *ac, t_atom **av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != 0)
        return -1;
    atom_setsym(*av, fontname());
    return 0;
}

t_kiv_err pref_fontname_set(t_object *, t_object *, long ac, t_atom *av)
{
    // The size 0 means "leave the size alone". With no stand-alone console open the first argument
    // is null and only the defaults change.
    if (ac > 0 && av && atom_gettype(av) == A_SYM)
        kivwindowcontroller_setfont(s_standalone, atom_getsym(av), 0);
    return 0;
}

t_kiv_err pref_fontsize_get(t_object *, t_object *, long *ac, t_atom **av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != 0)
        return -1;
    // The preference is a whole number, so a size of 12.5 reads back as 12 while the console goes
    // on using 12.5.
    atom_setlong(*av, t_atom_long(s_fontsize));
    return 0;
}

t_kiv_err pref_fontsize_set(t_object *, t_object *, long ac, t_atom *av)
{
    if (ac > 0 && av)
        kivwindowcontroller_setfont(s_standalone, nullptr, atom_getfloat(av));
    return 0;
}

t_kiv_err pref_dequeue_get(t_object *, t_object *, long *ac, t_atom **av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != 0)
        return -1;
    // Reads through the setter: -1 is passed to ask for the present size. pref_queue_get does the
    // same.
    atom_setlong(*av, postqueue_setchunksize(-1));
    return 0;
}

t_kiv_err pref_dequeue_set(t_object *, t_object *, long ac, t_atom *av)
{
    if (ac > 0 && av)
        postqueue_setchunksize(long(atom_getlong(av)));
    return 0;
}

t_kiv_err pref_queue_get(t_object *, t_object *, long *ac, t_atom **av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != 0)
        return -1;
    atom_setlong(*av, postqueue_setqueuesize(-1));
    return 0;
}

t_kiv_err pref_queue_set(t_object *, t_object *, long ac, t_atom *av)
{
    if (ac > 0 && av)
        postqueue_setqueuesize(long(atom_getlong(av)));
    return 0;
}

void definePreferences()
{
    t_kivclass *c = preferences_class();
    // The first preference defined below doubles as the mark that all of them are there, so a
    // second call adds nothing.
    if (!c || class_attr_get(c, sym("kivwindow_rect")))
        return;
    const long invisible = 1;
    preferences_class_define(c, "kivwindow_rect", "atom", "Kiv Console Location", "rect", "Console", 0,
                             fm(pref_rect_get), fm(pref_rect_set), invisible);
    preferences_class_define(c, "kivwindow_fontname", "symbol", "Kiv Console Font Name", "font", "Console", 0,
                             fm(pref_fontname_get), fm(pref_fontname_set), 0);
    preferences_class_define(c, "kivwindow_fontsize", "long", "Kiv Console Font Size", nullptr, "Console", 0,
                             fm(pref_fontsize_get), fm(pref_fontsize_set), 0);
    preferences_class_define(c, "kivwindow_dequeuesize", "long", "Kiv Console Dequeue Chunk Size", nullptr,
                             "Console", 0, fm(pref_dequeue_get), fm(pref_dequeue_set), 0);
    preferences_class_define(c, "kivwindow_queuesize", "long", "Kiv Console Queue Size", nullptr, "Console",
                             0, fm(pref_queue_get), fm(pref_queue_set), 0);
    // The two switches are given by address: the preferences read and write the statics directly,
    // without a getter or setter.
    preferences_class_defineoption(c, "kivwindow_showtime", "Kiv Console Show Message Time", "Console",
                                   &s_showtimestamps, nullptr, invisible);
    preferences_class_defineoption(c, "kivwindow_showonlyerrors", "Kiv Console Show Only Errors", "Console",
                                   &s_showonlyerrors, nullptr, invisible);
}

// The global receiver's "kivwindow": the Window menu's Console command.
void kiv_kivwindow(t_object *)
{
    // Above a document window that covers it, not only given the keys.
    kivwindowcontroller_showstandalone();
    if (s_standalone)
        jwind_raise(windowOf(s_standalone));
}

void quittask(void *)
{
    kivwindowcontroller_shutdown();
}

} // namespace

KivWindowControllerComponentListener::KivWindowControllerComponentListener(t_kivwindowcontroller *c,
                                                                           juce::Component *w)
    : controller(c), window(w)
{
    // A null window is accepted; the listener is then registered nowhere and the destructor has
    // nothing to undo.
    if (w)
        w->addComponentListener(this);
}

KivWindowControllerComponentListener::~KivWindowControllerComponentListener()
{
    if (window)
        window->removeComponentListener(this);
}

// The view's own "rect" notification lays the console out; the window's
// moves and resizes are saved, half a second after the last one.
void KivWindowControllerComponentListener::componentMovedOrResized(juce::Component &, bool moved,
                                                                   bool resized_)
{
    t_kivwindowcontroller *x = controller;
    if (!moved && !resized_)
        return;
    if (x->patcherview) {
        // The rectangle is the patcher view's, not the window component's, so it is in the form
        // the patcher's default rectangle needs. If it cannot be read, the earlier one stays.
        t_rect r{};
        if (patcherview_get_rect(x->patcherview, &r) == 0)
            kivwindowcontroller_setsaverect(r);
    }
    // Setting the clock again replaces the pending time. During a drag with events at 0, 100 and
    // 200 ms the save is asked for once, at 700 ms.
    if (x->saveclock)
        clock_delay(x->saveclock, 500);
}

// ---------------------------------------------------------------- search rows

namespace
{

// The viewer's class, patcher and object filters from the rows, top to bottom.
void searchchanged(t_kivwindowcontroller *x)
{
    KivWindowEventViewerModel *m = model(x);
    if (!m)
        return;
    // The three lists are rebuilt from nothing each time, so a row that was deleted or changed
    // leaves no trace in them.
    m->getClasses().clear();
    m->getPatchers().clear();
    m->getObjects().clear();
    const long n = x->searchrows ? long(linklist_getsize(x->searchrows)) : 0;
    for (long i = 0; i < n; i++) {
        auto *row = static_cast<t_object *>(linklist_getindex(x->searchrows, i));
        const t_atom v = searchrow_value(row);
        // A long value of -1 marks a row with nothing chosen, and such a row does not filter.
        if (v.type == A_LONG && v.value.w_long == -1)
            continue;
        switch (searchrow_criterion(row)) {
        // A value counts only if its type fits the row's criterion: a symbol for a class, an
        // object for the other two. Several rows of one criterion add to the same list.
        case search_class:
            if (v.type == A_SYM && v.value.w_sym != sym(""))
                m->getClasses().push_back(v.value.w_sym);
            break;
        case search_patcher:
            if (v.type == A_OBJ)
                m->getPatchers().push_back(v.value.w_obj);
            break;
        case search_object:
            if (v.type == A_OBJ)
                m->getObjects().push_back(v.value.w_obj);
            break;
        default:
            break;
        }
    }
    // Called once after all rows are read, so the model never filters by a half-built list.
    m->filterChanged();
    if (EventViewerComponent *c = list(x))
        c->refreshAll();
}

// A new row after `after` (null: at the top); none when `after` is not a row.
t_object *insertsearchrow(t_kivwindowcontroller *x, t_object *after)
{
    if (!x->searchrows || (after && linklist_objptr2index(x->searchrows, after) < 0))
        return nullptr;
    t_object *row = searchrow_new(x);
    if (!row)
        return nullptr;
    if (after)
        linklist_insertafterobjptr(x->searchrows, row, after);
    else
        linklist_insertindex(x->searchrows, row, 0);
    // The row must be in the list before the layout, which gives places by list position, and
    // before the filters, which are read from the list.
    resized(x);
    searchchanged(x);
    searchrow_update(row);
    return row;
}

t_atom_long deletesearchrow(t_kivwindowcontroller *x, t_object *row)
{
    // Returns -1 for a row that is not in this console's list, so a row is never freed twice or on
    // behalf of another console.
    if (!x->searchrows || !row || linklist_objptr2index(x->searchrows, row) < 0)
        return -1;
    // Takes the row out of the list without freeing it; the next line frees it. Layout and filters
    // come after, so the rows below move up and its filter ends.
    linklist_chuckobject(x->searchrows, row);
    object_free(row); // its boxes with it
    resized(x);
    searchchanged(x);
    return 0;
}

void cmd_addsearchrow(t_kivwindowcontroller *x)
{
    insertsearchrow(x, nullptr);
}

// The list's "Filter By This Object": a row at the top for that object.
void filterbyobject(t_kivwindowcontroller *x, t_object *o)
{
    if (!o)
        return;
    t_object *row = insertsearchrow(x, nullptr);
    searchrow_choosecriterion(row, search_object);
    // The criterion is chosen first, because the row's value menu depends on it.
    const std::vector<SearchValueEntry> entries = searchrow_valuemenu(row);
    for (size_t i = 0; i < entries.size(); i++)
        if (entries[i].value.type == A_OBJ && entries[i].value.value.w_obj == o)
            return searchrow_choosevalue(row, long(i) + 2);
}

} // namespace

// Shows only what object x posts, in the sidebar console of the window that shows x's patcher. It
// gives up silently if x has no patcher or the patcher has no view.
void kivwindow_showoutput(t_object *x)
{
    t_object *patcher = nullptr;
    if (!x || object_obex_lookup(x, sym("#P"), &patcher) != 0 || !patcher)
        return;
    t_object *view = jpatcher_get_firstview(patcher);
    if (!view)
        return;
    t_atom rv;
    // Starts as a plain number, so a view that leaves no answer fails the A_OBJ test below.
    atom_setlong(&rv, 0);
    object_method_typed(view, sym("keepopenkivsidebar"), 0, nullptr, &rv);
    auto *console = atom_gettype(&rv) == A_OBJ ? static_cast<t_object *>(atom_getobj(&rv)) : nullptr;
    // The answer is cast to a controller next, so it has to be a live object of exactly this
    // class.
    if (!console || object_isnogood(console) || object_classname(console) != sym("kivwindowcontroller"))
        return;
    auto *c = reinterpret_cast<t_kivwindowcontroller *>(console);
    // Takes the first row until none is left, since each delete shortens the list; walking by a
    // rising index would skip every second row. Old filters would otherwise go on alongside the
    // new one.
    while (c->searchrows && linklist_getsize(c->searchrows) > 0)
        deletesearchrow(c, static_cast<t_object *>(linklist_getindex(c->searchrows, 0)));
    if (t_object *row = insertsearchrow(c, nullptr))
        searchrow_setobject(row, x);
}

// Registers the class, its preferences and the quit task once; later calls return at once because
// s_class is set.
void kivwindowcontroller_initclass()
{
    if (s_class)
        return;
    t_kivclass *c = class_new("kivwindowcontroller", fm(controller_new), fm(controller_free),
                              sizeof(t_kivwindowcontroller), nullptr, A_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, fm(cmd_cut), "cut", 0);
    class_addmethod(c, fm(cmd_copy), "copy", 0);
    class_addmethod(c, fm(cmd_clr), "clr", 0);
    class_addmethod(c, fm(cmd_selectall), "selectall", 0);
    class_addmethod(c, fm(cmd_windsaveas), "windsaveas", 0);
    class_addmethod(c, fm(cmd_windsave), "windsave", 0);
    class_addmethod(c, fm(cmd_showonlyerrors), "showonlyerrors", 0);
    class_addmethod(c, fm(cmd_reveal), "reveal", 0);
    class_addmethod(c, fm(cmd_kivclearall), "kivclearall", 0);
    class_addmethod(c, fm(cmd_now), "now", 0);
    class_addmethod(c, fm(cmd_showtimestamps), "showtimestamps", 0);
    class_addmethod(c, fm(cmd_addsearchrow), "addsearchrow", 0);
    // Messages marked A_CANT take C pointers or return them, so they can be sent from code but not
    // typed in a patcher.
    class_addmethod(c, fm(searchchanged), "searchchanged", A_CANT, 0);
    class_addmethod(c, fm(settabview), "settabview", A_CANT, 0);
    class_addmethod(c, fm(insertsearchrow), "insertsearchrow", A_CANT, 0);
    class_addmethod(c, fm(deletesearchrow), "deletesearchrow", A_CANT, 0);
    class_addmethod(c, fm(filterbyobject), "filterbyobject", A_CANT, 0);
    for (const char *name : {"sidebarsearchbarenabler", "titleenabler"})
        class_addmethod(c, fm(cmd_nothing), name, 0);
    class_addmethod(c, fm(updatecommand), "updatecommand", A_CANT, 0);
    class_addmethod(c, fm(saveto), "saveto", A_CANT, 0);
    class_addmethod(c, fm(caninspect), "caninspect", A_CANT, 0);
    class_addmethod(c, fm(gettypelist), "gettypelist", A_CANT, 0);
    class_addmethod(c, fm(getdefext), "getdefext", A_CANT, 0);
    class_addmethod(c, fm(getdeftype), "getdeftype", A_CANT, 0);
    class_addmethod(c, fm(refreshcommands), "refreshcommands", A_CANT, 0);
    class_addmethod(c, fm(viewergone), "viewergone", A_CANT, 0);
    class_addmethod(c, fm(performsearch), "performsearch", A_CANT, 0);
    class_addmethod(c, fm(getonlyerrors), "getonlyerrors", A_CANT, 0);
    class_addmethod(c, fm(getshowtimes), "getshowtimes", A_CANT, 0);
    class_addmethod(c, fm(getnow), "getnow", A_CANT, 0);
    class_addmethod(c, fm(wclose), "close", A_CANT, 0);
    class_addmethod(c, fm(getdrawercomponent), "getdrawercomponent", A_CANT, 0);
    class_addmethod(c, fm(controller_notify), "notify", A_CANT, 0);
    t_symbol *chr = sym("char"), *obj = sym("object");
    // With null accessors the attribute works on the field at the given offset, so the struct's
    // members must keep the types named here.
    class_addattr(c, attr_offset_new("patcher", obj, 0, nullptr, nullptr,
                                     long(offsetof(t_kivwindowcontroller, patcher))));
    class_addattr(c, attr_offset_new("patcherview", obj, 0, nullptr, nullptr,
                                     long(offsetof(t_kivwindowcontroller, patcherview))));
    class_addattr(c, attr_offset_new("rootpatcher", obj, 0, nullptr, nullptr,
                                     long(offsetof(t_kivwindowcontroller, rootpatcher))));
    class_addattr(c, attr_offset_new("rootpatcherview", obj, 0, nullptr, nullptr,
                                     long(offsetof(t_kivwindowcontroller, rootpatcherview))));
    class_addattr(
        c, attr_offset_new("now", chr, 0, nullptr, nullptr, long(offsetof(t_kivwindowcontroller, now))));
    class_addattr(c, attr_offset_new("showtimestamps", chr, 0, nullptr, nullptr,
                                     long(offsetof(t_kivwindowcontroller, showtimestamps))));
    // Has no field behind it: the getter works the answer out from the selection each time, and
    // there is no setter.
    class_addattr(c, attribute_new("selectedboxes", obj, 0, fm(selectedboxes_get), nullptr));
    class_register(sym("nobox"), c);
    s_class = c;

    definePreferences();
    if (t_kivclass *k = preferences_class())
        class_replacemethod(k, fm(kiv_kivwindow), "kivwindow", 0);
    // Frees a console that is still open when the application quits.
    app_quittask_install(quittask, nullptr);
}

t_kivwindowcontroller *kivwindowcontroller_standalone()
{
    return s_standalone;
}

t_object *kivwindowcontroller_window(t_kivwindowcontroller *x)
{
    return x ? windowOf(x) : nullptr;
}

t_object *kivwindowcontroller_showstandalone()
{
    // Registers the class on first use, so callers need no set-up of their own.
    kivwindowcontroller_initclass();
    if (!s_standalone) {
        // The null argument makes controller_new build the stand-alone kind.
        s_standalone = static_cast<t_kivwindowcontroller *>(
            object_new(sym("nobox"), sym("kivwindowcontroller"), static_cast<void *>(nullptr)));
        if (!s_standalone)
            return nullptr;
        // Needed for the "activewindow" changes handled in controller_notify; it is undone in
        // closeStandalone and kivwindowcontroller_shutdown.
        if (t_object *k = kivreceiver())
            object_attach_byptr(&s_standalone->ob, k);
    }
    // What comes back is the patcher view, not the window object; kivwindowcontroller_window gives
    // that. The start-up switch is set next, so a console opened by hand is there again at the
    // next start.
    t_object *window = vis(s_standalone);
    *startupwind() = 1;
    return window;
}

void kivwindow_mayshow()
{
    if (*startupwind())
        kivwindowcontroller_showstandalone();
}

t_object *kivwindowcontroller_getstandalonepatcher()
{
    return s_standalone ? s_standalone->patcher : nullptr;
}

t_object *kivwindowcontroller_activepatcherview()
{
    // Goes from the active window to its "commandtarget"; null if there is no receiver, no active
    // window or no target.
    t_object *k = kivreceiver();
    t_object *active = k ? object_attr_getobj(k, sym("activewindow")) : nullptr;
    return active ? object_attr_getobj(active, sym("commandtarget")) : nullptr;
}

void kivwindowcontroller_clearall()
{
    // Deferred, so the clearing is not done in the caller's thread when that is the scheduler's.
    // It acts on the process-wide console and needs no controller.
    defer(nullptr, fm(+[](void *, t_symbol *, short, t_atom *) { kivwindow_clear(kivwindow_instance()); }),
          nullptr, 0, nullptr);
}

void kivwindowcontroller_setfont(t_kivwindowcontroller *x, t_symbol *name, double size)
{
    // A null controller changes only the defaults for consoles made later, a drawer's changes only
    // its own viewer, and the stand-alone one changes both. A null name or a size of 0 leaves that
    // part as it is.
    if (!x || x == s_standalone) {
        if (name && name != sym(""))
            s_fontname = name;
        if (size > 0)
            s_fontsize = size;
    }
    if (x && x->viewer) {
        if (name && name != sym(""))
            jbox_set_fontname(&x->viewer->b.ob, name);
        if (size > 0)
            jbox_set_fontsize(&x->viewer->b.ob, size);
    }
}

// Closes the stand-alone console at quitting. Unlike closeStandalone it frees the controller at
// once, without waiting for the message loop, and leaves the start-up switch alone, so an open
// console returns at the next start.
void kivwindowcontroller_shutdown()
{
    if (!s_standalone)
        return;
    t_kivwindowcontroller *x = s_standalone;
    if (t_object *k = kivreceiver())
        object_detach_byptr(&x->ob, k);
    s_standalone = nullptr;
    object_free(x);
}

t_symbol *kivwindowcontroller_fontname()
{
    return fontname();
}

double kivwindowcontroller_fontsize()
{
    return s_fontsize;
}

t_rect kivwindowcontroller_saverect()
{
    return s_saverect;
}

void kivwindowcontroller_setsaverect(const t_rect &r)
{
    // Position is taken as given, but width and height are held to at least 100: a window shrunk
    // to 40 by 300 is saved as 100 by 300.
    s_saverect = t_rect{r.x, r.y, std::max(100.0, r.width), std::max(100.0, r.height)};
}
