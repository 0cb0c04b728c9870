// The banks window of a hub: one row per bank with its name and its eight
// parameter names; a name is edited in place, a parameter chosen from a
// menu of the hub's indexed parameters; banks are added after the selected
// one or at the end, and removed. The rows are copies of the hub's bank
// records, so a refresh that comes after a deletion never reads a record
// that is gone.
#include "ui/dataview/parameters_window.h"

#include "kiv_jpatcher_api.h"
#include "kiv_translation.h"

#include "graphics/jgraphics_juce.h"
#include "kiv_jdataview.h"
#include "params/param_banks.h"
#include "params/param_hub_internal.h"
#include "ui/dataview/DataViewComponent.h"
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

// Symbols are interned, so the rest of the code compares names by pointer, as in value ==
// sym("--").
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The cast drops the signature, so the compiler no longer checks a handler against what its caller
// passes; each handler's parameters must be matched to its message by hand.
template <class F> method fn(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

class BanksWindow;

// Allocated by object_alloc, which runs no C++ constructors, so rows is a pointer that banks_new
// creates and banks_free deletes. The hub is not owned and becomes null once it has been freed.
struct t_bankswindow {
    t_object ob;
    t_object *hub;
    std::vector<t_param_bank *> *rows; // copies, in bank order; each is a row of the table
    t_object *dv;
    BanksWindow *window;
    // Set while an edit is being handed to the hub; a set_value that arrives in that time returns
    // at once.
    char busy;
};

t_kivclass *s_class = nullptr;
// Position and size shared by all banks windows. A window that closes leaves its bounds here for
// the next one to open with.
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
        // The test comes before the push, so the menu stops at 512 entries: "--" and 511
        // parameters.
        if (items.size() > 511)
            break;
        // A missing parameter still takes an entry, so the parameter at index i stays at menu
        // position i + 1.
        items.push_back(p && p->longname ? p->longname->name : "--");
    }
    return items;
}

// Hands the hub a changed copy of the record and leaves the row itself as it was; banks_editbank
// is what replaces a row. Column -1, which column_of gives for an unknown name, is refused here.
void set_value(t_bankswindow *x, long row, long column, t_symbol *value)
{
    if (x->busy || !x->hub || row < 0 || row >= long(x->rows->size()) || column < 0 || column >= k_columns)
        return;
    t_param_bank copy = *(*x->rows)[size_t(row)];
    if (column == 0) {
        copy.name = value ? value : sym("");
    } else {
        // Null, the empty symbol and the menu's "--" all mean no parameter and are stored as "-",
        // the text an empty slot shows.
        const bool none = !value || value == sym("") || value == sym("--");
        copy.parameters[column - 1] = none ? sym("-") : value;
    }
    // An edited bank no longer counts as a placeholder, so dv_getcelltextcolor draws it in black.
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
    // With several rows selected the first in bank order decides: if its index is 2, the new bank
    // is asked for at 3. Without a selection the index is -1, for the end.
    const std::vector<long> sel = selected_rows(x);
    const long index = sel.empty() ? -1 : long((*x->rows)[size_t(sel.front())]->index) + 1;
    param_banks_newbank(x->hub, &x->ob, index, sym(""), 0, nullptr);
}

void remove_banks(t_bankswindow *x)
{
    if (!x->hub)
        return;
    // Each bank's index as it is when its turn comes: the later ones move
    // down as earlier ones go.
    std::vector<t_atom_long> indexes;
    // The indexes are read out before the first deletion, because banks_deletebank frees the row
    // copies they come from.
    for (long r : selected_rows(x))
        indexes.push_back((*x->rows)[size_t(r)]->index);
    std::sort(indexes.begin(), indexes.end());
    // Banks 1, 3 and 4 are deleted as 1, 2 and 2: by each turn, i lower banks have gone. This
    // needs the ascending order made above.
    for (size_t i = 0; i < indexes.size(); ++i)
        param_banks_deletebank(x->hub, &x->ob, long(indexes[i] - t_atom_long(i)));
}

