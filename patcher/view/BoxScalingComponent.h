// The scaling tool: a frame with eight handles around a group of boxes
// that scales the group, either the boxes themselves (positions and sizes)
// or only the spacing between them (positions), or opens space in the
// patcher by moving every box below and to the right of a point. Command
// switches between scaling boxes and scaling their spacing; Shift keeps the
// frame's proportions.
#pragma once

#include "patcher/view/ZoomController.h"

#include "kiv.h"

#include <string>
#include <vector>

class PatcherComponent;

class BoxScalingComponent : public ZoomableComponent
{
  public:
    enum Mode { scaleObjects = 0, scaleSpacing = 1, openSpace = 2 };

    // With no boxes given, modes 0 and 1 frame the canvas's selection; mode
    // 2 opens space from the canvas's last press.
    BoxScalingComponent(PatcherComponent &canvas, Mode mode, long count, const t_atom *boxes, bool show);
    ~BoxScalingComponent() override;

    Mode getScaleMode() const { return scaleMode; }
    void updateBoxes(long count, const t_atom *boxes);
    // A box goes: it is no longer framed.
    void forgetBox(t_object *box);
    void selectObjectsBelowAndToTheRight();

    // In canvas units, relative to the span's top-left corner.
    juce::Rectangle<double> getRectangleBounds(int mode) const;
    // The sizing mode under a point of the component: a handle 0 to 7, 8
    // inside the frame when moving is allowed, else 9.
    int sizingModeForPosition(int x, int y) const;

    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    bool hitTest(int x, int y) override { return sizingModeForPosition(x, y) != 9; }
    using ZoomableComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;

    void mouseMove(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;

    void setAllowMoveSizingMode(bool allow) { allowMove = allow; }
    void setWantsRectangles(bool wants);
    bool getWantsRectangles() const { return wantsRectangles; }
    void setCustomColour(juce::Colour c)
    {
        useCustomColour = true;
        customColour = c;
    }

    void makeScaleAssistanceComponent();
    void freeScaleAssistanceComponent();
    void showScaleAssistanceComponentAt(const t_rect &rect, const juce::String &text);

    const std::vector<t_atom> &getBoxes() const { return boxes; }
    const std::vector<t_atom> &getLines() const { return lines; }
    const t_rect &getSpan() const { return span; }
    bool isDragging() const { return dragging; }
    int getActiveMode() const { return activeMode; }
    // The values shown during the last drag step, and their title (the
    // clue window's title when layout bubbles are off).
    const juce::String &getValuesText() const { return valuesText; }
    const juce::String &getValuesTitle() const { return valuesTitle; }

  private:
    void initMidpoints();
    void freeMidpoints();
    void lookUpLines();
    void showValues();
    void scaleStep(const juce::MouseEvent &e, double dx, double dy);

    PatcherComponent &canvas;
    Mode scaleMode;
    std::vector<t_atom> boxes, lines;
    // The cords' midpoints at the first step, one list per cord.
    std::vector<std::vector<double>> midpoints;
    std::vector<t_atom> midpointScratch;
    t_rect span{0, 0, 0, 0}, spanAtPress{0, 0, 0, 0};
    double margin = 6.0;
    float handleSize = 6.0f;
    bool dragging = false;
    int activeMode = 9;
    bool useCustomColour = false;
    juce::Colour customColour;
    bool wantsRectangles = true, allowMove = true;
    juce::Component::SafePointer<juce::Component> scaleBubble;
    juce::String valuesText, valuesTitle;
};
