// One of the two small circles at the ends of a selected patch cord. It
// places itself from the cord's path, paints itself, answers a circular hit
// test and hands every mouse event to the canvas, which does the
// reconnecting.
#pragma once

#include "patcher/view/ZoomController.h"

#include "kiv.h"

class PatcherComponent;
class PatchlineComponent;

class PatchlineHandleComponent : public ZoomableComponent
{
  public:
    // index: 0 at the outlet end, the cord's last point at the inlet end.
    PatchlineHandleComponent(PatcherComponent &canvas, PatchlineComponent &lineComponent, int index);
    ~PatchlineHandleComponent() override;

    void update();
    PatchlineComponent &getLineComponent() const { return *lineComponent; }
    void setLineComponent(PatchlineComponent &c) { lineComponent = &c; }
    bool getIsOnOutletSide() const { return index == 0; }
    // The box and the inlet or outlet number at the handle's end; null and
    // -1 without a cord.
    t_object *getBox() const;
    long getIndex() const;
    int getHandleIndex() const { return index; }
    // The centre in canvas units.
    juce::Point<float> getCentre() const { return centre; }
    bool isButtonDown() const { return buttonDown; }
    bool isHovered() const { return hovered; }

    using ZoomableComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    bool hitTest(int x, int y) override;
    void visibilityChanged() override;
    // The copying cursor while Option is held.
    void updateMouseCursor();

    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;

  private:
    const juce::Path *getHitCircle();

    PatcherComponent &canvas;
    PatchlineComponent *lineComponent;
    int index;
    juce::Point<float> centre;
    juce::Point<float> segmentStart, segmentEnd;
    std::unique_ptr<juce::Path> hitCircle;
    juce::Colour edgeColour, fillColour;
    bool hovered = false;
    bool buttonDown = false;
    juce::Time pressTime;
};

// The canvas's handle under the mouse (the canvas keeps it).
PatchlineHandleComponent *patchlinehandle_getactive(PatcherComponent &canvas);
void patchlinehandle_setactive(PatcherComponent &canvas, PatchlineHandleComponent *handle);
