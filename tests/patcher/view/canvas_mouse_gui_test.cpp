// The empty canvas's mouse in a real window, with the real pointer moved
// through the X server: the rubber band drawn while dragging and the boxes
// it selects, and the hints of a locked view shown by the tooltip window
// after 700 ms, the frontmost hinted box under the pointer winning.
#include "support/gui_fixtures.h"
#include "support/view_fixtures.h"

#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"
#include "patcher/view/patcherview_juce.h"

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

std::string box(const char *name, double x, double y, const char *extra = "")
{
    std::ostringstream s;
    s << "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"t b\", \"varname\" : \"" << name
      << "\", \"id\" : \"obj-" << name << "\", \"patching_rect\" : [ " << x << ", " << y
      << ", 60, 22 ], \"numinlets\" : 1, \"numoutlets\" : 1" << extra << " } }";
    return s.str();
}

// Moves the real pointer, presses or releases its first button, through
// the X server; then lets the toolkit read the events.
void pointer(const std::string &args, int settle = 60)
{
    const std::string cmd = "xdotool " + args;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    kivtest::pump(settle);
}

void pointer_to(juce::Point<int> screen, int settle = 60)
{
    pointer("mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y), settle);
}

class CanvasMouseWindow : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        if (view)
            object_method(view, sym("close"));
        kivtest::pump(50);
    }

    PatcherComponent *open(const std::vector<std::string> &boxes)
    {
        std::string text =
            "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 60, 60, 500, 360 ], \"boxes\" : [ ";
        for (size_t i = 0; i < boxes.size(); i++)
            text += (i ? ", " : "") + boxes[i];
        text += " ], \"lines\" : [ ] } }";
        patcher =
            jpatcher_load_frombuffer("mousewindow.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
        EXPECT_TRUE(patcher);
        view = jpatcher_vis_imp(patcher, 1);
        EXPECT_TRUE(view);
        kivtest::pump(300);
        return patcherview_get_canvas(view);
    }

    // The screen point of a canvas point.
    juce::Point<int> screen(double x, double y)
    {
        PatcherComponent *c = patcherview_get_canvas(view);
        return c->getContentComponent()->localPointToGlobal(c->canvasToContent(x, y));
    }

    std::vector<std::string> selected()
    {
        std::vector<std::string> out;
        for (SelectableComponent *s : patcherview_get_canvas(view)->selectedBoxes.getItemArray())
            out.push_back(jbox_get_varname(s->getObject())->name);
        return out;
    }

    t_object *patcher = nullptr;
    t_object *view = nullptr;
};

TEST_F(CanvasMouseWindow, TheRubberBandIsDrawnWhileDraggingAndSelectsWhatItTouches)
{
    PatcherComponent *c = open({box("a", 40, 40), box("b", 160, 40), box("far", 300, 250)});
    object_attr_setlong(view, sym("locked"), 0);
    kivtest::pump(100);
    pointer_to(screen(10, 10));
    pointer("mousedown 1");
    for (int step = 1; step <= 6; step++)
        pointer_to(screen(10 + step * 40, 10 + step * 14));
    EXPECT_TRUE(c->rubberBandActive);
    EXPECT_EQ(selected(), (std::vector<std::string>{"a", "b"}));
    kivtest::pump(100);
    auto *top = c->getTopLevelComponent();
    juce::Image shot = kivtest::save_screenshot(*top);
    // Inside the band but over no box, the band's fill shows over the
    // background; outside it, the background alone.
    const juce::Point<int> inside = top->getLocalPoint(nullptr, screen(130, 80));
    const juce::Point<int> outside = top->getLocalPoint(nullptr, screen(350, 120));
    EXPECT_NE(shot.getPixelAt(inside.x, inside.y), shot.getPixelAt(outside.x, outside.y));
    pointer("mouseup 1", 100);
    EXPECT_FALSE(c->rubberBandActive);
    EXPECT_FALSE(c->pressInProgress);
    EXPECT_EQ(selected(), (std::vector<std::string>{"a", "b"}));
    kivtest::save_screenshot(*top, ".released");
}

