/*
 * Draws a model's rows in a list of varying row heights and passes clicks, hovering, selection and
 * dropped files back to that model. The component is itself the list's model, so the list's
 * questions about row counts and heights go through it to the EventViewerModel. When the data
 * changes, refresh measures again from the last row shown before, and refreshAll measures
 * everything. While times are shown, a timer repaints the rows every 15 seconds so that the ages
 * move on.
 */
#include "console/EventViewerComponent.h"

#include <cmath>

namespace
{

// The mouse over the list's rows, which the list itself does not report.
class HoverListener : public juce::MouseListener
{
  public:
    explicit HoverListener(EventViewerComponent &c) : owner(c) {}
    void mouseMove(const juce::MouseEvent &e) override
    {
        // The event can come from any component nested in the list, so it is converted to the
        // scrolled content's coordinates before the row is looked up.
        const juce::MouseEvent in = e.getEventRelativeTo(owner.getList().getViewport().getViewedComponent());
        owner.listBoxItemMouseMoved(owner.getList().getRowContainingPosition(in.y), in);
    }
    // Row -1 stands for no row under the mouse.
    void mouseExit(const juce::MouseEvent &e) override { owner.listBoxItemMouseMoved(-1, e); }

  private:
    EventViewerComponent &owner;
};

} // namespace

EventViewerComponent::EventViewerComponent(EventViewerModel *m) : model(m), list(this)
{
    list.setName("eventviewer");
    list.setMultipleSelectionEnabled(true);
    addAndMakeVisible(list);
    hover = std::make_unique<HoverListener>(*this);
    list.addMouseListener(hover.get(), true);
    fontChanged();
    if (model && model->getShowTimes())
        startTimer(15000);
}

EventViewerComponent::~EventViewerComponent()
{
    // Both links from the list back to this object are cut while all members still exist.
    list.removeMouseListener(hover.get());
    list.setModel(nullptr);
}

void EventViewerComponent::paint(juce::Graphics &g)
{
    juce::Colour c = juce::Colours::white;
    if (model)
        model->getBackgroundColor(c);
    g.fillAll(c);
    // Content position less the scroll offset: a last row ending at 500, scrolled by 300, ends at
    // 200 here, and the filling starts there.
    const int bottom = list.getRowPosition(list.getNumRows() - 1).getBottom() - list.getViewport().getViewPositionY();
    if (bottom < getHeight())
        paintBackground(g, getLocalBounds().withTop(std::max(0, bottom)));
}

void EventViewerComponent::resized()
{
    list.setBounds(getLocalBounds());
    if (model) {
        // The width must reach the model before the list updates, because row heights come from
        // the model's line counts.
        model->setDestinationWidth(std::max(1, list.getVisibleRowWidth()));
        list.updateContent();
    }
}

int EventViewerComponent::getNumRows()
{
    int n = 0;
    if (model)
        model->getNumRows(n);
    return n;
}

int EventViewerComponent::getLinesForRow(int row)
{
    return model ? std::max(1, model->getLinesForRow(row)) : 1;
}

void EventViewerComponent::paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected)
{
    if (!model)
        return;
    juce::Colour bg;
    if (selected)
        model->getSelectedBackgroundRowColor(row, bg);
    else
        model->getBackgroundRowColor(row, bg);
    g.fillAll(bg);

    const juce::Font font = model->getFont();
    const juce::Font bold = font.boldened();
    const float lineHeight = float(list.getLineHeight());
    // Centres the font in the row's first line. With line height 18, font height 12 and ascent 9
    // the baseline is 9 + 9 - 6 = 12.
    const float baseline = std::round(font.getAscent() + lineHeight / 2 - font.getHeight() / 2);
    juce::String device, name, text;
    model->getDataForRow(row, device, name, text);
    long badge = 0;
    model->getBadgeForRow(row, badge);
    const bool over = row == hoveredRow;
    // The left edge of the next column. Each column drawn moves it right, and an absent one takes
    // no space.
    float x = 10;

    if (badge) {
        const juce::String digits(badge);
        // At least as wide as it is high, so a single digit sits in a circle and longer numbers
        // stretch it.
        const float w = std::max(bold.getStringWidthFloat(digits) + 4, 0.7f * lineHeight);
        const juce::Rectangle<float> r(x - 2, 0.15f * lineHeight, w, 0.7f * lineHeight);
        g.setColour(juce::Colour(95, 173, 210));
        g.fillEllipse(r);
        g.setColour(juce::Colours::white);
        g.setFont(bold);
        g.drawText(digits, r, juce::Justification::centred, false);
        x += w + 5;
    }
    if (model->getShowTimes()) {
        const float tw = model->getTimeStampWidth();
        const juce::Rectangle<float> r(x - 4, 0.05f * lineHeight, tw + 10, 0.9f * lineHeight);
        juce::Colour plain;
        // Taken from the unselected colour, so the time's background looks the same on a selected
        // row.
        model->getBackgroundRowColor(row, plain);
        g.setColour(plain.withMultipliedBrightness(0.9f));
        g.fillRoundedRectangle(r, 9);
        juce::Colour nc;
        model->getObjectTextColor(row, over, nc);
        g.setColour(nc);
        g.setFont(font);
        g.drawText(model->getTimeStampForRow(row), r, juce::Justification::centred, false);
        x += tw + 12;
    }
    if (name.isNotEmpty()) {
        const juce::String label = name + juce::String::fromUTF8(" \xe2\x80\xa2 ");
        const float w = bold.getStringWidthFloat(label);
        juce::Colour nc;
        // The name counts as hovered anywhere left of its right edge, including over the badge and
        // time.
        model->getObjectTextColor(row, over && hoverPosition.x < int(x + w), nc);
        g.setColour(nc);
        g.setFont(bold);
        g.drawSingleLineText(label, int(x), int(baseline));
        x += w;
    }
    juce::Colour tc;
    model->getTextRowColor(row, tc);
    juce::AttributedString s;
    s.setJustification(juce::Justification::left);
    s.append(text, font, tc);
    // Extra space between wrapped lines. For line height 20, a row of 60 and font height 14 it is
    // 20 * 56 / 60 - 14, about 4.7, which keeps the last line a little clear of the row's bottom.
    s.setLineSpacing(lineHeight * (float(height) - 0.2f * lineHeight) / std::max(1.0f, float(height)) -
                     font.getHeight());
    juce::TextLayout layout;
    const float available = std::max(1.0f, float(width) - (5 + x));
    layout.createLayout(s, available);
    // Lifted by the ascent so that the text's first line shares the name's baseline.
    layout.draw(g, {x, baseline - font.getAscent(), available, float(height)});
}

