/*
 * Holds the model behind a table: columns, sections of opaque row references, selection, disabled
 * marks and appearance, shared by the components that show it. Cell content is not stored here; it
 * is fetched by looking up a named method on the client object and calling it. Outside calls
 * arrive as plain objects, are checked by the cast functions, change the model, and then tell the
 * components to reload, lay out again or repaint. User actions reported by a component come in
 * through the jdataview_user functions, which also inform the client where it matters. Sorting
 * reorders the stored rows themselves, so a sort has to precede the reload.
 */
#include "ui/dataview/jdataview_internal.h"

#include "ui/dataview/DataViewComponent.h"

#include "kiv_atomtext.h"
#include "kiv_attributes.h"
#include "kiv_dictionary.h"
#include "kiv_jpatchline.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

// Goes through a plain void function pointer so that a function of any signature converts to the
// generic method type. The result must be called with the signature the function really has,
// because the cast drops it.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// Symbols are interned, so equal names give the same pointer. That is why names are compared with
// == throughout instead of by their characters.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Filled once by the initclass functions and reused afterwards. A column can only be allocated
// once s_columnclass is set, which jdataview_initclass does for both kinds of view.
t_kivclass *s_dvclass = nullptr;
t_kivclass *s_treeclass = nullptr;
t_kivclass *s_columnclass = nullptr;

// A client's method as the function it is, or null when it has none.
template <class R, class... A> R (*client_fn(t_object *client, t_symbol *msg))(t_object *, A...)
{
    // A null message is the normal state of an optional column callback, so it is answered here
    // and callers can pass the field without testing it.
    if (!client || !msg || msg == gensym(""))
        return nullptr;
    // The lookup is done afresh at each call, so a changed client or message takes effect at once.
    // The template arguments must match the client's real signature; nothing checks them at run
    // time.
    method m = zgetfn(client, msg);
    return reinterpret_cast<R (*)(t_object *, A...)>(reinterpret_cast<void (*)()>(m));
}

// Rows added without naming a section live in one unnamed section that is open, shows no header
// and is marked implicit. It is created on first need and kept at the front, so testing the first
// entry is enough to find it.
t_dvsection *implicit_section(t_jdataview *x)
{
    if (x->sections->empty() || !x->sections->front()->implicit) {
        auto *s = new t_dvsection{"", nullptr, nullptr, true, false, true, {}};
        x->sections->insert(x->sections->begin(), s);
    }
    return x->sections->front();
}

// Turns a caller's handle into a section by comparing pointers with the list, without reading
// through the handle. A null handle, or one belonging to another view, therefore gives null
// instead of being dereferenced.
t_dvsection *as_section(t_jdataview *x, t_jsection s)
{
    for (t_dvsection *d : *x->sections)
        if (d == s)
            return d;
    return nullptr;
}

// Walks the live list, so the method passed in must not add or remove components while it runs.
// Code that detaches components walks a copy instead.
void each_component(t_jdataview *x, void (DataViewComponent::*fn)())
{
    for (DataViewComponent *c : *x->components)
        (c->*fn)();
}

// The rows changed: every table reloads and takes the selection again.
void rows_changed(t_jdataview *x)
{
    each_component(x, &DataViewComponent::rowsChanged);
}

// Used for changes to columns and also for settings that affect layout, such as row height, font
// and scroll bars.
void columns_changed(t_jdataview *x)
{
    each_component(x, &DataViewComponent::columnsChanged);
}

// For changes of colour alone, where neither rows nor columns need to be laid out again.
void redraw_all(t_jdataview *x)
{
    each_component(x, &DataViewComponent::repaintAll);
}

// Builds the array handed to callers, who release it with sysmem_freeptr. The count is written
// even when the allocation fails, so loops over the result test the pointer as well.
t_rowref *new_rowarray(const std::vector<t_rowref> &rows, long *count)
{
    if (count)
        *count = long(rows.size());
    // One cleared slot is added at the end, so the array is also null-terminated: 3 rows take 4
    // slots, and no rows give one null slot instead of a null pointer. jdataview_gettextinrows
    // depends on that terminator.
    auto *out = static_cast<t_rowref *>(sysmem_newptrclear(long((rows.size() + 1) * sizeof(t_rowref))));
    if (out)
        std::copy(rows.begin(), rows.end(), out);
    return out;
}

// Joins the sections in order, closed ones included. This flat order defines the row positions
// used by jdataview_id2row and jdataview_row2id. Being a copy, it stays valid while a callback
// changes the model.
std::vector<t_rowref> all_rows(t_jdataview *x)
{
    std::vector<t_rowref> out;
    for (t_dvsection *s : *x->sections)
        out.insert(out.end(), s->rows.begin(), s->rows.end());
    return out;
}

// Takes the row out of the section holding it, and out of the selection and the disabled rows, so
// neither keeps a reference to a row that is gone. It tells nobody; the caller reports with
// rows_changed, once for a whole batch.
bool remove_row(t_jdataview *x, t_rowref row)
{
    bool found = false;
    for (t_dvsection *s : *x->sections) {
        auto it = std::find(s->rows.begin(), s->rows.end(), row);
        if (it != s->rows.end()) {
            s->rows.erase(it);
            found = true;
            break;
        }
    }
    // Done even when no section held the row, but the return value speaks for the sections alone.
    auto sel = std::find(x->selection->begin(), x->selection->end(), row);
    if (sel != x->selection->end())
        x->selection->erase(sel);
    x->disabledrows->erase(row);
    return found;
}

// ---------------------------------------------------------------- sorting

void sort_section(t_jdataview *x, t_jcolumn *c, t_dvsection *s, bool fwd)
{
    // If the column names a custom sort that the client does not implement, the pointer is null
    // and the comparison falls back to the cell text.
    auto custom = c->customsort ? client_fn<long, t_rowref, t_rowref>(x->client, c->customsort) : nullptr;
    // Works on a three-way order: negative when a comes first, zero for a tie, positive when b
    // comes first. A custom method answers in the same form, always for the ascending sense.
    auto less = [&](t_rowref a, t_rowref b) {
        long order = 0;
        if (custom)
            order = custom(x->client, a, b);
        else {
            // Both texts are fetched from the client for each comparison, so the cost of a long
            // sort lies mostly in how quickly the client answers.
            const std::string ta = jdataview_celltext(x, c, a), tb = jdataview_celltext(x, c, b);
            if (c->numeric) {
                // Text that does not start with a number counts as 0, and trailing text is
                // ignored: "12 dB" compares as 12. So "9" sorts before "10", which a plain
                // character comparison would reverse.
                const double da = std::atof(ta.c_str()), db = std::atof(tb.c_str());
                order = da < db ? -1 : da > db ? 1 : 0;
            } else {
                // Natural comparison reads runs of digits as numbers, so "item 2" comes before
                // "item 10" even in a column not marked numeric.
                const int k =
                    juce::String::fromUTF8(ta.c_str()).compareNatural(juce::String::fromUTF8(tb.c_str()));
                order = k;
            }
        }
        // Descending flips the test and not the result, so a tie is false both ways. Negating the
        // ascending answer would make equal rows each come before the other, which
        // std::stable_sort does not allow.
        return fwd ? order < 0 : order > 0;
    };
    // Stable, so rows that compare equal keep their present order. Sorting by one column and then
    // another leaves the first as the order within ties.
    std::stable_sort(s->rows.begin(), s->rows.end(), less);
}

// Applies the stored sort column and direction to the rows, and does nothing when there is no such
// column. Sections are sorted one by one, so a row never crosses into another section. The tables
// are not told; callers follow up with rows_changed.
void do_sort(t_jdataview *x)
{
    // The sort column is remembered by name, so it is looked up again here and may turn out not to
    // exist.
    t_jcolumn *c = x->sortcolumn ? jcolumn_cast(jdataview_getnamedcolumn(&x->ob, x->sortcolumn)) : nullptr;
    if (!c)
        return;
    auto sortdata = client_fn<void, t_symbol *, t_jdv_sortrec *>(x->client, sym("sortdata"));
    // Lives on the stack for this one sort, so the client may use the pointer until the closing
    // call below but must not keep it.
    t_jdv_sortrec rec{&c->ob, x->sortfwd};
    // A custom sort may need the client to prepare what it compares.
    if (c->customsort && sortdata)
        sortdata(x->client, c->name, &rec);
    for (t_dvsection *s : *x->sections)
        sort_section(x, c, s, x->sortfwd != 0);
    // The same message with a null record marks the end of the sort, when the client can drop what
    // it prepared.
    if (c->customsort && sortdata)
        sortdata(x->client, c->name, nullptr);
}

// Makes this the one sorted column. It does not look at the column's sortable flag; that limit is
// applied to the user's clicks in jdataview_usersort.
void set_sort(t_jdataview *x, t_jcolumn *c, bool fwd)
{
    // The other columns are cleared first, so at most one column has a direction other than 0.
    for (t_jcolumn *o : *x->columns)
        o->sortdirection = 0;
    c->sortdirection = fwd ? 1 : -1;
    // The name and direction must be stored before do_sort, which reads them from the view.
    x->sortcolumn = c->name;
    x->sortfwd = fwd ? 1 : 0;
    do_sort(x);
}

