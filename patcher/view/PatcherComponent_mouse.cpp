// The canvas's own mouse where no box takes the event: empty canvas and
// patch cords, the double click, dropping items and files, and the hints
// of a locked view.
#include "patcher/view/PatcherComponent.h"

#include "model/document/jpatcher_paste.h"
#include "model/editing/boxqueries.h"
#include "model/patcher/jpatcher_traverse.h"
#include "model/undo/attr_edits.h"
#include "model/undo/jpatcher_editops.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatchlineComponent.h"
#include "patcher/view/PatchlineDeleterComponent.h"
#include "patcher/view/PatchlineHandleComponent.h"
#include "patcher/view/patcherview.h"
#include "ui/windows/helpers_startup.h"
#include "ui/windows/keyboard.h"

#include "kiv_undo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The modifier keys as the canvas reads them (Ctrl is Command, Super is
// Control, Alt is Option); a contextual click is a Control click or the
// right button.
struct Keys {
    bool command, shift, control, option, contextual;
};

Keys keys_of(const juce::MouseEvent &e)
{
    const long bits = kiv_modifiers_from_juce_modifier_keys(e.mods, 0);
    return {(bits & eCommandKey) != 0, (bits & eShiftKey) != 0, (bits & eControlKey) != 0,
            (bits & eAltKey) != 0, (bits & ePopupMenu) != 0};
}

// A missing view reads as the flag being off.
bool view_flag(t_object *view, const char *attr)
{
    return view && object_attr_getlong(view, sym(attr)) != 0;
}

// Sends the drop of a drag description to the patcher with the drop point
// the patcher's "dragdrop" takes (a point, not two numbers).
class CanvasDragRecipient : public DragRecipient
{
  public:
    explicit CanvasDragRecipient(PatcherComponent &c) : DragRecipient(c), canvas(c) {}

    t_object *getDragReceiver() override { return canvas.getDragReceiver(); }
    t_object *getDragReference() override { return canvas.getDragReference(); }

    void itemDropped(const SourceDetails &details) override
    {
        t_jdrag *drag = getDrag(details.description);
        t_object *receiver = getDragReceiver();
        if (!drag || !receiver)
            return;
        // The location is stored in the drag before the receiver is asked about "dragdrop", so it
        // is set even when the receiver has no such method.
        jdrag_setlocation(drag, details.localPosition.x, details.localPosition.y);
        if (!zgetfn(receiver, sym("dragdrop")))
            return;
        // The canvas's itemDropped has already converted this position to canvas coordinates. The
        // point lives on the stack, so its address is good only during the call.
        t_pt where = {double(details.localPosition.x), double(details.localPosition.y)};
        object_method(receiver, sym("dragdrop"), drag, getDragReference(), &where);
    }

    // The canvas makes and owns this recipient in getDragRecipient, so the reference does not
    // outlive it.
    PatcherComponent &canvas;
};

} // namespace

// ---------------------------------------------------------------- the press

void PatcherComponent::beginMouseDown(const juce::MouseEvent &event, juce::Component *component)
{
    // The source's type and index identify the press. Later drags and releases are matched against
    // them, and beginMouseDown must be paired with endCanvasPress or the next press is refused.
    pressInProgress = true;
    pressedComponent = component;
    pressSourceType = int(event.source.getType());
    pressSourceIndex = event.source.getIndex();
}

bool PatcherComponent::insideMouseDownForEvent(const juce::MouseEvent &event) const
{
    // With several pointers at work only the one that pressed may drag or release: a touch with
    // index 1 is ignored while the press belongs to index 0.
    return pressInProgress && pressSourceType == int(event.source.getType()) &&
           pressSourceIndex == event.source.getIndex();
}

void PatcherComponent::endCanvasPress()
{
    pressedComponent = nullptr;
    pressInProgress = false;
    pressSourceIndex = -1;
}

void PatcherComponent::grabCanvasKeyboardFocus()
{
    // The content component takes the focus when there is one. If it is not showing, nothing is
    // focused, since a component must be on screen to take the keyboard focus.
    if (contentComponent) {
        if (contentComponent->isShowing())
            contentComponent->grabKeyboardFocus();
        return;
    }
    grabKeyboardFocus();
}

void PatcherComponent::setCurrentUseBox(BoxComponent *component)
{
    // Setting the same box again costs no repaint. Otherwise both the old box, if it still exists,
    // and the new one are redrawn, as each may look different now.
    if (currentUseBox.getComponent() == component)
        return;
    if (currentUseBox)
        currentUseBox->repaint();
    currentUseBox = component;
    if (component)
        component->repaint();
}

