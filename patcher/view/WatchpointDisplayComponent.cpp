/*
 * Reads the last message from the cord's watchpoint, turns it into text and shows it in a timed
 * bubble at the cord's badge. The text is fetched anew on every show(), so nothing is kept of
 * earlier messages here.
 */
#include "patcher/view/WatchpointDisplayComponent.h"

#include "patcher/view/PatcherComponent.h"
#include "patcher/view/PatchlineBadgeComponent.h"
#include "patcher/view/PatchlineComponent.h"

#include "kiv.h"
#include "kiv_jpatchline.h"

WatchpointDisplayComponent::WatchpointDisplayComponent(PatchlineComponent &l) : lineComponent(l)
{
    setInterceptsMouseClicks(true, true);
    setUseActivityIndicator(true, juce::Colour(255, 230, 128), juce::Colour(153, 153, 153), false);
    setFadeTimes(0, fadeOutTime);
    setDuration(displayDuration);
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
        // Freed whether or not the conversion succeeded; the string already holds its own copy.
        if (chars)
            sysmem_freeptr(chars);
    }
    if (av)
        sysmem_freeptr(av);
    if (got.isEmpty())
        return;
    PatchlineBadgeComponent *badge = lineComponent.getBadge();
    // Only a canvas on screen has a screen to point at.
    if (!badge || !lineComponent.canvas.isShowing()) {
        // The layout still follows the new text, though no bubble appears.
        updateTextLayout(got);
        return;
    }
    // The bubble stays on the desktop between shows, so it is added only when it is not there.
    if (!isOnDesktop())
        addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses |
                     juce::ComponentPeer::windowIsSemiTransparent);
    showAt(badge, got);
}
