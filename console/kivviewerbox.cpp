/*
 * Implements the box class that shows a console's rows inside a patcher. The box owns one model
 * for its lifetime, while a list component is made for a patcher view, handed to that view and
 * merely remembered in x->component. Store changes arrive in notify, which updates the model
 * before it refreshes the list. Clicks, hovering and selection come back from the model as
 * messages to the box, some of which go on to the controller. Messages to the inlet are turned
 * into text and posted to the console, and so take the same way back as other rows. The component
 * and the controller may be absent, so handlers test for them.
 */
#include "console/kivviewerbox.h"

#include "kernel/console/kivwindow.h"
#include "kernel/console/postseams.h"
#include "kernel/console/reveal.h"
#include "console/EventViewerComponent.h"
#include "console/EventViewerModel.h"
#include "model/document/jpatcher_paste.h"

#include "kiv_jcolor.h"
#include "kiv_jgraphics.h"

#include <cstddef>
#include <string>

namespace
{

// The cast drops the handler's signature, so nothing checks that the arguments sent with a message
// fit the function behind it.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Null until kivviewerbox_initclass has run; kivviewerbox_new makes nothing before that.
t_kivclass *s_class = nullptr;

// Each colour attribute, the interface colour it starts from and follows.
struct ColourAttr {
    const char *name;
    // Byte offset of the field in the box, used both to reach the colour directly and to register
    // its attribute.
    size_t offset;
    const char *interfaceColour;
};

// The constructor and the class setup both loop over this table, so one entry gives a colour its
// starting value, its link and its attribute. The field named must be a t_jrgba.
const ColourAttr k_colours[] = {
    {"bgcolor", offsetof(t_kivviewerbox, bgcolor), "inspector_background"},
    {"stripe2", offsetof(t_kivviewerbox, stripe2), "refbar_stripe2"},
    {"errorbg1", offsetof(t_kivviewerbox, errorbg1), "kivwindow_errorbackground"},
    {"errorbg2", offsetof(t_kivviewerbox, errorbg2), "kivwindow_errorbackground2"},
    {"warntext", offsetof(t_kivviewerbox, warntext), "kivwindow_warningtext"},
    {"bugtext", offsetof(t_kivviewerbox, bugtext), "kivwindow_bugtext"},
    {"warnbg1", offsetof(t_kivviewerbox, warnbg1), "kivwindow_warningbackground1"},
    {"warnbg2", offsetof(t_kivviewerbox, warnbg2), "kivwindow_warningbackground2"},
    {"selectionbg", offsetof(t_kivviewerbox, selectionbg), "kivwindow_selection_background"},
    {"posttext", offsetof(t_kivviewerbox, posttext), "kivwindow_posttext"},
    {"postobject", offsetof(t_kivviewerbox, postobject), "kivwindow_postobject"},
    {"hilitetext", offsetof(t_kivviewerbox, hilitetext), "kivwindow_postobject_hilite"},
    {"errortext", offsetof(t_kivviewerbox, errortext), "kivwindow_errortext"},
};

// The cast trusts the offset, so only entries of k_colours should come in here.
t_jrgba &colourField(t_kivviewerbox *x, const ColourAttr &a)
{
    return *reinterpret_cast<t_jrgba *>(reinterpret_cast<char *>(x) + a.offset);
}

// The row is a position among the shown rows. Without a model or a row the kind is 0, which
// callers treat as a plain row.
int rowKind(t_kivviewerbox *x, long row)
{
    const Postrow *r = x->model ? x->model->rowAt(int(row)) : nullptr;
    return r ? r->kind : 0;
}

// Errors, warnings and bugs have their own text colours; other rows take
// `plain`.
const t_jrgba &kind_colour(t_kivviewerbox *x, long row, const t_jrgba &plain)
{
    switch (rowKind(x, row)) {
    case 1:
        return x->errortext;
    case 2:
        return x->warntext;
    case 3:
        return x->bugtext;
    default:
        return plain;
    }
}

// Does nothing while no component is remembered; the model keeps its rows up to date regardless.
void refresh(t_kivviewerbox *x)
{
    if (x->component)
        x->component->refresh();
}

void refreshAll(t_kivviewerbox *x)
{
    if (x->component)
        x->component->refreshAll();
}

// Falls back to Arial and 10 just as the model's constructor does, so a box without font settings
// looks the same before and after a change.
void applyFont(t_kivviewerbox *x)
{
    if (!x->model)
        return;
    const char *name = x->b.fontname && x->b.fontname->name[0] ? x->b.fontname->name : "Arial";
    const double size = x->b.fontsize > 0 ? x->b.fontsize : 10;
    x->model->setFont(juce::Font(juce::String::fromUTF8(name), float(size), juce::Font::plain));
    // The list is told after the model, whose line counts then already belong to the new font.
    if (x->component)
        x->component->fontChanged();
}

// Every message reaching the inlet becomes a plain row of the box's console.
void postText(t_kivviewerbox *x, const std::string &text)
{
    if (!x->console)
        return;
    // A const string offers no writable buffer, so a local copy is handed over.
    std::string copy = text;
    kivwindow_poststring(x->console, nullptr, 0, POST_FLAGS_LINE, copy.data());
}

std::string atomsText(long argc, t_atom *argv)
{
    if (argc <= 0 || !argv)
        return {};
    long size = 0;
    char *t = nullptr;
    atom_gettext(argc, argv, &size, &t, 0);
    // The buffer is freed on the next line, so its text is copied out first; a null buffer gives
    // an empty string.
    std::string out = t ? t : "";
    sysmem_freeptr(t);
    return out;
}

// The order of steps matters: starting values come before the dictionary, the dictionary before
// the choice of console, and the console before the model that reads it. Without a dictionary or a
// registered class the result is null.
void *kivviewerbox_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_class)
        return nullptr;
    auto *x = static_cast<t_kivviewerbox *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    jbox_new(&x->b, 0x142000, argc, argv);
    x->b.heldobject = &x->b.ob;
    for (const ColourAttr &a : k_colours)
        jcolor_getcolor(sym(a.interfaceColour), &colourField(x, a), nullptr);
    // The hover colour starts as the toolbar's and follows its own colour
    // once linked.
    jcolor_getcolor(sym("toolbar_enabled_on"), &x->hilitetext, nullptr);
    // Set before the dictionary is processed, so that a saved 0 overrides them.
    x->autoscroll = 1;
    x->showcontextmenu = 1;
    attr_dictionary_process(&x->b.ob, d);
    for (const ColourAttr &a : k_colours)
        jcolor_linkcolor(&x->b.ob, sym(a.interfaceColour), sym(a.name));
    // globalkivwindow can come from the dictionary, so the console is chosen only after that was
    // read: the shared one, or a new one of the box's own.
    x->console = x->globalkivwindow ? kivwindow_instance() : kivwindow_new();
    x->model = new KivWindowEventViewerModel(x->console, x);
    // From here on the console's notices reach kivviewerbox_notify, which needs the model made
    // above.
    if (x->console)
        object_attach_byptr_register(&x->b.ob, reinterpret_cast<t_object *>(x->console), sym("nobox"));
    jbox_ready(&x->b);
    return x;
}

