// Moving and resizing boxes while the user drags them, and resizing the
// patcher's open rectangle by its edge: each gesture one undoable step.
// The model's rectangles change on every step so that every view follows;
// the step's changes are one bulk update, and the extent waits for the end.
#include "patcher/view/PatcherComponent.h"

#include "model/undo/attr_edits.h"
#include "model/patcher/docs_seams.h"
#include "model/editing/boxqueries.h"
#include "model/editing/geometry.h"
#include "model/cords/jpatcher_connect.h"
#include "model/patcher/jpatcher_script.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/BoxScalingComponent.h"
#include "patcher/view/BoxSizingComponent.h"
#include "patcher/view/DragoverFeedbackBadgeComponent.h"
#include "patcher/view/PatchlineComponent.h"

#include "kiv_translation.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_preferences.h"
#include "kiv_undo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_jpatchercontroller *controller_of(t_object *patcher)
{
    return reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher));
}

// Looked up once: a step names them for every moved box.
t_symbol *patching_rect()
{
    static t_symbol *const s = gensym("patching_rect");
    return s;
}

t_symbol *presentation_rect()
{
    static t_symbol *const s = gensym("presentation_rect");
    return s;
}

t_symbol *rect_attr(bool presentation)
{
    return presentation ? presentation_rect() : patching_rect();
}

// Property names under which a box component carries its rectangle from the start of a gesture,
// and its font size once sizing has begun to scale it. They are built once, since creating a
// juce::Identifier means a lookup in the string pool.
struct StartIds {
    const juce::Identifier x{"start_x"}, y{"start_y"}, width{"start_width"}, height{"start_height"},
        fontsize{"start_fontsize"};
};

const StartIds &start_ids()
{
    static const StartIds ids;
    return ids;
}

// Falls back to the key itself when the lookup fails or yields no text, so an untranslated name
// still reads as something in the undo menu.
const char *localized(const char *table, const char *key)
{
    const char *text = nullptr;
    if (localize_lookupstring(sym(table), sym(key), &text) != 0 || !text)
        text = key;
    return text;
}

// Walks from the back and checks the index again before each call, so a listener may remove itself
// or others while it is being told. With three listeners, if the call at index 2 removes two,
// index 1 is out of range and skipped, and index 0 is still told.
template <class F> void tell_listeners(std::vector<std::unique_ptr<PatcherComponentListener>> &listeners, F f)
{
    for (size_t i = listeners.size(); i-- > 0;)
        if (i < listeners.size())
            f(*listeners[i]);
}

// Marks the component as carrying a start rectangle. finishMoveOrSizeObjects takes the properties
// and the flag away again, so the two stay in step.
void store_start(BoxComponent *c, const t_rect &r)
{
    c->carriesStart = true;
    auto &p = c->getProperties();
    const StartIds &id = start_ids();
    p.set(id.x, r.x);
    p.set(id.y, r.y);
    p.set(id.width, r.width);
    p.set(id.height, r.height);
}

// The start rectangle; the current one stands in for missing values.
t_rect start_of(BoxComponent *c, const t_rect &now)
{
    const auto &p = c->getProperties();
    const StartIds &id = start_ids();
    return t_rect{double(p.getWithDefault(id.x, now.x)), double(p.getWithDefault(id.y, now.y)),
                  double(p.getWithDefault(id.width, now.width)),
                  double(p.getWithDefault(id.height, now.height))};
}

// Zero means that no font size was stored, which is the case until sizeBoxes scales the font of
// this box.
double start_fontsize(BoxComponent *c)
{
    return double(c->getProperties().getWithDefault(start_ids().fontsize, 0.0));
}

bool has_fontsize(t_object *box)
{
    return object_attr_get(box, sym("fontsize")) != nullptr;
}

// The canvas positions a box component can be placed at: the world
// component spans 32768 pixels on each side of canvas point (0, 0).
double reach(double zoom)
{
    // The result is in canvas units, so it shrinks as the zoom grows: 16000 at zoom 2. The 32000
    // leaves 768 pixels spare before the world component's edge, and a zoom below the minimum
    // counts as the minimum, which keeps the result bounded.
    return 32000.0 / std::max(zoom, PatcherComponent::k_minzoom);
}

long s_boxsnapmargin = 2;

long boxsnapmargin_get(void *, void *, long *ac, t_atom **av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc))
        return -4;
    atom_setlong(*av, s_boxsnapmargin);
    return 0;
}

// A negative margin is stored as 0, and a call without a value leaves the margin as it was.
long boxsnapmargin_set(void *, void *, long ac, t_atom *av)
{
    if (ac > 0 && av)
        s_boxsnapmargin = std::max(0L, long(atom_getlong(av)));
    return 0;
}

// Boxes that got a badge because a moved box accepts them: one list for
// every canvas of the process.
std::vector<t_object *> &badged_by_moved()
{
    static std::vector<t_object *> list;
    return list;
}

bool rects_meet(const t_rect &a, const t_rect &b)
{
    // Rectangles that just touch count as meeting: one at x 0 with width 10 meets one that begins
    // at x 10, provided they also meet vertically.
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

} // namespace

double PatcherComponent::boxSnapMargin()
{
    return double(s_boxsnapmargin);
}

void PatcherComponent::defineBoxSnapMarginPreference()
{
    // The preference belongs to the process and not to a canvas, so later calls do nothing.
    static bool defined = false;
    if (defined)
        return;
    defined = true;
    preferences_define("patcher_boxsnapmargin", "long", "Box Snap Margin", nullptr, "Patching", 0,
                       reinterpret_cast<method>(reinterpret_cast<void (*)()>(boxsnapmargin_get)),
                       reinterpret_cast<method>(reinterpret_cast<void (*)()>(boxsnapmargin_set)), 0);
}

