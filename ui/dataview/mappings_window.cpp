// The Mappings window: the mappings of one top-level patcher in a table
// with a row per mapping of the source type its tab shows ("MIDI" or
// "Keyboard"). The user switches mappings on and off, edits source,
// parameter, range, curve and modes in place, deletes selected rows or all
// of them, undoes and redoes mapping changes and reads or writes mapping
// files. A selected row gives its parameter the learning focus.
#include "ui/dataview/mappings_window.h"

#include "params/param_map.h"
#include "ui/dataview/DataViewComponent.h"
#include "ui/dataview/tool_tables.h"
#include "ui/windows/has_display.h"

#include "kiv.h"
#include "kiv_jdataview.h"
#include "kiv_jpatcher_api.h"
#include "kiv_linklist.h"
#include "kiv_translation.h"
#include "kiv_undo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

// Symbols are interned, so equal text gives the same pointer. The rest of the code relies on this
// when it compares messages, column names and source types with == instead of comparing
// characters.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The cast drops the signature, so the compiler no longer checks the handlers registered in
// mappings_window_init. Each one has to be called with the parameter types it was written with;
// changing a handler's parameters means checking whoever sends its message.
template <class F> method fn(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// The ids start at 1 because column_of answers 0 for a name it does not know. They also index
// k_names, and make_table compares them by order, so a new column has to keep all three in step.
enum Column {
    c_active = 1,
    c_type,
    c_source,
    c_parameter,
    c_min,
    c_max,
    c_exponent,
    c_steps,
    c_relative,
    c_trigger,
    c_pickup
};

// In these three tables the position of a name is the value stored in the record. Reordering or
// inserting entries changes what existing mappings show, and the counts in modes_of must match the
// lengths.
const char *const k_relative[] = {"Off", "Thrum User / Arturia REL 2", "Arturia REL 1", "Arturia REL 3"};
const char *const k_trigger[] = {"Toggle", "Momentary Switch", "Cycle", "Retrigger"};
const char *const k_pickup[] = {"Off", "Pickup", "Scale"};

struct Modes {
    const char *const *names;
    int count;
};

// A null names pointer marks a column that is no mode column. The cell handlers test it to choose
// between a menu with an index and plain text or a checkbox.
Modes modes_of(int column)
{
    switch (column) {
    case c_relative:
        return {k_relative, 4};
    case c_trigger:
        return {k_trigger, 4};
    case c_pickup:
        return {k_pickup, 3};
    default:
        return {nullptr, 0};
    }
}

// Any column other than the first two falls through to the pickup mode, so the result means
// something only when modes_of has names for that column.
int mode_value(const t_parameter_mapinfo &r, int column)
{
    return column == c_relative ? r.relative : column == c_trigger ? r.trigger : r.pickup;
}

// Gives the text for any column, including those drawn as a checkbox or menu. Numbers have three
// decimals, so a minimum of 0.5 reads "0.500". What cannot be resolved reads "INVALID" and does
// not fail.
juce::String cell_text(const t_parameter_mapinfo &r, int column)
{
    const juce::String invalid("INVALID");
    switch (column) {
    case c_active:
        return juce::String(int(r.active));
    case c_type:
        return parameter_map_global_verify_srctype(r.srctype) ? juce::String(r.srctype->name) : invalid;
    case c_source: {
        t_symbol *s = parameter_map_readablesrcname_fromsrcname(r.srctype, r.srcname);
        return s ? juce::String::fromUTF8(s->name) : invalid;
    }
    case c_parameter:
        return r.dstname ? juce::String::fromUTF8(r.dstname->name) : invalid;
    case c_min:
        return juce::String::formatted("%0.3f", r.min);
    case c_max:
        return juce::String::formatted("%0.3f", r.max);
    case c_exponent:
        return juce::String::formatted("%0.3f", r.exponent);
    case c_steps:
        return juce::String::formatted("%ld", long(r.steps));
    default: {
        // The stored mode is checked against the table before it is used as an index: a relative
        // mode of 2 gives "Arturia REL 1", while 4 is past the last entry and gives "INVALID". An
        // unknown column lands here too and gets the same answer through its null names.
        const Modes m = modes_of(column);
        const int v = mode_value(r, column);
        return m.names && v >= 0 && v < m.count ? juce::String(m.names[v]) : invalid;
    }
    }
}

// Decides per record, not just per column: exponent and steps are locked for a mapping flagged as
// a switch, and the relative mode opens only for one flagged as relative. dv_getcelltextcolor uses
// the same answer, so the grey cells are the ones that refuse editing.
bool cell_editable(const t_parameter_mapinfo &r, int column)
{
    switch (column) {
    case c_type:
        return false;
    case c_exponent:
    case c_steps:
        return !(r.flags & PARAMETER_MAP_FLAG_SWITCH);
    case c_relative:
        return (r.flags & PARAMETER_MAP_FLAG_RELATIVE) != 0;
    default:
        return true;
    }
}

// Declared ahead because the component's handlers call these functions, while t_mapwindow itself
// holds pointers to the component and is defined after it.
struct t_mapwindow;
void apply_edit(t_mapwindow *x, const t_parameter_mapinfo &row, int column, const juce::String &text,
                int index);
void delete_rows(t_mapwindow *x, const std::vector<t_parameter_mapinfo> &rows);
void select_parameter(t_mapwindow *x, t_symbol *parameter);
void choose_tab(t_mapwindow *x, int tab);
void run_command(t_mapwindow *x, const char *command);

// Indexed by Column. These strings are the column names given to the data view, and dv_clue hands
// the same names out as clue keys, so they are identifiers and not text to translate; the visible
// labels are in make_table.
const char *const k_names[] = {"",    "active",   "type",  "source",   "parameter", "min",
                               "max", "exponent", "steps", "relative", "trigger",   "pickup"};

// Turns the column symbol of a client message back into its id. The search starts at c_active, so
// the filler entry at index 0 is never matched and 0 is left free to mean an unknown name.
int column_of(t_symbol *name)
{
    for (int i = c_active; i <= c_pickup; i++)
        if (name == sym(k_names[i]))
            return i;
    return 0;
}

// A row id is the address of a record in the window's shown list. It stays valid only until the
// next refresh deletes that record, so nothing should hold on to it across an edit.
t_parameter_mapinfo *record_of(t_rowref row)
{
    return static_cast<t_parameter_mapinfo *>(row);
}

// The tabs, table and buttons, used both as the content of the window and in the drawer. It keeps
// no mapping data: actions go to the free functions with m_x, and refresh reports the current tab
// back through showTab.
class MappingsComponent : public juce::Component, private juce::KeyListener
{
  public:
    MappingsComponent(t_mapwindow *x, t_object *dv) : m_x(x), m_view(dv, nullptr, nullptr)
    {
        // Two segments: the type of source shown, which is also the type
        // learnt while mapping mode is on.
        for (int i = 0; i < 2; i++) {
            juce::TextButton &b = m_tabs[i];
            b.setClickingTogglesState(true);
            b.setRadioGroupId(1);
            b.setColour(juce::TextButton::buttonOnColourId,
                        juce::Colour::fromFloatRGBA(0.57f, 0.54f, 0.31f, 1.f));
            b.setColour(juce::TextButton::buttonColourId, juce::Colour(0xffd8d8d8));
            b.setColour(juce::TextButton::textColourOffId, juce::Colours::black);
            b.setColour(juce::TextButton::textColourOnId, juce::Colours::white);
            b.setConnectedEdges(i == 0 ? juce::Button::ConnectedOnRight : juce::Button::ConnectedOnLeft);
            b.onClick = [this, i] {
                // Only the segment that is now on chooses a tab, so a click callback from the one
                // the radio group switches off does nothing.
                if (m_tabs[i].getToggleState())
                    choose_tab(m_x, i);
            };
            addAndMakeVisible(b);
        }
        addAndMakeVisible(m_view);
        // The table takes the keyboard focus while the user works in it, so its keys have to be
        // listened to there for Delete and undo to reach this component.
        m_view.getTable().addKeyListener(this);
        for (auto *b : {&m_delete, &m_deleteall, &m_load, &m_save}) {
            addAndMakeVisible(*b);
        }
        m_delete.onClick = [this] { delete_rows(m_x, selected()); };
        m_deleteall.onClick = [this] { run_command(m_x, "removeallmaps"); };
        m_load.onClick = [this] { run_command(m_x, "loadmappings"); };
        m_save.onClick = [this] { run_command(m_x, "savemappings"); };
        // Setting the size runs resized, and the window later fits itself to this size, so it
        // comes after the children have been added.
        setSize(720, 360);
        setWantsKeyboardFocus(true);
    }
    // The listener is taken off while m_view still exists; members are destroyed only after this
    // body has run.
    ~MappingsComponent() override { m_view.getTable().removeKeyListener(this); }

    // Sends no notification, because refresh calls this to mirror the filter. A notification would
    // run the click handler and lead back into choose_tab. Any value other than 1 shows the MIDI
    // tab.
    void showTab(int tab) { m_tabs[tab == 1 ? 1 : 0].setToggleState(true, juce::dontSendNotification); }
    std::vector<t_parameter_mapinfo> selected() const;

    // Strips are cut off the edges in turn and the table gets what is left. At the initial height
    // of 360 that is 360 - 30 - 2 - 30 = 298. The 2 pixels left under the tabs are the line paint
    // draws at y 30, so both places must change together.
    void resized() override
    {
        auto r = getLocalBounds();
        auto top = r.removeFromTop(30).reduced(4, 3);
        m_tabs[0].setBounds(top.removeFromLeft(90));
        m_tabs[1].setBounds(top.removeFromLeft(90));
        r.removeFromTop(2);
        auto bottom = r.removeFromBottom(30).reduced(4);
        m_delete.setBounds(bottom.removeFromLeft(90));
        bottom.removeFromLeft(4);
        m_deleteall.setBounds(bottom.removeFromLeft(90));
        m_save.setBounds(bottom.removeFromRight(90));
        bottom.removeFromRight(4);
        m_load.setBounds(bottom.removeFromRight(90));
        m_view.setBounds(r);
    }

    void paint(juce::Graphics &g) override
    {
        g.fillAll(juce::Colour::fromFloatRGBA(0.95f, 0.95f, 0.95f, 1.f));
        g.setColour(juce::Colour::fromFloatRGBA(0.5f, 0.5f, 0.5f, 1.f));
        g.fillRect(0, 30, getWidth(), 2);
    }

    // Delete counts as handled even with no row selected, since delete_rows then simply returns.
    // Undo and redo go through run_command, which checks whether they are allowed; the key is
    // consumed either way.
    bool keyPressed(const juce::KeyPress &k) override
    {
        const auto mods = k.getModifiers();
        if (k.getKeyCode() == juce::KeyPress::backspaceKey || k.getKeyCode() == juce::KeyPress::deleteKey) {
            delete_rows(m_x, selected());
            return true;
        }
        if (mods.isCommandDown() && (k.getKeyCode() == 'Z' || k.getKeyCode() == 'z')) {
            run_command(m_x, mods.isShiftDown() ? "redo" : "undo");
            return true;
        }
        return false;
    }

  private:
    // The table's keys come here first: Delete deletes the selected rows,
    // which the table alone would not.
    bool keyPressed(const juce::KeyPress &k, juce::Component *) override { return keyPressed(k); }

    t_mapwindow *m_x;
    DataViewComponent m_view;
    juce::TextButton m_tabs[2] = {juce::TextButton("MIDI"), juce::TextButton("Keyboard")};
    juce::TextButton m_delete{"Delete"}, m_deleteall{"Delete All"}, m_load{"Load..."}, m_save{"Save..."};
};

struct t_mapwindow;

// Closing only hides the window. The object stays until mapwindow_makepatcherview replaces it or
// mapwindow_free deletes it, so a later vis message can show it again.
class MappingsWindow : public juce::DocumentWindow
{
  public:
    MappingsWindow(const juce::String &title, t_mapwindow *x);
    void closeButtonPressed() override { setVisible(false); }
    // The cast holds because the constructor installs a MappingsComponent as the content and
    // nothing here replaces it.
    MappingsComponent &content() { return *static_cast<MappingsComponent *>(getContentComponent()); }
};

// The object header has to stay the first member, since the same pointer is used as a t_object and
// as this struct. The vectors are held by pointer, created in mapwindow_new and deleted in
// mapwindow_free.
struct t_mapwindow {
    t_object ob;
    // The patcher whose mappings are listed. It becomes null when that patcher is freed while this
    // object lives on, so it has to be tested before use.
    t_object *owner;
    t_object *table;
    // The source type shown, "midi" or "key" for the two tabs. refresh compares it by pointer with
    // each record's srctype.
    t_symbol *filter;
    // The records last received, of every source type. Switching tabs filters this list again
    // without asking for the mappings anew.
    std::vector<t_parameter_mapinfo> *rows;
    // The rows shown (copies of the filter's records), each a row of the
    // data view.
    std::vector<t_parameter_mapinfo *> *shown;
    t_object *dv;
    char refreshing; // the selection kept across a refresh is no user's choice
    // Owned here and null until a view is made. The window and the drawer component can exist
    // together; both show the same data view, and so the same rows and selection.
    MappingsWindow *window;
    // The same list shown in a patcher window's side drawer (the drawer
    // holds it without owning it).
    MappingsComponent *drawer;
};

MappingsWindow::MappingsWindow(const juce::String &title, t_mapwindow *x)
    : juce::DocumentWindow(title, juce::Colours::lightgrey, juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar(true);
    // The window takes ownership of the component, so deleting the window deletes it too. The last
    // argument fits the window to the content, which gives centreWithSize below its width and
    // height.
    setContentOwned(new MappingsComponent(x, x->dv), true);
    setResizable(true, false);
    centreWithSize(getWidth(), getHeight());
}

t_kivclass *s_class = nullptr;

// Any filter other than "key" maps to the first tab, so a source type without a tab of its own
// still leaves a valid segment lit.
int tab_of(t_symbol *filter)
{
    return filter == sym("key") ? 1 : 0;
}

// Returns copies of the records, so the caller can go on using them if an action refreshes the
// table and deletes the originals. The array of row ids is freed here; the records it points to
// belong to the shown list.
std::vector<t_parameter_mapinfo> MappingsComponent::selected() const
{
    std::vector<t_parameter_mapinfo> out;
    long n = 0;
    t_rowref *rows = m_x->dv ? jdataview_getselectedrows(m_x->dv, &n) : nullptr;
    for (long i = 0; rows && i < n; i++)
        out.push_back(*record_of(rows[i]));
    if (rows)
        sysmem_freeptr(rows);
    return out;
}

// The rows of the filter shown again; the selection follows the
// parameters, since each refresh brings new copies of the records.
void refresh(t_mapwindow *x)
{
    // Parameter names are collected before anything changes, because the row pointers themselves
    // will not survive the refresh.
    std::vector<t_symbol *> keep;
    long n = 0;
    t_rowref *sel = x->dv ? jdataview_getselectedrows(x->dv, &n) : nullptr;
    for (long i = 0; sel && i < n; i++)
        keep.push_back(record_of(sel[i])->dstname);
    if (sel)
        sysmem_freeptr(sel);
    // The old records are set aside and not deleted yet, because the data view still holds their
    // addresses as row ids. They are deleted further down, once the view has been cleared and
    // filled with the new ones.
    std::vector<t_parameter_mapinfo *> old = *x->shown;
    x->refreshing = 1;
    x->shown->clear();
    for (const t_parameter_mapinfo &r : *x->rows)
        if (r.srctype == x->filter)
            x->shown->push_back(new t_parameter_mapinfo(r));
    if (x->dv) {
        jdataview_setemptytext(x->dv,
                               x->filter == sym("key")
                                   ? "No key mappings: View > Key Mapping, then a key and a box, makes one"
                                   : "No MIDI mappings: View > MIDI Mapping, then a box and a "
                                     "controller, makes one");
        jdataview_clear(x->dv);
        if (!x->shown->empty())
            jdataview_addrows(x->dv, long(x->shown->size()), reinterpret_cast<t_rowref *>(x->shown->data()));
        // Selects the first shown row whose parameter was selected before, then stops. If A and B
        // were selected and the rows now run B, C, A, the selection is B. With no match nothing is
        // selected.
        for (t_parameter_mapinfo *r : *x->shown)
            if (std::find(keep.begin(), keep.end(), r->dstname) != keep.end()) {
                jdataview_selectcell(x->dv, nullptr, r);
                break;
            }
    }
    // Cleared only after the selection has been restored; until then dv_selectedrow ignores
    // selections, so a refresh does not move the learning focus.
    x->refreshing = 0;
    for (t_parameter_mapinfo *r : old)
        delete r;
    if (x->drawer)
        x->drawer->showTab(tab_of(x->filter));
    if (x->window)
        x->window->content().showTab(tab_of(x->filter));
}

// Applies one cell's new value to the mapping. Text columns read text; the checkbox and the mode
// menus read index. The row passed in must be a copy outside the shown list, because a refresh
// during the call deletes the shown records.
void apply_edit(t_mapwindow *x, const t_parameter_mapinfo &row, int column, const juce::String &text,
                int index)
{
    // A record can name its own patcher; the window's owner stands in only when it does not.
    t_object *patcher = row.patcher ? row.patcher : x->owner;
    t_parameter_mapinfo changed = row;
    switch (column) {
    case c_source:
    case c_parameter: {
        t_parameter_mapinfo *out = nullptr;
        if (parameter_map_updatesrcdst(patcher, &changed, sym(text.toRawUTF8()), column == c_parameter,
                                       &out) != 0)
            refresh(x); // the cell shows its old content again
        return;
    }
    // Switching a mapping on or off has its own call and skips the general update at the end.
    case c_active:
        parameter_map_active(patcher, &changed, index);
        return;
    case c_min:
        // JUCE reads text that does not start with a number as 0, so typing "abc" sets the minimum
        // to 0 and raises no error.
        changed.min = text.getDoubleValue();
        break;
    case c_max:
        changed.max = text.getDoubleValue();
        break;
    case c_exponent:
        changed.exponent = text.getDoubleValue();
        break;
    case c_steps:
        changed.steps = text.getLargeIntValue();
        break;
    case c_relative:
        changed.relative = index;
        break;
    case c_trigger:
        changed.trigger = index;
        break;
    case c_pickup:
        changed.pickup = index;
        break;
    default:
        return;
    }
    // The update gets both the record as it was and the changed copy. When it is refused, the
    // refresh puts the stored values back into the cells.
    if (parameter_map_updatemap(patcher, const_cast<t_parameter_mapinfo *>(&row), &changed) != 0)
        refresh(x);
}

// Deletes through an array of record pointers ended by a null. The copies are complete before any
// address is taken, since a growing vector would move them. An empty selection must return early:
// a null list, as run_command passes, stands for deleting all mappings.
void delete_rows(t_mapwindow *x, const std::vector<t_parameter_mapinfo> &rows)
{
    if (rows.empty() || !x->owner)
        return;
    std::vector<t_parameter_mapinfo> copies = rows;
    std::vector<t_parameter_mapinfo *> list;
    for (t_parameter_mapinfo &r : copies)
        list.push_back(&r);
    list.push_back(nullptr);
    parameter_map_deletemaps(x->owner, list.data());
}

void select_parameter(t_mapwindow *x, t_symbol *parameter)
{
    if (x->owner)
        parameter_map_setlearning_forparameter(x->owner, parameter);
}

// Choosing the tab already shown does nothing. Otherwise the rows are filtered again, and if
// mapping mode is on it is switched to the new type, so that the tab and the type being learnt
// agree.
void choose_tab(t_mapwindow *x, int tab)
{
    t_symbol *type = tab == 1 ? sym("key") : sym("midi");
    if (type == x->filter)
        return;
    x->filter = type;
    refresh(x);
    t_symbol *learning = nullptr;
    if (x->owner && parameter_map_ismapping(x->owner, &learning))
        parameter_map_mappingenabled(x->owner, type, 1);
}

// Looked up on each use instead of being stored, so it follows the owner becoming null.
t_jpatchercontroller *controller_of(t_mapwindow *x)
{
    return x->owner ? reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(x->owner)) : nullptr;
}