void kivviewerbox_free(t_kivviewerbox *x)
{
    // Its controller's list reads the model: it goes first.
    if (x->controller && !object_isnogood(x->controller))
        object_method(x->controller, gensym("viewergone"), x);
    // The model holds pointers to the console's rows, so it goes before the console. Clearing the
    // pointer makes handlers that run later in the teardown return early.
    delete x->model;
    x->model = nullptr;
    if (x->console) {
        object_detach_byptr(&x->b.ob, reinterpret_cast<t_object *>(x->console));
        // Only a console made for this box is freed; the shared one stays for its other users.
        if (!x->globalkivwindow)
            kivwindow_free(x->console);
    }
    x->console = nullptr;
    jbox_free(&x->b);
}

// Draws nothing, as the list component paints the rows over the box.
void kivviewerbox_paint(t_kivviewerbox *, t_object *) {}

// Makes a new list over the box's one model, so the filters and shown rows are kept when a view is
// closed and another opened.
void kivviewerbox_newpatcherview(t_kivviewerbox *x, t_object *view)
{
    auto *c = new EventViewerComponent(x->model);
    // The view owns the component from here on; a view that cannot hold one
    // leaves it to us. (zgetfn: object_getmethod answers a method that does
    // nothing for a message the view lacks, never null.)
    if (!view || !zgetfn(view, sym("setcontainedcomponent"))) {
        delete c;
        return;
    }
    object_method(view, sym("setcontainedcomponent"), x, c);
    x->component = c;
    // A new list must start in the state of the controller's switches. Errors are kind 1, so "only
    // errors" sets that filter and off sets -1; both locals start at 0 in case the controller
    // leaves them unset.
    if (x->controller) {
        long onlyerrors = 0, showtimes = 0;
        object_method(x->controller, sym("getonlyerrors"), &onlyerrors);
        object_method(x->controller, sym("getshowtimes"), &showtimes);
        x->model->setKindFilter(onlyerrors ? 1 : -1);
        x->model->setShowTimes(showtimes != 0);
        c->showTimesChanged();
    }
}

