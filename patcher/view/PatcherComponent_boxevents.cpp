// What a mouse event or a key over a box means: operating the box, or
// editing (selecting, moving, connecting, sizing, starting text editing);
// inserting a dragged box into a cord; and the keys of the canvas, which
// report every key-down and key-up to the rest of the system.
#include "patcher/view/PatcherComponent.h"

#include "model/undo/attr_edits.h"
#include "model/editing/boxgroups.h"
#include "model/editing/boxqueries.h"
#include "model/cords/jpatcher_connect.h"
#include "model/undo/jpatcher_editops.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/InspectorButtonComponent.h"
#include "patcher/view/PatchlineComponent.h"
#include "patcher/view/PostCircularMenu.h"
#include "ui/windows/has_display.h"
#include "ui/windows/keyboard.h"

#include "kernel/object/sched_seams.h"
#include "kiv_atomarray.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_keydispatch.h"
#include "kiv_preferences.h"
#include "kiv_style.h"
#include "kiv_undo.h"

#include <algorithm>
#include <memory>
#include <vector>

extern "C" {
// Weak symbols have a null address when nothing linked in defines them, so the helpers below test
// the function itself before they call it.
long parameter_api_objectismappable(t_object *x, t_object *box, long flag) __attribute__((weak));
long parameter_map_mappingenabled(t_object *patcher, t_symbol *type, long on) __attribute__((weak));
}

// One list shared by all canvases: the keys whose key-down has been reported and whose key-up has
// not. keyPressedFromContentComponent adds to it, keyStateChangedFromContentComponent takes out
// what is no longer held, and isAutoRepeat reads it.
std::vector<juce::KeyPress> PatcherComponent::s_current_keys_down;

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Nothing checks Fn against the method. It must name the exact signature the method was defined
// with, or the call through it is undefined.
template <class Fn> Fn as(method m)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(m));
}

t_jpatchercontroller *controller_of(t_object *controller)
{
    return reinterpret_cast<t_jpatchercontroller *>(controller);
}

// A null view reads as a flag that is off, so callers need no check of their own.
bool view_flag(t_object *view, const char *name)
{
    return view && object_attr_getlong(view, sym(name)) != 0;
}

// A right-button click, or a click with the control key (Super here).
bool popup_click(const juce::ModifierKeys &mods)
{
    return mods.isPopupMenu() || kiv::superKeyDown();
}

bool is_arrow(int code)
{
    return code == juce::KeyPress::upKey || code == juce::KeyPress::downKey ||
           code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey;
}

// The H and Z keys reach the key commands even while cords are made or a
// press is held.
bool passes_while_busy(const juce::KeyPress &key)
{
    const juce::juce_wchar c = key.getTextCharacter();
    return c == 'H' || c == 'h' || c == 'Z' || c == 'z';
}

// Without a desktop no key is held.
bool key_held(const juce::KeyPress &key)
{
    // The test by key code alone keeps a key held after its modifiers change: letting go of Shift
    // first does not make a held letter look released.
    return kiv::desktopExists() &&
           (juce::KeyPress::isKeyCurrentlyDown(key.getKeyCode()) || key.isCurrentlyDown());
}

// While this is true the canvas starts no text editing, deletes nothing on a key and leaves out
// the key-down report.
bool in_trace_loop()
{
    return schedseam_intraceloop() != 0;
}

// The mapping focus moves over the boxes that are parameters; the parameter
// layer answers, and a program without it has none.
bool box_is_mappable(t_object *patcher, t_object *box)
{
    return parameter_api_objectismappable && parameter_api_objectismappable(patcher, box, 0) != 0;
}

void mapping_switch_off(t_object *patcher)
{
    if (parameter_map_mappingenabled)
        parameter_map_mappingenabled(patcher, gensym(""), 0);
}

// The cords that arrive at (leave) a box, in the order the model sorts
// cords for keyboard navigation.
std::vector<t_object *> sorted_cords(t_object *patcher, t_object *box, bool entering)
{
    // Walks the whole cord list of the patcher, so the cost grows with all cords and not just
    // those of the box. The cords are held as atoms because jpatcher_sortlines reorders an atom
    // array in place.
    std::vector<t_atom> atoms;
    for (t_object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
        if ((entering ? jpatchline_get_box2(l) : jpatchline_get_box1(l)) == box) {
            t_atom a;
            atom_setobj(&a, l);
            atoms.push_back(a);
        }
    if (atoms.size() > 1)
        jpatcher_sortlines(patcher, t_atom_long(atoms.size()), atoms.data());
    std::vector<t_object *> out;
    for (const t_atom &a : atoms)
        out.push_back(static_cast<t_object *>(atom_getobj(&a)));
    // May be empty, so callers must check before they take the front.
    return out;
}

// The UTF-8 text of one kernel character.
t_symbol *character_text(juce::juce_wchar c)
{
    // The temporary string lives to the end of the full expression, which is as long as gensym
    // needs the characters.
    return gensym(juce::String::charToString(c).toRawUTF8());
}

} // namespace

// ---------------------------------------------------------------- decisions

bool PatcherComponent::boxOperated(BoxComponent *component) const
{
    // With autolockunselected on, selecting a box is what turns it from operated into edited. In a
    // locked canvas the selection plays no part.
    return getLocked() || (view_flag(view, "autolockunselected") && !selectedBoxes.isSelected(component));
}

// Decides from the facts alone and touches no state, so mouseDown can ask twice. The order of the
// tests is the rule: locked wins over everything, then a cord, kind 4 or pending cords refuse, and
// only then do modifiers and kinds count.
bool PatcherComponent::boxTakesPress(const PressFacts &f)
{
    if (f.locked)
        return true;
    if (f.cordUnderMouse || f.kind == 4 || f.cordsPending)
        return false;
    // Tested before the kinds are refused below, so a press of kind 2 with Command still goes to
    // the box, unless the box ignores clicks.
    if (!f.ignoresClicks && (f.command || f.interaction))
        return true;
    if (f.kind == 2 || f.kind == 3 || f.kind == 7)
        return false;
    if (f.currentUseBox)
        return true;
    // With autolock on, kind 1 on an unselected box and no modifiers gives true. The same press
    // with Shift gives false and selects instead, and a selected box is operated only when
    // operateSelected is set.
    return f.kind == 1 && f.autolock && (f.operateSelected || !f.selected) && !f.shift && !f.option;
}

bool PatcherComponent::editsOnRelease(const EditFacts &f)
{
    // Normally the box must have been selected before this press, so the first click selects and
    // the next one edits. selectTextOnClick lets the first click do both.
    if (!(f.wasSelected || f.selectTextOnClick) || !f.canEdit || !f.mayEdit || f.anyModifier)
        return false;
    // A click on a group member acts on the group, unless a double-click has singled out a member
    // before.
    if (f.grouped && !f.individualSelection)
        return false;
    if (f.clicks <= 1)
        return true;
    // From the second click on, the box's own double-click wins under autolock: clicks = 2 with
    // autolock and wantsDoubleClick both set gives false, and with either one off gives true.
    return !f.autolock || !f.wantsDoubleClick;
}

// ---------------------------------------------------------------- press