// ---------------------------------------------------------------- the objects

void *jdataview_alloc(t_kivclass *cls)
{
    // object_alloc hands back raw memory and runs no C++ constructors. That is why the containers
    // are held by pointer and created here, with jdataview_free as their counterpart.
    auto *x = static_cast<t_jdataview *>(object_alloc(cls));
    if (!x)
        return nullptr;
    x->client = nullptr;
    x->context = nullptr;
    x->columns = new std::vector<t_jcolumn *>();
    x->sections = new std::vector<t_dvsection *>();
    x->selection = new std::vector<t_rowref>();
    x->disabledrows = new std::set<t_rowref>();
    x->disabledcells = new std::set<std::pair<t_symbol *, t_rowref>>();
    x->components = new std::vector<DataViewComponent *>();
    // Ids begin at 1 because jdataview_colname2id and jcolumn_getid answer 0 for no column.
    x->nextcolumnid = 1;
    x->rowheight = 20;
    x->fontname = gensym(systemfontname());
    x->fontsize = 11;
    x->headerheight = 28;
    x->autosizeright = x->autosizebottom = x->autosizerightcolumn = 0;
    x->dragenabled = 0;
    x->multiple = 1;
    x->keyfocusable = 1;
    x->vscroll = x->hscroll = 1;
    x->usegradient = x->drawgrid = x->cellseparator = 0;
    x->headertop = 0;
    x->headerbottom = 1;
    x->usesystemfont = 1;
    x->usecharheight = 0;
    x->customselect = 0;
    x->showcaptions = 1;
    x->cancopy = x->canpaste = 0;
    x->borderthickness = 0;
    x->insettop = x->insetbottom = 0;
    x->headercluemsg = x->searchcolumn = x->returnkeycolumn = nullptr;
    x->sortcolumn = nullptr;
    x->sortfwd = 1;
    x->selectcolor = {0.57, 0.54, 0.31, 1};
    x->rowcolor1 = {1, 1, 1, 1};
    x->rowcolor2 = {0.95, 0.95, 0.95, 1};
    x->headertextcolor = {0, 0, 0, 1};
    x->headerbgcolor = {0.9, 0.9, 0.9, 1};
    x->headerlinecolor = {0.7, 0.7, 0.7, 1};
    x->bordercolor = {0.5, 0.5, 0.5, 1};
    return x;
}

// Releases what the view owns: its columns, sections and containers. Rows, client and context are
// borrowed pointers and are left alone.
void jdataview_free(t_jdataview *x)
{
    // A table still shown loses its model first: it may outlive the view
    // in a window that closes later.
    for (DataViewComponent *c : std::vector<DataViewComponent *>(*x->components))
        c->detach();
    // Comes after the detaching above, so no component still attached to this view can reach a
    // column that has been freed.
    for (t_jcolumn *c : *x->columns)
        object_free(&c->ob);
    for (t_dvsection *s : *x->sections)
        delete s;
    delete x->columns;
    delete x->sections;
    delete x->selection;
    delete x->disabledrows;
    delete x->disabledcells;
    delete x->components;
}

// One setter serves the seven colour attributes, learning which one is meant by asking the
// attribute for its name. With fewer than three values the colour becomes opaque black; a missing
// fourth value means full opacity, so 1 0 0 is solid red.
t_kiv_err dv_setcolor(t_jdataview *x, t_object *attr, long argc, t_atom *argv)
{
    t_symbol *name = static_cast<t_symbol *>(object_method(attr, sym("getname")));
    t_jrgba c{0, 0, 0, 1};
    if (argc >= 3) {
        c.red = atom_getfloat(argv);
        c.green = atom_getfloat(argv + 1);
        c.blue = atom_getfloat(argv + 2);
        c.alpha = argc > 3 ? atom_getfloat(argv + 3) : 1;
    }
    // Pairs each attribute name with the member it sets. A new colour needs an entry here, a
    // branch in dv_getcolor and its name in make_viewclass.
    struct {
        const char *name;
        t_jrgba t_jdataview::*field;
    } const fields[] = {
        {"selectcolor", &t_jdataview::selectcolor},     {"rowcolor1", &t_jdataview::rowcolor1},
        {"rowcolor2", &t_jdataview::rowcolor2},         {"headertextcolor", &t_jdataview::headertextcolor},
        {"headerbgcolor", &t_jdataview::headerbgcolor}, {"headerlinecolor", &t_jdataview::headerlinecolor},
        {"bordercolor", &t_jdataview::bordercolor}};
    for (const auto &f : fields)
        if (name == sym(f.name))
            x->*f.field = c;
    // Choosing a selection colour also switches the custom one on, as jdataview_setselectcolor
    // does.
    if (name == sym("selectcolor"))
        x->customselect = 1;
    redraw_all(x);
    return 0;
}

// Counterpart of dv_setcolor, answering four floats in the order red, green, blue, alpha.
t_kiv_err dv_getcolor(t_jdataview *x, t_object *attr, long *argc, t_atom **argv)
{
    t_symbol *name = static_cast<t_symbol *>(object_method(attr, sym("getname")));
    // The selection colour is the starting value, so its name needs no branch below.
    const t_jrgba *c = &x->selectcolor;
    if (name == sym("rowcolor1"))
        c = &x->rowcolor1;
    else if (name == sym("rowcolor2"))
        c = &x->rowcolor2;
    else if (name == sym("headertextcolor"))
        c = &x->headertextcolor;
    else if (name == sym("headerbgcolor"))
        c = &x->headerbgcolor;
    else if (name == sym("headerlinecolor"))
        c = &x->headerlinecolor;
    else if (name == sym("bordercolor"))
        c = &x->bordercolor;
    // An array supplied by the caller is filled in place. Otherwise four atoms are allocated and
    // become the caller's to free. The count is set after this step, so a failed allocation
    // returns before touching it.
    if (!*argc || !*argv) {
        *argv = static_cast<t_atom *>(sysmem_newptr(long(4 * sizeof(t_atom))));
        if (!*argv)
            return -4;
    }
    *argc = 4;
    atom_setfloat(*argv, c->red);
    atom_setfloat(*argv + 1, c->green);
    atom_setfloat(*argv + 2, c->blue);
    atom_setfloat(*argv + 3, c->alpha);
    return 0;
}

// Builds a class over t_jdataview. Both view classes come from here with the same structure and
// the same free function, which is what lets jdataview_cast treat their objects alike.
t_kivclass *make_viewclass(const char *name)
{
    t_kivclass *c = class_new(name, nullptr, fm(jdataview_free), sizeof(t_jdataview), nullptr, 0, 0);
    if (!c)
        return nullptr;
    for (const char *attr : {"selectcolor", "rowcolor1", "rowcolor2", "headertextcolor", "headerbgcolor",
                             "headerlinecolor", "bordercolor"}) {
        // The accessors are given explicitly and the offset is 0, because a colour is converted
        // between atoms and a t_jrgba member and not copied as a plain float.
        class_addattr(c, attribute_new(attr, sym("float64"), 0, fm(dv_getcolor), fm(dv_setcolor)));
        class_attr_addattr_parse(c, attr, "style", sym("symbol"), 0, "rgba");
    }
    class_register(sym("nobox"), c);
    return c;
}

// Creates a column and places it in the view. A null, empty or already used name is refused, which
// keeps names unique; lookup by name, the sort column and saved widths all depend on that.
t_jcolumn *column_new(t_jdataview *x, t_symbol *name, t_symbol *before, bool visible)
{
    if (!name || !*name->name || jdataview_getnamedcolumn(&x->ob, name))
        return nullptr;
    auto *c = static_cast<t_jcolumn *>(object_alloc(s_columnclass));
    if (!c)
        return nullptr;
    // The way back from a column to its view. The jcolumn functions receive only the column and
    // use this to refresh the tables.
    c->dv = &x->ob;
    c->name = name;
    c->label = name;
    // The counter only goes up, so an id is not given out again after its column is deleted, and
    // moving a column does not change it.
    c->id = x->nextcolumnid++;
    c->width = 50;
    c->minwidth = 50;
    c->maxwidth = 100;
    c->visible = visible;
    c->hideable = false;
    c->sortable = true;
    c->draggable = false;
    c->numeric = false;
    c->autosize = false;
    c->overridesort = false;
    c->infobutton = false;
    c->sortdirection = 0;
    c->indentspacing = 10;
    c->reference = nullptr;
    // Null means the client is not asked; client_fn then yields no function and the default
    // behaviour applies.
    c->rowcomponentmsg = c->checkboxmsg = c->valuemsg = c->beginmsg = c->endmsg = c->cellcluemsg =
        c->textcolormsg = c->textstylemsg = c->custompaint = c->customsort = nullptr;
    auto at = x->columns->end();
    // When no column has the name in before, the search ends at the end of the list and the new
    // column is appended, the same as when before is null.
    if (before)
        at = std::find_if(x->columns->begin(), x->columns->end(),
                          [&](t_jcolumn *o) { return o->name == before; });
    x->columns->insert(at, c);
    columns_changed(x);
    return c;
}

