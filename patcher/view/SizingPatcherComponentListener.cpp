/*
 * Follows a drag that moves boxes, sizes them or sizes the window frame, snapping boxes to other
 * boxes, cords and the grid while reporting the measurements in a bubble or the clue area. A begin
 * call resets the state kept per drag, step calls follow, and an end call drops the caches and
 * lets the guides go. findSnap computes the correction and makes the guides but changes no box;
 * snapMoveStep hands its result to the canvas before a move is applied, while snapBoxes writes the
 * corrected rectangles itself. stepBoxes, stepReference and stepSnapped carry a move's findings
 * from snapMoveStep to movedBox.
 */
#include "patcher/view/SizingPatcherComponentListener.h"

#include "ui/dataview/canvas_clue.h"

#include "model/editing/boxqueries.h"
#include "model/patcher/jpatcher_script.h"
#include "patcher/view/AlignmentGuideComponent.h"
#include "patcher/view/BoxComponent.h"

#include "kernel/translation/string_tr.h"
#include "kiv_jpatcher_api.h"
#include "kiv_preferences.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// A box has a separate rectangle for each mode, so reads and writes within one step must use the
// same name.
t_symbol *rect_name(bool presentation)
{
    return sym(presentation ? "presentation_rect" : "patching_rect");
}

std::vector<t_atom> current_boxes(PatcherComponent *canvas)
{
    // Keeps the order of currentBoxes, which snapBoxes relies on when it pairs its atom i with
    // currentBoxes[i].
    std::vector<t_atom> out;
    for (BoxComponent *c : canvas->currentBoxes) {
        t_atom a;
        atom_setobj(&a, c->box);
        out.push_back(a);
    }
    return out;
}

t_rect span_of(PatcherComponent *canvas, const std::vector<t_atom> &boxes)
{
    std::vector<t_object *> objects;
    for (const t_atom &a : boxes)
        objects.push_back(static_cast<t_object *>(atom_getobj(&a)));
    t_rect span{0, 0, 0, 0};
    jpatcher_boxspan(canvas->patcher, canvas->view, long(objects.size()), objects.data(), &span);
    return span;
}

juce::String description_of(t_object *box)
{
    t_symbol *d = object_attr_getsym(box, sym("description"));
    return d ? juce::String::fromUTF8(d->name) : juce::String();
}

double property(BoxComponent *c, const char *name)
{
    // A missing component or property counts as 0, so a difference taken against it is the plain
    // position or size.
    return c ? double(c->getProperties().getWithDefault(name, 0.0)) : 0.0;
}

juce::String format(const char *pattern, ...)
{
    // Longer text, for instance from a long box description, is cut to fit the buffer including
    // its final zero.
    char text[512];
    va_list args;
    va_start(args, pattern);
    vsnprintf(text, sizeof(text), pattern, args);
    va_end(args);
    return juce::String::fromUTF8(text);
}

} // namespace

SizingPatcherComponentListener::SizingPatcherComponentListener(PatcherComponent *c) : canvas(c) {}

SizingPatcherComponentListener::~SizingPatcherComponentListener()
{
    // The timer goes first, so it can't fire for a listener that is being destroyed. The guides
    // are dropped without a fade.
    stopTimer();
    freeAssistanceComponent();
    freeAlignmentGuides(false);
}

MyBubbleMessageComponent *SizingPatcherComponentListener::getLayoutBubble() const
{
    return dynamic_cast<MyBubbleMessageComponent *>(layoutBubble.getComponent());
}

long SizingPatcherComponentListener::flagsForSizingMode(int mode)
{
    // Modes run clockwise from the top-left corner: 0 is left and top, 3 the right side, 4 right
    // and bottom, 7 the left side. Any other mode gives 0, with which findSnap puts all four edges
    // back and so changes nothing.
    static const long flags[] = {snapLeft | snapTop,     snapTop,    snapTop | snapRight,   snapRight,
                                 snapRight | snapBottom, snapBottom, snapLeft | snapBottom, snapLeft};
    return mode >= 0 && mode < 8 ? flags[mode] : 0;
}

// ---------------------------------------------------------------- begin and end

