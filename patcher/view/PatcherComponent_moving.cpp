// Moving and resizing boxes while the user drags them, and resizing the
// patcher's open rectangle by its edge: each gesture one undoable step.
#include "patcher/view/PatcherComponent.h"

#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatchlineComponent.h"

void PatcherComponent::beginMoveSelectedBoxes(bool) {}
void PatcherComponent::beginMoveBoxes(long, t_atom *, t_symbol *, bool) {}
void PatcherComponent::moveBoxes(double, double) {}
void PatcherComponent::endMoveBoxes() {}
void PatcherComponent::beginSizeSelectedBoxes(bool, int) {}
void PatcherComponent::beginSizeBoxes(long, t_atom *, bool, int) {}
void PatcherComponent::sizeBoxes(double, double) {}
void PatcherComponent::constrainAspectRatio(int, double &, double &, double &, double &, const t_rect &) {}
void PatcherComponent::endSizeBoxes() {}
void PatcherComponent::finishMoveOrSizeObjects() {}
long PatcherComponent::getCurrentBoxes(long *count, t_atom **atoms)
{
    if (count)
        *count = 0;
    if (atoms)
        *atoms = nullptr;
    return 0;
}
void PatcherComponent::getEffectiveSnapSettings(bool &grid, bool &objects)
{
    grid = objects = false;
}
void PatcherComponent::updateDragoverFeedback(bool) {}
void PatcherComponent::addDragoverFeedbackBadge(BoxComponent *, t_object *) {}
void PatcherComponent::deleteAllDragoverFeedbackBadges() {}
bool PatcherComponent::canSizeOpenRect(const juce::MouseEvent &, bool &width, bool &height, bool &device)
{
    width = height = device = false;
    return false;
}
