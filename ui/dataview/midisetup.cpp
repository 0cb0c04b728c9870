#include "ui/dataview/midisetup.h"

#include "model/document/patcher_load.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_traverse.h"
#include "console/postseams.h"
#include "objects/objects_seams.h"
#include "ui/dataview/tool_tables.h"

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

juce::String utf8(const std::string &s)
{
    return juce::String::fromUTF8(s.c_str());
}

constexpr int k_offsets = 20;
constexpr int k_letters = 26;

// The unmarked ports of a direction, in the layer's order.
std::vector<t_midiportinfo *> ports_of(long isinput)
{
    std::vector<t_midiportinfo *> out;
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
    bool viewertold;
};

void tell_one(t_telling *t, t_object *o)
{
    if (!o || !zgetfn(o, t->selector))
        return;
    if (o == t->viewer)
        t->viewertold = true;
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
    t_telling t{sym(isinput ? in : out), port, isinput, update, deviceviewer_current(), false};
    patcher_eachdo(tell_patcher, &t);
    // The MIDI Setup window's own list follows the ports even where the
    // walk of the windows does not reach its patcher.
    if (t.viewer && !t.viewertold)
        tell_one(&t, t.viewer);
}

// ---------------------------------------------------------------- the port pop-up

MidiPortMenuChooser s_chooser = nullptr;

int show_portmenu(const std::vector<MidiPortEntry> &entries, int x, int y)
{
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu)
        return 0;
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    int id = 0;
    for (const MidiPortEntry &e : entries) {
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
    int shift = 0;
    if (current && index >= 0)
        shift = int((flags & 1) ? index : index + 1);
    const juce::Point<int> mouse = juce::Desktop::getMousePosition();
    const int x = mouse.x - 50, y = mouse.y - 12 * shift;
    const int chosen = s_chooser ? s_chooser(entries, x, y) : show_portmenu(entries, x, y);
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
    t_object ob;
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
    d->port = port;
    d->viewer = viewer;
    d->direction = isinput;
    // The layer keeps no flags byte of the driver's: no row is styled.
    d->style = 0;
    return d;
}

class DeviceViewerComponent;

struct t_deviceviewer {
    t_jbox b;
    DeviceViewerComponent *component;
    std::vector<t_devdisplay *> *rows[2]; // [0] outputs, [1] inputs
    double rowheight;
};

t_kivclass *s_viewerclass = nullptr;
t_deviceviewer *s_viewer = nullptr;

t_deviceviewer *as_viewer(t_object *o)
{
    return o && object_classname(o) == sym("deviceviewer") ? reinterpret_cast<t_deviceviewer *>(o) : nullptr;
}

t_devdisplay *row_of(t_deviceviewer *x, long isinput, long row)
{
    if (!x)
        return nullptr;
    auto &l = *x->rows[isinput ? 1 : 0];
    return row >= 0 && size_t(row) < l.size() ? l[size_t(row)] : nullptr;
}

bool letter_used(long letter, long isinput)
{
    for (t_midiportinfo *p : ports_of(isinput))
        if (p->abbrev == letter)
            return true;
    return false;
}

std::string cell_text(t_devdisplay *d, long column)
{
    if (!d || !d->port)
        return {};
    t_midiportinfo *p = d->port;
    switch (column) {
    case midicol_name:
        return p->name ? p->name->name : "";
    case midicol_abbrev:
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
        return d->port->offset / 16;
    default:
        return 0;
    }
}

void set_cell_value(t_devdisplay *d, long column, long value)
{
    if (!d || !d->port)
        return;
    t_midiportinfo *p = d->port;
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
        if (value >= 0 && value <= k_letters)
            tell_layer("portabbrev", {atom_of(dir), atom_of(p->name), atom_of(value)});
        break;
    case midicol_offset:
        if (value >= 0 && value < k_offsets)
            tell_layer("portoffset", {atom_of(dir), atom_of(p->name), atom_of(value * 16)});
        break;
    default:
        break;
    }
}