void SizingPatcherComponentListener::begin(bool driven)
{
    // Clears what an earlier drag left behind: its index of other boxes, its measured span and its
    // snapping state. A step taken on stale values would snap to boxes where they used to be.
    others.clear();
    stepSnapped = false;
    stepReference = nullptr;
    spanKnown = false;
    // end() may have left the guide hold timer running after a change not made by mouse; it must
    // not go off during the new drag.
    stopTimer();
    freeAlignmentGuides(false);
    mouseDriven = driven;
    if (g_kiv_layoutbubbles)
        makeAssistanceComponent();
}

void SizingPatcherComponentListener::end()
{
    others.clear();
    othersLeftOut.clear();
    spanKnown = false;
    if (g_kiv_layoutbubbles)
        freeAssistanceComponent();
    else
        clueClear();
    // After a mouse drag the guides fade at once. Otherwise nobody was watching them during the
    // drag, so they stay for guideHoldTime first.
    if (mouseDriven)
        freeAlignmentGuides(true);
    else
        startTimer(guideHoldTime);
}

void SizingPatcherComponentListener::moveBoxBegin(PatcherComponent *, bool driven)
{
    begin(driven);
}

void SizingPatcherComponentListener::sizeBoxBegin(PatcherComponent *, bool driven)
{
    begin(driven);
}

void SizingPatcherComponentListener::moveBoxEnd(PatcherComponent *)
{
    end();
}

void SizingPatcherComponentListener::sizeBoxEnd(PatcherComponent *)
{
    end();
}

void SizingPatcherComponentListener::sizeOpenRectBegin(PatcherComponent *)
{
    if (g_kiv_layoutbubbles)
        makeAssistanceComponent();
}

void SizingPatcherComponentListener::sizedOpenRect(PatcherComponent *c)
{
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(c->patcher, sym("openrect"), 4, r);
    // A device frame takes its width from its own attribute; the height comes from openrect in
    // both cases.
    const double w = c->openRectIsDevice ? object_attr_getfloat(c->patcher, sym("devicewidth")) : r[2];
    const double h = r[3];
    // Differences are against the size at the press, not the previous step: pressed at width 400
    // and now 450 reads as 50.
    const int dw = int(w - c->openRectAtPress.width), dh = int(h - c->openRectAtPress.height);
    juce::String text;
    if (c->openRectWidthDrag && c->openRectHeightDrag)
        text = format("\xce\x94w: %d \xce\x94h: %d, w: %d h: %d", dw, dh, int(w), int(h));
    else if (c->openRectWidthDrag && c->openRectIsDevice)
        text = format("\xce\x94w: %d, w: %d", dw, int(w));
    else if (c->openRectWidthDrag)
        text = format("\xce\x94w: %d, w: %d h: %d", dw, int(w), int(h));
    else
        text = format("\xce\x94h: %d, w: %d h: %d", dh, int(w), int(h));
    // The target is at most the last 100 units of each dimension. A 600 by 400 frame gives the
    // rectangle 500, 300, 100, 100, while a frame 80 wide gives x 0 and width 80.
    if (g_kiv_layoutbubbles && getLayoutBubble()) {
        // The bubble points at the frame's bottom-right corner.
        const t_rect at{w > 100 ? w - 100 : 0, h > 100 ? h - 100 : 0, w > 100 ? 100 : w, h > 100 ? 100 : h};
        showAt(c, at, text);
    } else {
        clueWrite("Initial Window Size", text);
    }
}

void SizingPatcherComponentListener::sizeOpenRectEnd(PatcherComponent *)
{
    if (g_kiv_layoutbubbles)
        freeAssistanceComponent();
    else
        clueClear();
}

void SizingPatcherComponentListener::freeAlignmentGuides(bool fade)
{
    for (auto *guide : {&horizontalGuide, &verticalGuide}) {
        if (!*guide)
            continue;
        if (fade && (*guide)->isShowing())
            juce::Desktop::getInstance().getAnimator().fadeOut(guide->get(), PatcherComponent::s_boxfadetime);
        guide->reset();
    }
}

MyBubbleMessageComponent *SizingPatcherComponentListener::newLayoutBubble()
{
    auto *bubble = new MyBubbleMessageComponent();
    bubble->setFadeTimes(0, 0);
    // Without any open window there is no desktop to show it on, so the bubble then exists but is
    // not made a window.
    if (juce::ComponentPeer::getNumPeers() > 0)
        bubble->addToDesktop(0x406);
    return bubble;
}

void SizingPatcherComponentListener::makeAssistanceComponent()
{
    // A begin without a matching end would otherwise leave the previous bubble on screen with
    // nothing pointing to it.
    freeAssistanceComponent();
    layoutBubble = newLayoutBubble();
}

