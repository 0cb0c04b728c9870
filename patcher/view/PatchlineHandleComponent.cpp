/*
 * Places a small circle near one end of a cord, paints it and passes the mouse on to the canvas in
 * the canvas's own coordinates. getBoundsCanvasRelative is the source of the geometry: it works
 * out the centre, the colours and the marked segment from the cord's path, and paint and hitTest
 * use that centre through a circle built on demand. The canvas holds one handle as active;
 * mouseEnter sets it, and mouseExit and the destructor take it back. hovered and buttonDown record
 * what the canvas has been told, so that the destructor can end it.
 */
#include "patcher/view/PatchlineHandleComponent.h"

#include "graphics/jgraphics_juce.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/PatchlineComponent.h"

#include "kiv_jpatchline.h"

namespace
{

// Canvas units: the handle's radius, the piece of cord it marks, and the
// offset from the cord's end of a cord long enough for it.
constexpr float k_radius = 3.0f;
constexpr float k_segment = 6.0f;
constexpr float k_offset = 0.6f * 6.0f;
// Lengths and points along the path are measured with the same tolerance, so a distance taken from
// one fits the other.
constexpr float k_tolerance = 0.6f;

} // namespace

PatchlineHandleComponent *patchlinehandle_getactive(PatcherComponent &canvas)
{
    return canvas.getActivePatchlineHandleComponent();
}

void patchlinehandle_setactive(PatcherComponent &canvas, PatchlineHandleComponent *handle)
{
    canvas.setActivePatchlineHandleComponent(handle);
}

PatchlineHandleComponent::PatchlineHandleComponent(PatcherComponent &c, PatchlineComponent &l, int i)
    : ZoomableComponent(c.getZoomController()), canvas(c), lineComponent(&l), index(i)
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    // A handle made while a cord end is dragged stays hidden: the canvas
    // draws the cord being dragged.
    canvas.getHideWhenDraggingLayer()->addChildComponent(this);
    setVisible(!canvas.isDraggingConnection());
    update();
}

PatchlineHandleComponent::~PatchlineHandleComponent()
{
    // Each flag stands for an event the canvas has had the beginning of but not the end.
    if (buttonDown || hovered) {
        // The canvas ends what the handle began when the handle vanishes
        // under the mouse.
        const juce::Time now = juce::Time::getCurrentTime();
        const juce::Point<float> mid = getLocalBounds().getCentre().toFloat();
        // A made-up event at the handle's middle, with the real press time when a button is down,
        // so that the canvas sees a release belonging to that press.
        const juce::MouseEvent e(
            juce::Desktop::getInstance().getMainMouseSource(), mid, juce::ModifierKeys::getCurrentModifiers(),
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY, this, this, now, mid, buttonDown ? pressTime : now, 1,
            false);
        const juce::MouseEvent onCanvas = e.getEventRelativeTo(&canvas);
        // The release goes before the exit, in the order a real mouse would give them.
        if (buttonDown)
            canvas.mouseUp(onCanvas);
        if (hovered)
            canvas.mouseExit(onCanvas);
    }
    // Another handle may have become active in the meantime; its registration must stay.
    if (patchlinehandle_getactive(canvas) == this)
        patchlinehandle_setactive(canvas, nullptr);
    hitCircle.reset();
}

void PatchlineHandleComponent::update()
{
    updateComponentBounds();
}

t_object *PatchlineHandleComponent::getBox() const
{
    if (!lineComponent || !lineComponent->line)
        return nullptr;
    return index != 0 ? jpatchline_get_box2(lineComponent->line) : jpatchline_get_box1(lineComponent->line);
}

long PatchlineHandleComponent::getIndex() const
{
    if (!lineComponent || !lineComponent->line)
        return -1;
    return index != 0 ? jpatchline_get_inletnum(lineComponent->line)
                      : jpatchline_get_outletnum(lineComponent->line);
}

