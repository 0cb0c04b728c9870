// The mapping overlay of a patcher view. The parameter layer answers which
// boxes are mappable and mapped; a program without it has no mappable box.
#include "patcher/view/ParameterMappingOverlay.h"

#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"
#include "patcher/view/patcherview_internal.h"

#include "model/undo/attr_edits.h"
#include "ui/windows/keyboard.h"

#include "kiv_eventcontext.h"
#include "kiv_jbox.h"
#include "kiv_jmenu.h"
#include "kiv_jpatchline.h"

extern "C" {
// Weak symbols: one that nothing defines has a null address, so each function is tested before it
// is called.
long parameter_api_objectismappable(t_object *x, t_object *box, long flag) __attribute__((weak));
t_symbol *parameter_api_getparamname(t_object *x, t_object *box) __attribute__((weak));
long parameter_map_setlearning_forparameter(t_object *patcher, t_symbol *parameter) __attribute__((weak));
long jpatcher_is_in_kivtilde(t_object *patcher) __attribute__((weak));
struct _param_object *object_parameter_getparameter(t_object *x) __attribute__((weak));
void param_object_loadfn(struct _param_object *x) __attribute__((weak));
}

namespace
{

// paint asks with candidate 0 first and with 1 only for a box that failed that;
// patcherview_setparameterenable asks with 1 before it switches a box on. Without the parameter
// layer the answer is false.
bool mappable(t_object *patcher, t_object *box, long candidate)
{
    return parameter_api_objectismappable && parameter_api_objectismappable(patcher, box, candidate) != 0;
}

// The boxes that hold a device's patcher show no overlay of their own.
bool embeds_device(t_object *box)
{
    t_object *o = jbox_get_object(box);
    t_symbol *c = o ? object_classname(o) : nullptr;
    return c == gensym("kiv~") || c == gensym("okvd~");
}

// Scales the saturation, capped at 1, and replaces the alpha: a saturation of 0.8 times 1.5 gives
// 1, not 1.2.
juce::Colour saturated(juce::Colour c, float by, float alpha)
{
    return c.withSaturation(juce::jlimit(0.f, 1.f, c.getSaturation() * by)).withAlpha(alpha);
}

} // namespace

// Whether the patcher sits inside the device is asked once, here, and paint relies on the stored
// answer.
ParameterMappingOverlay::ParameterMappingOverlay(PatcherComponent &c)
    : canvas(c), source(gensym("")),
      enabled(!(jpatcher_is_in_kivtilde && c.patcher && jpatcher_is_in_kivtilde(c.patcher)))
{
    setOpaque(false);
    setVisible(false);
}

void ParameterMappingOverlay::enableMapping(bool on, t_symbol *type, const juce::Colour *c)
{
    // The alpha passed in is dropped, because paint gives each part of the overlay an alpha of its
    // own.
    if (c)
        colour = c->withAlpha(1.f);
    source = on && type ? type : gensym("");
    updateVisibility(on);
}

void ParameterMappingOverlay::updateVisibility(bool visible)
{
    // Alpha goes to 0 before the overlay becomes visible, so that the fade starts from nothing and
    // no full frame flashes up. Hiding takes no time. When the state stays the same, the type or
    // colour may still have changed, hence the repaint.
    if (visible && !isVisible()) {
        setAlpha(0.f);
        setVisible(true);
        toFront(false);
        juce::Desktop::getInstance().getAnimator().fadeIn(this, 200);
    } else if (!visible && isVisible()) {
        juce::Desktop::getInstance().getAnimator().fadeOut(this, 0);
        setVisible(false);
    } else {
        repaint();
    }
}

bool ParameterMappingOverlay::enableLearningForBoxComponent(BoxComponent *box)
{
    return box && patcherview_learnparameter(canvas.patcher, box->box);
}