void EventViewerComponent::paintBackground(juce::Graphics &g, juce::Rectangle<int> area)
{
    if (!model)
        return;
    const int lh = list.getLineHeight();
    // Numbering continues past the last row so the row colours carry on their pattern; the model
    // must therefore answer for rows that do not exist.
    int row = list.getNumRows();
    for (int y = area.getY(); y < area.getBottom(); y += lh, ++row) {
        juce::Colour c;
        model->getBackgroundRowColor(row, c);
        g.setColour(c);
        g.fillRect(area.getX(), y, area.getWidth(), lh);
    }
}

void EventViewerComponent::listBoxItemMouseMoved(int row, const juce::MouseEvent &e)
{
    const int previous = hoveredRow;
    hoveredRow = row;
    if (row >= 0)
        hoverPosition = e.getPosition().withY(e.y - list.getRowPosition(row).getY());
    if (previous != row) {
        list.repaintRow(previous);
        if (model)
            model->mouseIsOverRow(row);
    }
    // Repainted on every move, not just on a change of row, because the name's colour depends on
    // the mouse's x.
    list.repaintRow(row);
}

void EventViewerComponent::listBoxItemClicked(int row, const juce::MouseEvent &e)
{
    if (model)
        model->rowClicked(row, e);
}

void EventViewerComponent::listBoxItemDoubleClicked(int row, const juce::MouseEvent &)
{
    if (model)
        model->rowDoubleClicked(row);
}

void EventViewerComponent::selectedRowsChanged(int)
{
    if (model)
        model->selectionChanged();
}

void EventViewerComponent::filesDropped(const juce::StringArray &files, int, int)
{
    if (model)
        model->openFiles(files);
}

void EventViewerComponent::timerCallback()
{
    // Only a repaint: the ages change but the row heights are not measured again.
    if (model && model->getShowTimes())
        list.getViewport().getViewedComponent()->repaint();
}

void EventViewerComponent::refresh()
{
    if (!model)
        return;
    hoveredRow = -1;
    model->recalculateLastRow();
    // Counted after the model has recalculated its last row. With 10 rows shown before and 12 now,
    // updating starts at row 9; if only 4 remain, at row 3.
    const int n = getNumRows();
    // Rows above the last one shown before kept their heights.
    list.updateContentFrom(std::max(0, std::min(shownRows, n) - 1));
    shownRows = n;
    // The last row's text can change while the count stays the same, so it is repainted
    // explicitly.
    list.repaintRow(n - 1);
}

void EventViewerComponent::refreshAll()
{
    hoveredRow = -1;
    // Recorded here too, so the next refresh starts from the rows measured now.
    shownRows = getNumRows();
    list.updateContent();
}

void EventViewerComponent::scrollToEnd()
{
    list.scrollToEnsureRowIsOnscreen(list.getNumRows());
}

void EventViewerComponent::fontChanged()
{
    // A font height of 12 gives lines of 18. The line height is set before refreshAll because row
    // heights are multiples of it.
    if (model)
        list.setLineHeight(int(std::round(model->getFont().getHeight() * 1.5f)));
    refreshAll();
}

void EventViewerComponent::showTimesChanged()
{
    if (model && model->getShowTimes())
        startTimer(15000);
    else
        stopTimer();
    // The time column takes width from the text, so every row is updated.
    refreshAll();
}
