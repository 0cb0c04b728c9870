/*
 * Runs a search panel laid over the left of a patcher window's canvas, where the items of one
 * category are filtered by tabs, listed and dragged into the patcher. Opening it ties together a
 * category owner, a model and a private patcher whose boxes are the controls. A chosen tab sets
 * the query and typed text sets the search text; both go to the model, whose "results" notice
 * brings back a dictionary that the list reads row by row through messages to the browser. A table
 * keyed by canvas view finds the open panel, and a copy of each category's last query outlives it.
 * Dismissals from inside a message or notice are deferred through a queue element.
 */
#include "patcher/frame/filebrowser/patcherbrowser.h"

#include "patcher/frame/PatcherFrameComponent.h"
#include "patcher/frame/PatcherToolbarComponent.h"
#include "patcher/frame/filebrowser/results.h"
#include "patcher/frame/frame_seams.h"

#include "kiv_browsersearch.h"
#include "kiv_charset.h"
#include "kiv_jbox.h"
#include "kiv_jdrag.h"
#include "kiv_jgraphics.h"
#include "kiv_jpatchline.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/patcher_load.h"

#include "ui/windows/ClearableTextEditor.h"
#include "ui/windows/keyboard_focus.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// The category owners are the browser library's; the frame's own suites do
// not link it, and there no category has an owner.
extern "C" t_object *categoryowner_lookup(t_symbol *category, t_symbol *classnamespace) __attribute__((weak));

// The state of one panel. `target` is the canvas view it was opened on; `patcher` and `view` are
// the panel's own. The boxes belong to `patcher` and go with it. The browser frees `query`,
// `tabs`, `model` and `savedselection`, holds a reference on `resultsdict`, and never frees
// `owner`.
struct t_patcherbrowser {
    t_object ob;
    t_object *patcher, *view, *target;
    t_object *label, *results, *filtertabs, *search, *details;
    t_symbol *category, *searchtext;
    t_object *divider;
    t_symbol *classnamespace;
    t_object *listener;
    t_object *gridlabel, *gridicon, *gridarea, *listlabel, *listicon, *listarea;
    t_dictionary *resultsdict, *query;
    t_object *owner;
    t_dictionary *tabs;
    long defaulttab;
    // Rows selected before a switch between grid and list, kept until the new results box reports
    // its refresh. It is a pointer because the struct comes from object_alloc, which runs no C++
    // constructors.
    std::vector<t_atom_long> *savedselection;
    // `subcategory` is the one now shown. `pendingsubcategory` is handed from restore_tab to the
    // next tabs_itemselected; -1 means that none is waiting.
    long subcategory, pendingsubcategory;
    // `shrunk` is set when a drag starts and is never cleared, since the panel is freed after the
    // drag. `submenuopen` holds off dismissal while a tab's pop-up menu is up.
    char shrunk, switchrow, submenuopen;
    t_object *model;
    t_qelem *freeq, *handoffq;
    class PanelFollower *follower;
    // Set at the start of browser_free, so that a menu choice that arrives afterwards is dropped.
    char freeing;
};

namespace
{

// The step through `void (*)()` is the generic form that lets GCC accept a cast between unrelated
// function types without a warning. The stored pointer still has to be called with the function's
// real arguments.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Untyped messages take their arguments at pointer width, so an integer is widened first. A row of
// -1 keeps its sign on the way.
void *arg(long v)
{
    return reinterpret_cast<void *>(intptr_t(v));
}

t_kivclass *s_class = nullptr, *s_dragger = nullptr, *s_search = nullptr;

// Which browser is open on which canvas view. The entries are borrowed pointers: browser_free has
// to erase its own, or patcherbrowser_visiblefortarget would return a freed object.
std::map<t_object *, t_patcherbrowser *> &instances()
{
    static std::map<t_object *, t_patcherbrowser *> table;
    return table;
}

// Copies of query dictionaries by "patcherbrowser_<category>_selectedtab",
// for the life of the run.
t_dictionary *savedtabs()
{
    static t_dictionary *d = dictionary_new();
    return d;
}

// An "attr_modified" notice carries the attribute object, which is asked for its name. Null data
// gives null, which matches none of the names compared with it.
t_symbol *attr_name(void *data)
{
    return data ? static_cast<t_symbol *>(object_method(static_cast<t_object *>(data), sym("getname")))
                : nullptr;
}

// A null object answers nothing, so callers can pass `x->owner` unchecked and need no second test
// before sending the message.
bool answers(t_object *o, const char *message)
{
    return o && zgetfn(o, sym(message));
}

// Null stands both for a missing owner and for an owner without the attribute, so each caller
// supplies its own fallback.
t_symbol *owner_sym(t_patcherbrowser *x, const char *attr)
{
    return x->owner && object_attr_get(x->owner, sym(attr)) ? object_attr_getsym(x->owner, sym(attr))
                                                            : nullptr;
}

// A missing attribute reads as 0, which the layout takes as "no details area" for `detailsheight`.
long owner_long(t_patcherbrowser *x, const char *attr)
{
    return x->owner && object_attr_get(x->owner, sym(attr)) ? long(object_attr_getlong(x->owner, sym(attr)))
                                                            : 0;
}

// A box is the container placed in the patcher; the object held inside it is the one that takes
// messages and attributes such as "refresh" or `selected`.
t_object *held(t_object *box)
{
    return box ? jbox_get_object(box) : nullptr;
}

void set_text(t_object *box, t_symbol *text)
{
    if (!box)
        return;
    if (jbox_get_textfield(box))
        jbox_settext(box, text ? text->name : "");
}

// The dictionary of one result row, or null when there are no results, the row is negative or past
// the end, or the entry isn't an object. It is borrowed from `resultsdict`, so it must not be kept
// past the next "results" notice.
t_dictionary *row_of(t_patcherbrowser *x, long row)
{
    if (!x->resultsdict || row < 0)
        return nullptr;
    long n = 0;
    t_atom *av = nullptr;
    if (dictionary_getatoms(x->resultsdict, sym("results"), &n, &av) != 0 || row >= n ||
        atom_gettype(av + row) != A_OBJ)
        return nullptr;
    return reinterpret_cast<t_dictionary *>(atom_getobj(av + row));
}

// Accepts a null dictionary, so the result of row_of can be passed straight in.
t_symbol *row_sym(t_dictionary *d, const char *key)
{
    t_symbol *s = nullptr;
    if (!d || dictionary_getsym(d, sym(key), &s) != 0)
        return nullptr;
    return s;
}

long rows_of(t_patcherbrowser *x)
{
    long n = 0;
    t_atom *av = nullptr;
    if (x->resultsdict)
        dictionary_getatoms(x->resultsdict, sym("results"), &n, &av);
    return n;
}

// The tabs of the tabs dictionary, each a dictionary.
std::vector<t_dictionary *> tabs_of(t_patcherbrowser *x)
{
    // An entry that isn't an object is kept as null, so that index i here is still row i of the
    // tab list.
    std::vector<t_dictionary *> out;
    long n = 0;
    t_atom *av = nullptr;
    if (x->tabs && dictionary_getatoms(x->tabs, sym("tabs"), &n, &av) == 0)
        for (long i = 0; i < n; i++)
            out.push_back(atom_gettype(av + i) == A_OBJ
                              ? reinterpret_cast<t_dictionary *>(atom_getobj(av + i))
                              : nullptr);
    return out;
}

// The position in this list is the subcategory number that tab_update passes to the owner. Number
// 0 is the default, for which tabs_getitem shows the tab's label alone.
std::vector<t_symbol *> subcategories_of(t_dictionary *tab)
{
    std::vector<t_symbol *> out;
    long n = 0;
    t_atom *av = nullptr;
    if (tab && dictionary_getatoms(tab, sym("subcategories"), &n, &av) == 0)
        for (long i = 0; i < n; i++)
            out.push_back(atom_getsym(av + i));
    return out;
}

// The label may be stored as a string or as a symbol; the string is tried first. Either way the
// result is an interned symbol, so labels can be compared by pointer.
t_symbol *tab_label(t_dictionary *tab)
{
    const char *s = nullptr;
    if (tab && dictionary_getstring(tab, sym("label"), &s) == 0 && s)
        return sym(s);
    return row_sym(tab, "label");
}

void colour_of(const char *name, t_jrgba *c)
{
    jcolor_getcolor(sym(name), c, nullptr);
}

// ---------------------------------------------------------------- queries

void send_query(t_patcherbrowser *x)
{
    // A missing query is only logged. Text, category and namespace still go to the model, just
    // without the `extra` entry.
    if (!x->query)
        cpost("SENDQUERY NOGOOD\n");
    if (!x->model)
        return;
    // A dictionary for this one message. The query goes in as a clone because an appended
    // dictionary belongs to its container, and freeing `d` below would otherwise take `x->query`
    // with it.
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, sym("text"), x->searchtext);
    dictionary_appendsym(d, sym("category"), x->category);
    dictionary_appendsym(d, sym("classnamespace"), x->classnamespace);
    if (x->query)
        dictionary_appenddictionary(d, sym("extra"),
                                    reinterpret_cast<t_object *>(dictionary_clone(x->query)));
    object_method(x->model, sym("query"), d);
    object_free(d);
}