void SizingPatcherComponentListener::freeAssistanceComponent()
{
    // From here the bubble deletes itself when its fade is done. The pointer is cleared at once so
    // that no later step writes into a bubble on its way out.
    if (MyBubbleMessageComponent *bubble = getLayoutBubble())
        bubble->fadeOutAndDelete();
    layoutBubble = nullptr;
}

void SizingPatcherComponentListener::showAt(PatcherComponent *c, const t_rect &rect, const juce::String &text)
{
    showLayoutBubbleAt(getLayoutBubble(), c, rect, text);
}

void SizingPatcherComponentListener::showLayoutBubbleAt(MyBubbleMessageComponent *bubble, PatcherComponent *c,
                                                        const t_rect &rect, const juce::String &text)
{
    if (!bubble)
        return;
    juce::Component *content = c->getContentComponent();
    // Both corners are converted separately, so zoom and scrolling are already in the resulting
    // screen size.
    const auto a = content->localPointToGlobal(c->canvasToContent(rect.x, rect.y));
    const auto b = content->localPointToGlobal(c->canvasToContent(rect.x + rect.width, rect.y + rect.height));
    // The lower bound of -20 matches the expansion below, which adds 10 on both sides: a
    // difference of -50 becomes -20 and then 0, so the size is never negative.
    const juce::Rectangle<int> r(a.x, a.y, std::max(-20, b.x - a.x), std::max(-20, b.y - a.y));
    bubble->showAt(r.expanded(10), text);
}

void SizingPatcherComponentListener::clueWrite(const char *title, const juce::String &text)
{
    // The title is translated here, so callers pass the untranslated text.
    clueTitle = String_tr(title);
    clueText = text;
    canvasclue_write(clueTitle, clueText);
}

void SizingPatcherComponentListener::clueClear()
{
    clueTitle.clear();
    clueText.clear();
    canvasclue_clear();
}

void SizingPatcherComponentListener::report(PatcherComponent *c, const t_rect &span, const char *title,
                                            const juce::String &text)
{
    // The setting can be on while no bubble exists, for example when it was switched on during the
    // drag; the text then goes to the clue instead.
    if (g_kiv_layoutbubbles && getLayoutBubble())
        showAt(c, span, text);
    else
        clueWrite(title, text);
}

// ---------------------------------------------------------------- steps

const t_snapindex &SizingPatcherComponentListener::otherBoxes(PatcherComponent *c, long count,
                                                              const t_atom *boxes)
{
    const bool presentation = c->getPresentation();
    // The index is reused across the steps of a drag as long as the patcher, the canvas's serial,
    // the mode and the boxes left out are all the same. The boxes are compared by position, so the
    // same ones in another order also cause a rebuild.
    bool same = others.built() && others.builtFor() == c->patcher && othersSerial == c->otherBoxesSerial &&
                othersPresentation == presentation && othersLeftOut.size() == size_t(count);
    for (long i = 0; same && i < count; i++)
        same = othersLeftOut[size_t(i)] == atom_getobj(boxes + i);
    if (!same) {
        others.build(c->patcher, c->view, count, boxes);
        othersSerial = c->otherBoxesSerial;
        othersPresentation = presentation;
        othersLeftOut.clear();
        for (long i = 0; i < count; i++)
            othersLeftOut.push_back(static_cast<t_object *>(atom_getobj(boxes + i)));
    }
    return others;
}

t_rect SizingPatcherComponentListener::movedSpan(PatcherComponent *c, const std::vector<t_atom> &boxes)
{
    // The list must not be empty, since its first box is read without a test.
    t_object *first = static_cast<t_object *>(atom_getobj(boxes.data()));
    t_rect now{0, 0, 0, 0};
    jbox_get_rect_for_view(first, c->view, &now);
    // The span is measured once and afterwards shifted by how far the first box has gone, which
    // saves asking about all boxes at each step. This holds because moved boxes keep their places
    // relative to one another; a different count or first box forces a new measurement.
    if (!spanKnown || spanCount != boxes.size() || spanFirst != first) {
        span = span_of(c, boxes);
        spanKnown = true;
        spanCount = boxes.size();
        spanFirst = first;
        spanFirstRect = now;
        return span;
    }
    // Offsets are taken from the rectangle stored with the measurement, so they don't add up over
    // steps. If the first box was at x 100 and is now at 130, the span is its measured x plus 30.
    return t_rect{span.x + (now.x - spanFirstRect.x), span.y + (now.y - spanFirstRect.y), span.width,
                  span.height};
}