void PatchlineHandleComponent::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    // The early returns below leave an empty rectangle. The old circle goes in any case, because
    // it was built round the previous centre.
    x = y = width = height = 0;
    hitCircle.reset();
    if (!lineComponent)
        return;
    t_object *line = lineComponent->line;
    // The points come as x, y pairs in one flat array, hence the half.
    const size_t n = patchline_allpoints(line).size() / 2;
    t_jpath *jp = jpatchline_getpath(reinterpret_cast<t_jpatchline *>(line));
    juce::Path *path = jp ? jgraphics_juce_path_from_path(jp) : nullptr;
    if (n < 2 || size_t(index) >= n || !path)
        return;
    const float length = path->getLength(juce::AffineTransform(), k_tolerance);
    // c is the gap between the cord's end and the marked segment. A short cord shares out what two
    // segments of 6 leave over: length 14 gives 1, so the segments run from 1 to 7 and from 7 to
    // 13. Length 10 gives -1 and length 4 is held at -3; a negative gap selects the upright
    // placing below.
    const float c = length < 17.4f ? std::max(-3.0f, (length - 12.0f) * 0.5f) : k_offset;
    if (index != 0) {
        fillColour = juce::Colour(255, 0, 0).withAlpha(0.3f);
        edgeColour = juce::Colour(139, 0, 0);
    } else {
        fillColour = juce::Colour(144, 238, 144).withAlpha(0.3f);
        edgeColour = juce::Colour(0, 100, 0);
    }
    auto along = [&](float d) { return path->getPointAlongPath(d, juce::AffineTransform(), k_tolerance); };
    if (c >= 0) {
        // On a cord of length 100 the gap is 3.6: the outlet segment runs from 3.6 to 9.6 and the
        // inlet segment from 90.4 to 96.4.
        const float d = index == 0 ? c : length - c - k_segment;
        segmentStart = along(d);
        segmentEnd = along(d + k_segment);
    } else if (index == 0) {
        // A cord shorter than a handle: the handle stands upright on its end.
        const juce::Point<float> start = along(0);
        // With c at -1 the outlet segment reaches from 1 above the start to 5 below it, which puts
        // the centre 2 below the start. The inlet end mirrors this upwards.
        segmentStart = {start.x, start.y + c};
        segmentEnd = {start.x, start.y + c + k_segment};
    } else {
        const juce::Point<float> end = along(length);
        segmentStart = {end.x, end.y - c - k_segment};
        segmentEnd = {end.x, end.y - c};
    }
    const float seg = segmentStart.getDistanceFrom(segmentEnd);
    // The centre lies one radius from the segment's start on the straight line to its end. The
    // test keeps a segment of no length from dividing by zero.
    centre = seg > 0 ? segmentStart + (segmentEnd - segmentStart) * (k_radius / seg) : segmentStart;
    // The square is 12 units wide round a circle of 6, which leaves room for the outline.
    x = centre.x - 2 * k_radius;
    y = centre.y - 2 * k_radius;
    width = height = 4 * k_radius;
}

const juce::Path *PatchlineHandleComponent::getHitCircle()
{
    // Built at the first use after getBoundsCanvasRelative has dropped it, so it follows the
    // current centre.
    if (!hitCircle) {
        hitCircle = std::make_unique<juce::Path>();
        hitCircle->addEllipse(centre.x - k_radius, centre.y - k_radius, 2 * k_radius, 2 * k_radius);
    }
    return hitCircle.get();
}

bool PatchlineHandleComponent::hitTest(int x, int y)
{
    const juce::Path *circle = getHitCircle();
    if (!circle || !controller)
        return false;
    double cx = 0, cy = 0;
    controller->componentPositionToCanvas(this, x, y, cx, cy);
    // A line from a point outside to the centre must cross the circle's edge, and one from inside
    // does not. The corners of the square therefore let the mouse through.
    return !circle->intersectsLine({juce::Point<float>(float(cx), float(cy)), centre}, 1.0f);
}

void PatchlineHandleComponent::paint(juce::Graphics &g, const juce::AffineTransform &transform)
{
    if (buttonDown || !controller)
        return;
    const juce::Point<int> origin =
        getLocalPoint(controller->world, juce::Point<int>(controller->originX, controller->originY));
    // The circle is in canvas units, so the canvas's origin, seen from this component, is added
    // after the scaling.
    const juce::AffineTransform t = transform.translated(float(origin.x), float(origin.y));
    const juce::Path *circle = getHitCircle();
    g.setColour(fillColour.withAlpha(hovered ? 1.0f : 0.3f));
    g.fillPath(*circle, t);
    g.setColour(edgeColour);
    g.strokePath(*circle, juce::PathStrokeType(1.0f), t);
}

void PatchlineHandleComponent::visibilityChanged()
{
    if (isShowing())
        update();
}

void PatchlineHandleComponent::updateMouseCursor()
{
    setMouseCursor(juce::ModifierKeys::getCurrentModifiers().isAltDown() ? juce::MouseCursor::CopyingCursor
                                                                         : juce::MouseCursor::NormalCursor);
}

void PatchlineHandleComponent::mouseEnter(const juce::MouseEvent &e)
{
    hovered = true;
    updateMouseCursor();
    // Registered before the canvas hears of the mouse, so that its handler already finds this
    // handle active.
    patchlinehandle_setactive(canvas, this);
    canvas.mouseEnter(e.getEventRelativeTo(&canvas));
    repaint();
}

void PatchlineHandleComponent::mouseMove(const juce::MouseEvent &e)
{
    updateMouseCursor();
    canvas.mouseMove(e.getEventRelativeTo(&canvas));
}

void PatchlineHandleComponent::mouseDown(const juce::MouseEvent &e)
{
    buttonDown = true;
    // Kept for the release the destructor may have to make up.
    pressTime = e.mouseDownTime;
    canvas.mouseDown(e.getEventRelativeTo(&canvas));
    repaint();
}

void PatchlineHandleComponent::mouseDrag(const juce::MouseEvent &e)
{
    canvas.mouseDrag(e.getEventRelativeTo(&canvas));
}

void PatchlineHandleComponent::mouseUp(const juce::MouseEvent &e)
{
    canvas.mouseUp(e.getEventRelativeTo(&canvas));
    buttonDown = false;
    repaint();
}

void PatchlineHandleComponent::mouseExit(const juce::MouseEvent &e)
{
    // The canvas handles the exit while this handle is still the active one.
    canvas.mouseExit(e.getEventRelativeTo(&canvas));
    patchlinehandle_setactive(canvas, nullptr);
    hovered = false;
    repaint();
}