void kivviewerbox_deferredrefresh(t_kivviewerbox *x, t_symbol *, long, t_atom *)
{
    refreshAll(x);
}

// defer_low queues the refresh, so it runs after the current call has returned. The component may
// be gone by then, which refreshAll tests.
void kivviewerbox_patcherview_vis(t_kivviewerbox *x, t_object *)
{
    defer_low(x, fm(kivviewerbox_deferredrefresh), nullptr, 0, nullptr);
}

// The view deletes the list it was handed after this: the box forgets it.
void kivviewerbox_freepatcherview(t_kivviewerbox *x, t_object *view)
{
    juce::Component *held = nullptr;
    if (view && zgetfn(view, sym("getcontainedcomponent")))
        object_method(view, sym("getcontainedcomponent"), x, &held);
    // The view may hold an older list than the one remembered, and closing it must not make the
    // box forget the newer one.
    if (held && held == x->component)
        x->component = nullptr;
}

// The index is resolved to a row here. A row whose object is gone does nothing, since there is
// nothing left to reveal.
void kivviewerbox_rowdoubleclicked(t_kivviewerbox *x, long row)
{
    Postrow *r = x->model ? x->model->rowAt(int(row)) : nullptr;
    if (r && r->object && postseam_isalive(r->object))
        object_method(&x->b.ob, sym("revealrow"), r);
}

void kivviewerbox_selectionchanged(t_kivviewerbox *x)
{
    if (x->controller)
        object_method(x->controller, sym("refreshcommands"));
}

void kivviewerbox_tinge(t_kivviewerbox *x, t_object *o)
{
    // Tinting a box in the drawer's tab view belongs to the console window;
    // a box of a user's patcher only remembers what the mouse is over.
    if (o == x->tinged)
        return;
    x->tinged = o;
    if (x->controller)
        object_method(x->controller, sym("tingeobject"), o);
}

