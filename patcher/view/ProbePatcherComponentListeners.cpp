/*
 * Follows the pointer over patch cords and floats a bubble beside it while a cord is being probed.
 * Each listener keeps the cord in probedLine between enter and exit: entering asks the cord for
 * data through named messages, leaving tells the cord to stop and lets the bubble fade. The signal
 * listener shows its bubble at once and repaints it on a timer, while the event listener uses its
 * timer as a single delay and afterwards changes the text when a message passes. probedLine is a
 * plain pointer, so freeingLine has to run before a cord's component goes away.
 */
#include "patcher/view/ProbePatcherComponentListeners.h"

#include "patcher/view/PatchlineComponent.h"

#include "kiv_atomtext.h"
#include "kiv_jbox.h"
#include "kiv_jpatchline.h"
#include "kiv_preferences.h"
#include "kiv_translation.h"
#include "ui/windows/has_display.h"

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// A missing canvas or view counts as unlocked.
bool locked(PatcherComponent *c)
{
    return c && c->view && object_attr_getlong(c->view, sym("locked"));
}

// The cord under the pointer, or null.
PatchlineComponent *hovered(PatcherComponent *c)
{
    // The near component may be something other than a cord, and a cord component may have lost
    // its cord; both give null, so callers can use line->line unchecked.
    auto *line = c ? dynamic_cast<PatchlineComponent *>(c->nearComponent) : nullptr;
    return line && line->line ? line : nullptr;
}

t_jpatchline *cord_of(PatchlineComponent *c)
{
    return reinterpret_cast<t_jpatchline *>(c->line);
}

// A bubble that floats over every window and takes no clicks or keys.
void float_on_desktop(juce::Component *bubble)
{
    // Without a display the bubble gets no window of its own, but the rest of the probe runs as
    // usual.
    if (kiv::desktopExists()) {
        bubble->addToDesktop(juce::ComponentPeer::windowIsTemporary |
                             juce::ComponentPeer::windowIgnoresMouseClicks |
                             juce::ComponentPeer::windowIgnoresKeyPresses);
        bubble->setAlwaysOnTop(true);
    }
}

juce::Rectangle<int> around_pointer()
{
    const juce::Point<int> p = juce::Desktop::getMousePosition();
    // An 8 by 8 square centred on the pointer: at (100, 50) it spans 96 to 104 and 46 to 54, so
    // its centre is the pointer again.
    return {p.x - 4, p.y - 4, 8, 8};
}

} // namespace

// ---------------------------------------------------------------- signal probes

SignalProbePatcherComponentListener::~SignalProbePatcherComponentListener()
{
    stopTimer();
    if (bubble) {
        // keyTarget turns null by itself when its component is deleted, so the listener is only
        // removed from one that still exists.
        if (keyTarget)
            keyTarget->removeKeyListener(bubble);
        delete bubble;
    }
}