bool PatcherComponent::mouseDown(const juce::MouseEvent &event, BoxComponent *component, long kind,
                                 long index, bool mayEdit, bool interaction)
{
    // Answers true when the press belongs to the box, and false when the canvas uses it for
    // editing or it comes to nothing.
    const bool locked = getLocked();
    // Another press during a running one, such as a second finger, must not overwrite the state of
    // the first. It only learns whether the box is operated.
    if (pressInProgress)
        return locked || boxOperated(component);

    // Ending an edit, the listeners and the menus below can all delete the box, so this pointer is
    // tested again after such calls before component is used.
    juce::Component::SafePointer<BoxComponent> safe(component);
    pressInProgress = true;
    pressedComponent = component;
    // The source is remembered so that mouseDrag and mouseUp can ignore events from any other
    // pointer, see isPressSource.
    pressSourceType = int(event.source.getType());
    pressSourceIndex = event.source.getIndex();
    pressedWhileLocked = locked;
    // Paired with the enddrag notice in releasePress.
    if (view)
        object_notify(view, sym("startdrag"), nullptr);
    pressPosition = worldPosition(event);
    contextClickLatch = false;

    const juce::ModifierKeys mods = event.mods;
    int segment = -1;
    PatchlineComponent *cord = nullptr;
    bool takes = locked;
    if (!locked) {
        PressFacts f;
        f.kind = kind;
        f.cordsPending = !pendingLines.empty();
        // Only a press the box might take asks for the cord under it.
        f.cordUnderMouse = false;
        f.ignoresClicks = jbox_get_ignoreclick(component->box) != 0;
        f.command = mods.isCommandDown();
        f.interaction = interaction;
        f.currentUseBox = currentUseBox.getComponent() == component;
        f.autolock = view_flag(view, "autolockunselected");
        f.operateSelected = view_flag(view, "operateselected");
        f.selected = selectedBoxes.isSelected(component);
        f.shift = mods.isShiftDown();
        f.option = mods.isAltDown();
        // The first call runs with no cord assumed. Only if it says yes is the cord looked up, and
        // the second call may then turn that yes into a no.
        if (boxTakesPress(f)) {
            cord = getPatchLineForMouseEvent(event, segment);
            f.cordUnderMouse = cord != nullptr;
        }
        takes = boxTakesPress(f);
    }
    // This flag hands the whole gesture to the box: mouseDrag passes drags on while it is set, and
    // mouseUp clears it.
    if (takes && view)
        object_attr_setlong(view, sym("unlockedinteraction"), 1);

    // Text editing may be open in another canvas of the nest, so the outermost one is asked which
    // canvas holds it. A press of kind 4 leaves it open, because a box can be sized while its text
    // is edited.
    if (kind != 4)
        if (PatcherComponent *editing = getTopLevelPatcherComponent()->editCanvas.getComponent())
            if (editing->editBox)
                editing->endEditBox();
    if (!safe)
        return false;
    if (takes)
        return true;

    // From here on the press edits. pressKind selects what mouseDrag does, and endGesture sets it
    // back to 0.
    pressKind = kind;
    pressIndex = index;
    inspectorButton.reset();

    // With cords pending, the press ends, bends or drops them. Command or a press on the box in
    // use drops them, a near port finishes them, and elsewhere a segmented cord gets a corner
    // while a plain one is abandoned.
    if (!pendingLines.empty()) {
        if (mods.isCommandDown() || currentUseBox.getComponent() == component)
            abandonPendingLine(false);
        else {
            updatePendingLinesEndpoint(pressPosition);
            if ((nearKind == 2 || nearKind == 3) && dynamic_cast<BoxComponent *>(nearComponent))
                finishPendingLine(event);
            else if (!pendingLines.empty()) {
                // front() needs a non-empty list, which is why pendingLines was tested again after
                // the endpoint update.
                if (segmentedConnection)
                    insertPendingLineEndpoint(pendingLines.front(), pressPosition);
                else
                    abandonPendingLine(true);
            }
        }
        return endOfPress();
    }

    // In presentation a press on a port counts as one on the box itself. pressKind changes along
    // with kind, since mouseDrag reads the member and would otherwise not move the box.
    if (getPresentation() && (kind == 2 || kind == 3))
        kind = pressKind = 1;
    // Ports and the sizing kind win over a cord lying across the box, and a cord wins over the
    // rest of the box. The cord may still be null because the lookup above was skipped.
    if (kind != 2 && kind != 3 && kind != 4) {
        if (!cord)
            cord = getPatchLineForMouseEvent(event, segment);
        if (cord) {
            handleClickOnPatchline(event, cord, segment);
            return endOfPress();
        }
    }

    // A press on another box ends the edit. On the edited box itself, kinds 3 and 4 leave it open.
    if (editBox) {
        if (editBox != component)
            endEditBox();
        else if (kind != 3 && kind != 4) {
            // Ending the edit may hand back a different component, or null. The rest of the press
            // has to go on with that one, so safe and pressedComponent are moved to it as well.
            component = endEditBox();
            safe = component;
            pressedComponent = component;
            if (!component)
                return endOfPress();
        }
    }

    updateMouseNearParameters(kind, component, index);
    // Kept for the drag and the release: mouseDrag looks at Alt as it was at the press, not as it
    // is by then.
    pressModifiers = mods;
    moveBothRects = false;
    const bool popup = popup_click(mods);
    if (kind == 3 || (kind == 2 && !popup)) {
        deselectAll(1);
        deselectAll(2);
        // Shift inverts the preference: with segpatchcords on, a plain press gives a segmented
        // cord and a Shift press a plain one; with it off, the other way round.
        segmentedConnection = (preferences_getlong("segpatchcords") != 0) != mods.isShiftDown();
        startConnecting(component, index, kind == 3);
    } else if (kind == 2 && jpatcher_is_box_namespace(patcher)) {
        PostCircularMenu::showInletMenu(component, component->box, index);
        if (!safe)
            return false;
    } else if (kind == 0) {
        // Kind 0 means that the hit test found nothing to act on, so neither the listeners nor the
        // selection hear of the press.
        return endOfPress();
    } else {
        // Walked from the back, so a listener that removes itself during the call does not make
        // the loop pass over another one.
        for (size_t i = listeners.size(); i-- > 0;)
            listeners[i]->mouseDownOverBox(this);
        if (!safe)
            return false;
    }

    if (kind == 1 || kind == 7)
        selectOnPress(event, component, mayEdit);
    if ((kind == 1 || kind == 7) && popup && !mods.isAltDown() && jpatcher_is_box_namespace(patcher)) {
        juce::Component::SafePointer<PatcherComponent> self(this);
        // The position and the history are settled before the menu opens, because afterwards the
        // canvas itself may be gone and no member may be touched until self has been tested.
        endOfPress();
        PostCircularMenu::showContextMenu(component, this);
        // The menu took the release: the press ends here, unless the box
        // went with the choice, which ended it already.
        if (self && safe && pressInProgress)
            endPress(component);
        return false;
    }
    return endOfPress();
}