// ---------------------------------------------------------------- shared by both gestures

void PatcherComponent::collectCurrentBoxes(long count, t_atom *atoms)
{
    // Only the rectangle of the view shown, patching or presentation, is recorded as the start.
    const t_symbol *kind = rect_attr(getPresentation());
    // The atoms are walked backwards, so currentBoxes holds them in reverse;
    // finishMoveOrSizeObjects walks it backwards too and so commits in the order of the atoms.
    for (long i = count; i-- > 0;) {
        t_object *box = jpatcher_boxfromatom(patcher, atoms + i);
        BoxComponent *c = box ? boxComponentFromBox(box) : nullptr;
        t_rect r{0, 0, 0, 0};
        // A box without a component on this canvas, or without a rectangle of this kind, takes no
        // part in the gesture, so currentBoxes may end up shorter than count.
        if (!c || jbox_get_rect_for_sym(box, const_cast<t_symbol *>(kind), &r) != 0)
            continue;
        store_start(c, r);
        currentBoxes.push_back(c);
        c->repaint();
    }
}

// When hiding, a child that has the mouse button down on it stays visible, so that the component
// being pressed does not vanish in the middle of its own drag. Showing again has no such
// exception.
void PatcherComponent::setHideWhenDraggingShown(bool shown)
{
    for (int i = 0; i < hideWhenDraggingLayer->getNumChildComponents(); i++) {
        juce::Component *child = hideWhenDraggingLayer->getChildComponent(i);
        if (shown)
            child->setVisible(true);
        else if (!child->isMouseButtonDown())
            child->setVisible(false);
    }
}

// Opens at most one transaction per canvas. The flag is set only when a controller was there to
// begin one, and the end of each gesture looks at it, so begin and end calls stay paired.
void PatcherComponent::openGestureTransaction(const char *name)
{
    if (transactionOpen)
        return;
    if (t_jpatchercontroller *c = controller_of(patcher)) {
        jpatchercontroller_begintransaction(c, name);
        transactionOpen = true;
    }
}

// ---------------------------------------------------------------- moving

void PatcherComponent::beginMoveSelectedBoxes(bool mouseDriven)
{
    long count = 0;
    t_atom *atoms = nullptr;
    getSelectedBoxes(&count, &atoms);
    // The atoms are read only while beginMoveBoxes runs; they are freed here afterwards, also when
    // the selection turned out to be empty.
    if (count > 0 && atoms)
        beginMoveBoxes(count, atoms, sym(str_tr("Move")), mouseDriven);
    if (atoms)
        sysmem_freeptr(atoms);
}

// A call while boxes are already moving ends that move and starts no new one; beginSizeBoxes, in
// contrast, ends the running gesture and goes on. The transaction is opened before anything
// changes, and the listeners are told only when currentBoxes is filled.
void PatcherComponent::beginMoveBoxes(long count, t_atom *atoms, t_symbol *verb, bool mouseDriven)
{
    if (movingBoxes) {
        endMoveBoxes();
        return;
    }
    char name[512];
    // Verb and noun form the name of the undo step: without translations, three moved boxes give
    // "Move boxes". A longer text is cut to the buffer.
    std::snprintf(name, sizeof name, "%s %s", verb ? verb->name : "",
                  localized("things", count == 1 ? "box" : "boxes"));
    openGestureTransaction(name);
    collectCurrentBoxes(count, atoms);
    movingBoxes = true;
    // Makes the first moveBoxes call read the start rectangles afresh and look up the bent cords.
    firstMoveStep = true;
    movedLines.clear();
    setHideWhenDraggingShown(false);
    tell_listeners(listeners, [&](PatcherComponentListener &l) { l.moveBoxBegin(this, mouseDriven); });
    if (view)
        object_notify(view, sym("startmoveboxes"), nullptr);
    boundsUpdateSuspended = true;
    findDragoverCandidates();
}

void PatcherComponent::findDragoverCandidates()
{
    // Which boxes can take a dragged box does not change while it is
    // dragged: they are found once, not on every step.
    dragoverCandidates.clear();
    long n = 0;
    t_atom *all = nullptr;
    if (jpatcher_getboxes(patcher, &n, &all) == 0 && all && n > 0) {
        t_atom_long kept = n;
        // The list is narrowed in place: kept goes in as the number of boxes and comes back as the
        // number of entries at the front that answer the message.
        jpatcher_understands(patcher, sym("testdragoverfeedback"), &kept, all);
        for (t_atom_long i = 0; i < kept; i++)
            dragoverCandidates.push_back(static_cast<t_object *>(atom_getobj(all + i)));
    }
    if (all)
        sysmem_freeptr(all);
}

