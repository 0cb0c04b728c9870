/*
 * Shows the MIDI layer's ports in a two-section table with editable cells, offers them in a pop-up
 * menu, and hooks both into the layer's class. Opening the window registers the row and viewer
 * classes, makes a patcher, and puts one deviceviewer box in it that holds a row object per port.
 * An edited cell does not write to the port: it sends a message to the layer. Changes come back as
 * port messages sent to objects, which redraw or remove a row, or as a notification that rebuilds
 * the rows. The current window and viewer are kept in file-level pointers that their free
 * functions clear.
 */
#include "ui/dataview/midisetup.h"

#include "kernel/console/postseams.h"
#include "model/document/patcher_load.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_traverse.h"
#include "objects/objects_seams.h"
#include "ui/dataview/DataViewComponent.h"

#include "kiv_dictfiles.h"
#include "kiv_jbox.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_jpopupmenu.h"
#include "kiv_obex.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace
{

// Goes through a plain function pointer type, so that functions of differing signatures can all be
// registered as methods. The compiler no longer checks the signature, so it must match what the
// caller of that message passes.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

const char *tr(const char *text)
{
    return postseam_translate(text);
}

// Offsets are set in steps of 16, so the twenty choices run from 0 to 19 * 16 = 304.
constexpr int k_offsets = 20;
constexpr int k_letters = 26;

// The unmarked ports of a direction, in the layer's order.
std::vector<t_midiportinfo *> ports_of(long isinput)
{
    std::vector<t_midiportinfo *> out;
    // The lambda captures nothing, so that it converts to a C callback; the vector travels in the
    // void pointer instead. The result holds the layer's own port pointers, which are not to be
    // freed here.
    sysmidi_iterate(
        [](t_midiportinfo *p, void *arg) {
            if (!p->deleted)
                static_cast<std::vector<t_midiportinfo *> *>(arg)->push_back(p);
        },
        &out, isinput);
    return out;
}

// One of the layer's setting messages, with its arguments as atoms.
void tell_layer(const char *message, std::initializer_list<t_atom> args)
{
    t_object *layer = sysmidi_getinstance();
    if (!layer)
        return;
    // An initializer list gives const elements, while the call is handed a writable pointer, hence
    // the copy into a vector.
    std::vector<t_atom> av(args);
    object_method_typed(layer, sym(message), long(av.size()), av.data(), nullptr);
}

t_atom atom_of(t_symbol *s)
{
    t_atom a;
    atom_setsym(&a, s);
    return a;
}

t_atom atom_of(long n)
{
    t_atom a;
    atom_setlong(&a, n);
    return a;
}

// ---------------------------------------------------------------- telling objects

struct t_telling {
    t_symbol *selector;
    t_midiportinfo *port;
    long isinput;
    bool update;
    t_object *viewer;
    // Set once the walk has reached the viewer, so that tell_objects does not tell it a second
    // time.
    bool viewertold;
};

void tell_one(t_telling *t, t_object *o)
{
    // The selector goes to objects of every kind, so one that has no method for it is passed over.
    if (!o || !zgetfn(o, t->selector))
        return;
    if (o == t->viewer)
        t->viewertold = true;
    // The update messages carry the direction as a further argument; the deleted messages have
    // just the port. The direction is in the selector too, which is why the viewer's own handlers
    // can ignore that argument.
    if (t->update)
        object_method(o, t->selector, t->port, reinterpret_cast<void *>(t->isinput));
    else
        object_method(o, t->selector, t->port);
}

long tell_item(void *data, t_object *item, void *, void *, void *, void *)
{
    tell_one(static_cast<t_telling *>(data), item);
    return 0;
}

long tell_patcher(t_object *patcher, void *data)
{
    jpatcher_iterate(patcher, tell_item, data, 2, nullptr);
    return 0;
}

void tell_objects(const char *in, const char *out, t_midiportinfo *port, long isinput, bool update)
{
    // Picks the selector by direction and notes the current viewer before the walk, so that
    // tell_one can recognise it on the way.
    t_telling t{sym(isinput ? in : out), port, isinput, update, deviceviewer_current(), false};
    patcher_eachdo(tell_patcher, &t);
    // The MIDI Setup window's own list follows the ports even where the
    // walk of the windows does not reach its patcher.
    if (t.viewer && !t.viewertold)
        tell_one(&t, t.viewer);
}

// ---------------------------------------------------------------- the port pop-up

MidiPortMenuChooser s_chooser = nullptr;

// Shows the entries at a screen position and returns the chosen id, which is the entry's place
// counted from 1.
int show_portmenu(const std::vector<MidiPortEntry> &entries, int x, int y)
{
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu)
        return 0;
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    int id = 0;
    for (const MidiPortEntry &e : entries) {
        // Separators use up an id as well, which keeps id - 1 equal to the index in entries. With
        // None, a separator and one port, the port has id 3 and is entries[2].
        ++id;
        if (e.kind == midientry_separator)
            jpopupmenu_addseparator(menu);
        else
            jpopupmenu_additem(menu, id, e.text.c_str(), nullptr, e.ticked, 0, nullptr);
    }
    const long chosen = jpopupmenu_popup(menu, 0, x, y);
    jpopupmenu_destroy(menu);
    return int(chosen);
}