// Undo only steps back over mapping changes; redo redoes whatever is next.
long command_enabled(t_mapwindow *x, const char *command)
{
    t_jpatchercontroller *c = controller_of(x);
    if (!strcmp(command, "undo"))
        return c && jpatchercontroller_canundo(c) &&
               jpatchercontroller_topundocategory(c) == sym("parameter_map");
    if (!strcmp(command, "redo"))
        return c && jpatchercontroller_canredo(c);
    return 1;
}

// Used by the buttons and the shortcuts. The enabled check is repeated here because a key press
// arrives without anyone having asked for the command's state. An unknown command does nothing.
void run_command(t_mapwindow *x, const char *command)
{
    if (!x->owner || !command_enabled(x, command))
        return;
    if (!strcmp(command, "removeallmaps"))
        parameter_map_deletemaps(x->owner, nullptr);
    else if (!strcmp(command, "savemappings"))
        parameter_map_savemappings(x->owner, nullptr);
    else if (!strcmp(command, "loadmappings"))
        parameter_map_loadmappings(x->owner, nullptr);
    else if (!strcmp(command, "undo"))
        jpatchercontroller_undo(controller_of(x));
    else if (!strcmp(command, "redo"))
        jpatchercontroller_redo(controller_of(x));
}

// ---------------------------------------------------------------- the table's client messages

