/*
 * Runs the web box: it keeps the address, title and find text, and drives one page component per
 * patcher view through a shared list. A read message or saved address is deferred to jweb_doread,
 * which stores the address and has jweb_do navigate the listed components, or parks it in
 * pendingurl until a view is shown. The page answers through the title, history, resource and
 * error callbacks, which update the box and send messages out of its outlet. jweb_initclass must
 * run first, because it binds these functions to message names and jweb_new refuses to build a box
 * before that.
 */
#include "docs/web/jweb.h"

#include "docs/web/MyWebComponent.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/patcher_seams.h"

#include "kiv_dialog.h"
#include "kiv_jdrag.h"
#include "kiv_jgraphics.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_path.h"
#include "kiv_schedule.h"
#include "kiv_threads.h"
#include "kiv_translation.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// Null until jweb_initclass has finished; jweb_new gives no box before then, and a second
// registration returns early.
t_kivclass *s_class = nullptr;

// The parameter list is lost in this cast, so the argument types named at registration or expected
// by defer have to match the real function.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// Equal texts give the same symbol, which is why addresses and attribute names below are compared
// by pointer.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Asks the view which component stands for this box. The result is null when the view is null,
// lacks the method, holds nothing for the box or holds a component of another type, so callers
// test it.
MyWebComponent *component_for(t_jweb *x, t_object *view)
{
    juce::Component *c = nullptr;
    if (view && zgetfn(view, sym("getcontainedcomponent")))
        object_method(view, sym("getcontainedcomponent"), x, &c);
    return dynamic_cast<MyWebComponent *>(c);
}

// The count is read once before the loop, so fn must not add or remove components while it runs.
template <class Fn> void each_component(t_jweb *x, Fn fn)
{
    if (!x->components)
        return;
    const t_atom_long n = linklist_getsize(x->components);
    for (t_atom_long i = 0; i < n; i++)
        if (auto *c = static_cast<MyWebComponent *>(linklist_getindex(x->components, i)))
            fn(c);
}

MyWebComponent *first_component(t_jweb *x)
{
    // The component of the view that was added first, since jweb_newpatcherview appends; the
    // editing commands go to this one.
    return x->components ? static_cast<MyWebComponent *>(linklist_getindex(x->components, 0)) : nullptr;
}

// The lock state is taken from the top view, so a box inside a nested view follows the outermost
// one. The view itself is asked when it has no top view.
bool view_locked(t_object *view)
{
    t_object *top = view ? patcherview_get_topview(view) : nullptr;
    return patcherview_get_locked(top ? top : view) != 0;
}

// ---------------------------------------------------------------- per-view commands

void jweb_do(t_jweb *x, char command);

// Has the parameter list that defer calls with; unpacks the one atom that read_deferred packed.
void deferred_read(t_jweb *x, t_symbol *, long argc, t_atom *argv)
{
    jweb_doread(x, argc > 0 ? atom_getsym(argv) : sym(""));
}

// A null address travels as the empty symbol, so the receiving side has one form of "no address"
// to handle.
void read_deferred(t_jweb *x, t_symbol *address)
{
    t_atom a;
    atom_setsym(&a, address ? address : sym(""));
    defer(x, fm(deferred_read), nullptr, 1, &a);
}

// Applies one numbered command to the components: 1 navigate, 2 back, 3 forward, 4 reload, 6 hide,
// 7 find next, 8 find previous. The number stays in x->command meanwhile, where jweb_doread looks
// to tell a history step from a fresh read.
void jweb_do(t_jweb *x, char command)
{
    x->command = command;
    if (x->components) {
        const t_atom_long n = linklist_getsize(x->components);
        // A nested jweb_do changes x->command and so ends this loop. If the read started by a back
        // step runs inside this call, its own jweb_do leaves 0 behind, and a box shown in two
        // views goes back one page, not two.
        for (t_atom_long i = 0; i < n && x->command == command; i++) {
            auto *c = static_cast<MyWebComponent *>(linklist_getindex(x->components, i));
            if (!c)
                continue;
            switch (command) {
            case 1:
                // Remembering the address that was sent lets jweb_paint skip a second navigation
                // when it shows the component again.
                c->navigate(x->url);
                x->shownurl = x->url;
                break;
            case 2:
            case 3:
                // The history gives null when there is no page to step to, and then nothing is
                // read.
                if (t_symbol *to = command == 2 ? jweb_history_back(x) : jweb_history_forward(x))
                    read_deferred(x, to);
                break;
            case 4:
                c->refresh();
                break;
            case 6:
                c->setVisible(false);
                break;
            case 7:
                c->searchNext(x->findtext);
                break;
            case 8:
                c->searchPrev(x->findtext);
                break;
            default:
                break;
            }
        }
    }
    // Zero means no command is running; a read that starts later is then recorded as a new visit.
    x->command = 0;
}

