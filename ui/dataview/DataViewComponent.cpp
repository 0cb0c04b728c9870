/*
 * Shows a data view's model as a table of sections and carries changes both ways. The model's
 * changes arrive through methods such as columnsChanged, rowsChanged and selectionChanged, which
 * refill the table; the user's clicks, edits, sorting and column moves go back through the
 * jdataview_ calls. While syncing is set, the header and selection callbacks return at once, so
 * refilling is not taken for the user's work. The model pointer becomes null on detach, after
 * which the table is empty and the methods fall back to defaults. Cells are painted, and one text
 * editor is laid over a cell during an edit.
 */
#include "ui/dataview/DataViewComponent.h"

#include "graphics/jgraphics_juce.h"
#include "ui/dataview/canvas_clue.h"

#include "kiv_atomtext.h"
#include "kiv_jbox.h"
#include "kiv_translation.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <algorithm>

namespace
{

// Shared by all views of the process. When set, they answer at once in place of the pop-up menu
// and the file dialog; an empty function brings the toolkit's own back.
std::function<int(const juce::PopupMenu &, juce::Rectangle<int>)> s_menuchooser;
std::function<juce::String(bool)> s_filechooser;

juce::Colour colour_of(const t_jrgba &c)
{
    return juce_color_from_jrgba(&c);
}

juce::String utf8(const std::string &s)
{
    return juce::String::fromUTF8(s.c_str());
}

// Sections travel through the table as plain pointers. The cast holds because getSectionAtIndex
// hands out t_dvsection pointers and nothing else.
t_dvsection *as_section(void *s)
{
    return static_cast<t_dvsection *>(s);
}

} // namespace

// The chooser gets the finished menu and the cell's rectangle on the screen, and returns an item
// id: the item's index plus one, or 0 for no choice.
void DataViewComponent::setMenuChooser(
    std::function<int(const juce::PopupMenu &, juce::Rectangle<int>)> chooser)
{
    s_menuchooser = std::move(chooser);
}

// The flag is true when a folder is wanted. An empty path returned leaves the cell as it is.
void DataViewComponent::setFileChooser(std::function<juce::String(bool folders)> chooser)
{
    s_filechooser = std::move(chooser);
}

// Painting and clicking both take the button from here, so what is drawn is what can be pressed. A
// cell of 100 by 20 at the origin gives x 78, y 1, 20 wide and 18 high. The rectangle comes by
// value, so cutting it leaves the caller's alone.
juce::Rectangle<int> DataViewComponent::chooserButton(juce::Rectangle<int> cell)
{
    return cell.removeFromRight(24).reduced(2, 1);
}

DataViewComponent::DataViewComponent(t_object *dataview, t_object *view, t_object *owner)
    : model(jdataview_cast(dataview)), patcherview(view), box(owner), table("dataview", this)
{
    // The model reaches its views through this list. The entry must go before the view does, which
    // detach sees to.
    if (model)
        model->components->push_back(this);
    table.getHeader().addListener(this);
    // Passing true brings in the events of nested children as well, so moves over the header and
    // the rows end in mouseMove and mouseExit here.
    table.getHeader().addMouseListener(this, true);
    table.addMouseListener(this, true);
    addAndMakeVisible(table);
    columnsChanged();
    rowsChanged();
}

DataViewComponent::~DataViewComponent()
{
    // The window can outlive this view and would otherwise keep a pointer to a deleted listener.
    if (window)
        window->removeComponentListener(this);
    // reset() clears the pointer before it deletes the editor, so a loss of focus reported during
    // the deletion finds no editor in commitEdit and saves nothing.
    editor.reset();
    table.getHeader().removeListener(this);
    detach();
}

void DataViewComponent::detach()
{
    if (!model)
        return;
    auto &list = *model->components;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // Cleared before updateContent, which then asks for the sections and gets 0, so the table lets
    // go of its rows. An edit still open is dropped unsaved.
    model = nullptr;
    editor.reset();
    table.updateContent();
    repaint();
}

void DataViewComponent::resized()
{
    table.setBounds(getLocalBounds());
    // The argument true counts visible columns only: with all of them hidden there is nothing to
    // stretch.
    if (model && model->autosizerightcolumn && table.getHeader().getNumColumns(true) > 0)
        table.getHeader().resizeAllColumnsToFit(table.getVisibleRowWidth());
}

// An empty list says why, under its column and section headers.
void DataViewComponent::paintOverChildren(juce::Graphics &g)
{
    if (!model || !model->emptytext || !model->emptytext->name[0])
        return;
    int headers = 0;
    for (const t_dvsection *s : *model->sections) {
        if (!s->rows.empty())
            return;
        headers += s->headervisible ? 1 : 0;
    }
    // Places the text 8 pixels below the headers: a header of 20, two visible section headers and
    // a row height of 18 give 20 + 36 + 8 = 64. A negative header height counts as 0.
    const int top = juce::jmax(0, int(model->headerheight)) + headers * int(model->rowheight) + 8;
    g.setColour(juce::Colour::fromFloatRGBA(float(model->headertextcolor.red),
                                            float(model->headertextcolor.green),
                                            float(model->headertextcolor.blue), 0.75f));
    g.setFont(juce::Font(13.0f, juce::Font::italic));
    g.drawFittedText(juce::String::fromUTF8(str_tr(model->emptytext->name)),
                     getLocalBounds().withTrimmedTop(top).reduced(10, 0).withHeight(40),
                     juce::Justification::centredTop, 2);
}

// A view that sizes itself to the right or the bottom follows its window:
// the box becomes the patcher view's size less its position.
void DataViewComponent::parentHierarchyChanged()
{
    // Without a parent the top level is this component itself, which is not followed. The window
    // listened to before is then kept until another replaces it or it is deleted.
    juce::Component *top = getTopLevelComponent();
    if (top == window || top == this)
        return;
    if (window)
        window->removeComponentListener(this);
    window = top;
    window->addComponentListener(this);
}

