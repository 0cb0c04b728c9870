/*
 * Shows an object's attributes as sections of editable rows, and runs the controllers that own
 * such an inspector and its window. InspectorComponent answers the table from the jinspector and
 * writes edits back through it; changes return through heard, which queues one later update. A
 * controller owns its jinspector and its window: controller_inspect swaps both inspector and
 * component when other objects are to be shown, and controller_free saves a single object's state
 * before it takes them down. s_current is the controller that follows a selection, singles() those
 * tied to one object. Closing is deferred, so controller_close checks alive first.
 */
#include "ui/dataview/InspectorWindow.h"
#include "ui/dataview/InspectorToolbarComponent.h"

#include "graphics/jgraphics_juce.h"
#include "kiv_atoms.h"
#include "kiv_attrdecl.h"
#include "kiv_attributes.h"
#include "kiv_fontpanel.h"
#include "kiv_jbox.h"
#include "kiv_jpatchline.h"
#include "kiv_preferences.h"
#include "kiv_registry.h"
#include "kiv_sched.h"
#include "model/boxes/jbox_quickref.h"
#include "ui/dataview/attreditor_drag.h"
#include "ui/dataview/attribute_tools.h"
#include "ui/dataview/jdataview_internal.h"
#include "ui/windows/KivTopLevelWindow.h"
#include "ui/windows/has_display.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Turns null into an empty string, so optional texts such as a tooltip's description can be passed
// straight in.
juce::String utf8(const char *s)
{
    return juce::String::fromUTF8(s ? s : "");
}

juce::Colour colour(const t_jrgba &c)
{
    return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

// Asked for again at each call and not kept, so a repaint picks up the colours as they are then.
t_jinspector_colors colours_of(t_jinspector *x)
{
    t_jinspector_colors c{};
    jinspector_colors(x, &c);
    return c;
}

// The interface font has no downward triangle: the all-attributes tab's
// name is shown without it, with room for the triangle drawn over the tab.
const juce::String k_triangle = juce::String::fromUTF8("\u25be");

// A name such as "All" followed by a space and the triangle comes out as "All" and four spaces,
// where paintOverChildren draws its own triangle. Other names pass unchanged.
juce::String tab_label(t_jinspector *x, long index)
{
    const juce::String name = utf8(jinspector_viewname(x, index)->name);
    return name.endsWith(k_triangle) ? name.dropLastCharacters(k_triangle.length()).trimEnd() + "    " : name;
}

// text starts as null, which utf8 shows as an empty cell if the attribute gives no text.
juce::String value_text(t_attreditor *row)
{
    long size = 0;
    char *text = nullptr;
    object_attr_gettext(objectlist_getfirst(row->list), row->name, &size, &text);
    return utf8(text);
}

// A value cell: shows the first object's value as text and edits it on a
// double click; what the attribute's type refuses leaves the old value.
class ValueLabel : public juce::Label
{
  public:
    ValueLabel() : juce::Label("value")
    {
        // The arguments are single click, double click, and whether losing the focus discards the
        // edit. With the last one false, clicking elsewhere commits the typed text.
        setEditable(false, true, false);
        setColour(juce::Label::textColourId, juce::Colours::black);
        setColour(juce::Label::textWhenEditingColourId, juce::Colours::black);
        setColour(juce::Label::backgroundWhenEditingColourId, juce::Colours::white);
        // JUCE calls this when an edit has changed the text. The value is set back below with
        // dontSendNotification, because a notifying setText would call this handler again.
        onTextChange = [this] {
            if (row)
                jinspector_value_settext(row->inspector, row, getText().toRawUTF8());
            // The cell shows what the object holds now, taken or not.
            if (row)
                setText(value_text(row), juce::dontSendNotification);
        };
    }
    // Borrowed from the inspector. refreshComponentForSectionCell points it at another row when
    // JUCE reuses the cell, and null means that there is nothing to show or edit.
    t_attreditor *row = nullptr;

    // A colour shows as its swatch, not as four numbers; a double click
    // still edits it as text.
    void paint(juce::Graphics &g) override
    {
        juce::Colour c;
        if (isBeingEdited() || !colour_of(c)) {
            juce::Label::paint(g);
            return;
        }
        // At most 48 wide and 4 in from either side: a cell 100 wide gets a swatch of 48, one 40
        // wide gets 40 - 8 = 32.
        const juce::Rectangle<float> swatch = getLocalBounds()
                                                  .toFloat()
                                                  .reduced(4.0f, 3.0f)
                                                  .withWidth(std::min(48.0f, float(getWidth()) - 8.0f));
        if (!c.isOpaque())
            g.fillCheckerBoard(swatch, 6.0f, 6.0f, juce::Colours::white, juce::Colours::lightgrey);
        g.setColour(c);
        g.fillRect(swatch);
        g.setColour(juce::Colours::grey);
        g.drawRect(swatch, 1.0f);
    }

  private:
    // Writes out only when it returns true. The attribute must have the "rgba" editor type and
    // hold three or four numbers: 1 0 0 gives opaque red, 1 0 0 0.5 the same red at half alpha,
    // and two numbers give false, so the cell falls back to text.
    bool colour_of(juce::Colour &out) const
    {
        t_object *o = row ? objectlist_getfirst(row->list) : nullptr;
        if (!o || object_attr_geteditortype(o, row->name) != gensym("rgba"))
            return false;
        long n = 0;
        t_atom *av = nullptr;
        object_attr_getvalueof(o, row->name, &n, &av);
        const bool ok = (n == 3 || n == 4) && av;
        if (ok)
            out = juce::Colour::fromFloatRGBA(float(atom_getfloat(av)), float(atom_getfloat(av + 1)),
                                              float(atom_getfloat(av + 2)),
                                              n == 4 ? float(atom_getfloat(av + 3)) : 1.0f);
        // The atoms were handed over by object_attr_getvalueof, so they are released here whether
        // or not they made a colour, and after the last read of them.
        sysmem_freeptr(av);
        return ok;
    }
};

} // namespace

// The order matters. The tab and the search text are set from the inspector before their handlers
// could report them as a user's change, jinspector_show runs before the columns are read from the
// data view, and setSize comes once the children and columns exist, because it calls resized,
// which places them and fits the columns.
InspectorComponent::InspectorComponent(t_jinspector *x) : inspector(x)
{
    for (long i = 0; i < 4; i++)
        tabs.addTab(tab_label(inspector, i), juce::Colour(0xffe4e4e6), int(i));
    // The four tabs are views 0 to 3. A higher viewindex has no tab of its own, so the last tab,
    // all attributes, stands for it; the false keeps this from being announced as a change.
    tabs.setCurrentTabIndex(int(inspector->viewindex < 4 ? inspector->viewindex : 3), false);
    tabs.addChangeListener(this);
    // A click on the all-attributes tab while it is current opens its menu.
    tabs.addMouseListener(this, true);
    addAndMakeVisible(tabs);
    search.setTextToShowWhenEmpty(utf8(str_tr("Search")), juce::Colours::grey);
    search.setText(utf8(inspector->searchtext->name), juce::dontSendNotification);
    // A controller that has a "searchtext" method gets the text first, since a single object's
    // inspector runs its search through singleinspector_performsearch. Without one the inspector
    // is told directly.
    search.onTextChange = [this] {
        t_symbol *text = sym(search.getText().toRawUTF8());
        if (inspector->controller && zgetfn(inspector->controller, sym("searchtext")))
            object_method(inspector->controller, sym("searchtext"), text);
        else
            jinspector_setsearchtext(inspector, text);
    };
    addAndMakeVisible(search);
    // The table's columns are the inspector's data view's, as it shows them
    // (the raw names only with its "attrvisible" on).
    jinspector_show(inspector);
    auto &header = table.getHeader();
    t_jdataview *dv = jdataview_cast(inspector->dataview);
    for (auto [name, id] : {std::pair{"attrname", k_attrname}, {"name", k_name}, {"value", k_value}}) {
        t_jcolumn *c = dv ? jcolumn_cast(jdataview_getnamedcolumn(inspector->dataview, sym(name))) : nullptr;
        if (!c)
            continue;
        int flags = juce::TableHeaderComponent::notSortable;
        if (c->hideable)
            flags |= juce::TableHeaderComponent::appearsOnColumnMenu;
        header.addColumn(utf8(c->label ? c->label->name : name), id, int(c->width), int(c->minwidth),
                         int(c->maxwidth), flags);
        header.setColumnVisible(id, c->visible);
    }
    header.setStretchToFitActive(dv && dv->autosizerightcolumn);
    header.addListener(this);
    table.setHeaderHeight(dv ? int(dv->headerheight) : 0);
    addAndMakeVisible(table);
    jinspector_setlistener(inspector, &InspectorComponent::heard, this);
    jinspector_settextfn(inspector, &InspectorComponent::text);
    setSize(300, 400);
    table.updateContent();
}