void dv_getcelltext(t_mapwindow *, t_symbol *column, t_rowref row, char *text, long maxlen)
{
    if (text && maxlen > 0)
        std::snprintf(text, size_t(maxlen), "%s", cell_text(*record_of(row), column_of(column)).toRawUTF8());
}

// Allocates the item array with sysmem_newptr and hands it to the caller. The count is set to 0
// first, so a column without modes, or a failed allocation, gives an empty menu. For the pickup
// column it returns three symbols and the stored mode as the current index.
void dv_getcellmenu(t_mapwindow *, t_symbol *column, t_rowref row, long *count, t_atom **items, char **,
                    long *current)
{
    const Modes m = modes_of(column_of(column));
    *count = 0;
    if (!m.names || !(*items = static_cast<t_atom *>(sysmem_newptr(long(m.count * sizeof(t_atom))))))
        return;
    for (int i = 0; i < m.count; i++)
        atom_setsym(*items + i, sym(m.names[i]));
    *count = m.count;
    *current = mode_value(*record_of(row), column_of(column));
}

// Writes one atom into the caller's array: 0 or 1 for the checkbox, the index for a mode column,
// and the displayed text as a symbol for the others.
void dv_getcellvalue(t_mapwindow *, t_symbol *column, t_rowref row, long *count, t_atom *atoms)
{
    const t_parameter_mapinfo &r = *record_of(row);
    const int c = column_of(column);
    if (c == c_active)
        atom_setlong(atoms, r.active != 0);
    else if (modes_of(c).names)
        atom_setlong(atoms, mode_value(r, c));
    else
        atom_setsym(atoms, sym(cell_text(r, c).toRawUTF8()));
    *count = 1;
}