// Null when the hub is gone, has no owner, or its owner is not a patcher; undo and redo are then
// disabled.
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
        // The answer is the method's return value, carried in a pointer; what is written to flag
        // is not looked at.
        return long(reinterpret_cast<intptr_t>(object_method(view, sym("updatecommand"), sym(name), &flag)));
    }
    return 1;
}

void run_command(t_bankswindow *x, const char *name)
{
    // Checked here as well as on the button, because the undo and redo keys come straight to this
    // function.
    if (!command_enabled(x, name))
        return;
    if (!std::strcmp(name, "addbank"))
        add_bank(x);
    else if (!std::strcmp(name, "removebank"))
        remove_banks(x);
    else if (t_object *view = owner_view(x)) {
        // Names other than the two bank commands are passed on to the patcher's view, so undo and
        // redo run there and not in this window.
        t_atom a;
        atom_setsym(&a, sym(name));
        object_method_typed(view, sym("command"), 1, &a, nullptr);
    }
}

// ---------------------------------------------------------------- the table

class BanksTable : public juce::Component, private juce::KeyListener
{
  public:
    // Needs x->dv to exist already, since the view is built on it; banks_new therefore calls
    // make_table before it creates the window.
    explicit BanksTable(t_bankswindow *x) : m_x(x), m_view(x->dv, nullptr, nullptr)
    {
        addAndMakeVisible(m_view);
        // Key presses go to the focused component first, so the inner table is listened to as
        // well.
        m_view.getTable().addKeyListener(this);
        m_add.onClick = [this] { command("addbank"); };
        m_remove.onClick = [this] { command("removebank"); };
        addAndMakeVisible(m_add);
        addAndMakeVisible(m_remove);
        setSize(s_rect.getWidth(), s_rect.getHeight());
    }
    // The view is a member and is destroyed after this body, so the table still exists when the
    // listener is taken off.
    ~BanksTable() override { m_view.getTable().removeKeyListener(this); }
    // Remove Bank depends on the selection, so the selection handlers and set_rows come through
    // here too.
    void refresh()
    {
        m_view.repaintAll();
        m_remove.setEnabled(command_enabled(m_x, "removebank"));
    }
    juce::TableListBox &table() { return m_view.getTable(); }
    void command(const char *name)
    {
        run_command(m_x, name);
        refresh();
    }
    bool keyPressed(const juce::KeyPress &k) override
    {
        const auto mods = k.getModifiers();
        // isCommandDown means Cmd on macOS and Ctrl elsewhere. The key is consumed even when there
        // is nothing to undo, so it travels no further.
        if (mods.isCommandDown() && (k.getKeyCode() == 'Z' || k.getKeyCode() == 'z')) {
            run_command(m_x, mods.isShiftDown() ? "redo" : "undo");
            return true;
        }
        return false;
    }
    void resized() override
    {
        auto r = getLocalBounds();
        // A strip of 30 pixels, less 3 above and below, leaves buttons 24 high.
        auto top = r.removeFromTop(30).reduced(4, 3);
        m_add.setBounds(top.removeFromLeft(90));
        top.removeFromLeft(4);
        m_remove.setBounds(top.removeFromLeft(90));
        m_view.setBounds(r);
    }
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::white); }

  private:
    // The table's own keys come first: Ctrl+Z reaches the owner's view.
    bool keyPressed(const juce::KeyPress &k, juce::Component *) override { return keyPressed(k); }

    t_bankswindow *m_x;
    DataViewComponent m_view;
    juce::TextButton m_add{"Add Bank"}, m_remove{"Remove Bank"};
};

// ---------------------------------------------------------------- the table's client messages

t_param_bank *bank_of(t_rowref row)
{
    // The table's row reference is the address of the record copy that set_rows passed in, so no
    // lookup is needed. It is valid only while that copy is in rows.
    return static_cast<t_param_bank *>(row);
}

// "bankname" is column 0, "param1" ... "param8" columns 1 to 8; -1 for
// any other name.
long column_of(t_symbol *name)
{
    if (name == sym("bankname"))
        return 0;
    long n = 0;
    // The names are those make_table gives its columns: "param3" yields 3, while "param0" and
    // "param9" fall through to -1.
    if (name && std::sscanf(name->name, "param%ld", &n) == 1 && n >= 1 && n <= 8)
        return n;
    return -1;
}

