#include "patcher/view/WatchpointDisplayComponent.h"

#include "patcher/view/PatcherComponent.h"
#include "patcher/view/PatchlineBadgeComponent.h"
#include "patcher/view/PatchlineComponent.h"

#include "kiv.h"
#include "kiv_jpatchline.h"

namespace
{

juce::Font bubble_font()
{
    return juce::Font(13.0f);
}

} // namespace

WatchpointDisplayComponent::WatchpointDisplayComponent(PatchlineComponent &l) : lineComponent(l)
{
    setInterceptsMouseClicks(true, true);
    setAlwaysOnTop(true);
    setOpaque(false);
}

WatchpointDisplayComponent::~WatchpointDisplayComponent()
{
    stopTimer();
}

void WatchpointDisplayComponent::show()
{
    t_object *w = jpatchline_get_wiretap(lineComponent.line);
    if (!w)
        return;
    long ac = 0;
    t_atom *av = nullptr;
    juce::String got;
    if (object_attr_getvalueof(w, gensym("lastmessage"), &ac, &av) == 0 && ac > 0 && av) {
        long size = 0;
        char *chars = nullptr;
        if (atom_gettext(ac, av, &size, &chars, 0) == 0 && chars)
            got = juce::String::fromUTF8(chars);
        if (chars)
            sysmem_freeptr(chars);
    }
    if (av)
        sysmem_freeptr(av);
    if (got.isEmpty())
        return;
    text = got;
    PatchlineBadgeComponent *badge = lineComponent.getBadge();
    // Only a canvas on screen has a screen to point at.
    if (!badge || !lineComponent.canvas.isShowing())
        return;
    if (!isOnDesktop())
        addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses |
                     juce::ComponentPeer::windowIsSemiTransparent);
    setPosition(badge);
    setAlpha(1.0f);
    setVisible(true);
    repaint();
    startTimer(displayDuration);
}

void WatchpointDisplayComponent::timerCallback()
{
    stopTimer();
    juce::Desktop::getInstance().getAnimator().fadeOut(this, fadeOutTime);
}

void WatchpointDisplayComponent::getContentSize(int &width, int &height)
{
    const juce::Font f = bubble_font();
    width = f.getStringWidth(text) + 12;
    height = juce::roundToInt(f.getHeight()) + 8;
}

void WatchpointDisplayComponent::paintContent(juce::Graphics &g, int width, int height)
{
    g.setFont(bubble_font());
    g.setColour(juce::Colours::black);
    g.drawText(text, 0, 0, width, height, juce::Justification::centred, true);
}