// The inspector can outlive this component: controller_inspect frees the old one after its
// component is replaced, and controller_free deletes the window first. Its two callbacks hold this
// as their context, so they are cleared here, and a queued update is cancelled before the members
// go.
InspectorComponent::~InspectorComponent()
{
    cancelPendingUpdate();
    table.getHeader().removeListener(this);
    if (inspector) {
        jinspector_settextfn(inspector, nullptr);
        jinspector_setlistener(inspector, nullptr, nullptr);
        jinspector_sections_seen(inspector);
    }
    attreditor_dragitem_free(dragItem);
}

// Offers the first of the dragged rows and ignores the rest. The drag item is made at the first
// drag, reused for later ones and released in the destructor. An empty result means that JUCE
// starts no drag.
juce::String InspectorComponent::getSectionDragSourceDescription(void *section,
                                                                 const juce::SparseSet<int> &rows)
{
    if (rows.isEmpty() || emptied)
        return {};
    t_attreditor *row = jinspector_section_row(section, rows[0]);
    if (!row)
        return {};
    if (!dragItem)
        dragItem = attreditor_dragitem_new(inspector);
    return attreditor_dragtext(dragItem, row);
}

// ctx is the component given to jinspector_setlistener. Several changes heard before the message
// loop runs again lead to one handleAsyncUpdate.
void InspectorComponent::heard(void *ctx, t_symbol *what, t_attreditor *)
{
    auto *self = static_cast<InspectorComponent *>(ctx);
    if (what == sym("free"))
        self->emptied = true;
    // The change may come from inside a cell's own edit: the table is
    // brought up to date after it.
    self->triggerAsyncUpdate();
}

// Answers 1 when a value cell is being edited with part of its text highlighted, and 0 otherwise.
// "copy" also copies that text; another request just learns that there is a text selection.
long InspectorComponent::text(void *ctx, t_symbol *what)
{
    auto *self = static_cast<InspectorComponent *>(ctx);
    for (int r = 0, n = self->table.getNumRows(); r < n; r++) {
        auto *l = dynamic_cast<ValueLabel *>(self->table.getCellComponent(k_value, r));
        juce::TextEditor *editor = l ? l->getCurrentTextEditor() : nullptr;
        if (!editor || editor->getHighlightedRegion().isEmpty())
            continue;
        if (what == sym("copy"))
            editor->copy();
        return 1;
    }
    return 0;
}

// A column the user widens keeps its width in the data view.
void InspectorComponent::tableColumnsResized(juce::TableHeaderComponent *header)
{
    t_jdataview *dv = jdataview_cast(inspector->dataview);
    if (!dv)
        return;
    // Hidden columns are passed over, and c->width is written only where it differs from the
    // header's width.
    for (auto [name, id] : {std::pair{"attrname", k_attrname}, {"name", k_name}, {"value", k_value}})
        if (t_jcolumn *c = jcolumn_cast(jdataview_getnamedcolumn(inspector->dataview, sym(name))))
            if (header->isColumnVisible(id) && header->getColumnWidth(id) != c->width)
                c->width = header->getColumnWidth(id);
}

// updateContent comes first, so that the row numbers in the loop match the sections as they are
// now. Rows scrolled out of view have no cell component and are passed over; they get their text
// when JUCE asks for their cell again. A cell being edited keeps what the user has typed.
void InspectorComponent::handleAsyncUpdate()
{
    table.updateContent();
    jinspector_sections_seen(inspector);
    for (int r = 0, n = table.getNumRows(); r < n; r++) {
        void *section = nullptr;
        int index = 0;
        bool header = false;
        table.rowToSectionAndRow(r, &section, index, header);
        if (auto *l = dynamic_cast<ValueLabel *>(table.getCellComponent(k_value, r));
            l && !header && !l->isBeingEdited())
            l->setText(value_text(jinspector_section_row(section, index)), juce::dontSendNotification);
    }
    // A request to scroll is served once: it is cleared before the table moves, so the next update
    // does not jump back to the section.
    if (void *section = inspector->scrollto) {
        inspector->scrollto = nullptr;
        table.scrollToSectionHeader(section);
    }
    // With the inspected objects gone the window takes the general name in place of the one it had
    // from them.
    if (emptied)
        if (auto *w = findParentComponentOfClass<juce::DocumentWindow>())
            w->setName(utf8(str_tr("inspector")));
    repaint();
}

void InspectorComponent::changeListenerCallback(juce::ChangeBroadcaster *)
{
    // A single object's inspector keeps the category it is changed to.
    t_object *controller = inspector->controller;
    if (controller && zgetfn(controller, sym("change_category")))
        object_method(controller, sym("change_category"),
                      jinspector_viewname(inspector, tabs.getCurrentTabIndex()));
    else
        jinspector_selectview(inspector, tabs.getCurrentTabIndex());
}

// Noted at the press, because by the release the click itself may have made the tab current. The
// first click on the tab therefore just selects it, and the next one opens its menu.
void InspectorComponent::mouseDown(const juce::MouseEvent &e)
{
    allTabWasCurrent = e.eventComponent == tabs.getTabButton(3) && tabs.getCurrentTabIndex() == 3;
}

// Opens the menu if the button is released over the same tab it was pressed on. The tab's
// rectangle is stored in screen coordinates before jinspector_tabdrag is called, so that it is
// there for that call.
void InspectorComponent::mouseUp(const juce::MouseEvent &e)
{
    auto *all = tabs.getTabButton(3);
    if (!allTabWasCurrent || e.eventComponent != all || !all->getLocalBounds().contains(e.getPosition()))
        return;
    allTabWasCurrent = false;
    const juce::Rectangle<int> r = all->getScreenBounds();
    inspector->tabrect =
        t_rect{double(r.getX()), double(r.getY()), double(r.getWidth()), double(r.getHeight())};
    jinspector_tabdrag(inspector, nullptr, jinspector_allname(), 0);
}

