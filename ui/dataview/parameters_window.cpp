// The parameters window of a hub: a table with one row per parameter (the
// row is the parameter record itself) and one column per attribute. Texts,
// menus and enabling come from the record on every question; an edit is one
// undoable "setparameterattr" of the owner patcher's editing controller.
// The window follows the hub's notifications and keeps its rectangle,
// columns and sort in "parameter_window.json".
#include "ui/dataview/parameters_window.h"

#include "kiv_dictfiles.h"
#include "kiv_jpatcher_api.h"
#include "kiv_parameter.h"
#include "kiv_prefs.h"
#include "kiv_translation.h"

#include "kernel/console/reveal.h"
#include "graphics/jgraphics_juce.h"
#include "kiv_jdataview.h"
#include "kiv_jfont.h"
#include "model/document/jpatcher_paste.h"
#include "model/undo/attr_edits.h"
#include "params/param_hub_internal.h"
#include "ui/dataview/DataViewComponent.h"
#include "ui/dataview/tool_tables.h"
#include "ui/windows/has_display.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Connects one window object to a generic data table that asks its questions by message name.
// make_table gives each column its message names, and parameters_window_init registers the
// functions under the same names, both derived from k_columns. Cell reads go through cell_text,
// cell_menu and editable; edits go through param_hub_window_setvalue, which checks editable and
// passes on to tool_action or set_value. Changes in the hub or its owner arrive in window_notify,
// and row changes end in refresh. All windows share s_rect, and the busy flag keeps a restore from
// being taken for a user's change.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The cast drops the signature, so the compiler no longer checks it: each registered function's
// parameters must match by hand what the sender of its message passes.
template <class F> method fn(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// dv_rowcomponent returns these numbers unchanged beside the JCOLUMN_COMPONENT_ constants, so a
// new kind needs a value the table knows.
enum Kind { k_check = 1, k_text = 2, k_menu = 5 };

// One entry drives a whole column: its creation in make_table, the names of its two messages, its
// kind of cell and how a saved state treats it. The name is also the attribute that Value reads
// and set_value writes.
struct Column {
    const char *name, *label;
    int kind;
    // Just the starting visibility; apply_state overrides it for hideable columns when a saved
    // column list exists.
    bool shown;
    int width, minwidth, maxwidth;
    // A column that is not hideable stays visible even when the saved list lacks it, because
    // apply_state hides only the hideable ones before it shows the listed ones.
    bool sortable, hideable, numeric;
};

// The columns in creation order; a column's JUCE id is its place + 1.
const Column k_columns[] = {
    {"tool", "", k_menu, true, 21, 21, 21, false, false, false},
    {"parameter_order", "#", k_text, true, 30, 30, 9999, true, true, true},
    {"parameter_linknames", "L", k_check, false, 20, 20, 20, false, true, true},
    {"parameter_longname", "Name", k_text, true, 100, 50, 9999, true, false, false},
    {"parameter_scriptname", "Scripting Name", k_text, false, 100, 50, 9999, true, true, false},
    {"parameter_shortname", "Short Name", k_text, true, 80, 50, 9999, true, true, false},
    {"parameter_type", "Type", k_menu, true, 50, 50, 9999, true, true, false},
    {"parameter_range", "Range", k_text, true, 60, 50, 9999, true, true, false},
    {"parameter_modmode", "Mod Mode", k_menu, false, 80, 50, 9999, true, true, false},
    {"parameter_modrange", "Mod Range", k_text, false, 80, 50, 9999, true, true, false},
    {"parameter_invisible", "Visibility", k_menu, true, 70, 50, 9999, true, true, false},
    {"parameter_unitstyle", "Unit Style", k_menu, true, 70, 50, 9999, true, true, false},
    {"parameter_units", "Custom Units", k_text, false, 70, 50, 9999, true, true, false},
    {"parameter_exponent", "Exponent", k_text, false, 60, 50, 9999, true, true, false},
    {"parameter_steps", "Steps", k_text, false, 50, 50, 9999, true, true, true},
    {"parameter_speedlim", "Speedlim", k_text, false, 50, 50, 9999, true, true, true},
    {"parameter_defer", "D", k_check, false, 20, 20, 20, false, true, true},
    {"parameter_annotation_name", "Info Title", k_text, false, 100, 20, 9999, true, true, false},
    {"parameter_info", "Info", k_text, false, 100, 20, 9999, true, true, false},
    {"parameter_initial_enable", "I", k_check, true, 20, 20, 20, false, true, true},
    {"parameter_initial", "Initial Value", k_text, true, 80, 50, 9999, true, true, true},
    {"parameter_tarnval", "Lin Value", k_text, false, 70, 50, 9999, true, true, true},
    {"parameter_kivval", "Value", k_text, true, 100, 50, 9999, true, true, true},
};
constexpr int k_ncolumns = int(sizeof k_columns / sizeof k_columns[0]);

// Null for a name that is not in k_columns; apply_state relies on this to skip saved columns and
// sort names the table does not have.
const Column *column_named(const char *name)
{
    for (const Column &c : k_columns)
        if (!std::strcmp(c.name, name))
            return &c;
    return nullptr;
}

// The position is the attribute's value: 0 is "Int", 9 "Custom", 10 "Native (Type)". Inserting a
// label in the middle would shift the meaning of every later value, and the length 11 is repeated
// in labels_of and cell_menu.
const char *const k_unitstyles[] = {"Int",           "Float",       "Time (ms)",    "Frequency (Hz)",
                                    "Loudness (dB)", "Percent (%)", "Pan",          "Semitone",
                                    "Midi Note",     "Custom",      "Native (Type)"};
// Indexed by the record's type, so the order must follow the type numbers; cell_text clamps to 4,
// the last entry.
const char *const k_types[] = {"Float", "Int", "Enum", "Blob", "File"};
const char *const k_modmodes[] = {"None", "Unipolar", "Bipolar", "Additive", "Absolute"};
const char *const k_visibility[] = {"Automated and Stored", "Stored Only", "Hidden"};
// tool_action switches on these positions: 0 reveals, 2 sets to the initial value, 3 updates it.
// Position 1 is the separator, which is not enabled and has no action.
const char *const k_tools[] = {"Reveal in Patcher", "-", "Set to Initial Value", "Update Initial Value"};

// A null names pointer means that the column has no fixed labels and its value is shown and edited
// as plain atoms.
struct Labels {
    const char *const *names;
    int count;
};

// The counts must equal the array lengths, since cell_text and label_index use them as the bound
// for indexing.
Labels labels_of(const char *column)
{
    if (!std::strcmp(column, "parameter_unitstyle"))
        return {k_unitstyles, 11};
    if (!std::strcmp(column, "parameter_type"))
        return {k_types, 5};
    if (!std::strcmp(column, "parameter_modmode"))
        return {k_modmodes, 5};
    if (!std::strcmp(column, "parameter_invisible"))
        return {k_visibility, 3};
    return {nullptr, 0};
}

// The columns a blob or a file parameter shows.
bool offered(int type, const char *column)
{
    // parameter_type stands in neither list because cell_text answers that column before it asks
    // here.
    static const char *const blob[] = {
        "parameter_shortname",      "parameter_longname", "parameter_order",
        "parameter_linknames",      "parameter_kivval",   "parameter_invisible",
        "parameter_initial_enable", "parameter_initial",  "parameter_path"};
    static const char *const file[] = {"parameter_longname",       "parameter_order",
                                       "parameter_linknames",      "parameter_kivval",
                                       "parameter_initial_enable", "parameter_initial"};
    // Any type other than blob is tested against the file list, so this is to be asked only for
    // types above enum, as cell_text does.
    if (type == PARAM_TYPE_BLOB)
        return std::any_of(std::begin(blob), std::end(blob),
                           [&](const char *c) { return !std::strcmp(c, column); });
    return std::any_of(std::begin(file), std::end(file),
                       [&](const char *c) { return !std::strcmp(c, column); });
}

// A null pointer stays null through the cast, which cell_text and cell_menu rely on when they test
// the result.
t_param_object *rec(_param_object *p)
{
    return reinterpret_cast<t_param_object *>(p);
}

// The attribute's value as atoms (freed by the holder).
struct Value {
    long ac = 0;
    // Null until the read fills it, which is how the destructor knows whether there is an array to
    // release.
    t_atom *av = nullptr;
    // The error code is dropped, so callers judge the outcome by ac. p must not be null, as the
    // record's address is used unchecked.
    Value(_param_object *p, const char *attr) { object_attr_getvalueof(&rec(p)->ob, sym(attr), &ac, &av); }
    ~Value()
    {
        if (av)
            sysmem_freeptr(av);
    }
    // A copy would hold the same array and release it a second time.
    Value(const Value &) = delete;
    Value &operator=(const Value &) = delete;
};

// For a pattrstorage owner the number shown is that of the stored slots, found two levels down
// under "pattrstorage" and then "slots". If either level is absent, the entries of the outer
// dictionary are counted instead.
std::string entries_text(t_object *owner, t_dictionary *d)
{
    if (owner && object_classname(owner) == sym("pattrstorage")) {
        t_dictionary *inner = nullptr, *slots = nullptr;
        if (dictionary_getdictionary(d, sym("pattrstorage"), reinterpret_cast<t_object **>(&inner)) == 0 &&
            inner &&
            dictionary_getdictionary(inner, sym("slots"), reinterpret_cast<t_object **>(&slots)) == 0 &&
            slots)
            d = slots;
    }
    const long n = long(dictionary_getentrycount(d));
    // The singular has its own translated text; every other number, zero included, uses the plural
    // format, as in "0 entries".
    if (n == 1)
        return str_tr("1 entry");
    char text[64];
    sprintf_tr(text, "%ld entries", n);
    return text;
}

// atom_gettext starts from a null buffer and so allocates the text itself; it is copied and
// released here. A failed conversion gives an empty string.
std::string atoms_text(long ac, t_atom *av)
{
    long size = 0;
    char *text = nullptr;
    if (atom_gettext(ac, av, &size, &text, 0) != 0 || !text)
        return {};
    std::string s(text);
    sysmem_freeptr(text);
    return s;
}

// Decides in steps: no record or owner gives a blank cell, a blob or file is limited to its
// offered columns, a labelled column turns its number into a translated label, and the rest is
// printed as atoms. A parameter_modmode of 2 therefore reads "Bipolar", while 7 leaves the cell
// blank.
std::string cell_text(_param_object *p, const char *column)
{
    t_param_object *r = rec(p);
    if (!r || !r->owner)
        return {};
    if (r->type > PARAM_TYPE_ENUM) {
        if (!std::strcmp(column, "parameter_type"))
            return str_tr(k_types[std::min(r->type, 4)]);
        if (!offered(r->type, column))
            return {};
    } else {
        const Labels l = labels_of(column);
        if (l.names) {
            Value v(p, column);
            // No atoms becomes -1, which fails the range test below, so neither an absent nor an
            // out-of-range value indexes the label array.
            const long i = v.ac > 0 ? long(atom_getlong(v.av)) : -1;
            return i >= 0 && i < l.count ? str_tr(l.names[i]) : std::string();
        }
    }
    Value v(p, column);
    if (v.ac == 0)
        return "empty";
    // A lone object needs its own treatment: a null one reads "empty" and a dictionary is summed
    // up by its number of entries. Objects of other classes fall through to the atom text.
    if (v.ac == 1 && atom_gettype(v.av) == A_OBJ) {
        auto *o = static_cast<t_object *>(atom_getobj(v.av));
        if (!o)
            return "empty";
        if (object_classname(o) == sym("dictionary"))
            return entries_text(r->owner, reinterpret_cast<t_dictionary *>(o));
    }
    return atoms_text(v.ac, v.av);
}

// One enabling flag per item from the owner's value attribute, if it gives a list.
bool owner_enabling(_param_object *p, const char *column, std::vector<bool> &flags)
{
    t_object *v = param_object_get_valueof(p);
    long ac = 0;
    t_atom *av = nullptr;
    // The call may have filled the array even when the answer is not usable, so it is released on
    // this path too. The flags are left untouched then, and the caller's defaults stand.
    if (!v || object_attr_getenumenabled(v, sym(column), &ac, &av) != 0 || ac <= 0) {
        if (av)
            sysmem_freeptr(av);
        return false;
    }
    // Items beyond the owner's list are switched off: with five flags and an answer of three
    // atoms, flags 3 and 4 become false.
    for (size_t i = 0; i < flags.size(); ++i)
        flags[i] = long(i) < ac && atom_getlong(av + i) != 0;
    sysmem_freeptr(av);
    return true;
}

// Each pair is the item's text and whether it can be chosen. An empty result means that there is
// no menu, and dv_rowcomponent then gives the cell no menu component.
std::vector<std::pair<std::string, bool>> cell_menu(_param_object *p, const char *column)
{
    std::vector<std::pair<std::string, bool>> out;
    t_param_object *r = rec(p);
    if (!r)
        return out;
    // The separator is left untranslated so that dv_getcellmenu can recognise it by comparing with
    // "-". The flags must hold at least n entries, as they are indexed unchecked.
    auto fill = [&](const char *const *names, int n, const std::vector<bool> &flags) {
        for (int i = 0; i < n; ++i)
            out.emplace_back(names[i][0] == '-' ? names[i] : str_tr(names[i]), flags[size_t(i)]);
    };
    if (!std::strcmp(column, "parameter_unitstyle")) {
        // All styles are enabled unless the owner answers with a list of its own.
        std::vector<bool> flags(11, true);
        owner_enabling(p, column, flags);
        fill(k_unitstyles, 11, flags);
    } else if (!std::strcmp(column, "parameter_type")) {
        if (!r->type_enable)
            return out;
        // A type_enable of 1 allows Float, Int and Enum, 2 adds Blob, and 3 leaves Blob alone.
        // File is listed but cannot be chosen.
        const bool numbers = r->type_enable != 3, blob = r->type_enable >= 2;
        fill(k_types, 5, {numbers, numbers, numbers, blob, false});
    } else if (!std::strcmp(column, "parameter_modmode")) {
        std::vector<bool> flags(5, false);
        // The owner's answer wins. Without one, a float gets all five modes, an int only "None"
        // and "Absolute", and for other types every item stays listed but disabled.
        if (!owner_enabling(p, column, flags)) {
            if (r->type == PARAM_TYPE_FLOAT)
                flags.assign(5, true);
            else if (r->type == PARAM_TYPE_INT)
                flags = {true, false, false, false, true};
        }
        fill(k_modmodes, 5, flags);
    } else if (!std::strcmp(column, "parameter_invisible")) {
        // Types from blob upwards cannot choose "Automated and Stored"; the other two choices stay
        // open to every type.
        fill(k_visibility, 3, {r->type < PARAM_TYPE_BLOB, true, true});
    } else if (!std::strcmp(column, "tool")) {
        // "Set to Initial Value" needs initial values switched on and at least one stored atom;
        // tool_action tests the same condition again before it acts.
        fill(k_tools, 4,
             {true, false, r->initial_enable && r->initial && atomarray_getsize(r->initial) > 0, true});
    }
    return out;
}

// Symbols are unique for their text, so comparing pointers compares the words. Both the plain and
// the translated label match, because cell_menu shows the translated one. A null symbol skips the
// loop and gives the fallback.
long label_index(const char *column, t_symbol *s, long fallback)
{
    const Labels l = labels_of(column);
    for (int i = 0; s && i < l.count; ++i)
        if (s == sym(l.names[i]) || s == gensym_tr(l.names[i]))
            return i;
    return fallback;
}

// ---------------------------------------------------------------- the window object

class ParamsWindow;
class ParamsTable;

// Owns dv, window and detached, which window_free deletes. The hub and the owner are only attached
// to, and each pointer is cleared when its object announces "free".
struct t_paramwindow {
    // Must stay the first member, because the struct is passed around as a t_object and cast back
    // in as_window.
    t_object ob;
    t_object *hub;
    // May be null, from the start or after the patcher has gone; the snapshot commands are then
    // disabled.
    t_object *owner;
    t_object *dv; // the table: its rows are the parameters shown
    ParamsWindow *window;
    ParamsTable *detached; // the table without a window, for painting into images
    // Mirrors the owner's "cansave" being 0. It blocks every edit, the tool menu included, and
    // greys all rows.
    char disabled;
    // Set while apply_state rearranges the columns. Without it, each visibility change would call
    // save_state and overwrite the file with a half-restored layout.
    char busy;
};

t_kivclass *s_class = nullptr;
// Shared by all windows of the session: save_state stores the last bounds here, so the next window
// opens there without reading the file again.
juce::Rectangle<int> s_rect{50, 100, 1050, 300};
bool s_rect_read = false;

// The disabled test comes first, so a patcher that cannot be saved loses the tool menu as well.
// Otherwise the tool cell is open for every row, and other columns follow the parameter's own
// display state.
bool editable(t_paramwindow *x, _param_object *p, const char *column)
{
    if (x->disabled || !p)
        return false;
    if (!std::strcmp(column, "tool"))
        return true;
    return param_object_display_enabled(p, sym(column)) != 0;
}

// Goes from the record to its owner, then to the patcher the owner keeps under "#P", then to that
// patcher's controller. A break in the chain gives null, and set_value then drops the edit.
t_jpatchercontroller *controller_of(_param_object *p)
{
    t_object *owner = rec(p)->owner, *patcher = nullptr;
    if (!owner || object_obex_lookup(owner, sym("#P"), &patcher) != 0 || !patcher)
        return nullptr;
    return reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher));
}

