// Making a cord in a real window: the cord being drawn shows from its
// outlet to the pointer, and an outlet the pointer rests on is highlighted
// and gets its assistance bubble, a window of its own beside the outlet,
// which goes when the pointer leaves (screenshots saved).
#include "support/gui_fixtures.h"
#include "support/view_fixtures.h"

#include "graphics/jpatchline_draw.h"
#include "objects/objects.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "ui/windows/MyBubbleComponent.h"
#include "ui/windows/jwind_juce.h"

#include "kiv_jpatchline.h"

#include <string>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Builds one entry of the patcher's "boxes" array. The id is always "obj-" plus the name, and the
// name is also the scripting name that comp looks up. Name and text go in unescaped, so a quote or
// backslash in them would break the JSON.
std::string box(const char *name, const char *text, double x, double y)
{
    return std::string("{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"") + text +
           "\", \"varname\" : \"" + name + "\", \"id\" : \"obj-" + name + "\", \"patching_rect\" : [ " +
           std::to_string(x) + ", " + std::to_string(y) + ", 50, 22 ] } }";
}

// Looks through the windows that stand on the desktop by themselves and returns the first bubble,
// or null when there is none. A bubble placed inside another component would not be found.
MyBubbleMessageComponent *bubble_on_desktop()
{
    auto &desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); i++)
        if (auto *b = dynamic_cast<MyBubbleMessageComponent *>(desktop.getComponent(i)))
            return b;
    return nullptr;
}

class CordWindow : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        eventcontext_begin(EVENTCONTEXT_CLASS_STARTUP, EVENTCONTEXT_VARIANT_NONE, nullptr, nullptr);
        // The cord test samples the picture halfway between the cord's two ends, a point that a
        // straight cord is sure to cross.
        jpatchline_setcurved(0);
        eventcontext_end();
        const std::string text = "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 80, 80, 360, 280 ], "
                                 "\"boxes\" : [ " +
                                 box("trig", "t 2 5", 60, 40) + ", " + box("out", "print", 60, 200) +
                                 " ], \"lines\" : [ ] } }";
        patcher = jpatcher_load_frombuffer("cordgui.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
        // A failed assertion here ends SetUp, but gtest still runs TearDown, which is why that one
        // tests the patcher for null.
        ASSERT_TRUE(patcher);
        jpatcher_flushnotifications(patcher);
        view = jpatcher_vis_imp(patcher, 1);
        ASSERT_TRUE(view);
        object_attr_setlong(view, sym("locked"), 0);
        jpatcher_flushnotifications(patcher);
        canvas = patcherview_get_canvas(view);
        window = jwind_getwindow(patcherview_get_window(view));
        ASSERT_TRUE(canvas && window);
        window->toFront(true);
        // Lets the window handle its pending messages, painting among them, before a test takes
        // its first picture.
        kivtest::pump(200);
    }

    void TearDown() override
    {
        if (patcher)
            object_free(patcher);
        kivtest::pump(50);
    }

    BoxComponent *comp(const char *name)
    {
        return canvas->boxComponentFromBox(jpatcher_getnamedbox_ex(patcher, sym(name), nullptr));
    }

    // Turns canvas coordinates, in which boxes are placed, into the whole-number world coordinates
    // that updatePendingLinesEndpoint takes.
    juce::Point<int> world(double x, double y)
    {
        int wx = 0, wy = 0;
        canvas->getZoomController()->canvasToWorld(x, y, wx, wy);
        return {wx, wy};
    }

    // A pixel of the picture of the window at a canvas point.
    juce::Colour pixel(const juce::Image &img, double x, double y)
    {
        // The point goes from canvas to content to window, because the pictures compared are of
        // the whole window. A point outside the image reads as transparent in JUCE, so two such
        // pixels would compare equal and show nothing.
        const juce::Point<int> p =
            window->getLocalPoint(canvas->getContentComponent(), canvas->canvasToContent(x, y));
        return img.getPixelAt(p.x, p.y);
    }

    t_object *patcher = nullptr;
    t_object *view = nullptr;
    PatcherComponent *canvas = nullptr;
    juce::Component *window = nullptr;
};