// At the starting size of 300 by 400 the search strip takes 26, leaving 300 by 374 for
// inspector_layout. That layout counts from 0, 0, so place adds the corner of the remaining area:
// a tab strip at y 0 lands at 26.
void InspectorComponent::resized()
{
    auto r = getLocalBounds();
    // The search bar heads the window; the tabs and the rows share the rest
    // as an inspector window's boxes are laid out.
    search.setBounds(r.removeFromTop(26).reduced(4, 2));
    t_rect body{}, tab{};
    inspector_layout(r.getWidth(), r.getHeight(), 30, &body, nullptr, &tab, nullptr);
    auto place = [&r](const t_rect &p) {
        return juce::Rectangle<int>(r.getX() + int(p.x), r.getY() + int(p.y), int(p.width), int(p.height));
    };
    tabs.setBounds(place(tab));
    table.setBounds(place(body));
    // Uses the visible width, which leaves out the vertical scroll bar, so the last column is not
    // hidden beneath it.
    table.getHeader().resizeAllColumnsToFit(table.getVisibleContentWidth());
}

void InspectorComponent::paint(juce::Graphics &g)
{
    g.fillAll(juce::Colour(0xffe4e4e6));
}

// Drawn over the children because the tab button paints itself after paint has run. The triangle
// is 8 wide and 5 high and begins 16 from the button's right edge: with that edge at 200 and the
// middle at 40 it spans x 184 to 192 and y 38 to 43.
void InspectorComponent::paintOverChildren(juce::Graphics &g)
{
    juce::TabBarButton *all = tabs.getTabButton(3);
    if (!all || !utf8(jinspector_viewname(inspector, 3)->name).endsWith(k_triangle))
        return;
    const juce::Rectangle<float> b = getLocalArea(all, all->getLocalBounds()).toFloat();
    const float x = b.getRight() - 16, y = b.getCentreY() - 2;
    juce::Path triangle;
    triangle.addTriangle(x, y, x + 8, y, x + 4, y + 5);
    g.setColour(all->findColour(juce::TabbedButtonBar::tabTextColourId).withAlpha(0.8f));
    g.fillPath(triangle);
}

// Finds a cell through the table's live components, so an attribute whose row is scrolled out of
// view or in a closed section gives null. Names are compared as symbol pointers, and the first
// match wins.
juce::Label *InspectorComponent::valueEditor(t_symbol *name)
{
    for (int r = 0, n = table.getNumRows(); r < n; r++)
        if (auto *l = dynamic_cast<ValueLabel *>(table.getCellComponent(k_value, r));
            l && l->row && l->row->name == name)
            return l;
    return nullptr;
}

int InspectorComponent::getNumSections()
{
    return int(jinspector_sectioncount(inspector));
}

void *InspectorComponent::getSectionAtIndex(int i)
{
    return jinspector_sectionatindex(inspector, i);
}

bool InspectorComponent::isSectionOpen(void *s)
{
    return jinspector_section_isopen(s);
}

void InspectorComponent::sectionSetOpen(void *s, bool open)
{
    jinspector_section_setopen(s, open);
}

int InspectorComponent::getNumRowsForSection(void *s)
{
    return int(jinspector_section_rowcount(s));
}

juce::String InspectorComponent::getSectionHeaderName(void *s)
{
    return utf8(jinspector_section_title(s)->name);
}

// A category named by an SVG file shows that drawing beside its title.
juce::Image InspectorComponent::getSectionHeaderIcon(void *s)
{
    t_symbol *category = jinspector_section_category(s);
    if (!category || !std::strstr(category->name, ".svg"))
        return {};
    t_jsurface *icon = nullptr;
    jinspector_svgicon_getcached(category, &icon);
    return icon ? jgraphics_image_from_surface(icon) : juce::Image();
}

juce::Font InspectorComponent::getSectionHeaderFont(void *)
{
    return juce::Font(15.0f, juce::Font::bold);
}

// Paints the two name columns; the value column is left to the ValueLabel that
// refreshComponentForSectionCell supplies. The raw attribute name goes in one, the label in the
// other.
void InspectorComponent::paintSectionCell(juce::Graphics &g, void *s, int index, int columnId, int width,
                                          int height, bool)
{
    t_attreditor *row = jinspector_section_row(s, index);
    if (!row || (columnId != k_name && columnId != k_attrname))
        return;

    g.setColour(juce::Colours::black);
    g.setFont(juce::Font(13.0f));
    t_symbol *text =
        columnId == k_attrname ? row->name : object_attr_getlabel(objectlist_getfirst(row->list), row->name);
    // Indented by 20 with 2 left free on the right, hence width - 22: a column 120 wide leaves 98
    // for the text, and a longer one ends in an ellipsis.
    g.drawText(utf8(text->name), 20, 0, width - 22, height, juce::Justification::centredLeft, true);
}

void InspectorComponent::paintSectionRowBackground(juce::Graphics &g, void *s, int index, int, int,
                                                   bool selected)
{
    g.fillAll(getSectionItemBackgroundColour(s, index, selected));
}

// Must return or delete what it is given, since the table drops its own hold on existing. A
// component of another kind fails the cast and is replaced, and a reused ValueLabel is given its
// new row before its text is read, or it would show and edit the previous row's attribute.
juce::Component *InspectorComponent::refreshComponentForSectionCell(void *s, int index, int columnId, bool,
                                                                    juce::Component *existing)
{
    if (columnId != k_value) {
        delete existing;
        return nullptr;
    }
    auto *l = dynamic_cast<ValueLabel *>(existing);
    if (!l) {
        delete existing;
        l = new ValueLabel;
    }
    l->row = jinspector_section_row(s, index);
    // The component's id is the raw attribute name, so a cell can be found by it.
    l->setComponentID(l->row ? juce::String::fromUTF8(l->row->name->name) : juce::String());
    if (l->row && !l->isBeingEdited())
        l->setText(value_text(l->row), juce::dontSendNotification);
    return l;
}

// inspector->selected is what inspectorcontroller_makeselectedattr reads later, so a click keeps
// it in step with the row the user sees.
void InspectorComponent::sectionCellClicked(void *s, int index, int, const juce::MouseEvent &)
{
    inspector->selected = jinspector_section_row(s, index);
}

// Reads as label, raw name in brackets, then the digest, or the description when there is no
// digest. Missing texts come out empty through utf8.
juce::String InspectorComponent::getSectionCellTooltip(void *s, int index, int)
{
    t_attreditor *row = jinspector_section_row(s, index);
    if (!row)
        return {};
    char *name = nullptr, *description = nullptr, *digest = nullptr;
    attreditor_cluefromobjref(row, &name, &description, &digest);
    return utf8(name) + " (" + utf8(row->name->name) + "): " + utf8(digest ? digest : description);
}

// Fills the space around the rows with the colour that even rows have.
void InspectorComponent::paintBackground(juce::Graphics &g, int, int, int, int)
{
    g.fillAll(colour(colours_of(inspector).rowcolor1));
}

// Opens the text editor of the selected row. Nothing happens when that row has no live cell.
void InspectorComponent::returnKeyPressedInSection(void *s, int index)
{
    if (t_attreditor *row = jinspector_section_row(s, index))
        if (juce::Label *l = valueEditor(row->name))
            l->showEditor();
}

juce::Colour InspectorComponent::getSectionHeaderBackgroundColour(void *, bool)
{
    return colour(colours_of(inspector).headerbgcolor);
}

juce::Colour InspectorComponent::getSectionHeaderTextColour(void *, bool)
{
    return colour(colours_of(inspector).headertextcolor);
}