// Console notices handled here return at once. Everything else, including the box's own attribute
// changes, ends in jbox_notify.
t_kiv_err kivviewerbox_notify(t_kivviewerbox *x, t_symbol *s, t_symbol *msg, t_object *sender, void *data)
{
    if (sender == reinterpret_cast<t_object *>(x->console) && x->model) {
        if (msg == sym("add")) {
            // The model takes in the new rows before the list is refreshed, and scrolling comes
            // last so that the end it goes to includes them.
            x->model->addNewRows();
            refresh(x);
            // The controller can ask for the scroll through this flag even when autoscroll is off.
            long now = 0;
            if (x->controller)
                object_method(x->controller, sym("getnow"), &now);
            if ((x->autoscroll || now) && x->component)
                x->component->scrollToEnd();
            return 0;
        }
        if (msg == sym("clear") || msg == sym("invalidate")) {
            // The model may still point to rows the store has removed, so it is rebuilt before the
            // list reads it again.
            x->model->storeChanged();
            // Only a clear empties the selection; an invalidate leaves it as it is.
            if (msg == sym("clear") && x->component)
                x->component->getList().deselectAllRows();
            refreshAll(x);
            return 0;
        }
    }
    if (sender == &x->b.ob && msg == sym("attr_modified")) {
        t_symbol *name = static_cast<t_symbol *>(object_method(data, sym("getname")));
        // A change of font needs every row measured again, while other attributes need only a
        // redraw.
        if (name == sym("fontname") || name == sym("fontsize"))
            applyFont(x);
        else
            jbox_redraw(&x->b.ob);
        // The list paints the rows itself, over the box: a colour that
        // follows the theme must reach it too.
        if (name != sym("fontname") && name != sym("fontsize") && x->component)
            x->component->repaint();
    }
    return jbox_notify(&x->b.ob, s, msg, sender, data);
}

void kivviewerbox_showonlyerrors(t_kivviewerbox *x, long on)
{
    if (!x->model)
        return;
    const int before = x->model->getKindFilter();
    x->model->setKindFilter(on ? 1 : -1);
    // Asking for the state already set changes no rows, so the list is refreshed only when the
    // filter differs.
    if (before != x->model->getKindFilter())
        refreshAll(x);
}

// Edits the list of classes only: rows already shown are not filtered again here. Clearing comes
// first, so a name sent along with clear replaces the old list instead of joining it.
void kivviewerbox_classfilter(t_kivviewerbox *x, t_symbol *name, long clear)
{
    if (!x->model)
        return;
    if (clear)
        x->model->getClasses().clear();
    if (name && name != gensym(""))
        x->model->getClasses().push_back(name);
}

// With single set, add 1 restricts the view to the patcher and add 0 lifts the restriction; the
// list is touched only by clear. Otherwise the patcher joins or leaves the list. Rows already
// shown are not filtered again here.
void kivviewerbox_patcherfilter(t_kivviewerbox *x, t_object *patcher, long add, long single, long clear)
{
    if (!x->model)
        return;
    auto &list = x->model->getPatchers();
    if (clear)
        list.clear();
    if (single) {
        x->model->setPatcherRestriction(add ? patcher : nullptr);
        return;
    }
    if (!patcher)
        return;
    // Duplicates are not checked, and a removal takes out one entry: a patcher added twice must be
    // removed twice.
    if (add) {
        list.push_back(patcher);
    } else if (auto it = std::find(list.begin(), list.end(), patcher); it != list.end()) {
        list.erase(it);
    }
}

void kivviewerbox_textfilter(t_kivviewerbox *x, const char *text)
{
    if (!x->model)
        return;
    // Null counts as an empty text, which performFilter takes as no text filter.
    x->model->setTextFilter(juce::String::fromUTF8(text ? text : ""));
    refreshAll(x);
}

// Tests a row against the current filters without changing what is shown. Without a model no row
// passes.
long kivviewerbox_performfilter(t_kivviewerbox *x, Postrow *row)
{
    return x->model && x->model->performFilter(row) ? 1 : 0;
}

void kivviewerbox_scrolltoend(t_kivviewerbox *x)
{
    if (x->component)
        x->component->scrollToEnd();
}

