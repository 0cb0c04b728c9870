// Making patch cords from a port, moving a cord's end to another port,
// and the clicks and segment drags on existing cords.
#include "patcher/view/PatcherComponent.h"

#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatchlineComponent.h"

void PatcherComponent::abandonPendingLine(bool)
{
    pendingLines.clear();
}


t_object *PatcherComponent::startConnecting(BoxComponent *, long, bool)
{
    return nullptr;
}

void PatcherComponent::insertPendingLineEndpoint(t_object *, juce::Point<int>) {}
void PatcherComponent::updatePendingLinesEndpoint(juce::Point<int>) {}
void PatcherComponent::updateHighlightedInletOrOutlet(double, double) {}
bool PatcherComponent::getMouseDragLine(juce::Line<float> &)
{
    return false;
}
void PatcherComponent::finishPendingLine(const juce::MouseEvent &) {}
void PatcherComponent::handleDragConnection(const juce::MouseEvent &) {}
PatchlineComponent *PatcherComponent::getPatchLineForMouseEvent(const juce::MouseEvent &, int &segment)
{
    segment = -1;
    return nullptr;
}
void PatcherComponent::handleClickOnPatchline(const juce::MouseEvent &, PatchlineComponent *, int) {}
void PatcherComponent::handleDragPatchline(const juce::MouseEvent &) {}
void PatcherComponent::lockedLineEditMouseMove(const juce::MouseEvent &) {}
void PatcherComponent::lineContextualMenu(const juce::MouseEvent &) {}
void PatcherComponent::addMousePositionToHistory(const juce::MouseEvent &) {}