void DataViewComponent::componentMovedOrResized(juce::Component &, bool, bool resized)
{
    if (resized)
        fitToContainer();
}

void DataViewComponent::componentBeingDeleted(juce::Component &c)
{
    // Forgotten here so that neither the destructor nor a later change of parent calls into a
    // deleted component.
    if (&c == window)
        window = nullptr;
}

void DataViewComponent::fitToContainer()
{
    if (!model || !box || !patcherview || !(model->autosizeright || model->autosizebottom))
        return;
    t_rect view{}, own{};
    object_attr_get_rect(patcherview, gensym("rect"), &view);
    jbox_get_patching_rect(box, &own);
    double width = own.width, height = own.height;
    // The room offered runs from the box's corner to the view's edge: a view 600 wide with the box
    // at x 100 offers 500. Width and height go in as the box's own, so a direction the call does
    // not change keeps its size.
    jdataview_containersizechange(&model->ob, view.width - own.x, view.height - own.y, &width, &height, 0);
    // A result under one pixel or equal to the present size is not written to the box.
    if (width < 1 || height < 1 || (width == own.width && height == own.height))
        return;
    own.width = width;
    own.height = height;
    jbox_set_patching_rect(box, &own);
}

// ---------------------------------------------------------------- the model's changes

void DataViewComponent::columnsChanged()
{
    if (!model)
        return;
    // The setter puts the former value back on every way out, so the flag is right again even when
    // one guarded method runs inside another.
    const juce::ScopedValueSetter<bool> guard(syncing, true);
    juce::TableHeaderComponent &h = table.getHeader();
    h.removeAllColumns();
    for (t_jcolumn *c : *model->columns) {
        int flags = juce::TableHeaderComponent::resizable;
        if (c->visible)
            flags |= juce::TableHeaderComponent::visible;
        if (c->sortable)
            flags |= juce::TableHeaderComponent::sortable;
        if (c->hideable)
            flags |= juce::TableHeaderComponent::appearsOnColumnMenu;
        if (c->draggable)
            flags |= juce::TableHeaderComponent::draggable;
        const char *label = model->showcaptions ? c->label->name : "";
        // The model's id is given to the header and comes back in its callbacks, where columnOf
        // finds the column again. A maximum below the minimum is raised to it: 40 and 20 give 40
        // for both.
        h.addColumn(juce::String::fromUTF8(label), c->id, int(c->width), int(c->minwidth),
                    int(std::max(c->minwidth, c->maxwidth)), flags);
    }
    // The sort mark is set after the columns are in, as it refers to one by id. A name that no
    // longer finds a column sets none.
    if (model->sortcolumn)
        if (t_jcolumn *c = jcolumn_cast(jdataview_getnamedcolumn(&model->ob, model->sortcolumn)))
            h.setSortColumnId(c->id, model->sortfwd != 0);
    h.setStretchToFitActive(model->autosizerightcolumn != 0);
    table.setHeaderHeight(juce::jmax(0, int(model->headerheight)));
    table.setRowHeight(int(model->rowheight));
    table.setMultipleSelectionEnabled(model->multiple != 0);
    table.setWantsKeyboardFocus(model->keyfocusable != 0);
    table.getViewport()->setScrollBarsShown(model->vscroll != 0, model->hscroll != 0);
    h.setColour(juce::TableHeaderComponent::textColourId, colour_of(model->headertextcolor));
    h.setColour(juce::TableHeaderComponent::backgroundColourId, colour_of(model->headerbgcolor));
    h.setColour(juce::TableHeaderComponent::outlineColourId, colour_of(model->headerlinecolor));
    table.setColour(juce::ListBox::backgroundColourId, colour_of(model->rowcolor1));
    table.setOutlineThickness(int(model->borderthickness));
    table.setColour(juce::ListBox::outlineColourId, colour_of(model->bordercolor));
    resized();
    table.updateContent();
    repaint();
}

void DataViewComponent::rowsChanged()
{
    // The edit is dropped unsaved, since the row under it may have moved or gone.
    if (editor)
        commitEdit(false);
    table.updateContent();
    // Runs after updateContent because the selection is set by position in the table, and those
    // positions belong to the new rows.
    selectionChanged();
    table.repaint();
}

void DataViewComponent::repaintAll()
{
    // Colours, heights and column flags are copied into the table by columnsChanged, so a plain
    // repaint would still show the old ones.
    columnsChanged();
}

void DataViewComponent::selectionChanged()
{
    if (!model)
        return;
    const juce::ScopedValueSetter<bool> guard(syncing, true);
    // The model selects by row reference, the table by flat position over all sections. Each
    // reference is looked up in each section; one that is found nowhere, or whose position comes
    // back negative, is left out.
    juce::SparseSet<int> rows;
    for (t_rowref r : *model->selection) {
        for (t_dvsection *s : *model->sections) {
            auto it = std::find(s->rows.begin(), s->rows.end(), r);
            if (it == s->rows.end())
                continue;
            int flat = 0;
            table.sectionAndRowToRow(s, int(it - s->rows.begin()), flat);
            if (flat >= 0)
                rows.addRange({flat, flat + 1});
        }
    }
    // Set without notification, so the table does not report the model's own selection as the
    // user's.
    if (rows != table.getSelectedRows())
        table.setSelectedRows(rows, juce::dontSendNotification);
}

void DataViewComponent::showRow(t_rowref row)
{
    if (!model)
        return;
    // Stops at the first section that holds the row; a row found in none leaves the scroll
    // position alone.
    for (t_dvsection *s : *model->sections) {
        auto it = std::find(s->rows.begin(), s->rows.end(), row);
        if (it != s->rows.end())
            return table.scrollToEnsureSectionRowIsOnscreen(s, int(it - s->rows.begin()));
    }
}

