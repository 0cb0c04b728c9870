// A list whose rows have heights of their own (a console row of several
// lines is taller than one of one), with multiple selection. Row tops are
// kept as running sums, so finding the row under a point or scrolling to a
// row costs a binary search, not a walk over every row above it.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace juce
{

class IrregularListBoxModel
{
  public:
    virtual ~IrregularListBoxModel() = default;
    virtual int getNumRows() = 0;
    // Height in pixels of a row; the list's line height unless overridden.
    virtual int getRowHeight(int /*row*/, int lineHeight) { return lineHeight; }
    virtual void paintListBoxItem(int row, Graphics &g, int width, int height, bool selected) = 0;
    virtual void listBoxItemClicked(int /*row*/, const MouseEvent &) {}
    virtual void listBoxItemDoubleClicked(int /*row*/, const MouseEvent &) {}
    virtual void selectedRowsChanged(int /*lastRowSelected*/) {}
};

class IrregularListBox : public Component
{
  public:
    explicit IrregularListBox(IrregularListBoxModel *model = nullptr);
    ~IrregularListBox() override;

    void setModel(IrregularListBoxModel *model);
    IrregularListBoxModel *getModel() const { return model_; }
    void setLineHeight(int h);
    int getLineHeight() const { return lineHeight_; }
    void setMultipleSelectionEnabled(bool on) { multiple_ = on; }

    // Asks the model again for its rows and their heights.
    void updateContent();
    // The same, for a model whose rows above `firstChanged` kept their
    // heights: appending to a long list costs only the new rows.
    void updateContentFrom(int firstChanged);
    int getNumRows() const { return static_cast<int>(tops_.size()) - 1; }
    // The row's rectangle in the list's content, and the row at a content y
    // (-1 past the last row).
    Rectangle<int> getRowPosition(int row) const;
    int getRowContainingPosition(int contentY) const;

    SparseSet<int> getSelectedRows() const { return selected_; }
    bool isRowSelected(int row) const { return selected_.contains(row); }
    void selectRow(int row, bool keepOthers = false);
    void selectRangeOfRows(int first, int last);
    void deselectAllRows();
    // A row at or past the end shows the end of the list.
    void scrollToEnsureRowIsOnscreen(int row);
    void repaintRow(int row);
    int getVisibleRowWidth() const;
    Viewport &getViewport() { return viewport_; }

    void resized() override;

  private:
    class Content;
    void changed(int last);

    IrregularListBoxModel *model_ = nullptr;
    int lineHeight_ = 16;
    bool multiple_ = true;
    std::vector<int> tops_{0}; // tops_[i] = top of row i; tops_.back() = total height
    SparseSet<int> selected_;
    int anchor_ = -1;
    Viewport viewport_;
    std::unique_ptr<Content> content_;
};

} // namespace juce