// Returns 0 when nothing was chosen and leaves the caller's port as it was. None gives -1 and All
// Devices gives 1, both with a null port, so the caller needs the result to tell them apart. A
// port gives 1 and its pointer.
long portdialog(long flags, t_midiportinfo **port, long isinput)
{
    if (!port || !sysmidi_getinstance())
        return 0;
    const std::vector<t_midiportinfo *> ports = ports_of(isinput);
    if (ports.empty())
        return 0;
    t_midiportinfo *current = *port;
    const std::vector<MidiPortEntry> entries = sysmidi_portmenu(flags, current, isinput);
    // Placed so that the ticked entry comes up near the mouse.
    const long index = current ? sysmidi_porttoindex(current, isinput) : -1;
    // Counts the rows of 12 pixels by which the menu is raised. With port index 2 and bit 1 of the
    // flags clear, shift is 3 and the menu starts 36 pixels above the mouse; with the bit set it
    // is 2, or 24 pixels.
    int shift = 0;
    if (current && index >= 0)
        shift = int((flags & 1) ? index : index + 1);
    const juce::Point<int> mouse = juce::Desktop::getMousePosition();
    const int x = mouse.x - 50, y = mouse.y - 12 * shift;
    const int chosen = s_chooser ? s_chooser(entries, x, y) : show_portmenu(entries, x, y);
    // Ids start at 1, so a 0 from the pop-up means no choice. The check also keeps a chooser's
    // answer within the list before it is used as an index.
    if (chosen < 1 || chosen > int(entries.size()))
        return 0;
    const MidiPortEntry &e = entries[size_t(chosen - 1)];
    switch (e.kind) {
    case midientry_none:
        *port = nullptr;
        return -1;
    case midientry_all:
        *port = nullptr;
        return 1;
    case midientry_port:
        *port = e.port;
        return 1;
    // A separator's id can come back from a chooser; it counts as no choice.
    default:
        return 0;
    }
}

long menu_dialog(long direction, long flags, t_midiportinfo **chosen)
{
    return direction ? sysmidi_inputdialog(flags, chosen) : sysmidi_outputdialog(flags, chosen);
}

// ---------------------------------------------------------------- rows

struct t_devdisplay {
    // The object header has to stay the first member, because the object functions treat a pointer
    // to the struct as a pointer to the object.
    t_object ob;
    // Borrowed from the layer, so the row has to go before the port does; see port_deleted and the
    // layer's part of midisetup_notify.
    t_midiportinfo *port;
    t_object *viewer;
    long direction; // 1 input, 0 output
    char style;     // the driver's flags byte had its bit of value 4
};

t_kivclass *s_devdisplayclass = nullptr;

t_devdisplay *devdisplay_new(t_midiportinfo *port, t_object *viewer, long isinput)
{
    auto *d = static_cast<t_devdisplay *>(object_alloc(s_devdisplayclass));
    if (!d)
        return nullptr;
    // The caller owns the row and puts it in the viewer's list; clear_rows or port_deleted frees
    // it.
    d->port = port;
    d->viewer = viewer;
    d->direction = isinput;
    // The driver marks a port to be shown apart in its second word's low byte.
    d->style = (port->driverdata[sizeof(void *)] & 4) != 0;
    return d;
}

struct t_deviceviewer {
    t_jbox b;
    t_object *dv;                         // the table: a data view whose client is this box
    t_jsection sections[2];               // [0] Outputs, [1] Inputs
    // Held by pointer because object_alloc runs no C++ constructors; deviceviewer_new makes the
    // vectors and deviceviewer_free deletes them.
    std::vector<t_devdisplay *> *rows[2]; // [0] outputs, [1] inputs
    double rowheight;
};

t_kivclass *s_viewerclass = nullptr;
// The viewer made last, or null once that one is freed. Port messages and the public functions
// find the viewer through it.
t_deviceviewer *s_viewer = nullptr;

t_deviceviewer *as_viewer(t_object *o)
{
    // Symbols are interned, so comparing pointers compares the names. Null or an object of another
    // class gives null, which the callers take as having no viewer.
    return o && object_classname(o) == sym("deviceviewer") ? reinterpret_cast<t_deviceviewer *>(o) : nullptr;
}

// Gives null for a missing viewer or a row out of range. The cell functions accept a null row, so
// the public functions can chain them without checks of their own.
t_devdisplay *row_of(t_deviceviewer *x, long isinput, long row)
{
    if (!x)
        return nullptr;
    auto &l = *x->rows[isinput ? 1 : 0];
    return row >= 0 && size_t(row) < l.size() ? l[size_t(row)] : nullptr;
}

bool letter_used(long letter, long isinput)
{
    // Looks at each unmarked port of the direction, the asking row's own port included.
    for (t_midiportinfo *p : ports_of(isinput))
        if (p->abbrev == letter)
            return true;
    return false;
}

// Gives the text the table shows. A null row, a null port or an unknown column gives an empty
// string.
std::string cell_text(t_devdisplay *d, long column)
{
    if (!d || !d->port)
        return {};
    t_midiportinfo *p = d->port;
    switch (column) {
    case midicol_name:
        return p->name ? p->name->name : "";
    case midicol_abbrev:
        // Letters are stored as 1 to 26, so 3 is shown as "c"; 0 and anything else out of range
        // are shown as "-".
        return p->abbrev >= 1 && p->abbrev <= k_letters ? std::string(1, char('a' + p->abbrev - 1)) : "-";
    case midicol_offset:
        return std::to_string(p->offset);
    case midicol_enable:
        return p->enable ? "1" : "0";
    case midicol_mappingenable:
        return p->mappingenable ? "1" : "0";
    default:
        return {};
    }
}