// Keeps a copy of the current query for the category, to be found by restore_tab when the panel is
// next opened. Without a query the earlier copy stays.
void save_tab(t_patcherbrowser *x)
{
    if (!x->query) {
        cpost("NOGOOD!\n");
        return;
    }
    // For the category `browser_audio` the key is `patcherbrowser_browser_audio_selectedtab`.
    // restore_tab has to build it in exactly the same way; a name too long for the buffer is cut
    // at the same place in both.
    char key[512];
    std::snprintf(key, sizeof key, "patcherbrowser_%s_%s", x->category->name, "selectedtab");
    if (dictionary_hasentry(savedtabs(), sym(key)))
        dictionary_deleteentry(savedtabs(), sym(key));
    dictionary_appenddictionary(savedtabs(), sym(key),
                                reinterpret_cast<t_object *>(dictionary_clone(x->query)));
}

// Takes over `d`, which may be null, and frees the query it replaces. The current query itself
// must therefore not be passed back in.
void set_query(t_patcherbrowser *x, t_dictionary *d)
{
    if (x->query)
        object_free(x->query);
    x->query = d;
}

// The common path for a clicked tab and a submenu choice: the owner turns the two numbers into a
// query dictionary, which is stored, remembered for the category and sent.
void tab_update(t_patcherbrowser *x, long tab, long sub)
{
    // tabs_getitem puts the subcategory's name into the text of the selected row, so a change of
    // number has to redraw that row.
    if (sub != x->subcategory) {
        x->subcategory = sub;
        if (t_object *tabs = held(x->filtertabs))
            object_method(tabs, sym("repaintrow"), arg(tab));
    }
    // Stays null when the owner has no such method; the search then runs on text and category
    // alone.
    t_dictionary *d = nullptr;
    if (answers(x->owner, "ouc_dictionary"))
        object_method(x->owner, sym("ouc_dictionary"), arg(tab), arg(sub), &d);
    set_query(x, d);
    save_tab(x);
    send_query(x);
}

// Selects the tab saved for this category. False means that nothing was saved or that no tab has
// the saved label, and initquery then falls back to the first tab. No query is sent here: the new
// selection is left to lead to tabs_itemselected.
bool restore_tab(t_patcherbrowser *x)
{
    char key[512];
    std::snprintf(key, sizeof key, "patcherbrowser_%s_%s", x->category->name, "selectedtab");
    t_object *entry = nullptr;
    if (dictionary_getdictionary(savedtabs(), sym(key), &entry) != 0 || !entry)
        return false;
    auto *saved = reinterpret_cast<t_dictionary *>(entry);
    // The field is filled through its "set" message, which raises no "searchtext" notice, so
    // restoring the text doesn't start a search of its own.
    if (t_symbol *filter = row_sym(saved, "filter")) {
        x->searchtext = filter;
        if (t_object *s = held(x->search)) {
            t_atom a;
            atom_setsym(&a, filter);
            object_method_typed(s, sym("set"), 1, &a, nullptr);
        }
    }
    const char *category = nullptr;
    t_symbol *cat = nullptr;
    if (dictionary_getstring(saved, sym("category"), &category) == 0 && category)
        cat = sym(category);
    else
        cat = row_sym(saved, "category");
    if (!cat)
        return false;
    const std::vector<t_dictionary *> tabs = tabs_of(x);
    for (size_t t = 0; t < tabs.size(); t++) {
        if (tab_label(tabs[t]) != cat)
            continue;
        long sub = 0;
        // The search starts at 1 because 0 is already the default. With subcategories A, B and C,
        // a saved C gives 2; a saved A, or a name that is no longer there, gives 0.
        if (t_symbol *want = row_sym(saved, "subcategory")) {
            const std::vector<t_symbol *> subs = subcategories_of(tabs[t]);
            for (size_t i = 1; i < subs.size(); i++)
                if (subs[i] == want)
                    sub = long(i);
        }
        // Has to be set before the selection changes, because tabs_itemselected reads and clears
        // it.
        x->pendingsubcategory = sub;
        t_atom a;
        atom_setlong(&a, long(t));
        object_attr_setvalueof(held(x->filtertabs), sym("selected"), 1, &a);
        return true;
    }
    return false;
}

// Asks the owner for a fresh tabs dictionary, which belongs to the browser from then on, and has
// the tab list read its rows again.
void read_tabs(t_patcherbrowser *x)
{
    if (x->tabs)
        object_free(x->tabs);
    // Cleared before the owner is asked, so that an owner without tabs leaves null here and not
    // the freed pointer.
    x->tabs = nullptr;
    if (answers(x->owner, "filtertab"))
        object_method(x->owner, sym("filtertab"), &x->tabs);
    t_atom_long def = 0;
    if (x->tabs)
        dictionary_getlong(x->tabs, sym("defaultvalue"), &def);
    x->defaulttab = long(def);
    if (t_object *tabs = held(x->filtertabs))
        object_method(tabs, sym("refresh"));
}

// Starts the first search of a panel. With a tab list the selection brings the query about;
// without one the owner is asked directly for tab 0, subcategory 0.
void initquery(t_patcherbrowser *x)
{
    if (t_object *tabs = held(x->filtertabs)) {
        if (!restore_tab(x)) {
            t_atom a;
            atom_setlong(&a, 0);
            object_attr_setvalueof(tabs, sym("selected"), 1, &a);
        }
        return;
    }
    t_dictionary *d = nullptr;
    if (answers(x->owner, "ouc_dictionary"))
        object_method(x->owner, sym("ouc_dictionary"), arg(0), arg(0), &d);
    set_query(x, d);
    send_query(x);
}

// Reads the tabs again and keeps the selected row number where it still exists. With row 4
// selected, six new tabs keep 4, while three new tabs go back to 0.
void updatefiltertabs(t_patcherbrowser *x)
{
    t_object *tabs = held(x->filtertabs);
    long old = 0;
    if (tabs) {
        long n = 0;
        t_atom *av = nullptr;
        object_attr_getvalueof(tabs, sym("selected"), &n, &av);
        if (n > 0)
            old = long(atom_getlong(av));
        // The attribute call allocates the atoms, and the caller has to free them.
        if (av)
            sysmem_freeptr(av);
    }
    read_tabs(x);
    if (tabs) {
        t_atom a;
        atom_setlong(&a, old < long(tabs_of(x).size()) ? old : 0);
        object_attr_setvalueof(tabs, sym("selected"), 1, &a);
    }
}

// ---------------------------------------------------------------- layout

t_symbol *results_class(t_patcherbrowser *x)
{
    // An owner that names no class, or an empty one, gets the plain list.
    t_symbol *c = owner_sym(x, "results_classname");
    return c && *c->name ? c : sym("results");
}