void PatcherComponent::selectOnPress(const juce::MouseEvent &event, BoxComponent *component, bool mayEdit)
{
    // The selection is changed at the press, so a drag that follows moves the right boxes. Text
    // editing is only noted here and waits for the release.
    const juce::ModifierKeys mods = event.mods;
    const bool wasSelected = selectedBoxes.isSelected(component);
    if (mods.isShiftDown() && !mods.isAltDown()) {
        if (!wasSelected) {
            // handleBoxGroup answers whether it has dealt with the box as part of a group. Only
            // when it has not is the box added on its own.
            std::vector<SelectableComponent *> list = selectedBoxes.getItemArray();
            if (!handleBoxGroup(component, &list))
                list.push_back(component);
            selectedBoxes.setSelectedComponents(list);
            // Tells mouseUp not to deselect what this same press has just added. A box that was
            // selected already is left alone here and deselected on release, so that a Shift drag
            // can still move it.
            addedByShiftPress = true;
        }
        return;
    }
    // One press on a selected box leaves the selection as it is, so several boxes can be dragged
    // together. A third click narrows it to this box or its group.
    if ((!wasSelected || event.getNumberOfClicks() >= 3) && !handleBoxGroup(component, nullptr)) {
        deselectAll(2);
        deselectAll(1);
        selectedBoxes.addToSelection(component);
    }
    EditFacts f;
    // Taken before the selection changed above; isSelected would answer true by now.
    f.wasSelected = wasSelected;
    f.selectTextOnClick = preferences_getlong("selecttextonclick_patching") != 0;
    f.canEdit = component->canEdit();
    f.mayEdit = mayEdit;
    f.anyModifier = mods.isAnyModifierKeyDown() || kiv::superKeyDown();
    f.grouped = jboxgroup_boxisgrouped(component->box) != 0;
    f.individualSelection = groupIndividualSelection != nullptr;
    f.clicks = event.getNumberOfClicks();
    f.autolock = view_flag(view, "autolockunselected");
    // The box is asked only from the second click on, as editsOnRelease does not use the answer
    // for a single click.
    f.wantsDoubleClick = f.clicks > 1 && component->boxWantsDoubleClick();
    if (editsOnRelease(f))
        editOnRelease = true;
}

bool PatcherComponent::endOfPress()
{
    // As long as lastDragPosition equals pressPosition, mouseUp can take the press for a plain
    // click. The return value is constant so that mouseDown can return this call directly.
    lastDragPosition = pressPosition;
    mouseHistory.clear();
    mouseHistory.push_back(worldToCanvas(pressPosition).toFloat());
    return false;
}

// ---------------------------------------------------------------- drag

bool PatcherComponent::mouseDrag(const juce::MouseEvent &event, BoxComponent *component)
{
    if (isCurrentlyBlockedByAnotherModalComponent())
        return false;
    // A drag from another pointer must not move what the first one holds.
    if (!isPressSource(event))
        return getLocked() || boxOperated(component);
    // The gesture is the box's: the drag goes to it.
    if (view_flag(view, "unlockedinteraction"))
        return true;

    // Dragged past the edge, the canvas scrolls under the box.
    handleDragAutoScroll(event);
    const juce::Point<int> at = worldPosition(event);
    if (at == lastDragPosition)
        return false;
    // Both points are turned into canvas units, and the distance is measured from the press, not
    // from the last event. At a scale of 1, a press at x = 100 dragged to 110 and then 125 gives
    // dx = 10 and then 25.
    const juce::Point<double> now = worldToCanvas(at), start = worldToCanvas(pressPosition);
    const double dx = now.x - start.x, dy = now.y - start.y;
    t_jpatchercontroller *ctrl = controller_of(controller);
    if (!pendingLines.empty())
        updatePendingLinesEndpoint(at);
    else if (segmentDragLine)
        handleDragPatchline(event);
    else if (pressKind == 1 || pressKind == 7) {
        // Runs once in each Alt drag, with moveBothRects as the mark. The mark also keeps mouseUp
        // from treating the gesture as a click.
        if (pressModifiers.isAltDown() && !moveBothRects) {
            // The copies appear exactly over what they copy and are what
            // moves from here on.
            moveBothRects = true;
            optionConsumed = true;
            // Puts the copying and the move after it into one transaction. endGesture closes it
            // once the move has been ended.
            if (!transactionOpen && ctrl) {
                jpatchercontroller_begintransaction(ctrl, "dup");
                transactionOpen = true;
            }
            // The offset given to copies is off only for this call, so that they land over their
            // originals. The former setting is put back right after.
            const long offset = jpatchercontroller_disableoffset(ctrl, 1);
            duplicateSpan = t_rect{0, 0, 0, 0};
            menu_dup();
            jpatchercontroller_disableoffset(ctrl, offset);
        } else if (selectedBoxes.getNumSelected() == 1 && event.mods.isShiftDown() && !transactionOpen &&
                   ctrl) {
            // Shift is read from the current event, so it may be pressed in the middle of a drag.
            // The open transaction keeps the box from being extracted twice, and keeps this from
            // following an Alt copy.
            t_object *box = selectedBoxes.getSelectedItem(0)->getObject();
            if (canBoxBeExtracted(patcher, box)) {
                jpatchercontroller_begintransaction_localized(ctrl, sym("extract box"));
                transactionOpen = true;
                extractBox(patcher, box);
            }
        }
        // Begun at the first real movement, so a plain click never starts a move.
        if (!movingBoxes)
            beginMoveSelectedBoxes(true);
        moveBoxes(dx, dy);
        // Runs after the move because it tests the place where the box now stands.
        handleDragBoxOverLineHitTest();
    } else if (pressKind == 4) {
        if (!sizingBoxes) {
            // The box under text editing is named explicitly, so that the sizing does not depend
            // on the selection.
            if (editBox) {
                t_atom a;
                atom_setobj(&a, editBox->box);
                beginSizeBoxes(1, &a, true, int(pressIndex));
            } else
                beginSizeSelectedBoxes(true, int(pressIndex));
        }
        sizeBoxes(dx, dy);
    }
    lastDragPosition = at;
    // Newest first, in canvas units, with at most ten points kept.
    mouseHistory.insert(mouseHistory.begin(), now.toFloat());
    if (mouseHistory.size() > 10)
        mouseHistory.resize(10);
    return false;
}

// ---------------------------------------------------------------- release

bool PatcherComponent::mouseUp(const juce::MouseEvent &event, BoxComponent *)
{
    if (!isPressSource(event))
        return getLocked();
    // The gesture belonged to the box and the canvas started no move or sizing of its own, so
    // there is nothing for endGesture to commit. The flag is cleared here, or later drags would
    // still go to the box.
    if (view_flag(view, "unlockedinteraction")) {
        object_attr_setlong(view, sym("unlockedinteraction"), 0);
        releasePress();
        return true;
    }

    // Read before finishPendingLine can change the list. endGesture needs to know how the release
    // began.
    const bool hadPending = !pendingLines.empty();
    // Comparing positions is not enough: a box dragged away and back to its start has equal
    // positions, but movingBoxes still shows that this was no click.
    const bool moved = lastDragPosition != pressPosition || movingBoxes || sizingBoxes;
    const bool popup = popup_click(event.mods);
    BoxComponent *pressed = dynamic_cast<BoxComponent *>(pressedComponent.getComponent());
    if (hadPending) {
        // A click on a port leaves the cord following the mouse to a
        // second click.
        if (moved && !segmentedConnection && !connectionContinues)
            finishPendingLine(event);
    } else if (dragOverLine)
        handleDragBoxOverLineMouseUp();
    else if (pressedComponent && (pressKind == 1 || pressKind == 7) && !moved && !getLocked() &&
             !moveBothRects) {
        // A Shift click on a box that was selected before takes it out of the selection. Alt and
        // popup clicks do nothing at this point, so they never open text editing.
        if (event.mods.isShiftDown()) {
            if (!addedByShiftPress && pressed)
                selectedBoxes.deselect(pressed);
        } else if (event.mods.isAltDown() || popup) {
        } else if (editOnRelease && pressed && !in_trace_loop())
            beginEditBox(pressed->box, nullptr);
    }

    bool latch = false;
    if (popup && (pressKind == 1 || pressKind == 7) && !pressModifiers.isAltDown() && !hadPending) {
        if (contextClickLatch) {
            contextClickLatch = false;
            releasePress();
            return false;
        }
        latch = true;
    }
    endGesture(hadPending);
    if (latch)
        contextClickLatch = true;
    releasePress();
    return false;
}