// Gives the number behind a cell. For the two menu columns it is the index of the current item in
// the list that cell_menu builds, so the two must be changed together.
long cell_value(t_devdisplay *d, long column)
{
    if (!d || !d->port)
        return 0;
    switch (column) {
    case midicol_enable:
        return d->port->enable ? 1 : 0;
    case midicol_mappingenable:
        return d->port->mappingenable ? 1 : 0;
    case midicol_abbrev:
        return d->port->abbrev;
    case midicol_offset:
        // An offset of 32 is menu item 2, as the items stand 16 apart; set_cell_value multiplies
        // by 16 again.
        return d->port->offset / 16;
    default:
        return 0;
    }
}

// Asks the layer for the change and leaves the port untouched, so the new value shows once the
// layer has applied it. The port is named to the layer by its name symbol and its direction.
void set_cell_value(t_devdisplay *d, long column, long value)
{
    if (!d || !d->port)
        return;
    t_midiportinfo *p = d->port;
    // The enable messages take a flag that is 1 for outputs, the reverse of the row's direction
    // field. The abbreviation and offset messages take the symbol innum or outnum in front of the
    // name instead.
    const long output = d->direction ? 0 : 1;
    t_symbol *dir = sym(d->direction ? "innum" : "outnum");
    switch (column) {
    case midicol_enable:
        tell_layer("portenable", {atom_of(p->name), atom_of(value ? 1L : 0L), atom_of(output)});
        break;
    case midicol_mappingenable:
        tell_layer("mappingenable", {atom_of(p->name), atom_of(value ? 1L : 0L), atom_of(output)});
        break;
    case midicol_abbrev:
        // Value 0 is the "_" item at the head of the menu and is let through; values outside 0 to
        // 26 are dropped without a message.
        if (value >= 0 && value <= k_letters)
            tell_layer("portabbrev", {atom_of(dir), atom_of(p->name), atom_of(value)});
        break;
    case midicol_offset:
        // The value is a menu index: 3 is sent as 48, and the highest accepted, 19, as 304.
        if (value >= 0 && value < k_offsets)
            tell_layer("portoffset", {atom_of(dir), atom_of(p->name), atom_of(value * 16)});
        break;
    default:
        break;
    }
}

// Builds the items with a flag saying whether each may be chosen. Their order carries meaning,
// since the item's index is the value that set_cell_value gets back.
std::vector<std::pair<std::string, bool>> cell_menu(t_devdisplay *d, long column)
{
    std::vector<std::pair<std::string, bool>> out;
    if (!d)
        return out;
    if (column == midicol_abbrev) {
        // Stands at index 0, which makes the index of each letter equal to its stored number, with
        // "a" at 1. It stays enabled, since several ports may go without a letter.
        out.emplace_back("_", true);
        // Letters in use in this direction are disabled; inputs and outputs are counted apart, so
        // both may have an "a".
        for (long letter = 1; letter <= k_letters; ++letter)
            out.emplace_back(std::string(1, char('a' + letter - 1)), !letter_used(letter, d->direction));
    } else if (column == midicol_offset) {
        for (int i = 0; i < k_offsets; ++i)
            out.emplace_back(std::to_string(i * 16), true);
    }
    return out;
}

// ---------------------------------------------------------------- the table

struct ColumnInfo {
    MidiSetupColumn id;
    const char *name;
    const char *label;
    long width, minimum, maximum;
    bool hideable;
};

// The names do more than label the columns: with "_rowcomponent" and "_setvalue" added they form
// message names. Both make_table and init_rowclasses build these from this table, so a renamed
// column stays in step.
const ColumnInfo k_columns[] = {{midicol_enable, "enable", "On", 40, 21, 50, false},
                                {midicol_mappingenable, "mappingenable", "Map", 40, 21, 50, false},
                                {midicol_name, "name", "Name", 180, 50, 280, true},
                                {midicol_abbrev, "abbrev", "Abbrev", 60, 30, 140, true},
                                {midicol_offset, "offset", "Offset", 60, 30, 100, false}};

// Turns the column symbol that the data view passes into its id; a name not in the table gives 0.
long column_id(t_symbol *name)
{
    for (const ColumnInfo &c : k_columns)
        if (name == sym(c.name))
            return c.id;
    return 0;
}

// Looks the reference up among the live rows by address and does not read through it first. A
// reference to a row already taken off the lists gives null, and the handlers then answer with
// nothing.
t_devdisplay *as_row(t_deviceviewer *x, t_rowref row)
{
    for (auto *l : x->rows)
        for (t_devdisplay *d : *l)
            if (d == row)
                return d;
    return nullptr;
}

// The data view's questions about a row.
void viewer_getcelltext(t_deviceviewer *x, t_symbol *col, t_rowref row, char *text, long maxlen)
{
    // Text longer than the buffer is cut and still ends in a zero byte.
    std::snprintf(text, size_t(maxlen), "%s", cell_text(as_row(x, row), column_id(col)).c_str());
}

void viewer_getcellvalue(t_deviceviewer *x, t_symbol *col, t_rowref row, long *count, t_atom *atoms)
{
    t_devdisplay *d = as_row(x, row);
    const long id = column_id(col);
    // The name has no numeric value, so a count of 0 is reported and the atoms are left alone.
    if (!d || id == midicol_name) {
        *count = 0;
        return;
    }
    atom_setlong(atoms, cell_value(d, id));
    *count = 1;
}

