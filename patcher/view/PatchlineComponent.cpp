/*
 * Shows one cord and reacts to what the model reports about it. Bounds, points and hit tests are
 * asked of the cord when needed, while handles, badges, the watchpoint display and the travelling
 * dot are made on demand. A change comes in through notify_linechanged, which refreshes the bounds
 * and the badge and then tells the listeners. For painting, the component lends the cord a drawing
 * context through the view.
 */
#include "patcher/view/PatchlineComponent.h"

#include "graphics/jgraphics_juce.h"
#include "kernel/seams/seam_table.h"
#include "kiv_jkeyboard.h"
#include "model/patcher/patcher_seams.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/PatchlineBadgeComponent.h"
#include "patcher/view/PatchlineHandleComponent.h"
#include "patcher/view/PatchlineMessageAnimation.h"
#include "patcher/view/WatchpointDisplayComponent.h"
#include "patcher/view/patcherview.h"

#include "kiv_jpatchline.h"

#include <algorithm>
#include <cmath>

namespace
{

t_jpatchline *jl(t_object *line)
{
    return reinterpret_cast<t_jpatchline *>(line);
}

} // namespace

std::vector<double> patchline_allpoints(t_object *line)
{
    std::vector<double> points;
    long ac = 0;
    t_atom *av = nullptr;
    if (line && object_attr_getvalueof(line, gensym("allpoints"), &ac, &av) == 0 && av) {
        points.reserve(size_t(ac));
        for (long i = 0; i < ac; i++)
            points.push_back(atom_getfloat(av + i));
    }
    // The atoms belong to the caller once the attribute call has filled av, so they are freed
    // here, even when the call reported an error. A null line or a failed call gives an empty
    // vector.
    if (av)
        sysmem_freeptr(av);
    return points;
}

void patchlinecomponent_fill_seams()
{
    // The model installs its own entries of this table first; the view's
    // drawing context joins them.
    static t_patchline_services s_services{};
    // The whole installed table is copied first, so the two entries set below join the model's
    // instead of leaving the others null. The table is static because its address is handed on.
    if (const t_patchline_services *installed = t_seam_table<t_patchline_services>::installed())
        s_services = *installed;
    s_services.view_getjgraphics = patcherview_get_jgraphics;
    // Shift held while cords change between straight and curved slows the
    // animation down.
    s_services.keyboard_modifiers = jkeyboard_getcurrentmodifiers;
    patchline_services_set(&s_services);
}

PatchlineComponent::PatchlineComponent(PatcherComponent &c, t_object *l)
    : SelectableComponent(c.getZoomController()), canvas(c), line(l)
{
    // The names are pooled once: a large document makes many cords.
    static const juce::Identifier k_patchline("PatchlineComponent"), k_selected("selected");
    getProperties().set(k_patchline, true);
    getProperties().set(k_selected, false);
    setInterceptsMouseClicks(false, false);
    updateBadge();
}

PatchlineComponent::~PatchlineComponent()
{
    // The SafePointer reads null when the display has already been deleted elsewhere, so it is not
    // deleted twice.
    if (watchpointDisplay)
        delete watchpointDisplay.getComponent();
    setComponentEffect(nullptr);
    canvas.notifyPatchlineComponentIsAboutToDie(this, line);
    // The animation was given the badge's pointer, so it goes before the badge. The badges take
    // themselves off the change listeners as they go, which needs the broadcaster still alive: it
    // is a member and outlives this body.
    messageAnimation.reset();
    watchpointDisplay = nullptr;
    temporaryBadge.reset();
    badge.reset();
    handles.clear();
}

t_symbol *PatchlineComponent::getType()
{
    return gensym("patchline");
}

void PatchlineComponent::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    static t_symbol *const s_getbounds = gensym("getbounds");
    t_rect r{};
    object_method(line, s_getbounds, &r);
    x = r.x;
    y = r.y;
    width = r.width;
    height = r.height;
}

