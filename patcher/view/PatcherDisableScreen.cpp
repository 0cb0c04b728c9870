/*
 * Fills itself with one colour over its target, and listens to the target so as to stay the same
 * size.
 */
#include "patcher/view/PatcherDisableScreen.h"

PatcherComponentDisableScreen::PatcherComponentDisableScreen(juce::Component &t, juce::Colour c)
    : target(&t), colour(c)
{
    setInterceptsMouseClicks(true, true);
    setAlwaysOnTop(true);
    setBounds(0, 0, t.getWidth(), t.getHeight());
    t.addComponentListener(this);
}

PatcherComponentDisableScreen::~PatcherComponentDisableScreen()
{
    // The pointer is null if the target was destroyed first; otherwise the target must forget this
    // listener before it goes.
    if (target)
        target->removeComponentListener(this);
}

juce::Colour PatcherComponentDisableScreen::disabledColour()
{
    return juce::Colour(245, 245, 245).withAlpha(0.7f);
}

juce::Colour PatcherComponentDisableScreen::frozenColour(juce::Colour hostDefault)
{
    // An integer alpha counts out of 255, so 100 is about 0.39, while the 0.7f above is already a
    // fraction.
    return hostDefault.withAlpha(static_cast<juce::uint8>(100));
}

void PatcherComponentDisableScreen::setColour(juce::Colour c)
{
    colour = c;
    repaint();
}

void PatcherComponentDisableScreen::showForDisableUI(long flag)
{
    setVisible(flag != 0);
}

void PatcherComponentDisableScreen::showForDeviceState(long kind, long state)
{
    if (kind == k_devicestate_frozen)
        setVisible(state != 0);
}

void PatcherComponentDisableScreen::paint(juce::Graphics &g)
{
    g.fillAll(colour);
}

void PatcherComponentDisableScreen::componentMovedOrResized(juce::Component &component, bool, bool wasResized)
{
    // It sits at (0, 0) inside its target: only the target's size matters.
    if (wasResized)
        setBounds(0, 0, component.getWidth(), component.getHeight());
}