void viewer_getcellmenu(t_deviceviewer *x, t_symbol *col, t_rowref row, long *count, t_atom **items,
                        char **enabled, long *current)
{
    t_devdisplay *d = as_row(x, row);
    const auto entries = cell_menu(d, column_id(col));
    *count = 0;
    // Columns without a menu, and unknown rows, leave the count at 0 and the two arrays unset.
    if (entries.empty())
        return;
    *items = static_cast<t_atom *>(sysmem_newptr(long(entries.size() * sizeof(t_atom))));
    *enabled = static_cast<char *>(sysmem_newptr(long(entries.size())));
    if (!*items || !*enabled)
        return;
    for (size_t i = 0; i < entries.size(); ++i) {
        atom_setsym(*items + i, sym(entries[i].first.c_str()));
        (*enabled)[i] = entries[i].second ? 1 : 0;
    }
    *count = long(entries.size());
    *current = cell_value(d, column_id(col));
}

// One handler serves the message of each column and tells them apart by the symbol. The row plays
// no part, so a column has the same kind of cell throughout.
long viewer_rowcomponent(t_deviceviewer *, t_symbol *col, t_rowref, long *options)
{
    switch (column_id(col)) {
    case midicol_enable:
    case midicol_mappingenable:
        return JCOLUMN_COMPONENT_CHECKBOX;
    case midicol_abbrev:
    case midicol_offset:
        // The items stand in the order of the values they set.
        *options = JCOLUMN_MENU_INDEX;
        return JCOLUMN_COMPONENT_MENU;
    default:
        return JCOLUMN_COMPONENT_NONE;
    }
}

void viewer_setvalue(t_deviceviewer *x, t_symbol *col, t_rowref row, long argc, t_atom *argv)
{
    // A message without arguments changes nothing. For the menu columns the value is the item's
    // index, as JCOLUMN_MENU_INDEX asks for.
    if (argc > 0)
        set_cell_value(as_row(x, row), column_id(col), long(atom_getlong(argv)));
}

void viewer_textstyle(t_deviceviewer *x, t_symbol *, t_rowref row, long *style, long *)
{
    // Other rows leave the style as the caller set it.
    if (t_devdisplay *d = as_row(x, row); d && d->style)
        *style = JCOLUMN_STYLE_ITALIC;
}

long viewer_indentlevel(t_deviceviewer *, t_symbol *, t_rowref)
{
    return 1;
}

// Builds the columns and sections on a new data view. It reads the row height and font of the box,
// so it has to run after the attributes are processed. If no view can be made, dv stays null and
// the row functions keep their lists without a table.
void make_table(t_deviceviewer *x)
{
    t_object *dv = jdataview_new();
    x->dv = dv;
    if (!dv)
        return;
    jdataview_setclient(dv, &x->b.ob);
    jdataview_setautosizeright(dv, 1);
    jdataview_setautosizebottom(dv, 1);
    jdataview_setheight(dv, long(x->rowheight));
    jdataview_setfontname(dv, jbox_get_fontname(&x->b.ob));
    // The cells are set two points smaller than the box's font: the window's 14 gives 12.
    jdataview_setfontsize(dv, jbox_get_fontsize(&x->b.ob) - 2);
    jdataview_setdragenabled(dv, 0);
    jdataview_setcanselectmultiple(dv, 0);
    t_jrgba solid = {0.9, 0.9, 0.9, 1};
    jdataview_setheadersolidcolor(dv, &solid);
    jdataview_linktoolcolors(dv);
    for (const ColumnInfo &c : k_columns) {
        t_object *col = jdataview_addcolumn(dv, sym(c.name), nullptr, 0);
        jcolumn_setlabel(col, sym(tr(c.label)));
        jcolumn_setwidth(col, c.width);
        jcolumn_setminwidth(col, c.minimum);
        jcolumn_setmaxwidth(col, c.maximum);
        jcolumn_sethideable(col, c.hideable);
        jcolumn_setindentspacing(col, c.id == midicol_name ? 8 : 0);
        jcolumn_setcelltextstylemsg(col, sym("textstyle"));
        // These names must match the methods that init_rowclasses adds to the viewer's class,
        // because the view sends them to its client, this box.
        jcolumn_setrowcomponentmsg(col, sym((std::string(c.name) + "_rowcomponent").c_str()));
        jcolumn_setvaluemsg(col, sym((std::string(c.name) + "_setvalue").c_str()), nullptr, nullptr);
    }
    // The section indices are the same as those of rows, 1 for inputs and 0 for outputs, so one
    // direction value picks both.
    x->sections[1] = jdataview_newsection(dv, "Inputs", nullptr, nullptr, 1, 1);
    x->sections[0] = jdataview_newsection(dv, "Outputs", nullptr, nullptr, 1, 1);
    jdataview_setemptytext(dv, "No MIDI devices: none is connected, or the system has no MIDI driver");
}

// Asks for a redraw without naming a row; the row lists stay as they are.
void viewer_refresh(t_deviceviewer *x)
{
    if (x && x->dv)
        jdataview_redrawrow(x->dv, nullptr);
}

void clear_rows(t_deviceviewer *x)
{
    for (long isinput : {0L, 1L}) {
        auto &l = *x->rows[isinput];
        if (x->dv && !l.empty()) {
            // The table knows its rows by the addresses of the row objects, so they are taken out
            // of it before the objects are freed.
            std::vector<t_rowref> refs(l.begin(), l.end());
            jdataview_deleterowsfromsection(x->dv, x->sections[isinput], long(refs.size()), refs.data());
        }
        for (t_devdisplay *d : l)
            object_free(&d->ob);
        l.clear();
    }
}

// Rebuilds both lists from the layer's present ports. All old row objects are freed, so a row
// pointer kept from before is no longer valid.
void fill_rows(t_deviceviewer *x)
{
    clear_rows(x);
    for (long isinput : {1L, 0L})
        for (t_midiportinfo *p : ports_of(isinput))
            if (t_devdisplay *d = devdisplay_new(p, &x->b.ob, isinput)) {
                x->rows[isinput]->push_back(d);
                if (x->dv)
                    jdataview_addrowtosection(x->dv, x->sections[isinput], d);
            }
}