bool PatchlineComponent::isSelected() const
{
    return selected;
}

// Asked at every change of the cord, as when a drag moves it: the cord's own
// fields, which its attributes only read.
bool PatchlineComponent::hasWatchpoint() const
{
    return jl(line)->wiretap != nullptr;
}

bool PatchlineComponent::isDisabled() const
{
    return jl(line)->disabled != 0;
}

void PatchlineComponent::paint(juce::Graphics &g, const juce::AffineTransform &transform)
{
    // The cord draws in canvas units: the origin moves to canvas (0, 0).
    if (controller)
        g.setOrigin(
            getLocalPoint(controller->world, juce::Point<int>(controller->originX, controller->originY)));
    if (mouseIsOver) {
        if (t_jpath *outline = jpatchline_getstrokedpath(jl(line)))
            if (juce::Path *p = jgraphics_juce_path_from_path(outline)) {
                // A copy, because the transform would otherwise alter the path that belongs to the
                // cord's outline.
                juce::Path shadow(*p);
                shadow.applyTransform(transform);
                // The shadow grows with the zoom: a radius of 2 pixels at scale 1 and 3 at scale
                // 1.5.
                const int radius = juce::roundToInt(jgraphics_scale_factor_from_transform(transform) * 2);
                juce::DropShadow(juce::Colours::black, radius, {}).drawForPath(g, shadow);
            }
    }
    double x = 0, y = 0, w = 0, h = 0;
    getBoundsCanvasRelative(x, y, w, h);
    t_jgraphics *jg = jgraphics_create_internal(g, transform, w, h);
    if (!jg)
        return;
    // The view's former context is kept and put back before jg is destroyed, so the view is not
    // left pointing at a dead context and an outer paint finds its own again.
    t_jgraphics *was = patcherview_get_jgraphics(canvas.view);
    patcherview_set_jgraphics(canvas.view, jg);
    const long sel = (isSelected() && !patchline_canvas_movingboxes(canvas)) ? 1 : 0;
    static t_symbol *const s_paint = gensym("paint");
    object_method(line, s_paint, canvas.view, reinterpret_cast<void *>(sel),
                  reinterpret_cast<void *>(long(mouseIsOver)));
    patcherview_set_jgraphics(canvas.view, was);
    jgraphics_destroy(jg);
}

int PatchlineComponent::hitSide() const
{
    // Zoom 2 gives 7 pixels and zoom 1 gives 4, as 3.5 rounds up. At zoom 0.1 the product rounds
    // to 0, and the lower limit of 1 keeps the square from being empty.
    return std::max(1, juce::roundToInt(canvas.getZoomFactor() * 3.5));
}

bool PatchlineComponent::hitTest(int x, int y)
{
    const int side = hitSide();
    // The point comes in the component's own coordinates and intersects expects the parent's, so
    // the component's position is added. A side of 4 puts the square's corner 2 pixels left of and
    // above the point.
    return intersects({x + getX() - side / 2, y + getY() - side / 2, side, side});
}

bool PatchlineComponent::intersects(juce::Rectangle<int> rect, long *index)
{
    const juce::Rectangle<int> bounds = getBounds();
    // The bounds settle the clear misses before any coordinates are converted or the model is
    // asked.
    if (!rect.intersects(bounds))
        return false;
    if (rect.contains(bounds))
        return true;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const juce::Component *parent = getParentComponent();
    // The cord is tested in canvas units with x, y, width and height, so both corners are
    // converted and the size is taken as their difference.
    controller->componentPositionToCanvas(parent, rect.getX(), rect.getY(), x0, y0);
    controller->componentPositionToCanvas(parent, rect.getRight(), rect.getBottom(), x1, y1);
    t_atom av[4], rv;
    atom_setfloat(av, x0);
    atom_setfloat(av + 1, y0);
    atom_setfloat(av + 2, x1 - x0);
    atom_setfloat(av + 3, y1 - y0);
    atom_setlong(&rv, -1);
    // The cord answers with the segment hit, as its result too: the answer
    // counts, not the call's result (it stays -1 when nothing answered).
    object_method_typed(line, gensym("hittest"), 4, av, &rv);
    const t_atom_long hit = atom_getlong(&rv);
    if (index)
        *index = long(hit);
    return hit != -1;
}

