/*
 * Fills the component with a code editor and routes save and paste through optional callbacks. The
 * nested Editor reads them from its owner at each key or paste, so they may be set or replaced
 * after construction; while one is empty, the toolkit's own handling applies.
 */
#include "ui/windows/JedComponent.h"

class JedComponent::Editor : public kiv::EventContextBracket<juce::CodeEditorComponent>
{
  public:
    Editor(JedComponent &owner, juce::CodeDocument &doc, juce::CodeTokeniser *tokeniser)
        : EventContextBracket<juce::CodeEditorComponent>(doc, tokeniser), m_owner(owner)
    {
    }

    bool pasteFromClipboard() override
    {
        if (!m_owner.transformPaste)
            return juce::CodeEditorComponent::pasteFromClipboard();
        const juce::String clip = juce::SystemClipboard::getTextFromClipboard();
        if (clip.isNotEmpty())
            insertTextAtCaret(m_owner.transformPaste(clip));
        // An empty clipboard also counts as handled, though nothing is inserted and transformPaste
        // is not called.
        return true;
    }

    bool keyPressed(const juce::KeyPress &key) override
    {
        // Ctrl stands for Command on Linux.
        if (key == juce::KeyPress('s', juce::ModifierKeys::commandModifier, 0) && m_owner.onSave) {
            // This path returns before the bracket's own keyPressed, so the callback needs a
            // keyboard context opened here.
            kiv::ScopedEventContext ctx(kiv::ecKeyboard, kiv::eventcontext_object_of(this));
            m_owner.onSave();
            return true;
        }
        return EventContextBracket<juce::CodeEditorComponent>::keyPressed(key);
    }

  private:
    JedComponent &m_owner;
};

std::unique_ptr<juce::CodeTokeniser> JedComponent::tokeniserFor(const juce::String &syntax)
{
    const juce::String s = syntax.toLowerCase();
    if (s == "js" || s == "javascript" || s == "c" || s == "cpp" || s == "c++" || s == "glsl" || s == "java")
        return std::make_unique<juce::CPlusPlusCodeTokeniser>();
    if (s == "lua")
        return std::make_unique<juce::LuaTokeniser>();
    if (s == "xml" || s == "html" || s == "svg")
        return std::make_unique<juce::XmlTokeniser>();
    return nullptr;
}

// m_tokeniser is declared before m_editor, so it exists when the editor takes its raw pointer and
// is destroyed only after the editor.
JedComponent::JedComponent(juce::CodeDocument &doc, const juce::String &syntax)
    : m_tokeniser(tokeniserFor(syntax)), m_editor(std::make_unique<Editor>(*this, doc, m_tokeniser.get()))
{
    m_editor->setFont(juce::Font(juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain));
    m_editor->setLineNumbersShown(false);
    addAndMakeVisible(*m_editor);
}

// Defined here, where Editor is a complete type, because unique_ptr cannot delete an incomplete
// one.
JedComponent::~JedComponent() = default;

juce::CodeEditorComponent &JedComponent::editor()
{
    return *m_editor;
}

void JedComponent::resized()
{
    m_editor->setBounds(getLocalBounds());
}
