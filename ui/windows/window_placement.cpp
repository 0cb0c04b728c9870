/*
 * Fits a rectangle to one screen's usable area, returning it untouched at each early exit.
 */
#include "ui/windows/window_placement.h"

namespace kiv
{

juce::Rectangle<int> placeOnPointerScreen(juce::Rectangle<int> bounds)
{
    // Checked first because Desktop::getInstance() would create the desktop.
    if (!juce::MessageManager::getInstanceWithoutCreating())
        return bounds;
    const auto &displays = juce::Desktop::getInstance().getDisplays();
    const juce::Displays::Display *screen = displays.getDisplayForPoint(juce::Desktop::getMousePosition());
    if (!screen)
        screen = displays.getPrimaryDisplay();
    if (!screen || screen->userArea.isEmpty())
        return bounds;
    const juce::Rectangle<int> area = screen->userArea;
    if (area.contains(bounds))
        return bounds;
    // Shrinking precedes moving: in a 1920x1080 area at 0,0, 400x1200 at 1800,100 becomes 400x1080
    // at 1520,0.
    return bounds
        .withSize(juce::jmin(bounds.getWidth(), area.getWidth()),
                  juce::jmin(bounds.getHeight(), area.getHeight()))
        .constrainedWithin(area);
}

} // namespace kiv
