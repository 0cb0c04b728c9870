// The attribute inspector's object: its rows over the inspected objects,
// the categories and sections of a view, the filters, the row order, the
// value operations and row tools, and the names its windows show.
#include "ui/dataview/inspector.h"

#include "kiv_atoms.h"
#include "kiv_atomtext.h"
#include "kiv_attrdecl.h"
#include "kiv_attributes.h"
#include "kiv_dictionary.h"
#include "kiv_fill.h"
#include "kiv_fontpanel.h"
#include "kiv_globalsym.h"
#include "kiv_jbox.h"
#include "kiv_jcolor.h"
#include "kiv_jdataview.h"
#include "kiv_jgraphics.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_jpopupmenu.h"
#include "kiv_locate.h"
#include "kiv_objdefaults.h"
#include "kiv_post.h"
#include "kiv_preferences.h"
#include "kiv_registry.h"
#include "kiv_sched.h"
#include "kiv_systime.h"
#include "kiv_translation.h"
#include "kiv_undo.h"
#include "model/patcher/docs_seams.h"
#include "ui/dataview/attribute_tools.h"
#include "ui/dataview/jdataview_internal.h"
#include "ui/windows/jpopupmenu.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

// Interned symbols give equal strings the same pointer, which is why names, messages and types are
// compared with == throughout instead of with strcmp.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Both members hold the same pointers, and the rows belong to this pair. Whatever adds or drops a
// row must change both, or a lookup by name would return a row that has already been freed.
struct Rows {
    std::vector<t_attreditor *> order; // making order
    std::unordered_map<t_symbol *, t_attreditor *> byname;
};

// One category's group of rows in the current view. The rows are borrowed from Rows; the category
// is the key that finds the section again, while the title is only what is shown. Sections are
// thrown away and made again by jinspector_selectview, so nothing may rely on a pointer lasting
// across a view change.
struct Section {
    t_symbol *title = nullptr;
    t_symbol *category = nullptr;
    bool open = true;
    std::vector<t_attreditor *> rows;
};

using Categories = std::map<std::string, t_jinspector_category>;
using Sections = std::vector<Section *>;

// These accessors turn the object's untyped members back into their containers without a null
// check. The containers exist from jinspector_new until jinspector_free, so entry points that
// could run outside that span test the member first.
Rows &rows_of(t_jinspector *x)
{
    return *static_cast<Rows *>(x->rows);
}

Categories &categories_of(t_jinspector *x)
{
    return *static_cast<Categories *>(x->categories);
}

// Open states are keyed by the category symbol, not by the section, since sections are replaced
// whenever a view is selected.
std::map<t_symbol *, bool> &disclosures_of(t_jinspector *x)
{
    return *static_cast<std::map<t_symbol *, bool> *>(x->disclosures);
}

Sections &sections_of(t_jinspector *x)
{
    return *static_cast<Sections *>(x->sections);
}

t_kivclass *s_class = nullptr;

// The cast drops the argument types, so the type list given to class_addmethod has to match the
// function's real parameters; the compiler cannot check it.
template <class F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// Null both for a null row and for one whose list has been emptied, as a retired row's is.
t_object *first(t_attreditor *row)
{
    return row ? objectlist_getfirst(row->list) : nullptr;
}

// An attribute without the asked-for property reads as 0, so a missing "order" and an order of 0
// are treated alike. The existence check comes first so that the getter is asked only for a
// property that is there.
long attrattr_long(t_object *obj, t_symbol *name, const char *which)
{
    return obj && name && object_attr_attr_get(obj, name, sym(which))
               ? long(object_attr_attr_getlong(obj, name, sym(which)))
               : 0;
}

t_symbol *attrattr_sym(t_object *obj, t_symbol *name, const char *which)
{
    return obj && name && object_attr_attr_get(obj, name, sym(which))
               ? object_attr_attr_getsym(obj, name, sym(which))
               : nullptr;
}

// The sections and rows a listener's table may still show: it catches up
// with a change after it (asynchronously), and until then its section
// headers and value cells paint from what it read last. They go once it
// has caught up (`jinspector_sections_seen`), or with the inspector.
struct Retired {
    Sections sections;
    std::vector<t_attreditor *> rows;
};

// Allocated once and not deleted, so it can still be reached by an inspector that is freed while
// the program's static objects are being destroyed.
std::map<t_jinspector *, Retired> &retired()
{
    static auto *s_retired = new std::map<t_jinspector *, Retired>();
    return *s_retired;
}

// Erasing the entry last leaves no freed pointers behind, and the next retired section or row
// starts a fresh entry.
void free_retired(t_jinspector *x)
{
    auto it = retired().find(x);
    if (it == retired().end())
        return;
    for (Section *s : it->second.sections)
        delete s;
    for (t_attreditor *row : it->second.rows)
        attreditor_free(row);
    retired().erase(it);
}

// With a listener the sections move to the retired list instead of being deleted, because its
// table may still hold pointers to them. Either way the current list ends up empty.
void clear_sections(t_jinspector *x)
{
    for (Section *s : sections_of(x)) {
        if (x->listener)
            retired()[x].sections.push_back(s);
        else
            delete s;
    }
    sections_of(x).clear();
}

// A row that leaves the inspector: a cell still showing it until its table
// catches up finds it holding no object, so it reads nothing of an object
// that may go before then.
void retire_row(t_jinspector *x, t_attreditor *row)
{
    // Copy and paste act on the selected row, so the selection must not outlive it.
    if (x->selected == row)
        x->selected = nullptr;
    // Without a listener no table can be showing the row, so it can go at once.
    if (!x->listener) {
        attreditor_free(row);
        return;
    }
    while (t_object *o = objectlist_getfirst(row->list))
        objectlist_remove(row->list, o);
    retired()[x].rows.push_back(row);
}

// The one way out to the window. The messages are "rows" (the sections or their open states
// changed), "value" (one row needs repainting) and "free" (no inspected object is left); the row
// is null except with "value".
void tell(t_jinspector *x, const char *what, t_attreditor *row)
{
    if (x->listener)
        x->listener(x->listenerctx, sym(what), row);
}

// A null row is accepted, so callers can pass the result of a failed lookup. A row filtered out of
// the view has no cell to repaint and is skipped.
void redraw_value(t_jinspector *x, t_attreditor *row)
{
    if (row && row->shown)
        tell(x, "value", row);
}

// The editing controller that makes a row's change undoable: the patcher's
// of the first object's box, or the patcher's own.
t_jpatchercontroller *controller_of(t_attreditor *row)
{
    t_object *o = first(row);
    if (!o)
        return nullptr;
    t_object *patcher = object_classname(o) == sym("jpatcher") ? o : jbox_get_patcher(o);
    return patcher ? reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher)) : nullptr;
}

// The undo calls take their targets as an array of object atoms. A null list gives an empty array.
std::vector<t_atom> targets_of(t_objectlist *l)
{
    std::vector<t_atom> t(size_t(l ? l->count : 0));
    for (size_t i = 0; i < t.size(); i++)
        atom_setobj(&t[i], l->objects[i]);
    return t;
}

// Frees the atoms a getter allocated when it goes out of scope. When a getter hands out memory it
// still owns, av has to be set to null before the destructor runs, as the tools that read defaults
// do.
struct Value {
    long n = 0;
    t_atom *av = nullptr;
    ~Value() { sysmem_freeptr(av); }
};

t_symbol *translated(const char *s)
{
    return gensym_tr(s);
}

// The order matters: beginning the change records the old value for undo and for revert, so it has
// to run before the new value is set, and ending the change records the new one.
void set_row_value(t_jinspector *x, t_attreditor *row, long n, t_atom *av)
{
    jinspector_value_beginchange(x, row);
    jinspector_value_setvalue(x, row, n, av);
    jinspector_value_endchange(x, row);
    redraw_value(x, row);
}

// Drops an object that went away from every list, and rows left empty.
void forget_object(t_jinspector *x, t_object *gone)
{

    objectlist_remove(x->list, gone);
    if (x->inner)
        objectlist_remove(x->inner, gone);
    // A row survives while at least one of its objects does. With rows over A and B, losing A
    // leaves the row on B; losing B as well retires it.
    Rows &r = rows_of(x);
    for (auto it = r.order.begin(); it != r.order.end();) {
        t_attreditor *row = *it;
        objectlist_remove(row->list, gone);
        if (objectlist_count(row->list) == 0) {
            // The name is dropped only when it still leads to this very row, so that another row
            // registered under the same name stays reachable.
            auto found = r.byname.find(row->name);
            if (found != r.byname.end() && found->second == row)
                r.byname.erase(found);
            retire_row(x, row);
            it = r.order.erase(it);
        } else {
            ++it;
        }
    }
}

// The lists are attached to the inspector, so the inspected objects' notifications arrive here.
// After a "free" the view is selected again, which rebuilds the sections without the rows that
// went; when the last object goes, the sections are cleared and the listener is told instead.
// After "attr_modified" only the named row is repainted.
void jinspector_notify(t_jinspector *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    if (msg == sym("free")) {
        object_detach_byptr(&x->ob, static_cast<t_object *>(sender));
        forget_object(x, static_cast<t_object *>(sender));
        if (objectlist_count(x->list) == 0) {
            clear_sections(x);
            tell(x, "free", nullptr);
        } else {
            jinspector_selectview(x, x->viewindex);
        }
    } else if (msg == sym("attr_modified") && data) {
        auto *name = static_cast<t_symbol *>(object_method(static_cast<t_object *>(data), sym("getname")));
        if (name)
            jinspector_redrawattribute(x, name);
    }
}

