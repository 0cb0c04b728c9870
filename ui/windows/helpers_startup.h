// The start-up of the windows layer's helpers (panels, drags, the box text
// field): what they register with the patcher model's start-up and the
// kernel and model seams they fill (the model's drag description and its
// templates menu among them). Called before the patcher model starts.
#pragma once

struct t_jdrag_services;
struct t_templates_menu_services;

namespace kiv
{

void windowsHelpersStartup();

// The model's view of a drag description (jdrag.cpp) and the menu layer's
// folder enumeration for the templates menu (menu_enumerate.cpp).
const t_jdrag_services *patcherDragServices();
const t_templates_menu_services *templatesMenuServices();

} // namespace kiv