// The offsets count from the start of the gesture and not from the previous step, because they are
// added to the start rectangles. Rounding and snapping therefore do not pile up, and going back to
// offset 0 puts the boxes back where they began.
void PatcherComponent::moveBoxes(double dx, double dy)
{
    if (!movingBoxes || currentBoxes.empty())
        return;
    const bool presentation = getPresentation();
    // In the patching view the patching rectangle moves, in the presentation view the presentation
    // rectangle; moveBothRects adds the other one in either view.
    const bool presentationOnly = presentation && !moveBothRects;
    const bool movePresentation = presentation || moveBothRects;
    const auto mods = juce::ModifierKeys::currentModifiers;
    // Shift holds the move to the main axis while the smaller offset is under 10: (4, 30) becomes
    // (0, 30), but (12, 30) moves freely on both. Holding Command as well switches this off.
    if (mods.isShiftDown() && !mods.isCommandDown()) {
        if (std::fabs(dy) > std::fabs(dx) && std::fabs(dx) < 10)
            dx = 0;
        else if (std::fabs(dy) <= std::fabs(dx) && std::fabs(dy) < 10)
            dy = 0;
    }
    // Boxes stop at the edge of what the canvas can show; boxes that lie
    // beyond it already may still come back.
    const double far = reach(getZoomFactor());
    double lox = -HUGE_VAL, hix = HUGE_VAL, loy = -HUGE_VAL, hiy = HUGE_VAL;
    // The start rectangles stay what they were when the gesture began: read
    // again only when the moved boxes changed (one went while it moved).
    std::vector<t_rect> &starts = stepStarts;
    if (firstMoveStep || stepStartBoxes != currentBoxes) {
        stepStartBoxes = currentBoxes;
        starts.clear();
        // The zero rectangle stands in for a start that is missing.
        for (BoxComponent *c : currentBoxes)
            starts.push_back(start_of(c, t_rect{0, 0, 0, 0}));
    }
    // Each box narrows the range that all boxes share, so the group stops as one and keeps its
    // shape. At a reach of 32000, a box at x 100 with width 50 allows dx from -32100 to 31850.
    for (const t_rect &s : starts) {
        lox = std::max(lox, -far - s.x);
        hix = std::min(hix, far - s.x - s.width);
        loy = std::max(loy, -far - s.y);
        hiy = std::min(hiy, far - s.y - s.height);
    }
    // Zero is kept inside the range. A box at x -33000 with a reach of 32000 gives a lower limit
    // of 1000, which would push it by force; with min it becomes 0, so the box may stay or come
    // back but not go further out. It also keeps the lower limit from passing the upper one, which
    // std::clamp requires.
    dx = std::clamp(dx, std::min(0.0, lox), std::max(0.0, hix));
    dy = std::clamp(dy, std::min(0.0, loy), std::max(0.0, hiy));
    // NaN passes through std::clamp unchanged, so the test comes after it and drops the step
    // before any rectangle is written.
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return;

    // Snapping is found before the boxes move, so each moves once a step.
    double snapx = 0, snapy = 0;
    // The listeners get the offsets after the Shift rule and the limits have been applied. The
    // snap starts at zero, so without a listener that sets it the boxes follow the pointer alone.
    tell_listeners(listeners,
                   [&](PatcherComponentListener &l) { l.snapMoveStep(this, dx, dy, snapx, snapy); });
    // The snap moves the rectangle shown; the other one, when it moves too,
    // follows the pointer only.
    const double patchingx = presentation ? dx : dx + snapx, patchingy = presentation ? dy : dy + snapy;
    // In the patching view with dx 10 and a snap of 2, the patching rectangle moves by 12 and the
    // presentation rectangle, if it moves too, by 10.
    const double presentationx = presentation ? dx + snapx : dx,
                 presentationy = presentation ? dy + snapy : dy;

    // Read before the boxes move: moveLinesBetweenCurrentBoxes compares it with the rectangle
    // after the step to learn how far this step went.
    t_rect firstBefore{0, 0, 0, 0};
    t_object *first = currentBoxes.front()->box;
    if (!presentationOnly)
        jbox_get_rect_for_sym(first, patching_rect(), &firstBefore);
    jpatcher_beginbulkupdate(patcher);
    for (size_t i = 0; i < currentBoxes.size(); i++) {
        BoxComponent *c = currentBoxes[i];
        // The start rectangle is the gesture's rectangle: only the other
        // one, when it moves too, is read for its size.
        const t_rect &s = starts[i];
        if (!presentationOnly) {
            t_rect r = s;
            // When the patching rectangle is the one shown, the start rectangle already has the
            // right size and no read is needed. Otherwise the read supplies the size, and the
            // position is replaced by the shown rectangle's start plus the offset.
            if (!presentation || jbox_get_rect_for_sym(c->box, patching_rect(), &r) == 0) {
                r.x = s.x + patchingx;
                r.y = s.y + patchingy;
                jbox_set_rect_for_sym(c->box, patching_rect(), &r);
            }
        }
        if (movePresentation) {
            t_rect r = s;
            if (presentation || jbox_get_rect_for_sym(c->box, presentation_rect(), &r) == 0) {
                r.x = s.x + presentationx;
                r.y = s.y + presentationy;
                jbox_set_rect_for_sym(c->box, presentation_rect(), &r);
            }
        }
    }
    // The bulk update is closed before the listeners and the cords are dealt with, so both work
    // from the finished step.
    jpatcher_finishbulkupdate(patcher);
    tell_listeners(listeners, [&](PatcherComponentListener &l) { l.movedBox(this); });

    // The shift for the cords is measured on patching rectangles, so a step that leaves these
    // alone has nothing to pass on.
    if (!presentationOnly)
        moveLinesBetweenCurrentBoxes(first, firstBefore);
    // Cleared last, because moveLinesBetweenCurrentBoxes still needs it to know the first step.
    firstMoveStep = false;
    updateDragoverFeedback(false);
}

