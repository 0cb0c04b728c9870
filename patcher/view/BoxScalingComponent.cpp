/*
 * Frames a set of boxes with eight handles and moves or scales them as the frame is dragged. The
 * boxes are those given, the canvas's selection or, in openSpace mode, what lies below and to the
 * right of the press. A press stores the handle and the span; the first real drag opens a move on
 * the canvas, later steps work from the values at the press, and the release closes it. Outside
 * openSpace the span is measured from the boxes whenever the bounds are asked for, so boxes must
 * be changed before the bounds are updated.
 */
#include "patcher/view/BoxScalingComponent.h"
#include "ui/dataview/canvas_clue.h"

#include "model/undo/attr_edits.h"
#include "model/editing/geometry.h"
#include "model/cords/jpatcher_connect.h"
#include "model/patcher/jpatcher_script.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/SizingPatcherComponentListener.h"

#include "kernel/translation/string_tr.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_preferences.h"
#include "kiv_undo.h"
#include "ui/windows/MyBubbleComponent.h"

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

// A missing property reads as 0, which scaleStep takes for "not recorded yet" in the case of the
// font size.
double property(BoxComponent *c, const char *name)
{
    return double(c->getProperties().getWithDefault(name, 0.0));
}

juce::String tr(const char *text)
{
    return String_tr(text);
}

} // namespace

BoxScalingComponent::BoxScalingComponent(PatcherComponent &c, Mode mode, long count, const t_atom *given,
                                         bool show)
    : ZoomableComponent(c.getZoomController()), canvas(c), scaleMode(mode)
{
    setWantsKeyboardFocus(false);
    juce::Component *layer = nullptr;
    if (scaleMode == openSpace) {
        layer = canvas.getPatchingToolsLayer();
        double x = 0, y = 0;
        canvas.getZoomController()->componentPositionToCanvas(
            canvas.getWorldComponent(), canvas.pressPosition.x, canvas.pressPosition.y, x, y);
        // The span must be set before the boxes are chosen, since the choice compares each box
        // with its corner.
        span = t_rect{x, y, 20, 20};
        selectObjectsBelowAndToTheRight();
    } else {
        layer = canvas.getHideWhenDraggingLayer();
        if (count > 0 && given) {
            updateBoxes(count, given);
        } else {
            long n = 0;
            t_atom *selected = nullptr;
            canvas.getSelectedBoxes(&n, &selected);
            updateBoxes(n, selected);
            if (selected)
                sysmem_freeptr(selected);
        }
    }
    if (show && layer) {
        layer->addAndMakeVisible(this);
        // Needed here because updateBoxes leaves the bounds alone while there is no parent.
        updateComponentBounds();
    }
}

BoxScalingComponent::~BoxScalingComponent()
{
    freeMidpoints();
    freeScaleAssistanceComponent();
}

// Collects the lines whose midpoints scale along with the boxes. An empty box list leaves no
// lines.
void BoxScalingComponent::lookUpLines()
{
    lines.clear();
    long n = 0;
    t_atom *found = nullptr;
    if (!boxes.empty())
        jpatcher_getfullyconnectedlines(canvas.patcher, long(boxes.size()), boxes.data(), &n, &found);
    if (found) {
        lines.assign(found, found + n);
        sysmem_freeptr(found);
    }
}

void BoxScalingComponent::updateBoxes(long count, const t_atom *given)
{
    if (scaleMode == openSpace)
        return;
    // A null array or a negative count gives an empty set. In openSpace the boxes were picked at
    // construction and are not replaced.
    boxes.assign(given, given + (given ? std::max(0L, count) : 0));
    lookUpLines();
    span = t_rect{0, 0, 0, 0};
    if (getParentComponent())
        updateComponentBounds();
}

void BoxScalingComponent::forgetBox(t_object *box)
{
    const auto before = boxes.size();
    boxes.erase(
        std::remove_if(boxes.begin(), boxes.end(), [&](const t_atom &a) { return atom_getobj(&a) == box; }),
        boxes.end());
    if (boxes.size() == before)
        return;
    // Midpoints match lines by index, so they are dropped before the lines are looked up again;
    // old ones could be applied to the wrong line.
    freeMidpoints();
    lookUpLines();
}

