/*
 * Shows the assistance text for the inlet or outlet the canvas records as nearest the pointer.
 * show() reads that state, works out where the port lies on screen, and fills and places one
 * bubble that later calls reuse; the destructor fades it out. With the "assistance" preference
 * off, the text goes to the clue instead, and the bubble's text part is hidden.
 */
#include "patcher/view/AssistanceComponent.h"

#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "ui/dataview/canvas_clue.h"
#include "ui/windows/MyBubbleComponent.h"
#include "ui/windows/has_display.h"
#include "ui/windows/jcolor_juce.h"

#include "kiv_jnewobj.h"
#include "kiv_jpatchline.h"
#include "kiv_preferences.h"

namespace
{

// The fallback is passed as the place for the result, so it is what comes back if the lookup
// leaves it untouched.
juce::Colour interface_colour(const char *name, juce::Colour fallback)
{
    jcolor_getjucecolor(gensym(name), &fallback);
    return fallback;
}

bool assistance_bubbles_on()
{
    return preferences_getlong("assistance") != 0;
}

} // namespace

AssistanceComponent::AssistanceComponent(PatcherComponent &c) : canvas(c)
{
    setInterceptsMouseClicks(false, false);
}

AssistanceComponent::~AssistanceComponent()
{
    if (MyBubbleMessageComponent *b = getBubble()) {
        // Cleared before the fade, since the bubble deletes itself from then on and must not be
        // reached through this component.
        bubble = nullptr;
        b->fadeOutAndDelete();
        if (!assistance_bubbles_on())
            canvasclue_clear();
    }
}

MyBubbleMessageComponent *AssistanceComponent::getBubble() const
{
    return dynamic_cast<MyBubbleMessageComponent *>(bubble.getComponent());
}

void AssistanceComponent::show()
{
    auto *component = dynamic_cast<BoxComponent *>(canvas.nearComponent);
    // Kind 2 is an inlet and 3 an outlet; with anything else nearby, a bubble already showing is
    // left as it is.
    if (!component || (canvas.nearKind != 2 && canvas.nearKind != 3))
        return;
    const bool isOutlet = canvas.nearKind == 3;
    const long index = canvas.nearIndex;
    t_object *box = component->box;

    t_rect r{0, 0, 0, 0};
    jbox_get_patching_rect(box, &r);
    juce::Component *content = canvas.getContentComponent();
    const auto screen = [&](double x, double y) {
        return content->localPointToGlobal(canvas.canvasToContent(x, y));
    };
    // Both corners are converted, rather than one corner and a size, so that the zoom scales the
    // rectangle too.
    const juce::Rectangle<int> boxOnScreen(screen(r.x, r.y), screen(r.x + r.width, r.y + r.height));

    t_rect port{0, 0, 0, 0};
    if (jbox_ioplacement(box, canvas.view, index, &port, nullptr, isOutlet) != 0)
        return;
    // The placement is relative to the box; adding its origin gives canvas coordinates, which
    // screen() expects.
    port.x += r.x;
    port.y += r.y;

    // The bubble keeps to the side away from where a cord being made comes.
    int bias = 0;
    if (!canvas.pendingLines.empty()) {
        t_rect line{0, 0, 0, 0};
        jpatchline_getbounds(reinterpret_cast<t_jpatchline *>(canvas.pendingLines.front()), &line);
        // For a box at x 100, a cord starting at 70 gives 1, one spanning 90 to 150 gives -1, and
        // one spanning 85 to 95 leaves 0. Only the first pending cord is looked at.
        if (line.x < r.x - 20)
            bias = 1;
        else if (line.x + line.width > r.x)
            bias = -1;
    }

    char text[ASSIST_STRING_MAX] = "";
    char cold = 0;
    assist_getstring(box, isOutlet ? 2 : 1, index, text, &cold);

    // An outlet has one colour; the cold flag matters for inlets only.
    const juce::Colour portColour = isOutlet ? interface_colour("patcher_outlet", juce::Colour(89, 89, 89))
                                    : cold
                                        ? interface_colour("patcher_cool_inlet", juce::Colour(51, 115, 176))
                                        : interface_colour("patcher_hot_inlet", juce::Colour(176, 51, 51));
    const juce::Colour background = interface_colour("assistance_background", juce::Colour(255, 255, 225));
    const juce::Colour textColour = interface_colour("assistance_text", juce::Colours::black);
    const juce::Point<int> anchor = screen(port.x + port.width / 2, port.y + port.height / 2);

    MyBubbleMessageComponent *b = getBubble();
    // Only a new bubble is put on the desktop; an existing one is restyled and moved by the calls
    // that follow.
    if (!b) {
        b = new MyBubbleMessageComponent();
        bubble = b;
        if (kiv::desktopExists()) {
            b->addToDesktop(0x406);
            b->setAlwaysOnTop(true);
        }
    }
    b->setFadeTimes(0, 0);
    b->setUseCircle(true, 0.0, canvas.getZoomFactor() * 3.0,
                    isOutlet ? MyBubbleComponent::circleConnectionLeft
                             : MyBubbleComponent::circleConnectionNone,
                    !isOutlet && cold);
    if (!assistance_bubbles_on()) {
        b->setShowBubble(false);
        t_object *o = jbox_get_object(box);
        // A box without an object writes an empty class name.
        canvasclue_write(juce::String::fromUTF8(o ? object_classname(o)->name : ""),
                         juce::String::fromUTF8(text));
    }
    b->setShowArrow(false);
    b->setBias(bias);
    b->setTextColour(textColour);
    b->setColours(background, background, background.darker(0.15f).withAlpha(1.0f));
    b->setUseActivityIndicator(true, juce::Colour(40, 40, 40), portColour, true);
    b->setRound(4.0);
    b->showAt(anchor.x, anchor.y, boxOnScreen, juce::String::fromUTF8(text));
}