// The first table's scroll range, position and view size; zeros without one.
void scroll_values(t_object *dv, bool vertical, double *min, double *max, double *start, double *size)
{
    t_jdataview *x = jdataview_cast(dv);
    // Order of the values: minimum, maximum, start, visible size. The out array below must list
    // the caller's pointers in this order; a null pointer there means that value is not wanted.
    double v[4] = {0, 0, 0, 0};
    if (x && !x->components->empty())
        x->components->front()->getScroll(vertical, v);
    double *out[4] = {min, max, start, size};
    for (int i = 0; i < 4; ++i)
        if (out[i])
            *out[i] = v[i];
}

// Common tail of the column setters. A null column, or one whose owner is not a view, is ignored.
void column_changed(t_jcolumn *c)
{
    if (t_jdataview *x = c ? jdataview_cast(c->dv) : nullptr)
        columns_changed(x);
}

} // namespace

void jdataview_setemptytext(t_object *dv, const char *text)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x)
        return;
    // Null and an empty string both clear the text and are stored as null, so readers have one
    // case to test.
    x->emptytext = text && *text ? gensym(text) : nullptr;
    for (DataViewComponent *c : *x->components)
        c->repaint();
}

// Gatekeeper for the functions that take a plain object. It answers null for null or for an object
// of another class, so callers can test the result instead of checking the class themselves. The
// tree's name is accepted because its structure is the same.
t_jdataview *jdataview_cast(t_object *dv)
{
    if (!dv)
        return nullptr;
    t_symbol *name = object_classname(dv);
    return name == sym("jdataview") || name == sym("jdatatree") ? reinterpret_cast<t_jdataview *>(dv)
                                                                : nullptr;
}

void jdataview_linktoolcolors(t_object *dv)
{
    // The first entry spells out its type so that the list's type can be deduced; the others
    // convert to it. The right-hand names must be attributes registered by make_viewclass. The
    // border colour is not linked and keeps its own value.
    for (auto [colour, attr] : {std::pair{"inspector_selectedrow", "selectcolor"},
                                {"inspector_background", "rowcolor1"},
                                {"refbar_stripe2", "rowcolor2"},
                                {"kivwindow_posttext", "headertextcolor"},
                                {"inspector_header_background", "headerbgcolor"},
                                {"inspector_headerline", "headerlinecolor"}})
        jcolor_linkcolor(dv, sym(colour), sym(attr));
}

// The column counterpart of jdataview_cast. Because null passes through, lookups can be nested
// inside it without a test in between.
t_jcolumn *jcolumn_cast(t_object *column)
{
    return column && object_classname(column) == sym("jcolumn") ? reinterpret_cast<t_jcolumn *>(column)
                                                                : nullptr;
}

// ---------------------------------------------------------------- client questions

std::string jdataview_celltext(t_jdataview *x, t_jcolumn *c, t_rowref row)
{
    if (!x || !c)
        return {};
    // When the client has this method its answer is final, even if it is empty. The values are
    // tried only when the method is missing.
    auto fn = client_fn<void, t_symbol *, t_rowref, char *, long>(x->client, sym("getcelltext"));
    if (fn) {
        char text[2048] = "";
        fn(x->client, c->name, row, text, long(sizeof text));
        // Ends the text even if the client filled the whole buffer, so at most 2047 bytes come
        // back.
        text[sizeof text - 1] = 0;
        return text;
    }
    // A client that only answers values shows them as text.
    std::vector<t_atom> v;
    if (jdataview_cellvalue(x, c, row, v) > 0) {
        char *text = nullptr;
        long size = 0;
        // On success the text is newly allocated, so it is copied into the string and then freed
        // here.
        if (atom_gettext(long(v.size()), v.data(), &size, &text, 0) == 0 && text) {
            std::string out = text;
            sysmem_freeptr(text);
            return out;
        }
    }
    return {};
}

// Fetches the cell as atoms and returns how many there are. The output is emptied first, so a
// missing view, column or method leaves it empty with a result of 0.
long jdataview_cellvalue(t_jdataview *x, t_jcolumn *c, t_rowref row, std::vector<t_atom> &out)
{
    out.clear();
    auto fn = x && c ? client_fn<void, t_symbol *, t_rowref, long *, t_atom *>(x->client, sym("getcellvalue"))
                     : nullptr;
    if (!fn)
        return 0;
    t_atom atoms[64];
    // Goes in as the room available and comes back as the number the client wrote.
    long count = 64;
    fn(x->client, c->name, row, &count, atoms);
    // Keeps a wrong count from reading outside the array: 70 becomes 64 and -1 becomes 0.
    count = std::clamp(count, 0L, 64L);
    out.assign(atoms, atoms + count);
    return count;
}

// Tells which control a cell shows. The options are set to 0 before anything else, so the caller
// can read them whatever the result.
long jdataview_cellcomponent(t_jdataview *x, t_jcolumn *c, t_rowref row, long *options)
{
    long dummy = 0;
    // Callers that do not want the options pass null, but the client still needs somewhere to
    // write them.
    long *opt = options ? options : &dummy;
    *opt = 0;
    if (!x || !c)
        return JCOLUMN_COMPONENT_NONE;
    // A checkbox message settles the matter without asking the client, so the options of a
    // checkbox cell stay 0.
    if (c->checkboxmsg)
        return JCOLUMN_COMPONENT_CHECKBOX;
    auto fn = client_fn<long, t_symbol *, t_rowref, long *>(x->client, c->rowcomponentmsg);
    return fn ? fn(x->client, c->name, row, opt) : long(JCOLUMN_COMPONENT_NONE);
}

// Collects the entries of a cell's popup menu. Labels, values and enabled flags are three parallel
// lists, and one index must mean the same entry in each.
t_dvmenu jdataview_cellmenu(t_jdataview *x, t_jcolumn *c, t_rowref row)
{
    t_dvmenu m;
    auto fn = x && c ? client_fn<void, t_symbol *, t_rowref, long *, t_atom **, char **, long *>(
                           x->client, sym("getcellmenu"))
                     : nullptr;
    if (!fn)
        return m;
    // The starting value of -1 stands if the client names no current entry.
    long count = 0, current = -1;
    t_atom *items = nullptr;
    char *enabled = nullptr;
    fn(x->client, c->name, row, &count, &items, &enabled, &current);
    for (long i = 0; items && i < count; ++i) {
        char *text = nullptr;
        long size = 0;
        std::string label;
        // An entry that cannot be turned into text is still added, with an empty label. Skipping
        // it would shift the later indexes and break the match with the current entry.
        if (atom_gettext(1, items + i, &size, &text, 0) == 0 && text) {
            label = text;
            sysmem_freeptr(text);
        }
        m.items.push_back(label);
        m.values.push_back({items[i]});
        // Without an array of flags, every entry counts as enabled.
        m.enabled.push_back(!enabled || enabled[i]);
    }
    m.current = current;
    // The client allocates both arrays and hands them over, so they are freed here once copied.
    if (items)
        sysmem_freeptr(items);
    if (enabled)
        sysmem_freeptr(enabled);
    return m;
}

// True means the client was asked, not that it changed anything. The caller should fill in a
// default colour first, since on false it is left as it was.
bool jdataview_celltextcolor(t_jdataview *x, t_jcolumn *c, t_rowref row, t_jrgba *colour)
{
    auto fn = x && c ? client_fn<void, t_symbol *, t_rowref, t_jrgba *>(x->client, c->textcolormsg) : nullptr;
    if (!fn)
        return false;
    fn(x->client, c->name, row, colour);
    return true;
}

// Plain and left-aligned are written before the client is asked, so it may set one of the two and
// leave the other.
void jdataview_celltextstyle(t_jdataview *x, t_jcolumn *c, t_rowref row, long *style, long *align)
{
    *style = JCOLUMN_STYLE_PLAIN;
    *align = JCOLUMN_ALIGN_LEFT;
    if (auto fn = x && c ? client_fn<void, t_symbol *, t_rowref, long *, long *>(x->client, c->textstylemsg)
                         : nullptr)
        fn(x->client, c->name, row, style, align);
}

// The depth that makes a flat list of rows look like a tree. Negative answers count as 0, as does
// a client without the method.
long jdataview_cellindent(t_jdataview *x, t_jcolumn *c, t_rowref row)
{
    auto fn = x && c ? client_fn<long, t_symbol *, t_rowref>(x->client, sym("getcellindentlevel")) : nullptr;
    return fn ? std::max(0L, fn(x->client, c->name, row)) : 0;
}

// A cell can be edited only if nothing objects. The view's own marks are tested first, being
// cheap, then the disabled option from the cell's component, and last the client's own answer. A
// client without that last method leaves the cell enabled.
bool jdataview_cellenabled(t_jdataview *x, t_jcolumn *c, t_rowref row)
{
    if (!x || !c || x->disabledrows->count(row) || x->disabledcells->count({c->name, row}))
        return false;
    long options = 0;
    jdataview_cellcomponent(x, c, row, &options);
    if (options & JCOLUMN_DISABLED)
        return false;
    if (auto fn = client_fn<long, t_symbol *, t_rowref>(x->client, sym("getcelleditable")))
        return fn(x->client, c->name, row) != 0;
    return true;
}