void PatcherComponent::endGesture(bool hadPending)
{
    // Closes whatever the canvas started during the press, for a normal release and for endPress
    // alike. Flags are tested before anything is ended, so a press that did nothing passes
    // straight through.
    previousPressKind = pressKind;
    pressKind = 0;
    pressIndex = 0;
    editOnRelease = false;
    moveBothRects = false;
    addedByShiftPress = false;
    segmentDragIndex = -1;
    if (segmentDragLine) {
        segmentDragLine = nullptr;
        doUpdateBounds();
    }
    // Ending a move or a resize commits it and tells its listeners.
    if (movingBoxes)
        endMoveBoxes();
    if (sizingBoxes)
        endSizeBoxes();
    currentBoxes.clear();
    boundsUpdateSuspended = false;
    // Comes after the move and the resize are ended, so that their changes still fall inside the
    // transaction opened by the drag.
    if (transactionOpen) {
        if (t_jpatchercontroller *ctrl = controller_of(controller))
            jpatchercontroller_endtransaction(ctrl);
        transactionOpen = false;
    }
    if (!hadPending)
        for (size_t i = listeners.size(); i-- > 0;)
            listeners[i]->mouseUpOverBox(this);
}

void PatcherComponent::releasePress()
{
    // The counterpart of the opening lines of mouseDown. It frees the canvas for a new press and
    // leaves selection and cords alone.
    if (view)
        object_notify(view, sym("enddrag"), nullptr);
    pressedComponent = nullptr;
    pressInProgress = false;
    dragInProgress = false;
    // No real source has the index -1, so isPressSource refuses late drags and releases until the
    // next press.
    pressSourceIndex = -1;
    pressSourceType = 0;
}

void PatcherComponent::endPressOn(BoxComponent *c)
{
    // A press can only be in progress where the toolkit delivered mouse
    // events, so its desktop exists then.
    if (!kiv::desktopExists()) {
        endPress(c);
        return;
    }
    auto &desktop = juce::Desktop::getInstance();
    // The main source stands in unless the source that made the press can be found and is still
    // dragging.
    juce::MouseInputSource source = desktop.getMainMouseSource();
    if (pressSourceType != 0)
        if (auto *s = desktop.getMouseSource(pressSourceIndex); s && s->isDragging())
            source = *s;
    const auto at = pressPosition.toFloat();
    const auto now = juce::Time::getCurrentTime();
    // A made-up release at the press position, with the modifiers of the press and a click count
    // of 1, so that the ordinary path in mouseUp runs.
    const juce::MouseEvent up(source, at, pressModifiers, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, worldComponent.get(),
                              worldComponent.get(), now, at, now, 1, false);
    // mouseUp ignores an event whose source does not match the press. pressInProgress is then
    // still set, and endPress closes the press directly.
    mouseUp(up, c);
    if (pressInProgress)
        endPress(c);
}

void PatcherComponent::endPress(BoxComponent *component)
{
    // A press held by another living box is not this caller's to end. When the pressed component
    // has been deleted, the pointer reads null and the press is closed.
    if (pressedComponent.getComponent() && pressedComponent.getComponent() != component)
        return;
    endGesture(!pendingLines.empty());
    releasePress();
}

// ---------------------------------------------------------------- hover

void PatcherComponent::tellBoxListeners(t_symbol *msg, BoxComponent *component, const juce::MouseEvent &event)
{
    // Sources that cannot hover, such as touch, send no hover notices.
    if (!patcher || !component || !component->box || !event.source.canHover())
        return;
    const juce::Point<double> at = component->eventToCanvas(event);
    jpatcher_notifyboxlisteners(patcher, msg, component->box, view, t_pt{at.x, at.y},
                                kiv_modifiers_from_juce_modifier_keys(event.mods, 0));
}

bool PatcherComponent::mouseMove(const juce::MouseEvent &event, BoxComponent *component)
{
    // Answers true when the box should get the move itself. During a press only a locked canvas
    // passes it on.
    if (pressInProgress)
        return getLocked();
    if (!pendingLines.empty()) {
        updatePendingLinesEndpoint(worldPosition(event));
        return false;
    }
    if (getLocked())
        return true;

    int segment = -1;
    PatchlineComponent *cord = getPatchLineForMouseEvent(event, segment);
    const juce::Point<double> at = component->eventToCanvas(event);
    long kind = 0, index = 0;
    jbox_hittest(component->box, view, kiv_modifiers_from_juce_modifier_keys(event.mods, 0), &kind, &index,
                 at.x, at.y);
    // Same order as in mouseDown: a port beats a cord, and a cord beats the rest of the box.
    if (cord && kind != 2 && kind != 3)
        kind = 5;
    else {
        t_object *box = component->box;
        t_object *inner = jbox_get_object(box);
        // The button needs something to point at: an inner object that is not the box itself, or a
        // box whose dragtarget method answers with something.
        const bool target = (inner && inner != box) || (zgetfn(box, sym("dragtarget")) &&
                                                        object_method(box, sym("dragtarget")) != nullptr);
        const bool editedObjectBox = jbox_get_kivclass(box) == sym("newobj") && component->isEditing();
        const bool show = !getPresentation() && target && !editedObjectBox && (kind == 1 || kind == 7) &&
                          !event.mods.isShiftDown() && !event.mods.isAltDown() &&
                          !event.mods.isCommandDown() &&
                          PostCircularMenu::isPointOverButton(component, event) &&
                          selectedBoxes.getNumSelected() <= 1 && !jpatcher_is_wuvo_patcher(patcher);
        if (!show)
            inspectorButton.reset();
        else {
            // The button is kept while the mouse stays on the same box. For another box the old
            // one is destroyed before the new one is made, so two never show at once.
            auto *button = dynamic_cast<InspectorButtonComponent *>(inspectorButton.get());
            if (!button || button->getBox() != component) {
                inspectorButton.reset();
                auto made = std::make_unique<InspectorButtonComponent>(component);
                toolsLayer->addAndMakeVisible(*made);
                made->updateComponentBounds();
                inspectorButton = std::move(made);
            }
        }
    }
    updateMouseNearParameters(kind, kind != 0 ? component : nullptr, index);
    // Only asks whether the box has a mousemove method; nothing is called here.
    return boxOperated(component) && (kind == 1 || kind == 7) && zgetfn(component->box, sym("mousemove"));
}