void PatcherComponent::moveLinesBetweenCurrentBoxes(t_object *first, const t_rect &firstBefore)
{
    // The bent cords between the moved boxes are found once per move; each
    // step checks that they are still there (a cord goes when one of its
    // boxes goes, and its ends do not change), so that a step costs the
    // bent cords only: the straight ones follow their boxes by themselves.
    if (firstMoveStep) {
        movedLines.clear();
        std::vector<t_atom> boxes(currentBoxes.size());
        for (size_t i = 0; i < currentBoxes.size(); i++)
            atom_setobj(&boxes[i], currentBoxes[i]->box);
        long n = 0;
        t_atom *cords = nullptr;
        jpatcher_getfullyconnectedlines(patcher, long(boxes.size()), boxes.data(), &n, &cords);
        for (long i = 0; cords && i < n; i++) {
            auto *line = static_cast<t_object *>(atom_getobj(cords + i));
            // Cords without a midpoint are left out here, as they have nothing of their own to
            // move.
            if (line && jpatchline_get_nummidpoints(line) > 0)
                movedLines.push_back(line);
        }
        if (cords)
            sysmem_freeptr(cords);
    }
    if (movedLines.empty())
        return;
    t_rect now{0, 0, 0, 0};
    if (!first || jbox_get_rect_for_sym(first, patching_rect(), &now) != 0)
        return;
    // Unlike the boxes, the cords are moved by the change since the last step. If the total offset
    // goes from 10 to 14, the first box moves 4 and the cords get 4. One box can speak for all,
    // since they all move by the same offset, snap included.
    const double sx = now.x - firstBefore.x, sy = now.y - firstBefore.y;
    std::vector<t_atom> bent;
    for (t_object *line : movedLines) {
        // The component lookup comes first: a cord that has gone is dropped by it before its
        // pointer is read for midpoints.
        if (!lineComponentFromLine(line) || jpatchline_get_nummidpoints(line) <= 0)
            continue;
        t_atom a;
        atom_setobj(&a, line);
        bent.push_back(a);
    }
    // The second argument tells the controller whether this is the first step of the move.
    if (!bent.empty())
        if (t_jpatchercontroller *c = controller_of(patcher))
            jpatchercontroller_movelines(c, firstMoveStep ? 1 : 0, long(bent.size()), bent.data(), sx, sy);
}

void PatcherComponent::endMoveBoxes()
{
    if (movingBoxes) {
        // The listeners hear of the end while movingBoxes is still set and currentBoxes still
        // filled.
        tell_listeners(listeners, [&](PatcherComponentListener &l) { l.moveBoxEnd(this); });
        movingBoxes = false;
    }
    if (view)
        object_notify(view, sym("endmoveboxes"), nullptr);
    // Must come before finishMoveOrSizeObjects, which empties currentBoxes: the badges on the
    // moved boxes are found through that list.
    updateDragoverFeedback(true);
    finishMoveOrSizeObjects();
    movedLines.clear();
    dragoverCandidates.clear();
    setHideWhenDraggingShown(true);
    // The selection holds SelectableComponent pointers, so each one is cast to a juce::Component
    // before it can be repainted.
    for (SelectableComponent *s : selectedLines.getItemArray())
        if (auto *c = dynamic_cast<juce::Component *>(s))
            c->repaint();
}

bool patchline_canvas_movingboxes(PatcherComponent &canvas)
{
    return canvas.movingBoxes;
}

// ---------------------------------------------------------------- sizing

void PatcherComponent::beginSizeSelectedBoxes(bool mouseDriven, int mode)
{
    long count = 0;
    t_atom *atoms = nullptr;
    getSelectedBoxes(&count, &atoms);
    if (count > 0 && atoms)
        beginSizeBoxes(count, atoms, mouseDriven, mode);
    if (atoms)
        sysmem_freeptr(atoms);
}

void PatcherComponent::beginSizeBoxes(long count, t_atom *atoms, bool mouseDriven, int mode)
{
    // An unfinished sizing is committed first, as its own undoable step, so that its boxes and
    // start rectangles do not mix with the new ones.
    if (sizingBoxes)
        endSizeBoxes();
    openGestureTransaction(localized("transactions", count == 1 ? "sizebox" : "sizeboxes"));
    collectCurrentBoxes(count, atoms);
    sizingBoxes = true;
    sizingMode = mode;
    boundsUpdateSuspended = true;
    setHideWhenDraggingShown(false);
    tell_listeners(listeners, [&](PatcherComponentListener &l) { l.sizeBoxBegin(this, mouseDriven); });
    findDragoverCandidates();
}