// A cell's edit may come after its row went (an editor still open while the
// hub removed the parameter): only rows still shown are edited.
bool shown(t_paramwindow *x, _param_object *p)
{
    // A parameter the search has filtered out has no row either, so edits to it are dropped in the
    // same way.
    return p && jdataview_id2row(x->dv, p) >= 0;
}

// Brings the input into the atom type the column's attribute takes and sends it through the
// controller under the parameter's long name. Lists of column names choose the conversion, so a
// new numeric column has to be added to one of them, or its atoms go on unconverted.
void set_value(t_paramwindow *x, _param_object *p, const char *column, long ac, t_atom *av)
{
    t_param_object *r = shown(x, p) ? rec(p) : nullptr;
    if (!r || !r->owner)
        return;
    t_jpatchercontroller *c = controller_of(p);
    if (!c)
        return;
    t_atom a;
    const long n = 1;
    // Without input the edit is still made, with a neutral value: 0, 0.0, an empty symbol or the
    // fallback label.
    const bool have = ac > 0 && av;
    auto is = [column](std::initializer_list<const char *> names) {
        return std::any_of(names.begin(), names.end(),
                           [column](const char *s) { return !std::strcmp(s, column); });
    };
    if (is({"parameter_order", "parameter_linknames", "parameter_initial_enable", "parameter_steps",
            "parameter_defer"})) {
        atom_setlong(&a, have ? atom_getlong(av) : 0);
    } else if (is({"parameter_tarnval", "parameter_exponent", "parameter_speedlim"})) {
        atom_setfloat(&a, have ? atom_getfloat(av) : 0.);
    } else if (is({"parameter_units", "parameter_info", "parameter_annotation_name"})) {
        atom_setsym(&a, have && atom_getsym(av) ? atom_getsym(av) : sym(""));
    } else if (labels_of(column).names) {
        // An unknown word falls back to "Native (Type)" for the unit style and to the first label
        // for the other labelled columns.
        const long fallback = !std::strcmp(column, "parameter_unitstyle") ? 10 : 0;
        t_symbol *s = have && atom_gettype(av) == A_SYM ? atom_getsym(av) : nullptr;
        long i = label_index(column, s, fallback);
        // Typed text "Bipolar" is looked up and gives 2, while a menu passes the number 2 itself;
        // both reach the attribute as the same integer.
        if (!s && have)
            i = long(atom_getlong(av)); // a menu hands its item number
        atom_setlong(&a, i);
    } else {
        // Names, ranges and values go on as they were typed.
        jpatchercontroller_setparameterattr(c, r->longname, sym(column), have ? ac : 0, av);
        // The atoms have already been sent as given. Going on would send a, which this branch has
        // not set.
        return;
    }
    jpatchercontroller_setparameterattr(c, r->longname, sym(column), n, &a);
}

