// What the canvas uses of the circular menu around a box: where its button
// sits on a box and how the button looks. The menu itself is not built:
// showing it does nothing yet.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv.h"

class BoxComponent;
class PatcherComponent;

namespace PostCircularMenu
{
// Whether the event (of any component) lies over the spot of the box where
// the inspector button shows.
bool isPointOverButton(BoxComponent *box, const juce::MouseEvent &event);
// The round button: a ring and a dot inside a square of `size` pixels,
// `inset` from the origin.
void paintLogoCircle(juce::Graphics &g, float inset, float size, bool mouseOver, bool pressed);
// Seam: the circular modify menu around a box and the menu of one inlet;
// none until the menu exists.
void show(BoxComponent *box, PatcherComponent *canvas);
void showInletMenu(BoxComponent *component, t_object *box, long inlet);
} // namespace PostCircularMenu
