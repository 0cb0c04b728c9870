// What a text editor window shows: the toolkit's code editor over the
// editor object's document, coloured by a tokeniser chosen from the owner's
// syntax name (plain text when none fits).
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include "ui/windows/toolkit_eventcontext.h"

#include <functional>
#include <memory>

class JedComponent : public kiv::EventContextBracket<juce::Component>
{
  public:
    // The document belongs to the editor object and outlives the component.
    JedComponent(juce::CodeDocument &doc, const juce::String &syntax);
    ~JedComponent() override;

    // The tokeniser for a syntax name, or null for plain text.
    static std::unique_ptr<juce::CodeTokeniser> tokeniserFor(const juce::String &syntax);

    juce::CodeEditorComponent &editor();

    // The save shortcut (Ctrl+S) and the paste of the editor, handed to the
    // editor object.
    std::function<void()> onSave;
    std::function<juce::String(const juce::String &)> transformPaste;

    void resized() override;

  private:
    class Editor;
    std::unique_ptr<juce::CodeTokeniser> m_tokeniser;
    std::unique_ptr<Editor> m_editor;
};
