// The on-screen part of one patch cord in one patcher view. The cord's
// points, path and hit test belong to the model's cord object, which the
// component asks by message; the component adds the view's side: its place
// under the zoom, the hover and selected looks, the handles of a selected
// cord, the badges and the debugger's travelling dot.
#pragma once

#include "patcher/view/SelectableComponent.h"

#include <memory>
#include <vector>

class PatcherComponent;
class PatchlineHandleComponent;
class PatchlineBadgeComponent;
class PatchlineInfoBadgeComponent;
class PatchlineMessageAnimation;
class WatchpointDisplayComponent;

class PatchlineComponent : public SelectableComponent
{
  public:
    PatchlineComponent(PatcherComponent &canvas, t_object *line);
    ~PatchlineComponent() override;

    using ZoomableComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    t_object *getObject() override { return line; }
    t_symbol *getType() override;
    void selectionStatusChanged(bool selected) override;
    bool hitTest(int x, int y) override;
    void resized() override;

    // A rectangle in the parent's coordinates against the cord: true when it
    // touches it. index gets the segment hit, unless the rectangle holds the
    // whole cord (then the model is not asked and index is left alone).
    bool intersects(juce::Rectangle<int> rect, long *index = nullptr);
    // Side of the square the cord is hit-tested with, in pixels.
    int hitSide() const;

    // Who follows the cord's changes (its badge, its travelling dot): told
    // from the message loop after a change.
    void addChangeListener(juce::ChangeListener *listener);
    void removeChangeListener(juce::ChangeListener *listener);

    // Reactions to the model's line notifications.
    void notify_linechanged();
    void updateBadge();
    void updatePulsation();
    void watchpointGotMessage();
    // Every handle of a selected cord follows the cord.
    void updateHandles();

    void setMouseIsOver(bool over);
    void updateTemporaryBadge(bool show);
    void showTemporaryBadge();
    // Marks the outlet and inlet the cord joins while a box is dragged over it.
    void hiliteConnectedInletAndOutlet(bool on);
    // A handle dragged from a cord the model replaced joins this one.
    void movePatchlineHandleComponentToThisLine(PatchlineHandleComponent *handle);
    // The longest segment between two consecutive points in canvas units; the
    // first one of equal length wins; all zero without points.
    void getLongestSegmentCanvasRelative(double &x1, double &y1, double &x2, double &y2);

    bool isSelected() const;
    // The cord's state for the badges: a watchpoint or the disabled flag.
    bool hasWatchpoint() const;
    bool isDisabled() const;

    const std::vector<std::unique_ptr<PatchlineHandleComponent>> &getHandles() const { return handles; }
    PatchlineBadgeComponent *getBadge() const { return badge.get(); }
    PatchlineInfoBadgeComponent *getTemporaryBadge() const { return temporaryBadge.get(); }
    PatchlineMessageAnimation *getMessageAnimation() const { return messageAnimation.get(); }
    WatchpointDisplayComponent *getWatchpointDisplay() const;
    // The animation ends its own run.
    void messageAnimationFinished();

    PatcherComponent &canvas;
    t_object *line;
    bool mouseIsOver = false;

  private:
    // Made for the first listener: most cords never have one. First here,
    // as it goes last: what goes before it may still leave it.
    std::unique_ptr<juce::ChangeBroadcaster> changes;
    std::vector<std::unique_ptr<PatchlineHandleComponent>> handles;
    std::unique_ptr<PatchlineBadgeComponent> badge;
    std::unique_ptr<PatchlineInfoBadgeComponent> temporaryBadge;
    juce::Component::SafePointer<juce::Component> watchpointDisplay;
    std::unique_ptr<PatchlineMessageAnimation> messageAnimation;
    bool selected = false;
};

// The cords' view seams this layer fills: a cord paints into the drawing
// context its view carries. Called at the program's start-up.
void patchlinecomponent_fill_seams();

// The points of a cord ("allpoints"): x0 y0 x1 y1 … from source to
// destination.
std::vector<double> patchline_allpoints(t_object *line);

// Whether the canvas is moving boxes now: a selected cord then paints
// without its selection look.
bool patchline_canvas_movingboxes(PatcherComponent &canvas);