void build_results(t_patcherbrowser *x)
{
    // `wanted` is what the owner asked for and `classname` what can be made. The tab list further
    // down depends on `wanted`, so a list standing in for the grid still comes without tabs.
    t_symbol *wanted = results_class(x), *classname = wanted;
    // The grid's class is made elsewhere: while it is missing the grid view
    // shows the rows as a list over the whole width.
    if (!class_findbyname(sym("box"), classname))
        classname = sym("results");
    t_jrgba bg{};
    colour_of("browser_background", &bg);
    t_symbol *kind = owner_sym(x, "kind");
    // The boxes are given their controller by name, so the symbol has to point at this browser
    // while they are made. It is cleared again at the end of the function.
    sym("__patcherbrowser__")->thing = reinterpret_cast<t_object *>(&x->ob);
    char text[1024];
    std::snprintf(
        text, sizeof text,
        "@kivclass %s @controllername %s @kind %s @fontsize 11 @fontname %s @patching_rect 10 10 10 10 "
        "@multiselect %ld @bgcolor %.2f %.2f %.2f %.2f",
        classname->name, "__patcherbrowser__",
        kivframe::quoted(kind && *kind->name ? kind->name : "none").c_str(),
        kivframe::quoted(systemfontname()).c_str(), owner_long(x, "multiselect"), bg.red, bg.green, bg.blue,
        bg.alpha);
    x->results = kivframe::makeBox(x->patcher, text);
    // The attachment brings the "results_refreshed" notice, on which browser_notify puts a
    // remembered selection back.
    if (x->results) {
        if (answers(x->owner, "results_customize"))
            object_method(x->owner, sym("results_customize"), x->results);
        object_attach_byptr(&x->ob, held(x->results));
    }
    // The tab list is a second `results` box whose `filtertab` prefix sends its requests to the
    // tabs_ functions. An owner with a `filtertab_layout` method fills that column itself.
    if (wanted == sym("results") && !answers(x->owner, "filtertab_layout")) {
        std::snprintf(
            text, sizeof text,
            "@kivclass results @controllername %s @fontsize 11 @fontname %s @patching_rect 10 10 10 10 "
            "@prefix filtertab",
            "__patcherbrowser__", kivframe::quoted(systemfontname()).c_str());
        x->filtertabs = kivframe::makeBox(x->patcher, text);
    }
    // Unbound once the boxes exist, so that the shared name doesn't go on pointing at a browser
    // that may be freed.
    sym("__patcherbrowser__")->thing = nullptr;
}

// The owner's layout methods are called directly, as the owners expect.
void call_layout(t_patcherbrowser *x, const char *name, t_rect *r)
{
    using fn = void (*)(t_object *, t_object *, t_object *, t_object *, t_rect *);
    // The callers test that the owner has the method first, since a null function would be called
    // here. The rectangle works both ways: the owner may change it, and layout reads `y` back
    // after `option_layout`.
    reinterpret_cast<fn>(reinterpret_cast<void (*)()>(zgetfn(x->owner, sym(name))))(x->owner, &x->ob,
                                                                                    x->patcher, x->view, r);
}

juce::Component *panel_component(t_patcherbrowser *x)
{
    return kivframe::viewComponent(x->view);
}

// Places every box from the panel's present size, so it has to run after each change of size and
// after boxes are remade. In a panel of 420 by 600 with neither switch nor details, the tabs take
// x 5 to 120 and the results start at x 120, 300 wide and 569 high from y 31.
void layout(t_patcherbrowser *x)
{
    juce::Component *panel = panel_component(x);
    const double w = panel ? panel->getWidth() : 0, h = panel ? panel->getHeight() : 0;
    const double D = double(owner_long(x, "detailsheight"));
    // The switch between grid and list takes 24 pixels from y 31, which moves the content down to
    // 55.
    double top = x->switchrow ? 55 : 31;
    // The content starts 29 below wherever the owner leaves the rectangle: an unchanged y of 30
    // gives 59, and 54 gives 83.
    if (x->owner && zgetfn(x->owner, sym("option_layout"))) {
        t_rect r{0, x->switchrow ? 54.0 : 30.0, 240, 28};
        call_layout(x, "option_layout", &r);
        top = r.y + 29;
    }
    if (t_symbol *label = owner_sym(x, "label"))
        set_text(x->label, label);
    kivframe::placeBox(x->label, 5, 3, 70, 20);
    kivframe::placeBox(x->search, 94, 3, w - 97, 22);
    // With details 80 high in a panel of 600 and a top of 31, the results get 479 and end at 510.
    // The divider is at 519 and the details start at 520.
    const double H = D ? h - (D + 10) - top : h - top;
    if (x->filtertabs)
        kivframe::placeBox(x->filtertabs, 5, top, 115, H);
    else if (x->owner && zgetfn(x->owner, sym("filtertab_layout"))) {
        t_rect r{5, top, 115, H};
        call_layout(x, "filtertab_layout", &r);
    }
    if (results_class(x) == sym("results"))
        kivframe::placeBox(x->results, 120, top, w - 120, H);
    else
        kivframe::placeBox(x->results, 0, top, w, H);
    if (D) {
        kivframe::placeBox(x->details, 5, h - D, w - 10, D);
        kivframe::placeBox(x->divider, 5, h - D - 1, w - 10, 1);
    } else {
        // Without details the two boxes are parked outside the visible area, and so need no
        // separate hidden state.
        kivframe::placeBox(x->details, -100, -100, 10, 10);
        kivframe::placeBox(x->divider, -100, -100, 1, 1);
    }
    // Set only when build_panel made the switch. Each click area spans its icon and label, so a
    // click on either one counts.
    if (x->gridarea) {
        kivframe::placeBox(x->gridlabel, 22, 31, 98, 24);
        kivframe::placeBox(x->listlabel, 142, 31, 98, 24);
        kivframe::placeBox(x->gridicon, 7, 36, 12, 12);
        kivframe::placeBox(x->listicon, 127, 36, 12, 12);
        kivframe::placeBox(x->gridarea, 0, 31, 120, 24);
        kivframe::placeBox(x->listarea, 120, 31, 120, 24);
    }
}

// Colours the active half of the switch and dims the other; `list` says which of the two is
// active.
void show_switch(t_patcherbrowser *x, bool list)
{
    auto colour = [](t_object *label, const char *name) {
        if (t_object *o = held(label))
            jcolor_linkcolor(o, sym(name), sym("textcolor"));
    };
    colour(list ? x->listlabel : x->gridlabel, "toolbar_active_unique");
    colour(list ? x->gridlabel : x->listlabel, "kivwindow_posttext");
    if (t_object *o = held(list ? x->listicon : x->gridicon))
        object_method(o, sym("int"), arg(1));
    if (t_object *o = held(list ? x->gridicon : x->listicon))
        object_method(o, sym("int"), arg(0));
}

// Changes between grid and list by remaking the results box, and the tab list with it, since the
// two views use different box classes.
void switch_view(t_patcherbrowser *x, bool list)
{
    if (!x->owner || !x->patcher)
        return;
    // The owner's attribute holds the current view. It has to be set before build_results and
    // layout, which both ask results_class for it.
    object_attr_setsym(x->owner, sym("results_classname"), sym(list ? "results" : "photogrid"));
    if (list && answers(x->owner, "close"))
        object_method(x->owner, sym("close"));
    show_switch(x, list);
    // The new box has no rows yet, so the selection can't be set on it here; it waits for the
    // "results_refreshed" notice.
    x->savedselection->clear();
    if (t_object *r = held(x->results)) {
        long n = 0;
        t_atom *av = nullptr;
        object_attr_getvalueof(r, sym("selected"), &n, &av);
        for (long i = 0; i < n; i++)
            x->savedselection->push_back(atom_getlong(av + i));
        if (av)
            sysmem_freeptr(av);
        object_detach_byptr(&x->ob, r);
    }
    // Both pointers are cleared because build_results makes no tab list for the grid. A stale
    // `filtertabs` would otherwise be laid out and sent messages.
    for (t_object **box : {&x->results, &x->filtertabs})
        if (*box) {
            object_free(*box);
            *box = nullptr;
        }
    build_results(x);
    layout(x);
    // What the boxes that went had drawn goes with them.
    if (juce::Component *panel = panel_component(x))
        panel->repaint();
    // With tabs, selecting the first one leads to the query. The grid has none, so the present
    // query is sent again to fill it.
    if (x->filtertabs) {
        read_tabs(x);
        t_atom a;
        atom_setlong(&a, 0);
        object_attr_setvalueof(held(x->filtertabs), sym("selected"), 1, &a);
    } else {
        send_query(x);
    }
}

// ---------------------------------------------------------------- freeing

void browser_free(t_patcherbrowser *x);

// Leaves the free to the queue element, because the callers run inside messages and notices that
// the browser is still handling. Once browser_free has begun, the element is null and a further
// request does nothing.
void free_later(t_patcherbrowser *x)
{
    if (x->freeq)
        qelem_set(x->freeq);
}

