// What the application class offers the rest of the program: following
// whether the process is in the foreground (hiding the temporary windows
// when it goes to the background), the toolkit file of a path id and name
// and the fonts that ship with the program and its packages. The component
// under a screen point is the windows layer's (component_at.h).
#pragma once

#include "ui/windows/component_at.h"

#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv
{

// One keyboard-focus change: acts only when the process went to the
// foreground or the background since the last one (`inBackground` is the
// application's record of that). Going to the background hides the
// temporary windows before the windows hear of it.
void processFocusChanged(bool foreground, bool &inBackground);
// Hides every top-level window whose peer is a temporary one (menus,
// pop-ups, bubbles).
void hideAllTemporaryWindows();
// The file of an existing name in the folder of a path id (the folder itself
// for an empty name); an empty file when either is unknown.
juce::File getJuceFileFromKivPath(short path, const char *name);
// Lets the toolkit find the fonts of the "fonts" folder of the support
// folder and of every package.
void addPrivateFonts();

} // namespace kiv