// The stripes follow the index within a section, so a section's first item starts again with
// rowcolor1 and its second has rowcolor2. Selection overrides both.
juce::Colour InspectorComponent::getSectionItemBackgroundColour(void *, int index, bool selected)
{
    const t_jinspector_colors c = colours_of(inspector);
    if (selected)
        return colour(c.selectcolor);
    return colour(index % 2 ? c.rowcolor2 : c.rowcolor1);
}

// A line at the top alone, so two closed sections in a row are parted by one line and not two.
void InspectorComponent::getSectionHeaderOutline(bool &top, bool &bottom)
{
    top = true;
    bottom = false;
}

juce::Colour InspectorComponent::getSectionHeaderOutlineColour(void *, bool)
{
    return colour(colours_of(inspector).headerlinecolor);
}

void InspectorComponent::selectedRowsChangedInSection(void *s, int index)
{
    inspector->selected = jinspector_section_row(s, index);
}

// Clearing it makes inspectorcontroller_makeselectedattr return null until a row is selected
// again.
void InspectorComponent::allRowsUnselected()
{
    inspector->selected = nullptr;
}

// ---------------------------------------------------------------- the controllers

namespace
{

struct InspectorWindow;

// The patcher's inspector (kind 0: one window that follows the selection of
// the active patcher view) and a single object's (kind 1: one window per
// inspected object, its category and search kept with the object).
typedef struct _inspectorcontroller {
    // Has to stay the first member: controller_cast reinterprets a t_object pointer as a pointer
    // to this whole struct.
    t_object ob;
    // The inspector and the window are owned by the controller and released in controller_free.
    // view and client are not owned: the controller is attached to them and clears the pointer
    // when they report "free".
    t_jinspector *inspector;
    InspectorWindow *window;
    t_object *view; // followed: its selection is what is inspected
    long kind;
    t_object *client;   // a single object's inspector: the inspected object
    t_symbol *category; // its current category (a tab's or a category's name)
    t_symbol *title;    // set by the client's owner, else the objects' name
    t_symbol *fontname;
    double fontsize;
    long fontface;
    t_symbol *toolbarid; // the client's answer, named for its window's toolbar
    char listening;      // attached to the global receiver
} t_inspectorcontroller;

t_kivclass *s_controller = nullptr;
t_kivclass *s_single = nullptr;
// The one controller that follows a selection, or null. controller_new frees the previous one
// before it sets this.
t_inspectorcontroller *s_current = nullptr;

// Open controllers of single objects: single_make adds to the list and controller_free removes.
// Being a local static, it is built at first use.
std::vector<t_inspectorcontroller *> &singles()
{
    static std::vector<t_inspectorcontroller *> s;
    return s;
}

// A controller whose client has ended has a null client until its deferred close runs, so it is no
// longer found under the old pointer.
t_inspectorcontroller *single_of(t_object *client)
{
    for (t_inspectorcontroller *x : singles())
        if (x->client == client)
            return x;
    return nullptr;
}

// Compares the pointer with the known controllers and does not read through it, so it can be asked
// about a controller that has been freed in the meantime.
bool alive(t_inspectorcontroller *x)
{
    return x && (x == s_current || std::find(singles().begin(), singles().end(), x) != singles().end());
}

// The object bound to the symbol "kiv", or null while nothing is bound to it, so callers test the
// result.
t_object *kiv_receiver()
{
    return sym("kiv")->thing;
}

void controller_checkselection(t_inspectorcontroller *x);

struct InspectorWindow : kiv::KivTopLevelWindow, juce::AsyncUpdater {
    InspectorWindow(const juce::String &title, t_inspectorcontroller *owner)
        : kiv::KivTopLevelWindow(title), controller(owner)
    {
        // The window takes ownership of the component; the false keeps the window's size from
        // following the component's.
        setContentOwned(new InspectorComponent(owner->inspector), false);
        setResizable(true, false);
    }
    ~InspectorWindow() override { cancelPendingUpdate(); }
    // The toolbar the inspected object's id names, along the bottom under
    // the inspector; none when it names no toolbar with commands.
    void setToolbar(t_symbol *id, t_object *client)
    {
        auto bar = std::make_unique<InspectorToolbarComponent>(id, client);
        if (!bar->hasCommands())
            return;
        // Taken before the toolbar is set, because getContentComponentBorder answers 34 more at
        // the bottom from then on. Setting the same content bounds again makes the window taller
        // by that much, where the inspector would otherwise lose the height.
        const juce::Rectangle<int> content = getContentScreenBounds();
        toolbar = std::move(bar);
        // Named on juce::Component because ResizableWindow has its own addAndMakeVisible in debug
        // builds, meant to catch children added beside the content component.
        juce::Component::addAndMakeVisible(*toolbar);
        if (isOnDesktop())
            setContentScreenBounds(content);
        resized();
    }
    InspectorToolbarComponent *getToolbar() const { return toolbar.get(); }
    // Reserves the strip's height below the content, which the base class then lays out above it.
    // resized must use the base class's border to find the strip's place.
    juce::BorderSize<int> getContentComponentBorder() override
    {
        juce::BorderSize<int> b = kiv::KivTopLevelWindow::getContentComponentBorder();
        if (toolbar)
            b.setBottom(b.getBottom() + InspectorToolbarComponent::thickness);
        return b;
    }
    // Puts the strip in the gap between the content and the frame. In a window 500 high with a
    // base bottom border of 4, it starts at 500 - 4 - 34 = 462 and ends at 496, where the frame
    // begins.
    void resized() override
    {
        kiv::KivTopLevelWindow::resized();
        if (!toolbar)
            return;
        const juce::BorderSize<int> b = kiv::KivTopLevelWindow::getContentComponentBorder();
        toolbar->setBounds(b.getLeft(), getHeight() - b.getBottom() - InspectorToolbarComponent::thickness,
                           getWidth() - b.getLeftAndRight(), InspectorToolbarComponent::thickness);
    }
    // The object's answers may change while the window is in front.
    void activeWindowStatusChanged() override
    {
        kiv::KivTopLevelWindow::activeWindowStatusChanged();
        if (toolbar)
            toolbar->refresh();
    }
    // A selection changes inside the canvas's own event: the inspector
    // follows it afterwards.
    void handleAsyncUpdate() override { controller_checkselection(controller); }
    // Null when the window has no content or content of another type, so callers test it.
    InspectorComponent *component() const
    {
        return dynamic_cast<InspectorComponent *>(getContentComponent());
    }
    // Ctrl+W closes the inspector itself: the menus' Close belongs to the
    // patcher windows and would reach the document behind it.
    bool keyPressed(const juce::KeyPress &key) override
    {
        // isCommandDown means Ctrl on Windows and Linux and Cmd on macOS. Combinations with Shift
        // are passed on to the base class.
        const bool command = key.getModifiers().isCommandDown() && !key.getModifiers().isShiftDown();
        const int code = juce::CharacterFunctions::toUpperCase(juce::juce_wchar(key.getKeyCode()));
        if (command && code == 'W') {
            closeButtonPressed();
            return true;
        }
        // Copy and paste work on the selected row's attribute (a cell being
        // edited takes them itself, as text).
        if (InspectorComponent *c = component();
            command && c && c->inspector && (code == 'C' || code == 'V')) {
            if (code == 'C')
                jinspector_copy(c->inspector);
            else
                jinspector_paste(c->inspector);
            return true;
        }
        return kiv::KivTopLevelWindow::keyPressed(key);
    }
    t_inspectorcontroller *controller;
    std::unique_ptr<InspectorToolbarComponent> toolbar;
};

// The cast drops the parameter types, so nothing checks a function's signature against the way it
// is called. When changing one, compare it with its registration and with the object_method or
// defer_low calls that reach it.
template <class F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// The free method of both classes. The state and the window's rectangle are saved first, while
// client, inspector and window still exist; then the controller leaves the list and detaches
// itself. The window is deleted before the inspector, because the destructor of its component
// still calls into the inspector.
void controller_free(t_inspectorcontroller *x)
{
    if (s_current == x)
        s_current = nullptr;
    if (x->kind == 1) {
        singleinspector_cachestate(&x->ob);
        if (x->window && x->client) {
            // Saves the content's rectangle and not the window's, since controller_show applies it
            // as content bounds. With the window's rectangle, the inspector would grow by its
            // frame each time it was reopened.
            const juce::Rectangle<int> b = x->window->getContentComponent()
                                               ? x->window->getContentComponent()->getScreenBounds()
                                               : x->window->getScreenBounds();
            t_rect r{double(b.getX()), double(b.getY()), double(b.getWidth()), double(b.getHeight())};
            singleinspector_saveclientrect(x->client, &r);
        }
        auto &all = singles();
        // From here alive answers false for this controller, so a close still waiting in the queue
        // does nothing.
        all.erase(std::remove(all.begin(), all.end(), x), all.end());
        if (x->client)
            object_detach_byptr(&x->ob, x->client);
        x->client = nullptr;
    }
    if (x->listening)
        if (t_object *kiv = kiv_receiver())
            object_detach_byptr(&x->ob, kiv);
    x->listening = 0;
    if (x->view)
        object_detach_byptr(&x->ob, x->view);
    x->view = nullptr;
    delete x->window;
    x->window = nullptr;
    if (x->inspector)
        object_free(x->inspector);
    x->inspector = nullptr;
}

// Deferred from the window's close button or the client's end; a controller
// replaced or closed meanwhile is gone already.
void controller_close(t_inspectorcontroller *x)
{
    if (alive(x))
        object_free(x);
}

// The window's title: what one object inspected alone names it by its
// "inspector_title" (the colour editor's "Interface Colors"), else the
// objects' name.
t_symbol *window_title(t_objectlist *list, bool boxes)
{
    if (list && list->count == 1 &&
        zgetfn(static_cast<t_object *>(list->objects[0]), sym("inspector_title"))) {
        t_symbol *title = nullptr;
        object_method(static_cast<t_object *>(list->objects[0]), sym("inspector_title"), &title);
        if (title && *title->name)
            return title;
    }
    return jinspector_title(list, boxes);
}

// The inspector of these objects in place of the one shown.
void controller_inspect(t_inspectorcontroller *x, long n, t_object **objects)
{
    t_objectlist *list = objectlist_new(n, objects);
    t_jinspector *old = x->inspector;
    x->inspector = jinspector_new(list, &x->ob);
    if (old) {
        // The user's tab and search stay while the selection changes.
        x->inspector->searchtext = old->searchtext;
        x->inspector->viewname = old->viewname;
        jinspector_selectview(x->inspector, old->viewindex);
    }
    jinspector_customize(x->inspector);
    const bool boxes = class_is_box(object_class(objects[0])) != 0;
    // A title set on the controller wins over the one derived from the objects.
    t_symbol *title = x->title ? x->title : window_title(list, boxes);
    objectlist_free(list);
    if (x->window) {
        // The old component listens to the old inspector: it goes first.
        x->window->setContentOwned(new InspectorComponent(x->inspector), false);
        x->window->setName(utf8(title->name));
    }
    if (old)
        object_free(old);
}

std::vector<t_object *> selection_of(t_object *view)
{
    return inspectorcontroller_selection(view);
}

// A view whose patcher is being freed: its window may still come forward or
// report its selection on the way out, and nothing of it is inspected.
bool going(t_object *view)
{
    t_object *patcher = view ? patcherview_get_patcher(view) : nullptr;
    long freed = 0;
    if (patcher && zgetfn(patcher, sym("getfreed")))
        object_method(patcher, sym("getfreed"), &freed);
    return freed != 0;
}

// Does nothing without a view, for a view on its way out, or for one that
// inspectorcontroller_isuserpatcherview refuses. If the same objects are inspected already, the
// inspector is left as it is, so its rows are not rebuilt for nothing.
void controller_checkselection(t_inspectorcontroller *x)
{
    if (!x || !x->view || going(x->view) || !inspectorcontroller_isuserpatcherview(&x->ob, x->view))
        return;
    std::vector<t_object *> objects = selection_of(x->view);
    if (objects.empty())
        return;
    t_objectlist *now = x->inspector ? x->inspector->list : nullptr;
    std::vector<void *> values(objects.begin(), objects.end());
    if (now && objectlist_matchlist(now, long(values.size()), values.data()))
        return;
    controller_inspect(x, long(objects.size()), objects.data());
}

// data is the attribute object that comes with "attr_modified". Null gives null, which matches
// none of the names compared with it.
t_symbol *attr_name(void *data)
{
    return data ? static_cast<t_symbol *>(object_method(static_cast<t_object *>(data), sym("getname")))
                : nullptr;
}

// The patcher view a window shows (the current tab's in a tabbed window),
// or none for a window that shows no patcher (the inspector's own).
t_object *view_of_window(t_object *window)
{
    if (!window || !zgetfn(window, sym("getassoc")))
        return nullptr;
    auto *v = static_cast<t_object *>(object_method(window, sym("getassoc")));
    if (v && zgetfn(v, sym("currenttabpatcherview"))) {
        t_object *tab = nullptr;
        object_method(v, sym("currenttabpatcherview"), &tab);
        if (tab)
            v = tab;
    }
    // Having a "selectedboxes" attribute is what counts as a patcher view here, the same test
    // controller_new makes.
    return v && object_attr_get(v, sym("selectedboxes")) ? v : nullptr;
}

// Sorts by sender: the global receiver for the controller that follows a selection, the client for
// a single object's, then the followed view. The first two return at the end of their branch, so a
// message is handled once.
void controller_notify(t_inspectorcontroller *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    t_object *kiv = kiv_receiver();
    // (A single object's inspector of the global receiver hears it as its
    // client, below.)
    if (x->kind == 0 && sender && sender == kiv) {
        // The window brought forward shows another patcher: follow it.
        if (msg == sym("attr_modified") && attr_name(data) == sym("activewindow"))
            if (t_object *v = view_of_window(object_attr_getobj(kiv, sym("activewindow")));
                v && v != x->view && !going(v)) {
                t_atom a;
                atom_setobj(&a, v);
                inspectorcontroller_setactiveview(&x->ob, nullptr, 1, &a);
            }
        return;
    }
    if (x->kind == 1 && sender == x->client) {
        if (msg == sym("free")) {
            // Freeing the controller is put off until this notification is over. With client
            // already cleared, controller_free neither saves a state nor detaches from an object
            // that is gone.
            object_detach_byptr(&x->ob, x->client);
            x->client = nullptr;
            defer_low(x, meth(controller_close), nullptr, 0, nullptr);
        } else if (msg == sym("attr_modified") && x->inspector) {
            // Redraws when singleinspector_fontupdate answers 1, which is for the general font
            // names and not for the client's own font attributes.
            if (t_symbol *name = attr_name(data); name && singleinspector_fontupdate(&x->ob, name))
                jinspector_redrawattribute(x->inspector, name);
        }
        return;
    }
    if (sender != x->view)
        return;
    // The window stays open without a view, and selection checks do nothing until
    // inspectorcontroller_setactiveview supplies another one.
    if (msg == sym("free")) {
        object_detach_byptr(&x->ob, x->view);
        x->view = nullptr;
    } else if (msg == sym("attr_modified") && data && x->window) {
        if (attr_name(data) == sym("selectedboxes"))
            x->window->triggerAsyncUpdate();
    }
}

void *controller_fontview(t_inspectorcontroller *x)
{
    return x->view;
}

// The window of a controller's inspector, placed at r and shown in front.
void controller_show(t_inspectorcontroller *x, const t_rect &r, t_symbol *title)
{
    x->window = new InspectorWindow(utf8(title->name), x);
    x->window->setContentScreenBounds({int(r.x), int(r.y), int(r.width), int(r.height)});
    x->window->setToolbar(x->toolbarid, x->client);
    x->window->onCloseRequest = [x] { defer_low(x, meth(controller_close), nullptr, 0, nullptr); };
    x->window->setVisible(true);
    x->window->toFront(true);
}

// Made with a patcher view, whose selection (or patcher) it inspects and
// follows; the controller open before it closes, so that one inspector
// window follows the latest ask.
void *controller_new(t_symbol *, long argc, t_atom *argv)
{
    t_object *first =
        argc > 0 && atom_gettype(argv) == A_OBJ ? static_cast<t_object *>(atom_getobj(argv)) : nullptr;
    if (!first)
        return nullptr;
    // A view's selection, followed; or one object of its own (the colour
    // editor as the "Interface Colors" window), with no view to follow.
    t_object *view = object_attr_get(first, sym("selectedboxes")) ? first : nullptr;
    std::vector<t_object *> objects = view ? selection_of(view) : std::vector<t_object *>{first};
    if (objects.empty())
        return nullptr;
    if (s_current)
        object_free(s_current);
    auto *x = static_cast<t_inspectorcontroller *>(object_alloc(s_controller));
    if (!x)
        return nullptr;
    s_current = x;
    x->view = view;
    if (view)
        object_attach_byptr_register(&x->ob, view, sym("nobox"));
    // The patcher's inspector follows the patcher window brought forward.
    if (t_object *kiv = kiv_receiver();
        view && kiv && object_attach_byptr_register(&x->ob, kiv, sym("nobox")) == 0)
        x->listening = 1;
    controller_inspect(x, long(objects.size()), objects.data());
    // Without a display the controller still works, with an inspector and no window; the other
    // functions therefore test window before using it.
    if (!kiv::canShowWindows())
        return x;
    t_rect r{};
    singleinspector_getclientrect(objects[0], &r);
    // Beside the window it was asked from, so that it does not cover the
    // boxes a user goes on selecting there.
    if (auto *from = juce::TopLevelWindow::getActiveTopLevelWindow()) {
        const juce::Rectangle<int> b = from->getScreenBounds();
        const juce::Rectangle<int> area = juce::Desktop::getInstance().getDisplays().getTotalBounds(true);
        if (b.getRight() + 8 + r.width <= area.getRight())
            r.x = b.getRight() + 8, r.y = b.getY();
        else if (b.getX() - 8 - r.width >= area.getX())
            r.x = b.getX() - 8 - r.width, r.y = b.getY();
    }
    const bool boxes = class_is_box(object_class(objects[0])) != 0;
    controller_show(x, r, window_title(x->inspector->list, boxes));
    return x;
}

// ---------------------------------------------------------------- a single object's inspector

void single_getcommontabname(t_inspectorcontroller *x, t_symbol **name)
{
    if (!name)
        return;
    *name = nullptr;
    if (x->client && zgetfn(x->client, sym("inspector_getcommontabname")))
        object_method(x->client, sym("inspector_getcommontabname"), name);
    if (!*name)
        *name = gensym(str_tr("Color"));
}

void single_getcommontabfiltermethod(t_inspectorcontroller *x, method *m)
{
    if (!m)
        return;
    *m = nullptr;
    if (x->client && zgetfn(x->client, sym("inspector_getcommontabfiltermethod")))
        object_method(x->client, sym("inspector_getcommontabfiltermethod"), m);
    if (!*m)
        *m = meth(jinspector_color_filter);
}

void single_vis(t_inspectorcontroller *x)
{
    if (x->window) {
        x->window->setVisible(true);
        x->window->toFront(true);
    }
}

// Takes width and height of the content, not of the framed window. Fewer than two values, or one
// that is zero or negative, change nothing; fractions are cut off, so 300.7 becomes 300.
void single_size(t_inspectorcontroller *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 2 || !x->window)
        return;
    const double w = atom_getfloat(argv), h = atom_getfloat(argv + 1);
    if (w > 0 && h > 0 && x->window->getContentComponent())
        x->window->setContentComponentSize(int(w), int(h));
}

