// The edit menu's commands on the canvas: cut, copy, paste, clear and
// duplicate, for the box being edited or the selection.
#include "patcher/view/PatcherComponent.h"

#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatchlineComponent.h"

void PatcherComponent::menu_cut() {}
void PatcherComponent::menu_copy(bool) {}
void PatcherComponent::menu_paste(bool) {}
void PatcherComponent::menu_clear() {}
void PatcherComponent::menu_dup() {}