void PatcherComponent::setLearningFocusBox(BoxComponent *component, bool reveal)
{
    learningFocusBox = component;
    // The message goes out only if there is a view that knows it; the focus box itself is recorded
    // either way.
    if (component && reveal && view && zgetfn(view, sym("reveal"))) {
        t_atom a;
        atom_setobj(&a, component->box);
        // One box, revealed and animated, not persistent.
        object_method(view, sym("reveal"), reinterpret_cast<void *>(1), &a, nullptr,
                      reinterpret_cast<void *>(1), reinterpret_cast<void *>(1), nullptr);
    }
    // The overlay is redrawn for a null component too, so that the mark of the former box
    // disappears.
    if (juce::Component *overlay = getMappingOverlayComponent())
        overlay->repaint();
}

void PatcherComponent::freeInspectorButtonIfSafe()
{
    inspectorButton.reset();
}

// ---------------------------------------------------------------- hover

// A canvas shown inside a box (a held patcher): the patcher around it hears
// the pointer come to and leave that box, as it does for the box's own
// component, and a locked view shows the box's clue meanwhile. Going from
// the empty canvas onto one of its boxes and back is no leaving: only
// crossing the canvas's edge counts, once each way.
void PatcherComponent::tellHoldingBox(const juce::MouseEvent &event, bool enter)
{
    auto *holder = findParentComponentOfClass<BoxComponent>();
    // pointerInHolder remembers the last thing told, so repeated enters or leaves in a row reach
    // the listeners once.
    if (!holder || enter == pointerInHolder)
        return;
    // Moving onto a child box also sends an exit to the canvas. If the pointer is still within the
    // canvas on screen, that exit is dropped.
    if (!enter && getScreenBounds().contains(event.getScreenPosition()))
        return;
    // The flag changes before the listeners run, so an event they set off meets the new state.
    pointerInHolder = enter;
    juce::Component::SafePointer<BoxComponent> box(holder);
    juce::Component::SafePointer<PatcherComponent> outer(&holder->canvas);
    outer->tellBoxListeners(sym(enter ? "boxmouseenter" : "boxmouseleave"), holder,
                            event.getEventRelativeTo(holder));
    // A listener may have taken the box away.
    if (!box || !outer)
        return;
    // On leaving, the clue is taken down only if it is still this box's, so a clue that another
    // box has put up since is kept.
    if (enter && outer->getLocked())
        outer->showBoxClue(holder);
    else if (!enter && outer->clueBox == holder->box)
        outer->showBoxClue(nullptr);
    // The outer canvas may itself be held in a box.
    outer->tellHoldingBox(event, enter);
}

void PatcherComponent::mouseEnter(const juce::MouseEvent &event)
{
    // Sources that cannot hover, such as touch, are ignored, and during a press the press handling
    // has the pointer to itself.
    if (pressInProgress || !event.source.canHover())
        return;
    tellHoldingBox(event, true);
}

void PatcherComponent::mouseExit(const juce::MouseEvent &event)
{
    if (pressInProgress || !event.source.canHover())
        return;
    tellHoldingBox(event, false);
    updateMouseNearParameters(0, nullptr, 0);
}

void PatcherComponent::mouseMove(const juce::MouseEvent &event)
{
    if (pressInProgress || !event.source.canHover())
        return;
    const juce::MouseEvent e = event.getEventRelativeTo(worldComponent.get());
    lastDragPosition = e.getPosition();
    addMousePositionToHistory(event);
    freeInspectorButtonIfSafe();
    // While a cord is being made its loose end follows the pointer, and neither the nearness state
    // nor the cursor is touched here.
    if (!pendingLines.empty()) {
        updatePendingLinesEndpoint(lastDragPosition);
        return;
    }
    const bool locked = getLocked();
    int segment = 1;
    if (PatchlineComponent *line = getPatchLineForMouseEvent(event, segment)) {
        // The kind recorded for a nearby cord depends on the lock: 6 when locked, 5 when unlocked.
        updateMouseNearParameters(locked ? 6 : 5, line, segment);
        // The listeners are visited from the last to the first, so one that removes itself does
        // not shift those still to come.
        if (!locked)
            for (size_t i = listeners.size(); i-- > 0;)
                listeners[i]->mouseMoveOverLine(this);
        return;
    }
    updateMouseNearParameters(0, nullptr, 0);
    if (locked) {
        if (patcher && object_attr_getlong(patcher, sym("lockededit")))
            lockedLineEditMouseMove(event);
        return;
    }
    bool width = false, height = false, device = false;
    // Dragging an edge is offered only in an unlocked canvas. Both flags together give the corner
    // cursor, one gives its edge, none restores the normal pointer.
    canSizeOpenRect(event, width, height, device);
    contentComponent->setMouseCursor(width && height ? juce::MouseCursor::BottomRightCornerResizeCursor
                                     : width         ? juce::MouseCursor::RightEdgeResizeCursor
                                     : height        ? juce::MouseCursor::BottomEdgeResizeCursor
                                                     : juce::MouseCursor::NormalCursor);
}

// ---------------------------------------------------------------- press, drag, release