// ---------------------------------------------------------------- construction

void *jweb_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_class)
        return nullptr;
    auto *x = static_cast<t_jweb *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    // These fields come before the attributes are processed below, because the setters for
    // autosize and url can lead to code that uses the address and the component list.
    x->url = sym("");
    x->title = sym("");
    // Null equals no symbol, so the first paint that shows a component sees a different address
    // and navigates.
    x->shownurl = nullptr;
    x->components = linklist_new();
    // The items are JUCE components, not objects of the kernel, so the list is flagged as holding
    // plain data.
    linklist_flags(x->components, CONTAINER_FLAG_DATA);
    const t_kiv_err err = jbox_new(&x->b, 0x143, argc, argv);
    x->outlet = outlet_new(x, nullptr);
    x->b.heldobject = &x->b.ob;
    x->record = 1;
    x->patcher_title_prefix = sym("");
    x->prevurl = x->prevtitle = sym("");
    // The box attaches to itself, so changes to its own attributes reach jweb_notify with the box
    // as sender; jweb_free undoes this.
    object_attach_byptr_register(&x->b.ob, &x->b.ob, sym("box"));
    // A saved url goes through set_url and becomes a read. With no view yet, jweb_doread keeps it
    // in pendingurl for jweb_patcherview_vis.
    attr_dictionary_process(&x->b.ob, d);
    if (err == 0)
        jbox_ready(&x->b);
    return x;
}

// Detaches first, so the box stops hearing its own changes while its parts go, and calls jbox_free
// last because the steps before it still use the box.
void jweb_free(t_jweb *x)
{
    object_detach_byptr(&x->b.ob, &x->b.ob);
    if (x->components)
        object_free(x->components);
    // The helpers above treat a null list as having no components, so a late call finds nothing to
    // walk.
    x->components = nullptr;
    jweb_history_free(x);
    // The view was given this box as its find target; clearing that keeps it from pointing at
    // freed memory.
    if (x->findview && !object_isnogood(x->findview))
        object_attr_setobj(x->findview, sym("findmaster"), nullptr);
    sysmem_freeptr(x->findtext);
    x->findtext = nullptr;
    jbox_free(&x->b);
}

// ---------------------------------------------------------------- views

void jweb_patcherview_vis(t_jweb *x, t_object *view)
{
    // Shows the page in a locked view unless the box is hidden; an unlocked view keeps the
    // placeholder.
    if (MyWebComponent *c = component_for(x, view))
        if (view_locked(view) && !jbox_get_hidden(&x->b.ob))
            c->setVisible(true);
    if (x->pendingurl) {
        // Read once the view has settled; the component standing for the
        // box, gone with its view, says whether the box is still there.
        juce::Component::SafePointer<MyWebComponent> alive(component_for(x, view));
        t_symbol *address = x->pendingurl;
        juce::Timer::callAfterDelay(500, [alive, x, address] {
            if (alive)
                jweb_doread(x, address);
        });
        // Cleared at once, not when the timer fires, so a second view shown within the half second
        // does not start the same read again. The timer holds its own copy of the symbol pointer.
        x->pendingurl = nullptr;
    }
    // Makes the box the view's find target and remembers the view, which jweb_findtextchanged
    // later asks for the text.
    if (x->enablefind) {
        object_attr_setobj(view, sym("findmaster"), &x->b.ob);
        x->findview = view;
    }
}

