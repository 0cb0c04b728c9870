// The round badge inside the top-right corner of a box that would accept
// the box dragged over it, or that a dragged box would accept. The picture
// comes from the object that answers "drawdragoverfeedback".
#pragma once

#include "patcher/view/ZoomController.h"

#include "kiv.h"

#include <memory>

class BoxComponent;

class DragoverFeedbackBadgeComponent : public ZoomableComponent
{
  public:
    DragoverFeedbackBadgeComponent(BoxComponent *box, t_object *object, int size);

    // The component ID that keeps one badge per box.
    static juce::String idFor(t_object *box);

    BoxComponent *getBoxComponent() const { return box; }
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    using ZoomableComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;

    BoxComponent *box;
    t_object *object;
    int size;

  private:
    juce::DropShadowEffect shadow;
    std::unique_ptr<juce::Drawable> picture;
};