t_object *SizingPatcherComponentListener::moveReference(PatcherComponent *c, const std::vector<t_atom> &boxes)
{
    if (boxes.empty())
        return nullptr;
    // Picks the box whose edges are matched. Without a mouse that is the first box. With one it is
    // the box under the pointer if selected, else the moved box nearest the top-left of the span;
    // a pointer that is not near a box gives null, and the step does not snap.
    if (!mouseDriven)
        return static_cast<t_object *>(atom_getobj(boxes.data()));
    auto *hover = dynamic_cast<BoxComponent *>(c->nearComponent);
    if (!hover)
        return nullptr;
    if (hover->isSelected())
        return hover->box;
    // The moved boxes keep their places among themselves, so the nearest
    // is the same before and after a step.
    t_object *reference = nullptr;
    const t_rect at = movedSpan(c, boxes);
    jpatcher_nearestbox(c->patcher, c->view, long(boxes.size()), const_cast<t_atom *>(boxes.data()),
                        &reference, at.x, at.y);
    return reference;
}

void SizingPatcherComponentListener::snapMoveStep(PatcherComponent *c, double dx, double dy, double &snapx,
                                                  double &snapy)
{
    // Kept in the member because movedBox reads the same boxes and reference after the canvas has
    // applied the step.
    stepBoxes = current_boxes(c);
    std::vector<t_atom> &boxes = stepBoxes;
    t_object *reference = stepReference = moveReference(c, boxes);
    // Leaves stepSnapped false, so movedBox will look for a reference itself.
    if (!reference)
        return;
    // Where the step puts the box: its start moved by the step.
    t_rect now{0, 0, 0, 0};
    jbox_get_rect_for_view(reference, c->view, &now);
    t_rect at = now;
    // Working from the recorded start keeps earlier snaps from building up. With start_x 100, dx
    // 12 and the box now at 110, it is tested at 112, and findSnap gets the offset 2 because the
    // cords still end where the box is now.
    if (BoxComponent *rc = c->boxComponentFromBox(reference); rc && rc->getProperties().contains("start_x"))
        at = t_rect{property(rc, "start_x") + dx, property(rc, "start_y") + dy, property(rc, "start_width"),
                    property(rc, "start_height")};
    const Snap got = findSnap(c, long(boxes.size()), boxes.data(), reference, snapLeft | snapTop | snapMove,
                              at, at.x - now.x, at.y - now.y);
    // Set even when no correction was found, since the question has been answered for this step
    // and movedBox must not ask again.
    stepSnapped = true;
    // The correction is added to the caller's values; nothing is moved here.
    if (mouseDriven && got.noticeable) {
        snapx += got.dx;
        snapy += got.dy;
    }
}

void SizingPatcherComponentListener::movedBox(PatcherComponent *c)
{
    // A step the canvas let snap before applying it is not snapped again;
    // one moved without asking snaps now.
    const bool snapped = stepSnapped;
    // The flag counts for one step, so it is taken down before any return.
    stepSnapped = false;
    // The boxes and the box they snap by are those the step found.
    if (!snapped) {
        stepBoxes = current_boxes(c);
        stepReference = moveReference(c, stepBoxes);
    }
    std::vector<t_atom> &boxes = stepBoxes;
    t_object *reference = stepReference;
    if (!reference)
        return;
    if (!snapped)
        snapBoxes(c, long(boxes.size()), boxes.data(), reference, snapLeft | snapTop | snapMove);
    BoxComponent *refComponent = c->boxComponentFromBox(reference);
    t_rect r{0, 0, 0, 0};
    // Read after the snapping, so the text shows where the box really ended up.
    jbox_get_rect_for_view(reference, c->view, &r);
    const int dx = int(r.x - property(refComponent, "start_x"));
    const int dy = int(r.y - property(refComponent, "start_y"));
    const juce::String text = boxes.size() == 1
                                  ? format("%s\n\xce\x94x: %d \xce\x94y: %d, x: %d y: %d",
                                           description_of(reference).toRawUTF8(), dx, dy, int(r.x), int(r.y))
                                  : format("\xce\x94x: %d \xce\x94y: %d", dx, dy);
    if (mouseDriven)
        report(c, movedSpan(c, boxes), boxes.size() == 1 ? "Move Object" : "Move Objects", text);
}

