/*
 * Paints a component and its children in plain order through JUCE's cached-image hook. A child
 * with a cached image of its own is painted by that image, so nested containers carry on the same
 * way, and the others go through the toolkit's usual painting.
 */
#include "patcher/view/InOrderPainting.h"

// The component takes ownership of the new object. One that already has a cached image keeps it,
// so a repeated call changes nothing.
void InOrderPainting::install(juce::Component &c)
{
    if (!c.getCachedComponentImage())
        c.setCachedComponentImage(new InOrderPainting(c));
}

void InOrderPainting::paint(juce::Graphics &g)
{
    // The toolkit applies a component's transparency and effect around its
    // painting; such a component is left to it.
    if (owner.getAlpha() < 1.0f || owner.getComponentEffect()) {
        owner.paintEntireComponent(g, false);
        return;
    }
    const auto clip = g.getClipBounds();
    {
        juce::Graphics::ScopedSaveState state(g);
        owner.paint(g);
    }
    for (int i = 0; i < owner.getNumChildComponents(); i++) {
        juce::Component *child = owner.getChildComponent(i);
        // A transformed child's bounds leave its transform out, so testing them against the clip
        // could drop a child that shows.
        if (!child->isVisible() || (!child->isTransformed() && !clip.intersects(child->getBounds())))
            continue;
        juce::Graphics::ScopedSaveState state(g);
        if (child->isTransformed())
            g.addTransform(child->getTransform());
        if (!child->isPaintingUnclipped() && !g.reduceClipRegion(child->getBounds()))
            continue;
        g.setOrigin(child->getPosition());
        if (juce::CachedComponentImage *cached = child->getCachedComponentImage())
            cached->paint(g);
        else
            child->paintEntireComponent(g, false);
    }
    juce::Graphics::ScopedSaveState state(g);
    owner.paintOverChildren(g);
}
