// The drop-target part of a component: toolkit drags that carry a drag
// description, files and texts dropped from other programs. The component
// names the object that hears the drag (getDragReceiver) and the view it
// happens in (getDragReference); that object answers the drag protocol:
// "acceptsdrag" (drag, view) adds its drop actions and answers nonzero to
// take the drag, "dragenter", "dragmove" (drag, view, out flag), "dragexit"
// (drag, view), "dragdrop" (drag, view, x, y); files go to
// "isinterestedinfiledrag" and "dropfiles" (view, point, count, atoms).
// Files are only offered and dropped: the receiver's "dragenter" and
// "dragexit" belong to drag descriptions and take other arguments.
#pragma once

#include "kiv_jdrag.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DragRecipient : public juce::DragAndDropTarget,
                      public juce::FileDragAndDropTarget,
                      public juce::TextDragAndDropTarget
{
  public:
    explicit DragRecipient(juce::Component &component);
    ~DragRecipient() override = default;

    // The object that hears the drag and the view it happens in; null: no
    // receiver, every drag is refused.
    virtual t_object *getDragReceiver() { return nullptr; }
    virtual t_object *getDragReference() { return nullptr; }

    // The drag description a toolkit drag carries, or null.
    static t_jdrag *getDrag(const juce::var &description);

    void setDragComponent(juce::Component &component) { component_ = &component; }
    juce::Component &getDragComponent() const { return *component_; }

    bool isInterestedInDragSource(const SourceDetails &details) override;
    void itemDragEnter(const SourceDetails &details) override;
    void itemDragMove(const SourceDetails &details) override;
    void itemDragExit(const SourceDetails &details) override;
    void itemDropped(const SourceDetails &details) override;

    bool isInterestedInFileDrag(const juce::StringArray &files) override;
    void filesDropped(const juce::StringArray &files, int x, int y) override;

    // A text that is the text form of a live drag description is that drag
    // (a drag between two windows of the program); other texts are refused.
    bool isInterestedInTextDrag(const juce::String &text) override;
    void textDropped(const juce::String &text, int x, int y) override;

  private:
    // Sends the receiver a file message with (view, point, count, atoms).
    long sendFiles(t_symbol *message, const juce::StringArray &files, int x, int y);

    juce::Component *component_;
};