juce::Rectangle<int> DataViewComponent::cellBounds(t_symbol *column, t_rowref row)
{
    if (!model)
        return {};
    // An unknown column does not end the search: the rectangle is then the whole row, as wide as
    // the table. The result is empty when the row is in no section or has no place in the table,
    // which callers test for.
    t_jcolumn *c = jcolumn_cast(jdataview_getnamedcolumn(&model->ob, column));
    for (t_dvsection *s : *model->sections) {
        auto it = std::find(s->rows.begin(), s->rows.end(), row);
        if (it == s->rows.end())
            continue;
        int flat = 0;
        table.sectionAndRowToRow(s, int(it - s->rows.begin()), flat);
        if (flat < 0)
            return {};
        juce::Rectangle<int> r = c ? table.getCellPosition(c->id, flat, true)
                                   : table.getRowPosition(flat, true).withWidth(table.getWidth());
        // The table answers in its own coordinates; moving by its position gives this component's,
        // which repaintCell, the editor and the click tests use.
        return r.translated(table.getX(), table.getY());
    }
    return {};
}

void DataViewComponent::repaintCell(t_symbol *column, t_rowref row)
{
    if (!row) {
        // A column, or all rows: what shows is repainted.
        table.repaint();
        return;
    }
    const juce::Rectangle<int> r = cellBounds(column, row);
    if (!r.isEmpty())
        repaint(r);
}

void DataViewComponent::setScroll(bool vertical, double start)
{
    // Start is in pixels, cut to a whole number, and the other direction keeps its position.
    juce::Viewport *v = table.getViewport();
    if (vertical)
        v->setViewPosition(v->getViewPositionX(), int(start));
    else
        v->setViewPosition(int(start), v->getViewPositionY());
}

void DataViewComponent::getScroll(bool vertical, double values[4])
{
    juce::Viewport *v = table.getViewport();
    juce::Component *content = v->getViewedComponent();
    // The four values are minimum, total, start and visible length in pixels. Content 900 high in
    // a view of 300, scrolled to 120, gives 0, 900, 120 and 300; with no content the total is 0.
    values[0] = 0;
    values[1] = content ? (vertical ? content->getHeight() : content->getWidth()) : 0;
    values[2] = vertical ? v->getViewPositionY() : v->getViewPositionX();
    values[3] = vertical ? v->getViewHeight() : v->getViewWidth();
}

void DataViewComponent::scrollToSection(t_dvsection *section)
{
    table.scrollToSectionHeader(section);
}

// ---------------------------------------------------------------- sections

int DataViewComponent::getNumSections()
{
    return model ? int(model->sections->size()) : 0;
}

// Null stands for an index out of range or a detached view. The methods below that read a section
// accept null and answer closed, hidden, empty or unnamed.
void *DataViewComponent::getSectionAtIndex(int index)
{
    return model && index >= 0 && size_t(index) < model->sections->size() ? (*model->sections)[size_t(index)]
                                                                          : nullptr;
}

bool DataViewComponent::isSectionOpen(void *s)
{
    return s && as_section(s)->open;
}

void DataViewComponent::sectionSetOpen(void *s, bool open)
{
    if (s)
        as_section(s)->open = open;
}

bool DataViewComponent::isSectionHeaderVisible(void *s)
{
    return s && as_section(s)->headervisible;
}

int DataViewComponent::getNumRowsForSection(void *s)
{
    return s ? int(as_section(s)->rows.size()) : 0;
}

juce::String DataViewComponent::getSectionHeaderName(void *s)
{
    return s ? juce::String::fromUTF8(str_tr(as_section(s)->name.c_str())) : juce::String();
}

juce::Image DataViewComponent::getSectionHeaderIcon(void *s)
{
    return s && as_section(s)->icon ? jgraphics_image_from_surface(as_section(s)->icon) : juce::Image();
}

juce::Font DataViewComponent::getSectionHeaderFont(void *)
{
    return cellFont(JCOLUMN_STYLE_BOLD);
}

juce::Colour DataViewComponent::getSectionHeaderBackgroundColour(void *, bool)
{
    return model ? colour_of(model->headerbgcolor) : juce::Colours::lightgrey;
}

juce::Colour DataViewComponent::getSectionHeaderTextColour(void *, bool)
{
    return model ? colour_of(model->headertextcolor) : juce::Colours::black;
}

// The index counts within the section, so the stripes start again with rowcolor1 under each
// header. Selection wins over the stripe.
juce::Colour DataViewComponent::getSectionItemBackgroundColour(void *, int index, bool selected)
{
    if (!model)
        return juce::Colours::white;
    if (selected)
        return colour_of(model->selectcolor);
    return colour_of(index & 1 ? model->rowcolor2 : model->rowcolor1);
}

void DataViewComponent::getSectionHeaderOutline(bool &top, bool &bottom)
{
    // A detached view draws the bottom line and no top line.
    top = model && model->headertop;
    bottom = !model || model->headerbottom;
}

juce::Colour DataViewComponent::getSectionHeaderOutlineColour(void *, bool)
{
    return model ? colour_of(model->headerlinecolor) : juce::Colours::grey;
}

int DataViewComponent::getRowHeight()
{
    return model ? int(model->rowheight) : 20;
}

// Gives the width the model holds, without measuring any text, so auto-sizing brings a column back
// to that width.
int DataViewComponent::getColumnAutoSizeWidthForSection(void *, int columnId)
{
    t_jcolumn *c = columnOf(columnId);
    return c ? int(c->width) : 50;
}

// ---------------------------------------------------------------- cells