void jinspector_selectcategory_msg(t_jinspector *x, t_symbol *name)
{
    jinspector_selectcategory(x, name);
}

// Case is folded for the letters a to z alone; other bytes must match exactly. Only the first 511
// bytes of each string take part in the comparison.
bool contains_upper(const char *hay, const char *needle)
{
    // Bounded copies, so that a long name or text cannot overrun.
    char h[512], n[512];
    std::snprintf(h, sizeof h, "%s", hay);
    std::snprintf(n, sizeof n, "%s", needle);
    for (char *p = h; *p; p++)
        if (*p >= 'a' && *p <= 'z')
            *p = char(*p - 'a' + 'A');
    for (char *p = n; *p; p++)
        if (*p >= 'a' && *p <= 'z')
            *p = char(*p - 'a' + 'A');
    return std::strstr(h, n) != nullptr;
}

long order_of(t_attreditor *row)
{
    return attrattr_long(first(row), row->name, "order");
}

// Positive orders first (ascending), then 0, then negative ones nearest to
// zero first.
int order_rank(long o)
{
    return o > 0 ? 0 : o == 0 ? 1 : 2;
}

t_symbol *s_allname = nullptr;

} // namespace

KIV_EXTERN_C_BEGIN

// ---------------------------------------------------------------- the object

// The recent attributes live in the preferences folder: read once the
// preferences are restored, written whenever they are saved.
static void recents_client(long code, short path)
{
    if (code == 1)
        jinspector_loadrecent(path);
    else if (code == 2)
        jinspector_saverecent(path);
}

// The attributes that shape the inspector's data view: the row height and
// insets, the row colours, the raw-name column's switch and each column's
// width and limits.
static void add_layout_attrs(t_kivclass *c)
{
    // Each entry becomes an attribute that reads and writes the struct at the given offset as a
    // long, so a member listed here must keep that type.
    const struct {
        const char *name;
        long offset;
    } longs[] = {
        {"rowheight", long(offsetof(t_jinspector, rowheight))},
        {"top_inset", long(offsetof(t_jinspector, top_inset))},
        {"bottom_inset", long(offsetof(t_jinspector, bottom_inset))},
        {"attrname_width", long(offsetof(t_jinspector, attrname_width))},
        {"attrname_minwidth", long(offsetof(t_jinspector, attrname_minwidth))},
        {"attrname_maxwidth", long(offsetof(t_jinspector, attrname_maxwidth))},
        {"name_width", long(offsetof(t_jinspector, name_width))},
        {"name_minwidth", long(offsetof(t_jinspector, name_minwidth))},
        {"name_maxwidth", long(offsetof(t_jinspector, name_maxwidth))},
        {"value_width", long(offsetof(t_jinspector, value_width))},
        {"value_minwidth", long(offsetof(t_jinspector, value_minwidth))},
        {"value_maxwidth", long(offsetof(t_jinspector, value_maxwidth))},
    };
    for (const auto &a : longs)
        class_addattr(c, attr_offset_new(a.name, sym("long"), 0, nullptr, nullptr, a.offset));
    class_addattr(c, attr_offset_new("attrvisible", sym("char"), 0, nullptr, nullptr,
                                     long(offsetof(t_jinspector, attrvisible))));
    for (const auto &[name, offset] : {std::pair{"brgba", long(offsetof(t_jinspector, brgba))},
                                       std::pair{"frgba", long(offsetof(t_jinspector, frgba))}}) {
        class_addattr(c, attr_offset_array_new(name, sym("float64"), 4, 0, nullptr, nullptr, 0, offset));
        class_attr_addattr_parse(c, name, "style", sym("symbol"), 0, "rgba");
    }
    class_addattr(c, attr_offset_new("controller", sym("object"), 0, nullptr, nullptr,
                                     long(offsetof(t_jinspector, controller))));
}

// The data view's question for a cell's text: the raw name, the label, or
// the value of the row's first object.
static void inspector_celltext(t_jinspector *, t_symbol *column, t_rowref r, char *text, long maxlen)
{
    auto *row = static_cast<t_attreditor *>(r);
    if (!row || !text || maxlen <= 0)
        return;
    const char *out = "";
    long size = 0;
    char *value = nullptr;
    if (column == sym("attrname"))
        out = row->name->name;
    else if (column == sym("name"))
        out = object_attr_getlabel(first(row), row->name)->name;
    else if (column == sym("value") && object_attr_gettext(first(row), row->name, &size, &value) == 0 &&
             value)
        out = value;
    // A column that is not known leaves the text empty, and a text longer than the caller's buffer
    // is cut to fit with its terminating zero.
    std::snprintf(text, size_t(maxlen), "%s", out);
}

static long inspector_namesort(t_jinspector *, t_rowref a, t_rowref b)
{
    return attreditor_sort(static_cast<t_attreditor *>(a), static_cast<t_attreditor *>(b));
}

void jinspector_initclass(void)
{
    // jinspector_new calls this every time, so the guard is what keeps the class, the preference
    // and the preferences client from being registered again.
    if (s_class)
        return;
    preferences_addclient(recents_client);
    // Off by default: the rows name their columns well enough.
    static char s_showcolumnheader = 0;
    // The option is given the address of the switch, which therefore needs static storage.
    preferences_defineoption("inspector_showcolumnheader", "Inspector Show Column Header", "Inspector",
                             &s_showcolumnheader, nullptr, 0);
    s_class = class_new("jinspector", nullptr, meth(jinspector_free), sizeof(t_jinspector), nullptr, 0, 0);
    class_addmethod(s_class, meth(jinspector_notify), "notify", A_CANT, 0);
    class_addmethod(s_class, meth(jinspector_selectcategory_msg), "selectcategory", A_SYM, 0);
    class_addmethod(s_class, meth(jinspector_textselected), "textselected", A_CANT, 0);
    class_addmethod(s_class, meth(inspector_celltext), "getcelltext", A_CANT, 0);
    class_addmethod(s_class, meth(inspector_namesort), "name_sort", A_CANT, 0);
    add_layout_attrs(s_class);
    class_register(sym("nobox"), s_class);
}

t_jinspector *jinspector_new(t_objectlist *list, t_object *controller)
{
    jinspector_initclass();
    auto *x = static_cast<t_jinspector *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    // The inspector works on a list object of its own and frees it in jinspector_free; the
    // caller's list stays the caller's. A null list becomes an empty one.
    x->list = objectlist_new(list ? list->count : 0, list ? list->objects : nullptr);
    x->categories = new Categories;
    x->sections = new Sections;
    x->disclosures = new std::map<t_symbol *, bool>;
    x->searchtext = sym("");
    x->viewname = sym("");
    x->controller = controller;
    x->newattrcount = 1;
    x->rowheight = 24;
    x->attrvisible = 0;
    x->name_width = 160, x->name_minwidth = 100, x->name_maxwidth = 550;
    x->attrname_width = 120, x->attrname_minwidth = 60, x->attrname_maxwidth = 450;
    x->value_width = 180, x->value_minwidth = 100, x->value_maxwidth = 450;
    x->brgba = {1, 1, 1, 1};
    x->frgba = {0.95, 0.95, 0.96, 1};
    // Making the data view also creates the row container, even when no data view could be made,
    // and jinspector_initialize then fills it. Swapping the two calls would make rows with nowhere
    // to put them. The sizes and colours above must be set by now too, as they are copied into the
    // view.
    jinspector_makedataview(x);
    jinspector_initialize(x);
    // The tab last used for this class of objects is opened again; without one, the Basic view at
    // index 0 is shown.
    if (t_symbol *tab = objectlist_gettabpreference(x->list))
        jinspector_selectcategory(x, tab);
    else
        jinspector_selectview(x, 0);
    return x;
}

// The class's free method: the object's memory stays the kernel's.
void jinspector_free(t_jinspector *x)
{
    if (!x || !x->rows)
        return;
    // Detaching comes before the lists are freed, since it needs them to know which objects the
    // inspector was attached to.
    objectlist_detach(x->list, &x->ob);
    if (x->inner)
        objectlist_detach(x->inner, &x->ob);
    // With a listener set, clearing moves the sections to the retired list, so the retired ones
    // have to be freed after it. In the opposite order they would stay behind in the map under a
    // dead key.
    clear_sections(x);
    free_retired(x);
    for (t_attreditor *row : rows_of(x).order)
        attreditor_free(row);
    delete static_cast<Rows *>(x->rows);
    delete static_cast<Categories *>(x->categories);
    delete static_cast<Sections *>(x->sections);
    delete static_cast<std::map<t_symbol *, bool> *>(x->disclosures);
    // Null containers mark the object as torn down: a second call returns at the top, and the menu
    // callback tests rows before it walks the categories.
    x->rows = x->categories = x->sections = x->disclosures = nullptr;
    objectlist_free(x->list);
    objectlist_free(x->inner);
    x->list = x->inner = nullptr;
    if (x->dataview)
        object_free(x->dataview);
    x->dataview = nullptr;
}

// To be called by the listener once its table no longer refers to the sections and rows from
// before the last change; every retired pointer is invalid afterwards.
void jinspector_sections_seen(t_jinspector *x)
{
    if (x)
        free_retired(x);
}

