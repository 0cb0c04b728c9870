// Stand-in of a patcher window toolbar, until the toolbars are built from
// the interface definition: it has a position and holds no items, so it
// stays hidden and takes no room in the frame (see README.md).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherToolbarComponent : public juce::Component
{
  public:
    enum Position { bottom = 0, top = 1, left = 2, right = 3 };

    explicit PatcherToolbarComponent(Position p) : position_(p) {}
    Position getPosition() const { return position_; }
    bool isVertical() const { return position_ == left || position_ == right; }
    bool isPinned() const { return false; }
    bool isCurrentlyShown() const { return false; }
    bool shouldToolbarBeShowing() const { return false; }
    void hideDynamicToolbar(bool) {}
    void toolbarChanged() {}
    void updateTimer() {}
    int getNumItems() const { return 0; }

  private:
    Position position_;
};