std::vector<std::pair<std::string, bool>> cell_menu(t_devdisplay *d, long column)
{
    std::vector<std::pair<std::string, bool>> out;
    if (!d)
        return out;
    if (column == midicol_abbrev) {
        out.emplace_back("_", true);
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
    const char *label;
    int width, minimum, maximum;
    bool hideable;
};

const ColumnInfo k_columns[] = {{midicol_enable, "On", 40, 21, 50, false},
                                {midicol_mappingenable, "Map", 40, 21, 50, false},
                                {midicol_name, "Name", 180, 50, 280, true},
                                {midicol_abbrev, "Abbrev", 60, 30, 140, true},
                                {midicol_offset, "Offset", 60, 30, 100, false}};

// Rows of the table: the "Inputs" header, its ports, the "Outputs" header,
// its ports.
void fit_to_window(t_deviceviewer *x);

class DeviceViewerComponent : public juce::Component,
                              public juce::TableListBoxModel,
                              private juce::ComponentListener
{
  public:
    ~DeviceViewerComponent() override
    {
        if (window)
            window->removeComponentListener(this);
    }

    // The box fills its window: it follows the window's size.
    void parentHierarchyChanged() override
    {
        juce::Component *top = getTopLevelComponent();
        if (top == window || top == this)
            return;
        if (window)
            window->removeComponentListener(this);
        window = top;
        window->addComponentListener(this);
    }
    void componentMovedOrResized(juce::Component &, bool, bool resized) override
    {
        if (resized)
            fit_to_window(viewer);
    }
    void componentBeingDeleted(juce::Component &c) override
    {
        if (&c == window)
            window = nullptr;
    }

    explicit DeviceViewerComponent(t_deviceviewer *v) : viewer(v), table("MIDI Setup", this)
    {
        table.setRowHeight(juce::jmax(12, int(v->rowheight)));
        table.setColour(juce::ListBox::backgroundColourId,
                        tooltable_colour("inspector_background", juce::Colours::white));
        tooltable_colourheader(table.getHeader());
        for (const ColumnInfo &c : k_columns) {
            int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable;
            if (c.hideable)
                flags |= juce::TableHeaderComponent::appearsOnColumnMenu;
            table.getHeader().addColumn(juce::String::fromUTF8(tr(c.label)), c.id, c.width, c.minimum, c.maximum,
                                        flags);
        }
        addAndMakeVisible(table);
    }

    void resized() override
    {
        table.setBounds(getLocalBounds());
    }

    void refresh()
    {
        table.updateContent();
        table.repaint();
    }

    int getNumRows() override
    {
        return int(2 + viewer->rows[1]->size() + viewer->rows[0]->size());
    }

    // The section and row of a table row; row -1 is the section's header.
    void locate(int tablerow, long &isinput, long &row) const
    {
        const long ins = long(viewer->rows[1]->size());
        if (tablerow <= ins) {
            isinput = 1;
            row = tablerow - 1;
        } else {
            isinput = 0;
            row = tablerow - ins - 2;
        }
    }

    void paintRowBackground(juce::Graphics &g, int tablerow, int width, int height, bool selected) override
    {
        tooltable_paintrow(g, tablerow, selected);
        long isinput = 0, row = 0;
        locate(tablerow, isinput, row);
        if (row >= 0)
            return;
        // A section's header row spans the columns.
        g.setColour(tooltable_colour("kivwindow_posttext", juce::Colours::black));
        g.setFont(juce::Font(fontSize(), juce::Font::bold));
        g.drawText(juce::String::fromUTF8(tr(isinput ? "Inputs" : "Outputs")), 4, 0, width - 8, height,
                   juce::Justification::centredLeft, false);
    }

    float fontSize() const
    {
        return float(juce::jlimit(9.0, 24.0, jbox_get_fontsize(&viewer->b.ob) - 2));
    }

    void paintCell(juce::Graphics &g, int tablerow, int column, int width, int height, bool) override
    {
        long isinput = 0, row = 0;
        locate(tablerow, isinput, row);
        const juce::Colour text = tooltable_colour("kivwindow_posttext", juce::Colours::black);
        const float fontsize = fontSize();
        if (row < 0)
            return;
        t_devdisplay *d = row_of(viewer, isinput, row);
        if (!d)
            return;
        g.setColour(text);
        if (column == midicol_enable || column == midicol_mappingenable) {
            const float side = juce::jmin(14.0f, float(height) - 4);
            const juce::Rectangle<float> box((float(width) - side) / 2 + 6, (float(height) - side) / 2, side,
                                             side);
            g.setColour(juce::Colours::white);
            g.fillRoundedRectangle(box, 2);
            g.setColour(juce::Colour(0xff808080));
            g.drawRoundedRectangle(box, 2, 1);
            if (cell_value(d, column)) {
                juce::Path tick;
                tick.startNewSubPath(box.getX() + side * 0.2f, box.getCentreY());
                tick.lineTo(box.getX() + side * 0.42f, box.getBottom() - side * 0.22f);
                tick.lineTo(box.getRight() - side * 0.18f, box.getY() + side * 0.2f);
                g.setColour(juce::Colour(0xff2a6fc9));
                g.strokePath(tick, juce::PathStrokeType(2));
            }
            return;
        }
        g.setFont(juce::Font(fontsize, d->style ? juce::Font::italic : juce::Font::plain));
        const int indent = column == midicol_name ? 12 : 4;
        g.drawText(utf8(cell_text(d, column)), indent, 0, width - indent - 14, height,
                   juce::Justification::centredLeft, true);
        if (column == midicol_abbrev || column == midicol_offset) {
            // The menu's arrow at the cell's right.
            juce::Path arrow;
            const float ax = float(width) - 12, ay = float(height) / 2 - 2;
            arrow.addTriangle(ax, ay, ax + 7, ay, ax + 3.5f, ay + 4);
            g.setColour(text.withAlpha(0.7f));
            g.fillPath(arrow);
        }
    }

    void cellClicked(int tablerow, int column, const juce::MouseEvent &) override
    {
        long isinput = 0, row = 0;
        locate(tablerow, isinput, row);
        t_devdisplay *d = row_of(viewer, isinput, row);
        if (!d)
            return;
        if (column == midicol_enable || column == midicol_mappingenable) {
            set_cell_value(d, column, !cell_value(d, column));
            return;
        }
        if (column != midicol_abbrev && column != midicol_offset)
            return;
        const auto entries = cell_menu(d, column);
        juce::PopupMenu menu;
        const long current = cell_value(d, column);
        for (size_t i = 0; i < entries.size(); ++i)
            menu.addItem(int(i) + 1, utf8(entries[i].first), entries[i].second, long(i) == current);
        const juce::Rectangle<int> cell =
            table.localAreaToGlobal(table.getCellPosition(column, tablerow, true));
        t_midiportinfo *port = d->port;
        menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea(cell),
                           [isinput, port, column](int chosen) {
                               if (chosen < 1 || !s_viewer)
                                   return;
                               // The row may have gone while the menu was open.
                               auto &l = *s_viewer->rows[isinput ? 1 : 0];
                               for (t_devdisplay *r : l)
                                   if (r->port == port)
                                       return set_cell_value(r, column, chosen - 1);
                           });
    }

  private:
    t_deviceviewer *viewer;
    juce::TableListBox table;
    juce::Component *window = nullptr;
};