void jweb_patcherview_invis(t_jweb *x, t_object *view)
{
    if (MyWebComponent *c = component_for(x, view))
        c->setVisible(false);
}

void jweb_newpatcherview(t_jweb *x, t_object *view)
{
    if (!view || !zgetfn(view, sym("setcontainedcomponent")))
        return;
    auto *viewComponent = static_cast<juce::Component *>(object_method(view, sym("getcomponent")));
    auto *c = new MyWebComponent(x, view, viewComponent);
    // The view must hold the component before jweb_patcherview_vis runs below, since component_for
    // looks it up through the view.
    object_method(view, sym("setcontainedcomponent"), x, c);
    linklist_append(x->components, c);
    c->setVisible(view_locked(view) && !jbox_get_hidden(&x->b.ob));
    c->boxScreenRectChanged();
    // Called directly so that a waiting address and the find target are also dealt with for a new
    // view.
    jweb_patcherview_vis(x, view);
}

// Takes the component out of the box's list without freeing it, and forgets the view if it was the
// find view, so that jweb_free does not write to a view that is gone.
void jweb_freepatcherview(t_jweb *x, t_object *view)
{
    // A component that already went took itself out of the list.
    if (MyWebComponent *c = component_for(x, view); c && x->components)
        linklist_chuckobject(x->components, c);
    if (x->findview == view)
        x->findview = nullptr;
}

// Draws the unlocked look. Drawing starts from the box's own corner, so only the width and height
// of the rectangle are used: a box of 320 by 240 gets a grey fill of 318 by 238 starting at 1, 1.
void jweb_paintinfo(t_jweb *x, t_object *view)
{
    t_jgraphics *g = patcherseam_view_get_jgraphics(view);
    if (!g)
        return;
    t_rect r{};
    if (jbox_get_rect_for_view(&x->b.ob, view, &r) != 0)
        return;
    const float grey = 0.8666667f;
    jgraphics_rectangle(g, 1, 1, r.width - 2, r.height - 2);
    jgraphics_set_source_rgba(g, grey, grey, grey, 1);
    jgraphics_fill(g);
    t_jfont *font = jfont_create("Arial", 0, 0, 10);
    t_jtextlayout *layout = jtextlayout_create();
    const t_jrgba black{0, 0, 0, 1};
    jtextlayout_settextcolor(layout, &black);
    // Without an address the box shows its class name, so an empty box can still be recognised.
    const char *first = x->url && *x->url->name ? x->url->name : "jweb";
    jtextlayout_set(layout, first, font, 0, 10, r.width, 20, 0x24, 3);
    jtextlayout_draw(layout, g);
    // The title starts at 30, just where the address line ends: it begins at 10 and is 20 high.
    jtextlayout_set(layout, x->title ? x->title->name : "", font, 0, 20 + 10, r.width, 20, 0x24, 3);
    jtextlayout_draw(layout, g);
    jtextlayout_destroy(layout);
    jfont_destroy(font);
}

// In a locked view the page's own window does the drawing, so this paints nothing and at most
// brings the component back. In an unlocked view, or with no component, it draws the placeholder.
void jweb_paint(t_jweb *x, t_object *view)
{
    MyWebComponent *c = component_for(x, view);
    if (c && view_locked(view)) {
        if (jbox_get_hidden(&x->b.ob) || c->isVisible())
            return;
        c->setVisible(true);
        // A symbol comparison: the page is sent to the address only if that changed since the last
        // navigation, for example by a read error that put the previous one back.
        if (x->url != x->shownurl) {
            c->navigate(x->url);
            x->shownurl = x->url;
        }
        c->refresh();
        return;
    }
    if (c && c->isVisible())
        c->setVisible(false);
    jweb_paintinfo(x, view);
}

// ---------------------------------------------------------------- reading

void jweb_read(t_jweb *x, t_symbol *address)
{
    read_deferred(x, address);
}