long dv_getcelleditable(t_mapwindow *, t_symbol *column, t_rowref row)
{
    return cell_editable(*record_of(row), column_of(column));
}

void dv_getcelltextcolor(t_mapwindow *, t_symbol *column, t_rowref row, t_jrgba *colour)
{
    const bool editable = cell_editable(*record_of(row), column_of(column));
    *colour = editable ? t_jrgba{0, 0, 0, 1} : t_jrgba{0.5, 0.5, 0.5, 1};
}

// Picks the editor for a column. Menus are asked to work by index, which matches dv_getcellvalue
// giving the mode as a number and apply_edit storing it unchanged. The type column gets no editor.
long dv_map_rowcomponent(t_mapwindow *, t_symbol *column, t_rowref, long *options)
{
    const int c = column_of(column);
    if (c == c_active)
        return JCOLUMN_COMPONENT_CHECKBOX;
    if (modes_of(c).names) {
        *options = JCOLUMN_MENU_INDEX;
        return JCOLUMN_COMPONENT_MENU;
    }
    if (c == c_source || c == c_parameter)
        *options = JCOLUMN_TEXT_ONESYMBOL;
    return c == c_type ? JCOLUMN_COMPONENT_NONE : JCOLUMN_COMPONENT_TEXTEDITOR;
}