// The box's size becomes its view's size less its position.
void fit_to_window(t_deviceviewer *x)
{
    t_object *patcher = nullptr;
    object_obex_lookup(&x->b.ob, sym("#P"), &patcher);
    t_object *view = patcher ? jpatcher_get_firstview(patcher) : nullptr;
    if (!view)
        return;
    t_rect r{}, own{};
    object_attr_get_rect(view, sym("rect"), &r);
    jbox_get_patching_rect(&x->b.ob, &own);
    if (r.width - own.x < 1 || r.height - own.y < 1)
        return;
    own.width = r.width - own.x;
    own.height = r.height - own.y;
    jbox_set_patching_rect(&x->b.ob, &own);
}

void viewer_refresh(t_deviceviewer *x)
{
    if (x && x->component)
        x->component->refresh();
}

void clear_rows(t_deviceviewer *x)
{
    for (auto *l : x->rows) {
        for (t_devdisplay *d : *l)
            object_free(&d->ob);
        l->clear();
    }
}

void fill_rows(t_deviceviewer *x)
{
    clear_rows(x);
    for (long isinput : {1L, 0L})
        for (t_midiportinfo *p : ports_of(isinput))
            if (t_devdisplay *d = devdisplay_new(p, &x->b.ob, isinput))
                x->rows[isinput]->push_back(d);
    viewer_refresh(x);
}

