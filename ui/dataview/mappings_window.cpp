// The Mappings window: the mappings of one top-level patcher in a table
// with a row per mapping of the source type its tab shows ("MIDI" or
// "Keyboard"). The user switches mappings on and off, edits source,
// parameter, range, curve and modes in place, deletes selected rows or all
// of them, undoes and redoes mapping changes and reads or writes mapping
// files. A selected row gives its parameter the learning focus.
#include "ui/dataview/mappings_window.h"

#include "params/param_map.h"
#include "ui/windows/has_display.h"

#include "kiv.h"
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

t_symbol *sym(const char *s)
{
    return gensym(s);
}

template <class F> method fn(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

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

const char *const k_relative[] = {"Off", "Thrum User / Arturia REL 2", "Arturia REL 1", "Arturia REL 3"};
const char *const k_trigger[] = {"Toggle", "Momentary Switch", "Cycle", "Retrigger"};
const char *const k_pickup[] = {"Off", "Pickup", "Scale"};

struct Modes {
    const char *const *names;
    int count;
};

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

int mode_value(const t_parameter_mapinfo &r, int column)
{
    return column == c_relative ? r.relative : column == c_trigger ? r.trigger : r.pickup;
}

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
        const Modes m = modes_of(column);
        const int v = mode_value(r, column);
        return m.names && v >= 0 && v < m.count ? juce::String(m.names[v]) : invalid;
    }
    }
}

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

struct t_mapwindow;
void apply_edit(t_mapwindow *x, const t_parameter_mapinfo &row, int column, const juce::String &text,
                int index);
void delete_rows(t_mapwindow *x, const std::vector<t_parameter_mapinfo> &rows);
void select_parameter(t_mapwindow *x, t_symbol *parameter);
void choose_tab(t_mapwindow *x, int tab);
void run_command(t_mapwindow *x, const char *command);

class MappingsComponent;

// A text cell that edits on a double click.
class TextCell : public juce::Label
{
  public:
    TextCell(MappingsComponent &owner) : m_owner(owner) {}
    void set(int row, int column, const juce::String &text, bool editable, bool dim)
    {
        m_row = row;
        m_column = column;
        setText(text, juce::dontSendNotification);
        setEditable(false, editable, false);
        setColour(textColourId, dim ? juce::Colours::grey : juce::Colours::black);
    }
    void textWasEdited() override;
    void mouseDown(const juce::MouseEvent &e) override;

  private:
    MappingsComponent &m_owner;
    int m_row = -1, m_column = 0;
};