// Puts a click screen over the frame, so that a click beside the panel arrives as "clickinscreen"
// and dismisses it; 0 takes the screen away again.
void enableclickscreen(t_patcherbrowser *x, long on)
{
    juce::Component *c = kivframe::viewComponent(x->target);
    auto *frame = c ? c->findParentComponentOfClass<PatcherFrameComponent>() : nullptr;
    if (!frame)
        return;
    if (!on) {
        frame->removeClickScreen();
        return;
    }
    // A shrunk panel is only waiting for its drag to end, and a screen would then lie in the way
    // of the canvas.
    if (x->shrunk)
        return;
    frame->addClickScreen(&x->ob, juce::BorderSize<int>(0, 1, 0, 0));
    // The screen was added after the panel and would cover it. `false` raises the panel without
    // moving the keyboard focus.
    if (juce::Component *panel = panel_component(x))
        panel->toFront(false);
}

// The search handed over to the file browser window: the owner's own
// search words and the typed text, as the window's "#browse/" address.
void handoff(t_patcherbrowser *x)
{
    // Where the window's class isn't registered, the request is dropped without a message.
    if (!class_findbyname(sym("nobox"), sym("unibrowser")))
        return;
    t_symbol *omni = owner_sym(x, "omnistring");
    const std::string text = std::string(omni ? omni->name : "") + " " + x->searchtext->name;
    // URL encoding makes at most three characters of one byte, as in `%20` for a space, plus the
    // terminator. Five bytes of text thus need a buffer of 16.
    std::vector<char> encoded(text.size() * 3 + 1, '\0');
    charset_urlencode(text.c_str(), encoded.data());
    t_atom av[2];
    atom_setsym(av, sym((std::string("#browse/") + encoded.data()).c_str()));
    atom_setsym(av + 1, sym("file"));
    object_new_typed(sym("nobox"), sym("unibrowser"), 2, av);
}

// ---------------------------------------------------------------- messages

t_kiv_err browser_notify(t_patcherbrowser *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    // One entry point for the notices of all attached objects. Several message names are shared,
    // so most branches also check which object sent the notice.
    auto *from = static_cast<t_object *>(sender);
    if (msg == sym("free")) {
        // `target` is cleared at once, so that the later browser_free makes no calls on a view
        // that is gone and finds its table entry by value instead.
        if (from == x->target) {
            x->target = nullptr; // its frame goes with it
            free_later(x);
        } else if (from == x->patcher) {
            // The panel's patcher was freed from elsewhere. Its view and results boxes went with
            // it, so the pointers are dropped and browser_free won't free the patcher a second
            // time.
            if (answers(x->owner, "close"))
                object_method(x->owner, sym("close"));
            object_detach_byptr(&x->ob, x->patcher);
            x->patcher = x->view = nullptr;
            x->results = x->filtertabs = nullptr;
            jmenu_command_setstate(x->category, 0);
        } else if (from == x->listener) {
            object_detach_byptr(&x->ob, x->listener);
            x->listener = nullptr;
        }
        return 0;
    }
    if (msg == sym("attr_modified") && from && from == sym("kiv")->thing &&
        attr_name(data) == sym("activewindow")) {
        // Another of the program's windows in front: the panel goes. Its own
        // window coming to the front again, or none (the program behind
        // another), leaves it.
        t_object *active = object_attr_getobj(from, sym("activewindow"));
        if (active && x->target && active != frameseam_views_get_window(x->target))
            free_later(x);
    } else if (msg == sym("attr_modified") && from == x->view && attr_name(data) == sym("visible")) {
        // A panel that is hidden without being freed must not leave its command ticked.
        if (!object_attr_getlong(x->view, sym("visible")))
            jmenu_command_setstate(x->category, 0);
    } else if (msg == sym("searchtext")) {
        x->searchtext = data ? static_cast<t_symbol *>(data) : sym("");
        save_tab(x);
        send_query(x);
    } else if (msg == sym("results") && from == x->model) {
        // A reference is held for as long as the rows are shown, because row_of reads this
        // dictionary on each request of the list, long after the notice has ended.
        auto *d = static_cast<t_dictionary *>(data);
        if (x->resultsdict)
            object_release(reinterpret_cast<t_object *>(x->resultsdict));
        x->resultsdict = d;
        if (d)
            object_retain(reinterpret_cast<t_object *>(d));
        if (t_object *r = held(x->results))
            object_method(r, sym("refresh"));
    } else if (msg == sym("results_refreshed") && from == held(x->results)) {
        // The list is emptied before the selection is set, so that a refresh brought on by the
        // selection doesn't apply it again.
        if (!x->savedselection->empty()) {
            std::vector<t_atom> av(x->savedselection->size());
            for (size_t i = 0; i < av.size(); i++)
                atom_setlong(&av[i], (*x->savedselection)[i]);
            x->savedselection->clear();
            object_attr_setvalueof(from, sym("selected"), long(av.size()), av.data());
        }
    } else if (msg == sym("openquery")) {
        // Later, as the notification's sender may be busy still; and never
        // after the panel went.
        qelem_set(x->handoffq);
    } else if (msg == sym("update") && from == x->listener && !data) {
        send_query(x);
    }
    return 0;
}

void browser_clickscreen_mousedown(t_patcherbrowser *x, t_object *screen, t_object *, t_pt *, long)
{
    // The click comes from the held object of one of the two areas.
    switch_view(x, screen && screen == held(x->listarea));
}

// With a tab's menu up, the click may be the one that closes the menu, and the panel has to stay
// for the choice to take effect.
void browser_clickinscreen(t_patcherbrowser *x)
{
    if (!x->submenuopen)
        free_later(x);
}

// Passed on under the selector it arrived with, so the method name is settled between the details
// text and the owner.
void browser_detailsaction(t_patcherbrowser *x, t_symbol *s, long argc, t_atom *argv)
{
    if (x->owner)
        object_method_typed(x->owner, s, argc, argv, nullptr);
}

void browser_rowheight(t_patcherbrowser *, long *h)
{
    if (h)
        *h = 22;
}

void browser_dragger(t_patcherbrowser *x, long row, t_object **out);

// Inserts the item as a drop on the canvas would: the row's drag item goes into a drag
// description, and the target's patcher inserts from that. A row without a kind yields no drag
// item, and nothing happens.
void browser_itemdblclick(t_patcherbrowser *x, long row)
{
    t_object *dragger = nullptr;
    browser_dragger(x, row, &dragger);
    if (!dragger || !x->target)
        return;
    t_jdrag *drag = jdrag_new();
    if (!drag)
        return;
    jdrag_addsource(drag, dragger, 0);
    if (t_object *p = patcherview_get_patcher(x->target))
        object_method(p, sym("insertdrag"), drag, x->target);
}

// The text and file name point into symbols, which aren't freed, so `mustfree` is 0. A missing row
// gives an empty text and a null file name.
void browser_getitem(t_patcherbrowser *x, long row, long, char **text, char **filename, t_object **info,
                     long *mustfree)
{
    t_dictionary *r = row_of(x, row);
    t_symbol *name = row_sym(r, "displayname");
    if (text)
        *text = const_cast<char *>(name ? name->name : "");
    if (filename) {
        t_symbol *f = row_sym(r, "filename");
        *filename = f ? const_cast<char *>(f->name) : nullptr;
    }
    if (info) {
        *info = nullptr;
        if (r && answers(x->owner, "getresultinfo"))
            object_method(x->owner, sym("getresultinfo"), arg(row), r, info);
    }
    if (mustfree)
        *mustfree = 0;
}

void browser_getnthresult(t_patcherbrowser *x, long row, t_dictionary **out)
{
    if (out)
        *out = row_of(x, row);
}

void browser_count(t_patcherbrowser *x, long *n)
{
    if (n)
        *n = rows_of(x);
}

// Even rows are light and odd rows dark. An unselected row gets a fully transparent selection
// colour, so nothing shows over the stripe.
void browser_itemcolors(t_patcherbrowser *, long row, long selected, t_jrgba *bg, t_jrgba *sel, t_jrgba *text)
{
    if (bg)
        colour_of(row % 2 ? "patcherbrowser_results_darkrowbg" : "patcherbrowser_results_lightrowbg", bg);
    if (sel) {
        if (selected)
            colour_of("patcherbrowser_results_selected", sel);
        else
            *sel = t_jrgba{0, 0, 0, 0};
    }
    if (text)
        colour_of("patcherbrowser_results_textcolor", text);
}

