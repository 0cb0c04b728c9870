// Who gets the keys. The display's server hands the input focus to a
// window in its own time, and without a window manager it hands it to a new
// window only when asked after the window is mapped: a field that asks for
// the keyboard as its window opens, or a click in a window that did not
// hold the focus, would otherwise leave the typed text going elsewhere.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv
{

// Gives `field` the keyboard once its window is on the screen: the window
// asks the server for the input focus until it holds it (or a second has
// gone), then the field takes the keys. Safe when the field goes first.
void takeKeyboardWhenShown(juce::Component &field);

// From start-up on: a click that gives a component the keyboard in a window
// that did not hold the input focus keeps it when the focus arrives, rather
// than the window handing the keys back to what had them before.
void keepKeyboardWhereClicked();
void stopKeepingKeyboardWhereClicked();

} // namespace kiv
