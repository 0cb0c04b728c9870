// The banks window of a hub: one row per bank with its name and its eight
// parameter names; a name is edited in place, a parameter chosen from a
// menu of the hub's indexed parameters; banks are added after the selected
// one or at the end, and removed. The rows are copies of the hub's bank
// records, so a refresh that comes after a deletion never reads a record
// that is gone.
#include "ui/dataview/parameters_window.h"

#include "kiv_jpatcher_api.h"
#include "kiv_translation.h"

#include "params/param_banks.h"
#include "params/param_hub_internal.h"
#include "ui/dataview/tool_tables.h"
#include "ui/windows/has_display.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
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

class BanksWindow;

struct t_bankswindow {
    t_object ob;
    t_object *hub;
    std::vector<t_param_bank> *rows;
    BanksWindow *window;
    char busy;
};

t_kivclass *s_class = nullptr;
juce::Rectangle<int> s_rect{50, 100, 1050, 300};

constexpr int k_columns = 9; // the name, then param1 ... param8

std::string cell_text(const t_param_bank &b, int column)
{
    if (column == 0) {
        if (b.name && *b.name->name)
            return b.name->name;
        char text[64];
        sprintf_tr(text, "Bank %ld", long(b.index + 1));
        return text;
    }
    t_symbol *s = b.parameters[column - 1];
    return s && *s->name ? s->name : "-";
}

// "--" and the long names of the hub's indexed parameters in index order.
std::vector<std::string> parameter_menu(t_bankswindow *x)
{
    std::vector<std::string> items{"--"};
    auto *h = x->hub ? reinterpret_cast<params::t_param_hub *>(x->hub) : nullptr;
    if (!h || !h->st || !h->st->current)
        return items;
    for (t_param_object *p : h->st->current->indexed) {
        if (items.size() > 511)
            break;
        items.push_back(p && p->longname ? p->longname->name : "--");
    }
    return items;
}

void set_value(t_bankswindow *x, long row, long column, t_symbol *value)
{
    if (x->busy || !x->hub || row < 0 || row >= long(x->rows->size()) || column < 0 || column >= k_columns)
        return;
    t_param_bank copy = (*x->rows)[size_t(row)];
    if (column == 0) {
        copy.name = value ? value : sym("");
    } else {
        const bool none = !value || value == sym("") || value == sym("--");
        copy.parameters[column - 1] = none ? sym("-") : value;
    }
    copy.placeholder = 0;
    x->busy = 1;
    param_banks_editbank_direct(x->hub, &x->ob, &copy);
    x->busy = 0;
}

std::vector<long> selected_rows(t_bankswindow *x);

void add_bank(t_bankswindow *x)
{
    if (!x->hub)
        return;
    const std::vector<long> sel = selected_rows(x);
    const long index = sel.empty() ? -1 : long((*x->rows)[size_t(sel.front())].index) + 1;
    param_banks_newbank(x->hub, &x->ob, index, sym(""), 0, nullptr);
}

void remove_banks(t_bankswindow *x)
{
    if (!x->hub)
        return;
    // Each bank's index as it is when its turn comes: the later ones move
    // down as earlier ones go.
    std::vector<t_atom_long> indexes;
    for (long r : selected_rows(x))
        indexes.push_back((*x->rows)[size_t(r)].index);
    std::sort(indexes.begin(), indexes.end());
    for (size_t i = 0; i < indexes.size(); ++i)
        param_banks_deletebank(x->hub, &x->ob, long(indexes[i] - t_atom_long(i)));
}

t_object *owner_view(t_bankswindow *x)
{
    auto *h = x->hub ? reinterpret_cast<params::t_param_hub *>(x->hub) : nullptr;
    t_object *owner = h ? h->owner : nullptr;
    return owner && object_classname(owner) == sym("jpatcher") ? jpatcher_get_firstview(owner) : nullptr;
}

long command_enabled(t_bankswindow *x, const char *name)
{
    if (!std::strcmp(name, "removebank"))
        return !selected_rows(x).empty();
    if (!std::strcmp(name, "undo") || !std::strcmp(name, "redo")) {
        t_object *view = owner_view(x);
        if (!view)
            return 0;
        long flag = 0;
        return long(reinterpret_cast<intptr_t>(object_method(view, sym("updatecommand"), sym(name), &flag)));
    }
    return 1;
}

