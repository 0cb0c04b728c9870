// Moving and sizing in a real window: a selected box shows its sizing
// handles on its corners, they hide while the box moves and come back
// after, and the scaling tool frames the selection (screenshots saved).
#include "support/gui_fixtures.h"
#include "support/view_fixtures.h"

#include "kiv_obex.h"
#include "objects/objects.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/BoxScalingComponent.h"
#include "patcher/view/BoxSizingComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "ui/windows/jwind_juce.h"

#include <string>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The varname is how comp() finds the box again; the id is only there for cords. std::to_string
// writes 60 as "60.000000", which is still a plain JSON number.
std::string box(const char *name, double x, double y)
{
    return std::string("{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"t b\", \"varname\" : \"") +
           name + "\", \"id\" : \"obj-" + name + "\", \"patching_rect\" : [ " + std::to_string(x) + ", " +
           std::to_string(y) + ", 60, 22 ], \"numinlets\" : 1, \"numoutlets\" : 1 } }";
}

// Each test gets a fresh patcher in an unlocked view with box a at (60, 60) and box b at (180,
// 150), both 60 wide, and no cords.
class MovingWindow : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const std::string text =
            "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 80, 80, 320, 240 ], \"boxes\" : [ " +
            box("a", 60, 60) + ", " + box("b", 180, 150) + " ], \"lines\" : [ ] } }";
        patcher =
            jpatcher_load_frombuffer("movinggui.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
        ASSERT_TRUE(patcher);
        jpatcher_flushnotifications(patcher);
        view = jpatcher_vis_imp(patcher, 1);
        ASSERT_TRUE(view);
        object_attr_setlong(view, sym("locked"), 0);
        jpatcher_flushnotifications(patcher);
        canvas = patcherview_get_canvas(view);
        window = jwind_getwindow(patcherview_get_window(view));
        ASSERT_TRUE(canvas && window);
        kivtest::pump(150);
    }
    void TearDown() override
    {
        // TearDown runs even when an ASSERT stopped SetUp early, so the patcher may still be null
        // here.
        if (patcher)
            object_free(patcher);
        kivtest::pump(50);
    }

    BoxComponent *comp(const char *name)
    {
        return canvas->boxComponentFromBox(jpatcher_getnamedbox_ex(patcher, sym(name), nullptr));
    }
    // The window's pixel at a canvas point.
    juce::Colour at(const juce::Image &img, double x, double y)
    {
        // Two steps: canvas units become a point in the content component, then that point is
        // carried into the window's own coordinates, which are those of the screenshot.
        const auto p = window->getLocalPoint(canvas->getContentComponent(), canvas->canvasToContent(x, y));
        return img.getPixelAt(p.x, p.y);
    }

    t_object *patcher = nullptr, *view = nullptr;
    PatcherComponent *canvas = nullptr;
    juce::Component *window = nullptr;
};

TEST_F(MovingWindow, ASelectedBoxShowsItsHandlesOnItsCornersAndHidesThemWhileMoving)
{
    const juce::Colour background = canvas->getCurrentBackgroundColour();
    canvas->selectedBoxes.setSelectedComponents({comp("a")});
    kivtest::pump(100);
    ASSERT_EQ(canvas->getBoxSizingHandles(comp("a")).size(), 4u);
    juce::Image img = kivtest::save_screenshot(*window);
    // Just outside the box's bottom-right corner, inside the handle: the
    // handle's white fill over the background.
    const t_rect r = comp("a")->getBoxRect();
    // A handle is 8 units wide and centred on the corner, so it reaches 4 units out: an offset of
    // 2 lies inside it and an offset of 12 is clear of it.
    const juce::Colour handle = at(img, r.x + r.width + 2, r.y + r.height + 2);
    // The fill is blended with what lies behind it, so the test asks for a margin of brightness
    // and not for an exact colour.
    EXPECT_GT(handle.getPerceivedBrightness(), background.getPerceivedBrightness() + 0.05f)
        << handle.toString();
    EXPECT_EQ(at(img, r.x + r.width + 12, r.y + r.height + 12), background);

    canvas->beginMoveSelectedBoxes(true);
    canvas->moveBoxes(40, 30);
    // The gesture is still open here; flushing lets the component catch up with the model before
    // the picture is taken.
    jpatcher_flushnotifications(patcher);
    kivtest::pump(100);
    img = kivtest::save_screenshot(*window, ".moving");
    const t_rect moved = comp("a")->getBoxRect();
    // 60 + 40, the offset given to moveBoxes.
    EXPECT_DOUBLE_EQ(moved.x, 100);
    // The same spot relative to the box that showed the handle before now shows bare background.
    EXPECT_EQ(at(img, moved.x + moved.width + 2, moved.y + moved.height + 2), background);
    canvas->endMoveBoxes();
    kivtest::pump(100);
    img = kivtest::save_screenshot(*window, ".moved");
    EXPECT_GT(at(img, moved.x + moved.width + 2, moved.y + moved.height + 2).getPerceivedBrightness(),
              background.getPerceivedBrightness() + 0.05f);
}

TEST_F(MovingWindow, TheScalingToolFramesTheSelectionInsteadOfTheHandles)
{
    canvas->selectedBoxes.setSelectedComponents({comp("a"), comp("b")});
    canvas->handle_scale_menu(0);
    kivtest::pump(100);
    BoxScalingComponent *s = canvas->getScalingComponent();
    ASSERT_TRUE(s && s->isShowing());
    EXPECT_TRUE(canvas->getBoxSizingHandles(comp("a")).empty());
    juce::Image img = kivtest::save_screenshot(*window);
    // The frame runs along the span, half a unit outside it.
    const t_rect span = s->getSpan();
    // Twenty units past the middle keeps the sample off a handle at the middle of the edge. With a
    // and b as loaded the span is x 60 to 240, so the sample is at (170, 59).
    const juce::Colour line = at(img, span.x + span.width / 2 + 20, span.y - 1);
    EXPECT_NE(line, canvas->getCurrentBackgroundColour()) << line.toString();
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_gui_main(argc, argv);
}
