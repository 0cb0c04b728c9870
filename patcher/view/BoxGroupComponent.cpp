/*
 * Gives a box group one outline per patcher view and keeps it in step with that view. The model
 * enters through three functions handed over in boxgroupcomponent_fill_seams: one to show the
 * group in a view, one for notifications and one for teardown. Showing a group first attaches it
 * to the view, then creates or refreshes the outline, and puts it on screen only if the view is
 * unlocked. The group's component list is the shared state: an outline is found there by comparing
 * its canvas's view with the one asked for.
 */
#include "patcher/view/BoxGroupComponent.h"

#include "patcher/view/PatcherComponent.h"

#include "kiv_jpatcher_api.h"
#include "model/patcher/jpatcher_script.h"

#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Copies the list so that a caller can destroy outlines, which unlinks them, while it walks the
// result. A null group or a null list gives an empty vector.
std::vector<BoxGroupComponent *> components_of(t_jboxgroup *g)
{
    std::vector<BoxGroupComponent *> out;
    for (t_atom_long i = 0; g && g->components && i < linklist_getsize(g->components); i++)
        out.push_back(static_cast<BoxGroupComponent *>(linklist_getindex(g->components, i)));
    return out;
}

bool is_view(t_object *o)
{
    return o && !object_isnogood(o) && object_classname(o) == sym("patcherview");
}

PatcherComponent *canvas_of(t_object *view)
{
    PatcherComponent *c = nullptr;
    if (is_view(view))
        object_method(view, sym("patchercomponent"), &c);
    return c;
}

void attach(t_jboxgroup *g, t_object *view)
{
    // A view is registered as it is made; attaching twice keeps one client.
    object_detach_byptr(&g->ob, view);
    object_attach_byptr(&g->ob, view);
}

// Unlinks the outline before deleting it, because the destructor sends "componentnotify" to the
// group, which by then no longer lists the dying component.
void destroy(t_jboxgroup *g, BoxGroupComponent *c)
{
    if (g->components)
        linklist_chuckobject(g->components, c);
    delete c;
}

// Compares by object pointer; one box shared by the group and the view's selection is enough.
bool any_selected_in(t_jboxgroup *g, t_object *view)
{
    long n = 0;
    t_atom *selected = nullptr;
    bool hit = false;
    if (object_attr_getvalueof(view, sym("selectedboxes"), &n, &selected) == 0 && selected) {
        const std::vector<t_atom> mine = jboxgroup_boxatoms(g);
        for (long i = 0; i < n && !hit; i++)
            for (const t_atom &a : mine)
                if (atom_getobj(&a) == atom_getobj(selected + i))
                    hit = true;
    }
    if (selected)
        sysmem_freeptr(selected);
    return hit;
}

void view_show(t_jboxgroup *g, t_object *view, long init)
{
    if (init)
        jboxgroup_init_patcherview(g, view);
    else {
        attach(g, view);
        jboxgroup_show(g, view);
    }
}

void view_notify(t_jboxgroup *g, t_symbol *msg, t_object *sender, void *data)
{
    if (msg == sym("free")) {
        if (!sender)
            return;
        object_detach_byptr(&g->ob, sender);
        // A sender with an outline here is a view, so its outline goes. Any other sender is
        // treated as a box and dropped from every outline; where it was not among an outline's
        // boxes, forgetBox changes nothing.
        if (BoxGroupComponent *c = jboxgroup_componentforpatcherview(g, sender))
            destroy(g, c);
        else
            for (BoxGroupComponent *each : components_of(g))
                each->forgetBox(sender);
        return;
    }
    if (msg == sym("moved_or_resized")) {
        // For this message the view arrives in data, not as the sender.
        if (auto *view = static_cast<t_object *>(data); is_view(view))
            jboxgroup_show(g, view);
        return;
    }
    if (msg != sym("attr_modified") || !is_view(sender) || !data)
        return;
    auto *name = static_cast<t_symbol *>(object_method(static_cast<t_object *>(data), sym("getname")));
    if (name == sym("selectedboxes")) {
        // The outline is shown before it is marked selected: showing may create it, and show()
        // does nothing once it is selected. When no group box is selected any more, an existing
        // outline is only deselected.
        const bool shown = any_selected_in(g, sender);
        if (shown)
            jboxgroup_show(g, sender);
        if (BoxGroupComponent *c = jboxgroup_componentforpatcherview(g, sender))
            c->setSelected(shown);
    } else if (name == sym("locked")) {
        BoxGroupComponent *c = jboxgroup_componentforpatcherview(g, sender);
        if (!c)
            return;
        if (object_attr_getlong(sender, sym("locked")))
            c->fade();
        else {
            // The rectangle is refreshed before the outline returns, so it appears around the
            // boxes where they are now.
            jboxgroup_updaterect(g, sender);
            c->show(false);
        }
    } else if (name == sym("presentation")) {
        jboxgroup_show(g, sender);
    }
}

void free_components(t_jboxgroup *g)
{
    for (BoxGroupComponent *c : components_of(g)) {
        // Detaches from the view before the outline goes, since the outline's canvas is the way to
        // find that view.
        if (PatcherComponent *canvas = c->getPatcherComponent())
            if (canvas->view)
                object_detach_byptr(&g->ob, canvas->view);
        destroy(g, c);
    }
}

} // namespace

// The base is told not to show itself, so a new outline has no parent until show() puts it into a
// layer.
BoxGroupComponent::BoxGroupComponent(PatcherComponent &canvas, t_jboxgroup *g, long count,
                                     const t_atom *boxes)
    : BoxScalingComponent(canvas, scaleObjects, count, boxes, false), patcherComponent(&canvas), group(g)
{
    setWantsRectangles(false);
    setAllowMoveSizingMode(false);
}