// The item is a position in k_tools. A row that is no longer shown, or one without an owner, does
// nothing.
void tool_action(t_paramwindow *x, _param_object *p, long item)
{
    t_param_object *r = shown(x, p) ? rec(p) : nullptr;
    if (!r || !r->owner)
        return;
    if (item == 0) {
        t_object *box = nullptr, *patcher = nullptr;
        object_obex_lookup(r->owner, sym("#B"), &box);
        object_obex_lookup(r->owner, sym("#P"), &patcher);
        t_object *view = patcher ? jpatcher_get_firstview(patcher) : nullptr;
        // The view's tinge takes a count and an array: the box alone was
        // read as the count.
        if (view && box)
            object_tinge(view, 1, &box, nullptr);
    } else if (item == 2) {
        // The menu's condition is tested again because this can be reached through
        // param_hub_window_setvalue without a menu having been shown.
        if (r->initial_enable && r->initial && atomarray_getsize(r->initial) > 0) {
            long ac = 0;
            t_atom *av = nullptr;
            atomarray_getatoms(r->initial, &ac, &av);
            // Goes straight to the owner's value, not through the patcher controller that
            // set_value uses.
            object_attr_setvalueof(r->owner, sym("valueof"), ac, av);
        }
    } else if (item == 3) {
        // With initial values on, the current value becomes the initial one. With them off, this
        // item just switches them on, as an ordinary edit through set_value.
        if (r->initial_enable) {
            object_parameter_current_to_initial(r->owner);
        } else {
            t_atom one;
            atom_setlong(&one, 1);
            set_value(x, p, "parameter_initial_enable", 1, &one);
        }
    }
}

