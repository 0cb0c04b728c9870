// The round button at the left edge of the box under the pointer in an
// unlocked view: pressing it opens the box's circular menu. It keeps its
// size on screen at every zoom and follows the box as it moves.
#pragma once

#include "patcher/view/ZoomController.h"

class BoxComponent;

class InspectorButtonComponent : public ZoomableComponent, public juce::ComponentListener
{
  public:
    // Screen pixels the button measures at every zoom.
    static constexpr double k_size = 18.0;

    explicit InspectorButtonComponent(BoxComponent *box);
    ~InspectorButtonComponent() override;

    // The button's size, the box's vertical middle and the left edge it
    // sits at, canvas units (the size is in screen pixels).
    static void getBoundsCanvasRelativeForBox(BoxComponent *box, double &w, double &h, double &centreY,
                                              double &left);

    using ZoomableComponent::paint;
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void componentMovedOrResized(juce::Component &component, bool moved, bool resized) override;

    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;

    BoxComponent *getBox() const { return box.getComponent(); }
    bool pressed = false;

  private:
    juce::Component::SafePointer<BoxComponent> box;
    juce::DropShadowEffect shadow;
};
