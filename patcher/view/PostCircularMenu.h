// The action menu of a box (opened from the round button at its left edge)
// and the menu of one of its inlets: both are built from the interface
// definition's menus "modifymenu" and "boxinletmenu", with entries that the
// patcher view enumerates for the box when the menu opens.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv.h"

class BoxComponent;
class PatcherComponent;

namespace PostCircularMenu
{
// Whether the event (of any component) lies over the spot at the box's left
// edge where its round button sits. Boxes lower than 8 have none.
bool isPointOverButton(BoxComponent *box, const juce::MouseEvent &event);
// The round button: a circle of `diameter` pixels whose square starts at
// (position, position), with a triangle pointing right inside it.
void paintLogoCircle(juce::Graphics &g, float position, float diameter, bool hovered, bool pressed);
// Selects the box alone, shows its action menu and acts on the choice.
void show(BoxComponent *box, PatcherComponent *canvas);
// The menu above the box for one inlet (which inlet is not told apart).
void showInletMenu(BoxComponent *component, t_object *box, long inlet);
// The box's context menu (a pop-up click on it in an unlocked view) at the
// mouse, acting on the choice.
void showContextMenu(BoxComponent *component, PatcherComponent *canvas);

// What the menus send and how their item ids are made; exposed for the
// view's suites.
constexpr long k_enumbit = 0x40000000;
constexpr long k_inletfirstline = 500;
// Ids of the items of the box's class and of the patcher it holds: the bit
// and the item's number counted from 1.
constexpr long k_classbit = 0x20000000;
constexpr long k_holderbit = 0x10000000;
// The four atoms a choice sends (three when the command left no data).
long choiceatoms(long index, t_symbol *text, t_object *box, t_object *data, t_atom *out);
} // namespace PostCircularMenu
