/*
 * Paints behind and over a canvas's boxes, passes mouse, key and tooltip calls on to the canvas,
 * and finds the box Tab goes to. While the canvas is unlocked, paint() lays down the background,
 * the shading outside the opening area, the grid and that area's outline, in that order.
 * paintGridWithTiledImage() first calls makeGridBrushImageCurrent(), which keeps the cached tile
 * while its inputs are unchanged; a grid step of 0 is their shared sign for no grid. The canvas's
 * zoom controller turns canvas positions into pixels of this component.
 */
#include "patcher/view/PatcherContentComponent.h"

#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_traverse.h"
#include "patcher/frame/PatcherFrameComponent.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/TextfieldComponent.h"

#include <cmath>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

juce::Colour to_colour(const t_jrgba &c)
{
    return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

// Halves go up, as the tile sizes and grid positions want.
int round_half_up(double v)
{
    // Unlike std::round, this takes -2.5 to -2 and not to -3, so positions on both sides of zero
    // round the same way.
    return int(std::floor(v + 0.5));
}

// The number of grid steps a tile of about 512 pixels holds, its size in
// whole pixels, and what that size differs from the steps it holds.
void tile_size(double step, int &size, double &remainder)
{
    // A step of 22.5 gives n = 23 and a real length of 517.5, so size is 518 and remainder 0.5.
    // Below 512 the quotient is above 1, so n is at least 1.
    if (step < 512) {
        const int n = round_half_up(512 / step);
        size = round_half_up(n * step);
        remainder = size - n * step;
    } else {
        // The tile holds a single step here: 600.4 gives size 600 and remainder -0.4, so the
        // remainder can have either sign.
        size = round_half_up(step);
        remainder = size - step;
    }
}

// Whether the canvas is the one the nearest frame around the content shows
// as active (its only canvas, or its current tab's); without a frame none is.
bool is_active_in_frame(const juce::Component &content, const PatcherComponent &canvas)
{
    const auto *frame = content.findParentComponentOfClass<PatcherFrameComponent>();
    return frame && frame->getActivePatcherComponent() == &canvas;
}

} // namespace

detail::PatcherContentBase::PatcherContentBase(PatcherComponent &c) : canvas(c)
{
    // JUCE does not paint what lies behind an opaque component, so both the locked and the
    // unlocked path of paint() must fill the whole area.
    setOpaque(true);
    setWantsKeyboardFocus(true);
    setFocusContainerType(FocusContainerType::keyboardFocusContainer);
}

detail::PatcherContentBase::~PatcherContentBase() = default;

namespace
{
// The editor of the box being edited, when it shows but lacks the keys.
juce::Component *editor_without_the_keys(PatcherComponent &canvas)
{
    // Null comes back when no box is edited, when it has no text field or editor, or when the
    // editor is hidden or already has the keys; callers then carry on as usual.
    BoxComponent *edited = canvas.getCurrentEditBox();
    TextfieldComponent *field = edited ? edited->getTextfieldComponent() : nullptr;
    juce::Component *editor = field ? field->getEditor() : nullptr;
    return editor && editor->isShowing() && !editor->hasKeyboardFocus(false) ? editor : nullptr;
}
} // namespace

// A box editor begun while the window did not hold the display's focus (a
// command chosen from the menu bar: the pop-up menu held it) could not take
// the keys; when the window gets them back, the toolkit hands them to the
// component that last had them, the canvas. They belong to the editor.
void detail::PatcherContentBase::focusGained(FocusChangeType how)
{
    // A click or Tab that brings the focus here leaves it here. A window that regains the focus
    // reports a direct change, and that is the case to pass on.
    if (how != focusChangedDirectly)
        return;
    if (juce::Component *editor = editor_without_the_keys(canvas))
        editor->grabKeyboardFocus();
}

// ---------------------------------------------------------------- events go to the canvas

void detail::PatcherContentBase::mouseMove(const juce::MouseEvent &e)
{
    // The event goes on unconverted, here and in the handlers below: its position stays relative
    // to the component that received it, not to the canvas.
    canvas.mouseMove(e);
}

void detail::PatcherContentBase::mouseEnter(const juce::MouseEvent &e)
{
    canvas.mouseEnter(e);
}

void detail::PatcherContentBase::mouseExit(const juce::MouseEvent &e)
{
    canvas.mouseExit(e);
}

void detail::PatcherContentBase::mouseDown(const juce::MouseEvent &e)
{
    canvas.mouseDown(e);
}

void detail::PatcherContentBase::mouseDrag(const juce::MouseEvent &e)
{
    canvas.mouseDrag(e);
}

