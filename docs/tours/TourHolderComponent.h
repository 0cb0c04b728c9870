// The cover a tour lays over its window at each stop: the stop patcher's
// canvas centred in the frame, the tour's dimming everywhere else except the
// holes of the stop's masks, presses in a hole handed to the toolbar control
// under it (or to the mask), and a slide in and out between stops. The
// object `tourholder` (nobox) is the stop view's holder and owns it.
#pragma once

#include "docs/tours/tourguide.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TourHolderComponent : public juce::Component
{
  public:
    explicit TourHolderComponent(t_object *view);
    ~TourHolderComponent() override;

    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void resized() override;

    void setPatcherComponent(juce::Component *c);
    // Places this component over the owner view's frame (less its side
    // drawer) and slides the stop in.
    void setOwnerView(t_object *ownerView);
    void updateOwnerRect();
    // The holder's `vis`: the canvas shown, its place recorded, slid in.
    void vis();
    void invis();
    void animateVisible();
    void animateInvisible();
    // Controls reached through a hole: the toolbar's hosted controls and its
    // menu buttons (plain command buttons go through the mask's command).
    static bool isToolbarControl(juce::Component *c);

    // The canvas's place, recorded when shown.
    juce::Rectangle<int> getPatcherRect() const { return canvasRect; }
    t_object *getOwnerView() const { return ownerView; }
    void setGuide(t_tourguide *g) { guide = g; }
    t_tourguide *getGuide() const { return guide; }

  private:
    juce::Rectangle<int> frameArea() const;

    t_object *view = nullptr;
    t_object *ownerView = nullptr;
    juce::Component::SafePointer<juce::Component> canvas;
    t_tourguide *guide = nullptr;
    juce::Component::SafePointer<juce::Component> dragTarget;
    juce::Rectangle<int> canvasRect;
};
