#include "patcher/view/PatcherComponent.h"

#include "kiv_jpatcher_api.h"

#include <cmath>

void detail::PatcherContentBase::paint(juce::Graphics &g)
{
    g.fillAll(canvas.backgroundColour());
    canvas.notePaint();
}

PatcherComponent::PatcherComponent(t_object *p, t_object *v) : patcher(p), view(v)
{
    viewport = std::make_unique<juce::Viewport>();
    contentComponent = std::make_unique<PatcherContentComponent>(*this);
    worldComponent = std::make_unique<juce::Component>();
    worldComponent->setInterceptsMouseClicks(false, true);
    for (auto *layer : {&backgroundBoxLayer, &boxLayer, &patchCordLayer, &hideWhenDraggingLayer, &toolsLayer,
                        &patchingToolsLayer}) {
        *layer = std::make_unique<juce::Component>();
        (*layer)->setInterceptsMouseClicks(false, true);
    }
    // Cords are hit-tested by the canvas, never by the toolkit.
    patchCordLayer->setInterceptsMouseClicks(false, false);
    zoomController = std::make_unique<ZoomController>(this, worldComponent.get());
    contentComponent->addAndMakeVisible(*worldComponent);
    for (auto *layer : {backgroundBoxLayer.get(), boxLayer.get(), patchCordLayer.get(), toolsLayer.get(),
                        hideWhenDraggingLayer.get(), patchingToolsLayer.get()}) {
        worldComponent->addAndMakeVisible(layer);
        layer->setBounds(0, 0, 65536, 65536);
    }
    worldComponent->setBounds(-32768, -32768, 65536, 65536);
    viewport->setViewedComponent(contentComponent.get(), false);
    viewport->setScrollBarsShown(false, false, true, true);
    addAndMakeVisible(*viewport);
}

PatcherComponent::~PatcherComponent()
{
    viewport->setViewedComponent(nullptr, false);
    worldComponent->removeAllChildren();
}

bool PatcherComponent::getLocked() const
{
    return view && object_attr_getlong(view, gensym("locked")) != 0;
}

bool PatcherComponent::getPresentation() const
{
    return view && object_attr_getlong(view, gensym("presentation")) != 0;
}

juce::Colour PatcherComponent::backgroundColour() const
{
    t_jrgba c{1, 1, 1, 1};
    if (getLocked())
        jpatcher_get_bgcolor(patcher, &c);
    else
        jpatcher_get_editing_bgcolor(patcher, &c);
    return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

bool PatcherComponent::ZoomTo(double zoom, bool, juce::Point<double>)
{
    double z = std::isfinite(zoom) ? juce::jlimit(k_minzoom, k_maxzoom, zoom) : 1.0;
    if (z > 0.995 && z < 1.005)
        z = 1.0;
    if (std::abs(getZoomFactor() - z) < 0.001)
        return false;
    zoomController->ZoomTo(z);
    viewport->setViewPosition(0, 0);
    doUpdateBounds();
    repaintContent();
    return true;
}

void PatcherComponent::doUpdateBounds()
{
    // The extent of the boxes comes with them; until then the visible area
    // from canvas (0, 0) is what can be scrolled.
    const double z = getZoomFactor();
    const double right = viewport->getWidth() / z, bottom = viewport->getHeight() / z;
    int wx0 = 0, wy0 = 0, wx1 = 0, wy1 = 0;
    zoomController->canvasToWorld(0, 0, wx0, wy0);
    zoomController->canvasToWorld(right, bottom, wx1, wy1);
    if (contentComponent->getWidth() != wx1 - wx0 || contentComponent->getHeight() != wy1 - wy0)
        contentComponent->setBounds(0, 0, wx1 - wx0, wy1 - wy0);
    worldComponent->setTopLeftPosition(-wx0, -wy0);
}

void PatcherComponent::repaintContent()
{
    contentComponent->repaint();
}

void PatcherComponent::resized()
{
    viewport->setBounds(getLocalBounds());
    doUpdateBounds();
}

void PatcherComponent::notifyBoxComponentIsAboutToDie(BoxComponent *, t_object *) {}

void PatcherComponent::notifyPatchlineComponentIsAboutToDie(PatchlineComponent *, t_object *) {}