void SignalProbePatcherComponentListener::mouseEnterLine(PatcherComponent *c)
{
    PatchlineComponent *line = hovered(c);
    if (!line)
        return;
    t_jpatchline *cord = cord_of(line);
    const bool multichannel = jpatchline_istype(cord, sym("multichannelsignal")) != 0;
    // Comes before the preference check, so the badge appears in locked views even with signal
    // probing turned off.
    if (locked(c) && multichannel)
        line->updateTemporaryBadge(true);
    const bool signal = multichannel || jpatchline_istype(cord, sym("signal"));
    if (signal) {
        if (!preferences_getlong("probeenable"))
            return;
        void *result = nullptr;
        object_method(line->line, sym("startprobe"), &result);
        // The cord writes an integer, the channel count, into the pointer-sized slot. With none
        // there is nothing to draw, and probedLine stays null.
        const int n = int(reinterpret_cast<intptr_t>(result));
        if (n <= 0)
            return;
        probedLine = line;
        bubble = new SignalBubbleComponent();
        bubble->setChannels(n);
        bubble->activateVisualizer();
        bubble->setFadeTimes(250, 250);
        bubble->setRound(6.0);
        bubble->setMargins(7, 7, 0);
        bubble->setMinimumWidth(90);
        float_on_desktop(bubble);
        const juce::Rectangle<int> at = around_pointer();
        bubble->showContentAt(at.getCentreX(), at.getCentreY(), at);
        juce::Component *focused = juce::Component::getCurrentlyFocusedComponent();
        // The bubble's window ignores key presses, so it listens on whichever component has the
        // focus, or on the canvas when none has.
        keyTarget = focused ? focused : static_cast<juce::Component *>(canvas);
        keyTarget->addKeyListener(bubble);
        startTimer(100);
        return;
    }
    eventProbeStarted = true;
    void *index = nullptr;
    object_method(line->line, sym("startprobe"), &index);
    // An index of -1 means the cord gave no probe; probedLine is then left null and no endprobe
    // follows on exit.
    if (reinterpret_cast<intptr_t>(index) == -1)
        return;
    long count = 0;
    t_atom *atoms = nullptr;
    object_method(line->line, sym("getprobevalue"), index, &count, &atoms);
    // The atoms are the caller's to free; the value itself is not used here.
    if (atoms)
        sysmem_freeptr(atoms);
    probedLine = line;
}

void SignalProbePatcherComponentListener::mouseExitLine(PatcherComponent *c)
{
    stopTimer();
    if (!preferences_getlong("probeenable") && probedLine) {
        long repaint = 0;
        object_method(probedLine->line, sym("exitprobe"), &repaint);
        if (repaint)
            probedLine->repaint();
    }
    if (bubble || eventProbeStarted) {
        if (probedLine)
            object_method(probedLine->line, sym("endprobe"));
        if (bubble) {
            if (keyTarget)
                keyTarget->removeKeyListener(bubble);
            // The bubble deletes itself after fading, so the pointer is dropped at once and the
            // destructor cannot delete it again.
            bubble->fadeOutAndDelete();
            bubble = nullptr;
        }
    }
    // Looks the cord up afresh instead of using probedLine, which is null when the badge was shown
    // without a probe.
    if (PatchlineComponent *line = hovered(c);
        line && locked(c) && jpatchline_istype(cord_of(line), sym("multichannelsignal")))
        line->updateTemporaryBadge(false);
    probedLine = nullptr;
}

void SignalProbePatcherComponentListener::freeingLine(PatcherComponent *c, juce::Component *component)
{
    if (component && component == probedLine) {
        mouseExitLine(c);
        probedLine = nullptr;
    }
}

void SignalProbePatcherComponentListener::timerCallback()
{
    if (preferences_getlong("probeenable") && bubble)
        bubble->repaint();
}

// ---------------------------------------------------------------- event probes

EventProbePatcherComponentListener::EventProbePatcherComponentListener(PatcherComponent *c) : canvas(c)
{
    // Read once here; without a patcher it stays null and no cord is ever probed.
    classNamespace = c && c->patcher ? object_attr_getsym(c->patcher, sym("classnamespace")) : nullptr;
}

EventProbePatcherComponentListener::~EventProbePatcherComponentListener()
{
    stopTimer();
    if (auto *b = getBubble())
        delete b;
}

MyBubbleMessageComponent *EventProbePatcherComponentListener::getBubble() const
{
    return dynamic_cast<MyBubbleMessageComponent *>(bubble.getComponent());
}

bool EventProbePatcherComponentListener::optionHeld()
{
    return juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown();
}

void EventProbePatcherComponentListener::mouseEnterLine(PatcherComponent *c)
{
    if (!preferences_getlong("eventprobing"))
        return;
    PatchlineComponent *line = hovered(c);
    if (!line || classNamespace != sym("box"))
        return;
    t_jpatchline *cord = cord_of(line);
    if (jpatchline_issignaltype(cord) || jpatchline_istype(cord, sym("vzt_matrix")))
        return;
    if (line == probedLine) {
        timerCallback();
        return;
    }
    probedLine = line;
    // Moving to another cord within the 100 ms starts the wait again, so sweeping across cords
    // opens no bubbles.
    startTimer(k_delayms);
}

