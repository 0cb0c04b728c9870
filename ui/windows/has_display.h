// Whether a window can be shown now: the toolkit runs on this thread and
// an X display was opened. Without one, panels answer as cancelled and no
// window is made.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv
{

inline bool canShowWindows()
{
    auto *mm = juce::MessageManager::getInstanceWithoutCreating();
    if (!mm || !mm->isThisTheMessageThread())
        return false;
    return !juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

// Whether the toolkit's desktop is there to be asked: something was shown.
// Asking it otherwise would connect to a display where there may be none.
inline bool desktopExists()
{
    return juce::ComponentPeer::getNumPeers() > 0;
}

} // namespace kiv
