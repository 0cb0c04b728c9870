// The sectioned table list box under the inspector's own table model,
// without a display: a section's header is one component in the first
// visible column spanning the full width (also after the columns are
// reordered), rows of a closed section are not selected, a section the model
// does not list maps to row 0, the delete key with nothing selected reaches
// the model, and the Setting column paints each row's label.
#include "kiv_attrdecl.h"
#include "ui/dataview/InspectorWindow.h"
#include "ui/dataview/inspector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

struct Thing {
    t_object ob;
    t_atom_long a, b, c;
};

// Only "c" names a category; "a" and "b" fall into the section called after the class. The row
// numbers in the tests rest on this layout, so adding an attribute or changing a category shifts
// them.
t_kivclass *thing_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("tlb_thing", nullptr, nullptr, sizeof(Thing), nullptr, 0, 0);
        class_addattr(k, attr_offset_new("a", sym("long"), 0, nullptr, nullptr, offsetof(Thing, a)));
        class_addattr(k, attr_offset_new("b", sym("long"), 0, nullptr, nullptr, offsetof(Thing, b)));
        class_addattr(k, attr_offset_new("c", sym("long"), 0, nullptr, nullptr, offsetof(Thing, c)));
        class_attr_addattr_parse(k, "c", "category", sym("symbol"), 0, "Other");
        class_register(sym("nobox"), k);
        return k;
    }();
    return c;
}

// Stands in for the inspector's component and records the key codes that reach the model when no
// row is selected. Returning true reports the key as handled.
struct Logged : InspectorComponent {
    using InspectorComponent::InspectorComponent;
    std::vector<int> keys;
    bool keyPressedWhenNothingSelected(const juce::KeyPress &k) override
    {
        keys.push_back(k.getKeyCode());
        return true;
    }
};

// The JUCE initialiser is the first member, so it is built before the component and destroyed
// after it. o and x are plain pointers that TearDown frees.
struct TableTest : ::testing::Test {
    juce::ScopedJuceInitialiser_GUI juce;
    t_object *o = nullptr;
    t_jinspector *x = nullptr;
    std::unique_ptr<Logged> c;

    void SetUp() override
    {
        o = static_cast<t_object *>(object_alloc(thing_class()));
        t_objectlist *l = objectlist_new(1, &o);
        x = jinspector_new(l, nullptr);
        // The list is needed only for the call that makes the inspector; o itself stays alive
        // until TearDown.
        objectlist_free(l);
        jinspector_selectview(x, 3);
        c = std::make_unique<Logged>(x);
        // The table makes cell components only for rows that are in view, so it needs a size and
        // an updateContent before a test can ask for a cell.
        c->setSize(400, 300);
        c->table.updateContent();
    }
    // Takes things down in the reverse order of SetUp: the component uses x, and x inspects o.
    void TearDown() override
    {
        c.reset();
        object_free(x);
        object_free(o);
    }
    HierarchicalTableListBox &table() { return c->table; }
};

TEST_F(TableTest, AHeaderRowIsOneComponentSpanningTheRowFromTheFirstVisibleColumn)
{
    // Sections "Other" (c) and "tlb_thing" (a, b): rows header, c, header, a, b.
    ASSERT_EQ(table().getNumRows(), 5);
    // Looks up row 0 by column id, not by position, so it still means the same column after a
    // reorder. The result is null when the cell is missing or is not a header.
    auto header_in = [&](int columnId) {
        return dynamic_cast<HTLBSectionHeaderComponent *>(table().getCellComponent(columnId, 0));
    };
    ASSERT_TRUE(header_in(InspectorComponent::k_name));
    EXPECT_FALSE(header_in(InspectorComponent::k_value));
    EXPECT_EQ(header_in(InspectorComponent::k_name)->getWidth(), table().getWidth());

    // The move alone does not rebuild the cells; updateContent makes the table ask for them again
    // in the new column order.
    table().getHeader().moveColumn(InspectorComponent::k_value, 0);
    table().updateContent();
    EXPECT_TRUE(header_in(InspectorComponent::k_value)) << "the header follows the first visible column";
    EXPECT_FALSE(header_in(InspectorComponent::k_name));
}