// With an empty name the user picks the file; cancelling, or a path that cannot be converted, ends
// the read and leaves the current page as it is. Either way the path becomes a URL and joins the
// ordinary read.
void deferred_readfile(t_jweb *x, t_symbol *, long argc, t_atom *argv)
{
    t_symbol *name = argc > 0 ? atom_getsym(argv) : sym("");
    char full[MAX_PATH_CHARS] = "";
    if (!name || !*name->name) {
        char chosen[MAX_FILENAME_CHARS] = "";
        short path = 0;
        t_fourcc type = 0;
        if (open_dialog(chosen, &path, &type, nullptr, 0) != 0)
            return;
        if (path_topathname(path, chosen, full) != 0)
            return;
    } else {
        std::snprintf(full, sizeof full, "%s", name->name);
    }
    // Longer than the path buffer by 16, which leaves room for a scheme in front.
    char url[MAX_PATH_CHARS + 16] = "";
    if (path_tourl(full, url) != 0)
        return;
    read_deferred(x, sym(url));
}

void jweb_readfile(t_jweb *x, t_symbol *name)
{
    t_atom a;
    atom_setsym(&a, name ? name : sym(""));
    defer(x, fm(deferred_readfile), nullptr, 1, &a);
}

// ---------------------------------------------------------------- messages

void jweb_back(t_jweb *x)
{
    // Back, forward and reload run inside the global critical region, as jweb_do keeps its command
    // number in the box. Each enter needs its exit, so no return may come between them.
    critical_enter(nullptr);
    jweb_do(x, 2);
    critical_exit(nullptr);
}

void jweb_forward(t_jweb *x)
{
    critical_enter(nullptr);
    jweb_do(x, 3);
    critical_exit(nullptr);
}

void jweb_reload(t_jweb *x)
{
    critical_enter(nullptr);
    jweb_do(x, 4);
    critical_exit(nullptr);
}

void jweb_canback(t_jweb *x, char *result)
{
    jweb_history_canback(x, result);
}

void jweb_canforward(t_jweb *x, char *result)
{
    jweb_history_canforward(x, result);
}

// One handler per wrapper query, with the query as template argument. The answer is 0 without a
// component or wrapper, and a nonzero result is made 1 before narrowing: 256 cast straight to char
// would read as 0.
template <int (*Can)(void *)> void can(t_jweb *x, char *result)
{
    if (!result)
        return;
    *result = 0;
    if (MyWebComponent *c = first_component(x))
        *result = c->getWrapper() ? char(Can(c->getWrapper()) ? 1 : 0) : 0;
}

// The doing half of the pair above: without a component or wrapper the command is dropped.
template <void (*Do)(void *)> void edit(t_jweb *x)
{
    if (MyWebComponent *c = first_component(x))
        if (c->getWrapper())
            Do(c->getWrapper());
}

// Tells the caller whether the find bar may open, and drops the old text, so find next and find
// previous do nothing until jweb_findtextchanged brings a new one.
void jweb_showfind(t_jweb *x, long *result)
{
    if (result)
        *result = x->enablefind ? 1 : 0;
    sysmem_freeptr(x->findtext);
    x->findtext = nullptr;
}

void jweb_findtextchanged(t_jweb *x)
{
    if (!x->findview)
        return;
    char *text = nullptr;
    // The view hands back a text that the box then owns: it is freed at the next change, when the
    // find bar opens or with the box.
    object_method(x->findview, sym("getfindtext"), &text);
    sysmem_freeptr(x->findtext);
    x->findtext = text;
}

// Also bound to the return key in the find bar. The search goes to the components of all views,
// not just the one with the bar.
void jweb_findnextclicked(t_jweb *x)
{
    if (x->findtext)
        jweb_do(x, 7);
}

void jweb_findprevclicked(t_jweb *x)
{
    if (x->findtext)
        jweb_do(x, 8);
}

void jweb_finddoneclicked(t_jweb *x)
{
    if (x->findview)
        object_method(x->findview, sym("finddoneclicked"));
}

long jweb_find_enableselectall(t_jweb *)
{
    return 0;
}

long jweb_candropfiles(t_jweb *)
{
    return 1;
}