TEST_F(CanvasMouseWindow, ALockedViewShowsTheHintOfTheFrontmostHintedBoxAfter700ms)
{
    // Boxes that ignore clicks leave the pointer to the canvas, which finds
    // the hint under it.
    const char *quiet = ", \"ignoreclick\" : 1";
    // A document lists its boxes from the front.
    PatcherComponent *c = open({box("front", 70, 50, ", \"ignoreclick\" : 1, \"hint\" : \"the front box\""),
                                box("back", 40, 40, ", \"ignoreclick\" : 1, \"hint\" : \"the back box\""),
                                box("silent", 250, 200, quiet)});
    object_attr_setlong(view, sym("locked"), 1);
    kivtest::pump(200);
    ASSERT_TRUE(s_tooltipWindowInstance);
    ASSERT_EQ(c->getStackingOrder(c->getBoxLayer()).back(),
              c->boxComponentFromBox(jpatcher_getnamedbox_ex(patcher, sym("front"), nullptr)));

    struct Case {
        const char *what;
        double x, y;
        const char *tip; // null: none
    };
    for (const Case &k : {Case{"overlap", 85, 60, "the front box"}, Case{"back", 45, 45, "the back box"},
                          Case{"unhinted", 270, 210, nullptr}, Case{"empty", 400, 300, nullptr}}) {
        SCOPED_TRACE(k.what);
        pointer_to(screen(k.x, k.y), 10);
        pointer_to(screen(k.x, k.y) + juce::Point<int>(1, 1), 10);
        EXPECT_EQ(c->getTooltip(), juce::String(k.tip ? k.tip : ""));
        // Not at once, but after the delay.
        kivtest::pump(300);
        EXPECT_FALSE(s_tooltipWindowInstance->isVisible());
        kivtest::pump(800);
        EXPECT_EQ(s_tooltipWindowInstance->isVisible(), k.tip != nullptr);
        if (k.tip)
            kivtest::save_screen(std::string(".") + k.what);
        // Away from the window, so that the next place starts a new wait.
        pointer("mousemove 1200 780", 1000);
    }

    // Unlocked, the canvas gives no hints.
    object_attr_setlong(view, sym("locked"), 0);
    pointer_to(screen(85, 60));
    EXPECT_EQ(c->getTooltip(), juce::String());
}

TEST_F(CanvasMouseWindow, AFileDroppedOnTheWindowLandsOnTheCanvasWhereItIsDropped)
{
    PatcherComponent *c = open({box("a", 40, 40)});
    object_attr_setlong(view, sym("locked"), 0);
    const juce::File dir = juce::File::createTempFile("canvasmousewindow");
    dir.createDirectory();
    const juce::File file = dir.getChildFile("two.kivpat");
    file.replaceWithText(
        "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 0, 0, 200, 200 ], \"boxes\" : [ " +
        box("x", 0, 0) + ", " + box("y", 0, 40) + " ], \"lines\" : [ ] } }");
    juce::ComponentPeer *peer = c->getPeer();
    ASSERT_TRUE(peer);
    auto count = [&] {
        long n = 0;
        for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            n++;
        return n;
    };

    // The toolkit finds the canvas as the drop target under the point.
    juce::ComponentPeer::DragInfo info;
    info.position = peer->getComponent().getLocalPoint(nullptr, screen(200, 120));
    info.files.add(dir.getChildFile("missing.kivpat").getFullPathName());
    ASSERT_TRUE(peer->handleDragDrop(info));
    kivtest::pump(100);
    EXPECT_EQ(count(), 1);

    info.files = juce::StringArray(file.getFullPathName());
    ASSERT_TRUE(peer->handleDragDrop(info));
    kivtest::pump(200);
    ASSERT_EQ(count(), 3);
    t_rect r{};
    jbox_get_patching_rect(jpatcher_getnamedbox_ex(patcher, sym("x"), nullptr), &r);
    EXPECT_NEAR(r.x, 200, 1);
    EXPECT_NEAR(r.y, 120, 1);
    jpatcher_flushnotifications(patcher);
    kivtest::pump(100);
    BoxComponent *shown = c->boxComponentFromBox(jpatcher_getnamedbox_ex(patcher, sym("x"), nullptr));
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isShowing());
    kivtest::save_screenshot(*c->getTopLevelComponent());
    dir.deleteRecursively();
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_gui_main(argc, argv);
}
