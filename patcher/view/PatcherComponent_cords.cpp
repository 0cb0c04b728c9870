// Making patch cords from a port, moving a cord's end to another port,
// and the clicks and segment drags on existing cords; what the mouse is
// near and the listeners that hear of it.
//
// A cord being made already lives in the model with one loose end (the
// last point when it starts at an outlet, the first when it starts at an
// inlet). The canvas moves that end with the mouse, finds the port the cord
// would connect to, and finally completes the cord through the editing
// controller or throws it away.
#include "patcher/view/PatcherComponent.h"

#include "model/document/jpatcher_paste.h"
#include "model/editing/boxqueries.h"
#include "model/editing/geometry.h"
#include "model/patcher/jpatcher_traverse.h"
#include "model/periphery/jpatchline_probes.h"
#include "model/periphery/wiretap.h"
#include "model/undo/jpatcher_editops.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatchlineComponent.h"
#include "patcher/view/PatchlineDeleterComponent.h"
#include "patcher/view/PatchlineHandleComponent.h"
#include "ui/dataview/canvas_clue.h"
#include "ui/windows/has_display.h"
#include "ui/windows/keyboard.h"

#include "kiv_jpatchline.h"
#include "kiv_undo.h"

#include <cmath>

namespace
{

using Operation = void (PatcherComponentListener::*)(PatcherComponent *);

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The cast is unchecked, so the caller must already know that the object is a patch cord. It gives
// access to the struct's own fields, such as the outlet, the animation and the watchpoint numbers.
t_jpatchline *jl(t_object *line)
{
    return reinterpret_cast<t_jpatchline *>(line);
}

t_jpatchercontroller *controller_of(t_object *c)
{
    return reinterpret_cast<t_jpatchercontroller *>(c);
}

// The kernel's pop-up click: the right button or Control (Super here).
bool is_contextual(const juce::ModifierKeys &mods)
{
    return (kiv_modifiers_from_juce_modifier_keys(mods, 0) & ePopupMenu) != 0;
}

// What the listeners hear when the pointer comes to or leaves a target of
// a kind: 1 box, 2 inlet, 3 outlet, 5 cord, 6 cord of a locked view.
struct TargetReports {
    Operation enter, exit;
};

// A kind without a case gives two null pointers. updateMouseNearParameters tests for that before
// it notifies, so such a target changes the near state without telling the listeners anything.
TargetReports reports_of(long kind)
{
    using L = PatcherComponentListener;
    switch (kind) {
    case 1:
        return {&L::mouseEnterBox, &L::mouseExitBox};
    case 2:
        return {&L::mouseEnterInletArea, &L::mouseExitInletArea};
    case 3:
        return {&L::mouseEnterOutletArea, &L::mouseExitOutletArea};
    case 5:
        return {&L::mouseEnterLine, &L::mouseExitLine};
    case 6:
        return {&L::mouseEnterLineLocked, &L::mouseExitLineLocked};
    default:
        return {nullptr, nullptr};
    }
}

// The x distance between the first two inlets (outlets) of a box, the
// spacing that cords dragged together keep between their ends.
double port_spacing(t_object *box, t_object *view, bool inlets, double fallback)
{
    t_rect a{0, 0, 0, 0}, b{0, 0, 0, 0};
    if (jbox_ioplacement(box, view, 0, &a, nullptr, inlets ? 0 : 1) != 0 ||
        jbox_ioplacement(box, view, 1, &b, nullptr, inlets ? 0 : 1) != 0)
        return fallback;
    return b.x - a.x;
}

// A handle being pressed stays where the user holds it.
bool pressed(juce::Component *c)
{
    if (auto *h = dynamic_cast<PatchlineHandleComponent *>(c))
        return h->isButtonDown();
    return kiv::desktopExists() && c->isMouseButtonDown(true);
}

// The result is a flat list of x and y in turn, first corner first. It is empty for a cord without
// corners or when the attribute can't be read.
std::vector<double> midpoints_of(t_object *line)
{
    std::vector<double> out;
    long ac = 0;
    t_atom *av = nullptr;
    if (object_attr_getvalueof(line, sym("midpoints"), &ac, &av) == 0 && av)
        for (long i = 0; i < ac; i++)
            out.push_back(atom_getfloat(av + i));
    // The attribute call allocates the atoms when it is handed a null pointer, so they belong to
    // this function and are released once copied.
    if (av)
        sysmem_freeptr(av);
    return out;
}

} // namespace

// ---------------------------------------------------------------- listeners and the near state

void PatcherComponent::notifyListeners(void (PatcherComponentListener::*operation)(PatcherComponent *))
{
    for (size_t i = listeners.size(); i-- > 0;)
        (listeners[i].get()->*operation)(this);
}