bool PatcherComponent::mouseEnter(const juce::MouseEvent &, BoxComponent *component)
{
    if (!pressInProgress)
        showBoxClue(component);
    if (boxOperated(component))
        return true;
    if (!pressInProgress)
        for (size_t i = listeners.size(); i-- > 0;)
            listeners[i]->mouseEnterBox(this);
    return false;
}

bool PatcherComponent::mouseExit(const juce::MouseEvent &event, BoxComponent *component)
{
    if (pressInProgress)
        return getLocked();
    if (clueBox == component->box)
        showBoxClue(nullptr);
    if (event.source.canHover()) {
        // nearKind still tells which port area is being left. It has to be read before the update
        // below resets it.
        if (nearKind == 3)
            for (size_t i = listeners.size(); i-- > 0;)
                listeners[i]->mouseExitOutletArea(this);
        else if (nearKind == 2)
            for (size_t i = listeners.size(); i-- > 0;)
                listeners[i]->mouseExitInletArea(this);
        updateMouseNearParameters(0, nullptr, 0);
    }
    // A box that is operated keeps the cursor it has set; only an edited one gets the normal
    // cursor back.
    if (view_flag(view, "unlockedinteraction") || boxOperated(component))
        return true;
    component->setMouseCursor(juce::MouseCursor::NormalCursor);
    return false;
}

bool PatcherComponent::mouseDoubleClick(const juce::MouseEvent &event, BoxComponent *component)
{
    const bool locked = getLocked();
    if (!event.source.isMouse())
        return locked;
    const bool command = event.mods.isCommandDown();
    if (!locked && !command) {
        // Selecting the member also sets groupIndividualSelection, which later lets editsOnRelease
        // open the text of a grouped box.
        if (jboxgroup_boxisgrouped(component->box)) {
            // Double-clicking into a group selects one member.
            deselectAll(1);
            groupIndividualSelection = component;
            selectedBoxes.addToSelection(component);
            return false;
        }
        groupIndividualSelection = nullptr;
    }
    // Under autolock the box is asked whether it wants the double-click; the Command key and the
    // box in use do not count then.
    if (view_flag(view, "autolockunselected"))
        return locked || component->boxWantsDoubleClick();
    if (locked || command)
        return true;
    return currentUseBox.getComponent() == component;
}

bool PatcherComponent::mouseWheelMoveOverBox(const juce::MouseEvent &, const juce::MouseWheelDetails &,
                                             BoxComponent *)
{
    return getLocked();
}

bool PatcherComponent::keyPressed(const juce::KeyPress &, BoxComponent *component)
{
    if (view_flag(view, "ismappingenabled"))
        return false;
    // The focus cause is a filler, since focusGained ignores it. Keys and focus thus follow the
    // same rule.
    return focusGained(focusChangedDirectly, component);
}

bool PatcherComponent::focusGained(FocusChangeType, BoxComponent *component)
{
    return view_flag(view, "unlockedinteraction") || boxOperated(component);
}

BoxComponent *PatcherComponent::getFocusedChildBoxComponent()
{
    // Stops at the nearest enclosing box. If that one belongs to a nested canvas the answer is
    // null, although a box of this canvas may lie further out.
    for (juce::Component *c = juce::Component::getCurrentlyFocusedComponent(); c; c = c->getParentComponent())
        if (auto *b = dynamic_cast<BoxComponent *>(c))
            return &b->canvas == this ? b : nullptr;
    return nullptr;
}

PatcherComponent *PatcherComponent::getTopLevelPatcherComponent()
{
    PatcherComponent *top = this;
    while (auto *outer = top->findParentComponentOfClass<PatcherComponent>())
        top = outer;
    return top;
}

void PatcherComponent::showCircleMenuFor(BoxComponent *component)
{
    // The menu's choice may close the window, and the canvas with it.
    juce::Component::SafePointer<PatcherComponent> self(this);
    PostCircularMenu::show(component, this);
    if (!self)
        return;
    inspectorButton.reset();
    if (kiv::desktopExists()) {
        // The mouse may have moved while the menu was open. The fake move brings the hover state
        // up to date, and is left out while a button is held.
        juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
        if (!source.isDragging())
            source.triggerFakeMove();
    }
}

// ---------------------------------------------------------------- positions

bool PatcherComponent::isPressSource(const juce::MouseEvent &event) const
{
    return int(event.source.getType()) == pressSourceType && event.source.getIndex() == pressSourceIndex;
}

juce::Point<int> PatcherComponent::worldPosition(const juce::MouseEvent &event) const
{
    // Press, drag and hover all use the coordinates of worldComponent, so positions can be
    // compared whichever component received the event.
    return event.getEventRelativeTo(worldComponent.get()).getPosition();
}

// ---------------------------------------------------------------- a box into a cord

void PatcherComponent::handleDragBoxOverLineHitTest()
{
    // The old marks go first, so each drag step starts without a cord, and leaving a cord needs no
    // case of its own.
    clearDragBoxOverLineState();
    if (selectedBoxes.getNumSelected() != 1 || !juce::ModifierKeys::currentModifiers.isShiftDown() ||
        getPresentation())
        return;
    auto *component = dynamic_cast<BoxComponent *>(selectedBoxes.getSelectedItem(0));
    if (!component)
        return;
    t_object *box = component->box;
    long incoming = 0, outgoing = 0;
    jpatcher_getboxconnectioncounts(patcher, box, &incoming, &outgoing);
    // Only a box with no cords at all can be inserted, and it needs an inlet and an outlet to join
    // the two halves.
    if (jbox_numinlets(box) < 1 || jbox_numoutlets(box) < 1 || incoming || outgoing)
        return;
    t_rect port{0, 0, 0, 0}, rect{0, 0, 0, 0};
    double extra = 0;
    jbox_ioplacement(box, view, 0, &port, &extra, 0);
    jbox_get_rect_for_view(box, view, &rect);
    t_object *line = nullptr;
    long segment = 0;
    // The tested point is the centre of the port in view coordinates: a box at x = 100 with its
    // port at 8 and 10 wide is tested at 113.
    jpatcher_hittest_line(patcher, view, &line, &segment, rect.x + port.x + port.width / 2,
                          rect.y + port.y + port.height / 2);
    if (!line)
        return;
    // Both halves must be possible before anything lights up: the cord's source into inlet 0 of
    // the box, and outlet 0 of the box into the cord's destination.
    if (!jbox_outletcanconnecttoinlet(box, jpatchline_get_box1(line), jpatchline_get_outletnum(line), 0) ||
        !jbox_outletcanconnecttoinlet(jpatchline_get_box2(line), box, 0, jpatchline_get_inletnum(line)))
        return;
    PatchlineComponent *cord = lineComponentFromLine(line);
    if (!cord)
        return;
    // This member is the whole agreement with mouseUp: when it is set, the release inserts the box
    // into the cord.
    dragOverLine = cord;
    dragOverLineIndex = segment;
    cord->hiliteConnectedInletAndOutlet(true);
    cord->setMouseIsOver(true);
    component->setHilitedInletOutlet(0, false);
    component->setHilitedInletOutlet(0, true);
}