// Reports an empty symbol when no title was set, so a reader does not meet a null.
t_kiv_err single_gettitle(t_inspectorcontroller *x, void *, long *argc, t_atom **argv)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) == 0)
        atom_setsym(*argv, x->title ? x->title : sym(""));
    return 0;
}

// Anything but a symbol clears the title, after which controller_inspect derives one from the
// object again. The name of an open window changes at once only for a title that is not empty.
t_kiv_err single_settitle(t_inspectorcontroller *x, void *, long argc, t_atom *argv)
{
    x->title = argc > 0 && atom_gettype(argv) == A_SYM ? atom_getsym(argv) : nullptr;
    if (x->window && x->title && *x->title->name)
        x->window->setName(utf8(x->title->name));
    return 0;
}

// The inspector comes first, because singleinspector_restorestate does nothing without one. The
// toolbar id and the restored tab and search are in place before controller_show, whose new
// component reads them from the inspector as it is built.
void single_open(t_inspectorcontroller *x)
{
    t_object *objects[1] = {x->client};
    controller_inspect(x, 1, objects);
    singleinspector_gettoolbarid(x->client, &x->toolbarid);
    singleinspector_fontupdate(&x->ob, nullptr);
    singleinspector_restorestate(&x->ob);
    if (!kiv::canShowWindows())
        return;
    t_rect r{};
    singleinspector_getclientrect(x->client, &r);
    controller_show(x, r, window_title(x->inspector->list, class_is_box(object_class(x->client)) != 0));
}