// Takes the target as the triple of kind, component and index. Any difference counts as a new
// target: going from inlet 0 to inlet 1 of the same box sends an exit and then an enter, while
// repeating the same triple sends nothing.
void PatcherComponent::updateMouseNearParameters(long kind, juce::Component *component, long index)
{
    if (kind == nearKind && component == nearComponent && index == nearIndex)
        return;
    // The exit goes out while the fields still describe the old target, and the enter only after
    // they describe the new one, so a listener that reads the near state sees the target it is
    // being told about.
    if (Operation op = reports_of(nearKind).exit)
        notifyListeners(op);
    nearKind = kind;
    nearComponent = component;
    nearIndex = index;
    if (Operation op = reports_of(kind).enter)
        notifyListeners(op);
}

// A box the pointer comes to, locked or not, shows its annotation in the
// clue window as the user's text, else the digest of its object's class;
// leaving it clears what it showed.
void PatcherComponent::showBoxClue(BoxComponent *component)
{
    t_object *box = component ? component->box : nullptr;
    if (box == clueBox)
        return;
    const bool had = clueBox != nullptr;
    clueBox = box;
    if (!box) {
        if (had)
            canvasclue_clear();
        return;
    }
    t_symbol *annotation = object_attr_getsym(box, gensym("annotation"));
    t_object *o = jbox_get_object(box);
    // A box with no object behind it is named by the box's own class instead.
    const char *classname = o ? object_classname(o)->name : jbox_get_kivclass(box)->name;
    if (annotation && annotation->name[0])
        canvasclue_write(juce::String::fromUTF8(classname), juce::String::fromUTF8(annotation->name), 1);
    else
        canvasclue_writedigest(o, classname);
}

// Null when no handle is active, so callers have to test the result.
PatchlineHandleComponent *PatcherComponent::getActivePatchlineHandleComponent() const
{
    return activeHandle.getComponent();
}

void PatcherComponent::setActivePatchlineHandleComponent(PatchlineHandleComponent *handle)
{
    activeHandle = handle;
}

// The cast also gives null when the near component is a box or when there is none, so this doubles
// as the test for being over a cord.
PatchlineComponent *PatcherComponent::getMouseNearLine() const
{
    return dynamic_cast<PatchlineComponent *>(nearComponent);
}

// An event without a component is taken to be in world coordinates already. Otherwise the position
// is relative to the component that received it and has to be converted.
juce::Point<int> PatcherComponent::eventToWorld(const juce::MouseEvent &event) const
{
    if (!event.eventComponent)
        return event.getPosition();
    return worldComponent->getLocalPoint(event.eventComponent, event.getPosition());
}

juce::Point<double> PatcherComponent::worldToCanvas(juce::Point<int> world) const
{
    double x = 0, y = 0;
    zoomController->componentPositionToCanvas(worldComponent.get(), world.x, world.y, x, y);
    return {x, y};
}

// Keeps the latest ten positions, newest at the front, in canvas units. getMouseDragLine relies on
// that order and that unit.
void PatcherComponent::addMousePositionToHistory(const juce::MouseEvent &event)
{
    const juce::Point<double> p = worldToCanvas(eventToWorld(event));
    mouseHistory.insert(mouseHistory.begin(), p.toFloat());
    if (mouseHistory.size() > 10)
        mouseHistory.pop_back();
}

// ---------------------------------------------------------------- making a cord

t_object *PatcherComponent::startConnecting(BoxComponent *box, long index, bool fromOutlet)
{
    if (!box || index < 0 || index >= (fromOutlet ? jbox_numoutlets(box->box) : jbox_numinlets(box->box)))
        return nullptr;
    // The loose end has no box: the empty name stands for it.
    t_atom av[5];
    atom_setobj(av, patcher);
    atom_setsym(av + 1, sym(""));
    atom_setlong(av + 2, -1);
    atom_setsym(av + 3, sym(""));
    atom_setlong(av + 4, -1);
    // The five atoms are the patcher, the outlet's box and number, then the inlet's box and
    // number. Starting from outlet 2 fills the first pair with the box and 2 and leaves the second
    // as the empty name and -1.
    t_atom *end = fromOutlet ? av + 1 : av + 3;
    atom_setobj(end, box->box);
    atom_setlong(end + 1, index);
    // The calls below read this flag to tell which end of the cord is loose, so it must be set
    // before them.
    connectingFromOutlet = fromOutlet;
    auto *line = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("jpatchline"), 5, av));
    if (!line)
        return nullptr;
    pendingLines.push_back(line);
    notifyListeners(&PatcherComponentListener::mouseConnectBegin);
    jpatchline_set_straightthresh(line, segmentedConnection ? 5.0 : 0.0);
    // The cord shows at once, not after the model's next pass.
    jpatcher_flushnotifications(patcher);
    // Where the pointer is now; without a desktop, where it was last seen.
    juce::Point<int> at = lastDragPosition;
    if (kiv::desktopExists())
        at = worldComponent->getLocalPoint(nullptr, juce::Desktop::getMousePosition());
    // The loose point has to be inserted first, because updatePendingLinesEndpoint only moves a
    // point that exists, and it picks the same index, -1 or 0.
    insertPendingLineEndpoint(line, at);
    updatePendingLinesEndpoint(at);
    return line;
}