void PatcherComponent::clearDragBoxOverLineState()
{
    if (!dragOverLine)
        return;
    if (selectedBoxes.getNumSelected() == 1)
        if (auto *component = dynamic_cast<BoxComponent *>(selectedBoxes.getSelectedItem(0))) {
            // The index -1 takes the mark off, while the hit test sets it with index 0.
            component->setHilitedInletOutlet(-1, false);
            component->setHilitedInletOutlet(-1, true);
        }
    dragOverLine->hiliteConnectedInletAndOutlet(false);
    dragOverLine->setMouseIsOver(false);
    dragOverLine = nullptr;
}

void PatcherComponent::handleDragBoxOverLineMouseUp()
{
    if (!dragOverLine || selectedBoxes.getNumSelected() != 1)
        return;
    // Everything needed from the old cord is read before it is removed below, because neither it
    // nor its component may be used afterwards.
    t_object *line = dragOverLine->line;
    t_object *box = selectedBoxes.getSelectedItem(0)->getObject();
    const long k = dragOverLineIndex;
    t_object *source = jpatchline_get_box1(line), *destination = jpatchline_get_box2(line);
    const long outlet = jpatchline_get_outletnum(line), inlet = jpatchline_get_inletnum(line);
    const std::vector<t_atom> points = patchline_midpoint_atoms(line);
    t_jrgba colour{0, 0, 0, 1};
    object_attr_getjrgba(line, sym("patchlinecolor"), &colour);
    // Carried over with the colour, so that the two halves keep the state the old cord had.
    const long inherited = object_attr_getinherited(line, sym("patchlinecolor"));
    clearDragBoxOverLineState();

    t_jpatchercontroller *ctrl = controller_of(controller);
    if (!ctrl)
        return;
    t_atom target;
    atom_setobj(&target, line);
    jpatchercontroller_removelines(ctrl, 1, &target);
    jpatchercontroller_connectobjects(ctrl, source, outlet, box, 0, nullptr);
    jpatchercontroller_connectobjects(ctrl, box, 0, destination, inlet, nullptr);
    // The new cords are looked up by their ends, and either may be null if its connection was not
    // made.
    t_object *first = jpatcher_getpatchline(patcher, source, outlet, box, 0);
    t_object *second = jpatcher_getpatchline(patcher, box, 0, destination, inlet);
    // The corners before the segment the box landed on stay with the first
    // half, the rest go to the second.
    const size_t split = std::min(points.size(), size_t(std::max(0L, 2 * k)));
    for (t_object *made : {first, second}) {
        if (!made)
            continue;
        atom_setobj(&target, made);
        jpatchercontroller_setcolorattr(ctrl, 1, &target, sym("patchlinecolor"), inherited, &colour);
        // Each corner takes two atoms. With three corners (six atoms) and k = 1, split is 2: the
        // first corner goes to the first half and the other two to the second. split is held
        // between 0 and the number of atoms.
        std::vector<t_atom> part = made == first
                                       ? std::vector<t_atom>(points.begin(), points.begin() + long(split))
                                       : std::vector<t_atom>(points.begin() + long(split), points.end());
        if (!part.empty())
            jpatchercontroller_setattr(ctrl, 1, &target, sym("midpoints"), 0, long(part.size()), part.data());
    }
}

// ---------------------------------------------------------------- keys

bool PatcherComponent::sendKeyMessageToObject(t_object *object, const juce::KeyPress &key, t_symbol *message)
{
    // A null object, or one without such a method, counts as not having handled the key.
    method m = object ? zgetfn(object, message) : nullptr;
    if (!m)
        return false;
    const bool repeat = isAutoRepeat(key);
    if (view)
        object_notify(view, sym("keymessage_begin"), object);
    // The method must take the view, key code, modifiers and character in this order, as the cast
    // is unchecked. A repeat is marked through the second argument of the modifier conversion.
    const long answer = as<long (*)(t_object *, t_object *, long, long, long)>(m)(
        object, view, kiv_keycode_from_juce_keycode(key.getKeyCode()),
        kiv_modifiers_from_juce_modifier_keys(key.getModifiers(), repeat ? 1 : 0),
        kiv_character_from_juce_keypress(key));
    if (view)
        object_notify(view, sym("keymessage_end"), object);
    return answer != 0;
}

bool PatcherComponent::isAutoRepeat(const juce::KeyPress &key) const
{
    // Both tests are needed: the key is still physically held and its key-down was reported
    // already. The comparison includes the modifiers, so the same key with other modifiers is not
    // found.
    return key_held(key) && std::find(s_current_keys_down.begin(), s_current_keys_down.end(), key) !=
                                s_current_keys_down.end();
}

bool PatcherComponent::mappingKey(const juce::KeyPress &key)
{
    // While mapping is on, only Command keys are left unhandled here. All others answer true, even
    // when they change nothing.
    if (key.getModifiers().isCommandDown())
        return false;
    if (key.isKeyCode(juce::KeyPress::escapeKey)) {
        mapping_switch_off(patcher);
        return true;
    }
    if (key.isKeyCode(juce::KeyPress::tabKey)) {
        std::vector<BoxComponent *> boxes;
        for (BoxComponent *c : getBoxComponents())
            if (box_is_mappable(patcher, c->box))
                boxes.push_back(c);
        auto rect = [this](BoxComponent *c) {
            t_rect r{0, 0, 0, 0};
            jbox_get_rect_for_view(c->box, view, &r);
            return r;
        };
        // Reading order, top to bottom and then left to right. Boxes at exactly the same place
        // keep their order because the sort is stable.
        std::stable_sort(boxes.begin(), boxes.end(), [&](BoxComponent *a, BoxComponent *b) {
            const t_rect ra = rect(a), rb = rect(b);
            return ra.y != rb.y ? ra.y < rb.y : ra.x < rb.x;
        });
        const bool back = key.getModifiers().isShiftDown();
        BoxComponent *focus = learningFocusBox.getComponent(), *next = nullptr;
        if (focus) {
            auto it = std::find(boxes.begin(), boxes.end(), focus);
            // The focused box is no longer among the mappable ones, so there is no place to step
            // from; the key is used up and the focus stays.
            if (it == boxes.end())
                return true;
            if (back && it != boxes.begin())
                next = *(it - 1);
            else if (!back && it + 1 != boxes.end())
                next = *(it + 1);
        }
        // Also the wrap-around: Tab on the last box leaves next null and goes to the first, and
        // Shift-Tab on the first goes to the last. Without a focus the same line picks the
        // starting box.
        if (!next && !boxes.empty())
            next = back ? boxes.back() : boxes.front();
        if (next)
            setLearningFocusBox(next, true);
        return true;
    }
    kiv_unicodekeydown_flags(kiv_character_from_juce_keypress(key), key.getKeyCode(),
                             kiv_modifiers_from_juce_modifier_keys(key.getModifiers(), 0),
                             kiv_keycode_from_juce_keycode(key.getKeyCode()), 1);
    return true;
}