// Fills the details area and also answers "results_displayinfo". The old text is cleared first, so
// a row of -1 or one without data leaves the area empty.
void browser_itemselected(t_patcherbrowser *x, long row)
{
    t_object *details = held(x->details);
    if (!details)
        return;
    object_attr_setsym(details, sym("text"), sym(""));
    t_dictionary *r = row_of(x, row);
    if (row < 0 || !r)
        return;
    // The owner builds the text and says through `mustfree` whether the buffer has to be freed
    // after use.
    char *text = nullptr;
    char mustfree = 0;
    if (answers(x->owner, "makedetails"))
        object_method(x->owner, sym("makedetails"), r, &text, &mustfree);
    if (text)
        object_method(details, sym("prepend2"), text);
    if (text && mustfree)
        sysmem_freeptr(text);
}

// The result is set to null before the owner is asked, so an owner without previews gives a
// definite "none".
void browser_previewcomponent(t_patcherbrowser *x, long, void **out)
{
    if (!out)
        return;
    *out = nullptr;
    if (answers(x->owner, "createpreviewcomponent"))
        object_method(x->owner, sym("createpreviewcomponent"), &x->ob, out);
}

// Answers with an empty string, never null, when the row or its file name is missing.
void browser_rowfilename(t_patcherbrowser *x, long row, const char **out)
{
    if (!out)
        return;
    t_symbol *f = row_sym(row_of(x, row), "filename");
    *out = f ? f->name : "";
}

// Adds the row's metadata to the caller's dictionary. Without metadata that dictionary is left
// untouched.
void browser_addmetadata(t_patcherbrowser *x, long row, t_dictionary *into)
{
    t_object *meta = nullptr;
    t_dictionary *r = row_of(x, row);
    if (!into || !r || dictionary_getdictionary(r, sym("metadata"), &meta) != 0 || !meta)
        return;
    dictionary_copy_to_existing(reinterpret_cast<t_dictionary *>(meta), into);
}

void browser_contextmenu(t_patcherbrowser *x, long row, long chosen)
{
    if (answers(x->owner, "contextmenu"))
        object_method(x->owner, sym("contextmenu"), &x->ob, arg(row), arg(chosen));
}

// The count is zeroed before the owner is asked; `names` is only meaningful when the count comes
// back above 0.
void browser_getcontextmenu(t_patcherbrowser *x, long row, long *count, t_symbol ***names)
{
    if (count)
        *count = 0;
    if (answers(x->owner, "getcontextmenu"))
        object_method(x->owner, sym("getcontextmenu"), &x->ob, arg(row), count, names);
}

void tabs_rowheight(t_patcherbrowser *x, long *h)
{
    if (h)
        *h = owner_long(x, "rowheight");
}

// Answers the tab list's double click, for which a tab has no action beyond its selection.
void tabs_nothing(t_patcherbrowser *, long) {}

// Gives a tab its label, and the selected tab its subcategory too: label `Audio` with subcategory
// 2 named `Loops` reads `Audio Loops`. Only that joined text is allocated, and then `mustfree` is
// 1.
void tabs_getitem(t_patcherbrowser *x, long row, long selected, char **text, void *, void *, long *mustfree)
{
    if (mustfree)
        *mustfree = 0;
    const std::vector<t_dictionary *> tabs = tabs_of(x);
    t_symbol *label = row >= 0 && row < long(tabs.size()) ? tab_label(tabs[size_t(row)]) : nullptr;
    if (!text)
        return;
    *text = const_cast<char *>(label ? label->name : "");
    const std::vector<t_symbol *> subs =
        row >= 0 && row < long(tabs.size()) ? subcategories_of(tabs[size_t(row)]) : std::vector<t_symbol *>();
    if (selected && label && !subs.empty() && x->subcategory > 0 && size_t(x->subcategory) < subs.size()) {
        const std::string s = std::string(label->name) + " " + subs[size_t(x->subcategory)]->name;
        // If the allocation fails, the plain label set above stays as the text and `mustfree`
        // stays 0.
        auto *p = static_cast<char *>(sysmem_newptr(long(s.size() + 1)));
        if (!p)
            return;
        std::snprintf(p, s.size() + 1, "%s", s.c_str());
        *text = p;
        if (mustfree)
            *mustfree = 1;
    }
}

void tabs_count(t_patcherbrowser *x, long *n)
{
    if (n)
        *n = long(tabs_of(x).size());
}

// Tabs show their selection by text colour alone, so the selection bar gets an alpha of 0.
void tabs_itemcolors(t_patcherbrowser *, long, long selected, t_jrgba *bg, t_jrgba *sel, t_jrgba *text)
{
    if (bg)
        colour_of("browser_background", bg);
    if (sel) {
        colour_of("patcherbrowser_results_selected", sel);
        sel->alpha = 0;
    }
    if (text)
        colour_of(selected ? "toolbar_active_unique" : "patcherbrowser_results_textcolor", text);
}

// Uses up a subcategory left by restore_tab. It is reset straight away, so a later click on a tab
// starts at subcategory 0.
void tabs_itemselected(t_patcherbrowser *x, long row)
{
    const long sub = x->pendingsubcategory >= 0 ? x->pendingsubcategory : 0;
    x->pendingsubcategory = -1;
    tab_update(x, row, sub);
}

void tabs_submenucount(t_patcherbrowser *x, long row, long *count)
{
    if (!count)
        return;
    *count = 0;
    if (answers(x->owner, "submenucount"))
        object_method(x->owner, sym("submenucount"), arg(row), count);
}

// Offers a tab's subcategories in a menu that runs asynchronously: this function returns before a
// choice is made, and the callback applies it.
void tabs_submenupopup(t_patcherbrowser *x, long row, t_rect *screen)
{
    const std::vector<t_dictionary *> tabs = tabs_of(x);
    if (row < 0 || row >= long(tabs.size()))
        return;
    const std::vector<t_symbol *> subs = subcategories_of(tabs[size_t(row)]);
    if (subs.empty())
        return;
    juce::PopupMenu menu;
    // Menu ids start at 1 because JUCE reports 0 for a menu closed without a choice. The third
    // entry comes back as 3 and becomes subcategory 2.
    for (size_t i = 0; i < subs.size(); i++)
        menu.addItem(int(i + 1), juce::String::fromUTF8(subs[i] ? subs[i]->name : ""));
    // Set before the menu shows, because the menu can make the view inactive, which would
    // otherwise dismiss the panel.
    x->submenuopen = 1;
    juce::Rectangle<int> at(0, 0, 1, 1);
    if (screen)
        at = juce::Rectangle<double>(screen->x, screen->y, screen->width, screen->height).toNearestInt();
    // The reference taken here is given back in the callback, which also runs when the menu is
    // closed without a choice. The row number is captured by value, as the tab vector is gone by
    // then.
    t_object *self = &x->ob;
    object_retain(self);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea(at), [self, row](int chosen) {
        auto *b = reinterpret_cast<t_patcherbrowser *>(self);
        b->submenuopen = 0;
        if (chosen > 0 && !b->freeing)
            tab_update(b, row, chosen - 1);
        object_release(self);
    });
}

// Narrows the panel to one pixel so that the canvas below is free for the drop, while the
// component in which the drag began stays alive. Nothing widens it again; the panel is freed when
// the drag ends.
void browser_shrink(t_patcherbrowser *x)
{
    if (x->shrunk)
        return;
    x->shrunk = 1;
    if (juce::Component *panel = panel_component(x))
        panel->setSize(1, panel->getHeight());
}

// An ordinary mouse release leaves the panel open; only one that follows a drag closes it.
void browser_mouseup(t_patcherbrowser *x)
{
    if (x->shrunk)
        free_later(x);
}

// ---------------------------------------------------------------- the drag item

struct t_browserdragger {
    t_object ob;
    // The browser that made the item, borrowed. browser_free clears it if the panel goes before
    // the drop is finished.
    t_object *controller;
    long row;
    t_symbol *filename;
    // The row's `kind`, readable from outside as the `dragrole` attribute.
    t_symbol *dragrole;
};

// Starts from the file name and lets the owner replace it. With the browser gone, the file name is
// the answer.
t_symbol *dragger_getname(t_browserdragger *d)
{
    auto *x = reinterpret_cast<t_patcherbrowser *>(d->controller);
    t_symbol *name = d->filename;
    if (x && answers(x->owner, "getname"))
        object_method(x->owner, sym("getname"), &x->ob, arg(d->row), d->filename, &name);
    return name ? name : sym("");
}