void PatcherComponent::insertPendingLineEndpoint(t_object *line, juce::Point<int> world)
{
    if (!line)
        return;
    const juce::Point<double> p = worldToCanvas(world);
    jpatchline_insertsegment(jl(line), connectingFromOutlet ? -1 : 0, p.x, p.y);
}

// Moves the loose end of every pending cord to the pointer, spread out by port when a group is
// being moved, and then looks for the port they would connect to. Does nothing when no cord is
// pending.
void PatcherComponent::updatePendingLinesEndpoint(juce::Point<int> world)
{
    if (pendingLines.empty())
        return;
    const juce::Point<double> p = worldToCanvas(world);
    for (t_object *line : pendingLines) {
        // The spacing comes from the box near the pointer, or from the box the cords were taken
        // off while no other is near. Without either, the last spacing stands.
        t_object *spacer = reconnectBox;
        if (auto *b = dynamic_cast<BoxComponent *>(nearComponent))
            spacer = b->box;
        if (spacer) {
            if (connectingFromOutlet && jbox_numinlets(spacer) > 1)
                portSpacing = port_spacing(spacer, view, true, portSpacing);
            else if (jbox_numoutlets(spacer) < 2)
                portSpacing = 40;
            else
                portSpacing = port_spacing(spacer, view, false, portSpacing);
        }
        // The cord whose end was grabbed sits at the pointer and the others beside it. If port 1
        // was grabbed, a cord from port 3 with a spacing of 20 lies at (3 - 1) * 20 = 40 to the
        // right, and one from port 0 lies 20 to the left. A newly made cord has no former port and
        // gets no offset.
        const double offset =
            reconnecting ? double(formerPortIndex[line] - reconnectIndex) * portSpacing : 0.0;
        jpatchline_setmidpoint(jl(line), connectingFromOutlet ? -1 : 0, p.x + offset, p.y);
        if (replaceOriginals) {
            t_atom a, rv;
            atom_setlong(&a, 1);
            object_method_typed(line, sym("straighten"), 1, &a, &rv);
        }
    }
    // The search uses the pointer itself, without any cord's offset; the other cords' ports are
    // worked out from the port found there.
    updateHighlightedInletOrOutlet(p.x, p.y);
}

bool PatcherComponent::getMouseDragLine(juce::Line<float> &line)
{
    if (mouseHistory.size() < 2)
        return false;
    const juce::Point<float> n = mouseHistory.front(), o = mouseHistory.back();
    const juce::Point<float> d = n - o;
    const float length2 = d.x * d.x + d.y * d.y;
    if (length2 < 16.0f)
        return false;
    line = {n, n + d * (200.0f / std::sqrt(length2))};
    return true;
}

