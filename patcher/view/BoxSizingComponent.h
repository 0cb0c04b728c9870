// One sizing handle of a selected box: a small square on a corner or an
// edge's middle of the box, in the canvas's hide-when-dragging layer. It
// follows its box and hands its mouse to the canvas, which resizes.
#pragma once

#include "patcher/view/ZoomController.h"

#include "kiv.h"

class BoxComponent;

class BoxSizingComponent : public ZoomableComponent, public juce::ComponentListener
{
  public:
    // What every handle of a box is placed by, in canvas units: the box's
    // frame inside its margin, its corner size and the handles' square.
    struct Frame {
        double x = 0, y = 0, width = 0, height = 0, corner = 0, square = 0;
    };
    static Frame frameOf(BoxComponent *box);

    // actionMode: the sizing mode a press starts (and the cursor);
    // positionMode: where on the box the handle sits. The handles of one
    // box are made together, so they may share its frame, read once.
    BoxSizingComponent(BoxComponent *box, int actionMode, int positionMode, const Frame *frame = nullptr);
    ~BoxSizingComponent() override;

    BoxComponent *getBoxComponent() const { return box; }
    // 8 canvas units, but never under 2 screen pixels.
    static double getSquareSizeForBox(BoxComponent *box);
    static void getBoundsCanvasRelativeForBox(BoxComponent *box, int mode, double &x, double &y, double &w,
                                              double &h);
    static void getBoundsInFrame(const Frame &frame, int mode, double &x, double &y, double &w, double &h);
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;

    using ZoomableComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;

    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    // With layout bubbles on, the clue window says what the handle does.
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;

    // A hidden handle (something is being dragged) is placed when it shows
    // again, not on every step of the drag.
    void componentMovedOrResized(juce::Component &, bool, bool) override;
    void visibilityChanged() override;

    BoxComponent *box;
    int actionMode;
    int positionMode;

  private:
    // While the constructor shows the handle, which places it itself.
    bool placing = false;
};
