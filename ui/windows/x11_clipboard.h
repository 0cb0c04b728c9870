// Images on the desktop's clipboard, read through the X selections, which
// the toolkit reads only as text: the clipboard's owner is asked what it
// offers ("TARGETS") and then for an encoded image in a type the drawing
// layer reads (PNG first, then JPEG, GIF), large ones in increments.
// Main thread only.
#pragma once

#include <juce_core/juce_core.h>

// True when the clipboard offers an image; then, when `bytes` is given, its
// encoded file is read into it (false when the owner fails to hand it over
// within a second). A clipboard of this program (the toolkit's, which holds
// text) offers none, and without a display there is none.
bool x11_clipboard_image(juce::MemoryBlock *bytes);
