// The calendar pop-up: a patcher built at run time and shown by a pop-up
// holder view attached to the patcher view whose toolbar opened it. Two
// tabs choose the month grid or the stream view; the grid asks it for the
// day states and the menu of a day's events.
#include "patcher/frame/calendar/calendarwindow.h"

#include "kernel/seams/app_services.h"
#include "kiv_calendar.h"
#include "kiv_fileformat.h"
#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpopupmenu.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/patcher_load.h"
#include "patcher/frame/frame_seams.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <map>
#include <string>

// The event calendar is the database layer's; the frame's own suites do not
// link it, and there the grid shows no events.
extern "C" t_object *calendar_get(void) __attribute__((weak));

namespace
{

// The signature is lost in this cast, so a method's parameters and the arguments at its call sites
// must be changed together.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// One open pop-up. It frees its patcher and view itself, but only watches ownerview, which belongs
// to the caller. The boxes live in the patcher and may be null if they could not be made. The
// items map menu ids to events of the calendar, which it does not own.
struct t_calendarwindow {
    t_object ob;
    t_object *patcher, *view, *ownerview;
    t_object *grid, *stream;
    t_object *gridtab, *streamtab, *gridlabel, *streamlabel, *gridicon, *streamicon;
    std::map<long, t_datedevent *> *items;
    char closing;
    t_qelem *closeq;
};

t_kivclass *s_class = nullptr;
long s_viewtype = 0; // 0 grid, 1 stream: kept between pop-ups
// At most one pop-up per owner view, keyed by that view. calendarwindow_show adds the entry; it
// has to go as soon as either the pop-up or the owner view does, or a later lookup would find a
// dead pointer.
std::map<t_object *, t_calendarwindow *> s_windows;

// A weak function that was not linked has a null address, hence the test before the call.
t_object *the_calendar()
{
    return calendar_get ? calendar_get() : nullptr;
}

// Starts from mid grey, which remains if the lookup does not fill the colour in.
t_jrgba theme(const char *name)
{
    t_jrgba on{0.5, 0.5, 0.5, 1}, off = on;
    jcolor_getcolor(sym(name), &on, &off);
    return on;
}

// The attribute takes eight numbers: the colour to replace, here opaque black, followed by its
// replacement. For opaque white the list is 0 0 0 1 1 1 1 1.
void remap(t_object *icon, const char *attr, const char *colour)
{
    const t_jrgba to = theme(colour);
    t_atom av[8];
    const double from[4] = {0, 0, 0, 1};
    for (int i = 0; i < 4; i++)
        atom_setfloat(av + i, from[i]);
    atom_setfloat(av + 4, to.red);
    atom_setfloat(av + 5, to.green);
    atom_setfloat(av + 6, to.blue);
    atom_setfloat(av + 7, to.alpha);
    object_attr_setvalueof(icon, sym(attr), 8, av);
}

void label_colour(t_object *label, const char *colour)
{
    if (label)
        jcolor_linkcolor(label, sym(colour), sym("textcolor"));
}

void set_icon(t_object *icon, long on)
{
    if (icon)
        object_method(icon, sym("int"), reinterpret_cast<void *>(on));
}

// Brings the boxes in line with s_viewtype and can be called at any time. With 0 the grid gets
// hidden 0 and the stream hidden 1; with 1 it is the other way round. The stream is null when
// there is no calendar, so each box is tested.
void apply_viewtype(t_calendarwindow *x)
{
    if (x->grid)
        jbox_set_hidden(x->grid, char(s_viewtype));
    if (x->stream)
        jbox_set_hidden(x->stream, char(!s_viewtype));
    set_icon(x->gridicon, s_viewtype == 0);
    set_icon(x->streamicon, s_viewtype == 1);
    label_colour(x->gridlabel, s_viewtype == 0 ? "toolbar_active_unique" : "kivwindow_posttext");
    label_colour(x->streamlabel, s_viewtype == 1 ? "toolbar_active_unique" : "kivwindow_posttext");
}

std::string font_name()
{
    return kivframe::systemFont(11).getTypefaceName().toStdString();
}

// Uses "comment" boxes for the labels if that class is registered and "tarn.text" otherwise; both
// are given the same attributes in make_label.
std::string text_class()
{
    return class_findbyname(sym("box"), sym("comment")) ? "comment" : "tarn.text";
}

// Like the other boxes, it is created as a 1 by 1 box outside the visible area; build moves it
// into place at the end. The text is quoted because it can contain spaces.
t_object *make_label(t_object *patcher, const char *text)
{
    return kivframe::makeBox(patcher, "@kivclass " + text_class() +
                                 " @patching_rect -100 -100 1 1 @fontsize 11 @fontname " +
                                 kivframe::quoted(font_name()) + " @text " + kivframe::quoted(kivframe::tr(text).toStdString()));
}

t_object *make_icon(t_calendarwindow *x, const char *file)
{
    t_object *icon =
        kivframe::makeBox(x->patcher, std::string("@kivclass svgcolor @patching_rect -100 -100 1 1 @filename ") +
                                 file + " @draggable 0 @togglemode 1");
    if (icon) {
        remap(icon, "remap_on", "toolbar_active_unique");
        remap(icon, "remap_off", "kivwindow_posttext");
    }
    return icon;
}

// An invisible click area over a tab. The window is its listener, so clicks arrive in
// calendarwindow_clickscreen_mousedown.
t_object *make_tab(t_calendarwindow *x)
{
    t_object *tab = kivframe::makeBox(x->patcher, "@kivclass clickscreen @patching_rect -100 -100 1 1");
    if (tab)
        object_attr_setobj(tab, sym("listener"), &x->ob);
    return tab;
}

// Makes the patcher, then the view on it, then the boxes. On false the window may be half built;
// the caller frees it, and calendarwindow_free copes with whichever parts are still null.
bool build(t_calendarwindow *x)
{
    t_rect owner{};
    if (patcherview_get_rect(x->ownerview, &owner) != 0)
        owner = t_rect{100, 100, 640, 480};
    const t_jrgba bg = theme("browser_background");
    const std::string title = kivframe::quoted(kivframe::tr("Palette").toStdString());
    // Places the window flush with the owner's right edge, 35 below its top. With the fallback
    // rectangle that is x 100 + 640 - 240 = 500 and y 135. The height of 270 is the 30 of the tab
    // strip plus 240 for the grid or stream.
    t_dictionary *pd = dictionary_sprintf("@defrect %.6f %.6f %.6f %.6f @title %s @bgcolor %.6f %.6f %.6f "
                                          "%.6f @presentation 0 @toolbarvisible 0 "
                                          "@noedit 1",
                                          owner.x + owner.width - 240, owner.y + 35, 240.0, 270.0,
                                          title.c_str(), bg.red, bg.green, bg.blue, bg.alpha);
    if (!pd)
        return false;
    x->patcher = jpatcher_newwindowpatcher(pd, 1, &x->ob);
    if (!x->patcher)
        return false;

    t_dictionary *od = dictionary_sprintf(
        "@followownerview 1 @bordercolor 0.85 0.85 0.85 1.0 @borderthickness 0 @bordercornersize 0 "
        "@candragbackground 0 @toolbaroffset 0 @animationtime 500 @animationgrowpos 1 @positioninsidetoolbar "
        "1 "
        "@followedges 6 ");
    // Entered as a reference, since the view is the caller's and the dictionary is freed below.
    if (od)
        dictionary_appendobject_flags(od, sym("ownerview"), x->ownerview, DICTIONARY_ENTRY_FLAG_REF);
    t_atom va[3];
    atom_setobj(va, x->patcher);
    atom_setsym(va + 1, sym("jpopupholder"));
    atom_setobj(va + 2, od);
    x->view = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("patcherview"), 3, va));
    if (od)
        object_free(od);
    if (!x->view)
        return false;
    object_attr_setobj(x->view, sym("owner"), &x->ob);

    x->gridtab = make_tab(x);
    x->streamtab = make_tab(x);
    x->gridlabel = make_label(x->patcher, "Grid View");
    x->streamlabel = make_label(x->patcher, "Stream View");
    x->gridicon = make_icon(x, "viewbygrid.svg");
    x->streamicon = make_icon(x, "viewbylist.svg");
    x->grid = kivframe::makeBox(x->patcher, "@kivclass calendargrid @patching_rect -100 -100 1 1 @fontname " +
                                       kivframe::quoted(font_name()));
    // The window acts as the grid's model and answers its questions about day states and menus.
    if (x->grid)
        object_attr_setobj(x->grid, sym("model"), &x->ob);
    // The stream view finds the calendar where it is published.
    t_object *calendar = the_calendar();
    // Must be set before the stream box is created, because its constructor fails without a
    // published calendar and its data model reads this symbol once.
    sym("##calhack##")->thing = calendar;
    x->stream =
        calendar ? kivframe::makeBox(x->patcher, "@kivclass calendarstream @patching_rect -100 -100 1 1") : nullptr;
    if (x->stream)
        object_attr_setobj(x->stream, sym("calendar"), calendar);
    // Done before the view becomes visible, so that grid and stream are not both shown for a
    // moment.
    apply_viewtype(x);

    object_method(x->view, sym("vis"));
    object_attr_setlong(x->view, sym("locked"), 1);
    // From here on the view's "free" reaches calendarwindow_notify, which clears the pointer and
    // prevents a second free.
    object_attach_byptr(&x->ob, x->view);
    kivframe::placeBox(x->grid, 0, 30, 240, 240);
    kivframe::placeBox(x->stream, 0, 30, 240, 240);
    kivframe::placeBox(x->gridlabel, 22, 6, 98, 24);
    kivframe::placeBox(x->streamlabel, 142, 6, 98, 24);
    kivframe::placeBox(x->gridicon, 7, 10, 12, 12);
    kivframe::placeBox(x->streamicon, 127, 10, 12, 12);
    // The two click areas split the 240 wide strip in halves of 120, each covering its own icon
    // and label.
    kivframe::placeBox(x->gridtab, 0, 0, 120, 30);
    kivframe::placeBox(x->streamtab, 120, 0, 120, 30);
    return true;
}