// ---------------------------------------------------------------- saved state

short prefs_folder()
{
    // Zero stands for no folder; the readers then keep their defaults and save_state writes
    // nothing.
    int16_t path = 0;
    return preferences_path(nullptr, 1, &path) == 0 ? path : 0;
}

void read_rect()
{
    if (s_rect_read)
        return;
    // Set before the attempt, so an absent or unusable file is not tried again for each new
    // window.
    s_rect_read = true;
    t_dictionary *d = nullptr;
    const short path = prefs_folder();
    if (!path || dictionary_read("parameter_window.json", path, &d) != 0 || !d)
        return;
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_getatoms(d, sym("rect"), &ac, &av) == 0 && ac == 4) {
        const juce::Rectangle<int> r(int(atom_getfloat(av)), int(atom_getfloat(av + 1)),
                                     int(atom_getfloat(av + 2)), int(atom_getfloat(av + 3)));
        // A rectangle 50 pixels or less in either direction is ignored and the present one stays,
        // so 1050 by 40 is refused and 300 by 200 accepted.
        if (r.getWidth() > 50 && r.getHeight() > 50)
            s_rect = r;
    }
    object_free(d);
}

class ParamsTable;
void save_state(t_paramwindow *x);

// ---------------------------------------------------------------- the table

class ParamsTable : public juce::Component
{
  public:
    // The view is built on x->dv, so make_table must have run before. The size comes from s_rect,
    // which gives a table without a window a size to be painted at.
    explicit ParamsTable(t_paramwindow *x) : m_x(x), m_view(x->dv, nullptr, nullptr)
    {
        addAndMakeVisible(m_view);
        m_search.setTextToShowWhenEmpty(str_tr("Search"), juce::Colours::grey);
        // Every change of the text rebuilds the rows from the hub, and clearing the field brings
        // them all back.
        m_search.onTextChange = [this] { search(m_search.getText().toStdString()); };
        addAndMakeVisible(m_search);
        for (auto *b : {&m_snapshot, &m_restore, &m_defaults})
            addAndMakeVisible(*b);
        m_snapshot.onClick = [this] { command("snapshotpatcher"); };
        m_restore.onClick = [this] { command("restorepatchersnapshot"); };
        m_defaults.onClick = [this] { command("backtodefault"); };
        m_autosave.onClick = [this] { setAutosave(m_autosave.getToggleState()); };
        addAndMakeVisible(m_autosave);
        setSize(s_rect.getWidth(), s_rect.getHeight());
    }

    void refresh()
    {
        m_view.repaintAll();
        updateCommands();
    }
    juce::TableListBox &table() { return m_view.getTable(); }

    void updateCommands();
    void command(const char *name);
    void setAutosave(bool on);
    void search(const std::string &text);

    void resized() override
    {
        auto r = getLocalBounds();
        auto top = r.removeFromTop(30).reduced(4, 3);
        m_snapshot.setBounds(top.removeFromLeft(80));
        top.removeFromLeft(4);
        m_restore.setBounds(top.removeFromLeft(80));
        top.removeFromLeft(4);
        m_defaults.setBounds(top.removeFromLeft(90));
        top.removeFromLeft(4);
        m_autosave.setBounds(top.removeFromLeft(90));
        m_search.setBounds(top.removeFromRight(200));
        // This one pixel stays free of the table for the line that paint draws at height 30,
        // directly under the button strip.
        r.removeFromTop(1);
        m_view.setBounds(r);
    }
    void paint(juce::Graphics &g) override
    {
        g.fillAll(juce::Colours::white);
        g.setColour(juce::Colour::fromFloatRGBA(0.6f, 0.6f, 0.6f, 1.f));
        g.fillRect(0, 30, getWidth(), 1);
    }

  private:
    // Not owned: the window object deletes this component in window_free, so the pointer outlives
    // it.
    t_paramwindow *m_x;
    DataViewComponent m_view;
    juce::TextEditor m_search;
    juce::TextButton m_snapshot{"Snapshot"}, m_restore{"Restore"}, m_defaults{"Defaults"};
    juce::ToggleButton m_autosave{"Auto-save"};
};

// The row id is the record's own address, as add_rows handed it to the table, so no lookup is
// needed.
_param_object *param_of(t_rowref row)
{
    return static_cast<_param_object *>(row);
}

// ---------------------------------------------------------------- the table's client messages

void dv_getcelltext(t_paramwindow *, t_symbol *column, t_rowref row, char *text, long maxlen)
{
    if (!text || maxlen <= 0)
        return;
    const std::string s = column == sym("tool") ? std::string() : cell_text(param_of(row), column->name);
    // Longer text is cut to maxlen - 1 bytes and still ends with a zero.
    std::snprintf(text, size_t(maxlen), "%s", s.c_str());
}

void dv_getcellmenu(t_paramwindow *x, t_symbol *column, t_rowref row, long *count, t_atom **items,
                    char **enabled, long *current)
{
    // The items and their enabling flags are returned as two parallel arrays that pass to the
    // caller. The count is set to zero first, so an early return reports no items.
    const auto menu = cell_menu(param_of(row), column->name);
    *count = 0;
    if (menu.empty())
        return;
    *items = static_cast<t_atom *>(sysmem_newptr(long(menu.size() * sizeof(t_atom))));
    *enabled = static_cast<char *>(sysmem_newptr(long(menu.size())));
    if (!*items || !*enabled)
        return;
    const std::string shown = column == sym("tool") ? std::string() : cell_text(param_of(row), column->name);
    for (size_t i = 0; i < menu.size(); ++i) {
        // A separator cannot be chosen, and in a disabled table all items are still listed but
        // none can be picked.
        atom_setsym(*items + i, sym(menu[i].first.c_str()));
        (*enabled)[i] = menu[i].second && menu[i].first != "-" && !x->disabled;
        // Both texts have been through the same translation, so equal labels match. If none does,
        // the caller's current index is left as it was.
        if (!shown.empty() && menu[i].first == shown)
            *current = long(i);
    }
    *count = long(menu.size());
}

void dv_getcellvalue(t_paramwindow *, t_symbol *column, t_rowref row, long *count, t_atom *atoms)
{
    Value v(param_of(row), column->name);
    // The count carries the room on entry and the number copied on return: a range of two atoms
    // with room for one gives one.
    const long n = std::min(v.ac, *count);
    for (long i = 0; i < n; ++i)
        atoms[i] = v.av[i];
    *count = std::max(0L, n);
}

long dv_getcelleditable(t_paramwindow *x, t_symbol *column, t_rowref row)
{
    return editable(x, param_of(row), column->name);
}

void dv_getcelltextcolor(t_paramwindow *x, t_symbol *column, t_rowref row, t_jrgba *colour)
{
    *colour = jrgba_from_juce_color(editable(x, param_of(row), column->name) ? juce::Colours::black
                                                                             : tooltable_disabledtext());
}

