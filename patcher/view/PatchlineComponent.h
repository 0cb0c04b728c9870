// The on-screen part of one patch cord in one patcher view. The cord's
// points, path and hit test belong to the model's cord object, which the
// component asks by message; the component adds the view's side.
#pragma once

#include "patcher/view/SelectableComponent.h"

class PatcherComponent;

class PatchlineComponent : public SelectableComponent, public juce::ChangeBroadcaster
{
  public:
    PatchlineComponent(PatcherComponent &canvas, t_object *line);
    ~PatchlineComponent() override;

    t_object *getObject() override { return line; }
    t_symbol *getType() override;
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;

    // Reactions to the model's line notifications.
    void notify_linechanged();
    void updateBadge() {}
    void updatePulsation() {}
    void watchpointGotMessage() {}
    // Every handle of a selected cord follows the cord.
    void updateHandles() {}

    PatcherComponent &canvas;
    t_object *line;
    bool mouseIsOver = false;
};