void PatcherComponent::mouseDown(const juce::MouseEvent &event)
{
    // A second press, from another finger for example, is ignored until the first has ended.
    if (pressInProgress)
        return;
    const Keys k = keys_of(event);
    pressHadEffect = false;
    // A press beside the box being edited ends its edit now: the editor
    // would end it when it heard of its lost focus, a message that comes
    // after every event already read, so that keys typed after the press
    // (a new box's N, its text) went into the old box. A press on the box
    // itself leaves it to the editor, as the box may be made anew by it.
    if (BoxComponent *edited = getCurrentEditBox();
        edited && event.eventComponent != edited && !edited->isParentOf(event.eventComponent))
        edited->endEdit();
    beginMouseDown(event, this);
    grabCanvasKeyboardFocus();
    contextClickLatch = lineClickSelected = false;
    pressModifiers = event.mods;
    pressPosition = lastDragPosition = event.getEventRelativeTo(worldComponent.get()).getPosition();
    mouseHistory.clear();
    addMousePositionToHistory(event);
    // The band starts empty at the press point; repaintDragRect takes no width and no height to
    // mean nothing to redraw.
    rubberBand = {pressPosition.x, pressPosition.y, 0, 0};
    setCurrentUseBox(nullptr);
    learningFocusBox = nullptr;
    if (juce::Component *overlay = getMappingOverlayComponent())
        overlay->repaint();

    // The lock is remembered for the release, which must follow the same path even if the lock
    // changes in between. In a locked canvas the press itself starts nothing but scrolling, with
    // Shift and Command.
    if (getLocked()) {
        pressedWhileLocked = true;
        if (k.shift && k.command) {
            dragScrolling = true;
            dragScrollOffset = {};
        }
        return;
    }
    pressedWhileLocked = false;
    // This is answered by "enddrag" in mouseUp on both of its unlocked paths. A locked press sends
    // neither.
    if (view)
        object_notify(view, sym("startdrag"), nullptr);

    if (!pendingLines.empty()) {
        if (segmentedConnection && k.option) {
            t_object *first = pendingLines.front();
            long count = 0;
            t_atom *points = nullptr;
            // The attribute call allocates the array. Only the number of values is wanted, so the
            // array is freed at once.
            object_attr_getvalueof(first, sym("midpoints"), &count, &points);
            if (points)
                sysmem_freeptr(points);
            // Each midpoint takes two values. With 8 values there are 4 midpoints, so the index is
            // 2 for a cord begun at an outlet and 1 for one begun at the other end. With fewer
            // than two midpoints nothing is removed.
            const long midpoints = count / 2;
            if (midpoints >= 2) {
                t_atom index;
                atom_setlong(&index, connectingFromOutlet ? midpoints - 2 : 1);
                object_method_typed(first, sym("removesegment"), 1, &index, nullptr);
            }
        } else if (!k.command && (nearKind == 1 || nearKind == 2) &&
                   dynamic_cast<BoxComponent *>(nearComponent)) {
            // The press lands on a box's connection point, so the cord is completed. This case
            // comes before the next two, which abandon a plain cord or add a corner to a segmented
            // one.
            finishPendingLine(event);
        } else if (!segmentedConnection) {
            abandonPendingLine(false);
        } else {
            insertPendingLineEndpoint(pendingLines.front(), pressPosition);
        }
        return;
    }

    int segment = -1;
    // A cord under the pointer takes the whole press, including any change of selection, so the
    // deselection below must not run.
    if (PatchlineComponent *line = getPatchLineForMouseEvent(event, segment)) {
        handleClickOnPatchline(event, line, segment);
        return;
    }
    // Shift keeps the selection so that it can be added to, and a contextual click keeps it so
    // that its commands have something to act on.
    if (!k.shift && !k.contextual) {
        deselectAll(1);
        groupIndividualSelection = nullptr;
    }
    bool width = false, height = false, device = false;
    // The edges are tried after the cords, so a cord lying over an edge wins the press.
    if (canSizeOpenRect(event, width, height, device)) {
        beginSizeOpenRect(width, height, device);
        return;
    }
    if (!k.shift) {
        if (!k.contextual)
            deselectAll(2);
    } else if (k.command) {
        dragScrolling = true;
        dragScrollOffset = {};
    }
}

