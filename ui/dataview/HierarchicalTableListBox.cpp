/*
 * Shows a model's sections as one flat juce table, acting as its own juce::TableListBoxModel.
 * Calls from juce arrive with a flat row, sectionrows::locate turns it into a section and item
 * index, and item rows go on to hmodel. Header rows take another path: refreshComponentForCell
 * puts one HTLBSectionHeaderComponent in the first visible column, which paints the whole row and
 * calls back into the list to toggle the section. Methods that take a section and index go the
 * other way, through sectionAndRowToRow. Key presses enter at keyPressed and reach the model
 * through otherKeyPressed.
 */
#include "ui/dataview/HierarchicalTableListBox.h"

#include "ui/dataview/SectionRows.h"

#include <functional>

// ---------------------------------------------------------------- the model's defaults

bool HierarchicalTableListBoxModel::sectionShowsMoreOrLess(void *section)
{
    return sectionrows::showsMoreOrLess(this, section);
}

juce::String HierarchicalTableListBoxModel::getSectionHeaderShowMoreText(void *section)
{
    const int d = getSectionDefaultShowingItemCount(section);
    const int n = getNumRowsForSection(section);
    if (sectionShowsAll(section))
        return juce::String::formatted("Show First %d Results", d);
    // With a default of 20 and 50 items this reads "Show 30 More". A default of 0, or one not
    // below the item count, holds nothing back and gives 0.
    return juce::String::formatted("Show %d More", d != 0 && d < n ? n - d : 0);
}

// ---------------------------------------------------------------- the list

HierarchicalTableListBox::HierarchicalTableListBox(const juce::String &componentName,
                                                   HierarchicalTableListBoxModel *model)
    : juce::TableListBox(componentName, nullptr), hmodel(model)
{
    // The base is given null first because this object's TableListBoxModel part does not exist yet
    // when the TableListBox part is built. By now hmodel is set too, which the row count juce asks
    // for at once needs.
    setModel(this);
    if (hmodel)
        setRowHeight(hmodel->getRowHeight());
    setHeader(std::make_unique<HierarchicalTableHeaderComponent>(*this));
}

HierarchicalTableListBox::~HierarchicalTableListBox()
{
    // The toolkit's list box outlives its table part, which stays its rows'
    // model to the end: a row holding the accessibility focus (after a
    // click) is asked its state as the header's columns go, and would call
    // the table part already destroyed. The focus leaves while the whole
    // list is here (the keys first, so that no row takes it back as the rows
    // go), and the rows have no model left to ask.
    if (hasKeyboardFocus(true))
        giveAwayKeyboardFocus();
    // A std::function captured by reference, because the lambda has to call itself for the
    // children.
    std::function<void(juce::Component &)> letgo = [&letgo](juce::Component &c) {
        if (juce::AccessibilityHandler *h = c.getAccessibilityHandler(); h && h->hasFocus(false))
            h->giveAwayFocus();
        for (juce::Component *child : c.getChildren())
            letgo(*child);
    };
    letgo(*this);
    // Qualified to reach the list box's link to juce's table part; the table's own setModel would
    // clear only its link to this object.
    juce::ListBox::setModel(nullptr);
}

int HierarchicalTableListBox::sectionRowCount(void *section)
{
    return sectionrows::rowCount(hmodel, section);
}

int HierarchicalTableListBox::getNumRows()
{
    return sectionrows::numRows(hmodel);
}

void HierarchicalTableListBox::rowToSectionAndRow(int row, void **section, int &index, bool &header)
{
    sectionrows::toSectionAndRow(hmodel, row, section, index, header);
}