void run_command(t_bankswindow *x, const char *name)
{
    if (!command_enabled(x, name))
        return;
    if (!std::strcmp(name, "addbank"))
        add_bank(x);
    else if (!std::strcmp(name, "removebank"))
        remove_banks(x);
    else if (t_object *view = owner_view(x)) {
        t_atom a;
        atom_setsym(&a, sym(name));
        object_method_typed(view, sym("command"), 1, &a, nullptr);
    }
}

// ---------------------------------------------------------------- components

class NameCell : public juce::Label
{
  public:
    std::function<void(const juce::String &)> onEdit;
    std::function<void()> onPress;
    void textWasEdited() override
    {
        if (onEdit)
            onEdit(getText());
    }
    void mouseDown(const juce::MouseEvent &e) override
    {
        if (onPress)
            onPress();
        juce::Label::mouseDown(e);
    }
};

class BanksTable : public juce::Component, private juce::TableListBoxModel
{
  public:
    explicit BanksTable(t_bankswindow *x) : m_x(x)
    {
        auto &h = m_table.getHeader();
        const int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable |
                          juce::TableHeaderComponent::sortable;
        h.addColumn(str_tr("Name"), 1, 100, 30, -1, flags);
        for (int i = 1; i <= 8; ++i)
            h.addColumn(juce::String(i), i + 1, 100, 30, -1, flags);
        tooltable_colourheader(h);
        m_table.setModel(this);
        m_table.setRowHeight(18);
        m_table.setMultipleSelectionEnabled(true);
        addAndMakeVisible(m_table);
        m_add.onClick = [this] { command("addbank"); };
        m_remove.onClick = [this] { command("removebank"); };
        addAndMakeVisible(m_add);
        addAndMakeVisible(m_remove);
        setSize(s_rect.getWidth(), s_rect.getHeight());
    }
    void refresh()
    {
        m_table.updateContent();
        m_table.repaint();
        m_remove.setEnabled(command_enabled(m_x, "removebank"));
    }
    juce::TableListBox &table() { return m_table; }
    void command(const char *name)
    {
        run_command(m_x, name);
        refresh();
    }
    bool keyPressed(const juce::KeyPress &k) override
    {
        const auto mods = k.getModifiers();
        if (mods.isCommandDown() && (k.getKeyCode() == 'Z' || k.getKeyCode() == 'z')) {
            run_command(m_x, mods.isShiftDown() ? "redo" : "undo");
            return true;
        }
        return false;
    }
    void resized() override
    {
        auto r = getLocalBounds();
        auto top = r.removeFromTop(30).reduced(4, 3);
        m_add.setBounds(top.removeFromLeft(90));
        top.removeFromLeft(4);
        m_remove.setBounds(top.removeFromLeft(90));
        m_table.setBounds(r);
    }
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::white); }

  private:
    int getNumRows() override { return int(m_x->rows->size()); }
    void paintRowBackground(juce::Graphics &g, int r, int, int, bool selected) override
    {
        tooltable_paintrow(g, r, selected);
    }
    void paintCell(juce::Graphics &, int, int, int, int, bool) override {}
    void selectedRowsChanged(int) override { m_remove.setEnabled(command_enabled(m_x, "removebank")); }
    juce::Component *refreshComponentForCell(int r, int id, bool, juce::Component *existing) override
    {
        if (r < 0 || r >= int(m_x->rows->size()) || id < 1 || id > k_columns) {
            delete existing;
            return nullptr;
        }
        const t_param_bank &b = (*m_x->rows)[size_t(r)];
        const juce::Colour ink = b.placeholder ? tooltable_disabledtext() : juce::Colours::black;
        if (id == 1) {
            auto *t = dynamic_cast<NameCell *>(existing);
            if (!t) {
                delete existing;
                t = new NameCell();
            }
            t->setText(cell_text(b, 0), juce::dontSendNotification);
            t->setEditable(false, true, false);
            t->setColour(juce::Label::textColourId, ink);
            t->onPress = [this, r] {
                m_table.selectRow(r, false, !juce::ModifierKeys::currentModifiers.isCommandDown());
            };
            t->onEdit = [this, r](const juce::String &text) {
                set_value(m_x, r, 0, sym(text.toRawUTF8()));
                refresh();
            };
            return t;
        }
        auto *box = dynamic_cast<juce::ComboBox *>(existing);
        if (!box) {
            delete existing;
            box = new juce::ComboBox();
        }
        box->onChange = nullptr;
        box->clear(juce::dontSendNotification);
        const std::vector<std::string> items = parameter_menu(m_x);
        for (size_t i = 0; i < items.size(); ++i)
            box->addItem(items[i], int(i) + 1);
        const std::string text = cell_text(b, id - 1);
        box->setText(text == "-" ? juce::String("-") : juce::String(text), juce::dontSendNotification);
        box->setColour(juce::ComboBox::textColourId, ink);
        box->onChange = [this, r, id, box] { set_value(m_x, r, id - 1, sym(box->getText().toRawUTF8())); };
        return box;
    }

    t_bankswindow *m_x;
    juce::TableListBox m_table{"banks"};
    juce::TextButton m_add{"Add Bank"}, m_remove{"Remove Bank"};
};