// Click screens are added to and removed from the top view, so both sides must find it through
// this function. A view without a top view stands for itself.
t_object *root_view(t_object *view)
{
    t_object *top = view ? object_attr_getobj(view, sym("topview")) : nullptr;
    return top ? top : view;
}

void close_window(t_calendarwindow *x)
{
    object_free(&x->ob);
}

void calendarwindow_dofree(t_calendarwindow *x)
{
    close_window(x);
}

// Closing from inside a click of the owner's frame: the click screen that
// reports it goes with the pop-up, so the pop-up goes after the click.
void close_later(t_calendarwindow *x)
{
    // Nothing is queued once the window is being freed, as closeq is then already gone.
    if (!x->closing && x->closeq)
        qelem_set(x->closeq);
}

void calendarwindow_free(t_calendarwindow *x)
{
    // Set first, because freeing the view and patcher can send notifications back here; the flag
    // keeps close_later away from the freed queue element.
    x->closing = 1;
    if (x->closeq)
        qelem_free(x->closeq);
    // Null when the owner view went first; calendarwindow_notify has then already detached and
    // removed the map entry.
    if (x->ownerview) {
        if (t_object *root = root_view(x->ownerview))
            object_method(root, sym("removeclickscreen"));
        object_detach_byptr(&x->ob, x->ownerview);
        auto it = s_windows.find(x->ownerview);
        // The entry is erased only if it is this window's own, since a window whose build failed
        // was never entered.
        if (it != s_windows.end() && it->second == x)
            s_windows.erase(it);
    }
    if (x->view) {
        // Detached before being freed, so the window is not notified about a free it performs
        // itself. The view goes before the patcher it shows.
        object_detach_byptr(&x->ob, x->view);
        object_free(x->view);
        x->view = nullptr;
    }
    if (x->patcher) {
        object_detach_byptr(&x->ob, x->patcher);
        object_free(x->patcher);
        x->patcher = nullptr;
    }
    delete x->items;
}

