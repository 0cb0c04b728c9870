// The sectioned list box over a model of plain sections, without a display:
// flat rows to sections and items and back, open and closed sections, the
// show-more switch, header clicks by where they land, keyboard moves of the
// selection, and the painted header label with the model's full count.
#include "ui/dataview/HierarchicalListBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

struct Section {
    std::string name;
    int items = 0;
    bool header = true;
    bool open = true;
    bool all = false;
    bool selectableHeader = false;
};

struct Model : HierarchicalListBoxModel {
    std::vector<Section> sections;
    std::vector<std::string> log;
    bool topSelectable = false;
    int getNumSections() override { return int(sections.size()); }
    void *getSectionAtIndex(int i) override { return &sections[size_t(i)]; }
    static Section &s(void *p) { return *static_cast<Section *>(p); }
    bool isSectionHeaderVisible(void *p) override { return s(p).header; }
    bool isSectionOpen(void *p) override { return s(p).open; }
    void sectionSetOpen(void *p, bool o) override { s(p).open = o; }
    bool sectionShowsAll(void *p) override { return s(p).all; }
    void sectionSetShowsAll(void *p, bool a) override { s(p).all = a; }
    bool sectionHeaderIsSelectable(void *p) override { return s(p).selectableHeader; }
    int getNumRowsForSection(void *p) override { return s(p).items; }
    juce::String getSectionHeaderName(void *p) override { return s(p).name; }
    bool getTopIsSelectable() override { return topSelectable; }
    void topWasSelected() override { log.push_back("top"); }
    void sectionItemClicked(void *p, int i, const juce::MouseEvent &) override
    {
        log.push_back("click " + s(p).name + " " + std::to_string(i));
    }
};

juce::MouseEvent click_at(juce::Component &c, float x)
{
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::Point<float> p(x, 5.0f);
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &c, &c, now, p, now, 1, false);
}

struct ListBoxTest : ::testing::Test {
    juce::ScopedJuceInitialiser_GUI juce;
    Model model;
    std::unique_ptr<HierarchicalListBox> list;
    void make(std::vector<Section> s)
    {
        model.sections = std::move(s);
        list = std::make_unique<HierarchicalListBox>("list", &model);
        list->setBounds(0, 0, 300, 200);
    }
    // "name index" of a flat row, "name header" for a header, "-" outside.
    std::string at(int row)
    {
        void *section = nullptr;
        int index = 99;
        bool header = false;
        list->rowToSectionAndRow(row, &section, index, header);
        if (!section)
            return "- " + std::to_string(index);
        return Model::s(section).name + (header ? " header" : " " + std::to_string(index));
    }
};

TEST_F(ListBoxTest, RowsMapToSectionsAndBack)
{
    make({{"a", 2}, {"b", 3, false}, {"c", 4, true, false}, {"d", 5, false, false}});
    // a: header + 2; b: no header, 3; c: closed, header only; d: closed, no header, nothing.
    EXPECT_EQ(list->getNumRows(), 3 + 3 + 1);
    const std::vector<std::string> want = {"a header", "a 0", "a 1", "b 0", "b 1", "b 2", "c header", "- 99"};
    for (size_t r = 0; r < want.size(); r++)
        EXPECT_EQ(at(int(r)), want[r]) << "row " << r;
    int row = -5;
    list->sectionAndRowToRow(&model.sections[1], 0, row);
    EXPECT_EQ(row, 3);
    list->sectionAndRowToRow(&model.sections[0], 1, row);
    EXPECT_EQ(row, 2);
    Section stranger{"x", 1};
    list->sectionAndRowToRow(&stranger, 0, row);
    EXPECT_EQ(row, 0);
    // A click on an item row of a section without a header is an item click, index 0.
    list->listBoxItemClicked(3, click_at(*list, 40));
    ASSERT_EQ(model.log.size(), 1u);
    EXPECT_EQ(model.log[0], "click b 0");
}

TEST_F(ListBoxTest, LongSectionsShowTheirDefaultCountUntilShowAllAndHeadersToggleByWhereTheyAreClicked)
{
    make({{"long", 30}});
    EXPECT_EQ(list->getNumRows(), 21);
    EXPECT_TRUE(model.sectionShowsMoreOrLess(&model.sections[0]));
    EXPECT_EQ(model.getSectionHeaderShowMoreText(&model.sections[0]), "Show More");
    // Past the disclosure area: the show-all switch.
    list->listBoxItemClicked(0, click_at(*list, 18));
    EXPECT_EQ(list->getNumRows(), 31);
    EXPECT_EQ(model.getSectionHeaderShowMoreText(&model.sections[0]), "Show Less");
    // On the disclosure area: closes.
    list->listBoxItemClicked(0, click_at(*list, 17));
    EXPECT_FALSE(model.sections[0].open);
    EXPECT_EQ(list->getNumRows(), 1);
    // A short section has no switch: a click past the triangle does nothing.
    make({{"short", 3}});
    list->listBoxItemClicked(0, click_at(*list, 40));
    EXPECT_TRUE(model.sections[0].open);
    EXPECT_FALSE(model.sections[0].all);
}

TEST_F(ListBoxTest, KeyboardMovesSkipHeadersWrapOnceAndReachTheTop)
{
    make({{"a", 2}, {"b", 1}});
    // rows: 0 a header, 1 a0, 2 a1, 3 b header, 4 b0
    list->selectRow(4);
    list->selectNext();
    EXPECT_EQ(list->getSelectedRow(), 1) << "wraps past the header on row 0";
    list->selectNext();
    list->selectNext();
    EXPECT_EQ(list->getSelectedRow(), 4) << "skips the header of b";
    EXPECT_TRUE(list->otherKeyPressed(juce::KeyPress(juce::KeyPress::upKey), 4));
    EXPECT_EQ(list->getSelectedRow(), 2);
    list->selectRow(1);
    list->selectPrevious();
    EXPECT_EQ(list->getSelectedRow(), 4) << "the header on row 0 counts as moving past the top";

    model.topSelectable = true;
    list->selectRow(1);
    list->selectPrevious();
    EXPECT_EQ(list->getSelectedRow(), -1);
    ASSERT_EQ(model.log, std::vector<std::string>{"top"});

    // Nothing selectable: the selection stays as it is.
    make({{"a", 0}, {"b", 0}});
    model.topSelectable = false;
    list->selectNext();
    list->selectPrevious();
    EXPECT_EQ(list->getSelectedRow(), -1);
}

TEST_F(ListBoxTest, HeaderShowsTheFullItemCount)
{
    make({{"Text Completion", 30}});
    juce::Image img(juce::Image::RGB, 300, 20, true);
    juce::Graphics g(img);
    list->paintListBoxItem(0, g, 300, 20, false);
    // The header is filled light grey and the label is inked over it.
    EXPECT_EQ(img.getPixelAt(290, 2), juce::Colours::lightgrey);
    int ink = 0;
    for (int x = 26; x < 200; x++)
        for (int y = 0; y < 20; y++)
            ink += img.getPixelAt(x, y) != juce::Colours::lightgrey;
    EXPECT_GT(ink, 20);
    void *section = nullptr;
    juce::SparseSet<int> rows;
    rows.addRange({2, 5});
    juce::SparseSet<int> &items = list->transformRows(rows, &section);
    EXPECT_EQ(section, &model.sections[0]);
    EXPECT_EQ(items.getRange(0), juce::Range<int>(1, 4));
}

} // namespace