void ParameterMappingOverlay::paint(juce::Graphics &g)
{
    if (!enabled)
        return;
    t_object *patcher = canvas.patcher;
    t_object *view = canvas.view;
    const double zoom = canvas.getZoomFactor();
    const int m = int(BoxComponent::getMargin() * zoom);
    const bool presentation = view && patcherview_get_presentation(view);
    const bool locked = view && patcherview_get_locked(view);
    juce::RectangleList<int> maps, candidates, holders;
    std::vector<juce::Rectangle<int>> mapped;
    juce::Rectangle<int> focus;
    // This is the numbering isBoxMapped expects; for 0 it answers false, so no corner marks are
    // drawn.
    const long kind = source == gensym("midi") ? 1 : source == gensym("key") ? 2 : 0;
    for (BoxComponent *b : canvas.getBoxComponents()) {
        if (!b || !b->isShowing())
            continue;
        if ((presentation && !jbox_get_presentation(b->box)) || (locked && jbox_get_hidden(b->box)))
            continue;
        // The box's area in the overlay's own coordinates, less the margin a box component keeps
        // around its box, scaled by the zoom.
        const juce::Rectangle<int> inset = getLocalArea(b, b->getLocalBounds()).reduced(m);
        if (mappable(patcher, b->box, 0)) {
            juce::Rectangle<int> r = inset;
            // The tint of the focused box grows by half a margin, while focus keeps the plain
            // inset, from which the frame is worked out further down.
            if (b == canvas.learningFocusBox.getComponent()) {
                r = r.expanded(int(BoxComponent::getMargin() * zoom / 2));
                focus = inset;
            }
            maps.add(r);
            if (canvas.isBoxMapped(b, kind))
                mapped.emplace_back(inset.getRight() - 6, inset.getY() + 1, 5, 5);
        } else if (mappable(patcher, b->box, 1)) {
            candidates.add(inset);
        } else if (b->doesDisplayPatcherView() && !embeds_device(b->box)) {
            holders.add(inset);
        }
    }
    g.setColour(saturated(colour, 1.5f, 0.2f));
    g.fillRectList(maps);
    // All candidates go into one path, stroked twice: a fainter solid line first, then stronger
    // dashes over it. Dash and gap are both 5 canvas units, so at zoom 2 they are 10 pixels.
    if (!candidates.isEmpty()) {
        juce::Path p;
        for (const juce::Rectangle<int> &r : candidates)
            p.addRectangle(r.toFloat());
        g.setColour(saturated(colour, 1.5f, 0.45f));
        g.strokePath(p, juce::PathStrokeType(4.f));
        const float d = float(5 * zoom);
        const float dashes[] = {d, d, d, d};
        juce::Path dashed;
        juce::PathStrokeType(4.f).createDashedStroke(dashed, p, dashes, 4);
        g.setColour(saturated(colour, 1.5f, 0.7f));
        g.fillPath(dashed);
    }
    if (focus.getWidth() > 0 && focus.getHeight() > 0) {
        const int grow = int(BoxComponent::getMargin() * zoom / 4);
        g.setColour(saturated(colour, 0.6f, 1.f));
        g.drawRect(focus.expanded(grow), std::max(1, int(BoxComponent::getMargin() * zoom / 2)));
    }
    g.setColour(colour.darker(0.4f).withAlpha(0.8f));
    for (const juce::Rectangle<int> &r : mapped)
        g.fillRect(r);
    // The veil over everything that cannot be mapped.
    {
        juce::Graphics::ScopedSaveState keep(g);
        // Collects what the veil leaves out. The mappable boxes are cut off 3 pixels inside the
        // edge, while the held views are added after that cut and stay whole. Candidates are taken
        // out again, so they do get the veil, with 2 pixels more for the outer half of their 4
        // pixel outline.
        juce::RectangleList<int> clear(maps);
        clear.clipTo(getLocalBounds().reduced(3));
        // A held view's own overlay veils its content.
        clear.add(holders);
        for (const juce::Rectangle<int> &r : candidates)
            clear.subtract(r.expanded(2));
        for (const juce::Rectangle<int> &r : clear)
            g.excludeClipRegion(r);
        g.setColour(juce::Colours::whitesmoke.withAlpha(0.5f));
        g.fillAll();
    }
    // A view held in a box is not its own top view, so the frame goes around the outermost canvas
    // and not around every nested one.
    if (view && patcherview_get_topview(view) == view) {
        g.setColour(saturated(colour, 0.5f, 1.f));
        g.drawRect(getLocalBounds(), 6);
    }
}

ParameterMappingOverlay::Hit ParameterMappingOverlay::boxUnderMouse(const juce::MouseEvent &e)
{
    // The overlay lies over the canvas and would be found itself, so it lets clicks through while
    // the canvas is asked. It must take them again before returning, or later clicks would pass it
    // by.
    setInterceptsMouseClicks(false, true);
    const juce::Point<int> at = e.getEventRelativeTo(&canvas).getPosition();
    juce::Component *hit = canvas.getComponentAt(at);
    setInterceptsMouseClicks(true, true);
    // Walks outwards from the component that was hit. Meeting another overlay means the mouse is
    // over a held view, and that overlay repeats the search in its own canvas; the hit then names
    // it, so that the caller acts on the right patcher.
    for (juce::Component *c = hit; c && c != &canvas; c = c->getParentComponent()) {
        if (auto *o = dynamic_cast<ParameterMappingOverlay *>(c); o && o != this)
            return o->boxUnderMouse(e);
        if (auto *b = dynamic_cast<BoxComponent *>(c))
            return {b, this};
    }
    return {};
}