// The state is 0 unless the calendar sets it, so without a calendar every day looks empty.
void calendarwindow_getdaystate(t_calendarwindow *, long year, long month, long day, long *state)
{
    if (!state)
        return;
    *state = 0;
    if (t_object *c = the_calendar())
        object_method(c, sym("getdaystate"), reinterpret_cast<void *>(year), reinterpret_cast<void *>(month),
                      reinterpret_cast<void *>(day), state);
}

// Builds the menu for one day, grouped by kind in the order of k_kinds. The result stays null if
// there is nothing to show; otherwise the menu is left to the caller, who reports the choice
// through calendarwindow_menuresult.
void calendarwindow_calendarmenu(t_calendarwindow *x, t_datetime *date, t_jpopupmenu **out)
{
    if (!out)
        return;
    *out = nullptr;
    // Cleared before any early return, so that ids from an earlier menu can no longer open a file.
    x->items->clear();
    t_object *c = the_calendar();
    if (!c || !date)
        return;
    long count = 0;
    t_datedevent **events = nullptr;
    object_method(c, sym("getdayevents"), reinterpret_cast<void *>(long(date->year)),
                  reinterpret_cast<void *>(long(date->month)), reinterpret_cast<void *>(long(date->day)),
                  &count, &events);
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu)
        return;
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    jpopupmenu_setheadercolor(menu, theme("calendar_menu_header"));
    static const struct {
        const char *kind, *header;
    } k_kinds[] = {{"completed_lesson", "Completed Lessons"},
                   {"lesson", "Lessons"},
                   {"document", "Documents"},
                   {"project", "Projects"},
                   {"helpfile", "Help Files"}};
    // Ids run on across the groups, and headers take none: two lessons and one document get 1, 2
    // and 3. Id 0 is never used, so calendarwindow_menuresult ignores it.
    long id = 1;
    const t_jrgba success = theme("calendar_success");
    for (const auto &k : k_kinds) {
        bool header = false;
        for (long i = 0; i < count; i++) {
            t_datedevent *e = events[i];
            if (!e || e->kind != sym(k.kind))
                continue;
            // The header is added with the first matching event, so kinds without events leave no
            // empty heading.
            if (!header) {
                jpopupmenu_addheader(menu, kivframe::tr(k.header).toRawUTF8());
                header = true;
            }
            const bool completed = !std::string(k.kind).compare("completed_lesson");
            jpopupmenu_additem(menu, id, e->name ? string_getptr(e->name) : "",
                               completed ? &success : nullptr, 0, 0, nullptr);
            (*x->items)[id++] = e;
        }
    }
    // Also reached when the day has events but none of a listed kind. The menu was not handed out
    // yet, so it is destroyed here.
    if (x->items->empty()) {
        jpopupmenu_destroy(menu);
        return;
    }
    *out = menu;
}

