// The plug-in wrapper's editor window and its editor view object.
#pragma once

#include "kiv.h"

namespace juce
{
class AudioProcessorEditor;
class Viewport;
} // namespace juce

// The window's methods ("openeditor", "closeeditor", "getcomponent",
// "geteditor", "notifyclose", "canclose", "close") and the attribute
// "windowrect" of the wrapper's class.
void jpluginwrapper_editor_addmethods(t_kivclass *c);
// Closes the wrapper's editor window, as "closeeditor" does (the wrapper
// calls it before its instance goes).
void jpluginwrapper_closeeditor_now(t_object *wrapper);
// A new view object of class "jpluginwrapper_editorview" whose viewport owns
// the editor; freed with object_free.
t_object *jpluginwrapper_editorview_new(juce::AudioProcessorEditor *editor);
// Its viewport, or null for another object.
juce::Viewport *jpluginwrapper_editorview_viewport(t_object *view);