void *deviceviewer_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_viewerclass)
        return nullptr;
    auto *x = static_cast<t_deviceviewer *>(object_alloc(s_viewerclass));
    if (!x)
        return nullptr;
    jbox_new(&x->b, 0, argc, argv);
    x->b.heldobject = &x->b.ob;
    x->component = nullptr;
    x->rows[0] = new std::vector<t_devdisplay *>();
    x->rows[1] = new std::vector<t_devdisplay *>();
    x->rowheight = 18;
    attr_dictionary_process(&x->b.ob, d);
    jbox_ready(&x->b);
    s_viewer = x;
    fill_rows(x);
    return x;
}

void deviceviewer_free(t_deviceviewer *x)
{
    if (s_viewer == x)
        s_viewer = nullptr;
    clear_rows(x);
    delete x->rows[0];
    delete x->rows[1];
    jbox_free(&x->b);
}

void deviceviewer_paint(t_deviceviewer *, t_object *) {}

void deviceviewer_newpatcherview(t_deviceviewer *x, t_object *view)
{
    if (!view || !zgetfn(view, sym("setcontainedcomponent")))
        return;
    auto *c = new DeviceViewerComponent(x);
    c->setVisible(true);
    x->component = c;
    object_method(view, sym("setcontainedcomponent"), x, c);
}

void deviceviewer_freepatcherview(t_deviceviewer *x, t_object *)
{
    x->component = nullptr;
}

void port_update(t_deviceviewer *x, t_midiportinfo *port, long isinput)
{
    for (t_devdisplay *d : *x->rows[isinput ? 1 : 0])
        if (port && d->port && d->port->id == port->id && d->port->name == port->name)
            return viewer_refresh(x);
}

