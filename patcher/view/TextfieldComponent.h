// The text of a box on the canvas. While the box is not edited the
// component draws the text field's text; while it is, it owns a toolkit
// text editor over the text area whose changes reach the box at once (and,
// for boxes edited in an unlocked patcher, become one undoable text entry
// of the patcher's editing controller when the edit ends).
#pragma once

#include "patcher/frame/TextfieldCompletion.h"
#include "patcher/view/ZoomController.h"

#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class BoxComponent;
class TextfieldComponent;

// The editor inside a box being edited. Every key passes the box's key
// filter first; Return and Tab end the edit unless the text field wants
// them typed.
class TextfieldTextEditor : public juce::TextEditor
{
  public:
    TextfieldTextEditor(BoxComponent &box, TextfieldComponent &field);

    bool keyPressed(const juce::KeyPress &key) override;
    // Text that arrives from a keyboard event without passing through the
    // key handling (an input method's) is fed key by key, so that the box
    // and its completion see every character.
    void insertTextAtCaret(const juce::String &text) override;
    void mouseEnter(const juce::MouseEvent &event) override;
    void mouseDown(const juce::MouseEvent &event) override;
    // The run of letters and digits around the index.
    juce::String getWordAtIndex(int index) const;

    // Runs an operation of the editor as typing from inside its own key
    // handling (the edit commands cut, copy and paste).
    template <class Fn> void direct(Fn &&fn)
    {
        ++insertDepth;
        fn();
        --insertDepth;
    }

    BoxComponent &boxComponent;
    TextfieldComponent &textfieldComponent;
    int insertDepth = 0;
};

class TextfieldComponent : public ZoomableComponent, public juce::TextEditor::Listener
{
  public:
    explicit TextfieldComponent(BoxComponent &box);
    ~TextfieldComponent() override;

    using ZoomableComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    void textEditorTextChanged(juce::TextEditor &) override {}
    void textEditorReturnKeyPressed(juce::TextEditor &) override;
    void textEditorEscapeKeyPressed(juce::TextEditor &) override {}
    void textEditorFocusLost(juce::TextEditor &) override;
    virtual void textEditorSelectionChanged(juce::TextEditor &);

    void mouseDown(const juce::MouseEvent &event) override;
    void mouseDrag(const juce::MouseEvent &event) override;
    void mouseUp(const juce::MouseEvent &event) override;
    void resized() override;

    // Starts editing, typing the key that started it (unless Return).
    void beginEdit(const juce::KeyPress *key);
    // Ends editing: the text is entered into the box, through the editing
    // controller when the box is edited in an unlocked patcher. The box,
    // and with it this component, may be gone afterwards.
    void endEdit();
    // A text setting of the box changed.
    void somethingChanged();
    void editorKeyPressed(const juce::KeyPress &key);
    void editorMouseDown();
    // The completion pop-up of object names (see TextfieldCompletion.h):
    // asked to complete a ready text, and handed the keys it takes.
    void showAutocompletion();
    bool handleSpaceBar();
    bool handleUpOrDownArrowKey(const juce::KeyPress &key);
    bool handleTabKey(const juce::KeyPress &key);
    TextfieldCompletion *getCompletion() const { return completion.get(); }
    bool canCutOrCopy() const;
    void updateMouseInterception();

    // A box that is not being edited has no text field component: it draws
    // its text itself, as the component would, at the component's place.
    static void paintInBox(BoxComponent &box, juce::Graphics &g, const juce::AffineTransform &transform);

    TextfieldTextEditor *getEditor() const { return editor.get(); }
    t_object *getTextfield() const { return textfield; }
    // The editor's text changed: to the box at once.
    void textEditorTextChangedSync();
    // A long text is laid out without wrapping (with that many characters
    // about to come).
    void updateWordWrap(int coming = 0);

    BoxComponent &boxComponent;
    // Set by the box component: the edit's end goes through the editing
    // controller.
    bool throughController = false;

  private:
    struct TextSource;
    void createTextEditor();
    void initTextEditor();
    void initTextEditorParams();
    void initTextEditorFont();
    void initTextEditorColors();
    static t_jrgba textColourOf(BoxComponent &box, t_object *textfield);
    static void textRectOf(BoxComponent &box, double &x, double &y, double &width, double &height);
    // The text in the text area of w by h canvas units at the context's origin.
    static void paintText(BoxComponent &box, t_object *textfield, juce::Graphics &g,
                          const juce::AffineTransform &transform, double w, double h);
    void updateTextEditorText(bool forView);
    void destroyTextEditor();

    std::unique_ptr<TextfieldTextEditor> editor;
    // Made on the editor's first key, gone with the editor.
    std::unique_ptr<TextfieldCompletion> completion;
    t_object *textfield = nullptr;
    bool initialising = false;
    bool textChanged = false;
    bool clickStartedEdit = false;
    bool fontApplied = false;
    bool editorWraps = false;
    // The editor's text value, told synchronously of every change.
    juce::Value textValue;
};
