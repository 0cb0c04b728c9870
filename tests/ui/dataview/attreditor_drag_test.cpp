// An inspector's row dragged onto a patcher, without a display: the drag of
// a row is offered the attribute's message box, which its drop makes at the
// drop point as one undoable step; an item whose inspector window went
// leaves no drag behind.
#include "tests/model/editing/controller_edits_fixture.h"

#include "kiv_jdrag.h"
#include "model/periphery/jdrag_seams.h"
#include "model/periphery/jpatcher_drop.h"
#include "ui/dataview/attreditor_drag.h"
#include "ui/dataview/inspector.h"
#include "ui/windows/helpers_startup.h"
#include "ui/windows/textboxes.h"

#include <string>
#include <vector>

namespace
{

using editstest::sym;

class InspectorRowDrag : public editstest::ControllerEditsFixture
{
  protected:
    static void SetUpTestSuite()
    {
        ControllerEditsFixture::SetUpTestSuite();
        textboxes_initclass();
        jdrag_initclass();
        jdrag_services_set(kiv::patcherDragServices());
    }
    static void TearDownTestSuite() { jdrag_services_set(nullptr); }

    void SetUp() override
    {
        ControllerEditsFixture::SetUp();
        jpatcher_set_locked(p(), 0);
        paste(editstest::patcherjson({editstest::boxjson("inspected", 10, 20)}, {}));
        t_object *b = box("inspected");
        t_objectlist *l = objectlist_new(1, &b);
        inspector = jinspector_new(l, nullptr);
        objectlist_free(l);
        item = attreditor_dragitem_new(inspector);
    }
    void TearDown() override
    {
        attreditor_dragitem_free(item);
        object_free(inspector);
        ControllerEditsFixture::TearDown();
    }

    // The drag of the inspector's row of the attribute.
    t_object *dragOf(const char *name)
    {
        const juce::String text = attreditor_dragtext(item, jinspector_getrow(inspector, sym(name)));
        return reinterpret_cast<t_object *>(jdrag_fromstring(text.toRawUTF8(), 0));
    }
    std::vector<t_object *> messages()
    {
        std::vector<t_object *> out;
        for (t_object *b = jpatcher_get_firstobject(p()); b; b = jbox_get_nextobject(b))
            if (jbox_get_kivclass(b) == sym("message"))
                out.push_back(b);
        return out;
    }

    t_jinspector *inspector = nullptr;
    t_object *item = nullptr;
};

TEST_F(InspectorRowDrag, ARowDropsAsItsAttributesMessageBoxAtThePointInOneUndoableStep)
{
    t_object *drag = dragOf("patching_rect");
    ASSERT_TRUE(drag);
    ASSERT_EQ(jpatcher_acceptsdrag(p(), drag, nullptr), 1);
    ASSERT_EQ(jdrag_actioncount(reinterpret_cast<t_jdrag *>(drag)), 1);
    EXPECT_STREQ(jdrag_getactionlabel(reinterpret_cast<t_jdrag *>(drag), 0),
                 "Create a message box with this attribute");

    const t_atom_long serial = jpatchercontroller_topserialnumber(c);
    t_pt where = {140, 90};
    jpatcher_dragdrop(p(), drag, nullptr, &where);
    ASSERT_EQ(messages().size(), 1u);
    // Its text ("patching_rect $1") reaches the text field once a view shows
    // the patcher: the program's story reads it back from the saved file.
    t_rect r;
    ASSERT_EQ(jbox_get_patching_rect(messages()[0], &r), 0);
    EXPECT_DOUBLE_EQ(r.x, 140);
    EXPECT_DOUBLE_EQ(r.y, 90);
    EXPECT_TRUE(cords().empty()) << "no target box, no cord";

    EXPECT_EQ(jpatchercontroller_topserialnumber(c), serial + 1);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(order(), std::vector<std::string>{"inspected"});
}

TEST_F(InspectorRowDrag, OutsideADropNothingIsMadeAndAGoneItemLeavesNoDragBehind)
{
    // Not in a drop: the row has nowhere to land.
    EXPECT_EQ(attreditor_makeobject(jinspector_getrow(inspector, sym("patching_rect")), p(), nullptr),
              nullptr);
    EXPECT_EQ(attreditor_makeobject(nullptr, p(), nullptr), nullptr);
    EXPECT_TRUE(messages().empty());

    t_object *drag = dragOf("patching_rect");
    ASSERT_TRUE(drag);
    attreditor_dragitem_free(item);
    item = nullptr;
    EXPECT_EQ(jdrag_itemcount(reinterpret_cast<t_jdrag *>(drag)), 0) << "the drag forgot the freed item";
    EXPECT_EQ(jpatcher_acceptsdrag(p(), drag, nullptr), 0);
}

} // namespace