// Called directly by browser_dragger. A missing file name becomes the empty symbol, so
// dragger_getname has a symbol to start from.
void *dragger_new(t_object *controller, long row, t_symbol *kind, t_symbol *filename)
{
    auto *d = static_cast<t_browserdragger *>(object_alloc(s_dragger));
    if (!d)
        return nullptr;
    d->controller = controller;
    d->row = row;
    d->dragrole = kind;
    d->filename = filename ? filename : sym("");
    return d;
}

// The drag item of the row; kept until the next one, since a drag
// description does not own its sources.
t_object *s_lastdragger = nullptr;

// One item is shared by all panels, and making a new one frees the last, so a caller must not hold
// on to an item past the next call. A row that is missing or has no kind gives null and leaves the
// last item alone.
void browser_dragger(t_patcherbrowser *x, long row, t_object **out)
{
    t_object *&last = s_lastdragger;
    if (out)
        *out = nullptr;
    t_dictionary *r = row_of(x, row);
    t_symbol *kind = row_sym(r, "kind");
    if (!r || !kind || !*kind->name || !s_dragger)
        return;
    if (last)
        object_free(last);
    last = static_cast<t_object *>(dragger_new(&x->ob, row, kind, row_sym(r, "filename")));
    if (out)
        *out = last;
}

// ---------------------------------------------------------------- the search field

struct t_browsersearch;

// The text field shown in the search box. Typing notifies the box's listeners with "searchtext",
// which browser_notify turns into a query. Box and component can go in either order: the box calls
// forget() before it goes, and its SafePointer notices when the component is deleted.
class BrowserSearchComponent : public juce::Component, private ClearableTextEditorListener
{
  public:
    explicit BrowserSearchComponent(t_object *b) : box(b)
    {
        field.setHasMagnifyingGlass(true);
        field.setEmptyText(kivframe::tr("Search"));
        field.addClearableTextEditorListener(this);
        addAndMakeVisible(field);
    }
    ~BrowserSearchComponent() override { field.removeClearableTextEditorListener(this); }
    void resized() override { field.setBounds(getLocalBounds()); }
    // Sets the text from code without a notice. Otherwise patcherbrowser_search and restore_tab
    // would each set off a second query through the field.
    void setQuietly(const juce::String &text)
    {
        quiet = true;
        field.getEditor().setText(text, false);
        quiet = false;
    }
    ClearableTextEditor &getField() { return field; }
    void forget() { box = nullptr; }

  private:
    void textChanged(ClearableTextEditor &) override
    {
        // The text travels as an interned symbol, so the receiver can keep the pointer after the
        // notice.
        if (!quiet && box)
            object_notify(box, sym("searchtext"), sym(field.getEditor().getText().toRawUTF8()));
    }
    ClearableTextEditor field;
    t_object *box;
    bool quiet = false;
};

struct t_browsersearch {
    // Has to stay the first member, since the object is handled through pointers to its box and
    // object headers.
    t_jbox b;
    // Held by pointer and made with `new`, because object_alloc doesn't construct C++ members;
    // search_free deletes it.
    juce::Component::SafePointer<BrowserSearchComponent> *component;
};

void *search_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_search)
        return nullptr;
    auto *x = static_cast<t_browsersearch *>(object_alloc(s_search));
    if (!x)
        return nullptr;
    jbox_new(&x->b, 0, argc, argv);
    // The box is its own held object, so held() on the search box returns the object that has the
    // "set" method.
    x->b.heldobject = &x->b.ob;
    x->component = new juce::Component::SafePointer<BrowserSearchComponent>();
    attr_dictionary_process(&x->b.ob, d);
    jbox_ready(&x->b);
    return x;
}

// The component is told first that its box is going, because it may live on in the view and still
// report typing.
void search_free(t_browsersearch *x)
{
    if (BrowserSearchComponent *c = x->component->getComponent())
        c->forget();
    delete x->component;
    jbox_free(&x->b);
}

void search_newpatcherview(t_browsersearch *x, t_object *view)
{
    auto *c = new BrowserSearchComponent(&x->b.ob);
    c->setVisible(true);
    // A view that takes contained components receives this one; any other view leaves it without a
    // parent, and it is deleted below.
    if (view && zgetfn(view, sym("setcontainedcomponent"))) {
        object_method(view, sym("setcontainedcomponent"), &x->b.ob, c);
        *x->component = c;
        // The panel's view is made as it opens, for searching: the field
        // has the keys.
        kiv::takeKeyboardWhenShown(c->getField().getEditor());
    } else {
        delete c;
    }
}

// Without an argument the field is emptied. Before a view has made the component, the message has
// no effect.
void search_set(t_browsersearch *x, t_symbol *, long argc, t_atom *argv)
{
    t_symbol *s = argc > 0 ? atom_getsym(argv) : sym("");
    if (BrowserSearchComponent *c = x->component->getComponent())
        c->setQuietly(juce::String::fromUTF8(s ? s->name : ""));
}

void search_nothing(t_browsersearch *, t_object *) {}

t_kiv_err search_notify(t_browsersearch *x, t_symbol *s, t_symbol *msg, t_object *sender, void *data)
{
    return jbox_notify(&x->b.ob, s, msg, sender, data);
}

// ---------------------------------------------------------------- lifecycle

constexpr int k_panelwidth = 420;

// The panel over the left of the window's canvas, whatever size the window
// takes.
juce::Rectangle<int> panel_area(juce::Component &canvas, PatcherFrameComponent &frame)
{
    // The canvas area is converted to the frame's coordinates, as the panel is a child of the
    // frame. A canvas 1000 wide gives a panel of 420, one of 400 gives 360, and one of 200 gives
    // the minimum of 240.
    const juce::Rectangle<int> area = frame.getLocalArea(&canvas, canvas.getLocalBounds());
    return area.withWidth(std::min(k_panelwidth, std::max(240, area.getWidth() - 40)));
}

} // namespace

// Keeps the panel on the left of the canvas as the canvas moves or changes size. It uses the
// browser without owning it, so browser_free deletes the follower before taking anything else
// down.
class PanelFollower : public juce::ComponentListener
{
  public:
    PanelFollower(t_patcherbrowser *b, juce::Component &c) : x(b), canvas(&c)
    {
        c.addComponentListener(this);
    }
    ~PanelFollower() override
    {
        if (canvas)
            canvas->removeComponentListener(this);
    }
    void componentMovedOrResized(juce::Component &c, bool, bool) override
    {
        auto *frame = c.findParentComponentOfClass<PatcherFrameComponent>();
        juce::Component *panel = panel_component(x);
        // A shrunk panel must stay at one pixel while its drag is under way, whatever happens to
        // the canvas.
        if (!frame || !panel || x->shrunk)
            return;
        panel->setBounds(panel_area(c, *frame));
        layout(x);
    }
    // The canvas may go before the browser does; the destructor then finds null and leaves the
    // listener list alone.
    void componentBeingDeleted(juce::Component &c) override
    {
        c.removeComponentListener(this);
        canvas = nullptr;
    }

  private:
    t_patcherbrowser *x;
    juce::Component::SafePointer<juce::Component> canvas;
};