// Every column but the tool's answers its kind from the table of columns; a
// menu without items (a type the parameter cannot change) is its text alone.
long dv_rowcomponent(t_paramwindow *, t_symbol *column, t_rowref row, long *options)
{
    const Column *c = column_named(column->name);
    if (!c)
        return JCOLUMN_COMPONENT_NONE;
    // The tool menu works by position, as tool_action expects an item number and not a label,
    // hence the index option.
    if (column == sym("tool")) {
        *options = JCOLUMN_MENU_INDEX;
        return JCOLUMN_COMPONENT_MENU;
    }
    if (c->kind == k_menu && cell_menu(param_of(row), c->name).empty())
        return JCOLUMN_COMPONENT_NONE;
    return c->kind;
}

void dv_setvalue(t_paramwindow *x, t_symbol *column, t_rowref row, long ac, t_atom *av)
{
    // All columns share this function, and the column's name tells them apart. Edits that arrive
    // while a saved layout is being applied are ignored.
    if (!x->busy)
        param_hub_window_setvalue(&x->ob, column->name, param_of(row), ac, av);
}

// The hub's order, ties by long name.
long dv_order_sort(t_paramwindow *, t_rowref a, t_rowref b)
{
    // Orders 2 and 5 give -1. Equal orders fall to a comparison of the long names, where a record
    // without one counts as empty text and sorts first.
    const t_atom_long oa = rec(param_of(a))->order, ob = rec(param_of(b))->order;
    if (oa != ob)
        return oa < ob ? -1 : 1;
    auto name = [](t_rowref r) { return rec(param_of(r))->longname ? rec(param_of(r))->longname->name : ""; };
    return std::strcmp(name(a), name(b));
}

void dv_cellclue(t_paramwindow *, t_symbol *column, t_rowref, t_symbol **category, t_symbol **key)
{
    *category = sym("paramswindow");
    *key = column;
}

void dv_columnclue(t_paramwindow *, t_symbol *column, t_symbol **category, t_symbol **key)
{
    *category = sym("paramswindow");
    *key = column;
}

// The tool cell: a round "p" badge, grey for a bogus parameter.
void dv_tool_paint(t_paramwindow *, t_symbol *, t_rowref row, t_jgraphics *g, t_rect *cell)
{
    // Everything is placed from the cell's height alone: at 20 the badge starts at 6, 4 and is 13
    // across, and the letter's baseline starts at 9.5, 13.5.
    const double h = cell->height;
    if (rec(param_of(row))->bogus)
        jgraphics_set_source_rgba(g, 0.5, 0.5, 0.5, 1.);
    else
        jgraphics_set_source_rgba(g, 61 / 255., 164 / 255., 181 / 255., 1.);
    jgraphics_ellipse(g, h / 2 - 4, h / 2 - 6, 13, 13);
    jgraphics_fill(g);
    jgraphics_set_source_rgba(g, 1., 1., 1., 1.);
    jgraphics_select_font_face(g, "Arial", JGRAPHICS_FONT_SLANT_ITALIC, JGRAPHICS_FONT_WEIGHT_BOLD);
    jgraphics_set_font_size(g, 10.);
    jgraphics_move_to(g, h / 2 - 0.5, h / 2 + 3.5);
    jgraphics_show_text(g, "p");
}

void dv_selectedrow(t_paramwindow *, t_rowref row)
{
    _param_object *p = param_of(row);
    if (!p || !rec(p)->owner)
        return;
    t_object *owner = rec(p)->owner;
    object_show_ifvisible(1, &owner, nullptr);
}

void dv_visibilitychanged(t_paramwindow *x, t_symbol *, long)
{
    // Showing or hiding a column writes the layout at once, except during a restore, when the
    // change comes from the file itself.
    if (!x->busy)
        save_state(x);
}

void make_table(t_paramwindow *x)
{
    t_object *dv = tooltable_newdataview(&x->ob, false);
    x->dv = dv;
    // Without a table the window object still exists, which is why the functions that use dv test
    // it first.
    if (!dv)
        return;
    // The saved widths stand as they were left: no column is stretched.
    jdataview_setshowcolumnheadercaptions(dv, 1);
    for (const Column &c : k_columns) {
        t_object *col = jdataview_addcolumn(dv, sym(c.name), nullptr, 0);
        jcolumn_setlabel(col, sym(c.label[0] ? str_tr(c.label) : ""));
        jcolumn_setminwidth(col, c.minwidth);
        jcolumn_setmaxwidth(col, c.maxwidth);
        jcolumn_setwidth(col, c.width);
        jcolumn_setsortable(col, c.sortable);
        jcolumn_sethideable(col, c.hideable);
        jcolumn_setnumeric(col, c.numeric);
        // strcmp is zero for equal names, so the tool and value columns are the two that cannot be
        // dragged.
        jcolumn_setdraggable(col, std::strcmp(c.name, "tool") && std::strcmp(c.name, "parameter_kivval"));
        jcolumn_setvisible(col, c.shown);
        jcolumn_setcellcluemsg(col, sym("cellclue"));
        if (c.kind == k_text || c.kind == k_menu)
            jcolumn_setcelltextcolormsg(col, sym("getcelltextcolor"));
        // "parameter_type" becomes "type_rowcomponent" and "type_setvalue", while "tool" keeps its
        // whole name. parameters_window_init builds the method names by the same rule, and the two
        // must stay alike or the messages find no method.
        const std::string shortname = std::strncmp(c.name, "parameter_", 10) ? c.name : c.name + 10;
        jcolumn_setrowcomponentmsg(col, sym((shortname + "_rowcomponent").c_str()));
        jcolumn_setvaluemsg(col, sym((shortname + "_setvalue").c_str()), nullptr, nullptr);
    }
    // Looked up by name after the loop, since the columns must exist first.
    jcolumn_setcustompaint(jdataview_getnamedcolumn(dv, sym("tool")), sym("tool_paint"));
    jcolumn_setcustomsort(jdataview_getnamedcolumn(dv, sym("parameter_order")), sym("order_sort"));
}

// True only when the owner patcher is itself the holder of the hub; the snapshot commands and the
// auto-save switch all depend on this.
bool owner_is_holder(t_paramwindow *x)
{
    return x->owner && jpatcher_get_hubholder(x->owner) == x->owner;
}

long command_enabled(t_paramwindow *x, const char *name)
{
    if (!std::strcmp(name, "snapshotpatcher") || !std::strcmp(name, "backtodefault"))
        return owner_is_holder(x);
    // The owner is asked only if it has a "restoreenabled" method, and its answer then decides.
    if (!std::strcmp(name, "restorepatchersnapshot"))
        return owner_is_holder(x) && zgetfn(x->owner, sym("restoreenabled")) &&
               object_method(x->owner, sym("restoreenabled"));
    // Other command names count as enabled, but run_command has no action for them.
    return 1;
}

void run_command(t_paramwindow *x, const char *name)
{
    // Checked again here because the buttons show the state of the last update, which may have
    // changed since.
    if (!command_enabled(x, name))
        return;
    if (!std::strcmp(name, "snapshotpatcher"))
        object_method(x->owner, sym("snapshot"));
    else if (!std::strcmp(name, "restorepatchersnapshot"))
        object_method(x->owner, sym("restore"));
    else if (!std::strcmp(name, "backtodefault"))
        object_method(x->owner, sym("backtodefault"));
}

