// Canvas units and the world positions of a canvas under zoom. Everything on
// a canvas states its rectangle in the patcher's own coordinates; one
// controller per canvas turns them into pixels of the canvas's fixed world
// component, whose middle is canvas point (0, 0) at every zoom.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ZoomController
{
  public:
    ZoomController(juce::Component *root, juce::Component *world);

    // Sets the zoom and the transforms and updates the component tree.
    void ZoomTo(double z);
    // Updates the bounds of every zoomable component at and below c.
    void notifyZoom(juce::Component *c);

    void canvasToWorld(double x, double y, int &wx, int &wy) const;
    void canvasToComponentPosition(const juce::Component *c, double x, double y, int &px, int &py) const;
    void componentPositionToCanvas(const juce::Component *c, int px, int py, double &x, double &y) const;

    juce::Component *root;
    juce::Component *world;
    double zoom = 1.0;
    juce::AffineTransform transform;
    juce::AffineTransform inverse;
    int originX = 32768;
    int originY = 32768;
    // Milliseconds a bounds change of a showing component takes; 0: at once.
    int animationTime = 0;
};

class ZoomableComponent : public juce::Component
{
  public:
    explicit ZoomableComponent(ZoomController *c);

    // Painting in canvas units under the controller's transform.
    virtual void paint(juce::Graphics &, const juce::AffineTransform &) {}
    virtual void paintOverChildren(juce::Graphics &, const juce::AffineTransform &) {}
    // The rectangle in canvas units.
    virtual void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) = 0;

    void paint(juce::Graphics &g) override;
    void paintOverChildren(juce::Graphics &g) override;

    // The canvas rectangle as integer bounds in the parent's coordinates.
    juce::Rectangle<int> getComponentBounds();
    // A canvas rectangle as the integer bounds a component would get in
    // `parent` (without a controller, the rectangle rounded).
    static juce::Rectangle<int> componentBoundsIn(const ZoomController *controller,
                                                  const juce::Component *parent, double x, double y, double w,
                                                  double h);
    void updateComponentBounds();

    ZoomController *controller;
    bool painted = false;
};

// A pinch on the canvas: accepted and left without effect.
void patcherview_zoom_aroundpoint(void *view, long aboveone, double zoom, juce::Point<double> point);