void EventProbePatcherComponentListener::timerCallback()
{
    if (!probedLine || !probedLine->line)
        return;
    // Makes the timer fire once per cord; later changes arrive through lineWatchpointGotMessage.
    stopTimer();
    t_object *cord = probedLine->line;
    const juce::String text = getProbeValues(cord);
    object_method(cord, sym("eventprobe_start"));
    auto *b = new MyBubbleMessageComponent();
    bubble = b;
    b->setFadeTimes(250, 250);
    b->setRound(6.0);
    b->setMargins(7, 7, 0);
    b->setMinimumWidth(20);
    float_on_desktop(b);
    bubbleArea = around_pointer();
    b->showAt(bubbleArea, text);
    if (optionHeld())
        print(cord, text);
}

void EventProbePatcherComponentListener::lineWatchpointGotMessage(PatcherComponent *,
                                                                  juce::Component *component)
{
    MyBubbleMessageComponent *b = getBubble();
    if (!b || !probedLine || component != probedLine)
        return;
    const juce::String text = getProbeValues(probedLine->line);
    // An empty list has neither selector nor atoms to show, so the bubble keeps its previous text.
    if (text.isEmpty())
        return;
    b->setText(text);
    if (optionHeld())
        print(probedLine->line, text);
}

void EventProbePatcherComponentListener::mouseExitLine(PatcherComponent *)
{
    if (isTimerRunning())
        stopTimer();
    // Also sent when the pointer left before the delay ended, to a cord that never got
    // eventprobe_start.
    if (probedLine)
        object_method(probedLine->line, sym("eventprobe_stop"));
    if (MyBubbleMessageComponent *b = getBubble())
        b->fadeOutAndDelete();
    bubble = nullptr;
    probedLine = nullptr;
}

void EventProbePatcherComponentListener::freeingLine(PatcherComponent *c, juce::Component *component)
{
    if (component && component == probedLine) {
        mouseExitLine(c);
        probedLine = nullptr;
    }
}

juce::String EventProbePatcherComponentListener::getProbeValues(t_object *cord)
{
    t_symbol *selector = nullptr;
    t_atom_long count = 0;
    t_atom *atoms = nullptr;
    bool cut = false;
    if (cord)
        cut = object_method(cord, sym("eventprobe_getdata"), &selector, &count, &atoms) != nullptr;
    if (!selector) {
        if (atoms)
            sysmem_freeptr(atoms);
        return juce::String::fromUTF8(str_tr("no data"));
    }
    // With 14 atoms, 10 are shown and the text ends in " ..."; a non-null answer from the cord
    // marks it as cut too.
    cut = cut || count > k_most;
    const long shown = long(std::min<t_atom_long>(count, k_most));
    juce::String text;
    // "set" with 1 and 2 reads "set 1 2", while a list of 1 and 2 reads just "1 2".
    if (selector != sym("int") && selector != sym("float") && selector != sym("list")) {
        text << juce::String::fromUTF8(selector->name);
        if (shown > 0)
            text << " ";
    }
    if (shown > 0 && atoms) {
        long size = 0;
        char *written = nullptr;
        if (atom_gettext(shown, atoms, &size, &written, 66) == 0 && written)
            text << juce::String::fromUTF8(written);
        if (written)
            sysmem_freeptr(written);
    }
    if (cut)
        text << " ...";
    if (atoms)
        sysmem_freeptr(atoms);
    return text;
}

void EventProbePatcherComponentListener::print(t_object *cord, const juce::String &text)
{
    t_object *box = cord ? jpatchline_get_box1(cord) : nullptr;
    t_object *from = box ? jbox_get_object(box) : nullptr;
    // The text goes through "%s" so that a percent sign in a message is not read as a format.
    object_post(from ? from : box, "%s", text.toRawUTF8());
}