// Finds the port that the pending cords would connect to at this point and records it as the near
// state, which finishPendingLine later reads. The patcher's boxes are narrowed step by step in one
// array, with n as the count still valid; then the nearest port is taken and checked against each
// cord.
void PatcherComponent::updateHighlightedInletOrOutlet(double x, double y)
{
    if (pendingLines.empty())
        return;
    t_object *first = pendingLines.front();
    t_object *source = jpatchline_get_box1(first), *destination = jpatchline_get_box2(first);
    // The loose end has no box, so a first cord with a source box is looking for an inlet, and one
    // without is looking for an outlet. The whole group is treated as having the same loose side.
    const bool wantInlet = source != nullptr;
    t_object *fixed = wantInlet ? source : destination;
    if (!fixed)
        return;
    long hitKind = 0, hitIndex = -1;
    t_object *hitBox = nullptr;
    jpatcher_hittest(patcher, view, &hitKind, &hitBox, &hitIndex, x, y);
    // Over the box the cord starts from, the box itself becomes the target and not a port, so
    // letting go here connects nothing.
    if (hitBox == fixed) {
        updateMouseNearParameters(1, boxComponentFromBox(fixed), 0);
        return;
    }
    // The fixed boxes of all pending cords are collected, not just the first one's. With cords
    // from two boxes dragged together, neither box can become the target.
    std::vector<t_atom> fixedEnds;
    for (t_object *line : pendingLines)
        if (t_object *b = wantInlet ? jpatchline_get_box1(line) : jpatchline_get_box2(line)) {
            t_atom a;
            atom_setobj(&a, b);
            fixedEnds.push_back(a);
        }

    t_object *found = nullptr;
    long foundIndex = -1;
    long count = 0;
    t_atom *boxes = nullptr;
    if (jpatcher_getboxes(patcher, &count, &boxes) == 0 && boxes) {
        t_atom_long n = count;
        // A segmented cord has to be led right onto a box, within one unit of the pointer.
        // Otherwise boxes up to 100 units away on either side count: at (300, 150) the square runs
        // from 200 to 400 across and from 50 to 250 down.
        t_rect search = segmentedConnection ? t_rect{x - 1, y - 1, 2, 2} : t_rect{x - 100, y - 100, 200, 200};
        jpatcher_rectintersectsboxrect(patcher, &search, sym("patching_rect"), &n, boxes);

        // Moving fast, only what lies ahead counts: a cone around the
        // direction of motion, wider sideways than up and down.
        juce::Line<float> motion;
        if (n > 0 && getMouseDragLine(motion)) {
            const double dx = motion.getEndX() - motion.getStartX(),
                         dy = motion.getEndY() - motion.getStartY();
            const double back = 30.0 * dy * dy / 40000.0 + 50.0 * dx * dx / 40000.0;
            const double ux = dx / 200.0, uy = dy / 200.0;
            const double sx = motion.getStartX() - ux * back, sy = motion.getStartY() - uy * back;
            const double fx = sx + ux * 200.0, fy = sy + uy * 200.0;
            const double bx = sx + ux * 20.0, by = sy + uy * 20.0;
            // Two rays leave the tip through points 20 units forward and 200 to either side.
            // Moving straight down from (0, 0), the tip is (0, -30), the ray points are (-200,
            // -10) and (200, -10), and the far point on the axis is (0, 170).
            const double p1x = bx - uy * 200.0, p1y = by + ux * 200.0;
            const double p2x = bx + uy * 200.0, p2y = by - ux * 200.0;
            if (wantInlet)
                jpatcher_hasconnectableinletbetweenlines(patcher, source, view,
                                                         long(jpatchline_get_outletnum(first)), &n, boxes, fx,
                                                         fy, sx, sy, p1x, p1y, sx, sy, p2x, p2y);
            else
                jpatcher_hasconnectableoutletbetweenlines(patcher, destination, view,
                                                          long(jpatchline_get_inletnum(first)), &n, boxes, fx,
                                                          fy, sx, sy, p1x, p1y, sx, sy, p2x, p2y);
        }

        if (n > 0) {
            // This call takes a pointer to long while the others take a pointer to t_atom_long, so
            // the count goes through a copy and back.
            long listed = long(n);
            jpatcher_excludeboxes(patcher, long(fixedEnds.size()), fixedEnds.data(), &listed, boxes);
            n = listed;
            if (object_attr_getlong(patcher, sym("bglocked"))) {
                t_atom zero;
                atom_setlong(&zero, 0);
                jpatcher_queryattr(patcher, sym("background"), 0, 0, 1, &zero, &n, boxes);
            }
            // The same array is filtered once for each cord, so a box that is left can take every
            // one of them.
            for (t_object *line : pendingLines) {
                if (wantInlet)
                    jpatcher_outletcanconnect(patcher, jpatchline_get_box1(line),
                                              jpatchline_get_outletnum(line), &n, boxes);
                else
                    jpatcher_inletcanconnect(patcher, jpatchline_get_box2(line),
                                             jpatchline_get_inletnum(line), &n, boxes);
            }
        }

        if (n > 0) {
            // Only boxes on the pointer's side of the fixed box's edge; the
            // box right under the pointer is never lost by that.
            bool hitWasCandidate = false;
            // Noted before the vertical filter runs, so that the box under the pointer is put back
            // only if it had passed the earlier filters.
            for (t_atom_long i = 0; i < n; i++)
                hitWasCandidate = hitWasCandidate || (hitBox && atom_getobj(boxes + i) == hitBox);
            t_rect r{0, 0, 0, 0};
            jbox_get_rect_for_view(fixed, view, &r);
            // The edge is the bottom of the box when looking for an inlet and the top when looking
            // for an outlet. For a box at y 100 with height 22, an inlet search uses 122, and a
            // pointer at y 130 is below it.
            const double edge = wantInlet ? r.y + r.height : r.y;
            jpatcher_boxverticalposition(patcher, y < edge, wantInlet, &n, boxes, edge);
            bool hitKept = false;
            for (t_atom_long i = 0; i < n; i++)
                hitKept = hitKept || atom_getobj(boxes + i) == hitBox;
            // There is room for this entry, because the box was in the array before the filter
            // took it out. The count may go from 0 back to 1 here, which is why n is tested again
            // below.
            if (hitWasCandidate && !hitKept)
                atom_setobj(boxes + n++, hitBox);
        }

        if (n > 0) {
            if (wantInlet)
                jpatcher_nearestinlet(patcher, view, n, boxes, &found, &foundIndex, x, y);
            else
                jpatcher_nearestoutlet(patcher, view, n, boxes, &found, &foundIndex, x, y);
            // Every cord must reach its own port of the found box.
            for (t_object *line : pendingLines) {
                if (!found)
                    break;
                // Cords moved together keep their distance in ports. If inlet 1 was grabbed and
                // inlet 0 is found, a second cord from inlet 0 would need port -1, so the whole
                // find is dropped.
                const long port = foundIndex + (reconnecting ? formerPortIndex[line] - reconnectIndex : 0);
                const bool ok =
                    port >= 0 &&
                    (wantInlet ? jbox_outletcanconnecttoinlet(found, jpatchline_get_box1(line),
                                                              jpatchline_get_outletnum(line), port)
                               : jbox_outletcanconnecttoinlet(jpatchline_get_box2(line), found, port,
                                                              jpatchline_get_inletnum(line)));
                if (!ok)
                    found = nullptr;
            }
        }
        sysmem_freeptr(boxes);
    }
    // When no port is found the hit kind is reported without a component. finishPendingLine then
    // has no target box, even if the kind says the pointer is on an inlet or outlet.
    if (found)
        updateMouseNearParameters(wantInlet ? 2 : 3, boxComponentFromBox(found), foundIndex);
    else
        updateMouseNearParameters(hitKind, nullptr, hitIndex);
}