void ParamsTable::updateCommands()
{
    m_snapshot.setEnabled(command_enabled(m_x, "snapshotpatcher"));
    m_restore.setEnabled(command_enabled(m_x, "restorepatchersnapshot"));
    m_defaults.setEnabled(command_enabled(m_x, "backtodefault"));
    // Without dontSendNotification a changed state would come back as a click, and setAutosave
    // would write the attribute again.
    m_autosave.setToggleState(owner_is_holder(m_x) &&
                                  object_attr_getlong(m_x->owner, sym("autosavesnapshot")),
                              juce::dontSendNotification);
}

void ParamsTable::command(const char *name)
{
    run_command(m_x, name);
    // The command may have changed what is possible, such as whether there is something to
    // restore.
    updateCommands();
}

void ParamsTable::setAutosave(bool on)
{
    if (owner_is_holder(m_x))
        object_attr_setlong(m_x->owner, sym("autosavesnapshot"), on ? 1 : 0);
    // Run even when nothing was written, so the switch returns to off if the owner is not the
    // holder.
    updateCommands();
}

void perform_search(t_paramwindow *x, const std::string &text);

void ParamsTable::search(const std::string &text)
{
    perform_search(m_x, text);
}

class ParamsWindow : public juce::DocumentWindow
{
  public:
    ParamsWindow(const juce::String &title, t_paramwindow *x)
        : juce::DocumentWindow(title, juce::Colours::white, juce::DocumentWindow::closeButton), m_x(x)
    {
        setUsingNativeTitleBar(true);
        // The window takes ownership of the table component, so window_free deletes the window and
        // not its content.
        setContentOwned(new ParamsTable(x), true);
        setResizable(true, false);
        // Comes after the content is set, since that call fits the window to the content; the
        // saved position and size are to win.
        setBounds(s_rect);
    }
    void closeButtonPressed() override;
    // The cast holds because the constructor sets a ParamsTable and nothing here replaces it.
    ParamsTable &content() { return *static_cast<ParamsTable *>(getContentComponent()); }

  private:
    t_paramwindow *m_x;
};

// ---------------------------------------------------------------- state file

void save_state(t_paramwindow *x)
{
    // Without a window the last known rectangle is written again, so saving the columns does not
    // lose it.
    if (x->window)
        s_rect = x->window->getBounds();
    t_dictionary *d = dictionary_new();
    t_atom rect[4];
    atom_setlong(rect, s_rect.getX());
    atom_setlong(rect + 1, s_rect.getY());
    atom_setlong(rect + 2, s_rect.getWidth());
    atom_setlong(rect + 3, s_rect.getHeight());
    dictionary_appendatoms(d, sym("rect"), 4, rect);
    if (x->dv) {
        t_dictionary *state = dictionary_new();
        std::vector<t_atom> columns;
        // Only visible columns are listed, in the order they are walked. The list thus carries
        // both order and visibility: apply_state hides what is absent and places the rest one
        // after another.
        for (long i = 0, n = jdataview_getnumcolumns(x->dv); i < n; ++i) {
            t_object *col = jdataview_getnthcolumn(x->dv, i);
            if (!jcolumn_getvisible(col))
                continue;
            t_dictionary *c = dictionary_new();
            dictionary_appendsym(c, sym("name"), jcolumn_getname(col));
            dictionary_appendlong(c, sym("width"), jcolumn_getwidth(col));
            t_atom a;
            atom_setobj(&a, c);
            columns.push_back(a);
        }
        t_atomarray *aa = atomarray_new(long(columns.size()), columns.data());
        // Makes the array own the column dictionaries, so that freeing d at the end releases the
        // whole tree.
        atomarray_flags(aa, ATOMARRAY_FLAG_FREECHILDREN);
        dictionary_appendatomarray(state, sym("columns"), reinterpret_cast<t_object *>(aa));
        // With no sorted column both keys stay out of the file, and apply_state then leaves the
        // sorting alone.
        if (t_symbol *sorted = jdataview_id2colname(x->dv, int(jdataview_getsortcolumn(x->dv)))) {
            dictionary_appendsym(state, sym("sortcolumn"), sorted);
            // Stored as 1 for ascending and 0 for descending; apply_state turns these back into 1
            // and -1.
            dictionary_appendlong(state, sym("sortdirection"),
                                  jcolumn_getsortdirection(jdataview_getnamedcolumn(x->dv, sorted)) >= 0);
        }
        dictionary_appenddictionary(d, sym("state"), reinterpret_cast<t_object *>(state));
    }
    if (const short path = prefs_folder())
        dictionary_write(d, "parameter_window.json", path);
    object_free(d);
}

// Called from window_new only when a window can be shown, so a table without one keeps the widths
// and visibility from k_columns.
void apply_state(t_paramwindow *x)
{
    if (!x->dv)
        return;
    t_dictionary *d = nullptr, *state = nullptr;
    const short path = prefs_folder();
    if (!path || dictionary_read("parameter_window.json", path, &d) != 0 || !d)
        return;
    // From here on every path must reach the reset at the end, or edits and layout saves would
    // stay blocked; the early returns therefore come before this line.
    x->busy = 1;
    t_object *columns = nullptr;
    if (dictionary_getdictionary(d, sym("state"), reinterpret_cast<t_object **>(&state)) == 0 && state &&
        dictionary_getatomarray(state, sym("columns"), &columns) == 0 && columns) {
        long ac = 0;
        t_atom *av = nullptr;
        atomarray_getatoms(reinterpret_cast<t_atomarray *>(columns), &ac, &av);
        // Runs only when a column list was found, so a file without one leaves the default columns
        // visible.
        for (const Column &c : k_columns)
            if (c.hideable)
                jdataview_colname_setvisible(x->dv, sym(c.name), 0);
        int place = 0;
        for (long i = 0; i < ac; ++i) {
            auto *c =
                static_cast<t_dictionary *>(atom_gettype(av + i) == A_OBJ ? atom_getobj(av + i) : nullptr);
            t_symbol *name = nullptr;
            t_atom_long width = 0;
            // An entry that is no dictionary, or lacks its name or width, is skipped without
            // giving up the rest.
            if (!c || object_classname(c) != sym("dictionary") ||
                dictionary_getsym(c, sym("name"), &name) != 0 ||
                dictionary_getlong(c, sym("width"), &width) != 0 || !name)
                continue;
            t_object *col = column_named(name->name) ? jdataview_getnamedcolumn(x->dv, name) : nullptr;
            if (!col)
                continue;
            jcolumn_setvisible(col, 1);
            jcolumn_setwidth(col, long(width));
            // The place advances only for accepted columns, so a skipped entry leaves no gap: of
            // three entries with a bad middle one, the others land at 0 and 1.
            jdataview_movecolumn(x->dv, col, place++);
        }
        t_symbol *sortcolumn = nullptr;
        t_atom_long direction = 1;
        if (dictionary_getsym(state, sym("sortcolumn"), &sortcolumn) == 0 && sortcolumn &&
            dictionary_getlong(state, sym("sortdirection"), &direction) == 0) {
            if (column_named(sortcolumn->name))
                jdataview_sortcolumn(x->dv, sortcolumn, direction != 0 ? 1 : -1);
        }
    }
    object_free(d);
    x->busy = 0;
}