void PatcherComponent::mouseDrag(const juce::MouseEvent &event)
{
    // Drags from another pointer, or while a modal component blocks the canvas, have no effect.
    if (!insideMouseDownForEvent(event) || isCurrentlyBlockedByAnotherModalComponent())
        return;
    // Scrolling is handled before the test for the lock because it works in a locked canvas too.
    if (dragScrolling) {
        handleDragScroll(event);
        return;
    }
    if (getLocked() || view_flag(view, "ismappingenabled"))
        return;
    dragInProgress = true;
    // This stands before the test for movement, so that repeated drag events keep scrolling while
    // the pointer rests outside the view.
    handleDragAutoScroll(event);
    const juce::Point<int> position = event.getEventRelativeTo(worldComponent.get()).getPosition();
    if (position != lastDragPosition) {
        PatchlineHandleComponent *handle = patchlinehandle_getactive(*this);
        // One kind of drag handles the event, in this order: a pending cord, a cord's segment, a
        // connection handle, an edge of the open rectangle, and last the selection band.
        if (!pendingLines.empty()) {
            updatePendingLinesEndpoint(position);
        } else if (segmentDragLine) {
            handleDragPatchline(event);
        } else if (handle) {
            handleDragConnection(event);
        } else if (openRectWidthDrag || openRectHeightDrag) {
            // The size is worked out from the whole distance since the press, not from the last
            // step, so rounding does not build up over the drag.
            const juce::Point<double> from = worldToCanvas(pressPosition), to = worldToCanvas(position);
            pressHadEffect = true;
            sizeOpenRect(to.x - from.x, to.y - from.y);
        } else if (pressKind == 0) {
            const int w = std::abs(position.x - pressPosition.x), h = std::abs(position.y - pressPosition.y);
            // The first movement marks what was selected before the band began. Later ones first
            // redraw the old band's area, as the rectangle is about to change.
            if (!rubberBandActive) {
                rubberBandActive = true;
                markSelectedAtDragStart();
            } else {
                repaintDragRect();
            }
            // The band runs from the smaller coordinates, whichever way the pointer went, and
            // includes the pointer's own pixel. A press at (100, 100) dragged to (60, 130) gives x
            // 60, y 100, width 41 and height 31.
            rubberBand = {std::min(position.x, pressPosition.x), std::min(position.y, pressPosition.y), w + 1,
                          h + 1};
            repaintDragRect();
            const Keys k = keys_of(event);
            selectWithin(true, k.option, &rubberBand, k.shift);
        }
        lastDragPosition = position;
        addMousePositionToHistory(event);
    }
    dragInProgress = false;
}

void PatcherComponent::repaintDragRect()
{
    if (rubberBand.getWidth() == 0 && rubberBand.getHeight() == 0)
        return;
    // The band is kept in world coordinates and has to be converted for the content component. One
    // extra pixel on each side covers its outline.
    contentComponent->repaint(contentComponent->getLocalArea(worldComponent.get(), rubberBand.expanded(1)));
}

void PatcherComponent::handleDragScroll(const juce::MouseEvent &event)
{
    // The step is the travel since the press less what has already been applied: 30 travelled with
    // 20 applied gives a step of 10. The view moves the opposite way, so that the content follows
    // the pointer.
    const juce::Point<int> step =
        event.getPosition() - event.getMouseDownPosition().toInt() - dragScrollOffset;
    dragScrollOffset += step;
    if (viewport->getViewedComponent())
        viewport->setViewPosition(viewport->getViewPositionX() - step.x,
                                  viewport->getViewPositionY() - step.y);
}

int PatcherComponent::autoScrollStep(int overshoot)
{
    // A fifth of the overshoot, up to 100: 12 gives 2, 504 gives 100 by integer division, and 505
    // or more stays at 100. Less than 5 gives no movement.
    return overshoot <= 504 ? overshoot / 5 : 100;
}

void PatcherComponent::handleDragAutoScroll(const juce::MouseEvent &event)
{
    juce::Component *viewed = viewport->getViewedComponent();
    if (!viewed)
        return;
    const juce::Point<int> p = event.getEventRelativeTo(viewport.get()).getPosition();
    const int w = viewport->getViewWidth(), h = viewport->getViewHeight();
    // Strictly inside the view there is nothing to scroll, and this returns before drag repeats
    // are asked for.
    if (p.x > 0 && p.x < w && p.y > 0 && p.y < h)
        return;
    event.source.enableUnboundedMouseMovement(false);
    // JUCE now repeats the drag event about every 50 milliseconds, so the scrolling goes on
    // without further movement of the mouse.
    juce::Desktop::getInstance().beginDragAutoRepeat(50);
    // The result is signed, and zero within the view. In a view 800 wide, 860 gives 60 and so a
    // step of 12, while -25 gives a step of -5.
    auto overshoot = [](int v, int size) { return v > size ? v - size : v < 0 ? v : 0; };
    const int dx = autoScrollStep(overshoot(p.x, w)), dy = autoScrollStep(overshoot(p.y, h));
    // Content smaller than the view would give a negative limit. It is raised to 0 because
    // std::clamp needs its lower bound not to exceed the upper.
    const int maxx = std::max(0, viewed->getWidth() - w), maxy = std::max(0, viewed->getHeight() - h);
    viewport->setViewPosition(std::clamp(viewport->getViewPositionX() + dx, 0, maxx),
                              std::clamp(viewport->getViewPositionY() + dy, 0, maxy));
}