void BoxScalingComponent::selectObjectsBelowAndToTheRight()
{
    boxes.clear();
    long n = 0;
    t_atom *all = nullptr;
    if (jpatcher_getboxes(canvas.patcher, &n, &all) == 0 && all)
        for (long i = 0; i < n; i++) {
            t_object *box = static_cast<t_object *>(atom_getobj(all + i));
            t_rect r{0, 0, 0, 0};
            if (jbox_get_rect_for_view(box, canvas.view, &r) != 0)
                continue;
            // A box counts once the point 66% across and down it reaches the span's corner. With
            // the corner at x = 100, a 40-wide box at 80 passes (106.4) and one at 70 does not
            // (96.4); y must pass as well.
            if (span.x <= r.x + 0.66 * r.width && span.y <= r.y + 0.66 * r.height)
                boxes.push_back(all[i]);
        }
    if (all)
        sysmem_freeptr(all);
    lookUpLines();
    canvas.setSelectedBoxes(long(boxes.size()), boxes.data());
}

// Modes 0 to 7 run clockwise from the top-left handle, each centred on a corner or edge middle and
// measured from the span's own corner. Mode 8 is the whole span, in canvas units.
juce::Rectangle<double> BoxScalingComponent::getRectangleBounds(int mode) const
{
    const double s = handleSize, h = s / 2, W = span.width, H = span.height;
    switch (mode) {
    case 0:
        return {-h, -h, s, s};
    case 1:
        return {W / 2 - h, -h, s, s};
    case 2:
        return {W - h, -h, s, s};
    case 3:
        return {W - h, std::round(H / 2) - h, s, s};
    case 4:
        return {W - h, H - h, s, s};
    case 5:
        return {std::round(W / 2) - h, H - h, s, s};
    case 6:
        return {-h, H - h, s, s};
    case 7:
        return {-h, H / 2 - h, s, s};
    case 8:
        return {span.x, span.y, span.width, span.height};
    default:
        return {};
    }
}

int BoxScalingComponent::sizingModeForPosition(int x, int y) const
{
    const double zoom = canvas.getZoomFactor();
    // Turns component pixels into canvas units from the span's corner, the space
    // getRectangleBounds uses for handles. Where handles overlap on a small span, the lower mode
    // wins.
    const double px = x / zoom - margin, py = y / zoom - margin;
    for (int mode = 0; mode < 8; mode++) {
        const auto r = getRectangleBounds(mode);
        if (px >= r.getX() && px < r.getRight() && py >= r.getY() && py < r.getBottom())
            return mode;
    }
    // 8 means move, 9 means nothing to drag.
    return allowMove && x >= 0 && y >= 0 && x < getWidth() && y < getHeight() ? 8 : 9;
}

void BoxScalingComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h)
{
    if (scaleMode != openSpace) {
        if (boxes.empty()) {
            x = y = w = h = 0;
            return;
        }
        std::vector<t_object *> objects;
        objects.reserve(boxes.size());
        for (const t_atom &a : boxes)
            objects.push_back(static_cast<t_object *>(atom_getobj(&a)));
        // Writes the span as a side effect; mouseDown, painting and the value display read it from
        // there.
        jpatcher_boxspan(canvas.patcher, canvas.view, long(objects.size()), objects.data(), &span);
    }
    x = span.x - margin;
    y = span.y - margin;
    w = span.width + 2 * margin;
    h = span.height + 2 * margin;
    // Shown from here because the span has just been measured, so the figures match the current
    // step.
    if (dragging && scaleMode != openSpace)
        showValues();
}

