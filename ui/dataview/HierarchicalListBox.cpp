/*
 * Shows a model's sections as one flat juce list. The list is its own juce::ListBoxModel: juce
 * calls it with a flat row number, sectionrows::locate turns that into a section, an item index
 * and a header flag, and the call goes on to hmodel in those terms. Header rows are painted and
 * toggled here, though the model can take over the painting or the click by returning true.
 */
#include "ui/dataview/HierarchicalListBox.h"
#include "ui/dataview/SectionRows.h"

#include "kernel/seams/docs_services.h"
#include "kiv_preferences.h"
#include "kiv_translation.h"

namespace
{

using sectionrows::systemFont;

juce::String tr(const char *text)
{
    return juce::String::fromUTF8(str_tr(text));
}

} // namespace

// ---------------------------------------------------------------- the model's defaults

bool HierarchicalListBoxModel::sectionShowsMoreOrLess(void *section)
{
    return sectionrows::showsMoreOrLess(this, section);
}

juce::String HierarchicalListBoxModel::getSectionHeaderCountText(void *section)
{
    // Counts what the model reports for the section, not the rows on show, so the number stays the
    // same when the section is closed or shortened.
    return juce::String(getNumRowsForSection(section));
}

juce::String HierarchicalListBoxModel::getSectionHeaderShowMoreText(void *section)
{
    return sectionShowsAll(section) ? tr("Show Less") : tr("Show More");
}

juce::Font HierarchicalListBoxModel::getSectionHeaderFont(void *)
{
    return systemFont(13.0f, juce::Font::bold);
}

juce::Font HierarchicalListBoxModel::getSectionItemFont(void *, int)
{
    return systemFont(13.0f, juce::Font::plain);
}

void HierarchicalListBoxModel::getSectionItem(void *, int, juce::Image &icon, juce::Image *,
                                              juce::String &text, juce::String &detail)
{
    icon = juce::Image();
    text = {};
    detail = {};
}

juce::Component *HierarchicalListBoxModel::refreshComponentForSectionRow(void *, int, bool,
                                                                         juce::Component *existing)
{
    // juce hands over ownership of existing: it must be returned or deleted, or it leaks. An
    // override has the same duty.
    delete existing;
    return nullptr;
}

juce::Colour HierarchicalListBoxModel::getSectionItemBackgroundColour(void *, int index, bool selected)
{
    if (selected)
        return juce::Colours::lightblue;
    // Stripes go by the index inside the section, so each section starts again with whitesmoke at
    // item 0.
    return index % 2 ? juce::Colours::white : juce::Colours::whitesmoke;
}

void HierarchicalListBoxModel::drawDisclosureTriangle(void *section, juce::Graphics &g, int, int height,
                                                      bool open, bool selected, bool)
{
    sectionrows::drawDisclosureTriangle(g, height, open, getSectionHeaderTextColour(section, selected));
}

void HierarchicalListBoxModel::drawMoreOrLess(void *section, juce::Graphics &g, int width, int height)
{
    const juce::String t = getSectionHeaderShowMoreText(section);
    // Measured in the font current on g, so the caller sets the font first. The text ends 5 pixels
    // short of the right edge: 60 wide in a 200 wide row starts at 135.
    const int w = g.getCurrentFont().getStringWidth(t);
    g.drawText(t, width - w - 5, 0, w + 5, height, juce::Justification::centredLeft, true);
}

// ---------------------------------------------------------------- the list

HierarchicalListBox::HierarchicalListBox(const juce::String &componentName, HierarchicalListBoxModel *model)
    : juce::ListBox(componentName, nullptr), hmodel(model)
{
    // Done in the body because the juce::ListBoxModel base is built after the ListBox base, and
    // because setModel asks for the row count at once, which needs hmodel.
    setModel(this);
    if (hmodel)
        setRowHeight(hmodel->getRowHeight());
}

int HierarchicalListBox::sectionRowCount(void *section)
{
    return sectionrows::rowCount(hmodel, section);
}

