// The table component of a data view: one per patcher view that shows it.
// It answers the sectioned table's questions from the model and the model's
// client, and turns what the user does (a click on a check box, a menu
// choice, an edited text, a header click, the selection) into the model's
// changes and the client's messages. It keeps no cell data.
#pragma once

#include "ui/dataview/HierarchicalTableListBox.h"
#include "ui/dataview/jdataview_internal.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class DataViewComponent : public juce::Component,
                          public HierarchicalTableListBoxModel,
                          private juce::TableHeaderComponent::Listener,
                          private juce::TextEditor::Listener,
                          private juce::ComponentListener
{
  public:
    // The box is the one that shows the view in the patcher view, if any.
    DataViewComponent(t_object *dataview, t_object *patcherview, t_object *box = nullptr);
    ~DataViewComponent() override;

    t_object *getPatcherView() const { return patcherview; }
    t_object *getDataView() const { return model ? &model->ob : nullptr; }
    HierarchicalTableListBox &getTable() { return table; }
    // Forgets the model (it is going, or the view stops showing it).
    void detach();

    // The model's changes.
    void rowsChanged();
    void columnsChanged();
    void repaintAll();
    void selectionChanged();
    void showRow(t_rowref row);
    // A null column: the whole row; a null row: the whole column.
    void repaintCell(t_symbol *column, t_rowref row);
    bool editCell(t_symbol *column, t_rowref row);
    bool isEditing() const { return editor != nullptr; }
    void setScroll(bool vertical, double start);
    void getScroll(bool vertical, double values[4]);
    void scrollToSection(t_dvsection *section);

    // Where a cell is, in this component; empty when it does not show.
    juce::Rectangle<int> cellBounds(t_symbol *column, t_rowref row);
    // What a menu cell's pop-up shows is handed to this (tests choose for the
    // user); it answers the chosen item (1-based, 0 for none).
    static void setMenuChooser(std::function<int(const juce::PopupMenu &, juce::Rectangle<int>)> chooser);
    // A chooser cell's file or folder (folders true) is asked of this instead
    // of the system's dialog (tests choose for the user); it answers the
    // full path, empty for none.
    static void setFileChooser(std::function<juce::String(bool folders)> chooser);

    void resized() override;
    void paintOverChildren(juce::Graphics &g) override;
    void mouseMove(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void parentHierarchyChanged() override;

    // The sectioned table's model.
    int getNumSections() override;
    void *getSectionAtIndex(int) override;
    bool isSectionOpen(void *) override;
    void sectionSetOpen(void *, bool) override;
    bool sectionShowsAll(void *) override { return true; }
    bool isSectionHeaderVisible(void *) override;
    bool sectionHeaderDrawsGradient(void *) override { return false; }
    int getNumRowsForSection(void *) override;
    juce::String getSectionHeaderName(void *) override;
    int getSectionDefaultShowingItemCount(void *) override { return 0; }
    juce::Image getSectionHeaderIcon(void *) override;
    juce::Font getSectionHeaderFont(void *) override;
    void paintSectionCell(juce::Graphics &, void *, int index, int columnId, int width, int height,
                          bool selected) override;
    void paintSectionRowBackground(juce::Graphics &, void *, int index, int width, int height,
                                   bool selected) override;
    juce::Component *refreshComponentForSectionCell(void *, int, int, bool,
                                                    juce::Component *existing) override;
    void sectionCellClicked(void *, int index, int columnId, const juce::MouseEvent &) override;
    void sectionCellDoubleClicked(void *, int index, int columnId, const juce::MouseEvent &) override;
    void backgroundClicked(const juce::MouseEvent &) override;
    void sortOrderChanged(int newSortColumnId, bool isForwards) override;
    juce::String getSectionCellTooltip(void *, int, int) override { return {}; }
    juce::String getSectionDragSourceDescription(void *, const juce::SparseSet<int> &) override;
    void mouseEnteredSectionCell(void *, int, int, const juce::MouseEvent &) override {}
    void mouseExitedSectionCell(void *, int, int, const juce::MouseEvent &) override {}
    void mouseMovedInSectionCell(void *, int, int, const juce::MouseEvent &) override {}
    void paintBackground(juce::Graphics &, int, int, int, int) override {}
    void returnKeyPressedInSection(void *, int index) override;
    void deleteKeyPressedInSection(void *, int) override {}
    bool otherKeyPressedInSection(const juce::KeyPress &, void *, int) override { return false; }
    bool keyPressedWhenNothingSelected(const juce::KeyPress &) override { return false; }
    bool ignoreAllKeyPresses() override { return false; }
    juce::Colour getSectionHeaderBackgroundColour(void *, bool selected) override;
    juce::Colour getSectionHeaderTextColour(void *, bool selected) override;
    juce::Colour getSectionItemBackgroundColour(void *, int index, bool selected) override;
    void getSectionHeaderOutline(bool &top, bool &bottom) override;
    juce::Colour getSectionHeaderOutlineColour(void *, bool) override;
    int getRowHeight() override;
    void selectedRowsChangedInSection(void *, int) override;
    void allRowsUnselected() override;
    int getColumnAutoSizeWidthForSection(void *, int columnId) override;

  private:
    void tableColumnsResized(juce::TableHeaderComponent *) override;
    void tableColumnsChanged(juce::TableHeaderComponent *) override;
    void tableSortOrderChanged(juce::TableHeaderComponent *) override {}
    void textEditorReturnKeyPressed(juce::TextEditor &) override;
    void textEditorEscapeKeyPressed(juce::TextEditor &) override;
    void textEditorFocusLost(juce::TextEditor &) override;

    t_rowref rowAt(void *section, int index) const;
    t_jcolumn *columnOf(int columnId) const;
    juce::Font cellFont(long style) const;
    void readSelection();
    void showMenu(t_jcolumn *c, t_rowref row, juce::Rectangle<int> cell);
    // The button of a text cell with a chooser, at the cell's right.
    static juce::Rectangle<int> chooserButton(juce::Rectangle<int> cell);
    void choosePath(t_jcolumn *c, t_rowref row, bool folders);
    void commitEdit(bool keep);
    void writeClue(const juce::MouseEvent &e);
    void componentMovedOrResized(juce::Component &, bool, bool resized) override;
    void componentBeingDeleted(juce::Component &) override;
    void fitToContainer();

    t_jdataview *model;
    t_object *patcherview;
    t_object *box;
    juce::Component *window = nullptr; // followed while the view sizes itself
    HierarchicalTableListBox table;
    std::unique_ptr<juce::TextEditor> editor;
    std::unique_ptr<juce::FileChooser> chooser;
    t_symbol *editColumn = nullptr;
    t_rowref editRow = nullptr;
    long editOptions = 0;
    bool syncing = false;
    t_symbol *clueCategory = nullptr, *clueKey = nullptr;
};