void jinspector_setlistener(t_jinspector *x, t_jinspector_listener fn, void *ctx)
{
    if (!x)
        return;
    x->listener = fn;
    x->listenerctx = ctx;
}

// The text function is called with the context given to jinspector_setlistener, so the two have to
// belong to the same window.
void jinspector_settextfn(t_jinspector *x, t_jinspector_textfn fn)
{
    if (x)
        x->textfn = fn;
}

// The window's text function, when set, decides alone; only without one is the inspector's own
// data view asked.
long jinspector_textselected(t_jinspector *x)
{
    if (!x)
        return 0;
    if (x->textfn)
        return x->textfn(x->listenerctx, sym("textselected"));
    return x->dataview ? jdataview_iscelltextselected(x->dataview, 0) : 0;
}

namespace
{
// Gives the fallback when the colour lookup reports an error. Only the first of the two colours
// looked up is used.
t_jrgba interface_colour(const char *name, t_jrgba fallback)
{
    t_jrgba on = fallback, off = fallback;
    return jcolor_getcolor(sym(name), &on, &off) == 0 ? on : fallback;
}
} // namespace

// Sets up the table and its three columns. The inspector is the table's client, so the names
// passed here, such as "name_sort" and "value_setvalue", are messages the table sends back to it.
void jinspector_makedataview(t_jinspector *x)
{
    if (!x)
        return;
    t_object *dv = jdataview_new();
    x->dataview = dv;
    if (!x->rows)
        x->rows = new Rows;
    if (!dv)
        return;
    jdataview_setclient(dv, &x->ob);
    jdataview_setautosizeright(dv, 1);
    jdataview_setautosizebottom(dv, 0);
    jdataview_setheight(dv, x->rowheight);
    jdataview_setdragenabled(dv, 1);
    jdataview_setcolumnheadercluemsg(dv, sym("columnheaderclue"));
    // A height of 0 hides the column header. The preference is read here only, so an inspector
    // keeps the header it was made with.
    jdataview_setcolumnheaderheight(dv, preferences_getlong("inspector_showcolumnheader") ? 24 : 0);
    jdataview_setrowinset(dv, x->top_inset, x->bottom_inset);
    jdataview_setpaintcellseparator(dv, 0);
    jdataview_setdrawheadertopline(dv, 1);
    jdataview_setdrawheaderbottomline(dv, 0);

    t_jrgba select = interface_colour("inspector_selectedrow", {0.72, 0.81, 0.95, 1}),
            header = interface_colour("kivwindow_posttext", {0.19, 0.19, 0.19, 1}),
            headerbg = interface_colour("inspector_header_background", {0.85, 0.85, 0.86, 1});
    jdataview_setselectcolor(dv, &select);
    // The row colours are passed by the address of the inspector's own members.
    jdataview_setrowcolor1(dv, &x->brgba);
    jdataview_setrowcolor2(dv, &x->frgba);
    jdataview_setheadertextcolor(dv, &header);
    jdataview_setheadersolidcolor(dv, &headerbg);
    if (t_jdataview *v = jdataview_cast(dv))
        v->headerlinecolor = interface_colour("inspector_headerline", {0.75, 0.75, 0.76, 1});
    jdataview_setdrawgrid(dv, 0);
    // The colours follow the interface's from here on.
    jdataview_linktoolcolors(dv);

    struct Column {
        const char *name, *label;
        long width, minwidth, maxwidth;
    } const columns[] = {
        {"attrname", "Attribute", x->attrname_width, x->attrname_minwidth, x->attrname_maxwidth},
        {"name", "Setting", x->name_width, x->name_minwidth, x->name_maxwidth},
        {"value", "Value", x->value_width, x->value_minwidth, x->value_maxwidth}};
    for (const Column &c : columns) {
        t_object *col = jdataview_addcolumn_hidden(dv, sym(c.name), nullptr, 0);
        if (!col)
            continue;
        jcolumn_setlabel(col, gensym_tr(c.label));
        jcolumn_setwidth(col, c.width);
        jcolumn_setminwidth(col, c.minwidth);
        jcolumn_setmaxwidth(col, c.maxwidth);
        jcolumn_setcellcluemsg(col, sym("cell_clue"));
        jcolumn_setcelltextcolormsg(col, sym("name_textcolor"));
        jcolumn_setdraggable(col, 0);
        // The value column is set apart: it gets begin and end messages around an edit and takes
        // the return key, and it skips the sorting, indent and text style given to the two name
        // columns.
        if (std::strcmp(c.name, "value") == 0) {
            jcolumn_setrowcomponentmsg(col, sym("value_rowcomponent"));
            jcolumn_setvaluemsg(col, sym("value_setvalue"), sym("value_beginchange"), sym("value_endchange"));
            jdataview_setreturnkeycolumn(dv, sym(c.name));
            continue;
        }
        jcolumn_setrowcomponentmsg(col, sym("name_rowcomponent"));
        jcolumn_setvaluemsg(col, sym("name_setvalue"), nullptr, nullptr);
        jcolumn_setcelltextstylemsg(col, sym("name_textstyle"));
        jcolumn_setindentspacing(col, 20);
        jcolumn_setcustomsort(col, sym("name_sort"));
        // Only the raw-name column can be hidden, which jinspector_show relies on when attrvisible
        // is 0. The label column is the one searched.
        if (std::strcmp(c.name, "attrname") == 0) {
            jcolumn_sethideable(col, 1);
        } else {
            jdataview_setsearchcolumn(dv, sym(c.name));
            jcolumn_setshowinfobutton(col, 1);
        }
    }
    jdataview_setautosizerightcolumn(dv, 1);
    if (objectlist_count(x->list) > 0)
        jdataview_setcontext(dv, objectlist_getfirst(x->list));
}

// Applies the current widths and the raw-name switch to the columns. Changing those members alone
// does not alter a table that is already made; this has to be called after them.
void jinspector_show(t_jinspector *x)
{
    t_object *dv = x ? x->dataview : nullptr;
    if (!dv)
        return;
    if (t_object *c = jdataview_getnamedcolumn(dv, sym("attrname"))) {
        jcolumn_setvisible(c, x->attrvisible != 0);
        if (x->attrvisible)
            jcolumn_setwidth(c, x->attrname_width);
    }
    for (auto [name, width] : {std::pair{"name", x->name_width}, std::pair{"value", x->value_width}})
        if (t_object *c = jdataview_getnamedcolumn(dv, sym(name))) {
            jcolumn_setvisible(c, 1);
            jcolumn_setwidth(c, width);
        }
}

// ---------------------------------------------------------------- rows

t_attreditor *attreditor_new(t_jinspector *x, t_objectlist *list, t_symbol *name, long shown,
                             long isObjectAttribute)
{
    // A row needs at least one object, since its attribute, label and flags are read from the
    // first one.
    if (!x || !list || !name || objectlist_count(list) == 0)
        return nullptr;
    auto *row = new t_attreditor{};
    row->inspector = x;
    // The row gets a list of its own, so that an object going away can be taken out of each row
    // separately, and attreditor_free can release it.
    row->list = objectlist_new(list->count, list->objects);
    row->name = name;
    t_object *o = list->objects[0];
    row->attr = object_attr_get(o, name);
    row->shown = char(shown != 0);
    row->isobjattr = char(isObjectAttribute != 0);
    // The flag is set only when the attribute is a box attribute for every object of the row. The
    // box filters and the recent list depend on it.
    row->isboxattr = char(objectlist_attr_alljboxattr(row->list, name) != 0);
    // "varname" counts as basic even when its objects do not say so.
    row->basic = char(objectlist_attr_allbasic(row->list, name) != 0 || name == sym("varname"));
    if (list->count == 1) {
        // A one-object row can go back to what the value was when it was made.
        object_attr_getvalueof(o, name, &row->revertcount, &row->revert);
        if (t_dictionary *proto = dictionary_prototypefromclass(object_class(o)))
            row->protodefault = char(dictionary_hasentry(proto, name) != 0);
    }
    Rows &r = rows_of(x);
    // A name has one row at most. The newcomer goes to the end of the making order and the old row
    // is retired, which is how a box attribute takes the place of an inner object's attribute of
    // the same name.
    auto old = r.byname.find(name);
    if (old != r.byname.end()) {
        // A key already there takes the new row, as the table would store it.
        t_attreditor *gone = old->second;
        r.order.erase(std::find(r.order.begin(), r.order.end(), gone));
        retire_row(x, gone);
    }
    r.byname[name] = row;
    r.order.push_back(row);
    return row;
}

void attreditor_free(t_attreditor *row)
{
    if (!row)
        return;
    objectlist_free(row->list);
    sysmem_freeptr(row->revert);
    delete row;
}

t_attreditor *jinspector_getrow(t_jinspector *x, t_symbol *name)
{
    if (!x || !x->rows)
        return nullptr;
    auto it = rows_of(x).byname.find(name);
    return it == rows_of(x).byname.end() ? nullptr : it->second;
}

// Counts every row, including those the current filter hides; jinspector_section_rowcount counts
// the shown ones of a section.
long jinspector_rowcount(t_jinspector *x)
{
    return x && x->rows ? long(rows_of(x).order.size()) : 0;
}

t_attreditor *jinspector_rowatindex(t_jinspector *x, long index)
{
    return index >= 0 && index < jinspector_rowcount(x) ? rows_of(x).order[size_t(index)] : nullptr;
}