t_rowref DataViewComponent::rowAt(void *section, int index) const
{
    // Null for a missing section or an index past its rows, so an index the table still holds from
    // before a change reads nothing outside the list.
    t_dvsection *s = as_section(section);
    return s && index >= 0 && size_t(index) < s->rows.size() ? s->rows[size_t(index)] : nullptr;
}

t_jcolumn *DataViewComponent::columnOf(int columnId) const
{
    // The lookup goes through the model each time, as columns can come and go while the header
    // still holds an id.
    return model ? jcolumn_cast(jdataview_id2column(&model->ob, columnId)) : nullptr;
}

juce::Font DataViewComponent::cellFont(long style) const
{
    const float size = model ? float(model->fontsize) : 11.f;
    int flags = juce::Font::plain;
    if (style & JCOLUMN_STYLE_BOLD)
        flags |= juce::Font::bold;
    if (style & JCOLUMN_STYLE_ITALIC)
        flags |= juce::Font::italic;
    // The named font needs both the system font switched off and a name that is not empty;
    // otherwise the toolkit's default face is used at the same size.
    if (model && !model->usesystemfont && model->fontname && *model->fontname->name)
        return juce::Font(juce::String::fromUTF8(model->fontname->name), size, flags);
    return juce::Font(size, flags);
}

void DataViewComponent::paintSectionRowBackground(juce::Graphics &g, void *section, int index, int, int,
                                                  bool selected)
{
    g.fillAll(getSectionItemBackgroundColour(section, index, selected));
}

void DataViewComponent::paintSectionCell(juce::Graphics &g, void *section, int index, int columnId, int width,
                                         int height, bool)
{
    t_jcolumn *c = columnOf(columnId);
    t_rowref row = rowAt(section, index);
    if (!c || !model)
        return;
    // Separators go first, so the client's painting and the components lie over them.
    // cellseparator draws the right edge alone, drawgrid the bottom edge as well.
    if (model->drawgrid || model->cellseparator) {
        g.setColour(colour_of(model->headerlinecolor));
        g.drawVerticalLine(width - 1, 0.f, float(height));
        if (model->drawgrid)
            g.drawHorizontalLine(height - 1, 0.f, float(width));
    }
    if (c->custompaint) {
        // The drawing context wraps g for this one call and is destroyed whether or not the client
        // painted. When the client reports that it did not, the standard drawing below follows.
        t_jgraphics *jg = jgraphics_create_internal(g, juce::AffineTransform(), width, height);
        t_rect cell{0, 0, double(width), double(height)};
        const bool painted = jg && jdataview_cellpaint(model, c, row, jg, &cell);
        if (jg)
            jgraphics_destroy(jg);
        if (painted)
            return;
    }
    const bool enabled = jdataview_cellenabled(model, c, row);
    long options = 0;
    const long kind = jdataview_cellcomponent(model, c, row, &options);
    t_jrgba text{0, 0, 0, 1};
    jdataview_celltextcolor(model, c, row, &text);
    juce::Colour ink = colour_of(text);
    if (!enabled)
        ink = ink.withMultipliedAlpha(0.4f);
    std::vector<t_atom> value;
    // Level 2 with a spacing of 10 starts the text at 24. Only the text is indented: check boxes,
    // swatches and sliders keep to the full cell.
    const long indent = long(jdataview_cellindent(model, c, row) * c->indentspacing) + 4;
    const juce::Rectangle<float> area(0, 0, float(width), float(height));
    switch (kind) {
    case JCOLUMN_COMPONENT_CHECKBOX: {
        jdataview_cellvalue(model, c, row, value);
        const bool on = !value.empty() && atom_getlong(value.data()) != 0;
        // At most 14 pixels and 4 less than the row: a row of 16 gives a box of 12.
        const float side = juce::jmin(14.f, float(height) - 4);
        const juce::Rectangle<float> box = area.withSizeKeepingCentre(side, side);
        g.setColour(juce::Colours::white.withMultipliedAlpha(enabled ? 1.f : 0.5f));
        g.fillRoundedRectangle(box, 2);
        g.setColour(juce::Colour(0xff808080));
        g.drawRoundedRectangle(box, 2, 1);
        if (on) {
            juce::Path tick;
            tick.startNewSubPath(box.getX() + side * 0.2f, box.getCentreY());
            tick.lineTo(box.getX() + side * 0.42f, box.getBottom() - side * 0.22f);
            tick.lineTo(box.getRight() - side * 0.18f, box.getY() + side * 0.2f);
            g.setColour(juce::Colour(0xff2a6fc9).withMultipliedAlpha(enabled ? 1.f : 0.5f));
            g.strokePath(tick, juce::PathStrokeType(2));
        }
        return;
    }
    case JCOLUMN_COMPONENT_COLOR: {
        jdataview_cellvalue(model, c, row, value);
        // Missing parts keep these defaults, so an empty cell shows opaque black and three values
        // give an opaque colour. Values past the fourth are ignored.
        double v[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < value.size() && i < 4; ++i)
            v[i] = atom_getfloat(&value[i]);
        const juce::Rectangle<float> swatch = area.reduced(4, 3);
        g.setColour(juce_color_from_doubles(v[0], v[1], v[2], v[3]));
        g.fillRect(swatch);
        g.setColour(juce::Colours::grey);
        g.drawRect(swatch, 1);
        return;
    }
    case JCOLUMN_COMPONENT_SLIDER: {
        jdataview_cellvalue(model, c, row, value);
        // Held between 0 and 1 so that the filled part stays inside the track: 1.7 fills it, and
        // an empty cell shows 0.
        const float f = value.empty() ? 0.f : juce::jlimit(0.f, 1.f, float(atom_getfloat(value.data())));
        // Taking half the height less 3 from top and bottom leaves a track 6 pixels high: a row of
        // 20 loses 7 on each side.
        const juce::Rectangle<float> track = area.reduced(4, float(height) / 2 - 3);
        g.setColour(juce::Colours::lightgrey);
        g.fillRoundedRectangle(track, 3);
        g.setColour(ink);
        g.fillRoundedRectangle(track.withWidth(track.getWidth() * f), 3);
        return;
    }
    default:
        break;
    }
    long style = 0, align = 0;
    jdataview_celltextstyle(model, c, row, &style, &align);
    std::string s = jdataview_celltext(model, c, row);
    // The room kept free at the right of the text. It grows to 16 for the menu's arrow and to 28
    // for the chooser's button, which lies in the last 24 pixels, so that text does not run under
    // them.
    int right = 4;
    if (kind == JCOLUMN_COMPONENT_MENU) {
        // The cell's own text comes first; the label of the current item stands in when there is
        // none. The index is checked because current may be negative or past the items.
        if (s.empty()) {
            const t_dvmenu m = jdataview_cellmenu(model, c, row);
            if (m.current >= 0 && size_t(m.current) < m.items.size())
                s = m.items[size_t(m.current)];
        }
        // The menu's arrow at the cell's right.
        juce::Path arrow;
        const float ax = float(width) - 12, ay = float(height) / 2 - 2;
        arrow.addTriangle(ax, ay, ax + 7, ay, ax + 3.5f, ay + 4);
        g.setColour(ink.withMultipliedAlpha(0.7f));
        g.fillPath(arrow);
        right = 16;
    } else if (kind == JCOLUMN_COMPONENT_TEXTEDITOR && (options & JCOLUMN_TEXT_FILECHOOSE) && enabled) {
        // The chooser's button: "..." in a rounded frame.
        const juce::Rectangle<float> b = chooserButton({0, 0, width, height}).toFloat();
        g.setColour(juce::Colour(0xfff0f0f0));
        g.fillRoundedRectangle(b, 3);
        g.setColour(juce::Colour(0xff9a9a9a));
        g.drawRoundedRectangle(b.reduced(0.5f), 3, 1);
        g.setColour(ink);
        g.setFont(cellFont(JCOLUMN_STYLE_PLAIN));
        g.drawText("...", b, juce::Justification::centred, false);
        right = 28;
    }
    g.setColour(ink);
    g.setFont(cellFont(style));
    const juce::Justification just = align == JCOLUMN_ALIGN_CENTER  ? juce::Justification::centred
                                     : align == JCOLUMN_ALIGN_RIGHT ? juce::Justification::centredRight
                                                                    : juce::Justification::centredLeft;
    g.drawText(utf8(s), int(indent), 0, width - int(indent) - right, height, just, true);
}

