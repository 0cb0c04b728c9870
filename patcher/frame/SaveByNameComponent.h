// The save-by-name overlay: a strip at the bottom of a patcher window's
// frame, beside the toolbar button that started it, where the user types
// the name to save something under. Everything particular to what is saved
// comes from an owner object through these messages (all A_CANT):
//   getcount (long *out)         how many things; from 2 on a link follows
//   gettext (t_symbol **out)     the proposed name
//   getcmd (t_symbol **out)      the command whose toolbar item it sits by
//   savebynamedescriptionstring () -> t_symbol *   shown while typing
//   savebynamesuccessstring () -> t_symbol *       shown after a save
//   savebynamereturnkey (t_symbol *name)           save under this name
//   savebynamefocuslost (t_symbol *name)           the editor lost the focus
//   editclicked ()               the link was clicked
//   disappeartime (t_atom_long ms)                 when it was dismissed
//   cleanup ()                   done with the owner: it frees itself
#pragma once

#include "kiv.h"

#include "ui/windows/ClearableTextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherFrameComponent;

// A hyperlink-looking button that opens nothing: only its listeners hear
// the click.
class UnderlinedButton : public juce::HyperlinkButton
{
  public:
    explicit UnderlinedButton(const juce::String &text) : juce::HyperlinkButton(text, juce::URL()) {}
    void clicked() override {}
};

class SaveByNameComponent : public juce::Component,
                            private ClearableTextEditorListener,
                            private juce::Button::Listener,
                            private juce::ComponentListener,
                            private juce::Timer
{
  public:
    explicit SaveByNameComponent(PatcherFrameComponent &frame);
    ~SaveByNameComponent() override;

    // Takes the owner (asking it for its count) and shows the overlay with
    // the proposed name selected in the focused editor.
    void activate(t_object *owner);

    // Return in the editor: the name is saved.
    void returnPressed();
    // The editor lost the focus (or Escape): unless already saved, cancelled.
    void editorFocusLost();
    // The display time ran out: it fades unless the pointer rests on it.
    void displayTimeOver();
    // Gives the editor the keys, asking again up to `tries` times while the
    // window has not got them back.
    void claimFocus(int tries);

    // What the overlay says now: the owner's description while typing, the
    // success text or "Save cancelled" once dismissed.
    juce::String getPhaseText() const;
    bool isDone() const { return done; }
    bool isCancelled() const { return cancelled; }
    bool isExpired() const { return expired; }
    t_object *getOwner() const { return owner; }
    // The time it stays after a dismissal: 1 s cancelled, 3 s saved.
    int getDisplayMilliseconds() const { return cancelled ? 1000 : 3000; }
    ClearableTextEditor &getEditor() { return editor; }
    UnderlinedButton &getLink() { return link; }
    // For a pointer that rests or not (the stories move the real one).
    void setHovered(bool on);

    void layout();
    void paint(juce::Graphics &g) override;
    void resized() override;
    void mouseEnter(const juce::MouseEvent &) override { setHovered(true); }
    void mouseExit(const juce::MouseEvent &) override;

    static constexpr int k_width = 310, k_textMargin = 18;

  private:
    void returnKeyPressed(ClearableTextEditor &) override { returnPressed(); }
    void escapeKeyPressed(ClearableTextEditor &) override { editorFocusLost(); }
    void focusLost(ClearableTextEditor &) override { editorFocusLost(); }
    void buttonClicked(juce::Button *) override;
    void componentMovedOrResized(juce::Component &, bool, bool) override { layout(); }
    void timerCallback() override;
    void dismiss();
    void fade();
    t_symbol *typedName();

    PatcherFrameComponent &frame;
    ClearableTextEditor editor;
    UnderlinedButton link;
    t_object *owner = nullptr;
    long count = 1;
    bool done = false, returned = false, cancelled = false, expired = false, hovered = false, failed = false;
    bool listening = false;
};
