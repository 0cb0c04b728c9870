/*
 * Places, paints and runs the round button beside a box. Its bounds come from the box's rectangle
 * and are divided by the zoom, and it listens to the box so that they are worked out again when
 * the box moves. While it exists it marks the box as having its button shown, and a press opens
 * the circular menu through the box's canvas.
 */
#include "patcher/view/InspectorButtonComponent.h"

#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/PostCircularMenu.h"
#include "ui/dataview/canvas_clue.h"

#include "kiv_jpatcher_api.h"

// A null box is accepted: the button then has no zoom controller and listens to nothing. What is
// set on the box here is undone in the destructor.
InspectorButtonComponent::InspectorButtonComponent(BoxComponent *b)
    : ZoomableComponent(b ? b->canvas.getZoomController() : nullptr), box(b), shadow()
{
    shadow.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 2, {}));
    setComponentEffect(&shadow);
    setInterceptsMouseClicks(true, false);
    if (b) {
        b->addComponentListener(this);
        b->inspectorButtonShown = true;
        b->repaint();
    }
}

InspectorButtonComponent::~InspectorButtonComponent()
{
    // The shadow is a member and is destroyed before the component base, so the component must
    // stop pointing to it first.
    setComponentEffect(nullptr);
    // The pointer clears itself when the box is deleted first, and then there is nothing to undo.
    if (BoxComponent *b = box.getComponent()) {
        b->removeComponentListener(this);
        b->inspectorButtonShown = false;
        b->repaint();
    }
}

void InspectorButtonComponent::getBoundsCanvasRelativeForBox(BoxComponent *b, double &w, double &h,
                                                             double &centreY, double &left)
{
    w = h = k_size;
    const t_rect r = b ? b->getBoxRect() : t_rect{0, 0, 0, 0};
    centreY = r.y + r.height / 2;
    left = r.x + BoxComponent::getMargin();
}

void InspectorButtonComponent::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    double w = 0, h = 0, centreY = 0, left = 0;
    getBoundsCanvasRelativeForBox(box.getComponent(), w, h, centreY, left);
    // Dividing by the zoom cancels the canvas scaling: at zoom 2 the 18 pixels become 9 canvas
    // units. A missing controller or a zoom of 0 counts as 1.
    const double zoom = controller && controller->zoom > 0 ? controller->zoom : 1.0;
    width = w / zoom;
    height = h / zoom;
    // Four fifths of the button lie left of the box's edge: at zoom 1 it starts 14.4 units before
    // it and reaches 3.6 units inside.
    x = left - 0.8 * width;
    y = centreY - 0.5 * height;
}

void InspectorButtonComponent::paint(juce::Graphics &g, const juce::AffineTransform &)
{
    // Painted in pixels: the button is the same size at every zoom.
    PostCircularMenu::paintLogoCircle(g, 2, 14, isMouseOver(), pressed);
}

void InspectorButtonComponent::componentMovedOrResized(juce::Component &, bool, bool)
{
    updateComponentBounds();
}

void InspectorButtonComponent::mouseEnter(const juce::MouseEvent &)
{
    repaint();
    canvasclue_writemessage("jpatcher", "inspectorbutton");
}

void InspectorButtonComponent::mouseExit(const juce::MouseEvent &)
{
    repaint();
    canvasclue_clear();
}

void InspectorButtonComponent::mouseDown(const juce::MouseEvent &)
{
    pressed = true;
    repaint();
    BoxComponent *b = box.getComponent();
    // The menu opens on the press, not on the release, and only if the patcher is in the box
    // namespace.
    if (b && jpatcher_is_box_namespace(b->canvas.patcher))
        b->canvas.showCircleMenuFor(b);
}

// The pressed look follows the pointer: it goes when a drag leaves the button and returns when it
// comes back, with a repaint only on a change.
void InspectorButtonComponent::mouseDrag(const juce::MouseEvent &e)
{
    const bool over = contains(e.getPosition());
    if (over != pressed) {
        pressed = over;
        repaint();
    }
}

void InspectorButtonComponent::mouseUp(const juce::MouseEvent &)
{
    pressed = false;
    repaint();
}