// The table hands over the old component with the call, so it is deleted here, and the null
// returned says that the cell has none.
juce::Component *DataViewComponent::refreshComponentForSectionCell(void *, int, int, bool,
                                                                   juce::Component *existing)
{
    // Every cell is painted; an edit places its own editor over the cell.
    delete existing;
    return nullptr;
}

void DataViewComponent::sectionCellClicked(void *section, int index, int columnId, const juce::MouseEvent &e)
{
    t_jcolumn *c = columnOf(columnId);
    t_rowref row = rowAt(section, index);
    // Clicks on a disabled cell change nothing. A text cell takes a single click on its chooser
    // button only; editing it starts with a double click or the return key.
    if (!c || !model || !jdataview_cellenabled(model, c, row))
        return;
    long options = 0;
    const long kind = jdataview_cellcomponent(model, c, row, &options);
    t_atom a;
    if (kind == JCOLUMN_COMPONENT_CHECKBOX) {
        std::vector<t_atom> value;
        jdataview_cellvalue(model, c, row, value);
        // Turns any value but 0 into 0, and 0 or an empty cell into 1.
        atom_setlong(&a, !value.empty() && atom_getlong(value.data()) ? 0 : 1);
        jdataview_setcellvalue(model, c, row, 1, &a);
    } else if (kind == JCOLUMN_COMPONENT_MENU) {
        showMenu(c, row, cellBounds(c->name, row));
    } else if (kind == JCOLUMN_COMPONENT_TEXTEDITOR && (options & JCOLUMN_TEXT_FILECHOOSE)) {
        // The event is relative to the component that was hit, so it is converted first: the
        // cell's rectangle is in this component's coordinates.
        if (chooserButton(cellBounds(c->name, row)).contains(e.getEventRelativeTo(this).getPosition()))
            choosePath(c, row, (options & JCOLUMN_TEXT_FOLDERS) != 0);
    } else if (kind == JCOLUMN_COMPONENT_SLIDER) {
        const juce::Rectangle<int> cell = cellBounds(c->name, row);
        const juce::Point<int> p = e.getEventRelativeTo(this).getPosition();
        // Uses the same inset of 4 as the painted track: in a cell 108 wide at x 50, a click at x
        // 104 gives (104 - 50 - 4) / 100 = 0.5. The floor of 1 avoids a division by 0 in a cell 8
        // wide.
        atom_setfloat(
            &a, juce::jlimit(0.0, 1.0, double(p.x - cell.getX() - 4) / juce::jmax(1, cell.getWidth() - 8)));
        jdataview_setcellvalue(model, c, row, 1, &a);
    } else if (kind == JCOLUMN_COMPONENT_COLOR) {
        std::vector<t_atom> value;
        jdataview_cellvalue(model, c, row, value);
        double v[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < value.size() && i < 4; ++i)
            v[i] = atom_getfloat(&value[i]);
        auto selector = std::make_unique<juce::ColourSelector>();
        selector->setCurrentColour(juce_color_from_doubles(v[0], v[1], v[2], v[3]),
                                   juce::dontSendNotification);
        selector->setSize(220, 260);
        t_object *dv = &model->ob;
        t_symbol *column = c->name;
        // The call-out stays open after this click has returned, so the column is kept by name and
        // looked up at every change of colour. If it is gone, the change is dropped.
        struct Sender : juce::ChangeListener {
            t_object *dv;
            t_symbol *column;
            t_rowref row;
            void changeListenerCallback(juce::ChangeBroadcaster *b) override
            {
                auto *s = dynamic_cast<juce::ColourSelector *>(b);
                t_jdataview *x = jdataview_cast(dv);
                t_jcolumn *col = x ? jcolumn_cast(jdataview_getnamedcolumn(dv, column)) : nullptr;
                if (!s || !col)
                    return;
                const t_jrgba rgba = jrgba_from_juce_color(s->getCurrentColour());
                t_atom av[4];
                atom_setfloat(av, rgba.red);
                atom_setfloat(av + 1, rgba.green);
                atom_setfloat(av + 2, rgba.blue);
                atom_setfloat(av + 3, rgba.alpha);
                jdataview_setcellvalue(x, col, row, 4, av);
            }
        };
        auto *sender = new Sender();
        sender->dv = dv;
        sender->column = column;
        sender->row = row;
        selector->addChangeListener(sender);
        struct Holder : juce::Component {
            std::unique_ptr<Sender> sender;
            std::unique_ptr<juce::ColourSelector> selector;
            void resized() override
            {
                if (selector)
                    selector->setBounds(getLocalBounds());
            }
            // The body runs before the members are destroyed, so selector and sender both still
            // exist when the listener is taken off.
            ~Holder() override
            {
                if (selector && sender)
                    selector->removeChangeListener(sender.get());
            }
        };
        auto holder = std::make_unique<Holder>();
        holder->sender.reset(sender);
        // Must come before the move on the next line, which leaves the local pointer null. The
        // selector itself stays at its address, so the child link remains valid.
        holder->addAndMakeVisible(*selector);
        holder->selector = std::move(selector);
        holder->setSize(220, 260);
        juce::CallOutBox::launchAsynchronously(std::move(holder), localAreaToGlobal(cellBounds(column, row)),
                                               nullptr);
    }
}