void detail::PatcherContentBase::mouseUp(const juce::MouseEvent &e)
{
    canvas.mouseUp(e);
}

void detail::PatcherContentBase::mouseDoubleClick(const juce::MouseEvent &e)
{
    canvas.mouseDoubleClick(e);
}

bool detail::PatcherContentBase::keyPressed(const juce::KeyPress &key)
{
    // Keys typed before the window had the display's focus back reach the
    // canvas while a box is edited: they were typed into the box.
    if (juce::Component *editor = editor_without_the_keys(canvas)) {
        // Moving the focus runs callbacks that may delete the editor. If it is gone afterwards,
        // the key falls through to the canvas.
        juce::Component::SafePointer<juce::Component> safe(editor);
        editor->grabKeyboardFocus();
        if (safe)
            return editor->keyPressed(key);
    }
    return canvas.keyPressedFromContentComponent(key);
}

bool detail::PatcherContentBase::keyStateChanged(bool isKeyDown)
{
    canvas.keyStateChangedFromContentComponent(isKeyDown);
    // False leaves the change unconsumed, so JUCE goes on offering it to the parents.
    return false;
}

juce::String detail::PatcherContentBase::getTooltip()
{
    return canvas.getTooltip();
}

void detail::PatcherContentBase::updateTooltipBounds(const juce::String &text, juce::Point<int> point,
                                                     juce::Rectangle<int> area, juce::Rectangle<int> &bounds)
{
    canvas.updateTooltipBounds(text, point, area, bounds);
}

int detail::PatcherContentBase::getDelayBeforeTipAppears()
{
    return canvas.getDelayBeforeTipAppears();
}

std::unique_ptr<juce::ComponentTraverser> detail::PatcherContentBase::createKeyboardFocusTraverser()
{
    // Components inside that are not focus containers themselves ask up their parents for a
    // traverser, so this one also decides where Tab goes from a box.
    return std::make_unique<PatcherKeyboardFocusTraverser>(canvas);
}

// ---------------------------------------------------------------- painting

void detail::PatcherContentBase::paint(juce::Graphics &g)
{
    canvas.notePaint();
    t_object *patcher = canvas.patcher;
    t_object *view = canvas.view;
    const bool locked = canvas.getLocked();
    // The area the window opens on is shown in the mode the window opens in.
    const bool device =
        (canvas.getPresentation()) == (object_attr_getlong(patcher, sym("openinpresentation")) != 0);
    auto *top = getTopLevelComponent();
    const bool opaque = top && top->isOpaque() && is_active_in_frame(*this, canvas);
    // Alpha is dropped only for the active canvas of an opaque window; anywhere else the colour
    // keeps its transparency.
    auto shown = [opaque](juce::Colour c) { return opaque ? c.withAlpha(1.0f) : c; };

    if (locked) {
        t_jrgba c{1, 1, 1, 1};
        jpatcher_get_bgcolor(patcher, &c);
        // zgetfn checks that the view has a "getholder" method before it is called. Only without a
        // holder is the colour handed to jpatcher_bgcolor_override.
        if (!(view && zgetfn(view, sym("getholder")) && object_method(view, sym("getholder"))))
            jpatcher_bgcolor_override(patcher, &c);
        g.fillAll(shown(to_colour(c)));
        return;
    }

    int ox = 0, oy = 0;
    // ox, oy is where canvas point (0, 0) lies in this component; the opening area starts there.
    canvas.getZoomController()->canvasToComponentPosition(this, 0, 0, ox, oy);
    t_jrgba c{1, 1, 1, 1};
    const juce::Colour background =
        shown(jpatcher_get_editing_bgcolor(patcher, &c) == 0 ? to_colour(c) : juce::Colours::white);
    g.fillAll(background);

    juce::Point<int> corner;
    if (device) {
        const double w = object_attr_getfloat(patcher, sym("devicewidth"));
        const double h = object_attr_getfloat(patcher, sym("deviceheight"));
        double r[4] = {0, 0, 0, 0};
        object_attr_getdouble_array(patcher, sym("openrect"), 4, r);
        // Each axis falls back on its own: a devicewidth of 0 with deviceheight 169 and an
        // openrect 400 wide puts the corner at canvas point (400, 169).
        if (w != 0 || h != 0 || r[2] > 0 || r[3] > 0)
            canvas.getZoomController()->canvasToComponentPosition(this, w != 0 ? w : r[2], h != 0 ? h : r[3],
                                                                  corner.x, corner.y);
        // A corner still at 0 counts as not given and moves to this component's edge, so with no
        // sizes set nothing right of or below the origin is shaded.
        if (corner.x == 0)
            corner.x = getWidth();
        if (corner.y == 0)
            corner.y = getHeight();
        juce::RectangleList<int> outside(getLocalBounds());
        outside.subtract(juce::Rectangle<int>(ox, oy, corner.x - ox, corner.y - oy));
        g.setColour(background.contrasting(0.05f));
        g.fillRectList(outside);
    }

    // Drawn after the shading so that the grid also shows on it, and before the outline so that
    // grid lines do not cross the outline.
    paintGridWithTiledImage(g);

    if (device) {
        g.setColour(background.contrasting(0.7f));
        // The outline lies just outside the area: with ox 10 and corner.x 410 it starts at 9 and
        // is 402 wide, so its sides are columns 9 and 410 and the area keeps 10 to 409.
        g.drawRect(ox - 1, oy - 1, std::max(0, corner.x - ox + 2), std::max(0, corner.y - oy + 2), 1);
    }
}