// Like moveBoxes, takes offsets from the start of the gesture and works out each rectangle anew
// from its start.
void PatcherComponent::sizeBoxes(double dx, double dy)
{
    if (!sizingBoxes)
        return;
    const int m = sizingMode;
    // The modes run clockwise from the top left corner: 0 is top left, 1 top, 2 top right, 3
    // right, 4 bottom right, 5 bottom, 6 bottom left and 7 left. Any other value moves no edge.
    const bool leftMoves = m == 0 || m == 6 || m == 7, rightMoves = m == 2 || m == 3 || m == 4;
    const bool topMoves = m == 0 || m == 1 || m == 2, bottomMoves = m == 4 || m == 5 || m == 6;
    const bool shift = juce::ModifierKeys::currentModifiers.isShiftDown();
    t_symbol *kind = rect_attr(getPresentation());
    jpatcher_beginbulkupdate(patcher);
    for (BoxComponent *c : currentBoxes) {
        t_object *box = c->box;
        if (jbox_get_nogrow(box))
            continue;
        // The two flags decide what the height may do: with growboth it is free, with growy alone
        // it follows the width in proportion, and with neither it keeps its start value unless
        // Shift scales the font.
        const bool growy = jbox_get_growy(box) != 0, growboth = jbox_get_growboth(box) != 0;
        const bool keepRatio = shift || (growy && !growboth);
        const bool heightFree = growy || growboth;
        const bool scaleFont = !heightFree && shift && has_fontsize(box);
        t_rect now{0, 0, 0, 0};
        jbox_get_rect_for_sym(box, kind, &now);
        const t_rect start = start_of(c, now);
        double dl = leftMoves ? dx : 0, dr = rightMoves ? dx : 0, dt = topMoves ? dy : 0,
               db = bottomMoves ? dy : 0;
        t_rect r = start;
        // The first pass tries the dragged size; if jbox_checksize changes it, the difference goes
        // back into the dragged edge and the second pass computes the rectangle again. Take a left
        // edge dragged by 40 on a box at x 100 with width 50: width 10 is proposed, and if it is
        // raised to 20, dl drops to 30. The box then spans 130 to 150, with its right edge
        // unmoved.
        for (int pass = 0; pass < 2; pass++) {
            double left = start.x + dl, top = start.y + dt;
            double right = start.x + start.width + dr, bottom = start.y + start.height + db;
            if (keepRatio)
                constrainAspectRatio(m, left, top, right, bottom, start);
            r = t_rect{left, top, right - left, bottom - top};
            if (!heightFree) {
                // When the font scales, the proportional rectangle goes on as it is, without the
                // size check and without the height being put back.
                if (scaleFont)
                    break;
                r.y = start.y;
                r.height = start.height;
            }
            const t_rect proposed = r;
            jbox_checksize(box, kind, &r);
            bool corrected = false;
            // If the left edge is not the dragged one, the correction goes to the right edge, also
            // in modes 1 and 5, where neither side is dragged.
            if (r.width != proposed.width) {
                const double d = r.width - proposed.width;
                if (leftMoves)
                    dl -= d;
                else
                    dr += d;
                corrected = true;
            }
            if (r.height != proposed.height) {
                const double d = r.height - proposed.height;
                if (topMoves)
                    dt -= d;
                else
                    db += d;
                corrected = true;
            }
            if (!corrected)
                break;
        }
        auto &props = c->getProperties();
        if (scaleFont) {
            // Stored on the first scaling step only. Later steps would read a size that has
            // already been scaled, and the original would be lost.
            if (!props.contains(start_ids().fontsize))
                props.set(start_ids().fontsize, jbox_get_fontsize(box));
            jbox_setrect_scalefontsize(box, kind, &r);
        } else {
            // Reached with a stored size when Shift is released after the font was scaled: the
            // font returns to its start size before the rectangle is set.
            const double startFont = start_fontsize(c);
            if (startFont > 0)
                jbox_set_fontsize(box, startFont);
            jbox_set_rect_for_sym(box, kind, &r);
        }
    }
    jpatcher_finishbulkupdate(patcher);
    tell_listeners(listeners, [&](PatcherComponentListener &l) { l.sizedBox(this); });
    updateDragoverFeedback(false);
}

// Changes the proposed edges so that the box keeps the width to height ratio of its start
// rectangle. A dragged side makes the box grow evenly to both sides across the drag; a dragged
// corner leaves the opposite corner where it is.
void PatcherComponent::constrainAspectRatio(int mode, double &left, double &top, double &right,
                                            double &bottom, const t_rect &start)
{
    const double x = start.x, y = start.y, w = start.width, h = start.height;
    // A start rectangle without width or height has no ratio to keep, and the divisions below
    // would fail; the edges stay as proposed.
    if (w <= 0 || h <= 0)
        return;
    const double W = right - left, H = bottom - top;
    switch (mode) {
    case 3:
    case 7: {
        // The width leads. From 100 by 50 dragged to width 140, the height becomes 70, so grow is
        // 10 at the top and 10 at the bottom.
        const double grow = (W * h / w - h) / 2;
        top = y - grow;
        bottom = y + h + grow;
        break;
    }
    case 1:
    case 5: {
        // The height leads. From 100 by 50 dragged to height 70, the width becomes 140, so grow is
        // 20 on each side.
        const double grow = (w * H / h - w) / 2;
        left = x - grow;
        right = x + w + grow;
        break;
    }
    case 0:
    case 2:
    case 4:
    case 6:
        // The axis stretched more, relative to its start, decides. From 100 by 50 to a proposed
        // 120 by 80, 8000 exceeds 6000, so the height leads and the width becomes 160. For a
        // proposed 200 by 60, 6000 is less than 10000, so the width leads and the height becomes
        // 100.
        if (H * w > W * h) {
            const double nw = w * H / h;
            if (mode == 2 || mode == 4)
                right = left + nw;
            else
                left = right - nw;
        } else {
            const double nh = h * W / w;
            if (mode == 0 || mode == 2)
                top = bottom - nh;
            else
                bottom = top + nh;
        }
        break;
    default:
        break;
    }
}

void PatcherComponent::endSizeBoxes()
{
    if (sizingBoxes) {
        tell_listeners(listeners, [&](PatcherComponentListener &l) { l.sizeBoxEnd(this); });
        sizingBoxes = false;
        // Matches none of the edge modes in sizeBoxes.
        sizingMode = 9;
    }
    setHideWhenDraggingShown(true);
    // The badges are cleared while currentBoxes still names the sized boxes; the next call empties
    // it.
    updateDragoverFeedback(true);
    finishMoveOrSizeObjects();
    dragoverCandidates.clear();
}

// ---------------------------------------------------------------- committing