void DataViewComponent::sectionCellDoubleClicked(void *section, int index, int columnId,
                                                 const juce::MouseEvent &)
{
    t_jcolumn *c = columnOf(columnId);
    t_rowref row = rowAt(section, index);
    // editCell does the work and gives the answer: true means an editor is open and the client is
    // not asked. A cell it refuses, a disabled one included, goes on to the client.
    if (!c || !model || editCell(c->name, row))
        return;
    // A cell that is not edited in place is the client's to open.
    if (auto fn = reinterpret_cast<void (*)(t_object *, t_symbol *, t_rowref)>(reinterpret_cast<void (*)()>(
            model->client ? zgetfn(model->client, gensym("doubleclick")) : nullptr)))
        fn(model->client, c->name, row);
}

void DataViewComponent::returnKeyPressedInSection(void *section, int index)
{
    if (model && model->returnkeycolumn)
        editCell(model->returnkeycolumn, rowAt(section, index));
}

void DataViewComponent::backgroundClicked(const juce::MouseEvent &)
{
    // An empty list of rows clears the model's selection.
    if (model)
        jdataview_userselect(model, {});
}

void DataViewComponent::showMenu(t_jcolumn *c, t_rowref row, juce::Rectangle<int> cell)
{
    const t_dvmenu m = jdataview_cellmenu(model, c, row);
    if (m.items.empty())
        return;
    long options = 0;
    jdataview_cellcomponent(model, c, row, &options);
    std::vector<t_atom> value;
    long current = m.current;
    // Without a current item from the model, a menu that stores indexes ticks the one in the
    // cell's value. Other menus then show no tick.
    if (current < 0 && (options & JCOLUMN_MENU_INDEX) && jdataview_cellvalue(model, c, row, value) > 0)
        current = long(atom_getlong(value.data()));
    juce::PopupMenu menu;
    // Ids are the index plus one, because 0 is the menu's answer for a dismissal. A separator uses
    // up its index, so the items "a", "-", "b" get ids 1 and 3 and still match their values.
    for (size_t i = 0; i < m.items.size(); ++i) {
        if (m.items[i] == "-" && !m.enabled[i])
            menu.addSeparator(); // a disabled "-" parts the items
        else
            menu.addItem(int(i) + 1, utf8(m.items[i]), m.enabled[i], long(i) == current);
    }
    // The row or the view may have gone when the menu answers: both are
    // looked up again by name.
    t_object *dv = &model->ob;
    t_symbol *column = c->name;
    // Copied into the closure, as the menu description is a local that is gone when an
    // asynchronous menu answers.
    const std::vector<std::vector<t_atom>> values = m.values;
    auto chosen = [dv, column, row, options, values](int item) {
        t_jdataview *x = jdataview_cast(dv);
        t_jcolumn *col = x ? jcolumn_cast(jdataview_getnamedcolumn(dv, column)) : nullptr;
        // Sets nothing when the menu was dismissed (0), the item has no entry in the values, or
        // the column or row is no longer found.
        if (item < 1 || size_t(item) > values.size() || !col || jdataview_id2row(dv, row) < 0)
            return;
        if (options & JCOLUMN_MENU_INDEX) {
            t_atom a;
            atom_setlong(&a, item - 1);
            jdataview_setcellvalue(x, col, row, 1, &a);
        } else {
            // The captured list is const inside the closure; the copy gives the setter atoms it
            // may take by plain pointer.
            std::vector<t_atom> v = values[size_t(item - 1)];
            jdataview_setcellvalue(x, col, row, long(v.size()), v.data());
        }
    };
    const juce::Rectangle<int> screen = localAreaToGlobal(cell);
    if (s_menuchooser) {
        chosen(s_menuchooser(menu, screen));
        return;
    }
    // Becomes null when the view is deleted, and an answer that comes after that is dropped before
    // dv is used.
    juce::Component::SafePointer<DataViewComponent> self(this);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea(screen), [self, chosen](int item) {
        if (self)
            chosen(item);
    });
}

