// A table (columns with a header) whose rows are grouped into sections, as
// the one-column sectioned list groups its rows: a section's header row is a
// component of its own that spans every column, its items are painted cell
// by cell by the model. The list holds no data: every question goes to the
// model, and every user action comes back as a section and an item index.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The void * in these calls is the handle the model itself gave out from getSectionAtIndex, so its
// type is the model's private matter. An index beside it counts items inside that one section,
// starting at 0. The calls declared = 0 must be answered by a model; the others have a default
// that a model may leave as it is.
class HierarchicalTableListBoxModel
{
  public:
    virtual ~HierarchicalTableListBoxModel() = default;

    bool selectionIsCircular = false;
    bool topIsSelectable = false;

    virtual int getNumSections() = 0;
    virtual void *getSectionAtIndex(int) = 0;
    virtual bool sectionHeaderIsSelectable(void *) { return false; }
    virtual bool isSectionOpen(void *) = 0;
    virtual void sectionSetOpen(void *, bool) = 0;
    virtual bool sectionShowsAll(void *) = 0;
    virtual void sectionSetShowsAll(void *, bool) {}
    virtual bool isSectionHeaderVisible(void *) = 0;
    virtual void topWasSelected() {}
    virtual bool sectionHeaderDrawsGradient(void *) = 0;
    virtual int getNumRowsForSection(void *) = 0;
    virtual bool sectionShowsMoreOrLess(void *section);
    virtual juce::String getSectionHeaderName(void *) = 0;
    virtual int getSectionDefaultShowingItemCount(void *) = 0;
    virtual juce::String getSectionHeaderShowMoreText(void *section);
    virtual juce::Image getSectionHeaderIcon(void *) = 0;
    virtual juce::Font getSectionHeaderFont(void *) = 0;
    virtual void paintSectionCell(juce::Graphics &, void *, int index, int columnId, int width, int height,
                                  bool selected) = 0;
    virtual void paintSectionRowBackground(juce::Graphics &, void *, int index, int width, int height,
                                           bool selected) = 0;
    // Ownership follows juce::TableListBoxModel::refreshComponentForCell: existing is null or a
    // component returned by an earlier call, and the model must either return it or delete it. A
    // returned component belongs to the table; null leaves the cell to paintSectionCell.
    virtual juce::Component *refreshComponentForSectionCell(void *, int index, int columnId, bool selected,
                                                            juce::Component *existing) = 0;
    virtual void sectionOpeningChanged(void *) {}
    virtual void sectionShowsAllChanged(void *) {}
    virtual void sectionHeaderSelected(void *) {}
    virtual bool sectionHeaderClicked(void *, const juce::MouseEvent &) { return false; }
    virtual bool sectionHeaderDoubleClicked(void *, const juce::MouseEvent &) { return false; }
    // columnId is the id given to juce::TableHeaderComponent::addColumn, not a position, so it
    // stays the same when the user reorders or hides columns.
    virtual void sectionCellClicked(void *, int index, int columnId, const juce::MouseEvent &) = 0;
    virtual void sectionCellDoubleClicked(void *, int index, int columnId, const juce::MouseEvent &) = 0;
    virtual void backgroundClicked(const juce::MouseEvent &) = 0;
    virtual void sortOrderChanged(int newSortColumnId, bool isForwards) = 0;
    virtual juce::String getSectionCellTooltip(void *, int index, int columnId) = 0;
    // itemRows holds item indexes within the one section, not flat table rows. JUCE starts no drag
    // for an empty string, so a model returns one to refuse.
    virtual juce::String getSectionDragSourceDescription(void *, const juce::SparseSet<int> &itemRows) = 0;
    virtual void mouseEnteredSectionCell(void *, int index, int columnId, const juce::MouseEvent &) = 0;
    virtual void mouseExitedSectionCell(void *, int index, int columnId, const juce::MouseEvent &) = 0;
    virtual void mouseMovedInSectionCell(void *, int index, int columnId, const juce::MouseEvent &) = 0;
    virtual void paintBackground(juce::Graphics &, int x, int y, int width, int height) = 0;
    virtual void returnKeyPressedInSection(void *, int index) = 0;
    virtual void deleteKeyPressedInSection(void *, int index) = 0;
    virtual bool otherKeyPressedInSection(const juce::KeyPress &, void *, int index) = 0;
    virtual bool keyPressedWhenNothingSelected(const juce::KeyPress &) = 0;
    virtual bool ignoreAllKeyPresses() = 0;
    virtual juce::Colour getSectionHeaderBackgroundColour(void *, bool selected) = 0;
    virtual juce::Colour getSectionHeaderTextColour(void *, bool selected) = 0;
    virtual juce::Colour getSectionItemTextColour(void *, int, bool) { return juce::Colours::black; }
    virtual juce::Colour getSectionItemBackgroundColour(void *, int index, bool selected) = 0;
    // Both flags are outputs: a model should write the two of them and not rely on what the
    // references held before.
    virtual void getSectionHeaderOutline(bool &top, bool &bottom) = 0;
    virtual juce::Colour getSectionHeaderOutlineColour(void *, bool selected) = 0;
    virtual int getRowHeight() { return 20; }
    virtual void selectedRowsChangedInSection(void *, int index) = 0;
    virtual void allRowsUnselected() = 0;
    virtual int getColumnAutoSizeWidthForSection(void *, int columnId) = 0;
};