void PatcherComponent::mouseUp(const juce::MouseEvent &event)
{
    if (!insideMouseDownForEvent(event))
        return;
    const Keys k = keys_of(event);
    // The lock as it was at the press decides here, not the lock now.
    if (pressedWhileLocked) {
        if (k.contextual) {
            // A contextual release that finds the latch set clears it and stops there. Otherwise
            // it sets the latch and goes on.
            if (contextClickLatch) {
                contextClickLatch = false;
                endCanvasPress();
                return;
            }
            contextClickLatch = true;
        }
        // The press is over before the view is told to change its mode, so whatever that sets off
        // finds no press in progress.
        endCanvasPress();
        // A Command click in a locked view asks for editing, unless the same key was being held to
        // scroll by dragging.
        if (k.command && !dragScrolling && view && zgetfn(view, sym("updatecommand")))
            object_method(view, sym("updatecommand"), sym("edit"));
        dragScrolling = false;
        return;
    }
    const bool wasBand = rubberBandActive;
    rubberBandActive = false;

    // A cord made corner by corner, or continued, goes on past the release.
    const bool cordGoesOn =
        !pendingLines.empty() && (segmentedConnection || connectionContinues) && !k.command;
    // The cord ends with this release: Command drops it, anything else tries to connect it. The
    // rest of the release is then skipped, so no palette opens and no selection changes.
    if (!pendingLines.empty() && !cordGoesOn) {
        if (k.command)
            abandonPendingLine(false);
        else
            finishPendingLine(event);
        endCanvasPress();
        if (view)
            object_notify(view, sym("enddrag"), nullptr);
        return;
    }

    if (cordGoesOn) {
        // Neither a transaction nor a double click belongs to this release.
    } else if (transactionOpen) {
        // The flag is cleared along with this call, so the transaction is ended once even when
        // later releases follow.
        if (controller)
            jpatchercontroller_endtransaction(reinterpret_cast<t_jpatchercontroller *>(controller));
        transactionOpen = false;
    } else if (event.getNumberOfClicks() == 2 &&
               event.getLengthOfMousePress() < juce::MouseEvent::getDoubleClickTimeout() && !k.shift &&
               !k.control && !k.option && !k.command && pressKind == 0 && previousPressKind == 0 &&
               !wasBand) {
        // Both clicks must have been presses of kind 0. Without previousPressKind, a click on a
        // cord followed by one beside it would bring up a new box.
        showObjectPalette(event);
    }

    // Shift on a cord that was already selected takes it out of the selection. lineClickSelected
    // marks a cord that this very press selected, which must stay.
    if (k.shift && !lineClickSelected && pressKind == 5) {
        if (auto *line = dynamic_cast<PatchlineComponent *>(pressedComponent.getComponent()))
            if (selectedLines.isSelected(line))
                selectedLines.deselect(line);
    }

    // What the release leaves behind: the latch of a contextual click, the
    // state of what the pointer is near, or nothing.
    enum { latch, near, nothing } after = near;
    // Command without scrolling leaves the state alone unless the press had an effect, and a
    // contextual release sets the latch or uses it up. Every other case ends by looking at what is
    // near.
    if (pendingLines.empty() && pressKind == 0) {
        if (k.command && !dragScrolling)
            after = pressHadEffect ? near : nothing;
        else if (k.contextual) {
            if (contextClickLatch)
                contextClickLatch = false;
            else
                after = latch;
        }
    }

    // wasBand was copied earlier because rubberBandActive has been cleared by now.
    if (wasBand && k.command)
        handle_scale_menu(0);

    if (openRectWidthDrag || openRectHeightDrag)
        endSizeOpenRect();

    // The kind is kept for the double click test of the next release, so this must come before it
    // is reset.
    previousPressKind = pressKind;
    pressKind = 0;
    pressIndex = 0;
    segmentDragIndex = 0;
    boundsUpdateSuspended = false;
    lineClickSelected = false;
    dragScrolling = false;
    // Whether a segment was dragged is noted before the pointer is cleared, since the bounds are
    // updated further down, once their suspension has been lifted.
    const bool segmentDragged = segmentDragLine != nullptr;
    segmentDragLine = nullptr;
    // With the band no longer active, this redraw wipes it off the canvas.
    repaintDragRect();
    if (view)
        object_notify(view, sym("enddrag"), nullptr);
    if (segmentDragged)
        doUpdateBounds();
    endCanvasPress();

    if (after == latch) {
        contextClickLatch = true;
    } else if (after == near) {
        int segment = 1;
        // A pending cord counts as having no line near it, so the state is reset rather than set
        // to the cord being made.
        PatchlineComponent *line = pendingLines.empty() ? getPatchLineForMouseEvent(event, segment) : nullptr;
        if (line) {
            updateMouseNearParameters(5, line, segment);
            for (size_t i = listeners.size(); i-- > 0;)
                listeners[i]->mouseUpOverLine(this);
        } else {
            updateMouseNearParameters(0, nullptr, 0);
        }
    }
}

// ---------------------------------------------------------------- new box, pinch