// The chosen file or folder becomes the cell's value as one symbol; the
// row or the view may have gone by the time the dialog answers.
void DataViewComponent::choosePath(t_jcolumn *c, t_rowref row, bool folders)
{
    t_symbol *column = c->name;
    juce::Component::SafePointer<DataViewComponent> self(this);
    auto chosen = [self, column, row](const juce::String &path) {
        // Goes through the view to its model, so a deleted view and a detached one both end as
        // null here.
        t_jdataview *x = self ? self->model : nullptr;
        t_jcolumn *col = x ? jcolumn_cast(jdataview_getnamedcolumn(&x->ob, column)) : nullptr;
        if (path.isEmpty() || !col || jdataview_id2row(&x->ob, row) < 0)
            return;
        t_atom a;
        atom_setsym(&a, gensym(path.toRawUTF8()));
        jdataview_setcellvalue(x, col, row, 1, &a);
    };
    if (s_filechooser) {
        chosen(s_filechooser(folders));
        return;
    }
    const std::string current = jdataview_celltext(model, c, row);
    // The dialog opens at the cell's present path when that is absolute. Other text gives an empty
    // file, which leaves the starting place to the toolkit.
    const juce::File start =
        juce::File::isAbsolutePath(utf8(current)) ? juce::File(utf8(current)) : juce::File();
    // Kept in a member because the chooser has to stay alive until its callback has run; a local
    // would be destroyed on return with the dialog still open.
    chooser = std::make_unique<juce::FileChooser>(
        juce::String::fromUTF8(str_tr(folders ? "Choose a Folder" : "Choose a File")), start);
    const int flags =
        juce::FileBrowserComponent::openMode | (folders ? juce::FileBrowserComponent::canSelectDirectories
                                                        : juce::FileBrowserComponent::canSelectFiles);
    chooser->launchAsync(flags, [chosen](const juce::FileChooser &fc) {
        const juce::File f = fc.getResult();
        // A cancelled dialog gives an empty file, and the cell keeps its value.
        if (f != juce::File())
            chosen(f.getFullPathName());
    });
}

// ---------------------------------------------------------------- editing

bool DataViewComponent::editCell(t_symbol *column, t_rowref row)
{
    // False means that no editor was opened: the view is detached, the column is unknown or
    // hidden, the cell is disabled or not a text cell, or it has no rectangle to lay the editor
    // on.
    if (!model)
        return false;
    t_jcolumn *c = jcolumn_cast(jdataview_getnamedcolumn(&model->ob, column));
    if (!c || !c->visible || !jdataview_cellenabled(model, c, row))
        return false;
    long options = 0;
    if (jdataview_cellcomponent(model, c, row, &options) != JCOLUMN_COMPONENT_TEXTEDITOR)
        return false;
    // Scrolling comes before cellBounds, whose answer depends on the scroll position; the other
    // way round the editor would lie where the cell used to be.
    showRow(row);
    const juce::Rectangle<int> cell = cellBounds(column, row);
    if (cell.isEmpty())
        return false;
    // An edit open in another cell is saved first, while editColumn, editRow and editOptions still
    // describe that cell. The lines below overwrite them.
    if (editor)
        commitEdit(true);
    editColumn = column;
    editRow = row;
    editOptions = options;
    editor = std::make_unique<juce::TextEditor>("cell editor");
    editor->setFont(cellFont(JCOLUMN_STYLE_PLAIN));
    editor->setText(utf8(jdataview_celltext(model, c, row)), false);
    editor->setSelectAllWhenFocused(true);
    editor->addListener(this);
    editor->setBounds(cell);
    addAndMakeVisible(*editor);
    editor->grabKeyboardFocus();
    editor->selectAll();
    return true;
}

void DataViewComponent::commitEdit(bool keep)
{
    if (!editor)
        return;
    // Taken out of the member first. Hiding the editor can cost it the focus, and setting the
    // value can lead back to rowsChanged; both may call commitEdit again, which then finds no
    // editor and returns.
    std::unique_ptr<juce::TextEditor> ed = std::move(editor);
    ed->removeListener(this);
    ed->setVisible(false);
    const std::string text = ed->getText().toStdString();
    // Deleted after this call returns: the editor may be the one calling.
    juce::MessageManager::callAsync([e = ed.release()] { delete e; });
    t_jcolumn *c = model ? jcolumn_cast(jdataview_getnamedcolumn(&model->ob, editColumn)) : nullptr;
    // The cell is looked up afresh, since its column or row may have gone during the edit; the
    // text is then dropped.
    if (!keep || !c || jdataview_id2row(&model->ob, editRow) < 0)
        return;
    // Stores the whole text as one symbol, so "10 20" stays together. Without this option the text
    // is parsed further down and becomes two numbers.
    if (editOptions & JCOLUMN_TEXT_ONESYMBOL) {
        t_atom a;
        atom_setsym(&a, gensym(text.c_str()));
        jdataview_setcellvalue(model, c, editRow, 1, &a);
        return;
    }
    long argc = 0;
    t_atom *argv = nullptr;
    if (text.empty()) {
        t_atom a;
        atom_setsym(&a, gensym(""));
        jdataview_setcellvalue(model, c, editRow, 1, &a);
    } else if (atom_setparse(&argc, &argv, text.c_str()) == 0) {
        jdataview_setcellvalue(model, c, editRow, argc, argv);
    }
    // atom_setparse allocates the array, and it is freed here once the setter has returned. The
    // pointer is still null when the text was empty.
    if (argv)
        sysmem_freeptr(argv);
}

