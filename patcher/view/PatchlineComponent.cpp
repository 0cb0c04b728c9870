#include "patcher/view/PatchlineComponent.h"

#include "patcher/view/PatcherComponent.h"

PatchlineComponent::PatchlineComponent(PatcherComponent &c, t_object *l)
    : SelectableComponent(c.getZoomController()), canvas(c), line(l)
{
    getProperties().set("PatchlineComponent", true);
    getProperties().set("selected", false);
    setInterceptsMouseClicks(false, false);
}

PatchlineComponent::~PatchlineComponent()
{
    canvas.notifyPatchlineComponentIsAboutToDie(this, line);
}

t_symbol *PatchlineComponent::getType()
{
    return gensym("patchline");
}

void PatchlineComponent::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    t_rect r{};
    object_method(line, gensym("getbounds"), &r);
    x = r.x;
    y = r.y;
    width = r.width;
    height = r.height;
}

void PatchlineComponent::notify_linechanged()
{
    updateComponentBounds();
    repaint();
}
