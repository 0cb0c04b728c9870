// The data views' widgets on a test window: a list of rows of their own
// heights with multiple selection, painted rows, a check box and the close
// button.
#include "ui/dataview/CheckBoxToggleButton.h"
#include "ui/dataview/IrregularListBox.h"
#include "ui/windows/CloseButton.h"
#include "ui/windows/KivLookAndFeel.h"

#include "support/windows_fixtures.h"

#include <gtest/gtest.h>

namespace
{

// Rows of one to three lines, painted by the look and feel.
struct Rows : juce::IrregularListBoxModel {
    int count = 30;
    // The argument of each selectedRowsChanged call, in order, so a test can look at the last one.
    std::vector<int> changes;
    int getNumRows() override { return count; }
    // Heights repeat every three rows: with the panel's 16-pixel lines, rows 0, 1 and 2 are 16, 32
    // and 48 high, 96 together.
    int getRowHeight(int row, int line) override { return line * (1 + row % 3); }
    void paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected) override
    {
        g.setColour(selected ? juce::Colour(0xffb0c8f0) : (row % 2 ? juce::Colour(0xfff4f4f4) : juce::Colours::white));
        KivLookAndFeel::paintRowItem(g, width, height, selected, row % 2, juce::Font(12.0f), juce::Image(),
                                     nullptr, "print", "row " + juce::String(row), true);
    }
    void selectedRowsChanged(int last) override { changes.push_back(last); }
};

struct Panel : juce::Component {
    Rows rows;
    // The list holds a pointer to the rows, so they are declared before it: members are built in
    // this order and destroyed in reverse.
    juce::IrregularListBox list{&rows};
    CheckBoxToggleButton check{"Show errors only"};
    CloseButton close{"Close find bar"};
    Panel()
    {
        list.setLineHeight(16);
        addAndMakeVisible(list);
        addAndMakeVisible(check);
        addAndMakeVisible(close);
        // Comes last because it calls resized(), which places the three children; at 300 by 240
        // the list gets 216 pixels from y 24 down.
        setSize(300, 240);
    }
    void resized() override
    {
        close.setBounds(getWidth() - 20, 4, 14, 14);
        check.setBounds(4, 2, 200, 20);
        list.setBounds(0, 24, getWidth(), getHeight() - 24);
    }
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::white); }
};

TEST(IrregularListBox, RowsOfTheirOwnHeightsAreFoundSelectedAndScrolled)
{
    Panel panel;
    juce::IrregularListBox &list = panel.list;
    ASSERT_EQ(list.getNumRows(), 30);
    EXPECT_EQ(list.getRowPosition(0), juce::Rectangle<int>(0, 0, list.getVisibleRowWidth(), 16));
    EXPECT_EQ(list.getRowPosition(2).getY(), 16 + 32);
    EXPECT_EQ(list.getRowPosition(2).getHeight(), 48);
    // Row 1 covers 16 to 47, so 47 is its last pixel and 48 the first of row 2.
    EXPECT_EQ(list.getRowContainingPosition(47), 1);
    EXPECT_EQ(list.getRowContainingPosition(48), 2);
    EXPECT_EQ(list.getRowContainingPosition(-1), -1);
    // Thirty rows are ten groups of 96 pixels, so 960 is the first position below row 29.
    EXPECT_EQ(list.getRowContainingPosition(10 * 96), -1) << "past the last row";

    // The range is given backwards and still selects rows 2, 3 and 4.
    list.selectRangeOfRows(4, 2);
    EXPECT_EQ(list.getSelectedRows().size(), 3);
    EXPECT_TRUE(list.isRowSelected(3));
    // The flag adds row 7 to the three selected rows instead of replacing them.
    list.selectRow(7, true);
    EXPECT_EQ(list.getSelectedRows().size(), 4);
    list.deselectAllRows();
    EXPECT_TRUE(list.getSelectedRows().isEmpty());
    EXPECT_EQ(panel.rows.changes.back(), -1);

    list.scrollToEnsureRowIsOnscreen(29);
    const int top = list.getViewport().getViewPositionY();
    EXPECT_GT(top, 0);
    EXPECT_LE(list.getRowPosition(29).getBottom(), top + list.getViewport().getMaximumVisibleHeight());

    // Fewer rows: a selection past the end goes.
    list.selectRow(29);
    // The model changes on its own; updateContent() is what makes the list ask for the count again
    // and drop row 29 from the selection.
    panel.rows.count = 10;
    list.updateContent();
    EXPECT_EQ(list.getNumRows(), 10);
    EXPECT_TRUE(list.getSelectedRows().isEmpty());
}

TEST(IrregularListBox, TheWidgetsOnATestWindow)
{
    Panel panel;
    panel.list.selectRangeOfRows(1, 2);
    panel.check.setToggleState(true, juce::dontSendNotification);
    int clicks = 0;
    panel.close.onClick = [&] { ++clicks; };
    juce::Image shot = kivtest::save_screenshot(panel);
    ASSERT_TRUE(shot.isValid());
    // The painted rows show their texts; the selected rows their fill.
    EXPECT_GT(kivtest::dark_pixels(shot, {0, 24, 300, 16}), 10) << "row 0's text";
    // The list starts at 24 and row 0 is 16 high, so this point lies four pixels into row 1, the
    // first selected one.
    juce::Colour selected = shot.getPixelAt(4, 24 + 16 + 4);
    EXPECT_NEAR(selected.getBlue(), 0xf0, 30);
    // The selected fill has red 0xb0, the other rows 0xf4 or more, so this bound tells them apart.
    EXPECT_LT(selected.getRed(), 0xd0);
    EXPECT_GT(kivtest::dark_pixels(shot, {4, 2, 200, 20}), 10) << "the check box and its label";
    // The close button's disc is drawn, and a click reaches its listeners.
    EXPECT_LT(shot.getPixelAt(300 - 20 + 2, 4 + 7).getBrightness(), 0.9f);
    panel.close.triggerClick();
    // triggerClick() posts a message rather than calling onClick directly, so the loop has to run
    // before the clicks are counted.
    kivtest::pump(50);
    EXPECT_EQ(clicks, 1);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::windows_gui_main(argc, argv);
}
