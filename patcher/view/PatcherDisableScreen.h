// A plain coloured cover laid over a canvas that swallows every mouse click
// on it. Each canvas keeps two, hidden until needed: one shown while the
// view's interface is disabled ("disableui"), one while the device the
// patcher belongs to is frozen ("devicestate" of kind 2).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherComponentDisableScreen : public juce::Component, public juce::ComponentListener
{
  public:
    // The kind of "devicestate" that freezes a device.
    static constexpr long k_devicestate_frozen = 2;

    // Covers the whole target and follows its size. The target adds the
    // screen as a (hidden) child of itself.
    PatcherComponentDisableScreen(juce::Component &target, juce::Colour colour);
    ~PatcherComponentDisableScreen() override;

    // The colours the canvas gives its two screens: the disabled one, and
    // the frozen one from the host's default colour it is given.
    static juce::Colour disabledColour();
    static juce::Colour frozenColour(juce::Colour hostDefault);

    using juce::Component::setColour;
    // Stores the colour and repaints.
    void setColour(juce::Colour c);
    juce::Colour getColour() const { return colour; }

    // The view's messages: "disableui" (shown while the flag is non-zero),
    // "devicestate" (only the frozen kind shows or hides it).
    void showForDisableUI(long flag);
    void showForDeviceState(long kind, long state);

    void paint(juce::Graphics &g) override;
    void componentMovedOrResized(juce::Component &component, bool wasMoved, bool wasResized) override;

  private:
    juce::Component::SafePointer<juce::Component> target;
    juce::Colour colour;
};