// Made with the object to inspect (by pointer, or as one object atom); an
// object that has an inspector already brings that one forward.
void *single_make(t_object *client)
{
    if (!client || !s_single)
        return nullptr;
    if (t_inspectorcontroller *open = single_of(client)) {
        single_vis(open);
        return open;
    }
    auto *x = static_cast<t_inspectorcontroller *>(object_alloc(s_single));
    if (!x)
        return nullptr;
    x->kind = 1;
    x->client = client;
    x->category = sym("");
    x->fontname = sym("");
    x->fontsize = 12;
    // Listed before it opens, so that a request for the same client made meanwhile finds this
    // controller, and alive knows it.
    singles().push_back(x);
    object_attach_byptr_register(&x->ob, client, sym("nobox"));
    single_open(x);
    return x;
}

void *single_new(t_object *client)
{
    return single_make(client);
}

void *single_new_typed(t_symbol *, long argc, t_atom *argv)
{
    return single_make(argc > 0 && atom_gettype(argv) == A_OBJ ? static_cast<t_object *>(atom_getobj(argv))
                                                               : nullptr);
}

// The gate for functions that take a plain t_object: null or an object of another class gives
// null, and both controller classes share the one struct.
t_inspectorcontroller *controller_cast(t_object *x)
{
    return x && (object_class(x) == s_controller || object_class(x) == s_single)
               ? reinterpret_cast<t_inspectorcontroller *>(x)
               : nullptr;
}

} // namespace