void PatcherComponent::finishMoveOrSizeObjects()
{
    // The box pointers are copied because currentBoxes is emptied before the end of this function,
    // which still has to know whether there were any.
    std::vector<t_object *> boxes;
    boxes.reserve(currentBoxes.size());
    for (BoxComponent *c : currentBoxes)
        boxes.push_back(c->box);
    t_rect span{0, 0, 0, 0};
    if (!boxes.empty())
        jpatcher_boxspan(patcher, view, long(boxes.size()), boxes.data(), &span);
    t_symbol *kind = rect_attr(getPresentation());
    t_jpatchercontroller *ctl = controller_of(patcher);
    for (size_t i = currentBoxes.size(); i-- > 0;) {
        BoxComponent *c = currentBoxes[i];
        t_rect now{0, 0, 0, 0};
        jbox_get_rect_for_sym(c->box, kind, &now);
        // A box without a stored start gets its present rectangle, so it counts as unchanged.
        const t_rect start = start_of(c, now);
        const double font = start_fontsize(c);
        // The model already holds the final rectangle; what the controller is handed is where the
        // box and its font size started.
        if (ctl)
            jpatchercontroller_finishmoveorsizebox(ctl, c->box, kind, &start, font);
        const StartIds &id = start_ids();
        // Leftovers would spoil the next gesture: sizeBoxes keeps a font size that is already
        // stored, so an old one would be taken for the new start.
        for (const juce::Identifier *p : {&id.x, &id.y, &id.width, &id.height, &id.fontsize})
            c->getProperties().remove(*p);
        c->carriesStart = false;
        c->repaint();
    }
    currentBoxes.clear();
    // Closed only after every box has been committed, so that all of them fall into the one
    // transaction.
    if (transactionOpen) {
        if (ctl)
            jpatchercontroller_endtransaction(ctl);
        transactionOpen = false;
    }
    boundsUpdateSuspended = false;
    if (boxes.empty())
        return;
    double v[4] = {0, 0, 0, 0};
    // The rectangle counts as known only if all four numbers arrived. Without a view or with fewer
    // values, the bounds are simply updated.
    const bool known = view && object_attr_getdouble_array(view, sym("visiblecanvasrect"), 4, v) == 4;
    const t_rect visible{v[0], v[1], v[2], v[3]};
    // Boxes that still touch the visible area need no scrolling; if their whole span ended up out
    // of sight, the view scrolls to it.
    if (!known || rects_meet(span, visible))
        doUpdateBounds();
    else
        scrollViewportToShow(span, true);
}

// With *count 0 the array is allocated here with sysmem_newptr and is the caller's to free.
// Otherwise *count is the room in the caller's own array: with room for 3 and 5 boxes, 3 are
// written and *count stays 3. With no current boxes and *count 0 the call succeeds with a null
// array.
long PatcherComponent::getCurrentBoxes(long *count, t_atom **atoms)
{
    if (!count || !atoms)
        return -1;
    const long n = long(currentBoxes.size());
    if (*count == 0) {
        *atoms = n > 0 ? static_cast<t_atom *>(sysmem_newptr(n * long(sizeof(t_atom)))) : nullptr;
        if (n > 0 && !*atoms)
            return -1;
    } else if (!*atoms) {
        return -1;
    }
    const long room = *count == 0 ? n : std::min(*count, n);
    for (long i = 0; i < room; i++)
        atom_setobj(*atoms + i, currentBoxes[size_t(i)]->box);
    *count = room;
    return 0;
}

// ---------------------------------------------------------------- snapping settings

void PatcherComponent::getEffectiveSnapSettings(bool &grid, bool &objects)
{
    grid = view && object_attr_getlong(view, sym("gridsnap")) != 0;
    objects = view && object_attr_getlong(view, sym("snaptoobjects")) != 0;
    const auto mods = juce::ModifierKeys::currentModifiers;
    // A consumed Option key counts again only after it has been released.
    if (!mods.isAltDown())
        optionConsumed = false;
    const bool optionToggle = mods.isAltDown() && !optionConsumed;
    // Shift while a single selected box moves turns off both kinds of snapping, ahead of the other
    // keys.
    if (mods.isShiftDown() && movingBoxes && selectedBoxes.getNumSelected() == 1) {
        grid = objects = false;
    } else if (!grid && !objects) {
        // With both settings off, the keys switch snapping on for as long as they are held: Option
        // the grid, Command the objects.
        grid = optionToggle;
        objects = mods.isCommandDown();
    } else if (mods.isCommandDown()) {
        // With at least one setting on, Command suspends both.
        grid = objects = false;
    } else if (optionToggle) {
        // Each setting is flipped by itself: grid on and objects off becomes grid off and objects
        // on, while both on becomes both off.
        grid = !grid;
        objects = !objects;
    }
}

// ---------------------------------------------------------------- dragover badges