// Connects the pending cords to the near port, or drops them when there is none, and closes the
// undo step. With Shift held over a valid port, a new cord is started from the same fixed end, so
// that one port can be wired to several boxes in a row.
void PatcherComponent::finishPendingLine(const juce::MouseEvent &event)
{
    pressHadEffect = true;
    bool throughController = true;
    t_jpatchercontroller *ctl = controller_of(controller);
    t_dictionary *formatting = nullptr;
    t_object *restartBox = nullptr;
    long restartIndex = -1;
    const bool restartFromOutlet = connectingFromOutlet;
    bool restart = false;
    int made = 0;
    std::vector<t_object *> failed;
    auto *target = dynamic_cast<BoxComponent *>(nearComponent);
    if ((nearKind == 2 || nearKind == 3) && target && !pendingLines.empty()) {
        // Dropped back where it was: the cord is as it was and no step is
        // recorded.
        if (replaceOriginals && activeHandle && target->box == reconnectBox && nearIndex == reconnectIndex) {
            throughController = false;
            if (transactionOpen) {
                // Clearing transactionOpen after the cancel keeps abandonPendingLine from closing
                // the same transaction a second time.
                jpatchercontroller_canceltransaction(ctl, 0);
                transactionOpen = false;
            }
        }
        if (event.mods.isShiftDown()) {
            // The fixed end and the formatting are read now, because the loop below takes the
            // first cord off the list.
            t_object *first = pendingLines.front();
            restartBox = connectingFromOutlet ? jpatchline_get_box1(first) : jpatchline_get_box2(first);
            restartIndex =
                connectingFromOutlet ? jpatchline_get_outletnum(first) : jpatchline_get_inletnum(first);
            if (restartBox && restartIndex >= 0) {
                formatting = jpatchline_getformatting(jl(first));
                restart = true;
            }
        }
        while (!pendingLines.empty()) {
            t_object *line = pendingLines.front();
            // The same sum as in updateHighlightedInletOrOutlet: if inlet 1 was grabbed and
            // dropped on inlet 2, a cord that was in inlet 3 goes to inlet 4.
            const long port = nearIndex + (reconnecting ? formerPortIndex[line] - reconnectIndex : 0);
            if (!restart)
                if (PatchlineComponent *c = lineComponentFromLine(line))
                    selectedLines.addToSelection(c);
            long err = 0;
            if (throughController) {
                err = long(jpatchercontroller_completeconnection(ctl, line, target->box, port));
            } else {
                err = long(jpatchline_completeconnection(jl(line), target->box, port));
                if (err == 0 && jl(line)->outlet)
                    outlet_notify(jl(line)->outlet);
            }
            // The cord leaves the list whether or not it connected, which is what ends the loop.
            // Refused ones are kept in failed.
            pendingLines.erase(pendingLines.begin());
            if (err == 0)
                made++;
            else
                failed.push_back(line);
        }
    }
    // With nothing connected, a move amounts to removing the cords, so the open step is renamed to
    // say so before it is ended.
    if (made == 0 && throughController && transactionOpen)
        jpatchercontroller_renametransaction_localized(ctl, sym("removeline"));
    // A cord the model refused is not left half made: it goes with the rest.
    pendingLines.insert(pendingLines.begin(), failed.begin(), failed.end());
    // Needed after success as well: with the list empty it still tells the listeners that
    // connecting has ended, closes the transaction and resets the state of the move. The restart
    // has to come after it, or the new cord would be thrown away with the rest and
    // connectionContinues cleared.
    abandonPendingLine(false);
    if (restart) {
        if (t_object *line =
                startConnecting(boxComponentFromBox(restartBox), restartIndex, restartFromOutlet))
            if (formatting)
                jpatchline_applyformatting(jl(line), formatting);
        connectionContinues = true;
    }
    if (formatting)
        object_free(formatting);
}

