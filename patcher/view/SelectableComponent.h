// What the canvas can select: boxes and cords. Both place themselves through
// the canvas's zoom controller and name the model object they show.
#pragma once

#include "patcher/view/ZoomController.h"

#include "kiv.h"

class SelectableComponent : public ZoomableComponent
{
  public:
    explicit SelectableComponent(ZoomController *c) : ZoomableComponent(c) {}
    ~SelectableComponent() override = default;

    virtual t_object *getObject() = 0;
    // `box` or `patchline`.
    virtual t_symbol *getType() = 0;
    virtual bool canSelect() { return true; }
    virtual void selectionStatusChanged(bool) {}
    // The component's "selected" property; false when it has none.
    bool isSelected() const { return bool(getProperties().getWithDefault("selected", false)); }
};