// Turns the atoms of an edited cell into both a text and an integer and lets apply_edit take the
// one its column needs. The text buffer is allocated by atom_gettext, so it is copied and freed
// here.
void dv_map_setvalue(t_mapwindow *x, t_symbol *column, t_rowref row, long ac, t_atom *av)
{
    if (ac <= 0 || !av)
        return;
    const int c = column_of(column);
    long size = 0;
    char *text = nullptr;
    juce::String typed;
    if (atom_gettext(ac, av, &size, &text, 0) == 0 && text) {
        typed = juce::String::fromUTF8(text);
        sysmem_freeptr(text);
    }
    // A copy: the edit refreshes the table, which lets go of the row.
    const t_parameter_mapinfo copy = *record_of(row);
    apply_edit(x, copy, c, typed, int(atom_getlong(av)));
}

void dv_clue(t_mapwindow *, t_symbol *column, t_symbol **category, t_symbol **key)
{
    *category = sym("paramswindow");
    *key = column;
}

// The row is ignored: a cell gives the same clue as its column header.
void dv_cellclue(t_mapwindow *x, t_symbol *column, t_rowref, t_symbol **category, t_symbol **key)
{
    dv_clue(x, column, category, key);
}

// Moves the learning focus only for a selection the user made. Selections made by refresh come
// through here as well and are dropped.
void dv_selectedrow(t_mapwindow *x, t_rowref row)
{
    if (!x->refreshing)
        select_parameter(x, record_of(row)->dstname);
}