// Looks at the row's mark alone; cells marked one by one and the client's answers are not
// considered.
bool jdataview_rowisenabled(t_jdataview *x, t_rowref row)
{
    return x && !x->disabledrows->count(row);
}

// False means no custom painting took place and the cell is left to the caller; true means the
// client's method ran.
bool jdataview_cellpaint(t_jdataview *x, t_jcolumn *c, t_rowref row, t_jgraphics *g, t_rect *cell)
{
    auto fn = x && c
                  ? client_fn<void, t_symbol *, t_rowref, t_jgraphics *, t_rect *>(x->client, c->custompaint)
                  : nullptr;
    if (!fn)
        return false;
    fn(x->client, c->name, row, g, cell);
    return true;
}

bool jdataview_cellclue(t_jdataview *x, t_jcolumn *c, t_rowref row, t_symbol **category, t_symbol **key)
{
    auto fn = x && c
                  ? client_fn<void, t_symbol *, t_rowref, t_symbol **, t_symbol **>(x->client, c->cellcluemsg)
                  : nullptr;
    *category = *key = nullptr;
    // The client may leave either symbol untouched, since both start as null. A clue counts only
    // when category and key are both present and not empty.
    if (fn)
        fn(x->client, c->name, row, category, key);
    return *category && *key && *(*category)->name && *(*key)->name;
}

// Works like jdataview_cellclue, but the message belongs to the view and not to a column, so one
// method answers for the headers and is told the column's name.
bool jdataview_headerclue(t_jdataview *x, t_jcolumn *c, t_symbol **category, t_symbol **key)
{
    auto fn =
        x && c ? client_fn<void, t_symbol *, t_symbol **, t_symbol **>(x->client, x->headercluemsg) : nullptr;
    *category = *key = nullptr;
    if (fn)
        fn(x->client, c->name, category, key);
    return *category && *key && *(*category)->name && *(*key)->name;
}

// Carries an edit to the client. The new value is not stored here: the client keeps it, and the
// table shows it by asking again.
void jdataview_setcellvalue(t_jdataview *x, t_jcolumn *c, t_rowref row, long argc, t_atom *argv)
{
    if (!x || !c || !jdataview_cellenabled(x, c, row))
        return;
    // A checkbox column uses its checkbox message even when a value message is set too.
    t_symbol *set = c->checkboxmsg ? c->checkboxmsg : c->valuemsg;
    auto fn = client_fn<void, t_symbol *, t_rowref, long, t_atom *>(x->client, set);
    // Leaves before the begin message, so the client does not see a begin and end pair with no
    // change between them.
    if (!fn)
        return;
    // The begin and end messages are optional and independent; one that is unset or not
    // implemented is skipped.
    auto around = [&](t_symbol *msg) {
        if (auto f = client_fn<void, t_symbol *, t_rowref>(x->client, msg))
            f(x->client, c->name, row);
    };
    around(c->beginmsg);
    fn(x->client, c->name, row, argc, argv);
    around(c->endmsg);
    // The value may move the row under the sorting column.
    if (x->sortcolumn == c->name) {
        // Sorting comes before the reload, so the tables pick up the new order. For other columns
        // the order cannot be affected, and redrawing the whole row also covers cells derived from
        // the changed one.
        do_sort(x);
        rows_changed(x);
    } else
        jdataview_redrawrow(&x->ob, row);
}

// Replaces the selection and reports it. The comparison includes order, so selecting a, b after b,
// a counts as a change.
void jdataview_userselect(t_jdataview *x, const std::vector<t_rowref> &rows)
{
    if (!x || rows == *x->selection)
        return;
    *x->selection = rows;
    // The tables are updated before the client is called, so they already match the model if the
    // client acts on the view.
    for (DataViewComponent *c : *x->components)
        c->selectionChanged();
    // The client hears about one row, the last in the list: selecting a, b, c sends c. It can ask
    // for the whole set with jdataview_getselectedrows.
    if (rows.empty()) {
        if (auto fn = client_fn<void>(x->client, sym("unselected")))
            fn(x->client);
    } else if (auto fn = client_fn<void, t_rowref>(x->client, sym("selectedrow")))
        fn(x->client, rows.back());
}

// Sorting at the user's request, the path that respects the sortable flag. Sorting through the API
// works on any column.
void jdataview_usersort(t_jdataview *x, t_jcolumn *c, bool fwd)
{
    if (!x || !c || !c->sortable)
        return;
    set_sort(x, c, fwd);
    rows_changed(x);
}

// Reports to the client but does not refresh the tables, the reverse of jcolumn_setvisible. An
// unchanged state returns early, so the client hears of real changes alone.
void jdataview_uservisible(t_jdataview *x, t_jcolumn *c, bool visible)
{
    if (!x || !c || c->visible == visible)
        return;
    c->visible = visible;
    if (auto fn = client_fn<void, t_symbol *, long>(x->client, sym("visibilitychanged")))
        fn(x->client, c->name, visible ? 1 : 0);
}

void jdataview_userwidth(t_jdataview *, t_jcolumn *c, long width)
{
    // std::clamp needs its upper bound to be no lower than the first, so the minimum wins when the
    // two conflict. With bounds 50 and 100, a width of 130 becomes 100; with 50 and 30, the result
    // is 50.
    if (c)
        c->width = std::clamp(width, c->minwidth, std::max(c->minwidth, c->maxwidth));
}

// Reorders the list without refreshing the tables; jdataview_movecolumn adds that step for calls
// from outside.
void jdataview_usermoved(t_jdataview *x, t_jcolumn *c, long position)
{
    if (!x || !c)
        return;
    auto &cols = *x->columns;
    auto it = std::find(cols.begin(), cols.end(), c);
    if (it == cols.end())
        return;
    // The position counts with the column already taken out. Moving A to 2 in A B C D leaves B C D
    // and then gives B C A D. The limit is computed after the erase as well, so a large position
    // puts the column last.
    cols.erase(it);
    cols.insert(cols.begin() + std::clamp(position, 0L, long(cols.size())), c);
}

// ---------------------------------------------------------------- the API

extern "C" {

// May be called repeatedly; the first call does the work. Columns have no free function, as what
// they point to is borrowed.
void jdataview_initclass(void)
{
    if (s_dvclass)
        return;
    s_dvclass = make_viewclass("jdataview");
    s_columnclass = class_new("jcolumn", nullptr, nullptr, sizeof(t_jcolumn), nullptr, 0, 0);
    class_register(sym("nobox"), s_columnclass);
}

// The tree form: the same model, whose client gives each row its depth
// ("getcellindentlevel"), so that a hierarchy shows as indented rows.
void jdatatree_initclass(void)
{
    // Columns of a tree use the same column class, so the plain view must be set up first.
    jdataview_initclass();
    if (!s_treeclass)
        s_treeclass = make_viewclass("jdatatree");
}

t_object *jdataview_new(void)
{
    // Registers the classes on demand, so creating a view does not depend on an earlier call to
    // jdataview_initclass.
    jdataview_initclass();
    return static_cast<t_object *>(jdataview_alloc(s_dvclass));
}

void jdataview_setclient(t_object *dv, t_object *client)
{
    if (t_jdataview *x = jdataview_cast(dv)) {
        // The client is borrowed, not owned. Rows stay in place, but the tables reload because
        // what the cells show comes from the client.
        x->client = client;
        rows_changed(x);
    }
}

t_object *jdataview_getclient(t_object *dv)
{
    t_jdataview *x = jdataview_cast(dv);
    return x ? x->client : nullptr;
}

// Keeps a pointer for the caller; the view neither reads nor frees it.
void jdataview_setcontext(t_object *dv, void *context)
{
    if (t_jdataview *x = jdataview_cast(dv))
        x->context = context;
}

void *jdataview_getcontext(t_object *dv)
{
    t_jdataview *x = jdataview_cast(dv);
    return x ? x->context : nullptr;
}

// Shows the table inside a patcher view. One model can appear in several views, each with its own
// component.
void jdataview_patchervis(t_object *dv, t_object *patcherview, t_object *box)
{
    t_jdataview *x = jdataview_cast(dv);
    // The patcher view must understand the message sent at the end, because that call hands over
    // the component. Testing for it first avoids creating a component with no owner.
    if (!x || !patcherview || !box || !zgetfn(patcherview, sym("setcontainedcomponent")))
        return;
    // One component per patcher view: a repeated call changes nothing.
    for (DataViewComponent *c : *x->components)
        if (c->getPatcherView() == patcherview)
            return;
    auto *c = new DataViewComponent(dv, patcherview, box);
    c->setVisible(true);
    // The view owns the component from here on; it tells the model when it
    // goes.
    object_method(patcherview, sym("setcontainedcomponent"), box, c);
}

void jdataview_patcherinvis(t_object *dv, t_object *patcherview)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x)
        return;
    // Loops over a copy, as in jdataview_free, so the list itself may change while components are
    // detached.
    for (DataViewComponent *c : std::vector<DataViewComponent *>(*x->components))
        if (c->getPatcherView() == patcherview)
            c->detach();
}

