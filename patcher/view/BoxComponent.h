// The on-screen part of one box in one patcher view. It keeps no geometry
// of its own: it places itself from the box's rectangle under the view's
// zoom and lends a drawing context to the box's own painting.
#pragma once

#include "patcher/view/SelectableComponent.h"

class PatcherComponent;

class BoxComponent : public SelectableComponent, public juce::TooltipClient
{
  public:
    BoxComponent(PatcherComponent &canvas, t_object *box);
    ~BoxComponent() override;

    t_object *getObject() override { return box; }
    t_symbol *getType() override;
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    juce::String getTooltip() override { return {}; }

    // Canvas units the component reaches beyond the box on every side.
    static constexpr double getMargin() { return 7.0; }

    // Reactions to the model's box notifications.
    void notify_rect();
    void notify_presentation_rect();
    void notify_presentation();
    void notify_canhilite(bool locked);
    virtual void notify_locked(bool locked);
    void notify_textchanged() {}
    void notify_textcolor() {}
    void notify_readonly() {}
    void notify_wordwrap() {}
    void notify_useellipsis() {}
    void notify_autoscroll() {}
    void notify_wantsreturn() {}
    void notify_wantstab() {}
    void notify_textmargins() {}
    void notify_editonclick() {}
    // Repaints the inside of the box, less `inset` canvas units of border.
    void repaintCanvasInset(double inset);
    // The inlets, outlets and frame change.
    void invalidateFrame();

    PatcherComponent &canvas;
    t_object *box;
};