class BanksWindow : public juce::DocumentWindow
{
  public:
    BanksWindow(const juce::String &title, t_bankswindow *x)
        : juce::DocumentWindow(title, juce::Colours::white, juce::DocumentWindow::closeButton), m_x(x)
    {
        setUsingNativeTitleBar(true);
        setContentOwned(new BanksTable(x), true);
        setResizable(true, false);
        setBounds(s_rect);
    }
    void closeButtonPressed() override
    {
        s_rect = getBounds();
        setVisible(false);
        defer_low(&m_x->ob, fn(+[](t_bankswindow *w, t_symbol *, long, t_atom *) { object_free(w); }),
                  nullptr, 0, nullptr);
    }
    BanksTable &content() { return *static_cast<BanksTable *>(getContentComponent()); }

  private:
    t_bankswindow *m_x;
};

std::vector<long> selected_rows(t_bankswindow *x)
{
    std::vector<long> out;
    if (!x->window)
        return out;
    const juce::SparseSet<int> s = x->window->content().table().getSelectedRows();
    for (int i = 0; i < s.size(); ++i)
        if (s[i] >= 0 && s[i] < int(x->rows->size()))
            out.push_back(s[i]);
    return out;
}

void refresh(t_bankswindow *x)
{
    if (x->window)
        x->window->content().refresh();
}

// ---------------------------------------------------------------- messages

void banks_addsomerows(t_bankswindow *x, std::vector<t_param_bank> *banks)
{
    x->rows->clear();
    if (banks)
        *x->rows = *banks;
    refresh(x);
}

void banks_clear(t_bankswindow *x)
{
    x->rows->clear();
    refresh(x);
}

void banks_newbank(t_bankswindow *x, long index, t_param_bank *record)
{
    if (!record)
        return;
    index = std::clamp(index, 0L, long(x->rows->size()));
    x->rows->insert(x->rows->begin() + index, *record);
    refresh(x);
}

void banks_deletebank(t_bankswindow *x, long index)
{
    if (index >= 0 && index < long(x->rows->size()))
        x->rows->erase(x->rows->begin() + index);
    refresh(x);
}

void banks_editbank(t_bankswindow *x, long index, t_param_bank *record)
{
    if (!record || index < 0 || index >= long(x->rows->size()))
        return;
    (*x->rows)[size_t(index)] = *record;
    refresh(x);
}

long banks_updatecommand(t_bankswindow *x, t_symbol *command, long *out)
{
    if (out)
        *out = 1;
    return command ? command_enabled(x, command->name) : 0;
}

void *banks_getpatcherview(t_bankswindow *x)
{
    return x->window ? x : nullptr;
}

void banks_vis(t_bankswindow *x)
{
    if (x->window) {
        x->window->setVisible(true);
        x->window->toFront(true);
    }
}