void jdataview_containersizechange(t_object *dv, double cw, double ch, double *width, double *height, int)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x)
        return;
    // Follows the container in the directions that are switched on. Otherwise the caller's value
    // is left untouched, and a null pointer is skipped.
    if (width && x->autosizeright)
        *width = cw;
    if (height && x->autosizebottom)
        *height = ch;
}

void jdataview_obscuring(t_object *, t_object *) {}

void jdataview_repaintforview(t_object *dv, t_object *patcherview)
{
    // A null patcher view means every view that shows this model.
    if (t_jdataview *x = jdataview_cast(dv))
        for (DataViewComponent *c : *x->components)
            if (!patcherview || c->getPatcherView() == patcherview)
                c->repaintAll();
}

// Makes a setter that stores the value as given and has the tables lay out again. Settings that
// need a limit, such as row height and font size, are written out by hand instead.
#define DV_SETTER(name, field, type)                                                                         \
    void jdataview_##name(t_object *dv, type v)                                                              \
    {                                                                                                        \
        if (t_jdataview *x = jdataview_cast(dv)) {                                                           \
            x->field = v;                                                                                    \
            columns_changed(x);                                                                              \
        }                                                                                                    \
    }

DV_SETTER(setautosizeright, autosizeright, long)
DV_SETTER(setautosizebottom, autosizebottom, long)
DV_SETTER(setautosizerightcolumn, autosizerightcolumn, long)
DV_SETTER(setusesystemfont, usesystemfont, long)
DV_SETTER(setusecharheightfont, usecharheight, long)
DV_SETTER(setcustomselectcolor, customselect, long)
DV_SETTER(setborderthickness, borderthickness, long)
DV_SETTER(setusegradient, usegradient, long)
DV_SETTER(setdrawgrid, drawgrid, long)
DV_SETTER(setpaintcellseparator, cellseparator, long)
DV_SETTER(setdrawheadertopline, headertop, long)
DV_SETTER(setdrawheaderbottomline, headerbottom, long)
DV_SETTER(setcolumnheaderheight, headerheight, double)
DV_SETTER(setshowcolumnheadercaptions, showcaptions, long)
DV_SETTER(setdragenabled, dragenabled, long)
DV_SETTER(setcanselectmultiple, multiple, long)
DV_SETTER(setkeyfocusable, keyfocusable, long)
DV_SETTER(setcolumnheadercluemsg, headercluemsg, t_symbol *)
DV_SETTER(setsearchcolumn, searchcolumn, t_symbol *)
DV_SETTER(setreturnkeycolumn, returnkeycolumn, t_symbol *)
DV_SETTER(setcancopy, cancopy, long)
DV_SETTER(setcanpaste, canpaste, long)
DV_SETTER(setfontname, fontname, t_symbol *)
#undef DV_SETTER

void jdataview_setheight(t_object *dv, long height)
{
    if (t_jdataview *x = jdataview_cast(dv)) {
        // Rows are at least 4 high, so a request for 0 or a negative height cannot produce empty
        // rows.
        x->rowheight = std::max(4L, height);
        columns_changed(x);
    }
}

long jdataview_getheight(t_object *dv)
{
    t_jdataview *x = jdataview_cast(dv);
    return x ? x->rowheight : 0;
}

void jdataview_setfontsize(t_object *dv, double size)
{
    if (t_jdataview *x = jdataview_cast(dv)) {
        // Zero or a negative size keeps the present one.
        x->fontsize = size > 0 ? size : x->fontsize;
        columns_changed(x);
    }
}

t_symbol *jdataview_getfontname(t_object *dv)
{
    t_jdataview *x = jdataview_cast(dv);
    return x ? x->fontname : nullptr;
}

double jdataview_getfontsize(t_object *dv)
{
    t_jdataview *x = jdataview_cast(dv);
    return x ? x->fontsize : 0;
}

long jdataview_getcancopy(t_object *dv)
{
    t_jdataview *x = jdataview_cast(dv);
    return x ? x->cancopy : 0;
}

long jdataview_getcanpaste(t_object *dv)
{
    t_jdataview *x = jdataview_cast(dv);
    return x ? x->canpaste : 0;
}

void jdataview_setrowinset(t_object *dv, long top, long bottom)
{
    // Both insets are stored before the single refresh, so the tables do not lay out with one old
    // and one new value.
    if (t_jdataview *x = jdataview_cast(dv)) {
        x->insettop = top;
        x->insetbottom = bottom;
        columns_changed(x);
    }
}

void jdataview_setscrollvisible(t_object *dv, long vbar, long hbar)
{
    if (t_jdataview *x = jdataview_cast(dv)) {
        x->vscroll = vbar;
        x->hscroll = hbar;
        columns_changed(x);
    }
}

// Makes a colour setter that copies the colour, so the caller's structure need not outlive the
// call. These repaint without a new layout. The custom argument is true for the selection colour
// alone, which also switches customselect on.
#define DV_COLOR(name, field, custom)                                                                        \
    void jdataview_##name(t_object *dv, t_jrgba *c)                                                          \
    {                                                                                                        \
        t_jdataview *x = jdataview_cast(dv);                                                                 \
        if (!x || !c)                                                                                        \
            return;                                                                                          \
        x->field = *c;                                                                                       \
        if (custom)                                                                                          \
            x->customselect = 1;                                                                             \
        redraw_all(x);                                                                                       \
    }

DV_COLOR(setselectcolor, selectcolor, true)
DV_COLOR(setrowcolor1, rowcolor1, false)
DV_COLOR(setrowcolor2, rowcolor2, false)
DV_COLOR(setheadertextcolor, headertextcolor, false)
DV_COLOR(setheadersolidcolor, headerbgcolor, false)
DV_COLOR(setbordercolor, bordercolor, false)
#undef DV_COLOR

// ---- columns

t_object *jdataview_addcolumn(t_object *dv, t_symbol *name, t_symbol *before, short)
{
    // Null comes back when the view is wrong or column_new refuses the name, for example because
    // it is taken.
    t_jdataview *x = jdataview_cast(dv);
    t_jcolumn *c = x ? column_new(x, name, before, true) : nullptr;
    return c ? &c->ob : nullptr;
}

// The column exists and can be found by name or id but starts out invisible.
t_object *jdataview_addcolumn_hidden(t_object *dv, t_symbol *name, t_symbol *before, short)
{
    t_jdataview *x = jdataview_cast(dv);
    t_jcolumn *c = x ? column_new(x, name, before, false) : nullptr;
    return c ? &c->ob : nullptr;
}

// The column must belong to this view; another view's column is left alone.
void jdataview_deletecolumn(t_object *dv, t_object *column)
{
    t_jdataview *x = jdataview_cast(dv);
    t_jcolumn *c = jcolumn_cast(column);
    if (!x || !c)
        return;
    auto it = std::find(x->columns->begin(), x->columns->end(), c);
    if (it == x->columns->end())
        return;
    x->columns->erase(it);
    // The sort column is a name, so without this a later column of the same name would take over
    // the sort. The rows keep the order they have.
    if (x->sortcolumn == c->name)
        x->sortcolumn = nullptr;
    // The tables are told once the column is off the list and before it is freed, so they can let
    // go of it while its memory is still valid.
    columns_changed(x);
    object_free(&c->ob);
}

void jdataview_colname_delete(t_object *dv, t_symbol *name)
{
    // An unknown name gives a null column, which jdataview_deletecolumn ignores.
    jdataview_deletecolumn(dv, jdataview_getnamedcolumn(dv, name));
}

t_object *jdataview_getnamedcolumn(t_object *dv, t_symbol *name)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x || !name)
        return nullptr;
    for (t_jcolumn *c : *x->columns)
        if (c->name == name)
            return &c->ob;
    return nullptr;
}

long jdataview_getnumcolumns(t_object *dv)
{
    t_jdataview *x = jdataview_cast(dv);
    return x ? long(x->columns->size()) : 0;
}

t_object *jdataview_getnthcolumn(t_object *dv, long index)
{
    t_jdataview *x = jdataview_cast(dv);
    // The index counts hidden columns too, unlike the one from jdataview_column2visibleindex.
    if (!x || index < 0 || size_t(index) >= x->columns->size())
        return nullptr;
    return &(*x->columns)[size_t(index)]->ob;
}

t_object *jdataview_id2column(t_object *dv, int id)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x)
        return nullptr;
    for (t_jcolumn *c : *x->columns)
        if (c->id == id)
            return &c->ob;
    return nullptr;
}

int jdataview_colname2id(t_object *dv, t_symbol *name)
{
    t_jcolumn *c = jcolumn_cast(jdataview_getnamedcolumn(dv, name));
    return c ? c->id : 0;
}

t_symbol *jdataview_id2colname(t_object *dv, int id)
{
    t_jcolumn *c = jcolumn_cast(jdataview_id2column(dv, id));
    return c ? c->name : nullptr;
}