void BoxScalingComponent::showValues()
{
    if (!scaleBubble && g_kiv_layoutbubbles)
        makeScaleAssistanceComponent();
    const bool command = juce::ModifierKeys::currentModifiers.isCommandDown();
    // Command swaps the two kinds of scaling: in scaleObjects mode it leaves sizes alone and
    // scales the spacing, in the other scaling mode it does the reverse. scaleStep uses the same
    // rule.
    const bool scaleBoxes = (scaleMode == scaleObjects) != command;
    char text[256];
    if (activeMode == 8)
        std::snprintf(text, sizeof text, "\xce\x94x=%.0f \xce\x94y=%.0f", span.x - spanAtPress.x,
                      span.y - spanAtPress.y);
    else
        std::snprintf(text, sizeof text, "%s=%.1f%% %s=%.1f%%", tr("width").toRawUTF8(),
                      spanAtPress.width > 0 ? span.width / spanAtPress.width * 100 : 0.0,
                      tr("height").toRawUTF8(),
                      spanAtPress.height > 0 ? span.height / spanAtPress.height * 100 : 0.0);
    valuesText = juce::String::fromUTF8(text);
    if (g_kiv_layoutbubbles) {
        valuesTitle = tr(activeMode == 8 ? "move" : scaleBoxes ? "scale" : "scale spacing");
        showScaleAssistanceComponentAt(span, valuesTitle + ": " + valuesText);
    } else {
        // Without bubbles the values go to the clue window instead.
        valuesTitle = tr(activeMode == 8 ? "Move Objects"
                         : scaleBoxes    ? "Scale Objects"
                                         : "Scale Object Spacing");
        canvasclue_write(valuesTitle, valuesText);
    }
}

void BoxScalingComponent::mouseMove(const juce::MouseEvent &e)
{
    switch (sizingModeForPosition(e.x, e.y)) {
    case 0:
    case 4:
        setMouseCursor(juce::MouseCursor::TopLeftCornerResizeCursor);
        break;
    case 1:
    case 5:
        setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
        break;
    case 2:
    case 6:
        setMouseCursor(juce::MouseCursor::TopRightCornerResizeCursor);
        break;
    case 3:
    case 7:
        setMouseCursor(juce::MouseCursor::LeftRightResizeCursor);
        break;
    case 8:
        setMouseCursor(juce::MouseCursor::DraggingHandCursor);
        break;
    default:
        break;
    }
}

void BoxScalingComponent::mouseExit(const juce::MouseEvent &)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

void BoxScalingComponent::mouseDown(const juce::MouseEvent &e)
{
    activeMode = sizingModeForPosition(e.x, e.y);
    // The fixed reference for the whole drag; steps are computed from it, so rounding does not
    // build up.
    spanAtPress = span;
}

void BoxScalingComponent::mouseDrag(const juce::MouseEvent &e)
{
    // A click without movement opens no move, and a press outside the handles and the move area
    // drags nothing.
    if (!e.mouseWasDraggedSinceMouseDown() || activeMode == 9)
        return;
    const double zoom = canvas.getZoomFactor();
    const auto offset = e.getOffsetFromDragStart();
    // The total offset since the press, in canvas units: 30 pixels at zoom 2 are 15 units.
    const double dx = offset.x / zoom, dy = offset.y / zoom;
    if (!dragging) {
        // Opened once per drag and before the first step, as scaleStep works from each box's
        // start_ properties.
        canvas.beginMoveBoxes(long(boxes.size()), boxes.data(),
                              sym(str_tr(scaleMode == openSpace ? "Move" : "Scale")), true);
        dragging = true;
        repaint();
    }
    if (activeMode == 8 || scaleMode == openSpace) {
        canvas.moveBoxes(dx, dy);
        // In openSpace the span is not measured from the boxes, so it is adjusted by hand: it
        // travels with a move, and any handle stretches its far corner. The boxes move by the same
        // offset either way.
        if (scaleMode == openSpace) {
            if (activeMode == 8) {
                span.x = spanAtPress.x + dx;
                span.y = spanAtPress.y + dy;
            } else {
                span.width = spanAtPress.width + dx;
                span.height = spanAtPress.height + dy;
            }
        }
    } else {
        scaleStep(e, dx, dy);
    }
    updateComponentBounds();
}

