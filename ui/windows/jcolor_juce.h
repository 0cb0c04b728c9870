// An interface colour of the current colour theme as a toolkit colour.
#pragma once

#include "kiv.h"

#include <juce_graphics/juce_graphics.h>

// Writes the colour named in the interface colour table (each channel
// times 255, truncated; alpha kept); leaves it untouched when no colour has
// that name.
KIV_API void jcolor_getjucecolor(t_symbol *name, juce::Colour *colour);