// Makes the rows. For boxes, the attributes common to the objects inside them come first, then
// those common to the boxes themselves, so on a shared name the box's row wins. Finally it
// attaches to the lists, from which point jinspector_notify hears about changes and freed objects.
void jinspector_initialize(t_jinspector *x)
{
    if (!x || objectlist_count(x->list) == 0)
        return;
    objectlist_free(x->inner);
    x->inner = nullptr;
    t_objectlist *inner = nullptr;
    t_object *o = objectlist_getfirst(x->list);
    if (class_is_box(object_class(o))) {
        inner = objectlist_fromboxobjectlist(x->list);
        // When the inner list is the same as the box list, the second pass below covers it, and
        // making rows here would only have them replaced.
        if (inner && objectlist_count(inner) > 0 && !objectlist_same(inner, x->list)) {
            long n = 0;
            t_symbol **names = nullptr;
            objectlist_getcommonobjattributes(inner, &n, &names);
            for (long i = 0; i < n; i++)
                attreditor_new(x, inner, names[i], 1, 1);
            sysmem_freeptr(names);
        }
    }
    bool madeinner = jinspector_rowcount(x) > 0;
    long n = 0;
    t_symbol **names = nullptr;
    objectlist_getcommonboxattributes(x->list, &n, &names);
    long before = jinspector_rowcount(x);
    for (long i = 0; i < n; i++)
        attreditor_new(x, x->list, names[i], 1, 0);
    sysmem_freeptr(names);
    if (n == 0 && jinspector_rowcount(x) == before) {
        objectlist_free(inner);
        return;
    }
    jinspector_collectcategories(x);
    jinspector_analyzeattributes(x);
    objectlist_attach(x->list, &x->ob);
    if (madeinner) {
        // The inner list is kept only when rows came from it; otherwise it is freed and x->inner
        // stays null, which the rest of the code accepts.
        x->inner = inner;
        objectlist_attach(x->inner, &x->ob);
    } else {
        objectlist_free(inner);
    }
}

// The attribute's own category comes first. Without one, objects of a single class use the class
// name, so that their plain attributes gather under it; a mixture of classes falls to
// "Uncategorized".
t_symbol *attreditor_category(t_attreditor *row)
{
    if (!row)
        return translated("Uncategorized");
    if (t_symbol *c = attrattr_sym(first(row), row->name, "category"); c && *c->name)
        return c;
    if (objectlist_count(row->list) == 1 || objectlist_sameclass(row->list))
        return object_classname(first(row));
    return translated("Uncategorized");
}

void jinspector_collectcategories(t_jinspector *x)
{
    if (!x)
        return;
    categories_of(x).clear();
    // Indexing the map is enough to insert the category, and a name already there is left as it
    // is.
    for (t_attreditor *row : rows_of(x).order)
        categories_of(x)[attreditor_category(row)->name];
}

// Fills the Basic view for objects that mark few attributes as basic. With three or more marked,
// nothing changes. Otherwise up to 5 - b non-box rows are marked in sorted order: one basic row
// leaves a budget of 4. If there are at most two non-box rows in all, four well-known box
// attributes are marked as well.
void jinspector_analyzeattributes(t_jinspector *x)
{
    if (!x)
        return;
    // A copy is sorted, so the making order in Rows stays as it was.
    std::vector<t_attreditor *> rows = rows_of(x).order;
    long n = 0, b = 0;
    for (t_attreditor *row : rows) {
        n += !row->isboxattr;
        b += row->basic != 0;
    }
    if (b > 2)
        return;
    std::stable_sort(rows.begin(), rows.end(),
                     [](t_attreditor *l, t_attreditor *r) { return attreditor_sort(l, r); });
    long budget = 5 - b;
    for (t_attreditor *row : rows) {
        if (budget == 0)
            break;
        if (!row->isboxattr) {
            row->basic = 1;
            budget--;
        }
    }
    if (n > 2)
        return;
    for (t_attreditor *row : rows)
        if (row->isboxattr && (row->name == sym("hidden") || row->name == sym("varname") ||
                               row->name == sym("annotation") || row->name == sym("color")))
            row->basic = 1;
}

// Answers 1 when a belongs before b, as a sort's less-than test expects. The rank decides first,
// then the order, then the label. Ascending, orders 2, -3, 0, 1, -1 come out as 1, 2, 0, -1, -3.
long attreditor_sort(t_attreditor *a, t_attreditor *b)
{
    if (!a || !b)
        return 0;
    long oa = order_of(a), ob = order_of(b);
    int before;
    if (order_rank(oa) != order_rank(ob))
        before = order_rank(oa) < order_rank(ob) ? 1 : -1;
    else if (oa != ob)
        before = (oa > 0 ? oa < ob : oa > ob) ? 1 : -1;
    else
        before = std::strcmp(object_attr_getlabel(first(a), a->name)->name,
                             object_attr_getlabel(first(b), b->name)->name) < 0
                     ? 1
                     : -1;
    if (a->inspector && a->inspector->sortdescending)
        before = -before;
    return before > 0;
}

// ---------------------------------------------------------------- views and filters

t_symbol *jinspector_allname(void)
{
    // Built on first use and then kept, because views and filters recognise the All view by
    // comparing this very pointer.
    if (!s_allname) {
        std::string all = str_tr("All");
        all += " \u25be";
        s_allname = sym(all.c_str());
    }
    return s_allname;
}

// Indexes 0 to 3 are the fixed views. Index 4, a single category, has no name here: it is held in
// x->viewname, and asking for it gives the empty symbol.
t_symbol *jinspector_viewname(t_jinspector *x, long index)
{
    switch (index) {
    case 0:
        return translated("Basic");
    case 1: {
        // The controller may rename the second tab. If it does not answer, or leaves the name
        // null, the tab is called "Layout".
        t_symbol *name = nullptr;
        if (x && x->controller && zgetfn(x->controller, sym("getcommontabname")))
            object_method(x->controller, sym("getcommontabname"), &name);
        return name ? name : translated("Layout");
    }
    case 2:
        return translated("Recent");
    case 3:
        return jinspector_allname();
    default:
        return sym("");
    }
}

long jinspector_basic_filter(t_attreditor *row)
{
    return row && row->basic;
}

// Takes box attributes except the four listed. It is the fallback for the second tab when the
// controller supplies no filter.
long jinspector_common_filter(t_attreditor *row)
{
    if (!row || !row->isboxattr)
        return 0;
    for (const char *n : {"ignoreclick", "varname", "hint", "annotation"})
        if (row->name == sym(n))
            return 0;
    return 1;
}

long jinspector_color_filter(t_attreditor *row)
{
    return row && object_attr_geteditortype(first(row), row->name) == sym("rgba");
}

// Unlike the other filters this one uses the row's inspector without a check, so it is only for
// rows made by attreditor_new, which sets it.
long jinspector_recent_filter(t_attreditor *row)
{
    return row && row->name != sym("patching_rect") &&
           jinspector_isrecent(&row->inspector->ob, first(row), row->name, row->isboxattr);
}

long jinspector_all_filter(t_attreditor *row)
{
    return row && !object_attr_params_purgeable(first(row), row->name);
}

// The filter of view 4, driven by the inspector's viewname. "Color" is a category by editor type,
// not by name; any other name matches either the row's category or the class name of its objects.
long jinspector_category_filter(t_attreditor *row)
{
    if (!row || object_attr_params_purgeable(first(row), row->name))
        return 0;
    t_symbol *c = row->inspector ? row->inspector->viewname : sym("");
    if (c == translated("Color"))
        return jinspector_color_filter(row);
    return attreditor_category(row) == c || c == jinspector_allname() || objectlist_classname(row->list) == c;
}

// An empty search lets every row through. Otherwise the text may occur anywhere in the raw name or
// the label; the exact comparison runs first and the case-blind one only if it fails, so "COL"
// still finds "bgcolor".
long jinspector_textfilter(t_attreditor *row)
{
    if (!row)
        return 0;
    t_symbol *t = row->inspector ? row->inspector->searchtext : nullptr;
    if (!t || !*t->name)
        return 1;
    const char *label = object_attr_getlabel(first(row), row->name)->name;
    if (std::strstr(row->name->name, t->name) || std::strstr(label, t->name))
        return 1;
    return contains_upper(row->name->name, t->name) || contains_upper(label, t->name);
}