void DataViewComponent::textEditorReturnKeyPressed(juce::TextEditor &)
{
    commitEdit(true);
}

void DataViewComponent::textEditorEscapeKeyPressed(juce::TextEditor &)
{
    commitEdit(false);
}

void DataViewComponent::textEditorFocusLost(juce::TextEditor &)
{
    // Clicking elsewhere keeps the text, as return does. After return or escape the editor is
    // already out of its member, so a loss of focus that follows does nothing more.
    commitEdit(true);
}

// ---------------------------------------------------------------- the user's changes

void DataViewComponent::readSelection()
{
    if (!model || syncing)
        return;
    // Sends the complete selection and not the difference, in the order of the table's rows and
    // not of the clicks. Selected section headers are passed over.
    std::vector<t_rowref> rows;
    const juce::SparseSet<int> flat = table.getSelectedRows();
    for (int i = 0; i < flat.size(); ++i) {
        void *section = nullptr;
        int index = 0;
        bool header = false;
        table.rowToSectionAndRow(flat[i], &section, index, header);
        if (section && !header)
            if (t_rowref r = rowAt(section, index))
                rows.push_back(r);
    }
    jdataview_userselect(model, rows);
}

void DataViewComponent::selectedRowsChangedInSection(void *, int)
{
    // The arguments name a single row, while a selection can span sections, so the whole of it is
    // read again.
    readSelection();
}

void DataViewComponent::allRowsUnselected()
{
    readSelection();
}

void DataViewComponent::sortOrderChanged(int newSortColumnId, bool isForwards)
{
    t_jcolumn *c = columnOf(newSortColumnId);
    if (syncing || !model || !c)
        return;
    // An order the model already has is not sent back, which covers the one columnsChanged has
    // just put into the header.
    if (model->sortcolumn == c->name && (model->sortfwd != 0) == isForwards)
        return;
    jdataview_usersort(model, c, isForwards);
}

void DataViewComponent::tableColumnsResized(juce::TableHeaderComponent *h)
{
    if (syncing || !model)
        return;
    // Resizing one column can change others when the header stretches to fit, so the width of each
    // visible column is reported.
    for (t_jcolumn *c : *model->columns)
        if (h->isColumnVisible(c->id))
            jdataview_userwidth(model, c, h->getColumnWidth(c->id));
}

void DataViewComponent::tableColumnsChanged(juce::TableHeaderComponent *h)
{
    if (syncing || !model)
        return;
    // Walks a copy of the list, so that a move which reorders the model's own list does not
    // disturb the loop.
    for (t_jcolumn *c : std::vector<t_jcolumn *>(*model->columns)) {
        jdataview_uservisible(model, c, h->isColumnVisible(c->id));
        // Passing false counts hidden columns too, so the position is one in the full list of
        // columns. A column the header does not know gives -1 and is not moved.
        const int at = h->getIndexOfColumnId(c->id, false);
        if (at >= 0)
            jdataview_usermoved(model, c, at);
    }
}

juce::String DataViewComponent::getSectionDragSourceDescription(void *section,
                                                                const juce::SparseSet<int> &rows)
{
    if (!model || !model->dragenabled)
        return {};
    juce::StringArray texts;
    for (int i = 0; i < rows.size(); ++i) {
        t_rowref r = rowAt(section, rows[i]);
        // Each row gives the text of the first visible column in the model's order, one row to a
        // line. With dragging off the description is empty.
        for (t_jcolumn *c : *model->columns)
            if (c->visible) {
                texts.add(utf8(jdataview_celltext(model, c, r)));
                break;
            }
    }
    return texts.joinIntoString("\n");
}

// ---------------------------------------------------------------- clues

void DataViewComponent::writeClue(const juce::MouseEvent &e)
{
    if (!model)
        return;
    t_symbol *category = nullptr, *key = nullptr;
    juce::TableHeaderComponent &h = table.getHeader();
    const juce::Point<int> inHeader = e.getEventRelativeTo(&h).getPosition();
    // The header is tried first, as it lies inside the table's own area. Its rectangle and the
    // mouse are both in the header's coordinates.
    if (h.getLocalBounds().contains(inHeader)) {
        jdataview_headerclue(model, columnOf(h.getColumnIdAtX(inHeader.x)), &category, &key);
    } else {
        const juce::Point<int> p = e.getEventRelativeTo(&table).getPosition();
        const int flat = table.getRowContainingPosition(p.x, p.y);
        void *section = nullptr;
        int index = 0;
        bool header = false;
        if (flat >= 0)
            table.rowToSectionAndRow(flat, &section, index, header);
        // Off the rows the section is still null, and on a section header the flag is set. Both
        // leave category and key null, which clears the clue below.
        if (section && !header)
            jdataview_cellclue(model, columnOf(h.getColumnIdAtX(p.x)), rowAt(section, index), &category,
                               &key);
    }
    // Runs at each mouse move, so the clue is written only when it changes. Symbols are unique for
    // their text, so comparing pointers is enough.
    if (category == clueCategory && key == clueKey)
        return;
    clueCategory = category;
    clueKey = key;
    if (category && key)
        canvasclue_writemessage(category->name, key->name);
    else
        canvasclue_clear();
}

void DataViewComponent::mouseMove(const juce::MouseEvent &e)
{
    writeClue(e);
}

void DataViewComponent::mouseExit(const juce::MouseEvent &e)
{
    // Exits of nested children arrive here too, for instance between a row and the header. The
    // clue is cleared only when the mouse has left the whole view and one is showing.
    if (!getLocalBounds().contains(e.getEventRelativeTo(this).getPosition()) && (clueCategory || clueKey)) {
        clueCategory = clueKey = nullptr;
        canvasclue_clear();
    }
}