// Takes exactly one file, given as a symbol; two files dropped together are refused with 0. The
// reading itself is deferred by jweb_readfile.
long jweb_dropfiles(t_jweb *x, t_object *, t_pt, long count, t_atom *av)
{
    if (count != 1 || !av || atom_gettype(av) != A_SYM)
        return 0;
    jweb_readfile(x, atom_getsym(av));
    return 1;
}

long jweb_acceptsdrag(t_jweb *x, t_jdrag *drag, t_object *)
{
    // Drags with one of these roles are refused, which leaves them to other receivers; the first
    // match decides.
    for (const char *role : {"patcher", "helpfile", "object", "prototype", "clipping"})
        if (jdrag_matchdragrole(drag, sym(role), 0))
            return 0;
    char label[1024];
    const char *first = jdrag_getitemstring(drag, 0, 0, 0);
    sprintf_tr(label, "Load %s in web browser", first ? first : "");
    // Offers one action, whose name is the message that jweb_initclass binds to jweb_drag_drag.
    jdrag_add(drag, &x->b.ob, sym("drag_drag"), label, 0);
    return 1;
}

// The drop action reads the item it is given once (a drag of several items
// reads the one at the index).
void jweb_drag_drag(t_jweb *x, t_jdrag *drag, long index, t_object *)
{
    const char *text = jdrag_getitemstring(drag, index, 0, 0);
    if (!text)
        return;
    // Tutorials and vignettes are dragged without their file ending, so it is added here: "intro"
    // with the tutorial role becomes "intro.kivtut.xml". Other drags keep their text unchanged.
    std::string name = text;
    if (jdrag_matchdragrole(drag, sym("tutorial"), 0))
        name += ".kivtut.xml";
    else if (jdrag_matchdragrole(drag, sym("vignette"), 0))
        name += ".kivvig.xml";
    jweb_readfile(x, sym(name.c_str()));
}

// Reacts to three attribute changes: the box's own "hidden", and "locked" and "visiblecanvasrect"
// from other senders. Whatever the message, it is then passed on to the base box.
t_kiv_err jweb_notify(t_jweb *x, t_symbol *s, t_symbol *msg, void *sender, void *data)
{
    if (msg == sym("attr_modified")) {
        t_symbol *name = static_cast<t_symbol *>(object_method(data, sym("getname")));
        if (sender == &x->b.ob && name == sym("hidden")) {
            // Only hiding is handled here; a box that is shown again gets its page back through
            // jweb_paint or jweb_patcherview_vis.
            if (jbox_get_hidden(&x->b.ob) && x->components && linklist_getsize(x->components) > 0)
                jweb_do(x, 6);
        } else if (sender != &x->b.ob && name == sym("locked")) {
            each_component(x, [](MyWebComponent *c) { c->boxScreenRectChanged(); });
            // The redraw leads to jweb_paint, which swaps page and placeholder to suit the new
            // lock state.
            jbox_redraw(&x->b.ob);
        } else if (sender != &x->b.ob && name == sym("visiblecanvasrect")) {
            // Scrolling moves the page's rectangle, but an unlocked view shows no page that would
            // have to follow.
            if (patcherview_get_locked(static_cast<t_object *>(sender)))
                each_component(x, [](MyWebComponent *c) { c->boxScreenRectChanged(); });
        }
    }
    return jbox_notify(&x->b.ob, s, msg, static_cast<t_object *>(sender), data);
}

// ---------------------------------------------------------------- attributes

t_kiv_err set_autosize(t_jweb *x, void *, long argc, t_atom *argv)
{
    // Turning autosize on stores the gap between the box and the right and bottom edges of the
    // visible canvas. A canvas of 800 by 600 with a box of 320 by 240 at 10, 20 gives margins of
    // 470 and 340. With several views the last one in the list sets them.
    x->autosize = argc > 0 && atom_getlong(argv) ? 1 : 0;
    if (x->autosize)
        each_component(x, [x](MyWebComponent *c) {
            t_object *view = c->getView();
            t_rect v{}, b{};
            if (!view)
                return;
            object_method(view, sym("getvisiblecanvasrect"), &v);
            if (jbox_get_rect_for_view(&x->b.ob, view, &b) != 0)
                return;
            x->margins[0] = v.width - (b.x + b.width);
            x->margins[1] = v.height - (b.y + b.height);
        });
    return 0;
}