int HierarchicalListBox::getNumRows()
{
    return sectionrows::numRows(hmodel);
}

void HierarchicalListBox::rowToSectionAndRow(int row, void **section, int &index, bool &header)
{
    sectionrows::toSectionAndRow(hmodel, row, section, index, header);
}

void HierarchicalListBox::sectionAndRowToRow(void *section, int index, int &row)
{
    int start = 0;
    // A visible header takes the section's first row and pushes the items down by one: with start
    // 5, item 2 is row 8 and index -1 is the header, row 5. The sum is the same for a closed
    // section, as openness is not looked at.
    row = sectionrows::sectionStart(hmodel, section, start)
              ? index + start + (hmodel->isSectionHeaderVisible(section) ? 1 : 0)
              : 0;
}

void HierarchicalListBox::setHeaderOpen(void *section, bool open)
{
    if (hmodel)
        sectionrows::setOpen(*this, hmodel, section, open);
}

void HierarchicalListBox::toggleHeaderOpen(void *section)
{
    if (hmodel)
        setHeaderOpen(section, !hmodel->isSectionOpen(section));
}

void HierarchicalListBox::toggleMoreOrLess(void *section)
{
    // The notice to send is passed as a member pointer because the two list models name it
    // differently.
    if (hmodel)
        sectionrows::flipShowsAll(*this, hmodel, section,
                                  &HierarchicalListBoxModel::sectionShowingAllChanged);
}

void HierarchicalListBox::scrollToSectionHeader(void *section)
{
    if (hmodel)
        sectionrows::scrollToHeader(*this, hmodel, section);
}

void HierarchicalListBox::selectNext()
{
    if (hmodel)
        sectionrows::stepOverSections(*this, hmodel, 1, hmodel->getSelectionIsCircular(),
                                      hmodel->getTopIsSelectable());
}

void HierarchicalListBox::selectPrevious()
{
    if (hmodel)
        sectionrows::stepOverSections(*this, hmodel, -1, hmodel->getSelectionIsCircular(),
                                      hmodel->getTopIsSelectable());
}

bool HierarchicalListBox::otherKeyPressed(const juce::KeyPress &key, int row)
{
    // The arrow keys get the first try; the model is asked only about keys that did not move the
    // selection.
    return sectionrows::arrowKeyMoved(*this, key) || (hmodel && hmodel->otherKeyPressed(key, row));
}

juce::SparseSet<int> &HierarchicalListBox::transformRows(const juce::SparseSet<int> &rows, void **section)
{
    return sectionrows::transform(hmodel, rows, section);
}

void HierarchicalListBox::paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected)
{
    const auto [section, index, header] = sectionrows::locate(hmodel, row);
    if (!section || !hmodel)
        return;
    if (header) {
        // A true return means the model has drawn the whole header itself.
        if (hmodel->paintSectionHeader(section, g, width, height, selected))
            return;
        // The selected background is used only for headers that can be selected, while the text
        // colour gets the plain selected flag.
        g.fillAll(hmodel->getSectionHeaderBackgroundColour(
            section, selected && hmodel->sectionHeaderIsSelectable(section)));
        hmodel->drawDisclosureTriangle(section, g, width, height, hmodel->isSectionOpen(section), selected,
                                       false);
        g.setFont(hmodel->getSectionHeaderFont(section));
        g.setColour(hmodel->getSectionHeaderTextColour(section, selected));
        juce::String label = hmodel->getSectionHeaderName(section);
        if (hmodel->getSectionHeaderShowItemCount(section))
            label << " (" << hmodel->getSectionHeaderCountText(section) << ")";
        g.drawText(label, 26, 0, width - 26, height, juce::Justification::centredLeft, true);
        if (hmodel->isSectionOpen(section) && hmodel->sectionShowsMoreOrLess(section)) {
            // The switch is drawn only if it fits beside the label: in a row 300 wide with a label
            // of 120, its text must be narrower than 154.
            const juce::Font &f = g.getCurrentFont();
            if (f.getStringWidth(hmodel->getSectionHeaderShowMoreText(section)) <
                width - 26 - f.getStringWidth(label))
                hmodel->drawMoreOrLess(section, g, width, height);
        }
        return;
    }
    if (hmodel->paintSectionRowItem(section, index, g, width, height, selected))
        return;
    g.fillAll(hmodel->getSectionItemBackgroundColour(section, index, selected));
    const juce::Font f = hmodel->getSectionItemFont(section, index);
    g.setColour(hmodel->getSectionItemTextColour(section, index, selected));
    juce::Image icon;
    juce::String text, detail;
    // No second icon is wanted here, so an override must accept a null pointer for it.
    hmodel->getSectionItem(section, index, icon, nullptr, text, detail);
    if (icon.isValid())
        g.drawImageAt(icon, 16, 4);
    const juce::Font bold = f.boldened();
    g.setFont(bold);
    g.drawText(text, 36, 0, width - 36, height, juce::Justification::centredLeft, true);
    if (detail.isNotEmpty()) {
        // Measured in bold, the font text was drawn in, so detail follows it directly. When text
        // fills the row, the width is held at 0 instead of going negative.
        const int x = 36 + bold.getStringWidth(text);
        g.setFont(f);
        g.drawText(" " + detail, x, 0, std::max(0, width - x), height, juce::Justification::centredLeft,
                   true);
    }
}

