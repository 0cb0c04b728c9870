// A one-column list whose rows are grouped into sections, each with an
// optional header row (disclosure triangle, name, item count) and a
// "Show More" / "Show Less" switch for long sections. The list holds no data:
// every question goes to its model, and every user action comes back to the
// model as a section and an item index inside it (a visible header is item
// -1). Nothing is cached, so models must answer cheaply.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class HierarchicalListBoxModel
{
  public:
    virtual ~HierarchicalListBoxModel() = default;

    virtual int getNumSections() { return 0; }
    virtual void *getSectionAtIndex(int) { return nullptr; }
    virtual bool sectionHeaderIsSelectable(void *) { return false; }
    virtual bool isSectionOpen(void *) { return false; }
    virtual void sectionSetOpen(void *, bool) {}
    virtual bool sectionShowsAll(void *) { return false; }
    virtual void sectionSetShowsAll(void *, bool) {}
    virtual bool isSectionHeaderVisible(void *) { return false; }
    virtual void topWasSelected() {}
    virtual int getNumRowsForSection(void *) { return 0; }
    virtual bool sectionShowsMoreOrLess(void *section);
    virtual juce::String getSectionHeaderName(void *) { return {}; }
    virtual int getSectionDefaultShowingItemCount(void *) { return 20; }
    virtual juce::String getSectionHeaderShowMoreText(void *section);
    virtual bool getSectionHeaderShowItemCount(void *) { return true; }
    // What the header shows in brackets after the name: the item count.
    virtual juce::String getSectionHeaderCountText(void *section);
    virtual juce::Image getSectionHeaderIcon(void *) { return {}; }
    virtual juce::Font getSectionHeaderFont(void *);
    virtual void getSectionItem(void *section, int index, juce::Image &icon, juce::Image *secondIcon,
                                juce::String &text, juce::String &detail);
    virtual juce::Font getSectionItemFont(void *, int);
    virtual void sectionOpeningChanged(void *) {}
    virtual void sectionShowingAllChanged(void *) {}
    virtual void sectionItemSelected(void *, int) {}
    virtual void sectionItemClicked(void *, int, const juce::MouseEvent &) {}
    virtual void sectionItemDoubleClicked(void *, int, const juce::MouseEvent &) {}
    virtual void sectionHeaderSelected(void *) {}
    virtual bool sectionHeaderClicked(void *, const juce::MouseEvent &) { return false; }
    virtual bool sectionHeaderDoubleClicked(void *, const juce::MouseEvent &) { return false; }
    virtual void selectedRowsChangedInSection(void *, int) {}
    virtual bool paintSectionRowItem(void *, int, juce::Graphics &, int, int, bool) { return false; }
    virtual bool paintSectionHeader(void *, juce::Graphics &, int, int, bool) { return false; }
    virtual void drawDisclosureTriangle(void *section, juce::Graphics &g, int width, int height, bool open,
                                        bool selected, bool);
    virtual void drawMoreOrLess(void *section, juce::Graphics &g, int width, int height);
    virtual juce::Component *refreshComponentForSectionRow(void *, int, bool, juce::Component *existing);
    virtual juce::Colour getSectionHeaderBackgroundColour(void *, bool) { return juce::Colours::lightgrey; }
    virtual juce::Colour getSectionHeaderTextColour(void *, bool) { return juce::Colours::darkgrey; }
    virtual juce::Colour getSectionItemTextColour(void *, int, bool) { return juce::Colours::black; }
    virtual juce::Colour getSectionItemBackgroundColour(void *, int index, bool selected);
    virtual int getRowHeight() { return 20; }
    virtual bool otherKeyPressed(const juce::KeyPress &, int) { return false; }
    virtual void deleteKeyPressed(void *, int) {}
    virtual void returnKeyPressed(void *, int) {}
    virtual bool getSelectionIsCircular() { return true; }
    virtual bool getTopIsSelectable() { return false; }
    virtual juce::String getSectionDragSourceDescription(void *, const juce::SparseSet<int> &) { return {}; }
    virtual void paintBackground(juce::Graphics &, int, int, int, int) {}
};

class HierarchicalListBox : public juce::ListBox, public juce::ListBoxModel
{
  public:
    HierarchicalListBox(const juce::String &componentName, HierarchicalListBoxModel *model);

    HierarchicalListBoxModel *getModel() const { return hmodel; }

    // The section and item index of a flat row; header is set for a visible
    // header row (index -1). A row outside every section leaves section null,
    // header false and index untouched.
    void rowToSectionAndRow(int row, void **section, int &index, bool &header);
    // The flat row of an item of a section; 0 for a section the model does
    // not list.
    void sectionAndRowToRow(void *section, int index, int &row);
    int sectionRowCount(void *section);
    void setHeaderOpen(void *section, bool open);
    void toggleHeaderOpen(void *section);
    void toggleMoreOrLess(void *section);
    void scrollToSectionHeader(void *section);
    virtual void selectNext();
    virtual void selectPrevious();
    // Up and Down move the selection; other keys go to the model.
    virtual bool otherKeyPressed(const juce::KeyPress &key, int row);
    // Item indices of a set of flat rows; section receives the last range's
    // section. The result is shared by every list and overwritten by the
    // next call.
    juce::SparseSet<int> &transformRows(const juce::SparseSet<int> &rows, void **section);

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent &e) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent &e) override;
    juce::Component *refreshComponentForRow(int row, bool selected, juce::Component *existing) override;
    void deleteKeyPressed(int lastRowSelected) override;
    void returnKeyPressed(int lastRowSelected) override;
    void selectedRowsChanged(int lastRowSelected) override;
    juce::var getDragSourceDescription(const juce::SparseSet<int> &rows) override;

  private:
    HierarchicalListBoxModel *hmodel;
};
