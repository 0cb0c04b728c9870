/*
 * Times the bubble that describes a port and keeps the clue window in step with the pointer.
 * Entering a port records its canvas, starts the timer and writes the clue at once. When the timer
 * expires, a new bubble is built on the recorded canvas. Leaving the port, or beginning or ending
 * a connection, destroys the bubble that is up.
 */
#include "patcher/view/AssistancePatcherComponentListener.h"

#include "kernel/translation/string_tr.h"
#include "patcher/view/AssistanceComponent.h"
#include "patcher/view/BoxComponent.h"
#include "ui/dataview/canvas_clue.h"

#include "kiv_jpatchline.h"
#include "kiv_systime.h"

AssistancePatcherComponentListener::AssistancePatcherComponentListener() = default;

AssistancePatcherComponentListener::~AssistancePatcherComponentListener()
{
    stopTimer();
    assistance.reset();
}

void AssistancePatcherComponentListener::enterPort(PatcherComponent *canvas, bool isOutlet)
{
    const juce::ModifierKeys mods = juce::ModifierKeys::currentModifiers;
    if (!canvas || mods.isCommandDown())
        return;
    const void *box = dynamic_cast<BoxComponent *>(canvas->nearComponent);
    const uint32_t now = systime_ms();
    const uint32_t repeat = isOutlet ? k_outletrepeatms : k_inletrepeatms;
    // The next port of the same box entered 600 ms after the last waits 200 ms instead of 750.
    // After 1500 ms an inlet still gets the short wait, but an outlet does not. The unsigned
    // subtraction stays right when the millisecond counter wraps.
    const int delay = (box && box == lastBox && now - lastTime < repeat) ? k_quickdelayms : k_delayms;
    pendingCanvas = canvas;
    startTimer(delay);
    lastBox = box;
    lastTime = now;

    const bool down = mods.isAnyMouseButtonDown();
    const char *hint = nullptr;
    if (isOutlet)
        hint = !connecting ? "Click and drag to connect from the outlet"
               : down      ? "Release mouse button to connect to highlighted outlet"
                           : "Click and drag to connect to highlighted outlet";
    else
        hint = !connecting ? "Drag to connect from this inlet"
               : down      ? "Release mouse button to connect to highlighted inlet"
                           : "Click to connect to highlighted inlet";
    canvasclue_write(String_tr("connect"), String_tr(hint));
}

void AssistancePatcherComponentListener::mouseExitOutletArea(PatcherComponent *)
{
    // A timer still running stays: it shows only what the pointer is over
    // when it expires.
    assistance.reset();
    canvasclue_clear();
}

void AssistancePatcherComponentListener::mouseExitInletArea(PatcherComponent *)
{
    pendingCanvas = nullptr;
    assistance.reset();
    canvasclue_clear();
}

void AssistancePatcherComponentListener::mouseConnectBegin(PatcherComponent *)
{
    connecting = true;
    assistance.reset();
}

void AssistancePatcherComponentListener::mouseConnectEnd(PatcherComponent *)
{
    connecting = false;
    assistance.reset();
}

void AssistancePatcherComponentListener::timerCallback()
{
    if (pendingCanvas)
        makeAssistanceComponent(pendingCanvas);
    // A toolkit timer repeats until it is stopped; this makes it fire once per entry.
    stopTimer();
}

void AssistancePatcherComponentListener::makeAssistanceComponent(PatcherComponent *canvas)
{
    if (!canvas || patcherview_get_presentation(canvas->view)) {
        assistance.reset();
        return;
    }
    assistance.reset();
    // Owned here: the canvas only lists it as a child, and deleting the bubble's component takes
    // it off that list.
    assistance = std::make_unique<AssistanceComponent>(*canvas);
    canvas->addChildComponent(assistance.get());
    assistance->show();
}
