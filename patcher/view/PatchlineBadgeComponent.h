// The round mark on a patch cord with a watchpoint or a disabled cord, and
// the square that shows a multichannel cord's channel count while it is
// hovered. Both sit at the middle of the cord's longest segment, in the
// canvas's patching-tools layer, and follow the cord's changes.
#pragma once

#include "patcher/view/ZoomController.h"

#include "kiv.h"

class PatchlineComponent;

class PatchlineBadgeComponent : public ZoomableComponent, public juce::ChangeListener
{
  public:
    explicit PatchlineBadgeComponent(PatchlineComponent &lineComponent);
    ~PatchlineBadgeComponent() override;

    using ZoomableComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    void changeListenerCallback(juce::ChangeBroadcaster *) override;

    // The distance along the cord's path of the point nearest the badge's
    // centre, where the debugger's dot stops.
    float getPosition() const { return position; }

    // What the badge shows and in which colour.
    juce::String getText() const;
    juce::Colour getFillColour() const;
    // Whether the badge paints at all in the canvas's present state.
    bool paints() const;

    static constexpr float size = 16.0f;

  protected:
    PatchlineComponent &lineComponent;

  private:
    juce::DropShadowEffect shadow;
    float position = 0;
    juce::Colour monitorColour, breakColour, postColour, disabledColour;
};

class PatchlineInfoBadgeComponent : public PatchlineBadgeComponent
{
  public:
    using PatchlineBadgeComponent::PatchlineBadgeComponent;
    using ZoomableComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
};