void kivviewerbox_focusgained(t_kivviewerbox *x, t_object *)
{
    // The model reads this flag when it colours the selection, so the list must be repainted as
    // well as the box.
    x->focused = 1;
    jbox_redraw(&x->b.ob);
    if (x->component)
        x->component->repaint();
}

void kivviewerbox_focuslost(t_kivviewerbox *x, t_object *)
{
    x->focused = 0;
    jbox_redraw(&x->b.ob);
    if (x->component)
        x->component->repaint();
}

// The selected rows' text, as copying gives it.
std::string selectedText(t_kivviewerbox *x)
{
    std::vector<Postrow *> rows;
    if (x->component && x->model) {
        const juce::SparseSet<int> sel = x->component->getList().getSelectedRows();
        // The selection holds row numbers, which are looked up in the model now; a number without
        // a row is left out. The text follows the order of the list.
        for (int i = 0; i < sel.size(); ++i)
            if (Postrow *r = x->model->rowAt(sel[i]))
                rows.push_back(r);
    }
    return rows.empty() ? std::string() : kivwindow_gettext(rows);
}

// Looks through the shown rows only, so output hidden by a filter is neither copied nor deleted
// from the menu. Objects are compared by address and not touched.
std::vector<Postrow *> rowsOf(t_kivviewerbox *x, t_object *o)
{
    std::vector<Postrow *> out;
    if (x->model)
        for (Postrow *r : x->model->shownRows())
            if (r->object == o)
                out.push_back(r);
    return out;
}

void kivviewerbox_contextmenu(t_kivviewerbox *x, Postrow *row, long px, long py)
{
    // A menu needs JUCE's message manager; without one, as when no interface is running, the click
    // is ignored.
    if (!x->showcontextmenu || !juce::MessageManager::getInstanceWithoutCreating())
        return;
    // Taken before the menu opens, so the copy item gives what was selected at the click even if
    // the selection changes meanwhile.
    const std::string selected = selectedText(x);
    const bool alive = row && row->object && postseam_isalive(row->object);
    if (!alive && selected.empty())
        return;
    juce::PopupMenu menu;
    if (alive) {
        // The numbers must agree with the cases below. Items 1 to 5 need a living object, item 10
        // needs selected text.
        menu.addItem(1, postseam_translate("Show This Object"));
        menu.addItem(2, postseam_translate("Select This Object"));
        menu.addItem(3, postseam_translate("Filter By This Object"));
        menu.addItem(4, postseam_translate("Copy All Output By This Object"));
        menu.addItem(5, postseam_translate("Delete All Output By This Object"));
    }
    if (!selected.empty())
        menu.addItem(10, postseam_translate("Copy Selected Text"));
    t_object *o = alive ? row->object : nullptr;
    // Returns at once, and the choice arrives later in the callback. A menu closed without a
    // choice reports 0, which falls to the default case.
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea({int(px), int(py) - 10, 1, 1}),
                       [x, o, row, selected](int choice) {
                           switch (choice) {
                           case 1:
                               object_method(&x->b.ob, sym("revealrow"), row);
                               break;
                           case 2:
                               object_method(&x->b.ob, sym("selectrow"), row);
                               break;
                           case 3:
                               if (x->controller)
                                   object_method(x->controller, sym("filterbyobject"), o);
                               break;
                           case 4:
                               juce::SystemClipboard::copyTextToClipboard(
                                   juce::String::fromUTF8(kivwindow_gettext(rowsOf(x, o)).c_str()));
                               break;
                           case 5:
                               kivwindow_delete(x->console, rowsOf(x, o));
                               break;
                           case 10:
                               juce::SystemClipboard::copyTextToClipboard(
                                   juce::String::fromUTF8(selected.c_str()));
                               break;
                           default:
                               break;
                           }
                       });
}

void kivviewerbox_bang(t_kivviewerbox *x)
{
    postText(x, "bang");
}

// The number goes through an atom, so it is written the same way as a number in a list.
void kivviewerbox_int(t_kivviewerbox *x, t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    postText(x, atomsText(1, &a));
}

