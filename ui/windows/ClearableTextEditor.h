// A search field: a toolkit text editor with an optional clear button at
// its right and a magnifying glass at its left. Its listeners hear return,
// escape, focus loss and text changes of the editor, a click on the clear
// button and a choice from its search menu.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class ClearableTextEditor;

class ClearableTextEditorListener
{
  public:
    virtual ~ClearableTextEditorListener() = default;
    virtual void textChanged(ClearableTextEditor &) {}
    virtual void returnKeyPressed(ClearableTextEditor &) {}
    virtual void escapeKeyPressed(ClearableTextEditor &) {}
    virtual void focusLost(ClearableTextEditor &) {}
    virtual void clearButtonClicked(ClearableTextEditor &) {}
    virtual void searchMenuItemChosen(ClearableTextEditor &, int) {}
};

class ClearableTextEditor : public juce::Component, private juce::TextEditor::Listener
{
  public:
    // With hasClearButton the clear button shows while there is text.
    explicit ClearableTextEditor(bool hasClearButton = true);
    ~ClearableTextEditor() override;

    juce::TextEditor &getEditor() { return editor_; }
    void setMargins(int left, int top);
    void setEmptyText(const juce::String &text);
    void setTextColour(juce::Colour c);
    void setEmptyTextColour(juce::Colour c);
    void setHighlightBackgroundColour(juce::Colour c);
    void setBackgroundColour(juce::Colour c);
    void setMagnifyingGlassColour(juce::Colour c);
    void setHasClearButton(bool on);
    void setHasMagnifyingGlass(bool on);
    bool hasClearButton() const { return hasClear_; }
    bool hasMagnifyingGlass() const { return hasGlass_; }
    // Whether the clear button is showing now (there is text to clear).
    bool isClearButtonShowing() const { return clear_.isVisible(); }
    // Clears the text as the clear button does.
    void clear();

    void addClearableTextEditorListener(ClearableTextEditorListener *l);
    void removeClearableTextEditorListener(ClearableTextEditorListener *l);

    void paint(juce::Graphics &g) override;
    void resized() override;

  private:
    void textEditorTextChanged(juce::TextEditor &) override;
    void textEditorReturnKeyPressed(juce::TextEditor &) override;
    void textEditorEscapeKeyPressed(juce::TextEditor &) override;
    void textEditorFocusLost(juce::TextEditor &) override;
    void updateClearButton();
    // Calls each listener still registered when its turn comes.
    template <class F> void tell(F f);

    juce::TextEditor editor_;
    // A small round button with a cross.
    class ClearButton : public juce::Button
    {
      public:
        ClearButton() : juce::Button("clear") {}
        juce::Colour colour{juce::Colours::grey};

      private:
        void paintButton(juce::Graphics &g, bool over, bool down) override;
    };
    ClearButton clear_;
    std::vector<ClearableTextEditorListener *> listeners_;
    juce::Colour glassColour_{juce::Colours::grey};
    juce::Colour background_{juce::Colours::white};
    bool hasClear_;
    bool hasGlass_ = false;
    int marginLeft_ = 0, marginTop_ = 0;
};