// Position in the full list, hidden columns included, or -1 when the name is unknown.
long jdataview_colname2index(t_object *dv, t_symbol *name)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x)
        return -1;
    for (size_t i = 0; i < x->columns->size(); ++i)
        if ((*x->columns)[i]->name == name)
            return long(i);
    return -1;
}

void jdataview_movecolumn(t_object *dv, t_object *column, long position)
{
    t_jdataview *x = jdataview_cast(dv);
    jdataview_usermoved(x, jcolumn_cast(column), position);
    if (x)
        columns_changed(x);
}

// Counts the visible columns before this one. With A, a hidden B and C, the answer is 1 for C and
// -1 for B.
long jdataview_column2visibleindex(t_object *dv, t_object *column)
{
    t_jdataview *x = jdataview_cast(dv);
    t_jcolumn *c = jcolumn_cast(column);
    if (!x || !c || !c->visible)
        return -1;
    long index = 0;
    for (t_jcolumn *o : *x->columns) {
        if (o == c)
            return index;
        if (o->visible)
            ++index;
    }
    return -1;
}

long jdataview_colname_getvisible(t_object *dv, t_symbol *name)
{
    return jcolumn_getvisible(jdataview_getnamedcolumn(dv, name));
}

void jdataview_colname_setvisible(t_object *dv, t_symbol *name, long way)
{
    jcolumn_setvisible(jdataview_getnamedcolumn(dv, name), way);
}

void jdataview_savecolumnwidths(t_object *dv, t_dictionary **d)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x || !d)
        return;
    // An empty pointer gets a new dictionary, which the caller then owns; an existing one is added
    // to. Widths are stored under the column names.
    if (!*d)
        *d = dictionary_new();
    if (!*d)
        return;
    for (t_jcolumn *c : *x->columns)
        dictionary_appendlong(*d, c->name, c->width);
}

void jdataview_restorecolumnwidths(t_object *dv, t_dictionary *d)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x || !d)
        return;
    for (t_jcolumn *c : *x->columns) {
        // Stays 0 when the dictionary has no entry, and widths of 0 or less are skipped, so such a
        // column keeps its width.
        t_atom_long w = 0;
        if (dictionary_getlong(d, c->name, &w) == 0 && w > 0)
            jdataview_userwidth(x, c, long(w));
    }
    // jdataview_userwidth limits a width to the column's bounds but does not refresh, so one
    // refresh covers the whole set.
    columns_changed(x);
}

t_symbol *jcolumn_getname(t_object *column)
{
    t_jcolumn *c = jcolumn_cast(column);
    return c ? c->name : nullptr;
}

int jcolumn_getid(t_object *column)
{
    t_jcolumn *c = jcolumn_cast(column);
    return c ? c->id : 0;
}

// Makes a column setter. The last argument is the value to store, written in terms of v and, where
// needed, the column c; flags use it to turn any nonzero number into true.
#define COL_SETTER(name, field, type, expr)                                                                  \
    void jcolumn_##name(t_object *column, type v)                                                            \
    {                                                                                                        \
        if (t_jcolumn *c = jcolumn_cast(column)) {                                                           \
            c->field = expr;                                                                                 \
            column_changed(c);                                                                               \
        }                                                                                                    \
    }

// A null label falls back to the column's name. The two width bounds are kept at 1 or more, and
// changing them does not adjust the current width.
COL_SETTER(setlabel, label, t_symbol *, v ? v : c->name)
COL_SETTER(setminwidth, minwidth, long, std::max(1L, v))
COL_SETTER(setmaxwidth, maxwidth, long, std::max(1L, v))
COL_SETTER(sethideable, hideable, long, v != 0)
COL_SETTER(setsortable, sortable, long, v != 0)
COL_SETTER(setdraggable, draggable, long, v != 0)
COL_SETTER(setnumeric, numeric, long, v != 0)
COL_SETTER(setautosize, autosize, long, v != 0)
COL_SETTER(setoverridesort, overridesort, long, v != 0)
COL_SETTER(setshowinfobutton, infobutton, long, v != 0)
COL_SETTER(setindentspacing, indentspacing, double, std::max(0.0, v))
COL_SETTER(setreference, reference, void *, v)
COL_SETTER(setrowcomponentmsg, rowcomponentmsg, t_symbol *, v)
COL_SETTER(setcheckbox, checkboxmsg, t_symbol *, v)
COL_SETTER(setcellcluemsg, cellcluemsg, t_symbol *, v)
COL_SETTER(setcelltextcolormsg, textcolormsg, t_symbol *, v)
COL_SETTER(setcelltextstylemsg, textstylemsg, t_symbol *, v)
COL_SETTER(setcustompaint, custompaint, t_symbol *, v)
COL_SETTER(setcustomsort, customsort, t_symbol *, v)
#undef COL_SETTER

void jcolumn_setwidth(t_object *column, long width)
{
    if (t_jcolumn *c = jcolumn_cast(column)) {
        // A width outside the bounds widens the bounds: the caller asked for it.
        c->minwidth = std::min(c->minwidth, std::max(1L, width));
        // Starting from bounds 50 and 100, asking for 200 gives 50 to 200 and asking for 20 gives
        // 20 to 100. A width of 0 or less becomes 1, with the lower bound following it.
        c->maxwidth = std::max(c->maxwidth, width);
        c->width = std::max(1L, width);
        column_changed(c);
    }
}

long jcolumn_getwidth(t_object *column)
{
    t_jcolumn *c = jcolumn_cast(column);
    return c ? c->width : 0;
}

// The programmatic way to show or hide a column: the tables are refreshed and the client is not
// notified, unlike jdataview_uservisible.
void jcolumn_setvisible(t_object *column, long way)
{
    if (t_jcolumn *c = jcolumn_cast(column)) {
        c->visible = way != 0;
        column_changed(c);
    }
}

long jcolumn_getvisible(t_object *column)
{
    t_jcolumn *c = jcolumn_cast(column);
    return c && c->visible ? 1 : 0;
}

long jcolumn_getnumeric(t_object *column)
{
    t_jcolumn *c = jcolumn_cast(column);
    return c && c->numeric ? 1 : 0;
}

// Sorts the rows present now and stays in force for rows added later through the section
// functions. Positive is ascending, negative descending, and 0 does nothing.
void jcolumn_setinitiallysorted(t_object *column, long direction)
{
    t_jcolumn *c = jcolumn_cast(column);
    t_jdataview *x = c ? jdataview_cast(c->dv) : nullptr;
    if (!x || !direction)
        return;
    set_sort(x, c, direction > 0);
    rows_changed(x);
}

// 1 for ascending, -1 for descending, 0 when this is not the sorted column.
long jcolumn_getsortdirection(t_object *column)
{
    t_jcolumn *c = jcolumn_cast(column);
    return c ? c->sortdirection : 0;
}

void *jcolumn_getreference(t_object *column)
{
    t_jcolumn *c = jcolumn_cast(column);
    return c ? c->reference : nullptr;
}

void jcolumn_setvaluemsg(t_object *column, t_symbol *set, t_symbol *begin, t_symbol *end)
{
    // No refresh follows, because these messages come into play when a value is set and do not
    // affect what is drawn.
    if (t_jcolumn *c = jcolumn_cast(column)) {
        c->valuemsg = set;
        c->beginmsg = begin;
        c->endmsg = end;
    }
}

void jcolumn_update(t_object *column, t_symbol *)
{
    column_changed(jcolumn_cast(column));
}

// ---- rows

void jdataview_addrow(t_object *dv, t_rowref row)
{
    // Passes its own argument as an array of one, so single rows and batches follow the same path.
    jdataview_addrows(dv, 1, &row);
}

void jdataview_addrows(t_object *dv, long count, t_rowref *rows)
{
    t_jdataview *x = jdataview_cast(dv);
    // The tests come first so that a call with nothing to add does not create the implicit
    // section.
    if (x && rows && count > 0)
        jdataview_addrowstosection(dv, implicit_section(x), count, rows);
}

void jdataview_insertrow(t_object *dv, long position, t_rowref row)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x)
        return;
    // The position counts within the implicit section, not over the whole view. It is limited to
    // the ends, so -1 inserts first and a large number appends. No sort runs here, so the row
    // stays there until the next one.
    auto &rows = implicit_section(x)->rows;
    rows.insert(rows.begin() + std::clamp(position, 0L, long(rows.size())), row);
    rows_changed(x);
}

void jdataview_deleterow(t_object *dv, t_rowref row)
{
    jdataview_deleterows(dv, 1, &row);
}

void jdataview_deleterows(t_object *dv, long count, t_rowref *rows)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x || !rows)
        return;
    bool any = false;
    // remove_row stands on the left of the test on purpose: the other way round, the first success
    // would keep the remaining rows from being removed.
    for (long i = 0; i < count; ++i)
        any = remove_row(x, rows[i]) || any;
    if (any)
        rows_changed(x);
}

void jdataview_deleteselectedrows(t_object *dv)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x)
        return;
    // A copy is needed because remove_row takes rows out of the selection while the loop is still
    // reading them.
    std::vector<t_rowref> sel = *x->selection;
    jdataview_deleterows(dv, long(sel.size()), sel.data());
}