void ParamsWindow::closeButtonPressed()
{
    t_paramwindow *x = m_x;
    // Saved while the window still exists, because save_state takes the bounds from it.
    save_state(x);
    setVisible(false);
    // The object goes once this event is over; the hub forgets it on "free".
    defer_low(&x->ob, fn(+[](t_paramwindow *w, t_symbol *, long, t_atom *) { object_free(w); }), nullptr, 0,
              nullptr);
}

// ---------------------------------------------------------------- rows

bool search_match(_param_object *p, const std::string &text)
{
    // Matching is by part of the long or short name and minds upper and lower case: "cut" finds
    // "Lowcut" but not "Cutoff". An empty text matches every parameter.
    if (text.empty())
        return true;
    t_param_object *r = rec(p);
    return (r->longname && std::strstr(r->longname->name, text.c_str())) ||
           (r->shortname && std::strstr(r->shortname->name, text.c_str()));
}

// A row is enabled while the table is and its parameter is sound.
void enable_rows(t_paramwindow *x)
{
    long n = 0;
    t_rowref *rows = jdataview_getallrows(x->dv, &n);
    for (long i = 0; rows && i < n; ++i)
        jdataview_enablerow(x->dv, rows[i], !x->disabled && !rec(param_of(rows[i]))->bogus);
    if (rows)
        sysmem_freeptr(rows);
}

// Enables the rows and sorts them again before repainting, so that the painted table shows both.
// Whichever of the window and the detached table exists is updated.
void refresh(t_paramwindow *x)
{
    if (!x->dv)
        return;
    enable_rows(x);
    jdataview_resort(x->dv);
    if (x->window)
        x->window->content().refresh();
    if (x->detached)
        x->detached->refresh();
}

void add_rows(t_paramwindow *x, long count, _param_object **params)
{
    // An owner without a "cansave" attribute counts as saveable, so the table stays enabled.
    x->disabled = x->owner && object_attr_get(x->owner, sym("cansave")) &&
                  object_attr_getlong(x->owner, sym("cansave")) == 0;
    // Null entries and parameters that already have a row are skipped, so offering the same
    // parameter twice gives one row.
    for (long i = 0; i < count; ++i)
        if (x->dv && params[i] && jdataview_id2row(x->dv, params[i]) < 0)
            jdataview_addrow(x->dv, params[i]);
    refresh(x);
}

// Empties the table and fills it again from the hub, not from the rows shown, so a shorter text
// brings back what a longer one removed.
void perform_search(t_paramwindow *x, const std::string &text)
{
    if (x->dv)
        jdataview_clear(x->dv);
    long count = 0;
    _param_object **all = nullptr;
    if (x->hub && param_hub_getparamarray(x->hub, &count, &all) == 0 && all) {
        std::vector<_param_object *> kept;
        for (long i = 0; i < count; ++i)
            if (search_match(all[i], text))
                kept.push_back(all[i]);
        add_rows(x, long(kept.size()), kept.data());
        // The array is released here, but the records in it belong to the hub and stay in use as
        // rows.
        sysmem_freeptr(all);
    } else {
        refresh(x);
    }
}

t_kiv_err window_notify(t_paramwindow *x, t_symbol *, t_symbol *msg, t_object *sender, void *data)
{
    if (sender == x->hub) {
        if (msg == sym("param_add")) {
            auto *p = static_cast<_param_object *>(data);
            add_rows(x, 1, &p);
        } else if (msg == sym("param_remove")) {
            if (x->dv && data)
                jdataview_deleterow(x->dv, data);
            refresh(x);
        } else if (msg == sym("param_modify") || msg == sym("param_valuechanged")) {
            refresh(x);
        } else if (msg == sym("free")) {
            // The pointer is cleared after detaching, so window_free does not detach from a hub
            // that has gone.
            object_detach_byptr(&x->ob, x->hub);
            x->hub = nullptr;
            if (x->dv)
                jdataview_clear(x->dv);
            if (x->window)
                x->window->setVisible(false);
            // Deferred because this object is still handling the hub's notification and must not
            // disappear under it.
            defer_low(&x->ob, fn(+[](t_paramwindow *w, t_symbol *, long, t_atom *) { object_free(w); }),
                      nullptr, 0, nullptr);
        }
    } else if (sender == x->owner) {
        if (msg == sym("attr_modified")) {
            // For "attr_modified" the data is the attribute object, which is asked for its name;
            // only two attributes matter here.
            t_symbol *name = data ? static_cast<t_symbol *>(object_method(data, sym("getname"))) : nullptr;
            if (name == sym("cansave")) {
                x->disabled = object_attr_getlong(x->owner, sym("cansave")) == 0;
                refresh(x);
            } else if (name == sym("autosavesnapshot") && x->window) {
                x->window->content().updateCommands();
            }
        } else if (msg == sym("free")) {
            object_detach_byptr(&x->ob, x->owner);
            // With no owner, owner_is_holder turns false, which disables the snapshot commands.
            x->owner = nullptr;
        }
    }
    return 0;
}

// Takes the hub as a single object atom and fails without it. No rows are added here; they come
// from param_hub_window_addsomerows, a search or the hub's "param_add".
void *window_new(t_symbol *, long argc, t_atom *argv)
{
    t_object *hub =
        argc > 0 && atom_gettype(argv) == A_OBJ ? static_cast<t_object *>(atom_getobj(argv)) : nullptr;
    if (!hub)
        return nullptr;
    auto *x = static_cast<t_paramwindow *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->hub = hub;
    x->owner = static_cast<t_object *>(object_method(hub, sym("getowner")));
    make_table(x);
    // Must precede the creation of the window, whose constructor takes its size and position from
    // s_rect.
    read_rect();
    // Without a display the object still answers every cell question, and param_hub_window_table
    // builds a detached table when asked.
    if (kiv::canShowWindows()) {
        t_symbol *name = x->owner ? jpatcher_get_name(x->owner) : nullptr;
        std::string shown = name ? name->name : "";
        // A name with a space is put in quotes in the title, so My Synth appears as "My Synth".
        if (shown.find(' ') != std::string::npos)
            shown = "\"" + shown + "\"";
        char title[512];
        sprintf_tr(title, "Parameter Objects in %s", shown.c_str());
        // The saved layout goes on before the window is built, so the component starts with the
        // restored columns.
        apply_state(x);
        x->window = new ParamsWindow(juce::String::fromUTF8(title), x);
        x->window->setVisible(true);
        x->window->toFront(true);
    }
    if (x->owner)
        object_attach_byptr_register(&x->ob, x->owner, sym("nobox"));
    object_attach_byptr_register(&x->ob, hub, sym("nobox"));
    return x;
}

void window_free(t_paramwindow *x)
{
    if (x->hub)
        object_detach_byptr(&x->ob, x->hub);
    if (x->owner)
        object_detach_byptr(&x->ob, x->owner);
    // The components go before dv, because their view was built on it.
    delete x->window;
    x->window = nullptr;
    delete x->detached;
    x->detached = nullptr;
    if (x->dv)
        object_free(x->dv);
}

// The object itself stands for its view while it has a window; without one the answer is null.
void *window_getpatcherview(t_paramwindow *x)
{
    return x->window ? x : nullptr;
}

