// The on-screen list of a console view: each row as its badge, age, device
// and name columns followed by the wrapped text, in the colours the box
// answers for the row.
#pragma once

#include "console/EventViewerModel.h"
#include "ui/dataview/IrregularListBox.h"

class EventViewerComponent : public juce::Component,
                             public juce::IrregularListBoxModel,
                             public juce::FileDragAndDropTarget,
                             public juce::Timer
{
  public:
    explicit EventViewerComponent(EventViewerModel *model);
    ~EventViewerComponent() override;

    void paint(juce::Graphics &g) override;
    void resized() override;

    int getNumRows() override;
    int getRowHeight(int row, int lineHeight) override { return getLinesForRow(row) * lineHeight; }
    int getLinesForRow(int row);
    void paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected) override;
    // Fills the space below the last row as further rows would be filled.
    void paintBackground(juce::Graphics &g, juce::Rectangle<int> area);
    void listBoxItemMouseMoved(int row, const juce::MouseEvent &e);
    void listBoxItemClicked(int row, const juce::MouseEvent &e) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent &e) override;
    void selectedRowsChanged(int lastRowSelected) override;

    bool isInterestedInFileDrag(const juce::StringArray &) override { return true; }
    void fileDragEnter(const juce::StringArray &, int, int) override {}
    void fileDragMove(const juce::StringArray &, int, int) override {}
    void fileDragExit(const juce::StringArray &) override {}
    void filesDropped(const juce::StringArray &files, int, int) override;
    void timerCallback() override;

    // After rows arrived or changed: re-wraps the last row (its text may
    // have grown) and shows the new rows.
    void refresh();
    // After a refilter: every row may have changed.
    void refreshAll();
    void scrollToEnd();
    // The font changed: the list's line height follows it.
    void fontChanged();
    // The times column turned on or off.
    void showTimesChanged();
    juce::IrregularListBox &getList() { return list; }
    int getHoveredRow() const { return hoveredRow; }

  private:
    EventViewerModel *model;
    std::unique_ptr<juce::MouseListener> hover;
    juce::IrregularListBox list;
    int hoveredRow = -1;
    juce::Point<int> hoverPosition;
    int shownRows = 0;
};
