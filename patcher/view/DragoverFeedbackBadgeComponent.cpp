/*
 * Draws a round picture badge over the top-right corner of a box. The picture is fetched by the
 * first paint that can get one and kept as this badge's own copy, so later paints go straight to
 * drawing. Drawing is laid out from 0 to the badge's size, and the transform handed to paint does
 * any scaling.
 */
#include "patcher/view/DragoverFeedbackBadgeComponent.h"

#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"

#include "graphics/jsvg_juce.h"

#include <algorithm>
#include <cstdio>

DragoverFeedbackBadgeComponent::DragoverFeedbackBadgeComponent(BoxComponent *b, t_object *o, int s)
    : ZoomableComponent(b->canvas.getZoomController()), box(b), object(o), size(s)
{
    setInterceptsMouseClicks(false, false);
    shadow.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 1, {0, 0}));
    setComponentEffect(&shadow);
}

juce::String DragoverFeedbackBadgeComponent::idFor(t_object *box)
{
    // The text is built from the box's address, so asking twice for the same box gives the same
    // ID.
    char id[64];
    std::snprintf(id, sizeof id, "%p_dofbadge", static_cast<void *>(box));
    return id;
}

void DragoverFeedbackBadgeComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h)
{
    const t_rect r = box->getBoxRect();
    // Right edges line up: a box at x 100, 80 wide, with a badge of 16 gives x 164, so the badge
    // ends at 180.
    x = r.x + r.width - size;
    y = r.y;
    w = h = size;
}

void DragoverFeedbackBadgeComponent::paint(juce::Graphics &g, const juce::AffineTransform &transform)
{
    if (!object)
        return;
    if (!picture) {
        t_symbol *svg = nullptr;
        // svg starts as null: an object that writes nothing leaves no picture, and the next paint
        // asks again.
        object_method(object, gensym("drawdragoverfeedback"), &svg);
        if (svg && svg->name[0] == '<') {
            // An object's own text goes through the drawing layer's reader,
            // which refuses what a stranger's drawing could cost.
            if (t_jsvg *read = jsvg_create_from_xmlstring(svg->name)) {
                if (read->drawable)
                    picture = read->drawable->createCopy();
                jsvg_destroy(read);
            }
        } else if (svg) {
            // A name of a drawing file the object ships with.
            juce::Drawable *shared = nullptr;
            jsvg_load_drawable(svg, &shared);
            if (shared)
                picture = shared->createCopy();
        }
        if (!picture)
            return;
    }
    const float s = float(size);
    juce::Path circle;
    circle.addEllipse(0, 0, s, s);
    g.setColour(juce::Colours::white);
    g.strokePath(circle, juce::PathStrokeType(3.0f), transform);
    // Half a unit is left free on each side, so size 16 fills 0.5 to 15.5; max keeps size 0 from
    // giving a negative width.
    const juce::Rectangle<float> area(0.5f, 0.5f, std::max(0.0f, s - 1), std::max(0.0f, s - 1));
    picture->drawWithin(g, area.transformedBy(transform), juce::RectanglePlacement::stretchToFit, 1.0f);
}