void SizingPatcherComponentListener::sizedBox(PatcherComponent *c)
{
    std::vector<t_atom> boxes = current_boxes(c);
    if (boxes.empty())
        return;
    auto *hover = dynamic_cast<BoxComponent *>(c->nearComponent);
    // The edges being dragged follow from the sizing mode, and the box under the pointer is the
    // one matched. Without such a box there is no snapping, but the size is still reported.
    if (hover)
        snapBoxes(c, long(boxes.size()), boxes.data(), hover->box, flagsForSizingMode(c->sizingMode));
    t_object *first = static_cast<t_object *>(atom_getobj(boxes.data()));
    BoxComponent *fc = c->boxComponentFromBox(first);
    t_rect r{0, 0, 0, 0};
    jbox_get_rect_for_view(first, c->view, &r);
    // With several boxes, the change shown is that of the first one.
    const int dw = int(r.width - property(fc, "start_width"));
    const int dh = int(r.height - property(fc, "start_height"));
    juce::String text;
    if (boxes.size() > 1)
        text = format("\xce\x94w: %d \xce\x94h: %d", dw, dh);
    else if (jbox_get_growboth(first))
        text = format("%s\n\xce\x94w: %d \xce\x94h: %d, w: %d h: %d", description_of(first).toRawUTF8(), dw,
                      dh, int(r.width), int(r.height));
    else
        text = format("%s\n\xce\x94w: %d, w: %d h: %d", description_of(first).toRawUTF8(), dw, int(r.width),
                      int(r.height));
    report(c, span_of(c, boxes), boxes.size() == 1 ? "Size Object" : "Size Objects", text);
}

void SizingPatcherComponentListener::getNearBoxes(t_object *patcher, bool presentation, t_object *box,
                                                  long *count, t_atom **boxes)
{
    *count = 0;
    *boxes = nullptr;
    // Both results are already cleared, so the early returns below mean no boxes. On success the
    // caller owns the array and has to free it with sysmem_freeptr.
    t_rect r{0, 0, 0, 0};
    if (jbox_get_rect_for_sym(box, rect_name(presentation), &r) != 0)
        return;
    // Grows the rectangle by 10 on all sides: a box at 100, 100 sized 50 by 20 is tested as 90, 90
    // sized 70 by 40.
    r = t_rect{r.x - 10, r.y - 10, r.width + 20, r.height + 20};
    long n = 0;
    t_atom *all = nullptr;
    if (jpatcher_getboxes(patcher, &n, &all) != 0 || !all) {
        if (all)
            sysmem_freeptr(all);
        return;
    }
    // The count goes in as the number of boxes and comes back as the number that intersect, with
    // the array filtered in place.
    t_atom_long kept = n;
    jpatcher_rectintersectsboxrect(patcher, &r, rect_name(presentation), &kept, all);
    if (kept <= 0) {
        sysmem_freeptr(all);
        return;
    }
    *count = long(kept);
    *boxes = all;
}

// ---------------------------------------------------------------- snapping