// Returns false, with nothing changed, when the patcher has no controller, the box has no object
// or the box is not a candidate.
bool patcherview_setparameterenable(t_object *patcher, t_object *box, bool enable)
{
    auto *controller = patcher ? reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher)) : nullptr;
    t_object *obj = box ? jbox_get_object(box) : nullptr;
    if (!controller || !obj || !mappable(patcher, box, 1))
        return false;
    t_atom target, on;
    atom_setobj(&target, obj);
    atom_setlong(&on, enable ? 1 : 0);
    // A mapping gesture, so that what the change sets off can tell.
    eventcontext_begin(16, 0x1000, nullptr, patcher);
    // The attribute is set through the controller rather than on the object. The event context
    // opened before it has to be closed on every path, so no return may come between the two.
    jpatchercontroller_setattr(controller, 1, &target, gensym("parameter_enable"), -1, 1, &on);
    eventcontext_end();
    // Switched on after its patcher was loaded, no load names and registers
    // it: that is done now, so that it has a name to learn for.
    if (enable && object_parameter_getparameter && param_object_loadfn)
        if (struct _param_object *p = object_parameter_getparameter(obj))
            param_object_loadfn(p);
    return true;
}

bool patcherview_learnparameter(t_object *patcher, t_object *box)
{
    t_symbol *name = box && parameter_api_getparamname ? parameter_api_getparamname(patcher, box) : nullptr;
    // A box without a name, or with an empty one, has nothing to learn for. With a name the result
    // is true even when the learning function is not linked.
    if (!name || !*name->name)
        return false;
    if (parameter_map_setlearning_forparameter)
        parameter_map_setlearning_forparameter(patcher, name);
    return true;
}

// The order matters: learning needs the parameter's name, which may exist only after the first
// call has switched the parameter on and loaded it.
bool ParameterMappingOverlay::makeParameter(BoxComponent *box)
{
    return box && patcherview_setparameterenable(canvas.patcher, box->box, true) &&
           enableLearningForBoxComponent(box);
}

void ParameterMappingOverlay::showContextMenu(BoxComponent *box, const juce::MouseEvent &e)
{
    auto *view = reinterpret_cast<t_patcherview *>(canvas.view);
    t_jmenu *menu = jmenu_lookup(gensym("boxmappingcontextmenu"));
    if (!box || !view || !menu)
        return;
    const juce::Point<int> screen = e.getScreenPosition();
    // The menu's commands ask the view which box they are about.
    view->mapping_ctx_box = box->box;
    object_method(&view->ob, gensym("popupmenu"), menu, (void *)(intptr_t)screen.x, (void *)(intptr_t)screen.y);
    // The menu's loop may have closed the window, freeing the view.
    if (patcherview_islive(&view->ob))
        view->mapping_ctx_box = nullptr;
}

// A pop-up or Control click opens the menu and a plain click learns. With modifiers, only the
// command key makes a parameter. Whatever does not succeed, a Shift click for instance, ends in
// the menu, and a click on no box clears the learning focus.
void ParameterMappingOverlay::mouseDown(const juce::MouseEvent &e)
{
    const long keys = kiv_modifiers_from_juce_modifier_keys(e.mods, 0);
    const Hit hit = boxUnderMouse(e);
    // For a box in a held view the owner is that view's overlay, whose canvas knows the box's
    // patcher.
    ParameterMappingOverlay *owner = hit.overlay ? hit.overlay : this;
    // A context menu's loop may close the window and free both overlays.
    juce::Component::SafePointer<ParameterMappingOverlay> self(this), other(owner);
    if ((keys & (ePopupMenu | eControlKey)) != 0) {
        if (hit.box)
            owner->showContextMenu(hit.box, e);
    } else if (hit.box) {
        const bool plain = (keys & (eShiftKey | eAltKey | eCommandKey)) == 0;
        const bool done = plain ? owner->enableLearningForBoxComponent(hit.box)
                                : (keys & eCommandKey) != 0 && owner->makeParameter(hit.box);
        if (!done)
            owner->showContextMenu(hit.box, e);
    } else if (parameter_map_setlearning_forparameter) {
        parameter_map_setlearning_forparameter(canvas.patcher, nullptr);
    }
    if (other)
        other->repaint();
    if (self)
        repaint();
}