// Creates the data view with this object as its client. If that fails dv stays null, which refresh
// and mapwindow_free allow for. The message names set below must match those registered in
// mappings_window_init, or the cells lose their editors, colours or clues.
void make_table(t_mapwindow *x)
{
    t_object *dv = tooltable_newdataview(&x->ob, true);
    x->dv = dv;
    if (!dv)
        return;
    struct Def {
        int id;
        const char *label;
        int width;
        bool numeric;
    } defs[] = {{c_active, "On", 30, false},
                {c_type, "Type", 40, false},
                {c_source, "Source", 100, false},
                {c_parameter, "Parameter", 90, false},
                {c_min, "Min.", 55, true},
                {c_max, "Max.", 55, true},
                {c_exponent, "Exponent", 60, true},
                {c_steps, "Steps", 40, true},
                {c_relative, "Relative Mode", 100, true},
                {c_trigger, "Trigger Mode", 100, true},
                {c_pickup, "Pickup Mode", 80, true}};
    for (const Def &d : defs) {
        t_object *col = jdataview_addcolumn(dv, sym(k_names[d.id]), nullptr, 0);
        jcolumn_setlabel(col, gensym_tr(d.label));
        jcolumn_setminwidth(col, 20);
        jcolumn_setmaxwidth(col, 9999);
        jcolumn_setwidth(col, d.width);
        jcolumn_setdraggable(col, 0);
        jcolumn_setnumeric(col, d.numeric);
        // Relies on the order of the ids: type and everything from the exponent on can be hidden,
        // while on, source, parameter, minimum and maximum always stay. Inserting an id in the
        // middle of the enum can change which columns this covers.
        jcolumn_sethideable(col, d.id >= c_exponent || d.id == c_type);
        jcolumn_setrowcomponentmsg(col, sym("map_rowcomponent"));
        jcolumn_setvaluemsg(col, sym("map_setvalue"), nullptr, nullptr);
        jcolumn_setcelltextcolormsg(col, sym("getcelltextcolor"));
        jcolumn_setcellcluemsg(col, sym("cellclue"));
    }
    // Type starts hidden because the rows shown all share the tab's source type, so the column
    // would repeat one value.
    jdataview_colname_setvisible(dv, sym("type"), 0);
}

