// The bubble that shows the last message a watched patch cord passed,
// pointing at the cord's badge for a moment.
#pragma once

#include "ui/windows/MyBubbleComponent.h"

class PatchlineComponent;

class WatchpointDisplayComponent : public MyBubbleMessageComponent
{
  public:
    explicit WatchpointDisplayComponent(PatchlineComponent &lineComponent);

    // Shows the watchpoint's "lastmessage"; nothing without a watchpoint or
    // a message, and nothing on screen while the canvas is not showing.
    void show();

    static constexpr int displayDuration = 1500;
    static constexpr int fadeOutTime = 250;

  private:
    PatchlineComponent &lineComponent;
};