class MappingsComponent : public juce::Component, private juce::TableListBoxModel
{
  public:
    explicit MappingsComponent(t_mapwindow *x) : m_x(x)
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
                if (m_tabs[i].getToggleState())
                    choose_tab(m_x, i);
            };
            addAndMakeVisible(b);
        }
        auto &h = m_table.getHeader();
        const int notdrag = juce::TableHeaderComponent::defaultFlags & ~juce::TableHeaderComponent::draggable;
        struct Def {
            int id;
            const char *label;
            int width;
        } defs[] = {{c_active, "On", 30},
                    {c_type, "Type", 40},
                    {c_source, "Source", 100},
                    {c_parameter, "Parameter", 90},
                    {c_min, "Min.", 55},
                    {c_max, "Max.", 55},
                    {c_exponent, "Exponent", 60},
                    {c_steps, "Steps", 40},
                    {c_relative, "Relative Mode", 100},
                    {c_trigger, "Trigger Mode", 100},
                    {c_pickup, "Pickup Mode", 80}};
        for (const Def &d : defs)
            h.addColumn(d.label, d.id, d.width, 20, -1, notdrag);
        h.setColumnVisible(c_type, false);
        m_table.setModel(this);
        m_table.setMultipleSelectionEnabled(true);
        m_table.setRowHeight(18);
        addAndMakeVisible(m_table);
        for (auto *b : {&m_delete, &m_deleteall, &m_load, &m_save}) {
            addAndMakeVisible(*b);
        }
        m_delete.onClick = [this] { delete_rows(m_x, selected()); };
        m_deleteall.onClick = [this] { run_command(m_x, "removeallmaps"); };
        m_load.onClick = [this] { run_command(m_x, "loadmappings"); };
        m_save.onClick = [this] { run_command(m_x, "savemappings"); };
        setSize(720, 360);
        setWantsKeyboardFocus(true);
    }

    void show(const std::vector<t_parameter_mapinfo> &rows, int tab)
    {
        // The selection follows the parameters, since each refresh brings
        // new copies of the records.
        std::vector<t_symbol *> keep;
        for (const t_parameter_mapinfo &r : selected())
            keep.push_back(r.dstname);
        m_rows = rows;
        m_tabs[tab == 1 ? 1 : 0].setToggleState(true, juce::dontSendNotification);
        m_table.updateContent();
        juce::SparseSet<int> sel;
        for (int i = 0; i < int(m_rows.size()); i++)
            if (std::find(keep.begin(), keep.end(), m_rows[size_t(i)].dstname) != keep.end())
                sel.addRange({i, i + 1});
        m_table.setSelectedRows(sel, juce::dontSendNotification);
        m_table.repaint();
    }

    std::vector<t_parameter_mapinfo> selected() const
    {
        std::vector<t_parameter_mapinfo> out;
        const juce::SparseSet<int> s = m_table.getSelectedRows();
        for (int i = 0; i < s.size(); i++)
            if (s[i] >= 0 && s[i] < int(m_rows.size()))
                out.push_back(m_rows[size_t(s[i])]);
        return out;
    }

    const t_parameter_mapinfo *row(int i) const
    {
        return i >= 0 && i < int(m_rows.size()) ? &m_rows[size_t(i)] : nullptr;
    }
    void edited(int rownumber, int column, const juce::String &text, int index)
    {
        if (const t_parameter_mapinfo *r = row(rownumber)) {
            const t_parameter_mapinfo copy = *r;
            apply_edit(m_x, copy, column, text, index);
        }
    }
    void selectRow(int r) { m_table.selectRow(r); }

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
        m_table.setBounds(r);
    }

    void paint(juce::Graphics &g) override
    {
        g.fillAll(juce::Colour::fromFloatRGBA(0.95f, 0.95f, 0.95f, 1.f));
        g.setColour(juce::Colour::fromFloatRGBA(0.5f, 0.5f, 0.5f, 1.f));
        g.fillRect(0, 30, getWidth(), 2);
    }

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
    int getNumRows() override { return int(m_rows.size()); }
    void paintRowBackground(juce::Graphics &g, int r, int, int, bool selected) override
    {
        if (selected)
            g.fillAll(juce::Colour::fromFloatRGBA(0.57f, 0.54f, 0.31f, 1.f));
        else
            g.fillAll((r & 1) ? juce::Colour(0xffe8e8e8) : juce::Colours::white);
    }
    void paintCell(juce::Graphics &, int, int, int, int, bool) override {}

    juce::Component *refreshComponentForCell(int r, int column, bool, juce::Component *existing) override
    {
        const t_parameter_mapinfo *m = row(r);
        if (!m) {
            delete existing;
            return nullptr;
        }
        const bool editable = cell_editable(*m, column);
        if (column == c_active) {
            auto *b = dynamic_cast<juce::ToggleButton *>(existing);
            if (!b) {
                delete existing;
                b = new juce::ToggleButton();
            }
            b->setToggleState(m->active != 0, juce::dontSendNotification);
            b->onClick = [this, r, b] { edited(r, c_active, {}, b->getToggleState() ? 1 : 0); };
            return b;
        }
        if (modes_of(column).names) {
            auto *box = dynamic_cast<juce::ComboBox *>(existing);
            if (!box) {
                delete existing;
                box = new juce::ComboBox();
            }
            box->onChange = nullptr;
            box->clear(juce::dontSendNotification);
            const Modes md = modes_of(column);
            for (int i = 0; i < md.count; i++)
                box->addItem(md.names[i], i + 1);
            box->setSelectedId(mode_value(*m, column) + 1, juce::dontSendNotification);
            box->setEnabled(editable);
            box->onChange = [this, r, column, box] { edited(r, column, {}, box->getSelectedId() - 1); };
            return box;
        }
        auto *t = dynamic_cast<TextCell *>(existing);
        if (!t) {
            delete existing;
            t = new TextCell(*this);
        }
        t->set(r, column, cell_text(*m, column), editable, !editable);
        return t;
    }

    void selectedRowsChanged(int last) override
    {
        if (const t_parameter_mapinfo *m = row(last))
            select_parameter(m_x, m->dstname);
    }

    void deleteKeyPressed(int) override { delete_rows(m_x, selected()); }

    t_mapwindow *m_x;
    std::vector<t_parameter_mapinfo> m_rows;
    juce::TextButton m_tabs[2] = {juce::TextButton("MIDI"), juce::TextButton("Keyboard")};
    juce::TableListBox m_table{"mappings"};
    juce::TextButton m_delete{"Delete"}, m_deleteall{"Delete All"}, m_load{"Load..."}, m_save{"Save..."};
};