// Takes the id given out by the last calendarwindow_calendarmenu call. Unknown ids, and events
// without a path, do nothing.
void calendarwindow_menuresult(t_calendarwindow *x, long id)
{
    auto it = x->items->find(id);
    if (it == x->items->end() || !it->second || !it->second->pathname)
        return;
    t_datedevent *e = it->second;
    t_fourcc type = 0;
    fileformat_symtofiletype(e->type, &type);
    int16_t folder = 0;
    char file[MAX_PATH_CHARS];
    if (path_frompathname(string_getptr(e->pathname), &folder, file) == 0)
        app_recent_openfile(file, folder, type);
}

void calendarwindow_clickscreen_mousedown(t_calendarwindow *x, t_object *screen, t_object *, t_pt *, long)
{
    // A click on the tab that is already active changes nothing and returns before the boxes are
    // touched. The choice is shared, so the next pop-up opens with it.
    if (screen == x->gridtab && s_viewtype == 1)
        s_viewtype = 0;
    else if (screen == x->streamtab && s_viewtype == 0)
        s_viewtype = 1;
    else
        return;
    apply_viewtype(x);
}

void calendarwindow_clickinscreen(t_calendarwindow *x)
{
    close_later(x);
}

// The data of "attr_modified" is the attribute object, which is asked for its name; null data
// gives null and matches no attribute.
t_symbol *attr_name(void *data)
{
    return data ? static_cast<t_symbol *>(object_method(static_cast<t_object *>(data), sym("getname")))
                : nullptr;
}

