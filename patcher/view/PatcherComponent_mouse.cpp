// The canvas's own mouse where no box takes the event: empty canvas and
// patch cords, the double click, dropping items and files, and the hints
// of a locked view.
#include "patcher/view/PatcherComponent.h"

#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatchlineComponent.h"

void PatcherComponent::beginMouseDown(const juce::MouseEvent &, juce::Component *) {}
bool PatcherComponent::insideMouseDownForEvent(const juce::MouseEvent &) const
{
    return false;
}
void PatcherComponent::grabCanvasKeyboardFocus() {}
void PatcherComponent::setCurrentUseBox(BoxComponent *) {}
void PatcherComponent::setLearningFocusBox(BoxComponent *, bool) {}
void PatcherComponent::freeInspectorButtonIfSafe() {}