void TextCell::textWasEdited()
{
    m_owner.edited(m_row, m_column, getText(), 0);
}

void TextCell::mouseDown(const juce::MouseEvent &e)
{
    m_owner.selectRow(m_row);
    juce::Label::mouseDown(e);
}

class MappingsWindow : public juce::DocumentWindow
{
  public:
    MappingsWindow(const juce::String &title, t_mapwindow *x)
        : juce::DocumentWindow(title, juce::Colours::lightgrey, juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar(true);
        setContentOwned(new MappingsComponent(x), true);
        setResizable(true, false);
        centreWithSize(getWidth(), getHeight());
    }
    void closeButtonPressed() override { setVisible(false); }
    MappingsComponent &content() { return *static_cast<MappingsComponent *>(getContentComponent()); }
};

struct t_mapwindow {
    t_object ob;
    t_object *owner;
    t_object *table;
    t_symbol *filter;
    std::vector<t_parameter_mapinfo> *rows;
    MappingsWindow *window;
    // The same list shown in a patcher window's side drawer (the drawer
    // holds it without owning it).
    MappingsComponent *drawer;
};

t_kivclass *s_class = nullptr;

int tab_of(t_symbol *filter)
{
    return filter == sym("key") ? 1 : 0;
}

void refresh(t_mapwindow *x)
{
    if (!x->window && !x->drawer)
        return;
    std::vector<t_parameter_mapinfo> shown;
    for (const t_parameter_mapinfo &r : *x->rows)
        if (r.srctype == x->filter)
            shown.push_back(r);
    if (x->drawer)
        x->drawer->show(shown, tab_of(x->filter));
    if (!x->window)
        return;
    x->window->content().show(shown, tab_of(x->filter));
}

void apply_edit(t_mapwindow *x, const t_parameter_mapinfo &row, int column, const juce::String &text,
                int index)
{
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
    case c_active:
        parameter_map_active(patcher, &changed, index);
        return;
    case c_min:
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
    if (parameter_map_updatemap(patcher, const_cast<t_parameter_mapinfo *>(&row), &changed) != 0)
        refresh(x);
}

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
    t_symbol *learning = nullptr;
    if (parameter_map_ismapping(owner, &learning) && parameter_map_global_verify_srctype(learning))
        x->filter = learning;
    else if (parameter_map_mapcount_forsource(owner, sym("midi")) == 0 &&
             parameter_map_mapcount_forsource(owner, sym("key")) > 0)
        x->filter = sym("key");
    else
        x->filter = sym("midi");
    object_attach_byptr_register(&x->ob, owner, sym("nobox"));
    return x;
}

void mapwindow_free(t_mapwindow *x)
{
    if (x->owner)
        object_detach_byptr(&x->ob, x->owner);
    if (x->table)
        object_detach_byptr(&x->ob, x->table);
    delete x->window;
    delete x->drawer;
    delete x->rows;
}

// As a sidebar view of the side drawer: the list in a component of its own.
void mapwindow_getdrawercomponent(t_mapwindow *x, juce::Component **out)
{
    if (!x->drawer) {
        x->drawer = new MappingsComponent(x);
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
    if (msg == sym("updatewindow")) {
        x->table = sender;
        object_method(sender, sym("updatewindow"), x);
    } else if (msg == sym("updatefilter") && data) {
        x->filter = static_cast<t_symbol *>(data);
        refresh(x);
    } else if (msg == sym("free") && sender == x->owner) {
        object_detach_byptr(&x->ob, x->owner);
        x->owner = nullptr;
        if (x->window)
            x->window->setVisible(false);
    } else if (msg == sym("free") && sender == x->table) {
        x->table = nullptr;
    }
    return 0;
}

void *mapwindow_getpatcherview(t_mapwindow *x)
{
    return x->window ? x : nullptr;
}

void *mapwindow_makepatcherview(t_mapwindow *x, long)
{
    if (!x->owner || !kiv::canShowWindows())
        return nullptr;
    delete x->window;
    t_symbol *name = jpatcher_get_name(x->owner);
    const juce::String title = juce::String("Mappings in ") + juce::String::fromUTF8(name ? name->name : "");
    x->window = new MappingsWindow(title.substring(0, 255), x);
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
    class_register(sym("nobox"), s_class);
}
