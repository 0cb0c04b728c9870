// The start-up of the windows layer's helpers (panels, drags, the box text
// field): what they register with the patcher model's start-up and the
// kernel and model seams they fill (the model's drag description and its
// templates menu among them). Called before the patcher model starts.
#pragma once

#include "kiv_jdrag.h"

struct t_jdrag_services;
struct t_templates_menu_services;
struct t_patcher_drag_services;

namespace kiv
{

void windowsHelpersStartup();

// The model's view of a drag description (jdrag.cpp) and the menu layer's
// folder enumeration for the templates menu (menu_enumerate.cpp).
const t_jdrag_services *patcherDragServices();
const t_templates_menu_services *templatesMenuServices();

// The box under the pointer that took a drag (the canvas sets it while the
// pointer is over that box, null elsewhere); a first box made by the drop
// goes above it.
void setDragTargetBox(t_jdrag *drag, t_object *box);
t_object *dragTargetBox(t_jdrag *drag);
// What a box offers a drag over it and how its drop runs (box_drop.cpp).
const t_patcher_drag_services *boxDragServices();

} // namespace kiv
