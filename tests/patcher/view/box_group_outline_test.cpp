// The outlines of box groups in a view without a display: a group made in
// the view is outlined and selected there, follows the view's selection, its
// boxes' moves, deletions and the lock, and goes with the group or the view.
#include "support/view_fixtures.h"

#include "model/document/jpatcher_paste.h"
#include "model/editing/boxgroup_edits.h"
#include "model/editing/boxgroups.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "model/undo/jpatcher_editops.h"
#include "patcher/view/BoxGroupComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"

#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "kiv_undo.h"

#include <sstream>
#include <string>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

std::string box(const char *name, double x, double y)
{
    std::ostringstream s;
    s << R"({ "box" : { "kivclass" : "newobj", "text" : "t b", "varname" : ")" << name << R"(", "id" : "obj-)"
      << name << R"(", "patching_rect" : [ )" << x << ", " << y
      << R"(, 40, 22 ], "numinlets" : 1, "numoutlets" : 1 } })";
    return s.str();
}

class BoxGroupOutlines : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const std::string text =
            R"({ "patcher" : { "fileversion" : 1, "rect" : [ 100, 100, 400, 300 ], "boxes" : [ )" +
            box("a", 20, 20) + ", " + box("b", 120, 60) + ", " + box("c", 220, 20) +
            R"( ], "lines" : [ ] } })";
        patcher = jpatcher_load_frombuffer("groups.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
        ASSERT_TRUE(patcher);
        jpatcher_flushnotifications(patcher);
        view = jpatcher_vis_imp(patcher, 1);
        ASSERT_TRUE(view);
        object_attr_setlong(view, sym("locked"), 0);
        patcherview_get_canvas(view)->setSize(400, 300);
    }
    void TearDown() override
    {
        if (patcher)
            object_free(patcher);
    }
    t_object *named(const char *name) { return jpatcher_getnamedbox_ex(patcher, sym(name), nullptr); }
    t_jboxgroup *group(long index)
    {
        t_linklist *l = jpatcher_getgrouplist(patcher);
        return l && index < linklist_getsize(l) ? static_cast<t_jboxgroup *>(linklist_getindex(l, index))
                                                : nullptr;
    }
    t_jpatchercontroller *controller()
    {
        return reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher));
    }
    void makeGroup(std::initializer_list<const char *> names)
    {
        std::vector<t_atom> v;
        for (const char *n : names) {
            t_atom a;
            atom_setobj(&a, named(n));
            v.push_back(a);
        }
        ASSERT_EQ(jpatchercontroller_jboxgroup_create(controller(), long(v.size()), v.data()), 0);
    }
    void select(std::initializer_list<const char *> names)
    {
        std::vector<t_atom> v;
        for (const char *n : names) {
            t_atom a;
            atom_setobj(&a, named(n));
            v.push_back(a);
        }
        object_attr_setvalueof(view, sym("selectedboxes"), long(v.size()), v.data());
    }

    t_object *patcher = nullptr, *view = nullptr;
};

TEST_F(BoxGroupOutlines, AGroupIsOutlinedSelectedAndFollowsSelectionMovesAndTheLock)
{
    PatcherComponent *canvas = patcherview_get_canvas(view);
    makeGroup({"a", "b"});
    BoxGroupComponent *outline = jboxgroup_componentforpatcherview(group(0), view);
    ASSERT_TRUE(outline) << "a group made in a view is outlined there";
    EXPECT_TRUE(outline->isSelected());
    EXPECT_EQ(outline->getParentComponent(), canvas->getHideWhenDraggingLayer());
    // The span of both boxes, in canvas units, framed at the zoom of 100%.
    double x, y, w, h;
    outline->getBoundsCanvasRelative(x, y, w, h);
    EXPECT_EQ(juce::Rectangle<double>(x + 6, y + 6, w - 12, h - 12),
              juce::Rectangle<double>(20, 20, 140, 62));

    select({"c"});
    EXPECT_FALSE(outline->isSelected()) << "the view's selection leaves the group";
    EXPECT_EQ(outline->getParentComponent(), canvas->getToolsLayer());
    select({"b"});
    EXPECT_TRUE(outline->isSelected());

    // A member moved: the outline frames it where it is now.
    t_rect r{200, 200, 40, 22};
    jbox_set_patching_rect(named("b"), &r);
    jpatcher_flushnotifications(patcher);
    outline->getBoundsCanvasRelative(x, y, w, h);
    EXPECT_EQ(x + 6 + w - 12, 240.0);

    object_attr_setlong(view, sym("locked"), 1);
    EXPECT_EQ(outline->getParentComponent(), nullptr) << "a locked view shows no outline";
    select({});
    object_attr_setlong(view, sym("locked"), 0);
    EXPECT_EQ(outline->getParentComponent(), canvas->getHideWhenDraggingLayer())
        << "unlocked, it shows again";
    EXPECT_TRUE(outline->isVisible());
}

// The outline goes with its group (dissolved by undo, or by deleting a
// member), the group's other outlines with it, and with the view.
TEST_F(BoxGroupOutlines, OutlinesGoWithTheirGroupAndTheirView)
{
    makeGroup({"a", "b"});
    ASSERT_TRUE(jboxgroup_componentforpatcherview(group(0), view));
    ASSERT_EQ(jpatchercontroller_undo(controller()), 0);
    EXPECT_EQ(group(0), nullptr);
    ASSERT_EQ(jpatchercontroller_redo(controller()), 0);
    ASSERT_TRUE(group(0));
    EXPECT_TRUE(jboxgroup_componentforpatcherview(group(0), view)) << "made again, outlined again";

    // A second view of the patcher outlines the group too; freeing it frees
    // its outline and leaves the first.
    t_object *second = jpatcher_window_makeview(patcher, nullptr, 1);
    ASSERT_TRUE(second);
    EXPECT_TRUE(jboxgroup_componentforpatcherview(group(0), second));
    object_free(second);
    EXPECT_EQ(linklist_getsize(group(0)->components), 1);

    // Deleting a member dissolves the group of two: its outline goes.
    t_atom a;
    atom_setobj(&a, named("a"));
    ASSERT_EQ(jpatchercontroller_removeobjects(controller(), 1, &a), 0);
    EXPECT_EQ(group(0), nullptr);
    EXPECT_EQ(patcherview_get_canvas(view)->getHideWhenDraggingLayer()->getNumChildComponents(), 0);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_headless_main(argc, argv);
}
