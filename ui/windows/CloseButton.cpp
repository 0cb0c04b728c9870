/*
 * Paints a round button as a translucent grey disc with a white cross, scaled to the component's
 * shorter side and more opaque on hover and press.
 */
#include "ui/windows/CloseButton.h"

CloseButton::CloseButton(const juce::String &title) : juce::Button(title)
{
    setTooltip(title);
    setSize(14, 14);
}

void CloseButton::paintButton(juce::Graphics &g, bool highlighted, bool down)
{
    const float side = static_cast<float>(std::min(getWidth(), getHeight()));
    juce::Rectangle<float> disc =
        getLocalBounds().toFloat().withSizeKeepingCentre(side, side).reduced(0.5f);
    juce::Colour fill = juce::Colours::grey.withAlpha(down ? 0.9f : highlighted ? 0.7f : 0.45f);
    g.setColour(fill);
    g.fillEllipse(disc);
    // The cross spans the middle half of the disc.
    juce::Rectangle<float> cross = disc.reduced(side * 0.28f);
    g.setColour(juce::Colours::white);
    // At the default 14 pixels the stroke is 14 / 9, about 1.56; below 10.8 pixels the floor of
    // 1.2 takes over.
    const float stroke = std::max(1.2f, side / 9.0f);
    g.drawLine(cross.getX(), cross.getY(), cross.getRight(), cross.getBottom(), stroke);
    g.drawLine(cross.getRight(), cross.getY(), cross.getX(), cross.getBottom(), stroke);
}