void PatcherComponent::showObjectPalette(const juce::MouseEvent &event)
{
    if (!patcher || !view)
        return;
    const juce::Point<int> at = event.getEventRelativeTo(worldComponent.get()).getPosition();
    double x = 0, y = 0;
    zoomController->componentPositionToCanvas(worldComponent.get(), at.x, at.y, x, y);
    // Snapping comes after the conversion because the grid is laid out in canvas coordinates, not
    // in screen pixels.
    if (view_flag(view, "gridsnap"))
        jpatcher_snappointtogrid(patcher, &x, &y);
    // The view's new object box takes (0, 0) as "the middle of the view";
    // a click there means the origin, so the box goes in at the point.
    patcherview_inserttextobj_autocomplete(view, 0, nullptr, 0, x, y);
}

bool PatcherComponent::mousePositionOnCanvas(double &x, double &y)
{
    // On false, x and y are left as the caller set them. That covers a hidden canvas and a pointer
    // outside the visible part.
    if (!patcher || !view || !viewport || !isShowing())
        return false;
    const juce::Point<int> screen = juce::Desktop::getMousePosition();
    if (!viewport->getScreenBounds().contains(screen))
        return false;
    const juce::Point<int> at = worldComponent->getLocalPoint(nullptr, screen);
    zoomController->componentPositionToCanvas(worldComponent.get(), at.x, at.y, x, y);
    if (view_flag(view, "gridsnap"))
        jpatcher_snappointtogrid(patcher, &x, &y);
    return true;
}

void PatcherComponent::mouseMagnify(const juce::MouseEvent &event, float scale)
{
    if (getLocked())
        return;
    double now = 0;
    clock_getftime(&now);
    // After a pause longer than 1500 on this clock a new pinch begins from the view's present
    // zoom. Within a pinch each scale multiplies the last result: from 1.0, two events of 1.1 give
    // 1.1 and then 1.21.
    const double base = (now - magnifyTime > 1500.0)
                            ? (view ? object_attr_getfloat(view, sym("zoomfactor")) : 1.0)
                            : magnifyZoom;
    const double z = double(scale) * base;
    // Values below 1.025 are requested as exactly 1.0, so the view settles at its normal size.
    magnifyRequestedZoom = z < 1.025 ? 1.0 : z;
    const juce::Point<int> at = event.getEventRelativeTo(worldComponent.get()).getPosition();
    double x = 0, y = 0;
    zoomController->componentPositionToCanvas(worldComponent.get(), at.x, at.y, x, y);
    patcherview_zoom_aroundpoint(view, magnifyRequestedZoom > 1.0, magnifyRequestedZoom, {x, y});
    // The unrounded value is kept so that small steps add up: 1.02 is shown as 1.0, but a second
    // 1.02 makes 1.0404, which is applied. Keeping the rounded value would hold a slow pinch at
    // 1.0.
    magnifyZoom = z;
    magnifyTime = now;
}

// ---------------------------------------------------------------- drag and drop

DragRecipient *PatcherComponent::getDragRecipient()
{
    // The recipient is made at first use and kept for the life of the canvas, so all drag and file
    // calls share one.
    if (!dragRecipient)
        dragRecipient = std::make_unique<CanvasDragRecipient>(*this);
    return dragRecipient.get();
}

bool PatcherComponent::isInterestedInDragSource(const SourceDetails &details)
{
    return getDragRecipient()->isInterestedInDragSource(details);
}

void PatcherComponent::itemDragEnter(const SourceDetails &details)
{
    getDragRecipient()->itemDragEnter(details);
    followDropBox(DragRecipient::getDrag(details.description), details.localPosition);
}

void PatcherComponent::itemDragMove(const SourceDetails &details)
{
    getDragRecipient()->itemDragMove(details);
    followDropBox(DragRecipient::getDrag(details.description), details.localPosition);
}

void PatcherComponent::itemDragExit(const SourceDetails &details)
{
    // The box under the pointer hears of the exit before the recipient does, while the drag still
    // belongs to this canvas.
    leaveDropBox(DragRecipient::getDrag(details.description));
    getDragRecipient()->itemDragExit(details);
    deleteAlignmentGuides();
}

