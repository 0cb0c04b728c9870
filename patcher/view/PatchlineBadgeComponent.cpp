/*
 * Draws two marks centred on a cord's longest segment: a round one whose text and colours come
 * from the disabled flag and the wiretap, and a rounded square with the channel count. The cord's
 * state is read at each paint and not kept, so a change needs just new bounds and a repaint. Each
 * badge listens to its cord's changes to get both.
 */
#include "patcher/view/PatchlineBadgeComponent.h"

#include "graphics/jgraphics_juce.h"
#include "kernel/object/delivery_seams.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/PatchlineComponent.h"
#include "ui/windows/jcolor_juce.h"

#include "kiv_jpatchline.h"

namespace
{

// Bits of wiretap_get_flags that can be combined: 3 is monitor and break together.
enum { k_monitor = 1, k_break = 2, k_print = 4 };

juce::Colour named(const char *name, juce::Colour fallback)
{
    juce::Colour c = fallback;
    jcolor_getjucecolor(gensym(name), &c);
    return c;
}

bool tracing()
{
    return g_delivery_tracing.load() != 0;
}

} // namespace

PatchlineBadgeComponent::PatchlineBadgeComponent(PatchlineComponent &l)
    : ZoomableComponent(l.controller), lineComponent(l)
{
    setInterceptsMouseClicks(false, false);
    shadow.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 2, {}));
    setComponentEffect(&shadow);
    // Colours of a theme without badge colours of its own.
    monitorColour = named("patchline_badge_monitor", juce::Colour(62, 132, 214));
    breakColour = named("patchline_badge_break", juce::Colour(214, 52, 52));
    postColour = named("patchline_badge_post", juce::Colour(232, 150, 36));
    disabledColour = named("patchline_badge_disabled", juce::Colour(140, 140, 140));
    lineComponent.addChangeListener(this);
}

PatchlineBadgeComponent::~PatchlineBadgeComponent()
{
    // The cord's broadcaster keeps a plain pointer to the badge, so the badge must leave it before
    // it goes.
    lineComponent.removeChangeListener(this);
    setComponentEffect(nullptr);
}

void PatchlineBadgeComponent::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    lineComponent.getLongestSegmentCanvasRelative(x1, y1, x2, y2);
    // A segment from (0, 0) to (100, 40) has its centre at (50, 20): the bounds start at (42, 12)
    // and are 18 a side, around a disc of 16.
    const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    x = cx - size / 2;
    y = cy - size / 2;
    width = height = size + 2;
    if (t_jpath *jp = jpatchline_getpath(reinterpret_cast<t_jpatchline *>(lineComponent.line)))
        if (juce::Path *p = jgraphics_juce_path_from_path(jp)) {
            juce::Point<float> nearest;
            // The centre need not lie on a curved cord, so the nearest point of the path counts.
            // Its distance along the path is kept and the point itself dropped; without a path the
            // former value stays.
            position = p->getNearestPoint({float(cx), float(cy)}, nearest);
        }
}

void PatchlineBadgeComponent::changeListenerCallback(juce::ChangeBroadcaster *)
{
    updateComponentBounds();
    repaint();
}

bool PatchlineBadgeComponent::paints() const
{
    // A hidden cord shows its badge only while the canvas is unlocked. For other cords tracing,
    // the disabled flag or an unlocked canvas is enough, so a mere watchpoint in a locked canvas
    // is not painted without tracing.
    const bool locked = lineComponent.canvas.getLocked();
    if (jpatchline_get_hidden(lineComponent.line) && locked)
        return false;
    return tracing() || lineComponent.isDisabled() || !locked;
}

juce::String PatchlineBadgeComponent::getText() const
{
    if (lineComponent.isDisabled())
        return "x";
    t_object *w = jpatchline_get_wiretap(lineComponent.line);
    const long id = w ? wiretap_get_id(w) : -1;
    return id == -1 ? juce::String() : juce::String(id);
}

juce::Colour PatchlineBadgeComponent::getFillColour() const
{
    const bool disabled = lineComponent.isDisabled();
    t_object *w = jpatchline_get_wiretap(lineComponent.line);
    const long flags = (w && !disabled) ? wiretap_get_flags(w) : 0;
    // The order of the tests decides. A disabled cord takes the break colour, and disabledColour
    // is for a wiretap without the monitor bit: flags 4 give disabledColour, 5 postColour, 1
    // monitorColour and 7 breakColour.
    if ((flags & k_break) || disabled)
        return breakColour;
    if (!(flags & k_monitor))
        return disabledColour;
    if (flags & k_print)
        return postColour;
    return monitorColour;
}

void PatchlineBadgeComponent::paint(juce::Graphics &g, const juce::AffineTransform &transform)
{
    if (!paints())
        return;
    const bool disabled = lineComponent.isDisabled();
    t_object *w = jpatchline_get_wiretap(lineComponent.line);
    const long flags = (w && !disabled) ? wiretap_get_flags(w) : 0;
    const juce::String text = getText();
    const float alpha = tracing() ? 1.0f : 0.4f;
    g.addTransform(transform);
    // Only exactly 3 gets two discs, the inner one 9.6 wide inside 16; with the print bit as well
    // (7) there is one disc in the break colour.
    if (flags == (k_monitor | k_break)) {
        g.setColour(monitorColour.withMultipliedAlpha(alpha));
        g.fillEllipse(0, 0, size, size);
        g.setColour(breakColour.withMultipliedAlpha(alpha));
        g.fillEllipse(0.2f * size, 0.2f * size, 0.6f * size, 0.6f * size);
    } else {
        g.setColour(getFillColour().withMultipliedAlpha(alpha));
        g.fillEllipse(0, 0, size, size);
    }
    g.setFont(juce::Font("Arial", text.length() < 2 ? 14.0f : 12.0f, juce::Font::bold));
    g.setColour(
        (flags || disabled ? juce::Colours::white : juce::Colours::darkgrey).withMultipliedAlpha(alpha));
    g.drawText(text, juce::Rectangle<float>(0, 0, size, size), juce::Justification::centred, false);
}

void PatchlineInfoBadgeComponent::paint(juce::Graphics &g, const juce::AffineTransform &transform)
{
    if (jpatchline_get_hidden(lineComponent.line) && lineComponent.canvas.getLocked())
        return;
    const juce::String text(object_attr_getlong(lineComponent.line, gensym("channels")));
    // The font shrinks with the number of digits: 8 is drawn at 14 points, 16 at 12 and 128 at 10.
    const float points = text.length() <= 1 ? 14.0f : text.length() == 2 ? 12.0f : 10.0f;
    t_jrgba c{};
    jpatchline_getpaintcolor(reinterpret_cast<t_jpatchline *>(lineComponent.line), &c);
    g.addTransform(transform);
    g.setColour(juce_color_from_jrgba(&c).darker(0.2f));
    g.fillRoundedRectangle(0, 0, size, size, 4);
    g.setFont(juce::Font("Arial", points, juce::Font::bold));
    g.setColour(juce::Colours::white);
    g.drawText(text, juce::Rectangle<float>(0, 0, size, size), juce::Justification::centred, false);
}
