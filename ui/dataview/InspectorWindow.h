// The inspector's window: its tabs ("Basic", the common tab, "Recent" and
// all attributes), a search field, and the sectioned table of rows whose
// values a double click edits. The nobox class "inspectorcontroller", made
// with the objects to inspect, owns one such window.
#pragma once

#include "ui/dataview/HierarchicalTableListBox.h"
#include "ui/dataview/inspector.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class InspectorComponent : public juce::Component, public HierarchicalTableListBoxModel, private juce::AsyncUpdater,
                           private juce::ChangeListener
{
  public:
    // The inspector stays its owner's; the component only listens to it.
    explicit InspectorComponent(t_jinspector *inspector);
    ~InspectorComponent() override;

    void resized() override;
    void paint(juce::Graphics &) override;

    // Before the table, which asks the model while it is built.
    t_jinspector *inspector;
    juce::TabbedButtonBar tabs{juce::TabbedButtonBar::TabsAtTop};
    juce::TextEditor search;
    HierarchicalTableListBox table{"inspector", this};

    // The label that edits a row's value, or null when the row is not shown.
    juce::Label *valueEditor(t_symbol *name);

    int getNumSections() override;
    void *getSectionAtIndex(int) override;
    bool isSectionOpen(void *) override;
    void sectionSetOpen(void *, bool) override;
    bool sectionShowsAll(void *) override { return true; }
    bool isSectionHeaderVisible(void *) override { return true; }
    bool sectionHeaderDrawsGradient(void *) override { return false; }
    int getNumRowsForSection(void *) override;
    juce::String getSectionHeaderName(void *) override;
    int getSectionDefaultShowingItemCount(void *) override { return 0; }
    juce::Image getSectionHeaderIcon(void *) override { return {}; }
    juce::Font getSectionHeaderFont(void *) override;
    void paintSectionCell(juce::Graphics &, void *, int, int, int, int, bool) override;
    void paintSectionRowBackground(juce::Graphics &, void *, int, int, int, bool) override;
    juce::Component *refreshComponentForSectionCell(void *, int, int, bool, juce::Component *) override;
    void sectionCellClicked(void *, int, int, const juce::MouseEvent &) override;
    void sectionCellDoubleClicked(void *, int, int, const juce::MouseEvent &) override {}
    void backgroundClicked(const juce::MouseEvent &) override {}
    void sortOrderChanged(int, bool) override {}
    juce::String getSectionCellTooltip(void *, int, int) override;
    // A row dragged out makes its attribute's message box where it drops.
    juce::String getSectionDragSourceDescription(void *, const juce::SparseSet<int> &) override;
    void mouseEnteredSectionCell(void *, int, int, const juce::MouseEvent &) override {}
    void mouseExitedSectionCell(void *, int, int, const juce::MouseEvent &) override {}
    void mouseMovedInSectionCell(void *, int, int, const juce::MouseEvent &) override {}
    void paintBackground(juce::Graphics &, int, int, int, int) override;
    void returnKeyPressedInSection(void *, int) override;
    void deleteKeyPressedInSection(void *, int) override {}
    bool otherKeyPressedInSection(const juce::KeyPress &, void *, int) override { return false; }
    bool keyPressedWhenNothingSelected(const juce::KeyPress &) override { return false; }
    bool ignoreAllKeyPresses() override { return false; }
    juce::Colour getSectionHeaderBackgroundColour(void *, bool) override;
    juce::Colour getSectionHeaderTextColour(void *, bool) override;
    juce::Colour getSectionItemBackgroundColour(void *, int, bool) override;
    void getSectionHeaderOutline(bool &top, bool &bottom) override;
    juce::Colour getSectionHeaderOutlineColour(void *, bool) override;
    int getRowHeight() override { return 24; }
    void selectedRowsChangedInSection(void *, int) override;
    void allRowsUnselected() override;
    int getColumnAutoSizeWidthForSection(void *, int) override { return 0; }

    static constexpr int k_attrname = 1, k_name = 2, k_value = 3;

  private:
    static void heard(void *ctx, t_symbol *what, t_attreditor *row);
    void handleAsyncUpdate() override;
    void changeListenerCallback(juce::ChangeBroadcaster *) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;
    bool allTabWasCurrent = false;
    bool emptied = false;
    t_object *dragItem = nullptr; // made at the first drag
};

// The class "inspectorcontroller" in nobox.
void inspectorcontroller_initclass(void);
// Closes the inspector window (at quit, before the toolkit goes).
void inspectorcontroller_closeall(void);
// What an inspector of the view shows: its selected boxes, else its patcher.
std::vector<t_object *> inspectorcontroller_selection(t_object *view);
// The window of the controller now open, or null (tests).
juce::Component *inspectorcontroller_current(void);