namespace
{

// Sets neutral values only. Category, owner, target and model come from open_browser, and the
// panel isn't usable before that.
void *browser_new(t_symbol *, long, t_atom *)
{
    auto *x = static_cast<t_patcherbrowser *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->patcher = x->view = x->target = nullptr;
    x->label = x->results = x->filtertabs = x->search = x->details = x->divider = nullptr;
    x->gridlabel = x->gridicon = x->gridarea = x->listlabel = x->listicon = x->listarea = nullptr;
    x->category = sym("");
    x->searchtext = sym("");
    x->classnamespace = sym("box");
    x->listener = nullptr;
    x->resultsdict = nullptr;
    x->query = dictionary_new();
    x->owner = nullptr;
    x->tabs = nullptr;
    x->defaulttab = 0;
    x->savedselection = new std::vector<t_atom_long>();
    x->subcategory = 0;
    x->pendingsubcategory = -1;
    x->shrunk = x->switchrow = x->submenuopen = 0;
    x->model = nullptr;
    x->freeing = 0;
    x->follower = nullptr;
    // The unary plus turns the lambda into a plain function pointer, which fm can cast.
    x->freeq = qelem_new(x, fm(+[](t_patcherbrowser *b) { object_free(&b->ob); }));
    x->handoffq = qelem_new(x, fm(handoff));
    // Attached to the program object to hear when `activewindow` changes.
    if (t_object *kiv = sym("kiv")->thing)
        object_attach_byptr(&x->ob, kiv);
    return x;
}

// Takes the panel down from any stage, including one that build_panel left half made, so each part
// is tested before it is released.
void browser_free(t_patcherbrowser *x)
{
    x->freeing = 1;
    // Goes first, because a resize of the canvas during the teardown would make it lay out boxes
    // that are going away.
    delete x->follower;
    x->follower = nullptr;
    // A drop still under way names the file alone from here on.
    if (s_lastdragger && reinterpret_cast<t_browserdragger *>(s_lastdragger)->controller == &x->ob)
        reinterpret_cast<t_browserdragger *>(s_lastdragger)->controller = nullptr;
    // Freed here so that neither queued function can run later on a browser that no longer exists.
    for (t_qelem **q : {&x->freeq, &x->handoffq})
        if (*q) {
            qelem_free(*q);
            *q = nullptr;
        }
    if (x->target)
        object_method(x->target, sym("commandupdate"));
    if (x->model) {
        object_detach_byptr(&x->ob, x->model);
        object_free(x->model);
        x->model = nullptr;
    }
    if (t_object *kiv = sym("kiv")->thing)
        object_detach_byptr(&x->ob, kiv);
    if (x->target) {
        object_detach_byptr(&x->ob, x->target);
        instances().erase(x->target);
        patcherview_unlockunpinnedtoolbar(x->target, 1);
        enableclickscreen(x, 0);
    } else {
        // The target is gone and with it the key, so the entry is searched by value. The loop ends
        // right after the erase, which makes the iterator invalid.
        for (auto it = instances().begin(); it != instances().end(); ++it)
            if (it->second == x) {
                instances().erase(it);
                break;
            }
    }
    // The owner closes while its panel still exists. Detaching and clearing the pointers before
    // the free keeps the patcher's own "free" notice from running the same steps in
    // browser_notify.
    if (x->patcher) {
        if (answers(x->owner, "close"))
            object_method(x->owner, sym("close"));
        object_detach_byptr(&x->ob, x->patcher);
        t_object *p = x->patcher;
        x->patcher = x->view = nullptr;
        object_free(p);
    }
    jmenu_command_setstate(x->category, 0);
    if (x->resultsdict)
        object_release(reinterpret_cast<t_object *>(x->resultsdict));
    if (x->query)
        object_free(x->query);
    if (x->tabs)
        object_free(x->tabs);
    delete x->savedselection;
}

// The panel's own patcher and view, laid over the left of the window's
// canvas inside its frame, with its boxes.
bool build_panel(t_patcherbrowser *x)
{
    // Returns false when the frame, the patcher or the view is missing. Whatever was made by then
    // stays in `x`, and open_browser frees it through the browser.
    juce::Component *canvas = kivframe::viewComponent(x->target);
    auto *frame = canvas ? canvas->findParentComponentOfClass<PatcherFrameComponent>() : nullptr;
    if (!frame)
        return false;
    const juce::Rectangle<int> area = panel_area(*canvas, *frame);
    const int width = area.getWidth();
    t_jrgba bg{};
    colour_of("browser_background", &bg);
    t_dictionary *pd =
        dictionary_sprintf("@defrect %d %d %d %d @title %s @presentation 0 @toolbarvisible 0 "
                           "@noedit 1 @bgcolor %.2f %.2f %.2f %.2f",
                           0, 0, width, area.getHeight(), "Browser", bg.red, bg.green, bg.blue, bg.alpha);
    x->patcher = jpatcher_newwindowpatcher(pd, 1, &x->ob);
    if (!x->patcher)
        return false;
    t_atom va[2];
    atom_setobj(va, x->patcher);
    atom_setsym(va + 1, sym(""));
    x->view = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("patcherview"), 2, va));
    juce::Component *panel = kivframe::viewComponent(x->view);
    if (!x->view || !panel)
        return false;
    object_attr_setobj(x->view, sym("owner"), &x->ob);
    object_attr_setlong(x->view, sym("locked"), 1);
    // Brings the notice of the view's `visible` attribute, on which the command's tick is removed.
    object_attach_byptr(&x->ob, x->view);
    panel->setComponentID("patcherbrowser");
    frame->addAndMakeVisible(panel);
    panel->setBounds(area);
    object_method(x->view, sym("vis"));
    x->follower = new PanelFollower(x, *canvas);

    const std::string font = kivframe::quoted(systemfontname());
    // Boxes are made outside the visible area and get their real places from layout, which the
    // caller runs next.
    x->label = kivframe::makeBox(x->patcher,
                                 "@kivclass comment @patching_rect -100 -100 1 1 @ignoreclick 1 @fontsize 12 "
                                 "@fontface bold @fontname " +
                                     font + " @text \"\"");
    if (t_object *o = held(x->label))
        jcolor_linkcolor(o, sym("kivwindow_posttext"), sym("textcolor"));
    x->search = kivframe::makeBox(x->patcher, "@kivclass browsersearch @patching_rect -100 -100 1 1");
    // Typed text arrives through this attachment as "searchtext".
    if (t_object *s = held(x->search))
        object_attach_byptr(&x->ob, s);
    x->details =
        kivframe::makeBox(x->patcher, "@kivclass markup @patching_rect -100 -100 10 10 @fontsize 11");
    x->divider = kivframe::makeBox(x->patcher, "@kivclass tarn.line @patching_rect -100 -100 1 1");
    if (t_object *o = held(x->divider))
        jcolor_linkcolor(o, sym("toolbar_disabled_active"), sym("linecolor"));
    // A category that can show a grid gets the switch between the two.
    if (x->owner && object_attr_get(x->owner, sym("results_classname"))) {
        x->switchrow = 1;
        auto text = [&](const char *label) {
            return kivframe::makeBox(x->patcher,
                                     "@kivclass comment @patching_rect -100 -100 1 1 @ignoreclick 1 "
                                     "@fontsize 11 @fontname " +
                                         font + " @text \"" + label + "\"");
        };
        x->gridlabel = text("Grid");
        x->listlabel = text("List");
        x->gridicon = kivframe::makeBox(
            x->patcher, "@kivclass svgcolor @patching_rect -100 -100 1 1 @filename viewbygrid.svg");
        x->listicon = kivframe::makeBox(
            x->patcher, "@kivclass svgcolor @patching_rect -100 -100 1 1 @filename viewbylist.svg");
        x->gridarea = kivframe::makeBox(x->patcher, "@kivclass clickscreen @patching_rect -100 -100 1 1");
        x->listarea = kivframe::makeBox(x->patcher, "@kivclass clickscreen @patching_rect -100 -100 1 1");
        // With the browser as listener, a click in either area comes back as
        // "clickscreen_mousedown", which tells the two apart.
        for (t_object *a : {x->gridarea, x->listarea})
            if (t_object *o = held(a))
                object_attr_setobj(o, sym("listener"), &x->ob);
        show_switch(x, results_class(x) == sym("results"));
    }
    build_results(x);
    return true;
}

// Opens the panel step by step, each step relying on the one before. It returns null when the
// category has no owner in this namespace or when the panel can't be built.
t_object *open_browser(t_object *view, t_symbol *category)
{
    // `categoryowner_lookup` is a weak symbol, so its address is null in a program that doesn't
    // link the browser library.
    if (!s_class || !view || !category || !categoryowner_lookup)
        return nullptr;
    t_object *patcher = patcherview_get_patcher(view);
    t_symbol *ns = patcher ? object_attr_getsym(patcher, sym("classnamespace")) : nullptr;
    if (!ns || !*ns->name)
        ns = sym("box");
    t_object *owner = categoryowner_lookup(category, ns);
    if (!owner)
        return nullptr;
    auto *x = static_cast<t_patcherbrowser *>(object_new(sym("nobox"), sym("patcherbrowser")));
    if (!x)
        return nullptr;
    x->owner = owner;
    x->category = category;
    x->classnamespace = ns;
    x->target = view;
    // Attached and entered in the table before the panel is built, so that a failure below is
    // undone by the ordinary browser_free.
    object_attach_byptr(&x->ob, view);
    instances()[view] = x;
    // A missing model isn't an error: the panel opens, and send_query returns without asking
    // anything.
    x->model = static_cast<t_object *>(object_new(sym("nobox"), sym("browsermodel")));
    if (x->model) {
        object_attach_byptr(&x->ob, x->model);
        // The owner's scan over the file table, which gathers what its tabs
        // are made of.
        object_method(x->model, sym("basequery"), category, ns);
    }
    if (!build_panel(x)) {
        object_free(&x->ob);
        return nullptr;
    }
    layout(x);
    // The tabs have to be known before the first query, because restore_tab looks for the saved
    // category among their labels.
    read_tabs(x);
    initquery(x);
    enableclickscreen(x, 1);
    jmenu_command_setstate(category, 1);
    object_method(view, sym("commandupdate"));
    return &x->ob;
}