void kivviewerbox_float(t_kivviewerbox *x, double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    postText(x, atomsText(1, &a));
}

void kivviewerbox_list(t_kivviewerbox *x, t_symbol *, long argc, t_atom *argv)
{
    postText(x, atomsText(argc, argv));
}

// The message's name comes first, then its arguments after a space: foo with 1 and 2 posts "foo 1
// 2". Without arguments no space is added.
void kivviewerbox_anything(t_kivviewerbox *x, t_symbol *s, long argc, t_atom *argv)
{
    std::string text = s ? s->name : "";
    if (argc > 0)
        text += " " + atomsText(argc, argv);
    postText(x, text);
}

void kivviewerbox_revealrow(t_kivviewerbox *, Postrow *row)
{
    postrow_reveal(row);
}

void kivviewerbox_selectrow(t_kivviewerbox *, Postrow *row)
{
    postrow_select(row);
}

} // namespace

// Stripes follow the position among the shown rows, so they alternate whatever the filters hide.
// Warnings and bugs share a pair: a warning at row 3 takes warnbg2, a plain row at 4 takes
// bgcolor.
void kivviewerbox_background(t_kivviewerbox *x, long row, t_jrgba *c)
{
    const bool odd = row % 2 != 0;
    switch (rowKind(x, row)) {
    case 1:
        *c = odd ? x->errorbg2 : x->errorbg1;
        break;
    case 2:
    case 3:
        *c = odd ? x->warnbg2 : x->warnbg1;
        break;
    default:
        *c = odd ? x->stripe2 : x->bgcolor;
        break;
    }
}

void kivviewerbox_textcolor(t_kivviewerbox *x, long row, t_jrgba *c)
{
    *c = kind_colour(x, row, x->posttext);
}

void kivviewerbox_name_textcolor(t_kivviewerbox *x, long row, t_jrgba *c, t_jrgba *hilite)
{
    *c = kind_colour(x, row, x->postobject);
    // A caller that wants only the normal colour may pass null for the second.
    if (hilite)
        *hilite = x->hilitetext;
}