t_kiv_err set_scrollbars(t_jweb *x, void *, long argc, t_atom *argv)
{
    // The page keeps its own scroll bars.
    x->scrollbars = argc > 0 && atom_getlong(argv) ? 1 : 0;
    return 0;
}

// Does not store the value itself: the address changes when the deferred read runs, so the
// previous one can be saved first. An empty address is ignored.
t_kiv_err set_url(t_jweb *x, void *, long argc, t_atom *argv)
{
    t_symbol *s = argc > 0 ? atom_getsym(argv) : sym("");
    if (s && *s->name)
        jweb_read(x, s);
    return 0;
}

} // namespace

// ---------------------------------------------------------------- reads and callbacks

void jweb_doread(t_jweb *x, t_symbol *address)
{
    // Saves the old address and title before overwriting them, as jweb_errorcallback restores them
    // when the load fails. An empty address skips that step and leaves the record flag alone.
    if (!x)
        return;
    if (address && address != sym("")) {
        // Moving back or forward through the history is not a new visit, so the record flag is
        // cleared for commands 2 and 3.
        x->record = (x->command == 2 || x->command == 3) ? 0 : 1;
        x->prevurl = x->url;
        x->prevtitle = x->title;
    }
    x->url = address ? address : sym("");
    x->title = sym("");
    // With no view open there is nothing to navigate; jweb_patcherview_vis picks the address up. A
    // later read before then replaces it.
    if (!x->components || linklist_getsize(x->components) == 0) {
        x->pendingurl = x->url;
        return;
    }
    jweb_do(x, 1);
}

// Sends the title out in any case, but renames the patcher only when patcher_title is on and the
// patcher has a view.
void jweb_titlecallback(t_jweb *x, const char *title)
{
    x->title = sym(jweb_cuttext(title, 1023).c_str());
    t_atom a;
    atom_setsym(&a, x->title);
    outlet_anything(x->outlet, sym("title"), 1, &a);
    if (!x->patcher_title)
        return;
    t_object *patcher = jbox_get_patcher(&x->b.ob);
    t_object *view = patcher ? jpatcher_get_firstview(patcher) : nullptr;
    if (!patcher || !view)
        return;
    std::string text = x->title->name;
    // The prefix "Manual" and the page title "Index" give "Manual: Index"; an empty prefix adds no
    // colon.
    if (x->patcher_title_prefix && *x->patcher_title_prefix->name)
        text = std::string(x->patcher_title_prefix->name) + ": " + text;
    jpatcher_set_title(patcher, sym(text.c_str()));
    object_attr_setsym(view, sym("title"), sym(text.c_str()));
}

// Sends the total, completed and failed counts, in that order, while res_report is on.
void jweb_resourcecallback(t_jweb *x, long total, long completed, long failed)
{
    if (!x->res_report)
        return;
    t_atom av[3];
    atom_setlong(av, total);
    atom_setlong(av + 1, completed);
    atom_setlong(av + 2, failed);
    outlet_anything(x->outlet, sym("resource"), 3, av);
}

void jweb_historycallback(t_jweb *x, const char *address)
{
    // At most 2046 bytes pass, because jweb_history_add may append a slash in place: 2046 plus the
    // slash plus the closing zero fill the buffer of 2048 exactly.
    if (!address || std::strlen(address) >= 2047)
        return;
    char text[2048];
    std::snprintf(text, sizeof text, "%s", address);
    jweb_history_add(x, text, x->title);
    // Read back from the buffer after the history call, so that the box and its history agree on
    // an address that gained a slash.
    x->url = sym(text);
    t_atom a;
    atom_setsym(&a, x->url);
    outlet_anything(x->outlet, sym("url"), 1, &a);
    jbox_redraw(&x->b.ob);
}