void jdataview_deleteselectedrowsforview(t_object *dv, t_object *)
{
    jdataview_deleteselectedrows(dv);
}

// Removes sections as well as rows, so section handles held by the caller are no longer valid.
// Columns and the chosen sort remain. The client is not told that the selection is gone.
void jdataview_clear(t_object *dv)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x)
        return;
    for (t_dvsection *s : *x->sections)
        delete s;
    x->sections->clear();
    x->selection->clear();
    x->disabledrows->clear();
    x->disabledcells->clear();
    rows_changed(x);
}

long jdataview_getnumrows(t_object *dv)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x)
        return 0;
    long n = 0;
    // Rows of closed sections count too, so this can exceed what the table shows.
    for (t_dvsection *s : *x->sections)
        n += long(s->rows.size());
    return n;
}

t_rowref *jdataview_getallrows(t_object *dv, long *count)
{
    t_jdataview *x = jdataview_cast(dv);
    // A wrong view still yields an array with just its terminator, so the caller frees the result
    // in that case as well.
    return new_rowarray(x ? all_rows(x) : std::vector<t_rowref>(), count);
}

t_rowref *jdataview_getselectedrows(t_object *dv, long *count)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x)
        return new_rowarray({}, count);
    // In shown order, whatever order they were selected in.
    std::vector<t_rowref> out;
    // Walks the rows in order and searches the selection for each, so the time grows with the
    // product of the two sizes.
    for (t_rowref r : all_rows(x))
        if (std::find(x->selection->begin(), x->selection->end(), r) != x->selection->end())
            out.push_back(r);
    return new_rowarray(out, count);
}

// The selection belongs to the model and is shared by its tables, so the view argument makes no
// difference here.
t_rowref *jdataview_getselectedrowsforview(t_object *dv, t_object *, long *count)
{
    return jdataview_getselectedrows(dv, count);
}

long jdataview_selectedrowcount(t_object *dv)
{
    t_jdataview *x = jdataview_cast(dv);
    return x ? long(x->selection->size()) : 0;
}

long jdataview_selectedrowcountforview(t_object *dv, t_object *)
{
    return jdataview_selectedrowcount(dv);
}

long jdataview_has_selection(t_object *dv)
{
    return jdataview_selectedrowcount(dv) > 0 ? 1 : 0;
}

// Position in the joined order of all sections: after a first section of 2 rows, the next
// section's first row is 2. The list is copied and searched at each call, which matters inside
// loops.
long jdataview_id2row(t_object *dv, t_rowref row)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x)
        return -1;
    const std::vector<t_rowref> rows = all_rows(x);
    auto it = std::find(rows.begin(), rows.end(), row);
    return it == rows.end() ? -1 : long(it - rows.begin());
}

// The reverse of jdataview_id2row; null when the position is out of range.
t_rowref jdataview_row2id(t_object *dv, long position)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x || position < 0)
        return nullptr;
    const std::vector<t_rowref> rows = all_rows(x);
    return size_t(position) < rows.size() ? rows[size_t(position)] : nullptr;
}

void jdataview_showrow(t_object *dv, t_rowref row)
{
    if (t_jdataview *x = jdataview_cast(dv))
        for (DataViewComponent *c : *x->components)
            c->showRow(row);
}

void jdataview_enablerow(t_object *dv, t_rowref row, long way)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x)
        return;
    // The set holds the exceptions: a row not listed is enabled, so new rows need no entry.
    if (way)
        x->disabledrows->erase(row);
    else
        x->disabledrows->insert(row);
    jdataview_redrawrow(dv, row);
}

void jdataview_enablecell(t_object *dv, t_symbol *colname, t_rowref row, long way)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x || !colname)
        return;
    // Kept apart from the row marks. Enabling a cell does not lift a mark on its row, since
    // jdataview_cellenabled requires both to be clear.
    if (way)
        x->disabledcells->erase({colname, row});
    else
        x->disabledcells->insert({colname, row});
    jdataview_redrawcell(dv, colname, row);
}

// Selection works by whole rows, so the column is ignored. A row that is not in the view is
// refused, and the former selection is replaced through jdataview_userselect, which informs the
// client.
void jdataview_selectcell(t_object *dv, t_symbol *, t_rowref row)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x || jdataview_id2row(dv, row) < 0)
        return;
    jdataview_userselect(x, {row});
    jdataview_showrow(dv, row);
}

void jdataview_selectcellinview(t_object *dv, t_object *, t_symbol *colname, t_rowref row)
{
    jdataview_selectcell(dv, colname, row);
}

void jdataview_selectnone(t_object *dv)
{
    jdataview_userselect(jdataview_cast(dv), {});
}

void jdataview_editcell(t_object *dv, t_symbol *colname, t_rowref row)
{
    if (t_jdataview *x = jdataview_cast(dv))
        for (DataViewComponent *c : *x->components)
            if (c->editCell(colname, row))
                return;
}

long jdataview_iscelltextselected(t_object *dv, char)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x)
        return 0;
    for (DataViewComponent *c : *x->components)
        if (c->isEditing())
            return 1;
    return 0;
}

void jdataview_applytorows(t_object *dv, t_jdv_rowfn fn, void *arg)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x || !fn)
        return;
    // Runs over a copy of the rows, so the function may add or delete rows. Ones deleted on the
    // way are still passed to it, and new ones are not.
    for (t_rowref r : all_rows(x))
        fn(x->client, r, arg);
}

void jdataview_applytoselectedrows(t_object *dv, t_jdv_rowfn fn, void *arg)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x || !fn)
        return;
    long count = 0;
    // Also a copy, in shown order, so the function may change the selection.
    t_rowref *rows = jdataview_getselectedrows(dv, &count);
    for (long i = 0; rows && i < count; ++i)
        fn(x->client, rows[i], arg);
    if (rows)
        sysmem_freeptr(rows);
}

// Builds one line per row from the visible columns. The array must end in null, as those from
// new_rowarray do; an empty one gives null. The caller frees the text with sysmem_freeptr.
char *jdataview_gettextinrows(t_object *dv, t_rowref *rows, char cellsep)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x || !rows || !*rows)
        return nullptr;
    std::string text;
    for (t_rowref *r = rows; *r; ++r) {
        bool first = true;
        for (t_jcolumn *c : *x->columns) {
            if (!c->visible)
                continue;
            // The separator goes before each cell but the first, while the newline ends each row,
            // the last included. Two rows of two cells give "a1", tab, "a2", newline, "b1", tab,
            // "b2", newline. A separator of 0 means a tab.
            if (!first)
                text += cellsep ? cellsep : '\t';
            first = false;
            text += jdataview_celltext(x, c, *r);
        }
        text += '\n';
    }
    char *out = static_cast<char *>(sysmem_newptr(long(text.size() + 1)));
    if (out)
        std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

void jdataview_cellcopy(t_object *dv)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x || !x->cancopy)
        return;
    // The count is not needed because the array ends in null. With nothing selected no text is
    // made, and the clipboard keeps its content.
    t_rowref *rows = jdataview_getselectedrows(dv, nullptr);
    if (char *text = jdataview_gettextinrows(dv, rows, '\t')) {
        juce::SystemClipboard::copyTextToClipboard(juce::String::fromUTF8(text));
        sysmem_freeptr(text);
    }
    if (rows)
        sysmem_freeptr(rows);
}

void jdataview_cellcut(t_object *dv)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x || !x->cancopy)
        return;
    // Copying comes first, while the client still has the rows to supply the text.
    jdataview_cellcopy(dv);
    // What cutting removes is the client's to decide.
    if (auto fn = client_fn<void>(x->client, sym("cellcut")))
        fn(x->client);
}

void jdataview_cellpaste(t_object *dv)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x || !x->canpaste)
        return;
    // The string lives until this function returns, so the client must copy the text if it wants
    // to keep it.
    const std::string text = juce::SystemClipboard::getTextFromClipboard().toStdString();
    if (auto fn = client_fn<void, const char *>(x->client, sym("cellpaste")))
        fn(x->client, text.c_str());
}

void jdataview_redrawcell(t_object *dv, t_symbol *colname, t_rowref row)
{
    if (t_jdataview *x = jdataview_cast(dv))
        for (DataViewComponent *c : *x->components)
            c->repaintCell(colname, row);
}

// A null column name stands for the whole row, as a null row in jdataview_redrawcolumn stands for
// the whole column.
void jdataview_redrawrow(t_object *dv, t_rowref row)
{
    if (t_jdataview *x = jdataview_cast(dv))
        for (DataViewComponent *c : *x->components)
            c->repaintCell(nullptr, row);
}

void jdataview_redrawcolumn(t_object *dv, t_symbol *colname)
{
    if (t_jdataview *x = jdataview_cast(dv))
        for (DataViewComponent *c : *x->components)
            c->repaintCell(colname, nullptr);
}

void jdataview_forcecellvisible(t_object *dv, t_symbol *, t_rowref row)
{
    jdataview_showrow(dv, row);
}

void jdataview_scrolltotop(t_object *dv)
{
    jdataview_setvertscrollvalues(dv, 0, 0, 0, 0);
}

