// The outline of a box group in one patcher view: a scaling frame around the
// group's boxes without handles, shown while the view is unlocked; once the
// group is selected its handles scale the group. The group keeps its
// outlines in its component list; the view's half of the group's
// notifications lives here too. Main thread.
#pragma once

#include "patcher/view/BoxScalingComponent.h"

#include "model/editing/boxgroups.h"

class PatcherComponent;

class BoxGroupComponent : public BoxScalingComponent
{
  public:
    BoxGroupComponent(PatcherComponent &canvas, t_jboxgroup *group, long count, const t_atom *boxes);
    // Tells the group that its outline goes.
    ~BoxGroupComponent() override;

    // Into the hide-when-dragging layer, at once; nothing while selected.
    void show(bool animate);
    void setSelected(bool selected);
    bool isSelected() const { return selected; }
    // Out of the canvas, over the canvas's fade time.
    void fade();

    PatcherComponent *getPatcherComponent() const { return patcherComponent.getComponent(); }
    t_jboxgroup *getGroup() const { return group; }

    // Only a selected outline's handles take the mouse.
    bool hitTest(int x, int y) override;
    using BoxScalingComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;

  private:
    juce::Component::SafePointer<PatcherComponent> patcherComponent;
    t_jboxgroup *group;
    bool selected = false;
};

KIV_EXTERN_C_BEGIN

// Attaches the group to the view, shows it there and selects its outline.
KIV_API void jboxgroup_init_patcherview(t_jboxgroup *group, t_object *view);
// Frames the group's boxes in the view, making the view's outline when the
// boxes span anything and the group has none there yet.
KIV_API void jboxgroup_updaterect(t_jboxgroup *group, t_object *view);
// The rectangle updated and, in an unlocked view, the outline shown.
KIV_API void jboxgroup_show(t_jboxgroup *group, t_object *view);
// The group's outline in the view, or null.
KIV_API BoxGroupComponent *jboxgroup_componentforpatcherview(t_jboxgroup *group, t_object *view);
// Installs the outlines' half of the groups in the model (the view's
// start-up).
void boxgroupcomponent_fill_seams(void);

KIV_EXTERN_C_END