// Maps each box from the span at the press to the new one. With X = 100 and W = 200, pulling the
// right handle by 100 gives fx = 1.5: a 40-wide box starting at 200 goes to 250 and becomes 60
// wide.
void BoxScalingComponent::scaleStep(const juce::MouseEvent &e, double dx, double dy)
{
    const int m = activeMode;
    const double X = spanAtPress.x, Y = spanAtPress.y, W = spanAtPress.width, H = spanAtPress.height;
    // A flat span would divide by zero below.
    if (W <= 0 || H <= 0)
        return;
    double L = X, R = X + W, T = Y, B = Y + H;
    // A side handle shifts one edge and a corner handle two; the opposite edges stay put.
    if (m == 0 || m == 6 || m == 7)
        L += dx;
    if (m == 2 || m == 3 || m == 4)
        R += dx;
    if (m == 0 || m == 1 || m == 2)
        T += dy;
    if (m == 4 || m == 5 || m == 6)
        B += dy;
    if (e.mods.isShiftDown())
        PatcherComponent::constrainAspectRatio(m, L, T, R, B, spanAtPress);
    const double fx = (R - L) / W, fy = (B - T) / H;
    t_jpatchercontroller *ctl = controller_of(canvas.patcher);
    t_symbol *kind = sym(canvas.getPresentation() ? "presentation_rect" : "patching_rect");
    const bool command = e.mods.isCommandDown();
    jpatcher_beginbulkupdate(canvas.patcher);
    for (t_atom &a : boxes) {
        t_object *box = static_cast<t_object *>(atom_getobj(&a));
        BoxComponent *c = canvas.boxComponentFromBox(box);
        if (!c)
            continue;
        const double sx = property(c, "start_x"), sy = property(c, "start_y"),
                     sw = property(c, "start_width"), sh = property(c, "start_height"),
                     sf = property(c, "start_fontsize");
        // A box marked nogrow is repositioned but keeps its size, with or without Command.
        const bool sizes = !jbox_get_nogrow(box) && command != (scaleMode == scaleObjects);
        const bool growy = jbox_get_growy(box) != 0, growboth = jbox_get_growboth(box) != 0;
        if (growy || growboth || !sizes) {
            // Puts back the recorded font size, for instance when Command is pressed midway and
            // the box is no longer being resized.
            if (sf > 0)
                jbox_set_fontsize(box, sf);
        } else if (sf == 0 && ctl) {
            // The first resizing step records the font size before the rectangle changes, so a
            // later step can return to it.
            jpatchercontroller_saveattr(ctl, 0, 1, &a, sym("fontsize"));
            c->getProperties().set("start_fontsize", jbox_get_fontsize(box));
        }
        t_rect r{L + (sx - X) * fx, T + (sy - Y) * fy, sw, sh};
        if (sizes) {
            // The width is the mapped right edge less the mapped left one. A growboth box scales
            // its height by fy, a growy box takes its width as its height, and others keep their
            // proportions: 40 by 20 widened to 60 becomes 30 high. A zero start width keeps the
            // start height.
            r.width = L + (sx + sw - X) * fx - r.x;
            if (growboth)
                r.height = T + (sy + sh - Y) * fy - r.y;
            else if (growy)
                r.height = r.width;
            else
                r.height = sw > 0 ? sh * r.width / sw : sh;
        }
        if (ctl)
            jpatchercontroller_setboxrect(ctl, sizes ? 3 : 1, &a, kind, &r);
    }
    jpatcher_finishbulkupdate(canvas.patcher);
    // Read on the first step and kept, so each later step scales the same points and not the
    // results of the step before.
    if (midpoints.empty())
        initMidpoints();
    for (size_t i = 0; i < lines.size() && i < midpoints.size(); i++) {
        const std::vector<double> &points = midpoints[i];
        if (points.empty() || !ctl)
            continue;
        midpointScratch.resize(points.size());
        // The values are x, y pairs; a stray last one is not scaled as a pair.
        for (size_t k = 0; k + 1 < points.size(); k += 2) {
            atom_setfloat(&midpointScratch[k], L + (points[k] - X) * fx);
            atom_setfloat(&midpointScratch[k + 1], T + (points[k + 1] - Y) * fy);
        }
        jpatchercontroller_setattr(ctl, 1, &lines[i], sym("midpoints"), 0, long(points.size()),
                                   midpointScratch.data());
    }
}

