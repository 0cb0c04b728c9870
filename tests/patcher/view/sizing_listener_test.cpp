// Snapping while boxes move or resize, without a display: a pointer move
// near an edge snaps onto it and shows a guide over both boxes; a keyboard
// move only shows guides of exact alignments and keeps them a while;
// neighbours keep the snap margin; the grid; resizing one edge; nothing
// with both snaps off.
#include "support/view_fixtures.h"

#include "graphics/jpatchline_draw.h"
#include "objects/objects.h"
#include "model/patcher/jpatcher.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/AlignmentGuideComponent.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatchlineComponent.h"
#include "patcher/view/SizingPatcherComponentListener.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Writes one box as patcher JSON, with the name serving as scripting name and as part of the id,
// so names must differ within a patcher. The height is fixed at 22.
std::string box(const char *name, double x, double y, double w = 40)
{
    std::ostringstream s;
    s << "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"t b\", \"varname\" : \"" << name
      << "\", \"id\" : \"obj-" << name << "\", \"patching_rect\" : [ " << x << ", " << y << ", " << w
      << ", 22 ], \"numinlets\" : 1, \"numoutlets\" : 1 } }";
    return s.str();
}

// Each test opens a patcher from box texts, moves or sizes a box through the same begin, change,
// report steps that a gesture takes, and then reads back the box's rectangle and the guides.
class Snapping : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        // The listener goes first because it was made with a pointer to the canvas, which belongs
        // to the patcher's view.
        listener.reset();
        if (patcher)
            object_free(patcher);
        sched_dequeue();
    }

    // The two flags choose which snaps are on: to other objects by default, to the grid only on
    // request. Calling it again replaces the patcher pointer without freeing the old one, so a
    // test that opens twice runs TearDown in between.
    PatcherComponent *open(const std::vector<std::string> &boxes, bool objects = true, bool grid = false)
    {
        std::string text =
            "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 100, 100, 400, 300 ], \"boxes\" : [ ";
        for (size_t i = 0; i < boxes.size(); i++)
            text += (i ? ", " : "") + boxes[i];
        text += " ], \"lines\" : [ ] } }";
        patcher = jpatcher_load_frombuffer("snapping.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
        EXPECT_TRUE(patcher);
        jpatcher_flushnotifications(patcher);
        view = jpatcher_vis_imp(patcher, 1);
        // Set on the view, along with both snap settings, before the listener is made, so that
        // each test states its own conditions.
        object_attr_setlong(view, sym("locked"), 0);
        object_attr_setlong(view, sym("snaptoobjects"), objects);
        object_attr_setlong(view, sym("gridsnap"), grid);
        PatcherComponent *c = patcherview_get_canvas(view);
        c->setSize(400, 300);
        listener = std::make_unique<SizingPatcherComponentListener>(c);
        return c;
    }

    t_object *named(const char *name) { return jpatcher_getnamedbox_ex(patcher, sym(name), nullptr); }
    t_rect rect(const char *name)
    {
        t_rect r{};
        jbox_get_rect_for_sym(named(name), sym("patching_rect"), &r);
        return r;
    }
    void place(const char *name, double x, double y, double w = 40)
    {
        t_rect r{x, y, w, 22};
        jbox_set_rect_for_sym(named(name), sym("patching_rect"), &r);
    }

    // One step of moving the box, by the pointer or by the keys.
    void move(const char *name, double x, double y, bool pointer)
    {
        PatcherComponent *c = patcherview_get_canvas(view);
        BoxComponent *bc = c->boxComponentFromBox(named(name));
        // The listener takes only the canvas, so the box being moved must be set there as current,
        // selected and near before the move begins.
        c->currentBoxes = {bc};
        c->selectedBoxes.setSelectedComponents({bc});
        c->nearComponent = bc;
        // Begin has to see the box at its old place. The box is then put at the raw position, and
        // movedBox corrects it from there, so the final rectangle can differ from x and y.
        listener->moveBoxBegin(c, pointer);
        place(name, x, y);
        listener->movedBox(c);
    }

    t_object *patcher = nullptr;
    t_object *view = nullptr;
    std::unique_ptr<SizingPatcherComponentListener> listener;
};

TEST_F(Snapping, APointerMoveNearAnEdgeSnapsOntoItWithAGuideOverBoth)
{
    open({box("a", 100, 20), box("m", 200, 200)});
    // 102 is 2 away from a's left edge at 100 and gets pulled onto it. At y 120 the box is far
    // below a, so y stays and there is no horizontal guide.
    move("m", 102, 120, true);
    EXPECT_DOUBLE_EQ(rect("m").x, 100);
    EXPECT_DOUBLE_EQ(rect("m").y, 120);
    AlignmentGuideComponent *g = listener->getVerticalGuide();
    ASSERT_TRUE(g);
    // The guide stands on the shared edge and starts at a's top, 20, not at the moved box.
    EXPECT_DOUBLE_EQ(g->start.x, 100);
    EXPECT_DOUBLE_EQ(g->start.y, 20);
    // Down to the bottom of the moved box (its height follows its text).
    EXPECT_DOUBLE_EQ(g->end.y, 120 + rect("m").height);
    EXPECT_EQ(listener->getHorizontalGuide(), nullptr);
    // The clue window reads the move.
    EXPECT_EQ(listener->getClueTitle(), "Move Object");
    EXPECT_TRUE(listener->getClueText().contains("x: 100 y: 120"));
    // Ending a pointer move removes the guides.
    listener->moveBoxEnd(patcherview_get_canvas(view));
    EXPECT_EQ(listener->getVerticalGuide(), nullptr);
}