// Plays both JUCE roles: it is the table and also the juce::TableListBoxModel that a table asks.
// JUCE's callbacks name a flat row, in which section headers count too, while the section model
// knows a section and an item index; rowToSectionAndRow and sectionAndRowToRow are the way across.
// With two open sections of 2 and 3 items under visible headers, flat row 0 is the first header, 1
// and 2 its items, 3 the second header and 4 to 6 its items.
class HierarchicalTableListBox : public juce::TableListBox, public juce::TableListBoxModel
{
  public:
    HierarchicalTableListBox(const juce::String &componentName, HierarchicalTableListBoxModel *model);
    ~HierarchicalTableListBox() override;

    HierarchicalTableListBoxModel *getHierarchicalModel() const { return hmodel; }

    // Answers through its three outputs. When header comes back true the row is a section's header
    // and index names no item, so test header before using index, as
    // InspectorComponent::handleAsyncUpdate does.
    void rowToSectionAndRow(int row, void **section, int &index, bool &header);
    // Open and found: its flat row; closed: -1; not listed: 0.
    void sectionAndRowToRow(void *section, int index, int &row);
    int sectionRowCount(void *section);
    juce::SparseSet<int> &transformRows(const juce::SparseSet<int> &rows, void **section);

    juce::Component *getSectionCellComponent(void *section, int columnId, int index);
    juce::Rectangle<int> getSectionCellPosition(void *section, int columnId, int index,
                                                bool relativeToComponentTopLeft);
    juce::Component *getSectionRowComponent(void *section, int index);
    void scrollToEnsureSectionRowIsOnscreen(void *section, int index);
    void selectRowInSection(void *section, int index, bool dontScroll, bool deselectOthersFirst);
    void flipRowSelectionInSection(void *section, int index);
    bool isRowSelectedInSection(void *section, int index);
    // Has an empty body and is not virtual, so a call through this class has no effect.
    void reportRowInSection(void *, int) {}
    void getSelectedRowsAndSection(juce::SparseSet<int> &rows, void **section);
    void scrollToSectionHeader(void *section);
    void toggleHeaderOpen(void *section);
    void toggleMoreOrLess(void *section);
    void selectNext();
    void selectPrevious();
    virtual bool otherKeyPressed(const juce::KeyPress &key, int row);

    int getNumRows() override;
    void paintRowBackground(juce::Graphics &, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics &, int row, int columnId, int width, int height, bool selected) override;
    juce::Component *refreshComponentForCell(int row, int columnId, bool selected,
                                             juce::Component *existing) override;
    void cellClicked(int row, int columnId, const juce::MouseEvent &) override;
    void cellDoubleClicked(int row, int columnId, const juce::MouseEvent &) override;
    void sortOrderChanged(int newSortColumnId, bool isForwards) override;
    int getColumnAutoSizeWidth(int columnId) override;
    juce::String getCellTooltip(int row, int columnId) override;
    void selectedRowsChanged(int lastRowSelected) override;
    void deleteKeyPressed(int lastRowSelected) override;
    void returnKeyPressed(int lastRowSelected) override;
    void backgroundClicked(const juce::MouseEvent &) override;
    juce::var getDragSourceDescription(const juce::SparseSet<int> &rows) override;
    bool keyPressed(const juce::KeyPress &key) override;
    void paint(juce::Graphics &g) override;

  private:
    HierarchicalTableListBoxModel *hmodel;
};

// Extends the column header's popup menu: JUCE calls addMenuItems to fill it and reactToMenuItem
// with the id that was chosen.
class HierarchicalTableHeaderComponent : public juce::TableHeaderComponent
{
  public:
    explicit HierarchicalTableHeaderComponent(HierarchicalTableListBox &owner) : listBox(owner) {}
    void addMenuItems(juce::PopupMenu &menu, int columnIdClicked) override;
    void reactToMenuItem(int menuReturnId, int columnIdClicked) override;

    // Menu result ids. JUCE's own header menu uses column ids as its item ids, so these two must
    // differ from each other and from the column ids in use.
    static constexpr int autoSizeThis = 260269891;
    static constexpr int autoSizeAll = 260269892;

  private:
    // Held by reference, so the list must outlive this header.
    HierarchicalTableListBox &listBox;
};

// The list and the model are references fixed for the component's life, while row, section and
// selected are public and can be changed, which lets one component be pointed at another section
// when JUCE offers it for reuse.
class HTLBSectionHeaderComponent : public juce::Component
{
  public:
    HTLBSectionHeaderComponent(int row, HierarchicalTableListBox &list, HierarchicalTableListBoxModel &model,
                               void *section, bool selected);
    void resized() override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseDoubleClick(const juce::MouseEvent &) override;
    void paint(juce::Graphics &) override;

    int row;
    void *section;
    bool selected;

  private:
    HierarchicalTableListBox &list;
    HierarchicalTableListBoxModel &model;
    bool resizing = false;
    int showMoreStart = 0;
};