void detail::PatcherContentBase::paintOverChildren(juce::Graphics &g)
{
    if (canvas.rubberBandActive) {
        // The shifted origin is for the rubber band alone; the drop frame below is in this
        // component's own coordinates and needs it restored.
        juce::Graphics::ScopedSaveState state(g);
        g.setOrigin(canvas.getWorldComponent()->getPosition());
        g.setColour(juce::Colours::white);
        g.drawRect(canvas.rubberBand, 1);
        g.setColour(PatcherComponent::activeBoxSelectionColour());
        g.fillRect(canvas.rubberBand);
    }
    if (canvas.dropActive && canvas.view) {
        double r[4] = {0, 0, 0, 0};
        object_attr_getdouble_array(canvas.view, sym("visiblecanvasrect"), 4, r);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // Both corners are converted, so that their difference is a size in zoomed pixels.
        canvas.getZoomController()->canvasToComponentPosition(this, r[0], r[1], x0, y0);
        canvas.getZoomController()->canvasToComponentPosition(this, r[0] + r[2], r[1] + r[3], x1, y1);
        g.setColour(juce::Colours::mediumblue.withAlpha(0.25f));
        g.drawRect(x0, y0, x1 - x0, y1 - y0, 6);
    }
}

void detail::PatcherContentBase::makeGridBrushImageCurrent()
{
    t_object *patcher = canvas.patcher;
    t_jrgba c{1, 1, 1, 1};
    const juce::Colour background =
        jpatcher_get_editing_bgcolor(patcher, &c) == 0 ? to_colour(c) : juce::Colours::white;
    double gx = 0, gy = 0;
    jpatcher_get_gridsize(patcher, &gx, &gy);
    if (gx == 0 || gy == 0 || !std::isfinite(gx) || !std::isfinite(gy)) {
        // The old image stays, but a step of 0 cannot equal a positive one, so the next usable
        // grid size rebuilds the tile.
        gridStepX = gridStepY = 0;
        return;
    }
    const double zoom = canvas.getZoomFactor();
    const double stepX = gx * zoom, stepY = gy * zoom;
    // Written as a negation so that a step that is not a number is refused along with zero and
    // negative ones.
    if (!(stepX > 0) || !(stepY > 0)) {
        gridStepX = gridStepY = 0;
        return;
    }
    const bool lines = canvas.view && object_attr_getlong(canvas.view, sym("grid")) != 0;
    // gridColour keeps the background, not the colour of the lines, which is derived from it.
    // Anything new that affects the tile's look must be compared here too, or a stale tile stays
    // in use.
    if (gridImage.isValid() && stepX == gridStepX && stepY == gridStepY && lines == gridLines &&
        background == gridColour)
        return;
    int W = 0, H = 0;
    tile_size(stepX, W, gridRemainderX);
    tile_size(stepY, H, gridRemainderY);
    // Cleared to transparent, so the background and shading already painted show between the lines
    // or dots.
    gridImage = juce::Image(juce::Image::ARGB, std::max(1, W), std::max(1, H), true);
    gridStepX = stepX;
    gridStepY = stepY;
    gridLines = lines;
    gridColour = background;
    // Each position is a real multiple of the step, rounded on its own, so
    // that rounding does not add up across the tile.
    if (lines) {
        juce::Graphics tg(gridImage);
        tg.setColour(background.contrasting(0.1f));
        for (int k = 0;; k++) {
            // With a step of 22.5 the lines fall at 0, 23, 45 and 68; adding a rounded 23 each
            // time would reach 69. A line at W is left out because it is column 0 of the next
            // tile.
            const int x = round_half_up(k * stepX);
            if (x >= W)
                break;
            tg.fillRect(x, 0, 1, H);
        }
        for (int k = 0;; k++) {
            const int y = round_half_up(k * stepY);
            if (y >= H)
                break;
            tg.fillRect(0, y, W, 1);
        }
    } else {
        const juce::Colour dot = background.contrasting(0.2f);
        for (int j = 0;; j++) {
            const int y = round_half_up(j * stepY);
            if (y >= H)
                break;
            for (int i = 0;; i++) {
                const int x = round_half_up(i * stepX);
                if (x >= W)
                    break;
                gridImage.setPixelAt(x, y, dot);
            }
        }
    }
}

