#include "patcher/view/BoxComponent.h"

#include "patcher/view/PatcherComponent.h"

#include "kiv_jpatcher_api.h"

BoxComponent::BoxComponent(PatcherComponent &c, t_object *b)
    : SelectableComponent(c.getZoomController()), canvas(c), box(b)
{
    getProperties().set("selected", false);
    getProperties().set("BoxComponent", true);
}

BoxComponent::~BoxComponent()
{
    canvas.notifyBoxComponentIsAboutToDie(this, box);
}

t_symbol *BoxComponent::getType()
{
    return gensym("box");
}

void BoxComponent::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    t_rect r{};
    jbox_get_patching_rect(box, &r);
    x = r.x - getMargin();
    y = r.y - getMargin();
    width = r.width + 2 * getMargin();
    height = r.height + 2 * getMargin();
}

void BoxComponent::notify_rect()
{
    updateComponentBounds();
}

void BoxComponent::notify_presentation_rect()
{
    updateComponentBounds();
}

void BoxComponent::notify_presentation()
{
    updateComponentBounds();
}

void BoxComponent::notify_canhilite(bool) {}

void BoxComponent::notify_locked(bool) {}

void BoxComponent::repaintCanvasInset(double)
{
    repaint();
}

void BoxComponent::invalidateFrame()
{
    repaint();
}
