/*
 * Draws an alignment guide as a filled rectangle spanning two canvas points, placed on the tools
 * layer and transparent to the mouse.
 */
#include "patcher/view/AlignmentGuideComponent.h"

#include "patcher/view/PatcherComponent.h"

#include "graphics/jgraphics_juce.h"

#include <algorithm>
#include <cmath>

AlignmentGuideComponent::AlignmentGuideComponent(PatcherComponent &canvas, t_pt s, t_pt e)
    : ZoomableComponent(canvas.getZoomController()), start(s), end(e)
{
    setInterceptsMouseClicks(false, false);
    canvas.getToolsLayer()->addAndMakeVisible(this);
    updateComponentBounds();
}

void AlignmentGuideComponent::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    x = std::min(start.x, end.x);
    y = std::min(start.y, end.y);
    width = std::fabs(start.x - end.x);
    height = std::fabs(start.y - end.y);
    // A guide from (10, 5) to (10, 80) has width 0 and would be invisible; it becomes 1 wide and
    // 75 high.
    if (width <= 0)
        width = 1;
    if (height <= 0)
        height = 1;
}

void AlignmentGuideComponent::paint(juce::Graphics &g, const juce::AffineTransform &)
{
    juce::Colour c = juce::Colours::blue;
    jcolor_getjucecolors(gensym("alignmentguide"), &c, nullptr);
    g.fillAll(c);
}