bool PatcherComponent::navigationKey(const juce::KeyPress &key)
{
    const int code = key.getKeyCode();
    long direction = 0;
    if (code == juce::KeyPress::upKey)
        direction = JPATCHER_NAV_UP;
    else if (code == juce::KeyPress::downKey)
        direction = JPATCHER_NAV_DOWN;
    else if (code == juce::KeyPress::leftKey)
        direction = JPATCHER_NAV_LEFT;
    else if (code == juce::KeyPress::rightKey)
        direction = JPATCHER_NAV_RIGHT;
    if (!direction)
        return false;
    t_object *found = nullptr;
    // Steps from the first selected box, even when several are selected. With none selected, any
    // arrow starts at the first object.
    if (selectedBoxes.getNumSelected() > 0)
        jpatcher_findnextbox(patcher, view, selectedBoxes.getSelectedItem(0)->getObject(), direction, 0,
                             nullptr, &found);
    else
        found = jpatcher_get_firstobject(patcher);
    BoxComponent *c = found ? getBoxComponent(found) : nullptr;
    if (!c)
        return false;
    selectedBoxes.setSelectedComponents({c});
    scrollSelectedObjectsIntoView(true);
    return true;
}

bool PatcherComponent::cordNavigationKey(const juce::KeyPress &key)
{
    const int code = key.getKeyCode();
    const bool up = code == juce::KeyPress::upKey, down = code == juce::KeyPress::downKey;
    // The selection alternates between boxes and cords: up from a box takes its first incoming
    // cord, down its first outgoing one, and the same keys on a cord lead to the box at that end.
    if (selectedBoxes.getNumSelected() == 1) {
        if (up || down) {
            const std::vector<t_object *> cords =
                sorted_cords(patcher, selectedBoxes.getSelectedItem(0)->getObject(), up);
            if (PatchlineComponent *c = cords.empty() ? nullptr : lineComponentFromLine(cords.front())) {
                deselectAll(1);
                selectedLines.setSelectedComponents({c});
            }
        }
        // True even when there was no cord to go to, otherwise the arrow would reach editingKey
        // and push the box.
        return true;
    }
    if (selectedLines.getNumSelected() != 1)
        return false;
    t_object *line = selectedLines.getSelectedItem(0)->getObject();
    if (up || down) {
        if (BoxComponent *c = getBoxComponent(up ? jpatchline_get_box1(line) : jpatchline_get_box2(line))) {
            deselectAll(2);
            selectedBoxes.setSelectedComponents({c});
        }
        return true;
    }
    // The neighbours are the cords that leave the same source or arrive at the same destination.
    // The current cord is in both lists, hence the search before each one is added.
    std::vector<t_object *> ring = sorted_cords(patcher, jpatchline_get_box1(line), false);
    for (t_object *l : sorted_cords(patcher, jpatchline_get_box2(line), true))
        if (std::find(ring.begin(), ring.end(), l) == ring.end())
            ring.push_back(l);
    std::vector<t_atom> atoms(ring.size());
    for (size_t i = 0; i < ring.size(); i++)
        atom_setobj(&atoms[i], ring[i]);
    if (atoms.size() > 1)
        jpatcher_sortlines(patcher, t_atom_long(atoms.size()), atoms.data());
    long at = 0;
    for (size_t i = 0; i < atoms.size(); i++)
        if (atom_getobj(&atoms[i]) == line)
            at = long(i);
    // Stops at the ends without wrapping: with three cords and at = 2, right gives 3 and is held
    // at 2. The list holds at least the current cord, so the upper bound is never below 0.
    at = std::clamp(at + (code == juce::KeyPress::leftKey ? -1L : 1L), 0L, long(atoms.size()) - 1);
    if (PatchlineComponent *c =
            lineComponentFromLine(static_cast<t_object *>(atom_getobj(&atoms[size_t(at)]))))
        selectedLines.setSelectedComponents({c});
    return true;
}

bool PatcherComponent::editingKey(const juce::KeyPress &key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    const int code = key.getKeyCode();
    const int boxes = selectedBoxes.getNumSelected(), cords = selectedLines.getNumSelected();
    // An arrow is not taken while a drag is moving the boxes, since the nudge would begin and end
    // a move in the middle of it.
    if (is_arrow(code) && boxes > 0 && !movingBoxes) {
        // One unit, or a grid step with Shift; snapping to the grid swaps
        // the two.
        double gx = 1, gy = 1;
        jpatcher_get_gridsize(patcher, &gx, &gy);
        // With a grid of 15 and snapping on, Right moves by 15 and Shift-Right by 1; with snapping
        // off it is the reverse.
        const bool grid = mods.isShiftDown() != view_flag(view, "gridsnap");
        const bool vertical = code == juce::KeyPress::upKey || code == juce::KeyPress::downKey;
        const double step = grid ? (vertical ? gy : gx) : 1.0;
        const double sign = code == juce::KeyPress::upKey || code == juce::KeyPress::leftKey ? -1.0 : 1.0;
        // Begin, move and end all happen within the key, so each press is a finished move of its
        // own.
        beginMoveSelectedBoxes(false);
        moveBoxes(vertical ? 0 : sign * step, vertical ? sign * step : 0);
        endMoveBoxes();
        return true;
    }
    if (is_arrow(code) && boxes == 0 && cords == 0)
        return false;
    if ((code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) &&
        (boxes > 0 || cords > 0)) {
        if (!in_trace_loop())
            deleteSelection();
        return true;
    }
    // Return opens the text of a single selected box whatever the preference says; other keys do
    // so only when it is on. If beginEdit refuses, the key goes on to the key commands.
    if (boxes == 1 && cords == 0 && !key.isKeyCode(juce::KeyPress::escapeKey) &&
        (preferences_getlong("autoboxedit_patching") || key.isKeyCode(juce::KeyPress::returnKey)) &&
        !mods.isAltDown() && !mods.isCommandDown() && !in_trace_loop()) {
        auto *c = dynamic_cast<BoxComponent *>(selectedBoxes.getSelectedItem(0));
        if (c && c->beginEdit(&key)) {
            deselectAll(1);
            return true;
        }
    }
    return false;
}

