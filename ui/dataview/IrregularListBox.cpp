/*
 * Lays rows of uneven height one below the other in a scrolled child component, and turns clicks
 * on it into selection changes and model calls. The row tops live in tops_, which holds one entry
 * more than there are rows; updateContentFrom rebuilds it from the model's heights, and painting,
 * hit testing and scrolling read it. A model whose rows or heights change has to be followed by an
 * update call, since nothing here asks for them again by itself. Selection changes end in
 * changed(), which repaints and tells the model.
 */
#include "ui/dataview/IrregularListBox.h"

#include <algorithm>

namespace juce
{

// The viewport moves this component as a whole, so the y of its mouse events and of its clip is
// already a content y and needs no scroll offset added.
class IrregularListBox::Content : public Component
{
  public:
    explicit Content(IrregularListBox &owner) : owner_(owner) {}

    void paint(Graphics &g) override
    {
        IrregularListBoxModel *m = owner_.model_;
        if (!m)
            return;
        const Rectangle<int> clip = g.getClipBounds();
        // An empty list gives -1, which becomes 0, and the loop then ends at once.
        const int first = std::max(0, owner_.getRowContainingPosition(clip.getY()));
        for (int row = first; row < owner_.getNumRows(); ++row) {
            Rectangle<int> r = owner_.getRowPosition(row);
            if (r.getY() >= clip.getBottom())
                break;
            Graphics::ScopedSaveState state(g);
            // The model paints in coordinates that start at 0,0 of its row and is clipped to it;
            // the saved state undoes both before the next row.
            g.reduceClipRegion(r);
            g.setOrigin(r.getPosition());
            m->paintListBoxItem(row, g, r.getWidth(), r.getHeight(), owner_.isRowSelected(row));
        }
    }

    void mouseDown(const MouseEvent &e) override
    {
        const int row = owner_.getRowContainingPosition(e.y);
        if (row < 0) {
            owner_.deselectAllRows();
            return;
        }
        // A shift click does not move anchor_, so several in a row all pivot on the row last
        // picked by selectRow.
        if (owner_.multiple_ && e.mods.isShiftDown() && owner_.anchor_ >= 0)
            owner_.selectRangeOfRows(owner_.anchor_, row);
        else
            owner_.selectRow(row, owner_.multiple_ && e.mods.isCommandDown());
        if (owner_.model_)
            owner_.model_->listBoxItemClicked(row, e);
    }

    void mouseDoubleClick(const MouseEvent &e) override
    {
        const int row = owner_.getRowContainingPosition(e.y);
        if (row >= 0 && owner_.model_)
            owner_.model_->listBoxItemDoubleClicked(row, e);
    }