TEST_F(TableTest, TheAttributeColumnShowsOnlyWithAttrvisibleAndKeepsItsWidth)
{
    auto &header = table().getHeader();
    EXPECT_FALSE(header.isColumnVisible(InspectorComponent::k_attrname));
    EXPECT_EQ(header.getColumnWidth(InspectorComponent::k_attrname), 120);
    // The flag is set between the two components, so the new one finds it in x while it is being
    // built.
    c.reset();
    x->attrvisible = 1;
    c = std::make_unique<Logged>(x);
    c->setSize(500, 300);
    c->table.updateContent();
    EXPECT_TRUE(table().getHeader().isColumnVisible(InspectorComponent::k_attrname));
    EXPECT_TRUE(dynamic_cast<HTLBSectionHeaderComponent *>(table().getCellComponent(InspectorComponent::k_attrname, 0)));
}

TEST_F(TableTest, RowsOfAClosedSectionAreNotSelectedAndAnUnlistedSectionIsRowZero)
{
    void *other = jinspector_sectionatindex(x, 0), *things = jinspector_sectionatindex(x, 1);
    // Starts at a value that is no row, so a call that leaves it alone cannot pass.
    int row = -5;
    // With both sections open the second header is row 2, a is row 3 and b, index 1 in its
    // section, is row 4.
    table().sectionAndRowToRow(things, 1, row);
    EXPECT_EQ(row, 4);
    jinspector_section_setopen(other, 0);
    table().updateContent();
    table().selectRowInSection(other, 0, true, true);
    EXPECT_EQ(table().getNumSelectedRows(), 0);
    // The address of a local int serves as a section pointer that the model cannot know.
    int unlisted = 0;
    table().selectRowInSection(&unlisted, 0, true, true);
    EXPECT_EQ(table().getSelectedRow(), 0);
    // Closing the first section hides c, so the second header moves up to row 1 and a to row 2.
    table().sectionAndRowToRow(things, 0, row);
    EXPECT_EQ(row, 2) << "a closed section keeps only its header row";
}

TEST_F(TableTest, DeleteWithNothingSelectedReachesTheModelAndDownSkipsHeaders)
{
    table().deselectAllRows();
    // Calls the handler directly with -1, the table's value for no selected row. Exactly one
    // delete key must be logged.
    table().deleteKeyPressed(-1);
    EXPECT_EQ(c->keys, std::vector<int>{juce::KeyPress::deleteKey});
    // Row 1 is c, the last row of its section. Row 2 is a header, so the next row to select is 3,
    // which is a, and the inspector's own selection has to follow.
    table().selectRow(1);
    table().selectNext();
    EXPECT_EQ(table().getSelectedRow(), 3) << "Down passes over the second section's header";
    EXPECT_EQ(x->selected, jinspector_getrow(x, sym("a")));
}

TEST_F(TableTest, TheSettingColumnPaintsTheLabelAndTheValueCellShowsTheValue)
{
    object_attr_setlong(o, sym("a"), 42);
    c->table.updateContent();
    juce::Label *value = c->valueEditor(sym("a"));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->getText(), "42");
    // The Setting cell of "a" has dark pixels where its label stands.
    juce::Image img(juce::Image::ARGB, 160, 24, true);
    juce::Graphics g(img);
    c->paintSectionCell(g, jinspector_sectionatindex(x, 1), 0, InspectorComponent::k_name, 160, 24, false);
    // The image starts fully transparent, so a pixel more than half opaque must have been painted.
    // Asking for just over five leaves room for different fonts.
    int dark = 0;
    for (int px = 0; px < 160; px++)
        for (int py = 0; py < 24; py++)
            dark += img.getPixelAt(px, py).getAlpha() > 128;
    EXPECT_GT(dark, 5);
}

} // namespace