// Every change of tab, search text or row set ends here. It picks the view's filter, decides which
// rows are shown, builds one section for each category that has a shown row, deals the sorted rows
// out to the sections and tells the listener. The new sections start open; callers that want the
// old open states restore them afterwards.
void jinspector_selectview(t_jinspector *x, long index)
{
    if (!x || !x->rows)
        return;
    clear_sections(x);
    x->viewindex = index;
    // For a category view the name has been set by the caller and must survive, as the category
    // filter reads it.
    if (index != 4)
        x->viewname = jinspector_viewname(x, index);
    t_jinspector_filter filter = jinspector_category_filter;
    switch (index) {
    case 0:
        filter = jinspector_basic_filter;
        break;
    case 1: {
        // The controller can supply the filter for its own tab. The function it returns is called
        // with a row and must have the signature of t_jinspector_filter.
        method m = nullptr;
        if (x->controller && zgetfn(x->controller, sym("getcommontabfiltermethod")))
            object_method(x->controller, sym("getcommontabfiltermethod"), &m);
        filter = m ? reinterpret_cast<t_jinspector_filter>(reinterpret_cast<void (*)()>(m))
                   : jinspector_common_filter;
        break;
    }
    case 2:
        filter = jinspector_recent_filter;
        break;
    case 3:
        filter = jinspector_all_filter;
        break;
    default:
        break;
    }
    Categories &cats = categories_of(x);
    // The old sections are gone or retired by now, so the categories must let go of their pointers
    // before any is looked up again.
    for (auto &[name, c] : cats) {
        c.marked = 0;
        c.section = nullptr;
    }
    for (t_attreditor *row : rows_of(x).order) {
        row->shown = char(filter(row) && jinspector_textfilter(row));
        if (row->shown) {
            auto it = cats.find(attreditor_category(row)->name);
            if (it != cats.end())
                it->second.marked = 1;
        }
    }
    // The map keeps the names in ascending order.
    for (auto &[name, c] : cats) {
        if (!c.marked)
            continue;
        auto *s = new Section;
        s->category = sym(name.c_str());
        s->title = s->category;
        // An icon category is named after its image file: "audio.svg" is titled "audio", while the
        // category keeps the full name, which the lookups need.
        if (name.find(".svg") != std::string::npos && name.size() >= 4)
            s->title = sym(name.substr(0, name.size() - 4).c_str());
        c.section = s;
        sections_of(x).push_back(s);
    }
    std::vector<t_attreditor *> shown;
    for (t_attreditor *row : rows_of(x).order)
        if (row->shown)
            shown.push_back(row);
    // Sorting once before the rows are dealt out leaves the rows of each section in order too.
    std::stable_sort(shown.begin(), shown.end(),
                     [](t_attreditor *l, t_attreditor *r) { return attreditor_sort(l, r); });
    for (t_attreditor *row : shown) {
        auto it = cats.find(attreditor_category(row)->name);
        if (it != cats.end() && it->second.section)
            static_cast<Section *>(it->second.section)->rows.push_back(row);
    }
    // Only the fixed views are remembered as a tab; a category picked from a menu is not.
    if (index != 4)
        objectlist_savetabpreference(x->list, x->viewname);
    tell(x, "rows", nullptr);
}

// A name equal to one of the four fixed views selects that view. Anything else is taken as a
// category, and its name has to be stored before the view is selected, because the filter reads
// it.
void jinspector_selectcategory(t_jinspector *x, t_symbol *name)
{
    if (!x || !name)
        return;
    for (long i = 0; i < 4; i++)
        if (jinspector_viewname(x, i) == name) {
            jinspector_selectview(x, i);
            return;
        }
    x->viewname = name;
    jinspector_selectview(x, 4);
}

void jinspector_setsearchtext(t_jinspector *x, t_symbol *text)
{
    if (!x)
        return;
    // The open state of each category's section outlives the search.
    jinspector_updatedisclosurestates(x);
    x->searchtext = text ? text : sym("");
    jinspector_selectview(x, x->viewindex);
    jinspector_restoredisclosurestates(x);
}

void jinspector_updatedisclosurestates(t_jinspector *x)
{
    // Categories without a section in the current view keep the state recorded earlier, so hiding
    // a section by a search does not forget that it was closed.
    if (!x || !x->sections)
        return;
    for (Section *s : sections_of(x))
        disclosures_of(x)[s->category] = s->open;
}

void jinspector_restoredisclosurestates(t_jinspector *x)
{
    if (!x || !x->sections)
        return;
    // A category with no recorded state keeps the open state of its new section.
    for (Section *s : sections_of(x))
        if (auto it = disclosures_of(x).find(s->category); it != disclosures_of(x).end())
            s->open = it->second;
}

// Returns a new dictionary, or null without rows. Only closed sections are listed, so a category
// missing from the list counts as open.
t_dictionary *jinspector_getcachestate(t_jinspector *x)
{
    if (!x || !x->rows)
        return nullptr;
    jinspector_updatedisclosurestates(x);
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, sym("viewname"), x->viewname);
    dictionary_appendsym(d, sym("filtertext"), x->searchtext);
    std::vector<t_atom> closed;
    for (auto &[category, open] : disclosures_of(x))
        if (!open) {
            t_atom a;
            atom_setsym(&a, category);
            closed.push_back(a);
        }
    if (!closed.empty())
        dictionary_appendatoms(d, sym("closedsections"), long(closed.size()), closed.data());
    return d;
}

void jinspector_restorecachestate(t_jinspector *x, t_dictionary *d)
{
    if (!x || !x->rows || !d)
        return;
    long n = 0;
    t_atom *av = nullptr;
    // Only the closed sections are taken from the dictionary; the view name and filter text are
    // not applied here. Atoms that are not symbols are skipped. The states are recorded first and
    // then put on the sections of the current view.
    if (dictionary_getatoms(d, sym("closedsections"), &n, &av) == 0)
        for (long i = 0; i < n; i++)
            if (atom_gettype(av + i) == A_SYM)
                disclosures_of(x)[atom_getsym(av + i)] = false;
    jinspector_restoredisclosurestates(x);
    tell(x, "rows", nullptr);
}

long jinspector_sectioncount(t_jinspector *x)
{
    return x && x->sections ? long(sections_of(x).size()) : 0;
}

void *jinspector_sectionatindex(t_jinspector *x, long index)
{
    // A bad index, a null inspector and missing sections all give null, because the count is 0 in
    // the last two cases.
    return index >= 0 && index < jinspector_sectioncount(x) ? sections_of(x)[size_t(index)] : nullptr;
}

t_symbol *jinspector_section_title(void *section)
{
    return section ? static_cast<Section *>(section)->title : sym("");
}

t_symbol *jinspector_section_category(void *section)
{
    return section ? static_cast<Section *>(section)->category : sym("");
}

long jinspector_section_rowcount(void *section)
{
    return section ? long(static_cast<Section *>(section)->rows.size()) : 0;
}

t_attreditor *jinspector_section_row(void *section, long index)
{
    auto *s = static_cast<Section *>(section);
    return s && index >= 0 && index < long(s->rows.size()) ? s->rows[size_t(index)] : nullptr;
}

long jinspector_section_isopen(void *section)
{
    return section && static_cast<Section *>(section)->open;
}

void jinspector_section_setopen(void *section, long open)
{
    if (section)
        static_cast<Section *>(section)->open = open != 0;
}

void jinspector_scrolltocategory(t_jinspector *x, void *section)
{
    if (!x)
        return;
    // The chosen section is opened and all the others are closed, so that it stands out when the
    // table scrolls to it.
    for (Section *s : sections_of(x))
        s->open = s == section;
    x->scrollto = section;
    tell(x, "rows", nullptr);
}

namespace
{
void scrolltocategory_deferred(t_jinspector *x, t_symbol *, short argc, t_atom *argv)
{
    void *section = argc > 0 ? atom_getobj(argv) : nullptr;
    // The view may have been selected again since: only a section still shown.
    const Sections &shown = sections_of(x);
    if (std::find(shown.begin(), shown.end(), section) != shown.end())
        jinspector_scrolltocategory(x, section);
}
} // namespace

namespace
{
// Called when the category menu closes, with the chosen item's id or with 0 or less for no choice.
// The scrolling is deferred, and the section is checked again when it runs. The release balances
// the retain made when the menu was shown and must come last, since it may let the inspector go.
void tabmenu_chosen(void *owner, long chosen)
{
    auto *x = static_cast<t_jinspector *>(owner);
    // A window that went while the menu was open wants no scrolling.
    for (auto &[name, c] : x->rows && x->listener ? categories_of(x) : Categories{})
        if (chosen > 0 && c.menuid == chosen && c.section) {
            t_atom a;
            atom_setobj(&a, c.section);
            defer_low(&x->ob, meth(scrolltocategory_deferred), nullptr, 1, &a);
        }
    // The closing time keeps the tab from opening the menu again straight away.
    x->menuclosetime = systime_ms();
    object_release(&x->ob);
}
} // namespace

// A null tab means the pointer has left the tabs, which clears the waiting time. Only the All tab
// opens a menu.
void jinspector_tabdrag(t_jinspector *x, t_object *box, t_symbol *tab, double offset)
{
    if (!x)
        return;
    if (!tab) {
        x->menuclosetime = 0;
        return;
    }
    if (tab != jinspector_allname())
        return;
    // For a second after the menu closes, the tab does not open it again. With a close at 5000 ms,
    // a call at 5600 is ignored (600 is below 1001) and one at 6001 opens it. The unsigned
    // difference stays right when the clock wraps.
    if (uint32_t(systime_ms() - x->menuclosetime) < 1001)
        return;
    x->menuclosetime = 1;
    t_jpopupmenu *menu = jpopupmenu_create();
    // Item ids start at 1 because the callback takes only positive ids as a choice. Each id is
    // stored in its category, which is how the callback finds the section.
    int32_t id = 1;
    for (auto &[name, c] : categories_of(x)) {
        c.menuid = id;
        std::string shown = name;
        t_jsurface *icon = nullptr;
        if (shown.find(".svg") != std::string::npos && shown.size() >= 4) {
            jinspector_svgicon_getcached(sym(name.c_str()), &icon);
            shown.resize(shown.size() - 4);
        }
        jpopupmenu_additem(menu, id++, shown.c_str(), nullptr, 0, 0, icon);
    }
    t_rect r = x->tabrect;
    if (box)
        jbox_get_patching_rect(box, &r);
    // Moves the left edge by the offset and keeps the right one: x 10, width 100 and offset 30
    // give x 40 and width 70.
    t_rect below{r.x + offset, r.y, r.width - offset, r.height};
    // Shown without a loop of its own, so that the program goes on answering
    // while the menu is open; the inspector stays alive meanwhile.
    object_retain(&x->ob);
    jpopupmenu_popup_belowrect_async(menu, below, 0, tabmenu_chosen, x);
}

