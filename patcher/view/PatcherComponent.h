// The canvas of one patcher view: a scrolling viewport over a content
// component that paints the background, and the fixed world component in
// which everything on the canvas lives, its middle at canvas point (0, 0).
// Boxes and cords join the world component's layers when they are drawn.
#pragma once

#include "patcher/view/ZoomController.h"

#include "app/toolkit_eventcontext.h"
#include "kiv.h"

#include <memory>

class PatcherComponent;
class BoxComponent;
class PatchlineComponent;

namespace detail
{
class PatcherContentBase : public juce::Component
{
  public:
    explicit PatcherContentBase(PatcherComponent &c) : canvas(c) { setOpaque(true); }
    void paint(juce::Graphics &g) override;
    PatcherComponent &canvas;
};
} // namespace detail

// Paints inside a paint event context.
using PatcherContentComponent = kiv::EventContextBracket<detail::PatcherContentBase>;

class PatcherComponent : public juce::Component
{
  public:
    static constexpr double k_minzoom = 0.25;
    static constexpr double k_maxzoom = 4.0;

    PatcherComponent(t_object *patcher, t_object *view);
    ~PatcherComponent() override;

    juce::Viewport *getViewport() { return viewport.get(); }
    ZoomController *getZoomController() { return zoomController.get(); }
    juce::Component *getWorldComponent() { return worldComponent.get(); }
    juce::Component *getBoxLayer() { return boxLayer.get(); }
    juce::Component *getBackgroundBoxLayer() { return backgroundBoxLayer.get(); }
    juce::Component *getPatchCordLayer() { return patchCordLayer.get(); }
    juce::Component *getHideWhenDraggingLayer() { return hideWhenDraggingLayer.get(); }
    juce::Component *getToolsLayer() { return toolsLayer.get(); }
    juce::Component *getPatchingToolsLayer() { return patchingToolsLayer.get(); }
    double getZoomFactor() const { return zoomController->zoom; }
    bool getLocked() const;
    bool getPresentation() const;

    // Brings the zoom into range, snaps it to 1.0 near 1.0, and does
    // nothing for a change under 0.001; true when it changed.
    bool ZoomTo(double zoom, bool aroundPoint = false, juce::Point<double> point = {});
    void doUpdateBounds();
    void patcherviewnotify_presentation() { repaintContent(); }
    void patcherviewnotify_locked() { repaintContent(); }
    void repaintContent();

    // The colour the background shows: the locked colour while the view is
    // locked, the editing colour otherwise.
    juce::Colour backgroundColour() const;

    // Paints so far (for the first painted frame).
    int paintCount() const { return m_paints; }
    void notePaint() { ++m_paints; }

    void resized() override;

    // The components tell the canvas they go, so its tables never hold them.
    void notifyBoxComponentIsAboutToDie(BoxComponent *component, t_object *box);
    void notifyPatchlineComponentIsAboutToDie(PatchlineComponent *component, t_object *line);

    t_object *patcher;
    t_object *view;

  private:
    std::unique_ptr<juce::Viewport> viewport;
    std::unique_ptr<PatcherContentComponent> contentComponent;
    std::unique_ptr<juce::Component> worldComponent;
    // The layers of the world, back to front as added: boxes in the
    // background, boxes, cords, tools, what hides while dragging, patching
    // aids. Boxes and cords join them when they are drawn.
    std::unique_ptr<juce::Component> backgroundBoxLayer, boxLayer, patchCordLayer, hideWhenDraggingLayer, toolsLayer,
        patchingToolsLayer;
    std::unique_ptr<ZoomController> zoomController;
    int m_paints = 0;
};
