// The component of a box that shows a patcher inside itself: the held view's
// canvas is its child and draws the box's area, so the box paints only the
// frame around it; it never edits text, lets clicks through the empty parts
// of the held patcher when the box asks for that, and leaves a
// Command-Shift press in a locked view to the box, which drags the content.
#pragma once

#include "patcher/view/BoxComponent.h"

class ViewHolderBoxComponent : public BoxComponent
{
  public:
    ViewHolderBoxComponent(PatcherComponent &canvas, t_object *box);
    ~ViewHolderBoxComponent() override;

    using BoxComponent::paint;
    using BoxComponent::paintOverChildren;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void paintOverChildren(juce::Graphics &g, const juce::AffineTransform &transform) override;
    bool doesDisplayPatcherView() override { return true; }
    bool hitTest(int x, int y) override;

    // The held view's "lockeddragscroll": a locked drag on the box scrolls
    // its content.
    bool lockedDragScroll() const;
    // The held view's canvas becomes the child that fills the box; it
    // stays its view's.
    void setHeldCanvas(juce::Component *c) { setContainedComponent(c, false); }
};

// Gives the model's content drag its cursor over the holder and its clue.
void viewholder_fill_seams();
