// The window objects' side that speaks toolkit types: the toolkit window of
// a window object and back, and the window questions the menus and tool
// windows ask of toolkit windows.
#pragma once

#include "ui/windows/KivTopLevelWindow.h"

#include "kiv.h"

// The toolkit window of a window object; null without a display or for an
// object that is not a window object.
kiv::KivTopLevelWindow *jwind_getwindow(t_object *window);
// The window object of a toolkit window, or null.
t_object *jwind_fromwindow(const juce::TopLevelWindow *w);
// The title shown (kept without a display too).
void jwind_settitle(t_object *window, const juce::String &title);
juce::String jwind_gettitle(t_object *window);

// Brings the shown window forward and raises it on the display above the
// program's other windows (floating ones stay above it): the toolkit only
// asks a window manager, which may ignore it or be absent.
void jwind_raise(t_object *window);

bool jwind_isactivenonfloatingwindow(juce::TopLevelWindow *w);
bool jwind_isfloating(juce::TopLevelWindow *w);

// Deletes every toolkit window; the window objects stay, without windows.
void jwind_deletewindows();

// What the program does once a user's close leaves no window shown (the
// started program quits, as a desktop program without windows does);
// nothing when unset. It runs after the close, and only if still no window
// shows then.
void jwind_setlastwindowclosed(void (*fn)(void));