TEST_F(CordWindow, TheCordBeingDrawnRunsFromItsOutletToThePointer)
{
    // Taken before the cord exists, so that later differences can be put down to the cord.
    const juce::Image before = window->createComponentSnapshot(window->getLocalBounds(), true);
    t_object *pending = canvas->startConnecting(comp("trig"), 0, true);
    ASSERT_TRUE(pending);
    // The point (260, 150) is well away from both boxes, which stand at x 60, so the cord's end
    // should lie exactly there and not on a port.
    canvas->updatePendingLinesEndpoint(world(260, 150));
    jpatcher_flushnotifications(patcher);
    kivtest::pump(150);
    double sx = 0, sy = 0, ex = 0, ey = 0;
    jpatchline_get_startpoint(pending, &sx, &sy);
    jpatchline_get_endpoint(pending, &ex, &ey);
    EXPECT_DOUBLE_EQ(ex, 260);
    EXPECT_DOUBLE_EQ(ey, 150);
    const juce::Image img = kivtest::save_screenshot(*window);
    // Across the middle of the cord the picture changed; below it not.
    const double mx = (sx + ex) / 2, my = (sy + ey) / 2;
    // Tries five pixels, from two above the middle to two below, and stops at the first that
    // changed. This allows for rounding in the conversions and for a thin line falling beside the
    // computed point.
    bool drawn = false;
    for (int d = -2; d <= 2 && !drawn; d++)
        drawn = pixel(img, mx, my + d) != pixel(before, mx, my + d);
    EXPECT_TRUE(drawn) << "no cord at " << mx << ", " << my;
    EXPECT_EQ(pixel(img, mx, my + 30), pixel(before, mx, my + 30));
    canvas->abandonPendingLine(true);
    // The patcher was loaded without cords, so an empty list shows that the pending one is gone as
    // soon as the call returns.
    EXPECT_EQ(jpatcher_get_firstline(patcher), nullptr);
}

TEST_F(CordWindow, AnOutletThePointerRestsOnIsHighlightedAndGetsItsBubble)
{
    // A bubble left on the desktop by an earlier test would make the checks below meaningless.
    ASSERT_EQ(bubble_on_desktop(), nullptr);
    // Kind 3 stands for an outlet and the last argument is its index from zero, so this is the
    // second outlet of "t 2 5".
    canvas->updateMouseNearParameters(3, comp("trig"), 1);
    EXPECT_EQ(comp("trig")->getHilitedInletOutlet(true), 1);
    kivtest::pump(300);
    EXPECT_EQ(bubble_on_desktop(), nullptr) << "not before its delay";
    // This picture has to be taken while no bubble shows yet: the pixels around the bubble are
    // compared with it later.
    ASSERT_TRUE(kivtest::save_screen(".before"));
    kivtest::pump(700);
    MyBubbleMessageComponent *bubble = bubble_on_desktop();
    ASSERT_TRUE(bubble);
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_FALSE(bubble->getText().isEmpty());
    // Beside the outlet on the screen.
    t_rect r{}, port{};
    // The port's rectangle is relative to its box, so the outlet's centre is the box's origin plus
    // the port's origin plus half the port's size.
    jbox_get_patching_rect(comp("trig")->box, &r);
    jbox_ioplacement(comp("trig")->box, view, 1, &port, nullptr, 1);
    const juce::Point<int> outlet = canvas->getContentComponent()->localPointToGlobal(
        canvas->canvasToContent(r.x + port.x + port.width / 2, r.y + port.y + port.height / 2));
    // The distance runs from centre to centre, so half the bubble's own size is part of the 120
    // allowed.
    EXPECT_LT(bubble->getScreenBounds().getCentre().getDistanceFrom(outlet), 120)
        << bubble->getScreenBounds().toString();
    ASSERT_TRUE(kivtest::save_screen());
    kivtest::save_screenshot(*bubble, ".bubble");
    // With no compositor the window is cut to the bubble it paints: its
    // corners and the margin around the bubble show what was under them
    // before, not the black of pixels nothing paints.
    const juce::Image before = juce::ImageFileFormat::loadFrom(kivtest::screenshot_file(".before"));
    const juce::Image after = juce::ImageFileFormat::loadFrom(kivtest::screenshot_file(".screen"));
    ASSERT_TRUE(before.isValid() && after.isValid());
    // Screen bounds are used directly as pixel positions in the two screen pictures, which holds
    // only at a scale of one with the picture starting at the screen's origin.
    const juce::Rectangle<int> b = bubble->getScreenBounds();
    const juce::Rectangle<int> body = b.reduced(4);
    // Right and bottom lie just past the last pixel, hence the minus one. The fifth point is one
    // pixel in from the left edge at half height, inside the margin.
    for (const juce::Point<int> p : {b.getTopLeft(), juce::Point<int>(b.getRight() - 1, b.getY()),
                                     juce::Point<int>(b.getX(), b.getBottom() - 1),
                                     juce::Point<int>(b.getRight() - 1, b.getBottom() - 1),
                                     juce::Point<int>(b.getX() + 1, b.getCentreY())})
        EXPECT_EQ(after.getPixelAt(p.x, p.y), before.getPixelAt(p.x, p.y)) << "at " << p.toString();
    // The body starts 4 pixels in from the window's edge, so this point is 6 pixels below the top,
    // where the bubble has to have painted.
    EXPECT_NE(after.getPixelAt(body.getCentreX(), body.getY() + 2),
              before.getPixelAt(body.getCentreX(), body.getY() + 2))
        << "the bubble itself shows";

    // Kind 0 with no component means that nothing is near; a highlight of -1 means that no port is
    // lit.
    canvas->updateMouseNearParameters(0, nullptr, 0);
    kivtest::pump(100);
    EXPECT_EQ(bubble_on_desktop(), nullptr);
    EXPECT_EQ(comp("trig")->getHilitedInletOutlet(true), -1);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_gui_main(argc, argv);
}
