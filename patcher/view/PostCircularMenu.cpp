#include "patcher/view/PostCircularMenu.h"

#include "patcher/view/BoxComponent.h"
#include "patcher/view/InspectorButtonComponent.h"
#include "patcher/view/PatcherComponent.h"

namespace PostCircularMenu
{

bool isPointOverButton(BoxComponent *box, const juce::MouseEvent &event)
{
    if (!box)
        return false;
    // The spot is the button's circle, in the box's canvas units.
    double w = 0, h = 0, centreY = 0, left = 0;
    InspectorButtonComponent::getBoundsCanvasRelativeForBox(box, w, h, centreY, left);
    const double zoom = box->canvas.getZoomFactor() > 0 ? box->canvas.getZoomFactor() : 1.0;
    const double radius = 0.5 * w / zoom;
    const double cx = left - 0.3 * w / zoom;
    const juce::Point<double> at = box->eventToCanvas(event);
    const double dx = at.x - cx, dy = at.y - centreY;
    return dx * dx + dy * dy <= radius * radius;
}

void paintLogoCircle(juce::Graphics &g, float inset, float size, bool mouseOver, bool pressed)
{
    const juce::Rectangle<float> r(inset, inset, size, size);
    const juce::Colour fill = pressed     ? juce::Colour(0xff3a6fb0)
                              : mouseOver ? juce::Colour(0xff5a8fd0)
                                          : juce::Colour(0xff4a7fc0);
    g.setColour(fill);
    g.fillEllipse(r);
    g.setColour(juce::Colours::white);
    g.drawEllipse(r.reduced(0.5f), 1.0f);
    g.fillEllipse(r.withSizeKeepingCentre(size * 0.3f, size * 0.3f));
}

void show(BoxComponent *, PatcherComponent *) {}

void showInletMenu(BoxComponent *, t_object *, long) {}

} // namespace PostCircularMenu