void *jinspector_sectionfromattreditor(t_jinspector *x, t_attreditor *row)
{
    for (Section *s : x && x->sections ? sections_of(x) : Sections{})
        if (std::find(s->rows.begin(), s->rows.end(), row) != s->rows.end())
            return s;
    return nullptr;
}

void jinspector_redrawattribute(t_jinspector *x, t_symbol *name)
{
    redraw_value(x, jinspector_getrow(x, name));
}

// Tells whether the object is inspected, be it as a box or as the object inside one; inBoxList,
// when given, tells the two apart.
long jinspector_isclient(t_jinspector *x, t_object *obj, char *inBoxList)
{
    if (inBoxList)
        *inBoxList = 0;
    if (!x)
        return 0;
    if (objectlist_contains(x->list, obj)) {
        if (inBoxList)
            *inBoxList = 1;
        return 1;
    }
    return x->inner && objectlist_contains(x->inner, obj);
}

// ---------------------------------------------------------------- values

void jinspector_value_beginchange(t_jinspector *, t_attreditor *row)
{
    if (!row)
        return;
    // A one-object row that has no stored value yet, such as one that was empty when made, takes
    // the current value now. A value already stored is kept, so revert goes back to the first
    // state and not to the last edit.
    if (objectlist_count(row->list) == 1 && row->revertcount == 0) {
        sysmem_freeptr(row->revert);
        row->revert = nullptr;
        object_attr_getvalueof(first(row), row->name, &row->revertcount, &row->revert);
    }
    // Opens an undo step and saves the old values. jinspector_value_endchange must follow on the
    // same row, or the transaction stays open. Without a patcher there is no controller, and the
    // change is made without undo.
    if (t_jpatchercontroller *c = controller_of(row)) {
        std::vector<t_atom> t = targets_of(row->list);
        jpatchercontroller_begintransaction(c, "Change Attribute");
        jpatchercontroller_saveattr(c, 0, long(t.size()), t.data(), row->name);
    }
}

// Sets the value on all objects of the row and notes the attribute as recent. It records no undo
// by itself and belongs between begin and end.
void jinspector_value_setvalue(t_jinspector *x, t_attreditor *row, long argc, t_atom *argv)
{
    if (!row)
        return;
    objectlist_attr_setvalueof(row->list, row->name, argc, argv);
    jinspector_addrecent(x ? &x->ob : nullptr, first(row), row->name, row->isboxattr);
}

void jinspector_value_endchange(t_jinspector *, t_attreditor *row)
{
    if (t_jpatchercontroller *c = row ? controller_of(row) : nullptr) {
        std::vector<t_atom> t = targets_of(row->list);
        // The flag 1 saves the values after the change, the counterpart of the 0 passed at the
        // beginning. The save must come before the transaction is closed so that both states are
        // in the same undo step.
        jpatchercontroller_saveattr(c, 1, long(t.size()), t.data(), row->name);
        jpatchercontroller_endtransaction(c);
    }
}

// Parses text typed into a cell and applies it, giving 1, or posts an error and gives 0 with the
// value untouched. Everything is checked before anything is set.
long jinspector_value_settext(t_jinspector *x, t_attreditor *row, const char *text)
{
    if (!row || !text)
        return 0;
    Value typed;
    if (atom_setparse(&typed.n, &typed.av, text) != 0) {
        object_error(x ? &x->ob : nullptr, "%s: cannot read \"%s\"", row->name->name, text);
        return 0;
    }
    auto *a = reinterpret_cast<t_attr *>(row->attr);
    const std::string type = a && a->type ? a->type->name : "";
    const bool numeric = type == "char" || type == "long" || type == "int32" || type == "float32" ||
                         type == "float64" || type == "atom_long" || type == "atom_float";
    Value now;
    object_attr_getvalueof(first(row), row->name, &now.n, &now.av);
    t_symbol *editor = object_attr_geteditortype(first(row), row->name);
    const char *refusal = nullptr;
    if (numeric)
        for (long i = 0; i < typed.n && !refusal; i++)
            if (atom_gettype(typed.av + i) != A_LONG && atom_gettype(typed.av + i) != A_FLOAT)
                refusal = "takes numbers only";
    // A numeric attribute takes at most as many values as it has now: with four present, five
    // typed ones are refused and two are accepted. An attribute that is empty now has no such
    // limit.
    if (!refusal && numeric && (typed.n == 0 || (now.n > 0 && typed.n > now.n)))
        refusal = typed.n == 0 ? "needs a value" : "takes fewer values";
    // Three or four components are accepted, each from 0 to 1, so "0.2 0.4 1.2" is refused for its
    // last number. The type of each atom is tested here too, as the attribute need not be one of
    // the numeric types above.
    if (!refusal && editor == sym("rgba")) {
        if (typed.n < 3 || typed.n > 4)
            refusal = "takes three or four colour components";
        for (long i = 0; i < typed.n && !refusal; i++) {
            double v = atom_getfloat(typed.av + i);
            if ((atom_gettype(typed.av + i) != A_LONG && atom_gettype(typed.av + i) != A_FLOAT) || v < 0 ||
                v > 1)
                refusal = "takes colour components from 0 to 1";
        }
    }
    if (refusal) {
        object_error(x ? &x->ob : nullptr, "%s %s: \"%s\" was not applied", row->name->name, refusal, text);
        return 0;
    }
    // A single text value is all of what was typed, spaces and all: taken
    // as a list, the attribute would keep its first word.
    if (type == "symbol" && typed.n > 1 && a && !object_classname_compare(a, sym("attr_offset_array"))) {
        t_atom whole;
        atom_setsym(&whole, gensym(text));
        set_row_value(x, row, 1, &whole);
        return 1;
    }
    set_row_value(x, row, typed.n, typed.av);
    return 1;
}

// ---------------------------------------------------------------- row tools

void jinspector_tool_addinstance(t_jinspector *x)
{
    if (!x || objectlist_count(x->list) == 0)
        return;
    // The counter belongs to the inspector and only goes up, so names run untitled_attr_1,
    // untitled_attr_2 and so on, and a removed attribute's name is not used again.
    char name[64];
    std::snprintf(name, sizeof name, "untitled_attr_%ld", x->newattrcount++);
    // The attribute must exist on the objects before the row is made, since the row reads it. Its
    // category is then added to the map, without which the view would have no section for the row.
    objectlist_addattr(x->list, sym(name), sym("atom"), 0, 0, nullptr);
    attreditor_new(x, x->list, sym(name), 1, 0);
    categories_of(x)[attreditor_category(jinspector_getrow(x, sym(name)))->name];
    jinspector_selectview(x, x->viewindex);
}

void jinspector_tool_removeinstance(t_jinspector *x, void *, t_attreditor *row)
{
    // Only attributes added to an instance can be removed; those that come with the class are left
    // alone.
    if (!x || !row || !attrattr_long(first(row), row->name, "instanceattr"))
        return;
    objectlist_deleteattr(row->list, row->name);
    Rows &r = rows_of(x);
    // The row leaves both containers before it is retired, and the view is selected last, so that
    // the new sections cannot include it.
    r.order.erase(std::find(r.order.begin(), r.order.end(), row));
    r.byname.erase(row->name);
    retire_row(x, row);
    jinspector_selectview(x, x->viewindex);
}

void jinspector_tool_revert(t_jinspector *x, void *, t_attreditor *row)
{
    if (!row || row->revertcount == 0)
        return;
    // The stored value is set as it stands; begin does not replace it.
    std::vector<t_atom> value(row->revert, row->revert + row->revertcount);
    set_row_value(x, row, long(value.size()), value.data());
}

void jinspector_tool_default(t_jinspector *x, void *, t_attreditor *row)
{
    if (!row)
        return;
    // With a style on all objects, going back to the default means inheriting the style's value
    // again. Otherwise the row needs an entry in the class prototype, noted when a one-object row
    // was made.
    const bool styled = objectlist_allhavestyle(row->list) != 0;
    if (!row->protodefault && !styled)
        return;
    jinspector_value_beginchange(x, row);
    t_object *o = first(row);
    if (styled) {
        t_object *patcher = object_classname(o) == sym("jpatcher") ? o : jbox_get_patcher(o);
        if (t_object *c = patcher ? jpatcher_get_controller(patcher) : nullptr)
            objectlist_setinherited(row->list, row->name, c, 1);
    } else {
        Value d;
        char allocated = 0;
        // The user's defaults come first; the class prototype is asked only when they have no
        // value. Either one is set on all objects of the row.
        if (defaults_attr_getvalueof(o, row->name, &d.n, &d.av, &allocated) == 0 && d.n > 0) {
            jinspector_value_setvalue(x, row, d.n, d.av);
        } else if (t_dictionary *proto = dictionary_prototypefromclass(object_class(o))) {
            Value p;
            if (dictionary_copyatoms(proto, row->name, &p.n, &p.av) == 0 && p.n > 0)
                jinspector_value_setvalue(x, row, p.n, p.av);
        }
        // Memory that was not allocated for this call belongs to the defaults, and Value must not
        // free it.
        if (!allocated)
            d.av = nullptr;
    }
    jinspector_value_endchange(x, row);
    redraw_value(x, row);
}

