/*
 * Places a small square on a corner or edge of a box and passes mouse presses on it to the canvas,
 * with the box as their subject. Placement runs from frameOf, which reads the box, through
 * getBoundsInFrame, which turns that frame and a position mode into a square in canvas units, to
 * the component's bounds. A listener on the box repeats this when the box moves or resizes; hiding
 * the handle drops the listener and showing it restores it. The box is held by plain pointer and
 * used even in the destructor, so it must outlive its handles.
 */
#include "patcher/view/BoxSizingComponent.h"

#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "ui/dataview/canvas_clue.h"

#include "kiv_jbox.h"
#include "kiv_preferences.h"

#include <algorithm>

namespace
{

// Modes run clockwise from 0 at the top-left corner to 7 at the middle of the left edge. Opposite
// handles differ by 4 and resize along the same line, so they share a cursor.
juce::MouseCursor cursor_for(int mode)
{
    switch (mode) {
    case 0:
    case 4:
        return juce::MouseCursor::BottomRightCornerResizeCursor;
    case 1:
    case 5:
        return juce::MouseCursor::UpDownResizeCursor;
    case 2:
    case 6:
        return juce::MouseCursor::BottomLeftCornerResizeCursor;
    case 3:
    case 7:
        return juce::MouseCursor::LeftRightResizeCursor;
    default:
        return juce::MouseCursor::NormalCursor;
    }
}

} // namespace

BoxSizingComponent::BoxSizingComponent(BoxComponent *b, int action, int position, const Frame *frame)
    : ZoomableComponent(b->canvas.getZoomController()), box(b), actionMode(action), positionMode(position)
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    box->addComponentListener(this);
    // The cursor follows the action, not the position, as the two modes are passed separately and
    // may differ.
    setMouseCursor(cursor_for(actionMode));
    if (PatcherLayerComponent *layer = box->canvas.getHideWhenDraggingLayer()) {
        // A new handle has no animation to run or cancel, and asking whether
        // it shows costs the window system a round trip: a paste of
        // thousands of boxes makes four handles each. Shown, it is placed
        // once, here, rather than also as it becomes visible.
        placing = true;
        layer->addAndMakeVisible(this);
        placing = false;
        // A shared frame saves reading the box again for each handle; it must describe the box as
        // it is now, since it is used unchecked.
        if (frame) {
            double x = 0, y = 0, w = 0, h = 0;
            getBoundsInFrame(*frame, positionMode, x, y, w, h);
            setBounds(componentBoundsIn(controller, layer, x, y, w, h));
        } else {
            setBounds(getComponentBounds());
        }
    }
}

BoxSizingComponent::~BoxSizingComponent()
{
    // Harmless when the handle is hidden and has already stopped listening.
    box->removeComponentListener(this);
}

double BoxSizingComponent::getSquareSizeForBox(BoxComponent *b)
{
    const double zoom = b->canvas.getZoomFactor();
    // At zoom 0.1, 8 units would cover 0.8 pixels, so the side becomes 2 / 0.1 = 20 units; from
    // zoom 0.25 up it stays 8.
    return 8 * zoom < 2 ? 2 / zoom : 8.0;
}

BoxSizingComponent::Frame BoxSizingComponent::frameOf(BoxComponent *b)
{
    const double m = BoxComponent::getMargin();
    Frame f;
    b->getBoundsCanvasRelative(f.x, f.y, f.width, f.height);
    // The box component's bounds include a margin on every side; taking it off leaves the frame
    // that the handles sit on.
    f.x += m;
    f.y += m;
    f.width -= 2 * m;
    f.height -= 2 * m;
    t_jboxdrawparams params{};
    jbox_getdrawparams(b->box, b->canvas.view, &params);
    f.corner = std::max(0.0, double(params.cornersize)) / 2;
    f.square = getSquareSizeForBox(b);
    return f;
}

// Centres the square on a point set in from the frame's edges by the corner value, or halfway
// along an edge. With x 100, width 60, corner 4 and square 8, the left handles start at 100, the
// middle ones at 126 and the right ones at 152.
void BoxSizingComponent::getBoundsInFrame(const Frame &f, int mode, double &x, double &y, double &w,
                                          double &h)
{
    const double s = f.square, c = f.corner;
    double ox = 0, oy = 0;
    if (mode == 0 || mode == 6 || mode == 7)
        ox = c - s / 2;
    else if (mode == 1 || mode == 5)
        ox = f.width / 2 - s / 2;
    else
        ox = f.width - c - s / 2;
    if (mode == 0 || mode == 1 || mode == 2)
        oy = c - s / 2;
    else if (mode == 3 || mode == 7)
        oy = f.height / 2 - s / 2;
    else
        oy = f.height - c - s / 2;
    x = f.x + ox;
    y = f.y + oy;
    w = h = s;
}

void BoxSizingComponent::getBoundsCanvasRelativeForBox(BoxComponent *b, int mode, double &x, double &y,
                                                       double &w, double &h)
{
    getBoundsInFrame(frameOf(b), mode, x, y, w, h);
}

void BoxSizingComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h)
{
    getBoundsCanvasRelativeForBox(box, positionMode, x, y, w, h);
}

void BoxSizingComponent::paint(juce::Graphics &g, const juce::AffineTransform &transform)
{
    const float s = float(getSquareSizeForBox(box));
    // The half-unit inset keeps the one-unit outline inside the component's bounds, where it is
    // not clipped.
    const juce::Rectangle<float> square(0.5f, 0.5f, s - 1, s - 1);
    juce::Path p;
    p.addRectangle(square);
    p.applyTransform(transform);
    g.setColour(juce::Colours::white.withAlpha(0.7f));
    g.fillPath(p);
    const bool presentation = box->canvas.getPresentation();
    g.setColour(presentation ? juce::Colours::black : juce::Colours::black.withAlpha(0.5f));
    // The path is already transformed, so the stroke width has to be scaled by the zoom
    // separately.
    g.strokePath(p, juce::PathStrokeType(float(box->canvas.getZoomFactor())));
}

void BoxSizingComponent::mouseDown(const juce::MouseEvent &e)
{
    box->canvas.mouseDown(e, box, 4, actionMode, true, false);
}

void BoxSizingComponent::mouseDrag(const juce::MouseEvent &e)
{
    box->canvas.mouseDrag(e, box);
}

void BoxSizingComponent::mouseUp(const juce::MouseEvent &e)
{
    box->canvas.mouseUp(e, box);
}

void BoxSizingComponent::mouseEnter(const juce::MouseEvent &)
{
    if (g_kiv_layoutbubbles)
        canvasclue_writemessage("jpatcher", "growbox");
}

void BoxSizingComponent::mouseExit(const juce::MouseEvent &)
{
    if (g_kiv_layoutbubbles)
        canvasclue_clear();
}

void BoxSizingComponent::componentMovedOrResized(juce::Component &, bool, bool)
{
    updateComponentBounds();
}

void BoxSizingComponent::visibilityChanged()
{
    // A hidden handle does not follow its box: a drag hides the handles of
    // every box it moves, and each step would otherwise call all of them.
    if (placing)
        return;
    if (isVisible()) {
        // Adding a listener twice has no effect, so this is fine even if the constructor's
        // registration still stands.
        box->addComponentListener(this);
        // Catches up with any moves of the box missed while hidden.
        updateComponentBounds();
    } else {
        box->removeComponentListener(this);
    }
}
