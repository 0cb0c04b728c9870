// The overlay a patcher view shows over its canvas while its top-level
// patcher is in mapping mode: mappable boxes tinted, those mapped from the
// type being learnt marked in their corner, the learning focus framed and
// the rest veiled. A click on a box gives its parameter the learning focus,
// a Ctrl+click first makes the box a parameter, a pop-up click opens the
// box's mapping menu, and a click on nothing clears the focus. A view held
// in a box has an overlay of its own: clicks over it are passed on to it.
#pragma once

#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherComponent;
class BoxComponent;

class ParameterMappingOverlay : public juce::Component
{
  public:
    explicit ParameterMappingOverlay(PatcherComponent &canvas);

    // On with the type being learnt and its colour (null: keep the colour);
    // off hides the overlay.
    void enableMapping(bool on, t_symbol *source, const juce::Colour *colour);
    void updateVisibility(bool visible);
    // Whether the box has a parameter; it then has the learning focus.
    bool enableLearningForBoxComponent(BoxComponent *box);
    t_symbol *getSource() const { return source; }
    bool isEnabled() const { return enabled; }

    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &e) override;

    // The box under the mouse and the overlay of the canvas it is in (this
    // one, or that of a view held in a box), or no box.
    struct Hit {
        BoxComponent *box = nullptr;
        ParameterMappingOverlay *overlay = nullptr;
    };
    Hit boxUnderMouse(const juce::MouseEvent &e);

  private:
    // The box's object made a parameter, as one undoable change; true when
    // it has one then.
    bool makeParameter(BoxComponent *box);
    void showContextMenu(BoxComponent *box, const juce::MouseEvent &e);

    PatcherComponent &canvas;
    juce::Colour colour{juce::Colours::red};
    t_symbol *source;
    // A patcher inside the plug-in device paints nothing.
    bool enabled;
};