void jinspector_tool_settonamedvalue(t_jinspector *x, void *, t_attreditor *row)
{
    if (!row)
        return;
    jinspector_value_beginchange(x, row);
    // The first object with a default supplies the value for the whole row, which is why the loop
    // stops there.
    for (long i = 0; i < objectlist_count(row->list); i++) {
        Value d;
        char allocated = 0;
        long err = defaults_attr_getvalueof(row->list->objects[i], row->name, &d.n, &d.av, &allocated);
        if (!allocated) {
            // The atoms belong to the defaults here, so they are copied before the value is set,
            // and av is cleared so that Value leaves them alone.
            std::vector<t_atom> keep(d.av, d.av + (err == 0 ? d.n : 0));
            d.av = nullptr;
            if (!keep.empty()) {
                jinspector_value_setvalue(x, row, long(keep.size()), keep.data());
                break;
            }
        } else if (err == 0 && d.n > 0) {
            jinspector_value_setvalue(x, row, d.n, d.av);
            break;
        }
    }
    jinspector_value_endchange(x, row);
    redraw_value(x, row);
}

void jinspector_tool_settofrozenvalue(t_jinspector *x, void *, t_attreditor *row)
{
    if (!row)
        return;
    jinspector_value_beginchange(x, row);
    // The first frozen object whose stored value can be read supplies it for every object of the
    // row. If none is frozen, no value is set.
    for (long i = 0; i < objectlist_count(row->list); i++) {
        t_object *o = row->list->objects[i];
        if (!object_attr_frozen(o, row->name))
            continue;
        Value f;
        if (object_attr_getvalueof_frozen(o, row->name, 1, &f.n, &f.av) == 0) {
            jinspector_value_setvalue(x, row, f.n, f.av);
            break;
        }
    }
    jinspector_value_endchange(x, row);
    redraw_value(x, row);
}

// Freezes or unfreezes the attribute on each object. The value itself does not change, so no undo
// step is opened, but the cell is repainted.
void jinspector_tool_freeze(t_jinspector *x, void *, t_attreditor *row, long freeze)
{
    if (!row)
        return;
    for (long i = 0; i < objectlist_count(row->list); i++)
        object_attr_freeze(row->list->objects[i], row->name, freeze);
    if (x && row->shown)
        tell(x, "value", row);
}

// Puts the selected row's value on the clipboard as a dictionary holding an "attributes"
// dictionary with one entry, the form jinspector_paste looks for. An unreadable or empty value
// leaves the clipboard as it was.
void jinspector_copy(t_jinspector *x)
{
    t_attreditor *row = x ? x->selected : nullptr;
    if (!row)
        return;
    // Text selected in a cell is what the user means to copy.
    if (object_method(&x->ob, sym("textselected"))) {
        if (x->textfn)
            x->textfn(x->listenerctx, sym("copy"));
        else if (x->dataview)
            jdataview_cellcopy(x->dataview);
        return;
    }
    Value v;
    if (object_attr_getvalueof(first(row), row->name, &v.n, &v.av) != 0 || v.n == 0)
        return;
    t_dictionary *a = dictionary_new();
    // A value that is itself a dictionary is added through fill_appendtodictionary instead of
    // being stored as an object atom.
    if (v.n == 1 && atom_gettype(v.av) == A_OBJ && object_classname(atom_getobj(v.av)) == sym("dictionary"))
        fill_appendtodictionary(a, row->name, static_cast<t_dictionary *>(atom_getobj(v.av)));
    else
        dictionary_appendatoms(a, row->name, v.n, v.av);
    t_dictionary *d = dictionary_new();
    dictionary_appenddictionary(d, sym("attributes"), &a->ob);
    if (t_object *cb = static_cast<t_object *>(object_new(sym("nobox"), sym("clipboard")))) {
        object_method(cb, sym("fromdictionary"), d);
        object_free(cb);
    }
    object_free(d);
}

// Applies the clipboard's attributes to the objects of the selected row. Returns 0 when done, and
// -1 without a selection or, with a posted error, when the clipboard has no "attributes"
// dictionary.
long jinspector_paste(t_jinspector *x)
{
    t_attreditor *row = x ? x->selected : nullptr;
    if (!row)
        return -1;
    t_object *cb = static_cast<t_object *>(object_new(sym("nobox"), sym("clipboard")));
    t_dictionary *d = nullptr;
    if (cb) {
        object_method(cb, sym("todictionary"), &d);
        object_free(cb);
    }
    t_dictionary *attrs = nullptr;
    if (!d || dictionary_getdictionary(d, sym("attributes"), reinterpret_cast<t_object **>(&attrs)) != 0 ||
        !attrs) {
        object_error(&x->ob, "paste: the clipboard holds no attributes");
        if (d)
            object_free(d);
        return -1;
    }
    objectlist_apply(row->list, row->name, attrs);
    object_free(d);
    redraw_value(x, row);
    return 0;
}

// ---------------------------------------------------------------- clues

long attreditor_cluefromobjref(t_attreditor *row, char **name, char **description, char **digest)
{
    // The texts handed out point into these static strings, so they hold only until the next call;
    // a caller that needs them longer has to copy them.
    static std::string s_name, s_description, s_digest;
    s_description = str_tr("No reference description available");
    s_digest.clear();
    t_object *o = row ? first(row) : nullptr;
    s_name = o ? object_attr_getlabel(o, row->name)->name : "";
    long found = -1;
    // A box attribute is documented with the box, any other with the class
    // of the row's first object.
    // The class documentation is the documentation layer's; without it (the
    // data views' own suites) every attribute is undocumented.
    t_dictionary *info = nullptr;
    if (o) {
        t_symbol *ns = class_namespace(object_class(o));
        t_symbol *classname = attrattr_long(o, row->name, "jboxattr") ? sym("jbox") : object_classname(o);
        info = docsseam_refpage_class_info(ns ? ns : sym("box"), classname);
    }
    t_dictionary *entry = nullptr;
    if (info) {
        t_dictionary *attributes = nullptr;
        if (dictionary_getdictionary(info, sym("attributes"), reinterpret_cast<t_object **>(&attributes)) ==
                0 &&
            attributes)
            dictionary_getdictionary(attributes, row->name, reinterpret_cast<t_object **>(&entry));
        if (!entry)
            entry = docsseam_refpage_fallback_item(o, sym("attributes"));
    }
    // Reads an entry stored either as a string or as a symbol. When there is neither, out is left
    // alone, which keeps the placeholder description set above.
    auto text_of = [](t_dictionary *d, const char *key, std::string &out) {
        const char *c = nullptr;
        t_symbol *s = nullptr;
        if (dictionary_getstring(d, sym(key), &c) == 0 && c)
            out = c;
        else if (dictionary_getsym(d, sym(key), &s) == 0 && s)
            out = s->name;
        else
            return false;
        return true;
    };
    if (entry) {
        // Only a description counts as found and makes the result 0; a digest alone still gives
        // -1.
        if (text_of(entry, "description", s_description))
            found = 0;
        text_of(entry, "digest", s_digest);
    }
    if (name)
        *name = s_name.data();
    if (description)
        *description = s_description.data();
    // The digest is null when there is none, unlike the name and the description, which are
    // strings in any case.
    if (digest)
        *digest = s_digest.empty() ? nullptr : s_digest.data();
    return found;
}

// ---------------------------------------------------------------- the window's support

namespace
{
std::unordered_map<t_symbol *, t_jsurface *> &svg_icons()
{
    static std::unordered_map<t_symbol *, t_jsurface *> s_icons;
    return s_icons;
}
} // namespace

// Gives the icon drawn from the named image file, or null. The cache keeps the surface and hands
// the same one to later callers, so a caller must not destroy it.
void jinspector_svgicon_getcached(t_symbol *name, t_jsurface **icon)
{
    if (!icon)
        return;
    *icon = nullptr;
    if (!name)
        return;
    if (auto it = svg_icons().find(name); it != svg_icons().end()) {
        *icon = it->second;
        return;
    }
    // Not found or not readable: not kept, so that it is looked for again.
    char file[512];
    std::snprintf(file, sizeof file, "%s", name->name);
    int16_t path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(file, &path, &type, nullptr, 0) != 0)
        return;
    t_jsvg *svg = jsvg_create_from_file(file, path);
    if (!svg)
        return;
    double w = 0, h = 0;
    jsvg_get_size(svg, &w, &h);
    // An image less than one unit wide or high gets no surface, and the icon stays null.
    t_jsurface *surface = w >= 1 && h >= 1
                              ? jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, long(w), long(h))
                              : nullptr;
    if (surface) {
        t_jgraphics *g = jgraphics_create(surface);
        jsvg_render(svg, g);
        jgraphics_destroy(g);
        svg_icons()[name] = surface;
    }
    jsvg_destroy(svg);
    *icon = surface;
}

// Lets the first inspected object adjust the inspector by sending it "inspector_customize" with
// the inspector as argument.
void jinspector_customize(t_jinspector *x)
{
    if (x && objectlist_count(x->list) > 0)
        object_method(static_cast<t_object *>(x->list->objects[0]), sym("inspector_customize"), x);
}

