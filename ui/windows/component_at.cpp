// The component under a screen point that a caller takes.
#include "ui/windows/component_at.h"

namespace kiv
{

juce::Component *findAcceptableComponentAt(juce::Point<int> screen, const ComponentPredicate &accept)
{
    auto &desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;) {
        juce::Component *top = desktop.getComponent(i);
        if (!top)
            continue;
        const juce::Point<int> local = top->getLocalPoint(nullptr, screen);
        // The frontmost window under the point decides, even when nothing in
        // it is acceptable: windows behind it are covered there.
        if (top->getLocalBounds().contains(local))
            return getAcceptableComponentAt(top, local, accept);
    }
    return nullptr;
}

juce::Component *getAcceptableComponentAt(juce::Component *c, juce::Point<int> local,
                                          const ComponentPredicate &accept)
{
    if (!c || !c->isVisible() || local.x < 0 || local.y < 0 || local.x >= c->getWidth() ||
        local.y >= c->getHeight())
        return nullptr;
    for (int i = c->getNumChildComponents(); --i >= 0;) {
        juce::Component *child = c->getChildComponent(i);
        if (juce::Component *found = getAcceptableComponentAt(child, local - child->getPosition(), accept))
            return found;
    }
    return accept && accept(c) ? c : nullptr;
}

} // namespace kiv
