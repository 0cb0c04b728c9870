// The owner of one assistance bubble: an invisible child of the canvas that
// takes no clicks. Showing builds the bubble for the inlet or outlet under
// the pointer; going away takes the bubble with it.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherComponent;
class MyBubbleMessageComponent;

class AssistanceComponent : public juce::Component
{
  public:
    explicit AssistanceComponent(PatcherComponent &canvas);
    ~AssistanceComponent() override;

    // The description of the canvas's hovered inlet or outlet beside it;
    // nothing unless the pointer is over one.
    void show();
    MyBubbleMessageComponent *getBubble() const;

    PatcherComponent &canvas;

  private:
    juce::Component::SafePointer<juce::Component> bubble;
};
