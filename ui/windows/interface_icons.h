// The SVG icons of the interface definition's commands and menus.
#pragma once

#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The icon file of that name, found on the search path or else among the
// program's own icons beside its interface definition ("interfaces/icons"),
// as a new drawable; null when there is none or it is no SVG.
std::unique_ptr<juce::Drawable> interface_icon_drawable(t_symbol *name);