long row_of(t_bankswindow *x, t_rowref row)
{
    // Only addresses are compared and the row is not read, so a reference to a record already
    // replaced just gives -1.
    auto it = std::find(x->rows->begin(), x->rows->end(), bank_of(row));
    return it == x->rows->end() ? -1 : long(it - x->rows->begin());
}

void dv_getcelltext(t_bankswindow *, t_symbol *column, t_rowref row, char *text, long maxlen)
{
    const long c = column_of(column);
    if (text && maxlen > 0)
        std::snprintf(text, size_t(maxlen), "%s", c < 0 ? "" : cell_text(*bank_of(row), int(c)).c_str());
}

// The item array is allocated here and left to the caller. The count stays 0 for the name column,
// which has no menu, and when the allocation fails.
void dv_getcellmenu(t_bankswindow *x, t_symbol *column, t_rowref row, long *count, t_atom **items, char **,
                    long *current)
{
    *count = 0;
    if (column_of(column) < 1)
        return;
    const std::vector<std::string> menu = parameter_menu(x);
    *items = static_cast<t_atom *>(sysmem_newptr(long(menu.size() * sizeof(t_atom))));
    if (!*items)
        return;
    const std::string shown = cell_text(*bank_of(row), int(column_of(column)));
    for (size_t i = 0; i < menu.size(); ++i) {
        atom_setsym(*items + i, sym(menu[i].c_str()));
        // Found by the displayed text. Among equal names the last one wins, and without a match
        // *current keeps what the caller put there.
        if (menu[i] == shown)
            *current = long(i);
    }
    *count = long(menu.size());
}

void dv_getcellvalue(t_bankswindow *, t_symbol *column, t_rowref row, long *count, t_atom *atoms)
{
    const long c = column_of(column);
    *count = 0;
    if (c < 0)
        return;
    t_param_bank *b = bank_of(row);
    t_symbol *s = c == 0 ? b->name : b->parameters[c - 1];
    // The stored value, not the displayed one: an unnamed bank gives an empty symbol here where
    // dv_getcelltext gives "Bank 1".
    atom_setsym(atoms, c == 0 ? (s ? s : sym("")) : (s && *s->name ? s : sym("-")));
    *count = 1;
}

void dv_getcelltextcolor(t_bankswindow *, t_symbol *, t_rowref row, t_jrgba *colour)
{
    *colour =
        jrgba_from_juce_color(bank_of(row)->placeholder ? tooltable_disabledtext() : juce::Colours::black);
}

long dv_rowcomponent(t_bankswindow *, t_symbol *column, t_rowref, long *options)
{
    // dv_setvalue reads only the first atom, so a name with spaces has to arrive as one symbol.
    if (column_of(column) == 0) {
        *options = JCOLUMN_TEXT_ONESYMBOL;
        return JCOLUMN_COMPONENT_TEXTEDITOR;
    }
    return JCOLUMN_COMPONENT_MENU;
}

// An edit for a row that has since been replaced is dropped. No atoms means a null value, which
// empties the name or the parameter slot.
void dv_setvalue(t_bankswindow *x, t_symbol *column, t_rowref row, long ac, t_atom *av)
{
    const long r = row_of(x, row);
    if (r >= 0)
        set_value(x, r, column_of(column), ac > 0 ? atom_getsym(av) : nullptr);
}

void dv_clue(t_bankswindow *, t_symbol *column, t_symbol **category, t_symbol **key)
{
    *category = sym("paramswindow");
    // The eight parameter columns share one clue.
    *key = column_of(column) > 0 ? sym("param") : column;
}

void dv_cellclue(t_bankswindow *x, t_symbol *column, t_rowref, t_symbol **category, t_symbol **key)
{
    dv_clue(x, column, category, key);
}

void refresh(t_bankswindow *x);

void dv_selectedrow(t_bankswindow *x, t_rowref)
{
    refresh(x);
}

void dv_unselected(t_bankswindow *x)
{
    refresh(x);
}

