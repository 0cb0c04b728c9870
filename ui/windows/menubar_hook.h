// The one menu-bar model of the application. Linux has no global menu bar,
// so every top-level window shows this model in a bar at its top; the
// interface definition installs its model here, and windows listen for the
// change so that a window made before the definition was read still shows
// the menus.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv
{

// The model every window's menu bar shows (null: no menu bar). The caller
// keeps ownership and clears it before the model goes away.
void setMenuBarModel(juce::MenuBarModel *model);
juce::MenuBarModel *menuBarModel();

// Sends a change message (synchronously, on the message thread) whenever
// the model is replaced.
juce::ChangeBroadcaster &menuBarModelChanges();

} // namespace kiv