// Can be called repeatedly: s_controller doubles as the mark that both classes are registered.
void inspectorcontroller_initclass(void)
{
    if (s_controller)
        return;
    jinspector_initclass();
    s_controller = class_new("inspectorcontroller", meth(controller_new), meth(controller_free),
                             sizeof(t_inspectorcontroller), nullptr, A_GIMME, 0);
    class_addmethod(s_controller, meth(controller_notify), "notify", A_CANT, 0);
    class_addmethod(s_controller, meth(inspectorcontroller_setactiveview), "setactiveview", A_CANT, 0);
    class_addmethod(s_controller, meth(inspectorcontroller_searchtext), "searchtext", A_CANT, 0);
    class_addmethod(s_controller, meth(controller_fontview), "getfontview", A_CANT, 0);
    class_register(sym("nobox"), s_controller);

    s_single = class_new("singleinspector", meth(single_new), meth(controller_free),
                         sizeof(t_inspectorcontroller), nullptr, A_CANT, 0);
    // single_new takes the client as a bare pointer, while this wrapper serves callers that pass
    // it as an atom. Both end in single_make.
    class_addtypedwrapper(s_single, meth(single_new_typed), "new", A_GIMME, 0);
    class_addmethod(s_single, meth(controller_notify), "notify", A_CANT, 0);
    class_addmethod(s_single, meth(inspectorcontroller_searchtext), "searchtext", A_CANT, 0);
    class_addmethod(s_single, meth(singleinspector_change_category), "change_category", A_CANT, 0);
    class_addmethod(s_single, meth(single_getcommontabname), "getcommontabname", A_CANT, 0);
    class_addmethod(s_single, meth(single_getcommontabfiltermethod), "getcommontabfiltermethod", A_CANT, 0);
    class_addmethod(s_single, meth(controller_fontview), "getfontview", A_CANT, 0);
    class_addmethod(s_single, meth(single_vis), "vis", 0);
    class_addmethod(s_single, meth(single_size), "size", A_GIMME, 0);
    // The three font fields are handed over as byte offsets into the struct, so their types must
    // not change without regard to the font panel.
    fontpanel_clientwindow_initclass(s_single, long(offsetof(t_inspectorcontroller, fontname)),
                                     long(offsetof(t_inspectorcontroller, fontsize)),
                                     long(offsetof(t_inspectorcontroller, fontface)));
    t_object *title = attribute_new("title", sym("symbol"), 0, meth(single_gettitle), meth(single_settitle));
    class_addattr(s_single, title);
    class_register(sym("nobox"), s_single);
}

void inspectorcontroller_closeall(void)
{
    if (s_current)
        object_free(s_current);
    // Freeing a controller removes it from this list through controller_free, which is why the
    // loop takes the last one until none is left and does not iterate.
    while (!singles().empty())
        object_free(singles().back());
}

juce::Component *inspectorcontroller_current(void)
{
    return s_current ? s_current->window : nullptr;
}

juce::Component *singleinspector_window(t_object *client)
{
    t_inspectorcontroller *x = single_of(client);
    return x ? x->window : nullptr;
}

t_object *singleinspector_of(t_object *client)
{
    t_inspectorcontroller *x = single_of(client);
    return x ? &x->ob : nullptr;
}

// Gives the selected boxes, or the view's patcher alone when none is selected, so clearing the
// selection brings up the patcher's own attributes. Atoms that hold no object are skipped. The
// result is empty only for a null view or for a view with neither boxes nor a patcher.
std::vector<t_object *> inspectorcontroller_selection(t_object *view)
{
    std::vector<t_object *> objects;
    if (!view)
        return objects;
    long n = 0;
    t_atom *av = nullptr;
    object_attr_getvalueof(view, gensym("selectedboxes"), &n, &av);
    for (long i = 0; i < n; i++)
        if (atom_gettype(av + i) == A_OBJ && atom_getobj(av + i))
            objects.push_back(static_cast<t_object *>(atom_getobj(av + i)));
    sysmem_freeptr(av);
    if (objects.empty())
        if (t_object *patcher = patcherview_get_patcher(view))
            objects.push_back(patcher);
    return objects;
}

// Moves the controller from its old view to the new one and inspects what is selected there. A
// null view is allowed: the controller then follows nothing and keeps showing what it has.
void inspectorcontroller_setactiveview(t_object *controller, void *, long argc, t_atom *argv)
{
    t_inspectorcontroller *x = controller_cast(controller);
    if (!x)
        return;
    t_object *view =
        argc > 0 && atom_gettype(argv) == A_OBJ ? static_cast<t_object *>(atom_getobj(argv)) : nullptr;
    if (x->view)
        object_detach_byptr(&x->ob, x->view);
    x->view = view;
    // Registered if it was not, so that its going reaches the controller
    // (a console window's controller is followed as well as patcher views).
    if (view)
        object_attach_byptr_register(&x->ob, view, sym("nobox"));
    controller_checkselection(x);
}

void inspectorcontroller_searchtext(t_object *controller, t_symbol *text)
{
    t_inspectorcontroller *x = controller_cast(controller);
    if (!x || !x->inspector)
        return;
    if (x->kind == 1) {
        singleinspector_performsearch(controller, text);
        return;
    }
    jinspector_setsearchtext(x->inspector, text);
}

t_object *inspectorcontroller_getview(t_object *controller)
{
    t_inspectorcontroller *x = controller_cast(controller);
    return x ? x->view : nullptr;
}

t_jinspector *inspectorcontroller_getinspector(t_object *controller)
{
    t_inspectorcontroller *x = controller_cast(controller);
    return x ? x->inspector : nullptr;
}

void inspectorcontroller_checkselection(t_object *controller, long force)
{
    t_inspectorcontroller *x = controller_cast(controller);
    if (!x)
        return;
    // Unforced, the comparison in controller_checkselection applies, and the same selection leaves
    // the inspector untouched.
    if (!force)
        return controller_checkselection(x);
    // Forced: read again even when the same objects are selected, so that
    // rows of attributes added since show.
    if (!x->view || going(x->view) || !inspectorcontroller_isuserpatcherview(&x->ob, x->view))
        return;
    std::vector<t_object *> objects = selection_of(x->view);
    if (!objects.empty())
        controller_inspect(x, long(objects.size()), objects.data());
}

// Registers the classes on first use, then goes through controller_new, so the inspector that was
// open for another view is closed. The two numbers are ignored.
t_object *inspectorcontroller_open(t_object *patcherview, long, long)
{
    if (!patcherview)
        return nullptr;
    inspectorcontroller_initclass();
    t_atom a;
    atom_setobj(&a, patcherview);
    return static_cast<t_object *>(object_new_typed(sym("nobox"), sym("inspectorcontroller"), 1, &a));
}

// Needs a selected row, a followed view, and a box as the first inspected object; a patcher's
// attributes or a single object's inspector give null.
t_object *inspectorcontroller_makeselectedattr(t_object *controller)
{
    t_inspectorcontroller *x = controller_cast(controller);
    t_jinspector *in = x ? x->inspector : nullptr;
    t_object *box = in && in->list ? objectlist_getfirst(in->list) : nullptr;
    if (!box || !in->selected || !in->selected->name || !x->view || !class_is_box(object_class(box)))
        return nullptr;
    return jbox_quickref_makeobject(box, x->view, 0, in->selected->name);
}