// Column names must be ones column_of understands, and the message names must match those
// registered in banks_window_init. On failure x->dv stays null, which the other functions test
// for.
void make_table(t_bankswindow *x)
{
    t_object *dv = tooltable_newdataview(&x->ob, true);
    x->dv = dv;
    if (!dv)
        return;
    for (long n = 0; n < k_columns; ++n) {
        char name[16];
        // For n = 0 the format is "bankname", which has no conversion, so the extra argument is
        // ignored.
        std::snprintf(name, sizeof name, n ? "param%ld" : "bankname", n);
        t_object *col = jdataview_addcolumn(dv, sym(name), nullptr, 0);
        jcolumn_setlabel(col, n ? sym(std::to_string(n).c_str()) : gensym_tr("Name"));
        jcolumn_setmaxwidth(col, 9999);
        jcolumn_setwidth(col, 100);
        jcolumn_setdraggable(col, 0);
        jcolumn_setrowcomponentmsg(col, sym("banks_rowcomponent"));
        jcolumn_setvaluemsg(col, sym("banks_setvalue"), nullptr, nullptr);
        jcolumn_setcelltextcolormsg(col, sym("getcelltextcolor"));
        jcolumn_setcellcluemsg(col, sym("cellclue"));
    }
}

class BanksWindow : public juce::DocumentWindow
{
  public:
    BanksWindow(const juce::String &title, t_bankswindow *x)
        : juce::DocumentWindow(title, juce::Colours::white, juce::DocumentWindow::closeButton), m_x(x)
    {
        setUsingNativeTitleBar(true);
        // The window takes ownership of the table component and sizes itself to it; setBounds
        // below comes later so that the remembered bounds win.
        setContentOwned(new BanksTable(x), true);
        setResizable(true, false);
        setBounds(s_rect);
    }
    void closeButtonPressed() override
    {
        s_rect = getBounds();
        setVisible(false);
        // Freeing the object deletes this window, which must not happen inside the window's own
        // callback, so it is only hidden now and freed from the queue. The plus turns the lambda
        // into the plain function pointer that fn needs.
        defer_low(&m_x->ob, fn(+[](t_bankswindow *w, t_symbol *, long, t_atom *) { object_free(w); }),
                  nullptr, 0, nullptr);
    }
    // The cast holds because the constructor sets a BanksTable as the content and nothing here
    // replaces it.
    BanksTable &content() { return *static_cast<BanksTable *>(getContentComponent()); }

  private:
    t_bankswindow *m_x;
};

// Gives positions in rows, not bank indexes. Selected references that are no longer in rows are
// left out, and the array from the table is freed here.
std::vector<long> selected_rows(t_bankswindow *x)
{
    std::vector<long> out;
    long n = 0;
    t_rowref *rows = x->dv ? jdataview_getselectedrows(x->dv, &n) : nullptr;
    for (long i = 0; rows && i < n; ++i)
        if (const long r = row_of(x, rows[i]); r >= 0)
            out.push_back(r);
    if (rows)
        sysmem_freeptr(rows);
    // In bank order, whatever order the table shows.
    std::sort(out.begin(), out.end());
    return out;
}

void refresh(t_bankswindow *x)
{
    // There is no window while banks_new is still building, or where windows cannot be shown.
    if (x->window)
        x->window->content().refresh();
}

std::vector<long> selected_rows(t_bankswindow *x);

// The table shows the copies again, the first selected place still
// selected; the old copies go once it has let go.
void set_rows(t_bankswindow *x, std::vector<t_param_bank> banks)
{
    // Read before rows changes, because row_of looks the selected references up in it.
    const std::vector<long> selected = selected_rows(x);
    // Until jdataview_clear the table still refers to these records, so they are kept aside and
    // deleted last.
    std::vector<t_param_bank *> old = *x->rows;
    x->rows->clear();
    for (const t_param_bank &b : banks)
        x->rows->push_back(new t_param_bank(b));
    if (x->dv) {
        jdataview_clear(x->dv);
        // The array of record pointers is passed as an array of row references, the cast that
        // bank_of undoes.
        if (!x->rows->empty())
            jdataview_addrows(x->dv, long(x->rows->size()), reinterpret_cast<t_rowref *>(x->rows->data()));
        // The place is kept, not the bank: if row 4 of five was selected and four rows remain,
        // nothing is selected again.
        if (!selected.empty() && selected.front() < long(x->rows->size()))
            jdataview_selectcell(x->dv, nullptr, (*x->rows)[size_t(selected.front())]);
    }
    for (t_param_bank *b : old)
        delete b;
    refresh(x);
}

