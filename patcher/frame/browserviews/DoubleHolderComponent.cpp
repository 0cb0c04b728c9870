/*
 * Owns two optional children, adds them without showing them and gives both the holder's full area
 * on each resize; a null child is skipped throughout.
 */
#include "patcher/frame/browserviews/DoubleHolderComponent.h"

DoubleHolderComponent::DoubleHolderComponent(juce::Component *a, juce::Component *b) : first(a), second(b)
{
    if (first)
        addChildComponent(*first);
    if (second)
        addChildComponent(*second);
}

DoubleHolderComponent::~DoubleHolderComponent()
{
    // The second goes first, as it was added last.
    second.reset();
    first.reset();
}

void DoubleHolderComponent::resized()
{
    for (juce::Component *c : {first.get(), second.get()})
        if (c)
            c->setBounds(0, 0, getWidth(), getHeight());
}