void HierarchicalTableListBox::sectionAndRowToRow(void *section, int index, int &row)
{
    int start = 0;
    // An unlisted section gives 0 and a closed one -1, even for its header. In an open section a
    // visible header shifts the items by one: start 5 and index 2 give row 8, index -1 gives 5.
    // Since 0 is also a real row, callers should pass sections the model lists.
    if (!sectionrows::sectionStart(hmodel, section, start))
        row = 0;
    else if (!hmodel->isSectionOpen(section))
        row = -1;
    else
        row = index + start + (hmodel->isSectionHeaderVisible(section) ? 1 : 0);
}

juce::SparseSet<int> &HierarchicalTableListBox::transformRows(const juce::SparseSet<int> &rows,
                                                              void **section)
{
    return sectionrows::transform(hmodel, rows, section);
}

juce::Component *HierarchicalTableListBox::getSectionCellComponent(void *section, int columnId, int index)
{
    int row = 0;
    sectionAndRowToRow(section, index, row);
    return getCellComponent(columnId, row);
}

juce::Rectangle<int> HierarchicalTableListBox::getSectionCellPosition(void *section, int columnId, int index,
                                                                      bool relativeToComponentTopLeft)
{
    int row = 0;
    sectionAndRowToRow(section, index, row);
    return getCellPosition(columnId, row, relativeToComponentTopLeft);
}

juce::Component *HierarchicalTableListBox::getSectionRowComponent(void *section, int index)
{
    int row = 0;
    sectionAndRowToRow(section, index, row);
    return getComponentForRowNumber(row);
}

void HierarchicalTableListBox::scrollToEnsureSectionRowIsOnscreen(void *section, int index)
{
    int row = 0;
    sectionAndRowToRow(section, index, row);
    scrollToEnsureRowIsOnscreen(row);
}

void HierarchicalTableListBox::selectRowInSection(void *section, int index, bool dontScroll,
                                                  bool deselectOthersFirst)
{
    int row = 0;
    sectionAndRowToRow(section, index, row);
    // Negative means the section is closed, and the selection then stays as it is, even with
    // deselectOthersFirst set.
    if (row >= 0)
        selectRow(row, dontScroll, deselectOthersFirst);
}

void HierarchicalTableListBox::flipRowSelectionInSection(void *section, int index)
{
    int row = 0;
    sectionAndRowToRow(section, index, row);
    if (row >= 0)
        flipRowSelection(row);
}

bool HierarchicalTableListBox::isRowSelectedInSection(void *section, int index)
{
    int row = 0;
    sectionAndRowToRow(section, index, row);
    return row >= 0 && isRowSelected(row);
}

void HierarchicalTableListBox::getSelectedRowsAndSection(juce::SparseSet<int> &rows, void **section)
{
    // Assigning copies the set, so the caller's rows survive the next transformRows call, which
    // overwrites the shared result.
    rows = transformRows(getSelectedRows(), section);
}

void HierarchicalTableListBox::scrollToSectionHeader(void *section)
{
    if (hmodel)
        sectionrows::scrollToHeader(*this, hmodel, section);
}

void HierarchicalTableListBox::toggleHeaderOpen(void *section)
{
    if (hmodel)
        sectionrows::setOpen(*this, hmodel, section, !hmodel->isSectionOpen(section));
}

void HierarchicalTableListBox::toggleMoreOrLess(void *section)
{
    if (hmodel)
        sectionrows::flipShowsAll(*this, hmodel, section,
                                  &HierarchicalTableListBoxModel::sectionShowsAllChanged);
}

void HierarchicalTableListBox::selectNext()
{
    if (hmodel)
        sectionrows::stepOverSections(*this, hmodel, 1, hmodel->selectionIsCircular, hmodel->topIsSelectable);
}

void HierarchicalTableListBox::selectPrevious()
{
    if (hmodel)
        sectionrows::stepOverSections(*this, hmodel, -1, hmodel->selectionIsCircular,
                                      hmodel->topIsSelectable);
}