// The new text is stored before the category is selected, so that the selection works with it. The
// two disclosure calls stand around this change and have to keep their order. With no category
// stored, the fourth view is searched.
void singleinspector_performsearch(t_object *controller, t_symbol *text)
{
    t_inspectorcontroller *x = controller_cast(controller);
    if (!x || !x->inspector)
        return;
    jinspector_updatedisclosurestates(x->inspector);
    x->inspector->searchtext = text ? text : sym("");
    jinspector_selectcategory(
        x->inspector, x->category && *x->category->name ? x->category : jinspector_viewname(x->inspector, 3));
    jinspector_restoredisclosurestates(x->inspector);
}

void singleinspector_gettoolbarid(t_object *client, t_symbol **id)
{
    if (!id)
        return;
    *id = sym("\"\"");
    if (client && zgetfn(client, sym("inspector_toolbarid")))
        object_method(client, sym("inspector_toolbarid"), id);
}

// index starts at 4, meaning that no tab has this name. A category equal to the third view's name
// gives index 2 and tab 2; one that names no view leaves 4 and shows tab 3. The tab is changed
// without a notification, or changeListenerCallback would send the tab's name back as a new
// category.
void singleinspector_setcategory(t_object *controller, t_symbol *category)
{
    t_inspectorcontroller *x = controller_cast(controller);
    if (!x || !x->inspector || !category)
        return;
    // The tab of that name, or the all-attributes tab for a category.
    long index = 4;
    for (long i = 0; i < 4; i++)
        if (jinspector_viewname(x->inspector, i) == category)
            index = i;
    x->category = category;
    jinspector_selectcategory(x->inspector, category);
    if (x->window)
        if (InspectorComponent *c = x->window->component())
            c->tabs.setCurrentTabIndex(int(index < 4 ? index : 3), false);
}

// What a click on a tab arrives at. The tabs are left alone, since the change came from them; the
// category is stored so that singleinspector_cachestate can save it.
void singleinspector_change_category(t_object *controller, t_symbol *category)
{
    t_inspectorcontroller *x = controller_cast(controller);
    if (!x || !x->inspector || !category)
        return;
    jinspector_updatedisclosurestates(x->inspector);
    x->category = category;
    object_method(&x->inspector->ob, sym("selectcategory"), category);
    jinspector_restoredisclosurestates(x->inspector);
}

// Changes just what the field shows. No notification is sent, so the search does not run again.
void singleinspector_setsearchbartext(t_object *controller, t_symbol *text)
{
    t_inspectorcontroller *x = controller_cast(controller);
    if (x && x->window)
        if (InspectorComponent *c = x->window->component())
            c->search.setText(utf8(text ? text->name : ""), juce::dontSendNotification);
}

namespace
{
void setsearchbartext_deferred(t_object *controller, t_symbol *text, long, t_atom *)
{
    if (alive(controller_cast(controller)))
        singleinspector_setsearchbartext(controller, text);
}

// The states of clients without registration data (the global receiver's
// preferences); never freed, as the saved rectangles.
std::unordered_map<t_object *, t_dictionary *> &unregistered_states()
{
    static std::unordered_map<t_object *, t_dictionary *> s;
    return s;
}

// The state a client's inspector left, kept with the client.
t_dictionary *saved_state(t_object *client)
{
    t_object *d = nullptr;
    if (object_obex_lookup(client, sym("inspectorstate"), &d) == 0 && d)
        return reinterpret_cast<t_dictionary *>(d);
    auto it = unregistered_states().find(client);
    return it == unregistered_states().end() ? nullptr : it->second;
}

void save_state(t_object *client, t_dictionary *d)
{
    if (object_obex_store(client, sym("inspectorstate"), reinterpret_cast<t_object *>(d)) == 0)
        return;
    // The map holds one state per client: a new client starts with a null slot, and an earlier
    // state is freed before it is replaced.
    t_dictionary *&slot = unregistered_states()[client];
    if (slot)
        object_free(slot);
    slot = d;
}
} // namespace

void singleinspector_restorestate(t_object *controller)
{
    t_inspectorcontroller *x = controller_cast(controller);
    if (!x || !x->client || !x->inspector)
        return;
    if (t_dictionary *d = saved_state(x->client)) {
        t_symbol *category = nullptr, *filter = nullptr;
        if (dictionary_getsym(d, sym("tabcategory"), &category) == 0 && category)
            x->category = category;
        // A saved search takes precedence, and performsearch picks up the category assigned just
        // above. The search field is filled later because single_open calls this before the window
        // exists; by then the deferred call finds the field.
        if (dictionary_getsym(d, sym("filtertext"), &filter) == 0 && filter && *filter->name) {
            singleinspector_performsearch(controller, filter);
            defer_low(controller, meth(setsearchbartext_deferred), filter, 0, nullptr);
            jinspector_restorecachestate(x->inspector, d);
            return;
        }
        if (category) {
            singleinspector_setcategory(controller, category);
            jinspector_restorecachestate(x->inspector, d);
            return;
        }
        // A state with neither search text nor category still restores the rest and goes on to the
        // fourth tab, as a client without a saved state does.
        jinspector_restorecachestate(x->inspector, d);
    }
    // The fourth tab, every attribute.
    singleinspector_setcategory(controller, jinspector_viewname(x->inspector, 3));
}

// The category is stored under the key that singleinspector_restorestate reads. The client and the
// inspector must still be there, which is why controller_free calls this before it clears them.
void singleinspector_cachestate(t_object *controller)
{
    t_inspectorcontroller *x = controller_cast(controller);
    if (!x || !x->client || !x->inspector)
        return;
    t_dictionary *d = jinspector_getcachestate(x->inspector);
    if (!d)
        return;
    dictionary_appendsym(d, sym("tabcategory"), x->category ? x->category : sym(""));
    save_state(x->client, d);
}

// Copies the client's font into the controller and passes it to the font panel. A null changed
// reads everything and answers 0. If the client names its font attribute "textfont", a change of
// "textfont" refreshes and answers 0, a change of "fontname" refreshes and answers 1, and a change
// of "color" answers 0 with nothing read.
long singleinspector_fontupdate(t_object *controller, t_symbol *changed)
{
    t_inspectorcontroller *x = controller_cast(controller);
    if (!x)
        return 0;
    t_symbol *name = nullptr, *size = nullptr, *face = nullptr;
    if (x->client && zgetfn(x->client, sym("inspector_fontattr")))
        object_method(x->client, sym("inspector_fontattr"), &name, &size, &face);
    long answer = 0;
    if (changed && changed != name && changed != size && changed != face) {
        if (changed != sym("fontname") && changed != sym("fontsize") && changed != sym("fontface"))
            return 0;
        answer = 1;
    }
    // An attribute the client did not name leaves its field as it was, so size stays at the 12
    // that single_make set.
    if (name)
        x->fontname = object_attr_getsym(x->client, name);
    if (size)
        x->fontsize = object_attr_getfloat(x->client, size);
    if (face)
        x->fontface = object_attr_getlong(x->client, face);
    fontpanel_clientwindow_setfontinfo(&x->ob, x->fontname ? x->fontname : sym(""), x->fontface, x->fontsize);
    return answer;
}
