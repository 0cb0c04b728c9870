// An inspector's row dragged onto a patcher, without a display: the drag of
// a row is offered the attribute's message box, which its drop makes at the
// drop point as one undoable step; dropped on a box, the message box stands
// above it, connected to its inlet; an item whose inspector window went
// leaves no drag behind.
#include "tests/model/editing/controller_edits_fixture.h"

#include "support/drag_source.h"

#include "kiv_jdrag.h"
#include "model/boxes/jbox_order.h"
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
        patcher_drag_services_set(kiv::boxDragServices());
    }
    static void TearDownTestSuite()
    {
        patcher_drag_services_set(nullptr);
        jdrag_services_set(nullptr);
    }

    void SetUp() override
    {
        ControllerEditsFixture::SetUp();
        jpatcher_set_locked(p(), 0);
        paste(editstest::patcherjson({editstest::boxjson("inspected", 10, 80)}, {}));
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
        for (t_object *o : named)
            object_free(o);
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

    // A drag of one named item of the role.
    t_object *dragOfName(const char *role, const char *name)
    {
        t_jdrag *d = jdrag_new();
        named.push_back(&kivtest::new_drag_source(name, role)->ob);
        jdrag_addsource(d, named.back(), 0);
        return reinterpret_cast<t_object *>(d);
    }

    t_jinspector *inspector = nullptr;
    t_object *item = nullptr;
    std::vector<t_object *> named;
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
    const std::string text = jdrag_tostring(reinterpret_cast<t_jdrag *>(drag));
    t_pt where = {140, 90};
    jpatcher_dragdrop(p(), drag, nullptr, &where);
    EXPECT_EQ(reinterpret_cast<t_object *>(jdrag_fromstring(text.c_str(), 0)), drag)
        << "the drop leaves the drag layer's description alive";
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

// What a box under the pointer offers: a connected message box for a row,
// for attributes of its own and for a message its object answers; nothing
// for a name it knows not.
TEST_F(InspectorRowDrag, ABoxOffersAConnectedMessageBoxForWhatItAnswers)
{
    struct Case {
        const char *role, *name, *box;
        long accepted;
    } const cases[] = {
        {"attreditor", "patching_rect", "inspected", 1},
        {"attribute", "patching_rect", "inspected", 1},
        {"message", "bringtofront", "inspected", 1},
        {"message", "nosuchmessage", "inspected", 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.role) + " " + k.name + " on " + k.box);
        t_object *drag = std::string(k.role) == "attreditor" ? dragOf(k.name) : dragOfName(k.role, k.name);
        ASSERT_TRUE(drag);
        EXPECT_EQ(jbox_acceptsdrag(box(k.box), drag, nullptr), k.accepted);
        auto *d = reinterpret_cast<t_jdrag *>(drag);
        ASSERT_EQ(jdrag_actioncount(d), k.accepted);
        if (k.accepted) {
            EXPECT_STREQ(jdrag_getactionlabel(d, 0), "Connect a message box to this object");
        }
    }
}

// The drop on the box: the message box 40 above it at its left, a cord
// from its outlet 0 to the box's inlet 0, both in one undoable step.
TEST_F(InspectorRowDrag, ADropOnABoxConnectsTheMessageBoxAboveItInOneUndoableStep)
{
    struct Case {
        const char *role, *name;
    } const cases[] = {
        {"attreditor", "patching_rect"},
        {"message", "bringtofront"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.role);
        t_object *drag = std::string(k.role) == "attreditor" ? dragOf(k.name) : dragOfName(k.role, k.name);
        ASSERT_EQ(jbox_acceptsdrag(box("inspected"), drag, nullptr), 1);
        jbox_dragenter(box("inspected"), drag, nullptr);
        EXPECT_EQ(jbox_dragdrop(box("inspected"), drag, nullptr), 0);
        EXPECT_EQ(reinterpret_cast<t_jbox *>(box("inspected"))->draghilite, 0);

        ASSERT_EQ(messages().size(), 1u);
        t_rect r;
        ASSERT_EQ(jbox_get_patching_rect(messages()[0], &r), 0);
        EXPECT_DOUBLE_EQ(r.x, 10);
        EXPECT_DOUBLE_EQ(r.y, 40);
        const std::string id = reinterpret_cast<t_jbox *>(messages()[0])->id->name;
        EXPECT_EQ(cords(), std::vector<std::string>{id + ":0>inspected:0"});

        // One step takes both away.
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
        EXPECT_TRUE(messages().empty());
        EXPECT_TRUE(cords().empty());
        EXPECT_EQ(order(), std::vector<std::string>{"inspected"});
    }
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