// ---------------------------------------------------------------- the window object

void *mapwindow_new(t_symbol *, long argc, t_atom *argv)
{
    t_object *owner =
        argc > 0 && atom_gettype(argv) == A_OBJ ? static_cast<t_object *>(atom_getobj(argv)) : nullptr;
    if (!owner)
        return nullptr;
    auto *x = static_cast<t_mapwindow *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->owner = owner;
    x->table = nullptr;
    x->window = nullptr;
    x->drawer = nullptr;
    x->rows = new std::vector<t_parameter_mapinfo>();
    x->shown = new std::vector<t_parameter_mapinfo *>();
    x->refreshing = 0;
    make_table(x);
    t_symbol *learning = nullptr;
    // Picks the first tab. A valid type being learnt wins; otherwise keyboard is chosen only when
    // it has mappings and MIDI has none. With 0 MIDI and 3 key mappings it opens on keyboard, with
    // 2 and 3 on MIDI, and with none at all on MIDI.
    if (parameter_map_ismapping(owner, &learning) && parameter_map_global_verify_srctype(learning))
        x->filter = learning;
    else if (parameter_map_mapcount_forsource(owner, sym("midi")) == 0 &&
             parameter_map_mapcount_forsource(owner, sym("key")) > 0)
        x->filter = sym("key");
    else
        x->filter = sym("midi");
    // Attaching to the owner brings its notifications to mapwindow_notify, including the "free"
    // message that clears the owner pointer.
    object_attach_byptr_register(&x->ob, owner, sym("nobox"));
    return x;
}

// The order matters: the components showing the data view go first, then the view, and last the
// records whose addresses it used as row ids.
void mapwindow_free(t_mapwindow *x)
{
    if (x->owner)
        object_detach_byptr(&x->ob, x->owner);
    if (x->table)
        object_detach_byptr(&x->ob, x->table);
    delete x->window;
    delete x->drawer;
    if (x->dv)
        object_free(x->dv);
    for (t_parameter_mapinfo *r : *x->shown)
        delete r;
    delete x->shown;
    delete x->rows;
}

// As a sidebar view of the side drawer: the list in a component of its own.
void mapwindow_getdrawercomponent(t_mapwindow *x, juce::Component **out)
{
    if (!x->drawer) {
        x->drawer = new MappingsComponent(x, x->dv);
        x->drawer->setName("Mappings");
        refresh(x);
    }
    if (out)
        *out = x->drawer;
}

// The drawer's controller is done with it.
void mapwindow_close(t_mapwindow *x)
{
    object_free(x);
}

void mapwindow_clear(t_mapwindow *x)
{
    x->rows->clear();
    refresh(x);
}

// Replaces the whole list despite its name; it does not append. Records are copied, so the caller
// keeps its linklist. Null entries are skipped, and a null list leaves the table empty.
void mapwindow_addsomerows(t_mapwindow *x, t_linklist *rows)
{
    x->rows->clear();
    for (long i = 0, n = rows ? long(linklist_getsize(rows)) : 0; i < n; i++)
        if (auto *r = reinterpret_cast<t_parameter_mapinfo *>(linklist_getindex(rows, i)))
            x->rows->push_back(*r);
    refresh(x);
}

