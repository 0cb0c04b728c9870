// What a canvas's viewport scrolls: the content component that paints
// everything behind the boxes and cords (the background, the shading
// outside the area the window opens on, the grid) and over them (the
// rubber band, the drop target frame), and hands the empty canvas's mouse,
// keys and tooltips to the canvas. Also the order in which Tab moves the
// keyboard focus between boxes, which the boxes name themselves.
#pragma once

#include "ui/windows/toolkit_eventcontext.h"
#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherComponent;

namespace detail
{
class PatcherContentBase : public juce::Component, public juce::TooltipClient
{
  public:
    explicit PatcherContentBase(PatcherComponent &c);
    ~PatcherContentBase() override;

    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;
    bool keyPressed(const juce::KeyPress &key) override;
    bool keyStateChanged(bool isKeyDown) override;
    void focusGained(FocusChangeType how) override;
    void focusLost(FocusChangeType) override {}

    juce::String getTooltip() override;
    void updateTooltipBounds(const juce::String &text, juce::Point<int> point, juce::Rectangle<int> area,
                             juce::Rectangle<int> &bounds);
    int getDelayBeforeTipAppears();

    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    void paint(juce::Graphics &g) override;
    void paintOverChildren(juce::Graphics &g) override;
    // The grid of the visible part of the viewport, as a tiled fill.
    void paintGridWithTiledImage(juce::Graphics &g);
    // Builds the grid tile when the zoom, the grid size, the view's grid
    // mode or the editing colour changed since the last one.
    void makeGridBrushImageCurrent();

    PatcherComponent &canvas;
    // One tile of the grid: a whole number of steps of about 512 pixels.
    juce::Image gridImage;
    double gridStepX = 0, gridStepY = 0;
    // The tile's size minus the real size of the steps it holds.
    double gridRemainderX = 0, gridRemainderY = 0;
    juce::Colour gridColour = juce::Colours::white;
    bool gridLines = false;
};
} // namespace detail

// Paints and takes events inside the matching event context.
using PatcherContentComponent = kiv::EventContextBracket<detail::PatcherContentBase>;

// Tab in a locked view follows the boxes' "nextfocus" and "prevfocus"
// attributes (a scripting name or a box id); anything else goes back to
// the content component (forward) or the canvas (backward).
class PatcherKeyboardFocusTraverser : public juce::KeyboardFocusTraverser
{
  public:
    explicit PatcherKeyboardFocusTraverser(PatcherComponent &c) : canvas(c) {}

    juce::Component *getNextComponent(juce::Component *current) override;
    juce::Component *getPreviousComponent(juce::Component *current) override;
    juce::Component *getDefaultComponent(juce::Component *) override { return nullptr; }

    PatcherComponent &canvas;

  private:
    juce::Component *follow(juce::Component *current, t_symbol *attr, juce::Component *fallback);
};