bool PatcherComponent::keyCommand(const juce::KeyPress &key)
{
    t_object *global = kiv_globalreceiver();
    const long character = kiv_character_from_juce_keypress(key);
    // Keys without a character have no command, and a repeat is dropped so that holding a key runs
    // its command once.
    if (!global || character <= 0 || isAutoRepeat(key))
        return false;
    // The records a lookup answers are this caller's to free, on every way out.
    std::vector<std::unique_ptr<t_atomarray, decltype(&object_free)>> answered;
    auto lookup = [&](juce::juce_wchar c) -> t_atomarray * {
        t_atom av[2], rv;
        atom_setsym(av, sym("patcher"));
        atom_setsym(av + 1, character_text(c));
        // Preset to a symbol, so a lookup that leaves the result untouched fails the type test
        // below.
        atom_setsym(&rv, sym(""));
        object_method_typed(global, sym("lookupcommand"), 2, av, &rv);
        if (atom_gettype(&rv) != A_OBJ || !atom_getobj(&rv))
            return nullptr;
        auto *record = static_cast<t_atomarray *>(atom_getobj(&rv));
        // Ownership is taken at once. The atoms used further down lie inside the record, which
        // therefore has to live until the command has been called.
        answered.emplace_back(record, &object_free);
        return record;
    };
    auto message_of = [](t_atomarray *record, long &ac, t_atom *&av) -> t_symbol * {
        // Count and pointer are cleared first, so a failed record does not leave those of an
        // earlier one behind.
        ac = 0;
        av = nullptr;
        if (!record || atomarray_getatoms(record, &ac, &av) != 0 || ac < 1 || atom_gettype(av) != A_SYM)
            return nullptr;
        t_symbol *s = atom_getsym(av);
        return s && *s->name ? s : nullptr;
    };
    const auto c = juce::juce_wchar(character);
    long ac = 0;
    t_atom *av = nullptr;
    t_atomarray *record = lookup(c);
    t_symbol *message = message_of(record, ac, av);
    const juce::juce_wchar other = juce::CharacterFunctions::isUpperCase(c)
                                       ? juce::CharacterFunctions::toLowerCase(c)
                                       : juce::CharacterFunctions::toUpperCase(c);
    // The other case is tried only when the typed one has no message, so a binding for the exact
    // case wins. Characters without case skip this.
    if (!message && other != c) {
        record = lookup(other);
        message = message_of(record, ac, av);
    }
    // A binding to "nothing" counts as found: it stops the search, so the other case is not tried,
    // and the key runs no command.
    if (!message || message == sym("nothing"))
        return false;
    // The command acts at the mouse; without a desktop the last position the canvas knows stands
    // in for it.
    juce::Point<int> mouse = lastDragPosition;
    if (kiv::desktopExists())
        mouse = worldComponent->getMouseXYRelative();
    juce::Point<double> at = worldToCanvas(mouse);
    if (view_flag(view, "gridsnap"))
        jpatcher_snappointtogrid(patcher, &at.x, &at.y);
    if (!interface_keycommand_enabled(reinterpret_cast<t_object *>(record),
                                      object_attr_getsym(patcher, sym("classnamespace"))))
        return false;
    method m = view ? zgetfn(view, message) : nullptr;
    if (!m)
        return false;
    // The first atom is the message name, so the arguments start one further on. A record with
    // just the name gives a count of 0.
    as<void (*)(t_object *, long, t_atom *, double, double)>(m)(view, ac - 1, av + 1, at.x, at.y);
    return true;
}

bool PatcherComponent::keyPressedFromContentComponent(const juce::KeyPress &key)
{
    // Mapping takes the key completely: it returns before the editing, the delegate and the key
    // reports below.
    if (view_flag(view, "ismappingenabled"))
        return mappingKey(key);

    const juce::ModifierKeys mods = key.getModifiers();
    const int code = key.getKeyCode();
    const bool locked = getLocked();
    bool handled = false;
    // Escape drops the pending cords, and other keys are used up so that they cannot edit behind
    // the cords. They are still reported further down.
    if (!pendingLines.empty()) {
        if (key.isKeyCode(juce::KeyPress::escapeKey)) {
            abandonPendingLine(false);
            handled = true;
        } else if (!passes_while_busy(key))
            handled = true;
    }
    // The order from here on is the priority. Text editing comes before the key commands, so a
    // letter that opens a box's text does not also run a command.
    if (!handled && !locked && !(pressInProgress && !passes_while_busy(key))) {
        if (mods.isCommandDown())
            handled = navigationKey(key);
        else {
            // Has to come before editingKey, which would take the same arrows as a nudge.
            if (mods.isAltDown() && is_arrow(code) && !getPresentation())
                handled = cordNavigationKey(key);
            if (!handled && key.isKeyCode(juce::KeyPress::tabKey)) {
                deselectAll(1);
                deselectAll(2);
                grabCanvasKeyboardFocus();
                handled = true;
            }
            if (!handled)
                handled = editingKey(key);
            if (!handled && key.isKeyCode(juce::KeyPress::escapeKey) && inspectorButton) {
                inspectorButton.reset();
                handled = true;
            }
            if (!handled)
                handled = keyCommand(key);
        }
    }
    // The delegate sees only what the canvas left over, which in a locked canvas is nearly every
    // key.
    if (!handled)
        if (t_object *delegate = view ? object_attr_getobj(view, sym("keydelegate")) : nullptr)
            handled = sendKeyMessageToObject(delegate, key, sym("key"));

    // Reports go out whether or not the key was handled. The list is searched by key code alone,
    // so a change of modifiers still finds the earlier press.
    if (!in_trace_loop()) {
        const long character = kiv_character_from_juce_keypress(key);
        const long modifiers = kiv_modifiers_from_juce_modifier_keys(mods, 0);
        const long kernelCode = kiv_keycode_from_juce_keycode(code);
        auto held = std::find_if(s_current_keys_down.begin(), s_current_keys_down.end(),
                                 [&](const juce::KeyPress &k) { return k.getKeyCode() == code; });
        bool report = true;
        if (held != s_current_keys_down.end()) {
            // Asked of the stored entry, which is certain to be in the list, so the answer rests
            // only on whether the key is still physically held.
            if (isAutoRepeat(*held))
                report = false;
            else {
                // Pressed again without a release in between: the release
                // is reported first.
                const juce::KeyPress was = *held;
                // The entry was copied first because erasing destroys it. It leaves the list
                // before the report, so code run by the report does not see it as held.
                s_current_keys_down.erase(held);
                kiv_unicodekeyup(kiv_character_from_juce_keypress(was), was.getKeyCode(),
                                 kiv_modifiers_from_juce_modifier_keys(was.getModifiers(), 0),
                                 kiv_keycode_from_juce_keycode(was.getKeyCode()));
            }
        }
        // Only the outermost canvas reports, so each key is reported once.
        if (report && !findParentComponentOfClass<PatcherComponent>()) {
            kiv_unicodekeydown(character, code, modifiers, kernelCode);
            s_current_keys_down.push_back(key);
        }
    }
    if (handled)
        return true;
    if (key.isKeyCode(juce::KeyPress::escapeKey) && view && zgetfn(view, sym("finddoneclicked")))
        object_method(view, sym("finddoneclicked"));
    return false;
}

bool PatcherComponent::keyStateChangedFromContentComponent(bool)
{
    // Looks at each reported key instead of a single event, so several keys released together are
    // all reported.
    for (size_t i = s_current_keys_down.size(); i-- > 0;) {
        // The calls below can run code that shortens the list, so the index is checked again each
        // time round.
        if (i >= s_current_keys_down.size() || key_held(s_current_keys_down[i]))
            continue;
        const juce::KeyPress key = s_current_keys_down[i];
        // Taken out before the reports, so a nested call cannot report the same release twice.
        s_current_keys_down.erase(s_current_keys_down.begin() + long(i));
        kiv_unicodekeyup(kiv_character_from_juce_keypress(key), key.getKeyCode(),
                         kiv_modifiers_from_juce_modifier_keys(key.getModifiers(), 0),
                         kiv_keycode_from_juce_keycode(key.getKeyCode()));
        // The delegate hears of each release, even if it never got the key-down because the canvas
        // had handled it.
        if (t_object *delegate = view ? object_attr_getobj(view, sym("keydelegate")) : nullptr)
            sendKeyMessageToObject(delegate, key, sym("keyup"));
    }
    // The change is only observed, so it stays open to other components.
    return false;
}
