// The mapping overlay of a patcher view. The parameter layer answers which
// boxes are mappable and mapped; a program without it has no mappable box.
#include "patcher/view/ParameterMappingOverlay.h"

#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"

#include "kiv_jbox.h"
#include "kiv_jpatchline.h"

extern "C" {
long parameter_api_objectismappable(t_object *x, t_object *box, long flag) __attribute__((weak));
t_symbol *parameter_api_getparamname(t_object *x, t_object *box) __attribute__((weak));
long parameter_map_setlearning_forparameter(t_object *patcher, t_symbol *parameter) __attribute__((weak));
long jpatcher_is_in_kivtilde(t_object *patcher) __attribute__((weak));
}

namespace
{

bool mappable(t_object *patcher, t_object *box, long candidate)
{
    return parameter_api_objectismappable && parameter_api_objectismappable(patcher, box, candidate) != 0;
}

juce::Colour saturated(juce::Colour c, float by, float alpha)
{
    return c.withSaturation(juce::jlimit(0.f, 1.f, c.getSaturation() * by)).withAlpha(alpha);
}

} // namespace

ParameterMappingOverlay::ParameterMappingOverlay(PatcherComponent &c)
    : canvas(c), source(gensym("")),
      enabled(!(jpatcher_is_in_kivtilde && c.patcher && jpatcher_is_in_kivtilde(c.patcher)))
{
    setOpaque(false);
    setVisible(false);
}

void ParameterMappingOverlay::enableMapping(bool on, t_symbol *type, const juce::Colour *c)
{
    if (c)
        colour = c->withAlpha(1.f);
    source = on && type ? type : gensym("");
    updateVisibility(on);
}

void ParameterMappingOverlay::updateVisibility(bool visible)
{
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
    t_symbol *name =
        box && parameter_api_getparamname ? parameter_api_getparamname(canvas.patcher, box->box) : nullptr;
    if (!name || !*name->name)
        return false;
    if (parameter_map_setlearning_forparameter)
        parameter_map_setlearning_forparameter(canvas.patcher, name);
    return true;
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
    juce::RectangleList<int> maps, candidates;
    std::vector<juce::Rectangle<int>> mapped;
    juce::Rectangle<int> focus;
    const long kind = source == gensym("midi") ? 1 : source == gensym("key") ? 2 : 0;
    for (BoxComponent *b : canvas.getBoxComponents()) {
        if (!b || !b->isShowing())
            continue;
        if ((presentation && !jbox_get_presentation(b->box)) || (locked && jbox_get_hidden(b->box)))
            continue;
        const juce::Rectangle<int> inset = getLocalArea(b, b->getLocalBounds()).reduced(m);
        if (mappable(patcher, b->box, 0)) {
            juce::Rectangle<int> r = inset;
            if (b == canvas.learningFocusBox.getComponent()) {
                r = r.expanded(int(BoxComponent::getMargin() * zoom / 2));
                focus = inset;
            }
            maps.add(r);
            if (canvas.isBoxMapped(b, kind))
                mapped.emplace_back(inset.getRight() - 6, inset.getY() + 1, 5, 5);
        } else if (mappable(patcher, b->box, 1)) {
            candidates.add(inset);
        }
    }
    g.setColour(saturated(colour, 1.5f, 0.2f));
    g.fillRectList(maps);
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
        juce::RectangleList<int> clear(maps);
        clear.clipTo(getLocalBounds().reduced(3));
        for (const juce::Rectangle<int> &r : candidates)
            clear.subtract(r.expanded(2));
        for (const juce::Rectangle<int> &r : clear)
            g.excludeClipRegion(r);
        g.setColour(juce::Colours::whitesmoke.withAlpha(0.5f));
        g.fillAll();
    }
    if (view && patcherview_get_topview(view) == view) {
        g.setColour(saturated(colour, 0.5f, 1.f));
        g.drawRect(getLocalBounds(), 6);
    }
}

BoxComponent *ParameterMappingOverlay::boxUnderMouse(const juce::MouseEvent &e)
{
    setInterceptsMouseClicks(false, true);
    const juce::Point<int> at = e.getEventRelativeTo(&canvas).getPosition();
    juce::Component *hit = canvas.getComponentAt(at);
    setInterceptsMouseClicks(true, true);
    for (juce::Component *c = hit; c && c != &canvas; c = c->getParentComponent())
        if (auto *b = dynamic_cast<BoxComponent *>(c))
            return b;
    return nullptr;
}

void ParameterMappingOverlay::mouseDown(const juce::MouseEvent &e)
{
    BoxComponent *box = boxUnderMouse(e);
    if (!e.mods.isPopupMenu() && !e.mods.isAnyModifierKeyDown() && box &&
        enableLearningForBoxComponent(box)) {
        repaint();
        return;
    }
    if (!box && parameter_map_setlearning_forparameter)
        parameter_map_setlearning_forparameter(canvas.patcher, nullptr);
    repaint();
}