t_kiv_err banks_notify(t_bankswindow *x, t_symbol *, t_symbol *msg, t_object *sender, void *)
{
    if (msg == sym("free") && sender == x->hub) {
        object_detach_byptr(&x->ob, x->hub);
        x->hub = nullptr;
        x->rows->clear();
        if (x->window) {
            s_rect = x->window->getBounds();
            x->window->setVisible(false);
        }
        defer_low(&x->ob, fn(+[](t_bankswindow *w, t_symbol *, long, t_atom *) { object_free(w); }), nullptr,
                  0, nullptr);
    }
    return 0;
}

void *banks_new(t_symbol *, long argc, t_atom *argv)
{
    t_object *hub =
        argc > 0 && atom_gettype(argv) == A_OBJ ? static_cast<t_object *>(atom_getobj(argv)) : nullptr;
    if (!hub)
        return nullptr;
    auto *x = static_cast<t_bankswindow *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->hub = hub;
    x->rows = new std::vector<t_param_bank>();
    if (kiv::canShowWindows()) {
        auto *h = reinterpret_cast<params::t_param_hub *>(hub);
        t_symbol *name = h->owner ? object_attr_getsym(h->owner, sym("name")) : nullptr;
        if ((!name || !*name->name) && h->device)
            name = object_attr_getsym(h->device, sym("name"));
        std::string shown = name && *name->name ? name->name : "[unknown]";
        if (shown.find(' ') != std::string::npos)
            shown = "\"" + shown + "\"";
        char title[512];
        sprintf_tr(title, "Parameter Banks in %s", shown.c_str());
        x->window = new BanksWindow(juce::String::fromUTF8(title), x);
        x->window->setVisible(true);
        x->window->toFront(true);
    }
    object_attach_byptr_register(&x->ob, hub, sym("nobox"));
    return x;
}

void banks_free(t_bankswindow *x)
{
    if (x->hub)
        object_detach_byptr(&x->ob, x->hub);
    if (x->window)
        s_rect = x->window->getBounds();
    delete x->window;
    x->window = nullptr;
    delete x->rows;
}

t_bankswindow *as_window(t_object *w)
{
    return w && object_classname(w) == sym("param_banks_window") ? reinterpret_cast<t_bankswindow *>(w)
                                                                 : nullptr;
}

} // namespace

void banks_window_init(void)
{
    if (s_class)
        return;
    s_class = class_new("param_banks_window", fn(banks_new), fn(banks_free), long(sizeof(t_bankswindow)),
                        nullptr, A_GIMME, 0);
    class_addmethod(s_class, fn(banks_addsomerows), "addsomerows", A_CANT, 0);
    class_addmethod(s_class, fn(banks_clear), "clear", 0);
    class_addmethod(s_class, fn(banks_newbank), "newbank", A_CANT, 0);
    class_addmethod(s_class, fn(banks_deletebank), "deletebank", A_CANT, 0);
    class_addmethod(s_class, fn(banks_editbank), "editbank", A_CANT, 0);
    class_addmethod(s_class, fn(banks_updatecommand), "updatecommand", A_CANT, 0);
    class_addmethod(s_class, fn(banks_getpatcherview), "getpatcherview", A_CANT, 0);
    class_addmethod(s_class, fn(banks_vis), "vis", 0);
    class_addmethod(s_class, fn(banks_notify), "notify", A_CANT, 0);
    class_register(sym("nobox"), s_class);
}

t_object *param_banks_window_of(t_object *hub)
{
    return param_banks_getwindow(hub);
}

std::string param_banks_window_celltext(t_object *window, long row, long column)
{
    t_bankswindow *x = as_window(window);
    if (!x || row < 0 || row >= long(x->rows->size()) || column < 0 || column >= k_columns)
        return {};
    return cell_text((*x->rows)[size_t(row)], int(column));
}

void param_banks_window_setvalue(t_object *window, long row, long column, t_symbol *value)
{
    if (t_bankswindow *x = as_window(window))
        set_value(x, row, column, value);
}

long param_banks_window_rowcount(t_object *window)
{
    t_bankswindow *x = as_window(window);
    return x ? long(x->rows->size()) : 0;
}

void *param_banks_window_component(t_object *window)
{
    t_bankswindow *x = as_window(window);
    return x ? static_cast<juce::Component *>(x->window) : nullptr;
}
