// Seam: the clue window, where the canvas's aids write what the pointer is
// over. Until it exists the last hint written is kept here, a title and a
// text, and clearing empties both.
#pragma once

#include <juce_core/juce_core.h>

void canvasclue_write(const juce::String &title, const juce::String &text);
void canvasclue_clear();
const juce::String &canvasclue_title();
const juce::String &canvasclue_text();