// Throws away the cords still pending and returns the canvas to its state before connecting. An
// immediate call skips the animation; otherwise the cords take 125 milliseconds to go, or 2000
// with Shift held.
void PatcherComponent::abandonPendingLine(bool immediate)
{
    pressHadEffect = true;
    // Remembered before the loop empties the list, since the choice between cancelling and ending
    // the transaction depends on it.
    const bool had = !pendingLines.empty();
    const long ms = immediate ? 0 : juce::ModifierKeys::currentModifiers.isShiftDown() ? 2000 : 125;
    while (!pendingLines.empty()) {
        t_object *line = pendingLines.front();
        pendingLines.erase(pendingLines.begin());
        jpatchline_free_animated(jl(line), ms);
        // Without an animation to end it, the cord goes at once.
        if (ms > 0 && !jl(line)->animation)
            object_free(line);
    }
    notifyListeners(&PatcherComponentListener::mouseConnectEnd);
    if (transactionOpen) {
        t_jpatchercontroller *ctl = controller_of(controller);
        jpatchercontroller_setpatcherview(ctl, view);
        // Breaking off a move at once cancels the transaction, so no step is recorded for it. In
        // the other cases the transaction is ended as a step. The controller has the view set only
        // around these calls.
        if (had && replaceOriginals && immediate)
            jpatchercontroller_canceltransaction(ctl, 1);
        else
            jpatchercontroller_endtransaction(ctl);
        jpatchercontroller_setpatcherview(ctl, nullptr);
        transactionOpen = false;
    }
    for (int i = 0; i < hideWhenDraggingLayer->getNumChildComponents(); i++) {
        juce::Component *c = hideWhenDraggingLayer->getChildComponent(i);
        if (!pressed(c))
            c->setVisible(true);
    }
    reconnecting = replaceOriginals = connectionContinues = false;
    reconnectBox = nullptr;
    portSpacing = 0;
    // The map is keyed by the address of the cord. An entry left behind could be matched by a
    // later cord created at the same address.
    formerPortIndex.clear();
}

// ---------------------------------------------------------------- moving a cord's end