BoxGroupComponent::~BoxGroupComponent()
{
    if (group)
        object_method(&group->ob, sym("componentnotify"), sym("free"), this);
    patcherComponent = nullptr;
}

void BoxGroupComponent::show(bool)
{
    PatcherComponent *canvas = getPatcherComponent();
    if (selected || !canvas)
        return;
    if (getParentComponent() != canvas->getHideWhenDraggingLayer())
        canvas->getHideWhenDraggingLayer()->addChildComponent(this);
    // Bounds and opacity are set while the outline may still be hidden, so it appears in place. A
    // previous fadeOut takes the alpha to zero and hides the component, hence both are restored.
    updateComponentBounds();
    setAlpha(1.0f);
    setVisible(true);
}

void BoxGroupComponent::setSelected(bool s)
{
    selected = s;
    if (PatcherComponent *canvas = getPatcherComponent()) {
        // The handles stay off while the canvas has an individual selection inside a group, even
        // if this outline is selected.
        setWantsRectangles(s && canvas->getGroupIndividualSelection() == nullptr);
        juce::Component *layer = s ? canvas->getHideWhenDraggingLayer() : canvas->getToolsLayer();
        // Only an outline that already has a parent changes layer; one not yet shown, or faded
        // out, stays off the canvas.
        if (getParentComponent() && getParentComponent() != layer) {
            const bool visible = isVisible();
            layer->addChildComponent(this);
            setVisible(visible);
            updateComponentBounds();
        }
    }
    repaint();
}

void BoxGroupComponent::fade()
{
    PatcherComponent *canvas = getPatcherComponent();
    if (!getParentComponent())
        return;
    // The animator fades a snapshot of the component, so the outline itself can leave its parent
    // straight away.
    if (canvas && canvas->isShowing() && isVisible())
        juce::Desktop::getInstance().getAnimator().fadeOut(this, PatcherComponent::s_boxfadetime);
    if (getParentComponent())
        getParentComponent()->removeChildComponent(this);
}

bool BoxGroupComponent::hitTest(int x, int y)
{
    // Everywhere else the mouse falls through to what lies beneath.
    return selected && getWantsRectangles() && BoxScalingComponent::hitTest(x, y);
}

void BoxGroupComponent::paint(juce::Graphics &g, const juce::AffineTransform &transform)
{
    if (PatcherComponent *canvas = getPatcherComponent()) {
        t_jrgba c{1, 1, 1, 1};
        jpatcher_get_editing_bgcolor(canvas->patcher, &c);
        const auto bg = juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), 1.0f);
        setCustomColour(bg.contrasting(0.75f).withAlpha(selected ? 0.75f : 0.25f));
    }
    BoxScalingComponent::paint(g, transform);
}

extern "C" {

void jboxgroup_init_patcherview(t_jboxgroup *group, t_object *view)
{
    if (!group || !is_view(view))
        return;
    attach(group, view);
    jboxgroup_show(group, view);
    // Looked up again after showing, because a group whose boxes span nothing gets no outline.
    if (BoxGroupComponent *c = jboxgroup_componentforpatcherview(group, view))
        c->setSelected(true);
}

void jboxgroup_updaterect(t_jboxgroup *group, t_object *view)
{
    PatcherComponent *canvas = canvas_of(view);
    if (!group || !group->components || !canvas)
        return;
    std::vector<t_atom> boxes = jboxgroup_boxatoms(group);
    std::vector<t_object *> objects;
    for (const t_atom &a : boxes)
        objects.push_back(static_cast<t_object *>(atom_getobj(&a)));
    t_rect span{0, 0, 0, 0};
    // With no boxes, a failed measurement or an empty span, nothing is created and an existing
    // outline is left as it was.
    if (objects.empty() ||
        jpatcher_boxspan(canvas->patcher, view, long(objects.size()), objects.data(), &span) != 0 ||
        span.width <= 0 || span.height <= 0)
        return;
    if (BoxGroupComponent *c = jboxgroup_componentforpatcherview(group, view)) {
        c->updateBoxes(long(boxes.size()), boxes.data());
        c->repaint();
        return;
    }
    // The group's list holds the new outline from here on; destroy() is what unlinks and deletes
    // it.
    auto *c = new BoxGroupComponent(*canvas, group, long(boxes.size()), boxes.data());
    linklist_append(group->components, c);
}

void jboxgroup_show(t_jboxgroup *group, t_object *view)
{
    if (!group || !is_view(view))
        return;
    // The rectangle is updated in a locked view too; only the showing depends on the lock.
    jboxgroup_updaterect(group, view);
    if (BoxGroupComponent *c = jboxgroup_componentforpatcherview(group, view))
        if (!object_attr_getlong(view, sym("locked")))
            c->show(false);
}

BoxGroupComponent *jboxgroup_componentforpatcherview(t_jboxgroup *group, t_object *view)
{
    // Outlines whose canvas is gone are passed over, as their safe pointer reads null.
    for (BoxGroupComponent *c : components_of(group))
        if (PatcherComponent *canvas = c->getPatcherComponent(); canvas && canvas->view == view)
            return c;
    return nullptr;
}

void boxgroupcomponent_fill_seams(void)
{
    static const t_boxgroup_view_services s_services = {view_show, view_notify, free_components};
    boxgroup_view_services_set(&s_services);
}

} // extern "C"