void jweb_errorcallback(t_jweb *x, const char *message)
{
    // The cut falls on a character boundary, so the text stays valid for the UTF-8 conversion
    // below.
    const std::string text = jweb_cuttext(message, 1023);
    // Goes back to what jweb_doread saved, so the placeholder and the saved url name the page
    // before the failed one.
    x->url = x->prevurl ? x->prevurl : sym("");
    x->title = x->prevtitle ? x->prevtitle : sym("");
    each_component(x, [&](MyWebComponent *c) { c->setErrorText(juce::String::fromUTF8(text.c_str())); });
    jbox_redraw(&x->b.ob);
    t_atom a;
    atom_setsym(&a, sym(text.c_str()));
    outlet_anything(x->outlet, sym("error"), 1, &a);
}

// ---------------------------------------------------------------- class

void jweb_initclass(void)
{
    if (s_class)
        return;
    t_kivclass *c = class_new("jweb", fm(jweb_new), fm(jweb_free), sizeof(t_jweb), nullptr, A_GIMME, 0);
    // Goes with jweb_new, which expects its arguments as a dictionary and gives up without one.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0x102800);
    // A_CANT marks methods that the program calls with typed C arguments; they cannot be reached
    // by a message from a patcher.
    class_addmethod(c, fm(jweb_notify), "notify", A_CANT, 0);
    class_addmethod(c, fm(jweb_patcherview_vis), "patcherview_vis", A_CANT, 0);
    class_addmethod(c, fm(jweb_patcherview_invis), "patcherview_invis", A_CANT, 0);
    class_addmethod(c, fm(jweb_newpatcherview), "newpatcherview", A_CANT, 0);
    class_addmethod(c, fm(jweb_freepatcherview), "freepatcherview", A_CANT, 0);
    class_addmethod(c, fm(jweb_paint), "paint", A_CANT, 0);
    // A_DEFSYM passes the empty symbol when no argument is given: a bare "read" clears the
    // address, while a bare "readfile" opens the file dialog.
    class_addmethod(c, fm(jweb_read), "read", A_DEFSYM, 0);
    class_addmethod(c, fm(jweb_readfile), "readfile", A_DEFSYM, 0);
    class_addmethod(c, fm(jweb_candropfiles), "candropfiles", A_CANT, 0);
    class_addmethod(c, fm(jweb_dropfiles), "dropfiles", A_CANT, 0);
    class_addmethod(c, fm(jweb_acceptsdrag), "acceptsdrag_locked", A_CANT, 0);
    class_addmethod(c, fm(jweb_acceptsdrag), "acceptsdrag_unlocked", A_CANT, 0);
    class_addmethod(c, fm(jweb_drag_drag), "drag_drag", A_CANT, 0);
    class_addmethod(c, fm(jweb_back), "back", 0);
    class_addmethod(c, fm(jweb_forward), "forward", 0);
    class_addmethod(c, fm(jweb_reload), "reload", 0);
    class_addmethod(c, fm(jweb_history_get), "gethistory", 0);
    class_addmethod(c, fm(jweb_history_write), "writehistory", A_GIMME, 0);
    class_addmethod(c, fm(jweb_canback), "canback", A_CANT, 0);
    class_addmethod(c, fm(jweb_canforward), "canforward", A_CANT, 0);
    class_addmethod(c, fm(can<CanCut>), "cancut", A_CANT, 0);
    class_addmethod(c, fm(can<CanCopy>), "cancopy", A_CANT, 0);
    class_addmethod(c, fm(can<CanPaste>), "canpaste", A_CANT, 0);
    class_addmethod(c, fm(can<CanSelectAll>), "canselectall", A_CANT, 0);
    class_addmethod(c, fm(edit<CutSelected>), "bcut", A_CANT, 0);
    class_addmethod(c, fm(edit<CopySelected>), "bcopy", A_CANT, 0);
    class_addmethod(c, fm(edit<PasteSelected>), "bpaste", A_CANT, 0);
    class_addmethod(c, fm(edit<SelectAll>), "selectall", A_CANT, 0);
    class_addmethod(c, fm(jweb_showfind), "showfind", A_CANT, 0);
    // The find bar sends its events typed, as to a patcher view.
    class_addmethod(c, fm(jweb_findnextclicked), "findnextclicked", 0);
    class_addmethod(c, fm(jweb_findprevclicked), "findprevclicked", 0);
    class_addmethod(c, fm(jweb_findtextchanged), "findtextchanged", 0);
    class_addmethod(c, fm(jweb_findnextclicked), "findreturnkeypressed", 0);
    class_addmethod(c, fm(jweb_finddoneclicked), "finddoneclicked", 0);
    class_addmethod(c, fm(jweb_find_enableselectall), "find_enableselectall", A_CANT, 0);

    // Describes a one-byte field of the box by its offset. With a null setter the value goes
    // straight into the field; a setter is given where a change has to do more.
    const auto charattr = [c](const char *name, size_t offset, method setter) {
        class_addattr(c, attr_offset_new(name, sym("char"), 0, nullptr, setter, long(offset)));
    };
    class_attr_addattr_parse(c, "ignoreclick", "invisible", sym("long"), 0, "1");
    charattr("autosize", offsetof(t_jweb, autosize), fm(set_autosize));
    class_attr_addattr_parse(c, "autosize", "style", sym("symbol"), 0, "onoff");
    class_attr_addattr_parse(c, "autosize", "label", sym("symbol"), 0, "\"Autosize to Containing View\"");
    class_attr_addattr_parse(c, "autosize", "save", sym("long"), 0, "1");
    class_attr_addattr_parse(c, "autosize", "category", sym("symbol"), 0, "Appearance");
    charattr("scrollbars", offsetof(t_jweb, scrollbars), fm(set_scrollbars));
    class_attr_addattr_parse(c, "scrollbars", "style", sym("symbol"), 0, "onoff");
    class_attr_addattr_parse(c, "scrollbars", "label", sym("symbol"), 0, "\"Enable Scrollbars\"");
    class_attr_addattr_parse(c, "scrollbars", "save", sym("long"), 0, "1");
    class_attr_addattr_parse(c, "scrollbars", "category", sym("symbol"), 0, "Appearance");
    charattr("patcher_title", offsetof(t_jweb, patcher_title), nullptr);
    class_attr_addattr_parse(c, "patcher_title", "invisible", sym("long"), 0, "1");
    class_attr_addattr_parse(c, "patcher_title", "category", sym("symbol"), 0, "Appearance");
    class_addattr(c, attr_offset_new("patcher_title_prefix", sym("symbol"), 0, nullptr, nullptr,
                                     long(offsetof(t_jweb, patcher_title_prefix))));
    class_attr_addattr_parse(c, "patcher_title_prefix", "invisible", sym("long"), 0, "1");
    class_attr_addattr_parse(c, "patcher_title_prefix", "category", sym("symbol"), 0, "Appearance");
    charattr("res_report", offsetof(t_jweb, res_report), nullptr);
    class_attr_addattr_parse(c, "res_report", "style", sym("symbol"), 0, "onoff");
    class_attr_addattr_parse(c, "res_report", "label", sym("symbol"), 0, "\"Report Resource Loading\"");
    class_attr_addattr_parse(c, "res_report", "save", sym("long"), 0, "1");
    charattr("enablefind", offsetof(t_jweb, enablefind), nullptr);
    class_attr_addattr_parse(c, "enablefind", "invisible", sym("long"), 0, "1");
    // Saved with the patcher through the "save" setting below, and read again through set_url when
    // the box is rebuilt.
    class_addattr(
        c, attr_offset_new("url", sym("symbol"), 0, nullptr, fm(set_url), long(offsetof(t_jweb, url))));
    class_attr_addattr_parse(c, "url", "label", sym("symbol"), 0, "\"Current URL\"");
    class_attr_addattr_parse(c, "url", "save", sym("long"), 0, "1");
    class_attr_addattr_parse(c, "patching_rect", "default", sym("float64"), 0, "0. 0. 320. 240.");
    class_register(sym("box"), c);
    jweb_history_init();
    // Set last, so that no box can be made before the attributes and the history class are in
    // place.
    s_class = c;
}