// Makes the box from its dictionary, and gives null if there is none. The order matters: the lists
// and the default height exist before attributes are processed, the table is made from the result,
// and the rows are added last, when the sections exist.
void *deviceviewer_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_viewerclass)
        return nullptr;
    auto *x = static_cast<t_deviceviewer *>(object_alloc(s_viewerclass));
    if (!x)
        return nullptr;
    jbox_new(&x->b, 0, argc, argv);
    // The box is its own held object, so jbox_get_object in make_window yields the viewer itself.
    x->b.heldobject = &x->b.ob;
    x->dv = nullptr;
    x->sections[0] = x->sections[1] = nullptr;
    x->rows[0] = new std::vector<t_devdisplay *>();
    x->rows[1] = new std::vector<t_devdisplay *>();
    // A default for a dictionary without a rowheight; the setup window passes 21.
    x->rowheight = 18;
    attr_dictionary_process(&x->b.ob, d);
    jbox_ready(&x->b);
    make_table(x);
    s_viewer = x;
    fill_rows(x);
    return x;
}

void deviceviewer_free(t_deviceviewer *x)
{
    // Compared first, because a newer viewer may have taken the pointer over, and that one must
    // stay current.
    if (s_viewer == x)
        s_viewer = nullptr;
    // Has to come before the table is freed, as it removes the rows from it, and before the lists
    // are deleted.
    clear_rows(x);
    if (x->dv)
        object_free(x->dv);
    x->dv = nullptr;
    delete x->rows[0];
    delete x->rows[1];
    jbox_free(&x->b);
}

// Draws nothing: the visible content is the table's.
void deviceviewer_paint(t_deviceviewer *, t_object *) {}

void deviceviewer_newpatcherview(t_deviceviewer *x, t_object *view)
{
    jdataview_patchervis(x->dv, view, &x->b.ob);
}

void deviceviewer_freepatcherview(t_deviceviewer *x, t_object *view)
{
    jdataview_patcherinvis(x->dv, view);
}

// Finds the row by id and name rather than by address, and redraws just that one. A null port or
// one without a row does nothing.
void port_update(t_deviceviewer *x, t_midiportinfo *port, long isinput)
{
    for (t_devdisplay *d : *x->rows[isinput ? 1 : 0])
        if (port && d->port && d->port->id == port->id && d->port->name == port->name)
            return jdataview_redrawrow(x->dv, d);
}

// Removes the one row of a port that is going away. Here the port's address is compared, so
// nothing is read from the port itself.
void port_deleted(t_deviceviewer *x, t_midiportinfo *port, long isinput)
{
    auto &l = *x->rows[isinput ? 1 : 0];
    for (size_t i = 0; i < l.size(); ++i)
        if (l[i]->port == port) {
            t_devdisplay *d = l[i];
            // The row leaves the list before the table is told. Should the view ask about it
            // during the removal, as_row no longer finds it; the object itself is freed last.
            l.erase(l.begin() + long(i));
            if (x->dv)
                jdataview_deleterowsfromsection(x->dv, x->sections[isinput ? 1 : 0], 1,
                                                reinterpret_cast<t_rowref *>(&d));
            object_free(&d->ob);
            return;
        }
}

void deviceviewer_inportupdate(t_deviceviewer *x, t_midiportinfo *port, void *)
{
    port_update(x, port, 1);
}

void deviceviewer_outportupdate(t_deviceviewer *x, t_midiportinfo *port, void *)
{
    port_update(x, port, 0);
}

void deviceviewer_inportdeleted(t_deviceviewer *x, t_midiportinfo *port)
{
    port_deleted(x, port, 1);
}

void deviceviewer_outportdeleted(t_deviceviewer *x, t_midiportinfo *port)
{
    port_deleted(x, port, 0);
}
// ---------------------------------------------------------------- the window

struct t_midisetup {
    t_object ob;
    t_object *patcher;
    // The deviceviewer inside the patcher. It is not freed here and is cleared together with the
    // patcher.
    t_object *box;
    t_object *layer; // attached: its port changes and its freeing
};

t_kivclass *s_setupclass = nullptr;
t_midisetup *s_setup = nullptr;
// The place for the next window. The patcher's closing stores its last rectangle here, so a
// reopened window comes up where the former one was, for as long as the program runs.
t_rect s_nextrect = {300, 100, 386, 400};

// Frees the window object and, if it is still open, its patcher. After a close by the user the
// patcher is already null and that part is skipped.
void midisetup_free(t_midisetup *x)
{
    if (s_setup == x)
        s_setup = nullptr;
    if (x->layer)
        object_detach_byptr(&x->ob, x->layer);
    x->layer = nullptr;
    if (x->patcher) {
        // Detached and cleared before the patcher is freed, so that its "free" notice does not
        // come back to this object and free it twice.
        object_detach_byptr(&x->ob, x->patcher);
        t_object *p = x->patcher;
        x->patcher = nullptr;
        object_free(p);
    }
}