void PatchlineComponent::resized()
{
    // Handles that are not showing are skipped here; updateHandles does them all.
    for (auto &h : handles)
        if (h->isShowing())
            h->update();
}

void PatchlineComponent::updateHandles()
{
    for (auto &h : handles)
        h->update();
}

void PatchlineComponent::addChangeListener(juce::ChangeListener *listener)
{
    if (!changes)
        changes = std::make_unique<juce::ChangeBroadcaster>();
    changes->addChangeListener(listener);
}

void PatchlineComponent::removeChangeListener(juce::ChangeListener *listener)
{
    if (changes)
        changes->removeChangeListener(listener);
}

void PatchlineComponent::notify_linechanged()
{
    updateComponentBounds();
    repaint();
    updateBadge();
    // The message is posted, not delivered here: several changes before the message loop runs
    // reach a listener as one call. The badge does not wait for it, as updateBadge has already
    // placed it.
    if (changes)
        changes->sendChangeMessage();
}

void PatchlineComponent::updateBadge()
{
    // Keeps the rule that after this call a badge exists exactly when the cord has a watchpoint or
    // is disabled. Repeated calls reuse the badge and just refresh its place and look.
    if (hasWatchpoint() || isDisabled()) {
        if (!badge) {
            badge = std::make_unique<PatchlineBadgeComponent>(*this);
            canvas.getPatchingToolsLayer()->addAndMakeVisible(badge.get());
        }
        badge->updateComponentBounds();
        badge->repaint();
    } else {
        badge.reset();
    }
}

void PatchlineComponent::setMouseIsOver(bool over)
{
    mouseIsOver = over;
    updateBadge();
    updateTemporaryBadge(false);
    repaint();
}

void PatchlineComponent::updateTemporaryBadge(bool show)
{
    if (!jpatchline_ismultichannelsignal(jl(line)))
        return;
    if ((mouseIsOver || show) && !temporaryBadge)
        showTemporaryBadge();
    else if (!mouseIsOver)
        temporaryBadge.reset();
}

void PatchlineComponent::showTemporaryBadge()
{
    temporaryBadge = std::make_unique<PatchlineInfoBadgeComponent>(*this);
    canvas.getPatchingToolsLayer()->addAndMakeVisible(temporaryBadge.get());
    temporaryBadge->updateComponentBounds();
    temporaryBadge->repaint();
}

void PatchlineComponent::hiliteConnectedInletAndOutlet(bool on)
{
    // An index of -1 takes the mark off. The last argument tells the outlet side (true) from the
    // inlet side, and an end without a box component in this canvas is skipped.
    if (BoxComponent *source = canvas.boxComponentFromBox(jpatchline_get_box1(line)))
        source->setHilitedInletOutlet(on ? int(jpatchline_get_outletnum(line)) : -1, true);
    if (BoxComponent *destination = canvas.boxComponentFromBox(jpatchline_get_box2(line)))
        destination->setHilitedInletOutlet(on ? int(jpatchline_get_inletnum(line)) : -1, false);
}