t_kiv_err mapwindow_notify(t_mapwindow *x, t_symbol *, t_symbol *msg, t_object *sender, void *data)
{
    // The sender is remembered as the table and asked in turn to update this object. It is kept so
    // that mapwindow_free can detach from it.
    if (msg == sym("updatewindow")) {
        x->table = sender;
        object_method(sender, sym("updatewindow"), x);
    } else if (msg == sym("updatefilter") && data) {
        x->filter = static_cast<t_symbol *>(data);
        refresh(x);
    } else if (msg == sym("free") && sender == x->owner) {
        // The patcher can go away before this object does. Detaching and clearing the pointer
        // stops later commands and deletions from reaching it, and keeps mapwindow_free from
        // detaching a second time.
        object_detach_byptr(&x->ob, x->owner);
        x->owner = nullptr;
        if (x->window)
            x->window->setVisible(false);
    } else if (msg == sym("free") && sender == x->table) {
        x->table = nullptr;
    }
    return 0;
}

// The object acts as its own view. The answer is non-null as soon as a window has been made, even
// if the user has closed it, since closing only hides it.
void *mapwindow_getpatcherview(t_mapwindow *x)
{
    return x->window ? x : nullptr;
}

// Builds a new window each time and deletes the previous one first. It returns null when the owner
// is gone or no window can be shown. The window stays invisible until mapwindow_vis.
void *mapwindow_makepatcherview(t_mapwindow *x, long)
{
    if (!x->owner || !kiv::canShowWindows())
        return nullptr;
    delete x->window;
    t_symbol *name = jpatcher_get_name(x->owner);
    const juce::String title = juce::String("Mappings in ") + juce::String::fromUTF8(name ? name->name : "");
    x->window = new MappingsWindow(title.substring(0, 255), x);
    // Runs after the window pointer is set, because refresh also lights the right tab in the new
    // window.
    refresh(x);
    return x;
}

void mapwindow_vis(t_mapwindow *x)
{
    if (!x->window)
        return;
    x->window->setVisible(true);
    x->window->toFront(true);
}

long mapwindow_updatecommand(t_mapwindow *x, t_symbol *command, long *out)
{
    if (out)
        *out = 1;
    return command ? command_enabled(x, command->name) : 0;
}

} // namespace

// Registers the class once; a second call returns early. The string names are the interface: the
// data view and the other senders find the handlers by them, so renaming one here means renaming
// it where make_table or a sender uses it.
void mappings_window_init(void)
{
    if (s_class)
        return;
    s_class = class_new("parameter_map_window", fn(mapwindow_new), fn(mapwindow_free),
                        long(sizeof(t_mapwindow)), nullptr, A_GIMME, 0);
    class_addmethod(s_class, fn(mapwindow_clear), "clear", 0);
    class_addmethod(s_class, fn(mapwindow_addsomerows), "addsomerows", A_CANT, 0);
    class_addmethod(s_class, fn(mapwindow_notify), "notify", A_CANT, 0);
    class_addmethod(s_class, fn(mapwindow_getpatcherview), "getpatcherview", A_CANT, 0);
    class_addmethod(s_class, fn(mapwindow_makepatcherview), "makepatcherview", A_CANT, 0);
    class_addmethod(s_class, fn(mapwindow_vis), "vis", 0);
    class_addmethod(s_class, fn(mapwindow_updatecommand), "updatecommand", A_CANT, 0);
    class_addmethod(s_class, fn(mapwindow_getdrawercomponent), "getdrawercomponent", A_CANT, 0);
    class_addmethod(s_class, fn(mapwindow_close), "close", A_CANT, 0);
    class_addmethod(s_class, fn(dv_getcelltext), "getcelltext", A_CANT, 0);
    class_addmethod(s_class, fn(dv_getcellmenu), "getcellmenu", A_CANT, 0);
    class_addmethod(s_class, fn(dv_getcellvalue), "getcellvalue", A_CANT, 0);
    class_addmethod(s_class, fn(dv_getcelleditable), "getcelleditable", A_CANT, 0);
    class_addmethod(s_class, fn(dv_getcelltextcolor), "getcelltextcolor", A_CANT, 0);
    class_addmethod(s_class, fn(dv_map_rowcomponent), "map_rowcomponent", A_CANT, 0);
    class_addmethod(s_class, fn(dv_map_setvalue), "map_setvalue", A_CANT, 0);
    class_addmethod(s_class, fn(dv_clue), "columnclue", A_CANT, 0);
    class_addmethod(s_class, fn(dv_cellclue), "cellclue", A_CANT, 0);
    class_addmethod(s_class, fn(dv_selectedrow), "selectedrow", A_CANT, 0);
    class_register(sym("nobox"), s_class);
}