t_kiv_err midisetup_notify(t_midisetup *x, t_symbol *, t_symbol *msg, t_object *sender, void *)
{
    if (sender == x->patcher && msg == sym("free")) {
        // Read now, while the patcher still has its view.
        if (t_object *view = jpatcher_get_firstview(x->patcher))
            object_attr_get_rect(view, sym("rect"), &s_nextrect);
        object_detach_byptr(&x->ob, x->patcher);
        x->patcher = nullptr;
        x->box = nullptr;
        // Cleared at once rather than in the later free, so that midisetup_show can make a new
        // window in between.
        if (s_setup == x)
            s_setup = nullptr;
        // The object is still handling its own notification here, so it is freed from the message
        // loop afterwards.
        juce::MessageManager::callAsync([x] { object_free(&x->ob); });
    } else if (msg == sym("sysmidi_changed") && sender == sysmidi_getinstance()) {
        // The layer's change does not say which port is meant, so the whole table is rebuilt.
        if (t_deviceviewer *v = as_viewer(x->box))
            fill_rows(v);
    } else if (msg == sym("free") && sender == x->layer) {
        // The layer goes (the program quits) with the window still open:
        // its ports go with it, so the rows must not name them.
        x->layer = nullptr;
        if (t_deviceviewer *v = as_viewer(x->box))
            fill_rows(v);
    }
    return 0;
}

void midisetup_nothing(t_midisetup *, t_object *) {}

// Puts text in quotes for the attribute parser, so that a title with a space stays one value. A
// quote or backslash inside gets a backslash in front: a"b becomes "a\"b". The text must not be
// null.
std::string quoted(const char *s)
{
    std::string out = "\"";
    for (const char *c = s; *c; ++c) {
        if (*c == '"' || *c == '\\')
            out += '\\';
        out += *c;
    }
    return out + "\"";
}

// Makes the window's object, patcher and box. Without a patcher there is no window and null is
// returned; without a box the window still opens and an error is posted.
t_midisetup *make_window()
{
    if (!s_setupclass) {
        t_kivclass *c =
            class_new("midisetup", nullptr, fm(midisetup_free), sizeof(t_midisetup), nullptr, 0, 0);
        class_addmethod(c, fm(midisetup_notify), "notify", A_CANT, 0);
        class_addmethod(c, fm(midisetup_nothing), "patcherview_invis", A_CANT, 0);
        class_register(sym("nobox"), c);
        s_setupclass = c;
    }
    auto *x = static_cast<t_midisetup *>(object_alloc(s_setupclass));
    if (!x)
        return nullptr;
    // The fields are cleared before anything can fail, since midisetup_free reads them when the
    // patcher could not be made.
    x->patcher = nullptr;
    x->box = nullptr;
    x->layer = nullptr;
    char text[1024];
    std::snprintf(text, sizeof text,
                  "@defrect %.6f %.6f %.6f %.6f @title %s @bgcolor %.6f %.6f %.6f %.6f @presentation 0 @noedit 1 "
                  "@toolbarid \"\"",
                  s_nextrect.x, s_nextrect.y, s_nextrect.width, s_nextrect.height,
                  quoted(tr("MIDI Setup")).c_str(), 1.0, 1.0, 1.0, 1.0);
    // Passed through "%s", so that a percent sign in the translated title is not taken for a
    // format.
    x->patcher = jpatcher_newwindowpatcher(dictionary_sprintf("%s", text), 1, &x->ob);
    if (!x->patcher) {
        object_free(&x->ob);
        return nullptr;
    }
    if (t_object *layer = sysmidi_getinstance()) {
        // If attaching fails, the layer is registered under a unique name and the attachment is
        // tried again. Without it, neither port changes nor the layer's freeing would reach
        // midisetup_notify.
        if (object_attach_byptr(&x->ob, layer) != 0) {
            object_register_unique(sym("nobox"), symbol_unique(), layer);
            object_attach_byptr(&x->ob, layer);
        }
        x->layer = layer;
    }
    // The box starts at the patcher's corner with the window's own size, 386 by 400 the first
    // time, so that it fills the window.
    t_dictionary *bd = dictionary_sprintf(
        "@kivclass deviceviewer @patching_rect %.6f %.6f %.6f %.6f @fontname %s \t\t@fontsize 14. "
        "@rowheight 21. @frgba .87 .97 .89 1.0 @brgba 1.0 1.0 1.0 1.0",
        0.0, 0.0, s_nextrect.width, s_nextrect.height, quoted(systemfontname()).c_str());
    x->box = bd ? newobject_fromdictionary(x->patcher, bd) : nullptr;
    if (bd)
        object_free(bd);
    // Swaps the box for its held object, which as_viewer later checks by class name.
    if (x->box)
        x->box = jbox_get_object(x->box);
    else
        object_error(&x->ob, "could not make deviceviewer");
    return x;
}

// ---------------------------------------------------------------- the layer's hooks

t_atom_long hook_nothing(t_object *)
{
    return 0;
}

void defer_setup(t_object *, t_symbol *, short, t_atom *)
{
    sysmidi_setup();
}

t_atom_long hook_open(t_object *x)
{
    // Puts the opening off to the low-priority queue, so that the window is not built inside the
    // layer's message.
    defer_low(x, fm(defer_setup), nullptr, 0, nullptr);
    return 0;
}

t_atom_long hook_updateobjects(t_object *, t_midiportinfo *port, void *isinput)
{
    // The direction arrives in a pointer-sized argument and is brought to 0 or 1.
    tell_objects("inportupdate", "outportupdate", port, reinterpret_cast<long>(isinput) ? 1 : 0, true);
    return 0;
}

t_atom_long hook_reassignobjects(t_object *, t_midiportinfo *port, void *isinput)
{
    // Tells the objects that the port is going, in the form without a direction argument; the
    // viewer drops the row in answer.
    tell_objects("inportdeleted", "outportdeleted", port, reinterpret_cast<long>(isinput) ? 1 : 0, false);
    return 0;
}