void HierarchicalListBox::listBoxItemClicked(int row, const juce::MouseEvent &e)
{
    const auto [section, index, header] = sectionrows::locate(hmodel, row);
    if (!section || !hmodel)
        return;
    if (!header) {
        hmodel->sectionItemClicked(section, index, e);
        return;
    }
    if (hmodel->sectionHeaderClicked(section, e))
        return;
    // The first 17 pixels belong to the triangle. Past them the whole row works as the switch, not
    // just its words.
    if (e.x <= 17)
        toggleHeaderOpen(section);
    else if (hmodel->sectionShowsMoreOrLess(section))
        toggleMoreOrLess(section);
}

void HierarchicalListBox::listBoxItemDoubleClicked(int row, const juce::MouseEvent &e)
{
    const auto [section, index, header] = sectionrows::locate(hmodel, row);
    if (!section || !hmodel)
        return;
    if (header)
        toggleHeaderOpen(section);
    else
        hmodel->sectionItemDoubleClicked(section, index, e);
}

juce::Component *HierarchicalListBox::refreshComponentForRow(int row, bool selected,
                                                             juce::Component *existing)
{
    const auto [section, index, header] = sectionrows::locate(hmodel, row);
    if (!section || !hmodel)
        return nullptr;
    // Headers are painted by paintListBoxItem, so a component left from the row's use as an item
    // goes.
    if (header) {
        delete existing;
        return nullptr;
    }
    // Ownership of existing passes to the model with this call.
    return hmodel->refreshComponentForSectionRow(section, index, selected, existing);
}

void HierarchicalListBox::deleteKeyPressed(int lastRowSelected)
{
    const sectionrows::Place p = sectionrows::locate(hmodel, lastRowSelected);
    // Sent even when the row lies in no section, so an override must expect a null section.
    if (hmodel)
        hmodel->deleteKeyPressed(p.section, p.item());
}

void HierarchicalListBox::returnKeyPressed(int lastRowSelected)
{
    const sectionrows::Place p = sectionrows::locate(hmodel, lastRowSelected);
    if (hmodel)
        hmodel->returnKeyPressed(p.section, p.item());
}

void HierarchicalListBox::selectedRowsChanged(int lastRowSelected)
{
    if (lastRowSelected < 0 || !hmodel)
        return;
    const auto [section, index, header] = sectionrows::locate(hmodel, lastRowSelected);
    // Header selections and a cleared selection are not reported.
    if (section && !header)
        hmodel->selectedRowsChangedInSection(section, index);
}

juce::var HierarchicalListBox::getDragSourceDescription(const juce::SparseSet<int> &rows)
{
    return sectionrows::dragDescription(hmodel, rows);
}
