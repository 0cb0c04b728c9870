/*
 * Holds the one model pointer and sends the change message after setting it, so a listener that
 * reads it back gets the new model.
 */
#include "ui/windows/menubar_hook.h"

namespace kiv
{

namespace
{
juce::MenuBarModel *s_model = nullptr;
}

juce::ChangeBroadcaster &menuBarModelChanges()
{
    static juce::ChangeBroadcaster s_changes;
    return s_changes;
}

void setMenuBarModel(juce::MenuBarModel *model)
{
    if (s_model == model)
        return;
    s_model = model;
    menuBarModelChanges().sendSynchronousChangeMessage();
}

juce::MenuBarModel *menuBarModel()
{
    return s_model;
}

} // namespace kiv