bool HierarchicalTableListBox::otherKeyPressed(const juce::KeyPress &key, int row)
{
    if (!hmodel)
        return false;
    const sectionrows::Place p = sectionrows::locate(hmodel, row);
    // No section means no row to act on, as when nothing is selected. The model then gets the key
    // whatever it is, Up and Down included, and arrowKeyMoved is not tried.
    if (!p.section)
        return hmodel->keyPressedWhenNothingSelected(key);
    return sectionrows::arrowKeyMoved(*this, key) ||
           hmodel->otherKeyPressedInSection(key, p.section, p.item());
}

bool HierarchicalTableListBox::keyPressed(const juce::KeyPress &key)
{
    // Returning false lets juce offer the key to the parent components.
    if (hmodel && hmodel->ignoreAllKeyPresses())
        return false;
    // Up and Down skip the header rows, which the toolkit's list would select.
    if (!key.isKeyCode(juce::KeyPress::upKey) && !key.isKeyCode(juce::KeyPress::downKey) &&
        juce::TableListBox::keyPressed(key))
        return true;
    // Reached by Up and Down with any modifiers, since isKeyCode compares the key code only, and
    // by keys the toolkit did not use.
    return otherKeyPressed(key, getLastRowSelected());
}

void HierarchicalTableListBox::paint(juce::Graphics &g)
{
    // With a model the base paint is skipped, so the toolkit's background fill does not happen and
    // the area is left to the model.
    if (hmodel)
        hmodel->paintBackground(g, 0, 0, getWidth(), getHeight());
    else
        juce::TableListBox::paint(g);
}

void HierarchicalTableListBox::paintRowBackground(juce::Graphics &g, int row, int width, int height,
                                                  bool selected)
{
    const auto [section, index, header] = sectionrows::locate(hmodel, row);
    if (section && !header)
        hmodel->paintSectionRowBackground(g, section, index, width, height, selected);
}

void HierarchicalTableListBox::paintCell(juce::Graphics &g, int row, int columnId, int width, int height,
                                         bool selected)
{
    const auto [section, index, header] = sectionrows::locate(hmodel, row);
    if (section && !header)
        hmodel->paintSectionCell(g, section, index, columnId, width, height, selected);
}

juce::Component *HierarchicalTableListBox::refreshComponentForCell(int row, int columnId, bool selected,
                                                                   juce::Component *existing)
{
    // existing belongs to this method: each path deletes it or passes it on to the model, which
    // takes over the same duty.
    const auto [section, index, header] = sectionrows::locate(hmodel, row);
    if (!section || !hmodel) {
        delete existing;
        return nullptr;
    }
    if (header) {
        delete existing;
        // Counts visible columns only, so the header sits in whichever column is shown first, also
        // after columns are hidden or moved.
        if (getHeader().getIndexOfColumnId(columnId, true) != 0)
            return nullptr;
        return new HTLBSectionHeaderComponent(row, *this, *hmodel, section, selected);
    }
    // juce reuses row components, so an item row can be handed a header left from before. The
    // model must not get it, as it would expect a component of its own; existing is nulled so that
    // the deleted one is not passed on.
    if (dynamic_cast<HTLBSectionHeaderComponent *>(existing)) {
        delete existing;
        existing = nullptr;
    }
    return hmodel->refreshComponentForSectionCell(section, index, columnId, selected, existing);
}

void HierarchicalTableListBox::cellClicked(int row, int columnId, const juce::MouseEvent &e)
{
    const auto [section, index, header] = sectionrows::locate(hmodel, row);
    // Clicks on a header row are handled by the header component's own mouseDown.
    if (section && !header)
        hmodel->sectionCellClicked(section, index, columnId, e);
}

void HierarchicalTableListBox::cellDoubleClicked(int row, int columnId, const juce::MouseEvent &e)
{
    const auto [section, index, header] = sectionrows::locate(hmodel, row);
    if (section && !header)
        hmodel->sectionCellDoubleClicked(section, index, columnId, e);
}

