// The circular play/pause button with a progress ring (`PlayCircleComponent`)
// that category owners give their rows and that the `playcircle` box shows.
// A press toggles it and tells its owner "resume" (with the component's ID,
// the row's file name, and the component) or "pause".
#pragma once

#include "kiv.h"
#include "patcher/frame/browserviews/PreviewComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>


class PlayCircleComponent : public PreviewComponent
{
  public:
    explicit PlayCircleComponent(t_object *owner);
    ~PlayCircleComponent() override;

    void setState(int s);
    void setProgress(double p);
    void reset();
    void initializePreview() override;
    int getState() const { return state; }
    double getProgress() const { return progress; }
    // The owner is going: presses tell no one.
    void forget() { owner = nullptr; }

    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;

  private:
    t_object *owner;
    bool pressed = false;
    int state = 0;
    double progress = 0;
};

// A new play circle of the owner, as a category owner's preview component:
// the caller (the results list) owns it. C linkage so that the browser's
// owners, which hold no toolkit types, can make one by name.
extern "C" void *playcircle_component_new(t_object *owner);
extern "C" void playcircle_component_setprogress(void *component, double progress);
extern "C" void playcircle_component_reset(void *component);

void playcircle_initclass(void);