void PatcherComponent::updateDragoverFeedback(bool final)
{
    // The final call has to get through although the gesture flags are already cleared by then.
    if (!final && !movingBoxes && !sizingBoxes)
        return;
    // Candidates gone since the gesture began drop out.
    dragoverCandidates.erase(std::remove_if(dragoverCandidates.begin(), dragoverCandidates.end(),
                                            [&](t_object *b) { return !boxComponentFromBox(b); }),
                             dragoverCandidates.end());
    if (dragoverCandidates.empty() && badged_by_moved().empty())
        return;
    t_symbol *kind = rect_attr(getPresentation());
    t_symbol *test = sym("testdragoverfeedback");
    // A badge is found by an ID made from its box, so show_badge moves an existing badge instead
    // of adding a second one to the same box.
    auto badge_of = [&](BoxComponent *c) -> DragoverFeedbackBadgeComponent * {
        return dynamic_cast<DragoverFeedbackBadgeComponent *>(
            patchingToolsLayer->findChildWithID(DragoverFeedbackBadgeComponent::idFor(c->box)));
    };
    auto show_badge = [&](BoxComponent *c, t_object *target) {
        if (DragoverFeedbackBadgeComponent *b = badge_of(c))
            b->updateComponentBounds();
        else
            addDragoverFeedbackBadge(c, target);
    };
    auto remove_badge = [&](BoxComponent *c) {
        if (DragoverFeedbackBadgeComponent *b = badge_of(c))
            delete b;
    };
    std::vector<t_object *> understanding;
    // Looks for boxes that accept the moved box; the badge then sits on the moved box. The loop
    // over understanding further down covers the other direction.
    for (BoxComponent *c : currentBoxes) {
        t_rect r{0, 0, 0, 0};
        jbox_get_rect_for_sym(c->box, kind, &r);
        bool accepted = false;
        for (t_object *cand : dragoverCandidates) {
            t_rect cr{0, 0, 0, 0};
            if (jbox_get_rect_for_sym(cand, kind, &cr) != 0 || !rects_meet(r, cr))
                continue;
            // A moved box that is itself a candidate meets its own rectangle here. That is not a
            // target; it is noted so that the boxes beneath it can be tested against it.
            if (cand == c->box) {
                if (understanding.size() < 256)
                    understanding.push_back(cand);
                continue;
            }
            if (object_method(jbox_get_object(cand), test, c->box)) {
                accepted = true;
                show_badge(c, cand);
            }
        }
        if (final || !accepted)
            remove_badge(c);
    }
    std::vector<t_object *> fresh;
    // The moved box is now the one that accepts, and the badges go on the boxes it lies over. On
    // the final call this is skipped, so fresh stays empty and the loop after it takes down the
    // badges of the last step.
    if (!final)
        for (t_object *m : understanding) {
            t_rect r{0, 0, 0, 0};
            jbox_get_rect_for_sym(m, kind, &r);
            long n = 0;
            t_atom *all = nullptr;
            if (jpatcher_getboxes(patcher, &n, &all) != 0 || !all) {
                if (all)
                    sysmem_freeptr(all);
                continue;
            }
            t_atom_long kept = n;
            // Narrows the list in place, as in findDragoverCandidates: only the first kept entries
            // are valid afterwards.
            jpatcher_rectintersectsboxrect(patcher, &r, kind, &kept, all);
            for (t_atom_long i = 0; i < kept; i++) {
                auto *o = static_cast<t_object *>(atom_getobj(all + i));
                BoxComponent *oc = boxComponentFromBox(o);
                if (o == m || !oc || !object_method(jbox_get_object(m), test, o))
                    continue;
                show_badge(oc, m);
                fresh.push_back(o);
            }
            sysmem_freeptr(all);
        }
    // A box badged on the last step but not on this one loses its badge. The component lookup
    // passes over boxes that have no component on this canvas.
    for (t_object *o : badged_by_moved())
        if (std::find(fresh.begin(), fresh.end(), o) == fresh.end())
            if (BoxComponent *oc = boxComponentFromBox(o))
                remove_badge(oc);
    badged_by_moved() = std::move(fresh);
}

void PatcherComponent::addDragoverFeedbackBadge(BoxComponent *component, t_object *target)
{
    if (!component)
        return;
    auto *badge =
        new DragoverFeedbackBadgeComponent(component, target ? jbox_get_object(target) : nullptr, 16);
    badge->setComponentID(DragoverFeedbackBadgeComponent::idFor(component->box));
    // The layer does not own its children, so badges have to be deleted explicitly, as
    // remove_badge and the functions below do.
    patchingToolsLayer->addAndMakeVisible(badge);
    badge->updateComponentBounds();
    badge->repaint();
}

void PatcherComponent::deleteAllDragoverFeedbackBadges()
{
    // Counts down because a deleted child leaves the layer's child list, which would shift the
    // indices still to come on the way up.
    for (int i = patchingToolsLayer->getNumChildComponents(); --i >= 0;)
        if (auto *b =
                dynamic_cast<DragoverFeedbackBadgeComponent *>(patchingToolsLayer->getChildComponent(i)))
            delete b;
}

// Drops a box from both lists that hold bare pointers between steps, so that no later step looks
// at it.
void PatcherComponent::forgetDragoverBox(t_object *box)
{
    auto &list = badged_by_moved();
    list.erase(std::remove(list.begin(), list.end(), box), list.end());
    dragoverCandidates.erase(std::remove(dragoverCandidates.begin(), dragoverCandidates.end(), box),
                             dragoverCandidates.end());
    // The badges on the box and those that show its picture go with it.
    BoxComponent *c = boxComponentFromBox(box);
    // The box is still read here, so the call has to come while it exists.
    t_object *object = jbox_get_object(box);
    for (int i = patchingToolsLayer->getNumChildComponents(); --i >= 0;)
        if (auto *b =
                dynamic_cast<DragoverFeedbackBadgeComponent *>(patchingToolsLayer->getChildComponent(i)))
            if ((c && b->getBoxComponent() == c) || (object && b->object == object))
                delete b;
}

// ---------------------------------------------------------------- the open rectangle