void PatcherComponent::followDropBox(t_jdrag *drag, juce::Point<int> point)
{
    if (!drag || !patcher || !view)
        return;
    double x = 0, y = 0;
    zoomController->componentPositionToCanvas(this, point.x, point.y, x, y);
    long code = 0, index = 0;
    t_object *hit = nullptr;
    // A failed hit test, or one that finds nothing, counts as being over no box.
    if (jpatcher_hittest(patcher, view, &code, &hit, &index, x, y) != 0 || code == JBOX_HIT_NONE)
        hit = nullptr;
    // The old box is told that the drag has left before a new one hears that it has entered.
    if (hit != dropBox)
        leaveDropBox(drag);
    // Each receiver offers its own actions: the box's, or else the patcher's.
    // They are asked on every move, since the toolkit's own test of the
    // canvas between moves leaves the patcher's in the drag.
    jdrag_clearactions(drag);
    auto *d = reinterpret_cast<t_object *>(drag);
    // A box without the method, or one that answers zero, is treated as if the pointer were over
    // the patcher itself.
    if (hit && zgetfn(hit, sym("acceptsdrag")) && object_method(hit, sym("acceptsdrag"), d, view)) {
        // The box is asked on every move but hears "dragenter" once, when it becomes the target.
        if (hit != dropBox) {
            dropBox = hit;
            kiv::setDragTargetBox(drag, hit);
            object_method(hit, sym("dragenter"), d, view);
        }
        return;
    }
    // This covers a box that took the drag earlier and now refuses it. If the target was already
    // left above, dropBox is null and no second "dragexit" is sent.
    leaveDropBox(drag);
    if (zgetfn(patcher, sym("acceptsdrag")))
        object_method(patcher, sym("acceptsdrag"), d, view);
}

void PatcherComponent::leaveDropBox(t_jdrag *drag)
{
    // The member is cleared before the message goes out, so a call that comes back here during it
    // finds no target to leave twice.
    t_object *left = dropBox;
    dropBox = nullptr;
    kiv::setDragTargetBox(drag, nullptr);
    if (!left || !patcher)
        return;
    // The box may have gone while the pointer was over it.
    if (jpatcher_hasbox(patcher, left))
        object_method(left, sym("dragexit"), reinterpret_cast<t_object *>(drag), view);
}

void PatcherComponent::deleteAlignmentGuides()
{
    horizontalGuide.reset();
    verticalGuide.reset();
}

void PatcherComponent::itemSnapDragPosition(const SourceDetails &details, juce::Point<int> &position)
{
    t_jdrag *drag = DragRecipient::getDrag(details.description);
    // A dragged colour is not placed anywhere, so its position stays unsnapped and no guides are
    // touched.
    if (drag && jdrag_matchdragrole(drag, sym("color"), 0))
        return;
    // The guides of the last position go first, so none remain when the canvas is locked or
    // nothing is found this time.
    deleteAlignmentGuides();
    if (getLocked())
        return;
    double x = 0, y = 0;
    zoomController->componentPositionToCanvas(this, position.x, position.y, x, y);
    bool grid = false, objects = false;
    getEffectiveSnapSettings(grid, objects);
    if (objects) {
        // Each search moves only its own coordinate; the other is a copy.
        double sx = x, sy = y, ox = x, oy = y;
        t_object *bx = jpatcher_snappointtoobject(patcher, view, &sx, &oy, 0, nullptr, 3, 0, nullptr,
                                                  JPATCHER_EDGE_LEFT);
        t_object *by =
            jpatcher_snappointtoobject(patcher, view, &ox, &sy, 0, nullptr, 3, 0, nullptr, JPATCHER_EDGE_TOP);
        t_rect r;
        if (bx) {
            // x is replaced before the top edge is handled, so the horizontal guide starts from
            // the snapped point.
            x = sx;
            jbox_get_rect_for_view(bx, view, &r);
            verticalGuide = std::make_unique<AlignmentGuideComponent>(*this, t_pt{x, y}, t_pt{x, r.y});
        }
        if (by) {
            y = sy;
            jbox_get_rect_for_view(by, view, &r);
            horizontalGuide = std::make_unique<AlignmentGuideComponent>(*this, t_pt{x, y}, t_pt{r.x, y});
        }
        // The grid is used only when neither search found an object. If one did, the other
        // coordinate stays as it was, not snapped to the grid.
        if (!bx && !by && grid)
            jpatcher_snappointtogrid(patcher, &x, &y);
    } else if (grid) {
        jpatcher_snappointtogrid(patcher, &x, &y);
    }
    int px = 0, py = 0;
    // The caller works in component pixels, so the snapped canvas point is converted back before
    // it replaces the position.
    zoomController->canvasToComponentPosition(this, x, y, px, py);
    position = {px, py};
}