// May be called more than once: a class already held, or already registered under this name, is
// used again instead of being built twice.
void kivviewerbox_initclass(void)
{
    if (s_class)
        return;
    if (t_kivclass *existing = class_findbyname(sym("box"), sym("kivviewerbox"))) {
        s_class = existing;
        return;
    }
    t_kivclass *c = class_new("kivviewerbox", fm(kivviewerbox_new), fm(kivviewerbox_free),
                              sizeof(t_kivviewerbox), nullptr, A_GIMME, 0);
    // The constructor reads its arguments as a dictionary and gives up without one, so the class
    // must be flagged for that.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    // The console's font comes from its preferences through these
    // attributes.
    jbox_initclass(c, JBOX_FEATURE_FONTATTR);
    // A_CANT marks methods with C arguments of their own, meant for calls from code and not for
    // messages typed in a patch. The inlet messages from bang to anything carry real argument
    // types instead.
    class_addmethod(c, fm(kivviewerbox_paint), "paint", A_CANT, 0);
    class_addmethod(c, fm(kivviewerbox_newpatcherview), "newpatcherview", A_CANT, 0);
    class_addmethod(c, fm(kivviewerbox_patcherview_vis), "patcherview_vis", A_CANT, 0);
    class_addmethod(c, fm(kivviewerbox_freepatcherview), "freepatcherview", A_CANT, 0);
    class_addmethod(c, fm(kivviewerbox_rowdoubleclicked), "rowdoubleclicked", A_CANT, 0);
    class_addmethod(c, fm(kivviewerbox_selectionchanged), "selectionchanged", A_CANT, 0);
    class_addmethod(c, fm(kivviewerbox_background), "background", A_CANT, 0);
    class_addmethod(c, fm(kivviewerbox_textcolor), "textcolor", A_CANT, 0);
    class_addmethod(c, fm(kivviewerbox_name_textcolor), "name_textcolor", A_CANT, 0);
    class_addmethod(c, fm(kivviewerbox_notify), "notify", A_CANT, 0);
    class_addmethod(c, fm(kivviewerbox_showonlyerrors), "showonlyerrors", A_CANT, 0);
    class_addmethod(c, fm(kivviewerbox_classfilter), "classfilter", A_CANT, 0);
    class_addmethod(c, fm(kivviewerbox_patcherfilter), "patcherfilter", A_CANT, 0);
    class_addmethod(c, fm(kivviewerbox_textfilter), "textfilter", A_CANT, 0);
    class_addmethod(c, fm(kivviewerbox_contextmenu), "contextmenu", A_CANT, 0);
    class_addmethod(c, fm(kivviewerbox_tinge), "tinge", A_CANT, 0);
    class_addmethod(c, fm(kivviewerbox_performfilter), "performfilter", A_CANT, 0);
    class_addmethod(c, fm(kivviewerbox_scrolltoend), "scrolltoend", A_CANT, 0);
    class_addmethod(c, fm(kivviewerbox_focusgained), "focusgained", A_CANT, 0);
    class_addmethod(c, fm(kivviewerbox_focuslost), "focuslost", A_CANT, 0);
    class_addmethod(c, fm(kivviewerbox_revealrow), "revealrow", A_CANT, 0);
    class_addmethod(c, fm(kivviewerbox_selectrow), "selectrow", A_CANT, 0);
    class_addmethod(c, fm(kivviewerbox_bang), "bang", 0);
    class_addmethod(c, fm(kivviewerbox_int), "int", A_LONG, 0);
    class_addmethod(c, fm(kivviewerbox_float), "float", A_FLOAT, 0);
    class_addmethod(c, fm(kivviewerbox_list), "list", A_GIMME, 0);
    class_addmethod(c, fm(kivviewerbox_anything), "anything", A_GIMME, 0);

    // Each colour is registered as four float64 values at its field's offset, and the rgba style
    // makes an inspector show it as a colour.
    for (const ColourAttr &a : k_colours) {
        class_addattr(c, attr_offset_array_new(a.name, sym("float64"), 4, 0, nullptr,
                                               fm(jgraphics_attr_setrgba), 0, long(a.offset)));
        class_attr_addattr_parse(c, a.name, "style", sym("symbol"), 0, "rgba");
    }
    // Registered as char, so each of these fields must be one byte wide: the attribute reads and
    // writes directly at the offset.
    for (auto [name, offset] : {std::pair{"focused", offsetof(t_kivviewerbox, focused)},
                                std::pair{"autoscroll", offsetof(t_kivviewerbox, autoscroll)},
                                std::pair{"showcontextmenu", offsetof(t_kivviewerbox, showcontextmenu)},
                                std::pair{"globalkivwindow", offsetof(t_kivviewerbox, globalkivwindow)}})
        class_addattr(c, attr_offset_new(name, sym("char"), 0, nullptr, nullptr, long(offset)));
    class_attr_addattr_parse(c, "patching_rect", "default", sym("float64"), 0, "0. 0. 200. 200.");
    // These defaults agree with the fallbacks in applyFont and in the model's constructor, so they
    // should be changed together.
    class_attr_addattr_parse(c, "fontname", "default", sym("symbol"), 0, "Arial");
    class_attr_addattr_parse(c, "fontname", "save", sym("long"), 0, "1");
    class_attr_addattr_parse(c, "fontsize", "default", sym("float64"), 0, "10.");
    class_attr_addattr_parse(c, "fontsize", "save", sym("long"), 0, "1");
    class_register(sym("box"), c);
    // Set last, so boxes can be made only once the class is complete and registered.
    s_class = c;
}
