/*
 * Paints a square outline, two crossing lines when the button is on, and the label, with the box
 * sized from the font's height and not the button's.
 */
#include "ui/dataview/CheckBoxToggleButton.h"

#include "ui/windows/jcolor_juce.h"

#include "kiv.h"

CheckBoxToggleButton::CheckBoxToggleButton(const juce::String &label) : juce::ToggleButton(label) {}

void CheckBoxToggleButton::paintButton(juce::Graphics &g, bool, bool)
{
    const float fh = font.getHeight();
    const float side = fh - 3.0f;
    const float y = (static_cast<float>(getHeight()) - side) * 0.5f;
    juce::Colour c = findColour(juce::ToggleButton::textColourId);
    if (textColourName.isNotEmpty())
        jcolor_getjucecolor(gensym(textColourName.toRawUTF8()), &c);
    if (!isEnabled())
        c = c.withMultipliedAlpha(0.5f);
    g.setColour(c);
    g.drawRect(juce::Rectangle<float>(4.0f, y, side, side), 1.0f);
    if (getToggleState()) {
        // The cross keeps 3 pixels inside the box: at a font height of 15 the side is 12, the box
        // spans x 4 to 16 and the strokes 7 to 13.
        g.drawLine(7.0f, y + 3.0f, side + 1.0f, y + side - 3.0f, 2.0f);
        g.drawLine(7.0f, y + side - 3.0f, side + 1.0f, y + 3.0f, 2.0f);
    }
    g.setFont(font);
    g.drawText(getButtonText(),
               juce::Rectangle<float>(fh + 7.0f, 0.0f, static_cast<float>(getWidth()) - (side + 8.5f),
                                      static_cast<float>(getHeight())),
               juce::Justification::centredLeft, true);
}