void jinspector_getfonttarget(t_jinspector *x, long *count, t_atom **atoms, t_object **view)
{
    if (count)
        *count = 0;
    if (atoms)
        *atoms = nullptr;
    if (view)
        *view = nullptr;
    // The outputs are cleared before this check, so a caller can rely on them even when nothing is
    // found. The atoms are newly allocated and the caller frees them.
    if (!x || !count || !atoms)
        return;
    const long n = objectlist_count(x->list);
    if (n > 0) {
        *atoms = static_cast<t_atom *>(sysmem_newptr(n * long(sizeof(t_atom))));
        for (long i = 0; i < n; i++)
            atom_setobj(*atoms + i, x->list->objects[i]);
        *count = n;
    }
    if (view && x->controller && zgetfn(x->controller, sym("getfontview")))
        *view = static_cast<t_object *>(object_method(x->controller, sym("getfontview")));
}

void jinspector_updatefonttarget(t_jinspector *x)
{
    long n = 0;
    t_atom *av = nullptr;
    t_object *view = nullptr;
    jinspector_getfonttarget(x, &n, &av, &view);
    // The font panel is left as it is when nothing is inspected.
    if (n > 0)
        if (t_object *panel = fontpanel_getinstance())
            object_method(panel, sym("set"), n, av, view);
    sysmem_freeptr(av);
}

void jinspector_colors(t_jinspector *x, t_jinspector_colors *c)
{
    if (!c)
        return;
    // The data view's, which follow the interface's colours: a theme switched
    // reaches an open inspector at its next paint.
    if (t_jdataview *v = x ? jdataview_cast(x->dataview) : nullptr) {
        *c = {v->selectcolor,     v->rowcolor1,     v->rowcolor2,
              v->headertextcolor, v->headerbgcolor, v->headerlinecolor};
        return;
    }
    c->selectcolor = interface_colour("inspector_selectedrow", {0.72, 0.81, 0.95, 1});
    c->rowcolor1 = interface_colour("inspector_background", x ? x->brgba : t_jrgba{1, 1, 1, 1});
    c->rowcolor2 = interface_colour("refbar_stripe2", x ? x->frgba : t_jrgba{0.95, 0.95, 0.96, 1});
    c->headertextcolor = interface_colour("kivwindow_posttext", {0.19, 0.19, 0.19, 1});
    c->headerbgcolor = interface_colour("inspector_header_background", {0.85, 0.85, 0.86, 1});
    c->headerlinecolor = interface_colour("inspector_headerline", {0.75, 0.75, 0.76, 1});
}

void inspector_resized(t_object *patcher, t_object *inspectorBox, t_object *topBox, t_object *tabBox,
                       t_object *lineBox, double h)
{
    t_object *view = patcher ? jpatcher_get_firstview(patcher) : nullptr;
    t_rect r{};
    if (!view || patcherview_get_rect(view, &r) != 0)
        return;
    t_rect body{}, top{}, tab{}, line{};
    // A missing top or line box is passed on as null. For the top box this matters beyond the
    // skipped rectangle, since the tabs and the body then move up by its height.
    inspector_layout(r.width, r.height, h, &body, topBox ? &top : nullptr, &tab, lineBox ? &line : nullptr);
    for (auto [box, place] :
         {std::pair{topBox, &top}, {tabBox, &tab}, {lineBox, &line}, {inspectorBox, &body}})
        if (box)
            jbox_set_patching_rect(box, place);
}

// Stacks an optional top strip and the tab strip, each h high, and gives the rest to the body.
// With W 300, H 400 and h 24 the tabs start at 24 and the body at 48 with height 352; without the
// top strip they start at 0 and 24, and the body is 376 high. The line, from 23 to 25, straddles
// the lower edge of the first strip.
void inspector_layout(double W, double H, double h, t_rect *inspectorRect, t_rect *topRect, t_rect *tabRect,
                      t_rect *lineRect)
{
    double t = 0;
    if (topRect) {
        *topRect = {0, 0, W, h};
        t = h;
    }
    if (tabRect)
        *tabRect = {0, t, W, h};
    if (lineRect)
        *lineRect = {0, h - 1, W, 2};
    if (inspectorRect)
        *inspectorRect = {0, t + h, W, H - t - h};
}

// ---------------------------------------------------------------- tab preferences and views

namespace
{
// The last tab by class name, kept in memory for as long as the program runs.
std::unordered_map<t_symbol *, t_symbol *> &class_tabs()
{
    static std::unordered_map<t_symbol *, t_symbol *> s_tabs;
    return s_tabs;
}
} // namespace

void objectlist_savetabpreference(t_objectlist *list, t_symbol *tab)
{
    // The class's tab is set for one object or for several of one class; a mixed selection has no
    // class to keep it under.
    if (tab && objectlist_count(list) > 0 && (list->count == 1 || objectlist_sameclass(list)))
        class_tabs()[object_classname(list->objects[0])] = tab;
    // One object keeps its own last tab too, in its registration data (an
    // object without any keeps only its class's).
    if (tab && objectlist_count(list) == 1) {
        auto *o = static_cast<t_object *>(list->objects[0]);
        t_object *kept = nullptr;
        // A tab that is already stored needs no new holder.
        if (object_obex_lookup(o, sym("inspector_tab"), &kept) == 0 && kept &&
            reinterpret_cast<t_symobject *>(kept)->sym == tab)
            return;
        auto *holder = reinterpret_cast<t_object *>(symobject_new(tab));
        if (holder && object_obex_store(o, sym("inspector_tab"), holder) != 0)
            object_free(holder);
    }
}

// Reads the tab kept for the class, under the same condition as it was saved: null for an empty
// list, for mixed classes or when none was saved.
t_symbol *objectlist_gettabpreference(t_objectlist *list)
{
    if (objectlist_count(list) == 0 || (list->count > 1 && !objectlist_sameclass(list)))
        return nullptr;
    auto it = class_tabs().find(object_classname(list->objects[0]));
    return it == class_tabs().end() ? nullptr : it->second;
}

// An unlocked view counts as the user's. A locked one does too, unless its owner is a "tarnowner".
long inspectorcontroller_isuserpatcherview(t_object *, t_object *view)
{
    if (!view)
        return 0;
    if (!object_attr_getlong(view, sym("locked")))
        return 1;
    t_object *owner = object_attr_getobj(view, sym("owner"));
    return !owner || object_classname(owner) != sym("tarnowner");
}

// ---------------------------------------------------------------- names and rectangles

t_symbol *jinspector_classname(t_object *obj)
{
    if (!obj)
        return sym("");
    // An object may give another name for itself. An empty answer falls back to the class name,
    // and the last byte is set to zero so that the buffer is terminated whatever was written into
    // it.
    if (zgetfn(obj, sym("helpname"))) {
        char name[520] = "";
        object_method(obj, sym("helpname"), name);
        name[sizeof name - 1] = 0;
        if (*name)
            return sym(name);
    }
    return object_classname(obj);
}

t_symbol *jinspector_objectname(t_object *obj, long isBox)
{
    // For a box the object inside it is named; a box without one is named by its own class.
    if (isBox && obj) {
        t_object *inner = jbox_get_object(obj);
        if (inner)
            return jinspector_classname(inner);
    }
    return jinspector_classname(obj);
}

t_symbol *objectlist_objectname(t_objectlist *list, long areBoxes, long emptyIfMixed)
{
    if (objectlist_count(list) == 0)
        return sym("");
    t_symbol *name = jinspector_objectname(list->objects[0], areBoxes);
    // One differing name is enough to call the list mixed. Symbols are compared by pointer, so no
    // text has to be compared.
    for (long i = 1; i < list->count; i++)
        if (jinspector_objectname(list->objects[i], areBoxes) != name)
            return emptyIfMixed ? sym("") : translated("multiple objects");
    return name;
}

t_symbol *jinspector_title(t_objectlist *list, long areBoxes)
{
    t_symbol *name = objectlist_objectname(list, areBoxes, 0);
    if (!*name->name)
        return translated("inspector");
    char title[600];
    sprintf_tr(title, "%s inspector", name->name);
    return sym(title);
}

namespace
{
std::unordered_map<t_object *, t_rect> &saved_rects()
{
    static std::unordered_map<t_object *, t_rect> s_rects;
    return s_rects;
}
} // namespace

// A saved rectangle is returned unchanged. Otherwise the client is asked, and each field still at
// 0 gets its default: a client that sets only a width of 500 gets 100, 100, 500, 400.
void singleinspector_getclientrect(t_object *client, t_rect *rect)
{
    if (!rect)
        return;
    if (auto it = saved_rects().find(client); it != saved_rects().end()) {
        *rect = it->second;
        return;
    }
    *rect = t_rect{};
    if (client && zgetfn(client, sym("inspector_rect")))
        object_method(client, sym("inspector_rect"), &rect->x, &rect->y, &rect->width, &rect->height);
    if (rect->width == 0)
        rect->width = 300;
    if (rect->height == 0)
        rect->height = 400;
    if (rect->x == 0)
        rect->x = 100;
    if (rect->y == 0)
        rect->y = 100;
}

void singleinspector_saveclientrect(t_object *client, t_rect *rect)
{
    // Kept under the client's address, so the rectangle is found again only for that same object.
    if (client && rect)
        saved_rects()[client] = *rect;
}

KIV_EXTERN_C_END