bool PatcherComponent::canSizeOpenRect(const juce::MouseEvent &event, bool &width, bool &height, bool &device)
{
    width = height = device = false;
    // Both directions are allowed unless the view's owner has the method and clears one of them
    // through the pointers.
    long allowWidth = 1, allowHeight = 1;
    if (view)
        if (t_object *owner = object_attr_getobj(view, sym("owner")))
            if (zgetfn(owner, sym("cansizeopenrect")))
                object_method(owner, sym("cansizeopenrect"), &allowWidth, &allowHeight);
    // An owner that does not allow the height to change puts the drag on the device width instead
    // of the open rectangle.
    if (!allowHeight)
        device = true;
    double x = 0, y = 0;
    const auto at = event.getEventRelativeTo(contentComponent.get()).getPosition();
    // The patcher's sizes are in canvas units, so the pointer position is converted before it is
    // compared with them.
    contentToCanvas(at, x, y);
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(patcher, sym("openrect"), 4, r);
    double rw = r[2], rh = r[3];
    if (device) {
        rw = object_attr_getfloat(patcher, sym("devicewidth"));
        rh = object_attr_getfloat(patcher, sym("deviceheight"));
    }
    // The edge is caught within 2 units: for a width of 600, x from 598 to 602. The pointer must
    // also not lie past the bottom edge by 2 or more, unless the height is below 1 and so sets no
    // limit. Near the corner both edges can be caught.
    if (allowWidth && rw > 0 && std::fabs(x - rw) <= 2 && (rh < 1 || y < rh + 2))
        width = true;
    if (allowHeight && rh != 0 && std::fabs(y - rh) <= 2 && (rw < 1 || x < rw + 2))
        height = true;
    return width || height;
}

void PatcherComponent::beginSizeOpenRect(bool width, bool height, bool device)
{
    openRectWidthDrag = width;
    openRectHeightDrag = height;
    openRectIsDevice = device;
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(patcher, sym("openrect"), 4, r);
    // Each step computes from this rectangle, so the drag does not build on its own results.
    openRectAtPress = t_rect{r[0], r[1], r[2], r[3]};
    if (device)
        openRectAtPress.width = object_attr_getfloat(patcher, sym("devicewidth"));
    openGestureTransaction(
        localized("transactions", device ? "Change Device Width" : "Change Initial Window Position"));
    tell_listeners(listeners, [&](PatcherComponentListener &l) { l.sizeOpenRectBegin(this); });
}

void PatcherComponent::sizeOpenRect(double dx, double dy)
{
    if (!openRectWidthDrag && !openRectHeightDrag)
        return;
    // The size stops at 5, however far the pointer goes. An edge that is not being dragged keeps
    // its size from the press, subject to the same minimum.
    const double w = std::max(5.0, openRectAtPress.width + (openRectWidthDrag ? dx : 0));
    const double h = std::max(5.0, openRectAtPress.height + (openRectHeightDrag ? dy : 0));
    if (t_jpatchercontroller *c = controller_of(patcher)) {
        if (openRectIsDevice) {
            t_atom a;
            atom_setfloat(&a, w);
            jpatchercontroller_setpatcherattr(c, sym("devicewidth"), 1, &a);
        } else {
            t_atom a[4];
            // The attribute is set with all four values, so the position from the press is written
            // back with the new size.
            atom_setfloat(a, openRectAtPress.x);
            atom_setfloat(a + 1, openRectAtPress.y);
            atom_setfloat(a + 2, w);
            atom_setfloat(a + 3, h);
            jpatchercontroller_setpatcherattr(c, sym("openrect"), 4, a);
        }
    }
    tell_listeners(listeners, [&](PatcherComponentListener &l) { l.sizedOpenRect(this); });
}

// Closes the transaction if one is open and clears the drag flags, after which sizeOpenRect does
// nothing until the next beginSizeOpenRect. The listeners are told last.
void PatcherComponent::endSizeOpenRect()
{
    if (transactionOpen) {
        if (t_jpatchercontroller *c = controller_of(patcher))
            jpatchercontroller_endtransaction(c);
        transactionOpen = false;
    }
    openRectWidthDrag = openRectHeightDrag = false;
    tell_listeners(listeners, [&](PatcherComponentListener &l) { l.sizeOpenRectEnd(this); });
}

// ---------------------------------------------------------------- the scaling tool

void PatcherComponent::handle_scale_menu(int mode)
{
    // Choosing the mode that is already active switches the tool off.
    if (scalingComponent && scalingComponent->getScaleMode() == mode) {
        freeScalingComponent();
        return;
    } else {
        // The old component is destroyed before the new one is built. Assigning directly would
        // construct the new one while the old one still exists.
        scalingComponent.reset();
        scalingComponent =
            std::make_unique<BoxScalingComponent>(*this, BoxScalingComponent::Mode(mode), 0, nullptr, true);
    }
    selectedBoxes.updateSelectionForView();
}

bool PatcherComponent::isScaleActive() const
{
    return scalingComponent && scalingComponent->getScaleMode() == BoxScalingComponent::scaleObjects;
}

bool PatcherComponent::isScaleSpaceActive() const
{
    return scalingComponent && scalingComponent->getScaleMode() == BoxScalingComponent::scaleSpacing;
}

// True for any scale mode, while the two functions above each ask for one.
bool PatcherComponent::isScalingToolActive() const
{
    return scalingComponent != nullptr;
}

void PatcherComponent::freeScalingComponent()
{
    if (!scalingComponent)
        return;
    scalingComponent.reset();
    // The selected boxes show their sizing handles again.
    selectedBoxes.updateSelectionForView();
}
