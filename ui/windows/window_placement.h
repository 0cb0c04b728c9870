// Where a window opens: wholly on the screen that holds the pointer, which
// is the screen the user is looking at.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv
{

// The bounds kept when they lie wholly in the usable area of the pointer's
// screen; otherwise moved inside it, and made smaller where they are larger
// than it. Unchanged when no screen is known (no display).
juce::Rectangle<int> placeOnPointerScreen(juce::Rectangle<int> bounds);

} // namespace kiv
