// The find bar: a search field, "Select All", "Prev" and "Next", two result
// labels and "Done". It searches nothing itself: each user action becomes a
// message to its find master (a patcher view or a text editor object),
// which writes back the text, the flags, the result texts and whether the
// buttons are enabled.
#pragma once

#include "kiv.h"
#include "ui/windows/ClearableTextEditor.h"
#include "ui/windows/CloseButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

class FindComponent;

class FindComponentLabel : public juce::Label
{
  public:
    FindComponentLabel(FindComponent &owner, const juce::String &name);
    void mouseDown(const juce::MouseEvent &e) override;
    // Text width plus the label's height plus 6.
    void changeWidthToFitText();

  private:
    FindComponent &owner_;
};

class FindComponent : public juce::Component,
                      public juce::TextEditor::Listener,
                      public juce::Button::Listener,
                      public ClearableTextEditorListener
{
  public:
    // The patcher frame shows "Select All", the text editor's frame not.
    explicit FindComponent(bool selectAllVisible);
    ~FindComponent() override;

    void setFindMaster(t_object *master) { master_ = master; }
    t_object *getFindMaster() const { return master_; }
    void setSelectAllVisible(bool visible);
    void activateFind(bool activate);
    juce::String getFindText() const;
    // Sends no change of text to the master.
    void setFindText(const juce::String &text);
    unsigned getFindFlags() const { return flags_; }
    void setFindFlags(unsigned flags) { flags_ = flags; }
    void setFindResult1Text(const juce::String &text);
    void setFindResult2Text(const juce::String &text);
    void setFindEnablement(bool enabled);

    // A label reports its click here.
    void labelClicked(FindComponentLabel &label);

    virtual void textEditorEscapeKeyPressed(juce::TextEditor &) override;
    virtual void textEditorFocusLost(juce::TextEditor &) override;
    virtual void textEditorReturnKeyPressed(juce::TextEditor &) override;
    virtual void textEditorTextChanged(juce::TextEditor &) override;
    virtual void buttonClicked(juce::Button *b) override;

    void paint(juce::Graphics &g) override;
    void resized() override;

    // The parts, for the frame and for tests.
    ClearableTextEditor &getSearchField() { return field_; }
    juce::HyperlinkButton &getSelectAllButton() { return selectAll_; }
    juce::HyperlinkButton &getPrevButton() { return prev_; }
    juce::HyperlinkButton &getNextButton() { return next_; }
    CloseButton &getDoneButton() { return done_; }
    FindComponentLabel &getResult1Label() { return result1_; }
    FindComponentLabel &getResult2Label() { return result2_; }
    // The search field's width for a free space, as the layout gives it.
    static int searchFieldWidth(int freeSpace);

  private:
    // The search field's own listener interface: its editor's events.
    void textChanged(ClearableTextEditor &) override;
    void returnKeyPressed(ClearableTextEditor &) override;
    void escapeKeyPressed(ClearableTextEditor &) override;
    void focusLost(ClearableTextEditor &) override;
    void send(const char *message);

    t_object *master_ = nullptr;
    ClearableTextEditor field_;
    juce::HyperlinkButton selectAll_, prev_, next_;
    CloseButton done_;
    FindComponentLabel result1_, result2_;
    unsigned flags_ = 0xffff;
    bool selectAllVisible_;
};