void PatchlineComponent::selectionStatusChanged(bool sel)
{
    selected = sel;
    getProperties().set("selected", sel);
    if (sel) {
        // Two numbers make a point: 8 values are 4 points, and the handles get the indices 0 and
        // 3. Without points n - 1 would be -1, so the limit makes the second index 0 too.
        const long n = long(patchline_allpoints(line).size() / 2);
        handles.push_back(std::make_unique<PatchlineHandleComponent>(canvas, *this, 0));
        handles.push_back(
            std::make_unique<PatchlineHandleComponent>(canvas, *this, int(std::max(0L, n - 1))));
    } else {
        // The handle under the mouse survives: the user may be dragging it.
        std::unique_ptr<PatchlineHandleComponent> kept;
        PatchlineHandleComponent *active = patchlinehandle_getactive(canvas);
        // The active handle is moved out of the list first, since clear() deletes all that are
        // still in it.
        for (auto &h : handles)
            if (h.get() == active)
                kept = std::move(h);
        handles.clear();
        if (kept)
            handles.push_back(std::move(kept));
    }
    repaint();
}

void PatchlineComponent::movePatchlineHandleComponentToThisLine(PatchlineHandleComponent *handle)
{
    if (!handle)
        return;
    PatchlineComponent &from = handle->getLineComponent();
    std::unique_ptr<PatchlineHandleComponent> owned;
    if (&from != this) {
        for (auto it = from.handles.begin(); it != from.handles.end(); ++it)
            if (it->get() == handle) {
                // Ownership passes over: without the release, erasing the entry would delete the
                // handle. A null handle, one already on this cord or one missing from its cord's
                // list changes nothing.
                owned.reset(it->release());
                from.handles.erase(it);
                break;
            }
    }
    if (!owned)
        return;
    owned->setLineComponent(*this);
    handles.push_back(std::move(owned));
}

void PatchlineComponent::getLongestSegmentCanvasRelative(double &x1, double &y1, double &x2, double &y2)
{
    x1 = y1 = x2 = y2 = 0;
    const std::vector<double> p = patchline_allpoints(line);
    const size_t n = p.size() / 2;
    // Starting below zero lets a first segment of length 0 count, so a cord with coinciding points
    // still gets a place. Squared lengths suffice for comparing: for (0, 0), (3, 4), (3, 10) they
    // are 25 and 36, and the second segment is returned.
    double best = -1;
    for (size_t i = 0; i + 1 < n; i++) {
        const double dx = p[2 * i + 2] - p[2 * i], dy = p[2 * i + 3] - p[2 * i + 1];
        const double len = dx * dx + dy * dy;
        if (len > best) {
            best = len;
            x1 = p[2 * i];
            y1 = p[2 * i + 1];
            x2 = p[2 * i + 2];
            y2 = p[2 * i + 3];
        }
    }
}

WatchpointDisplayComponent *PatchlineComponent::getWatchpointDisplay() const
{
    return dynamic_cast<WatchpointDisplayComponent *>(watchpointDisplay.getComponent());
}

void PatchlineComponent::watchpointGotMessage()
{
    if (!badge)
        return;
    badge->repaint();
    // Made at the first message and reused for later ones; if the display has been deleted in the
    // meantime the pointer reads null and a new one is made.
    if (!watchpointDisplay)
        watchpointDisplay = new WatchpointDisplayComponent(*this);
    if (auto *d = getWatchpointDisplay())
        d->show();
}

void PatchlineComponent::updatePulsation()
{
    // The cord's pulsate field starts or restarts the breakpoint animation. When it is off, a
    // running animation is told to continue instead of being deleted here;
    // messageAnimationFinished removes it.
    if (jl(line)->pulsate) {
        if (!messageAnimation) {
            messageAnimation = std::make_unique<PatchlineMessageAnimation>(*this, badge.get());
            canvas.getPatchingToolsLayer()->addAndMakeVisible(messageAnimation.get());
        }
        messageAnimation->triggerBreakpointAnimation();
    } else if (messageAnimation) {
        messageAnimation->triggerContinueAnimation();
    }
}

void PatchlineComponent::messageAnimationFinished()
{
    // The pointer is cleared before the animation goes, so nothing reaches
    // it while it is being deleted.
    std::unique_ptr<PatchlineMessageAnimation> done = std::move(messageAnimation);
    done.reset();
}
