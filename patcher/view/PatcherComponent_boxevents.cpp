// What a mouse event or a key over a box means: operating the box, or
// editing (selecting, moving, connecting, sizing, starting text editing);
// and the keys of the canvas.
#include "patcher/view/PatcherComponent.h"

#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatchlineComponent.h"
#include "ui/windows/has_display.h"

void PatcherComponent::endPressOn(BoxComponent *c)
{
    // A press can only be in progress where the toolkit delivered mouse
    // events, so its desktop exists then.
    if (!kiv::desktopExists()) {
        endPress(c);
        return;
    }
    auto &desktop = juce::Desktop::getInstance();
    juce::MouseInputSource source = desktop.getMainMouseSource();
    if (pressSourceType != 0)
        if (auto *s = desktop.getMouseSource(pressSourceIndex); s && s->isDragging())
            source = *s;
    const auto at = pressPosition.toFloat();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent up(source, at, pressModifiers, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, c, c, now, at, now, 1, false);
    mouseUp(up, c);
}

bool PatcherComponent::mouseUp(const juce::MouseEvent &, BoxComponent *component)
{
    endPress(component);
    return getLocked();
}

void PatcherComponent::endPress(BoxComponent *component)
{
    if (pressedComponent.getComponent() == component) {
        pressedComponent = nullptr;
        pressInProgress = false;
        dragInProgress = false;
        pressSourceIndex = -1;
        pressSourceType = 0;
    }
    currentBoxes.clear();
    boundsUpdateSuspended = false;
}


bool PatcherComponent::mouseDown(const juce::MouseEvent &, BoxComponent *, long, long, bool, bool)
{
    return getLocked();
}
bool PatcherComponent::mouseDrag(const juce::MouseEvent &, BoxComponent *)
{
    return getLocked();
}
bool PatcherComponent::mouseMove(const juce::MouseEvent &, BoxComponent *)
{
    return getLocked();
}
bool PatcherComponent::mouseEnter(const juce::MouseEvent &, BoxComponent *)
{
    return getLocked();
}
bool PatcherComponent::mouseExit(const juce::MouseEvent &, BoxComponent *)
{
    return getLocked();
}
bool PatcherComponent::mouseDoubleClick(const juce::MouseEvent &, BoxComponent *)
{
    return getLocked();
}
bool PatcherComponent::mouseWheelMoveOverBox(const juce::MouseEvent &, const juce::MouseWheelDetails &, BoxComponent *)
{
    return getLocked();
}
bool PatcherComponent::keyPressed(const juce::KeyPress &, BoxComponent *)
{
    return getLocked();
}
bool PatcherComponent::focusGained(FocusChangeType, BoxComponent *)
{
    return getLocked();
}
BoxComponent *PatcherComponent::getFocusedChildBoxComponent()
{
    return nullptr;
}
PatcherComponent *PatcherComponent::getTopLevelPatcherComponent()
{
    return this;
}
void PatcherComponent::showCircleMenuFor(BoxComponent *) {}