void PatcherComponent::handleDragConnection(const juce::MouseEvent &event)
{
    if (reconnecting)
        return;
    PatchlineHandleComponent *handle = activeHandle.getComponent();
    // While a cord end is dragged what hides while dragging hides, but for
    // what the user holds.
    for (int i = 0; i < hideWhenDraggingLayer->getNumChildComponents(); i++) {
        juce::Component *c = hideWhenDraggingLayer->getChildComponent(i);
        if (!pressed(c))
            c->setVisible(false);
    }
    if (!handle || !dynamic_cast<PatchlineComponent *>(nearComponent))
        return;
    t_jpatchercontroller *ctl = controller_of(controller);
    const bool onOutletSide = handle->getIsOnOutletSide();
    // Set before any cord is made, because startConnecting already places the cord and reads this
    // state.
    reconnecting = true;
    replaceOriginals = !event.mods.isAltDown();
    portSpacing = 0;
    segmentedConnection = false;
    if (!transactionOpen) {
        jpatchercontroller_begintransaction_localized(ctl,
                                                      sym(replaceOriginals ? "movelines" : "dupconnection"));
        transactionOpen = true;
    }
    reconnectBox = handle->getBox();
    reconnectIndex = int(handle->getIndex());
    const juce::Point<double> mouse = worldToCanvas(eventToWorld(event));

    // A copy of the selection, as the loop below selects and deselects cords while it runs.
    std::vector<PatchlineComponent *> chosen;
    for (SelectableComponent *s : selectedLines.getItemArray())
        if (auto *c = dynamic_cast<PatchlineComponent *>(s))
            chosen.push_back(c);
    std::vector<t_atom> removal;
    for (PatchlineComponent *c : chosen) {
        // Only cords that share the grabbed end's box take part. If the inlet end at a box is
        // dragged, selected cords into that box follow, whatever their inlet, and those into other
        // boxes stay.
        t_object *line = c->line;
        if ((onOutletSide ? jpatchline_get_box1(line) : jpatchline_get_box2(line)) != reconnectBox)
            continue;
        t_object *fixedBox = onOutletSide ? jpatchline_get_box2(line) : jpatchline_get_box1(line);
        const long fixedIndex = onOutletSide ? jpatchline_get_inletnum(line) : jpatchline_get_outletnum(line);
        const long movingIndex =
            onOutletSide ? jpatchline_get_outletnum(line) : jpatchline_get_inletnum(line);
        t_symbol *type = jpatchline_gettype(jl(line));
        std::vector<double> points;
        t_atom_long watchId = 0, watchFlags = 0;
        if (replaceOriginals) {
            // Corners and watchpoint are carried over only for a move. A cord copied with Alt
            // starts without them, and its original is not listed for removal.
            points = midpoints_of(line);
            watchId = jl(line)->watchpoint_id;
            watchFlags = jl(line)->watchpoint_flags;
            t_atom a;
            atom_setobj(&a, line);
            removal.push_back(a);
        } else {
            deselectAll(2);
        }
        t_dictionary *formatting = jpatchline_getformatting(jl(line));
        // The new cord starts at the end that stays put, so dragging the outlet side means
        // starting from the inlet, hence the negation.
        if (t_object *made = startConnecting(boxComponentFromBox(fixedBox), fixedIndex, !onOutletSide)) {
            formerPortIndex[made] = movingIndex;
            if (PatchlineComponent *mc = lineComponentFromLine(made)) {
                // The handle under the mouse passes to the new cord that stands for the grabbed
                // port, so the drag goes on when the old cord is removed.
                if (movingIndex == reconnectIndex)
                    mc->movePatchlineHandleComponentToThisLine(handle);
                selectedLines.addToSelection(mc);
            }
            object_attr_setsym(made, sym("defpaintmethod"), type);
            // The list set here replaces the single loose point that startConnecting made. With an
            // old corner at (50, 60) and the mouse at (10, 20), dragging the outlet side gives 10,
            // 20, 50, 60. A cord without corners skips this and keeps its loose point.
            if (!points.empty()) {
                // The old corners, with the moving end at the mouse.
                if (onOutletSide)
                    points.insert(points.begin(), {mouse.x, mouse.y});
                else
                    points.insert(points.end(), {mouse.x, mouse.y});
                std::vector<t_atom> av(points.size());
                for (size_t i = 0; i < points.size(); i++)
                    atom_setfloat(&av[i], points[i]);
                object_attr_setvalueof(made, sym("midpoints"), long(av.size()), av.data());
            }
            if (formatting)
                jpatchline_applyformatting(jl(made), formatting);
            if (watchId || watchFlags)
                object_method(made, sym("addwiretap"), reinterpret_cast<void *>(watchId),
                              reinterpret_cast<void *>(watchFlags));
        }
        if (formatting)
            object_free(formatting);
    }
    // The originals go only after the loop, which still reads their ends, formatting and
    // watchpoints through the components in chosen.
    if (!removal.empty())
        jpatchercontroller_removelines(ctl, long(removal.size()), removal.data());
    // startConnecting placed each cord before its former port was recorded, so the offsets were
    // worked out as if it were port 0. This pass sets them from the recorded ports.
    updatePendingLinesEndpoint(eventToWorld(event));
}

// ---------------------------------------------------------------- existing cords

PatchlineComponent *PatcherComponent::getPatchLineForMouseEvent(const juce::MouseEvent &event, int &segment)
{
    if (PatchlineHandleComponent *h = activeHandle.getComponent())
        return &h->getLineComponent();
    if (!patchCordLayer->isVisible())
        return nullptr;
    const juce::Point<int> world = eventToWorld(event);
    auto hit = [&](PatchlineComponent *c) {
        if (!c->isVisible() || !c->getParentComponent())
            return false;
        const juce::Point<int> p = c->getParentComponent()->getLocalPoint(worldComponent.get(), world);
        const int side = c->hitSide();
        long index = segment;
        // The pointer counts as a square centred on it, so a thin cord can be hit without being
        // exactly on it. With a side of 6, a pointer at (100, 100) tests from 97 to 103 both ways.
        if (!c->intersects({p.x - side / 2, p.y - side / 2, side, side}, &index))
            return false;
        segment = int(index);
        return true;
    };
    // Selected cords are tried first, so that where cords overlap the click stays with the
    // selection.
    for (SelectableComponent *s : selectedLines.getItemArray())
        if (auto *c = dynamic_cast<PatchlineComponent *>(s); c && hit(c))
            return c;
    for (auto &[order, c] : lineComponents)
        if (hit(c.get()))
            return c.get();
    return nullptr;
}