SizingPatcherComponentListener::Snap
SizingPatcherComponentListener::findSnap(PatcherComponent *c, long count, t_atom *boxes, t_object *reference,
                                         long flags, const t_rect &start, double offx, double offy)
{
    // Tries the reference at the rectangle start and returns how far its edges should shift. offx
    // and offy say how far start lies from where the box is now, which the cord test needs. The
    // two axes are decided separately: horizontally a cord comes first, then box edges, then the
    // grid; vertically box edges, then the grid. The return value is all zero when both kinds of
    // snapping are off.
    Snap out;
    if (count <= 0 || !reference)
        return out;
    // Without a mouse the tolerance is 0, so just exact alignments are found; they give guides and
    // need no movement.
    const double t = mouseDriven ? 3.0 : 0.0;
    const bool presentation = c->getPresentation();
    const double margin = PatcherComponent::boxSnapMargin();
    bool gridSnap = false, objectSnap = false;
    c->getEffectiveSnapSettings(gridSnap, objectSnap);
    // Guides from the last step go before the settings are checked, so none stay behind when
    // snapping is turned off during a drag.
    freeAlignmentGuides(false);
    if (!gridSnap && !objectSnap)
        return out;
    const bool moving = (flags & snapMove) != 0;
    t_object *patcher = c->patcher;
    t_object *view = c->view;
    const double x = start.x, y = start.y, w = start.width, h = start.height;
    // L, T, R and B are working copies that the tries below shift; x, y, w and h stay as given and
    // are the base for the differences at the end.
    double L = x, T = y, R = x + w, B = y + h;
    const double CX = x + w / 2, CY = y + h / 2;
    t_object *hx = nullptr, *hy = nullptr;
    double gx = 0, gy = 0;
    long ionum = -1, isinlet = 0;
    double p1x = 0, p1y = 0, p2x = 0, p2y = 0;
    // Null without object snapping. The two lambdas below use it without a test, so they may be
    // called inside the objectSnap block only.
    const t_snapindex *candidates = objectSnap ? &otherBoxes(c, count, boxes) : nullptr;
    // The boxes' rectangles are read once for all the questions of this step.
    struct Queries {
        // Pairs beginQueries with endQueries through the destructor, so the index is released
        // however the function is left.
        const t_snapindex *index;
        explicit Queries(const t_snapindex *i) : index(i)
        {
            if (index)
                index->beginQueries();
        }
        ~Queries()
        {
            if (index)
                index->endQueries();
        }
    } queries(candidates);
    std::vector<uint32_t> nearBoxes;
    bool nearDone = false;
    // Whether a box not being changed is near (within 10 of the box), so
    // that a box with nothing around still meets the edges of any box.
    auto near = [&]() {
        // Looked up on first use and kept, because both axes ask and a step that matches earlier
        // never needs it.
        if (!nearDone) {
            nearDone = true;
            const t_rect &r = start;
            candidates->intersecting(t_rect{r.x - 10, r.y - 10, r.width + 20, r.height + 20}, nearBoxes);
        }
        return !nearBoxes.empty();
    };
    // One coordinate of (px, py) onto the nearest edge of that kind among
    // the candidates (none: every box), leaving out the boxes changed.
    auto snap = [&](double px, double py, long kind, bool amongNear, double &gotx,
                    double &goty) -> t_object * {
        // Both coordinates start as the given point. The returned box is null when no edge lies
        // within the tolerance, and the callers then move on to their next try.
        gotx = px;
        goty = py;
        return candidates->snap(&gotx, &goty, amongNear ? &nearBoxes : nullptr, t, kind);
    };
    double sx = 0, sy = 0;
    if (objectSnap) {
        // Horizontal.
        if (!presentation &&
            jpatcher_snapobjecttoconnection_at(patcher, reference, count, boxes, (flags & snapRight) ? 3 : 1,
                                               moving, t, offx, offy, &ionum, &p1x, &p1y, &isinlet, &p2x,
                                               &p2y) == 0 &&
            ionum >= 0) {
            // The sideways distance between the cord's two ends; moving the box by it makes the
            // cord straight.
            const double d = p2x - p1x;
            if (moving) {
                L += d;
            } else {
                // While sizing, the ports spread across the width, so an edge must travel further
                // than the port it carries. With 5 ports, port 2 needing to shift by 3 moves the
                // right edge by 3 * 4 / 2 = 6.
                const long ports = isinlet ? jbox_numinlets(reference) : jbox_numoutlets(reference);
                if (flags & snapRight) {
                    // Port 0 stays at the left when the right edge moves, so no width would line
                    // it up, and the division by 0 is avoided.
                    if (ionum > 0)
                        R += d * double(ports - 1) / double(ionum);
                } else if (ports - 1 - ionum != 0) {
                    // The mirrored case, counted from the last port: with 5 ports, port 1 shifting
                    // by 3 moves the left edge by 3 * 4 / 3 = 4. The last port itself does not
                    // move with the left edge and is excluded above.
                    L += d * double(ports - 1) / double((ports - 1) - ionum);
                }
            }
        } else {
            // Reset because the failed call may have written it, and the grid and guide steps
            // below read a value of 0 or more as a cord match.
            ionum = -1;
            if (flags & snapLeft) {
                if ((hx = snap(L, T, JPATCHER_EDGE_LEFT, false, sx, sy)))
                    gx = L = sx;
            } else if ((hx = snap(CX, CY, 6, false, sx, sy))) {
                gx = sx;
                L += gx - CX;
            }
            // From here on a try runs only while hx is null, so the order of the tries is their
            // priority: the same edge on both boxes wins over placing them side by side.
            if (!hx && (hx = snap(R, B, JPATCHER_EDGE_RIGHT, false, sx, sy))) {
                gx = sx;
                if (moving)
                    L += gx - R;
                else
                    R = gx;
            }
            // Places the box beside its neighbour with the margin between them. If the neighbour's
            // right edge is at 200 and the margin is 5, the left edge goes to 205.
            if (!hx && near() && (hx = snap(L, T, JPATCHER_EDGE_RIGHT, true, sx, sy))) {
                gx = sx;
                L = gx + margin;
            }
            if (!hx && (hx = snap(R, B, JPATCHER_EDGE_LEFT, near(), sx, sy))) {
                gx = sx;
                if (moving) {
                    // The whole box shifts so that its right edge stops one margin short: with R
                    // 198, an edge at 200 and a margin of 5, L changes by -3.
                    L += gx - R - margin;
                    R -= margin;
                } else {
                    R = gx - margin;
                }
            }
        }
        // Vertical.
        if (flags & snapTop) {
            // The same tries as for the horizontal axis, without a cord case, since straightening
            // a cord only needs a sideways shift.
            if ((hy = snap(L, T, JPATCHER_EDGE_TOP, false, sx, sy)))
                gy = T = sy;
        } else if ((hy = snap(CX, CY, 5, false, sx, sy))) {
            gy = sy;
            T += gy - CY;
        }
        if (!hy && (hy = snap(R, B, JPATCHER_EDGE_BOTTOM, false, sx, sy))) {
            gy = sy;
            if (moving)
                T += gy - B;
            else
                B = gy;
        }
        if (!hy && near() && (hy = snap(L, T, JPATCHER_EDGE_BOTTOM, true, sx, sy))) {
            gy = sy;
            T = gy + margin;
        }
        if (!hy && (hy = snap(R, B, JPATCHER_EDGE_TOP, near(), sx, sy))) {
            gy = sy;
            if (moving) {
                T += gy - B - margin;
                B -= margin;
            } else {
                B = gy - margin;
            }
        }
    }
    if (gridSnap) {
        // An axis already matched to a box or cord is left alone, or the grid would pull it off
        // that alignment again.
        if (!hx && ionum < 0) {
            double unused = 0;
            // The call snaps a whole point; the coordinate that does not matter goes into a
            // throwaway variable.
            jpatcher_snappointtogrid(patcher, &L, &unused);
            jpatcher_snappointtogrid(patcher, &R, &unused);
        }
        if (!hy) {
            double unused = 0;
            jpatcher_snappointtogrid(patcher, &unused, &T);
            jpatcher_snappointtogrid(patcher, &unused, &B);
        }
    }
    // Edges that are not being dragged go back to where they were, whatever the tries did to them.
    // A move carries just the left and top flags, and its size is kept by forcing dw and dh to 0
    // below.
    if (!(flags & snapLeft))
        L = x;
    if (!(flags & snapTop))
        T = y;
    if (!(flags & snapRight))
        R = x + w;
    if (!(flags & snapBottom))
        B = y + h;
    const double dx = L - x, dy = T - y, dr = R - (x + w), db = B - (y + h);
    // The size changes by the right edge's shift less the left one's: the left edge going out by 4
    // with the right one fixed gives 0 - (-4) = 4.
    const double dw = moving ? 0 : dr - dx, dh = moving ? 0 : db - dy;
    const double newLeft = x + dx, newTop = y + dy;
    const double newRight = moving ? x + w + dx : x + w + dr, newBottom = moving ? y + h + dy : y + h + db;

    // Guides.
    if (ionum >= 0) {
        const double gxl = p2x + 4, a = p1y + dy;
        // An inlet is the lower end of its cord, so the other box is above it; for an outlet the
        // ends change places. The own end includes the vertical correction found above.
        const double top = isinlet ? p2y : a, bottom = isinlet ? a : p2y;
        const double gap = std::fabs(p1y - p2y);
        // Pulls the guide in from both ends. A gap of 14 or more loses 4 at each end, a gap of 10
        // loses 2, and 6 or less loses nothing, so shorter cords still keep a visible piece.
        const double inset = gap >= 14 ? 4 : std::max(0.0, (gap - 6) / 2);
        if (bottom - inset > top + inset)
            verticalGuide = std::make_unique<AlignmentGuideComponent>(*c, t_pt{gxl, top + inset},
                                                                      t_pt{gxl, bottom - inset});
    }
    // Never true together with a cord match, because hx is searched for only when the cord test
    // fails. The guide runs along the matched edge and covers the full height of both boxes.
    if (hx) {
        t_rect p{0, 0, 0, 0};
        jbox_get_rect_for_view(hx, view, &p);
        verticalGuide = std::make_unique<AlignmentGuideComponent>(
            *c, t_pt{gx, std::min(p.y, newTop)}, t_pt{gx, std::max(p.y + p.height, newBottom)});
    }
    if (hy) {
        t_rect p{0, 0, 0, 0};
        jbox_get_rect_for_view(hy, view, &p);
        horizontalGuide = std::make_unique<AlignmentGuideComponent>(
            *c, t_pt{std::min(p.x, newLeft), gy}, t_pt{std::max(p.x + p.width, newRight), gy});
    }

    // Applying.
    const bool noticeable = moving ? std::fabs(dx) + std::fabs(dy) > 0.25
                                   : std::fabs(dx) + std::fabs(dy) + std::fabs(dr) + std::fabs(db) > 0.5;
    // Small corrections are returned as well; the callers look at noticeable before they use them.
    // A move by 0.2 in total stays below its limit of 0.25.
    out = Snap{dx, dy, dw, dh, noticeable};
    return out;
}