// The category commands of a patcher view: each opens or closes its panel.
long cmd_browse(t_object *view, t_symbol *command, long, t_atom *, t_atom *)
{
    patcherbrowser_toggle(view, command);
    return 0;
}

// Keeps the command's tick in step with the open panel as well as saying whether it can be used.
// The return is 1 only for a view with a component and with the category owners linked in.
long browse_enable(t_object *view, t_symbol *command)
{
    t_object *open = patcherbrowser_visiblefortarget(view);
    jmenu_command_setstate(command,
                           open && reinterpret_cast<t_patcherbrowser *>(open)->category == command ? 1 : 0);
    return kivframe::viewComponent(view) && categoryowner_lookup ? 1 : 0;
}

} // namespace

t_object *patcherbrowser_visiblefortarget(t_object *view)
{
    auto it = instances().find(view);
    return it == instances().end() ? nullptr : &it->second->ob;
}

// Closes the panel open on this view, if there is one, and opens the asked category unless it was
// the one just closed. Returns the new browser, or null when it only closed or couldn't open one.
t_object *patcherbrowser_toggle(t_object *view, t_symbol *category)
{
    if (t_object *open = patcherbrowser_visiblefortarget(view)) {
        // Read before the free, since `open` can't be looked at afterwards.
        const bool same = reinterpret_cast<t_patcherbrowser *>(open)->category == category;
        object_free(open);
        if (same)
            return nullptr;
    }
    return open_browser(view, category);
}

// Does what typing would do. The field is set without a notice, so the query is sent once, at the
// end; null text counts as empty.
void patcherbrowser_search(t_object *controller, const char *text)
{
    auto *x = reinterpret_cast<t_patcherbrowser *>(controller);
    if (!x)
        return;
    x->searchtext = sym(text ? text : "");
    if (t_object *s = held(x->search)) {
        t_atom a;
        atom_setsym(&a, x->searchtext);
        object_method_typed(s, sym("set"), 1, &a, nullptr);
    }
    save_tab(x);
    send_query(x);
}

// Dismisses the panel when its canvas loses activation within the program. It stays when another
// program comes to the front, and while a tab's menu is up.
void patcherbrowser_viewactivated(t_object *view, long active)
{
    auto *x = reinterpret_cast<t_patcherbrowser *>(patcherbrowser_visiblefortarget(view));
    if (x && !active && !x->submenuopen && juce::Process::isForegroundProcess())
        free_later(x);
}

// The canvas reports a drag starting or ending. The start shrinks the panel and the end frees it;
// an end without a shrunk panel changes nothing.
void patcherbrowser_dragactive(t_object *view, long active)
{
    auto *x = reinterpret_cast<t_patcherbrowser *>(patcherbrowser_visiblefortarget(view));
    if (!x)
        return;
    if (active)
        browser_shrink(x);
    else if (x->shrunk)
        free_later(x);
}

// The pointers are borrowed, and some may be null: the click areas without a grid, for instance,
// or the tab list while the grid is shown.
t_patcherbrowser_parts patcherbrowser_parts(t_object *controller)
{
    auto *x = reinterpret_cast<t_patcherbrowser *>(controller);
    if (!x)
        return {};
    return {x->patcher, x->view,  x->results,  x->filtertabs, x->search,
            x->details, x->label, x->gridarea, x->listarea};
}

void patcherbrowser_initclass(void)
{
    if (s_class)
        return;
    results_initclass();
    t_kivclass *c =
        class_new("patcherbrowser", fm(browser_new), fm(browser_free), sizeof(t_patcherbrowser), nullptr, 0);
    // These methods take raw C arguments that the message system doesn't check, so each function
    // has to match exactly what the sender passes. The `results_` and `filtertab_` prefixes
    // separate the two lists that share this controller.
    const std::pair<method, const char *> cant[] = {
        {fm(browser_notify), "notify"},
        {fm(browser_clickscreen_mousedown), "clickscreen_mousedown"},
        {fm(browser_rowheight), "results_getrowheight"},
        {fm(browser_itemdblclick), "results_itemdblclick"},
        {fm(browser_getitem), "results_getitem"},
        {fm(browser_getnthresult), "getnthresult"},
        {fm(browser_count), "results_count"},
        {fm(browser_itemcolors), "results_itemcolors"},
        {fm(browser_itemselected), "results_itemselected"},
        {fm(browser_itemselected), "results_displayinfo"},
        {fm(browser_dragger), "results_getdrag"},
        {fm(browser_previewcomponent), "results_previewcomponent"},
        {fm(browser_rowfilename), "results_rowfilename"},
        {fm(browser_addmetadata), "results_addmetadata"},
        {fm(browser_contextmenu), "results_contextmenu"},
        {fm(browser_getcontextmenu), "results_getcontextmenu"},
        {fm(tabs_rowheight), "filtertab_getrowheight"},
        {fm(tabs_nothing), "filtertab_itemdblclick"},
        {fm(tabs_getitem), "filtertab_getitem"},
        {fm(tabs_count), "filtertab_count"},
        {fm(tabs_itemcolors), "filtertab_itemcolors"},
        {fm(tabs_itemselected), "filtertab_itemselected"},
        {fm(tabs_submenucount), "filtertab_itemsubmenucount"},
        {fm(tabs_submenupopup), "filtertab_itemsubmenupopup"},
    };
    for (const auto &[m, name] : cant)
        class_addmethod(c, m, name, A_CANT, 0);
    class_addmethod(c, fm(browser_detailsaction), "detailsaction", A_GIMME, 0);
    class_addmethod(c, fm(browser_clickinscreen), "clickinscreen", 0);
    class_addmethod(c, fm(initquery), "initquery", 0);
    class_addmethod(c, fm(send_query), "sendquery", 0);
    class_addmethod(c, fm(updatefiltertabs), "updatefiltertabs", 0);
    class_addmethod(c, fm(browser_shrink), "shrink", 0);
    class_addmethod(c, fm(browser_mouseup), "mouseup", 0);
    class_addmethod(c, fm(enableclickscreen), "enableclickscreen", A_LONG, 0);
    class_register(sym("nobox"), c);
    s_class = c;

    t_kivclass *d =
        class_new("browserdragger", fm(dragger_new), nullptr, sizeof(t_browserdragger), nullptr, A_CANT, 0);
    class_addmethod(d, fm(dragger_getname), "getname", A_CANT, 0);
    class_addattr(d, attr_offset_new("dragrole", sym("symbol"), 0, nullptr, nullptr,
                                     long(offsetof(t_browserdragger, dragrole))));
    class_register(sym("nobox"), d);
    s_dragger = d;

    if (!class_findbyname(sym("box"), sym("browsersearch"))) {
        t_kivclass *s = class_new("browsersearch", fm(search_new), fm(search_free), sizeof(t_browsersearch),
                                  nullptr, A_GIMME, 0);
        // Makes the box arguments arrive as a dictionary, which search_new requires.
        s->flags |= CLASS_FLAG_NEWDICTIONARY;
        jbox_initclass(s, 0);
        class_addmethod(s, fm(search_newpatcherview), "newpatcherview", A_CANT, 0);
        class_addmethod(s, fm(search_nothing), "freepatcherview", A_CANT, 0);
        class_addmethod(s, fm(search_nothing), "patcherview_vis", A_CANT, 0);
        class_addmethod(s, fm(search_nothing), "patcherview_invis", A_CANT, 0);
        class_addmethod(s, fm(search_set), "set", A_GIMME, 0);
        class_addmethod(s, fm(search_notify), "notify", A_CANT, 0);
        class_register(sym("box"), s);
        s_search = s;
    }

    // Needs the patcherview class to be registered already; otherwise no commands are added. Each
    // command name is also the category name, which cmd_browse passes on unchanged.
    if (t_kivclass *view = class_findbyname(sym("nobox"), sym("patcherview")))
        for (const char *category : {"browser_objects", "browser_audio", "browser_video", "browser_images",
                                     "browser_snippet", "browsecollections"})
            frameseam_views_addcommand(view, fm(cmd_browse), fm(browse_enable), category, 0);
}