// Sets the start position alone, in every table of this model. The other arguments exist to match
// the getter and are ignored.
void jdataview_sethorizscrollvalues(t_object *dv, double, double, double start, double)
{
    if (t_jdataview *x = jdataview_cast(dv))
        for (DataViewComponent *c : *x->components)
            c->setScroll(false, start);
}

// Reads from the first table, even when several show the model at different positions.
void jdataview_gethorizscrollvalues(t_object *dv, double *min, double *max, double *start, double *size)
{
    scroll_values(dv, false, min, max, start, size);
}

void jdataview_setvertscrollvalues(t_object *dv, double, double, double start, double)
{
    if (t_jdataview *x = jdataview_cast(dv))
        for (DataViewComponent *c : *x->components)
            c->setScroll(true, start);
}

void jdataview_getvertscrollvalues(t_object *dv, double *min, double *max, double *start, double *size)
{
    scroll_values(dv, true, min, max, start, size);
}

// ---- sorting

void jdataview_sortcolumn(t_object *dv, t_symbol *colname, long direction)
{
    t_jdataview *x = jdataview_cast(dv);
    t_jcolumn *c = jcolumn_cast(jdataview_getnamedcolumn(dv, colname));
    if (!x || !c)
        return;
    // Direction 0 keeps the column's present direction, and an unsorted column counts as
    // ascending. A column now at -1 is therefore sorted descending again, not flipped.
    const bool fwd = direction ? direction > 0 : c->sortdirection >= 0;
    set_sort(x, c, fwd);
    rows_changed(x);
}

void jdataview_sort(t_object *dv, t_symbol *colname, long fwd)
{
    // Maps 0 to -1, since jdataview_sortcolumn would read 0 as a request to keep the direction.
    jdataview_sortcolumn(dv, colname, fwd ? 1 : -1);
}

// For a client whose data changed behind the view. The tables reload even when no sort column is
// set.
void jdataview_resort(t_object *dv)
{
    if (t_jdataview *x = jdataview_cast(dv)) {
        do_sort(x);
        rows_changed(x);
    }
}

// Gives the column's id, or 0 when nothing is sorted.
long jdataview_getsortcolumn(t_object *dv)
{
    t_jdataview *x = jdataview_cast(dv);
    return x && x->sortcolumn ? jdataview_colname2id(dv, x->sortcolumn) : 0;
}

// ---- sections

t_jsection jdataview_newsection(t_object *dv, const char *name, void *data, t_jsurface *icon, char open,
                                char headervisible)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x)
        return nullptr;
    // The name is copied, while data and icon are kept as the pointers given. The returned handle
    // stays good until jdataview_clear or the end of the view.
    auto *s = new t_dvsection{name ? name : "", data, icon, open != 0, headervisible != 0, false, {}};
    x->sections->push_back(s);
    rows_changed(x);
    return s;
}

long jdataview_numsections(t_object *dv)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x)
        return 0;
    // The implicit section is internal and left out here, so counts and indexes cover the sections
    // made by jdataview_newsection.
    return long(
        std::count_if(x->sections->begin(), x->sections->end(), [](t_dvsection *s) { return !s->implicit; }));
}

t_jsection jdataview_getnthsection(t_object *dv, long index)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x || index < 0)
        return nullptr;
    // The index is lowered for explicit sections alone, because the test before it skips the
    // implicit one. With an implicit section in front, index 0 is the first one the caller made.
    for (t_dvsection *s : *x->sections)
        if (!s->implicit && index-- == 0)
            return s;
    return nullptr;
}

long jdataview_section_getnumrows(t_object *dv, t_jsection section)
{
    t_jdataview *x = jdataview_cast(dv);
    t_dvsection *s = x ? as_section(x, section) : nullptr;
    return s ? long(s->rows.size()) : 0;
}

t_rowref *jdataview_section_getallrows(t_object *dv, t_jsection section, long *count)
{
    t_jdataview *x = jdataview_cast(dv);
    t_dvsection *s = x ? as_section(x, section) : nullptr;
    return new_rowarray(s ? s->rows : std::vector<t_rowref>(), count);
}

t_symbol *jdataview_section_getname(t_object *dv, t_jsection section)
{
    t_jdataview *x = jdataview_cast(dv);
    t_dvsection *s = x ? as_section(x, section) : nullptr;
    return s ? gensym(s->name.c_str()) : nullptr;
}

t_jsurface *jdataview_section_geticon(t_object *dv, t_jsection section)
{
    t_jdataview *x = jdataview_cast(dv);
    t_dvsection *s = x ? as_section(x, section) : nullptr;
    return s ? s->icon : nullptr;
}

long jdataview_section_isopen(t_object *dv, t_jsection section)
{
    t_jdataview *x = jdataview_cast(dv);
    t_dvsection *s = x ? as_section(x, section) : nullptr;
    return s && s->open ? 1 : 0;
}

// Closing changes what the tables show. The rows stay in the model and are still counted, found
// and sorted.
void jdataview_section_setopen(t_object *dv, t_jsection section, long way)
{
    t_jdataview *x = jdataview_cast(dv);
    if (t_dvsection *s = x ? as_section(x, section) : nullptr) {
        s->open = way != 0;
        rows_changed(x);
    }
}

long jdataview_section_headervisible(t_object *dv, t_jsection section)
{
    t_jdataview *x = jdataview_cast(dv);
    t_dvsection *s = x ? as_section(x, section) : nullptr;
    return s && s->headervisible ? 1 : 0;
}

void jdataview_section_setheadervisible(t_object *dv, t_jsection section, long way)
{
    t_jdataview *x = jdataview_cast(dv);
    if (t_dvsection *s = x ? as_section(x, section) : nullptr) {
        s->headervisible = way != 0;
        rows_changed(x);
    }
}

// Writes one character per explicit section in order: "101" means the second of three is closed.
// The caller frees the text, which jdataview_setsectionopenness reads back.
char *jdataview_getsectionopenness(t_object *dv)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x)
        return nullptr;
    std::string state;
    for (t_dvsection *s : *x->sections)
        if (!s->implicit)
            state += s->open ? '1' : '0';
    char *out = static_cast<char *>(sysmem_newptr(long(state.size() + 1)));
    if (out)
        std::memcpy(out, state.c_str(), state.size() + 1);
    return out;
}

void jdataview_setsectionopenness(t_object *dv, const char *state)
{
    t_jdataview *x = jdataview_cast(dv);
    if (!x || !state)
        return;
    // Sections are matched by order and not by name. A text that is too short leaves the remaining
    // sections as they are, and surplus characters are ignored.
    for (t_dvsection *s : *x->sections) {
        if (s->implicit)
            continue;
        if (!*state)
            break;
        // Anything other than 1 closes the section.
        s->open = *state++ == '1';
    }
    rows_changed(x);
}

void jdataview_scrolltosection(t_object *dv, t_jsection section)
{
    t_jdataview *x = jdataview_cast(dv);
    if (t_dvsection *s = x ? as_section(x, section) : nullptr)
        for (DataViewComponent *c : *x->components)
            c->scrollToSection(s);
}

void jdataview_addrowtosection(t_object *dv, t_jsection section, t_rowref row)
{
    jdataview_addrowstosection(dv, section, 1, &row);
}

// The common path for adding rows at the end of a section. The handle is checked against this
// view, and the sort and reload happen once for the batch.
void jdataview_addrowstosection(t_object *dv, t_jsection section, long count, t_rowref *rows)
{
    t_jdataview *x = jdataview_cast(dv);
    t_dvsection *s = x ? as_section(x, section) : nullptr;
    if (!s || !rows || count <= 0)
        return;
    // A new row has no position and is simply appended; a known one is first taken from its old
    // section. Adding a, b, a therefore ends as b, a. Since remove_row does the moving, a moved
    // row loses its selection and its disabled mark.
    for (long i = 0; i < count; ++i)
        // A row lives in one place: adding it again moves it.
        if (jdataview_id2row(dv, rows[i]) < 0 || remove_row(x, rows[i]))
            s->rows.push_back(rows[i]);
    // New rows were appended at the end, so an active sort must be applied again before the tables
    // reload.
    if (x->sortcolumn)
        do_sort(x);
    rows_changed(x);
}

void jdataview_deleterowfromsection(t_object *dv, t_jsection section, t_rowref row)
{
    jdataview_deleterowsfromsection(dv, section, 1, &row);
}

void jdataview_deleterowsfromsection(t_object *dv, t_jsection section, long count, t_rowref *rows)
{
    t_jdataview *x = jdataview_cast(dv);
    t_dvsection *s = x ? as_section(x, section) : nullptr;
    if (!s || !rows)
        return;
    bool any = false;
    for (long i = 0; i < count; ++i) {
        // remove_row searches the whole view, so this test is what protects rows that belong to
        // another section.
        auto it = std::find(s->rows.begin(), s->rows.end(), rows[i]);
        if (it == s->rows.end())
            continue;
        remove_row(x, rows[i]);
        any = true;
    }
    if (any)
        rows_changed(x);
}

} // extern "C"
