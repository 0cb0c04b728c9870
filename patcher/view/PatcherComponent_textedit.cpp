// Which box of a window's canvases has its text edited: only one at a time.
#include "patcher/view/PatcherComponent.h"

#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatchlineComponent.h"

void PatcherComponent::setCurrentEditBox(BoxComponent *component)
{
    editBox = component;
}

void PatcherComponent::beginEditBox(t_object *, const char *) {}
void PatcherComponent::setEditBoxHighlightedRegion(long, long) {}
void PatcherComponent::setEditBoxCaretPosition(long) {}
BoxComponent *PatcherComponent::endEditBox()
{
    return nullptr;
}