void HierarchicalTableListBox::sortOrderChanged(int newSortColumnId, bool isForwards)
{
    if (hmodel)
        hmodel->sortOrderChanged(newSortColumnId, isForwards);
}

int HierarchicalTableListBox::getColumnAutoSizeWidth(int columnId)
{
    int widest = 0;
    // The widest section wins: 80, 120 and 60 give 120. Without a model or sections the result is
    // 0, which juce takes as leaving the width unchanged.
    for (int i = 0, n = hmodel ? hmodel->getNumSections() : 0; i < n; i++)
        widest = std::max(widest,
                          hmodel->getColumnAutoSizeWidthForSection(hmodel->getSectionAtIndex(i), columnId));
    return widest;
}

juce::String HierarchicalTableListBox::getCellTooltip(int row, int columnId)
{
    const auto [section, index, header] = sectionrows::locate(hmodel, row);
    return section && !header ? hmodel->getSectionCellTooltip(section, index, columnId) : juce::String();
}

void HierarchicalTableListBox::selectedRowsChanged(int lastRowSelected)
{
    if (!hmodel)
        return;
    const auto [section, index, header] = sectionrows::locate(hmodel, lastRowSelected);
    // A selected header row ends in the else branch too, so for the model it is the same as no
    // selection.
    if (section && !header)
        hmodel->selectedRowsChangedInSection(section, index);
    else
        hmodel->allRowsUnselected();
}

void HierarchicalTableListBox::deleteKeyPressed(int lastRowSelected)
{
    if (!hmodel)
        return;
    const sectionrows::Place p = sectionrows::locate(hmodel, lastRowSelected);
    // juce passes on the row but not the key, so a delete press without modifiers is made up for
    // the model when no section is found.
    if (p.section)
        hmodel->deleteKeyPressedInSection(p.section, p.item());
    else
        hmodel->keyPressedWhenNothingSelected(juce::KeyPress(juce::KeyPress::deleteKey));
}

void HierarchicalTableListBox::returnKeyPressed(int lastRowSelected)
{
    const sectionrows::Place p = sectionrows::locate(hmodel, lastRowSelected);
    if (p.section)
        hmodel->returnKeyPressedInSection(p.section, p.item());
}

void HierarchicalTableListBox::backgroundClicked(const juce::MouseEvent &e)
{
    if (hmodel)
        hmodel->backgroundClicked(e);
}

juce::var HierarchicalTableListBox::getDragSourceDescription(const juce::SparseSet<int> &rows)
{
    return sectionrows::dragDescription(hmodel, rows);
}

// ---------------------------------------------------------------- the header of columns

void HierarchicalTableHeaderComponent::addMenuItems(juce::PopupMenu &menu, int columnIdClicked)
{
    // These entries share one menu with juce's own, where a column's id is its entry's id.
    // autoSizeThis and autoSizeAll must therefore differ from every column id, as reactToMenuItem
    // goes by the id alone.
    if (listBox.getHeader().isPopupMenuActive() && listBox.isAutoSizeMenuOptionShown()) {
        // juce passes 0 when the click was not on a column, and the entry is then greyed out.
        menu.addItem(autoSizeThis, TRANS("Auto-size this column"), columnIdClicked != 0);
        menu.addItem(autoSizeAll, TRANS("Auto-size all columns"), getNumColumns(true) > 0);
        menu.addSeparator();
    }
    juce::TableHeaderComponent::addMenuItems(menu, columnIdClicked);
}

void HierarchicalTableHeaderComponent::reactToMenuItem(int menuReturnId, int columnIdClicked)
{
    if (menuReturnId == autoSizeThis) {
        listBox.autoSizeColumn(columnIdClicked);
    } else if (menuReturnId == autoSizeAll) {
        listBox.autoSizeAllColumns();
        // Comes after the auto-sizing, which would otherwise undo the fit to the visible width.
        resizeAllColumnsToFit(listBox.getVisibleContentWidth());
    } else {
        juce::TableHeaderComponent::reactToMenuItem(menuReturnId, columnIdClicked);
    }
}

