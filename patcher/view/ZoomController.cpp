/*
 * Turns canvas rectangles into integer pixel bounds under zoom, and back. ZoomTo stores the scale
 * and its inverse, then walks the tree so that each zoomable component states its canvas rectangle
 * again and gets new bounds from it. A component needs its parent before updateComponentBounds
 * runs, because the bounds are in the parent's coordinates. Without a controller, canvas units
 * count as pixels.
 */
#include "patcher/view/ZoomController.h"

ZoomController::ZoomController(juce::Component *r, juce::Component *w) : root(r), world(w) {}

void ZoomController::ZoomTo(double z)
{
    zoom = z;
    transform = juce::AffineTransform::scale(float(z), float(z));
    inverse = transform.inverted();
    // Last, because the components read the new transform while they are updated.
    notifyZoom(root);
}

void ZoomController::notifyZoom(juce::Component *c)
{
    if (!c)
        return;
    if (auto *z = dynamic_cast<ZoomableComponent *>(c))
        z->updateComponentBounds();
    for (int i = c->getNumChildComponents(); --i >= 0;)
        notifyZoom(c->getChildComponent(i));
}

// Scales, rounds, then adds the origin: at zoom 2 the canvas point (10, 5) becomes (20 + 32768, 10
// + 32768), that is (32788, 32778).
void ZoomController::canvasToWorld(double x, double y, int &wx, int &wy) const
{
    float fx = float(x), fy = float(y);
    transform.transformPoint(fx, fy);
    wx = juce::roundToInt(fx) + originX;
    wy = juce::roundToInt(fy) + originY;
}

void ZoomController::canvasToComponentPosition(const juce::Component *c, double x, double y, int &px,
                                               int &py) const
{
    int wx = 0, wy = 0;
    canvasToWorld(x, y, wx, wy);
    const juce::Point<int> p =
        (c && world) ? c->getLocalPoint(world, juce::Point<int>(wx, wy)) : juce::Point<int>(wx, wy);
    px = p.x;
    py = p.y;
}

void ZoomController::componentPositionToCanvas(const juce::Component *c, int px, int py, double &x,
                                               double &y) const
{
    const juce::Point<int> p =
        (c && world) ? world->getLocalPoint(c, juce::Point<int>(px, py)) : juce::Point<int>(px, py);
    // The origin comes off before the inverse scale: world x 32788 at zoom 2 gives 20, then canvas
    // x 10.
    float fx = float(p.x - originX), fy = float(p.y - originY);
    inverse.transformPoint(fx, fy);
    x = fx;
    y = fy;
}

ZoomableComponent::ZoomableComponent(ZoomController *c) : controller(c)
{
    // Code that holds only a toolkit component can tell one by this. The
    // name is pooled once: every box of a large paste makes one of these.
    static const juce::Identifier k_zoomable("ZoomableComponent");
    getProperties().set(k_zoomable, true);
}

void ZoomableComponent::paint(juce::Graphics &g)
{
    painted = true;
    paint(g, controller ? controller->transform : juce::AffineTransform());
}

void ZoomableComponent::paintOverChildren(juce::Graphics &g)
{
    paintOverChildren(g, controller ? controller->transform : juce::AffineTransform());
}

juce::Rectangle<int> ZoomableComponent::componentBoundsIn(const ZoomController *controller,
                                                          const juce::Component *parent, double x, double y,
                                                          double w, double h)
{
    if (!controller)
        return juce::Rectangle<double>(x, y, w, h).toNearestInt();
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Both corners are converted and the size is their difference, so neighbouring rectangles
    // share an edge. At zoom 1.5, x = 1 and w = 1 give edges 2 and 3, a width of 1, where rounding
    // the width alone would give 2.
    controller->canvasToComponentPosition(parent, x, y, x0, y0);
    controller->canvasToComponentPosition(parent, x + w, y + h, x1, y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

juce::Rectangle<int> ZoomableComponent::getComponentBounds()
{
    double x = 0, y = 0, w = 0, h = 0;
    getBoundsCanvasRelative(x, y, w, h);
    return componentBoundsIn(controller, getParentComponent(), x, y, w, h);
}

void ZoomableComponent::updateComponentBounds()
{
    // Whether it shows costs a walk up the tree: asked once.
    const bool showing = isShowing();
    const int duration = (controller && showing) ? controller->animationTime : 0;
    const juce::Rectangle<int> target = getComponentBounds();
    // Only a showing component can be animating; asking the desktop
    // otherwise would connect to a display where there may be none.
    if (showing) {
        auto &animator = juce::Desktop::getInstance().getAnimator();
        if (duration > 0) {
            animator.animateComponent(this, target, 1.0f, duration, false, 1.0, 1.0);
            return;
        }
        // A running animation would go on moving the component after setBounds, so it is ended
        // first.
        animator.cancelAnimation(this, true);
    }
    setBounds(target);
}

void patcherview_zoom_aroundpoint(void *, long, double, juce::Point<double>) {}