void BoxScalingComponent::mouseUp(const juce::MouseEvent &)
{
    // Only a drag that really began has a move to close.
    if (dragging)
        canvas.endMoveBoxes();
    dragging = false;
    freeScaleAssistanceComponent();
    freeMidpoints();
    repaint();
}

void BoxScalingComponent::initMidpoints()
{
    freeMidpoints();
    size_t largest = 0;
    for (t_atom &line : lines) {
        std::vector<double> points;
        long ac = 0;
        t_atom *av = nullptr;
        if (object_attr_getvalueof(static_cast<t_object *>(atom_getobj(&line)), sym("midpoints"), &ac, &av) ==
                0 &&
            av)
            for (long i = 0; i < ac; i++)
                points.push_back(atom_getfloat(av + i));
        if (av)
            sysmem_freeptr(av);
        largest = std::max(largest, points.size());
        // A line without midpoints still gets an empty entry, which keeps the two lists aligned.
        midpoints.push_back(std::move(points));
    }
    // Room for the longest line up front, so the steps need not reallocate.
    midpointScratch.reserve(largest);
}

void BoxScalingComponent::freeMidpoints()
{
    midpoints.clear();
    midpointScratch.clear();
}

void BoxScalingComponent::setWantsRectangles(bool wants)
{
    if (wants == wantsRectangles)
        return;
    wantsRectangles = wants;
    repaint();
}

void BoxScalingComponent::paint(juce::Graphics &g, const juce::AffineTransform &transform)
{
    // During a drag in this layer only the handle in use is drawn, without the frame.
    const bool onlyActive = dragging && getParentComponent() == canvas.getHideWhenDraggingLayer();
    const float zoom = float(canvas.getZoomFactor());
    // Handles and frame are relative to the span's corner, which lies a margin inside the
    // component. The transform applies before stroking, so a width of zoom draws a line one canvas
    // unit thick.
    const auto t =
        juce::AffineTransform::translation(float(margin - 0.5), float(margin - 0.5)).followedBy(transform);
    juce::Colour colour = useCustomColour
                              ? customColour
                              : canvas.getCurrentBackgroundColour().contrasting(0.75f).withAlpha(0.75f);
    g.setColour(colour);
    if (wantsRectangles)
        for (int mode = 0; mode < 8; mode++) {
            if (onlyActive && mode != activeMode)
                continue;
            juce::Path p;
            p.addRectangle(getRectangleBounds(mode).toFloat());
            g.strokePath(p, juce::PathStrokeType(zoom), t);
        }
    if (!onlyActive) {
        juce::Path p;
        p.addRectangle(0.0f, 0.0f, float(span.width), float(span.height));
        g.strokePath(p, juce::PathStrokeType(zoom), t);
    }
}

void BoxScalingComponent::makeScaleAssistanceComponent()
{
    freeScaleAssistanceComponent();
    scaleBubble = SizingPatcherComponentListener::newLayoutBubble();
}

void BoxScalingComponent::freeScaleAssistanceComponent()
{
    // The bubble deletes itself once faded, so only the pointer to it is cleared here.
    if (auto *bubble = dynamic_cast<MyBubbleMessageComponent *>(scaleBubble.getComponent()))
        bubble->fadeOutAndDelete();
    scaleBubble = nullptr;
}

void BoxScalingComponent::showScaleAssistanceComponentAt(const t_rect &rect, const juce::String &text)
{
    // Makes a bubble if the earlier one is gone.
    if (!scaleBubble)
        makeScaleAssistanceComponent();
    SizingPatcherComponentListener::showLayoutBubbleAt(
        dynamic_cast<MyBubbleMessageComponent *>(scaleBubble.getComponent()), &canvas, rect, text);
}