// ---------------------------------------------------------------- a section's header row

HTLBSectionHeaderComponent::HTLBSectionHeaderComponent(int r, HierarchicalTableListBox &l,
                                                       HierarchicalTableListBoxModel &m, void *s, bool sel)
    : row(r), section(s), selected(sel), list(l), model(m)
{
}

void HTLBSectionHeaderComponent::resized()
{
    // setSize calls resized again when the width changes; the flag ends that inner call at once.
    if (resizing)
        return;
    // The header spans every column, not only the first.
    resizing = true;
    setSize(list.getWidth(), getHeight());
    resizing = false;
}

void HTLBSectionHeaderComponent::mouseDown(const juce::MouseEvent &e)
{
    // A toggle may refresh the rows, and a refresh deletes this component in
    // refreshComponentForCell, so the call to the list must stay the last step. showMoreStart
    // comes from paint, so the test goes by where the words were last drawn.
    if (e.x <= 17)
        list.toggleHeaderOpen(section);
    else if (model.sectionShowsMoreOrLess(section) && e.x > showMoreStart)
        list.toggleMoreOrLess(section);
}

void HTLBSectionHeaderComponent::mouseDoubleClick(const juce::MouseEvent &)
{
    list.toggleHeaderOpen(section);
}

void HTLBSectionHeaderComponent::paint(juce::Graphics &g)
{
    const int w = getWidth(), h = getHeight();
    // Only a selectable header takes the selected fill and outline; the triangle's colour gets the
    // plain flag.
    const bool hs = model.sectionHeaderIsSelectable(section) && selected;
    if (model.sectionHeaderDrawsGradient(section))
        g.setGradientFill(juce::ColourGradient(
            model.getSectionItemBackgroundColour(section, 1, false).brighter(0.1f), 0, 0,
            model.getSectionItemBackgroundColour(section, 2, false).darker(0.1f), 0, float(h), false));
    else
        g.setColour(model.getSectionHeaderBackgroundColour(section, hs));
    g.fillRect(0, 0, w, h);
    // Preset to false, so a model that leaves them alone gets no outline. The lines are drawn
    // after the fill, which would cover them.
    bool top = false, bottom = false;
    model.getSectionHeaderOutline(top, bottom);
    if (top || bottom) {
        g.setColour(model.getSectionHeaderOutlineColour(section, hs));
        if (top)
            g.fillRect(0, 0, w, 1);
        if (bottom)
            g.fillRect(0, h - 1, w, 1);
    }
    sectionrows::drawDisclosureTriangle(g, h, model.isSectionOpen(section),
                                        model.getSectionHeaderTextColour(section, selected));
    g.setFont(sectionrows::systemFont(15.0f, juce::Font::bold));
    const juce::Image icon = model.getSectionHeaderIcon(section);
    int start = 26;
    if (icon.isValid()) {
        g.drawImage(icon, juce::Rectangle<float>(26, 2, float(h - 4), float(h - 4)));
        // Leaves 10 pixels after the icon, a square of h - 4 at x 26: with h 20 it ends at 42 and
        // the name starts at 52.
        start = h + 32;
    }
    if (start < w)
        g.drawText(model.getSectionHeaderName(section), start, 0, w - start, h - 1,
                   juce::Justification::centredLeft, true);
    if (model.isSectionOpen(section) && model.sectionShowsMoreOrLess(section)) {
        const juce::String more = model.getSectionHeaderShowMoreText(section);
        // Kept for mouseDown, which compares clicks with it: a row 300 wide and words 80 wide give
        // 215.
        showMoreStart = w - g.getCurrentFont().getStringWidth(more) - 5;
        g.drawText(more, showMoreStart, 0, w - showMoreStart, h, juce::Justification::centredLeft, true);
    }
}
