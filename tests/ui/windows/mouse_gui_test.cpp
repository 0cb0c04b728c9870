// The pointer, cursors and displays on a real (virtual) screen: the pointer
// moved and read back, the display rectangles, a cursor set over a box's
// component through the views' finder, a cursor made from an image surface,
// and the pointer hidden until the mouse moves.
#include "support/gui_fixtures.h"

#include "kernel/object/startup.h"
#include "kiv.h"
#include "ui/windows/mouse_cursors.h"

namespace
{

// What the finder answers for s_box. It points at a test's local component, so it has to be null
// again before that component goes out of scope.
juce::Component *s_box_component = nullptr;
// An address with no object behind it. The finder only compares it, and nothing may read through
// it.
t_object *s_box = reinterpret_cast<t_object *>(0x10);

// Ignores its first argument and goes by the box alone. An empty list means that no component gets
// the cursor.
std::vector<juce::Component *> finder(t_object *, t_object *box)
{
    if (box == s_box && s_box_component)
        return {s_box_component};
    return {};
}

class Painted : public juce::Component
{
  public:
    void paint(juce::Graphics &g) override
    {
        g.fillAll(juce::Colours::lightgrey);
        g.setColour(juce::Colours::black);
        g.drawText(text, getLocalBounds(), juce::Justification::centred);
    }
    juce::String text;
};

TEST(MouseOnScreen, PointerMovesAndReadsBack)
{
    jmouse_setposition_global(321, 234);
    kivtest::pump(100);
    int x = 0, y = 0;
    jmouse_getposition_global(&x, &y);
    EXPECT_EQ(x, 321);
    EXPECT_EQ(y, 234);
    // The vertical position goes in the high 16 bits and the horizontal one in the low 16, so 50
    // and 70 packed as 3276870 read back as x 70, y 50.
    movecursor((50L << 16) | 70L);
    kivtest::pump(100);
    jmouse_getposition_global(&x, &y);
    EXPECT_EQ(x, 70);
    EXPECT_EQ(y, 50);
    EXPECT_TRUE(kivtest::save_screen());
}

TEST(MouseOnScreen, DisplayRectangles)
{
    ASSERT_EQ(jmonitor_getnumdisplays(), 1);
    t_rect r;
    jmonitor_getdisplayrect(0, 0, &r);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, 1280);
    EXPECT_EQ(r.height, 800);
    // With 1 as the first argument the width is only bounded, not fixed: it may be smaller than
    // the full 1280 but never empty.
    jmonitor_getdisplayrect(1, 0, &r);
    EXPECT_GT(r.width, 0);
    EXPECT_LE(r.width, 1280);
    jmonitor_getdisplayrect(0, 1, &r); // past the last display
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.height, 0);
    // Far outside the 1280 x 800 display, so no display contains the point.
    const t_pt far = {5000, 5000};
    jmonitor_getdisplayrect_forpoint(&far, &r);
    EXPECT_EQ(r.width, 1280); // the nearest display
}

TEST(MouseOnScreen, CursorsGoToTheBoxComponent)
{
    Painted box;
    box.text = "cursor";
    box.setBounds(100, 100, 160, 60);
    box.addToDesktop(0);
    box.setVisible(true);
    kivtest::pump(100);
    s_box_component = &box;
    kiv::setCursorComponentFinder(finder);

    jmouse_setcursor(nullptr, s_box, JMOUSE_CURSOR_POINTINGHAND);
    EXPECT_TRUE(box.getMouseCursor() == juce::MouseCursor(juce::MouseCursor::PointingHandCursor));
    // 99 is no known type and falls back to the arrow. The hand set just before makes that change
    // visible.
    jmouse_setcursor(nullptr, s_box, 99);
    EXPECT_TRUE(box.getMouseCursor() == juce::MouseCursor(juce::MouseCursor::NormalCursor));
    // Another box: this one keeps its cursor.
    jmouse_setcursor(nullptr, reinterpret_cast<t_object *>(0x20), JMOUSE_CURSOR_IBEAM);
    // The finder returns an empty list for 0x20, so the I-beam reaches no component.
    EXPECT_TRUE(box.getMouseCursor() == juce::MouseCursor(juce::MouseCursor::NormalCursor));

    t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 16, 16);
    ASSERT_NE(surface, nullptr);
    jmouse_setcursor_surface(nullptr, s_box, surface, 40, 3); // hot spot kept inside
    // An image cursor has no standard type to compare with, so the test only asks that the arrow
    // is gone. The 40 passed as the hot spot's x lies beyond the 16 pixel wide image, while 3
    // fits.
    EXPECT_FALSE(box.getMouseCursor() == juce::MouseCursor(juce::MouseCursor::NormalCursor));
    jgraphics_surface_destroy(surface);

    kivtest::save_screenshot(box);
    kiv::setCursorComponentFinder(nullptr);
    s_box_component = nullptr;
}

TEST(MouseOnScreen, HiddenUntilTheMouseMoves)
{
    Painted target;
    target.setBounds(200, 200, 200, 100);
    target.addToDesktop(0);
    target.setVisible(true);
    jmouse_setposition_global(250, 250);
    kivtest::pump(200);
    MouseHider &hider = MouseHider::getInstance();
    hider.hideUntilMouseMoves();
    // Checked before the message loop runs again. The pointer then moves from (250, 250) to (300,
    // 260), still inside the target, so the movement itself ends the hiding and not leaving the
    // component.
    EXPECT_TRUE(hider.isHiding());
    jmouse_setposition_global(300, 260);
    kivtest::pump(300);
    EXPECT_FALSE(hider.isHiding());
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The kernel has to be up before any test makes symbols or surfaces. The environment added
    // next belongs to googletest, which deletes it.
    kernel_startup();
    ::testing::AddGlobalTestEnvironment(new kivtest::JuceDisplayEnvironment);
    return RUN_ALL_TESTS();
}