void port_deleted(t_deviceviewer *x, t_midiportinfo *port, long isinput)
{
    auto &l = *x->rows[isinput ? 1 : 0];
    for (size_t i = 0; i < l.size(); ++i)
        if (l[i]->port == port) {
            object_free(&l[i]->ob);
            l.erase(l.begin() + long(i));
            return viewer_refresh(x);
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
    t_object *box;
    t_object *layer; // attached: its port changes and its freeing
};

t_kivclass *s_setupclass = nullptr;
t_midisetup *s_setup = nullptr;
t_rect s_nextrect = {300, 100, 386, 400};

void midisetup_free(t_midisetup *x)
{
    if (s_setup == x)
        s_setup = nullptr;
    if (x->layer)
        object_detach_byptr(&x->ob, x->layer);
    x->layer = nullptr;
    if (x->patcher) {
        object_detach_byptr(&x->ob, x->patcher);
        t_object *p = x->patcher;
        x->patcher = nullptr;
        object_free(p);
    }
}

t_kiv_err midisetup_notify(t_midisetup *x, t_symbol *, t_symbol *msg, t_object *sender, void *)
{
    if (sender == x->patcher && msg == sym("free")) {
        if (t_object *view = jpatcher_get_firstview(x->patcher))
            object_attr_get_rect(view, sym("rect"), &s_nextrect);
        object_detach_byptr(&x->ob, x->patcher);
        x->patcher = nullptr;
        x->box = nullptr;
        if (s_setup == x)
            s_setup = nullptr;
        juce::MessageManager::callAsync([x] { object_free(&x->ob); });
    } else if (msg == sym("sysmidi_changed") && sender == sysmidi_getinstance()) {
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
    x->patcher = nullptr;
    x->box = nullptr;
    x->layer = nullptr;
    char text[1024];
    std::snprintf(text, sizeof text,
                  "@defrect %.6f %.6f %.6f %.6f @title %s @bgcolor %.6f %.6f %.6f %.6f @presentation 0 @noedit 1 "
                  "@toolbarid \"\"",
                  s_nextrect.x, s_nextrect.y, s_nextrect.width, s_nextrect.height,
                  quoted(tr("MIDI Setup")).c_str(), 1.0, 1.0, 1.0, 1.0);
    x->patcher = jpatcher_newwindowpatcher(dictionary_sprintf("%s", text), 1, &x->ob);
    if (!x->patcher) {
        object_free(&x->ob);
        return nullptr;
    }
    if (t_object *layer = sysmidi_getinstance()) {
        if (object_attach_byptr(&x->ob, layer) != 0) {
            object_register_unique(sym("nobox"), symbol_unique(), layer);
            object_attach_byptr(&x->ob, layer);
        }
        x->layer = layer;
    }
    t_dictionary *bd = dictionary_sprintf(
        "@kivclass deviceviewer @patching_rect %.6f %.6f %.6f %.6f @fontname %s \t\t@fontsize 14. "
        "@rowheight 21. @frgba .87 .97 .89 1.0 @brgba 1.0 1.0 1.0 1.0",
        0.0, 0.0, s_nextrect.width, s_nextrect.height, quoted(systemfontname()).c_str());
    x->box = bd ? newobject_fromdictionary(x->patcher, bd) : nullptr;
    if (bd)
        object_free(bd);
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
    defer_low(x, fm(defer_setup), nullptr, 0, nullptr);
    return 0;
}

t_atom_long hook_updateobjects(t_object *, t_midiportinfo *port, void *isinput)
{
    tell_objects("inportupdate", "outportupdate", port, reinterpret_cast<long>(isinput) ? 1 : 0, true);
    return 0;
}

t_atom_long hook_reassignobjects(t_object *, t_midiportinfo *port, void *isinput)
{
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

void init_rowclasses()
{
    if (s_viewerclass)
        return;
    t_kivclass *rc = class_new("devdisplay", nullptr, nullptr, sizeof(t_devdisplay), nullptr, 0, 0);
    class_register(sym("nobox"), rc);
    s_devdisplayclass = rc;
    t_kivclass *c = class_new("deviceviewer", fm(deviceviewer_new), fm(deviceviewer_free),
                              sizeof(t_deviceviewer), nullptr, A_GIMME, 0);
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
    class_addattr(c, attr_offset_new("rowheight", sym("float64"), 0, nullptr, nullptr,
                                     long(offsetof(t_deviceviewer, rowheight))));
    class_attr_addattr_parse(c, "patching_rect", "default", sym("float64"), 0, "0. 0. 200. 200.");
    class_register(sym("box"), c);
    s_viewerclass = c;
}

} // namespace

// ---------------------------------------------------------------- the port menus

std::vector<MidiPortEntry> sysmidi_portmenu(long flags, t_midiportinfo *current, long isinput)
{
    std::vector<MidiPortEntry> out;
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
    return x ? new DeviceViewerComponent(x) : nullptr;
}

long deviceviewer_rowcount(t_object *viewer, long isinput)
{
    t_deviceviewer *x = as_viewer(viewer);
    return x ? long(x->rows[isinput ? 1 : 0]->size()) : 0;
}

t_midiportinfo *deviceviewer_rowport(t_object *viewer, long isinput, long row)
{
    t_devdisplay *d = row_of(as_viewer(viewer), isinput, row);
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
    static const t_objects_midimenu_services menus = {menu_dialog, sysmidi_listportitems};
    objects_midimenu_services_set(&menus);
    if (t_object *kiv = sym("kiv")->thing)
        class_replacemethod(object_class(kiv), fm(kiv_midisetup), "midisetup", A_GIMME, 0);
    t_kivclass *c = class_findbyname(sym("nobox"), sym("sysmidi"));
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
        out.push_back(sym(((current ? "" : "!") + all).c_str()));
        out.push_back(sym("-"));
    }
    for (t_midiportinfo *p : ports) {
        const char *name = sysmidi_getportname_decorated(p)->name;
        out.push_back(p == current ? sym((std::string("!") + name).c_str()) : sym(name));
    }
    auto **block = static_cast<t_symbol **>(sysmem_newptr(long(out.size() * sizeof(t_symbol *))));
    if (!block)
        return;
    std::copy(out.begin(), out.end(), block);
    *items = block;
    *count = long(out.size());
}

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
    if (s_setup && s_viewer)
        viewer_refresh(s_viewer);
}

} // extern "C"