void window_vis(t_paramwindow *x)
{
    if (!x->window)
        return;
    x->window->setVisible(true);
    x->window->toFront(true);
}

long window_updatecommand(t_paramwindow *x, t_symbol *command, long *out)
{
    if (out)
        *out = 1;
    return command ? command_enabled(x, command->name) : 0;
}

void window_performsearch(t_paramwindow *x, t_symbol *text)
{
    // A null symbol counts as an empty text and shows all rows again.
    perform_search(x, text ? text->name : "");
}

long window_getautosavesnapshotstate(t_paramwindow *x)
{
    return owner_is_holder(x) ? long(object_attr_getlong(x->owner, sym("autosavesnapshot"))) : 0;
}

void window_setautosavesnapshotstate(t_paramwindow *x, long v)
{
    if (owner_is_holder(x))
        object_attr_setlong(x->owner, sym("autosavesnapshot"), v);
}

void window_addsomerows(t_paramwindow *x, long count, _param_object **params)
{
    add_rows(x, count, params);
}

// The class name is checked before the cast, so the public functions that use it treat null or
// another kind of object as no window.
t_paramwindow *as_window(t_object *w)
{
    return w && object_classname(w) == sym("param_hub_window") ? reinterpret_cast<t_paramwindow *>(w)
                                                               : nullptr;
}

} // namespace

void banks_window_init(void);

void parameters_window_init(void)
{
    // A second call returns here, so neither this class nor the banks window is registered twice.
    if (s_class)
        return;
    s_class = class_new("param_hub_window", fn(window_new), fn(window_free), long(sizeof(t_paramwindow)),
                        nullptr, A_GIMME, 0);
    // Methods marked A_CANT are called with plain C arguments and not with checked atoms, so the
    // sender must pass exactly what the function declares.
    class_addmethod(s_class, fn(window_notify), "notify", A_CANT, 0);
    class_addmethod(s_class, fn(window_getpatcherview), "getpatcherview", A_CANT, 0);
    class_addmethod(s_class, fn(window_vis), "vis", 0);
    class_addmethod(s_class, fn(window_updatecommand), "updatecommand", A_CANT, 0);
    class_addmethod(s_class, fn(window_performsearch), "performsearch", A_SYM, 0);
    class_addmethod(s_class, fn(window_getautosavesnapshotstate), "getautosavesnapshotstate", A_CANT, 0);
    class_addmethod(s_class, fn(window_setautosavesnapshotstate), "setautosavesnapshotstate", A_LONG, 0);
    class_addmethod(s_class, fn(window_addsomerows), "addsomerows", A_CANT, 0);
    class_addmethod(s_class, fn(dv_getcelltext), "getcelltext", A_CANT, 0);
    class_addmethod(s_class, fn(dv_getcellmenu), "getcellmenu", A_CANT, 0);
    class_addmethod(s_class, fn(dv_getcellvalue), "getcellvalue", A_CANT, 0);
    class_addmethod(s_class, fn(dv_getcelleditable), "getcelleditable", A_CANT, 0);
    class_addmethod(s_class, fn(dv_getcelltextcolor), "getcelltextcolor", A_CANT, 0);
    class_addmethod(s_class, fn(dv_order_sort), "order_sort", A_CANT, 0);
    class_addmethod(s_class, fn(dv_cellclue), "cellclue", A_CANT, 0);
    class_addmethod(s_class, fn(dv_columnclue), "columnclue", A_CANT, 0);
    class_addmethod(s_class, fn(dv_tool_paint), "tool_paint", A_CANT, 0);
    class_addmethod(s_class, fn(dv_selectedrow), "selectedrow", A_CANT, 0);
    class_addmethod(s_class, fn(dv_visibilitychanged), "visibilitychanged", A_CANT, 0);
    // Two functions serve all columns under a pair of names for each; a new entry in k_columns is
    // registered here without further work.
    for (const Column &c : k_columns) {
        const std::string shortname = std::strncmp(c.name, "parameter_", 10) ? c.name : c.name + 10;
        class_addmethod(s_class, fn(dv_rowcomponent), (shortname + "_rowcomponent").c_str(), A_CANT, 0);
        class_addmethod(s_class, fn(dv_setvalue), (shortname + "_setvalue").c_str(), A_CANT, 0);
    }
    // param_hub_window_new and the attachments in window_new use the same "nobox" name space; they
    // have to agree, or the class would not be found.
    class_register(sym("nobox"), s_class);
    banks_window_init();
}

t_object *param_hub_window_new(t_object *hub)
{
    t_atom a;
    atom_setobj(&a, hub);
    return static_cast<t_object *>(object_new_typed(sym("nobox"), sym("param_hub_window"), 1, &a));
}

void param_hub_window_addsomerows(t_object *window, long count, _param_object **params)
{
    if (t_paramwindow *x = as_window(window))
        add_rows(x, count, params);
}

// Gives the rows shown at present, so a search shortens it. An object of another class or a window
// without a table gives an empty list.
std::vector<_param_object *> param_hub_window_rows(t_object *window)
{
    t_paramwindow *x = as_window(window);
    std::vector<_param_object *> out;
    long n = 0;
    t_rowref *rows = x && x->dv ? jdataview_getallrows(x->dv, &n) : nullptr;
    for (long i = 0; rows && i < n; ++i)
        out.push_back(param_of(rows[i]));
    if (rows)
        sysmem_freeptr(rows);
    return out;
}

// The window is not used: the text comes from the record alone and can be asked for without one.
std::string param_hub_window_celltext(t_object *, const char *column, _param_object *p)
{
    return cell_text(p, column);
}

std::vector<std::pair<std::string, bool>> param_hub_window_cellmenu(t_object *, const char *column,
                                                                    _param_object *p)
{
    return cell_menu(p, column);
}

bool param_hub_window_celleditable(t_object *window, const char *column, _param_object *p)
{
    t_paramwindow *x = as_window(window);
    return x && editable(x, p, column);
}

// The way in for both the table's own edits and outside callers, so the editable test holds for
// both. The tool column acts at once, and the other columns become attribute edits.
void param_hub_window_setvalue(t_object *window, const char *column, _param_object *p, long ac, t_atom *av)
{
    t_paramwindow *x = as_window(window);
    if (!x || !editable(x, p, column))
        return;
    if (!std::strcmp(column, "tool")) {
        // The first atom is the menu position; without one nothing happens.
        if (ac > 0)
            tool_action(x, p, long(atom_getlong(av)));
        return;
    }
    set_value(x, p, column, ac, av);
}

void *param_hub_window_table(t_object *window)
{
    t_paramwindow *x = as_window(window);
    if (!x)
        return nullptr;
    if (x->window)
        return &x->window->content().table();
    // Built on the first request, kept for later ones and deleted by window_free, so the returned
    // pointer is not the caller's to delete.
    if (!x->detached) {
        x->detached = new ParamsTable(x);
        x->detached->refresh();
    }
    return &x->detached->table();
}

void *param_hub_window_component(t_object *window)
{
    t_paramwindow *x = as_window(window);
    // Converted to juce::Component before it becomes void, as the base part may lie at another
    // address; the caller must cast back to that same type.
    return x ? static_cast<juce::Component *>(x->window) : nullptr;
}