void SizingPatcherComponentListener::snapBoxes(PatcherComponent *c, long count, t_atom *boxes,
                                               t_object *reference, long flags)
{
    if (count <= 0 || !reference)
        return;
    t_rect now{0, 0, 0, 0};
    jbox_get_rect_for_view(reference, c->view, &now);
    // The boxes already stand where the step put them, so there is no offset to pass on.
    const Snap got = findSnap(c, count, boxes, reference, flags, now, 0, 0);
    const double dx = got.dx, dy = got.dy, dw = got.dw, dh = got.dh;
    const bool presentation = c->getPresentation();
    t_object *patcher = c->patcher;
    // When the change is not made by mouse, the guides made by findSnap are the whole effect, and
    // the boxes keep their rectangles.
    if (mouseDriven && got.noticeable) {
        t_symbol *name = rect_name(presentation);
        // One bulk update: the cords of the boxes follow them once, and the
        // views hear of the boxes in one pass.
        jpatcher_beginbulkupdate(patcher);
        // When the counts agree, the component is first looked for at the same index, which saves
        // a search per box. The box is still compared, so a list in another order just falls back
        // to the search.
        const bool current = size_t(count) == c->currentBoxes.size();
        for (long i = 0; i < count; i++) {
            auto *box = static_cast<t_object *>(atom_getobj(boxes + i));
            t_rect r{0, 0, 0, 0};
            // A box without a readable rectangle is skipped; the loop must not return here,
            // because the bulk update has to be finished.
            if (!box || jbox_get_rect_for_sym(box, name, &r) != 0)
                continue;
            r.x += dx;
            r.y += dy;
            // All boxes get the same shift, but the size change depends on how a box may grow; one
            // that may not grow is only moved.
            if (!jbox_get_nogrow(box)) {
                if (jbox_get_growboth(box)) {
                    r.width += dw;
                    r.height += dh;
                } else if (jbox_get_growy(box) && r.height != 0) {
                    // The proportions are kept, and the larger change leads: a 100 by 50 box with
                    // dw 10 and dh 2 becomes 110 by 55. A height of 0 has no proportion, so such a
                    // box takes the width-only branch.
                    const double aspect = r.width / r.height;
                    if (std::fabs(dw) > std::fabs(dh)) {
                        r.width += dw;
                        r.height = aspect != 0 ? r.width / aspect : r.height;
                    } else {
                        r.height += dh;
                        r.width = r.height * aspect;
                    }
                } else {
                    r.width += dw;
                }
            }
            BoxComponent *bc = current && c->currentBoxes[size_t(i)]->box == box
                                   ? c->currentBoxes[size_t(i)]
                                   : c->boxComponentFromBox(box);
            // A recorded starting font size marks a box whose text is scaled along with its
            // rectangle.
            if (bc && bc->getProperties().contains("start_fontsize"))
                jbox_setrect_scalefontsize(box, name, &r);
            else
                jbox_set_rect_for_sym(box, name, &r);
        }
        jpatcher_finishbulkupdate(patcher);
    }
}
