// Two components stacked over each other at the holder's full size, of
// which the owner shows one at a time (a list and a picture grid of the
// same items).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DoubleHolderComponent : public juce::Component
{
  public:
    // Takes both; neither is made visible.
    DoubleHolderComponent(juce::Component *first, juce::Component *second);
    ~DoubleHolderComponent() override;
    void resized() override;
    juce::Component *getFirst() const { return first.get(); }
    juce::Component *getSecond() const { return second.get(); }

  private:
    std::unique_ptr<juce::Component> first, second;
};