// Handles a press on a cord: Command removes a segment, Shift adds to the selection, a plain press
// selects and may start a segment drag, and a contextual press opens the cord's menu.
void PatcherComponent::handleClickOnPatchline(const juce::MouseEvent &event, PatchlineComponent *line,
                                              int segment)
{
    if (!line)
        return;
    pressKind = 5;
    pressModifiers = event.mods;
    pressedComponent = line;
    notifyListeners(&PatcherComponentListener::mouseDownOverLine);
    // The segment is passed on less one, so segment 1 becomes index 0. Segment 0 has no such index
    // and falls through to the ordinary click.
    if (event.mods.isCommandDown() && segment > 0) {
        jpatchercontroller_removesegment(controller_of(controller), line->line, segment - 1);
        return;
    }
    const bool contextual = is_contextual(event.mods);
    if (event.mods.isShiftDown()) {
        if (!selectedLines.isSelected(line)) {
            selectedLines.addToSelection(line);
            lineClickSelected = true;
        }
        if (!(selectedLines.getNumSelected() > 0 && contextual))
            return;
    } else {
        // Pressing a cord that is already selected leaves the selection alone, so a group is not
        // lost by clicking one of its members.
        if (!selectedLines.isSelected(line)) {
            deselectAll(2);
            deselectAll(1);
            selectedLines.addToSelection(line);
        }
        if (!contextual) {
            // The first and last segments are tied to ports and can't be moved by themselves. With
            // 3 midpoints the cord has segments 0 to 3, and only 1 and 2 can be dragged.
            if (segment > 0 && segment < jpatchline_get_nummidpoints(line->line)) {
                segmentDragLine = line;
                segmentDragIndex = segment;
                if (!transactionOpen) {
                    jpatchercontroller_begintransaction_localized(controller_of(controller),
                                                                  sym("movesegment"));
                    transactionOpen = true;
                }
                firstSegmentStep = true;
            }
            return;
        }
    }
    contextClickLatch = !contextClickLatch;
    if (contextual)
        lineContextualMenu(event);
}

void PatcherComponent::handleDragPatchline(const juce::MouseEvent &event)
{
    if (!segmentDragLine)
        return;
    boundsUpdateSuspended = true;
    const juce::Point<int> world = eventToWorld(event);
    // Both positions are converted before subtracting, so the step is in canvas units whatever the
    // zoom. If two world pixels make one canvas unit, a drag of 20 pixels moves the segment by 10.
    const juce::Point<double> d = worldToCanvas(world) - worldToCanvas(lastDragPosition);
    jpatchercontroller_movesegment(controller_of(controller), segmentDragLine->line, firstSegmentStep ? 1 : 0,
                                   segmentDragIndex, d.x, d.y);
    firstSegmentStep = false;
    // The steps are relative, so the start has to follow the mouse, or the next call would add
    // this movement again.
    lastDragPosition = world;
    addMousePositionToHistory(event);
}

// Shows a deleter for the cord under the mouse. Off every cord it returns early and leaves a
// deleter that is already showing in place.
void PatcherComponent::lockedLineEditMouseMove(const juce::MouseEvent &event)
{
    int segment = 0;
    PatchlineComponent *line = getPatchLineForMouseEvent(event, segment);
    if (!line)
        return;
    // One deleter at a time: moving over the same cord keeps it.
    if (auto *shown = dynamic_cast<PatchlineDeleterComponent *>(lineDeleter.getComponent())) {
        if (shown->line.getComponent() == line)
            return;
        delete shown;
    }
    // The deleter is given a position relative to this component, not one in world coordinates
    // like those used for hit testing.
    const juce::Point<int> at = event.getEventRelativeTo(this).getPosition();
    lineDeleter = new PatchlineDeleterComponent(*this, line, at.x, at.y);
}

// The cord's own menu: its watchpoint added or removed, and the window that
// lists every watchpoint (the console's, found through the symbol it
// publishes itself under).
void PatcherComponent::lineContextualMenu(const juce::MouseEvent &)
{
    // The menu answers later, when the cord may already be deleted. The safe pointer then reads as
    // null, and the callback tests it again before use.
    juce::Component::SafePointer<PatchlineComponent> cord(
        dynamic_cast<PatchlineComponent *>(pressedComponent.getComponent()));
    if (!cord || !cord->line || !kiv::canShowWindows())
        return;
    const bool watched = jpatchline_get_wiretap(cord->line) != nullptr;
    // The symbol carries a function pointer. When nothing is published there it is null, and the
    // menu item is shown disabled.
    auto *show =
        reinterpret_cast<t_object *(*)()>(reinterpret_cast<void *>(sym("tapcontroller_show")->thing));
    juce::PopupMenu menu;
    menu.addItem(1, juce::translate(watched ? "Remove Watchpoint" : "Add Watchpoint"));
    menu.addItem(2, juce::translate("Show Watchpoints"), show != nullptr);
    // The watched state is captured when the menu opens, so the choice does what its text said.
    // Dismissing the menu gives 0 and changes nothing.
    menu.showMenuAsync(juce::PopupMenu::Options(), [cord, watched, show](int chosen) {
        if (chosen == 2 && show) {
            show();
            return;
        }
        if (chosen != 1 || !cord || !cord->line)
            return;
        jpatchline_setwatchpoint(cord->line, 0, watched ? 0 : WIRETAP_WATCH,
                                 watched ? "Remove Watchpoint" : "Add Watchpoint");
    });
}