t_atom_long hook_invalidate(t_object *)
{
    midisetup_invalidate();
    return 0;
}

long kiv_midisetup(t_object *, t_symbol *, long, t_atom *)
{
    sysmidi_setup();
    return 0;
}

// Registers the row and viewer classes once. It has to run before make_window, which makes its box
// by the class name deviceviewer.
void init_rowclasses()
{
    if (s_viewerclass)
        return;
    // Needs no constructor or free method: devdisplay_new allocates rows directly, and they own
    // nothing.
    t_kivclass *rc = class_new("devdisplay", nullptr, nullptr, sizeof(t_devdisplay), nullptr, 0, 0);
    class_register(sym("nobox"), rc);
    s_devdisplayclass = rc;
    t_kivclass *c = class_new("deviceviewer", fm(deviceviewer_new), fm(deviceviewer_free),
                              sizeof(t_deviceviewer), nullptr, A_GIMME, 0);
    // Has the box created from a dictionary, which deviceviewer_new looks for in its arguments.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_FEATURE_FONTATTR);
    c->noinlet = 1;
    class_addmethod(c, fm(deviceviewer_paint), "paint", A_CANT, 0);
    class_addmethod(c, fm(deviceviewer_newpatcherview), "newpatcherview", A_CANT, 0);
    class_addmethod(c, fm(deviceviewer_freepatcherview), "freepatcherview", A_CANT, 0);
    class_addmethod(c, fm(deviceviewer_inportupdate), "inportupdate", A_CANT, 0);
    class_addmethod(c, fm(deviceviewer_outportupdate), "outportupdate", A_CANT, 0);
    class_addmethod(c, fm(deviceviewer_inportdeleted), "inportdeleted", A_CANT, 0);
    class_addmethod(c, fm(deviceviewer_outportdeleted), "outportdeleted", A_CANT, 0);
    // The table's questions and the cells' messages.
    class_addmethod(c, fm(viewer_getcelltext), "getcelltext", A_CANT, 0);
    class_addmethod(c, fm(viewer_getcellvalue), "getcellvalue", A_CANT, 0);
    class_addmethod(c, fm(viewer_getcellmenu), "getcellmenu", A_CANT, 0);
    class_addmethod(c, fm(viewer_textstyle), "textstyle", A_CANT, 0);
    class_addmethod(c, fm(viewer_indentlevel), "getcellindentlevel", A_CANT, 0);
    for (const ColumnInfo &col : k_columns) {
        class_addmethod(c, fm(viewer_rowcomponent), (std::string(col.name) + "_rowcomponent").c_str(), A_CANT,
                        0);
        class_addmethod(c, fm(viewer_setvalue), (std::string(col.name) + "_setvalue").c_str(), A_CANT, 0);
    }
    class_addattr(
        c, attr_offset_new("dv", sym("object"), 514, nullptr, nullptr, long(offsetof(t_deviceviewer, dv))));
    // Lets the "@rowheight" of the box's dictionary write straight into the field, so the type
    // named here must stay that of the member, a double.
    class_addattr(c, attr_offset_new("rowheight", sym("float64"), 0, nullptr, nullptr,
                                     long(offsetof(t_deviceviewer, rowheight))));
    class_attr_addattr_parse(c, "patching_rect", "default", sym("float64"), 0, "0. 0. 200. 200.");
    class_register(sym("box"), c);
    // Set last, as it is also the mark that both classes are ready.
    s_viewerclass = c;
}

} // namespace

// ---------------------------------------------------------------- the port menus

std::vector<MidiPortEntry> sysmidi_portmenu(long flags, t_midiportinfo *current, long isinput)
{
    std::vector<MidiPortEntry> out;
    // Bit 2 of the flags adds None and bit 4 ticks it; bit 1 leaves out All Devices, which outputs
    // do not get in any case.
    const bool none = (flags & 2) != 0;
    const bool all = isinput && !(flags & 1);
    if (none) {
        out.push_back({midientry_none, tr("None"), (flags & 4) != 0, nullptr});
        out.push_back({midientry_separator, "", false, nullptr});
    }
    if (all) {
        out.push_back({midientry_all, tr("All Devices by Channel"), false, nullptr});
        out.push_back({midientry_separator, "", false, nullptr});
    }
    // A ticked None keeps the ports and All Devices unticked. Otherwise, with no current port,
    // inputs with flags 2 list None, separator, All Devices, separator, and index 2 is ticked.
    // With flags 3 there is no All Devices, and None at index 0 is ticked.
    const bool noneticked = none && (flags & 4);
    for (t_midiportinfo *p : ports_of(isinput))
        out.push_back({midientry_port, sysmidi_getportname_decorated(p)->name, !noneticked && p == current, p});
    // Without a current port the entry two before the first port is ticked.
    if (!noneticked && !current && (none || all))
        out[all ? (none ? 2 : 0) : 0].ticked = true;
    return out;
}

void sysmidi_setportmenuchooser(MidiPortMenuChooser chooser)
{
    // The chooser takes the place of the real pop-up in portdialog; null brings the pop-up back.
    s_chooser = chooser;
}

t_object *midisetup_patcher(void)
{
    return s_setup ? s_setup->patcher : nullptr;
}

t_rect midisetup_nextrect(void)
{
    return s_nextrect;
}

t_object *deviceviewer_current(void)
{
    return s_viewer ? &s_viewer->b.ob : nullptr;
}

juce::Component *deviceviewer_makecomponent(t_object *viewer)
{
    t_deviceviewer *x = as_viewer(viewer);
    // The caller gets a new component to own. Null means that the object is not a viewer or has no
    // table.
    return x && x->dv ? new DataViewComponent(x->dv, nullptr, nullptr) : nullptr;
}