void PatcherComponent::itemDropped(const SourceDetails &details)
{
    // The toolkit's drag details carry no offset of the grab point.
    juce::Point<int> point = details.localPosition;
    itemSnapDragPosition(details, point);
    if (t_jdrag *drag = DragRecipient::getDrag(details.description)) {
        // The drag is also given the snapped point in screen coordinates, before any receiver
        // hears of the drop.
        const juce::Point<int> screen = localPointToGlobal(point);
        t_atom xy[2];
        atom_setfloat(xy, screen.x);
        atom_setfloat(xy + 1, screen.y);
        object_method_typed(reinterpret_cast<t_object *>(drag), sym("setglobalcoords"), 2, xy, nullptr);
    }
    double x = 0, y = 0;
    zoomController->componentPositionToCanvas(this, point.x, point.y, x, y);
    // Recipients expect canvas coordinates. Fractions are cut towards zero, so (12.9, -3.7)
    // becomes (12, -3).
    SourceDetails dropped(details.description, details.sourceComponent.get(),
                          juce::Point<int>(int(std::trunc(x)), int(std::trunc(y))));
    auto *c = reinterpret_cast<t_jpatchercontroller *>(controller);
    // The controller is bound to this view for the whole drop, whether a box or the patcher takes
    // it, and is unbound after both branches.
    if (c)
        jpatchercontroller_setpatcherview(c, view);
    t_jdrag *drag = DragRecipient::getDrag(details.description);
    // The pointer's own position is used here, not the snapped one, so the drop goes to the box
    // the user was pointing at.
    followDropBox(drag, details.localPosition);
    if (t_object *box = dropBox) {
        // The box runs its own action; it may free itself doing so, so it
        // is forgotten first and never touched after.
        dropBox = nullptr;
        jdrag_setlocation(drag, x, y);
        object_method(box, sym("dragdrop"), reinterpret_cast<t_object *>(drag), view);
        kiv::setDragTargetBox(drag, nullptr);
        // The box has taken the drop, so the patcher is told that the drag is over for it.
        if (zgetfn(patcher, sym("dragexit")))
            object_method(patcher, sym("dragexit"), reinterpret_cast<t_object *>(drag), view);
    } else {
        getDragRecipient()->itemDropped(dropped);
    }
    if (c)
        jpatchercontroller_setpatcherview(c, nullptr);
    deleteAlignmentGuides();
}

bool PatcherComponent::isInterestedInFileDrag(const juce::StringArray &files)
{
    return getDragRecipient()->isInterestedInFileDrag(files);
}

void PatcherComponent::filesDropped(const juce::StringArray &files, int x, int y)
{
    double cx = 0, cy = 0;
    zoomController->componentPositionToCanvas(this, x, y, cx, cy);
    // File drops are rounded to the nearest canvas unit, so 12.9 becomes 13, whereas a dropped
    // item's position is cut off.
    getDragRecipient()->filesDropped(files, int(std::lround(cx)), int(std::lround(cy)));
}

// ---------------------------------------------------------------- hints

juce::TooltipClient *PatcherComponent::getTooltipClientForHintObjectUnderMouse()
{
    if (!getLocked())
        return nullptr;
    const juce::Point<float> screen = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    const juce::Point<int> world = worldComponent->getLocalPoint(nullptr, screen).toInt();
    std::vector<juce::Component *> touched;
    // The ordinary boxes are searched before the background ones, and each list from its end, so
    // the first match found wins.
    for (StackedLayer *stack : {boxStack.get(), backgroundBoxStack.get()}) {
        touched.clear();
        stack->touching({world.x, world.y, 1, 1}, touched);
        for (size_t i = touched.size(); i-- > 0;) {
            auto *b = dynamic_cast<BoxComponent *>(touched[i]);
            if (!b || !b->isVisible())
                continue;
            const juce::Point<int> local = b->getLocalPoint(nullptr, screen).toInt();
            // The stack is asked with a one pixel square in world coordinates; this tests the
            // pointer again in the box's own coordinates, with the right and bottom edges
            // excluded.
            if (local.x < 0 || local.y < 0 || local.x >= b->getWidth() || local.y >= b->getHeight())
                continue;
            t_symbol *hint = jbox_get_hint(b->box);
            // A box that fails this test does not stop the search, so another box under the
            // pointer may still supply the hint.
            if (hint && hint != sym(""))
                return b;
        }
    }
    return nullptr;
}

juce::String PatcherComponent::getTooltip()
{
    juce::TooltipClient *client = getTooltipClientForHintObjectUnderMouse();
    return client ? client->getTooltip() : juce::String();
}

void PatcherComponent::updateTooltipBounds(const juce::String &, juce::Point<int>, juce::Rectangle<int>,
                                           juce::Rectangle<int> &)
{
    // The boxes place their hints where the tooltip window puts them; no
    // box moves them, so there is nothing to hand on.
}

int PatcherComponent::getDelayBeforeTipAppears()
{
    // The search returns boxes under their tooltip interface, so the cast recovers the box to read
    // its own delay. With no hint under the pointer the delay is 0.
    auto *b = dynamic_cast<BoxComponent *>(getTooltipClientForHintObjectUnderMouse());
    return b ? b->getDelayBeforeTipAppears() : 0;
}

// ---------------------------------------------------------------- the cord deleter

void PatcherComponent::makeDeleterDisappear(PatchlineDeleterComponent *deleter, PatchlineComponent *line)
{
    // The cord is read from the line component before anything is destroyed, so nothing below has
    // to go through it. The deleter goes first, then the cord; the caller must not use the deleter
    // after this.
    t_object *cord = line ? line->line : nullptr;
    delete deleter;
    if (cord)
        object_free(cord);
}
