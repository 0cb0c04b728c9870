// Child windows on X11: the child's native window is marked transient for
// its parent's, so that the window manager keeps it above the parent and
// moves it with it.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Nothing when either component has no native peer.
void AssociateWithParent(juce::Component *child, juce::Component *parent);
// Nothing when the child has no native peer or no parent window.
void DisassociateFromParent(juce::Component *child);
// Raises the component's window above the others, which the toolkit leaves
// to a window manager: floating windows stay on top without one as well.
void RaiseAboveOthers(juce::Component *window);
// Without a compositing manager a window's transparent parts show whatever
// its buffer holds (black): the window is cut to the points `inside` holds
// (in its own coordinates) instead, so that what lies under the rest shows.
// Nothing with a compositor or before the window has a native peer.
void ShapeWindowWithoutCompositor(juce::Component *window, const std::function<bool(float, float)> &inside);
// The same, cut to the pixels that the path (in the window's coordinates),
// filled and its outline stroked that thick, covers nearly wholly: a pixel
// on its edge is drawn blended with the black behind it.
void ShapeWindowWithoutCompositor(juce::Component *window, const juce::Path &area, float outline);
// Gives the component's window the display's input focus now, once it is
// mapped (nothing before): the toolkit's own request carries the time of the
// window's last input, which the server ignores when the focus moved later.
void FocusWindowNow(juce::Component *window);
// Starts, once, the watch over events the toolkit has read from the display
// but not yet handled (see x11_display.cpp); nothing without a display.
void WatchQueuedDisplayEvents();
// Whether a compositing manager runs on the display's screen: without one,
// the transparent parts of a window show whatever its buffer holds rather
// than the windows under it. False without a display.
bool windows_hascompositor();
