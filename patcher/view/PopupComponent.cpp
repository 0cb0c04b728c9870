/*
 * Carries a text from any thread to a bubble beside a box. Popper::show stores the request under
 * the lock and asks for an update; handleAsyncUpdate then runs on the message thread, finds the
 * box's component and makes or reuses the bubble. The C functions at the end wrap a Popper as an
 * opaque handle.
 */
#include "patcher/view/PopupComponent.h"

#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"

#include "kiv_jpatcher_api.h"

PopupComponent::PopupComponent(BoxComponent *b) : box(b)
{
    // Hovering keeps the bubble.
    setInterceptsMouseClicks(true, true);
    setUseActivityIndicator(true, juce::Colour(255, 230, 128), juce::Colour(153, 153, 153), false);
    setFadeTimes(0, k_fadeoutms);
    setDuration(k_durationms);
    setShowArrow(true);
    setGap(1);
}

void PopupComponent::show(const juce::String &t)
{
    if (!isOnDesktop())
        addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    showAt(box, t);
}

Popper::~Popper()
{
    // No update may arrive once the members are going.
    cancelPendingUpdate();
    if (auto *b = bubble.getComponent())
        delete b;
}

void Popper::show(t_object *obj, const char *t)
{
    {
        const juce::ScopedLock hold(lock);
        // Requests made before the main thread gets round to them merge, and the last one is
        // shown.
        object = obj;
        text = juce::String::fromUTF8(t ? t : "");
    }
    triggerAsyncUpdate();
}

PopupComponent *Popper::getBubble() const
{
    return dynamic_cast<PopupComponent *>(bubble.getComponent());
}

void Popper::handleAsyncUpdate()
{
    t_object *obj = nullptr;
    juce::String t;
    {
        // Copied out so that the lock is not held while components are made and shown.
        const juce::ScopedLock hold(lock);
        obj = object;
        t = text;
    }
    // The way from object to canvas is walked just for a new bubble. A link missing on the way,
    // such as a patcher without a view, leaves no bubble and shows nothing.
    if (obj && !bubble) {
        t_object *box = nullptr;
        object_obex_lookup(obj, gensym("#B"), &box);
        t_object *patcher = box ? jbox_get_patcher(box) : nullptr;
        t_object *view = patcher ? jpatcher_get_firstview(patcher) : nullptr;
        PatcherComponent *canvas = view ? patcherview_get_canvas(view) : nullptr;
        if (BoxComponent *c = canvas ? canvas->boxComponentFromBox(box) : nullptr)
            bubble = new PopupComponent(c);
    }
    if (PopupComponent *b = getBubble())
        b->show(t);
}

void *popup_new(void)
{
    return new Popper();
}

void popup_show(void *popup, t_object *obj, const char *text)
{
    if (popup)
        static_cast<Popper *>(popup)->show(obj, text);
}

void popup_free(void *popup)
{
    delete static_cast<Popper *>(popup);
}