  private:
    IrregularListBox &owner_;
};

IrregularListBox::IrregularListBox(IrregularListBoxModel *model) : model_(model), content_(new Content(*this))
{
    // The false leaves ownership with content_; otherwise the viewport would delete the component
    // too.
    viewport_.setViewedComponent(content_.get(), false);
    viewport_.setScrollBarsShown(true, false);
    addAndMakeVisible(viewport_);
    updateContent();
}

// Defined here because destroying content_ needs the full Content class, which the header only
// declares.
IrregularListBox::~IrregularListBox() = default;

void IrregularListBox::setModel(IrregularListBoxModel *model)
{
    model_ = model;
    updateContent();
}

void IrregularListBox::setLineHeight(int h)
{
    lineHeight_ = std::max(1, h);
    updateContent();
}

void IrregularListBox::updateContent()
{
    updateContentFrom(0);
}

void IrregularListBox::updateContentFrom(int firstChanged)
{
    const int n = model_ ? std::max(0, model_->getNumRows()) : 0;
    // Entries up to the top of the first changed row are kept, never more than the old or new
    // count allows. With tops_ {0, 16, 48} and firstChanged 1, keep is 1, tops_ shrinks to {0,
    // 16}, and a new height of 48 for row 1 gives {0, 16, 64}.
    const int keep = std::clamp(firstChanged, 0, std::min(n, getNumRows()));
    tops_.resize(static_cast<size_t>(keep) + 1);
    tops_.reserve(static_cast<size_t>(n) + 1);
    for (int i = keep; i < n; ++i)
        tops_.push_back(tops_.back() + std::max(1, model_->getRowHeight(i, lineHeight_)));
    // Rows that no longer exist cannot stay selected.
    if (n == 0)
        selected_.clear();
    else
        selected_.removeRange({n, std::numeric_limits<int>::max()});
    resized();
    content_->repaint();
}

Rectangle<int> IrregularListBox::getRowPosition(int row) const
{
    if (row < 0 || row >= getNumRows())
        return {};
    const size_t r = static_cast<size_t>(row);
    return {0, tops_[r], content_->getWidth(), tops_[r + 1] - tops_[r]};
}

int IrregularListBox::getRowContainingPosition(int y) const
{
    if (y < 0 || y >= tops_.back())
        return -1;
    // Heights are at least 1, so the tops strictly rise and the first top above y belongs to the
    // next row. With tops {0, 16, 48}, y 16 finds the 48 at index 2, hence row 1.
    auto it = std::upper_bound(tops_.begin(), tops_.end(), y);
    return static_cast<int>(it - tops_.begin()) - 1;
}

void IrregularListBox::changed(int last)
{
    content_->repaint();
    if (model_)
        model_->selectedRowsChanged(last);
}

void IrregularListBox::selectRow(int row, bool keepOthers)
{
    if (row < 0 || row >= getNumRows())
        return;
    if (!keepOthers)
        selected_.clear();
    selected_.addRange({row, row + 1});
    anchor_ = row;
    changed(row);
}

void IrregularListBox::selectRangeOfRows(int first, int last)
{
    const int n = getNumRows();
    if (n == 0)
        return;
    int lo = std::clamp(std::min(first, last), 0, n - 1), hi = std::clamp(std::max(first, last), 0, n - 1);
    if (!multiple_)
        lo = hi;
    selected_.clear();
    selected_.addRange({lo, hi + 1});
    changed(last);
}

void IrregularListBox::deselectAllRows()
{
    // Without a selection the model hears nothing, so calling this repeatedly causes no stream of
    // notices.
    if (selected_.isEmpty())
        return;
    selected_.clear();
    anchor_ = -1;
    changed(-1);
}

void IrregularListBox::scrollToEnsureRowIsOnscreen(int row)
{
    if (row >= getNumRows()) {
        viewport_.setViewPosition(viewport_.getViewPositionX(),
                                  std::max(0, tops_.back() - viewport_.getMaximumVisibleHeight()));
        return;
    }
    Rectangle<int> r = getRowPosition(row);
    if (r.isEmpty())
        return;
    const int top = viewport_.getViewPositionY(), h = viewport_.getMaximumVisibleHeight();
    // Scrolls by the least that shows the row: up to its top, or down until its bottom meets the
    // view's bottom. A row already in full view moves nothing.
    if (r.getY() < top)
        viewport_.setViewPosition(viewport_.getViewPositionX(), r.getY());
    else if (r.getBottom() > top + h)
        viewport_.setViewPosition(viewport_.getViewPositionX(), r.getBottom() - h);
}

void IrregularListBox::repaintRow(int row)
{
    Rectangle<int> r = getRowPosition(row);
    if (!r.isEmpty())
        content_->repaint(r);
}

int IrregularListBox::getVisibleRowWidth() const
{
    return viewport_.getMaximumVisibleWidth();
}

void IrregularListBox::resized()
{
    viewport_.setBounds(getLocalBounds());
    // The content takes the width left beside the scroll bar and the sum of all heights, so this
    // has to run again whenever tops_ changes.
    content_->setSize(std::max(0, viewport_.getMaximumVisibleWidth()), tops_.back());
}

} // namespace juce
