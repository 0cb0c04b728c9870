// The look and feel of every canvas's viewport: how its scroll bars behave,
// from the preference "setscrollbarmode" (0 "Dynamically", 1 "Always",
// 2 "System Default").
#pragma once

#include "ui/windows/KivLookAndFeel.h"

class PatcherLookAndFeel : public KivLookAndFeel, public juce::DeletedAtShutdown
{
  public:
    static constexpr int k_fadeouttime = 700;

    // Made on first use, deleted at shutdown.
    static PatcherLookAndFeel &getInstance();

    // Milliseconds the scroll bars take to fade; 0: they stay.
    virtual int getScrollbarFadeOutTime();
    int getDefaultScrollbarWidth() override;

    ~PatcherLookAndFeel() override;

  private:
    PatcherLookAndFeel() = default;
    static PatcherLookAndFeel *s_instance;
};