void detail::PatcherContentBase::paintGridWithTiledImage(juce::Graphics &g)
{
    PatcherViewport *viewport = canvas.getViewport();
    // The qualified name calls JUCE's own version, whatever PatcherViewport declares under that
    // name.
    const auto at = viewport->juce::Viewport::getViewPosition();
    const int vw = viewport->getMaximumVisibleWidth(), vh = viewport->getMaximumVisibleHeight();
    // Must come before the steps, remainders and image are read, since it may replace them all.
    makeGridBrushImageCurrent();
    if (!(gridStepX > 0) || !(gridStepY > 0))
        return;
    int ox = 0, oy = 0;
    canvas.getZoomController()->canvasToComponentPosition(this, 0, 0, ox, oy);
    auto anchor = [](int origin, double step, int view, int tile, double remainder) {
        const double q = origin / step;
        const double frac = q - std::trunc(q);
        // The first term is the origin's offset within one step: origin 100 and step 15 give 10.
        // The second undoes the rounding of the tiles scrolled past: view 2100 over tile 518 is 4
        // whole tiles, each 0.5 too long, so the anchor moves 2 to the left.
        return round_half_up(frac * step) - round_half_up(double(view / tile) * remainder);
    };
    const int ax = anchor(ox, gridStepX, at.x, gridImage.getWidth(), gridRemainderX);
    const int ay = anchor(oy, gridStepY, at.y, gridImage.getHeight(), gridRemainderY);
    // The tile repeated from the anchor over the visible area: the pixels a
    // tiled fill gives, at the cost of a few plain image copies.
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(at.x, at.y, vw, vh);
    // Images are drawn with the current opacity, so a translucent colour set earlier would
    // otherwise fade the grid.
    g.setOpacity(1.0f);
    const int W = gridImage.getWidth(), H = gridImage.getHeight();
    auto first = [](int from, int anchor, int size) {
        // The last tile start at or before the visible edge: from 1000, anchor 10 and size 510
        // give 520. Using floor also covers an anchor past the edge: from 0 gives -500, where
        // truncation would leave a gap of 10 pixels.
        return anchor + int(std::floor(double(from - anchor) / size)) * size;
    };
    for (int y = first(at.y, ay, H); y < at.y + vh; y += H)
        for (int x = first(at.x, ax, W); x < at.x + vw; x += W)
            g.drawImageAt(gridImage, x, y);
}

// ---------------------------------------------------------------- keyboard focus

juce::Component *PatcherKeyboardFocusTraverser::follow(juce::Component *current, t_symbol *attr,
                                                       juce::Component *fallback)
{
    if (!current || !canvas.getLocked())
        return fallback;
    // The focus may be on something other than a box, in which case the fallback applies.
    auto *bc = dynamic_cast<BoxComponent *>(current);
    if (!bc || !bc->box)
        return fallback;
    t_symbol *name = object_attr_getsym(bc->box, attr);
    if (!name || name == gensym(""))
        return fallback;
    // The scripting name is tried before the id, so a box with that name wins over another with
    // that id.
    t_object *target = jpatcher_getnamedbox(canvas.patcher, name);
    if (!target)
        target = jpatcher_getboxfromid(canvas.patcher, name);
    if (!target)
        return fallback;
    BoxComponent *tc = canvas.boxComponentFromBox(target);
    // The target needs a component in this canvas that accepts the focus. The chain is not
    // followed past one that refuses.
    return tc && tc->getWantsKeyboardFocus() ? tc : fallback;
}

juce::Component *PatcherKeyboardFocusTraverser::getNextComponent(juce::Component *current)
{
    return follow(current, sym("nextfocus"), canvas.getContentComponent());
}

juce::Component *PatcherKeyboardFocusTraverser::getPreviousComponent(juce::Component *current)
{
    return follow(current, sym("prevfocus"), &canvas);
}