// Copies by value, so the list can be changed and given to set_rows, which deletes the records it
// came from.
std::vector<t_param_bank> banks_of(t_bankswindow *x)
{
    std::vector<t_param_bank> out;
    for (t_param_bank *b : *x->rows)
        out.push_back(*b);
    return out;
}

// ---------------------------------------------------------------- messages

void banks_addsomerows(t_bankswindow *x, std::vector<t_param_bank> *banks)
{
    // The list replaces all present rows; a null one leaves the table empty.
    set_rows(x, banks ? *banks : std::vector<t_param_bank>{});
}

void banks_clear(t_bankswindow *x)
{
    set_rows(x, {});
}

void banks_newbank(t_bankswindow *x, long index, t_param_bank *record)
{
    if (!record)
        return;
    std::vector<t_param_bank> banks = banks_of(x);
    // The index is clamped: with four rows, 9 becomes 4 and appends, and a negative one becomes 0.
    banks.insert(banks.begin() + std::clamp(index, 0L, long(banks.size())), *record);
    set_rows(x, std::move(banks));
}

void banks_deletebank(t_bankswindow *x, long index)
{
    std::vector<t_param_bank> banks = banks_of(x);
    if (index >= 0 && index < long(banks.size()))
        banks.erase(banks.begin() + index);
    set_rows(x, std::move(banks));
}

// An edit outside the rows is ignored, as is one without a record. The record is copied and stays
// the caller's.
void banks_editbank(t_bankswindow *x, long index, t_param_bank *record)
{
    if (!record || index < 0 || index >= long(x->rows->size()))
        return;
    std::vector<t_param_bank> banks = banks_of(x);
    banks[size_t(index)] = *record;
    set_rows(x, std::move(banks));
}

long banks_updatecommand(t_bankswindow *x, t_symbol *command, long *out)
{
    if (out)
        *out = 1;
    // The state is the return value; *out is 1 whichever command is asked about.
    return command ? command_enabled(x, command->name) : 0;
}

void *banks_getpatcherview(t_bankswindow *x)
{
    // The object answers as its own view, so it receives updatecommand itself.
    return x->window ? x : nullptr;
}

void banks_vis(t_bankswindow *x)
{
    if (x->window) {
        x->window->setVisible(true);
        x->window->toFront(true);
    }
}

// When the hub is freed the window goes with it. The pointer is cleared at once, so later commands
// return early and banks_free does not detach a second time.
t_kiv_err banks_notify(t_bankswindow *x, t_symbol *, t_symbol *msg, t_object *sender, void *)
{
    if (msg == sym("free") && sender == x->hub) {
        object_detach_byptr(&x->ob, x->hub);
        x->hub = nullptr;
        set_rows(x, {});
        if (x->window) {
            s_rect = x->window->getBounds();
            x->window->setVisible(false);
        }
        // Deferred because the object is still handling this notification.
        defer_low(&x->ob, fn(+[](t_bankswindow *w, t_symbol *, long, t_atom *) { object_free(w); }), nullptr,
                  0, nullptr);
    }
    return 0;
}

// Takes the hub as its one object argument; without it nothing is created.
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
    x->rows = new std::vector<t_param_bank *>();
    make_table(x);
    // Where windows cannot be shown the object still keeps its rows and table, so code using
    // x->window must test it.
    if (kiv::canShowWindows()) {
        auto *h = reinterpret_cast<params::t_param_hub *>(hub);
        t_symbol *name = h->owner ? object_attr_getsym(h->owner, sym("name")) : nullptr;
        // The title takes the owner's name, then the device's, then "[unknown]". A name with a
        // space is quoted, so My Patch appears as "My Patch".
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
    // Done last, when rows, table and window are ready for what banks_notify does with them.
    object_attach_byptr_register(&x->ob, hub, sym("nobox"));
    return x;
}