t_kiv_err calendarwindow_notify(t_calendarwindow *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    // Fields such as view can be null, and a null sender would compare equal to them.
    if (!sender)
        return 0;
    if (sender == x->ownerview) {
        if (msg == sym("free")) {
            // The view is going: nothing more is asked of it.
            object_detach_byptr(&x->ob, x->ownerview);
            // Erased while ownerview still holds the key. Once it is null, calendarwindow_free
            // skips its own erase.
            s_windows.erase(x->ownerview);
            x->ownerview = nullptr;
            close_later(x);
        } else if (msg == sym("attr_modified") && attr_name(data) == sym("locked")) {
            // Locking or unlocking the owner's patcher closes the pop-up.
            close_later(x);
        }
    } else if (sender == x->view && msg == sym("free")) {
        x->view = nullptr;
    } else if (sender == x->patcher && msg == sym("free")) {
        // The view is forgotten together with its patcher, so that calendarwindow_free touches
        // neither.
        x->patcher = nullptr;
        x->view = nullptr;
    }
    return 0;
}

// Makes only an empty window; build fills it in. All pointers are cleared here because
// calendarwindow_free decides by them what to release.
void *calendarwindow_new(t_symbol *, long argc, t_atom *argv)
{
    if (!s_class)
        return nullptr;
    auto *x = static_cast<t_calendarwindow *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->patcher = x->view = x->grid = x->stream = nullptr;
    x->gridtab = x->streamtab = x->gridlabel = x->streamlabel = x->gridicon = x->streamicon = nullptr;
    x->items = new std::map<long, t_datedevent *>;
    x->closing = 0;
    x->closeq = qelem_new(x, fm(calendarwindow_dofree));
    x->ownerview =
        argc > 0 && atom_gettype(argv) == A_OBJ ? static_cast<t_object *>(atom_getobj(argv)) : nullptr;
    return x;
}

} // namespace

long calendarwindow_isshowing(t_object *patcherview)
{
    return patcherview && s_windows.count(patcherview) ? 1 : 0;
}

// Works as a toggle: a second call for the same view closes the pop-up. Returns 1 if one was
// opened, and 0 if it was closed or could not be made.
long calendarwindow_show(t_object *patcherview)
{
    if (!patcherview)
        return 0;
    if (auto it = s_windows.find(patcherview); it != s_windows.end()) {
        close_window(it->second);
        return 0;
    }
    calendarwindow_initclass();
    t_atom a;
    atom_setobj(&a, patcherview);
    auto *x = static_cast<t_calendarwindow *>(object_new_typed(sym("box"), sym("calendarwindow"), 1, &a));
    if (!x)
        return 0;
    if (!build(x)) {
        object_free(&x->ob);
        return 0;
    }
    // Follows the owner view from here on, for its "free" and its "locked" attribute. Registration
    // waits until build has succeeded, so a failed window never shows up in the map.
    object_attach_byptr(&x->ob, patcherview);
    s_windows[patcherview] = x;
    if (t_object *root = root_view(patcherview))
        object_method(root, sym("addclickscreen"), &x->ob, reinterpret_cast<void *>(1L),
                      reinterpret_cast<void *>(1L), reinterpret_cast<void *>(1L),
                      reinterpret_cast<void *>(1L));
    return 1;
}

// The grid and stream classes are set up before the guard, because build creates boxes of both by
// name. It is called on each opening, and the later calls find the class already there.
void calendarwindow_initclass(void)
{
    calendargrid_initclass();
    calendarstream_initclass();
    if (s_class)
        return;
    if (t_kivclass *existing = class_findbyname(sym("box"), sym("calendarwindow"))) {
        s_class = existing;
        return;
    }
    t_kivclass *c = class_new("calendarwindow", fm(calendarwindow_new), fm(calendarwindow_free),
                              long(sizeof(t_calendarwindow)), nullptr, A_GIMME, 0);
    class_addmethod(c, fm(calendarwindow_getdaystate), "getdaystate", A_CANT, 0);
    class_addmethod(c, fm(calendarwindow_calendarmenu), "calendarmenu", A_CANT, 0);
    class_addmethod(c, fm(calendarwindow_menuresult), "menuresult", A_CANT, 0);
    class_addmethod(c, fm(calendarwindow_clickscreen_mousedown), "clickscreen_mousedown", A_CANT, 0);
    class_addmethod(c, fm(calendarwindow_clickinscreen), "clickinscreen", 0);
    class_addmethod(c, fm(calendarwindow_notify), "notify", A_CANT, 0);
    class_register(sym("box"), c);
    s_class = c;
}
