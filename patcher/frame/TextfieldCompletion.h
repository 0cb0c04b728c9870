// What a box's text editor asks of the completion pop-up that the editing
// aids show under it while the user types. The editing aids install the
// maker at start-up; without it no box has a pop-up and no key is taken.
// The slot lives with the editing aids, which the box's editor in the
// patcher view reads.
#pragma once

#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class TextfieldCompletion
{
  public:
    virtual ~TextfieldCompletion() = default;
    // Recomputes the proposals for the editor's text and caret.
    virtual void tryToComplete(bool autofill) = 0;
    // Every key the editor handled; Up, Down and Tab while the list shows.
    virtual void notifyKeyPressed(const juce::KeyPress &key) = 0;
    // After every text change: the pop-up follows the editor's height.
    virtual void notifyTextChanged() = 0;
    // The space bar while the pop-up is on screen; false: the space is
    // still typed.
    virtual bool handleSpaceBar() = 0;
    virtual bool listBoxVisible() const = 0;
    virtual bool isOnScreen() const = 0;
    // A click in the pop-up takes the display's focus from the editor for a
    // moment: the edit goes on.
    virtual bool containsScreenPoint(juce::Point<int> p) const = 0;
};

// Makes the pop-up of a box (the model's box whose text is typed) for its
// editor and completion object; the bottom margin is the box text's.
using TextfieldCompletionMaker = std::unique_ptr<TextfieldCompletion> (*)(t_object *box, juce::TextEditor &editor,
                                                                          t_object *completion, int bottomMargin);
void textfieldcompletion_setmaker(TextfieldCompletionMaker maker);
TextfieldCompletionMaker textfieldcompletion_getmaker();