void banks_free(t_bankswindow *x)
{
    if (x->hub)
        object_detach_byptr(&x->ob, x->hub);
    if (x->window)
        s_rect = x->window->getBounds();
    // The window goes first because its view is built on x->dv, then the table, then the records
    // its rows point to.
    delete x->window;
    x->window = nullptr;
    if (x->dv)
        object_free(x->dv);
    for (t_param_bank *b : *x->rows)
        delete b;
    delete x->rows;
}

// The class is checked before the cast, so the functions below accept null or a foreign object and
// return an empty result.
t_bankswindow *as_window(t_object *w)
{
    return w && object_classname(w) == sym("param_banks_window") ? reinterpret_cast<t_bankswindow *>(w)
                                                                 : nullptr;
}

} // namespace

void banks_window_init(void)
{
    // Makes repeated calls harmless: the class is registered once.
    if (s_class)
        return;
    s_class = class_new("param_banks_window", fn(banks_new), fn(banks_free), long(sizeof(t_bankswindow)),
                        nullptr, A_GIMME, 0);
    // A_CANT marks messages with plain C arguments, which cannot be sent as typed atoms.
    class_addmethod(s_class, fn(banks_addsomerows), "addsomerows", A_CANT, 0);
    class_addmethod(s_class, fn(banks_clear), "clear", 0);
    class_addmethod(s_class, fn(banks_newbank), "newbank", A_CANT, 0);
    class_addmethod(s_class, fn(banks_deletebank), "deletebank", A_CANT, 0);
    class_addmethod(s_class, fn(banks_editbank), "editbank", A_CANT, 0);
    class_addmethod(s_class, fn(banks_updatecommand), "updatecommand", A_CANT, 0);
    class_addmethod(s_class, fn(banks_getpatcherview), "getpatcherview", A_CANT, 0);
    class_addmethod(s_class, fn(banks_vis), "vis", 0);
    class_addmethod(s_class, fn(banks_notify), "notify", A_CANT, 0);
    class_addmethod(s_class, fn(dv_getcelltext), "getcelltext", A_CANT, 0);
    class_addmethod(s_class, fn(dv_getcellmenu), "getcellmenu", A_CANT, 0);
    class_addmethod(s_class, fn(dv_getcellvalue), "getcellvalue", A_CANT, 0);
    class_addmethod(s_class, fn(dv_getcelltextcolor), "getcelltextcolor", A_CANT, 0);
    class_addmethod(s_class, fn(dv_rowcomponent), "banks_rowcomponent", A_CANT, 0);
    class_addmethod(s_class, fn(dv_setvalue), "banks_setvalue", A_CANT, 0);
    class_addmethod(s_class, fn(dv_clue), "columnclue", A_CANT, 0);
    class_addmethod(s_class, fn(dv_cellclue), "cellclue", A_CANT, 0);
    class_addmethod(s_class, fn(dv_selectedrow), "selectedrow", A_CANT, 0);
    class_addmethod(s_class, fn(dv_unselected), "unselected", A_CANT, 0);
    class_register(sym("nobox"), s_class);
}

t_object *param_banks_window_of(t_object *hub)
{
    return param_banks_getwindow(hub);
}

// The text as the table shows it, so an unnamed bank gives its numbered name; a place outside the
// table gives an empty string.
std::string param_banks_window_celltext(t_object *window, long row, long column)
{
    t_bankswindow *x = as_window(window);
    if (!x || row < 0 || row >= long(x->rows->size()) || column < 0 || column >= k_columns)
        return {};
    return cell_text(*(*x->rows)[size_t(row)], int(column));
}

// Takes the same path as an edit in the table, with the same range checks, so the hub makes the
// change.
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
    // Converted to Component before it becomes a void pointer, because a base can lie at another
    // address than the window; the caller must cast back to juce::Component.
    return x ? static_cast<juce::Component *>(x->window) : nullptr;
}