long deviceviewer_rowcount(t_object *viewer, long isinput)
{
    t_deviceviewer *x = as_viewer(viewer);
    return x ? long(x->rows[isinput ? 1 : 0]->size()) : 0;
}

t_midiportinfo *deviceviewer_rowport(t_object *viewer, long isinput, long row)
{
    t_devdisplay *d = row_of(as_viewer(viewer), isinput, row);
    // The pointer still belongs to the layer, and it is valid no longer than the port.
    return d ? d->port : nullptr;
}

std::string deviceviewer_celltext(t_object *viewer, long isinput, long row, long column)
{
    return cell_text(row_of(as_viewer(viewer), isinput, row), column);
}

long deviceviewer_cellvalue(t_object *viewer, long isinput, long row, long column)
{
    return cell_value(row_of(as_viewer(viewer), isinput, row), column);
}

void deviceviewer_setcellvalue(t_object *viewer, long isinput, long row, long column, long value)
{
    set_cell_value(row_of(as_viewer(viewer), isinput, row), column, value);
}

std::vector<std::pair<std::string, bool>> deviceviewer_cellmenu(t_object *viewer, long isinput, long row,
                                                                 long column)
{
    return cell_menu(row_of(as_viewer(viewer), isinput, row), column);
}

extern "C" {

void sysmidi_ui_initclass(void)
{
    // Static, because its address is handed over and has to outlive this call.
    static const t_objects_midimenu_services menus = {menu_dialog, sysmidi_listportitems};
    objects_midimenu_services_set(&menus);
    // Skipped where no object is bound to the name yet, so that object has to exist before this
    // runs.
    if (t_object *kiv = sym("kiv")->thing)
        class_replacemethod(object_class(kiv), fm(kiv_midisetup), "midisetup", A_GIMME, 0);
    t_kivclass *c = class_findbyname(sym("nobox"), sym("sysmidi"));
    // The layer's class must be registered by now; otherwise none of the hooks are put in.
    if (!c)
        return;
    class_replacemethod(c, fm(hook_nothing), "init", A_CANT, 0);
    class_replacemethod(c, fm(hook_nothing), "uninit", A_CANT, 0);
    class_replacemethod(c, fm(hook_open), "open", A_CANT, 0);
    class_replacemethod(c, fm(hook_updateobjects), "updateobjects", A_CANT, 0);
    class_replacemethod(c, fm(hook_reassignobjects), "reassignobjects", A_CANT, 0);
    class_replacemethod(c, fm(hook_invalidate), "midisetup_invalidate", A_CANT, 0);
}

void sysmidi_setup(void)
{
    midisetup_show();
}

long sysmidi_inputdialog(long flags, t_midiportinfo **port)
{
    return portdialog(flags, port, 1);
}

long sysmidi_outputdialog(long flags, t_midiportinfo **port)
{
    return portdialog(flags, port, 0);
}

// Gives the name as shown in menus, with " (disabled)" added for a port that is switched off.
// Longer results are cut to 511 characters. The symbol is interned, so its text stays valid after
// the call.
t_symbol *sysmidi_getportname_decorated(t_midiportinfo *port)
{
    if (!port || !port->name)
        return sym("");
    if (port->enable)
        return port->name;
    char text[512];
    std::snprintf(text, sizeof text, "%s (disabled)", port->name->name);
    return sym(text);
}

// Lists the ports as symbols for an object's menu, where "-" is a separator and a leading "!"
// marks the current item. The outputs are zeroed first, so a caller sees an empty list on each
// early return.
void sysmidi_listportitems(long flags, t_midiportinfo *current, long isinput, long *count, t_symbol ***items)
{
    if (count)
        *count = 0;
    if (items)
        *items = nullptr;
    const std::vector<t_midiportinfo *> ports = ports_of(isinput);
    if (!count || !items || ports.empty())
        return;
    std::vector<t_symbol *> out{sym("-")};
    if (!(flags & 1)) {
        std::string all = tr("All Devices by Channel");
        // Without a current port this item carries the mark. For ports A and B with B current the
        // list is "-", "All Devices by Channel", "-", "A", "!B"; with bit 1 of the flags it is
        // "-", "A", "!B".
        out.push_back(sym(((current ? "" : "!") + all).c_str()));
        out.push_back(sym("-"));
    }
    for (t_midiportinfo *p : ports) {
        const char *name = sysmidi_getportname_decorated(p)->name;
        out.push_back(p == current ? sym((std::string("!") + name).c_str()) : sym(name));
    }
    // The array of pointers is new and goes to the caller, while the symbols in it are shared and
    // not to be freed.
    auto **block = static_cast<t_symbol **>(sysmem_newptr(long(out.size() * sizeof(t_symbol *))));
    if (!block)
        return;
    std::copy(out.begin(), out.end(), block);
    *items = block;
    *count = long(out.size());
}

// Opens the window, or brings the open one to the front, so there is one at a time. Calling it
// again after a failure tries afresh, since s_setup is still null.
void midisetup_show(void)
{
    init_rowclasses();
    if (!s_setup)
        s_setup = make_window();
    if (!s_setup || !s_setup->patcher)
        return;
    object_method(s_setup->patcher, sym("front"));
}

void midisetup_invalidate(void)
{
    // Both are needed: a viewer box may exist without the setup window, and the window without a
    // viewer.
    if (s_setup && s_viewer)
        viewer_refresh(s_viewer);
}

} // extern "C"
