// Kernel cursor types as the toolkit's standard cursors, and the pointer
// and display helpers answering without a display.
#include "kiv.h"
#include "ui/windows/mouse_cursors.h"

#include <gtest/gtest.h>

namespace
{

using Std = juce::MouseCursor::StandardCursorType;

// Both sides of each row are written out by name instead of computing one from the other, so a
// shift in either numbering breaks the rows it touches.
TEST(MouseCursors, KernelTypesAreTheToolkitNumbersMinusOne)
{
    const struct {
        long type;
        Std cursor;
    } table[] = {
        {JMOUSE_CURSOR_NONE, juce::MouseCursor::NoCursor},
        {JMOUSE_CURSOR_ARROW, juce::MouseCursor::NormalCursor},
        {JMOUSE_CURSOR_WAIT, juce::MouseCursor::WaitCursor},
        {JMOUSE_CURSOR_IBEAM, juce::MouseCursor::IBeamCursor},
        {JMOUSE_CURSOR_CROSSHAIR, juce::MouseCursor::CrosshairCursor},
        {JMOUSE_CURSOR_COPYING, juce::MouseCursor::CopyingCursor},
        {JMOUSE_CURSOR_POINTINGHAND, juce::MouseCursor::PointingHandCursor},
        {JMOUSE_CURSOR_DRAGGINGHAND, juce::MouseCursor::DraggingHandCursor},
        {JMOUSE_CURSOR_RESIZE_LEFTRIGHT, juce::MouseCursor::LeftRightResizeCursor},
        {JMOUSE_CURSOR_RESIZE_UPDOWN, juce::MouseCursor::UpDownResizeCursor},
        {JMOUSE_CURSOR_RESIZE_FOURWAY, juce::MouseCursor::UpDownLeftRightResizeCursor},
        {JMOUSE_CURSOR_RESIZE_TOPEDGE, juce::MouseCursor::TopEdgeResizeCursor},
        {JMOUSE_CURSOR_RESIZE_RIGHTEDGE, juce::MouseCursor::RightEdgeResizeCursor},
        {JMOUSE_CURSOR_RESIZE_BOTTOMRIGHTCORNER, juce::MouseCursor::BottomRightCornerResizeCursor},
        // Outside the table: the normal arrow.
        {19, juce::MouseCursor::NormalCursor},
        {1000, juce::MouseCursor::NormalCursor},
        {-1, juce::MouseCursor::NormalCursor},
    };
    // The type is streamed after the comparison because every row shares this one check, and a
    // failure must tell which row it came from.
    for (const auto &row : table)
        EXPECT_EQ(kiv::standardCursorForType(row.type), row.cursor) << row.type;
}

TEST(MouseCursors, WithoutADisplayNothingIsFoundAndNothingFails)
{
    // Both start at 5, which the call has to overwrite: reading 0 afterwards proves that it wrote
    // its outputs and did not just return early.
    int x = 5, y = 5;
    jmouse_getposition_global(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    jmouse_getposition_global(nullptr, nullptr);
    jmouse_setposition_global(10, 10);
    // The high 16 bits are the vertical position and the low 16 the horizontal one, so this asks
    // for x 32, y 16.
    movecursor(0x00100020);
    EXPECT_EQ(jmonitor_getnumdisplays(), 0);
    t_rect r = {1, 2, 3, 4};
    jmonitor_getdisplayrect(0, 0, &r);
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.x, 0);
    t_pt p = {10, 10};
    // Filled again because the previous call zeroed it; stale zeros would let a call that writes
    // nothing pass.
    r = {1, 2, 3, 4};
    jmonitor_getdisplayrect_forpoint(&p, &r);
    EXPECT_EQ(r.height, 0);
    // No component to set a cursor on.
    jmouse_setcursor(nullptr, nullptr, JMOUSE_CURSOR_POINTINGHAND);
    jmouse_setcursor_surface(nullptr, nullptr, nullptr, 0, 0);
    // With no display the request is dropped, not remembered: isHiding is false straight after it.
    MouseHider::getInstance().hideUntilMouseMoves();
    EXPECT_FALSE(MouseHider::getInstance().isHiding());
}

} // namespace