TEST_F(Snapping, AKeyboardMoveShowsExactAlignmentsOnlyAndKeepsThemAWhile)
{
    open({box("a", 100, 20), box("m", 200, 200)});
    // The same spot that snapped for the pointer: by keyboard the box stays at 102, and being 2
    // off gives no guide either.
    move("m", 102, 120, false);
    EXPECT_DOUBLE_EQ(rect("m").x, 102);
    EXPECT_EQ(listener->getVerticalGuide(), nullptr);
    move("m", 100, 120, false);
    EXPECT_DOUBLE_EQ(rect("m").x, 100);
    ASSERT_TRUE(listener->getVerticalGuide());
    listener->moveBoxEnd(patcherview_get_canvas(view));
    EXPECT_TRUE(listener->getVerticalGuide());
    // Unlike the end of a pointer move, this leaves the guide up, with a timer running for the
    // hold time.
    EXPECT_TRUE(listener->isTimerRunning());
    EXPECT_EQ(listener->getTimerInterval(), SizingPatcherComponentListener::k_guideholdms);
}

TEST_F(Snapping, NeighboursKeepTheMarginAndFarBoxesStillCatchTheRightEdge)
{
    struct Case {
        const char *what;
        double x, y;     // where the box is moved
        double snappedX; // where it lands
        double guideX;
    };
    // a spans 10..50; the moved box is 40 wide.
    for (const Case &k :
         {Case{"beside a neighbour", 51, 20, 52, 50}, Case{"far left of a box", -31, 150, -32, 10}}) {
        SCOPED_TRACE(k.what);
        open({box("a", 10, 10), box("m", 200, 200)});
        // Both cases end 2 away from a, with the guide on a's own edge. In the first, 51 becomes
        // 50 + 2 = 52. In the second, the right edge at -31 + 40 = 9 moves to 8, which is 2 short
        // of a's left edge at 10.
        move("m", k.x, k.y, true);
        EXPECT_DOUBLE_EQ(rect("m").x, k.snappedX);
        ASSERT_TRUE(listener->getVerticalGuide());
        EXPECT_DOUBLE_EQ(listener->getVerticalGuide()->start.x, k.guideX);
        TearDown();
        // TearDown frees the patcher but keeps the pointer, and the fixture runs it once more
        // after the test, so without this the last patcher would be freed twice.
        patcher = nullptr;
    }
}

TEST_F(Snapping, TheGridAndNoSnapAtAll)
{
    open({box("m", 200, 200)}, false, true);
    // Read from the patcher, so the test holds for whatever grid size is the default.
    const double grid = object_attr_getfloat(patcher, sym("gridsize"));
    move("m", 7.4 + grid * 2, 200, true);
    const double x = rect("m").x;
    // std::remainder measures to the nearest multiple, so a value a hair below a grid line gives
    // almost 0; fmod would give almost a full grid step.
    EXPECT_NEAR(std::remainder(x, grid), 0.0, 1e-9) << x;
    TearDown();
    open({box("a", 100, 20), box("m", 200, 200)}, false, false);
    move("m", 102, 120, true);
    // The same move as in the first test, which snapped to 100 there; with both snaps off it keeps
    // its 102.
    EXPECT_DOUBLE_EQ(rect("m").x, 102);
    EXPECT_EQ(listener->getVerticalGuide(), nullptr);
    EXPECT_EQ(listener->getHorizontalGuide(), nullptr);
}

TEST_F(Snapping, ResizingOneEdgeSnapsOnlyThatEdge)
{
    // a spans 100 to 180 and m spans 60 to 100.
    PatcherComponent *c = open({box("a", 100, 20, 80), box("m", 60, 120, 40)});
    BoxComponent *bc = c->boxComponentFromBox(named("m"));
    c->currentBoxes = {bc};
    c->nearComponent = bc;
    // This mode drags the right edge alone: x must stay at 60 and only the width may change.
    c->sizingMode = 3;
    listener->sizeBoxBegin(c, true);
    // The right edge comes within 3 of a's right edge (180).
    place("m", 60, 120, 118);
    listener->sizedBox(c);
    EXPECT_DOUBLE_EQ(rect("m").x, 60);
    // The width of 118 put the right edge at 60 + 118 = 178. It snaps to 180, which makes the
    // width 120.
    EXPECT_DOUBLE_EQ(rect("m").width, 120);
    ASSERT_TRUE(listener->getVerticalGuide());
    EXPECT_DOUBLE_EQ(listener->getVerticalGuide()->start.x, 180);
    EXPECT_EQ(listener->getClueTitle(), "Size Object");
    EXPECT_EQ(SizingPatcherComponentListener::flagsForSizingMode(4), 12);
    // A mode with no edges of its own gives no flags.
    EXPECT_EQ(SizingPatcherComponentListener::flagsForSizingMode(9), 0);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_headless_main(argc, argv);
}
